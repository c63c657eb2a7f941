// quillmere-cli copy --update as a user runs it: a library copied, copied again (nothing new),
// then again after the iPod gained a song or a song's file changed.
#include "tests/support/cli_runner.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The persistent id is what the record file keys each song by, written as 16 uppercase hex digits.
// The content's length is the size recorded for it: "first intro" is 11 bytes, so its record line
// says 11.
struct Track {
    std::u16string title;
    std::u16string artist;
    std::uint64_t persistentId;
    std::string content; // of its file on the iPod
};

class CliUpdateTest : public testing::Test {
protected:
    // An iPod of `tracks` (track ids 100, 101, ...) and one playlist "Mix" of `mix` (indexes).
    void WriteIPod(const std::vector<Track>& tracks, const std::vector<std::size_t>& mix = {}) {
        itunesdb::DatabaseSpec database;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            itunesdb::SongFields fields;
            fields.trackId = static_cast<std::int32_t>(100 + i);
            fields.title = tracks[i].title;
            fields.artist = tracks[i].artist;
            fields.numbers.persistentId = tracks[i].persistentId;
            // Files are named S0.mp3, S1.mp3 and so on by index. Rewriting the iPod with more
            // tracks therefore leaves the earlier songs' locations unchanged.
            const std::string location = ":iPod_Control:Music:F00:S" + std::to_string(i) + ".mp3";
            fields.location = std::u16string(location.begin(), location.end());
            database.tracks.push_back(itunesdb::Song(fields));
            ipod_.WriteFile("iPod_Control/Music/F00/S" + std::to_string(i) + ".mp3",
                            tracks[i].content);
        }
        // The playlist is written only when indexes are given, so a call without mix gives a
        // database with no playlists.
        if (!mix.empty()) {
            itunesdb::PlaylistSpec playlist{u"Mix", {}};
            for (const std::size_t i : mix)
                playlist.trackIds.push_back(static_cast<std::int32_t>(100 + i));
            database.playlists.push_back(playlist);
        }
        ipod_.WriteFile("iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));
    }

