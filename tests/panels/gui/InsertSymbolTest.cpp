// The symbol picker run as its callers run it, answered on the offscreen platform: the
// initial character current, a choice returned with its font, Cancel returning nothing and
// leaving the font, and the fixed-font mode with a list of allowed characters.

#include "panels/gui/InsertSymbol.h"

#include "tests/ui/gui/GuiTestTools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

constexpr const char* kFont = "DejaVu Sans";

TInsertSymbolForm* Picker() {
    return ModalWindow<TInsertSymbolForm>();
}

// The grid cell of a code, or (-1, -1).
std::pair<int, int> CellOf(const TInsertSymbolForm& form, int32_t code) {
    const std::vector<int32_t>& codes = form.Codes();
    const auto at = std::find(codes.begin(), codes.end(), code);
    if (at == codes.end()) return {-1, -1};
    const auto index = static_cast<int>(at - codes.begin());
    return {index / form.CharMap->columnCount(), index % form.CharMap->columnCount()};
}

TEST(InsertSymbol, AChosenCharacterComesBackWithItsFont) {
    std::string font = kFont;
    WhileModal({[] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FontCmbBx->isEnabled());
        EXPECT_EQ(form->CurrentCode(), 0x263A) << "the initial character is current";
        EXPECT_EQ(form->CodeEdt->text(), "9786");
        // Typing a code moves to it; a double click on a cell chooses it.
        form->CodeEdt->setText("169");
        emit form->CodeEdt->textEdited("169");
        EXPECT_EQ(form->CurrentCode(), 169);
        const auto [row, column] = CellOf(*form, 0x2660);
        ASSERT_GE(row, 0);
        form->CharMap->setCurrentCell(row, column);
        emit form->CharMap->cellDoubleClicked(row, column);
    }});
    EXPECT_EQ(PickSymbol(font, 0x263A, nullptr, psmChooseFont), 0x2660);
    EXPECT_EQ(font, kFont);

    WhileModal({[] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    font = kFont;
    EXPECT_EQ(PickSymbol(font, 65, nullptr, psmChooseFont), 0);
    EXPECT_EQ(font, kFont) << "cancelled: the font stays";
}

TEST(InsertSymbol, AFixedFontOffersOnlyTheAllowedCharacters) {
    std::string font = kFont;
    const std::vector<int32_t> allowed = {33, 42, 0x2013, 0x2014};
    WhileModal({[&allowed] {
        TInsertSymbolForm* form = Picker();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->FontCmbBx->isEnabled());
        EXPECT_EQ(form->Codes(), allowed);
        EXPECT_EQ(form->CurrentCode(), 0) << "65 is not offered";
        // OK without a character chooses nothing and keeps the picker open.
        form->DlgButtons->Buttons[bkOK]->click();
        EXPECT_TRUE(form->isVisible());
        form->CharMap->setCurrentCell(0, 2);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_EQ(PickSymbol(font, 65, &allowed, psmFixedFont), 0x2013);
    EXPECT_EQ(font, kFont);
}

} // namespace
} // namespace vel
