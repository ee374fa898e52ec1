#pragma once
// The keyboard's Caps Lock as the window system keeps it. On X11 the lock is read and cleared
// through the XKB lock state of the core keyboard (no key presses are sent); where the
// window system does not let a program change it (Wayland, no display, a build without
// XKB support) reading gives "off" and clearing fails, so that the caller can tell the user.

namespace vel {

bool CapsLockOn();
// True when the lock is off afterwards.
bool ClearCapsLock();

} // namespace vel
