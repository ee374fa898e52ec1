// LibreOffice writes the RTF of a flat ODT with a two-level list and three sections that
// each have their own header. We remove an item from the list, apply the gallery's outline
// list to plain paragraphs, put one of them a level down, restart the list at another,
// switch the third section's header to "Same as Previous" and merge the first two sections,
// then save RTF: LibreOffice's flat ODT export of our file shows the list levels, the new
// list, two sections and only the first header.

#include "core/CharTables.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/Operation.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/ui/PictureTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

// The sample goes through LibreOffice twice with our edits in between: lists.fodt becomes
// theirs/lists.rtf, which is loaded, changed through Perform and saved as ours.rtf, and that
// becomes ours/ours.fodt. Paragraphs are found by their text throughout, with FindParagraph in the
// loaded document and OdtParagraphs in the final XML, so every text in the sample has to be
// unique. Three paragraph styles, each naming a master page with its own header, make the three
// sections. The edits build on each other: sections are merged only after the third header has
// been linked to the second.
constexpr const char* kFlatOdt = R"odt(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;" style:font-family-generic="roman"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Header" style:family="paragraph" style:parent-style-name="Standard"/>
  <text:list-style style:name="Outline">
   <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties></text:list-level-style-number>
   <text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="1in"/></style:list-level-properties></text:list-level-style-number>
  </text:list-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="S1" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="First"/>
  <style:style style:name="S2" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Second"/>
  <style:style style:name="S3" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Third"/>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.5in" fo:margin-bottom="0.5in" fo:margin-left="1in" fo:margin-right="1in"/><style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.2in"/></style:header-style></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
  <style:master-page style:name="First" style:page-layout-name="pm1"><style:header><text:p text:style-name="Header">Head one</text:p></style:header></style:master-page>
  <style:master-page style:name="Second" style:page-layout-name="pm1"><style:header><text:p text:style-name="Header">Head two</text:p></style:header></style:master-page>
  <style:master-page style:name="Third" style:page-layout-name="pm1"><style:header><text:p text:style-name="Header">Head three</text:p></style:header></style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p text:style-name="S1">Section one text.</text:p>
   <text:list text:style-name="Outline">
    <text:list-item><text:p text:style-name="Standard">Fruit</text:p>
     <text:list><text:list-item><text:p text:style-name="Standard">Apple</text:p></text:list-item></text:list>
    </text:list-item>
    <text:list-item><text:p text:style-name="Standard">Vegetables</text:p></text:list-item>
   </text:list>
   <text:p text:style-name="Standard">Plain one.</text:p>
   <text:p text:style-name="Standard">Plain two.</text:p>
   <text:p text:style-name="Standard">Plain three.</text:p>
   <text:p text:style-name="S2">Section two text.</text:p>
   <text:p text:style-name="S3">Section three text.</text:p>
  </office:text>
 </office:body>
</office:document>
)odt";

// A file that cannot be opened gives an empty string, so the caller has to check for that before
// it searches the text.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// LibreOffice names its output after the input's stem and puts it in `out`, so the caller can work
// out the path. Only the exit code is judged here; a missing output shows up when the caller opens
// it. Both conversions share the profile inside the test's folder, apart from the user's own.
bool Convert(const std::string& soffice, const fs::path& folder, const std::string& target,
             const fs::path& file, const fs::path& out) {
    const TToolResult result =
        RunTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                 target, "--outdir", out.string(), file.string()});
    // Appended, so the second conversion does not wipe what the first one reported.
    std::ofstream(folder / "soffice.log", std::ios::app) << result.Output;
    return result.ExitCode == 0;
}

// The main-text paragraph whose text (without its mark) is `text`; -1 when there is none.
int32_t FindParagraph(const TDoc& doc, std::string_view text) {
    // Counting just the first story keeps header paragraphs out of the search.
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        std::string own;
        // Units below 32 are marks and other specials; dropping them lets the text compare equal
        // without its paragraph mark. Each byte is taken as one character, so this fits plain
        // ASCII texts like the sample's.
        for (uint8_t c : doc.GetParagraph(i)->Companion.View())
            if (c >= 32) own += static_cast<char>(c);
        if (own == text) return i;
    }
    return -1;
}

