#include "shell/DocDisp.h"

#include "core/CommandLine.h"
#include "core/ConstTables.h"
#include "core/FileHistory.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/DocLoad.h"
#include "tests/core/ScratchHome.h"
#include "ui/Bitmap.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace vel {
namespace {

using namespace vel::test;

const char* const SmallRtf = "{\\rtf1\\ansi Hello\\par}";

// A host that records what the windows were told, and plays an active, maximised window.
class TRecordingHost : public TDocWindowHost {
public:
    std::vector<TDoc*> Activated, Shown;
    std::vector<bool> ShownMaximised;
    int Changes = 0, LastClosed = 0;
    bool Maximised = false;
    void ActivateWindow(TDoc& doc) override { Activated.push_back(&doc); }
    void ShowWindow(TDoc& doc, bool maximise) override {
        Shown.push_back(&doc);
        ShownMaximised.push_back(maximise);
    }
    bool IsWindowMaximised(const TDoc&) const override { return Maximised; }
    bool IsActiveWindow(const TDoc& doc) const override { return GetActiveDocument() == &doc; }
    void DocumentsChanged() override { ++Changes; }
    void LastDocumentClosed() override { ++LastClosed; }
};

// The dispatcher over hidden documents loaded from RTF files of a scratch folder; the options
// are the defaults and put back afterwards.
class DocDispTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
        RegisterPictureFormats(); // as the program's start does
    }
    DocDispTest() : saved(Options()) {
        OptionsHolder().SetDefaults(Options());
        SetMessageBoxService(&Box);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        auto host = std::make_unique<TRecordingHost>();
        Host = host.get();
        D().SetWindowHost(std::move(host));
        Folder = Home.Root + "docs/";
    }
    ~DocDispTest() override {
        SetDocDispatcher(nullptr);
        SetActiveDocument(nullptr);
        SetMessageBoxService(nullptr);
        CmdLineFiles.clear();
        Options() = saved;
    }
    TDocDispatcher& D() { return *GetDocDispatcher(); }
    // Where new documents are named into.
    static std::string Documents() {
        std::string folder = GetDefaultDocFolder(Options());
        return folder.ends_with('/') ? folder : folder + "/";
    }
    std::string File(const std::string& name, const std::string& text = SmallRtf) {
        Touch(Folder + name, text);
        return Folder + name;
    }
    bool AskedSomethingWith(const std::string& words) const {
        return std::any_of(Box.Asked.begin(), Box.Asked.end(), [&](const TMessageDlgInfo& m) {
            return m.Text.find(words) != std::string::npos;
        });
    }

    TOptions saved;
    TScratchHome Home;
    TRecordingMessageBox Box;
    TRecordingHost* Host = nullptr;
    std::string Folder;
};

TEST_F(DocDispTest, OpensAFileIntoAHiddenDocument) {
    const std::string path = File("letter.rtf");
    ASSERT_TRUE(D().OpenPath(path));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    EXPECT_EQ(doc->FileName, path);
    EXPECT_EQ(doc->FormatCode, 0);
    EXPECT_FALSE(doc->Modified);
    EXPECT_FALSE(doc->Flag(flLoading));
    EXPECT_EQ(D().State, 0);
    EXPECT_EQ(Host->Shown, std::vector<TDoc*>{doc});
    // Nothing was active, and new windows open maximised by default.
    EXPECT_EQ(Host->ShownMaximised, std::vector<bool>{true});
    EXPECT_EQ(D().FileHistory(fhRecentDocs).Items.front(), path);
    EXPECT_EQ(D().FileHistory(fhOpenDocFolders).Items.front(), Folder);
    EXPECT_TRUE(Box.Asked.empty());
}

