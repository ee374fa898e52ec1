// Generating the index: every XE field's text is cleaned, sorted level by level, grouped with
// its page numbers and cross references, and written as paragraphs in the Index styles inside
// a new INDEX field that replaces the old one. Entry texts, cross references and bookmark
// names come from files: they are only ever text in the result, never formats or markup.

#include "core/Languages.h"
#include "core/Memory.h"
#include "core/NumberFormat.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/IndexCommands.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "platform/text/Locale.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <functional>

namespace vel {

namespace {

// Built-in style numbers: Index 1..9 and Index Heading.
constexpr int32_t kIndexStyleId = 10; // Index 1; Index n is 9 + n
// Kept apart from the Index run because level 0 maps to it in StyleOfLevel, while levels 1 to 9
// are counted up from kIndexStyleId.
constexpr int32_t kIndexHeadingStyleId = 33;
// Primary language numbers, compared with the low ten bits of a language id: 0x0409 and 0x0809
// both give 9 after the mask 0x3FF, so regional variants are treated alike.
constexpr int32_t kEnglish = 9;
constexpr int32_t kFrench = 12;
constexpr int32_t kRed = 0x0000C0; // COLORREF: blue, green, red from the high byte down

// The markup of the generated text starts with a private-use character, never a tab: a tab
// separator followed by a page number would otherwise read as markup.
constexpr char16_t kMarkup = 0xE000;

// Two units that AppendIndexText consumes together: the marker and one of the TIndexMarkup codes.
// The code never reaches the document as a digit.
std::u16string Markup(char16_t code) {
    return {kMarkup, code};
}

// Taken from text that comes out of fields before any markup of our own is added. Only the marker
// goes: the marker followed by "0" leaves a plain "0", which then prints as a digit instead of
// switching bold on.
std::u16string WithoutMarkup(std::u16string text) {
    std::erase(text, kMarkup);
    return text;
}

std::u16string Decimal(int32_t n) {
    return Utf8ToWide(std::to_string(n));
}

// The result has at least one part, even for empty text, so callers may use back() and size() - 1
// without a check. "a:b" gives "a" and "b"; "a" gives just "a".
std::vector<std::u16string> SplitLevels(std::u16string_view text) {
    std::vector<std::u16string> parts;
    size_t from = 0;
    for (;;) {
        const size_t colon = text.find(u':', from);
        parts.emplace_back(
            text.substr(from, colon == std::u16string_view::npos ? colon : colon - from));
        if (colon == std::u16string_view::npos) break;
        from = colon + 1;
    }
    return parts;
}

// The second comparison, with the last flag off, is made only to order references that the first
// one finds equal.
int32_t CompareCrossReferences(const std::u16string& a, const std::u16string& b) {
    const int c = LocaleCompare(LOCALE_USER_DEFAULT, a, b, true);
    return c != 0 ? c : LocaleCompare(LOCALE_USER_DEFAULT, a, b, false);
}

} // namespace

std::u16string CleanIndexEntryText(std::u16string text) {
    // One colon goes per round and the search starts again from the front, so a run of any length
    // shrinks to one: "a:::b" becomes "a::b", then "a:b".
    for (size_t at = text.find(u"::"); at != std::u16string::npos; at = text.find(u"::"))
        text.erase(at, 1);
    const size_t first = text.find_first_not_of(u':');
    // Text made of nothing but colons, or empty, comes back empty; CollectGroups drops such an
    // entry.
    if (first == std::u16string::npos) return {};
    const size_t last = text.find_last_not_of(u':');
    return text.substr(first, last - first + 1);
}

// Reorders group.Pages and removes its duplicates in place, but sorts the cross references in a
// copy. The callback formats the StartPage of whatever reference it is given, with that
// reference's bold and italic.
std::u16string
BuildIndexReferenceText(TIndexGroup& group,
                        const std::function<std::u16string(const TIndexPageRef&)>& number) {
    std::stable_sort(group.Pages.begin(), group.Pages.end(),
                     [](const TIndexPageRef& a, const TIndexPageRef& b) {
                         if (a.StartPage != b.StartPage) return a.StartPage < b.StartPage;
                         if (a.EndPage != b.EndPage) return a.EndPage < b.EndPage;
                         // Equal ranges are ordered by their place in the text, so the copy that
                         // survives below, and whose bold or italic is shown, is the earliest one.
                         return ComparePositions(a.Position, b.Position) < 0;
                     });
    std::vector<TIndexPageRef> pages;
    // Comparing with the last kept reference is enough because the list is sorted. Both ends must
    // agree: pages 3, 5, 3 leave 3 and 5, while 4 and 4-6 both stay.
    for (const TIndexPageRef& ref : group.Pages)
        if (pages.empty() || pages.back().StartPage != ref.StartPage ||
            pages.back().EndPage != ref.EndPage)
            pages.push_back(ref);
    group.Pages = pages;
    std::u16string out;
    for (const TIndexPageRef& ref : pages) {
        if (!out.empty()) out += u", ";
        out += number(ref);
        if (ref.EndPage != ref.StartPage) {
            // The callback reads StartPage, so the end of the range is moved there in a copy. The
            // second number thus gets the same attributes and its own section's numbering.
            TIndexPageRef end = ref;
            end.StartPage = ref.EndPage;
            out += u"-" + number(end);
        }
    }
    std::vector<std::u16string> references = group.CrossReferences;
    std::stable_sort(references.begin(), references.end(),
                     [](const std::u16string& a, const std::u16string& b) {
                         return CompareCrossReferences(a, b) < 0;
                     });
    for (const std::u16string& reference : references) {
        // The separator is put between items, not before the first, so a group that has only cross
        // references does not start with a full stop.
        if (!out.empty()) out += u". ";
        out += reference;
    }
    return out;
}

// Entries must arrive sorted, since headings and shared levels are judged against the entry
// before. With "Fruit:Apple" on 3 and "Fruit:Pear" on 5, the indented form gives "Fruit" at level
// 1, then "Apple, 3" and "Pear, 5" at level 2; the run-in form gives the single paragraph "Fruit:
// Apple, 3; Pear, 5".
std::vector<TIndexParagraph>
LayoutIndexParagraphs(const TIndexOptions& options,
                      const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
    std::vector<TIndexParagraph> out;
    const bool french = (options.Language & 0x3FF) == kFrench;
    // The letter of the last heading written, 0 before the first. A heading is added only when the
    // letter changes, after upper-casing and BaseLetter, so entries that agree after both steps
    // share one.
    char16_t heading = 0;
    const auto addHeading = [&](const std::u16string& text) {
        if (!options.HeadingLetters || text.empty()) return;
        const std::u16string upper =
            LocaleUpperCase(static_cast<uint32_t>(options.Language), text.substr(0, 1));
        const char16_t letter = BaseLetter(upper.empty() ? text[0] : upper[0]);
        if (letter == heading) return;
        heading = letter;
        out.push_back({0, std::u16string(1, letter)});
    };
    const std::u16string separator = options.TabSeparator ? u"\t" : u", ";
    if (options.RunIn) {
        for (size_t i = 0; i < entries.size();) {
            // The added colon makes the key a whole first level: "Fruit" gives "Fruit:", which
            // matches "Fruit:Apple" but not "Fruitcake". The same colon is added to each candidate
            // below, so an entry without sub-levels can match too.
            const std::u16string withColon = entries[i].first + u":";
            const std::u16string key = withColon.substr(0, withColon.find(u':') + 1);
            size_t end = i + 1;
            while (end < entries.size() && (entries[end].first + u":").starts_with(key))
                ++end;
            addHeading(entries[i].first);
            std::u16string text;
            for (size_t j = i; j < end; ++j) {
                const std::vector<std::u16string> parts = SplitLevels(entries[j].first);
                for (size_t k = 0; k < parts.size(); ++k) {
                    // The main text is written once, by the first entry of the run; the later ones
                    // add just their sub-levels and references.
                    if (k == 0 && j != i) continue;
                    // Only the first sub-level of the first entry follows a colon; everything
                    // after it is joined by semicolons. French puts a space before the colon.
                    if (j == i && k == 1)
                        text += french ? u" : " : u": ";
                    else if (k > 0)
                        text += u"; ";
                    text += parts[k];
                }
                text += separator + entries[j].second;
            }
            out.push_back({1, text});
            i = end;
        }
        return out;
    }
    std::vector<std::u16string> previous;
    for (const auto& [entry, references] : entries) {
        addHeading(entry);
        const std::vector<std::u16string> parts = SplitLevels(entry);
        // Counts the leading levels already standing above this entry, so that they are not
        // written again.
        size_t shared = 0;
        while (shared < parts.size() && shared < previous.size() &&
               parts[shared] == previous[shared])
            ++shared;
        shared = std::min(shared, parts.size() - 1);
        // Levels that have no entry of their own still get a paragraph, without references, to
        // hold the ones below. Levels past the ninth are written at level 9, the deepest Index
        // style.
        for (size_t k = shared; k + 1 < parts.size(); ++k)
            out.push_back({static_cast<int32_t>(std::min<size_t>(k + 1, 9)), parts[k]});
        // The last level is written even when the previous entry shared it, as it is the one that
        // carries the references. "Fruit:Apple" followed by "Fruit:Apple:Red" adds just "Red" at
        // level 3.
        out.push_back({static_cast<int32_t>(std::min<size_t>(parts.size(), 9)),
                       parts.back() + separator + references});
        previous = parts;
    }
    return out;
}

TField* FindIndexFieldAt(TDoc& doc, const TDocPosition& position) {
    // The rebuild comes before the lookup, so this call changes the document's field index and is
    // more than a plain query.
    doc.RebuildFieldIndex();
    return doc.FindFieldAt(position, nullptr, nullptr, ftIndex, fkField);
}

namespace {

// Page numbers as the page shows them: the numbering of the nearest earlier section that
// restarts it, in that section's number style.
std::u16string PageNumberText(TDoc& doc, int32_t page) {
    TSection* section = doc.GetSectionOfPage(page);
    // Without a section to ask, the 0-based page index is simply turned into a 1-based number.
    if (!section) return Decimal(page + 1);
    size_t at = 0;
    while (at < doc.Sections.size() && doc.Sections[at].get() != section)
        ++at;
    // A FirstPageNumber of -1 means the section goes on with the numbering before it. The walk
    // stops at a section that sets a number or at the first section, whichever comes sooner.
    while (at > 0 && at < doc.Sections.size() && doc.Sections[at]->FirstPageNumber == -1)
        --at;
    const TSection* reached = at < doc.Sections.size() ? doc.Sections[at].get() : section;
    int32_t number = page + 1;
    if (reached->FirstPageNumber != -1) {
        TDocPosition first{reached->FirstParagraph, 0, 0, 0};
        doc.LocatePosition(first, false);
        // Counts from the page on which the restarting section begins. If it begins at page index
        // 4 with first number 1, page index 6 shows as 6 + 1 - 4 = 3.
        number = page + reached->FirstPageNumber - first.Page;
    }
    return Utf8ToWide(FormatNumberAs(number, reached->PageNumberFormat & 0xFF));
}

// An entry with its instruction parsed once and its text cleaned for sorting. Field points to the
// document's field and does not own it.
struct TCollected {
    std::u16string Text;
    TField* Field = nullptr;
    TXEOptions Options;
};

// The groups of equal texts in sorted order, and the deepest sub-level met.
std::vector<TIndexGroup> CollectGroups(TDoc& doc, const TIndexOptions& options,
                                       const std::vector<TField*>& entries, int32_t& deepest) {
    std::vector<TCollected> collected;
    deepest = 0;
    // Entries are taken from last to first, and the stable sort below keeps that order among texts
    // that compare equal. It decides the order in which cross references are met; page references
    // are sorted again by BuildIndexReferenceText.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        TCollected c;
        c.Field = *it;
        ParseXEField(c.Field->Instruction, c.Options);
        // The marker is removed before the colons are cleaned, because taking it out can bring two
        // colons together.
        c.Text = CleanIndexEntryText(WithoutMarkup(c.Options.Entry));
        if (c.Text.empty()) continue;
        // Each colon left after cleaning starts one more level: "a:b:c" counts 2. Run-in text is
        // written at level 1 alone, so the count stays 0 there.
        if (!options.RunIn)
            deepest = std::max(
                deepest, static_cast<int32_t>(std::count(c.Text.begin(), c.Text.end(), u':')));
        collected.push_back(std::move(c));
    }
    std::stable_sort(collected.begin(), collected.end(),
                     [](const TCollected& a, const TCollected& b) {
                         return CompareIndexEntries(a.Text, b.Text) < 0;
                     });
    const int32_t language = options.Language & 0x3FF;
    std::vector<TIndexGroup> groups;
    for (const TCollected& c : collected) {
        // Looks only at the last group, which relies on the sort having put equal texts side by
        // side. The match is exact, so texts that differ in case form separate groups.
        if (groups.empty() || groups.back().Text != c.Text) groups.push_back({c.Text, {}, {}});
        TIndexGroup& group = groups.back();
        const int32_t page = c.Field->ScratchPage;
        // An entry with a cross reference gives no page number, and a bookmark it may also name is
        // not looked at.
        if (!c.Options.CrossReference.empty()) {
            std::u16string reference = WithoutMarkup(c.Options.CrossReference);
            const std::u16string_view word = language == kEnglish  ? u"See "
                                             : language == kFrench ? u"Voir "
                                                                   : u"";
            // Only the leading word becomes italic, and only in English and French; in other
            // languages the text is taken as it stands. The markup goes in after WithoutMarkup has
            // run, or it would be stripped as well.
            if (!word.empty() && reference.starts_with(word))
                reference = Markup(imItalicOn) + std::u16string(word) + Markup(imItalicOff) +
                            reference.substr(word.size());
            // Compared after the markup is added, so both sides have the same form and a repeated
            // reference is kept once.
            if (std::find(group.CrossReferences.begin(), group.CrossReferences.end(), reference) ==
                group.CrossReferences.end())
                group.CrossReferences.push_back(reference);
            continue;
        }
        TIndexPageRef ref;
        ref.StartPage = ref.EndPage = page;
        ref.Position = c.Field->Start;
        ref.Bold = c.Options.Bold != 0;
        ref.Italic = c.Options.Italic != 0;
        if (!c.Options.Bookmark.empty()) {
            const std::u16string name = Utf8ToWide(c.Options.Bookmark);
            TField* bookmark = doc.FindBookmark(name);
            TDocRange range;
            // An unknown bookmark, or one without a range, puts a bold red message among the cross
            // references and adds no page. The page it names is the plain page count, page + 1,
            // not the number its section would show.
            if (!bookmark || !doc.GetFieldRange(bookmark, range)) {
                // The name is text of the message, never a format of it.
                group.CrossReferences.push_back(
                    Markup(imBoldOn) + Markup(imRedOn) + u"Error: invalid bookmark \"" +
                    WithoutMarkup(name) + u"\" in entry on page " + Decimal(page + 1) + u"!" +
                    Markup(imRedOff) + Markup(imBoldOff));
                continue;
            }
            // The page fields of the range are read just below, so both ends must be located
            // first.
            doc.LocatePosition(range.Start, false);
            doc.LocatePosition(range.End, false);
            // A range whose end lies before its start still gives its pages in order.
            ref.StartPage = std::min(range.Start.Page, range.End.Page);
            ref.EndPage = std::max(range.Start.Page, range.End.Page);
        }
        group.Pages.push_back(ref);
    }
    return groups;
}

// Maps a paragraph level to an index in the document's sheet: level 3 looks for built-in style 10
// + 3 - 1 = 12. Index 0 stands in for negative levels, a missing sheet and a style the sheet
// lacks.
int32_t StyleOfLevel(TDoc& doc, int32_t level) {
    if (!doc.Styles) return 0;
    const int32_t id = level == 0 ? kIndexHeadingStyleId : kIndexStyleId + level - 1;
    const int32_t index = level < 0 ? -1 : doc.Styles->IndexOfBuiltIn(id);
    return index < 0 ? 0 : index;
}

// The width the right-aligned page numbers stand at: the cell's text width in a table, else
// the first column's width in a column section, else the page's text width.
int32_t TabSeparatorPosition(TDoc& doc, const TDocPosition& at, const TSectionFormat* columns) {
    if (const TTableRow* row = doc.GetTableRow(at.Par)) {
        const int32_t cells = row->CellCountClamped();
        // A width of 0 makes SetIndexTabs return without touching the styles.
        if (cells == 0) return 0;
        const int32_t cell = std::clamp(doc.GetCellIndex(at.Par), 0, cells - 1);
        // Cells store just their right edge, so the left one is the neighbour's right edge, or the
        // row's own for the first cell. With right edges 3000 and 6000 and a padding of 100 on
        // each side, the second cell gives 6000 - 3000 - 200 = 2800.
        const int32_t left = cell == 0 ? row->Format.LeftEdge
                                       : row->Format.Cells[static_cast<size_t>(cell - 1)].RightEdge;
        const int32_t right = row->Format.Cells[static_cast<size_t>(cell)].RightEdge;
        return right - left - row->CellPadding(cell, bsLeft) - row->CellPadding(cell, bsRight);
    }
    const TSection* section = doc.GetSectionOfParagraph(at.Par);
    if (!section) return 9000;
    // The column section is not in the document yet, so its format comes from the caller while the
    // page size and margins come from the section at the position.
    if (columns && (*columns)[sfColumnCount] > 1) {
        int32_t geometry[5] = {};
        return GetColumnGeometry(*columns, section->PageSetup, 0, geometry);
    }
    return section->PageSetup[psWidth] - section->PageSetup[psLeft] - section->PageSetup[psRight];
}

// The styles Index 1 to Index `levels` get one right-aligned stop at `position`.
void SetIndexTabs(TDoc& doc, int32_t levels, int32_t position, int32_t leader) {
    TTabManager* tabs = TabManager();
    // Nothing is changed for a position of zero or less, which a row without cells or very wide
    // margins can produce.
    if (!tabs || !doc.Styles || position <= 0) return;
    TTabTable table;
    // The leader comes from the field's instruction, so it is brought into 0 to 3 before it is
    // packed into the stop.
    table.AddTab(PackTabStop(position, taRight, std::clamp(leader, 0, 3)));
    const int32_t tableIndex = tabs->RegisterTable(table);
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(&doc);
    // The changes are made in a copy of the style list, and FormatStyleList is given that copy.
    // The live sheet is not edited directly here.
    info->NewStyles->Assign(*doc.Styles);
    bool changed = false;
    for (int32_t level = 1; level <= levels; ++level) {
        const int32_t index = info->NewStyles->IndexOfBuiltIn(kIndexStyleId + level - 1);
        TStyle* style = info->NewStyles->Get(index);
        // Missing styles are passed over, and so are those that already have this tab table; if
        // none is left to change, the copy is dropped and no formatting step is made.
        if (!style || style->ParFormat[paTabs] == tableIndex) continue;
        style->ParFormat[paTabs] = tableIndex;
        changed = true;
    }
    if (!changed) return;
    doc.PushFlagOn(flKeepView);
    doc.FormatStyleList(nullptr, nullptr, std::move(info));
    doc.PopFlag();
}

// Writes the text, turning the markup into attribute records; characters the style font's
// code page does not hold as they are go in as UTF-16 units.
void AppendIndexText(TMemory& runs, std::u16string_view text, const TCharFormat& format) {
    // Code page 1252 holds Latin-1 from 0xA0 up as the same bytes.
    const bool latin1 = FontCodePage(format[cfFont]) == 1252;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A marker at the very end has no code after it; it falls through to the last branch,
        // which leaves it out. A marker with an unknown code is dropped together with that code.
        if (c == kMarkup && i + 1 < text.size()) {
            switch (text[++i]) {
            case imBoldOn:
                AppendControlRecord(runs, cfBold, 1);
                break;
            case imBoldOff:
                // Switching off goes back to the style's own value rather than to 0, so text in a
                // bold style stays bold after a bold page number. Italic and colour work the same
                // way.
                AppendControlRecord(runs, cfBold, format[cfBold]);
                break;
            case imItalicOn:
                AppendControlRecord(runs, cfItalic, 1);
                break;
            case imItalicOff:
                AppendControlRecord(runs, cfItalic, format[cfItalic]);
                break;
            case imRedOn:
                AppendControlRecord(runs, cfColor, kRed);
                break;
            case imRedOff:
                AppendControlRecord(runs, cfColor, format[cfColor]);
                break;
            default:
                break;
            }
        } else if (c == u'\t') {
            AppendControlRecord(runs, ccSpecialChar, scTab);
        } else if ((c >= 32 && c < 127) || (latin1 && c >= 0xA0 && c <= 0xFF)) {
            // One byte is enough for printable ASCII and, with code page 1252, for 0xA0 to 0xFF.
            // The range 0x7F to 0x9F goes to the next branch as wide characters.
            runs.AppendByte(static_cast<uint8_t>(c));
        } else if (c >= 32 && c != kMarkup) {
            // Written unit by unit, so a surrogate pair becomes two records. Control characters
            // below 32, other than the tab handled above, match no branch and are left out.
            AppendControlRecord(runs, ccWideChar, c);
        }
    }
}

