// The start of a find and replace run.

#include "engine/model/Document.h"

namespace vel {

void TDoc::ResetSearchStart() {
    Find.SearchStart.Start.Par = INT_MIN;
}

void TDoc::InitSearchStart() {
    if (Find.HasSearchStart()) return;
    Find.SearchStart.Start = Find.SearchStart.End = Caret;
}

} // namespace vel
