/*
 * Runs the editing commands of the shell: typed breaks and symbols, deletion, clipboard,
 * selection, case, dates, undo and file insertion. A command id reaches one dispatcher, which
 * picks the command document, clears the request to join tables, runs the matching helper and then
 * looks at that request again. The helpers mostly hand addresses of their arguments to the
 * document's Perform; several compare the last operation serial before and after to learn whether
 * anything was committed and to join operations into one undo step. A serial therefore has to be
 * read before the first operation that belongs to the step. Overtype mode and the join request are
 * shared by all documents.
 */
#include "shell/EditCommands.h"

#include "core/DateFormats.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/writers/SaveContext.h"
#include "panels/ClipboardManager.h"
#include "platform/text/Locale.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/Events.h"
#include "shell/FileCommandDialogs.h"
#include "shell/JumpRepaint.h"
#include "shell/SaveCommands.h"
#include "shell/SavePictures.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vel {

// Shown when a deletion is refused because it would take a note's closing paragraph mark.
const char* const NoteEndDeletionMessage =
    "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole "
    "footnote/endnote, you must delete the corresponding footnote/endnote reference mark in "
    "the document main text. The note itself will be removed automatically.";
// Shown for both copy and cut when the clipboard could not be opened or filled.
const char* const ClipboardCopyErrorMessage =
    "Error copying data to the clipboard. This error might be caused by lack of system "
    "resources.";

namespace {

// Edit option bits ("Edit" flags) and autocorrect option bits.
constexpr uint32_t efGroupUndo = 0x02;
// This is an option bit; dfSmartSpacing has the same value but belongs to the flags of a deletion,
// so the two sets must not be mixed.
constexpr uint32_t efWiseCutPaste = 0x20;
constexpr uint16_t acAsYouType = 0x01;
constexpr uint16_t acCorrectTables = 0x800;

// Deletion flags of otDeleteText.
constexpr uint16_t dfSmartSpacing = 0x20;
// Left out when the selection holds nothing but separators inside single paragraphs; see
// DeleteSelectionForCommand.
constexpr uint16_t dfWholeWords = 0x40;
constexpr uint16_t dfFromCommand = 0x80;
constexpr uint16_t dfBackwards = 0x400;

// Typing flag: the text is UTF-16.
constexpr int32_t tfWide = 0x0800;

// Commands of other blocks the editing commands hand over to.
constexpr int32_t cmSplitTable = 16112;
constexpr int32_t cmDeleteCells = 16150;
constexpr int32_t cmFormatBrushApply = 15550;
constexpr int32_t cmHighlight = 12500;
constexpr int32_t cmFontColor = 12520;

// One mode for the whole program, not one per document: toggling it in one document changes it for
// the others.
bool overtypeMode = false;
// Set by a deletion that leaves two tables with nothing between them; the command's end
// joins them when the options ask for it.
bool joinTablesAfterwards = false;

bool WiseCutPaste() {
    return (Options().Edit.EditFlags & efWiseCutPaste) != 0;
}

void UpdateUI() {
    EditorHost().UpdateUI();
}

bool TypingSoundsOn() {
    // The manager pointer is tested first because it can be null, and then typing is silent.
    return SoundManager && SoundManager->IsTypingSoundEnabled();
}

// ---- positions ----

int32_t ParLength(const TDoc& doc, int32_t paragraph) {
    // The count includes the paragraph mark, so an empty paragraph has length 1 and the mark sits
    // at length - 1. A paragraph that does not exist counts as 0.
    const TPar* p = doc.GetParagraph(paragraph);
    return p ? p->CharCount() : 0;
}

bool IsStoryLast(const TDoc& doc, int32_t paragraph) {
    // The comparison is with the last paragraph of the paragraph's own story, so a note or header
    // has its own last mark to protect, as the main text has.
    return paragraph >= doc.GetStoryLastParagraph(doc.GetStoryOfParagraph(paragraph));
}

// Where the command starts from: the single range's start, or the caret.
TDocPosition CommandStart(const TDoc& doc) {
    // With several ranges this is the first one; the others do not influence where the command
    // starts.
    if (doc.HasSelection()) return doc.Selection->GetItem(0).Start;
    return doc.Caret;
}

// The companion code of the character at a position (0 beyond the paragraph).
uint8_t CodeAt(const TDoc& doc, int32_t paragraph, int32_t offset) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p || offset < 0 || offset >= p->CharCount()) return 0;
    // There is one companion byte per character, so a text offset indexes the bytes directly.
    return p->Companion.Bytes()[offset];
}

// Reads the start paragraph alone, so the caller must pass a range that begins and ends in the
// same paragraph. An empty range gives true.
bool RangeIsSeparatorsOnly(const TDoc& doc, const TDocRange& range) {
    for (int32_t o = range.Start.Offset; o < range.End.Offset; ++o)
        if (!IsWordSeparatorCode(CodeAt(doc, range.Start.Par, o), false)) return false;
    return true;
}

// ---- typing ----

TPerformResult TypeBytes(TDoc& doc, std::string_view bytes, int32_t flags = 0) {
    // Perform receives the addresses of these locals, so they have to stay alive until the call
    // returns.
    TMemory memory;
    memory.AppendString(bytes);
    return doc.Perform(otTypeText, {&memory, &flags});
}

TPerformResult TypeWide(TDoc& doc, std::u16string_view text) {
    TMemory memory;
    memory.AppendWideString(text);
    int32_t flags = tfWide;
    return doc.Perform(otTypeText, {&memory, &flags});
}

void AutoCorrectAt(TDoc& doc, const TDocPosition& target) {
    if (!(Options().AutocorrectFlags & acAsYouType)) return;
    // The copy gives Perform an address it may write through without touching the caller's
    // position.
    TDocPosition at = target;
    if (doc.Perform(otAutoCorrectAfterTyping, {&at}) == TPerformResult::Done)
        PlaySoundEvent(evAutoCorrect);
}

// Shortens a selection that would take the paragraph mark before a table with it.
void ShortenSelectionBeforeTable(TDoc& doc) {
    // Looks at the last range. If it ends past the mark of an ordinary paragraph and the next
    // paragraph is in a table, the end steps back by one. In a paragraph of length 10 the end goes
    // from 10 to 9, so the mark at offset 9 stays and text typed over the selection does not run
    // into the table.
    if (!doc.HasSelection()) return;
    const int32_t last = doc.Selection->GetCount() - 1;
    TDocRange& range = doc.Selection->GetItem(last);
    const int32_t p = range.End.Par;
    if (range.End.Offset != ParLength(doc, p) || InTable(doc, p) || IsStoryLast(doc, p) ||
        !InTable(doc, p + 1))
        return;
    --range.End.Offset;
    doc.NormalizeFragment(*doc.Selection);
    doc.UpdateSelectionFormat();
    doc.Repaint();
    doc.Caret = doc.Selection->GetItem(doc.Selection->GetCount() - 1).End;
}

