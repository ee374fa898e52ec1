// The formatting rules of AutoCorrect: raised ordinal suffixes, built-up fractions, links
// for typed addresses, automatic lists for typed markers, and the rules of French and
// Spanish, tables from typed cell borders and horizontal lines from typed dashes.

#include "engine/ops/AutoCorrectText.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/TableRow.h"
#include "engine/ops/AddedObjects.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/TableEdit.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace vel {

namespace {

// Primary language numbers, compared in RuleOfLanguage with the low ten bits of the language. The
// bits above them tell regional variants apart, so 0x040C and 0x0C0C both give 12 and share the
// French rules.
constexpr int32_t kAcFrench = 12, kAcSpanish = 10;

// Accepts straight, curly, low and angle quotes in either direction. RuleFractions uses the same
// set before and after a fraction, so an opening mark also passes where a closing one is usual.
bool AcIsQuoteMark(char16_t c) {
    return c == u'"' || c == u'\'' || c == u'`' || c == 0x201E || c == 0x2018 || c == 0x2019 ||
           c == 0x201C || c == 0x201D || c == 0x00AB || c == 0x00BB;
}

// Rules 10 and 11 ask this first and leave a table of contents as it is.
bool AcInTocField(const TAutoCorrectContext& c, int32_t offset) {
    return c.Doc.FindFieldAt({c.Position.Par, offset, 0, 0}, nullptr, nullptr, ftTOC, fkField) !=
           nullptr;
}

// True when the language's exception list holds the text, which stops the calling rule. With no
// rule set registered the answer is false, so rules that don't need the lookup themselves still
// run.
bool AcListed(const TAutoCorrectContext& c, std::u16string_view text) {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    return lookup && lookup->IsOtherException(c.Language, text);
}

// The span must lie inside the text: the offsets are cast to size_t, so a negative start would
// become a huge one.
std::u16string AcSlice(const std::u16string& text, const TWordSpan& span) {
    return text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length()));
}

// ---- rule 8 ----

void RuleOrdinals(TAutoCorrectContext& c) {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (!lookup) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 2 || par.IsSymbolFontAt(c.Doc, w.Start)) return;
    const std::u16string word = AcSlice(par.Text, w);
    const auto [start, length] = lookup->OrdinalSuffix(c.Language, word);
    // The result comes from the registered rule set, so it is checked against the word before use.
    // A length of zero or less means there is no suffix to raise.
    if (length <= 0 || start < 0 || start + length > w.Length()) return;
    c.Result.Report = word;
    SetVerticalPosition(c, w.Start + start, w.Start + start + length, 1);
    Acted(c, acrOrdinals, w.Start, w.End);
}

// ---- rule 9 ----

void RuleFractions(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const std::u16string& t = par.Text;
    // The delimiter was just typed: the denominator ends one character before the position.
    const int32_t denominatorEnd = c.Position.Offset - 1;
    // The shortest fraction takes three characters, and the delimiter must exist because it is
    // read below as t[denominatorEnd].
    if (denominatorEnd < 3 || denominatorEnd >= par.Length()) return;
    int32_t k = denominatorEnd;
    while (k > 0 && IsDigit(t[static_cast<size_t>(k - 1)]))
        --k;
    // Needs at least one denominator digit, and k of 2 or more leaves room for a numerator digit
    // and the slash.
    if (k == denominatorEnd || k < 2 || t[static_cast<size_t>(k - 1)] != u'/') return;
    const int32_t slash = k - 1;
    int32_t s = slash;
    while (s > 0 && IsDigit(t[static_cast<size_t>(s - 1)]))
        --s;
    if (s == slash) return;
    // A fraction must start the paragraph or follow a space, an opening bracket or a quote. This
    // keeps dates out: in "12/5/2003" the scan finds 5/2003, sees the slash before the 5 and
    // stops.
    if (s > 0) {
        const char16_t before = t[static_cast<size_t>(s - 1)];
        if (!IsSpaceLike(before) && before != u'(' && before != u'[' && before != u'{' &&
            !AcIsQuoteMark(before))
            return;
    }
    // The closing side has its own list. A full stop is not in it, so "1/2." stays plain.
    const char16_t after = t[static_cast<size_t>(denominatorEnd)];
    if (after != u'\r' && !IsSpaceLike(after) && after != u')' && after != u',' && after != u']' &&
        after != u'}' && !AcIsQuoteMark(after) && after != u'\t')
        return;
    const std::u16string numerator =
        t.substr(static_cast<size_t>(s), static_cast<size_t>(slash - s));
    // This compares the text, not the number: a numerator typed as a single 0 is refused.
    if (numerator == u"0" || par.IsSymbolFontAt(c.Doc, s)) return;
    const std::u16string fraction =
        t.substr(static_cast<size_t>(s), static_cast<size_t>(denominatorEnd - s));
    if (AcListed(c, fraction)) return;
    c.Result.Report = fraction;
    SetVerticalPosition(c, s, slash, 1);
    SetVerticalPosition(c, slash + 1, denominatorEnd, 2);
    SetItalic(c, slash, slash + 1);
    Acted(c, acrFractions, s, denominatorEnd);
}

