/*
 * Holds what the format readers share while they fill a TDoc: the current paragraph, the fields
 * still open, the paragraphs of the other stories and the running totals of an unpacked package.
 * Readers append paragraphs, formats and fields at CurPar, the end of the document's list, so the
 * order of calls decides where things land. Style numbers are turned into list indexes once the
 * styles are in, and the stories kept aside are joined to the main text at the end. The remaining
 * helpers bring values from files, such as languages, paths and field words, into the form the
 * model uses.
 */
#include "engine/readers/LoadState.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/StepProgress.h"
#include "core/Xml.h"
#include "core/Zip.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadInput.h"

#include <algorithm>
#include <array>

namespace vel {

// The limits are named in the texts below.
static_assert(kMaxPackageBytes == int64_t{512} << 20 && kMaxPackageParagraphs == 1000000 &&
              kMaxPackageElements == 8000000);

// The texts are clauses without a capital or a full stop because they are set into messages such
// as MsgPastLimit and MsgDamaged.
const char* LoadStatusText(TLoadStatus status) {
    switch (status) {
    case TLoadStatus::Ok:
        return "no error";
    case TLoadStatus::ReadFailed:
        return "the file could not be read";
    case TLoadStatus::OutOfMemory:
        return "not enough memory";
    case TLoadStatus::TooLarge:
        return "the document is too large";
    case TLoadStatus::TooManyBytes:
        return "its XML parts unpack to more than 512 MB";
    case TLoadStatus::TooManyParagraphs:
        return "it holds more than 1,000,000 paragraphs";
    case TLoadStatus::TooManyElements:
        return "it holds more than 8,000,000 XML elements";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new status has no text.
    return "unknown error";
}

TDocLoadState::TDocLoadState(TDoc& document, TLoadInput& input)
    : Doc(document), Input(input), CharFormat(DefaultCharFormat), ParFormat(DefaultParFormat),
      ReaderStyles(&document) {
    // A document that already has paragraphs is continued from its last one; in an empty one
    // CurPar stays null until AppendParagraph, and StartField refuses to work before that.
    CurPar = Doc.Paragraphs.empty() ? nullptr : Doc.Paragraphs.back();
}

// Story paragraphs belong to this state until AppendStoryParagraphs hands them to the document and
// empties the lists, so this frees only those of a load that ended earlier.
TDocLoadState::~TDocLoadState() {
    for (auto& story : StoryPars)
        for (TPar* p : story)
            TPar::Recycle(p);
}

void TDocLoadState::ReportProgress() {
    if (Progress) Progress(Input.Offset());
}

// Only the values 0 and 2 are converted, and the result depends on the paragraph's direction at
// the time of the call, so whatever decides the direction must be set before.
void TDocLoadState::AlignmentFromPageSide(TPar& paragraph) {
    int32_t& alignment = paragraph.Format[paAlignment];
    if (alignment == 0 || alignment == 2)
        alignment = PageSideAlignment(alignment, IsRightToLeftParagraph(paragraph));
}

TPar* TDocLoadState::AppendParagraph() {
    // A long file's paragraph list moves to its doubled room a slice at a time with a report
    // after each: moved at once, a list of a million paragraphs is a silent stretch of tens of
    // milliseconds, most of it the system handing out the new room.
    std::vector<TPar*>& list = Doc.Paragraphs;
    // With 131,072 paragraphs in a full list, the new one gets room for 262,144 and is filled in
    // two slices. Lists of up to 65,536 are left to push_back.
    constexpr size_t Slice = size_t{1} << 16;
    if (list.size() == list.capacity() && list.size() > Slice) {
        std::vector<TPar*> grown;
        grown.reserve(list.capacity() * 2);
        for (size_t from = 0; from < list.size(); from += Slice) {
            const size_t to = std::min(list.size(), from + Slice);
            grown.insert(grown.end(), list.begin() + static_cast<ptrdiff_t>(from),
                         list.begin() + static_cast<ptrdiff_t>(to));
            ReportProgress();
        }
        // The document keeps its old, complete list until here, so a progress callback that looks
        // at it during the copying finds nothing missing.
        list.swap(grown);
    }
    TPar* p = TPar::Allocate(&Doc);
    // CurPar is still the previous paragraph here, so the new one starts with a copy of its
    // format; moving the assignment of CurPar above this line would lose that inheritance.
    p->Format = CurPar ? CurPar->Format : DefaultParFormat;
    list.push_back(p);
    Doc.SetFlag(flSectionRangesStale, true);
    CurPar = p;
    return p;
}

// This is the place of the last paragraph in the document, not a search for CurPar; it is -1 while
// the document has none.
int32_t TDocLoadState::CurParIndex() const {
    return static_cast<int32_t>(Doc.Paragraphs.size()) - 1;
}

// Unpacks one part of a package and counts its elements on the way, so that a huge part is noticed
// before it is parsed. The totals are members and add up over all calls of one load. A part that
// does not exist (index out of range) gives empty bytes and Ok.
TLoadStatus TDocLoadState::ReadPackageXml(const TUnpackedZip& zip, int32_t index,
                                          std::string& bytes,
                                          std::span<const std::string_view> paragraphNames) {
    bytes.clear();
    if (index < 0 || index >= zip.Count()) return TLoadStatus::Ok;
    const auto size = static_cast<size_t>(zip.Entry(index).Size);
    // The size the package states is added before anything is unpacked, so a part that would pass
    // the limit costs no memory.
    PackageBytes += static_cast<int64_t>(size);
    if (PackageBytes > kMaxPackageBytes) return TLoadStatus::TooManyBytes;
    // Each piece is counted up to its last "<", whose element may go on in the next one.
    TLoadStatus status = TLoadStatus::Ok;
    size_t counted = 0;
    auto piece = [&](size_t produced) {
        const std::string_view fresh(bytes.data() + counted, produced - counted);
        // With "<w:p><w:r" unpacked so far the cut is at 5: "<w:p>" is counted now and "<w:r" is
        // looked at again with the next piece. The last piece has no successor and is counted to
        // its end.
        const size_t cut = produced == size ? fresh.size() : fresh.rfind('<');
        if (cut == std::string_view::npos || cut == 0) return true;
        const TXmlCensus census = CountXmlElements(fresh.substr(0, cut), paragraphNames);
        counted += cut;
        PackageParagraphs += census.Named;
        PackageElements += census.Elements;
        // Exactly the limit still passes; the first paragraph or element beyond it sets the
        // status, and the false returned below tells the unpacking so.
        if (PackageParagraphs > kMaxPackageParagraphs) {
            status = TLoadStatus::TooManyParagraphs;
        } else if (PackageElements > kMaxPackageElements) {
            status = TLoadStatus::TooManyElements;
        }
        return status == TLoadStatus::Ok;
    };
    // Half a part is never handed on: a failed entry leaves bytes empty, as a missing one does,
    // and the status speaks of limits only.
    if (!zip.ReadEntry(index, bytes, piece).Ok()) bytes.clear();
    return status;
}

// ---- styles ----

int32_t TDocLoadState::StyleIndexOfId(const TStyleList& styles, int32_t number) const {
    // A number that no style has gives a negative index and is taken as style 0, so callers can
    // use the result without a check.
    return std::max(styles.IndexOfSourceId(number), 0);
}

// Replaces the file's style numbers in NextStyle by indexes. It must run once, after all styles
// are in the list: a second run would take the indexes for file numbers and link the wrong styles.
void TDocLoadState::ResolveStyleLinks() {
    TStyleList& styles = *Doc.Styles;
    for (int32_t i = 0; i < styles.Count(); ++i) {
        TStyle& s = *styles.Get(i);
        s.NextStyle = s.NextStyle < 0 ? -1 : StyleIndexOfId(styles, s.NextStyle);
        s.ParFormat[paStyle] = i;
    }
}

void TDocLoadState::FixStyleSheet() {
    TStyleList& styles = *Doc.Styles;
    const int32_t n = styles.Count();
    for (int32_t i = 0; i < n; ++i) {
        TStyle& s = *styles.Get(i);
        // Bases are indexes by now; a style based on itself or on an index outside the list gets
        // -1, for no base, since the values are used as subscripts below.
        if (s.BaseStyle == i || s.BaseStyle >= n || s.BaseStyle < -1) s.BaseStyle = -1;
    }
    // Walk each chain of bases; where it comes back to a style already met, the style whose
    // base closes the loop is based on Normal instead (Normal itself then on nothing).
    // A style met by an earlier walk ends this one: its chain is loop-free already.
    std::vector<int32_t> seenIn(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        int32_t current = i;
        while (current >= 0) {
            seenIn[static_cast<size_t>(current)] = i;
            TStyle& s = *styles.Get(current);
            const int32_t base = s.BaseStyle;
            if (base < 0) break;
            const int32_t walk = seenIn[static_cast<size_t>(base)];
            if (walk >= 0 && walk != i) break;
            if (seenIn[static_cast<size_t>(base)] == i) {
                if (current == 0 || base == 0) styles.Get(0)->BaseStyle = -1;
                if (current != 0) s.BaseStyle = 0;
                break;
            }
            current = base;
        }
    }
    // The toggles are worked out from base to derived style, so the bases must have their final
    // values first.
    ResolveStyleToggles();
}

// Replaces the value 129, which means the opposite of what the style inherits, by a plain 0 or 1.
// With bold 1 in a base, 129 in a style on it becomes 0, and 129 in a third style on that one
// becomes 1. Where no style along the chain sets the word, the state's CharFormat decides.
void TDocLoadState::ResolveStyleToggles() {
    static constexpr int toggles[] = {cfBold,    cfItalic, cfStrike,  cfDoubleStrike, cfSmallCaps,
                                      cfAllCaps, cfShadow, cfOutline, cfEmboss,       cfEngrave};
    TStyleList& styles = *Doc.Styles;
    // Each style after its base, whose toggles are settled by then: the nearest value set
    // along a style's chain is its own, else its base's.
    std::vector<int32_t> order, bases;
    styles.GetBaseOrder(order, bases);
    std::vector<std::array<int32_t, std::size(toggles)>> nearest(bases.size());
    for (int32_t i : order) {
        TStyle& s = *styles.Get(i);
        const int32_t base = bases[static_cast<size_t>(i)];
        for (size_t t = 0; t < std::size(toggles); ++t) {
            const int word = toggles[t];
            const int32_t inherited =
                base >= 0 ? nearest[static_cast<size_t>(base)][t] : UNDEFINED_VALUE;
            if (s.CharFormat[word] == 129)
                s.CharFormat[word] =
                    (inherited != UNDEFINED_VALUE ? inherited : CharFormat[word]) ? 0 : 1;
            // A style that sets nothing passes its base's value on, so a derived style needs to
            // look only one step up.
            nearest[static_cast<size_t>(i)][t] =
                s.CharFormat[word] != UNDEFINED_VALUE ? s.CharFormat[word] : inherited;
        }
    }
}

// ---- fields ----

namespace {

bool IsFieldLetter(char16_t c) {
    // Everything from 'a' upwards counts, so accented and non-Latin words stay whole; digits,
    // quotes, spaces and the backslash end a word.
    return (c >= 'A' && c <= 'Z') || c >= 'a';
}

// Upper case for the letters field switches use: ASCII and Latin-1.
char16_t UpperLatin(char16_t c) {
    // 0xE9 becomes 0xC9. 0xF7 is the division sign, and the capital of 0xFF lies outside Latin-1,
    // so both stay as they are.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    return c;
}

std::u16string Upper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = UpperLatin(c);
    return out;
}

// The localised switch words in upper case, each with its group's English word.
const std::vector<std::pair<std::u16string, std::u16string>>& LocalisedFieldWords() {
    // Built at the first call and kept for the life of the process. Only the localised words are
    // upper-cased; the English ones are inserted as the table spells them.
    static const auto words = [] {
        std::vector<std::pair<std::u16string, std::u16string>> list;
        for (const auto& group : FieldFormatSwitches)
            for (int language = 1; language < 4; ++language)
                list.emplace_back(Upper(Utf8ToWide(group[language])), Utf8ToWide(group[0]));
        return list;
    }();
    return words;
}

} // namespace

// Copies the instruction and exchanges whole words only. Text between double quotes is the user's
// own and stays untouched, and so does the first word outside quotes, which is the field's keyword
// and is settled by StartField.
std::u16string TranslateFieldWords(std::u16string_view instruction) {
    std::u16string out;
    out.reserve(instruction.size());
    bool quoted = false, firstWord = true;
    size_t i = 0;
    while (i < instruction.size()) {
        const char16_t c = instruction[i];
        if (c == '"') quoted = !quoted;
        if (quoted || !IsFieldLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < instruction.size() && IsFieldLetter(instruction[end]))
            ++end;
        std::u16string_view word = instruction.substr(i, end - i);
        std::u16string replacement(word);
        if (!firstWord) {
            const std::u16string upper = Upper(word);
            for (const auto& [localised, english] : LocalisedFieldWords())
                if (upper == localised) {
                    replacement = english;
                    break;
                }
        }
        firstWord = false;
        out += replacement;
        i = end;
    }
    return out;
}

// Opens a field at the end of CurPar. It returns null and changes nothing when there is no
// paragraph, the instruction is blank, the type is unknown, or an XE or TOC field would stand in a
// header or footer.
TField* TDocLoadState::StartField(std::u16string_view instruction, int32_t type,
                                  bool inHeaderFooter) {
    if (!CurPar) return nullptr;
    std::u16string text;
    for (char16_t c : instruction)
        if (c >= 32 || c == 9) text += c;
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) return nullptr;
    text = text.substr(first, text.find_last_not_of(u' ') - first + 1);

