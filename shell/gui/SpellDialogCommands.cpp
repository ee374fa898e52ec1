#include "shell/gui/SpellDialogCommands.h"

#include "dialogs/gui/SpellcheckForm.h"
#include "engine/model/Document.h"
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

void RunWordSpellcheck() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TSpellcheckManager& manager = checkers ? *checkers : GetSpellcheckManager();
    const TCaretWord& word = manager.CheckWordAtCaret(*doc, false);
    if (word.Word.Length == 0) return;
    const TDocPosition at = word.Word.Position;
    doc->SetSelection(at.Par, at.Offset, at.Par, at.Offset + word.Word.Length, 0);
    RunInteractiveSpellcheck(*doc, manager, AskWithDialog, true);
    if (SpellcheckDialog().WholeDocumentRequested) {
        // Change All asked for the whole document: it is checked from the caret on.
        SpellcheckDialog().WholeDocumentRequested = false;
        doc->ClearSelection(0);
        RunInteractiveSpellcheck(*doc, manager, AskWithDialog);
    }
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
    manager.RegisterHandler(
        {SpellcheckWordCommand, SpellcheckWordCommand, [](int32_t) { RunWordSpellcheck(); }, {}});
}

} // namespace vel
