#pragma once
// The program's answers to what the "Reveal formatting" page asks: the font, paragraph and
// language dialogs, and the commands it runs.

namespace vel {

class TPanelServices;

// One object for the run; it holds no state of its own.
TPanelServices& RevealPanelServices();

} // namespace vel
