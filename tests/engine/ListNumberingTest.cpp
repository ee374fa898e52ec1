// List numbers and labels: the number formats, and the labels renumbering builds for the
// paragraphs of a list (restarts, levels that do not restart, legal numbering, implicit
// items, merged cells, unchanged labels).

#include "engine/model/AutoList.h"
#include "tests/engine/LoadTestSupport.h"

using namespace vel;
using namespace vel::test;

namespace {

class ListNumbering : public LoadTest {
protected:
    // A document of one paragraph per line, the lines of a list at the levels given.
    std::unique_ptr<TDoc> Document(const std::vector<int32_t>& levels) {
        std::string text;
        for (size_t i = 0; i < levels.size(); ++i)
            text += "item\n";
        auto doc = LoadMemory(text, dfTXT);
        list_ = doc->AddList(std::make_unique<TAutoList>(doc.get()));
        for (size_t i = 0; i < levels.size(); ++i) {
            TPar& p = *doc->GetParagraph(static_cast<int32_t>(i));
            if (levels[i] < 0) continue; // not in the list
            p.Format[paList] = static_cast<int32_t>(list_->Handle());
            p.Format[paListLevel] = levels[i];
        }
        return doc;
    }
    // Each paragraph's label as text: "|" for a tab, "" for none; one line each.
    static std::string Labels(const TDoc& doc) {
        std::string out;
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
            const TPar& p = *doc.GetParagraph(i);
            if (p.Label) {
                const uint8_t* b = p.Label->RunBuffer.Bytes();
                for (int32_t o = 0; o < p.Label->RunBuffer.Size;) {
                    if (b[o] != 0) {
                        out += static_cast<char>(b[o++]);
                        continue;
                    }
                    const uint8_t code = RecordCode(b + o);
                    const int32_t value = RecordValue(b + o);
                    if (code == ccWideChar) out += static_cast<char>(value);
                    if (code == ccSpecialChar && value == scTab) out += '|';
                    o += RECORD_SIZE;
                }
            }
            out += "\n";
        }
        return out;
    }
    TAutoList* list_ = nullptr;
};

TEST_F(ListNumbering, NumberFormats) {
    auto doc = Document({0});
    struct Case {
        int32_t Number, Format;
        const char16_t* Text;
    };
    const Case cases[] = {
        {7, 0, u"7"},      {-3, 0, u"-3"}, {14, 1, u"XIV"}, {14, 2, u"xiv"},
        {28, 3, u"BB"},    {1, 3, u"A"},   {27, 4, u"aa"},  {7, 22, u"07"},
        {12, 22, u"12"},   {0, 22, u"00"}, {-2, 5, u"2nd"}, {3, 6, u"Three"},
        {-1, 7, u"First"}, {5, 9, u""},    {5, 23, u""},    {5, 255, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc->FormatListNumber(0, c.Number, c.Format), c.Text)
            << c.Number << " in format " << c.Format;
}

TEST_F(ListNumbering, LevelsRestartUnlessTheyMayNot) {
    // level 0 "1.", level 1 "1.a" (placeholder 0, ".", placeholder 1)
    auto doc = Document({1, 0, 1, 1, 0, 1, -1, 0});
    list_->Levels[0].LevelText = std::u16string(1, u'\0') + u".";
    list_->Levels[1].LevelText = std::u16string(1, u'\0') + u"." + std::u16string(1, u'\1');
    list_->Levels[1].NumberFormat = 4;
    list_->Levels[1].Follow = 1;
    doc->RenumberLists();
    // A first item at level 1 shows level 0's start, and counts as an implicit item of
    // level 0: the next level-0 item is 2. A paragraph outside the list does not restart it.
    EXPECT_EQ(Labels(*doc), "1.a \n2.|\n2.a \n2.b \n3.|\n3.a \n\n4.|\n");
    EXPECT_FALSE(doc->Flag(flRenumberLists));

    list_->Levels[1].NoRestart = 1;
    doc->RenumberLists();
    EXPECT_EQ(Labels(*doc), "1.a \n2.|\n2.b \n2.c \n3.|\n3.d \n\n4.|\n");
}

TEST_F(ListNumbering, LegalNumberingShowsDigits) {
    auto doc = Document({0, 1});
    list_->Levels[0].NumberFormat = 1; // upper Roman
    list_->Levels[0].StartNumber = 4;
    list_->Levels[1].NumberFormat = 22; // leading zero: kept under legal numbering
    list_->Levels[1].Legal = 1;
    list_->Levels[0].LevelText = std::u16string(1, u'\0');
    list_->Levels[1].LevelText = std::u16string(1, u'\0') + u"-" + std::u16string(1, u'\1');
    list_->Levels[0].Follow = list_->Levels[1].Follow = 2;
    doc->RenumberLists();
    EXPECT_EQ(Labels(*doc), "IV\n4-01\n");
}

TEST_F(ListNumbering, EmptyLabelsAndUnchangedLabels) {
    auto doc = Document({0, 0, 0});
    list_->Levels[0].LevelText.clear();
    list_->Levels[0].Follow = 2;
    EXPECT_EQ(doc->RenumberLists(), 0); // nothing to show: the labels stay empty
    EXPECT_EQ(Labels(*doc), "\n\n\n");
    list_->Levels[0].Follow = 0;
    EXPECT_EQ(doc->RenumberLists(), 3); // the tab alone
    EXPECT_EQ(Labels(*doc), "|\n|\n|\n");
    list_->Levels[0].LevelText = std::u16string(1, u'\0') + u")";
    EXPECT_EQ(doc->RenumberLists(), 3);
    EXPECT_EQ(doc->RenumberLists(), 0); // nothing changed, nothing is laid out again
    // A paragraph that leaves the list loses its label; the others are numbered anew
    doc->GetParagraph(0)->Format[paList] = 0;
    EXPECT_EQ(doc->RenumberLists(), 3);
    EXPECT_EQ(Labels(*doc), "\n1)|\n2)|\n");
}

TEST_F(ListNumbering, ASingleLevelListNumbersEveryLevelAsItsFirst) {
    auto doc = Document({0, 3, 5});
    list_->KindByte = 1;
    list_->Levels[0].LevelText = std::u16string(1, u'\0');
    list_->Levels[0].Follow = 2;
    list_->Levels[0].NumberFormat = 3;
    doc->RenumberLists();
    EXPECT_EQ(Labels(*doc), "A\nB\nC\n");
    // The sample label of the dialogs shows a level's own item of a single-level list
    std::u16string sample;
    std::vector<std::pair<std::u16string, int32_t>> numbers;
    doc->BuildListLabel(*list_, 2, sample, &numbers);
    EXPECT_EQ(sample, u"C");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].first, u"C");
}

