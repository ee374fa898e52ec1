// The Word 97-2003 writer's text pass: the characters of the range into WordDocument as one
// piece (8-bit or UTF-16 for the whole file), the character and paragraph property lists
// (sprms) of its runs and paragraphs, their 512-byte property pages and bin tables, and the
// table row properties of the paragraphs that end rows.

#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/BorderRec.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/readers/word/WordTables.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/word/WordWriterImpl.h"
#include "platform/text/CodePage.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

void Sprm8(TWordBytes& s, uint32_t code, int32_t value) {
    Add16(s, code);
    Add8(s, static_cast<uint32_t>(value));
}
void Sprm16(TWordBytes& s, uint32_t code, int32_t value) {
    Add16(s, code);
    Add16(s, static_cast<uint32_t>(Clamp16(value)));
}
void Sprm32(TWordBytes& s, uint32_t code, int32_t value) {
    Add16(s, code);
    Add32(s, static_cast<uint32_t>(value));
}

constexpr uint32_t kHighlightExcluded = 0xFFFFFF;

// The byte of a highlight index, or -1 when the colour is none of the sixteen.
int32_t HighlightIndex(int32_t color) {
    if (color == AUTOMATIC_COLOR) return 0;
    const int32_t index = ColorToHighlightIndex(static_cast<uint32_t>(color), kHighlightExcluded);
    return HighlightColor(index) == static_cast<uint32_t>(color & 0xFFFFFF) ? index : -1;
}

// A border in full: its colour, width in eighths of a point, line and no spacing.
void AddFullBorder(TWordBytes& s, const TBorderRec& b) {
    if (b.Style == 255) {
        Add32(s, 0);
        Add32(s, 0xFFFFFFFF);
        return;
    }
    Add32(s, static_cast<uint32_t>(b.Color));
    Add8(s, static_cast<uint32_t>(std::clamp(b.Width * 8 / 20, 0, 255)));
    Add8(s, static_cast<uint32_t>(std::clamp(b.Style, 0, 254)));
    Add16(s, 0);
}

// A 16-bit operand of a space before or after: -20 is automatic.
void SpaceSprms(TWordBytes& s, uint32_t code, uint32_t autoCode, int32_t value) {
    const bool automatic = value == -20;
    Sprm16(s, code, automatic ? 280 : value);
    Sprm8(s, autoCode, automatic ? 1 : 0);
}

} // namespace

// ---- character and paragraph sprms ----

void TWordWriter::BuildChpx(const TCharFormat& f, TWordBytes& s) const {
    s.clear();
    if (NoteRefMode) Sprm16(s, 0x4A30, 11 + NoteRefKind);
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        const int32_t v = f[w];
        if (!IsSet(v)) continue;
        switch (w) {
        case cfFont:
            Sprm16(s, 0x4A4F, FontNumber(v));
            Sprm16(s, 0x4A51, FontNumber(v));
            break;
        case cfSize:
            // One size for every script, as this program shows the text: right-to-left and
            // other complex scripts take theirs from a size of their own elsewhere.
            Sprm16(s, 0x4A43, v);
            Sprm16(s, 0x4A61, v);
            break;
        case cfBold:
            Sprm8(s, 0x0835, v);
            break;
        case cfItalic:
            Sprm8(s, 0x0836, v);
            break;
        case cfStrike:
            Sprm8(s, 0x0837, v);
            break;
        case cfDoubleStrike:
            Sprm8(s, 0x2A53, v);
            break;
        case cfUnderline:
            Sprm8(s, 0x2A3E, v);
            break;
        case cfUnderlineColor:
            Sprm32(s, 0x6877, v);
            break;
        case cfCharStyle:
            break;
        case cfSmallCaps:
            Sprm8(s, 0x083A, v);
            break;
        case cfAllCaps:
            Sprm8(s, 0x083B, v);
            break;
        case cfShadow:
            Sprm8(s, 0x0839, v);
            break;
        case cfOutline:
            Sprm8(s, 0x0838, v);
            break;
        case cfEmboss:
            Sprm8(s, 0x0858, v);
            break;
        case cfEngrave:
            Sprm8(s, 0x0854, v);
            break;
        case cfColor:
            Sprm8(s, 0x2A42,
                  v == AUTOMATIC_COLOR
                      ? 0
                      : ColorToHighlightIndex(static_cast<uint32_t>(v), 0x80000000u));
            Sprm32(s, 0x6870, v);
            break;
        case cfHighlight: {
            const int32_t index = HighlightIndex(v);
            if (index >= 0) {
                Sprm8(s, 0x2A0C, index);
            } else {
                Add16(s, 0xCA71);
                Add8(s, 10);
                Add32(s, 0xFF000000);
                Add32(s, static_cast<uint32_t>(v));
                Add16(s, 0);
            }
            break;
        }
        case cfVertPos:
            Sprm8(s, 0x2A48, v);
            break;
        case cfScale:
            Sprm16(s, 0x4852, v);
            break;
        case cfSpacing:
            Sprm16(s, 0x8840, v);
            break;
        case cfPosition:
            Sprm16(s, 0x4845, Clamp16(v) * 2);
            break;
        case cfKerning:
            Sprm16(s, 0x484B, v);
            break;
        case cfLanguage:
            Sprm16(s, 0x486D, v);
            Sprm16(s, 0x4873, v);
            break;
        default:
            break;
        }
    }
}

void TWordWriter::BuildPapx(const TParFormat& f, TWordBytes& s, bool inStyle,
                            bool rightToLeft) const {
    s.clear();
    Add16(s, static_cast<uint32_t>(IsSet(f[paStyle]) ? Istd(f[paStyle]) : 0));
    // Before the alignment, for readers that take it as seen from the side the paragraph
    // starts at.
    if (rightToLeft) Sprm8(s, 0x2441, 1);
    const TStyle* style = StyleAt(IsSet(f[paStyle]) ? f[paStyle] : 0);
    // The list first: the level's indents it brings give way to the paragraph's own after it.
    // Its level comes before it, for readers that take the level's format when they meet
    // the list.
    if (IsSet(f[paListLevel])) Sprm8(s, 0x260A, std::clamp(f[paListLevel], 0, 8));
    if (IsSet(f[paList])) {
        const int32_t number = f[paList] == 0 ? 0 : ListSaveNumber(f[paList]);
        if (f[paList] == 0 || number > 0) Sprm16(s, 0x460B, number);
    }
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
        const int32_t v = f[w];
        if (w == paTabs) {
            // a paragraph without stops of its own under a style with stops takes them out
            const bool styleTabs = !inStyle && IsSet(f[paStyle]) && StyleHasTabs(f[paStyle]);
            if ((IsSet(v) && v != -1) || styleTabs) {
                Add16(s, 0xC60D);
                BuildTabsOperand(f, s, inStyle);
            }
            continue;
        }
        if (!IsSet(v) || w == paList || w == paListLevel) continue;
        switch (w) {
        case paFirstIndent:
            Sprm16(s, 0x8411, v);
            Sprm16(s, 0x8460, v);
            break;
        case paLeftIndent:
            Sprm16(s, 0x840F, v);
            Sprm16(s, 0x845E, v);
            break;
        case paLineSpacing:
            Add16(s, 0x6412);
            Add16(s, static_cast<uint32_t>(Clamp16(v)));
            Add16(s, static_cast<uint32_t>(
                         IsSet(f[paLineSpacingMultiple]) ? f[paLineSpacingMultiple] & 0xFFFF : 1));
            break;
        case paRightIndent:
            Sprm16(s, 0x840E, v);
            Sprm16(s, 0x845D, v);
            break;
        case paAlignment:
            // The older alignment names the side of the page; the newer one, as the model
            // does, the side the paragraph starts at.
            Sprm8(s, 0x2403, rightToLeft && (v == 0 || v == 2) ? 2 - v : v);
            Sprm8(s, 0x2461, v);
            break;
        case paKeepWithNext:
            Sprm8(s, 0x2406, v);
            break;
        case paKeepTogether:
            Sprm8(s, 0x2405, v);
            break;
        case paPageBreakBefore:
            Sprm8(s, 0x2407, v);
            break;
        case paWidowControl:
            Sprm8(s, 0x2431, v);
            break;
        case paNoHyphenation:
            Sprm8(s, 0x242A, v);
            break;
        case paSpaceBefore:
            SpaceSprms(s, 0xA413, 0x245B, v);
            break;
        case paSpaceAfter:
            SpaceSprms(s, 0xA414, 0x245C, v);
            break;
        case paContextualSpacing:
            Sprm8(s, 0x246D, v);
            break;
        case paOutlineLevel:
            if (!style || !style->IsHeading()) Sprm8(s, 0x2640, v);
            break;
        case paInTable:
            // Only a paragraph in a table says so, with the table's depth beside: readers
            // take a paragraph that says it is in none for the start of the table's first
            // cell.
            if (Ctx.WholeTableRows && v == 1) {
                Sprm8(s, 0x2416, 1);
                if (!inStyle) Sprm32(s, 0x6649, 1);
            }
            break;
        default:
            break;
        }
    }
}

