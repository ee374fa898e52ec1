// The bookmark, hyperlink, field and table-of-contents commands as a person uses them: the
// real dialogs on the offscreen platform, answered by the test; each change is one undo step
// (the model dump after Ctrl+Z equals the one before).

#include "shell/gui/FieldDialogCommands.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/TocDlg.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/NoteCommands.h"
#include "engine/readers/LoadServices.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/FileCommandDialogs.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"
#include "ui/gui/BrowseStrList.h"
#include "ui/gui/ValidCmp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace vel::test {
namespace {

constexpr int32_t kUndo = 3840;

// Shared ground for the dialog tests. Message boxes go to a recorder, which keeps each question in
// Asked and replies from Answers, so no box waits for a person. Both the editing and the field
// commands are registered with one manager, because the tests undo through it what the dialogs
// did.
class FieldDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // The options are global and both tests and dialogs write to them, so the whole block is
        // copied here and put back in TearDown. Otherwise the sort order or the table-of-contents
        // settings would leak into the next test.
        savedInternal_ = Options().Internal;
        SetMessageBoxService(&boxes);
        RegisterEditCommands(manager);
        RegisterFieldDialogCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        Options().Internal = savedInternal_;
        EditTest::TearDown();
    }
    // Marks the characters from "from" up to but not including "to" in one paragraph: 0 to 7 in
    // "Chapter one" covers "Chapter". The selection is cleared afterwards, so that a command run
    // next does not act on it.
    void Bookmark(int32_t par, int32_t from, int32_t to, std::u16string name) {
        doc.SetSelection(par, from, par, to, 0);
        doc.Perform(otInsertBookmarks, {&name});
        doc.ClearSelection(0);
    }
    // The index is marked dirty before the rebuild, so the names come from the document as it is
    // now and not from an index built before the last change.
    std::vector<std::u16string> BookmarkNames() {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        std::vector<std::u16string> names;
        for (const TBookmarkName& b : doc.FieldIndex.BookmarkNames)
            names.push_back(b.Name);
        return names;
    }
    // The pointers belong to the document and are for immediate use; the tests call this again
    // after each change. Kind is tested along with Type because the index also lists entries that
    // are not plain fields, such as note references.
    std::vector<TField*> Hyperlinks() {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        std::vector<TField*> links;
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkField && f->Type == ftHyperlink) links.push_back(f);
        return links;
    }
    // Clicks the real OK button of whichever standard dialog is on top, so its checks run and may
    // keep it open. A failed ASSERT leaves only this helper, not the step that called it.
    static void Ok() {
        auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkOK]->click();
    }
    static void Cancel() {
        auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkCancel]->click();
    }
    TCommandManager manager;
    TRecordingMessageBox boxes;

private:
    TInternalOptions savedInternal_;
};

// ---- bookmarks ----

TEST_F(FieldDialogCommandsTest, NewBookmarkProposesANameChecksItAndIsOneUndoStep) {
    Para("Chapter one begins here.");
    Bookmark(0, 0, 7, u"Start");
    const TField* start = doc.FindBookmark(u"Start");
    ASSERT_NE(start, nullptr);
    // Offsets 8 to 11 hold "one", the word the dialog is expected to propose as the name.
    doc.SetSelection(0, 8, 0, 11, 0);
    const std::string before = ModelDump(doc);
    // The steps run one after the other while the command is inside its dialog. The first OK is
    // refused and leaves the dialog up, so the second step finds the same dialog and answers it
    // again.
    WhileModal({[] {
                    auto* form = ModalWindow<TStrEditForm>();
                    ASSERT_TRUE(form);
                    EXPECT_EQ(form->windowTitle(), "New bookmark");
                    EXPECT_EQ(form->StrEdt->text(), "one");
                    EXPECT_EQ(form->StrEdt->maxLength(), 40);
                    // Only the case differs from "Start", so the refusal shows that names are
                    // compared without regard to case.
                    form->StrEdt->setText("start"); // another bookmark's name
                    Ok();
                },
                [this, start] {
                    ASSERT_TRUE(ModalWindow<TStrEditForm>()) << "a refused name keeps it open";
                    ASSERT_EQ(boxes.Asked.size(), 1u);
                    EXPECT_EQ(boxes.Asked[0].Text,
                              "Bookmark \"start\" already exists. Please choose another name.");
                    EXPECT_EQ(doc.PanelItems.Bookmark, start->Handle())
                        << "the bookmarks page shows the one that has the name";
                    ModalWindow<TStrEditForm>()->StrEdt->setText("first word");
                    Ok();
                }});
    ASSERT_TRUE(manager.Execute(4531));
    // The typed "first word" is stored as "first_word": the space becomes an underscore, and the
    // lookup below has to use the stored form.
    EXPECT_EQ(BookmarkNames(), (std::vector<std::u16string>{u"Start", u"first_word"}));
    const TField* made = doc.FindBookmark(u"first_word");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(doc.PanelItems.Bookmark, made->Handle()) << "the new bookmark is the current one";
    EXPECT_EQ(StringEditMaxLength, 0) << "the limit is for the one call";
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FieldDialogCommandsTest, BookmarkChooserRefusesUnknownNamesAndShowsNamesAsText) {
    Para("alpha beta gamma");
    Bookmark(0, 6, 10, u"zeta");
    // A name that looks like markup. The list and the message have to show its tags as characters
    // and not turn them into bold text.
    Bookmark(0, 0, 5, u"<b>x</b>");
    Options().Internal.InternalFlags &= ~0x20000; // by location
    std::u16string chosen;
    WhileModal({[this] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->SortByLocatRadBtn->isChecked());
        ASSERT_EQ(form->NameLstBx->count(), 2);
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "<b>x</b>");
        // All three attempts fit into one step, because a refused OK returns with the dialog still
        // open. Each refusal adds a message, and back() reads the newest.
        form->NameEdt->setText("");
        Ok();
        EXPECT_EQ(boxes.Asked.back().Text, "Please specify a name for the bookmark.");
        form->NameEdt->setText("<i>nope</i>");
        Ok();
        EXPECT_EQ(boxes.Asked.back().Text,
                  "The \"<i>nope</i>\" bookmark could not be found in this document.");
        // Focus can be checked only when the window is active, which the platform does not
        // promise, so an inactive window passes too.
        EXPECT_TRUE(form->NameEdt->hasFocus() || !form->isActiveWindow());
        form->NameEdt->setText("ZETA");
        Ok();
    }});
    EXPECT_TRUE(ChooseBookmark(doc, chosen));
    EXPECT_EQ(chosen, u"zeta") << "the name as the document spells it";
}

