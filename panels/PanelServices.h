#pragma once
// What the Control Board's pages ask of the program's windows: dialogs on a fragment or a
// section, menus, confirmations and the document previewer. The pages call the installed
// service; the program's windows install the real one. Without it (headless tests, or before
// the windows exist) the recording default keeps every request and answers each as if the
// user had cancelled it.

#include <string>
#include <vector>

namespace vel {

class TPanelServices {
public:
    virtual ~TPanelServices() = default;

    // Reveal formatting page.

    // Sections page.
};

// Keeps the name of every request in order and answers Cancel (false, nothing chosen).
class TRecordingPanelServices : public TPanelServices {
public:
    std::vector<std::string> Requests;

    // Reveal formatting page.

    // Sections page.
};

// The installed service; the recording default when none was installed.
TPanelServices& PanelServices();
void SetPanelServices(TPanelServices* service); // nullptr restores the default
TRecordingPanelServices& DefaultPanelServices();

} // namespace vel
