// Index AutoMark on real files: the concordance document chosen in the open dialog is read
// through the ordinary loader, its two-column table marks the entries, and a document without
// one is reported by name.

#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldIndex.h"
#include "shell/Command.h"
#include "shell/IndexCommands.h"
#include "tests/shell/SaveFixture.h"

namespace vel {
namespace {

using namespace vel::test;

// Runs command 5303 through its own command manager, with the open dialog's choice scripted
// beforehand, and judges it by the XE fields in the document, the last message box and the
// document count. The test makes its document the command document before executing and takes it
// off again at the end.
class IndexAutoMarkTest : public SaveFixture {
protected:
    IndexAutoMarkTest() { RegisterIndexCommands(Manager); }
    std::vector<std::u16string> Entries(TDoc& doc) {
        // The field index is rebuilt first, because the command has just added fields to the
        // document. Other field kinds are passed over.
        std::vector<std::u16string> out;
        doc.RebuildFieldIndex();
        for (const TField* f : doc.FieldIndex.Fields)
            if (f->IsXE()) out.push_back(f->Instruction);
        return out;
    }
    TCommandManager Manager;
};

// The first cell holds the text to look for, the second the entry: "apple" gives XE "Fruit:apple".
constexpr const char* kConcordance =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl apple\\cell Fruit:apple\\cell\\row"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl pear\\cell Fruit:pear\\cell\\row"
    "\\pard After.\\par}";

constexpr const char* kThreeColumns =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
    "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
    "\\pard After.\\par}";

TEST_F(IndexAutoMarkTest, TheConcordanceTableMarksTheDocument) {
    TDoc& doc = Open("text.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                 "\\pard An apple a day.\\par\\pard A pear.\\par}");
    doc.SetFlag(flHidden, false);
    PushCommandDocument(&doc);
    // The answer must be in place before Execute, which asks for the file while it runs.
    Dialogs.Answers = {ChooseFile(File("words.rtf", kConcordance))};
    ASSERT_TRUE(Manager.Execute(5303));
    EXPECT_EQ(Entries(doc),
              (std::vector<std::u16string>{u"XE \"Fruit:apple\"", u"XE \"Fruit:pear\""}));
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked.back().Text, "New entries added: 2");
    EXPECT_EQ(D().DocumentCount(), 1) << "the concordance was read into a hidden document";

    Dialogs.Answers = {ChooseFile(File("three.rtf", kThreeColumns))};
    ASSERT_TRUE(Manager.Execute(5303));
    EXPECT_EQ(Box.Asked.back().Text,
              "The \"three.rtf\" document doesn't contain a two-column table.");
    // The refused table leaves the two earlier entries as they were.
    EXPECT_EQ(Entries(doc).size(), 2u);
    PopCommandDocument();
}

} // namespace
} // namespace vel
