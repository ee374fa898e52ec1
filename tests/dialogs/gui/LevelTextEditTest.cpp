// The level text editor: one token per character, placeholders shown as the dialog supplies
// them, editing by keys and paste, and the box scrolling to keep the caret in view.

#include "dialogs/gui/LevelTextEdit.h"

#include "DialogGuiTools.h"
#include "panels/ClipboardManager.h"

#include <QApplication>

#include <string>

namespace vel {
namespace {

// Feeds key presses to the editor and checks its text, caret, scroll position and two counters.
// The counters are raised by the callbacks for a beep and for a change, so refused input shows as
// a beep and an accepted edit as a change. In the text a placeholder is a single code unit holding
// a level number, which the provider turns into the text shown. The caret counts tokens, so a
// placeholder, a letter or a surrogate pair is one step.
class LevelTextEditTest : public ::testing::Test {
protected:
    LevelTextEditTest() {
        Edit.resize(150, 22);
        Edit.Beep = [this] { ++Beeps; };
        Edit.OnChange = [this] { ++Changes; };
        Edit.PlaceholderProvider = [](char16_t code) {
            // Level numbers count from 0 and are shown from 1, so the unit with value 0 appears as
            // "1".
            return std::pair{QString::number(code + 1), QColor(0xC0, 0xC0, 0xC0)};
        };
    }
    // Each UTF-16 unit is sent as a key press of its own, so a character made of two units has to
    // go to PressKey directly.
    void Type(const QString& text) {
        for (QChar c : text)
            PressKey(&Edit, 0, Qt::NoModifier, QString(c));
    }

