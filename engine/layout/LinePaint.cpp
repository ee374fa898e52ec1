// Line painting: one formatted line drawn at a pixel position, its text walked run by run.
// Every character lands on the pixel its zoomed width gives, so what is drawn matches what
// layout measured. The steps around the walk (highlight, shading, selection layers,
// underlines, spelling marks, the list label) are in LineDecorations.cpp.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/LinePainter.h"
#include "engine/layout/ViewLook.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "platform/gdi/Canvas.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/ColorManager.h"
#include "ui/FontFiles.h"
#include "ui/FontManager.h"
#include "ui/ImageConversion.h"
#include "ui/MessageBox.h"
#include "ui/ServiceBitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel {

namespace {

constexpr int32_t kMaxHalfPoints = 3276; // 1638 points
// 1584 points are 31680 twips, or 22 inches.
constexpr int32_t kMaxPoints = 1584;     // raised or lowered text
constexpr gdi::TColorRef kSilver = 0xC0C0C0;
constexpr gdi::TColorRef kGrey = 0x808080;
constexpr char16_t kMiddleDot = 0xB7;

// Clears lfPainting on every way out of the call.
struct TPaintingMark {
    explicit TPaintingMark(TLine& line) : line_(line) { line_.Flags |= lfPainting; }
    // The complement is computed as an int, hence the cast back to the width of the flags.
    ~TPaintingMark() { line_.Flags &= static_cast<uint8_t>(~lfPainting); }
    TLine& line_;
};

// The position is held in points, positive for raised text: 3 points become 300 hundredths and
// then 60 twips. A mixed (undefined) value counts as no raise, and the clamp comes before the
// multiplication.
int32_t RaiseTwips(const TCharFormat& f) {
    const int32_t points = f[cfPosition];
    if (points == 0 || points == UNDEFINED_VALUE) return 0;
    return CentiPointsToTwips(std::clamp(points, -kMaxPoints, kMaxPoints) * 100);
}

// A negative spacing without the multiple flag is an exact line height in twips, so -240 means
// exactly 240 twips.
bool ExactSpacing(const TParFormat& f) {
    return f[paLineSpacingMultiple] == 0 && f[paLineSpacing] < 0;
}

// The upper-case byte of every byte in a language and code page, made once per pair.
const std::array<uint8_t, 256>& UpperTable(int32_t language, uint32_t codePage) {
    struct TEntry {
        int32_t Language;
        uint32_t CodePage;
        std::array<uint8_t, 256> Map;
    };
    // The returned reference points into this vector, and a later call may grow it or drop its
    // first entry. Use the map before calling again, as UpperBytes does.
    static std::vector<TEntry> tables;
    for (const TEntry& t : tables)
        if (t.Language == language && t.CodePage == codePage) return t.Map;
    // At 32 pairs the oldest entry makes room for the new one.
    if (tables.size() >= 32) tables.erase(tables.begin());
    TEntry& t = tables.emplace_back();
    t.Language = language;
    t.CodePage = codePage;
    for (int b = 0; b < 256; ++b) {
        // Each byte starts as its own upper case, so every early exit below leaves it unchanged.
        // Codes under 32 are special characters, not letters.
        t.Map[b] = static_cast<uint8_t>(b);
        if (b < 32) continue;
        const char byte = static_cast<char>(b);
        const std::u16string upper =
            LocaleUpperCase(static_cast<uint32_t>(language), AnsiToWide(codePage, {&byte, 1}));
        if (upper.size() != 1) continue; // a letter that becomes two keeps its form
        bool lossy = false;
        const std::string back = WideToAnsi(codePage, upper, &lossy);
        // An upper-case letter that the code page cannot hold as a single byte is dropped, and the
        // byte keeps its lower-case form.
        if (!lossy && back.size() == 1) t.Map[b] = static_cast<uint8_t>(back[0]);
    }
    return t.Map;
}

} // namespace

// ---- the entry points ----

void TLine::Paint(gdi::TCanvas& canvas, int32_t x, int32_t y) {
    // The painter's constructor dereferences both pointers, so they are tested here first.
    if (!Paragraph || !Paragraph->Document) return;
    TLinePainter painter(*this, canvas, x, y);
    painter.Paint();
}

// On success first and last are inclusive indexes into the selection's ranges. Both are -1
// whenever the result is false.
bool TLine::FindSelectionRanges(int32_t& first, int32_t& last) const {
    first = last = -1;
    const TDoc* doc = Paragraph ? Paragraph->Document : nullptr;
    const TCompoundFragment* selection = doc ? doc->Selection : nullptr;
    if (!selection || selection->IsEmpty()) return false;
    const int32_t paragraph = Paragraph->Index;
    const TDocRange span{{paragraph, FirstChar}, {paragraph, FirstChar + CharCount}};
    // The ranges are sorted: find one that reaches the paragraph, then widen both ways.
    int32_t lo = 0, hi = selection->GetCount() - 1, found = -1;
    // The search stops at any range that touches the paragraph, which need not touch this line nor
    // be the first one that does.
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const TDocRange& r = selection->GetItem(mid);
        if (r.End.Par < paragraph)
            lo = mid + 1;
        else if (r.Start.Par > paragraph)
            hi = mid - 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0) return false;
    auto overlaps = [&](int32_t i) {
        return IntersectFragments(nullptr, selection->GetItem(i), span);
    };
    // With ranges 2 to 5 in the paragraph and the search stopped at 4, a goes down to 2 and b
    // stays to climb to 5 below. The two later loops then drop ranges from either end that miss
    // the line's characters.
    int32_t a = found;
    while (a > 0 && selection->GetItem(a - 1).End.Par >= paragraph)
        --a;
    int32_t b = found;
    while (b + 1 < selection->GetCount() && selection->GetItem(b + 1).Start.Par <= paragraph)
        ++b;
    while (a <= b && !overlaps(a))
        ++a;
    while (b >= a && !overlaps(b))
        --b;
    if (a > b) return false;
    first = a;
    last = b;
    return true;
}

// ---- set-up ----

TLinePainter::TLinePainter(TLine& line, gdi::TCanvas& canvas, int32_t x, int32_t y)
    : line_(line), par_(*line.Paragraph), doc_(*line.Paragraph->Document), surface_(doc_, canvas),
      dc_(canvas), x_(x), y_(y) {}

// Set-up comes first because each drawing step reads it. The layers then go from back to front:
// label, highlight, field shading and selection lie under the text, while underlines and spelling
// marks follow it. The underlines must come after the walk, since the walk collects their
// segments.
void TLinePainter::Paint() {
    printing_ = doc_.Flag(flOutput) != 0;
    preview_ = doc_.PrintPreview != 0;
    // Printed lines are drawn without asking the repaint region, which concerns the screen.
    if (!printing_ && !MeetsRepaintRegion()) return;
    TPaintingMark mark(line_);
    // DrawRun and DrawOneChar place characters by these widths, so they must be ready before the
    // walk.
    line_.PrepareZoomWidths();
    labelPar_ = par_.HasFlag(pfListLabel);
    // x_ remains the left edge of the box and ox_ is where character positions are counted from.
    ox_ = x_ + (line_.Box ? line_.Box->PixelPadding.Left : 0);
    ComputeXs();
    spaceAbove_ = line_.SpaceAbove();
    dimmed_ = IsDimmed();
    // Only a table cell supplies a background here; elsewhere the automatic colour tells TextColor
    // that there is no shading.
    background_ = par_.Format[paInTable] && line_.Box
                      ? static_cast<uint32_t>(line_.Box->GetCellShading())
                      : kAutomaticColor;
    // Formatting marks are never shown in print preview.
    marks_ = FormattingMarksShown(doc_) && !preview_;
    kinds_ = MarkKindsShown();
    const std::optional<gdi::TColorRef> schemeMark = SchemeMarkColor();
    coloredMarks_ = UsingUserPalette() && schemeMark && !dimmed_;
    markColor_ = schemeMark ? PaletteColor(crSpecialSymbol) : PaletteColor(crAutoText);
    // The stored size is converted back to half-points by this call, which is the unit SelectFont
    // expects. From here on the walk's records keep format_ current.
    doc_.GetInternedCharFormat(line_.StartFormat, format_);

    if (line_.HasListLabel()) TLineDecorations::PaintListLabel(*this);
    if ((line_.Flags & lfHighlight) && !labelPar_) TLineDecorations::PaintHighlight(*this);
    TLineDecorations::PaintFieldShading(*this);
    if (!printing_) TLineDecorations::PaintSelectionLayers(*this);
    if (marks_) TLineDecorations::PaintKeepMark(*this);
    // Reads marks_ and kinds_, so both must be set by now.
    PrepareDisplayChars();
    dc_.SetBkTransparent(true);
    WalkText();
    // The last run is still only collected when the walk ends. Without this flush its text and its
    // underline segment would be lost.
    FlushRun();
    if (!labelPar_) TLineDecorations::PaintBarTabs(*this);
    TLineDecorations::PaintUnderlines(*this);
    if (!printing_ && !labelPar_) TLineDecorations::PaintSpelling(*this);
}

