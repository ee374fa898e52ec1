/*
 * Handles the commands that carry a value: keyboard layout conversion, picture insertion, style by
 * name, cell shading and outline level. RunParamCommand unpacks the std::any for each id and
 * passes it to a routine that fills a request and performs one kind of operation. The plain
 * commands 3600 and 3605 build a picture folder parameter and re-enter through the manager.
 * Requests and values are passed to Perform by address, so they are locals that live until it
 * returns.
 */
#include "shell/ParamCommands.h"

#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRequest.h"
#include "engine/ops/TableFormat.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/ops/UndoSteps.h"
#include "engine/writers/Save.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/FileCommandDialogs.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace vel {

namespace {

constexpr int32_t InsertPictureCommand = 3600;
constexpr int32_t ClipartGalleryCommand = 3605;
constexpr uint8_t AbsentStyleMessage = 9; // the optional message's index
const char* const BlankStyleNameMessage = "Style name cannot be blank.";
const char* const ControlCharacterStyleNameMessage =
    "A style name cannot contain control characters.";

// ---- 204000 ----

void ConvertKeyboardLayout(TDoc& doc, const TLayoutConversionParam& param) {
    TConvertTextRequest request;
    request.LayoutMode = param.Kind;
    request.SourceLayout = param.Source;
    request.TargetLayout = param.Target;
    uint8_t kind = ckKeyboardLayout;
    uint16_t flags = kConvertRestoreSelection;
    // Works on the current selection; the flag asks for the selection to be restored after the
    // conversion.
    doc.Perform(otConvertText, {doc.Selection, nullptr, &kind, &flags, &request});
}

// ---- 204500 ----

std::string PicturesFolder() {
    // An unset or empty HOME gives an empty folder, as does a missing Pictures folder;
    // InsertPictures then sets no starting folder of its own.
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    std::error_code error;
    const std::string folder = std::string(home) + "/Pictures/";
    // The overload with an error code reports failure by its result instead of throwing.
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}

void InsertPictures(TDoc& doc, const TPictureFolderParam& param) {
    TFileDialogRequest request;
    request.Kind = fdOpenPicture;
    request.MultiSelect = true;
    request.InitialDir = param.Folder.empty() ? PicturesFolder() : param.Folder;
    // The dialog is given the folder with a closing slash. An empty string is left empty, since
    // adding one would turn it into the root folder.
    if (!request.InitialDir.empty() && request.InitialDir.back() != '/') request.InitialDir += '/';
    if (!FileDialogs().Run(request)) return;
    // Every picture chosen goes in at the caret, in order; together they are one undo step.
    int32_t inserted = 0;
    for (const std::string& file : request.Files) {
        TPasteData paste;
        paste.Kind = pkFile;
        paste.Command = pmPaste;
        paste.FileName = file;
        const uint32_t serial = doc.GetLastOperationSerial();
        doc.Perform(otPaste, {&paste});
        // An unchanged serial means the paste made no operation, so there is nothing to join, and
        // the next file is tried.
        if (doc.GetLastOperationSerial() == serial) continue;
        // The first successful paste stays on its own and later ones join it. If the second of
        // three files fails, the third still joins the first; joining the first would tie it to
        // whatever the user did before.
        if (inserted++ > 0) JoinToPrevious(doc, doc.GetLastOperationSerial());
    }
}

// 3605: Insert Picture in the Clip Library's "Images" folder, made when it is missing. A folder
// that cannot be made (the library on a drive that is gone) is reported, and the dialog opens
// where it would otherwise.
void OpenClipartGallery(TCommandManager& manager) {
    TPictureFolderParam param;
    const std::string folder = GetClipLibraryFolder() + "Images";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Tested separately because create_directories also returns false when the folder already
    // exists.
    if (std::filesystem::is_directory(folder, error))
        param.Folder = folder;
    else
        ShowErrorMessage("The folder \"" + folder + "\" cannot be made" +
                         (error ? ": " + error.message() + "." : "."));
    manager.ExecuteWithParam(cmInsertPictures, param);
}

// ---- 209050 ----

// The style made from the selection, appended to a copy of the document's sheet: its
// formats are the selection's, based on the current style.
std::unique_ptr<TStyleList> SheetWithStyleFromSelection(TDoc& doc, const std::string& name,
                                                        int32_t current, int32_t& index) {
    // Only the copy is changed here; the document's own sheet stays as it is until the operation
    // takes the new list.
    auto styles = std::make_unique<TStyleList>(&doc);
    styles->Assign(*doc.Styles);
    // Taken before the style is added, so it is the index the style will get: a sheet of 12 styles
    // gives 12.
    index = styles->Count();
    auto style = std::make_unique<TStyle>(styles.get());
    style->Name = name;
    style->DisplayName = name;
    style->CharFormat = doc.SelectionCharFormat;
    style->ParFormat = doc.SelectionParFormat;
    // The selection's format names the current style, so the word is pointed at the new style
    // itself.
    style->ParFormat[paStyle] = index;
    // Being in a table belongs to the place of the selected text, so it is kept out of the style.
    style->ParFormat[paInTable] = UNDEFINED_VALUE;
    style->BaseStyle = current;
    // The next style follows the base's rule: a base that is followed by itself gives a
    // style followed by itself.
    const TStyle* base = styles->Get(current);
    // If base 3 is followed by 0, the new style is followed by 0 too; if base 3 is followed by 3,
    // or there is no base, the new style follows itself.
    style->NextStyle = base && base->NextStyle != current ? base->NextStyle : index;
    styles->Add(std::move(style));
    if (StyleManager()) StyleManager()->IdentifyBuiltInStyles(*styles);
    return styles;
}

void TakeStyleIntoFormatBrush(TCommandManager& manager, const std::string& name) {
    TFormatBrushState& brush = FormatBrushState();
    // Both formats are emptied so that the brush holds the style's name alone, not values left
    // from earlier use.
    brush.ParFormat = UndefinedParFormat;
    brush.CharFormat = UndefinedCharFormat;
    brush.StyleName = name;
    brush.PaletteItemName.clear();
    manager.RepaintFormatControls();
    RequestInterfaceUpdate();
}

void ApplyStyleByName(TCommandManager& manager, TDoc& doc, const std::string& name) {
    if (!doc.Styles) return;
    const bool brush = manager.MainFormMode == mmFormatBrush;
    const int32_t word = doc.SelectionParFormat[paStyle];
    // An undefined style word, as with paragraphs of different styles, becomes -1, meaning no
    // current style.
    const int32_t current = word == UNDEFINED_VALUE ? -1 : word;
    auto info = std::make_unique<TFormatStyleListInfo>();
    int32_t style = current;
    // Only the brush accepts an empty name: the lookup is skipped and the brush is left without a
    // style. A name made of spaces still fails below.
    if (!brush || !name.empty()) {
        if (name.find_first_not_of(' ') == std::string::npos) {
            ShowInfoMessage(BlankStyleNameMessage);
            return;
        }
        if (!IsAcceptableStyleName(name)) {
            ShowInfoMessage(ControlCharacterStyleNameMessage);
            return;
        }
        // The display name wins over the internal name when the two would find different styles.
        int32_t found = doc.Styles->IndexOfDisplayName(name);
        if (found < 0) found = doc.Styles->IndexOfName(name);
        if (found < 0) {
            if (ShowOptionalMessage(AbsentStyleQuestion(name), mtConfirmation,
                                    AbsentStyleMessage) != mrYes)
                return;
            // Besides returning the enlarged sheet, the call sets found to the index of the new
            // style.
            info->NewStyles = SheetWithStyleFromSelection(doc, name, current, found);
        }
        style = found;
    }
    if (brush) {
        TakeStyleIntoFormatBrush(manager, name);
        // With -1 no existing style is passed on, so in brush mode the operation below runs only
        // when a new style has to be added to the document.
        style = -1;
    }
    info->UpdateStyle = style;
    // Nothing to add and nothing to apply, so no operation is made.
    if (!info->NewStyles && style < 0) return;
    doc.Perform(otFormatStyleList, {doc.Selection, nullptr, &info});
    // The document may now hold the new list, so the built-in styles are identified again on it.
    if (StyleManager()) StyleManager()->IdentifyBuiltInStyles(*doc.Styles);
}

// ---- 215100 ----

void ShadeCells(TDoc& doc, int32_t colour) {
    TDocRange table;
    const std::vector<TTableRow*>* all = doc.GetCurrentTableRows(table);
    if (!all) return;
    std::set<std::pair<const TTableRow*, int32_t>> cells;
    // Cells are keyed by row pointer and cell index, so duplicates fall together. Row-end
    // paragraphs belong to no cell and are left out.
    for (int32_t p : doc.GetSelectedCellStarts())
        if (!doc.IsRowEndParagraph(p)) cells.insert({doc.GetTableRow(p), doc.GetCellIndex(p)});
    TRowFormatRequest request;
    request.TableParagraph = table.Start.Par;
    for (TTableRow* row : *all) {
        // The row's own format stays unchanged; the edited copy goes into the request for the
        // operation to apply.
        TRowFormat format = row->Format;
        bool touched = false;
        for (int32_t c = 0; c < row->CellCountClamped(); ++c)
            if (cells.count({row, c})) {
                format.Cells[static_cast<size_t>(c)].Shading = colour;
                touched = true;
            }
        // Rows and Formats run in parallel, so both are filled together or not at all. With one
        // cell selected in each of two rows of a five-row table, the request holds two entries.
        if (!touched) continue;
        request.Rows.push_back(row);
        request.Formats.push_back(format);
    }
    if (!request.Rows.empty()) doc.Perform(otFormatRows, {&request});
}

// Casting to a reference throws std::bad_any_cast if the parameter has another type, so a sender
// must pass exactly the type that the id's case names.
void RunParamCommand(TCommandManager& manager, int32_t id, const std::any& param) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    doc.EndOvertypeMulSelection();
    switch (id) {
    case cmConvertKeyboardLayout:
        ConvertKeyboardLayout(doc, std::any_cast<const TLayoutConversionParam&>(param));
        break;
    case cmInsertPictures:
        InsertPictures(doc, std::any_cast<const TPictureFolderParam&>(param));
        break;
    case cmStyleByName:
        ApplyStyleByName(manager, doc, std::any_cast<const TStyleNameParam&>(param).Name);
        break;
    case cmCellShading:
        ShadeCells(doc, std::any_cast<const TColorParam&>(param).Color);
        break;
    case cmOutlineLevel: {
        int32_t level = std::any_cast<const TOutlineLevelParam&>(param).Level;
        doc.Perform(otSetOutlineLevels, {doc.Selection, &level});
        break;
    }
    default:
        break;
    }
    RequestInterfaceUpdate();
}

} // namespace

