#pragma once
// Clip-name completion without its popup: what the text before the caret asks for and the
// clips or folders that match. One asterisk and a name of three characters or more list the
// clips of every folder whose name starts so; two asterisks list folders; three asterisks list
// the clips of the current clip folder, even with no name at all. Four asterisks or more in a
// row ask for nothing.

#include "panels/ClipLibrary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TClipNameTrigger {
    int32_t Asterisks = 0; // 1 to 3; 0: nothing is asked for
    std::u16string Name;   // the typed start of the name
    int32_t Start = 0;     // the offset of the first asterisk in the text given
};

// Reads the text before the caret (at most the last 260 characters of its paragraph).
TClipNameTrigger ReadClipNameTrigger(std::u16string_view before);

// The sorted matches of the trigger in the library's tree; empty while the library has no tree
// yet (a first scan is started on a worker thread then: completion waits for it).
// currentFolder: the path of the current clip folder (three asterisks).
std::vector<TCollectedClip> CollectClipNameMatches(TClipLibrary& library,
                                                   const TClipNameTrigger& trigger,
                                                   std::string_view currentFolder);

} // namespace vel
