// TDoc::ConvertText (otConvertText): letter case in five ways, text typed with the wrong
// keyboard layout, text moved to another character set of its fonts.
//
// Case conversion maps one byte to one byte in the code page of the character's font, by the
// case rules of the character's language, so the text keeps its length and every record of
// the paragraph (formats, fields, bookmarks) stays where it is: each converted paragraph part
// is one in-place exchange of its text bytes.

#include "engine/ops/ConvertText.h"
#include "core/CharTables.h"
#include "core/DisplayText.h"
#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Operation.h"
#include "engine/ops/ParagraphOps.h"
#include "engine/ops/UndoSteps.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace vel {

// Changes text that is already in the document: its letter case, the keyboard layout it was typed
// on, or the character set of its fonts. TDoc::ConvertText settles the ranges first, then the
// layouts or the character set, and edits only after that, so an early return leaves the text
// alone. Case and layout work read a paragraph into one entry per character, compute new bytes and
// replace them in place; character set work rebuilds the paragraph's records with other fonts.
// Each edit is a step that is run with Redo and then handed to the document. Caret and selection
// are settled last.
const char* const MsgConvertNeedsTwoLayouts =
    "The \"%s\" operation requires at least two keyboard layouts to be installed.";

namespace {

// Bit of the edit options. When it is set, a single empty range grows to the word or sentence
// around it; when it is clear, such a range stays empty and is skipped.
constexpr uint32_t kWordAtCaretOption = 0x0080;

// One code page read by the case rules of one language.
struct TCaseTable {
    // Both are indexed by the byte itself, and a byte without a counterpart maps to itself. The
    // tests for upper and lower case rest on that.
    std::array<uint8_t, 256> Upper{}, Lower{};
    // 1 for ASCII digits, ASCII letters and bytes that either mapping changes. A letter outside
    // ASCII that has no case counts as 0.
    std::array<uint8_t, 256> AlphaNumeric{};
};

// Goes from the byte to UTF-16, through the language's case mapping and back to the code page. In
// code page 1252, 0xE9 (é) becomes É and returns as 0xC9. When a step does not yield exactly one
// character, the input byte is returned.
uint8_t MapByte(uint8_t c, uint32_t codePage, uint32_t language, bool upper) {
    const char byte = static_cast<char>(c);
    const std::u16string wide = AnsiToWide(codePage, std::string_view(&byte, 1));
    if (wide.size() != 1 || wide[0] == 0xFFFD) return c;
    const std::u16string mapped =
        upper ? LocaleUpperCase(language, wide) : LocaleLowerCase(language, wide);
    // A capital of two letters (German sharp s) is no one-byte mapping: the byte stays.
    if (mapped.size() != 1) return c;
    // A mapped character that the code page lacks would come back as a substitute, so a lossy
    // result is dropped and the old byte kept.
    bool lossy = false;
    const std::string back = WideToAnsi(codePage, mapped, &lossy);
    return !lossy && back.size() == 1 ? static_cast<uint8_t>(back[0]) : c;
}

// Tables are built once for each pair of code page and language and are never erased. References
// handed out stay valid after the lock is released, because std::map does not move its elements
// and a filled table is not written again.
const TCaseTable& CaseTable(uint32_t codePage, uint32_t language) {
    static std::mutex lock;
    static std::map<std::pair<uint32_t, uint32_t>, TCaseTable> tables;
    std::lock_guard<std::mutex> guard(lock);
    // The lock is held while a new table is filled, so another thread cannot find the entry half
    // built.
    auto [it, added] = tables.try_emplace({codePage, language});
    if (added) {
        TCaseTable& t = it->second;
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<uint8_t>(c);
            t.Upper[c] = c < 32 ? b : MapByte(b, codePage, language, true);
            t.Lower[c] = c < 32 ? b : MapByte(b, codePage, language, false);
            const bool digit = c >= '0' && c <= '9';
            // Reads the two mappings set just above for the same byte, so it has to come after
            // them.
            const bool cased = t.Upper[c] != b || t.Lower[c] != b;
            const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            t.AlphaNumeric[c] = digit || cased || asciiLetter ? 1 : 0;
        }
    }
    return it->second;
}

