#include "shell/SectionCommands.h"

#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "ui/MessageBox.h"

namespace vel {

namespace {

// The edited header or footer is the section's own: linking it to the previous section's
// deletes it, which the user confirms first. An inherited one is copied at once.
void SameAsPrevious(TCommandManager& manager, TDoc& doc) {
    if (!doc.EditedHeaderFooter) return;
    if (manager.GetCheckState(7340) != csChecked &&
        ShowOptionalMessage("Do you want to remove this header/footer and use that of the "
                            "previous section instead?",
                            mtConfirmation, 20) != mrYes)
        return;
    doc.Perform(otToggleSameAsPrevious);
    doc.Repaint();
    RequestInterfaceUpdate();
}

void RunSectionCommand(TCommandManager& manager, int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    if (id == 7340) {
        SameAsPrevious(manager, *doc);
        return;
    }
    const int32_t caret = doc->ClampPosition(doc->Caret).Par;
    if (id >= 15650 && id <= 15653) {
        uint8_t kind = static_cast<uint8_t>(id - 15650);
        int32_t paragraph = caret;
        doc->Perform(otChangeSectionBreak, {&paragraph, &kind});
        return;
    }
    doc->UpdateSectionRanges();
    TSection* here = doc->GetSectionOfParagraph(caret);
    TSection* next = here ? doc->GetSectionOfParagraph(here->LastParagraph + 1) : nullptr;
    if (!here || !next || next == here) return;
    // 15641 merges the next section into the caret's, 15642 the caret's into the next.
    if (id == 15641)
        doc->Perform(otMergeSections, {next, here});
    else
        doc->Perform(otMergeSections, {here, next});
    RequestInterfaceUpdate();
}

} // namespace

void RegisterSectionCommands(TCommandManager& manager) {
    for (const auto& [first, last] :
         {std::pair{7340, 7340}, std::pair{15641, 15642}, std::pair{15650, 15653}})
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunSectionCommand(manager, id); }, {}});
}

} // namespace vel
