#pragma once
// The hyphenation commands with their dialogs: 870 and 875 get the options dialog, and the
// manual hyphenation run asks about each word in the manual hyphenation dialog.

namespace vel {

class TCommandManager;

void InstallHyphenationDialogs(TCommandManager& manager);

} // namespace vel