// Opening a file that is open already: activate, or ask whether to revert to the saved file.
TEST_F(DocDispTest, AlreadyOpenActivatesOrAsksToRevert) {
    struct Case {
        const char* name;
        bool modified, startup;
        uint16_t answer;
        bool asked, reopened;
    };
    const Case cases[] = {
        {"unmodified: only activated", false, false, mrYes, false, false},
        {"modified, No keeps the open version", true, false, mrNo, true, false},
        {"modified, Yes reloads the saved file", true, false, mrYes, true, true},
        {"during start-up nothing is asked", true, true, mrYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        auto host = std::make_unique<TRecordingHost>();
        Host = host.get();
        D().SetWindowHost(std::move(host));
        Box.Asked.clear();
        const std::string path = File("open.rtf");
        ASSERT_TRUE(D().OpenPath(path));
        TDoc* first = D().GetDocument(0);
        const int32_t firstSerial = first->Serial;
        first->SetModified(c.modified);
        Box.Answers = {c.answer};
        if (c.startup) D().State |= dsStartupOpening;
        EXPECT_EQ(D().OpenPath(path), c.reopened);
        D().State = 0;
        Box.Answers.clear();
        EXPECT_EQ(Host->Activated, std::vector<TDoc*>{first});
        EXPECT_EQ(AskedSomethingWith("already being edited"), c.asked);
        ASSERT_EQ(D().DocumentCount(), 1);
        if (c.reopened) {
            EXPECT_NE(D().GetDocument(0)->Serial, firstSerial);
            EXPECT_FALSE(D().GetDocument(0)->Modified);
        } else {
            EXPECT_EQ(D().GetDocument(0), first);
            EXPECT_EQ(first->Modified, c.modified);
        }
    }
}

// File names on Linux differ by case: a question about "A.rtf" never closes "a.rtf".
TEST_F(DocDispTest, PathsAreComparedExactlyAfterMakingThemCanonical) {
    const std::string lower = File("a.rtf");
    const std::string upper = File("A.rtf");
    ASSERT_TRUE(D().OpenPath(lower));
    D().GetDocument(0)->SetModified(true);
    ASSERT_TRUE(D().OpenPath(upper));
    EXPECT_TRUE(Box.Asked.empty());
    ASSERT_EQ(D().DocumentCount(), 2);
    EXPECT_EQ(D().FindDocument(upper, true), D().GetDocument(1));
    EXPECT_EQ(D().FindDocument(Folder + "sub/../a.rtf", true), D().GetDocument(0));
    EXPECT_EQ(D().FindDocument(Folder + "sub/../a.rtf", false), nullptr);
    EXPECT_FALSE(D().IsDocumentOpen(Folder + "b.rtf"));
    EXPECT_TRUE(D().GetDocument(0)->Modified);
}

TEST_F(DocDispTest, OnlyRegularFilesAreOpened) {
    std::filesystem::create_directories(Folder + "folder.rtf");
    ASSERT_EQ(mkfifo((Folder + "pipe.rtf").c_str(), 0600), 0);
    for (const std::string name : {"missing.rtf", "folder.rtf", "pipe.rtf"}) {
        SCOPED_TRACE(name);
        Box.Asked.clear();
        EXPECT_FALSE(D().OpenPath(Folder + name));
        EXPECT_EQ(D().DocumentCount(), 0);
        EXPECT_TRUE(AskedSomethingWith("Cannot open file \"" + Folder + name + "\"."));
    }
}

TEST_F(DocDispTest, WhatCannotBeReadYetIsSaidAndLeavesNothingOpen) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // A Windows Write file: its header words and a size in whole 128-byte pages, but no
    // text end: a damaged file.
    std::string write(256, '\0');
    write[0] = '\x31', write[1] = '\xBE', write[4] = '\x00', write[5] = '\xAB', write[0x60] = 2;
    const Case cases[] = {
        {"letter.wri", write, "Error opening document"},
        {"photo.png", "\x89PNG", "Error opening picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box.Asked.clear();
        EXPECT_FALSE(D().OpenPath(File(c.name, c.text)));
        EXPECT_TRUE(AskedSomethingWith(c.message));
        EXPECT_EQ(D().DocumentCount(), 0);
    }
    // An RTF file under another name is read as RTF.
    EXPECT_TRUE(D().OpenPath(File("renamed.doc")));
    EXPECT_EQ(D().GetDocument(0)->FormatCode, 0);
}

// A picture opens as a new document holding it, named after the picture.
TEST_F(DocDispTest, PicturesOpenAsNewDocumentsNamedAfterThem) {
    const std::string fixtures = VELMORAN_TEST_DATA;
    const char* const pictures[] = {"pictures/seed-rgb.png", "pictures/seed.jpg",
                                    "pictures/seed.gif", "pictures/seed-lzw.tif",
                                    "metafiles/scene.emf"};
    const std::string documents = Documents();
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(D().OpenPath(fixtures + "/" + picture));
        TDoc* doc = D().GetDocument(D().DocumentCount() - 1);
        EXPECT_EQ(doc->Objects.size(), 1u);
        EXPECT_TRUE(doc->Flag(flNeverSaved));
        EXPECT_FALSE(doc->Modified);
        EXPECT_EQ(doc->GetParagraph(0)->Format[paAlignment], 1) << "centred";
    }
    EXPECT_EQ(D().GetDocument(0)->FileName, documents + "seed-rgb.rtf");
    EXPECT_EQ(D().GetDocument(1)->FileName, documents + "seed.rtf");
    // "seed.rtf" is taken: the third picture keeps its default name.
    EXPECT_EQ(D().GetDocument(2)->FileName.rfind(documents + "Doc", 0), 0u);
    EXPECT_EQ(PictureDocumentName("/pics/cat.png", "/docs/Doc03.txt"), "/docs/cat.txt");
    EXPECT_TRUE(Box.Asked.empty());
    EXPECT_FALSE(D().GetDocument(0)->CanUndo()) << "nothing to undo in a new picture document";
}

