/*
 * Keeps a list of named formats as the styles of a hidden document, so that loading and saving the
 * list is loading and saving that document as RTF. Stored text comes in through LoadStored, which
 * falls back to the built-in palette, and goes out through StoredText; Changed and
 * DamagedStoredText together decide what is written. The methods here that edit the list end in
 * MarkChanged, which updates both and moves Version on. Drawing builds a one-paragraph sample in a
 * second document. The accessors at the end share one instance, made on first use.
 */
#include "panels/FormatPalette.h"

#include "core/CommandLine.h"
#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/writers/SaveContext.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/Resources.h"

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

constexpr const char* kSettingsRoot = "\\Software\\Velmoran Word Processor\\";

std::unique_ptr<TFormatPalette>& PaletteInstance() {
    static std::unique_ptr<TFormatPalette> palette;
    return palette;
}

// The words the paragraph-format clipboard leaves out (style, outline level, list, list
// level, table membership), unset for comparing an item with the brush.
TParFormat BrushComparable(TParFormat format) {
    for (int w : {paStyle, paOutlineLevel, paList, paListLevel, paInTable})
        format[w] = UNDEFINED_VALUE;
    return format;
}

bool IsSymbolFont(int32_t font) {
    const TFontManager* fonts = FontManager();
    return fonts && fonts->GetRegFont(font) && fonts->GetFontCharset(font) == SYMBOL_CHARSET;
}

} // namespace

TFormatPalette::TFormatPalette() : doc_(std::make_unique<TDoc>(true)) {
    doc_->InitAsNewDocument();
}

// Defined here because unique_ptr needs the whole TDoc to destroy it, and the header just declares
// that class.
TFormatPalette::~TFormatPalette() = default;

// ---- loading and saving ----

bool TFormatPalette::LoadFromMemory(std::span<const uint8_t> data) {
    doc_ = std::make_unique<TDoc>(true);
    doc_->PushFlagOn(flNoQuestions);
    // An item's words are kept as stored: a word equal to the default ("not bold", 12 pt)
    // is as much the item's as any other.
    doc_->SetFlag(flExactStyleFormats, true);
    TDocOpeningOptions open;
    open.Source = 1;
    open.Format = dfRTF;
    open.Data = data;
    // The items keep the names they were given, even those of built-in styles.
    TStyleManager* manager = StyleManager();
    // Raised for the load and lowered after the try block; the catch swallows a throwing load, so
    // the count is balanced on that path too.
    if (manager) ++manager->Suspended;
    // Only a rich-text document can hold a palette; other bytes would read as plain text.
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    bool loaded = false;
    try {
        loaded = text.starts_with("{\\rtf") && doc_->Load(open) && doc_->Styles;
    } catch (...) {
        loaded = false;
    }
    if (manager) --manager->Suspended;
    if (!loaded) {
        // A failed load may leave the document half filled, so a fresh one replaces it. Version
        // still moves on, since the earlier items are gone either way.
        doc_ = std::make_unique<TDoc>(true);
        doc_->InitAsNewDocument();
    }
    doc_->SetZoomAndMode(100, 0);
    ++Version;
    return loaded;
}

void TFormatPalette::LoadDefaults() {
    LoadFromMemory(GetResourceData("FMTPALETTE", "FMTPALETTE"));
    Changed = false;
    DamagedStoredText.clear();
}

void TFormatPalette::LoadStored(const std::string& stored, bool dontLoad) {
    // Stays true after a stored palette loads, so StoredText writes it out again; LoadDefaults
    // sets it back to false on the other paths.
    Changed = true;
    if (dontLoad || stored.empty()) {
        LoadDefaults();
        return;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stored.data()),
                                         stored.size());
    if (LoadFromMemory(bytes)) return;
    LoadDefaults();
    // Must follow LoadDefaults, which clears this text.
    DamagedStoredText = stored;
}

std::string TFormatPalette::SaveAsRtf() const {
    TMemory rtf;
    TDocSavingOptions save;
    save.ToMemory = true;
    save.Memory = &rtf;
    save.Range = doc_->GetWholeDocumentRange();
    save.Format = 0;
    save.Flags = sfCopy;
    if (doc_->Save(save) != 0) return {};
    return std::string(reinterpret_cast<const char*>(rtf.Bytes()), static_cast<size_t>(rtf.Size));
}

std::string TFormatPalette::StoredText() const {
    if (Changed) {
        std::string rtf = SaveAsRtf();
        // A palette that cannot be written keeps what was stored before.
        return rtf.empty() ? DamagedStoredText : rtf;
    }
    // Empty for an unchanged built-in palette, which the next LoadStored reads as a request for
    // the defaults.
    return DamagedStoredText;
}

void TFormatPalette::SaveToSettings(TSettingsStorage& storage) const {
    // The prefix belongs to the caller's storage, so it is switched for this one write and put
    // back.
    const std::string prefix = storage.KeyPrefix;
    storage.KeyPrefix = kSettingsRoot;
    storage.WriteLongString("FormatPalette", StoredText());
    storage.KeyPrefix = prefix;
}

// ---- items ----

