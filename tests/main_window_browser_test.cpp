// The library browser as a person meets it in the main window: the panes, the song table and
// its views, the search field, the selection commands with their menus, the status line, the
// layout file and playback by double-click.

#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/XP_Button.h"
#include "app/database/size_text.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/main_window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gmock/gmock.h>

#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::MainWindowFixture;
using Texts = std::vector<std::string>;

constexpr const char* All = "All ...";

// Fixture for the browser tests, built on MainWindowFixture. It adds a fixed catalogue, helpers
// that read the song table and the panes, mouse and key helpers, and the host path of the attached
// iPod folder. Every test installs settings before Start; the helpers only read or drive the
// window that Start returns.
class BrowserTest : public MainWindowFixture {
protected:
    static itunesdb::SongFields Song(const std::u16string& title, const std::u16string& album,
                                     const std::u16string& artist, const std::u16string& file,
                                     const std::u16string& fileType) {
        // Prefixes the file name with the iPod music folder as a colon-separated location. The
        // playback test later sees ":iPod_Control:Music:F00:A.mp3" opened as
        // "e:\iPod_Control\Music\F00\A.mp3" on drive e.
        return SongOf(title, album, artist, u":iPod_Control:Music:F00:" + file, fileType);
    }

    // Two songs titled Intro (in two spellings), songs without album, artist or file type, and
    // the words Night and Drive spread over titles, a composer and a comment.
    static std::vector<itunesdb::SongFields> Catalogue() {
        // Morning Song carries every optional field, so the ten-column test can check each column
        // of row 2 against a known value.
        auto morning = Song(u"Morning Song", u"Red", u"Bob", u"B.wav", u"WAV audio file");
        morning.composer = u"Night Writer";
        morning.eqSetting = u"Rock";
        morning.genre = u"Pop";
        morning.grouping = u"Singles";
        // Lonely Road has a blank album and the lower-case artist "ann", which the artist pane
        // merges with "Ann". Its comment holds both search words Night and Drive.
        auto lonely = Song(u"Lonely Road", u"", u"ann", u"D.mp3", u"MPEG audio file");
        lonely.comment = u"Night Drive";
        // The order matters. Rows 1 to 5 of the song table follow it, and pane rows are counted
        // from it. INTRO, with a blank artist and a blank file type, is what puts a blank entry in
        // the file type pane.
        return {Song(u"Intro", u"Blue", u"Ann", u"A.mp3", u"MPEG audio file"), morning,
                Song(u"INTRO", u"blue", u"", u"C.mp3", u""), lonely,
                Song(u"Night Drive", u"Green", u"Cy", u"E.m4a", u"AAC audio file")};
    }

    // Settings come first, then the iPod folder on drive e, then Start, as in the tests that build
    // their own catalogue. Only the playback test passes true.
    TFormMain& StartWithCatalogue(bool playOnDoubleClick = false) {
        InstallSettings(playOnDoubleClick);
        ipod_ = AttachIPod('e', "pod", Catalogue());
        return Start();
    }

    // The layout file as the previous run left it.
    void WriteLayoutFile(const std::string& content) {
        // Settings are installed here, so a test that writes a layout file then goes straight to
        // Start. AppDirFile("ipodpos.dll") later reads this same file, and the write-failure log
        // names it as c:\app\ipodpos.dll.
        InstallSettings();
        platform_.Root().WriteFile("app/ipodpos.dll", content);
    }

    // Column 1 is Title. Column yields only the rows below the header, so five songs give five
    // titles while RowCount is 6.
    Texts Titles() const { return Column(window_->AdvStringGridSong, 1); }
    // The first text of a pane is always "All ...", since the header row is left out as for the
    // song table.
    Texts Pane(TITunesStringGrid* pane) const { return Column(pane, 1); }
    // Scans every row, the header included. This lets a test see, for example, that a header click
    // leaves file type row 3 as the only mark.
    static std::vector<int> Marks(TITunesStringGrid* grid) {
        std::vector<int> rows;
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->IsRowMarked(row))
                rows.push_back(row);
        return rows;
    }

    // Press, release, double-click and release at one point. The first press and release mark the
    // row the way a real double click does, which is why the test with playing off still finds row
    // 2 marked afterwards.
    void DoubleClickCell(TITunesStringGrid* grid, int col, int row) {
        const QPoint at = CellCenter(grid, col, row);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // Opens the table's menu with a right click on a cell and clicks the item.
    void ChooseFromMenu(TITunesStringGrid* grid, int row, QAction* item) {
        // The right click itself marks the row under it before the menu opens, so a command such
        // as invert works on that row as well.
        const QPoint at = CellCenter(grid, 1, row);
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = grid->PopupMenu();
        // A missing menu is reported here, before actionGeometry would be called on a null menu.
        if (menu == nullptr)
            FAIL() << "the table has no menu";
        ASSERT_TRUE(menu->isVisible());
        // Clicks the centre of the item's own rectangle inside the open menu, which is the path a
        // user takes.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // Hiding the menu means the next right click opens it afresh, and the enabled states of
        // its items are set again when it opens.
        menu->hide();
    }

    // Clearing first keeps earlier text from joining the new words. The search only runs on
    // Return, and some texts are ignored even then.
    void Search(const std::string& text) {
        window_->Edit1->clear();
        QTest::keyClicks(window_->Edit1, QString::fromStdString(text));
        QTest::keyClick(window_->Edit1, Qt::Key_Return);
    }

    // Kept so a test can reach a song's file on the host, as the sorting test does to resize two
    // files.
    std::filesystem::path ipod_;
};

// ---- Panes ----

