/*
 * Builds the skinned main window and connects it to the iPod drives and the copy job. The
 * constructor creates every control at fixed design coordinates and wires their events, then reads
 * the settings and the window layout. The first show scans the drives for iPods, fills the
 * selector and loads the selected iPod's catalogue into the song table and panes. Device-change
 * messages arriving through WndProc re-scan the drives, then reload or drop the catalogue. Closing
 * saves the layout and settings. SelectedDrive, iPod.DriveRoot and the selector's entries are kept
 * naming the same drive: each entry ends in a drive root, and DriveOfSelectorEntry reads it back.
 */
#include "app/FrmMain.h"

#include "app/browse/status_text.h"
#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/SkinnedWindow.h"
#include "app/component/XP_ProgressBar_Itunes.h"
#include "app/copy/copy_messages.h"
#include "app/copy/copy_thread.h"
#include "app/database/ipod_discovery.h"
#include "app/product_addresses.h"
#include "app/storage/error_log.h"
#include "app/storage/layout_file.h"
#include "app/unhandled_error.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/message_sender.h"
#include "platform/ui/mount_watcher.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <array>
#include <initializer_list>

namespace {

// Shown as the selector's only entry, and in the status line, when no searched drive holds an iPod
// folder; it yields no drive in LoadSelectorEntry and never matches in SelectorIndexOf.
constexpr const char* NoiPodText = "Please connect your iPod";

// The frame of the main window, as placed at design time.
constexpr std::array<SkinPiece, 14> FramePieces = {{
    {"SunImage3", 0, 0, 6, 78, "FRAME_TOPLEFT", false},
    {"SunImage1", 6, 0, 213, 78, "FRAME_TOP", true},
    {"SunImage8", 219, 0, 6, 78, "DISPLAY_LEFT", false},
    {"SunImage6", 225, 0, 253, 78, "DISPLAY_MIDDLE", true},
    {"SunImage7", 478, 0, 6, 78, "DISPLAY_RIGHT", false},
    {"SunImage5", 484, 0, 213, 78, "FRAME_TOP", true},
    {"SunImage4", 697, 0, 6, 78, "FRAME_TOPRIGHT", false},
    {"SunImage9", 0, 78, 3, 387, "FRAME_LEFT", true},
    {"SunImage10", 700, 78, 3, 387, "FRAME_RIGHT", true},
    {"ImageB1", 0, 465, 6, 33, "FRAME_BOTTOMLEFT", false},
    {"ImageB2", 6, 465, 691, 33, "FRAME_BOTTOM", true},
    {"ImageB3", 697, 465, 6, 33, "FRAME_BOTTOMRIGHT", false},
    {"Image1", 40, 465, 185, 32, "PRODUCT_NAME", false},
    {"Image2", 496, 465, 171, 32, "HOME_PAGE", false},
}};

// The drop-down list and the search field draw no face of their own: their picture frames are
// the field, the frame's arrow the list's button.
constexpr const char* SelectorLook =
    "QComboBox { border: none; background: transparent; padding: 0px 17px 0px 3px;"
    " color: rgb(40, 48, 40); }"
    "QComboBox::drop-down { border: none; width: 16px; subcontrol-origin: border;"
    " subcontrol-position: top right; }"
    "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
    "QComboBox QAbstractItemView { background: white; color: rgb(40, 48, 40);"
    " border: 1px solid rgb(120, 124, 120); selection-color: rgb(40, 48, 40);"
    " selection-background-color: rgb(204, 216, 196); outline: none; }";
// Borderless and transparent like SelectorLook, so the SearchBox picture placed behind Edit1
// serves as the field.
constexpr const char* SearchFieldLook =
    "QLineEdit { border: none; background: transparent; padding: 0px;"
    " color: rgb(40, 48, 40); selection-background-color: rgb(150, 172, 144); }";
// The status text colour, set through the palette so it reads against the display pieces behind
// Notifier.
const QColor DisplayText(48, 64, 48);

// Converts through UTF-8, as QString::fromStdString does; every std::string given to a Qt control
// here passes through it.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// CreateControls must come first: the try block and ReadIniFile configure, clear and hide widgets
// it creates. The log gets the address of Settings.AppDir, and the destructor withdraws it before
// Settings goes away.
TFormMain::TFormMain(QWidget* parent) : QWidget(parent) {
    CreateControls();
    TLogClass::SetAppDirSource(&Settings.AppDir);
    // A failure here is logged under "FormCreate:" and does not stop construction; FormCreate
    // still runs below.
    try {
        Settings.AppDir.clear();
        SelectedDrive.clear();
        iPodSelectorCom->clear();
        AdvStringGridSong->SetColCount(11);
        ColumnWidths = std::make_unique<TStringList>();
        CopySources = std::make_unique<TStringList>();
        CopyTargets = std::make_unique<TStringList>();
        CopyNames = std::make_unique<TStringList>();
        SetPlayOnDoubleClick(false);
        SetOverwriteExisting(false);
        PodReady = false;
        Copying = false;
        // ReadIniFile builds its TLayoutFile from Settings.AppDir, so the settings must be read
        // before it.
        Settings.ReadRegistry();
        ReadIniFile();
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("FormCreate:") + error.what());
    }
    // Called last, once every skin piece exists, so the rounded region covers the finished frame.
    FormCreate();
}