bool TLinePainter::MeetsRepaintRegion() const {
    const std::optional<gdi::TRegion>& repaint = doc_.Paint.RepaintRegion;
    if (!repaint) return true;
    const int32_t width = line_.Box ? line_.Box->PixelBounds.Width() : 0;
    // The five-pixel margin takes in marks that reach outside the line, such as bookmark and
    // index-entry bars that start four pixels left of their character.
    gdi::TRegion area(gdi::TRect{x_ - 5, y_ - 5, x_ + width + 5, y_ + line_.PixelHeight() + 5});
    area.Intersect(*repaint);
    return !area.IsEmpty();
}

// xs_ gets one entry more than there are characters, so character i runs from entry i to entry i +
// 1. Positions are zoomed rather than widths, which keeps rounding from adding up: three widths of
// 5 at 150 % rounded to 8 each would end at 24, while position 15 zooms to 22.5 before rounding.
void TLinePainter::ComputeXs() {
    const int32_t count = std::max(0, line_.CharCount);
    std::vector<int32_t> unzoomed;
    line_.CharXs(unzoomed);
    xs_.resize(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i <= count; ++i)
        xs_[static_cast<size_t>(i)] = doc_.ApplyZoomX(unzoomed[static_cast<size_t>(i)]);
    // An empty lefts_ stands for a line whose characters run in logical order; Left and Spans test
    // for it.
    lefts_.clear();
    if (!line_.BidiLevels(levels_)) return;
    line_.VisualLefts(xs_, levels_, lefts_);
}

// Under a spotlight a line stays bright if any part of it lies in the range. With a range of
// offsets 10 to 20 in one paragraph, a line holding 5 to 12 is bright and one that starts at 20 is
// dimmed, because the end is exclusive.
bool TLinePainter::IsDimmed() const {
    if (doc_.IsParagraphDimmed(par_.Index)) return true;
    if (!doc_.IsSpotlightActive() || doc_.Paint.SpotlightSuppressed) return false;
    const TDocRange& r = doc_.SpotlightRange;
    const int32_t p = par_.Index;
    if (p < r.Start.Par || p > r.End.Par) return true;
    if (p == r.Start.Par && line_.FirstChar + line_.CharCount <= r.Start.Offset) return true;
    if (p == r.End.Par && line_.FirstChar >= r.End.Offset) return true;
    return false;
}

// ---- geometry ----

int32_t TLinePainter::X(int32_t index) const {
    // ComputeXs must have run, since the bounds of the clamp need at least one entry in xs_. An
    // index past the end gives the right edge of the line.
    const int32_t i = std::clamp(index, 0, static_cast<int32_t>(xs_.size()) - 1);
    return ox_ + xs_[static_cast<size_t>(i)];
}

// The visual left edge of a character. The place after the last character has no entry in lefts_
// and falls back to its logical position.
int32_t TLinePainter::Left(int32_t index) const {
    if (lefts_.empty() || index < 0 || index >= static_cast<int32_t>(lefts_.size()))
        return X(index);
    return ox_ + lefts_[static_cast<size_t>(index)];
}

int32_t TLinePainter::Right(int32_t index) const {
    // Reordering moves a character but keeps its width, so the width is taken from the logical
    // positions.
    return Left(index) + X(index + 1) - X(index);
}

uint8_t TLinePainter::Level(int32_t index) const {
    // Level 0 is plain left-to-right text; odd levels run right to left.
    if (levels_.empty() || index < 0 || index >= static_cast<int32_t>(levels_.size())) return 0;
    return levels_[static_cast<size_t>(index)];
}

// Pixel stretches covered by characters a to b - 1, from left to right. Characters at 0–10, 30–40
// and 10–20 give 0–20 and 30–40, since a logical range can fall apart on a line with mixed
// directions.
std::vector<std::pair<int32_t, int32_t>> TLinePainter::Spans(int32_t a, int32_t b) const {
    if (lefts_.empty() || b <= a) return {{X(a), X(b)}};
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (int32_t i = std::max(0, a); i < b && i < static_cast<int32_t>(lefts_.size()); ++i)
        spans.emplace_back(Left(i), Right(i));
    std::sort(spans.begin(), spans.end());
    // Characters side by side make one stretch.
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    // The result is never empty, which DrawRun relies on when it takes the first stretch.
    if (merged.empty()) merged.emplace_back(X(a), X(a));
    return merged;
}

int32_t TLinePainter::Zoomed(int32_t v) const {
    return doc_.ApplyZoom(v);
}

// The y of the baseline in pixels. Exact spacing fixes it from the paragraph's value alone, and
// other lines take it from the heights that layout measured.
int32_t TLinePainter::Baseline(const TCharFormat& format, bool withRaise) const {
    const TParFormat& f = par_.Format;
    const int32_t raise = withRaise ? RaiseTwips(format) : 0;
    if (ExactSpacing(f)) {
        // The larger of two negative values caps the height at 63360 twips. The baseline lies 80 %
        // down the exact height, so 400 twips put it 320 below the space above, less any raise.
        const int32_t exact = -std::max(f[paLineSpacing], -31680 * 2);
        return y_ + Zoomed(spaceAbove_) + doc_.TwipsToPixelsY(ScalePercent(exact, 80) - raise);
    }
    // Layout units are eighths of an unzoomed pixel: 8 × 96 / 1440 per twip.
    const int64_t raiseUnits = int64_t{raise} * 8 / 15;
    // Dividing by 800 removes the eighths and the zoom percentage in one step, so rounding happens
    // once. Space above 10, RawAbove 96 and zoom 150 give (80 + 96) × 150 / 800 = 33.
    int64_t b = (int64_t{8} * spaceAbove_ + line_.RawAbove - raiseUnits) * doc_.Zoom / 800;
    const int32_t value = f[paLineSpacing];
    if (f[paLineSpacingMultiple] != 0 && value < 240)
        b -= MulDiv(line_.TextAbove, 240 - std::max(value, 0), 240);
    return y_ + static_cast<int32_t>(b);
}

// For scripts the font is taken to be at 65 %, and 100/65 recovers the full-size heights. A
// superscript with Above 13 starts 20 above the baseline. A subscript with Above 13 and Below 4
// starts 11 above it and ends 6 below, level with the full-size descent.
int32_t TLinePainter::TextTop(const TCharFormat& format, const TRunFont& font) const {
    const int32_t base = Baseline(format);
    if (format[cfVertPos] == 1) return base - MulDiv(font.Above, 100, 65);
    if (format[cfVertPos] == 2) return base + MulDiv(font.Below, 100, 65) - font.Above - font.Below;
    return base - font.Above;
}