// A paragraph of the flat ODT as its lists hold it.
struct TOdtParagraph {
    int32_t Depth = 0;     // the lists around it
    std::string ListStyle; // the outermost list's style
    std::string Text;
};

// The body's paragraphs and headings by their text, with the lists they are in.
std::map<std::string, TOdtParagraph> OdtParagraphs(const std::string& xml) {
    std::map<std::string, TOdtParagraph> out;
    const size_t body = xml.find("<office:body>");
    // Starting at the body leaves out the paragraphs of the page headers, which stand earlier in
    // the file among the master pages. Without a body the map is empty, and each later lookup
    // reports its paragraph as missing.
    if (body == std::string::npos) return out;
    // After the name only white space, a slash or the closing bracket may follow, so
    // text:list-item and text:list-style do not count as lists. The attributes match as little as
    // they can, which leaves the slash of an empty element to the last group.
    const std::regex tag("<(/?)(text:list|text:p|text:h)((?:\\s[^>]*?)?)(/?)>");
    // The styles of the lists open at this point, outermost first; its size is the depth.
    std::vector<std::string> lists;
    size_t textStart = std::string::npos;
    TOdtParagraph current;
    for (auto it =
             std::sregex_iterator(xml.begin() + static_cast<std::ptrdiff_t>(body), xml.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const bool closing = m[1].length() > 0, empty = m[4].length() > 0;
        // The match position counts from where the search began, so the body's offset is added to
        // get an index into xml.
        const size_t at = static_cast<size_t>(m.position(0)) + body;
        if (m[2] == "text:list") {
            if (closing) {
                // The check keeps a stray closing tag from popping an empty stack.
                if (!lists.empty()) lists.pop_back();
            } else if (!empty) {
                std::smatch name;
                // The match refers into this string, so it needs a name and must live until the
                // style has been copied out.
                const std::string attributes = m[3].str();
                // A nested list without a style name still pushes an empty string, or its closing
                // tag would pop the list around it. In the sample, "Apple" stands inside "Outline"
                // and an unnamed list: depth 2, style "Outline". An empty list element has no
                // closing tag and is not pushed.
                lists.push_back(
                    std::regex_search(attributes, name, std::regex("text:style-name=\"([^\"]*)\""))
                        ? name[1].str()
                        : std::string());
            }
            continue;
        }
        if (!closing && !empty) {
            // Text starts right behind the opening tag. An empty paragraph element sets nothing
            // and gets no entry in the map.
            textStart = at + static_cast<size_t>(m.length(0));
            current.Depth = static_cast<int32_t>(lists.size());
            current.ListStyle = lists.empty() ? std::string() : lists.front();
        } else if (closing && textStart != std::string::npos) {
            // Spans and other tags inside the paragraph are stripped, so text that LibreOffice
            // split into several spans is found whole. Entities stay as written.
            current.Text = std::regex_replace(xml.substr(textStart, at - textStart),
                                              std::regex("<[^>]*>"), "");
            // A later paragraph with the same text replaces the earlier one.
            out[current.Text] = current;
            textStart = std::string::npos;
        }
    }
    return out;
}

} // namespace

