// The field index: positions and nesting rebuilt from the marks, bookmark names, candidate
// fields of a range, the innermost field at a position, index entries and the fields the
// caret or selection touches.

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "tests/engine/TextFixture.h"

#include <algorithm>

using namespace vel;
using namespace vel::test;

namespace {

class FieldIndex : public TextTest {
protected:
    TField* Bookmark(std::u16string name, int32_t flags = 0) {
        TField* f = NewField(fkBookmark);
        f->Instruction = std::move(name);
        f->Flags = flags;
        return f;
    }
    static std::string Pos(const TDocPosition& p) {
        return std::to_string(p.Par) + "." + std::to_string(p.Offset);
    }
    static bool Has(const std::vector<TField*>& list, const TField* f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    }
};

TEST_F(FieldIndex, OverlappingBookmarksKeepTheirRangesAndLinks) {
    // "ab[A cd[B ef]A gh]B ij": A 2..6, B 4..8, the second bookmark open when A ends.
    TField* a = Bookmark(u"alpha");
    TField* b = Bookmark(u"beta");
    TField* hidden = Bookmark(u"_Toc1", FIELD_HIDDEN_BOOKMARK);
    Para(In(Times())
             .Text("ab")
             .Start(a->Handle())
             .Text("cd")
             .Start(b->Handle())
             .Text("ef")
             .End(a->Handle())
             .Text("gh")
             .End(b->Handle())
             .Start(hidden->Handle())
             .Text("ij")
             .End(hidden->Handle()));
    doc.RebuildFieldIndex();
    EXPECT_EQ(Pos(a->Start) + "-" + Pos(a->End), "0.2-0.6");
    EXPECT_EQ(Pos(b->Start) + "-" + Pos(b->End), "0.4-0.8");
    EXPECT_EQ(b->EnclosingAtStart, a);
    EXPECT_EQ(a->EnclosingAfterEnd, b);
    EXPECT_EQ(b->EnclosingAfterEnd, nullptr);
    EXPECT_EQ(doc.FieldIndex.Fields, (std::vector<TField*>{a, b, hidden}));
    // Hidden bookmarks are not named; names match without regard to case.
    ASSERT_EQ(doc.FieldIndex.BookmarkNames.size(), 2u);
    EXPECT_TRUE(doc.BookmarkNameExists(u"ALPHA"));
    EXPECT_TRUE(doc.BookmarkNameExists(u"Beta"));
    EXPECT_FALSE(doc.BookmarkNameExists(u"_toc1"));
    EXPECT_EQ(doc.FindBookmark(u"BETA"), b);
    const std::vector<std::u16string> extra{u"Gamma"};
    EXPECT_TRUE(doc.BookmarkNameExists(u"gamma", &extra));
}

TEST_F(FieldIndex, ARemovedMarkDropsTheFieldAndTheListsThatPointAtIt) {
    TField* link = NewField(fkField, ftHyperlink);
    TField* other = NewField(fkField, ftHyperlink);
    Para(In(Times()).Start(link->Handle()).Text("x").End(link->Handle()));
    Para(In(Times()).Start(other->Handle()).Text("y").End(other->Handle()));
    doc.RebuildFieldIndex();
    doc.FieldIndex.HyperlinkHistory = {link, other};
    doc.FieldIndex.HyperlinkHistoryIndex = 1;
    doc.CollectSelectedFields(255);
    ASSERT_TRUE(doc.FieldIndex.Selected.Valid);
    TDocRange range;
    EXPECT_TRUE(doc.GetFieldRange(link, range));

    // The first paragraph goes: its hyperlink is no longer in the text.
    doc.DeleteParagraph(0);
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    EXPECT_EQ(doc.FieldIndex.Fields, std::vector<TField*>{other});
    EXPECT_EQ(other->Start.Par, 0);
    EXPECT_EQ(doc.FieldIndex.HyperlinkHistory, std::vector<TField*>{other});
    EXPECT_EQ(doc.FieldIndex.HyperlinkHistoryIndex, 0);
    EXPECT_FALSE(doc.FieldIndex.Selected.Valid);
    // Only a field in the text has a range.
    EXPECT_FALSE(doc.GetFieldRange(link, range));
    ASSERT_TRUE(doc.GetFieldRange(other, range));
    EXPECT_EQ(Pos(range.Start) + "-" + Pos(range.End), "0.0-0.1");
}

// Every field that holds a position, end included, is among the candidates of the empty
// range there: the binary search and the enclosing links must not lose one.
TEST_F(FieldIndex, CandidatesOfARangeHoldEveryFieldThatTouchesIt) {
    std::vector<TField*> all;
    auto field = [&](uint8_t kind) {
        all.push_back(NewField(kind, kind == fkField ? ftPage : 0));
        return all.back()->Handle();
    };
    // An outer field over three paragraphs with nested and neighbouring fields inside, an
    // empty field, and two bookmarks crossing each other and the outer field's end.
    const THandle outer = field(fkField);
    RunBuilder first = In(Times()).Start(outer).Text("aa");
    for (int i = 0; i < 6; ++i) {
        const THandle f = field(fkField), g = field(fkField);
        first.Start(f).Text("b").Start(g).Text("c").End(g).End(f).Text("d");
    }
    Para(first);
    const THandle empty = field(fkField), bookmark = field(fkBookmark);
    Para(In(Times()).Text("ee").Start(empty).End(empty).Text("f").Start(bookmark).Text("gg"));
    const THandle crossing = field(fkBookmark);
    Para(In(Times())
             .Text("h")
             .Start(crossing)
             .Text("i")
             .End(outer)
             .Text("jj")
             .End(bookmark)
             .Text("k")
             .End(crossing)
             .Text("l"));

    doc.RebuildFieldIndex();
    std::vector<TField*> candidates;
    for (int32_t p = 0; p < doc.ParagraphCount(); ++p)
        for (int32_t o = 0; o <= Length(p); ++o) {
            const TDocPosition at{p, o};
            doc.CollectFieldsInRange({at, at}, candidates);
            for (TField* f : all) {
                const bool touches =
                    ComparePositions(f->Start, at) <= 0 && ComparePositions(at, f->End) <= 0;
                EXPECT_TRUE(!touches || Has(candidates, f)) << "field missed at " << Pos(at);
            }
        }
}

TEST_F(FieldIndex, InnermostFieldAtAPosition) {
    // "a[L b[P c]P d]L e[B f]B": a PAGE field inside a hyperlink, and a bookmark.
    TField* link = NewField(fkField, ftHyperlink);
    TField* page = NewField(fkField, ftPage);
    TField* bookmark = Bookmark(u"mark");
    Para(In(Times())
             .Text("a")
             .Start(link->Handle())
             .Text("b")
             .Start(page->Handle())
             .Text("c")
             .End(page->Handle())
             .Text("d")
             .End(link->Handle())
             .Text("e")
             .Start(bookmark->Handle())
             .Text("f")
             .End(bookmark->Handle()));
    struct Case {
        int32_t offset, type, kind;
        TField* expected;
    } cases[] = {
        {0, 255, 255, nullptr},
        {1, 255, 255, link},
        {2, 255, 255, page},
        {3, 255, 255, link},
        {2, ftHyperlink, 255, link},
        {4, 255, 255, nullptr}, // the hyperlink's end is outside it
        {5, 255, 255, nullptr}, // any kind leaves bookmarks out
        {5, 255, fkBookmark, bookmark},
    };
    for (const Case& c : cases) {
        TDocRange range{};
        EXPECT_EQ(doc.FindFieldAt({0, c.offset}, &range, nullptr, c.type, c.kind), c.expected)
            << "offset " << c.offset;
        if (c.expected) {
            EXPECT_EQ(Pos(range.Start), Pos(c.expected->Start));
        }
    }
    const uint64_t skipPage[2] = {uint64_t{1} << ftPage, 0};
    EXPECT_EQ(doc.FindFieldAt({0, 2}, nullptr, skipPage, 255, 255), link);
    doc.PushFlagOn(flFieldEndInclusive);
    EXPECT_EQ(doc.FindFieldAt({0, 4}, nullptr, nullptr, 255, 255), link);
    doc.PopFlag();
}

TEST_F(FieldIndex, IndexEntriesInDocumentOrderOrSortedByText) {
    auto xe = [&](const char16_t* text) {
        TField* f = NewField(fkField, ftXE);
        f->Instruction = text;
        return f;
    };
    TField* pear = xe(u"pear");
    TField* apple1 = xe(u"apple");
    TField* banana = xe(u"Banana");
    TField* apple2 = xe(u"apple");
    RunBuilder run = In(Times());
    for (TField* f : {pear, apple1, banana, apple2})
        run.Text("w").Start(f->Handle()).End(f->Handle());
    Para(run);

    int32_t& flags = Options().Internal.InternalFlags;
    const int32_t saved = flags;
    flags &= ~INTERNAL_SORT_INDEX_ENTRIES;
    doc.UpdateIndexEntryList();
    EXPECT_EQ(doc.FieldIndex.IndexEntries, (std::vector<TField*>{pear, apple1, banana, apple2}));
    // A rebuild invalidates the list; sorted by the locale, equal texts by position.
    flags |= INTERNAL_SORT_INDEX_ENTRIES;
    doc.FieldIndex.Dirty = true;
    doc.UpdateIndexEntryList();
    EXPECT_EQ(doc.FieldIndex.IndexEntries, (std::vector<TField*>{apple1, apple2, banana, pear}));
    flags = saved;

    // An empty field overlaps no range, even one around it.
    std::vector<TField*> found;
    TPooledFragment around;
    around->SetSingle(0, 0, 0, Length(0));
    doc.CollectFieldsInFragments(*around, fkField, found, ftXE);
    EXPECT_TRUE(found.empty());
}

TEST_F(FieldIndex, SelectedFieldsOfTheCaretAndOfASelection) {
    // Paragraph 0: "x[L link]L y[R1 *]R1 z[R2 *]R2"; the note texts in the footnote story,
    // the second reference's note listed first in the story.
    TField* link = NewField(fkField, ftHyperlink);
    TField* ref1 = NewField(fkNoteReference);
    TField* ref2 = NewField(fkNoteReference);
    TField* note1 = NewField(fkNote);
    TField* note2 = NewField(fkNote);
    ref1->Note = note1, note1->Reference = ref1;
    ref2->Note = note2, note2->Reference = ref2;
    Para(In(Times())
             .Text("x")
             .Start(link->Handle())
             .Text("link")
             .End(link->Handle())
             .Text("y")
             .Start(ref1->Handle())
             .Special(scNoteNumber)
             .End(ref1->Handle())
             .Text("z")
             .Start(ref2->Handle())
             .Special(scNoteNumber)
             .End(ref2->Handle()));
    Para(In(Times()).Start(note2->Handle()).Text("second").End(note2->Handle()));
    Para(In(Times()).Start(note1->Handle()).Text("first").End(note1->Handle()));
    MoveToFootnotes(2);
    const TSelectedFields& lists = doc.FieldIndex.Selected;

    // A caret just after the hyperlink still lists it; FindFieldAt alone does not find it.
    doc.Caret = {0, 5};
    EXPECT_EQ(doc.FindFieldAt(doc.Caret, nullptr, nullptr, ftHyperlink, fkField), nullptr);
    doc.CollectSelectedFields(ftHyperlink);
    EXPECT_EQ(lists.Hyperlinks, std::vector<TField*>{link});
    EXPECT_EQ(lists.OfType, std::vector<TField*>{link});
    EXPECT_TRUE(lists.Valid);
    // Lists of another place are never reused, even when nobody cleared the flag.
    doc.Caret = {0, 0};
    doc.CollectSelectedFields(255);
    EXPECT_TRUE(lists.Hyperlinks.empty());

    // Over the second reference: its note text.
    doc.SetSelection(0, 7, 0, 9, 0);
    doc.CollectSelectedFields(255);
    EXPECT_TRUE(lists.Hyperlinks.empty());
    EXPECT_EQ(lists.Footnotes, std::vector<TField*>{note2});

    // Over both note texts: listed in the order of their references, not of the story.
    doc.SetSelection(1, 0, 2, 5, 0);
    doc.CollectSelectedFields(255);
    EXPECT_EQ(lists.Footnotes, (std::vector<TField*>{note1, note2}));
    EXPECT_EQ(lists.AllNotes, (std::vector<TField*>{note1, note2}));
    EXPECT_TRUE(lists.Endnotes.empty());
}

} // namespace
