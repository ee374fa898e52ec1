/*
 * Turns a link's text into one action: an address for the desktop's opener, a document brought to
 * the front, a file opened in the program, or a path for the desktop. OpenLink tries these in that
 * order and stops at the first that applies. A path goes through LinkedFilePath first, so the
 * later steps work on the resolved path rather than on the text of the link.
 */
#include "shell/Links.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "docwindow/MouseDecisions.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "platform/text/Hex.h"
#include "shell/DocDisp.h"
#include "shell/Help.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vel {

namespace {

constexpr uint16_t kOpenLinksInPlaceBit = 0x0100; // "OpenHLinksInPlace" of the load-save flags

// Replaces the first "%s" only, by plain text search: a "%" inside the name is never read as a
// format.
std::string WithName(const char* pattern, const std::string& name) {
    std::string out(pattern);
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

// "%20" and the like of a file URL as the bytes they stand for; a stray "%" stays.
std::string DecodeEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end is copied as it stands. "%41"
        // gives 4 * 16 + 1 = 65, "A", and i skips the two digits.
        const int high = i + 2 < text.size() && text[i] == '%' ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsFileUrl(const std::string& text) {
    static constexpr char kScheme[] = "file://";
    if (text.size() < 7) return false;
    for (size_t i = 0; i < 7; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i]) return false;
    return true;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::optional<std::string> LinkedFilePath(const std::string& documentPath, std::string target) {
    namespace fs = std::filesystem;
    if (IsFileUrl(target)) target = DecodeEscapes(target.substr(7));
    if (target.empty() || std::any_of(target.begin(), target.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 32; }))
        return std::nullopt;
    fs::path path(target);
    if (path.is_relative()) {
        const fs::path folder = fs::path(documentPath).parent_path();
        if (folder.empty() || !folder.is_absolute()) return std::nullopt;
        path = folder / path;
    }
    std::error_code error;
    // Resolves "..", "." and symbolic links, but accepts a path whose last parts do not exist; the
    // status test below turns those away.
    path = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    // Only what the desktop can open: no FIFO that would never end, no device.
    const fs::file_status status = fs::status(path, error);
    if (error || (!fs::is_regular_file(status) && !fs::is_directory(status))) return std::nullopt;
    return path.string();
}

bool OpenLink(const std::string& target, const std::string& documentPath,
              const TDesktopOpener& openWithDesktop) {
    const std::string text = Trimmed(target);
    if (text.empty()) return false;
    // A web or e-mail address: only http, https and mailto go to the desktop; anything else
    // that looks like an address (file:, ftp:, a program's own scheme) is taken as a path.
    if (LooksLikeUrl(text)) {
        if (const std::optional<std::string> address = LinkAddressToOpen(text)) {
            if (openWithDesktop && openWithDesktop(*address)) return true;
            // A web or e-mail address that fails to open ends here and is not tried as a path.
            ShowErrorMessage(DesktopOpenFailureText(*address));
            return false;
        }
    }
    const std::optional<std::string> path = LinkedFilePath(documentPath, text);
    if (!path) {
        ShowErrorMessage(WithName(kFileLinkFailure, text));
        return false;
    }
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (TDoc* open = dispatcher ? dispatcher->FindDocument(*path, true) : nullptr) {
        EditorHost().ActivateDocument(open);
        return true;
    }
    const bool picture = GetPictureTypeOfFile(*path) != 255;
    // The result of OpenPath is final: a failure there does not fall back to the desktop.
    if (dispatcher && (Options().LoadSave.LoadSaveFlags & kOpenLinksInPlaceBit) &&
        (IsDocumentFileName(*path) || picture))
        return dispatcher->OpenPath(*path);
    // The question names the resolved path, and any answer but Yes ends without opening.
    if (!picture && !IsSafeLinkTarget(*path) &&
        ShowOptionalMessage(WithName(OptionalMessages[kOpenFileLinkMessage].Text, *path),
                            mtConfirmation, kOpenFileLinkMessage) != mrYes)
        return false;
    if (openWithDesktop && openWithDesktop(*path)) return true;
    ShowErrorMessage(WithName(kFileLinkFailure, *path));
    return false;
}

} // namespace vel
