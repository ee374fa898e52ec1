// Line formatting: walks a paragraph's run buffer, measures every character in layout units,
// expands tabs, sizes objects and decides where the line breaks.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "platform/gdi/Shaping.h"
#include "platform/text/Bidi.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/FontManager.h"
#include "ui/Kerning.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vel {

namespace {

constexpr int32_t kZeroWidths[256] = {};
// Beyond any page; lengths a damaged file gives are clamped to it before they are scaled.
constexpr int32_t kMaxLayoutTwips = 1 << 24;
constexpr int32_t kMaxHalfPoints = 3276; // 1638 points
constexpr int32_t kMaxPoints = 1584;     // raised or lowered text

// Positions are summed in 64 bits and pass through here before they are stored, so very wide
// content piles up at the limit instead of wrapping round in 32 bits.
int32_t ClampX(int64_t x) {
    return static_cast<int32_t>(std::clamp<int64_t>(x, -MAX_LAYOUT_X, MAX_LAYOUT_X));
}

// Spaces, tabs and the special spaces: they hang over the margin and give no line height.
bool IsWhiteCode(uint8_t code) {
    return code == 9 || code == 12 || code == 19 || code == 20 || code == 21 || code == 32;
}

// The user's decimal separator as a byte of the program's code page.
uint8_t DecimalSeparatorByte() {
    // The result is kept between calls and worked out again when the user's language id differs
    // from the last one seen. The start value 0xFFFFFFFF makes the first call do the conversion. A
    // separator that does not come out as exactly one byte is replaced by a full stop.
    static uint32_t forLanguage = 0xFFFFFFFF;
    static uint8_t separator = '.';
    const uint32_t language = UserDefaultLangId();
    if (language != forLanguage) {
        forLanguage = language;
        const std::u16string wide = Utf8ToWide(LocaleDecimalSeparator(LOCALE_USER_DEFAULT));
        bool lossy = false;
        const std::string bytes = WideToAnsi(DefaultCodePage, wide, &lossy);
        separator = !lossy && bytes.size() == 1 ? static_cast<uint8_t>(bytes[0]) : '.';
    }
    return separator;
}

bool IsFarEastCodePage(uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// What a character's design width exceeds its layout width by, in fine units. The two
// differ by the rounding of the width and of the font's em: a larger difference is a byte the
// tables do not measure alike, which is left to its layout width.
int64_t FineExcess(const int32_t* fine, const int32_t* widths, uint8_t byte) {
    // Without a fine table the layout width counts as exact. With one, a character whose design
    // advance is 7.4 pixels and whose layout width is 7 yields 0.4 pixels in fine units, while a
    // gap of more than two pixels yields 0.
    if (!fine) return 0;
    const int64_t excess = fine[byte] - int64_t{widths[byte]} * TLineFormatter::kFineUnits;
    return std::abs(excess) <= 2 * TLineFormatter::kFineUnits ? excess : 0;
}

} // namespace

// One formatter serves the whole program. Its running format and its width caches outlive a single
// line, so the calls for one paragraph must not be interleaved with those for another.
TLineFormatter& TLineFormatter::Instance() {
    static TLineFormatter formatter;
    return formatter;
}

// ---- conversions ----

int32_t TLineFormatter::LayoutX(int32_t twips) const {
    // The clamp comes before the scaling, so the limit holds for the twips given and the scaled
    // value starts from a bounded number.
    return TDoc::TwipsToScreenPixels(
        DocScaleX(std::clamp(twips, -kMaxLayoutTwips, kMaxLayoutTwips), scale_));
}

int32_t TLineFormatter::LayoutY(int32_t twips) const {
    return TDoc::TwipsToScreenPixels(
        DocScaleY(std::clamp(twips, -kMaxLayoutTwips, kMaxLayoutTwips), scale_));
}

int32_t TLineFormatter::TwipsOfX(int32_t layout) const {
    // Screen pixels to twips (rounded to nearest), then out of layout units.
    const int32_t resolution = doc_ ? std::max(1, doc_->ScreenResolution) : 96;
    // Half the resolution is added to round, and a negative value is rounded as its mirror image
    // so that both directions behave alike. At 96 pixels per inch, 10 pixels give (14400 + 48) /
    // 96 = 150 twips, and -10 pixels give -150.
    const int64_t product = int64_t{layout} * 1440;
    const int64_t twips = product >= 0 ? (product + resolution / 2) / resolution
                                       : -((-product + resolution / 2) / resolution);
    return DocUnscaleX(
        static_cast<int32_t>(std::clamp<int64_t>(twips, INT32_MIN / 2, INT32_MAX / 2)), scale_);
}

// ---- paragraph and font state ----

void TLineFormatter::SetParagraph(TPar& paragraph) {
    // Loads what depends on the paragraph alone. The running character format is left untouched,
    // so Format can switch to a line's paragraph here, while BeginParagraph is what resets the
    // format.
    par_ = &paragraph;
    doc_ = paragraph.Document;
    scaling_ = doc_ ? doc_->Scaling() : TDocScaling{};
    // A null scale goes to the scaling helpers when the paragraph has no document.
    scale_ = doc_ ? &scaling_ : nullptr;
    zoomed_ = doc_ && scaling_.ZoomedLayout;
    isLabel_ = paragraph.HasFlag(pfListLabel);
    // Exact line spacing is stored as a negative spacing with a multiple of 0. Raised leaves the
    // heights alone in that case, so raised or lowered text does not change them.
    exactSpacing_ =
        paragraph.Format[paLineSpacingMultiple] == 0 && paragraph.Format[paLineSpacing] < 0;
    decimalSeparator_ = DecimalSeparatorByte();
    // Fills the tab manager's working table, which AddTab searches later. It has to be done again
    // whenever the paragraph changes, because the stops come from that paragraph's format.
    if (TTabManager* tabs = TabManager())
        tabs->PrepareTabStops(paragraph.Format[paTabs], doc_ ? doc_->DefaultTab : 720,
                              paragraph.Format[paRightIndent]);
}

// Must run before a paragraph's first line is formatted. From then on the running format passes
// from one line to the next, and format records in the buffer change it.
void TLineFormatter::BeginParagraph(TPar& paragraph, const TCharFormat& start) {
    SetParagraph(paragraph);
    running_ = start;
    // The running size is kept in scaled half points, the same form ApplyFormatRecord stores.
    // EnsureFont takes the scale out again where it needs the real size.
    running_[cfSize] = DocScaleX(std::clamp(start[cfSize], 1, kMaxHalfPoints), scale_);
    if (start[cfKerning] > 0)
        running_[cfKerning] = DocScaleX(std::min(start[cfKerning], kMaxHalfPoints), scale_);
    language_ = start[cfLanguage];
    symbolOverride_ = false;
    changedSinceBreak_ = false;
    fontPending_ = true;
    EnsureFont();
}

// Brings cur_ in line with the running format. Format records only mark the font as pending, so
// several records in a row cost a single font selection. Code that reads widths or heights has to
// call this first.
void TLineFormatter::EnsureFont() {
    if (!fontPending_) return;
    fontPending_ = false;
    // Starting from an empty font and zero tables means that each early return below leaves
    // nothing behind from the previous font.
    cur_ = TMeasureFont{};
    cur_.Widths = kZeroWidths;
    cur_.FullWidths = kZeroWidths;
    cur_.Spacing = LayoutX(running_[cfSpacing]);
    if (running_[cfPosition] != 0) {
        // The position is in points: a value of 3 becomes 300 hundredths of a point, which is 60
        // twips. Both the twips and the pixel value are kept, because line heights are tracked in
        // both units.
        cur_.RaiseTwips =
            CentiPointsToTwips(std::clamp(running_[cfPosition], -kMaxPoints, kMaxPoints) * 100);
        cur_.Raise = LayoutX(cur_.RaiseTwips);
    }

    TFontManager* manager = FontManager();
    if (!manager) return; // nothing to measure with: every width and height is 0
    TCharFormat format = running_;
    format[cfScale] = std::clamp(format[cfScale], 1, 600);
    const TRegFont* reg = manager->GetRegFont(format[cfFont]);
    const int32_t own = reg ? reg->CharacterSet : ANSI_CHARSET;
    int32_t charset = own;
    // The installed family's character set takes precedence over the font's own, but only when the
    // family index lies within the manager's list.
    if (reg && reg->Installed && reg->Family >= 0 && reg->Family < manager->FamilyCount())
        charset = manager->Family(reg->Family).CharacterSet;
    // Decides how a byte is measured. Wide fonts have each byte converted to Unicode and that
    // character measured, while the others use the width table that comes with the shared font.
    const bool wide = (charset != ANSI_CHARSET && charset != SYMBOL_CHARSET) ||
                      (charset == ANSI_CHARSET && IsFarEastCodePage(DefaultCodePage)) ||
                      own == SHIFTJIS_CHARSET || own == GB2312_CHARSET ||
                      own == CHINESEBIG5_CHARSET;
    // Bytes are stored in the code page of the font's own set, whatever the family's is.
    const uint32_t codePage = charset == SYMBOL_CHARSET ? 1252 : CharsetTextCodePage(own);

    const int32_t flags = sffKerning | sffScripts | sffSmallCaps;
    if (format[cfSmallCaps]) {
        // Capitals, digits and punctuation keep the full size; the 80 % font is made
        // current last, so that the kerning pairs and the current font are its own.
        TCharFormat full = format;
        // The full-size font is chosen with small caps turned off and without asking for kerning,
        // since it is needed for its widths alone.
        full[cfSmallCaps] = 0;
        const TFormatFont fullFont = SelectFormatFontFor(doc_, full, sffScripts);
        if (fullFont.Font) {
            heldFull_ = fullFont.Font->Hold(); // the next selection may evict it
            cur_.FullWidths =
                wide ? WideMeasuredWidths(*fullFont.Font, codePage) : fullFont.Font->Widths.data();
        }
        cur_.SmallCaps = true;
    }
    const TFormatFont selected = SelectFormatFontFor(doc_, format, flags);
    if (!selected.Font) return;
    // Held while its widths are read: another font made meanwhile may evict it.
    held_ = selected.Font->Hold();
    cur_.Font = selected.Font;
    cur_.Above = selected.Above;
    cur_.Below = selected.Below;
    if (selected.Font->Handle) {
        // The size in points, as the font was asked for before scaling to layout units.
        int32_t halfPoints = DocUnscaleX(format[cfSize], scale_);
        if (format[cfSmallCaps]) halfPoints = ScalePercent(halfPoints, 80);
        const gdi::TLineHeights h = selected.Font->Handle->LineHeightsAtEm(halfPoints * 10);
        // The line gap is shared between the two sides, and the half below is found by subtraction
        // so that no twip is lost: a gap of 5 puts 2 above and 3 below.
        cur_.AboveTwips = h.Ascent + h.LineGap / 2;
        cur_.BelowTwips = h.Descent + h.LineGap - h.LineGap / 2;
    }
    cur_.Widths =
        wide ? WideMeasuredWidths(*selected.Font, codePage) : selected.Font->Widths.data();
    // Outside small caps both tables are the same one, so FullWidths can be read whatever the
    // format is.
    if (!cur_.SmallCaps) cur_.FullWidths = cur_.Widths;
    // Fractional widths refine the decision where a line breaks, which is taken in the 100 %
    // layout. The zoomed pass does not need them, and small caps mix two fonts that one table
    // could not describe.
    if (!zoomed_ && !cur_.SmallCaps && selected.ExactEm > 0)
        cur_.FineWidths = FineMeasuredWidths(*selected.Font, selected.ExactEm,
                                             wide ? codePage : CharsetToCodePage(own), wide);
    // The em is the font height without its internal leading. AddSpecial takes the widths of the
    // em-based spaces from it.
    cur_.Em = selected.Font->Metrics.Height - selected.Font->Metrics.InternalLeading;
    if (selected.Kerning && selected.Kerning->PairCount() > 0) {
        cur_.Kerning = selected.Kerning;
        cur_.KerningBits = KerningBitsOf(*selected.Kerning);
    }
    // Small caps need the table as well: a letter is shown as its capital, and a byte that the
    // table leaves unchanged is recognised as one that keeps the full size.
    if (format[cfAllCaps] || format[cfSmallCaps]) cur_.Upper = UpperTable(language_, codePage);
    cur_.CodePage = codePage;
    // Thai, Hebrew and Arabic code pages, where the width of a letter can depend on its
    // neighbours. The flag makes FastRun stand aside so that Format asks ShapedWidth about each
    // byte.
    cur_.Shaped = !selected.Font->Handle->IsSymbolFont() &&
                  (codePage == 874 || codePage == 1255 || codePage == 1256);
}

// Returns a table from each byte to its capital in the same code page, built once for each pair of
// language and code page. The language is part of the key because capitals differ between
// languages, as with the Turkish i.
const uint8_t* TLineFormatter::UpperTable(int32_t language, uint32_t codePage) {
    for (const TUpperTable& t : upperTables_)
        if (t.Language == language && t.CodePage == codePage) return t.Map.data();
    TUpperTable& table = upperTables_.emplace_back();
    table.Language = language;
    table.CodePage = codePage;
    for (int b = 0; b < 256; ++b) {
        table.Map[b] = static_cast<uint8_t>(b);
        if (b < 32) continue;
        const char byte = static_cast<char>(b);
        const std::u16string upper =
            LocaleUpperCase(static_cast<uint32_t>(language), AnsiToWide(codePage, {&byte, 1}));
        if (upper.size() != 1) continue; // a letter that becomes two (ß) keeps its form
        bool lossy = false;
        const std::string back = WideToAnsi(codePage, upper, &lossy);
        // A capital that the code page cannot hold as a single byte is not used, and the letter
        // stays as it is.
        if (!lossy && back.size() == 1) table.Map[b] = static_cast<uint8_t>(back[0]);
    }
    return table.Map.data();
}

// Returns the widths of the 256 bytes as the font measures their Unicode characters. Tables are
// kept per font and code page, and when 64 exist the oldest makes room for the new one.
const int32_t* TLineFormatter::WideMeasuredWidths(const TSharedFont& font, uint32_t codePage) {
    for (const TWideTable& t : wideTables_)
        if (t.Font == font.Handle && t.CodePage == codePage) return t.Widths.data();
    if (wideTables_.size() >= 64) wideTables_.erase(wideTables_.begin());
    TWideTable& table = wideTables_.emplace_back();
    table.Font = font.Handle;
    table.CodePage = codePage;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::u16string wide = AnsiToWide(codePage, {&byte, 1});
        // A byte that does not convert to exactly one UTF-16 unit gets width 0, and so does every
        // byte when there is no font handle.
        table.Widths[b] = font.Handle && wide.size() == 1 ? font.Handle->CharWidthW(wide[0]) : 0;
    }
    return table.Widths.data();
}

