#include "core/CommandLine.h"

#include "core/CharTables.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vel {

const TCmdLineSwitchName CmdLineSwitchNames[CmdLineSwitchCount] = {
    {"p", "Print"},
    {"pt", "PrintTo"},
    {"npd", "NoPrintDialog"},
    {"n", "DontCreateNewDoc"},
    {"r", "Restored"},
    {"m", "Maximized"},
    {"dls", "DontLoadSettings"},
    {"lsi", "LoadSettingsFromIni"},
    {"lsr", "LoadSettingsFromReg"},
    {"dss", "DontSaveSettings"},
    {"ssi", "SaveSettingsToIni"},
    {"ssr", "SaveSettingsToReg"},
    {"fs", "FullScreen"},
    {"assoc", "Associate"},
    {"sfn", "SettingsFileName"},
    {"sd", "ShutDown"},
    {"ui", "Uninstall"},
};

std::vector<std::string> CmdLineArgs;
std::vector<std::string> CmdLineFiles;
std::string CmdLineSwitchText;
uint8_t StartMode = 0;
int32_t DefaultPanelWidth = 300;
uint32_t DefaultStatusBarPanels = 0x0007C075;

namespace {

// Only A-Z and a-z fold; other bytes (UTF-8 included) compare as they are.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool SameAsciiText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

// What follows the introducer of a switch argument, and whether only long names may match
// (after "--": "--lsi" names nothing, since only one introducer is stripped for short names).
struct TSwitchName {
    std::string_view Name;
    bool LongOnly = false;
};

uint8_t MatchSwitch(const TSwitchName& s) {
    for (uint8_t i = 0; i < CmdLineSwitchCount; ++i) {
        if (!s.LongOnly && SameAsciiText(s.Name, CmdLineSwitchNames[i].ShortName)) return i;
        if (SameAsciiText(s.Name, CmdLineSwitchNames[i].LongName)) return i;
    }
    return NoCmdLineSwitch;
}

bool PathExists(std::string_view path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

// False for a file argument.
bool SplitSwitch(std::string_view argument, TSwitchName& out) {
    if (argument.empty()) return false;
    if (argument[0] == '-') {
        if (argument.size() > 1 && argument[1] == '-') {
            out = {argument.substr(2), true};
            if (MatchSwitch(out) != NoCmdLineSwitch) return true;
        }
        out = {argument.substr(1), false};
        return true;
    }
    if (argument[0] == '/') {
        out = {argument.substr(1), false};
        return MatchSwitch(out) != NoCmdLineSwitch && !PathExists(argument);
    }
    return false;
}

// Walks the switch arguments in order, calling visit(position, name) for each. The argument
// after a value-taking switch is its value and is skipped: a value is never also a switch,
// whatever it looks like.
template <class F> void ForEachSwitch(const std::vector<std::string>& args, F&& visit) {
    for (size_t i = 0; i < args.size(); ++i) {
        TSwitchName s;
        if (!SplitSwitch(args[i], s)) continue;
        visit(i, s);
        const uint8_t index = MatchSwitch(s);
        if (index >= FirstValueSwitch && index != NoCmdLineSwitch) ++i;
    }
}

// A full path with "." and ".." resolved and symbolic links followed where the path exists;
// the text unchanged when it cannot be made absolute.
std::string CanonicalFullPath(std::string_view path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return std::string(path);
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : c.string();
}

// A token of the switch text: quoted when it is empty or holds a blank or a quote, so a
// quote inside a value can never start another switch.
void AppendQuoted(std::string& text, std::string_view value) {
    text += " \"";
    for (char c : value) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
}

void AppendSwitch(std::string& text, std::string_view argument) {
    if (argument.find_first_of(" \t\"") != std::string_view::npos) {
        AppendQuoted(text, argument);
        return;
    }
    text += ' ';
    text += argument;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::max(lo, std::min(hi, v));
}

} // namespace

bool IsCmdLineSwitchArgument(std::string_view argument) {
    TSwitchName s;
    return SplitSwitch(argument, s);
}

uint8_t GetCmdLineSwitchIndex(std::string_view argument) {
    TSwitchName s;
    if (!SplitSwitch(argument, s)) return NoCmdLineSwitch;
    return MatchSwitch(s);
}

int FindCmdLineSwitch(std::string_view name) {
    int found = 0;
    ForEachSwitch(CmdLineArgs, [&](size_t i, const TSwitchName& s) {
        // After "--" SplitSwitch keeps only long names, so "--lsi" never finds "lsi".
        if (found == 0 && SameAsciiText(s.Name, name)) found = static_cast<int>(i) + 1;
    });
    return found;
}

bool HasCmdLineSwitch(uint8_t index) {
    if (index >= CmdLineSwitchCount) return false;
    return FindCmdLineSwitch(CmdLineSwitchNames[index].ShortName) != 0 ||
           FindCmdLineSwitch(CmdLineSwitchNames[index].LongName) != 0;
}

std::string GetCmdLineSwitchValue(uint8_t index, std::string_view defaultValue) {
    if (index >= CmdLineSwitchCount) return std::string(defaultValue);
    int pos = FindCmdLineSwitch(CmdLineSwitchNames[index].ShortName);
    if (pos == 0) pos = FindCmdLineSwitch(CmdLineSwitchNames[index].LongName);
    // pos is 1-based, so CmdLineArgs[pos] is the argument after the switch.
    if (pos == 0 || static_cast<size_t>(pos) >= CmdLineArgs.size())
        return std::string(defaultValue);
    return CanonicalFullPath(CmdLineArgs[pos]);
}

void ParseCommandLine(const std::vector<std::string>& args, int32_t screenWidth,
                      int32_t pixelsPerInch) {
    CmdLineArgs = args;

    const int32_t logicalWidth = pixelsPerInch > 0 ? screenWidth * 96 / pixelsPerInch : screenWidth;
    DefaultStatusBarPanels = 0x0007C075;
    if (logicalWidth >= 1200) DefaultStatusBarPanels |= (1u << 1) | (1u << 3) | (1u << 9);
    if (logicalWidth >= 1400) DefaultStatusBarPanels |= (1u << 11) | (1u << 12);

    DefaultPanelWidth = Clamp(screenWidth / 2, 300, 800);

    CmdLineFiles.clear();
    CmdLineSwitchText.clear();

    if (HasCmdLineSwitch(clsPrintTo)) {
        // The arguments after the file name name the printer; the printing code reads them.
        if (args.size() >= 2) CmdLineFiles.push_back(args[1]);
    } else {
        // Every argument that is neither a switch nor a switch's value is a file.
        std::vector<bool> taken(args.size(), false);
        ForEachSwitch(args, [&](size_t i, const TSwitchName& s) {
            taken[i] = true;
            AppendSwitch(CmdLineSwitchText, args[i]);
            const uint8_t index = MatchSwitch(s);
            if (index >= FirstValueSwitch && index != NoCmdLineSwitch && i + 1 < args.size()) {
                taken[i + 1] = true;
                if (!args[i + 1].empty()) AppendQuoted(CmdLineSwitchText, args[i + 1]);
            }
        });
        for (size_t i = 0; i < args.size(); ++i)
            if (!taken[i]) CmdLineFiles.push_back(CanonicalFullPath(args[i]));
    }

    if (CmdLineFiles.empty())
        StartMode = 0;
    else if (HasCmdLineSwitch(clsPrint) || HasCmdLineSwitch(clsPrintTo))
        StartMode = 2;
    else
        StartMode = 1;

    // Spanish opens sentences with inverted marks; they delimit words there.
    const bool spanishSystem = (UserDefaultLangId() & 0x3FF) == 10;
    BuildCharacterTables(spanishSystem);
}

std::vector<std::string> SplitCmdLineSwitchText(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        token += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t')
                token += text[i++];
        }
        out.push_back(std::move(token));
    }
    return out;
}

} // namespace vel
