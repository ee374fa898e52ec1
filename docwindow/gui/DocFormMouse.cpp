// The left button of the document window: clicks, selection gestures and text drags. The
// right and middle buttons go on to their own handlers. What a press or double click does
// for a hit is decided in MouseDecisions; here the decision is carried out on the document
// and the gesture it starts is followed until the button comes up.

#include "docwindow/gui/DocForm.h"

#include "core/Encrypt.h"
#include "core/InterfaceTexts.h"
#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/MouseDecisions.h"
#include "docwindow/gui/Cursors.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/layout/ViewGeometry.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/OpParams.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "panels/FormatPalette.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <climits>

namespace vel {

namespace {

// A row above the marker's row (below the last row when the marker stands past it), or a
// column at the marker's edge; a column only while no row of the table is full.
void InsertAtTableMarker(TDoc& doc, const TTableEdgeHit& edge) {
    // The column limit is tested before anything is stored, so a refused column leaves
    // doc.TableInsertion as it was and performs nothing. The test applies to Kind 2 alone; a row
    // goes straight on.
    if (edge.Kind == 2 && !doc.CheckTableColumnLimit(edge.TablePar)) return;
    doc.TableInsertion = {edge.Kind, edge.TablePar, edge.Row, edge.RowExtra ? nullptr : edge.Row,
                          edge.GridEdge};
    // Perform gets only the operation's code here; the place to insert travels in
    // doc.TableInsertion. It has to be filled before this call and is emptied right after, so that
    // no later operation finds this marker in it.
    doc.Perform(otInsertRowOrColumn);
    doc.TableInsertion = {};
}

// Edit options (the "Edit" flags of the options).
constexpr uint32_t kDragDropOption = 0x1;
constexpr uint32_t kWholeWordsOption = 0x10;
constexpr uint32_t kSmartCutOption = 0x20;
constexpr uint32_t kCtrlClickLinksOption = 0x8000;

// The flags are read from the options on every call, never kept, so a changed option counts from
// the next mouse message on.
bool EditOption(uint32_t bit) {
    return (Options().Edit.EditFlags & bit) != 0;
}

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a true duration. Only differences mean anything; the triple-click test compares them with the
// double-click interval.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Each left-button message gives the random pool a byte of where the pointer was.
void FeedEntropy(gdi::TPoint client) {
    // Moves feed the pool as well as presses and releases. Only the low byte of the sum is used: a
    // pointer at 300, 250 sums to 550 and gives 38.
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>((client.X + client.Y) & 0xFF));
}

// Press, hover and double-click decisions take the modifiers as mk bits, not Qt flags. Modifiers
// other than Shift, Ctrl and Alt are dropped here, so no decision can depend on them.
uint8_t KeysOf(Qt::KeyboardModifiers m) {
    uint8_t keys = 0;
    if (m & Qt::ShiftModifier) keys |= mkShift;
    if (m & Qt::ControlModifier) keys |= mkCtrl;
    if (m & Qt::AltModifier) keys |= mkAlt;
    return keys;
}

// A hit over no text has kNoPosition as its paragraph. Code that reads hit.Pos for a paragraph, a
// format or a story has to ask this first.
bool HasPosition(const TDocHitInfo& hit) {
    return hit.Pos.Par != kNoPosition;
}

bool IsLinkField(const TDocHitInfo& hit) {
    return hit.Hyperlink || (hit.Field && hit.Field->HasHyperlinkSwitch());
}

TDocPosition At(int32_t paragraph, int32_t offset) {
    return {paragraph, offset, 0, 0};
}

// The selection becomes the fragment, widened to tables, its format and the view refreshed.
void ReplaceSelection(TDoc& doc, const TCompoundFragment& fragment) {
    // The order matters. The selection is first widened to tables, then a single empty range is
    // dropped, and only then is the anchor read from the first item. Where nothing is left, as
    // after subtracting the only selected cell, the old anchor stays.
    doc.Selection->Assign(fragment);
    doc.Selection->BlockMark = 0;
    doc.AdjustSelectionToTables();
    if (doc.Selection->GetCount() == 1 && IsFragmentEmpty(doc.Selection->GetItem(0)))
        doc.Selection->Clear();
    if (doc.HasSelection()) doc.SelectionAnchor = doc.Selection->GetItem(0).Start;
    doc.UpdateSelectionFormat();
    doc.Repaint();
    if (doc.View) doc.View->RequestUIUpdate();
}

// The cells of a table zone item: the whole table, the column band or the row or cell.
void ZoneItem(TDoc& doc, const TDocHitInfo& hit, bool tripleClick, TCompoundFragment& out) {
    // The zones are tried in a fixed order: column, row, table for a triple click in a cell's
    // zone, then the cell. A paragraph outside any cell gives an empty range at the hit, which
    // ReplaceSelection then turns into no selection.
    const int32_t par = hit.Pos.Par;
    TDocRange r{};
    if (hit.OnColumnZone) {
        TDocRange table{};
        int32_t left = 0, right = 0;
        doc.GetCellEdges(par, left, right);
        // A paragraph without cell edges, or outside a table, cannot give a column band. The code
        // then falls through to the row and cell cases below instead of returning an empty
        // fragment.
        if (doc.GetTableRange(par, table) && left != NO_CELL_EDGE) {
            TPooledFragment cells(doc.CollectColumnCells(table, INT32_MIN, left, right, INT32_MAX));
            out.Assign(*cells);
            return;
        }
    }
    if (hit.OnRowZone)
        doc.GetRowRange(par, r);
    else if (hit.OnCellZone && tripleClick)
        doc.GetTableRange(par, r);
    else if (!doc.GetCellRange(par, r))
        r = {hit.Pos, hit.Pos};
    out.SetSingle(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
}

// The x of a column block's corner: the hit's x in its line's box, from where the box's
// text begins, as lines measure their characters.
int32_t BlockX(const TDoc& doc, const TDocHitInfo& hit) {
    // The anchor and the moving corner of a block both come through here, so they are measured
    // from the same origin. With LineX 120 and a left padding of 8 the result is 112. A line index
    // outside the paragraph, or a line without a box, gives LineX unchanged.
    const TPar* par = doc.GetParagraph(hit.Pos.Par);
    if (!par || hit.Pos.Line < 0 || hit.Pos.Line >= par->LineCount()) return hit.LineX;
    const TBox* box = par->Lines[static_cast<size_t>(hit.Pos.Line)]->Box;
    return box ? hit.LineX - box->PixelPadding.Left : hit.LineX;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Events of the view

gdi::TPoint TDocForm::ViewToClient(QPointF point) const {
    // The fraction of the point is cut off towards zero before the view's offset is added: x 10.7
    // in a view whose left edge is at 20 becomes 30. All mouse handlers convert this way, so a
    // press and a release on one pixel compare equal.
    return {static_cast<int32_t>(point.x()) + FViewRect.Left,
            static_cast<int32_t>(point.y()) + FViewRect.Top};
}

void TDocForm::ViewMousePress(QMouseEvent* event) {
    // The focus is taken before the button is looked at, so a right or middle press also brings
    // the keys to this view.
    if (!view_->hasFocus()) view_->setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        OtherButtonPress(event);
        return;
    }
    // WMLButtonDown dereferences FDoc without a test of its own, so a press must not get past this
    // line before the view is ready. While the interface is being customized, presses do nothing
    // in the document.
    if (!IsViewReady() || DocFormServices().Customizing()) return;
    WMLButtonDown(ViewToClient(event->position()), event->modifiers(),
                  event->globalPosition().toPoint());
}

void TDocForm::ViewMouseMove(QMouseEvent* event) {
    // Moves are passed on unfiltered. WMMouseMove makes the tests itself, since it still has to
    // set an arrow pointer while the interface is being customized.
    WMMouseMove(ViewToClient(event->position()), event->modifiers(), event->buttons(),
                event->globalPosition().toPoint());
}

void TDocForm::ViewMouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        OtherButtonRelease(event);
        return;
    }
    // Unlike a press, a release is not held back here: a pan begun earlier must be able to end
    // even if the view is no longer ready. WMLButtonUp handles the pan first and tests the view
    // after it.
    WMLButtonUp(ViewToClient(event->position()), event->modifiers());
}

