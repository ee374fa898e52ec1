#include "engine/ops/TemplateStyles.h"

#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoSteps.h"

#include <memory>

namespace vel {

namespace {

constexpr uint8_t kApplyTemplateName = 37; // "apply document template"

// A copy of the document's sheet with every style of the source imported over it.
std::unique_ptr<TFormatStyleListInfo> ImportAllStyles(TDoc& doc, const TStyleList& from) {
    TImportStylesInfo info;
    info.Source = &from;
    info.ReplaceMode = 1;
    for (int32_t i = 0; i < from.Count(); ++i)
        info.Selected.push_back(i);
    return ImportStylesOverSheet(doc, info);
}

} // namespace

std::unique_ptr<TFormatStyleListInfo> ImportStylesOverSheet(TDoc& doc, TImportStylesInfo& info) {
    auto request = std::make_unique<TFormatStyleListInfo>();
    request->NewStyles = std::make_unique<TStyleList>(&doc);
    request->NewStyles->Assign(*doc.Styles);
    request->NewStyles->ImportStyles(info, false);
    // A list a style names belongs to the source document (a template goes away): the style
    // comes over without it rather than naming a list this document does not have.
    for (const std::vector<int32_t>* indexes : {&info.Added, &info.Replaced})
        for (int32_t i : *indexes)
            if (TStyle* style = request->NewStyles->Get(i); style && style->HasList())
                style->ParFormat[paList] = 0;
    // A style overwritten in place keeps its index; its paragraphs take its new formats.
    request->ChangedStyles = info.Replaced;
    return request;
}

TPerformResult ApplyTemplateStyles(TDoc& doc, const TDoc& source) {
    const TSection* first = source.GetSectionOf(0);
    if (!first || !doc.Styles) return TPerformResult::Nothing;
    TPageSetup page = first->PageSetup;
    const TDocRange all = doc.GetMainTextRange();
    doc.UndoNameOverride = kApplyTemplateName;
    const TPerformResult pages = doc.Perform(otChangePageSettings, {&page, &all});
    if (!source.Styles || source.Styles->Count() == 0) return pages;
    std::unique_ptr<TFormatStyleListInfo> request = ImportAllStyles(doc, *source.Styles);
    if (pages != TPerformResult::Done) {
        doc.UndoNameOverride = kApplyTemplateName;
        return doc.Perform(otFormatStyleList, {nullptr, nullptr, &request});
    }
    // Joined to the page settings, so that one undo takes the whole template back.
    PerformJoined(doc, otFormatStyleList, {nullptr, nullptr, &request}, kApplyTemplateName);
    return TPerformResult::Done;
}

} // namespace vel