// ---- rule 10 ----

constexpr std::array<std::u16string_view, 11> kAcSchemes = {
    u"ftp",  u"http",   u"https", u"gopher", u"mailto",  u"news",
    u"nntp", u"telnet", u"wais",  u"file",   u"prospero"};

// The character after the scheme has to match too, so "https:" fails on the entry "http", whose
// next character is "s", and matches its own entry. The size test comes first and keeps
// text[scheme.size()] in range.
bool AcStartsWithScheme(std::u16string_view text, char16_t after) {
    for (std::u16string_view scheme : kAcSchemes)
        if (text.size() > scheme.size() && StartsWithIgnoringCase(text, scheme) &&
            text[scheme.size()] == after)
            return true;
    return false;
}

// The address that ends before the position: from the token start, trailing punctuation
// that no address ends with left out.
TWordSpan AcAddressBefore(const TParagraphChars& par, int32_t position) {
    // Spaces, tabs and paragraph marks before the position are skipped first, since the rule often
    // runs just after a separator was typed.
    int32_t end = std::clamp(position, 0, par.Length());
    while (end > 0 && (IsSpaceLike(par.Text[static_cast<size_t>(end - 1)]) ||
                       par.Text[static_cast<size_t>(end - 1)] == u'\t' ||
                       par.Text[static_cast<size_t>(end - 1)] == u'\r'))
        --end;
    TWordSpan token = TokenAround(par.Text, end > 0 ? end - 1 : 0);
    // The token may reach beyond the position when the caret is inside running text. Characters
    // after the skipped blanks are not part of what was typed, so the end is cut back.
    token.End = std::min(token.End, end);
    while (
        token.End > token.Start &&
        std::u16string_view(u".,;:!?)]}\"'").find(par.Text[static_cast<size_t>(token.End - 1)]) !=
            std::u16string_view::npos)
        --token.End;
    // Opening brackets and quotes go from the front. A token made of punctuation alone ends up
    // empty, which RuleHyperlinks tests by its length.
    while (token.Start < token.End &&
           std::u16string_view(u"([{\"'<").find(par.Text[static_cast<size_t>(token.Start)]) !=
               std::u16string_view::npos)
        ++token.Start;
    return token;
}

bool AcIsAddress(std::u16string_view text) {
    if (text.size() < 4) return false;
    if (AcStartsWithScheme(text, u':') || AcStartsWithScheme(text, u'.') ||
        StartsWithIgnoringCase(text, u"www."))
        return true;
    const size_t at = text.find(u'@');
    return at != std::u16string_view::npos && at > 0 && text.find(u'.', at) != text.npos &&
           text.find(u'.', at) + 1 < text.size();
}

