/*
 * Tests how the main window finds, lists and loads attached drives: the selector's entries and
 * order, loading on a pick, a key or the wheel, drives without a database or with an unreadable
 * one, centring on show, and saving the layout file and registry on close, also when those writes
 * fail. Two FaultHook classes step into file opens: one fails every open of the database file, the
 * other counts database opens without failing any. SelectorFollowsDrivesTest installs a DriveTable
 * over test folders before any window starts; MapDrives rewrites the drive-map file and makes a
 * mount watcher look, so drives come and go between steps, even while a copy job is paused. The
 * loop-mounted variant reads the system's own mount table and uses a real volume.
 */
#include "app/FrmReport.h"
#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/XP_Button.h"
#include "platform/data_folder.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/ui/mount_watcher.h"
#include "tests/support/loop_volume.h"
#include "tests/support/main_window_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>
#include <functional>
#include <map>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::MainWindowFixture;

// The plain fixture: each test installs settings and attaches drives itself before starting the
// window.
class MainWindowTest : public MainWindowFixture {};

// Makes every open of a path containing the database file's name fail; the test installs and
// removes it itself, around the calls that should fail.
class FailingOpen : public platform::files::FaultHook {
public:
    bool FailOpen(const std::string& hostPath) override {
        return hostPath.find("iTunesDB") != std::string::npos;
    }
};

// Counts the loads of an iPod's database (each reads the file once) while it lives.
class DatabaseOpens : public platform::files::FaultHook {
public:
    // Installs itself on construction and clears the hook on destruction, so counting lasts
    // exactly as long as the object; copying is deleted so no copy can clear the hook a second
    // time.
    DatabaseOpens() { platform::files::SetFaultHook(this); }
    ~DatabaseOpens() override { platform::files::SetFaultHook(nullptr); }
    DatabaseOpens(const DatabaseOpens&) = delete;
    DatabaseOpens& operator=(const DatabaseOpens&) = delete;
    bool FailOpen(const std::string& hostPath) override {
        // Only paths that end with the database name count, one per load, and the open always goes
        // ahead.
        if (hostPath.ends_with("iTunesDB"))
            ++count;
        return false;
    }
    int count = 0;
};

// One notch of the mouse wheel over the widget's middle; a positive count turns it away from
// the person.
void TurnWheel(QWidget* widget, int notches) {
    // The centre of the widget in its own coordinates, used as the event's local position.
    const QPointF at = QRectF(widget->rect()).center();
    // Each notch is 120 units of angle delta on the vertical axis and there is no pixel delta;
    // notches = -1 gives -120, a turn towards the person.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

std::vector<int> MarkedRows(const TITunesStringGrid* grid) {
    std::vector<int> rows;
    // Starts at row 1 because row 0 is the header; a table with rows 2 and 4 marked gives {2, 4}.
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->IsRowMarked(row))
            rows.push_back(row);
    return rows;
}