const int32_t* TLineFormatter::FineMeasuredWidths(const TSharedFont& font, double exactEm,
                                                  uint32_t codePage, bool wide) {
    // The em is compared exactly, so two sizes that differ by a fraction have separate tables even
    // if they share one font handle.
    for (const TFineTable& t : fineTables_)
        if (t.Font == font.Handle && t.ExactEm == exactEm && t.CodePage == codePage &&
            t.Wide == wide)
            return t.Widths.data();
    // A null table tells FineExcess to treat the layout widths as exact.
    if (!font.Handle) return nullptr;
    if (fineTables_.size() >= 64) fineTables_.erase(fineTables_.begin());
    TFineTable& table = fineTables_.emplace_back();
    table.Font = font.Handle;
    table.ExactEm = exactEm;
    table.CodePage = codePage;
    table.Wide = wide;
    const gdi::TGdiFont& f = *font.Handle;
    const double bold = f.SimulatedBold() ? 1.0 : 0.0; // the pixel a simulated bold adds
    std::array<double, 256> advances{};
    if (wide) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const std::u16string unit = AnsiToWide(codePage, {&byte, 1});
            advances[static_cast<size_t>(b)] =
                unit.size() == 1 ? f.CharAdvance(unit[0], exactEm) : 0;
        }
    } else {
        f.CharAdvancesAnsi(codePage, exactEm, advances);
    }
    // Advances become fixed-point integers, so a line adds up its rounding error in whole numbers
    // and the result does not drift with the order of the additions.
    for (size_t b = 0; b < 256; ++b)
        table.Widths[b] = static_cast<int32_t>(std::llround((advances[b] + bold) * kFineUnits));
    return table.Widths.data();
}

// Builds one bit for each pair of bytes, so that the measuring loops can pass over pairs without
// kerning without a call to GetPairAmount. The bits are kept per pair table, up to 32 at a time,
// and the oldest goes first.
const uint64_t* TLineFormatter::KerningBitsOf(const TKerningPairs& pairs) {
    std::array<int32_t, 24> key{};
    std::copy(pairs.Key.begin(), pairs.Key.end(), key.begin());
    // The height goes into the last slot of the key. The key is compared along with the address,
    // so a pair table with another key at an address used before does not pick up the old bits.
    key[23] = pairs.Height;
    for (const auto& bits : kerningBits_)
        if (bits->Pairs == &pairs && bits->Key == key) return bits->Bits.data();
    if (kerningBits_.size() >= 32) kerningBits_.erase(kerningBits_.begin());
    // Each entry has its own heap block, so the pointer handed out stays good when the list grows
    // or moves its other entries. It ends when the entry itself is dropped.
    auto bits = std::make_unique<TKerningBits>();
    bits->Pairs = &pairs;
    bits->Key = key;
    bits->Bits.fill(0);
    // A pair takes 8 bytes and starts with its two 16-bit characters. They are copied out with
    // memcpy, which puts no demand on the alignment of the data.
    const uint8_t* data = pairs.Bytes();
    for (int32_t i = 0; i < pairs.PairCount(); ++i) {
        uint16_t first = 0, second = 0;
        std::memcpy(&first, data + i * 8, 2);
        std::memcpy(&second, data + i * 8 + 2, 2);
        // Each first byte owns four 64-bit words. For the pair 65, 86 the word is 65 * 4 + 1 = 261
        // and the bit is 22. Pairs above 255 are left out, as the lookups are made with bytes.
        if (first < 256 && second < 256)
            bits->Bits[first * 4 + second / 64] |= uint64_t{1} << (second % 64);
    }
    kerningBits_.push_back(std::move(bits));
    return kerningBits_.back()->Bits.data();
}