// Any job is abandoned before the job lists it was made from are released.
TFormMain::~TFormMain() {
    AbandonJob();
    try {
        CopySources.reset();
        CopyTargets.reset();
        CopyNames.reset();
        ColumnWidths.reset();
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("FormCreate:") + error.what());
    }
    // Settings is a member and is destroyed after this body, so the log must not keep its address.
    TLogClass::SetAppDirSource(nullptr);
}

// Siblings created later are drawn above earlier ones: the frame pieces come first, and each
// picture frame is placed before the control drawn on it.
void TFormMain::CreateControls() {
    setWindowFlags(Qt::Window);
    setWindowTitle("Quillmere");
    setFixedSize(DesignWidth, DesignHeight);
    skin_ = new SkinnedWindow(*this);
    CreateSkin();

    iPodSelector = skin_->PlacePiece({"iPodSelector", 54, 33, 130, 24, "SELECTOR_FRAME", false});
    iPodSelectorCom = new TCloseUpComboBox(this);
    iPodSelectorCom->setGeometry(56, 35, 126, 21);
    iPodSelectorCom->setStyleSheet(SelectorLook);
    // Selector and button events go through RunHandler; the grid and menu events in CreateTables
    // and CreateMenus call their handlers directly.
    iPodSelectorCom->OnCloseUp = [this] { RunHandler(this, [this] { iPodSelectorComCloseUp(); }); };
    iPodSelectorCom->OnChange = [this] { RunHandler(this, [this] { iPodSelectorComChange(); }); };
    Image3 = skin_->PlacePiece({"Image3", 104, 61, 22, 17, "WORD_IPOD", false});

    Notifier = new QLabel(this);
    Notifier->setGeometry(233, 32, 232, 17);
    Notifier->setAlignment(Qt::AlignCenter);
    Notifier->setTextFormat(Qt::PlainText); // an album named like markup is still just text
    QPalette display = Notifier->palette();
    display.setColor(QPalette::WindowText, DisplayText);
    Notifier->setPalette(display);
    ProgressBarItunes = new TProgressBarItunes(this);
    ProgressBarItunes->setGeometry(240, 54, 225, 11);

    SearchBox = skin_->PlacePiece({"SearchBox", 520, 33, 130, 26, "SEARCH_FRAME", false});
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(543, 39, 93, 14);
    Edit1->setFrame(false);
    Edit1->setStyleSheet(SearchFieldLook);
    Image4 = skin_->PlacePiece({"Image4", 569, 61, 38, 17, "WORD_SEARCH", false});

    XP_Button5 = new TXP_Button(this);
    XP_Button5->setGeometry(384, 429, 89, 27);
    XP_Button3 = new TXP_Button("Options", this);
    XP_Button3->setGeometry(488, 429, 89, 27);
    ButtonCopy = new TXP_Button("Copy", this);
    ButtonCopy->setGeometry(592, 429, 89, 27);
    connect(XP_Button5, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { XP_Button5Click(); }); });
    connect(XP_Button3, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { XP_Button3Click(); }); });
    connect(ButtonCopy, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { ButtonCopyClick(); }); });

    // The skin makes the minimise, close and help buttons starting at x 616; the numbered fields
    // keep the mapping 1 minimise, 3 close, 2 help.
    const auto titleButtons = skin_->PlaceTitleButtons(616, Q(HomePageAddress()));
    XP_ButtonSmall1 = titleButtons.minimize;
    XP_ButtonSmall3 = titleButtons.close;
    XP_ButtonSmall2 = titleButtons.help;
    connect(XP_ButtonSmall1, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { XP_ButtonSmall1Click(); }); });
    connect(XP_ButtonSmall3, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { XP_ButtonSmall3Click(); }); });
    connect(XP_ButtonSmall2, &TXP_Button::clicked, this,
            [this] { RunHandler(this, [this] { XP_ButtonSmall2Click(); }); });

    // Edit1's events pass through this window's eventFilter before the field sees them.
    Edit1->installEventFilter(this);

    CreateTables();
    CreateMenus();

    // Only these pieces start a window drag; the buttons, grids, selector and search field are
    // left out so they keep their own clicks.
    for (QWidget* piece : std::initializer_list<QWidget*>{
             ImageB1,   ImageB2,   ImageB3,   SunImage1, SunImage3,         SunImage4, SunImage5,
             SunImage6, SunImage7, SunImage8, SunImage9, SunImage10,        SearchBox, iPodSelector,
             Image1,    Image2,    Image3,    Image4,    ProgressBarItunes, Notifier})
        skin_->BindDrag(piece);
    // Every drag move ends in APPMoesemove, which acts only while the left button is held.
    skin_->OnDragMouseMove = [this](QMouseEvent* event) {
        RunHandler(this, [this, event] { APPMoesemove(event); });
    };

    mountWatcher_ = std::make_unique<platform::MountWatcher>(platform::Drives(), *this);
    sender_ = std::make_unique<platform::ui::QtMessageSender>(*this);
}

