#pragma once
// The footnote and endnote commands of the Insert and Edit menus: quick insertion of a
// footnote or endnote, converting, selecting and deleting the selected notes, and walking
// between notes and their references. The options dialog of notes is not among them.

#include <cstdint>
#include <vector>

namespace vel {

class TCommandManager;
class TDoc;
class TField;

void RegisterNoteCommands(TCommandManager& manager);

// The note texts of a notes story (1 footnotes, 2 endnotes) before, at and after the caret:
// outside the story by where their references stand, inside it by the note that holds the
// caret. `intoText` is the rule of the commands that go from a reference into its text: a
// caret right after a reference takes that note. All nullptr when the story has no notes.
struct TNeighbourNotes {
    TField* Previous = nullptr;
    TField* Current = nullptr;
    TField* Next = nullptr;
};
TNeighbourNotes FindNeighbourNotes(TDoc& doc, uint8_t story, bool intoText);

} // namespace vel