// One character position of a paragraph as the conversion sees it.
struct TCharInfo {
    uint8_t Code = 0;  // the companion byte
    bool Text = false; // a text byte of the run buffer (records are never converted)
    uint32_t CodePage = 1252;
    uint32_t Language = 0x0409;
    // Points into the shared table cache and is not owned. It stays null until ReadCharacters sets
    // it.
    const TCaseTable* Case = nullptr;

    // Case is judged by what a mapping would change: "a" has a different capital, so it is lower
    // case, while a digit is neither. Text is tested first, so a record answers false without Case
    // being read.
    bool IsLower() const { return Text && Case->Upper[Code] != Code; }
    bool IsUpper() const { return Text && Case->Lower[Code] != Code; }
    bool IsAlphaNumeric() const { return Text && Case->AlphaNumeric[Code]; }
};

bool SplitsElisions(uint32_t language) {
    // The low ten bits of a language identifier are its primary language, so regional forms match
    // too: 0x0C0C (French, Canada) gives 0x0C.
    const uint32_t primary = language & 0x3FF;
    return primary == 0x0C || primary == 0x10; // French, Italian
}

bool IsSeparator(const TCharInfo& c) {
    if (WordDelimiters[c.Code]) return true;
    // Straight apostrophe, grave accent and the two curly single quotes of the Windows code pages.
    // In French "l'homme" becomes two words, so heading case can raise the h as well as the l.
    const bool apostrophe = c.Code == 39 || c.Code == 96 || c.Code == 145 || c.Code == 146;
    return apostrophe && SplitsElisions(c.Language);
}

// The characters of a paragraph with the code page and language each is written in.
std::vector<TCharInfo> ReadCharacters(TPar& p) {
    // Runs before the buffer's pointer and size are taken, so neither can be outdated by it.
    p.NormalizeControls();
    std::vector<TCharInfo> out;
    out.reserve(static_cast<size_t>(p.CharCount()));
    TCharFormat format = DefaultCharFormat;
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        TCharInfo info;
        // A zero byte opens a record of RECORD_SIZE bytes; any other byte is one character of
        // text.
        if (b[o] == 0) {
            if (o + RECORD_SIZE > size) break;
            const uint8_t code = RecordCode(b + o);
            // Attribute values build up in the running format, so each character gets the font and
            // language set by the records before it.
            if (IsAttributeCode(code)) format[code] = RecordValue(b + o);
            o += RECORD_SIZE;
            // Records that take no position add no entry. This keeps an index into the result
            // equal to the character offset used by ranges.
            if (!OccupiesPosition(code)) continue;
        } else {
            info.Text = true;
            ++o;
        }
        const size_t index = out.size();
        info.Code = index < static_cast<size_t>(p.CharCount()) ? p.Companion.Bytes()[index] : 0;
        info.CodePage = FontCodePage(format[cfFont]);
        // An undefined, zero or negative language falls back to the user's default, so the case
        // rules always have a language to work with.
        const int32_t language = format[cfLanguage];
        info.Language = language > 0 && language != UNDEFINED_VALUE
                            ? static_cast<uint32_t>(language)
                            : UserDefaultLangId();
        info.Case = &CaseTable(info.CodePage, info.Language);
        out.push_back(info);
    }
    return out;
}

// A run of characters with something in capitals and nothing in lower case.
bool AllCapitals(const std::vector<TCharInfo>& chars, int32_t from, int32_t to) {
    // Characters without case do not decide anything: "A1" is all capitals, "12" and an empty run
    // are not, and "Ab" fails at the b.
    bool capital = false;
    for (int32_t i = from; i < to; ++i) {
        if (chars[static_cast<size_t>(i)].IsLower()) return false;
        capital = capital || chars[static_cast<size_t>(i)].IsUpper();
    }
    return capital;
}

