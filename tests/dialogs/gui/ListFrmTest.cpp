// The bullets and numbering dialog: levels edited by its controls, the gallery commands (which
// stay done when the dialog is cancelled), and "Apply changes to:".

#include "dialogs/gui/ListFrm.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/gui/LevelTextEdit.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ListGallery.h"
#include "ui/Png.h"
#include "ui/gui/PreviewProviders.h"
#include "ui/gui/ValidCmp.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace vel {
namespace {

// Opens the list dialog on entries of the list gallery, edits through its controls and then checks
// the gallery, the result and the document. The gallery and the options are shared by the whole
// program, so each test starts with a freshly loaded gallery and leaves the old settings behind.
// Gallery commands act on the shared gallery at once, whereas edits to levels reach the caller
// only through the result after OK. Run queues the steps first and then opens the dialog, since
// opening it blocks until it is closed.
class ListFormDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the gallery in memory is dropped, the settings are saved and cleared,
        // and only then is the gallery loaded again.
        FreeListGallery();
        saved_ = Options().Internal;
        savedGallery_ = Options().ListGallery;
        savedLibrary_ = Options().ClipLib.ClipLibraryFolder;
        Options().ClipLib.ClipLibraryFolder.clear();
        Options().ListGallery.clear();
        // Indents typed in inches come back as whole twips, whatever unit another test left.
        savedUnit_ = MeasurementUnit();
        SetMeasurementUnit(muInch);
        LoadListGallery(true);
    }
    void TearDown() override {
        SetMeasurementUnit(savedUnit_);
        // The test's gallery is dropped before the old settings return, so the two are not mixed.
        FreeListGallery();
        Options().Internal = saved_;
        Options().ListGallery = savedGallery_;
        Options().ClipLib.ClipLibraryFolder = savedLibrary_;
    }
    // Entries are compared by address, not by content, so two equal lists stay distinct. An entry
    // that is not shown gives -1, which as a current row means no selection.
    static int32_t RowOf(TListForm* form, const TAutoList* entry) {
        const auto& entries = form->GalleryEntries();
        const auto found = std::find(entries.begin(), entries.end(), entry);
        return found == entries.end() ? -1 : static_cast<int32_t>(found - entries.begin());
    }
    // The return value tells whether the dialog was accepted. The outcome is left in the member
    // result, so a test that runs the dialog twice reads the latest one there.
    bool Run(const TAutoList* list, uint8_t flags, std::vector<std::function<void()>> steps) {
        WhileModal(std::move(steps));
        return EditListFormat(list, false, 0, &doc, "List", options, flags, result);
    }

    // Members are destroyed in reverse order, so the result and a list it may hold go before the
    // document.
    TDoc doc{true};
    TBoxScope boxes;
    TGenerateListPreviewOptions options;
    TListFormatResult result;

private:
    TInternalOptions saved_;
    std::string savedGallery_, savedLibrary_;
    int32_t savedUnit_ = muInch;
};

TEST_F(ListFormDialog, GalleryChangesStayWhenTheDialogIsCancelled) {
    // Kind 1 holds the numbered lists and kind 2 the outline ones. The pointers are the gallery's
    // own entries, which lets the checks below compare by address.
    const std::vector<const TAutoList*> numbered = ListGalleryKind(1);
    ASSERT_GE(numbered.size(), 3u);
    const TAutoList* added = nullptr;
    EXPECT_FALSE(Run(numbered[0], lfShowGallery, {[&] {
                         auto* form = ModalWindow<TListForm>();
                         ASSERT_TRUE(form);
                         EXPECT_EQ(form->Kind, 1);
                         EXPECT_EQ(form->GalleryEntries(), numbered) << "the current kind's lists";
                         form->LstBx->setCurrentRow(RowOf(form, numbered[1]));
                         form->GalleryButtons[cmSetGalleryDefault]->click();
                         // A changed start makes a list the gallery does not hold yet.
                         form->CurrentList()->Levels[0].StartNumber = 5;
                         form->GalleryButtons[cmAddToListGallery]->click();
                         added = form->HighlightedEntry();
                         // The gallery has already been changed and leaving does not undo that, so
                         // the button no longer promises to cancel.
                         EXPECT_EQ(form->DlgButtons->Buttons[bkCancel]->text(), "Close");
                         form->DlgButtons->Buttons[bkCancel]->click();
                     }}));
    EXPECT_EQ(ListGalleryDefault(1), numbered[1]);
    // An ASSERT inside a step leaves only that step, so the test has to check for itself that the
    // pointer was set.
    ASSERT_TRUE(added);
    // The entry belongs to the gallery and not to the dialog, so it can still be read after the
    // dialog has closed.
    EXPECT_EQ(ListGalleryKind(1).back(), added);
    EXPECT_EQ(added->Levels[0].StartNumber, 5);
    EXPECT_FALSE(result.List);
    EXPECT_EQ(numbered[0]->Levels[0].StartNumber, 1) << "the list given is not touched";
}

