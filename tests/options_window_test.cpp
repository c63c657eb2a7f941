/*
 * Drives the options window against a real main window through the fixture: each test builds the
 * window, shows it the way the main window's Options button does, then clicks, types and moves the
 * mouse as a person would. The checks follow one path: the window copies the main window's
 * settings when shown, ticking a column or pane applies it to the main window at once, and the
 * general options reach the main window only through the Save button. Tests that end the run with
 * Stop read back what was written to the layout file and registry, and some start a second run to
 * see it loaded again.
 */
#include "app/FrmOption.h"

#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/SkinnedWindow.h"
#include "app/component/SunCheckListBox.h"
#include "app/component/SunImage.h"
#include "app/component/XP_Button.h"
#include "app/component/XP_ButtonSmall.h"
#include "app/component/XP_GroupBox.h"
#include "app/product_addresses.h"
#include "app/storage/layout_file.h"
#include "platform/registry.h"
#include "tests/support/main_window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWindow>
#include <gmock/gmock.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using testsupport::MainWindowFixture;

// Index of "Album List" in the pane check list, whose items run iPod Selector, Search Box, Artist
// List, Album List, FileType List.
constexpr int ModuleAlbum = 3;

// Each test gets a started main window and a fresh, unshown options window built on it; nothing
// from one showing carries into another test.
class OptionsWindowTest : public MainWindowFixture {
protected:
    // The options window is built before any test code runs, so tests that inspect layout or
    // defaults can do so without showing it.
    void SetUp() override {
        InstallSettings(false, true);
        main = &Start();
        options = std::make_unique<TFormOption>(*main);
    }

    // The options window is released first and the fixture's own teardown runs after it, the same
    // order the tests use before Stop.
    void TearDown() override {
        options.reset();
        MainWindowFixture::TearDown();
    }

    // As the main window's "Options" button does, but without blocking the test.
    void Open() {
        // The options window holds its own copies of these seven settings, and a showing starts
        // from whatever is copied here, so this must come before show.
        options->SetOverwriteExisting(main->Settings.OverwriteExisting);
        options->SetPlayOnDoubleClick(main->Settings.PlayOnDoubleClick);
        options->SetSortIntoFolders(main->Settings.SortIntoFolders);
        options->SetUpdateOnly(main->Settings.UpdateOnly);
        options->SetWritePlaylists(main->Settings.WritePlaylists);
        options->SetWriteTags(main->Settings.WriteTags);
        options->SetSaveCovers(main->Settings.SaveCovers);
        options->show();
        // An ASSERT in a helper only leaves the helper; the calling test goes on even if the
        // window never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options.get()));
    }

    // Builds the same style option the list would use to paint the item and asks the style where
    // its check indicator sits, so the click lands on the box in viewport coordinates whatever
    // style is active.
    static QPoint CheckBoxOf(TSunCheckListBox* list, int item) {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(list->item(item));
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = list->item(item)->text();
        return list->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list->viewport())
            .center();
    }

    // What a person does: a click on the item's check box.
    static void ClickCheck(TSunCheckListBox* list, int item) {
        // The point is relative to the viewport, not the list itself, because that is where
        // CheckBoxOf measured it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, item));
    }

    static std::vector<std::string> Texts(TSunCheckListBox* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }

    // One character per item, 'x' for ticked and '-' for cleared; for example "xx-xx" means only
    // the third item is cleared.
    static std::string Ticks(TSunCheckListBox* list) {
        std::string ticks;
        for (int i = 0; i < list->count(); ++i)
            ticks += list->Checked(i) ? 'x' : '-';
        return ticks;
    }

    // Column 0 is left out, so element i is column i + 1 and lines up with item i of the column
    // check list.
    std::vector<int> SongColumnWidths() const {
        std::vector<int> widths;
        for (int col = 1; col < main->AdvStringGridSong->ColCount(); ++col)
            widths.push_back(main->AdvStringGridSong->ColWidths(col));
        return widths;
    }

    // Visible relative to the main window, so a control counts as hidden if it or any parent
    // between it and the main window is hidden.
    bool Shown(QWidget* control) const { return control->isVisibleTo(main); }

    TFormMain* main = nullptr;
    std::unique_ptr<TFormOption> options;
};


} // namespace