TEST_F(BrowserTest, PanesListEachValueOnceUnderAllWithBlankFileTypesOnly) {
    // Headers come first, then "All ...", then the values. Blank file types get an entry of their
    // own, but blank albums and artists get none. Every row is 16 high, and column 0 is 0 wide, so
    // only column 1 is seen.
    TFormMain& main = StartWithCatalogue();
    EXPECT_EQ(main.AlbumList->GetCell(1, 0), "Album List");
    EXPECT_EQ(main.ArtistList->GetCell(1, 0), "Artist List");
    EXPECT_EQ(main.FileTypeList->GetCell(1, 0), "File Type List");
    // Blue and blue are one album, spelled as met first; no blank album or artist entry.
    EXPECT_THAT(Pane(main.AlbumList), ElementsAre(All, "Blue", "Green", "Red"));
    EXPECT_THAT(Pane(main.ArtistList), ElementsAre(All, "Ann", "Bob", "Cy"));
    EXPECT_THAT(Pane(main.FileTypeList),
                ElementsAre(All, "", "AAC audio file", "MPEG audio file", "WAV audio file"));
    for (TITunesStringGrid* pane : {main.AlbumList, main.ArtistList, main.FileTypeList}) {
        for (int row = 0; row < pane->RowCount(); ++row)
            EXPECT_EQ(pane->RowHeights(row), 16) << row;
        EXPECT_EQ(pane->ColWidths(0), 0);
        EXPECT_EQ(pane->ColWidths(1), 200);
    }
}

// Eight songs whose albums test merging. The artists are the same names shifted by three, so each
// name is met in another order. The file types alternate, with song 0 getting "WAV" and song 1
// "wav", so the single merged entry keeps "WAV". Among the albums, été and ÉTÉ merge, Zoë (song 3)
// and ZOË (song 5) merge, while Ete, zoe and b stay apart.
TEST_F(BrowserTest, PaneListsAreTheCataloguesNameLists) {
    // Letter case merges, accents do not; the first spelling in catalogue order stays.
    InstallSettings();
    std::vector<itunesdb::SongFields> songs;
    const std::u16string albums[] = {u"été", u"ÉTÉ", u"Ete", u"Zoë", u"zoe", u"ZOË", u"", u"b"};
    for (std::size_t i = 0; i < std::size(albums); ++i) {
        // One letter per song (a, b, c …), giving distinct titles Sa… and files a.mp3….
        const std::u16string n(1, static_cast<char16_t>(u'a' + i));
        songs.push_back(Song(u"S" + n, albums[i], albums[(i + 3) % std::size(albums)], n + u".mp3",
                             i % 2 ? u"wav" : u"WAV"));
    }
    AttachIPod('e', "pod", songs);
    TFormMain& main = Start();
    // The name lists can hold a blank album or artist, here the song with album "", while the
    // panes show none. The file type list has no blank name in this catalogue and is compared
    // unfiltered.
    const auto withoutBlank = [](std::vector<std::string> names) {
        std::erase(names, "");
        return names;
    };
    // Drops "All ..." so only the value entries are compared.
    const auto values = [&](TITunesStringGrid* pane) {
        Texts texts = Pane(pane);
        texts.erase(texts.begin());
        return texts;
    };
    EXPECT_THAT(values(main.AlbumList), ElementsAreArray(withoutBlank(main.iPod.AlbumNames())));
    EXPECT_THAT(values(main.AlbumList), ElementsAre("b", "Ete", "été", "zoe", "Zoë"));
    EXPECT_THAT(values(main.ArtistList), ElementsAreArray(withoutBlank(main.iPod.ArtistNames())));
    EXPECT_THAT(values(main.FileTypeList), ElementsAreArray(main.iPod.FileTypeNames()));
    EXPECT_THAT(values(main.FileTypeList), ElementsAre("WAV"));
}

// With no songs, each pane shows only "All ...", the song table only its header row, and the
// status line counts the detected iPods instead of files.
TEST_F(BrowserTest, AnEmptyCatalogueShowsHeadersAndAllOnly) {
    InstallSettings();
    AttachIPod('e', "empty", {});
    TFormMain& main = Start();
    for (TITunesStringGrid* pane : {main.AlbumList, main.ArtistList, main.FileTypeList})
        EXPECT_THAT(Pane(pane), ElementsAre(All));
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 1);
    EXPECT_EQ(main.AdvStringGridSong->GetCell(1, 0), "Title");
    EXPECT_EQ(main.StatusText(), "1 iPod detected.");
}

// Fifty songs with distinct artists give the artist pane 52 rows: the header, "All ...", and 50
// names. Row 3 is the second name, Artist 101, so a right click there shows Song 101.
TEST_F(BrowserTest, ARefillKeepsRowsAndMarksOfTheEarlierCatalogue) {
    InstallSettings();
    std::vector<itunesdb::SongFields> many;
    for (int i = 0; i < 50; ++i) {
        const std::u16string n = platform::text::AnsiToWide(std::to_string(100 + i));
        many.push_back(Song(u"Song " + n, u"Album", u"Artist " + n, n + u".mp3", u"MP3"));
    }
    AttachIPod('e', "many", many);
    AttachIPod('f', "few", {Song(u"Lone", u"", u"", u"L.mp3", u"MP3")});
    TFormMain& main = Start();
    ASSERT_EQ(main.ArtistList->RowCount(), 52);
    RightClickCell(main.ArtistList, 1, 3);
    EXPECT_THAT(Titles(), ElementsAre("Song 101"));

    // Switching to the second iPod, "few", refills from its one song, which has no artist. The
    // pane keeps all 52 rows, with blank texts below "All ...", and the mark stays on row 3.
    PickSelectorEntry(1);
    EXPECT_EQ(main.iPod.GetSongCount(), 1);
    EXPECT_EQ(main.ArtistList->RowCount(), 52);
    const Texts artists = Pane(main.ArtistList);
    EXPECT_EQ(artists.front(), All);
    EXPECT_TRUE(std::all_of(artists.begin() + 1, artists.end(),
                            [](const std::string& text) { return text.empty(); }));
    EXPECT_THAT(Marks(main.ArtistList), ElementsAre(3));
}