// iPods attached through the data folder's drive-map file, as a person attaches folders; a
// watcher on a mount table the test writes tells the window of each change, as the window's
// own watcher does with the system's table.
class SelectorFollowsDrivesTest : public MainWindowFixture {
protected:
    // The drive table is replaced before any window starts, so the window sees only the folders in
    // the map. The mounts file is virtual so a subclass can point it at the system table, and the
    // labels folder lies under the test root.
    void SetUp() override {
        platform::DriveTableConfig config;
        config.rootFolder = platform_.Root().Str();
        config.mountsFile = MountsFile();
        config.labelsFolder = (platform_.Root().Path() / "no-labels").string();
        config.driveMapFile = DriveMapFile();
        platform::SetDrives(std::make_unique<platform::DriveTable>(config));
    }
    void TearDown() override {
        // The watcher holds a reference to the window, so it goes first, before the base teardown
        // ends the window.
        watcher_.reset();
        MainWindowFixture::TearDown();
        // The map file is removed last so the next test starts without drives left over.
        std::filesystem::remove(DriveMapFile());
    }
    virtual std::string MountsFile() const {
        return (platform_.Root().Path() / "mounts").string();
    }
    static std::string DriveMapFile() { return platform::DataFolder() + "/drives"; }
    std::filesystem::path Folder(const std::string& label) const {
        return platform_.Root().Path() / "ipods" / label;
    }
    std::filesystem::path IPod(const std::string& label,
                               const std::vector<itunesdb::SongFields>& songs) {
        WriteIPod(Folder(label), songs);
        return Folder(label);
    }
    // Rewrites the drive-map file with these folders; once the window is up, the watcher looks.
    void MapDrives(const std::map<char, std::string>& labels) {
        {
            // Truncated and rewritten with one "letter=folder" line per drive; the enclosing block
            // closes the stream, so the file is complete before anything reads it.
            std::ofstream map(DriveMapFile(), std::ios::trunc);
            for (const auto& [letter, label] : labels)
                map << letter << '=' << Folder(label).string() << '\n';
        }
        // With no window yet, the drive table is refreshed directly, and the window reads it when
        // it starts.
        if (!window_) {
            platform::Drives().Refresh();
            return;
        }
        // Made on the first change after the window is up, bound to the drive table and the
        // window.
        if (!watcher_)
            watcher_ = std::make_unique<platform::MountWatcher>(platform::Drives(), *window_);
        // Asks the watcher to look at once, so the window has updated when MapDrives returns.
        watcher_->Check();
    }
    // Column 1 of the song table holds the titles, without the header row.
    std::vector<std::string> Titles() const { return Column(window_->AdvStringGridSong, 1); }

    std::unique_ptr<platform::MountWatcher> watcher_;
};

} // namespace

TEST_F(MainWindowTest, WithoutAniPodTheWindowAsksForOne) {
    InstallSettings();
    TFormMain& main = Start();
    // With no drive attached the selector holds only the placeholder text, and the status line
    // repeats it.
    EXPECT_THAT(SelectorEntries(), ElementsAre("Please connect your iPod"));
    EXPECT_EQ(main.StatusText(), "Please connect your iPod");
    EXPECT_FALSE(main.PodReady);
    // Two rows: the header and one empty row, with "Title" in the header's column 1.
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 2);
    EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 0), "Title");
    EXPECT_EQ(main.ArtistList->GetCell(1, 0), "Artist List");
    EXPECT_EQ(main.ArtistList->GetCell(1, 1), "");
}

TEST_F(MainWindowTest, TwoiPodsAreListedInLetterOrderAndTheFirstIsLoaded) {
    InstallSettings();
    // Attached g before e, yet listed e first: entries go by drive letter, with the label
    // lowercased in brackets.
    AttachIPod('g', "Second", Songs(u"g", 2));
    AttachIPod('e', "IPOD", Songs(u"e", 3));
    TFormMain& main = Start();
    EXPECT_THAT(SelectorEntries(), ElementsAre(" [ipod]  e:", " [second]  g:"));
    EXPECT_EQ(main.iPodSelectorCom->currentIndex(), 0);
    EXPECT_EQ(main.SelectedDrive, u"e:");
    EXPECT_TRUE(main.PodReady);
    EXPECT_EQ(main.iPod.GetSongCount(), 3);
    EXPECT_EQ(main.StatusText(), "3 Files found in your iPod.");
    // Songs(u"e", 3) titles its songs eA, eB, eC, so the first row shows eA.
    EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 1), "eA");
}

