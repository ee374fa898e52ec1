// Insert > Symbol in a real main window on the offscreen platform: the window comes up, a
// symbol typed in hexadecimal goes into the document, gets a hot key through the Hot Key
// dialog answered by the test, the key inserts it again, and a special character sent to
// the clipboard is exactly that one character.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "panels/gui/InsertSymbol.h"
#include "shell/Command.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/ShellManagers.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/gui/Forms.h"
#include "ui/gui/HotKeyControl.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

class SymbolWindowGuiTest : public TOpenDocumentProgramTest {
protected:
    void SetUp() override {
        InstallClipboardManager(); // what start-up installs before it runs the program
        PrepareProgram("symbols.rtf",
                       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard abc\\par}\n");
        savedInternal_ = Options().Internal;
        savedFavourites_ = Options().FavSymbols;
        Options().Internal.InsSymbol_Font = "DejaVu Sans";
        Options().Internal.InternalFlags &= ~(1 << 20);
    }
    void TearDown() override {
        FreeInsertSymbolForm();
        ShellManagers().ClipboardManager = {};
        Options().Internal = savedInternal_;
        Options().FavSymbols = savedFavourites_;
        TInProcessProgramTest::TearDown();
    }

private:
    TInternalOptions savedInternal_;
    std::vector<std::string> savedFavourites_;
};

TEST_F(SymbolWindowGuiTest, HexCodeInsertHotKeyAndSpecialCharacterToClipboard) {
    RunWith([&](TMainForm&, TDoc& doc) {
        ASSERT_TRUE(GetCommandManager().Execute(3580));
        TInsertSymbolForm& window = InsertSymbolForm();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), "Symbols & Characters");

        // Alpha typed in hexadecimal goes in at the caret.
        window.SelectFontAndCode("DejaVu Sans", 65);
        const std::string font = window.CurrentFont();
        window.HexRadBtn->click();
        window.CodeEdt->setText("3b1");
        EXPECT_EQ(window.CurrentCode(), 0x3B1);
        doc.SetCaret(0, 1);
        window.DlgButtons->Buttons[bkOK]->click();
        EXPECT_TRUE(window.isVisible()) << "Insert keeps the window open";
        EXPECT_EQ(doc.GetParagraph(0)->CharCount(), 5);

        // A hot key through the Hot Key dialog, then the key inserts it again.
        std::vector<int32_t> unused;
        GetHotKeyManager()->ListUnusedHotKeys(unused, false);
        ASSERT_FALSE(unused.empty());
        const int32_t key = unused.front();
        AnswerNextModal<TStdDlgForm>([key](TStdDlgForm& form) {
            EXPECT_EQ(form.windowTitle(), "Hot Key");
            form.findChild<THotKey*>("HotKey")->SetHotKey(key);
            form.DlgButtons->Buttons[bkOK]->click();
        });
        EXPECT_TRUE(window.HotKeyBtn->isEnabled());
        window.HotKeyBtn->click();
        EXPECT_EQ(GetHotKeyManager()->FindSymbolHotKey(0x3B1, font), key);
        EXPECT_NE(window.HotKeyEdt->text(), "(None)");
        ASSERT_TRUE(GetHotKeyManager()->ExecuteHotKey(key));
        EXPECT_EQ(doc.GetParagraph(0)->CharCount(), 6);
        GetHotKeyManager()->StoreSymbolHotKey(0x3B1, font, 0);

        // The first special character (the long dash) alone goes to the clipboard.
        window.Pages->setCurrentIndex(1);
        window.SpecSymbLstBx->setCurrentRow(0);
        QApplication::clipboard()->clear();
        window.CopyBtn->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QString(QChar(0x2014)));
        window.DlgButtons->Buttons[bkCancel]->click();
        EXPECT_FALSE(window.isVisible());
    });
}

} // namespace
} // namespace vel
