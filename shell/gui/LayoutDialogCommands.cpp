#include "shell/gui/LayoutDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"

namespace vel {

namespace {

constexpr int32_t NoteDialogCommand = 5050;
constexpr int32_t NoteOptionsCommand = 5074;
constexpr int32_t ColumnsCommand = 15600;
constexpr int32_t TablePropertiesCommand = 16000;

void RunNoteDialog(TCommandManager& manager, int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    TNoteSettings footnotes, endnotes;
    if (const TSection* section = doc->GetSectionOf(doc->ClampPosition(doc->Caret).Par)) {
        footnotes = section->Footnotes;
        endnotes = section->Endnotes;
    }
    TInsertNote_Options options;
    options.ReferenceFormats[0] = doc->NoteReferenceFormats[0];
    options.ReferenceFormats[1] = doc->NoteReferenceFormats[1];
    options.Kind = Options().Internal.NoteKind == 2 ? 2 : 1;
    int32_t applyTo = asWholeDocument;
    const int32_t result =
        ShowNoteDialog(doc, footnotes, endnotes, id == NoteOptionsCommand, false, options, applyTo);
    if (result == ndCancelled) return;
    Options().Internal.NoteKind = options.Kind;

    const uint32_t serial = doc->GetLastOperationSerial();
    TSectionSettings settings;
    settings.Kind = TSectionSettings::NoteSettingsKind;
    settings.Footnotes = footnotes;
    settings.Endnotes = endnotes;
    settings.ReferenceFormats[0] = options.ReferenceFormats[0];
    settings.ReferenceFormats[1] = options.ReferenceFormats[1];
    doc->ApplySectionSettingsToScope(applyTo, nullptr, settings);
    if (result == ndInsert) {
        PerformForCommand(manager, id, *doc, otInsertNote, {&options});
        // New settings and the note they number are one step for the user.
        JoinOperationsSince(*doc, serial, TJoinedName::EachOwn);
    }
    doc->Repaint();
    RequestInterfaceUpdate();
}

void RunColumnsDialog() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    if (!ShowColumnsDialog(*doc)) return;
    doc->Repaint();
    RequestInterfaceUpdate();
}

void RunTableProperties() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    if (!ShowTablePropertiesDialog(*doc)) return;
    doc->Repaint();
    RequestInterfaceUpdate();
}

} // namespace

void RegisterLayoutDialogCommands(TCommandManager& manager) {
    manager.RegisterHandler({NoteDialogCommand,
                             NoteDialogCommand,
                             [&manager](int32_t id) { RunNoteDialog(manager, id); },
                             {}});
    manager.RegisterHandler({NoteOptionsCommand,
                             NoteOptionsCommand,
                             [&manager](int32_t id) { RunNoteDialog(manager, id); },
                             {}});
    manager.RegisterHandler(
        {ColumnsCommand, ColumnsCommand, [](int32_t) { RunColumnsDialog(); }, {}});
    manager.RegisterHandler({TablePropertiesCommand,
                             TablePropertiesCommand,
                             [](int32_t) { RunTableProperties(); },
                             {}});
}

} // namespace vel
