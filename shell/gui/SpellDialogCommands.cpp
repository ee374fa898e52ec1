/*
 * Connects the spelling commands to one kept dialog. RegisterSpellDialogCommands stores the
 * dialog's parent and an optional checker in file-wide variables, which the handlers read each
 * time they run; it must therefore come before the first use of the dialog, or that dialog gets no
 * parent. The two check commands pass AskWithDialog to the interactive check, which calls it to
 * have the user decide about a word. The command for the next misspelling only sets a request
 * flag, and StepNextMisspelling does the work later.
 */
#include "shell/gui/SpellDialogCommands.h"
#include "shell/gui/AutoCorrectCommands.h"
#include "shell/gui/VozezAdidCommands.h"

#include "dialogs/gui/SpellcheckForm.h"
#include "docwindow/ContextMenus.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/InteractiveSpellcheck.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "ui/gui/ChooseLang.h"
#include "ui/gui/StrLstEdit.h"

#include <QGuiApplication>
#include <QPointer>

namespace vel {

namespace {

constexpr int32_t kEnglishUS = 0x0409;
constexpr int32_t kLanguageHelpTopic = 16000;

// Becomes null if the parent widget is deleted, so a dialog made after that has no parent instead
// of a dangling one.
QPointer<QWidget> dialogParent;
TSpellcheckManager* checkers = nullptr;
// The main window owns the dialog; a pointer that follows its deletion.
QPointer<TSpellcheckForm> dialog;

// Translates the form's answer for the checker. Whatever is neither Change nor Ignore counts as
// Cancel.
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

TSpellcheckManager& Checkers() {
    return checkers ? *checkers : GetSpellcheckManager();
}

// 845 only asks: the main window's idle work moves to the misspelling once the background
// check had time to reach it. A request still waiting takes the press along.
void ShowNextMisspelling() {
    if (TMainForm* main = GetMainForm())
        main->Background().Idle.Requests.ShowNextSpellingProblem = true;
}

bool EditWordsWithEditor(const std::string& caption, std::vector<std::string>& words,
                         int32_t language, std::string_view initialWord) {
    TStringListEditor editor;
    editor.Caption = caption;
    editor.LabelCaption = "&Words:";
    editor.Language = static_cast<uint32_t>(language);
    // ListLanguage and InitialEditText are set outside the editor object, so both must hold this
    // call's values before EditStringList runs.
    ListLanguage = static_cast<uint32_t>(language);
    InitialEditText = LanguageTextToWide(language, initialWord);
    return EditStringList(words, editor);
}

void RunSpellcheck() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->CheckPendingWord(false);
    RunInteractiveSpellcheck(*doc, checkers ? *checkers : GetSpellcheckManager(), AskWithDialog);
    RequestInterfaceUpdate();
}

void RunWordSpellcheck() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TSpellcheckManager& manager = checkers ? *checkers : GetSpellcheckManager();
    // An empty word at the caret ends the command without opening the dialog.
    const TCaretWord& word = manager.CheckWordAtCaret(*doc, false);
    if (word.Word.Length == 0) return;
    const TDocPosition at = word.Word.Position;
    // The word is selected inside its own paragraph: offset 5 with length 4 selects from 5 to 9.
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

bool StepNextMisspelling() {
    TDoc* doc = GetActiveDocument();
    // While another application is in front the step gives up and returns false, so it does not
    // ask to be called again.
    if (!doc || QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    // With nothing found, true means "ask again" and is returned only while the background check
    // is still in progress; once it has ended there is nothing more to wait for.
    if (!ShowNextSpellingProblem(*doc, Checkers()))
        return doc->Paint.BackgroundSpelling == bsInProgress;
    RequestInterfaceUpdate();
    TSpellingMenuSource* source = SpellingMenuSource();
    TDocForm* form = TDocAreaHost::FormOf(*doc);
    if (!source || !form) return false;
    // The word is read at the caret again, and the menu opens only if there is one. From here on
    // the result is false, since the request has been met.
    const TCheckedWord word = source->CheckWordAtCaret(*doc);
    if (word.Length > 0) form->ShowSpellingMenu(doc->Caret, word);
    return false;
}

TSpellcheckForm& SpellcheckDialog() {
    // The guarded pointer is null before first use and again after the dialog is deleted, by its
    // parent or by FreeSpellcheckDialog; either way the next call makes a new one.
    if (!dialog) dialog = new TSpellcheckForm(dialogParent.data());
    return *dialog;
}

void FreeSpellcheckDialog() {
    // Deleting a null pointer does nothing, so this may be called when no dialog was ever made.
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
    manager.RegisterHandler({ShowNextMisspellingCommand,
                             ShowNextMisspellingCommand,
                             [](int32_t) { ShowNextMisspelling(); },
                             {}});
    SetLexiconWordsEditor(EditWordsWithEditor);
    SetSpellLanguageChooser([](int32_t& language) {
        // A language of 0 starts the chooser at US English. The caller's value is written only
        // after a choice, so cancelling leaves it as it was.
        auto chosen = static_cast<uint32_t>(language ? language : kEnglishUS);
        if (!ChooseLanguage(chosen, kReportUnchanged, "Language", kLanguageHelpTopic))
            return false;
        language = static_cast<int32_t>(chosen);
        return true;
    });
    SetWordCapitalizationConfirmer(ConfirmWordCapitalization);
    RegisterAutoCorrectCommands(manager, parent);
    RegisterVozezAdidCommands(manager);
}

} // namespace vel
