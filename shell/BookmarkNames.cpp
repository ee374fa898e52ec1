/*
 * Checks the names users type for bookmarks, both new and renamed, and explains a refusal in a
 * message box. A name is widened from UTF-8 and run through the tests in order; the first failure
 * ends the check, so one attempt shows at most one message. A new name has its spaces turned into
 * underscores and is refused for other separators or quotes, while a rename turns all of these
 * into underscores. Where there is a document, its field index is marked dirty before the
 * duplicate lookup. Callers get only true or false, not the converted name.
 */
#include "shell/BookmarkNames.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/EditorHost.h"
#include "platform/text/TypographicBytes.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace vel {

const char* const BookmarkNameMissingMessage = "Please specify a name for the bookmark.";
const char* const BookmarkNameReservedMessage =
    "\"%s\" is a reserved bookmark name. Please choose another name.";
const char* const BookmarkNameCharacterMessage =
    "Sorry but bookmark names cannot contain the following character:\r\r%s";
const char* const BookmarkNameLetterMessage = "Sorry but bookmark names must begin with a letter.";
const char* const BookmarkNameExistsMessage =
    "Bookmark \"%s\" already exists. Please choose another name.";

namespace {

constexpr std::u16string_view kReservedName = u"_PictureBullets";

// Only the first "%s" is replaced and the value is not scanned again, so a percent sign in a
// bookmark name is shown as typed.
std::string Format(const char* pattern, const std::string& value) {
    std::string out(pattern);
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// The Windows-1252 byte of a typographic character, or the unit itself below 256.
uint32_t AnsiCode(char16_t c) {
    const int32_t byte = TypographicAnsiByte(c);
    return byte >= 0 ? static_cast<uint32_t>(byte) : c;
}

// Beyond the codes IsWordSeparator already has, this adds the apostrophe, the backquote and the
// single curly quotes (0x91, 0x92).
bool IsQuote(uint32_t c) {
    return c == 0x22 || c == 0x27 || c == 0x60 || c == 0x84 || (c >= 0x91 && c <= 0x94) ||
           c == 0xAB || c == 0xBB;
}

// The shared punctuation mask: the codes that separate words.
bool IsWordSeparator(uint32_t c) {
    if ((c >= 0x02 && c <= 0x0F) || c == 0x11 || (c >= 0x13 && c <= 0x15)) return true;
    // The gaps matter: the ampersand (0x26) and the digits (0x30 to 0x39) are no separators, so
    // "R&D2" passes.
    if ((c >= 0x20 && c <= 0x25) || (c >= 0x28 && c <= 0x2F) || (c >= 0x3A && c <= 0x40))
        return true;
    if ((c >= 0x5B && c <= 0x5F) || (c >= 0x7B && c <= 0x7E)) return true;
    switch (c) {
    case 0x80:
    case 0x82:
    case 0x84:
    case 0x85:
    case 0x93:
    case 0x94:
    case 0x99:
    case 0xA9:
    case 0xAB:
    case 0xAE:
    case 0xBB:
        return true;
    default:
        return false;
    }
}

// The underscore needs its exemption because it lies in the separator range 0x5B to 0x5F. U+201C
// becomes 0x93 and is refused; U+2013 has no byte in the table, keeps its own value and passes.
bool IsRefused(char16_t unit) {
    const uint32_t c = AnsiCode(unit);
    return c != u'_' && (IsWordSeparator(c) || IsQuote(c));
}

// Folds only A to Z, which is enough for the ASCII reserved name.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

bool IsReservedBookmarkName(std::u16string_view name) {
    if (!EqualIgnoringCase(name, kReservedName)) return false;
    ShowInfoMessage(Format(BookmarkNameReservedMessage, WideToUtf8(name)));
    return true;
}

// Each refused unit gives one underscore and runs are not merged: "a - b" becomes "a___b". The
// length never changes, so a name that is not empty stays so.
std::u16string ReplaceBookmarkSeparators(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out)
        if (IsRefused(c)) c = u'_';
    return out;
}

bool ValidateBookmarkNameIn(TDoc* doc, const std::string& proposed) {
    std::u16string name = Utf8ToWide(proposed);
    if (name.empty()) {
        ShowInfoMessage(BookmarkNameMissingMessage);
        return false;
    }
    if (IsReservedBookmarkName(name)) return false;
    // Must come before the search below, which would refuse a space: "my plan" is checked as
    // "my_plan".
    std::replace(name.begin(), name.end(), u' ', u'_');
    const auto refused = std::find_if(name.begin(), name.end(), IsRefused);
    if (refused != name.end()) {
        ShowInfoMessage(
            Format(BookmarkNameCharacterMessage, WideToUtf8(std::u16string(1, *refused))));
        return false;
    }
    // Reading the first unit relies on the empty test above.
    if (name[0] >= u'0' && name[0] <= u'9') {
        ShowInfoMessage(BookmarkNameLetterMessage);
        return false;
    }
    if (doc) {
        doc->FieldIndex.Dirty = true;
        if (TField* existing = doc->FindBookmark(name)) {
            // The bookmarks page shows the one that has the name before the user is told.
            doc->PanelItems.Bookmark = existing->Handle();
            EditorHost().UpdateUI();
            ShowInfoMessage(Format(BookmarkNameExistsMessage, WideToUtf8(name)));
            return false;
        }
    }
    return true;
}

bool ValidateBookmarkRename(TDoc& doc, std::u16string_view oldName, const std::string& proposed) {
    const std::u16string typed = Utf8ToWide(proposed);
    if (typed.empty()) {
        ShowInfoMessage(BookmarkNameMissingMessage);
        return false;
    }
    if (IsReservedBookmarkName(typed)) return false;
    const std::u16string name = ReplaceBookmarkSeparators(typed);
    if (name[0] >= u'0' && name[0] <= u'9') {
        ShowInfoMessage(BookmarkNameLetterMessage);
        return false;
    }
    doc.FieldIndex.Dirty = true;
    const TField* same = doc.FindBookmark(name);
    // Compares bookmarks, not spellings, so changing "intro" to "Intro" finds the same bookmark
    // twice and passes. If the old name is not found, a bookmark with the new name counts as a
    // duplicate.
    if (same && same != doc.FindBookmark(oldName)) {
        ShowInfoMessage(Format(BookmarkNameExistsMessage, WideToUtf8(name)));
        return false;
    }
    return true;
}

bool ValidateBookmarkName(const std::string& proposed) {
    return ValidateBookmarkNameIn(GetCommandDocument(), proposed);
}

} // namespace vel
