/*
 * Tests that the main window's iPod selector lists the same drives and song counts as the headless
 * `ipods` command, that a compressed database loads, and that a missing, cut, empty or
 * random-bytes database raises one Yes/No question. That question fires at start-up, when another
 * iPod is picked and when the chosen drive arrives again. Each test builds its iPods as folders
 * under the platform root and attaches them as drive letters before Start opens the window. The
 * helpers then reshape the database: compressed, cut inside a song, or replaced by noise. Message
 * box answers are queued in ui_.boxes before the step that raises the question, and each shown box
 * is recorded there for the checks.
 */
#include "app/component/ITunesStringGrid.h"
#include "cli/command_line.h"
#include "platform/drives.h"
#include "tests/support/bytes.h"
#include "tests/support/main_window_fixture.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <fstream>
#include <gmock/gmock.h>
#include <random>
#include <sstream>

namespace {

using platform::ui::MessageBoxAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::MainWindowFixture;
namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

class MainWindowIpodsTest : public MainWindowFixture {
protected:
    // Keeps the iPod's database as a newer nano does: compressed in iTunesCDB beside an empty
    // iTunesDB.
    static void CompressDatabase(const fs::path& ipod) {
        const fs::path folder = ipod / "iPod_Control" / "iTunes";
        // Reads the plain database that AttachIPod wrote; this must come before iTunesDB is
        // truncated below.
        const auto plain = testsupport::BytesOf(testsupport::ReadFile(folder / "iTunesDB"));
        std::ofstream(folder / "iTunesCDB", std::ios::binary)
            << testsupport::TextOf(itunesdb::CompressDatabase(plain));
        // Opening with trunc and writing nothing leaves a zero-length iTunesDB, so the songs can
        // only be found through iTunesCDB.
        std::ofstream(folder / "iTunesDB", std::ios::binary | std::ios::trunc);
    }

    // An iPod at `letter` whose song files are real MP3s titled "File 1" to "File 3", beside the
    // database `database` (none when nullopt).
    fs::path AttachIPodWithSongFiles(char letter, const std::string& label,
                                     const std::optional<Bytes>& database) {
        // Every label gets its own folder under "ipods", which the damaged-database test deletes
        // as a whole between cases.
        const fs::path root = platform_.Root().Path() / "ipods" / label;
        fs::create_directories(root / "iPod_Control" / "iTunes");
        for (int i = 1; i <= 3; ++i) {
            audiowriter::Tags tags;
            tags.title = "File " + std::to_string(i);
            tags.artist = "Scanned";
            const fs::path file =
                root / "iPod_Control" / "Music" / "F01" / ("SONG" + std::to_string(i) + ".mp3");
            fs::create_directories(file.parent_path());
            WriteBytes(file, audiowriter::WriteMp3({{440, 0.2}}, tags));
        }
        // With nullopt no iTunesDB is written (the "missing" case), while an empty vector still
        // creates a zero-byte file (the "empty" case).
        if (database)
            WriteBytes(root / "iPod_Control" / "iTunes" / "iTunesDB", *database);
        platform::Drives().Attach(letter, root.string());
        return root;
    }

