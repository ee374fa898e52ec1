// Keys in a document window of the program's document area, with the program's hot keys and
// editing commands behind it: typed text, Backspace, Ctrl+Z and Ctrl+Y reach the command
// manager through the hot-key manager, and the undo list ends as the keys left it.

#include "shell/gui/DocWindowHost.h"

#include "core/Settings.h"
#include "dialogs/find/FindMatcher.h"
#include "dialogs/find/FindReplace.h"
#include "dialogs/find/GoTo.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "dialogs/gui/FontFrmt.h"
#include "docwindow/DocScroll.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/readers/rtf/RtfReader.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "shell/HotKeys.h"
#include "shell/ViewCommands.h"
#include "shell/gui/FindCommands.h"
#include "shell/gui/FormatDialogCommands.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

class DocWindowKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
        CreateSharedManagers();
        InstallRtfReader();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    DocWindowKeysTest() : saved_(Options()) {
        OptionsHolder().SetDefaults(Options());
        Options().NewDocMaximize = false;
        SetMessageBoxService(&box_);
        area_.resize(700, 520);
        area_.show();
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        InstallDocWindowHost(*GetDocDispatcher(), area_);
        RegisterEditCommands(GetCommandManager());
        RegisterViewCommands(GetCommandManager());
        InstallHotKeyManager();
    }
    ~DocWindowKeysTest() override {
        SetDocDispatcher(nullptr);
        SetActiveDocument(nullptr);
        SetMessageBoxService(nullptr);
        Options() = saved_;
    }

    // A new document in its window, shown and ready for keys.
    void OpenNewDocument() {
        ASSERT_TRUE(GetDocDispatcher()->NewDocument(std::string(), 0, 0));
        doc_ = GetDocDispatcher()->GetDocument(0);
        form_ = TDocAreaHost::FormOf(*doc_);
        ASSERT_NE(form_, nullptr);
        QApplication::processEvents();
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
        QWidget* view = form_->View();
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        QApplication::sendEvent(view, &override);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(view, &release);
    }
    void TypeString(const QString& text) {
        for (QChar c : text) {
            const int key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c.toUpper().unicode() - 'A');
            Press(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
    }
    std::string Text() const {
        const TPar* p = doc_->GetParagraph(0);
        std::string text(p->Companion.View());
        text.pop_back(); // the paragraph mark
        return text;
    }
    // What the screen shows is what a full repaint of the document gives.
    void ExpectScreenIsDocument(const char* after) {
        QApplication::processEvents();
        const QImage shown = form_->ViewImage().copy();
        form_->Invalidate(nullptr);
        form_->View()->repaint();
        EXPECT_TRUE(shown == form_->ViewImage()) << "the screen is stale after " << after;
        // The scroll bars stand where the view is.
        EXPECT_EQ(form_->VerScrlBar95->value(), doc_->ScrollPos[1])
            << "the vertical bar is stale after " << after;
        EXPECT_EQ(form_->HorScrlBar95->value(), doc_->ScrollPos[0])
            << "the horizontal bar is stale after " << after;
        // The caret stands where the document's caret is.
        const QRect caret =
            static_cast<QWidget*>(form_->View())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        form_->UpdateCaret();
        EXPECT_EQ(
            caret,
            static_cast<QWidget*>(form_->View())->inputMethodQuery(Qt::ImCursorRectangle).toRect())
            << "the caret is stale after " << after;
    }
    // A new window on a document of many lines of words, a few pages long.
    void OpenLongDocument(int paragraphs = 120) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
        for (int i = 1; i <= paragraphs; ++i)
            rtf += "Paragraph " + std::to_string(i) +
                   " holds words enough to wrap on to a second line of the page in the "
                   "window, and a few more that make it long enough to wrap at a small zoom "
                   "too.\\par ";
        rtf += "}";
        const std::string path = home_.Root + "long.rtf";
        test::Touch(path, rtf);
        ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, DETECT_FORMAT, 0));
        doc_ = GetDocDispatcher()->GetDocument(0);
        form_ = TDocAreaHost::FormOf(*doc_);
        ASSERT_NE(form_, nullptr);
        form_->View()->setFocus();
        QApplication::processEvents();
        ASSERT_GT(doc_->ViewSize[1], 4 * doc_->ClientSize[1]) << "many windows long";
    }

    // A mouse event at a point of the view, as the platform sends it.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), form_->View()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(form_->View(), &event);
    }

    // Keys as QTest types them when given no widget: to the control that has the keyboard
    // when they come, or to none, and then they are lost.
    static void TypeToFocus(const QString& text) {
        for (QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus) continue;
            const int key = Qt::Key_A + (c.toUpper().unicode() - 'A');
            for (QEvent::Type type :
                 {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(c));
                QApplication::sendEvent(focus, &event);
            }
        }
    }
    // The same keys typed once the events already on their way have been handled.
    static void TypeSoon(const QString& text) {
        QMetaObject::invokeMethod(
            qApp, [text] { TypeToFocus(text); }, Qt::QueuedConnection);
    }

    // The undo list's names up to the current step, oldest first.
    std::vector<std::string> Undoable() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i <= doc_->UndoIndex; ++i)
            names.emplace_back(UndoName(doc_->UndoList[static_cast<size_t>(i)]->NameCode));
        return names;
    }

    TOptions saved_;
    test::TScratchHome home_;
    TRecordingMessageBox box_;
    QMdiArea area_;
    TDoc* doc_ = nullptr;
    TDocForm* form_ = nullptr;
};