// Measures one UTF-16 unit in the current font through a cache for each font: first a slot found
// by hash, then a sorted list, and the font itself if neither has the width.
int32_t TLineFormatter::WideCharWidth(char16_t unit) {
    if (!cur_.Font || !cur_.Font->Handle) return 0;
    const gdi::TFontPtr& font = cur_.Font->Handle;
    // The cache used last is tried before the list is searched, since neighbouring characters
    // usually share a font. An index at or past the end of the list means that none is chosen.
    if (lastWideCache_ >= wideCaches_.size() || wideCaches_[lastWideCache_].Font != font) {
        lastWideCache_ = wideCaches_.size();
        auto cache = std::find_if(wideCaches_.begin(), wideCaches_.end(),
                                  [&](const TWideCache& c) { return c.Font == font; });
        if (cache == wideCaches_.end()) {
            if (wideCaches_.size() >= 64) wideCaches_.erase(wideCaches_.begin());
            wideCaches_.emplace_back();
            wideCaches_.back().Font = font;
            // A width of -1 marks a slot as empty. Without it the slot for unit 0 would look
            // filled from the start.
            wideCaches_.back().Recent.fill({0, -1});
            cache = wideCaches_.end() - 1;
        }
        lastWideCache_ = static_cast<size_t>(cache - wideCaches_.begin());
    }
    TWideCache& cache = wideCaches_[lastWideCache_];
    // A direct-mapped slot answers most units; the sorted list keeps every one measured.
    auto& slot = cache.Recent[(unit ^ (unit >> 8)) & 0xFF];
    if (slot.first == unit && slot.second >= 0) return slot.second;
    auto& widths = cache.Widths;
    auto it = std::lower_bound(widths.begin(), widths.end(), unit,
                               [](const auto& entry, char16_t u) { return entry.first < u; });
    int32_t width = 0;
    if (it != widths.end() && it->first == unit) {
        width = it->second;
    } else {
        // FontFor picks the face that shows this unit, which may be another than the current font.
        // The new width is inserted where the search ended, which keeps the list sorted.
        width = font->FontFor(unit).CharWidthW(unit);
        widths.insert(it, {unit, width});
    }
    slot = {unit, width};
    return width;
}

// The heights of the current font before any raising. RaiseLineMetrics applies the raise later, so
// metrics passed to AddChar must not contain it already.
TLineFormatter::TCharMetrics TLineFormatter::RunningMetrics() const {
    return {cur_.Above, cur_.Below, cur_.Above, cur_.AboveTwips, cur_.BelowTwips};
}

// Returns the width of one character as shaped within its word, or -1 when it needs no shaping or
// there is no font, in which case the caller measures it alone. The whole word is shaped at once
// and remembered, so its other characters are answered by a lookup.
int32_t TLineFormatter::ShapedWidth(const uint8_t* base, int32_t pos, int32_t end) {
    if (!cur_.Font || !cur_.Font->Handle) return -1;
    // One unit per item: a byte of the font's page, or a UTF-16 record.
    auto unitAt = [&](const uint8_t* item) -> char16_t {
        if (item[0] != 0) {
            const std::u16string u =
                AnsiToWide(cur_.CodePage, {reinterpret_cast<const char*>(item), 1});
            return u.size() == 1 ? u[0] : u'?';
        }
        return static_cast<char16_t>(RecordValue(item) & 0xFFFF);
    };
    const uint8_t* at = base + pos;
    const char16_t own = unitAt(at);
    if (!NeedsShaping(own)) return -1;
    const gdi::TGdiFont* font = cur_.Font->Handle.get();
    // The remembered word is identified by its address in the buffer and its font. Format clears
    // the font at the start of each line, because edited text can lie at the same address.
    if (shapedWord_.Font == font && at >= shapedWord_.Start && at < shapedWord_.End) {
        const auto it =
            std::lower_bound(shapedWord_.ItemOffsets.begin(), shapedWord_.ItemOffsets.end(),
                             static_cast<int32_t>(at - shapedWord_.Start));
        if (it != shapedWord_.ItemOffsets.end() && *it == at - shapedWord_.Start)
            return shapedWord_.Advances[static_cast<size_t>(it - shapedWord_.ItemOffsets.begin())];
    }
    // The word: the text bytes and UTF-16 records around the character, up to a space, a
    // format change or any other record, within the paragraph.
    const uint8_t* first = base;
    // The line may begin inside a word. When the text lies in the paragraph's own buffer, the
    // search for the word's start may go back beyond the line, so that letters keep the forms they
    // have in the whole word.
    if (par_ && par_->RunBuffer.Bytes() <= base &&
        base < par_->RunBuffer.Bytes() + par_->RunBuffer.Size)
        first = par_->RunBuffer.Bytes();
    const uint8_t* last = base + end;
    auto isWordItem = [&](const uint8_t* item) {
        if (item[0] != 0) return item[0] != ' ';
        return last - item >= RECORD_SIZE && RecordCode(item) == ccWideChar && unitAt(item) != u' ';
    };
    constexpr int32_t kMaxWord = 256;
    const uint8_t* start = at;
    for (int32_t n = 0; n < kMaxWord && start > first; ++n) {
        // Going backwards, a record is recognised by its last byte 1 and its first byte 0, and is
        // stepped over as one item. Anything else counts as a single text byte.
        const uint8_t* before =
            start[-1] == 1 && start - first >= RECORD_SIZE && start[-RECORD_SIZE] == 0
                ? start - RECORD_SIZE
                : start - 1;
        if (!isWordItem(before)) break;
        start = before;
    }
    std::u16string text;
    std::vector<int32_t> offsets;
    const uint8_t* stop = start;
    // Items up to and including the asked character are taken without a test. The walk back covers
    // at most 256 items and the limit here is 512, so the character is in the list and the final
    // lookup finds it.
    while (stop < last && static_cast<int32_t>(text.size()) < 2 * kMaxWord &&
           (stop <= at || isWordItem(stop))) {
        offsets.push_back(static_cast<int32_t>(stop - start));
        text.push_back(unitAt(stop));
        stop += stop[0] != 0 ? 1 : RECORD_SIZE;
    }
    shapedWord_.Start = start;
    shapedWord_.End = stop;
    shapedWord_.Font = font;
    shapedWord_.ItemOffsets = std::move(offsets);
    // The advances are stored in the order of the items, so an item's place in ItemOffsets is also
    // the index of its width.
    shapedWord_.Advances = gdi::ShapedAdvances(*font, text, StartsRightToLeft(text));
    const auto it = std::lower_bound(shapedWord_.ItemOffsets.begin(), shapedWord_.ItemOffsets.end(),
                                     static_cast<int32_t>(at - start));
    return shapedWord_.Advances[static_cast<size_t>(it - shapedWord_.ItemOffsets.begin())];
}

TLineFormatter::TCharMetrics TLineFormatter::WideCharMetrics(char16_t unit) const {
    TCharMetrics m = RunningMetrics();
    if (!cur_.Font || !cur_.Font->Handle) return m;
    const gdi::TGdiFont& own = *cur_.Font->Handle;
    const gdi::TGdiFont& shown = own.FontFor(unit);
    // The font shows the character itself, so its running heights hold.
    if (&shown == &own) return m;
    // A face that stands in for a missing character makes the line as tall as it needs:
    // the running heights in the proportion of the two faces' heights at the same em.
    auto above = [](const gdi::TTextMetric& t) { return t.Ascent + t.ExternalLeading / 2; };
    auto below = [](const gdi::TTextMetric& t) {
        return t.Descent + t.ExternalLeading - t.ExternalLeading / 2;
    };
    const gdi::TTextMetric& a = own.Metrics();
    const gdi::TTextMetric& b = shown.Metrics();
    // The test keeps the divisor from being 0, and the maximum keeps a lower face from shrinking
    // the line. With 10 above in the own face, 13 in the other and a running height of 20, the
    // result is 26.
    if (above(a) > 0) {
        m.Above = m.TextAbove = std::max(m.Above, MulDiv(m.Above, above(b), above(a)));
        m.AboveTwips = std::max(m.AboveTwips, MulDiv(m.AboveTwips, above(b), above(a)));
    }
    if (below(a) > 0) {
        m.Below = std::max(m.Below, MulDiv(m.Below, below(b), below(a)));
        m.BelowTwips = std::max(m.BelowTwips, MulDiv(m.BelowTwips, below(b), below(a)));
    }
    return m;
}

// ---- records ----