// The caret stands at the very start of a table with nothing selected.
bool CaretAtTableStart(const TDoc& doc) {
    // Being in the first cell is not enough: the caret's paragraph must be the table's first and
    // the offset 0.
    if (doc.HasSelection() || doc.Caret.Offset != 0) return false;
    TDocRange table;
    return doc.GetTableRange(doc.Caret.Par, table) && table.Start.Par == doc.Caret.Par;
}

// Splits the table at the selection when that command can run; the serial before it.
bool SplitTableFirst(TCommandManager& manager) {
    // False means the command is disabled or did not run, and the callers then carry on with the
    // ordinary break.
    return manager.IsEnabled(cmSplitTable) && manager.Execute(cmSplitTable);
}

// 3500: a copy of the selection goes right after it (after the first range of a multiple
// selection), one undo step. A range that takes in the last paragraph of its story, or the one
// before a table, first gets an empty paragraph after it to take the copy; the mark left over
// is taken out again.
void DuplicateSelection(TDoc& doc) {
    if (!doc.HasSelection()) return;
    // Works on a copy, because the document's selection is cleared and set again below.
    TCompoundFragment ranges(*doc.Selection);
    doc.NormalizeFragment(ranges);
    const int32_t count = ranges.GetCount();
    uint16_t flags = 2;
    if (WiseCutPaste()) {
        // One range that is not made of whole words is enough to leave the spacing bit out for the
        // entire copy.
        bool whole = true;
        for (int32_t i = 0; i < count && whole; ++i)
            whole = doc.IsWholeWordRange(ranges.GetItem(i));
        if (whole) flags |= 0x20;
    }
    // Read before the extra paragraph mark is typed, so the final join takes in the mark, the copy
    // and the removal of the leftover mark.
    const uint32_t serial = doc.GetLastOperationSerial();
    const TDocRange first = ranges.GetItem(0);
    const TDocRange last = ranges.GetItem(count - 1);
    // An end offset equal to the length means that the paragraph mark itself is selected.
    const auto endsParagraph = [&doc](const TDocPosition& at) {
        return at.Offset >= ParLength(doc, at.Par);
    };
    const auto beforeTable = [&doc](int32_t paragraph) {
        TDocRange table;
        return !doc.GetTableRange(paragraph, table) && doc.GetTableRange(paragraph + 1, table);
    };
    bool markTyped = false;
    // Here the position after the range would lie beyond the story or inside the table, so there
    // is no place yet for the copy to go.
    if (count == 1 && endsParagraph(first.End) &&
        (IsStoryLast(doc, first.End.Par) || beforeTable(first.End.Par))) {
        // The new mark is typed just before the existing one. For "Hello" with length 6 it goes in
        // at offset 5: the paragraph keeps length 6, and the old mark becomes an empty paragraph
        // below it. The range's end offset 6 therefore still holds when the selection is set
        // again.
        const TDocPosition end{first.End.Par, std::max(0, ParLength(doc, first.End.Par) - 1), 0, 0};
        doc.ClearSelection(TDoc::ssNoUIUpdate);
        doc.SetCaret(end.Par, end.Offset);
        // The typed mark takes the character format found at this place, not whatever format the
        // caret had before.
        doc.GetCharFormatAt(end, doc.TypingFormat);
        markTyped = TypeBytes(doc, "\r") == TPerformResult::Done;
        doc.SetSelection(first.Start.Par, first.Start.Offset, first.End.Par, first.End.Offset,
                         TDoc::ssNoUIUpdate);
        if (!markTyped) return;
    }
    TDocPosition dest = first.End;
    // A range that took its mark is followed by the start of the next paragraph: with length 6, an
    // end at offset 6 of paragraph 3 becomes offset 0 of paragraph 4.
    if (endsParagraph(dest)) dest = {dest.Par + 1, 0, 0, 0};
    // The maximum keeps the target from moving backwards when the merged cell begins earlier or
    // the call gives a smaller number.
    dest.Par = std::max(dest.Par, doc.GetMergedCellStart(dest.Par));
    TDocPosition start = first.Start, end = last.End;
    // A null fragment tells the operation to use the start and end positions of the single range.
    const TCompoundFragment* several = count > 1 ? &ranges : nullptr;
    const uint32_t before = doc.GetLastOperationSerial();
    doc.Perform(otMoveOrCopyText, {several, &start, &end, &dest, &flags});
    // An unchanged serial means that nothing was copied, so the paragraph typed to receive the
    // copy has to go as well.
    if (doc.GetLastOperationSerial() == before) {
        if (markTyped) doc.Undo(true);
        return;
    }
    // The copy's range: from the insertion point to where the caret stopped.
    TDocPosition copyEnd = doc.Caret;
    // The caret at offset 0 of a paragraph of length 1 shows that the copy brought its own mark
    // and the helper paragraph is left over. If "Hello" was copied to paragraph 4, the caret is at
    // the start of paragraph 5. Deleting from offset 5 of paragraph 4 to there removes the copy's
    // mark, and the leftover mark then closes paragraph 4.
    if (markTyped && copyEnd.Par > 0 && copyEnd.Offset == 0 && ParLength(doc, copyEnd.Par) == 1) {
        // The empty paragraph after the copy goes again: the copy's own mark is taken out,
        // so the story keeps its last mark and the paragraph before a table stays outside it.
        TDocPosition from{copyEnd.Par - 1, ParLength(doc, copyEnd.Par - 1) - 1, 0, 0};
        TDocPosition to{copyEnd.Par, 0, 0, 0};
        uint16_t deleteFlags = 0;
        if (doc.Perform(otDeleteText, {nullptr, &from, &to, &deleteFlags}) == TPerformResult::Done)
            copyEnd = {copyEnd.Par - 1, ParLength(doc, copyEnd.Par - 1), 0, 0};
    }
    JoinOperationsSince(doc, serial, TJoinedName::First);
    const TDocPosition copyStart = dest;
    const TDocPosition caret = doc.ClampPosition(copyEnd);
    // The copy ends up selected, so repeating the command duplicates the copy.
    doc.SetSelection(copyStart.Par, copyStart.Offset, caret.Par, caret.Offset, 0);
}

