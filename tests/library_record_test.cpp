// The record a destination keeps of the songs copied into it, and what it makes of a later copy
// that takes only the songs the destination does not hold yet.
#include "app/copy/copy_job.h"
#include "app/database/iPodcomponent.h"
#include "app/output/destination_library.h"
#include "app/output/library_record.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every Text() begins with this line. Each entry that follows gives its fields in this order,
// separated by tabs.
const std::string kHeader = "# persistent id\tsize on the iPod\tpath\n";

// Text lists entries by ascending id, as 16 upper-case hex digits padded with zeros. The size is
// in decimal and the path is kept byte for byte, so reading the text back gives the same text.
TEST(LibraryRecord, TextListsEachSongByItsIdAndReadsBackTheSame) {
    LibraryRecord record;
    record.Put({0xFEDCBA9876543210, 4096, "Harbor Lights/Night Drive/01 Intro.mp3"});
    record.Put({0x1, 0, "Intro(1).mp3"});
    record.Put({0x00000000000000AB, 123456789012, "Ünïcode Ärtist/Söng.m4a"});

    const std::string text = record.Text();
    EXPECT_EQ(text, kHeader + "0000000000000001\t0\tIntro(1).mp3\n"
                              "00000000000000AB\t123456789012\tÜnïcode Ärtist/Söng.m4a\n"
                              "FEDCBA9876543210\t4096\tHarbor Lights/Night Drive/01 Intro.mp3\n");
    const LibraryRecord read = LibraryRecord::FromText(text);
    EXPECT_EQ(read.Text(), text);
    ASSERT_NE(read.Find(0xAB), nullptr);
    EXPECT_EQ(*read.Find(0xAB),
              (LibraryRecordEntry{0xAB, 123456789012, "Ünïcode Ärtist/Söng.m4a"}));
    EXPECT_EQ(read.Find(0xAC), nullptr);
}

// Each bad line is dropped alone: Size 2 shows the lines around it are kept and nothing extra is
// added. An id must be exactly 16 hex digits, nonzero and without a prefix, and a size must be a
// plain decimal that fits 64 bits. A path must be relative, with no empty, "." or ".." part, no
// backslash, no colon and no trailing slash, and a line needs exactly three fields. A line
// starting with '#' is a comment.
TEST(LibraryRecord, ADamagedLineCostsOnlyItsOwnSong) {
    const char* const damaged[] = {
        "",
        "garbage",
        "00000000000000AB\t100",                            // no path
        "00000000000000AB\t100\t",                          // an empty path
        "AB\t100\tSong.mp3",                                // a short id
        "000000000000000AB\t100\tSong.mp3",                 // a long id
        "0000000000000000\t100\tSong.mp3",                  // no id
        "00000000000000XY\t100\tSong.mp3",                  // not hexadecimal
        "0x000000000000AB\t100\tSong.mp3",                  //
        "00000000000000AB\t-100\tSong.mp3",                 // a negative size
        "00000000000000AB\t1e3\tSong.mp3",                  // not decimal
        "00000000000000AB\t\tSong.mp3",                     // no size
        "00000000000000AB\t99999999999999999999\tSong.mp3", // past 64 bits
        "00000000000000AB\t100\t../Song.mp3",               // outside the folder
        "00000000000000AB\t100\tArtist/../../Song.mp3",
        "00000000000000AB\t100\t/etc/Song.mp3",
        "00000000000000AB\t100\tArtist//Song.mp3",
        "00000000000000AB\t100\tArtist/./Song.mp3",
        "00000000000000AB\t100\tArtist/",
        "00000000000000AB\t100\tArtist\\Song.mp3",
        "00000000000000AB\t100\tc:Song.mp3",
        "00000000000000AB\t100\tSong.mp3\textra",
        "# 00000000000000AB\t100\tSong.mp3", // a comment
    };
    const std::string good = "0000000000000001\t7\tGood.mp3\n";
    for (const char* line : damaged) {
        const LibraryRecord record =
            LibraryRecord::FromText(good + line + "\n0000000000000002\t8\tAlso good.mp3");
        EXPECT_EQ(record.Size(), 2u) << line;
        EXPECT_EQ(record.Find(0xAB), nullptr) << line;
        ASSERT_NE(record.Find(2), nullptr) << line;
        EXPECT_EQ(record.Find(2)->Path, "Also good.mp3") << line;
    }
    // Windows line ends and lower-case ids are read as well.
    const LibraryRecord crlf = LibraryRecord::FromText("00000000000000ab\t5\tA.mp3\r\n");
    ASSERT_NE(crlf.Find(0xAB), nullptr);
    EXPECT_EQ(crlf.Find(0xAB)->Path, "A.mp3");
}