    // Puts the command, the iPod and the destination before the options. Every run in a test uses
    // the same three folders, so each update sees what the earlier runs left in the destination.
    testsupport::CliRun Copy(std::vector<std::string> options) {
        options.insert(options.begin(), {"copy", ipod_.Str(), dest_.Str()});
        return testsupport::RunProgram(QUILLMERE_CLI_PATH, options, home_.Path());
    }
    std::string Dest(const std::string& relative) const {
        return (dest_.Path() / relative).string();
    }
    // Every file below DEST with its content, sorted.
    std::vector<std::pair<std::string, std::string>> Files() const {
        std::vector<std::pair<std::string, std::string>> files;
        // Only regular files are kept, with paths relative to the destination, so snapshots from
        // different runs compare equal. Sorting removes any dependence on directory order.
        for (const auto& entry : fs::recursive_directory_iterator(dest_.Path()))
            if (entry.is_regular_file())
                files.emplace_back(fs::relative(entry.path(), dest_.Path()).string(),
                                   testsupport::ReadFile(entry.path()));
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Record() const { return testsupport::ReadFile(Dest(".quillmere-library.tsv")); }

    testsupport::TempFolder ipod_;
    testsupport::TempFolder dest_;
    testsupport::TempFolder home_;
};

// Printed in place of a destination path for a song that is not copied again.
const std::string kHeld = "Already in the destination";

// Two songs of one name, so that the first copy gives one of them a numbered name.
const std::vector<Track> kTracks = {
    {u"Intro", u"Harbor Lights", 0xA0000000000000A1, "first intro"},
    {u"intro", u"Quiet Arcade", 0xB2, "second, longer intro"},
    {u"Outro", u"Harbor Lights", 0xC3, "outro"},
};

// The test runs once with the default naming by title and once with an {artist}/{title} template.
// By title, "Intro" and "intro" take one name, so the second becomes intro(1).mp3. Under the
// template they fall in different artist folders and need no number.
TEST_F(CliUpdateTest, ASecondUpdateCopiesNothingAndAThirdOnlyTheSongAdded) {
    for (const std::vector<std::string>& naming :
         {std::vector<std::string>{}, std::vector<std::string>{"--name", "{artist}/{title}"}}) {
        SCOPED_TRACE(naming.empty() ? "title" : "template");
        // The destination is emptied before each naming, so the template pass starts without the
        // title pass's copies or record.
        fs::remove_all(dest_.Path());
        fs::create_directories(dest_.Path());
        const std::string intro = naming.empty() ? "Intro.mp3" : "Harbor Lights/Intro.mp3";
        const std::string intro2 = naming.empty() ? "intro(1).mp3" : "Quiet Arcade/intro.mp3";
        const std::string outro = naming.empty() ? "Outro.mp3" : "Harbor Lights/Outro.mp3";
        std::vector<std::string> options{"--all", "--update", "--no-overwrite", "--playlists"};
        options.insert(options.end(), naming.begin(), naming.end());
        WriteIPod(kTracks, {2, 0});

        const auto first = Copy(options);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, "Intro\t" + Dest(intro) + "\nintro\t" + Dest(intro2) + "\nOutro\t" +
                                 Dest(outro) + "\nMix\t" + Dest("Mix.m3u8") + "\n");
        const auto library = Files();
        // A header line, then one line per song sorted by persistent id text: B2, C3, then A1. The
        // sizes are the byte lengths of the contents: "second, longer intro" is 20, "outro" is 5
        // and "first intro" is 11.
        EXPECT_EQ(Record(), "# persistent id\tsize on the iPod\tpath\n"
                            "00000000000000B2\t20\t" +
                                intro2 +
                                "\n"
                                "00000000000000C3\t5\t" +
                                outro +
                                "\n"
                                "A0000000000000A1\t11\t" +
                                intro + "\n");

        // Nothing new is on the iPod, so every song reports it is already held. The playlist is
        // still written, and the snapshot stays identical.
        const auto second = Copy(options);
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(second.out, "Intro\t" + kHeld + "\nintro\t" + kHeld + "\nOutro\t" + kHeld +
                                  "\nMix\t" + Dest("Mix.m3u8") + "\n");
        EXPECT_EQ(Files(), library); // no numbered names, the playlist the same

        std::vector<Track> more = kTracks;
        more.push_back({u"Encore", u"Harbor Lights", 0xD4, "encore"});
        // Encore becomes track id 103, and Mix becomes Outro, Encore, Intro. Only Encore is
        // copied. Its record line gives size 6, the length of "encore", and the playlist lists
        // each entry's path relative to the destination.
        WriteIPod(more, {2, 3, 0});
        const auto third = Copy(options);
        EXPECT_EQ(third.status, 0) << third.err;
        const std::string encore = naming.empty() ? "Encore.mp3" : "Harbor Lights/Encore.mp3";
        EXPECT_EQ(third.out, "Intro\t" + kHeld + "\nintro\t" + kHeld + "\nOutro\t" + kHeld +
                                 "\nEncore\t" + Dest(encore) + "\nMix\t" + Dest("Mix.m3u8") + "\n");
        EXPECT_EQ(testsupport::ReadFile(Dest("Mix.m3u8")),
                  "#EXTM3U\n#EXTINF:240,Harbor Lights - Outro\n" + outro +
                      "\n#EXTINF:240,Harbor Lights - Encore\n" + encore +
                      "\n#EXTINF:240,Harbor Lights - Intro\n" + intro + "\n");
        EXPECT_EQ(Files().size(), library.size() + 1);
        EXPECT_NE(Record().find("00000000000000D4\t6\t" + encore + "\n"), std::string::npos);
    }
}

