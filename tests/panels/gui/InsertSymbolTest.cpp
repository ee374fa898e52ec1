// The symbols window on the offscreen platform: the picker as the dialogs run it (a choice
// with its font, Cancel putting the window back as it was, a fixed font with allowed
// characters), the code box's two bases, favourites, the symbol hot key through the
// services, insertion into a document, and the rules without a window (code text, file
// names of exported clips, stored favourites).

#include "panels/gui/InsertSymbol.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "tests/ui/gui/LayoutFaults.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <map>

#include <gtest/gtest.h>

namespace vel {
namespace {

// The tests need this font installed with the characters they ask for, such as 0x263A, 0x2660 and
// 0x3B1, since the window must report exactly this name as its current font.
constexpr const char* kFont = "DejaVu Sans";
// The bit of InternalFlags that is set when the code box switches to hexadecimal; with it clear
// the box shows decimal.
constexpr int32_t kHexFlag = 1 << 20;

TInsertSymbolForm* Picker() {
    return ModalWindow<TInsertSymbolForm>();
}

// The window and the options it reads are global, so the fixture saves the options, gives each
// test the same start (kFont, code 65, decimal, no favourites) and puts everything back
// afterwards.
class InsertSymbolTest : public test::RtfReaderTest {
protected:
    void SetUp() override {
        savedInternal_ = Options().Internal;
        savedFavourites_ = Options().FavSymbols;
        Options().Internal.InsSymbol_Font = kFont;
        Options().Internal.InsSymbol_Symbol = 65;
        Options().Internal.InternalFlags &= ~kHexFlag;
        Options().FavSymbols.clear();
        // Freed after the options are set, so that the next InsertSymbolForm() call builds a
        // window from these values and not one left by an earlier test.
        FreeInsertSymbolForm();
        SetMessageBoxService(&Boxes);
    }
    void TearDown() override {
        FreeInsertSymbolForm();
        // The services hold lambdas that capture a test's locals by reference; empty ones replace
        // them so that no later test calls into variables that are gone.
        SymbolWindowServices() = TSymbolWindowServices();
        // Boxes is a member of the fixture, so the global service must let go of it before the
        // fixture is destroyed.
        SetMessageBoxService(nullptr);
        Options().Internal = savedInternal_;
        Options().FavSymbols = savedFavourites_;
    }
    // setText replaces the whole text in one step and emits textChanged but not textEdited, so the
    // window sees no half-typed codes.
    static void Type(QLineEdit* edit, const QString& text) { edit->setText(text); }
    TRecordingMessageBox Boxes;

private:
    TInternalOptions savedInternal_;
    std::vector<std::string> savedFavourites_;
};

TEST_F(InsertSymbolTest, PickerReturnsTheChoiceWithItsFontAndCancelPutsTheWindowBack) {
    TInsertSymbolForm& window = InsertSymbolForm();
    const QSize size = window.size();
    ASSERT_EQ(window.CurrentFont(), kFont);
    ASSERT_EQ(window.CharMap->CurrentCode, 65);
    std::string font = kFont;
    // The steps are handed over before PickSymbol is called, because that call returns only once
    // the dialog is closed; a button click must therefore end the steps.
    WhileModal({[] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FontCmbBx->isEnabled());
        EXPECT_EQ(form->CurrentCode(), 0x263A) << "the initial character is current";
        // 0x263A is 9786 in decimal, the base chosen in SetUp.
        EXPECT_EQ(form->CodeEdt->text(), "9786");
        EXPECT_EQ(form->DlgButtons->Buttons[bkOK]->text(), "OK");
        EXPECT_FALSE(form->FavCharMap->isVisibleTo(form));
        // Typing a code moves to it; Insert (OK) chooses it.
        form->CodeEdt->setText("9824");
        EXPECT_EQ(form->CurrentCode(), 0x2660);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_EQ(PickSymbol(font, 0x263A, nullptr, psmChooseFont), 0x2660);
    EXPECT_EQ(font, kFont);

    WhileModal({[] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    // A font and a code other than the window's own, so the checks below can tell a restored
    // window from one that kept the picker's values.
    font = "DejaVu Serif";
    // Zero stands for no choice, and the font argument is written only when a symbol is chosen.
    EXPECT_EQ(PickSymbol(font, 0x3B1, nullptr, psmChooseFont), 0);
    EXPECT_EQ(font, "DejaVu Serif") << "cancelled: the font stays";
    // The window is as it was: font, code, size, captions and controls.
    EXPECT_EQ(window.Mode, 0);
    EXPECT_EQ(window.CurrentFont(), kFont);
    EXPECT_EQ(window.CharMap->CurrentCode, 65);
    EXPECT_EQ(window.size(), size);
    EXPECT_EQ(window.DlgButtons->Buttons[bkOK]->text(), "Insert");
    EXPECT_EQ(window.DlgButtons->Buttons[bkCancel]->text(), "Close");
    EXPECT_TRUE(window.FavCharMap->isVisibleTo(&window));
    // Tab 1 is the page of special characters.
    EXPECT_TRUE(window.Pages->isTabVisible(1));
}

// The picker in both modes is tidy (OK and Cancel below the code row, not over it), and
// for a font the system lacks its font box names the face the grid is drawn in, while the
// caller still gets its own font back.
TEST_F(InsertSymbolTest, PickerIsTidyAndNamesTheFaceItDraws) {
    const std::vector<int32_t> allowed = {33, 42, 0x2013};
    const struct {
        const char* Name;
        const char* Font;
        const std::vector<int32_t>* Allowed;
        int32_t Mode;
    } cases[] = {{"choose font", kFont, nullptr, psmChooseFont},
                 {"missing font", "Wingdings", nullptr, psmChooseFont},
                 {"fixed font", kFont, &allowed, psmFixedFont}};
    for (const auto& c : cases) {
        std::string font = c.Font;
        WhileModal({[&c] {
            TInsertSymbolForm* form = Picker();
            ASSERT_TRUE(form);
            for (const std::string& fault : layout::LayoutFaults(*form))
                ADD_FAILURE() << c.Name << ": " << fault;
            // With a fixed font the font box is hidden, so its text is checked only in the two
            // modes that show it.
            if (form->FontCmbBx->isVisibleTo(form))
                EXPECT_EQ(form->FontCmbBx->currentText().toStdString(),
                          TCharMap::UsableFontName(c.Font))
                    << c.Name;
            form->DlgButtons->Buttons[bkOK]->click();
        }});
        // 42 is in the allowed list too, so OK can be clicked at once in all three cases and still
        // give a code.
        EXPECT_NE(PickSymbol(font, 42, c.Allowed, c.Mode), 0) << c.Name;
        EXPECT_EQ(font, c.Font) << c.Name << ": the caller's font comes back";
    }
    EXPECT_EQ(InsertSymbolForm().FontCmbBx->findText("Wingdings"), -1)
        << "no entry is left for the missing font";
}

// The special characters' hot keys stand in one column, right of the longest name.
TEST_F(InsertSymbolTest, SpecialCharacterHotKeysLineUp) {
    // Just two commands have keys. The first text is the wide one that the last check measures;
    // the other belongs to a lower row and must start in the same column.
    SymbolWindowServices().CommandKeyText = [](int32_t command) -> std::string {
        return command == 3011 ? "Alt+Ctrl+Num -" : command == 3017 ? "Ctrl+Shift+'" : "";
    };
    TInsertSymbolForm& window = InsertSymbolForm();
    window.show();
    window.Pages->setCurrentIndex(1);
    // The rectangles are measured only after the window is shown, the page is switched and the
    // pending layout events have run.
    QApplication::processEvents();
    QListWidget* list = window.SpecSymbLstBx;
    ASSERT_EQ(list->count(), 22);
    int nameRight = 0;
    // An item's text is split by tabs and its second field is the name. The widest name's right
    // edge is the limit that the key column must clear.
    for (int row = 0; row < 22; ++row)
        nameRight = std::max(nameRight, window.SpecialCharacterPart(row, 1).left() +
                                            list->fontMetrics().horizontalAdvance(
                                                list->item(row)->text().section('\t', 1, 1)));
    const int keyLeft = window.SpecialCharacterPart(0, 2).left();
    EXPECT_GT(keyLeft, nameRight);
    EXPECT_EQ(window.SpecialCharacterPart(17, 2).left(), keyLeft) << "Right Double Quote";
    EXPECT_LE(keyLeft + list->fontMetrics().horizontalAdvance("Alt+Ctrl+Num -"),
              list->viewport()->width())
        << "the keys fit the list";
    window.hide();
}

TEST_F(InsertSymbolTest, FixedFontOffersOnlyTheAllowedCharacters) {
    std::string font = kFont;
    const std::vector<int32_t> allowed = {33, 42, 0x2013, 0x2014};
    WhileModal({[&allowed] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->FontCmbBx->isVisibleTo(form));
        EXPECT_EQ(form->Codes(), allowed);
        EXPECT_EQ(form->CurrentCode(), 33) << "65 is not offered: the first one is current";
        // Moves the grid itself, without the code box, so OK must take its code from the grid's
        // current character.
        form->CharMap->SetCurrent(0x2013, form->CurrentFont(), TCharMap::kNone, false);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_EQ(PickSymbol(font, 65, &allowed, psmFixedFont), 0x2013);
    EXPECT_EQ(font, kFont);
    // The same window serves later calls, so a restriction left behind would keep narrowing what
    // it offers.
    EXPECT_TRUE(InsertSymbolForm().CharMap->Restriction.empty());
}

TEST_F(InsertSymbolTest, CodeBoxReadsAndRewritesItsBase) {
    TInsertSymbolForm& window = InsertSymbolForm();
    window.HexRadBtn->click();
    // The click writes the base to the options at once, without waiting for the window to close.
    EXPECT_NE(Options().Internal.InternalFlags & kHexFlag, 0);
    EXPECT_EQ(window.CodeEdt->text(), "41");
    // Leading zeros and small letters are accepted: b7 is 11 * 16 + 7 = 183.
    Type(window.CodeEdt, "00b7");
    EXPECT_EQ(window.BoxValue(), 183);
    EXPECT_EQ(window.CharMap->CurrentCode, 183);
    window.DecRadBtn->click();
    EXPECT_EQ(window.CodeEdt->text(), "183");
    // Below 32 the text stays as typed; only the base changes.
    Type(window.CodeEdt, "20");
    window.HexRadBtn->click();
    EXPECT_EQ(window.CodeEdt->text(), "20");
    // The same two digits now mean 32 instead of 20. Rewriting would have turned decimal 20 into
    // 14.
    EXPECT_EQ(window.BoxValue(), 0x20);
}

TEST_F(InsertSymbolTest, FavouritesKeepOneEntryPerFont) {
    TInsertSymbolForm& window = InsertSymbolForm();
    window.SelectFontAndCode(kFont, 0x3B1);
    window.AddToFavBtn->click();
    // The second click finds the same code and font already stored and adds nothing; the same code
    // in another font, below, is a new entry.
    window.AddToFavBtn->click();
    ASSERT_EQ(window.Favourites.size(), 1u);
    window.SelectFontAndCode("DejaVu Serif", 0x3B1);
    window.AddToFavBtn->click();
    ASSERT_EQ(window.Favourites.size(), 2u);
    // Each entry is stored as font name, tab and decimal code, and 0x3B1 is 945. The options
    // follow every addition at once.
    EXPECT_EQ(Options().FavSymbols,
              (std::vector<std::string>{"DejaVu Sans\t945", "DejaVu Serif\t945"}));
    EXPECT_EQ(window.FavCharMap->CurrentFontName, "DejaVu Serif");
    window.DelFavBtn->click();
    EXPECT_EQ(window.Favourites.size(), 1u);
    EXPECT_EQ(window.FavCharMap->CurrentFontName, "DejaVu Sans");
}

TEST_F(InsertSymbolTest, HotKeyOfTheChosenSymbolGoesThroughTheServices) {
    // Plays the application's key table. Looking up an absent pair yields 0, which the window
    // shows as no key.
    std::map<std::pair<int32_t, std::string>, int32_t> keys;
    std::string caption;
    TSymbolWindowServices& services = SymbolWindowServices();
    services.SymbolHotKey = [&](int32_t code, const std::string& font) {
        return keys[{code, font}];
    };
    services.SetSymbolHotKey = [&](int32_t code, const std::string& font, int32_t key) {
        keys[{code, font}] = key;
    };
    // Stands in for the key dialog: it gets the present key, changes it in place and returns true
    // for accepted. The first click thus assigns a key and the second clears it.
    services.EditHotKey = [&](int32_t& code, const std::string& text) {
        caption = text;
        code = code == 0 ? 0x4707 : 0; // Ctrl+Alt+Shift+G, then none
        return true;
    };
    TInsertSymbolForm& window = InsertSymbolForm();
    window.SelectFontAndCode(kFont, 0x3B1);
    EXPECT_EQ(window.HotKeyEdt->text(), "(None)");
    window.HotKeyBtn->click();
    EXPECT_EQ(caption, "'DejaVu Sans' symbol #945");
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((keys[{0x3B1, kFont}]), 0x4707);
    EXPECT_NE(window.HotKeyEdt->text(), "(None)");
    window.HotKeyBtn->click();
    EXPECT_EQ(window.HotKeyEdt->text(), "(None)");
    // A code the font lacks names no symbol: no key to change.
    Type(window.CodeEdt, "1");
    EXPECT_FALSE(window.HotKeyBtn->isEnabled());
    EXPECT_EQ(window.HotKeyEdt->text(), "");
}

TEST_F(InsertSymbolTest, InsertPutsTheSymbolIntoTheDocumentAndRefusesBadCodes) {
    auto doc = Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard ab\\par}");
    // The caret stands between a and b, so the symbol goes inside the text.
    doc->SetCaret(0, 1);
    SymbolWindowServices().ActiveDocument = [&doc] { return doc.get(); };
    TInsertSymbolForm& window = InsertSymbolForm();
    window.SelectFontAndCode(kFont, 0x3B1);
    EXPECT_TRUE(window.InsertChosen());
    // The letters a and b and the symbol make three; the fourth is the paragraph's end.
    EXPECT_EQ(doc->GetParagraph(0)->CharCount(), 4);
    Type(window.CodeEdt, "x1");
    EXPECT_FALSE(window.InsertChosen());
    // Must stop the test when nothing was asked, because back() on an empty list is undefined.
    ASSERT_FALSE(Boxes.Asked.empty());
    EXPECT_EQ(Boxes.Asked.back().Text, "The specified number is invalid.");
}

TEST(SymbolWindowRules, CodesFavouritesAndClipFileNames) {
    struct Code {
        const char* Text;
        bool Hex;
        int32_t Value;
    };
    // The same text b7 is valid in one base only. 20 is accepted here, so the limit of 32 is not
    // the parser's rule.
    for (const Code& c : {Code{"00b7", true, 183}, Code{"B7", true, 183}, Code{"183", false, 183},
                          Code{"b7", false, TCharMap::kNone}, Code{"", false, TCharMap::kNone},
                          Code{"20", false, 20}, Code{"zz", true, TCharMap::kNone}})
        EXPECT_EQ(ParseSymbolCode(c.Text, c.Hex), c.Value) << c.Text;

    std::vector<std::pair<int32_t, std::string>> favourites;
    // The result is the entry's index, so adding a duplicate returns the index of the one already
    // there.
    EXPECT_EQ(AddFavouriteSymbol(favourites, 945, "A"), 0);
    EXPECT_EQ(AddFavouriteSymbol(favourites, 945, "A"), 0);
    EXPECT_EQ(AddFavouriteSymbol(favourites, 945, "B"), 1);
    EXPECT_EQ(favourites.size(), 2u);
    // Dropped are the entry with no font, the code below 32, the code that is no number and the
    // entry without a tab; 65535 is still accepted.
    EXPECT_EQ(ParseFavouriteSymbols({"A\t945", "\t33", "B\t31", "C\tx", "D\t65535", "E"}),
              (std::vector<std::pair<int32_t, std::string>>{{945, "A"}, {65535, "D"}}));

    struct Name {
        const char* Font;
        int32_t Code;
        const char* File;
    };
    // Codes are padded to five digits and longer ones stay whole. Characters unfit for a file name
    // are left out, and a name with nothing left becomes Symbol.
    for (const Name& n :
         {Name{"Symbol", 183, "Symbol (#00183).rtf"},
          Name{"DejaVu Sans", 123456, "DejaVu Sans (#123456).rtf"},
          Name{"../Up/Out", 65, "UpOut (#00065).rtf"},
          Name{"A:b*c?\"<>|\\", 66, "Abc (#00066).rtf"}, Name{"//", 67, "Symbol (#00067).rtf"}})
        EXPECT_EQ(SymbolClipFileName(n.Font, n.Code), n.File) << n.Font;
    // Here the slash turns into an underscore instead of vanishing, and no code is added.
    EXPECT_EQ(SpecialClipFileName("1/4 Em Space"), "1_4 Em Space.rtf");
}

} // namespace
} // namespace vel