// 3000, 3001, 3002 and 3022: typed breaks.
void TypeBreak(TCommandManager& manager, TDoc& doc, int32_t id) {
    // A paragraph typed here would land inside the first cell, so the table is split instead. If
    // that cannot run, the mark is typed after all.
    if (id == 3000 && CaretAtTableStart(doc)) {
        if (SplitTableFirst(manager)) return;
    }
    ShortenSelectionBeforeTable(doc);
    // Two serials are kept: this one covers the split as well, while the one read after the split
    // covers just the typing and its formatting.
    const uint32_t serialBefore = doc.GetLastOperationSerial();
    bool split = false;
    if ((id == 3002 || id == 3022) && doc.IsSelectionInOneTable()) split = SplitTableFirst(manager);
    const uint32_t serialAfterSplit = doc.GetLastOperationSerial();

    // Taken before a multiple selection is cut down to its first range below; afterwards every
    // selection would look single and autocorrection would run.
    const bool single = !doc.HasSelection() || doc.Selection->GetCount() == 1;
    // Remembered before typing, since the caret moves on and autocorrection has to look at the
    // place where the break went in.
    const TDocPosition target = CommandStart(doc);
    std::string bytes;
    // These breaks start a paragraph of their own. At offset 7 the text typed is a paragraph mark
    // followed by the break; at offset 0 the break alone is enough.
    if ((id == 3002 || id == 3022) && CommandStart(doc).Offset != 0) bytes += '\r';
    bytes += id == 3000 ? '\r' : id == 3001 ? '\x0B' : id == 3002 ? '\x0C' : '\x0F';
    if (doc.HasSelection() && doc.Selection->GetCount() > 1) {
        // The typed break replaces the first range; the text of the other ranges stays.
        const TDocRange first = doc.Selection->GetItem(0);
        doc.SetSelection(first.Start.Par, first.Start.Offset, first.End.Par, first.End.Offset,
                         TDoc::ssNoUIUpdate);
    }

    // A new list item keeps the character format the item was typed in.
    bool listItem = false;
    TCharFormat itemFormat;
    int32_t itemStyle = 0;
    if (id == 3000) {
        const TPar* p = doc.GetParagraph(doc.GetFirstSelectedParagraph());
        if (p && p->Format[paList] != 0) {
            listItem = true;
            // Compared again after typing: if the new paragraph got another style, the old item's
            // character format is not carried over.
            itemStyle = p->Format[paStyle];
            if (doc.HasSelection())
                doc.GetCharFormatAt(doc.Selection->GetItem(0).Start, itemFormat);
            else
                itemFormat = doc.TypingFormat;
        }
    }

    // Flags are pushed and popped as a pair, so no return may come between the two calls.
    doc.PushFlagOn(flKeepTypingLanguage);
    TypeBytes(doc, bytes);
    doc.PopFlag();

    if (listItem) {
        const TPar* now = doc.GetParagraph(doc.Caret.Par);
        if (now && now->Format[paStyle] == itemStyle) {
            // The option is global and belongs to the user, so it is saved here and put back as
            // soon as the format has been applied.
            const uint32_t editFlags = Options().Edit.EditFlags;
            Options().Edit.EditFlags &= ~0x80u; // FmtWithoutSel: the format goes to the caret
            doc.Perform(otFormatFont, {nullptr, nullptr, &itemFormat});
            Options().Edit.EditFlags = editFlags;
            // Typing and keeping the format are one step for the user.
            JoinOperationsSince(doc, serialAfterSplit);
        }
    }
    if (TypingSoundsOn()) PlaySoundEvent(evTypeBreak);
    if (single) AutoCorrectAt(doc, target);
    // This join comes last, so it also takes in the operations that autocorrection added.
    if (split) {
        // The split and the break typed after it undo together, under the split's name.
        JoinOperationsSince(doc, serialBefore, TJoinedName::First);
    }
}

// 3080 to 3083: a section break of type id - 3080.
void TypeSectionBreak(TCommandManager& manager, TDoc& doc, int32_t id) {
    // At the very start of a table the split replaces the section break; inside a table it comes
    // first and the break is typed after it.
    if (CaretAtTableStart(doc) && SplitTableFirst(manager)) return;
    const uint32_t serialBefore = doc.GetLastOperationSerial();
    bool split = false;
    if (doc.IsSelectionInOneTable()) split = SplitTableFirst(manager);
    // The bytes include a zero, so the length has to be passed along; treated as a C string the
    // text would end after the first byte. Command 3082 gives 0C 00 02.
    const char bytes[3] = {'\x0C', '\0', static_cast<char>(id - 3080)};
    doc.PushFlagOn(flKeepTypingLanguage);
    TypeBytes(doc, std::string_view(bytes, 3));
    doc.PopFlag();
    if (TypingSoundsOn()) PlaySoundEvent(evTypeBreak);
    if (split) JoinOperationsSince(doc, serialBefore, TJoinedName::First);
}

// Special characters: code page 1252 codes, or UTF-16 for the three spaces.
struct TSpecialChar {
    int32_t Id;
    char16_t Code;
    // Chooses between the two typing helpers: a code such as 0x2003 does not fit the single byte
    // of the other one.
    bool Wide;
};
// The ids have gaps, so an entry is found by its id and not by its position.
constexpr TSpecialChar SpecialChars[] = {
    {3003, 9, false},     {3004, 0xA9, false}, {3005, 0xAE, false},  {3006, 0x99, false},
    {3007, 0xA0, false},  {3008, 0x10, false}, {3009, 0x1F, false},  {3010, 0x85, false},
    {3011, 0x97, false},  {3012, 0x96, false}, {3014, 0x91, false},  {3015, 0x92, false},
    {3016, 0x93, false},  {3017, 0x94, false}, {3018, 0xAB, false},  {3019, 0xBB, false},
    {3020, 0x84, false},  {3021, 0x93, false}, {3025, 0x2003, true}, {3026, 0x2002, true},
    {3027, 0x2005, true},
};

void TypeSpecialChar(TDoc& doc, int32_t id) {
    const auto* special = std::find_if(std::begin(SpecialChars), std::end(SpecialChars),
                                       [id](const TSpecialChar& s) { return s.Id == id; });
    if (special == std::end(SpecialChars)) return;
    const bool single = !doc.HasSelection() || doc.Selection->GetCount() == 1;
    // Set before typing, so that the operation appears as a symbol insertion in the undo list
    // instead of as plain typing.
    doc.UndoNameOverride = unInsertSymbol;
    if (special->Wide)
        TypeWide(doc, std::u16string(1, special->Code));
    else
        TypeBytes(doc, std::string(1, static_cast<char>(special->Code)));
    // Uses the caret after typing, unlike the typed breaks, which pass the position from before.
    if (single) AutoCorrectAt(doc, doc.Caret);
}

// ---- deleting ----

// Deletes [start, end) as one operation; the operation it committed, or nullptr.
TOperation* DeleteRange(TDoc& doc, TDocPosition start, TDocPosition end, uint16_t flags) {
    // Whether something was deleted is read from the serial and not from Perform's result, because
    // the caller needs the operation itself.
    const uint32_t serial = doc.GetLastOperationSerial();
    doc.Perform(otDeleteText, {nullptr, &start, &end, &flags});
    return OperationCommittedSince(doc, serial);
}

bool CoversNoteEnd(const TDoc& doc, const TDocPosition& start, const TDocPosition& end) {
    // Besides answering, this shows the message, so a caller that gets true has to stop without
    // deleting or saying anything more.
    if (doc.RangeIncludesNoteEnd({start, end})) {
        ShowInfoMessage(NoteEndDeletionMessage);
        return true;
    }
    return false;
}

// An empty paragraph p (not its story's last, not in a table) between two tables.
bool EmptyParagraphBetweenTables(const TDoc& doc, int32_t p) {
    // The tests on the left guard those on the right: p > 0 makes p - 1 valid, and not being the
    // story's last paragraph makes p + 1 valid. Length 1 is the mark alone.
    return p > 0 && ParLength(doc, p) <= 1 && !IsStoryLast(doc, p) && !InTable(doc, p) &&
           InTable(doc, p - 1) && InTable(doc, p + 1);
}

