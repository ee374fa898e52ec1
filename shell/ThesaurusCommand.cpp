/*
 * Looks up a phrase of the document in a thesaurus window and types the replacement chosen there
 * over it. LookUpThesaurus drives the steps: ThesaurusPhraseRange picks the range,
 * ThesaurusLookupText normalises its text for the window, and AdaptThesaurusResult fits the answer
 * back to the phrase. The apostrophe found on the way in is carried to the way out, so both text
 * steps must work on the same phrase. The window is a hook set through SetThesaurusWindow; while
 * it is empty nothing is typed.
 */
#include "shell/ThesaurusCommand.h"

#include "core/HookSlots.h"
#include "core/NumberFormat.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "language/Thesaurus.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/EnablingRules.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kThesaurusCommand = 880;
constexpr uint8_t kThesaurusUndoName = 61; // "thesaurus"
constexpr int32_t kLongestPhrase = 63;
constexpr int32_t kTypeWide = 0x0800; // typed text is UTF-16

THookSlot<TThesaurusWindow> thesaurusWindow("SetThesaurusWindow");

THookSlot<TThesaurusWindow>& Window() {
    return thesaurusWindow;
}

bool IsApostrophe(char16_t c) {
    return c == u'\'' || c == u'`' || c == 0x2018 || c == 0x2019;
}

// A character counts as lower case when upper-casing changes it, so digits, blanks and punctuation
// do not. The test uses the fixed language 0x0409, whatever the language of the text.
bool HasLower(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return UpperCaseForLanguage(std::u16string(1, c), 0x0409) != std::u16string(1, c);
    });
}

// Below 0x80 only A to Z count, because digits and punctuation also survive upper-casing
// unchanged; from 0x80 up the unchanged test alone decides.
bool HasUpper(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return UpperCaseForLanguage(std::u16string(1, c), 0x0409) == std::u16string(1, c) &&
               (c >= 0x80 || (c >= u'A' && c <= u'Z'));
    });
}

// The range starts and ends where words do.
bool OnWordBoundaries(const TDoc& doc, const TDocRange& range) {
    const TSpan first = doc.GetWordAt(range.Start);
    TDocPosition last = range.End;
    // The end of a range is exclusive, so the last word is looked up one character earlier; at the
    // end itself the next word could answer. Offset 0 has nothing before it and stays.
    if (last.Offset > 0) --last.Offset;
    const TSpan end = doc.GetWordAt(last);
    // A length of 0 means no word at that position. Only the two outer edges are compared, so a
    // range over several whole words passes.
    return first.Length > 0 && end.Length > 0 && first.Position.Offset == range.Start.Offset &&
           end.Position.Offset + end.Length == range.End.Offset;
}

} // namespace

void SetThesaurusWindow(TThesaurusWindow window) {
    Window() = std::move(window);
}

std::optional<TDocRange> ThesaurusPhraseRange(TDoc& doc) {
    if (doc.HasSelection()) {
        const TCompoundFragment& selection = *doc.Selection;
        const TDocRange* chosen = nullptr;
        if (selection.GetCount() == 1) {
            chosen = &selection.GetItem(0);
        } else {
            // Of a multiple selection, the range that holds the caret.
            for (int32_t i = 0; i < selection.GetCount() && !chosen; ++i) {
                const TDocRange& r = selection.GetItem(i);
                if (ComparePositions(r.Start, doc.Caret) <= 0 &&
                    ComparePositions(doc.Caret, r.End) <= 0)
                    chosen = &r;
            }
        }
        // Refuses a multiple selection without the caret in one of its ranges, and a range over
        // several paragraphs, whose offsets could not be subtracted below.
        if (!chosen || chosen->Start.Par != chosen->End.Par) return std::nullopt;
        const int32_t length = chosen->End.Offset - chosen->Start.Offset;
        if (length <= 0 || length > kLongestPhrase || !OnWordBoundaries(doc, *chosen))
            return std::nullopt;
        return *chosen;
    }
    const TSpan word = doc.GetWordAt(doc.Caret);
    if (word.Length < 1 || word.Length > kLongestPhrase) return std::nullopt;
    return TDocRange{word.Position,
                     {word.Position.Par, word.Position.Offset + word.Length, 0, 0}};
}

