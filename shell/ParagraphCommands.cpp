/*
 * Turns a paragraph command into a TParagraphCommand, lets RunCase write the wanted values into
 * its Format, and lets CommonEnd apply them to the document or store them in the Format Brush.
 * UNDEFINED_VALUE in a word means that the word is not set, or not uniform over the selection, and
 * such words are left alone when a format is applied. Commands that do their whole work in RunCase
 * return false, and CommonEnd is then skipped.
 */
#include "shell/ParagraphCommands.h"

#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Formats.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/CommandSupport.h"
#include "shell/ListCommands.h"
#include "shell/Sounds.h"

#include <algorithm>

namespace vel {

namespace {

// Twips.
constexpr int32_t kIndentStep = 360;
constexpr int32_t kFirstLineIndent = 720;
constexpr int32_t kAddedSpace = 240; // 12 pt

// Current is the format as it stands and Format the one being built. For the document, Format
// starts wholly undefined, so only the words a case writes can change; for the brush it starts as
// a copy of the brush, so the other words are kept.
struct TParagraphCommand {
    TCommandManager& Manager;
    int32_t Id;
    TDoc& Doc;
    bool Brush; // the command changes the Format Brush
    TParFormat Current, Format;
};

// The indent, spacing and list-level steps of operation 8: kind and step.
bool StepOf(int32_t id, int32_t& kind, int32_t& step) {
    // Ids that are not steps return false and leave kind and step as they were.
    switch (id) {
    case 9100:
    case 9120:
        kind = 0;
        step = id == 9100 ? kIndentStep : -kIndentStep;
        return true;
    case 9140:
    case 9160:
        kind = 1;
        step = id == 9140 ? kIndentStep : -kIndentStep;
        return true;
    case 9250:
    case 9251:
    case 9255:
    case 9256:
        kind = id == 9250 ? 2 : id == 9251 ? 3 : id == 9255 ? 4 : 5;
        step = 0; // the engine knows its own spacing steps
        return true;
    case 9340:
    case 9342:
        kind = 6;
        step = 0;
        return true;
    case 9341:
    case 9343:
        kind = 7;
        step = 0;
        return true;
    default:
        return false;
    }
}

// A result of -1 means the id is no flag command; RunCase relies on real word indexes being 0 or
// more.
int32_t FlagWordOf(int32_t id) {
    switch (id) {
    case 9270:
        return paKeepWithNext;
    case 9271:
        return paKeepTogether;
    case 9272:
        return paPageBreakBefore;
    case 9273:
        return paWidowControl;
    case 9274:
        return paContextualSpacing;
    default:
        return -1;
    }
}

void ToggleFlag(TParagraphCommand& c, int32_t word) {
    // On the document an undefined flag becomes 1, and after that 1 and 0 alternate. On the brush
    // there is a third state, so repeated use goes from undefined to 1, to 0 and back to
    // undefined.
    const int32_t now = c.Current[word];
    if (now == UNDEFINED_VALUE)
        c.Format[word] = 1;
    else if (c.Brush && now == 0)
        c.Format[word] = UNDEFINED_VALUE; // the flag leaves the brush
    else
        c.Format[word] = now ^ 1;
}

void SetAlignment(TParagraphCommand& c) {
    // The ids 9080 to 9083 map straight to alignments 0 to 3, and the sounds below to 4000 to
    // 4003, so the ids must stay consecutive.
    const int32_t alignment = c.Id - 9080;
    c.Format[paAlignment] =
        c.Brush && c.Current[paAlignment] == alignment ? UNDEFINED_VALUE : alignment;
    PlaySoundEvent(c.Id - 5080);
}

void SetLineSpacing(TParagraphCommand& c) {
    const int32_t value = c.Id == 9180 ? 240 : c.Id == 9200 ? 360 : 480;
    // Repeating the brush's present spacing takes it out of the brush. Both words go together,
    // since the value is read according to the multiple flag.
    if (c.Brush && c.Current[paLineSpacing] == value) {
        c.Format[paLineSpacing] = c.Format[paLineSpacingMultiple] = UNDEFINED_VALUE;
        return;
    }
    c.Format[paLineSpacing] = value;
    c.Format[paLineSpacingMultiple] = 1;
}

void ToggleSpace(TParagraphCommand& c) {
    // 9240 acts on the space before, 9243 on the space after, and 9246 on both.
    const bool before = c.Id != 9243, after = c.Id != 9240;
    bool allAdded = true;
    if (before) allAdded = allAdded && c.Current[paSpaceBefore] == kAddedSpace;
    if (after) allAdded = allAdded && c.Current[paSpaceAfter] == kAddedSpace;
    // The space is removed only if every side concerned already has it. With 9246, 240 before and
    // 0 after become 240 and 240; the next use makes both 0.
    const int32_t value = allAdded ? 0 : kAddedSpace;
    if (before) c.Format[paSpaceBefore] = value;
    if (after) c.Format[paSpaceAfter] = value;
}

void CopyParagraphFormat(TParagraphCommand& c) {
    // Current is copied whole, so undefined words are copied as undefined too.
    SetParFormatClipboard(c.Current, "");
    RequestInterfaceUpdate();
    c.Manager.ForgetFormatBrushName();
}

// The case of the id. False when the command has ended (own end).
bool RunCase(TParagraphCommand& c) {
    int32_t kind = 0, step = 0;
    if (StepOf(c.Id, kind, step)) {
        c.Doc.Perform(otChangeParagraphs, {nullptr, nullptr, &kind, &step});
        // The operation has already changed the paragraphs, so an undefined Format leaves
        // CommonEnd nothing more to apply to the document.
        c.Format = UndefinedParFormat;
        return true;
    }
    if (const int32_t word = FlagWordOf(c.Id); word >= 0) {
        ToggleFlag(c, word);
        return true;
    }
    switch (c.Id) {
    case 9020:
        CopyParagraphFormat(c);
        return false;
    case 9040:
        // Pasting takes the whole paragraph format held in the brush state; outside the brush,
        // CommonEnd then drops what the selection already has.
        c.Format = FormatBrushState().ParFormat;
        return true;
    case 9080:
    case 9081:
    case 9082:
    case 9083:
        SetAlignment(c);
        return true;
    case 9170: {
        const int32_t first = c.Current[paFirstIndent];
        // An undefined, zero or hanging (negative) first-line indent becomes 720; any positive
        // one, such as 360, is set to 0.
        c.Format[paFirstIndent] = first == UNDEFINED_VALUE || first < 1 ? kFirstLineIndent : 0;
        return true;
    }
    case 9180:
    case 9200:
    case 9220:
        SetLineSpacing(c);
        return true;
    case 9240:
    case 9243:
    case 9246:
        ToggleSpace(c);
        return true;
    case 9260: {
        uint8_t character = 0;
        c.Doc.Perform(otResetFormatToStyle, {nullptr, nullptr, &character});
        // The operation above is the whole command, so the common end is skipped.
        return false;
    }
    case 9310: {
        int32_t current = -1;
        c.Doc.Perform(otUpdateStyle, {&current});
        return false;
    }
    default:
        // Ids without a case here belong to the lists, and RunListCase decides whether the common
        // end follows.
        return RunListCase(c.Manager, c.Id, c.Doc, c.Format);
    }
}

void CommonEnd(TParagraphCommand& c) {
    if (c.Brush) {
        FormatBrushState().ParFormat = c.Format;
        // The brush's paragraph format has been edited by hand, so it no longer stands for the
        // named style.
        FormatBrushState().StyleName.clear();
        RequestInterfaceUpdate();
        c.Manager.ForgetFormatBrushName();
        return;
    }
    // Drops the words that already have the wanted value. Setting alignment 1 where the selection
    // has 1 leaves every word undefined, and the check below ends the command.
    SubtractParFormat(c.Format, c.Current);
    const bool empty = std::all_of(c.Format.W.begin(), c.Format.W.end(),
                                   [](int32_t w) { return w == UNDEFINED_VALUE; });
    if (empty) return; // nothing changes: no operation, nothing to undo
    c.Doc.Perform(otFormatParagraphs, {nullptr, nullptr, &c.Format});
}

void RunParagraphCommand(TCommandManager& manager, int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->EndOvertypeMulSelection();
    // Both conditions count: in brush mode, a command outside the brush's list still changes the
    // document.
    const bool brush = manager.MainFormMode == mmFormatBrush && IsFormatBrushCommand(id);
    TParagraphCommand c{manager,
                        id,
                        *doc,
                        brush,
                        brush ? FormatBrushState().ParFormat : doc->SelectionParFormat,
                        brush ? FormatBrushState().ParFormat : UndefinedParFormat};
    if (RunCase(c)) CommonEnd(c);
}

} // namespace

void RegisterParagraphCommands(TCommandManager& manager) {
    // Ranges include both ends. An id listed here that has no case in RunCase goes on to
    // RunListCase.
    static constexpr TIdRange Ids[] = {
        {9020, 9020}, {9040, 9040}, {9080, 9083}, {9100, 9100}, {9120, 9120}, {9140, 9140},
        {9160, 9160}, {9170, 9170}, {9180, 9180}, {9200, 9200}, {9220, 9220}, {9240, 9240},
        {9243, 9243}, {9246, 9246}, {9250, 9251}, {9255, 9256}, {9260, 9260}, {9270, 9274},
        {9310, 9310}, {9340, 9343}, {9350, 9351}, {9370, 9373}, {9535, 9536}, {9562, 9565},
        {9320, 9322}, {9380, 9381}};
    for (const TIdRange& range : Ids)
        manager.RegisterHandler({range.First,
                                 range.Last,
                                 [&manager](int32_t id) { RunParagraphCommand(manager, id); },
                                 {}});
}

} // namespace vel
