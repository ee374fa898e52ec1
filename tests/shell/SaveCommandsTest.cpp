#include "shell/SaveCommands.h"

#include "core/DateTime.h"
#include "core/Encrypt.h"
#include "core/ProgramData.h"
#include "core/TempFiles.h"
#include "platform/system/Files.h"
#include "shell/SafeCopies.h"
#include "tests/shell/SaveFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

class SaveCommandsTest : public SaveFixture {};

TEST_F(SaveCommandsTest, SaveAsRefusesAnotherOpenDocumentsNameButNotItsOwn) {
    TDoc& a = OpenModified("a.rtf");
    TDoc& b = Open("b.rtf", "{\\rtf1\\ansi Bee\\par}");
    Dialogs.Answers = {ChooseFile(b.FileName), ChooseFile(a.FileName)};
    ASSERT_EQ(SaveAs(a, a.FileName, true), srSaved);
    EXPECT_TRUE(
        Asked("You cannot overwrite open documents. A document with same name (\"b.rtf\")"));
    ASSERT_EQ(Dialogs.Asked.size(), 2u) << "the dialog came again after the warning";
    EXPECT_EQ(Dialogs.Asked[0].Title, "Save Document As");
    EXPECT_EQ(Read(b.FileName), "{\\rtf1\\ansi Bee\\par}");
    EXPECT_FALSE(a.Modified);

    // To a new name: the document moves there, the old file stays as it was.
    Dialogs.Answers = {ChooseFile(Folder + "c.rtf")};
    a.SetModified(true);
    ASSERT_EQ(SaveAs(a, a.FileName, true), srSaved);
    EXPECT_EQ(a.FileName, Folder + "c.rtf");
    EXPECT_NE(Read(Folder + "c.rtf").find("Hello world"), std::string::npos);
    EXPECT_GE(a.File.Handle, 0) << "the document keeps its new file open";
    EXPECT_FALSE(IsChangedOnDisk(a));
}

TEST_F(SaveCommandsTest, FailedSaveAsLeavesTheDocumentOnItsOldFile) {
    TDoc& doc = OpenModified("a.rtf");
    const std::string before = Read(doc.FileName);
    Dialogs.Answers = {ChooseFile(Folder + "missing/b.rtf")};
    EXPECT_EQ(SaveAs(doc, doc.FileName, true), srFailed);
    EXPECT_EQ(doc.FileName, Folder + "a.rtf");
    EXPECT_TRUE(doc.Modified);
    EXPECT_FALSE(fs::exists(Folder + "missing"));
    EXPECT_EQ(Read(doc.FileName), before);
}

// Save As onto a file without write permission is refused as a file that cannot be created;
// the file and the document stay as they were.
TEST_F(SaveCommandsTest, SaveAsRefusesAFileWithoutWritePermission) {
    TDoc& doc = OpenModified("a.rtf");
    const std::string locked = File("locked.rtf", "kept");
    chmod(locked.c_str(), 0444);
    EXPECT_EQ(SaveAs(doc, locked, false), srFailed);
    EXPECT_TRUE(Asked("Cannot create file \"" + locked + "\"."));
    EXPECT_EQ(Read(locked), "kept");
    EXPECT_EQ(doc.FileName, Folder + "a.rtf");
    EXPECT_TRUE(doc.Modified);
    chmod(locked.c_str(), 0644);
}

TEST_F(SaveCommandsTest, SaveBacksUpReplacesAtomicallyAndDropsTheSafeCopy) {
    const std::string backups = Home.Root + "backup/";
    const std::string kept = OptionsHolder().BackupFolder;
    OptionsHolder().BackupFolder = backups;
    Options().LoadSave.LoadSaveFlags |= 0x10;
    TDoc& doc = OpenModified("a.rtf", "{\\rtf1\\ansi Old text\\par}");
    ASSERT_TRUE(WriteSafeCopy(doc));
    const std::string copy = doc.File.SafeCopyName;

    ASSERT_EQ(SaveDocument(doc), srSaved);
    EXPECT_FALSE(doc.Modified);
    EXPECT_NE(Read(doc.FileName).find("Old text"), std::string::npos);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(doc.File.SafeCopyName.empty());
    size_t backupsMade = 0;
    for (const auto& entry : fs::recursive_directory_iterator(backups)) {
        if (!entry.is_regular_file()) continue;
        ++backupsMade;
        EXPECT_EQ(Read(entry.path().string()), "{\\rtf1\\ansi Old text\\par}");
    }
    EXPECT_EQ(backupsMade, 1u);
    EXPECT_TRUE(Dialogs.Asked.empty()) << "a titled document saves without the dialog";
    OptionsHolder().BackupFolder = kept;
}

