// The styles a table of contents is made of: TOC Title and TOC 1 to TOC 9, taken from a
// source document or template where one has them, else made from the program's defaults;
// and giving paragraphs a heading level, which is what the table lists.

#include "core/ConstTables.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableOfContents.h"
#include "engine/ops/UndoSteps.h"
#include "engine/readers/LoadServices.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <strings.h>

namespace vel {

namespace {

// Edits style sheets by copy: CopyOfSheet duplicates the document's sheet, the copy is changed,
// and FormatStyleList receives it. ImportTocStyles does this once for styles from its sources and
// again for TOC styles still lacking. SetOutlineLevelsCommand cuts the selection into runs of like
// paragraphs for SetHeadingLevel, which applies a heading style, a sibling of a numbered style or
// a direct outline level. Levels count from 0 with 9 for body text, while heading ids count from
// 1, so level 2 is Heading 3.
constexpr int32_t kToc1Id = 19;
constexpr int32_t kTocIndentStep = 240; // twips per level

// TOC Title, then TOC 1 to TOC levels.
std::vector<int32_t> TocStyleIds(int32_t levels) {
    // The count is clamped to 1 to 9, so 0 still gives TOC 1; 3 gives the title and the ids 19, 20
    // and 21.
    std::vector<int32_t> ids{kTocTitleId};
    for (int32_t n = 1; n <= std::clamp(levels, 1, 9); ++n)
        ids.push_back(kToc1Id + n - 1);
    return ids;
}

// The style of a built-in id, found by its id or, in a sheet whose ids were never worked
// out, by its name.
int32_t FindBuiltIn(const TStyleList& list, int32_t id) {
    const int32_t index = list.IndexOfBuiltIn(id);
    return index >= 0 ? index : list.IndexOfName(BuiltInStyleNames[id]);
}

bool IsDocumentList(const TDoc& doc, int32_t handle) {
    return std::any_of(doc.Lists.begin(), doc.Lists.end(), [handle](const auto& list) {
        return static_cast<int32_t>(list->Handle()) == handle;
    });
}

// Needs a document that has a sheet. Changes to the copy do not show in the document until it is
// passed to FormatStyleList.
std::unique_ptr<TFormatStyleListInfo> CopyOfSheet(TDoc& doc) {
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(&doc);
    info->NewStyles->Assign(*doc.Styles);
    return info;
}

int32_t ResolvedLeftIndent(const TStyle& style) {
    TParFormat format;
    style.ResolveFormat(nullptr, &format, rfListIndents);
    return format[paLeftIndent] == UNDEFINED_VALUE ? 0 : format[paLeftIndent];
}

// Creates in the sheet the TOC styles it lacks; true when one was added.
bool AddMissingTocStyles(TStyleList& sheet, int32_t levels) {
    const TStyleManager* manager = StyleManager();
    bool added = false;
    // The ids come in rising order, so when TOC 3 is made TOC 2 is already there, found or just
    // added, to be copied from.
    for (int32_t id : TocStyleIds(levels)) {
        if (FindBuiltIn(sheet, id) >= 0) continue;
        const TStyle* standard =
            manager ? manager->BuiltIn.Get(FindBuiltIn(manager->BuiltIn, id)) : nullptr;
        auto style = std::make_unique<TStyle>(&sheet);
        style->Name = style->DisplayName = BuiltInStyleNames[id];
        if (standard) {
            style->Name = standard->Name;
            style->DisplayName = standard->DisplayName;
            style->CharFormat = standard->CharFormat;
            style->ParFormat = standard->ParFormat;
        }
        style->BaseStyle = -1;
        const int32_t level = id - kToc1Id + 1;
        const TStyle* previous =
            id == kTocTitleId || level == 1 ? nullptr : sheet.Get(FindBuiltIn(sheet, id - 1));
        // A next style of "itself" cannot be filled in yet: the style gets its index only from
        // Add, so -1 stands for it until then.
        int32_t next = -1; // itself
        if (previous) {
            // Replaces the formats taken from the defaults, so a new level looks like the one
            // above it in this document. The indent grows from the resolved value: 240 above gives
            // 480 here.
            style->CharFormat = previous->CharFormat;
            style->ParFormat = previous->ParFormat;
            style->BaseStyle = previous->BaseStyle;
            if (previous->NextStyle != previous->ParFormat[paStyle]) next = previous->NextStyle;
            style->ParFormat[paLeftIndent] = ResolvedLeftIndent(*previous) + kTocIndentStep;
        } else if (id != kTocTitleId) {
            // For TOC 1 the level part is (1 - 1) * 240 = 0, so the indent is that of built-in
            // style 0, or 0 when the sheet has none.
            const TStyle* normal = sheet.Get(FindBuiltIn(sheet, 0));
            style->ParFormat[paLeftIndent] =
                (level - 1) * kTocIndentStep + (normal ? ResolvedLeftIndent(*normal) : 0);
        }
        style->ParFormat[paList] = 0;
        TStyle* own = sheet.Add(std::move(style));
        own->NextStyle = next >= 0 ? next : own->ParFormat[paStyle];
        added = true;
    }
    if (added && StyleManager()) StyleManager()->IdentifyBuiltInStyles(sheet);
    return added;
}

} // namespace

// The sources are imported one after the other into a single copy, so a later one meets what the
// earlier ones brought. The first gives all its styles, the other two only the title and TOC
// levels. What none of them has is then made from the defaults in a separate change.
void ImportTocStyles(TDoc& doc, const TDoc* styleSource, const TDoc* formatsFrom,
                     const TDoc* formatTemplate, int32_t levels, bool updateExisting) {
    if (!doc.Styles) return;
    struct TSource {
        const TDoc* Document;
        bool Everything, Replace;
    };
    const TSource sources[] = {{styleSource, true, !updateExisting},
                               {formatsFrom, false, !updateExisting},
                               {formatTemplate, false, false}};
    auto info = CopyOfSheet(doc);
    TStyleList& sheet = *info->NewStyles;
    bool changed = false;
    for (const TSource& source : sources) {
        if (!source.Document || !source.Document->Styles || source.Document == &doc) continue;
        const TStyleList& from = *source.Document->Styles;
        TImportStylesInfo import;
        import.Source = &from;
        import.ReplaceMode = source.Replace ? 1 : 0;
        import.SelectedOnly = 1;
        if (source.Everything) {
            for (int32_t i = 0; i < from.Count(); ++i)
                import.Selected.push_back(i);
        } else {
            for (int32_t id : TocStyleIds(levels))
                if (const int32_t index = FindBuiltIn(from, id); index >= 0)
                    import.Selected.push_back(index);
        }
        if (import.Selected.empty() || !sheet.ImportStyles(import, false)) continue;
        for (const std::vector<int32_t>* list : {&import.Added, &import.Replaced})
            for (int32_t index : *list) {
                // A list of the other document means nothing here.
                TStyle* style = sheet.Get(index);
                if (style && style->HasList() && !IsDocumentList(doc, style->ParFormat[paList]))
                    style->ParFormat[paList] = 0;
                changed = true;
            }
        // Only replaced styles are listed: no paragraph can be using one that was just added.
        for (int32_t index : import.Replaced)
            info->ChangedStyles.push_back(index);
    }
    if (changed) {
        // Iterates over a copy, because GetDerivedStyles appends to ChangedStyles and growth would
        // invalidate the loop's iterators. Derived styles are included since they inherit from the
        // replaced ones.
        for (int32_t index : std::vector<int32_t>(info->ChangedStyles))
            doc.Styles->GetDerivedStyles(index, info->ChangedStyles, true);
        doc.FormatStyleList(nullptr, nullptr, std::move(info));
    }

    // Copied after the import has been handed over, so styles it brought do not count as missing.
    auto missing = CopyOfSheet(doc);
    if (!AddMissingTocStyles(*missing->NewStyles, levels)) return;
    // New styles are appended: every paragraph keeps its style.
    missing->NoReapply = 1;
    doc.FormatStyleList(nullptr, nullptr, std::move(missing));
}

namespace {

constexpr int32_t kBodyTextLevel = 9;
constexpr int64_t kBodyTextLevelWord = kBodyTextLevel;

// 1 to 9 for Heading 1 to 9, also in a sheet read without built-in ids; else 0.
int32_t HeadingIdOf(const TStyle& style) {
    if (style.IsHeading()) return style.BuiltInId;
    const std::string& name = style.Name;
    // The length test admits a single digit: "Heading 1" has nine characters, "heading 10" has ten
    // and is refused.
    if (name.size() == 9 && strncasecmp(name.c_str(), "heading ", 8) == 0 && name[8] >= '1' &&
        name[8] <= '9')
        return name[8] - '0';
    return 0;
}

int32_t OutlineLevelOf(const TStyle& style) {
    // A heading's number decides, whatever its formats say: Heading 3 gives 2. For other styles an
    // undefined level counts as body text.
    if (const int32_t heading = HeadingIdOf(style)) return heading - 1;
    TParFormat format;
    style.ResolveFormat(nullptr, &format, 0);
    return format[paOutlineLevel] == UNDEFINED_VALUE ? kBodyTextLevel : format[paOutlineLevel];
}

// Heading 1 to 9 for a document that lacks it: from the template of the document's format
// (without its list: the template's lists are not the document's), else from the defaults.
int32_t EnsureHeadingStyle(TDoc& doc, int32_t id) {
    if (const int32_t own = FindBuiltIn(*doc.Styles, id); own >= 0) return own;
    TLoadServices& services = LoadServices();
    bool open = false;
    TDoc* source = services.OpenTemplate(services.TemplateNameForFormat(doc.FormatCode), open);
    const int32_t from = source && source->Styles ? FindBuiltIn(*source->Styles, id) : -1;
    if (from >= 0) {
        auto info = CopyOfSheet(doc);
        TImportStylesInfo import;
        import.Source = source->Styles.get();
        import.Selected.push_back(from);
        import.SelectedOnly = 1;
        if (info->NewStyles->ImportStyles(import, false) && !import.Added.empty()) {
            for (int32_t index : import.Added)
                if (TStyle* style = info->NewStyles->Get(index)) style->ParFormat[paList] = 0;
            info->NoReapply = 1;
            doc.FormatStyleList(nullptr, nullptr, std::move(info));
        }
    }
    // A template that was not already open belongs to this function and is freed here, after the
    // last use of its sheet; open templates stay with their owner.
    if (!open) delete source;
    // Searched again because the import may have been skipped or may have added nothing, and the
    // defaults then supply the style.
    const int32_t found = FindBuiltIn(*doc.Styles, id);
    return found >= 0 ? found : EnsureBuiltInStyle(doc, id);
}

} // namespace

// The whole range is treated by what its first paragraph is, so callers should pass paragraphs
// that share a style and level, as SetOutlineLevelsCommand does. An invalid level or a missing
// first paragraph changes nothing.
void SetHeadingLevel(TDoc& doc, int32_t firstPar, int32_t lastPar, int32_t level) {
    const TPar* first = doc.GetParagraph(firstPar);
    if (!first || !doc.Styles || level < 0 || level > kBodyTextLevel) return;
    const TPar* last = doc.GetParagraph(std::max(firstPar, lastPar));
    // The range ends before the mark of the last paragraph, and a reversed pair is reduced to the
    // first paragraph.
    const TDocRange range{{firstPar, 0, 0, 0},
                          {std::max(firstPar, lastPar), last ? last->CharCount() - 1 : 0, 0, 0}};
    auto outline = [&](int32_t value) {
        // Every other setting is left undefined, so the paragraphs receive the outline level
        // alone.
        TParFormat format = UndefinedParFormat;
        format[paOutlineLevel] = value;
        doc.FormatParagraphs(nullptr, &range, format);
    };
    const TStyle* style = doc.Styles->Get(first->Format[paStyle]);
    if (level == kBodyTextLevel) {
        // Style 0 replaces a style that carries a level. The paragraph is then fetched again, and
        // body text is set directly only if its level still differs.
        if (style && OutlineLevelOf(*style) != kBodyTextLevel)
            doc.ApplyStyle(nullptr, &range, 0, true);
        if (doc.GetParagraph(firstPar)->Format[paOutlineLevel] != kBodyTextLevel)
            outline(kBodyTextLevel);
        return;
    }
    if (style && HeadingIdOf(*style)) {
        const int32_t heading = EnsureHeadingStyle(doc, level + 1);
        if (heading >= 0) doc.ApplyStyle(nullptr, &range, heading, true);
        return;
    }
    // A numbered style of the user's ("Chapter 1") leads to its sibling of the new level
    // ("Chapter 4") when that has the level.
    const int32_t own = first->Format[paOutlineLevel];
    // The final digit must match the paragraph's present level: "Chapter 2" at level 0 is not
    // taken for a numbered series.
    if (style && own >= 0 && own < kBodyTextLevel && !style->Name.empty() &&
        style->Name.back() == static_cast<char>('1' + own)) {
        std::string name = style->Name;
        name.back() = static_cast<char>('1' + level);
        const int32_t sibling = doc.Styles->IndexOfName(name);
        // A sibling that is missing, or whose own level is not the one asked for, is passed over,
        // and the level is set on the paragraphs directly.
        if (const TStyle* other = doc.Styles->Get(sibling);
            other && OutlineLevelOf(*other) == level) {
            doc.ApplyStyle(nullptr, &range, sibling, true);
            return;
        }
    }
    outline(level);
}

} // namespace vel