void TLineFormatter::SaveBreakState() {
    // Only the first change after a break takes the copy, so it shows the format as it was at that
    // break. Later changes must not overwrite it, or RestoreBreak would start the next line with a
    // format from further on.
    if (changedSinceBreak_) return;
    saved_ = running_;
    savedSymbolOverride_ = symbolOverride_;
    savedSymbolRestore_ = symbolRestore_;
    savedLanguage_ = language_;
    changedSinceBreak_ = true;
}

// Takes one format record into the running format. Colour and position need no new font and return
// early, while the cases that leave the switch store the value and mark the font as pending.
void TLineFormatter::ApplyFormatRecord(uint8_t code, int32_t value) {
    switch (code) {
    case cfFont:
        if (symbolOverride_) {
            symbolRestore_ = value; // in force once the SYMBOL field's character is measured
            return;
        }
        break;
    case cfSize:
        value = DocScaleX(std::clamp(value, 1, kMaxHalfPoints), scale_);
        break;
    case cfKerning:
        value = value > 0 ? DocScaleX(std::min(value, kMaxHalfPoints), scale_) : 0;
        break;
    // Colour has no influence on any width or height, so the font stays as it is.
    case cfColor:
        SaveBreakState();
        running_[code] = value;
        return;
    case cfPosition:
        SaveBreakState();
        running_[code] = value;
        // The raise is updated in place, without a new font selection. If a font is pending
        // anyway, EnsureFont works out the same values from the running format.
        cur_.RaiseTwips =
            value != 0 ? CentiPointsToTwips(std::clamp(value, -kMaxPoints, kMaxPoints) * 100) : 0;
        cur_.Raise = value != 0 ? LayoutX(cur_.RaiseTwips) : 0;
        return;
    case cfHighlight:
        // The flag tells that the line holds highlighted text. There may be no line yet when a
        // record is applied, hence the test of line_.
        if (value != AUTOMATIC_COLOR && line_) line_->Flags |= lfHighlight;
        break;
    case cfCharStyle:
        return;
    case cfLanguage:
        language_ = value; // for case mapping; the running format keeps its start value
        return;
    default:
        break;
    }
    SaveBreakState();
    running_[code] = value;
    fontPending_ = true;
}

// Called once a character or a mark has been placed, so the font of a SYMBOL field covers a single
// character. The font that returns is the one from before the field, or the one a font record
// named in the meantime.
void TLineFormatter::EndSymbolOverride() {
    SaveBreakState();
    running_[cfFont] = symbolRestore_;
    symbolOverride_ = false;
    fontPending_ = true;
}

// ---- the line ----

bool TLineFormatter::ManualOnLine() const {
    if (!doc_ || isLabel_) return false;
    const TManualHyphenation& m = doc_->ManualHyphenation;
    return m.Active && m.Paragraph == par_->Index && m.Line == line_->Index;
}

int32_t TLineFormatter::StartX() const {
    const TParFormat& f = par_->Format;
    const int32_t left = std::clamp(f[paLeftIndent], -kMaxLayoutTwips, kMaxLayoutTwips);
    const int32_t first = std::clamp(f[paFirstIndent], -kMaxLayoutTwips, kMaxLayoutTwips);
    // The first-line indent and the list label belong to the first line, and also to a line that
    // has nothing but breaks before it.
    const bool opening = line_->Index == 0 || line_->OnlyBreaksBefore();
    int64_t x = LayoutX(opening ? left + first : left);
    if (opening && line_->HasListLabel()) {
        const TLine* label = par_->Label->Lines.front();
        int64_t width = int64_t{label->Positions[label->CharCount]} - label->Positions[0] -
                        par_->Label->LabelMetrics[1];
        // The label's own positions are brought to the zoom of this pass by the factor
        // HorizontalZoom / 800.
        if (zoomed_) width = width * scaling_.HorizontalZoom / 800;
        x += width;
    }
    const bool draft = doc_ && (doc_->ViewMode == 1 || doc_->ViewMode == 2);
    if (!draft && !isLabel_) {
        // The paragraph's box begins at its leftmost indent.
        const int32_t m = std::min(LayoutX(left), LayoutX(left + first));
        // Moves the origin so that the leftmost indent lies at 0. With a left indent of 0 and a
        // first-line indent of -360 twips, unscaled at 96 pixels per inch, the first line starts
        // at -24 + 24 = 0 and the others at 24.
        if (m < 0) x -= m;
    }
    return ClampX(x);
}

// Stores the right edge of the character about to be counted, which is also the left edge of the
// next. The capacity is in bytes, and count_ + 2 entries of 4 bytes are needed since n characters
// have n + 1 edges. The caller raises count_ afterwards.
void TLineFormatter::Append(int32_t x) {
    TLine& line = *line_;
    if ((count_ + 2) * 4 > line.PositionsCapacity) line.GrowPositions((count_ + 2) * 4);
    line.Positions[count_ + 1] = x;
}

// Formats one line from the run, then moves the run past what the line took. The running format
// carries over to the next call, so a paragraph's lines must be formatted in order, after
// BeginParagraph. Text bytes go to FastRun and AddChar, and a byte of 0 starts a record.
void TLineFormatter::Format(TLine& line, TRunDescriptor& run) {
    if (line.Paragraph && line.Paragraph != par_) SetParagraph(*line.Paragraph);
    if (!par_) return;
    line_ = &line;
    run_ = &run;
    shapedWord_.Font = nullptr; // the bytes may have changed since the last line
    avail_ =
        zoomed_ ? static_cast<int32_t>(int64_t{line.AvailableWidth} * scaling_.HorizontalZoom / 800)
                : line.AvailableWidth;
    if (line.PositionsCapacity < kMinimumPositionBytes) line.GrowPositions(kMinimumPositionBytes);
    count_ = 0;
    line.CharCount = 0;
    line.BufferLength = 0;
    line.Positions[0] = StartX();
    line.Above = line.Below = line.TextAbove = 0;
    line.AboveTwips = line.BelowTwips = 0;
    line.Flags &= static_cast<uint8_t>(~lfRuleLine);
    line.ZoomKey = INT32_MIN;
    pendingTab_ = {};
    hasBreak_ = false;
    overflowWhite_ = forcedFirst_ = fitSeen_ = false;
    fineError_ = 0;
    previousTab_ = false;
    previousByte_ = -1;
    lastCode_ = 0;
    noteStart_ = nullptr;
    pointsKnown_ = false;
    manualLine_ = ManualOnLine();
    EnsureFont();
    // Needs the font just made current. These heights serve if the line ends without any visible
    // character.
    default_ = RunningMetrics();
    if (running_[cfHighlight] != AUTOMATIC_COLOR) line.Flags |= lfHighlight;
    // The line's start stands for the last break until a real one comes.
    break_ = TBreakPoint{};
    break_.Position = line.Positions[0];
    break_.FootnoteRef = line.FootnoteRef;
    break_.EndnoteRef = line.EndnoteRef;
    // The line's start counts as a break, so the first format change on the line saves the format
    // it began with.
    changedSinceBreak_ = false;

    uint8_t* base = run.Pointer;
    const int32_t n = run.Remaining;
    int32_t pos = 0;
    // Runs again from the last break when AddChar asks for a restart, which happens once
    // hyphenation points have been found for a word that does not fit.
    for (;;) {
        bool restart = false;
        while (pos < n && !restart) {
            if (base[pos] != 0) {
                // Text up to the next record: FastRun takes what it can, AddOrdinary the rest.
                while (pos < n && base[pos] != 0) {
                    // FastRun has brought the font up to date when it returns, so cur_.Shaped can
                    // be read right after it.
                    pos = FastRun(base, pos, n);
                    if (pos >= n || base[pos] == 0) break;
                    const int32_t shaped = cur_.Shaped ? ShapedWidth(base, pos, n) : -1;
                    const TAction a =
                        shaped >= 0
                            ? AddChar(shaped + cur_.Spacing, base[pos], pos, pos + 1,
                                      RunningMetrics(), 0, false, false, -1)
                            : AddOrdinary(base[pos], pos);
                    if (a == TAction::End) return;
                    if (a == TAction::Restart) {
                        restart = true;
                        break;
                    }
                    ++pos;
                }
                continue;
            }
            if (n - pos < RECORD_SIZE) {
                pos = n; // a cut record: nothing of it is taken
                break;
            }
            uint8_t* record = base + pos;
            const uint8_t code = RecordCode(record);
            const int32_t value = RecordValue(record);
            TAction a = TAction::Continue;
            // Codes up to the last attribute change the format and place no character, so they
            // cannot end the line.
            if (code <= ccLastAttribute) {
                ApplyFormatRecord(code, value);
            } else {
                switch (code) {
                case ccSpecialChar: {
                    const auto number = static_cast<uint8_t>(value & 0xFF);
                    a = number == scTab ? AddTab(record, pos) : AddSpecial(number, pos);
                    break;
                }
                case ccWideChar: {
                    // A format record just before may have left the font pending, and both ways of
                    // measuring read cur_.
                    EnsureFont();
                    const auto unit = static_cast<char16_t>(value & 0xFFFF);
                    const int32_t shaped = ShapedWidth(base, pos, n);
                    const int32_t width = shaped >= 0 ? shaped : WideCharWidth(unit);
                    a = AddChar(width + cur_.Spacing, scWideChar, pos, pos + RECORD_SIZE,
                                WideCharMetrics(unit), 0, false, false, -1);
                    break;
                }
                case ccSectionBreak:
                    a = AddSpecial(scSectionBreak, pos);
                    break;
                case ccCellEnd:
                    a = AddSpecial(scCellEnd, pos);
                    break;
                case ccRowEnd:
                    a = AddSpecial(scRowEnd, pos);
                    break;
                case ccObject:
                case ccOleObject:
                    a = AddObject(code, value, pos);
                    break;
                case ccMarkStart:
                    MarkStart(value);
                    break;
                case ccMarkEnd:
                    MarkEnd(value);
                    break;
                default:
                    break; // codes 32 and above are skipped
                }
            }
            if (a == TAction::End) return;
            if (a == TAction::Restart) {
                restart = true;
                break;
            }
            pos += RECORD_SIZE;
        }
        if (!restart) break;
        pos = break_.Bytes; // formatting resumes from the last break, the points known
    }
    // The run is used up before the line is full, so the line takes all of it.
    EndLine(n);
}

