// Field results computed by the program: one function per family of field types.

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentStatistics.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/FieldUpdateInternal.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace vel {

namespace {

// Works out the result text of a field. EvaluateFieldInRun turns away kinds and types it does not
// compute, picks a function by type, then applies the case switch and the length limit to the text
// that comes back. Page results are read from laid-out lines, so they depend on the state of the
// layout. When doc.FieldIndex holds a header or footer page or a current section, those stand in
// for the field's own position. TFieldRun carries the word and character counts from one field to
// the next.
enum : int32_t {
    ftTitle = 15,
    ftSubject = 16,
    ftAuthor = 17,
    ftKeywords = 18,
    ftComments = 19,
    ftLastSavedBy = 20,
    ftCreateDate = 21,
    ftSaveDate = 22,
    ftPrintDate = 23,
    ftNumPages = 26,
    ftNumWords = 27,
    ftNumChars = 28,
    ftFileName = 29,
    ftDate = 31,
    ftTime = 32,
    ftFileSize = 69,
};

TFieldTypeSet SetOf(std::initializer_list<int32_t> types) {
    TFieldTypeSet set;
    for (int32_t t : types)
        set.set(static_cast<size_t>(t));
    return set;
}

// Widens byte by byte without decoding, so the input must be plain ASCII.
std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

TDateTime SystemNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TDateTime value = 0;
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2. A leap
    // second can give tm_sec 60, which is held at 59.
    EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, std::min(local.tm_sec, 59), value);
    return value;
}

// A switch counts only when a space or the end of the instruction follows it. For \p, the text
// "\pages" is passed over and the search goes on one character later.
bool HasSwitch(std::u16string_view instruction, std::u16string_view name) {
    for (size_t at = instruction.find(name); at != std::u16string_view::npos;
         at = instruction.find(name, at + 1)) {
        const size_t after = at + name.size();
        if (after >= instruction.size() || instruction[after] == u' ') return true;
    }
    return false;
}

// ---- pages ----

// Which page a laid-out line stands on; -1 when the paragraph has no placed line there.
int32_t PageOfPosition(const TDoc& doc, const TDocPosition& at, const TLine** lineOut = nullptr) {
    // The result is -1 for a missing paragraph, invalid or absent lines, or a line outside a page
    // box. lineOut is filled as soon as the line is found, so a caller may get a line together
    // with -1.
    const TPar* p = doc.GetParagraph(at.Par);
    if (!p || !p->HasFlag(pfLinesValid) || p->Lines.empty()) return -1;
    const TLine* line = p->FindLine(std::clamp(at.Offset, 0, p->CharCount()), 0, false);
    if (!line) return -1;
    if (lineOut) *lineOut = line;
    const TBox* box = line->Box;
    // A box without a page of its own is taken as the page candidate. The Kind test must come
    // before the cast, since the candidate may be another sort of box.
    const TBox* page = box ? (box->Page ? box->Page : box) : nullptr;
    return page && page->Kind == bkPage ? static_cast<const TPage*>(page)->PageIndex : -1;
}

bool IsLaidOut(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->HasFlag(pfLinesValid) && !p->Lines.empty();
}

int32_t PageCount(TDoc& doc) {
    // The cached count is used only when positive; zero means nothing was stored and the real
    // pages are counted.
    if (doc.Flag(flUseCachedCounts) && doc.FieldIndex.CachedPageCount > 0)
        return doc.FieldIndex.CachedPageCount;
    if (doc.FieldIndex.HeaderFooterPage >= 0 && doc.FieldIndex.CachedPageCount > 0)
        return doc.FieldIndex.CachedPageCount;
    // A document without pages yet still reports 1, which also keeps PageCount - 1 a valid index
    // in PageField.
    return std::max(1, static_cast<int32_t>(doc.Pages.size()));
}

