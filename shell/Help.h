#pragma once
// Online help. A help request names a help context id (a dialog's topic, a dialog page or a
// command id); the "HELPINDEX" table maps it to a page of the help on the maker's web site,
// which the desktop's opener shows in the user's browser. Requests closer than three seconds
// to the last page opened are dropped, so a double F1 opens one page.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TSettingsStorage;

// Where the help pages are: the maker's web host and "/en/help/". A setting ("Help",
// "BaseAddress") may name another http or https address.
std::string DefaultHelpBaseAddress();

class THelpManager {
public:
    // Copies the "HELPINDEX" resource.
    THelpManager();

    // Opens the id's page; an id without a page does nothing.
    void ShowHelpTopic(int32_t helpContext);
    // Opens the help's start page (the base address itself).
    void ShowHelpIndex();
    // Opens BaseAddress + pageName and plays the HELP sound, unless a page was opened less than
    // HelpThrottleMs before.
    void OpenHelpPage(const std::string& pageName);
    // The page of the id ("name.htm" or "name.htm#anchor"), or "".
    std::string FindHelpPage(int32_t helpContext) const;

    // Reads and writes BaseAddress below the store's current key prefix; a value that is not an
    // http or https address is ignored.
    void LoadSettings(TSettingsStorage& storage);
    void SaveSettings(TSettingsStorage& storage) const;

    std::vector<uint8_t> HelpIndexData; // a packed string table
    std::string BaseAddress = DefaultHelpBaseAddress();
    uint32_t LastOpenTick = 0;
    bool PageOpened = false; // the first request always opens, whatever the clock says
    // Milliseconds, top bit clear (the count wraps after 24.8 days); tests replace it.
    std::function<uint32_t()> Ticks;
    // Shows an address in the user's browser; false when the opener could not be started.
    // Tests replace it.
    std::function<bool(const std::string& address)> OpenAddress;
};

inline constexpr uint32_t HelpThrottleMs = 3000;

// The program's help manager, made on first use with the settings store's base address.
THelpManager& GetHelpManager();

// Starts the desktop's opener ("xdg-open") on the address, without a shell. False when it
// could not be started; when it starts but nothing on the desktop opens the address, the
// user is told later (ReportDesktopFailures) what could not be opened and where it is.
bool OpenWithDesktop(const std::string& address);
// What the user is told when nothing opened the address: a web address to visit by hand, a
// mail address, or the file that could not be opened.
std::string DesktopOpenFailureText(const std::string& address);
// Tells the user of each outside program started for them that ended with a failure since the
// last call (the main window's housekeeping timer calls it).
void ReportDesktopFailures();

} // namespace vel