void TLineFormatter::MarkStart(int32_t value) {
    TField* field = Own<TField>(value);
    if (!field) return;
    // Remembered for a note number that follows directly, whose width comes from this reference.
    // AddChar forgets it after the next character.
    if (field->Kind == fkNoteReference) noteStart_ = field;
    if (!field->IsSymbolField() || !FontManager()) return;
    std::u16string font;
    ParseSymbolField(field->Instruction, font);
    if (font.empty()) return;
    const int32_t index = FontManager()->FindOrAddFont(WideToUtf8(font), DEFAULT_CHARSET, false);
    SaveBreakState();
    // With an override already in force the running font is that of the earlier field, so the font
    // to return to must not be replaced by it.
    if (!symbolOverride_) symbolRestore_ = running_[cfFont];
    running_[cfFont] = index;
    symbolOverride_ = true;
    fontPending_ = true;
}

// A line notes the last footnote and the last endnote reference that ends on it. TakeBreak saves
// both, so a reference cut off to the next line is taken back by RestoreBreak.
void TLineFormatter::MarkEnd(int32_t value) {
    TField* field = Own<TField>(value);
    if (!field || field->Kind != fkNoteReference) return;
    if (field->Note && field->Note->Endnote)
        line_->EndnoteRef = field;
    else
        line_->FootnoteRef = field;
}

// ---- adding characters ----

TLineFormatter::TAction TLineFormatter::AddChar(int32_t width, uint8_t code, int32_t byteStart,
                                                int32_t byteEnd, const TCharMetrics& metrics,
                                                int32_t kerning, bool fitObject, bool ruleObject,
                                                int32_t displayed, int64_t fineError) {
    TLine& line = *line_;
    const int32_t offset = line.FirstChar + count_;
    const bool hyphenPoint = pointsKnown_ && code != scOptionalHyphen && IsHyphenationPoint(offset);
    int64_t needed = width;
    // The line may end after this character with a hyphen, so the hyphen has to fit too.
    if (hyphenPoint) {
        needed += cur_.Widths[uint8_t{'-'}];
    } else if (manualLine_ && doc_->ManualHyphenation.WordMayBreak) {
        const TSpan& word = doc_->ManualHyphenation.Word;
        // Any character before the word's last one may get the hyphen. For a word at offset 10
        // with 5 characters, offsets below 14 reserve its width and offset 14 does not.
        if (offset < word.Position.Offset + word.Length - 1) needed += cur_.Widths[uint8_t{'-'}];
    }

    // A horizontal line fills its line, so whatever follows starts the next one.
    if (line.Flags & lfRuleLine) return EndBefore(byteStart);
    // The test adds the rounding error gathered so far. With 500 pixels available, a character 7
    // wide at 493 just fits, but an error of 0.4 pixels makes it 500.4 and it no longer does. The
    // zoomed pass does not break by width.
    const bool fits = zoomed_ || (int64_t{line.Positions[count_]} + needed + kerning) * kFineUnits +
                                         fineError_ + fineError <=
                                     int64_t{avail_} * kFineUnits;
    if (fits) {
        // A picture scaled to fit and a horizontal line start a line of their own, and a
        // picture scaled to fit takes nothing after it.
        if (count_ > 0 && (fitSeen_ || fitObject || ruleObject)) return EndBefore(byteStart);
    } else {
        const bool spaceLike = code == 32 || (code >= scEnSpace && code <= scQuarterEmSpace);
        // Spaces may run past the margin without end, but a tab may do so only while nothing white
        // has gone over before it.
        if (spaceLike || (code == scTab && !overflowWhite_)) {
            overflowWhite_ = true; // spaces hang over the margin
        } else if (code == scTab) {
            return EndBefore(byteStart);
        } else if (count_ == 0) {
            forcedFirst_ = true; // a line always takes at least one character
        } else if (overflowWhite_ || forcedFirst_) {
            return EndBefore(byteStart);
        } else if (!hasBreak_) {
            if (TryHyphenation()) return ResumeWithPoints();
            RecordOverflowOffset(false);
            return EndBefore(byteStart);
        } else {
            if (TryHyphenation()) return ResumeWithPoints();
            RecordOverflowOffset(true);
            return CutBack();
        }
    }

    const bool white = IsWhiteCode(code);
    if (white) {
        default_ = RunningMetrics();
    } else if (kerning != 0) {
        // Kerning moves the edge shared with the previous character. With an edge at 100, a
        // kerning of -1 and a width of 8, the character spans 99 to 107.
        line.Positions[count_] = ClampX(int64_t{line.Positions[count_]} + kerning);
    }
    // An optional hyphen takes no room inside the line, though its width counted in the test
    // above. A negative width, as condensed spacing can give, becomes 0 so that edges do not run
    // backwards.
    const int32_t advance = width < 0 || code == scOptionalHyphen ? 0 : width;
    Append(ClampX(int64_t{line.Positions[count_]} + advance));
    // A tab stop stands where it is; what the text before it measures is left behind.
    fineError_ = code == scTab ? 0 : fineError_ + (advance == width ? fineError : 0);
    if (!white) RaiseLineMetrics(metrics);
    ++count_;
    lastCode_ = code;
    previousTab_ = code == scTab;
    previousByte_ = displayed;
    noteStart_ = nullptr;
    if (fitObject) fitSeen_ = true;
    // A decimal tab aligns on the first separator after it. The index is count_ - 1 because the
    // character has been counted by now.
    if (pendingTab_.Index >= 0 && pendingTab_.Alignment == taDecimal && pendingTab_.Separator < 0 &&
        code == decimalSeparator_)
        pendingTab_.Separator = count_ - 1;
    // Has to come before TakeBreak: a break at this character must record the returned font as the
    // format in effect there.
    if (symbolOverride_) EndSymbolOverride();

    bool opportunity = hyphenPoint || BreakSpaces[code] != 0;
    // On the line being hyphenated by hand, an optional hyphen is a break only if it directly
    // follows the last one.
    if (opportunity && code == scOptionalHyphen && manualLine_)
        opportunity = break_.Count == count_ - 1;
    if (opportunity) TakeBreak(byteEnd, hyphenPoint);
    return TAction::Continue;
}

TLineFormatter::TCharMetrics TLineFormatter::Raised(TCharMetrics m) const {
    // Moves height from one side of the baseline to the other. With 12 above and 4 below, a raise
    // of 3 gives 15 and 1, and a lowering by 3 gives 9 and 7. Neither side falls below 0.
    if (cur_.Raise != 0 && !exactSpacing_) {
        m.Above = std::max(0, m.Above + cur_.Raise);
        m.Below = std::max(0, m.Below - cur_.Raise);
        m.AboveTwips = std::max(0, m.AboveTwips + cur_.RaiseTwips);
        m.BelowTwips = std::max(0, m.BelowTwips - cur_.RaiseTwips);
    }
    return m;
}

void TLineFormatter::RaiseLineMetrics(const TCharMetrics& metrics) {
    TLine& line = *line_;
    const TCharMetrics raised = Raised(metrics);
    line.Above = std::max(line.Above, raised.Above);
    line.Below = std::max(line.Below, raised.Below);
    // TextAbove takes the height without the raise, so it can stay lower than Above on a line with
    // raised text.
    line.TextAbove = std::max(line.TextAbove, metrics.TextAbove);
    line.AboveTwips = std::max(line.AboveTwips, raised.AboveTwips);
    line.BelowTwips = std::max(line.BelowTwips, raised.BelowTwips);
}

