#pragma once
// What the Control Board's selection page shows, without a window: the fragments of the
// document's locked selection, or else of its selection, each with the start of its text;
// when a refresh has anything to do; and the commands that act on the locked fragments the
// user picked in the list.
//
// The page keeps no pointer into a document. A fragment is remembered by its range and, when
// locked, by the handle of its lock mark; a command acts only on the fragments whose marks
// the document still has at those ranges: after an edit, an undo or a close, a fragment
// picked earlier is dropped rather than mistaken for another that took its place.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

inline constexpr int32_t cmUnlockPickedFragments = 5352;
inline constexpr int32_t cmDeletePickedFragments = 5353;
inline constexpr int32_t cmCopyPickedFragments = 5354;
inline constexpr int32_t cmSelectPickedFragments = 5355;

// The most characters of a fragment the list shows.
inline constexpr int32_t kFragmentTextLength = 100;

struct TSelFragment {
    TDocRange Range;          // the whole fragment
    THandle Mark = NO_HANDLE; // a locked fragment's lock mark
    std::string Text;         // UTF-8: the start of its first paragraph, on one line
    bool operator==(const TSelFragment& other) const;
};

struct TSelPageContent {
    bool Shown = false;  // false: nothing selected nor locked, the list hidden
    bool Locked = false; // the fragments are the locked selection's
    std::string Caption;
    std::vector<TSelFragment> Fragments;
    bool operator==(const TSelPageContent&) const = default;
};

// What the content was built from: the document, its change counter, view and selection. A
// refresh with an equal stamp has nothing to do.
struct TSelPageStamp {
    int32_t Document = 0; // the document's serial; 0 for none
    uint32_t Change = 0;
    bool Preview = false; // the print preview shows no locked selection
    std::vector<TDocRange> Selection;
    bool operator==(const TSelPageStamp& other) const;
};

// The same characters (the positions' page and line hints aside).
bool SameRange(const TDocRange& a, const TDocRange& b);

TSelPageStamp SelectionPageStamp(const TDoc* doc);
// Nothing is built while the document shows a temporary highlight: the selection is the
// highlight's then, not the user's.
bool SelectionPageFrozen(const TDoc& doc);
TSelPageContent BuildSelectionPage(TDoc& doc);

// The text a fragment is listed with: its first paragraph only, at most kFragmentTextLength
// characters from its start, never half a surrogate pair.
std::string FragmentText(const TDoc& doc, const TDocRange& range);

// The text as an item shows it in `room` pixels: spaces trimmed from both ends; when too
// wide, cut at a whole character and ended with "..." (no spaces before the dots).
std::string FitFragmentText(std::string_view text, int32_t room,
                            const std::function<int32_t(std::string_view)>& width);

// The document's locked-selection marks among the picked fragments, in document order: the
// marks that still stand at the ranges they were picked at.
std::vector<TField*> PickedLockMarks(TDoc& doc, const std::vector<TSelFragment>& picked);

// What the commands need from the program: running its delete and copy commands (3220,
// 3340) on the document's selection, and giving the document window the keyboard focus.
struct TSelPageActions {
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> FocusDocument;
};
VEL_HOOK_SLOTS(TSelPageActions, RunCommand, FocusDocument)

// Whether the command can act: the document has locked fragments and some of `picked` are
// still among them; 5352 and 5353 also not while a header or footer is edited.
bool PickedFragmentsCommandEnabled(TDoc& doc, const std::vector<TSelFragment>& picked,
                                   int32_t command);
// Runs 5352-5355 on the locked fragments among `picked` (the others are left alone);
// returns whether it acted.
bool RunPickedFragmentsCommand(TDoc& doc, const std::vector<TSelFragment>& picked, int32_t command,
                               const TSelPageActions& actions);

} // namespace vel