TEST_F(SaveCommandsTest, ChangedOnDiskIsNoticedAndAsked) {
    struct Case {
        const char* name;
        uint16_t answer;
        uint8_t result;
        bool ours; // the file holds our text afterwards
        size_t dialogs;
    };
    const Case cases[] = {
        {"Yes overwrites", mrYes, srSaved, true, 0},
        {"No asks for another name", mrNo, srCancelled, false, 1},
        {"Cancel keeps the other program's file", mrCancel, srCancelled, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        Dialogs.Asked.clear();
        TDoc& doc = OpenModified("a.rtf");
        EXPECT_FALSE(IsChangedOnDisk(doc));
        WriteFileAtomic(doc.FileName, "theirs");
        EXPECT_TRUE(IsChangedOnDisk(doc));
        Box.Asked.clear();
        Box.Answers = {c.answer};
        EXPECT_EQ(SaveDocument(doc), c.result);
        EXPECT_TRUE(Asked("has been edited by another application"));
        EXPECT_EQ(Read(doc.FileName) != "theirs", c.ours);
        EXPECT_EQ(Dialogs.Asked.size(), c.dialogs);
        if (c.ours) {
            EXPECT_FALSE(IsChangedOnDisk(doc));
        }
    }
}

TEST_F(SaveCommandsTest, ReadOnlyAndUntitledDocumentsAskForAName) {
    TDoc& readOnly = OpenModified("a.rtf");
    readOnly.SetFlag(flReadOnly, true);
    Dialogs.Answers = {ChooseFile(readOnly.FileName), ChooseFile(Folder + "copy.rtf")};
    ASSERT_EQ(SaveDocument(readOnly), srSaved);
    EXPECT_EQ(std::count_if(Box.Asked.begin(), Box.Asked.end(),
                            [](const TMessageDlgInfo& m) {
                                return m.Text.find("was opened as read-only") != std::string::npos;
                            }),
              2)
        << "once for Save, once more for its own name in the dialog";
    EXPECT_EQ(readOnly.FileName, Folder + "copy.rtf");
    EXPECT_FALSE(readOnly.Flag(flReadOnly));

    ASSERT_TRUE(D().NewDocument("", dfTXT, 0));
    TDoc& untitled = *D().GetDocument(D().DocumentCount() - 1);
    Dialogs.Asked.clear();
    Dialogs.Answers = {ChooseFile(Folder + "new.txt", SaveFilterIndexOfFormat(dfTXT))};
    ASSERT_EQ(SaveDocument(untitled), srSaved);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].SkipName, Dialogs.Asked[0].FileName);
    EXPECT_EQ(Dialogs.Asked[0].FilterIndex, SaveFilterIndexOfFormat(dfTXT));
    EXPECT_FALSE(untitled.Flag(flNeverSaved));
    EXPECT_EQ(untitled.FileName, Folder + "new.txt");
    EXPECT_TRUE(fs::exists(Folder + "new.txt"));
}

