#include "shell/WebPageCommand.h"

#include "dialogs/SaveAsWeb.h"
#include "shell/Command.h"

namespace vel {

namespace {

constexpr int32_t SaveAsWebPageCommand = 230;

} // namespace

void InstallWebPageCommand(TCommandManager& manager) {
    TCommandHandler handler;
    handler.First = handler.Last = SaveAsWebPageCommand;
    handler.Execute = [](int32_t) {
        if (TDoc* doc = GetCommandDocument()) SaveAsWebPage(*doc);
    };
    manager.RegisterHandler(std::move(handler));
}

} // namespace vel
