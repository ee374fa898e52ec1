// The Control Board's Format Palette page in a real main window on the offscreen platform:
// loading an item onto the Format Brush with a click, applying one with a double click as
// one undo step, the move buttons, picking a new format from the text (706), naming an item
// and giving it a hot key through the Hot Key dialog, answered by the test.

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "panels/FormatPalette.h"
#include "panels/PanelServices.h"
#include "panels/gui/FormatPalManager.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/HotKeyEdit.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "shell/gui/ProgramPanelServices.h"
#include "docwindow/gui/DocForm.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/gui/Forms.h"
#include "ui/gui/HotKeyControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

// Two long paragraphs: italic 20 pt green text, then plain text.
std::string PaletteRtf() {
    // \fs counts half-points, so \fs40 is 20 pt and the picking test finds 40 in cfSize. The
    // leading semicolon in the colour table leaves entry 0 as the default colour, which makes \cf1
    // the green one.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                      "{\\colortbl;\\red0\\green128\\blue0;}\n\\pard\\plain\\i\\fs40\\cf1 ";
    // 60 times 12 characters give a paragraph of 720, which wraps over many lines. The picking
    // test clicks the middle of the view and expects this paragraph's format there, so shortening
    // it can make the click miss.
    for (int i = 0; i < 60; ++i)
        rtf += "picked text ";
    // \pard\plain drops the italic, size and colour, so paragraph 1 starts without formatting. Its
    // first word has five letters, the range 0 to 5 that the tests select.
    rtf += "\\par\n\\pard\\plain plain words here\\par}\n";
    return rtf;
}

// The name dialog answered by the test; the hot-key dialog is the program's own.
class TPaletteAnswers : public TRecordingPanelServices {
public:
    std::string Name;
    // The request is recorded before the check, so refused names are logged too. An empty text
    // from check means the name is accepted. Otherwise the caller's name stays as it was and false
    // is returned, as if the user had given up.
    bool EditPaletteName(std::string& name, const std::string& caption,
                         const std::function<std::string(const std::string&)>& check) override {
        Requests.push_back("EditPaletteName " + caption);
        Refusal = check(Name);
        if (!Refusal.empty()) return false;
        name = Name;
        return true;
    }
    // This opens the real modal dialog and returns only when it closes, so a test must arrange its
    // answer with AnswerNextModal before running the command that leads here.
    bool EditPaletteHotKey(int32_t& code, const std::string& caption) override {
        Requests.push_back("EditPaletteHotKey " + caption);
        return EditHotKey(code, caption, false);
    }
    // The reason given by the last name check, empty if the name was accepted. Each call of
    // EditPaletteName overwrites it.
    std::string Refusal;
};

// The palette, the options and the Format Brush state are shared by the whole process. SetUp saves
// the options and starts from the built-in palette with an empty brush, and TearDown puts them
// back, so that no test sees the items, flags or brush of another.
class FormatPalettePageGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("palette.rtf", PaletteRtf());
        // The loaded palette is dropped so that the next FormatPalette() call builds a new one
        // from the options, whose stored text is cleared below.
        FreeFormatPalette();
        savedPalette_ = Options().FormatPalette;
        savedFlags_ = Options().Internal.InternalFlags;
        Options().FormatPalette.clear();
        FormatBrushState() = TFormatBrushState();
    }
    void TearDown() override {
        // The services object is a local of the test body, so the pointer to it is dropped before
        // any other cleanup.
        SetPanelServices(nullptr);
        FreeFormatPalette();
        Options().FormatPalette = savedPalette_;
        Options().Internal.InternalFlags = savedFlags_;
        FormatBrushState() = TFormatBrushState();
        TInProcessProgramTest::TearDown();
    }
    // Runs the whole program once and calls body after the window and the document exist but
    // before the main loop starts. An ASSERT inside body leaves only body, so the close below is
    // still queued and the program ends.
    void RunWith(const std::function<void(TMainForm&, TDoc&, TFormatPalManager&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            TFormatPalManager* page = ShowPalettePage(form);
            ASSERT_NE(page, nullptr) << "the page itself, not a line saying it comes later";
            // The tests take row rectangles from the list for their mouse events, so the page gets
            // a definite size before it is refreshed.
            page->resize(260, 500);
            page->RefreshList();
            body(form, *doc, *page);
            // The zero timer fires only once the main loop runs, when body has already finished.
            // Closing the main window is what lets RunProgram return.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        InitializeUtils(ExecutableFile(), {"-dss", File});
        EXPECT_EQ(RunProgram(*qApp, {"-dss", File}, Setup), 0);
        // Without this, a program that ended before reaching the hook would pass with none of the
        // checks in body made.
        EXPECT_TRUE(ran);
    }
    // Brings up the page by the handler of its button, as a user's click would, then looks for the
    // palette manager inside it. The result is null if there is no Control Board or if the page
    // holds no such widget.
    static TFormatPalManager* ShowPalettePage(TMainForm& form) {
        TControlBoard* board = form.ControlBoard;
        if (!board) return nullptr;
        // The bar's children are not all buttons, so the cast filters them. A page's button is
        // known by its command number, which is the first page command plus the page's index.
        for (QObject* child : board->PageBar->children())
            if (auto* button = dynamic_cast<TCommandBarButton*>(child);
                button && button->Command == cmFirstBoardPageButton + BOARD_FORMAT_PALETTE)
                board->PageButtonClick(*button);
        return board->Pages[BOARD_FORMAT_PALETTE]->findChild<TFormatPalManager*>();
    }
    // The comparison is exact and the first match wins; -1 means that no item has the name. The
    // index also serves as the row in the page's list.
    static int32_t ItemNamed(const std::string& name) {
        TFormatPalette& palette = FormatPalette();
        for (int32_t i = 0; i < palette.Count(); ++i)
            if (palette.Item(i)->Name == name) return i;
        return -1;
    }
    // Sends a press and a release straight to the document view, with the point in the view's own
    // coordinates.
    static void ClickDocument(TDoc& doc, QPoint at) {
        QWidget* view = static_cast<TDocForm*>(doc.Window)->View();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt reports in the last button argument what is still held after the event, so it is
            // the left button for the press and none for the release, while the button that caused
            // the event is the left one both times.
            QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
    }

    std::string savedPalette_;
    int32_t savedFlags_ = 0;
};