// Deleted stops, then added ones, for a paragraph against its style or for a style against
// its bases. The length byte holds 255 at most: only the stops that fit are written.
void TWordWriter::BuildTabsOperand(const TParFormat& f, TWordBytes& s, bool inStyle) const {
    TTabManager* tabs = TabManager();
    auto table = [&](int32_t index) -> const TTabTable* {
        return tabs && IsSet(index) ? tabs->Table(index) : nullptr;
    };
    const TTabTable* own = table(f[paTabs]);
    std::vector<int32_t> deleted;
    std::vector<int32_t> added;
    const TStyle* style = StyleAt(IsSet(f[paStyle]) ? f[paStyle] : 0);
    if (inStyle) {
        for (const TStyle* base = style ? StyleAt(style->BaseStyle) : nullptr; base;) {
            if (const TTabTable* t = table(base->ParFormat[paTabs]))
                for (const int32_t stop : t->Stops())
                    if (std::find(deleted.begin(), deleted.end(), TabPosition(stop)) ==
                        deleted.end())
                        deleted.push_back(TabPosition(stop));
            const TStyle* next = StyleAt(base->BaseStyle);
            if (next == base || deleted.size() > 64) break;
            base = next;
        }
        if (own) added = own->Stops();
    } else {
        TParFormat resolved;
        if (style) style->ResolveFormat(nullptr, &resolved, 1);
        const TTabTable* styleTabs = style ? table(resolved[paTabs]) : nullptr;
        if (styleTabs)
            for (const int32_t stop : styleTabs->Stops())
                if (!own || !own->HasTabAt(TabPosition(stop))) deleted.push_back(TabPosition(stop));
        if (own)
            for (const int32_t stop : own->Stops())
                if (!styleTabs || !styleTabs->HasTabAt(TabPosition(stop))) added.push_back(stop);
    }
    // 1 + 2 per deletion + 1 + 3 per addition must stay within 255
    const size_t maxDeleted = std::min<size_t>(deleted.size(), 126);
    deleted.resize(maxDeleted);
    const size_t room = (255 - 2 - 2 * maxDeleted) / 3;
    if (added.size() > room) added.resize(room);
    TWordBytes op;
    Add8(op, static_cast<uint32_t>(deleted.size()));
    for (const int32_t position : deleted)
        Add16(op, static_cast<uint32_t>(Clamp16(position)));
    Add8(op, static_cast<uint32_t>(added.size()));
    for (const int32_t stop : added)
        Add16(op, static_cast<uint32_t>(Clamp16(TabPosition(stop))));
    for (const int32_t stop : added) {
        int32_t position, alignment, leader;
        UnpackTabStop(stop, position, alignment, leader);
        Add8(op, static_cast<uint32_t>((alignment & 7) | (leader & 0x1F) << 3));
    }
    Add8(s, static_cast<uint32_t>(std::min<size_t>(255, op.size())));
    s.insert(s.end(), op.begin(), op.end());
}

void TWordWriter::MoveHugePapx(TWordBytes& list) {
    if (list.size() <= 480) return;
    uint32_t at = 0;
    bool found = false;
    for (size_t i = HugePapxCopies.size(); i-- > 0;) {
        const TWordBytes& copy = HugePapxCopies[i];
        if (copy.size() == list.size() &&
            std::equal(copy.begin() + 2, copy.end(), list.begin() + 2)) {
            at = HugePapxOffsets[i];
            found = true;
            break;
        }
    }
    if (!found) {
        HugePapxCopies.push_back(list);
        at = DataPos();
        HugePapxOffsets.push_back(at);
        TWordBytes data;
        Add16(data, static_cast<uint32_t>(list.size() - 2));
        data.insert(data.end(), list.begin() + 2, list.end());
        DataWrite(data.data(), data.size());
    }
    list.resize(2);
    Sprm32(list, 0x6646, static_cast<int32_t>(at));
}

// ---- property pages ----

void InitFkpPage(TFkpPage& page, bool paragraphs) {
    page.Bytes.fill(0);
    page.Paragraphs = paragraphs;
    page.Free = paragraphs ? 510 : 511;
    page.Lowest = paragraphs ? 510 : 511;
}

namespace {

// Stores an entry in a page: the FC pair (or the end FC) and its offset byte, entry bytes
// wide (1 for characters, 13 for paragraphs).
void AddPageEntry(TFkpPage& page, uint32_t start, uint32_t end, uint8_t offsetByte, int32_t entry) {
    uint8_t* b = page.Bytes.data();
    const int32_t n = page.Count();
    if (n > 0) {
        // the entries move up by one FC
        std::memmove(b + 4 * (n + 2), b + 4 * (n + 1), static_cast<size_t>(n * entry));
        Put32At(b + 4 * (n + 1), end);
        b[4 * (n + 2) + n * entry] = offsetByte;
        page.Free -= 4 + entry;
    } else {
        Put32At(b, start);
        Put32At(b + 4, end);
        b[8] = offsetByte;
        page.Free -= 8 + entry;
    }
    b[511] = static_cast<uint8_t>(n + 1);
}

// The offset byte of an entry of the page whose stored list equals `stored`, or 0.
uint8_t FindStoredList(const TFkpPage& page, const TWordBytes& stored, int32_t entry) {
    const uint8_t* b = page.Bytes.data();
    const int32_t n = page.Count();
    for (int32_t i = n; i-- > 0;) {
        const uint8_t offset = b[4 * (n + 1) + i * entry];
        if (offset == 0) continue;
        const size_t at = size_t{offset} * 2;
        if (at + stored.size() <= 511 && std::memcmp(b + at, stored.data(), stored.size()) == 0)
            return offset;
    }
    return 0;
}

} // namespace

