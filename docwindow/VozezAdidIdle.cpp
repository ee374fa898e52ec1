#include "docwindow/VozezAdidIdle.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"

#include <algorithm>

namespace vel {

bool StepVozezAdidIdle(TSpellcheckManager& manager, TDoc* active, const std::vector<TDoc*>& open,
                       uint32_t editFlags, std::chrono::microseconds budget) {
    manager.VozezAdidCounts.Flush();
    manager.VozezAdidDocuments.Keep(open);
    // Counts still queued wait for their loader without a step of their own: the next idle
    // time takes them.
    if (!active || !(editFlags & EDIT_VOZEZADID)) return false;
    const TPar* par = active->GetParagraph(active->Caret.Par);
    if (!par) return false;
    const int32_t language = active->GetLanguageAt(*par, std::max(0, active->Caret.Offset - 1));
    TSpellchecker* checker = manager.GetSpellchecker(language, true);
    if (!checker) return false;
    // English completion also reads the other English list: its checker starts here too.
    // It serves completion only, so a missing one is not offered for download.
    if (const int32_t other = OtherEnglishLanguage(language))
        manager.GetSpellchecker(other, true, false);
    return !manager.VozezAdidDocuments.Of(*active).Refresh(*active, *checker, budget);
}

} // namespace vel