TEST_F(FieldDialogCommandsTest, BookmarkChooserSortsThroughTheCommandsAndNeedsBookmarks) {
    Para("alpha beta gamma");
    std::u16string chosen;
    WhileModal({[] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        // With no bookmark in the document there is nothing to choose, so OK is off from the start
        // and Cancel is the way out.
        EXPECT_FALSE(form->DlgButtons->Buttons[bkOK]->isEnabled());
        Cancel();
    }});
    EXPECT_FALSE(ChooseBookmark(doc, chosen));

    // The names run against their places: by location "zeta" (0) comes before "beta" (6), by name
    // it is the other way round. So the first row alone tells which order is in force.
    Bookmark(0, 0, 5, u"zeta");
    Bookmark(0, 6, 10, u"beta");
    Options().Internal.InternalFlags &= ~0x20000;
    // the dialog runs the sort commands through the shell's command manager
    struct TServices : TWindowlessDialogServices {
        TCommandManager* Manager = nullptr;
        bool ExecuteCommand(int32_t id) override { return Manager->Execute(id); }
    } services;
    services.Manager = &manager;
    // The services object is a local of this test, so the pointer is reset to null below before
    // the object goes out of scope.
    SetDialogServices(&services);
    chosen = u"zeta";
    WhileModal({[] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "zeta");
        EXPECT_EQ(form->NameLstBx->currentItem()->text(), "zeta");
        form->SortByNameRadBtn->click();
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "beta");
        form->SortByLocatRadBtn->click();
        EXPECT_EQ(form->NameLstBx->currentItem()->text(), "zeta") << "the selection is kept";
        // The last click leaves the list sorted by name, which is what the flag and the command's
        // check mark are tested for after the dialog. Cancel drops the chosen name but not the
        // sort order.
        form->SortByNameRadBtn->click();
        Cancel();
    }});
    EXPECT_FALSE(ChooseBookmark(doc, chosen));
    SetDialogServices(nullptr);
    // Bit 0x20000 set means sorted by name, clear means by location. It was cleared before the
    // dialog, so only the button's command can have set it.
    EXPECT_NE(Options().Internal.InternalFlags & 0x20000, 0);
    EXPECT_EQ(manager.GetCheckState(4534), csChecked);
}

// ---- hyperlinks ----

THyperlinkForm* LinkForm() {
    return ModalWindow<THyperlinkForm>();
}

// Show bookmarks: the names in a floating list; Enter on a typed-ahead name goes to it.
TEST_F(FieldDialogCommandsTest, ShowBookmarksGoesToTheChosenBookmark) {
    Para("alpha beta");
    Para("gamma delta");
    Bookmark(0, 0, 5, u"Start");
    Bookmark(1, 6, 11, u"Later");
    doc.SetCaret(0, 0);
    ASSERT_TRUE(manager.IsEnabled(4538));
    ASSERT_TRUE(manager.Execute(4538));
    TBrowseStrListForm* list = nullptr;
    // The list floats and is not modal: Execute has already returned, and the modal helpers would
    // not find it. It is therefore looked up among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TBrowseStrListForm*>(w); form && form->isVisible())
            list = form;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Model.Items().size(), 2u);
    // Typing "l" moves to "Later", and Enter then jumps to where that bookmark starts: paragraph
    // 1, offset 6, just after "gamma ".
    PressKey(list, Qt::Key_L, Qt::NoModifier, "l");
    PressKey(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 6);
    // Lets events queued by the closed list run while the document still exists.
    QApplication::processEvents();
}

TEST_F(FieldDialogCommandsTest, ABookmarkTargetWithoutTextShowsTheBookmarkName) {
    Para("Target here. Link: ");
    Bookmark(0, 0, 6, u"Goal");
    // Offset 19 is the end of the paragraph, so the link's text is added after "Link: ".
    doc.SetCaret(0, 19);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        ASSERT_TRUE(LinkForm());
        EXPECT_EQ(LinkForm()->windowTitle(), "Insert Hyperlink");
        EXPECT_TRUE(LinkForm()->RmvBtn->isHidden());
        EXPECT_TRUE(LinkForm()->BookmarkBtn->isEnabled());
        // Only the target is filled in. With the text box left empty, the link shows the
        // bookmark's name, "Goal".
        LinkForm()->URLEdt->setText("#Goal");
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4540));
    EXPECT_EQ(Story(), "Target here. Link: Goal");
    ASSERT_EQ(Hyperlinks().size(), 1u);
    THyperlinkInfo info;
    ParseHyperlinkField(Hyperlinks()[0]->Instruction, info);
    // Everything after the "#" becomes the location. With nothing before it the address is empty,
    // which makes it a link within this document.
    EXPECT_EQ(info.Address, u"");
    EXPECT_EQ(info.Location, u"Goal");
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FieldDialogCommandsTest, TargetChecksAskAndKeepTheDialogOpen) {
    Para("Some text");
    doc.SetSelection(0, 0, 0, 4, 0);
    // One target with the replies given to its questions. Each entry in Asked is a piece of text
    // to find in the message at the same position, and the number of messages has to match too, so
    // an extra question fails the case.
    struct Case {
        const char* Target;
        std::vector<uint16_t> Answers; // to the questions, in order
        std::vector<std::string> Asked;
        bool Closes;
        const char* Address;
        const char* Location;
    } cases[] = {
        {"", {}, {HyperlinkTargetMissingMessage}, false, "", ""},
        {"C:\\docs\\file#1.doc",
         {mrNo},
         {"This hyperlink targets what looks like a filename. The target name contains the "
          "character \"#\" which is reserved by hyperlinks to flag bookmarks. Accordingly, any "
          "string of text following this \"#\" will be treated by Velmoran as a bookmark within a "
          "document.\r\rIs it your intention to create a hyperlink to a bookmark named \"1.doc\" "
          "within a document called \"C:\\docs\\file\"?"},
         false,
         "",
         ""},
        {"notes#part.museum", {}, {}, true, "notes", "part.museum"}, // no file-like ending
        {"https://example.com/page#top", {}, {}, true, "https://example.com/page", "top"},
        {"my%20file.rtf",
         {mrNo},
         {"This hyperlink targets what looks like a filename containing characters encoded in a "
          "hexadecimal format (\"%20\"). Hyperlinks to such files might not work "
          "correctly.\r\rAre you sure that you want to create this hyperlink?"},
         false,
         "",
         ""},
        {"a%41b%4", {mrYes}, {"%41"}, true, "a%41b%4", ""},
        {"#nowhere", {mrCancel}, {"The \"nowhere\" bookmark"}, false, "", ""},
        {"#nowhere", {mrYes}, {"The \"nowhere\" bookmark"}, true, "", "nowhere"},
    };
    for (const Case& c : cases) {
        boxes.Asked.clear();
        // Replies are replaced for each case, so one left over from an earlier case cannot answer
        // a later question.
        boxes.Answers.assign(c.Answers.begin(), c.Answers.end());
        // The form is built directly and not run modally, so the click returns at once and
        // ModalResult tells whether OK was accepted. Of "a%41b%4", for instance, the question has
        // to quote "%41", the only percent sign followed by two hexadecimal digits.
        THyperlinkForm form(doc, 4540);
        form.URLEdt->setText(QString::fromUtf8(c.Target));
        form.DlgButtons->Buttons[bkOK]->click();
        EXPECT_EQ(form.ModalResult() == mrOK, c.Closes) << c.Target;
        ASSERT_EQ(boxes.Asked.size(), c.Asked.size()) << c.Target;
        for (size_t i = 0; i < c.Asked.size(); ++i)
            EXPECT_NE(boxes.Asked[i].Text.find(c.Asked[i]), std::string::npos) << c.Target;
        if (!c.Closes) continue;
        EXPECT_EQ(form.TextEdt->text(), "Some") << "the selection's text";
    }
}

