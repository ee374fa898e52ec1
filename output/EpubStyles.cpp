// The book's style sheet: the format catalogues of the ten heading levels, the list-item
// catalogue and the HTML lists, the declarations of paragraph and character formats in em,
// "style.css" and the embedded fonts (only those whose licence allows embedding).

#include "core/HtmlVocabulary.h"
#include "core/StepProgress.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/html/HtmlText.h"
#include "output/EpubBook.h"
#include "ui/FontFiles.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel {

namespace {

// The line height sits one past the character format words, so loops that end at CHAR_FORMAT_WORDS
// leave it out, while the catalogue still keeps two runs apart that differ only in it.
constexpr int32_t LINE_HEIGHT_WORD = CHAR_FORMAT_WORDS; // the 24th word of a run record

// Computes a * b / c in 64 bits and rounds halves away from zero: 100 * 24 / 22 is (2400 + 11) /
// 22 = 109. A zero divisor gives 0, and the lower bound of INT32_MIN + 1 means the result can be
// negated without overflow.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t n = a * b;
    const int64_t q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN + 1, INT32_MAX));
}

// Folds ASCII letters only, so it does not depend on the locale and leaves the bytes of other
// characters as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Returns 0 when fewer than four bytes are left at the position; callers that must tell this from
// a stored 0 check the size themselves. The casts to unsigned keep bytes above 0x7F from being
// sign-extended.
uint32_t ReadBig32(const std::string& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) |
           (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | static_cast<uint8_t>(b[at + 3]);
}

} // namespace

// ---- the catalogue ----

int32_t TEpubCatalogue::Add(const std::vector<int32_t>& record, int64_t count) {
    // An equal record only raises its count and returns its old index, so paragraphs or runs of
    // the same look share one entry. The index becomes the number in the CSS class name.
    const auto found = Index.find(record);
    if (found != Index.end()) {
        Counts[static_cast<size_t>(found->second)] += count;
        return found->second;
    }
    // Records, Counts and Index must stay in step: the new position is the size before the push.
    const auto at = static_cast<int32_t>(Records.size());
    Records.push_back(record);
    Counts.push_back(count);
    Index[record] = at;
    return at;
}

// The match is on the whole record, words appended after the format included; a record that was
// not added gives -1.
int32_t TEpubCatalogue::Find(const std::vector<int32_t>& record) const {
    const auto found = Index.find(record);
    return found == Index.end() ? -1 : found->second;
}

// The strict comparison keeps the earliest record on a tie: counts 5, 9, 9 give 1. An empty
// catalogue gives -1.
int32_t TEpubCatalogue::MostFrequent() const {
    int32_t best = -1;
    for (size_t i = 0; i < Counts.size(); ++i)
        if (best < 0 || Counts[i] > Counts[static_cast<size_t>(best)])
            best = static_cast<int32_t>(i);
    return best;
}

// Moves every record one place down, so an index that Add returned earlier no longer fits. That is
// why it may run only after collecting, before class numbers are handed out.
void TEpubCatalogue::InsertFront(const std::vector<int32_t>& record) {
    Records.insert(Records.begin(), record);
    Counts.insert(Counts.begin(), 0);
    // All positions have changed, so the index is built anew; walking from the back lets the
    // smallest position be written last.
    Index.clear();
    // an equal record further down keeps its first place in the index: the front one wins
    for (size_t i = Records.size(); i-- > 0;)
        Index[Records[i]] = static_cast<int32_t>(i);
}

// ---- lengths ----

std::string TwipsToEm(int64_t twips, int32_t halfPoints) {
    if (twips == 0) return "0";
    // A half point is 10 twips, so the font size in twips is ten times halfPoints: 240 twips at
    // size 22 are 240 / 220 = 1.0909 em. The lower limit of 1 prevents a division by zero.
    const double value = static_cast<double>(twips) / (10.0 * std::max(1, halfPoints));
    // as many significant digits as the integer part has, plus three
    const double magnitude = std::fabs(value);
    int decimals = 3;
    // Small values get more decimals so they do not round away: 1 twip at size 22 is 0.004545,
    // which has two zeros after the point and so gets 2 + 3 = 5 decimals. The limit of 12 bounds
    // tiny values.
    if (magnitude < 1 && magnitude > 0) {
        const int leadingZeros = static_cast<int>(std::floor(-std::log10(magnitude)));
        decimals = std::clamp(leadingZeros + 3, 3, 12);
    }
    std::string text = HtmlNumber(value, decimals);
    // A value that rounds to zero is written without a unit. Otherwise the zero before the point
    // is dropped: "0.5" becomes ".5em" and "-0.5" becomes "-.5em".
    if (text == "0") return "0";
    if (text.rfind("0.", 0) == 0)
        text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0)
        text.erase(1, 1);
    return text + "em";
}

// Accepts one optional sign, digits and a single decimal point or comma, with spaces around them:
// " 1,5 " gives "1.5". Anything else gives an empty string, so that no foreign text gets into the
// style sheet.
std::string EpubMarginNumber(std::string_view text) {
    std::string out;
    bool digit = false, point = false;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    size_t end = text.size();
    while (end > i && text[end - 1] == ' ')
        --end;
    if (i < end && (text[i] == '-' || text[i] == '+')) out += text[i++];
    for (; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Remembering that a digit was seen rejects a text such as "-" or "." which has valid
            // characters but no number.
            digit = true;
            out += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            out += '.';
        } else {
            // A second point or comma also lands here, so "1.2.3" is rejected as a whole and not
            // cut to "1.2".
            return {};
        }
    }
    return digit ? out : std::string();
}

