#pragma once
// The Format Palette: the user's ordered list of named formats, one process-wide object.
// Each item is a style of a hidden palette document (style 0 is that document's "Normal",
// never shown; item n is style n + 1) and carries a character format, a paragraph format
// and an optional hot key. An item is applied to the selection or loaded onto the Format
// Brush; the page, the hot keys and the Format Brush drop-down reach the items here.
//
// The palette is stored in the options record's "FormatPalette" long text as the palette
// document in RTF; an empty text means the built-in palette (the "FMTPALETTE" resource).
// A stored text that cannot be read gives the built-in palette for the run, but the stored
// text is written back unchanged until the user changes the palette.
//
// Items are drawn through a scratch document of the palette's own, never the palette
// document itself, so drawing leaves nothing in what is saved.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "platform/gdi/Canvas.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vel {

class TDoc;
class TSettingsStorage;
class TStyle;
struct TOptions;

inline constexpr int32_t MaxFormatNameLength = 255;

class TFormatPalette {
public:
    // An empty palette document; call LoadStored or LoadDefaults next.
    TFormatPalette();
    ~TFormatPalette();
    TFormatPalette(const TFormatPalette&) = delete;
    TFormatPalette& operator=(const TFormatPalette&) = delete;

    // ---- loading and saving ----
    // Loads the palette from RTF; a document that cannot be read leaves a blank palette.
    // Changed is not touched. True when the load succeeded.
    bool LoadFromMemory(std::span<const uint8_t> data);
    // The built-in palette; Changed becomes false.
    void LoadDefaults();
    // The start of a run: the stored text (empty for the built-in palette). A text that
    // cannot be read gives the built-in palette and is kept to be written back
    // (DamagedStoredText); dontLoad (the DontLoadSettings switch) ignores it.
    void LoadStored(const std::string& stored, bool dontLoad);
    // What is stored at exit: the palette as RTF when changed, the kept damaged text while
    // the user has not changed the palette, else an empty text.
    std::string StoredText() const;
    // Writes "FormatPalette" as a long text under the settings root.
    void SaveToSettings(TSettingsStorage& storage) const;
    // The palette document as RTF.
    std::string SaveAsRtf() const;

    // ---- items ----
    int32_t Count() const;
    // Item n (style n + 1); nullptr outside 0 .. Count() - 1.
    TStyle* Item(int32_t item) const;
    // The item bound to the hot-key code, -1 for none.
    int32_t ItemOfKey(int32_t code) const;
    // "Format %d" with the smallest number that no item bears.
    std::string NewItemName() const;
    // Appends an item named by NewItemName with the given character format (none: every word
    // unset); returns its index. Changed becomes true.
    int32_t AddItem(const TCharFormat* format);
    // False when the index names no item.
    bool DeleteItem(int32_t item);
    // Exchanges the item with its neighbour at item + delta; false (nothing changed) when
    // either index is outside the palette.
    bool MoveItem(int32_t item, int32_t delta);
    // The message that refuses the name proposed for the item, or "" when it is accepted.
    std::string CheckItemName(int32_t item, std::string_view name) const;
    // Notes a change made to an item: the palette must be saved and drawings are stale.
    void MarkChanged();

    // ---- the Format Brush ----
    // The brush was loaded from this item and still carries its formats.
    bool IsInFormatBrush(int32_t item) const;

    // ---- drawing ----
    struct TDrawOptions {
        int32_t SelectionInset = 1;
        bool ShowHotKey = false;
        bool BrushItem = false;
        bool Selected = false;
        gdi::TColorRef Background = 0xFFFFFF; // the window colour of the scheme
        gdi::TColorRef Frame = 0xF0F0F0;
    };
    // Paints the item's sample into the rectangle of the canvas, or with no canvas measures
    // it: the width the text needs plus 10 pixels. The sample's size is kept between 4 and
    // 14 points; a symbol font is shown in the default font.
    int32_t DrawItem(int32_t item, gdi::TCanvas* canvas, const gdi::TRect& rect,
                     const TDrawOptions& options);
    // The character format an item's sample is drawn in.
    TCharFormat SampleFormat(int32_t item) const;
    // The text of an item's sample ("Name (Ctrl+B)" with the hot key).
    std::string SampleText(int32_t item, bool showHotKey) const;

    TDoc& Document() { return *doc_; }
    // True while the palette differs from the built-in one and must be saved.
    bool Changed = false;
    // Counts every change of the items (drawings are kept per version).
    uint32_t Version = 0;
    // The stored text that could not be read, kept to be written back ("" for none).
    std::string DamagedStoredText;
    // The user has been told that the stored palette could not be read.
    bool DamageReported = false;

private:
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDoc> scratch_;
};

// The process-wide palette, made on first use from the options record's stored text.
TFormatPalette& FormatPalette();
bool FormatPaletteMade();
void FreeFormatPalette();

// The message a stored palette that could not be read gives, shown once.
std::string DamagedFormatPaletteText();

// Called by the document window in format-picking mode with the character format at the
// clicked position; the Format Palette page installs it.
THookSlot<std::function<void(const TCharFormat& format)>>& FormatPickedHandler();

} // namespace vel
