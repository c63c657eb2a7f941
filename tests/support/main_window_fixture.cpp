/*
 * Test fixture for the main window on a private platform. Helpers lay out iPod folders with an
 * iTunesDB and song files and attach them to drive letters. Others write the application's
 * registry settings, create and close the window, and drive the iPod selector and the grids with
 * synthetic key and mouse events. Most helpers use window_, so Start must run before them;
 * TearDown closes a window the test left open.
 */
#include "tests/support/main_window_fixture.h"

#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/storage/settings_store.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/ipod_folder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <fstream>

namespace testsupport {

void MainWindowFixture::TearDown() {
    if (window_)
        Stop();
    // Clears the file fault hook so that no later test inherits it.
    platform::files::SetFaultHook(nullptr);
}

std::filesystem::path MainWindowFixture::AttachIPod(char letter, const std::string& label,
                                                    const std::vector<itunesdb::SongFields>& songs,
                                                    std::uint64_t fileSize) {
    // The folder is named after the label, so two iPods with one label share a folder.
    const auto root = platform_.Root().Path() / "ipods" / label;
    WriteIPod(root, songs, fileSize);
    platform::Drives().Attach(letter, root.string());
    return root;
}

void MainWindowFixture::WriteIPod(const std::filesystem::path& root,
                                  const std::vector<itunesdb::SongFields>& songs,
                                  std::uint64_t fileSize) {
    std::filesystem::create_directories(root / "iPod_Control" / "iTunes");
    itunesdb::DatabaseSpec database;
    for (const auto& song : songs) {
        database.tracks.push_back(itunesdb::Song(song));
        // Every song goes into the database; only those with a location also get a file.
        if (song.location.empty())
            continue;
        std::string location;
        // Each UTF-16 unit is narrowed to one char, which keeps plain ASCII locations as they are.
        for (char16_t c : song.location)
            location += static_cast<char>(c);
        const auto file = HostPathOfLocation(root, location);
        std::filesystem::create_directories(file.parent_path());
        // The file holds fileSize 'x' bytes, e.g. 1000 by default.
        std::ofstream(file, std::ios::binary) << std::string(fileSize, 'x');
    }
    // The database is written after all the song files.
    const auto bytes = itunesdb::WriteITunesDB(database);
    std::ofstream(root / "iPod_Control" / "iTunes" / "iTunesDB", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void MainWindowFixture::InstallSettings(bool playOnDoubleClick, bool overwrite) {
    std::filesystem::create_directories(platform_.Root().Path() / "app");
    auto& registry = platform::CurrentUser();
    registry.CreateKey(TSettingsStore::Key);
    registry.SetValue(TSettingsStore::Key, "ExeFile", platform::RegValue::String(u"c:\\app"));
    // The bools become DWORDs 1 or 0.
    registry.SetValue(TSettingsStore::Key, "DBClickPlaySong",
                      platform::RegValue::Dword(playOnDoubleClick));
    registry.SetValue(TSettingsStore::Key, "OverWriteExistFile",
                      platform::RegValue::Dword(overwrite));
    // From now on AppDirFile reads below the app folder.
    installed_ = true;
}

TFormMain& MainWindowFixture::Start() {
    window_ = std::make_unique<TFormMain>();
    window_->show();
    // Waits until the window is exposed, so the test continues only after the showing that
    // searches the drives.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
}

void MainWindowFixture::Stop() {
    // Closing before destroying lets the window's close handling run while the window still
    // exists.
    window_->close();
    window_.reset();
}

std::string MainWindowFixture::AppDirFile(const std::string& name) const {
    // Without settings the path has an empty part, and the file is read straight below the
    // platform root.
    return ReadFile(platform_.Root().Path() / (installed_ ? "app" : "") / name);
}

std::vector<std::string> MainWindowFixture::SelectorEntries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < window_->iPodSelectorCom->count(); ++i)
        entries.push_back(window_->iPodSelectorCom->itemText(i).toStdString());
    return entries;
}

std::vector<std::string> MainWindowFixture::Column(TITunesStringGrid* grid, int col) const {
    std::vector<std::string> texts;
    // Row 0 is skipped; a grid with RowCount 4 gives the texts of rows 1 to 3.
    for (int row = 1; row < grid->RowCount(); ++row)
        texts.push_back(grid->GetCell(col, row));
    return texts;
}

void MainWindowFixture::PickSelectorEntry(int index, PickBy by) {
    TCloseUpComboBox* selector = window_->iPodSelectorCom;
    QAbstractItemView* list = selector->view();
    if (by == PickBy::Mouse) {
        QTest::mouseClick(selector, Qt::LeftButton, {}, selector->rect().center());
        ASSERT_TRUE(list->isVisible()) << "the click did not open the iPod list";
        // The pointer moves from the box down to the entry; Qt takes a release still at the
        // opening click's place for that click's own.
        const QRect entry = list->visualRect(list->model()->index(index, 0));
        QTest::mouseMove(list->viewport(), entry.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    } else {
        QTest::keyClick(selector, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(list->isVisible()) << "Alt+Down did not open the iPod list";
        // Only one of the two loops runs. From current row 1, index 3 takes two Down presses and
        // index 0 takes one Up.
        for (int row = list->currentIndex().row(); row < index; ++row)
            QTest::keyClick(list, Qt::Key_Down);
        for (int row = list->currentIndex().row(); row > index; --row)
            QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    EXPECT_FALSE(list->isVisible()) << "the iPod list stayed open";
    // Handles the events left by closing the list before the test looks at the window.
    QCoreApplication::processEvents();
}

void MainWindowFixture::OpenAndDismissSelector() {
    TCloseUpComboBox* selector = window_->iPodSelectorCom;
    QTest::keyClick(selector, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(selector->view()->isVisible()) << "Alt+Down did not open the iPod list";
    QTest::keyClick(selector->view(), Qt::Key_Escape);
    EXPECT_FALSE(selector->view()->isVisible()) << "the iPod list stayed open";
    QCoreApplication::processEvents();
}

QPoint MainWindowFixture::CellCenter(TITunesStringGrid* grid, int col, int row) const {
    int x = 0;
    // Sums the widths and heights of the cells before this one and adds half of its own. With
    // widths 50 and 80, column 1's centre is at x = 50 + 40 = 90.
    for (int c = 0; c < col; ++c)
        x += grid->ColWidths(c);
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += grid->RowHeights(r);
    return {x + grid->ColWidths(col) / 2, y + grid->RowHeights(row) / 2};
}

void MainWindowFixture::ClickCell(TITunesStringGrid* grid, int col, int row,
                                  Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, CellCenter(grid, col, row));
}

void MainWindowFixture::RightClickCell(TITunesStringGrid* grid, int col, int row) {
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, CellCenter(grid, col, row));
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, CellCenter(grid, col, row));
    // Hides the popup menu the right click may have shown, so it does not stay open over later
    // events.
    if (grid->PopupMenu())
        grid->PopupMenu()->hide();
}

std::vector<itunesdb::SongFields> MainWindowFixture::Songs(const std::u16string& prefix,
                                                           int count) {
    std::vector<itunesdb::SongFields> songs;
    for (int i = 0; i < count; ++i) {
        // Titles go up from 'A' by character code. Prefix u"S" with count 2 gives SA and SB, with
        // files :iPod_Control:Music:F00:SA.mp3 and SB.mp3.
        const std::u16string n(1, static_cast<char16_t>(u'A' + i));
        songs.push_back(SongOf(prefix + n, u"Album", u"Artist",
                               u":iPod_Control:Music:F00:" + prefix + n + u".mp3"));
    }
    return songs;
}

itunesdb::SongFields MainWindowFixture::SongOf(const std::u16string& title,
                                               const std::u16string& album,
                                               const std::u16string& artist,
                                               const std::u16string& location,
                                               const std::u16string& fileType) {
    // Fields not set here keep their SongFields defaults.
    itunesdb::SongFields song;
    song.title = title;
    song.album = album;
    song.artist = artist;
    song.location = location;
    song.fileType = fileType;
    return song;
}

} // namespace testsupport
