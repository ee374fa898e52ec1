#pragma once
// The "Symbols & Characters" window: the characters of any font by Unicode subset, a code
// box in decimal or hexadecimal, favourite symbols, symbol hot keys, 22 special characters,
// insertion into the active document (with a search of the installed fonts for a code the
// font lacks), and export of a symbol to the clipboard or as a clip of the "Symbols" folder.
// One window for the run, floating and always on top, made on first use; closing hides it.
//
// The same window runs modally as the symbol picker of the dialogs (PickSymbol): it changes
// its captions, size and controls for the picker and puts them back afterwards on every
// path, an exception included.
//
// What the window needs of the program (commands, the hot-key manager, the clip library)
// it reaches through SymbolWindowServices(), which the program fills.

#include "core/HookSlots.h"
#include "panels/gui/CharMap.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vel {

class TDoc;
class TSpecialCharacterDelegate;

// How the picker lets the font be chosen.
enum TPickSymbolMode : int32_t {
    psmChooseFont = 1, // the user may change the font
    psmFixedFont = 2,  // the font is the caller's
};

struct TSymbolWindowServices {
    std::function<TDoc*()> ActiveDocument;
    // Runs a command on the active document; false when it did not run.
    std::function<bool(int32_t command)> RunCommand;
    // Runs a command with the document as the command document.
    std::function<bool(TDoc& doc, int32_t command)> RunCommandOn;
    // The Hot Key dialog (two-stroke keys allowed); true on OK with the key (0 none).
    std::function<bool(int32_t& code, const std::string& caption)> EditHotKey;
    // The symbol's hot key (0 none) and setting it (0 removes it).
    std::function<int32_t(int32_t code, const std::string& font)> SymbolHotKey;
    std::function<void(int32_t code, const std::string& font, int32_t key)> SetSymbolHotKey;
    // The text of the first hot key of a command ("" none).
    std::function<std::string(int32_t command)> CommandKeyText;
    // A clip was saved: the clip library reloads and highlights it.
    std::function<void(const std::string& file)> ClipSaved;
};
VEL_HOOK_SLOTS(TSymbolWindowServices, ActiveDocument, RunCommand, RunCommandOn, EditHotKey,
               SymbolHotKey, SetSymbolHotKey, CommandKeyText, ClipSaved)
TSymbolWindowServices& SymbolWindowServices();

struct TSpecialCharacterEntry {
    char16_t Display;
    const char* Name;
    int32_t Command;
};
extern const TSpecialCharacterEntry SpecialCharacterEntries[22];

class TInsertSymbolForm : public TStdDlgForm {
public:
    TInsertSymbolForm();
    ~TInsertSymbolForm() override;

    QTabWidget* Pages = nullptr;
    QLabel* FontLbl = nullptr;
    QComboBox* FontCmbBx = nullptr;
    QLabel* SubsetLbl = nullptr;
    QComboBox* SubsetCmbBx = nullptr;
    TCharMap* CharMap = nullptr;
    QLabel* FavLbl = nullptr;
    QToolButton* AddToFavBtn = nullptr;
    QToolButton* DelFavBtn = nullptr;
    TCharMap* FavCharMap = nullptr;
    QLabel* CodeLbl = nullptr;
    QLineEdit* CodeEdt = nullptr;
    QRadioButton* DecRadBtn = nullptr;
    QRadioButton* HexRadBtn = nullptr;
    QLabel* HotKeyLbl = nullptr;
    QLineEdit* HotKeyEdt = nullptr;
    QPushButton* HotKeyBtn = nullptr;
    QListWidget* SpecSymbLstBx = nullptr;
    // Where a part (0 the character, 1 its name, 2 its hot key) of a special character's
    // row is drawn, in the list's coordinates.
    QRect SpecialCharacterPart(int row, int part) const;
    QPushButton* ClipBtn = nullptr;
    QPushButton* CopyBtn = nullptr;

    // 0 the floating window, else the picker's mode.
    int32_t Mode = 0;
    TCharMap* ActiveGrid = nullptr;

    void ReloadFonts();
    void SelectFontAndCode(const std::string& font, int32_t code);
    std::string CurrentFont() const;
    // The chosen symbol's code (0 for none) and font.
    int32_t CurrentCode() const;
    std::string ChosenFont() const;
    const std::vector<int32_t>& Codes() const { return CharMap->Codes; }
    // The code box's value; TCharMap::kNone when it holds no valid number.
    int32_t BoxValue() const;

    void FontChanged();
    void SubsetChanged();
    void CodeTyped();
    void BaseClicked();
    void AddFavourite();
    void DeleteFavourite();
    void ChangeHotKey();
    // Inserts the chosen symbol (or the special character on that page); in the picker,
    // closes with OK. False when nothing was inserted.
    bool InsertChosen();
    void Export(bool toClipLibrary);
    void RefreshControls();
    void DlgButtonClick(QObject* sender) override;

    // The favourites as the strip shows them, and written back to the options.
    std::vector<std::pair<int32_t, std::string>> Favourites;
    void StoreFavourites();

    // The picker's changes, undone by RestoreFromPicker.
    struct TPickerState {
        QRect Geometry;
        bool StayOnTop = true;
        std::string Font;
        int32_t Code = 0, TopRow = 0;
        bool HadInitialCode = false;
        int32_t Shrink = 0;
    };
    void EnterPicker(int32_t mode, const std::string& font, int32_t initialCode,
                     const std::vector<int32_t>* allowed, TPickerState& state);
    void RestoreFromPicker(const TPickerState& state);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Checks that the font has the box's code; otherwise tells the user and may search the
    // installed fonts. True when the chosen grid's current code is the box's.
    bool ValidateChosen();
    TCharMap& ChosenGrid() const;
    void PlaceBody();
    QWidget* Body = nullptr;
    TSpecialCharacterDelegate* specialDelegate_ = nullptr;
    bool muted_ = false;
};

// The window; made on first use.
TInsertSymbolForm& InsertSymbolForm();
bool InsertSymbolFormMade();
void FreeInsertSymbolForm();
// Brings the floating window up.
void ShowInsertSymbolForm();

// Runs the picker modally on the font and the initial code (0: none). Returns the chosen
// character's UTF-16 code and puts its font into fontName; 0 when cancelled. With allowed
// codes only those are offered; mode psmFixedFont keeps the font.
int32_t PickSymbol(std::string& fontName, int32_t initialCode,
                   const std::vector<int32_t>* allowedCodes, int32_t mode);

// ---- rules of the window, without it ----
// The code box's text read in a base: TCharMap::kNone when it is no valid number.
int32_t ParseSymbolCode(const std::string& text, bool hex);
// Adds (code, font) unless the last entry with the code has the font; the index of the
// entry.
int32_t AddFavouriteSymbol(std::vector<std::pair<int32_t, std::string>>& favourites, int32_t code,
                           const std::string& font);
// The favourites from the stored lines ("font TAB code"); bad lines are skipped.
std::vector<std::pair<int32_t, std::string>>
ParseFavouriteSymbols(const std::vector<std::string>& lines);
// "Font (#00183).rtf": characters a file name may not hold are left out of the font name.
std::string SymbolClipFileName(const std::string& font, int32_t code);
// "1_4 Em Space.rtf".
std::string SpecialClipFileName(const std::string& name);

} // namespace vel
