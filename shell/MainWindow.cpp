/*
 * Settles whether the main window may close, asks the first-run set-up question and works out file
 * name extensions. The close query walks through optional hooks of the shell managers, and the
 * first refusal ends the walk. PersonalizationDue reads the request bit that AskForPersonalization
 * clears, so the test has to come before the question. FilterExtension and ChangeFileExtension fit
 * together: an entry without a usable mask gives an empty extension, which leaves the file name as
 * it is.
 */
#include "shell/MainWindow.h"

#include "core/CommandLine.h"
#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "ui/MessageBox.h"

#include <vector>

namespace vel {

namespace {

constexpr int32_t ForcePersonalizationBit = 1 << 2; // of the internal option flags
constexpr int32_t FullScreenCommand = 7000;

// The Yes and No captions and the button width of one box, put back however it ends.
class TPersonalizationCaptions {
public:
    // The initialisers save the shared captions and width before the body overwrites them; the
    // destructor writes the same three values back.
    TPersonalizationCaptions()
        : yes_(MsgDlgButtonCaptions[mbYes]), no_(MsgDlgButtonCaptions[mbNo]),
          wide_(WideMessageButtons) {
        MsgDlgButtonCaptions[mbYes] = "Yes, let's do it right now";
        MsgDlgButtonCaptions[mbNo] = "No, I will do it later";
        WideMessageButtons = 1;
    }
    ~TPersonalizationCaptions() {
        MsgDlgButtonCaptions[mbYes] = yes_;
        MsgDlgButtonCaptions[mbNo] = no_;
        WideMessageButtons = wide_;
    }
    TPersonalizationCaptions(const TPersonalizationCaptions&) = delete;
    TPersonalizationCaptions& operator=(const TPersonalizationCaptions&) = delete;

private:
    std::string yes_, no_;
    uint8_t wide_;
};

// The result has at least one part, since an empty text gives one empty string; FilterExtension
// relies on this when it takes element 0.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string Trimmed(const std::string& text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

} // namespace

bool MainFormCloseQuery(TMainFormFlags& flags) {
    if (DriveRemovalClose) return true;
    flags.CloseAccepted = false;
    if (HasCmdLineSwitch(clsShutDown)) return true;

    flags.CloseInProgress = true;
    TShellManagers& m = ShellManagers();
    // A hook that is not set counts as consent. Each later hook runs only while canClose is still
    // true, so the project is not written once the clipboard check has refused.
    bool canClose = !(m.CustomizeToolbarsOpen && m.CustomizeToolbarsOpen());
    if (canClose && m.ClipboardCheckBeforeExit) canClose = m.ClipboardCheckBeforeExit();
    if (canClose && m.WriteOpenProject) canClose = m.WriteOpenProject();
    if (canClose) {
        // A program that runs at exit (an installer) is the newer version already.
        if (PendingProgram.empty() && m.IsUpdateCheckDue && m.IsUpdateCheckDue() &&
            m.RunUpdateCheck)
            m.RunUpdateCheck();
        if (flags.FullScreen && m.Execute) m.Execute(FullScreenCommand);
        flags.CloseAccepted = true;
    }
    flags.CloseInProgress = false;
    return canClose;
}

bool DavevuVodeWindowDueAtStart() {
    return (Options().View.ViewFlags & vfDavevuVodeWindow) != 0;
}

bool PersonalizationDue() {
    const TInternalOptions& internal = Options().Internal;
    return internal.RunCount == 0 || (internal.InternalFlags & ForcePersonalizationBit) != 0;
}

void AskForPersonalization() {
    // The request is cleared before the wizard is looked for, so it is used up even when there is
    // no wizard to offer.
    Options().Internal.InternalFlags &= ~ForcePersonalizationBit;
    // Offering a set-up that then turns out not to exist would only disappoint.
    if (!ShellManagers().QuickPersonalization) return;
    uint16_t answer;
    {
        // The inner block ends the captions' life before the information message below, which
        // therefore appears with the normal captions and width.
        TPersonalizationCaptions captions;
        answer =
            ShowMessageBox("Thanks for installing Velmoran Word Processor.\r\rYou might want to "
                           "set up Velmoran right away to suit your own tastes. This will take "
                           "only a couple of minutes.\r",
                           mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo));
    }
    if (answer == mrYes) {
        ShellManagers().QuickPersonalization();
        return;
    }
    ShowInfoMessage(
        "You can always personalize Velmoran to your liking through the \"View\" and "
        "\"Tools\" commands of the main menu at the top of the Velmoran window. You can "
        "also right-click various GUI elements for additional settings.");
}

std::string FilterExtension(const std::string& filter, int32_t index) {
    const std::vector<std::string> parts = Split(filter, '|');
    // Captions and masks alternate, so entry 1 has its masks in part 1 and entry 2 in part 3.
    // Entry 2 needs at least four parts.
    if (index < 1 || static_cast<size_t>(index) * 2 > parts.size()) return {};
    const std::string mask = Trimmed(Split(parts[static_cast<size_t>(index) * 2 - 1], ';')[0]);
    if (mask.compare(0, 2, "*.") != 0) return {};
    const std::string extension = mask.substr(2);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return {};
    return extension;
}

std::string ChangeFileExtension(const std::string& fileName, const std::string& extension) {
    if (extension.empty()) return fileName;
    size_t dot = fileName.rfind('.');
    // A dot in first place belongs to the name: with "rtf", ".notes" becomes ".notes.rtf", while
    // "a.b.txt" becomes "a.b.rtf".
    std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    return stem + "." + extension;
}

} // namespace vel