struct PlacementCase {
    const char* name;
    const char* visible;                     // the Visible section of the layout file
    // Expected left edges of the three panes, with -1 meaning the pane must be hidden.
    int albumLeft, artistLeft, fileTypeLeft; // -1: hidden
    QRect songTable;
    friend void PrintTo(const PlacementCase& test, std::ostream* out) { *out << test.name; }
};

// Runs one placement test per layout case below.
class PlacementTest : public BrowserTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PanesAndTheSongTableArePlacedByWhatIsShown) {
    const PlacementCase& test = GetParam();
    // Each case writes only a Visible section, so the column widths fall back to defaults.
    WriteLayoutFile(std::string("[Visible]\r\n") + test.visible);
    TFormMain& main = Start();
    const auto expectPane = [&](TITunesStringGrid* pane, int left) {
        if (left < 0) {
            EXPECT_FALSE(pane->isVisible());
            return;
        }
        EXPECT_TRUE(pane->isVisible());
        // Every shown pane has the same top, width and height; only its left edge depends on which
        // panes are shown.
        EXPECT_EQ(pane->geometry(), QRect(left, 88, 217, 80));
    };
    expectPane(main.AlbumList, test.albumLeft);
    expectPane(main.ArtistList, test.artistLeft);
    expectPane(main.FileTypeList, test.fileTypeLeft);
    // The song table's place depends only on whether any pane is shown. With all three hidden it
    // moves up to top 88 and grows to height 323, keeping its bottom at 411, the same as 174 +
    // 237.
    EXPECT_EQ(main.AdvStringGridSong->geometry(), test.songTable);
    // The search box and selector controls stay at fixed positions whatever the panes do.
    EXPECT_EQ(main.SearchBox->pos(), QPoint(526, 36));
    EXPECT_EQ(main.Edit1->pos(), QPoint(550, 44));
    EXPECT_EQ(main.iPodSelector->pos(), QPoint(55, 36));
    EXPECT_EQ(main.iPodSelectorCom->pos(), QPoint(57, 38));
}

