#pragma once
// The paste commands: Paste (3360), Paste as environment, as new rows, as new columns, cells
// and as cell contents (3380 to 3384) and Paste Special (3400). Each asks the command
// document for a clipboard paste through otPaste.

#include <cstdint>
#include <functional>

namespace vel {

class TCommandManager;

void RegisterPasteCommands(TCommandManager& manager);

// The Paste Special dialog: the clipboard format chosen (the dialog's codes: 0 rich text,
// 1 text, 13 Unicode text, 14 metafile, 2 bitmap, 15 files), false when cancelled. The GUI
// installs it; without one Paste Special pastes nothing and says so.
using TPasteSpecialChooser = std::function<bool(int32_t& format)>;
void SetPasteSpecialChooser(TPasteSpecialChooser chooser);

// The paste format of a Paste Special dialog code.
int32_t PasteFormatOfDialogCode(int32_t code);

} // namespace vel
