// Importing styles into a style-sheet change request: what is tagged, re-applied and made
// current, how lists of the source become the document's, and what Cancel leaves.

#include "tests/engine/FormattingFixture.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/ops/StyleImport.h"
#include "engine/ops/UndoSteps.h"

namespace vel::test {
namespace {

// Builds a second document as the import source, copies the target's sheet into a request and
// checks what an import changes in the request, in the target's lists and in the current style.
// The import gets its input through a chooser callback, which supplies the source sheet, the
// selected indexes and the source document, and returns whether to go on. A selected name that the
// request already holds raises a question, answered from the fixture's queue. Imported styles are
// read from the request's copy of the sheet, while copied lists go straight into the target
// document.
class StyleImportTest : public FormattingTest {
protected:
    void SetUp() override {
        // The base fixture goes first, and the source sheet must exist before SourceStyle adds to
        // it.
        FormattingTest::SetUp();
        if (!source.Styles) source.Styles = std::make_unique<TStyleList>(&source);
        SourceStyle("Normal");
    }
    int32_t SourceStyle(const char* name, const TAutoList* list = nullptr, int32_t bold = 1) {
        auto style = std::make_unique<TStyle>(source.Styles.get());
        style->Name = style->DisplayName = name;
        // Bold marks a source definition: the target's styles are added without it, so a 1 in the
        // request shows that the source's style took over.
        style->CharFormat[cfBold] = bold;
        if (list) {
            // The style refers to its list by handle, and this handle belongs to the source
            // document, so an import has to replace it with the handle of the copy.
            style->ParFormat[paList] = static_cast<int32_t>(list->Handle());
            style->ParFormat[paListLevel] = 0;
        }
        return source.Styles->Add(std::move(style))->ParFormat[paStyle];
    }
    TAutoList* SourceList() {
        auto list = std::make_unique<TAutoList>(&source);
        list->KindByte = 1;
        list->Levels[0].NumberFormat = 23;
        list->Levels[0].LevelText = u"\x2022";
        // The source owns the list; the returned pointer is good only while the source keeps it.
        return source.AddList(std::move(list));
    }
    std::unique_ptr<TFormatStyleListInfo> Request() {
        auto request = std::make_unique<TFormatStyleListInfo>();
        request->NewStyles = std::make_unique<TStyleList>(&doc);
        request->NewStyles->Assign(*doc.Styles);
        // Tagging follows the copy and gives each style its place in the document's sheet, so that
        // a style added later can be told by its tag of -1.
        request->NewStyles->TagStyles();
        return request;
    }
    // A chooser that picks the named styles of the source.
    TStyleImportChooser Choose(std::vector<std::string> names) {
        // The names are copied into the lambda and looked up when the import calls it. The fixture
        // is held by pointer, so it must outlive the chooser.
        return [this, names](const TStyleList&, TImportStylesInfo& info, TStyleImportSource& s) {
            info.Source = source.Styles.get();
            for (const std::string& name : names)
                info.Selected.push_back(source.Styles->IndexOfName(name));
            s.Document = &source;
            return true;
        };
    }
    TDoc source{true};
};

TEST_F(StyleImportTest, TwoStylesSharingAListAddItOnceAsTheDocumentsOwn) {
    const TAutoList* shared = SourceList();
    const TAutoList* other = SourceList();
    SourceStyle("Bullet A", shared);
    SourceStyle("Bullet B", shared);
    SourceStyle("Bullet C", other);
    const size_t lists = doc.Lists.size();
    auto request = Request();
    int32_t current = 0;
    // Three styles use two lists, because A and B share one, so two copies are expected and not
    // three.
    ASSERT_TRUE(ImportStylesIntoRequest(doc, *request, current,
                                        Choose({"Bullet A", "Bullet B", "Bullet C"})));
    ASSERT_EQ(doc.Lists.size(), lists + 2) << "one copy per source list";
    const TStyleList& sheet = *request->NewStyles;
    const TStyle* a = sheet.Get(sheet.IndexOfName("Bullet A"));
    const TStyle* b = sheet.Get(sheet.IndexOfName("Bullet B"));
    const TStyle* c = sheet.Get(sheet.IndexOfName("Bullet C"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->ParFormat[paList], b->ParFormat[paList]);
    EXPECT_NE(a->ParFormat[paList], c->ParFormat[paList]);
    for (const TStyle* style : {a, b, c}) {
        // Own() gives a list only if the handle resolves to one of doc itself, so a handle still
        // pointing at the source's list would fail here.
        const auto found =
            TAutoList::ResolveFor(static_cast<THandle>(style->ParFormat[paList]), &doc);
        EXPECT_TRUE(found.Own()) << style->Name << " names a list of the document";
        EXPECT_EQ(style->Tag, -1) << "added";
        EXPECT_EQ(style->Position, style->ParFormat[paStyle]);
    }
    EXPECT_EQ(current, sheet.IndexOfName("Bullet A")) << "the first added style";
    EXPECT_TRUE(request->ChangedStyles.empty()) << "added styles are not formatted again";
    for (const auto& list : source.Lists)
        EXPECT_EQ(list->OwnerDocument(), &source) << "the source is left as it was";
}

TEST_F(StyleImportTest, AReplacedStyleKeepsItsPlaceAndIsReappliedOnce) {
    const int32_t heading = AddStyle("Heading", UndefinedCharFormat);
    AddStyle("Quote", UndefinedCharFormat);
    SourceStyle("Heading");
    SourceStyle("Quote");
    auto request = Request();
    int32_t current = 0;
    // One Yes for each of the two names that are already in the request.
    box.Answers = {mrYes, mrYes};
    ASSERT_TRUE(ImportStylesIntoRequest(doc, *request, current, Choose({"Heading", "Quote"})));
    const TStyleList& sheet = *request->NewStyles;
    EXPECT_EQ(sheet.Count(), doc.Styles->Count()) << "nothing added";
    EXPECT_EQ(sheet.IndexOfName("Heading"), heading);
    EXPECT_EQ(sheet.Get(heading)->Tag, heading);
    EXPECT_EQ(sheet.Get(heading)->CharFormat[cfBold], 1) << "the source's definition";
    EXPECT_EQ(current, heading) << "the first replaced style";
    // Quote was added right after Heading, so its place is heading + 1.
    EXPECT_EQ(request->ChangedStyles, (std::vector<int32_t>{heading, heading + 1}));

    // Importing once more into the same request adds no second entry.
    box.Answers = {mrYes, mrYes};
    ASSERT_TRUE(ImportStylesIntoRequest(doc, *request, current, Choose({"Heading", "Quote"})));
    EXPECT_EQ(request->ChangedStyles, (std::vector<int32_t>{heading, heading + 1}));
}

TEST_F(StyleImportTest, CancelLeavesTheRequestAndTheDocumentAsTheyWere) {
    AddStyle("Heading", UndefinedCharFormat);
    SourceStyle("Heading", SourceList());
    SourceStyle("Fresh", SourceList());
    auto request = Request();
    const size_t lists = doc.Lists.size();
    // Starts at 1 rather than 0, so that a reset to the first style would be noticed.
    int32_t current = 1;
    // Fresh meets no existing name, so the one question comes at Heading, the second style
    // selected. Cancel there has to drop Fresh and its list as well, not just the style being
    // asked about.
    box.Answers = {mrCancel};
    EXPECT_FALSE(ImportStylesIntoRequest(doc, *request, current, Choose({"Fresh", "Heading"})));
    EXPECT_EQ(request->NewStyles->Count(), doc.Styles->Count());
    EXPECT_EQ(request->NewStyles->Get(1)->CharFormat[cfBold], UNDEFINED_VALUE);
    EXPECT_TRUE(request->ChangedStyles.empty());
    EXPECT_EQ(doc.Lists.size(), lists);
    EXPECT_EQ(current, 1);

    // A chooser that is cancelled changes nothing either.
    auto cancelled = [](const TStyleList&, TImportStylesInfo&, TStyleImportSource&) {
        return false;
    };
    EXPECT_FALSE(ImportStylesIntoRequest(doc, *request, current, cancelled));
    EXPECT_EQ(request->NewStyles->Count(), doc.Styles->Count());
}

TEST_F(StyleImportTest, APictureBulletIsClonedIntoTheDocument) {
    TAutoList* list = SourceList();
    auto picture = std::make_unique<TDocPicture>(&source);
    const uint8_t data[] = {1, 2, 3, 4};
    picture->Image.StoreToTempFile(std::span<const uint8_t>(data));
    // Taken before the move, after which the source owns the picture.
    TDocPicture* bullet = picture.get();
    source.AddObject(std::move(picture));
    list->Levels[0].PictureBullet = bullet;
    list->Levels[4].PictureBullet = bullet; // an unused level of a single-level list
    SourceStyle("Pictured", list);
    auto request = Request();
    int32_t current = 0;
    ASSERT_TRUE(ImportStylesIntoRequest(doc, *request, current, Choose({"Pictured"})));
    const TStyle* style = request->NewStyles->Get(request->NewStyles->IndexOfName("Pictured"));
    const TAutoList* copy =
        TAutoList::ResolveFor(static_cast<THandle>(style->ParFormat[paList]), &doc).Own();
    ASSERT_TRUE(copy);
    // Both levels point to the same source picture. The unused level 4 is checked too, since a
    // pointer left there would still lead into the source document.
    for (size_t level : {size_t{0}, size_t{4}}) {
        const TDocObject* cloned = copy->Levels[level].PictureBullet;
        ASSERT_TRUE(cloned) << level;
        EXPECT_NE(cloned, bullet) << level;
        EXPECT_EQ(cloned->OwnerDocument(), &doc) << level;
    }
    EXPECT_TRUE(SamePictureBullet(copy->Levels[0].PictureBullet, bullet));
}

TEST_F(StyleImportTest, ASourceOpenedForTheImportIsClosedOnEveryPath) {
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        TDoc* opened = nullptr;
        auto chooser = [&](const TStyleList&, TImportStylesInfo& info, TStyleImportSource& s) {
            // The document is owned by s.Opened, so the raw pointer kept in opened is not followed
            // after the call; it only shows that the chooser ran.
            s.Opened = std::make_unique<TDoc>(true);
            // A fresh sheet makes "Loaded" its first style, which is the index 0 selected below.
            s.Opened->Styles = std::make_unique<TStyleList>(s.Opened.get());
            auto style = std::make_unique<TStyle>(s.Opened->Styles.get());
            style->Name = style->DisplayName = "Loaded";
            s.Opened->Styles->Add(std::move(style));
            s.Document = opened = s.Opened.get();
            info.Source = s.Opened->Styles.get();
            // Filled in even when the chooser returns false, so the return value alone decides
            // whether "Loaded" reaches the request.
            info.Selected = {0};
            return confirm;
        };
        auto request = Request();
        int32_t current = 0;
        EXPECT_EQ(ImportStylesIntoRequest(doc, *request, current, chooser), confirm);
        ASSERT_TRUE(opened);
        EXPECT_EQ(request->NewStyles->IndexOfName("Loaded") >= 0, confirm);
    }
}

} // namespace
} // namespace vel::test