TEST_F(FormatPalettePageGuiTest, ClickWithTheBrushOnLoadsTheItemAndDoubleClickApplies) {
    RunWith([&](TMainForm&, TDoc& doc, TFormatPalManager& page) {
        // The built-in palette has 22 items, in rows 0 to 21, so an item added by another test
        // gets index 22.
        ASSERT_EQ(page.List->count(), 22);
        TCommandManager& commands = GetCommandManager();
        const int32_t boldRed = ItemNamed("Bold Red");
        ASSERT_GE(boldRed, 0);

        // With the brush on, a click loads the item and frames it.
        commands.Execute(702);
        ASSERT_EQ(commands.MainFormMode, mmFormatBrush);
        page.List->setCurrentRow(boldRed);
        // Changing the current row does not emit itemClicked, so the signal is raised by hand
        // after the row is set.
        emit page.List->itemClicked(page.List->item(boldRed));
        EXPECT_EQ(FormatBrushState().PaletteItemName, "Bold Red");
        EXPECT_EQ(FormatBrushState().CharFormat[cfBold], 1);
        EXPECT_TRUE(FormatPalette().IsInFormatBrush(boldRed));
        // Grabbing paints the list at once, which runs the drawing code for the framed item. The
        // picture itself is not looked at.
        page.List->grab();
        // The brush has to be off before the next part, because a click on an item with the brush
        // on loads it instead.
        commands.Execute(700);
        ASSERT_EQ(commands.MainFormMode, mmNormal);

        // With the brush off, a double click applies the item to the selection.
        doc.SetSelection(1, 0, 1, 5, 0);
        doc.UpdateSelectionFormat();
        const size_t steps = doc.UndoList.size();
        // An item view gets its mouse events through its viewport, and visualItemRect is in
        // viewport coordinates, so the double click goes there and not to the list itself.
        const QRect rect = page.List->visualItemRect(page.List->item(boldRed));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(rect.center()),
                        page.List->viewport()->mapToGlobal(QPointF(rect.center())),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.List->viewport(), &dbl);
        TCharFormat applied;
        // Character 2 of paragraph 1 lies inside the selected range 0 to 5, so it shows what the
        // item did to the selection.
        doc.GetCharFormatAt({1, 2, 0, 0}, applied);
        EXPECT_EQ(applied[cfBold], 1);
        // Colours keep red in the lowest byte, so 0x0000FF is red, not blue.
        EXPECT_EQ(applied[cfColor], 0x0000FF);
        // The item sets both bold and colour, yet the list grows by one step, so a single Undo
        // takes both away.
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        doc.Undo(true);
        doc.GetCharFormatAt({1, 2, 0, 0}, applied);
        EXPECT_NE(applied[cfBold], 1);
    });
}

