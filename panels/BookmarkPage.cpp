/*
 * Builds the rows of a bookmark list, works out which row is highlighted, scrolled to or matched
 * by typing, and runs the rename, delete and link commands. Rows carry handles instead of
 * pointers, and BookmarkOfRow turns one back into a live field. Lookups read the document's field
 * index, so they rebuild it first and the commands mark it dirty after editing. Edits that belong
 * together are joined to the first one that succeeded, so they share an undo step.
 */
#include "panels/BookmarkPage.h"

#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

constexpr uint8_t kFormatBookmarksName = 43;
constexpr uint8_t kFormatHyperlinksName = 44;
// Used both as the index into OptionalMessages and as the identifier passed with the text, so one
// number must fit both.
constexpr uint8_t kRenamedBookmarkLinksMessage = 45;

// NotRecorded counts as success too; any other result but Done stops a rename and leaves a
// deletion uncounted.
bool Committed(TPerformResult result) {
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

} // namespace

// A change in any of the three values gives a different stamp, including a mere switch of sort
// order.
TListPageStamp ListPageStamp(const TDoc& doc, bool sorted) {
    return {doc.Serial, doc.ChangeCounter, sorted};
}

// ---- the bookmarks page ----

std::vector<TBookmarkRow> BuildBookmarkRows(TDoc& doc, bool byName) {
    doc.RebuildFieldIndex();
    const auto& names = byName ? doc.FieldIndex.SortedBookmarkNames : doc.FieldIndex.BookmarkNames;
    std::vector<TBookmarkRow> rows;
    rows.reserve(names.size());
    for (const TBookmarkName& name : names)
        rows.push_back({name.Name, name.Field ? name.Field->Handle() : NO_HANDLE});
    return rows;
}

TField* BookmarkOfRow(TDoc& doc, const TBookmarkRow& row) {
    // The row may be older than the last edit, so its handle can resolve to nothing.
    TField* field = TField::ResolveFor(row.Bookmark, &doc).Own();
    // An undo record may keep a removed bookmark alive: only one in the text counts.
    TDocRange range;
    return field && field->Kind == fkBookmark && doc.GetFieldRange(field, range) ? field : nullptr;
}

// Keeps the highlighted bookmark while it still has a row; otherwise picks the last bookmark
// starting at or before the caret, or the first one if all start later. With starts 5, 20 and 40,
// caret 25 picks 20 and caret 2 picks 5.
THighlightedRow HighlightedBookmarkRow(TDoc& doc, const std::vector<TBookmarkRow>& rows,
                                       THandle highlighted) {
    THighlightedRow result;
    if (rows.empty()) return result;
    if (highlighted != NO_HANDLE)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Bookmark == highlighted) {
                result.Row = static_cast<int32_t>(i);
                return result;
            }
    result.Reposition = true;
    doc.RebuildFieldIndex();
    // The backward scan needs text order, which the rows lack when sorted by name; the choice is
    // therefore mapped back to a row by handle.
    const auto& ordered = doc.FieldIndex.BookmarkNames;
    const TField* chosen = ordered.empty() ? nullptr : ordered.front().Field;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (it->Field && ComparePositions(it->Field->Start, doc.Caret) <= 0) {
            chosen = it->Field;
            break;
        }
    const THandle handle = chosen ? chosen->Handle() : NO_HANDLE;
    result.Row = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Bookmark == handle) result.Row = static_cast<int32_t>(i);
    return result;
}

// Scrolls no further than needed to show row h. With top 0 and 10 visible rows, h = 9 changes
// nothing, while h = 12 gives top 3, showing rows 3 to 12.
int32_t RepositionedTopRow(int32_t storedTop, int32_t h, int32_t visibleRows) {
    // A negative stored top is the complement of the real one: -6 means row 5.
    int32_t top = storedTop < 0 ? ~storedTop : storedTop;
    visibleRows = std::max(1, visibleRows);
    if (h < 0) return top;
    if (h < top)
        top = h;
    else if (h - visibleRows >= top)
        top = h - visibleRows + 1;
    return top;
}