TEST_F(MainWindowTest, PickingAnEntryLoadsItAndADeviceArrivalKeepsTheChoice) {
    for (const PickBy by : {PickBy::Mouse, PickBy::Keys}) {
        SCOPED_TRACE(by == PickBy::Mouse ? "mouse" : "keys");
        // The second round starts a new window, so the one from the mouse round is stopped first.
        if (window_)
            Stop();
        InstallSettings();
        AttachIPod('e', "first", Songs(u"e", 3));
        AttachIPod('g', "second", Songs(u"g", 2));
        TFormMain& main = Start();

        PickSelectorEntry(1, by);
        EXPECT_EQ(main.iPodSelectorCom->currentIndex(), 1);
        EXPECT_EQ(main.SelectedDrive, u"g:");
        EXPECT_EQ(main.iPod.GetSongCount(), 2);
        EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 1), "gA");

        // And back to the first one.
        PickSelectorEntry(0, by);
        EXPECT_EQ(main.SelectedDrive, u"e:");
        EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 1), "eA");
        PickSelectorEntry(1, by);

        // Another drive came: the selector is rebuilt and still names the iPod on show.
        main.WndProc(platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL,
                     platform::DriveUnitMask('f'));
        EXPECT_EQ(main.iPodSelectorCom->currentIndex(), 1);
        EXPECT_EQ(main.SelectedDrive, u"g:");
        EXPECT_EQ(main.iPod.GetSongCount(), 2);
    }
}

TEST_F(MainWindowTest, ADriveWithoutDatabaseIsListedAndShowsNoSongs) {
    InstallSettings();
    AttachIPod('e', "full", Songs(u"e", 3));
    const auto empty = AttachIPod('f', "empty", Songs(u"f", 1));
    // With the database file removed the drive is still listed, but has nothing to load.
    std::filesystem::remove(empty / "iPod_Control" / "iTunes" / "iTunesDB");
    TFormMain& main = Start();
    EXPECT_THAT(SelectorEntries(), ElementsAre(" [full]  e:", " [empty]  f:"));
    PickSelectorEntry(1);
    EXPECT_EQ(main.SelectedDrive, u"f:");
    EXPECT_EQ(main.iPod.GetSongCount(), 0);
    // One row, the header only, unlike the two rows shown when no drive is attached.
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    // Exactly one box, asked when the empty drive was picked, with the question text below.
    ASSERT_EQ(ui_.boxes.shown.size(), 1u);
    EXPECT_EQ(ui_.boxes.shown[0].text,
              "This iPod has no music database. List the songs from the song files instead?");
}

// A database that cannot be opened is logged under the loading operation's tag, and the song
// files are offered in its place, at start-up as after a pick in the iPod list.
TEST_F(MainWindowTest, UnreadableDatabaseIsLoggedAndTheSongFilesAreOffered) {
    const std::string question =
        "The music database of this iPod cannot be read. List the songs from the song files "
        "instead?";
    InstallSettings();
    AttachIPod('e', "pod", Songs(u"e", 2));
    FailingOpen failing;
    // The hook is on only during Start, so the failure happens in the start-up load.
    platform::files::SetFaultHook(&failing);
    TFormMain& main = Start();
    platform::files::SetFaultHook(nullptr);
    ASSERT_EQ(ui_.boxes.shown.size(), 1u);
    EXPECT_EQ(ui_.boxes.shown[0].text, question);
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    // The log entry names the operation (FormShow) and the path in its Windows form.
    EXPECT_THAT(AppDirFile("app.cnt"),
                HasSubstr("=FormShow:Cannot open file e:\\iPod_Control\\iTunes\\itunesdb\r\n"));

    // Picking the same entry again with the hook off reloads the drive and finds its 2 songs.
    PickSelectorEntry(0);
    EXPECT_EQ(main.iPod.GetSongCount(), 2);
    // Now the load after a pick fails, with a second box and the pick handler's name in the log.
    platform::files::SetFaultHook(&failing);
    PickSelectorEntry(0);
    platform::files::SetFaultHook(nullptr);
    ASSERT_EQ(ui_.boxes.shown.size(), 2u);
    EXPECT_EQ(ui_.boxes.shown[1].text, question);
    // The box must carry the question icon, since it asks a yes-or-no question.
    EXPECT_EQ(ui_.boxes.shown[1].icon, platform::ui::MessageBoxIcon::Question);
    EXPECT_EQ(main.iPod.GetSongCount(), 0);
    EXPECT_THAT(AppDirFile("app.cnt"), HasSubstr("=iPodSelectorComCloseUp:Cannot open file "
                                                 "e:\\iPod_Control\\iTunes\\itunesdb\r\n"));
}

