// Format > Style... in a real main window on the offscreen platform: the organiser opens on
// the selection's style; New, Modify and Delete inside it are one undo step on OK; Apply
// gives the selection the current style in that same step; Cancel leaves the document as it
// was; a hot key taken from a command leaves the command only when the change is made.

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/EditStyleListFrm.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/HotKeys.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramPanelServices.h"
#include "shell/gui/ProgramMain.h"
#include "tests/dialogs/gui/ModalAnswers.h"
#include "tests/engine/DocumentDump.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/HotKeyControl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

// The command that opens the organiser. Its dialogs are answered while Execute is still running,
// so what a test checks after Execute is the outcome of the whole session.
constexpr int32_t kOrganizeStyles = 9300;
// Ctrl+B in the form the hot key manager, the dialog's hot key control and a style's HotKey field
// share, so one value can be compared across all three.
constexpr int32_t kCtrlB = 0x4204;

// Normal <- Alpha <- Beta; a paragraph of each.
constexpr const char* kOrganizerRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Alpha;}{\\s2\\sbasedon1 Beta;}}\n"
    "\\pard\\plain\\s1 Title\\par\n"
    "\\pard\\plain\\s2 Sub\\par\n"
    "\\pard\\plain\\s0 end\\par}\n";

// Runs each test on a document loaded from kOrganizerRtf. The helpers find styles by name and
// paragraphs by text, because deleting a style can change the index of the ones left.
class StyleOrganizerGuiTest : public TOpenDocumentProgramTest {
protected:
    // The flags are saved once the program is prepared and before the view bit is touched, so
    // TearDown puts back what the preparation left.
    void SetUp() override {
        PrepareProgram("organise.rtf", kOrganizerRtf);
        savedFlags_ = Options().Internal.InternalFlags;
        // With this bit set the organiser shows a flat list. The tests that look at an item's
        // parent, or at the switch to the list, need it clear at the start.
        Options().Internal.InternalFlags &= ~0x8000; // the tree
    }
    // Needed even when a test passes: the Cancel test leaves the list view bit set, and without
    // this the options would keep it.
    void TearDown() override {
        Options().Internal.InternalFlags = savedFlags_;
        TInProcessProgramTest::TearDown();
    }
    // Gives -1 for a name the sheet does not have, which the tests use to check that a style is
    // gone.
    static int32_t Named(const TDoc& doc, const char* name) {
        return doc.Styles->IndexOfDisplayName(name);
    }
    // Gives the first paragraph whose text starts with the given words, or -1. In the test
    // document "Title" is 0, "Sub" is 1 and "end" is 2.
    static int32_t ParagraphOf(const TDoc& doc, std::string_view text) {
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            if (std::string(doc.GetParagraph(i)->Companion.View()).find(text) == 0) return i;
        return -1;
    }
    // The organiser opens on the style of the selection, so the selection's format is brought up
    // to date once the caret has moved.
    static void CaretIn(TDoc& doc, int32_t paragraph) {
        doc.SetCaret(paragraph, 0, 0, 0);
        doc.UpdateSelectionFormat();
    }
    // Makes the style of the sheet copy the organiser's current one, as a click does.
    static void Choose(TEditStyleListForm& form, const char* name) {
        // Looked up in the form's own sheet, not the document's: styles added, renamed or deleted
        // in the organiser are not in the document until it is closed with OK or Apply.
        const int32_t style = form.Sheet.IndexOfDisplayName(name);
        ASSERT_GE(style, 0) << name;
        form.StyleTreeView->setCurrentItem(form.ItemOf(style));
        // Setting the tree's item must also move the form's current style, as Modify, Delete and
        // Apply work on that one. A failed ASSERT here leaves this helper, not the test that
        // called it.
        ASSERT_EQ(form.Current, style);
    }
    // Posts the click instead of making it. A button that opens another dialog would otherwise not
    // return until that dialog closed, and the answer now running would never end to let the next
    // one begin. The button is also the timer's context, so the click is dropped if the button is
    // destroyed first.
    static void Click(QPushButton* button) {
        QTimer::singleShot(0, button, [button] { button->click(); });
    }