// Page index + 1 made into the number the page shows: sections that restart numbering
// count from their own first page. styleSection receives the section whose numbering
// decided (the restarting one, or the first).
int32_t NumberPage(TDoc& doc, int32_t pageIndex, const TSection* from,
                   const TSection** styleSection) {
    int32_t n = pageIndex + 1;
    doc.UpdateSectionRanges();
    const auto& sections = doc.SectionsByPosition;
    auto it = std::find(sections.begin(), sections.end(), from);
    // A section that is not in the list leaves the plain page number, with the first section, if
    // there is one, deciding the number style.
    if (it == sections.end()) {
        if (styleSection) *styleSection = sections.empty() ? nullptr : sections.front();
        return n;
    }
    // A negative FirstPageNumber means the section continues the numbering, so the walk goes back
    // to the nearest section with its own start, or stops at the first.
    while ((*it)->FirstPageNumber < 0 && it != sections.begin())
        --it;
    const TSection* reached = *it;
    if (styleSection) *styleSection = reached;
    if (reached->FirstPageNumber >= 0) {
        const int32_t restart = reached->FirstPageNumber;
        const int32_t first = PageOfPosition(doc, {reached->FirstParagraph, 0, 0, 0});
        // With restart 5 on page index 3, page index 4 has n = 5 and shows 5 + 5 - 3 - 1 = 6. If
        // the section's first page is unknown, the same sum is done as if it began on the last
        // page, index PageCount - 1.
        n = first >= 0 ? n + restart - first - 1 : n + restart - PageCount(doc);
    }
    return n;
}

// Only the low byte of PageNumberFormat holds the number style; no section means style 0.
int32_t NumberStyleOf(const TSection* section) {
    return section ? (section->PageNumberFormat & 0xFF) : 0;
}

// ---- the families ----

std::u16string PageField(TDoc& doc, TField& field) {
    TFieldIndex& index = doc.FieldIndex;
    int32_t page = index.HeaderFooterPage;
    // A negative HeaderFooterPage means the field is not being evaluated for a header or footer,
    // so its own line gives the page. Without a placed line the last page is assumed.
    if (page < 0) {
        page = PageOfPosition(doc, field.Start);
        if (page < 0) page = PageCount(doc) - 1;
    }
    const TSection* section =
        index.CurrentSection ? index.CurrentSection : doc.GetSectionOf(field.Start.Par);
    const int32_t n = NumberPage(doc, page, section, nullptr);
    // The number style comes from the field's section itself, while PageRefField takes it from the
    // section that decided the numbering.
    return field.FormatNumber(n, NumberStyleOf(section));
}

int32_t SectionPages(TDoc& doc, const TSection* section) {
    // Stored section counts are trusted only under the cached-counts flag or while a header or
    // footer is evaluated; otherwise the layout is measured again.
    for (const auto& [s, count] : doc.FieldIndex.CachedSectionPages)
        if (s == section && (doc.Flag(flUseCachedCounts) || doc.FieldIndex.HeaderFooterPage >= 0))
            return count;
    if (!section) return PageCount(doc);
    const int32_t first = PageOfPosition(doc, {section->FirstParagraph, 0, 0, 0});
    const TPar* last = doc.GetParagraph(section->LastParagraph);
    const int32_t lastPage =
        last ? PageOfPosition(doc, {section->LastParagraph, last->CharCount(), 0, 0}) : -1;
    // This also catches a last paragraph without a page, as -1 is below any valid first page. The
    // whole document's count is the fallback.
    if (first < 0 || lastPage < first) return PageCount(doc);
    // Both end pages count: page indexes 2 to 4 give 3.
    return lastPage - first + 1;
}

