/*
 * Moves the caret to the next or previous object of a chosen kind, and handles a few small view
 * and option commands. Commands 4230 to 4242 store the kind in the options; 4225 and 4226 read it
 * there and step back or forward. For most kinds a step collects candidate ranges from the
 * document, picks the one nearest the caret and goes to it. Pages are found through the layout
 * instead, and finding and the word tools are reached through two hooks that must be set
 * beforehand. Candidates are gathered anew at each step, so edits in between need no bookkeeping.
 */
#include "shell/NavigationCommands.h"

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Control-record codes of pictures and objects in a paragraph's companion bytes.
constexpr uint8_t kPictureCode = 28, kObjectCode = 29;

// The main text and the notes: what browsing walks (never the headers and footers).
int32_t LastBrowsedParagraph(const TDoc& doc) {
    // Story 2 holds the endnotes, the last text browsing reaches; the second bound keeps the index
    // inside the document.
    return std::min(doc.GetStoryLastParagraph(2), doc.ParagraphCount() - 1);
}

// The nearest candidate after (or before) the caret; the caret's own is no step.
std::optional<TDocRange> Nearest(const std::vector<TDocRange>& candidates, const TDoc& doc,
                                 bool next, bool caretOnly) {
    // Scans all candidates, so they may come in any order. With the caret at paragraph 4, offset
    // 0, and candidates at (1,0), (4,0), (4,7) and (6,0), a forward step skips (4,0) as the
    // current one and takes (4,7); a backward step takes (1,0).
    const TDocPosition caret = doc.ClampPosition(doc.Caret);
    TDocRange selected{caret, caret};
    if (doc.HasSelection()) doc.Selection->GetBounds(selected);
    std::optional<TDocRange> best;
    for (const TDocRange& c : candidates) {
        // The current object is recognised by the start of the selection, or by the caret when
        // caretOnly is set. If the caret stands at the end of a selection, an object beginning
        // right there can therefore still be the next one.
        const bool current =
            caretOnly
                ? (c.Start.Par == caret.Par && c.Start.Offset == caret.Offset)
                : (c.Start.Par == selected.Start.Par && c.Start.Offset == selected.Start.Offset);
        if (current) continue;
        // Forward includes a start equal to the caret; only the test for the current object keeps
        // a step from staying where it is.
        const bool ahead = next ? !Before(c.Start, caret) : Before(c.Start, caret);
        if (!ahead) continue;
        // The comparison is strict, so of several candidates with the same start the first in the
        // list is kept.
        if (!best || (next ? Before(c.Start, best->Start) : Before(best->Start, c.Start))) best = c;
    }
    return best;
}

// The field index is rebuilt first, as the positions read below must match the present text.
std::vector<TDocRange> FieldCandidates(TDoc& doc, uint8_t object) {
    doc.RebuildFieldIndex();
    std::vector<TDocRange> out;
    const int32_t last = LastBrowsedParagraph(doc);
    for (const auto& field : doc.Fields) {
        const TField& f = *field;
        if (f.Start.Par < 0 || f.Start.Par > last) continue;
        bool accepted = false;
        switch (object) {
        case boField:
            // Hyperlinks have a browse kind of their own and are left out here, along with XE and
            // symbol fields. A field whose start is not before its end is not offered.
            accepted = f.Kind == fkField && Before(f.Start, f.End) && f.Type != ftXE &&
                       f.Type != ftSymbol && f.Type != ftHyperlink;
            break;
        case boHyperlink:
            accepted = f.Kind == fkField && Before(f.Start, f.End) && f.Type == ftHyperlink;
            break;
        case boBookmark:
            // Bookmarks are taken even when they cover no text, since a step only puts the caret
            // at their start.
            accepted = f.Kind == fkBookmark;
            break;
        default:
            break;
        }
        if (accepted) out.push_back({f.Start, f.End});
    }
    return out;
}

// Note references of the main text, footnotes (8) or endnotes (9).
std::vector<TDocRange> NoteCandidates(TDoc& doc, uint8_t object) {
    // Footnotes are story 1 and endnotes story 2. The list of that story's notes serves both
    // branches: as the targets themselves when the caret is among them, or as the filter for
    // references in the main text.
    std::vector<TField*> notes;
    doc.ListNotesOfStory(notes, object == boFootnote ? 1 : 2);
    std::vector<TDocRange> out;
    const bool inNotes =
        doc.GetStoryOfParagraph(doc.ClampPosition(doc.Caret).Par) == (object == boFootnote ? 1 : 2);
    doc.RebuildFieldIndex();
    for (const auto& field : doc.Fields) {
        if (std::find(notes.begin(), notes.end(), field.get()) == notes.end()) continue;
        // In the notes' own story the step goes from note text to note text.
        if (inNotes) out.push_back({field->Start, field->Start});
    }
    if (inNotes) return out;
    // The references in the main text whose own note is one of the kind's.
    for (const auto& field : doc.Fields)
        if (field->Kind == fkNoteReference && field->Start.Par >= 0 &&
            doc.GetStoryOfParagraph(field->Start.Par) == 0 &&
            std::find(notes.begin(), notes.end(), field->Note) != notes.end())
            out.push_back({field->Start, field->End});
    return out;
}

