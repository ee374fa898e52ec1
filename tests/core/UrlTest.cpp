/*
 * Checks how addresses are split, joined and resolved against a base, how desktop shortcuts are
 * written and internet shortcuts read, and how an integer array is filled. ParseUrl yields
 * components, ComposeUrl joins them again, and ResolveUrl returns the finished text while
 * optionally handing out the components too. The shortcut tests work on real files inside a
 * temporary folder that is made for each test and deleted after it.
 */
#include "core/Url.h"
#include "core/IntArrays.h"
#include "core/Shortcut.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vel {
namespace {

// One link with the parts expected after resolving. Path has no leading slash unless it is the
// root alone, and Text is the whole address put together again.
struct TResolveCase {
    const char* Link;
    const char* Path;
    const char* Parameters;
    const char* Query;
    const char* Fragment;
    const char* Text;
};

TEST(Url, RelativeLinksResolveAgainstTheBase) {
    const char* base = "http://a/b/c/d;p?q";
    const TResolveCase cases[] = {
        {"g", "b/c/g", "", "", "", "http://a/b/c/g"},
        {"./g", "b/c/g", "", "", "", "http://a/b/c/g"},
        {"g/", "b/c/g/", "", "", "", "http://a/b/c/g/"},
        {"/g", "g", "", "", "", "http://a/g"},
        {"?y", "b/c/d", "p", "y", "", "http://a/b/c/d;p?y"},
        {"g?y", "b/c/g", "", "y", "", "http://a/b/c/g?y"},
        {"#s", "b/c/d", "p", "q", "s", "http://a/b/c/d;p?q#s"},
        {"../g", "b/g", "", "", "", "http://a/b/g"},
        {"../..", "/", "", "", "", "http://a/"},
        {"g;x", "b/c/g", "x", "", "", "http://a/b/c/g;x"},
        {"..", "b/", "", "", "", "http://a/b/"},
        {"g/../h/./i", "b/c/h/i", "", "", "", "http://a/b/c/h/i"},
        {"../../../g", "g", "", "", "", "http://a/g"},
    };
    for (const TResolveCase& c : cases) {
        SCOPED_TRACE(c.Link);
        // Fresh for each link, so no part can be left over from the case before.
        TURLComponents url;
        EXPECT_EQ(ResolveUrl(base, c.Link, url), c.Text);
        EXPECT_EQ(url.Scheme, "http");
        EXPECT_EQ(url.Host, "a");
        EXPECT_EQ(url.Path, c.Path);
        EXPECT_EQ(url.Parameters, c.Parameters);
        EXPECT_EQ(url.Query, c.Query);
        EXPECT_EQ(url.Fragment, c.Fragment);
    }
}

TEST(Url, EmptySidesAndLinksWithASchemeStandAsTheyAre) {
    // Blanks around a link are trimmed, and a link of blanks alone yields the base. A link with
    // its own scheme is returned as written, capitals included, while one starting with "//"
    // borrows only the scheme.
    EXPECT_EQ(ResolveUrl("", " g.htm "), "g.htm");
    EXPECT_EQ(ResolveUrl("http://a/b", "  "), "http://a/b");
    EXPECT_EQ(ResolveUrl("http://a/b", "HTTPS://x/y"), "HTTPS://x/y");
    EXPECT_EQ(ResolveUrl("http://a/b", "//other/z"), "http://other/z");
    // A relative base stays relative.
    EXPECT_EQ(ResolveUrl("docs/a.htm", "pics/b.png"), "docs/pics/b.png");
}

TEST(Url, ParseSplitsDrivesFileUrlsAndWebAddresses) {
    // A drive letter is taken for a scheme, and the path keeps its backslashes.
    TURLComponents drive = ParseUrl("C:\\docs\\a.htm");
    EXPECT_EQ(drive.Scheme, "C");
    EXPECT_EQ(drive.Path, "\\docs\\a.htm");
    EXPECT_FALSE(drive.AbsolutePath);

    // The scheme is lowered to "file". After the three slashes "C:" lands in Host, so code that
    // wants the full local path has to join Host and Path.
    TURLComponents file = ParseUrl("FILE:///C:/x");
    EXPECT_EQ(file.Scheme, "file");
    EXPECT_TRUE(file.FileScheme);
    EXPECT_EQ(file.Host, "C:");
    EXPECT_EQ(file.Path, "x");
    EXPECT_TRUE(file.AbsolutePath);

    TURLComponents web = ParseUrl("  https://host.org/a/b.htm;v?k=1#top ");
    EXPECT_EQ(web.Scheme, "https");
    EXPECT_EQ(web.Host, "host.org");
    EXPECT_EQ(web.Path, "a/b.htm");
    EXPECT_EQ(web.Parameters, "v");
    EXPECT_EQ(web.Query, "k=1");
    EXPECT_EQ(web.Fragment, "top");
    // The parts hold no separators; composing puts back "://", "/", ";", "?" and "#".
    EXPECT_EQ(ComposeUrl(web), "https://host.org/a/b.htm;v?k=1#top");

    TURLComponents plain = ParseUrl("notes/readme.txt");
    EXPECT_TRUE(plain.Scheme.empty());
    EXPECT_EQ(plain.Path, "notes/readme.txt");
}

TEST(Url, HttpPrefixOnlyWhereNoSchemeOrWww) {
    EXPECT_EQ(AddHttpPrefix("example.org"), "http://example.org");
    EXPECT_EQ(AddHttpPrefix("www.example.org"), "www.example.org");
    EXPECT_EQ(AddHttpPrefix("FTP://x.org"), "FTP://x.org");
    // "mailto:" counts as a scheme without any slashes, whereas the bare word "http" has no colon
    // and is treated as a host name.
    EXPECT_EQ(AddHttpPrefix("mailto:a@b.org"), "mailto:a@b.org");
    EXPECT_EQ(AddHttpPrefix("http"), "http://http");
}

class ShortcutFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place and creates the folder, so it needs a
        // writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "velurlXXXXXX").string();
        Root = std::string(mkdtemp(pattern.data())) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(Root); }
    static std::string ReadAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string Root;
};