// Gathers the whole index as one run buffer for a single insertion. ParMarks has to match the
// paragraphs written, because InsertRunBuffer is told that number.
struct TIndexWriter {
    TDoc& Doc;
    TMemory Runs;
    int32_t ParMarks = 0;
    int32_t Language = 0;
    bool InTable = false;

    // endMark: the handle of the field whose end mark follows this paragraph's mark, or 0.
    void Paragraph(int32_t level, std::u16string_view text, const TSection* endsSection,
                   int32_t endMark) {
        const int32_t index = level < 0 ? 0 : StyleOfLevel(Doc, level);
        TCharFormat chars = DefaultCharFormat;
        TParFormat par = DefaultParFormat;
        if (const TStyle* style = Doc.Styles ? Doc.Styles->Get(index) : nullptr)
            style->ResolveFormat(&chars, &par, 0);
        // Set after the style is resolved, so the index language wins over the one the style
        // brings.
        chars[cfLanguage] = Language;
        par[paStyle] = index;
        par[paInTable] = InTable ? 1 : 0;
        // The character format precedes the text it applies to, and the same format is given to
        // AppendIndexText as the state its "off" codes return to.
        AppendFormatRecords(Runs, chars);
        AppendIndexText(Runs, text, chars);
        // A section break takes the place of the paragraph mark, so such a paragraph still counts
        // once in ParMarks. It names the section by handle; the object itself travels in the held
        // objects.
        if (endsSection)
            AppendControlRecord(Runs, ccSectionBreak, static_cast<int32_t>(endsSection->Handle()));
        else
            AppendControlRecord(Runs, ccSpecialChar, scParagraphMark);
        // Standing after the mark, the field's end takes in the whole last paragraph, including
        // its mark or section break.
        if (endMark) AppendControlRecord(Runs, ccMarkEnd, endMark);
        Runs.AppendByte(HELD_PARAGRAPH_END);
        Runs.AppendByte(HELD_PARAGRAPH_FORMAT);
        par.WriteTo(Runs);
        ++ParMarks;
    }
};