void DeleteForward(TDoc& doc) {
    if (doc.HasSelection()) {
        DeleteSelectionForCommand(doc);
        return;
    }
    // Copied because the deletion can move the document's caret while the range is still in use.
    const TDocPosition caret = doc.Caret;
    if (doc.IsAtNoteEnd(caret)) {
        ShowInfoMessage(NoteEndDeletionMessage);
        return;
    }
    // Normally one character goes. With the caret on the mark, at offset 5 of a paragraph of
    // length 6, the end becomes offset 0 of the next paragraph, which takes the mark and joins the
    // two paragraphs.
    TDocPosition end{caret.Par, caret.Offset + 1, 0, 0};
    if (caret.Offset >= ParLength(doc, caret.Par) - 1) {
        if (IsStoryLast(doc, caret.Par)) return; // the story's last mark stays
        end = {caret.Par + 1, 0, 0, 0};
    }
    // Has to be decided before the deletion, since the empty paragraph that separates the tables
    // is gone afterwards.
    if (caret.Offset == 0 && EmptyParagraphBetweenTables(doc, caret.Par))
        joinTablesAfterwards = true;
    // The code is read first, because after the deletion another character stands at this offset.
    const uint8_t deleted = CodeAt(doc, caret.Par, caret.Offset);
    MarkDeletedCharacter(DeleteRange(doc, caret, end, dfFromCommand), deleted);
}

void DeleteBackward(TCommandManager& manager, TDoc& doc) {
    if (doc.HasSelection()) {
        // A block of cells is removed as cells if that command is available; otherwise its text is
        // deleted like any other selection.
        if (doc.IsCellBlockFragment(*doc.Selection) && manager.IsEnabled(cmDeleteCells))
            manager.Execute(cmDeleteCells);
        else
            DeleteSelectionForCommand(doc);
        return;
    }
    const TDocPosition caret = doc.Caret;
    TDocRange story;
    doc.GetCurrentStoryRange(story);
    // At the start of the story the paragraph before belongs to another story or does not exist,
    // so there is nothing to join with.
    if (caret.Par == story.Start.Par && caret.Offset == 0) return;
    TDocPosition start{caret.Par, caret.Offset - 1, 0, 0};
    // At a paragraph's start the character before the caret is the mark of the previous paragraph,
    // at its length - 1.
    if (caret.Offset == 0) start = {caret.Par - 1, ParLength(doc, caret.Par - 1) - 1, 0, 0};
    if (CoversNoteEnd(doc, start, caret)) return;
    // Mirror of the case in forward deletion: the caret is in the lower table, the empty paragraph
    // is one above it and the other table two above, hence the need for at least index 2.
    if (caret.Offset == 0 && InTable(doc, caret.Par) && caret.Par >= 2 &&
        ParLength(doc, caret.Par - 1) <= 1 && !InTable(doc, caret.Par - 1) &&
        InTable(doc, caret.Par - 2))
        joinTablesAfterwards = true;
    const uint8_t deleted = CodeAt(doc, start.Par, start.Offset);
    MarkDeletedCharacter(DeleteRange(doc, start, caret, dfBackwards), deleted);
}

// 3240 and 3260: to the previous or the next word start.
void DeleteWord(TDoc& doc, bool next) {
    // With a selection this is its start: the selection is dropped, not deleted, and the word is
    // counted from there.
    const TDocPosition from = CommandStart(doc);
    const TDocPosition to = next ? doc.FindNextWordStart(from) : doc.FindPrevWordStart(from);
    // No movement means there is no word in that direction, and the selection stays as it was.
    if (to.Par == from.Par && to.Offset == from.Offset) return;
    const TDocPosition start = next ? from : to;
    const TDocPosition end = next ? to : from;
    // Checked before the selection is touched, so a refused deletion leaves the user's selection
    // in place.
    if (CoversNoteEnd(doc, start, end)) return;
    if (doc.HasSelection()) doc.MoveCaretToSelectionStart();
    doc.ClearSelection(TDoc::ssNoUIUpdate);
    uint16_t flags = WiseCutPaste() ? dfSmartSpacing : 0;
    if (next) flags |= dfFromCommand;
    DeleteRange(doc, start, end, flags);
    PlaySoundEvent(evDelete);
}

// 3280 the whole line, 3300 its part before the caret, 3320 its part after the caret.
void DeleteLinePart(TDoc& doc, int32_t id) {
    const TDocPosition at = CommandStart(doc);
    // Lines exist only after layout, so the paragraph is laid out before its line is looked up.
    doc.EnsureParagraphLaidOut(at.Par);
    const TPar* p = doc.GetParagraph(at.Par);
    if (!p || p->Lines.empty()) return;
    const TLine* line = p->FindLine(at.Offset, -1, false);
    if (!line) return;
    int32_t lineStart = line->FirstChar;
    int32_t lineEnd = line->FirstChar + line->CharCount;
    // The last character decides whether the line ends in a break or simply wraps. A line from 40
    // with 20 characters and a line break at 59 is deleted from 40 up to 59, and the break stays;
    // a wrapped line loses all 20. The last line of the paragraph keeps its mark in the same way.
    const uint8_t lastCode = CodeAt(doc, at.Par, lineEnd - 1);
    if (line == p->Lines.back() || lastCode == scLineBreak || lastCode == scPageBreak ||
        lastCode == scColumnBreak || lastCode == scParagraphMark)
        --lineEnd;
    int32_t start = lineStart, end = lineEnd;
    if (id == 3300) end = at.Offset;
    if (id == 3320) start = at.Offset;
    // Covers an empty line, the part before the caret at the line's start and the part after it at
    // the line's end.
    if (end <= start) return;
    const TDocPosition s{at.Par, start, 0, 0}, e{at.Par, end, 0, 0};
    if (CoversNoteEnd(doc, s, e)) return;
    doc.ClearSelection(TDoc::ssNoUIUpdate);
    DeleteRange(doc, s, e, static_cast<uint16_t>(dfFromCommand | (WiseCutPaste() ? 0x20 : 0)));
    PlaySoundEvent(evDelete);
}

// ---- clipboard ----

void Cut(TCommandManager& manager, TDoc& doc) {
    if (!doc.HasSelection()) return;
    // The text goes only once it is safely on the clipboard.
    if (!CopySelectionToClipboard(manager, doc, true)) return;
    // A selection that is not a block of cells counts as kind 0. Kinds 1 to 3 remove the cells
    // themselves; the others lose their text.
    const int32_t kind = doc.IsCellBlockFragment(*doc.Selection) ? doc.GetTableSelectionKind() : 0;
    if (kind >= 1 && kind <= 3 && manager.IsEnabled(cmDeleteCells))
        manager.Execute(cmDeleteCells);
    else
        DeleteSelectionForCommand(doc);
    // A selection still present shows that the removal was refused or incomplete, and then the cut
    // sound would be misleading.
    if (!doc.HasSelection()) PlaySoundEvent(evCut);
}

// ---- date and time ----

const char* const CaseSwitchNames[] = {"", "Upper", "Lower", "FirstCap", "Caps"};

