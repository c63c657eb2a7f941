// quillmere-cli on an iPod formatted on a Mac, as Linux mounts one: read-only, its names
// decomposed (NFD) on the disk while the database writes them composed (NFC).
#include "tests/support/bytes.h"
#include "tests/support/cli_runner.h"
#include "tests/support/loop_volume.h"
#include "tests/support/temp_folder.h"
#include "tools/artworkdb_writer.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using testsupport::LoopVolume;

// "Café" and "Über" as the database writes them and as a Mac's disk holds them.
const std::string kCafeComposed = "Caf\u00e9";
// The decomposed forms are a base letter followed by a combining accent (U+0301 acute, U+0308
// diaeresis).
const std::string kCafeDecomposed = "Cafe\u0301";
const std::string kUeberComposed = "\u00dcber";
const std::string kUeberDecomposed = "U\u0308ber";

// Only the folder's top-level names, in a set so that directory order does not matter.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class CliReadOnlyTest : public testing::Test {
protected:
    // Three songs: two in files named decomposed, whose database locations are composed, one
    // of them tagged decomposed and one without tags; a playlist of two of them; the first
    // one's album has a cover in the iPod's artwork files.
    void WriteIPod(const fs::path& root) {
        // One half-second 440 Hz note, rendered at 8000 samples a second and shared by the three
        // songs.
        const std::vector<audiowriter::Note> notes = {{440, 0.5}};
        const auto samples = audiowriter::RenderNotes(notes, 8000);
        audiowriter::Tags cafeTags;
        cafeTags.title = kCafeDecomposed + " au lait";
        cafeTags.artist = "Cre\u0300me"; // decomposed as well
        mp3_ = audiowriter::WriteMp3(notes, cafeTags);
        wav_ = audiowriter::WriteWav(samples, 8000);
        audiowriter::Tags nightTags;
        nightTags.title = "Night";
        m4a_ = audiowriter::WriteAlacM4a(samples, 8000, nightTags);
        // The files on disk carry decomposed names, while the database locations below are
        // composed. Finding a song therefore needs the two forms to match.
        Put(root / "iPod_Control/Music/F00" / (kCafeDecomposed + ".mp3"), mp3_);
        Put(root / "iPod_Control/Music/F01" / (kUeberDecomposed + ".wav"), wav_);
        // An ASCII name, so this song is found whatever the normalization.
        Put(root / "iPod_Control/Music/F01/ABCD.m4a", m4a_);

        itunesdb::DatabaseSpec database;
        itunesdb::SongFields cafe =
            Fields(1, u"Caf\u00e9 au lait", u":iPod_Control:Music:F00:Caf\u00e9.mp3");
        cafe.artist = u"Cr\u00e8me";
        cafe.album = u"Mac album";
        database.tracks = {
            itunesdb::Song(cafe),
            itunesdb::Song(Fields(2, u"\u00dcber", u":iPod_Control:Music:F01:\u00dcber.wav")),
            itunesdb::Song(Fields(3, u"Night", u":iPod_Control:Music:F01:ABCD.m4a")),
        };
        // The playlist holds songs 2 and 1, in that order.
        database.playlists = {{.name = u"Mac mix", .trackIds = {2, 1}}};
        Put(root / "iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));

        artworkdb::SizeSpec cover;
        cover.pixels = [](int, int) { return artworkdb::Rgb{200, 40, 40}; };
        // The cover is tied to the first song through its persistent id.
        artworkdb::SaveArtwork(artworkdb::WriteArtwork({{100, cafe.numbers.persistentId, {cover}}}),
                               (root / "iPod_Control" / "Artwork").string());
    }

    static itunesdb::SongFields Fields(std::int32_t id, std::u16string title,
                                       std::u16string location) {
        itunesdb::SongFields fields;
        fields.trackId = id;
        // Adding the track id gives each song a distinct persistent id.
        fields.numbers.persistentId = 0xC0FFEE00u + static_cast<std::uint32_t>(id);
        fields.title = std::move(title);
        fields.location = std::move(location);
        return fields;
    }

    static void Put(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        const std::string_view text = testsupport::TextOf(bytes);
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<long>(text.size()));
    }

    testsupport::CliRun Run(const std::vector<std::string>& arguments) const {
        // Every run uses home_ as its data folder, so no user settings reach the program.
        return testsupport::RunProgram(QUILLMERE_CLI_PATH, arguments, home_.Path());
    }

    testsupport::TempFolder machine_;
    testsupport::TempFolder home_;
    Bytes mp3_;
    Bytes wav_;
    Bytes m4a_;
};