// ---- formats ----

TCharFormat TEpubBook::NormalizeEpubCharFormat(TCharFormat f) const {
    // An undefined word counts as off, whatever number stands for undefined.
    auto on = [&](int w) { return f[w] != UNDEFINED_VALUE && f[w] > 0; };
    if (settings_.FontSave == 0) {
        // Without font saving the face is cleared before the record is made, so runs that differ
        // only in their font fall together and no font-family is written.
        f[cfFont] = UNDEFINED_VALUE;
    } else if (const TFontManager* fonts = FontManager(); fonts && f[cfFont] != UNDEFINED_VALUE) {
        // the registered font of the face with the lowest character set
        const TRegFont* own = fonts->GetRegFont(f[cfFont]);
        if (own) {
            // Registered fonts that share a name but not a character set would otherwise yield
            // separate records for the same CSS. The strict comparison keeps the first of several
            // equally low ones, and the names are compared without regard to ASCII case.
            int32_t best = f[cfFont], bestSet = own->CharacterSet;
            for (int32_t i = 0; i < fonts->RegFontCount(); ++i) {
                const TRegFont* other = fonts->GetRegFont(i);
                if (other && other->CharacterSet < bestSet &&
                    Lower(other->Name) == Lower(own->Name)) {
                    best = i;
                    bestSet = other->CharacterSet;
                }
            }
            f[cfFont] = best;
        }
    }
    // These replacements must come before the clearing below, which removes the words they read:
    // double strike becomes a plain strike and shadow becomes bold.
    if (on(cfDoubleStrike)) f[cfStrike] = 1;
    if (on(cfShadow)) f[cfBold] = 1;
    // Automatic colour and the relief effects all end as colour 0, so they share a record with
    // text that is explicitly black.
    if (f[cfColor] == AUTOMATIC_COLOR || on(cfEmboss) || on(cfEngrave)) f[cfColor] = 0;
    // CharFormatCss writes none of these words; left in, they would split the catalogue into
    // classes with identical declarations.
    for (const int w : {cfDoubleStrike, cfUnderlineColor, cfCharStyle, cfSmallCaps, cfAllCaps,
                        cfShadow, cfOutline, cfEmboss, cfEngrave, cfScale, cfKerning, cfLanguage})
        f[w] = UNDEFINED_VALUE;
    return f;
}

// Undefined words write no declaration, so the caller decides what appears by clearing words
// first. Lengths are em of base, the font size in half points of the element the class is used on.
std::string TEpubBook::ParFormatCss(const TParFormat& f, int32_t base) const {
    auto set = [&](int w) { return f[w] != UNDEFINED_VALUE; };
    auto em = [&](int32_t twips) { return TwipsToEm(twips, base) + ";"; };
    std::string css;
    if (set(paFirstIndent)) css += "text-indent:" + em(f[paFirstIndent]);
    if (set(paLeftIndent)) css += "margin-left:" + em(f[paLeftIndent]);
    if (set(paLineSpacing)) {
        // A multiple counts 240 as one line, so 360 gives 150%. Otherwise a negative value is a
        // fixed height, written as its absolute amount in em, and a positive one is written as a
        // line height of 1 without its size. INT32_MIN has no positive counterpart and is
        // replaced.
        const int32_t v = f[paLineSpacing];
        if (f[paLineSpacingMultiple] == 1)
            css += "line-height:" + std::to_string(MulDivRound(v, 100, 240)) + "%;";
        else if (v < 0)
            css += "line-height:" + em(v == INT32_MIN ? INT32_MAX : -v);
        else
            css += "line-height:1;";
    }
    if (set(paRightIndent)) css += "margin-right:" + em(f[paRightIndent]);
    if (set(paAlignment)) {
        // The clamp keeps a value outside the table from reading past it; such a value becomes the
        // nearest end, so 7 gives "justify".
        static constexpr const char* words[] = {"left", "center", "right", "justify"};
        css += std::string("text-align:") + words[std::clamp(f[paAlignment], 0, 3)] + ";";
    }
    if (set(paKeepWithNext))
        css += f[paKeepWithNext] ? "page-break-after:avoid;" : "page-break-after:auto;";
    if (set(paKeepTogether))
        css += f[paKeepTogether] ? "page-break-inside:avoid;" : "page-break-inside:auto;";
    if (set(paWidowControl)) {
        // The stored value is one less than the number of lines: 0 writes one line and 1 writes
        // two, for both properties.
        const std::string n = std::to_string(std::clamp(f[paWidowControl], 0, 1000) + 1);
        css += "widows:" + n + ";orphans:" + n + ";";
    }
    if (set(paSpaceBefore)) css += "margin-top:" + em(f[paSpaceBefore]);
    if (set(paSpaceAfter)) css += "margin-bottom:" + em(f[paSpaceAfter]);
    return css;
}

