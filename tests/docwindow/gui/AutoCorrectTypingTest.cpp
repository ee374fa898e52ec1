// AutoCorrect while typing in a real document window on Qt's offscreen platform: a word
// from the replacement list is corrected when the space after it is typed, the correction
// is one undo step of its own, and the option turns it off.

#include "tests/docwindow/gui/DocWindowFixture.h"
#include "tests/engine/PunctuationRules.h"

#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/AutoCorrect.h"
#include "tests/docwindow/WindowlessFormServices.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace vel {
namespace {

// Types into a document window with key events and checks the text, the caret and the sounds that
// come out. SetUp switches the options on, registers a lookup that knows a single pair, then opens
// the window with a service object that records each sound event. Type sends the keys to the view,
// and Start reads back the beginning of the first paragraph. The flags and the registered lookup
// outlive a test, so TearDown restores the first and clears the second.
class TTypingSounds : public test::TWindowlessFormServices {
public:
    std::vector<int32_t> Sounds;
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }
};

// One pair, "teh" for "the", in every language.
class TOnePairRuleSets : public TAutocorrectLookup {
public:
    bool IsAbbreviation(int32_t, std::string_view) const override { return false; }
    TAutocorrectLanguageSettings LanguageSettings(int32_t) const override {
        TAutocorrectLanguageSettings s = test::DefaultPunctuationSettings();
        // "teh" has three characters, and no key here is longer.
        s.LongestKey = 3;
        return s;
    }
    std::vector<TAutocorrectPair> PairsForKey(int32_t, std::u16string_view key) const override {
        // The match is exact: "Teh" gets no pair.
        if (key != u"teh") return {};
        return {{0, u"teh", u"the"}};
    }
};

class AutoCorrectTypingTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        // Saved before anything can fail, as TearDown writes it back even when the window did not
        // open.
        saved_ = Options().AutocorrectFlags;
        Options().AutocorrectFlags = acsAsYouType | acsReplaceText;
        RegisterAutocorrectLookup(&rules_);
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", sounds_));
        doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    }
    void TearDown() override {
        // rules_ dies with the fixture, so the registered pointer to it has to go first.
        RegisterAutocorrectLookup(nullptr);
        Options().AutocorrectFlags = saved_;
        test::DocWindowTest::TearDown();
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            // Handles only spaces and the letters A to Z: "t" gives 'T' - 'A' = 19, which leads to
            // Qt::Key_T.
            const int key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c.toUpper().unicode() - 'A');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form_->View(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form_->View(), &release);
        }
    }
    std::u16string Start(size_t length) {
        const TPar* p = doc_->GetParagraph(0);
        return doc_->GetSpanTextW({{0, 0, 0, 0}, p->CharCount() - 1}, 0).substr(0, length);
    }

    TTypingSounds sounds_;
    TOnePairRuleSets rules_;
    uint16_t saved_ = 0;
};

TEST_F(AutoCorrectTypingTest, TehAndASpaceBecomeTheAndOneUndoGivesTehBack) {
    Type("teh ");
    EXPECT_EQ(Start(4), u"the ");
    EXPECT_EQ(doc_->Caret.Offset, 4);
    // Only event 2200 is counted, so other sounds may be recorded too.
    EXPECT_EQ(std::count(sounds_.Sounds.begin(), sounds_.Sounds.end(), 2200), 1);
    doc_->Undo(true);
    EXPECT_EQ(Start(4), u"teh ");
    // Typing goes on after the corrected word.
    doc_->Redo();
    Type("x");
    EXPECT_EQ(Start(5), u"the x");
}

TEST_F(AutoCorrectTypingTest, TheOptionOffLeavesTheWordAsTyped) {
    // Replacement stays on; only the as-you-type flag is missing.
    Options().AutocorrectFlags = acsReplaceText;
    Type("teh ");
    EXPECT_EQ(Start(4), u"teh ");
    EXPECT_TRUE(sounds_.Sounds.empty());
}

} // namespace
} // namespace vel