// A Windows bitmap: a file header "BM" and a device-independent bitmap of 2 x 2 pixels, 24 bits
// a pixel, rows of 6 bytes padded to 8, bottom row first.
std::string TinyBmp() {
    std::string bmp = "BM";
    auto word = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    word(70, 4); // file size
    word(0, 4);
    word(54, 4); // the pixels' offset
    word(40, 4); // BITMAPINFOHEADER
    word(2, 4);
    word(2, 4);
    word(1, 2);
    word(24, 2);
    word(0, 4); // no compression
    word(16, 4);
    word(2835, 4);
    word(2835, 4);
    word(0, 4);
    word(0, 4);
    for (const char* row : {"\x00\x00\xFF\x00\xFF\x00\x00\x00", "\xFF\x00\x00\xFF\xFF\xFF\x00\x00"})
        bmp.append(row, 8);
    return bmp;
}

TEST_F(DocDispTest, ABitmapOpensAsADocumentHoldingIt) {
    ASSERT_TRUE(D().OpenPath(File("tiny.bmp", TinyBmp())));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    ASSERT_EQ(doc->Objects.size(), 1u);
    EXPECT_EQ(doc->FileName, Documents() + "tiny.rtf");
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->GetParagraph(0)->Format[paAlignment], 1) << "centred";
    EXPECT_TRUE(Box.Asked.empty());

    // A file named as a bitmap that holds none is said so, and opens nothing.
    EXPECT_FALSE(D().OpenPath(File("broken.bmp", "BM not a picture")));
    EXPECT_EQ(D().DocumentCount(), 1);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text, "Error opening picture \"" + Folder + "broken.bmp\".");
}

// A template's text is copied into the new document; a template that cannot be read is said
// so and makes nothing.
TEST_F(DocDispTest, NewDocumentsFromTemplates) {
    const std::string letter = File("Letter.rtf", "{\\rtf1\\ansi Dear Sir,\\par}");
    ASSERT_TRUE(D().NewDocument(letter, dfTXT, 1));
    TDoc* doc = D().GetDocument(0);
    EXPECT_EQ(doc->GetRangeTextAnsi(doc->GetMainTextRange()).substr(0, 9), "Dear Sir,");
    EXPECT_EQ(doc->FileName, Documents() + "Doc01.rtf");
    EXPECT_TRUE(doc->Flag(flNeverSaved));
    EXPECT_FALSE(D().IsDocumentOpen(letter));

    EXPECT_FALSE(D().NewDocument(Folder + "gone.rtf", dfRTF, 1));
    EXPECT_TRUE(AskedSomethingWith("Cannot open file \"" + Folder + "gone.rtf\"."));
    EXPECT_EQ(D().DocumentCount(), 1);
}

// The templates folder's Normal.rtf or Plain.rtf, deleted, opens as the built-in copy; any
// other missing file is refused.
TEST_F(DocDispTest, ADeletedBuiltInTemplateOpensAsTheBuiltInCopy) {
    const std::string normal = GetTemplatesFolder() + "Normal.rtf";
    std::filesystem::remove(normal);
    ASSERT_TRUE(D().OpenPath(normal));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    EXPECT_EQ(doc->FileName, normal);
    EXPECT_FALSE(doc->Modified);
    EXPECT_TRUE(Box.Asked.empty());

    EXPECT_FALSE(D().OpenDocument(GetTemplatesFolder() + "Other.rtf", DETECT_FORMAT, 0));
    EXPECT_FALSE(D().OpenPath(GetTemplatesFolder() + "Other.rtf"));
    EXPECT_EQ(D().DocumentCount(), 1);
}