TEST_F(DocWindowKeysTest, TypingBackspaceUndoAndRedoThroughTheHotKeys) {
    // Every deletion its own undo step: undo grouping of typing is the engine's.
    Options().Edit.EditFlags &= ~0x02u;
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());

    TypeString("Velmoran types");
    EXPECT_EQ(Text(), "Velmoran types");
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(Text(), "Velmoran typ");
    const std::string input = UndoName(unTextInput), deletion = UndoName(unDeleteText);
    std::vector<std::string> expected(14, input);
    expected.push_back(deletion);
    expected.push_back(deletion);
    EXPECT_EQ(Undoable(), expected);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Velmoran type");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Velmoran types");
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Velmoran type");
    expected.pop_back();
    EXPECT_EQ(Undoable(), expected);
    EXPECT_EQ(doc_->UndoList.size(), 16u) << "the undone deletion waits to be redone";

    // Typing after an undo drops what could be redone.
    TypeString("d");
    EXPECT_EQ(Text(), "Velmoran typed");
    expected.push_back(input);
    EXPECT_EQ(Undoable(), expected);
    EXPECT_EQ(doc_->UndoList.size(), 16u);
}

TEST_F(DocWindowKeysTest, TypingTicksTheEditingTimeAndCountsTheCharacters) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    TypeString("Velmoran");
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(doc_->TypedCharacters, 8) << "a deletion is no typed character";
    // The first key counts a second; the others follow at once.
    EXPECT_GE(doc_->EditingTime, 1000.0);
    EXPECT_LT(doc_->EditingTime, 1000.0 + 7 * 30000.0);
    EXPECT_EQ(GetDocDispatcher()->WritingStatsOf(*doc_).TypedChars, 8);
}

TEST_F(DocWindowKeysTest, TypedTextShowsOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    const QImage empty = form_->ViewImage().copy();

    TypeString("Velmoran types");
    QApplication::processEvents();
    EXPECT_NE(form_->ViewImage(), empty) << "the typed text was never painted";
    ExpectScreenIsDocument("typing");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    ExpectScreenIsDocument("a selection made with the keys");
    Press(Qt::Key_Right);
    ExpectScreenIsDocument("the selection's end");
}

TEST_F(DocWindowKeysTest, TheScreenFollowsTheTextWhenTheViewScrolls) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    for (int i = 0; i < 30; ++i) {
        if (i) Press(Qt::Key_Return, Qt::NoModifier, "\r");
        TypeString("Words of a line");
    }
    ASSERT_GT(doc_->ScrollPos[1], 0) << "the lines reach below the window";
    ExpectScreenIsDocument("typing down the window");
    // The typed line stands where a key leaves the caret's line: the next key keeps the view.
    const int32_t typedTo = doc_->ScrollPos[1];
    Press(Qt::Key_Left);
    EXPECT_EQ(doc_->ScrollPos[1], typedTo);

    // The caret keys scroll the view line by line.
    Press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    for (int i = 0; i < 29; ++i)
        Press(Qt::Key_Down);
    ExpectScreenIsDocument("moving the caret down the window");

    // A continuous section break typed in the line at the window's foot: its new line
    // scrolls the view, and the text after it goes on below it on the same page.
    Press(Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_Left);
    const int32_t scrolled = doc_->ScrollPos[1];
    ASSERT_TRUE(GetCommandManager().Execute(3080));
    QApplication::processEvents();
    EXPECT_GT(doc_->ScrollPos[1], scrolled);
    EXPECT_EQ(doc_->Sections.size(), 2u);
    EXPECT_EQ(doc_->Pages.size(), 1u) << "the next section goes on below the break";
    ExpectScreenIsDocument("a continuous section break");
}