// Names each instance after its case so failures read as AllShown, AlbumHidden and so on. With all
// panes shown the lefts step by 219, one pane width of 217 plus a gap of 2.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlacementTest,
    ::testing::Values(
        PlacementCase{"AllShown", "", 24, 243, 462, QRect(24, 174, 660, 237)},
        // A hidden pane keeps the window definition's left, and its neighbour follows it.
        PlacementCase{"AlbumHidden", "AlbumList=0\r\n", -1, 227, 446, QRect(24, 174, 660, 237)},
        PlacementCase{"ArtistHidden", "ArtistList=0\r\n", 24, -1, 579, QRect(24, 174, 660, 237)},
        PlacementCase{"AllPanesHidden", "AlbumList=0\r\nArtistList=0\r\nFileTypeList=0\r\n", -1, -1,
                      -1, QRect(24, 88, 660, 323)}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Song table ----

TEST_F(BrowserTest, TheSongTableShowsTenColumnsOfEverySongInCatalogueOrder) {
    // Reads the header across columns 0 to 10: column 0 has blank text and is 0 wide, which leaves
    // ten visible columns.
    TFormMain& main = StartWithCatalogue();
    TITunesStringGrid* songs = main.AdvStringGridSong;
    Texts header;
    for (int col = 0; col <= 10; ++col)
        header.push_back(songs->GetCell(col, 0));
    EXPECT_THAT(header, ElementsAre("", "Title", "File Size", "Album", "Artist", "Genre",
                                    "Filetype", "Comment", "EQSetting", "Composer", "Grouping"));
    EXPECT_THAT(Titles(),
                ElementsAre("Intro", "Morning Song", "INTRO", "Lonely Road", "Night Drive"));
    Texts morning;
    for (int col = 0; col <= 10; ++col)
        morning.push_back(songs->GetCell(col, 2));
    // Row 2 is Morning Song, because row 1 holds Intro. Its blank Comment column sits between the
    // file type and the EQ setting.
    EXPECT_THAT(morning, ElementsAre("", "Morning Song", SizeTextOf(1000), "Red", "Bob", "Pop",
                                     "WAV audio file", "", "Rock", "Night Writer", "Singles"));
    // Row 4 is Lonely Road, whose only extra field is this comment.
    EXPECT_EQ(songs->GetCell(7, 4), "Night Drive"); // the comment column
    EXPECT_EQ(main.StatusText(), "5 Files found in your iPod.");
    for (int row = 0; row < songs->RowCount(); ++row)
        EXPECT_EQ(songs->RowHeights(row), 16);
    EXPECT_EQ(songs->ColWidths(0), 0);
    EXPECT_EQ(songs->ColWidths(1), 80);
}

TEST_F(BrowserTest, SortingByAHeaderKeepsMarksInPlaceAndComparesSizesAsText) {
    InstallSettings();
    ipod_ = AttachIPod('e', "pod", Catalogue());
    std::filesystem::resize_file(
        testsupport::HostPathOfLocation(ipod_, ":iPod_Control:Music:F00:A.mp3"),
        10223616); // 9.75 MB
    std::filesystem::resize_file(
        testsupport::HostPathOfLocation(ipod_, ":iPod_Control:Music:F00:C.mp3"),
        11010048); // 10.5 MB
    TFormMain& main = Start();
    TITunesStringGrid* songs = main.AdvStringGridSong;
    // A click on row 2 and a Ctrl-click on row 3 leave two marked rows, which must stay where they
    // are after the sort.
    ClickCell(songs, 1, 2);
    ClickCell(songs, 1, 3, Qt::ControlModifier);
    ASSERT_THAT(Marks(songs), ElementsAre(2, 3));

    // A left click on the File Size header cell sorts the table by that column.
    QTest::mouseClick(songs->viewport(), Qt::LeftButton, {}, CellCenter(songs, 2, 0));
    const Texts sizes = Column(songs, 2);
    const auto position = [&](const std::string& size) {
        return std::find(sizes.begin(), sizes.end(), size) - sizes.begin();
    };
    EXPECT_LT(position("10.5MB"), position("9.75MB"));
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // The marks stay on rows 2 and 3 even though the songs in those rows have moved, and the
    // status still counts two.
    EXPECT_THAT(Marks(songs), ElementsAre(2, 3));
    EXPECT_EQ(main.StatusText(), "2 files Selected");

    // The next view returns to catalogue order.
    ClickCell(main.AlbumList, 1, 1);
    EXPECT_THAT(Titles(),
                ElementsAre("Intro", "Morning Song", "INTRO", "Lonely Road", "Night Drive"));
}

// The layout file hides the album pane and the search box and shows the selector. It sets column
// widths with one hex value ("0x64" read as 100) and one value for column 0 that is ignored, since
// that column stays 0 wide. It also has an unknown Extra section, which must survive.
TEST_F(BrowserTest, LayoutFileSetsPanesAndWidthsAndClosingWritesWhatTheWindowShows) {
    WriteLayoutFile("[Visible]\r\nAlbumList=0\r\nSearchBox=0\r\niPodSelector=1\r\n"
                    "[COLWIDTH]\r\n0=120\r\n3=0x64\r\n5=0\r\n[Extra]\r\nkeep=me\r\n");
    AttachIPod('e', "pod", Catalogue());
    TFormMain& main = Start();
    EXPECT_FALSE(main.AlbumList->isVisible());
    // Hiding SearchBox also hides Edit1 and Image4, and showing iPodSelector also shows
    // iPodSelectorCom and Image3.
    for (QWidget* part : std::initializer_list<QWidget*>{main.SearchBox, main.Edit1, main.Image4})
        EXPECT_FALSE(part->isVisible());
    for (QWidget* part :
         std::initializer_list<QWidget*>{main.iPodSelector, main.iPodSelectorCom, main.Image3})
        EXPECT_TRUE(part->isVisible());
    TITunesStringGrid* songs = main.AdvStringGridSong;
    std::vector<int> widths;
    for (int col = 0; col <= 10; ++col)
        widths.push_back(songs->ColWidths(col));
    // Column 3 takes 100 from the file and column 5 takes 0; every column not named stays at 80.
    EXPECT_THAT(widths, ElementsAre(0, 80, 80, 100, 80, 0, 80, 80, 80, 80, 80));

    // The user drags the right border of Title; the next view restores the width of the file.
    const auto dragTitleBorderTo = [&](int x) {
        // With column 0 at zero width, Title's right border is at x 80. The press at y 8 falls
        // inside the 16-high header row.
        QTest::mousePress(songs->viewport(), Qt::LeftButton, {}, QPoint(80, 8));
        QTest::mouseMove(songs->viewport(), QPoint(x, 8));
        QTest::mouseRelease(songs->viewport(), Qt::LeftButton, {}, QPoint(x, 8));
    };
    dragTitleBorderTo(130);
    EXPECT_EQ(songs->ColWidths(1), 130);
    // Changing the view puts Title back to 80, which is the default width since the file does not
    // name column 1, so the first drag is lost.
    ClickCell(main.ArtistList, 1, 2);
    EXPECT_EQ(songs->ColWidths(1), 80);
    dragTitleBorderTo(125);
    // Stop writes the layout file from what the window shows, after the second drag to 125.
    Stop();

    const std::string file = AppDirFile("ipodpos.dll");
    // Keys already in the file keep their order and take the window's values (0=0, 3=100). Missing
    // keys are appended: the two shown panes and the remaining columns, with Title at the 125 from
    // the last drag. The Extra section is copied unchanged.
    EXPECT_EQ(file, "[Visible]\r\nAlbumList=0\r\nSearchBox=0\r\niPodSelector=1\r\n"
                    "ArtistList=1\r\nFileTypeList=1\r\n"
                    "[COLWIDTH]\r\n0=0\r\n3=100\r\n5=0\r\n1=125\r\n2=80\r\n4=80\r\n6=80\r\n"
                    "7=80\r\n8=80\r\n9=80\r\n10=80\r\n[Extra]\r\nkeep=me\r\n");
}

// Fault hook that makes creating any host file whose path contains "ipodpos" fail, leaving other
// files untouched.
class RefuseLayoutFile : public platform::files::FaultHook {
public:
    bool FailCreate(const std::string& hostPath) override {
        return hostPath.find("ipodpos") != std::string::npos;
    }
};

TEST_F(BrowserTest, ALayoutFileThatCannotBeWrittenIsLoggedAndKept) {
    WriteLayoutFile("[Visible]\r\nAlbumList=0\r\n");
    TFormMain& main = Start();
    // Showing the pane gives Stop something different to write than the file already holds.
    main.AlbumList->show();
    RefuseLayoutFile refuse;
    // The hook is set only around Stop, and it is cleared before the files are read back and
    // before refuse goes out of scope.
    platform::files::SetFaultHook(&refuse);
    Stop();
    platform::files::SetFaultHook(nullptr);
    // The old content survives the failed write, and the failure is logged to app.cnt under
    // WriteIniFile.
    EXPECT_EQ(AppDirFile("ipodpos.dll"), "[Visible]\r\nAlbumList=0\r\n");
    EXPECT_THAT(AppDirFile("app.cnt"),
                HasSubstr("=WriteIniFile:Unable to write to c:\\app\\ipodpos.dll\r\n"));
}

// ---- Views ----

TEST_F(BrowserTest, PaneClicksChooseTheViewAndClearTheOtherPanes) {
    TFormMain& main = StartWithCatalogue();
    // Row 2 of the album pane is Blue, which with case merged also takes INTRO on album "blue".
    ClickCell(main.AlbumList, 1, 2); // Blue, which also finds the song on blue
    EXPECT_THAT(Titles(), ElementsAre("Intro", "INTRO"));
    EXPECT_EQ(main.StatusText(), "Files in album Blue");
    ClickCell(main.AlbumList, 1, 4, Qt::ControlModifier);
    EXPECT_THAT(Titles(), ElementsAre("Intro", "Morning Song", "INTRO"));
    EXPECT_EQ(main.StatusText(), "Files in album Blue,Red");
    // With "All ..." marked among the albums, every song is shown: 6 rows counting the header.
    ClickCell(main.AlbumList, 1, 1, Qt::ControlModifier); // "All ..." among them: all songs
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 6);
    EXPECT_EQ(main.StatusText(), "5 Files found in your iPod.");

    // Row 2 of the artist pane is Ann. The click clears the album marks, and the view takes Intro
    // by "Ann" and Lonely Road by "ann".
    ClickCell(main.ArtistList, 1, 2); // Ann and ann
    EXPECT_THAT(Marks(main.AlbumList), IsEmpty());
    EXPECT_THAT(Titles(), ElementsAre("Intro", "Lonely Road"));
    EXPECT_EQ(main.StatusText(), "Files by artist Ann");

    // Three file types, the blank one on top: only the topmost is named.
    ClickCell(main.FileTypeList, 1, 2);
    ClickCell(main.FileTypeList, 1, 4, Qt::ShiftModifier);
    EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
    EXPECT_THAT(Titles(), ElementsAre("Intro", "INTRO", "Lonely Road", "Night Drive"));
    EXPECT_EQ(main.StatusText(), " Files");
    ClickCell(main.FileTypeList, 1, 3);
    EXPECT_EQ(main.StatusText(), "AAC audio file Files");

    // The header row: the other panes are cleared and the pane's own range is marked again.
    ClickCell(main.ArtistList, 1, 3);
    ClickCell(main.FileTypeList, 1, 0);
    EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
    EXPECT_THAT(Marks(main.FileTypeList), ElementsAre(3));
    EXPECT_THAT(Titles(), ElementsAre("Night Drive"));
}

