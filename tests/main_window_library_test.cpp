// "Sort into artist and album folders." as the user meets it: ticked in the options window and
// saved, a real copy job through the real worker into artist and album folders, the report and
// its "Open Directory"; only the save dialog and the shell are scripted.
#include "app/FrmOption.h"
#include "app/FrmReport.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/XP_Button.h"
#include "app/database/song_file_scan.h"
#include "app/output/embedded_cover.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/jpeg_reading.h"
#include "tests/support/main_window_fixture.h"
#include "tools/artworkdb_writer.h"
#include "tools/audio_writer.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using testsupport::MainWindowFixture;

// Copies run through the real worker; only the save dialog's answer (ui_.dialogs) and the shell
// calls (ui_.shell) are scripted.
class MainWindowLibraryTest : public MainWindowFixture {
protected:
    static itunesdb::SongFields Track(const std::u16string& title, const std::u16string& artist,
                                      const std::u16string& album, std::uint32_t disc,
                                      std::uint32_t track, const std::u16string& location) {
        // SongOf takes album before artist, while Track takes artist before album; the arguments
        // are swapped here on purpose.
        itunesdb::SongFields fields = SongOf(title, album, artist, location);
        fields.numbers.discNumber = disc;
        fields.numbers.trackNumber = track;
        return fields;
    }

    TFormMain& StartWithLibrary() {
        // The three songs cover a disc and track number ("1-01 Intro.mp3"), disc 0 with a track
        // ("01 Intro.mp3"), and no artist or album with a "?" in the title ("Unknown
        // Artist/Unknown Album/What_.mp3").
        std::vector<itunesdb::SongFields> songs = {
            Track(u"Intro", u"Harbor Lights", u"Night Drive", 1, 1,
                  u":iPod_Control:Music:F00:S0.mp3"),
            Track(u"Intro", u"Quiet Arcade", u"Sound Check", 0, 1,
                  u":iPod_Control:Music:F00:S1.mp3"),
            Track(u"What?", u"", u"", 0, 0, u":iPod_Control:Music:F00:S2.mp3"),
        };
        songs[0].albumArtist = u"Harbor Lights";
        AttachIPod('e', "pod", songs);
        InstallSettings(false, true);
        TFormMain& main = Start();
        main.FormReport = new TFormReport(main); // owned by the main window, as at start-up
        // The options window must exist before ClickInTheOptionsWindow, which reads
        // main.FormOption.
        main.FormOption = new TFormOption(main);
        return main;
    }

