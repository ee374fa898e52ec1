#include "shell/gui/LanguageCommands.h"

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "ui/LangManager.h"
#include "ui/gui/ChooseLang.h"

namespace vel {

namespace {

constexpr int32_t kLanguageCommand = 12440;
constexpr int32_t kLanguageHelpTopic = 16000;
constexpr uint8_t kChangeLanguageUndoName = 39; // "change language"

void ChangeLanguage(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    const TCharFormat current = doc->SelectionCharFormat;
    uint32_t language = static_cast<uint32_t>(current[cfLanguage]);
    if (!ChooseLanguage(language, kOfferNoLanguage, "Language", kLanguageHelpTopic)) return;
    TCharFormat format = UndefinedCharFormat;
    format[cfLanguage] = static_cast<int32_t>(language);
    SubtractCharFormat(format, current);
    if (format[cfLanguage] == UNDEFINED_VALUE) return;
    uint8_t flags = 0;
    doc->UndoNameOverride = kChangeLanguageUndoName;
    PerformForCommand(manager, kLanguageCommand, *doc, otFormatFont,
                      {nullptr, nullptr, &flags, &format});
    RequestInterfaceUpdate();
}

} // namespace

void RegisterLanguageCommands(TCommandManager& manager) {
    manager.RegisterHandler(
        {kLanguageCommand, kLanguageCommand, [&manager](int32_t) { ChangeLanguage(manager); }, {}});
}

} // namespace vel
