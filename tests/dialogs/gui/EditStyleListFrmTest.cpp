// The style organiser on a small sheet: the tree and the flat list with the style to apply
// marked, a shared hot key answered Cancel and then Ignore, a request that changes no style
// keeping no sheet copy, and styles imported from a template.

#include "dialogs/gui/EditStyleListFrm.h"

#include "DialogGuiTools.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/gui/ImportStylesFrm.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/UndoSteps.h"
#include "tests/core/ScratchHome.h"
#include "tests/dialogs/gui/ModalAnswers.h"

#include <QDragMoveEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

// The hot key given to two styles at once. The dialog's question spells this value as Ctrl+K.
constexpr int32_t kOrganizerCtrlK = 0x4B04;
// The bit of InternalFlags that is set once the flat list is chosen in place of the tree. The
// fixture clears it so that the dialog opens as a tree.
constexpr int32_t kOrganizerFlatList = 0x8000;

// Gives each test a sheet of four styles whose indexes follow the order of the Add calls. Normal
// (0) is the root, Quote (1) and Caption (3) are based on it, and Aside (2) is based on Quote. The
// tests use these numbers literally, so a style inserted in the middle would shift them.
class StyleOrganizerDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The options outlive a test, and a click on the list button changes this word, so it is
        // saved here before the bit is cleared and put back in TearDown.
        savedFlags_ = Options().Internal.InternalFlags;
        Options().Internal.InternalFlags &= ~kOrganizerFlatList;
        Add("Normal", 0, -1);  // 0
        Add("Quote", -1, 0);   // 1
        Add("Aside", -1, 1);   // 2, based on Quote
        Add("Caption", -1, 0); // 3
    }
    void TearDown() override { Options().Internal.InternalFlags = savedFlags_; }
    // The base is an index into the sheet, -1 for none, so a base style is added before the styles
    // that name it. Styles other than Normal pass -1 as their built-in id.
    void Add(const char* name, int32_t builtIn, int32_t base) {
        auto style = std::make_unique<TStyle>(&sheet);
        style->Name = style->DisplayName = name;
        style->BuiltInId = builtIn;
        style->BaseStyle = base;
        sheet.Add(std::move(style));
    }
    // Reads the top level only and does not descend into children. For the tree that gives the
    // roots, while for the flat list, where no item has a parent, it gives the whole list in
    // display order.
    static std::vector<std::string> TopLevel(QTreeWidget* tree) {
        std::vector<std::string> out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    TDoc doc{true};
    // Takes the address of doc, so it is declared after it: members are built in this order and
    // destroyed in reverse.
    TStyleList sheet{&doc};
    TBoxScope boxes;
    TTestDialogServices services;
    int32_t savedFlags_ = 0;
};

