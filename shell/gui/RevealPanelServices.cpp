#include "shell/gui/RevealPanelServices.h"

#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "panels/PanelServices.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"
#include "ui/gui/ChooseLang.h"

namespace vel {

namespace {

constexpr int32_t kRevealFontHelp = 9000;
constexpr int32_t kRevealParagraphHelp = 10000;
constexpr int32_t kRevealLanguageHelp = 16000;

class TRevealServices : public TPanelServices {
public:
    bool EditRevealFont(TCharFormat& format) override {
        return EditFontFormat(format, 0, kRevealFontHelp);
    }
    bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode) override {
        return EditParagraphFormat(format, setup, mode, kRevealParagraphHelp);
    }
    bool ChooseRevealLanguage(uint32_t& language) override {
        return ChooseLanguage(language, kOfferNoLanguage, "Language", kRevealLanguageHelp);
    }
    void RunRevealCommand(int32_t command) override {
        TCommandManager& manager = GetCommandManager();
        if (manager.IsEnabled(command)) {
            manager.Execute(command);
            return;
        }
        // A command this version does not have yet says so rather than doing nothing.
        ShowInfoMessage(manager.GetUnavailableMessage(command));
    }
};

} // namespace

TPanelServices& RevealPanelServices() {
    static TRevealServices services;
    return services;
}

} // namespace vel
