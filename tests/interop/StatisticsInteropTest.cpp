// LibreOffice, a real peer, counts the words and characters of the same prose: each fixture
// is written as RTF, read by both, and Writer's document statistics (read through its Python
// bridge) are compared with ours. Where the two programs count by different rules the
// fixture names the rule and the figures each gives. (Runs of spaces are left out: Writer's
// RTF import turns them into other space characters.)

#include "core/CharTables.h"
#include "engine/model/DocumentStatistics.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SaveTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

// Opens each file in a headless LibreOffice and writes one line a file: name, words,
// characters with spaces, characters without. Exits with 3 when the bridge is missing.
constexpr const char* kWriterStatisticsScript = R"PY(
import os, subprocess, sys, time
try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:
    sys.exit(3)

profile, result = sys.argv[1], sys.argv[2]
pipe = "velmoran_statistics_%d" % os.getpid()
office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                           "--invisible", "--norestore", "--nologo",
                           "--accept=pipe,name=%s;urp;" % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    context = None
    for _ in range(1200):
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except NoConnectException:
            time.sleep(0.1)
    if context is None:
        sys.exit("LibreOffice did not answer")
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                               context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    with open(result, "w") as out:
        for path in sys.argv[3:]:
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (hidden,))
            words = doc.getPropertyValue("WordCount")
            stats = {v.Name: v.Value for v in doc.getDocumentProperties().DocumentStatistics}
            out.write("%s\t%d\t%d\t%d\n" % (os.path.basename(path), words,
                                            stats["CharacterCount"],
                                            stats["NonWhitespaceCharacterCount"]))
            doc.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass
finally:
    try:
        office.wait(timeout=60)
    except subprocess.TimeoutExpired:
        office.kill()
)PY";

// One program's figures for one fixture. Both sides use this type, so a single comparison covers
// all three counts.
struct TStatisticsCounts {
    int32_t Words = 0, With = 0, Without = 0;
    // Compares the three members in turn; EXPECT_EQ needs it.
    bool operator==(const TStatisticsCounts&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints the figures in words when
// a comparison fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const TStatisticsCounts& c) {
    return out << c.Words << " words, " << c.With << " characters with spaces, " << c.Without
               << " without";
}

// The name labels failures and, with blanks turned into dashes, becomes the file name and the key
// of both result maps, so two fixtures must not share one.
struct TStatisticsFixture {
    const char* name;
    const char* body; // RTF paragraphs
    // Where our rules differ from Writer's: the rule, and the figures each program gives.
    // Empty: both count alike.
    const char* difference;
    // Read only when difference is not empty; the rows that leave these at zero are compared
    // program against program instead.
    TStatisticsCounts writer, ours;
};

// In the tab row, "one" and "two" make 6 characters, and Writer's 7 adds the tab. In the hyphens
// row Writer sees 4 words, while ours are 8: A, well, known, state, of, the, art, design. In the
// numbers row our 16 are Writer's 12 plus one for 3.14, two for 1,000,000 and one for 12:30.
const TStatisticsFixture kStatisticsFixtures[] = {
    {"plain",
     "\\pard The quick brown fox jumps over the lazy dog. Then it ran into the woods, where "
     "nobody saw it again.\\par\\pard A second paragraph follows the first one.\\par",
     "",
     {},
     {}},
    {"punctuation",
     "\\pard \"Don't go,\" she said; it's late (nearly midnight). Why? Because!\\par"
     "\\pard Lists: apples, pears, and plums.\\par",
     "",
     {},
     {}},
    {"accents",
     "\\pard Caf\\'e9 au lait, na\\'efve r\\'e9sum\\'e9s and a fa\\'e7ade.\\par",
     "",
     {},
     {}},
    {"empty paragraph", "\\pard One.\\par\\pard\\par\\pard After.\\par", "", {}, {}},
    {"dashes",
     "\\pard It was 1999\\emdash a fine year. Pages 10\\endash 12 are missing.\\par",
     "",
     {},
     {}},
    {"tab",
     "\\pard one\\tab two\\par",
     "a tab is a character with spaces in Writer, no character here",
     {2, 7, 6},
     {2, 6, 6}},
    {"no-break space",
     "\\pard and\\~a no-break space\\par",
     "words joined by a no-break space are one word in Writer, two here",
     {4, 20, 17},
     {5, 20, 17}},
    {"hyphens",
     "\\pard A well-known, state-of-the-art design.\\par",
     "a hyphenated compound is one word in Writer; here the hyphen ends a word, as Ctrl+Right "
     "stops at it",
     {4, 38, 35},
     {8, 38, 35}},
    {"numbers",
     "\\pard Pi is 3.14 and a million is 1,000,000; we met at 12:30.\\par",
     "a number with separators is one word in Writer; here each separator ends a word",
     {12, 55, 44},
     {16, 55, 44}},
};

class StatisticsInterop : public RtfReaderTest {
protected:
    // This function hides the base class's one, and GoogleTest calls only this, so the base setup
    // has to be called by hand.
    static void SetUpTestSuite() {
        RtfReaderTest::SetUpTestSuite();
        BuildCharacterTables();
    }
    // Wraps the paragraphs in a complete RTF group. Code page 1252 is what makes \'e9 in a body
    // read as an accented e, and the newline after \fs24 ends that control word without adding
    // text.
    static std::string Rtf(const char* body) {
        return std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New "
                           "Roman;}}\\f0\\fs24\n") +
               body + "}";
    }
};

