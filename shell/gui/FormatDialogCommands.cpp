/*
 * Runs the commands that open formatting dialogs, together with the calculation, zoom, date,
 * horizontal line and window list commands. The usual path is to read the selection's state, let a
 * dialog edit a copy, and hand the result to the document as one operation. The font and paragraph
 * commands have a second path: in format brush mode they edit the shared brush and leave the
 * document alone. Handlers are bound to the command manager in RegisterFormatDialogCommands, and
 * the tabs command goes through the manager once more to reach the handler that takes a parameter.
 */
#include "shell/gui/FormatDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/DateTimeDlgs.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/KeyLayoutDlg.h"
#include "dialogs/gui/ParFrmt.h"
#include "dialogs/gui/PictFrmt.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/TabsFrmt.h"
#include "dialogs/gui/ZoomDlgs.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Calculator.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRequest.h"
#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "shell/Events.h"
#include "shell/Sounds.h"
#include "shell/gui/PageNumberCommands.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t FontFormatCommand = 12000;
constexpr int32_t ParagraphFormatCommand = 9000;
constexpr int32_t TabsCommand = 9280;
constexpr int32_t CalculateCommand = 4120;
constexpr int32_t ZoomDialogCommand = 6200;
constexpr int32_t DateTimeCommand = 3520;
constexpr int32_t FontScaleCommand = 12300;
constexpr int32_t PictureFormatCommand = 15000;
constexpr int32_t HorizontalLineFormatCommand = 15110;
constexpr int32_t InsertHorizontalLineCommand = 3590;
constexpr uint8_t HorizontalLineUndoName = 66;
constexpr int32_t DocumentTemplatesCommand = 643;
constexpr int32_t OtherWindowCommand = 90100;
const char* const DefaultHorizontalLineProps =
    "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";
constexpr uint8_t DetectExpressionMessage = 34;

// UNDEFINED_VALUE marks an attribute with no single value or no change. If every word holds it,
// there is nothing to apply.
bool AllUndefined(const int32_t* words, size_t count) {
    return std::all_of(words, words + count, [](int32_t w) { return w == UNDEFINED_VALUE; });
}

bool BrushOn(TCommandManager& manager) {
    return manager.MainFormMode == mmFormatBrush;
}

void RunFontFormat(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    const bool brush = BrushOn(manager);
    // A copy kept untouched while the dialog edits `format`; the difference between the two is
    // what gets applied.
    const TCharFormat current = brush ? FormatBrushState().CharFormat : doc->SelectionCharFormat;
    TCharFormat format = current;
    // The language is kept out of this dialog. It is cleared here and again after the subtraction,
    // so the operation cannot change it.
    format[cfLanguage] = UNDEFINED_VALUE;
    if (!EditFontFormat(format, brush ? kFormatModeUndefined : 0, brush ? 9100 : 9000)) return;
    if (brush) {
        // The brush takes the whole format, not a difference. Its palette item name is cleared
        // because the format may no longer match that item.
        FormatBrushState().CharFormat = format;
        FormatBrushState().PaletteItemName.clear();
        RequestInterfaceUpdate();
        manager.RepaintFormatControls();
        return;
    }
    // Only what changed is applied, so mixed values the user left alone stay mixed.
    SubtractCharFormat(format, current);
    format[cfLanguage] = UNDEFINED_VALUE;
    // Confirming without a change leaves no operation and so no empty undo step.
    if (AllUndefined(format.W.data(), format.W.size())) return;
    uint8_t flags = 0;
    doc->Perform(otFormatFont, {nullptr, nullptr, &flags, &format});
}

// The outline level of a heading comes from its style.
bool SelectionHasHeading(const TDoc& doc) {
    const int32_t style = doc.SelectionParFormat[paStyle];
    // A selection with mixed styles has no single style here and counts as not being a heading.
    if (!doc.Styles || style == UNDEFINED_VALUE) return false;
    const TStyle* s = doc.Styles->Get(style);
    return s && s->IsHeading();
}

TPageSetup CaretPageSetup(TDoc& doc) {
    TPageSetup setup;
    // If no section is found for the caret's paragraph, the dialog gets a default page setup.
    if (const TSection* section = doc.GetSectionOf(doc.Caret.Par)) setup = section->PageSetup;
    return setup;
}

