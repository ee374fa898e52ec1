/*
 * Switches two bits of the shared spelling options from menu commands and has the documents laid
 * out again after each switch. Switching checking as you type also drops the stored lookup results
 * and, after an optional question, takes word completion off or brings it back.
 * RegisterSpellCommands ties the two toggles to their command numbers.
 */
#include "shell/SpellCommands.h"

#include "core/Settings.h"
#include "engine/model/SpellingLookup.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"

namespace vel {

namespace {

constexpr uint16_t kSpellAsYouType = 0x80;
constexpr uint16_t kUnderlineMisspellings = 0x100;
// Edit flags of word completion, which needs checking as you type.
constexpr uint32_t kVozezAdid = 0x1000;
// Set when completion went off together with checking, so that completion is offered again only in
// that case.
constexpr uint32_t kVozezAdidAutoDisabled = 0x2000;

constexpr uint8_t kDisableVozezAdidMessage = 40;
constexpr uint8_t kEnableVozezAdidMessage = 41;

void SpellingOptionsChanged() {
    if (TSpellingLookup* lookup = SpellingLookup()) lookup->InvalidateResults();
    EditorHost().RelayoutAllDocuments();
}

// The index picks the text and is also the number of the optional message; an answer other than
// Yes counts as a refusal.
bool Asks(uint8_t index) {
    return ShowOptionalMessage(OptionalMessages[index].Text, mtConfirmation, index) == mrYes;
}

} // namespace

void ToggleSpellAsYouType() {
    uint16_t& spelling = Options().SpellcheckFlags2;
    uint32_t& edit = Options().Edit.EditFlags;
    if ((spelling & kSpellAsYouType) && (edit & kVozezAdid)) {
        // Word completion reads the checked words: switching checking off takes it along.
        if (!Asks(kDisableVozezAdidMessage)) return;
        edit = (edit & ~kVozezAdid) | kVozezAdidAutoDisabled;
    }
    // Comes after the question, so that a refusal leaves both options as they were.
    spelling ^= kSpellAsYouType;
    SpellingOptionsChanged();
    // The reference now reads the new state, so this is reached with checking just switched on.
    if ((spelling & kSpellAsYouType) && !(edit & kVozezAdid) && (edit & kVozezAdidAutoDisabled) &&
        Asks(kEnableVozezAdidMessage))
        edit = (edit | kVozezAdid) & ~kVozezAdidAutoDisabled;
}

void ToggleUnderlineMisspellings() {
    Options().SpellcheckFlags2 ^= kUnderlineMisspellings;
    EditorHost().RelayoutAllDocuments();
}

void RegisterSpellCommands(TCommandManager& manager) {
    manager.RegisterHandler({SpellAsYouTypeCommand,
                             SpellAsYouTypeCommand,
                             [](int32_t) { ToggleSpellAsYouType(); },
                             {}});
    manager.RegisterHandler({UnderlineMisspellingsCommand,
                             UnderlineMisspellingsCommand,
                             [](int32_t) { ToggleUnderlineMisspellings(); },
                             {}});
}

} // namespace vel