TEST_F(FieldDialogCommandsTest, ATabInTheSelectionLocksTheDisplayText) {
    // The tab is a special character in the run buffer but takes one offset like a letter: 3 + 1 +
    // 3 = 7, so the selection from 0 to 7 covers all the text.
    Para(RunBuilder().Text("one").Special(scTab).Text("two").ParMark());
    doc.SetSelection(0, 0, 0, 7, 0);
    WhileModal({[] {
        ASSERT_TRUE(LinkForm());
        EXPECT_TRUE(LinkForm()->TextLocked());
        EXPECT_FALSE(LinkForm()->TextEdt->isEnabled());
        // A single-line box could not hold the tab faithfully, so a placeholder stands there and
        // the box is off. The placeholder must not reach the document, which the text check at the
        // end covers.
        EXPECT_EQ(LinkForm()->TextEdt->text(), "<<< Current document selection >>>");
        LinkForm()->URLEdt->setText("https://example.com");
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4540));
    ASSERT_EQ(Hyperlinks().size(), 1u);
    TDocRange range;
    ASSERT_TRUE(doc.GetFieldRange(Hyperlinks()[0], range));
    // The field spans exactly the selected offsets, so the link was put around the existing
    // characters.
    EXPECT_EQ(range.Start.Offset, 0);
    EXPECT_EQ(range.End.Offset, 7);
    EXPECT_EQ(Text(0).substr(0, 7), "one\ttwo") << "the selected text stays";
}

TEST_F(FieldDialogCommandsTest, EditingALinkShowingItsAddressKeepsTheAddressAsText) {
    Para("Visit ");
    doc.SetCaret(0, 6);
    std::u16string instruction = BuildHyperlinkField(u"https://example.com", u"", u"");
    std::u16string display = u"https://example.com";
    doc.Perform(otInsertHyperlink, {&instruction, &display});
    ASSERT_EQ(Hyperlinks().size(), 1u) << Story();
    // The link's text fills offsets 6 to 25 (19 characters), so offset 10 lies inside it and the
    // command opens the link for editing instead of inserting another.
    doc.SetCaret(0, 10);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        ASSERT_TRUE(LinkForm());
        EXPECT_EQ(LinkForm()->windowTitle(), "Edit Hyperlink");
        EXPECT_FALSE(LinkForm()->RmvBtn->isHidden());
        EXPECT_EQ(LinkForm()->URLEdt->text(), "https://example.com");
        EXPECT_EQ(LinkForm()->TextEdt->text(), "") << "the text equals the address";
        // The text box was empty because text and address were equal, and it stays empty. Changing
        // the address alone therefore has to change the visible text as well.
        LinkForm()->URLEdt->setText("https://example.org");
        // Quotes delimit arguments in a field instruction. The tip has to come back from the
        // parser with its own quotes intact.
        LinkForm()->TipEdt->setText("Say \"hi\"");
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4540));
    EXPECT_EQ(Story(), "Visit https://example.org");
    ASSERT_EQ(Hyperlinks().size(), 1u);
    THyperlinkInfo info;
    ParseHyperlinkField(Hyperlinks()[0]->Instruction, info);
    EXPECT_EQ(info.Address, u"https://example.org");
    EXPECT_EQ(info.Tooltip, u"Say \"hi\"");
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before) << "the instruction and the text are one step";
}

TEST_F(FieldDialogCommandsTest, AnAddressAtTheCaretIsProposedAndCancelLeavesTheCaretAfterIt) {
    Para("see www.example.com now");
    // Offset 8 is in the middle of the address, which runs from 4 to 19. The dialog has to find
    // both ends of it from there.
    doc.SetCaret(0, 8);
    WhileModal({[] {
        ASSERT_TRUE(LinkForm());
        EXPECT_EQ(LinkForm()->URLEdt->text(), "www.example.com");
        EXPECT_EQ(LinkForm()->TextEdt->text(), "www.example.com");
        Cancel();
    }});
    manager.Execute(4540);
    EXPECT_FALSE(doc.HasSelection());
    // Offset 19 is the end of the address. The caret has moved there from 8 although the dialog
    // was cancelled, and no selection is left.
    EXPECT_EQ(doc.Caret.Offset, 19);
    EXPECT_TRUE(Hyperlinks().empty());
}

TEST_F(FieldDialogCommandsTest, DeactivateRemovesTheLinkAsOneStep) {
    Para("Visit ");
    doc.SetCaret(0, 6);
    std::u16string instruction = BuildHyperlinkField(u"", u"Goal", u"");
    std::u16string display = u"there";
    doc.Perform(otInsertHyperlink, {&instruction, &display});
    doc.SetCaret(0, 8);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        ASSERT_TRUE(LinkForm());
        EXPECT_EQ(LinkForm()->URLEdt->text(), "#Goal");
        // The remove button ends the dialog by itself, so no OK follows. The link goes while its
        // text "there" stays.
        LinkForm()->RmvBtn->click();
    }});
    manager.Execute(4540);
    EXPECT_TRUE(Hyperlinks().empty());
    EXPECT_EQ(Story(), "Visit there");
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FieldDialogCommandsTest, ABookmarkOfAnotherDocumentIsReadIntoAHiddenDocument) {
    Para("Link: ");
    doc.SetCaret(0, 6);
    // The environment supplies the file chooser and the loader as functions, so the test needs no
    // file on disk and can count the loads.
    THyperlinkEnvironment env;
    int32_t loaded = 0;
    env.ChooseDocument = [](std::string& path) {
        path = "/docs/other.rtf";
        return true;
    };
    env.LoadHiddenDocument = [&](const std::string& path) -> std::unique_ptr<TDoc> {
        EXPECT_EQ(path, "/docs/other.rtf");
        ++loaded;
        auto other = std::make_unique<TDoc>();
        TPar* p = other->InsertParagraph(-1);
        // The run buffer is assigned directly and not typed, so the paragraph's companion data is
        // rebuilt from it before offsets in the paragraph are used.
        p->RunBuffer = RunBuilder().Text("far away").ParMark().Memory();
        p->RebuildCompanion();
        other->SetSelection(0, 0, 0, 3, 0);
        std::u16string name = u"Far";
        // The bookmark covers offsets 0 to 3, the word "far". The document is then handed to the
        // dialog, which owns it from here on.
        AddFieldWithMarks(*other, fkBookmark, 0, name, {0, 0}, {0, 3}, 0, INT32_MAX);
        return other;
    };
    WhileModal({[&] {
                    // the chooser opens inside the button's click
                    QTimer::singleShot(0, [] {
                        auto* chooser = ModalWindow<TBookmarkForm>();
                        ASSERT_TRUE(chooser);
                        EXPECT_EQ(chooser->NameEdt->text(), "Far");
                        Ok();
                    });
                    // The click returns only when the chooser has closed, so the chooser's answer
                    // had to be queued before it. The next step then finds the target already
                    // filled in.
                    LinkForm()->OtherBookmarkBtn->click();
                },
                [&] {
                    ASSERT_TRUE(LinkForm());
                    EXPECT_EQ(LinkForm()->URLEdt->text(), "/docs/other.rtf#Far");
                    Cancel();
                }});
    // False because the link dialog was cancelled. The last document used is remembered even so,
    // as the check below shows.
    EXPECT_FALSE(ShowHyperlinkDialog(doc, 4540, env));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(LastBookmarkDocument(), "/docs/other.rtf");
}