std::string TEpubBook::CharFormatCss(const std::vector<int32_t>& f, bool elementRule,
                                     int32_t base) const {
    // The record is a plain vector and not a TCharFormat because it can carry the line height as
    // an extra word at its end.
    auto set = [&](int w) { return f[static_cast<size_t>(w)] != UNDEFINED_VALUE; };
    auto w = [&](int i) { return f[static_cast<size_t>(i)]; };
    // the reference size in twips: scripts are drawn at 65 %
    int64_t referenceTwips = int64_t{set(cfSize) && w(cfSize) > 0 ? w(cfSize) : base} * 10;
    // Superscript and subscript shrink the reference: size 22 is 220 twips, 65 % of it 143, and
    // (143 + 5) / 10 gives 14 half points.
    if (set(cfVertPos) && (w(cfVertPos) == 1 || w(cfVertPos) == 2))
        referenceTwips = referenceTwips * 65 / 100;
    // In CSS, em in font-size refers to the parent's size, but in letter-spacing and
    // vertical-align to the element's own. So font-size is computed against base and the other two
    // against this reference, which stays at least 1 because it is a divisor.
    const int32_t reference = static_cast<int32_t>(std::max<int64_t>(1, (referenceTwips + 5) / 10));
    std::string css;
    if (set(cfFont)) {
        const TFontManager* fonts = FontManager();
        const TRegFont* reg = fonts ? fonts->GetRegFont(w(cfFont)) : nullptr;
        if (reg) {
            // always quoted: a name may hold anything a document gives it
            css += "font-family:\"";
            for (const char c : reg->GetName()) {
                const auto u = static_cast<unsigned char>(c);
                // Drops control characters and those that could end the string, the declaration or
                // the rule. The control check comes first, since strchr would also find a zero
                // byte.
                if (u < 0x20 || u == 0x7F || std::strchr("\"\\;{}<>", c)) continue;
                css += c;
            }
            css += "\"";
            // A generic family follows as fallback when the font manager knows the face's family:
            // the upper four bits pick the word, so 32 / 16 = 2 gives "sans-serif". Values outside
            // 16 to 80 add none, which also keeps the index inside the table.
            if (reg->Installed && reg->CharacterSet != 2 && reg->Family >= 0) {
                const int32_t pitch = fonts->Family(reg->Family).PitchAndFamily & 0xF0;
                static constexpr const char* generic[] = {"",          "serif",   "sans-serif",
                                                          "monospace", "cursive", "fantasy"};
                if (pitch >= 16 && pitch <= 80) css += std::string(",") + generic[pitch / 16];
            }
            css += ";";
        }
    }
    if (set(cfSize)) {
        // An element rule is a percentage of 22 half points: size 24 gives 109%. A run class is
        // relative to its level instead: size 18 in a level of size 24 is 180 / 240 = .75em.
        if (elementRule)
            css += "font-size:" + std::to_string(MulDivRound(100, w(cfSize), 22)) + "%;";
        else
            css += "font-size:" + TwipsToEm(referenceTwips, base) + ";";
        // The size check comes first because a record may end without this word. A line height is
        // written only along with a font size.
        if (f.size() > LINE_HEIGHT_WORD && f[LINE_HEIGHT_WORD] != UNDEFINED_VALUE)
            css +=
                "line-height:" + std::to_string(MulDivRound(f[LINE_HEIGHT_WORD], 100, 240)) + "%;";
    }
    if (set(cfBold)) css += w(cfBold) ? "font-weight:bold;" : "font-weight:normal;";
    if (set(cfItalic)) css += w(cfItalic) ? "font-style:italic;" : "font-style:normal;";
    if (set(cfColor))
        css += "color:" +
               ColorToHtml(static_cast<uint32_t>(w(cfColor) == AUTOMATIC_COLOR ? 0 : w(cfColor))) +
               ";";
    // Automatic highlight is written as "transparent" and not left out, so a run class can state
    // that it has no background.
    if (set(cfHighlight))
        css += "background:" +
               (w(cfHighlight) == AUTOMATIC_COLOR
                    ? std::string("transparent")
                    : ColorToHtml(static_cast<uint32_t>(w(cfHighlight)))) +
               ";";
    // Values other than 0 and 1 are all written as "sub".
    if (set(cfVertPos))
        css += std::string("vertical-align:") + (w(cfVertPos) == 0   ? "baseline;"
                                                 : w(cfVertPos) == 1 ? "super;"
                                                                     : "sub;");
    if (set(cfSpacing)) css += "letter-spacing:" + TwipsToEm(w(cfSpacing), reference) + ";";
    if (set(cfPosition)) {
        // The position counts points of 20 twips: 3 is 60 twips, or 60 / 220 em at reference 22.
        // The clamp and the 64-bit product bound extreme values. It uses the same property as the
        // script above, and in CSS the later declaration wins.
        if (w(cfPosition) != 0)
            css += "vertical-align:" +
                   TwipsToEm(int64_t{std::clamp(w(cfPosition), -100000, 100000)} * 20, reference) +
                   ";";
        else
            css += "vertical-align:baseline;";
    }
    // Both lines share one CSS property, so they must be written together; two declarations would
    // leave only the second. "none" appears when a word is set but neither line is on.
    if (set(cfUnderline) || set(cfStrike)) {
        const bool underline = set(cfUnderline) && w(cfUnderline) > 0;
        const bool strike = set(cfStrike) && w(cfStrike) > 0;
        css += std::string("text-decoration:") + (!underline && !strike ? "none;"
                                                  : !underline          ? "line-through;"
                                                  : !strike             ? "underline;"
                                                            : "underline line-through;");
    }
    return css;
}

