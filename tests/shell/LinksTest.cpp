// Following a link's target: addresses go to the desktop's opener, a document the program has
// open comes to the front, documents and pictures open in the program when the option asks
// for it, and any other file is asked about before the desktop gets its absolute path; what
// names nothing is said so, and nothing starts.

#include "shell/Links.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/DocDisp.h"
#include "shell/FieldCommands.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

using namespace vel::test;

// The bit of LoadSaveFlags that makes links to documents and pictures open in the program. The
// defaults set by the fixture leave it clear, so a test that needs it turns it on itself.
constexpr uint16_t kOpenLinksInPlace = 0x0100;

// Gives each test its own small folder of files, a fresh dispatcher, and recorders for message
// boxes, activated documents and opener calls, so that following a link leaves evidence without
// starting anything on the desktop.
class LinksTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before its first test, so the engine set-up is shared by the
    // tests while the constructor's work is repeated for each.
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
    }
    // The options are copied before SetDefaults overwrites them. Home is already built when the
    // body runs, so Folder can be derived from it, and From names a letter that is never written:
    // only its folder matters for resolving relative targets.
    LinksTest() : saved_(Options()) {
        OptionsHolder().SetDefaults(Options());
        SetMessageBoxService(&Box);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        GetDocDispatcher()->SetWindowHost(std::make_unique<TDocWindowHost>());
        Folder = Home.Root + "docs/";
        std::filesystem::create_directories(Folder + "sub");
        Write("sub/other.rtf", "{\\rtf1\\ansi Other\\par}");
        Write("notes.sh", "echo hi");
        Write("page.html", "<p>hi</p>");
        std::filesystem::copy_file(VELMORAN_TEST_DATA "/pictures/seed-rgb.png",
                                   Folder + "sub/picture.png");
        From = Folder + "letter.rtf";
    }
    // The dispatcher and the message box service are dropped in the body because members are
    // destroyed only after it: Box and Host are still alive while the documents go.
    ~LinksTest() override {
        SetDocDispatcher(nullptr);
        SetMessageBoxService(nullptr);
        Options() = saved_;
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk when this returns.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Folder + name, std::ios::binary) << text;
    }
    // Follows a link as if it stood in From. The opener only records what it is given and answers
    // with opens, so passing false plays a desktop that cannot start the target.
    bool Open(const std::string& target, bool opens = true) {
        return OpenLink(target, From, [&](const std::string& what) {
            Opened.push_back(what);
            return opens;
        });
    }
    TDocDispatcher& D() { return *GetDocDispatcher(); }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TRecordingEditorHost Host;
    std::string Folder, From;
    std::vector<std::string> Opened;

private:
    TOptions saved_;
};

TEST_F(LinksTest, WebAndMailAddressesGoToTheDesktop) {
    const struct {
        const char* Target;
        const char* Address;
    } cases[] = {
        {" www.example.com ", "http://www.example.com"},
        {"https://example.org/a?b=1#c", "https://example.org/a?b=1#c"},
        {"name@example.com", "mailto:name@example.com"},
        {"MAILTO:name@example.com", "MAILTO:name@example.com"},
    };
    for (const auto& c : cases) {
        Opened.clear();
        EXPECT_TRUE(Open(c.Target)) << c.Target;
        EXPECT_EQ(Opened, std::vector<std::string>{c.Address});
    }
    EXPECT_TRUE(Box.Asked.empty()) << "addresses are not asked about";
    // The browser could not be started: the address is shown.
    EXPECT_FALSE(Open("www.example.com", false));
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_NE(Box.Asked[0].Text.find("Error launching Web browser."), std::string::npos);
    EXPECT_NE(Box.Asked[0].Text.find("http://www.example.com"), std::string::npos);
}

TEST_F(LinksTest, ADocumentOpenInTheProgramComesToTheFront) {
    ASSERT_TRUE(D().OpenPath(Folder + "sub/other.rtf"));
    TDoc* other = D().GetDocument(0);
    for (const char* target : {"sub/other.rtf", "file://sub/other.rtf", "./sub/../sub/other.rtf"}) {
        Host.Activated.clear();
        EXPECT_TRUE(Open(target)) << target;
        EXPECT_EQ(Host.Activated, std::vector<TDoc*>{other}) << target;
    }
    // Still one document: following the link brought the open one forward instead of loading a
    // second copy.
    EXPECT_EQ(D().DocumentCount(), 1);
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(Box.Asked.empty());
}