void RunParagraphFormat(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    const bool brush = BrushOn(manager);
    const TParFormat current = brush ? FormatBrushState().ParFormat : doc->SelectionParFormat;
    TParFormat format = current;
    // The brush is tested first, so a heading in the selection does not matter while the brush is
    // being edited. Otherwise a heading fixes the outline level in the dialog.
    const uint8_t mode = brush ? 3 : (SelectionHasHeading(*doc) ? kParModeOutlineFixed : 0);
    if (!EditParagraphFormat(format, CaretPageSetup(*doc), mode, brush ? 10100 : 10000)) return;
    if (brush) {
        FormatBrushState().ParFormat = format;
        FormatBrushState().StyleName.clear();
        RequestInterfaceUpdate();
        manager.ForgetFormatBrushName();
        return;
    }
    // Same rule as for fonts: a selection with mixed indents keeps them if the user changed only
    // the spacing, because the untouched words become undefined.
    SubtractParFormat(format, current);
    if (AllUndefined(format.W.data(), format.W.size())) return;
    doc->Perform(otFormatParagraphs, {nullptr, nullptr, &format});
}

void RunTabs(int32_t preselected) {
    TDoc* doc = GetCommandDocument();
    TTabManager* tabs = TabManager();
    if (!doc || !tabs) return;
    TTabsDialogData data;
    data.DefaultTab = doc->DefaultTab;
    const int32_t table = doc->SelectionParFormat[paTabs];
    // -1 tells the dialog that the selected paragraphs do not share one tab table.
    data.TableIndex = table == UNDEFINED_VALUE ? -1 : table;
    const int32_t index = preselected == UNDEFINED_VALUE ? kNoPreselectedTab : preselected;
    const TTabsDialogData before = data;
    if (!EditTabStops(data, *tabs, index, 0)) return;
    // Nothing changed, so nothing is done. Mixed tabs are the exception: there the user's OK is
    // passed on even if the data is the same as before.
    if (data.DefaultTab == before.DefaultTab && data.TableIndex == before.TableIndex &&
        table != UNDEFINED_VALUE)
        return;
    // The default interval is sent only if it was edited; UNDEFINED_VALUE stands for no change, so
    // altering tab stops alone does not touch it.
    int32_t interval = data.DefaultTab == before.DefaultTab ? UNDEFINED_VALUE : data.DefaultTab;
    int32_t tableIndex = data.TableIndex;
    doc->Perform(otFormatTabs, {&interval, &tableIndex});
}

// The result goes on the clipboard as text, marked as a copy of part of a word so that a
// paste does not add spaces around it.
bool PutResultOnClipboard(const std::string& text) {
    TClipboardManager* clipboard = ClipboardManager();
    // Once the clipboard is open, Close is reached whether or not the data could be stored. A
    // return added in between would leave it open.
    if (!clipboard || !clipboard->Open(10000)) return false;
    const bool done =
        clipboard->SetText(text) && clipboard->SetClipboardData(CF_NON_WHOLE_WORDS, std::string());
    clipboard->Close();
    return done;
}

void RunCalculate(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    if (!doc->HasSelection()) {
        if (ShowOptionalMessage(OptionalMessages[DetectExpressionMessage].Text, mtConfirmation,
                                DetectExpressionMessage) != mrYes) {
            ShowInfoMessage("The \"calculate expression\" operation can only be applied to a "
                            "selection of text.\rMake a selection and try again.");
            return;
        }
        // CalculateExpression is given only the document, so the detection has to leave the
        // expression where the calculation will find it.
        if (!DetectExpression(*doc)) {
            ShowInfoMessage("Velmoran could not detect any calculable expression in this "
                            "document.\rPlease, select the desired expression manually and try "
                            "again.");
            return;
        }
    }
    const TCalculationResult result = CalculateExpression(*doc);
    if (!result.Ok) {
        if (!result.Message.empty()) ShowErrorMessage(result.Message);
        // The command is marked as failed even when there is no message to show.
        manager.CommandFailed = true;
        return;
    }
    if (!PutResultOnClipboard(result.Text)) {
        ShowErrorMessage("The result could not be put on the clipboard.");
        return;
    }
    PlaySoundEvent(evCalculate);
    RequestInterfaceUpdate();
}

// Every change runs the zoom command, so the document follows the dialog as it is used.
void RunZoomDialog(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    // The dialog starts from the document's present zoom and reports each choice through the
    // callback, so there is nothing left to apply after it closes.
    ShowZoomDialog({doc->Zoom, doc->ZoomMode}, doc->ViewMode, [&manager](TZoomChoice choice) {
        manager.ExecuteWithParam(cmZoom, TZoomParam{static_cast<uint16_t>(choice.Percent),
                                                    static_cast<uint8_t>(choice.Mode)});
    });
}