TEST_F(OptionsWindowTest, IsTheSkinnedBorderlessWindowOfItsDesign) {
    EXPECT_EQ(options->windowTitle(), "Options Setting");
    EXPECT_EQ(options->size(), QSize(497, 469)); // 379 and the "Copying" box
    EXPECT_TRUE(options->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(options->palette().color(QPalette::Window), QColor(224, 224, 224));
    EXPECT_EQ(options->mask(), SkinnedWindow::RoundRectRegion(497, 469, 6, 6));

    EXPECT_EQ(options->SunImage2->geometry(), QRect(34, 30, 239, 22));
    EXPECT_EQ(options->SunImage2->Picture().size(), QSize(239, 22));
    EXPECT_EQ(options->SunImage9->geometry(), QRect(0, 45, 3, 390));
    EXPECT_TRUE(options->SunImage9->Stretch());
    EXPECT_EQ(options->ImageB3->geometry(), QRect(490, 435, 6, 33));
    EXPECT_FALSE(options->ImageB3->Stretch());

    const std::vector<std::pair<TXP_ButtonSmall*, QString>> titleButtons = {
        {options->XP_ButtonSmall1, "Minimize"},
        {options->XP_ButtonSmall3, "Close"},
        {options->XP_ButtonSmall2, QString::fromStdString(HomePageAddress())}};
    // The three title-bar buttons sit 24 pixels apart: left edges 405, 429 and 453.
    int left = 405;
    for (const auto& [button, hint] : titleButtons) {
        EXPECT_EQ(button->geometry(), QRect(left, 10, 18, 18));
        EXPECT_EQ(button->Hint(), hint);
        EXPECT_TRUE(button->toolTip().isEmpty()) << "hints are never shown";
        left += 24;
    }
    EXPECT_EQ(options->XP_Button2->text(), "Restore Default");
    EXPECT_EQ(options->OpenDir->geometry(), QRect(255, 391, 89, 28));
    EXPECT_EQ(options->XP_GroupBox3->geometry(), QRect(16, 297, 441, 82));
    EXPECT_EQ(options->XP_GroupBox3->Caption(), "Copying");
    EXPECT_EQ(options->Label2->text(), "Colums Display");
    EXPECT_EQ(options->SunCheckListBoxCols->geometry(), QRect(104, 48, 105, 145));
    EXPECT_EQ(options->SunCheckListBoxCols->parentWidget(), options->XP_GroupBox1);
    EXPECT_EQ(options->OverWrite->parentWidget(), options->XP_GroupBox2);
}

TEST_F(OptionsWindowTest, ShowingListsWhatTheMainWindowShowsNow) {
    // Item i of the column list maps to song-table column i + 1, so column 3 at width 0 shows as
    // the third item cleared while column 1 at 150 stays ticked.
    main->AdvStringGridSong->SetColWidths(3, 0); // Album dragged to nothing
    main->AdvStringGridSong->SetColWidths(1, 150);
    main->ArtistList->hide();
    main->SetPlayOnDoubleClick(true);
    main->SetOverwriteExisting(false);
    main->move(101, 50);

    Open();
    EXPECT_THAT(Texts(options->SunCheckListBoxCols),
                ElementsAre("Title", "File Size", "Album", "Artist", "Genre", "Filetype", "Comment",
                            "EQSetting", "Composer", "Grouping"));
    // Only Album is cleared: a column is listed as ticked for any width above zero, not only the
    // standard 80.
    EXPECT_EQ(Ticks(options->SunCheckListBoxCols), "xx-xxxxxxx");
    EXPECT_THAT(
        Texts(options->SunCheckListBoxModule),
        ElementsAre("iPod Selector", "Search Box", "Artist List", "Album List", "FileType List"));
    EXPECT_EQ(Ticks(options->SunCheckListBoxModule), "xx-xx");
    EXPECT_TRUE(options->PlaySong->isChecked());
    EXPECT_FALSE(options->OverWrite->isChecked());
    // Centred: (704 - 497) / 2 and (499 - 469) / 2, truncated.
    EXPECT_EQ(options->pos(), main->pos() + QPoint(103, 15));
    // The window opens with focus on the Cancel button.
    EXPECT_EQ(options->focusWidget(), options->XP_Button1);
    // Filling the lists applied nothing.
    EXPECT_EQ(main->AdvStringGridSong->ColWidths(1), 150);
    EXPECT_FALSE(Shown(main->ArtistList));

    // The next showing starts afresh from the main window.
    options->close();
    // Widths and panes are changed behind a closed window; the ticks below show the next Open read
    // them anew rather than keeping the earlier state.
    main->AdvStringGridSong->SetColWidths(3, 80);
    main->ArtistList->show();
    Open();
    EXPECT_EQ(Ticks(options->SunCheckListBoxCols), "xxxxxxxxxx");
    EXPECT_EQ(Ticks(options->SunCheckListBoxModule), "xxxxx");
}

TEST_F(OptionsWindowTest, AnyColumnClickSetsEveryColumnTo80Or0) {
    main->AdvStringGridSong->SetColWidths(1, 150);
    const QRect table = main->AdvStringGridSong->geometry();
    Open();
    // Item 2 is Album, column 3 of the song table.
    ClickCheck(options->SunCheckListBoxCols, 2); // Album cleared
    // Column 1 was 150 and is now 80: a click rewrites every column from the ticks, not only the
    // clicked one.
    EXPECT_THAT(SongColumnWidths(), ElementsAre(80, 80, 0, 80, 80, 80, 80, 80, 80, 80));
    EXPECT_EQ(main->AdvStringGridSong->geometry(), table);

    main->AdvStringGridSong->SetColWidths(4, 200);
    options->SunCheckListBoxCols->setCurrentRow(2);
    // The keyboard toggle reaches the same handler as the mouse, so column 4 set to 200 just
    // before is reset to 80 as well.
    QTest::keyClick(options->SunCheckListBoxCols, Qt::Key_Space); // Album ticked again
    EXPECT_THAT(SongColumnWidths(), ElementsAre(80, 80, 80, 80, 80, 80, 80, 80, 80, 80));
}

TEST_F(OptionsWindowTest, ModuleClickSetsEveryGroupAndArrangesThePanes) {
    Open();
    // Item 0 controls three widgets together, all hidden by the one click, while the next group
    // stays shown.
    ClickCheck(options->SunCheckListBoxModule, 0); // iPod Selector cleared
    for (QWidget* control :
         {static_cast<QWidget*>(main->iPodSelector), static_cast<QWidget*>(main->iPodSelectorCom),
          static_cast<QWidget*>(main->Image3)})
        EXPECT_FALSE(Shown(control));
    EXPECT_TRUE(Shown(main->SearchBox));
    EXPECT_TRUE(Shown(main->Edit1));

    // A group hidden behind the window's back is shown again by any click, as listed.
    main->Image4->hide();
    // The click is on an unrelated item, yet every group is set again from the ticks, so Image4
    // reappears while the album pane goes.
    ClickCheck(options->SunCheckListBoxModule, ModuleAlbum);
    EXPECT_TRUE(Shown(main->Image4));
    EXPECT_FALSE(Shown(main->AlbumList));
    // With the album pane cleared, the artist list sits at x 243, one 219-pixel step right of the
    // table's left edge at 24.
    EXPECT_EQ(main->ArtistList->geometry(), QRect(24 + 219, 88, 217, 80));
}

TEST_F(OptionsWindowTest, AlbumPaneClearedThenCancelStaysHiddenAndIsSavedHidden) {
    Open();
    ClickCheck(options->SunCheckListBoxModule, ModuleAlbum);
    // XP_Button1 is Cancel; it closes the window but does not undo a pane change, because panes
    // were applied at the click.
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());
    EXPECT_FALSE(Shown(main->AlbumList));

    options.reset();
    Stop();
    // The layout file is written when the main window stops, so it can only be read after Stop.
    const TWindowLayout saved = TLayoutFile("c:\\app").Read();
    EXPECT_FALSE(saved.AlbumList);
    EXPECT_TRUE(saved.ArtistList);
}

