// The overused-words command and the browse steps by repetition and overlong sentence.

#include "shell/gui/OverusedWordsCommands.h"

#include "dialogs/gui/OverusedWordsForm.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/NavigationCommands.h"
#include "shell/ShellManagers.h"

namespace vel {

namespace {

constexpr int32_t kOverusedWordsCommand = 890;

// Gives the browse steps a form to search with, even if the user never opened the window. A new
// form is made by showing it and is hidden at once; an existing one stays as it is, visible or
// not.
TOverusedWordsForm& HiddenForm() {
    if (!OverusedWordsForm()) {
        ShowOverusedWordsWindow();
        OverusedWordsForm()->hide();
    }
    return *OverusedWordsForm();
}

} // namespace

void InstallOverusedWordsCommands(TCommandManager& manager) {
    manager.RegisterHandler({kOverusedWordsCommand,
                             kOverusedWordsCommand,
                             [](int32_t) { ShowOverusedWordsWindow(); },
                             {}});
    // The callbacks below keep this address, so the manager must outlive them.
    TCommandManager* commands = &manager;
    TOverusedWordsHost host;
    host.Document = [] { return GetCommandDocument(); };
    host.Documents = [] {
        std::vector<TDoc*> documents;
        // Without a dispatcher the list is simply empty.
        if (const TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                documents.push_back(dispatcher->GetDocument(i));
        return documents;
    };
    host.ShowStatusText = [commands](const std::string& text) {
        if (commands->Environment.ShowStatusMessage) commands->Environment.ShowStatusMessage(text);
    };
    // A browse step says nothing when it finds nothing.
    host.MessagesSuppressed = [commands] { return (commands->StateFlags & sfBrowseStep) != 0; };
    SetOverusedWordsHost(std::move(host));
    SetWordToolsBrowseStep([commands](uint8_t object, bool next) {
        // The flag must be up before the search starts, because the form asks MessagesSuppressed
        // through the host; it comes down again afterwards, so searches from the window itself can
        // report.
        commands->StateFlags |= sfBrowseStep;
        if (object == boRepetition)
            HiddenForm().FindWordBtnClick(next);
        else
            HiddenForm().FindSentBtnClick(next);
        commands->StateFlags &= ~static_cast<uint32_t>(sfBrowseStep);
    });
    TShellManagers& m = ShellManagers();
    // The capture copies the earlier callback before the assignment replaces it, so the new one
    // calls its predecessor and not itself. Installing twice would lengthen the chain.
    m.FreeToolWindows = [previous = m.FreeToolWindows] {
        FreeOverusedWordsForm();
        if (previous) previous();
    };
    m.HideToolWindows = [previous = m.HideToolWindows] {
        // Looks the form up without making it, unlike HiddenForm.
        if (TOverusedWordsForm* form = OverusedWordsForm()) form->hide();
        if (previous) previous();
    };
}

} // namespace vel
