// The styles a table of contents is made of: TOC Title and TOC 1 to TOC 9, taken from a
// source document or template where one has them, else made from the program's defaults.

#include "core/ConstTables.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/TableOfContents.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kTocTitleId = 91;
constexpr int32_t kToc1Id = 19;
constexpr int32_t kTocIndentStep = 240; // twips per level

// TOC Title, then TOC 1 to TOC levels.
std::vector<int32_t> TocStyleIds(int32_t levels) {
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
        int32_t next = -1; // itself
        if (previous) {
            style->CharFormat = previous->CharFormat;
            style->ParFormat = previous->ParFormat;
            style->BaseStyle = previous->BaseStyle;
            if (previous->NextStyle != previous->ParFormat[paStyle]) next = previous->NextStyle;
            style->ParFormat[paLeftIndent] = ResolvedLeftIndent(*previous) + kTocIndentStep;
        } else if (id != kTocTitleId) {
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
        for (int32_t index : import.Replaced)
            info->ChangedStyles.push_back(index);
    }
    if (changed) {
        for (int32_t index : std::vector<int32_t>(info->ChangedStyles))
            doc.Styles->GetDerivedStyles(index, info->ChangedStyles, true);
        doc.FormatStyleList(nullptr, nullptr, std::move(info));
    }

    auto missing = CopyOfSheet(doc);
    if (!AddMissingTocStyles(*missing->NewStyles, levels)) return;
    // New styles are appended: every paragraph keeps its style.
    missing->NoReapply = 1;
    doc.FormatStyleList(nullptr, nullptr, std::move(missing));
}

} // namespace vel