TEST_F(OptionsWindowTest, TitleBarCloseKeepsPanesAndColumnsForTheLayoutFileButNotTheOptions) {
    Open();
    ClickCheck(options->SunCheckListBoxModule, 1); // Search Box cleared
    ClickCheck(options->SunCheckListBoxCols, 5);   // Filetype cleared
    QTest::mouseClick(options->PlaySong, Qt::LeftButton);
    QTest::mouseClick(options->OverWrite, Qt::LeftButton);
    // XP_ButtonSmall3 is the title-bar close, which behaves as Cancel here.
    QTest::mouseClick(options->XP_ButtonSmall3, Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());

    options.reset();
    Stop();
    const TWindowLayout saved = TLayoutFile("c:\\app").Read();
    EXPECT_FALSE(saved.SearchBox);
    EXPECT_TRUE(saved.iPodSelector);
    // Eleven entries: the layout keeps column 0 as well, stored at 0, and Filetype, item 5, is
    // column 6.
    EXPECT_THAT(saved.ColumnWidths,
                ElementsAre("0", "80", "80", "80", "80", "80", "0", "80", "80", "80", "80"));
    auto& registry = platform::CurrentUser();
    // The two checkbox clicks were dropped by the close, so the registry holds the values from
    // before them: play on double click off, overwrite on.
    EXPECT_EQ(registry.QueryValue("Software\\Quillmere", "DBClickPlaySong")->AsDword(), 0u);
    EXPECT_EQ(registry.QueryValue("Software\\Quillmere", "OverWriteExistFile")->AsDword(), 1u);
}

