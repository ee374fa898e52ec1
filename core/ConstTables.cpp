/*
 * Defines small fixed tables and the lookups that turn names, keywords and file extensions into
 * table positions. The name lookups are linear scans with exact, case-sensitive comparison, while
 * the file tests share a helper that lower-cases the extension first. A miss is reported
 * differently by result type: nullptr, -1, INT32_MIN or 255.
 */
#include "core/ConstTables.h"

#include <algorithm>
#include <string>

namespace vel {

const char* const IndexEntryKeywordAliases[2] = {"EX", "E"};

const char* const TempFileExtensions[4] = {"tmp", "vad", "rtf", "bmp"};
// Both take an integer and then a string, so arguments must be passed in that order.
const char* const TempNameFormats[2] = {"~Vel%d%s", "Vel%d%s"};

const char* const NoteMarkSymbols[4] = {"*", "\u2020", "\u2021", "\u00A7"};

const char* const AccentFoldFrom[15] = {"\u00C0", "\u00C1", "\u00C2", "\u00C8", "\u00C9",
                                        "\u00CA", "\u00CC", "\u00CD", "\u00CE", "\u00D2",
                                        "\u00D3", "\u00D4", "\u00D9", "\u00DA", "\u00DB"};
// Runs parallel to AccentFoldFrom: entry 3 there, U+00C8, folds to the letter at 3 here, E. The
// sixteenth element is the terminating zero.
const char AccentFoldTo[16] = "AAAEEEIIIOOOUUU";

const char* const PictureBulletsStyleName = "_PictureBullets";

int32_t DrawingPropertyDefault(int32_t property) {
    switch (property) {
    case 120:
        return 1;
    case 385:
        return 0xFFFFFF; // fill colour
    case 916:
        return 0;
    default:
        return INT32_MIN; // 0x80000000: no default
    }
}

// Keyed by primary language, the low ten bits of a language id: 12 is French, 10 Spanish. Count
// says how many captions are filled; the rest are nullptr.
const TLangOptionCaptions SpellerLangOptionCaptions[1] = {
    {12, 1, {"Accept unaccented uppercase words (EDITION) as correctly spelt", nullptr, nullptr}},
};

const TLangOptionCaptions AutocorrectLangOptionCaptions[2] = {
    {12,
     3,
     {"Replace \"ae\" with \"\u00E6\", \"oe\" with \"\u0153\"", "Separate thousands with spaces",
      "Accept unaccented UPPERCASE characters (EDITION)"}},
    {10,
     1,
     {"Replace \"a\" and \"o\" in ordinals with \"\u00AA\" and \"\u00BA\" (\"1o\" >> \"1\u00BA\")",
      nullptr, nullptr}},
};

const TLangOptionCaptions* FindLangOptionCaptions(const TLangOptionCaptions* table, int32_t count,
                                                  uint32_t primaryLanguage) {
    for (int32_t i = 0; i < count; ++i)
        if (table[i].PrimaryLanguage == primaryLanguage) return &table[i];
    return nullptr;
}

int32_t BuiltInStyleIndex(std::string_view name, bool french) {
    const char* const* table = french ? FrenchStyleNames : BuiltInStyleNames;
    for (int32_t i = 0; i < 92; ++i)
        if (name == table[i]) return i;
    return -1;
}

int32_t FieldKeywordIndex(std::string_view keyword) {
    // Unused numbers hold "?" in the table, so without this test "?" would match the first of
    // them.
    if (keyword.empty() || keyword == "?") return -1;
    for (const char* alias : IndexEntryKeywordAliases)
        if (keyword == alias) return IndexEntryFieldType;
    for (int32_t i = 0; i < 92; ++i)
        if (keyword == FieldKeywords[i]) return i;
    return -1;
}

namespace {

// The extension after the last dot of the file name, in lower case; empty when none.
std::string LowerExtension(std::string_view fileName) {
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(fileName.substr(dot + 1));
    // Folds ASCII letters only, independent of the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

bool ExtensionIn(std::string_view fileName, std::initializer_list<std::string_view> list) {
    const std::string ext = LowerExtension(fileName);
    return !ext.empty() && std::find(list.begin(), list.end(), ext) != list.end();
}

} // namespace

int32_t FormatIndexOfName(std::string_view keyword) {
    // The order must match the df constants, since the position is returned as the format index.
    static const char* const names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    for (int32_t i = 0; i < 7; ++i)
        if (keyword == names[i]) return i;
    return INT32_MIN;
}

bool IsFormatWritable(int32_t formatIndex) {
    // Excludes just the two read-only formats, so INT32_MIN from FormatIndexOfName also yields
    // true; rule out unknown names first.
    return formatIndex != dfODT && formatIndex != dfWRI;
}

bool IsDocumentFileName(std::string_view fileName) {
    return ExtensionIn(fileName, {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"});
}

bool IsDocumentProjectFile(std::string_view fileName) {
    return LowerExtension(fileName) == "vdpr";
}

uint8_t GetPictureTypeOfFile(std::string_view fileName) {
    const std::string ext = LowerExtension(fileName);
    // The long spellings are mapped by hand because the table has one extension for each picture
    // type.
    if (ext == "jpeg") return 3;
    if (ext == "tiff") return 6;
    for (uint8_t i = 0; i < 10; ++i)
        if (ext == PictureFileExtensions[i]) return i;
    return 255;
}

bool IsSafeLinkTarget(std::string_view fileName) {
    // The extension runs to the end of the text, so "page.php?id=1" gives "php?id=1" and does not
    // match.
    return ExtensionIn(fileName, {"htm", "html", "shtml", "xml", "cgi", "pl", "php", "asp", "wav",
                                  "midi", "wmv", "avi", "mp3", "mpg", "mpeg"});
}

} // namespace vel