    // 255 asks for the type to be found from the first word, which is compared in upper case; any
    // other value is the caller's own choice and only checked against the range.
    if (type == 255) {
        const std::u16string word = Upper(text.substr(0, text.find(u' ')));
        std::string ascii;
        for (char16_t c : word)
            ascii += c < 128 ? static_cast<char>(c) : '?';
        type = FieldKeywordIndex(ascii);
        if (type < 0) return nullptr;
    }
    if (type < 0 || type >= 92) return nullptr;
    if ((type == ftXE || type == ftTOC) && (inHeaderFooter || Doc.Flag(flReadIntoHeader)))
        return nullptr;
    const std::string_view name = FieldKeywords[type];
    if (name != "?") {
        size_t letters = 0;
        while (letters < text.size() && ((text[letters] >= 'A' && text[letters] <= 'Z') ||
                                         (text[letters] >= 'a' && text[letters] <= 'z')))
            ++letters;
        // The leading ASCII letters give way to the table's keyword for the type, so "page \* x"
        // becomes "PAGE \* x" when that keyword is PAGE. A keyword spelled in another case or
        // language thus ends up in one form.
        text = Utf8ToWide(name) + text.substr(letters);
    }
    text = TranslateFieldWords(text);

    auto field = std::make_unique<TField>(fkField, static_cast<uint8_t>(type));
    field->Instruction = std::move(text);
    field->Start = {CurParIndex(), CurPar->CharCount()};
    // The document takes ownership here, and OpenFields keeps a bare pointer. The field is added
    // before its mark is written because the mark refers to it by handle.
    TField* result = Doc.AddField(std::move(field));
    OpenFields.push_back(result);
    AppendControlRecord(CurPar->RunBuffer, ccMarkStart, static_cast<int32_t>(result->Handle()));
    return result;
}

