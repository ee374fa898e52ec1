/*
 * Supplies what the toolbar drop-downs show and carries out what is chosen in them: colours,
 * underline kinds, list galleries, column presets, dates and times, keyboard layout pairs and
 * quick tables. The colour and underline functions check for format-brush mode, in which the
 * brush's format stands in for the document or the remembered options. Choices that change the
 * document go through the command manager, except column presets, which are applied to the
 * document directly. The functions near the end work from plain numbers and fit the entries into
 * columns on the screen.
 */
#include "shell/ToolbarDropDowns.h"

#include "core/DateFormats.h"
#include "core/DateTime.h"
#include "core/NumberFormat.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/ColumnLayouts.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListGallery.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "platform/text/SymbolFontChars.h"
#include "shell/ListCommands.h"
#include "ui/FontManager.h"
#include "ui/LangManager.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace vel {

namespace {

constexpr uint32_t NoColor = 0x80000000u;

// The shading the selected cells share (the caret's cell without a selection); cells a
// vertical merge covers are skipped; NoColor when they differ or outside a table.
uint32_t CommonCellShading(const TDoc& doc) {
    // Remains the answer when no cell is counted, as outside a table.
    uint32_t common = NoColor;
    bool first = true;
    for (int32_t p : doc.GetSelectedCellStarts()) {
        if (doc.IsRowEndParagraph(p)) continue;
        const TTableRow* row = doc.GetTableRow(p);
        const int32_t c = doc.GetCellIndex(p);
        // Also guards the index into Cells below: a paragraph outside a row or past the row's cell
        // count is passed over.
        if (!row || c < 0 || c >= row->CellCountClamped()) continue;
        const TCellRecord& cell = row->Format.Cells[static_cast<size_t>(c)];
        if (cell.Merged && !cell.MergeFirst) continue;
        const auto shading = static_cast<uint32_t>(cell.Shading);
        // A flag marks the first cell, not a comparison of common with NoColor, so the result does
        // not depend on which values a shading can take.
        if (first)
            common = shading, first = false;
        else if (shading != common)
            return NoColor;
    }
    return common;
}

// Turns the undefined marker of a format entry into NoColor, the setup's value for "no single
// colour to mark".
uint32_t Defined(int32_t value) {
    return value == UNDEFINED_VALUE ? NoColor : static_cast<uint32_t>(value);
}

} // namespace

// These are the commands that ColorDropDownSetup and ColorChosen handle in their switches; the
// three lists must stay in step.
bool IsColorDropDownCommand(int32_t command) {
    return command == 704 || command == 705 || command == 12150 || command == 16180;
}

// Commands 704 and 705 mark the colour last chosen, kept in the options, and not the colour of the
// selection; 12150 and 16180 read the document. Cell shading has no brush case. Any other command
// gets the default setup.
TColorDropDownSetup ColorDropDownSetup(int32_t command) {
    TColorDropDownSetup setup;
    const TCommandManager& manager = GetCommandManager();
    const bool brush = manager.MainFormMode == mmFormatBrush;
    const TCharFormat& brushFormat = FormatBrushState().CharFormat;
    const TDoc* doc = GetActiveDocument();
    switch (command) {
    case 704:
        setup.Caption = "(None)";
        setup.Selected = brush ? Defined(brushFormat[cfHighlight])
                               : static_cast<uint32_t>(Options().Internal.HiliteCol);
        break;
    case 705:
        setup.Caption = "Auto";
        setup.WindowSwatch = false;
        setup.Selected = brush ? Defined(brushFormat[cfColor])
                               : static_cast<uint32_t>(Options().Internal.FontCol);
        break;
    case 16180:
        setup.Caption = "(None)";
        setup.Selected = doc ? CommonCellShading(*doc) : NoColor;
        break;
    case 12150:
        setup.Caption = "Auto";
        setup.WindowSwatch = false;
        setup.Selected = brush ? Defined(brushFormat[cfUnderlineColor])
                         : doc ? Defined(doc->SelectionCharFormat[cfUnderlineColor])
                               : NoColor;
        break;
    default:
        break;
    }
    return setup;
}