void TDocForm::ViewMouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        OtherButtonDoubleClick(event);
        return;
    }
    if (!IsViewReady() || DocFormServices().Customizing()) return;
    WMLButtonDblClk(ViewToClient(event->position()), event->modifiers());
}

// ---------------------------------------------------------------------------------------
// The press

void TDocForm::WMLButtonDown(gdi::TPoint client, Qt::KeyboardModifiers modifiers, QPoint screen) {
    // This does the work common to every left press and leaves the hit and its action to
    // LeftPress. The split also keeps the flag stack balanced: flHandlingInput is pushed and
    // popped here once, even when LeftPress calls itself.
    FeedEntropy(client);
    TDoc& doc = *FDoc;
    doc.EndOvertypeMulSelection();
    doc.PushFlagOn(flHandlingInput);
    // As a key does: the next find starts where the click puts the caret, and a passage a
    // panel shows for a moment ends.
    doc.ResetSearchStart();
    if (doc.TempHighlight.State != 0) doc.EndTemporaryHighlight();
    // A press counts as the third click when it comes within the double-click interval of the last
    // double click. With an interval of 400 ms and a double click at 10000, a press at 10350 is a
    // triple and one at 10450 is not. Zero means that no double click is waiting, which a few
    // pointer moves also bring about.
    const bool triple =
        FDblClickTime != 0 && NowMs() - FDblClickTime <= QApplication::doubleClickInterval();
    FGesture.ExtendPos = {kNoPosition, 0, 0, 0};
    // The modifiers of the press are kept because TrackTextDrag auto-scrolls with them; it is not
    // given the modifiers of the move.
    FGestureKeys = modifiers;
    // What a cancelled gesture may have left: no press is pending any more.
    FState &= ~uint32_t{dfDragMoves | dfDragCopies | dfLinkClick};
    LeftPress(client, modifiers, screen, triple);
    doc.PopFlag();
}