void TWordTextWriter::AddChpxEntry(uint32_t start, uint32_t end, const TWordBytes& list) {
    TWordBytes stored;
    if (!list.empty()) {
        stored.push_back(static_cast<uint8_t>(list.size()));
        stored.insert(stored.end(), list.begin(), list.end());
    }
    TFkpPage& page = charPage_;
    uint8_t offset = 0;
    if (!list.empty() && page.Count() > 0 && page.Free >= 5)
        offset = FindStoredList(page, stored, 1);
    if (offset == 0 && !list.empty()) {
        int32_t at = page.Lowest - static_cast<int32_t>(stored.size());
        at &= ~1;
        const int32_t room = page.Lowest - at;
        if (page.Count() > 0 && page.Free < 5 + room) {
            w_.CharPages.push_back(page);
            InitFkpPage(page, false);
            at = (page.Lowest - static_cast<int32_t>(stored.size())) & ~1;
        }
        std::memcpy(page.Bytes.data() + at, stored.data(), stored.size());
        page.Free -= page.Lowest - at;
        page.Lowest = at;
        offset = static_cast<uint8_t>(at / 2);
    } else if (offset == 0 && page.Count() > 0 && page.Free < 5) {
        w_.CharPages.push_back(page);
        InitFkpPage(page, false);
    }
    AddPageEntry(page, start, end, offset, 1);
}

void TWordTextWriter::AddPapxEntry(uint32_t start, uint32_t end, const TWordBytes& list) {
    TWordBytes stored = {0, static_cast<uint8_t>((list.size() + 1) / 2)};
    stored.insert(stored.end(), list.begin(), list.end());
    if (stored.size() % 2) stored.push_back(0);
    TFkpPage& page = parPage_;
    uint8_t offset = 0;
    if (page.Count() > 0 && page.Free >= 17) offset = FindStoredList(page, stored, 13);
    if (offset == 0) {
        int32_t at = (page.Lowest - static_cast<int32_t>(stored.size())) & ~1;
        if (page.Count() > 0 && page.Free < 17 + (page.Lowest - at)) {
            w_.ParPages.push_back(page);
            InitFkpPage(page, true);
            at = (page.Lowest - static_cast<int32_t>(stored.size())) & ~1;
        }
        std::memcpy(page.Bytes.data() + at, stored.data(), stored.size());
        page.Free -= page.Lowest - at;
        page.Lowest = at;
        offset = static_cast<uint8_t>(at / 2);
    }
    AddPageEntry(page, start, end, offset, 13);
}

uint32_t TWordWriter::WriteFkps(const std::vector<TFkpPage>& pages, size_t fcOffset) {
    main_.AlignPage();
    const uint32_t first = MainPos() / 512;
    TWordBytes bin;
    if (!pages.empty())
        Add32(bin, pages.front().Bytes[0] | pages.front().Bytes[1] << 8 |
                       pages.front().Bytes[2] << 16 |
                       static_cast<uint32_t>(pages.front().Bytes[3]) << 24);
    for (const TFkpPage& page : pages) {
        MainWrite(page.Bytes.data(), page.Bytes.size());
        const uint8_t* last = page.Bytes.data() + 4 * page.Count();
        Add32(bin, last[0] | last[1] << 8 | last[2] << 16 | static_cast<uint32_t>(last[3]) << 24);
    }
    for (size_t i = 0; i < pages.size(); ++i)
        Add32(bin, first + static_cast<uint32_t>(i));
    const uint32_t start = TablePos();
    TableWriteMemory(bin);
    SetFibPart(fcOffset, start);
    return static_cast<uint32_t>(pages.size());
}

void TWordWriter::WriteTextTables() {
    SetFib32(0x74, WriteFkps(CharPages, 0xFA));
    SetFib32(0x80, WriteFkps(ParPages, 0x102));
    TFkpPage lvc;
    InitFkpPage(lvc, false);
    Put32At(lvc.Bytes.data(), 0x600);
    Put32At(lvc.Bytes.data() + 4, FcMac);
    lvc.Bytes[8] = 0xFE;
    lvc.Bytes[508] = 2;
    lvc.Bytes[509] = 1;
    lvc.Bytes[510] = 1;
    lvc.Bytes[511] = 1;
    SetFib32(0x8C, WriteFkps({lvc}, 0x34A));
    WriteSections();
}

// ---- the text ----

bool TWordWriter::NeedsUnicodeText() const {
    for (const auto& field : Doc.Fields)
        for (const char16_t c : field->Instruction)
            if (c > 127) return true;
    const uint32_t defaultPage = FontCodePage(DefaultCharFormat[cfFont]);
    for (int32_t p = 0; p < Doc.ParagraphCount(); ++p) {
        const TPar& par = *Doc.GetParagraph(p);
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        uint32_t page = defaultPage;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                if (b[o] >= 0x80 && (page != 1252 || b[o] == 0x80)) return true;
                ++o;
                continue;
            }
            if (o + RECORD_SIZE > size) break;
            const uint8_t code = RecordCode(b + o);
            const int32_t value = RecordValue(b + o);
            if (code == cfFont) page = FontCodePage(value);
            if (code == ccWideChar) return true;
            if (code == ccSpecialChar &&
                ((value & 0xFF) == scEnSpace || (value & 0xFF) == scEmSpace ||
                 (value & 0xFF) == scQuarterEmSpace))
                return true;
            o += RECORD_SIZE;
        }
    }
    return false;
}

void TWordWriter::WriteText() {
    Unicode = NeedsUnicodeText();
    SetFib32(0x18, 0x600);
    FcMac = 0x600;
    MainSeek(0x600);
    TWordTextWriter text(*this);
    // The own bookmarks go into the range's last paragraph, or, when that is in a table (or
    // is the empty one after a table), into the last one before it that is not: the reader
    // takes their pictures out of the text again, which it cannot do inside a table.
    const TDocRange& range = Ctx.Options.Range;
    for (int32_t p = std::min(range.End.Par, Doc.ParagraphCount() - 1);
         p >= std::max(range.Start.Par, 0); --p) {
        const TPar& par = *Doc.GetParagraph(p);
        const int32_t inTable = par.Format[paInTable];
        if (par.CharCount() == 0 || (inTable != 0 && inTable != UNDEFINED_VALUE)) continue;
        text.OwnBookmarksPar = p;
        break;
    }
    text.OwnBookmarksPending = true;
    CcpText = text.WriteRange(Ctx.Options.Range);
    text.OwnBookmarksPending = false;
    // The main text ends with a paragraph mark: after a table's last row readers would
    // otherwise make up a paragraph of their own, in the table, a section break that ends
    // the last section but one would end the text, and a page break that ends the text
    // would be read as the end of the last section.
    for (int32_t p = std::min(range.End.Par, Doc.ParagraphCount() - 1);
         p >= std::max(range.Start.Par, 0); --p) {
        const TPar& par = *Doc.GetParagraph(p);
        const int32_t count = par.CharCount();
        if (count == 0) continue; // written as nothing
        const uint8_t end = par.Companion.Bytes()[count - 1];
        if ((end == scRowEnd && (p < range.End.Par || range.End.Offset >= count)) ||
            (end == scSectionBreak && p < range.End.Par) ||
            (end == scPageBreak && (p < range.End.Par || range.End.Offset >= count))) {
            text.PutPlainMark();
            ++CcpText;
        }
        break;
    }
    SetFib32(0x4C, CcpText);
    const TSection* last = Doc.GetSectionOfParagraph(Ctx.Options.Range.End.Par);
    Sections.emplace_back(CcpText, last ? last : Doc.Sections.front().get());
    // the stories in their order: footnotes, headers and footers, endnotes
    const uint32_t ccpFtn = text.WriteNotesStory(0);
    SetFib32(0x50, ccpFtn);
    const uint32_t ccpHdd = text.WriteHeaderStory();
    SetFib32(0x54, ccpHdd);
    const uint32_t ccpEdn = text.WriteNotesStory(1);
    SetFib32(0x60, ccpEdn);
    const uint32_t beyond = ccpFtn + ccpHdd + ccpEdn;
    // text beyond the main story ends with a paragraph mark of no story
    if (beyond > 0) text.PutPlainMark();
    text.FlushRun();
    text.FlushText();
    text.ClosePiece();
    text.FinishPages();
    WriteBookmarks(CcpText + (beyond > 0 ? beyond + 1 : 0));
    WriteFieldTable(FieldTables[0], 0x11A, CcpText);
    WriteFieldTable(FieldTables[1], 0x12A, ccpFtn);
    WriteFieldTable(FieldTables[2], 0x122, ccpHdd);
    WriteFieldTable(FieldTables[4], 0x21A, ccpEdn);
    SetFib32(0x1C, FcMac);
    MainSeek(FcMac);
    WriteTextTables();
}

