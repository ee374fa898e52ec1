/*
 * Connects the hyphenation code to its dialogs: one asker object answers the manual run's
 * questions word by word, and a callback shows the options for the commands registered with the
 * manager.
 */
#include "shell/gui/HyphenationDialogsGui.h"

#include "core/Languages.h"
#include "dialogs/gui/HyphDlgs.h"
#include "engine/ops/ManualHyphenation.h"
#include "language/Hyphenation.h"
#include "platform/text/CodePage.h"
#include "shell/HyphenationCommands.h"

namespace vel {

namespace {

// The run's words are ANSI text of their language; the dialog shows them as Unicode.
class TDialogHyphenationAsker : public THyphenationAsker {
public:
    bool AskBreak(const THyphenationQuestion& question, int32_t& chosen) override {
        const uint32_t codePage = GetHyphManager()->GetLangData(question.Language).CodePage();
        return ShowManualHyphenation(AnsiToWide(codePage, question.Word), question.Language,
                                     question.Points, question.Leading, question.Trailing, chosen);
    }
};

} // namespace

void InstallHyphenationDialogs(TCommandManager& manager) {
    // Static because the installed pointer must stay valid for as long as a hyphenation run can
    // ask, well after this function has returned.
    static TDialogHyphenationAsker asker;
    SetHyphenationAsker(&asker);
    RegisterHyphenationCommands(manager, [](THyphenationSettings& settings, int32_t language) {
        return ShowHyphenationOptions(settings, language);
    });
}

} // namespace vel
