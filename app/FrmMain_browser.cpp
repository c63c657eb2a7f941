// The main window's library browser: the song table, the category panes, their views, the
// selection commands, the status line's counts and playback.
#include "app/FrmMain.h"

#include "app/browse/song_search.h"
#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/XP_ProgressBar_Itunes.h"
#include "app/storage/error_log.h"
#include "platform/text.h"
#include "platform/ui/shell.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// Pixel height given to every header and data row of the song table and of the three panes.
constexpr int RowHeight = 16;
// Placed at row 1 of each pane. When it is marked, PaneFilter shows the whole catalogue instead of
// a filtered view, matching it without regard to case.
constexpr const char* AllEntry = "All ...";
constexpr const char* AlbumHeader = "Album List";
constexpr const char* ArtistHeader = "Artist List";
constexpr const char* FileTypeHeader = "File Type List";
// Header texts for song table columns 1 to 10, indexed by col - 1. Column 0 has no caption because
// it is hidden with a zero width.
constexpr const char* SongCaptions[] = {"Title",    "File Size", "Album",   "Artist",
                                        "Genre",    "Filetype",  "Comment", "EQSetting",
                                        "Composer", "Grouping"};

// A command run from code does nothing while its menu item is disabled.
void Activate(QAction* item) {
    if (item->isEnabled())
        item->trigger();
}

// Turns a stored column width into pixels. Text that std::stoi rejects, or that overflows int,
// gives 0, and a negative number is raised to 0, so a bad setting hides the column instead of
// failing. For example "120px" gives 120, because stoi stops at the first non-digit, and "-5"
// gives 0.
int WidthOf(const std::string& text) {
    try {
        return std::max(0, std::stoi(text));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// ---- Song table ----

void TFormMain::DisPlaySongsInit() {
    try {
        AdvStringGridSong->SetColWidths(0, 0);
        // ColumnWidths is indexed by the column number itself, so its entry 0 is never read. A
        // list with fewer than 11 entries leaves the remaining columns at width 0.
        for (int col = 1; col <= 10; ++col) {
            const auto index = static_cast<std::size_t>(col);
            AdvStringGridSong->SetColWidths(
                col, index < ColumnWidths->size() ? WidthOf((*ColumnWidths)[index]) : 0);
        }
        // Two rows: caption row 0 and one blank data row, which is what an Empty view leaves
        // behind.
        AdvStringGridSong->SetRowCount(2);
        AdvStringGridSong->SetRowHeights(0, RowHeight);
        AdvStringGridSong->SetRowHeights(1, RowHeight);
        for (int col = 1; col <= 10; ++col)
            AdvStringGridSong->SetCell(col, 0, SongCaptions[col - 1]);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("DisPlaySongsInit:") + error.what());
    }
}

// kind is a ViewKind passed as int. values holds the album, artist, file type or search text the
// view filters by; null stands for an empty list. The table is rebuilt from scratch: cells
// cleared, captions restored, the row counter reset, then one row appended per song the view
// selects.
void TFormMain::DisPlaySongs(int kind, const TStringList* values) {
    try {
        const ViewKind view = static_cast<ViewKind>(kind);
        const std::int32_t n = iPod.GetSongCount();
        AdvStringGridSong->ClearCells();
        DisPlaySongsInit();
        // AddSongRow numbers its rows from this counter, so it must be reset before any row is
        // appended; otherwise new rows would land below the old ones.
        addedRows_ = 0;
        if (view == ViewKind::Empty)
            return; // the header and one empty row
        // Sized for every song up front. AddSongRow then resets the count after each row it adds,
        // to that row plus one.
        AdvStringGridSong->SetRowCount(n + 1);
        if (n <= 0)
            return; // no song walked: the status line keeps its text
        // A function-local static empty list, so texts can bind to a reference whether or not
        // values was given.
        static const TStringList none;
        const TStringList& texts = values ? *values : none;
        if (view == ViewKind::All)
            ShowStatus(std::to_string(n) + " Files found in your iPod.");
        else if (view == ViewKind::Album || view == ViewKind::Artist || view == ViewKind::FileType)
            ShowStatus(ViewStatusText(view, texts));
        // Indexes into iPod.Songs of the songs the view selects, in display order, taken from the
        // cached texts.
        const std::vector<std::int32_t> shown =
            SongTexts().SongsInView(view, texts, static_cast<std::size_t>(n));
        // A search empties the table at the first song that does not match, until one does.
        if (view == ViewKind::Search && (shown.empty() || shown.front() != 0))
            DisPlaySongs(static_cast<int>(ViewKind::Empty));
        for (const std::int32_t index : shown)
            AddSongRow(index);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("DisPlaySongs:") + error.what());
    }
}

