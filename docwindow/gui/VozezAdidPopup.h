#pragma once
// Word completion under the caret: after each typed character the popup lists the words and
// phrases that continue the text before the caret. It never takes the focus: the document
// window keeps the keys and hands Up, Down, Enter and Esc here. Enter puts the highlighted
// candidate in place of the typed text as one step; Esc only hides the popup. Caret movement
// and scrolling hide it.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace vel {

class TDoc;
class TDocForm;

// What completion offers at a document's caret.
struct TVozezAdidOffer {
    std::vector<std::u16string> Candidates; // best first; empty: nothing to offer
    int32_t Start = 0, Length = 0;          // the typed text of the caret's paragraph replaced
};

struct TVozezAdidEnvironment {
    // The candidates at the document's caret; none installed: completion is off.
    std::function<TVozezAdidOffer(TDoc& doc)> Find;
    // Called when the popup appears (a sound).
    std::function<void()> Shown;
    // Called after Enter put the chosen candidate in place (its counts, a sound).
    std::function<void(TDoc& doc, const std::u16string& chosen)> Chosen;
};
VEL_HOOK_SLOTS(TVozezAdidEnvironment, Find, Shown, Chosen)
TVozezAdidEnvironment& VozezAdidEnvironment();

class TVozezAdidPopup : public QWidget {
public:
    TVozezAdidPopup();
    QListWidget* List = nullptr;
    std::vector<std::u16string> Candidates;
    TDocRange Typed{}; // replaced on Enter
    TDoc* Doc = nullptr;
};

// Asks for the candidates at the form's caret and shows, updates or hides the popup; true
// when it shows.
bool ShowVozezAdidPopup(TDocForm& form);
void HideVozezAdidPopup();
bool IsVozezAdidPopupShown();
// The popup once made (tests); nullptr before.
TVozezAdidPopup* VozezAdidPopup();
// A key of the document window while the popup shows (virtual keys); true when taken.
bool VozezAdidPopupKey(TDoc& doc, uint8_t key);

} // namespace vel
