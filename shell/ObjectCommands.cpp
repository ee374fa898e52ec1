/*
 * Carries out the picture, horizontal line and Format Brush commands on the command document.
 * SelectObjects is the common step: it narrows the selection to the objects of one kind, and
 * deleting and copying then work on that selection. Copying puts the earlier selection and caret
 * back afterwards, while selecting leaves the objects selected.
 */
#include "shell/ObjectCommands.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/Events.h"
#include "shell/Sounds.h"

namespace vel {

namespace {

constexpr uint8_t kPictures = 1, kHorizontalLines = 2;

void DeleteObjects(TDoc& doc, uint8_t mask) {
    if (!SelectObjects(doc, mask) || !doc.Selection) return;
    // A copy, so the ranges to delete stay fixed even if the operation changes the document's own
    // selection.
    TCompoundFragment selection(*doc.Selection);
    uint16_t flags = 0;
    doc.Perform(otDeleteText, {&selection, nullptr, nullptr, &flags});
}

void CopyPictures(TCommandManager& manager, TDoc& doc) {
    // Selection and caret are saved before SelectObjects overwrites both; when it finds no
    // pictures it has changed neither, so the early return needs no restoring.
    const bool had = doc.HasSelection();
    const TCompoundFragment saved = had ? *doc.Selection : TCompoundFragment();
    const TDocPosition caret = doc.Caret;
    if (!SelectObjects(doc, kPictures)) return;
    manager.Execute(3340);
    if (had) {
        doc.Selection->Assign(saved);
        doc.UpdateSelectionFormat();
    } else {
        doc.ClearSelection(0);
    }
    doc.Caret = caret;
    doc.Repaint();
}

void RunObjectCommand(TCommandManager& manager, int32_t id) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    doc.EndOvertypeMulSelection();
    switch (id) {
    case 15045:
    case 15115:
        SelectObjects(doc, id == 15045 ? kPictures : kHorizontalLines);
        break;
    case 15046:
        CopyPictures(manager, doc);
        break;
    case 15047:
    case 15120:
        DeleteObjects(doc, id == 15047 ? kPictures : kHorizontalLines);
        break;
    case 15550: {
        const TDocPosition caret = doc.Caret;
        doc.Perform(otApplyFormatBrush);
        // The caret from before the operation comes back, clamped because the text may have
        // changed, unless the brush was started from the format palette.
        if ((manager.StateFlags & sfFormatPaletteBrush) == 0) doc.Caret = doc.ClampPosition(caret);
        PlaySoundEvent(10080);
        break;
    }
    default:
        if (id >= 15050 && id <= 15057) {
            // For example, 15050 gives k = 0 and 2 colours, 15057 gives k = 7 and 256 colours.
            int32_t k = id - 15050; // 2^(k+1) colours
            doc.Perform(otReduceImageColors, {&k});
        }
        break;
    }
    RequestInterfaceUpdate();
}

} // namespace

bool SelectObjects(TDoc& doc, uint8_t mask) {
    TCompoundFragment objects;
    // Leaving before any assignment keeps the old selection when there is nothing of the kind in
    // it.
    if (doc.CollectSelectedObjects(nullptr, &objects, mask) == 0) return false;
    doc.NormalizeFragment(objects);
    if (!doc.Selection) doc.Selection = TCompoundFragment::Allocate();
    doc.Selection->Assign(objects);
    doc.UpdateSelectionFormat();
    // A caret already inside one of the objects stays; otherwise it moves to the start of the
    // first one.
    if (!doc.IsPositionSelected(doc.Caret)) doc.Caret = objects.GetItem(0).Start;
    if (doc.IsSelectionOffScreen()) doc.ShowNextSelectedFragment();
    doc.Repaint();
    return true;
}

void RegisterObjectCommands(TCommandManager& manager) {
    static constexpr TIdRange Ids[] = {
        {15045, 15047}, {15050, 15057}, {15115, 15115}, {15120, 15120}, {15550, 15550}};
    for (const TIdRange& range : Ids)
        manager.RegisterHandler({range.First,
                                 range.Last,
                                 [&manager](int32_t id) { RunObjectCommand(manager, id); },
                                 {}});
}

} // namespace vel