// Looks for the nearest surviving row below, then above, and returns its index as counted before
// the deletion, or -1 when none survives. With rows 1 and 2 of four selected and current 1, the
// answer is 3.
int32_t RowAfterDeletion(const std::vector<bool>& selected, int32_t current, bool fromCurrent) {
    const int32_t count = static_cast<int32_t>(selected.size());
    if (current < 0) current = 0;
    for (int32_t i = fromCurrent ? current : current + 1; i < count; ++i)
        if (!selected[static_cast<size_t>(i)]) return i;
    for (int32_t i = std::min(current, count) - 1; i >= 0; --i)
        if (!selected[static_cast<size_t>(i)]) return i;
    return -1;
}

// ---- type-ahead ----

bool BeginsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.empty()) return true;
    // One UTF-16 unit can grow to three in upper case, so only a prefix beyond that bound can be
    // rejected early.
    if (prefix.size() > text.size() * 3) return false;
    const uint32_t lang = UserDefaultLangId();
    // Only as much of the text as can match: upper case may lengthen a letter ("ß" to "SS").
    const std::u16string upperText =
        LocaleUpperCase(lang, text.substr(0, std::min(text.size(), prefix.size())));
    const std::u16string upperPrefix = LocaleUpperCase(lang, prefix);
    return upperText.size() >= upperPrefix.size() &&
           std::u16string_view(upperText).substr(0, upperPrefix.size()) == upperPrefix;
}

// Extends the text typed so far, and starts over with the new input alone when no row begins with
// the combination.
TTypeAheadResult TypeAhead(const std::vector<std::u16string>& rows, std::u16string_view text,
                           std::u16string_view typed, int32_t selectedRow) {
    TTypeAheadResult result;
    const auto find = [&](std::u16string_view wanted) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (BeginsWithIgnoringCase(rows[i], wanted)) return static_cast<int32_t>(i);
        return -1;
    };
    result.Text = std::u16string(text) + std::u16string(typed);
    result.Found = find(result.Text);
    if (result.Found < 0) {
        result.Text = std::u16string(typed);
        result.Found = find(result.Text);
    }
    // A selected row that already matches stays selected, even if an earlier row matches as well.
    if (result.Found >= 0 && result.Found != selectedRow)
        result.Select =
            selectedRow < 0 || selectedRow >= static_cast<int32_t>(rows.size()) ||
            !BeginsWithIgnoringCase(rows[static_cast<size_t>(selectedRow)], result.Text);
    return result;
}

// ---- the commands ----

std::vector<TField*> LinksToBookmark(TDoc& doc, std::u16string_view name) {
    std::vector<TField*> links;
    doc.RebuildFieldIndex();
    const uint32_t lang = UserDefaultLangId();
    for (TField* f : doc.FieldIndex.Fields) {
        if (f->Kind != fkField || f->Type != ftHyperlink) continue;
        THyperlinkInfo info;
        ParseHyperlinkField(f->Instruction, info);
        // Only links without an address point into this document; one with an address may name the
        // same location elsewhere.
        if (info.Address.empty() && !info.Location.empty() &&
            LocaleCompare(lang, info.Location, name, true) == 0)
            links.push_back(f);
    }
    return links;
}