std::u16string PageRefField(TDoc& doc, TField& field) {
    TRefFieldInfo info;
    ParsePageRefField(field.Instruction, info);
    TField* bookmark = doc.FindBookmark(info.Bookmark);
    if (!bookmark) return u"?";
    TDocRange range;
    if (!doc.GetFieldRange(bookmark, range) || !IsLaidOut(doc, range.Start.Par)) return u"?";
    const TLine* markLine = nullptr;
    const int32_t page = PageOfPosition(doc, range.Start, &markLine);
    // The paragraph has valid lines but its line is on no page yet. The flag is raised only here,
    // not for a missing bookmark or a paragraph that is not laid out.
    if (page < 0) {
        doc.SetFlag(flRefreshLayoutFields, true);
        return u"?";
    }
    const TSection* styleSection = nullptr;
    const int32_t n = NumberPage(doc, page, doc.GetSectionOf(range.Start.Par), &styleSection);
    const std::u16string number = field.FormatNumber(n, NumberStyleOf(styleSection));
    // Without the relative switch the plain number is enough; fields in story 3 also get it
    // whatever the switch says.
    if (!info.RelativePosition || doc.GetStoryOfParagraph(field.Start.Par) == 3) return number;
    const TLine* fieldLine = nullptr;
    const int32_t fieldPage = PageOfPosition(doc, field.Start, &fieldLine);
    if (fieldPage != page || !fieldLine || !markLine) {
        std::u16string text = u"on page ";
        return text + number;
    }
    // A smaller Top is higher on the page. On equal Tops the document order decides, and a
    // bookmark at the field's own position counts as below.
    const bool higher =
        markLine->Top < fieldLine->Top ||
        (markLine->Top == fieldLine->Top && ComparePositions(range.Start, field.Start) < 0);
    return higher ? u"above" : u"below";
}

std::u16string NoteRefField(TDoc& doc, TField& field, TCharFormat& format) {
    TRefFieldInfo info;
    ParseNoteRefField(field.Instruction, info);
    TField* reference = field.FindReferencedNote(doc);
    if (!reference) return u"Note reference not found!";
    TDocRange range;
    if (!doc.GetFieldRange(reference, range)) return u"Note reference not found!";
    // Pushed for the text and format reads below and popped before the return. An early return
    // added in between would leave the flag pushed.
    doc.PushFlagOn(flRawFormats);
    std::u16string text;
    // An automatic number is taken from the reference's stored result; otherwise the mark is the
    // one character at the start of its range.
    if (reference->IsAutoNumbered()) {
        text = Ascii(reference->ResultText);
    } else if (const TPar* p = doc.GetParagraph(range.Start.Par)) {
        const std::u16string mark = doc.GetRangeTextW(
            {range.Start, {range.Start.Par, std::min(range.Start.Offset + 1, p->CharCount())}}, 0);
        text = mark.substr(0, 1);
    }
    // The result looks like the note reference when the switch asks for it, otherwise like the
    // text just after the field's start.
    if (info.NoteFormatting)
        doc.GetParagraphCharFormat(range.Start.Par, range.Start.Offset + 1, format);
    else
        doc.GetParagraphCharFormat(field.Start.Par, field.Start.Offset + 1, format);
    doc.PopFlag();
    return text;
}

// ---- STYLEREF ----

bool MatchesStyle(const TDoc& doc, int32_t paragraph, int32_t style, bool numbers) {
    const TPar* p = doc.GetParagraph(paragraph);
    // Paragraph indexes from StoryCounts[0] on lie outside the main text and do not match.
    if (!p || paragraph >= doc.StoryCounts[0] || p->Format[paStyle] != style) return false;
    // A count of 1 or less is an empty paragraph. It is still a match when numbers are wanted and
    // it has one, since the label is then the result.
    return p->CharCount() > 1 || (numbers && p->IsNumbered());
}

// Backwards from `from` down to `to` (or forwards when to > from); -1 when none matches.
int32_t SearchStyle(const TDoc& doc, int32_t from, int32_t to, int32_t style, bool numbers) {
    // Both ends are visited: from 7 to 4 checks 7, 6, 5, 4.
    const int32_t step = to >= from ? 1 : -1;
    for (int32_t i = from; step > 0 ? i <= to : i >= to; i += step)
        if (MatchesStyle(doc, i, style, numbers)) return i;
    return -1;
}

