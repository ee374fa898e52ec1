/*
 * Connects the completion popup to the spelling checkers by filling in its environment's
 * callbacks. One finds candidates at the caret, one plays a sound when they are shown, and one
 * counts the completion the user picks.
 */
#include "shell/gui/VozezAdidHookup.h"

#include "core/Settings.h"
#include "docwindow/gui/VozezAdidPopup.h"
#include "engine/model/Document.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "shell/EditCommands.h"
#include "shell/Events.h"
#include "shell/Sounds.h"

#include <algorithm>

namespace vel {

void InstallVozezAdidCompletion() {
    TVozezAdidEnvironment& environment = VozezAdidEnvironment();
    environment.Find = [](TDoc& doc) {
        // The options are read on each call, so a changed setting applies from the next search on.
        TVozezAdidCaretOffer found =
            FindVozezAdidCandidatesAtCaret(GetSpellcheckManager(), doc, Options().Edit.EditFlags,
                                           Options().Edit.VozezAdid_SuggAddedLength, OvertypeModeOn());
        TVozezAdidOffer offer;
        offer.Candidates = std::move(found.Candidates);
        offer.Start = found.Start;
        offer.Length = found.Length;
        return offer;
    };
    environment.Shown = [] { PlaySoundEvent(evVozezAdid); };
    // A completion chosen ranks higher next time, before the phrases it begins with.
    environment.Chosen = [](TDoc& doc, const std::u16string& chosen) {
        const TDocPosition caret = doc.Caret;
        TSpellcheckManager& manager = GetSpellcheckManager();
        // The language is that of the character before the caret: offset 4 for a caret at 5, and
        // offset 0 at the paragraph's start. Without a started checker nothing is counted, but the
        // sound still plays.
        TSpellchecker* checker = manager.GetSpellchecker(
            doc.GetLanguageAt(caret.Par, std::max(0, caret.Offset - 1)), false);
        if (checker && checker->Started())
            manager.VozezAdidCounts.CountChosenCompletion(*checker,
                                                          checker->WideToLanguageText(chosen));
        PlaySoundEvent(evAutoCorrect);
    };
}

} // namespace vel
