#pragma once
// What the Control Board's pages ask of the program's windows: dialogs on a fragment or a
// section, menus, confirmations and the document previewer. The pages call the installed
// service; the program's windows install the real one. Without it (headless tests, or before
// the windows exist) the recording default keeps every request and answers each as if the
// user had cancelled it.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct TCharFormat;
struct TPageSetup;
struct TParFormat;

class TPanelServices {
public:
    virtual ~TPanelServices() = default;

    // Reveal formatting page.

    // The font dialog on a fragment's common format (mixed words undefined); true when the
    // user confirmed it, and `format` then holds the result.
    virtual bool EditRevealFont(TCharFormat& format);
    // The paragraph dialog on a fragment's common format, with the page setup at the caret;
    // mode 2 when a paragraph of the fragment is a heading, else 0.
    virtual bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode);
    // The language chooser; true when the user confirmed another language.
    virtual bool ChooseRevealLanguage(uint32_t& language);
    // Runs a program command (the style dialog) for the page; a command that cannot run
    // says why.
    virtual void RunRevealCommand(int32_t command);

    // Sections page.
};

// Keeps the name of every request in order and answers Cancel (false, nothing chosen).
class TRecordingPanelServices : public TPanelServices {
public:
    std::vector<std::string> Requests;

    // Reveal formatting page.
    bool EditRevealFont(TCharFormat& format) override;
    bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode) override;
    bool ChooseRevealLanguage(uint32_t& language) override;
    void RunRevealCommand(int32_t command) override;

    // Sections page.
};

// The installed service; the recording default when none was installed.
TPanelServices& PanelServices();
void SetPanelServices(TPanelServices* service); // nullptr restores the default
TRecordingPanelServices& DefaultPanelServices();

} // namespace vel