TEST_F(FormatPalettePageGuiTest, MoveButtonsExchangeNeighboursInsideThePalette) {
    RunWith([&](TMainForm&, TDoc&, TFormatPalManager& page) {
        TFormatPalette& palette = FormatPalette();
        page.List->setCurrentRow(0);
        EXPECT_FALSE(page.UpButton->isEnabled());
        EXPECT_TRUE(page.DownButton->isEnabled());
        // Qt ignores click() on a disabled button, so the first item stays in place and the
        // palette is not marked as changed.
        page.UpButton->click();
        EXPECT_EQ(palette.Item(0)->Name, "No formatting");
        EXPECT_FALSE(palette.Changed);
        // Items 0 and 1 change places, and the highlight follows the moved item to row 1.
        page.DownButton->click();
        EXPECT_EQ(palette.Item(1)->Name, "No formatting");
        EXPECT_EQ(page.HighlightedItem(), 1);
        EXPECT_TRUE(palette.Changed);
        // The last item has no neighbour below, so the button is disabled and the click leaves the
        // order as it was.
        page.List->setCurrentRow(palette.Count() - 1);
        page.DownButton->click();
        EXPECT_EQ(palette.Item(palette.Count() - 1)->Name, "Engraved");
        EXPECT_FALSE(page.DownButton->isEnabled());
        // Hints describe the item when descriptions are on.
        Options().Internal.InternalFlags &= ~0x400;
        EXPECT_TRUE(page.ItemHint(1).isEmpty());
        page.DescriptionsBox->click();
        const QString hint = page.ItemHint(palette.Count() - 1); // Engraved
        EXPECT_FALSE(hint.isEmpty());
        EXPECT_TRUE(hint.at(0).isUpper()) << hint.toStdString();
        page.DescriptionsBox->click();
        // Pictures are drawn once until the palette changes.
        page.List->grab();
        const int32_t draws = page.PictureDrawCount();
        page.List->grab();
        EXPECT_EQ(page.PictureDrawCount(), draws);
    });
}

TEST_F(FormatPalettePageGuiTest, PickingModeAddsTheClickedFormatAsANewItem) {
    RunWith([&](TMainForm&, TDoc& doc, TFormatPalManager& page) {
        TCommandManager& commands = GetCommandManager();
        // The command only enters the picking mode. The format is taken by the next click in the
        // document, which also returns the program to the normal mode.
        ASSERT_TRUE(commands.Execute(706));
        EXPECT_EQ(commands.MainFormMode, mmPickFormat);
        const QWidget* view = static_cast<TDocForm*>(doc.Window)->View();
        ClickDocument(doc, {view->width() / 2, view->height() / 2});
        EXPECT_EQ(commands.MainFormMode, mmNormal);
        TFormatPalette& palette = FormatPalette();
        ASSERT_EQ(palette.Count(), 23);
        // The built-in items keep indexes 0 to 21, so the picked format is appended at 22 and
        // becomes the highlighted item.
        const TStyle& added = *palette.Item(22);
        EXPECT_EQ(added.Name, "Format 1");
        EXPECT_EQ(added.CharFormat[cfItalic], 1);
        EXPECT_EQ(added.CharFormat[cfSize], 40);
        EXPECT_EQ(page.HighlightedItem(), 22);
        EXPECT_EQ(page.List->count(), 23);
    });
}

TEST_F(FormatPalettePageGuiTest, NameAndHotKeyOfAnItemAndTheKeyInTheDocument) {
    // Declared outside the hook so that it outlives the program run, during which the panel
    // services point to it.
    TPaletteAnswers answers;
    RunWith([&](TMainForm&, TDoc& doc, TFormatPalManager& page) {
        SetPanelServices(&answers);
        TCommandManager& commands = GetCommandManager();
        // The command appends an item under the first free default name, "Format 1", and
        // highlights it. The commands below act on the highlighted item.
        commands.Execute(15800);
        const int32_t item = FormatPalette().Count() - 1;
        ASSERT_EQ(page.HighlightedItem(), item);
        answers.Name = "bold"; // another item's name in other letters
        commands.Execute(15813);
        EXPECT_EQ(FormatPalette().Item(item)->Name, "Format 1");
        EXPECT_NE(answers.Refusal.find("already includes"), std::string::npos);
        answers.Name = "Mine";
        commands.Execute(15813);
        EXPECT_EQ(FormatPalette().Item(item)->Name, "Mine");
        // Underline is set directly on the item because the plain paragraph has none, so its
        // presence later can only come from the hot key.
        FormatPalette().Item(item)->CharFormat[cfUnderline] = 1;

        // A free key through the Hot Key dialog.
        std::vector<int32_t> unused;
        GetHotKeyManager()->ListUnusedHotKeys(unused, false);
        ASSERT_FALSE(unused.empty());
        // A key from the unused list has no owner, so the dialog accepts it without a question.
        const int32_t key = unused.front();
        // The answer is set up first because the command below does not return until the dialog is
        // closed.
        AnswerNextModal<TStdDlgForm>([key](TStdDlgForm& form) {
            THotKey* edit = form.findChild<THotKey*>("HotKey");
            ASSERT_NE(edit, nullptr);
            edit->SetHotKey(key);
            form.DlgButtons->Buttons[bkOK]->click();
        });
        commands.Execute(15814);
        EXPECT_EQ(FormatPalette().Item(item)->HotKey, key);
        EXPECT_EQ(answers.Requests.back(), "EditPaletteHotKey Format Palette item (Mine)");

        // The key applies the item to a selection.
        doc.SetSelection(1, 0, 1, 5, 0);
        doc.UpdateSelectionFormat();
        ASSERT_TRUE(GetHotKeyManager()->ExecuteHotKey(key));
        TCharFormat applied;
        doc.GetCharFormatAt({1, 2, 0, 0}, applied);
        EXPECT_EQ(applied[cfUnderline], 1);
    });
}