// A new document shows its own dates, times and counts, not those the template stored, and
// starts unmodified with nothing to undo.
TEST_F(DocDispTest, ANewDocumentsFieldsShowItsOwnValues) {
    const std::string memo =
        File("Memo.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Pages: "
                         "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par}");
    ASSERT_TRUE(D().NewDocument(memo, dfRTF, 1));
    TDoc* doc = D().GetDocument(0);
    EXPECT_EQ(doc->GetRangeTextAnsi(doc->GetMainTextRange()).substr(0, 8), "Pages: 1");
    EXPECT_FALSE(doc->Modified);
    EXPECT_LT(doc->UndoIndex, 0) << "nothing to undo";
}

// A document opened any way, here as a drop or a link does it, appears in File's recent
// documents at the next interface update.
TEST_F(DocDispTest, AnOpenedDocumentRebuildsTheRecentDocumentsMenu) {
    GetCommandManager().StateFlags &= ~static_cast<uint32_t>(sfRebuildRecent);
    ASSERT_TRUE(D().OpenPath(File("dropped.rtf")));
    EXPECT_TRUE(GetCommandManager().StateFlags & sfRebuildRecent);
}

TEST_F(DocDispTest, TheHundredAndFirstDocumentIsRefusedExceptASafeCopy) {
    for (int i = 0; i < MAX_OPEN_DOCUMENTS; ++i)
        D().AddDocument(std::make_unique<TDoc>());
    const std::string path = File("one-more.rtf");
    EXPECT_FALSE(D().OpenPath(path));
    EXPECT_FALSE(D().NewDocument("", 0, 0));
    ASSERT_EQ(Box.Asked.size(), 2u);
    EXPECT_NE(Box.Asked[0].Text.find("no more than 100 documents"), std::string::npos);
    EXPECT_EQ(Box.Asked[0].MsgType, mtInformation);
    EXPECT_EQ(D().DocumentCount(), MAX_OPEN_DOCUMENTS);

    EXPECT_TRUE(D().OpenDocument(path, DETECT_FORMAT, ooSafeCopy));
    EXPECT_EQ(D().DocumentCount(), MAX_OPEN_DOCUMENTS + 1);
    // A restored copy is no recent document.
    EXPECT_TRUE(D().FileHistory(fhRecentDocs).Items.empty());
}

// The blank document of the start goes when a real one opens, unless the user used it.
TEST_F(DocDispTest, StartUpBlankDocumentMakesWayForTheFirstOpenedFile) {
    for (bool used : {false, true}) {
        SCOPED_TRACE(used ? "used" : "untouched");
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        D().OpenAtStartup();
        ASSERT_EQ(D().DocumentCount(), 1);
        TDoc* blank = D().GetDocument(0);
        EXPECT_TRUE(blank->Flag(flNeverSaved));
        EXPECT_EQ(blank->FileName, Documents() + "Doc01.rtf");
        blank->SetModified(used);
        ASSERT_TRUE(D().OpenPath(File("real.rtf")));
        EXPECT_EQ(D().DocumentCount(), used ? 2 : 1);
        EXPECT_EQ(D().GetDocument(0) == blank, used);
        // Only the first opening after the start takes the blank document away.
        ASSERT_TRUE(D().NewDocument("", 0, 0));
        ASSERT_TRUE(D().OpenPath(File("second.rtf")));
        EXPECT_EQ(D().DocumentCount(), used ? 4 : 3);
        Options().General.NewDoc_Index = 1;
    }
}

TEST_F(DocDispTest, StartUpOpensTheCommandLineFilesInsteadOfABlankDocument) {
    CmdLineFiles = {File("one.rtf"), File("two.rtf")};
    D().OpenAtStartup();
    ASSERT_EQ(D().DocumentCount(), 2);
    EXPECT_EQ(D().GetDocument(1)->FileName, Folder + "two.rtf");

    Options().General.GeneralFlags &= ~1; // "NewDocAtStartUp" off
    CmdLineFiles.clear();
    SetDocDispatcher(std::make_unique<TDocDispatcher>());
    D().OpenAtStartup();
    EXPECT_EQ(D().DocumentCount(), 0);
}