// The press runs in three steps: hit test, gathering everything the decision depends on into a
// TPressContext, and carrying out the action DecidePress returns. Actions that can turn into a
// drag only set state bits and anchors here; WMMouseMove follows them and WMLButtonUp ends them.
void TDocForm::LeftPress(gdi::TPoint client, Qt::KeyboardModifiers modifiers, QPoint screen,
                         bool triple) {
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    const uint8_t mode = services.PointerMode();
    TDocHitInfo hit;
    // The hand and the magnifier act on the view and not on text, so the hit test is skipped and
    // the hit stays as it was constructed.
    if (mode != pmEasyHand && mode != pmMagnifier) HitTest(client.X, client.Y, hit);

    TPressContext c;
    c.Mode = mode;
    c.Keys = KeysOf(modifiers);
    c.TripleClick = triple;
    c.HasSelection = doc.HasSelection();
    c.SelectionRanges = c.HasSelection ? doc.Selection->GetCount() : 0;
    c.EditingHeaderFooter = doc.EditedHeaderFooter != nullptr;
    c.DragDropOption = EditOption(kDragDropOption);
    c.ListParagraphMode = doc.Flag(flListLabelsSelected);
    c.OnLinkField = IsLinkField(hit);
    // Comparing positions or asking for the paragraph's table makes sense only with a real
    // position, so without one both answers keep their defaults. Both ends of the story count as
    // inside it.
    if (HasPosition(hit)) {
        TDocRange story{};
        doc.GetCurrentStoryRange(story);
        c.PosInCurrentStory = ComparePositions(story.Start, hit.Pos) <= 0 &&
                              ComparePositions(hit.Pos, story.End) <= 0;
        c.OnSelectedCell = c.HasSelection && ParInTable(doc, hit.Pos.Par) &&
                           doc.IsCellBlockFragment(*doc.Selection);
    }
    const TPressDecision d = DecidePress(hit, c);
    if (d.Sound) services.PlaySoundEvent(seMouseClick);
    // The link is not followed on the press. The point is remembered, and WMLButtonUp follows the
    // link only if the release comes at exactly this point, so that a drag starting on a link can
    // still select text.
    if (d.LinkPending) {
        FState |= dfLinkClick;
        FClickPoint = client;
    }
    const bool ctrl = (c.Keys & mkCtrl) != 0;
    auto startGesture = [&](uint8_t unit) {
        FGesture.SelectUnit = unit;
        FState |= dfSelecting;
    };
    // The anchor is the range's start and the caret its end, so dragging on extends from the
    // start. Both are set after SetSelection and clamped to valid positions. If the selection came
    // out empty, the caret goes to the anchor. The unit passed in decides how later moves extend.
    auto selectRange = [&](const TDocRange& r, uint8_t flags, uint8_t unit) {
        doc.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, flags);
        doc.SelectionAnchor = doc.ClampPosition(r.Start);
        MoveCaretTo(doc.HasSelection() ? doc.ClampPosition(r.End) : doc.SelectionAnchor);
        startGesture(unit);
    };

    switch (d.Action) {
    case TPressAction::None:
        break;
    // Editing the hit header or footer changes the current story, so the hit and context gathered
    // above no longer hold. The whole press is run again from the hit test instead of going on
    // with them. If the switch does not happen, the press ends here.
    case TPressAction::OtherHeaderFooter:
        // The clicked header or footer becomes the edited one; the press then lands in it.
        if (EditHitHeaderFooter(doc, hit)) LeftPress(client, modifiers, screen, triple);
        break;
    case TPressAction::Pan:
        BeginPan(client.X, client.Y);
        break;
    case TPressAction::ZoomIn:
        ZoomAtPoint(client.X, client.Y, true, modifiers);
        break;
    case TPressAction::PickFormat: {
        // The clicked character's format becomes a new Format Palette item.
        TCharFormat picked;
        doc.GetCharFormatAt(hit.Pos, picked);
        // The character style is taken out of the picked format, so the new item carries the
        // formatting found at the character but names no style.
        picked[cfCharStyle] = UNDEFINED_VALUE;
        if (const auto& add = FormatPickedHandler())
            add(picked);
        else
            services.ShowStatusMessage(
                "Picking a format needs the Format Palette, which is not available.");
        // Command 700 runs whether or not a handler took the format.
        services.ExecuteCommand(700);
        break;
    }
    case TPressAction::TableDrag:
        if (BeginTableDrag(hit, client, modifiers)) FState |= dfBorderDrag;
        break;
    case TPressAction::TableMarker:
        InsertAtTableMarker(doc, hit.TableEdge);
        break;
    case TPressAction::ZoneStory:
        doc.SelectAll();
        MoveCaretTo(doc.SelectionAnchor);
        break;
    case TPressAction::ZoneColumn:
    case TPressAction::ZoneRow:
    case TPressAction::ZoneTable:
    case TPressAction::ZoneCell: {
        TPooledFragment item;
        ZoneItem(doc, hit, triple, *item);
        const bool table = d.Action == TPressAction::ZoneTable;
        // The flag has to be on while ReplaceSelection widens and sets the selection, and off
        // again straight after, so that selections made later in the gesture are not forced to
        // whole rows.
        if (table) doc.PushFlagOn(flSelectWholeRows);
        ReplaceSelection(doc, *item);
        if (table) doc.PopFlag();
        if (d.Action != TPressAction::ZoneTable)
            FGesture.SelectUnit = d.Action == TPressAction::ZoneColumn ? suColumns
                                  : d.Action == TPressAction::ZoneRow  ? suRows
                                                                       : suCells;
        // The paragraph pressed on is the fixed end of a cell, row or column drag. ExtendByUnit
        // works out the starting cell from it on each move, because SelectionAnchor may be shifted
        // from one end of that cell, row or column to the other on the way.
        downCellPar_ = hit.Pos.Par;
        MoveCaretTo(doc.SelectionAnchor);
        FState |= dfSelecting;
        break;
    }
    // Ctrl toggles the item against the selection held before the press. With cells A and B
    // selected, Ctrl on B leaves A, while Ctrl on C gives A, B and C. Removing does not set
    // dfSelecting, so the moves that follow cannot put the item back.
    case TPressAction::CtrlZoneItem: {
        doc.StoreSelectionBase();
        TPooledFragment item, result;
        ZoneItem(doc, hit, triple, *item);
        result->Assign(*doc.SelectionBase);
        if (doc.SelectionBase->ContainsAll(*item)) {
            result->Subtract(*item);
        } else {
            if (!result->IsEmpty())
                result->AppendFrom(*item);
            else
                result->Assign(*item);
            // Appending can leave ranges out of order or touching; they are put in order before
            // they become the selection.
            result->Normalize();
            FState |= dfSelecting;
        }
        if (hit.OnColumnZone)
            FGesture.SelectUnit = suColumns;
        else if (hit.OnRowZone)
            FGesture.SelectUnit = suRows;
        else if (!triple)
            FGesture.SelectUnit = suCells;
        ReplaceSelection(doc, *result);
        downCellPar_ = hit.Pos.Par;
        MoveCaretTo(doc.SelectionAnchor);
        break;
    }
    case TPressAction::CtrlMarginLine:
        // The selection is saved as the base first, because ssAddToBase adds the new line to that
        // base. Without the save, the line would be joined to the base of an earlier gesture.
        doc.StoreSelectionBase();
        selectRange(LineRangeAt(doc, hit.Pos), TDoc::ssAddToBase, suLines);
        break;
    case TPressAction::CtrlMarginStory:
    case TPressAction::MarginStory:
        doc.SelectAll();
        MoveCaretTo(doc.SelectionAnchor);
        if (d.Action == TPressAction::CtrlMarginStory) WMCancelMode();
        break;
    // An object takes one character position, so the range from its offset to the next selects
    // just the object.
    case TPressAction::CtrlAddObject:
        doc.StoreSelectionBase();
        doc.SetSelection(hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Par,
                         hit.CharPos.Offset + 1, TDoc::ssAddToBase);
        break;
    case TPressAction::CtrlAddRange:
        // The base is emptied here and not filled. ExtendByUnit stores the selection as the base
        // on the first move with Ctrl held and the base empty. A press without a drag so leaves
        // the selected ranges alone, and MoveCaretTo is used because SetCaretPosition with
        // cpClearSelection would drop them.
        doc.SelectionBase->Clear();
        MoveCaretTo(hit.Pos);
        doc.SelectionAnchor = doc.Caret;
        FDownPos = hit.Pos;
        startGesture(suCharacters);
        // The drag that follows adds a range; a release here keeps the selection.
        dragAddsRange_ = true;
        break;
    case TPressAction::CtrlOpenAddress: {
        doc.SetCaretPosition(hit.Pos, TDoc::cpClearSelection);
        const std::string text = doc.GetSpanTextAnsi(hit.UrlSpan);
        services.PlaySoundEvent(seClickUrl);
        OpenLink(text);
        break;
    }
    case TPressAction::CtrlSentence: {
        TDocRange sentence{};
        doc.GetSentenceRange(hit.Pos, sentence);
        selectRange(sentence, 0, suSentences);
        break;
    }
    case TPressAction::CtrlParagraph:
        doc.StoreSelectionBase();
        selectRange(ParagraphRangeAt(doc, hit.Pos.Par), TDoc::ssAddToBase, suParagraphs);
        break;
    case TPressAction::ShiftExtend:
        // Without a selection the caret is the fixed end. With one, the anchor it was made from
        // stays, so repeated Shift+clicks move only the far end.
        if (!doc.HasSelection()) doc.SelectionAnchor = doc.Caret;
        FGesture.SelectUnit = suCharacters;
        ExtendSelection(hit.Pos, false);
        break;
    // dfSelecting is not set here, so the cell stays removed when the pointer moves on with the
    // button held. Outside a cell nothing changes.
    case TPressAction::CtrlRemoveCell: {
        doc.StoreSelectionBase();
        TDocRange cell{};
        if (doc.GetCellRange(hit.Pos.Par, cell)) {
            TPooledFragment rest, removed;
            rest->Assign(*doc.SelectionBase);
            removed->SetSingle(cell.Start.Par, cell.Start.Offset, cell.End.Par, cell.End.Offset);
            rest->Subtract(*removed);
            ReplaceSelection(doc, *rest);
        }
        break;
    }
    // With list paragraphs already selected, a single Ctrl+click passes the clicked paragraph as
    // the one to toggle and keeps the others. Without Ctrl, or on a triple click, that selection
    // is cleared first. The mode is 1 for a single and 3 for a triple click; the double click
    // passes 2.
    case TPressAction::ListLabel: {
        int32_t toggle = kNoToggle;
        if (ctrl && !triple && doc.Flag(flListLabelsSelected))
            toggle = hit.Pos.Par;
        else if (doc.Flag(flListLabelsSelected))
            doc.ClearSelection(0);
        SelectListParagraphs(hit.Pos, triple ? 3 : 1, toggle);
        break;
    }
    case TPressAction::MarginLine:
        selectRange(LineRangeAt(doc, hit.Pos), 0, suLines);
        break;
    case TPressAction::SelectionParagraph:
        selectRange(ParagraphRangeAt(doc, hit.Pos.Par), 0, suParagraphs);
        break;
    case TPressAction::PictureResize:
        if (BeginPictureResize(hit, client)) FState |= dfResizing;
        break;
    // A press on the selection may be a click or the start of a drag, so only the possibility is
    // recorded. The start point is in screen coordinates, because the pointer may leave the
    // window. A flag value of 0 moves the caret without clearing the selection that is to be
    // dragged.
    case TPressAction::DragPossible:
        FState |= dfTextDrag;
        FDragStartPoint = screen;
        FState &= ~uint32_t{dfDragSoundPlayed | dfDragCopies | dfDragMoves};
        // dfDragMoves marks a plain press that has not yet travelled. WMMouseMove removes it once
        // the pointer has gone the drag distance; if it is still set at the release, the press was
        // a click and the selection is cleared. Ctrl sets dfDragCopies instead, which stays
        // through the drag.
        FState |= ctrl ? dfDragCopies : dfDragMoves;
        doc.SetCaretPosition(hit.Pos, 0);
        dropPoint_ = doc.Caret;
        break;
    case TPressAction::CaretOnSelection:
        doc.SetCaretPosition(hit.Pos, TDoc::cpClearSelection);
        break;
    case TPressAction::SelectObject:
        doc.SetSelection(hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Par,
                         hit.CharPos.Offset + 1, 0);
        MoveCaretTo(doc.SelectionAnchor);
        break;
    case TPressAction::Text:
        doc.SetCaretPosition(hit.Pos, TDoc::cpClearSelection);
        doc.SelectionAnchor = doc.Caret;
        // The press position is kept apart from the anchor. ExtendByUnit compares the two to
        // notice that the pointer has come back to where it started.
        FDownPos = hit.Pos;
        startGesture(suCharacters);
        break;
    case TPressAction::BlockStart: {
        doc.SetCaretPosition(hit.Pos, TDoc::cpClearSelection);
        FBlockSel = TBlockSelection{};
        // All four positions start at the hit and both x values are equal, so the block has no
        // extent until the first move. The x values are kept beside the positions because a block
        // is bounded by columns of pixels, and lines of different lengths have no common offset
        // there.
        FBlockSel.Anchor = FBlockSel.Corner = FBlockSel.First = FBlockSel.Last = hit.Pos;
        FBlockSel.AnchorX = FBlockSel.CornerX = BlockX(doc, hit);
        FState |= dfBlockSelecting;
        break;
    }
    }
    // The goal x and the last range belong to the place the caret has left, so a press on text
    // forgets both. A press over no text keeps them.
    if (HasPosition(hit)) {
        FGoalX[0] = static_cast<int32_t>(0x80000000);
        lastRange_ = {};
    }
    // Only the press that starts an added range keeps dragAddsRange_. Any other press clears it,
    // so a leftover value cannot make an ordinary drag add to the selection.
    if (d.Action != TPressAction::CtrlAddRange) dragAddsRange_ = false;
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------
// Pointer movement