TEST_F(CliUpdateTest, ASongWhoseFileChangedIsCopiedAgainOverItsOldCopy) {
    // The first copy runs without --update, but it still writes the record that the later run
    // relies on.
    WriteIPod(kTracks);
    ASSERT_EQ(Copy({"--all", "--no-overwrite"}).status, 0);

    std::vector<Track> changed = kTracks;
    // The new content is 26 bytes, not 20, so the recorded size no longer matches. The song is
    // copied again into its old intro(1).mp3 instead of a new numbered name.
    changed[1].content = "the second intro, retagged";
    WriteIPod(changed);
    const auto run = Copy({"--all", "--update", "--no-overwrite"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Intro\t" + kHeld + "\nintro\t" + Dest("intro(1).mp3") + "\nOutro\t" + kHeld + "\n");
    // The record appears among the files, so its expected content is whatever Record() reads.
    EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{
                           {".quillmere-library.tsv", Record()},
                           {"Intro.mp3", "first intro"},
                           {"Outro.mp3", "outro"},
                           {"intro(1).mp3", "the second intro, retagged"}}));
    EXPECT_NE(Record().find("00000000000000B2\t26\tintro(1).mp3\n"), std::string::npos);
}

TEST_F(CliUpdateTest, WithoutARecordTheFilesThereWithTheirSizesAreTheSongsHeld) {
    WriteIPod(kTracks);
    ASSERT_EQ(Copy({"--all", "--no-overwrite"}).status, 0);
    const std::string record = Record();
    // With the record gone, an existing file can count as a song's copy only by its name and size.
    // Outro.mp3 now holds 13 bytes where the iPod's file has 5, so Outro is copied to Outro(1).mp3
    // and the other file is left alone.
    fs::remove(Dest(".quillmere-library.tsv"));
    // Outro's copy no longer matches its file on the iPod: the file there is somebody else's.
    dest_.WriteFile("Outro.mp3", "another outro");

    const auto run = Copy({"--all", "--update", "--no-overwrite"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Intro\t" + kHeld + "\nintro\t" + kHeld + "\nOutro\t" + Dest("Outro(1).mp3") + "\n");
    EXPECT_EQ(testsupport::ReadFile(Dest("Outro.mp3")), "another outro");
    EXPECT_EQ(testsupport::ReadFile(Dest("Outro(1).mp3")), "outro");
    // The record is rebuilt for all three songs, including those found by name.
    EXPECT_EQ(Record(), "# persistent id\tsize on the iPod\tpath\n"
                        "00000000000000B2\t20\tintro(1).mp3\n"
                        "00000000000000C3\t5\tOutro(1).mp3\n"
                        "A0000000000000A1\t11\tIntro.mp3\n");
}

TEST_F(CliUpdateTest, ADamagedRecordCostsOnlyItsDamagedLines) {
    WriteIPod(kTracks);
    ASSERT_EQ(Copy({"--all", "--no-overwrite"}).status, 0);
    fs::rename(Dest("intro(1).mp3"), Dest("Second.mp3"));
    fs::rename(Dest("Outro.mp3"), Dest("Last.mp3"));
    // Only the first line is usable and keeps intro held through Second.mp3. The second line is
    // not a record line. The third names ../Last.mp3, which lies outside the destination, while
    // the copy was moved to Last.mp3 inside it. Intro has no line at all and is found as
    // Intro.mp3.
    dest_.WriteFile(".quillmere-library.tsv", "00000000000000B2\t20\tSecond.mp3\n"
                                              "\x01\x02 not a line\n"
                                              "00000000000000C3\t5\t../Last.mp3\n");

    const auto run = Copy({"--all", "--update", "--no-overwrite"});

    EXPECT_EQ(run.status, 0) << run.err;
    // The song whose line was damaged is judged by its name, and Outro.mp3 is gone.
    EXPECT_EQ(run.out,
              "Intro\t" + kHeld + "\nintro\t" + kHeld + "\nOutro\t" + Dest("Outro.mp3") + "\n");
}

} // namespace
