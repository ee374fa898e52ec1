/*
 * Registers with the command manager a one-command handler that passes the command document to
 * SaveAsEbook.
 */
#include "shell/EbookCommands.h"

#include "output/EpubSession.h"
#include "shell/Command.h"

namespace vel {

namespace {

constexpr int32_t SaveAsEbookCommand = 231;

} // namespace

void InstallEbookCommands(TCommandManager& manager) {
    TCommandHandler handler;
    handler.First = handler.Last = SaveAsEbookCommand;
    handler.Execute = [](int32_t) {
        // The document is looked up at each run; with none, nothing happens.
        if (TDoc* doc = GetCommandDocument()) SaveAsEbook(*doc);
    };
    manager.RegisterHandler(std::move(handler));
}

} // namespace vel