TEST_F(MainWindowTest, OnlyAnOpenedListClosesUp) {
    InstallSettings();
    AttachIPod('e', "first", Songs(u"e", 3));
    AttachIPod('g', "second", Songs(u"g", 2));
    TFormMain& main = Start();
    // Hiding a list that never opened (as the window does when it goes away) changes nothing.
    main.iPodSelectorCom->setCurrentIndex(1);
    main.iPodSelectorCom->hidePopup();
    // Lets any queued handling run before the drive is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.SelectedDrive, u"e:");
    // Closing the list without changing the entry reloads it all the same.
    PickSelectorEntry(1);
    EXPECT_EQ(main.SelectedDrive, u"g:");
    // In both rounds the status is changed first, so restoring "2 Files found" shows that closing
    // the list reloaded the drive, whether an entry was picked or the list was only dismissed.
    for (const bool dismissed : {false, true}) {
        main.ShowStatus("something else");
        if (dismissed)
            OpenAndDismissSelector();
        else
            PickSelectorEntry(1);
        EXPECT_EQ(main.SelectedDrive, u"g:");
        EXPECT_EQ(main.StatusText(), "2 Files found in your iPod.");
    }
}

TEST_F(MainWindowTest, ShowingCentresTheWindowOnTheScreen) {
    // Started without settings or drives; only placement and the button caption are checked.
    TFormMain& main = Start();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred by integer division: on a 1920 by 1080 screen, x = (1920 - 704) / 2 = 608 and y =
    // (1080 - 499) / 2 = 290.
    EXPECT_EQ(main.x(), (screen.width() - 704) / 2);
    EXPECT_EQ(main.y(), (screen.height() - 499) / 2);
    EXPECT_EQ(main.XP_Button5->text(), "WebSite");
}

TEST_F(MainWindowTest, ClosingWritesTheLayoutFileThenTheRegistry) {
    // Play-on-double-click starts on and overwrite-existing off, as the next two checks confirm.
    InstallSettings(true, false);
    TFormMain& main = Start();
    EXPECT_TRUE(main.Settings.PlayOnDoubleClick);
    EXPECT_FALSE(main.Settings.OverwriteExisting);
    main.AlbumList->hide();
    main.AdvStringGridSong->SetColWidths(3, 0);
    main.SetOverwriteExisting(true);
    Stop();
    const std::string layout = AppDirFile("ipodpos.dll");
    // The layout file uses CRLF line ends; the hidden album pane is saved as 0.
    EXPECT_THAT(layout, HasSubstr("AlbumList=0\r\n"));
    EXPECT_THAT(layout, HasSubstr("3=0\r\n"));
    // Column 2 was left alone and keeps its width of 80.
    EXPECT_THAT(layout, HasSubstr("2=80\r\n"));
    auto& registry = platform::CurrentUser();
    EXPECT_EQ(registry.QueryValue("Software\\Quillmere", "OverWriteExistFile")->AsDword(), 1u);
    EXPECT_EQ(registry.QueryValue("Software\\Quillmere", "DBClickPlaySong")->AsDword(), 1u);

    // The next start reads both back: the pane stays hidden, the column too.
    TFormMain& again = Start();
    // isVisibleTo the new window tells whether the pane was hidden by the restored layout.
    EXPECT_FALSE(again.AlbumList->isVisibleTo(&again));
    EXPECT_EQ(again.AdvStringGridSong->ColWidths(3), 0);
    EXPECT_TRUE(again.Settings.OverwriteExisting);
}