// ---- collecting ----

int32_t TEpubBook::EffectiveListLevel(const TPar& par) const {
    // Paragraphs without a list and single-level lists count as level 0 whatever level the
    // paragraph stores; other levels are clamped to those a list has.
    const TAutoList* list =
        TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
    if (!list || list->IsSingleLevel()) return 0;
    return std::clamp(par.Format[paListLevel], 0, TAutoList::LEVEL_COUNT - 1);
}

// Only multiple spacing reaches the runs, in 240ths of a line. Fixed heights stay with the
// paragraph class, and a single-spaced book carries none here.
int32_t TEpubBook::LineHeightWord(const TPar& par) const {
    if (singleSpaced_ || par.Format[paLineSpacingMultiple] != 1) return UNDEFINED_VALUE;
    return par.Format[paLineSpacing];
}

// Builds the key under which paragraphs share a class, so everything that does not show in the
// paragraph's CSS has to be cleared here.
std::vector<int32_t> TEpubBook::ParRecord(int32_t p) const {
    const TPar& par = *doc_.GetParagraph(p);
    TParFormat f = par.Format;
    for (const int w : {paPageBreakBefore, paNoHyphenation, paContextualSpacing, paStyle,
                        paOutlineLevel, paTabs, paList, paListLevel, paInTable})
        f[w] = UNDEFINED_VALUE;
    // The paragraph of a picture page loses its own spacing and is centred: alignment 1 is
    // "center" in ParFormatCss.
    if (picturePages_.count(p)) {
        f[paSpaceBefore] = f[paSpaceAfter] = 0;
        f[paAlignment] = 1;
    } else {
        // A stored spacing of -20 is not a length but a mark, replaced by the spacing that was
        // actually applied. Before the first paragraph of a story it becomes 0. Left in place, it
        // would be written as a negative margin.
        const bool first = p == doc_.GetStoryFirstParagraph(doc_.GetStoryOfParagraph(p));
        if (f[paSpaceBefore] == -20) f[paSpaceBefore] = first ? 0 : par.AppliedSpaceBefore;
        if (f[paSpaceAfter] == -20) f[paSpaceAfter] = par.AppliedSpaceAfter;
    }
    return {f.W.begin(), f.W.end()};
}

// Like ParRecord, but the first-line indent goes too. Two words follow the format, because items
// that look alike still need separate classes when their markers differ.
std::vector<int32_t> TEpubBook::ListItemRecord(const TPar& par) const {
    TParFormat f = par.Format;
    for (const int w : {paFirstIndent, paPageBreakBefore, paNoHyphenation, paContextualSpacing,
                        paStyle, paOutlineLevel, paTabs, paList, paListLevel, paInTable})
        f[w] = UNDEFINED_VALUE;
    std::vector<int32_t> record(f.W.begin(), f.W.end());
    const TAutoList* list =
        TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
    const int32_t level = EffectiveListLevel(par);
    // The order matters: StyleSheetHead reads the number format at PAR_FORMAT_WORDS and the level
    // right after it.
    record.push_back(list ? list->UsedLevel(level).NumberFormat : 0);
    record.push_back(level);
    return record;
}

// Finds the lists that HTML numbering can reproduce. The first pass collects candidates by their
// definition, the second removes those used in a way that HTML would number or place differently.
// One unfit paragraph disqualifies its list for the whole document.
void TEpubBook::CollectHtmlLists() {
    htmlLists_.clear();
    if (doc_.Lists.empty() || settings_.ForceManualLists) return;
    for (int32_t p = 0; p < notesEnd_; ++p) {
        const TPar& par = *doc_.GetParagraph(p);
        const TAutoList* list =
            TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
        if (!list) continue;
        const TListLevel& level0 = list->UsedLevel(0);
        const int32_t code = level0.NumberFormat;
        // HTML lists start at 1 by themselves, so a list with another start number is no
        // candidate.
        if (!(code < 23 || code == 255) || level0.StartNumber != 1) continue;
        const bool kind =
            code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 22;
        // The label has to be exactly the zero character followed by a full stop. Extra text such
        // as a bracket would be lost, since a browser or reader writes the marker itself.
        if (kind && level0.LevelText == std::u16string(1, u'\0') + u"." && level0.Follow == 0)
            htmlLists_.insert(list);
    }
    for (int32_t p = notesEnd_ - 1; p >= 0; --p) {
        const TPar& par = *doc_.GetParagraph(p);
        const TAutoList* list =
            TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
        if (!list || !htmlLists_.count(list)) continue;
        // An item must be on the first level and have a hanging first line, like the marker of an
        // HTML list.
        const bool a = EffectiveListLevel(par) == 0 && par.Format[paFirstIndent] < 0 &&
                       list->UsedLevel(0).StartNumber == 1;
        // A number of 2 or more must directly follow a paragraph of the same list. With items 1
        // and 2, a plain paragraph and then item 3, the 3 removes the list, because a new HTML
        // list would begin at 1 again. The test for p == 0 also guards the access to p - 1.
        bool b = p == 0 || par.ListNumber < 2;
        if (!b) {
            const TPar& before = *doc_.GetParagraph(p - 1);
            b = before.Format[paList] == par.Format[paList];
        }
        if (!(a && b)) htmlLists_.erase(list);
    }
}