TEST_F(FieldDialogCommandsTest, ChosenFilesAreMadeRelativeAndADocumentWithoutBookmarksSaysSo) {
    Para("Link: ");
    // The document's own folder, /docs/a/, is the base for relative targets, which turns
    // /docs/a/sub/x.rtf into sub/x.rtf.
    doc.FileName = "/docs/a/doc.rtf";
    THyperlinkEnvironment env;
    env.ChooseLinkFile = [](std::string& path) {
        path = "/docs/a/sub/x.rtf";
        return true;
    };
    env.ChooseDocument = [](std::string& path) {
        path = "/docs/empty.rtf";
        return true;
    };
    // A new document has no bookmarks, so the chooser has nothing to offer and a message comes up
    // in its place.
    env.LoadHiddenDocument = [](const std::string&) { return std::make_unique<TDoc>(); };
    THyperlinkForm form(doc, 4540, env);
    form.RelPathChkBx->setChecked(true);
    form.FileBtn->click();
    EXPECT_EQ(form.URLEdt->text(), "sub/x.rtf");
    EXPECT_NE(Options().Internal.InternalFlags & 0x80, 0) << "the box sets the option at once";
    // The same file is chosen again with the box cleared, so the two results differ only by that
    // setting.
    form.RelPathChkBx->setChecked(false);
    form.FileBtn->click();
    EXPECT_EQ(form.URLEdt->text(), "/docs/a/sub/x.rtf");
    form.OtherBookmarkBtn->click();
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, "Sorry but this document contains no bookmarks.");
    EXPECT_EQ(form.URLEdt->text(), "/docs/a/sub/x.rtf") << "the target stays";
}

// ---- the field dialog ----

class FieldDialogTest : public FieldDialogCommandsTest {
protected:
    // This static function hides the base class's own, and the test framework calls only the one
    // it finds here, so the base is called by hand. The style manager is installed once for the
    // suite, before any SetUp asks for it.
    static void SetUpTestSuite() {
        InstallStyleManager();
        FieldDialogCommandsTest::SetUpTestSuite();
    }
    void SetUp() override {
        FieldDialogCommandsTest::SetUp();
        // The row for style references needs a style to name. With only Normal in the document,
        // "Normal" is the proposal the tests expect.
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("Alpha beta gamma.");
    }
    static TFieldForm* Form() { return ModalWindow<TFieldForm>(); }
    // The dialog on the instructions with a row chosen, then OK; the switch texts.
    std::vector<std::u16string> Run(int32_t row, std::vector<std::u16string> instructions = {u""},
                                    uint8_t type = 255, std::function<void(TFieldForm*)> act = {}) {
        // A row of -1 keeps the row the dialog picked from the type and the instructions. The
        // extra action runs after the row is chosen, so its settings apply to that row's controls,
        // and before OK.
        WhileModal({[row, act] {
            ASSERT_TRUE(Form());
            if (row >= 0) Form()->FieldLstBx->setCurrentRow(row);
            if (act) act(Form());
            Ok();
        }});
        // The dialog reads the instructions and writes the new switch texts into the same vector.
        // The parameter is a copy, so the caller's list is untouched and the result is returned.
        EXPECT_TRUE(ShowFieldDialog(doc, type, instructions));
        return instructions;
    }
    TPerformResult Footnote(int32_t offset) {
        doc.SetCaret(0, offset);
        TInsertNote_Options options;
        options.Kind = 1;
        const TPerformResult result = doc.Perform(otInsertNote, {&options});
        // Inserting a note may move the caret, so it goes back to the start of the body before a
        // dialog opens.
        doc.SetCaret(0, 0);
        return result;
    }
};

TEST_F(FieldDialogTest, TheSwitchTextFollowsTheRowAndItsFormatting) {
    Bookmark(0, 0, 5, u"Goal");
    // An empty Act leaves the row's defaults as they are. The expected text has no field name,
    // only the arguments and switches, with MERGEFORMAT last.
    struct Case {
        int32_t Row;
        std::function<void(TFieldForm*)> Act;
        const char16_t* Expected;
    } cases[] = {
        {0, {}, u"\\* MERGEFORMAT"},
        {0, [](TFieldForm* f) { f->CaseLstBx->setCurrentRow(3); }, u"\\* FirstCap \\* MERGEFORMAT"},
        {7, {}, u"\\p \\* MERGEFORMAT"},
        {8, {}, u"\\* Arabic \\* MERGEFORMAT"},
        {9, [](TFieldForm* f) { f->NumFmtLstBx->setCurrentRow(4); },
         u"\\k \\* ROMAN \\* MERGEFORMAT"},
        {18, {}, u"\\* MERGEFORMAT"}, // PAGE with the default numbering
        {21, [](TFieldForm* f) { f->HyperlinkChkBx->setChecked(true); },
         u"\"Goal\" \\h \\* MERGEFORMAT"},
        {23, [](TFieldForm* f) { f->SearchFromBottomRadBtn->setChecked(true); },
         u"\\n \"Normal\" \\l \\* MERGEFORMAT"}, // no Heading 1 here
    };
    for (const Case& c : cases) {
        // Every case opens a fresh dialog on one empty instruction, so a setting made for one row
        // is not carried to the next through the input.
        const std::vector<std::u16string> texts = Run(c.Row, {u""}, 255, c.Act);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.Expected) << "row " << c.Row;
    }
    // A bookmark name from a file with a quote and a backslash stays one argument.
    Bookmark(0, 6, 10, u"a\"b\\c");
    const std::vector<std::u16string> hostile = Run(21, {u""}, 255, [](TFieldForm* f) {
        ASSERT_EQ(f->BookmarkLstBx->count(), 2);
        f->BookmarkLstBx->setCurrentRow(1);
        EXPECT_EQ(f->BookmarkLstBx->item(1)->text(), "a\"b\\c");
    });
    // The quote and the backslash each gain a backslash: a"b\c is written as a\"b\\c between
    // quotes.
    EXPECT_EQ(hostile[0], u"\"a\\\"b\\\\c\" \\* MERGEFORMAT");
    // Reads the text back as the program would. The field name is put in front because the dialog
    // returns only what follows it.
    TRefFieldInfo parsed;
    ParsePageRefField(u"PAGEREF " + hostile[0], parsed);
    EXPECT_EQ(parsed.Bookmark, u"a\"b\\c");
    // A date row writes its picture, escaped.
    const std::vector<std::u16string> date = Run(13);
    // Only the start and the end are fixed here, since the picture itself depends on the format
    // the dialog offers first. rfind with position 0 tests for a prefix.
    EXPECT_EQ(date[0].rfind(u"\\@ \"", 0), 0u);
    EXPECT_TRUE(date[0].ends_with(u"\" \\* MERGEFORMAT"));
}

