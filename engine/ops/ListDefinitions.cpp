// A list definition changed as one undo step. The paragraphs of the list at each level whose
// indents changed (every level, when the list turns single- or multi-level) take that
// level's paragraph format; their labels follow at the next renumbering. The list commands
// that apply a list to paragraphs build on this.

#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/UndoSteps.h"

namespace vel {

void TDoc::ChangeListDefinition(TAutoList* list, const TAutoList& definition) {
    if (!list || list == &definition) return;
    TAutoList old;
    old.Assign(*list);
    auto replacement = std::make_unique<TAutoList>();
    replacement->Assign(definition);
    auto step = std::make_unique<TFormatAutoListOperation>(this, list, std::move(replacement));
    step->Redo();
    AddSubOperation(std::move(step));

    const bool kindChanged = old.IsSingleLevel() != list->IsSingleLevel();
    const int32_t levels = list->IsSingleLevel() ? 1 : TAutoList::LEVEL_COUNT;
    const THandle handle = list->Handle();
    for (int32_t level = 0; level < levels; ++level) {
        const TParFormat& before = old.Levels[static_cast<size_t>(level)].ParFormat;
        const TParFormat& after = list->Levels[static_cast<size_t>(level)].ParFormat;
        if (!kindChanged && before[paFirstIndent] == after[paFirstIndent] &&
            before[paLeftIndent] == after[paLeftIndent])
            continue;
        for (int32_t i = 0; i < ParagraphCount(); ++i) {
            const TParFormat& f = GetParagraph(i)->Format;
            if (static_cast<THandle>(f[paList]) != handle) continue;
            if (!list->IsSingleLevel() && f[paListLevel] != level) continue;
            const TDocRange paragraph{{i, 0, 0, 0}, {i, 0, 0, 0}};
            FormatParagraphs(nullptr, &paragraph, after);
        }
    }
    SetFlag(flRenumberLists, true);
}

} // namespace vel
