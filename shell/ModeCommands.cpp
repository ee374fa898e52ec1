/*
 * Switches the editor's mode for commands 700 to 705 and builds the statistics box of command 600.
 * SetEditorMode works out the new mode from the command id and the mode in force, then writes it
 * to the manager and to the options of the current view. Format Brush formats go into the shared
 * FormatBrushState, which must be filled before the mode is switched on. Colouring is handed back
 * to the manager as commands 12500 and 12520. The statistics run separately: the document counts,
 * and the helpers here turn counts, file size and dates into text.
 */
#include "shell/ModeCommands.h"

#include "core/ConstTables.h"
#include "core/DateTime.h"
#include "core/FileFacts.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/DocumentStatistics.h"
#include "engine/model/Field.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/Events.h"
#include "shell/Idle.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Undo names of the colour modes applied at once.
constexpr uint8_t unHighlight = 11, unFontColor = 12;

// ---- the Format Brush's pick-up ----

bool SelectionReachesParagraphEnd(const TDoc& doc) {
    // One fragment that qualifies is enough. It does so by ending in a later paragraph than it
    // starts in, or by ending at or past its paragraph's character count: in a paragraph of 12
    // characters a selection from 3 to 12 qualifies, one from 3 to 11 does not.
    if (!doc.HasSelection()) return false;
    const TCompoundFragment& selection = *doc.Selection;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        const TDocRange& r = selection.GetItem(i);
        const TPar* end = doc.GetParagraph(r.End.Par);
        if (r.End.Par > r.Start.Par || (end && r.End.Offset >= end->CharCount())) return true;
    }
    return false;
}

// The rows of a selected block of cells, each with its selected cells in order.
void PickUpCells(TDoc& doc, TFormatBrushState& brush) {
    // Rows and kind are reset before the early return, so a brush picked up outside a block of
    // cells carries no cells from an earlier pick-up.
    brush.Rows.clear();
    brush.TableSelectionKind = 0;
    if (!doc.HasSelection() || !doc.IsCellBlockFragment(*doc.Selection)) return;
    brush.TableSelectionKind = static_cast<uint8_t>(doc.GetTableSelectionKind());
    // The split works on a copy, which leaves the user's selection as it is.
    TCompoundFragment cells(*doc.Selection);
    doc.SplitFragmentsAtCells(cells);
    std::vector<const TTableRow*> rows;
    for (int32_t k = 0; k < cells.GetCount(); ++k) {
        const TDocRange& r = cells.GetItem(k);
        const TTableRow* row = doc.GetTableRow(r.Start.Par);
        const int32_t cell = doc.GetCellIndex(r.Start.Par);
        if (!row || cell < 0 || cell >= row->CellCountClamped()) continue;
        // The index is taken before the row is added: adding may move the list.
        const size_t index =
            static_cast<size_t>(std::find(rows.begin(), rows.end(), row) - rows.begin());
        // A row's first selected cell brings the whole row format along, then the count restarts
        // at 0 so that the selected cells are packed from the front. With cells 2 and 3 of a
        // five-cell row selected, they land in Cells[0] and Cells[1] and CellCount ends at 2;
        // entries beyond the count are left over from the copy and must not be read as picked
        // cells.
        if (index == rows.size()) {
            rows.push_back(row);
            brush.Rows.push_back(row->Format);
            brush.Rows.back().CellCount = 0;
        }
        // This reference is taken after the row was added, since growing the vector would
        // invalidate an earlier one.
        TRowFormat& picked = brush.Rows[index];
        if (picked.CellCount < MAX_ROW_CELLS)
            picked.Cells[static_cast<size_t>(picked.CellCount++)] =
                row->Format.Cells[static_cast<size_t>(cell)];
    }
}

void PickUpFormats(TDoc& doc) {
    TFormatBrushState& brush = FormatBrushState();
    brush.CharFormat = doc.SelectionCharFormat;
    CopiedFormats().Font = true;
    brush.StyleName.clear();
    brush.ParFormat = doc.SelectionParFormat;
    // Structure is not a format the brush paints: style, outline level, list and level.
    for (int32_t word : {paStyle, paOutlineLevel, paList, paListLevel, paInTable})
        brush.ParFormat[word] = UNDEFINED_VALUE;
    // Paragraph formats are kept only when the selection takes in a paragraph's end. Part of a
    // paragraph, or a bare caret, leaves them all undefined, so just the character format is
    // picked up.
    if (!SelectionReachesParagraphEnd(doc)) brush.ParFormat = UndefinedParFormat;
    CopiedFormats().Paragraph = true;
    PickUpCells(doc, brush);
}