TEST_F(FieldDialogTest, APageReferenceNeedsABookmarkAndANoteReferenceANote) {
    WhileModal({[] {
        ASSERT_TRUE(Form());
        Form()->FieldLstBx->setCurrentRow(21);
        EXPECT_FALSE(Form()->DlgButtons->Buttons[bkOK]->isEnabled());
        // Row 20 needs no bookmark. Passing through it between two refused rows shows that OK is
        // switched on again and not just left off.
        Form()->FieldLstBx->setCurrentRow(20);
        EXPECT_TRUE(Form()->DlgButtons->Buttons[bkOK]->isEnabled());
        Form()->FieldLstBx->setCurrentRow(24);
        EXPECT_FALSE(Form()->DlgButtons->Buttons[bkOK]->isEnabled()) << "no note chosen";
        Cancel();
    }});
    uint8_t type = 255;
    std::vector<std::u16string> one{u""};
    EXPECT_FALSE(ShowFieldDialog(doc, type, one));
    EXPECT_EQ(one, std::vector<std::u16string>{u""}) << "Cancel changes nothing";

    // Two NOTEREF fields edited together keep their own bookmarks without a note chosen;
    // the boxes show the first field's switches and apply to both.
    const std::vector<std::u16string> two =
        Run(-1, {u"NOTEREF first \\h", u"NOTEREF \"se\\\"cond\""}, ftNoteRef);
    // The second field had no \h and gains it, because the shown switches go to both fields. Each
    // name stays with its own field and is written in quotes, the second with its inner quote
    // still escaped.
    EXPECT_EQ(two, (std::vector<std::u16string>{u"\"first\" \\h \\* MERGEFORMAT",
                                                u"\"se\\\"cond\" \\h \\* MERGEFORMAT"}));
}

TEST_F(FieldDialogTest, AChosenNoteGetsARefBookmarkOnceAndItIsReused) {
    // The note sits right after "Alpha", clear of the bookmark set below on offsets 0 to 3, so
    // "_Ref1" does not belong to the note.
    ASSERT_EQ(Footnote(5), TPerformResult::Done);
    std::u16string first = u"_Ref1";
    Bookmark(0, 0, 3, first); // taken: the next free number is used
    const auto choose = [](TFieldForm* f) {
        ASSERT_EQ(f->FootnoteLstBx->count(), 1);
        f->FootnoteLstBx->setCurrentRow(0);
        f->NoteRefInsFormattedChkBx->setChecked(false);
    };
    EXPECT_EQ(Run(24, {u""}, 255, choose)[0], u"\"_Ref2\" \\* MERGEFORMAT");
    // The second run finds "_Ref2" already on the note and uses it again. If it made a new one,
    // the result would be "_Ref3" and the list of names below would have three entries.
    EXPECT_EQ(Run(24, {u""}, 255, choose)[0], u"\"_Ref2\" \\* MERGEFORMAT");
    EXPECT_EQ(BookmarkNames(), (std::vector<std::u16string>{u"_Ref1", u"_Ref2"}));
}

TEST_F(FieldDialogTest, ANoteClickedInAListThatJustTookTheFocusEnablesOk) {
    ASSERT_EQ(Footnote(5), TPerformResult::Done);
    WhileModal({[] {
        ASSERT_TRUE(Form());
        Form()->FieldLstBx->setCurrentRow(24);
        QListWidget* notes = Form()->FootnoteLstBx;
        ASSERT_EQ(notes->count(), 1);
        // The focus makes the first row current without selecting it; the click then
        // selects that row, and the current row does not change.
        notes->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        // The first row is current but not selected, so OK has to depend on the selection. A test
        // of the current row would enable it too early here and miss the click that follows.
        EXPECT_FALSE(Form()->DlgButtons->Buttons[bkOK]->isEnabled());
        notes->item(0)->setSelected(true);
        EXPECT_TRUE(Form()->DlgButtons->Buttons[bkOK]->isEnabled());
        notes->item(0)->setSelected(false);
        EXPECT_FALSE(Form()->DlgButtons->Buttons[bkOK]->isEnabled());
        Cancel();
    }});
    uint8_t type = 255;
    std::vector<std::u16string> instructions{u""};
    EXPECT_FALSE(ShowFieldDialog(doc, type, instructions));
}

TEST_F(FieldDialogTest, EveryRowsControlsShowWholeWhicheverRowTheDialogOpenedOn) {
    ASSERT_EQ(Footnote(5), TPerformResult::Done);
    // One opening on a row with plain controls and one on the note row, since the row shown first
    // may settle the widths that later rows have to live with.
    for (const int32_t opened : {0, 24}) {
        // The row OK'd is remembered for the next opening.
        Run(opened, {u""}, 255, [](TFieldForm* f) { f->FootnoteLstBx->setCurrentRow(0); });
        WhileModal({[opened] {
            ASSERT_TRUE(Form());
            // If the row were not remembered, both rounds would test the same opening, so this
            // stops the test at once.
            ASSERT_EQ(Form()->FieldLstBx->currentRow(), opened);
            for (int32_t row = 0; row < INSERTABLE_FIELD_COUNT; ++row) {
                Form()->FieldLstBx->setCurrentRow(row);
                // Resizing after a change of row is done through queued events. Without this the
                // widths measured would be those of the previous row.
                QApplication::processEvents();
                for (QAbstractButton* box : Form()->findChildren<QAbstractButton*>()) {
                    // Controls of other rows are hidden and have no meaningful width, so they are
                    // passed over, as are push buttons.
                    if (!box->isVisibleTo(Form()) || qobject_cast<QPushButton*>(box)) continue;
                    EXPECT_GE(box->width(), box->sizeHint().width())
                        << box->text().toStdString() << " cut on row " << row << ", opened on "
                        << opened;
                }
            }
            Cancel();
        }});
        uint8_t type = 255;
        std::vector<std::u16string> instructions{u""};
        EXPECT_FALSE(ShowFieldDialog(doc, type, instructions));
    }
}

TEST_F(FieldDialogTest, TheNoteListsLabelLeadsToTheListShown) {
    ASSERT_EQ(Footnote(5), TPerformResult::Done);
    WhileModal({[] {
        ASSERT_TRUE(Form());
        Form()->FieldLstBx->setCurrentRow(24);
        // The label's shortcut key moves the focus to its buddy. Both lists share one label, so
        // the buddy has to change along with the list, or the key would lead to a hidden one.
        EXPECT_EQ(Form()->WhichNoteLbl->buddy(), Form()->FootnoteLstBx);
        Form()->NoteRefCmbBx->setCurrentIndex(1);
        EXPECT_EQ(Form()->WhichNoteLbl->buddy(), Form()->EndnoteLstBx);
        Cancel();
    }});
    uint8_t type = 255;
    std::vector<std::u16string> instructions{u""};
    EXPECT_FALSE(ShowFieldDialog(doc, type, instructions));
}