// The pointer table must list the members in the same order as FramePieces, entry by entry:
// FramePieces[0] is "SunImage3", so pieces[0] is &SunImage3. Both must keep the same count.
void TFormMain::CreateSkin() {
    std::array<TSunImage**, FramePieces.size()> pieces = {
        &SunImage3, &SunImage1,  &SunImage8, &SunImage6, &SunImage7, &SunImage5, &SunImage4,
        &SunImage9, &SunImage10, &ImageB1,   &ImageB2,   &ImageB3,   &Image1,    &Image2};
    for (std::size_t i = 0; i < FramePieces.size(); ++i)
        *pieces[i] = skin_->PlacePiece(FramePieces[i]);
}

// The three filter panes share one setup through makePane: two columns, vertical scroll bar only,
// no header buttons and no sort marks.
void TFormMain::CreateTables() {
    const auto makePane = [this](QRect place) {
        auto* pane = new TITunesStringGrid(this);
        pane->setGeometry(place);
        pane->SetColCount(2);
        pane->SetHeaderButtons(false);
        pane->SetHeaderColor(palette().color(QPalette::Button));
        // White on the pale mark colour cannot be read: marked entries keep their text colour.
        pane->SetSelectionTextColor(QColor());
        pane->SetShowFocusRect(true);
        pane->KeyActions.ClickOnSpaceEnter = true;
        pane->SetScrollBars(TITunesStringGrid::ssVertical);
        pane->SetOption(TITunesStringGrid::goColSizing, false);
        pane->SetOption(TITunesStringGrid::goRowSelect, false);
        pane->MouseActions.DisjunctRowSelect = true;
        pane->SortSettings.Show = false;
        return pane;
    };
    AlbumList = makePane(QRect(8, 88, 177, 81));
    ArtistList = makePane(QRect(360, 88, 169, 81));
    // ArtistList alone among the panes lets its columns be resized.
    ArtistList->SetOption(TITunesStringGrid::goColSizing, true);
    FileTypeList = makePane(QRect(528, 88, 169, 81));

    // The song table selects whole rows, scrolls both ways and shows sort marks; its 11 columns
    // are set in the constructor.
    AdvStringGridSong = new TITunesStringGrid(this);
    AdvStringGridSong->setGeometry(24, 176, 657, 241);
    AdvStringGridSong->SetHeaderButtons(true);
    AdvStringGridSong->SetHeaderColor(QColor(166, 202, 240));
    AdvStringGridSong->SetSelectionTextColor(QColor());
    AdvStringGridSong->SetShowFocusRect(true);
    AdvStringGridSong->SetScrollBars(TITunesStringGrid::ssBoth);
    AdvStringGridSong->SetOption(TITunesStringGrid::goColSizing, true);
    AdvStringGridSong->SetOption(TITunesStringGrid::goRowSelect, true);
    AdvStringGridSong->MouseActions.DisjunctRowSelect = true;
    AdvStringGridSong->SortSettings.Show = true;

    AdvStringGridSong->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        AdvStringGridSongMouseUp();
    };
    AdvStringGridSong->OnRightClickCell = [this](int row, int) {
        AdvStringGridSongRightClickCell(row);
    };
    AdvStringGridSong->OnDblClickCell = [this](int row, int col) {
        AdvStringGridSongDblClickCell(row, col);
    };
    // Every column of the song table may be sorted.
    AdvStringGridSong->OnCanSort = [](int, bool& allow) { allow = true; };

    AlbumList->OnClick = [this] { AlbumListClick(); };
    ArtistList->OnClick = [this] { ArtistListClick(); };
    FileTypeList->OnClick = [this] { FileTypeListClick(); };
    // A pane filters the song table when the mouse is released, in addition to its OnClick
    // handler.
    AlbumList->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        DisPlayCurrentAlbumSongs();
    };
    ArtistList->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        DisPlayCurrentArtistSongs();
    };
    FileTypeList->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        DisPlayCurrentFileTypeSongs();
    };
    // Each pane hands PaneRightClickCell its own filter as a member pointer, so a right-click
    // filters the same way as a left-click release.
    AlbumList->OnRightClickCell = [this](int row, int) {
        PaneRightClickCell(AlbumList, row, &TFormMain::DisPlayCurrentAlbumSongs);
    };
    ArtistList->OnRightClickCell = [this](int row, int) {
        PaneRightClickCell(ArtistList, row, &TFormMain::DisPlayCurrentArtistSongs);
    };
    FileTypeList->OnRightClickCell = [this](int row, int) {
        PaneRightClickCell(FileTypeList, row, &TFormMain::DisPlayCurrentFileTypeSongs);
    };
}