// Put keeps one entry per id and one per path, and compares paths without regard to case.
// "outro.MP3" therefore removes song 2's entry for Outro.mp3. Id 0 and paths leaving the folder
// are never stored.
TEST(LibraryRecord, AFileHoldsOneSongAndASongOneFile) {
    LibraryRecord record;
    record.Put({1, 10, "Intro.mp3"});
    record.Put({2, 20, "Outro.mp3"});
    record.Put({1, 11, "Moved/Intro.mp3"}); // the song's new copy replaces its entry
    record.Put({3, 30, "outro.MP3"});       // another song now in Outro.mp3
    record.Put({0, 40, "NoId.mp3"});        // never listed
    record.Put({4, 40, "../Outside.mp3"});

    EXPECT_EQ(record.Text(), kHeader + "0000000000000001\t11\tMoved/Intro.mp3\n"
                                       "0000000000000003\t30\toutro.MP3\n");
    // Once song 1 has moved, Intro.mp3 belongs to no entry, so song 5 may take it without removing
    // song 1.
    record.Put({5, 50, "Intro.mp3"}); // the path Song 1 left is free
    EXPECT_NE(record.Find(1), nullptr);
    EXPECT_NE(record.Find(5), nullptr);
}

// A destination drive f: beside the iPod e:, with a catalogue whose songs lie in each situation
// a later copy meets.
class DestinationLibraryTest : public testing::Test {
protected:
    struct Song {
        std::u16string title;
        std::uint64_t persistentId;
        int iPodSize; // -1: missing on the iPod
    };

    // Maps drive f: to the temporary destination folder before each test.
    void SetUp() override { platform::Drives().Attach('f', dest_.Str()); }

    // Songs and Facts grow in step, and SongCount follows them. Song n lives at S<n>.mp3 under
    // F00. Its file is put on the iPod only for a size of 0 or more, so -1 leaves it missing.
    void AddSong(const Song& song) {
        const std::size_t index = pod_.Songs.size();
        const std::string location = ":iPod_Control:Music:F00:S" + std::to_string(index) + ".mp3";
        TSong record;
        record.Title = song.title;
        record.Location = std::u16string(location.begin(), location.end());
        pod_.Songs.push_back(record);
        TrackFacts facts;
        facts.PersistentId = song.persistentId;
        pod_.Facts.push_back(facts);
        pod_.SongCount = static_cast<std::int32_t>(pod_.Songs.size());
        if (song.iPodSize >= 0)
            ipod_.AddSongFile(location, static_cast<std::uint64_t>(song.iPodSize));
    }
    // The copy's content is filler, so only its size is compared with the iPod file.
    void WriteCopy(const std::string& relative, std::size_t size) {
        dest_.WriteFile(relative, std::string(size, 'x'));
    }

    testsupport::IPodFolder ipod_;
    testsupport::TempFolder dest_;
    TiPod pod_ = [] {
        TiPod pod;
        pod.DriveRoot = "e:";
        return pod;
    }();
};