// Looks only at the records in front of the paragraph's first text. Attribute and mark records are
// passed over; text or another kind of record ends the search, since a mark after it would not
// stand at the start.
bool TDocLoadState::IsFieldOpenAtParStart(const TField* field) const {
    if (!CurPar || !field) return false;
    const uint8_t* bytes = CurPar->RunBuffer.Bytes();
    const int32_t size = CurPar->RunBuffer.Size;
    for (int32_t at = 0; at + RECORD_SIZE <= size && bytes[at] == 0; at += RECORD_SIZE) {
        const uint8_t code = RecordCode(bytes + at);
        if (code == ccMarkStart && static_cast<THandle>(RecordValue(bytes + at)) == field->Handle())
            return true;
        if (!IsAttributeCode(code) && !IsMarkCode(code)) return false;
    }
    return false;
}

void TDocLoadState::CloseOpenFields() {
    if (CurPar) {
        // As an end read from the file does, a field still open when an empty last paragraph
        // begins ends with the paragraph before, unless it started in the empty one: a saved
        // document writes the end there, and reading it back must give the same place.
        const size_t count = Doc.Paragraphs.size();
        TPar* before = CurPar->CharCount() == 0 && count > 1 && Doc.Paragraphs[count - 1] == CurPar
                           ? Doc.Paragraphs[count - 2]
                           : nullptr;
        // The field opened last is closed first, so nested fields stay nested: with A opened
        // before B, the end of B is written before the end of A.
        for (auto it = OpenFields.rbegin(); it != OpenFields.rend(); ++it) {
            TPar* target = before && !IsFieldOpenAtParStart(*it) ? before : CurPar;
            AppendControlRecord(target->RunBuffer, ccMarkEnd,
                                static_cast<int32_t>((*it)->Handle()));
        }
    }
    OpenFields.clear();
}