// The connection in item uses the menu as its context object, so it ends when the menu is
// destroyed. The song menu has Copy besides the three marking commands; the panes have only those
// three.
void TFormMain::CreateMenus() {
    const auto item = [](QMenu* menu, const char* caption, auto handler) {
        QAction* action = menu->addAction(caption);
        QObject::connect(action, &QAction::triggered, menu, handler);
        return action;
    };
    const auto selectAllOnCtrlA = [](QAction* selectAll) {
        // Ctrl+A fires Select All only while that action is enabled, so whatever disables the menu
        // item also disables the key; the key itself is left unchanged.
        return [selectAll](int& key, Qt::KeyboardModifiers modifiers) {
            if (key == Qt::Key_A && (modifiers & Qt::ControlModifier) && selectAll->isEnabled())
                selectAll->trigger();
        };
    };

    SunPopupMenuSongs = new QMenu(this);
    CopyoutSong = item(SunPopupMenuSongs, "Copy", [this] { CopyoutSongClick(); });
    SelectAllSong = item(SunPopupMenuSongs, "Select All", [this] { SelectAllSongClick(); });
    InvertSelectSong =
        item(SunPopupMenuSongs, "Invert Select", [this] { InvertSelectSongClick(); });
    ClearSelectSong = item(SunPopupMenuSongs, "Clear Select", [this] { ClearSelectSongClick(); });
    AdvStringGridSong->SetPopupMenu(SunPopupMenuSongs);
    AdvStringGridSong->OnPopup = [this] { SunPopupMenuSongsPopup(); };
    AdvStringGridSong->OnKeyDown = selectAllOnCtrlA(SelectAllSong);

    SunPopupMenuArtist = new QMenu(this);
    SelectAllArtist = item(SunPopupMenuArtist, "Select All", [this] { SelectAllArtistClick(); });
    InvertSelectArtist =
        item(SunPopupMenuArtist, "Invert Select", [this] { InvertSelectArtistClick(); });
    ClearSelectArtist =
        item(SunPopupMenuArtist, "Clear Select", [this] { ClearSelectArtistClick(); });
    ArtistList->SetPopupMenu(SunPopupMenuArtist);
    ArtistList->OnPopup = [this] { SunPopupMenuArtistPopup(); };
    ArtistList->OnKeyDown = selectAllOnCtrlA(SelectAllArtist);

    SunPopupMenuAlbum = new QMenu(this);
    SelectAllAlbum = item(SunPopupMenuAlbum, "Select All", [this] { SelectAllAlbumClick(); });
    InvertSelectAlbum =
        item(SunPopupMenuAlbum, "Invert Select", [this] { InvertSelectAlbumClick(); });
    ClearSelectAlbum = item(SunPopupMenuAlbum, "Clear Select", [this] { ClearSelectAlbumClick(); });
    AlbumList->SetPopupMenu(SunPopupMenuAlbum);
    AlbumList->OnPopup = [this] { SunPopupMenuAlbumPopup(); };
    AlbumList->OnKeyDown = selectAllOnCtrlA(SelectAllAlbum);

    SunPopupMenuFileType = new QMenu(this);
    SelectAllFileType =
        item(SunPopupMenuFileType, "Select All", [this] { SelectAllFileTypeClick(); });
    InvertSelectFileType =
        item(SunPopupMenuFileType, "Invert Select", [this] { InvertSelectFileTypeClick(); });
    ClearSelectFileType =
        item(SunPopupMenuFileType, "Clear Select", [this] { ClearSelectFileTypeClick(); });
    FileTypeList->SetPopupMenu(SunPopupMenuFileType);
    FileTypeList->OnPopup = [this] { SunPopupMenuFileTypePopup(); };
    FileTypeList->OnKeyDown = selectAllOnCtrlA(SelectAllFileType);
}