gdi::TRect TLinePainter::TextRect(int32_t a, int32_t b) const {
    return TextRectBetween(X(a), X(b));
}

// The vertical extent is that of the line's text, whatever the font at x1 or x2; only the
// horizontal limits come from the caller.
gdi::TRect TLinePainter::TextRectBetween(int32_t x1, int32_t x2) const {
    const TParFormat& f = par_.Format;
    gdi::TRect r{x1, y_, x2, y_};
    const int32_t textHeight = Zoomed(line_.Above + line_.Below);
    if (ExactSpacing(f)) {
        const int32_t exact = doc_.TwipsToPixelsY(-std::max(f[paLineSpacing], -31680 * 2));
        // Exact spacing taller than the text puts its surplus above the text, so the top moves
        // down by the difference.
        if (exact > textHeight) r.Top += exact - textHeight;
    }
    const bool lastLine = line_.Index + 1 == par_.LineCount();
    const bool spacing = spaceAbove_ > 0 || (lastLine && par_.AppliedSpaceAfter > 0);
    // A single-spaced line with no space around it fills its whole pixel height, so rectangles of
    // neighbouring lines meet. Other lines stop at their text or at the line height, whichever is
    // less.
    if (f[paLineSpacingMultiple] == 1 && f[paLineSpacing] == 240 && !spacing)
        r.Bottom = r.Top + line_.PixelHeight();
    else
        r.Bottom =
            r.Top + std::min(Zoomed(spaceAbove_ + line_.Above + line_.Below), line_.PixelHeight());
    // The space above is taken off only after the bottom is set, because the bottom is counted
    // from the top with that space included.
    const int32_t above = Zoomed(spaceAbove_);
    r.Top += above;
    r.Bottom = std::max(r.Bottom, r.Top);
    return r;
}

// ---- fonts and colours ----

TRunFont TLinePainter::SelectFont(const TCharFormat& format, int32_t percent) {
    // The chosen font stays selected in dc_ on return. A caller that selects a second font must
    // select the first again before drawing or measuring with it. Handle is null when there is no
    // font manager or no font, and Above and Below then say nothing.
    TRunFont out;
    TFontManager* manager = FontManager();
    if (!manager) return out;
    int32_t size = std::clamp(format[cfSize], 1, kMaxHalfPoints);
    // MulDiv rounds to the nearest value, so 24 half-points at 65 % become 16 rather than 15. The
    // lower limit keeps a size from reaching zero.
    if (percent != 100) size = std::max(1, MulDiv(size, percent * 100, 10000));
    const int32_t height = doc_.FontSizeToHeight(size);
    TFormatWords words;
    std::memcpy(words.data(), format.W.data(), sizeof words);
    words[cfScale] = std::clamp(words[cfScale], 1, 600);
    TSharedFont* shared = manager->SelectSharedFont(words, height, &dc_, true, printing_);
    if (!shared) return out;
    out.Handle = shared->Handle;
    dc_.SetFont(out.Handle);
    out.Above = shared->Metrics.Ascent;
    out.Below = shared->Metrics.Descent;
    // The bytes are in the code page of the registered font's own character set, as a font
    // made for that set reads them; the family's first set only tells a symbol family.
    const TRegFont* reg = manager->GetRegFont(format[cfFont]);
    out.CharSet = reg ? reg->CharacterSet : ANSI_CHARSET;
    int32_t familySet = out.CharSet;
    if (reg && reg->Installed && reg->Family >= 0 && reg->Family < manager->FamilyCount())
        familySet = manager->Family(reg->Family).CharacterSet;
    // Any one of the three signs is enough. CodePageOf then reads the bytes as 1252 instead of by
    // character set.
    out.Symbol = out.CharSet == SYMBOL_CHARSET || familySet == SYMBOL_CHARSET ||
                 (out.Handle && out.Handle->IsSymbolFont());
    return out;
}

// A symbol font counts as lacking the glyph without a look-up, as its codes show pictures of its
// own. Like SelectFont, this leaves the font it returns selected.
TRunFont TLinePainter::MarkFont(char16_t glyph) {
    TRunFont font = SelectFont(format_, 100);
    TFontManager* manager = FontManager();
    if (!manager || !font.Handle) return font;
    bool lacks = font.Symbol;
    if (!lacks) {
        TRegFont* reg = manager->GetRegFont(format_[cfFont]);
        // The character list is read once and kept with the registered font. It is sorted because
        // the look-up below is a binary search.
        if (reg && !reg->SupportedCharacters) {
            std::vector<int32_t> list;
            bool hasCmap = false;
            ListFontCharacters(*font.Handle, list, hasCmap);
            std::sort(list.begin(), list.end());
            reg->SupportedCharacters = std::move(list);
        }
        // An empty list answers nothing, so the font itself is asked instead.
        if (reg && !reg->SupportedCharacters->empty())
            lacks = !std::binary_search(reg->SupportedCharacters->begin(),
                                        reg->SupportedCharacters->end(), int32_t{glyph});
        else
            lacks = !font.Handle->HasGlyph(glyph);
    }
    if (!lacks) return font;
    // The mark is drawn in the Normal style's font instead.
    TCharFormat normal = DefaultCharFormat;
    if (doc_.Styles)
        if (const TStyle* style = doc_.Styles->Get(0)) style->ResolveFormat(&normal, nullptr, 0);
    TCharFormat f = format_;
    // Only the face changes; size, weight and the rest stay those of the running format, so the
    // mark still fits its line.
    f[cfFont] = normal[cfFont];
    return SelectFont(f, 100);
}

uint32_t TLinePainter::CodePageOf(const TRunFont& font) const {
    return font.Symbol ? 1252 : CharsetTextCodePage(font.CharSet);
}

// Returns exactly one unit for each byte. Callers index the result by character position and pair
// it with one width per character.
std::u16string TLinePainter::Decode(const TRunFont& font, std::string_view bytes) const {
    const uint32_t codePage = CodePageOf(font);
    std::u16string text =
        font.Handle ? font.Handle->DecodeAnsi(codePage, bytes) : AnsiToWide(codePage, bytes);
    if (text.size() == bytes.size()) return text;
    // A double-byte code page joins bytes; each character position keeps its own here.
    text.clear();
    for (char c : bytes) {
        const std::u16string one = AnsiToWide(codePage, {&c, 1});
        // A byte that does not decode alone to one unit, such as half of a double-byte character,
        // is shown as a question mark.
        text.push_back(one.size() == 1 ? one[0] : u'?');
    }
    return text;
}

// One byte in gives one byte out, so DrawRun can compare both strings place by place to find the
// letters that changed.
std::string TLinePainter::UpperBytes(std::string_view bytes, uint32_t codePage) const {
    const auto& map = UpperTable(format_[cfLanguage], codePage);
    std::string out(bytes);
    for (char& c : out)
        c = static_cast<char>(map[static_cast<uint8_t>(c)]);
    return out;
}

gdi::TColorRef TLinePainter::TextColor(const TCharFormat& f) const {
    // Dimmed text is silver, and grey where its own highlight is silver and would swallow it.
    if (dimmed_) return static_cast<uint32_t>(f[cfHighlight]) == kSilver ? kGrey : kSilver;
    const uint32_t color = static_cast<uint32_t>(f[cfColor]);
    if (color == kAutomaticColor || f[cfColor] == UNDEFINED_VALUE) {
        if (background_ == kAutomaticColor) return PaletteColor(crAutoText);
        // Automatic text on cell shading starts from black and is adjusted to be readable on that
        // background.
        return ReadableTextColor(0, background_);
    }
    if (background_ == kAutomaticColor) return ReadableTextColor(color & 0xFFFFFF, kAutomaticColor);
    // A colour chosen explicitly is kept as it is on a shaded cell.
    return color & 0xFFFFFF;
}