    int32_t savedFlags_ = 0;
};

// The answers are used in the order they are added: organiser, New Style, organiser, Edit Style,
// organiser. The organiser has three, since it comes to the front again after each inner dialog
// closes.
TEST_F(StyleOrganizerGuiTest, NewModifyAndDeleteInsideAreOneUndoStepOnOk) {
    RunWith([&](TMainForm&, TDoc& doc) {
        CaretIn(doc, ParagraphOf(doc, "Sub"));
        // These indices hold until Alpha is deleted. The checks after the command look the styles
        // up again.
        const int32_t beta = Named(doc, "Beta"), alpha = Named(doc, "Alpha");
        const std::string before = DumpDocument(doc);
        const size_t steps = doc.UndoList.size();
        TModalAnswers answers;
        std::string marked, description;
        answers.Then<TEditStyleListForm>([&](TEditStyleListForm& form) {
            // Opened on the selection's style, marked as the one Apply would give it.
            EXPECT_EQ(form.Current, beta);
            // Copied out as plain text, since the form is not there to be asked when the checks
            // after Execute run.
            marked = form.StyleTreeView->currentItem()->text(0).toStdString();
            description = form.StyleDescStrLbl->text().toStdString();
            EXPECT_EQ(form.StyleOfItem(form.ItemOf(beta)->parent()), alpha) << "a tree";
            Click(form.NewBtn);
        });
        answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "New Style");
            EXPECT_EQ(dialog.StyleNameEdt->text(), "Style 1");
            dialog.StyleNameEdt->setText("Fresh");
            // The test calls the name handler itself after setText, so the result does not depend
            // on which signal of the edit the dialog listens to.
            dialog.NameChange();
            // Set straight in the style the dialog is editing, without going through a control. OK
            // must carry it back to the organiser's sheet.
            dialog.Style.CharFormat[cfBold] = 1;
            dialog.DlgButtons->Buttons[bkOK]->click();
        });
        answers.Then<TEditStyleListForm>([&](TEditStyleListForm& form) {
            EXPECT_EQ(form.Sheet.Get(form.Current)->DisplayName, "Fresh");
            Choose(form, "Beta");
            Click(form.ModifyBtn);
        });
        answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Edit Style");
            dialog.Style.CharFormat[cfItalic] = 1;
            dialog.DlgButtons->Buttons[bkOK]->click();
        });
        answers.Then<TEditStyleListForm>([&](TEditStyleListForm& form) {
            Choose(form, "Alpha");
            Box.Answers = {mrNo}; // Alpha alone: Beta stays
            // A direct click will do here: the question it raises is answered by Box from the line
            // above, not by a dialog with an answer of its own.
            form.DeleteBtn->click();
            EXPECT_EQ(form.Sheet.IndexOfDisplayName("Alpha"), -1);
            EXPECT_EQ(form.Sheet.Get(form.Current)->DisplayName, "Normal") << "Alpha's base";
            form.DlgButtons->Buttons[bkOK]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
        EXPECT_TRUE(answers.Done());
        EXPECT_EQ(marked, ">>> Beta <<<");
        EXPECT_FALSE(description.empty());

        EXPECT_EQ(Named(doc, "Alpha"), -1);
        // Looked up afresh, because the sheet has lost Alpha and gained Fresh since beta was read.
        const int32_t fresh = Named(doc, "Fresh"), betaNow = Named(doc, "Beta");
        ASSERT_GE(fresh, 0);
        ASSERT_GE(betaNow, 0);
        EXPECT_EQ(doc.Styles->Get(fresh)->CharFormat[cfBold], 1);
        EXPECT_EQ(doc.Styles->Get(betaNow)->CharFormat[cfItalic], 1);
        // Beta was based on Alpha. With Alpha deleted it moves up to Alpha's own base, Normal at
        // index 0.
        EXPECT_EQ(doc.Styles->Get(betaNow)->BaseStyle, 0);
        EXPECT_EQ(doc.GetParagraph(ParagraphOf(doc, "Sub"))->Format[paStyle], betaNow)
            << "OK applies nothing";
        // A new style, a changed one and a deleted one add one step together, so the single Undo
        // below has to bring back all three.
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        doc.Undo(true);
        EXPECT_EQ(DumpDocument(doc), before);
    });
}