struct TSpanOf {
    int32_t Start = 0, End = 0; // [Start, End)
};

// The words of the paragraph, by the separators of the word rules.
std::vector<TSpanOf> FindWords(const std::vector<TCharInfo>& chars) {
    std::vector<TSpanOf> words;
    const auto n = static_cast<int32_t>(chars.size());
    // Words come out in order, are never empty and do not overlap. With comma and space as
    // separators, "ab, cd" gives [0, 2) and [4, 6).
    for (int32_t i = 0; i < n;) {
        if (IsSeparator(chars[static_cast<size_t>(i)])) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < n && !IsSeparator(chars[static_cast<size_t>(end)]))
            ++end;
        words.push_back({i, end});
        i = end;
    }
    return words;
}

// The sentences of the paragraph as the document's sentence rule finds them.
std::vector<TSpanOf> FindSentences(const TDoc& doc, int32_t paragraph, int32_t length) {
    std::vector<TSpanOf> sentences;
    for (int32_t pos = 0; pos < length;) {
        TDocRange r;
        doc.GetSentenceRange({paragraph, pos, 0, 0}, r);
        // A sentence may reach into neighbouring paragraphs or start before pos. Clipping it to
        // [pos, length) keeps the spans apart and lets ConvertCase use them as indexes without a
        // further check.
        const int32_t start = r.Start.Par == paragraph ? std::max(r.Start.Offset, pos) : pos;
        const int32_t end = r.End.Par == paragraph ? std::min(r.End.Offset, length) : length;
        // The sentence found does not get past pos, so step one character; otherwise the loop
        // would never end.
        if (end <= pos) {
            ++pos;
            continue;
        }
        sentences.push_back({start, end});
        pos = end;
    }
    return sentences;
}