TEST_F(ListFormDialog, GalleryCommandsKeepTheDefaultAndRestore) {
    const std::vector<const TAutoList*> outline = ListGalleryKind(2);
    ASSERT_GE(outline.size(), 3u);
    boxes.Boxes.Answers = {mrYes};
    Run(outline[0], lfShowGallery, {[&] {
            auto* form = ModalWindow<TListForm>();
            ASSERT_TRUE(form);
            form->LstBx->setCurrentRow(RowOf(form, outline[0]));
            // The first entry has nothing to its left, is already the default, and the gallery is
            // still as it was loaded, so all three commands are off.
            EXPECT_FALSE(form->IsGalleryCommandEnabled(cmMoveGalleryListLeft));
            EXPECT_FALSE(form->IsGalleryCommandEnabled(cmSetGalleryDefault));
            EXPECT_FALSE(form->IsGalleryCommandEnabled(cmRestoreListGallery));
            form->GalleryButtons[cmDeleteGalleryList]->click();
            EXPECT_EQ(boxes.LastText(), "The selected list cannot be deleted because it is the "
                                        "default outline list in the List Gallery.");
            // The refusal must leave the gallery as it was, not only show the message.
            EXPECT_EQ(ListGalleryKind(2).size(), outline.size());
            form->LstBx->setCurrentRow(RowOf(form, outline[2]));
            form->GalleryButtons[cmMoveGalleryListLeft]->click();
            EXPECT_EQ(form->HighlightedEntry(), outline[2]) << "the moved entry stays highlighted";
            // The entry moves by one place, from row 2 to row 1, and the default stays with the
            // entry that had it.
            EXPECT_EQ(RowOf(form, outline[2]), 1);
            EXPECT_EQ(ListGalleryDefault(2), outline[0]);
            // The move made the gallery differ from the original, which is what turns Restore on.
            ASSERT_TRUE(form->IsGalleryCommandEnabled(cmRestoreListGallery));
            form->GalleryButtons[cmRestoreListGallery]->click();
            // After a restore only the number of the old entries is used, and the form is compared
            // with a freshly read list, so the test does not rely on the old pointers.
            EXPECT_EQ(ListGalleryKind(2).size(), outline.size());
            EXPECT_EQ(form->GalleryEntries(), ListGalleryKind(2));
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
}

// Outline levels edited through the controls, then OK: the result is a new list.
TEST_F(ListFormDialog, ControlsEditTheCurrentLevel) {
    const TAutoList* outline = ListGalleryKind(2)[1]; // 1., 1.1., 1.1.1., ...
    EXPECT_TRUE(Run(outline, lfShowGallery, {[&] {
                        auto* form = ModalWindow<TListForm>();
                        ASSERT_TRUE(form);
                        ASSERT_TRUE(form->NumPanel->isVisibleTo(form));
                        // This is a reference into the list being edited, so later changes made by
                        // the controls show through it.
                        TListLevel& level = *form->CurrentLevel();
                        const int32_t left = LevelIndent(level, paLeftIndent);
                        const int32_t at = LevelLabelPosition(level);
                        // The text indent moves; the number keeps its place.
                        form->IndentParTextUpDnEdt->SetValue(TwipsToUnitValue(left + 720));
                        EXPECT_EQ(LevelLabelPosition(level), at);
                        EXPECT_EQ(LevelIndent(level, paLeftIndent), left + 720);
                        // Switched to bulleted and back, the level is what it was.
                        const TListLevel before = level;
                        form->BulLvlRadBtn->click();
                        EXPECT_TRUE(IsBulletListFormat(form->CurrentLevel()->NumberFormat));
                        EXPECT_TRUE(form->BulPanel->isVisibleTo(form));
                        // Going to bullets replaces the text and format of the level, so the
                        // comparison uses the copy taken before the switch.
                        form->NumLvlRadBtn->click();
                        EXPECT_EQ(form->CurrentLevel()->LevelText, before.LevelText);
                        EXPECT_EQ(form->CurrentLevel()->ParFormat, before.ParFormat);
                        // "(None)" takes the number out of the text, and the start box goes grey.
                        form->NumStyleCmbBx->setCurrentIndex(0);
                        // The box was set from code, so the test calls the handler itself to apply
                        // the value to the level.
                        form->ControlChange(form->NumStyleCmbBx);
                        // In the text the number of the first level is the unit with value 0, so
                        // none may be left.
                        EXPECT_EQ(form->CurrentLevel()->LevelText.find(u'\0'),
                                  std::u16string::npos);
                        EXPECT_FALSE(form->StartAtUpDnEdt->isEnabled());
                        // The restart box means after every level above, or never: not only
                        // after some, as a file may have said.
                        level.NoRestart = 1;
                        level.RestartLimit = 1;
                        form->RestartChkBx->setChecked(true);
                        form->ControlChange(form->RestartChkBx);
                        // The box is checked first so that clearing it is a real change. The limit
                        // of 1 set above must not survive: the level ends with NoRestart 1 and
                        // RestartLimit 0.
                        form->RestartChkBx->setChecked(false);
                        form->ControlChange(form->RestartChkBx);
                        EXPECT_EQ(form->CurrentLevel()->NoRestart, 1);
                        EXPECT_EQ(form->CurrentLevel()->RestartLimit, 0);
                        // Level 2 chosen: its own settings show.
                        form->LvlLstBx->setCurrentRow(1);
                        EXPECT_EQ(form->Level, 1);
                        // The edits went to the first level only, so the second still has the text
                        // of the gallery entry.
                        EXPECT_EQ(form->LevelTextEdt->LevelText(), outline->Levels[1].LevelText);
                        form->DlgButtons->Buttons[bkOK]->click();
                    }}));
    ASSERT_TRUE(result.List);
    EXPECT_EQ(result.List->GetKind(), 2);
    // The result also carries the level that was current at OK, counted from 0.
    EXPECT_EQ(result.Level, 1);
    // 255 is the number format that choosing "(None)" gave the first level.
    EXPECT_EQ(result.List->Levels[0].NumberFormat, 255);
}

TEST_F(ListFormDialog, AnEmptyStartKeepsTheDialogOpen) {
    const TAutoList* numbered = ListGalleryKind(1)[0];
    EXPECT_FALSE(Run(numbered, 0,
                     {[&] {
                          auto* form = ModalWindow<TListForm>();
                          ASSERT_TRUE(form);
                          // Without the gallery flag the dialog opens with that part hidden.
                          EXPECT_FALSE(form->GalleryPart->isVisibleTo(form));
                          form->StartAtUpDnEdt->setText("");
                          form->DlgButtons->Buttons[bkOK]->click();
                      },
                      [&] {
                          auto* form = ModalWindow<TListForm>();
                          ASSERT_TRUE(form) << "still open";
                          // The first OK was refused, so the test must close the dialog itself, or
                          // the call would not return.
                          form->DlgButtons->Buttons[bkCancel]->click();
                      }}));
}

TEST_F(ListFormDialog, ApplyChangesToIsFixedForAStylesList) {
    auto own = std::make_unique<TAutoList>(&doc);
    own->AssignToDoc(*ListGalleryKind(1)[0], doc);
    // The document takes ownership and returns the pointer. The handle read from it below is what
    // ties a style to the list.
    const TAutoList* list = doc.AddList(std::move(own));
    doc.Styles = std::make_unique<TStyleList>(&doc);
    for (const char* name : {"Normal", "List Item"}) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->Name = style->DisplayName = name;
        doc.Styles->Add(std::move(style));
    }
    // With this the list belongs to the "List Item" style, which is why the scope box is shown but
    // locked at its first entry.
    doc.Styles->Get(1)->ParFormat[paList] = static_cast<int32_t>(list->Handle());
    options.List = list->Handle();
    Run(list, lfShowGallery | lfApplyScope, {[&] {
            auto* form = ModalWindow<TListForm>();
            ASSERT_TRUE(form);
            EXPECT_TRUE(form->ApplyCmbBx->isVisibleTo(form));
            EXPECT_FALSE(form->ApplyCmbBx->isEnabled());
            EXPECT_EQ(form->ApplyCmbBx->currentIndex(), 0);
            form->DlgButtons->Buttons[bkOK]->click();
        }});
    EXPECT_EQ(result.ApplyScope, 0);
    // The style lets go of the list, so the second run differs only by having no current list.
    doc.Styles->Get(1)->ParFormat[paList] = 0;
    // No current list: the scope is not offered and comes back as 0.
    options.List = NO_HANDLE;
    // With no list given, the dialog shows its panel for that case, and OK returns without a list.
    Run(nullptr, lfShowGallery | lfApplyScope, {[&] {
            auto* form = ModalWindow<TListForm>();
            ASSERT_TRUE(form);
            EXPECT_FALSE(form->ApplyCmbBx->isVisibleTo(form));
            EXPECT_TRUE(form->NoListPanel->isVisibleTo(form));
            form->DlgButtons->Buttons[bkOK]->click();
        }});
    EXPECT_EQ(result.ApplyScope, 0);
    EXPECT_FALSE(result.List);
}

// The picture chooser: a picture file becomes the level's bullet (a picture of the document)
// and is remembered; a file that is no picture leaves the level as it was.
TEST_F(ListFormDialog, PictureBulletsComeFromPictureFiles) {
    // The process number in the name keeps test programs running side by side out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmoran-bullets-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    TPNGImage png;
    png.SetSize(3, 3);
    png.SaveToFile((folder / "dot.png").string());
    std::ofstream((folder / "notes.txt").string()) << "not a picture";
    // Answers the file dialog once it is up: a timer polls for it.
    const auto choose = [](const std::filesystem::path& file) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, file] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The file dialog may not be up yet; returning leaves the timer running, and the next
            // tick tries again.
            if (!box || !box->isVisible()) return;
            poll->stop();
            // The timer cannot be deleted inside its own signal, so the deletion waits until
            // control is back in the event loop.
            poll->deleteLater();
            box->selectFile(QString::fromStdString(file.string()));
            // accept is protected in QFileDialog, so it is called by name. Queuing it lets the
            // timer handler finish before the dialog closes.
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        });
        poll->start(5);
    };
    TListLevel level;
    // The answer has to be scheduled first, because the call below blocks in the file dialog.
    choose(folder / "notes.txt");
    EXPECT_FALSE(PickPictureBullet(level, doc));
    EXPECT_EQ(level.PictureBullet, nullptr);
    choose(folder / "dot.png");
    ASSERT_TRUE(PickPictureBullet(level, doc));
    ASSERT_TRUE(level.PictureBullet);
    // The picture is created for the given document, not as a loose image.
    EXPECT_EQ(level.PictureBullet->OwnerDocument(), &doc);
    EXPECT_EQ(Options().Internal.LastBulPic, (folder / "dot.png").string());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vel

