#include "shell/WebPageCommand.h"

#include "dialogs/SaveAsWeb.h"
#include "shell/Command.h"
#include "shell/SaveCommands.h"

namespace vel {

namespace {

constexpr int32_t SaveAsWebPageCommand = 230;

} // namespace

void InstallWebPageCommand(TCommandManager& manager) {
    TCommandHandler handler;
    handler.First = handler.Last = SaveAsWebPageCommand;
    handler.Execute = [](int32_t) {
        // the page is proposed where Save As would put the document: beside its file
        if (TDoc* doc = GetCommandDocument()) SaveAsWebPage(*doc, SaveDialogFolder(*doc));
    };
    manager.RegisterHandler(std::move(handler));
}

} // namespace vel
