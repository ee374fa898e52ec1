// Format > List... as a person uses it: an outline list chosen in the dialog and applied to
// the selection as one undo step; Cancel changes nothing; a list a style controls is not
// formatted directly.

#include "shell/gui/ListPanelServices.h"

#include "core/Settings.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/ListFrm.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/Operation.h"
#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/EditCommands.h"
#include "shell/gui/ListFullPreview.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/Png.h"
#include "ui/gui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace vel::test {
namespace {

constexpr int32_t kListUndo = 3840;

class ListDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        FreeListGallery();
        saved_ = Options().Internal;
        savedGallery_ = Options().ListGallery;
        savedLibrary_ = Options().ClipLib.ClipLibraryFolder;
        Options().ClipLib.ClipLibraryFolder.clear();
        Options().ListGallery.clear();
        SetMessageBoxService(&boxes);
        RegisterEditCommands(manager);
        InstallListDialogs(manager);
        PushCommandDocument(&doc);
        Para("one");
        Para("two");
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        FreeListGallery();
        Options().Internal = saved_;
        Options().ListGallery = savedGallery_;
        Options().ClipLib.ClipLibraryFolder = savedLibrary_;
        EditTest::TearDown();
    }
    const TAutoList* ListAt(int32_t paragraph) {
        return TAutoList::FromHandle(
            static_cast<THandle>(doc.GetParagraph(paragraph)->Format[paList]));
    }
    TCommandManager manager;
    TRecordingMessageBox boxes;

private:
    TInternalOptions saved_;
    std::string savedGallery_, savedLibrary_;
};

