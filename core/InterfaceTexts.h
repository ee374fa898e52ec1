#pragma once
// Short texts that single panels, dialogs and commands show, as fixed arrays indexed from 0:
// each user picks an entry by index, so the order is binding. Texts are UTF-8; "\r" is a line
// break, "^p", "^b" and "^d" are message markup, and the control characters 1, 2, 3 and 14
// are the markup of the Control Board's hypertext boxes.

namespace vel {

// Shown in window captions.
extern const char* const ProductName;

// The maker's web pages that Help menu commands open.
enum : int { wpHomePage = 0, wpNews = 1, wpSocial = 2, wpTips = 3 };
extern const char* const WebPageAddresses[4];

// Drag-and-drop prompts in the status bar.
extern const char* const DragDropPrompts[3];

// Hints of the white-space toggle between pages.
extern const char* const WhiteSpaceToggleHints[2];

// Hint of the object selection tool.
extern const char* const ObjectSelectHint[1];

// Column choices of the columns drop-down.
extern const char* const ColumnChoices[8];

// Status-bar texts of background spelling.
extern const char* const BackgroundSpellingTexts[6];

// Hints of the Format Brush command.
extern const char* const FormatBrushHints[2];

// Titles of the font history lists.
extern const char* const FontHistoryTitles[4];

// Hints of the font, size, colour and highlight boxes.
extern const char* const FontBoxHints[4];

// Hints of the "Next" browse buttons.
extern const char* const BrowseNextHints[13];

// Hints of the "Previous" browse buttons.
extern const char* const BrowsePreviousHints[13];

// Installation command names.
extern const char* const InstallCommandNames[2];

// Installation menu items.
extern const char* const InstallMenuItems[2];

// Installation dialog captions.
extern const char* const InstallDialogCaptions[2];

// Installation explanations.
extern const char* const InstallExplanations[2];

// Installation folder prompts.
extern const char* const InstallFolderPrompts[2];

// Installation summary texts.
extern const char* const InstallSummaries[2];

// Status-bar document states.
extern const char* const StatusDocumentStates[3];

// Status-bar panel names.
extern const char* const StatusPanelNames[19];

// Status-bar word-count hints.
extern const char* const StatusWordCountHints[2];

// Status-bar character-count hints.
extern const char* const StatusCharCountHints[2];

// Status-bar character-count hints without spaces.
extern const char* const StatusCharCountNoSpacesHints[2];

// Status-bar insert and overwrite markers.
extern const char* const StatusInsertOverwrite[2];

// Personalisation items.
extern const char* const PersonalisationItems[10];

// Table insertion command names.
extern const char* const TableInsertCommandNames[2];

// Table deletion command names.
extern const char* const TableDeleteCommandNames[4];

// Undo and Redo menu captions.
extern const char* const UndoRedoCaptions[2];

// Menu caption pair.
extern const char* const NumberedListCaptions[2];

// Menu caption pair.
extern const char* const BulletedListCaptions[2];

// Menu caption pair.
extern const char* const DeleteEndnoteCaptions[2];

// Menu caption pair.
extern const char* const DeleteFootnoteCaptions[2];

// Menu caption pair.
extern const char* const ConvertToEndnoteCaptions[2];

// Menu caption pair.
extern const char* const ConvertToFootnoteCaptions[2];

// Menu caption pair.
extern const char* const SelectEndnoteCaptions[2];

// Menu caption pair.
extern const char* const SelectFootnoteCaptions[2];

// Menu caption pair.
extern const char* const SelectEndnoteRefCaptions[2];

// Menu caption pair.
extern const char* const SelectFootnoteRefCaptions[2];

// Menu caption pair.
extern const char* const GoToEndnoteCaptions[2];

// Menu caption pair.
extern const char* const GoToFootnoteCaptions[2];

// Menu caption pair.
extern const char* const SpacingBeforeAfterCaptions[2];

// Menu caption pair.
extern const char* const SpacingAfterCaptions[2];

// Menu caption pair.
extern const char* const SpacingBeforeCaptions[2];

// Menu caption pair.
extern const char* const ShowHideCaptions[2];

// Sorting and reporting options of the overused-words tool.
extern const char* const OverusedSortOptions[6];

// Input instructions of the overused-words lists.
extern const char* const OverusedListInstructions[3];

// Labels of the overused-words lists.
extern const char* const OverusedListLabels[4];

// Summaries of the overused-words lists.
extern const char* const OverusedListSummaries[4];

// Section panel: missing header or footer explanations.
extern const char* const SectionMissingHeaderFooter[6];

// Section panel: header or footer origins.
extern const char* const SectionHeaderFooterOrigins[6];

// Section panel: no own header or footer.
extern const char* const SectionNoOwnHeaderFooter[6];

// Section panel: blank header or footer.
extern const char* const SectionBlankHeaderFooter[6];

// Section panel: create own header or footer.
extern const char* const SectionCreateHeaderFooter[6];

// Section panel: orientations.
extern const char* const SectionOrientations[2];

// Section panel: section break kinds.
extern const char* const SectionBreakKinds[4];

// Section panel: property groups.
extern const char* const SectionPropertyGroups[6];

// Section panel: note positions (endnotes).
extern const char* const SectionEndnotePositions[2];

// Section panel: note numbering.
extern const char* const SectionNoteNumbering[3];

// Section panel: note positions (footnotes).
extern const char* const SectionFootnotePositions[2];

// Header and footer words.
extern const char* const HeaderFooterWords[2];

// Lists panel: list kinds.
extern const char* const ListKinds[3];

// Lists panel: bullets title.
extern const char* const BulletsTitle[1];

// Selection panel titles.
extern const char* const SelectionPanelTitles[2];

// Formatting inspector: groups.
extern const char* const InspectorGroups[7];

// Formatting inspector: header and footer scopes.
extern const char* const InspectorHeaderFooterScopes[2];

// Formatting inspector: cursor and selection scopes.
extern const char* const InspectorCursorSelectionScopes[2];

// Formatting inspector: object and special-character kinds.
extern const char* const InspectorObjectKinds[19];

// Formatting inspector: no objects.
extern const char* const InspectorNoObjects[5];

// Formatting inspector: language.
extern const char* const InspectorLanguage[5];

// Formatting inspector: paragraph formatting matches the style.
extern const char* const InspectorParFormatMatches[5];

// Formatting inspector: font formatting matches the style.
extern const char* const InspectorFontFormatMatches[5];

// Formatting inspector: includes.
extern const char* const InspectorIncludes[4];

// Formatting inspector: formatted with.
extern const char* const InspectorFormattedWith[5];

// Insert Symbol: special character names.
extern const char* const SymbolSpecialNames[22];

// Index entry dialog captions.
extern const char* const IndexEntryCaptions[2];

// Go To dialog targets and prompts.
extern const char* const GoToTargets[16];

// Apply-to choices.
extern const char* const ApplyToChoices[5];

// Find and Replace special items.
extern const char* const FindSpecialItems[23];

// Find and Replace: style.
extern const char* const FindStyle[2];

// Find and Replace: no style.
extern const char* const FindNoStyle[2];

// Find and Replace: paragraph format.
extern const char* const FindParFormat[2];

// Find and Replace: no paragraph format.
extern const char* const FindNoParFormat[2];

// Find and Replace: language.
extern const char* const FindLanguage[2];

// Find and Replace: no language.
extern const char* const FindNoLanguage[2];

// Find and Replace: font format.
extern const char* const FindFontFormat[2];

// Find and Replace: no font format.
extern const char* const FindNoFontFormat[2];

// Find and Replace: More and Less.
extern const char* const FindMoreLess[2];

// Note selection prompts.
extern const char* const NoteSelectPrompts[2];

// Section header and footer buttons.
extern const char* const SectionHeaderFooterButtons[4];

// Picture formats for saving.
extern const char* const SavePictureFormats[3];

// Border widths.
extern const char* const BorderWidths[9];

// Border copy commands.
extern const char* const BorderCopyCommands[5];

// Border presets.
extern const char* const BorderPresets[4];

// Address dialog captions.
extern const char* const AddressDialogCaptions[2];

// Address book dialog captions.
extern const char* const AddressBookCaptions[3];

// Address choice captions.
extern const char* const AddressChoiceCaptions[3];

// Pages per sheet.
extern const char* const PagesPerSheet[6];

// Pages per sheet labels.
extern const char* const PagesPerSheetLabels[2];

// Page range kinds.
extern const char* const PageRangeKinds[3];

// Lists of alternatives in message texts.
extern const char* const AlternativesLists[5];

// Optional-message check boxes.
extern const char* const OptionalMessageChecks[2];

// Quote styles of autocorrection.
extern const char* const AutocorrectQuoteStyles[4];

// Autocorrection descriptions.
extern const char* const AutocorrectDescriptions[17];

} // namespace vel