TEST_F(MainWindowTest, AReadOnlyLayoutFileIsLeftAsItIsAndTheCloseSaysSoInTheLog) {
    InstallSettings();
    const std::string before = "[Visible]\r\nAlbumList=1\r\n";
    const auto layout = platform_.Root().WriteFile("app/ipodpos.dll", before);
    // Mode 0444 makes the layout file read-only for everyone.
    std::filesystem::permissions(layout, std::filesystem::perms(0444));
    TFormMain& main = Start();
    main.AlbumList->hide();
    Stop();
    // Closing must leave the file's content byte for byte as it was, and its mode too.
    EXPECT_EQ(AppDirFile("ipodpos.dll"), before);
    EXPECT_EQ(std::filesystem::status(layout).permissions(), std::filesystem::perms(0444));
    const std::string log = AppDirFile("app.cnt");
    const std::string entry = "=WriteIniFile:Unable to write to c:\\app\\ipodpos.dll\r\n";
    const auto first = log.find(entry);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching again after the first hit must find nothing, so the failure is logged once, not
    // once per attempt.
    EXPECT_EQ(log.find(entry, first + 1), std::string::npos) << log;
}

TEST_F(MainWindowTest, WithoutExeFileTheFilesLiveInTheRootOfTheCurrentDrive) {
    // No settings are installed and no drive is attached; the test only starts and stops the
    // window.
    Start();
    Stop();
    // The layout file is still written, with its [COLWIDTH] section.
    EXPECT_THAT(AppDirFile("ipodpos.dll"), HasSubstr("[COLWIDTH]\r\n"));
    // No key: the registry write fails and says so in the root-folder log.
    EXPECT_THAT(AppDirFile("app.cnt"),
                HasSubstr("=WriteRegistry:Failed to set data for 'DBClickPlaySong'"));
    // A failed registry write must not create the key.
    EXPECT_FALSE(platform::CurrentUser().KeyExists("Software\\Quillmere"));
}

// ---- The selector names the iPod whose songs are shown ----

TEST_F(MainWindowTest, KeysAndTheWheelOnTheClosedSelectorLoadTheEntryTheyShowOnce) {
    InstallSettings();
    AttachIPod('e', "first", Songs(u"e", 3));
    AttachIPod('g', "second", Songs(u"g", 2));
    TFormMain& main = Start();
    TCloseUpComboBox* selector = main.iPodSelectorCom;
    // Made after Start, so the start-up load is not counted.
    DatabaseOpens opens;
    const struct {
        const char* what;
        std::function<void()> act;
        int entry;
        int loads;
    } steps[] = {
        {"Down", [&] { QTest::keyClick(selector, Qt::Key_Down); }, 1, 1},
        {"Down on the last entry", [&] { QTest::keyClick(selector, Qt::Key_Down); }, 1, 0},
        {"Up", [&] { QTest::keyClick(selector, Qt::Key_Up); }, 0, 1},
        {"the wheel turned towards the person", [&] { TurnWheel(selector, -1); }, 1, 1},
        {"the wheel turned away", [&] { TurnWheel(selector, 1); }, 0, 1},
        {"the wheel turned away at the first entry", [&] { TurnWheel(selector, 1); }, 0, 0},
        {"End", [&] { QTest::keyClick(selector, Qt::Key_End); }, 1, 1},
        {"Home", [&] { QTest::keyClick(selector, Qt::Key_Home); }, 0, 1},
        {"a pick from the open list", [&] { PickSelectorEntry(1); }, 1, 1},
        {"the open list closed again", [&] { OpenAndDismissSelector(); }, 1, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Reset for each step so a step's expected loads are counted on their own.
        opens.count = 0;
        step.act();
        // Any handling queued by the key or the wheel runs before the counts are checked.
        QCoreApplication::processEvents();
        // Entry 1 is drive g with 2 songs whose titles begin with g; entry 0 is drive e with 3.
        const bool second = step.entry == 1;
        EXPECT_EQ(selector->currentIndex(), step.entry);
        // A key or turn that cannot move past the first or last entry must load nothing; every
        // real change loads the database once.
        EXPECT_EQ(opens.count, step.loads);
        EXPECT_EQ(main.SelectedDrive, second ? u"g:" : u"e:");
        EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 1), second ? "gA" : "eA");
        EXPECT_EQ(main.StatusText(),
                  second ? "2 Files found in your iPod." : "3 Files found in your iPod.");
    }
    // An entry set by the program is none of the person's choosing.
    opens.count = 0;
    // An index set by the program is not a person's pick: no load follows, and the loaded drive
    // stays g although the selector shows entry 0.
    selector->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opens.count, 0);
    EXPECT_EQ(main.SelectedDrive, u"g:");
}

