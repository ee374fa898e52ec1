/*
 * Checks what happens to an open document when an exception reaches the program's top level: how
 * the emergency copy is named and written, when the user is asked, and whether the document is
 * closed. The cases call the naming, copying and handling functions directly, with real files in a
 * scratch home, scripted message boxes and a window that counts calls. The fixture fills
 * process-wide slots (message box, dispatcher, shell managers) before each case and empties them
 * afterwards. A case must set its save switch before adding a document, because the format is
 * chosen at that moment.
 */
#include "shell/EmergencySave.h"

#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Perform.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommands.h"
#include "shell/ShellManagers.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace vel {
namespace {

using namespace vel::test;

// Counts the calls instead of touching a real window, so a case can check that one handled failure
// minimises once and restores once. Assigning a new object sets both counts back to zero.
class TRecordingWindow : public TFailureWindow {
public:
    int Minimised = 0, Restored = 0;
    void MinimiseForFailure() override { ++Minimised; }
    void RestoreAfterFailure() override { ++Restored; }
};

// Hidden documents in the dispatcher's list, saved for real, and a documents folder in a
// scratch home. A document in a format without a writer (Word 97-2003) cannot be saved; the
// safe copy is a slot the cases switch on and off.
class EmergencySaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
        CreateSharedManagers();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    // Runs before each case. The dispatcher starts without documents, and AddDocument relies on it
    // being in place.
    void SetUp() override {
        SetMessageBoxService(&Box);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        Documents = Home.Root + "home/Documents/";
        // Reads SafeCopyWorks when it is called, so a case may switch it after SetUp. It captures
        // the fixture, which is why TearDown has to replace the slot before the fixture is gone.
        ShellManagers().WriteSafeCopy = [this](TDoc&) {
            ++SafeCopies;
            return SafeCopyWorks;
        };
    }
    void TearDown() override {
        // Closes operations that a case left open, for instance after a failed ASSERT. This has to
        // come before the dispatcher is dropped, since the dispatcher owns the document that Doc
        // points to.
        while (SensitiveOperationDepth() > 0 && Doc)
            Doc->EndSensitiveOperation();
        SetDocDispatcher(nullptr);
        // A default object drops every callback the case put in, including those that capture its
        // local variables by reference.
        ShellManagers() = TShellManagers();
        SetMessageBoxService(nullptr);
        FailureBeingHandled = false;
    }

    // The dispatcher takes ownership and Doc only borrows the pointer, so a case whose document
    // gets closed must set Doc to null. Changing SaveWorks after this call has no effect on a
    // document already added.
    TDoc* AddDocument(const std::string& fileName) {
        Doc = GetDocDispatcher()->AddDocument(std::make_unique<TDoc>());
        Doc->FileName = fileName;
        Doc->FormatCode = SaveWorks ? 0 : 3; // ODT has no writer
        return Doc;
    }

    TScratchHome Home;
    std::string Documents;
    TRecordingMessageBox Box;
    TRecordingWindow Window;
    TDoc* Doc = nullptr;
    bool SaveWorks = true, SafeCopyWorks = true; // RTF, or a format that cannot be written
    int SafeCopies = 0;
};

TEST_F(EmergencySaveTest, CopyNamesAreFreeNamesBesideTheDocumentOrInTheDocumentsFolder) {
    // The plain name and number 2 are both occupied, so the search for a free name has to go on to
    // "(3)".
    WriteFileAtomic(Documents + "Taken_Emergency saving.rtf", "x");
    WriteFileAtomic(Documents + "Taken_Emergency saving (2).rtf", "x");
    // If the extension were looked for in the whole path, "v1.0/notes" would be cut at the
    // folder's dot and the suffix would land inside the folder name.
    std::filesystem::create_directories(Documents + "v1.0");
    struct Case {
        std::string fileName;
        int32_t format;
        std::string expected;
    } cases[] = {
        {Documents + "Letter.rtf", 0, Documents + "Letter_Emergency saving.rtf"},
        {Documents + "Taken.rtf", 0, Documents + "Taken_Emergency saving (3).rtf"},
        {Documents + "README", 0, Documents + "README_Emergency saving"},
        // A dot in a folder is no extension.
        {Documents + "v1.0/notes", 0, Documents + "v1.0/notes_Emergency saving"},
        // Never saved: the documents folder, with the extension of its format.
        {"", 2, Documents + "Untitled_Emergency saving.docx"},
    };
    for (const Case& c : cases) {
        // The name depends only on FileName, FormatCode and the folder passed in, so this document
        // need not be in the dispatcher. README shows that a saved name without an extension gets
        // none from its format; only the empty name does.
        TDoc doc;
        doc.FileName = c.fileName;
        doc.FormatCode = c.format;
        EXPECT_EQ(EmergencyCopyName(doc, Documents), c.expected) << c.fileName;
    }
}

