#include "shell/UpdateCheck.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Writes a description file with `count` and the given releases (oldest first).
std::string WriteUpdateDescription(const std::string& name, const std::string& general,
                                   const std::vector<std::string>& versions) {
    const std::string file =
        (fs::temp_directory_path() / ("velupd-" + std::to_string(getpid()) + "-" + name + ".txt"))
            .string();
    std::ofstream out(file, std::ios::binary);
    out << "[General]\r\n" << general << "Update_URL=files/setup.tar.gz\r\n";
    for (size_t i = 0; i < versions.size(); ++i)
        out << "[Update_" << i + 1 << "]\r\nVersion=" << versions[i] << "\r\nRelease_Date=2026110"
            << i + 1 << "\r\nDetails=Changes of " << versions[i] << "||second line\r\n";
    return file;
}

struct TDescriptionCase {
    const char* Name;
    std::string General;
    std::vector<std::string> Versions;
    std::vector<std::string> Newer; // newest first
    bool BetaNewer;
    std::string BetaUrl;
};

TEST(UpdateCheck, DescriptionListsNewerReleasesNewestFirst) {
    const TDescriptionCase cases[] = {
        {"count0", "Update_Count=0\r\n", {"0.2"}, {}, false, ""},
        {"only3", "Update_Count=3\r\n", {"0.0.5", "0.1.0", "0.2"}, {"0.2"}, false, ""},
        {"two", "Update_Count=3\r\n", {"0.0.5", "0.1.1", "0.2"}, {"0.2", "0.1.1"}, false, ""},
        // Once one is newer, a later older one counts too (the file lists them in order).
        {"after", "Update_Count=2\r\n", {"0.3", "0.0.1"}, {"0.0.1", "0.3"}, false, ""},
        {"beta",
         "Update_Count=1\r\nBeta_Version=0.5\r\nBeta_URL=https://x.org/beta\r\n",
         {"0.1.0"},
         {},
         true,
         "https://x.org/beta"},
        {"betaSame", "Update_Count=0\r\nBeta_Version=0.1.0\r\n", {}, {}, false, ""},
        {"plainBetaUrl",
         "Update_Count=0\r\nBeta_Version=0.5\r\nBeta_URL=http://x.org/b\r\n",
         {},
         {},
         true,
         ""},
        // A huge count stops at the first missing section.
        {"huge", "Update_Count=2147483647\r\n", {"0.2", "0.3"}, {"0.3", "0.2"}, false, ""},
    };
    for (const TDescriptionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = WriteUpdateDescription(c.Name, c.General, c.Versions);
        const TUpdateDescription description = ReadUpdateDescription(file, "0.1.0");
        fs::remove(file);
        std::vector<std::string> newer;
        for (const TUpdateRelease& release : description.Newer)
            newer.push_back(release.Version);
        EXPECT_EQ(newer, c.Newer);
        EXPECT_EQ(description.BetaNewer, c.BetaNewer);
        EXPECT_EQ(description.BetaUrl, c.BetaUrl);
        EXPECT_EQ(description.UpdatePath, "files/setup.tar.gz");
    }
}

TEST(UpdateCheck, DetailsShowLineBreaksAndDates) {
    const std::string file =
        WriteUpdateDescription("details", "Update_Count=2\r\n", {"0.2", "0.3"});
    const TUpdateDescription description = ReadUpdateDescription(file, "0.1.0");
    fs::remove(file);
    EXPECT_EQ(UpdateDetailsText(description),
              "Version 0.3 (released on 2026-11-02)\r\n-------\r\nChanges of 0.3\r\nsecond "
              "line\r\n\r\n"
              "Version 0.2 (released on 2026-11-01)\r\n-------\r\nChanges of 0.2\r\nsecond "
              "line\r\n\r\n");
}

// Runs of "|" read from the left: each pair a line break, an odd one left as it is.
TEST(UpdateCheck, BarsBecomeLineBreaksPairByPair) {
    const std::string file =
        (fs::temp_directory_path() / ("velupd-" + std::to_string(getpid()) + "-bars.txt")).string();
    std::ofstream(file, std::ios::binary)
        << "[General]\r\nUpdate_Count=1\r\n[Update_1]\r\nVersion=0.2\r\nDetails=a|||b||||c|\r\n";
    const TUpdateDescription description = ReadUpdateDescription(file, "0.1.0");
    fs::remove(file);
    ASSERT_EQ(description.Newer.size(), 1u);
    EXPECT_EQ(description.Newer[0].Details, "a\r\n|b\r\n\r\nc|");
}

// The package is stored under the last part of its path, and only when that is a plain
// file name: "pkg/.." would make it the temporary folder's parent.
TEST(UpdateCheck, ThePackageNameIsAPlainFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"setup.tar.gz", "setup.tar.gz"},
        {"files/setup.tar.gz", "setup.tar.gz"},
        {"files\\setup.tar.gz", "setup.tar.gz"},
        {"pkg/..", ""},
        {"pkg/.", ""},
        {"..", ""},
        {"pkg/", ""},
        {"", ""},
        {"pkg/set\nup", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(UpdatePackageName(path), name) << path;
}

TEST(UpdateCheck, SectionsStopAtAThousand) {
    std::vector<std::string> versions(1005, "0.9");
    const std::string file = WriteUpdateDescription("many", "Update_Count=5000\r\n", versions);
    const TUpdateDescription description = ReadUpdateDescription(file, "0.1.0");
    fs::remove(file);
    EXPECT_EQ(description.Newer.size(), 1000u);
}

TEST(UpdateCheck, MonthlyReminderCountsRealDaysAcrossNewYear) {
    struct TDueCase {
        int32_t Last, Today;
        bool Due;
    };
    const int32_t dec20 = CivilDayNumber(2026, 12, 20);
    const TDueCase cases[] = {
        {dec20, CivilDayNumber(2027, 1, 19), true},  // 30 days, though the old stamps gave 23
        {dec20, CivilDayNumber(2027, 1, 18), false}, // 29 days
        {CivilDayNumber(2027, 2, 27), CivilDayNumber(2027, 3, 29), true},
        // An old-style stamp (or a fresh installation's default) is later than any day
        // number: it counts as today.
        {2026 * 365 + 12 * 31 + 20, CivilDayNumber(2027, 1, 19), false},
    };
    for (const TDueCase& c : cases) {
        SCOPED_TRACE(c.Today);
        EXPECT_EQ(IsUpdateCheckDue(true, c.Last, c.Today), c.Due);
        EXPECT_FALSE(IsUpdateCheckDue(false, c.Last, c.Today));
    }
    EXPECT_EQ(CivilDayNumber(2027, 1, 1) - CivilDayNumber(2026, 12, 31), 1);
}

} // namespace
} // namespace vel
