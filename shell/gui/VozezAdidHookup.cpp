#include "shell/gui/VozezAdidHookup.h"

#include "core/Settings.h"
#include "docwindow/gui/VozezAdidPopup.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "shell/EditCommands.h"
#include "shell/Events.h"
#include "shell/Sounds.h"

namespace vel {

void InstallVozezAdidCompletion() {
    TVozezAdidEnvironment& environment = VozezAdidEnvironment();
    environment.Find = [](TDoc& doc) {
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
}

} // namespace vel