// Apply closes the organiser as OK does and also styles the selection. The paragraph "end" starts
// as Normal, so a change of its paStyle can come from Apply alone.
TEST_F(StyleOrganizerGuiTest, ApplyGivesTheSelectionTheCurrentStyleInTheSameUndoStep) {
    RunWith([&](TMainForm&, TDoc& doc) {
        const int32_t end = ParagraphOf(doc, "end");
        CaretIn(doc, end);
        const std::string before = DumpDocument(doc);
        const size_t steps = doc.UndoList.size();
        TModalAnswers answers;
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
            Choose(form, "Alpha");
            Click(form.ModifyBtn);
        });
        answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
            dialog.Style.CharFormat[cfUnderline] = 1;
            dialog.DlgButtons->Buttons[bkOK]->click();
        });
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
            ASSERT_NE(form.DlgButtons->Buttons[bkApply], nullptr);
            form.DlgButtons->Buttons[bkApply]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
        EXPECT_TRUE(answers.Done());
        const int32_t alpha = Named(doc, "Alpha");
        EXPECT_EQ(doc.GetParagraph(end)->Format[paStyle], alpha);
        EXPECT_EQ(doc.Styles->Get(alpha)->CharFormat[cfUnderline], 1);
        EXPECT_EQ(doc.UndoList.size(), steps + 1) << "one step for both";
        doc.Undo(true);
        EXPECT_EQ(DumpDocument(doc), before);

        // Apply without a change to any style only applies the style.
        CaretIn(doc, end);
        // A second set of answers for a second run of the command. The first was used up, as its
        // Done() check showed.
        TModalAnswers again;
        again.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
            Choose(form, "Beta");
            form.DlgButtons->Buttons[bkApply]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
        EXPECT_TRUE(again.Done());
        EXPECT_EQ(doc.GetParagraph(end)->Format[paStyle], Named(doc, "Beta"));
        doc.Undo(true);
        EXPECT_EQ(DumpDocument(doc), before);
    });
}

TEST_F(StyleOrganizerGuiTest, CancelLeavesTheDocumentAsItWas) {
    RunWith([&](TMainForm&, TDoc& doc) {
        CaretIn(doc, ParagraphOf(doc, "Title"));
        const std::string before = DumpDocument(doc);
        const size_t steps = doc.UndoList.size();
        // Compared along with the dump and the undo count, so that a change made and then reversed
        // during the dialog would still be noticed.
        const uint32_t changes = doc.ChangeCounter;
        TModalAnswers answers;
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) { Click(form.NewBtn); });
        answers.Then<TEditStyleForm>(
            [](TEditStyleForm& dialog) { dialog.DlgButtons->Buttons[bkOK]->click(); });
        answers.Then<TEditStyleListForm>([this](TEditStyleListForm& form) {
            Choose(form, "Beta");
            // Beta has no style based on it, so Yes here just confirms the deletion. In the test
            // of OK, No was the answer that kept Alpha's child.
            Box.Answers = {mrYes};
            form.DeleteBtn->click();
            // Re-based by a drop: Style 1 under Alpha.
            const int32_t added = form.Sheet.IndexOfDisplayName("Style 1");
            ASSERT_TRUE(form.StartDrag(added));
            EXPECT_FALSE(form.CanDropOn(0)) << "its own base";
            ASSERT_TRUE(form.DropOn(form.Sheet.IndexOfDisplayName("Alpha")));
            // The list view, then Cancel.
            form.ViewAsLstRadBtn->click();
            // In the list no style sits under its base, so the top level items are as many as the
            // styles. In the tree Alpha would be below Normal and not counted.
            EXPECT_EQ(form.StyleTreeView->topLevelItemCount(), form.Sheet.Count());
            form.DlgButtons->Buttons[bkCancel]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
        EXPECT_TRUE(answers.Done());
        EXPECT_NE(Options().Internal.InternalFlags & 0x8000, 0) << "the view kind is kept";
        EXPECT_EQ(DumpDocument(doc), before);
        EXPECT_EQ(doc.UndoList.size(), steps);
        EXPECT_EQ(doc.ChangeCounter, changes);
    });
}

