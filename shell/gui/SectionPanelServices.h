#pragma once
// The Sections page's dialogs, break menu and previewer, as the program's windows run them.

namespace vel {

class TPanelServices;

// The service object of the running program (made once).
TPanelServices& SectionPanelServices();

} // namespace vel