// 704 and 705 in the Format Brush mode leave the highlight or the font colour out of it.
void ExcludeFromBrush(TCommandManager& manager, int32_t id) {
    // Works one way: the word becomes undefined in the picked-up format, and a repeated command
    // finds it undefined and returns without a repaint. Picking up formats again brings it back.
    int32_t& word = FormatBrushState().CharFormat[id == 704 ? cfHighlight : cfColor];
    if (word == UNDEFINED_VALUE) return;
    word = UNDEFINED_VALUE;
    EditorHost().UpdateUI();
    manager.RepaintFormatControls();
}

// Choosing the mode already in force returns to normal. Two cases leave before any mode changes:
// 704 and 705 while the Format Brush is on, and the font colour when there is a document.
void SetEditorMode(TCommandManager& manager, int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (manager.MainFormMode == mmFormatBrush && (id == 704 || id == 705)) {
        ExcludeFromBrush(manager, id);
        return;
    }
    const uint8_t old = manager.MainFormMode;
    // The mode is the id's distance from 700, so 703 asks for mode 3; the mm constants must keep
    // in step with the command ids.
    const auto wanted = static_cast<uint8_t>(id - 700);
    // The font colour colours the selection, or with nothing selected what is typed next at
    // the caret, as in other word processors: a pen that silently recoloured each word
    // clicked later, until Esc, surprised users who only wanted coloured text.
    if (wanted == mmFontColor && old != mmFontColor && doc) {
        // The undo name is set before the command runs, so it is in place when the colour is
        // applied. Without a selection there is no text to recolour and no name is set.
        if (doc->HasSelection()) doc->UndoNameOverride = unFontColor;
        manager.Execute(12520);
        return;
    }
    const uint8_t mode = wanted == old ? uint8_t{mmNormal} : wanted;
    // The formats are taken from the selection as it stands now, before the mode is switched.
    // Without a document the brush keeps what it held.
    if (mode == mmFormatBrush && doc) PickUpFormats(*doc);
    manager.MainFormMode = mode;
    // Highlighting with a selection colours it at once, and the mode still stays on for further
    // text.
    if ((mode == mmHighlight || mode == mmFontColor) && doc && doc->HasSelection()) {
        doc->UndoNameOverride = mode == mmHighlight ? unHighlight : unFontColor;
        manager.Execute(mode == mmHighlight ? 12500 : 12520);
    }
    EditorHost().RequestCursorRefresh(); // the pointer takes the mode's shape
    // Without a document the mode is stored for the normal view.
    TViewRecord& slot = doc && doc->PrintPreview ? OptionsHolder().PreviewViewFlags
                                                 : OptionsHolder().NormalViewFlags;
    slot.MouseMode = mode;
    RequestInterfaceUpdate();
    // The format controls need a repaint only when the brush is entered or left: from normal to
    // highlight both sides are false and nothing is repainted.
    if ((old == mmFormatBrush) != (mode == mmFormatBrush)) manager.RepaintFormatControls();
}

// ---- statistics ----

std::string Spaced(int32_t n) {
    // A double holds every 32-bit integer exactly, so the cast loses no digits.
    return FormatIntegerSpaced(static_cast<double>(n));
}

// The order of the cases matters: a document never saved, or flagged as a safe copy, gets no
// number at all. After that an open file handle means the size was gathered with the statistics,
// and otherwise the file is looked up by name.
std::string FileSizeText(const TDoc& doc, const TDocStatistics& statistics) {
    if (doc.Flag(flNeverSaved) || doc.Flag(flSafeCopy)) return "(unsaved document)";
    int64_t size = 0;
    if (doc.Settings.DavevuVode)
        size = GetFileSizeByName(GetDataFolder(4) + "Davevu Vode.rtf");
    else if (doc.File.Handle >= 0)
        size = statistics.FileSize;
    else
        size = GetFileSizeByName(doc.FileName);
    // A negative size is shown as 0 bytes.
    return FormatIntegerSpaced(static_cast<double>(std::max<int64_t>(0, size))) + " bytes";
}