gdi::TColorRef TLinePainter::MarkColor() const {
    // Marks follow the text colour, dimming included, unless the user's palette gives them one of
    // their own.
    return coloredMarks_ ? markColor_ : TextColor(format_);
}

// ---- the walk ----

void TLinePainter::PrepareDisplayChars() {
    const int32_t count = std::max(0, line_.CharCount);
    const int32_t first = std::clamp(line_.FirstChar, 0, par_.CharCount());
    const int32_t n = std::min(count, par_.CharCount() - first);
    display_.assign(reinterpret_cast<const char*>(par_.Companion.Bytes()) + first,
                    static_cast<size_t>(std::max(0, n)));
    // The blanks fill places the paragraph's bytes do not reach, so that any index below CharCount
    // is valid in the walk.
    display_.resize(static_cast<size_t>(count), ' ');
    if (!marks_) return;
    const bool spaces = (kinds_ & mkSpaces) != 0;
    // display_ holds codes of page 1252, in which 0xB7 is a middle dot and 0x95 a bullet. With
    // space marks off the wide spaces become blanks, and DrawSpecial takes a blank to mean that
    // the real character should be drawn.
    for (char& c : display_) {
        const auto b = static_cast<uint8_t>(c);
        if (b == ' ' && spaces)
            c = static_cast<char>(0xB7);
        else if (b >= scEnSpace && b <= scQuarterEmSpace)
            c = static_cast<char>(spaces ? 0x95 : ' ');
        else if (b < 32 && SpecialDisplayChars[b] != 0)
            c = static_cast<char>(SpecialDisplayChars[b]);
    }
}

// A nonzero byte in the run buffer is text, and a zero byte opens a record of RECORD_SIZE bytes. o
// counts bytes and i counts characters; the two drift apart because attribute records and field
// marks take no character place.
void TLinePainter::WalkText() {
    const uint8_t* b = par_.RunBuffer.Bytes();
    const int32_t size = par_.RunBuffer.Size;
    const int32_t start = std::clamp(line_.BufferOffset, 0, size);
    const int32_t end = std::clamp(line_.BufferOffset + line_.BufferLength, start, size);
    const int32_t count = std::max(0, line_.CharCount);
    int32_t i = 0;
    // i may equal count so that records after the last character are still applied. The first
    // record that would be a character too many ends the walk further down.
    for (int32_t o = start; o < end && i <= count;) {
        if (b[o] != 0) {
            const int32_t n = TextRunLength(b + o, end - o);
            for (int32_t k = 0; k < n && i < count; ++k, ++i) {
                const uint8_t byte = b[o + k];
                noteBefore_ = nullptr;
                const uint8_t shown = static_cast<uint8_t>(display_[static_cast<size_t>(i)]);
                // These spaces cannot join a run: a coloured dot needs another colour than the
                // text, and a symbol font would show the dot's code as a picture of its own.
                if (byte == ' ' && (coloredMarks_ || SelectFont(format_, 100).Symbol)) {
                    FlushRun();
                    const bool asDot = marks_ && (kinds_ & mkSpaces);
                    DrawOneChar(i, asDot ? kMiddleDot : u' ',
                                coloredMarks_ ? markColor_ : TextColor(format_), asDot);
                    // The loop's own step still advances k and i, so the space keeps its place.
                    continue;
                }
                AddText(i, shown, true);
            }
            o += n;
            continue;
        }
        // A record cut off by the end of the line's bytes is not read.
        if (end - o < RECORD_SIZE) break;
        uint8_t* record = par_.RunBuffer.Bytes() + o;
        const uint8_t code = RecordCode(record);
        const int32_t value = RecordValue(record);
        o += RECORD_SIZE;
        if (IsAttributeCode(code)) {
            ApplyFormatRecord(code, value);
            continue;
        }
        if (code == ccMarkStart || code == ccMarkEnd) {
            DrawMark(i, code, value);
            continue;
        }
        if (i >= count) break;
        switch (code) {
        case ccSpecialChar:
            FlushRun();
            DrawSpecial(i, static_cast<uint8_t>(value & 0xFF), record);
            break;
        case ccWideChar: {
            char16_t unit = static_cast<char16_t>(value & 0xFFFF);
            if (unit == u' ' && marks_ && (kinds_ & mkSpaces)) unit = kMiddleDot;
            // Marked as not coming from a byte, so DrawRun neither decodes the unit through the
            // code page nor changes its case.
            AddText(i, unit, false);
            break;
        }
        case ccSectionBreak:
            FlushRun();
            DrawSpecial(i, scSectionBreak, record);
            break;
        case ccCellEnd:
            FlushRun();
            DrawSpecial(i, scCellEnd, record);
            break;
        case ccRowEnd:
            FlushRun();
            DrawSpecial(i, scRowEnd, record);
            break;
        case ccObject:
        case ccOleObject:
            FlushRun();
            DrawObject(i, code, value);
            break;
        default:
            // Other records draw nothing but still count as one character, which keeps later
            // characters on their own positions.
            break;
        }
        // A note reference serves only the character right after its mark.
        noteBefore_ = nullptr;
        ++i;
    }
}

// DrawRun reads format_ when a run is flushed, not when its characters are added. Any attribute
// that changes the look must therefore flush before it is stored.
void TLinePainter::ApplyFormatRecord(uint8_t code, int32_t value) {
    switch (code) {
    case cfFont:
        FlushRun();
        // While a SYMBOL field's font waits for its character, a new font is only noted. It takes
        // effect when FlushRun puts the font back.
        if (symbolOverride_ || symbolPending_)
            symbolRestore_ = value;
        else
            format_[cfFont] = value;
        return;
    case cfSize:
    case cfBold:
    case cfItalic:
    case cfSmallCaps:
    case cfAllCaps:
    case cfVertPos:
    case cfScale:
    case cfStrike:
    case cfDoubleStrike:
    case cfUnderline:
    case cfUnderlineColor:
    case cfShadow:
    case cfOutline:
    case cfEmboss:
    case cfEngrave:
    case cfPosition:
    case cfColor:
        FlushRun();
        format_[code] = value;
        return;
    case cfHighlight:
        // Only the colour of dimmed text follows the highlight; highlights are drawn first.
        if (dimmed_) FlushRun();
        format_[code] = value;
        return;
    case cfLanguage:
        // The language decides how letters are capitalised, so text already collected is drawn
        // under the old one.
        FlushRun();
        format_[code] = value;
        return;
    default:
        format_[code] = value; // style, spacing and kerning: the widths already hold them
        return;
    }
}

// Calls must come with consecutive indexes between flushes, since a run keeps only its first index
// and counts on from there.
void TLinePainter::AddText(int32_t index, char16_t unit, bool fromByte) {
    if (symbolPending_) {
        // The SYMBOL field's font holds for this one character.
        FlushRun();
        symbolPending_ = false;
        symbolOverride_ = true;
    }
    // A run keeps to one direction: the line's levels split it.
    if (runFirst_ >= 0 && Level(index) != Level(runFirst_)) FlushRun();
    if (runFirst_ < 0) runFirst_ = index;
    runText_.push_back(unit);
    runBytes_.push_back(fromByte ? 1 : 0);
    // The run ends after this one character, and the flush puts the ordinary font back.
    if (symbolOverride_) FlushRun();
}

// May be called with nothing collected. A pending symbol font is left alone, because its character
// has not arrived yet.
void TLinePainter::FlushRun() {
    if (runFirst_ >= 0 && !runText_.empty())
        DrawRun(runFirst_, static_cast<int32_t>(runText_.size()), runText_, runBytes_);
    runFirst_ = -1;
    runText_.clear();
    runBytes_.clear();
    if (symbolOverride_) {
        format_[cfFont] = symbolRestore_;
        symbolOverride_ = false;
    }
}