int32_t TFormatPalette::Count() const {
    // Style 0 is not an item: a sheet of five styles gives four items. The max keeps an empty
    // sheet from giving -1.
    return doc_->Styles ? std::max(0, doc_->Styles->Count() - 1) : 0;
}

TStyle* TFormatPalette::Item(int32_t item) const {
    return item >= 0 && item < Count() ? doc_->Styles->Get(item + 1) : nullptr;
}

int32_t TFormatPalette::ItemOfKey(int32_t code) const {
    // Items without a hot key hold 0, so looking for 0 would find the first of those.
    if (code == 0) return -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (Item(i)->HotKey == code) return i;
    return -1;
}

std::string TFormatPalette::NewItemName() const {
    for (int32_t n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Format %d", n);
        bool taken = false;
        // With Format 1 and Format 3 present, n = 1 is taken and n = 2 is returned. The list is
        // finite, so the loop ends.
        for (int32_t i = 0; i < Count() && !taken; ++i)
            taken = SameStyleName(Item(i)->Name, name);
        if (!taken) return name;
    }
}

int32_t TFormatPalette::AddItem(const TCharFormat* format) {
    if (!doc_->Styles) doc_->InitAsNewDocument();
    auto style = std::make_unique<TStyle>(doc_->Styles.get());
    style->Name = style->DisplayName = NewItemName();
    style->CharFormat = UndefinedCharFormat;
    style->ParFormat = UndefinedParFormat;
    if (format) style->CharFormat = *format;
    // Items stand on their own: what an item sets is measured against the program's
    // defaults, not against the palette's hidden Normal.
    style->BaseStyle = -1;
    style->NextStyle = -1;
    doc_->Styles->Add(std::move(style));
    MarkChanged();
    return Count() - 1;
}

bool TFormatPalette::DeleteItem(int32_t item) {
    if (!Item(item)) return false;
    doc_->Styles->Delete(item + 1);
    MarkChanged();
    return true;
}

bool TFormatPalette::MoveItem(int32_t item, int32_t delta) {
    TStyle* a = Item(item);
    TStyle* b = Item(item + delta);
    if (!a || !b || delta == 0) return false;
    // The contents change places while the two style objects stay where they are in the sheet, so
    // a TStyle pointer got earlier then shows the other item. The copy is needed because the first
    // Assign overwrites a.
    TStyle saved(a->Owner, *a);
    a->Assign(*b);
    b->Assign(saved);
    // Assign brought along the other style's number. For item 0 and delta 1 the words are set to 1
    // and 2 again, matching the places in the sheet.
    a->ParFormat[paStyle] = item + 1;
    b->ParFormat[paStyle] = item + delta + 1;
    MarkChanged();
    return true;
}

std::string TFormatPalette::CheckItemName(int32_t item, std::string_view name) const {
    if (name.empty()) return "Format name cannot be blank.";
    if (name.size() > static_cast<size_t>(MaxFormatNameLength)) {
        char text[80];
        std::snprintf(text, sizeof text, "Format name cannot be longer than %d characters.",
                      MaxFormatNameLength);
        return text;
    }
    for (int32_t i = 0; i < Count(); ++i)
        if (i != item && SameStyleName(Item(i)->Name, name))
            return "The Format Palette already includes a format with the \"" + std::string(name) +
                   "\" name.\rPlease choose another name.";
    return {};
}

void TFormatPalette::MarkChanged() {
    Changed = true;
    DamagedStoredText.clear();
    ++Version;
}

// ---- the Format Brush ----

bool TFormatPalette::IsInFormatBrush(int32_t item) const {
    const TStyle* style = Item(item);
    if (!style) return false;
    const TFormatBrushState& brush = FormatBrushState();
    // The name alone is not enough: the brush or the item may have been altered since loading, so
    // both formats must agree as well. The empty check keeps a nameless item from matching a brush
    // without an item name.
    return !brush.PaletteItemName.empty() && brush.PaletteItemName == style->Name &&
           brush.CharFormat == style->CharFormat &&
           BrushComparable(brush.ParFormat) == BrushComparable(style->ParFormat);
}

// ---- drawing ----

TCharFormat TFormatPalette::SampleFormat(int32_t item) const {
    TCharFormat format = DefaultCharFormat;
    // Sizes are in half points, so an item that sets none is shown at 11 points, and the clamp
    // below turns 48 (24 points) into 28 (14 points).
    format[cfSize] = 22;
    if (const TStyle* style = Item(item))
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (style->CharFormat[w] != UNDEFINED_VALUE) format[w] = style->CharFormat[w];
    if (IsSymbolFont(format[cfFont])) format[cfFont] = DefaultCharFormat[cfFont];
    format[cfCharStyle] = -1;
    format[cfSize] = std::clamp(format[cfSize], 8, 28);
    return format;
}

std::string TFormatPalette::SampleText(int32_t item, bool showHotKey) const {
    const TStyle* style = Item(item);
    if (!style) return {};
    if (showHotKey && style->HotKey != 0)
        return style->Name + " (" + HotKeyCodeToText(style->HotKey) + ")";
    return style->Name;
}

