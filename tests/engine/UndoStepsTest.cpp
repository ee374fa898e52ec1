// Every undo step class, carried out in an operation on a document with formats, sections,
// a table, a footnote, fields, a picture, a list and styles: undo gives back the model as
// it was and redo the model as the step left it.

#include "tests/engine/EditFixture.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObjectImage.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/UndoSteps.h"

namespace vel::test {
namespace {

// Runs undo steps one at a time against a fixed document and checks what undo and redo leave
// behind. SetUp builds the document and keeps pointers to the objects that the steps need; a step
// is then made by hand, carried out and recorded through Record inside the operation that
// ExpectExactUndo runs. The first test works through a table of steps, undoing each before the
// next so that they share one starting document. The later tests read flags, formats and fonts
// directly, and follow a deleted row and a deleted picture until the undo history lets them go.
class UndoStepsTest : public EditTest {
protected:
    // The tests address this document by paragraph index, so a paragraph added or moved here
    // shifts their targets. 0 is "Plain bold text", 1 "Second paragraph", 2 the section break, 3
    // and 4 the cells, 5 the row end, 6 the picture's paragraph, 7 "Sort me", 8 "Also", page
    // break, "sort", and 9 the paragraph with the footnote. Attributes take no offset: in
    // paragraph 0 "bold" covers offsets 6 to 9.
    void SetUp() override {
        EditTest::SetUp();
        Para(In(Times())
                 .Text("Plain ")
                 .Attr(cfBold, 1)
                 .Text("bold")
                 .Attr(cfBold, 0)
                 .Text(" text")
                 .ParMark());
        TParFormat indented = DefaultParFormat;
        // Differs from paragraph 0, so a step that gives both paragraphs one indent has two
        // different old values to put back.
        indented[paLeftIndent] = 720;
        Para("Second paragraph", indented);
        first = SectionBreakPara("End of one");
        Row({"a", "b"});
        // Made before its paragraph, whose object record needs the handle.
        picture = Picture(1440);
        Para(In(Times())
                 .Text("After ")
                 .Rec(ccObject, static_cast<int32_t>(picture->Handle()))
                 .ParMark());
        Para("Sort me");
        Para(In(Times()).Text("Also").Special(scPageBreak).Text("sort").ParMark());
        reference = FootnotePara("Noted", "The note");
        bookmark = Bookmark(0, 0, 5, u"start");
        link = Hyperlink(1, 0, 6, u"HYPERLINK \"http://example.com\"");
        list = doc.AddList(std::make_unique<TAutoList>(&doc));
        for (const char* name : {"Normal", "Heading 1"}) {
            auto style = std::make_unique<TStyle>(doc.Styles.get());
            style->Name = style->DisplayName = name;
            // Undefined formats leave the style without settings of its own, so the bold set later
            // by the style list case is a real change.
            style->CharFormat = UndefinedCharFormat;
            style->ParFormat = UndefinedParFormat;
            doc.Styles->Add(std::move(style));
        }
        // The last section is made unlike the first: with equal settings, exchanging or assigning
        // section formats would change nothing and undo would have nothing to prove.
        doc.Sections.back()->PageSetup[psTop] = 2880;
        doc.Sections.back()->PageNumberFormat = 3;
        doc.SetCaret(0, 0);
        ModelDump(doc); // normal form before the first step
    }

public:
    // Carries a step out and hands it to the recording operation.
    static void Record(TDoc& d, std::unique_ptr<TSubOperation> step) {
        // The first run goes through Redo as well, so it takes the same path as a redo after an
        // undo. It must come before the next line, which moves the step away and leaves the
        // pointer empty.
        step->Redo();
        d.AddSubOperation(std::move(step));
    }
    // StoryCounts[0] is the number of paragraphs in the main text, so the range ends at the start
    // of its last paragraph and leaves the footnote story out.
    TDocRange MainRange() const { return {{0, 0, 0, 0}, {doc.StoryCounts[0] - 1, 0, 0, 0}}; }

