#pragma once
// The Save as eBook command (231): the command document as an EPUB book, through the
// dialog of output/EpubSession.h.

namespace vel {

class TCommandManager;

void InstallEbookCommands(TCommandManager& manager);

} // namespace vel