// The result file is read back with >>, which stops at blanks, so a blank in a name would push
// part of it into the word count. "empty paragraph" becomes "empty-paragraph.rtf".
std::string StatisticsFixtureFile(const TStatisticsFixture& f) {
    std::string name = f.name;
    for (char& c : name)
        if (c == ' ') c = '-';
    return name + ".rtf";
}

// Tests the path as given, without searching PATH.
bool IsExecutableFile(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

} // namespace

TEST_F(StatisticsInterop, WordsAndCharactersAsLibreOfficeCountsThem) {
    // The system's Python carries LibreOffice's bridge (python3-uno).
    const std::string python = "/usr/bin/python3";
    // Only the two programs can be checked up front; whether Python has the bridge is known once
    // the script has run and returned its exit code.
    if (!IsExecutableFile("/usr/bin/soffice") || !IsExecutableFile(python))
        GTEST_SKIP() << "LibreOffice or the system's Python is not installed";
    // The process id keeps test runs going on at the same time from sharing a folder or a
    // LibreOffice profile.
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("statistics-" + std::to_string(getpid()));
    // Process ids come round again, so a folder left by an earlier run may bear the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "statistics.py").string();
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(script) << kWriterStatisticsScript;

    // The order is the script's own: its first argument is the profile, the second the result
    // file, and all that follow are documents. The loop below must therefore append the paths
    // after these.
    std::vector<std::string> arguments = {script, (folder / "profile").string(),
                                          (folder / "result.txt").string()};
    // Keyed by file name, because the script writes the base name of each path as the first field
    // of its line.
    std::map<std::string, TStatisticsCounts> ours;
    for (const TStatisticsFixture& f : kStatisticsFixtures) {
        const std::string rtf = Rtf(f.body);
        const std::string path = (folder / StatisticsFixtureFile(f)).string();
        std::ofstream(path, std::ios::binary) << rtf;
        arguments.push_back(path);
        // Our side parses the very string just written to the file, so both programs count the
        // same RTF.
        auto doc = Read(rtf);
        TDocStatistics s;
        doc->ComputeStatistics(s);
        ours[StatisticsFixtureFile(f)] = {s.Words, s.CharsWithSpaces, s.CharsWithoutSpaces};
    }
    // The program runs as a child process; waitpid holds the test until it has ended, and only
    // then is the result file complete.
    int pid = 0;
    ASSERT_TRUE(StartProgram(python, arguments, {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    // Has to come before the check for exit code 0, or a machine without the bridge would fail the
    // test instead of skipping it.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "LibreOffice's Python bridge (python3-uno) is not installed";
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a child
    // ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::map<std::string, TStatisticsCounts> writer;
    std::istringstream lines(ReadFileBytes(folder / "result.txt"));
    // A line such as "tab.rtf", 2, 7, 6, parted by tabs, gives the name, then the words, then the
    // characters with and without spaces.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        TStatisticsCounts c;
        fields >> name >> c.Words >> c.With >> c.Without;
        writer[name] = c;
    }
    for (const TStatisticsFixture& f : kStatisticsFixtures) {
        const std::string name = StatisticsFixtureFile(f);
        SCOPED_TRACE(f.name);
        // Checked before the lookups below, since operator[] on a missing name would insert zero
        // counts and hide that Writer gave no line for it.
        ASSERT_TRUE(writer.count(name)) << "Writer gave no figures";
        // An empty difference means the two programs must agree, whatever the figures are.
        if (*f.difference == 0) {
            EXPECT_EQ(ours[name], writer[name]);
        } else {
            // Each program is held to its own figures, so a change of counting rule on either side
            // shows, and the message names the rule.
            EXPECT_EQ(writer[name], f.writer) << f.difference;
            EXPECT_EQ(ours[name], f.ours) << f.difference;
        }
    }
    // Reached after failed EXPECT checks too; a failed ASSERT or a skip returns earlier and leaves
    // the folder in place.
    std::filesystem::remove_all(folder);
}