    // The trunc flag matters when a database is rewritten over a longer one, as the switching test
    // does, so no bytes of the earlier file remain.
    static void WriteBytes(const fs::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Five songs "Db A" to "Db E", cut inside the third: two of them are whole.
    static Bytes CutDatabase() {
        itunesdb::DatabaseSpec whole;
        whole.sectionOrder = {2, 1};
        for (const itunesdb::SongFields& song : Songs(u"Db ", 5))
            whole.tracks.push_back(itunesdb::Song(song));
        itunesdb::Layout layout;
        // WriteITunesDB fills layout with the offset of each object it wrote, which the cut below
        // is measured from.
        Bytes bytes = itunesdb::WriteITunesDB(whole, layout);
        // Keeps the bytes up to 20 past the offset recorded for object [2][1], so the file ends
        // inside the third song: the tests expect "2 of 5 songs could be read" with a data object
        // running past the end.
        bytes.resize(layout.objectOffsets[2][1] + 20);
        return bytes;
    }

    static Bytes RandomBytes() {
        // A fixed seed gives the same bytes on every run, so the "no track list" log line is
        // reproducible.
        std::mt19937 random(50000);
        Bytes bytes(50000);
        for (std::byte& byte : bytes)
            byte = static_cast<std::byte>(random() & 0xFF);
        return bytes;
    }

    std::string ErrorLog() const { return AppDirFile("app.cnt"); }

    // The iPod lines of `quillmere-cli ipods`, made into the entries the selector would show.
    static std::vector<std::string> IpodsAsSelectorEntries(std::string& counts) {
        std::ostringstream out;
        std::ostringstream err;
        // EXPECT rather than ASSERT, so a failing command is reported with its error stream while
        // whatever it printed is still parsed.
        EXPECT_EQ(cli::RunCommandLine({"ipods"}, out, err), 0) << err.str();
        std::vector<std::string> entries;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '\t');) {
                fields.push_back(field);
            }
            // Lines without exactly four tab-separated fields are skipped, and so are drives
            // without an iPod_Control/iTunes folder, like the "stick" with only a Music folder.
            if (fields.size() != 4 || fields[3] == "no iPod_Control/iTunes folder") {
                continue;
            }
            // Field 1 is the label and field 0 the drive, built with two spaces after the bracket
            // to match the selector's text, e.g. " [ipod]  e:".
            entries.push_back(" [" + fields[1] + "]  " + fields[0]);
            counts += fields[0] + fields[3] + " ";
        }
        return entries;
    }
};

// Drives are attached in the order g, e, h, f, i, yet both lists come out as e, g, h, i. Labels
// appear lowercased ("IPOD" becomes "[ipod]"), and f is left out.
TEST_F(MainWindowIpodsTest, TheIpodListAndTheHeadlessListAgree) {
    InstallSettings();
    AttachIPod('g', "Second", Songs(u"g", 2));
    AttachIPod('e', "IPOD", Songs(u"e", 3));
    // h holds its database only in iTunesCDB, and the expected count "h:4" shows the command reads
    // it from there.
    CompressDatabase(AttachIPod('h', "Nano", Songs(u"h", 4)));
    fs::create_directories(platform_.Root().Path() / "stick" / "iPod_Control" / "Music");
    platform::Drives().Attach('f', (platform_.Root().Path() / "stick").string());
    const fs::path noDatabase = AttachIPod('i', "Empty", Songs(u"i", 1));
    // The database is removed after attaching, so i keeps its iTunes folder and is listed with "no
    // database" instead of being skipped.
    fs::remove(noDatabase / "iPod_Control" / "iTunes" / "iTunesDB");
    Start();

    std::string counts;
    const std::vector<std::string> entries = IpodsAsSelectorEntries(counts);

    EXPECT_THAT(SelectorEntries(),
                ElementsAre(" [ipod]  e:", " [second]  g:", " [nano]  h:", " [empty]  i:"));
    EXPECT_EQ(SelectorEntries(), entries);
    EXPECT_EQ(counts, "e:3 g:2 h:4 i:no database ");
}

TEST_F(MainWindowIpodsTest, ACompressedDatabaseShowsItsSongs) {
    InstallSettings();
    CompressDatabase(AttachIPod('g', "Nano", Songs(u"n", 3)));
    TFormMain& main = Start();

    EXPECT_EQ(main.SelectedDrive, u"g:");
    EXPECT_EQ(main.iPod.GetSongCount(), 3);
    EXPECT_THAT(Column(main.AdvStringGridSong, 1), ElementsAre("nA", "nB", "nC"));
    EXPECT_THAT(Column(main.AdvStringGridSong, 2), ElementsAre("0.00MB", "0.00MB", "0.00MB"));
    EXPECT_EQ(main.StatusText(), "3 Files found in your iPod.");
}