namespace vel {

void SetOutlineLevelsCommand(TDoc& doc, const TOpParams& params) {
    // A missing level reads as -1 and ends the command without a change.
    const int64_t level = params.Int(1, -1);
    if (level < 0 || level > kBodyTextLevelWord) return;
    std::vector<std::pair<int32_t, int32_t>> spans; // first and last paragraph of each range
    if (const TCompoundFragment* fragment = params.Get<TCompoundFragment>(0);
        fragment && !fragment->IsEmpty()) {
        for (int32_t i = 0; i < fragment->GetCount(); ++i) {
            const TDocRange& range = fragment->GetItem(i);
            spans.emplace_back(range.Start.Par, std::max(range.Start.Par, range.End.Par));
        }
    } else {
        spans.emplace_back(doc.Caret.Par, doc.Caret.Par);
    }
    // Sorted by first paragraph so that done can cut overlaps: after the range 2 to 5, a range 4
    // to 8 starts at 6, and no paragraph is handled twice.
    std::sort(spans.begin(), spans.end());
    // A heading's level is its style's; another paragraph's its own, else its style's.
    const auto levelOf = [&doc](const TPar& par) -> int64_t {
        const TStyle* style = doc.Styles ? doc.Styles->Get(par.Format[paStyle]) : nullptr;
        if (style && HeadingIdOf(*style)) return HeadingIdOf(*style) - 1;
        const int32_t word = par.Format[paOutlineLevel];
        if (word != UNDEFINED_VALUE) return word;
        return style ? OutlineLevelOf(*style) : kBodyTextLevelWord;
    };
    int32_t done = -1; // ranges of a multiple selection may share paragraphs
    for (const auto& [from, to] : spans) {
        int32_t p = std::max(from, done + 1);
        while (p <= to) {
            const TPar* first = doc.GetParagraph(p);
            if (!first) break;
            // A run of paragraphs with the same style and level.
            int32_t last = p;
            // SetHeadingLevel looks only at the first paragraph of what it gets, so a run must end
            // where the style or level changes.
            while (last < to) {
                const TPar* next = doc.GetParagraph(last + 1);
                if (!next || next->Format[paStyle] != first->Format[paStyle] ||
                    levelOf(*next) != levelOf(*first))
                    break;
                ++last;
            }
            // A run that already has the level is left alone, which keeps needless formatting out
            // of the document.
            if (levelOf(*first) != level)
                SetHeadingLevel(doc, p, last, static_cast<int32_t>(level));
            p = last + 1;
        }
        done = std::max(done, to);
    }
}

} // namespace vel