// ---- numbers and paths ----

int32_t TDocLoadState::NormalizeLanguage(int32_t number) {
    // A number no language has (languages end below 0x8000, where the files' 16-bit words
    // do) is none, as 0 is.
    if (number == 0 || number < 0 || number > 0x7FFF) return DefaultCharFormat[cfLanguage];
    // A bare primary language number gets the default sublanguage of Windows language identifiers:
    // 9 becomes 1033, English (United States).
    if (number >= 1 && number <= 255) return number + 1024;
    return number;
}

// Forward slashes are turned first, so mixed pairs shrink too: "a/\b" becomes "a\b". Each pair
// gives one backslash, so a run of four leaves two.
std::string TDocLoadState::NormalizePathSlashes(std::string_view path) {
    std::string slashes(path);
    std::replace(slashes.begin(), slashes.end(), '/', '\\');
    std::string out;
    out.reserve(slashes.size());
    for (size_t i = 0; i < slashes.size(); ++i) {
        out += slashes[i];
        if (slashes[i] == '\\' && i + 1 < slashes.size() && slashes[i + 1] == '\\') ++i;
    }
    return out;
}

void TDocLoadState::AddTableCell(TCellRecord& cell) {
    cell = TCellRecord{};
    // Undefined marks what the file has not given, so that a 0 read later stays distinct from no
    // value at all.
    cell.RightEdge = UNDEFINED_VALUE;
    for (int32_t& padding : cell.Padding)
        padding = UNDEFINED_VALUE;
    cell.Further[fwPatternColor] = UNDEFINED_VALUE;
    cell.Further[fwShadingPercent] = UNDEFINED_VALUE;
    for (TBorderRec& border : cell.Borders)
        border.Color = AUTOMATIC_COLOR;
    cell.Shading = AUTOMATIC_COLOR;
    cell.Further[fwColumnSpan] = 1;
}