// Records the state of the line at a place where it may end. RestoreBreak is its counterpart, so
// state that changes with each character has to be handled in both.
void TLineFormatter::TakeBreak(int32_t byteEnd, bool hyphenPoint) {
    const TLine& line = *line_;
    hasBreak_ = true;
    break_.Count = count_;
    break_.Bytes = byteEnd;
    break_.Position = line.Positions[count_];
    break_.Above = line.Above;
    break_.Below = line.Below;
    break_.TextAbove = line.TextAbove;
    break_.AboveTwips = line.AboveTwips;
    break_.BelowTwips = line.BelowTwips;
    break_.FootnoteRef = line.FootnoteRef;
    break_.EndnoteRef = line.EndnoteRef;
    break_.PreviousByte = previousByte_;
    break_.LastCode = lastCode_;
    break_.PreviousTab = previousTab_;
    break_.OverflowWhite = overflowWhite_;
    break_.ForcedFirst = forcedFirst_;
    break_.FitSeen = fitSeen_;
    break_.Hyphenation = hyphenPoint;
    break_.FineError = fineError_;
    // From here on the current format is the one at the break, and the next change will save it
    // afresh.
    changedSinceBreak_ = false;
}

// The common case of AddOrdinary over the text bytes from pos, with the line's state in
// registers: characters that fit on a line that needs none of the rarer rules. Stops at a
// record or at the first byte that does not fit (AddOrdinary decides about it) and returns
// its position.
int32_t TLineFormatter::FastRun(const uint8_t* base, int32_t pos, int32_t end) {
    if (fontPending_) EnsureFont();
    // These cases need a hyphen's width, a second font, a shaped word or a search for the decimal
    // separator for each character. Returning pos unchanged leaves them to the slower way.
    if (pointsKnown_ || manualLine_ || symbolOverride_ || fitSeen_ || zoomed_ || cur_.Shaped ||
        (line_->Flags & lfRuleLine) || cur_.SmallCaps ||
        (pendingTab_.Index >= 0 && pendingTab_.Alignment == taDecimal))
        return pos;
    TLine& line = *line_;
    int32_t* p = line.Positions;
    int32_t capacity = line.PositionsCapacity / 4;
    int32_t count = count_;
    int32_t previous = previousByte_;
    int32_t above = line.Above, below = line.Below, textAbove = line.TextAbove;
    const TCharMetrics raised = Raised(RunningMetrics());
    const int32_t charAbove = raised.Above, charBelow = raised.Below;
    const int32_t charAboveTwips = raised.AboveTwips, charBelowTwips = raised.BelowTwips;
    // The run's characters share one font: its twips heights join the line's once, where the
    // line's state is written back, when the run placed anything but spaces.
    bool ink = false;
    auto joinTwips = [&] {
        if (!ink) return;
        line.AboveTwips = std::max(line.AboveTwips, charAboveTwips);
        line.BelowTwips = std::max(line.BelowTwips, charBelowTwips);
    };
    const int32_t* widths = cur_.Widths;
    const int32_t* fine = cur_.FineWidths;
    const uint8_t* upper = cur_.Upper;
    const uint64_t* kerningBits = cur_.KerningBits;
    const int32_t spacing = cur_.Spacing;
    const int64_t available = int64_t{avail_} * kFineUnits;
    int64_t error = fineError_;
    const int32_t start = pos;
    for (; pos < end; ++pos) {
        const uint8_t byte = base[pos];
        if (byte == 0) break; // a record
        const uint8_t shown = upper ? upper[byte] : byte;
        const int32_t width = widths[shown] + spacing;
        int32_t kerning = 0;
        // The bit is tested first, so GetPairAmount is called just for pairs that have an entry.
        // The table is indexed with the bytes as shown, after upper-casing.
        if (kerningBits && count >= 1 && previous >= 0 &&
            (kerningBits[previous * 4 + shown / 64] >> (shown % 64) & 1))
            kerning = cur_.Kerning->GetPairAmount(previous, shown);
        const int32_t x = p[count];
        const int64_t excess = width >= 0 ? FineExcess(fine, widths, shown) : 0;
        // The same test as in AddChar. The loop stops before anything is stored for this byte, so
        // AddOrdinary can judge it afresh.
        if ((int64_t{x} + width + kerning) * kFineUnits + error + excess > available) break;
        if (count + 2 > capacity) {
            line.GrowPositions((count + 2) * 4);
            // Growing may move the array, so both the pointer and the capacity are read again.
            p = line.Positions;
            capacity = line.PositionsCapacity / 4;
        }
        int32_t from = x;
        if (byte == 32) {
            default_ = RunningMetrics();
        } else {
            if (kerning != 0) p[count] = from = ClampX(int64_t{x} + kerning);
            ink = true;
            above = std::max(above, charAbove);
            below = std::max(below, charBelow);
            textAbove = std::max(textAbove, cur_.Above);
        }
        p[count + 1] = ClampX(int64_t{from} + std::max(0, width));
        ++count;
        previous = shown;
        error += excess;
        if (BreakSpaces[byte]) {
            // TakeBreak reads the line and the members, not the local copies, so these are written
            // back first.
            count_ = count;
            fineError_ = error;
            line.Above = above;
            line.Below = below;
            line.TextAbove = textAbove;
            joinTwips();
            previousByte_ = previous;
            lastCode_ = byte;
            previousTab_ = false;
            TakeBreak(pos + 1, false);
        }
    }
    if (pos > start) {
        count_ = count;
        fineError_ = error;
        line.Above = above;
        line.Below = below;
        line.TextAbove = textAbove;
        joinTwips();
        previousByte_ = previous;
        // The byte as stored, while previous holds the one shown: breaks go by the text and
        // kerning goes by the glyphs.
        lastCode_ = base[pos - 1];
        previousTab_ = false;
        noteStart_ = nullptr;
    }
    return pos;
}

// Places one text byte under all of AddChar's rules. The stored byte is passed as the code and the
// shown one as the partner for kerning with the next character.
TLineFormatter::TAction TLineFormatter::AddOrdinary(uint8_t byte, int32_t byteStart) {
    if (fontPending_) EnsureFont();
    uint8_t shown = byte;
    const int32_t* widths = cur_.Widths;
    if (cur_.Upper) {
        shown = cur_.Upper[byte];
        // Small caps: what does not change when upper-cased keeps the full size.
        if (cur_.SmallCaps && shown == byte) widths = cur_.FullWidths;
    }
    int32_t kerning = 0;
    if (cur_.KerningBits && count_ >= 1 && previousByte_ >= 0 &&
        (cur_.KerningBits[previousByte_ * 4 + shown / 64] >> (shown % 64) & 1))
        kerning = cur_.Kerning->GetPairAmount(previousByte_, shown);
    // The fine widths belong to the current font, so they are not compared with the full-size
    // table.
    const int64_t excess = widths == cur_.Widths ? FineExcess(cur_.FineWidths, widths, shown) : 0;
    return AddChar(widths[shown] + cur_.Spacing, byte, byteStart, byteStart + 1, RunningMetrics(),
                   kerning, false, false, shown, excess);
}

// Sends marks and breaks to their own methods, as they end the text or the line, and gives the
// other special characters a width for AddChar.
TLineFormatter::TAction TLineFormatter::AddSpecial(uint8_t number, int32_t byteStart) {
    if (number == scParagraphMark || number == scCellEnd || number == scRowEnd)
        return AddMark(number);
    if (number == scSectionBreak || number == scColumnBreak || number == scLineBreak ||
        number == scPageBreak)
        return AddBreak(number, byteStart);
    EnsureFont();
    int32_t width = 0;
    switch (number) {
    case scNonBreakingSpace:
        width = cur_.Widths[uint8_t{' '}];
        break;
    case scNonBreakingHyphen:
    case scOptionalHyphen:
        // An optional hyphen is given the width of a visible one, so AddChar can tell whether the
        // line could end with it.
        width = cur_.Widths[uint8_t{'-'}];
        break;
    case scEmDash:
        width = cur_.Widths[151];
        break;
    case scEnDash:
        width = cur_.Widths[150];
        break;
    case scEnSpace:
        // With an em of 16 pixels the en space is 8, the em space 16 and the quarter-em space 4
        // pixels wide.
        width = ScalePercent(cur_.Em, 50);
        break;
    case scEmSpace:
        width = cur_.Em;
        break;
    case scQuarterEmSpace:
        width = ScalePercent(cur_.Em, 25);
        break;
    case scNoteNumber:
        width = NoteNumberWidth();
        break;
    default:
        break; // a number that names no character: a character without width
    }
    return AddChar(width + cur_.Spacing, number, byteStart, byteStart + RECORD_SIZE,
                   RunningMetrics(), 0, false, false, -1);
}

int32_t TLineFormatter::NoteNumberWidth() const {
    const TField* reference = noteStart_;
    if (doc_ && !isLabel_ && doc_->GetParagraph(par_->Index) == par_) {
        const int32_t story = doc_->GetStoryOfParagraph(par_->Index);
        // The paragraph must be the one the document has at this index before its story is looked
        // up. In stories 1 and 2 the reference comes from the note around the paragraph, not from
        // a mark just passed.
        if (story == 1 || story == 2) {
            // In a note's text the number is that of the note holding the paragraph.
            const TField* note = doc_->FindFieldAt({par_->Index, 0}, nullptr, nullptr, 255, fkNote);
            reference = note ? note->Reference : nullptr;
        }
    }
    if (!cur_.Font) return 0;
    // With no reference to be found, a question mark is measured in place of the number.
    return cur_.Font->TextWidth(reference ? std::string_view(reference->ResultText) : "?");
}