    // Out("") is the out folder itself, which the app sees as c:\out.
    fs::path Out(const std::string& relative) const {
        return platform_.Root().Path() / "out" / relative;
    }
    // Every file and folder below c:\out (folders end in "/"), sorted.
    std::vector<std::string> Tree() const {
        std::vector<std::string> entries;
        // The iterator throws if the folder is missing, so each test creates Out("") before
        // calling Tree.
        for (const auto& entry : fs::recursive_directory_iterator(Out(""))) {
            const std::string relative = fs::relative(entry.path(), Out("")).string();
            entries.push_back(entry.is_directory() ? relative + "/" : relative);
        }
        // Sorting removes any dependence on the order the directory is walked in.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // The user opens the options window with "Options", clicks the folder option's check box
    // and presses "Save".
    void ToggleSortingInTheOptionsWindow() { ClickInTheOptionsWindow({&TFormOption::SortFolders}); }

    // The user opens the options window with "Options", clicks these check boxes and presses
    // "Save".
    void ClickInTheOptionsWindow(const std::vector<QCheckBox * TFormOption::*>& boxes) {
        TFormMain& main = *window_;
        bool clicked = false;
        // The checks after the click expect the timer's work to be done once mouseClick returns,
        // so the clicks come from a timer rather than after the call.
        auto* timer = new QTimer(&main);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            // Ticks every 5 ms do nothing until the options window is visible.
            if (!main.FormOption->isVisible())
                return;
            // Stopped first so a later tick cannot click the boxes a second time.
            timer->stop();
            // Member pointers let one helper click any TFormOption check box. Each click flips the
            // box, which is why calling the helper twice turns sorting off again.
            for (QCheckBox* TFormOption::*box : boxes)
                QTest::mouseClick(main.FormOption->*box, Qt::LeftButton);
            // Pressing the form's OpenDir button closes the window with the new settings, which
            // the callers' Settings checks rely on.
            QTest::mouseClick(main.FormOption->OpenDir, Qt::LeftButton);
            clicked = true;
        });
        timer->start(5);
        QTest::mouseClick(main.XP_Button3, Qt::LeftButton);
        // deleteLater defers deletion to the event loop rather than deleting the timer at once.
        timer->deleteLater();
        EXPECT_TRUE(clicked);
        EXPECT_FALSE(main.FormOption->isVisible());
    }

    // Marks every row, presses "Copy", and once the report shows, notes its paths, presses
    // "Open Directory" and then "Close".
    void CopyAllAndOpenTheFolderFromTheReport() {
        TFormMain& main = *window_;
        // Row 0 is the header; the first click selects alone and each further click adds its row
        // with Control held.
        for (int row = 1; row < main.AdvStringGridSong->RowCount(); ++row)
            ClickCell(main.AdvStringGridSong, 1, row,
                      row == 1 ? Qt::NoModifier : Qt::ControlModifier);
        auto* timer = new QTimer(&main);
        QObject::connect(timer, &QTimer::timeout, timer, [this, &main, timer] {
            TFormReport* report = main.FormReport;
            if (!report->isVisible())
                return;
            timer->stop();
            // Column 1 holds each file's destination, or "Already in the destination" for a
            // skipped song.
            reportPaths_ = Column(report->Reporter, 1);
            QTest::mouseClick(report->OpenDir, Qt::LeftButton);
            QTest::mouseClick(report->CloseButton, Qt::LeftButton);
        });
        timer->start(5);
        QTest::mouseClick(main.ButtonCopy, Qt::LeftButton);
        // Waits up to 20000 ms for the copy to finish; on timeout the ASSERT leaves the helper at
        // once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Copying; }, 20000));
        timer->deleteLater();
    }

    // Overwritten by every copy, so each check sees only the latest report.
    std::vector<std::string> reportPaths_;
};

TEST_F(MainWindowLibraryTest, SortedIntoFoldersTheJobMakesArtistAndAlbumFoldersUnderTheChosenOne) {
    TFormMain& main = StartWithLibrary();
    fs::create_directories(Out(""));
    // Only the folder of the dialog's answer is used; the copies are named after the songs, not
    // "anything.mp3".
    ui_.dialogs.answer = "c:\\out\\anything.mp3";
    ToggleSortingInTheOptionsWindow();
    ASSERT_TRUE(main.Settings.SortIntoFolders);

    CopyAllAndOpenTheFolderFromTheReport();

    EXPECT_EQ(Tree(), (std::vector<std::string>{"Harbor Lights/", "Harbor Lights/Night Drive/",
                                                "Harbor Lights/Night Drive/1-01 Intro.mp3",
                                                "Quiet Arcade/", "Quiet Arcade/Sound Check/",
                                                "Quiet Arcade/Sound Check/01 Intro.mp3",
                                                "Unknown Artist/", "Unknown Artist/Unknown Album/",
                                                "Unknown Artist/Unknown Album/What_.mp3"}));
    // The report shows where each file really went; "Open Directory" opens the chosen folder.
    EXPECT_THAT(reportPaths_, ElementsAre(Out("Harbor Lights/Night Drive/1-01 Intro.mp3").string(),
                                          Out("Quiet Arcade/Sound Check/01 Intro.mp3").string(),
                                          Out("Unknown Artist/Unknown Album/What_.mp3").string()));
    ASSERT_EQ(ui_.shell.calls.size(), 1u);
    EXPECT_EQ(ui_.shell.calls[0].file, "c:\\out");
    // The shell opens c:\out with the first artist folder selected.
    EXPECT_EQ(ui_.shell.calls[0].selected, "c:\\out\\Harbor Lights");
}