int32_t TFormatPalette::DrawItem(int32_t item, gdi::TCanvas* canvas, const gdi::TRect& rect,
                                 const TDrawOptions& options) {
    constexpr int32_t kTwipsPerPixel = 15;
    if (!scratch_) {
        scratch_ = std::make_unique<TDoc>(true);
        scratch_->InitAsNewDocument();
        scratch_->SetZoomAndMode(100, 0);
    }
    TDoc& scratch = *scratch_;
    TPar* p = scratch.GetParagraph(0);
    if (!p || !Item(item)) return 0;
    const TCharFormat format = SampleFormat(item);
    // The one paragraph is refilled on each call: the format words as control records, then the
    // text they apply to, then the paragraph mark.
    p->RunBuffer.Clear();
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (format[w] != UNDEFINED_VALUE)
            AppendControlRecord(p->RunBuffer, static_cast<uint8_t>(w), format[w]);
    p->RunBuffer.AppendString(SampleText(item, options.ShowHotKey));
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    p->Format = DefaultParFormat;
    p->Format[paStyle] = 0;
    p->ContentChanged();
    p->RebuildCompanion();
    // A page wide enough for any name on one line, as high as the item.
    const int32_t width = std::max(4000, rect.Width() * 3);
    const int32_t height = std::max(40, rect.Height());
    if (const TSection* section = scratch.GetSectionOf(0)) {
        TPageSetup setup = section->PageSetup;
        // For a rectangle of 200 by 30 pixels the page is 4000 by 40, that is 60000 by 600 twips.
        // The page is left alone when both sizes already fit, as for items drawn in equal
        // rectangles.
        if (setup[psWidth] != width * kTwipsPerPixel || setup[psHeight] != height * kTwipsPerPixel) {
            setup[psWidth] = width * kTwipsPerPixel;
            setup[psHeight] = height * kTwipsPerPixel;
            for (int32_t margin : {psLeft, psRight, psTop, psBottom})
                setup[margin] = 0;
            const TDocRange all{{0, 0, 0, 0}, {0, p->CharCount(), 0, 0}};
            scratch.ChangePageSettings(setup, all);
        }
    }
    scratch.SetCaret(0, 0);
    scratch.RelayoutAll();
    // Measuring stops after the line layout, without pagination. The 10 pixels match the left
    // offset that painting uses.
    if (!canvas) {
        if (p->Lines.empty()) return 0;
        TLine& line = *p->Lines.front();
        const int32_t last = std::max(0, line.CharCount - 1); // without the paragraph mark
        return line.CharX(last) - line.CharX(0) + 10;
    }
    scratch.PaginateAll();
    gdi::TRect inner{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
    canvas->FillRect(inner, options.Background);
    if (!scratch.Pages.empty() && !p->Lines.empty()) {
        const int32_t lineHeight = p->Lines.front()->Height;
        // Centres the line: 18 pixels in a height of 30 start 6 below the top. A taller line
        // starts above the rectangle and the clip cuts it.
        const int32_t y = rect.Top + (rect.Height() - lineHeight) / 2;
        canvas->IntersectClipRect(inner);
        scratch.Paint.DirectPaint = true;
        scratch.Pages.front()->Paint(*canvas, rect.Left + 10, y, nullptr);
        // The clip goes before the frames are drawn, since the rings at inset 0 and 1 lie outside
        // inner.
        canvas->SetClipRegion(nullptr);
    }
    const auto frame = [&](int32_t inset, gdi::TColorRef color) {
        canvas->FrameRect({rect.Left + inset, rect.Top + inset, rect.Right - inset,
                           rect.Bottom - inset},
                          color);
    };
    frame(1, options.Frame);
    // The brush mark wins over the selection. An item with neither gets its outer ring in the
    // background colour, which wipes a mark left there earlier.
    if (options.BrushItem) {
        for (int32_t inset : {0, 1, 2})
            frame(inset, gdi::MakeRgb(255, 0, 0));
    } else if (options.Selected) {
        frame(options.SelectionInset, gdi::MakeRgb(0, 0, 255));
    } else {
        frame(0, options.Background);
    }
    return 0;
}

// ---- the process-wide palette ----

TFormatPalette& FormatPalette() {
    std::unique_ptr<TFormatPalette>& palette = PaletteInstance();
    if (!palette) {
        palette = std::make_unique<TFormatPalette>();
        // Read from the options when the palette is made, so after FreeFormatPalette the next call
        // loads that text afresh and earlier references are dead.
        palette->LoadStored(Options().FormatPalette, HasCmdLineSwitch(clsDontLoadSettings));
    }
    return *palette;
}

bool FormatPaletteMade() {
    return PaletteInstance() != nullptr;
}

void FreeFormatPalette() {
    PaletteInstance().reset();
}

std::string DamagedFormatPaletteText() {
    return "The stored Format Palette could not be read, so the built-in palette is shown.\r"
           "Your stored palette is kept as it is until you change the palette.";
}

static THookSlot<std::function<void(const TCharFormat& format)>>
    formatPickedHandler("FormatPickedHandler");

THookSlot<std::function<void(const TCharFormat& format)>>& FormatPickedHandler() {
    return formatPickedHandler;
}

} // namespace vel
