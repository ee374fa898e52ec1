// Check states of toggle and radio commands, as menus and toolbar buttons show them: from the
// options, the main window's mode, the command document's state and the format of its
// selection (or, while the Format Brush is on, the format the brush carries).

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "shell/Command.h"
#include "shell/FontCommands.h"

#include <set>

namespace vel {

namespace {

// Covers only the two-state answers. csMixed comes from the places that read a format word or
// table rows and find differing values, so options and modes never show it.
TCheckState Checked(bool on) {
    return on ? csChecked : csUnchecked;
}

bool Bit(uint32_t word, uint32_t bit) {
    return (word & bit) != 0;
}

// Edit option bits.
enum : uint32_t {
    efDavevuVodePlainText = 0x200,
};
// View option bits.
enum : uint32_t {
    vfTableGridLines = 0x04,
    vfHideWhiteSpace = 0x08,
    vfMarginBorders = 0x20,
    vfSpecSymbols = 0x40,
    vfDocBarFileExts = 0x80,
    vfControlBoardPreviews = 0x200,
    vfDocBarSorted = 0x400,
};
// Internal option bits.
enum : uint32_t {
    ifSyncScroll = 0x1000,
    ifBookmarksByName = 0x20000,   // "BkmkSort" 0
    ifIndexAlphabetical = 0x40000, // "XESort" 0
    ifSideBySideStacked = 0x80000, // "SideBySide_Orientation" off
};
// Spelling option bits.
enum : uint32_t { spAsYouType = 0x80, spUnderline = 0x100 };

// The zoom kind and percent each zoom command stands for.
struct TZoomCommand {
    int32_t Id;
    uint8_t Kind;
    // Compared only when Kind is 0. The rows of the other kinds carry 0 here as filler.
    int32_t Percent;
};
constexpr TZoomCommand ZoomCommands[] = {
    {6170, 1, 0}, {6171, 2, 0}, {6172, 3, 0}, {6173, 4, 0}, {6174, 0, 100}};

// The paragraph word of the on/off paragraph commands, or -1.
int32_t ParToggleWord(int32_t id) {
    // Callers test the result for >= 0, so a word index of 0 would still count as a match.
    // FormatCheckState relies on -1 to move on to its next group of ids.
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

TCheckState OnOffState(int32_t value) {
    // The undefined marker must be tested before the on/off test, which takes every non-zero value
    // as on. A selection mixing kept and unkept paragraphs thus shows csMixed, not checked.
    if (value == UNDEFINED_VALUE) return csMixed;
    return Checked(value != 0);
}

} // namespace

// Word's underline number of an underline command (heavy wave for any other id).
int32_t UnderlineKindOfCommand(int32_t id) {
    // The numbers do not follow the ids in step: 12163 gives 4 but 12164 gives 7, so they cannot
    // be computed by subtraction. The default also answers for ids that are no underline commands,
    // so callers check the range 12160 to 12169 first.
    switch (id) {
    case 12160:
        return 1;
    case 12161:
        return 2;
    case 12162:
        return 3;
    case 12163:
        return 4;
    case 12164:
        return 7;
    case 12165:
        return 9;
    case 12166:
        return 11;
    case 12167:
        return 39;
    case 12168:
        return 43;
    default:
        return 27;
    }
}

// Works in three stages: runs of consecutive ids that each stand for one value of an option, then
// the formatting commands handed to FormatCheckState, then single ids in the switch. An id that no
// stage knows is unchecked. The document may be null, so each case that reads it tests it first.
TCheckState TCommandManager::GetCheckState(int32_t id) {
    TDoc* doc = GetCommandDocument();
    const TOptions& o = Options();
    const TViewOptions& v = o.View;
    const uint32_t internal = static_cast<uint32_t>(o.Internal.InternalFlags);
    const uint32_t edit = o.Edit.EditFlags;

    // In these runs the offset from the first id is the option value itself: with MainFormMode 3
    // only 703 is checked. Renumbering the ids or the stored values breaks the match.
    if (id >= 700 && id <= 706) return Checked(MainFormMode == id - 700);
    if (id >= 4230 && id <= 4242) return Checked(o.Internal.NavObjType == id - 4230);
    if (id >= 6070 && id <= 6072) return Checked(v.Toolbars == id - 6070);
    if (id >= 6075 && id <= 6077) return Checked(GetToolbarPosition(o) == id - 6075);
    if (id >= 6078 && id <= 6079) return Checked(v.ToolbarStyle == id - 6078);
    if (id >= 6120 && id <= 6125) return Checked(v.DocBarAlign == id - 6120);
    // The option stores the disabled tabs, one bit each, so the bit is inverted. For 6473 the mask
    // is 1 << 3 = 8, and the command is checked while that bit is clear.
    if (id >= 6470 && id <= 6479)
        return Checked(!Bit(static_cast<uint32_t>(v.DisabledControlBoardTabs), 1u << (id - 6470)));
    if (id >= 6520 && id <= 6528) return Checked(v.DocMap_Lvls == id - 6520);
    if (id >= 6560 && id <= 6564) return Checked(v.DocMap_FntSize == id - 6560);
    if (id >= 6170 && id <= 6190) {
        if (!doc) return csUnchecked;
        // A row of Kind 0 must match the percent too: 6174 is checked at ZoomMode 0 with Zoom 100,
        // but at 110 no zoom command is. For the other kinds the mode alone decides and the
        // current percent is ignored.
        for (const TZoomCommand& z : ZoomCommands)
            if (z.Id == id)
                return Checked(doc->ZoomMode == z.Kind && (z.Kind != 0 || doc->Zoom == z.Percent));
        return csUnchecked;
    }
    // This list must cover each id FormatCheckState handles. An id added only there would fall
    // through to the switch below and show as unchecked.
    if ((id >= 9080 && id <= 9083) || id == 9180 || id == 9200 || id == 9220 ||
        (id >= 9270 && id <= 9274) || (id >= 9320 && id <= 9322) || (id >= 12160 && id <= 12169) ||
        id == 12180 || id == 12200 || CharToggleWord(id) >= 0)
        return FormatCheckState(id);

    switch (id) {
    case 290:
        return Checked(doc && doc->PrintPreview);
    case 825:
        return Checked(Bit(o.SpellcheckFlags2, spAsYouType));
    case 828:
        return Checked(Bit(o.SpellcheckFlags2, spUnderline));
    case 875:
        return Checked(doc && doc->Hyphenation.Automatic);
    case 3485:
        // Environment callbacks may be unset, so each is tested before it is called; an unset one
        // leaves the command unchecked.
        return Checked(Environment.DavevuVodeCollecting && Environment.DavevuVodeCollecting());
    case 3486:
        return Checked(Bit(edit, efDavevuVodePlainText));
    case 4534:
        // 4534 and 4535 are the two faces of one bit, so exactly one of them is checked at a time.
        // The pairs 5315/5316 and 90402/90403 work the same way.
        return Checked(Bit(internal, ifBookmarksByName));
    case 4535:
        return Checked(!Bit(internal, ifBookmarksByName));
    case 5315:
        return Checked(Bit(internal, ifIndexAlphabetical));
    case 5316:
        return Checked(!Bit(internal, ifIndexAlphabetical));
    case 5350:
        return Checked(doc && doc->HasLockedSelection());
    case 5800:
        // The stored bit means "no highlighting", so a clear bit shows the command as checked.
        // 5803 is inverted likewise.
        return Checked(!Bit(edit, efNoInstanceHighlighting));
    case 5801:
        return Checked(Bit(edit, efInstancesExact));
    case 5802:
        return Checked(Bit(edit, efEnterSelectsInstances));
    case 5803:
        return Checked(!Bit(edit, efNoInstancePreviews));
    case 6000:
        return Checked(Bit(v.ViewFlags, vfSpecSymbols));
    case 6020:
        return Checked(Bit(v.ViewFlags, vfMarginBorders));
    case 6060:
        return Checked(o.NormalView.Ruler);
    case 6065:
        return Checked(o.NormalView.VerRuler);
    case 6080:
        // The value 3 stands for both bars and checks 6080 and 6081 together; 1 checks only the
        // first and 2 only the second.
        return Checked(o.NormalView.ScrollBars == 1 || o.NormalView.ScrollBars == 3);
    case 6081:
        return Checked(o.NormalView.ScrollBars == 2 || o.NormalView.ScrollBars == 3);
    case 6100:
        return Checked(v.DocBar);
    case 6131:
        return Checked(Bit(v.ViewFlags, vfDocBarFileExts));
    case 6132:
        return Checked(Bit(v.ViewFlags, vfDocBarSorted));
    case 6140:
        return Checked(o.NormalView.StatusBar);
    case 6400:
        return Checked(Environment.DavevuVodeVisible && Environment.DavevuVodeVisible());
    case 6500:
        return Checked(v.ControlBoard);
    case 6505:
        return Checked(v.ControlBoardAlign != 4);
    case 6506:
        return Checked(v.ControlBoardAlign == 4);
    case 6510:
        return Checked(Bit(v.ViewFlags, vfControlBoardPreviews));
    case 7000:
        return Checked(Environment.FullScreen && Environment.FullScreen());
    case 7200:
        return Checked(doc && doc->EditedHeaderFooter);
    case 7300:
        // The callback takes the document by reference, so the null test on the document has to
        // come before the call.
        return Checked(doc && Environment.MainTextHidden && Environment.MainTextHidden(*doc));
    case 7340: {
        if (!doc || !doc->EditedHeaderFooter) return csUnchecked;
        // Checked when the edited header or footer is inherited from an earlier section.
        const TSection* section = doc->GetSectionOfPage(doc->Caret.Page);
        if (!section) return csChecked;
        for (const TField* slot : section->HeaderFooter)
            if (slot == doc->EditedHeaderFooter) return csUnchecked;
        return csChecked;
    }
    case 8100:
        return Checked(doc && doc->ViewMode == 1);
    case 8101:
        return Checked(doc && doc->ViewMode == 0);
    case 8102:
        return Checked(doc && doc->ViewMode == 2);
    case 8110:
        return Checked(Bit(v.ViewFlags, vfHideWhiteSpace));
    case 8120:
        return Checked(doc && doc->SpotlightView != 0);
    case 15830:
        return Checked(MainFormMode == mmFormatBrush);
    case 16100:
        return Checked(Bit(v.ViewFlags, vfTableGridLines));
    case 16190:
        return HeaderRowCheckState();
    case 90400:
        return Checked(Environment.SideBySide && Environment.SideBySide());
    case 90401:
        return Checked(Bit(internal, ifSyncScroll));
    case 90402:
        return Checked(Bit(internal, ifSideBySideStacked));
    case 90403:
        return Checked(!Bit(internal, ifSideBySideStacked));
    default:
        return csUnchecked;
    }
}

// The formats the formatting commands read: the Format Brush's while it is on and the
// command is one it takes over, else the selection's.
void TCommandManager::CommandFormats(int32_t id, TDoc& doc, TCharFormat& character,
                                     TParFormat& paragraph) const {
    // Both conditions are needed. 9320 to 9322 are not Format Brush commands, so even in that mode
    // they go on showing the list state of the selection, while 12120 shows what the brush
    // carries.
    if (MainFormMode == mmFormatBrush && IsFormatBrushCommand(id)) {
        character = FormatBrushState().CharFormat;
        paragraph = FormatBrushState().ParFormat;
        return;
    }
    character = doc.SelectionCharFormat;
    paragraph = doc.SelectionParFormat;
}

// Each group of ids reads its word from the formats chosen by CommandFormats. An undefined word
// means the values differ and gives csMixed before any comparison. Without a document everything
// is unchecked, even when the brush carries a format.
TCheckState TCommandManager::FormatCheckState(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return csUnchecked;
    TCharFormat character;
    TParFormat paragraph;
    CommandFormats(id, *doc, character, paragraph);

    if (id >= 9080 && id <= 9083) {
        const int32_t align = paragraph[paAlignment];
        return align == UNDEFINED_VALUE ? csMixed : Checked(align == id - 9080);
    }
    if (id == 9180 || id == 9200 || id == 9220) {
        const int32_t rule = paragraph[paLineSpacingMultiple];
        const int32_t spacing = paragraph[paLineSpacing];
        if (rule == UNDEFINED_VALUE || spacing == UNDEFINED_VALUE) return csMixed;
        // The three commands stand for spacings in the ratio 1 : 1.5 : 2. With rule 1 and spacing
        // 360 only 9200 is checked; the same 360 under another rule checks none.
        const int32_t wanted = id == 9180 ? 240 : id == 9200 ? 360 : 480;
        return Checked(rule == 1 && spacing == wanted);
    }
    if (const int32_t word = ParToggleWord(id); word >= 0) return OnOffState(paragraph[word]);
    if (id >= 9320 && id <= 9322) {
        // A list word of 0 means no list and is never resolved. Differing lists give csMixed for
        // all three commands before the level is looked at.
        const int32_t listWord = paragraph[paList];
        if (listWord == UNDEFINED_VALUE) return csMixed;
        const TAutoList* list =
            listWord == 0 ? nullptr
                          : TAutoList::ResolveFor(static_cast<THandle>(listWord), doc).Own();
        // Answered ahead of the level test because it depends on the list alone: a selection over
        // several levels of one multi-level list still shows 9322 as checked, while 9320 and 9321
        // show csMixed.
        if (id == 9322) return Checked(list && !list->IsSingleLevel());
        if (!list) return csUnchecked;
        const int32_t level = paragraph[paListLevel];
        if (level == UNDEFINED_VALUE) return csMixed;
        return Checked(id == 9320 ? list->IsBulletLevel(level) : list->IsNumberedLevel(level));
    }
    if (const int32_t word = CharToggleWord(id); word >= 0) return OnOffState(character[word]);
    if (id >= 12160 && id <= 12169) {
        const int32_t kind = character[cfUnderline];
        if (kind == UNDEFINED_VALUE) return csMixed;
        return Checked(kind != 0 && kind == UnderlineKindOfCommand(id));
    }
    if (id == 12180 || id == 12200) {
        const int32_t position = character[cfVertPos];
        if (position == UNDEFINED_VALUE) return csMixed;
        return Checked(position == (id == 12180 ? 1 : 2));
    }
    return csUnchecked;
}

// Repeat as header row: the header flags of the table rows the selection touches (the
// caret's row without a selection) all set, all clear, or different.
TCheckState TCommandManager::HeaderRowCheckState() {
    if (!IsEnabled(16190)) return csUnchecked;
    TDoc* doc = GetCommandDocument();
    if (!doc) return csUnchecked;
    // Keyed by row address, so a row whose cells hold many selected paragraphs is inserted once.
    std::set<const TTableRow*> rows;
    if (doc->HasSelection()) {
        for (int32_t i = 0; i < doc->Selection->GetCount(); ++i) {
            const TDocRange& range = doc->Selection->GetItem(i);
            // The end paragraph is included. Paragraphs outside tables yield no row and are
            // skipped.
            for (int32_t p = range.Start.Par; p <= range.End.Par; ++p)
                if (const TTableRow* row = doc->GetTableRow(p)) rows.insert(row);
        }
    } else if (const TTableRow* row = doc->GetTableRow(doc->Caret.Par)) {
        rows.insert(row);
    }
    // With no rows collected both flags stay false and the result is unchecked. A flag other than
    // 0 or 1 counts as mixed at once, whatever the other rows hold.
    bool anySet = false, anyClear = false;
    for (const TTableRow* row : rows) {
        if (row->Format.HeadingRow == 1)
            anySet = true;
        else if (row->Format.HeadingRow == 0)
            anyClear = true;
        else
            return csMixed;
    }
    if (anySet && anyClear) return csMixed;
    return Checked(anySet);
}

} // namespace vel