// Paragraph mark, cell end and row end: always on the line, whatever their width.
TLineFormatter::TAction TLineFormatter::AddMark(uint8_t number) {
    // Text after a right, centred or decimal tab is still unshifted at this point, and the mark
    // must be placed after its final position.
    FinishPendingTab();
    EnsureFont();
    const int32_t width = cur_.Widths[number == scParagraphMark ? 182 : 164];
    Append(ClampX(int64_t{line_->Positions[count_]} + width));
    ++count_;
    lastCode_ = number;
    previousTab_ = false;
    previousByte_ = -1;
    noteStart_ = nullptr;
    default_ = RunningMetrics();
    if (symbolOverride_) EndSymbolOverride();
    return TAction::Continue;
}

// Section, column, line and page breaks end the line.
TLineFormatter::TAction TLineFormatter::AddBreak(uint8_t number, int32_t byteStart) {
    FinishPendingTab();
    const bool draft = doc_ && (doc_->ViewMode == 1 || doc_->ViewMode == 2);
    // In the draft views a break that is not alone starts the next line.
    if (draft && count_ > 0 && number != scLineBreak) return EndBefore(byteStart);
    // The line ends with a break here, so a hyphen left from an earlier layout no longer applies.
    // The zoomed pass keeps the flag it was given.
    if (!zoomed_) line_->Flags &= static_cast<uint8_t>(~lfHyphenated);
    AddEndHyphen();
    EnsureFont();
    const int32_t minimum =
        zoomed_ ? static_cast<int32_t>(int64_t{150} * scaling_.HorizontalZoom / 800) : 150;
    int32_t width = minimum;
    if (number == scLineBreak) {
        width = DocScaleX(11, scale_); // 11 pixels
    } else {
        const int32_t alignment = par_->Format[paAlignment];
        // Except in alignments 1 and 2, the break reaches to the right margin. With 500 available
        // and the line at 200 it is 300 wide, and at 450 it keeps the minimum of 150.
        if (alignment != 1 && alignment != 2)
            width = std::max(minimum, ClampX(int64_t{avail_} - line_->Positions[count_]));
    }
    Append(ClampX(int64_t{line_->Positions[count_]} + width));
    ++count_;
    lastCode_ = number;
    previousByte_ = -1;
    if (symbolOverride_) EndSymbolOverride();
    // The end marks right after the break belong to this line.
    const uint8_t* base = run_->Pointer;
    int32_t bytes = byteStart + RECORD_SIZE;
    // Taking the marks here puts a note reference that ends after the break on this line. The loop
    // stops at the first other item or at a cut record.
    while (bytes + RECORD_SIZE <= run_->Remaining && base[bytes] == 0 &&
           RecordCode(base + bytes) == ccMarkEnd) {
        MarkEnd(RecordValue(base + bytes));
        bytes += RECORD_SIZE;
    }
    EndLine(bytes);
    return TAction::End;
}

TLineFormatter::TAction TLineFormatter::AddTab(uint8_t* record, int32_t byteStart) {
    // An earlier tab is settled first, because its shift changes the position from which the next
    // stop is searched.
    FinishPendingTab();
    EnsureFont();
    TLine& line = *line_;
    const TParFormat& f = par_->Format;
    const int32_t x = line.Positions[count_];
    const int32_t from = TwipsOfX(x + 1);
    // A stop right at the position counts, except for a tab at the line's start or after
    // another tab.
    const bool inclusive = !(count_ == 0 || previousTab_);
    const TTabManager* tabs = TabManager();
    int32_t packed = 0;
    if (tabs) {
        packed = tabs->WorkingTable().FindNextTab(from, inclusive);
    } else {
        const int32_t d = doc_ && doc_->DefaultTab > 0 ? doc_->DefaultTab : 720;
        // Stops lie at multiples of the default distance. With 720 and a position of 1000 the next
        // is 720 * 2 = 1440. At 1440 itself the tab stays there if the search is inclusive and
        // otherwise goes to 2160.
        packed =
            PackTabStop(inclusive && from % d == 0 ? from : d * (from / d + 1), taLeft, tlNone);
    }
    int32_t stop = 0, alignment = 0, leader = 0;
    UnpackTabStop(packed, stop, alignment, leader);
    const int32_t left = f[paLeftIndent];
    // With a left indent of 720, a first-line indent of -360 and the next stop at 1440, the first
    // tab goes to 720. A stop of the paragraph's own at 540 would win over it.
    if (line.Index == 0 && f[paFirstIndent] < 0 && from < left) {
        // A hanging indent: the first tab goes to the left indent unless the paragraph's
        // own table puts a stop before it.
        const TTabTable* own = tabs ? tabs->Table(f[paTabs]) : nullptr;
        if (left < stop || !own || !own->HasTabAt(stop)) {
            stop = left;
            alignment = taLeft;
            leader = tlNone;
        }
    }
    if (isLabel_ || alignment > taDecimal) alignment = taLeft;
    // Written into the run buffer itself: the alignment takes the low four bits and the leader the
    // high four.
    record[2] = static_cast<uint8_t>(alignment + leader * 16); // for painting
    const int32_t stopX = ClampX(LayoutX(stop));
    // A tab that is not left-aligned gets no width yet, since that depends on the text after it.
    // FinishPendingTab widens it once that text is known.
    const int32_t width = alignment == taLeft ? stopX - x : 0;
    const TAction a = AddChar(width, scTab, byteStart, byteStart + RECORD_SIZE, RunningMetrics(), 0,
                              false, false, -1);
    // Noted only if the tab was placed. AddChar has counted it, so its index is count_ - 1.
    if (a == TAction::Continue && alignment != taLeft)
        pendingTab_ = {count_ - 1, alignment, stopX, -1};
    return a;
}

TLineFormatter::TAction TLineFormatter::AddObject(uint8_t code, int32_t value, int32_t byteStart) {
    EnsureFont();
    const uint8_t kind = code == ccObject ? scObject : scOleObject;
    TDocObject* object = Own<TDocObject>(value);
    if (!object) {
        // A record that names no object: a character without size.
        return AddChar(0, kind, byteStart, byteStart + RECORD_SIZE, {0, 0, cur_.Above}, 0, false,
                       false, -1);
    }
    TDocObjFormatParams& params = object->Params;
    const bool rule = object->IsHorizontalLine();
    const bool fit = !rule && params.FitToPage != 0;
    int32_t scaleX = 100, scaleY = 100;
    if (isLabel_) {
        // A picture bullet takes the scale the list gave its label.
        object->GetScale(scaleX, scaleY);
        // A positive label scale replaces both of the object's own percentages.
        if (par_->LabelMetrics[0] > 0) scaleX = scaleY = par_->LabelMetrics[0];
    } else if (rule) {
        // The size is worked out in the 100 % pass and stored in the object's parameters, and the
        // zoomed pass scales those stored values.
        if (!zoomed_) {
            const int32_t a = std::max(0, TwipsOfX(line_->AvailableWidth - line_->Positions[0]));
            const int32_t percent = object->GetProperty(spPctHR);
            int32_t width = 0;
            // The percentage is in tenths, so 500 on 9000 twips gives 4500. Outside 10 to 1000 the
            // fixed width is used, or the full width if that is below a hundredth of the space or
            // above all of it.
            if (percent >= 10 && percent <= 1000) {
                width = static_cast<int32_t>(int64_t{a} * percent / 1000);
            } else {
                width = object->GetProperty(spDxWidthHR);
                if (width < a / 100 || width > a) width = a;
            }
            int32_t height = object->GetProperty(spDxHeightHR);
            if (height < 2 || height > 31680) height = 30;
            params.GoalWidth = width;
            params.GoalHeight = height + 100;
            params.ScaleX = params.ScaleY = 100;
        }
    } else if (fit) {
        // Kept in the parameters so that the zoomed pass shows the picture at the scale the 100 %
        // layout chose.
        if (!zoomed_) params.FitScale = FitScale(params);
        scaleX = scaleY = params.FitScale;
    } else {
        object->GetScale(scaleX, scaleY);
    }
    const int32_t goalWidth = std::clamp(params.GoalWidth, 0, kMaxLayoutTwips);
    const int32_t goalHeight = std::clamp(params.GoalHeight, 0, kMaxLayoutTwips);
    const int32_t width = ScaledLayout(DocScaleX(goalWidth, scale_), scaleX);
    const int32_t height = ScaledLayout(DocScaleY(goalHeight, scale_), scaleY);
    const int32_t heightTwips = MulDiv(goalHeight, std::clamp(scaleY, 0, 100000), 100);
    const TAction a = AddChar(width, kind, byteStart, byteStart + RECORD_SIZE,
                              {height, 0, cur_.Above, heightTwips, 0}, 0, fit, rule, -1);
    if (a == TAction::Continue) {
        if (rule) {
            // The heights are set, not raised to a maximum, because the rule stands alone on its
            // line. The flag makes the next AddChar end the line.
            line_->Above = line_->TextAbove = height;
            line_->Below = 0;
            line_->AboveTwips = heightTwips;
            line_->BelowTwips = 0;
            line_->Flags |= lfRuleLine;
        }
        if (fit) line_->Flags |= lfFitObject;
    }
    return a;
}

