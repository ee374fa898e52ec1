#pragma once
// The document's index of its fields. The document owns its fields in creation order
// (TDoc::Fields); nothing in a paragraph says where a field is, so the index is rebuilt from
// the marks in the run buffers whenever it is dirty and a question about fields is asked:
// every field in the order of its start mark with its positions and nesting, the bookmark
// names, and the locked-selection marks.

#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace vel {

class TField;
class TSection;

struct TBookmarkName {
    std::u16string Name;
    TField* Field = nullptr;
};

// The fields the caret or selection touches, by family (TDoc::CollectSelectedFields); they
// drive command states and the field dialogs.
struct TSelectedFields {
    std::vector<TField*> OfType; // the type last asked for
    std::vector<TField*> Hyperlinks;
    std::vector<TField*> Footnotes; // note texts, in the order of their reference marks
    std::vector<TField*> Endnotes;
    std::vector<TField*> AllNotes; // the footnotes, then the endnotes
    std::vector<TField*> Tocs;
    std::vector<TField*> Indexes;
    // Cleared by the caret and selection code and by commands that change fields.
    bool Valid = false;
    // The caret and selection the lists were collected for: lists of another place are
    // never taken as valid, whoever forgot to clear the flag.
    TDocPosition Caret;
    std::vector<TDocRange> Selection;
};

struct TFieldIndex {
    // Set by every change that inserts, removes or moves a field mark or a paragraph.
    bool Dirty = true;
    std::vector<TField*> Fields; // in the order of their start marks
    // Whether a field is in the text, without a search of Fields: holds exactly its fields.
    std::unordered_set<const TField*> InText;
    std::vector<TBookmarkName> BookmarkNames;       // document order; hidden ones left out
    std::vector<TBookmarkName> SortedBookmarkNames; // by name, ignoring case (user locale)
    std::vector<TField*> LockMarks;                 // locked-selection marks, document order
    // XE fields, sorted by text when the option asks; every rebuild invalidates it.
    std::vector<TField*> IndexEntries;
    bool IndexEntriesValid = false;
    // The entry the index entries page shows as current (the XE field last selected, edited
    // or inserted), kept by handle so that an entry gone since names none; and the page's
    // top row, a negative value (its bitwise complement) asking the page to bring the
    // current entry into view.
    THandle CurrentIndexEntry = NO_HANDLE;
    int32_t IndexEntriesTopRow = 0;
    TSelectedFields Selected;
    // Hyperlinks followed, and the current one (-1: none).
    std::vector<TField*> HyperlinkHistory;
    int32_t HyperlinkHistoryIndex = -1;
    // Paragraphs a partial rebuild refreshes the mark positions of (field updates inside
    // headers and footers); UNDEFINED_VALUE in PartialFirst: rebuild everything.
    int32_t PartialFirst = UNDEFINED_VALUE;
    int32_t PartialLast = 0;
    // Field evaluation: the page a header or footer is being filled for (-1: none), the
    // section whose numbering PAGE, SECTION and SECTIONPAGES use while one is evaluated,
    // and the counts cached for headers and footers after the last complete pagination.
    int32_t HeaderFooterPage = -1;
    const TSection* CurrentSection = nullptr;
    int32_t CachedPageCount = 0;
    int32_t CachedWords = 0;
    int32_t CachedChars = 0;
    std::vector<std::pair<const TSection*, int32_t>> CachedSectionPages;
    // The bookmark last gone to.
    std::u16string LastVisitedBookmark;
};

// Bit of the internal flags option: index entries are listed sorted by their text (the
// settings value "XESort" is 0).
inline constexpr int32_t INTERNAL_SORT_INDEX_ENTRIES = 0x40000;

} // namespace vel