// The comparison is exact, so changing only the case still counts as a rename. The result stays
// true when the user declines to update the links.
bool RenameBookmark(TDoc& doc, TField* bookmark, const std::u16string& name) {
    if (!bookmark || bookmark->Kind != fkBookmark || name.empty() || bookmark->Instruction == name)
        return false;
    const std::u16string old = bookmark->Instruction;
    // The links are looked for before the rename, while the old name is still a bookmark's.
    const std::vector<THandle> links = [&] {
        std::vector<THandle> handles;
        for (TField* f : LinksToBookmark(doc, old))
            handles.push_back(f->Handle());
        return handles;
    }();
    doc.UndoNameOverride = kFormatBookmarksName;
    std::u16string newName = name;
    if (!Committed(doc.Perform(otEditFieldCode, {bookmark, &newName}))) return false;
    doc.FieldIndex.Dirty = true;
    if (!links.empty() &&
        ShowOptionalMessage(OptionalMessages[kRenamedBookmarkLinksMessage].Text, mtConfirmation,
                            kRenamedBookmarkLinksMessage) == mrYes) {
        bool first = true;
        // Handles are resolved anew for each edit, and a link that has gone is skipped.
        for (THandle handle : links) {
            TField* link = TField::ResolveFor(handle, &doc).Own();
            if (!link) continue;
            THyperlinkInfo info;
            ParseHyperlinkField(link->Instruction, info);
            // Only links with an empty address were collected, so writing an empty one loses
            // nothing; the tooltip is carried over.
            std::u16string instruction = BuildHyperlinkField(u"", newName, info.Tooltip);
            // Every link after the first joins the one before: one undo changes them all.
            if (first) {
                doc.UndoNameOverride = kFormatHyperlinksName;
                // Stays true until an edit commits, so a failed first link leaves the next to open
                // the undo step. That step is separate from the rename.
                first = !Committed(doc.Perform(otEditFieldCode, {link, &instruction}));
            } else {
                PerformJoined(doc, otEditFieldCode, {link, &instruction}, kFormatHyperlinksName);
            }
        }
        doc.FieldIndex.Dirty = true;
    }
    doc.CheckBrokenBookmarkLinks();
    return true;
}

int32_t DeleteBookmarks(TDoc& doc, const std::vector<std::u16string>& names) {
    int32_t deleted = 0;
    for (const std::u16string& name : names) {
        std::u16string own = name;
        // Marked dirty before each search so that the lookup does not rely on an index from before
        // the previous removal.
        doc.FieldIndex.Dirty = true;
        if (!doc.FindBookmark(own)) continue;
        TPerformResult result;
        // Tests the number deleted, not the loop position: names that are missing or fail at the
        // start don't use up the opening step.
        if (deleted == 0) {
            doc.UndoNameOverride = kFormatBookmarksName;
            result = doc.Perform(otRemoveBookmark, {&own});
        } else {
            result = PerformJoined(doc, otRemoveBookmark, {&own}, kFormatBookmarksName);
        }
        if (Committed(result)) ++deleted;
        doc.FieldIndex.Dirty = true;
    }
    if (deleted > 0) doc.CheckBrokenBookmarkLinks();
    return deleted;
}

bool LinkSelectionToBookmark(TDoc& doc, const std::u16string& name) {
    if (!doc.HasSelection() || name.empty()) return false;
    doc.FieldIndex.Selected.Valid = false;
    doc.UndoNameOverride = kFormatHyperlinksName;
    const bool deactivated = Committed(doc.Perform(otDeactivateHyperlinks));
    std::u16string instruction = BuildHyperlinkField(u"", name, u"");
    std::u16string display;
    // Dropped again because the deactivation may have changed the fields under the selection.
    doc.FieldIndex.Selected.Valid = false;
    TPerformResult result;
    // Joining needs a committed step to join; without one the insertion opens its own step and
    // sets its undo name itself.
    if (deactivated) {
        result =
            PerformJoined(doc, otInsertHyperlink, {&instruction, &display}, kFormatHyperlinksName);
    } else {
        doc.UndoNameOverride = kFormatHyperlinksName;
        result = doc.Perform(otInsertHyperlink, {&instruction, &display});
    }
    doc.FieldIndex.Dirty = true;
    // True even if the insertion failed, since the deactivation alone has already changed the
    // document.
    return deactivated || Committed(result);
}

} // namespace vel