// Turns the address before the position into a hyperlink field and gives it the link look from the
// options. The displayed text stays as typed; a missing prefix is added to the field's target
// alone.
void RuleHyperlinks(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan span = AcAddressBefore(par, c.Position.Offset);
    if (span.Length() <= 0) return;
    const std::u16string address = AcSlice(par.Text, span);
    if (!AcIsAddress(address) || AcListed(c, address) || par.IsSymbolFontAt(c.Doc, span.Start) ||
        AcInTocField(c, span.Start))
        return;
    // Already a link: only its look is brought up to date.
    if (c.Doc.FindFieldAt({c.Position.Par, span.Start, 0, 0}, nullptr, nullptr, ftHyperlink,
                          fkField))
        return;
    std::u16string target = address;
    const bool www = StartsWithIgnoringCase(address, u"www.");
    if (www || (!AcStartsWithScheme(address, u':') && address.find(u'@') == address.npos &&
                !AcStartsWithScheme(address, u'.')))
        target = u"http://" + target;
    else if (!AcStartsWithScheme(address, u':') && address.find(u'@') != address.npos)
        target = u"mailto:" + target;
    const TDocPosition start{c.Position.Par, span.Start, 0, 0};
    const TDocPosition end{c.Position.Par, span.End, 0, 0};
    AddFieldWithMarks(c.Doc, fkField, ftHyperlink, BuildHyperlinkField(target, u"", u""), start,
                      end, INT32_MAX, INT32_MAX);
    TCharFormat format;
    // Every property starts undefined, so the format request names just underline and colour and
    // carries no values for the rest.
    format.W.fill(UNDEFINED_VALUE);
    format[cfUnderline] = Options().Edit.HLinkULine;
    format[cfColor] = Options().Edit.HLinkColor;
    const TDocRange range{start, end};
    c.Doc.FormatFont(nullptr, &range, format, 0);
    c.Result.Report = address;
    Acted(c, acrHyperlinks, span.Start, span.End);
}

// ---- rule 11 ----

// The document's list equal to the pattern that no style uses, else a new copy.
TAutoList* AcListLikePattern(TDoc& doc, const TAutoList& pattern) {
    for (const auto& own : doc.Lists)
        if (own->SameAs(pattern, 0)) return own.get();
    auto list = std::make_unique<TAutoList>(&doc);
    list->AssignToDoc(pattern, doc);
    // A step of the correction, so that its undo takes the list out again.
    return AddListInOperation(doc, std::move(list));
}

