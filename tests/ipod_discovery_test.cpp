/*
 * Tests how iPods are found among drives: which drive letters are searched for a bit mask, which
 * drive a selector entry names, which drive folders count as an iPod, and what label a drive
 * shows. The drive tests install a platform drive table built from a mounts file and a labels
 * folder written into a temporary folder, attach letters to folders there, and remove the table
 * afterwards.
 */
#include "app/database/ipod_discovery.h"
#include "platform/drives.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bit 0 stands for 'a' and bit 25 for 'z': "ce" gives 4 + 16 = 20.
std::uint32_t Bits(std::string_view letters) {
    std::uint32_t bits = 0;
    for (const char letter : letters) {
        bits |= 1u << (letter - 'a');
    }
    return bits;
}

// Letters a and b are never searched, and the order is alphabetical whatever order the letters
// come in; all 32 bits set give c to z, 24 letters, as bits 26 to 31 stand for none.
TEST(IpodDiscoveryTest, SearchesCToZInLetterOrder) {
    const struct {
        std::string drives;
        std::string searched;
    } cases[] = {
        {"", ""},
        {"ab", ""},
        {"abc", "c"},
        {"zgec", "cegz"},
        {"abcdefghijklmnopqrstuvwxyz", "cdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drives);
        const std::vector<char> letters = SearchedDriveLetters(Bits(c.drives));
        EXPECT_EQ(std::string(letters.begin(), letters.end()), c.searched);
    }
    EXPECT_EQ(SearchedDriveLetters(0xFFFFFFFFu).size(), 24u);
    EXPECT_EQ(DriveRootOf('e'), "e:");
}

// The drive is what follows the label's last "]" and the spaces after it, taken as it stands even
// without a colon; an entry without a label, or with nothing after it, names no drive.
TEST(IpodDiscoveryTest, AnEntryNamesTheDriveAfterItsLabel) {
    const struct {
        std::u16string entry;
        std::u16string drive;
    } cases[] = {
        {u" [ipod]  e:", u"e:"},
        {u" []  g:", u"g:"},
        {u" [a]b]  f:", u"f:"}, // a label may hold a "]" of its own
        {u"Please connect your iPod", u""},
        {u" [cut]", u""},
        {u" [cut]  e", u"e"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry.begin(), c.entry.end()));
        EXPECT_EQ(DriveOfSelectorEntry(c.entry), c.drive);
    }
}

class IpodDiscoveryDriveTest : public testing::Test {
protected:
    void SetUp() override {
        temp_.WriteFile("mounts", "/dev/sdq1 " + Folder("media/ipod") + " vfat rw 0 0\n");
        fs::create_directories(temp_.Path() / "labels");
        // The link's name is the label with its space written as \x20, and it points at the device
        // the mounts file places at media/ipod; the label read back is "café pod".
        fs::create_symlink("/dev/sdq1", temp_.Path() / "labels" / "Café\\x20Pod");
        platform::DriveTableConfig config;
        config.mountsFile = (temp_.Path() / "mounts").string();
        config.labelsFolder = (temp_.Path() / "labels").string();
        config.rootFolder = Folder("c");
        platform::SetDrives(std::make_unique<platform::DriveTable>(config));
        platform::Drives().Refresh();
    }
    // Removing the table keeps it from reaching other tests.
    void TearDown() override { platform::SetDrives(nullptr); }

    std::string Folder(const std::string& relative) {
        fs::create_directories(temp_.Path() / relative);
        return (temp_.Path() / relative).string();
    }

    testsupport::TempFolder temp_;
};

// A drive counts as an iPod when it holds iPod_Control/iTunes or iTunes_Control/iTunes as folders,
// in any letter case; a file of that name, a sibling folder or nothing does not count.
TEST_F(IpodDiscoveryDriveTest, AniPodIsADriveWithTheITunesFolder) {
    const struct {
        char letter;
        std::string made; // below the drive's folder; a trailing "/" makes a folder
        bool ipod;
    } cases[] = {
        {'e', "iPod_Control/iTunes/", true},
        {'f', "IPOD_CONTROL/ITUNES/", true},
        {'g', "ipod_control/itunes/iTunesDB", true},
        {'h', "iPod_Control/iTunes", false}, // a file, not a folder
        {'i', "iPod_Control/Music/", false},
        {'j', "iTunes/", false},
        {'k', "", false},
        // An iPod touch or iPhone, as ifuse shows its media folder.
        {'l', "iTunes_Control/iTunes/", true},
        {'m', "itunes_control/ITUNES/MediaLibrary.sqlitedb", true},
        {'n', "iTunes_Control/Music/", false},
        {'o', "iTunes_Control/iTunes", false},
    };
    for (const auto& c : cases) {
        const fs::path drive = Folder(std::string("drive-") + c.letter);
        if (c.made.ends_with('/')) {
            fs::create_directories(drive / c.made);
        } else if (!c.made.empty()) {
            temp_.WriteFile(fs::path(std::string("drive-") + c.letter) / c.made, "x");
        }
        platform::Drives().Attach(c.letter, drive.string());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        EXPECT_EQ(HasiPodFolder(DriveRootOf(c.letter)), c.ipod);
    }
}

// The label follows the case of the letter asked for, É included; for e it comes through the
// device link of the folder media/ipod.
TEST_F(IpodDiscoveryDriveTest, TheLabelTakesTheCaseOfTheLetter) {
    platform::Drives().Attach('e', Folder("media/ipod"));
    platform::Drives().Attach('g', Folder("No Label Here"));
    EXPECT_EQ(SelectorLabel('e'), "café pod");
    EXPECT_EQ(SelectorLabel('E'), "CAFÉ POD");
    EXPECT_EQ(SelectorLabel('g'), "no label here"); // the folder's name stands in
    EXPECT_EQ(SelectorLabel('c'), "");
    EXPECT_EQ(SelectorLabel('q'), ""); // no such drive
}

} // namespace