// Normalizing comes before the lookup, so formats that differ only in things the book cannot show
// are counted as one. The count is in characters, which makes MostFrequent choose by amount of
// text and not by number of runs.
void TEpubBook::RecordRunFormat(TEpubLevel& level, const TCharFormat& format, int32_t lineHeight,
                                int64_t count) {
    const TCharFormat n = NormalizeEpubCharFormat(format);
    std::vector<int32_t> record(n.W.begin(), n.W.end());
    record.push_back(lineHeight);
    level.Chars.Add(record, count);
}

// Walks the run buffer, where a zero byte starts a record of RECORD_SIZE bytes and any other byte
// starts text. Each call begins with the default format and applies attributes as they come, as
// the buffer stores only changes.
void TEpubBook::ScanRuns(const TPar& par, TEpubLevel& level, int32_t lineHeight) {
    TCharFormat format = DefaultCharFormat;
    int64_t characters = 0;
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    // Books the characters gathered so far under the current format. Several attribute changes in
    // a row have no characters between them, so the intermediate formats leave no record.
    auto record = [&] {
        if (characters <= 0) return;
        RecordRunFormat(level, format, lineHeight, characters);
        // Small capitals need a second, reduced size, so that format is recorded too: size 22
        // gives 22 * 80 / 100, rounded to 18. The test uses the raw format because normalizing
        // clears the small caps word.
        if (format[cfSmallCaps] > 0 && format[cfSize] != UNDEFINED_VALUE) {
            TCharFormat small = format;
            small[cfSize] = MulDivRound(format[cfSize], 80, 100);
            RecordRunFormat(level, small, lineHeight, characters);
        }
        characters = 0;
    };
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            characters += run;
            o += run;
            continue;
        }
        // A record cut short ends the scan, but the text before it is still booked by the last
        // call below.
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        // The text so far must be booked before the change, or it would be counted under the new
        // format. The attribute's code is also its index into the format.
        if (IsAttributeCode(code)) {
            record();
            format[code] = code == cfColor ? ResolveColor(value) : value;
        } else if (OccupiesPosition(code)) {
            // Items other than text that occupy a position count as one character, so their format
            // gets a record as well.
            ++characters;
        }
    }
    // No attribute follows the last stretch of text, so it has to be booked here.
    record();
}

// Fills the catalogues that EmbedFonts and StyleSheetHead read. It needs one entry in levels_ for
// each paragraph up to notesEnd_.
void TEpubBook::CollectEpubFormats() {
    CollectHtmlLists();
    for (int32_t p = 0; p < notesEnd_; ++p) {
        ReportLoopProgress(p, notesEnd_);
        const TPar& par = *doc_.GetParagraph(p);
        // Level 0 is body text and 1 to 9 are the headings h1 to h9; the clamp keeps other values
        // inside the ten catalogues.
        TEpubLevel& level = levels10_[std::clamp<int32_t>(levels_[static_cast<size_t>(p)], 0, 9)];
        if (IsHtmlListItem(par)) listItems_.Add(ListItemRecord(par), 1);
        level.Pars.Add(ParRecord(p), 1);
        const int32_t lineHeight = LineHeightWord(par);
        // Labels of lists that are not HTML lists have runs of their own, whose formats need
        // classes like those of the text. For HTML list items the marker comes from
        // list-style-type instead.
        if (par.Label && par.Format[paList] != 0 && !IsHtmlListItem(par))
            ScanRuns(*par.Label, level, lineHeight);
        cellShading_ = AUTOMATIC_COLOR;
        ScanRuns(par, level, lineHeight);
    }
    // Has to wait until everything is counted: the choice depends on the final counts, and
    // inserting a record in front shifts the indices.
    ComputeLevelDefaults();
}

void TEpubBook::ComputeLevelDefaults() {
    for (TEpubLevel& level : levels10_) {
        // Takes the most used format as the element's own, so most text needs no class. A level
        // without characters falls back to the default format.
        const int32_t best = level.Chars.MostFrequent();
        if (best < 0) {
            level.Base = DefaultCharFormat;
            continue;
        }
        // A copy, because it is changed below and InsertFront moves the records.
        std::vector<int32_t> chosen = level.Chars.Records[static_cast<size_t>(best)];
        auto on = [&](int w) {
            return chosen[static_cast<size_t>(w)] != UNDEFINED_VALUE &&
                   chosen[static_cast<size_t>(w)] > 0;
        };
        // Underline or highlight on the whole element would also show under runs that lack it, and
        // CSS does not let a child switch off its parent's text-decoration. So a plain variant
        // becomes the base, and the decorated record keeps a class of its own.
        const bool decorated =
            on(cfUnderline) || on(cfStrike) || on(cfDoubleStrike) ||
            (chosen[cfHighlight] != UNDEFINED_VALUE && chosen[cfHighlight] != AUTOMATIC_COLOR);
        if (decorated) {
            chosen[cfUnderline] = 0;
            chosen[cfStrike] = 0;
            chosen[cfDoubleStrike] = UNDEFINED_VALUE;
            chosen[cfHighlight] = AUTOMATIC_COLOR;
            level.Chars.InsertFront(chosen);
            level.Default = 0;
        } else {
            level.Default = best;
        }
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            level.Base[w] = chosen[static_cast<size_t>(w)];
        // The base size is the divisor for all em lengths of this level, so it must be a positive
        // number.
        if (level.Base[cfSize] == UNDEFINED_VALUE || level.Base[cfSize] <= 0)
            level.Base[cfSize] = DefaultCharFormat[cfSize];
        // records that set nothing against the base are written without a span
        for (size_t j = 0; j < level.Chars.Records.size(); ++j) {
            if (static_cast<int32_t>(j) == level.Default) continue;
            const std::vector<int32_t>& r = level.Chars.Records[j];
            // An undefined word says nothing and does not count as a difference: a record with
            // only its size defined, equal to the base size, is excluded.
            bool any = false;
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (r[static_cast<size_t>(w)] != level.Base[w] &&
                    r[static_cast<size_t>(w)] != UNDEFINED_VALUE)
                    any = true;
            if (!any) level.Excluded.insert(static_cast<int32_t>(j));
        }
    }
}