// Turns the collected items into one drawn unit per character, then places them by layout's
// widths. The underline is only recorded, while the line-end hyphen and strikes are drawn here.
void TLinePainter::DrawRun(int32_t first, int32_t count, const std::u16string& items,
                           const std::vector<uint8_t>& fromByte) {
    // A copy, so that every part of the run is drawn with the same attributes.
    const TCharFormat f = format_;
    const bool script = f[cfVertPos] == 1 || f[cfVertPos] == 2;
    const bool smallCaps = f[cfSmallCaps] != 0 && f[cfSmallCaps] != UNDEFINED_VALUE;
    const bool caps = smallCaps || (f[cfAllCaps] != 0 && f[cfAllCaps] != UNDEFINED_VALUE);
    const int32_t fullPercent = script ? 65 : 100;
    // A small capital in a script is 80 % of 65 %, which is 52 % of the full size.
    const int32_t smallPercent = script ? 52 : 80;
    TRunFont font = SelectFont(f, fullPercent);
    const uint32_t codePage = CodePageOf(font);

    // The characters as drawn, and which of them are lower-case letters shown small.
    std::u16string text;
    std::vector<uint8_t> small(static_cast<size_t>(count), 0);
    text.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count;) {
        if (!fromByte[static_cast<size_t>(k)]) {
            text.push_back(items[static_cast<size_t>(k)]);
            ++k;
            continue;
        }
        int32_t e = k;
        std::string bytes;
        while (e < count && fromByte[static_cast<size_t>(e)])
            bytes.push_back(static_cast<char>(items[static_cast<size_t>(e++)]));
        if (caps) {
            // A byte that changes when capitalised was a lower-case letter: in "aB1" only the
            // first is marked small, while capitals and digits keep the full size.
            const std::string upper = UpperBytes(bytes, codePage);
            if (smallCaps)
                for (size_t j = 0; j < bytes.size(); ++j)
                    small[static_cast<size_t>(k) + j] = upper[j] != bytes[j];
            bytes = upper;
        }
        text += Decode(font, bytes);
        k = e;
    }
    // One unit per character again, so that the widths below match the text in length.
    text.resize(static_cast<size_t>(count), u' ');

    const int32_t* widths = line_.ZoomWidths ? line_.ZoomWidths + first : nullptr;
    const int32_t top = TextTop(f, font);
    const bool rightToLeft = (Level(first) & 1) != 0;
    // In a reordered run the first character need not be the leftmost, so the left edge comes from
    // the stretches.
    const int32_t left = Spans(first, first + count).front().first;
    // Right-to-left runs are drawn in one piece at full size even with small caps.
    if (!smallCaps || rightToLeft) {
        DrawTextWithEffects(left, top, text, widths, f, font.Above, font.Below,
                            rightToLeft ? gdi::kEtoRtlReading : 0);
    } else {
        // Lower-case letters at the small size, everything else at full size.
        TRunFont reduced = SelectFont(f, smallPercent);
        for (int32_t k = 0; k < count;) {
            const bool isSmall = small[static_cast<size_t>(k)] != 0;
            int32_t e = k;
            while (e < count && (small[static_cast<size_t>(e)] != 0) == isSmall)
                ++e;
            const TRunFont& part = isSmall ? reduced : font;
            // Selecting the reduced font left it in dc_, so each part must select its own. TextTop
            // then gives each part its own top, which puts both sizes on one baseline.
            dc_.SetFont(part.Handle);
            DrawTextWithEffects(Left(first + k), TextTop(f, part),
                                text.substr(static_cast<size_t>(k), static_cast<size_t>(e - k)),
                                widths ? widths + k : nullptr, f, part.Above, part.Below);
            k = e;
        }
        // The hyphen below is measured and drawn with the font in dc_, which must be the full-size
        // one again.
        dc_.SetFont(font.Handle);
    }

    if (f[cfUnderline] != 0 && f[cfUnderline] != UNDEFINED_VALUE)
        RecordUnderline(first, first + count, top, font.Above, font.Below);
    // The hyphen of a broken word is not among the line's characters. The run that reaches the
    // line's end draws it, with its right edge on that end.
    if ((line_.Flags & lfHyphenated) && first + count >= line_.CharCount && font.Handle) {
        const std::u16string hyphen = u"-";
        const int32_t w = dc_.TextWidth(hyphen);
        dc_.SetTextColor(TextColor(f));
        dc_.TextOut(X(line_.CharCount) - w, top, hyphen);
    }
    for (const auto& [x1, x2] : Spans(first, first + count))
        DrawStrike(x1, x2, top, font.Above, f);
}

// dx, when given, must hold one advance for each unit of text. Draws from back to front, so the
// shadow lies under the outline, relief or plain text.
void TLinePainter::DrawTextWithEffects(int32_t x, int32_t top, const std::u16string& text,
                                       const int32_t* dx, const TCharFormat& f, int32_t above,
                                       int32_t below, uint32_t options) {
    if (text.empty()) return;
    const std::span<const int32_t> spacing =
        dx ? std::span<const int32_t>(dx, text.size()) : std::span<const int32_t>();
    auto on = [&](int word) { return f[word] != 0 && f[word] != UNDEFINED_VALUE; };
    const gdi::TColorRef color = TextColor(f);
    const int32_t height = above + below;
    if (on(cfShadow)) {
        // The shadow is offset by 4 % of the text height, at least one pixel: a height of 50 gives
        // 2. An outlined letter is a pixel wider all round, so its shadow moves one further.
        const int32_t d = std::max(1, ScalePercent(height, 4)) + (on(cfOutline) ? 1 : 0);
        dc_.SetTextColor(kSilver);
        dc_.TextOut(x + d, top + d, text, spacing, options);
    }
    if (on(cfOutline)) {
        dc_.SetTextColor(color);
        // Eight copies, each one pixel off, form the rim. The page-coloured copy drawn over them
        // leaves only that rim visible.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t ddx = -1; ddx <= 1; ++ddx)
                if (dy != 0 || ddx != 0) dc_.TextOut(x + ddx, top + dy, text, spacing, options);
        dc_.SetTextColor(PaletteColor(crPageBackground));
        dc_.TextOut(x, top, text, spacing, options);
    } else if (on(cfEmboss) || on(cfEngrave)) {
        // The grey copy stays in place and the coloured one shifts by 2 % of the height, up and
        // left for emboss and down and right for engrave.
        const int32_t d = std::max(1, ScalePercent(height, 2)) * (on(cfEmboss) ? -1 : 1);
        dc_.SetTextColor(kGrey);
        dc_.TextOut(x, top, text, spacing, options);
        dc_.SetTextColor(color);
        dc_.TextOut(x + d, top + d, text, spacing, options);
    } else {
        dc_.SetTextColor(color);
        dc_.TextOut(x, top, text, spacing, options);
    }
}

void TLinePainter::DrawStrike(int32_t x1, int32_t x2, int32_t top, int32_t above,
                              const TCharFormat& f) {
    const bool strike = f[cfStrike] != 0 && f[cfStrike] != UNDEFINED_VALUE;
    const bool twice = f[cfDoubleStrike] != 0 && f[cfDoubleStrike] != UNDEFINED_VALUE;
    if ((!strike && !twice) || x2 <= x1) return;
    gdi::TColorRef color = TextColor(f);
    const bool relief = (f[cfEmboss] != 0 && f[cfEmboss] != UNDEFINED_VALUE) ||
                        (f[cfEngrave] != 0 && f[cfEngrave] != UNDEFINED_VALUE);
    // White relief text is told by its grey copy, which a bar does not have, so the bar takes the
    // automatic text colour.
    if (relief && (color & 0xFFFFFF) == 0xFFFFFF) color = PaletteColor(crAutoText);
    const int32_t thickness = std::max(1, ScalePercent(above, 7));
    if (twice) {
        // With an ascent of 30 each bar is 2 thick. The double strike covers 18–20 and 22–24 below
        // the top, and a single one covers 21–23.
        const int32_t y1 = top + ScalePercent(above, 60);
        surface_.Fill({x1, y1, x2, y1 + thickness}, color);
        const int32_t y2 = y1 + 2 * thickness;
        surface_.Fill({x1, y2, x2, y2 + thickness}, color);
    } else {
        const int32_t y1 = top + ScalePercent(above, 70);
        surface_.Fill({x1, y1, x2, y1 + thickness}, color);
    }
}