TWordTextWriter::TWordTextWriter(TWordWriter& writer)
    : w_(writer), doc_(writer.Doc), textBuffer_(65536) {
    InitFkpPage(charPage_, false);
    InitFkpPage(parPage_, true);
}

uint32_t TWordTextWriter::Cp() const {
    const uint32_t bytes = w_.FcMac - 0x600;
    return w_.Unicode ? bytes / 2 : bytes;
}

void TWordTextWriter::ReserveText(size_t count) {
    if (fill_ + count > textBuffer_.size()) FlushText();
    if (count > textBuffer_.size()) textBuffer_.resize(count);
    if (w_.FcMac > UINT32_MAX / 2 - count) throw std::length_error("text too long");
}

void TWordTextWriter::FlushText() {
    w_.MainWrite(textBuffer_.data(), fill_);
    fill_ = 0;
}

void TWordTextWriter::PutChar(char16_t c) {
    const size_t n = w_.Unicode ? 2 : 1;
    ReserveText(n);
    textBuffer_[fill_++] = static_cast<uint8_t>(c);
    if (w_.Unicode) textBuffer_[fill_++] = static_cast<uint8_t>(c >> 8);
    w_.FcMac += static_cast<uint32_t>(n);
}

void TWordTextWriter::PutAnsiRun(std::string_view bytes) {
    if (!w_.Unicode) {
        ReserveText(bytes.size());
        std::memcpy(textBuffer_.data() + fill_, bytes.data(), bytes.size());
        fill_ += bytes.size();
        w_.FcMac += static_cast<uint32_t>(bytes.size());
        return;
    }
    for (const char16_t c : AnsiToWide(codePage_, bytes))
        PutChar(c);
}

void TWordTextWriter::PutWideString(std::u16string_view text) {
    if (w_.Unicode) {
        for (const char16_t c : text)
            PutChar(c);
        return;
    }
    for (const char c : WideToAnsi(1252, text))
        PutChar(static_cast<uint8_t>(c));
}

uint32_t TWordTextWriter::EncodePieceFc(uint32_t fc) const {
    return w_.Unicode ? fc : (fc * 2) | 0x40000000u;
}

void TWordTextWriter::ClosePiece() {
    if (pieceStartFc_ >= w_.FcMac) return;
    if (w_.CpList.empty()) {
        w_.CpList.push_back(0);
        w_.FcList.push_back(pieceStartFc_);
    }
    w_.CpList.push_back(Cp());
    w_.FcList.back() = EncodePieceFc(w_.FcList.back());
    w_.FcList.push_back(w_.FcMac);
}

void TWordTextWriter::FinishPages() {
    if (charPage_.Count() > 0) w_.CharPages.push_back(charPage_);
    if (parPage_.Count() > 0) w_.ParPages.push_back(parPage_);
}

// ---- runs ----

void TWordTextWriter::BuildRunChpx() {
    TCharFormat format = current_;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (format[w] == base_[w]) format[w] = UNDEFINED_VALUE;
    format[cfCharStyle] = UNDEFINED_VALUE;
    w_.BuildChpx(format, scratch_);
}

void TWordTextWriter::FlushRun() {
    if (runStartFc_ >= w_.FcMac) return;
    BuildRunChpx();
    AddChpxEntry(runStartFc_, w_.FcMac, scratch_);
    runStartFc_ = w_.FcMac;
}

// ---- ranges and paragraphs ----

uint32_t TWordTextWriter::WriteRange(const TDocRange& range) {
    range_ = range;
    const uint32_t before = Cp();
    const int32_t first = std::clamp(range.Start.Par, 0, doc_.ParagraphCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc_.ParagraphCount() - 1);
    w_.Ctx.ProgressParagraph = 0;
    for (int32_t p = first; p <= last;) {
        const int32_t style = doc_.GetParagraph(p)->Format[paStyle];
        int32_t q = p;
        while (q < last && doc_.GetParagraph(q + 1)->Format[paStyle] == style)
            ++q;
        WriteParagraphGroup(p, q, p == first ? range.Start.Offset : 0,
                            q == last ? range.End.Offset : -1);
        p = q + 1;
    }
    openFields_.clear();
    return Cp() - before;
}

// Each section written has six slots (even and odd header, even and odd footer, first page
// header and footer) after six for the note separators, which stay empty; an empty slot takes
// the previous section's. The story ends with a guard paragraph mark.
uint32_t TWordTextWriter::WriteHeaderStory() {
    if (!SameFragments(w_.Ctx.Options.Range, w_.Ctx.MainRange)) return 0;
    // a note separator that draws no line is an empty paragraph of its own; the others are
    // left to the reader's default line
    const bool separators = (doc_.NoteSeparators & 3) != 3;
    bool any = false;
    for (const auto& [cp, section] : w_.Sections)
        for (const TField* story : section->HeaderFooter)
            any |= story != nullptr;
    if (!separators && (!any || doc_.StoryCounts[3] <= 0)) return 0;
    const uint32_t base = Cp();
    Story = 2;
    StoryBaseCp = base;
    std::vector<uint32_t> cps;
    for (uint32_t k = 0; k < 6; ++k) {
        cps.push_back(Cp() - base);
        if (k < 2 && !(doc_.NoteSeparators & (1u << k))) {
            PutPlainMark();
            PutPlainMark();
        }
    }
    for (const auto& [cp, section] : w_.Sections) {
        for (TField* story : section->HeaderFooter) {
            cps.push_back(Cp() - base);
            TDocRange range;
            if (!story || !doc_.GetFieldRange(story, range)) continue;
            const int32_t first = range.Start.Par, last = range.End.Par;
            if (first < 0 || last < first || last >= doc_.ParagraphCount()) continue;
            const uint32_t before = Cp();
            WriteRange(TDocRange{{first, 0}, {last, doc_.GetParagraph(last)->CharCount()}});
            // a story that ends without a paragraph mark is given one; one whose last
            // paragraph is empty is given a second, which readers take for the mark that
            // ends every header (an empty paragraph after a table, say, stays)
            const TPar& end = *doc_.GetParagraph(last);
            if (Cp() > before && !EndsWithMark())
                PutPlainMark();
            else if (last > first && end.CharCount() == 1 &&
                     end.Companion.Bytes()[0] == scParagraphMark)
                PutPlainMark();
        }
    }
    cps.push_back(Cp() - base);
    PutPlainMark();
    cps.push_back(Cp() - base);
    Story = 0;
    StoryBaseCp = 0;
    const uint32_t start = w_.TablePos();
    TWordBytes plc;
    for (const uint32_t cp : cps)
        Add32(plc, cp);
    w_.TableWriteMemory(plc);
    w_.SetFibPart(0xF2, start);
    return Cp() - base;
}

