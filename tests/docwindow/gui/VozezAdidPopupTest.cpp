// Word completion's popup in a real document window: typing shows the candidates under the
// caret without taking the focus, Down moves, Enter puts the highlighted one in place of the
// typed text, Esc only hides the popup, and caret movement hides it.

#include "docwindow/gui/VozezAdidPopup.h"

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "core/Settings.h"
#include "docwindow/VozezAdidChosen.h"
#include "engine/model/Document.h"
#include "tests/docwindow/WindowlessFormServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include <gtest/gtest.h>

namespace vel {
namespace {

class TCompletionFormServices : public test::TWindowlessFormServices {
public:
    // Reports each key as not handled, so the letters, arrows, Enter and Esc that the tests send
    // are not taken as hot keys.
    bool ProcessHotKey(uint8_t, uint8_t) override { return false; }
};

class VozezAdidPopupTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", services_));
        // Typing starts at offset 0 of the first paragraph; the lookup below and Opening() both
        // count from there.
        doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
        // Completion of the word before the caret from a fixed list, once three letters are typed.
        VozezAdidEnvironment().Find = [this](TDoc& doc) {
            ++asked_;
            TVozezAdidOffer offer;
            const TDocPosition caret = doc.Caret;
            // Takes everything from the paragraph's start to the caret as the typed word, which
            // holds only because the tests type at offset 0.
            const std::u16string typed = doc.GetSpanTextW({{caret.Par, 0, 0, 0}, caret.Offset}, 0);
            if (typed.size() < 3) return offer;
            // The list's order is the row order: "ele" offers elephant in row 0 and eleven in row
            // 1, "elep" leaves elephant alone, and "xyz" leaves no candidates.
            for (const std::u16string& word : {std::u16string(u"elephant"), std::u16string(u"eleven")})
                if (word.starts_with(typed)) offer.Candidates.push_back(word);
            offer.Start = 0;
            // Start and Length mark the typed text that the chosen word replaces: 0 and 3 after
            // "ele".
            offer.Length = static_cast<int32_t>(typed.size());
            return offer;
        };
        VozezAdidEnvironment().Shown = [this] { ++shown_; };
    }
    // The environment is not part of the fixture, and its callbacks capture this, so they must be
    // dropped before the fixture is destroyed.
    void TearDown() override {
        HideVozezAdidPopup();
        VozezAdidEnvironment() = TVozezAdidEnvironment{};
        DocWindowTest::TearDown();
    }
    // Sends the three events synchronously, so a test can check the result on the next line. A new
    // QKeyEvent counts as accepted, hence the ignore() before the override is sent; the press
    // follows whatever the answer was. The view is the target even while the popup shows, since
    // the focus stays there.
    void PressKey(int key, const QString& text = {}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
        override.ignore();
        QApplication::sendEvent(form_->View(), &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &release);
    }
    void TypeLetters(const QString& text) {
        // Works for the letters A to Z only: 'e' gives Key_A + 4, which is Key_E, while the text
        // keeps its own case.
        for (QChar c : text)
            PressKey(Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
    std::u16string Opening(int32_t length) { return doc_->GetSpanTextW({{0, 0, 0, 0}, length}, 0); }

    TCompletionFormServices services_;
    int asked_ = 0, shown_ = 0;
};

TEST_F(VozezAdidPopupTest, DownMovesAndEnterReplacesTheTypedWord) {
    form_->View()->setFocus();
    TypeLetters("el");
    EXPECT_FALSE(IsVozezAdidPopupShown());
    TypeLetters("e");
    ASSERT_TRUE(IsVozezAdidPopupShown());
    EXPECT_EQ(shown_, 1);
    TVozezAdidPopup* popup = VozezAdidPopup();
    ASSERT_EQ(popup->List->count(), 2);
    EXPECT_EQ(popup->List->currentRow(), 0);
    EXPECT_FALSE(popup->hasFocus());
    // Compared in screen coordinates: the popup may start at most one pixel below the caret's
    // bottom edge.
    EXPECT_LE(popup->geometry().top(),
              form_->View()->mapToGlobal(form_->CaretViewRect().bottomLeft()).y() + 1);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(popup->List->currentRow(), 1);
    PressKey(Qt::Key_Down); // round to the first
    EXPECT_EQ(popup->List->currentRow(), 0);
    PressKey(Qt::Key_Down);
    // Counted after the typing, so that the one added operation is Enter's alone.
    const size_t operations = doc_->UndoList.size();
    PressKey(Qt::Key_Return);
    EXPECT_FALSE(IsVozezAdidPopupShown());
    EXPECT_EQ(Opening(6), u"eleven");
    EXPECT_EQ(doc_->UndoList.size(), operations + 1); // one step
    EXPECT_EQ(doc_->Caret.Offset, 6);
    doc_->Undo(true);
    EXPECT_EQ(Opening(3), u"ele");
    // After the undo the file's own text follows "ele" again.
    EXPECT_NE(Opening(6), u"eleven");
}

TEST_F(VozezAdidPopupTest, AChosenPhraseCountsItsLastWordIsCheckedAndIsAutoCorrected) {
    // The options as they were, however the test ends.
    struct TCompletionSwitchesKeeper {
        uint16_t Saved = Options().AutocorrectFlags;
        // Runs also when a failed ASSERT leaves the test early.
        ~TCompletionSwitchesKeeper() { Options().AutocorrectFlags = Saved; }
    } keeper;
    struct Case {
        uint16_t Switches;
        const char16_t* Expected;
    };
    // AutoCorrect as you type with "Capitalize first letter of sentences", then off.
    for (const Case& c : {Case{0x0005, u"Eleven elephants"}, Case{0x0004, u"eleven elephants"}}) {
        SCOPED_TRACE(c.Switches);
        Options().AutocorrectFlags = c.Switches;
        VozezAdidEnvironment().Find = [](TDoc& doc) {
            TVozezAdidOffer offer;
            // Goes by the caret's offset alone, so the offer comes with the third letter whatever
            // the text is.
            if (doc.Caret.Offset < 3) return offer;
            offer.Candidates = {u"elephant", u"eleven elephants"};
            offer.Length = 3;
            return offer;
        };
        doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
        const std::u16string before = Opening(16);
        const int32_t done = doc_->UndoIndex;
        form_->View()->setFocus();
        TypeLetters("ele");
        ASSERT_TRUE(IsVozezAdidPopupShown());
        PressKey(Qt::Key_Down);
        // Read after "ele", so the difference below counts only what the completion added: a space
        // and nine letters, 10.
        const int32_t typed = doc_->TypedCharacters;
        PressKey(Qt::Key_Return);
        EXPECT_EQ(Opening(16), c.Expected);
        EXPECT_EQ(doc_->Caret.Par, 0);
        EXPECT_EQ(doc_->Caret.Offset, 16) << "the caret stays after the completion";
        EXPECT_EQ(doc_->TypedCharacters - typed, 10) << "\" elephants\" was typed for the user";
        if (c.Switches == 0x0004)
            EXPECT_TRUE(doc_->GetParagraph(0)->IsSpellChecked(0, 16));
        // Undoes back to the saved index rather than a fixed number of steps, so the second case
        // starts from the same text.
        while (doc_->UndoIndex > done)
            doc_->Undo(true);
        ASSERT_EQ(Opening(16), before);
    }
}

TEST(VozezAdidChosenCompletion, CountsItsLastWordAsTyped) {
    // The last word counts together with the spaces before it: "the quick brown" gives 1 + 5 = 6,
    // "a  b" gives 2 + 1 = 3. An apostrophe does not split a word, while a closing full stop
    // counts alone, as 1.
    const std::pair<std::u16string, int32_t> cases[] = {
        {u"brown", 5}, {u"the quick brown", 6}, {u"it's", 4}, {u"end.", 1}, {u"a  b", 3}};
    for (const auto& [chosen, count] : cases)
        EXPECT_EQ(ChosenCompletionTypedLength(chosen), count) << QString::fromStdU16String(chosen).toStdString();
}

TEST_F(VozezAdidPopupTest, EscHidesFirstAndMovementHides) {
    form_->View()->setFocus();
    TypeLetters("elep");
    ASSERT_TRUE(IsVozezAdidPopupShown());
    ASSERT_EQ(VozezAdidPopup()->List->count(), 1);
    const size_t operations = doc_->UndoList.size();
    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(IsVozezAdidPopupShown());
    EXPECT_EQ(Opening(4), u"elep");
    EXPECT_EQ(doc_->UndoList.size(), operations);
    // Esc dismisses only the current popup; the next letter asks again and "eleph" still finds
    // elephant.
    TypeLetters("h");
    ASSERT_TRUE(IsVozezAdidPopupShown());
    PressKey(Qt::Key_Left);
    EXPECT_FALSE(IsVozezAdidPopupShown());
    EXPECT_EQ(Opening(5), u"eleph");
    // A word nothing continues shows nothing.
    doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    // Typed in front of "eleph", but the lookup reads only up to the caret, so it sees "xyz".
    TypeLetters("xyz");
    EXPECT_FALSE(IsVozezAdidPopupShown());
    // Without a lookup completion is off.
    VozezAdidEnvironment().Find = nullptr;
    doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    // The same letters bring up the popup in the first test, so its absence here comes from the
    // missing lookup.
    TypeLetters("ele");
    EXPECT_FALSE(IsVozezAdidPopupShown());
}

} // namespace
} // namespace vel
