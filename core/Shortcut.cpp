/*
 * Writes desktop entry files and pulls the address out of "URL=" files. CreateShortcut escapes the
 * command in two layers: ShortcutExecArgument quotes each argument for the launcher, then
 * ShortcutValue escapes the joined line for the file format. Failures to write or rename come back
 * as false, with the temporary file removed.
 */
#include "core/Shortcut.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel {

namespace {

// One argument of an "Exec" line: quoted when it holds anything the launcher would split or
// expand; inside quotes '"', '`', '$' and '\' are escaped, and '%' is doubled everywhere.
std::string ShortcutExecArgument(std::string_view argument) {
    // An empty argument needs its quotes, or it would vanish between two spaces.
    bool quote = argument.empty();
    std::string out;
    for (char c : argument) {
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos)
            quote = true;
        // These four characters are also in the list above, so a backslash is added only to text
        // that ends up quoted. For example, 50% $x becomes "50%% \$x".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (!quote) return out;
    return "\"" + out + "\"";
}

// A desktop entry value: backslashes doubled, line breaks as "\n".
std::string ShortcutValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        // The second layer: an argument a\b arrives here as "a\\b" and is stored as "a\\\\b".
        // Dropping CR below turns a CR LF pair into a single "\n".
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            continue;
        else
            out += c;
    }
    return out;
}

} // namespace

bool IsShortcutFile(std::string_view fileName) {
    constexpr std::string_view extension = ".DESKTOP";
    // Keeps the subtraction below from wrapping round on short names. A name that is just
    // ".desktop" passes.
    if (fileName.size() < extension.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i) {
        char c = tail[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != extension[i]) return false;
    }
    return true;
}

bool CreateShortcut(const std::string& linkFile, const std::string& target,
                    const std::vector<std::string>& arguments, const std::string& workingFolder,
                    const std::string& description) {
    if (linkFile.empty() || target.empty()) return false;
    std::string exec = ShortcutExecArgument(target);
    for (const std::string& argument : arguments)
        exec += " " + ShortcutExecArgument(argument);
    // The shown name is the file name without its last extension: "My App.desktop" gives "My App".
    std::string name = std::filesystem::path(linkFile).stem().string();
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Version=1.0\n"
          << "Name=" << ShortcutValue(name) << "\n";
    if (!description.empty()) entry << "Comment=" << ShortcutValue(description) << "\n";
    entry << "Exec=" << ShortcutValue(exec) << "\n";
    if (!workingFolder.empty()) entry << "Path=" << ShortcutValue(workingFolder) << "\n";
    entry << "Terminal=false\n";
    const std::string temporary = linkFile + ".new";
    {
        // The inner block closes the file before its mode is changed and it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << entry.str();
        // Brings out errors such as a full disk while they can still be reported; the stream's
        // destructor would hide them.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    // Failing to add the execute bits does not stop the shortcut from being made: rename sets
    // `error` afresh, and only that result is tested.
    std::filesystem::permissions(temporary,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::rename(temporary, linkFile, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string ReadInternetShortcut(const std::string& fileName,
                                 std::optional<std::string_view> text) {
    std::string content;
    std::string result;
    // With `text` given, the file is not opened and its name is not used.
    if (text) {
        content = std::string(*text);
        result = content;
    } else {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) return {};
        std::ostringstream all;
        all << in.rdbuf();
        content = all.str();
    }
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at LF only, so lines ending in CR LF still carry the CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The match is case-sensitive and only at the start of a line, so "BASEURL=" is passed
        // over. A bare "URL=" gives an empty answer.
        if (line.compare(0, 4, "URL=") == 0) return line.substr(4);
    }
    return result;
}

} // namespace vel