// The texts of the footnotes (0) or endnotes (1) whose references the main text holds, in
// their order, each ending with its paragraph mark, then a guard mark; the tables of the
// references (auto-numbered or not) and of the texts' starts. The story's length.
uint32_t TWordTextWriter::WriteNotesStory(int kind) {
    const auto& refs = w_.NoteRefs[kind];
    if (refs.empty()) return 0;
    const uint32_t base = Cp();
    Story = kind == 0 ? 1 : 4;
    StoryBaseCp = base;
    std::vector<uint32_t> cps;
    for (const auto& ref : refs) {
        cps.push_back(Cp() - base);
        TDocRange range;
        if (doc_.GetFieldRange(ref.Note, range) && range.Start.Par >= 0 &&
            range.End.Par >= range.Start.Par && range.End.Par < doc_.ParagraphCount())
            WriteRange(TDocRange{{range.Start.Par, 0},
                                 {range.End.Par, doc_.GetParagraph(range.End.Par)->CharCount()}});
        // every note's text ends with a paragraph mark
        if (Cp() - base == cps.back() || !EndsWithMark()) PutPlainMark();
    }
    cps.push_back(Cp() - base);
    PutPlainMark();
    cps.push_back(Cp() - base);
    Story = 0;
    StoryBaseCp = 0;
    TWordBytes plc;
    for (const auto& ref : refs)
        Add32(plc, ref.Cp);
    Add32(plc, w_.CcpText);
    for (const auto& ref : refs)
        Add16(plc, ref.Auto ? 1 : 0);
    uint32_t start = w_.TablePos();
    w_.TableWriteMemory(plc);
    w_.SetFibPart(kind == 0 ? 0xAA : 0x20A, start);
    plc.clear();
    for (const uint32_t cp : cps)
        Add32(plc, cp);
    start = w_.TablePos();
    w_.TableWriteMemory(plc);
    w_.SetFibPart(kind == 0 ? 0xB2 : 0x212, start);
    return Cp() - base;
}

bool TWordTextWriter::EndsWithMark() const {
    if (fill_ == 0) return false;
    return w_.Unicode ? fill_ >= 2 && textBuffer_[fill_ - 2] == 13 && textBuffer_[fill_ - 1] == 0
                      : textBuffer_[fill_ - 1] == 13;
}

void TWordTextWriter::PutPlainMark() {
    FlushRun();
    groupStyle_ = 0;
    base_ = current_ = DefaultCharFormat;
    groupPar_ = DefaultParFormat;
    const uint32_t startFc = TakeParagraphStart();
    PutChar(13);
    TParFormat format = DefaultParFormat;
    SubtractParFormat(format, groupPar_);
    format[paStyle] = 0;
    w_.BuildPapx(format, scratch_, false);
    AddPapxEntry(startFc, w_.FcMac, scratch_);
    FlushRun();
}

void TWordTextWriter::WriteParagraphGroup(int32_t first, int32_t last, int32_t startOffset,
                                          int32_t endOffset) {
    groupStyle_ = std::max(0, doc_.GetParagraph(first)->Format[paStyle]);
    if (const TStyle* style = w_.StyleAt(groupStyle_)) {
        style->ResolveFormat(&base_, &groupPar_, 0);
    } else {
        groupStyle_ = 0;
        base_ = DefaultCharFormat;
        groupPar_ = DefaultParFormat;
    }
    runStartFc_ = w_.FcMac;
    for (int32_t p = first; p <= last; ++p) {
        const TPar& par = *doc_.GetParagraph(p);
        const int32_t from = p == first ? std::max(0, startOffset) : 0;
        const int32_t to = p == last && endOffset >= 0 ? std::min(endOffset, par.CharCount()) - 1
                                                       : par.CharCount() - 1;
        WriteParagraph(p, from, to);
    }
    FlushRun();
}

namespace {

// Bytes of the item (text byte or record) at a byte offset.
int32_t ItemSize(const uint8_t* b, int32_t at, int32_t size) {
    return at < size && b[at] == 0 ? RECORD_SIZE : 1;
}

} // namespace

void TWordTextWriter::WriteParagraph(int32_t index, int32_t first, int32_t last) {
    TPar& par = *doc_.GetParagraph(index);
    par.NormalizeControls();
    lastOfRange_ = index == range_.End.Par;
    // a paragraph without characters (one a table leaves after its last row) has nothing a
    // property run could cover: an empty run makes readers see a paragraph that is not there
    if (par.CharCount() == 0) {
        // its bookmarks still stand where it would begin (the document's empty last paragraph
        // holds those set at the end of the text)
        const uint8_t* marks = par.RunBuffer.Bytes();
        for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size; o += RECORD_SIZE)
            if (marks[o] == 0 && IsMarkCode(RecordCode(marks + o)))
                if (const TField* field =
                        TField::ResolveFor(static_cast<THandle>(RecordValue(marks + o)), &doc_)
                            .Own();
                    field && field->Kind == fkBookmark)
                    Control(RecordCode(marks + o), RecordValue(marks + o), index);
        return;
    }
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    const int32_t count = par.CharCount();
    const uint32_t startFc = TakeParagraphStart();
    int32_t fromByte = 0, toByte = size;
    if (count > 0 && last >= first) {
        if (first > 0) {
            const int32_t before = par.BufferOffset(first - 1);
            fromByte = before + ItemSize(b, before, size);
        }
        if (last < count - 1) {
            const int32_t at = par.BufferOffset(last);
            toByte = at + ItemSize(b, at, size);
            while (toByte + RECORD_SIZE <= size && b[toByte] == 0 &&
                   RecordCode(b + toByte) == ccMarkEnd)
                toByte += RECORD_SIZE;
        }
    } else if (count > 0) {
        toByte = fromByte;
    }
    // the format in force at the span's start
    TCharFormat format = DefaultCharFormat;
    for (int32_t o = 0; o < fromByte;) {
        if (b[o] != 0) {
            ++o;
            continue;
        }
        if (IsAttributeCode(RecordCode(b + o))) format[RecordCode(b + o)] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
    if (runStartFc_ < w_.FcMac && format != current_) FlushRun();
    current_ = format;
    codePage_ = FontCodePage(current_[cfFont]);
    toByte = std::min(toByte, size);
    if (index == OwnBookmarksPar && OwnBookmarksPending && Story == 0) {
        // the own bookmarks go before the paragraph's last character written, its mark
        const int32_t end = lastOfRange_ ? range_.End.Offset : count - 1;
        const int32_t at = count > 0 ? par.BufferOffset(std::clamp(end, 0, count - 1)) : toByte;
        const int32_t split = std::clamp(at, fromByte, toByte);
        WalkSpan(par, index, fromByte, split);
        WriteOwnBookmarks();
        WalkSpan(par, index, split, toByte);
    } else {
        WalkSpan(par, index, fromByte, toByte);
    }
    if (last < count - 1) PutChar(13); // a cut-off paragraph still ends with its mark
    WriteParagraphProperties(index, startFc);
    ++w_.Ctx.ProgressParagraph;
    if (Story == 0) w_.Ctx.ShowProgress();
}

