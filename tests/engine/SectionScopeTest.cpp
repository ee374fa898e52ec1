// Settings applied to an Apply-to scope: each scope reaches exactly its sections (with the
// breaks "This point forward" and "Selected text" need), each kind changes its own part of
// the sections, everything is one undo step, and settings that change nothing record nothing.

#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

constexpr int32_t kMarked = 2000; // the left margin the tests apply

class SectionScopeTest : public EditTest {
protected:
    // Three sections: "one" and "two" end with next-page breaks, "three" and "four" end the
    // text.
    void ThreeSections() {
        SectionBreakPara("one");
        SectionBreakPara("two");
        Para("three");
        Para("four");
        doc.UpdatePixelMetrics();
        original_ = doc.Sections.front()->PageSetup[psLeft];
    }
    // The left margin of each section in text order, "-" for one left as it was.
    std::string Lefts() {
        std::string out;
        for (TSection* s : doc.GetSectionsOfRange(0, doc.StoryCounts[0] - 1)) {
            const int32_t left = s->PageSetup[psLeft];
            out += left == kMarked ? "M" : left == original_ ? "-" : "?";
        }
        return out;
    }
    static TSectionSettings LeftMargin() {
        TSectionSettings settings;
        settings.PageSetup.W.fill(UNDEFINED_VALUE);
        settings.PageSetup[psLeft] = kMarked;
        return settings;
    }
    int32_t original_ = 0;
};

TEST_F(SectionScopeTest, EachScopeReachesItsSectionsInOneUndoStep) {
    struct Case {
        const char* name;
        int32_t scope;
        TDocPosition caret;
        TDocRange selection; // Start.Par -1: none
        std::string story, lefts;
    };
    const TDocRange none{{-1, 0, 0, 0}, {-1, 0, 0, 0}};
    const Case cases[] = {
        {"whole document", asWholeDocument, {1, 1, 0, 0}, none, "one^|two^|three|four", "MMM"},
        {"this section", asThisSection, {1, 1, 0, 0}, none, "one^|two^|three|four", "-M-"},
        {"selected sections",
         asSelectedSections,
         {1, 2, 0, 0},
         {{0, 1, 0, 0}, {1, 2, 0, 0}},
         "one^|two^|three|four",
         "MM-"},
        {"this point forward, inside a paragraph",
         asThisPointForward,
         {1, 1, 0, 0},
         none,
         "one^|t^|wo^|three|four",
         "--MM"},
        {"this point forward, at a section's start",
         asThisPointForward,
         {2, 0, 0, 0},
         none,
         "one^|two^|three|four",
         "--M"},
        {"this point forward, at a paragraph's start",
         asThisPointForward,
         {3, 0, 0, 0},
         none,
         "one^|two^|three^|four",
         "---M"},
        {"this point forward, before a paragraph mark",
         asThisPointForward,
         {2, 5, 0, 0},
         none,
         "one^|two^|three^|four",
         "---M"},
        {"selected text inside a paragraph",
         asSelectedText,
         {2, 3, 0, 0},
         {{2, 1, 0, 0}, {2, 3, 0, 0}},
         "one^|two^|t^|hr^|ee|four",
         "---M-"},
        {"selected text over whole paragraphs",
         asSelectedText,
         {3, 4, 0, 0},
         {{3, 0, 0, 0}, {3, 4, 0, 0}},
         "one^|two^|three^|four",
         "---M"},
        {"selected text over a whole section",
         asSelectedText,
         {1, 4, 0, 0},
         {{1, 0, 0, 0}, {1, 4, 0, 0}},
         "one^|two^|three|four",
         "-M-"},
    };
    ThreeSections();
    // Each case is undone before the next starts from the same document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Caret = c.caret;
        if (c.selection.Start.Par >= 0)
            Select(c.selection.Start.Par, c.selection.Start.Offset, c.selection.End.Par,
                   c.selection.End.Offset);
        else
            doc.Selection->Clear();
        const std::string before = ModelDump(doc);
        const int32_t undoIndex = doc.UndoIndex;

        EXPECT_TRUE(doc.ApplySectionSettingsToScope(c.scope, nullptr, LeftMargin()));
        EXPECT_EQ(Story(), c.story);
        EXPECT_EQ(Lefts(), c.lefts);
        EXPECT_EQ(doc.UndoIndex, undoIndex + 1);
        // The new page setup starts and ends on a page boundary.
        for (TSection* s : doc.GetSectionsOfRange(0, doc.StoryCounts[0] - 2))
            EXPECT_NE(s->BreakType(), 0) << "section at " << s->FirstParagraph;

        doc.Undo(true);
        ASSERT_EQ(ModelDump(doc), before);
    }
}

TEST_F(SectionScopeTest, ExplicitRangeAndEveryKind) {
    ThreeSections();
    doc.Caret = {0, 0, 0, 0};
    // A range given by the caller wins over the scope.
    const TDocRange last{{2, 0, 0, 0}, {3, 4, 0, 0}};
    EXPECT_TRUE(doc.ApplySectionSettingsToScope(asWholeDocument, &last, LeftMargin()));
    EXPECT_EQ(Lefts(), "--M");
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, 1);

    TSectionSettings columns;
    columns.Kind = TSectionSettings::SectionFormatKind;
    columns.Format = doc.Sections.front()->Format;
    columns.Format[sfColumnCount] = 2;
    doc.Caret = {1, 0, 0, 0};
    EXPECT_TRUE(doc.ApplySectionSettingsToScope(asThisSection, nullptr, columns));
    std::vector<int32_t> counts;
    for (TSection* s : doc.GetSectionsOfRange(0, 2))
        counts.push_back(s->Format[sfColumnCount]);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, 42);

    TSectionSettings notes;
    notes.Kind = TSectionSettings::NoteSettingsKind;
    notes.Footnotes.NumberFormat = 2;
    notes.Endnotes = doc.Sections.front()->Endnotes;
    EXPECT_TRUE(doc.ApplySectionSettingsToScope(asWholeDocument, nullptr, notes));
    for (TSection* s : doc.GetSectionsOfRange(0, 2))
        EXPECT_EQ(s->Footnotes.NumberFormat, 2);
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, 60);
}

TEST_F(SectionScopeTest, SettingsThatChangeNothingRecordNothing) {
    ThreeSections();
    TSectionSettings same;
    same.PageSetup = doc.Sections.front()->PageSetup;
    const int32_t undoIndex = doc.UndoIndex;
    EXPECT_FALSE(doc.ApplySectionSettingsToScope(asWholeDocument, nullptr, same));
    // The caret at its section's start needs no break.
    doc.Caret = {1, 0, 0, 0};
    EXPECT_FALSE(doc.ApplySectionSettingsToScope(asThisPointForward, nullptr, same));
    EXPECT_EQ(Story(), "one^|two^|three|four");
    EXPECT_EQ(doc.UndoIndex, undoIndex);
    EXPECT_EQ(doc.Modified, 0);
}

} // namespace
} // namespace vel::test