// Makes the paragraph a list item when it starts with a typed bullet or number, a blank and a
// letter or digit. A bullet takes a matching list of the document or a new one. A number first
// tries to continue the nearest earlier list and otherwise starts a new list, if it can be read as
// 1. Paragraphs in a table or already in a list are left alone.
void RuleAutomaticLists(TAutoCorrectContext& c) {
    const TPar* p = c.Doc.GetParagraph(c.Position.Par);
    if (!p || p->Format[paList] != 0 || p->Format[paInTable]) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    // The position must be right before the paragraph mark. Four characters are the least that can
    // match: marker, blank, one character and the mark. The length test also makes t[1] and t[2]
    // below valid.
    if (c.Position.Offset != par.Length() - 1 || par.Length() < 4) return;
    if (AcInTocField(c, 0)) return;
    const std::u16string& t = par.Text;
    auto blank = [](char16_t ch) { return ch == u'\t' || ch == u' '; };
    // Must come before the ListGalleryDefault calls below, which supply the patterns.
    LoadListGallery(false);
    TAutoList* list = nullptr;
    const char16_t first = t[0];
    if ((first == u'*' || first == u'-' || first == u'>' || first == 0x2014 || first == 0x2013) &&
        blank(t[1]) && IsAlphaNumeric(t[2])) {
        const TAutoList* pattern = ListGalleryDefault(0);
        if (!pattern) return;
        // The gallery's pattern is shared and const, so the typed bullet is set on a copy. A "*"
        // changes nothing and keeps the pattern's own bullet.
        TAutoList bullets;
        bullets.Assign(*pattern);
        TListLevel& level = bullets.Levels[0];
        if (first == u'-') level.LevelText = u"-";
        if (first == 0x2014 || first == 0x2013) level.LevelText.assign(1, first);
        if (first == u'>') {
            level.LevelText = std::u16string(1, char16_t(0xF0D8));
            // Drops the character format taken over from the pattern, since the level text was
            // replaced by a different glyph.
            level.CharFormat.W.fill(UNDEFINED_VALUE);
        }
        list = AcListLikePattern(c.Doc, bullets);
    } else {
        // Position of the first blank, looked for in the first 13 characters, so a typed number
        // can have at most 12. For "1. Milk" marker is 2, the number text is "1." and t[3], the
        // "M", passes the test for a letter or digit.
        int32_t marker = -1;
        for (int32_t k = 0; k < std::min<int32_t>(13, par.Length()); ++k)
            if (blank(t[static_cast<size_t>(k)])) {
                marker = k;
                break;
            }
        if (marker <= 0 || marker + 1 >= par.Length() ||
            !IsAlphaNumeric(t[static_cast<size_t>(marker + 1)]))
            return;
        std::u16string levelText;
        // The two vectors go together by index: kinds[k] is one number format the marker can be
        // read in, and values[k] is its number in that format.
        std::vector<int32_t> kinds, values;
        if (!ParseTypedListNumber(t.substr(0, static_cast<size_t>(marker)), levelText, kinds,
                                  values) ||
            kinds.empty())
            return;
        // A list before it with the same format continues when this is its next number.
        for (int32_t q = c.Position.Par - 1; q >= 0 && !list; --q) {
            // Paragraphs outside lists are passed over. The search ends at the first list item
            // found going back, whether or not its list fits.
            const TPar* before = c.Doc.GetParagraph(q);
            if (!before || before->Format[paList] == 0) continue;
            for (const auto& own : c.Doc.Lists) {
                if (static_cast<int32_t>(own->Handle()) != before->Format[paList]) continue;
                const TListLevel& level = own->Levels[0];
                // Counts the paragraphs from the document's start to q that use this list. A list
                // starting at 1 with three items gives 1 + 3 = 4, so a typed "4." continues it and
                // a typed "7." does not.
                int32_t count = 0;
                for (int32_t r = 0; r <= q; ++r)
                    if (const TPar* x = c.Doc.GetParagraph(r);
                        x && x->Format[paList] == before->Format[paList])
                        ++count;
                for (size_t k = 0; k < kinds.size(); ++k)
                    if (level.NumberFormat == kinds[k] && level.LevelText == levelText &&
                        level.StartNumber + count == values[k])
                        list = own.get();
            }
            break;
        }
        if (!list) {
            // kinds.size() stands for no choice. When several readings give 1, the last one is
            // taken. Without a reading of 1 nothing happens, so a lone "5." does not start a list.
            size_t chosen = kinds.size();
            for (size_t k = 0; k < values.size(); ++k)
                if (values[k] == 1) chosen = k;
            if (chosen == kinds.size()) return;
            const TAutoList* pattern = ListGalleryDefault(1);
            if (!pattern) return;
            auto made = std::make_unique<TAutoList>(&c.Doc);
            made->AssignToDoc(*pattern, c.Doc);
            made->Levels[0].StartNumber = 1;
            made->Levels[0].NumberFormat = kinds[chosen];
            made->Levels[0].LevelText = levelText;
            list = AddListInOperation(c.Doc, std::move(made));
        }
    }
    if (!list) return;
    const int32_t before = par.Length();
    // ApplyListFormat gets no position and works at the document's caret. The caret is therefore
    // moved to this paragraph for the call and put back afterwards.
    const TDocPosition caret = c.Doc.Caret;
    c.Doc.ClearSelection(0);
    c.Doc.Caret = {c.Position.Par, 0, 0, 0};
    ApplyListFormat(c.Doc, *list);
    // The paragraph is fetched again because p may be stale after the edit. The loss in length
    // shows how much of the typed marker went: if "1. Milk" and its mark shrink from 8 characters
    // to 5, removed is 3 and the position moves from 7 to 4.
    const TPar* after = c.Doc.GetParagraph(c.Position.Par);
    const int32_t removed = after ? before - after->CharCount() : 0;
    c.Position.Offset = std::max(0, c.Position.Offset - removed);
    c.Doc.Caret = caret;
    if ((c.Request.Flags & acfTyping) && c.Doc.GetParagraph(c.Position.Par + 1)) {
        // Applying the list leaves the item selected: the new paragraph alone is meant.
        c.Doc.ClearSelection(0);
        c.Doc.Caret = {c.Position.Par + 1, 0, 0, 0};
        ApplyListFormat(c.Doc, *list);
        c.Doc.Caret = caret;
    }
    // t still holds the text read before the edit, so its first characters are the marker that was
    // taken out.
    c.Result.Report = t.substr(0, static_cast<size_t>(std::max(0, removed)));
    Acted(c, acrAutomaticLists, 0, 0);
}

// ---- rules 12 to 14 ----

void RuleLigatures(TAutoCorrectContext& c) {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (!lookup) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 2 || par.IsSymbolFontAt(c.Doc, w.Start)) return;
    const std::u16string word = AcSlice(par.Text, w);
    // The word can be just a piece of something longer. The whole token is checked, so that a word
    // inside an address or a path with slashes is not respelled.
    const TWordSpan token = TokenAround(par.Text, w.Start);
    const std::u16string whole = AcSlice(par.Text, token);
    if (AcIsAddress(whole) || whole.find(u'\\') != whole.npos || whole.find(u'/') != whole.npos ||
        AcListed(c, word))
        return;
    const std::u16string changed = lookup->ApplyLigatures(c.Language, word);
    if (changed == word) return;
    c.Result.Report = word;
    ReplaceText(c, w.Start, w.End, changed);
    Acted(c, acrLanguageRule0, w.Start, w.Start + static_cast<int32_t>(changed.size()));
}

