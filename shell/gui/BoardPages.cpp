#include "shell/gui/BoardPages.h"

#include "core/Settings.h"
#include "engine/ops/EditorHost.h"
#include "panels/gui/SelPanel.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/EnablingRules.h"
#include "shell/gui/ControlBoard.h"

#include <QPointer>

namespace vel {

namespace {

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

} // namespace

void InstallBoardPages(std::function<void()> focusDocument) {
    InstallSelectionPage(focusDocument);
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
}

} // namespace vel