// The format picture of an index in the language's list of date then time formats.
std::string DateTimeFormat(TLangDateTimeFormatInfo& info, int32_t index) {
    // Matches the index stored in the item, not its place in the list. If no item matches, the
    // built-in format is tried, and an empty result makes the caller insert nothing.
    for (const TFormatListItem& item : info.GetFormatList(3))
        if (item.Index == index) return item.Text;
    const char* builtIn = info.BuiltInFormat(index);
    return builtIn ? builtIn : "";
}

// Quotes and backslashes escaped for a field instruction.
std::string EscapeFieldText(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Working byte by byte is fine for UTF-8, where the bytes of longer characters cannot
        // equal a quote or a backslash. The text "a" with its quotes becomes \"a\".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void InsertDateTime(TDoc& doc, int32_t id) {
    const uint32_t language = static_cast<uint32_t>(doc.GetTypingLanguage());
    TLangDateTimeFormatInfo& info = Options().DateTime.GetLangInfo(language);
    // The two default commands take their index from the language's settings; the others count
    // from 4260, so 4263 asks for format 3. The range is checked where the format is inserted.
    int32_t index = id == 3540 ? info.DefDateFmt : id == 3560 ? info.DefTimeFmt : id - 4260;
    InsertDateTimeFormat(doc, language, index);
}

// ---- all formatting ----

constexpr uint8_t PasteAllFormattingUndoName = 14;

// Copy all formatting takes the paragraph and the font format; pasting gives both back as
// one undo step named "paste all formatting".
void CopyOrPasteAllFormatting(TCommandManager& manager, TDoc& doc, int32_t id) {
    if (id == 3510) {
        manager.Execute(9020);
        manager.Execute(12020);
        return;
    }
    // Both paste commands run after this point, so whatever they commit has a higher serial.
    const uint32_t serial = doc.GetLastOperationSerial();
    manager.Execute(9040);
    manager.Execute(12040);
    // The commands run through the manager, so the document is compared again before its undo list
    // is read.
    if (GetCommandDocument() != &doc) return;
    // Walks back from the newest undo step and stops at the first one that is older than the
    // command. Naming all the new steps before joining them means that the joined step carries
    // this name whichever one supplies it.
    for (int32_t i = doc.UndoIndex; i >= 0; --i) {
        TOperation& operation = *doc.UndoList[static_cast<size_t>(i)];
        if (operation.Serial <= serial) break;
        operation.NameCode = PasteAllFormattingUndoName;
    }
    JoinOperationsSince(doc, serial);
}

// ---- selection commands ----

void ApplyModeToSelection(TCommandManager& manager, TDoc& doc) {
    // In a brush, highlight or font color mode the selection just made is treated at once, as if
    // it had been drawn with that tool.
    if (!doc.HasSelection()) return;
    switch (manager.MainFormMode) {
    case mmFormatBrush:
        manager.Execute(cmFormatBrushApply);
        break;
    case mmHighlight:
        manager.Execute(cmHighlight);
        break;
    case mmFontColor:
        manager.Execute(cmFontColor);
        break;
    default:
        break;
    }
}

void SelectRange(TDoc& doc, const TDocPosition& start, const TDocPosition& end) {
    // An empty range changes nothing, so a lookup that found nothing leaves the earlier selection
    // alone.
    if (start.Par == end.Par && start.Offset == end.Offset) return;
    doc.SetSelection(start.Par, start.Offset, end.Par, end.Offset, 0);
}

void SelectionCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    // Read before any case changes the selection, since the unit to select is the one around the
    // old selection's start.
    const TDocPosition at = CommandStart(doc);
    switch (id) {
    case 3740:
        doc.SelectAll();
        // Selecting everything returns here and so skips moving the caret and the highlighting at
        // the end.
        ApplyModeToSelection(manager, doc);
        return;
    case 3745:
        doc.InvertSelection();
        break;
    case 3760: {
        TDocPosition word = at;
        // At a paragraph's end the word is the one before it.
        if (word.Offset > 0 && word.Offset >= ParLength(doc, word.Par) - 1) --word.Offset;
        const TSpan span = doc.GetWordAt(word);
        if (span.Length > 0)
            SelectRange(doc, span.Position,
                        {span.Position.Par, span.Position.Offset + span.Length, 0, 0});
        break;
    }
    case 3780: {
        // The line is taken from the layout, which must be up to date. Unlike the deletion of a
        // line, the selection includes the closing break.
        doc.EnsureParagraphLaidOut(at.Par);
        const TPar* p = doc.GetParagraph(at.Par);
        const TLine* line = p ? p->FindLine(at.Offset, -1, false) : nullptr;
        if (line)
            SelectRange(doc, {at.Par, line->FirstChar, 0, 0},
                        {at.Par, line->FirstChar + line->CharCount, 0, 0});
        break;
    }
    case 3785: {
        // Starts zeroed, so that if no sentence is filled in, start and end are equal and nothing
        // is selected.
        TDocRange sentence{};
        doc.GetSentenceRange(at, sentence);
        SelectRange(doc, sentence.Start, sentence.End);
        break;
    }
    case 3800:
        // The end offset equals the full length, so the paragraph mark is part of the selection.
        SelectRange(doc, {at.Par, 0, 0, 0}, {at.Par, ParLength(doc, at.Par), 0, 0});
        break;
    case 3805: {
        // The main text shown on the caret's page, from its first line to its last.
        const int32_t index = doc.Caret.Page;
        // The page number kept in the caret is checked, because it may be negative or beyond the
        // pages that exist now.
        if (index < 0 || index >= static_cast<int32_t>(doc.Pages.size())) break;
        const TPage* page = doc.Pages[static_cast<size_t>(index)];
        const TLine* first = page->FirstLine(1 << akMain);
        const TLine* last = page->LastLine(1 << akMain);
        // A page may show no main text at all, in which case either line can be missing.
        if (first && last && first->Paragraph && last->Paragraph)
            SelectRange(doc, {first->Paragraph->Index, first->FirstChar, 0, 0},
                        {last->Paragraph->Index, last->FirstChar + last->CharCount, 0, 0});
        break;
    }
    case 3810: {
        const TSection* section = doc.GetSectionOf(at.Par);
        int32_t first = at.Par, last = at.Par;
        // The section's paragraphs: those of the main text that belong to the same section.
        while (first > 0 && doc.GetSectionOf(first - 1) == section &&
               doc.GetStoryOfParagraph(first - 1) == doc.GetStoryOfParagraph(at.Par))
            --first;
        while (!IsStoryLast(doc, last) && doc.GetSectionOf(last + 1) == section)
            ++last;
        SelectRange(doc, {first, 0, 0, 0}, {last, ParLength(doc, last), 0, 0});
        break;
    }
    default:
        return;
    }
    // The caret goes to the start of the selection before a tool mode is applied to it.
    if (doc.HasSelection()) doc.MoveCaretToSelectionStart();
    doc.StartInstanceHighlighting();
    ApplyModeToSelection(manager, doc);
}

// ---- paragraphs and case ----