namespace {

// The context is gathered anew for each hover. The format and the dimming are read only for a hit
// with a position, since both look up the character or paragraph under the pointer.
THoverContext HoverContextFor(const TDoc& doc, const TDocHitInfo& hit,
                              Qt::KeyboardModifiers modifiers, uint8_t mode) {
    THoverContext c;
    c.Mode = mode;
    c.Keys = KeysOf(modifiers);
    c.HasSelection = doc.HasSelection();
    if (HasPosition(hit)) {
        TCharFormat format;
        doc.GetCharFormatAt(hit.Pos, format);
        c.Italic = format[cfItalic] > 0;
    }
    c.OnLinkField = IsLinkField(hit);
    c.CtrlClickFollowsLinks = EditOption(kCtrlClickLinksOption);
    c.EditingHeaderFooter = doc.EditedHeaderFooter != nullptr;
    c.SpotlightView = doc.SpotlightView != 0;
    c.DimmedParagraph = HasPosition(hit) && doc.IsParagraphDimmed(hit.Pos.Par);
    return c;
}

} // namespace

void TDocForm::WMMouseMove(gdi::TPoint client, Qt::KeyboardModifiers modifiers,
                           Qt::MouseButtons buttons, QPoint screen) {
    // The tests run from the cheapest and most exclusive state to the general one. Modes and pans
    // that need no text return before the hit test; then come the running gestures, several of
    // which scroll as well, and last the plain hover shape.
    FeedEntropy(client);
    TDocFormServices& services = DocFormServices();
    if (services.Customizing()) {
        // The arrow is set only while no widget holds the mouse, so a drag within the customizing
        // interface keeps its own pointer.
        if (!QWidget::mouseGrabber()) SetPointerShape(psArrow);
        return;
    }
    if (!IsViewReady() || (FState & dfDragSource)) return;
    const uint8_t mode = services.PointerMode();
    if (FState & dfWheelPanning) return; // the wheel's own handler shapes the pointer
    // A pan is looked at before the hand mode. The other way round, a pan made in that mode would
    // return with the open hand and never move the pages.
    if (FState & dfPanning) {
        TrackPan(client.X, client.Y);
        SetPointerShape(psFist);
        return;
    }
    if (mode == pmEasyHand) {
        SetPointerShape(psHand);
        return;
    }
    if (mode == pmMagnifier) {
        SetPointerShape(psMagnGlass);
        return;
    }
    TDoc& doc = *FDoc;
    TDocHitInfo hit;
    HitTest(client.X, client.Y, hit);
    // A selection dragged out of the window goes on over the text nearest the edge it left
    // by: a fast move crosses the edge in one step, and beyond it (or right at it) there may
    // be no text: above the first page, in the gap between two pages.
    if ((FState & (dfSelecting | dfBlockSelecting)) && !HasPosition(hit) &&
        !FViewRect.Contains(client.X, client.Y) && FViewWidth > 0 && FViewHeight > 0) {
        // The last pixel row inside the view is one less than top plus height. With a top of 50
        // and a height of 600 it is 649, so a pointer at 700 is clamped to 649 and the search goes
        // upwards. The test for a positive width and height keeps std::clamp's lower bound from
        // exceeding its upper one.
        const int32_t bottom = FViewRect.Top + FViewHeight - 1;
        const int32_t x = std::clamp(client.X, FViewRect.Left, FViewRect.Left + FViewWidth - 1);
        const int32_t y = std::clamp(client.Y, FViewRect.Top, bottom);
        const int32_t inward = client.Y < FViewRect.Top ? 1 : client.Y > bottom ? -1 : 0;
        // At least one pixel, so the loop advances at any scale. With a step of 4 and the pointer
        // below the view, the rows tried are 649, 645, 641 and so on, until text is hit or the
        // view's height has been covered.
        const int32_t step = std::max(1, ScalePixels(4));
        for (int32_t moved = 0; !HasPosition(hit) && moved < FViewHeight; moved += step) {
            HitTest(x, y + inward * moved, hit);
            // A pointer that left by the left or right side is already at a valid height, so one
            // try at the clamped x is enough.
            if (inward == 0) break;
        }
    }
    const bool gesture =
        (FState & (dfTextDrag | dfSelecting | dfBlockSelecting | dfResizing | dfBorderDrag)) != 0;
    // Table shapes are offered only while nothing is being dragged; a running selection that
    // crosses a table border would otherwise lose its pointer and return here without being
    // extended.
    if (!gesture) {
        if (const int32_t table = TablePointer(hit, mode)) {
            SetPointerShape(table);
            return;
        }
    }
    // While a header or footer is edited the main text is dimmed (and the other way round):
    // a point over it is treated as one over no text.
    const bool dimmed = HasPosition(hit) && doc.IsParagraphDimmed(hit.Pos.Par);
    // Text drags, picture resizes and table drags go on over places without text: they follow the
    // pointer itself, not the character under it. A selection has nothing to extend to there and
    // only scrolls.
    const bool heavy = (FState & (dfTextDrag | dfResizing | dfBorderDrag)) != 0;
    if (!((HasPosition(hit) && !dimmed) || heavy)) {
        if (FState & (dfSelecting | dfBlockSelecting)) CheckAutoScroll(client, modifiers);
        if (!gesture)
            SetPointerShape(HoverPointer(hit, HoverContextFor(doc, hit, modifiers, mode)));
        return;
    }
    // Past the drag distance the press is no longer a click, so the mark that would clear the
    // selection at the release is taken off.
    if ((FState & dfDragMoves) &&
        IsDragDistance(screen.x() - FDragStartPoint.x(), screen.y() - FDragStartPoint.y()))
        FState &= ~uint32_t{dfDragMoves};
    // The double click sets this counter to 3. The first two moves are tolerated as a shaking
    // hand; the third brings it to 0 and cancels the wait for a third click, even if the interval
    // has not run out.
    if (FDblClickMoves > 0 && --FDblClickMoves == 0) FDblClickTime = 0;

    if (FState & dfSelecting) {
        CheckAutoScroll(client, modifiers);
        // A selection cannot span two stories, so while the pointer is over another one than the
        // anchor's, the selection stays as it last was.
        if (HasPosition(hit) && doc.GetStoryOfParagraph(hit.Pos.Par) ==
                                    doc.GetStoryOfParagraph(doc.SelectionAnchor.Par))
            ExtendByUnit(hit, (modifiers & Qt::ControlModifier) && (buttons & Qt::LeftButton));
        const uint8_t unit = FGesture.SelectUnit;
        if (unit == suCharacters || unit == suSentences || unit == suWords) {
            TCharFormat format;
            if (HasPosition(hit)) doc.GetCharFormatAt(hit.Pos, format);
            SetPointerShape(TextPointer(mode, HasPosition(hit) && format[cfItalic] > 0));
        }
    }
    // Small movements do not start the drag, and neither does a selection made of row ends only.
    // The distance is measured from the press each time, so a pointer that comes back near the
    // start leaves the drop place where it was.
    if ((FState & dfTextDrag) && EditOption(kDragDropOption) && !doc.IsOnlyRowEndsSelected() &&
        IsDragDistance(screen.x() - FDragStartPoint.x(), screen.y() - FDragStartPoint.y()))
        TrackTextDrag(client, hit, screen);
    if (FState & dfResizing) {
        CheckAutoScroll(client, modifiers);
        TrackPictureResize(client, modifiers);
    }
    if (FState & dfBorderDrag) {
        CheckAutoScroll(client, modifiers);
        TrackBorderDrag(client, modifiers);
    }
    if (FState & dfBlockSelecting) {
        CheckAutoScroll(client, modifiers);
        // The block stays within the cell of its anchor: over another cell the last corner is
        // kept. The new corner goes into a copy, since ExtendBlockSelection is given both the
        // current block and the next one.
        if (HasPosition(hit) && IsSameCellAsBlockAnchor(hit.Pos.Par)) {
            TBlockSelection next = FBlockSel;
            next.Corner = hit.Pos;
            next.CornerX = BlockX(doc, hit);
            ExtendBlockSelection(next);
        }
        SetPointerShape(mode == pmFormatBrush ? psFBrNormArr
                        : mode == pmHighlight ? psHltNormArr
                        : mode == pmFontColor ? psFntClrNormArr
                                              : psArrow);
    }
    if (!gesture) SetPointerShape(HoverPointer(hit, HoverContextFor(doc, hit, modifiers, mode)));
}

