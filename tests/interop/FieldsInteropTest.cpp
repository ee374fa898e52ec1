// LibreOffice writes the RTF of a flat ODT with page numbers and counts in its header and
// footer, bookmarks on headings, a page cross-reference, hyperlinks and a stale table of
// contents. We update every field and the table and save RTF again; LibreOffice's text
// export of our file shows the new entries and numbers, and the header we fill for each of
// our pages reads as its PDF's page does.

#include "core/CharTables.h"
#include "engine/layout/Box.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/TableOfContents.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "tests/interop/InteropText.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/PictureTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

// Each heading uses style PB, which breaks the page before it, so the table and the
// cross-reference are on page 1, Alpha on 2, Beta on 3 and Gamma on 4. The stored results are
// wrong on purpose (9 for the reference, a page count of 1, one stale entry), so a right number in
// the output must come from an update. A change to the headings or breaks here changes the numbers
// expected throughout the test.
constexpr const char* kFlatOdt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;" style:font-family-generic="roman"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0in" fo:margin-bottom="0.0835in"/>
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Header" style:family="paragraph" style:parent-style-name="Standard"/>
  <style:style style:name="Footer" style:family="paragraph" style:parent-style-name="Standard"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
  <style:style style:name="Contents_20_1" style:display-name="Contents 1" style:family="paragraph" style:parent-style-name="Standard"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="PB" style:family="paragraph" style:parent-style-name="Heading_20_1"><style:paragraph-properties fo:break-before="page"/></style:style>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.5in" fo:margin-bottom="0.5in" fo:margin-left="1in" fo:margin-right="1in"/><style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.2in"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.2in"/></style:footer-style></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p text:style-name="Header">Sheet <text:page-number text:select-page="current">1</text:page-number> of <text:page-count>1</text:page-count></text:p></style:header>
   <style:footer><text:p text:style-name="Footer">Foot <text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:table-of-content text:name="Table of Contents1">
    <text:table-of-content-source text:outline-level="3">
     <text:index-title-template/>
     <text:table-of-content-entry-template text:outline-level="1" text:style-name="Contents_20_1"><text:index-entry-link-start/><text:index-entry-text/><text:index-entry-tab-stop style:type="right" style:leader-char="."/><text:index-entry-page-number/><text:index-entry-link-end/></text:table-of-content-entry-template>
    </text:table-of-content-source>
    <text:index-body><text:p text:style-name="Contents_20_1">Stale entry<text:tab/>9</text:p></text:index-body>
   </text:table-of-content>
   <text:p text:style-name="Standard">Gamma is on page <text:bookmark-ref text:reference-format="page" text:ref-name="gamma">9</text:bookmark-ref>; <text:a xlink:type="simple" xlink:href="#gamma">go to gamma</text:a> or <text:a xlink:type="simple" xlink:href="https://example.com/">the site</text:a>.</text:p>
   <text:h text:style-name="PB" text:outline-level="1"><text:bookmark text:name="alpha"/>Alpha</text:h>
   <text:p text:style-name="Standard">Alpha text.</text:p>
   <text:h text:style-name="PB" text:outline-level="1">Beta</text:h>
   <text:p text:style-name="Standard">Beta text.</text:p>
   <text:h text:style-name="PB" text:outline-level="1"><text:bookmark-start text:name="gamma"/>Gamma<text:bookmark-end text:name="gamma"/></text:h>
   <text:p text:style-name="Standard">Gamma text.</text:p>
  </office:text>
 </office:body>
</office:document>
)";

// Read as binary so that a byte order mark and the line ends arrive unchanged. A file that can't
// be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Convert(const std::string& soffice, const fs::path& folder, const std::string& target,
             const fs::path& file, const fs::path& out) {
    const TToolResult result =
        RunTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                 target, "--outdir", out.string(), file.string()});
    std::ofstream(folder / "soffice.log", std::ios::app) << result.Output;
    return result.ExitCode == 0;
}

// Bytes below 32 are control codes, not text, and are left out so that the result can be compared
// with plain words. A paragraph that doesn't exist gives an empty string.
std::string ParagraphText(const TDoc& doc, int32_t paragraph) {
    std::string out;
    if (const TPar* p = doc.GetParagraph(paragraph))
        for (uint8_t c : p->Companion.View())
            if (c >= 32) out += static_cast<char>(c);
    return out;
}

