#pragma once
// The commands that open the field, bookmark, hyperlink and table-of-contents dialogs:
// New bookmark (4531, and 4537 of the bookmarks page), the bookmark sort order (4534,
// 4535), Insert and Edit hyperlink (4540, 4541), Insert field (3630) and the field menu's
// Modify Properties (4930), Table Of Contents (4600) and its Modify Properties (4601). Each
// change a command makes is one undo step.

namespace vel {

class TCommandManager;

void RegisterFieldDialogCommands(TCommandManager& manager);

} // namespace vel
