/*
 * Maps hit-test records, keys and pointer modes to what the mouse does in a document window: the
 * action of a press or double click, the pointer shape, the range a drag selects, where dragged
 * text lands and which address a link opens. The decision functions and HoverPointer take the
 * first case that fits, so the order of their tests is part of the rules. Presses and pointer
 * shapes test the same hit fields and have to be changed together. The header and footer functions
 * switch the document's editing mode, and LineRangeAt may lay out a paragraph.
 */
#include "docwindow/MouseDecisions.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <algorithm>
#include <cctype>

namespace vel {

namespace {

bool HasPosition(const TDocHitInfo& hit) {
    return hit.Pos.Par != kNoPosition;
}

bool OnTableZone(const TDocHitInfo& hit) {
    return hit.OnCellZone || hit.OnColumnZone || hit.OnRowZone;
}

bool IsHeaderFooterBox(const TBox* box) {
    return box && box->Area == akHeaderFooter;
}

// The variant of a shape for the tool modes: Format Brush, Highlight, Font color.
int32_t ForMode(uint8_t mode, int32_t normal, int32_t brush, int32_t highlight, int32_t color) {
    // Every mode outside the three tools gets the normal shape, so a caller that wants another one
    // for such a mode must test it first, as HoverPointer does for pmPickFormat.
    switch (mode) {
    case pmFormatBrush:
        return brush;
    case pmHighlight:
        return highlight;
    case pmFontColor:
        return color;
    default:
        return normal;
    }
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, so each char passes through unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // Only the text is lowered, so the prefix must be given in lower case.
    return text.size() >= prefix.size() && ToLower(text.substr(0, prefix.size())) == prefix;
}

std::string Narrow(std::u16string_view text) {
    // Each char16_t gives one char, so the length is kept.
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F'); // refused by the address check
    return out;
}

// The words of a field instruction: quoted arguments whole, switches as they stand.
std::vector<std::u16string> InstructionWords(std::u16string_view instruction) {
    std::vector<std::u16string> words;
    size_t i = 0;
    while (i < instruction.size()) {
        while (i < instruction.size() && instruction[i] == u' ')
            ++i;
        if (i >= instruction.size()) break;
        std::u16string word;
        // HYPERLINK "my file" \l top gives four words: HYPERLINK, my file, \l and top. A quoted
        // empty argument is kept as an empty word, so that a switch still finds its own argument
        // next to it.
        if (instruction[i] == u'"') {
            ++i;
            while (i < instruction.size() && instruction[i] != u'"')
                word.push_back(instruction[i++]);
            // Steps over the closing quote. When that is missing, the word takes the rest of the
            // text, i ends one past the end and the outer loop stops.
            ++i;
        } else {
            while (i < instruction.size() && instruction[i] != u' ')
                word.push_back(instruction[i++]);
        }
        words.push_back(std::move(word));
    }
    return words;
}

// A section, column or page break, or a note's number mark: none of them can live in a note.
bool HoldsBreakOrNoteMark(const TDoc& doc, const TDocRange& range) {
    // A negative start paragraph is raised to 0 and is then read from offset 0, because p no
    // longer equals range.Start.Par. The end offset itself is not part of the range.
    for (int32_t p = std::max(0, range.Start.Par); p <= range.End.Par; ++p) {
        const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
        const int32_t to = p == range.End.Par ? range.End.Offset : ParLength(doc, p);
        for (int32_t o = from; o < to; ++o) {
            const uint8_t c = CompanionAt(doc, p, o);
            if (c == scSectionBreak || c == scColumnBreak || c == scPageBreak || c == scNoteNumber)
                return true;
        }
    }
    return false;
}

} // namespace

int32_t TextPointer(uint8_t mode, bool italic) {
    // Adding 1 for italic relies on the italic shape having the number right after the upright one
    // in all four families.
    return ForMode(mode, psNormCar, psFBrNormCar, psHltNormCar, psFntClrNormCar) + (italic ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// The press

TPressDecision DecidePress(const TDocHitInfo& hit, const TPressContext& c) {
    TPressDecision d;
    switch (c.Mode) {
    // These modes settle the press on their own: keys, tables and the selection are not looked at.
    case pmEasyHand:
        d.Action = TPressAction::Pan;
        return d;
    case pmMagnifier:
        d.Action = TPressAction::ZoomIn;
        return d;
    case pmPickFormat:
        if (HasPosition(hit)) d.Action = TPressAction::PickFormat;
        return d;
    default:
        break;
    }
    const bool ctrl = (c.Keys & mkCtrl) != 0, shift = (c.Keys & mkShift) != 0;
    const bool alt = (c.Keys & mkAlt) != 0;
    // With Ctrl and Shift held together plain, ctrlClick and shiftClick are all false, so such a
    // press passes the key cases and ends in the margin, selection, object or text case.
    const bool plain = !ctrl && !shift;
    const bool ctrlClick = ctrl && !shift, shiftClick = shift && !ctrl;

    // A border starts a drag only where no table edge marker is hit; with both set, the marker
    // case below takes the press.
    if (hit.OnTableMoveHandle || hit.OnTableSizeHandle ||
        (hit.BorderKind != 0 && hit.TableEdge.Kind == 0)) {
        d.Action = TPressAction::TableDrag;
        return d;
    }
    if (hit.TableEdge.Kind != 0) {
        d.Action = TPressAction::TableMarker;
        return d;
    }
    // This comes before the position test, so a plain click on a zone works without a text
    // position. With Ctrl a zone needs a position and becomes CtrlZoneItem further down.
    if (OnTableZone(hit) && plain && !alt) {
        if (c.TripleClick && (hit.OnColumnZone || hit.OnRowZone))
            d.Action = TPressAction::ZoneStory;
        else if (hit.OnColumnZone)
            d.Action = TPressAction::ZoneColumn;
        else if (hit.OnRowZone)
            d.Action = TPressAction::ZoneRow;
        else
            d.Action = c.TripleClick ? TPressAction::ZoneTable : TPressAction::ZoneCell;
        return d;
    }
    // From here on the cases can rely on a valid hit.Pos.
    if (!HasPosition(hit)) {
        if (IsHeaderFooterBox(hit.Box) && c.EditingHeaderFooter)
            d.Action = TPressAction::OtherHeaderFooter;
        return d;
    }
    if (alt && plain && !c.EditingHeaderFooter) {
        d.Action = TPressAction::BlockStart;
        return d;
    }
    // The returns above leave Sound at its default; it is set just for presses that reach the
    // text.
    d.Sound = !IsToolMode(c.Mode);
    // Three kinds of Ctrl+click are kept out of this block: one over the selection outside a table
    // zone, which may start a drag, one over a list label, and one on a link field, which has to
    // reach LinkPending below.
    if (ctrlClick && (!hit.OverSelection || OnTableZone(hit)) && !hit.OverListLabel &&
        !c.OnLinkField) {
        if (OnTableZone(hit))
            d.Action = TPressAction::CtrlZoneItem;
        else if (hit.InLeftMargin)
            d.Action =
                c.HasSelection ? TPressAction::CtrlMarginLine : TPressAction::CtrlMarginStory;
        else if (c.HasSelection)
            d.Action = hit.OverObject ? TPressAction::CtrlAddObject : TPressAction::CtrlAddRange;
        else
            d.Action = hit.OverUrl ? TPressAction::CtrlOpenAddress : TPressAction::CtrlSentence;
        return d;
    }
    // Has to come before the selected-cell and drag cases, which would otherwise take the third
    // click.
    if (ctrlClick && hit.OverSelection && c.TripleClick) {
        d.Action = TPressAction::CtrlParagraph;
        return d;
    }
    // A Shift+click in another story is not an extension and is treated below like a click without
    // Shift.
    if (shiftClick && c.PosInCurrentStory) {
        d.Action = TPressAction::ShiftExtend;
        return d;
    }
    if (ctrlClick && hit.OverSelection && c.OnSelectedCell) {
        d.Action = TPressAction::CtrlRemoveCell;
        return d;
    }
    // Comes before the selection test, so a press in the margin beside selected text picks lines
    // and starts no drag.
    if (hit.InLeftMargin) {
        if (hit.OverListLabel && c.Mode == pmNormal)
            d.Action = TPressAction::ListLabel;
        else
            d.Action = c.TripleClick ? TPressAction::MarginStory : TPressAction::MarginLine;
        return d;
    }
    // The link is marked as pending beside the normal action, so a press on it can still select
    // text or an object.
    d.LinkPending = !c.HasSelection && c.OnLinkField;
    // The third click wins over a resize handle, and a handle wins over a drag. A selection of
    // several ranges can be dragged even with the option off.
    if (hit.OverSelection) {
        if (c.TripleClick)
            d.Action = TPressAction::SelectionParagraph;
        else if (hit.OverObject && hit.Handle != 0)
            d.Action = TPressAction::PictureResize;
        else if (c.DragDropOption || c.SelectionRanges > 1)
            d.Action = TPressAction::DragPossible;
        else
            d.Action = TPressAction::CaretOnSelection;
    } else if (hit.OverObject) {
        d.Action = TPressAction::SelectObject;
    } else {
        d.Action = TPressAction::Text;
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// The double click

// The page a box lies on and the page's own child that holds it.
TPage* PageOfBox(const TBox* box, const TBox*& top) {
    // Climbs until the parent is a page, which leaves top as the page's direct child. With no page
    // above, top ends at the outermost box and the result is nullptr; a null box gives a null top.
    top = box;
    while (top && top->Parent && top->Parent->Kind != bkPage)
        top = top->Parent;
    TBox* page = top ? top->Parent : nullptr;
    return page && page->Kind == bkPage ? static_cast<TPage*>(page) : nullptr;
}

bool EditHitHeaderFooter(TDoc& doc, const TDocHitInfo& hit) {
    const TBox* top = nullptr;
    TPage* page = PageOfBox(hit.Box, top);
    if (!doc.EditedHeaderFooter || !page || !IsHeaderFooterBox(hit.Box)) return false;
    // A header or footer box that is not the page's HeaderBox is taken as its footer.
    TField* holder = top == page->HeaderBox ? page->HeaderObject : page->FooterObject;
    // The same holder can serve several pages, so the page is compared too: a press in the header
    // already being edited on this page returns false, one in the same header on another page
    // moves the editing there.
    if (!holder || (holder == doc.EditedHeaderFooter && page->PageIndex == doc.EditedPage))
        return false;
    doc.EnterHeaderFooterMode(holder, page->PageIndex);
    // Entering the mode can fail, so success is read back from the document.
    return doc.EditedHeaderFooter == holder;
}

void ToggleHeaderFooterAtHit(TDoc& doc, const TDocHitInfo& hit) {
    if (!doc.EditedHeaderFooter) {
        const TBox* top = nullptr;
        TPage* page = PageOfBox(hit.Box, top);
        if (page) doc.ToggleHeaderFooterMode(top, page->PageIndex);
        return;
    }
    // Leaving needs a text position outside story 3; a hit anywhere else keeps the mode as it is.
    if (HasPosition(hit) && doc.GetStoryOfParagraph(hit.Pos.Par) != 3)
        doc.ToggleHeaderFooterMode(nullptr, -1, &hit.Pos);
}

TDoubleClickDecision DecideDoubleClick(const TDocHitInfo& hit, const TDoubleClickContext& c) {
    TDoubleClickDecision d;
    if (c.Mode == pmEasyHand || c.Mode == pmPickFormat) return d;
    if (c.Mode == pmMagnifier) {
        d.Action = TDoubleClickAction::ZoomIn;
        return d;
    }
    // Set before the cases below, so a double click that leads to no action can still sound.
    d.Sound = !c.ClickSoundDisabled && !IsToolMode(c.Mode);
    const bool ctrl = (c.Keys & mkCtrl) != 0;
    d.Add = ctrl && !(c.Keys & mkShift);
    if (hit.BorderKind != 0) return d;
    if (hit.TableEdge.Kind != 0) {
        d.Action = TDoubleClickAction::TableMarker;
        return d;
    }
    // These two tests come before the zones, the margin and the words, so the double click that
    // changes between body and header or footer does nothing else.
    const bool headerBox = IsHeaderFooterBox(hit.Box);
    if (headerBox && !c.EditingHeaderFooter) {
        d.Action = TDoubleClickAction::EnterHeaderFooter;
        return d;
    }
    if (hit.Box && !headerBox && c.EditingHeaderFooter) {
        d.Action = TDoubleClickAction::LeaveHeaderFooter;
        return d;
    }
    // Outside every box there is something to do in print layout alone: the gap between pages
    // toggles the white space, other places open the page settings.
    if (!hit.Box) {
        if (c.PrintLayout)
            d.Action = hit.InPageGap ? TDoubleClickAction::ToggleWhiteSpace
                                     : TDoubleClickAction::PageSettings;
        return d;
    }
    if (!HasPosition(hit)) return d;
    // Cell zones are tested before column and row zones, so where they overlap the row is chosen
    // and not the whole table. With Ctrl held, symbol fields and notes are passed over and the
    // double click takes the word.
    if (hit.OnCellZone)
        d.Action = TDoubleClickAction::CellRow;
    else if (hit.OnColumnZone || hit.OnRowZone)
        d.Action = TDoubleClickAction::WholeTable;
    else if (hit.InLeftMargin)
        d.Action = hit.OverListLabel && c.Mode == pmNormal ? TDoubleClickAction::ListLabel
                                                           : TDoubleClickAction::MarginParagraph;
    else if (hit.OverObject)
        d.Action = TDoubleClickAction::ObjectFormat;
    else if (!ctrl && hit.Field && hit.Field->IsSymbolField() && !hit.NoteRef && !hit.NoteMark)
        d.Action = TDoubleClickAction::SymbolField;
    else if (!ctrl && hit.NoteRef)
        d.Action = TDoubleClickAction::NoteReference;
    else if (!ctrl && hit.NoteMark)
        d.Action = TDoubleClickAction::NoteMark;
    else {
        d.Action = TDoubleClickAction::Word;
        // In the cases above Shift cancels Add; for a word Ctrl+Shift adds as well.
        d.Add = ctrl; // with any other keys too
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// Pointer shapes

int32_t TablePointer(const TDocHitInfo& hit, uint8_t mode) {
    // The handles come first, then the edge marker, the borders and the zones. The result 0 stands
    // for no table part, and HoverPointer then goes on with its own tests.
    if (hit.OnTableMoveHandle) return psMoveTable;
    if (hit.OnTableSizeHandle) return psSizeNWSE;
    if (hit.TableEdge.Kind != 0) return psArrow;
    if (hit.BorderKind == 7) return psHSplit;
    if (hit.BorderKind == 4 || hit.BorderKind == 5) return psVSplit;
    if (hit.OnColumnZone) return ForMode(mode, psSelectTableCol, 51, 52, 53);
    if (hit.OnCellZone) return ForMode(mode, psSelectTableCell, 47, 48, 49);
    if (hit.OnRowZone) return ForMode(mode, psSelLine, psFBrSelLine, psHltSelLine, psFntClrSelLine);
    return 0;
}

int32_t HoverPointer(const TDocHitInfo& hit, const THoverContext& c) {
    if (const int32_t table = TablePointer(hit, c.Mode)) return table;
    // Alt counts as well: Ctrl+Alt is not ctrlOnly.
    const bool ctrlOnly = (c.Keys & (mkCtrl | mkShift | mkAlt)) == mkCtrl;
    if (hit.InLeftMargin) {
        if (c.Mode == pmPickFormat) return psFmtPick;
        if (hit.OverListLabel && c.Mode == pmNormal) return psSelBul;
        return ForMode(c.Mode, psSelLine, psFBrSelLine, psHltSelLine, psFntClrSelLine);
    }
    if (HasPosition(hit) && !c.DimmedParagraph) {
        // With the option on, the finger shows while Ctrl alone is held; with it off, the finger
        // shows unless Ctrl alone is held. That is why the two values are compared for equality.
        if (c.OnLinkField && !c.HasSelection && ctrlOnly == c.CtrlClickFollowsLinks)
            return psFinger;
        if (hit.NoteRef || hit.NoteMark) return psFootnote;
        if (hit.OverSelection) {
            if (c.Mode == pmPickFormat) return psFmtPick;
            if (hit.OverObject && hit.Handle != 0) {
                // Handles share a shape in pairs that add up to 9: 1 and 8, 2 and 7, 3 and 6. The
                // default takes the pair 4 and 5.
                switch (hit.Handle) {
                case 1:
                case 8:
                    return psSizeNWSE;
                case 2:
                case 7:
                    return psSizeNS;
                case 3:
                case 6:
                    return psSizeNESW;
                default:
                    return psSizeWE;
                }
            }
            return psArrow;
        }
        if (hit.OverUrl && ctrlOnly && !c.HasSelection) return psFinger;
        // The tool modes come after the selection test, so over selected text they show the arrow
        // too.
        if (IsToolMode(c.Mode)) return TextPointer(c.Mode, c.Italic);
        if (c.Mode == pmPickFormat) return psFmtPick;
        if (hit.OutsideSpotlight) return psSpotlightCaret;
        return TextPointer(pmNormal, c.Italic);
    }
    // The same condition makes DecidePress return OtherHeaderFooter, so the caret shape announces
    // that a press here moves the editing.
    if (!HasPosition(hit) && IsHeaderFooterBox(hit.Box) && c.EditingHeaderFooter)
        return c.SpotlightView ? psSpotlightCaret : psNormCar;
    if (!HasPosition(hit) && hit.InPageGap)
        return c.WhiteSpaceHidden ? psShowWhiteSpace : psHideWhiteSpace;
    return psArrow;
}

// ---------------------------------------------------------------------------------------
// Ranges of the selection units

TDocRange LineRangeAt(TDoc& doc, const TDocPosition& position) {
    // The whole paragraph is the answer when the paragraph has no lines. The layout must be
    // brought up to date before Lines is read.
    TDocRange whole = ParagraphRangeAt(doc, position.Par);
    doc.EnsureParagraphLaidOut(position.Par);
    const TPar* par = doc.GetParagraph(position.Par);
    if (!par || par->Lines.empty()) return whole;
    // The line that holds the offset; an offset at a line's end belongs to the next line
    // unless it is the paragraph's last.
    const TLine* line = par->Lines.back();
    // With lines over 0 to 10 and 10 to 20, offset 10 falls in the second line. Offset 20 matches
    // none in the loop and keeps the last line.
    for (const TLine* l : par->Lines)
        if (position.Offset < l->FirstChar + l->CharCount) {
            line = l;
            break;
        }
    TDocRange r{{position.Par, line->FirstChar, 0, 0},
                {position.Par, line->FirstChar + line->CharCount, 0, 0}};
    return r;
}

TDocRange ParagraphRangeAt(const TDoc& doc, int32_t paragraph) {
    return {{paragraph, 0, 0, 0}, {paragraph, ParLength(doc, paragraph), 0, 0}};
}

TUnitSelection UnitSelection(TDoc& doc, uint8_t unit, const TDocPosition& anchor,
                             const TDocPosition& pointer) {
    // Unit 1 is the sentence and 2 the line; any other value selects paragraphs.
    auto rangeOf = [&](const TDocPosition& p) {
        TDocRange r{};
        if (unit == 1)
            doc.GetSentenceRange(p, r);
        else if (unit == 2)
            r = LineRangeAt(doc, p);
        else
            r = ParagraphRangeAt(doc, p.Par);
        return r;
    };
    const TDocRange a = rangeOf(anchor), p = rangeOf(pointer);
    // The range covers the units of both ends, and the caret goes to the side of the pointer. With
    // sentences at 0 to 10 and 10 to 25, an anchor at 12 and the pointer at 4, the range is 0 to
    // 25 and the caret 0. Equal positions count as forward.
    const bool forward = !Before(pointer, anchor);
    TUnitSelection s;
    s.Range.Start = Before(a.Start, p.Start) ? a.Start : p.Start;
    s.Range.End = Before(a.End, p.End) ? p.End : a.End;
    s.Caret = forward ? p.End : p.Start;
    return s;
}

// ---------------------------------------------------------------------------------------
// Text drags

TDocPosition SnapDropPoint(const TDoc& doc, const TDocPosition& point, bool wholeWordOption) {
    // Snapping applies when the dragged selection itself consists of whole words; a part of a word
    // or an object may land inside another word.
    if (!wholeWordOption || !doc.Selection || doc.IsObjectSelected() ||
        !doc.IsWholeWordFragment(*doc.Selection))
        return point;
    const TSpan word = doc.GetWordAt(point);
    if (word.Length <= 0) return point;
    const int32_t start = word.Position.Offset, end = start + word.Length;
    if (point.Offset <= start || point.Offset >= end) return point;
    TDocPosition snapped = point;
    // In a word from 10 to 16, a drop at 12 goes to 10 and one at 14 to 16. The middle, 13, goes
    // to the end because the comparison is strict.
    snapped.Offset = point.Offset - start < end - point.Offset ? start : end;
    return snapped;
}

TDropOutcome DecideDrop(const TDoc& doc, const TDocPosition& drop, bool copying, bool dropped) {
    // The document must have a selection here; the pointer is not tested.
    const TCompoundFragment& selection = *doc.Selection;
    if (selection.GetCount() == 1) {
        const TDocRange& r = selection.GetItem(0);
        // A move onto either edge of the range would change nothing, so the edges count as inside.
        // A copy at an edge does add text, so there they count as outside. With several ranges
        // this test is skipped.
        const bool inside = copying ? Before(r.Start, drop) && Before(drop, r.End)
                                    : !Before(drop, r.Start) && !Before(r.End, drop);
        if (inside) return TDropOutcome::Collapse;
    }
    if (!dropped) return TDropOutcome::RemoveRange;
    if (doc.SelectionIncludesNoteEnd()) return TDropOutcome::NoteEnd;
    const int32_t story = doc.GetStoryOfParagraph(drop.Par);
    // The ranges are searched for breaks and note marks just for drops into stories 1 and 2; one
    // range that holds such a character is enough to refuse.
    if (story == 1 || story == 2) {
        for (int32_t i = 0; i < selection.GetCount(); ++i)
            if (HoldsBreakOrNoteMark(doc, selection.GetItem(i))) return TDropOutcome::IntoNotes;
    }
    return TDropOutcome::Move;
}

uint16_t TextDropFlags(const TDoc& doc, bool copying, bool smartCutOption) {
    // Moving one whole-word range with the option on gives 130 + 0x20 + 0x2000 = 8354. As in
    // DecideDrop, a selection must exist, and with the option on it needs at least one range.
    uint16_t flags = 130;
    const TCompoundFragment& selection = *doc.Selection;
    if (smartCutOption) {
        if (selection.GetCount() > 1)
            flags |= 0x40;
        else if (doc.IsWholeWordRange(selection.GetItem(0)))
            flags |= 0x20;
    }
    if (!copying) flags |= 0x2000;
    return flags;
}

// ---------------------------------------------------------------------------------------
// Links

std::optional<std::string> LinkAddressToOpen(std::string_view text) {
    // Characters from 0x21 to 0x7E pass, except the quote and the backslash. This also turns down
    // addresses in which Narrow replaced a character. Text without a known scheme must then get
    // through the tests below before a prefix is put in front.
    if (text.empty() || text.size() > 2048) return std::nullopt;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\\') return std::nullopt;
    if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://") ||
        StartsWithNoCase(text, "mailto:")) {
        const size_t colon = text.find(':');
        if (text.size() <= colon + (text[colon + 1] == '/' ? 3 : 1)) return std::nullopt;
        return std::string(text);
    }
    // Any other scheme (file:, javascript:, a program's own) is refused; so is a path.
    const size_t colon = text.find(':'), slash = text.find('/');
    // A colon counts as the end of a scheme when it stands before the first slash. A host with a
    // port and no scheme is therefore refused too, while a colon later in the path is accepted.
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash))
        return std::nullopt;
    if (text.front() == '/' || text.front() == '.' || text.front() == '-' || text.front() == '~')
        return std::nullopt;
    const size_t at = text.find('@');
    // Text with a slash is not taken as a mail address, even when it contains an @.
    if (at != std::string_view::npos && slash == std::string_view::npos && at > 0 &&
        text.find('.', at) != std::string_view::npos)
        return "mailto:" + std::string(text);
    const size_t dot = text.find('.');
    // The first dot must stand before the first slash: "docs/a.txt" is refused as a path, while
    // "a.b/c" gets the prefix.
    if (dot == std::string_view::npos || dot == 0 ||
        (slash != std::string_view::npos && dot > slash))
        return std::nullopt;
    return "http://" + std::string(text);
}

THyperlinkTarget ParseHyperlinkInstruction(std::u16string_view instruction) {
    THyperlinkTarget target;
    std::u16string address;
    const std::vector<std::u16string> words = InstructionWords(instruction);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string& w = words[i];
        // The field's name is skipped in the first place alone, so a later argument with the same
        // spelling can still be the address.
        if (i == 0 && Narrow(w).size() == 9 && ToLower(Narrow(w)) == "hyperlink") continue;
        if (w.size() == 2 && w[0] == u'\\') {
            // Setting bit 0x20 lowers an ASCII letter, so \L and \l are the same switch. The
            // argument of \l, \o and \t is consumed here, which keeps a tip from being taken as
            // the address. Other switches are skipped without an argument.
            const char16_t s = static_cast<char16_t>(w[1] | 0x20);
            if (s == u'l' && i + 1 < words.size())
                target.Bookmark = words[++i];
            else if ((s == u'o' || s == u't') && i + 1 < words.size())
                ++i; // tip, target frame
            continue;
        }
        // The first word that is not empty becomes the address; later ones are ignored.
        if (address.empty()) address = w;
    }
    // Other programs write a link inside the document as the address "#name".
    if (target.Bookmark.empty() && address.size() > 1 && address[0] == u'#')
        target.Bookmark = address.substr(1);
    else
        target.Address = Narrow(address);
    return target;
}

std::u16string FieldBookmarkName(std::u16string_view instruction) {
    const std::vector<std::u16string> words = InstructionWords(instruction);
    // Starts at 1 to pass the field's name. Empty words and switches are skipped, and with no
    // other word the result is empty.
    for (size_t i = 1; i < words.size(); ++i)
        if (!words[i].empty() && words[i][0] != u'\\') return words[i];
    return {};
}

} // namespace vel