    // These members are public because the table's lambdas reach them through an UndoStepsTest
    // reference from inside the test class that GoogleTest derives from it; C++ refuses protected
    // access through a reference to the base class.
    TSection* first = nullptr;
    TDocPicture* picture = nullptr;
    TField* reference = nullptr;
    TField* bookmark = nullptr;
    TField* link = nullptr;
    TAutoList* list = nullptr;
};

// Name labels a failure through SCOPED_TRACE. Command receives the fixture for its object pointers
// and the document to work on, and has to record its step in that document.
struct TStepCase {
    const char* Name;
    std::function<void(UndoStepsTest&, TDoc&)> Command;
};

TEST_F(UndoStepsTest, EveryStepUndoesAndRedoesExactly) {
    const std::vector<TStepCase> cases = {
        {"TInsDelOperation across paragraphs",
         [](UndoStepsTest&, TDoc& d) {
             auto step = std::make_unique<TInsDelOperation>(&d, 1);
             // From offset 8, in the middle of "bold", to offset 3 of the next paragraph: the
             // range crosses a change of format and one paragraph mark, the one that ParCount
             // counts.
             step->StartPar = 0;
             step->StartOffset = 8;
             step->EndPar = 1;
             step->EndOffset = 3;
             step->ParCount = 1;
             Record(d, std::move(step));
         }},
        {"TFormatParsOperation",
         [](UndoStepsTest&, TDoc& d) {
             auto step = std::make_unique<TFormatParsOperation>(&d);
             TParFormat f = UndefinedParFormat;
             f[paAlignment] = 1;
             f[paLeftIndent] = 360;
             step->AddParagraph(0, f);
             step->AddParagraph(1, f);
             Record(d, std::move(step));
         }},
        {"TFormatFontOperation inside paragraphs",
         [](UndoStepsTest&, TDoc& d) {
             // The range starts inside "Plain" and ends after "Seco", so it covers text that is
             // already bold and text that is not. Undo has to bring back bold for the four
             // characters of "bold" alone.
             TCharFormat f = UndefinedCharFormat;
             f[cfItalic] = 1;
             f[cfBold] = 1;
             f[cfFont] = FontManager()->ArialIndex();
             Record(d, std::make_unique<TFormatFontOperation>(
                           &d, TDocRange{{0, 3, 0, 0}, {1, 4, 0, 0}}, f));
         }},
        {"TFastReplaceTextOperation",
         [](UndoStepsTest&, TDoc& d) {
             // Offset 6 is the start of "bold", and the new text has the same four characters in
             // length.
             Record(d, std::make_unique<TFastReplaceTextOperation>(&d, 0, 6, "BOLD"));
         }},
        {"TFastReplaceTextOperation2",
         [](UndoStepsTest&, TDoc& d) {
             // Offset 4 of paragraph 8 is the page break, right after "Also"; a single special
             // character is exchanged for another.
             Record(d, std::make_unique<TFastReplaceTextOperation2>(&d, 8, 4, scLineBreak));
         }},
        {"TSortParsOperation",
         [](UndoStepsTest&, TDoc& d) {
             Record(d, std::make_unique<TSortParsOperation>(&d, 7, 8, false));
         }},
        {"TMoveParsOperation",
         [](UndoStepsTest&, TDoc& d) {
             Record(d, std::make_unique<TMoveParsOperation>(&d, 7, 1, 0));
         }},
        {"TFormatObjOperation",
         [](UndoStepsTest& t, TDoc& d) {
             // Starts from a copy of the picture's parameters, so only the width and the scale
             // differ from what it has now.
             TDocObjFormatParams params = t.picture->Params;
             params.GoalWidth = 2880;
             params.ScaleX = 50;
             Record(d, std::make_unique<TFormatObjOperation>(&d, t.picture, params, 6));
         }},
        {"TChangeObjImageOperation",
         [](UndoStepsTest& t, TDoc& d) {
             auto image = std::make_unique<TDocObjectImage>(nullptr);
             const uint8_t data[] = {9, 9, 9, 9, 9, 9};
             image->StoreToTempFile(std::span<const uint8_t>(data));
             image->Kind = ikJpeg;
             Record(d,
                    std::make_unique<TChangeObjImageOperation>(&d, t.picture, std::move(image), 6));
         }},
        {"TChangeDefLangOperation",
         [](UndoStepsTest&, TDoc& d) {
             Record(d, std::make_unique<TChangeDefLangOperation>(&d, 0x0407));
         }},
        {"TChangeDocPropsOperation",
         [](UndoStepsTest&, TDoc& d) {
             TDocProps props = d.Props;
             props.Title = u"New title";
             props.Author = u"Someone";
             Record(d, std::make_unique<TChangeDocPropsOperation>(&d, props));
         }},
        {"TChangePageParamsOperation margin",
         [](UndoStepsTest& t, TDoc& d) {
             TPageSetup request;
             request[psLeft + 1] = 2000; // right margin
             Record(d, std::make_unique<TChangePageParamsOperation>(&d, t.MainRange(), 1, request));
         }},
        {"TChangePageParamsOperation orientation",
         [](UndoStepsTest& t, TDoc& d) {
             Record(d, std::make_unique<TChangePageParamsOperation>(&d, t.MainRange(), 6,
                                                                    TPageSetup{}));
         }},
        {"TChangePageParamsOperation whole",
         [](UndoStepsTest& t, TDoc& d) {
             // Starts from the first section's setup but is applied over the whole main text,
             // where the last section has another top margin: undo must give each section its own
             // setup back.
             TPageSetup request = d.Sections.front()->PageSetup;
             request[psWidth] = 11906;
             request[psHeight] = 16838;
             request.SetFlagByte(0, true);
             Record(d, std::make_unique<TChangePageParamsOperation>(&d, t.MainRange(), 7, request));
         }},
        {"TFormatListLevelOperation",
         [](UndoStepsTest& t, TDoc& d) {
             TCharFormat f = UndefinedCharFormat;
             f[cfBold] = 1;
             Record(d, std::make_unique<TFormatListLevelOperation>(&d, t.list, 2, f));
         }},
        {"TFormatAutoListOperation",
         [](UndoStepsTest& t, TDoc& d) {
             auto other = std::make_unique<TAutoList>(&d);
             // A full copy is taken first so that only level 0 differs from the list in use; the
             // copy then passes to the step, which owns it from there.
             other->Assign(*t.list);
             other->Levels[0].NumberFormat = 23;
             other->Levels[0].LevelText = u"\u2022";
             Record(d, std::make_unique<TFormatAutoListOperation>(&d, t.list, std::move(other)));
         }},
        {"TFormatStyleListOperation",
         [](UndoStepsTest&, TDoc& d) {
             auto request = std::make_unique<TFormatStyleListInfo>();
             request->NewStyles = std::make_unique<TStyleList>(&d);
             request->NewStyles->Assign(*d.Styles);
             request->NewStyles->Get(1)->CharFormat[cfBold] = 1;
             // Must name the index of the style edited in the line above.
             request->ChangedStyles = {1};
             Record(d, std::make_unique<TFormatStyleListOperation>(&d, std::move(request)));
         }},
        {"TFormatTabsOperation",
         [](UndoStepsTest&, TDoc& d) {
             TCompoundFragment paragraphs;
             paragraphs.SetSingle(0, 0, 1, 0);
             Record(d, std::make_unique<TFormatTabsOperation>(&d, 1080, 3, paragraphs));
         }},
        {"TFormatSectOperation",
         [](UndoStepsTest& t, TDoc& d) {
             TSectionFormat request;
             // The fill comes before the assignments, so that fields not set below stay undefined
             // instead of holding a value to apply.
             request.W.fill(UNDEFINED_VALUE);
             request[sfColumnCount] = 2;
             request[sfEqualColumns] = 1;
             request[sfColumnGap] = 360;
             request[sfBreakType] = 255;
             Record(d, std::make_unique<TFormatSectOperation>(&d, t.MainRange(), request));
         }},
        {"TExchangeSectFormattingOperation",
         [](UndoStepsTest& t, TDoc& d) {
             Record(d, std::make_unique<TExchangeSectFormattingOperation>(&d, t.first,
                                                                          d.Sections.back().get()));
         }},
        {"TFormatNotesOperation",
         [](UndoStepsTest& t, TDoc& d) {
             TNoteSettings footnotes = t.first->Footnotes, endnotes = t.first->Endnotes;
             footnotes.NumberFormat = 4;
             footnotes.StartNumber = 5;
             TCharFormat formats[2] = {UndefinedCharFormat, UndefinedCharFormat};
             formats[0][cfVertPos] = 1;
             Record(d, std::make_unique<TFormatNotesOperation>(&d, t.MainRange(), footnotes,
                                                               endnotes, formats));
         }},
        {"TConvertNotesOperation",
         [](UndoStepsTest& t, TDoc& d) {
             // The step takes the note that the reference points to, not the reference field in
             // the text.
             Record(d, std::make_unique<TConvertNotesOperation>(
                           &d, std::vector<TField*>{t.reference->Note}));
         }},
        {"TNoteSeparatorOperation",
         [](UndoStepsTest&, TDoc& d) {
             Record(d, std::make_unique<TNoteSeparatorOperation>(&d, 1));
         }},
        {"TAssignSectOperation",
         [](UndoStepsTest& t, TDoc& d) {
             Record(d,
                    std::make_unique<TAssignSectOperation>(&d, t.first, d.Sections.back().get()));
         }},
        {"TChangeSectHeadersOperation",
         [](UndoStepsTest& t, TDoc& d) {
             std::array<TField*, HEADER_FOOTER_SLOTS> slots{};
             slots[hfOddHeader] = t.bookmark; // any field stands in for a header text here
             Record(d, std::make_unique<TChangeSectHeadersOperation>(&d, t.first, slots));
         }},
        {"TFormatPageNumberOperation",
         [](UndoStepsTest& t, TDoc& d) {
             Record(d, std::make_unique<TFormatPageNumberOperation>(
                           &d, t.MainRange(),
                           std::vector<std::pair<int32_t, int32_t>>{{4, 7}, {1, -1}}));
         }},
        {"TChangeHyphOptionsOperation",
         [](UndoStepsTest&, TDoc& d) {
             THyphenationSettings options;
             options.Automatic = 1;
             options.Zone = 180;
             options.ConsecutiveLimit = 2;
             Record(d, std::make_unique<TChangeHyphOptionsOperation>(&d, options));
         }},
        {"TInsDelFieldOperation removing a field",
         [](UndoStepsTest& t, TDoc& d) {
             auto step = std::make_unique<TInsDelFieldOperation>(&d, true, t.bookmark);
             // The same span, offsets 0 to 5 of paragraph 0, over which SetUp placed the bookmark.
             step->Start = {0, 0, 0, 0};
             step->End = {0, 5, 0, 0};
             Record(d, std::move(step));
         }},
        {"TEditFieldOperation",
         [](UndoStepsTest& t, TDoc& d) {
             Record(d, std::make_unique<TEditFieldOperation>(&d, t.link,
                                                             u"HYPERLINK \"http://other.org\""));
         }},
        {"TChangeFieldPropsOperation",
         [](UndoStepsTest& t, TDoc& d) {
             // The type and the instruction change together, from a hyperlink to a page reference
             // that names the bookmark "start" made in SetUp.
             Record(d, std::make_unique<TChangeFieldPropsOperation>(&d, t.link, ftPageRef,
                                                                    u"PAGEREF start"));
         }},
        {"TChangeSectBreakOperation",
         [](UndoStepsTest&, TDoc& d) {
             Record(d, std::make_unique<TChangeSectBreakOperation>(&d, 0, 2));
         }},
        {"TFormatRowsOperation",
         [](UndoStepsTest&, TDoc& d) {
             TRowFormat f = d.Rows[0]->Format;
             f.RowHeight = 500;
             f.LeftEdge = -108;
             f.Cells[1].Shading = 0x00FF00;
             Record(d, std::make_unique<TFormatRowsOperation>(
                           &d, std::vector<TTableRow*>{d.Rows[0].get()}, std::vector<TRowFormat>{f},
                           3));
         }},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // ExpectExactUndo returns with the step carried out, which is why an undo follows. If that
        // undo left something behind, the next case would start from a changed document, and its
        // failure could come from the step before it.
        ExpectExactUndo([&](TDoc& d) { c.Command(*this, d); });
        doc.Undo(true); // each case starts from the same document
    }
}

TEST_F(UndoStepsTest, StepsOutsideTheModelDumpUndoToo) {
    // Typing over every fragment ends on undo and redo alike.
    doc.SetFlag(flOvertypeMultiple, true);
    ExpectExactUndo([](TDoc& d) {
        Record(d, std::make_unique<TDeactivate_OvertypeMulSelection_Operation>(&d));
    });
    EXPECT_FALSE(doc.Flag(flOvertypeMultiple));
    // The flag is already off after the redo, so it is switched on again; without this the check
    // after the undo would pass even if the undo did nothing.
    doc.SetFlag(flOvertypeMultiple, true);
    doc.Undo(true);
    EXPECT_FALSE(doc.Flag(flOvertypeMultiple));

    // A null step only asks for pagination.
    ExpectExactUndo([](TDoc& d) { Record(d, std::make_unique<TNullOperation>(&d, 0)); });

    // The note reference formats go back with the note settings.
    TCharFormat formats[2] = {UndefinedCharFormat, UndefinedCharFormat};
    formats[1][cfVertPos] = 2;
    // Copied before the step runs, because the document's own entry is overwritten by it.
    const TCharFormat before = doc.NoteReferenceFormats[1];
    ExpectExactUndo([&](TDoc& d) {
        Record(d, std::make_unique<TFormatNotesOperation>(&d, MainRange(), first->Footnotes,
                                                          first->Endnotes, formats));
    });
    // Shows that the step did change the format, so that the comparison after the undo means
    // something.
    EXPECT_EQ(doc.NoteReferenceFormats[1][cfVertPos], 2);
    doc.Undo(true);
    EXPECT_EQ(doc.NoteReferenceFormats[1], before);
}

TEST_F(UndoStepsTest, FontChangeKeepsEachRunsCharacterSet) {
    TFontManager& fonts = *FontManager();
    const int32_t greek = fonts.GetCharsetVariant(fonts.GetRegFont(Times())->FontId, GREEK_CHARSET);
    // "latin " takes offsets 0 to 5 and "greek" 6 to 10, so the range 0 to 11 covers both runs
    // without the paragraph mark, and offsets 3 and 9 below fall one in each run.
    const int32_t p =
        Para(In(Times()).Text("latin ").Attr(cfFont, greek).Text("greek").ParMark())->Index;
    TCharFormat f = UndefinedCharFormat;
    f[cfFont] = Arial();
    ExpectExactUndo([&](TDoc& d) {
        Record(d, std::make_unique<TFormatFontOperation>(&d, TDocRange{{p, 0, 0, 0}, {p, 11, 0, 0}},
                                                         f));
    });
    TCharFormat at;
    doc.GetCharFormatAt({p, 3, 0, 0}, at);
    EXPECT_EQ(fonts.GetRegFont(at[cfFont])->FontId, fonts.GetRegFont(Arial())->FontId);
    EXPECT_EQ(fonts.GetFontCharset(at[cfFont]), ANSI_CHARSET);
    doc.GetCharFormatAt({p, 9, 0, 0}, at);
    // The FontId is compared, not the font index: the Greek run must end up with Arial's face but
    // in its Greek variant, which is registered apart from the ANSI one.
    EXPECT_EQ(fonts.GetRegFont(at[cfFont])->FontId, fonts.GetRegFont(Arial())->FontId);
    EXPECT_EQ(fonts.GetFontCharset(at[cfFont]), GREEK_CHARSET);
}

TEST_F(UndoStepsTest, DeletedTableRowIsHeldAndFreedWithTheHistory) {
    TTableRow* row = doc.Rows[0].get();
    Delete({3, 0, 0, 0}, {6, 0, 0, 0}); // the whole row, cells and row end
    EXPECT_TRUE(doc.Rows.empty());
    doc.Undo(true);
    ASSERT_EQ(doc.Rows.size(), 1u);
    // The same object must come back, not a copy, so that pointers to the row still hold after an
    // undo.
    EXPECT_EQ(doc.Rows[0].get(), row);
    doc.Redo();
    EXPECT_TRUE(doc.Rows.empty());
    EXPECT_EQ(TTableRow::FromHandle(row->Handle()), row); // held by the step
    // Read while the row is still alive. Once the history and the pages are cleared the pointer
    // may not be followed, and only a lookup by handle can tell that the row is gone.
    const THandle handle = row->Handle();
    doc.ClearUndoHistory();
    // Pages laid out while the row was in the text may still show it: it lives until they go.
    doc.ClearPages();
    EXPECT_EQ(TTableRow::FromHandle(handle), nullptr);
}

TEST_F(UndoStepsTest, DeletedPictureIsMarkedWhileTheStepHoldsIt) {
    // "After " fills offsets 0 to 5, so this range is the picture's single character.
    Delete({6, 6, 0, 0}, {6, 7, 0, 0});
    EXPECT_TRUE(picture->Deleted);
    doc.Undo(true);
    EXPECT_FALSE(picture->Deleted);
    // The deletion has to be in force when the history is cleared; after an undo the picture would
    // belong to the text again and would have to stay.
    doc.Redo();
    doc.ClearUndoHistory(); // the text is gone for good: so is its picture
    EXPECT_TRUE(doc.Objects.empty());
}

} // namespace
} // namespace vel::test
