// The style organiser on a small sheet: the tree and the flat list with the style to apply
// marked, a shared hot key answered Cancel and then Ignore, and a request that changes no
// style keeping no sheet copy.

#include "dialogs/gui/EditStyleListFrm.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/UndoSteps.h"

#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

namespace vel {
namespace {

constexpr int32_t kOrganizerCtrlK = 0x4B04;
constexpr int32_t kOrganizerFlatList = 0x8000;

class StyleOrganizerDialog : public ::testing::Test {
protected:
    void SetUp() override {
        savedFlags_ = Options().Internal.InternalFlags;
        Options().Internal.InternalFlags &= ~kOrganizerFlatList;
        Add("Normal", 0, -1);  // 0
        Add("Quote", -1, 0);   // 1
        Add("Aside", -1, 1);   // 2, based on Quote
        Add("Caption", -1, 0); // 3
    }
    void TearDown() override { Options().Internal.InternalFlags = savedFlags_; }
    void Add(const char* name, int32_t builtIn, int32_t base) {
        auto style = std::make_unique<TStyle>(&sheet);
        style->Name = style->DisplayName = name;
        style->BuiltInId = builtIn;
        style->BaseStyle = base;
        sheet.Add(std::move(style));
    }
    static std::vector<std::string> TopLevel(QTreeWidget* tree) {
        std::vector<std::string> out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    TDoc doc{true};
    TStyleList sheet{&doc};
    TBoxScope boxes;
    TTestDialogServices services;
    int32_t savedFlags_ = 0;
};

TEST_F(StyleOrganizerDialog, TreeAndListMarkTheStyleToApplyAndCancelKeepsNoSheet) {
    TFormatStyleListInfo request;
    request.UpdateStyle = 2;
    WhileModal({[] {
        auto* form = ModalWindow<TEditStyleListForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Style");
        EXPECT_EQ(form->Current, 2) << "the style to apply";
        EXPECT_TRUE(form->ViewAsTreeRadBtn->isChecked());
        const std::vector<std::string> roots = {"Normal"};
        EXPECT_EQ(TopLevel(form->StyleTreeView), roots);
        QTreeWidgetItem* aside = form->ItemOf(2);
        ASSERT_NE(aside, nullptr);
        EXPECT_EQ(aside->text(0), ">>> Aside <<<");
        EXPECT_EQ(form->StyleOfItem(aside->parent()), 1);
        EXPECT_EQ(form->StyleTreeView->currentItem(), aside);
        EXPECT_FALSE(form->StyleDescStrLbl->text().isEmpty());

        form->ViewAsLstRadBtn->click();
        const std::vector<std::string> flat = {">>> Aside <<<", "Caption", "Normal", "Quote"};
        EXPECT_EQ(TopLevel(form->StyleTreeView), flat);
        EXPECT_EQ(form->StyleOfItem(form->StyleTreeView->currentItem()), 2);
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
    ASSERT_EQ(boxes.Boxes.Asked.size(), 2u);
    EXPECT_EQ(boxes.Boxes.Asked[0].Text,
              "Styles \"Quote\" and \"Caption\" have same hot key (Ctrl+K).");
    EXPECT_EQ(request.UpdateStyle, -1) << "OK applies no style";
    EXPECT_EQ(request.NewStyles, nullptr) << "no style changed";
}

} // namespace
} // namespace vel
