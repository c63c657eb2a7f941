/*
 * Builds a skinned options dialog over the main window and keeps it in step with that window's
 * state. Each non-spontaneous showing reloads the song grid's column widths and the module panes'
 * visibility into two check lists, and copies the flags handed in through the setters into the
 * checkboxes. Ticks in either check list change the main window at once. The general and copying
 * flags reach the main window only when Save pushes them back through its setters. The setters
 * must therefore be called before each showing, because FormShow reads the stored copies and not
 * the main window.
 */
#include "app/FrmOption.h"

#include "app/FrmMain.h"
#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/SkinnedWindow.h"
#include "app/component/SunCheckListBox.h"
#include "app/component/SunImage.h"
#include "app/component/XP_Button.h"
#include "app/component/XP_ButtonSmall.h"
#include "app/component/XP_GroupBox.h"
#include "app/product_addresses.h"
#include "app/storage/error_log.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <array>
#include <exception>
#include <string>
#include <vector>

namespace {

// Fill, border and caption colours shared by the three group boxes that MakeGroupBox builds.
const QColor BoxColor(224, 224, 224);
const QColor BoxBorderColor(160, 160, 164);
const QColor BoxCaptionColor(0, 0, 0);
// Width given to every ticked column when the column list is applied, so a column's own earlier
// width is not kept.
constexpr int ShownColumnWidth = 80;

// The frame of this window, as placed at design time.
constexpr std::array<SkinPiece, 10> FramePieces = {{
    {"SunImage3", 0, 0, 6, 78, "FRAME_TOPLEFT", false},
    {"SunImage1", 6, 0, 484, 78, "FRAME_TOP", true},
    {"SunImage4", 490, 0, 6, 78, "FRAME_TOPRIGHT", false},
    {"SunImage2", 34, 30, 239, 22, "PRODUCT_TITLE", false},
    {"SunImage9", 0, 45, 3, 300 + TFormOption::CopyingBoxShare, "FRAME_LEFT", true},
    {"SunImage10", 493, 45, 3, 300 + TFormOption::CopyingBoxShare, "FRAME_RIGHT", true},
    {"ImageB1", 0, 345 + TFormOption::CopyingBoxShare, 6, 33, "FRAME_BOTTOMLEFT", false},
    {"ImageB2", 6, 345 + TFormOption::CopyingBoxShare, 484, 33, "FRAME_BOTTOM", true},
    {"ImageB3", 490, 345 + TFormOption::CopyingBoxShare, 6, 33, "FRAME_BOTTOMRIGHT", false},
    {"Image1", 24, 345 + TFormOption::CopyingBoxShare, 185, 32, "PRODUCT_NAME", false},
}};

// Index order must match the cases of ModuleControls and the rows of the module check list, since
// all three are matched by the same index.
constexpr std::array<const char*, 5> ModuleNames = {"iPod Selector", "Search Box", "Artist List",
                                                    "Album List", "FileType List"};

// The main-window controls each module item shows or hides; the first one tells whether the
// module is shown.
std::vector<QWidget*> ModuleControls(TFormMain& main, int module) {
    // Any index past 3 falls to the default, so only indices 0 to 4 give distinct modules,
    // matching the five names.
    switch (module) {
    case 0:
        // The first control listed for each module is the one FormShow tests to decide whether the
        // module's box starts ticked.
        return {main.iPodSelector, main.iPodSelectorCom, main.Image3};
    case 1:
        return {main.SearchBox, main.Edit1, main.Image4};
    case 2:
        return {main.ArtistList};
    case 3:
        return {main.AlbumList};
    default:
        return {main.FileTypeList};
    }
}

TXP_GroupBox* MakeGroupBox(const QString& caption, const QRect& place, QWidget* parent) {
    auto* box = new TXP_GroupBox(caption, parent);
    box->setGeometry(place);
    box->SetColor(BoxColor);
    box->SetBorderColor(BoxBorderColor);
    box->SetCaptionColor(BoxCaptionColor);
    return box;
}

// The list takes its box's colour so it blends in, and its border uses the same grey as BoxColor.
TSunCheckListBox* MakeCheckList(const QRect& place, TXP_GroupBox* box) {
    auto* list = new TSunCheckListBox(box);
    list->setGeometry(place);
    list->SetColor(box->Color());
    list->SetBorderColor(QColor(224, 224, 224));
    return list;
}

// Only a position is given; adjustSize then sizes the label to its text.
QLabel* MakeLabel(const QString& text, QPoint place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->move(place);
    label->adjustSize();
    return label;
}

TXP_Button* MakeButton(const QString& caption, const QRect& place, QWidget* parent) {
    auto* button = new TXP_Button(caption, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

// skin_ must exist before CreateSkin and CreateControls, because both place pieces and title
// buttons through it. The rounded region in FormCreate is applied last, after the size is fixed
// and the frame is built.
TFormOption::TFormOption(TFormMain& main) : QDialog(&main), main_(main) {
    setWindowTitle("Options Setting");
    setFixedSize(DesignWidth, DesignHeight);
    skin_ = new SkinnedWindow(*this);
    CreateSkin();
    CreateControls();
    FormCreate();
}

void TFormOption::CreateSkin() {
    // Entry i receives FramePieces[i], so both arrays must list the pieces in the same order, or a
    // member will point at the wrong piece.
    std::array<TSunImage**, FramePieces.size()> pieces = {
        &SunImage3,  &SunImage1, &SunImage4, &SunImage2, &SunImage9,
        &SunImage10, &ImageB1,   &ImageB2,   &ImageB3,   &Image1};
    for (std::size_t i = 0; i < FramePieces.size(); ++i) {
        *pieces[i] = skin_->PlacePiece(FramePieces[i]);
        // Every frame piece becomes a drag handle, so pressing on any of them and moving drags the
        // window.
        skin_->BindDrag(*pieces[i]);
    }
    skin_->OnDragMouseMove = [this](QMouseEvent* event) { SunImage1MouseMove(event); };
}

void TFormOption::CreateControls() {
    // The left box holds two side-by-side check lists: modules on the left, song columns on the
    // right.
    XP_GroupBox1 = MakeGroupBox("Display", QRect(16, 88, 217, 201), this);
    Label1 = MakeLabel("Modules Display", QPoint(16, 24), XP_GroupBox1);
    Label2 = MakeLabel("Colums Display", QPoint(120, 24), XP_GroupBox1);
    SunCheckListBoxModule = MakeCheckList(QRect(8, 48, 97, 145), XP_GroupBox1);
    SunCheckListBoxCols = MakeCheckList(QRect(104, 48, 105, 145), XP_GroupBox1);
    // These callbacks apply each tick to the main window at once. Cancel does not undo them.
    SunCheckListBoxModule->OnClickCheck = [this] { SunCheckListBoxModuleClickCheck(); };
    SunCheckListBoxCols->OnClickCheck = [this] { SunCheckListBoxColsClickCheck(); };

    XP_GroupBox2 = MakeGroupBox("General Options", QRect(240, 88, 217, 201), this);
    PlaySong = new QCheckBox("Double Click to Play Song.", XP_GroupBox2);
    PlaySong->setGeometry(24, 66, 153, 17);
    OverWrite = new QCheckBox("Always Overwrite Exist File.", XP_GroupBox2);
    OverWrite->setGeometry(24, 96, 169, 17);
    SortFolders = new QCheckBox("Sort into artist and album folders.", XP_GroupBox2);
    SortFolders->setGeometry(24, 126, 185, 17);
    SaveAlbumCovers = new QCheckBox("Save album covers.", XP_GroupBox2);
    SaveAlbumCovers->setGeometry(24, 156, 185, 17);

    // The copy options' texts are too long for the general box; they get the window's width.
    XP_GroupBox3 = MakeGroupBox("Copying", QRect(16, 297, 441, CopyingBoxShare - 8), this);
    UpdateOnlyBox =
        new QCheckBox("Copy only songs that are not in the destination yet.", XP_GroupBox3);
    UpdateOnlyBox->setGeometry(24, 22, 400, 17);
    WritePlaylistsBox = new QCheckBox("Write the iPod's playlists beside the songs.", XP_GroupBox3);
    WritePlaylistsBox->setGeometry(24, 42, 400, 17);
    WriteTagsBox = new QCheckBox("Write the iPod's song details into the copies.", XP_GroupBox3);
    WriteTagsBox->setGeometry(24, 62, 400, 17);

    // With CopyingBoxShare at 90, the buttons sit at y 391 to 419, below the copying box, which
    // ends at 297 + 82 = 379. The bottom frame starts at 345 + 90 = 435, and the window is 379 +
    // 90 = 469 high, which is 435 + 33 + 1.
    constexpr int buttonTop = 301 + CopyingBoxShare;
    XP_Button2 = MakeButton("Restore Default", QRect(144, buttonTop, 89, 28), this);
    OpenDir = MakeButton("Save", QRect(255, buttonTop, 89, 28), this);
    XP_Button1 = MakeButton("Cancel", QRect(359, buttonTop, 89, 28), this);
    // OpenDir is the Save button; XP_Button2 restores defaults and XP_Button1 cancels.
    connect(XP_Button2, &TXP_Button::clicked, this, [this] { XP_Button2Click(); });
    connect(OpenDir, &TXP_Button::clicked, this, [this] { OpenDirClick(); });
    connect(XP_Button1, &TXP_Button::clicked, this, [this] { XP_Button1Click(); });

    // The title buttons are laid out from x 405, and the skin gets the home page address along
    // with them.
    const auto titleButtons =
        skin_->PlaceTitleButtons(405, QString::fromStdString(HomePageAddress()));
    XP_ButtonSmall1 = titleButtons.minimize;
    XP_ButtonSmall3 = titleButtons.close;
    XP_ButtonSmall2 = titleButtons.help;
    connect(XP_ButtonSmall1, &TXP_Button::clicked, this, [this] { XP_ButtonSmall1Click(); });
    connect(XP_ButtonSmall3, &TXP_Button::clicked, this, [this] { XP_ButtonSmall3Click(); });
    connect(XP_ButtonSmall2, &TXP_Button::clicked, this, [this] { XP_ButtonSmall2Click(); });

    // Tab moves from Restore Default to Save to Cancel.
    setTabOrder(XP_Button2, OpenDir);
    setTabOrder(OpenDir, XP_Button1);
}

void TFormOption::FormCreate() {
    skin_->SetRoundedRegion();
}

// Blocks until the dialog closes and returns exec's result code.
int TFormOption::ShowModal() {
    return exec();
}

void TFormOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only a show made by the program reloads state and re-centres the window.
    if (!event->spontaneous())
        FormShow();
}

void TFormOption::keyPressEvent(QKeyEvent* event) {
    // No button of this window answers Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event stops QDialog's default Escape handling, which would reject and
        // close the dialog. Escape with any modifier still goes through to QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormOption::FormShow() {
    try {
        SunCheckListBoxCols->clear();
        TITunesStringGrid& songs = *main_.AdvStringGridSong;
        // Column 0 of the song grid gets no list item, so item k stands for grid column k + 1. A
        // grid with 4 columns gives 3 items, from the header texts in row 0. An item starts ticked
        // when its column is wider than 0.
        for (int column = 1; column < songs.ColCount(); ++column) {
            SunCheckListBoxCols->AddItem(QString::fromStdString(songs.GetCell(column, 0)));
            SunCheckListBoxCols->SetChecked(column - 1, songs.ColWidths(column) > 0);
        }

        SunCheckListBoxModule->clear();
        for (int module = 0; module < static_cast<int>(ModuleNames.size()); ++module) {
            SunCheckListBoxModule->AddItem(QString::fromLatin1(ModuleNames[module]));
            QWidget* first = ModuleControls(main_, module).front();
            // isVisibleTo checks the control's own state relative to the main window, so the tick
            // is right even if the main window itself is hidden.
            SunCheckListBoxModule->SetChecked(module, first->isVisibleTo(&main_));
        }

        // The checkboxes show the copies handed in by the setters, not live values from the main
        // window.
        OverWrite->setChecked(OverwriteExisting);
        PlaySong->setChecked(PlayOnDoubleClick);
        SortFolders->setChecked(SortIntoFolders);
        UpdateOnlyBox->setChecked(UpdateOnly);
        WritePlaylistsBox->setChecked(WritePlaylists);
        WriteTagsBox->setChecked(WriteTags);
        SaveAlbumCovers->setChecked(SaveCovers);

        // Centres the dialog on the main window. For a main window at x 100 that is 800 wide, x is
        // 100 + (800 - 497) / 2 = 251.
        move(main_.x() + (main_.width() - width()) / 2,
             main_.y() + (main_.height() - height()) / 2);
        // Focus starts on Cancel, so Enter does not save by accident.
        XP_Button1->setFocus();
    } catch (const std::exception& error) {
        // Any exception is logged and the dialog still shows with whatever was filled in so far.
        TLogClass::WriteErrorLog(std::string("AdvStringGridFileTypeClick:") + error.what());
    }
}

void TFormOption::SunCheckListBoxColsClickCheck() {
    try {
        // Each item rewrites its column, item i to column i + 1. Ticked columns become 80 wide,
        // including ones that were already visible. Unticked columns get width 0, which FormShow
        // later reads as hidden.
        for (int item = 0; item < SunCheckListBoxCols->count(); ++item)
            main_.AdvStringGridSong->SetColWidths(
                item + 1, SunCheckListBoxCols->Checked(item) ? ShownColumnWidth : 0);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("SunCheckListBoxColsClickCheck:") + error.what());
    }
}

void TFormOption::SunCheckListBoxModuleClickCheck() {
    try {
        for (int module = 0; module < static_cast<int>(ModuleNames.size()); ++module) {
            const bool shown = SunCheckListBoxModule->Checked(module);
            // All controls of a module are shown or hidden together. ArrangePanes then lets the
            // main window lay out its panes again around the new set.
            for (QWidget* control : ModuleControls(main_, module))
                control->setVisible(shown);
        }
        main_.ArrangePanes();
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("SunCheckListBoxColsClickCheck:") + error.what());
    }
}