// All cases go into one catalogue and one record, and a single PlanUpdate returns plans and sets
// the job's targets in song order. Targets use backslashes, while record paths use '/'.
TEST_F(DestinationLibraryTest, TheRecordAndTheFilesThereTellWhichSongsAreHeld) {
    struct Case {
        const char* situation;
        Song song;
        std::vector<std::pair<std::string, std::size_t>> filesThere;
        std::optional<LibraryRecordEntry> recorded;
        EntryPlan plan;
        const char* target; // below the destination drive
    };
    // A listed size differing from the iPod gives Replace at the old path. A missing listed copy
    // falls back to the song's name, with Skip if a file of the right size is there. Among
    // numbered variants, L(2) of the right size is held, but M(3) after a missing M(2) is not.
    const Case cases[] = {
        {"listed with its size, its copy there",
         {u"A", 0xA1, 100},
         {{"Old/A.mp3", 7}},
         LibraryRecordEntry{0xA1, 100, "Old/A.mp3"},
         EntryPlan::Skip,
         "Old\\A.mp3"},
        {"listed, its copy gone",
         {u"B", 0xB1, 100},
         {},
         LibraryRecordEntry{0xB1, 100, "Old/B.mp3"},
         EntryPlan::Copy,
         "B.mp3"},
        {"listed, its copy gone, its name's file there",
         {u"C", 0xC1, 100},
         {{"C.mp3", 100}},
         LibraryRecordEntry{0xC1, 100, "Old/C.mp3"},
         EntryPlan::Skip,
         "C.mp3"},
        {"listed with another size",
         {u"D", 0xD1, 120},
         {{"Old/D.mp3", 100}, {"D.mp3", 120}},
         LibraryRecordEntry{0xD1, 100, "Old/D.mp3"},
         EntryPlan::Replace,
         "Old\\D.mp3"},
        {"unlisted, its name's file there with its size",
         {u"E", 0xE1, 100},
         {{"E.mp3", 100}},
         std::nullopt,
         EntryPlan::Skip,
         "E.mp3"},
        {"unlisted, its name's file of another size",
         {u"F", 0xF1, 100},
         {{"F.mp3", 99}},
         std::nullopt,
         EntryPlan::Copy,
         "F.mp3"},
        {"no persistent id, its name's file there",
         {u"G", 0, 100},
         {{"G.mp3", 100}},
         std::nullopt,
         EntryPlan::Skip,
         "G.mp3"},
        {"no persistent id, nothing there",
         {u"H", 0, 100},
         {},
         std::nullopt,
         EntryPlan::Copy,
         "H.mp3"},
        {"missing on the iPod",
         {u"I", 0x11, -1},
         {{"I.mp3", 0}},
         LibraryRecordEntry{0x11, 0, "I.mp3"},
         EntryPlan::Copy,
         "I.mp3"},
        {"another song's id listed for its file",
         {u"J", 0x21, 100},
         {{"J.mp3", 100}},
         LibraryRecordEntry{0x99, 100, "J.mp3"},
         EntryPlan::Skip,
         "J.mp3"},
        {"unlisted, at a numbered variant of its name",
         {u"L", 0x41, 100},
         {{"L.mp3", 90}, {"L(1).mp3", 80}, {"L(2).mp3", 100}},
         std::nullopt,
         EntryPlan::Skip,
         "L(2).mp3"},
        {"unlisted, no numbered variant of its size",
         {u"M", 0x51, 100},
         {{"M.mp3", 90}, {"M(1).mp3", 80}, {"M(3).mp3", 100}},
         std::nullopt,
         EntryPlan::Copy,
         "M.mp3"},
        {"listed path is a folder",
         {u"K", 0x31, 100},
         {{"Old/K.mp3/inner", 1}},
         LibraryRecordEntry{0x31, 100, "Old/K.mp3"},
         EntryPlan::Copy,
         "K.mp3"},
    };
    LibraryRecord record;
    for (const Case& c : cases) {
        AddSong(c.song);
        for (const auto& [relative, size] : c.filesThere)
            WriteCopy(relative, size);
        if (c.recorded)
            record.Put(*c.recorded);
    }
    // The library is built from the record as filled above, while the drive already holds every
    // case's files.
    const DestinationLibrary library("f:", record);
    CopyJob job;
    for (std::size_t i = 0; i < pod_.Songs.size(); ++i)
        job.Add(pod_, i, CopyDestination{"f:"});

    // Planning writes each song's target into job.Targets besides returning the plans, so both are
    // checked.
    const std::vector<EntryPlan> plans = library.PlanUpdate(pod_, job);

    ASSERT_EQ(plans.size(), std::size(cases));
    for (std::size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i], cases[i].plan) << cases[i].situation;
        EXPECT_EQ(job.Targets[i], std::string("f:\\") + cases[i].target) << cases[i].situation;
    }
}