// ---- embedded fonts ----

namespace {

// Embedding is allowed by the OS/2 table's fsType: installable (0), editable (8) or preview
// and print (4); restricted (2) alone and bitmap-only (0x200) forbid it. A file without the
// table is no TrueType or OpenType font: not embedded either.
bool FontAllowsEmbedding(const std::string& bytes) {
    const uint32_t version = ReadBig32(bytes, 0);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */) return false;
    if (bytes.size() < 12) return false;
    // The number of tables is the upper half of the four bytes at offset 4; the check for 12 bytes
    // above covers the whole header.
    const uint32_t tables = (ReadBig32(bytes, 4) >> 16) & 0xFFFF;
    for (uint32_t t = 0; t < tables; ++t) {
        // Table records of 16 bytes follow the 12-byte header, so the third one starts at 44. Each
        // begins with the four-letter tag and has the table's offset at byte 8. A directory that
        // runs past the end of the file means no embedding.
        const size_t record = 12 + size_t{t} * 16;
        if (record + 16 > bytes.size()) return false;
        if (bytes.compare(record, 4, "OS/2") != 0) continue;
        const size_t offset = ReadBig32(bytes, record + 8);
        if (offset + 10 > bytes.size()) return false;
        const uint32_t fsType = (static_cast<uint8_t>(bytes[offset + 8]) << 8) |
                                static_cast<uint8_t>(bytes[offset + 9]);
        if (fsType & 0x0200) return false;
        // Only the restricted bit on its own forbids embedding: 0x0002 is refused, while 0x0006
        // also has the preview and print bit and passes.
        if ((fsType & 0x000E) == 0x0002) return false;
        return true;
    }
    return false;
}

// A file that cannot be opened yields an empty string, which FontAllowsEmbedding then refuses
// because no version can be read from it.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Copies the font files the collected formats use into the book and notes them in embedded_ and
// fontFiles_. It must run after CollectEpubFormats and before StyleSheetHead, which writes the
// @font-face rules from those two lists.
void TEpubBook::EmbedFonts() {
    if (settings_.FontSave != 2) return;
    TFontFileMap map;
    if (settings_.FontFiles.empty())
        BuildFontFileMap(map);
    else
        BuildFontFileMap(settings_.FontFiles, map);
    std::vector<std::string> exceptions;
    {
        // The exceptions are names separated by "||": "A||B" gives "a" and "b". Empty names are
        // skipped, and the lower-case copies make the later comparison ignore ASCII case.
        std::string list = settings_.FontExceptions;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t bar = list.find("||", start);
            const std::string name =
                list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (!name.empty()) exceptions.push_back(Lower(name));
            if (bar == std::string::npos) break;
            start = bar + 2;
        }
    }
    const TFontManager* fonts = FontManager();
    if (!fonts) return;
    std::set<std::string> refused;
    for (const TEpubLevel& level : levels10_) {
        for (const std::vector<int32_t>& r : level.Chars.Records) {
            if (r[cfFont] == UNDEFINED_VALUE) continue;
            const TRegFont* reg = fonts->GetRegFont(r[cfFont]);
            if (!reg) continue;
            const std::string name = reg->GetName();
            // Bit 1 is bold and bit 2 italic, so bold italic is 3; the files in the map are
            // matched by the same number.
            const int32_t style = (r[cfBold] > 0 ? 1 : 0) | (r[cfItalic] > 0 ? 2 : 0);
            size_t family = map.Families.size();
            for (size_t i = 0; i < map.Families.size(); ++i)
                if (Lower(map.Families[i].first) == Lower(name)) {
                    family = i;
                    break;
                }
            if (family == map.Families.size()) continue;
            int32_t file = -1;
            // Entries of one family are expected next to each other, one per style, so the search
            // ends at the first other name.
            for (size_t i = family;
                 i < map.Families.size() && Lower(map.Families[i].first) == Lower(name); ++i) {
                const int32_t f = map.Families[i].second;
                if (f >= 0 && static_cast<size_t>(f) < map.Files.size() &&
                    map.Files[static_cast<size_t>(f)].second == style) {
                    file = f;
                    break;
                }
            }
            if (file < 0) continue; // the style has no file of its own
            // Uses the map's spelling of the name and not the document's, because StyleSheetHead
            // later compares it exactly.
            const std::string& family_ = map.Families[family].first;
            if (std::find(embedded_.begin(), embedded_.end(), std::make_pair(family_, style)) !=
                embedded_.end())
                continue;
            if (std::find(exceptions.begin(), exceptions.end(), Lower(name)) != exceptions.end())
                continue;
            const std::string& source = map.Files[static_cast<size_t>(file)].first;
            // One file can serve more than one entry, so it is looked up by path and copied into
            // the book only once.
            auto copied = std::find_if(fontFiles_.begin(), fontFiles_.end(),
                                       [&](const auto& e) { return e.first == source; });
            if (copied == fontFiles_.end()) {
                const std::string bytes = ReadWholeFile(source);
                if (!FontAllowsEmbedding(bytes)) {
                    // A refused family is reported once, even when several of its styles are
                    // refused or it was listed before. With no entry in embedded_ it gets no
                    // @font-face rule either.
                    if (refused.insert(family_).second &&
                        std::find(FontsNotEmbedded.begin(), FontsNotEmbedded.end(), family_) ==
                            FontsNotEmbedded.end())
                        FontsNotEmbedded.push_back(family_);
                    continue;
                }
                // files are numbered: names of fonts may hold anything
                const std::string ext =
                    Lower(std::filesystem::path(source).extension().string()) == ".otf" ? ".otf"
                                                                                        : ".ttf";
                const std::string name2 = "font" + std::to_string(fontFiles_.size() + 1) + ext;
                // The folder here and the "fonts/" address in StyleSheetHead must agree, as the
                // sheet refers to the files by a relative path.
                SaveFile("Ops/fonts/" + name2, bytes);
                fontFiles_.emplace_back(source, name2);
                copied = fontFiles_.end() - 1;
            }
            embedded_.emplace_back(family_, style);
            (void)copied;
        }
    }
}