// The new byte of every character of the paragraph (the old one where nothing changes).
std::vector<uint8_t> ConvertCase(const TDoc& doc, int32_t paragraph,
                                 const std::vector<TCharInfo>& chars, uint8_t kind) {
    // Works on the whole paragraph even when only a part is selected, because word and sentence
    // rules need the surrounding text. The caller takes just the bytes inside its range.
    const auto n = static_cast<int32_t>(chars.size());
    std::vector<uint8_t> out(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        out[i] = chars[i].Code;
    // Both helpers map the original byte, not the one already in the output, and leave records
    // alone. A later call for the same character therefore replaces the earlier result.
    auto upper = [&](int32_t i) {
        const TCharInfo& c = chars[static_cast<size_t>(i)];
        if (c.Text) out[static_cast<size_t>(i)] = c.Case->Upper[c.Code];
    };
    auto lower = [&](int32_t i) {
        const TCharInfo& c = chars[static_cast<size_t>(i)];
        if (c.Text) out[static_cast<size_t>(i)] = c.Case->Lower[c.Code];
    };
    switch (kind) {
    case ckUpperCase:
        for (int32_t i = 0; i < n; ++i)
            upper(i);
        return out;
    case ckLowerCase:
        for (int32_t i = 0; i < n; ++i)
            lower(i);
        return out;
    case ckInvertCase:
        // Characters with no case go through upper, which leaves them as they are: "aB1" becomes
        // "Ab1".
        for (int32_t i = 0; i < n; ++i)
            chars[static_cast<size_t>(i)].IsUpper() ? lower(i) : upper(i);
        return out;
    default:
        break;
    }
    const std::vector<TSpanOf> words = FindWords(chars);
    const std::vector<TSpanOf> sentences = FindSentences(doc, paragraph, n);
    // Gives the sentence index of each character, with -1 for those that no sentence covers.
    std::vector<int32_t> sentenceOf(chars.size(), -1);
    std::vector<uint8_t> sentenceCaps(sentences.size());
    for (size_t s = 0; s < sentences.size(); ++s) {
        for (int32_t i = sentences[s].Start; i < sentences[s].End; ++i)
            sentenceOf[static_cast<size_t>(i)] = static_cast<int32_t>(s);
        sentenceCaps[s] = AllCapitals(chars, sentences[s].Start, sentences[s].End) ? 1 : 0;
    }
    auto sentenceInCaps = [&](int32_t i) {
        const int32_t s = sentenceOf[static_cast<size_t>(i)];
        return s >= 0 && sentenceCaps[static_cast<size_t>(s)];
    };
    if (kind == ckHeadingCase) {
        for (const TSpanOf& w : words) {
            // A word in capitals is kept as an abbreviation unless its whole sentence is in
            // capitals, where capitals say nothing. "the NATO plan" becomes "The NATO Plan", but
            // "THE NATO PLAN" becomes "The Nato Plan".
            if (AllCapitals(chars, w.Start, w.End) && !sentenceInCaps(w.Start)) continue;
            bool first = true;
            for (int32_t i = w.Start; i < w.End; ++i) {
                // Leading characters that are not alphanumeric are passed over unchanged. A digit
                // does use up the first place, so "3Rd" becomes "3rd" and not "3Rd".
                if (first && chars[static_cast<size_t>(i)].IsAlphaNumeric()) {
                    upper(i);
                    first = false;
                } else if (!first) {
                    lower(i);
                }
            }
        }
        return out;
    }
    // Sentence case.
    std::vector<uint8_t> wordStart(chars.size()), wordCaps(chars.size());
    for (const TSpanOf& w : words) {
        wordStart[static_cast<size_t>(w.Start)] = 1;
        const uint8_t caps = AllCapitals(chars, w.Start, w.End) ? 1 : 0;
        for (int32_t i = w.Start; i < w.End; ++i)
            wordCaps[static_cast<size_t>(i)] = caps;
    }
    for (size_t s = 0; s < sentences.size(); ++s) {
        int32_t first = sentences[s].Start;
        // Finds the character to capitalise, past separators and then past other signs such as
        // opening quotes. If there is none, first ends at the sentence's end and no character is
        // raised.
        while (first < sentences[s].End && IsSeparator(chars[static_cast<size_t>(first)]))
            ++first;
        while (first < sentences[s].End && !chars[static_cast<size_t>(first)].IsAlphaNumeric())
            ++first;
        for (int32_t i = sentences[s].Start; i < sentences[s].End; ++i) {
            if (i == first)
                upper(i);
            else if (sentenceCaps[s] ||
                     (!wordStart[static_cast<size_t>(i)] && !wordCaps[static_cast<size_t>(i)]))
                lower(i);
        }
    }
    return out;
}

// The range's end moves off paragraph marks and paragraph starts, so that a selection that
// ends after a mark neither converts nor removes it.
void TrimRange(const TDoc& doc, TDocRange& range) {
    // Each pass moves the end back by one step and looks again. With a five-character paragraph 2
    // that ends in its mark, an end at (3, 0) goes to (2, 5) and then to (2, 4). The loop also
    // stops once the range is empty.
    while (ComparePositions(range.Start, range.End) < 0) {
        const TPar* end = doc.GetParagraph(range.End.Par);
        if (!end) return;
        if (range.End.Offset == 0 && range.End.Par > range.Start.Par) {
            const TPar* before = doc.GetParagraph(range.End.Par - 1);
            range.End = {range.End.Par - 1, before ? before->CharCount() : 0, 0, 0};
            continue;
        }
        if (range.End.Offset > 0 && range.End.Offset <= end->CharCount()) {
            const uint8_t c = end->Companion.Bytes()[range.End.Offset - 1];
            if (c == scParagraphMark || c == scSectionBreak || c == scCellEnd || c == scRowEnd) {
                --range.End.Offset;
                continue;
            }
        }
        return;
    }
}

// Adds at most one step per paragraph. Offsets of the range apply only to its first and last
// paragraph; those between are taken whole, and clamping keeps stale offsets inside the text.
void ConvertRangeCase(TDoc& doc, const TDocRange& range, uint8_t kind) {
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p) break;
        const std::vector<TCharInfo> chars = ReadCharacters(*p);
        const auto n = static_cast<int32_t>(chars.size());
        const int32_t from = std::clamp(i == range.Start.Par ? range.Start.Offset : 0, 0, n);
        const int32_t to = std::clamp(i == range.End.Par ? range.End.Offset : n, 0, n);
        if (from >= to) continue;
        const std::vector<uint8_t> converted = ConvertCase(doc, i, chars, kind);
        std::string text;
        bool changed = false;
        for (int32_t k = from; k < to; ++k) {
            // The replacement string holds text bytes only; positions taken by records inside the
            // range are left out of it.
            if (!chars[static_cast<size_t>(k)].Text) continue;
            text += static_cast<char>(converted[static_cast<size_t>(k)]);
            changed =
                changed || converted[static_cast<size_t>(k)] != chars[static_cast<size_t>(k)].Code;
        }
        // A paragraph that would stay the same gets no undo step.
        if (!changed) continue;
        auto step = std::make_unique<TFastReplaceTextOperation>(&doc, i, from, std::move(text));
        // The step is run before it is handed over, because the move leaves this pointer empty.
        step->Redo();
        doc.AddSubOperation(std::move(step));
    }
}

