#pragma once
// Clip-name completion under the caret: after "*name" (one to three asterisks) the popup lists
// the matching clips or folders. It never takes the focus: the document window keeps the keys
// and hands Enter, Esc and the list keys here. Enter inserts the highlighted clip in place of
// the typed trigger as one undo step (or opens the highlighted folder); Esc only hides the
// popup and keeps the typed text.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "panels/ClipLibrary.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace vel {

class TDoc;
class TDocForm;

struct TClipCompletionEnvironment {
    // The library; nullptr: completion is off.
    std::function<TClipLibrary*()> Library;
    // The path of the current clip folder (three asterisks).
    std::function<std::string()> CurrentFolder;
    // Inserts the clip at the document's caret (the Insert Clip command); false when refused.
    std::function<bool(TDoc& doc, const std::string& clip)> InsertClip;
    // Tells the user something (an empty folder).
    std::function<void(const std::string& text)> ShowInfo;
};
VEL_HOOK_SLOTS(TClipCompletionEnvironment, Library, CurrentFolder, InsertClip, ShowInfo)
TClipCompletionEnvironment& ClipCompletionEnvironment();

class TClipNamePopup : public QWidget {
public:
    TClipNamePopup();
    QLabel* Label = nullptr;
    QListWidget* List = nullptr;
    std::vector<TCollectedClip> Entries;
    TDocRange Typed{};    // the typed trigger, replaced on Enter
    bool Folders = false; // the entries are folders
    TDoc* Doc = nullptr;
};

// With no folder: reads the text before the caret and shows, updates or hides the popup.
// With a folder: lists that folder's clips. True when the popup shows.
bool ShowClipNameCompletion(TDocForm& form, TClipLibFolder* folder = nullptr);
void HideClipNameCompletion();
bool IsClipNameCompletionShown();
// The popup once made (tests); nullptr before.
TClipNamePopup* ClipNamePopup();
// A key of the document window while the popup shows (Enter, Esc, Up, Down, Home, End, Page Up,
// Page Down as virtual keys); true when the popup took it.
bool ClipNameCompletionKey(TDocForm& form, TDoc& doc, uint8_t key);

} // namespace vel
