/*
 * Feeds argument lists to ParseCommandLine and checks the globals it leaves behind: the files, the
 * switch text, the start mode and two defaults that depend on the screen. The switch queries take
 * no argument list and answer for the latest parse, so a test has to parse before it asks. Some
 * results depend on the file system: /tmp must exist, and relative names resolve against the
 * current directory.
 */
#include "core/CommandLine.h"
#include "core/CharTables.h"
#include "platform/text/Locale.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Gives the form in which the parser stores a file: absolute, with dots and links resolved.
// weakly_canonical accepts a path whose tail does not exist, so doc.rtf need not be created.
std::string Full(const std::string& p) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p)).string();
}

TEST(CommandLine, SwitchIndexStripsOneIntroducerAndIgnoresCase) {
    struct Case {
        const char* arg;
        uint8_t index;
    } cases[] = {
        {"/LSI", clsLoadSettingsFromIni},
        {"-LoadSettingsFromIni", clsLoadSettingsFromIni},
        {"--LoadSettingsFromIni", clsLoadSettingsFromIni},
        {"--lsi", NoCmdLineSwitch},
        {"-p", clsPrint},
        {"-PRINTTO", clsPrintTo},
        {"-ui", clsUninstall},
        {"-nosuch", NoCmdLineSwitch},
        {"file.rtf", NoCmdLineSwitch},
        {"/tmp", NoCmdLineSwitch}, // an absolute path, not a switch
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCmdLineSwitchIndex(c.arg), c.index) << c.arg;
}

// A dash makes a switch of any name, known or not. A slash may also begin an absolute path, so /p
// passes as a switch name while the two paths do not.
TEST(CommandLine, SlashIsASwitchOnlyWhenNoSuchFileExists) {
    EXPECT_TRUE(IsCmdLineSwitchArgument("/p"));
    EXPECT_TRUE(IsCmdLineSwitchArgument("-anything"));
    EXPECT_FALSE(IsCmdLineSwitchArgument("/home/user/letter.rtf"));
    // "/tmp" exists and "/TMP" is no switch name: both are files.
    EXPECT_FALSE(IsCmdLineSwitchArgument("/tmp"));
    EXPECT_FALSE(IsCmdLineSwitchArgument(""));
}

TEST(CommandLine, ValueSwitchGoesToSwitchTextNotToFiles) {
    ParseCommandLine({"-sfn", "my.ini", "doc.rtf", "/m"});
    ASSERT_EQ(CmdLineFiles.size(), 1u);
    EXPECT_EQ(CmdLineFiles[0], Full("doc.rtf"));
    // The value follows its switch in quotes and stays out of the file list, although it looks
    // like a file name. Each item is preceded by a blank, the first one too.
    EXPECT_EQ(CmdLineSwitchText, " -sfn \"my.ini\" /m");
    EXPECT_TRUE(HasCmdLineSwitch(clsSettingsFileName));
    EXPECT_TRUE(HasCmdLineSwitch(clsMaximized));
    EXPECT_FALSE(HasCmdLineSwitch(clsRestored));
    EXPECT_EQ(GetCmdLineSwitchValue(clsSettingsFileName, "Velmoran.ini"), Full("my.ini"));
    // Positions count from 1 over all arguments, values and files included: -sfn is 1, my.ini 2,
    // doc.rtf 3 and /m 4. That leaves 0 free for "not found".
    EXPECT_EQ(FindCmdLineSwitch("SFN"), 1);
    EXPECT_EQ(FindCmdLineSwitch("m"), 4);
    EXPECT_EQ(StartMode, 1);
}

TEST(CommandLine, ValueSwitchAsLastArgumentGivesTheDefault) {
    ParseCommandLine({"doc.rtf", "-SettingsFileName"});
    EXPECT_TRUE(HasCmdLineSwitch(clsSettingsFileName));
    // The switch is present but has no value, so the default comes back as given, without being
    // made absolute. A switch that is absent altogether, like clsAssociate here, gives its default
    // in the same way.
    EXPECT_EQ(GetCmdLineSwitchValue(clsSettingsFileName, "Velmoran.ini"), "Velmoran.ini");
    EXPECT_EQ(GetCmdLineSwitchValue(clsAssociate, "none"), "none");
}