// A paragraph's run buffer exchanged whole with the held copy.
class TExchangeRunsOperation : public TSubOperation {
public:
    TExchangeRunsOperation(TDoc* document, int32_t paragraph, const TMemory& runs)
        : TSubOperation(document), Paragraph(paragraph), Runs(runs) {}
    // Swaps the buffer with the held copy, so each run leaves behind what the next one needs to
    // reverse it.
    void Undo() override {
        TPar* p = Document->GetParagraph(Paragraph);
        if (!p) return;
        // The current bytes must be copied before Assign overwrites them.
        const TMemory current(p->RunBuffer);
        p->RunBuffer.Assign(Runs);
        Runs.Assign(current);
        // The companion bytes follow from the run buffer, so they are rebuilt once it has changed,
        // and the flags for other derived data are cleared before the relayout.
        p->RebuildCompanion();
        p->Flags &= static_cast<uint16_t>(~(pfNormalized | pfWideTextValid | pfWordListValid));
        // The lines stay valid until the relayout: a paragraph whose lines are already
        // marked stale is taken for one never laid out, and would be left without lines.
        Document->RelayoutParagraph(Paragraph);
    }
    // An index, looked up again on each run, so the step holds no pointer to a paragraph.
    int32_t Paragraph;
    TMemory Runs;
};

// The fonts of the paragraph's part [from, to) become their faces' variants for the
// character set; the text after the part keeps the font it had.
void ConvertPartCharset(TDoc& doc, int32_t paragraph, int32_t from, int32_t to, int32_t charset) {
    TPar* p = doc.GetParagraph(paragraph);
    if (!p || from >= to) return;
    p->NormalizeControls();
    const uint8_t* b = p->RunBuffer.Bytes();
    const int32_t size = p->RunBuffer.Size;
    TMemory out;
    // The font that the paragraph's own records have in force here, while written is the one in
    // force in the output. They differ inside the part, and original is what the text after it
    // returns to.
    int32_t original = DefaultCharFormat[cfFont];
    int32_t written = original;
    // Writes a record only when the font really changes, which avoids runs of redundant font
    // records.
    auto writeFont = [&](int32_t font) {
        if (font == written) return;
        AppendControlRecord(out, cfFont, font);
        written = font;
    };
    int32_t character = 0;
    bool inPart = false;
    for (int32_t o = 0; o < size;) {
        const bool record = b[o] == 0;
        if (record && o + RECORD_SIZE > size) break;
        const uint8_t code = record ? RecordCode(b + o) : 0;
        const bool occupies = !record || OccupiesPosition(code);
        // The switch is made right before the first character of the part. For "abcd" in font 1,
        // part [1, 3) and variant 7, the output is a, font 7, b, c, font 1, d. A part that reaches
        // the paragraph's end needs no switch back.
        if (occupies && character == from && !inPart) {
            inPart = true;
            writeFont(FontVariant(original, charset));
        }
        if (occupies && character == to && inPart) {
            inPart = false;
            writeFont(original);
        }
        if (record && code == cfFont) {
            original = RecordValue(b + o);
            // Outside the part the record stands as it was; inside, its variant.
            if (inPart) {
                writeFont(FontVariant(original, charset));
            } else {
                // Copied even if it repeats the font in force, so that an unaffected paragraph
                // comes out byte for byte equal and the comparison below can skip it.
                out.Append(b + o, RECORD_SIZE);
                written = original;
            }
        } else {
            out.Append(b + o, record ? RECORD_SIZE : 1);
        }
        o += record ? RECORD_SIZE : 1;
        if (occupies) ++character;
    }
    if (out.Size == p->RunBuffer.Size &&
        std::equal(out.Bytes(), out.Bytes() + out.Size, p->RunBuffer.Bytes()))
        return;
    auto step = std::make_unique<TExchangeRunsOperation>(&doc, paragraph, out);
    step->Redo();
    doc.AddSubOperation(std::move(step));
}