// Nothing is drawn here. The segment waits in segments_ until the walk is over and PaintUnderlines
// sees the whole line.
void TLinePainter::RecordUnderline(int32_t first, int32_t last, int32_t top, int32_t above,
                                   int32_t below) {
    // The paragraph mark of the paragraph's last line is never underlined.
    if (!labelPar_ && line_.Index + 1 == par_.LineCount() && last >= line_.CharCount)
        last = std::min(last, line_.CharCount - 1);
    // Leaving out the paragraph mark can empty the segment, when the mark was all it held.
    if (last <= first) return;
    TUnderlineSegment s;
    s.First = first;
    s.Last = last;
    s.Top = top;
    s.Above = above;
    s.Below = below;
    // Copied at this moment from format_, which later records go on changing, so callers must
    // record before they alter it.
    s.Format = format_;
    s.Bold = format_[cfBold] != 0 && format_[cfBold] != UNDEFINED_VALUE;
    segments_.push_back(s);
}

void TLinePainter::DrawOneChar(int32_t index, char16_t ch, gdi::TColorRef color, bool markFont) {
    const TCharFormat f = format_;
    TRunFont font = markFont ? MarkFont(ch) : SelectFont(f, f[cfVertPos] ? 65 : 100);
    const int32_t top = TextTop(f, font);
    const std::u16string text(1, ch);
    // The position after the last character has no width of its own and gets 0.
    const int32_t width = line_.ZoomWidths && index < line_.CharCount ? line_.ZoomWidths[index] : 0;
    // A blank has no glyph to draw but still takes its underline and strike below.
    if (font.Handle && ch != u' ') {
        dc_.SetTextColor(color);
        dc_.TextOut(Left(index), top, text, std::span<const int32_t>(&width, 1));
    }
    if (f[cfUnderline] != 0 && f[cfUnderline] != UNDEFINED_VALUE)
        RecordUnderline(index, index + 1, top, font.Above, font.Below);
    DrawStrike(Left(index), Right(index), top, font.Above, f);
}

void TLinePainter::DrawMarkGlyph(int32_t index, uint8_t display) {
    // Display bytes are codes of page 1252 whatever the text font's code page, so they are decoded
    // apart from the text.
    const char16_t glyph = AnsiToWide(1252, {reinterpret_cast<const char*>(&display), 1})[0];
    const TCharFormat f = format_;
    TRunFont font = MarkFont(glyph);
    const int32_t top = TextTop(f, font);
    const int32_t width = line_.ZoomWidths && index < line_.CharCount ? line_.ZoomWidths[index] : 0;
    dc_.SetTextColor(coloredMarks_ ? markColor_ : TextColor(f));
    dc_.TextOut(Left(index), top, std::u16string(1, glyph), std::span<const int32_t>(&width, 1));
}

// Each bar is given as left, top, width and height: Right and Bottom of the rectangles are sizes
// here, not edges.
void TLinePainter::DrawBars(int32_t left, int32_t top, std::initializer_list<gdi::TRect> bars,
                            gdi::TColorRef color) const {
    for (const gdi::TRect& b : bars)
        surface_.Fill({left + b.Left, top + b.Top, left + b.Left + b.Right, top + b.Top + b.Bottom},
                      color);
}

// ---- special characters ----

void TLinePainter::DrawSpecial(int32_t index, uint8_t kind, uint8_t* record) {
    // Formatting marks belong to the screen and are left out of printed output.
    const bool shown = marks_ && !printing_;
    // A note number needs the reference noted by the mark before it; any other character ends that
    // reference.
    noteBefore_ = kind == scNoteNumber ? noteBefore_ : nullptr;
    switch (kind) {
    case scParagraphMark:
    case scCellEnd:
    case scRowEnd:
        if (shown && (kinds_ & mkParagraphMarks))
            DrawMarkGlyph(index, static_cast<uint8_t>(display_[static_cast<size_t>(index)]));
        return;
    case scSectionBreak:
    case scColumnBreak:
    case scPageBreak:
        if (shown) DrawBreakLabel(index, kind);
        return;
    case scLineBreak:
        if (shown) DrawLineBreakArrow(index);
        return;
    case scTab:
        DrawTab(index, record);
        return;
    case scNonBreakingSpace:
    case scNonBreakingHyphen:
    case scEmDash:
    case scEnDash:
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace: {
        const uint8_t shownAs = static_cast<uint8_t>(display_[static_cast<size_t>(index)]);
        // A blank in display_ means this kind of mark is off, so the code further down draws the
        // character itself.
        if (shown && shownAs != ' ') {
            DrawMarkGlyph(index, shownAs);
            if (format_[cfUnderline] != 0 && format_[cfUnderline] != UNDEFINED_VALUE) {
                // The underline is measured from the text's own font, since the mark may have been
                // drawn in the Normal style's font.
                TRunFont font = SelectFont(format_, 100);
                RecordUnderline(index, index + 1, TextTop(format_, font), font.Above, font.Below);
            }
            return;
        }
        // The special spaces are all drawn as a plain blank; their different widths come from
        // layout.
        char16_t ch = u' ';
        if (kind == scNonBreakingHyphen) ch = u'-';
        if (kind == scEmDash) ch = 0x2014;
        if (kind == scEnDash) ch = 0x2013;
        DrawOneChar(index, ch, TextColor(format_), false);
        return;
    }
    case scOptionalHyphen:
        DrawOptionalHyphen(index);
        return;
    case scNoteNumber:
        DrawNoteNumber(index);
        return;
    default:
        return;
    }
}

void TLinePainter::DrawBreakLabel(int32_t index, uint8_t kind) {
    const char* label = "Page Break";
    if (kind == scColumnBreak) {
        label = "Column Break";
    } else if (kind == scSectionBreak) {
        static const char* const kinds[4] = {
            "Section Break (Continuous)", "Section Break (Next Page)", "Section Break (Even Page)",
            "Section Break (Odd Page)"};
        const TSection* section = par_.GetSectionBreak();
        // Without a section to ask, the label is that of a next-page break.
        label = kinds[section ? std::clamp(section->BreakType(), 0, 3) : 1];
    }
    // The label has a fixed look that does not depend on the surrounding text: 16 half-points, or
    // 8 points, with no styling.
    TCharFormat f = WorkCharFormat;
    if (FontManager() && FontManager()->ArialIndex() >= 0) f[cfFont] = FontManager()->ArialIndex();
    f[cfSize] = 16;
    f[cfBold] = f[cfItalic] = f[cfUnderline] = f[cfStrike] = f[cfDoubleStrike] = 0;
    f[cfScale] = 100;
    TRunFont font = SelectFont(f, 100);
    if (!font.Handle) return;
    const std::u16string text = Utf8ToWide(label);
    const int32_t labelWidth = dc_.TextWidth(text);
    const int32_t left = Left(index);
    const int32_t charWidth = Right(index) - left;
    // The label is centred in the character's width, or in its own width plus 30 where that is
    // wider. A 60-pixel label on a character of no width gets 90 and starts 15 in.
    const int32_t c = std::max(charWidth, labelWidth + 30);
    const gdi::TColorRef color = coloredMarks_ ? markColor_ : TextColor(format_);
    // The label sits at the text top of the line's own font.
    TRunFont lineFont = SelectFont(format_, 100);
    const int32_t top = TextTop(format_, lineFont);
    const int32_t labelLeft = left + (c - labelWidth) / 2;
    if (labelWidth < c - 2) {
        const int32_t base = Baseline(format_);
        const int32_t pixel = std::max(1, Zoomed(1));
        // Half the label font's height below that font's top. With Above 10, Below 2 and a
        // one-pixel line this is 4 above the baseline, the middle of a label that spans 10 above
        // to 2 below.
        const int32_t dotY = base + font.Above / 2 + font.Below / 2 - font.Above - pixel / 2;
        const int32_t pattern = kind == scPageBreak ? 0 : 1;
        const int32_t lines = kind == scSectionBreak ? 2 : 1;
        for (int32_t k = 0; k < lines; ++k) {
            // A section break gets two lines, one pixel above and one below the middle. Other
            // breaks get one line on it.
            const int32_t y = dotY + k * 2 - (lines - 1);
            surface_.DottedHorz(left, labelLeft - 2, y, color, pattern);
            surface_.DottedHorz(labelLeft + labelWidth + 1, left + c - 1, y, color, pattern);
        }
    }
    // Measuring the line's own font replaced the label font in dc_, so it is selected again.
    dc_.SetFont(font.Handle);
    dc_.SetTextColor(color);
    dc_.TextOut(labelLeft, top, text);
}