std::unique_ptr<TSection> CopySection(TDoc& doc, const TSection& source) {
    auto copy = std::make_unique<TSection>(&doc);
    copy->SetDefaults();
    copy->AssignFormat(source);
    // Set after AssignFormat, so the break type of the source does not carry over to the copy.
    copy->Format[sfBreakType] = 0;
    return copy;
}

} // namespace

// Runs inside an open operation. The old index is removed before anything is collected, so that
// the page ranges and the insertion point are read from the text without it; styles and tabs come
// before the paragraphs, which look the styles up as they are written.
void GenerateIndex(TDoc& doc, const std::u16string& instruction,
                   const std::vector<TField*>& entries) {
    TDocPosition at = doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.Caret;
    at = doc.ClampPosition(at);
    if (const TPar* p = doc.GetParagraph(at.Par))
        at.Offset = std::clamp(at.Offset, 0, std::max(0, p->CharCount() - 1));
    // The range has to be read before RemoveField, since it is found through the field.
    if (TField* old = FindIndexFieldAt(doc, at)) {
        TDocRange range;
        doc.GetFieldRange(old, range);
        RemoveField(doc, old);
        // The field's end usually stands at the start of the paragraph after the index, and that
        // paragraph must survive. A range from paragraph 3 to offset 0 of paragraph 8 deletes
        // through the mark of paragraph 7. An end inside a paragraph deletes that paragraph to its
        // mark.
        const int32_t lastPar = range.End.Offset == 0 && range.End.Par > range.Start.Par
                                    ? range.End.Par - 1
                                    : range.End.Par;
        const TPar* last = doc.GetParagraph(lastPar);
        doc.DeleteText(nullptr, range.Start, {lastPar, last ? last->CharCount() : 0, 0, 0}, 0);
        at = doc.ClampPosition(range.Start);
    }
    doc.ClearSelection(0);

    TIndexOptions options;
    ParseIndexField(instruction, options);
    int32_t deepest = 0;
    std::vector<TIndexGroup> groups = CollectGroups(doc, options, entries, deepest);
    std::vector<std::pair<std::u16string, std::u16string>> texts;
    for (TIndexGroup& group : groups) {
        const std::u16string references =
            BuildIndexReferenceText(group, [&doc](const TIndexPageRef& ref) {
                // StartPage is the page to print here, for the end of a range too. Italic is
                // wrapped first and bold around it, so each "on" code is paired with its own
                // "off".
                std::u16string number = PageNumberText(doc, ref.StartPage);
                if (ref.Italic) number = Markup(imItalicOn) + number + Markup(imItalicOff);
                if (ref.Bold) number = Markup(imBoldOn) + number + Markup(imBoldOff);
                return number;
            });
        texts.emplace_back(group.Text, references);
    }
    // Sub-levels are counted from 0, so one more gives the number of Index styles in use, at most
    // nine.
    const int32_t levels = std::min(deepest + 1, 9);
    // Done before any paragraph is written, because StyleOfLevel falls back to index 0 for a style
    // the sheet lacks. The message for an empty index needs none of these styles.
    if (!texts.empty()) {
        for (int32_t level = 1; level <= levels; ++level)
            EnsureBuiltInStyle(doc, kIndexStyleId + level - 1);
        if (options.HeadingLetters) EnsureBuiltInStyle(doc, kIndexHeadingStyleId);
    }

    const bool inTable = doc.GetTableRow(at.Par) != nullptr;
    THeldObjects held;
    // Plain pointers to sections owned by the held objects, used for their handles and the column
    // format; both are null when the index gets no breaks of its own.
    TSection* before = nullptr;
    TSection* columns = nullptr;
    // Section breaks stand in the main text only: elsewhere the index keeps one column.
    if (options.Columns > 0 && !inTable && doc.GetStoryOfParagraph(at.Par) == 0) {
        if (const TSection* own = doc.GetSectionOfParagraph(at.Par)) {
            // Two breaks are needed, as a break closes the section before it: the first ends the
            // text above the index with its present format, the second ends the index with the new
            // columns. The text below stays in the section it had.
            auto first = CopySection(doc, *own);
            auto second = CopySection(doc, *first);
            second->Format[sfColumnCount] = options.Columns;
            second->Format[sfEqualColumns] = 1;
            before = first.get();
            columns = second.get();
            held.Sections.emplace_back(-1, std::move(first));
            held.Sections.emplace_back(-1, std::move(second));
        }
    }
    // The stop is needed only where a tab separates text and numbers in the indented form; run-in
    // paragraphs keep the tabs of their style.
    if (!options.RunIn && options.TabSeparator && !texts.empty())
        SetIndexTabs(doc, levels,
                     TabSeparatorPosition(doc, at, columns ? &columns->Format : nullptr),
                     options.LevelSwitch);

    auto fieldObject = std::make_unique<TField>(fkField, ftIndex, &doc);
    fieldObject->Instruction = instruction;
    // Read before the field is moved into the held objects, after which fieldObject is null. Start
    // and end marks both refer to the field by this handle.
    const int32_t handle = static_cast<int32_t>(fieldObject->Handle());
    held.Fields.emplace_back(-1, std::move(fieldObject));

    // One paragraph waiting to be written. Ends is the section whose break closes it, or null for
    // an ordinary paragraph mark.
    struct TPlanned {
        int32_t Level;
        std::u16string Text;
        const TSection* Ends;
    };
    std::vector<TPlanned> planned;
    // The break before the index is planned as its first paragraph and so falls inside the field,
    // as does the one after it. When the index is next replaced, both are deleted along with it.
    if (before) planned.push_back({-1, u"", before});
    if (texts.empty()) {
        planned.push_back({-1,
                           Markup(imBoldOn) + Markup(imRedOn) + u"No index entries found." +
                               Markup(imRedOff) + Markup(imBoldOff),
                           nullptr});
    } else {
        for (TIndexParagraph& p : LayoutIndexParagraphs(options, texts))
            planned.push_back({p.Level, std::move(p.Text), nullptr});
    }
    if (columns) planned.push_back({-1, u"", columns});

    TIndexWriter writer{doc, {}, 0, options.Language, inTable};
    AppendControlRecord(writer.Runs, ccMarkStart, handle);
    // Only the last planned paragraph receives the handle, so the field closes exactly once, after
    // the column section's break if there is one.
    for (size_t i = 0; i < planned.size(); ++i)
        writer.Paragraph(planned[i].Level, planned[i].Text, planned[i].Ends,
                         i + 1 == planned.size() ? handle : 0);
    const uint8_t story = static_cast<uint8_t>(doc.GetStoryOfParagraph(at.Par));
    // The position's own story is passed on, so an index in a note or header goes into that story.
    // The held objects accompany the buffer because its records name the field and sections by
    // handle alone.
    doc.InsertRunBuffer(writer.Runs, at, writer.ParMarks, story, 0x0001, &held);
}

void GenerateIndexCommand(TDoc& doc, const TOpParams& p) {
    const std::u16string* instruction = p.Get<std::u16string>(0);
    // Must come first: GenerateIndex takes the page of each entry from ScratchPage and does not
    // locate the entries itself.
    doc.UpdateIndexEntryList();
    // Without an instruction the bare "INDEX" is used. The list is passed by reference to the
    // document's own, so CollectGroups reads what it holds after the old index has been removed.
    GenerateIndex(doc, instruction ? *instruction : std::u16string(u"INDEX"),
                  doc.FieldIndex.IndexEntries);
}

} // namespace vel