TEST_F(FieldDialogTest, NoteLabelsAreCutByCharacters) {
    ASSERT_EQ(Footnote(5), TPerformResult::Done);
    // type the note's text: 23 letters and a character outside the BMP, then more
    std::u16string text = u"abcdefghijklmnopqrstuvw\U0001F600xyz";
    TMemory memory;
    memory.AppendWideString(text);
    // The text goes to the document through the same typing operation as ordinary input, after the
    // caret has been placed in the first paragraph of story 1, where the note's text is.
    int32_t flags = 0x0800;
    doc.Caret = {doc.GetStoryFirstParagraph(1), 2, 0, 0};
    doc.Perform(otTypeText, {&memory, &flags});
    // The index is rebuilt before the search, because the note's reference is found through it.
    doc.RebuildFieldIndex();
    TField* reference = nullptr;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkNoteReference) reference = f;
    ASSERT_TRUE(reference);
    // The cut comes after 24 characters, the 23 letters and the emoji. The emoji takes two UTF-16
    // units, so the kept text is 25 units long; a cut after 24 units would leave half of the pair.
    EXPECT_EQ(NoteLabel(doc, reference), u"abcdefghijklmnopqrstuvw\U0001F600...");
    // in print layout the list adds the page of the note's text
    WhileModal({[] {
        ASSERT_TRUE(Form());
        ASSERT_EQ(Form()->FootnoteLstBx->count(), 1);
        EXPECT_EQ(Form()->FootnoteLstBx->item(0)->text(),
                  QString::fromStdU16String(u"abcdefghijklmnopqrstuvw\U0001F600... (page 1)"));
        Cancel();
    }});
    uint8_t type = 255;
    std::vector<std::u16string> instructions{u""};
    // The step above is only queued when it is written, so this still takes effect before the
    // dialog fills its list with page numbers.
    doc.ViewMode = 0;
    EXPECT_FALSE(ShowFieldDialog(doc, type, instructions));
}

TEST_F(FieldDialogTest, LoadingKeepsWhatTheFieldsSay) {
    // PAGE with "Arabic" opens with the default numbering and writes no number switch.
    EXPECT_EQ(Run(-1, {u"PAGE \\* Arabic"}, ftPage)[0], u"\\* MERGEFORMAT");
    // Two STYLEREF fields naming different styles, one hostile, keep their own names.
    const std::vector<std::u16string> styles =
        Run(-1, {u"STYLEREF \"heading 1\" \\l", u"STYLEREF \"a\\\"b\\\\c\""}, ftStyleRef,
            [](TFieldForm* f) {
                // The row was not chosen by the test: it follows from the field type that was
                // passed in.
                EXPECT_EQ(f->FieldLstBx->currentRow(), 22);
                EXPECT_TRUE(f->SearchFromBottomRadBtn->isChecked());
            });
    // The \l of the first field is applied to both, while each keeps the style it named. The
    // second name comes out escaped just as it went in.
    EXPECT_EQ(styles, (std::vector<std::u16string>{u"\"heading 1\" \\l \\* MERGEFORMAT",
                                                   u"\"a\\\"b\\\\c\" \\l \\* MERGEFORMAT"}));
    // FILESIZE with \k picks the kilobytes row; a case switch is read back.
    EXPECT_EQ(Run(-1, {u"FILESIZE \\k \\* roman \\* Lower"}, 69)[0],
              u"\\k \\* Lower \\* roman \\* MERGEFORMAT");
}

TEST_F(FieldDialogTest, InsertAndModifyAreOneUndoStepEach) {
    doc.SetCaret(0, 5);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        Form()->FieldLstBx->setCurrentRow(18);
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(3630));
    doc.RebuildFieldIndex();
    ASSERT_EQ(doc.FieldIndex.Fields.size(), 1u);
    // The pointer is kept through the modification below. Reading the new instruction from it
    // shows that the field was changed in place and not replaced by another.
    TField* page = doc.FieldIndex.Fields[0];
    EXPECT_EQ(page->Instruction, u"PAGE \\* MERGEFORMAT");
    const std::string inserted = ModelDump(doc);

    // The field was inserted at offset 5, so the caret is put back there for the command that
    // modifies it.
    doc.SetCaret(0, 5);
    WhileModal({[] {
        EXPECT_EQ(Form()->FieldLstBx->currentRow(), 18);
        Form()->NumFmtLstBx->setCurrentRow(3);
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4930));
    EXPECT_EQ(page->Instruction, u"PAGE \\* roman \\* MERGEFORMAT");
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), inserted);
    // The first undo took back only the number format; this one takes back the insertion.
    // Comparing a dump after each shows that neither command recorded more than one step.
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

// ---- the table of contents dialog ----

class TocDialogTest : public FieldDialogTest {
protected:
    // The templates folder is this test's own: tests running beside it add and remove
    // templates of their own.
    TScratchHome Home;
    void SetUp() override {
        FieldDialogTest::SetUp();
        // Starts from default options, so the expected three levels do not depend on what was
        // stored before. The title is set because some tests look for it in the preview.
        Options().Internal.TOC = TGenerateTOC_Options{};
        Options().Internal.TOC.TitleW = u"Table Of Contents";
    }
    static TTOCForm* Toc() { return ModalWindow<TTOCForm>(); }
    // A document whose TOC 2 style has the second leader as its last tab stop's and every
    // other TOC style the first (-1: no stop).
    static std::unique_ptr<TDoc> TemplateWithLeaders(int32_t first, int32_t second) {
        auto doc = std::make_unique<TDoc>();
        // Starts from a copy of the built-in styles, so changing the tabs below leaves the style
        // manager's own list as it was.
        doc->Styles->Assign(StyleManager()->BuiltIn);
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t leader = i == 1 ? second : first;
            // The nine TOC styles have the built-in numbers 19 to 27, so i == 1 is number 20, TOC
            // 2.
            const int32_t index = doc->Styles->IndexOfBuiltIn(19 + i);
            EXPECT_GE(index, 0) << "the built-in styles have TOC styles";
            // An ASSERT cannot be used in a function that returns a value, so the failed check is
            // followed by an explicit return.
            if (index < 0) return doc;
            TTabTable table;
            // A first stop without a leader precedes the one that counts. A reader that took the
            // first stop instead of the last would get the wrong leader.
            table.AddTab(PackTabStop(1000, 0, tlNone));
            if (leader >= 0)
                table.AddTab(PackTabStop(9000, 2, leader));
            else
                table.Clear();
            // The style holds what RegisterTable returns, a reference to the registered table, and
            // not the stops themselves.
            doc->Styles->Get(index)->ParFormat[paTabs] = TabManager()->RegisterTable(table);
        }
        return doc;
    }
};

TEST_F(TocDialogTest, PageNumberBoxesFollowEachOtherAndThePreviewFollowsThem) {
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        EXPECT_TRUE(Toc()->RightAlignChkBx->isEnabled());
        EXPECT_TRUE(Toc()->LeaderCmbBx->isEnabled());
        // Kept as a copy, because the preview text changes as soon as the box below is cleared.
        const std::u16string numbered = Toc()->PreviewText;
        EXPECT_NE(numbered.find(u"Heading 1"), std::u16string::npos);
        EXPECT_EQ(numbered.find(u"Heading 4"), std::u16string::npos) << "three levels";
        EXPECT_EQ(numbered.find(u'?'), std::u16string::npos) << "the page numbers are resolved";
        Toc()->PageNumChkBx->setChecked(false);
        EXPECT_FALSE(Toc()->RightAlignChkBx->isEnabled());
        EXPECT_FALSE(Toc()->LeaderCmbBx->isEnabled());
        EXPECT_NE(Toc()->PreviewText, numbered) << "entries without numbers";
        // The tab separates an entry from its page number, so without numbers none may be left
        // over.
        EXPECT_EQ(Toc()->PreviewText.find(u'\t'), std::u16string::npos);
        Ok();
    }});
    // The dialog works on this copy and writes its result into it; the global options are only the
    // starting values.
    TGenerateTOC_Options options = Options().Internal.TOC;
    ASSERT_TRUE(ShowTOCDialog(options));
    EXPECT_FALSE(options.PageNum);
}

