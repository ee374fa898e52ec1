#pragma once
// The clip commands that work without the Clip Library page: Insert clip (5200) puts the
// clip named for it into the command document at the caret, as a document or a picture.
// The quick tables of the toolbar name their file for the length of the command.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TCommandManager;
class TClipboardManager;

// The clip that command 5200 inserts; empty when none is named (the command is then
// disabled).
std::string& ClipNameToInsert();

// What "Edit Quick Tables..." (5260) tells.
inline constexpr const char* QuickTablesInfo =
    "Quick Tables are stored under the \"Tables\" folder of the Clip Library. They can be "
    "inserted directly from the Clip Library panel. Quick Tables can be also edited as any "
    "other clip of the Clip Library.";

// Also has files inserted by a paste join the recent inserted files and pictures.
// controlHeld tells whether the Ctrl key is down as 5200 runs: the clip then keeps its own
// formatting.
void RegisterClipCommands(TCommandManager& manager, std::function<bool()> controlHeld);

// The idle work's hook after the clipboard changed (the clipboard is open): in the collect
// mode (3485) the new content is appended to the Davevu Vode, as plain text when
// "DavevuVodeCollectsPlainText" is on. Nothing while the program itself copies from the
// Davevu Vode.
void CaptureIntoDavevuVode(TClipboardManager& clipboard);

// What command 3480 says when the Davevu Vode could not be pasted.
inline constexpr const char* DavevuVodePasteFailedMessage =
    "The Davevu Vode could not be pasted. The document has not been changed.";

// The check of a new name for a clip (the file name without its extension): not blank, at
// most 128 characters, none of " * / : < > ? [ \ ] { | } and the typographic quotes, not
// starting with "." (the clip would be hidden), and no other file of the clip's folder of that
// name with the clip's extension. A refusal is explained in an information box; false then.
// clipFile: the clip's full path.
bool ValidateClipName(const std::string& proposed, const std::string& clipFile);

// Runs command 5200 with `file` as the clip, the name before it restored afterwards; false
// when the command was refused.
bool InsertClipFile(TCommandManager& manager, const std::string& file);

} // namespace vel
