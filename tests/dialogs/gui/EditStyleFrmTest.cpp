// The Style dialog on a copy of a style sheet: what it shows, the base style refused for a
// descendant, the checks of OK with a hot key held by a command, and Cancel putting the
// document's lists back.

#include "dialogs/gui/EditStyleFrm.h"

#include "DialogGuiTools.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "ui/gui/HotKeyControl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vel {
namespace {

// The one key that HotKeyServices reports as held.
constexpr int32_t kCtrlB = 0x4204;

// Answers for the program's hot keys: kCtrlB belongs to command 300, "Bold", and any other key
// gets a default holder, meaning it is free. Takeovers are only recorded, which lets a test show
// that the dialog does not carry them out itself.
class HotKeyServices : public TTestDialogServices {
public:
    THotKeyHolder HotKeyHolder(int32_t key) override {
        return key == kCtrlB ? THotKeyHolder{hhCommand, 300, -1, "Bold"} : THotKeyHolder{};
    }
    void TakeHotKey(const THotKeyTakeover& takeover) override { Taken.push_back(takeover); }
    std::vector<THotKeyTakeover> Taken;
};

// The sheet forms the chain Normal, Body, Body Quote, Aside, with Heading 1 as a second child of
// Normal. Tests edit a copy of an entry and pass its index so that the form knows which one the
// copy stands for.
class EditStyleDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Add("Normal", 1, -1);     // 0, built in
        Add("Heading 1", 2, 0);   // 1, built in
        Add("Body", -1, 0);       // 2
        Add("Body Quote", -1, 2); // 3, derived from Body
        Add("Aside", -1, 3);      // 4, derived from Body Quote
    }
    // A base is the index of a style added earlier, so the order of the calls matters. -1 stands
    // for no base, and as builtIn for a user's style.
    void Add(const char* name, int32_t builtIn, int32_t base) {
        auto style = std::make_unique<TStyle>(&sheet);
        style->Name = style->DisplayName = name;
        style->BuiltInId = builtIn;
        style->BaseStyle = base;
        sheet.Add(std::move(style));
    }
    static std::vector<QString> Items(QComboBox* box) {
        std::vector<QString> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i));
        return out;
    }
    // Declared before the sheet, which is given its address and must be destroyed first.
    TDoc doc{true};
    TStyleList sheet{&doc};
    TBoxScope boxes;
    HotKeyServices services;
};

TEST_F(EditStyleDialog, OpensOnTheStyleWithSortedChoices) {
    TStyle body(&sheet, *sheet.Get(2));
    // The form is built without being run, so a test calls its handlers, such as NameChange and
    // BaseChange, directly after setting a control.
    TEditStyleForm form(body, 2, 0);
    EXPECT_EQ(form.windowTitle(), "Edit Style");
    EXPECT_TRUE(form.StyleNameEdt->isEnabled());
    EXPECT_EQ(form.StyleNameEdt->text(), "Body");
    // Sorted by name after "(None)". Body itself is missing, while its descendants are listed and
    // refused only when chosen.
    const std::vector<QString> bases = {"(None)", "Aside", "Body Quote", "Heading 1", "Normal"};
    EXPECT_EQ(Items(form.BasedOnCmbBx), bases);
    EXPECT_EQ(form.BasedOnCmbBx->currentText(), "Normal");
    EXPECT_EQ(form.NextStyleCmbBx->currentText(), "Body") << "its own next style";
    EXPECT_FALSE(form.DescStrLbl->text().isEmpty());

    // Typing a name renames the style's own entry among the next styles.
    form.StyleNameEdt->setText("Text");
    form.NameChange();
    EXPECT_EQ(body.Name, "Text");
    EXPECT_EQ(body.DisplayName, "Text");
    EXPECT_EQ(form.NextStyleCmbBx->currentText(), "Text");

    TStyle heading(&sheet, *sheet.Get(1));
    // Heading 1 is built in, so its name is locked even with the caption for a new style; only
    // esMayRename unlocks it.
    TEditStyleForm headingForm(heading, 1, esNewStyle);
    EXPECT_EQ(headingForm.windowTitle(), "New Style");
    EXPECT_FALSE(headingForm.StyleNameEdt->isEnabled()) << "a built-in style keeps its name";
    TEditStyleForm renaming(heading, 1, esMayRename);
    EXPECT_TRUE(renaming.StyleNameEdt->isEnabled());

    TStyle normal(&sheet, *sheet.Get(0));
    TEditStyleForm first(normal, 0, 0);
    EXPECT_FALSE(first.BasedOnCmbBx->isEnabled()) << "the first style has no base";
}