// Targets already given to earlier songs, and files the record lists for other ids, are never
// chosen. The second Intro gets Intro(1). Outro passes over Outro.mp3, listed for 0x99, and the
// existing Outro(1).mp3 to reach Outro(2). Mine.mp3 matches the listed "mine.MP3" without regard
// to case, so Mine gets Mine(1).
TEST_F(DestinationLibraryTest, ANewSongNeverTakesTheFileOfAnotherSong) {
    AddSong({u"Intro", 0xA1, 100});   // held at its name
    AddSong({u"Intro", 0xB1, 200});   // new, of the same name
    AddSong({u"Outro", 0xC1, 300});   // new; its name's file is another song's, listed
    AddSong({u"Unknown", 0xD1, 400}); // new; its name's file is nobody's the record knows
    AddSong({u"Mine", 0xE1, 500});    // its own listed copy is gone; another song's is there
    WriteCopy("Intro.mp3", 100);
    WriteCopy("Outro.mp3", 30);
    WriteCopy("Outro(1).mp3", 31);
    WriteCopy("Unknown.mp3", 40);
    WriteCopy("Mine.mp3", 50);
    LibraryRecord record;
    record.Put({0xA1, 100, "Intro.mp3"});
    record.Put({0x99, 30, "Outro.mp3"});
    record.Put({0xE1, 500, "Gone/Mine.mp3"});
    record.Put({0xE2, 50, "mine.MP3"});
    const DestinationLibrary library("f:", record);
    CopyJob job;
    for (std::size_t i = 0; i < pod_.Songs.size(); ++i)
        job.Add(pod_, i, CopyDestination{"f:"});

    const std::vector<EntryPlan> plans = library.PlanUpdate(pod_, job);

    EXPECT_EQ(plans, (std::vector<EntryPlan>{EntryPlan::Skip, EntryPlan::Copy, EntryPlan::Copy,
                                             EntryPlan::Copy, EntryPlan::Copy}));
    EXPECT_EQ(job.Targets, (std::vector<std::string>{"f:\\Intro.mp3", "f:\\Intro(1).mp3",
                                                     "f:\\Outro(2).mp3", "f:\\Unknown.mp3",
                                                     "f:\\Mine(1).mp3"}));
}

// Copied and AlreadyHeld songs are recorded with their iPod sizes at their targets, made relative
// to f: with '/'. Failed songs and songs with id 0 are not recorded. Earlier entries for songs
// outside the job stay, and Changed's entry takes its new size 55.
TEST_F(DestinationLibraryTest, RecordingAJobListsTheSongsCopiedAndHeldAndKeepsTheOthers) {
    AddSong({u"Copied", 0xC0, 10});
    AddSong({u"Held", 0xE1, 20});
    AddSong({u"Failed", 0xFA, 30});
    AddSong({u"Scanned", 0, 40});
    AddSong({u"Changed", 0xC2, 55});
    LibraryRecord earlier;
    earlier.Put({0x0D, 5, "Other iPod/Song.mp3"});
    earlier.Put({0xC2, 50, "Changed.mp3"});
    DestinationLibrary library("f:", earlier);
    CopyJob job;
    for (std::size_t i = 0; i < pod_.Songs.size(); ++i)
        job.Add(pod_, i, CopyDestination{"f:"});
    job.Targets[0] = "f:\\Folder\\Copied(1).mp3";
    const CopyOutcome outcomes[] = {CopyOutcome::Copied, CopyOutcome::AlreadyHeld,
                                    CopyOutcome::Failed, CopyOutcome::Copied, CopyOutcome::Copied};
    for (std::size_t i = 0; i < job.Count(); ++i)
        job.Results[i].Outcome = outcomes[i];

    library.RecordJob(pod_, job);

    const std::string expected = kHeader + "000000000000000D\t5\tOther iPod/Song.mp3\n"
                                           "00000000000000C0\t10\tFolder/Copied(1).mp3\n"
                                           "00000000000000C2\t55\tChanged.mp3\n"
                                           "00000000000000E1\t20\tHeld.mp3\n";
    // The record lives as .quillmere-library.tsv at the destination root, and ReadFrom reads the
    // same text back.
    EXPECT_EQ(testsupport::ReadFile(dest_.Path() / ".quillmere-library.tsv"), expected);
    EXPECT_EQ(LibraryRecord::ReadFrom("f:").Text(), expected);
}

// A missing record reads as empty. Writing over a read-only record must throw an OsError whose
// message names the record file and leave the old content in place.
TEST_F(DestinationLibraryTest, AFolderWithoutARecordReadsAsEmptyAndAnUnwritableOneSaysWhich) {
    EXPECT_EQ(LibraryRecord::ReadFrom("f:").Size(), 0u);

    fs::create_directories(dest_.Path() / "locked");
    // Drive g: maps to the subfolder, so the read-only record is the one WriteTo targets.
    platform::Drives().Attach('g', (dest_.Path() / "locked").string());
    dest_.WriteFile("locked/.quillmere-library.tsv", kHeader);
    chmod((dest_.Path() / "locked/.quillmere-library.tsv").c_str(), 0444);
    LibraryRecord record;
    record.Put({1, 1, "A.mp3"});
    try {
        record.WriteTo("g:");
        ADD_FAILURE() << "a read-only record was replaced";
    } catch (const platform::OsError& error) {
        EXPECT_NE(std::string(error.what()).find(".quillmere-library.tsv"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(testsupport::ReadFile(dest_.Path() / "locked/.quillmere-library.tsv"), kHeader);
}

} // namespace
