#include "docwindow/Typing.h"

#include "core/CharTables.h"
#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/VozezAdidChosen.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/OpParams.h"
#include "engine/model/Paragraph.h"
#include "engine/model/SpellingLookup.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoGrouping.h"
#include "platform/system/KeyboardLocks.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// A text-input operation of UTF-16 units: the engine turns them into the paragraph's code
// pages and Unicode records.
constexpr int32_t WideTextFlag = 0x0800;
// The marks that typing into every range leaves where each range was: hidden empty
// bookmarks with this flag.
constexpr int32_t OvertypeMarkFlag = 0x4;
constexpr int32_t AutoCorrectSoundEvent = 2200;
constexpr int32_t MisspelledWordSoundEvent = 2180;
constexpr int32_t MisspellingMarkKind = 255;
// The editing option "Tab and Backspace change list levels".
constexpr uint32_t TabChangesListLevelsFlag = 0x400;

bool InList(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paList] != 0;
}

// The starts of the marks of typing into every range, in document order.
std::vector<TDocPosition> OvertypeMarks(TDoc& doc) {
    doc.RebuildFieldIndex();
    std::vector<TDocPosition> marks;
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkBookmark && (f->Flags & OvertypeMarkFlag)) marks.push_back(f->Start);
    std::sort(marks.begin(), marks.end(), [](const TDocPosition& a, const TDocPosition& b) {
        return a.Par != b.Par ? a.Par < b.Par : a.Offset < b.Offset;
    });
    return marks;
}

// The keystroke's sound: its own event, the overtype sound, or the default key sound, and a
// held key never restarts the sound it is still playing.
void PlayKeystroke(TDoc& doc, int32_t code, TKeyboardState& state) {
    TDocFormServices& services = DocFormServices();
    int32_t event = KeystrokeEvent(code);
    if (event != 0 && services.OvertypeMode() && !doc.HasSelection()) {
        const TPar* p = doc.GetParagraph(doc.Caret.Par);
        if (p && doc.Caret.Offset < p->CharCount() - 1 && services.HasEventSound(tsOvertype))
            event = tsOvertype;
    }
    if (event != tsOvertype && !services.TypingSoundEnabled()) return;
    if (event == 0 || !services.HasEventSound(event)) event = tsDefaultKey;
    const bool noRestart = state.KeyDowns > 1 && code == state.PreviousChar;
    const bool slow = services.PlayKeystrokeSound(event, noRestart);
    state.PreviousChar = code;
    if (slow && ++state.SlowSounds == 5) services.OfferToDisableKeystrokeSounds();
}

// The caret stands at most 200 unzoomed pixels left of the end of its line's width, in a
// paragraph aligned left or justified: the typist nears the end of the line.
bool NearLineEnd(TDoc& doc) {
    constexpr int32_t WarningDistance = 200;
    doc.EnsureParagraphLaidOut(doc.Caret.Par);
    const TPar* p = doc.GetParagraph(doc.Caret.Par);
    if (!p || (p->Format[paAlignment] != 0 && p->Format[paAlignment] != 3)) return false;
    TLine* line = p->FindLine(doc.Caret.Offset, doc.Caret.Line, false);
    if (!line) return false;
    // The width is in layout units, eighths of an unzoomed pixel.
    return line->AvailableWidth / 8 - line->CharX(doc.Caret.Offset - line->FirstChar) <=
           WarningDistance;
}

// The warnings before a character changes the text: Caps Lock went down (or Num Lock, for a
// digit), or the caret nears the end of the line. True when one sounded.
bool TypingWarning(TDoc& doc, char16_t character, const TKeyboardState& state) {
    TDocFormServices& services = DocFormServices();
    const bool digit = character >= u'0' && character <= u'9';
    if ((state.CapsLockDown || (state.NumLockDown && digit)) &&
        services.HasEventSound(tsLockWarning)) {
        services.PlayWarningSound(tsLockWarning);
        return true;
    }
    if (!doc.HasSelection() && services.HasEventSound(tsEndOfLine) && NearLineEnd(doc)) {
        services.PlaySoundEvent(tsEndOfLine);
        return true;
    }
    return false;
}

// The characters after which AutoCorrect looks at the text before the caret: the word
// separators and the apostrophe.
bool IsAutoCorrectTrigger(char16_t c) {
    if (c == u'\'') return true;
    if (c < 256) return WordDelimiters[c] != 0;
    return c == 0x2013 || c == 0x2014 || c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D ||
           c == 0x00AB || c == 0x00BB || c == 0x201E;
}