TEST_F(SelectorFollowsDrivesTest, AnotherDriveComingOrGoingLeavesSearchSortAndMarksAlone) {
    InstallSettings();
    IPod("first", Songs(u"e", 2));
    IPod("second", Songs(u"g", 5));
    // An empty folder without a database, used below as a drive that arrives without ever being
    // listed.
    std::filesystem::create_directories(Folder("stick"));
    MapDrives({{'e', "first"}, {'g', "second"}});
    TFormMain& main = Start();
    PickSelectorEntry(1);
    TITunesStringGrid* songs = main.AdvStringGridSong;
    QTest::keyClicks(main.Edit1, "g");
    // The search for "g" is submitted with Return, and it must survive the drive changes below.
    QTest::keyClick(main.Edit1, Qt::Key_Return);
    // Row 0 is the header, so two clicks on its column 1 sort by title descending.
    ClickCell(songs, 1, 0);
    ClickCell(songs, 1, 0); // descending
    // Rows 2 and 4 are marked, the second through a Control click.
    ClickCell(songs, 1, 2);
    ClickCell(songs, 1, 4, Qt::ControlModifier);
    const std::vector<std::string> titles = Titles();
    ASSERT_THAT(titles, ElementsAre("gE", "gD", "gC", "gB", "gA"));
    ASSERT_THAT(MarkedRows(songs), ElementsAre(2, 4));

    // Counting begins only now, so every later step must show zero database loads.
    DatabaseOpens opens;
    const struct {
        const char* what;
        std::map<char, std::string> drives;
        std::vector<std::string> entries;
        int shown;
    } steps[] = {
        {"a stick arrives", {{'e', "first"}, {'f', "stick"}, {'g', "second"}},
         {" [first]  e:", " [second]  g:"}, 1},
        {"the stick leaves", {{'e', "first"}, {'g', "second"}}, {" [first]  e:", " [second]  g:"}, 1},
        {"the other iPod leaves", {{'g', "second"}}, {" [second]  g:"}, 0},
        {"the other iPod comes back", {{'e', "first"}, {'g', "second"}},
         {" [first]  e:", " [second]  g:"}, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        MapDrives(step.drives);
        EXPECT_EQ(SelectorEntries(), step.entries);
        // The shown entry follows the loaded drive g: index 0 when it is the only one listed, 1
        // when drive e is listed before it.
        EXPECT_EQ(main.iPodSelectorCom->currentIndex(), step.shown);
        EXPECT_EQ(main.SelectedDrive, u"g:");
        EXPECT_EQ(opens.count, 0);
        EXPECT_EQ(Titles(), titles);
        // Marks, sort column, sort order and search text must all be left as they were, since the
        // loaded drive never changed.
        EXPECT_THAT(MarkedRows(songs), ElementsAre(2, 4));
        EXPECT_EQ(songs->SortColumn(), 1);
        EXPECT_FALSE(songs->SortAscending());
        EXPECT_EQ(main.Edit1->text(), "g");
    }
}

TEST_F(SelectorFollowsDrivesTest, AniPodThatLeavesTakesItsEntryAndItsSongsAlong) {
    InstallSettings();
    IPod("first", Songs(u"e", 3));
    IPod("second", Songs(u"g", 2));
    MapDrives({{'e', "first"}, {'g', "second"}});
    TFormMain& main = Start();
    PickSelectorEntry(1);
    ClickCell(main.AdvStringGridSong, 1, 1);
    ClickCell(main.AdvStringGridSong, 1, 2, Qt::ControlModifier);

    // The loaded iPod leaves: the first one left is loaded, as at start.
    MapDrives({{'e', "first"}});
    EXPECT_THAT(SelectorEntries(), ElementsAre(" [first]  e:"));
    EXPECT_EQ(main.SelectedDrive, u"e:");
    EXPECT_THAT(Titles(), ElementsAre("eA", "eB", "eC"));
    EXPECT_THAT(MarkedRows(main.AdvStringGridSong), IsEmpty());
    EXPECT_EQ(main.StatusText(), "3 Files found in your iPod.");

    // The last one leaves: an empty table, and nothing for Copy or the selector to load.
    ClickCell(main.AdvStringGridSong, 1, 1);
    MapDrives({});
    EXPECT_THAT(SelectorEntries(), ElementsAre("Please connect your iPod"));
    EXPECT_EQ(main.StatusText(), "Please connect your iPod");
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    EXPECT_EQ(main.iPod.GetSongCount(), 0);
    // The album pane is emptied as well.
    EXPECT_THAT(main.AlbumList->GetCell(1, 2), "");
    main.ButtonCopyClick();
    // Copy with no drive asks for no file dialog and starts no job.
    EXPECT_TRUE(ui_.dialogs.requests.empty());
    EXPECT_FALSE(main.Copying);
    OpenAndDismissSelector();
    // Closing the selector with only the placeholder listed loads nothing and asks nothing.
    EXPECT_EQ(main.SelectedDrive, u"");
    EXPECT_TRUE(ui_.boxes.shown.empty());

    // It comes back: loaded again.
    MapDrives({{'e', "first"}});
    EXPECT_EQ(main.SelectedDrive, u"e:");
    EXPECT_THAT(Titles(), ElementsAre("eA", "eB", "eC"));
    EXPECT_EQ(main.StatusText(), "3 Files found in your iPod.");

    // Unplugged and plugged in again between two looks, maybe filled elsewhere meanwhile: the
    // arrival of the loaded iPod itself reloads it.
    IPod("first-again", Songs(u"e", 4));
    MapDrives({{'e', "first-again"}});
    EXPECT_EQ(main.SelectedDrive, u"e:");
    // The fourth song shows that the database was read again, not kept from before.
    EXPECT_THAT(Titles(), ElementsAre("eA", "eB", "eC", "eD"));
}

TEST_F(SelectorFollowsDrivesTest, ACopyJobRunsOnFromItsOwnListsWhenItsiPodLeaves) {
    InstallSettings();
    IPod("first", Songs(u"e", 2));
    MapDrives({{'e', "first"}});
    // The folder must exist because the answer to the save dialog points into it.
    std::filesystem::create_directories(platform_.Root().Path() / "out");
    TFormMain& main = Start();
    main.FormReport = new TFormReport(main);
    // The save dialog's answer, a Windows-style path inside the out folder.
    ui_.dialogs.answer = "c:\\out\\eA.mp3";
    std::vector<std::string> reported;
    QTimer closer;
    // Every 5 ms, once the report is visible, its column 0 is kept and the report is closed, so
    // the job can end without anyone being there.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!main.FormReport->isVisible())
            return;
        reported = Column(main.FormReport->Reporter, 0);
        QTest::mouseClick(main.FormReport->CloseButton, Qt::LeftButton);
    });
    closer.start(5);
    // Control+A marks every song, so both songs of drive e are copied.
    QTest::keyClick(main.AdvStringGridSong, Qt::Key_A, Qt::ControlModifier);
    // Paused before its first message is handled, the job cannot end meanwhile.
    QTest::mouseClick(main.ButtonCopy, Qt::LeftButton);
    // The second click pauses the job, which the caption "Continue" confirms.
    QTest::mouseClick(main.ButtonCopy, Qt::LeftButton);
    ASSERT_EQ(main.ButtonCopy->text(), "Continue");

    // The drive leaves while the job is paused: the job keeps its own two sources while the song
    // table empties.
    MapDrives({});
    EXPECT_TRUE(main.Copying);
    EXPECT_EQ(main.CopySources->size(), 2u);
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);

    // A third click resumes the job; the wait gives it up to 20 seconds to finish.
    QTest::mouseClick(main.ButtonCopy, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Copying; }, 20000));
    // Both songs are reported, so the job ran on from its own list after the drive had gone.
    EXPECT_THAT(reported, ElementsAre("eA", "eB"));
}