// A new encrypted document is asked its password when it is made: cancelled, there is no
// document; given, it is kept enciphered and even a safe copy is written encrypted. The
// first save asks the name and, the document being untitled, the password again; later
// saves use the kept password without asking.
TEST_F(SaveCommandsTest, ANewEncryptedDocumentHasItsPasswordFromTheStart) {
    const int32_t before = D().DocumentCount();
    EXPECT_FALSE(D().NewDocument("", dfCOD, 0)) << "the password dialog was cancelled";
    EXPECT_EQ(D().DocumentCount(), before);

    Dialogs.Passwords = {"secret"};
    ASSERT_TRUE(D().NewDocument("", dfCOD, 0));
    EXPECT_TRUE(Dialogs.Passwords.empty()) << "the password was asked";
    TDoc& doc = *D().GetDocument(D().DocumentCount() - 1);
    ASSERT_EQ(doc.FormatCode, dfCOD);
    EXPECT_FALSE(doc.Modified);
    ASSERT_FALSE(doc.File.Password.empty());
    EXPECT_EQ(doc.File.Password.find("secret"), std::string::npos) << "kept enciphered";
    EXPECT_EQ(GetEncryptionManager().DecryptMemoryText(doc.File.Password), "secret");

    doc.SetModified(true);
    doc.SetFlag(flChangedSinceSafeCopy, true);
    ASSERT_TRUE(WriteSafeCopy(doc));
    EXPECT_NE(ReadWholeFile(doc.File.SafeCopyName).rfind("{\\rtf", 0), 0u)
        << "the safe copy is encrypted";

    Dialogs.Answers = {[this](TFileDialogRequest& request) {
        request.FileName = Folder + std::filesystem::path(request.FileName).filename().string();
        return true;
    }};
    Dialogs.Passwords = {"secret"};
    ASSERT_EQ(SaveDocument(doc), srSaved);
    EXPECT_TRUE(Dialogs.Passwords.empty()) << "Save As of an untitled document asks it";
    EXPECT_EQ(doc.FormatCode, dfCOD);
    EXPECT_FALSE(doc.Flag(flNeverSaved));
    ASSERT_TRUE(fs::exists(doc.FileName));
    EXPECT_NE(ReadWholeFile(doc.FileName).rfind("{\\rtf", 0), 0u) << "not plain RTF";

    Dialogs.Asked.clear();
    doc.SetModified(true);
    EXPECT_EQ(SaveDocument(doc), srSaved) << "saved with the kept password, nothing asked";
    EXPECT_TRUE(Dialogs.Asked.empty());
}

TEST_F(SaveCommandsTest, ANewDocumentInAFormatWithoutAWriterIsOfferedTheFirstWritableOne) {
    // Made as OpenDocument, which cannot be written: the dialog proposes RTF, name and
    // type, and nothing says the format is not supported.
    ASSERT_TRUE(D().NewDocument("", dfODT, 0));
    TDoc& doc = *D().GetDocument(D().DocumentCount() - 1);
    ASSERT_EQ(doc.FormatCode, dfODT);
    Dialogs.Answers = {[this](TFileDialogRequest& request) {
        request.FileName = Folder + std::filesystem::path(request.FileName).filename().string();
        return true;
    }};
    ASSERT_EQ(SaveDocument(doc), srSaved);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FilterIndex, 1);
    EXPECT_EQ(std::filesystem::path(Dialogs.Asked[0].FileName).extension(), ".rtf");
    EXPECT_TRUE(Box.Asked.empty()) << Box.Asked[0].Text;
    EXPECT_EQ(doc.FormatCode, dfRTF);
    EXPECT_EQ(std::filesystem::path(doc.FileName).extension(), ".rtf");
}