// Appends one row for the song at index. An index outside the cached texts still gets a row, with
// empty cells. The tag packs the catalogue generation into the upper 32 bits and index + 1 into
// the lower ones, so a tag of 0 never names a song. For generation 3 and index 0 the tag is
// 0x300000001.
void TFormMain::AddSongRow(std::int32_t index) {
    const TSongTexts& texts = SongTexts();
    const int r = ++addedRows_;
    AdvStringGridSong->SetRowCount(r + 1);
    AdvStringGridSong->SetRowHeights(r, RowHeight);
    if (index >= 0 && static_cast<std::size_t>(index) < texts.Size()) {
        for (int col = 1; col <= 10; ++col)
            AdvStringGridSong->SetCell(
                col, r, texts.Text(static_cast<std::size_t>(index), TSongTexts::Column(col - 1)));
    }
    AdvStringGridSong->SetRowTag(r, (static_cast<std::int64_t>(catalogueGeneration_) << 32) |
                                        (static_cast<std::int64_t>(index) + 1));
    // A new row starts unmarked. The selection commands and CountMarkedSongs read this mark.
    AdvStringGridSong->SetRowMarked(r, false);
}

// Returns the converted texts of iPod.Songs, built once and reused. The returned reference points
// into songTexts_ and is invalidated by the next rebuild.
const TSongTexts& TFormMain::SongTexts() {
    // Every load changes the generation; the size guards against songs changed behind it.
    if (!songTexts_ || songTextsGeneration_ != catalogueGeneration_ ||
        songTexts_->Size() != iPod.Songs.size()) {
        // The old texts are destroyed before the new ones are built, so both are never held at
        // once.
        songTexts_.reset();
        songTexts_ = std::make_unique<TSongTexts>(iPod.Songs);
        songTextsGeneration_ = catalogueGeneration_;
    }
    return *songTexts_;
}

// A row that names no song gives a default-constructed TSong.
TSong TFormMain::SongOfRow(int row) const {
    const std::optional<std::size_t> index = SongIndexOfRow(row);
    return index ? iPod.Songs[*index] : TSong();
}

// Maps a table row to an index into iPod.Songs. The tag is used only if it is nonzero, carries the
// current generation, and holds an index inside the song list; under generation 3, tag 0x300000001
// gives index 0. Otherwise the title in column 1 is looked up, so a row with a stale tag still
// resolves by name.
std::optional<std::size_t> TFormMain::SongIndexOfRow(int row) const {
    const std::int64_t tag = AdvStringGridSong->RowTag(row);
    if (tag != 0 && static_cast<std::uint32_t>(tag >> 32) == catalogueGeneration_) {
        // A lower half of 0, stored for index -1, wraps to the largest size_t here and fails the
        // size check below.
        const auto index = static_cast<std::size_t>((tag & 0xFFFFFFFF) - 1);
        if (index < iPod.Songs.size())
            return index;
    }
    return iPod.IndexByTitle(AdvStringGridSong->GetCell(1, row));
}

// ---- Panes ----

void TFormMain::InitPane(TITunesStringGrid* pane, const char* header) {
    // Column 0 is hidden and column 1 holds the values at 200 pixels. Row 0 is the header; row 1
    // is where FillNamePane later writes the "All ..." entry.
    pane->SetColWidths(0, 0);
    pane->SetColWidths(1, 200);
    pane->SetRowCount(2);
    pane->SetCell(1, 0, header);
    pane->SetRowHeights(1, RowHeight);
    pane->SetRowHeights(0, RowHeight);
}