// The first line of a page of the PDF that starts with the prefix.
std::string PdfLine(const std::string& pdftotext, const fs::path& pdf, int32_t page,
                    std::string_view prefix) {
    const std::string number = std::to_string(page);
    const TToolResult text =
        RunTool({pdftotext, "-f", number, "-l", number, "-layout", pdf.string(), "-"});
    for (const std::string& line : Lines(text.Output))
        if (line.rfind(prefix, 0) == 0) return line;
    return "<none>";
}

// The run must appear as whole, neighbouring lines in the same order: "Alpha 2", "Beta 3", "Gamma
// 4" is not found if another line stands between two of them or if one line has extra text.
bool Contains(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

} // namespace

// Slow: three LibreOffice conversions.
TEST(FieldsInterop, LibreOfficeShowsTheNumbersAndEntriesWeUpdated) {
    (void)kPinnedFonts;
    // Both tools are needed: soffice for the conversions and pdftotext to read the headers back
    // from the PDF.
    const std::string soffice = FindTool({"soffice"});
    const std::string pdftotext = FindTool({"pdftotext"});
    if (soffice.empty() || pdftotext.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "fields-interop";
    // Starting from an empty folder keeps results of an earlier run from being read as if this run
    // had made them.
    fs::remove_all(folder);
    fs::create_directories(folder / "theirs");
    fs::create_directories(folder / "ours");
    std::ofstream(folder / "fields.fodt", std::ios::binary) << kFlatOdt;
    // Fatal on failure, since everything after it works on the RTF made here.
    ASSERT_TRUE(Convert(soffice, folder, "rtf", folder / "fields.fodt", folder / "theirs"))
        << "see " << folder / "soffice.log";

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions opening;
    opening.FileName = (folder / "theirs" / "fields.rtf").string();
    ASSERT_TRUE(doc->Load(opening));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;

    // The table is regenerated where it stands, then every field is updated (Shift+F9).
    // LibreOffice's instruction asks for page numbers that are not right-aligned.
    doc->RebuildFieldIndex();
    // The loop doesn't stop at a match, so the last TOC field would win; the source has just one
    // table.
    TField* toc = nullptr;
    for (TField* f : doc->FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC) toc = f;
    ASSERT_NE(toc, nullptr) << "LibreOffice wrote the table as a TOC field";
    // The call below is handed no field, so the caret is first put in the paragraph where the
    // table starts. The 3 it should return matches the three headings, Alpha, Beta and Gamma.
    doc->Caret = {toc->Start.Par, 1, 0, 0};
    EXPECT_EQ(PerformTableOfContents(*doc, TTocOptions(), true), 3);
    UpdateAutomaticFields(*doc, nullptr, nullptr);
    // Entry text and page number are parted by a space because the numbers are not right-aligned,
    // so each entry can be compared as one whole line.
    std::vector<std::string> ourLines = Lines(DocumentText(*doc));
    EXPECT_TRUE(Contains(ourLines, {"Alpha 2", "Beta 3", "Gamma 4"})) << DocumentText(*doc);

    // Following the last entry goes to its heading, Back (Alt+Left) comes back to the
    // entry; LibreOffice's own link to the bookmark ("#gamma") goes there too.
    doc->RebuildFieldIndex();
    TField* lastEntry = nullptr;
    TField* ownLink = nullptr;
    for (TField* f : doc->FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftHyperlink) {
            // The bookmark test comes first, so LibreOffice's own link is never taken for a table
            // entry, even if its instruction has \l as well. The link to the web site matches
            // neither test and is passed over. Each further match replaces the one before, so
            // lastEntry ends on the last entry in the index, the one for Gamma.
            if (f->Instruction.find(u"#gamma") != std::u16string::npos)
                ownLink = f;
            else if (f->Instruction.find(u"\\l") != std::u16string::npos)
                lastEntry = f;
        }
    ASSERT_NE(lastEntry, nullptr);
    ASSERT_NE(ownLink, nullptr);
    // Noted before the link is followed, because following it moves the caret; Back is then
    // checked against this paragraph.
    const int32_t entryPar = lastEntry->Start.Par;
    FollowHyperlink(*doc, lastEntry);
    EXPECT_EQ(ParagraphText(*doc, doc->Caret.Par), "Gamma");
    EXPECT_TRUE(HyperlinkBack(*doc));
    EXPECT_EQ(doc->Caret.Par, entryPar);
    // The caret is moved to the start of the document so that arriving at Gamma can only be the
    // work of the second link.
    doc->Caret = {0, 0, 0, 0};
    FollowHyperlink(*doc, ownLink);
    EXPECT_EQ(ParagraphText(*doc, doc->Caret.Par), "Gamma");

    // The page list must be current before headers are filled from it. The count is fatal because
    // the loop below indexes pages 0 to 3 directly.
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 4u);
    std::vector<std::string> ourHeaders;
    for (int32_t page = 0; page < 4; ++page) {
        TField* holder = doc->Pages[static_cast<size_t>(page)]->HeaderObject;
        TDocRange range;
        // The null test comes first, so GetFieldRange is not called for a page without a header.
        ASSERT_TRUE(holder && doc->GetFieldRange(holder, range)) << page;
        // Pages count from 0 here: page 0 should read "Sheet 1 of 4". The text is collected
        // straight after filling, before the next pass fills a header for another page.
        doc->UpdateHeaderFooterFields(holder, page, range);
        std::string header = "<none>";
        for (int32_t p = range.Start.Par; p <= range.End.Par; ++p)
            if (ParagraphText(*doc, p).rfind("Sheet", 0) == 0) header = ParagraphText(*doc, p);
        ourHeaders.push_back(header);
    }
    EXPECT_EQ(ourHeaders, (std::vector<std::string>{"Sheet 1 of 4", "Sheet 2 of 4", "Sheet 3 of 4",
                                                    "Sheet 4 of 4"}));

    // The stem chosen here also names LibreOffice's results, ours.txt and ours.pdf.
    doc->FileName = (folder / "ours.rtf").string();
    TDocSavingOptions saving;
    saving.Range = doc->GetMainTextRange();
    saving.Format = dfRTF;
    ASSERT_EQ(doc->Save(saving), 0);
    // The target gives the extension, then the export filter and its encoding; without UTF8 named,
    // the encoding would be left to LibreOffice.
    ASSERT_TRUE(
        Convert(soffice, folder, "txt:Text (encoded):UTF8", folder / "ours.rtf", folder / "ours"));
    ASSERT_TRUE(Convert(soffice, folder, "pdf", folder / "ours.rtf", folder / "ours"));

    std::string text = ReadAll(folder / "ours" / "ours.txt");
    // The text may begin with a three-byte UTF-8 mark. Left in place it would become part of the
    // first line, which would then no longer equal an entry such as "Alpha 2".
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    const std::vector<std::string> theirLines = Lines(text);
    EXPECT_TRUE(Contains(theirLines, {"Alpha 2", "Beta 3", "Gamma 4"})) << text;
    EXPECT_EQ(std::count(theirLines.begin(), theirLines.end(), "Stale entry"), 0) << text;
    // The source stores 9 for this reference, so 4 shows that the updated number was saved and
    // read back. The sentence goes on after the number, hence a search within the text and not a
    // whole-line match.
    EXPECT_NE(text.find("Gamma is on page 4"), std::string::npos) << text;
    // PDF pages count from 1 and ourHeaders from 0, so page 3 is compared with ourHeaders[2],
    // "Sheet 3 of 4".
    for (int32_t page = 1; page <= 4; ++page)
        EXPECT_EQ(PdfLine(pdftotext, folder / "ours" / "ours.pdf", page, "Sheet"),
                  ourHeaders[static_cast<size_t>(page - 1)])
            << "page " << page;
    // The service points at box, a local of this test, so it has to let go of it before box is
    // destroyed.
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
    // Reached only when no ASSERT has failed; otherwise the folder stays, with soffice.log and the
    // converted files in it.
    fs::remove_all(folder);
}