TEST_F(LinksTest, DocumentsAndPicturesOpenInTheProgramWhenTheOptionAsks) {
    // Set on the shared options; the fixture's destructor puts the saved ones back.
    Options().LoadSave.LoadSaveFlags |= kOpenLinksInPlace;
    EXPECT_TRUE(Open("sub/other.rtf"));
    EXPECT_TRUE(Open("file://" + Folder + "sub/picture.png"));
    ASSERT_EQ(D().DocumentCount(), 2);
    EXPECT_EQ(D().GetDocument(0)->FileName, Folder + "sub/other.rtf");
    // The picture is not a document file, so it arrives as the single object of a new document.
    EXPECT_EQ(D().GetDocument(1)->Objects.size(), 1u) << "the picture's own document";
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(Box.Asked.empty());
}

TEST_F(LinksTest, OtherFilesAreAskedAboutBeforeTheDesktopGetsTheirPath) {
    // Without the option a document is one more file for the desktop.
    const struct {
        const char* Target;
        const char* Path; // under the folder
        bool Asked;
    } cases[] = {
        {"notes.sh", "notes.sh", true},
        {"sub/other.rtf", "sub/other.rtf", true},
        {"file://sub/%6Fther.rtf", "sub/other.rtf", true},
        {"sub/picture.png", "sub/picture.png", false},
        {"page.html", "page.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        Box.Asked.clear();
        Opened.clear();
        // Queued for the cases that are not asked about as well, where it stays unused. For those
        // the first Open already reaches the opener.
        Box.Answers = {mrNo};
        const bool opened = Open(c.Target);
        EXPECT_EQ(Box.Asked.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_FALSE(opened) << "No opens nothing";
            EXPECT_TRUE(Opened.empty());
            EXPECT_EQ(Box.Asked[0].OptionalIndex, kOpenFileLinkMessage);
            // rfind with position 0 matches only at the start, so this checks that the message
            // begins with the absolute path.
            EXPECT_EQ(Box.Asked[0].Text.rfind("Opening " + Folder + c.Path + "\r\rSome files", 0),
                      0u);
            Box.Answers = {mrYes};
            EXPECT_TRUE(Open(c.Target));
        } else {
            EXPECT_TRUE(opened);
        }
        // In the cases that are asked about, the refused first attempt recorded nothing, so the
        // single entry comes from the attempt answered with Yes.
        EXPECT_EQ(Opened, std::vector<std::string>{Folder + c.Path}) << "one absolute path";
    }
    EXPECT_EQ(D().DocumentCount(), 0);
}

TEST_F(LinksTest, WhatNamesNothingIsSaidSoAndStartsNothing) {
    // Missing files, unsupported schemes and text that looks like a command-line option all end in
    // the same single message, which quotes the target as it was written.
    for (const char* target : {"sub/missing.rtf", "javascript:alert(1)", "--help",
                               "smb://server/share", "run me.sh", "ftp://example.com/file"}) {
        Box.Asked.clear();
        EXPECT_FALSE(Open(target)) << target;
        ASSERT_EQ(Box.Asked.size(), 1u) << target;
        EXPECT_EQ(Box.Asked[0].Text,
                  std::string("Unable to open \"") + target +
                      "\".\rHyperlink might be associated with an obsolete file.");
    }
    EXPECT_FALSE(Open("   "));
    // An unnamed document has no folder: a relative path names nothing.
    EXPECT_EQ(LinkedFilePath("", "sub/other.rtf"), std::nullopt);
    EXPECT_EQ(LinkedFilePath(From, "sub"), Folder + "sub") << "a folder is something";
    EXPECT_TRUE(Opened.empty());
    // The desktop could not be started on a file that exists.
    Box.Asked.clear();
    // Left to the end because the opener is called here and records the path, which would spoil
    // the check above that nothing was opened. The message names the absolute path, not the link's
    // own text.
    EXPECT_FALSE(Open("page.html", false));
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text, "Unable to open \"" + Folder +
                                     "page.html\".\rHyperlink might be associated with an "
                                     "obsolete file.");
}

// A hyperlink field's location goes with a web address as its fragment, and to its bookmark
// in a document the program has open.
TEST_F(LinksTest, AHyperlinksLocationGoesWithIt) {
    auto opener = [&](const std::string& what) {
        Opened.push_back(what);
        return true;
    };
    TDoc doc;
    // The file name supplies the folder against which the relative target below is resolved.
    doc.FileName = From;
    EXPECT_TRUE(OpenHyperlinkTarget(doc, "https://example.com/a", u"part", opener));
    EXPECT_EQ(Opened, std::vector<std::string>{"https://example.com/a#part"});
    ASSERT_TRUE(D().OpenPath(Folder + "sub/other.rtf"));
    // No bookmark of that name exists in the document, yet following the link still succeeds and
    // brings the document forward. The opener's count stays at the one web address from before.
    EXPECT_TRUE(OpenHyperlinkTarget(doc, "sub/other.rtf", u"nowhere", opener));
    EXPECT_EQ(Host.Activated.size(), 1u);
    EXPECT_EQ(Opened.size(), 1u);
}

} // namespace
} // namespace vel