// One walk over the paragraphs serves three kinds. Headings and tables give empty ranges, which
// only place the caret, while a picture or object gives a range of one character, which gets
// selected.
std::vector<TDocRange> ParagraphCandidates(const TDoc& doc, uint8_t object) {
    std::vector<TDocRange> out;
    const int32_t last = LastBrowsedParagraph(doc);
    for (int32_t p = 0; p <= last; ++p) {
        const TPar* par = doc.GetParagraph(p);
        if (!par) continue;
        if (object == boHeading) {
            // A document without a style sheet, or a paragraph whose style is not found, simply
            // yields no heading.
            const TStyle* style = doc.Styles ? doc.Styles->Get(par->Format[paStyle]) : nullptr;
            if (style && style->IsHeading()) out.push_back({{p, 0, 0, 0}, {p, 0, 0, 0}});
        } else if (object == boGraphic) {
            // The companion bytes run parallel to the characters: the code at index o tells
            // whether character o is a picture or an object.
            const uint8_t* codes = par->Companion.Bytes();
            for (int32_t o = 0; o < par->CharCount(); ++o)
                if (codes[o] == kPictureCode || codes[o] == kObjectCode)
                    out.push_back({{p, o, 0, 0}, {p, o + 1, 0, 0}});
        } else if (object == boTable && par->Format[paInTable] != 0) {
            TDocRange table;
            if (doc.GetTableRange(p, table)) {
                out.push_back({table.Start, table.Start});
                // Jumping to the table's last paragraph makes each table count once. For a table
                // over paragraphs 10 to 24 the candidate is at 10, and the loop goes on at 25.
                p = table.End.Par;
            }
        }
    }
    return out;
}

std::vector<TDocRange> SectionCandidates(const TDoc& doc) {
    // A section is represented by the start of its first paragraph, as an empty range.
    std::vector<TDocRange> out;
    for (const auto& section : doc.Sections)
        if (section->FirstParagraph <= LastBrowsedParagraph(doc))
            out.push_back({{section->FirstParagraph, 0, 0, 0}, {section->FirstParagraph, 0, 0, 0}});
    return out;
}

std::optional<TDocRange> PageTarget(TDoc& doc, bool next) {
    if (doc.ViewMode != 0) return std::nullopt; // pages exist in the print layout only
    // All pages must be laid out first, or the page count and the caret's page could be out of
    // date.
    doc.PaginateAll();
    TDocPosition caret = doc.ClampPosition(doc.Caret);
    // Locating fills in the caret's page, which the step below starts from.
    if (!doc.LocatePosition(caret, false)) return std::nullopt;
    const int32_t count = static_cast<int32_t>(doc.Pages.size());
    int32_t page = caret.Page + (next ? 1 : -1);
    if (page < 0 || page >= count) return std::nullopt;
    // A page with no lines is passed over when there is one beyond it.
    const int32_t further = page + (next ? 1 : -1);
    // At most one empty page is passed over. From page 3 of six pages (0 to 5), with page 4 empty,
    // a forward step lands on 5; if the empty page is the last, it stays the target and, lacking a
    // line, gives no result.
    if (doc.Pages[static_cast<size_t>(page)]->IsEmpty() && further >= 0 && further < count)
        page = further;
    // Only lines of the main area are asked for, so the caret does not end up in a header or
    // footer.
    const TLine* line = doc.Pages[static_cast<size_t>(page)]->FirstLine(1u << akMain);
    if (!line || !line->Paragraph) return std::nullopt;
    const TDocPosition at{line->Paragraph->Index, line->FirstChar, 0, 0};
    return TDocRange{at, at};
}

// Filled through SetFindBrowseStep and tested before each call, because the slot may be empty.
THookSlot<std::function<void(TDoc&, bool)>> findBrowseStep("SetFindBrowseStep");

THookSlot<std::function<void(TDoc&, bool)>>& FindBrowseStep() {
    return findBrowseStep;
}

// The counterpart for repetitions and overlong sentences; it also receives the object kind, as one
// hook serves both.
THookSlot<std::function<void(uint8_t, bool)>> wordToolsBrowseStep("SetWordToolsBrowseStep");

THookSlot<std::function<void(uint8_t, bool)>>& WordToolsBrowseStep() {
    return wordToolsBrowseStep;
}