TEST_F(StyleOrganizerGuiTest, DuplicateNamesSendTheUserToRenameTheSecondStyle) {
    RunWith([&](TMainForm&, TDoc& doc) {
        CaretIn(doc, ParagraphOf(doc, "Title"));
        TModalAnswers answers;
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
            // Two names differing in case, as a damaged file may bring.
            form.Sheet.Get(form.Sheet.IndexOfDisplayName("Beta"))->DisplayName = "ALPHA";
            // Posted, because with a duplicate name OK does not close the organiser but leads to
            // the style dialog for renaming.
            Click(form.DlgButtons->Buttons[bkOK]);
        });
        answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
            EXPECT_TRUE(dialog.StyleNameEdt->isEnabled()) << "renaming allowed";
            EXPECT_EQ(dialog.StyleNameEdt->text(), "ALPHA");
            dialog.StyleNameEdt->setText("Gamma");
            dialog.NameChange();
            dialog.DlgButtons->Buttons[bkOK]->click();
        });
        // After the renaming the organiser is back with the renamed style current, and needs a
        // second OK to close.
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
            EXPECT_EQ(form.Sheet.Get(form.Current)->DisplayName, "Gamma");
            form.DlgButtons->Buttons[bkOK]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
        EXPECT_TRUE(answers.Done());
        ASSERT_FALSE(Box.Asked.empty());
        EXPECT_EQ(Box.Asked.front().Text,
                  "The style list being edited contains several styles with the same "
                  "\"ALPHA\" name. Duplicate names are not allowed. Please rename style(s).");
        EXPECT_GE(Named(doc, "Gamma"), 0);
        EXPECT_GE(Named(doc, "Alpha"), 0);
    });
}