// AutoCorrect after a typed trigger, as its own undo step ("AutoCorrect"), so that one undo
// gives back the text as it was typed.
// The word before the separator just typed looks typed with Caps Lock on and Shift held
// for its first letter ("hELLO"): only then is the keyboard asked about the lock.
bool LooksTypedWithCapsLock(const TDoc& doc) {
    int32_t o = doc.Caret.Offset - 1;
    int32_t upper = 0;
    char16_t first = 0;
    while (o > 0) {
        const char16_t c = doc.GetCharAt(doc.Caret.Par, o - 1);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0;
        if (!letter) break;
        if (c >= u'A' && c <= u'Z') ++upper;
        first = c;
        --o;
    }
    return first >= u'a' && first <= u'z' && upper > 0;
}

void AutoCorrectTyped(TDoc& doc, char16_t typed) {
    if (!(Options().AutocorrectFlags & acsAsYouType) || doc.HasSelection()) return;
    TDocPosition at = doc.Caret;
    TAutoCorrectResult result;
    uint8_t capsLock =
        (Options().AutocorrectFlags & acsCapsLock) && LooksTypedWithCapsLock(doc) && CapsLockOn()
            ? 1
            : 0;
    if (doc.Perform(otAutoCorrectAfterTyping, {&typed, &at, &result, &capsLock}) !=
        TPerformResult::Done)
        return;
    TDocFormServices& services = DocFormServices();
    services.PlaySoundEvent(AutoCorrectSoundEvent);
    // Where the window system does not let the lock be changed, the user is told.
    if (result.ClearCapsLock && !ClearCapsLock()) services.ShowStatusMessage("Caps Lock is on.");
}

// The word being typed is not flagged before it is finished: a word character keeps it
// pending; a separator ends it, and when a word was pending before the keystroke the word
// the separator ends is checked at once (which also feeds word completion's counts).
void FinishTypedWord(TDoc& doc, bool separator, bool wasPending) {
    if (!separator) {
        doc.SetPendingWordAtCaret(true);
        return;
    }
    TSpellingLookup* lookup = SpellingLookup();
    const TDocPosition at = doc.Caret;
    int32_t start = 0, length = 0;
    if (!wasPending || !lookup || at.Offset < 2 ||
        !lookup->FindWord(doc, at.Par, at.Offset - 2, start, length) || length <= 0 ||
        start + length != at.Offset - 1)
        return;
    doc.Spelling.PendingParagraph = at.Par;
    doc.Spelling.PendingOffset = start;
    doc.Spelling.PendingLength = length;
    doc.CheckPendingWord(true);
}

// A misspelling mark of the caret's paragraph ends right before the character just typed.
bool EndsMisspelling(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(doc.Caret.Par);
    if (!par || doc.Caret.Offset < 1) return false;
    return std::any_of(par->Marks.begin(), par->Marks.end(), [&](const TSpellMark& mark) {
        return mark.End == doc.Caret.Offset - 1 && mark.Color == MisspellingMarkKind;
    });
}