// Builds the rules in order: fonts, page, elements and their paragraph classes, list items, then
// run classes. It relies on the level defaults computed by CollectEpubFormats, since the class
// numbers are positions in the catalogues.
std::string TEpubBook::StyleSheetHead() {
    std::vector<std::string> rules;
    if (settings_.FontSave == 2) {
        TFontFileMap map;
        (void)map;
        for (const auto& [family, style] : embedded_) {
            // the file of the entry: the copied one of the same family and style
            std::string file;
            TFontFileMap m;
            if (settings_.FontFiles.empty())
                BuildFontFileMap(m);
            else
                BuildFontFileMap(settings_.FontFiles, m);
            // Finds the source path again by exact family and style, then the numbered name it was
            // copied under. An entry without a copied file gets no rule.
            for (size_t i = 0; i < m.Families.size() && file.empty(); ++i) {
                if (m.Families[i].first != family) continue;
                const int32_t f = m.Families[i].second;
                if (f < 0 || static_cast<size_t>(f) >= m.Files.size() ||
                    m.Files[static_cast<size_t>(f)].second != style)
                    continue;
                for (const auto& [source, name] : fontFiles_)
                    if (source == m.Files[static_cast<size_t>(f)].first) file = name;
            }
            if (file.empty()) continue;
            std::string quoted;
            for (const char c : family)
                if (!std::strchr("\"\\;{}<>", c) && static_cast<unsigned char>(c) >= 0x20)
                    quoted += c;
            rules.push_back("@font-face{font-family:\"" + quoted +
                            "\";font-style:" + ((style & 2) ? "italic" : "normal") +
                            ";font-weight:" + ((style & 1) ? "bold" : "normal") +
                            ";src:url(fonts/" + file + ")}");
        }
    }
    if (settings_.SaveMargins) {
        static constexpr const char* units[] = {"%", "in", "cm", "em", "pt", "px"};
        // Units past the end of the table are taken as the last one, "px".
        const char* unit = units[std::min<uint8_t>(settings_.MarginUnit, 5)];
        std::string page = "@page{";
        static constexpr const char* sides[] = {"margin-left", "margin-right", "margin-top",
                                                "margin-bottom"};
        // The page rule appears only when at least one margin is a number. With "2", "", "1,5" and
        // "x" in cm it is @page{margin-left:2cm;margin-top:1.5cm}.
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            const std::string number = EpubMarginNumber(settings_.Margins[i]);
            if (number.empty()) continue; // only numbers reach the sheet
            page += std::string(any ? ";" : "") + sides[i] + ":" + number + unit;
            any = true;
        }
        if (any) rules.push_back(page + "}");
        // Clears the reader's own body margin, which would otherwise add to the page margins.
        rules.push_back("body{margin:0}");
    }
    // Keeps links in the look of the text around them.
    rules.push_back("a{text-decoration:inherit;color:inherit}");
    for (int32_t l = 0; l < 10; ++l) {
        TEpubLevel& level = levels10_[l];
        if (level.Pars.Records.empty()) continue;
        const std::string element = l == 0 ? "p" : "h" + std::to_string(l);
        const int32_t base = level.Base[cfSize];
        std::vector<int32_t> rule(level.Base.W.begin(), level.Base.W.end());
        // Words at their default are left out to keep the rule short. Font and size stay, as the
        // class sizes in em are relative to this size.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (w != cfFont && w != cfSize && rule[static_cast<size_t>(w)] == DefaultCharFormat[w])
                rule[static_cast<size_t>(w)] = UNDEFINED_VALUE;
        // Readers show headings in bold by default, so a heading that is not bold has to say so.
        // This must follow the loop above, which would clear the 0 again.
        if (l > 0 && !(level.Base[cfBold] > 0)) rule[cfBold] = 0;
        // Black is left out, so the reader can apply its own text colour.
        if (rule[cfColor] == 0) rule[cfColor] = UNDEFINED_VALUE;
        rule[cfVertPos] = UNDEFINED_VALUE;
        // Fills the place of the line height word, so the vector has the same length as the
        // records of the catalogue.
        rule.push_back(UNDEFINED_VALUE);
        const std::string declarations = CharFormatCss(rule, true, base);
        rules.push_back(element + "{" + declarations + "}");
        // List items use li and not p, so li repeats the body declarations.
        if (l == 0 && !listItems_.Records.empty()) {
            rules.push_back("ol,ul{margin:0}");
            rules.push_back("li{" + declarations + "}");
            rules.push_back(".linone{list-style-type:none}");
        }
        for (size_t k = 0; k < level.Pars.Records.size(); ++k) {
            TParFormat f;
            std::copy(level.Pars.Records[k].begin(), level.Pars.Records[k].end(), f.W.begin());
            for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
                // These are written even at their default, because readers give paragraphs and
                // headings margins of their own that a left-out zero would not override.
                const bool keep = w == paFirstIndent || w == paLeftIndent || w == paRightIndent ||
                                  w == paWidowControl || w == paSpaceBefore || w == paSpaceAfter;
                if (!keep && f[w] == DefaultParFormat[w]) f[w] = UNDEFINED_VALUE;
            }
            // The class name joins element and record index: record 3 of level 2 is ".h23".
            rules.push_back("." + element + std::to_string(k) + "{" + ParFormatCss(f, base) + "}");
        }
    }
    for (size_t j = 0; j < listItems_.Records.size(); ++j) {
        const std::vector<int32_t>& r = listItems_.Records[j];
        const int32_t code = r[PAR_FORMAT_WORDS], levelIndex = r[PAR_FORMAT_WORDS + 1];
        std::string type = "decimal";
        if (code == 1)
            type = "upper-roman";
        else if (code == 2)
            type = "lower-roman";
        else if (code == 3)
            type = "upper-alpha";
        else if (code == 4)
            type = "lower-alpha";
        else if (code == 22)
            type = "decimal-leading-zero";
        else if (code >= 23 && code != 255) {
            static constexpr const char* bullets[] = {"disc", "circle", "square"};
            // Bullets repeat every three levels: level 4 gives 4 % 3 = 1, a circle.
            type = bullets[std::abs(levelIndex) % 3];
        }
        TParFormat f;
        std::copy(r.begin(), r.begin() + PAR_FORMAT_WORDS, f.W.begin());
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
            const bool keep = w == paLeftIndent || w == paRightIndent || w == paWidowControl ||
                              w == paSpaceBefore || w == paSpaceAfter;
            if (!keep && f[w] == DefaultParFormat[w]) f[w] = UNDEFINED_VALUE;
        }
        rules.push_back(".li" + std::to_string(j) + "{list-style-type:" + type + ";" +
                        ParFormatCss(f, levels10_[0].Base[cfSize]) + "}");
    }
    for (int32_t l = 0; l < 10; ++l) {
        const TEpubLevel& level = levels10_[l];
        const std::string name = l == 0 ? "" : "h" + std::to_string(l);
        for (size_t j = 0; j < level.Chars.Records.size(); ++j) {
            // Text in these formats already looks right from the element rule, so it gets no
            // class; the other numbers keep their gaps.
            if (static_cast<int32_t>(j) == level.Default ||
                level.Excluded.count(static_cast<int32_t>(j)))
                continue;
            // Works on a copy, because the catalogue finds its records by their full content.
            std::vector<int32_t> r = level.Chars.Records[j];
            const bool script = r[cfVertPos] == 1 || r[cfVertPos] == 2;
            const int32_t size = r[cfSize];
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (r[static_cast<size_t>(w)] == level.Base[w])
                    r[static_cast<size_t>(w)] = UNDEFINED_VALUE;
            // The loop clears a size equal to the base, but a script still needs a font-size to be
            // drawn smaller: at size and base 22 it is 143 / 220 = .65em.
            if (script) r[cfSize] = size;
            rules.push_back(".t" + name + std::to_string(j) + "{" +
                            CharFormatCss(r, false, level.Base[cfSize]) + "}");
        }
    }
    std::string sheet;
    for (std::string& rule : rules) {
        // a trailing ";" inside braces goes
        for (size_t at; (at = rule.find(";}")) != std::string::npos;)
            rule.erase(at, 1);
        if (!sheet.empty()) sheet += "\r\n";
        sheet += rule;
    }
    return sheet;
}

// Class numbers are the positions in cellStyles_ and ruleStyles_. Each rule starts with its own
// line break, so the result can be appended directly to the head, which ends without one.
std::string TEpubBook::StyleSheetTail() const {
    std::string tail;
    for (size_t i = 0; i < cellStyles_.size(); ++i)
        tail += "\r\n.td" + std::to_string(i) + "{" + cellStyles_[i] + "}";
    for (size_t i = 0; i < ruleStyles_.size(); ++i)
        tail += "\r\n.hr" + std::to_string(i) + "{" + ruleStyles_[i] + "}";
    return tail;
}

} // namespace vel