// Neither pane allows column sizing. A click at x = min(column width, viewport width) − 2 in the
// header row sits near the column's right edge, yet it must act as a header click, shown by the
// artist mark being cleared.
TEST_F(BrowserTest, AHeaderClickNearAColumnEdgeOfAPaneWithoutSizingIsAClickAllTheSame) {
    TFormMain& main = StartWithCatalogue();
    for (TITunesStringGrid* pane : {main.AlbumList, main.FileTypeList}) {
        ASSERT_FALSE(pane->HasOption(TITunesStringGrid::goColSizing));
        ClickCell(main.ArtistList, 1, 2);
        ASSERT_THAT(Marks(main.ArtistList), ElementsAre(2));
        // Just inside the end of the pane's one visible column.
        const int x = std::min(pane->ColWidths(1), pane->viewport()->width()) - 2;
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(x, pane->RowHeights(0) / 2));
        EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
    }
}

// Right clicks on rows 3 (Bob) and 4 (Cy) add to the artist marks, and Blue stays marked in the
// album pane. The table follows the right-clicked pane alone, showing the songs by Bob and Cy.
TEST_F(BrowserTest, RightClicksAddToAPaneWithoutClearingTheOthers) {
    TFormMain& main = StartWithCatalogue();
    ClickCell(main.AlbumList, 1, 2);
    RightClickCell(main.ArtistList, 1, 3);
    RightClickCell(main.ArtistList, 1, 4);
    EXPECT_THAT(Marks(main.AlbumList), ElementsAre(2));
    EXPECT_THAT(Marks(main.ArtistList), ElementsAre(3, 4));
    EXPECT_THAT(Titles(), ElementsAre("Morning Song", "Night Drive"));
    EXPECT_EQ(main.StatusText(), "Files by artist Bob,Cy");
    // A right click on the header row changes no mark.
    RightClickCell(main.ArtistList, 1, 0); // the header: nothing
    EXPECT_THAT(Marks(main.ArtistList), ElementsAre(3, 4));
}

// Down moves the album mark from Blue (2) to Green (3) and clears the artist marks, but the table
// keeps Bob's song. Only the following mouse release, here from the middle button, applies Green.
TEST_F(BrowserTest, KeysMoveThePaneMarksButOnlyAMouseReleaseChangesTheTable) {
    TFormMain& main = StartWithCatalogue();
    ClickCell(main.AlbumList, 1, 2);
    ClickCell(main.ArtistList, 1, 3);
    ASSERT_THAT(Titles(), ElementsAre("Morning Song"));
    QTest::keyClick(main.AlbumList, Qt::Key_Down);
    EXPECT_THAT(Marks(main.AlbumList), ElementsAre(3));
    EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
    EXPECT_THAT(Titles(), ElementsAre("Morning Song"));
    QTest::mouseClick(main.AlbumList->viewport(), Qt::MiddleButton, {},
                      CellCenter(main.AlbumList, 1, 3));
    EXPECT_THAT(Titles(), ElementsAre("Night Drive"));
    EXPECT_EQ(main.StatusText(), "Files in album Green");
}

