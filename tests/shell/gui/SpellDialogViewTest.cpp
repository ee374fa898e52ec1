// The spell check in a real document window: while the spelling dialog asks about a word,
// the window shows that word, however far below the top it stands.

#include "shell/gui/SpellDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/SpellcheckEditForm.h"
#include "dialogs/gui/SpellcheckForm.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/InteractiveSpellcheck.h"
#include "tests/core/ScratchHome.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/docwindow/gui/DocWindowFixture.h"
#include "tests/ui/gui/GuiTestTools.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace vel::test {
namespace {

class SpellDialogViewTest : public DocWindowTest {
protected:
    void SetUp() override {
        // The files go into the scratch home of this test, and they have to be written before
        // ScanSpellcheckers looks for them.
        const std::string root = home_.Root + "spelling/";
        std::filesystem::create_directories(root + "system");
        std::filesystem::create_directories(root + "user");
        WriteFileAtomic(root + "system/en_US.aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
        // The first line is the word count, as Hunspell dictionaries have it. The five words cover
        // every correct line of the document, which leaves "sta" as its only misspelling.
        WriteFileAtomic(root + "system/en_US.dic", "5\nthe\ncat\nsat\non\nmat\n");
        savedFlags_ = Options().SpellcheckFlags2;
        Options().SpellcheckFlags2 = soCaseCompatible;
        spelling_ = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
        spelling_->ScanSpellcheckers();
        RegisterSpellDialogCommands(commands_, nullptr, spelling_.get());
    }
    void TearDown() override {
        // The timer stops first, because its handler refers to locals of a test body that has
        // already ended. The spelling manager is freed after the dialog and the window, since the
        // commands were given only a raw pointer to it.
        answering_.stop();
        if (pushed_) PopCommandDocument();
        FreeSpellcheckDialog();
        SetLexiconWordsEditor(nullptr);
        SetWordCapitalizationConfirmer(nullptr);
        SetSpellLanguageChooser(nullptr);
        DocWindowTest::TearDown();
        spelling_.reset();
        Options().SpellcheckFlags2 = savedFlags_;
    }

    // Many short correct lines, then, far below, one misspelt word.
    void OpenDocumentWithTheWordFarBelow() {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 ";
        // These lines fill paragraphs 0 to 149, so the misspelt word stands in paragraph 150.
        for (int i = 0; i < 150; ++i)
            rtf += "the cat sat on the mat\\par ";
        rtf += "the cat sta on the mat\\par }";
        const std::string path = home_.Root + "far.rtf";
        Touch(path, rtf);
        OpenWindow(path, services_);
        // The view has to start at the top, or the scrolling seen later would prove nothing about
        // the spell check.
        ASSERT_EQ(doc_->ScrollPos[1], 0);
        doc_->SetCaret(0, 0);
        PushCommandDocument(doc_.get());
        // Tells TearDown that there is a document to pop, as a test may fail before this point.
        pushed_ = true;
    }

    TScratchHome home_;
    test::TWindowlessFormServices services_;
    TCommandManager commands_;
    std::unique_ptr<TSpellcheckManager> spelling_;
    QTimer answering_;
    uint16_t savedFlags_ = 0;
    bool pushed_ = false;
};

TEST_F(SpellDialogViewTest, TheWordAskedAboutIsScrolledIntoViewAndStaysSelected) {
    OpenDocumentWithTheWordFarBelow();
    // "the cat sta on the mat": the misspelt word is offsets 8 to 11 of the last paragraph.
    const TDocPosition start{150, 8, 0, 0}, end{150, 11, 0, 0};
    std::vector<std::string> words;
    // With an interval of 0 the timer fires whenever the event loop is idle, also in the dialog's
    // own loop, where Execute is waiting.
    answering_.setInterval(0);
    QObject::connect(&answering_, &QTimer::timeout, [&] {
        auto* form = ModalWindow<TSpellcheckForm>();
        // Ticks also come before the dialog's loop runs and after it was answered. Without this
        // test one showing could be recorded and answered twice.
        if (!form || !form->InModalLoop() || form->ModalResult() != 0) return;
        words.push_back(form->MisspeltWordEdt->text().toStdString());
        ASSERT_TRUE(doc_->HasSelection());
        const TDocRange selected = doc_->Selection->GetItem(0);
        EXPECT_EQ(selected.Start.Par, 150);
        EXPECT_EQ(selected.Start.Offset, 8);
        EXPECT_EQ(selected.End.Offset, 11);
        // More than two window heights down, so the word can't have been in view without
        // scrolling.
        EXPECT_GT(doc_->ScrollPos[1], 2 * doc_->ClientSize[1]) << "the word is far below";
        ExpectPositionsShown("while the question is open", {start, end});
        form->CancelBtn->click();
    });
    // Must be started before Execute, which doesn't return until the handler has clicked Cancel.
    answering_.start();
    EXPECT_TRUE(commands_.Execute(SpellcheckCommand));
    EXPECT_EQ(words, std::vector<std::string>{"sta"});
    QApplication::processEvents();
    ExpectPositionsShown("after Cancel", {start, end});
}

} // namespace
} // namespace vel::test
