// The selection model: what the selection holds.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

namespace vel {

bool TDoc::IsObjectSelected() const {
    if (!Selection || Selection->GetCount() != 1) return false;
    const TDocRange& r = Selection->GetItem(0);
    if (r.Start.Par != r.End.Par || r.End.Offset != r.Start.Offset + 1) return false;
    const TPar* p = GetParagraph(r.Start.Par);
    if (!p || r.Start.Offset < 0 || r.Start.Offset >= p->CharCount()) return false;
    const uint8_t c = p->Companion.Bytes()[r.Start.Offset];
    return c == scObject || c == scOleObject;
}

} // namespace vel