void TWordTextWriter::WalkSpan(const TPar& par, int32_t index, int32_t fromByte, int32_t toByte) {
    const uint8_t* b = par.RunBuffer.Bytes();
    for (int32_t o = fromByte; o < toByte;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, toByte - o);
            PutAnsiRun(
                std::string_view(reinterpret_cast<const char*>(b + o), static_cast<size_t>(run)));
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > toByte) break;
        Control(RecordCode(b + o), RecordValue(b + o), index);
        o += RECORD_SIZE;
    }
}

void TWordTextWriter::Control(uint8_t code, int32_t value, int32_t index) {
    if (IsAttributeCode(code)) {
        if (current_[code] == value) return;
        FlushRun();
        current_[code] = value;
        if (code == cfFont) codePage_ = FontCodePage(value);
        return;
    }
    switch (code) {
    case ccSpecialChar:
        Special(static_cast<uint8_t>(value & 0xFF));
        break;
    case ccWideChar:
        PutChar(static_cast<char16_t>(value & 0xFFFF));
        break;
    case ccSectionBreak:
        if (lastOfRange_) {
            PutChar(13);
        } else {
            PutChar(12);
            const TSection* section = TSection::FromHandle(static_cast<THandle>(value));
            if (!section) section = doc_.GetSectionOfParagraph(index);
            w_.Sections.emplace_back(Cp(), section);
        }
        break;
    case ccCellEnd:
        PutChar(7);
        markEndFc_ = w_.FcMac;
        break;
    case ccRowEnd:
        PutChar(7);
        rowEndFc_ = w_.FcMac;
        break;
    case ccMarkStart:
    case ccMarkEnd:
        if (const TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own();
            field && field->Kind == fkNoteReference && Story == 0) {
            if (code == ccMarkStart && field->Note)
                w_.NoteRefs[field->Note->Endnote ? 1 : 0].push_back(
                    {Cp(), (field->Flags & FIELD_AUTO_NUMBERED) != 0, field->Note});
        } else if (field && field->Kind == fkBookmark && Story != 2 &&
                   !(field->Flags & FIELD_HIDDEN_BOOKMARK)) {
            // (the text's character positions run on through the notes' stories, where a
            // bookmark stands as well; those in headers and footers are not kept)
            auto [at, met] = w_.Bookmarks.try_emplace(field);
            if (met) w_.BookmarkOrder.push_back(field);
            auto& mark = at->second;
            (code == ccMarkStart ? mark.first : mark.second) = Cp() + 1;
        } else if (field && field->Kind == fkField) {
            TDocRange extent;
            if (code == ccMarkStart && (!doc_.GetFieldRange(field, extent) ||
                                        ComparePositions(extent.End, range_.End) > 0))
                break; // a field that goes on past the range keeps only its result
            if (code == ccMarkStart) {
                FieldChar(19, static_cast<uint8_t>(field->Type));
                PutWideString(field->Instruction);
                FieldChar(20, 0xFF);
                openFields_.push_back(field);
            } else if (!openFields_.empty() && openFields_.back() == field) {
                // only a field begun in what is written ends in it
                // with its separator; 0x10 keeps the result from updates
                FieldChar(21, field->IsLocked() ? 0x90 : 0x80);
                openFields_.pop_back();
            }
        }
        break;
    case ccObject:
    case ccOleObject:
        // an embedded object is written as the picture it shows
        if (TDocObject* object = TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own()) {
            const TSection* section = doc_.GetSectionOfParagraph(index);
            WritePicture(*object, false, section ? section->PageSetup[psTextWidth] : 0);
        }
        break;
    default:
        break;
    }
}

// A field character: a run of its own marked special, and its entry in the story's table.
void TWordTextWriter::FieldChar(char16_t c, uint8_t second) {
    FlushRun();
    PutChar(c);
    BuildRunChpx();
    Sprm8(scratch_, 0x0855, 1);
    AddChpxEntry(runStartFc_, w_.FcMac, scratch_);
    runStartFc_ = w_.FcMac;
    auto& table = w_.FieldTables[std::min<uint8_t>(Story, 4)];
    table.Cps.push_back(Cp() - 1 - StoryBaseCp);
    table.Flds.push_back(static_cast<uint16_t>(c | second << 8));
}

void TWordTextWriter::Special(uint8_t kind) {
    const bool u = w_.Unicode;
    switch (kind) {
    case scParagraphMark:
        PutChar(13);
        markEndFc_ = w_.FcMac;
        break;
    case scColumnBreak:
        PutChar(14);
        break;
    case scLineBreak:
        PutChar(11);
        break;
    case scPageBreak:
        PutChar(12);
        break;
    case scTab:
        PutChar(9);
        break;
    case scNoteNumber: {
        // the note's number, a special character of its own
        FlushRun();
        PutChar(2);
        BuildRunChpx();
        Sprm8(scratch_, 0x0855, 1);
        AddChpxEntry(runStartFc_, w_.FcMac, scratch_);
        runStartFc_ = w_.FcMac;
        break;
    }
    case scNonBreakingSpace:
        PutChar(160);
        break;
    case scNonBreakingHyphen:
        PutChar(30);
        break;
    case scEmDash:
        PutChar(u ? 0x2014 : 151);
        break;
    case scEnDash:
        PutChar(u ? 0x2013 : 150);
        break;
    case scOptionalHyphen:
        PutChar(31);
        break;
    case scEnSpace:
        PutChar(u ? 0x2002 : 32);
        break;
    case scEmSpace:
        PutChar(u ? 0x2003 : 32);
        break;
    case scQuarterEmSpace:
        PutChar(u ? 0x2005 : 32);
        break;
    default:
        break;
    }
}

// ---- paragraph properties ----