TEST_F(TocDialogTest, InvalidLevelsLeaveThePreviewAndAreRefused) {
    // The two values just outside the permitted range of 1 to 9.
    for (const char* typed : {"0", "10"}) {
        boxes.Asked.clear();
        WhileModal({[this, typed] {
            ASSERT_TRUE(Toc());
            // The counter shows whether the preview was rebuilt at all. Comparing the text alone
            // would miss a needless rebuild that gave the same result.
            const int32_t builds = Toc()->PreviewBuilds;
            Toc()->LevelUpDnEdt->setText(typed);
            EXPECT_EQ(Toc()->PreviewBuilds, builds) << typed;
            Ok();
            EXPECT_TRUE(Toc()) << "the dialog stays open";
            ASSERT_EQ(boxes.Asked.size(), 1u);
            EXPECT_EQ(boxes.Asked[0].Text, "The number must be between 1 and 9.");
            Toc()->LevelUpDnEdt->setText("5");
            // One valid entry gives exactly one build, which also shows that the refused OK in
            // between did not trigger any.
            EXPECT_EQ(Toc()->PreviewBuilds, builds + 1);
            EXPECT_NE(Toc()->PreviewText.find(u"Heading 5"), std::u16string::npos);
            Ok();
        }});
        TGenerateTOC_Options options = Options().Internal.TOC;
        ASSERT_TRUE(ShowTOCDialog(options));
        EXPECT_EQ(options.Levels, 5);
    }
}

TEST_F(TocDialogTest, ATemplatesTocStylesSetTheLeaderAndAlignment) {
    struct Case {
        int32_t First, Second;
        bool RightAlign;
        int32_t Leader;
    } cases[] = {
        {tlDots, tlDots, true, tlDots},
        {tlDots, tlHyphens, true, -1},     // disagreeing leaders: no choice
        {tlHyphens, -1, false, tlHyphens}, // a style without stops: not right-aligned
    };
    for (const Case& c : cases) {
        TGenerateTOC_Options options;
        // Starts with a leader that no case expects, so a value left untouched fails the check.
        options.TabLeader = tlUnderline;
        // In the second case TOC 2 has hyphens and the others dots, so the result is -1, no
        // choice. In the third, TOC 2 has no stop: that ends right alignment, but the other styles
        // agree on hyphens, so the leader is still found.
        InferTocLayout(*TemplateWithLeaders(c.First, c.Second), options);
        EXPECT_EQ(options.RightAlign, c.RightAlign) << c.First << " " << c.Second;
        EXPECT_EQ(options.TabLeader, c.Leader) << c.First << " " << c.Second;
    }

    // Only templates with a TOC 1 style are offered; choosing one applies its styles.
    TTocTemplates templates;
    // Given out of order and partly in a folder, so the test sees both the sorting by full name
    // and the shorter name shown in the box.
    templates.List = [] { return std::vector<std::string>{"b/Report.rtf", "Plain.rtf", "a.rtf"}; };
    templates.Open = [](const std::string& name, std::unique_ptr<TDoc>& owned) -> TDoc* {
        if (name == "Plain.rtf") {
            // A bare document without a TOC 1 style. The returned pointer is valid as long as the
            // caller keeps "owned", which holds the document.
            owned = std::make_unique<TDoc>();
            return owned.get();
        }
        owned = TemplateWithLeaders(tlDots, tlHyphens);
        return owned.get();
    };
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        EXPECT_EQ(Toc()->TemplateList(), (std::vector<std::string>{"a.rtf", "b/Report.rtf"}));
        ASSERT_EQ(Toc()->FormatCmbBx->count(), 3);
        EXPECT_EQ(Toc()->FormatCmbBx->itemText(0), "This document");
        EXPECT_EQ(Toc()->FormatCmbBx->itemText(2), "Report.rtf");
        // Row 0 is "This document", so row 2 is the second template, b/Report.rtf. Its leaders
        // disagree, which leaves the leader box without a choice.
        Toc()->FormatCmbBx->setCurrentIndex(2);
        EXPECT_EQ(Toc()->LeaderCmbBx->currentIndex(), -1);
        Ok();
    }});
    TGenerateTOC_Options options = Options().Internal.TOC;
    ASSERT_TRUE(ShowTOCDialog(options, templates));
    EXPECT_EQ(options.Template, "b/Report.rtf");
    EXPECT_EQ(options.TabLeader, -1);
}

