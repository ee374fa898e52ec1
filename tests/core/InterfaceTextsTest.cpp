/*
 * Pins the wording and the order of the user interface string tables, so that an edit to a table
 * fails a test instead of putting the wrong text on a menu or message. The first test is driven by
 * data: it lists one row of expected texts for each table and hands the rows one by one to
 * CheckSpots. The second test looks directly at single entries whose control characters, empty
 * text or exact wording matter. The tests share no state and can run in either order. A deliberate
 * change of a checked text has to be made here as well as in the table.
 */
#include "core/InterfaceTexts.h"

#include <gtest/gtest.h>
#include <iterator>

#include "tests/core/TableSpotCheck.h"

namespace vel {
namespace {

// First, middle and last entry of every table: a shifted or reordered entry shows here.
TEST(InterfaceTexts, EveryTableKeepsItsOrder) {
    // A row holds the table's name, the table, its entry count, the first text, an index, the text
    // at that index and the last text. WebPageAddresses, for example, expects the community
    // address at index 2. With two entries, index 1 is also the last, so UndoRedoCaptions names
    // "&Redo" twice; with one entry, index 0 serves all three spots, as in ObjectSelectHint.
    // std::size takes the count from the array type, so an appended entry moves the last spot
    // without an edit to the count, and a table turned into a plain pointer no longer compiles
    // here. Adjacent literals join without a separator, so spaces at their ends belong to the
    // text.
    const TSpotCheck checks[] = {
        {"WebPageAddresses", WebPageAddresses, std::size(WebPageAddresses), "https://velmoran.org/",
         2, "https://velmoran.org/community/", "https://velmoran.org/tips/"},
        {"DragDropPrompts", DragDropPrompts, std::size(DragDropPrompts),
         "Move to where?   Hold the Ctrl key down to copy.", 1, "Copy to where?",
         "Insert to where?"},
        {"WhiteSpaceToggleHints", WhiteSpaceToggleHints, std::size(WhiteSpaceToggleHints),
         "Double-click to hide white space", 1, "Double-click to show white space",
         "Double-click to show white space"},
        {"ObjectSelectHint", ObjectSelectHint, std::size(ObjectSelectHint), "Select object", 0,
         "Select object", "Select object"},
        {"ColumnChoices", ColumnChoices, std::size(ColumnChoices), "1 column", 4, "2 columns",
         "Right"},
        {"BackgroundSpellingTexts", BackgroundSpellingTexts, std::size(BackgroundSpellingTexts),
         "Automatic spellchecking disabled", 3,
         "Automatic spellchecking complete. Some words have no identifiable language (<none> "
         "marking)\ror belong to a language with no installed spellchecker.\r\rClick to move on to "
         "the "
         "next item",
         "Automatic spellchecking in progress"},
        {"FormatBrushHints", FormatBrushHints, std::size(FormatBrushHints),
         "Click this command to start the Format Brush mode, and load the format at the current "
         "document location onto the Format Brush.^p^pYou can also start the Format Brush mode by "
         "choosing an item from the drop-down menu of this command.",
         1,
         "Click this command to start the Format Brush mode, and load the format of the current "
         "document selection onto the Format Brush. If entire paragraphs are selected, the Format "
         "Brush "
         "would pick both the font & paragraph formatting of the selection. Otherwise only the "
         "font "
         "formatting of the selected text gets picked.^p^pAlternatively, choose an item from the "
         "drop-down menu of this command to apply the corresponding formatting to the document "
         "selection without starting the Format Brush mode.",
         "Click this command to start the Format Brush mode, and load the format of the current "
         "document selection onto the Format Brush. If entire paragraphs are selected, the Format "
         "Brush "
         "would pick both the font & paragraph formatting of the selection. Otherwise only the "
         "font "
         "formatting of the selected text gets picked.^p^pAlternatively, choose an item from the "
         "drop-down menu of this command to apply the corresponding formatting to the document "
         "selection without starting the Format Brush mode."},
        {"FontHistoryTitles", FontHistoryTitles, std::size(FontHistoryTitles), "Fonts", 2,
         "Font Colors", "Highlight Colors"},
        {"FontBoxHints", FontBoxHints, std::size(FontBoxHints), "Font (%s)", 2, "Font color (%s)",
         "Highlight color (%s)"},
        {"BrowseNextHints", BrowseNextHints, std::size(BrowseNextHints), "Next find", 6,
         "Next hyperlink", "Next table"},
        {"BrowsePreviousHints", BrowsePreviousHints, std::size(BrowsePreviousHints),
         "Previous find", 6, "Previous hyperlink", "Previous table"},
        {"InstallCommandNames", InstallCommandNames, std::size(InstallCommandNames),
         "Install to removable drive", 1, "Install to PC", "Install to PC"},
        {"InstallMenuItems", InstallMenuItems, std::size(InstallMenuItems),
         "Install to Removable Drive...", 1, "Install to PC...", "Install to PC..."},
        {"InstallDialogCaptions", InstallDialogCaptions, std::size(InstallDialogCaptions),
         "Install to Removable Drive", 1, "Install to PC", "Install to PC"},
        {"InstallExplanations", InstallExplanations, std::size(InstallExplanations),
         "Installed on a removable drive (memory flash drive, external hard disk, etc), Velmoran "
         "Word "
         "Processor becomes portable and will travel with you.\r\r\rOnce created, such a portable "
         "copy "
         "of Velmoran can be run on any computer directly from the removable drive. No further "
         "install "
         "is required. Simply plug the removable drive into the host PC, then launch Velmoran from "
         "the "
         "removable drive itself: Velmoran will automatically use the settings stored on the "
         "removable "
         "drive. Any change to these settings will automatically be saved back to the removable "
         "drive. "
         "No traces will be left on the host PC.\r\r\rClick \"Next\" to proceed.",
         1,
         "This will install a non-portable copy of Velmoran Word Processor on the current host "
         "computer.\r\rClick \"Next\" to proceed.",
         "This will install a non-portable copy of Velmoran Word Processor on the current host "
         "computer.\r\rClick \"Next\" to proceed."},
        {"InstallFolderPrompts", InstallFolderPrompts, std::size(InstallFolderPrompts),
         "Please choose the removable drive and the folder where you want to install Velmoran:", 1,
         "Please choose the fixed drive and the folder where you want to install Velmoran:",
         "Please choose the fixed drive and the folder where you want to install Velmoran:"},
        {"InstallSummaries", InstallSummaries, std::size(InstallSummaries),
         "All the settings and files of your standard copy of Velmoran will automatically be "
         "transferred to that removable drive.\rIn effect, a portable clone of your current "
         "Velmoran "
         "copy will be created on the removable drive.\r\rNote that Velmoran files already present "
         "on "
         "the removable drive (if any) will be overwritten with the corresponding Velmoran files "
         "from "
         "your PC.",
         1,
         "All the settings and files of your portable copy of Velmoran will automatically be "
         "transferred to your PC. In effect, a non-portable clone of your portable Velmoran copy "
         "will "
         "be created on your PC.\r\rNote that Velmoran files already present on your PC (if any) "
         "will "
         "be overwritten with the corresponding Velmoran files from the removable drive.",
         "All the settings and files of your portable copy of Velmoran will automatically be "
         "transferred to your PC. In effect, a non-portable clone of your portable Velmoran copy "
         "will "
         "be created on your PC.\r\rNote that Velmoran files already present on your PC (if any) "
         "will "
         "be overwritten with the corresponding Velmoran files from the removable drive."},
        {"StatusDocumentStates", StatusDocumentStates, std::size(StatusDocumentStates),
         "Safe Copy created", 1, "Restored from Safe Copy", "Encrypted"},
        {"StatusPanelNames", StatusPanelNames, std::size(StatusPanelNames),
         "Caret position (page and section)", 9, "Words", "Zoom"},
        {"StatusWordCountHints", StatusWordCountHints, std::size(StatusWordCountHints),
         "Number of words in document", 1, "Number of words in selection",
         "Number of words in selection"},
        {"StatusCharCountHints", StatusCharCountHints, std::size(StatusCharCountHints),
         "Number of characters (with spaces) in document", 1,
         "Number of characters (with spaces) in selection",
         "Number of characters (with spaces) in selection"},
        {"StatusCharCountNoSpacesHints", StatusCharCountNoSpacesHints,
         std::size(StatusCharCountNoSpacesHints),
         "Number of characters (without spaces) in document", 1,
         "Number of characters (without spaces) in selection",
         "Number of characters (without spaces) in selection"},
        {"StatusInsertOverwrite", StatusInsertOverwrite, std::size(StatusInsertOverwrite), "Ins", 1,
         "Ovr", "Ovr"},
        {"PersonalisationItems", PersonalisationItems, std::size(PersonalisationItems),
         "Toolbars style", 5, "The Control Board", "Backup Files"},
        {"TableInsertCommandNames", TableInsertCommandNames, std::size(TableInsertCommandNames),
         "Insert Table", 1, "Convert Text to Table", "Convert Text to Table"},
        {"TableDeleteCommandNames", TableDeleteCommandNames, std::size(TableDeleteCommandNames),
         "Delete Cells...", 2, "Delete Rows", "Delete Table"},
        {"UndoRedoCaptions", UndoRedoCaptions, std::size(UndoRedoCaptions), "&Undo", 1, "&Redo",
         "&Redo"},
        {"NumberedListCaptions", NumberedListCaptions, std::size(NumberedListCaptions),
         "Numbered Outline &List", 1, "Numbered &List", "Numbered &List"},
        {"BulletedListCaptions", BulletedListCaptions, std::size(BulletedListCaptions),
         "Bulleted Outline &List", 1, "Bulleted &List", "Bulleted &List"},
        {"DeleteEndnoteCaptions", DeleteEndnoteCaptions, std::size(DeleteEndnoteCaptions),
         "&Delete Endnote", 1, "&Delete Endnotes", "&Delete Endnotes"},
        {"DeleteFootnoteCaptions", DeleteFootnoteCaptions, std::size(DeleteFootnoteCaptions),
         "&Delete Footnote", 1, "&Delete Footnotes", "&Delete Footnotes"},
        {"ConvertToEndnoteCaptions", ConvertToEndnoteCaptions, std::size(ConvertToEndnoteCaptions),
         "&Convert To Endnote", 1, "&Convert To Endnotes", "&Convert To Endnotes"},
        {"ConvertToFootnoteCaptions", ConvertToFootnoteCaptions,
         std::size(ConvertToFootnoteCaptions), "&Convert To Footnote", 1, "&Convert To Footnotes",
         "&Convert To Footnotes"},
        {"SelectEndnoteCaptions", SelectEndnoteCaptions, std::size(SelectEndnoteCaptions),
         "Selec&t Endnote", 1, "Selec&t Endnotes", "Selec&t Endnotes"},
        {"SelectFootnoteCaptions", SelectFootnoteCaptions, std::size(SelectFootnoteCaptions),
         "Se&lect Footnote", 1, "Se&lect Footnotes", "Se&lect Footnotes"},
        {"SelectEndnoteRefCaptions", SelectEndnoteRefCaptions, std::size(SelectEndnoteRefCaptions),
         "&Select Endnote Reference", 1, "&Select Endnote References",
         "&Select Endnote References"},
        {"SelectFootnoteRefCaptions", SelectFootnoteRefCaptions,
         std::size(SelectFootnoteRefCaptions), "&Select Footnote Reference", 1,
         "&Select Footnote References", "&Select Footnote References"},
        {"GoToEndnoteCaptions", GoToEndnoteCaptions, std::size(GoToEndnoteCaptions),
         "&Go To Endnote", 1, "&Go To Endnote Reference", "&Go To Endnote Reference"},
        {"GoToFootnoteCaptions", GoToFootnoteCaptions, std::size(GoToFootnoteCaptions),
         "&Go To Footnote", 1, "&Go To Footnote Reference", "&Go To Footnote Reference"},
        {"SpacingBeforeAfterCaptions", SpacingBeforeAfterCaptions,
         std::size(SpacingBeforeAfterCaptions), "Add &Spacing Before && After", 1,
         "Remove &Spacing Before && After", "Remove &Spacing Before && After"},
        {"SpacingAfterCaptions", SpacingAfterCaptions, std::size(SpacingAfterCaptions),
         "Add Spacing &After", 1, "Remove Spacing &After", "Remove Spacing &After"},
        {"SpacingBeforeCaptions", SpacingBeforeCaptions, std::size(SpacingBeforeCaptions),
         "Add Spacing &Before", 1, "Remove Spacing &Before", "Remove Spacing &Before"},
        {"ShowHideCaptions", ShowHideCaptions, std::size(ShowHideCaptions), "&Show", 1, "&Hide",
         "&Hide"},
        {"OverusedSortOptions", OverusedSortOptions, std::size(OverusedSortOptions),
         "Sort in alphabetical order", 3, "Group inflected forms", "Report phrases"},
        {"OverusedListInstructions", OverusedListInstructions, std::size(OverusedListInstructions),
         "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic", 1,
         "Enter sets of two or more words.\rSeparate words with a "
         "comma.\r\rExamples:\rclose,closing\rbad,worse,worst",
         "Enter sets of two or more words.\rSeparate words with a "
         "comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion"},
        {"OverusedListLabels", OverusedListLabels, std::size(OverusedListLabels),
         "Word to &ignore:", 2, "&Homophones:", "&Unwanted words && phrases:"},
        {"OverusedListSummaries", OverusedListSummaries, std::size(OverusedListSummaries),
         "Words to ignore: %s", 2, "Homophones: %s", "Unwanted words: %s"},
        {"SectionMissingHeaderFooter", SectionMissingHeaderFooter,
         std::size(SectionMissingHeaderFooter),
         "Section %d has no defined individual Even Page header. The Even pages of Section %d are "
         "currently using the Even Page header of %s. %s.",
         3,
         "Section %d has no defined individual Odd Page footer. The Odd pages of Section %d are "
         "currently using the Odd Page footer of %s. %s.",
         "Section %d has no defined individual First Page footer. The First page of Section %d is "
         "currently using the First Page footer of %s. %s."},
        {"SectionHeaderFooterOrigins", SectionHeaderFooterOrigins,
         std::size(SectionHeaderFooterOrigins), "Even Page header. %s or %s", 3,
         "Odd Page footer. %s or %s", "First Page footer. %s or %s"},
        {"SectionNoOwnHeaderFooter", SectionNoOwnHeaderFooter, std::size(SectionNoOwnHeaderFooter),
         "No own Even Page header. %s", 3, "No own Odd Page footer. %s",
         "No own First Page footer. %s"},
        {"SectionBlankHeaderFooter", SectionBlankHeaderFooter, std::size(SectionBlankHeaderFooter),
         "Blank Even Page header. %s or %s", 3, "Blank Odd Page footer. %s or %s",
         "Blank First Page footer. %s or %s"},
        {"SectionCreateHeaderFooter", SectionCreateHeaderFooter,
         std::size(SectionCreateHeaderFooter), "Create own Even Page header for Section %d", 3,
         "Create own Odd Page footer for Section %d",
         "Create own First Page footer for Section %d"},
        {"SectionOrientations", SectionOrientations, std::size(SectionOrientations),
         "portrait orientation", 1, "landscape orientation", "landscape orientation"},
        {"SectionBreakKinds", SectionBreakKinds, std::size(SectionBreakKinds),
         "continuous section break", 2, "even page section break", "odd page section break"},
        {"SectionPropertyGroups", SectionPropertyGroups, std::size(SectionPropertyGroups), "Breaks",
         3, "Page Numbering", "Footnotes/Endnotes"},
        {"SectionEndnotePositions", SectionEndnotePositions, std::size(SectionEndnotePositions),
         "end of section", 1, "end of document", "end of document"},
        {"SectionNoteNumbering", SectionNoteNumbering, std::size(SectionNoteNumbering),
         "numbering continues from previous section", 1, "numbering restarts with each new section",
         "numbering restarts on each new page"},
        {"SectionFootnotePositions", SectionFootnotePositions, std::size(SectionFootnotePositions),
         "below text", 1, "bottom of page", "bottom of page"},
        {"HeaderFooterWords", HeaderFooterWords, std::size(HeaderFooterWords), "header", 1,
         "footer", "footer"},
        {"ListKinds", ListKinds, std::size(ListKinds), "simple bulleted", 1, "simple numbered",
         "outline"},
        {"BulletsTitle", BulletsTitle, std::size(BulletsTitle), "Bullets", 0, "Bullets", "Bullets"},
        {"SelectionPanelTitles", SelectionPanelTitles, std::size(SelectionPanelTitles),
         "Selected fragments (%d):", 1, "Locked fragments (%d):", "Locked fragments (%d):"},
        {"InspectorGroups", InspectorGroups, std::size(InspectorGroups), "Font formatting", 3,
         "Language", "Unused styles"},
        {"InspectorHeaderFooterScopes", InspectorHeaderFooterScopes,
         std::size(InspectorHeaderFooterScopes), "of active header", 1, "of active footer",
         "of active footer"},
        {"InspectorCursorSelectionScopes", InspectorCursorSelectionScopes,
         std::size(InspectorCursorSelectionScopes), "at current cursor position", 1,
         "of current selection", "of current selection"},
        {"InspectorObjectKinds", InspectorObjectKinds, std::size(InspectorObjectKinds),
         "section breaks", 9, "Em spaces", "hyperlinks"},
        {"InspectorNoObjects", InspectorNoObjects, std::size(InspectorNoObjects),
         "\016\rThe document contains no objects or special characters.\016", 2,
         "\016\rThe active footer contains no objects or special characters.\016",
         "\016\rThe text at current cursor position contains no objects or special "
         "characters.\016"},
        {"InspectorLanguage", InspectorLanguage, std::size(InspectorLanguage),
         "\rThe document is marked as belonging to the \001\002%d\003%s\001 language.", 2,
         "\rThe active footer is marked as belonging to the \001\002%d\003%s\001 language.",
         "\rThe text at current cursor position is marked as belonging to the \001\002%d\003%s\001 "
         "language."},
        {"InspectorParFormatMatches", InspectorParFormatMatches,
         std::size(InspectorParFormatMatches),
         "The paragraph formatting of the document completely corresponds to the paragraph "
         "formatting "
         "of the associated paragraph style(s).\016",
         2,
         "The paragraph formatting of the active footer completely corresponds to the paragraph "
         "formatting of the associated paragraph style(s).\016",
         "The paragraph formatting of the text at current cursor position completely corresponds "
         "to the "
         "paragraph formatting of the associated paragraph style(s).\016"},
        {"InspectorFontFormatMatches", InspectorFontFormatMatches,
         std::size(InspectorFontFormatMatches),
         "The font formatting of the document completely corresponds to the font formatting of the "
         "associated paragraph style(s).\016",
         2,
         "The font formatting of the active footer completely corresponds to the font formatting "
         "of the "
         "associated paragraph style(s).\016",
         "The font formatting of the text at current cursor position completely corresponds to the "
         "font "
         "formatting of the associated paragraph style(s).\016"},
        {"InspectorIncludes", InspectorIncludes, std::size(InspectorIncludes),
         "\rThe document includes:\r", 2, "\rThe active footer includes:\r",
         "\rThe selection includes:\r"},
        {"InspectorFormattedWith", InspectorFormattedWith, std::size(InspectorFormattedWith),
         "\rThe document is formatted with \001\002%d\003%s\001%s.", 2,
         "\rThe active footer is formatted with \001\002%d\003%s\001%s.",
         "\rThe text at current cursor position is formatted with \001\002%d\003%s\001%s."},
        {"SymbolSpecialNames", SymbolSpecialNames, std::size(SymbolSpecialNames), "Long Dash", 11,
         "Section", "Right German Quote"},
        {"IndexEntryCaptions", IndexEntryCaptions, std::size(IndexEntryCaptions),
         "Mark Index Entry", 1, "Modify Index Entry", "Modify Index Entry"},
        {"GoToTargets", GoToTargets, std::size(GoToTargets), "Page", 8, "Bookmark",
         "&Enter table number:"},
        {"ApplyToChoices", ApplyToChoices, std::size(ApplyToChoices), "Whole document", 2,
         "Selected text", "Selected sections"},
        {"FindSpecialItems", FindSpecialItems, std::size(FindSpecialItems), "&Paragraph End Mark",
         11, "Nonbreaking &Hyphen", "Clipboard Contents"},
        {"FindStyle", FindStyle, std::size(FindStyle), "Search for \"%s\" style", 1,
         "Apply \"%s\" style to found text", "Apply \"%s\" style to found text"},
        {"FindNoStyle", FindNoStyle, std::size(FindNoStyle), "No style specified to search for", 1,
         "No style specified to apply to found text", "No style specified to apply to found text"},
        {"FindParFormat", FindParFormat, std::size(FindParFormat), "Search for %s", 1,
         "Format found text with %s", "Format found text with %s"},
        {"FindNoParFormat", FindNoParFormat, std::size(FindNoParFormat),
         "No paragraph format specified to search for", 1,
         "No paragraph format specified to format found text with",
         "No paragraph format specified to format found text with"},
        {"FindLanguage", FindLanguage, std::size(FindLanguage),
         "Search for text marked with the \"%s\" language", 1,
         "Mark found text with the \"%s\" language", "Mark found text with the \"%s\" language"},
        {"FindNoLanguage", FindNoLanguage, std::size(FindNoLanguage),
         "No language specified to search for", 1, "No language specified to mark found text with",
         "No language specified to mark found text with"},
        {"FindFontFormat", FindFontFormat, std::size(FindFontFormat), "Search for %s", 1,
         "Format found text with %s", "Format found text with %s"},
        {"FindNoFontFormat", FindNoFontFormat, std::size(FindNoFontFormat),
         "No font format specified to search for", 1,
         "No font format specified to format found text with",
         "No font format specified to format found text with"},
        {"FindMoreLess", FindMoreLess, std::size(FindMoreLess), "More", 1, "Less", "Less"},
        {"NoteSelectPrompts", NoteSelectPrompts, std::size(NoteSelectPrompts),
         "Select foot&note:", 1, "Select end&note:", "Select end&note:"},
        {"SectionHeaderFooterButtons", SectionHeaderFooterButtons,
         std::size(SectionHeaderFooterButtons), "Click to create %s for highlighted section", 2,
         "Click to create own %s for highlighted section", "Click to delete %s"},
        {"SavePictureFormats", SavePictureFormats, std::size(SavePictureFormats), "metafile", 1,
         "PNG", "JPEG"},
        {"BorderWidths", BorderWidths, std::size(BorderWidths), "¼ pt", 4, "1 ½ pt", "6 pt"},
        {"BorderCopyCommands", BorderCopyCommands, std::size(BorderCopyCommands), "Copy Border", 2,
         "-", "Paste All Borders"},
        {"BorderPresets", BorderPresets, std::size(BorderPresets), "Remove all borders", 2,
         "Set outside borders", "Set all borders"},
        {"AddressDialogCaptions", AddressDialogCaptions, std::size(AddressDialogCaptions),
         "New Address", 1, "Modify Address", "Modify Address"},
        {"AddressBookCaptions", AddressBookCaptions, std::size(AddressBookCaptions),
         "Edit Address Book - %s", 1, "Choose Address From Address Book", "Choose Addresses"},
        {"AddressChoiceCaptions", AddressChoiceCaptions, std::size(AddressChoiceCaptions),
         "Select delivery address", 1, "Select delivery addresses", "Select return address"},
        {"PagesPerSheet", PagesPerSheet, std::size(PagesPerSheet), "1 page", 3, "6 pages",
         "16 pages"},
        {"PagesPerSheetLabels", PagesPerSheetLabels, std::size(PagesPerSheetLabels),
         "Pages per s&heet:", 1, "Pages per s&heet side:", "Pages per s&heet side:"},
        {"PageRangeKinds", PageRangeKinds, std::size(PageRangeKinds), "All pages in range", 1,
         "Odd pages only", "Even pages only"},
        {"AlternativesLists", AlternativesLists, std::size(AlternativesLists), "^b%s^d or ^b%s^d",
         2, "^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
         "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d"},
        {"OptionalMessageChecks", OptionalMessageChecks, std::size(OptionalMessageChecks),
         "Do not a&sk again", 1, "Do not &show this message again",
         "Do not &show this message again"},
        {"AutocorrectQuoteStyles", AutocorrectQuoteStyles, std::size(AutocorrectQuoteStyles),
         "“curly”", 2, "„German“", "»German guillemets«"},
        {"AutocorrectDescriptions", AutocorrectDescriptions, std::size(AutocorrectDescriptions),
         "Replace\r\"%s\" with\r\"%s\"", 8, "Ordinal - Format abbreviation with superscript",
         "Replace hyphens with horizontal line"},
    };
    // An entry inserted at the front of a table shifts all later ones by one, so the first text
    // and the text at the middle index both have to be updated, while an appended entry changes
    // the last text. Several groups of tables run in parallel at the spots checked. The Install
    // tables have the removable drive at 0 and the PC at 1; the Find pairs such as FindStyle and
    // FindNoStyle have searching at 0 and the found text at 1; the five Section tables on missing,
    // inherited, blank or created headers have the Even Page header at 0 and the Odd Page footer
    // at 3. Reordering one table breaks that match.
    for (const TSpotCheck& c : checks)
        CheckSpots(c);
}

// Texts here carry control bytes and printf-style placeholders that do not show up when the string
// is read on screen, so an edit can damage them unnoticed. A carriage return, \r, is used for line
// breaks rather than \n. Numeric escapes are octal and take at most three digits, which is why
// they are written in full: \001 followed by a digit still ends after its third digit, whereas a
// shorter \1 would absorb an octal digit that came next.
TEST(InterfaceTexts, MarkupControlCharactersAndLineBreaks) {
    // The whole string is compared, so the sequence around the placeholders is fixed: bytes 1 and
    // 2, then %d, byte 3, then %s, and byte 1 again. The number has to be passed before the string
    // when this text is formatted; swapping the two placeholders would make the arguments mismatch
    // their conversions, which is undefined behaviour in printf-style formatting. The bytes belong
    // to the text and must stay paired with the placeholder they surround, also when the sentence
    // is reworded.
    EXPECT_STREQ(InspectorLanguage[0],
                 "\rThe document is marked as belonging to the \001\002%d\003%s\001 language.");
    // The escape is octal, so the expected first character has the value 14, not 16. Checking a
    // single character shows that the table holds a real control byte: had the backslash been
    // doubled in the table, the first character would be a backslash and the following ones the
    // digits 0, 1 and 6. The \r of this text comes only after that byte, at position 1.
    EXPECT_EQ(InspectorNoObjects[0][0], '\016');
    // EXPECT_STREQ treats a null pointer and an empty string as different, so this demands a real,
    // zero-length string in the slot. Index 12 lies beyond the middle spot at index 8 that the
    // table check covers, which is why it gets its own line. The slot also keeps the entries
    // behind it at their indexes; dropping it as superfluous would move each of them down by one.
    EXPECT_STREQ(AutocorrectDescriptions[12], "") << "an empty text, safe to format";
    // A single string rather than a table, so it has no row in the spot checks. The same words are
    // written out inside both InstallExplanations texts instead of being inserted through a
    // placeholder, so renaming the product means editing those texts and their expected copies
    // above as well.
    EXPECT_STREQ(ProductName, "Velmoran Word Processor");
}

} // namespace
} // namespace vel
