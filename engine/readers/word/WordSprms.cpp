// Word property modifiers (WordSprms.h).

#include "engine/readers/word/WordSprms.h"

#include "engine/model/BorderRec.h"

#include <algorithm>

namespace vel {

namespace {

// Operand sizes of the older layout's one-byte opcodes; 255 = a length byte follows.
constexpr uint8_t kOldOperandSize[201] = {
    0, 0,   2,   255, 1,   1,   1, 1,   1,   1,   1,   1,  255, 1, 1,   255, // 0
    2, 2,   2,   2,   4,   2,   2, 255, 1,   1,   2,   2,  2,   1, 2,   2,   // 16
    2, 2,   2,   2,   2,   1,   2, 2,   2,   2,   2,   2,  1,   2, 2,   2,   // 32
    2, 2,   1,   1,   0,   0,   0, 0,   0,   0,   0,   0,  0,   0, 0,   0,   // 48
    0, 1,   1,   1,   255, 2,   4, 1,   2,   3,   255, 1,  0,   0, 0,   0,   // 64
    2, 255, 255, 0,   0,   1,   1, 1,   1,   1,   1,   1,  1,   2, 1,   3,   // 80
    2, 2,   1,   2,   1,   1,   1, 255, 1,   255, 255, 2,  255, 2, 2,   0,   // 96
    0, 0,   0,   0,   0,   1,   1, 1,   255, 2,   2,   2,  2,   0, 0,   0,   // 112
    0, 0,   0,   2,   2,   255, 0, 0,   3,   3,   1,   1,  2,   2, 1,   1,   // 128
    2, 2,   1,   1,   2,   2,   1, 1,   1,   1,   2,   2,  2,   2, 1,   1,   // 144
    2, 2,   1,   0,   2,   2,   2, 2,   2,   2,   2,   2,  0,   0, 0,   0,   // 160
    0, 0,   0,   0,   0,   0,   2, 2,   2,   1,   1,   12, 255, 2, 255, 255, // 176
    4, 5,   4,   2,   4,   2,   2, 5,   4};                                  // 192

// A read past the end gives 0 instead of ending the read, and U16, S16 and U32 are built on this.
// A short operand therefore acts as if zeros followed it, which is why the modifier routines below
// can read fixed positions without testing the size first.
uint8_t U8(std::span<const uint8_t> b, size_t at) {
    return at < b.size() ? b[at] : 0;
}
// Low byte first: bytes 0x34 0x12 give 0x1234. With just one byte left, the high half reads as 0.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(U8(b, at) | U8(b, at + 1) << 8);
}
// The cast brings back the sign of values such as indents, which may be negative: 0xFFEC reads as
// -20.
int16_t S16(std::span<const uint8_t> b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// The length of a tab-change operand (after the opcode); 0 when it cannot be told.
size_t TabChangeLength(std::span<const uint8_t> operand) {
    // The operand starts at its length byte. Unless that byte is 255, it counts the bytes after
    // it, so the whole is one more.
    if (operand.empty()) return 0;
    if (operand[0] != 255) return size_t{operand[0]} + 1;
    if (operand.size() < 2) return 0;
    // With 255 the length follows from the two counts: 4 bytes for a deletion (position and
    // distance), 3 for an addition (position and descriptor), and 3 for the length byte and the
    // counts themselves. Two deletions and one addition make 8 + 3 + 3 = 14.
    const size_t deletions = operand[1];
    // The number of additions stands after the deletions, so they must fit before it can be read.
    if (operand.size() < 2 + 4 * deletions + 1) return 0;
    const size_t additions = operand[2 + 4 * deletions];
    return 4 * deletions + 3 * additions + 3;
}

// 129 asks for the opposite of the style, so a second 129 cancels the first and leaves the value
// undefined. Any other byte replaces what was there. The raw 128 and 129 stay in the record until
// ResolveToggles knows the style.
void Toggle(int32_t& value, uint8_t byte) {
    value = byte == 129 && value == 129 ? UNDEFINED_VALUE : byte;
}

// A shading's colour (the pattern colour when solid, else the background) and the pattern
// over it; the automatic colour sets no pattern colour, and a clear pattern in it no pattern.
void SetShading(std::array<int32_t, WORD_PAP_VALUES>& v, int32_t shading, int32_t pattern,
                int32_t percent, int32_t fore, int32_t back, uint16_t ipat) {
    // The three slot arguments are indexes into the record's values, so the same routine serves a
    // single cell and the whole table.
    v[static_cast<size_t>(shading)] = ipat == 1 ? fore : back;
    const bool automatic = fore == AUTOMATIC_COLOR;
    v[static_cast<size_t>(pattern)] = automatic ? UNDEFINED_VALUE : fore;
    v[static_cast<size_t>(percent)] =
        ipat == 0 && automatic ? UNDEFINED_VALUE : ShadingPatternPercent(ipat);
}

// A border that draws no line has no colour of its own either: whatever colour the file gives
// it, it reads as a nil border does, so that saving it as nil brings back the same border.
void NoLineNoColour(int32_t* slot) {
    // The zero branches of the three decoders depend on this too: they set all three values to 0,
    // and the colour then becomes AUTOMATIC_COLOR here.
    if (slot[1] == 0) slot[2] = AUTOMATIC_COLOR;
}

// A border slot from one of the three encodings: width (twips), style, colour.
void BorderFromOld(uint16_t v, int32_t* slot) {
    // All bits clear means no border and all bits set means a nil one, kept apart by style 0
    // against 255. Both must be caught before the bits are taken as width, style and colour.
    if (v == 0) {
        slot[0] = slot[1] = slot[2] = 0;
    } else if (v == 0xFFFF) {
        slot[0] = 0, slot[1] = 255, slot[2] = AUTOMATIC_COLOR;
    } else {
        // Bits 0-2 give the width in steps of 15 twips, except that 6 and 7 name line styles of
        // their own, 15 wide. Bits 3-4 are the style and 6-10 the colour index. 0x004A gives 2 *
        // 15 = 30 twips, style 1, colour index 1.
        const int32_t line = v & 7;
        slot[0] = line == 6 || line == 7 ? 15 : line * 15;
        slot[1] = line == 6 ? 6 : line == 7 ? 22 : (v >> 3) & 3;
        slot[2] = WordIndexColor((v >> 6) & 0x1F);
    }
    NoLineNoColour(slot);
}
void BorderFrom80(uint32_t v, int32_t* slot) {
    if (v == 0) {
        slot[0] = slot[1] = slot[2] = 0;
    } else if (v == 0xFFFFFFFF) {
        slot[0] = 0, slot[1] = 255, slot[2] = AUTOMATIC_COLOR;
    } else {
        // The width comes in eighths of a point, and a point has 20 twips: 4 becomes 4 * 20 / 8 =
        // 10, while 3 becomes 7 because the division drops the rest.
        slot[0] = static_cast<int32_t>(v & 0xFF) * 20 / 8;
        const int32_t style = (v >> 8) & 0xFF;
        // Styles past 27 are drawn as a plain line (1), so the border stays visible.
        slot[1] = style > 27 ? 1 : style;
        slot[2] = WordIndexColor((v >> 16) & 0xFF);
    }
    NoLineNoColour(slot);
}
void BorderFrom97(std::span<const uint8_t> b, size_t at, int32_t* slot) {
    // Here the full colour takes the first four bytes, and the width and style follow. The empty
    // and nil tests look at the second four alone, so a colour given with no line is dropped.
    const uint32_t second = U32(b, at + 4);
    if (second == 0) {
        slot[0] = slot[1] = slot[2] = 0;
    } else if (second == 0xFFFFFFFF) {
        slot[0] = 0, slot[1] = 255, slot[2] = AUTOMATIC_COLOR;
    } else {
        slot[0] = U8(b, at + 4) * 20 / 8;
        const int32_t style = U8(b, at + 5);
        slot[1] = style > 27 ? 1 : style;
        // This is a colour value, not an index, so unlike the two older encodings it does not pass
        // through WordIndexColor.
        slot[2] = static_cast<int32_t>(U32(b, at));
    }
    NoLineNoColour(slot);
}

// Cell edges stay where a page can hold them, however many sprms move them.
int32_t Edge(int64_t value) {
    // Callers add in 64 bits and clamp the sum here to 4194304 either way, so a long run of cell
    // modifiers cannot overflow a 32-bit boundary.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -(1 << 22), 1 << 22));
}

// The cell record's border slots in the order the file's sprms name the sides.
constexpr int32_t kCellBorderSlots[4] = {wcTop, wcLeft, wcBottom, wcRight};

// Points at the first of the cell's kCellValues values. The index is not checked here; callers
// keep it from 0 to 62.
int32_t* CellValues(TWordPapRecord& pap, int32_t cell) {
    return pap.V.data() + wpCells + cell * kCellValues;
}

} // namespace

// Gives the length of the first modifier with its opcode, or 0 when the bytes are too few to tell.
// The result may be longer than the bytes given; Walk makes that test.
size_t SprmLength(std::span<const uint8_t> b, bool word97) {
    if (word97) {
        if (b.size() < 2) return 0;
        const uint16_t op = U16(b, 0);
        // The top three bits of a Word 97 opcode give the operand's size, so unknown opcodes can
        // be stepped over too. 0x2403 >> 13 is 1: one operand byte, 3 in all. 0x6A03 >> 13 is 3:
        // four operand bytes, 6 in all. The value 6 means a variable size, worked out below.
        switch (op >> 13) {
        case 0:
        case 1:
            return 3;
        case 2:
        case 4:
        case 5:
            return 4;
        case 3:
            return 6;
        case 7:
            return 5;
        default:
            break;
        }
        if (b.size() < 3) return 0;
        // The length byte of this tab change may be 255, which stands for no real length, so the
        // counts inside have to be added up.
        if (op == 0xC615) {
            const size_t n = TabChangeLength(b.subspan(2));
            return n == 0 ? 0 : n + 2;
        }
        // These two carry a 16-bit count that is one more than the bytes after it: 2 for the
        // opcode, 2 for the count and count - 1 make count + 3.
        if (op == 0xD606 || op == 0xD608) return b.size() < 4 ? 0 : size_t{U16(b, 2)} + 3;
        // The usual variable form: two opcode bytes, the length byte, and as many bytes as it
        // says.
        return size_t{b[2]} + 3;
    }
    if (b.empty()) return 0;
    const uint8_t op = b[0];
    if (op == 23) {
        const size_t n = TabChangeLength(b.subspan(1));
        return n == 0 ? 0 : n + 1;
    }
    // The older table definitions also have a 16-bit count one above the bytes that follow; with a
    // one-byte opcode that makes count + 2.
    if (op == 188 || op == 190) return b.size() < 3 ? 0 : size_t{U16(b, 1)} + 2;
    // An opcode past the end of the table counts as having no operand, so the walk moves on by one
    // byte.
    const uint8_t size = op < sizeof kOldOperandSize ? kOldOperandSize[op] : 0;
    if (size == 255) return b.size() < 2 ? 0 : size_t{b[1]} + 2;
    return size_t{size} + 1;
}

// Hands the modifiers to apply in file order, so a later one overrides an earlier one. The operand
// keeps its length byte where it has one, which is why many cases below start reading at offset 1.
template <typename F> void TWordSprms::Walk(std::span<const uint8_t> grpprl, F&& apply) {
    const size_t opSize = Word97 ? 2 : 1;
    for (size_t at = 0; at + opSize <= grpprl.size();) {
        const size_t length = SprmLength(grpprl.subspan(at), Word97);
        // A length of 0, or one past the end, stops the walk without an error; what was applied
        // before stays. Refusing lengths below the opcode's size also makes sure the loop moves
        // forward.
        if (length < opSize || length > grpprl.size() - at) return;
        const std::span<const uint8_t> sprm = grpprl.subspan(at, length);
        apply(Word97 ? U16(sprm, 0) : sprm[0], sprm.subspan(opSize));
        at += length;
    }
}

int32_t TWordSprms::FontOf(int32_t number) const {
    // Without a map, or with a number outside it, the default font stands in. Callers that would
    // rather keep the current font test the map themselves, as the symbol modifiers do.
    if (FontMap && number >= 0 && static_cast<size_t>(number) < FontMap->size())
        return (*FontMap)[static_cast<size_t>(number)];
    return DefaultFont;
}

// ---- paragraphs ----

void TWordSprms::ApplyPar(std::span<const uint8_t> grpprl, TWordPapRecord& pap, int depth) {
    // These three carry facts from one modifier to another within a list, so they start afresh
    // with an outer list. A nested HugePapx list at depth 1 must leave them alone: an alignment
    // found inside it still counts in the check that the outer call makes at the end.
    if (depth == 0) {
        NumberLevelByte = 0;
        PageAlignment = -1;
        StartAlignment = false;
    }
    Walk(grpprl, [&](uint16_t op, std::span<const uint8_t> operand) {
        if (Word97)
            ParSprm(op, operand, pap, depth);
        else
            OldParSprm(static_cast<uint8_t>(op), operand, pap);
    });
    // Files of the older versions give only the alignment on the page: in a paragraph that
    // reads from the right, its left is where the paragraph ends.
    if (depth == 0 && !StartAlignment && pap.V[wpRightToLeft] == 1 &&
        (PageAlignment == 0 || PageAlignment == 2) && pap.V[paAlignment] == PageAlignment)
        pap.V[paAlignment] = 2 - PageAlignment;
}

// Reading o[0] directly holds for Word 97 modifiers because SprmLength gives them at least three
// bytes, two of them the opcode. OldParSprm also calls this for two opcodes whose operands have
// the same form.
void TWordSprms::ParSprm(uint16_t op, std::span<const uint8_t> o, TWordPapRecord& pap, int depth) {
    auto& v = pap.V;
    switch (op) {
    case 0x2403:
        // Remembered even when it is not applied. Once 0x2461 has been met its value stands
        // whichever of the two comes first, and ApplyPar uses both members to decide whether to
        // mirror the alignment.
        PageAlignment = o[0] < 4 ? o[0] : 0;
        if (!StartAlignment) v[paAlignment] = PageAlignment;
        break;
    case 0x2461:
        v[paAlignment] = o[0] < 4 ? o[0] : 0;
        StartAlignment = true;
        break;
    case 0x2441:
        v[wpRightToLeft] = o[0];
        break;
    case 0x2405:
        v[paKeepTogether] = o[0];
        break;
    case 0x2406:
        v[paKeepWithNext] = o[0];
        break;
    case 0x2407:
        v[paPageBreakBefore] = o[0];
        break;
    case 0x2416:
        // With TablesWanted off, the paragraph is not marked as being in a table and MetTable
        // stays as it was, so the caller can tell nothing was taken from this modifier.
        if (TablesWanted) {
            v[paInTable] = o[0];
            MetTable = true;
        }
        break;
    case 0x2417:
        v[wpRowEnd] = o[0];
        break;
    case 0x242A:
        v[paNoHyphenation] = o[0];
        break;
    case 0x2431:
        v[paWidowControl] = o[0];
        break;
    case 0x245B:
    case 0x245C: {
        // -20 in the spacing marks this switch as on. Switching it off clears that mark alone, so
        // a spacing of 240 set by 0xA413 survives a later "off", while one set after an "on"
        // replaces the mark.
        int32_t& space = v[op == 0x245B ? paSpaceBefore : paSpaceAfter];
        if (o[0] == 1)
            space = -20;
        else if (space == -20)
            space = 0;
        break;
    }
    case 0x246D:
        v[paContextualSpacing] = o[0];
        break;
    case 0x2640:
        v[paOutlineLevel] = std::min<int32_t>(o[0], 9);
        break;
    case 0x260A:
        // Levels run from 0 to 8; a higher number falls back to the first level.
        v[paListLevel] = o[0] < 9 ? o[0] : 0;
        break;
    case 0x3403:
        v[wpCantSplit] = o[0];
        break;
    case 0x3404:
        v[wpHeaderRow] = o[0];
        break;
    case 0x4600:
        // The file's style number is turned into the document's by the callback. With no callback
        // the style stays untouched.
        if (StyleIndex) v[paStyle] = StyleIndex(U16(o, 0));
        break;
    case 0x460B:
        // The callback gets the whole record in the middle of the list, so modifiers that come
        // later can still override what it sets.
        if (ListOverride) ListOverride(U16(o, 0), pap);
        break;
    case 0x5400:
        v[wpRowAlignment] = U16(o, 0);
        break;
    case 0x6412:
        v[paLineSpacing] = S16(o, 0);
        // The operand holds two 16-bit parts: the signed spacing, then the value that tells
        // whether it is a multiple.
        v[paLineSpacingMultiple] = U16(o, 2);
        break;
    case 0x6645:
    case 0x6646:
        // Followed one level only: a HugePapx that names another is not followed again.
        if (HugePapx && depth == 0) {
            // The outside list is applied in place: it overrides the modifiers before this one and
            // is overridden by those after it.
            const std::vector<uint8_t> bytes = HugePapx(U32(o, 0));
            ApplyPar(bytes, pap, depth + 1);
        }
        break;
    case 0x840E:
    case 0x845D:
        v[paRightIndent] = S16(o, 0);
        break;
    case 0x840F:
    case 0x845E:
        v[paLeftIndent] = S16(o, 0);
        break;
    case 0x8411:
    case 0x8460:
        v[paFirstIndent] = S16(o, 0);
        break;
    case 0x9407:
        v[wpRowHeight] = S16(o, 0);
        break;
    case 0x9601: {
        // Every boundary moves so that the first lands at the value less the gap.
        if (v[wpCellCount] == UNDEFINED_VALUE || v[wpBoundaries] == UNDEFINED_VALUE) break;
        // An unset gap counts as 0. With value 0, gap 108 and a first boundary at 200, the shift
        // is 0 - 108 - 200 = -308, so the boundaries 200 and 5200 move to -108 and 4892 and the
        // widths stay the same.
        const int32_t gap = v[wpGapHalf] == UNDEFINED_VALUE ? 0 : v[wpGapHalf];
        const int64_t shift = int64_t{S16(o, 0)} - gap - v[wpBoundaries];
        for (int32_t i = 0; i <= std::min(v[wpCellCount], 63); ++i)
            if (v[wpBoundaries + i] != UNDEFINED_VALUE)
                v[wpBoundaries + i] = Edge(int64_t{v[wpBoundaries + i]} + shift);
        break;
    }
    case 0x9602: {
        // The first boundary includes the gap, so changing the gap moves it by the difference, and
        // it alone. From gap 100 to 70, a first boundary at -100 goes to -70.
        const int32_t old = v[wpGapHalf] == UNDEFINED_VALUE ? 0 : v[wpGapHalf];
        v[wpGapHalf] = S16(o, 0);
        if (v[wpBoundaries] != UNDEFINED_VALUE)
            v[wpBoundaries] = Edge(int64_t{v[wpBoundaries]} + old - v[wpGapHalf]);
        break;
    }
    case 0xA413:
        v[paSpaceBefore] = U16(o, 0);
        break;
    case 0xA414:
        v[paSpaceAfter] = U16(o, 0);
        break;
    case 0xC60D:
        ChangeTabs(o, false, pap);
        break;
    case 0xC615:
        ChangeTabs(o, true, pap);
        break;
    case 0xD605:
        // Four bytes for a border, after the length byte. The record keeps six values for a
        // border, of which the decoder fills the first three. If the operand is short, the missing
        // borders read as 0 and are cleared, not left as they were.
        for (int32_t k = 0; k < 6; ++k)
            BorderFrom80(U32(o, 1 + 4 * k), &v[wpTableBorders + 6 * k]);
        break;
    case 0xD613:
        for (int32_t k = 0; k < 6; ++k)
            BorderFrom97(o, 1 + 8 * k, &v[wpTableBorders + 6 * k]);
        break;
    case 0xD608:
        TableDefinition(o, pap);
        break;
    case 0xD609: {
        const int32_t count = std::min<int32_t>(o[0] / 2, 63);
        for (int32_t c = 0; c < count; ++c) {
            // Two bytes for a cell: bits 0-4 the pattern colour, 5-9 the background, 10-15 the
            // pattern. 0x0502 gives colour indexes 2 and 8 and pattern 1, a solid fill, so the
            // cell takes colour 2.
            const uint16_t shd = U16(o, 1 + 2 * c);
            SetShading(v, wpCellShading + c, wpCellPattern + c, wpCellShadingPercent + c,
                       WordIndexColor(shd & 0x1F), WordIndexColor((shd >> 5) & 0x1F),
                       static_cast<uint16_t>(shd >> 10));
        }
        break;
    }
    case 0xD612: {
        // Ten bytes for a cell: two full colours and the pattern. The length byte can cover at
        // most 25 cells (255 / 10); cells beyond the count keep their shading.
        const int32_t count = std::min<int32_t>(o[0] / 10, 63);
        for (int32_t c = 0; c < count; ++c) {
            const size_t at = 1 + 10 * static_cast<size_t>(c);
            SetShading(v, wpCellShading + c, wpCellPattern + c, wpCellShadingPercent + c,
                       static_cast<int32_t>(U32(o, at)), static_cast<int32_t>(U32(o, at + 4)),
                       U16(o, at + 8));
        }
        break;
    }
    case 0xD62B: {
        const int32_t cell = U8(o, 1);
        if (cell >= 63) break;
        int32_t* c = CellValues(pap, cell);
        // 0 takes the cell out of a vertical merge, 1 continues one and 3 starts one. Other values
        // leave the cell as it is.
        const uint8_t kind = U8(o, 2);
        if (kind == 0) c[wcMerged] = 0, c[wcMergeFirst] = 0;
        if (kind == 1) c[wcMerged] = 1, c[wcMergeFirst] = 0;
        if (kind == 3) c[wcMerged] = 1, c[wcMergeFirst] = 1;
        break;
    }
    case 0xD62C:
        // The cell range is half open: byte 1 is the first cell, byte 2 the one after the last.
        // The other range modifiers here read it the same way.
        for (int32_t cell = U8(o, 1); cell < std::min<int32_t>(U8(o, 2), 63); ++cell)
            CellValues(pap, cell)[wcVerticalAlign] = U8(o, 3);
        break;
    case 0xD62F: {
        // A border in full colour over those the table definition gave the cells; bits of
        // byte 3: 1 top, 2 left, 4 bottom, 8 right.
        if (U8(o, 0) < 11) break;
        // The eleven bytes asked for above are the range, the sides and, from offset 4, the eight
        // of the border.
        const uint8_t sides = U8(o, 3);
        for (int32_t cell = U8(o, 1); cell < std::min<int32_t>(U8(o, 2), 63); ++cell)
            for (int32_t k = 0; k < 4; ++k)
                if (sides & (1 << k))
                    BorderFrom97(o, 4, CellValues(pap, cell) + kCellBorderSlots[k]);
        break;
    }
    case 0x7621:
        InsertCells(o, pap);
        break;
    case 0x5622:
        DeleteCells(o, pap);
        break;
    case 0x7623:
        CellWidths(o, pap);
        break;
    case 0xD61A:
    case 0xD61B:
    case 0xD61C:
    case 0xD61D: {
        // The four opcodes follow the order of kCellBorderSlots. Just the colour is replaced;
        // width and style remain from the table definition, which therefore has to come earlier in
        // the list.
        const int32_t slot = kCellBorderSlots[op - 0xD61A];
        for (int32_t c = 0; c < std::min<int32_t>(U8(o, 0) / 4, 63); ++c)
            CellValues(pap, c)[slot + 2] =
                static_cast<int32_t>(U32(o, 1 + 4 * static_cast<size_t>(c)));
        break;
    }
    case 0xD662: {
        for (int32_t c = 0; c < std::min<int32_t>(U8(o, 0) / 4, 63); ++c)
            for (int32_t k = 0; k < 4; ++k) {
                // Four style bytes for a cell, one for a side in the order of kCellBorderSlots.
                // Width and colour are kept.
                const int32_t style =
                    U8(o, 1 + 4 * static_cast<size_t>(c) + static_cast<size_t>(k));
                CellValues(pap, c)[kCellBorderSlots[k] + 1] = style > 27 ? 1 : style;
            }
        break;
    }
    case 0xD632:
    case 0xD634: {
        // bits of byte 3: 1 top, 2 left, 4 bottom, 8 right; ours: left, top, right, bottom
        static constexpr int32_t kSide[4] = {1, 0, 3, 2};
        const int32_t value = S16(o, 5);
        const uint8_t sides = U8(o, 3);
        auto set = [&](int32_t* padding) {
            for (int32_t k = 0; k < 4; ++k)
                if (sides & (1 << k)) padding[kSide[k]] = value;
        };
        // The table's default paddings have no cell range, so bytes 1 and 2 are ignored for this
        // opcode.
        if (op == 0xD634) {
            set(&v[wpDefaultPadding]);
            break;
        }
        for (int32_t cell = U8(o, 1); cell < std::min<int32_t>(U8(o, 2), 63); ++cell)
            set(&v[wpCellPadding + 4 * cell]);
        break;
    }
    case 0xD660:
        SetShading(v, wpTableShading, wpTablePattern, wpTableShadingPercent,
                   static_cast<int32_t>(U32(o, 1)), static_cast<int32_t>(U32(o, 5)), U16(o, 9));
        break;
    case 0xF614:
        // A width is taken just for kind 2; for other kinds 0 is stored, which also wipes a width
        // set earlier.
        v[wpPreferredWidth] = U8(o, 0) == 2 ? U16(o, 1) : 0;
        break;
    // Unknown opcodes need no handling, since Walk steps over them by their length.
    default:
        break;
    }
}

// Writes the same record slots as ParSprm, so later code need not know the layout. Bytes are read
// through U8, because an older opcode can have an empty operand.
void TWordSprms::OldParSprm(uint8_t op, std::span<const uint8_t> o, TWordPapRecord& pap) {
    auto& v = pap.V;
    switch (op) {
    case 2:
        if (StyleIndex) v[paStyle] = StyleIndex(U16(o, 0));
        break;
    case 5:
        v[paAlignment] = std::min<int32_t>(U8(o, 0), 3);
        break;
    case 7:
        v[paKeepTogether] = U8(o, 0);
        break;
    case 8:
        v[paKeepWithNext] = U8(o, 0);
        break;
    case 9:
        v[paPageBreakBefore] = U8(o, 0);
        break;
    case 12:
        // The callback gets the numbering data without its length byte. A level byte of 12 holds
        // it back, but this works only if opcode 13 came earlier in the list, as ApplyPar starts
        // the level byte at 0.
        if (Anld && NumberLevelByte != 12) Anld(o.subspan(std::min<size_t>(1, o.size())), pap);
        break;
    case 13:
        NumberLevelByte = U8(o, 0);
        // The file counts levels from 1, the record from 0: 1 to 9 become 0 to 8. Anything else,
        // 12 included, becomes level 0.
        v[paListLevel] = NumberLevelByte >= 1 && NumberLevelByte <= 9 ? NumberLevelByte - 1 : 0;
        break;
    case 15:
        ChangeTabs(o, false, pap);
        break;
    case 16:
        v[paRightIndent] = S16(o, 0);
        break;
    case 17:
        v[paLeftIndent] = S16(o, 0);
        break;
    case 19:
        v[paFirstIndent] = S16(o, 0);
        break;
    case 20:
        v[paLineSpacing] = S16(o, 0);
        v[paLineSpacingMultiple] = U16(o, 2);
        break;
    case 21:
        v[paSpaceBefore] = U16(o, 0);
        break;
    case 22:
        v[paSpaceAfter] = U16(o, 0);
        break;
    case 23:
        ChangeTabs(o, true, pap);
        break;
    case 24:
        if (TablesWanted) {
            v[paInTable] = U8(o, 0);
            MetTable = true;
        }
        break;
    case 25:
        v[wpRowEnd] = U8(o, 0);
        break;
    case 44:
        v[paNoHyphenation] = U8(o, 0);
        break;
    case 51:
        v[paWidowControl] = U8(o, 0);
        break;
    case 182:
        v[wpRowAlignment] = U16(o, 0);
        break;
    case 184: {
        // The same adjustment as 0x9602 in ParSprm: the first boundary gives up the old gap and
        // takes the new one.
        const int32_t old = v[wpGapHalf] == UNDEFINED_VALUE ? 0 : v[wpGapHalf];
        v[wpGapHalf] = S16(o, 0);
        if (v[wpBoundaries] != UNDEFINED_VALUE)
            v[wpBoundaries] = Edge(int64_t{v[wpBoundaries]} + old - v[wpGapHalf]);
        break;
    }
    case 183:
        // The operand has the same form in both layouts, so the Word 97 case does the work. The
        // depth passed has no effect on this opcode, nor on the one for 191.
        ParSprm(0x9601, o, pap, 0);
        break;
    case 191:
        ParSprm(0xD609, o, pap, 0);
        break;
    case 185:
        v[wpCantSplit] = U8(o, 0);
        break;
    case 186:
        v[wpHeaderRow] = U8(o, 0);
        break;
    case 187:
        // Two bytes for a border and no length byte, so unlike the Word 97 forms this reads from
        // offset 0.
        for (int32_t k = 0; k < 6; ++k)
            BorderFromOld(U16(o, 2 * k), &v[wpTableBorders + 6 * k]);
        break;
    case 189:
        v[wpRowHeight] = S16(o, 0);
        break;
    case 190:
        TableDefinition(o, pap);
        break;
    case 194:
        InsertCells(o, pap);
        break;
    case 195:
        DeleteCells(o, pap);
        break;
    case 196:
        CellWidths(o, pap);
        break;
    default:
        break;
    }
}

// ---- cell geometry ----

namespace {

// The cell editing routines ask this first. They do sums on boundaries, and an unset one would be
// taken for a position. A row of n cells needs n + 1 boundaries, all of them set.
bool HasCells(const TWordPapRecord& pap) {
    const int32_t count = pap.V[wpCellCount];
    if (count == UNDEFINED_VALUE || count < 0 || count > 63) return false;
    for (int32_t i = 0; i <= count; ++i)
        if (pap.V[wpBoundaries + i] == UNDEFINED_VALUE) return false;
    return true;
}

// Moves cell `from` (record, shading and paddings) to `to`; -1 clears `to`.
void MoveCell(TWordPapRecord& pap, int32_t from, int32_t to) {
    // Boundaries are not moved here; callers shift them on their own. The source cell keeps its
    // values, so callers must go through the cells in an order that does not overwrite one still
    // to be moved.
    auto& v = pap.V;
    for (int32_t k = 0; k < kCellValues; ++k)
        v[wpCells + to * kCellValues + k] =
            from < 0 ? UNDEFINED_VALUE : v[wpCells + from * kCellValues + k];
    for (const int32_t slot : {wpCellShading, wpCellPattern, wpCellShadingPercent, wpCellJoin})
        v[slot + to] = from < 0 ? UNDEFINED_VALUE : v[slot + from];
    for (int32_t k = 0; k < 4; ++k)
        v[wpCellPadding + 4 * to + k] =
            from < 0 ? UNDEFINED_VALUE : v[wpCellPadding + 4 * from + k];
}

} // namespace

void TWordSprms::InsertCells(std::span<const uint8_t> o, TWordPapRecord& pap) {
    if (!HasCells(pap)) return;
    auto& v = pap.V;
    const int32_t n = v[wpCellCount];
    // A first cell beyond the row means appending at its end, and the count is cut so that the row
    // stays within 63 cells.
    const int32_t first = std::min<int32_t>(U8(o, 0), n);
    const int32_t count = std::min<int32_t>(U8(o, 1), 63 - n);
    const int32_t width = S16(o, 2);
    if (count <= 0) return;
    // Goes from the last boundary down, since moving up from the front would overwrite boundaries
    // not yet read. Inserting one cell of 500 at index 1 into 0, 1000, 2000 gives 0, 1000, 1500,
    // 2500.
    for (int32_t i = n; i >= first; --i)
        v[wpBoundaries + i + count] = Edge(int64_t{v[wpBoundaries + i]} + count * width);
    for (int32_t c = n - 1; c >= first; --c)
        MoveCell(pap, c, c + count);
    for (int32_t k = 0; k < count; ++k) {
        // Builds on the boundary before it, which is already final. The new cell starts with its
        // values undefined instead of copying a neighbour.
        v[wpBoundaries + first + k + 1] = Edge(int64_t{v[wpBoundaries + first + k]} + width);
        MoveCell(pap, -1, first + k);
    }
    v[wpCellCount] = n + count;
}

void TWordSprms::DeleteCells(std::span<const uint8_t> o, TWordPapRecord& pap) {
    if (!HasCells(pap)) return;
    auto& v = pap.V;
    const int32_t n = v[wpCellCount];
    const int32_t first = std::min<int32_t>(U8(o, 0), n);
    // Clamping to the range from first to n makes a reversed or oversized range harmless: at worst
    // nothing is deleted, or everything up to the row's end.
    const int32_t limit = std::clamp<int32_t>(U8(o, 1), first, n);
    const int32_t gone = limit - first;
    if (gone == 0) return;
    // Must be taken before the loop below overwrites these boundaries. Deleting cell 1 from 0,
    // 1000, 1500, 2500 removes 500 and leaves 0, 1000, 2000.
    const int64_t removed = int64_t{v[wpBoundaries + limit]} - v[wpBoundaries + first];
    // Goes upwards because entries move down; the other direction would destroy values still
    // needed.
    for (int32_t i = limit; i <= n; ++i)
        v[wpBoundaries + i - gone] = Edge(v[wpBoundaries + i] - removed);
    for (int32_t c = limit; c < n; ++c)
        MoveCell(pap, c, c - gone);
    // Clears the boundaries left over past the new last one.
    for (int32_t i = n - gone + 1; i <= n; ++i)
        v[wpBoundaries + i] = UNDEFINED_VALUE;
    v[wpCellCount] = n - gone;
}

void TWordSprms::CellWidths(std::span<const uint8_t> o, TWordPapRecord& pap) {
    if (!HasCells(pap)) return;
    auto& v = pap.V;
    const int32_t n = v[wpCellCount];
    const int32_t first = std::min<int32_t>(U8(o, 0), n);
    const int32_t limit = std::clamp<int32_t>(U8(o, 1), first, n);
    const int32_t width = S16(o, 2);
    // Saved now because the loop overwrites it; the cells after the range are shifted by the
    // difference from it.
    const int32_t oldLimit = v[wpBoundaries + limit];
    int64_t edge = v[wpBoundaries + first];
    for (int32_t c = first; c < limit; ++c) {
        edge += width;
        v[wpBoundaries + c + 1] = Edge(edge);
    }
    // Cells after the range keep their widths. With 0, 1000, 2000, 3000 and width 700 for cells 0
    // and 1, the boundaries become 700 and 1400, the change is -600 and the last one goes to 2400.
    // An empty range gives a change of 0.
    const int64_t change = edge - oldLimit;
    for (int32_t i = limit + 1; i <= n; ++i)
        v[wpBoundaries + i] = Edge(v[wpBoundaries + i] + change);
}

void TWordSprms::TableDefinition(std::span<const uint8_t> o, TWordPapRecord& pap) {
    auto& v = pap.V;
    const int32_t count = std::min<int32_t>(U8(o, 2), 63);
    // After the 16-bit length and the cell count come count + 1 boundaries. If they do not fit,
    // the record is left wholly as it was, so the count never goes without its boundaries.
    if (o.size() < 3 + 2 * static_cast<size_t>(count + 1)) return;
    v[wpCellCount] = count;
    for (int32_t i = 0; i <= count; ++i)
        v[wpBoundaries + i] = S16(o, 3 + 2 * static_cast<size_t>(i));
    const size_t tcSize = Word97 ? 20 : 10;
    size_t at = 3 + 2 * static_cast<size_t>(count + 1);
    // The file may hold fewer cell records than cells. The loop ends at the first that is not
    // complete, and the cells from there on keep the values they had.
    for (int32_t c = 0; c < count && at + tcSize <= o.size(); ++c, at += tcSize) {
        int32_t* cell = CellValues(pap, c);
        const uint16_t flags = U16(o, at);
        // fFirstMerged and fMerged, in both layouts
        pap.V[wpCellJoin + c] = (flags & 1) ? 2 : (flags & 2) ? 1 : 0;
        if (Word97) {
            // Bits 5 and 6 describe the vertical merge, 7 and 8 the vertical alignment: 0x0060 is
            // the first cell of a vertical merge with alignment 0. The side-by-side merge in bits
            // 0 and 1 is kept apart in wpCellJoin.
            cell[wcMerged] = (flags >> 5) & 1;
            cell[wcMergeFirst] = (flags >> 6) & 1;
            cell[wcVerticalAlign] = (flags >> 7) & 3;
            // Compares the top two bits together, so it holds when bit 14 is set and bit 15 is
            // not.
            cell[wcRelative] = (flags >> 14) == 1 ? 1 : 0;
            for (int32_t k = 0; k < 4; ++k)
                BorderFrom80(U32(o, at + 4 + 4 * k), cell + wcTop + 6 * k);
        } else {
            for (int32_t k = 0; k < 4; ++k)
                BorderFromOld(U16(o, at + 2 + 2 * k), cell + wcTop + 6 * k);
        }
    }
}

void TWordSprms::ChangeTabs(std::span<const uint8_t> o, bool tolerance, TWordPapRecord& pap) {
    // Stops live in a registry outside the record, which holds just an index. Both callbacks are
    // needed, one to read the current stops and one to store the changed set.
    if (!RegisterTabs || !TabsOf) return;
    // The change applies to the stops inherited so far; -1 asks for those of a record that has
    // none set.
    std::vector<int32_t> stops = TabsOf(pap.V[paTabs] == UNDEFINED_VALUE ? -1 : pap.V[paTabs]);
    size_t at = 1; // after the length byte
    const size_t deletions = U8(o, at++);
    // Returning here, or at the check of the additions, leaves paTabs untouched, so a damaged
    // operand changes nothing, not even its deletions.
    if (at + deletions * (tolerance ? 4 : 2) > o.size()) return;
    for (size_t i = 0; i < deletions; ++i) {
        const int32_t position = S16(o, at + 2 * i);
        // Positions come first and the distances after all of them, not in pairs. With position
        // 720 and distance 25, stops from 695 to 745 go; without tolerance the position must match
        // exactly.
        const int32_t near = tolerance ? S16(o, at + 2 * deletions + 2 * i) : 0;
        std::erase_if(stops, [&](int32_t s) {
            // The low 24 bits of a stop are its position; alignment and leader lie above them and
            // must be masked off before comparing.
            const int32_t p = s & 0xFFFFFF;
            return p >= position - near && p <= position + near;
        });
    }
    at += deletions * (tolerance ? 4 : 2);
    const size_t additions = U8(o, at++);
    if (at + additions * 3 > o.size()) return;
    for (size_t i = 0; i < additions; ++i) {
        const int32_t position = S16(o, at + 2 * i);
        const uint8_t descriptor = U8(o, at + 2 * additions + i);
        // A negative position would set the high bits that hold alignment and leader, so it cannot
        // be stored as a stop.
        if ((descriptor & 7) == 6 || position < 0) continue;
        // An added stop replaces one at the same position, so positions stay unique. As deletions
        // are done first, a stop both deleted and added is kept.
        std::erase_if(stops, [&](int32_t s) { return (s & 0xFFFFFF) == position; });
        const int32_t alignment = (descriptor & 7) > 4 ? 0 : descriptor & 7;
        // With bit 0x20 set the leader is 3, and without it the shift gives at most 3, so the
        // packed value stays positive. Position 1440 with descriptor 0x0A has alignment 2 and
        // leader 1 and is stored as 0x120005A0.
        const int32_t leader = (descriptor & 0x20) ? 3 : (descriptor >> 3) & 7;
        stops.push_back(position | alignment << 24 | leader << 28);
    }
    std::sort(stops.begin(), stops.end(),
              [](int32_t a, int32_t b) { return (a & 0xFFFFFF) < (b & 0xFFFFFF); });
    pap.V[paTabs] = RegisterTabs(stops);
}

// ---- characters ----

void TWordSprms::ApplyChar(std::span<const uint8_t> grpprl, TWordChpRecord& chp) {
    // The record is not cleared first, so several lists can be laid over each other, the later
    // ones winning.
    Walk(grpprl, [&](uint16_t op, std::span<const uint8_t> operand) {
        if (Word97)
            CharSprm(op, operand, chp);
        else
            OldCharSprm(static_cast<uint8_t>(op), operand, chp);
    });
}

void TWordSprms::ApplyPic(std::span<const uint8_t> grpprl, std::array<uint16_t, 2>& scale) {
    // The scale keeps its old value when the list has no such modifier, so a caller that wants
    // "none" must reset it beforehand.
    Walk(grpprl, [&](uint16_t op, std::span<const uint8_t> o) {
        // after the operand's length byte: horizontal, then vertical
        if ((Word97 && op == 0xCE01) || (!Word97 && op == 120)) scale = {U16(o, 1), U16(o, 3)};
    });
}

void TWordSprms::CharSprm(uint16_t op, std::span<const uint8_t> o, TWordChpRecord& chp) {
    auto& v = chp.V;
    static constexpr int32_t kToggles[7] = {cfBold,   cfItalic,    cfStrike, cfOutline,
                                            cfShadow, cfSmallCaps, cfAllCaps};
    // Seven opcodes in a row, in the order of kToggles: 0x0836 is index 1, cfItalic.
    if (op >= 0x0835 && op <= 0x083B) {
        Toggle(v[kToggles[op - 0x0835]], o[0]);
        return;
    }
    switch (op) {
    case 0x0800:
        v[wcDeleted] = o[0];
        break;
    case 0x0806:
        v[wcData] = o[0];
        break;
    case 0x080A:
        v[wcOle] = o[0];
        break;
    case 0x0854:
        Toggle(v[cfEngrave], o[0]);
        break;
    case 0x0855:
        v[wcSpecial] = o[0];
        break;
    case 0x0856:
        v[wcObject] = o[0];
        break;
    case 0x0858:
        Toggle(v[cfEmboss], o[0]);
        break;
    case 0x286F:
        v[wcFontHint] = o[0];
        break;
    case 0x2A0C:
        v[cfHighlight] = WordIndexColor(o[0] & 31);
        break;
    case 0x2A3E:
        v[cfUnderline] = o[0] <= 27 ? o[0] : 1;
        break;
    case 0x2A42:
        v[cfColor] = WordIndexColor(o[0]);
        break;
    case 0x2A48:
        v[cfVertPos] = std::min<int32_t>(o[0], 2);
        break;
    case 0x2A53:
        Toggle(v[cfDoubleStrike], o[0]);
        break;
    case 0x4845:
        // Halved towards zero: 7 becomes 3 and -7 becomes -3.
        v[cfPosition] = S16(o, 0) / 2;
        break;
    case 0x484B:
        v[cfKerning] = U16(o, 0);
        break;
    case 0x4852:
        // A scale outside 1 to 600 is ignored and the earlier one stays.
        if (U16(o, 0) >= 1 && U16(o, 0) <= 600) v[cfScale] = U16(o, 0);
        break;
    case 0x486D:
        v[cfLanguage] = U16(o, 0);
        break;
    case 0x4A30:
        // The file's own style number is stored here, unlike paStyle, which goes through
        // StyleIndex. It has to be mapped before it is used as a document style.
        v[cfCharStyle] = U16(o, 0);
        break;
    case 0x4A43:
        v[cfSize] = U16(o, 0);
        break;
    case 0x4A4F:
        v[cfFont] = FontOf(U16(o, 0));
        break;
    case 0x4A50:
        v[wcEastAsianFont] = FontOf(U16(o, 0));
        break;
    case 0x680E:
        v[wcObjectLocation] = static_cast<int32_t>(U32(o, 0));
        break;
    case 0x6870:
        v[cfColor] = static_cast<int32_t>(U32(o, 0) & 0xFFFFFF);
        // Tested on all 32 bits, since the mask above turns the automatic colour into 0, which is
        // black.
        if (U32(o, 0) == 0xFF000000) v[cfColor] = AUTOMATIC_COLOR;
        break;
    case 0x6877:
        v[cfUnderlineColor] = static_cast<int32_t>(U32(o, 0));
        break;
    case 0x6A03:
        v[wcPictureLocation] = static_cast<int32_t>(U32(o, 0));
        // A picture location makes the run special by itself, without a separate 0x0855.
        v[wcSpecial] = 1;
        break;
    case 0x6A09: {
        v[wcSymbol] = static_cast<int32_t>(U32(o, 0));
        // The low 16 bits are the font's number in the file, the high 16 the character. The packed
        // value keeps the file's number; cfFont gets the mapped font, and stays as it was if the
        // map does not have the number.
        const int32_t font = U16(o, 0);
        if (FontMap && static_cast<size_t>(font) < FontMap->size()) v[cfFont] = FontOf(font);
        v[wcSpecial] = 1;
        break;
    }
    case 0x8840:
        v[cfSpacing] = S16(o, 0);
        break;
    case 0xCA71:
        // Shading becomes a highlight just when it is a plain fill: automatic pattern colour and
        // pattern 0. The background colour is then the highlight. A short operand reads as zeros
        // and fails the test.
        if (U32(o, 1) == 0xFF000000 && U16(o, 9) == 0)
            v[cfHighlight] = static_cast<int32_t>(U32(o, 5));
        break;
    default:
        break;
    }
}

void TWordSprms::OldCharSprm(uint8_t op, std::span<const uint8_t> o, TWordChpRecord& chp) {
    auto& v = chp.V;
    static constexpr int32_t kToggles[7] = {cfBold,   cfItalic,    cfStrike, cfOutline,
                                            cfShadow, cfSmallCaps, cfAllCaps};
    // The same seven toggles in the same order as in CharSprm, under consecutive one-byte opcodes.
    if (op >= 85 && op <= 91) {
        Toggle(v[kToggles[op - 85]], U8(o, 0));
        return;
    }
    switch (op) {
    case 65:
        v[wcDeleted] = U8(o, 0);
        break;
    case 68:
        // Offset 1 skips the length byte, which the Word 97 form of this modifier does not have.
        v[wcPictureLocation] = static_cast<int32_t>(U32(o, 1));
        v[wcSpecial] = 1;
        break;
    case 71:
        v[wcData] = U8(o, 0);
        break;
    case 74: {
        const int32_t font = U16(o, 1);
        // Packed as in the Word 97 form, font below and character above, so both read alike later:
        // font 3 with character 0xB7 gives 0x00B70003.
        v[wcSymbol] = font | U8(o, 3) << 16;
        if (FontMap && static_cast<size_t>(font) < FontMap->size()) v[cfFont] = FontOf(font);
        v[wcSpecial] = 1;
        break;
    }
    case 75:
        v[wcOle] = U8(o, 0);
        break;
    case 80:
        v[cfCharStyle] = U16(o, 0);
        break;
    case 93:
        v[cfFont] = FontOf(U16(o, 0));
        break;
    case 94:
        v[cfUnderline] = U8(o, 0) <= 27 ? U8(o, 0) : 1;
        break;
    case 96:
        v[cfSpacing] = S16(o, 0);
        break;
    case 97:
        v[cfLanguage] = U16(o, 0);
        break;
    case 98:
        v[cfColor] = WordIndexColor(U8(o, 0));
        break;
    case 99:
        v[cfSize] = U16(o, 0);
        break;
    case 101:
        v[cfPosition] = S16(o, 0) / 2;
        break;
    case 104:
        v[cfVertPos] = std::min<int32_t>(U8(o, 0), 2);
        break;
    case 107:
        v[cfKerning] = U16(o, 0);
        break;
    case 117:
        v[wcSpecial] = U8(o, 0);
        break;
    case 118:
        v[wcObject] = U8(o, 0);
        break;
    default:
        break;
    }
}

// Run this after the run's modifiers have been applied, because Toggle needs the raw 129 to cancel
// a second one. 128 takes the style's value and 129 its opposite; a plain 0 or 1 and an undefined
// value pass through.
void ResolveToggles(TWordChpRecord& chp, const TCharFormat& style) {
    for (int32_t w : {cfBold, cfItalic, cfStrike, cfDoubleStrike, cfSmallCaps, cfAllCaps, cfShadow,
                      cfOutline, cfEmboss, cfEngrave}) {
        int32_t& value = chp.V[w];
        // A style that says nothing counts as off, so 129 over it switches the property on; over a
        // bold style it gives 0.
        const int32_t base = style[w] == UNDEFINED_VALUE ? 0 : style[w];
        if (value == 128) value = base;
        if (value == 129) value = base == 0 ? 1 : 0;
    }
}

// ---- sections ----

void TWordSprms::ApplySect(std::span<const uint8_t> grpprl, TWordSepRecord& sep) {
    Walk(grpprl, [&](uint16_t op, std::span<const uint8_t> operand) {
        if (Word97)
            SectSprm(op, operand, sep);
        else
            OldSectSprm(static_cast<uint8_t>(op), operand, sep);
    });
}

void TWordSprms::SectSprm(uint16_t op, std::span<const uint8_t> o, TWordSepRecord& sep) {
    auto& v = sep.V;
    switch (op) {
    case 0xF203:
        // Byte 0 is the column's index and the width follows it. Indexes from 64 up are ignored.
        if (U8(o, 0) < 64) sep.ColumnWidth[U8(o, 0)] = U16(o, 1);
        break;
    case 0xF204:
        if (U8(o, 0) < 64) sep.ColumnSpacing[U8(o, 0)] = U16(o, 1);
        break;
    case 0x3005:
        v[wsEvenColumns] = o[0];
        break;
    case 0x3009:
        v[wsBreakKind] = o[0];
        break;
    case 0x300A:
        v[wsTitlePage] = o[0];
        break;
    case 0x500B:
        // The file stores one less than the number of columns: 0 means one column, 1 means two.
        v[wsColumns] = U16(o, 0) + 1;
        break;
    case 0x900C:
        v[wsColumnSpacing] = S16(o, 0);
        break;
    case 0x300E:
        v[wsPageNumberFormat] = o[0];
        break;
    case 0x3011:
        v[wsPageNumberRestart] = o[0];
        break;
    case 0x3012:
        v[wsEndnotesHere] = o[0];
        break;
    case 0x3014:
        v[wsHeaderFlags] = o[0];
        break;
    case 0xB017:
        v[wsHeader] = U16(o, 0);
        break;
    case 0xB018:
        v[wsFooter] = U16(o, 0);
        break;
    case 0x3019:
        v[wsLineBetween] = o[0];
        break;
    case 0x501C:
        v[wsPageNumberStart] = U16(o, 0);
        break;
    case 0x301D:
        v[wsOrientation] = o[0];
        break;
    case 0xB01F:
        v[wsPageWidth] = U16(o, 0);
        break;
    case 0xB020:
        v[wsPageHeight] = U16(o, 0);
        break;
    case 0xB021:
        v[wsLeft] = U16(o, 0);
        break;
    case 0xB022:
        v[wsRight] = U16(o, 0);
        break;
    case 0x9023:
        // The sign is dropped, so -1440 and 1440 give the same margin.
        v[wsTop] = std::abs(S16(o, 0));
        break;
    case 0x9024:
        v[wsBottom] = std::abs(S16(o, 0));
        break;
    default:
        break;
    }
}

// Fills the same slots as SectSprm from the one-byte opcodes, so the section code after it does
// not depend on the layout.
void TWordSprms::OldSectSprm(uint8_t op, std::span<const uint8_t> o, TWordSepRecord& sep) {
    auto& v = sep.V;
    switch (op) {
    case 136:
        if (U8(o, 0) < 64) sep.ColumnWidth[U8(o, 0)] = U16(o, 1);
        break;
    case 137:
        if (U8(o, 0) < 64) sep.ColumnSpacing[U8(o, 0)] = U16(o, 1);
        break;
    case 138:
        v[wsEvenColumns] = U8(o, 0);
        break;
    case 142:
        v[wsBreakKind] = U8(o, 0);
        break;
    case 143:
        v[wsTitlePage] = U8(o, 0);
        break;
    case 144:
        // Also stored as one less than the real number of columns.
        v[wsColumns] = U16(o, 0) + 1;
        break;
    case 145:
        v[wsColumnSpacing] = S16(o, 0);
        break;
    case 147:
        v[wsPageNumberFormat] = U8(o, 0);
        break;
    case 150:
        v[wsPageNumberRestart] = U8(o, 0);
        break;
    case 151:
        v[wsEndnotesHere] = U8(o, 0);
        break;
    case 153:
        v[wsHeaderFlags] = U8(o, 0);
        break;
    case 156:
        v[wsHeader] = U16(o, 0);
        break;
    case 157:
        v[wsFooter] = U16(o, 0);
        break;
    case 158:
        v[wsLineBetween] = U8(o, 0);
        break;
    case 161:
        v[wsPageNumberStart] = U16(o, 0);
        break;
    case 162:
        v[wsOrientation] = U8(o, 0);
        break;
    case 164:
        v[wsPageWidth] = U16(o, 0);
        break;
    case 165:
        v[wsPageHeight] = U16(o, 0);
        break;
    case 166:
        v[wsLeft] = U16(o, 0);
        break;
    case 167:
        v[wsRight] = U16(o, 0);
        break;
    case 168:
        v[wsTop] = std::abs(S16(o, 0));
        break;
    case 169:
        v[wsBottom] = std::abs(S16(o, 0));
        break;
    default:
        break;
    }
}

} // namespace vel
