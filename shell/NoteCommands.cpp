/*
 * Runs the footnote and endnote commands: one handler, RunNoteCommand, takes each registered id
 * and hands it to a routine that inserts, converts, selects, deletes or walks. Notes travel as
 * field pointers obtained from the document, and a story is 1 for footnotes and 2 for endnotes
 * throughout. Changes to the text go through doc.Perform; moves end in GoTo, which drops the
 * selection, and selecting ends in SelectFields, which replaces it. Where the caret stands, in a
 * note story or outside it, decides the direction of several commands.
 */
#include "shell/NoteCommands.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"

#include <algorithm>

namespace vel {

namespace {

// The caret is clamped before the lookup, so the story is asked for a paragraph within the
// document.
uint8_t CaretStory(const TDoc& doc) {
    return static_cast<uint8_t>(doc.GetStoryOfParagraph(doc.ClampPosition(doc.Caret).Par));
}

void GoTo(TDoc& doc, const TDocPosition& at) {
    doc.ClearSelection(0);
    // The laid-out caret moves too: the view scrolls to where it now stands, not to where
    // the caret was drawn last.
    doc.SetCaret(at.Par, at.Offset, 0, 0);
    doc.ScrollToCaret(1);
    doc.Repaint();
    RequestInterfaceUpdate();
}

// A note field points to a second field, its reference in the text. With no note, no reference or
// no range for it, the result is false and neither caret nor selection is touched.
bool GoToReference(TDoc& doc, const TField* note, bool end) {
    TDocRange range;
    if (!note || !note->Reference || !doc.GetFieldRange(note->Reference, range)) return false;
    GoTo(doc, end ? range.End : range.Start);
    return true;
}

// The range of the note field itself is the note's text, so unlike GoToReference this needs no
// reference.
bool GoToText(TDoc& doc, const TField* note) {
    TDocRange range;
    if (!note || !doc.GetFieldRange(note, range)) return false;
    GoTo(doc, range.Start);
    return true;
}

// The note whose text holds the position, of any story.
TField* NoteHolding(TDoc& doc, const TDocPosition& position) {
    return doc.FindFieldAt(position, nullptr, nullptr, 255, fkNote);
}

// The selected note texts: 1 footnotes, 2 endnotes, 0 both.
std::vector<TField*> SelectedNotes(TDoc& doc, int32_t story) {
    // Marked invalid first, so that lists gathered for an earlier selection are not taken for the
    // present one.
    doc.FieldIndex.Selected.Valid = false;
    doc.CollectSelectedFields(255);
    const TSelectedFields& selected = doc.FieldIndex.Selected;
    if (story == 1) return selected.Footnotes;
    if (story == 2) return selected.Endnotes;
    // Footnotes come first and endnotes after them, whatever their order in the text; SelectFields
    // normalises the ranges later.
    std::vector<TField*> all = selected.Footnotes;
    all.insert(all.end(), selected.Endnotes.begin(), selected.Endnotes.end());
    return all;
}

// The ranges of the fields (the references, or the note texts) become the selection.
bool SelectFields(TDoc& doc, const std::vector<TField*>& notes, bool references) {
    // Fields without a range are skipped. If none is left, the old selection stays and the result
    // is false, which callers need to know before they act on doc.Selection.
    TCompoundFragment ranges;
    for (const TField* note : notes) {
        TDocRange range;
        const TField* field = references ? note->Reference : note;
        if (!field || !doc.GetFieldRange(field, range)) continue;
        if (ranges.IsEmpty())
            ranges.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        else
            ranges.Insert(ranges.GetCount(), range);
    }
    if (ranges.IsEmpty()) return false;
    doc.NormalizeFragment(ranges);
    doc.Selection->Assign(ranges);
    // Read after normalising, so the caret lands at the end of the last range in the final order,
    // not of the last note passed in.
    const TDocRange last = ranges.GetItem(ranges.GetCount() - 1);
    doc.Caret = last.End;
    doc.UpdateSelectionFormat();
    doc.Repaint();
    RequestInterfaceUpdate();
    return true;
}

void InsertQuickNote(int32_t id, TDoc& doc) {
    const uint8_t kind = id == 5051 ? 1 : 2;
    if (const uint8_t story = CaretStory(doc); story == 1 || story == 2) {
        // Inside a note the command leads back to the text it belongs to.
        GoToReference(doc, NoteHolding(doc, doc.ClampPosition(doc.Caret)), true);
        return;
    }
    TInsertNote_Options options;
    options.Kind = kind;
    // Both reference formats are handed over, whichever kind is being inserted.
    options.ReferenceFormats[0] = doc.NoteReferenceFormats[0];
    options.ReferenceFormats[1] = doc.NoteReferenceFormats[1];
    doc.Perform(otInsertNote, {&options});
}

void ConvertSelectedNotes(int32_t id, TDoc& doc) {
    // 5057 endnotes to footnotes, 5058 footnotes to endnotes, 5059 each to the other kind.
    std::vector<TField*> notes = SelectedNotes(doc, id == 5057 ? 2 : id == 5058 ? 1 : 0);
    if (notes.empty()) return;
    doc.Perform(otConvertNotes, {&notes});
}

void SelectOrDeleteNotes(int32_t id, TDoc& doc) {
    // Story 0 stays for 5062, which takes both kinds. Only 5085 and 5086 select the note texts;
    // the other ids select the references.
    int32_t story = 0;
    if (id == 5081 || id == 5086 || id == 5064) story = 2;
    if (id == 5080 || id == 5085 || id == 5063) story = 1;
    const bool texts = id == 5085 || id == 5086;
    // Stopping here keeps the delete below from running on a selection that was there before the
    // command.
    if (!SelectFields(doc, SelectedNotes(doc, story), !texts)) return;
    // Only 5062 to 5064 delete; the remaining ids are done once the selection is made.
    if (id < 5062 || id > 5064) return;
    // Deleting the references takes their note texts with them.
    TCompoundFragment fragments(*doc.Selection);
    const TDocPosition none;
    uint16_t flags = 0;
    doc.Perform(otDeleteText, {&fragments, &none, &none, &flags});
}

void WalkNotes(int32_t id, TDoc& doc) {
    // Footnotes have 5065 (current), 5067 (previous) and 5068 (next); endnotes have 5066, 5069 and
    // 5070 in the same roles.
    const bool footnotes = id == 5065 || id == 5067 || id == 5068;
    const uint8_t story = footnotes ? 1 : 2;
    const bool current = id == 5065 || id == 5066;
    const TNeighbourNotes notes = FindNeighbourNotes(doc, story, current);
    const bool inside = CaretStory(doc) == story;
    TField* target = current                      ? notes.Current
                     : (id == 5067 || id == 5069) ? notes.Previous
                                                  : notes.Next;
    if (!target) return;
    // The current-note commands cross over: from inside the note to its reference, from outside
    // into its text. The previous and next commands stay on their side: text to text inside the
    // story, reference to reference outside it. Both reference cases are those where the two flags
    // agree.
    if (current == inside)
        GoToReference(doc, target, false);
    else
        GoToText(doc, target);
}

void GoToNoteOrReference(int32_t id, TDoc& doc) {
    const uint8_t story = id == 5075 ? 1 : 2;
    // With several notes selected, the first one in the list is the target.
    const std::vector<TField*> notes = SelectedNotes(doc, story);
    if (notes.empty()) return;
    if (CaretStory(doc) == story)
        GoToReference(doc, notes.front(), false);
    else
        GoToText(doc, notes.front());
}

void RunNoteCommand(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    if (id == 5051 || id == 5052) {
        InsertQuickNote(id, *doc);
    } else if (id >= 5057 && id <= 5059) {
        ConvertSelectedNotes(id, *doc);
    } else if ((id >= 5062 && id <= 5064) || id == 5080 || id == 5081 || id == 5085 || id == 5086) {
        SelectOrDeleteNotes(id, *doc);
    } else if (id >= 5065 && id <= 5070) {
        WalkNotes(id, *doc);
    } else if (id == 5075 || id == 5076) {
        GoToNoteOrReference(id, *doc);
    }
}

} // namespace

TNeighbourNotes FindNeighbourNotes(TDoc& doc, uint8_t story, bool intoText) {
    std::vector<TField*> notes;
    doc.ListNotesOfStory(notes, story);
    TNeighbourNotes out;
    if (notes.empty()) return out;
    const TDocPosition caret = doc.ClampPosition(doc.Caret);
    const int32_t count = static_cast<int32_t>(notes.size());
    // Clamping the index makes the ends stick: at(-1) is the first note and at(count) the last, so
    // once the story has notes no result is null.
    auto at = [&](int32_t i) { return notes[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    if (CaretStory(doc) == story) {
        const TField* holder = NoteHolding(doc, caret);
        const auto it = std::find(notes.begin(), notes.end(), holder);
        // A caret in the story that no listed note holds counts as standing in the first note.
        const int32_t i = it == notes.end() ? 0 : static_cast<int32_t>(it - notes.begin());
        out = {at(i - 1), at(i), at(i + 1)};
        return out;
    }
    auto referenceStart = [&](int32_t i) {
        const TField* ref = at(i)->Reference;
        return ref ? ref->Start : TDocPosition{};
    };
    // The loop below reads Start straight from the reference fields rather than through
    // GetFieldRange, so the index is rebuilt before it.
    doc.RebuildFieldIndex();
    int32_t previous = -1, next = -1, current = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t order = ComparePositions(referenceStart(i), caret);
        // Previous keeps the last reference before the caret, next the first one after it. With
        // references starting at offsets 5, 20 and 40 of one paragraph and the caret at 20, this
        // gives notes 0, 1 and 2 as previous, current and next.
        if (order < 0) previous = i;
        if (order > 0 && next < 0) next = i;
        if (order == 0) current = i;
    }
    out.Previous = at(previous < 0 ? 0 : previous);
    out.Next = at(next < 0 ? count - 1 : next);
    // Between references the following note counts as current; past the last reference, the last
    // note does.
    if (current < 0) current = next < 0 ? count - 1 : next;
    // Say the reference at 20 ends at 21 and the caret is at 21: the line above chose the one at
    // 40, and this step goes back to the one just passed. It applies only when the chosen
    // reference lies after the caret.
    if (intoText && ComparePositions(referenceStart(current), caret) > 0 && current > 0) {
        const TField* before = at(current - 1)->Reference;
        if (before && ComparePositions(before->End, caret) == 0) --current;
    }
    out.Current = at(current);
    return out;
}

void RegisterNoteCommands(TCommandManager& manager) {
    // First and last id of each range, both included. An id added here also needs a branch in
    // RunNoteCommand, which does nothing with ids it has no branch for.
    static constexpr std::pair<int32_t, int32_t> Ids[] = {{5051, 5052}, {5057, 5059}, {5062, 5070},
                                                          {5075, 5076}, {5080, 5081}, {5085, 5086}};
    for (const auto& [first, last] : Ids)
        manager.RegisterHandler({first, last, [](int32_t id) { RunNoteCommand(id); }, {}});
}

} // namespace vel