void ParagraphCommand(TDoc& doc, int32_t id) {
    // Without a selection the caret's paragraph stands in for it, so there is a first range to
    // work with.
    TPooledFragment selection(doc.CopySelectionOrCaretParagraph());
    doc.NormalizeFragment(*selection);
    // Joining and sorting use this first range alone; splitting takes the whole fragment, and
    // moving passes nothing but a direction.
    const TDocRange first = selection->GetItem(0);
    switch (id) {
    case 3920:
        doc.Perform(otJoinParagraphs, {&first.Start, &first.End});
        break;
    case 3925:
        doc.Perform(otSplitParagraphs, {selection.get()});
        break;
    case 3930:
    case 3931: {
        uint8_t descending = id == 3931 ? 1 : 0;
        doc.Perform(otSortParagraphs, {&first, &descending});
        break;
    }
    case 3935:
    case 3936: {
        // The sign is the direction handed to the move: -1 for 3935 and 1 for 3936.
        int32_t direction = id == 3935 ? -1 : 1;
        doc.Perform(otMoveParagraphs, {&direction});
        break;
    }
    default:
        break;
    }
}

void ConvertCase(TDoc& doc, int32_t id) {
    TConvertTextRequest request;
    // The starting value serves both keyboard layout commands: 3940 leaves the request untouched
    // and 3960 sets its mode. The case commands replace the kind.
    uint8_t kind = ckKeyboardLayout;
    switch (id) {
    case 3960:
        request.LayoutMode = 1;
        break;
    case 3980:
        kind = ckUpperCase;
        break;
    case 4000:
        kind = ckLowerCase;
        break;
    case 4020:
        kind = ckInvertCase;
        break;
    case 4025:
        kind = ckSentenceCase;
        break;
    case 4030:
        kind = ckHeadingCase;
        break;
    default:
        break;
    }
    uint16_t flags = kConvertRestoreSelection;
    doc.Perform(otConvertText, {doc.Selection, nullptr, &kind, &flags, &request});
}

// ---- the block's prologue and epilogue ----

void JoinTablesIfAsked(TDoc& doc) {
    if (!joinTablesAfterwards) return;
    // Cleared before the tests, so one request leads to at most one attempt, even if the option or
    // the caret's place rules the join out.
    joinTablesAfterwards = false;
    if (!(Options().AutocorrectFlags & acCorrectTables)) return;
    if (doc.HasSelection() || doc.Caret.Offset != 0) return;
    const int32_t p = doc.Caret.Par;
    TDocRange row;
    // The caret must be in the first paragraph of a row with a table paragraph right above, which
    // is where a deletion between two tables leaves it.
    if (p <= 0 || !InTable(doc, p) || !InTable(doc, p - 1) || !doc.GetRowRange(p, row) ||
        row.Start.Par != p)
        return;
    doc.Perform(otAlignTableWithPrevious, {&doc.Caret.Par});
}

// Save Selection As: a block of whole cells keeps its kind in the file, for the day it is
// pasted back as cells.
void SaveSelection(TCommandManager& manager, TDoc& doc) {
    // 255 stands for a selection that is not a block of whole cells.
    manager.SavedTableSelectionKind = 255;
    if (doc.HasSelection() && doc.IsCellBlockFragment(*doc.Selection))
        manager.SavedTableSelectionKind = static_cast<uint8_t>(doc.GetTableSelectionKind());
    // Sets the saving state for the length of the save and takes it back in the destructor, so it
    // is undone on every way out of the function. The member Saved is initialized before the
    // constructor's body runs and so holds the environment as it was before the change.
    struct TSavingState {
        TCommandManager& Manager;
        TSaveEnvironment Saved = SaveEnvironment();
        explicit TSavingState(TCommandManager& manager) : Manager(manager) {
            Manager.StateFlags |= sfSavingSelection;
            SaveEnvironment().SavedTableSelectionKind = Manager.SavedTableSelectionKind;
        }
        ~TSavingState() {
            SaveEnvironment() = Saved;
            Manager.StateFlags &= ~static_cast<uint32_t>(sfSavingSelection);
        }
    } saving(manager);
    // Has to run while the guard above is alive, since the save reads its state from there.
    SaveSelectionAs(doc);
}

// Insert File: the open-document dialog, and each chosen document pasted at the caret in the
// format of the chosen filter (a filter of several types finds it); together they are one
// undo step. A selection of several ranges takes the first file only.
void InsertFilesCommand(TDoc& doc) {
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = "Insert File";
    request.Filter = OpenDocumentFilter();
    request.FilterIndex = kAllDocumentTypesFilter;
    request.MultiSelect = true;
    if (!FileDialogs().Run(request)) return;
    const int32_t filter = request.FilterIndex;
    // Filters count from 1 and formats from 0: filter 3 means format 2. Filters outside 1 to 7
    // leave the format to be detected.
    const int32_t format = filter >= 1 && filter <= 7 ? filter - 1 : DETECT_FORMAT;
    std::vector<std::string> files = request.Files;
    // The dialog may report a single choice by its name alone, with the list empty.
    if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
    if (files.size() > 1 && doc.Selection && doc.Selection->GetCount() > 1) files.resize(1);
    TFileInsertionScope insertingFiles;
    int32_t inserted = 0;
    for (const std::string& file : files) {
        const uint32_t serial = doc.GetLastOperationSerial();
        doc.InsertFile(file, format);
        // A file that added nothing is skipped and does not count, so the next one is not joined
        // to a step from before the command.
        if (doc.GetLastOperationSerial() == serial) continue;
        // The first inserted file stands as its own step and each later one is joined to it. With
        // three files of which the second fails, the third is joined to the first.
        if (inserted++ > 0) JoinToPrevious(doc, doc.GetLastOperationSerial());
    }
    FileDialogs().RefreshInterface();
}