// Goal size (layout twips) × scale percent in screen pixels, as ScaledTwipsToScreenPixels.
int32_t TLineFormatter::ScaledLayout(int32_t twips, int32_t percent) const {
    const int32_t resolution = doc_ ? doc_->ScreenResolution : 96;
    // The divisor 144000 is 1440 twips per inch times 100 percent. For 1440 twips at 96 pixels per
    // inch and 50 percent, 6912000 / 144000 gives 48 pixels, and a remainder of half or more
    // rounds up.
    const int64_t n = int64_t{twips} * resolution * std::clamp(percent, 0, 100000);
    int64_t q = n / 144000, r = n % 144000;
    if (2 * r >= 144000) ++q;
    return ClampX(q);
}

// The scale at which a picture fits the width it may fill and the height of its page, cell
// or header.
int32_t TLineFormatter::FitScale(const TDocObjFormatParams& params) const {
    const int64_t a = TwipsOfX(line_->AvailableWidth);
    int64_t height = 0;
    // True when the document holds this very paragraph at its index. Otherwise the first section's
    // page is used, and the checks for table and header are skipped.
    const bool placed = doc_ && doc_->GetParagraph(par_->Index) == par_;
    const TSection* section = placed ? doc_->GetSectionGroupStart(par_->Index)
                              : doc_ ? doc_->Sections.front().get()
                                     : nullptr;
    if (section) {
        const TPageSetup& page = section->PageSetup;
        height = int64_t{page[psHeight]} - page[psTop] - page[psBottom];
        if (placed && par_->Format[paInTable]) {
            const TTableRow* row = doc_->GetTableRow(par_->Index);
            // A negative row height is an exact one, so the picture has to fit the cell less its
            // top and bottom padding instead of the page.
            if (row && row->Format.RowHeight < 0) {
                const int32_t cell = doc_->GetCellIndex(par_->Index);
                height = -int64_t{row->Format.RowHeight} - row->CellPadding(cell, bsTop) -
                         row->CellPadding(cell, bsBottom);
            }
        }
        if (placed && doc_->GetStoryOfParagraph(par_->Index) == 3)
            height = std::min<int64_t>(
                height,
                (int64_t{page[psHeight]} - page[psHeaderDistance] - page[psFooterDistance]) / 3);
    }
    int64_t scale = INT32_MAX;
    // The smaller of the two scales wins. A picture 12000 wide and 14400 high in a space of 9000
    // by 12960 gets min(75, 90) = 75 percent. The division rounds down, so the scaled size does
    // not exceed the space.
    if (params.GoalWidth > 0) scale = std::min(scale, a * 100 / params.GoalWidth);
    if (params.GoalHeight > 0) scale = std::min(scale, height * 100 / params.GoalHeight);
    // Neither goal size is positive, so there is nothing to fit and the scale stays at 100.
    if (scale == INT32_MAX) scale = 100;
    return static_cast<int32_t>(std::clamp<int64_t>(scale, 0, 100000));
}

// ---- ending the line ----

void TLineFormatter::FinishPendingTab() {
    if (pendingTab_.Index < 0) return;
    int32_t* p = line_->Positions;
    const int32_t t = pendingTab_.Index;
    const int64_t text = int64_t{p[count_]} - p[t];
    const int64_t distance = int64_t{pendingTab_.Stop} - p[t];
    int64_t width = 0;
    switch (pendingTab_.Alignment) {
    case taCenter:
        if (text < 2 * distance) width = (2 * distance - text) / 2;
        break;
    case taDecimal:
        // The text before the separator ends at the stop: with 50 of it and a distance of 200 the
        // tab gets 150. Without a separator the text is aligned like that of a right tab.
        if (pendingTab_.Separator >= 0) {
            width = std::max<int64_t>(0, distance - (int64_t{p[pendingTab_.Separator]} - p[t]));
            break;
        }
        [[fallthrough]];
    default: // right
        if (text < distance) width = distance - text;
        break;
    }
    // Cleared before the shift, so a second call for the same tab does nothing.
    pendingTab_ = {};
    if (width <= 0) return;
    for (int32_t i = t + 1; i <= count_; ++i)
        p[i] = ClampX(p[i] + width);
    // A break after the tab saved its position before the shift. RestoreBreak writes that value
    // back, so it has to move with the text.
    if (break_.Count > t) break_.Position = ClampX(break_.Position + width);
}

// Widens the last character by a hyphen without counting a new one. It applies when the line is
// flagged as hyphenated or ends in an optional hyphen outside manual hyphenation.
void TLineFormatter::AddEndHyphen() {
    if (count_ == 0) return;
    if ((line_->Flags & lfHyphenated) || (lastCode_ == scOptionalHyphen && !manualLine_)) {
        EnsureFont();
        line_->Positions[count_] =
            ClampX(int64_t{line_->Positions[count_]} + cur_.Widths[uint8_t{'-'}]);
    }
}

// A line of nothing but spaces, tabs or marks has raised no height, so it takes that of the font
// noted last for one of them, or for the line's start.
void TLineFormatter::ApplyDefaultMetrics() {
    TLine& line = *line_;
    if (line.Above == 0 && line.Below == 0) {
        line.Above = line.TextAbove = default_.Above;
        line.Below = default_.Below;
        line.AboveTwips = default_.AboveTwips;
        line.BelowTwips = default_.BelowTwips;
    }
}

// Closes the line after the given number of bytes. The tab is settled first, since the hyphen is
// added to the final position of the last character. The run then points at the first byte of the
// next line.
void TLineFormatter::EndLine(int32_t bytes) {
    FinishPendingTab();
    TLine& line = *line_;
    if (!zoomed_) {
        // The zoomed pass keeps what the 100 % layout decided.
        const bool atPoint = hasBreak_ && break_.Count == count_ && break_.Hyphenation;
        line.Flags =
            static_cast<uint8_t>(atPoint ? line.Flags | lfHyphenated : line.Flags & ~lfHyphenated);
    }
    AddEndHyphen();
    ApplyDefaultMetrics();
    line.CharCount = count_;
    line.BufferLength = bytes;
    run_->Pointer += bytes;
    run_->Remaining -= bytes;
}

TLineFormatter::TAction TLineFormatter::EndBefore(int32_t byteStart) {
    EndLine(byteStart);
    return TAction::End;
}

// Takes the line back to the last break, or to its start if there was none. Positions beyond
// count_ stay in the array but no longer count.
void TLineFormatter::RestoreBreak() {
    TLine& line = *line_;
    count_ = break_.Count;
    line.Positions[count_] = break_.Position;
    line.Above = break_.Above;
    line.Below = break_.Below;
    line.TextAbove = break_.TextAbove;
    line.AboveTwips = break_.AboveTwips;
    line.BelowTwips = break_.BelowTwips;
    line.FootnoteRef = break_.FootnoteRef;
    line.EndnoteRef = break_.EndnoteRef;
    previousByte_ = break_.PreviousByte;
    lastCode_ = break_.LastCode;
    previousTab_ = break_.PreviousTab;
    overflowWhite_ = break_.OverflowWhite;
    forcedFirst_ = break_.ForcedFirst;
    fitSeen_ = break_.FitSeen;
    fineError_ = break_.FineError;
    noteStart_ = nullptr;
    // A waiting tab behind the break goes to the next line, and so does a separator, while a tab
    // before the break remains to be settled.
    if (pendingTab_.Index >= count_) pendingTab_ = {};
    if (pendingTab_.Separator >= count_) pendingTab_.Separator = -1;
    if (changedSinceBreak_) {
        // The next line starts with the format in effect at the break.
        running_ = saved_;
        symbolOverride_ = savedSymbolOverride_;
        symbolRestore_ = savedSymbolRestore_;
        language_ = savedLanguage_;
        // The current font still belongs to the text that was cut off, so it has to be chosen
        // again before anything is measured.
        fontPending_ = true;
        changedSinceBreak_ = false;
    }
}

// Ends the line at the last break. The state is restored first, because EndLine works with the
// count, the last code and the heights as they stand.
TLineFormatter::TAction TLineFormatter::CutBack() {
    RestoreBreak();
    EndLine(break_.Bytes);
    return TAction::End;
}

// Goes back to the last break so that the word is measured again with its hyphenation points in
// force. Format then continues at break_.Bytes, which is 0 when the line has no break yet.
TLineFormatter::TAction TLineFormatter::ResumeWithPoints() {
    RestoreBreak();
    pointsKnown_ = true;
    return TAction::Restart;
}

} // namespace vel

namespace vel {

void TLine::Format(TRunDescriptor& run) {
    TLineFormatter::Instance().Format(*this, run);
}

} // namespace vel