// One character (one or two UTF-16 units) typed at the caret or over the selection; the
// operation is marked as typing so that undo groups a word.
bool TypeOne(TDoc& doc, std::u16string_view units, int32_t code) {
    TMemory text;
    int32_t flags = 0;
    if (units.size() == 1 && units[0] < 0x80) {
        text.AppendByte(static_cast<uint8_t>(units[0]));
    } else {
        text.AppendWideString(units);
        flags = WideTextFlag;
    }
    const bool punctuation = units.size() == 1 && IsTypedPunctuation(units[0]);
    // Punctuation keeps the typing language and font of the word before it.
    if (punctuation) doc.PushFlagOn(flKeepTypingLanguage);
    const uint32_t before = doc.GetLastOperationSerial();
    // The edit restarts the background check, which forgets the word being typed.
    const bool wasPending = doc.Spelling.PendingLength > 0;
    const TPerformResult result = doc.Perform(otTypeText, {&text, &flags});
    if (punctuation) doc.PopFlag();
    MarkTypedCharacter(OperationCommittedSince(doc, before), code);
    if (result == TPerformResult::Done) {
        const bool trigger = units.size() == 1 && IsAutoCorrectTrigger(units[0]);
        if (trigger) AutoCorrectTyped(doc, units[0]);
        FinishTypedWord(doc, trigger && units[0] != u'\'', wasPending);
        if (trigger && EndsMisspelling(doc))
            DocFormServices().PlaySoundEvent(MisspelledWordSoundEvent);
    }
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

// One keystroke of typing: a character into every range of a multiple selection, or at the
// caret.
bool TypeKeystroke(TDoc& doc, std::u16string_view units, TKeyboardState& state) {
    TDocFormServices& services = DocFormServices();
    const char16_t first = units.front();
    const int32_t code = state.LastChar >= 32 ? state.LastChar : first;
    const bool warned = TypingWarning(doc, first, state);
    const bool swallow = warned && !services.SoundsAsynchronous();
    if (swallow) services.SuspendSounds(true);
    state.CapsLockDown = state.NumLockDown = false;

    const uint32_t serial = doc.GetLastOperationSerial();
    if (doc.HasSelection() &&
        (doc.Selection->GetCount() > 1 || doc.IsCellBlockFragment(*doc.Selection))) {
        doc.UndoNameOverride = unTextInput;
        if (doc.Perform(otBeginOvertype, {nullptr}) == TPerformResult::Done)
            doc.SetFlag(flOvertypeMultiple, true);
    }
    std::vector<TDocPosition> marks;
    if (doc.Flag(flOvertypeMultiple)) {
        marks = OvertypeMarks(doc);
        if (marks.empty()) doc.EndOvertypeMulSelection();
    }
    const bool everyRange = !marks.empty();
    bool typed = false;
    if (everyRange) {
        // Nothing scrolls to the caret until the last range is typed.
        doc.PushFlagOn(flKeepView);
        // From the last range to the first, so that the earlier marks keep their places; the
        // caret ends in the first range.
        // Each mark goes along to the end of what is typed there (in the same operation), so
        // that it stays where the next keystroke goes and undo takes it back.
        doc.PushFlagOn(flDetachBookmarks);
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            doc.SetCaret(it->Par, it->Offset);
            typed = TypeOne(doc, units, code) || typed;
        }
        doc.PopFlag();
        JoinOperationsSince(doc, serial);
        PlayKeystroke(doc, code, state);
        doc.PopFlag();
        doc.ScrollToCaret(0);
        doc.Repaint();
    } else {
        typed = TypeOne(doc, units, code);
        PlayKeystroke(doc, code, state);
    }
    if (swallow) services.SuspendSounds(false);
    // One keystroke is one typed character, into however many ranges it went.
    if (typed) {
        doc.TickEditingTime();
        ++doc.TypedCharacters;
    }
    return typed;
}

} // namespace

int32_t KeystrokeEvent(int32_t code) {
    if (code == 32) return tsSpace;
    if (code >= '0' && code <= '9') return tsKey0 + (code - '0');
    if (code >= 'A' && code <= 'Z') return tsKeyA + (code - 'A');
    if (code == 96) return tsKey0; // the keypad's 0
    if (code >= 'a' && code <= 'z') return tsKeyA + (code - 'a');
    return 0;
}

bool IsTypedPunctuation(char16_t c) {
    // The ASCII punctuation and digits, and the low and curly quotes and guillemets.
    return (c >= 32 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127) || c == 0x201E ||
           c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x00AB || c == 0x00BB;
}