TEST_F(DocWindowKeysTest, CaretKeysOnALongDocumentKeepTheScreenAndTheBarsWithTheView) {
    OpenLongDocument();
    struct TStep {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    const TStep steps[] = {
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"a second Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Shift+Ctrl+End", Qt::Key_End, shiftCtrl},
        {"Shift+Ctrl+Home", Qt::Key_Home, shiftCtrl},
        {"Down", Qt::Key_Down, Qt::NoModifier},
    };
    for (const TStep& step : steps) {
        Press(step.key, step.modifiers);
        ExpectScreenIsDocument(step.name);
    }
    for (int i = 0; i < 40; ++i)
        Press(Qt::Key_Down);
    ExpectScreenIsDocument("Down through the window's foot");
}

TEST_F(DocWindowKeysTest, EditingAtTheWindowsFootKeepsTheBarsWithTheView) {
    OpenLongDocument();
    for (int i = 0; i < 40; ++i)
        Press(Qt::Key_Down);
    const int32_t before = doc_->ScrollPos[1];
    for (int i = 0; i < 20; ++i)
        Press(Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_GT(doc_->ScrollPos[1], before) << "the new lines scroll the view";
    ExpectScreenIsDocument("Enter at the window's foot");
    for (int i = 0; i < 20; ++i)
        Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    ExpectScreenIsDocument("Backspace up through the window's top");
    Press(Qt::Key_Z, Qt::ControlModifier);
    ExpectScreenIsDocument("undo");
}

// Pixels dark enough to be text.
int TextPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++count;
    return count;
}

TEST_F(DocWindowKeysTest, TheDraftViewsShowTheTextAndFollowTheCaret) {
    OpenLongDocument();
    struct TMode {
        int32_t command;
        int32_t viewMode;
        const char* name;
    };
    for (const TMode& mode :
         {TMode{8100, 1, "draft"}, TMode{8102, 2, "draft wrapped to the window"},
          TMode{8101, 0, "print layout"}}) {
        SCOPED_TRACE(mode.name);
        ASSERT_TRUE(GetCommandManager().Execute(mode.command));
        QApplication::processEvents();
        ASSERT_EQ(doc_->ViewMode, mode.viewMode);
        EXPECT_GT(TextPixels(form_->ViewImage()), 1000) << "the view shows no text";
        ExpectScreenIsDocument("a new view mode");
        Press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_GT(TextPixels(form_->ViewImage()), 100) << "the document's end shows no text";
        ExpectScreenIsDocument("Ctrl+End");
        Press(Qt::Key_PageUp);
        ExpectScreenIsDocument("Page Up");
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 40; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return, Qt::NoModifier, "\r");
        ExpectScreenIsDocument("Enter at the window's foot");
        Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
        ExpectScreenIsDocument("Backspace");
    }
}

TEST_F(DocWindowKeysTest, AJumpOfTheGoToDialogBringsTheCaretIntoView) {
    OpenLongDocument();
    doc_->PaginateAll(); // as the background pagination leaves a document the dialog lists
    doc_->ArrangePages();
    GoToPosition(*doc_, {100, 0, 0, 0});
    QApplication::processEvents();
    ASSERT_EQ(doc_->Caret.Par, 100);
    doc_->UpdateCaretCoordinates();
    const gdi::TRect caret = doc_->GetCaretArea();
    EXPECT_GE(caret.Top, doc_->ScrollPos[1]) << "the caret is above the view";
    EXPECT_LE(caret.Bottom, doc_->ScrollPos[1] + doc_->ClientSize[1])
        << "the caret is below the view";
    ExpectScreenIsDocument("a jump to a far paragraph");
}

