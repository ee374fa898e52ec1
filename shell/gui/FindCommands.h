#pragma once
// The find and replace, Go To, browse-by-find and instance-highlighting commands: Find 3640,
// Replace 3641, the repeat commands 3645 to 3648, Go To 4500 and 203600, the find kind of
// previous/next 4225/4226, the instance options 5800 and 5801, find similar formatting
// 17000 to 17002, and the criteria commands of the find window's option bars.

namespace vel {

class TCommandManager;
class TDoc;

// Registers the handlers and fills the find window's start-up slot.
void InstallFindCommands(TCommandManager& manager);

// One step of the background search for the instances of the selected word (idle work).
void StepInstanceHighlighting(TDoc& doc);

// The temporary highlight's next step, when it is due (idle work, every open document).
void StepTemporaryHighlightWhenDue(TDoc& doc);

} // namespace vel
