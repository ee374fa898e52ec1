#pragma once
// AutoCorrect: after a character is typed, the text just before the caret is corrected and
// formatted by a fixed list of rules, 0 to 16 (replacement pairs, capitals, Caps Lock,
// quotes, spaces, ordinals, fractions, links, lists, the language's own rules, tables and
// lines). Every change goes through the editing steps of the open operation, so that one
// undo takes back what one call did; the engine keeps no undo of its own and no state
// between calls: what it did is returned to the caller.
//
// Everything the rules read from outside the document comes in the request (the options'
// switches, "Treat Internet addresses as words", the Caps Lock state, the pass states) or
// from the rule sets registered as the autocorrect lookup; nothing process-wide is switched
// around a call.

#include "engine/model/Formats.h"
#include "engine/model/OpParams.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TDoc;
class TDocObjFormatParams;

enum TAutoCorrectRule : uint8_t {
    acrReplaceText = 0,
    acrTwoInitialCapitals = 1,
    acrCapsLock = 2,
    acrCapitalizeSentence = 3,
    acrQuotes = 4,
    acrRemoveSpaces = 5,
    acrAddSpaces = 6,
    acrNonBreakingSpace = 7,
    acrOrdinals = 8,
    acrFractions = 9,
    acrHyperlinks = 10,
    acrAutomaticLists = 11,
    acrLanguageRule0 = 12, // 12 to 14: the language's own rules
    acrTables = 15,
    acrHorizontalLine = 16,
    AUTOCORRECT_RULE_COUNT = 17
};

// The switches of the options' "Autocorrect" word.
enum TAutoCorrectSwitch : uint16_t {
    acsAsYouType = 0x0001,
    acsTwoInitialCapitals = 0x0002,
    acsCapitalizeSentences = 0x0004,
    acsCapsLock = 0x0008,
    acsSmartSpaces = 0x0010,
    acsReplaceText = 0x0020,
    acsOrdinals = 0x0040,
    acsFractions = 0x0080,
    acsHyperlinks = 0x0100,
    acsAutomaticLists = 0x0200,
    acsSpellcheckerAdds = 0x0400,
    acsTables = 0x0800,
    acsHorizontalLines = 0x1000,
};
// A configuration without the word starts from every switch but acsSpellcheckerAdds.
inline constexpr uint16_t AUTOCORRECT_DEFAULT_SWITCHES = 0x1BFF;

// Flags of AutoCorrectTyped.
inline constexpr uint32_t acfReport = 0x1; // the changed range is recorded and selected
inline constexpr uint32_t acfTyping = 0x2; // Caps Lock may be cleared; rules 11 and 15 type

// Rule sets of op 26: after a separator (tab, breaks, Enter, space, dashes) and after any
// other character (no links); rules 11, 15 and 16 only after Enter.
inline constexpr uint32_t acRulesAfterSeparator = 0x1FF17;
inline constexpr uint32_t acRulesAfterOther = 0x1FB17;
inline constexpr uint32_t acRulesAfterEnterOnly = (1u << 11) | (1u << 15) | (1u << 16);

// Per-rule state of a document-wide pass: 0 ask, 1 always, 2 never (the rule is skipped).
using TAutoCorrectPassStates = std::array<uint8_t, AUTOCORRECT_RULE_COUNT>;

struct TAutoCorrectRequest {
    uint32_t Rules = 0; // bit n: rule n
    uint32_t Flags = 0; // acfReport, acfTyping
    int32_t Language = 0;
    uint16_t Switches = AUTOCORRECT_DEFAULT_SWITCHES;
    bool TreatUrlsAsWords = true;
    bool CapsLockOn = false; // read by rule 2 in typing mode
    TAutoCorrectPassStates PassStates{};
};

// What a call did, for prompts and the callers' follow-ups.
struct TAutoCorrectResult {
    bool Changed = false;
    int32_t LastRule = -1; // the last rule that acted
    std::u16string Report; // the text the last rule acted on
    bool CaretToParagraphStart = false;
    bool ClearCapsLock = false; // rule 2 in typing mode: the keyboard's Caps Lock goes off
    // Rule 0: the pair, what was typed and what replaced it, in the paragraph's offsets.
    int32_t PairIndex = -1;
    std::u16string Key, Value, Replacement, Typed;
    int32_t ReplacedStart = 0, ReplacedEnd = 0;
    int32_t SuperscriptStart = 0, SuperscriptEnd = 0;
    // Rules 5 and 6: the removed range and the spaces added.
    int32_t RemovedStart = 0, RemovedEnd = 0;
    bool SpaceAddedBefore = false, SpaceAddedAfter = false;
    // The range of the last change, in the position's paragraph.
    int32_t ChangeStart = 0, ChangeEnd = 0;
};

// Runs the request's rules in order at the position (updated in place when text before it
// changes length) inside the open operation.
TAutoCorrectResult AutoCorrectTyped(TDoc& doc, TDocPosition& position,
                                    const TAutoCorrectRequest& request);

// Op 26: p0 the typed character (uint8_t code, or char16_t), p1 the caret position after it
// (TDocPosition, updated), p2 optional TAutoCorrectResult* out, p3 optional uint8_t 1 when
// Caps Lock is on. A TDocPosition in p0 alone stands for the character before it.
void AutoCorrectAfterTypingCommand(TDoc& doc, const TOpParams& params);
// Op 27: p0 the position (updated), p1 the rule number (uint8_t), p2 optional
// TAutoCorrectResult* out. One rule in report mode with the language at the position; the
// caret goes to the updated position.
void AutoCorrectRuleCommand(TDoc& doc, const TOpParams& params);

// The request op 26 makes for a typed character (rules, typing mode, the options' switches).
TAutoCorrectRequest TypedCharacterRequest(uint32_t typed, int32_t language);
// The horizontal line of rule 16 takes the options' "HRProps" setting: shape-property groups
// "{\sp{\sn name}{\sv value}}" of the properties a line keeps (others are passed over).
// False, and the parameters unchanged, when the text is anything else.
bool ParseHorizontalLineSetting(std::string_view text, TDocObjFormatParams& params);
inline constexpr const char* DefaultHorizontalLineSetting =
    "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";

// The rule set an op 26 call runs for the character (before the Enter-only rules are cut).
uint32_t RulesForTypedCharacter(uint32_t typed);

} // namespace vel