TEST_F(OptionsWindowTest, WithoutPanesTheSongTableMovesUpAndBack) {
    Open();
    for (const int module : {2, 3, 4})
        ClickCheck(options->SunCheckListBoxModule, module);
    // With the artist, album and file type panes cleared the table rises to y 88; re-ticking one
    // pane puts it at y 174 with 237 height, and the bottom stays at 411 in both cases (88 + 323,
    // 174 + 237).
    EXPECT_EQ(main->AdvStringGridSong->geometry(), QRect(24, 88, 660, 323));
    ClickCheck(options->SunCheckListBoxModule, 4); // FileType List ticked
    EXPECT_EQ(main->AdvStringGridSong->geometry(), QRect(24, 174, 660, 237));
    EXPECT_TRUE(Shown(main->FileTypeList));
}

TEST_F(OptionsWindowTest, RestoreDefaultAppliesPanesAndColumnsButNotTheGeneralOptions) {
    main->SetPlayOnDoubleClick(true);
    main->SetOverwriteExisting(false);
    main->AdvStringGridSong->SetColWidths(5, 0);
    main->AdvStringGridSong->SetColWidths(1, 150);
    main->AlbumList->hide();
    main->SearchBox->hide();
    Open();

    // Restore Default keeps the window open, sets the window's own general checkboxes to their
    // defaults and applies panes and columns to the main window at once.
    QTest::mouseClick(options->XP_Button2, Qt::LeftButton);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(options->PlaySong->isChecked());
    EXPECT_TRUE(options->OverWrite->isChecked());
    EXPECT_EQ(Ticks(options->SunCheckListBoxCols), "xxxxxxxxxx");
    EXPECT_EQ(Ticks(options->SunCheckListBoxModule), "xxxxx");
    EXPECT_THAT(SongColumnWidths(), ElementsAre(80, 80, 80, 80, 80, 80, 80, 80, 80, 80));
    EXPECT_TRUE(Shown(main->AlbumList));
    EXPECT_TRUE(Shown(main->Edit1));
    EXPECT_EQ(main->AlbumList->geometry(), QRect(24, 88, 217, 80));

    // Cancel then leaves the main window's general settings as they were but cannot take back the
    // panes already applied.
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton);
    EXPECT_TRUE(main->Settings.PlayOnDoubleClick);
    EXPECT_FALSE(main->Settings.OverwriteExisting);
    EXPECT_TRUE(Shown(main->AlbumList));
}