void TFormMain::FormCreate() {
    skin_->SetRoundedRegion();
}

void TFormMain::setVisible(bool visible) {
    // A move made while the window system maps the window lands on the screen, but Qt keeps the
    // old position, and the drop-down list then opens at the screen's corner: place it first.
    if (visible && !shownOnce_)
        CentreOnScreen();
    QWidget::setVisible(visible);
}

// Centres on the primary screen's full geometry: on 1920 by 1080, left is (1920 - 704) / 2 = 608
// and top is (1080 - 499) / 2 = 290. With no primary screen, the window stays where it is.
void TFormMain::CentreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const int top = (area.height() - height()) / 2;
        const int left = (area.width() - width()) / 2;
        move(left, top);
    }
}

// FormShow runs once, on the first show Qt itself makes; spontaneous shows from the window system,
// such as restoring from the taskbar, skip it.
void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        FormShow();
    }
}

// The tables are set up empty first, so they are in place even when no iPod is found. A catalogue
// is loaded only when the scan added a selector entry.
void TFormMain::FormShow() {
    try {
        XP_Button5->setText("WebSite");
        CentreOnScreen();
        ArrangePanes();
        DisPlaySongsInit();
        DisPlayOtherInit();
        if (GetiPodDriver()) {
            LoadSelectedPod("FormShow:");
            DisPlaySongs(0);
            DisPlayOther();
        }
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("FormShow:") + error.what());
    }
}