// The kind's undo name: "upper case", "change font character set" ...
TLayoutManager* conversionLayouts = nullptr;

// Goes through this function on each use, so a manager set by SetConversionLayoutManager takes
// effect at once and null means the shared one.
TLayoutManager& ConversionLayouts() {
    return conversionLayouts ? *conversionLayouts : GetLayoutManager();
}

// The source and target layouts of a conversion: given (mode 2), or from the active layout
// (mode 0) or the selection's language (mode 1) to the layout before it in the list.
THookSlot<TKeyLayoutChooser> keyLayoutChooser("SetKeyLayoutChooser");

// Chosen means both indexes are within the layout list. TooFew makes the caller show a message,
// while Cancelled ends the operation silently.
enum class TLayoutChoice { Chosen, TooFew, Cancelled };

TLayoutChoice ChooseConversionLayouts(const TDoc& doc, const TConvertTextRequest* request,
                                      int32_t& source, int32_t& target) {
    TLayoutManager& layouts = ConversionLayouts();
    // Refreshed before counting, because source and target are indexes into this list.
    layouts.Refresh();
    const auto count = static_cast<int32_t>(layouts.Layouts().size());
    if (count < 2) return TLayoutChoice::TooFew;
    const uint8_t mode = request ? request->LayoutMode : 0;
    // Given indexes are only checked against the list's bounds, and a bad one is reported as
    // TooFew.
    if (mode == 2) {
        source = request->SourceLayout;
        target = request->TargetLayout;
        return source >= 0 && source < count && target >= 0 && target < count
                   ? TLayoutChoice::Chosen
                   : TLayoutChoice::TooFew;
    }
    source = layouts.ActiveIndex();
    const int32_t language = doc.SelectionCharFormat[cfLanguage];
    if (mode == 1 && language != UNDEFINED_VALUE && language > 0)
        source = layouts.IndexOfLanguage(static_cast<uint32_t>(language));
    // An active layout or language that is not in the list falls back to the first layout.
    if (source < 0 || source >= count) source = 0;
    // Wraps around at the front: with three layouts, source 0 gives target 2 and source 2 gives
    // target 1. As there are at least two layouts, the two differ.
    target = source == 0 ? count - 1 : source - 1;
    if (mode == 1 && keyLayoutChooser) {
        if (!keyLayoutChooser(layouts, source, target)) return TLayoutChoice::Cancelled;
        // The chooser may have changed both indexes, so they are checked again before being used
        // on the list.
        if (source < 0 || source >= count || target < 0 || target >= count || source == target)
            return TLayoutChoice::Cancelled;
    }
    return TLayoutChoice::Chosen;
}