void TFormMain::DisPlayOtherInit() {
    try {
        InitPane(ArtistList, ArtistHeader);
        InitPane(AlbumList, AlbumHeader);
        InitPane(FileTypeList, FileTypeHeader);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("DisPlayOtherInit:") + error.what());
    }
}

// Lists the non-empty names in rows 2 onward. Empty names are skipped without using a row, so
// names {"A", "", "B"} fill rows 2 and 3 and leave the row count at 4.
void TFormMain::FillNamePane(TITunesStringGrid* pane, const char* header, const NameList& names) {
    pane->ClearCells();
    pane->SetCell(1, 0, header);
    int n = 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        ++n;
        pane->SetRowCount(n + 2);
        pane->SetRowHeights(n, RowHeight);
        pane->SetCell(1, n + 1, name);
    }
    // The loop sizes row n while filling row n + 1, so the last filled row is sized here.
    pane->SetRowHeights(pane->RowCount() - 1, RowHeight);
    // Row 1 is filled whether or not any name was listed.
    pane->SetCell(1, 1, AllEntry);
}

void TFormMain::DisPlayOther() {
    try {
        // The catalogue's name lists, taken from the texts converted at the load.
        const TSongTexts& texts = SongTexts();
        FillNamePane(ArtistList, ArtistHeader, texts.Names(TSongTexts::Artist));
        FillNamePane(AlbumList, AlbumHeader, texts.Names(TSongTexts::Album));

        // File types do not go through FillNamePane: every entry is listed, empty ones included,
        // at row i + 2, and the row count is set once to c + 2. With 3 types, rows 2 to 4 hold
        // them and the count is 5.
        const NameList fileTypes = texts.Names(TSongTexts::FileType);
        FileTypeList->ClearCells();
        FileTypeList->SetCell(1, 0, FileTypeHeader);
        const int c = static_cast<int>(fileTypes.size());
        FileTypeList->SetRowCount(c + 2);
        for (int i = 0; i < c; ++i)
            FileTypeList->SetCell(1, i + 2, fileTypes[static_cast<std::size_t>(i)]);
        for (int row = 0; row < FileTypeList->RowCount(); ++row)
            FileTypeList->SetRowHeights(row, RowHeight);
        FileTypeList->SetCell(1, 1, AllEntry);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("DisPlayOther:") + error.what());
    }
}

// Lays out the window at fixed pixel positions. The search box and the iPod selector each carry a
// control placed at an offset inside them. Each pane steps 219 pixels from the previous pane's x,
// whether or not that pane is visible; a hidden pane keeps its old place.
void TFormMain::ArrangePanes() {
    if (SearchBox->isVisibleTo(this)) {
        SearchBox->move(526, 36);
        Edit1->move(SearchBox->x() + 24, SearchBox->y() + 8);
    }
    if (iPodSelector->isVisibleTo(this)) {
        iPodSelector->move(55, 36);
        iPodSelectorCom->move(iPodSelector->x() + 2, iPodSelector->y() + 2);
    }
    if (AlbumList->isVisibleTo(this))
        AlbumList->setGeometry(24, 88, 217, 80);
    if (ArtistList->isVisibleTo(this))
        ArtistList->setGeometry(AlbumList->x() + 219, 88, 217, 80);
    if (FileTypeList->isVisibleTo(this))
        FileTypeList->setGeometry(ArtistList->x() + 219, 88, 217, 80);
    AdvStringGridSong->setGeometry(24, 174, 660, 237);
    // With all three panes hidden, the table moves up to y = 88 and grows by 86 pixels: the
    // 80-pixel pane height plus the 6-pixel gap above the table.
    if (!AlbumList->isVisibleTo(this) && !ArtistList->isVisibleTo(this) &&
        !FileTypeList->isVisibleTo(this))
        AdvStringGridSong->setGeometry(24, 88, 660, 237 + 86);
}

// ---- Filtering and search ----

