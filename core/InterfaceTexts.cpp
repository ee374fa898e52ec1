/*
 * Holds the fixed English wording of the user interface as constant tables of string literals,
 * with no code that runs. A caller picks an entry by position, so the order of a table is part of
 * its contract, and several groups of tables share one order and must change together. Entries
 * with %s or %d are templates whose arguments must match in number, type and sequence. The header
 * comes first because a namespace-scope const is private to its file unless an earlier declaration
 * makes it extern.
 */
#include "core/InterfaceTexts.h"

namespace vel {

// The install texts further down spell this name out in their own literals instead of using this
// constant, so a rename has to be made in both places.
const char* const ProductName = "Velmoran Word Processor";

// The bound is written out here as for the other tables: one initialiser too many fails to
// compile, but one too few compiles and leaves a null pointer in the last place.
const char* const WebPageAddresses[4] = {
    "https://velmoran.org/",
    "https://velmoran.org/news/",
    "https://velmoran.org/community/",
    "https://velmoran.org/tips/",
};

// Index 0 is move, 1 is copy and 2 is insert; only the move prompt mentions the Ctrl key, since it
// is the one that can still be turned into a copy.
const char* const DragDropPrompts[3] = {
    "Move to where?   Hold the Ctrl key down to copy.",
    "Copy to where?",
    "Insert to where?",
};

// The text names what the double-click will do, not the present state: entry 0 fits while white
// space is visible, entry 1 while it is hidden.
const char* const WhiteSpaceToggleHints[2] = {
    "Double-click to hide white space",
    "Double-click to show white space",
};

// A table of one entry is still an array of pointers, so the text is reached as element 0.
const char* const ObjectSelectHint[1] = {
    "Select object",
};

// Odd counts and Left come first, then even counts and Right, so the index is not the column
// count. Index i from 0 to 2 means 2i+1 columns and i from 4 to 6 means 2(i-3): index 2 is 5
// columns, index 5 is 4 columns. Adding 4 to an index in the first half gives its partner, 1 with
// 2 or Left with Right.
const char* const ColumnChoices[8] = {
    "1 column", "3 columns", "5 columns", "Left", "2 columns", "4 columns", "6 columns", "Right",
};

// Adjacent literals are joined by the compiler, so only the commas separate entries. Dropping the
// comma after entry 0 would merge it with entry 1, move the later texts down by one and leave
// entry 5 null, without an error. In entry 3 the sequence \ror is a carriage return followed by
// the word "or".
const char* const BackgroundSpellingTexts[6] = {
    "Automatic spellchecking disabled",
    "Click to start automatic spellchecking",
    "Automatic spellchecking complete. No misspelling to report",
    "Automatic spellchecking complete. Some words have no identifiable language (<none> "
    "marking)\ror belong to a language with no installed spellchecker.\r\rClick to move on to the "
    "next item",
    "Automatic spellchecking complete. Potential misspellings detected.\r\rClick to move on to the "
    "next item",
    "Automatic spellchecking in progress",
};

// Entry 0 describes picking up the format at the caret, entry 1 picking it up from a selection.
// The ^p marks are ordinary characters in the string, not C++ escapes, so whatever displays the
// hint has to interpret them.
const char* const FormatBrushHints[2] = {
    "Click this command to start the Format Brush mode, and load the format at the current "
    "document location onto the Format Brush.^p^pYou can also start the Format Brush mode by "
    "choosing an item from the drop-down menu of this command.",
    "Click this command to start the Format Brush mode, and load the format of the current "
    "document selection onto the Format Brush. If entire paragraphs are selected, the Format Brush "
    "would pick both the font & paragraph formatting of the selection. Otherwise only the font "
    "formatting of the selected text gets picked.^p^pAlternatively, choose an item from the "
    "drop-down menu of this command to apply the corresponding formatting to the document "
    "selection without starting the Format Brush mode.",
};

// Same order as FontBoxHints: font, size, color, highlight. One index therefore selects the title
// and the hint for the same attribute.
const char* const FontHistoryTitles[4] = {
    "Fonts",
    "Font Sizes",
    "Font Colors",
    "Highlight Colors",
};

// The size is a %s like the others, so it must arrive as text and without its unit: "10.5" gives
// "Font size (10.5 pt)". Passing a number straight to a printf-style call would be undefined
// behaviour.
const char* const FontBoxHints[4] = {
    "Font (%s)",
    "Font size (%s pt)",
    "Font color (%s)",
    "Highlight color (%s)",
};

// Runs parallel to BrowsePreviousHints: the same index names the same target in both directions,
// for example 11 for overlong sentences and 12 for tables. Insert or move a target in both tables
// at once.
const char* const BrowseNextHints[13] = {
    "Next find",       "Next graphic",           "Next heading",  "Next section",  "Next page",
    "Next field",      "Next hyperlink",         "Next bookmark", "Next footnote", "Next endnote",
    "Next repetition", "Next overlong sentence", "Next table",
};

// The rows are wrapped differently from BrowseNextHints, so compare the two by index and not by
// line: index 4 is the page in both, though it starts a new row here.
const char* const BrowsePreviousHints[13] = {
    "Previous find",     "Previous graphic", "Previous heading",    "Previous section",
    "Previous page",     "Previous field",   "Previous hyperlink",  "Previous bookmark",
    "Previous footnote", "Previous endnote", "Previous repetition", "Previous overlong sentence",
    "Previous table",
};

// In this and the next five install tables, index 0 is the removable drive and 1 is the PC, so a
// single value selects a matching set of name, menu item, caption, explanation, prompt and
// summary.
const char* const InstallCommandNames[2] = {
    "Install to removable drive",
    "Install to PC",
};

// Differs from the dialog captions by the trailing dots, the usual sign in a menu that a dialog
// follows; the two tables cannot stand in for each other.
const char* const InstallMenuItems[2] = {
    "Install to Removable Drive...",
    "Install to PC...",
};

const char* const InstallDialogCaptions[2] = {
    "Install to Removable Drive",
    "Install to PC",
};

// Line ends are bare \r characters, so the text must go to something that breaks lines on a
// carriage return. The quotes around Next are escaped because they belong to the text, and that
// word has to agree with the label of the button it refers to.
const char* const InstallExplanations[2] = {
    "Installed on a removable drive (memory flash drive, external hard disk, etc), Velmoran Word "
    "Processor becomes portable and will travel with you.\r\r\rOnce created, such a portable copy "
    "of Velmoran can be run on any computer directly from the removable drive. No further install "
    "is required. Simply plug the removable drive into the host PC, then launch Velmoran from the "
    "removable drive itself: Velmoran will automatically use the settings stored on the removable "
    "drive. Any change to these settings will automatically be saved back to the removable drive. "
    "No traces will be left on the host PC.\r\r\rClick \"Next\" to proceed.",
    "This will install a non-portable copy of Velmoran Word Processor on the current host "
    "computer.\r\rClick \"Next\" to proceed.",
};

const char* const InstallFolderPrompts[2] = {
    "Please choose the removable drive and the folder where you want to install Velmoran:",
    "Please choose the fixed drive and the folder where you want to install Velmoran:",
};

// Both entries warn that existing files at the destination are overwritten; the direction of the
// copy is reversed between them, drive from PC in entry 0 and PC from drive in entry 1.
const char* const InstallSummaries[2] = {
    "All the settings and files of your standard copy of Velmoran will automatically be "
    "transferred to that removable drive.\rIn effect, a portable clone of your current Velmoran "
    "copy will be created on the removable drive.\r\rNote that Velmoran files already present on "
    "the removable drive (if any) will be overwritten with the corresponding Velmoran files from "
    "your PC.",
    "All the settings and files of your portable copy of Velmoran will automatically be "
    "transferred to your PC. In effect, a non-portable clone of your portable Velmoran copy will "
    "be created on your PC.\r\rNote that Velmoran files already present on your PC (if any) will "
    "be overwritten with the corresponding Velmoran files from the removable drive.",
};

const char* const StatusDocumentStates[3] = {
    "Safe Copy created",
    "Restored from Safe Copy",
    "Encrypted",
};

// The position identifies the panel, so a new name in the middle renumbers those after it.
// Neighbours are easy to confuse: 7 counts characters without spaces, 8 with spaces, and 14 and 15
// are the two forms of Draft View.
const char* const StatusPanelNames[19] = {
    "Caret position (page and section)",
    "Caret position (line and column)",
    "Modified",
    "Insert/Overwrite mode",
    "Status icons",
    "Current language",
    "Spellcheck status",
    "Characters without spaces",
    "Characters with spaces",
    "Words",
    "File size",
    "Writing time",
    "Writing speed",
    "Writing target",
    "Draft View",
    "Draft View (wrap to window)",
    "Print Layout View",
    "Zoom slider",
    "Zoom",
};

// Index 0 is for the whole document and 1 for the selection, as in the two character-count tables
// that follow, so one test for a selection can serve the three of them.
const char* const StatusWordCountHints[2] = {
    "Number of words in document",
    "Number of words in selection",
};

const char* const StatusCharCountHints[2] = {
    "Number of characters (with spaces) in document",
    "Number of characters (with spaces) in selection",
};

const char* const StatusCharCountNoSpacesHints[2] = {
    "Number of characters (without spaces) in document",
    "Number of characters (without spaces) in selection",
};

// Index 0 is insert and 1 is overwrite, so an overwrite flag converts directly to the index.
const char* const StatusInsertOverwrite[2] = {
    "Ins",
    "Ovr",
};

const char* const PersonalisationItems[10] = {
    "Toolbars style",
    "Toolbar buttons",
    "Toolbars background color",
    "Document Bar",
    "Toolbars autohide",
    "The Control Board",
    "Rulers",
    "Colors of the document window",
    "Sounds",
    "Backup Files",
};

const char* const TableInsertCommandNames[2] = {
    "Insert Table",
    "Convert Text to Table",
};

// Only the cells entry ends in dots; columns, rows and the whole table need no further choice
// about how the remaining cells shift.
const char* const TableDeleteCommandNames[4] = {
    "Delete Cells...",
    "Delete Columns",
    "Delete Rows",
    "Delete Table",
};

// A single & marks the next letter as the access key in these captions, here U and R. Text shown
// where & has no such meaning needs it removed first.
const char* const UndoRedoCaptions[2] = {
    "&Undo",
    "&Redo",
};

// Index 0 is the outline form and 1 the plain form, the same as in BulletedListCaptions; both
// tables put the access key on the L of List.
const char* const NumberedListCaptions[2] = {
    "Numbered Outline &List",
    "Numbered &List",
};

const char* const BulletedListCaptions[2] = {
    "Bulleted Outline &List",
    "Bulleted &List",
};

// Index 0 is singular and 1 is plural, so a count n maps to n > 1: one note gives 0, three notes
// give 1. The convert and select captions below follow the same rule.
const char* const DeleteEndnoteCaptions[2] = {
    "&Delete Endnote",
    "&Delete Endnotes",
};

const char* const DeleteFootnoteCaptions[2] = {
    "&Delete Footnote",
    "&Delete Footnotes",
};

const char* const ConvertToEndnoteCaptions[2] = {
    "&Convert To Endnote",
    "&Convert To Endnotes",
};

const char* const ConvertToFootnoteCaptions[2] = {
    "&Convert To Footnote",
    "&Convert To Footnotes",
};

// The select captions use different access keys so that they can share a menu: T for endnotes, L
// for footnotes and S for references.
const char* const SelectEndnoteCaptions[2] = {
    "Selec&t Endnote",
    "Selec&t Endnotes",
};

const char* const SelectFootnoteCaptions[2] = {
    "Se&lect Footnote",
    "Se&lect Footnotes",
};

// Endnote and footnote references both use S, so showing both captions in one menu would make that
// key ambiguous.
const char* const SelectEndnoteRefCaptions[2] = {
    "&Select Endnote Reference",
    "&Select Endnote References",
};

const char* const SelectFootnoteRefCaptions[2] = {
    "&Select Footnote Reference",
    "&Select Footnote References",
};

// Unlike the tables above, the index here is not singular or plural: 0 goes to the note and 1 to
// its reference in the text. The footnote table works the same way.
const char* const GoToEndnoteCaptions[2] = {
    "&Go To Endnote",
    "&Go To Endnote Reference",
};

const char* const GoToFootnoteCaptions[2] = {
    "&Go To Footnote",
    "&Go To Footnote Reference",
};

// Index 0 adds and 1 removes, here and in the next two tables. The doubled && shows one literal
// ampersand, while the single & makes S the access key; the separate After and Before captions use
// A and B.
const char* const SpacingBeforeAfterCaptions[2] = {
    "Add &Spacing Before && After",
    "Remove &Spacing Before && After",
};

const char* const SpacingAfterCaptions[2] = {
    "Add Spacing &After",
    "Remove Spacing &After",
};

const char* const SpacingBeforeCaptions[2] = {
    "Add Spacing &Before",
    "Remove Spacing &Before",
};

// The caption names the action to come, so Show belongs to something hidden now and Hide to
// something visible.
const char* const ShowHideCaptions[2] = {
    "&Show",
    "&Hide",
};

const char* const OverusedSortOptions[6] = {
    "Sort in alphabetical order", "Sort by frequency", "Bring unwanted words to top",
    "Group inflected forms",      "Report numerals",   "Report phrases",
};

// Has three entries where OverusedListLabels and OverusedListSummaries have four: index 3, the
// unwanted words, is valid there but past the end here.
const char* const OverusedListInstructions[3] = {
    "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic",
    "Enter sets of two or more words.\rSeparate words with a "
    "comma.\r\rExamples:\rclose,closing\rbad,worse,worst",
    "Enter sets of two or more words.\rSeparate words with a "
    "comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion",
};

// Shares its order with OverusedListSummaries: ignore, inflected forms, homophones, unwanted
// words. The && is a literal ampersand next to the access key marked by the single &.
const char* const OverusedListLabels[4] = {
    "Word to &ignore:",
    "&Inflected forms:",
    "&Homophones:",
    "&Unwanted words && phrases:",
};

const char* const OverusedListSummaries[4] = {
    "Words to ignore: %s",
    "Inflected forms: %s",
    "Homophones: %s",
    "Unwanted words: %s",
};

// Order shared by the five section header and footer tables: even header, odd header, even footer,
// odd footer, first header, first footer. For even and odd pages a footer is its header's index
// plus 2, but for the first page it is plus 1: the odd footer is 1+2=3, the first footer 4+1=5.
// The arguments are the section number twice as integers, then two strings.
const char* const SectionMissingHeaderFooter[6] = {
    "Section %d has no defined individual Even Page header. The Even pages of Section %d are "
    "currently using the Even Page header of %s. %s.",
    "Section %d has no defined individual Odd Page header. The Odd pages of Section %d are "
    "currently using the Odd Page header of %s. %s.",
    "Section %d has no defined individual Even Page footer. The Even pages of Section %d are "
    "currently using the Even Page footer of %s. %s.",
    "Section %d has no defined individual Odd Page footer. The Odd pages of Section %d are "
    "currently using the Odd Page footer of %s. %s.",
    "Section %d has no defined individual First Page header. The First page of Section %d is "
    "currently using the First Page header of %s. %s.",
    "Section %d has no defined individual First Page footer. The First page of Section %d is "
    "currently using the First Page footer of %s. %s.",
};

// Takes two strings, whereas SectionNoOwnHeaderFooter takes one. The tables share their index but
// not their argument lists, so swapping one for another also means changing the call.
const char* const SectionHeaderFooterOrigins[6] = {
    "Even Page header. %s or %s", "Odd Page header. %s or %s",   "Even Page footer. %s or %s",
    "Odd Page footer. %s or %s",  "First Page header. %s or %s", "First Page footer. %s or %s",
};

const char* const SectionNoOwnHeaderFooter[6] = {
    "No own Even Page header. %s", "No own Odd Page header. %s",   "No own Even Page footer. %s",
    "No own Odd Page footer. %s",  "No own First Page header. %s", "No own First Page footer. %s",
};

// Two strings, as in SectionHeaderFooterOrigins.
const char* const SectionBlankHeaderFooter[6] = {
    "Blank Even Page header. %s or %s",  "Blank Odd Page header. %s or %s",
    "Blank Even Page footer. %s or %s",  "Blank Odd Page footer. %s or %s",
    "Blank First Page header. %s or %s", "Blank First Page footer. %s or %s",
};

// Takes the section number as an integer; it is the only one of the five tables here with a single
// %d and no string.
const char* const SectionCreateHeaderFooter[6] = {
    "Create own Even Page header for Section %d",  "Create own Odd Page header for Section %d",
    "Create own Even Page footer for Section %d",  "Create own Odd Page footer for Section %d",
    "Create own First Page header for Section %d", "Create own First Page footer for Section %d",
};

const char* const SectionOrientations[2] = {
    "portrait orientation",
    "landscape orientation",
};

// Written in lower case, like the orientations, note positions and numbering texts around it, so
// that the words can stand inside a longer line.
const char* const SectionBreakKinds[4] = {
    "continuous section break",
    "next page section break",
    "even page section break",
    "odd page section break",
};

const char* const SectionPropertyGroups[6] = {
    "Breaks",         "Page Settings",   "Column Settings",
    "Page Numbering", "Headers/Footers", "Footnotes/Endnotes",
};

const char* const SectionEndnotePositions[2] = {
    "end of section",
    "end of document",
};

// The three choices widen to narrow: numbering runs on across sections, restarts per section, or
// restarts per page.
const char* const SectionNoteNumbering[3] = {
    "numbering continues from previous section",
    "numbering restarts with each new section",
    "numbering restarts on each new page",
};

const char* const SectionFootnotePositions[2] = {
    "below text",
    "bottom of page",
};

const char* const HeaderFooterWords[2] = {
    "header",
    "footer",
};

const char* const ListKinds[3] = {
    "simple bulleted",
    "simple numbered",
    "outline",
};

const char* const BulletsTitle[1] = {
    "Bullets",
};

// The %d takes the number of fragments; index 0 counts the selected ones and 1 the locked ones.
const char* const SelectionPanelTitles[2] = {
    "Selected fragments (%d):",
    "Locked fragments (%d):",
};

const char* const InspectorGroups[7] = {
    "Font formatting", "Paragraph formatting",           "Styles",
    "Language",        "Objects and special characters", "Fields",
    "Unused styles",
};

const char* const InspectorHeaderFooterScopes[2] = {
    "of active header",
    "of active footer",
};

const char* const InspectorCursorSelectionScopes[2] = {
    "at current cursor position",
    "of current selection",
};

// Position ties a name to its kind of object, so a count kept per kind must use this same order,
// from section breaks at 0 to hyperlinks at 18.
const char* const InspectorObjectKinds[19] = {
    "section breaks",      "column breaks",      "page breaks",         "line breaks",
    "tab characters",      "nonbreaking spaces", "nonbreaking hyphens", "long dashes",
    "short dashes",        "Em spaces",          "En spaces",           "thin spaces",
    "optional hyphens",    "pictures",           "horizontal lines",    "tables",
    "footnote references", "endnote references", "hyperlinks",
};

// Inspector tables with five entries share one order: document, header, footer, selection, caret
// position. \016 is an octal escape for the byte 14, not the digits 016. Octal escapes take at
// most three digits, so writing all three keeps a following digit from being absorbed.
const char* const InspectorNoObjects[5] = {
    "\016\rThe document contains no objects or special characters.\016",
    "\016\rThe active header contains no objects or special characters.\016",
    "\016\rThe active footer contains no objects or special characters.\016",
    "\016\rThe selection contains no objects or special characters.\016",
    "\016\rThe text at current cursor position contains no objects or special characters.\016",
};

// The %d and %s sit between control bytes that must survive any editing: with 5 and "English" the
// result is byte 1, byte 2, "5", byte 3, "English", byte 1. The number comes before the name in
// the argument list.
const char* const InspectorLanguage[5] = {
    "\rThe document is marked as belonging to the \001\002%d\003%s\001 language.",
    "\rThe active header is marked as belonging to the \001\002%d\003%s\001 language.",
    "\rThe active footer is marked as belonging to the \001\002%d\003%s\001 language.",
    "\rThe selection is marked as belonging to the \001\002%d\003%s\001 language.",
    "\rThe text at current cursor position is marked as belonging to the \001\002%d\003%s\001 "
    "language.",
};

// Complete sentences with no placeholders, one per scope, so the scope word is never inserted into
// a template. Each ends with byte 14 but, unlike InspectorNoObjects, does not begin with it.
const char* const InspectorParFormatMatches[5] = {
    "The paragraph formatting of the document completely corresponds to the paragraph formatting "
    "of the associated paragraph style(s).\016",
    "The paragraph formatting of the active header completely corresponds to the paragraph "
    "formatting of the associated paragraph style(s).\016",
    "The paragraph formatting of the active footer completely corresponds to the paragraph "
    "formatting of the associated paragraph style(s).\016",
    "The paragraph formatting of the selection completely corresponds to the paragraph formatting "
    "of the associated paragraph style(s).\016",
    "The paragraph formatting of the text at current cursor position completely corresponds to the "
    "paragraph formatting of the associated paragraph style(s).\016",
};

const char* const InspectorFontFormatMatches[5] = {
    "The font formatting of the document completely corresponds to the font formatting of the "
    "associated paragraph style(s).\016",
    "The font formatting of the active header completely corresponds to the font formatting of the "
    "associated paragraph style(s).\016",
    "The font formatting of the active footer completely corresponds to the font formatting of the "
    "associated paragraph style(s).\016",
    "The font formatting of the selection completely corresponds to the font formatting of the "
    "associated paragraph style(s).\016",
    "The font formatting of the text at current cursor position completely corresponds to the font "
    "formatting of the associated paragraph style(s).\016",
};

// Only four scopes: there is no entry for the caret position, so index 4, valid in the other
// inspector tables, would read past the end here.
const char* const InspectorIncludes[4] = {
    "\rThe document includes:\r",
    "\rThe active header includes:\r",
    "\rThe active footer includes:\r",
    "\rThe selection includes:\r",
};

// Framed like InspectorLanguage but with a third argument: an integer, a string inside the control
// bytes, then a string placed directly before the full stop. That last one must bring its own
// leading space or comma, and may be empty.
const char* const InspectorFormattedWith[5] = {
    "\rThe document is formatted with \001\002%d\003%s\001%s.",
    "\rThe active header is formatted with \001\002%d\003%s\001%s.",
    "\rThe active footer is formatted with \001\002%d\003%s\001%s.",
    "\rThe selection is formatted with \001\002%d\003%s\001%s.",
    "\rThe text at current cursor position is formatted with \001\002%d\003%s\001%s.",
};

// Two names to a row, so the index is twice the row plus the column. From 14 on the pairs are
// quotes with the left one even and the right one odd: the French pair is 18 and 19, the German
// pair 20 and 21.
const char* const SymbolSpecialNames[22] = {
    "Long Dash",          "Short Dash",
    "Nonbreaking Hyphen", "Optional Hyphen",
    "Nonbreaking Space",  "Em Space",
    "En Space",           "1/4 Em Space",
    "Copyright",          "Registered",
    "Trademark",          "Section",
    "Paragraph",          "Dots",
    "Left Quote",         "Right Quote",
    "Left Double Quote",  "Right Double Quote",
    "Left French Quote",  "Right French Quote",
    "Left German Quote",  "Right German Quote",
};

const char* const IndexEntryCaptions[2] = {
    "Mark Index Entry",
    "Modify Index Entry",
};

// Eight targets stored as pairs: target k has its name at 2k and its prompt at 2k+1. Bookmark is
// k=4, so its name is at 8 and its prompt at 9. Adding a target takes two entries, or the later
// names and prompts change places.
const char* const GoToTargets[16] = {
    "Page",      "&Enter page number:",      "Section",  "&Enter section number:",
    "Paragraph", "&Enter paragraph number:", "Line",     "&Enter line number:",
    "Bookmark",  "&Choose bookmark:",        "Footnote", "&Enter footnote number:",
    "Endnote",   "&Enter endnote number:",   "Table",    "&Enter table number:",
};

const char* const ApplyToChoices[5] = {
    "Whole document", "This point forward", "Selected text", "This section", "Selected sections",
};

// The first nineteen items have access keys that are all different, and the last four have none.
// Check a new key against the whole list before using it, and keep the positions, since they
// identify the item.
const char* const FindSpecialItems[23] = {
    "&Paragraph End Mark",  "&Line Break",    "Col&umn Break",      "P&age Break",
    "Section &Break",       "&Tab",           "Pi&cture",           "&Footnote Mark",
    "Endnote Mar&k",        "&White Space",   "Nonbreaking &Space", "Nonbreaking &Hyphen",
    "Optio&nal Hyphen",     "Long &Dash",     "Sho&rt Dash",        "L&id Symbol",
    "An&y Character",       "Any Di&git",     "Any L&etter",        "Any Uppercase Letter",
    "Any Lowercase Letter", "Find What Text", "Clipboard Contents",
};

// From here to FindNoFontFormat, index 0 is the search side and 1 the replacement side. The tables
// come in pairs, one with a %s for a chosen value and one without a placeholder for when none is
// chosen.
const char* const FindStyle[2] = {
    "Search for \"%s\" style",
    "Apply \"%s\" style to found text",
};

const char* const FindNoStyle[2] = {
    "No style specified to search for",
    "No style specified to apply to found text",
};

const char* const FindParFormat[2] = {
    "Search for %s",
    "Format found text with %s",
};

const char* const FindNoParFormat[2] = {
    "No paragraph format specified to search for",
    "No paragraph format specified to format found text with",
};

const char* const FindLanguage[2] = {
    "Search for text marked with the \"%s\" language",
    "Mark found text with the \"%s\" language",
};

const char* const FindNoLanguage[2] = {
    "No language specified to search for",
    "No language specified to mark found text with",
};

// The wording equals FindParFormat, so the description passed in has to make clear that a font
// format is meant.
const char* const FindFontFormat[2] = {
    "Search for %s",
    "Format found text with %s",
};

const char* const FindNoFontFormat[2] = {
    "No font format specified to search for",
    "No font format specified to format found text with",
};

const char* const FindMoreLess[2] = {
    "More",
    "Less",
};

const char* const NoteSelectPrompts[2] = {
    "Select foot&note:",
    "Select end&note:",
};

// Each entry takes one string naming the header or footer; the texts differ only in the action,
// from creating at 0 to deleting at 3.
const char* const SectionHeaderFooterButtons[4] = {
    "Click to create %s for highlighted section",
    "Click to view %s",
    "Click to create own %s for highlighted section",
    "Click to delete %s",
};

const char* const SavePictureFormats[3] = {
    "metafile",
    "PNG",
    "JPEG",
};

// The steps are uneven, so a width cannot be computed from its index. In eighths of a point they
// are 2, 4, 6, 8, 12, 18, 24, 36 and 48. The fraction signs are outside ASCII, so the file must
// keep the encoding the compiler expects.
const char* const BorderWidths[9] = {
    "¼ pt", "½ pt", "¾ pt", "1 pt", "1 ½ pt", "2 ¼ pt", "3 pt", "4 ½ pt", "6 pt",
};

// Index 2 is a bare "-" and not a command, so the paste commands are at 3 and 4; a handler that
// counts commands alone would be off by one after it.
const char* const BorderCopyCommands[5] = {
    "Copy Border", "Copy All Borders", "-", "Paste Border", "Paste All Borders",
};

const char* const BorderPresets[4] = {
    "Remove all borders",
    "Set inside borders",
    "Set outside borders",
    "Set all borders",
};

const char* const AddressDialogCaptions[2] = {
    "New Address",
    "Modify Address",
};

// Only entry 0 has a placeholder; the other two are finished captions.
const char* const AddressBookCaptions[3] = {
    "Edit Address Book - %s",
    "Choose Address From Address Book",
    "Choose Addresses",
};

const char* const AddressChoiceCaptions[3] = {
    "Select delivery address",
    "Select delivery addresses",
    "Select return address",
};

// Not a run of powers of two, because 6 sits between 4 and 8: index 3 is 6 pages and index 5 is
// 16. The number has to come from a matching list, not from a shift.
const char* const PagesPerSheet[6] = {
    "1 page", "2 pages", "4 pages", "6 pages", "8 pages", "16 pages",
};

const char* const PagesPerSheetLabels[2] = {
    "Pages per s&heet:",
    "Pages per s&heet side:",
};

const char* const PageRangeKinds[3] = {
    "All pages in range",
    "Odd pages only",
    "Even pages only",
};

// Entry n joins n+2 alternatives, so the index is the count less 2: three names use entry 1 and
// give "^bA^d, ^bB^d, or ^bC^d". Counts below 2 or above 6 have no entry. The ^b and ^d around
// each name are plain characters for the display code to interpret.
const char* const AlternativesLists[5] = {
    "^b%s^d or ^b%s^d",
    "^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
};

// Entry 0 suits a message that asks a question, entry 1 one that only informs.
const char* const OptionalMessageChecks[2] = {
    "Do not a&sk again",
    "Do not &show this message again",
};

// The samples show the quote marks themselves and lie outside ASCII; the German and guillemet
// styles differ in which mark opens, so the order of the marks matters.
const char* const AutocorrectQuoteStyles[4] = {
    "“curly”",
    "«French»",
    "„German“",
    "»German guillemets«",
};

// Placeholders vary by entry: 0 takes two strings, the text and its replacement, 4 takes one for
// the quote style, and the others take none. Entries 12 to 15 keep their places so that the
// horizontal line text stays at 16; removing them would shift it.
const char* const AutocorrectDescriptions[17] = {
    "Replace\r\"%s\" with\r\"%s\"",
    "Correct two initial capitals",
    "Correct accidental use of CAPS LOCK key",
    "Capitalize first letter of sentence",
    "\"Straight\" quote\rReplace with %s quote",
    "Spare space(s) or tab(s) - Remove",
    "Add missing space(s)",
    "Replace ordinary space\rwith nonbreaking space",
    "Ordinal - Format abbreviation with superscript",
    "Fraction - Format with super/sub script (½)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic",
    "",
    "",
    "",
    "",
    "Replace hyphens with horizontal line",
};

} // namespace vel