void TLinePainter::DrawLineBreakArrow(int32_t index) {
    TRunFont font = SelectFont(format_, 100);
    const int32_t top = TextTop(format_, font);
    // The arrow is a fixed 11 × 7 pixels centred in a box that grows with the zoom, so its shape
    // stays sharp.
    const int32_t w = Zoomed(11), h = font.Above;
    const int32_t left = Left(index) + (w - 11) / 2, y = top + (h - 7) / 2;
    DrawBars(left, y, {{0, 4, 9, 1}, {1, 3, 2, 3}, {2, 2, 2, 5}, {9, 0, 1, 4}}, MarkColor());
}

void TLinePainter::DrawTab(int32_t index, const uint8_t* record) {
    // One byte of the record holds both values, the alignment in its low four bits and the leader
    // in its high four: 0x21 is alignment 1 with leader 2.
    const int32_t alignment = record[2] & 0x0F;
    const int32_t leader = record[2] >> 4;
    TRunFont font = SelectFont(format_, 100);
    const int32_t top = TextTop(format_, font);
    if (marks_ && !printing_ && (kinds_ & mkTabs)) {
        const int32_t w = Right(index) - Left(index), h = font.Above + font.Below;
        DrawBars(Left(index) + (w - 10) / 2, top + (h - 5) / 2,
                 {{0, 2, 6, 1}, {6, 0, 2, 5}, {8, 1, 2, 3}, {9, 2, 3, 1}}, MarkColor());
    }
    if (leader >= 1 && leader <= 3) DrawTabLeader(index, alignment, leader);
    if (format_[cfUnderline] != 0 && format_[cfUnderline] != UNDEFINED_VALUE)
        RecordUnderline(index, index + 1, top, font.Above, font.Below);
}

void TLinePainter::DrawTabLeader(int32_t index, int32_t alignment, int32_t leader) {
    TCharFormat f = format_;
    f[cfSmallCaps] = 0;
    TRunFont font = SelectFont(f, 100);
    if (!font.Handle) return;
    const char16_t ch = leader == 1 ? u'.' : leader == 2 ? u'-' : u'_';
    const int32_t cw = font.Handle->CharWidthW(ch);
    const int32_t left = Left(index), right = Right(index), width = right - left;
    // A leader glyph of no width would never fill the tab.
    if (cw <= 0 || width <= 0) return;
    int32_t n = width / cw;
    const int32_t top = TextTop(f, font);
    dc_.SetTextColor(TextColor(f));
    if (leader == 3) {
        // Underscores must join into a line that fills the tab, so about a fifth more are drawn
        // than fit and the clip cuts them at its right edge. Ten become twelve, and a tab too
        // narrow for one still gets one.
        n += std::max(1, ScalePercent(n, 20));
        const gdi::TRect clip{left, top, right, top + font.Above + font.Below};
        dc_.TextOut(left, top, std::u16string(static_cast<size_t>(n), ch), {}, gdi::kEtoClipped,
                    &clip);
        return;
    }
    if (n <= 0) return;
    // The pixels that no whole glyph fills go in front of the leaders, so they end flush with the
    // tab. A width of 100 and glyphs of 7 give 14 glyphs and 2 pixels before them; alignment 1
    // splits the remainder.
    int32_t lead = width % cw;
    if (alignment == 1) lead /= 2;
    const std::vector<int32_t> spacing(static_cast<size_t>(n), cw);
    dc_.TextOut(left + lead, top, std::u16string(static_cast<size_t>(n), ch), spacing);
}

void TLinePainter::DrawOptionalHyphen(int32_t index) {
    const int32_t width = Right(index) - Left(index);
    const bool shown = marks_ && !printing_ && (kinds_ & mkOptionalHyphens);
    if (!shown) {
        // With the mark hidden, a hyphen appears only where layout has given the character a
        // width.
        if (width > 0) DrawOneChar(index, u'-', TextColor(format_), false);
        return;
    }
    TRunFont font = SelectFont(format_, 100);
    const int32_t top = TextTop(format_, font);
    const int32_t barX = (Left(index) + Right(index)) / 2;
    const int32_t barTop = top + 2;
    // The upright stops two pixels short of the text's top and bottom, which leaves room for the
    // hooks drawn at its ends.
    const int32_t barHeight = std::max(1, font.Above + font.Below - 4);
    const gdi::TColorRef color = MarkColor();
    surface_.Fill({barX, barTop, barX + 1, barTop + barHeight}, color);
    surface_.Fill({barX + 1, barTop - 1, barX + 4, barTop}, color);
    surface_.Fill({barX - 3, barTop + barHeight, barX, barTop + barHeight + 1}, color);
}

void TLinePainter::DrawNoteNumber(int32_t index) {
    const TField* reference = noteBefore_;
    const int32_t story = doc_.GetStoryOfParagraph(par_.Index);
    // Inside the notes themselves the number is not preceded by a reference. The note field at the
    // paragraph's start leads back to it, so both places show the same text.
    if (!labelPar_ && (story == 1 || story == 2)) {
        const TField* note = doc_.FindFieldAt({par_.Index, 0}, nullptr, nullptr, 255, fkNote);
        reference = note ? note->Reference : nullptr;
    }
    const std::string number = reference ? reference->ResultText : std::string("?");
    TRunFont font = SelectFont(format_, format_[cfVertPos] ? 65 : 100);
    if (!font.Handle) return;
    const int32_t top = TextTop(format_, font);
    const std::u16string text = Decode(font, number);
    const int32_t left = Left(index), total = Right(index) - left;
    const TSection* section = doc_.GetSectionOf(par_.Index);
    const bool endnote = reference && reference->Note && reference->Note->Endnote;
    const int32_t numbering =
        section ? (endnote ? section->Endnotes.NumberFormat : section->Footnotes.NumberFormat) : 0;
    std::vector<int32_t> spacing(text.size(), 0);
    if (text.size() > 1 && numbering == 9) {
        // The character's width shared out a pixel at a time, the first ones first.
        const auto n = static_cast<int32_t>(text.size());
        // A width of 20 over three characters gives 7, 7 and 6, so the advances add up to exactly
        // the space layout reserved.
        for (int32_t k = 0; k < n; ++k)
            spacing[static_cast<size_t>(k)] = total / n + (k < total % n ? 1 : 0);
    } else {
        for (size_t k = 0; k < text.size(); ++k)
            spacing[k] = font.Handle->CharWidthW(text[k]);
    }
    dc_.SetTextColor(TextColor(format_));
    dc_.TextOut(left, top, text, spacing);
    if (marks_ && !printing_ && (kinds_ & mkNoteFrames)) {
        const int32_t frameTop = std::max(top, y_ + Zoomed(spaceAbove_));
        const gdi::TRect frame{left, frameTop, left + total,
                               frameTop + font.Above + font.Below - 1};
        // A dotted focus frame, drawn as inverted dots.
        for (int32_t x = frame.Left; x < frame.Right; x += 2) {
            dc_.InvertRect({x, frame.Top, x + 1, frame.Top + 1});
            dc_.InvertRect({x, frame.Bottom - 1, x + 1, frame.Bottom});
        }
        // The sides start two pixels down and stop before the last row. Inverting a corner a
        // second time would erase its dot.
        for (int32_t y = frame.Top + 2; y < frame.Bottom - 1; y += 2) {
            dc_.InvertRect({frame.Left, y, frame.Left + 1, y + 1});
            dc_.InvertRect({frame.Right - 1, y, frame.Right, y + 1});
        }
    }
    if (format_[cfUnderline] != 0 && format_[cfUnderline] != UNDEFINED_VALUE)
        RecordUnderline(index, index + 1, top, font.Above, font.Below);
}