// Slow: two LibreOffice conversions.
TEST(ListsSectionsInterop, LibreOfficeShowsTheListsAndSectionsWeChanged) {
    (void)kPinnedFonts;
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "lists-sections-interop";
    // Clears what an earlier run left, so an old export cannot pass for a new one.
    fs::remove_all(folder);
    fs::create_directories(folder / "theirs");
    fs::create_directories(folder / "ours");
    std::ofstream(folder / "lists.fodt", std::ios::binary) << kFlatOdt;
    ASSERT_TRUE(Convert(soffice, folder, "rtf", folder / "lists.fodt", folder / "theirs"))
        << "see " << folder / "soffice.log";

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions opening;
    opening.FileName = (folder / "theirs" / "lists.rtf").string();
    ASSERT_TRUE(doc->Load(opening));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    // Selects from the start of the first paragraph to just before the mark of the last:
    // "Vegetables" has 10 letters and a mark, so its selection ends at 10. The lambda returns a
    // value, which rules out ASSERT inside it; callers assert on the result instead.
    auto select = [&](std::string_view first, std::string_view last) {
        const int32_t from = FindParagraph(*doc, first), to = FindParagraph(*doc, last);
        EXPECT_GE(from, 0) << first;
        EXPECT_GE(to, 0) << last;
        doc->SetSelection(from, 0, to, doc->GetParagraph(to)->CharCount() - 1, 0);
        return from >= 0 && to >= 0;
    };

    // "Vegetables" leaves its list.
    ASSERT_TRUE(select("Vegetables", "Vegetables"));
    ASSERT_EQ(doc->Perform(otRemoveListFormat), TPerformResult::Done);
    // The gallery's first outline list goes to the plain paragraphs; the second goes a level
    // down and the third starts the list anew.
    LoadListGallery(true);
    // front() below needs at least one list of this kind.
    ASSERT_FALSE(ListGalleryKind(2).empty());
    auto outline = std::make_unique<TAutoList>(doc.get());
    outline->Assign(*ListGalleryKind(2).front());
    // The document gets its own copy, so the gallery's list stays as it was. Ownership moves into
    // the document, and the returned pointer is what the later steps use.
    TAutoList* list = doc->AddList(std::move(outline));
    ASSERT_TRUE(select("Plain one.", "Plain three."));
    ASSERT_EQ(doc->Perform(otApplyListFormat, {list}), TPerformResult::Done);
    // Changes one property of one paragraph without touching the selection. The format starts out
    // undefined and only `word` is set, so the other properties are left alone. Here the range
    // takes in the paragraph mark, unlike the selection above. A failed ASSERT leaves just this
    // lambda, and the test goes on.
    const auto format = [&](std::string_view text, int32_t word, int32_t value) {
        TCompoundFragment paragraphs;
        const int32_t p = FindParagraph(*doc, text);
        ASSERT_GE(p, 0) << text;
        paragraphs.SetSingle(p, 0, p, doc->GetParagraph(p)->CharCount());
        TParFormat change = UndefinedParFormat;
        change[word] = value;
        ASSERT_EQ(doc->Perform(otFormatParagraphs, {&paragraphs, nullptr, &change}),
                  TPerformResult::Done);
    };
    // Levels count from 0, so 1 is the second level; the export shows it as depth 2.
    format("Plain two.", paListLevel, 1);
    // A copy has the same number formats but a handle of its own, and that is what restarts the
    // count. Left in the first list, "Plain three." would follow "Plain one." as number 2.
    auto copy = std::make_unique<TAutoList>(doc.get());
    copy->Assign(*list);
    TAutoList* restarted = doc->AddList(std::move(copy));
    format("Plain three.", paList, static_cast<int32_t>(restarted->Handle()));
    // The labels checked next depend on the list and level of all three paragraphs, so they are
    // worked out again after the last change.
    doc->RenumberLists();
    // the labels and the tab after them
    EXPECT_EQ(doc->GetParagraph(FindParagraph(*doc, "Plain two."))->GetListLabelText(), u"a) ");
    EXPECT_EQ(doc->GetParagraph(FindParagraph(*doc, "Plain three."))->GetListLabelText(), u"1) ")
        << "restarted";

    // The third section's header becomes the second's again ("Same as Previous"), then the
    // first two sections are merged with the first one's formatting: one header is left.
    doc->ClearSelection(0);
    doc->UpdateSectionRanges();
    // Header editing opens on the page that holds the caret, so the pages have to be laid out
    // first.
    doc->PaginateAll();
    const int32_t third = FindParagraph(*doc, "Section three text.");
    ASSERT_GE(third, 0);
    doc->SetCaret(third, 0);
    doc->ToggleHeaderFooterMode(nullptr, -1); // on the caret's page
    ASSERT_NE(doc->EditedHeaderFooter, nullptr);
    // This is a toggle: the third section comes in with a header of its own, so one call links it
    // to the second's.
    ASSERT_EQ(doc->Perform(otToggleSameAsPrevious), TPerformResult::Done);
    doc->ToggleHeaderFooterMode(nullptr, -1);
    ASSERT_EQ(doc->EditedHeaderFooter, nullptr);
    doc->UpdateSectionRanges();
    TSection* first = doc->GetSectionOfParagraph(FindParagraph(*doc, "Section one text."));
    TSection* second = doc->GetSectionOfParagraph(FindParagraph(*doc, "Section two text."));
    // Two different sections are needed here, or the check after the merge would hold without any
    // merging.
    ASSERT_TRUE(first && second && first != second);
    // The third section now follows the section before it. Once the second is merged into the
    // first, that is the one with "Head one", so both other header texts should be gone from the
    // file.
    ASSERT_EQ(doc->Perform(otMergeSections, {second, first}), TPerformResult::Done);
    doc->UpdateSectionRanges();
    // Both sections are looked up afresh, because the pointers from before the merge may no longer
    // be valid.
    EXPECT_EQ(doc->GetSectionOfParagraph(FindParagraph(*doc, "Section one text.")),
              doc->GetSectionOfParagraph(FindParagraph(*doc, "Section two text.")));

    doc->FileName = (folder / "ours.rtf").string();
    TDocSavingOptions saving;
    saving.Range = doc->GetMainTextRange();
    saving.Format = dfRTF;
    ASSERT_EQ(doc->Save(saving), 0);
    ASSERT_TRUE(Convert(soffice, folder, "fodt", folder / "ours.rtf", folder / "ours"));
    const std::string xml = ReadAll(folder / "ours" / "ours.fodt");
    ASSERT_FALSE(xml.empty());

    const std::map<std::string, TOdtParagraph> paragraphs = OdtParagraphs(xml);
    // A paragraph that is missing gives -1, so it cannot pass for one outside all lists, which has
    // depth 0.
    const auto depth = [&](const std::string& text) {
        const auto it = paragraphs.find(text);
        return it == paragraphs.end() ? -1 : it->second.Depth;
    };
    EXPECT_GE(depth("Fruit"), 1) << "still in its list";
    EXPECT_EQ(depth("Vegetables"), 0) << "out of the list";
    EXPECT_EQ(depth("Plain one."), 1);
    EXPECT_EQ(depth("Plain two."), 2) << "a level down";
    EXPECT_EQ(depth("Plain three."), 1);
    // at() throws for a missing key; the depth checks above have already reported such a
    // paragraph.
    if (paragraphs.count("Plain one.") && paragraphs.count("Plain three.")) {
        EXPECT_NE(paragraphs.at("Plain one.").ListStyle, paragraphs.at("Plain three.").ListStyle)
            << "the restarted list is a list of its own";
    }

    // Sections after the first take page styles of their own: two sections, one header text.
    std::set<std::string> pageStyles;
    // At least one character is required, so styles with an empty master page name are passed
    // over. The set folds repeats: the two sections left should give one name, while three
    // unmerged ones would give two.
    const std::regex master("style:master-page-name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), master);
         it != std::sregex_iterator(); ++it)
        pageStyles.insert((*it)[1].str());
    EXPECT_EQ(pageStyles.size(), 1u) << "one section after the first";
    // Searched in the whole file, since header texts stand with the master pages and are not in
    // the paragraph map.
    EXPECT_NE(xml.find("Head one"), std::string::npos);
    EXPECT_EQ(xml.find("Head two"), std::string::npos);
    EXPECT_EQ(xml.find("Head three"), std::string::npos);
    // The box is local to this test, so the service must let go of it before the test returns.
    SetMessageBoxService(nullptr);
    FreeListGallery();
    FreeSharedManagers();
    if (!HasFailure()) fs::remove_all(folder); // kept to look into
}