    TLevelTextEdit Edit;
    int32_t Beeps = 0, Changes = 0;
};

TEST_F(LevelTextEditTest, KeysEditTokenByToken) {
    // The zero unit is built by count, because a literal starting with it would end there when
    // converted to a string.
    Edit.SetLevelText(std::u16string(1, u'\0') + u".");
    Edit.Remeasure(0);
    struct Step {
        const char* What;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        std::u16string Expected;
        int32_t Caret, Beeps;
    } steps[] = {
        {"Backspace at the start beeps", Qt::Key_Backspace, Qt::NoModifier, "",
         std::u16string(1, u'\0') + u".", 0, 1},
        {"typing inserts before the caret", 0, Qt::NoModifier, "(",
         u"(" + std::u16string(1, u'\0') + u".", 1, 1},
        {"End goes after the last token", Qt::Key_End, Qt::NoModifier, "",
         u"(" + std::u16string(1, u'\0') + u".", 3, 1},
        {"Delete at the end beeps", Qt::Key_Delete, Qt::NoModifier, "",
         u"(" + std::u16string(1, u'\0') + u".", 3, 2},
        {"Left moves one token", Qt::Key_Left, Qt::NoModifier, "",
         u"(" + std::u16string(1, u'\0') + u".", 2, 2},
        {"Backspace removes the placeholder as one token", Qt::Key_Backspace, Qt::NoModifier, "",
         u"(.", 1, 2},
        {"a character outside the BMP is one token", 0, Qt::NoModifier,
         QString::fromUtf16(u"\U0001F600"), u"(\U0001F600.", 2, 2},
        {"Backspace removes it whole", Qt::Key_Backspace, Qt::NoModifier, "", u"(.", 1, 2},
        {"Home goes to the start", Qt::Key_Home, Qt::NoModifier, "", u"(.", 0, 2},
        {"Left at the start stays", Qt::Key_Left, Qt::NoModifier, "", u"(.", 0, 2},
        {"Delete removes the token after the caret", Qt::Key_Delete, Qt::NoModifier, "", u".", 0,
         2},
    };
    // Each step starts from the text and caret the one before left, and Beeps holds the running
    // total.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        PressKey(&Edit, s.Key, s.Modifiers, s.Text);
        EXPECT_EQ(Edit.LevelText(), s.Expected);
        EXPECT_EQ(Edit.CaretIndex(), s.Caret);
        EXPECT_EQ(Beeps, s.Beeps);
    }
    // Five of the steps edit the text: two insertions, two removals by Backspace and one by
    // Delete. Moves and beeps do not count as changes.
    EXPECT_EQ(Changes, 5);
}

TEST_F(LevelTextEditTest, TheTextHoldsAtMost255Units) {
    // 254 units leave room for exactly one more.
    Edit.SetLevelText(std::u16string(254, u'x'));
    Edit.SetCaretIndex(254);
    Type("a");
    EXPECT_EQ(Edit.LevelText().size(), 255u);
    EXPECT_EQ(Beeps, 0);
    Type("b");
    EXPECT_EQ(Edit.LevelText().size(), 255u);
    EXPECT_EQ(Beeps, 1);
    // One unit left: a character of two units does not fit either.
    Edit.SetLevelText(std::u16string(254, u'x'));
    Edit.SetCaretIndex(254);
    PressKey(&Edit, 0, Qt::NoModifier, QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(Edit.LevelText().size(), 254u);
    EXPECT_EQ(Beeps, 2);
}

TEST_F(LevelTextEditTest, PasteInsertsTheFirstLineOnly) {
    TMemoryClipboard system;
    TClipboardManager clipboard(system);
    SetClipboardManager(&clipboard);
    system.Items = {{std::string(CF_UNICODETEXT), "1st\r\nsecond line"}};
    Edit.SetLevelText(std::u16string(1, u'\0') + u")");
    Edit.Remeasure(0);
    // Only the part before the CR is pasted, and the caret ends after its three characters.
    PressKey(&Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit.LevelText(), u"1st" + std::u16string(1, u'\0') + u")");
    EXPECT_EQ(Edit.CaretIndex(), 3);
    // The text now has five tokens: three pasted characters, the placeholder and the bracket.
    // Caret 5 is therefore the end.
    Edit.SetCaretIndex(5);
    PressKey(&Edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Edit.LevelText(), u"1st" + std::u16string(1, u'\0') + u")1st");
    EXPECT_EQ(Changes, 2);
    // Both clipboard objects are local, so the global pointer must be cleared before they go out
    // of scope.
    SetClipboardManager(nullptr);
}

TEST_F(LevelTextEditTest, ALongTextScrollsToKeepTheCaretInView) {
    Edit.SetLevelText(u"Chapter " + std::u16string(1, u'\0') + u" of the long level text here");
    Edit.Remeasure(0);
    EXPECT_EQ(Edit.FirstVisible(), 0);
    PressKey(&Edit, Qt::Key_End);
    EXPECT_GT(Edit.FirstVisible(), 0);
    EXPECT_LE(Edit.CaretX(), Edit.width() - 3);
    const int32_t scrolled = Edit.FirstVisible();
    // One Left per token brings the caret to the start, and the view has to follow it at each
    // step.
    for (int32_t i = 0; i < static_cast<int32_t>(Edit.Tokens.size()); ++i) {
        PressKey(&Edit, Qt::Key_Left);
        EXPECT_GE(Edit.CaretIndex(), Edit.FirstVisible());
        EXPECT_LE(Edit.CaretX(), Edit.width() - 3);
    }
    EXPECT_EQ(Edit.FirstVisible(), 0);
    PressKey(&Edit, Qt::Key_End);
    EXPECT_EQ(Edit.FirstVisible(), scrolled);
    // A placeholder is as wide as the text shown for it; an empty text takes no room.
    Edit.PlaceholderProvider = [](char16_t) { return std::pair{QString(), QColor(Qt::red)}; };
    Edit.Remeasure(0);
    // "Chapter " takes tokens 0 to 7, so the placeholder is token 8.
    EXPECT_EQ(Edit.TokenWidths()[8], 0);
}

} // namespace
} // namespace vel