void TDocForm::ExtendByUnit(const TDocHitInfo& hit, bool control) {
    TDoc& doc = *FDoc;
    // The flag is popped at the end of the method, so every case must leave the switch with break.
    // A return would leave flKeepView on for all later input.
    doc.PushFlagOn(flKeepView);
    const uint8_t addFlag = control ? TDoc::ssAddToBase : 0;
    // This is the late half of CtrlAddRange: the ranges selected so far become the base on the
    // first move with Ctrl held. The test for an empty base makes it happen once, before the new
    // range is part of the selection.
    if (control && doc.SelectionBase->IsEmpty() && dragAddsRange_) doc.StoreSelectionBase();
    switch (FGesture.SelectUnit) {
    case suCharacters:
    case suWords: {
        TDocPosition target = hit.Pos;
        // The anchor can lie before the press point, say at offset 10 for a press at 14. When the
        // pointer comes back to 14, the target becomes 10, so the selection closes up instead of
        // keeping offsets 10 to 14.
        if (FGesture.SelectUnit == suCharacters && SamePosition(hit.Pos, FDownPos) &&
            ComparePositions(doc.SelectionAnchor, FDownPos) < 0)
            target = doc.SelectionAnchor;
        ExtendSelection(target, control || dragAddsRange_);
        break;
    }
    case suSentences:
    case suLines:
    case suParagraphs: {
        const TUnitSelection s =
            UnitSelection(doc, FGesture.SelectUnit, doc.SelectionAnchor, hit.Pos);
        const TDocRange& current = doc.Selection->GetItem(0);
        // Most moves stay within the same sentence, line or paragraph, and setting an equal range
        // again would be wasted work. With Ctrl it is always set, because the first item of a
        // selection with several ranges need not be the one being dragged.
        if (!SamePosition(current.Start, s.Range.Start) ||
            !SamePosition(current.End, s.Range.End) || control) {
            // The anchor is saved around SetSelection so that the fixed end stays where the press
            // put it. UnitSelection measures from it on the next move, and a shifted anchor would
            // make the selection creep.
            const TDocPosition anchor = doc.SelectionAnchor;
            doc.SetSelection(s.Range.Start.Par, s.Range.Start.Offset, s.Range.End.Par,
                             s.Range.End.Offset, addFlag);
            doc.SelectionAnchor = anchor;
            MoveCaretTo(s.Caret);
        }
        break;
    }
    case suCells: {
        TDocRange cell{};
        TDocPosition target = hit.Pos;
        // Within the pressed cell the target is the cell's end, so the whole cell is selected
        // wherever the pointer is in it. In another cell the pointer's own position is the target.
        if (doc.GetCellRange(downCellPar_, cell) && hit.Pos.Par >= cell.Start.Par &&
            hit.Pos.Par <= cell.End.Par)
            target = cell.End;
        ExtendSelection(target, control);
        break;
    }
    case suColumns:
    case suRows: {
        TDocRange table{}, down{}, pointer{};
        if (!doc.GetTableRange(downCellPar_, table)) break;
        const bool inTable = hit.Pos.Par >= table.Start.Par && hit.Pos.Par <= table.End.Par;
        if (FGesture.SelectUnit == suRows) {
            doc.GetRowRange(downCellPar_, down);
            if (inTable && doc.GetRowRange(hit.Pos.Par, pointer)) {
                doc.PushFlagOn(flSelectWholeRows);
                // The rows run from the earlier start to the later end, so dragging up works like
                // dragging down. If the pressed row covers paragraphs 20 to 23 and the pointer's
                // row 12 to 15, paragraphs 12 to 23 are selected.
                const TDocPosition& s =
                    ComparePositions(down.Start, pointer.Start) < 0 ? down.Start : pointer.Start;
                const TDocPosition& e =
                    ComparePositions(down.End, pointer.End) > 0 ? down.End : pointer.End;
                doc.SetSelection(s.Par, s.Offset, e.Par, e.Offset, addFlag);
                doc.PopFlag();
            } else {
                // Outside the table the selection goes on as ordinary text. The anchor is put at
                // the far end of the pressed row, its end when dragging above and its start when
                // dragging below, so the row itself stays selected.
                doc.SelectionAnchor =
                    ComparePositions(hit.Pos, down.Start) < 0 ? down.End : down.Start;
                ExtendSelection(hit.Pos, control);
            }
            break;
        }
        int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
        doc.GetCellEdges(downCellPar_, l1, r1);
        if (l1 == NO_CELL_EDGE) break;
        if (!inTable) {
            TPooledFragment band(doc.CollectColumnCells(table, INT32_MIN, l1, r1, INT32_MAX));
            TDocRange bounds{};
            band->GetBounds(bounds);
            // As for rows, the anchor goes to the far end of the pressed column's cells, so that
            // the column stays inside a selection leaving the table upwards or downwards.
            doc.SelectionAnchor =
                ComparePositions(hit.Pos, table.Start) < 0 ? bounds.End : bounds.Start;
            ExtendSelection(hit.Pos, control);
            break;
        }
        doc.GetCellEdges(hit.Pos.Par, l2, r2);
        if (l2 == NO_CELL_EDGE) break;
        // The band spans both columns and whatever lies between. From a cell with edges 100 and
        // 200 to one with 250 and 300 it runs from 100 to 300.
        TPooledFragment band(doc.CollectColumnCells(table, INT32_MIN, std::min(l1, l2),
                                                    std::max(r1, r2), INT32_MAX));
        TPooledFragment result;
        // The band is added to the saved base, not to the current selection. Otherwise columns
        // passed over and left again would stay selected when the drag shrinks.
        if (!doc.SelectionBase->IsEmpty()) {
            result->Assign(*doc.SelectionBase);
            result->AppendFrom(*band);
            result->Normalize();
        } else {
            result->Assign(*band);
        }
        ReplaceSelection(doc, *result);
        break;
    }
    default:
        break;
    }
    FGoalX[0] = static_cast<int32_t>(0x80000000);
    lastRange_ = {};
    doc.PopFlag();
}

