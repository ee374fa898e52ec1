#include "shell/RulerCommands.h"

#include "core/Settings.h"
#include "docwindow/Ruler.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ViewCommands.h"

#include <cstdint>

namespace vel {

namespace {

// Every window lays out its rulers, scroll bars and view again for the new settings.
void ArrangeAllWindows() {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    for (int32_t i = 0; dispatcher && i < dispatcher->DocumentCount(); ++i) {
        TDoc* doc = dispatcher->GetDocument(i);
        if (!doc || !doc->View) continue;
        doc->SetZoom(doc->Zoom); // zooms that follow the window's width are computed again
        doc->ArrangePages();
        // The view's origin and width moved the pages: the caret follows its text.
        RebuildCaret(*doc);
        doc->View->Invalidate(nullptr);
        if (doc->View->RulersShown()) doc->View->UpdateRulers(false);
    }
}

} // namespace

void ToggleRuler(int32_t id) {
    const TDoc* doc = GetCommandDocument();
    TViewRecord& set =
        doc && doc->PrintPreview ? OptionsHolder().PreviewViewFlags : Options().NormalView;
    bool& shown = id == VerticalRulerCommand ? set.VerRuler : set.Ruler;
    shown = !shown;
    ArrangeAllWindows();
    EditorHost().UpdateUI();
}

void RegisterRulerCommands(TCommandManager& manager) {
    manager.RegisterHandler(
        {HorizontalRulerCommand, HorizontalRulerCommand, [](int32_t id) { ToggleRuler(id); }, {}});
    manager.RegisterHandler(
        {VerticalRulerCommand, VerticalRulerCommand, [](int32_t id) { ToggleRuler(id); }, {}});
}

} // namespace vel