bool IsAcceptableStyleName(const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 and count as a
    // control character. As unsigned it is 195 and passes.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

std::string AbsentStyleQuestion(const std::string& name) {
    // The name goes in as text, never as a format.
    return "Style with name \"" + name +
           "\" is absent from the document style list.\rAdd as new style to the document style "
           "list using the formatting of the selected text?";
}

void RegisterParamCommands(TCommandManager& manager) {
    // The manager is captured by reference, so it has to outlive the handlers registered here.
    // These ids fill the fourth slot, which takes a parameter; the two plain commands below fill
    // the third, which takes only the id.
    auto run = [&manager](int32_t id, const std::any& param) {
        RunParamCommand(manager, id, param);
    };
    for (int32_t id :
         {cmConvertKeyboardLayout, cmInsertPictures, cmStyleByName, cmCellShading, cmOutlineLevel})
        manager.RegisterHandler({id, id, {}, run});
    // The empty folder makes InsertPictures fall back to the Pictures folder.
    manager.RegisterHandler(
        {InsertPictureCommand,
         InsertPictureCommand,
         [&manager](int32_t) { manager.ExecuteWithParam(cmInsertPictures, TPictureFolderParam{}); },
         {}});
    manager.RegisterHandler({ClipartGalleryCommand,
                             ClipartGalleryCommand,
                             [&manager](int32_t) { OpenClipartGallery(manager); },
                             {}});
}

} // namespace vel