TEST_F(StyleOrganizerGuiTest, AKeyTakenFromACommandLeavesItOnlyWhenTheChangeIsMade) {
    RunWith([&](TMainForm&, TDoc& doc) {
        THotKeyManager& keys = *GetHotKeyManager();
        const int32_t command = keys.FindCommandByKey(kCtrlB);
        ASSERT_NE(command, NoHotKeyCommand) << "Ctrl+B belongs to a command";
        CaretIn(doc, ParagraphOf(doc, "Title"));
        // One round of giving Alpha the key: Modify, set Ctrl+B, OK, then close the organiser with
        // the given button. The two calls differ in that button alone, so it decides whether the
        // command loses its key.
        auto takeKey = [&](uint8_t closeWith) {
            TModalAnswers answers;
            answers.Then<TEditStyleListForm>([](TEditStyleListForm& form) {
                Choose(form, "Alpha");
                Click(form.ModifyBtn);
            });
            answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
                dialog.HotKey->SetHotKey(kCtrlB);
                dialog.DlgButtons->Buttons[bkOK]->click();
            });
            answers.Then<TEditStyleListForm>([closeWith](TEditStyleListForm& form) {
                form.DlgButtons->Buttons[closeWith]->click();
            });
            Box.Answers = {mrYes};
            // Cleared for each round, so that the count of one below is the question of this round
            // and not of an earlier one.
            Box.Asked.clear();
            ASSERT_TRUE(GetCommandManager().Execute(kOrganizeStyles));
            EXPECT_TRUE(answers.Done());
            ASSERT_EQ(Box.Asked.size(), 1u);
            EXPECT_NE(Box.Asked[0].Text.find("hot key is already assigned to the \""),
                      std::string::npos)
                << Box.Asked[0].Text;
        };

        // Yes, then Cancel: the command keeps its key.
        takeKey(bkCancel);
        EXPECT_EQ(keys.FindCommandByKey(kCtrlB), command);
        EXPECT_EQ(doc.Styles->Get(Named(doc, "Alpha"))->HotKey, 0);

        // Yes, then OK: the style has it and the command no longer.
        takeKey(bkOK);
        EXPECT_EQ(doc.Styles->Get(Named(doc, "Alpha"))->HotKey, kCtrlB);
        EXPECT_EQ(keys.FindCommandByKey(kCtrlB), NoHotKeyCommand);
        // The lookup is checked both ways: the key no longer leads to the command, and the command
        // no longer lists the key.
        const std::vector<int32_t> left = keys.GetCommandKeys(command);
        EXPECT_EQ(std::count(left.begin(), left.end(), kCtrlB), 0);
        // Removes the change made to the command's keys, which gives it Ctrl+B again, as the next
        // check confirms.
        keys.DeleteOverride(command);
        EXPECT_EQ(keys.FindCommandByKey(kCtrlB), command);
    });
}

// The Styles and Reveal pages reach the same dialog through the board's services: a key taken
// there leaves its command only once the page reports the change made.
TEST_F(StyleOrganizerGuiTest, APagesStyleDialogTakesTheKeyOnlyWhenThePageMadeTheChange) {
    RunWith([&](TMainForm&, TDoc& doc) {
        THotKeyManager& keys = *GetHotKeyManager();
        const int32_t command = keys.FindCommandByKey(kCtrlB);
        ASSERT_NE(command, NoHotKeyCommand);
        TProgramPanelServices services;
        // The dropped turn has to come first. It leaves the key with the command, which the check
        // before FinishPageStyleEdit expects in both turns; after the made turn the key is gone.
        for (const bool made : {false, true}) {
            SCOPED_TRACE(made ? "made" : "dropped");
            const int32_t alpha = Named(doc, "Alpha");
            // The dialog edits a copy, as a page would hand it over, so the document's Alpha is
            // unchanged when the second turn copies it again.
            TStyle style(doc.Styles.get(), *doc.Styles->Get(alpha));
            style.Position = alpha;
            TModalAnswers answers;
            answers.Then<TEditStyleForm>([](TEditStyleForm& dialog) {
                dialog.HotKey->SetHotKey(kCtrlB);
                dialog.DlgButtons->Buttons[bkOK]->click();
            });
            Box.Answers = {mrYes};
            ASSERT_TRUE(services.EditPageStyle(style, *doc.Styles, 0));
            EXPECT_TRUE(answers.Done());
            EXPECT_EQ(keys.FindCommandByKey(kCtrlB), command) << "nothing is taken yet";
            // The page's report settles the key set aside by the dialog: true takes it from the
            // command, false forgets it.
            services.FinishPageStyleEdit(made);
            EXPECT_EQ(keys.FindCommandByKey(kCtrlB), made ? NoHotKeyCommand : command);
        }
        keys.DeleteOverride(command);
    });
}

