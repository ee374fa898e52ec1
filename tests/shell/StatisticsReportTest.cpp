// The Word Count report of an opened file: the pages line by view, the file's size and
// format, and the dates block with who saved the file last.

#include "core/CharTables.h"
#include "core/DateTime.h"
#include "engine/model/DocumentFlags.h"
#include "shell/ModeCommands.h"
#include "tests/shell/SaveFixture.h"

#include <filesystem>

namespace vel {
namespace {

using namespace vel::test;

// This static SetUpTestSuite hides the one in SaveFixture, so it has to call it explicitly. The
// tables are built once for the whole suite, before the first count.
class StatisticsReportTest : public SaveFixture {
protected:
    static void SetUpTestSuite() {
        SaveFixture::SetUpTestSuite();
        BuildCharacterTables(); // the word delimiters
    }
};

std::string Ending(const std::string& text) {
    const size_t at = text.find("\r\rCreated: ");
    return at == std::string::npos ? std::string("<none>") : text.substr(at + 2);
}

TEST_F(StatisticsReportTest, CountsSizeAndFormatOfAnOpenedFile) {
    TDoc& doc = Open("report.rtf", "{\\rtf1\\ansi One two. Three.\\par}");
    const auto size = std::filesystem::file_size(doc.FileName);
    doc.ViewMode = 0;
    std::string text = DocumentStatisticsText(doc).Text;
    // rfind with position 0 can match only at the start, which makes this a prefix test. "One",
    // "two." and "Three." have 3 + 4 + 6 = 13 characters, and the two spaces make 15.
    EXPECT_EQ(text.rfind("Pages: 1\rWords: 3\rSentences: 2\rChar. (without spaces): 13\r"
                         "Char. (with spaces): 15\rParagraphs: 1\rLines: 1\rFootnotes: 0\r"
                         "Endnotes: 0\rTables: 0\rPictures: 0\r\r\rFile size: " +
                             std::to_string(size) + " bytes\rFormat: Rich Text Format\r\r",
                         0),
              0u)
        << text;
    EXPECT_EQ(DocumentStatisticsText(doc).Caption, "Document Statistics");
    doc.ViewMode = 1;
    EXPECT_EQ(DocumentStatisticsText(doc).Text.rfind("Words: 3\r", 0), 0u) << "no pages line";
}

TEST_F(StatisticsReportTest, DatesBlock) {
    TDoc& doc = Open("dates.rtf");
    const TDateTime created = 46000.5, modified = 46001.25, printed = 46002.75;
    // Expected dates use the program's own formatter, so the cases test which lines appear and in
    // what order, not how a date looks.
    const std::string c = FormatDateTimeShort(created), m = FormatDateTimeShort(modified),
                      p = FormatDateTimeShort(printed);
    struct Case {
        const char* name;
        TDateTime modified, printed;
        std::u16string lastSavedBy, author;
        bool neverSaved;
        std::string ending;
    };
    // "Modified" appears only for a date that is set and differs from the creation date. The
    // author stands in when no last saver is recorded, and a never-saved document names neither.
    const Case cases[] = {
        {"created only", 0, 0, u"", u"", false, "Created: " + c},
        {"modified when created", created, 0, u"Ann", u"", false,
         "Created: " + c + "\rLast saved by: Ann"},
        {"modified later", modified, 0, u"Ann", u"Bob", false,
         "Created: " + c + "\rModified: " + m + "\rLast saved by: Ann"},
        {"the author when nobody saved", 0, 0, u"", u"Bob", false,
         "Created: " + c + "\rLast saved by: Bob"},
        {"printed", 0, printed, u"", u"", false, "Created: " + c + "\rLast printed: " + p},
        {"never saved", 0, 0, u"Ann", u"Bob", true, "Created: " + c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // One document serves all the cases, so each field is set every time, or a value from the
        // previous case would leak into the next.
        doc.Props.Created = created;
        doc.Props.Modified = k.modified;
        doc.Props.LastPrinted = k.printed;
        doc.Props.LastModifiedBy = k.lastSavedBy;
        doc.Props.Author = k.author;
        doc.SetFlag(flNeverSaved, k.neverSaved);
        const std::string text = DocumentStatisticsText(doc).Text;
        EXPECT_EQ(Ending(text), k.ending);
        EXPECT_EQ(text.find("(unsaved document)") != std::string::npos, k.neverSaved);
    }
}

} // namespace
} // namespace vel