// French rule 1: groups the digits of a whole number by threes. Numbers of up to four digits stay
// as they are, and one character that is not a digit stops the rule.
void RuleThousands(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() <= 4 || par.IsSymbolFontAt(c.Doc, w.Start)) return;
    const std::u16string word = AcSlice(par.Text, w);
    if (!std::all_of(word.begin(), word.end(), IsDigit) || AcListed(c, word)) return;
    std::u16string grouped;
    for (size_t k = 0; k < word.size(); ++k) {
        // The count runs from the right end: a separator goes in where the digits left are a
        // multiple of three. "12345" is split at k = 2, with 3 left, and "1234567" at k = 1 and k
        // = 4. The separator is a non-breaking space, so a line cannot break inside the number.
        if (k > 0 && (word.size() - k) % 3 == 0) grouped += char16_t(0x00A0);
        grouped += word[k];
    }
    c.Result.Report = word;
    ReplaceText(c, w.Start, w.End, grouped);
    Acted(c, acrLanguageRule0 + 1, w.Start, w.Start + static_cast<int32_t>(grouped.size()));
}

// Spanish rule 0: digits followed by "a" or "o" get the ordinal sign for that letter, so "1a"
// becomes "1ª" and "2o" becomes "2º". One character replaces one, so w.End still holds afterwards.
void RuleSpanishOrdinal(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 2 || par.IsSymbolFontAt(c.Doc, w.Start)) return;
    const std::u16string word = AcSlice(par.Text, w);
    const char16_t last = word.back();
    if (last != u'a' && last != u'o') return;
    // The length test above guarantees at least one character before the letter; without it, a
    // lone "a" or "o" would pass this check on an empty range.
    if (!std::all_of(word.begin(), word.end() - 1, IsDigit)) return;
    c.Result.Report = word;
    ReplaceText(c, w.End - 1, w.End,
                std::u16string(1, last == u'a' ? char16_t(0xAA) : char16_t(0xBA)));
    Acted(c, acrLanguageRule0, w.Start, w.End);
}

void RuleOfLanguage(TAutoCorrectContext& c, int32_t index) {
    // The language's settings carry one flag bit per rule. The count is tested first, so a bit
    // beyond the flags the language has is not read.
    if (index >= c.Settings.LanguageFlagCount || !(c.Settings.LanguageFlags & (1u << index)))
        return;
    const int32_t primary = c.Language & 0x3FF;
    if (primary == kAcFrench && index == 0) RuleLigatures(c);
    if (primary == kAcFrench && index == 1) RuleThousands(c);
    if (primary == kAcSpanish && index == 0) RuleSpanishOrdinal(c);
    // French rule 2 (unaccented capitals) is read by the pair comparison, not run here.
}

// ---- rule 15 ----

// The cells of a typed border line ("|\t|\t\t|"): the number of tabs of each, empty when the
// line is not one.
std::vector<int32_t> AcTypedCells(std::u16string_view text) {
    // For the line "|\t|\t\t|" the result is 1, 2. Two borders with no tab between them, or any
    // other character, make the line no table.
    std::vector<int32_t> cells;
    if (text.size() < 3 || (text[0] != u'|' && text[0] != u'+')) return {};
    int32_t tabs = 0;
    // Reading stops at MAX_ROW_CELLS cells. RuleTables relies on this limit when it uses the cell
    // number as an index into row.Cells.
    for (size_t k = 1; k < text.size() && cells.size() < static_cast<size_t>(MAX_ROW_CELLS); ++k) {
        const char16_t ch = text[k];
        if (ch == u'\t') {
            ++tabs;
        } else if ((ch == u'|' || ch == u'+') && tabs > 0) {
            cells.push_back(tabs);
            tabs = 0;
        } else {
            return {};
        }
    }
    // Tabs after the last border make a cell without its right border.
    if (tabs > 0 && cells.size() < static_cast<size_t>(MAX_ROW_CELLS)) return {};
    return cells;
}