TEST_F(EmergencySaveTest, CopyNeverReplacesAFileAndAFailedCopyLeavesNothing) {
    TDoc* doc = AddDocument(Documents + "Report.rtf");
    WriteFileAtomic(Documents + "Report_Emergency saving.rtf", "earlier copy");
    std::string written;
    ASSERT_TRUE(WriteEmergencyCopy(*doc, Documents, written));
    EXPECT_EQ(written, Documents + "Report_Emergency saving (2).rtf");
    EXPECT_EQ(ReadWholeFile(Documents + "Report_Emergency saving.rtf"), "earlier copy");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test for the RTF signature.
    EXPECT_EQ(ReadWholeFile(written).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(doc->FileName, written);

    // The successful copy renamed the document, so the original name is put back. The plain name
    // and "(2)" now exist, which makes "(3)" the name a second copy would take and the one to look
    // for below.
    doc->FileName = Documents + "Report.rtf";
    doc->FormatCode = 3; // ODT: no writer
    EXPECT_FALSE(WriteEmergencyCopy(*doc, Documents, written));
    // The variable still held the path of the first copy, so a failure must clear it and not
    // merely leave it alone.
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(std::filesystem::exists(Documents + "Report_Emergency saving (3).rtf"));
}

TEST_F(EmergencySaveTest, OutsideASensitiveOperationTheExceptionIsOnlyShown) {
    TDoc* doc = AddDocument(Documents + "Open.rtf");
    // Modified on purpose: even unsaved text leads to no question here, because no sensitive
    // operation is open.
    doc->Modified = 1;
    HandleApplicationException("boom", Window);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text, "Exception:\rboom");
    EXPECT_EQ(GetDocDispatcher()->DocumentCount(), 1);
    EXPECT_EQ(Window.Minimised, 0);
}

