#pragma once
// Following a link's target the way the user expects: a web address in the browser, an
// e-mail address in the mail program, a document open in the program brought to the front,
// a document or a picture opened in the program when the option "OpenHLinksInPlace" asks for
// it, and any other file opened by the desktop once the user has agreed to the question
// about harmful files (pictures, web pages and media files are not asked about).
//
// Whatever a document holds, the desktop's opener gets one argument and no shell: an http,
// https or mailto address, or the absolute path of a file that exists. Any other scheme is
// taken as a path, and names nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vel {

// Starts the desktop's opener on an address or a path; false when it could not be started.
using TDesktopOpener = std::function<bool(const std::string&)>;

// The file or folder a link names: "file://" taken off (with its %XX escapes decoded), a
// relative path resolved against the folder of the linking document (never the process's
// current folder; an unnamed document has none). Nothing when it names nothing that exists.
std::optional<std::string> LinkedFilePath(const std::string& documentPath, std::string target);

// Opens the target (trimmed) from the document at `documentPath` ("" for none). False when
// nothing was opened: the user was told why, or answered No.
bool OpenLink(const std::string& target, const std::string& documentPath,
              const TDesktopOpener& openWithDesktop);

// The optional message that asks before a file is handed to the desktop ("Opening %s ...").
inline constexpr uint8_t kOpenFileLinkMessage = 15;
inline constexpr const char* kFileLinkFailure =
    "Unable to open \"%s\".\rHyperlink might be associated with an obsolete file.";

} // namespace vel