TEST_F(MainWindowLibraryTest, TurnedOffAgainTheJobCopiesIntoTheChosenFolderAsBefore) {
    TFormMain& main = StartWithLibrary();
    ToggleSortingInTheOptionsWindow();
    // The second toggle goes through Save again and leaves the option off.
    ToggleSortingInTheOptionsWindow();
    ASSERT_FALSE(main.Settings.SortIntoFolders);
    fs::create_directories(Out(""));
    ui_.dialogs.answer = "c:\\out\\anything.mp3";

    CopyAllAndOpenTheFolderFromTheReport();

    // Both songs titled Intro land in one folder, so the second becomes "Intro(1).mp3"; "What?"
    // becomes "What_.mp3".
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Intro(1).mp3", "Intro.mp3", "What_.mp3"}));
    EXPECT_THAT(reportPaths_, ElementsAre(Out("Intro.mp3").string(), Out("Intro(1).mp3").string(),
                                          Out("What_.mp3").string()));
    ASSERT_EQ(ui_.shell.calls.size(), 1u);
    EXPECT_EQ(ui_.shell.calls[0].file, "c:\\out");
    EXPECT_EQ(ui_.shell.calls[0].selected, "c:\\out\\Intro.mp3");
}

TEST_F(MainWindowLibraryTest, CopyingOnlyWhatIsNewSkipsTheHeldSongsAndNamesThemInThePlaylists) {
    std::vector<itunesdb::SongFields> songs = {
        SongOf(u"Intro", u"Night Drive", u"Harbor Lights", u":iPod_Control:Music:F00:S0.mp3"),
        SongOf(u"Intro", u"Sound Check", u"Quiet Arcade", u":iPod_Control:Music:F00:S1.mp3"),
        SongOf(u"Outro", u"Night Drive", u"Harbor Lights", u":iPod_Control:Music:F00:S2.mp3"),
    };
    for (std::size_t i = 0; i < songs.size(); ++i) {
        // Track ids become 100, 101 and 102, so the playlist {102, 100} means "Outro" and then the
        // first "Intro".
        songs[i].trackId = static_cast<std::int32_t>(100 + i);
        songs[i].numbers.persistentId = 0xA0 + i;
    }
    // The fixture's iPods have no playlists: this one gets its database written again with one.
    const fs::path root = AttachIPod('e', "pod", songs);
    itunesdb::DatabaseSpec database;
    for (const auto& song : songs)
        database.tracks.push_back(itunesdb::Song(song));
    database.playlists.push_back({u"Mix", {102, 100}});
    const auto bytes = itunesdb::WriteITunesDB(database);
    // An ofstream opened for output truncates, so this replaces the database AttachIPod wrote.
    std::ofstream(root / "iPod_Control" / "iTunes" / "iTunesDB", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    InstallSettings(false, false);
    TFormMain& main = Start();
    main.FormReport = new TFormReport(main);
    main.FormOption = new TFormOption(main);
    fs::create_directories(Out(""));
    ui_.dialogs.answer = "c:\\out\\anything.mp3";
    // Both boxes are clicked in the same visit to the options window.
    ClickInTheOptionsWindow({&TFormOption::UpdateOnlyBox, &TFormOption::WritePlaylistsBox});
    ASSERT_TRUE(main.Settings.UpdateOnly);
    ASSERT_TRUE(main.Settings.WritePlaylists);

    CopyAllAndOpenTheFolderFromTheReport();
    const std::vector<std::string> library = Tree();
    // The library file is written beside the copies but never appears in the report.
    EXPECT_EQ(library, (std::vector<std::string>{".quillmere-library.tsv", "Intro(1).mp3",
                                                 "Intro.mp3", "Mix.m3u8", "Outro.mp3"}));
    EXPECT_THAT(reportPaths_, ElementsAre(Out("Intro.mp3").string(), Out("Intro(1).mp3").string(),
                                          Out("Outro.mp3").string(), Out("Mix.m3u8").string()));
    // Entries follow the playlist's order, 102 then 100, and name the files relative to the
    // playlist.
    const std::string playlist = "#EXTM3U\n#EXTINF:240,Harbor Lights - Outro\nOutro.mp3\n"
                                 "#EXTINF:240,Harbor Lights - Intro\nIntro.mp3\n";
    EXPECT_EQ(testsupport::ReadFile(Out("Mix.m3u8")), playlist);

    // Again: nothing is copied, nothing numbered, and the playlist names the songs held.
    fs::remove(Out("Mix.m3u8"));
    CopyAllAndOpenTheFolderFromTheReport();
    EXPECT_EQ(Tree(), library);
    // Each held song is reported as "Already in the destination" in place of a path.
    EXPECT_THAT(reportPaths_,
                ElementsAre("Already in the destination", "Already in the destination",
                            "Already in the destination", Out("Mix.m3u8").string()));
    EXPECT_EQ(testsupport::ReadFile(Out("Mix.m3u8")), playlist);
}

TEST_F(MainWindowLibraryTest, WithTheDetailsOptionTheCopiesCarryTheDatabasesTagsAndCover) {
    std::vector<itunesdb::SongFields> songs = {
        SongOf(u"Database Title", u"Database Album", u"Database Artist",
               u":iPod_Control:Music:F00:S0.mp3"),
    };
    songs[0].numbers.rating = 80;
    songs[0].numbers.playCount = 4;
    // persistentId 0x51 ties the song to the artwork entry written below with the same id.
    songs[0].numbers.persistentId = 0x51;
    const fs::path root = AttachIPod('e', "pod", songs);
    artworkdb::SizeSpec thumbnail;
    // Every pixel has one colour, so a single sample at the centre checks the cover.
    thumbnail.pixels = [](int, int) { return artworkdb::Rgb{40, 40, 200}; };
    artworkdb::SaveArtwork(artworkdb::WriteArtwork({{100, 0x51, {thumbnail}}}),
                           (root / "iPod_Control" / "Artwork").string());
    audiowriter::Tags own;
    own.title = "Own Title";
    const auto mp3 = audiowriter::WriteMp3({{440, 0.2}}, own);
    const fs::path onIPod = root / "iPod_Control/Music/F00/S0.mp3";
    // The song file carries its own title, so a copy titled "Database Title" proves the tags came
    // from the database and not from the file.
    std::ofstream(onIPod, std::ios::binary)
        .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    InstallSettings(false, true);
    TFormMain& main = Start();
    main.FormReport = new TFormReport(main);
    main.FormOption = new TFormOption(main);
    fs::create_directories(Out(""));
    ui_.dialogs.answer = "c:\\out\\anything.mp3";
    ClickInTheOptionsWindow({&TFormOption::WriteTagsBox});
    ASSERT_TRUE(main.Settings.WriteTags);

    CopyAllAndOpenTheFolderFromTheReport();

    EXPECT_THAT(reportPaths_, ElementsAre(Out("Database Title.mp3").string()));
    const std::optional<ScannedSong> copy = ReadSongFile(Out("Database Title.mp3").string());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->Song.Title, u"Database Title");
    EXPECT_EQ(copy->Song.Album, u"Database Album");
    EXPECT_EQ(copy->Facts.Rating, 80);
    EXPECT_EQ(copy->Facts.PlayCount, 4u);
    const std::optional<ScannedSong> original = ReadSongFile(onIPod.string());
    ASSERT_TRUE(original.has_value());
    EXPECT_EQ(original->Song.Title, u"Own Title");
    // The file carried no picture: the copy has the album's cover from the iPod's artwork.
    const std::optional<CoverPicture> cover = ReadEmbeddedCover(Out("Database Title.mp3").string());
    ASSERT_TRUE(cover.has_value());
    const testsupport::DecodedJpeg picture = testsupport::DecodeJpeg(
        std::string_view(reinterpret_cast<const char*>(cover->Bytes.data()), cover->Bytes.size()));
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 100);
    // The tolerance of 10 allows for JPEG error in the red and blue channels.
    EXPECT_NEAR(picture.At(50, 50)[0], 40, 10);
    EXPECT_NEAR(picture.At(50, 50)[2], 200, 10);
    // The file on the iPod still has no picture: only the copy was changed.
    EXPECT_FALSE(ReadEmbeddedCover(onIPod.string()));
}

} // namespace