TEST_F(StyleOrganizerGuiTest, TheShellNamesEachHolderOfAKeyAndTakesItAway) {
    RunWith([&](TMainForm&, TDoc&) {
        THotKeyManager& keys = *GetHotKeyManager();
        TDialogServices& services = DialogServices();
        std::vector<int32_t> unused;
        // Keys that nothing uses yet, so that each holder set up below is the sole one of its key.
        keys.ListUnusedHotKeys(unused, false);
        ASSERT_GE(unused.size(), 4u);
        const int32_t kSize = unused[0], kFont = unused[1], kSymbol = unused[2],
                      kPalette = unused[3];
        for (int32_t key : {kSize, kFont, kSymbol, kPalette})
            ASSERT_EQ(services.HotKeyHolder(key).Kind, hhNone) << key;
        // List 1 holds font sizes as text in half points, so "21" is named as 21 / 2 = 10.5 pt.
        // List 0 holds font names.
        keys.AddComplexHotKey(1, "21", kSize);
        keys.AddComplexHotKey(0, "Arial", kFont);
        keys.SymbolList.push_back("Symbol\t169\t" + std::to_string(kSymbol));
        std::vector<int32_t> paletteKeysTaken;
        bool paletteHasKey = true;
        // Stands in for the palette: item 2 has the key until it is taken, and -1 means no item
        // has it. Clearing paletteHasKey below is what lets the later lookup find no holder.
        keys.Environment.FormatPaletteItemOfKey = [&](int32_t key) {
            return key == kPalette && paletteHasKey ? 2 : -1;
        };
        keys.Environment.FormatPaletteItemName = [](int32_t) { return std::string("Quote"); };
        keys.Environment.TakeFormatPaletteItemKey = [&](int32_t item) {
            paletteKeysTaken.push_back(item);
            paletteHasKey = false;
        };
        // Read before the loop, which takes Ctrl+B away. The command is needed afterwards for the
        // stale holder and for the restoring.
        const int32_t bold = keys.FindCommandByKey(kCtrlB);
        ASSERT_NE(bold, NoHotKeyCommand);

        struct {
            int32_t Key;
            THotKeyHolderKind Kind;
            std::string Name; // empty: any
        } cases[] = {
            {kCtrlB, hhCommand, ""},
            {kSize, hhComplexCommand, "Font size (10.5 pt)"},
            {kFont, hhComplexCommand, "Font (Arial)"},
            {kPalette, hhPaletteItem, "Format Palette item (Quote)"},
            {kSymbol, hhSymbol, "'Symbol' symbol #169"},
        };
        // For each kind of holder: find it, check its kind and name, take the key, and find that
        // nobody holds it.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Key);
            const THotKeyHolder holder = services.HotKeyHolder(c.Key);
            EXPECT_EQ(holder.Kind, c.Kind);
            if (c.Name.empty())
                EXPECT_FALSE(holder.Name.empty());
            else
                EXPECT_EQ(holder.Name, c.Name);
            services.TakeHotKey({c.Key, holder});
            EXPECT_EQ(services.HotKeyHolder(c.Key).Kind, hhNone) << "taken";
        }
        // The palette was asked once, for item 2. Taking the other four keys did not reach it.
        EXPECT_EQ(paletteKeysTaken, std::vector<int32_t>{2});
        EXPECT_TRUE(keys.ComplexLists[0].empty() && keys.ComplexLists[1].empty());
        EXPECT_TRUE(keys.SymbolList.empty());
        // A holder that no longer has the key loses nothing more.
        services.TakeHotKey({kCtrlB, {hhCommand, bold, -1, ""}});
        EXPECT_TRUE(services.IsReservedHotKey(0x7302)) << "Alt+F4";
        EXPECT_FALSE(services.IsReservedHotKey(kCtrlB));
        keys.DeleteOverride(bold);
        // These functions refer to local variables of this test, so they must not stay in the
        // manager after it ends.
        keys.Environment.FormatPaletteItemOfKey = nullptr;
        keys.Environment.FormatPaletteItemName = nullptr;
        keys.Environment.TakeFormatPaletteItemKey = nullptr;
    });
}

} // namespace
} // namespace vel
