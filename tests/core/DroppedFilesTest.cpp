#include "core/DroppedFiles.h"

#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

std::string DroppedFileText(const std::string& path) {
    return ReadFileOrEmpty(path);
}

// Links stand for their targets in every mode; a link that leads nowhere and an empty name
// are left out; only files inserted at the caret turn an internet shortcut into its address.
TEST(DroppedFiles, LinksAndInternetShortcutsGiveTheFilesTheyStandFor) {
    test::TScratchHome home;
    const std::string docs = home.Root + "docs/";
    test::Touch(docs + "letter.rtf", "{\\rtf1 x}");
    test::Touch(docs + "Site.URL", "[InternetShortcut]\r\nURL=https://example.org/page\r\n");
    fs::create_symlink(docs + "letter.rtf", docs + "link.lnk");
    fs::create_symlink(docs + "link.lnk", docs + "chain");  // a link to a link
    fs::create_symlink(docs + "gone.rtf", docs + "dangling"); // leads nowhere
    const std::vector<std::string> dropped{docs + "link.lnk", "", docs + "dangling",
                                           docs + "chain", docs + "Site.URL"};

    const std::vector<std::string> opened = GetDroppedFileNames(dropped, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{docs + "letter.rtf", docs + "letter.rtf",
                                                docs + "Site.URL"}));

    const std::vector<std::string> inserted = GetDroppedFileNames(dropped, 1);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[0], docs + "letter.rtf");
    EXPECT_NE(inserted[2], docs + "Site.URL");
    EXPECT_EQ(DroppedFileText(inserted[2]), "https://example.org/page");
    EXPECT_EQ(inserted[2].find(home.Root + "tmp/"), 0u) << "a temporary file";
}

} // namespace
} // namespace vel