TEST_F(SaveCommandsTest, SavingAsTextAsksWhatTheFormattingLoses) {
    const char* const formatted = "{\\rtf1\\ansi Plain and {\\b bold}\\par}";
    TDoc& doc = OpenModified("letter.rtf", formatted);
    const int32_t text = SaveFilterIndexOfFormat(dfTXT);

    // No: the dialog comes back with the default format; Cancel there saves nothing.
    Box.Answers = {mrNo};
    Dialogs.Answers = {ChooseFile(Folder + "letter.txt", text)};
    EXPECT_EQ(SaveAs(doc, doc.FileName, true), srCancelled);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_NE(Box.Asked[0].Text.find("contains formatting which will be lost as a result of "
                                     "converting to format \"Plain Text\""),
              std::string::npos)
        << Box.Asked[0].Text;
    EXPECT_NE(Box.Asked[0].Text.find("* Font formatting."), std::string::npos);
    ASSERT_EQ(Dialogs.Asked.size(), 2u);
    EXPECT_EQ(Dialogs.Asked[1].FilterIndex, SaveFilterIndexOfFormat(dfRTF));
    EXPECT_FALSE(fs::exists(Folder + "letter.txt"));
    EXPECT_EQ(doc.FileName, Folder + "letter.rtf");
    EXPECT_FALSE(doc.File.FormatLossWarned) << "a cancelled Save As asks again next time";

    // Yes: written as text.
    Box.Answers = {mrYes};
    Dialogs.Answers = {ChooseFile(Folder + "letter.txt", text)};
    ASSERT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
    EXPECT_EQ(Box.Asked.size(), 2u);
    EXPECT_EQ(Read(Folder + "letter.txt").substr(0, 14), "Plain and bold");
    EXPECT_EQ(doc.FormatCode, dfTXT);

    // Choosing another format, after being told that the document's own cannot be written,
    // asks the same question for text.
    TDoc& other = OpenModified("memo.rtf", formatted);
    other.FormatCode = dfODT;
    Box.Asked.clear();
    Box.Answers = {mrOK, mrYes};
    Dialogs.Answers = {ChooseFile(Folder + "memo.txt", text)};
    ASSERT_EQ(SaveDocument(other), srSaved);
    ASSERT_EQ(Box.Asked.size(), 2u);
    EXPECT_NE(
        Box.Asked[0].Text.find("does not support saving documents in the \"OpenDocument ODF\""),
        std::string::npos);
    EXPECT_NE(Box.Asked[1].Text.find("* Font formatting."), std::string::npos);
    EXPECT_EQ(other.FormatCode, dfTXT);
}

TEST_F(SaveCommandsTest, ADocumentFromTheTemporaryFolderIsSavedElsewhere) {
    const std::string temp = GetTempFolder() + "~Vel9.rtf";
    Touch(temp, HelloRtf);
    for (bool useDocFolder : {true, false}) {
        SCOPED_TRACE(useDocFolder ? "UseDocFolder" : "the user data folder");
        if (!useDocFolder) Options().LoadSave.LoadSaveFlags &= ~0x80;
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        ASSERT_TRUE(D().OpenDocument(temp, DETECT_FORMAT, 0));
        TDoc& doc = *D().GetDocument(0);
        doc.SetModified(true);
        Dialogs.Asked.clear();
        EXPECT_EQ(SaveDocument(doc), srCancelled);
        ASSERT_EQ(Dialogs.Asked.size(), 1u);
        const std::string folder = useDocFolder ? GetDefaultDocFolder(Options()) : GetDataFolder(4);
        EXPECT_EQ(Dialogs.Asked[0].FileName,
                  (folder.ends_with('/') ? folder : folder + "/") + "~Vel9.rtf");
    }
}

// Save As starts beside the document's file, even with a document folder set; a new document
// starts where the user saved last. Print to File proposes the same folder.
TEST_F(SaveCommandsTest, SaveAsStartsBesideTheFileOrWhereTheUserSavedLast) {
    ASSERT_TRUE(Options().LoadSave.LoadSaveFlags & 0x80) << "a document folder is set";
    TDoc& doc = OpenModified("a.rtf");
    const std::string elsewhere = Home.Root + "elsewhere/";
    fs::create_directories(elsewhere);
    Dialogs.Answers = {ChooseFile(elsewhere + "b.rtf")};
    ASSERT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FileName, Folder + "a.rtf");
    EXPECT_EQ(Dialogs.Asked[0].InitialDir, Folder);
    EXPECT_EQ(SaveDialogFolder(doc), elsewhere) << "now beside its new file";

    ASSERT_TRUE(D().NewDocument("", dfRTF, 0));
    TDoc& untitled = *D().GetDocument(D().DocumentCount() - 1);
    EXPECT_EQ(SaveDialogFolder(untitled), elsewhere);
    Dialogs.Asked.clear();
    EXPECT_EQ(SaveDocument(untitled), srCancelled);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].InitialDir, elsewhere);
}