void TFormOption::OpenDirClick() {
    // Only the main window receives the choices. The dialog's own stored copies stay as they were
    // until the setters are called again.
    main_.SetPlayOnDoubleClick(PlaySong->isChecked());
    main_.SetOverwriteExisting(OverWrite->isChecked());
    main_.SetSortIntoFolders(SortFolders->isChecked());
    main_.SetUpdateOnly(UpdateOnlyBox->isChecked());
    main_.SetWritePlaylists(WritePlaylistsBox->isChecked());
    main_.SetWriteTags(WriteTagsBox->isChecked());
    main_.SetSaveCovers(SaveAlbumCovers->isChecked());
    close();
}

void TFormOption::XP_Button1Click() {
    // Closes without pushing the flags. Column and module changes made in the lists are already
    // applied and remain.
    close();
}

void TFormOption::XP_Button2Click() {
    // Defaults: overwrite on, every other flag off. These reach the main window only if Save
    // follows.
    OverWrite->setChecked(true);
    PlaySong->setChecked(false);
    SortFolders->setChecked(false);
    UpdateOnlyBox->setChecked(false);
    WritePlaylistsBox->setChecked(false);
    WriteTagsBox->setChecked(false);
    SaveAlbumCovers->setChecked(false);
    for (int item = 0; item < SunCheckListBoxCols->count(); ++item)
        SunCheckListBoxCols->SetChecked(item, true);
    for (int item = 0; item < SunCheckListBoxModule->count(); ++item)
        SunCheckListBoxModule->SetChecked(item, true);
    // Every module and column is ticked, then both handlers apply them at once. As a result, every
    // column becomes 80 wide.
    SunCheckListBoxModuleClickCheck();
    SunCheckListBoxColsClickCheck();
}

void TFormOption::XP_ButtonSmall1Click() {
    // Minimises the whole application, not just this dialog.
    SkinnedWindow::MinimizeApplication();
}

void TFormOption::XP_ButtonSmall3Click() {
    close();
}

void TFormOption::XP_ButtonSmall2Click() {
    // Opens the support page, with the main window as the parent.
    SkinnedWindow::OpenAddress(&main_, SupportPageAddress());
}

void TFormOption::SunImage1MouseMove(QMouseEvent*) {
    // Called from any bound frame piece; the skin moves the window with the mouse.
    skin_->MoveWindow();
}
