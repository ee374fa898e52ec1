#include "shell/gui/BoardPages.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "panels/PanelServices.h"
#include "panels/RevealActions.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/RevealPanel.h"
#include "panels/gui/SelPanel.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/RevealPanelServices.h"

#include <QPointer>

namespace vel {

namespace {

constexpr int32_t kRevealPage = 6;
constexpr int32_t kSelectionPage = 7;

// The page once the board made it; it goes with the board's window.
QPointer<TSelPanel>& SelectionPage() {
    static QPointer<TSelPanel> page;
    return page;
}

void InstallSelectionPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kSelectionPage) = [focusDocument](TControlBoard&) {
        TSelPageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.Actions.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.Actions.FocusDocument = focusDocument;
        TSelPanel* page = CreateSelectionPage(nullptr, std::move(services));
        SelectionPage() = page;
        TBoardPageContent content;
        content.Widget = page;
        content.Refresh = [page] { RefreshSelectionPage(*page); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.Highlighted = [](TBoardPage page) -> int32_t {
            TSelPanel* selection = SelectionPage();
            return page == bpLockedSelections && selection ? SelectionPageHighlighted(*selection)
                                                           : 0;
        };
}

bool IsOpenDocument(int32_t serial) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
        if (const TDoc* doc = dispatcher->GetDocument(i); doc && doc->Serial == serial) return true;
    return false;
}

void InstallRevealPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kRevealPage) = [focusDocument](TControlBoard&) {
        TRevealPanelServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.IsOpen = IsOpenDocument;
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.FocusDocument = focusDocument;
        if (TMainForm* form = GetMainForm()) services.PopupMenu = form->GetPopupMenu("HYPERBOX");
        TRevealPanel* page = CreateRevealPage(nullptr, std::move(services));
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->Box;
        content.Refresh = [page] { page->Refresh(); };
        content.ForgetText = [page] { page->ForgetText(); };
        return content;
    };
}

// The program's answers to what the pages ask, once per run.
void InstallProgramPanelServices() {
    if (&PanelServices() == &DefaultPanelServices()) SetPanelServices(&RevealPanelServices());
}

} // namespace

void InstallBoardPages(std::function<void()> focusDocument) {
    InstallSelectionPage(focusDocument);
    InstallRevealPage(focusDocument);
    InstallProgramPanelServices();
}

void RegisterBoardPageCommands(TCommandManager& manager) {
    // The selection page's commands act on its picked fragments; with no page there is
    // nothing picked, and the enabling rules say so before these run.
    manager.RegisterHandler({5352,
                             5355,
                             [](int32_t id) {
                                 if (TSelPanel* page = SelectionPage()) {
                                     SelectionPageCommand(*page, id);
                                     EditorHost().UpdateUI();
                                 }
                             },
                             {}});
    manager.RegisterHandler({cmCompareFormatting,
                             cmCompareFormatting,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 if (!doc) return;
                                 RunCompareFormatting(*doc, RevealStateOf(*doc));
                                 RequestInterfaceUpdate();
                             },
                             {}});
    // The hypertext box's menu acts on the box it was shown for.
    manager.RegisterHandler({cmHyperBoxExpandAll,
                             cmHyperBoxCollapseAll,
                             [](int32_t id) { THyperBox::RunPopupCommand(id); },
                             {}});
}

} // namespace vel
