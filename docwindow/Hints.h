#pragma once
// The hint (tooltip) the document window shows over what lies under the pointer: where a
// hyperlink or a page reference leads, the text of a note over its reference mark, and how
// to show or hide the white space between pages over the gap above a page. Decided from
// the hit-test record on the laid-out document, without any widget.

#include "docwindow/DocHitTest.h"

#include <cstdint>
#include <string>

namespace vel {

class TField;

inline constexpr const char* kFollowHyperlinkHint = "%s\r\rUse Ctrl+Click to follow hyperlink";
inline constexpr const char* kHideWhiteSpaceHint = "Double-click to hide white space";
inline constexpr const char* kShowWhiteSpaceHint = "Double-click to show white space";

// Longest texts of a link's target and of a note; a longer note gets "..." after the cut.
inline constexpr int32_t kLinkHintLength = 128;
inline constexpr int32_t kNoteHintLength = 1024;
// Note paragraphs after the first that the hint shows at most.
inline constexpr int32_t kNoteHintMoreParagraphs = 16;

struct TDocHint {
    // Empty: no hint. Lines are separated by "\r".
    std::u16string Text;
    // What the hint belongs to (a link field or a note); nullptr for the page gap.
    const TField* Owner = nullptr;
    // Milliseconds after which the hint is asked for again, so that it follows the
    // pointer; 0 for the default behaviour.
    int32_t ReshowMs = 0;
};

// The hint for the hit. The window leaves the default hint alone (and does not call this)
// while toolbars are customised, a mouse operation runs, a pointer mode other than normal
// is on or another window holds the mouse.
TDocHint BuildDocHint(TDoc& doc, const TDocHitInfo& hit);

// The text a link to a bookmark shows: the sentence at the bookmark's start (to the end of
// its paragraph when that is near), the list label before a paragraph's first sentence,
// trimmed and cut to kLinkHintLength; "#" + name when the bookmark is missing or empty.
std::u16string BookmarkHintText(TDoc& doc, const std::u16string& name);

// The note's first paragraph (without its number mark) and up to 16 more, one a line,
// trimmed; cut to kNoteHintLength with "..." after it.
std::u16string NoteHintText(TDoc& doc, const TField& note);

} // namespace vel