// In brush mode the highlight, font and underline colours change only the brush's format and
// repaint the controls; the document is left alone. Cell shading goes to the document in either
// mode.
void ColorChosen(TCommandManager& manager, int32_t command, int32_t color) {
    const bool brush = manager.MainFormMode == mmFormatBrush;
    TCharFormat& brushFormat = FormatBrushState().CharFormat;
    switch (command) {
    case 12150:
        if (brush) {
            brushFormat[cfUnderlineColor] = color;
            // A colour on the brush would not show without an underline, so kind 1 comes with it
            // when the brush has none or an undefined one. The automatic colour adds no underline.
            if (color != AUTOMATIC_COLOR &&
                (brushFormat[cfUnderline] == 0 || brushFormat[cfUnderline] == UNDEFINED_VALUE))
                brushFormat[cfUnderline] = 1;
            manager.RepaintFormatControls();
            return;
        }
        manager.ExecuteWithParam(cmUnderlineColor, TColorParam{color});
        // A colour for text still to be typed, or for text without an underline: the
        // colour would not show, so a single underline comes with it.
        if (TDoc* doc = GetActiveDocument();
            doc && !doc->HasSelection() && doc->SelectionCharFormat[cfUnderline] == 0)
            manager.ExecuteWithParam(cmUnderlineKind, TUnderlineKindParam{1});
        return;
    case 16180:
        manager.ExecuteWithParam(cmCellShading, TColorParam{color});
        return;
    case 704:
    case 705: {
        const bool highlight = command == 704;
        if (brush) {
            brushFormat[highlight ? cfHighlight : cfColor] = color;
            manager.RepaintFormatControls();
            return;
        }
        (highlight ? Options().Internal.HiliteCol : Options().Internal.FontCol) = color;
        manager.RepaintFormatControls();
        // The colour is already in the options here, which matters because Execute is given only a
        // command number. Outside the matching mode the drop-down's own command runs; when the
        // mode is already on, the command is not run again, and a selection, if there is one, gets
        // the colour through 12500 or 12520.
        const uint8_t mode = highlight ? mmHighlight : mmFontColor;
        if (manager.MainFormMode != mode)
            manager.Execute(command);
        else if (TDoc* doc = GetActiveDocument(); doc && doc->HasSelection())
            manager.Execute(highlight ? 12500 : 12520);
        return;
    }
    default:
        return;
    }
}

// The answer is -1 both without a document and when the kind is undefined; 0 is a real answer, no
// underline.
int32_t CurrentUnderlineKind(const TCommandManager& manager) {
    if (manager.MainFormMode == mmFormatBrush) {
        const int32_t kind = FormatBrushState().CharFormat[cfUnderline];
        return kind == UNDEFINED_VALUE ? -1 : kind;
    }
    const TDoc* doc = GetActiveDocument();
    if (!doc) return -1;
    const int32_t kind = doc->SelectionCharFormat[cfUnderline];
    return kind == UNDEFINED_VALUE ? -1 : kind;
}

bool IsGalleryCommand(int32_t command) {
    return command >= 9320 && command <= 9322;
}

// Finds the gallery entry equal to the list at the selection, the first one if several match. The
// command's distance from 9320 is the gallery kind, so 9321 reads kind 1; the range check before
// it keeps the kind within 0 to 2. The answer is -1 when there is no list or it is not in the
// gallery.
int32_t CurrentGalleryEntry(int32_t command) {
    const TDoc* doc = GetActiveDocument();
    if (!doc || !IsGalleryCommand(command)) return -1;
    const TAutoList* current = ListOfFormat(*doc, doc->SelectionParFormat);
    if (!current) return -1;
    const std::vector<const TAutoList*>& entries = ListGalleryKind(command - 9320);
    for (size_t i = 0; i < entries.size(); ++i)
        if (current->SameAs(*entries[i], 0)) return static_cast<int32_t>(i);
    return -1;
}

