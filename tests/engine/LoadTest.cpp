// The loading door: format tests and detection, memory and file input, the questions a load
// asks (and that a run without a person answers), the lock on an open file, formats without
// a reader, encrypted documents and how a loaded document is completed.

#include "core/Encrypt.h"
#include "core/Zip.h"
#include "engine/model/Section.h"
#include "engine/writers/Save.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/SaveTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>

using namespace vel;
using namespace vel::test;

namespace {

using Load = LoadTest;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string WriteHeader(uint16_t ident, size_t size) {
    std::string b(size, '\0');
    b[0] = static_cast<char>(ident & 0xFF);
    b[1] = static_cast<char>(ident >> 8);
    b[4] = 0x00;
    b[5] = static_cast<char>(0xAB);
    b[0x60] = 3; // pages
    return b;
}

// Word for DOS's header: Write's, without the page count, and with the text's end and the
// first paragraph page (at byte 0x12) as given.
std::string DosWordHeader(uint32_t fcMac, uint16_t pnPara, size_t size) {
    std::string b = WriteHeader(0xBE31, size);
    b[0x60] = 0;
    for (int k = 0; k < 4; ++k)
        b[0x0E + k] = static_cast<char>(fcMac >> (8 * k));
    b[0x12] = static_cast<char>(pnPara & 0xFF);
    b[0x13] = static_cast<char>(pnPara >> 8);
    return b;
}

TEST_F(Load, SignaturesAndTheDetectionOrder) {
    std::string encrypted(EncryptedDocSignature);
    encrypted.resize(59, 'x');
    struct Case {
        std::string Bytes;
        int32_t Detected;
        const char* What;
    };
    const Case cases[] = {
        {"{\\rtf1 text}", dfRTF, "RTF"},
        {"{\\RtF1}", dfRTF, "RTF in any case"},
        {"{\\rtf", dfTXT, "five bytes are no RTF"},
        {encrypted, dfCOD, "encrypted, 59 bytes"},
        {encrypted.substr(0, 58), dfTXT, "58 bytes are too short for an encrypted document"},
        {WriteHeader(0xBE31, 256), dfWRI, "Write"},
        {WriteHeader(0xBE32, 200), dfTXT, "Write of a size not a multiple of 128"},
        {DosWordHeader(300, 3, 512), dfWRI, "Word for DOS"},
        {DosWordHeader(300, 2, 512), dfTXT, "Word for DOS, paragraph runs within the text"},
        {DosWordHeader(300, 4, 512), dfTXT, "Word for DOS, paragraph runs past the file"},
        {DosWordHeader(600, 5, 512), dfTXT, "Word for DOS, text past the file"},
        {"PK\x03\x04 not a package", dfTXT, "a ZIP signature without a package"},
        {"plain words", dfTXT, "text"},
    };
    for (const Case& c : cases) {
        const TFormatProbe probe{Bytes(c.Bytes), static_cast<int64_t>(c.Bytes.size())};
        EXPECT_EQ(DetectFormat(probe), c.Detected) << c.What;
        EXPECT_TRUE(MatchesFormat(dfTXT, probe)) << c.What;
    }
}

TEST_F(Load, BinaryLookingText) {
    EXPECT_FALSE(LooksBinary(Bytes("tabs\tand\r\nline ends\f")));
    EXPECT_TRUE(LooksBinary(Bytes(std::string_view("nul\0", 4))));
    EXPECT_TRUE(LooksBinary(Bytes("escape\x1B")));
    EXPECT_FALSE(LooksBinary(Bytes("\x1F\x10 unit separator and DLE are text")));
    // UTF-16 text is looked at unit by unit: its zero high bytes are no sign
    EXPECT_FALSE(LooksBinary(Bytes(std::string_view("\xFF\xFEh\0i\0", 6))));
    EXPECT_TRUE(LooksBinary(Bytes(std::string_view("\xFF\xFEh\0\x01\0", 6))));
}

TEST_F(Load, PackagesAreToldApartByTheirMembers) {
    auto zip = [&](const std::string& name, const std::string& member, const std::string& text) {
        const std::string path = (folder_ / name).string();
        TZipFile file;
        EXPECT_TRUE(file.Open(path));
        EXPECT_TRUE(file.AddBytes(text, member));
        EXPECT_TRUE(file.Close());
        return path;
    };
    const std::string docx =
        zip("a.docx", "[Content_Types].xml",
            "<Types><Override ContentType=\"application/vnd.openxmlformats-officedocument."
            "wordprocessingml.document.main+xml\"/></Types>");
    const std::string odt = zip("a.odt", "mimetype", "application/vnd.oasis.opendocument.text");
    const std::string ods =
        zip("a.ods", "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    // A package without its main document gets the open error; nothing is opened
    for (const auto& [path, name] :
         {std::pair{docx, "Error opening document"}, {odt, "Error opening document"}}) {
        box_.Asked.clear();
        bool ok = true;
        TDocOpeningOptions options;
        auto doc = LoadFile(path, dfDetect, &ok, &options);
        EXPECT_FALSE(ok) << path;
        EXPECT_EQ(options.Format, dfFailed);
        ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
        EXPECT_NE(box_.Asked[0].Text.find(name), std::string::npos) << Asked();
        EXPECT_EQ(doc->File.Handle, -1);
    }
    // Another package is binary-looking text: asked, and No opens nothing
    box_.Asked.clear();
    box_.Answers = {mrNo};
    bool ok = true;
    TDocOpeningOptions options;
    LoadFile(ods, dfDetect, &ok, &options);
    EXPECT_FALSE(ok);
    EXPECT_EQ(options.Format, dfFailed);
    EXPECT_NE(Asked().find("does not seem to be a valid text document"), std::string::npos);
}

// Documents of word processors whose formats no reader reads are named as such, not shown
// as the bytes or the markup they are stored in; plain text asked for by name still opens.
TEST_F(Load, OtherWordProcessorsFormatsAreNamed) {
    const struct {
        std::string Bytes;
        const char* Name;
    } cases[] = {
        {std::string("\xDB\xA5\x2D\x00\x00\x00", 6) + "Word 2 text", "Word for Windows 2"},
        {std::string("\x9B\xA5\x21\x00\x00\x00", 6) + "Word 1 text", "Word for Windows 1"},
        {std::string("\xFFWPC\x10\x00\x00\x00\x01\x0A", 10), "WordPerfect"},
        {"<?xml version=\"1.0\"?>\n<?mso-application progid=\"Word.Document\"?>\n"
         "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
         "<w:body><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:body></w:wordDocument>",
         "Word 2003 XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("other.doc", c.Bytes);
        for (const int32_t format : {int32_t{dfDetect}, int32_t{dfDOC}}) {
            box_.Asked.clear();
            box_.Answers = {mrYes}; // detect the real format
            bool ok = true;
            TDocOpeningOptions options;
            LoadFile(path, format, &ok, &options);
            EXPECT_FALSE(ok);
            EXPECT_EQ(options.Format, dfFailed);
            EXPECT_NE(Asked().find("is a document in format \"" + std::string(c.Name) +
                                   "\", which Velmoran cannot open."),
                      std::string::npos)
                << Asked();
        }
        box_.Asked.clear();
        box_.Answers = {mrYes}; // open as text all the same
        bool ok = false;
        LoadFile(path, dfTXT, &ok);
        EXPECT_TRUE(ok) << Asked();
    }
}

TEST_F(Load, MemoryInputIsNeverChecked) {
    // Format 7 and above read memory as plain text, whatever it looks like
    auto doc = LoadMemory("{\\rtf1 looks like RTF}", dfDetect);
    EXPECT_EQ(DumpText(*doc), "{\\rtf1 looks like RTF}\n");
    // A stated RTF block is read as RTF without a signature test
    TDocOpeningOptions options;
    bool ok = false;
    doc = LoadMemory("{\\b bold}", dfRTF, &options, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(options.Format, dfRTF);
    EXPECT_EQ(DumpRunBuffer(*doc, *doc->GetParagraph(0)), "<b=1> \"bold\"");
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

TEST_F(Load, AFileIsReadAndKeptLocked) {
    const std::string path = Write("doc.rtf", "{\\rtf1\\ansi one\\par two\\par}");
    bool ok = false;
    TDocOpeningOptions options;
    auto doc = LoadFile(path, dfDetect, &ok, &options);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(options.Format, dfRTF);
    EXPECT_EQ(options.ParCount, 2);
    EXPECT_EQ(doc->FileName, path);
    EXPECT_EQ(doc->FormatCode, dfRTF);
    EXPECT_EQ(doc->Props.FileSize, 28);
    EXPECT_EQ(Runs(*doc), "\"one\" [par]\n\"two\" [par]\n");
    ASSERT_GE(doc->File.Handle, 0);
    EXPECT_TRUE(doc->File.Locked);
    // Another program (or instance) that tests the lock finds the file taken
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    doc.reset();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0); // closing the document let it go
    close(other);
}

TEST_F(Load, ALockedFileIsReadFromACopyOrNotAtAll) {
    const std::string path = Write("taken.rtf", "{\\rtf1 taken\\par}");
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    // No: nothing is opened
    box_.Answers = {mrNo};
    bool ok = true;
    LoadFile(path, dfDetect, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_EQ(box_.Asked[0].Text, "File \"" + path + "\" is used by another program. Make a copy?");

    // Yes: read from a temporary copy, which is not kept and not counted
    box_.Asked.clear();
    box_.Answers = {mrYes};
    auto doc = LoadFile(path, dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_TRUE(doc->Flag(flOpenedFromCopy));
    EXPECT_EQ(doc->File.Handle, -1);
    EXPECT_EQ(doc->Props.FileSize, 0);
    EXPECT_EQ(doc->FileName, path);
    EXPECT_EQ(Runs(*doc), "\"taken\" [par]\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
        << "the copy is not left beside the file";

    // Previews and batch jobs ask nothing: straight to the copy
    box_.Asked.clear();
    doc = LoadFile(path, dfDetect, &ok, nullptr, {flNoQuestions});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
    close(holder);
}

TEST_F(Load, AFileThatCannotBeWrittenOpensReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    const std::string path = Write("ro.rtf", "{\\rtf1 fixed\\par}");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    bool ok = false;
    auto doc = LoadFile(path, dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_TRUE(doc->Flag(flReadOnly));
    EXPECT_EQ(doc->File.Handle, -1);
}

TEST_F(Load, QuestionsWithoutAPersonEnd) {
    const std::string missing = (folder_ / "missing.rtf").string();
    // Without a window "Cannot open file" is answered Cancel at once
    SetMessageBoxService(nullptr);
    DefaultMessageBox().Asked.clear();
    bool ok = true;
    TDocOpeningOptions options;
    LoadFile(missing, dfDetect, &ok, &options);
    EXPECT_FALSE(ok);
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text, "Cannot open file \"" + missing + "\".");
    DefaultMessageBox().Asked.clear();
    SetMessageBoxService(&box_);
    // Someone who always answers Retry, while nothing changes, is asked a few times; then
    // the open fails
    box_.Answers.assign(100, mrRetry);
    LoadFile(missing, dfDetect, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(box_.Asked.size(), static_cast<size_t>(MaxLoadRetries));
    // A folder holds no document
    box_.Asked.clear();
    box_.Answers.clear();
    LoadFile(folder_.string(), dfDetect, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(Load, AFileNotInItsStatedFormat) {
    const std::string path = Write("words.rtf", "just words\n");
    // No keeps it closed
    bool ok = true;
    TDocOpeningOptions options;
    box_.Answers = {mrNo};
    LoadFile(path, dfRTF, &ok, &options);
    EXPECT_FALSE(ok);
    EXPECT_EQ(options.Format, dfFailed);
    EXPECT_EQ(Asked(), "File \"" + path +
                           "\" is not a valid file in format \"Rich Text Format\". Attempt to "
                           "detect real format of the file?\n");
    // Yes detects it
    box_.Answers = {mrYes};
    auto doc = LoadFile(path, dfRTF, &ok, &options);
    EXPECT_TRUE(ok);
    EXPECT_EQ(options.Format, dfTXT);
    doc.reset(); // lets the file go
    // Previews fail without a question
    box_.Asked.clear();
    LoadFile(path, dfRTF, &ok, &options, {flStrictFormat});
    EXPECT_FALSE(ok);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
    // A stated plain text is never wrong, but binary-looking text is still asked about...
    const std::string binary = Write("bin.txt", std::string_view("ab\0\x02", 4));
    box_.Answers = {mrYes};
    doc = LoadFile(binary, dfTXT, &ok, &options);
    EXPECT_TRUE(ok);
    EXPECT_NE(Asked().find("does not seem to be a valid text document"), std::string::npos);
    doc.reset();
    // ...unless the caller says not to ask
    box_.Asked.clear();
    LoadFile(binary, dfTXT, &ok, &options, {flNoBinaryQuestion});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

TEST_F(Load, DeeplyNestedGroupsStillOpen) {
    // 100,000 opening braces neither overflow the stack nor lose the text before them
    const std::string deep = "{\\rtf1 start\\par" + std::string(100000, '{') + "}}";
    bool ok = false;
    auto doc = LoadFile(Write("deep.rtf", deep), dfDetect, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Runs(*doc).substr(0, 15), "\"start\" [par]\n");
}

TEST_F(Load, APageNoLayoutCanHoldIsBroughtWithinRange) {
    // Read hidden, as every document is before a window shows it.
    bool ok = false;
    auto doc = LoadMemory("{\\rtf1\\ansi\\paperw2147483647\\paperh100\\margl-2147483648"
                          "\\margr2147483647\\margt-5 text\\par}",
                          dfRTF, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    const TPageSetup& page = doc->Sections.front()->PageSetup;
    EXPECT_EQ(page[psWidth], 31680);
    EXPECT_EQ(page[psHeight], 1440);
    EXPECT_EQ(page[psLeft], 0);
    EXPECT_EQ(page[psRight], 31680 - 180);
    EXPECT_EQ(page[psTop], 0);
}

TEST_F(Load, CompletionEndsTheTextProperly) {
    // A fragment without a final paragraph mark keeps its last paragraph open (a paste),
    // and the count leaves it out
    TDocOpeningOptions options;
    auto doc = LoadMemory("{\\rtf1 one\\par two}", dfRTF, &options);
    EXPECT_EQ(options.ParCount, 1);
    EXPECT_EQ(Runs(*doc), "\"one\" [par]\n\"two\"\n");
    // A document that must end properly gets its paragraph mark
    auto shown = std::make_unique<TDoc>(true);
    shown->PushFlagOn(flHasWindow);
    options = {};
    options.Source = 1;
    options.Format = dfRTF;
    options.Data = Bytes("{\\rtf1 one\\par two}");
    ASSERT_TRUE(shown->Load(options));
    EXPECT_EQ(options.ParCount, 2);
    EXPECT_EQ(Runs(*shown), "\"one\" [par]\n\"two\" [par]\n");
    EXPECT_EQ(CheckRunBuffers(*shown), "");
    // The empty paragraph after a final section break stays, uncounted
    doc = LoadMemory("{\\rtf1 one\\par two\\sect}", dfRTF, &options);
    EXPECT_EQ(doc->ParagraphCount(), 3);
    EXPECT_EQ(options.ParCount, 2);
    // A trailing empty paragraph is dropped; later sections follow the first one's mirrored
    // margins and lose negative margins
    doc =
        LoadMemory("{\\rtf1\\margmirror one\\sect\\sectd\\margl-5 two\\par\\par}", dfRTF, &options);
    EXPECT_EQ(doc->ParagraphCount(), 3);
    ASSERT_EQ(doc->Sections.size(), 2u);
    EXPECT_EQ(doc->Sections[1]->PageSetup.MirrorMargins(),
              doc->Sections[0]->PageSetup.MirrorMargins());
    EXPECT_GE(doc->Sections[1]->PageSetup[psLeft], 0);
}

// A bookmark that starts in the empty paragraph after the last paragraph mark keeps its
// marks: they go before the last paragraph's mark, or the paragraph stays where the text
// before it ends with a table's row.
TEST_F(Load, MarksOfADroppedTrailingParagraphAreKept) {
    struct TCase {
        const char* Rtf;
        const char* Runs;
    };
    const TCase cases[] = {
        {"{\\rtf1 one\\par two\\par{\\*\\bkmkstart end}{\\*\\bkmkend end}}",
         "\"one\" [par]\n\"two\" [start #0] [end #0] [par]\n"},
        {"{\\rtf1 one\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard{\\*\\bkmkstart "
         "end}{\\*\\bkmkend end}}",
         "\"one\" [par]\n\"a\" [cell]\n[row #0]\n[start #0] [end #0]\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rtf);
        auto doc = LoadMemory(c.Rtf, dfRTF);
        EXPECT_EQ(Runs(*doc), c.Runs);
        ASSERT_EQ(doc->Fields.size(), 1u);
        TDocRange range;
        EXPECT_TRUE(doc->GetFieldRange(doc->Fields[0].get(), range));
    }
}

// An encrypted document asks for its password, checks it against the whole file, and is
// deciphered as it is read.
class PasswordServices : public TRecordingLoadServices {
public:
    bool RememberedPassword(const std::string&, std::string& password) override {
        password = Remembered.empty() ? "" : GetEncryptionManager().EncryptMemoryText(Remembered);
        return !Remembered.empty();
    }
    bool AskOpeningPassword(const std::string&, std::string& password) override {
        ++PasswordDialogs;
        if (Typed.empty()) return false;
        password = Typed.front();
        Typed.erase(Typed.begin());
        return true;
    }
    std::vector<std::string> Typed;
    std::string Remembered;
};

class EncryptedLoad : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SetLoadServices(&passwords_);
        TDoc doc(true);
        ASSERT_EQ(LoadRtfFromMemory(doc, "{\\rtf1 secret text\\par more\\par}").Status,
                  TLoadStatus::Ok);
        doc.File.Password = GetEncryptionManager().EncryptMemoryText("right");
        path_ = (folder_ / "locked.cod").string();
        doc.FileName = path_;
        TDocSavingOptions save;
        save.Range = doc.GetMainTextRange();
        save.Format = dfCOD;
        ASSERT_EQ(doc.Save(save), 0);
    }
    PasswordServices passwords_;
    std::string path_;
};

TEST_F(EncryptedLoad, TheRightPasswordOpensIt) {
    passwords_.Typed = {"right"};
    bool ok = false;
    TDocOpeningOptions options;
    auto doc = LoadFile(path_, dfDetect, &ok, &options);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(options.Format, dfCOD);
    EXPECT_EQ(DumpText(*doc), "secret text\nmore\n");
    EXPECT_EQ(passwords_.PasswordDialogs, 1);
    // The document keeps the password, enciphered, for its next save
    ASSERT_FALSE(doc->File.Password.empty());
    EXPECT_EQ(doc->File.Password.find("right"), std::string::npos);
    EXPECT_EQ(GetEncryptionManager().DecryptMemoryText(doc->File.Password), "right");
}

TEST_F(EncryptedLoad, AWrongTypedPasswordIsAskedAbout) {
    passwords_.Typed = {"wrong", "right"};
    box_.Answers = {mrYes};
    bool ok = false;
    auto doc = LoadFile(path_, dfDetect, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Asked(), "Incorrect password. Would you like to try opening this encrypted "
                       "document with another password?\n");
    // No gives up without a further message
    box_.Asked.clear();
    passwords_.Typed = {"wrong"};
    box_.Answers = {mrNo};
    TDocOpeningOptions options;
    LoadFile(path_, dfDetect, &ok, &options);
    EXPECT_FALSE(ok);
    EXPECT_EQ(box_.Asked.size(), 1u);
}

TEST_F(EncryptedLoad, ARememberedPasswordThatFailsLeadsStraightToTheDialog) {
    passwords_.Remembered = "stale";
    passwords_.Typed = {"right"};
    bool ok = false;
    LoadFile(path_, dfDetect, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
    EXPECT_EQ(passwords_.PasswordDialogs, 1);
    // A cancelled dialog opens nothing and says nothing
    passwords_.Remembered.clear();
    passwords_.Typed.clear();
    LoadFile(path_, dfDetect, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

// A body longer than the blocks the deciphering keeps at once (the ring wraps) reads
// whole; damage in its middle fails the load once the check value is compared, with the
// damaged-file message and nothing opened.
TEST_F(EncryptedLoad, ALongBodyReadsWholeAndDamageInItFailsTheLoad) {
    std::string rtf = "{\\rtf1 ";
    int32_t paragraphs = 0;
    while (rtf.size() < 1500000) {
        rtf += "paragraph " + std::to_string(++paragraphs) + " of a long secret letter\\par ";
    }
    rtf += "the end}";
    TDoc source(true);
    ASSERT_EQ(LoadRtfFromMemory(source, rtf).Status, TLoadStatus::Ok);
    source.File.Password = GetEncryptionManager().EncryptMemoryText("right");
    source.FileName = path_;
    TDocSavingOptions save;
    save.Range = source.GetMainTextRange();
    save.Format = dfCOD;
    ASSERT_EQ(source.Save(save), 0);
    const std::string bytes = ReadFileBytes(path_);
    ASSERT_GT(bytes.size(), 1200000u); // more than the sixteen blocks of 64 KB held at once

    passwords_.Typed = {"right"};
    bool ok = false;
    auto doc = LoadFile(path_, dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), DumpText(source));
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
    doc.reset(); // lets the file go

    std::string damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x40;
    WriteFileBytes(path_, damaged);
    passwords_.Typed = {"right"};
    TDocOpeningOptions options;
    LoadFile(path_, dfDetect, &ok, &options);
    EXPECT_FALSE(ok);
    EXPECT_EQ(options.Format, dfFailed);
    ASSERT_EQ(box_.Asked.size(), 1u) << Asked();
    EXPECT_NE(box_.Asked[0].Text.find("damaged"), std::string::npos) << Asked();
    EXPECT_EQ(passwords_.PasswordDialogs, 2);
}

TEST_F(EncryptedLoad, AChangedLastByteFailsEveryPassword) {
    std::string bytes = ReadFileBytes(path_);
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    WriteFileBytes(path_, bytes);
    passwords_.Typed = {"right"};
    bool ok = true;
    LoadFile(path_, dfDetect, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_NE(box_.Asked[0].Text.find("damaged"), std::string::npos) << Asked();
}

} // namespace
