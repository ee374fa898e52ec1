/*
 * Builds the list of locked or selected fragments of a document and runs commands on the ones the
 * user picks from it. A stamp of document, change counter, preview state and selection ranges can
 * be compared with an earlier one to tell whether the content needs building again. The content
 * holds ranges, mark handles and short texts but no field pointers, so the commands first look the
 * picks up among the document's present lock marks. Apart from unlocking, a command works by
 * selecting those marks' fields and then acting on the selection.
 */
#include "panels/SelectionPage.h"

#include "core/Languages.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kDeleteCommand = 3220;
constexpr int32_t kCopyCommand = 3340;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Takes the last UTF-8 character off the text.
void DropLastCharacter(std::string& text) {
    // Continuation bytes have the form 10xxxxxx, so they go first and the lead byte after them:
    // for C3 A9 the loop removes A9 and the next line C3.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty()) text.pop_back();
}

void TrimTrailingSpaces(std::string& text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

std::vector<TDocRange> RangesOf(const TCompoundFragment& fragment) {
    std::vector<TDocRange> ranges;
    for (int32_t i = 0; i < fragment.GetCount(); ++i)
        ranges.push_back(fragment.GetItem(i));
    return ranges;
}

bool SameRanges(const std::vector<TDocRange>& a, const std::vector<TDocRange>& b) {
    // The four-iterator form also compares lengths, so a list that is only the beginning of the
    // other is not equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameRange);
}

} // namespace

bool SameRange(const TDocRange& a, const TDocRange& b) {
    return ComparePositions(a.Start, b.Start) == 0 && ComparePositions(a.End, b.End) == 0;
}

bool TSelFragment::operator==(const TSelFragment& other) const {
    return SameRange(Range, other.Range) && Mark == other.Mark && Text == other.Text;
}

bool TSelPageStamp::operator==(const TSelPageStamp& other) const {
    return Document == other.Document && Change == other.Change && Preview == other.Preview &&
           SameRanges(Selection, other.Selection);
}

TSelPageStamp SelectionPageStamp(const TDoc* doc) {
    if (!doc) return {};
    return {doc->Serial, doc->ChangeCounter, doc->PrintPreview != 0, RangesOf(*doc->Selection)};
}

bool SelectionPageFrozen(const TDoc& doc) {
    return doc.TempHighlight.State != 0;
}

TSelPageContent BuildSelectionPage(TDoc& doc) {
    TSelPageContent content;
    doc.RebuildFieldIndex();
    content.Locked = doc.HasLockedSelection();
    // Locked fragments take precedence: the ordinary selection is listed only when nothing is
    // locked.
    if (!content.Locked && !doc.HasSelection()) {
        content.Caption = "<No selected fragments>";
        return content;
    }
    content.Shown = true;
    if (content.Locked) {
        // The mark is kept as a handle, which PickedLockMarks later compares with the marks then
        // in the index.
        for (const TField* mark : doc.FieldIndex.LockMarks)
            content.Fragments.push_back({{mark->Start, mark->End}, mark->Handle(), {}});
    } else {
        for (const TDocRange& range : RangesOf(*doc.Selection))
            content.Fragments.push_back({range, NO_HANDLE, {}});
    }
    content.Caption = (content.Locked ? "Locked fragments (" : "Selected fragments (") +
                      std::to_string(content.Fragments.size()) + "):";
    for (TSelFragment& fragment : content.Fragments)
        fragment.Text = FragmentText(doc, fragment.Range);
    return content;
}

std::string FragmentText(const TDoc& doc, const TDocRange& range) {
    TDocRange shown = range;
    // A fragment over several paragraphs is shown by its first one only. With CharCount 20 and a
    // start at 5 the end becomes 19; with CharCount 0 the last offset would be -1, and the maximum
    // keeps the end from falling before the start.
    if (shown.End.Par != shown.Start.Par) {
        const TPar* par = doc.GetParagraph(shown.Start.Par);
        const int32_t last = par ? par->CharCount() - 1 : shown.Start.Offset;
        shown.End = {shown.Start.Par, std::max(shown.Start.Offset, last), 0, 0};
    }
    shown.End.Offset = std::min(shown.End.Offset, shown.Start.Offset + kFragmentTextLength);
    std::u16string text = doc.GetRangeTextW(shown, tmOneLine | tmDescriptive);
    // A character beyond the basic plane takes two positions; a cut between them, or a
    // fragment starting between them, would leave half of it.
    if (!text.empty() && IsHighSurrogate(text.back())) text.pop_back();
    // Tested for emptiness again, as the line above may have removed the only unit.
    if (!text.empty() && IsLowSurrogate(text.front())) text.erase(0, 1);
    return WideToUtf8(text);
}