void TWordTextWriter::WriteParagraphProperties(int32_t index, uint32_t startFc) {
    const TPar& par = *doc_.GetParagraph(index);
    TParFormat format = par.Format;
    SubtractParFormat(format, groupPar_);
    // words the reader takes only together
    if (IsSet(format[paLineSpacing]) || IsSet(format[paLineSpacingMultiple])) {
        format[paLineSpacing] = par.Format[paLineSpacing];
        format[paLineSpacingMultiple] = par.Format[paLineSpacingMultiple];
    }
    // tab stops are written as changes to the style's: stops the same as the style's must
    // not read as no stops, which take the style's out
    format[paTabs] = par.Format[paTabs];
    // A list level's paragraph words replace the paragraph's when the file is read: the
    // paragraph's own values are written after them.
    const int32_t list = par.Format[paList];
    if (IsSet(list) && list != 0) {
        if (const TAutoList* l = TAutoList::ResolveFor(static_cast<THandle>(list), &doc_).Own()) {
            format[paList] = list;
            format[paListLevel] = IsSet(par.Format[paListLevel]) ? par.Format[paListLevel] : 0;
            const TListLevel& level = l->UsedLevel(std::clamp(format[paListLevel], 0, 8));
            for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
                if (w != paTabs && w != paList && w != paListLevel && w != paStyle &&
                    IsSet(level.ParFormat[w]))
                    format[w] = par.Format[w];
        } else {
            format[paList] = UNDEFINED_VALUE;
            format[paListLevel] = UNDEFINED_VALUE;
        }
    }
    format[paStyle] = groupStyle_;
    // The style's alignment is written for text that reads from the left: a paragraph that
    // reads from the right always says its own.
    const bool rightToLeft = IsRightToLeftParagraph(*doc_.GetParagraph(index));
    if (rightToLeft && !IsSet(format[paAlignment]))
        format[paAlignment] = IsSet(par.Format[paAlignment]) ? par.Format[paAlignment] : 0;
    w_.BuildPapx(format, scratch_, false, rightToLeft);
    const int32_t count = par.CharCount();
    if (w_.Ctx.WholeTableRows && par.Format[paInTable] == 1 && count > 0 &&
        par.Companion.Bytes()[count - 1] == scRowEnd) {
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        for (int32_t o = 0; o + RECORD_SIZE <= size;) {
            if (b[o] != 0) {
                ++o;
                continue;
            }
            if (RecordCode(b + o) == ccRowEnd)
                if (const TTableRow* row =
                        TTableRow::FromHandle(static_cast<THandle>(RecordValue(b + o))))
                    BuildRowProperties(*row);
            o += RECORD_SIZE;
        }
    }
    w_.MoveHugePapx(scratch_);
    // A paragraph ends with its mark, its cell's or its row's end: the ends of fields that
    // follow it belong to the next paragraph, or a reader gives that paragraph these
    // properties (a row's, or a table of contents' entry's after the field ends). The
    // range's last paragraph written keeps what follows its mark, as no paragraph comes to
    // take it, unless it ends a row, which the text's closing mark follows.
    uint32_t endFc = w_.FcMac;
    uint32_t split = rowEndFc_;
    if (!split && markEndFc_ > startFc && markEndFc_ < endFc)
        for (int32_t q = index + 1; !split && q <= range_.End.Par; ++q)
            if (doc_.GetParagraph(q)->CharCount() > 0) split = markEndFc_;
    if (split > startFc && split < endFc) {
        endFc = split;
        nextParagraphFc_ = split;
    }
    rowEndFc_ = markEndFc_ = 0;
    AddPapxEntry(startFc, endFc, scratch_);
}

uint32_t TWordTextWriter::TakeParagraphStart() {
    const uint32_t start = nextParagraphFc_ ? nextParagraphFc_ : w_.FcMac;
    nextParagraphFc_ = 0;
    return start;
}

// ---- table rows ----

namespace {

// Whether a row's or cell's further words lay a pattern over its shading.
template <size_t N> bool HasPattern(const std::array<int32_t, N>& further) {
    return IsSet(further[fwPatternColor]) || IsSet(further[fwShadingPercent]);
}

template <size_t N> uint16_t ShadingPattern(const std::array<int32_t, N>& further) {
    return IsSet(further[fwShadingPercent]) ? PercentShadingPattern(further[fwShadingPercent]) : 0;
}

// A shading of ten bytes: the pattern colour, the background, the pattern.
template <size_t N>
void AddShading(TWordBytes& s, int32_t shading, const std::array<int32_t, N>& further) {
    const int32_t pattern = further[fwPatternColor];
    Add32(s, static_cast<uint32_t>(IsSet(pattern) ? pattern : AUTOMATIC_COLOR));
    Add32(s, static_cast<uint32_t>(shading));
    Add16(s, ShadingPattern(further));
}

} // namespace

void TWordTextWriter::BuildRowProperties(const TTableRow& row) {
    const TRowFormat& f = row.Format;
    const int32_t n = row.CellCountClamped();
    TWordBytes& s = scratch_;
    Sprm8(s, 0x2417, 1);
    Sprm16(s, 0x9602, f.CellPadding[bsLeft]);
    Add16(s, 0xD608);
    Add16(s, static_cast<uint32_t>(22 * n + 4));
    Add8(s, static_cast<uint32_t>(n));
    Add16(s, static_cast<uint32_t>(Clamp16(f.LeftEdge)));
    for (int32_t c = 0; c < n; ++c)
        Add16(s, static_cast<uint32_t>(Clamp16(f.Cells[static_cast<size_t>(c)].RightEdge)));
    bool shaded = false;
    int32_t lastShaded = -1;
    for (int32_t c = 0; c < n; ++c) {
        const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        Add16(s, static_cast<uint32_t>((cell.VerticalAlignment & 3) << 7 |
                                       (cell.MergeFirst ? 1 : 0) << 6 | (cell.Merged ? 1 : 0) << 5 |
                                       (cell.RelativeWidth ? 1 : 0) << 14));
        Add16(s, 0);
        Add32(s, BorderToBrc80(cell.Borders[bsTop]));
        Add32(s, BorderToBrc80(cell.Borders[bsLeft]));
        Add32(s, BorderToBrc80(cell.Borders[bsBottom]));
        Add32(s, BorderToBrc80(cell.Borders[bsRight]));
        if (cell.Shading != AUTOMATIC_COLOR || HasPattern(cell.Further)) {
            shaded = true;
            lastShaded = c;
        }
    }
    // the table's borders: top, left, bottom, right, inside horizontal and vertical
    static constexpr int kFileOrder[6] = {bsTop, bsLeft, bsBottom, bsRight, 4, 5};
    if (std::any_of(f.TableBorders.begin(), f.TableBorders.end(),
                    [](const TBorderRec& b) { return b != TBorderRec{}; })) {
        Add16(s, 0xD613);
        Add8(s, 48);
        for (const int side : kFileOrder)
            AddFullBorder(s, f.TableBorders[static_cast<size_t>(side)]);
    }
    // The cell borders above hold one of sixteen colours: a line in another colour follows
    // in full, for a run of cells at a time, the sides in the order the table's come in.
    for (int k = 0; k < 4; ++k)
        for (int32_t c = 0, next = 0; c < n; c = next) {
            const TBorderRec& b = f.Cells[static_cast<size_t>(c)].Borders[kFileOrder[k]];
            next = c + 1;
            while (next < n && f.Cells[static_cast<size_t>(next)].Borders[kFileOrder[k]] == b)
                ++next;
            if (b.Style == 0 || b.Style == 255 || HighlightIndex(b.Color) >= 0) continue;
            Add16(s, 0xD62F);
            for (const int32_t v : {11, c, next, 1 << k})
                Add8(s, static_cast<uint32_t>(v));
            AddFullBorder(s, b);
        }
    Sprm16(s, 0x9407, f.RowHeight);
    if (f.CantSplit) Sprm8(s, 0x3403, 1);
    if (f.HeadingRow) Sprm8(s, 0x3404, 1);
    Sprm16(s, 0x5400, f.Alignment);
    Sprm16(s, 0x548A, f.Alignment);
    if (f.PreferredWidth > 0) {
        // in fiftieths of a percent of the text width, as the format counts it
        Add16(s, 0xF614);
        Add8(s, 2);
        Add16(s, static_cast<uint32_t>(std::min(f.PreferredWidth, 5000)));
    }
    if (shaded) {
        // one shading sprm holds 25 cells at most in its byte length: the rest goes into
        // the format's second and third shading sprms
        static constexpr uint32_t kShadingSprms[3] = {0xD609, 0xD659, 0xD65A};
        for (int32_t part = 0; part < 3 && part * 22 <= lastShaded; ++part) {
            const int32_t from = part * 22, to = std::min(lastShaded, from + 21);
            Add16(s, kShadingSprms[part]);
            Add8(s, static_cast<uint32_t>((to - from) * 2 + 2));
            for (int32_t c = from; c <= to; ++c) {
                const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
                auto index = [](int32_t color) {
                    return color == AUTOMATIC_COLOR || color == UNDEFINED_VALUE
                               ? 0u
                               : static_cast<uint32_t>(ColorToHighlightIndex(
                                     static_cast<uint32_t>(color), kHighlightExcluded));
                };
                Add16(s, index(cell.Further[fwPatternColor]) | index(cell.Shading) << 5 |
                             uint32_t{ShadingPattern(cell.Further)} << 10);
            }
        }
    }
    if (f.Shading != AUTOMATIC_COLOR || HasPattern(f.Further)) {
        Add16(s, 0xD660);
        Add8(s, 10);
        AddShading(s, f.Shading, f.Further);
    }
    static constexpr int32_t kSides[4] = {bsTop, bsLeft, bsBottom, bsRight};
    static constexpr uint8_t kMasks[4] = {1, 2, 4, 8};
    for (int32_t c = 0; c < n; ++c)
        for (int k = 0; k < 4; ++k) {
            const int32_t padding = f.Cells[static_cast<size_t>(c)].Padding[kSides[k]];
            if (!IsSet(padding)) continue;
            Add16(s, 0xD632);
            for (const uint32_t v : {6u, static_cast<uint32_t>(c), static_cast<uint32_t>(c + 1),
                                     uint32_t{kMasks[k]}, 3u})
                Add8(s, v);
            Add16(s, static_cast<uint32_t>(Clamp16(padding)));
        }
    for (int k = 0; k < 4; ++k) {
        Add16(s, 0xD634);
        Add16(s, 6);
        Add8(s, 1);
        Add8(s, kMasks[k]);
        Add8(s, 3);
        Add16(s, static_cast<uint32_t>(Clamp16(f.CellPadding[static_cast<size_t>(kSides[k])])));
    }
    const int32_t firstPadding = n > 0 ? row.CellPadding(0, bsLeft) : f.CellPadding[bsLeft];
    Add16(s, 0xF661);
    Add8(s, 3);
    Add16(s, static_cast<uint32_t>(Clamp16(f.LeftEdge + firstPadding)));
    if (shaded) {
        for (const uint32_t code : {0xD612u, 0xD670u}) {
            // ten bytes a cell: the byte length holds 25 cells
            const int32_t last = std::min(lastShaded, 24);
            Add16(s, code);
            Add8(s, static_cast<uint32_t>(last * 10 + 10));
            for (int32_t c = 0; c <= last; ++c) {
                const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
                AddShading(s, cell.Shading, cell.Further);
            }
        }
    }
}

} // namespace vel