TEST_F(BrowserTest, SpaceAndEnterOnAPaneEntryActAsAClickOnIt) {
    TFormMain& main = StartWithCatalogue();
    ClickCell(main.ArtistList, 1, 3);
    ASSERT_THAT(Titles(), ElementsAre("Morning Song"));
    // Each step presses a key on the album pane and gives the album marks, titles and status that
    // must follow. Ctrl with Up only moves the focus and adds a mark. Ctrl with Enter or Space
    // acts as a Ctrl-click on the focused row, toggling row 2 off and then on again.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> albums;
        Texts titles;
        std::string status;
    } steps[] = {
        {Qt::Key_Down, {}, {2}, {"Morning Song"}, "Files by artist Bob"}, // moves, filters not
        {Qt::Key_Space, {}, {2}, {"Intro", "INTRO"}, "Files in album Blue"},
        {Qt::Key_Down, {}, {3}, {"Intro", "INTRO"}, "Files in album Blue"},
        {Qt::Key_Return, {}, {3}, {"Night Drive"}, "Files in album Green"},
        {Qt::Key_Up, Qt::ControlModifier, {2, 3}, {"Night Drive"}, "Files in album Green"},
        {Qt::Key_Enter, Qt::ControlModifier, {3}, {"Night Drive"}, "Files in album Green"},
        {Qt::Key_Space, Qt::ControlModifier, {2, 3}, {"Intro", "INTRO", "Night Drive"},
         "Files in album Blue,Green"},
        {Qt::Key_Up, {}, {1}, {"Intro", "INTRO", "Night Drive"}, "Files in album Blue,Green"},
        {Qt::Key_Space, {}, {1}, {"Intro", "Morning Song", "INTRO", "Lonely Road", "Night Drive"},
         "5 Files found in your iPod."},
    };
    for (const auto& step : steps) {
        // QTest::toString gives a new[] string. Putting the key's name into the scoped trace tells
        // which step failed.
        const std::unique_ptr<char[]> keyName(QTest::toString(step.key)); // Qt's own new[]
        SCOPED_TRACE(keyName.get());
        QTest::keyClick(main.AlbumList, step.key, step.modifiers);
        EXPECT_EQ(Marks(main.AlbumList), step.albums);
        EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
        EXPECT_EQ(Titles(), step.titles);
        EXPECT_EQ(main.StatusText(), step.status);
    }
}

TEST_F(BrowserTest, KeyboardFocusIsMarkedOnThePaneEntryTheSelectorAndTheButtons) {
    TFormMain& main = StartWithCatalogue();
    // The window must be active before focus changes are reliable, and the focus frame depends on
    // them.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Some pixel of a dotted line along the top of `area` in the control's colours.
    const auto dotted = [](QWidget* widget, QRect area) {
        // Grabs the widget and scans the top line of area, leaving out both ends. It looks for a
        // pixel in either colour that differs from its right neighbour, which is what a dotted
        // line shows and a solid one does not.
        const QImage image = widget->grab().toImage();
        for (int x = area.left() + 1; x < area.right(); ++x)
            if (image.pixelColor(x, area.top()) == QColor(40, 48, 40) ||
                image.pixelColor(x, area.top()) == widget->palette().color(QPalette::WindowText))
                if (image.pixelColor(x + 1, area.top()) != image.pixelColor(x, area.top()))
                    return true;
        return false;
    };

    // The pane's entry, framed once the pane has the focus.
    TITunesStringGrid* pane = main.AlbumList;
    ClickCell(pane, 1, 3);
    // Rows are 16 high, so album row 3 spans y 48 to 63 across the visible column.
    const QRect row(0, 3 * 16, pane->ColWidths(1), 16);
    pane->clearFocus();
    EXPECT_FALSE(dotted(pane->viewport(), row));
    pane->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pane->hasFocus());
    EXPECT_TRUE(dotted(pane->viewport(), row));

    // The selector and the buttons, once the keyboard brought the focus; a click marks nothing.
    TCloseUpComboBox* selector = main.iPodSelectorCom;
    // A click puts the focus in the search field; Shift+Backtab then moves it to the selector by
    // keyboard, which is what makes the cue appear.
    QTest::mouseClick(main.Edit1, Qt::LeftButton);
    ASSERT_TRUE(main.Edit1->hasFocus());
    QTest::keyClick(main.Edit1, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(selector->hasFocus());
    EXPECT_TRUE(selector->ShowsFocusCue());
    EXPECT_TRUE(dotted(selector, QRect(1, 1, selector->width() - 18, 1)));
    // Tab goes from the selector back to the search field, and a second Tab goes on to XP_Button5.
    QTest::keyClick(selector, Qt::Key_Tab);
    QTest::keyClick(main.Edit1, Qt::Key_Tab);
    TXP_Button* webSite = main.XP_Button5;
    ASSERT_TRUE(webSite->hasFocus());
    EXPECT_TRUE(webSite->ShowsFocusCue());
    EXPECT_TRUE(dotted(webSite, QRect(3, 3, webSite->width() - 6, 1)));

    // Focus given by mouse must leave the button and the selector without a cue, even though they
    // hold the focus.
    main.ButtonCopy->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(main.ButtonCopy->ShowsFocusCue());
    EXPECT_FALSE(dotted(main.ButtonCopy, QRect(3, 3, main.ButtonCopy->width() - 6, 1)));
    selector->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(selector->ShowsFocusCue());
    EXPECT_FALSE(dotted(selector, QRect(1, 1, selector->width() - 18, 1)));
}

TEST_F(BrowserTest, WhileCopyingPaneClicksMarkButTheTableStays) {
    TFormMain& main = StartWithCatalogue();
    ClickCell(main.ArtistList, 1, 3);
    // While Copying is set, pane clicks still mark and clear the other panes, but neither the
    // click nor the search changes the table or the status.
    main.Copying = true;
    ClickCell(main.AlbumList, 1, 2);
    Search("Intro");
    EXPECT_THAT(Marks(main.AlbumList), ElementsAre(2));
    EXPECT_THAT(Marks(main.ArtistList), IsEmpty());
    EXPECT_THAT(Titles(), ElementsAre("Morning Song"));
    EXPECT_EQ(main.StatusText(), "Files by artist Bob");
    main.Copying = false;
}

TEST_F(BrowserTest, AStatusTextOfMoreThan46CharactersIsCut) {
    InstallSettings();
    std::vector<itunesdb::SongFields> songs;
    // Eight songs, each on its own long album name, all by artist X.
    for (char16_t letter = u'A'; letter < u'A' + 8; ++letter) {
        const std::u16string n(1, letter);
        songs.push_back(Song(n, n + u" Very Long Album Name", u"X", n + u".mp3", u"MP3"));
    }
    AttachIPod('e', "pod", songs);
    TFormMain& main = Start();
    // Select-all from the album menu marks all eight albums, so every song is listed: 9 rows with
    // the header.
    ChooseFromMenu(main.AlbumList, 2, main.SelectAllAlbum);
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 9);
    const std::string full = "Files in album A Very Long Album Name,B Very Long Album Name";
    // "Files in album " is 15 characters and each name is 22, so the first name and its comma end
    // at 38. The cut at 46 keeps "B Very L" before the "...".
    EXPECT_EQ(main.StatusText(), full.substr(0, 46) + "...");
}

