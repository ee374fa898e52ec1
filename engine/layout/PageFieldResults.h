#pragma once
// A header's or footer's page numbers, counts and dates belong to the page it is laid out or
// painted on, not to its story: the text of the story is kept before the fields are filled
// for one page and given back once that page's lines are done with, so that laying out or
// painting pages never changes the document (and undo and redo give back what was there).

#include "core/Memory.h"
#include "engine/model/Document.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <vector>

namespace vel {

class TPageFieldResults {
public:
    // Keeps the text of the range's paragraphs as the story holds it.
    void Keep(TDoc& doc, const TDocRange& range) {
        doc_ = &doc;
        first_ = range.Start.Par;
        last_ = range.End.Par;
        kept_.clear();
        for (int32_t i = range.Start.Par; i <= range.End.Par; ++i)
            if (TPar* p = doc.GetParagraph(i)) kept_.push_back({p, p->RunBuffer, p->Flags});
    }

    // Gives back the kept text where the page's results replaced it; the lines laid out for
    // the page's text go with it.
    void Restore() {
        bool restored = false;
        for (TKept& k : kept_) {
            TPar& p = *k.Paragraph;
            if (p.RunBuffer.View() == k.RunBuffer.View()) continue;
            p.RecycleLines();
            p.RunBuffer = k.RunBuffer;
            p.RebuildCompanion();
            p.Flags = static_cast<uint16_t>(k.Flags & ~(pfLinesValid | pfWideTextValid));
            restored = true;
        }
        kept_.clear();
        if (!restored || doc_->FieldIndex.Dirty) return;
        // the same marks at their places before the results: only these paragraphs are
        // looked at again
        TFieldIndex& index = doc_->FieldIndex;
        index.PartialFirst = first_;
        index.PartialLast = last_;
        index.Dirty = true;
        doc_->RebuildFieldIndex();
        index.PartialFirst = UNDEFINED_VALUE;
    }

private:
    struct TKept {
        TPar* Paragraph;
        TMemory RunBuffer;
        uint16_t Flags;
    };
    TDoc* doc_ = nullptr;
    int32_t first_ = 0, last_ = -1;
    std::vector<TKept> kept_;
};

} // namespace vel
