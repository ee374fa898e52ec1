#pragma once
// The pictures of the commands on toolbar buttons, menus and dialogs. A command whose meaning
// the desktop's icon theme names (the freedesktop icon names: "document-save", "edit-copy")
// shows the theme's icon; every other command shows a picture of our own, drawn as vectors so
// that it is as clear at 16 pixels as at 32. Some pictures are a theme icon or one of ours
// with a small sign in the corner (plus, cross, arrow, pencil...) that tells the command
// apart from its neighbours. No command is shown as letters.

#include <QIcon>
#include <QImage>

#include <cstdint>
#include <string>

namespace vel {

// Where the desktop names no icon theme (a bare X server, the offscreen platform) or names
// one that is not installed, the Adwaita theme (or Tango) takes its place, so that standard
// icons are found. Runs once; later calls do nothing.
void EnsureIconTheme();

// The picture of a command of the glyph list (aliases resolved by the caller) at size x size
// pixels on a transparent background; a null image for a command without one.
QImage CommandPicture(int32_t command, int32_t size);
// The same as an icon drawn at the sizes menus and buttons ask for.
QIcon CommandIcon(int32_t command);
// The theme icon name the command's picture starts from; "" when it is all our own.
std::string CommandIconName(int32_t command);
// Whether the command has a picture.
bool HasCommandPicture(int32_t command);

} // namespace vel