TEST_F(DocDispTest, NewDocumentsTakeTheFormatAndFreshDefaultNames) {
    ASSERT_TRUE(D().NewDocument("", dfTXT, 0));
    ASSERT_TRUE(D().NewDocument("", dfTXT, 0));
    EXPECT_EQ(D().GetDocument(0)->FileName, Documents() + "Doc01.txt");
    EXPECT_EQ(D().GetDocument(1)->FileName, Documents() + "Doc02.txt");
    EXPECT_EQ(D().GetDocument(1)->FormatCode, dfTXT);
    EXPECT_FALSE(D().GetDocument(1)->Modified);
    // A new encrypted document is made at once; its first save asks the password.
    ASSERT_TRUE(D().NewDocument("", dfCOD, 0));
    EXPECT_EQ(D().GetDocument(2)->FormatCode, dfCOD);
    EXPECT_TRUE(D().GetDocument(2)->Flag(flNeverSaved));
    EXPECT_EQ(D().DocumentCount(), 3);
    EXPECT_EQ(D().OpenedCounter, 3);
}

TEST_F(DocDispTest, ClosingTheLastActiveDocumentRemembersItsWindowState) {
    ASSERT_TRUE(D().OpenPath(File("one.rtf")));
    ASSERT_TRUE(D().OpenPath(File("two.rtf")));
    TDoc* one = D().GetDocument(0);
    TDoc* two = D().GetDocument(1);
    D().StartSideBySide(*one, *two);
    SetActiveDocument(two);
    Host->Maximised = false;
    EXPECT_TRUE(D().CloseDocument(two, true));
    EXPECT_EQ(GetActiveDocument(), nullptr);
    EXPECT_EQ(D().SideBySideLeft(), nullptr);
    EXPECT_EQ(D().State & dsSideBySide, 0);
    EXPECT_TRUE(Options().NewDocMaximize); // not the only document: left alone
    EXPECT_EQ(Host->LastClosed, 0);

    SetActiveDocument(one);
    EXPECT_TRUE(D().CloseDocument(one, true));
    EXPECT_FALSE(Options().NewDocMaximize);
    EXPECT_EQ(Host->LastClosed, 1);
    EXPECT_FALSE(D().CloseDocument(one, true)); // no longer in the list

    // The next window opens as the last one was left.
    ASSERT_TRUE(D().OpenPath(File("three.rtf")));
    EXPECT_FALSE(Host->ShownMaximised.back());
}

TEST_F(DocDispTest, DocumentNamesSortByNameIgnoringCaseThenByIdentity) {
    const char* const paths[] = {"/z/b.rtf", "/y/A.rtf", "/a/c.rtf", "/x/a.rtf"};
    for (const char* path : paths)
        D().AddDocument(std::make_unique<TDoc>())->FileName = path;
    std::vector<TDoc*> docs;
    for (int i = 0; i < D().DocumentCount(); ++i)
        docs.push_back(D().GetDocument(i));
    std::sort(docs.begin(), docs.end(), [](const TDoc* a, const TDoc* b) {
        return TDocDispatcher::CompareDocumentNames(*a, *b) < 0;
    });
    std::vector<std::string> names;
    for (const TDoc* doc : docs)
        names.push_back(doc->FileName);
    // "A.rtf" and "a.rtf" tie on the name: the one made first comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"/y/A.rtf", "/x/a.rtf", "/z/b.rtf", "/a/c.rtf"}));
    EXPECT_EQ(TDocDispatcher::CompareDocumentNames(*docs[0], *docs[0]), 0);
}

TEST_F(DocDispTest, FiltersListTheFormatsInFormatOrder) {
    EXPECT_EQ(OpenDocumentFilter(),
              "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX "
              "(*.docx;*.docm;*.dotx;*.dotm)|*.docx;*.docm;*.dotx;*.dotm|OpenDocument ODF "
              "(*.odt)|*.odt|Encrypted Documents (*.cod)|*.cod|Windows Write (*.wri)|*.wri|Text "
              "Files (*.txt)|*.txt|All Document Types|*.rtf;*.doc;*.docx;*.docm;*.dotx;*.dotm;"
              "*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*");
    // Save As offers only the formats this version writes.
    EXPECT_EQ(SaveDocumentFilter(),
              "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX "
              "(*.docx)|*.docx|Encrypted Documents (*.cod)|*.cod|Text Files (*.txt)|*.txt");
}