// ---------------------------------------------------------------------------------------
// Text drags inside the window

void TDocForm::TrackTextDrag(gdi::TPoint client, const TDocHitInfo& hit, QPoint screen) {
    TDoc& doc = *FDoc;
    CheckAutoScroll(client, FGestureKeys);
    // The drag area: the view on the screen, widened by the document bar's inset.
    const int32_t inset = ScalePixels(2);
    // The area is in screen coordinates, to match the pointer position passed in. It is cut to the
    // usable part of the screen, so with a maximized window the drag can still leave at the
    // screen's edge.
    QRect area(view_->mapToGlobal(QPoint(0, 0)), view_->size());
    area.adjust(-inset, -inset, inset, inset);
    if (const QScreen* s = view_->screen()) area = area.intersected(s->availableGeometry());
    if (!area.contains(screen)) {
        // With dfOleDrag set a system drag is already under way, so leaving the area must not
        // start a second one.
        if (FState & dfOleDrag) return;
        EndFeedback();
        DocFormServices().ClearStatusMessage();
        const bool ran = StartSystemDrag(client);
        // Back over the window with the button held, the system's drag hands the gesture
        // back (the view holds the mouse again); otherwise it finished it, dropped or not.
        if (ran && QWidget::mouseGrabber() != view_) {
            FState &= ~uint32_t{dfTextDrag | dfDragMoves | dfDragCopies};
        } else if (!systemDragRefused_) {
            // The refusal is remembered, so the message is not shown again with each move outside
            // the window.
            systemDragRefused_ = true;
            DocFormServices().ShowStatusMessage("The text cannot be dragged out of this window.");
        }
        return;
    }
    TDocFormServices& services = DocFormServices();
    // The drag's first move inside the window: its document becomes the active one.
    if (!(FState & dfDragSoundPlayed)) services.SetActiveDocument(FDoc);
    ShowDragStatus();
    // Over no text the caret's place is kept as the drop point, so the drop caret stays at the
    // last usable position. The snapping that follows may still move it when whole words are
    // selected.
    TDocPosition drop = HasPosition(hit) ? hit.Pos : doc.Caret;
    drop = SnapDropPoint(doc, drop, EditOption(kWholeWordsOption));
    const bool moved = !SamePosition(drop, dropPoint_);
    // Everything is redrawn only when the drop place changes or no drop caret is drawn yet. The
    // old feedback is removed before dropPoint_ and the caret change, while both still describe
    // what is on the screen.
    if (moved || !(FState & dfDropCaret)) {
        EndFeedback();
        dropPoint_ = drop;
        MoveCaretTo(drop);
        doc.ScrollToCaret(0);
        UpdateCaret();
        // This bit has two readers: WMLButtonUp takes it as having a place to drop, and
        // DragControlKey switches to copying only while it is set.
        FState |= dfDropCaret;
        view_->update();
        FGoalX[0] = static_cast<int32_t>(0x80000000);
        lastRange_ = {};
    }
    SetPointerShape((FState & dfDragCopies) ? psDupText : psDragText);
}

// ---------------------------------------------------------------------------------------
// The release

void TDocForm::WMLButtonUp(gdi::TPoint client, Qt::KeyboardModifiers modifiers) {
    FeedEntropy(client);
    // A pan is ended before the view is tested and before any hit test: it changes no selection,
    // and its state must not outlive the button.
    if (FState & dfPanning) {
        WMCancelMode();
        return;
    }
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    TDocHitInfo hit;
    HitTest(client.X, client.Y, hit);
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    // The link is followed when the press was on a link, the release is on one too, and the
    // pointer is on the same pixel. If the option asks for Ctrl, it must be held at the release.
    // The gesture is cancelled first, because following the link can move the caret elsewhere.
    if ((FState & dfLinkClick) && IsLinkField(hit) && client == FClickPoint &&
        (!EditOption(kCtrlClickLinksOption) || ctrl)) {
        WMCancelMode();
        FollowLinkField(hit);
        return;
    }
    // The state is copied because the calls below clear its bits. From here on s tells what the
    // gesture was, while FState tells what still has to be ended.
    const uint32_t s = FState;
    const bool dropped = (s & dfDropCaret) != 0;
    // The pointer never went the drag distance, so this was a plain click on the selection.
    // Clearing it here also makes the HasSelection test below fail, so no drop follows.
    if (s & dfDragMoves) {
        doc.ClearSelection(0);
        FState &= ~uint32_t{dfDragMoves};
    }
    const bool copying = (s & dfDragCopies) != 0;
    // The drop point is copied before the gesture is cancelled, so the drop does not depend on
    // what cancelling leaves in dropPoint_.
    const TDocPosition drop = dropPoint_;
    // A Ctrl press on the selection that dropped nothing; a plain drag released where it
    // cannot drop (outside the window) leaves the selection as it was.
    const bool ctrlOnSelection = (s & dfTextDrag) && (s & dfDragCopies) && !dropped;
    // A table drag or a picture resize ends in its operation before the gesture's state
    // goes (ending the gesture first would drop the drag).
    if (!(s & dfTextDrag)) {
        if (s & dfResizing) EndPictureResize(client);
        if (s & dfBorderDrag) EndTableDrag(client, modifiers);
    }
    // FState is asked here and not s: EndPictureResize and EndTableDrag have already cleared their
    // own bits, and a gesture they finished needs no cancelling.
    if (FState & kMouseOperationBits) WMCancelMode();
    dragAddsRange_ = false;
    if ((s & dfTextDrag) && doc.HasSelection() && (dropped || ctrlOnSelection))
        FinishTextDrag(drop, copying, dropped, hit);
    if (s & (dfSelecting | dfBlockSelecting)) {
        const uint8_t mode = services.PointerMode();
        if (mode == pmFormatBrush) {
            services.ExecuteCommand(15550);
        } else if (mode == pmHighlight || mode == pmFontColor) {
            // The undo name is set before the command runs, so that it is in place when the
            // command changes the document. The selection is dropped afterwards, leaving the mode
            // ready for the next stretch of text.
            doc.UndoNameOverride = mode == pmHighlight ? 11 : 12;
            services.ExecuteCommand(mode == pmHighlight ? 12500 : 12520);
            doc.SetCaretPosition(doc.Caret, TDoc::cpClearSelection);
        }
    }
    doc.FixSelectionAnchor();
    // A Spotlight kept centred follows the click once the pointer has rested: the idle work
    // counts from this moment.
    if (doc.IsSpotlightActive() && (Options().View.Spotlight & kSpotlightCentred)) {
        doc.CaretState.SpotlightTime = TickCount();
        doc.CaretState.DelayedSpotlightRecentre = 1;
    }
    if (s & dfSelecting) doc.StartInstanceHighlighting();
    UpdateCaret();
}