TEST_F(OptionsWindowTest, SaveHandsTheTwoOptionsToTheMainWindowCancelDropsThem) {
    Open();
    QTest::mouseClick(options->PlaySong, Qt::LeftButton);
    QTest::mouseClick(options->OverWrite, Qt::LeftButton);
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton); // Cancel
    EXPECT_FALSE(main->Settings.PlayOnDoubleClick);
    EXPECT_TRUE(main->Settings.OverwriteExisting);

    Open();
    EXPECT_FALSE(options->PlaySong->isChecked()) << "each showing starts from the copies";
    QTest::mouseClick(options->PlaySong, Qt::LeftButton);
    QTest::mouseClick(options->OverWrite, Qt::LeftButton);
    // Focus is placed on the Save button first so Return reaches it as it would for a person who
    // tabbed there.
    options->OpenDir->setFocus();
    QTest::keyClick(options->OpenDir, Qt::Key_Return); // Save
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(main->Settings.PlayOnDoubleClick);
    EXPECT_FALSE(main->Settings.OverwriteExisting);
}

TEST_F(OptionsWindowTest, SortingIntoFoldersIsAThirdGeneralOptionThatBehavesAsTheOthers) {
    EXPECT_EQ(options->SortFolders->text(), "Sort into artist and album folders.");
    EXPECT_EQ(options->SortFolders->parentWidget(), options->XP_GroupBox2);
    // The checkbox is laid out within the general group box below the other general options.
    EXPECT_EQ(options->SortFolders->geometry(), QRect(24, 126, 185, 17));
    EXPECT_LE(options->SortFolders->sizeHint().width(), 185) << "its text shows whole";
    EXPECT_FALSE(main->Settings.SortIntoFolders) << "off by default";

    Open();
    EXPECT_FALSE(options->SortFolders->isChecked());
    // Cancel drops the tick, Save keeps it, and Restore Default only changes the window until Save
    // is pressed.
    QTest::mouseClick(options->SortFolders, Qt::LeftButton);
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton); // Cancel
    EXPECT_FALSE(main->Settings.SortIntoFolders);

    Open();
    EXPECT_FALSE(options->SortFolders->isChecked()) << "each showing starts from the copies";
    QTest::mouseClick(options->SortFolders, Qt::LeftButton);
    QTest::mouseClick(options->OpenDir, Qt::LeftButton); // Save
    EXPECT_TRUE(main->Settings.SortIntoFolders);

    Open();
    EXPECT_TRUE(options->SortFolders->isChecked());
    QTest::mouseClick(options->XP_Button2, Qt::LeftButton); // Restore Default
    EXPECT_FALSE(options->SortFolders->isChecked());
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton);
    EXPECT_TRUE(main->Settings.SortIntoFolders) << "defaults reach the main window by Save only";

    // Written when the main window closes, read back by the next run.
    options.reset();
    Stop();
    // The value written for a saved setting is 1; Start then builds a second main window that must
    // read it back.
    EXPECT_EQ(
        platform::CurrentUser().QueryValue("Software\\Quillmere", "SortIntoFolders")->AsDword(),
        1u);
    EXPECT_TRUE(Start().Settings.SortIntoFolders);
}

