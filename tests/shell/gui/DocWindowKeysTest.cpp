// Keys in a document window of the program's document area, with the program's hot keys and
// editing commands behind it: typed text, Backspace, Ctrl+Z and Ctrl+Y reach the command
// manager through the hot-key manager, and the undo list ends as the keys left it.

#include "shell/gui/DocWindowHost.h"

#include "core/Settings.h"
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
#include "tests/core/ScratchHome.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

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
        {
            const QImage now = form_->ViewImage();
            int top = -1, bottom = -1;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) != now.pixel(x, y)) { if (top < 0) top = y; bottom = y; break; }
            fprintf(stderr, "differ rows %d..%d\n", top, bottom);
            static int n = 0; ++n; shown.save(QString("/tmp/shown%1.png").arg(n)); now.save(QString("/tmp/now%1.png").arg(n));
        }
        // The caret stands where the document's caret is.
        const QRect caret =
            static_cast<QWidget*>(form_->View())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        form_->UpdateCaret();
        EXPECT_EQ(
            caret,
            static_cast<QWidget*>(form_->View())->inputMethodQuery(Qt::ImCursorRectangle).toRect())
            << "the caret is stale after " << after;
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

} // namespace
} // namespace vel