void RunEditCommand(TCommandManager& manager, int32_t id) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    doc.TickEditingTime(); // deleting, cutting and the other edits count as editing time
    // Undo and redo, 3840 to 3900, are left out, so a multiple selection made in overtype mode
    // survives them.
    if (id < 3840 || id > 3900) doc.EndOvertypeMulSelection();
    // The deletion helper can also be called from outside this dispatcher and may have left a
    // request behind; it must not affect this command.
    joinTablesAfterwards = false;

    // The order matters: 3022 also lies in the range of the special characters and has to be
    // caught here first.
    if (id == 3000 || id == 3001 || id == 3002 || id == 3022)
        TypeBreak(manager, doc, id);
    else if (id >= 3003 && id <= 3027)
        TypeSpecialChar(doc, id);
    else if (id >= 3080 && id <= 3083)
        TypeSectionBreak(manager, doc, id);
    else if (id == 3200)
        DeleteForward(doc);
    else if (id == 3220)
        DeleteBackward(manager, doc);
    else if (id == 3240 || id == 3260)
        DeleteWord(doc, id == 3260);
    else if (id == 3280 || id == 3300 || id == 3320)
        DeleteLinePart(doc, id);
    else if (id == 3340) {
        // Nothing selected, nothing to copy: the clipboard keeps what it has.
        if (doc.HasSelection()) CopySelectionToClipboard(manager, doc, false);
    } else if (id == 3420)
        Cut(manager, doc);
    else if (id == 3540 || id == 3560 || (id >= 4260 && id <= 4300))
        InsertDateTime(doc, id);
    else if (id == 3500)
        DuplicateSelection(doc);
    else if (id == 3510 || id == 3511)
        CopyOrPasteAllFormatting(manager, doc, id);
    else if (id == 3620)
        InsertFilesCommand(doc);
    else if (id == 3680)
        SaveSelection(manager, doc);
    else if (id == 3700)
        SaveAllPictures(doc);
    else if (id == 3720) {
        // Command 3720 toggles, while SetOvertypeMode sets a given state without refreshing the
        // interface or playing a sound.
        overtypeMode = !overtypeMode;
        UpdateUI();
        PlaySoundEvent(evIns);
    } else if (id >= 3740 && id <= 3810)
        SelectionCommand(manager, doc, id);
    else if (id == 3820) {
        // Must be constructed before the jump and live until after it, so the two lines cannot be
        // swapped.
        const TJumpRepaint repaint(doc);
        doc.GoToLastEditPosition();
    } else if (id == 3840) {
        doc.Undo(true);
        PlaySoundEvent(evUndo);
    } else if (id == 3860) {
        doc.Redo();
        PlaySoundEvent(evRedo);
    } else if (id == 3880) {
        doc.UndoAll();
        PlaySoundEvent(evUndo);
    } else if (id == 3900) {
        doc.RedoAll();
        PlaySoundEvent(evRedo);
    } else if (id >= 3920 && id <= 3936)
        ParagraphCommand(doc, id);
    else if (id >= 3940 && id <= 4030)
        ConvertCase(doc, id);

    // The command may have closed the document (never one of these, but the manager's
    // document is asked again rather than trusted).
    if (GetCommandDocument() == &doc) JoinTablesIfAsked(doc);
    // Also drops a request that was not looked at because the command document had changed.
    joinTablesAfterwards = false;
}

// The low ten bits of a Windows language id are the primary language: 0x40C for France and 0xC0C
// for Canada both give 12.
constexpr uint32_t kFrenchPrimaryLanguage = 12;

// French dates are typed with the ordinal "1er": AutoCorrect formats what was just typed as
// it would have while typing, undone with the text. The caret stays at the text's end.
void AutoCorrectInsertedDate(TDoc& doc, uint32_t serialBefore, int32_t length) {
    constexpr uint32_t kOrdinalsRule = 1u << acrOrdinals;
    constexpr uint8_t kTextInputUndoName = 15;
    // Kept from before the correction, as formatting the ordinal can move the caret or leave a
    // selection.
    const TDocPosition end = doc.Caret;
    const TPar* paragraph = doc.GetParagraph(end.Par);
    // The whole text must lie in the caret's paragraph right before the caret, otherwise the start
    // offset below would be negative.
    if (!paragraph || length <= 0 || end.Offset < length) return;
    const int32_t before = paragraph->CharCount();
    if (!doc.AutoCorrectRange({{end.Par, end.Offset - length, 0, 0}, length}, kOrdinalsRule))
        return;
    // The correction becomes part of the typing step, which then gets the name of ordinary text
    // input.
    JoinOperationsSince(doc, serialBefore, TJoinedName::First);
    if (TOperation* last = doc.GetNewestOperation()) last->NameCode = kTextInputUndoName;
    if (!doc.HasSelection()) return;
    doc.ClearSelection(0);
    // The caret moves by as much as the correction changed the length: from offset 20, a paragraph
    // shorter by one character gives 19.
    doc.SetCaret(end.Par, end.Offset + paragraph->CharCount() - before);
    if (TOperation* last = doc.GetNewestOperation()) {
        // The step's recorded end state is updated too, so that redo restores the caret and not
        // the selection cleared here.
        last->SelectionAfter->Clear();
        last->CaretAfter = doc.Caret;
    }
}

} // namespace

void InsertDateTimeFormat(TDoc& doc, uint32_t language, int32_t index) {
    // The current time is read once here; the other overload lets a caller supply a time.
    InsertDateTimeFormat(doc, language, index, DocumentTimeNow());
}

void InsertDateTimeFormat(TDoc& doc, uint32_t language, int32_t index, double now) {
    TDateTimeFormatInfo& catalogue = Options().DateTime;
    TLangDateTimeFormatInfo& info = catalogue.GetLangInfo(language);
    // The menu ids cover 41 indexes, which may be more than the language has formats, so an index
    // out of range is ignored.
    if (index < 0 || index >= info.FormatCount()) return;
    const std::string format = DateTimeFormat(info, index);
    if (format.empty()) return;
    // Limited to 4, the last entry of CaseSwitchNames, because the stored setting is used as an
    // index into it.
    const uint8_t caseStyle = std::min<uint8_t>(catalogue.LastUsedDateTimeCaseFormat, 4);

    // The flag and the forced language apply to the insertion and are both taken back at the end,
    // so no return may be added in between.
    doc.PushFlagOn(flStoredLanguage);
    const int32_t savedForced = doc.ForcedLanguage;
    doc.ForcedLanguage = static_cast<int32_t>(language);
    if (catalogue.UpdDtTm) {
        // Date formats come first in the list and time formats after them, so the index alone
        // tells which field type is needed.
        int32_t type = index < info.DateFormatCount() ? 31 : 32;
        // The picture is quoted inside the instruction, so its own quotes and backslashes must be
        // escaped. If expansion leaves d MMMM as it is, case style 1 gives \@ "d MMMM" \* Upper.
        std::string instruction = "\\@ \"" + EscapeFieldText(ExpandNamedDateFormats(format)) + "\"";
        if (caseStyle != 0) instruction += std::string(" \\* ") + CaseSwitchNames[caseStyle];
        std::u16string wide = Utf8ToWide(instruction);
        doc.Perform(otInsertFieldOfType, {&type, &wide});
    } else {
        // Without updating fields the date is formatted now and typed as plain text that stays as
        // it is.
        std::u16string text = Utf8ToWide(FormatDateTimeWithLocale(format, language, now));
        text = ApplyDateCaseStyle(std::move(text), caseStyle, language);
        TMemory memory;
        memory.AppendWideString(text);
        int32_t flags = tfWide | (WiseCutPaste() ? 0x20 : 0);
        const uint32_t serialBefore = doc.GetLastOperationSerial();
        const bool typed = doc.Perform(otTypeText, {&memory, &flags}) == TPerformResult::Done;
        // The length passed on counts UTF-16 units of the final text, after the case style was
        // applied, because that is what stands before the caret.
        if (typed && (language & 0x3FF) == kFrenchPrimaryLanguage)
            AutoCorrectInsertedDate(doc, serialBefore, static_cast<int32_t>(text.size()));
    }
    doc.ForcedLanguage = savedForced;
    doc.PopFlag();
    PlaySoundEvent(evDateTime);
}