TEST_F(DocWindowKeysTest, AMatchFoundFarBelowShowsOnTheScreen) {
    OpenLongDocument();
    doc_->PaginateAll();
    doc_->ArrangePages();
    TFindEngine engine;
    engine.FindText = u"Paragraph 100 ";
    doc_->ResetSearchStart();
    ASSERT_TRUE(engine.FindNext(*doc_));
    QApplication::processEvents();
    ASSERT_EQ(doc_->Caret.Par, 99);
    doc_->UpdateCaretCoordinates();
    const gdi::TRect caret = doc_->GetCaretArea();
    EXPECT_GE(caret.Top, doc_->ScrollPos[1]) << "the match is above the view";
    EXPECT_LE(caret.Bottom, doc_->ScrollPos[1] + doc_->ClientSize[1])
        << "the match is below the view";
    ExpectScreenIsDocument("finding a match far below");
}

TEST_F(DocWindowKeysTest, TheInstancesOfASelectedWordLoseTheirTintWhenTheSelectionMoves) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    // Instances on other lines than the selection, which its own repaint leaves alone.
    TypeString("words and more");
    for (const char* line : {"other words here", "words again"}) {
        Press(Qt::Key_Return, Qt::NoModifier, "\r");
        TypeString(line);
    }
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    // The idle search finds the other instances, and the view tints them.
    while (doc_->InstanceState >= 0)
        SearchInstancesStep(*doc_, false);
    ASSERT_GE(doc_->InstanceCount, 2);
    ExpectScreenIsDocument("the instances were found");
    // A whole line selected is no word: the tints go.
    Press(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(doc_->InstanceCount, 0);
    ExpectScreenIsDocument("the selection grew past the word");
}

// With "The Enter Key Selects Highlighted Instances" on, Enter on a selected word whose
// instances are highlighted selects them all instead of typing over the word.
TEST_F(DocWindowKeysTest, EnterSelectsTheHighlightedInstancesWhenItsOptionIsOn) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    // Ctrl+Shift+Right takes the space after the word too: each instance has one.
    TypeString("words and words again");
    Press(Qt::Key_Return, Qt::NoModifier, "\r");
    TypeString("more words here");
    const uint32_t saved = Options().Edit.EditFlags;
    Options().Edit.EditFlags = (saved & ~efNoInstanceHighlighting) | efEnterSelectsInstances;
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    while (doc_->InstanceState >= 0)
        SearchInstancesStep(*doc_, false);
    ASSERT_EQ(doc_->InstanceCount, 3);
    const int32_t paragraphs = doc_->ParagraphCount();
    Press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(doc_->Selection->GetCount(), 3);
    EXPECT_EQ(doc_->ParagraphCount(), paragraphs) << "no paragraph typed";
    Options().Edit.EditFlags = saved;
}

// "Exact Match" and switching the highlighting off stop every open document's count; off
// also says how to switch it on again.
TEST_F(DocWindowKeysTest, TheHighlightingOptionsStopTheCountsOfOpenDocuments) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    InstallFindCommands(GetCommandManager());
    TypeString("words and words again");
    const uint32_t saved = Options().Edit.EditFlags;
    Options().Edit.EditFlags &= ~efNoInstanceHighlighting;
    const auto highlight = [this] {
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        while (doc_->InstanceState >= 0)
            SearchInstancesStep(*doc_, false);
        ASSERT_EQ(doc_->InstanceCount, 2);
    };
    highlight();
    GetCommandManager().Execute(5801);
    EXPECT_EQ(doc_->InstanceState, -1);
    EXPECT_TRUE(Options().Edit.EditFlags & efInstancesExact);
    highlight();
    box_.Asked.clear();
    GetCommandManager().Execute(5800);
    EXPECT_EQ(doc_->InstanceState, -1);
    ASSERT_FALSE(box_.Asked.empty());
    EXPECT_EQ(box_.Asked.back().Text,
              "\"Highlight instances of selected text\" is now off.\r\rYou can reactivate it on "
              "the \"Edit\" tab of the \"Tools | Options...\" dialog.");
    GetCommandManager().Execute(5800);
    EXPECT_FALSE(Options().Edit.EditFlags & efNoInstanceHighlighting);
    Options().Edit.EditFlags = saved;
}