// The refused close sends XP_ButtonSmall3Click through a zero timer, so the question is asked
// after this event has returned.
void TFormMain::closeEvent(QCloseEvent* event) {
    // However the window is closed, a running job is asked about first.
    if (Copying && !quitConfirmed_) {
        event->ignore();
        QTimer::singleShot(0, this,
                           [this] { RunHandler(this, [this] { XP_ButtonSmall3Click(); }); });
        return;
    }
    // The job is dropped before the layout and settings are saved, once no running job stands in
    // the way.
    AbandonJob();
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    WriteIniFile();
    Settings.WriteRegistry();
}

void TFormMain::OpenHomePage() {
    SkinnedWindow::OpenAddress(this, HomePageAddress());
}

void TFormMain::OpenSupportPage() {
    SkinnedWindow::OpenAddress(this, SupportPageAddress());
}

// Moves without the left button held are ignored; after each move the grids are redrawn.
void TFormMain::APPMoesemove(QMouseEvent* event) {
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    skin_->MoveWindow();
    RecreateTables();
}

// The tables are drawn afresh once the window has been moved; their rows, marks, texts, widths
// and scroll positions live in the grids and are not touched.
void TFormMain::RecreateTables() {
    for (TITunesStringGrid* table : {AdvStringGridSong, AlbumList, ArtistList, FileTypeList})
        table->Refresh();
}

void TFormMain::XP_ButtonSmall1Click() {
    SkinnedWindow::MinimizeApplication();
}

void TFormMain::XP_ButtonSmall2Click() {
    OpenSupportPage();
}

void TFormMain::XP_Button5Click() {
    OpenHomePage();
}

// The shown text is the shortened form, so StatusText returns that form, not the text that was
// passed in.
void TFormMain::ShowStatus(const std::string& text) {
    Notifier->setText(Q(ShortenStatusText(text)));
}

std::string TFormMain::StatusText() const {
    return Notifier->text().toStdString();
}

// LoadCatalogue reads iPod.DriveRoot, so the root must be set from SelectedDrive before it runs.
void TFormMain::LoadSelectedPod(const char* tag) {
    iPod.DriveRoot = platform::text::WideToAnsi(SelectedDrive);
    LoadCatalogue(tag);
}

