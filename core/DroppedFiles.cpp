/*
 * Turns dropped paths into the names the program works with, one at a time and in order. Links are
 * resolved first; in mode 1 a shortcut is then replaced by a temporary file holding its address.
 * An entry that fails on the way is left out without stopping the rest.
 */
#include "core/DroppedFiles.h"

#include "core/FileFacts.h"
#include "core/Shortcut.h"
#include "core/TempFiles.h"

#include <filesystem>
#include <system_error>

namespace vel {

namespace {

bool HasUrlExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".url";
}

// The file a link leads to through every link on the way; empty when it leads nowhere.
std::string ResolveDroppedLink(const std::string& name) {
    std::error_code error;
    // A name that cannot be examined counts as no link and is returned unchanged.
    if (!std::filesystem::is_symlink(name, error)) return name;
    const std::filesystem::path target = std::filesystem::canonical(name, error);
    return error ? std::string() : target.string();
}

} // namespace

std::vector<std::string> GetDroppedFileNames(const std::vector<std::string>& dropped,
                                             int32_t mode) {
    std::vector<std::string> names;
    for (const std::string& file : dropped) {
        if (file.empty()) continue;
        std::string name = ResolveDroppedLink(file);
        // The extension is tested on the resolved name, so a link to a shortcut counts as one.
        if (mode == 1 && HasUrlExtension(name)) {
            const std::string address = ReadInternetShortcut(name);
            const std::string temp = MakeTempFileName(".url");
            if (address.empty() || temp.empty()) continue;
            try {
                SaveStringToFile(temp, address);
            } catch (const std::exception&) {
                continue;
            }
            name = temp;
        }
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

} // namespace vel