// Searches the page first, from its top or, with last, from its bottom; then backwards from before
// the page, and finally forwards after it.
int32_t StyleRefInHeader(TDoc& doc, int32_t page, int32_t style, bool numbers, bool last) {
    // The main-text paragraphs of the page (the last one up to it that has some).
    const int32_t mainLast = doc.StoryCounts[0] - 1;
    int32_t first = -1, lastPar = -1;
    // A page on which no main-text paragraph stands falls back to the nearest earlier page that
    // has one.
    for (int32_t p = page; p >= 0 && first < 0; --p)
        for (int32_t i = 0; i <= mainLast; ++i) {
            const TPar* par = doc.GetParagraph(i);
            if (!par || par->Lines.empty()) continue;
            const int32_t a = PageOfPosition(doc, {i, 0, 0, 0});
            const int32_t b = PageOfPosition(doc, {i, par->CharCount(), 0, 0});
            // A paragraph running from page 2 to page 4 also belongs to page 3, so both its ends
            // are compared.
            if (a <= p && b >= p && a >= 0) {
                if (first < 0) first = i;
                lastPar = i;
            } else if (a > p) {
                // Paragraphs follow document order, so once one starts after the page the later
                // ones need no look.
                break;
            }
        }
    // No page up to this one has placed text, so the whole main text is searched from its start.
    if (first < 0) return SearchStyle(doc, 0, mainLast, style, numbers);
    int32_t found = last ? SearchStyle(doc, lastPar, first, style, numbers)
                         : SearchStyle(doc, first, lastPar, style, numbers);
    if (found < 0 && first > 0) found = SearchStyle(doc, first - 1, 0, style, numbers);
    if (found < 0) found = SearchStyle(doc, lastPar + 1, mainLast, style, numbers);
    return found;
}

std::u16string ListLabel(const TPar& p) {
    std::u16string label = p.GetListLabelText();
    // Drops trailing dots and control characters: "1.2." with a tab becomes "1.2".
    while (!label.empty() && (label.back() < u' ' || label.back() == u'.'))
        label.pop_back();
    return label;
}

std::u16string StyleRefField(TDoc& doc, TField& field, TCharFormat& format) {
    bool numbers = false;
    int32_t style = -1;
    std::string name;
    // The last flag matters only in headers and footers; in the text the closest paragraph is
    // searched for instead.
    const bool last = ParseStyleRefField(field.Instruction, doc.Styles.get(), numbers, style, name);
    // The name as the instruction writes it, found or not.
    const std::vector<std::u16string> args = SplitFieldCode(field.Instruction);
    const std::u16string written = args.empty() ? Utf8ToWide(name) : args.front();
    const std::u16string quoted = u"\"" + written + u"\"";
    const std::u16string missing = u"No paragraph with style " + quoted + u" could be found!";
    if (style < 0) return missing;
    int32_t found = -1;
    if (doc.FieldIndex.HeaderFooterPage >= 0) {
        found = StyleRefInHeader(doc, doc.FieldIndex.HeaderFooterPage, style, numbers, last);
    } else {
        const int32_t at = field.Start.Par;
        // Looks backwards first, then forwards. The min brings a field outside the main text back
        // to the last main-text paragraph.
        found = SearchStyle(doc, std::min(at - 1, doc.StoryCounts[0] - 1), 0, style, numbers);
        if (found < 0) found = SearchStyle(doc, at + 1, doc.StoryCounts[0] - 1, style, numbers);
    }
    const TPar* p = found >= 0 ? doc.GetParagraph(found) : nullptr;
    if (!p) return missing;
    format[cfLanguage] = doc.GetLanguageAt(found, 1);
    if (numbers) {
        std::u16string label = ListLabel(*p);
        if (label.empty())
            return u"The closest paragraph with style " + quoted + u" does not include numbering!";
        return label;
    }
    // The range stops one character before the paragraph's count, leaving out its closing mark.
    std::u16string text =
        doc.GetRangeTextW({{found, 0, 0, 0}, {found, std::max(0, p->CharCount() - 1), 0, 0}}, 0);
    return text.empty() ? missing : text;
}

// ---- counts ----

} // namespace

// The character figure includes spaces.
void CountMainTextWords(TDoc& doc, uint8_t lightMode, int32_t& words, int32_t& chars) {
    const TDocStatistics counts = CountMainText(doc, lightMode);
    words = counts.Words;
    chars = counts.CharsWithSpaces;
}

