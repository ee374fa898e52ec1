#pragma once
// The command-line vocabulary: 17 switches, each with a short and a long name, and the
// file arguments. Parsed once at start-up; the rest of the program reads the results.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Switch indexes; the index is what the program tests.
enum : uint8_t {
    clsPrint = 0,
    clsPrintTo = 1,
    clsNoPrintDialog = 2,
    clsDontCreateNewDoc = 3,
    clsRestored = 4,
    clsMaximized = 5,
    clsDontLoadSettings = 6,
    clsLoadSettingsFromIni = 7,
    clsLoadSettingsFromReg = 8,
    clsDontSaveSettings = 9,
    clsSaveSettingsToIni = 10,
    clsSaveSettingsToReg = 11,
    clsFullScreen = 12,
    clsAssociate = 13, // this and every later switch takes a value
    clsSettingsFileName = 14,
    clsShutDown = 15,
    clsUninstall = 16,
};
inline constexpr uint8_t CmdLineSwitchCount = 17;
inline constexpr uint8_t FirstValueSwitch = clsAssociate;
inline constexpr uint8_t NoCmdLineSwitch = 255;

struct TCmdLineSwitchName {
    const char* ShortName;
    const char* LongName;
};
extern const TCmdLineSwitchName CmdLineSwitchNames[CmdLineSwitchCount];

// The arguments after the program's name, as the system passed them.
extern std::vector<std::string> CmdLineArgs;
// File arguments in command-line order, each a canonical full path.
extern std::vector<std::string> CmdLineFiles;
// Every switch argument preceded by a blank; a value-taking switch's value follows as a
// blank and the value in double quotes, with a quote inside doubled. SplitCmdLineSwitchText
// turns it back into arguments.
extern std::string CmdLineSwitchText;
// 0 no files; 1 files to open; 2 files to print (Print or PrintTo present).
extern uint8_t StartMode;
// Half the screen width, 300 to 800 pixels.
extern int32_t DefaultPanelWidth;
// The built-in status-bar panel set (default of "SBarPanels3"), widened on wide screens.
extern uint32_t DefaultStatusBarPanels;

// True when the argument is a switch rather than a file. "-" (and "--" before a long name)
// always starts a switch; "/" only when the rest is a switch name and no such file exists,
// so absolute paths open as files.
bool IsCmdLineSwitchArgument(std::string_view argument);

// Strips one leading "-" or "/" (or "--" before a long name) and returns the index of the
// first switch whose short or long name equals the rest (A-Z without regard to case), or 255.
uint8_t GetCmdLineSwitchIndex(std::string_view argument);

// 1-based position in CmdLineArgs of the first switch argument naming exactly `name`, or 0.
int FindCmdLineSwitch(std::string_view name);

// True when the switch is present in its short or its long form.
bool HasCmdLineSwitch(uint8_t index);

// The argument after the switch (short form first, then long) as a canonical full path;
// the default when the switch is absent or is the last argument.
std::string GetCmdLineSwitchValue(uint8_t index, std::string_view defaultValue);

// Parses `args` (without the program's name) into the state above. The screen size is in
// pixels; pixelsPerInch scales it to the logical 96-dpi width.
void ParseCommandLine(const std::vector<std::string>& args, int32_t screenWidth = 1024,
                      int32_t pixelsPerInch = 96);

// The arguments that CmdLineSwitchText holds, for starting the program again without a shell.
std::vector<std::string> SplitCmdLineSwitchText(std::string_view text);

} // namespace vel