bool IsWordSeparatorCode(uint8_t code, bool withControls) {
    // With controls asked for, every code below 32 separates; without, just those listed in the
    // table do, so 16 or 18 is then not a separator.
    if (code < 32 && withControls) return true;
    // Filled on the first call and kept, so later calls are a single lookup. Codes 38 and 39,
    // ampersand and apostrophe in ASCII, lie between two runs and thus do not split a word.
    static const std::array<bool, 256> set = [] {
        std::array<bool, 256> s{};
        const std::pair<int, int> runs[] = {
            {2, 15},    {17, 17},   {19, 21},   {32, 37},   {40, 47},   {58, 64},
            {91, 95},   {123, 126}, {128, 128}, {130, 130}, {132, 133}, {147, 148},
            {153, 153}, {169, 169}, {171, 171}, {174, 174}, {187, 187}};
        for (auto [first, last] : runs)
            for (int c = first; c <= last; ++c)
                s[static_cast<size_t>(c)] = true;
        return s;
    }();
    if (set[code]) return true;
    // Spanish opens questions and exclamations with their own marks.
    return (code == 161 || code == 191) && (SystemDefaultLanguage() & 0x3FF) == 10;
}

bool OvertypeModeOn() {
    return overtypeMode;
}

void SetOvertypeMode(bool on) {
    overtypeMode = on;
}

bool DeleteSelectionForCommand(TDoc& doc) {
    if (!doc.HasSelection()) return false;
    // Checked before anything changes, so a refused deletion leaves both text and selection as
    // they were.
    if (doc.SelectionIncludesNoteEnd()) {
        ShowInfoMessage(NoteEndDeletionMessage);
        return false;
    }
    const int32_t count = doc.Selection->GetCount();
    if (count == 1) {
        // Deleting everything between two tables leaves them touching: join them afterwards.
        const TDocRange r = doc.Selection->GetItem(0);
        // Example: with one table ending at paragraph 5, paragraph 6 fully selected and another
        // table from 7, both p and q are 6. The different table starts confirm that these are two
        // tables and not one around the selection.
        const int32_t p = r.Start.Par, q = r.End.Par;
        TDocRange before, after;
        if (r.Start.Offset == 0 && p > 0 && r.End.Offset >= ParLength(doc, q) &&
            !IsStoryLast(doc, q) && doc.GetTableRange(p - 1, before) &&
            doc.GetTableRange(q + 1, after) && before.Start.Par != after.Start.Par)
            joinTablesAfterwards = true;
    }
    uint16_t flags = dfFromCommand;
    if (WiseCutPaste()) {
        // Ranges over several paragraphs are passed over. The whole-word bit is withheld only if
        // at least one range lies within a paragraph and all such ranges hold nothing but
        // separators: deleting just ", " goes without it, deleting a word gets it.
        bool anyInOne = false, allSeparators = true;
        for (int32_t i = 0; i < count; ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            if (r.Start.Par != r.End.Par) continue;
            anyInOne = true;
            if (!RangeIsSeparatorsOnly(doc, r)) allSeparators = false;
        }
        if (!(anyInOne && allSeparators)) flags |= dfWholeWords;
    }
    TDocRange story;
    doc.GetCurrentStoryRange(story);
    const TDocRange only = doc.Selection->GetItem(0);
    // A single range must match the story's start and end exactly; the flag is then held for the
    // duration of the deletion and popped right after it.
    const bool wholeStory = count == 1 && only.Start.Par == story.Start.Par &&
                            only.Start.Offset == story.Start.Offset &&
                            only.End.Par == story.End.Par && only.End.Offset == story.End.Offset;
    if (wholeStory) doc.PushFlagOn(flWholeStorySelected);
    // The operation gets a copy of the ranges, as the document's own selection may change while
    // the text is being removed.
    TCompoundFragment ranges(*doc.Selection);
    const TPerformResult result = doc.Perform(otDeleteText, {&ranges, nullptr, nullptr, &flags});
    if (wholeStory) doc.PopFlag();
    PlaySoundEvent(evDelete);
    // A deletion that was carried out without an undo record counts as success too.
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

bool CopySelectionToClipboard(TCommandManager& manager, TDoc& doc, bool cut) {
    // Stays set while the clipboard is filled and is cleared below on success and failure alike,
    // so no early return may be added between.
    manager.StateFlags |= sfCopyingToClipboard;
    // 255 marks a selection that is not a block of cells; a value left from an earlier copy would
    // otherwise remain.
    manager.SavedTableSelectionKind = 255;
    if (doc.HasSelection() && doc.IsCellBlockFragment(*doc.Selection))
        manager.SavedTableSelectionKind = static_cast<uint8_t>(doc.GetTableSelectionKind());
    bool copied = false;
    if (TClipboardManager* clipboard = ClipboardManager()) {
        if (clipboard->Open(10000)) {
            // Closed again whether or not the copy worked, since an open clipboard keeps other
            // programs out.
            copied = clipboard->CopySelection(doc);
            clipboard->Close();
        }
    }
    manager.StateFlags &= ~static_cast<uint32_t>(sfCopyingToClipboard);
    if (!copied) {
        ShowErrorMessage(ClipboardCopyErrorMessage);
    } else if (!cut) {
        // The callback may be unset, so it is tested before being called; if it reports
        // collecting, the copy sound is left out. A cut is silent here because it plays its own
        // sound once the text is gone.
        const auto& collecting = manager.Environment.DavevuVodeCollecting;
        if (!(collecting && collecting())) PlaySoundEvent(evCopy);
    }
    UpdateUI();
    return copied;
}

void RegisterEditCommands(TCommandManager& manager) {
    auto add = [&manager](int32_t first, int32_t last) {
        // The handler refers to the manager by reference, so it may be called only as long as the
        // manager exists.
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunEditCommand(manager, id); }, {}});
    };
    // View | Header and Footer: enters header/footer editing on the caret's page, or leaves it.
    manager.RegisterHandler({7200,
                             7200,
                             [](int32_t) {
                                 // Does nothing without a command document.
                                 if (TDoc* doc = GetCommandDocument())
                                     doc->ToggleHeaderFooterMode(nullptr, -1);
                             },
                             {}});
    // The ranges leave out 3013, 3023 and 3024, which have no entry among the special characters
    // either.
    add(3000, 3012);
    add(3014, 3022);
    add(3025, 3027);
    add(3080, 3083);
    for (int32_t id : {3200, 3220, 3240, 3260, 3280, 3300, 3320, 3340, 3420, 3500, 3510,
                       3511, 3540, 3560, 3620, 3680, 3700, 3720, 3740, 3745, 3760, 3780,
                       3785, 3800, 3805, 3810, 3820, 3840, 3860, 3880, 3900})
        add(id, id);
    // One id per entry of the date and time list; the handler subtracts 4260 to get the index.
    add(4260, 4300);
    // The paragraph and case commands.
    add(3920, 3920);
    add(3925, 3925);
    add(3930, 3931);
    add(3935, 3936);
    // Registered one by one, so the numbers between them do not reach the case conversion, whose
    // dispatch test accepts the whole range 3940 to 4030.
    for (int32_t id : {3940, 3960, 3980, 4000, 4020, 4025, 4030})
        add(id, id);
}

} // namespace vel