TEST_F(DocDispTest, OpenedDocumentsCarryTheirWritingStatistics) {
    const std::string path = File("novel.rtf");
    D().SetWritingData(Folder + "other.rtf", {5, 6, 7});
    D().SetWritingData(path, {3600, 1234, 700000});
    D().SetWritingData(path, {3700, 1300, 700001}); // replaces
    EXPECT_EQ(Options().WritingData.size(), 2u);
    EXPECT_TRUE(std::is_sorted(
        Options().WritingData.begin(), Options().WritingData.end(),
        [](const TWritingDataEntry& a, const TWritingDataEntry& b) { return a.Name < b.Name; }));
    ASSERT_TRUE(D().OpenPath(path));
    const TWritingStats stats = D().WritingStatsOf(*D().GetDocument(0));
    EXPECT_EQ(stats.Seconds, 3700);
    EXPECT_EQ(stats.TypedChars, 1300);
    EXPECT_FALSE(D().FindWritingData(Folder + "NOVEL.rtf"));

    D().SetEbookMeta(path, std::string("a\0b", 3));
    ASSERT_NE(D().FindEbookMeta(path), nullptr);
    EXPECT_EQ(*D().FindEbookMeta(path), std::string("a\0b", 3));
    EXPECT_EQ(D().FindEbookMeta(Folder + "other.rtf"), nullptr);
}

TEST_F(DocDispTest, PasswordCacheAnswersOnlyForItsOwnFile) {
    D().SetCachedPassword("/d/secret.cod", "pa55word");
    EXPECT_EQ(D().CachedPassword("/d/secret.cod"), "pa55word");
    EXPECT_EQ(D().CachedPassword("/d/Secret.cod"), "");
    D().ClearPasswordCache();
    EXPECT_EQ(D().CachedPassword("/d/secret.cod"), "");
}

TEST_F(DocDispTest, DroppedFilesGoInAtTheCaretAsOneUndoStep) {
    ASSERT_TRUE(D().OpenPath(File("letter.rtf")));
    TDoc* doc = D().GetDocument(0);
    doc->SetFlag(flHidden, false); // as its window makes it: edits are recorded for undo
    SetActiveDocument(doc);
    doc->SetCaret(0, 5, 0, TDoc::cpClearSelection);
    D().HandleDroppedFiles({File("a.txt", "one"), File("b.txt", "two")}, 1);
    auto text = [&] { return std::string(doc->GetParagraph(0)->Companion.View()); };
    const std::string after = text();
    EXPECT_NE(after.find("Hello"), std::string::npos);
    EXPECT_LT(after.find("one"), after.find("two")) << after;
    ASSERT_EQ(D().DocumentCount(), 1) << "inserted, not opened";
    doc->Undo(true);
    EXPECT_EQ(text().find("one"), std::string::npos) << "one undo takes both files out";
    EXPECT_EQ(text().find("two"), std::string::npos);
    EXPECT_FALSE(doc->CanUndo());
    // Dropped with Ctrl: a link to each file, showing its path, a space between them; one
    // undo takes them out.
    const std::string c = File("c.txt", "three"), e = File("e.txt", "four");
    D().HandleDroppedFiles({c, e}, 2);
    std::string shown; // the field marks left out
    for (const char ch : text())
        if (static_cast<unsigned char>(ch) >= ' ') shown += ch;
    EXPECT_NE(shown.find(c + " " + e), std::string::npos) << shown;
    EXPECT_EQ(text().find("three"), std::string::npos) << "links, not contents";
    size_t links = 0;
    for (const auto& field : doc->Fields)
        if (field->Type == ftHyperlink) ++links;
    EXPECT_EQ(links, 2u);
    doc->Undo(true);
    EXPECT_EQ(text().find(c), std::string::npos);
    EXPECT_FALSE(doc->CanUndo());
}

// A link inserts the file it leads to; an internet shortcut inserts its address, not itself.
TEST_F(DocDispTest, DroppedLinksAndInternetShortcutsInsertWhatTheyStandFor) {
    ASSERT_TRUE(D().OpenPath(File("letter.rtf")));
    TDoc* doc = D().GetDocument(0);
    doc->SetFlag(flHidden, false);
    SetActiveDocument(doc);
    doc->SetCaret(0, 5, 0, TDoc::cpClearSelection);
    std::filesystem::create_symlink(File("target.txt", "linked"), Folder + "shortcut.lnk");
    const std::string site =
        File("Site.URL", "[InternetShortcut]\r\nURL=https://example.org/x\r\n");
    D().HandleDroppedFiles({Folder + "shortcut.lnk", site}, 1);
    const std::string after(doc->GetParagraph(0)->Companion.View());
    EXPECT_NE(after.find("linked"), std::string::npos) << after;
    EXPECT_NE(after.find("https://example.org/x"), std::string::npos) << after;
    EXPECT_EQ(after.find("InternetShortcut"), std::string::npos) << after;
    doc->Undo(true);
    EXPECT_EQ(std::string(doc->GetParagraph(0)->Companion.View()).find("linked"),
              std::string::npos);
}

} // namespace
} // namespace vel