TEST_F(ShortcutFolder, ShortcutIsADesktopEntryWithQuotedArguments) {
    EXPECT_TRUE(IsShortcutFile("a/Velmoran.DESKTOP"));
    EXPECT_TRUE(IsShortcutFile("x.desktop"));
    EXPECT_FALSE(IsShortcutFile("x.lnk"));
    EXPECT_FALSE(IsShortcutFile("desktop"));

    const std::string link = Root + "Velmoran.desktop";
    // Leaves an older file in the way, which the shortcut has to replace. The temporary stream
    // closes at the end of this statement, before CreateShortcut runs.
    std::ofstream(link) << "old";
    // In an Exec line a percent sign starts a field code, so "100%" has to be written "100%%".
    // Only arguments that need quotes get them: "-sd" stays bare.
    ASSERT_TRUE(CreateShortcut(link, "/media/usb/My Apps/velmoran", {"-sd", "100%", "a\"b$"},
                               "/media/usb", "The word processor"));
    const std::string entry = ReadAll(link);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // The name shown is the file name without its extension.
    EXPECT_NE(entry.find("Name=Velmoran\n"), std::string::npos);
    EXPECT_NE(entry.find("Comment=The word processor\n"), std::string::npos);
    EXPECT_NE(entry.find("Path=/media/usb\n"), std::string::npos);
    // Quotes and "\$" inside them; the value's own backslashes doubled.
    EXPECT_NE(entry.find("Exec=\"/media/usb/My Apps/velmoran\" -sd 100%% \"a\\\\\"b\\\\$\"\n"),
              std::string::npos)
        << entry;
    EXPECT_FALSE(std::filesystem::exists(link + ".new"));
    // A missing folder is not created; the call fails instead.
    EXPECT_FALSE(CreateShortcut(Root + "missing/x.desktop", "/bin/true", {}, ""));
}

TEST_F(ShortcutFolder, InternetShortcutGivesTheFirstUrlLine) {
    const std::string file = Root + "site.url";
    std::ofstream(file) << "[InternetShortcut]\r\nIDList=\r\nURL=https://example.org/a\r\n"
                        << "URL=https://second.org\r\n";
    EXPECT_EQ(ReadInternetShortcut(file), "https://example.org/a");
    EXPECT_EQ(ReadInternetShortcut(Root + "none.url"), "");
    // With text passed in, no file is needed. Text without a URL line is itself taken as the
    // address.
    EXPECT_EQ(ReadInternetShortcut("", std::string_view("a\nURL=x.org\n")), "x.org");
    EXPECT_EQ(ReadInternetShortcut("", std::string_view("no link here")), "no link here");
}

TEST(IntArrays, FillIntsSetsEveryElement) {
    std::array<int32_t, 5> values{1, 2, 3, 4, 5};
    // Fills four of five elements, so the last one shows that the count is respected.
    FillInts(values.data(), 4, -7);
    EXPECT_EQ(values, (std::array<int32_t, 5>{-7, -7, -7, -7, 5}));
}

} // namespace
} // namespace vel
