#pragma once
// The shell's managers that stand on Qt: start-up and shutdown make and free them through the
// slots of shell/ShellManagers.h like every other manager.

namespace vel {

// Fills the clipboard slots: start-up makes the clipboard manager over the application's
// clipboard (ClipboardManager() then answers, and pastes read through it), the exit check
// asks it, shutdown frees it; the clip thumbnails (the inline preview cache) are made and
// freed beside it.
void InstallClipboardManager();

} // namespace vel
