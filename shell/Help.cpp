/*
 * Maps a help context id to a page name, joins it to the base address and passes the result to an
 * opener, at most once per throttle interval. THelpManager holds the page table, the address and
 * the time of the last opening; its clock and opener are replaceable functions. An opener that
 * cannot start is reported at once, while a later failure waits for ReportDesktopFailures.
 */
#include "shell/Help.h"

#include "core/InterfaceTexts.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "platform/system/Process.h"
#include "shell/Events.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

#include <chrono>

namespace vel {

namespace {

uint32_t HelpTicks() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms) & 0x7FFFFFFF;
}

// Only the text is folded to lower case, and only its ASCII letters, so the prefix must be passed
// in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Only a web address: the opener takes files and options too, which a setting must not name.
bool IsWebAddress(std::string_view text) {
    return StartsWithNoCase(text, "https://") || StartsWithNoCase(text, "http://");
}

constexpr const char* WebBrowserFailureText =
    "Error launching Web browser.\rYou might wish to visit this URL manually:\r\r";

} // namespace

std::string DefaultHelpBaseAddress() {
    return std::string(WebPageAddresses[wpHomePage]) + "en/help/";
}

std::string DesktopOpenFailureText(const std::string& address) {
    if (IsWebAddress(address) || StartsWithNoCase(address, "www."))
        return std::string(WebBrowserFailureText) + address;
    // The 7 cut off below is the length of "mailto:", so the user sees the bare mail address.
    if (StartsWithNoCase(address, "mailto:"))
        return "Error launching mail client.\r\rThe address is:\r\r" + address.substr(7);
    return "Unable to open \"" + address + "\": no program on this desktop opens it.";
}

bool OpenWithDesktop(const std::string& address) {
    // The failure text is handed over at the start, because the program may fail long after this
    // call has returned.
    return StartWatchedProgram("xdg-open", {address}, DesktopOpenFailureText(address));
}

void ReportDesktopFailures() {
    for (const std::string& text : TakeProgramFailures())
        ShowErrorMessage(text);
}

THelpManager::THelpManager() : Ticks(HelpTicks), OpenAddress(OpenWithDesktop) {
    const std::span<const uint8_t> table = GetResourceData("HELPINDEX", "HELPINDEX");
    HelpIndexData.assign(table.begin(), table.end());
}

std::string THelpManager::FindHelpPage(int32_t helpContext) const {
    return LookupPackedStringTable(HelpIndexData, helpContext);
}

void THelpManager::ShowHelpTopic(int32_t helpContext) {
    const std::string page = FindHelpPage(helpContext);
    // An empty name must stop here: passed on, it would open the start page, as ShowHelpIndex does
    // on purpose.
    if (!page.empty()) OpenHelpPage(page);
}

void THelpManager::ShowHelpIndex() {
    OpenHelpPage({});
}

// No slash is inserted between address and page name, so BaseAddress has to end with one. For the
// throttle, a last tick of 0x7FFFFF00 and a current one of 0x100 give 0x200, or 512 ms, and the
// request is dropped.
void THelpManager::OpenHelpPage(const std::string& pageName) {
    // Differences are taken in 31 bits, so a wrapped tick still measures the right gap.
    const uint32_t elapsed = (Ticks() - LastOpenTick) & 0x7FFFFFFF;
    if (PageOpened && elapsed < HelpThrottleMs) return;
    const std::string address = BaseAddress + pageName;
    if (!OpenAddress(address)) ShowErrorMessage(DesktopOpenFailureText(address));
    PlaySoundEvent(evHelp);
    // The clock is read again, so the interval counts from the end of the attempt. A failed
    // attempt starts it as well.
    LastOpenTick = Ticks();
    PageOpened = true;
}

void THelpManager::LoadSettings(TSettingsStorage& storage) {
    storage.OpenSection("Help");
    const std::string address = storage.ReadString("BaseAddress", DefaultHelpBaseAddress());
    // A refused setting falls back to the default address, not to the value held before.
    BaseAddress = IsWebAddress(address) ? address : DefaultHelpBaseAddress();
}

void THelpManager::SaveSettings(TSettingsStorage& storage) const {
    storage.OpenSection("Help");
    storage.WriteString("BaseAddress", BaseAddress);
}

THelpManager& GetHelpManager() {
    // The settings are read inside the initializer of the static, so they are loaded once, before
    // any caller sees the manager.
    static THelpManager manager = [] {
        THelpManager made;
        made.LoadSettings(OptionsHolder().GetStorage());
        return made;
    }();
    return manager;
}

} // namespace vel
