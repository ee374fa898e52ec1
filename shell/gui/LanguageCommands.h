#pragma once
// Tools > Language: the language chooser for the selection's text, with the recent
// languages first.

namespace vel {

class TCommandManager;

void RegisterLanguageCommands(TCommandManager& manager);

} // namespace vel