// The chosen format goes in at the caret in the language chosen in the dialog.
void RunDateTime() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    uint32_t language = 0;
    if (!ShowDateTimeDialog(language)) return;
    // The dialog hands back only the language. The chosen format is read from the settings, where
    // it is stored per language as the last one used.
    InsertDateTimeFormat(*doc, language, Options().DateTime.GetLangInfo(language).LastDateFmt);
}

// Proportional font scaling: every size of the selection times the percentage.
void RunFontScale() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    int32_t percent = 100;
    if (!AskFontScale(percent)) return;
    int32_t attribute = cfSize;
    // The operation takes a percentage as a step raised by 2000, so 150 percent is sent as 2150.
    int32_t step = percent + 2000;
    doc->Perform(otChangeCharAttribute, {nullptr, nullptr, &attribute, &step});
}

// The width a horizontal line may take: the widest text width of the sections the selection
// starts in, else that of the caret's page.
int32_t AvailableLineWidth(TDoc& doc) {
    // Page width less both side margins: 12240 - 1800 - 1800 leaves 8640.
    auto textWidth = [](const TPageSetup& setup) {
        return setup[psWidth] - setup[psLeft] - setup[psRight];
    };
    int32_t width = 0;
    if (doc.HasSelection()) {
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            if (const TSection* group =
                    doc.GetSectionGroupStart(doc.Selection->GetItem(i).Start.Par))
                width = std::max(width, textWidth(group->PageSetup));
    } else {
        TPageSetup setup;
        doc.GetCaretPageSetup(setup);
        width = textWidth(setup);
    }
    // Margins that together exceed the page would give a negative width; 0 is returned instead.
    return std::max(0, width);
}

void RunObjectFormat(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    const bool pictures = id == PictureFormatCommand;
    std::vector<TDocObject*> objects;
    // 1 collects pictures and 2 horizontal lines.
    doc->CollectSelectedObjects(&objects, nullptr, pictures ? 1 : 2);
    if (objects.empty()) return;
    if (TDocObject* atCaret = doc->GetObjectAt(doc->Caret)) {
        auto it = std::find(objects.begin(), objects.end(), atCaret);
        // Moves the object at the caret to the front and keeps the order of the rest: A, B, C with
        // the caret at C becomes C, A, B. This has to happen before `formats` is built, because
        // the two lists match by index and the first entry is the one the line dialog edits.
        if (it != objects.end()) std::rotate(objects.begin(), it, it + 1);
    }
    std::vector<TDocObjFormatParams> formats;
    for (const TDocObject* object : objects)
        formats.push_back(object->Params);
    if (pictures) {
        if (!EditPictureFormat(objects, formats)) return;
    } else {
        if (!EditHorizontalLine(formats.front(), AvailableLineWidth(*doc))) return;
        SetHorizontalRuleDefaults(formats.front());
        // The line dialog edits one set of values, which then replaces that of each selected line.
        // Pictures keep an entry each.
        for (TDocObjFormatParams& f : formats)
            f = formats.front();
        doc->UndoNameOverride = HorizontalLineUndoName;
    }
    doc->Perform(otFormatObjects, {&formats, &objects});
    // 255 means no override. It is reset right after the operation so that the next one does not
    // inherit the horizontal line's name.
    doc->UndoNameOverride = 255;
}

