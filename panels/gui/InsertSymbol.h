#pragma once
// The symbol picker: the characters of a font in a grid, one of which the user chooses with
// its font. Dialogs that need a single character from any font (a custom note mark, a bullet)
// run it modally through PickSymbol.
//
// In this version the window is the picker only: it has no favourite symbols, no hot keys,
// no special-character page and does not insert into the document by itself.

#include "ui/gui/Forms.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace vel {

// How the picker lets the font be chosen.
enum TPickSymbolMode : int32_t {
    psmChooseFont = 1, // the user may change the font
    psmFixedFont = 2,  // the font is the caller's
};

class TInsertSymbolForm : public TStdDlgForm {
public:
    explicit TInsertSymbolForm(int32_t mode);

    QComboBox* FontCmbBx = nullptr;
    QTableWidget* CharMap = nullptr; // 16 characters to a row
    QLineEdit* CodeEdt = nullptr;    // the current character's code, decimal

    // Only these characters are offered (none: every character the font has).
    std::vector<int32_t> AllowedCodes;

    // Shows the font's characters with the code current (when the font has it).
    void SelectFontAndCode(const std::string& font, int32_t code);
    std::string CurrentFont() const;
    // The current character's code; 0 when none is current.
    int32_t CurrentCode() const;
    // The characters the grid shows, in order.
    const std::vector<int32_t>& Codes() const { return codes_; }

    void DlgButtonClick(QObject* sender) override;

private:
    void FillMap();
    void SelectCode(int32_t code);
    void CodeTyped();

    std::vector<int32_t> codes_;
    bool writing_ = false;
};

// Runs the picker modally on the font and the initial code (0: none). Returns the chosen
// character's UTF-16 code and puts its font into fontName; 0 when cancelled. With allowed
// codes only those are offered; mode psmFixedFont keeps the font.
int32_t PickSymbol(std::string& fontName, int32_t initialCode,
                   const std::vector<int32_t>* allowedCodes, int32_t mode);

} // namespace vel