// Kinds served by a hook are dealt with first and return early. If their hook is not set, the
// command is marked as failed rather than falling through to the candidate search, which has no
// targets for them.
void BrowseStep(TCommandManager& manager, int32_t id) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    const uint8_t object = Options().Internal.NavObjType;
    const bool next = id == 4226;
    if (object == boFind && FindBrowseStep()) {
        FindBrowseStep()(doc, next);
        return;
    }
    if ((object == boRepetition || object == boOverlongSentence) && WordToolsBrowseStep()) {
        // Browsing works on the main text and the notes, so command 7200 runs first while a header
        // or footer is being edited.
        if (doc.EditedHeaderFooter) manager.Execute(7200);
        WordToolsBrowseStep()(object, next);
        RequestInterfaceUpdate();
        return;
    }
    if (object == boFind || object == boRepetition || object == boOverlongSentence) {
        manager.CommandFailed = true; // the find window and the word tools supply their steps
        return;
    }
    // The flag marks everything up to its clearing below as part of a browse step, including the
    // commands run in between. A return added in this stretch would leave it set.
    manager.StateFlags |= sfBrowseStep;
    if (doc.EditedHeaderFooter) manager.Execute(7200);
    if (const std::optional<TDocRange> target = FindBrowseTarget(doc, object, next))
        GoToBrowseTarget(doc, *target, object, next);
    else if (!doc.IsCaretVisible())
        doc.ScrollToCaret(2);
    manager.StateFlags &= ~static_cast<uint32_t>(sfBrowseStep);
    RequestInterfaceUpdate();
}

// The view's horizontal middle: the page's centre lines up with the window's.
void CentreView(TDoc& doc) {
    // Half the surplus width is scrolled off on the left: a view 1200 wide in a window of 800
    // scrolls to 200. The vertical position is kept.
    const int32_t x = (doc.ViewSize[0] - doc.ClientSize[0]) / 2;
    doc.ScrollTo(x, doc.ScrollPos[1]);
    doc.Repaint();
}

void RunNavigationCommand(TCommandManager& manager, int32_t id) {
    if (id >= 4230 && id <= 4242) {
        // The kind is the distance from 4230, giving 0 to 12, so the bo constants must follow the
        // order of these ids.
        Options().Internal.NavObjType = static_cast<uint8_t>(id - 4230);
        RequestInterfaceUpdate();
        return;
    }
    if (id == 5802 || id == 5803) {
        // Exclusive or flips the one flag and leaves the others alone, so each command switches
        // its option on and off in turn.
        Options().Edit.EditFlags ^= id == 5802 ? efEnterSelectsInstances : efNoInstancePreviews;
        RequestInterfaceUpdate();
        return;
    }
    if (id == 4225 || id == 4226) {
        BrowseStep(manager, id);
        return;
    }
    if (TDoc* doc = GetCommandDocument(); doc && id == 4220) CentreView(*doc);
}

} // namespace

// Replaces any step set earlier; an empty function makes browsing by find fail again.
void SetFindBrowseStep(std::function<void(TDoc&, bool)> step) {
    FindBrowseStep() = std::move(step);
}

void SetWordToolsBrowseStep(std::function<void(uint8_t, bool)> step) {
    WordToolsBrowseStep() = std::move(step);
}

// Returns nothing when no object lies in that direction or the kind is served by a hook. Bookmarks
// are compared by the caret alone, because GoToBrowseTarget never selects them and so a selection
// says nothing about the current one.
std::optional<TDocRange> FindBrowseTarget(TDoc& doc, uint8_t object, bool next) {
    switch (object) {
    case boGraphic:
    case boHeading:
    case boTable:
        return Nearest(ParagraphCandidates(doc, object), doc, next, false);
    case boSection:
        return Nearest(SectionCandidates(doc), doc, next, false);
    case boPage:
        return PageTarget(doc, next);
    case boField:
    case boHyperlink:
    case boBookmark:
        return Nearest(FieldCandidates(doc, object), doc, next, object == boBookmark);
    case boFootnote:
    case boEndnote:
        return Nearest(NoteCandidates(doc, object), doc, next, false);
    default:
        return std::nullopt;
    }
}

void GoToBrowseTarget(TDoc& doc, const TDocRange& target, uint8_t object, bool next) {
    // Empty ranges and bookmarks clear the selection and only move the caret.
    const bool selectRange = object != boBookmark && Before(target.Start, target.End);
    if (selectRange)
        doc.SetSelection(target.Start.Par, target.Start.Offset, target.End.Par, target.End.Offset,
                         0);
    else
        doc.ClearSelection(0);
    // The laid-out caret moves too, so the view scrolls to where it now stands.
    doc.SetCaret(target.Start.Par, target.Start.Offset, 0, 0);
    doc.ScrollToCaret(next ? 6 : 5);
    doc.Repaint();
}

void RegisterNavigationCommands(TCommandManager& manager) {
    // Both ends of a range are included. Each id listed here needs its branch in
    // RunNavigationCommand, which ignores ids it does not know.
    static constexpr TIdRange Ids[] = {{4220, 4220}, {4225, 4226}, {4230, 4242}, {5802, 5803}};
    for (const TIdRange& range : Ids)
        manager.RegisterHandler({range.First,
                                 range.Last,
                                 [&manager](int32_t id) { RunNavigationCommand(manager, id); },
                                 {}});
}

} // namespace vel