// Strips outer spaces, then drops whole characters until the text and its dots fit. At one unit
// per character and room 7, "abc defgh" shrinks to "abc def", then to "abc " with the dots
// counted, and comes back as "abc...". Blank text gives an empty string; when even the dots are
// too wide, they are returned alone.
std::string FitFragmentText(std::string_view text, int32_t room,
                            const std::function<int32_t(std::string_view)>& width) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::string fitted(text.substr(first, text.find_last_not_of(' ') + 1 - first));
    if (width(fitted) <= room) return fitted;
    while (!fitted.empty() && width(fitted) > room)
        DropLastCharacter(fitted);
    while (!fitted.empty() && width(fitted + "...") > room)
        DropLastCharacter(fitted);
    TrimTrailingSpaces(fitted);
    return fitted + "...";
}

// A pick counts only if both handle and range still match, so a mark whose range has changed since
// the list was built is left out. The result follows the index's order, not the order of picking.
std::vector<TField*> PickedLockMarks(TDoc& doc, const std::vector<TSelFragment>& picked) {
    std::vector<TField*> marks;
    if (picked.empty()) return marks;
    doc.RebuildFieldIndex();
    for (TField* mark : doc.FieldIndex.LockMarks) {
        const TDocRange range{mark->Start, mark->End};
        if (std::any_of(picked.begin(), picked.end(), [&](const TSelFragment& f) {
                return f.Mark == mark->Handle() && SameRange(f.Range, range);
            }))
            marks.push_back(mark);
    }
    return marks;
}

bool PickedFragmentsCommandEnabled(TDoc& doc, const std::vector<TSelFragment>& picked,
                                   int32_t command) {
    // Both tests rely on the numeric order of the command ids: unlock is the lowest, select the
    // highest, and those up to delete are refused while a header or footer is edited.
    if (command < cmUnlockPickedFragments || command > cmSelectPickedFragments) return false;
    if (command <= cmDeletePickedFragments && doc.EditedHeaderFooter) return false;
    return doc.HasLockedSelection() && !PickedLockMarks(doc, picked).empty();
}

bool RunPickedFragmentsCommand(TDoc& doc, const std::vector<TSelFragment>& picked, int32_t command,
                               const TSelPageActions& actions) {
    if (!PickedFragmentsCommandEnabled(doc, picked, command)) return false;
    if (command == cmUnlockPickedFragments) {
        std::vector<TField*> marks = PickedLockMarks(doc, picked);
        doc.Perform(otLockSelection, {&marks});
        EditorHost().RequestUIUpdate();
        return true;
    }
    if (command == cmSelectPickedFragments && doc.EditedHeaderFooter)
        doc.ToggleHeaderFooterMode(nullptr, -1);
    // Looked up only after header/footer editing has been left, so that no field pointer from
    // before the switch is used.
    const std::vector<TField*> marks = PickedLockMarks(doc, picked);
    if (marks.empty()) return false;
    // Only copying puts these back; deleting and selecting leave the new selection in place.
    const TCompoundFragment savedSelection = *doc.Selection;
    const TDocPosition savedCaret = doc.Caret;
    doc.PushFlagOn(flHideSelectionChanges);
    SelectFields(doc, marks);
    doc.PopFlag();
    if (command == cmDeletePickedFragments) {
        if (actions.RunCommand) actions.RunCommand(kDeleteCommand);
    } else if (command == cmCopyPickedFragments) {
        // The command must have finished copying when it returns, because the user's own selection
        // replaces the fragments right after.
        if (actions.RunCommand) actions.RunCommand(kCopyCommand);
        *doc.Selection = savedSelection;
        doc.Caret = savedCaret;
        doc.UpdateSelectionFormat();
    }
    if (command == cmSelectPickedFragments) {
        // Item 0 exists because the marks were checked not to be empty before they were selected.
        const TDocPosition first = doc.Selection->GetItem(0).Start;
        doc.PushFlagOn(flStoreScrollOnly);
        doc.PushFlagOn(flKeepView);
        doc.SetCaret(first.Par, first.Offset, 0, 0);
        // Takes off both flags pushed above, before the scroll to the caret.
        doc.PopFlags(2);
        doc.ScrollToCaret(1);
        doc.Repaint();
    }
    if (actions.FocusDocument) actions.FocusDocument();
    EditorHost().RequestUIUpdate();
    return true;
}

} // namespace vel