void TDocForm::FinishTextDrag(const TDocPosition& drop, bool copying, bool dropped,
                              const TDocHitInfo& hit) {
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    // DecideDrop only names the outcome; the changes are made here. The gesture has already ended
    // by now, so copying, dropped and the drop point come in as arguments and not from FState.
    switch (DecideDrop(doc, drop, copying, dropped)) {
    case TDropOutcome::Collapse:
        doc.ClearSelection(0);
        break;
    case TDropOutcome::NoteEnd:
        ShowInfoMessage(DropNoteEndMessage);
        break;
    case TDropOutcome::IntoNotes:
        ShowInfoMessage(DropIntoNotesMessage);
        break;
    case TDropOutcome::Move: {
        // The ranges are copied because the operation changes the text and with it the document's
        // selection. Its arguments are pointers to these locals, which live until Perform returns.
        TCompoundFragment ranges(*doc.Selection);
        TDocPosition start = ranges.GetItem(0).Start;
        TDocPosition end = ranges.GetItem(ranges.GetCount() - 1).End;
        TDocPosition dest = drop;
        uint16_t flags = TextDropFlags(doc, copying, EditOption(kSmartCutOption));
        // A single range is described by its start and end alone; the fragment is passed only when
        // there are several ranges. In that case start and end are the outer bounds.
        const TCompoundFragment* several = ranges.GetCount() > 1 ? &ranges : nullptr;
        doc.Perform(otMoveOrCopyText, {several, &start, &end, &dest, &flags});
        if (FState & dfDragSoundPlayed) services.PlaySoundEvent(seDragDrop);
        FState &= ~uint32_t{dfDragSoundPlayed};
        break;
    }
    case TDropOutcome::RemoveRange: {
        // A Ctrl+click on the selection that never dragged: the range under it goes.
        const TDocPosition at = HasPosition(hit) ? hit.CharPos : drop;
        // With one range there is nothing to keep, so the ordinary clearing does the whole job.
        if (doc.Selection->GetCount() == 1) {
            doc.ClearSelection(0);
            break;
        }
        TDocRange bounds{};
        // The bounds are taken before the deletion. Afterwards they would no longer cover a
        // removed first or last range, and its highlight would stay on the screen.
        doc.Selection->GetBounds(bounds);
        for (int32_t i = doc.Selection->GetCount() - 1; i >= 0; --i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            // Both ends count as inside the range. One range at most is removed, and the loop
            // stops at once, since r refers to the item that has just been deleted.
            if (ComparePositions(r.Start, at) <= 0 && ComparePositions(at, r.End) <= 0) {
                doc.Selection->Delete(i);
                break;
            }
        }
        doc.RepaintFragment(&bounds, nullptr);
        doc.UpdateSelectionFormat();
        services.RequestUIUpdate();
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------
// The double click

void TDocForm::WMLButtonDblClk(gdi::TPoint client, Qt::KeyboardModifiers modifiers) {
    // Like the press, this gathers a context, lets DecideDoubleClick choose and then carries the
    // choice out. The press before it has already moved the caret or selected an object, and that
    // state is part of what is looked at here.
    FeedEntropy(client);
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    TDoubleClickContext c;
    c.Mode = services.PointerMode();
    c.Keys = KeysOf(modifiers);
    c.EditingHeaderFooter = doc.EditedHeaderFooter != nullptr;
    c.PrintLayout = doc.ViewMode == 0;
    c.ClickSoundDisabled = services.SoundEventDisabled(seMouseClick);
    TDocHitInfo hit;
    if (c.Mode != pmEasyHand && c.Mode != pmPickFormat && c.Mode != pmMagnifier)
        HitTest(client.X, client.Y, hit);
    // The first click of the pair may already have selected the object. If that very object is
    // selected, ObjectFormat leaves the selection as it is; otherwise it selects the object before
    // the command runs.
    if (hit.OverObject && doc.IsObjectSelected()) {
        const TDocRange& r = doc.Selection->GetItem(0);
        c.ObjectAloneSelected = SamePosition(r.Start, hit.CharPos);
    }
    const TDoubleClickDecision d = DecideDoubleClick(hit, c);
    if (d.Sound) services.PlaySoundEvent(seMouseDoubleClick);
    // The flag is popped after the switch, so each case has to end with break and not with return.
    doc.PushFlagOn(flHandlingInput);
    const uint8_t add = d.Add ? TDoc::ssAddToBase : 0;
    // The base is stored before any case changes the selection, since the ranges set with
    // ssAddToBase are joined to it.
    if (d.Add) doc.StoreSelectionBase();
    bool noteJump = false;
    switch (d.Action) {
    case TDoubleClickAction::None:
        break;
    case TDoubleClickAction::ZoomIn:
        ZoomAtPoint(client.X, client.Y, true, modifiers);
        break;
    case TDoubleClickAction::TableMarker:
        InsertAtTableMarker(doc, hit.TableEdge);
        break;
    case TDoubleClickAction::EnterHeaderFooter:
        ToggleHeaderFooterAtHit(doc, hit);
        break;
    case TDoubleClickAction::LeaveHeaderFooter: {
        TDocHitInfo body;
        HitTest(client.X, client.Y, body, 7);
        ToggleHeaderFooterAtHit(doc, body);
        break;
    }
    case TDoubleClickAction::ToggleWhiteSpace:
        services.ExecuteCommand(8110);
        break;
    case TDoubleClickAction::PageSettings:
        services.ExecuteCommand(260);
        break;
    case TDoubleClickAction::CellRow: {
        TDocRange row{};
        if (doc.GetRowRange(hit.Pos.Par, row))
            doc.SetSelection(row.Start.Par, row.Start.Offset, row.End.Par, row.End.Offset, add);
        downCellPar_ = hit.Pos.Par;
        // The double click selects one row, and the button is still down. With the unit set to
        // rows and the paragraph kept, moving on extends the selection row by row.
        FGesture.SelectUnit = suRows;
        FState |= dfSelecting;
        break;
    }
    case TDoubleClickAction::WholeTable: {
        TDocRange table{};
        if (doc.GetTableRange(hit.Pos.Par, table)) {
            doc.PushFlagOn(flSelectWholeRows);
            doc.SetSelection(table.Start.Par, table.Start.Offset, table.End.Par, table.End.Offset,
                             add);
            doc.PopFlag();
        }
        break;
    }
    case TDoubleClickAction::MarginParagraph: {
        const TDocRange r = ParagraphRangeAt(doc, hit.Pos.Par);
        doc.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, add);
        doc.SelectionAnchor = doc.ClampPosition(r.Start);
        MoveCaretTo(doc.ClampPosition(r.End));
        FGesture.SelectUnit = suParagraphs;
        FState |= dfSelecting;
        break;
    }
    case TDoubleClickAction::ListLabel:
        if (doc.Flag(flListLabelsSelected)) doc.ClearSelection(0);
        SelectListParagraphs(hit.Pos, 2, kNoToggle);
        break;
    case TDoubleClickAction::ObjectFormat: {
        if (!c.ObjectAloneSelected)
            doc.SetSelection(hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Par,
                             hit.CharPos.Offset + 1, add);
        const bool line = hit.Object && hit.Object->IsHorizontalLine();
        const int32_t command = line ? 15110 : 15000;
        // A command that could not run leaves its status text as the explanation, so the double
        // click does not seem to be ignored.
        if (!services.ExecuteCommand(command))
            services.ShowStatusMessage(services.CommandStatusText(command));
        break;
    }
    case TDoubleClickAction::SymbolField: {
        TDocRange field{};
        if (doc.GetFieldRange(hit.Field, field))
            doc.SetSelection(field.Start.Par, field.Start.Offset, field.End.Par, field.End.Offset,
                             0);
        // The symbols window opens on the selected field; what it inserts replaces it.
        if (!services.ExecuteCommand(3580))
            services.ShowStatusMessage(services.CommandStatusText(3580));
        break;
    }
    case TDoubleClickAction::NoteReference:
        // The caret is now at the note and no longer under the pointer. The flag keeps the end of
        // the method from starting the triple-click wait, so a quick third click there is an
        // ordinary press.
        noteJump = true;
        GoToNoteOf(hit.NoteRef);
        break;
    case TDoubleClickAction::NoteMark: {
        noteJump = true;
        TDocRange mark{}, reference{};
        // The way back from a note goes in steps: the mark's range, the note field around it, that
        // note's reference field, then the place just after the reference. If any step finds
        // nothing, the caret stays.
        const TField* note = doc.GetFieldRange(hit.NoteMark, mark)
                                 ? doc.FindFieldAt(mark.Start, nullptr, nullptr, 255, fkNote)
                                 : nullptr;
        if (note && note->Reference && doc.GetFieldRange(note->Reference, reference)) {
            doc.SetCaretPosition(reference.End, TDoc::cpClearSelection);
            doc.ScrollToCaret(1);
        }
        break;
    }
    case TDoubleClickAction::Word: {
        const TSpan word = doc.GetWordAt(hit.Pos);
        TDocRange r{};
        // The hit test marks a space before the point by leaving PosBefore's offset empty.
        const bool spaceBefore = hit.PosBefore.Offset == kNoPosition;
        const int32_t wordEnd = word.Position.Offset + word.Length;
        // The character before the point must belong to the word. For a word at offset 10 with
        // length 5, wordEnd is 15: a PosBefore of 14 is inside and selects 10 to 15, while 15 is
        // not and selects only the one character from 15 to 16.
        const bool inWord = word.Length > 0 && hit.PosBefore.Par == word.Position.Par &&
                            hit.PosBefore.Offset >= word.Position.Offset &&
                            hit.PosBefore.Offset < wordEnd;
        const TDocPosition single = spaceBefore ? hit.CharPos : hit.PosBefore;
        if (word.Length > 0 && (spaceBefore || inWord))
            r = {word.Position, At(word.Position.Par, wordEnd)};
        else
            r = {single, At(single.Par, single.Offset + 1)};
        doc.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, add);
        doc.SelectionAnchor = doc.ClampPosition(r.Start);
        // One offset can stand at the end of a line and at the start of the next, so the line that
        // was clicked is written into the anchor after the clamping.
        doc.SelectionAnchor.Line = hit.Pos.Line;
        MoveCaretTo(doc.ClampPosition(r.End));
        // The word is kept as the starting range of the gesture, and the unit is set to words for
        // the moves that follow with the button still down.
        FGesture.DoubleClickWord = r;
        FGesture.SelectUnit = suWords;
        FState |= dfSelecting;
        break;
    }
    }
    if (HasPosition(hit) && !noteJump) {
        FGoalX[0] = static_cast<int32_t>(0x80000000);
        lastRange_ = {};
    }
    doc.PopFlag();
    if (!noteJump) {
        // These two values are what the next press is tested with: it is a triple click within the
        // interval unless the third pointer move comes first.
        FDblClickTime = NowMs();
        FDblClickMoves = 3;
    }
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------
// Links

void TDocForm::OpenLink(const std::string& text) {
    if (FDoc) DocFormServices().OpenLink(*FDoc, text);
}

void TDocForm::FollowLinkField(const TDocHitInfo& hit) {
    TDoc& doc = *FDoc;
    // A hyperlink field around the point goes before any other field there. Both can be missing,
    // and then nothing happens.
    const TField* field = hit.Hyperlink ? hit.Hyperlink : hit.Field;
    if (!field) return;
    std::u16string bookmark;
    if (field->Type == ftHyperlink) {
        const THyperlinkTarget target = ParseHyperlinkInstruction(field->Instruction);
        // A link out of the document (with or without a place in its target) is the
        // program's to follow: another document, a picture, an address, a file.
        if (!target.Address.empty()) {
            FollowHyperlink(doc, const_cast<TField*>(field));
            return;
        }
        bookmark = target.Bookmark;
    } else {
        // A field that is not a hyperlink holds only a bookmark name in its instruction, so it can
        // lead only to a place in this document.
        bookmark = FieldBookmarkName(field->Instruction);
    }
    TDocRange range{};
    TField* mark = doc.FindBookmark(bookmark);
    // A missing bookmark, or one without a range, leaves the caret and the hyperlink history
    // untouched; the user gets only the message.
    if (!mark || !doc.GetFieldRange(mark, range)) {
        DocFormServices().ShowStatusMessage("The bookmark of the link does not exist.");
        return;
    }
    // A NOTEREF goes on to the note whose reference the bookmark holds.
    if (field->Type == ftNoteRef)
        if (TField* reference =
                doc.FindFieldAt(range.Start, nullptr, nullptr, 255, fkNoteReference)) {
            GoToNoteOf(reference);
            return;
        }
    // Back (Alt+Left) comes back to the link.
    if (field->Type == ftHyperlink) PushHyperlinkHistory(doc, const_cast<TField*>(field));
    doc.SetCaretPosition(range.Start, TDoc::cpClearSelection);
    doc.ScrollToCaret(1);
    UpdateCaret();
}

void TDocForm::GoToNoteOf(const TField* reference) {
    TDoc& doc = *FDoc;
    TDocRange note{};
    // A reference without a note, or a note without a range, ends the jump silently, with the
    // caret and the view unchanged.
    if (!reference || !reference->Note || !doc.GetFieldRange(reference->Note, note)) return;
    doc.SetCaretPosition(note.Start, TDoc::cpClearSelection);
    doc.ScrollToCaret(1);
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------
// Selection services of the window

bool TDocForm::IsSameCellAsBlockAnchor(int32_t paragraph) const {
    // The qualifier is needed: inside the class the bare name finds this method and hides the
    // function of the namespace, so the call would go to the method itself. The two methods below
    // are written the same way.
    return FDoc && vel::IsSameCellAsBlockAnchor(*FDoc, FBlockSel.Anchor.Par, paragraph);
}

void TDocForm::ExtendBlockSelection(const TBlockSelection& next) {
    // The current block is passed along with the next one, so the shared function can see what
    // changed and bring FBlockSel up to date.
    if (IsViewReady()) vel::ExtendBlockSelection(*FDoc, FBlockSel, next);
}

void TDocForm::SelectListParagraphs(const TDocPosition& clicked, int32_t mode, int32_t toggle) {
    if (IsViewReady()) vel::SelectListParagraphs(*FDoc, clicked, mode, toggle);
}

void TDocForm::SetPointerShape(int32_t shape) {
    // A cancelled gesture unsets the cursor: the shape is set again then.
    if (shape <= 0 || (shape == pointer_ && view_->testAttribute(Qt::WA_SetCursor))) return;
    // While another widget holds the mouse the shape is its business. pointer_ is left unchanged
    // then, so it keeps naming the shape last set on this view.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && grabber != view_) return;
    pointer_ = shape;
    view_->setCursor(PointerCursor(shape));
}

} // namespace vel