// Rebuilds the selector from scratch. Each searched drive holding an iPod folder adds "label +
// root", unless an entry with the same text is already there (MatchFixedString compares without
// case). The first iPod found becomes SelectedDrive only when none is chosen yet. Returns true
// only if an entry was added. PodReady is set here but never cleared. Example: iPods on E and G
// with G selected give two entries, the selector moves to index 1, and the status reads "2 iPod
// detected.".
bool TFormMain::GetiPodDriver() {
    bool added = false;
    try {
        const std::uint32_t drives = platform::Drives().LogicalDrives();
        iPodSelectorCom->clear();
        for (const char letter : SearchedDriveLetters(drives)) {
            const std::string root = DriveRootOf(letter);
            if (!HasiPodFolder(root))
                continue;
            const std::string entry = GetVolumInformation(letter) + root;
            if (iPodSelectorCom->findText(Q(entry), Qt::MatchFixedString) >= 0)
                continue;
            if (SelectedDrive.empty())
                SelectedDrive = platform::text::AnsiToWide(root);
            iPodSelectorCom->addItem(Q(entry));
            // Each addition resets the selector to the first entry; the step after the loop moves
            // it to the loaded drive.
            iPodSelectorCom->setCurrentIndex(0);
            PodReady = true;
            added = true;
        }
        if (iPodSelectorCom->count() > 0) {
            // The selector names the iPod whose songs are shown, wherever its entry now is.
            if (const int loaded = SelectorIndexOf(SelectedDrive); loaded >= 0)
                iPodSelectorCom->setCurrentIndex(loaded);
            ShowStatus(std::to_string(iPodSelectorCom->count()) + " iPod detected.");
        } else {
            iPodSelectorCom->addItem(NoiPodText);
            iPodSelectorCom->setCurrentIndex(0);
            ShowStatus(NoiPodText);
        }
    } catch (const std::exception& error) {
        // A failure midway is logged, and the entries added so far stay; the result still reports
        // whether any was added.
        TLogClass::WriteErrorLog(std::string("GetiPodDriver:") + error.what());
    }
    return added;
}

// Wraps the drive's label as " [label]  " ahead of the root. If SelectorLabel throws, the result
// is empty and the entry is the root alone.
std::string TFormMain::GetVolumInformation(char letter) {
    std::string text;
    try {
        text = " [" + SelectorLabel(letter) + "]  ";
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("GetVolumInformation:") + error.what());
    }
    return text;
}

void TFormMain::iPodSelectorComCloseUp() {
    LoadSelectorEntry();
}

// Like a pick from the open list: one entry shown, one iPod loaded.
void TFormMain::iPodSelectorComChange() {
    LoadSelectorEntry();
}

// Nothing is loaded before any iPod has been found, nor for an entry that names no drive, such as
// NoiPodText.
void TFormMain::LoadSelectorEntry() {
    if (!PodReady)
        return;
    const std::u16string drive =
        DriveOfSelectorEntry(iPodSelectorCom->currentText().toStdU16String());
    if (drive.empty())
        return; // "Please connect your iPod" names no iPod to load
    SelectedDrive = drive;
    iPod.DriveRoot = platform::text::WideToAnsi(SelectedDrive);
    LoadCatalogue("iPodSelectorComCloseUp:");
    DisPlaySongs(0);
    DisPlayOther();
}

// Compares the drive part of each entry. Returns -1 for an empty drive or one that has no entry,
// so the NoiPodText entry never matches.
int TFormMain::SelectorIndexOf(const std::u16string& drive) const {
    if (drive.empty())
        return -1;
    for (int i = 0; i < iPodSelectorCom->count(); ++i)
        if (DriveOfSelectorEntry(iPodSelectorCom->itemText(i).toStdU16String()) == drive)
            return i;
    return -1;
}

// The generation changes along with the empty catalogue, so rows built earlier are known to come
// from an earlier catalogue.
void TFormMain::ForgetCatalogue() {
    iPod = TiPod();
    ++catalogueGeneration_;
}