// A database that is not whole: the error log says what is wrong under the loading operation's
// tag, and the person is asked whether the song files should stand in for it. No keeps the songs
// read whole (or none); Yes lists the song files as --scan does. The status line counts the songs
// shown.
TEST_F(MainWindowIpodsTest, ADatabaseThatIsNotWholeOffersTheSongFiles) {
    // Starts with a space because it is appended straight after the first sentence of each case's
    // question.
    const std::string listQuestion = " List the songs from the song files instead?";
    // The log names the database with backslashes and a lowercase file name.
    const std::string database = "e:\\iPod_Control\\iTunes\\itunesdb";
    const struct {
        const char* name;
        std::optional<Bytes> database;
        std::string question;
        std::string logEntry; // empty: none
        // Titles expected in column 1 both behind the question and after a No answer.
        std::vector<std::string> readWhole;
    } cases[] = {
        {"damaged",
         CutDatabase(),
         "The music database of this iPod is damaged: 2 of 5 songs could be read.",
         "=FormShow:" + database +
             ": the music database is damaged: 2 of 5 songs could be read (a data object runs "
             "past the end of the file)\r\n",
         {"Db A", "Db B"}},
        {"random bytes",
         RandomBytes(),
         "The music database of this iPod cannot be read.",
         "=FormShow:" + database + ": the music database cannot be read: no track list\r\n",
         {}},
        {"missing", std::nullopt, "This iPod has no music database.", "", {}},
        {"empty", Bytes{}, "This iPod has no music database.", "", {}},
    };
    for (const auto& c : cases) {
        for (const MessageBoxAnswer answer : {MessageBoxAnswer::No, MessageBoxAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.name) +
                         (answer == MessageBoxAnswer::Yes ? ", yes" : ", no"));
            // The previous iteration's window is stopped before its drive folder is deleted; the
            // first iteration has no window yet.
            if (window_)
                Stop();
            fs::remove_all(platform_.Root().Path() / "ipods");
            fs::remove(platform_.Root().Path() / "app" / "app.cnt");
            // Clearing the recorded boxes, together with the log and folder removal above, lets
            // each count and log check see only this run.
            ui_.boxes.shown.clear();
            InstallSettings();
            AttachIPodWithSongFiles('e', "broken", c.database);
            std::vector<std::string> titlesBehind;
            // A single answer is queued, matching the single question each case expects.
            ui_.boxes.answers = {answer};
            // whileShown runs while the box is up, capturing the grid before the answer is acted
            // on; window_ is used because main is only bound once Start returns.
            ui_.boxes.whileShown = [&] { titlesBehind = Column(window_->AdvStringGridSong, 1); };

            TFormMain& main = Start();

            // ASSERT so shown[0] is never read when no box appeared.
            ASSERT_EQ(ui_.boxes.shown.size(), 1u);
            EXPECT_EQ(ui_.boxes.shown[0].text, c.question + listQuestion);
            EXPECT_EQ(ui_.boxes.shown[0].caption, "Quillmere");
            EXPECT_EQ(ui_.boxes.shown[0].buttons, platform::ui::MessageBoxButtons::YesNo);
            // Behind the question: the songs read whole, or an empty table.
            EXPECT_EQ(titlesBehind, c.readWhole);
            // The missing and empty cases write no log entry, so the log file must not exist at
            // all.
            if (c.logEntry.empty()) {
                EXPECT_FALSE(fs::exists(platform_.Root().Path() / "app" / "app.cnt"));
            } else {
                EXPECT_THAT(ErrorLog(), HasSubstr(c.logEntry));
            }
            const std::vector<std::string> shown =
                answer == MessageBoxAnswer::Yes
                    ? std::vector<std::string>{"File 1", "File 2", "File 3"}
                    : c.readWhole;
            EXPECT_EQ(Column(main.AdvStringGridSong, 1), shown);
            // Rows and song count agree: "damaged" answered No shows 2 titles, a count of 2 and "2
            // Files found in your iPod."
            EXPECT_EQ(main.iPod.GetSongCount(), static_cast<std::int32_t>(shown.size()));
            EXPECT_EQ(main.StatusText(),
                      std::to_string(shown.size()) + " Files found in your iPod.");
            if (answer == MessageBoxAnswer::Yes) {
                // The song files' own tags fill the artist list, after the "All ..." row.
                EXPECT_THAT(Column(main.ArtistList, 1), ElementsAre("All ...", "Scanned"));
            }
        }
    }
}

