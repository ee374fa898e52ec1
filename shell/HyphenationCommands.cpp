/*
 * Carries out the two hyphenation commands on whichever document is the command document when they
 * run. Both edit a copy of its settings and hand that copy back through the document, which is the
 * only way they change it. The dialog is passed in at registration and lives on inside the
 * handler.
 */
#include "shell/HyphenationCommands.h"

#include "engine/model/Document.h"
#include "engine/ops/ManualHyphenation.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "ui/MessageBox.h"

namespace vel {

namespace {

constexpr int32_t kApply = 0;
constexpr int32_t kManual = 2;

} // namespace

int32_t HyphenationLanguage(const TDoc& doc) {
    const int32_t language = doc.SelectionCharFormat[cfLanguage];
    if (IsSet(language)) return language;
    return doc.GetLanguageAt(doc.Caret.Par, doc.Caret.Offset);
}

void EditHyphenationOptions(TDoc& doc, const THyphenationOptionsDialog& dialog) {
    if (!dialog) {
        ShowInfoMessage("The hyphenation dialog is not available in this program.");
        return;
    }
    // The dialog edits this copy by reference, so cancelling leaves the document's own settings
    // untouched.
    THyphenationSettings settings = doc.Hyphenation;
    switch (dialog(settings, HyphenationLanguage(doc))) {
    case kApply:
        doc.Perform(otChangeHyphenationOptions, {&settings});
        break;
    case kManual:
        // No settings operation is performed here; the edited copy goes straight to the manual
        // run.
        doc.HyphenateManually(settings);
        break;
    default:
        // Nothing changed, so the interface update below is skipped.
        return;
    }
    RequestInterfaceUpdate();
}

void ToggleAutomaticHyphenation(TDoc& doc) {
    THyphenationSettings settings = doc.Hyphenation;
    // Any nonzero value counts as on: 0 becomes 1, while 1 or 2 becomes 0.
    settings.Automatic = settings.Automatic ? 0 : 1;
    doc.Perform(otChangeHyphenationOptions, {&settings});
    RequestInterfaceUpdate();
}

void RegisterHyphenationCommands(TCommandManager& manager, THyphenationOptionsDialog dialog) {
    manager.RegisterHandler({HyphenationCommand,
                             HyphenationCommand,
                             [dialog = std::move(dialog)](int32_t) {
                                 // Looked up on each run; with no document the command does
                                 // nothing.
                                 if (TDoc* doc = GetCommandDocument())
                                     EditHyphenationOptions(*doc, dialog);
                             },
                             {}});
    manager.RegisterHandler({ToggleAutoHyphenationCommand,
                             ToggleAutoHyphenationCommand,
                             [](int32_t) {
                                 if (TDoc* doc = GetCommandDocument())
                                     ToggleAutomaticHyphenation(*doc);
                             },
                             {}});
}

} // namespace vel