struct SearchCase {
    const char* name;
    const char* text;
    // Titles to expect after the search. An empty list means the search was ignored and Bob's
    // view, Morning Song, remains.
    Texts titles; // empty: the table keeps the view it had
    friend void PrintTo(const SearchCase& test, std::ostream* out) { *out << test.name; }
};

class SearchTest : public BrowserTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, EnterInTheSearchFieldShowsTheSongsWithEveryWordInOneField) {
    const SearchCase& test = GetParam();
    TFormMain& main = StartWithCatalogue();
    // Row 3 of the artist pane is Bob, so a search that is ignored leaves only Morning Song in the
    // table.
    ClickCell(main.ArtistList, 1, 3); // Bob: the view before the search
    Search(test.text);
    EXPECT_THAT(Titles(),
                ElementsAreArray(test.titles.empty() ? Texts{"Morning Song"} : test.titles));
    EXPECT_EQ(main.StatusText(), "Files by artist Bob"); // a search never writes the status
    // A search leaves the pane marks as they were.
    EXPECT_THAT(Marks(main.ArtistList), ElementsAre(3));
}

// Names each instance after its case. Matching is case-sensitive and within one field, so "I"
// finds only the two Intro titles, while "night" and "Intro Blue" find nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, SearchTest,
    ::testing::Values(
        // Title, then album, artist, composer, comment; both words in one field, any order.
        SearchCase{"TwoWordsInTitleOrComment", "Night Drive", {"Lonely Road", "Night Drive"}},
        SearchCase{"AnyOrderInsideWords", "rive Nig", {"Lonely Road", "Night Drive"}},
        SearchCase{"OneWordInTheComposer", "Writer", {"Morning Song"}},
        SearchCase{"OneLetter", "I", {"Intro", "INTRO"}},
        SearchCase{"OneTrailingSpace", "Road ", {"Lonely Road"}},
        // Words spread over title and album, or in another letter case: header and one empty
        // row.
        SearchCase{"WordsInTwoFields", "Intro Blue", {""}},
        SearchCase{"ExactLetterCase", "night", {""}},
        // Ignored on Enter.
        SearchCase{"EndsInAOneLetterWord", "Night D", {}},
        SearchCase{"EndsInTwoSpaces", "Road  ", {}}, SearchCase{"Empty", "", {}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Selection commands ----

TEST_F(BrowserTest, SongSelectionCommandsAndRightClicksCountTheMarkedSongs) {
    TFormMain& main = StartWithCatalogue();
    TITunesStringGrid* songs = main.AdvStringGridSong;
    // Ctrl+Shift+A marks every song row, 1 to 5; the header is not marked.
    QTest::keyClick(songs, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_THAT(Marks(songs), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(main.StatusText(), "5 files Selected");
    ClickCell(songs, 1, 2);
    EXPECT_EQ(main.StatusText(), "1 file Selected");
    // The right click marks row 4 alongside row 2, and invert turns {2, 4} into {1, 3, 5}.
    ChooseFromMenu(songs, 4, main.InvertSelectSong); // the right click marks row 4 first
    EXPECT_THAT(Marks(songs), ElementsAre(1, 3, 5));
    EXPECT_EQ(main.StatusText(), "3 files Selected");
    ChooseFromMenu(songs, 1, main.ClearSelectSong);
    EXPECT_THAT(Marks(songs), IsEmpty());
    // A count of zero or one uses the singular "file".
    EXPECT_EQ(main.StatusText(), "0 file Selected");
    RightClickCell(songs, 1, 4);
    EXPECT_EQ(main.StatusText(), "1 file Selected");
    RightClickCell(songs, 1, 2);
    EXPECT_THAT(Marks(songs), ElementsAre(2, 4));
    EXPECT_EQ(main.StatusText(), "2 files Selected");
    // The status is overwritten so the header right click below can be seen counting again.
    main.ShowStatus("something else");
    RightClickCell(songs, 3, 0); // the header marks nothing but counts again
    EXPECT_THAT(Marks(songs), ElementsAre(2, 4));
    EXPECT_EQ(main.StatusText(), "2 files Selected");

    // After a search without result the one empty row may be marked, but it is no song.
    Search("nothing at all");
    // After a fruitless search, Ctrl+A marks the single empty row, yet the count stays at zero
    // songs.
    QTest::keyClick(songs, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(songs->IsRowMarked(1));
    EXPECT_EQ(main.StatusText(), "0 file Selected");
}

TEST_F(BrowserTest, PaneSelectionCommandsLeaveAllAloneExceptClearSelect) {
    TFormMain& main = StartWithCatalogue();
    // Select-all marks rows 2 to 4, the values, and leaves "All ..." unmarked. The songs are those
    // on Blue, Green and Red, so Lonely Road, with no album, drops out.
    ChooseFromMenu(main.AlbumList, 2, main.SelectAllAlbum);
    EXPECT_THAT(Marks(main.AlbumList), ElementsAre(2, 3, 4));
    EXPECT_THAT(Titles(), ElementsAre("Intro", "Morning Song", "INTRO", "Night Drive"));
    EXPECT_EQ(main.StatusText(), "Files in album Blue,Green,Red");

    ClickCell(main.AlbumList, 1, 1);
    ClickCell(main.AlbumList, 1, 3, Qt::ControlModifier);
    // With All (1) and Green (3) marked, invert toggles only the value rows: 3 goes off and 2 and
    // 4 come on. All stays marked, which keeps every song in view.
    ChooseFromMenu(main.AlbumList, 0, main.InvertSelectAlbum);
    EXPECT_THAT(Marks(main.AlbumList), ElementsAre(1, 2, 4));
    EXPECT_EQ(main.AdvStringGridSong->RowCount(), 6); // "All ..." still marked: every song

    ClickCell(main.AlbumList, 1, 3);
    // Clearing removes the marks but leaves the table on Green's view from the last click.
    ChooseFromMenu(main.AlbumList, 0, main.ClearSelectAlbum);
    EXPECT_THAT(Marks(main.AlbumList), IsEmpty());
    EXPECT_THAT(Titles(), ElementsAre("Night Drive"));

    // Ctrl+A on the artist pane marks Ann, Bob and Cy and applies them. INTRO has no artist, so it
    // drops out.
    QTest::keyClick(main.ArtistList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_THAT(Marks(main.ArtistList), ElementsAre(2, 3, 4));
    EXPECT_THAT(Titles(), ElementsAre("Intro", "Morning Song", "Lonely Road", "Night Drive"));
}

TEST_F(BrowserTest, MenusAreEnabledWhenTheyOpenOnceAniPodIsThere) {
    InstallSettings();
    // The window starts with no iPod attached, so opening a menu disables its items.
    TFormMain& main = Start();
    const auto enabled = [](std::initializer_list<QAction*> items) {
        std::vector<bool> states;
        for (QAction* item : items)
            states.push_back(item->isEnabled());
        return states;
    };
    const auto songItems = {main.CopyoutSong, main.SelectAllSong, main.InvertSelectSong,
                            main.ClearSelectSong};
    const auto artistItems = {main.SelectAllArtist, main.InvertSelectArtist,
                              main.ClearSelectArtist};
    EXPECT_THAT(enabled(artistItems), ElementsAre(true, true, true)); // until a menu opens
    RightClickCell(main.ArtistList, 1, 1);
    RightClickCell(main.AdvStringGridSong, 1, 1);
    EXPECT_THAT(enabled(artistItems), ElementsAre(false, false, false));
    EXPECT_THAT(enabled(songItems), ElementsAre(false, false, false, false));
    // The album menu was never opened, so its items are still enabled.
    EXPECT_TRUE(main.SelectAllAlbum->isEnabled()); // its menu has not opened

    AttachIPod('e', "pod", Catalogue());
    // A device-arrival message lets the window find the newly attached iPod. The items stay
    // disabled until their menu opens again.
    main.WndProc(platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL, 0);
    ASSERT_TRUE(main.PodReady);
    EXPECT_THAT(enabled(artistItems), ElementsAre(false, false, false));
    RightClickCell(main.ArtistList, 1, 1);
    EXPECT_THAT(enabled(artistItems), ElementsAre(true, true, true));

    // During a copy the song menu closes down, and so does Ctrl+A until the menu opens again.
    main.Copying = true;
    RightClickCell(main.AdvStringGridSong, 1, 0);
    RightClickCell(main.FileTypeList, 1, 0);
    EXPECT_THAT(enabled(songItems), ElementsAre(false, false, false, false));
    EXPECT_TRUE(main.SelectAllFileType->isEnabled());
    main.Copying = false;
    // Even after copying stops, Ctrl+A marks nothing until the song menu has opened again with the
    // items enabled.
    QTest::keyClick(main.AdvStringGridSong, Qt::Key_A, Qt::ControlModifier);
    EXPECT_THAT(Marks(main.AdvStringGridSong), IsEmpty());
    RightClickCell(main.AdvStringGridSong, 1, 0);
    EXPECT_THAT(enabled(songItems), ElementsAre(true, true, true, true));
    QTest::keyClick(main.AdvStringGridSong, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(main.StatusText(), "5 files Selected");
}

// ---- Playback ----

TEST_F(BrowserTest, ADoubleClickPlaysTheSongOfItsRowWhateverItsTitle) {
    TFormMain& main = StartWithCatalogue(true);
    TITunesStringGrid* songs = main.AdvStringGridSong;
    // Clears the recorded shell calls, double-clicks row row, and returns each file opened. Every
    // call must use the verb open.
    const auto played = [&](int row) {
        ui_.shell.calls.clear();
        DoubleClickCell(songs, 1, row);
        Texts files;
        for (const auto& call : ui_.shell.calls) {
            EXPECT_EQ(call.verb, "open");
            files.push_back(call.file);
        }
        return files;
    };
    EXPECT_THAT(played(1), ElementsAre("e:\\iPod_Control\\Music\\F00\\A.mp3"));
    EXPECT_THAT(played(3), ElementsAre("e:\\iPod_Control\\Music\\F00\\C.mp3"));

    // Sorted by title the two rows of Intro swap places and keep their songs.
    QTest::mouseClick(songs->viewport(), Qt::LeftButton, {}, CellCenter(songs, 1, 0));
    ASSERT_THAT(Titles(),
                ElementsAre("INTRO", "Intro", "Lonely Road", "Morning Song", "Night Drive"));
    EXPECT_THAT(played(1), ElementsAre("e:\\iPod_Control\\Music\\F00\\C.mp3"));
    EXPECT_THAT(played(2), ElementsAre("e:\\iPod_Control\\Music\\F00\\A.mp3"));

    // The empty row a search without result leaves has no song: the drive itself opens.
    Search("no such song");
    // The empty row after a fruitless search opens the drive itself, "e:". The header row opens
    // nothing.
    EXPECT_THAT(played(1), ElementsAre("e:"));
    EXPECT_THAT(played(0), IsEmpty()); // the header
}

TEST_F(BrowserTest, WithPlayingOffADoubleClickOnlyMarks) {
    TFormMain& main = StartWithCatalogue(false);
    // With playing off, the double click on row 2 calls the shell for nothing; it only marks the
    // row and counts it.
    DoubleClickCell(main.AdvStringGridSong, 1, 2);
    EXPECT_THAT(ui_.shell.calls, IsEmpty());
    EXPECT_THAT(Marks(main.AdvStringGridSong), ElementsAre(2));
    EXPECT_EQ(main.StatusText(), "1 file Selected");
}

} // namespace