// ---- objects and marks ----

void TLinePainter::DrawObject(int32_t index, uint8_t code, int32_t value) {
    TDocObject* object = TDocObject::FromHandle(static_cast<THandle>(value));
    // A handle that no longer names an object draws nothing, while the walk still counts its
    // character.
    if (!object) return;
    int32_t w = 0, h = 0;
    object->GetPixelSize(w, h);
    int32_t sx = 100, sy = 100;
    object->GetScale(sx, sy);
    // A list label's own scale, when set, replaces both scales of the object.
    if (labelPar_ && par_.LabelMetrics[0] > 0) sx = sy = par_.LabelMetrics[0];
    const int32_t width = Zoomed(MulDiv(w, sx, 100));
    const int32_t unzoomedHeight = MulDiv(h, sy, 100);
    const int32_t height = Zoomed(unzoomedHeight);
    int32_t raise = 0;
    if (const int32_t twips = RaiseTwips(format_); twips != 0) {
        // Negative because y grows downwards and a positive position raises.
        raise = -doc_.TwipsToPixelsY(twips);
        // RawAbove counts eighths and Above whole pixels, so the factor is 1 when they agree, as
        // 12 × 8 / 96. Otherwise the raise follows the ratio between the two.
        if (twips > 0 && line_.RawAbove > 0)
            raise = static_cast<int32_t>(int64_t{raise} * line_.Above * 8 / line_.RawAbove);
    }
    const int32_t left = Left(index);
    // The object's bottom edge rests where the line's Above ends, moved by the raise.
    const int32_t top = y_ + Zoomed(spaceAbove_ + line_.Above - unzoomedHeight) + raise;
    TDrawObjectRecord record;
    record.Canvas = &dc_;
    record.Rect = {left, top, left + width, top + height};
    record.Background = background_;
    if (printing_) record.Flags |= dofPrinting;
    if (dimmed_) record.Flags |= dofDimmed;
    const TDocPosition at{par_.Index, line_.FirstChar + index};
    if (!labelPar_ && doc_.IsObjectSelected() &&
        ComparePositions(doc_.Selection->GetItem(0).Start, at) == 0) {
        // An object in story 3 counts as selected only where it lies in the header or footer being
        // edited, so copies elsewhere stay unmarked.
        bool selected = doc_.GetStoryOfParagraph(par_.Index) != 3;
        if (!selected) {
            TDocRange edited;
            selected = doc_.GetEditedHeaderFooterRange(edited) && PosInFragment(at, edited);
        }
        if (selected) record.Flags |= dofSelected;
    }
    if (!surface_.Direct()) record.TintRegion = &doc_.Paint.TintRegions[0];
    (void)code;
    object->Draw(record);
    if (format_[cfUnderline] != 0 && format_[cfUnderline] != UNDEFINED_VALUE) {
        TRunFont font = SelectFont(format_, 100);
        RecordUnderline(index, index + 1, TextTop(format_, font), font.Above, font.Below);
    }
}

// Field marks take no character place. The first part prepares what the next character needs and
// must run when printing too; the rest draws marks for the screen only.
void TLinePainter::DrawMark(int32_t index, uint8_t code, int32_t value) {
    const TField* field = TField::FromHandle(static_cast<THandle>(value));
    if (!field) return;
    if (code == ccMarkStart && field->Kind == fkNoteReference) noteBefore_ = field;
    if (code == ccMarkStart && field->IsSymbolField() && FontManager()) {
        std::u16string name;
        ParseSymbolField(field->Instruction, name);
        if (!name.empty()) {
            // Text collected so far belongs to the old font and must be drawn before format_
            // changes.
            FlushRun();
            symbolRestore_ = format_[cfFont];
            format_[cfFont] =
                FontManager()->FindOrAddFont(WideToUtf8(name), DEFAULT_CHARSET, false);
            // Only pending, since other records may stand between the mark and its character.
            // AddText turns it into the override once the character arrives.
            symbolPending_ = true;
        }
    }
    if (printing_) return;
    const TParFormat& pf = par_.Format;
    // The mark spans the line's text height.
    int32_t top = y_ + Zoomed(spaceAbove_);
    if (ExactSpacing(pf)) {
        const int32_t exact = doc_.TwipsToPixelsY(-std::max(pf[paLineSpacing], -31680 * 2));
        // Follows the 80 % rule of Baseline: an exact height of 40 pixels and a zoomed Above of 24
        // move the mark 32 - 24 = 8 down.
        top += ScalePercent(exact, 80) - Zoomed(line_.Above);
    } else if (pf[paLineSpacingMultiple] != 0 && pf[paLineSpacing] < 240) {
        // The same shift as in Baseline, so marks stay level with text spaced below single.
        top -= MulDiv(line_.TextAbove, 240 - std::max(pf[paLineSpacing], 0), 240);
    }
    const int32_t height = Zoomed(line_.Above + line_.Below);
    const int32_t x = Left(index);
    gdi::TColorRef color = SchemeMarkColor() ? markColor_ : PaletteColor(crAutoText);
    if (dimmed_) color = TextColor(format_);
    if (field->Kind == fkBookmark) {
        const bool hidden = (field->Flags & FIELD_HIDDEN_BOOKMARK) != 0;
        if (hidden) {
            // A hidden bookmark shows only at its start and depends on its own setting, not on the
            // formatting marks.
            if (code == ccMarkStart && doc_.Paint.ShowHiddenBookmarks) {
                const gdi::TColorRef red = ReadableTextColor(0x0000FF, kAutomaticColor);
                const gdi::TRect r{x - 1, top, x + 4, top + height};
                // GDI colours hold red in the low byte. Two frames, one inside the other, make a
                // border two pixels thick.
                surface_.Frame(r, red);
                surface_.Frame({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, red);
            }
            return;
        }
        // Visible bookmarks are brackets five pixels wide that face each other: the start opens to
        // the right from x - 1, and the end is its mirror image from x - 4 with the upright on the
        // right.
        if (!marks_ || !(kinds_ & mkBookmarks)) return;
        if (code == ccMarkStart)
            DrawBars(x - 1, top, {{0, 0, 5, 2}, {0, height - 2, 5, 2}, {0, 0, 2, height}}, color);
        else
            DrawBars(x - 4, top, {{0, 0, 5, 2}, {0, height - 2, 5, 2}, {3, 0, 2, height}}, color);
        return;
    }
    if (code == ccMarkStart && field->IsXE() && marks_ && (kinds_ & mkIndexEntries)) {
        // The mark is eight pixels wide and centred on the character's left edge. Its stem and
        // foot follow the text height, while its top keeps a fixed shape.
        const int32_t left = x - 4;
        DrawBars(left, top,
                 {{0, 0, 2, 1},
                  {2, 1, 2, 1},
                  {6, 0, 2, 1},
                  {4, 1, 2, 1},
                  {3, 4, 2, height - 6},
                  {0, height - 2, 8, 2}},
                 color);
    }
}

} // namespace vel