namespace {

std::u16string Count(TDoc& doc, TField& field, TFieldRun& run) {
    const bool cached = doc.FieldIndex.HeaderFooterPage >= 0 || doc.Flag(flUseCachedCounts);
    int32_t words = doc.FieldIndex.CachedWords, chars = doc.FieldIndex.CachedChars;
    // Cached counts that are both zero are treated as not stored. The text is then counted once
    // per run, and later word and character fields reuse run.Words and run.Chars.
    if (!cached || (words == 0 && chars == 0)) {
        if (!run.Counted) {
            CountMainTextWords(doc, flWordsOnlyStatistics, run.Words, run.Chars);
            run.Counted = true;
        }
        words = run.Words;
        chars = run.Chars;
    }
    return field.FormatNumber(field.Type == ftNumWords ? words : chars, 0);
}

// Without \p only the part after the last slash is shown; a name without a slash is used whole.
std::u16string FileNameField(const TDoc& doc, const TField& field) {
    const std::string& path = doc.FileName;
    if (HasSwitch(field.Instruction, u"\\p")) return Utf8ToWide(path);
    const size_t slash = path.find_last_of('/');
    return Utf8ToWide(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::u16string FileSizeField(const TDoc& doc, const TField& field) {
    int64_t size = std::max(0, doc.Props.FileSize);
    // Division drops the remainder: 1535 bytes with \k give 1. When both switches are present, \k
    // wins.
    if (HasSwitch(field.Instruction, u"\\k"))
        size /= 1024;
    else if (HasSwitch(field.Instruction, u"\\m"))
        size /= 1048576;
    return field.FormatNumber(static_cast<int32_t>(size), 0);
}

std::u16string DateField(TDoc& doc, TField& field, TDateTime value) {
    const int32_t language = doc.GetLanguageAt(field.Start.Par, field.Start.Offset + 1);
    // A negative language becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned value.
    return field.FormatDate(static_cast<uint32_t>(std::max(0, language)), value);
}

std::u16string PropertyField(TDoc& doc, TField& field) {
    const TDocProps& props = doc.Props;
    switch (field.Type) {
    case ftTitle:
        return props.Title;
    case ftSubject:
        return props.Subject;
    case ftAuthor:
        return doc.Flag(flUserNameFields) ? Utf8ToWide(Options().General.UsrName) : props.Author;
    case ftKeywords:
        return props.Keywords;
    case ftComments:
        return props.Comments;
    case ftLastSavedBy:
        if (doc.Flag(flUserNameFields)) return Utf8ToWide(Options().General.UsrName);
        // An empty name falls back to the author, except in a document that was never saved, where
        // it stays empty.
        return !props.LastModifiedBy.empty() || doc.Flag(flNeverSaved) ? props.LastModifiedBy
                                                                       : props.Author;
    case ftCreateDate:
        return DateField(doc, field, props.Created);
    case ftSaveDate:
        return DateField(doc, field, props.Modified);
    case ftPrintDate:
        return DateField(doc, field, props.LastPrinted);
    default:
        return {};
    }
}

} // namespace

// The gate of EvaluateFieldInRun. The bare numbers are values of the enum above. A type added here
// also needs a case there or in PropertyField, or its result will be empty.
TFieldTypeSet AutomaticFieldTypes() {
    return SetOf(
        {ftStyleRef, 15,       16, 17, 18, 19, 20,     21,        22,        23,
         26,         27,       28, 29, 31, 32, ftPage, ftPageRef, ftSection, ftSectionPages,
         ftFileSize, ftNoteRef});
}

// ftSection is left out because its number comes from the order of the sections, not from the
// pages.
TFieldTypeSet LayoutDependentFieldTypes() {
    return SetOf({ftStyleRef, ftNumPages, ftPage, ftPageRef, ftSectionPages, ftNoteRef});
}

TFieldTypeSet StatisticsFieldTypes() {
    return SetOf({ftNumWords, ftNumChars});
}

TFieldTypeSet FieldTypeSetOf(int32_t type) {
    TFieldTypeSet set;
    // Types outside 0 to 95 give an empty set rather than an index beyond the limit.
    if (type >= 0 && type < 96) set.set(static_cast<size_t>(type));
    return set;
}

bool IsPageDependentFieldType(int32_t type) {
    // The range test must run first, since a negative type would become a huge index in the cast.
    return type >= 0 && type < 96 && LayoutDependentFieldTypes().test(static_cast<size_t>(type));
}

// Returns a reference, so a caller can install its own clock. While it is empty,
// EvaluateFieldInRun uses the system time.
std::function<TDateTime()>& FieldClock() {
    static std::function<TDateTime()> clock;
    return clock;
}

bool EvaluateFieldInRun(TDoc& doc, TField& field, TFieldValue& out, TFieldRun& run) {
    // These members are filled before the type test, so out is changed even when the result is
    // false.
    out.Field = &field;
    out.Range = {field.Start, field.End};
    // Undefined stands for no format change; only the style and note reference functions receive
    // this format to fill in.
    out.Format.W.fill(UNDEFINED_VALUE);
    out.Fast = false;
    if (field.Kind != fkField || !AutomaticFieldTypes().test(field.Type)) return false;
    // While results are being restored, the text already in the document is returned, cut to the
    // limit, and nothing is computed.
    if (doc.Flag(flRestoringFieldResults)) {
        out.Text = doc.GetRangeTextW(out.Range, 0).substr(0, MAX_FIELD_RESULT);
        return true;
    }
    const TDateTime now = FieldClock() ? FieldClock()() : SystemNow();
    std::u16string text;
    switch (field.Type) {
    case ftStyleRef:
        text = StyleRefField(doc, field, out.Format);
        break;
    case ftNumPages:
        text = field.FormatNumber(PageCount(doc), 0);
        break;
    case ftNumWords:
    case ftNumChars:
        text = Count(doc, field, run);
        break;
    case ftFileName:
        text = FileNameField(doc, field);
        break;
    case ftDate:
    case ftTime:
        text = DateField(doc, field, now);
        break;
    case ftPage:
        text = PageField(doc, field);
        break;
    case ftPageRef:
        text = PageRefField(doc, field);
        break;
    case ftSection: {
        // Brings SectionsByPosition up to date before the index is read from it. Numbers start at
        // 1, and a section not found also gives 1.
        doc.UpdateSectionRanges();
        const TSection* s = doc.FieldIndex.CurrentSection ? doc.FieldIndex.CurrentSection
                                                          : doc.GetSectionOf(field.Start.Par);
        const auto& all = doc.SectionsByPosition;
        const auto it = std::find(all.begin(), all.end(), s);
        text =
            field.FormatNumber(it == all.end() ? 1 : static_cast<int32_t>(it - all.begin()) + 1, 0);
        break;
    }
    case ftSectionPages: {
        const TSection* s = doc.FieldIndex.CurrentSection ? doc.FieldIndex.CurrentSection
                                                          : doc.GetSectionOf(field.Start.Par);
        text = field.FormatNumber(SectionPages(doc, s), 0);
        break;
    }
    case ftFileSize:
        text = FileSizeField(doc, field);
        break;
    case ftNoteRef:
        text = NoteRefField(doc, field, out.Format);
        break;
    default:
        text = PropertyField(doc, field);
        break;
    }
    text = ApplyCaseSwitch(field.Instruction, text);
    // The cut comes after the case switch, so the limit holds for the final text.
    if (text.size() > MAX_FIELD_RESULT) text.resize(MAX_FIELD_RESULT);
    out.Text = std::move(text);
    return true;
}

bool EvaluateField(TDoc& doc, TField& field, TFieldValue& out) {
    // A fresh run shares nothing, so each call may count the words again. For many fields, pass
    // one run to EvaluateFieldInRun, as long as the text does not change in between.
    TFieldRun run;
    return EvaluateFieldInRun(doc, field, out, run);
}

} // namespace vel