// A new horizontal line in the default formatting, after the dialog unless the user turned it
// off; it is pasted as RTF, on a paragraph of its own.
void RunInsertHorizontalLine() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    const std::string& stored = Options().Internal.HRProps;
    TDocObjFormatParams params;
    // The rule property is added to the stored text as well as to the default, so the picture is
    // marked as a horizontal line either way.
    params.ParsePicProps((stored.empty() ? std::string(DefaultHorizontalLineProps) : stored) +
                         "{\\sp{\\sn fHorizRule}{\\sv 1}}");
    SetHorizontalRuleDefaults(params);
    // The dialog is not opened if the user's option leaves it out; the line then goes in with the
    // stored formatting.
    if (!(Options().Internal.InternalFlags & kOmitHorizontalLineDialogBit) &&
        !EditHorizontalLine(params, AvailableLineWidth(*doc)))
        return;
    std::string prefix, suffix;
    if (!doc->HasSelection()) {
        const TPar* p = doc->GetParagraph(doc->Caret.Par);
        // Paragraph marks are added only where text would share the line's paragraph. In "abc",
        // which counts 4 with its mark, offset 1 gets both parts, offset 0 only the suffix and
        // offset 3 only the prefix; an empty paragraph gets neither. A selection adds no marks.
        if (doc->Caret.Offset > 0) prefix = "\\par ";
        if (p && doc->Caret.Offset < p->CharCount() - 1) suffix = "\\par \\par ";
    }
    TMemory rtf;
    rtf.AppendString("{\\rtf1\\ansi" + prefix + "{\\pict{\\*\\picprop" + params.GetShapePropsRtf() +
                     "}}" + suffix + "}");
    TPasteData paste;
    paste.Kind = pkMemory;
    paste.Command = pmPaste;
    // The request only points at the RTF buffer, so the buffer must live until Perform has
    // returned.
    paste.Data = &rtf;
    // Pasted as a clip is: the reader brings no final paragraph mark of its own, so the line
    // is followed by exactly the paragraphs the text above asks for.
    const TClipInsertionScope asClip;
    doc->UndoNameOverride = HorizontalLineUndoName;
    doc->Perform(otPaste, {&paste});
    doc->UndoNameOverride = 255;
}

// The window list beyond the nine numbered windows of the Window menu.
void RunOtherWindow() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    // The dialog returns a plain pointer, so the dispatcher is asked whether it still has that
    // document before the pointer is used.
    if (TDoc* doc = ChooseDocumentWindow("Activate Document", nullptr, OtherWindowCommand))
        if (dispatcher->HasDocument(doc)) dispatcher->WindowHost().ActivateWindow(*doc);
}

} // namespace

// Several handlers keep a reference to the manager, which is sound because the manager holds these
// handlers itself.
void RegisterFormatDialogCommands(TCommandManager& manager) {
    manager.RegisterHandler({FontFormatCommand,
                             FontFormatCommand,
                             [&manager](int32_t) { RunFontFormat(manager); },
                             {}});
    manager.RegisterHandler({ParagraphFormatCommand,
                             ParagraphFormatCommand,
                             [&manager](int32_t) { RunParagraphFormat(manager); },
                             {}});
    manager.RegisterHandler({TabsCommand,
                             TabsCommand,
                             [&manager](int32_t) { manager.ExecuteWithParam(cmTabs, TTabParam{}); },
                             {}});
    manager.RegisterHandler(
        {CalculateCommand, CalculateCommand, [&manager](int32_t) { RunCalculate(manager); }, {}});
    manager.RegisterHandler({ZoomDialogCommand,
                             ZoomDialogCommand,
                             [&manager](int32_t) { RunZoomDialog(manager); },
                             {}});
    manager.RegisterHandler({DateTimeCommand, DateTimeCommand, [](int32_t) { RunDateTime(); }, {}});
    // Converting between keyboard layouts lets the user confirm the two layouts first.
    SetKeyLayoutChooser(ChooseKeyLayouts);
    RegisterPageNumberCommands(manager);
    manager.RegisterHandler(
        {FontScaleCommand, FontScaleCommand, [](int32_t) { RunFontScale(); }, {}});
    for (int32_t id : {PictureFormatCommand, HorizontalLineFormatCommand})
        manager.RegisterHandler({id, id, [](int32_t i) { RunObjectFormat(i); }, {}});
    manager.RegisterHandler({InsertHorizontalLineCommand,
                             InsertHorizontalLineCommand,
                             [](int32_t) { RunInsertHorizontalLine(); },
                             {}});
    manager.RegisterHandler(
        {DocumentTemplatesCommand,
         DocumentTemplatesCommand,
         [](int32_t) { EditDocumentTemplates(Options().General.DefDocTemplates); },
         {}});
    manager.RegisterHandler(
        {OtherWindowCommand, OtherWindowCommand, [](int32_t) { RunOtherWindow(); }, {}});
    manager.RegisterHandler({cmTabs, cmTabs, {}, [](int32_t, const std::any& param) {
                                 // This form of any_cast throws on any other type, so whoever runs
                                 // cmTabs must pass a TTabParam.
                                 RunTabs(std::any_cast<const TTabParam&>(param).Position);
                             }});
}

} // namespace vel