// The name and the type chosen agree: a known extension typed with another type makes the
// type (the dialog renames the file when the type is picked after the name); a name without
// one takes the type's; an unknown one is kept.
TEST_F(SaveCommandsTest, TheTypeFollowsAKnownExtensionOfTheChosenName) {
    struct Case {
        const char* typed;
        int32_t type;
        const char* saved;
        int32_t format;
    } cases[] = {{"out.rtf", dfDOC, "out.rtf", dfRTF},
                 {"out.DOCX", dfTXT, "out.DOCX", dfDOCX},
                 {"out", dfDOC, "out.doc", dfDOC},
                 {"out.notes", dfTXT, "out.notes", dfTXT},
                 {"out.doc", dfDOC, "out.doc", dfDOC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TDoc& doc = OpenModified("a.rtf");
        Dialogs.Answers = {ChooseFile(Folder + c.typed, SaveFilterIndexOfFormat(c.type))};
        Box.Answers = {mrYes, mrYes}; // whatever plain text loses
        ASSERT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
        EXPECT_EQ(doc.FileName, Folder + c.saved);
        EXPECT_EQ(doc.FormatCode, c.format);
        ASSERT_TRUE(D().CloseDocument(&doc, false));
    }
}

// Save on a document whose format cannot be written says so, then offers Save As beside
// the file as DOCX, the format of the other word processors its users share files with.
TEST_F(SaveCommandsTest, SavingAnOpenDocumentFileOffersDocxBesideIt) {
    TDoc& doc = OpenModified("memo.rtf");
    doc.FormatCode = dfODT;
    Box.Answers = {mrOK};
    EXPECT_EQ(SaveDocument(doc), srCancelled);
    EXPECT_TRUE(Asked("does not support saving documents in the \"OpenDocument ODF\""));
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FileName, Folder + "memo.docx");
    EXPECT_EQ(Dialogs.Asked[0].FilterIndex, SaveFilterIndexOfFormat(dfDOCX));
}

TEST_F(SaveCommandsTest, CopiesAndSelectionsGoToOtherFilesWithoutMovingTheDocument) {
    TDoc& doc = OpenModified("a.rtf");
    Dialogs.Answers = {ChooseFile(Folder + "copy.txt", SaveFilterIndexOfFormat(dfTXT))};
    ASSERT_EQ(SaveCopyAs(doc), srSaved);
    EXPECT_EQ(Read(Folder + "copy.txt").substr(0, 11), "Hello world");
    EXPECT_EQ(doc.FileName, Folder + "a.rtf");
    EXPECT_EQ(doc.FormatCode, dfRTF);
    EXPECT_TRUE(doc.Modified) << "a copy leaves the document unsaved";

    // Save As Template keeps to the templates folder.
    const std::string templates = GetTemplatesFolder();
    Dialogs.Answers = {ChooseFile(Folder + "t.rtf"), ChooseFile(templates + "t.rtf")};
    ASSERT_EQ(SaveAsTemplate(doc), srSaved);
    EXPECT_TRUE(Asked("Document templates should be stored under this folder"));
    EXPECT_TRUE(fs::exists(templates + "t.rtf"));
    EXPECT_FALSE(fs::exists(Folder + "t.rtf"));
    EXPECT_EQ(doc.FileName, Folder + "a.rtf");
}

// Save Selection As writes only the selection, in the format chosen, named after its text;
// the document stays on its own file.
TEST_F(SaveCommandsTest, ASelectionIsSavedAsDocx) {
    TDoc& doc = OpenModified("a.rtf");
    doc.SetSelection(0, 6, 0, 11, 0);
    Dialogs.Answers = {ChooseFile(Folder + "part.docx", SaveFilterIndexOfFormat(dfDOCX))};
    ASSERT_EQ(SaveSelectionAs(doc), srSaved);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FileName.substr(Dialogs.Asked[0].FileName.rfind('/') + 1),
              "world.rtf");
    EXPECT_EQ(doc.FileName, Folder + "a.rtf");
    EXPECT_TRUE(doc.Modified);
    ASSERT_TRUE(D().OpenDocument(Folder + "part.docx", DETECT_FORMAT, 0));
    TDoc& part = *D().GetDocument(D().DocumentCount() - 1);
    EXPECT_EQ(part.FormatCode, dfDOCX);
    EXPECT_EQ(FirstParagraph(part), "world");
}