// A paragraph style's key has an owner like any other: the dialog asks before taking it.
TEST_F(FormatPalettePageGuiTest, HotKeyDialogAsksBeforeTakingTheKeyOfAParagraphStyle) {
    RunWith([&](TMainForm&, TDoc& doc, TFormatPalManager&) {
        std::vector<int32_t> unused;
        GetHotKeyManager()->ListUnusedHotKeys(unused, false);
        ASSERT_FALSE(unused.empty());
        const int32_t key = unused.front();
        ASSERT_NE(doc.Styles, nullptr);
        // The key is free until it is given straight to the first style, so the style is its only
        // owner when the dialog looks for one.
        doc.Styles->Get(0)->HotKey = key;
        const THotKeyOwner owner = FindHotKeyOwner(key, &doc);
        EXPECT_EQ(owner.Name, doc.Styles->Get(0)->DisplayName + " style");

        TRecordingMessageBox boxes;
        SetMessageBoxService(&boxes);
        // One round of the loop: the answer to the question, whether EditHotKey then reports
        // success, and the key the style holds afterwards, where 0 means none.
        struct Case {
            uint16_t Answer;
            bool Confirmed;
            int32_t StyleKey;
        };
        // No has to come first: it leaves the key with the style, so the second round can ask
        // again. After Yes the style's key is 0 and there would be nothing to ask about.
        for (const Case& c : {Case{mrNo, false, key}, Case{mrYes, true, 0}}) {
            boxes.Answers = {c.Answer};
            AnswerNextModal<TStdDlgForm>([key](TStdDlgForm& form) {
                form.findChild<THotKey*>("HotKey")->SetHotKey(key);
                form.DlgButtons->Buttons[bkOK]->click();
                // A result of 0 means the dialog stayed open after No. Cancel then ends its modal
                // loop, which would otherwise keep EditHotKey from returning. After Yes the dialog
                // has already closed.
                if (form.ModalResult() == 0) form.DlgButtons->Buttons[bkCancel]->click();
            });
            int32_t code = 0;
            EXPECT_EQ(EditHotKey(code, "Format Palette item (Bold)", false), c.Confirmed);
            EXPECT_EQ(doc.Styles->Get(0)->HotKey, c.StyleKey);
            ASSERT_FALSE(boxes.Asked.empty());
            // Asked collects the questions of both rounds, so the last entry belongs to this one.
            EXPECT_NE(boxes.Asked.back().Text.find("already assigned"), std::string::npos);
        }
        // The recording box is a local of this lambda and must be unregistered before it goes out
        // of scope.
        SetMessageBoxService(nullptr);
    });
}

// A stored palette that cannot be read: the built-in one shows, the user is told once, and
// the stored text is what goes back into the options at exit.
TEST_F(FormatPalettePageGuiTest, DamagedStoredPaletteIsReportedOnceAndWrittenBackUnchanged) {
    TRecordingMessageBox boxes;
    // Installed before the program starts and removed after it ends, so messages shown during the
    // start or the exit are recorded too.
    SetMessageBoxService(&boxes);
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        // A palette that is already loaded would hide the damaged text, so it is dropped before
        // the options are changed and the page reads them again.
        FreeFormatPalette();
        Options().FormatPalette = "not a palette at all";
        TFormatPalManager* page = ShowPalettePage(form);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->List->count(), 22);
        // The page is shown a second time with the main loop running, and the close waits for a
        // later timer, so work queued by that showing can run first.
        QTimer::singleShot(0, &form, [&form] {
            ShowPalettePage(form); // shown again: no second message
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        });
    };
    InitializeUtils(ExecutableFile(), {"-dss", File});
    EXPECT_EQ(RunProgram(*qApp, {"-dss", File}, Setup), 0);
    SetMessageBoxService(nullptr);
    int32_t told = 0;
    // The comparison adds 1 for a box with this text and 0 for others, so unrelated messages do
    // not disturb the count.
    for (const TMessageDlgInfo& box : boxes.Asked)
        told += box.Text.find("could not be read") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Options().FormatPalette, "not a palette at all");
}

} // namespace
} // namespace vel