// A template cell of the default table for new cell c of n.
const TCellRecord& AcTemplateCell(const TRowFormat& row, int32_t c, int32_t n) {
    // The clamp keeps the index valid whatever count the stored row has. First and last cells take
    // the template's first and last, and those between repeat its last but one. With 3 template
    // cells and 5 new ones, the cells 0 to 4 take 0, 1, 1, 1, 2.
    const int32_t count = std::clamp(row.CellCount, 1, MAX_ROW_CELLS);
    int32_t k = c;
    if (c == 0)
        k = 0;
    else if (c == n - 1)
        k = count - 1;
    else
        k = std::clamp(c, 0, std::max(0, count - 2));
    return row.Cells[static_cast<size_t>(k)];
}

// Replaces a typed border line by a one-row table whose columns end where the typed tabs reached.
// Geometry and look are worked out first, while the line still exists; then the line is removed
// and the row inserted at its index.
void RuleTables(TAutoCorrectContext& c) {
    if (!(c.Request.Flags & acfTyping)) return;
    const TPar* p = c.Doc.GetParagraph(c.Position.Par);
    if (!p || p->Format[paInTable]) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const std::u16string text =
        par.Text.substr(0, static_cast<size_t>(std::max(0, par.Length() - 1)));
    if (par.IsSymbolFontAt(c.Doc, 0)) return;
    const std::vector<int32_t> cells = AcTypedCells(text);
    if (cells.empty()) return;
    // Enter has made the paragraph after it, which the table comes before.
    const int32_t next = c.Position.Par + 1;
    if (next >= c.Doc.ParagraphCount() ||
        c.Doc.GetStoryOfParagraph(next) != c.Doc.GetStoryOfParagraph(c.Position.Par))
        return;

    // The edges: each cell reaches as many tab stops beyond the last edge as it has tabs.
    const int32_t left = p->Format[paFirstIndent] + p->Format[paLeftIndent];
    std::vector<int32_t> stops;
    if (TTabManager* tabs = TabManager()) {
        tabs->PrepareTabStops(p->Format[paTabs], c.Doc.DefaultTab, p->Format[paRightIndent]);
        // Bar stops draw a vertical line and do not stop a tab, so they cannot set a cell's edge.
        for (int32_t stop : tabs->WorkingTable().Stops())
            if (TabAlignment(stop) != taBar) stops.push_back(TabPosition(stop));
    }
    TRowFormat row = NewRowTemplate(static_cast<int32_t>(cells.size()), left, 9360);
    row.PreferredWidth = 0;
    row.CellPadding = {108, 0, 108, 0};
    row.Shading = AUTOMATIC_COLOR;
    // The edge runs on from cell to cell, so each right edge includes the cells before it.
    // upper_bound finds the first stop strictly beyond the edge; past the last stop every tab adds
    // 180. With left at 0, stops at 720 and 1440 and cells of 1 and 2 tabs, the edges are 720 and
    // 1620.
    int32_t edge = left;
    for (size_t k = 0; k < cells.size(); ++k) {
        for (int32_t t = 0; t < cells[k]; ++t) {
            const auto next = std::upper_bound(stops.begin(), stops.end(), edge);
            edge = next != stops.end() ? *next : edge + 180;
        }
        TCellRecord& cell = row.Cells[k];
        cell.RightEdge = edge;
        cell.Padding.fill(UNDEFINED_VALUE);
        for (TBorderRec& b : cell.Borders)
            b = {10, 1, AUTOMATIC_COLOR};
        cell.Shading = AUTOMATIC_COLOR;
    }
    // The user's default table gives the height, the margins and each cell's look.
    const std::vector<std::unique_ptr<TTableRow>> defaults = LoadDefaultTableFormat(nullptr);
    // Without a stored default row the plain borders and padding set above remain. With one,
    // RightEdge is left out of the copying, so the widths stay as typed.
    if (!defaults.empty() && defaults.front()->Format.CellCount > 0) {
        const TRowFormat& d = defaults.front()->Format;
        row.RowHeight = d.RowHeight;
        row.CellPadding = d.CellPadding;
        const int32_t n = static_cast<int32_t>(cells.size());
        for (int32_t k = 0; k < n; ++k) {
            const TCellRecord& from = AcTemplateCell(d, k, n);
            TCellRecord& cell = row.Cells[static_cast<size_t>(k)];
            cell.Padding = from.Padding;
            cell.VerticalAlignment = from.VerticalAlignment;
            cell.Borders = from.Borders;
            cell.Shading = from.Shading;
        }
    }

    // The typed line goes with its mark; the row comes in its place.
    const int32_t at = c.Position.Par;
    // From here on p must not be used, since its paragraph is gone. The next paragraph moves up to
    // index at, and the caret is set there for the insertion.
    RemoveParagraphs(c.Doc, at, at);
    c.Doc.ClearSelection(0);
    c.Doc.Caret = {at, 0, 0, 0};
    const std::vector<TRowFormat> records{row};
    if (!c.Doc.InsertTable(1, static_cast<int32_t>(cells.size()), true, &records)) return;
    TParFormat request = UndefinedParFormat;
    // The three indents and the alignment are set to 0 in the cells. The typed paragraph's own
    // indent is already counted in the row's left edge.
    request[paFirstIndent] = request[paLeftIndent] = request[paRightIndent] = request[paAlignment] =
        0;
    const TDocRange table{{at, 0, 0, 0}, {at + static_cast<int32_t>(cells.size()), 0, 0, 0}};
    c.Doc.FormatParagraphs(nullptr, &table, request);
    // The typed line's offsets no longer mean anything, so the position moves to the start of the
    // first cell, and the result tells the caller to put the caret there.
    c.Position = {at, 0, 0, 0};
    c.Result.CaretToParagraphStart = true;
    c.Result.Report = text;
    Acted(c, acrTables, 0, 0);
}