TEST_F(ListDialogCommandsTest, AnOutlineChosenInTheDialogIsOneUndoStep) {
    doc.SetSelection(0, 0, 1, 3, 0);
    doc.UpdateSelectionFormat();
    const std::string before = ModelDump(doc);
    const TAutoList* chosen = nullptr;
    WhileModal({[&] {
        auto* form = ModalWindow<TListForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Kind, -1) << "no list yet";
        EXPECT_TRUE(form->NoListPanel->isVisibleTo(form));
        form->TabCtrl1->tabBarClicked(2);
        ASSERT_EQ(form->Kind, 2);
        // The gallery shows the outline lists after the empty entry; load the second.
        ASSERT_GE(form->GalleryEntries().size(), 3u);
        EXPECT_EQ(form->GalleryEntries()[0], nullptr);
        form->LstBx->setCurrentRow(2);
        chosen = form->HighlightedEntry();
        form->RunGalleryCommand(cmLoadGalleryList);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(9315));
    ASSERT_TRUE(chosen);
    const TAutoList* list = ListAt(0);
    ASSERT_TRUE(list);
    EXPECT_EQ(list, ListAt(1));
    EXPECT_EQ(list->OwnerDocument(), &doc);
    EXPECT_TRUE(list->SameAs(*chosen, 0));
    ASSERT_TRUE(manager.Execute(kListUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(ListDialogCommandsTest, CancelChangesNothing) {
    doc.SetSelection(0, 0, 0, 3, 0);
    doc.UpdateSelectionFormat();
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TListForm>();
        ASSERT_TRUE(form);
        form->TabCtrl1->tabBarClicked(0);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    manager.Execute(9315);
    EXPECT_EQ(ModelDump(doc), before);
}

// In the dialog, resting on the preview box of a list it cannot show whole brings the
// "Full preview" button to the box's corner; the button opens the list at its full size,
// inside the screen's work area, and any key closes it. The button goes when the mouse
// leaves the box, and with the dialog.
TEST_F(ListDialogCommandsTest, TheFullPreviewButtonOpensTheWholeListUntilAKey) {
    doc.SetSelection(0, 0, 0, 3, 0);
    doc.UpdateSelectionFormat();
    bool ran = false;
    WhileModal({[&] {
        auto* form = ModalWindow<TListForm>();
        ASSERT_TRUE(form);
        form->TabCtrl1->tabBarClicked(2); // the outline tab: nine levels do not fit the box
        QLabel* box = form->PreviewPntBx;
        const QPoint inside = box->mapToGlobal(box->rect().center());
        UpdateFullListPreviewButton(inside, box);
        TFullListPreviewButtonForm* button = FullListPreviewButton();
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(QRect(box->mapToGlobal(QPoint(0, 0)), box->size())
                        .contains(button->geometry().center()))
            << "over the box";
        EXPECT_EQ(button->Button->toolTip().toStdString(), "Full preview");
        // Over the button itself it stays; elsewhere it goes.
        UpdateFullListPreviewButton(button->geometry().center(), button->Button);
        EXPECT_TRUE(button->isVisible());
        UpdateFullListPreviewButton(form->mapToGlobal(QPoint(2, 2)), form);
        EXPECT_FALSE(button->isVisible());

        UpdateFullListPreviewButton(inside, box);
        button->Button->click();
        EXPECT_FALSE(button->isVisible());
        TFullListPreviewForm* preview = FullListPreviewWindow();
        ASSERT_TRUE(preview);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_GT(preview->height(), box->height());
        QRect area;
        GetWorkArea(area);
        EXPECT_TRUE(area.contains(preview->geometry()));
        // No button while the preview is open.
        UpdateFullListPreviewButton(inside, box);
        EXPECT_FALSE(button->isVisible());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(form, &key);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(FullListPreviewWindow()) << "a key closes the preview";
        ran = true;
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    manager.Execute(9315);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(FullListPreviewButton()) << "the button went with the dialog";
}

// The preview is kept on the work area: moved left, never past the area's left edge, and
// the same vertically.
TEST(FullListPreview, StaysInsideTheWorkArea) {
    const QRect area(0, 0, 1000, 700);
    EXPECT_EQ(KeepInWorkArea(QRect(100, 100, 200, 200), area), QRect(100, 100, 200, 200));
    EXPECT_EQ(KeepInWorkArea(QRect(900, 100, 200, 200), area), QRect(800, 100, 200, 200));
    EXPECT_EQ(KeepInWorkArea(QRect(900, 100, 1200, 200), area), QRect(0, 100, 1200, 200))
        << "wider than the area: from its left edge";
    EXPECT_EQ(KeepInWorkArea(QRect(-50, -20, 200, 200), area), QRect(0, 0, 200, 200));
    EXPECT_EQ(KeepInWorkArea(QRect(10, 650, 200, 200), area), QRect(10, 500, 200, 200));
}

// The Style dialog's "&List..." edits the working style's list in the list dialog; Cancel in
// the Style dialog leaves the document's lists as they were, OK gives the style its list.
TEST_F(ListDialogCommandsTest, TheStyleDialogsListButtonEditsTheStylesListAndCancelKeepsTheLists) {
    ASSERT_TRUE(doc.Styles);
    if (doc.Styles->Count() == 0) {
        auto normal = std::make_unique<TStyle>(doc.Styles.get());
        normal->Name = normal->DisplayName = "Normal";
        normal->ParFormat[paStyle] = 0;
        doc.Styles->Add(std::move(normal));
    }
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        const std::string before = ModelDump(doc);
        const size_t lists = doc.Lists.size();
        TStyle style(doc.Styles.get(), *doc.Styles->Get(0));
        style.Position = 0;
        WhileModal({[] {
                        auto* form = ModalWindow<TEditStyleForm>();
                        ASSERT_TRUE(form);
                        QMetaObject::invokeMethod(form->ListBtn, "click", Qt::QueuedConnection);
                    },
                    [] {
                        auto* form = ModalWindow<TListForm>();
                        ASSERT_TRUE(form);
                        form->TabCtrl1->tabBarClicked(0);
                        ASSERT_GE(form->GalleryEntries().size(), 2u);
                        form->LstBx->setCurrentRow(1);
                        form->RunGalleryCommand(cmLoadGalleryList);
                        form->DlgButtons->Buttons[bkOK]->click();
                    },
                    [confirm] {
                        auto* form = ModalWindow<TEditStyleForm>();
                        ASSERT_TRUE(form);
                        form->DlgButtons->Buttons[confirm ? bkOK : bkCancel]->click();
                    }});
        EXPECT_EQ(EditStyle(style, 0, 0), confirm);
        if (!confirm) {
            EXPECT_EQ(ModelDump(doc), before);
            EXPECT_EQ(doc.Lists.size(), lists);
        } else {
            ASSERT_TRUE(style.HasList());
            EXPECT_EQ(doc.Lists.size(), lists + 1) << "the new list joined the document";
        }
    }
}

// The bullet picture of the caret's list level goes to the clipboard, as the Copy command
// copies it from a document of its own; the document itself does not change.
TEST_F(ListDialogCommandsTest, SendBulletPictureToClipboardCopiesThePicture) {
    LoadListGallery(true);
    auto list = std::make_unique<TAutoList>(&doc);
    list->Assign(*ListGalleryKind(0).front());
    TPNGImage png;
    png.SetSize(6, 6);
    std::string bytes;
    png.SaveToStream(bytes);
    auto picture = std::make_unique<TDocPicture>(&doc);
    picture->Image.Kind = ikPng;
    ASSERT_TRUE(picture->Image.StoreToTempFile(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    picture->Params.GoalWidth = picture->Params.GoalHeight = 90;
    list->Levels[0].PictureBullet = picture.get();
    doc.AddObject(std::move(picture));
    TAutoList* own = doc.AddList(std::move(list));
    doc.SetSelection(0, 0, 0, 3, 0);
    doc.Perform(otApplyListFormat, {own});
    doc.SetCaret(0, 1);
    doc.UpdateSelectionFormat();
    const std::string before = ModelDump(doc);
    TMemoryClipboard system;
    TClipboardManager clipboard(system);
    SetClipboardManager(&clipboard);
    manager.Execute(9532);
    SetClipboardManager(nullptr);
    ASSERT_FALSE(system.Items.empty());
    bool picturePut = false;
    for (const TClipItem& item : system.Items)
        picturePut = picturePut || item.Data.find("\\pict") != std::string::npos ||
                     item.Format.find("image/") == 0;
    EXPECT_TRUE(picturePut);
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