TEST_F(OptionsWindowTest, TheCopyOptionsAreTickedSavedAndRestoredAsTheOthers) {
    struct Box {
        // Pointer to the checkbox member, so one table drives all three boxes through
        // options.get()->*box.
        QCheckBox* TFormOption::*box;
        const char* text;
        int top;
        // Pointer to the matching TSettingsStore flag, read on main->Settings; value is its
        // registry value name.
        bool TSettingsStore::*setting;
        const char* value;
    };
    // The three boxes are stacked in the copying group box 20 pixels apart: tops 22, 42 and 62.
    const Box boxes[] = {
        {&TFormOption::UpdateOnlyBox, "Copy only songs that are not in the destination yet.", 22,
         &TSettingsStore::UpdateOnly, "UpdateOnly"},
        {&TFormOption::WritePlaylistsBox, "Write the iPod's playlists beside the songs.", 42,
         &TSettingsStore::WritePlaylists, "WritePlaylists"},
        {&TFormOption::WriteTagsBox, "Write the iPod's song details into the copies.", 62,
         &TSettingsStore::WriteTags, "WriteTags"},
    };
    for (const Box& item : boxes) {
        SCOPED_TRACE(item.value);
        QCheckBox* box = options.get()->*item.box;
        EXPECT_EQ(box->text(), item.text);
        EXPECT_EQ(box->parentWidget(), options->XP_GroupBox3);
        EXPECT_EQ(box->geometry(), QRect(24, item.top, 400, 17));
        EXPECT_LE(box->sizeHint().width(), 400) << "its text shows whole";
        EXPECT_FALSE(main->Settings.*item.setting) << "off by default";
    }

    Open();
    for (const Box& item : boxes)
        QTest::mouseClick(options.get()->*item.box, Qt::LeftButton);
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton); // Cancel
    for (const Box& item : boxes)
        EXPECT_FALSE(main->Settings.*item.setting) << item.value;

    // Each box alone reaches its own setting.
    for (const Box& item : boxes) {
        Open();
        // Earlier rounds saved earlier boxes, yet each box still opens unticked until its own
        // Save.
        EXPECT_FALSE((options.get()->*item.box)->isChecked())
            << "each showing starts from the copies";
        QTest::mouseClick(options.get()->*item.box, Qt::LeftButton);
        QTest::mouseClick(options->OpenDir, Qt::LeftButton); // Save
        EXPECT_TRUE(main->Settings.*item.setting) << item.value;
        for (const Box& other : boxes) {
            // Entries of one array compare by position, so this checks only the boxes still to
            // come in the loop, which must stay off; the earlier ones were already saved on.
            if (&other > &item) {
                EXPECT_FALSE(main->Settings.*other.setting) << other.value;
            }
        }
    }

    Open();
    // Restore Default clears all three in the window; Cancel then keeps the saved values, so each
    // is still 1 at Stop.
    QTest::mouseClick(options->XP_Button2, Qt::LeftButton); // Restore Default
    for (const Box& item : boxes)
        EXPECT_FALSE((options.get()->*item.box)->isChecked()) << item.value;
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton);

    // Written when the main window closes, read back by the next run.
    options.reset();
    Stop();
    for (const Box& item : boxes) {
        EXPECT_EQ(platform::CurrentUser().QueryValue("Software\\Quillmere", item.value)->AsDword(),
                  1u)
            << item.value;
    }
    // A second run reads the saved flags back from the registry.
    TFormMain& next = Start();
    for (const Box& item : boxes)
        EXPECT_TRUE(next.Settings.*item.setting) << item.value;
}

TEST_F(OptionsWindowTest, SavingAlbumCoversIsAGeneralOptionOffByDefault) {
    EXPECT_EQ(options->SaveAlbumCovers->text(), "Save album covers.");
    EXPECT_EQ(options->SaveAlbumCovers->parentWidget(), options->XP_GroupBox2);
    // Placed 30 pixels below the folder-sorting box within the same group box.
    EXPECT_EQ(options->SaveAlbumCovers->geometry(), QRect(24, 156, 185, 17));
    EXPECT_LE(options->SaveAlbumCovers->sizeHint().width(), 185) << "its text shows whole";
    EXPECT_FALSE(main->Settings.SaveCovers) << "off by default";

    Open();
    EXPECT_FALSE(options->SaveAlbumCovers->isChecked());
    QTest::mouseClick(options->SaveAlbumCovers, Qt::LeftButton);
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton); // Cancel
    EXPECT_FALSE(main->Settings.SaveCovers);

    Open();
    EXPECT_FALSE(options->SaveAlbumCovers->isChecked()) << "each showing starts from the copies";
    QTest::mouseClick(options->SaveAlbumCovers, Qt::LeftButton);
    QTest::mouseClick(options->OpenDir, Qt::LeftButton); // Save
    EXPECT_TRUE(main->Settings.SaveCovers);

    Open();
    EXPECT_TRUE(options->SaveAlbumCovers->isChecked());
    // Same rule as for the other general options: defaults change only the window, and Cancel
    // keeps the saved tick.
    QTest::mouseClick(options->XP_Button2, Qt::LeftButton); // Restore Default
    EXPECT_FALSE(options->SaveAlbumCovers->isChecked());
    QTest::mouseClick(options->XP_Button1, Qt::LeftButton);
    EXPECT_TRUE(main->Settings.SaveCovers) << "defaults reach the main window by Save only";

    options.reset();
    Stop();
    EXPECT_EQ(platform::CurrentUser().QueryValue("Software\\Quillmere", "SaveCovers")->AsDword(),
              1u);
    EXPECT_TRUE(Start().Settings.SaveCovers);
}

