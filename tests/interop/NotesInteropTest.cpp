// LibreOffice opens the RTF we write after footnotes and endnotes were inserted, typed into
// and converted: its flat ODT export has each note with its class and text.

#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SaveTestSupport.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

// Checks footnotes and endnotes end to end, from editing operations to another program's reading
// of the saved file. The fixture inserts two notes through the same operations, the second is
// converted, and the document is saved as RTF. A soffice process then turns that file into flat
// XML, from which a regex collects class and text pairs in document order. The PATH search comes
// first, so a machine without soffice skips the test instead of failing it.
bool HaveLibreOffice() {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/soffice").c_str(), X_OK) == 0) return true;
    return false;
}

class NotesInterop : public RtfReaderTest {
protected:
    // Typing is given no position of its own: the text lands in the note only because the
    // insertion leaves the caret there.
    void InsertNote(TDoc& doc, TDocPosition at, uint8_t kind, std::string_view text) {
        doc.Caret = at;
        TInsertNote_Options options;
        options.Kind = kind;
        doc.Perform(otInsertNote, {&options});
        TMemory typed;
        typed.AppendString(text);
        int32_t flags = 0;
        doc.Perform(otTypeText, {&typed, &flags});
    }
};

} // namespace

// Slow: one LibreOffice conversion.
TEST_F(NotesInterop, LibreOfficeFindsTheNotesWeInsertedAndConverted) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
    std::unique_ptr<TDoc> doc = Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 "
                                     "Alpha beta.\\par Gamma delta.\\par Epsilon.\\par}");
    // Offset 5 falls just after "Alpha" and "Gamma"; the notes sit in different paragraphs, so the
    // first insertion does not shift the second position.
    InsertNote(*doc, {0, 5, 0, 0}, 1, "Kept footnote");
    InsertNote(*doc, {1, 5, 0, 0}, 1, "Turned endnote");
    std::vector<TField*> notes;
    doc->ListNotesOfStory(notes, 1);
    ASSERT_EQ(notes.size(), 2u);
    std::vector<TField*> second{notes[1]};
    doc->Perform(otConvertNotes, {&second});
    ASSERT_EQ(doc->StoryCounts[1], 1);
    ASSERT_EQ(doc->StoryCounts[2], 1);

    // The process id keeps simultaneous runs out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("notes-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    doc->FileName = (folder / "notes.rtf").string();
    TDocSavingOptions options;
    options.Range = doc->GetMainTextRange();
    ASSERT_EQ(doc->Save(options), 0);

    int pid = 0;
    // A private profile keeps a LibreOffice that is already running from taking over the request.
    ASSERT_TRUE(
        StartProgram("soffice",
                     {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                      "--convert-to", "fodt", "--outdir", (folder / "out").string(), doc->FileName},
                     {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string odt = ReadFileBytes(folder / "out" / "notes.fodt");
    // The lazy [\s\S]*? crosses line breaks yet stops at the first closing tag, so two notes never
    // merge into one match.
    const std::regex note("<text:note [^>]*text:note-class=\"(footnote|endnote)\"[\\s\\S]*?"
                          "</text:note>");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(odt.begin(), odt.end(), note); it != std::sregex_iterator();
         ++it) {
        const std::string body = it->str();
        const std::string text = body.find("Kept footnote") != std::string::npos ? "Kept footnote"
                                 : body.find("Turned endnote") != std::string::npos
                                     ? "Turned endnote"
                                     : "?";
        found.push_back((*it)[1].str() + ":" + text);
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{"footnote:Kept footnote", "endnote:Turned endnote"}));
    // A failed ASSERT returns before this line and leaves the files for inspection; a failed
    // EXPECT does not.
    std::filesystem::remove_all(folder);
}