void TFormMain::PaneFilter(TITunesStringGrid* pane, ViewKind kind, const char* tag) {
    // Shows the songs that match the pane's marked rows. Nothing happens while no iPod is ready or
    // a copy runs. A marked "All ..." wins over every other mark. With no row marked, the table
    // keeps its view. The tag prefixes the error log entry.
    try {
        if (!PodReady || Copying)
            return;
        TStringList marked;
        bool all = false;
        for (int row = 0; row < pane->RowCount(); ++row) {
            if (!pane->IsRowMarked(row))
                continue;
            marked.push_back(pane->GetCell(1, row));
            all = all || platform::text::SameNoCase(marked.back(), AllEntry);
        }
        if (all)
            DisPlaySongs(static_cast<int>(ViewKind::All));
        else if (!marked.empty())
            DisPlaySongs(static_cast<int>(kind), &marked);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string(tag) + error.what());
    }
}

void TFormMain::DisPlayCurrentAlbumSongs() {
    PaneFilter(AlbumList, ViewKind::Album, "DisPlayCurrentAlbumSongs:");
}

void TFormMain::DisPlayCurrentArtistSongs() {
    PaneFilter(ArtistList, ViewKind::Artist, "DisPlayCurrentArtistSongs:");
}

void TFormMain::DisPlayCurrentFileTypeSongs() {
    PaneFilter(FileTypeList, ViewKind::FileType, "DisPlayCurrentFileTypeSongs:");
}

void TFormMain::AlbumListClick() {
    // Clicking one pane clears the marks in the other two through their menu commands, so only one
    // pane filters at a time. Activate skips a disabled command, and then those marks stay.
    Activate(ClearSelectArtist);
    Activate(ClearSelectFileType);
}

void TFormMain::ArtistListClick() {
    Activate(ClearSelectAlbum);
    Activate(ClearSelectFileType);
}

void TFormMain::FileTypeListClick() {
    Activate(ClearSelectArtist);
    Activate(ClearSelectAlbum);
}

// Marks the row in addition to any existing marks, then runs the pane's filter at once. The header
// row and negative rows are ignored.
void TFormMain::PaneRightClickCell(TITunesStringGrid* pane, int row, void (TFormMain::*filter)()) {
    if (row <= 0)
        return;
    pane->SetRowMarked(row, true);
    pane->Refresh();
    (this->*filter)();
}

// Only Return or Enter starts a search. It also needs a ready iPod, no running copy, and text that
// IsSearchableText accepts. The whole text becomes the single value of a Search view.
void TFormMain::Edit1KeyDown(int key) {
    try {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return;
        if (!PodReady || Copying)
            return;
        const std::string text = Edit1->text().toStdString();
        if (!IsSearchableText(text))
            return;
        const TStringList values{text};
        DisPlaySongs(static_cast<int>(ViewKind::Search), &values);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("Edit1KeyPress:") + error.what());
    }
}

// The key is not consumed here: the base filter's answer, false by default, lets it still reach
// Edit1.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        Edit1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

// ---- Selection commands and the status line ----

void TFormMain::CountMarkedSongs() {
    // Counts marked rows with a non-empty title cell, so blank rows left by an empty view do not
    // count. n = 0 gives "0 file Selected", n = 1 gives "1 file Selected", and n = 2 gives "2
    // files Selected".
    if (!PodReady)
        return;
    int n = 0;
    for (int row = 0; row < AdvStringGridSong->RowCount(); ++row) {
        if (AdvStringGridSong->IsRowMarked(row) && !AdvStringGridSong->CellText(1, row).empty())
            ++n;
    }
    ShowStatus(std::to_string(n) + (n >= 2 ? " files" : " file") + " Selected");
}

// The enabled state set here remains after the menu closes. Activate and ButtonCopyClick consult
// it before running a command.
void TFormMain::SunPopupMenuSongsPopup() {
    const bool enabled = PodReady && !Copying;
    for (QAction* item : {CopyoutSong, SelectAllSong, InvertSelectSong, ClearSelectSong})
        item->setEnabled(enabled);
}

void TFormMain::SunPopupMenuArtistPopup() {
    for (QAction* item : {SelectAllArtist, InvertSelectArtist, ClearSelectArtist})
        item->setEnabled(PodReady);
}

void TFormMain::SunPopupMenuAlbumPopup() {
    for (QAction* item : {SelectAllAlbum, InvertSelectAlbum, ClearSelectAlbum})
        item->setEnabled(PodReady);
}

