// quillmere-cli copy --tags as a user runs it: the database's details in the copies, the iPod's
// files untouched, and a copy that cannot be tagged kept as the iPod holds it.
#include "app/database/song_file_scan.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies the bytes one for one into a std::string of the same length, so file contents read back
// with ReadFile can be compared with EXPECT_EQ.
std::string Str(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One song on the test iPod: the title its database entry gives it, its file name inside F00, that
// file's exact bytes, and the rating and play count stored in the database rather than in the
// file.
struct Track {
    std::u16string title;
    std::string file; // in F00
    std::vector<std::byte> content;
    std::uint8_t rating;
    std::uint32_t plays;
};

class CliTagsTest : public testing::Test {
protected:
    // For each track, writes its file under iPod_Control/Music/F00 and a database entry that
    // points to it. Each entry gets track id 100 plus its index, the shared artist "Database
    // Artist" and track 2 of 10. The iTunesDB is written after all song files.
    void WriteIPod(const std::vector<Track>& tracks) {
        itunesdb::DatabaseSpec database;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            itunesdb::SongFields fields;
            fields.trackId = static_cast<std::int32_t>(100 + i);
            fields.title = tracks[i].title;
            fields.artist = u"Database Artist";
            fields.numbers.trackNumber = 2;
            fields.numbers.trackCount = 10;
            fields.numbers.rating = tracks[i].rating;
            fields.numbers.playCount = tracks[i].plays;
            // The database keeps locations in colon-separated form. Widening each char to char16_t
            // gives the right text only because these paths are plain ASCII.
            const std::string location = ":iPod_Control:Music:F00:" + tracks[i].file;
            fields.location = std::u16string(location.begin(), location.end());
            database.tracks.push_back(itunesdb::Song(fields));
            ipod_.WriteFile("iPod_Control/Music/F00/" + tracks[i].file, tracks[i].content);
        }
        ipod_.WriteFile("iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));
    }

    // Three separate folders: the iPod, the destination of the copy, and the data folder the
    // program is given as its home.
    testsupport::TempFolder ipod_;
    testsupport::TempFolder dest_;
    testsupport::TempFolder home_;
};

TEST_F(CliTagsTest, TheCopiesCarryTheDatabasesDetailsAndTheIPodsFilesStayAsTheyWere) {
    audiowriter::Tags own;
    own.title = "Own Title";
    own.artist = "Own Artist";
    own.album = "Own Album";
    const std::vector<audiowriter::Note> notes = {{440, 0.2}};
    std::vector<std::byte> cut =
        audiowriter::WriteAlacM4a(audiowriter::RenderNotes(notes, 8000), 8000);
    // Only the first 60 bytes of a valid ALAC file are kept. TagLib cannot read that, so the run
    // must still copy it byte for byte and report it on standard error rather than fail.
    cut.resize(60);
    const std::vector<Track> tracks = {
        {u"Database Title", "A.mp3", audiowriter::WriteMp3(notes, own), 80, 5},
        {u"Lossless", "B.m4a", audiowriter::WriteSilentAacM4a(0.2, 44100, own), 100, 3},
        {u"Cut", "C.m4a", cut, 40, 1},
    };
    WriteIPod(tracks);

    const auto run = testsupport::RunProgram(
        QUILLMERE_CLI_PATH, {"copy", ipod_.Str(), dest_.Str(), "--all", "--tags"}, home_.Path());

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string dest = dest_.Str() + "/";
    // Each copy is named after its database title, not its file name on the iPod, and keeps its
    // extension. The program prints one line per song: the title, a tab, then the destination
    // path.
    EXPECT_EQ(run.out, "Database Title\t" + dest + "Database Title.mp3\nLossless\t" + dest +
                           "Lossless.m4a\nCut\t" + dest + "Cut.m4a\n");
    EXPECT_EQ(run.err, "quillmere-cli copy: Cut: Copied; its details could not be written: "
                       "TagLib cannot read the file\n");
    // Every file on the iPod must still match the bytes written into it, so writing tags touches
    // only the copies.
    for (const Track& track : tracks)
        EXPECT_EQ(testsupport::ReadFile(ipod_.Path() / "iPod_Control/Music/F00" / track.file),
                  Str(track.content))
            << track.file;
    EXPECT_EQ(testsupport::ReadFile(dest_.Path() / "Cut.m4a"), Str(cut));

    const struct {
        const char* file;
        std::u16string title;
        std::int32_t rating;
        std::uint32_t plays;
    } copies[] = {{"Database Title.mp3", u"Database Title", 80, 5},
                  {"Lossless.m4a", u"Lossless", 100, 3}};
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.file);
        // Each tagged copy is read back through the app's own song-file reader, so the check
        // covers what the app itself would see.
        const std::optional<ScannedSong> read = ReadSongFile((dest_.Path() / copy.file).string());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Song.Title, copy.title);
        // The database artist replaces the file's own "Own Artist", as the database title replaced
        // "Own Title".
        EXPECT_EQ(read->Song.Artist, u"Database Artist");
        EXPECT_EQ(read->Song.Album, u"Own Album"); // the database has none
        EXPECT_EQ(read->Facts.TrackNumber, 2);
        EXPECT_EQ(read->Facts.TrackCount, 10);
        EXPECT_EQ(read->Facts.Rating, copy.rating);
        EXPECT_EQ(read->Facts.PlayCount, copy.plays);
    }
    // Three songs should give exactly three files, so a file left behind while writing tags would
    // make the count four.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dest_.Path()))
        ++files;
    EXPECT_EQ(files, 3u) << "no temporary file is left";
}

} // namespace