TEST_F(OptionsWindowTest, ModalShowingEndsWithTheTitleBarClose) {
    // Set on the window directly, without Open, so the tick seen during the modal showing comes
    // from this copy.
    options->SetPlayOnDoubleClick(true);
    bool shownDuring = false;
    bool tickedDuring = false;
    // ShowModal blocks in its own event loop, so the checks and the closing click are queued to
    // run inside that loop once it starts.
    QMetaObject::invokeMethod(
        options.get(),
        [&] {
            shownDuring = options->isVisible() && options->isModal();
            tickedDuring = options->PlaySong->isChecked();
            QTest::mouseClick(options->XP_ButtonSmall3, Qt::LeftButton);
        },
        Qt::QueuedConnection);
    options->ShowModal();
    EXPECT_TRUE(shownDuring);
    EXPECT_TRUE(tickedDuring);
    EXPECT_FALSE(options->isVisible());
    // Closing from the title bar drops the window's copy, so the main window keeps its setting
    // off.
    EXPECT_FALSE(main->Settings.PlayOnDoubleClick);
}

TEST_F(OptionsWindowTest, MinimiseWhileModalMinimisesTheWholeApplication) {
    QMetaObject::invokeMethod(
        options.get(),
        [&] {
            // Minimising while modal minimises the main window too, not the options window alone.
            QTest::mouseClick(options->XP_ButtonSmall1, Qt::LeftButton);
            EXPECT_TRUE(main->isMinimized());
            EXPECT_TRUE(options->isMinimized());
            // Calling the Cancel handler ends the modal loop so ShowModal returns and the test can
            // finish.
            options->XP_Button1Click();
        },
        Qt::QueuedConnection);
    options->ShowModal();
    EXPECT_FALSE(options->isVisible());
}

TEST_F(OptionsWindowTest, HelpOpensTheSupportPageOnceOwnedByTheMainWindow) {
    Open();
    QTest::mouseClick(options->XP_ButtonSmall2, Qt::LeftButton);
    ASSERT_EQ(ui_.shell.calls.size(), 1u);
    EXPECT_EQ(ui_.shell.calls[0].owner, main);
    // The page opened is the support page, not the home page shown as the button's hint.
    EXPECT_EQ(ui_.shell.calls[0].verb, "");
    EXPECT_EQ(ui_.shell.calls[0].file, SupportPageAddress());
    EXPECT_TRUE(options->isVisible());
}

TEST_F(OptionsWindowTest, FrameAndBackgroundDragOnEveryMoveControlsNever) {
    int moveCommands = 0;
    // The starter hook counts each request to move the window and confirms it is for the options
    // window.
    SkinnedWindow::SetMoveStarter([&](QWidget& window) {
        EXPECT_EQ(&window, options.get());
        ++moveCommands;
        return false;
    });
    Open();
    struct Place {
        const char* what;
        QWidget* widget;
        QPoint at;
        bool drags;
    };
    const std::vector<Place> places = {
        {"top band", options->SunImage1, {100, 10}, true},
        {"title picture", options->SunImage2, {5, 5}, true},
        {"left edge", options->SunImage9, {1, 100}, true},
        {"bottom band", options->ImageB2, {200, 10}, true},
        {"product name", options->Image1, {20, 10}, true},
        {"background", options.get(), {480, 200}, true},
        {"group box", options->XP_GroupBox1, {100, 5}, false},
        {"check list", options->SunCheckListBoxModule->viewport(), {50, 100}, false},
        {"check box", options->PlaySong, {10, 8}, false},
        {"push button", options->OpenDir, {40, 14}, false},
        {"title-bar button", options->XP_ButtonSmall3, {9, 9}, false},
    };
    for (const Place& place : places) {
        const int before = moveCommands;
        // Into this window itself: the main window lies under it.
        QTest::mouseMove(options->windowHandle(), place.widget->mapTo(options.get(), place.at));
        // A bare mouse move with no button held starts a move over frame pictures and background,
        // exactly once per place, and never over controls.
        EXPECT_EQ(moveCommands - before, place.drags ? 1 : 0) << place.what;
    }
    // The starter is set through a static call, so it is cleared again; failed EXPECTs above do
    // not stop the test from reaching here.
    SkinnedWindow::SetMoveStarter(nullptr);
}
