/*
 * Reads and restores the process's current directory, compares paths by text and turns them into
 * absolute ones. GetCurrentFolder feeds both the folder stack and CanonicalizePath, which puts it
 * before a relative path. The stack is one list for the whole process, so pushes and pops have to
 * be nested in pairs.
 */
#include "core/Paths.h"

#include "core/ProgramData.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace vel {

namespace {

std::vector<std::string> FolderStack;

// From 0xC0 to 0xDE the capitals of code page 1252 lie 32 below their small letters: 0xC4 becomes
// 0xE4. 0xD7 is the multiplication sign; shifting it would make it equal to the division sign
// 0xF7.
unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

} // namespace

std::string GetCurrentFolder() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::string();
    std::string folder = buf;
    AddTrailingBackslash(folder);
    return folder;
}

void PushCurrentFolder() {
    FolderStack.push_back(GetCurrentFolder());
}

void PopCurrentFolder() {
    auto& stack = FolderStack;
    if (stack.empty()) return;
    if (chdir(stack.back().c_str()) != 0) {
        // The folder vanished meanwhile; the current directory stays where it is.
    }
    // The entry goes even when chdir failed, so that outer pairs still meet their own folder.
    stack.pop_back();
}

bool PathsEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string CanonicalizePath(const std::string& path) {
    if (path.empty()) return path;
    std::string abs = path[0] == '/' ? path : GetCurrentFolder() + path;
    char buf[PATH_MAX];
    if (realpath(abs.c_str(), buf)) {
        std::string r = buf;
        // realpath drops a trailing "/", which callers use to mark a folder, so it is put back.
        if (abs.back() == '/' && r.back() != '/') r += '/';
        return r;
    }
    // Not there (yet): resolve "." and ".." by text.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < abs.size()) {
        size_t next = abs.find('/', i);
        if (next == std::string::npos) next = abs.size();
        std::string part = abs.substr(i, next - i);
        if (part == "..") {
            // At the root ".." has nothing to remove: "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string r;
    for (const std::string& p : parts)
        r += "/" + p;
    if (r.empty() || abs.back() == '/') r += '/';
    return r;
}

std::string RemoveFileExt(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    // A dot before the last "/" belongs to a folder name: "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

std::string StripInvalidFileNameChars(std::string_view text) {
    std::string r;
    for (char c : text)
        if (std::string_view("\"*/:<>?\\|").find(c) == std::string_view::npos) r += c;
    return r;
}

} // namespace vel