bool HandleDocumentKey(TDoc& doc, uint8_t virtualKey, uint8_t modifiers) {
    TDocFormServices& services = DocFormServices();
    const int32_t paragraph = doc.Caret.Par;
    if (virtualKey == VkReturn) {
        // On a row-end mark Enter adds a row below the caret's, made like it.
        if (!doc.HasSelection() && doc.IsSelectionInOneTable() &&
            doc.IsRowEndParagraph(paragraph)) {
            TDocRange table;
            const bool rowFollows =
                doc.GetTableRange(paragraph, table) && paragraph + 1 <= table.End.Par;
            doc.TableInsertion = {1, paragraph, doc.GetTableRow(paragraph),
                                  rowFollows ? doc.GetTableRow(paragraph + 1) : nullptr, 0};
            doc.Perform(otInsertRowOrColumn);
            doc.TableInsertion = {};
            return true;
        }
        if (doc.HasInstanceHighlights() &&
            (Options().Edit.EditFlags & efEnterSelectsInstances) != 0) {
            doc.SelectHighlightedInstances();
            return true;
        }
    }
    if (virtualKey == VkTab && (modifiers & ~kmShift) == 0 && InTable(doc, paragraph)) {
        if (modifiers & kmShift)
            doc.MoveToPreviousCell(paragraph);
        else
            doc.Perform(otMoveToNextCell, {nullptr});
        return true;
    }
    const bool atItemStart = !doc.HasSelection() && doc.Caret.Offset == 0;
    if (atItemStart && (Options().Edit.EditFlags & TabChangesListLevelsFlag)) {
        // The key is taken even when the command then refuses: it is the list's key here.
        // Shift+Tab takes the item back out a level, as Backspace does; Tab with Ctrl or Alt
        // stays the hot keys' (Ctrl+Shift+Tab types a tab).
        int32_t command = 0;
        const bool backTab = virtualKey == VkTab && modifiers == kmShift;
        if ((virtualKey == VkBack || backTab) && services.IsCommandEnabled(PromoteListItemCommand))
            command = PromoteListItemCommand;
        else if (virtualKey == VkTab && modifiers == 0 &&
                 (services.IsCommandEnabled(PromoteListItemCommand) ||
                  services.IsCommandEnabled(DemoteListItemCommand)))
            command = DemoteListItemCommand;
        if (command != 0) {
            services.ExecuteCommand(command);
            return true;
        }
    }
    // Backspace at the start of a list item ends the list there rather than joining the item
    // to the paragraph before. A list its style gives stays: the user is told why and may
    // edit the style's list instead.
    if (virtualKey == VkBack && atItemStart && InList(doc, paragraph)) {
        if (CheckListNotStyleControlled(doc)) doc.Perform(otRemoveListFormat, {nullptr});
        return true;
    }
    return false;
}

int32_t ChosenCompletionTypedLength(std::u16string_view chosen) {
    const auto separator = [](char16_t c) { return c != u'\'' && IsAutoCorrectTrigger(c); };
    // The longest leading part that ends where a word ends before a separator.
    for (size_t i = chosen.size(); i-- > 1;)
        if (separator(chosen[i]) && !separator(chosen[i - 1]))
            return static_cast<int32_t>(chosen.size() - i);
    return static_cast<int32_t>(chosen.size());
}

void FinishChosenCompletion(TDoc& doc, const TDocPosition& start, std::u16string_view chosen) {
    const int32_t length = static_cast<int32_t>(chosen.size());
    // The candidates come from the checker's own list: their words are known to be right.
    if (TPar* par = doc.GetParagraph(start.Par))
        if (length > 0 && start.Offset + length <= par->CharCount())
            par->AddCheckedSpan(start.Offset, start.Offset + length);
    doc.TickEditingTime();
    doc.TypedCharacters += ChosenCompletionTypedLength(chosen);
    if (!(Options().AutocorrectFlags & acsAsYouType) || doc.HasSelection()) return;
    // AutoCorrect after the first of its trigger characters in the completed text, as if it
    // had been typed; the caret stays at the end of the completion.
    const auto trigger = std::find_if(chosen.begin(), chosen.end(), IsAutoCorrectTrigger);
    if (trigger == chosen.end()) return;
    const TPar* par = doc.GetParagraph(doc.Caret.Par);
    if (!par || doc.Caret.Par != start.Par) return;
    const int32_t fromEnd = par->CharCount() - doc.Caret.Offset;
    const int32_t paragraphs = doc.ParagraphCount();
    char16_t typed = *trigger;
    TDocPosition at{start.Par, start.Offset + static_cast<int32_t>(trigger - chosen.begin()) + 1, 0,
                    0};
    TAutoCorrectResult result;
    uint8_t capsLock = 0;
    if (doc.Perform(otAutoCorrectAfterTyping, {&typed, &at, &result, &capsLock}) !=
        TPerformResult::Done)
        return;
    // Rules that add or remove paragraphs leave the caret where they put it.
    if (doc.ParagraphCount() != paragraphs) return;
    if (const TPar* after = doc.GetParagraph(start.Par))
        doc.SetCaret(start.Par,
                     std::clamp(after->CharCount() - fromEnd, 0, after->CharCount() - 1));
}

bool TypeCharacters(TDoc& doc, std::u16string_view text, TKeyboardState& state) {
    bool typed = false;
    for (size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        size_t length = 1;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            length = 2;
        const std::u16string_view character = text.substr(i, length);
        i += length;
        // Control characters come as keys (Enter, Tab, Backspace); a lone surrogate would
        // make every later save of the document invalid.
        if (unit < 32 || unit == 127 || (length == 1 && unit >= 0xD800 && unit <= 0xDFFF)) continue;
        typed = TypeKeystroke(doc, character, state) || typed;
    }
    return typed;
}

} // namespace vel
