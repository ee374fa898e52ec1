/*
 * Runs the note, columns and table property dialogs on the command document, and stores a table as
 * the default table file. Each dialog command first ends the overtype multiple selection, then
 * repaints and requests an interface update if the dialog was accepted. The note command also
 * applies section settings and may insert a note, joining both into one undo step. Saving the
 * default table borrows the source document's selection to copy the table into a scratch document,
 * restores the source, and only then formats and saves the copy.
 */
#include "shell/gui/LayoutDialogCommands.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "dialogs/TableProps.h"
#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/writers/SaveContext.h"
#include "panels/ClipDocuments.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/Projects.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <memory>

namespace vel {

namespace {

constexpr int32_t NoteDialogCommand = 5050;
constexpr int32_t NoteOptionsCommand = 5074;
constexpr int32_t ColumnsCommand = 15600;
constexpr int32_t TablePropertiesCommand = 16000;

// Serves both note commands; the id only tells the dialog whether it was opened for options. The
// settings start from the section at the caret, or from defaults when there is none.
void RunNoteDialog(int32_t id) {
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
    // Any stored kind other than 2 falls back to 1, so a stray value such as 0 or 7 never reaches
    // the dialog.
    options.Kind = Options().Internal.NoteKind == 2 ? 2 : 1;
    int32_t applyTo = asWholeDocument;
    const uint32_t opened = doc->GetLastOperationSerial();
    const int32_t result =
        ShowNoteDialog(doc, footnotes, endnotes, id == NoteOptionsCommand, false, options, applyTo);
    if (result == ndCancelled) {
        // Notes converted from the dialog stay converted when it is closed: their new marks
        // are painted.
        if (doc->GetLastOperationSerial() != opened) {
            doc->Repaint();
            RequestInterfaceUpdate();
        }
        return;
    }
    // The kind is remembered after every result but cancel, even when no note is inserted.
    Options().Internal.NoteKind = options.Kind;

    // Taken again after the dialog, so that conversions made inside it stay out of the joined
    // step. If the dialog opened at serial 40 and a conversion made it 41, only the operations
    // after 41 are joined.
    const uint32_t serial = doc->GetLastOperationSerial();
    TSectionSettings settings;
    settings.Kind = TSectionSettings::NoteSettingsKind;
    settings.Footnotes = footnotes;
    settings.Endnotes = endnotes;
    settings.ReferenceFormats[0] = options.ReferenceFormats[0];
    settings.ReferenceFormats[1] = options.ReferenceFormats[1];
    // The settings go in before the note, and also when the dialog ends without an insertion.
    doc->ApplySectionSettingsToScope(applyTo, nullptr, settings);
    if (result == ndInsert) {
        doc->Perform(otInsertNote, {&options});
        // New settings and the note they number are one step for the user.
        JoinOperationsSince(*doc, serial, TJoinedName::EachOwn);
    }
    doc->Repaint();
    RequestInterfaceUpdate();
}

void RunColumnsDialog(const TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    if (!ShowColumnsDialog(*doc, manager.StateFlags & sfOneSectionDialog)) return;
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

// Returns true only once the copy has been saved. Refusing because the file is open gives no
// message here, while later failures show one. The entries of table.Copies must match the copied
// rows in number and order.
bool SaveDefaultTable(TDoc& document, const TTableCopies& table) {
    const std::string path = GetDefaultTableFileName();
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) {
        // The default table file may itself be open. It is closed first, if its closing query
        // agrees; when it is the very document the table comes from, the save is refused, because
        // closing it would destroy the source.
        if (TDoc* open = dispatcher->FindDocument(path, true)) {
            if (open == &document || !QueryCloseDocument(*open)) return false;
            dispatcher->CloseDocument(open, false);
        }
    }
    // The table goes into a scratch document as a copy of the selection; the source's own
    // selection and caret are put back at once.
    const TCompoundFragment selection(*document.Selection);
    const TDocPosition caret = document.Caret;
    // Copying writes the range out, which stamps the writer's name on the document's
    // properties; the document is not being saved, so they are put back too.
    const TDocProps properties = document.Props;
    // The range runs from the start of the first paragraph to the end of the last; a last
    // paragraph that cannot be found gives end offset 0.
    const TPar* last = document.GetParagraph(table.LastParagraph);
    document.Selection->SetSingle(table.FirstParagraph, 0, table.LastParagraph,
                                  last ? last->CharCount() : 0);
    std::unique_ptr<TDavevuVode> scratch;
    try {
        scratch = std::make_unique<TDavevuVode>(document);
        scratch->AppendSelection(document);
    } catch (...) {
        scratch.reset();
    }
    document.Selection->Assign(selection);
    document.Caret = caret;
    document.Props = properties;
    const char* const failed = "The default table properties could not be saved; the previous "
                               "default table is kept.";
    if (!scratch) {
        ShowErrorMessage(failed);
        return false;
    }
    TDoc& copy = *scratch->ClipDoc;
    // The search stops at the first paragraph that yields table rows, so only the first table in
    // the copy is used.
    const std::vector<TTableRow*>* rows = nullptr;
    TDocRange range;
    for (int32_t p = 0; p < copy.ParagraphCount() && !rows; ++p)
        rows = copy.GetTableRows(p, range);
    // Formats are paired with rows by index. With 3 rows and 2 formats the loop below would read
    // past the end of the formats, so a mismatch ends the save.
    if (!rows || rows->size() != table.Copies.size()) {
        ShowErrorMessage(failed);
        return false;
    }
    // The formats handed in replace those copied from the source, so the file gets the caller's
    // values without the source table being changed.
    for (size_t i = 0; i < rows->size(); ++i)
        (*rows)[i]->Format = table.Copies[i];
    copy.FileName = path;
    TDocSavingOptions options;
    options.Range = ClipContentRange(copy);
    options.Format = dfRTF;
    if (copy.Save(options) != 0) {
        ShowErrorMessage(failed);
        return false;
    }
    return true;
}

void RegisterLayoutDialogCommands(TCommandManager& manager) {
    manager.RegisterHandler(
        {NoteDialogCommand, NoteDialogCommand, [](int32_t id) { RunNoteDialog(id); }, {}});
    manager.RegisterHandler(
        {NoteOptionsCommand, NoteOptionsCommand, [](int32_t id) { RunNoteDialog(id); }, {}});
    // The manager is captured by reference so that its state flags are read when the command runs,
    // not at registration; it must outlive the handler.
    manager.RegisterHandler(
        {ColumnsCommand, ColumnsCommand, [&manager](int32_t) { RunColumnsDialog(manager); }, {}});
    manager.RegisterHandler({TablePropertiesCommand,
                             TablePropertiesCommand,
                             [](int32_t) { RunTableProperties(); },
                             {}});
}

} // namespace vel
