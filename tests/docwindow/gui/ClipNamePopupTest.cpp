// Clip-name completion in a real document window over a temporary library: "*name" typed
// shows the popup under the caret without taking the focus, Enter puts the clip in place of
// the typed text as one undo step, Esc only hides the popup, and a caret key hides it.

#include "docwindow/gui/ClipNamePopup.h"

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "engine/model/CompoundFragment.h"
#include "engine/ops/Operation.h"
#include "tests/docwindow/WindowlessFormServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

namespace fs = std::filesystem;

class TPopupServices : public test::TWindowlessFormServices {
public:
    bool ProcessHotKey(uint8_t, uint8_t) override { return false; }
};

class ClipNamePopupTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", services_));
        doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
        root_ = fs::temp_directory_path() / ("cliplib-popup-" + std::to_string(getpid()));
        fs::remove_all(root_);
        for (const char* file : {"Texts/Greeting.rtf", "Texts/Green.rtf", "Texts/Other.rtf"}) {
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << "x";
        }
        library_ = std::make_unique<TClipLibrary>(root_.string());
        library_->Rescan();
        TClipCompletionEnvironment& env = ClipCompletionEnvironment();
        env.Library = [this] { return library_.get(); };
        env.CurrentFolder = [] { return std::string(); };
        env.InsertClip = [this](TDoc& doc, const std::string& clip) {
            inserted_.push_back(clip);
            // What Insert Clip would put there: the clip's name as text.
            const std::u16string text = u"[" +
                                        std::u16string(fs::path(clip).stem().u16string()) + u"]";
            TMemory memory;
            memory.AppendWideString(text);
            int32_t flags = 1; // wide
            return doc.Perform(otTypeText, {&memory, &flags}) == TPerformResult::Done;
        };
    }
    void TearDown() override {
        HideClipNameCompletion();
        ClipCompletionEnvironment() = TClipCompletionEnvironment{};
        library_.reset();
        fs::remove_all(root_);
        DocWindowTest::TearDown();
    }
    void Press(int key, const QString& text = {}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
        override.ignore();
        QApplication::sendEvent(form_->View(), &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &release);
    }
    void Type(const QString& text) {
        for (QChar c : text)
            Press(c == '*' ? Qt::Key_Asterisk : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                  QString(c));
    }
    std::u16string Start(int32_t length) {
        return doc_->GetSpanTextW({{0, 0, 0, 0}, length}, 0);
    }

    TPopupServices services_;
    fs::path root_;
    std::unique_ptr<TClipLibrary> library_;
    std::vector<std::string> inserted_;
};

TEST_F(ClipNamePopupTest, TypedNameShowsThePopupUnderTheCaretAndEnterInsertsTheClip) {
    form_->View()->setFocus();
    Type("*gr");
    EXPECT_FALSE(IsClipNameCompletionShown()); // two letters are not enough
    Type("e");
    ASSERT_TRUE(IsClipNameCompletionShown());
    TClipNamePopup* popup = ClipNamePopup();
    ASSERT_EQ(popup->List->count(), 2);
    EXPECT_EQ(popup->List->item(0)->text(), "Green");
    EXPECT_LE(popup->geometry().top(),
              form_->View()->mapToGlobal(form_->CaretViewRect().bottomLeft()).y() + 1);
    EXPECT_FALSE(popup->hasFocus());
    Type("e");
    ASSERT_EQ(popup->List->count(), 2); // still both, the list follows the typing
    Press(Qt::Key_Down);
    EXPECT_EQ(popup->List->currentRow(), 1);
    const size_t operations = doc_->UndoList.size();
    Press(Qt::Key_Return);
    EXPECT_FALSE(IsClipNameCompletionShown());
    ASSERT_EQ(inserted_.size(), 1u);
    EXPECT_EQ(inserted_[0], (root_ / "Texts/Greeting.rtf").string());
    EXPECT_EQ(Start(10), u"[Greeting]");
    // One undo takes the clip away and brings the typed "*gree" back.
    EXPECT_LE(doc_->UndoList.size(), operations + 2);
    doc_->Undo(true);
    EXPECT_EQ(Start(5), u"*gree");
}

TEST_F(ClipNamePopupTest, EscOnlyHidesThePopupAndKeepsTheTypedText) {
    form_->View()->setFocus();
    Type("***");
    ASSERT_FALSE(IsClipNameCompletionShown()); // no current folder: nothing to list
    Type("*abc");
    EXPECT_FALSE(IsClipNameCompletionShown()); // four asterisks ask for nothing
    doc_->SetCaret(0, 0, 0, TDoc::cpClearSelection);
    Type("*oth");
    ASSERT_TRUE(IsClipNameCompletionShown());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(IsClipNameCompletionShown());
    EXPECT_EQ(Start(4), u"*oth");
    EXPECT_TRUE(inserted_.empty());
    Type("e");
    ASSERT_TRUE(IsClipNameCompletionShown());
    Press(Qt::Key_Left); // a caret key hides it
    EXPECT_FALSE(IsClipNameCompletionShown());
}

} // namespace
} // namespace vel