TEST_F(DocWindowKeysTest, ASelectionDraggedAboveTheWindowFollowsTheScrollingText) {
    OpenLongDocument();
    Press(Qt::Key_End, Qt::ControlModifier);
    int64_t now = 1000;
    form_->AutoScrollClock().Clock = [&now] { return now; };
    const int x = doc_->ClientSize[0] / 2;
    Mouse(QEvent::MouseButtonPress, {x, doc_->ClientSize[1] / 2}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {x, 100}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {x, -30}, Qt::LeftButton); // held above the window
    // Ten steps take the view from the end to near the top without reaching it.
    for (int i = 0; i < 10; ++i) {
        now += TAutoScrollClock::kAutoScrollTickMs;
        form_->AutoScrollTick();
        // The moving end of the selection stays on the text nearest the window's top edge,
        // which may lie across the gap and margins between two pages.
        doc_->UpdateCaretCoordinates();
        const gdi::TRect caret = doc_->GetCaretArea();
        const int32_t slack = doc_->ClientSize[1] / 3;
        EXPECT_GT(caret.Bottom, doc_->ScrollPos[1] - slack) << "step " << i;
        EXPECT_LT(caret.Top, doc_->ScrollPos[1] + slack) << "step " << i;
    }
    Mouse(QEvent::MouseButtonRelease, {x, -30}, Qt::NoButton);
    EXPECT_TRUE(doc_->HasSelection());
    ExpectScreenIsDocument("a selection dragged above the window");
}

// The user types on as soon as a dialog's OK is clicked: the keys go to the document, not to
// the closing dialog or nowhere.
TEST_F(DocWindowKeysTest, KeysTypedAsADialogClosesReachTheDocument) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    RegisterFormatDialogCommands(GetCommandManager());
    TypeString("ab");
    form_->View()->setFocus();
    area_.activateWindow();
    QApplication::processEvents();
    WhileModal({[] {
        auto* dialog = ModalWindow<TFontFormatForm>();
        ASSERT_TRUE(dialog);
        dialog->DlgButtons->Buttons[bkOK]->click();
        TypeSoon("cd");
    }});
    ASSERT_TRUE(GetCommandManager().Execute(12000));
    TypeSoon("ef");
    QApplication::processEvents();
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(QApplication::focusWidget(), form_->View());
}

// Keys typed while the Find window comes up go to its Find box, not into the document.
TEST_F(DocWindowKeysTest, KeysTypedAsTheFindWindowOpensGoToItsFindBox) {
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument());
    InstallFindCommands(GetCommandManager());
    TypeString("text");
    form_->View()->setFocus();
    area_.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(GetCommandManager().Execute(3640));
    TypeToFocus("wo");
    TypeSoon("rd");
    QApplication::processEvents();
    TFindReplaceForm* find = FindReplaceForm();
    ASSERT_TRUE(find);
    EXPECT_EQ(find->FindCmbBx->currentText(), "word");
    EXPECT_EQ(Text(), "text");
    find->hide();
    FreeFindReplaceForm();
}

// A drag flung above the window in one move: the selection still reaches the text at the
// window's top edge (the first line, at the top of the document), not only where the
// pointer last was inside.
TEST_F(DocWindowKeysTest, ASelectionFlungAboveTheWindowReachesItsTopEdge) {
    OpenLongDocument();
    int64_t now = 1000;
    form_->AutoScrollClock().Clock = [&now] { return now; };
    const int x = doc_->ClientSize[0] / 2;
    struct Case {
        const char* Name;
        bool Tick; // the scroll's timer fires once before the button is let go
    };
    for (const Case c : {Case{"released at once", false}, Case{"after a tick", true}}) {
        SCOPED_TRACE(c.Name);
        Press(Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(doc_->ScrollPos[1], 0);
        Mouse(QEvent::MouseButtonPress, {x, doc_->ClientSize[1] / 2}, Qt::LeftButton);
        const int32_t anchor = doc_->Caret.Par;
        ASSERT_GT(anchor, 1);
        Mouse(QEvent::MouseMove, {x, -40}, Qt::LeftButton);
        if (c.Tick) {
            now += TAutoScrollClock::kAutoScrollTickMs;
            form_->AutoScrollTick();
        }
        Mouse(QEvent::MouseButtonRelease, {x, -40}, Qt::NoButton);
        EXPECT_TRUE(doc_->HasSelection());
        EXPECT_EQ(doc_->Caret.Par, 0) << "the selection ends short of the first line";
        EXPECT_EQ(doc_->SelectionAnchor.Par, anchor);
    }
}

} // namespace
} // namespace vel