// ---- stories ----

void TDocLoadState::AppendStoryParagraphs() {
    // Taken before the stories are added, since it counts the main text alone. With 10 main
    // paragraphs and stories of 2, 0 and 3 the counts are 10, 2, 0, 3 and the list holds 15. A
    // second call would count all 15 as main text.
    Doc.StoryCounts[0] = static_cast<int32_t>(Doc.Paragraphs.size());
    for (int s = 0; s < 3; ++s) {
        Doc.StoryCounts[s + 1] = static_cast<int32_t>(StoryPars[s].size());
        Doc.Paragraphs.insert(Doc.Paragraphs.end(), StoryPars[s].begin(), StoryPars[s].end());
        // The document owns these paragraphs now; left in the list, they would be recycled by the
        // destructor as well.
        StoryPars[s].clear();
    }
    Doc.SetFlag(flSectionRangesStale, true);
}

// Removes the character style records from every paragraph's run buffer, where text runs and
// fixed-size records that begin with a zero byte alternate freely.
void TDocLoadState::DropCharacterStyleRecords() {
    for (size_t i = 0; i < Doc.Paragraphs.size(); ++i) {
        ReportLoopProgress(static_cast<int64_t>(i), static_cast<int64_t>(Doc.Paragraphs.size()));
        TPar* p = Doc.Paragraphs[i];
        TMemory& runs = p->RunBuffer;
        bool changed = false;
        for (int32_t o = 0; o < runs.Size;) {
            // Fetched anew on each pass, because a deletion changes the buffer.
            const uint8_t* b = runs.Bytes();
            if (b[o] != 0) {
                o += TextRunLength(b + o, runs.Size - o);
                continue;
            }
            if (RecordCode(b + o) == cfCharStyle) {
                runs.Delete(o, RECORD_SIZE);
                changed = true;
                // The offset stays put: the next record or text has moved into the place of the
                // deleted one.
                continue;
            }
            o += RECORD_SIZE;
        }
        if (!changed) continue;
        // What is derived from the run buffer is renewed once per paragraph, after its last
        // deletion, and not at all where nothing was removed.
        p->RebuildCompanion();
        p->ContentChanged();
    }
}

} // namespace vel
