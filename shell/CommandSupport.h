#pragma once
// What the command handlers of several blocks share: the interface refresh after a command, and the
// copied-format clipboards of Copy and Paste Font Format and Paragraph Format, whose formats the
// Format Brush carries.

#include "engine/model/FormatBrush.h"
#include "engine/model/OpParams.h"

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

// Asks for the menus, bars and status bar to be brought up to date.
void RequestInterfaceUpdate();

// Copy Font Format and Copy Paragraph Format filled the brush's formats (FormatBrushState).
using TCopiedFormats = TFormatBrushState::TCopied;
TCopiedFormats& CopiedFormats();

} // namespace vel