// A failure inside a sensitive operation closes the document, unless its text would be lost.
TEST_F(EmergencySaveTest, FailureInsideASensitiveOperation) {
    struct Case {
        const char* name;
        bool modified, history;
        // The reply to the question about saving. Where no question is asked, the first box is
        // also the last one, and this reply goes unused.
        uint16_t answer;
        bool saveWorks, safeCopyWorks;
        bool closed;
        bool copyWritten;
        const char* lastMessage; // the start of the last box's text
    } cases[] = {
        {"copy written", true, false, mrYes, true, true, true, true,
         "Document \"%DOC\" was modified"},
        {"copy fails, safe copy kept", true, false, mrYes, false, true, true, false,
         "Velmoran could not save document \"%DOC\" under a different name.\rA safe copy"},
        {"nothing can be written: stays open", true, false, mrYes, false, false, false, false,
         "Velmoran could not save document \"%DOC\" under a different name, nor keep"},
        {"user declines", true, false, mrNo, true, true, true, false,
         "Document \"%DOC\" was modified"},
        {"unmodified: no question", false, false, mrYes, true, true, true, false,
         "Exception with message"},
        {"clipboard history: no question", true, true, mrYes, true, true, true, false,
         "Exception with message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box.Asked.clear();
        // Replies in the order the boxes come: the notice of the exception, the question about
        // saving, the notice that saving failed. Assigning the list anew discards replies the
        // previous case did not use.
        Box.Answers = {mrOK, c.answer, mrOK};
        SaveWorks = c.saveWorks;
        SafeCopyWorks = c.safeCopyWorks;
        Window = TRecordingWindow();
        const std::string path = Documents + "Doc.rtf";
        // The first case leaves this file behind. Without the removal, the later check for a
        // written copy would find the old one.
        std::filesystem::remove(Documents + "Doc_Emergency saving.rtf");
        TDoc* doc = AddDocument(path);
        doc->Modified = c.modified ? 1 : 0;
        bool historyFreed = false;
        ShellManagers().IsClipboardHistory = [&](const TDoc& d) { return c.history && &d == doc; };
        ShellManagers().FreeClipboardHistory = [&] { historyFreed = true; };
        // Two nested operations, so that the depth of 0 checked below shows the handler unwinds
        // every level and not just one.
        doc->BeginSensitiveOperation();
        doc->BeginSensitiveOperation();

        HandleApplicationException("bad index", Window);

        ASSERT_FALSE(Box.Asked.empty());
        // The first box announces the closing in all cases, even in the one where the document
        // stays open in the end.
        EXPECT_EQ(Box.Asked[0].Text,
                  "Exception with message\r\"bad index\"\rraised while executing "
                  "sensitive operation. Document \"" +
                      path + "\" will be closed.");
        std::string last = c.lastMessage;
        if (size_t at = last.find("%DOC"); at != std::string::npos) last.replace(at, 4, path);
        // Compares only as many characters as the expected text has, so the table can hold just
        // the beginning of each message.
        EXPECT_EQ(Box.Asked.back().Text.compare(0, last.size(), last), 0) << Box.Asked.back().Text;
        EXPECT_EQ(GetDocDispatcher()->HasDocument(doc), !c.closed);
        EXPECT_EQ(std::filesystem::exists(Documents + "Doc_Emergency saving.rtf"), c.copyWritten);
        EXPECT_EQ(historyFreed, c.history);
        EXPECT_EQ(SensitiveOperationDepth(), 0);
        EXPECT_FALSE(FailureBeingHandled);
        EXPECT_EQ(Window.Minimised, 1);
        EXPECT_EQ(Window.Restored, 1);
        // The surviving document is closed here, so the next case does not start with it still in
        // the dispatcher.
        if (!c.closed) GetDocDispatcher()->CloseDocument(doc, true);
        Doc = nullptr;
    }
}

TEST_F(EmergencySaveTest, AFailureWhileOneIsHandledIsOnlyShown) {
    TDoc* doc = AddDocument(Documents + "Busy.rtf");
    doc->Modified = 1;
    doc->BeginSensitiveOperation();
    // The reset of the engine fails in its turn; the handling goes on.
    ShellManagers().ResetEngineState = [&](TDoc&) {
        HandleApplicationException("nested", Window);
        throw std::runtime_error("reset failed");
    };
    // Replies for the nested notice, the notice of the first failure and the question about
    // saving, which is declined so that the document closes without a copy.
    Box.Answers = {mrOK, mrOK, mrNo};
    HandleApplicationException("first", Window);
    ASSERT_GE(Box.Asked.size(), 2u);
    // The nested text comes first because the engine is reset before the outer failure shows its
    // own box.
    EXPECT_EQ(Box.Asked[0].Text, "Exception:\rnested");
    EXPECT_FALSE(GetDocDispatcher()->HasDocument(doc));
    Doc = nullptr;
}

// The failure left the operation's flags on; when the document stays open for the user to copy
// its text out, the program's start-up has given the handler the engine's reset, and the
// window paints again.
TEST_F(EmergencySaveTest, ADocumentLeftOpenAfterAFailedOperationIsNoLongerInTheOperation) {
    TCommandManager manager;
    InstallFileCommands(manager);
    SaveWorks = false;
    SafeCopyWorks = false;
    TDoc* doc = AddDocument(Documents + "Open.rtf");
    doc->Modified = 1;
    constexpr uint8_t kStandInType = 19;
    // The former command is kept and put back straight after the throw, so that later operations
    // of this type do not fail too.
    const TOperationCommand previous = SetOperationCommand(
        kStandInType, [](TDoc&, const TOpParams&) { throw std::runtime_error("disk on fire"); });
    EXPECT_THROW(doc->Perform(kStandInType), std::runtime_error);
    SetOperationCommand(kStandInType, previous);
    // Makes sure the flag really was left on; otherwise the checks after the handling would pass
    // without proving anything.
    ASSERT_TRUE(doc->Flag(flDeferPainting));

    // The user agrees to a copy, but neither the copy nor the safe copy can be written, so the
    // document has to stay open.
    Box.Answers = {mrOK, mrYes, mrOK};
    HandleApplicationException("disk on fire", Window);
    ASSERT_TRUE(GetDocDispatcher()->HasDocument(doc));
    EXPECT_FALSE(doc->Flag(flPerforming));
    EXPECT_FALSE(doc->Flag(flDeferPainting));
    EXPECT_TRUE(doc->OpenOperations.empty());
    EXPECT_EQ(SensitiveOperationDepth(), 0);
}

} // namespace
} // namespace vel
