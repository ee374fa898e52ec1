// What the interface shows of commands: short names with hot keys and categories, the long
// marked-up hints of the command bars, hot-key texts, the captions of parameterised and
// clipboard commands and the reasons a command is unavailable.

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "platform/text/CodePage.h"
#include "shell/Command.h"
#include "ui/ColorManager.h"
#include "ui/KeyNames.h"

#include <algorithm>
#include <cstdint>

namespace vel {

namespace {

// Indexed by the NavObjType option, so the order is fixed by the stored values: 4 reads "page" and
// gives "Previous page" for 4225 and "Next page" for 4226. The length 13 matches the ids 4230 to
// 4242 that choose the object.
constexpr const char* BrowseObjectNames[13] = {
    "find",       "graphic",           "heading",  "section",  "page",
    "field",      "hyperlink",         "bookmark", "footnote", "endnote",
    "repetition", "overlong sentence", "table"};

// Index 0 is the text without a selection and index 1 the text with one; AppendStateNote picks by
// that.
constexpr const char* FormatBrushDescriptions[2] = {
    "Click this command to start the Format Brush mode, and load the format at the current "
    "document location onto the Format Brush.^p^pYou can also start the Format Brush mode by "
    "choosing an item from the drop-down menu of this command.",
    "Click this command to start the Format Brush mode, and load the format of the current "
    "document selection onto the Format Brush. If entire paragraphs are selected, the Format "
    "Brush would pick both the font & paragraph formatting of the selection. Otherwise only the "
    "font formatting of the selected text gets picked.^p^pAlternatively, choose an item from the "
    "drop-down menu of this command to apply the corresponding formatting to the document "
    "selection without starting the Format Brush mode."};

constexpr const char* BrushChangesText =
    "Since the Format Brush mode is on, this command changes the formatting borne by the Format "
    "Brush.";
// For a colour command the Include text is appended directly after this one, which is why those
// texts begin with their own "^p".
constexpr const char* ExcludedText =
    "This formatting attribute is currently excluded from the Format Brush. The Format Brush "
    "will not modify the corresponding formatting of document text.";

// The texts of the highlight (704) and font colour (705) commands, in that order.
struct TColorCommandTexts {
    const char* Include;
    const char* Exclude;
    const char* ModeOn;
    const char* ApplyToSelection;
    const char* StartMode;
};
// Indexed by id - 704, so the highlight row must stay first.
constexpr TColorCommandTexts ColorCommandTexts[2] = {
    {"^pTo include highlight in the Format Brush, choose the desired color from the drop-down "
     "menu of this command.",
     "To exclude highlight from the Format Brush, click this command.^p^pTo change the "
     "highlight color borne by the Format Brush, use the drop-down menu of this command.",
     "The Highlight mode is on. Now you can apply the chosen highlight color to text fragments "
     "by selecting them with the mouse. The chosen highlight color would also be applied to any "
     "text that you type under the Highlight mode.^p^pClick this command to cancel the "
     "Highlight mode, or choose another color for the Highlight mode from the drop-down list of "
     "this command.",
     "Click this command to apply the current highlight color to the selected text. To apply a "
     "different color, choose it from the drop-down list of this command.",
     "Click this command to start the Highlight mode with the current highlight color, or "
     "choose another color from the drop-down list of this command.^p^pWhen the Highlight mode "
     "is on, you can apply the chosen highlight color to text fragments by selecting them with "
     "the mouse. The chosen highlight color would also be applied to any text that you type "
     "under the Highlight mode."},
    {"^pTo include font color in the Format Brush, choose the desired color from the drop-down "
     "menu of this command.",
     "To exclude font color from the Format Brush, click this command.^p^pTo change the font "
     "color borne by the Format Brush, use the drop-down menu of this command.",
     "The Font Color mode is on. Now you can apply the chosen font color to text fragments by "
     "selecting them with the mouse. The chosen font color would also be applied to any text "
     "that you type under the Font Color mode.^p^pClick this command to cancel the Font Color "
     "mode, or choose another color for the Font Color mode from the drop-down list of this "
     "command.",
     "Click this command to apply the current font color to the selected text. To apply a "
     "different color, choose it from the drop-down list of this command.",
     "Click this command to start the Font Color mode with the current color, or choose another "
     "color from the drop-down list of this command.^p^pWhen the Font Color mode is on, you can "
     "apply the chosen font color to text fragments by selecting them with the mouse. The chosen "
     "font color would also be applied to any text that you type under the Font Color mode."}};

// A command tied to one format word, and what its hint says when the selection mixes values
// of that word (nullptr: nothing).
struct TFormatWordHint {
    int32_t First, Last;
    // An index into the paragraph format or the character format, depending on which of the two
    // tables holds the row. Moving a row to the other table would make it read an unrelated word.
    int32_t Word;
    const char* MixedText;
};

constexpr TFormatWordHint ParagraphWordHints[] = {
    {9080, 9083, paAlignment, "The selected text contains paragraphs with different align."},
    // Only 9180, 9200 and 9220 of these ids have paragraph hints.
    {9180, 9220, paLineSpacing,
     "The selected text contains paragraphs with different line spacing."},
    {9270, 9270, paKeepWithNext,
     "The selected text contains both \"keep with next\" and not \"keep with next\" "
     "paragraphs."},
    {9271, 9271, paKeepTogether,
     "The selected text contains both \"keep lines together\" and not \"keep lines together\" "
     "paragraphs."},
    {9272, 9272, paPageBreakBefore,
     "The selected text contains both \"page break before\" and not \"page break before\" "
     "paragraphs."},
    {9273, 9273, paWidowControl,
     "The selected text contains a mix of paragraphs with and without \"widow/orphan "
     "control\"."},
    {9274, 9274, paContextualSpacing,
     "The selected text contains a mix of paragraphs with and without \"don't add space between "
     "paragraphs of the same style\"."},
    {9320, 9322, paList,
     "The selected text contains paragraphs with different bullet and/or numbering "
     "formatting."},
    {209050, 209050, paStyle,
     "The selected text contains paragraphs associated with different styles."},
};

// The row for 12161 to 12169 has no mixed text but is still needed: through it AppendStateNote
// finds the underline word and can say that underline is excluded from the Format Brush.
constexpr TFormatWordHint CharacterWordHints[] = {
    {12120, 12120, cfBold, "The selected text contains both bold and non-bold fragments."},
    {12140, 12140, cfItalic,
     "The current selection contains both italic and non-italic fragments."},
    {12160, 12160, cfUnderline,
     "The selected text contains fragments with different underline formatting."},
    {12161, 12169, cfUnderline, nullptr},
    {12170, 12170, cfStrike, "The selected text contains both stroke and non-stroke fragments."},
    {12171, 12171, cfDoubleStrike,
     "The selected text contains both double-stroke and non-double-stroke fragments."},
    // Only 12180 and 12200 of these ids have font hints.
    {12180, 12200, cfVertPos,
     "The selected text contains both sub-/superscripted and non-sub-/superscripted "
     "fragments."},
    {12210, 12210, cfSmallCaps,
     "The selected text contains both \"small caps\" and non-\"small caps\" fragments."},
    {12215, 12215, cfAllCaps,
     "The selected text contains both \"all caps\" and non-\"all caps\" fragments."},
    {12285, 12285, cfShadow, "The selected text contains both shadow and non-shadow fragments."},
    {212100, 212100, cfFont,
     "The selected text contains fragments formatted with different fonts."},
    {212200, 212200, cfSize,
     "The selected text contains fragments formatted with different font sizes."},
};

// Broader than ParagraphWordHints. 9000, for example, is accepted here but has no row there, so
// its hint says what it would apply to and stops without a remark on mixed values.
bool IsParagraphHintCommand(int32_t id) {
    switch (id) {
    case 9000:
    case 9020:
    case 9040:
    case 9100:
    case 9120:
    case 9170:
    case 9180:
    case 9200:
    case 9220:
    case 9235:
    case 9260:
    case 9300:
    case 9310:
    case 209050:
        return true;
    default:
        return (id >= 9080 && id <= 9083) || (id >= 9270 && id <= 9274) ||
               (id >= 9320 && id <= 9322);
    }
}

// The closing range takes in the ten underline commands and the two strike commands, 12170 and
// 12171.
bool IsFontHintCommand(int32_t id) {
    switch (id) {
    case 12000:
    case 12040:
    case 12120:
    case 12140:
    case 12150:
    case 12180:
    case 12200:
    case 12210:
    case 12215:
    case 12220:
    case 12240:
    case 12285:
    case 12320:
    case 12340:
    case 12360:
    case 12380:
    case 12400:
    case 212100:
    case 212200:
        return true;
    default:
        return id >= 12160 && id <= 12171;
    }
}

template <size_t N>
const TFormatWordHint* FindWordHint(const TFormatWordHint (&table)[N], int32_t id) {
    // The first row whose range holds the id wins. The ranges may span ids that have no hint,
    // because the caller has already filtered the id through the two predicates above. The result
    // points into a constant table and needs no release.
    for (const TFormatWordHint& h : table)
        if (id >= h.First && id <= h.Last) return &h;
    return nullptr;
}

std::string FromAnsi(const std::string& text) {
    return WideToUtf8(AnsiToWide(1252, text));
}

// The first "%s" or "%d" of a table text replaced by the value.
std::string FormatReason(std::string text, std::string_view marker, const std::string& value) {
    // A text without the marker comes back unchanged. The inserted value is not searched again, so
    // a style name that itself contains "%s" stays as it is.
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
    return text;
}

} // namespace

void TCommandManager::LoadHintTables() {
    // The tables are fetched on first need and kept. GetHint makes this call, so code that reads
    // the tables directly has to come after a GetHint call.
    if (HintTablesLoaded) return;
    HintTable = GetResourceData("COMMANDHINTS", "COMMANDHINTS");
    ExtHintTable = GetResourceData("COMMANDEXTHINTS", "COMMANDEXTHINTS");
    HintTablesLoaded = true;
}

// Builds the name first, from the run-time cases or the string table, and then adds the hot key
// and the category in parentheses as asked. The quiet flag decides what a nameless id gives: an
// empty string, or "Unknown command" for direct display.
std::string TCommandManager::GetHint(int32_t id, bool withHotKey, bool quiet, bool withCategory) {
    LoadHintTables();
    // The two ids that share a name are replaced before anything is looked up, so the hot key and
    // the category are also those of 4531 and 5300.
    if (id == 4537) id = 4531;
    if (id == 5301) id = 5300;
    std::string text;
    if (id == 660) {
        text = PortableMode() ? "Install to PC" : "Install to removable drive";
    } else if (id == 4225 || id == 4226) {
        const uint8_t object = Options().Internal.NavObjType;
        // The option is a stored number, so it is checked against the table. A value of 13 or more
        // leaves the text empty and takes the nameless path below.
        if (object < std::size(BrowseObjectNames))
            text = std::string(id == 4225 ? "Previous " : "Next ") + BrowseObjectNames[object];
    } else {
        text = FromAnsi(LookupPackedStringTable(HintTable, id));
    }
    // Leaving here keeps a hot key or category from being attached to the fallback text.
    if (text.empty()) return quiet ? std::string() : std::string("Unknown command");
    if (withHotKey) {
        const std::string hotKey = GetCommandHotKeyText(id);
        if (!hotKey.empty()) text += " (" + hotKey + ")";
    }
    if (withCategory) {
        for (int32_t c = 0; c < COMMAND_CATEGORY_COUNT; ++c) {
            const auto& commands = CommandCategory(c).Commands;
            // Only the first category that lists the id is named, even if later ones list it as
            // well. An id in no category gets no suffix.
            if (std::find(commands.begin(), commands.end(), id) == commands.end()) continue;
            text += " (Category: " + CommandCategoryName(c, true) + ")";
            break;
        }
    }
    return text;
}

std::string TCommandManager::GetCommandHotKeyText(int32_t id) {
    // These variants and parameterised commands show the hot key of a plain command: 212100, for
    // instance, is looked up as 12060. Other ids are looked up as they are.
    switch (id) {
    case 291:
        id = 290;
        break;
    case 7410:
        id = 7200;
        break;
    case 206100:
        id = 6160;
        break;
    case 209050:
        id = 9060;
        break;
    case 212100:
        id = 12060;
        break;
    case 212200:
        id = 12080;
        break;
    default:
        break;
    }
    if (!Environment.FirstHotKey) return {};
    return HotKeyCodeToText(Environment.FirstHotKey(id));
}

std::string TCommandManager::GetUnavailableReasonText() {
    // Reads the reason currently held in the command manager, so it has to be used right after
    // IsEnabled for the same command. MenuItemStatusText and GetCommandRichHint keep that order.
    const uint8_t code = UnavailableReason[0];
    // Guards the table access below. Callers then get an empty reason.
    if (code >= UNAVAILABLE_REASON_COUNT) return {};
    const std::string text = DisabledReasons[code];
    switch (code) {
    case urHeadingLevels:
    case urDemoteLevel:
        // The option counts from 0, as the commands 6520 to 6528 show, while the sentence counts
        // from 1: a stored 2 reads as 3.
        return FormatReason(text, "%d", std::to_string(Options().View.DocMap_Lvls + 1));
    case urNoStyleParagraphs:
    case urDefaultStyle:
        // Without the callback the marker is replaced by nothing, so a raw "%s" never reaches the
        // user.
        return FormatReason(text, "%s",
                            Environment.HighlightedStyleName ? Environment.HighlightedStyleName()
                                                             : std::string());
    default:
        return text;
    }
}

std::string TCommandManager::GetUnavailableMessage(int32_t id) {
    if (UnavailableReason[0] == urUnknownCommand) return "Unknown command";
    // Asked for quietly, so that a nameless command yields an empty string and gets the sentence
    // without a name, not one that quotes "Unknown command".
    const std::string name = GetHint(id, false, true, false);
    const std::string reason = GetUnavailableReasonText();
    if (name.empty()) return "This command is currently unavailable because " + reason + ".";
    return "The \"" + name + "\" command is currently unavailable because " + reason + ".";
}

std::string TCommandManager::MenuItemStatusText(int32_t id) {
    // The check also comes first because GetUnavailableMessage takes its reason from the state of
    // the command manager and does not work it out from the id.
    if (!IsEnabled(id)) return GetUnavailableMessage(id);
    return GetHint(id, false, true, false);
}

std::string TCommandManager::GetParamCommandText(int32_t kind, const TVarCommand_Param& param) {
    switch (kind) {
    case 0:
        return "Font (" + param.Text + ")";
    case 1: {
        // Half-points to points.
        std::string points = std::to_string(param.Value / 2);
        if (param.Value % 2 != 0) {
            // Integer division drops the sign of -1, as -1 / 2 is 0, and would print "0.5"; this
            // restores "-0.5". For -3 the quotient is -1 and already carries the sign.
            if (param.Value < 0 && param.Value / 2 == 0) points = "-0";
            points = UseLocaleDecimalSeparator(points + ".5");
        }
        return "Font size (" + points + " pt)";
    }
    case 2:
    case 3: {
        // The automatic colour is a marker and not a real colour, so it is caught before the name
        // lookup. For text it reads "Auto", for highlight "(None)".
        const bool automatic = param.Value == AUTOMATIC_COLOR;
        const std::string name =
            automatic ? (kind == 2 ? "Auto" : "(None)")
                      : TColorManager::GetColorName(static_cast<uint32_t>(param.Value));
        return std::string(kind == 2 ? "Font color (" : "Highlight color (") + name + ")";
    }
    default:
        return {};
    }
}

void TCommandManager::AddCategoryCommands(std::vector<TIdString>& list, uint32_t categorySet) {
    for (int32_t c = 0; c < COMMAND_CATEGORY_COUNT; ++c) {
        // Bit c selects category c: a set of 5 takes categories 0 and 2. The 30 categories fit in
        // the 32 bits, and higher bits are ignored.
        if ((categorySet & (1u << c)) == 0) continue;
        for (int32_t id : CommandCategory(c).Commands) {
            // The first 0 ends a category that is not full. A full one has no 0 and ends with the
            // array.
            if (id == 0) break;
            // Commands can stand in several categories, so each id is added once, at its first
            // appearance. Entries the caller already had in the list count too. The search is
            // linear for each id, which suits lists of this size.
            const bool listed = std::any_of(list.begin(), list.end(),
                                            [id](const TIdString& item) { return item.Id == id; });
            if (!listed) list.push_back({GetHint(id, false, true, false), id});
        }
    }
}

// Assembles the hint from top to bottom: name in bold, hot key, long description, autosave note,
// then either what the command would do now or why it is unavailable, and last the F1 line. Parts
// with nothing to say are left out together with their "^p^p" separator.
TRichHint TCommandManager::GetCommandRichHint(int32_t id) {
    if (id == 4537) id = 4531;
    if (id == 5301) id = 5300;
    TRichHint hint;
    // This GetHint call also loads the tables, and ExtHintTable is read a few lines below, so it
    // must stay ahead of that lookup.
    hint.Text = "^b" + GetHint(id, false, false, false) + "^d";
    if (const std::string hotKey = GetCommandHotKeyText(id); !hotKey.empty())
        hint.Text += "     ^b^C" + hotKey + "^d";

    std::string description = FromAnsi(LookupPackedStringTable(ExtHintTable, id));
    if (!description.empty()) {
        // A help context may end the description: one character (normally "#"), then digits.
        size_t digits = description.size();
        // Walks back over trailing digits. For "Text.#1234" it stops at index 6, the context
        // becomes 1234, and erasing from index 5 removes the "#" as well, leaving "Text.".
        while (digits > 0 && description[digits - 1] >= '0' && description[digits - 1] <= '9')
            --digits;
        if (digits < description.size()) {
            // Wider than the result so that the step times ten cannot overflow; capping at
            // INT32_MAX after each digit keeps even a very long run of digits within range.
            int64_t number = 0;
            for (size_t i = digits; i < description.size(); ++i)
                number = std::min<int64_t>(number * 10 + (description[i] - '0'), INT32_MAX);
            hint.HelpContext = static_cast<int32_t>(number);
            // If the description is nothing but digits there is no character before them to
            // remove, and the whole text is erased.
            description.erase(digits > 0 ? digits - 1 : 0);
        }
        if (id == 212200) {
            // Its "%" marks the decimal separator of a size.
            const std::string separator = UseLocaleDecimalSeparator(".");
            // The search resumes after the inserted separator, so replaced text is never examined
            // again and the loop ends whatever the separator is.
            for (size_t at = description.find('%'); at != std::string::npos;
                 at = description.find('%', at + separator.size()))
                description.replace(at, 1, separator);
        }
        hint.Text += "^p^p" + description;
    }

    if (id == 180 || id == 220) {
        const TDoc* active = GetActiveDocument();
        if (active && active->Settings.DavevuVode) {
            // 0 means that no interval is set, so the second text is used, which mentions saving
            // on close only.
            const int32_t minutes = Options().LoadSave.AutoSave;
            hint.Text += "^p^p";
            if (minutes != 0)
                hint.Text +=
                    "The Davevu Vode is automatically saved to file every " +
                    std::to_string(minutes) +
                    " minute(s) and on Velmoran close. To change the Davevu Vode autosave "
                    "interval, adjust the \"Safeguard every NN minutes\" option on the \"Load / "
                    "Save\" tab of the \"Tools | Options...\" dialog.";
            else
                hint.Text +=
                    "The Davevu Vode is automatically saved to file on Velmoran close. If you "
                    "enable the \"Safeguard every NN minutes\" option on the \"Load / Save\" tab "
                    "of the \"Tools | Options...\" dialog, Velmoran would also automatically save "
                    "the Rezazu Vuvu to file at specified time interval.";
        }
    }

    // IsEnabled comes before GetUnavailableReasonText, which reads the reason held for the
    // command. While customising, no reason is shown, and an unknown command has none worth adding
    // because the heading already says so.
    if (IsEnabled(id))
        AppendStateNote(id, hint.Text);
    else if (!Customizing && UnavailableReason[0] != urUnknownCommand)
        hint.Text +=
            "^p^pThis command is currently unavailable because " + GetUnavailableReasonText() + ".";
    if (hint.HelpContext != 0) hint.Text += "^p^pPress ^bF1^d for more details.";
    return hint;
}

// What the command would do now, for the commands whose effect depends on the Format Brush,
// the editor mode or the selection.
void TCommandManager::AppendStateNote(int32_t id, std::string& text) {
    TDoc* doc = GetCommandDocument();
    // Without a document this is false, so the texts for "no selection" are used.
    const bool selection = doc && doc->HasSelection();
    const bool brushMode = MainFormMode == mmFormatBrush;
    // Being in Format Brush mode is not enough. 9320 is no brush command, so its note still speaks
    // of the document's paragraphs while the mode is on.
    const bool brush = brushMode && IsFormatBrushCommand(id);

    if (id == 702) {
        // In Format Brush mode 702 gets no note at all; the return below also keeps it away from
        // the general texts.
        if (!brushMode) text += std::string("^p^p") + FormatBrushDescriptions[selection ? 1 : 0];
        return;
    }
    if (id == 704 || id == 705) {
        const TColorCommandTexts& t = ColorCommandTexts[id - 704];
        // Testing the mode alone is enough here, because both 704 and 705 are in
        // FormatBrushCommands.
        if (brushMode) {
            const int32_t word = id == 704 ? cfHighlight : cfColor;
            text += std::string("^p^p") + BrushChangesText + "^p^p";
            // In the brush an undefined word means the attribute is left out, so the text explains
            // how to include it; otherwise it explains how to exclude it.
            if (FormatBrushState().CharFormat[word] == UNDEFINED_VALUE)
                text += std::string(ExcludedText) + t.Include;
            else
                text += t.Exclude;
        } else if (MainFormMode == (id == 704 ? mmHighlight : mmFontColor)) {
            // Each command looks only for its own mode: with the Font Color mode on, 704 still
            // gets the text about applying or starting highlight.
            text += std::string("^p^p") + t.ModeOn;
        } else {
            text += std::string("^p^p") + (selection ? t.ApplyToSelection : t.StartMode);
        }
        return;
    }

    const bool paragraphCommand = IsParagraphHintCommand(id);
    // The paragraph test wins, so at most one of the two flags is set. The choice of word table
    // and format below depends on that.
    const bool fontCommand = !paragraphCommand && IsFontHintCommand(id);
    if (paragraphCommand || fontCommand) {
        text += "^p^p";
        if (brush)
            text += BrushChangesText;
        else if (paragraphCommand)
            text += selection ? "Would be applied to the selected paragraphs."
                              : "Would be applied to the current paragraph.";
        else if (selection)
            text += "Would be applied to the current selection.";
        else if ((Options().Edit.EditFlags & 0x80) != 0) // "Format without selection"
            text += "Would be applied to the current word because the \"Format without "
                    "selection\" option is checked on the \"Edit\" tab of the \"Tools | "
                    "Options...\" dialog.";
        else
            text += "Since there is no selection in the active document, and the \"Format "
                    "without selection\" option is unchecked on the \"Edit\" tab of the \"Tools | "
                    "Options...\" dialog, this command has no immediate effect. New formatting "
                    "would be automatically applied to any new text you type at the current "
                    "location in the document.";

        // The row supplies the word to examine. Commands without a row, such as 9000 or 12000, are
        // finished at this point.
        const TFormatWordHint* word = paragraphCommand ? FindWordHint(ParagraphWordHints, id)
                                                       : FindWordHint(CharacterWordHints, id);
        if (!word) return;
        // Stays 0 when there is neither a brush command nor a document, so no remark on mixed
        // values is added then.
        int32_t value = 0;
        if (brush) {
            value = paragraphCommand ? FormatBrushState().ParFormat[word->Word]
                                     : FormatBrushState().CharFormat[word->Word];
            // The same undefined value reads differently by source: in the brush it means the
            // attribute is excluded, in the selection below it means the values differ.
            if (value == UNDEFINED_VALUE) text += std::string("^p^p") + ExcludedText;
        } else if (doc) {
            value = paragraphCommand ? doc->SelectionParFormat[word->Word]
                                     : doc->SelectionCharFormat[word->Word];
            if (value == UNDEFINED_VALUE && word->MixedText)
                text += std::string("^p^p") + word->MixedText;
        }
        return;
    }

    // Reached only by ids that are neither paragraph nor font commands. The check state is worked
    // out afresh from the selected rows, and an all-header or header-free selection adds nothing.
    if (id == 16190 && GetCheckState(16190) == csMixed)
        text += "^p^pThe table selection contains a mix of header rows and non-header rows.";
}

} // namespace vel