TEST_F(CliReadOnlyTest, EveryCommandWorksOnAReadOnlyMountAndLeavesItsImageAsItWas) {
    const fs::path image = machine_.Path() / "macpod.img";
    const fs::path mounted = machine_.Path() / "media" / "MACPOD";
    // Creates the image and mounts it writable so that WriteIPod can fill it.
    LoopVolume volume(image, mounted, "MACPOD");
    if (!volume.Mounted())
        GTEST_SKIP() << volume.Problem();
    WriteIPod(mounted);
    // Unmounting and syncing put the finished image on disk before `before` is taken from it.
    volume.Unmount();
    sync();
    const std::string before = testsupport::ReadFile(image);
    ASSERT_TRUE(volume.Mount(LoopVolume::Access::ReadOnly)) << volume.Problem();
    // statvfs confirms the remount really is read-only, so a pass cannot come from a writable
    // mount.
    struct statvfs mount {};
    ASSERT_EQ(statvfs(mounted.c_str(), &mount), 0);
    ASSERT_TRUE(mount.f_flag & ST_RDONLY);
    const std::string ipod = mounted.string();
    testsupport::TempFolder fromDatabase;
    testsupport::TempFolder fromScan;
    testsupport::TempFolder tagged;
    testsupport::TempFolder covers;

    // Every command runs against the same read-only mount before it is unmounted.
    const testsupport::CliRun ipods = Run({"ipods"});
    const testsupport::CliRun list = Run({"list", ipod});
    const testsupport::CliRun scan = Run({"list", ipod, "--scan"});
    const testsupport::CliRun playlists = Run({"playlists", ipod});
    const testsupport::CliRun copy =
        Run({"copy", ipod, fromDatabase.Str(), "--all", "--playlists"});
    const testsupport::CliRun copyScan = Run({"copy", ipod, fromScan.Str(), "--all", "--scan"});
    const testsupport::CliRun copyTagged =
        Run({"copy", ipod, tagged.Str(), "--all", "--tags", "--covers", "--update"});
    const testsupport::CliRun coversRun = Run({"covers", ipod, covers.Str()});
    // Unmounted before the checks so the image is settled when it is compared.
    volume.Unmount();

    EXPECT_EQ(ipods.status, 0) << ipods.err;
    EXPECT_NE(ipods.out.find("\t" + ipod + "\t3\n"), std::string::npos) << ipods.out;
    EXPECT_EQ(list.status, 0) << list.err;
    // list shows the database's composed title, while the scan below shows the file's decomposed
    // tag.
    EXPECT_NE(list.out.find("Caf\u00e9 au lait\t"), std::string::npos) << list.out;
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find(kCafeDecomposed + " au lait\t"), std::string::npos) << scan.out;
    EXPECT_EQ(playlists.status, 0) << playlists.err;
    EXPECT_EQ(playlists.out, "Mac mix\t2\n");
    // Every song is found under its decomposed name and copied under a composed one.
    EXPECT_EQ(copy.status, 0) << copy.err << copy.out;
    // The copy names files after the database titles, composed, and adds the playlist file and the
    // library file.
    EXPECT_EQ(NamesIn(fromDatabase.Path()),
              (std::set<std::string>{kCafeComposed + " au lait.mp3", kUeberComposed + ".wav",
                                     "Night.m4a", "Mac mix.m3u8", ".quillmere-library.tsv"}));
    EXPECT_TRUE(testsupport::ReadFile(fromDatabase.Path() / (kCafeComposed + " au lait.mp3")) ==
                testsupport::TextOf(mp3_));
    EXPECT_EQ(copyScan.status, 0) << copyScan.err << copyScan.out;
    // A scanned copy writes only the songs: no playlist file and no library file.
    EXPECT_EQ(NamesIn(fromScan.Path()),
              (std::set<std::string>{kCafeComposed + " au lait.mp3", kUeberComposed + ".wav",
                                     "Night.m4a"}));
    EXPECT_TRUE(testsupport::ReadFile(fromScan.Path() / (kUeberComposed + ".wav")) ==
                testsupport::TextOf(wav_));
    EXPECT_EQ(copyTagged.status, 0) << copyTagged.err << copyTagged.out;
    // --tags --covers --update adds cover.jpg and the library file.
    EXPECT_EQ(NamesIn(tagged.Path()),
              (std::set<std::string>{kCafeComposed + " au lait.mp3", kUeberComposed + ".wav",
                                     "Night.m4a", "cover.jpg", ".quillmere-library.tsv"}));
    EXPECT_EQ(coversRun.status, 0) << coversRun.err << coversRun.out;
    // The cover is named "artist - album" from the database's composed fields.
    EXPECT_EQ(NamesIn(covers.Path()), (std::set<std::string>{"Cr\u00e8me - Mac album.jpg"}));
    // Compared whole: a changed inode time, journal block or superblock counts.
    EXPECT_TRUE(testsupport::ReadFile(image) == before) << "the iPod's image changed";
}

} // namespace