// ---- rule 16 ----

bool AcIsDash(char16_t ch) {
    return ch == u'-' || ch == 0x2013 || ch == 0x2014;
}

// The typed dashes that make a line: three or more of them, or an em or en dash and one more.
// The paragraph holds nothing else, so that no typed word is lost with them.
bool AcTypedDashes(std::u16string_view text) {
    // Works on the function's own view, so the caller's text is not shortened.
    while (!text.empty() && IsSpaceLike(text.back()))
        text.remove_suffix(1);
    // An empty text stops here, before text[0] is read. A pair passes if its first character is an
    // en or em dash: "—-" makes a line, while "--" and "-—" do not.
    if (text.size() < 2 || !std::all_of(text.begin(), text.end(), AcIsDash)) return false;
    return text.size() >= 3 || text[0] != u'-';
}

// Replaces a paragraph of dashes by one horizontal-line object. The object is added to the
// document first, and then a run that names its handle takes the place of the dashes.
void RuleHorizontalLine(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const int32_t length = par.Length() - 1;
    // The length leaves out the paragraph mark. The position must be at or behind the last dash,
    // so dashes with the caret among them are left alone.
    if (length < 2 || c.Position.Offset < length) return;
    const std::u16string text = par.Text.substr(0, static_cast<size_t>(length));
    if (!AcTypedDashes(text) || par.IsSymbolFontAt(c.Doc, 0)) return;

    TDocObjFormatParams params;
    // A failed parse leaves params untouched, so the default setting starts from an empty set and
    // not from a half-read one.
    if (!ParseHorizontalLineSetting(Options().Internal.HRProps, params))
        ParseHorizontalLineSetting(DefaultHorizontalLineSetting, params);
    // Set after the parsing, which replaces the whole parameter set and would drop the property
    // again.
    params.SetProperty(spFHorizRule, 1);
    SetHorizontalRuleDefaults(params);
    auto line = std::make_unique<TDocPicture>(&c.Doc);
    line->Params = params;
    line->MakeHorizLineImage();
    // The document takes ownership on the next line. The plain pointer is kept for the undo step
    // and for the handle in the run.
    TDocObject* added = line.get();
    c.Doc.AddObject(std::move(line));
    // Adding the object is recorded as its own step of the open operation, beside the text
    // replacement, so that undo covers the object as well.
    auto step = std::make_unique<TAddedObjectsStep>(&c.Doc);
    step->Objects.push_back(added);
    c.Doc.AddSubOperation(std::move(step));

    TCharFormat format;
    // The format records are written before the object's control record, so the line takes the
    // paragraph's character format.
    c.Doc.GetParagraphCharFormat(c.Position.Par, 1, format);
    TMemory runs;
    AppendFormatRecords(runs, format);
    AppendControlRecord(runs, ccObject, static_cast<int32_t>(added->Handle()));
    // The replacement puts the caret after the line; the caller's caret stays where it was.
    const TDocPosition caret = c.Doc.Caret;
    const TDocPosition caretAfter = c.Doc.GetPostActions().Caret;
    c.Doc.ReplaceRangeWithRuns({c.Position.Par, 0, 0, 0}, {c.Position.Par, length, 0, 0}, runs, 0,
                               0);
    c.Doc.Caret = caret;
    c.Doc.GetPostActions().Caret = caretAfter;
    // The object counts as a single character, so the position behind it is 1 whatever number of
    // dashes was typed. The reported range 0 to 1 follows from the same count.
    c.Position.Offset = 1;
    c.Result.Report = text;
    Acted(c, acrHorizontalLine, 0, 1);
}