// The keys that typed the text on the source layout, as the target layout types them, in
// the target's character-set variant of the fonts.
void ConvertRangeLayout(TDoc& doc, const TDocRange& range, int32_t source, int32_t target) {
    const TLayoutManager& layouts = ConversionLayouts();
    const int32_t charset = layouts.Layouts()[static_cast<size_t>(target)].Charset;
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p) break;
        const std::vector<TCharInfo> chars = ReadCharacters(*p);
        const auto n = static_cast<int32_t>(chars.size());
        const int32_t from = std::clamp(i == range.Start.Par ? range.Start.Offset : 0, 0, n);
        const int32_t to = std::clamp(i == range.End.Par ? range.End.Offset : n, 0, n);
        if (from >= to) continue;
        std::string text;
        bool changed = false;
        for (int32_t k = from; k < to; ++k) {
            const TCharInfo& c = chars[static_cast<size_t>(k)];
            if (!c.Text) continue;
            // Codes below 32 are control characters, not typed keys, and pass through unchanged.
            const uint8_t typed =
                c.Code < 32 ? c.Code : layouts.TranslateChar(c.Code, source, target);
            text += static_cast<char>(typed);
            changed = changed || typed != c.Code;
        }
        // Bytes go first, then fonts. The replacement is one byte for one byte, so from and to
        // still fit for the font step, which runs even when no byte changed.
        if (changed) {
            auto step = std::make_unique<TFastReplaceTextOperation>(&doc, i, from, std::move(text));
            step->Redo();
            doc.AddSubOperation(std::move(step));
        }
        ConvertPartCharset(doc, i, from, to, charset);
    }
}

const char* KindName(uint8_t kind) {
    // Undo names for the conversion kinds lie in a row from index 28, so the order of the kinds
    // must match that of the names.
    return UndoName(28 + kind);
}

} // namespace

uint8_t UpperCaseByte(uint8_t c, uint32_t codePage, uint32_t language) {
    return CaseTable(codePage, language).Upper[c];
}

uint8_t LowerCaseByte(uint8_t c, uint32_t codePage, uint32_t language) {
    return CaseTable(codePage, language).Lower[c];
}

