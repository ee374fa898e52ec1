// Keys and typing in a real document window on Qt's offscreen platform: key events typed
// into the view, Shift+End extending the selection, an input method's commit of a character
// outside the Basic Multilingual Plane, the caret rectangle an input method asks for, and the
// keys the window claims before any shortcut.

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/SpellingLookup.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/readers/Load.h"
#include "engine/readers/PictureDownloads.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace vel {
namespace {

class TKeyServices : public test::TWindowlessFormServices {
public:
    std::vector<int32_t> Commands;
    std::vector<std::pair<uint8_t, uint8_t>> HotKeys; // key, modifiers offered
    bool FullScreenOn = false;
    bool ExecuteCommand(int32_t id) override {
        Commands.push_back(id);
        return true;
    }
    bool ProcessHotKey(uint8_t key, uint8_t modifiers) override {
        HotKeys.emplace_back(key, modifiers);
        return false;
    }
    bool FullScreen() const override { return FullScreenOn; }
    uint8_t PointerMode() const override { return PointerOn ? 1 : 0; }
    bool InPrintPreview(const TDoc&) const override { return Preview; }
    bool PointerOn = false, Preview = false;
};

class DocFormKeysTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", services_));
        doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    }

    // A key as the platform delivers it: the shortcut override first, then the press and
    // the release. The answer is whether the window claimed the key before any shortcut.
    bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        override.ignore();
        QApplication::sendEvent(form_->View(), &override);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(form_->View(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(form_->View(), &release);
        return override.isAccepted();
    }
    void TypeString(const QString& text) {
        for (QChar c : text) {
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                            : c == ' '   ? Qt::Key_Space
                                         : Qt::Key_Period;
            Press(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
    }
    // What an input method asks the focused view.
    QVariant Query(Qt::InputMethodQuery query) {
        QInputMethodQueryEvent event(query);
        QApplication::sendEvent(form_->View(), &event);
        return event.value(query);
    }
    std::u16string Paragraph(int32_t i) {
        const TPar* p = doc_->GetParagraph(i);
        return doc_->GetSpanTextW({{i, 0, 0, 0}, p->CharCount() - 1}, 0);
    }

    TKeyServices services_;
};

TEST_F(DocFormKeysTest, TypedSentenceGoesIntoTheDocumentOneUndoStepPerKey) {
    const std::u16string before = Paragraph(0);
    const size_t operations = doc_->UndoList.size();
    TypeString("Hi there. ");
    EXPECT_EQ(Paragraph(0), u"Hi there. " + before);
    EXPECT_EQ(doc_->UndoList.size(), operations + 10);
    EXPECT_EQ(doc_->Caret.Offset, 10);
    // Every key was offered to the hot keys first (letters with Shift as Shift+letter).
    ASSERT_EQ(services_.HotKeys.size(), 10u);
    EXPECT_EQ(services_.HotKeys.front(), (std::pair<uint8_t, uint8_t>{'H', 1}));
    // The caret was painted where it now stands.
    form_->View()->repaint();
    const QRect caret = Query(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(form_->View()->rect().intersects(caret));
    EXPECT_GT(caret.height(), 0);
}

// Words are runs of letters, and every word is correct: enough to see which word waits.
class TLetterWords : public TSpellingLookup {
public:
    int32_t ChangeCounter() const override { return 1; }
    int32_t CheckerCount() const override { return 1; }
    bool HasChecker(int32_t) const override { return true; }
    bool CheckWord(int32_t, std::string_view) const override { return true; }
    std::string WordKey(int32_t, std::string_view word) const override { return std::string(word); }
    bool FindWord(TDoc& doc, int32_t paragraph, int32_t offset, int32_t& start,
                  int32_t& length) override {
        const std::string_view text = doc.GetParagraph(paragraph)->Companion.View();
        auto letter = [&](int32_t i) {
            return i >= 0 && i < static_cast<int32_t>(text.size()) &&
                   std::isalpha(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
        };
        if (!letter(offset)) return false;
        start = offset;
        while (letter(start - 1))
            --start;
        int32_t end = offset;
        while (letter(end))
            ++end;
        length = end - start;
        return true;
    }
};

TEST_F(DocFormKeysTest, TheWordBeingTypedWaitsUntilASpaceEndsIt) {
    TLetterWords words;
    RegisterSpellingLookup(&words);
    const uint16_t saved = Options().SpellcheckFlags2;
    Options().SpellcheckFlags2 |= 0x80; // checking as you type
    TypeString(" ");                    // apart from the paragraph's first word
    doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    TypeString("teh");
    EXPECT_EQ(doc_->Spelling.PendingParagraph, 0);
    EXPECT_EQ(doc_->Spelling.PendingOffset, 0);
    EXPECT_EQ(doc_->Spelling.PendingLength, 3);
    TypeString(" ");
    EXPECT_EQ(doc_->Spelling.PendingLength, 0) << "the finished word is left to the checks";
    Options().SpellcheckFlags2 = saved;
    RegisterSpellingLookup(nullptr);
}

TEST_F(DocFormKeysTest, TextTypedIntoANewNoteTakesTheNoteFormatWhereverTheNoteGoes) {
    // A note after an existing one and a note before it: what is typed into each new note
    // is in the note's own format, never in the format of the text around its reference.
    for (const int32_t paragraph : {1, 0}) {
        SCOPED_TRACE(paragraph);
        doc_->SetCaret(paragraph, 5, 0, TDoc::cpClearSelection);
        TInsertNote_Options options;
        options.Kind = 1;
        ASSERT_EQ(doc_->Perform(otInsertNote, {&options}), TPerformResult::Done);
        QApplication::processEvents();
        const TDocPosition at = doc_->Caret;
        ASSERT_EQ(doc_->GetStoryOfParagraph(at.Par), 1);
        TypeString("x");
        TCharFormat space, typed;
        doc_->GetParagraphCharFormat(at.Par, at.Offset, space);
        doc_->GetParagraphCharFormat(at.Par, at.Offset + 1, typed);
        EXPECT_EQ(typed[cfSize], space[cfSize]);
    }
}

TEST_F(DocFormKeysTest, ShiftEndSelectsToTheEndOfTheLineAndTypingReplacesIt) {
    // Typed text makes the first paragraph wrap; Home goes to the start of the caret's line
    // (the second), Ctrl+Home to the document's start, and Shift+End stops at the end of the
    // first line.
    TypeString("Velmoran wraps this long sentence onto the next line of its page. ");
    const int32_t wrapped = 0;
    ASSERT_GE(doc_->GetParagraph(wrapped)->LineCount(), 2);
    const int32_t secondLine = doc_->GetParagraph(wrapped)->Lines[1]->FirstChar;
    EXPECT_TRUE(Press(Qt::Key_Home));
    EXPECT_EQ(doc_->Caret.Offset, secondLine);
    EXPECT_TRUE(Press(Qt::Key_Home, Qt::ControlModifier));
    EXPECT_EQ(doc_->Caret.Offset, 0);
    const TLine& first = *doc_->GetParagraph(wrapped)->Lines.front();
    EXPECT_TRUE(Press(Qt::Key_End, Qt::ShiftModifier));
    ASSERT_TRUE(doc_->HasSelection());
    const TDocRange range = doc_->Selection->GetItem(0);
    EXPECT_EQ(range.Start.Par, wrapped);
    EXPECT_EQ(range.Start.Offset, 0);
    EXPECT_EQ(range.End.Par, wrapped);
    EXPECT_EQ(range.End.Offset, first.CharCount);
    const std::u16string rest = Paragraph(wrapped).substr(static_cast<size_t>(range.End.Offset));
    Press(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_FALSE(doc_->HasSelection());
    EXPECT_EQ(Paragraph(wrapped), u"x" + rest);
    doc_->Undo(true);
    EXPECT_EQ(doc_->Selection->GetItem(0).End.Offset, range.End.Offset) << "the selection is back";
}

TEST_F(DocFormKeysTest, InputMethodCommitOfAnEmojiIsOneOperation) {
    const std::u16string before = Paragraph(0);
    const size_t operations = doc_->UndoList.size();
    QInputMethodEvent composing(QStringLiteral("\U0001F600"), {});
    QApplication::sendEvent(form_->View(), &composing);
    EXPECT_EQ(Paragraph(0), before) << "text being composed is not the document's yet";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\U0001F600"));
    QApplication::sendEvent(form_->View(), &commit);
    EXPECT_EQ(Paragraph(0), u"\U0001F600" + before);
    EXPECT_EQ(doc_->UndoList.size(), operations + 1);
    doc_->Undo(true);
    EXPECT_EQ(Paragraph(0), before) << "no half of the pair is left behind";
    EXPECT_TRUE(Query(Qt::ImEnabled).toBool());
}

// A key in the document starts a new run of finding from wherever the caret then is, and
// any key but Shift, Ctrl and Alt ends a passage a panel is showing for a moment.
TEST_F(DocFormKeysTest, AKeyStartsANewFindRunAndEndsATemporaryHighlight) {
    doc_->InitSearchStart();
    doc_->StartTemporaryHighlight(nullptr, {{0, 0, 0, 0}, {0, 3, 0, 0}}, false);
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(doc_->Find.HasSearchStart());
    EXPECT_NE(doc_->TempHighlight.State, 0) << "Shift alone keeps the passage shown";
    doc_->InitSearchStart();
    Press(Qt::Key_Right);
    EXPECT_FALSE(doc_->Find.HasSearchStart());
    EXPECT_EQ(doc_->TempHighlight.State, 0);
}

TEST_F(DocFormKeysTest, WindowClaimsItsKeysBeforeAnyShortcut) {
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Text;
        bool Claimed;
    } cases[] = {
        {Qt::Key_Left, Qt::ControlModifier, "", true},
        {Qt::Key_Return, Qt::NoModifier, "\r", true},
        {Qt::Key_Tab, Qt::NoModifier, "\t", true},
        {Qt::Key_Tab, Qt::ControlModifier, "", false}, // the next window
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", false},
        {Qt::Key_F5, Qt::NoModifier, "", false},
    };
    for (const auto& c : cases) {
        QKeyEvent override(QEvent::ShortcutOverride, c.Key, c.Modifiers, c.Text);
        override.ignore();
        QApplication::sendEvent(form_->View(), &override);
        EXPECT_EQ(override.isAccepted(), c.Claimed) << c.Key;
    }
}

TEST_F(DocFormKeysTest, EscEndsTheFirstThingThatIsOnAndCtrlMakesADragCopy) {
    const struct {
        uint32_t State;
        bool Pointer, FullScreen, Preview;
        std::vector<int32_t> Commands;
        bool Downloads = false; // linked pictures on their way
    } cases[] = {
        {dfSelecting, true, true, true, {}, true}, // a gesture ends first, and alone
        {0, true, true, true, {}, true},           // then the pictures' downloads
        {0, true, true, true, {NormalPointerCommand}},
        {0, false, true, true, {FullScreenCommand}},
        {0, false, false, true, {PrintPreviewCommand}},
        {dfEscapeHandled, true, true, true, {}}, // the main window's Esc already acted
    };
    for (const auto& c : cases) {
        // A set that was never started stands for downloads under way.
        if (c.Downloads)
            doc_->PictureDownloads = std::make_unique<TPictureDownloads>(
                std::vector<TPictureDownloads::TLink>{{"https://127.0.0.1:9/p.png", ""}}, 0,
                INT64_MAX);
        form_->FState = c.State;
        services_.Commands.clear();
        services_.PointerOn = c.Pointer;
        services_.FullScreenOn = c.FullScreen;
        services_.Preview = c.Preview;
        Press(Qt::Key_Escape, Qt::NoModifier, "\x1b");
        EXPECT_EQ(services_.Commands, c.Commands) << c.State;
        EXPECT_EQ(form_->FState & (dfSelecting | dfEscapeHandled), 0u) << c.State;
        EXPECT_EQ(PictureDownloadsPending(*doc_), c.Downloads && c.State != 0) << c.State;
        doc_->PictureDownloads.reset();
    }

    // Ctrl held during a text drag under way makes it copy; letting go moves again.
    form_->FState = dfTextDrag | dfDropCaret;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(form_->View(), &down);
    EXPECT_TRUE(form_->FState & dfDragCopies);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(form_->View(), &up);
    EXPECT_FALSE(form_->FState & dfDragCopies);
    form_->FState = 0;
}

} // namespace
} // namespace vel