namespace vel {
namespace {

// The dialog's preview box and gallery are preview providers: over a preview that cannot show
// its whole list they answer with the button at its lower right corner and the list's full
// size, which their painting fills; over anything else they do not answer.
TEST_F(ListFormDialog, PreviewsThatCannotShowTheirListOfferTheFullSize) {
    // Other widgets may have providers of their own, so the checks below count from this number
    // instead of from 0.
    const size_t before = PreviewProviders().Items().size();
    // The provider of a widget, and its answer at a point of it.
    const auto ask = [](QWidget* widget, QPoint at, TPreviewItem& item) {
        for (TPreviewProvider* provider : PreviewProviders().Items())
            if (provider->Control == widget)
                return provider->HitTest(widget->mapToGlobal(at), item);
        // This lambda returns a value, where an ASSERT does not compile; ADD_FAILURE reports the
        // problem and lets it go on to return.
        ADD_FAILURE() << "no provider";
        return false;
    };
    const TAutoList* outline = ListGalleryKind(2)[1];
    EXPECT_FALSE(Run(
        outline, lfShowGallery, {[&] {
            auto* form = ModalWindow<TListForm>();
            ASSERT_TRUE(form);
            // One provider is for the preview box and one for the gallery.
            EXPECT_EQ(PreviewProviders().Items().size(), before + 2);
            // The preview box of an outline list: nine levels do not fit.
            QLabel* box = form->PreviewPntBx;
            const QRect rect = box->rect();
            TPreviewItem item;
            ASSERT_TRUE(ask(box, rect.center(), item));
            // The right and bottom edges of a QRect lie one pixel inside its size, hence the added
            // point. For a box of 200 by 100, (199, 99) becomes (200, 100), and the button of 32
            // by 32 starts at (168, 68).
            EXPECT_EQ(item.Button,
                      box->mapToGlobal(rect.bottomRight() + QPoint(1, 1) - QPoint(32, 32)));
            EXPECT_EQ(item.Preview.topLeft(), box->mapToGlobal(rect.topLeft()));
            EXPECT_GT(item.Preview.height(), rect.height()) << "larger than the box";
            QImage drawn(item.Preview.size(), QImage::Format_RGB32);
            drawn.fill(Qt::white);
            {
                // The painter lives in a block of its own so that it has finished before the
                // pixels are read.
                QPainter painter(&drawn);
                ASSERT_TRUE(item.Paint);
                // One pixel is left free on each side, so the pixel at (1, 1) is the first one
                // inside the painted area and serves below as the background colour.
                item.Paint(painter, drawn.rect().adjusted(1, 1, -1, -1));
            }
            // Below the box's height: the levels it could not show.
            int32_t inked = 0;
            // Counting starts below the height of the small box, so ink found here can only come
            // from lines that box had no room for. The outer pixels are left out so that a frame
            // does not count.
            for (int y = rect.height(); y < drawn.height() - 2; ++y)
                for (int x = 2; x < drawn.width() - 2; ++x)
                    inked += drawn.pixel(x, y) != drawn.pixel(1, 1) ? 1 : 0;
            EXPECT_GT(inked, 0) << "the lower levels are drawn";
            // A gallery entry of the outline tab, over its picture only.
            QListWidget* gallery = form->LstBx;
            ASSERT_GE(gallery->count(), 1);
            const QRect cell = gallery->visualItemRect(gallery->item(0));
            // A point 20 pixels below the top of the cell lies on the picture, while the lower
            // left corner of the same cell does not and must get no answer.
            EXPECT_TRUE(ask(gallery->viewport(), QPoint(cell.center().x(), cell.top() + 20), item));
            EXPECT_FALSE(ask(gallery->viewport(), QPoint(cell.left() + 1, cell.bottom() - 1), item))
                << "beside the picture";
            form->DlgButtons->Buttons[bkCancel]->click();
        }}));
    // A provider left behind would still refer to a widget that is gone with the dialog.
    EXPECT_EQ(PreviewProviders().Items().size(), before) << "the dialog took its providers away";
}

} // namespace
} // namespace vel