TEST_F(TocDialogTest, ATableIsOneUndoStepAndModifyingItKeepsTheNextOnesOptions) {
    Para("First heading");
    Para("Second heading");
    const TStyleList& builtIn = StyleManager()->BuiltIn;
    TStyle* heading = doc.Styles->Add(
        std::make_unique<TStyle>(doc.Styles.get(), *builtIn.Get(builtIn.IndexOfBuiltIn(1))));
    // Of the three paragraphs only the one at index 1 gets the heading style; "Second heading"
    // stays body text. The style is set before the dump is taken, so undo has to bring back the
    // document with it.
    doc.GetParagraph(1)->Format[paStyle] = heading->ParFormat[paStyle];
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] { Ok(); }});
    ASSERT_TRUE(manager.Execute(4600));
    doc.RebuildFieldIndex();
    TField* toc = nullptr;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC) toc = f;
    ASSERT_TRUE(toc) << Story();
    EXPECT_NE(Story().find("First heading"), std::string::npos);

    // Modify Properties with other levels: the table changes, the remembered options do not.
    TDocRange range;
    ASSERT_TRUE(doc.GetFieldRange(toc, range));
    // The whole table is selected, so the next command has a table to modify and does not depend
    // on where the caret was left.
    doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
    // Names a template that is not there, to see that the dialog drops it instead of keeping a
    // choice it cannot show.
    Options().Internal.TOC.Template = "old.rtf";
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        EXPECT_EQ(Toc()->LevelUpDnEdt->Value(), 3) << "read from the table's instruction";
        Toc()->LevelUpDnEdt->setText("7");
        Toc()->PageNumChkBx->setChecked(false);
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4601));
    // The dialog was answered with seven levels and no page numbers, yet the stored options keep
    // what the next new table should start with.
    EXPECT_EQ(Options().Internal.TOC.Levels, 3);
    EXPECT_TRUE(Options().Internal.TOC.PageNum);
    EXPECT_EQ(Options().Internal.TOC.Template, "") << "the dialog forgot an unknown template";
    doc.RebuildFieldIndex();
    bool sevenLevels = false;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC)
            sevenLevels = f->Instruction.find(u"1-7") != std::u16string::npos;
    EXPECT_TRUE(sevenLevels);
    // One undo for the modification and one for the insertion. More steps from either command
    // would leave part of the table behind.
    ASSERT_TRUE(manager.Execute(kUndo));
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(TocDialogTest, TheTableHasTheTitleAndTheChosenTemplatesTocStyles) {
    namespace fs = std::filesystem;
    const std::string folder = GetTemplatesFolder() + "toc-look/";
    fs::create_directories(folder);
    // The smallest template that qualifies: it has style 19, TOC 1, with a left indent of 567 that
    // can be recognised in the document later. The file is closed at the end of the statement,
    // before the dialog lists the folder.
    std::ofstream(folder + "Look.rtf")
        << "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s19\\li567 toc 1;}}\\pard x\\par}";
    Para("Body text.");
    Para("First heading");
    const TStyleList& builtIn = StyleManager()->BuiltIn;
    TStyle* heading = doc.Styles->Add(
        std::make_unique<TStyle>(doc.Styles.get(), *builtIn.Get(builtIn.IndexOfBuiltIn(1))));
    doc.GetParagraph(1)->Format[paStyle] = heading->ParFormat[paStyle];
    doc.SetCaret(0, 0);
    Options().Internal.TOC.TitleW = u"Our \"Contents\"";
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        EXPECT_TRUE(Toc()->ShowTitleChkBx->isChecked());
        const int32_t look = Toc()->FormatCmbBx->findText("Look.rtf");
        // findText gives -1 for a missing entry and row 0 is "This document", so a template has to
        // be above 0.
        ASSERT_GT(look, 0);
        Toc()->FormatCmbBx->setCurrentIndex(look);
        EXPECT_NE(Toc()->PreviewText.find(u"Our \"Contents\""), std::u16string::npos)
            << "the preview shows the title";
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4600));
    // Removed before the checks, so a failing ASSERT cannot leave the folder behind.
    fs::remove_all(folder);
    EXPECT_EQ(Options().Internal.TOC.Template, "toc-look/Look.rtf");
    const int32_t titleStyle = doc.Styles->IndexOfBuiltIn(91);
    const int32_t tocStyle = doc.Styles->IndexOfBuiltIn(19);
    ASSERT_GE(titleStyle, 0);
    ASSERT_GE(tocStyle, 0);
    EXPECT_EQ(doc.Styles->Get(tocStyle)->ParFormat[paLeftIndent], 567) << "the template's TOC 1";
    // the title paragraph first, then the entry, then the text
    EXPECT_EQ(Text(0), "Our \"Contents\"\x02");
    EXPECT_EQ(doc.GetParagraph(0)->Format[paStyle], titleStyle);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paStyle], tocStyle);
    // The indent is checked in the paragraph as well as in the style, since a paragraph carries
    // its own format values.
    EXPECT_EQ(doc.GetParagraph(1)->Format[paLeftIndent], 567);
    doc.RebuildFieldIndex();
    TField* toc = nullptr;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC) toc = f;
    ASSERT_TRUE(toc);
    // The title sits in the instruction as an argument in quotes, so its own quotes are escaped.
    // The dialog opened below depends on this to read the title back whole.
    EXPECT_NE(toc->Instruction.find(u"\\e \"Our \\\"Contents\\\"\""), std::u16string::npos)
        << "the instruction keeps the title, escaped";

    // Modify Properties reads the title back from the table's instruction.
    Options().Internal.TOC.TitleW = u"Something else";
    TDocRange range;
    ASSERT_TRUE(doc.GetFieldRange(toc, range));
    // Selects the table, so that the title shown comes from its instruction and not from the
    // different one just put into the options.
    doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        EXPECT_EQ(Toc()->TitleEdt->text(), "Our \"Contents\"");
        Cancel();
    }});
    ASSERT_TRUE(manager.Execute(4601));
    EXPECT_EQ(Options().Internal.TOC.TitleW, u"Something else") << "put back after the dialog";
}

TEST_F(TocDialogTest, TheCommandOffersTemplatesWithTocStylesAndAsksNothing) {
    namespace fs = std::filesystem;
    const std::string folder = GetTemplatesFolder();
    fs::create_directories(folder + "toc-test");
    const std::string withToc = folder + "toc-test/Contents.rtf";
    const std::string secret = folder + "toc-test/Secret.cod";
    std::ofstream(withToc)
        << "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s19 toc 1;}}\\pard x\\par}";
    // An encrypted document among the templates. Listing the templates has to pass over it without
    // asking anyone for its password.
    fs::copy_file(std::string(VELMORAN_TEST_DATA) + "/seeds/encrypted/hello.cod", secret,
                  fs::copy_options::overwrite_existing);
    // Records requests for a password instead of showing them. The object is local, so the global
    // pointer is cleared again before the test ends.
    TRecordingLoadServices services;
    SetLoadServices(&services);
    WhileModal({[] {
        ASSERT_TRUE(Toc());
        const std::vector<std::string>& list = Toc()->TemplateList();
        EXPECT_NE(std::find(list.begin(), list.end(), "toc-test/Contents.rtf"), list.end());
        EXPECT_EQ(std::find(list.begin(), list.end(), "toc-test/Secret.cod"), list.end());
        Cancel();
    }});
    EXPECT_TRUE(manager.Execute(4600));
    SetLoadServices(nullptr);
    EXPECT_EQ(services.PasswordDialogs, 0) << "no password was asked";
    EXPECT_TRUE(boxes.Asked.empty());
    fs::remove_all(folder + "toc-test");
}

TEST_F(TocDialogTest, ATemplatesCheckIsRememberedUntilTheFileChanges) {
    namespace fs = std::filesystem;
    const std::string folder = GetTemplatesFolder() + "toc-cache/";
    fs::create_directories(folder);
    // The file has to exist because the check is remembered against its state on disk. Its text
    // does not matter, since Open below returns a document built in memory.
    std::ofstream(folder + "Once.rtf") << "{\\rtf1 x}";
    int32_t opened = 0;
    TTocTemplates templates;
    templates.List = [] { return std::vector<std::string>{"toc-cache/Once.rtf"}; };
    templates.Open = [&](const std::string&, std::unique_ptr<TDoc>& owned) -> TDoc* {
        ++opened;
        owned = TemplateWithLeaders(tlDots, tlDots);
        return owned.get();
    };
    // Each form is destroyed at the end of its round, so the second can know the result only from
    // something kept outside the form.
    for (int i = 0; i < 2; ++i) {
        TGenerateTOC_Options options;
        TTOCForm form(options, templates);
        EXPECT_EQ(form.TemplateList().size(), 1u);
    }
    EXPECT_EQ(opened, 1) << "the second dialog trusts the remembered check";
    // Appending changes the size, so the change is noticed even if both writes get the same file
    // time.
    std::ofstream(folder + "Once.rtf", std::ios::app) << "more"; // another size
    TGenerateTOC_Options options;
    TTOCForm form(options, templates);
    EXPECT_EQ(opened, 2);
    fs::remove_all(folder);
}

} // namespace
} // namespace vel::test