// An explicit range wins over a fragment, and a fragment over the selection; with neither of them
// and nothing selected, the caret stands in.
void TDoc::ConvertText(const TCompoundFragment* fragment, const TDocRange* range, uint8_t kind,
                       uint16_t flags, const TConvertTextRequest* request) {
    if (kind > ckCharacterSet) return;
    std::vector<TDocRange> ranges;
    if (range) {
        ranges.push_back(*range);
    } else if ((!fragment || fragment == Selection) && !HasSelection()) {
        // Nothing selected: the caret as an empty range.
        ranges.push_back({Caret, Caret});
    } else {
        TPooledFragment copy;
        // Normalising is done on a copy, so the caller's fragment and the live selection are not
        // altered.
        copy->Assign(fragment ? *fragment : *Selection);
        NormalizeFragment(*copy);
        for (int32_t i = 0; i < copy->GetCount(); ++i)
            ranges.push_back(copy->GetItem(i));
    }
    if (ranges.empty()) return;
    bool restore = (flags & kConvertRestoreSelection) != 0;
    const TDocPosition caret = Caret;
    TPooledFragment saved;
    saved->Assign(*Selection);

    // Later tests take Start before End as given, so ranges that run backwards are turned round
    // first.
    for (TDocRange& r : ranges)
        if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
    if (ranges.size() == 1 && ComparePositions(ranges[0].Start, ranges[0].End) == 0 &&
        (Options().Edit.EditFlags & kWordAtCaretOption)) {
        TDocPosition at = ClampPosition(ranges[0].Start);
        if (kind == ckSentenceCase) {
            // One character back, so that a caret right behind a sentence still picks that
            // sentence; at offset 0 it stays at 0.
            at.Offset = std::max(0, at.Offset - 1);
            GetSentenceRange(at, ranges[0]);
        } else {
            const TSpan word = GetWordAt(at);
            if (word.Length > 0) {
                ranges[0] = {word.Position,
                             {word.Position.Par, word.Position.Offset + word.Length, 0, 0}};
                // The selection is cleared at the end in this case, even if the caller asked for
                // it to be restored.
                restore = false;
            }
        }
    }

    int32_t sourceLayout = -1, targetLayout = -1;
    if (kind == ckKeyboardLayout) {
        const TLayoutChoice choice =
            ChooseConversionLayouts(*this, request, sourceLayout, targetLayout);
        if (choice == TLayoutChoice::TooFew)
            ShowInfoMessage(FillPlaceholders(MsgConvertNeedsTwoLayouts, {KindName(kind)}));
        // Leaves before anything in the document has changed.
        if (choice != TLayoutChoice::Chosen) return;
    }
    int32_t charset = 0;
    if (kind == ckCharacterSet) {
        if (!request || request->CharacterSet == 0) return;
        // The sign tells how to read the number: a negative value is a code page, so -1251 means
        // code page 1251, and a positive one is a language identifier. Zero was turned away above.
        charset = request->CharacterSet < 0
                      ? CodePageToCharset(static_cast<uint32_t>(-request->CharacterSet))
                      : GetLangCharset(static_cast<uint32_t>(request->CharacterSet), false);
    }

    // Taken by reference, so the trimmed ends are also the ones used when the language is applied
    // below.
    for (TDocRange& r : ranges) {
        TrimRange(*this, r);
        if (ComparePositions(r.Start, r.End) >= 0) continue;
        if (kind == ckCharacterSet) {
            for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
                const TPar* p = GetParagraph(i);
                if (!p) break;
                ConvertPartCharset(*this, i, i == r.Start.Par ? r.Start.Offset : 0,
                                   i == r.End.Par ? r.End.Offset : p->CharCount(), charset);
            }
        } else if (kind == ckKeyboardLayout) {
            ConvertRangeLayout(*this, r, sourceLayout, targetLayout);
        } else {
            ConvertRangeCase(*this, r, kind);
        }
    }
    if (kind == ckKeyboardLayout) {
        // The converted text is in the target layout's language.
        TCharFormat language = UndefinedCharFormat;
        // The low word of a keyboard layout handle is its language identifier: 0x04190419 gives
        // 0x0419. No other attribute is set, so the rest of the format stays undefined.
        language[cfLanguage] = static_cast<int32_t>(
            ConversionLayouts().Layouts()[static_cast<size_t>(targetLayout)].Handle & 0xFFFF);
        for (const TDocRange& r : ranges)
            if (ComparePositions(r.Start, r.End) < 0) FormatFont(nullptr, &r, language, 0);
        // The user goes on typing in the language the text was meant to be in.
        ConversionLayouts().ActivateLayout(targetLayout);
    }
    // Puts back the caret from before the edits, both in the document and in the actions carried
    // out after the operation.
    Caret = caret;
    GetPostActions().Caret = caret;
    if (restore)
        GetPostActions().Selection->Assign(*saved);
    else
        GetPostActions().Selection->Clear();
}

// Parameters by position are fragment, range, kind, flags and request. A missing kind becomes 255,
// which ConvertText turns away as out of range.
void ConvertTextCommand(TDoc& doc, const TOpParams& p) {
    const uint16_t flags = static_cast<uint16_t>(p.Int(3, 0));
    doc.ConvertText(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1),
                    static_cast<uint8_t>(p.Int(2, 255)), flags, p.Get<TConvertTextRequest>(4));
}

void SetKeyLayoutChooser(TKeyLayoutChooser chooser) {
    // Asked in layout mode 1 only. With an empty chooser that mode goes ahead with the computed
    // source and target.
    keyLayoutChooser = std::move(chooser);
}

void SetConversionLayoutManager(TLayoutManager* layouts) {
    // Only the pointer is kept, so the manager has to outlive its use here; passing null goes back
    // to the shared one.
    conversionLayouts = layouts;
}

} // namespace vel