// The values come from a setting that can hold any integer, so they are brought into range before
// they reach the object. The colour is masked and not clamped: its low 24 bits are kept, so
// 8421504 stays the same and -1 becomes 0xFFFFFF. Other properties pass through unchanged.
int32_t AcClampProperty(int32_t id, int32_t value) {
    switch (id) {
    case spPctHR:
        return std::clamp(value, 1, 1000);
    case spAlignHR:
        return std::clamp(value, 0, 2);
    case spDxHeightHR:
    case spDxWidthHR:
        return std::clamp(value, 0, 31680);
    case spFillColor:
        return value & 0xFFFFFF;
    default:
        return value;
    }
}

} // namespace

bool ParseHorizontalLineSetting(std::string_view text, TDocObjFormatParams& params) {
    // Groups are collected here and copied to params once the whole text has been read, so an
    // error in a later group leaves the caller's parameters as they were.
    TDocObjFormatParams parsed;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    // Skips blanks and then takes the word if it comes next. Blanks are therefore allowed between
    // the parts of a group. A miss ends the parse at every call, so i needs no stepping back.
    auto expect = [&](std::string_view word) {
        skipBlanks();
        if (text.substr(i, word.size()) != word) return false;
        i += word.size();
        return true;
    };
    // One turn reads one group. Text that is empty or all blanks has no groups and still succeeds,
    // which sets params to an empty parameter set.
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        if (!expect("{\\sp") || !expect("{\\sn")) return false;
        skipBlanks();
        const size_t nameStart = i;
        while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])))
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        if (name.empty() || !expect("}") || !expect("{\\sv")) return false;
        skipBlanks();
        int32_t value = 0;
        const char* first = text.data() + i;
        // from_chars takes a minus sign but no plus sign, and reports a number too large for
        // int32_t as an error, which fails the whole setting.
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
        if (error != std::errc() || end == first) return false;
        i += static_cast<size_t>(end - first);
        if (!expect("}") || !expect("}")) return false;
        // A name that is not in the table is passed over, but its group must still be well formed
        // with an integer value. If a name comes twice, the later value replaces the earlier one.
        for (const TShapePropertyName& known : ShapePropertyNames)
            if (name == known.Name) parsed.SetProperty(known.Id, AcClampProperty(known.Id, value));
    }
    params = parsed;
    return true;
}

// Entry point for rules 8 to 12 and up to 16; other numbers do nothing. Rules with a switch are
// tested against the request here, while the language rules 12 to 14 become index 0 to 2 and are
// tested against the language's own flags. The rules read the paragraph afresh when they start, so
// the context's position must be kept right by whichever rule ran before.
void RunFormattingRule(TAutoCorrectContext& c, int32_t rule) {
    const uint16_t on = c.Request.Switches;
    switch (rule) {
    case acrOrdinals:
        if (on & acsOrdinals) RuleOrdinals(c);
        break;
    case acrFractions:
        if (on & acsFractions) RuleFractions(c);
        break;
    case acrHyperlinks:
        if (on & acsHyperlinks) RuleHyperlinks(c);
        break;
    case acrAutomaticLists:
        if (on & acsAutomaticLists) RuleAutomaticLists(c);
        break;
    case acrLanguageRule0:
    case acrLanguageRule0 + 1:
    case acrLanguageRule0 + 2:
        RuleOfLanguage(c, rule - acrLanguageRule0);
        break;
    case acrTables:
        if (on & acsTables) RuleTables(c);
        break;
    case acrHorizontalLine:
        if (on & acsHorizontalLines) RuleHorizontalLine(c);
        break;
    default:
        break;
    }
}

} // namespace vel
