// Document projects in a scratch home: opening a project (bare names from its folder, the
// portable "%" form, the active mark, the 100-line limit, refused closes), files that are no
// project, and writing back only when something changed.

#include "shell/Projects.h"

#include "core/ConstTables.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "engine/model/Document.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/LayoutFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

// Each test writes a project file into a scratch folder, opens it through a dispatcher and checks
// the documents, current project or activations that result. The current project, active document,
// close query and message box service live outside the fixture, so it sets or clears them around
// each test. The line-limit test swaps in a dispatcher subclass that only notes the requested
// paths, so its listed files need not exist.
class TRecordingHost : public TDocWindowHost {
public:
    void ActivateWindow(TDoc& doc) override { Activated.push_back(doc.FileName); }
    std::vector<std::string> Activated;
};

// Records the documents a project asks for instead of loading them.
class TCountingDispatcher : public TDocDispatcher {
public:
    bool OpenPath(const std::string& path) override {
        // The project file itself goes to the base class, which comes back through this override
        // for the documents it lists.
        if (IsDocumentProjectFile(path)) return TDocDispatcher::OpenPath(path);
        Opened.push_back(path);
        // Reporting failure does not end the project's run: the line-limit test still counts 100
        // requests.
        return false;
    }
    std::vector<std::string> Opened;
};

class ProjectsTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        SetCurrentProject(nullptr);
        SetMessageBoxService(&boxes);
        auto recording = std::make_unique<TRecordingHost>();
        // The dispatcher takes ownership on the next line, so the raw pointer for the later checks
        // is taken first.
        host = recording.get();
        dispatcher.SetWindowHost(std::move(recording));
        docs = home.Root + "docs/";
    }
    void TearDown() override {
        SetCurrentProject(nullptr);
        SetDocumentCloseQuery({});
        SetActiveDocument(nullptr);
        // The service points at a fixture member, which is destroyed soon after this.
        SetMessageBoxService(nullptr);
    }
    std::string Rtf(const std::string& path, const std::string& text) {
        Touch(path, "{\\rtf1\\ansi " + text + "\\par}");
        return path;
    }

    TScratchHome home;
    TRecordingMessageBox boxes;
    TDocDispatcher dispatcher;
    TRecordingHost* host = nullptr;
    std::string docs;
};

TEST_F(ProjectsTest, OpeningAProjectOpensItsDocumentsAndActivatesTheMarkedOne) {
    const std::string a = Rtf(docs + "a.rtf", "first");
    const std::string b = Rtf(GetDataFolder(4) + "b.rtf", "second");
    ASSERT_EQ(EncodePortablePath(b), "%b.rtf");
    // Three lines give two documents: the blank one is skipped, and the star comes before the
    // portable path, not inside it.
    Touch(docs + "work.vdpr", "a.rtf\r\n\r\n*%b.rtf");
    ASSERT_TRUE(dispatcher.OpenPath(docs + "work.vdpr"));
    ASSERT_EQ(dispatcher.DocumentCount(), 2);
    EXPECT_EQ(dispatcher.GetDocument(0)->FileName, a);
    EXPECT_EQ(dispatcher.GetDocument(1)->FileName, b);
    ASSERT_TRUE(CurrentProject());
    EXPECT_EQ(CurrentProject()->Path, docs + "work.vdpr");
    ASSERT_FALSE(host->Activated.empty());
    EXPECT_EQ(host->Activated.back(), b);

    // The same project again does nothing.
    EXPECT_FALSE(dispatcher.OpenPath(docs + "work.vdpr"));
    EXPECT_EQ(dispatcher.DocumentCount(), 2);
}

TEST_F(ProjectsTest, SavingAnUnchangedProjectLeavesTheFileAlone) {
    const std::string a = Rtf(docs + "a.rtf", "first");
    const std::string project = docs + "work.vdpr";
    Touch(project, "*" + a);
    ASSERT_TRUE(dispatcher.OpenPath(project));
    // The star is written for the active document, so a.rtf must be active for the new text to
    // equal the file's.
    SetActiveDocument(dispatcher.GetDocument(0));
    // A stamp one hour back makes a rewrite visible, however quickly it follows.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(project, stamp);
    ASSERT_TRUE(WriteCurrentProject(dispatcher));
    EXPECT_EQ(std::filesystem::last_write_time(project), stamp);

    const std::string b = Rtf(docs + "b.rtf", "second");
    ASSERT_TRUE(dispatcher.OpenPath(b));
    ASSERT_TRUE(WriteCurrentProject(dispatcher));
    // The added document is written with its full path, after a line break and with none at the
    // end; the star stays with a.rtf, still the active document.
    EXPECT_EQ(ReadWholeFile(project), "*" + a + "\r\n" + b);
}

TEST_F(ProjectsTest, FilesWithControlCharactersAreNoProjects) {
    const std::string a = Rtf(docs + "a.rtf", "first");
    // The listed document exists, so the trailing tab alone makes the file no project.
    Touch(docs + "tab.vdpr", a + "\t");
    EXPECT_FALSE(dispatcher.OpenPath(docs + "tab.vdpr"));
    EXPECT_EQ(dispatcher.DocumentCount(), 0);
    EXPECT_FALSE(CurrentProject());
    EXPECT_TRUE(boxes.Asked.empty());
}

TEST_F(ProjectsTest, OnlyTheFirstHundredLinesAreOpened) {
    TCountingDispatcher counting;
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += (i ? "\r\n" : "") + docs + "d" + std::to_string(i) + ".rtf";
    Touch(docs + "big.vdpr", text);
    counting.OpenPath(docs + "big.vdpr");
    // Names count from 0, so the hundredth and last request is d99, and d100 to d149 are dropped.
    ASSERT_EQ(counting.Opened.size(), 100u);
    EXPECT_EQ(counting.Opened.back(), docs + "d99.rtf");
}

TEST_F(ProjectsTest, ADocumentThatRefusesToCloseKeepsTheOldState) {
    const std::string open = Rtf(docs + "open.rtf", "kept");
    ASSERT_TRUE(dispatcher.OpenPath(open));
    Rtf(docs + "a.rtf", "first");
    Touch(docs + "work.vdpr", "a.rtf");
    SetDocumentCloseQuery([](TDoc&) { return false; });
    // The refusal comes before anything changes: a.rtf is not added and no project becomes
    // current.
    EXPECT_FALSE(dispatcher.OpenPath(docs + "work.vdpr"));
    ASSERT_EQ(dispatcher.DocumentCount(), 1);
    EXPECT_EQ(dispatcher.GetDocument(0)->FileName, open);
    EXPECT_FALSE(CurrentProject());
}

} // namespace
} // namespace vel::test