void TFormMain::SunPopupMenuFileTypePopup() {
    for (QAction* item : {SelectAllFileType, InvertSelectFileType, ClearSelectFileType})
        item->setEnabled(PodReady);
}

void TFormMain::SelectAllSongClick() {
    AdvStringGridSong->MarkRows(1, AdvStringGridSong->RowCount() - 1);
    CountMarkedSongs();
}

void TFormMain::InvertSelectSongClick() {
    // Invert and clear start at row 1, so the header row is never touched.
    for (int row = 1; row < AdvStringGridSong->RowCount(); ++row)
        AdvStringGridSong->SetRowMarked(row, !AdvStringGridSong->IsRowMarked(row));
    CountMarkedSongs();
}

void TFormMain::ClearSelectSongClick() {
    for (int row = 1; row < AdvStringGridSong->RowCount(); ++row)
        AdvStringGridSong->SetRowMarked(row, false);
    CountMarkedSongs();
}

// With invert false every value row is marked; with invert true each one flips. Row 1 keeps its
// mark either way, so an "All ..." that is already marked still overrides in PaneFilter.
void TFormMain::MarkPaneRows(TITunesStringGrid* pane, bool invert) {
    // Rows from 2 on: every value, never "All ...".
    for (int row = 2; row < pane->RowCount(); ++row)
        pane->SetRowMarked(row, invert ? !pane->IsRowMarked(row) : true);
}

// Starts at row 1, so unlike MarkPaneRows it also unmarks "All ...". The song table is not
// refreshed; it keeps its current view.
void TFormMain::ClearPaneRows(TITunesStringGrid* pane) {
    for (int row = 1; row < pane->RowCount(); ++row)
        pane->SetRowMarked(row, false);
}

void TFormMain::SelectAllArtistClick() {
    MarkPaneRows(ArtistList, false);
    DisPlayCurrentArtistSongs();
}

void TFormMain::InvertSelectArtistClick() {
    MarkPaneRows(ArtistList, true);
    DisPlayCurrentArtistSongs();
}

void TFormMain::ClearSelectArtistClick() {
    ClearPaneRows(ArtistList);
}

void TFormMain::SelectAllAlbumClick() {
    MarkPaneRows(AlbumList, false);
    DisPlayCurrentAlbumSongs();
}

void TFormMain::InvertSelectAlbumClick() {
    MarkPaneRows(AlbumList, true);
    DisPlayCurrentAlbumSongs();
}

void TFormMain::ClearSelectAlbumClick() {
    ClearPaneRows(AlbumList);
}

void TFormMain::SelectAllFileTypeClick() {
    MarkPaneRows(FileTypeList, false);
    DisPlayCurrentFileTypeSongs();
}

void TFormMain::InvertSelectFileTypeClick() {
    MarkPaneRows(FileTypeList, true);
    DisPlayCurrentFileTypeSongs();
}

void TFormMain::ClearSelectFileTypeClick() {
    ClearPaneRows(FileTypeList);
}

// The mark is added to any existing ones. The status line is recounted even when the header row
// was clicked.
void TFormMain::AdvStringGridSongRightClickCell(int row) {
    if (row > 0)
        AdvStringGridSong->SetRowMarked(row, true);
    CountMarkedSongs();
}

// The bar is reset on a mouse release only when no copy runs, because during a copy it shows the
// job's progress.
void TFormMain::AdvStringGridSongMouseUp() {
    if (Copying || !PodReady)
        return;
    ProgressBarItunes->SetPosition(0);
    CountMarkedSongs();
}

// ---- Playback ----

void TFormMain::AdvStringGridSongDblClickCell(int row, int /*col*/) {
    // Opens the song's file with the shell's default handler. This needs the option to be on, a
    // ready iPod and a data row.
    if (!Settings.PlayOnDoubleClick || !PodReady || row <= 0)
        return;
    try {
        // A row built from no song (as after a search without result) has an empty title.
        platform::ui::Shell().ShellExecute(this, "open", iPod.SongPath(SongOfRow(row)));
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("PlaySong:") + error.what());
    }
}