// A real volume, loop-mounted and unmounted while songs are marked; the window's own watcher
// hears of it from the system's mount table.
class LoopMountedSelectorTest : public SelectorFollowsDrivesTest {
protected:
    // The system's own mount table, so the window's watcher sees real mounts and unmounts.
    std::string MountsFile() const override { return "/proc/self/mounts"; }
};

TEST_F(LoopMountedSelectorTest, AMountediPodComesAndGoesWhileSongsAreMarked) {
    InstallSettings();
    IPod("first", Songs(u"e", 3));
    MapDrives({{'e', "first"}});
    const auto mountFolder = platform_.Root().Path() / "media" / "LOOPPOD";
    testsupport::LoopVolume volume(platform_.Root().Path() / "loop.img", mountFolder, "LOOPPOD");
    // Where the volume cannot be mounted the test is skipped with the reason, not failed.
    if (!volume.Mounted())
        GTEST_SKIP() << volume.Problem();
    WriteIPod(mountFolder, Songs(u"d", 2));
    // Unmounted before Start, so the window begins with drive e alone.
    volume.Unmount();
    TFormMain& main = Start();
    ClickCell(main.AdvStringGridSong, 1, 1);
    ClickCell(main.AdvStringGridSong, 1, 3, Qt::ControlModifier);

    ASSERT_TRUE(volume.Mount()) << volume.Problem();
    // Only the window's own watcher can see this mount, so the test waits up to 5 seconds for the
    // second entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.iPodSelectorCom->count() == 2; }, 5000))
        << "the mounted iPod never reached the selector";
    // The drive table maps the mount folder to a drive letter; its first character builds the "x:"
    // name expected below.
    const auto letter = platform::Drives().ToWindowsPath(mountFolder.string());
    ASSERT_TRUE(letter.has_value());
    const std::u16string mounted = {static_cast<char16_t>((*letter)[0]), u':'};
    // The new entry must not take over: drive e stays loaded with its marks on rows 1 and 3.
    EXPECT_TRUE(main.iPodSelectorCom->currentText().endsWith("e:"));
    EXPECT_EQ(main.SelectedDrive, u"e:");
    EXPECT_THAT(MarkedRows(main.AdvStringGridSong), ElementsAre(1, 3));

    // Two entries: the other one is next to it.
    QTest::keyClick(main.iPodSelectorCom,
                    main.iPodSelectorCom->currentIndex() == 1 ? Qt::Key_Up : Qt::Key_Down);
    // One key step onto the neighbouring entry loads the mounted volume's 2 songs.
    EXPECT_EQ(main.SelectedDrive, mounted);
    EXPECT_THAT(Titles(), ElementsAre("dA", "dB"));
    // A row is marked on the mounted volume just before it leaves.
    ClickCell(main.AdvStringGridSong, 1, 2);

    volume.Unmount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.iPodSelectorCom->count() == 1; }, 5000));
    // The loaded volume is gone, so drive e is loaded again with its three songs.
    EXPECT_EQ(main.SelectedDrive, u"e:");
    EXPECT_THAT(Titles(), ElementsAre("eA", "eB", "eC"));
}