// "Created", then the modification, who saved last and the last printing, as they apply.
std::string DatesText(const TDoc& doc) {
    // A zero date counts as unset and drops its line, except for the creation date, which is
    // written in any case. The modification is also dropped when it equals the creation.
    const TDocProps& props = doc.Props;
    std::string text = "Created: " + FormatDateTimeShort(props.Created);
    if (props.Modified != 0 && props.Modified != props.Created)
        text += "\rModified: " + FormatDateTimeShort(props.Modified);
    if (!doc.Flag(flNeverSaved)) {
        // The author stands in when no last modifier is recorded; with both empty the line is left
        // out.
        const std::u16string& name =
            props.LastModifiedBy.empty() ? props.Author : props.LastModifiedBy;
        if (!name.empty()) text += "\rLast saved by: " + WideToUtf8(name);
    }
    if (props.LastPrinted != 0) text += "\rLast printed: " + FormatDateTimeShort(props.LastPrinted);
    return text;
}

} // namespace

// Counts first, then assembles the text line by line, with "\r" as the line break. The document is
// not const because counting and the selection tests go through its own state.
TStatisticsText DocumentStatisticsText(TDoc& doc) {
    TDocStatistics statistics;
    TStatisticsProgress progress;
    TEditorHost& host = EditorHost();
    // When a progress display is already running, the callbacks stay empty, so this count neither
    // restarts nor ends the one begun elsewhere.
    const bool showProgress = !host.ProgressRunning();
    if (showProgress) {
        progress.Begin = [&host](int32_t maximum, const std::string& text) {
            host.BeginProgress(maximum, text);
        };
        progress.Position = [&host](int32_t position) { host.SetProgress(position); };
        progress.End = [&host] { host.EndProgress(); };
    }
    doc.ComputeStatistics(statistics, &progress);

    TStatisticsText out;
    std::string& text = out.Text;
    if (doc.HasSelection())
        text += "Selected fragments: " + std::to_string(doc.Selection->GetCount()) + "\r";
    // The page count is listed only in view mode 0, the print layout.
    if (doc.ViewMode == 0) text += "Pages: " + Spaced(statistics.Pages) + "\r";
    // The format code is clamped to 0 to 6 before it indexes the names, so a code of 9 shows the
    // name at 6; a new format needs both a name in the table and a wider clamp.
    text += "Words: " + Spaced(statistics.Words) + "\rSentences: " + Spaced(statistics.Sentences) +
            "\rChar. (without spaces): " + Spaced(statistics.CharsWithoutSpaces) +
            "\rChar. (with spaces): " + Spaced(statistics.CharsWithSpaces) +
            "\rParagraphs: " + Spaced(statistics.Paragraphs) +
            "\rLines: " + Spaced(statistics.Lines) +
            "\rFootnotes: " + std::to_string(statistics.Footnotes) +
            "\rEndnotes: " + std::to_string(statistics.Endnotes) +
            "\rTables: " + std::to_string(statistics.Tables) +
            "\rPictures: " + std::to_string(statistics.Pictures) +
            "\r\r\rFile size: " + FileSizeText(doc, statistics) +
            "\rFormat: " + DocumentFormatNames[std::clamp(statistics.FormatCode, 0, 6)];
    text += "\r\r" + DatesText(doc);
    // A selection wins over an edited header or footer, so selected header text is captioned as a
    // selection.
    out.Caption = doc.HasSelection()       ? "Selection Statistics"
                  : doc.EditedHeaderFooter ? "Header/Footer Statistics"
                                           : "Document Statistics";
    return out;
}

// The mode handler holds the manager by reference, so the manager must outlive its registered
// handlers.
void RegisterModeCommands(TCommandManager& manager) {
    manager.RegisterHandler({600,
                             600,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 if (!doc) return;
                                 const TStatisticsText statistics = DocumentStatisticsText(*doc);
                                 PlaySoundEvent(evStatistics);
                                 // The caption travels through the shared MessageDlgInfo and has
                                 // to be set before the box is shown.
                                 MessageDlgInfo.Caption = statistics.Caption;
                                 ShowMessageBox(statistics.Text, mtPlain, ButtonBit(mbOK));
                             },
                             {}});
    manager.RegisterHandler({700, 705, [&manager](int32_t id) { SetEditorMode(manager, id); }, {}});
}

} // namespace vel
