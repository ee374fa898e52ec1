#pragma once
// What the Format Brush carries: the formats picked up from a document (command 702) or
// loaded from the Format Palette, which its operation applies to selections and which the
// formatting commands change instead of the document while the brush is on. Process-wide:
// there is one brush. A word holding UNDEFINED_VALUE is left out of the brush: applying it
// keeps the document's value. The brush is also the clipboard of Copy Font Format and Copy
// Paragraph Format, which Paste Font/Paragraph Format read.

#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"

#include <string>
#include <vector>

namespace vel {

struct TFormatBrushState {
    std::string StyleName; // the display name of the picked style; empty for none
    // The Format Palette item the brush was loaded from; empty once the brush's format is
    // changed by a command, since it no longer is that item's.
    std::string PaletteItemName;
    TCharFormat CharFormat;
    TParFormat ParFormat;
    // Table formatting: the row records picked up (none: the brush carries no table
    // formatting) and the kind of table selection they came from (2 whole rows, 3 whole
    // columns).
    std::vector<TRowFormat> Rows;
    uint8_t TableSelectionKind = 0;
    // Copy Font Format and Copy Paragraph Format filled the formats.
    struct TCopied {
        bool Font = false;
        bool Paragraph = false;
    } Copied;
    TFormatBrushState();
};

TFormatBrushState& FormatBrushState();

// The copied character format (the brush's character half).
inline TCharFormat& CharFormatClipboard() {
    return FormatBrushState().CharFormat;
}
// Copies a paragraph format for pasting: style, outline level, list, list level and table
// membership are left out, so a paste changes none of them; the copied table rows are
// emptied (the copy command appends its own).
void SetParFormatClipboard(const TParFormat& format, const std::string& styleName);

// Every word undefined (mixed or not set).
bool IsCharFormatUndefined(const TCharFormat& format);
bool IsParFormatUndefined(const TParFormat& format);
// Any word undefined.
bool HasUndefinedCharField(const TCharFormat& format);
bool ParFormatsEqual(const TParFormat& a, const TParFormat& b);

} // namespace vel
