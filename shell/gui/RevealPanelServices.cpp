/*
 * Answers the Reveal formatting page by handing each request to a shared dialog or to the command
 * manager. The dialog methods pass the page's own object on by reference and return the dialog's
 * result unchanged, keeping nothing between calls. The one service object behind all the page
 * services is also made here.
 */
#include "shell/gui/ProgramPanelServices.h"

#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"
#include "ui/gui/ChooseLang.h"

namespace vel {

namespace reveal_services {
namespace {

constexpr int32_t kRevealFontHelp = 9000;
constexpr int32_t kRevealParagraphHelp = 10000;
constexpr int32_t kRevealLanguageHelp = 16000;

} // namespace
} // namespace reveal_services

using namespace reveal_services;

bool TProgramPanelServices::EditRevealFont(TCharFormat& format) {
    return EditFontFormat(format, 0, kRevealFontHelp);
}

bool TProgramPanelServices::EditRevealParagraph(TParFormat& format, const TPageSetup& setup,
                                                uint8_t mode) {
    return EditParagraphFormat(format, setup, mode, kRevealParagraphHelp);
}

bool TProgramPanelServices::ChooseRevealLanguage(uint32_t& language) {
    return ChooseLanguage(language, kOfferNoLanguage, "Language", kRevealLanguageHelp);
}

void TProgramPanelServices::RunRevealCommand(int32_t command) {
    TCommandManager& manager = GetCommandManager();
    if (manager.IsEnabled(command)) {
        manager.Execute(command);
        return;
    }
    // A command that cannot run now says why rather than doing nothing.
    ShowInfoMessage(manager.GetUnavailableMessage(command));
}

TPanelServices& ProgramPanelServices() {
    // Made on the first call and kept to the end of the run. Callers must share it, because a hot
    // key waiting in pendingStyleKey_ belongs to this object.
    static TProgramPanelServices services;
    return services;
}

} // namespace vel
