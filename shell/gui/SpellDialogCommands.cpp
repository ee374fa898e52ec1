#include "shell/gui/SpellDialogCommands.h"

#include "dialogs/gui/SpellcheckForm.h"
#include "language/SpellcheckManager.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/InteractiveSpellcheck.h"

#include <QPointer>

namespace vel {

namespace {

QPointer<QWidget> dialogParent;
TSpellcheckManager* checkers = nullptr;
// The main window owns the dialog; a pointer that follows its deletion.
QPointer<TSpellcheckForm> dialog;

TSpellDialogAnswer AskWithDialog(TSpellDialogRequest& request) {
    TSpellcheckForm& form = SpellcheckDialog();
    switch (form.ShowFor(*request.Checker, request.Word, request.Doubled, request.Suggestions,
                         request.Replacement, request.SingleWord)) {
    case TSpellcheckForm::anChange:
        return saChange;
    case TSpellcheckForm::anIgnore:
        return saIgnore;
    default:
        return saCancel;
    }
}

void RunSpellcheck() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    RunInteractiveSpellcheck(*doc, checkers ? *checkers : GetSpellcheckManager(), AskWithDialog);
    RequestInterfaceUpdate();
}

} // namespace

TSpellcheckForm& SpellcheckDialog() {
    if (!dialog) dialog = new TSpellcheckForm(dialogParent.data());
    return *dialog;
}

void FreeSpellcheckDialog() {
    delete dialog.data();
}

void RegisterSpellDialogCommands(TCommandManager& manager, QWidget* parent,
                                 TSpellcheckManager* spelling) {
    dialogParent = parent;
    checkers = spelling;
    manager.RegisterHandler(
        {SpellcheckCommand, SpellcheckCommand, [](int32_t) { RunSpellcheck(); }, {}});
}

} // namespace vel