namespace vel {

// The field characters of a story: their positions, the story's end, then two bytes each.
void TWordWriter::WriteFieldTable(const TFieldTable& table, size_t fcOffset, uint32_t storyLength) {
    if (table.Cps.empty()) return;
    TWordBytes plc;
    for (const uint32_t cp : table.Cps)
        Add32(plc, cp);
    Add32(plc, storyLength);
    for (const uint16_t fld : table.Flds)
        Add16(plc, fld);
    const uint32_t start = TablePos();
    TableWriteMemory(plc);
    SetFibPart(fcOffset, start);
}

} // namespace vel

namespace vel {

// The bookmarks that start in the text written (the main text and the notes): their names,
// their starts in order (each naming its end), and their ends in order.
void TWordWriter::WriteBookmarks(uint32_t textEnd) {
    struct TMark {
        uint32_t Start, End;
        const std::u16string* Name;
    };
    std::vector<TMark> marks;
    for (const TField* field : BookmarkOrder) {
        const auto& cps = Bookmarks[field];
        if (cps.first == 0 || field->Instruction.empty()) continue;
        // one that goes on past the range written ends with it (one in a note where it starts)
        const uint32_t end =
            cps.second >= cps.first ? cps.second - 1 : std::max(CcpText, cps.first - 1);
        marks.push_back({cps.first - 1, end, &field->Instruction});
    }
    for (const TOwnBookmark& own : OwnBookmarks)
        if (own.Start > 0 && own.End >= own.Start)
            marks.push_back({own.Start - 1, own.End - 1, &own.Name});
    if (marks.empty() || marks.size() > 0xFFFF) return;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const TMark& a, const TMark& b) { return a.Start < b.Start; });
    std::vector<size_t> byEnd(marks.size());
    for (size_t i = 0; i < marks.size(); ++i)
        byEnd[i] = i;
    std::stable_sort(byEnd.begin(), byEnd.end(),
                     [&](size_t a, size_t b) { return marks[a].End < marks[b].End; });
    std::vector<size_t> endIndex(marks.size());
    for (size_t k = 0; k < byEnd.size(); ++k)
        endIndex[byEnd[k]] = k;

    TWordBytes names;
    Add16(names, 0xFFFF);
    Add16(names, static_cast<uint32_t>(marks.size()));
    Add16(names, 0);
    for (const TMark& mark : marks) {
        const std::u16string name = mark.Name->substr(0, 0xFFFF);
        Add16(names, static_cast<uint32_t>(name.size()));
        for (const char16_t c : name)
            Add16(names, c);
    }
    uint32_t start = TablePos();
    TableWriteMemory(names);
    SetFibPart(0x142, start);

    TWordBytes starts;
    for (const TMark& mark : marks)
        Add32(starts, mark.Start);
    Add32(starts, textEnd);
    for (size_t i = 0; i < marks.size(); ++i) {
        Add16(starts, static_cast<uint32_t>(endIndex[i]));
        Add16(starts, 0);
    }
    start = TablePos();
    TableWriteMemory(starts);
    SetFibPart(0x14A, start);

    TWordBytes ends;
    for (const size_t i : byEnd)
        Add32(ends, marks[i].End);
    Add32(ends, textEnd);
    start = TablePos();
    TableWriteMemory(ends);
    SetFibPart(0x152, start);
}

} // namespace vel

namespace vel {

void TWordTextWriter::WriteOwnBookmarks() {
    OwnBookmarksPending = false;
    if (!w_.PictureBullets.empty()) {
        TWordWriter::TOwnBookmark bullets{u"_PictureBullets", Cp() + 1, 0};
        for (TDocObject* picture : w_.PictureBullets)
            WritePicture(*picture, true, 0);
        bullets.End = Cp() + 1;
        w_.OwnBookmarks.push_back(bullets);
    }
    for (TWordWriter::TOwnBookmark& own : w_.OwnBookmarks)
        if (own.Start == 0) own.Start = own.End = Cp() + 1;
}

} // namespace vel