TEST_F(SaveCommandsTest, LinuxPathLimits) {
    EXPECT_FALSE(PathTooLong("/x/" + std::string(255, 'n')));
    EXPECT_TRUE(PathTooLong("/x/" + std::string(256, 'n')));
    std::string deep;
    while (deep.size() < 4200)
        deep += "/" + std::string(200, 'd');
    EXPECT_TRUE(PathTooLong(deep));
}

class SaveLeftoversTest : public SaveFixture {};

// A killed save leaves "<file>.~tmpXXXXXX" beside its file; the next open or save of that
// file removes only leftovers that are clearly ours and old.
TEST_F(SaveLeftoversTest, OnlyOldTemporariesOfTheSameFileGo) {
    const std::string file = File("letter.rtf");
    const int64_t now = static_cast<int64_t>(time(nullptr));
    auto aged = [&](const std::string& name, int64_t age) {
        Touch(Folder + name, "partial");
        const timespec when{static_cast<time_t>(now - age), 0};
        const timespec times[2] = {when, when};
        EXPECT_EQ(utimensat(AT_FDCWD, (Folder + name).c_str(), times, 0), 0);
        return Folder + name;
    };
    struct Case {
        const char* name;
        int64_t age;
        bool removed;
    };
    const Case cases[] = {
        {"letter.rtf.~tmpAb12Cd", 2 * 3600, true},      // a killed save's leftover
        {"letter.rtf.~tmpXy98Zw", 60, false},           // perhaps a save under way
        {"letter.rtf.~tmpAb12C", 2 * 3600, false},      // not our pattern
        {"letter.rtf.~tmpAb12Cd.bak", 2 * 3600, false}, // the user's
        {"other.rtf.~tmpAb12Cd", 2 * 3600, false},      // another file's
    };
    for (const Case& c : cases)
        aged(c.name, c.age);
    TDoc& doc = Open("letter.rtf");
    EXPECT_EQ(doc.FileName, file);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(Folder + c.name), !c.removed) << c.name;
}

// A multiple selection is written as one text, its ranges in paragraphs of their own.
TEST_F(SaveLeftoversTest, AMultipleSelectionIsSavedThroughAClipDocument) {
    TDoc& doc = Open("two.rtf", "{\\rtf1\\ansi First line\\par Second line\\par}");
    doc.Selection->SetCount(0);
    doc.Selection->Insert(0, TDocRange{{0, 0}, {0, 5}});
    doc.Selection->Insert(1, TDocRange{{1, 0}, {1, 6}});
    ASSERT_FALSE(doc.IsSelectionContiguous());
    const std::string out = Folder + "parts.txt";
    ASSERT_TRUE(SaveRangeToFile(doc, out, dfTXT));
    const std::string text = Read(out);
    EXPECT_NE(text.find("First"), std::string::npos) << text;
    EXPECT_NE(text.find("Second"), std::string::npos) << text;
    EXPECT_EQ(text.find("line"), std::string::npos) << text;
    EXPECT_EQ(doc.FileName, Folder + "two.rtf");
}

TEST_F(SaveCommandsTest, EditingTimeGrowsWhileTypingAndIsStoredBySaving) {
    const std::string path = File("novel.rtf");
    D().SetWritingData(path, {3600, 1000, 700000});
    TDoc& doc = OpenModified("novel.rtf");
    EXPECT_EQ(D().WritingStatsOf(doc).Seconds, 3600) << "restored when opened";
    // Three keys typed 2 s apart after a long pause: 1 s + 2 s + 2 s.
    for (int64_t tick : {1000000, 1002000, 1004000}) {
        doc.TickEditingTime(tick);
        ++doc.TypedCharacters;
    }
    EXPECT_EQ(D().WritingStatsOf(doc).Seconds, 3605);
    EXPECT_EQ(D().WritingStatsOf(doc).TypedChars, 1003);
    ASSERT_EQ(SaveDocument(doc), srSaved);
    const std::optional<TWritingStats> stored = D().FindWritingData(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Seconds, 3605);
    EXPECT_EQ(stored->TypedChars, 1003);
    EXPECT_EQ(stored->Day, DateToDayNumber(DocumentTimeNow())) << "today's day stamp";
}

} // namespace
} // namespace vel