// Switching to an iPod whose database is missing or damaged never leaves the songs of the iPod
// before on screen; the log names the operation that loaded it.
TEST_F(MainWindowIpodsTest, AnIpodPickedOrArrivingWithoutAWholeDatabaseShowsNoOtherSongs) {
    InstallSettings();
    AttachIPod('e', "healthy", Songs(u"e", 3));
    // Drive f has three song files but no database.
    const fs::path other = AttachIPodWithSongFiles('f', "other", std::nullopt);
    TFormMain& main = Start();
    EXPECT_THAT(ui_.boxes.shown, IsEmpty()); // a whole database asks nothing
    ASSERT_EQ(main.iPod.GetSongCount(), 3);

    ui_.boxes.answers = {MessageBoxAnswer::No};
    // Entry 1 is f, because the selector orders drives by letter.
    PickSelectorEntry(1);
    ASSERT_EQ(ui_.boxes.shown.size(), 1u);
    EXPECT_EQ(ui_.boxes.shown[0].text,
              "This iPod has no music database. List the songs from the song files instead?");
    EXPECT_EQ(main.SelectedDrive, u"f:");
    EXPECT_EQ(main.iPod.GetSongCount(), 0);
    // One row means only the header is left, so none of e's songs remain.
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    EXPECT_THAT(Column(main.ArtistList, 1), ElementsAre("All ...", "")); // no artist
    EXPECT_EQ(main.StatusText(), "0 Files found in your iPod.");

    PickSelectorEntry(0);
    // Going back to e adds no box, since a whole database asks nothing.
    EXPECT_EQ(ui_.boxes.shown.size(), 1u);
    EXPECT_THAT(Column(main.AdvStringGridSong, 1), ElementsAre("eA", "eB", "eC"));

    // The database is rewritten on disk while the window runs; picking f again must read it anew.
    WriteBytes(other / "iPod_Control" / "iTunes" / "iTunesDB", CutDatabase());
    ui_.boxes.answers = {MessageBoxAnswer::Yes};
    PickSelectorEntry(1);
    ASSERT_EQ(ui_.boxes.shown.size(), 2u);
    // Here the log tag is the selector's handler, not "=FormShow" as at start-up.
    EXPECT_THAT(ErrorLog(), HasSubstr("=iPodSelectorComCloseUp:f:\\iPod_Control\\iTunes\\itunesdb: "
                                      "the music database is damaged: 2 of 5 songs"));
    EXPECT_THAT(Column(main.AdvStringGridSong, 1), ElementsAre("File 1", "File 2", "File 3"));
    EXPECT_EQ(main.StatusText(), "3 Files found in your iPod.");

    // The chosen iPod arriving again reloads it, and asks again.
    WriteBytes(other / "iPod_Control" / "iTunes" / "iTunesDB", RandomBytes());
    ui_.boxes.answers = {MessageBoxAnswer::No};
    // A device-arrival message for f, the selected drive, goes through WndProc and logs under
    // "=WMDeviceChange".
    main.WndProc(platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL,
                 platform::DriveUnitMask('f'));
    ASSERT_EQ(ui_.boxes.shown.size(), 3u);
    EXPECT_EQ(ui_.boxes.shown[2].text, "The music database of this iPod cannot be read. List the "
                                       "songs from the song files instead?");
    EXPECT_THAT(ErrorLog(), HasSubstr("=WMDeviceChange:f:\\iPod_Control\\iTunes\\itunesdb: the "
                                      "music database cannot be read: no track list\r\n"));
    // Answering No clears the song files that the earlier Yes had listed.
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    EXPECT_EQ(main.StatusText(), "0 Files found in your iPod.");
}

} // namespace