std::u16string ThesaurusLookupText(std::u16string_view phrase, char16_t& apostrophe) {
    apostrophe = 0;
    std::u16string out;
    for (char16_t c : phrase) {
        if (c == u'\r' || c == u'\n' || c == 0x0B) {
            out += u'-';
        } else if (IsApostrophe(c)) {
            apostrophe = c;
            out += u'\'';
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string AdaptThesaurusResult(std::u16string_view phrase, std::u16string_view result,
                                    char16_t apostrophe, uint32_t language) {
    std::u16string out;
    // Without an apostrophe in the phrase, a "'" in the result stays as it is.
    for (char16_t c : result)
        out += c == u'\r' || c == u'\n' || c == u'\t' ? u' '
               : c == u'\'' && apostrophe             ? apostrophe
                                                      : c;
    if (phrase.empty() || out.empty()) return out;
    // A phrase without any letters, such as "1990", also takes this way, and so does a single
    // capital: "I" turns "me" into "ME".
    if (!HasLower(phrase)) return UpperCaseForLanguage(out, language);
    const std::u16string first(1, phrase.front());
    const bool capital = HasUpper(first);
    // "Big" turns "large" into "Large", while a result with a capital of its own, such as "New
    // York", is left alone.
    if (capital && !HasUpper(out))
        out = UpperCaseForLanguage(out.substr(0, 1), language) + out.substr(1);
    return out;
}

bool LookUpThesaurus(TDoc& doc) {
    TThesaurusRequest request;
    const std::optional<TDocRange> range = ThesaurusPhraseRange(doc);
    std::u16string phrase;
    char16_t apostrophe = 0;
    if (range) {
        phrase = doc.GetRangeTextW(*range, 0);
        request.Phrase = ThesaurusLookupText(phrase, apostrophe);
        request.CanReplace = true;
    }
    const int32_t language = doc.SelectionCharFormat[cfLanguage];
    request.Language = language;
    // The window opens even without a range, for looking up words freely, but then its answer is
    // dropped. An empty replacement counts as no choice, so the phrase is not deleted.
    if (!Window() || !Window()(request) || !range || request.Replacement.empty()) return false;
    const std::u16string text =
        AdaptThesaurusResult(phrase, request.Replacement, apostrophe,
                             static_cast<uint32_t>(language == UNDEFINED_VALUE ? 0x0409 : language));
    // The phrase may be just the word at the caret, so it is selected first for the typed text to
    // take its place.
    doc.SetSelection(range->Start.Par, range->Start.Offset, range->End.Par, range->End.Offset, 0);
    TMemory memory;
    memory.AppendWideString(text);
    int32_t flags = kTypeWide;
    // Set only around this one operation and put back to 255 right after, so that later operations
    // do not carry the name.
    doc.UndoNameOverride = kThesaurusUndoName;
    const bool typed = doc.Perform(otTypeText, {&memory, &flags}) == TPerformResult::Done;
    doc.UndoNameOverride = 255;
    return typed;
}

void RegisterThesaurusCommand(TCommandManager& manager) {
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.ThesaurusFound = [] {
            TDoc* doc = GetCommandDocument();
            // The document is fetched at each call, as the active one can change; without a
            // document, or without one defined language, the command counts as having no
            // thesaurus.
            const int32_t language = doc ? doc->SelectionCharFormat[cfLanguage] : UNDEFINED_VALUE;
            return language != UNDEFINED_VALUE && HasThesaurus(language);
        };
    manager.RegisterHandler({kThesaurusCommand,
                             kThesaurusCommand,
                             [](int32_t) {
                                 if (TDoc* doc = GetCommandDocument()) LookUpThesaurus(*doc);
                             },
                             {}});
}

} // namespace vel