TEST_F(ListNumbering, ABulletedLevelGivesDigitsToTheLabelsBelowItAsTheSampleShows) {
    // An outline list: level 0 a bullet, level 1 "1.1." (placeholder 0, ".", placeholder 1, ".")
    auto doc = Document({0, 1, 1, 0, 1});
    list_->Levels[0].NumberFormat = 23;
    list_->Levels[0].LevelText = u"o";
    list_->Levels[1].LevelText = std::u16string(1, u'\0') + u"." + std::u16string(1, u'\1') + u".";
    list_->Levels[0].Follow = list_->Levels[1].Follow = 2;
    doc->RenumberLists();
    // The bulleted items count: the second one's items are 2.1. on.
    EXPECT_EQ(Labels(*doc), "o\n1.1.\n1.2.\no\n2.1.\n");
    std::u16string sample;
    doc->BuildListLabel(*list_, 1, sample, nullptr);
    EXPECT_EQ(sample, u"1.1.");
}

TEST_F(ListNumbering, SampleLabelsOfAMultiLevelList) {
    auto doc = Document({0});
    list_->Levels[0].StartNumber = 3;
    list_->Levels[1].NumberFormat = 23; // a bullet kind shows digits in a sample
    list_->Levels[1].StartNumber = 2;
    list_->Levels[1].LevelText = std::u16string(1, u'\0') + u"." + std::u16string(1, u'\1');
    std::u16string sample;
    doc->BuildListLabel(*list_, 1, sample, nullptr);
    EXPECT_EQ(sample, u"3.2");
}

} // namespace

namespace {

TEST_F(ListNumbering, ACellThatContinuesAMergeHasNoLabelAndIsNotCounted) {
    auto doc = LoadMemory(
        "{\\rtf1\\ansi{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0\\levelstartat1"
        "\\levelfollow2{\\leveltext\\'02\\'00.;}}\\listid1}}{\\*\\listoverridetable{\\listoverride"
        "\\listid1\\listoverridecount0\\ls1}}"
        "\\trowd\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl\\ls1 a\\cell\\pard\\intbl\\ls1 b\\cell"
        "\\row\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl\\ls1 c\\cell\\pard\\intbl\\ls1 d"
        "\\cell\\row\\pard\\par}",
        dfRTF);
    doc->RenumberLists();
    std::string labels;
    for (int32_t i = 0; i < doc->ParagraphCount(); ++i) {
        const TPar& p = *doc->GetParagraph(i);
        if (p.Format[paList] != 0 && p.CharCount() > 1)
            labels += std::to_string(p.Label && p.Label->RunBuffer.Size > 0 ? p.ListNumber : 0);
    }
    EXPECT_EQ(labels, "1203");
}

} // namespace