TEST_F(StyleOrganizerDialog, TreeAndListMarkTheStyleToApplyAndCancelKeepsNoSheet) {
    TFormatStyleListInfo request;
    request.UpdateStyle = 2;
    // The steps are handed over before OrganizeStyles is called, because that call returns only
    // when the dialog has closed. The lambda runs while the dialog is open.
    WhileModal({[] {
        auto* form = ModalWindow<TEditStyleListForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Style");
        EXPECT_EQ(form->Current, 2) << "the style to apply";
        EXPECT_TRUE(form->ViewAsTreeRadBtn->isChecked());
        // The other three styles all descend from Normal, so the tree has a single root.
        const std::vector<std::string> roots = {"Normal"};
        EXPECT_EQ(TopLevel(form->StyleTreeView), roots);
        QTreeWidgetItem* aside = form->ItemOf(2);
        ASSERT_NE(aside, nullptr);
        EXPECT_EQ(aside->text(0), ">>> Aside <<<");
        EXPECT_EQ(form->StyleOfItem(aside->parent()), 1);
        EXPECT_EQ(form->StyleTreeView->currentItem(), aside);
        EXPECT_FALSE(form->StyleDescStrLbl->text().isEmpty());

        form->ViewAsLstRadBtn->click();
        // The flat list is alphabetical, not in sheet order (Normal, Quote, Aside, Caption). The
        // marked style stays current through the switch although its row has moved.
        const std::vector<std::string> flat = {">>> Aside <<<", "Caption", "Normal", "Quote"};
        EXPECT_EQ(TopLevel(form->StyleTreeView), flat);
        EXPECT_EQ(form->StyleOfItem(form->StyleTreeView->currentItem()), 2);
        // The view is remembered at the click itself, before the dialog is closed, so it does not
        // depend on OK.
        EXPECT_NE(Options().Internal.InternalFlags & kOrganizerFlatList, 0);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(OrganizeStyles(request, sheet));
    EXPECT_EQ(request.NewStyles, nullptr);
}

TEST_F(StyleOrganizerDialog, ASharedHotKeyIsAskedAboutAndIgnoreGoesOn) {
    sheet.Get(1)->HotKey = sheet.Get(3)->HotKey = kOrganizerCtrlK;
    TFormatStyleListInfo request;
    request.UpdateStyle = 1;
    // The answers are used in order, one per question: the first OK click meets Cancel and leaves
    // the dialog open, the second meets Ignore and closes it.
    boxes.Boxes.Answers = {mrCancel, mrIgnore};
    WhileModal({[] {
                    auto* form = ModalWindow<TEditStyleListForm>();
                    ASSERT_TRUE(form);
                    form->DlgButtons->Buttons[bkOK]->click(); // Cancel: it stays
                },
                [] {
                    auto* form = ModalWindow<TEditStyleListForm>();
                    ASSERT_TRUE(form) << "still open after Cancel";
                    form->DlgButtons->Buttons[bkOK]->click(); // Ignore
                }});
    EXPECT_TRUE(OrganizeStyles(request, sheet));
    // Both OK clicks ask, so the clash is checked anew each time. The message names Quote (1)
    // before Caption (3).
    ASSERT_EQ(boxes.Boxes.Asked.size(), 2u);
    EXPECT_EQ(boxes.Boxes.Asked[0].Text,
              "Styles \"Quote\" and \"Caption\" have same hot key (Ctrl+K).");
    EXPECT_EQ(request.UpdateStyle, -1) << "OK applies no style";
    // A true result does not promise a sheet: NewStyles stays null when OK was pressed without a
    // change, so a caller has to test the pointer as well.
    EXPECT_EQ(request.NewStyles, nullptr) << "no style changed";
}

TEST_F(StyleOrganizerDialog, ADropReBasesAStyleAndItsParagraphsAreFormattedAgain) {
    TFormatStyleListInfo request;
    WhileModal({[] {
        auto* form = ModalWindow<TEditStyleListForm>();
        ASSERT_TRUE(form);
        QTreeWidget* tree = form->StyleTreeView;
        EXPECT_FALSE(form->StartDrag(0)) << "the first style stays where it is";
        // The drag is played by hand: StartDrag first, then enter, move and drop events sent to
        // the tree's viewport, all sharing one set of data.
        ASSERT_TRUE(form->StartDrag(2)); // Aside, based on Quote
        QMimeData data;
        // The payload is the style's index written as decimal text, here "2".
        data.setData("application/x-velmoran-organizer-style", QByteArray::number(2));
        // Qt passes moves and the drop on to the widget that accepted the enter event, so this one
        // has to be sent, and accepted, first.
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        // Sends a move to the middle of the given style's row and tells whether a drop would be
        // taken there.
        auto over = [&](int32_t style) {
            const QPoint at = tree->visualItemRect(form->ItemOf(style)).center();
            QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tree->viewport(), &move);
            return move.isAccepted();
        };
        EXPECT_FALSE(over(1)) << "its base";
        EXPECT_FALSE(over(2)) << "itself";
        ASSERT_TRUE(over(3));
        const QPoint at = tree->visualItemRect(form->ItemOf(3)).center();
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_EQ(form->Dragged, -1);
        // The form edits its own Sheet: Aside's base goes from 1 to 3 there, and the tree shows it
        // under Caption with Aside still current.
        EXPECT_EQ(form->Sheet.Get(2)->BaseStyle, 3);
        EXPECT_EQ(form->Current, 2);
        EXPECT_EQ(form->StyleOfItem(form->ItemOf(2)->parent()), 3);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(OrganizeStyles(request, sheet));
    ASSERT_NE(request.NewStyles, nullptr);
    // Only the moved style is listed; Caption, which merely gained a descendant, is not.
    EXPECT_EQ(request.ChangedStyles, std::vector<int32_t>{2});
    EXPECT_EQ(sheet.Get(2)->BaseStyle, 1) << "the document's sheet waits for the operation";
}

TEST_F(StyleOrganizerDialog, ImportedStylesJoinTheRequestAsNewStyles) {
    test::TScratchHome home;
    const std::filesystem::path folder =
        std::filesystem::path(GetTemplatesFolder()) / "OrganizerImport";
    std::filesystem::create_directories(folder);
    const std::string letter = (folder / "Letter.rtf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog reads it. It holds a bold style and an italic one, of which only the bold
    // one is chosen below.
    std::ofstream(letter, std::ios::binary)
        << "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Signature;}{\\s2\\i Address;}}"
           "\\pard\\plain Text\\par}";
    services.Templates = {letter};
    // An import may change the last used file in the shared options, so the old value is kept to
    // be put back.
    const std::string lastUsed = Options().Internal.ImportStyles_LastUsedFile;
    TFormatStyleListInfo request;
    test::TModalAnswers answers;
    answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
        // The click opens a second modal dialog and would not return until that one closes.
        // Posting it through a zero timer lets this step end, so that the next step can answer the
        // chooser.
        QTimer::singleShot(0, form.ImportBtn, [&form] { form.ImportBtn->click(); });
    });
    answers.Then<TImportStylesForm>([](TImportStylesForm& chooser) {
        const auto found = chooser.StylesToImportLstBx->findItems("Signature", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setSelected(true);
        chooser.DlgButtons->Buttons[bkOK]->click();
    });
    // The organiser comes up a second time here: it is the same dialog, active again after the
    // chooser has closed.
    answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
        EXPECT_EQ(form.Sheet.Get(form.Current)->DisplayName, "Signature")
            << "the imported style is the current one";
        EXPECT_NE(form.ItemOf(form.Current), nullptr);
        form.DlgButtons->Buttons[bkOK]->click();
    });
    const bool confirmed = OrganizeStyles(request, sheet);
    // Restored ahead of the assertions, since a failed ASSERT leaves the function at once.
    Options().Internal.ImportStyles_LastUsedFile = lastUsed;
    EXPECT_TRUE(answers.Done());
    ASSERT_TRUE(confirmed);
    ASSERT_NE(request.NewStyles, nullptr);
    // Four styles and one import make five: Address was not selected in the chooser and stays out.
    EXPECT_EQ(request.NewStyles->Count(), sheet.Count() + 1);
    const int32_t added = request.NewStyles->IndexOfDisplayName("Signature");
    ASSERT_GE(added, 0);
    EXPECT_EQ(request.NewStyles->Get(added)->Tag, -1);
    // The \b of the template's style came along, so the formatting is imported and not just the
    // name.
    EXPECT_EQ(request.NewStyles->Get(added)->CharFormat[cfBold], 1);
    std::error_code error;
    // With an error_code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(folder, error);
}

} // namespace
} // namespace vel