namespace {

// A literal character of a level's label as the gallery shows it in its own font: a bullet of
// a symbol face as the character it stands for, or as a plain bullet when the face is not known.
char16_t ShownLabelChar(const TListLevel& level, char16_t c) {
    if (c < 0xE000 || c > 0xF8FF) return c;
    const TFontManager* fonts = FontManager();
    const TRegFont* font = fonts ? fonts->GetRegFont(level.CharFormat[cfFont]) : nullptr;
    char16_t standIn = 0;
    if (font)
        standIn = PrivateUseStandIn(font->GetName(), c);
    else if (c >= 0xF020 && c <= 0xF0FF)
        standIn = u'\u2022';
    return standIn ? standIn : c;
}

// Builds the label of a list's first item. A character of 0 to 8 in LevelText is the index of a
// level whose number goes there, and a higher one is literal text. Each number is written as the
// first in its level's format: level 0, ".", level 1 gives "1.1" when both formats write one as
// "1".
std::u16string LevelLabel(const TAutoList& list, const TListLevel& level, const TDoc* doc) {
    std::u16string text = level.TextBefore;
    for (char16_t c : level.LevelText) {
        if (c > 8) {
            text += ShownLabelChar(level, c);
            continue;
        }
        const int32_t format = list.UsedLevel(c).NumberFormat;
        if (doc) {
            text += doc->FormatListNumber(-1, 1, format);
        } else {
            // Without a document only formats 0 to 4 can be written out; any other shows a plain
            // "1".
            const std::string number = format >= 0 && format <= 4 ? FormatNoteNumber(1, format)
                                                                   : std::string("1");
            text += std::u16string(number.begin(), number.end());
        }
    }
    text += level.TextAfter;
    const size_t first = text.find_first_not_of(u" \t");
    // A label of nothing but blanks ends here, because substr throws when its start is npos.
    if (first == std::u16string::npos) return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

} // namespace

std::u16string ListGalleryLevelLabel(const TAutoList& list, int32_t level, const TDoc* doc) {
    return LevelLabel(list, list.UsedLevel(level), doc);
}

std::u16string ListGalleryCaption(const TAutoList& list, const TDoc* doc) {
    if (list.IsSingleLevel()) return LevelLabel(list, list.UsedLevel(0), doc);
    std::u16string out;
    // A list of several levels is shown by its first three: labels "1.", "a)" and "i)" give "1.  /
    // a)  /  i)".
    for (int32_t i = 0; i < 3; ++i) {
        if (i) out += u"  /  ";
        out += LevelLabel(list, list.UsedLevel(i), doc);
    }
    return out;
}

void ChooseGalleryEntry(TCommandManager& manager, int32_t command, int32_t index) {
    if (!IsGalleryCommand(command)) return;
    // Execute takes no index, so the choice travels through ChosenGalleryIndex, and sfGalleryList
    // is set only while the command runs. Both must be in place before Execute; afterwards the
    // earlier index returns and the flag is cleared, so a later run of the same command does not
    // reuse this choice.
    const int32_t saved = std::exchange(ChosenGalleryIndex(), index);
    manager.StateFlags |= sfGalleryList;
    manager.Execute(command);
    manager.StateFlags &= ~sfGalleryList;
    ChosenGalleryIndex() = saved;
}

bool ApplyColumnPreset(int32_t preset) {
    TDoc* doc = GetActiveDocument();
    if (!doc || preset < 0 || preset >= COLUMN_PRESETS) return false;
    doc->SetViewMode(0);
    std::vector<std::pair<std::string, int32_t>> scopes;
    int32_t scope = 0;
    // Only the scope that comes back preselected is used; no list is shown here for the user to
    // pick from.
    doc->FillApplyToList(1, scopes, scope);
    TPageSetup setup;
    doc->GetCaretPageSetup(setup);
    // "Left" and "Right" follow the text width at the caret.
    ComputeColumnPresets(setup);
    TSectionSettings settings;
    settings.Kind = TSectionSettings::SectionFormatKind;
    // Must be read after ComputeColumnPresets, which has just worked the presets out for this page
    // setup. The check at the top keeps the index within the table.
    settings.Format = ColumnPresets()[static_cast<size_t>(preset)];
    settings.Format[sfBreakType] = 255; // each section keeps its own break
    TSectionFormat current;
    doc->GetSelectionSectionFormat(current);
    // A preset changes the columns but keeps the line between them as it is; when the selection
    // has no one value for it, the preset's own stands.
    if (current[sfLineBetween] != UNDEFINED_VALUE)
        settings.Format[sfLineBetween] = current[sfLineBetween];
    doc->ApplySectionSettingsToScope(scope, nullptr, settings);
    return true;
}

// The items are the formats of the typing language, written out with the current time. The item
// number is 4260 plus the format's index, so index 3 gives 4263, and the language's default format
// is marked.
std::vector<TDateTimeItem> DateTimeDropDownItems(int32_t command) {
    std::vector<TDateTimeItem> items;
    const TDoc* doc = GetActiveDocument();
    if (!doc || (command != 3540 && command != 3560)) return items;
    const auto language = static_cast<uint32_t>(doc->GetTypingLanguage());
    TLangDateTimeFormatInfo& info = Options().DateTime.GetLangInfo(language);
    const bool dates = command == 3540;
    const int32_t standard = dates ? info.DefDateFmt : info.DefTimeFmt;
    // Taken once before the loop, so that all items show the same moment.
    const TDateTime now = DocumentTimeNow();
    for (const TFormatListItem& format : info.GetFormatList(dates ? 1 : 2))
        items.push_back({FormatDateTimeWithLocale(format.Text, language, now), 4260 + format.Index,
                         format.Index == standard});
    return items;
}

// Lists every ordered pair of two different layouts, so 3 layouts give 6 items; fewer than two
// layouts give none.
std::vector<TLayoutPairItem> KeyboardLayoutPairs(const TLayoutManager& layouts) {
    std::vector<TLayoutPairItem> items;
    const std::vector<TLayout>& list = layouts.Layouts();
    const auto count = static_cast<int32_t>(list.size());
    if (count < 2) return items;
    // The clamp keeps an active index outside the list, such as -1, from leading to a pair that
    // does not exist.
    const int32_t active = std::clamp(layouts.ActiveIndex(), 0, count - 1);
    // The default pair goes from the active layout to the one before it, wrapping at the start:
    // with 3 layouts and 0 active it is 0 to 2.
    const int32_t before = active == 0 ? count - 1 : active - 1;
    for (int32_t j = 0; j < count; ++j)
        for (int32_t k = 0; k < count; ++k) {
            if (k == j) continue;
            TLayoutPairItem item;
            item.Caption = list[static_cast<size_t>(j)].LanguageName + " >>> " +
                           list[static_cast<size_t>(k)].LanguageName;
            item.Source = j;
            item.Target = k;
            item.Default = j == active && k == before;
            // A group starts at the first pair of each source. That is target 0, except for source
            // 0, which skips itself and starts at target 1. With two layouts each group would hold
            // one item, so there are none.
            item.StartsGroup = count > 2 && (k == 0 || (j == 0 && k == 1));
            items.push_back(std::move(item));
        }
    return items;
}

std::vector<std::string> QuickTableFiles(const std::string& clipLibraryFolder) {
    std::vector<std::string> files;
    std::string folder = clipLibraryFolder;
    // Adds the slash only where it is missing; an empty folder name leaves the relative path
    // "Tables".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "Tables";
    for (const char* mask : {"*.rtf", "*.doc", "*.docx"})
        ListFilesInTree(folder, mask, files, false);
    // Sorting has to come first, as unique removes only neighbouring duplicates, which arise if
    // two masks return the same file.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<TQuickTableFile> QuickTableList(const std::string& clipLibraryFolder) {
    std::vector<TQuickTableFile> list;
    for (std::string& name : QuickTableFiles(clipLibraryFolder)) {
        TQuickTableFile file;
        struct stat info {};
        // A file that cannot be read here still gets its entry, with TimeOfDay left at its initial
        // value.
        if (stat(name.c_str(), &info) == 0) {
            struct tm local {};
            const time_t seconds = info.st_mtim.tv_sec;
            localtime_r(&seconds, &local);
            // Milliseconds since local midnight, without the date: 14:30:05.250 gives 52205250. A
            // whole day is 86400000, well within 32 bits.
            file.TimeOfDay = local.tm_hour * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000 +
                             static_cast<int32_t>(info.st_mtim.tv_nsec / 1000000);
        }
        // Moved only now, because stat above still needs the name.
        file.Name = std::move(name);
        list.push_back(std::move(file));
    }
    return list;
}

// Takes the roomier side, less 6, for 1 to 12 rows, then spreads the items evenly over the
// columns. With room for 306 and items 40 high there are 7 rows; 15 items need 3 columns, and
// PerColumn becomes 5 instead of columns of 7, 7 and 1.
TDropDownColumns ComputeDropDownColumns(int32_t items, int32_t itemHeight, int32_t roomBelow,
                                        int32_t roomAbove) {
    TDropDownColumns c;
    const int32_t room = std::max(roomBelow, roomAbove) - 6;
    // The lower limit of 1 holds even when the room is negative and keeps the divisions below from
    // dividing by zero; an item height of 0 or less gives 12 rows.
    c.Rows = std::clamp(itemHeight > 0 ? room / itemHeight : 12, 1, 12);
    items = std::max(items, 1);
    c.Columns = (items + c.Rows - 1) / c.Rows;
    c.PerColumn = (items + c.Columns - 1) / c.Columns;
    return c;
}

// Tells how many files fit into the columns the screen can hold, counting one entry besides the
// files. A width of 1000 with columns of 300 and 12 rows gives 36 places: 35 files all fit, but 36
// do not, so more is set and 34 are shown, leaving two places for other entries.
int32_t QuickTablesShown(int32_t files, int32_t rows, int32_t screenWidth, int32_t columnWidth,
                         bool& more) {
    const int32_t cap = std::max(1, screenWidth / std::max(1, columnWidth)) * std::max(1, rows);
    more = files + 1 > cap;
    return more ? std::max(0, cap - 2) : files;
}

const char* DropDownMenuResource(int32_t command) {
    static constexpr std::pair<int32_t, const char*> Table[] = {
        {100, "NEW"},
        {120, "OPEN"},
        {200, "SAVEDOCAS"},
        {300, "EMAIL"},
        {640, "SETTINGS"},
        {850, "AUTOCORRECT"},
        {1260, "FAVORITES"},
        {3360, "PASTEOPTIONS"},
        {3485, "DAVEVUVODECOLLECTSDATA"},
        {3580, "SYMBOL"},
        {3600, "INSPIC"},
        {3740, "SELECT"},
        {4040, "CASE"},
        {9235, "SPACEBEFOREAFTER"},
        {15049, "REDUCEPICTUREQUALITY"},
        {15640, "SECTBREAK"},
        {15670, "INSSECTBREAK"},
        {15810, "FMTPALEDIT"},
        {15940, "INSERTTABLEITEM"},
        {15950, "TABLESELECT"},
        {16170, "CELLALIGN"},
        {100000, "HELP"},
        {101120, "WEB"},
    };
    // A command without an entry gives nullptr, which callers must expect. The names are string
    // literals, so the pointer stays valid and must not be freed.
    for (const auto& [id, name] : Table)
        if (id == command) return name;
    return nullptr;
}

} // namespace vel
