/*
 * Forwards refresh requests to the editor host and exposes the brush state's copied formats by
 * reference.
 */
#include "shell/CommandSupport.h"

#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"

namespace vel {

void RequestInterfaceUpdate() {
    EditorHost().RequestUIUpdate();
}

TCopiedFormats& CopiedFormats() {
    return FormatBrushState().Copied;
}

} // namespace vel
