#pragma once
// The rules of the style dialog that need no window: the name a new style gets, and the
// checks that confirming the dialog runs, in their order. A hot key the user takes from a
// command, a parameterised command, a palette item or a symbol is only recorded here: the
// caller carries the takeover out once the style-sheet change has really been made, so a
// request that is cancelled or dropped leaves the holder its key.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TStyleList;

inline constexpr int32_t MAX_STYLE_NAME_LENGTH = 255;

// "Style %d" with the smallest number from 1 on that is neither a stored nor a displayed
// name of a style of the sheet (names compare without regard to case).
std::string NewStyleName(const TStyleList& sheet);

// Who else holds a hot key.
enum THotKeyHolderKind : uint8_t {
    hhNone = 0,
    hhCommand,        // Id: the command
    hhComplexCommand, // Id: the complex-command list, Line: its line
    hhPaletteItem,    // Id: the palette item
    hhSymbol,         // Line: the symbol key's line
};

struct THotKeyHolder {
    THotKeyHolderKind Kind = hhNone;
    int32_t Id = 0;
    int32_t Line = -1;
    std::string Name; // as the question names it
    bool operator==(const THotKeyHolder&) const = default;
};

// A key that is to leave its holder when the style change is made.
struct THotKeyTakeover {
    int32_t Key = 0;
    THotKeyHolder Holder;
    bool operator==(const THotKeyTakeover&) const = default;
};

// What the checks ask of the program's hot-key keepers.
struct TStyleHotKeyLookup {
    std::function<bool(int32_t key)> IsReserved;
    std::function<std::string(int32_t key)> KeyText;
    // The holder of the key among commands, parameterised commands, palette items and
    // symbols, in that order; Kind hhNone when none holds it.
    std::function<THotKeyHolder(int32_t key)> Holder;
};

// The control a refusal sends the user back to.
enum TStyleCheckField : uint8_t { scPassed = 0, scName, scHotKey };

struct TStyleCheckResult {
    TStyleCheckField Failed = scPassed;
    // On success with a key taken from another holder: the takeover to carry out.
    bool TakesKey = false;
    THotKeyTakeover Takeover;
};

// The checks of the style dialog's OK, in order, stopping at the first refusal; refusals are
// information boxes, a key held elsewhere is a Yes/No question. `index` is the edited style's
// index in the sheet (a new style is already in it); `name` its displayed name, which is also
// its stored name when the style is a user style.
TStyleCheckResult CheckStyleToConfirm(const TStyleList& sheet, int32_t index,
                                      const std::string& name, int32_t hotKey,
                                      const TStyleHotKeyLookup& lookup);

} // namespace vel