TEST_F(EditStyleDialog, ADescendantIsRefusedAsBaseAndTheOldBaseStays) {
    TStyle body(&sheet, *sheet.Get(2));
    TEditStyleForm form(body, 2, 0);
    // Aside reaches Body through Body Quote, so accepting it would close a loop. Being two levels
    // down, it also shows that the check follows the whole chain and not just the direct base.
    form.BasedOnCmbBx->setCurrentIndex(form.BasedOnCmbBx->findText("Aside"));
    form.BaseChange();
    EXPECT_EQ(boxes.LastText(), "Style \"Aside\" is derived from style \"Body\" and cannot be "
                                "specified as base style for style \"Body\".");
    EXPECT_EQ(body.BaseStyle, 0);
    EXPECT_EQ(form.BasedOnCmbBx->currentText(), "Normal");

    form.BasedOnCmbBx->setCurrentIndex(form.BasedOnCmbBx->findText("Heading 1"));
    form.BaseChange();
    // Heading 1 stands in row 3 of the sorted box but is style 1 in the sheet; the form has to
    // translate the row to that index.
    EXPECT_EQ(body.BaseStyle, 1);
}

TEST_F(EditStyleDialog, ACommandsKeyIsOnlyRecordedWhenTakenAndKeptOnNo) {
    TStyle body(&sheet, *sheet.Get(2));
    THotKeyTakeover takeover;
    // Used in order: No to the first question, Yes to the second.
    boxes.Boxes.Answers = {mrNo, mrYes};
    WhileModal({[] {
                    auto* form = ModalWindow<TEditStyleForm>();
                    ASSERT_TRUE(form);
                    form->HotKey->SetHotKey(kCtrlB);
                    form->DlgButtons->Buttons[bkOK]->click(); // No: the dialog stays
                },
                [this] {
                    auto* form = ModalWindow<TEditStyleForm>();
                    ASSERT_TRUE(form) << "still open after No";
                    EXPECT_EQ(form->HotKey->HotKey, 0) << "the key it had";
                    EXPECT_TRUE(services.Taken.empty());
                    form->HotKey->SetHotKey(kCtrlB);
                    form->DlgButtons->Buttons[bkOK]->click(); // Yes
                }});
    // After Yes the dialog fills in the takeover and leaves it to the caller to carry out.
    ASSERT_TRUE(EditStyle(body, 2, 0, &takeover));
    ASSERT_EQ(boxes.Boxes.Asked.size(), 2u);
    EXPECT_NE(boxes.Boxes.Asked[0].Text.find("is already assigned to the \"Bold\" command"),
              std::string::npos);
    EXPECT_EQ(body.HotKey, kCtrlB);
    EXPECT_EQ(takeover.Key, kCtrlB);
    EXPECT_EQ(takeover.Holder.Id, 300);
    EXPECT_TRUE(services.Taken.empty()) << "the command keeps its key until the change is made";
}

TEST_F(EditStyleDialog, ADuplicateNameKeepsTheDialogOpenOnTheNameBox) {
    TStyle body(&sheet, *sheet.Get(2));
    WhileModal({[] {
                    auto* form = ModalWindow<TEditStyleForm>();
                    ASSERT_TRUE(form);
                    // Differs from "Aside" only in case, which is still a duplicate.
                    form->StyleNameEdt->setText("ASIDE");
                    form->NameChange();
                    form->DlgButtons->Buttons[bkOK]->click();
                },
                [] {
                    auto* form = ModalWindow<TEditStyleForm>();
                    ASSERT_TRUE(form);
                    form->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(EditStyle(body, 2, 0));
    EXPECT_EQ(boxes.LastText(),
              "Style \"ASIDE\" is already present in the style list being edited.");
}

TEST_F(EditStyleDialog, CancelAfterTheListButtonPutsTheDocumentsListsBack) {
    auto list = std::make_unique<TAutoList>(&doc);
    list->KindByte = 1;
    list->Levels[0].NumberFormat = 23;
    list->Levels[0].LevelText = u"\x2022";
    TAutoList* kept = doc.AddList(std::move(list));
    // A copy, because the list itself is edited in place while the dialog is open.
    TAutoList before;
    before.Assign(*kept);
    // Kept by value: the final checks compare handles and contents and do not use the pointer
    // again, since restoring the lists may replace the object.
    const THandle handle = kept->Handle();

    TStyle body(&sheet, *sheet.Get(2));
    // Stands in for the list dialog and makes both kinds of change Cancel must undo: it alters the
    // existing list in place and adds a second one that the style then refers to by handle.
    SetStyleListEditor([this](TStyle& style, int32_t) {
        doc.Lists[0]->Levels[0].LevelText = u"-";
        auto added = std::make_unique<TAutoList>(&doc);
        style.ParFormat[paList] = static_cast<int32_t>(doc.AddList(std::move(added))->Handle());
        return true;
    });
    WhileModal({[] {
        auto* form = ModalWindow<TEditStyleForm>();
        ASSERT_TRUE(form);
        form->ListBtn->click();
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    const bool confirmed = EditStyle(body, 2, 0);
    // The editor is global and captures this fixture, so it is removed before any check can end
    // the test early.
    SetStyleListEditor(nullptr);
    EXPECT_FALSE(confirmed);
    ASSERT_EQ(doc.Lists.size(), 1u);
    // Paragraphs and styles name a list by its handle, so the restored list has to carry the old
    // one.
    EXPECT_EQ(doc.Lists[0]->Handle(), handle);
    EXPECT_TRUE(doc.Lists[0]->SameAs(before, 0));
}

} // namespace
} // namespace vel
