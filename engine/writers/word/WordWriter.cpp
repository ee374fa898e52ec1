// The Word 97-2003 writer's frame: the entry, the streams and the FIB, the piece table, the
// font table, the style sheet, the section table, the document properties, the associated
// strings and the summary information. The text pass is WordWriterText.cpp.

#include "engine/writers/word/WordWriter.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "engine/model/AutoList.h"
#include "engine/model/BorderRec.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleResolve.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/word/WordTables.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/word/WordWriterImpl.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel {

// ---- bytes ----

void Add8(TWordBytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
}
// Low byte first. Bits above the sixteenth drop out without a check, so a caller clamps or caps
// its value beforehand; a negative value passed as unsigned keeps its two's complement form.
void Add16(TWordBytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
// Built from two Add16 calls, low word first: 0x0012FFFF goes out as FF FF 12 00.
void Add32(TWordBytes& out, uint32_t value) {
    Add16(out, value & 0xFFFF);
    Add16(out, value >> 16);
}
// Overwrites bytes that exist already, for values known only after later data has been added, such
// as the length of a style entry. The caller must have made the room.
void Put16At(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32At(uint8_t* at, uint32_t value) {
    Put16At(at, value & 0xFFFF);
    Put16At(at + 2, value >> 16);
}
// Keeps a model value in the signed 16-bit range before it is cut to two bytes: 40000 becomes
// 32767, where a plain cut would turn it into a negative number.
int32_t Clamp16(int32_t value) {
    return std::clamp(value, -32768, 32767);
}

// Writes at the current position, which a seek may have moved back: bytes already there are
// overwritten and the stream grows only when the write passes its end. Run depends on this to put
// the finished FIB over the start of the main stream.
void TWordStream::Write(const void* data, size_t count) {
    // An empty write returns before memcpy, so its data pointer may be null.
    if (count == 0) return;
    if (pos_ > UINT32_MAX - count) throw std::length_error("stream too long");
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count, 0);
    std::memcpy(bytes_.data() + pos_, data, count);
    pos_ += count;
}

// Moves the position up to the next multiple of 512, filling new bytes with zeros: 513 goes to
// 1024, while 512 stays where it is. The stream is never shortened, so data past the position
// survives.
void TWordStream::AlignPage() {
    const size_t aligned = (pos_ + 511) & ~size_t{511};
    if (aligned > bytes_.size()) bytes_.resize(aligned, 0);
    pos_ = aligned;
}

namespace {

// Characters only, with neither a length nor an end mark: each table stores these in its own way,
// so the callers add them.
void AddWide(TWordBytes& out, std::u16string_view text) {
    for (char16_t c : text)
        Add16(out, c);
}

// Run writes this many bytes over the head of the main stream at the very end. The text position
// it puts in the FIB, 0x600, is the same 1536, so the two have to change together.
constexpr size_t kFibSize = 1536;
// Named in the FIB and also handed to WordRootFormats, so the formats that root styles are
// compared with belong to the language the file declares.
constexpr int32_t kFibLanguage = 0x0409;

} // namespace

// Packs a border into 32 bits: width in the lowest byte, type in the next, colour in the third. A
// width of 10 with style 1 and automatic colour gives 4 | 1 << 8, which is 0x0104. Style 255 has a
// form of its own, all bits set.
uint32_t BorderToBrc80(const TBorderRec& border) {
    if (border.Style == 255) return 0xFFFFFFFF;
    // Twentieths of a point become eighths, rounded down: 15 gives 6. From 640 up the result would
    // pass 255 and spill into the type's byte, hence the clamp.
    const int32_t eighths = std::clamp(border.Width * 8 / 20, 0, 255);
    // Styles 26 and 27 have other numbers in the file; the rest go out under their own.
    int32_t type = border.Style == 26 ? 14 : border.Style == 27 ? 15 : border.Style;
    type = std::clamp(type, 0, 255);
    const int32_t color =
        border.Color == AUTOMATIC_COLOR
            ? 0
            : ColorToHighlightIndex(static_cast<uint32_t>(border.Color), 0x80000000u);
    return static_cast<uint32_t>(eighths | type << 8 | (color & 0xFF) << 16);
}

// Break types 0 to 3 become 0, 2, 3 and 4. Any other value becomes 2, which SectionProperties
// treats as the default and doesn't write.
uint8_t SectionBreakToBkc(int32_t breakType) {
    static constexpr uint8_t kBkc[4] = {0, 2, 3, 4};
    return breakType >= 0 && breakType < 4 ? kBkc[breakType] : 2;
}

// ---- the writer ----

TWordWriter::TWordWriter(TSaveContext& ctx) : Ctx(ctx), Doc(ctx.Doc), Fib(kFibSize, 0) {}

void TWordWriter::DataWrite(const void* data, size_t count) {
    EnsureDataStream();
    data_.Write(data, count);
}

// Fills one eight-byte place in the FIB: where a table starts, then its length. The length runs to
// the present end of the table stream, so call this straight after writing the table and before
// anything else is added. With a start of 1024 and a position of 1324 it stores 1024 and 300.
void TWordWriter::SetFibPart(size_t fcOffset, uint32_t start) {
    SetFib32(fcOffset, start);
    SetFib32(fcOffset + 4, TablePos() - start);
}

// Builds the whole file in memory. The order of the steps matters: font numbers and style numbers
// are settled before the parts that look them up, and the piece table follows the text pass
// because it describes the pieces of the finished text. The FIB collects places and lengths from
// nearly every step, so it is written last.
TWordBytes TWordWriter::Run() {
    // the fixed fields of the FIB
    SetFib16(0x00, 0xA5EC);
    SetFib16(0x02, 0x00C1);
    SetFib16(0x06, kFibLanguage);
    SetFib16(0x0A, 0x1200);
    SetFib16(0x0C, 0x0065);
    SetFib32(0x18, 0x600);
    // The counts of the FIB's parts, which fix where the next part begins: 14 words from 0x22 end
    // at 0x3E, and 22 double words from 0x40 end at 0x98, where the number of table places stands.
    SetFib16(0x20, 14);
    SetFib16(0x3E, 22);
    // The FIB of Word 2003: its 164 places of tables, then the version. Only there: a version
    // word at another version's place makes readers take the file for that version
    // (LibreOffice then puts the paragraphs before a table of 8-bit text into its first cell).
    SetFib16(0x98, 0x00A4);
    // The table places start at 0x9A and take eight bytes each: 154 + 164 * 8 is 1466, or 0x5BA,
    // the first byte after them.
    SetFib16(0x5BA, 2);
    SetFib16(0x5BC, 0x010C);

    AssignFontIds();
    PrepareStyles();
    CollectPictureBullets();
    InsertOwnBookmarks();
    WriteStyleSheet();
    WriteLists();
    WriteText();
    // Sets the word at 0x0A a second time, with one more bit, now that the text pass is over and
    // PictureCount can be relied on.
    if (PictureCount > 0) SetFib16(0x0A, 0x1200 | 0x0008);
    WriteClx();
    WriteFontTable();
    WriteDop();

    TCompoundFileWriter cfb;
    cfb.AddStream(u"\x0005SummaryInformation", BuildSummaryInformation());
    WriteAssocAndSummary();
    // The end of the main stream has to be taken here, before the seek to 0 moves the position.
    SetFib32(0x40, MainPos());
    MainSeek(0);
    MainWrite(Fib.data(), Fib.size());
    cfb.AddStream(u"WordDocument", main_.Bytes());
    cfb.AddStream(u"1Table", table_.Bytes());
    if (hasData_) cfb.AddStream(u"Data", data_.Bytes());
    return cfb.Finish();
}

// ---- fonts ----

int32_t TWordWriter::FontNumber(int32_t font) const {
    // A font that was given no number falls back to 0, the first entry of the font table, so text
    // always names an entry by a valid position unless the table is empty.
    if (font >= 0 && static_cast<size_t>(font) < fontNumbers_.size() &&
        fontNumbers_[static_cast<size_t>(font)] >= 0)
        return fontNumbers_[static_cast<size_t>(font)];
    return 0;
}

// Gives each font to be written its position in the file's font table. fontNumbers_ leads from the
// program's index to that position, with -1 for a font left out; fontOrder_ leads back, and
// WriteFontTable follows it entry by entry, so both must be filled together.
void TWordWriter::AssignFontIds() {
    TFontManager* fonts = FontManager();
    const int32_t count = fonts ? fonts->RegFontCount() : 0;
    fontNumbers_.assign(static_cast<size_t>(std::max(count, 0)), -1);
    fontOrder_.clear();
    // Takes the next free position for a font. An index outside the list, or one numbered before,
    // is passed over, so a font asked for twice still has one entry.
    auto number = [&](int32_t index) {
        if (index < 0 || index >= count || fontNumbers_[static_cast<size_t>(index)] >= 0) return;
        fontNumbers_[static_cast<size_t>(index)] = static_cast<int32_t>(fontOrder_.size());
        fontOrder_.push_back(index);
    };
    if (!fonts) return;
    // These two are numbered first whether or not any text uses them, which puts them at the head
    // of the table.
    number(fonts->TimesNewRomanIndex());
    number(fonts->SymbolIndex());
    // the fonts of SYMBOL fields, which no text may use
    std::vector<uint8_t> marked(static_cast<size_t>(count), 0);
    for (const auto& field : Doc.Fields) {
        if (!field->IsSymbolField()) continue;
        const std::u16string& code = field->Instruction;
        // Takes the name between the first pair of quotes after \f: SYMBOL 183 \f "Symbol" gives
        // Symbol. A field without the switch, without both quotes or with an empty name adds no
        // font.
        const size_t at = code.find(u"\\f");
        if (at == std::u16string::npos) continue;
        size_t from = code.find('"', at);
        const size_t to = from == std::u16string::npos ? from : code.find('"', from + 1);
        if (to == std::u16string::npos) continue;
        const std::string name = WideToUtf8(code.substr(from + 1, to - from - 1));
        if (name.empty()) continue;
        const int32_t index = fonts->FindOrAddFont(name, 2, true);
        if (index >= static_cast<int32_t>(marked.size())) {
            marked.resize(static_cast<size_t>(index) + 1, 0);
            fontNumbers_.resize(marked.size(), -1);
        }
        if (index >= 0) marked[static_cast<size_t>(index)] = 1;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(marked.size()); ++i)
        if (marked[static_cast<size_t>(i)] || Ctx.IsFontUsed(i)) {
            const int32_t before = static_cast<int32_t>(fontNumbers_.size());
            if (i < before) number(i);
        }
}

void TWordWriter::WriteFontTable() {
    TFontManager* fonts = FontManager();
    TWordBytes out;
    Add16(out, static_cast<uint32_t>(fontOrder_.size()));
    Add16(out, 0);
    for (const int32_t index : fontOrder_) {
        const TRegFont* font = fonts ? fonts->GetRegFont(index) : nullptr;
        std::u16string name = font ? ModelNameToWide(font->GetName()) : u"Times New Roman";
        // the entry's one-byte length holds at most 107 characters
        if (name.size() > 107) name.resize(107);
        // The length leaves out its own byte: 1 + 2 + 1 + 35 bytes of fixed fields, the name, and
        // 2 for its closing zero, so 41 and two for each character. "Times New Roman" has 15
        // characters and gives 71; 107 characters give exactly 255.
        Add8(out, static_cast<uint32_t>(2 * name.size() + 41));
        Add8(out, 0);
        Add16(out, 0);
        Add8(out, font ? static_cast<uint32_t>(font->CharacterSet & 0xFF) : 0);
        out.insert(out.end(), 35, 0);
        AddWide(out, name);
        Add16(out, 0);
    }
    const uint32_t start = TablePos();
    TableWriteMemory(out);
    SetFibPart(0x112, start);
}

// ---- styles ----

const TStyle* TWordWriter::StyleAt(int32_t style) const {
    return Doc.Styles ? Doc.Styles->Get(style) : nullptr;
}

// The style's number in the file. A style out of range, a negative one included, becomes 0, the
// Normal style.
int32_t TWordWriter::Istd(int32_t style) const {
    if (style >= 0 && static_cast<size_t>(style) < istd_.size())
        return istd_[static_cast<size_t>(style)];
    return 0;
}

// Gives each style its number in the file and resolves all formats once, so that WriteStyleEntry
// can take a style's difference from its base. The arrays run parallel to the style list.
void TWordWriter::PrepareStyles() {
    const int32_t count = Doc.Styles ? Doc.Styles->Count() : 0;
    istd_.assign(static_cast<size_t>(count), 0);
    resolvedChar_.assign(static_cast<size_t>(count), DefaultCharFormat);
    resolvedPar_.assign(static_cast<size_t>(count), DefaultParFormat);
    // Numbers 0 to 14 are kept from the document's other styles: 0 to 9 go to built-in ones and 10
    // to 12 to the writer's own character styles.
    int32_t next = 15;
    // The fixed numbers of the built-in styles 0 to 9, each taken by the first style asking.
    std::array<bool, 10> taken{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = StyleAt(i)->BuiltInId;
        // the three character styles the file carries of its own take 10 to 12
        int32_t istd = id == 0 ? 0 : (id >= 1 && id <= 9) ? id : -1;
        // A style whose fixed number is gone, or that has none, takes the next from 15 up; the
        // very first style takes 0 instead. Built-in ids 0, 1, 1 and 40 become 0, 1, 15 and 16.
        // The test for a negative number comes first, as it guards the array index.
        if (istd < 0 || taken[static_cast<size_t>(istd)]) istd = i == 0 ? 0 : next++;
        if (istd >= 0 && istd <= 9) taken[static_cast<size_t>(istd)] = true;
        istd_[static_cast<size_t>(i)] = istd;
    }
    if (count > 0) ResolveAllStyles(*Doc.Styles, 0, resolvedChar_, resolvedPar_);
}

bool TWordWriter::StyleHasTabs(int32_t style) const {
    const TStyle* s = StyleAt(style);
    if (!s) return false;
    TParFormat par;
    // Resolved rather than read from the style itself, so tabs that come from a base style count
    // too.
    s->ResolveFormat(nullptr, &par, 1);
    return IsSet(par[paTabs]) && par[paTabs] >= 0;
}

// Adds one style to the sheet: a length, five fixed words, the name, then the property lists. The
// index is the style's number in the file and styleIndex its place in the document, or -1 when the
// document has none for a number that must be filled.
void TWordWriter::WriteStyleEntry(int32_t index, int32_t styleIndex, TWordBytes& out) const {
    const size_t start = out.size();
    Add16(out, 0); // the entry's length, set last
    auto name = [&](std::u16string text) {
        // the name's length field holds 255 characters at most
        if (text.size() > 255) text.resize(255);
        Add16(out, static_cast<uint32_t>(text.size()));
        AddWide(out, text);
        Add16(out, 0);
    };
    // Each list starts at an even distance from the start of the entry. The zero that fills an odd
    // gap goes before the length word and isn't counted in it: after a list of 5 bytes the next
    // one begins with one byte of padding.
    auto list = [&](const TWordBytes& bytes) {
        if ((out.size() - start) % 2) Add8(out, 0);
        Add16(out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    TWordBytes bytes;
    if (index >= 10 && index <= 12) {
        // the character styles: Default Paragraph Font, Footnote and Endnote Reference
        static constexpr uint32_t kIds[3] = {65, 38, 42};
        static const char16_t* const kNames[3] = {u"Default Paragraph Font", u"Footnote Reference",
                                                  u"Endnote Reference"};
        const int k = index - 10;
        Add16(out, kIds[k] | 0x4000);
        // Default Paragraph Font has no base, and the two note reference styles are based on it by
        // its number, 10.
        Add16(out, 2 | (k == 0 ? 0xFFF0u : 10u << 4));
        Add16(out, 1 | static_cast<uint32_t>(index) << 4);
        Add16(out, 10);
        Add16(out, 0);
        name(kNames[k]);
        // Default Paragraph Font sets nothing of its own. The reference styles take the formats
        // the document keeps for note references, footnote first.
        TCharFormat format = k == 0 ? UndefinedCharFormat : Doc.NoteReferenceFormats[k - 1];
        format[cfCharStyle] = UNDEFINED_VALUE;
        BuildChpx(format, bytes);
        list(bytes);
    } else {
        // A document without styles still has its Normal style in the file: readers take
        // istd 0 for it.
        const TStyle* style = StyleAt(styleIndex);
        const int32_t id = style ? style->BuiltInId : 0;
        const TStyle* base = style ? StyleAt(style->BaseStyle) : nullptr;
        // A style named as its own base counts as having none; subtracting it from itself would
        // leave an empty entry.
        if (style && style->BaseStyle == styleIndex) base = nullptr;
        const TStyle* nextStyle = style ? StyleAt(style->NextStyle) : nullptr;
        Add16(out, (id >= 0 && id <= 90 ? static_cast<uint32_t>(id) : 4094u) | 0x4000);
        Add16(out, 1 | (base ? static_cast<uint32_t>(Istd(style->BaseStyle)) << 4 : 0xFFF0u));
        // Without a valid next style, the style follows itself.
        Add16(out, 2 | static_cast<uint32_t>(nextStyle ? Istd(style->NextStyle) : index) << 4);
        Add16(out, 10);
        Add16(out, 0);
        name(style ? ModelNameToWide(style->Name) : u"Normal");
        TCharFormat c = style ? resolvedChar_[static_cast<size_t>(styleIndex)] : DefaultCharFormat;
        TParFormat p = style ? resolvedPar_[static_cast<size_t>(styleIndex)] : DefaultParFormat;
        // Only the difference from the base is stored, since a reader adds the base's properties
        // back. Both sides are the resolved formats from PrepareStyles, so what comes from further
        // up the chain cancels out.
        if (base) {
            SubtractCharFormat(c, resolvedChar_[static_cast<size_t>(style->BaseStyle)]);
            SubtractParFormat(p, resolvedPar_[static_cast<size_t>(style->BaseStyle)]);
        } else {
            // against what a reader starts from, not the program's defaults; the font and
            // the language always, as readers differ in where they take them from
            const int32_t font = c[cfFont], language = c[cfLanguage];
            TCharFormat rootChar;
            TParFormat rootPar;
            WordRootFormats(kFibLanguage, rootChar, rootPar);
            SubtractCharFormat(c, rootChar);
            SubtractParFormat(p, rootPar);
            c[cfFont] = font;
            c[cfLanguage] = language;
        }
        c[cfCharStyle] = UNDEFINED_VALUE;
        // The -1 of a missing Normal style becomes 0, as BuildPapx puts a style number at the
        // front of its list.
        p[paStyle] = std::max(styleIndex, 0);
        // Only a list the style names itself is written; one that reached the resolved format
        // through the base is left to the base's entry.
        p[paList] = style ? style->ParFormat[paList] : UNDEFINED_VALUE;
        // A reader gives a listed style its level's paragraph words (its indents) unless the
        // style names its own: it names those it shows, also where its base gives them.
        if (const TAutoList* listed =
                style && style->HasList()
                    ? TAutoList::ResolveFor(static_cast<THandle>(style->ParFormat[paList]), &Doc)
                          .Own()
                    : nullptr) {
            const TListLevel& level =
                listed->UsedLevel(IsSet(style->ParFormat[paListLevel])
                                      ? std::clamp(style->ParFormat[paListLevel], 0, 8)
                                      : 0);
            const TParFormat& shown = resolvedPar_[static_cast<size_t>(styleIndex)];
            // Tab stops are not copied with the other words.
            for (int w = 0; w <= paInTable - 2; ++w)
                if (w != paTabs && IsSet(level.ParFormat[w]) && !IsSet(p[w])) p[w] = shown[w];
        }
        p[paInTable] = UNDEFINED_VALUE;
        BuildPapx(p, bytes, true);
        list(bytes);
        BuildChpx(c, bytes);
        list(bytes);
    }
    if ((out.size() - start) % 2) Add8(out, 0);
    // The length doesn't count its own two bytes, but does count the closing padding byte, so the
    // next entry begins right where this one is said to end.
    Put16At(out.data() + start, static_cast<uint32_t>(out.size() - start - 2));
}

// Entries are stored by number, with no number written in them: a reader counts them. Every number
// below the total therefore needs an entry, and an unused one is a single zero length.
void TWordWriter::WriteStyleSheet() {
    table_.AlignPage();
    const uint32_t start = TablePos();
    int32_t largest = 12;
    for (const int32_t istd : istd_)
        largest = std::max(largest, istd);
    // At least 15, so the fixed numbers always have their places. If the highest number in use is
    // 16, there are 17 entries, 0 to 16.
    const int32_t cstd = std::max(15, largest + 1);
    // The style of each istd, the last where two share one.
    std::vector<int32_t> styleOfIstd(static_cast<size_t>(cstd), -1);
    for (size_t i = 0; i < istd_.size(); ++i)
        if (istd_[i] >= 0) styleOfIstd[static_cast<size_t>(istd_[i])] = static_cast<int32_t>(i);
    TWordBytes out;
    // The first word is the byte length of the ten words that follow it.
    for (const uint32_t value :
         {20u, static_cast<uint32_t>(cstd), 10u, 1u, 105u, 15u, 3u, 0u, 0u, 0u, 0u})
        Add16(out, value);
    for (int32_t index = 0; index < cstd; ++index) {
        const int32_t style = styleOfIstd[static_cast<size_t>(index)];
        // Normal and the three character styles are written even when no style of the document has
        // these numbers.
        const bool own = index == 0 || (index >= 10 && index <= 12);
        if (own || style >= 0)
            WriteStyleEntry(index, style, out);
        else
            Add16(out, 0);
    }
    TableWriteMemory(out);
    SetFibPart(0xA2, start);
}

// ---- the piece table ----

void TWordWriter::WriteClx() {
    const uint32_t start = TablePos();
    TWordBytes out;
    Add8(out, 2);
    const size_t n = CpList.size();
    // The list holds n borders for n - 1 pieces, so 4 * n bytes of positions and 8 * (n - 1) of
    // pieces make 12 * n - 8. One piece has two borders and takes 16 bytes. An empty CpList would
    // make this wrap, so the text pass must leave at least one border.
    Add32(out, static_cast<uint32_t>(12 * n - 8));
    for (const uint32_t cp : CpList)
        Add32(out, cp);
    for (size_t i = 0; i + 1 < n; ++i) {
        Add16(out, 0);
        Add32(out, FcList[i]);
        Add16(out, 0);
    }
    TableWriteMemory(out);
    SetFibPart(0x1A2, start);
}

// ---- sections ----

TWordBytes TWordWriter::SectionProperties(const TSection& section,
                                          const TSection& breakSection) const {
    // The section's properties as codes with their values. Values a reader assumes by itself, such
    // as header distances of 720 or a single column, are left out to keep the list short.
    TWordBytes s;
    auto sprm8 = [&](uint32_t code, int32_t value) {
        Add16(s, code);
        Add8(s, static_cast<uint32_t>(value));
    };
    auto sprm16 = [&](uint32_t code, int32_t value) {
        Add16(s, code);
        Add16(s, static_cast<uint32_t>(Clamp16(value)));
    };
    const TPageSetup& page = section.PageSetup;
    const TSectionFormat& f = section.Format;
    if (page[psLandscape] & 0xFF) sprm8(0x301D, 2);
    sprm16(0xB01F, page[psWidth]);
    sprm16(0xB020, page[psHeight]);
    sprm16(0xB021, page[psLeft]);
    sprm16(0xB022, page[psRight]);
    sprm16(0x9023, page[psTop]);
    sprm16(0x9024, page[psBottom]);
    if (page[psHeaderDistance] != 720) sprm16(0xB017, page[psHeaderDistance]);
    if (page[psFooterDistance] != 720) sprm16(0xB018, page[psFooterDistance]);
    if (page.DifferentFirstPage()) sprm8(0x300A, 1);
    if (page.NoEndnotesHere()) sprm8(0x3012, 0);
    const int32_t columns = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    // The file counts the columns beyond the first: three columns are written as 2.
    if (columns > 1) sprm16(0x500B, columns - 1);
    // The kind of break comes from breakSection, which may be another section than the one whose
    // page and columns are written here.
    const uint8_t bkc = SectionBreakToBkc(breakSection.BreakType());
    if (bkc != 2) sprm8(0x3009, bkc);
    // columns of their own none of which has a width are equal columns
    const bool equal = HasEqualColumns(f);
    if (columns > 1) {
        if (!equal) sprm8(0x3005, 0);
        if (f[sfColumnGap] != 720) sprm16(0x900C, f[sfColumnGap]);
        // Widths of even columns are the page's to share: readers that take the widths
        // given would make columns of no width. A column without a width gets none either.
        for (int32_t c = 0; c < columns && !equal; ++c) {
            if (f.Column(c, clWidth) > 0) {
                Add16(s, 0xF203);
                Add8(s, static_cast<uint32_t>(c));
                Add16(s, static_cast<uint32_t>(Clamp16(f.Column(c, clWidth))));
            }
            // The gap is written for each uneven column, also for one whose width was left out
            // above.
            Add16(s, 0xF204);
            Add8(s, static_cast<uint32_t>(c));
            Add16(s, static_cast<uint32_t>(Clamp16(f.Column(c, clGap))));
        }
        if (f[sfLineBetween]) sprm8(0x3019, f[sfLineBetween]);
    }
    sprm8(0x300E, MapPageNumberFormat(static_cast<uint8_t>(section.PageNumberFormat & 0xFF)));
    // -1 means that page numbering runs on from the section before; any other value restarts it
    // there.
    if (section.FirstPageNumber != -1) {
        sprm8(0x3011, 1);
        sprm16(0x501C, section.FirstPageNumber);
    }
    sprm8(0x303B, section.Footnotes.Position);
    sprm16(0x5040, section.Footnotes.NumberFormat);
    sprm16(0x503F, section.Footnotes.StartNumber);
    sprm8(0x303C, section.Footnotes.Restart);
    sprm16(0x5042, section.Endnotes.NumberFormat);
    sprm16(0x5041, section.Endnotes.StartNumber);
    sprm8(0x303E, section.Endnotes.Restart);
    return s;
}

void TWordWriter::WriteSections() {
    // Positions come first, a leading 0 and then one for each section, followed by 12 bytes for
    // each section. Two sections take 12 + 24 bytes. The properties themselves go to the main
    // stream, and the table only points at them.
    TWordBytes table;
    Add32(table, 0);
    for (const auto& entry : Sections)
        Add32(table, entry.first);
    for (size_t i = 0; i < Sections.size(); ++i) {
        const TSection& section = *Sections[i].second;
        // The file keeps a break with the section it opens, whereas the document keeps it with the
        // section it closes, so the type is taken from the section holding the paragraph just
        // before. The first section has none before it and uses its own.
        const TSection* breakSection = &section;
        if (section.FirstParagraph > 0)
            if (TSection* before = Doc.GetSectionOfParagraph(section.FirstParagraph - 1))
                breakSection = before;
        const TWordBytes sprms = SectionProperties(section, *breakSection);
        // Stands when a section has no properties to point at.
        uint32_t at = 0xFFFFFFFF;
        if (!sprms.empty()) {
            at = MainPos();
            TWordBytes list;
            Add16(list, static_cast<uint32_t>(sprms.size()));
            list.insert(list.end(), sprms.begin(), sprms.end());
            MainWrite(list.data(), list.size());
        }
        Add16(table, 0);
        Add32(table, at);
        Add16(table, 0);
        Add32(table, 0);
    }
    const uint32_t start = TablePos();
    TableWriteMemory(table);
    SetFibPart(0xCA, start);
}

// ---- document properties ----

// ---- lists ----

int32_t TWordWriter::ListSaveNumber(int32_t handle) const {
    return Ctx.ListSaveNumber(handle);
}

// One level: the fixed part, the paragraph and character properties, then the level text,
// whose characters 0..8 stand for the numbers of those levels (their places are listed).
void TWordWriter::WriteListLevel(const TListLevel& level, int32_t index, TWordBytes& out) const {
    TWordBytes papx, chpx;
    BuildPapx(level.ParFormat, papx, true);
    papx.erase(papx.begin(), papx.begin() + 2); // no style index in a level
    BuildChpx(level.CharFormat, chpx);
    // Looked up by the address of the level, so the level passed in must be the very object that
    // was collected, not a copy.
    if (const auto bullet = BulletIndex.find(&level); bullet != BulletIndex.end()) {
        // the bullet's picture: its place among the pictures of "_PictureBullets"
        Add16(chpx, 0x6887);
        Add32(chpx, static_cast<uint32_t>(bullet->second));
        Add16(chpx, 0x4888);
        Add16(chpx, 1);
    }
    // the lengths are single bytes: what does not fit is left out
    if (papx.size() > 255) papx.clear();
    if (chpx.size() > 255) chpx.clear();
    // older paragraph numbering keeps the texts around its number apart
    std::u16string text = level.LevelText;
    if ((!level.TextBefore.empty() || !level.TextAfter.empty()) &&
        !IsBulletListFormat(level.NumberFormat))
        text = level.TextBefore + std::u16string(1, static_cast<char16_t>(index)) + level.TextAfter;
    // Cut after the surrounding texts are joined, so the limit holds for the whole label.
    text = text.substr(0, 255);
    std::array<uint8_t, 28> lvlf{};
    Put32At(lvlf.data(), static_cast<uint32_t>(level.StartNumber));
    lvlf[4] = static_cast<uint8_t>(level.NumberFormat);
    // Alignment takes the two lowest bits and the flags sit above it: alignment 2 with Legal set
    // gives 6.
    lvlf[5] = static_cast<uint8_t>((level.Alignment & 3) | (level.Legal ? 4 : 0) |
                                   (level.NoRestart ? 8 : 0));
    // Places count from 1, so that 0 can mean unused. A text of character 0, a full stop and
    // character 1 lists places 1 and 3. There is room for nine, in bytes 6 to 14.
    size_t places = 0;
    for (size_t k = 0; k < text.size() && places < 9; ++k)
        if (text[k] < 9) lvlf[6 + places++] = static_cast<uint8_t>(k + 1);
    lvlf[15] = std::min<uint8_t>(level.Follow, 2);
    // The character length stands before the paragraph length, although the paragraph properties
    // are written first below.
    lvlf[24] = static_cast<uint8_t>(chpx.size());
    lvlf[25] = static_cast<uint8_t>(papx.size());
    lvlf[26] = level.NoRestart ? level.RestartLimit : 0; // ilvlRestartLim
    out.insert(out.end(), lvlf.begin(), lvlf.end());
    out.insert(out.end(), papx.begin(), papx.end());
    out.insert(out.end(), chpx.begin(), chpx.end());
    // The length goes in front and no zero closes the text, since character 0 is a valid part of
    // it: it stands for the number of the first level.
    Add16(out, static_cast<uint32_t>(text.size()));
    for (const char16_t c : text)
        Add16(out, c);
}

// The list definitions and their levels, and one override per list, which paragraphs name
// by its number (1 on). Lists whose definition is simple have one level.
void TWordWriter::WriteLists() {
    const std::vector<const TAutoList*>& lists = Ctx.UsedLists();
    // The FIB starts out filled with zeros, so both list places then show a length of 0.
    if (lists.empty()) return;
    const size_t count = std::min<size_t>(lists.size(), 0x7FFF);
    // Used for the definitions and again for the overrides: the equal id is what ties an override
    // to its definition.
    auto listId = [&](const TAutoList* list) {
        return static_cast<uint32_t>(0x10000 +
                                     ListSaveNumber(static_cast<int32_t>(list->Handle())));
    };
    TWordBytes lst, levels;
    Add16(lst, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const TAutoList* list = lists[i];
        Add32(lst, listId(list));
        Add32(lst, 0);
        // Nine words, one for each possible level, even when the list has a single level.
        for (int k = 0; k < 9; ++k)
            Add16(lst, 0x0FFF);
        Add8(lst, list->IsSingleLevel() ? 1 : 0);
        Add8(lst, 0);
        // The levels of all lists run on in one block with no list id, so they have to follow the
        // order of the definitions, and their number has to agree with the single-level flag
        // above.
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l)
            WriteListLevel(list->Levels[static_cast<size_t>(l)], l, levels);
    }
    uint32_t start = TablePos();
    TableWriteMemory(lst);
    SetFibPart(0x2E2, start);
    // Written after SetFibPart on purpose: the levels directly follow the definitions but aren't
    // counted in the length stored for them.
    TableWriteMemory(levels);

    TWordBytes lfo;
    Add32(lfo, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        Add32(lfo, listId(lists[i]));
        Add32(lfo, 0);
        Add32(lfo, 0);
        Add32(lfo, 0); // no level overrides
    }
    // One closing word for each override, after all of them. Two lists take 4 + 32 + 8 bytes.
    for (size_t i = 0; i < count; ++i)
        Add32(lfo, 0xFFFFFFFF);
    start = TablePos();
    TableWriteMemory(lfo);
    SetFibPart(0x2EA, start);
}

// The document-wide properties, as a block of 500 bytes where anything not set below stays 0.
// Footnote, endnote and page flags are taken from the first section, so the document must have at
// least one.
void TWordWriter::WriteDop() {
    TWordBytes dop(500, 0);
    const TSection& first = *Doc.Sections.front();
    uint8_t* b = dop.data();
    b[0] = static_cast<uint8_t>((first.PageSetup.DifferentOddEven() ? 1 : 0) |
                                (Doc.Settings.DefaultWidowControl ? 2 : 0) |
                                (first.Footnotes.Position & 3) << 5);
    // The restart rule takes the two lowest bits and the start number the fourteen above: restart
    // 1 with start 5 gives 1 | 20, which is 21. 16383 is the largest start that fits.
    Put16At(b + 2, static_cast<uint32_t>((first.Footnotes.Restart & 3) |
                                         std::clamp(first.Footnotes.StartNumber, 0, 16383) << 2));
    b[5] = static_cast<uint8_t>((Doc.Hyphenation.Automatic ? 0x10 : 0) |
                                (Doc.Hyphenation.Capitals ? 0x08 : 0));
    b[6] = static_cast<uint8_t>(first.PageSetup.MirrorMargins() ? 0x20 : 0);
    Put16At(b + 10, static_cast<uint32_t>(std::clamp(Doc.DefaultTab, 0, 32767)));
    Put16At(b + 14, static_cast<uint32_t>(std::clamp(Doc.Hyphenation.Zone, 0, 32767)));
    Put16At(b + 16, static_cast<uint32_t>(std::clamp(Doc.Hyphenation.ConsecutiveLimit, 0, 32767)));
    Put16At(b + 18, static_cast<uint32_t>(Doc.Settings.DefaultLanguage & 0xFFFF));
    Put32At(b + 20, DateTimeToDttm(Doc.Props.Created));
    Put32At(b + 24, DateTimeToDttm(Doc.Props.Modified));
    Put32At(b + 28, DateTimeToDttm(Doc.Props.LastPrinted));
    Put16At(b + 52, static_cast<uint32_t>((first.Endnotes.Restart & 3) |
                                          std::clamp(first.Endnotes.StartNumber, 0, 16383) << 2));
    Put16At(b + 54, static_cast<uint32_t>(first.Endnotes.Position & 3));
    static constexpr uint32_t kModes[5] = {0, 0x2000, 0x3000, 0x1000, 0x1000};
    const uint32_t mode = Doc.ZoomMode < 5 ? kModes[Doc.ZoomMode] : 0;
    // The zoom sits three bits up, below the mode's bits: 500 gives 4000, still under 0x1000, so
    // the clamp also keeps a zoom from changing the mode. 100 percent with ZoomMode 1 gives
    // 0x2320.
    Put16At(b + 82, static_cast<uint32_t>(std::clamp(Doc.Zoom, 10, 500)) << 3 | mode);
    Put16At(b + 410, 0x0012);
    Put16At(b + 492, static_cast<uint32_t>(first.Footnotes.NumberFormat & 0xFFFF));
    Put16At(b + 494, static_cast<uint32_t>(first.Endnotes.NumberFormat & 0xFFFF));
    const uint32_t start = TablePos();
    TableWriteMemory(dop);
    SetFibPart(0x192, start);
}

void TWordWriter::WriteAssocAndSummary() {
    const TDocProps& p = Doc.Props;
    // Left blank when the author was also the last to change the document; the summary information
    // follows the same rule.
    const std::u16string lastAuthor = p.LastModifiedBy == p.Author ? u"" : p.LastModifiedBy;
    const std::u16string* strings[8] = {nullptr,     nullptr,     &p.Title,  &p.Subject,
                                        &p.Keywords, &p.Comments, &p.Author, &lastAuthor};
    TWordBytes out;
    // The low word goes out first, then 0x0012, which is 18, the number of strings in the loop
    // below. The two must change together.
    Add32(out, 0x0012FFFF);
    Add16(out, 0);
    for (int i = 0; i < 18; ++i) {
        // Only places 2 to 7 carry text; the others are written as empty strings, because a string
        // is found by its position.
        std::u16string text = i < 8 && strings[i] ? *strings[i] : u"";
        if (text.size() > 256) text.resize(256);
        Add16(out, static_cast<uint32_t>(text.size()));
        AddWide(out, text);
    }
    const uint32_t start = TablePos();
    TableWriteMemory(out);
    SetFibPart(0x19A, start);
}

TWordBytes TWordWriter::BuildSummaryInformation() const {
    const TDocProps& p = Doc.Props;
    TPropertySetStrings set;
    // 65001 is UTF-8, matching the conversion of each text below.
    set.CodePage = 65001;
    set.Text[2] = WideToUtf8(p.Title);
    set.Text[3] = WideToUtf8(p.Subject);
    set.Text[4] = WideToUtf8(p.Author);
    set.Text[5] = WideToUtf8(p.Keywords);
    set.Text[6] = WideToUtf8(p.Comments);
    set.Text[8] = p.LastModifiedBy == p.Author ? std::string() : WideToUtf8(p.LastModifiedBy);
    set.Text[18] = "Velmoran Word Processor 3.2.11.0";
    return BuildPropertySetStrings(set, std::span<const uint8_t, 16>(kSummaryInformationId));
}

// ---- the program's own bookmarks ----

void TWordWriter::InsertOwnBookmarks() {
    // Cleared first, so a second call does not add to the earlier list.
    OwnBookmarks.clear();
    const bool copy = (Ctx.Options.Flags & sfCopy) != 0;
    const TDocFileState& file = Doc.File;
    const TDocSettings& s = Doc.Settings;
    auto add = [&](const std::string& name) {
        // Widens byte by byte, which is right for these names because they are plain ASCII.
        const std::u16string wide(name.begin(), name.end());
        // A bookmark of the same name already in the document is left alone. The position is 0 to
        // 0, since the name holds all there is to know.
        if (!Doc.BookmarkNameExists(wide)) OwnBookmarks.push_back({wide, 0, 0});
    };
    const bool saveCaret = (Options().LoadSave.LoadSaveFlags & 0x8) != 0; // SaveCaretPos
    if (file.WritingSafeCopy || s.DavevuVode || (saveCaret && !copy)) {
        // while a header or footer is edited, the main-text place remembered for it
        const TDoc& source = file.SourceDocument ? *file.SourceDocument : Doc;
        const TDocPosition& caret = source.EditedHeaderFooter ? source.SavedCaret : source.Caret;
        // Paragraph 3 and offset 12 give "_CursorPos_3_12". A caret at the very start gets no
        // bookmark.
        if (caret.Par > 0 || caret.Offset > 0)
            add("_CursorPos_" + std::to_string(caret.Par) + "_" + std::to_string(caret.Offset));
    }
    // A target of 0 or a base of INT32_MAX means there is nothing to keep. Unit 1, target 5000 and
    // base 200 give "_WritingTarget_1_5000_200".
    if (s.WritingTarget != 0 && s.WritingTargetBase != INT32_MAX &&
        (!copy || file.WritingSafeCopy || file.MakingBackup || s.DavevuVode))
        add("_WritingTarget_" + std::to_string(s.WritingTargetUnit) + "_" +
            std::to_string(s.WritingTarget) + "_" + std::to_string(s.WritingTargetBase));
}

// ---- the entry ----

uint8_t WriteWordDoc(TSaveContext& ctx) {
    return RunWriter([&] {
        TWordBytes file;
        {
            // The writer lives only in this block, so its streams are freed before the output
            // begins. Nothing reaches ctx until the whole file has been built, so an exception
            // while building it leaves the output untouched.
            TWordWriter writer(ctx);
            file = writer.Run();
        }
        // WriteBlock is given the length as an int32_t, which a larger file would overflow.
        if (file.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("file too long");
        ctx.WriteBlock(file.data(), static_cast<int32_t>(file.size()));
        ctx.Flush();
    });
}

} // namespace vel
