// Lines of both directions: the levels of the bidirectional algorithm over a paragraph's
// text, the visual place of each character of a line, and where the caret stands.

#include "core/Memory.h"
#include "engine/layout/Line.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/Bidi.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <string>

namespace vel {

namespace {

// The paragraph's characters as the bidirectional algorithm classes them: the special
// characters by what they stand for.
std::u16string BidiText(TPar& p) {
    // Lines stand on the bytes as they are: the text is read without normalising them.
    TMemory wide;
    const TMemory* source = &p.WideText;
    if (p.HasFlag(pfNormalized))
        p.BuildWideText();
    else {
        BuildWideTextUnits(p.RunBuffer.Bytes(), p.RunBuffer.Size, p.CharCount(), wide);
        source = &wide;
    }
    const auto* units = reinterpret_cast<const char16_t*>(source->Bytes());
    std::u16string text(units, units + std::min(p.CharCount(), source->Size / 2));
    for (char16_t& c : text) {
        if (c >= 32) continue;
        switch (c) {
        case scTab:
            c = u'\t';
            break;
        case scParagraphMark:
        case scSectionBreak:
        case scCellEnd:
        case scRowEnd:
            c = u'\u2029';
            break;
        case scNonBreakingSpace:
        case scEnSpace:
        case scEmSpace:
        case scQuarterEmSpace:
            c = u'\u00A0';
            break;
        case scObject:
        case scOleObject:
            c = u'\uFFFC';
            break;
        case scNoteNumber:
            c = u'1';
            break;
        default:
            c = u' '; // breaks, hyphens and dashes: neutral
            break;
        }
    }
    return text;
}

// Text of right-to-left scripts is stored as bytes of the upper half of a code page or as
// UTF-16 records: a paragraph with neither is left to right throughout.
bool MayHoldRightToLeft(const TPar& p) {
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            if (b[o++] >= 0x80) return true;
            continue;
        }
        if (size - o < RECORD_SIZE) break;
        if (RecordCode(b + o) == ccWideChar) return true;
        o += RECORD_SIZE;
    }
    return false;
}

bool AnyRightToLeft(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return IsRightToLeftChar(c); });
}

} // namespace

bool IsRightToLeftParagraph(TPar& paragraph) {
    if (paragraph.HasFlag(pfListLabel)) return false;
    // The first strong character decides, and it is mostly among the first few: the bytes
    // are read up to it, each in the code page of its font.
    const uint8_t* b = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    int32_t font = DefaultCharFormat[cfFont];
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const char byte = static_cast<char>(b[o++]);
            const std::u16string unit = AnsiToWide(FontCodePage(font), {&byte, 1});
            const int direction = unit.size() == 1 ? StrongDirection(unit[0]) : -1;
            if (direction >= 0) return direction == 1;
            continue;
        }
        if (size - o < RECORD_SIZE) break;
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        if (code == cfFont) font = value;
        if (code == ccWideChar)
            if (const int direction = StrongDirection(static_cast<char16_t>(value & 0xFFFF));
                direction >= 0)
                return direction == 1;
        o += RECORD_SIZE;
    }
    return false;
}

bool TLine::BidiLevels(std::vector<uint8_t>& levels) {
    levels.clear();
    if (!Paragraph || CharCount <= 0 || Paragraph->HasFlag(pfListLabel)) return false;
    TPar& p = *Paragraph;
    // Painting asks for every line: most paragraphs are answered without reading their text.
    if (!MayHoldRightToLeft(p)) return false;
    const std::u16string text = BidiText(p);
    const int32_t first = std::clamp(FirstChar, 0, static_cast<int32_t>(text.size()));
    const int32_t count = std::min(CharCount, static_cast<int32_t>(text.size()) - first);
    const uint8_t base = IsRightToLeftParagraph(p) ? 1 : 0;
    if (base == 0 && !AnyRightToLeft(std::u16string_view(text).substr(static_cast<size_t>(first),
                                                                      static_cast<size_t>(count))))
        return false;
    const std::vector<uint8_t> all = ::vel::BidiLevels(text, base);
    levels.assign(all.begin() + first, all.begin() + first + count);
    levels.resize(static_cast<size_t>(CharCount), base);
    // The spaces and the mark or break that end a line read in the paragraph's direction,
    // whatever text they follow: at its end, past the text.
    std::fill(levels.begin() + std::min(HangingStart(), CharCount), levels.end(), base);
    return true;
}

void TLine::VisualLefts(const std::vector<int32_t>& xs, const std::vector<uint8_t>& levels,
                        std::vector<int32_t>& lefts) const {
    lefts.assign(xs.begin(), xs.end() - 1);
    const auto count = static_cast<int32_t>(lefts.size());
    if (levels.size() != lefts.size() || count == 0) return;
    int32_t x = xs.front();
    // Alignment placed the text without what hangs past it; reading right to left, that
    // comes first from the left, so the text keeps its place only when it moves aside.
    const int32_t hang = std::clamp(HangingStart(), 0, count);
    if (hang < count && (levels[static_cast<size_t>(hang)] & 1)) x -= xs.back() - xs[hang];
    for (int32_t logical : VisualOrder(levels)) {
        const auto i = static_cast<size_t>(logical);
        lefts[i] = x;
        x += xs[i + 1] - xs[i];
    }
}

void TLine::VisualCharXs(std::vector<int32_t>& out) {
    std::vector<int32_t> xs;
    CharXs(xs);
    std::vector<uint8_t> levels;
    BidiLevels(levels);
    VisualLefts(xs, levels, out);
}

int32_t TLine::CaretX(int32_t n) {
    std::vector<uint8_t> levels;
    if (!BidiLevels(levels)) return CharX(n);
    std::vector<int32_t> xs;
    CharXs(xs);
    std::vector<int32_t> lefts;
    VisualLefts(xs, levels, lefts);
    const auto count = static_cast<size_t>(CharCount);
    const auto at = static_cast<size_t>(std::clamp(n, 0, CharCount));
    auto right = [&](size_t i) { return lefts[i] + xs[i + 1] - xs[i]; };
    if (at < count) return (levels[at] & 1) ? right(at) : lefts[at];
    return (levels[count - 1] & 1) ? lefts[count - 1] : right(count - 1);
}

} // namespace vel
