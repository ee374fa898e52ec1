#include "shell/CommandSupport.h"

#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"

namespace vel {

TPerformResult PerformForCommand(TCommandManager& manager, int32_t id, TDoc& doc, uint8_t type,
                                 const TOpParams& params) {
    const TPerformResult result = doc.Perform(type, params);
    if (result == TPerformResult::NotBuilt) manager.ReportNotBuilt(id);
    return result;
}

void RequestInterfaceUpdate() {
    EditorHost().RequestUIUpdate();
}

TCopiedFormats& CopiedFormats() {
    return FormatBrushState().Copied;
}

} // namespace vel
