#pragma once
// The program's built-in vocabulary as fixed arrays indexed from 0. Other parts store and
// compare the indexes (in files and settings), so the order is binding. Texts are UTF-8;
// "\r" is a line break.

#include <cstdint>
#include <string_view>

namespace vel {

struct TPredefinedColor {
    uint32_t Color; // 0x00BBGGRR
    const char* Name;
};

struct TPaperSize {
    int32_t Width, Height; // twips
    int32_t PaperCode;
    const char* Name;
};

struct TInsertableField {
    int32_t FieldType; // index into FieldKeywords
    const char* Switch;
    int32_t Options;
    const char* Caption;
    const char* Description;
};

struct TUnicodeBlock {
    char16_t First, Last;
    const char* Name;
};

struct TColorSchemePreset {
    const char* Name;
    const char* Colors;
};

// The CSS keyword colours as COLORREF, ordered by value.
extern const TPredefinedColor PredefinedColors[139];

// Width and height in twips, the system paper code (0: none) and the name with "^" around
// each dimension; the last entry, "custom", has -1 sizes.
extern const TPaperSize PaperSizes[36];

// The Insert Field dialog's fields; an empty caption shows the field-type name.
extern const TInsertableField InsertableFields[25];

// Unicode blocks from Basic Latin (from the blank) to Halfwidth and Fullwidth Forms.
extern const TUnicodeBlock UnicodeBlocks[120];

// Built-in style names by style index: English (shown and written the same) and French.
extern const char* const BuiltInStyleNames[92];
extern const char* const FrenchStyleNames[92];

// Field keywords by Word field type number; "?" marks an unused number.
extern const char* const FieldKeywords[92];

// Field-type names shown to the user, by field type; nullptr where none is defined.
extern const char* const FieldTypeNames[92];

// Field format switches in English, French, German and Spanish.
extern const char* const FieldFormatSwitches[12][4];

// Undo names by operation kind, shown after "Undo" and "Redo".
extern const char* const UndoNames[67];

// Why a command is unavailable, shown in its hint.
extern const char* const DisabledReasons[118];

// Toolbar and customisation categories of commands: the 30 categories, then the
// pseudo-categories of the customisation dialogs ("All Commands" first).
extern const char* const CommandCategories[35];

// Document formats by format index (RTF, DOC, DOCX, ODT, COD, WRI, TXT): names and
// file-dialog filters.
extern const char* const DocumentFormatNames[7];
extern const char* const DocumentFormatFilters[7];

// Colour-scheme presets: name and colours in the hexadecimal form of "Colors2"; "Standard"
// has none (all defaults).
extern const TColorSchemePreset ColorSchemePresets[17];

// The colours of a colour scheme, in scheme order.
extern const char* const InterfaceColorItems[14];

// Measurement units.
extern const char* const MeasurementUnitNames[5];

// Underline kinds.
extern const char* const UnderlineNames[18];

// Tab-stop descriptions.
extern const char* const TabStopDescriptions[5];

// Header and footer kinds.
extern const char* const HeaderFooterKindNames[6];

// Break names.
extern const char* const BreakNames[6];

// Zoom kinds.
extern const char* const ZoomKindNames[4];

// Clipboard formats offered by Paste Special.
extern const char* const PasteSpecialFormats[6];

// Date formats of the regional settings.
extern const char* const RegionalDateFormatNames[2];

// File type descriptions.
extern const char* const FileTypeDescriptions[5];

// Default template names.
extern const char* const DefaultTemplateNames[2];

// Picture file extensions.
extern const char* const PictureFileExtensions[10];

// Web address schemes.
extern const char* const WebAddressSchemes[11];

// Keywords also read as the index-entry field (XE, type 4).
extern const char* const IndexEntryKeywordAliases[2];
inline constexpr int32_t IndexEntryFieldType = 4;

// Temporary-file extensions by kind and the two temporary-name formats.
extern const char* const TempFileExtensions[4];
extern const char* const TempNameFormats[2];

// Note marks of symbol-numbered notes, in order.
extern const char* const NoteMarkSymbols[4];

// Accent folding for sorting and comparison: AccentFoldFrom[i] (accented capitals) folds to
// the letter AccentFoldTo[i].
extern const char* const AccentFoldFrom[15];
extern const char AccentFoldTo[16];

// The hidden style that holds picture bullets.
extern const char* const PictureBulletsStyleName;

// A drawing-object property's default; 0x80000000 when it has none.
int32_t DrawingPropertyDefault(int32_t property);

// Captions of the language-specific options of the spell checker and of autocorrection.
struct TLangOptionCaptions {
    uint32_t PrimaryLanguage;
    int32_t Count;
    const char* Captions[3];
};
extern const TLangOptionCaptions SpellerLangOptionCaptions[1];
extern const TLangOptionCaptions AutocorrectLangOptionCaptions[2];
// The captions for a primary language, or nullptr.
const TLangOptionCaptions* FindLangOptionCaptions(const TLangOptionCaptions* table, int32_t count,
                                                  uint32_t primaryLanguage);

// The index of a built-in style by its English (or, with french, French) name; -1 if none.
int32_t BuiltInStyleIndex(std::string_view name, bool french);
// The field type of a keyword (exact, upper case as in fields), with EX and E read as XE;
// -1 for unknown keywords and for "?".
int32_t FieldKeywordIndex(std::string_view keyword);

// Document formats, by format index: 0 RTF, 1 DOC, 2 DOCX, 3 ODT, 4 COD, 5 WRI, 6 TXT.
enum : int32_t {
    dfRTF = 0,
    dfDOC = 1,
    dfDOCX = 2,
    dfODT = 3,
    dfCOD = 4,
    dfWRI = 5,
    dfTXT = 6,
};
// 0 to 6 for "RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT" (exact), else 0x80000000.
int32_t FormatIndexOfName(std::string_view keyword);
// False for ODT and Write, which are read only.
bool IsFormatWritable(int32_t formatIndex);
// By the extension, in lower case: rtf doc docx odt cod wri txt.
bool IsDocumentFileName(std::string_view fileName);
// A document project: extension ".vdpr" in any case.
bool IsDocumentProjectFile(std::string_view fileName);
// bmp 0, emf 1, wmf 2, jpg/jpeg 3, gif 4, png 5, tif/tiff 6, pcd 7, pcx 8, tga 9; else 255.
uint8_t GetPictureTypeOfFile(std::string_view fileName);
// Link targets that are opened without asking: web pages, scripts' pages and media.
bool IsSafeLinkTarget(std::string_view fileName);

} // namespace vel
