#pragma once
// The picture and section commands that need no dialog: selecting, copying and deleting
// the selected pictures or horizontal lines, reducing the pictures' colours, and applying
// the Format Brush.

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterObjectCommands(TCommandManager& manager);

// The selected pictures (mask 1) or horizontal lines (mask 2) become the selection, one
// range each; false when there are none.
bool SelectObjects(TDoc& doc, uint8_t mask);

} // namespace vel