// Only arrivals and completed removals count; other device events return at once. Example: E is
// shown and F arrives, so the units do not name E and the table is kept. If E is removed, it is
// cleared and the scan picks the first iPod left, say G; DriveRoot is still E, so G is loaded.
// With none left, SelectorIndexOf gets an empty drive, returns -1, and the catalogue is dropped.
void TFormMain::WMDeviceChange(platform::WPARAM event, platform::LPARAM units) {
    const bool arrival = event == platform::DBT_DEVICEARRIVAL;
    if (!arrival && event != platform::DBT_DEVICEREMOVECOMPLETE)
        return;
    if (arrival)
        ShowStatus("Detecting New iPod...");
    // An iPod that is gone is chosen no more: the pass chooses the first one left, as at start.
    if (!SelectedDrive.empty() && !HasiPodFolder(platform::text::WideToAnsi(SelectedDrive)))
        SelectedDrive.clear();
    GetiPodDriver();
    const std::string selected = platform::text::WideToAnsi(SelectedDrive);
    const bool shown = !selected.empty() && iPod.DriveRoot == selected;
    // An arrival whose unit mask names the selected drive's letter means that drive came back, so
    // its catalogue is read again.
    const bool cameBack =
        arrival && !selected.empty() && platform::UnitMaskNames(units, selected.front());
    // Another drive came or went: the table stays as the person left it (search, sort, marks).
    if (shown && !cameBack)
        return;
    if (SelectorIndexOf(SelectedDrive) >= 0)
        LoadSelectedPod("WMDeviceChange:");
    else
        ForgetCatalogue(); // no iPod left: its songs leave the table
    DisPlaySongs(0);
    DisPlayOther();
}

// Device changes and progress go through RunHandler; finish and stop are called directly. Only
// progress returns a value other than 0: what CMProgress gives back.
platform::LRESULT TFormMain::WndProc(unsigned message, platform::WPARAM wParam,
                                     platform::LPARAM lParam) {
    switch (message) {
    case platform::WM_DEVICECHANGE:
        RunHandler(this, [&] { WMDeviceChange(wParam, lParam); });
        return 0;
    case WM_COPYPROGRESS: {
        platform::LRESULT taken = 0;
        RunHandler(this, [&] { taken = CMProgress(wParam, lParam); });
        return taken;
    }
    case WM_COPYDONE:
        CMProgressFinish();
        return 0;
    case WM_COPYSTOPPED:
        CMProgressStopped();
        return 0;
    default:
        return 0;
    }
}

// The picture frames' saved visibility decides their controls' visibility too. isVisibleTo(this)
// is used because the window is not shown yet, and isVisible would be false. Saved column widths
// are appended to ColumnWidths. A read failure is logged and leaves the remaining controls as they
// were.
void TFormMain::ReadIniFile() {
    try {
        const TWindowLayout layout = TLayoutFile(Settings.AppDir).Read();
        iPodSelector->setVisible(layout.iPodSelector);
        iPodSelectorCom->setVisible(iPodSelector->isVisibleTo(this));
        Image3->setVisible(iPodSelector->isVisibleTo(this));
        SearchBox->setVisible(layout.SearchBox);
        Edit1->setVisible(SearchBox->isVisibleTo(this));
        Image4->setVisible(SearchBox->isVisibleTo(this));
        ArtistList->setVisible(layout.ArtistList);
        AlbumList->setVisible(layout.AlbumList);
        FileTypeList->setVisible(layout.FileTypeList);
        ColumnWidths->insert(ColumnWidths->end(), layout.ColumnWidths.begin(),
                             layout.ColumnWidths.end());
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("ReadIniFile:") + error.what());
    }
}

// Writes back the same visibility flags, plus TLayoutFile::ColumnCount song-table column widths as
// text, into the file under Settings.AppDir.
void TFormMain::WriteIniFile() {
    try {
        TWindowLayout layout;
        layout.iPodSelector = iPodSelector->isVisibleTo(this);
        layout.SearchBox = SearchBox->isVisibleTo(this);
        layout.ArtistList = ArtistList->isVisibleTo(this);
        layout.AlbumList = AlbumList->isVisibleTo(this);
        layout.FileTypeList = FileTypeList->isVisibleTo(this);
        for (int col = 0; col < TLayoutFile::ColumnCount; ++col)
            layout.ColumnWidths.push_back(std::to_string(AdvStringGridSong->ColWidths(col)));
        TLayoutFile(Settings.AppDir).Write(layout);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("WriteIniFile:") + error.what());
    }
}