// An argument taken as a switch's value is that value and nothing else, whatever it looks
// like: "-sfn -p FILE" names a settings file "-p" and opens FILE, it does not print it.
TEST(CommandLine, ValueOfASwitchIsNeverASwitchItself) {
    ParseCommandLine({"-sfn", "-p", "doc.rtf"});
    EXPECT_FALSE(HasCmdLineSwitch(clsPrint));
    EXPECT_EQ(FindCmdLineSwitch("p"), 0);
    EXPECT_EQ(StartMode, 1);
    ASSERT_EQ(CmdLineFiles.size(), 1u);
    EXPECT_EQ(CmdLineFiles[0], Full("doc.rtf"));
    EXPECT_EQ(GetCmdLineSwitchValue(clsSettingsFileName, ""), Full("-p"));
    // The same name later on the line, as a switch of its own, still counts.
    ParseCommandLine({"-assoc", "-sfn", "-sfn", "b.ini"});
    // -assoc takes the first -sfn as its value, so position 2 does not count and the search stops
    // at 3.
    EXPECT_EQ(FindCmdLineSwitch("sfn"), 3);
    EXPECT_EQ(GetCmdLineSwitchValue(clsSettingsFileName, ""), Full("b.ini"));
}

TEST(CommandLine, QuoteInsideAValueCannotStartAnotherSwitch) {
    const std::string evil = "a\" -dls \"b";
    ParseCommandLine({"-sfn", evil, "-sd", ""});
    // A quote inside a value is written twice, which lets the splitter tell it from the closing
    // one and return the value unchanged. The empty value after -sd leaves no trace in the text,
    // hence three parts and not four.
    EXPECT_EQ(CmdLineSwitchText, " -sfn \"a\"\" -dls \"\"b\" -sd");
    std::vector<std::string> back = SplitCmdLineSwitchText(CmdLineSwitchText);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], "-sfn");
    EXPECT_EQ(back[1], evil);
    EXPECT_EQ(back[2], "-sd");
}

TEST(CommandLine, DashArgumentsAreNeverFilesAndAbsolutePathsAreFiles) {
    ParseCommandLine({"-weird-name.rtf", "/tmp", "/p"});
    ASSERT_EQ(CmdLineFiles.size(), 1u);
    EXPECT_EQ(CmdLineFiles[0], Full("/tmp"));
    EXPECT_EQ(CmdLineSwitchText, " -weird-name.rtf /p");
}

TEST(CommandLine, StartModeFollowsFilesAndPrintSwitches) {
    // A print switch without a file gives mode 0, with a file mode 2; files without a print switch
    // give mode 1.
    ParseCommandLine({"-p"});
    EXPECT_EQ(StartMode, 0);
    ParseCommandLine({"-p", "a.rtf"});
    EXPECT_EQ(StartMode, 2);
    ParseCommandLine({"a.rtf", "b.rtf"});
    EXPECT_EQ(StartMode, 1);
    EXPECT_EQ(CmdLineFiles.size(), 2u);
}

TEST(CommandLine, PrintToTakesOnlyTheSecondArgumentAsWritten) {
    ParseCommandLine({"-pt", "some dir/../letter.rtf", "Office Printer", "driver"});
    ASSERT_EQ(CmdLineFiles.size(), 1u);
    // The path keeps its "dir/.." part, unlike files from an ordinary parse. The printer and
    // driver names reach neither the file list nor the switch text.
    EXPECT_EQ(CmdLineFiles[0], "some dir/../letter.rtf");
    EXPECT_TRUE(CmdLineSwitchText.empty());
    EXPECT_EQ(StartMode, 2);
}

TEST(CommandLine, PanelWidthAndStatusBarPanelsFollowTheScreen) {
    // The numbers are the screen width in physical pixels and the dpi. A wider logical screen adds
    // panel bits to a fixed base mask: none at 500, three at 1200, five at 1920.
    ParseCommandLine({}, 1920, 96);
    EXPECT_EQ(DefaultPanelWidth, 800);
    EXPECT_EQ(DefaultStatusBarPanels, 0x0007C075u | 0x2 | 0x8 | 0x200 | 0x800 | 0x1000);
    ParseCommandLine({}, 500, 96);
    EXPECT_EQ(DefaultPanelWidth, 300);
    EXPECT_EQ(DefaultStatusBarPanels, 0x0007C075u);
    // 2400 physical pixels at 192 dpi are 1200 logical ones: the first step only.
    ParseCommandLine({}, 2400, 192);
    EXPECT_EQ(DefaultStatusBarPanels, 0x0007C075u | 0x2 | 0x8 | 0x200);
}

} // namespace
} // namespace vel

TEST(CommandLine, ParsingBuildsTheCharacterTablesForTheSystemLanguage) {
    // The language is global, so it is saved here and put back at the end. EXPECT failures do not
    // leave the test, so the last line is still reached.
    const uint32_t saved = vel::UserDefaultLangId();
    vel::SetUserDefaultLangId(0x0C0A); // Spanish: inverted marks delimit words
    vel::ParseCommandLine({}, 1024, 96);
    EXPECT_TRUE(vel::WordDelimiters[' ']);
    EXPECT_TRUE(vel::WordDelimiters[191]);
    vel::SetUserDefaultLangId(0x0409);
    vel::ParseCommandLine({}, 1024, 96);
    EXPECT_FALSE(vel::WordDelimiters[191]);
    vel::SetUserDefaultLangId(saved);
}
