// The Davevu Vode: loading it (an unreadable file kept aside), what can be cleared, clearing
// as one undo step, pasting it into one or several ranges, appending to it, saving it.

#include "panels/DavevuVode.h"

#include "core/CharTables.h"
#include "core/Encrypt.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Carries a page header, a bookmark, a field and three paragraphs, so that clearing has to reach
// more than the body text. As the bookmark marks are not text, the first paragraph reads "First
// piece".
constexpr std::string_view VodeRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                     "{\\header Collected header\\par}"
                                     "First {\\*\\bkmkstart mark}piece{\\*\\bkmkend mark}\\par "
                                     "Second {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par "
                                     "Third\\par}";

// Gives each test its own manager over an in-memory clipboard, with the file placed in the test's
// folder. The services, the paste command and the current manager are global, so SetUp saves what
// it replaces and TearDown puts it back.
class DavevuVodeTest : public SaveTest {
protected:
    static void SetUpTestSuite() {
        SaveTest::SetUpTestSuite();
        BuildCharacterTables();
    }
    void SetUp() override {
        SaveTest::SetUp();
        // Saved before the reset, so that TearDown can restore the hooks. The warning hook set
        // next captures this fixture and must not stay installed after it is gone.
        savedServices_ = DavevuVodeServices();
        DavevuVodeServices() = TDavevuVodeServices{};
        DavevuVodeServices().ShowWarning = [this](const std::string& text) {
            warnings_.push_back(text);
        };
        // Setting nullptr hands back the command registered until now, which is kept for TearDown.
        // The install call below then supplies the paste that the tests run through Perform.
        savedCommand_ = SetOperationCommand(otPasteClipBank, nullptr);
        InstallDavevuVodePaste();
        manager_ = std::make_unique<TClipboardManager>(clipboard_);
        manager_->DavevuVodeFile = FileName();
        previous_ = ClipboardManager();
        // The paste operation is given no Davevu Vode as an argument, so the manager under test
        // has to be the current one.
        SetClipboardManager(manager_.get());
    }
    void TearDown() override {
        // The global pointer is moved off manager_ before the manager is destroyed, or it would
        // dangle.
        SetClipboardManager(previous_);
        manager_.reset();
        SetOperationCommand(otPasteClipBank, savedCommand_);
        DavevuVodeServices() = savedServices_;
        SaveTest::TearDown();
    }
    std::string FileName() const { return (folder_ / "Davevu Vode.rtf").string(); }
    // The first call loads the document. A test that wants content from the file must write the
    // file before calling this or VodeDoc().
    TDavevuVode& Vode() { return *manager_->GetDavevuVode(); }
    TDoc& VodeDoc() { return *Vode().ClipDoc; }
    // A document of these paragraphs that records undo.
    static std::unique_ptr<TDoc> Target(std::initializer_list<std::string_view> paragraphs) {
        auto doc = std::make_unique<TDoc>(false);
        // With the hidden flag set the document would record no undo, and the checks of UndoIndex
        // would mean nothing.
        doc->SetFlag(flHidden, false);
        DocBuilder b(*doc);
        for (std::string_view p : paragraphs)
            b.Para(p);
        b.Finish();
        return doc;
    }
    // Replaces the whole selection and puts the caret at the end of the last range. At least one
    // range is needed, because the last one is read without a check.
    static void Select(TDoc& doc, std::initializer_list<TDocRange> ranges) {
        doc.Selection->SetCount(0);
        for (const TDocRange& r : ranges)
            doc.Selection->Insert(doc.Selection->GetCount(), r);
        doc.Caret = std::data(ranges)[ranges.size() - 1].End;
    }
    // A range inside one paragraph, with the end exclusive: in "one two three", R(0, 4, 7) covers
    // "two". Equal offsets make a plain caret.
    static TDocRange R(int32_t par, int32_t from, int32_t to) {
        return TDocRange{{par, from, 0, 0}, {par, to, 0, 0}};
    }

    TMemoryClipboard clipboard_;
    std::unique_ptr<TClipboardManager> manager_;
    std::vector<std::string> warnings_;

private:
    TClipboardManager* previous_ = nullptr;
    TOperationCommand savedCommand_ = nullptr;
    TDavevuVodeServices savedServices_;
};

TEST_F(DavevuVodeTest, ItLoadsOnFirstUseFromItsFileOrStartsEmpty) {
    EXPECT_FALSE(manager_->IsDavevuVodeLoaded());
    EXPECT_TRUE(Vode().IsEmpty()); // no file yet
    EXPECT_TRUE(manager_->IsDavevuVodeLoaded());
    EXPECT_TRUE(VodeDoc().Settings.DavevuVode);
    EXPECT_EQ(VodeDoc().FileName, "Davevu Vode");
    EXPECT_FALSE(VodeDoc().Flag(flHidden)); // it keeps its undo

    WriteFileBytes(FileName(), VodeRtf);
    // A second manager is needed, since the first has already loaded its empty document and would
    // not look at the file written just now.
    TClipboardManager second(clipboard_);
    second.DavevuVodeFile = FileName();
    TDoc& loaded = *second.GetDavevuVode()->ClipDoc;
    EXPECT_EQ(DumpText(loaded).substr(0, 12), "First piece\n");
    // The exit check saves a changed Davevu Vode, so loading alone must not count as a change.
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(loaded.FormatCode, 0);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(DavevuVodeTest, AnUnreadableFileIsKeptUnderADatedNameAndTheUserIsTold) {
    // An enciphered document that nobody can open here.
    const std::string broken = std::string(EncryptedDocSignature) +
                               std::string(static_cast<size_t>(MinEncryptedDocSize), 'x');
    WriteFileBytes(FileName(), broken);
    std::string keptAs;
    // The time is passed in rather than read from the clock, so the expected name can be computed
    // with the same value. Reusing it further down forces the names to collide.
    std::unique_ptr<TDoc> doc = LoadDavevuVodeDocument(FileName(), &keptAs, 1797400000);
    ASSERT_FALSE(keptAs.empty());
    EXPECT_EQ(keptAs, UnreadableDavevuVodeName(FileName(), 1797400000));
    EXPECT_NE(keptAs.find("Davevu Vode (unreadable 20"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(keptAs), broken);
    // The file was moved, not copied. With nothing left at the usual path, a later save cannot
    // overwrite the unreadable bytes.
    EXPECT_FALSE(std::filesystem::exists(FileName()));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], UnreadableDavevuVodeMessage(FileName(), keptAs));
    // What the user gets is an empty Davevu Vode; saving it writes a new file beside the kept one.
    TDavevuVode vode(std::move(doc));
    EXPECT_TRUE(vode.IsEmpty());
    vode.ClipDoc->SetModified(true);
    EXPECT_TRUE(SaveDavevuVodeDocument(*vode.ClipDoc, FileName()));
    EXPECT_EQ(ReadFileBytes(keptAs), broken);

    // More unreadable files in the same second are numbered before the extension.
    const std::string stem = keptAs.substr(0, keptAs.size() - 4);
    for (const char* number : {" 2", " 3"}) {
        // Each file gets different bytes, so reading it back shows that this file, and not an
        // earlier one, is under the numbered name.
        WriteFileBytes(FileName(), broken + number);
        std::string next;
        LoadDavevuVodeDocument(FileName(), &next, 1797400000);
        EXPECT_EQ(next, stem + number + ".rtf");
        EXPECT_EQ(ReadFileBytes(next), broken + number);
    }
}

TEST_F(DavevuVodeTest, CanClearUnlessItIsOneEmptyParagraphOutsideAList) {
    EXPECT_FALSE(Vode().CanClear());
    // The format is put back after the list check, because the Clear(nullptr) call at the end
    // needs the paragraph to be outside a list again.
    TParFormat format = VodeDoc().GetParagraph(0)->Format;
    VodeDoc().GetParagraph(0)->Format[paList] = 1;
    // The two questions differ here: a list on an empty paragraph leaves the document empty, yet
    // gives Clear something to remove.
    EXPECT_TRUE(Vode().IsEmpty());
    EXPECT_TRUE(Vode().CanClear());
    VodeDoc().GetParagraph(0)->Format = format;

    TDavevuVode filled(Target({"text"}));
    EXPECT_FALSE(filled.IsEmpty());
    EXPECT_TRUE(filled.CanClear());
    EXPECT_FALSE(Vode().Clear(nullptr)); // nothing to clear: no operation
    // UndoIndex is -1 with no step recorded and 0 after the first, so the tests use it to count
    // steps.
    EXPECT_EQ(VodeDoc().UndoIndex, -1);
}

TEST_F(DavevuVodeTest, ClearingLeavesOneEmptyParagraphAndOneUndoBringsEverythingBack) {
    WriteFileBytes(FileName(), VodeRtf);
    TDoc& doc = VodeDoc();
    doc.Props.Title = u"Collected";
    doc.Props.Author = u"Someone";
    const std::string before = DumpText(doc);
    ASSERT_GE(doc.StoryCounts[0], 3);
    ASSERT_FALSE(doc.Fields.empty());

    std::unique_ptr<TDoc> templ = Target({""});
    ASSERT_TRUE(Vode().Clear(templ.get()));
    EXPECT_TRUE(Vode().IsEmpty());
    EXPECT_FALSE(Vode().CanClear());
    for (const std::unique_ptr<TSection>& section : doc.Sections)
        for (TField* slot : section->HeaderFooter)
            EXPECT_EQ(slot, nullptr);
    TDocRange range;
    // Field records may remain in doc.Fields after the clear. What matters is that none of the
    // kinds up to fkBookmark still has a range in the text.
    for (const std::unique_ptr<TField>& f : doc.Fields)
        EXPECT_FALSE(f->Kind <= fkBookmark && doc.GetFieldRange(f.get(), range));
    EXPECT_TRUE(doc.Props.Title.empty());
    EXPECT_EQ(doc.Props.Author, u"Tester");
    EXPECT_TRUE(CheckRunBuffers(doc).empty());

    // Text, headers and properties all changed, yet index 0 shows a single step, and one Undo
    // takes it back to -1.
    EXPECT_EQ(doc.UndoIndex, 0);
    doc.Undo(false);
    EXPECT_EQ(DumpText(doc), before);
    EXPECT_EQ(doc.UndoIndex, -1);
}

TEST_F(DavevuVodeTest, ClearingTakesTheTemplatesStylesAndTheirListsInTheSameUndoStep) {
    WriteFileBytes(FileName(), VodeRtf);
    TDoc& doc = VodeDoc();
    ASSERT_NE(doc.Styles, nullptr);
    // Collects the names in sheet order, so comparing two results checks the order of the styles
    // as well as their names.
    auto names = [](const TDoc& d) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < d.Styles->Count(); ++i)
            out.push_back(d.Styles->Get(i)->Name);
        return out;
    };
    const std::vector<std::string> namesBefore = names(doc);
    const size_t listsBefore = doc.Lists.size();

    // A template with a bulleted style whose list level links back to it, and a second
    // style naming the same list: the list comes over once.
    std::unique_ptr<TDoc> templ = Target({""});
    ASSERT_NE(templ->Styles, nullptr);
    TAutoList* bullets = templ->AddList(std::make_unique<TAutoList>(templ.get()));
    bullets->Levels[0].NumberFormat = 23;
    bullets->Levels[0].LevelText = u"\x2022";
    templ->Styles->Clear();
    for (const char* name : {"Normal", "Collected", "Collected 2"}) {
        auto style = std::make_unique<TStyle>(templ->Styles.get());
        style->Name = style->DisplayName = name;
        // A style refers to its list by handle. "Normal" gets none, while both names starting with
        // C share the handle of the same list.
        if (name[0] == 'C') style->ParFormat[paList] = static_cast<int32_t>(bullets->Handle());
        templ->Styles->Add(std::move(style));
    }
    const int32_t collected = templ->Styles->IndexOfName("Collected");
    bullets->Levels[0].LinkedStyle = templ->Styles->Get(collected);

    ASSERT_TRUE(Vode().Clear(templ.get()));
    EXPECT_EQ(names(doc), names(*templ));
    const TStyle* mine = doc.Styles->Get(collected);
    const TStyle* second = doc.Styles->Get(doc.Styles->IndexOfName("Collected 2"));
    ASSERT_TRUE(mine && second && mine->HasList());
    EXPECT_EQ(mine->ParFormat[paList], second->ParFormat[paList]);
    // Two styles name the list, but it must be copied once: one more list than before, not two.
    ASSERT_EQ(doc.Lists.size(), listsBefore + 1);
    const TAutoList* copy = doc.Lists.back().get();
    EXPECT_NE(copy, bullets);
    // The handle in the style has to lead to the copy in this document, since the template's list
    // belongs to the template.
    EXPECT_EQ(static_cast<int32_t>(copy->Handle()), mine->ParFormat[paList]);
    EXPECT_EQ(copy->Levels[0].NumberFormat, 23);
    EXPECT_EQ(copy->Levels[0].LevelText, bullets->Levels[0].LevelText);
    EXPECT_EQ(copy->Levels[0].LinkedStyle, mine); // never a style of the template
    // The template may go; the Davevu Vode keeps what it took.
    templ.reset();
    EXPECT_TRUE(CheckRunBuffers(doc).empty());

    EXPECT_EQ(doc.UndoIndex, 0);
    doc.Undo(false);
    EXPECT_EQ(names(doc), namesBefore);
    EXPECT_EQ(doc.Lists.size(), listsBefore);
    // Redo has to bring back the styles and the list together, with the style's handle again
    // matching the list that returned.
    doc.Redo();
    EXPECT_EQ(doc.Styles->Get(doc.Styles->IndexOfName("Collected"))->ParFormat[paList],
              static_cast<int32_t>(doc.Lists.back()->Handle()));
}

TEST_F(DavevuVodeTest, PastingIntoThreeRangesReplacesEachAsOneUndoablePaste) {
    TDoc& vode = VodeDoc();
    std::unique_ptr<TDoc> source = Target({"Kept"});
    Select(*source, {R(0, 0, 4)});
    ASSERT_TRUE(AppendSelectionToDavevuVode(Vode(), *source));
    EXPECT_EQ(DumpText(vode).substr(0, 5), "Kept\n");

    std::unique_ptr<TDoc> target = Target({"one two three"});
    const std::string before = DumpText(*target);
    // All three ranges are given in offsets of the original text. Replacing "one" with the longer
    // "Kept" moves "two" from 4 to 5, so the paste has to allow for the shift.
    Select(*target, {R(0, 0, 3), R(0, 4, 7), R(0, 8, 13)});
    bool failed = false;
    EXPECT_EQ(target->Perform(otPasteClipBank, {&failed}), TPerformResult::Done);
    EXPECT_FALSE(failed);
    // The words stay in one paragraph: the paragraph end that closes the Davevu Vode is not pasted
    // along with its text.
    EXPECT_EQ(DumpText(*target).substr(0, 15), "Kept Kept Kept\n");
    EXPECT_EQ(target->UndoIndex, 0);
    EXPECT_TRUE(CheckRunBuffers(*target).empty());
    target->Undo(false);
    EXPECT_EQ(DumpText(*target), before);

    // A single caret: the content at the caret.
    Select(*target, {R(0, 3, 3)});
    target->Perform(otPasteClipBank, {&failed});
    EXPECT_EQ(DumpText(*target).substr(0, 18), "oneKept two three\n");
}

TEST_F(DavevuVodeTest, AnEmptyDavevuVodePastesNothing) {
    std::unique_ptr<TDoc> target = Target({"text"});
    bool failed = false;
    // Pasting nothing is reported apart from failing: the result is Nothing, failed stays false
    // and no undo step is left behind.
    EXPECT_EQ(target->Perform(otPasteClipBank, {&failed}), TPerformResult::Nothing);
    EXPECT_FALSE(failed);
    EXPECT_EQ(target->UndoIndex, -1);
}

TEST_F(DavevuVodeTest, AppendingStartsANewParagraphAndIsOneUndoStep) {
    std::unique_ptr<TDoc> source = Target({"alpha beta"});
    Select(*source, {R(0, 0, 5)});
    ASSERT_TRUE(AppendSelectionToDavevuVode(Vode(), *source));
    Select(*source, {R(0, 6, 10)});
    ASSERT_TRUE(AppendSelectionToDavevuVode(Vode(), *source));
    TDoc& vode = VodeDoc();
    // The first append fills the existing empty paragraph, so no blank line precedes "alpha". Only
    // the second needs a new paragraph.
    EXPECT_EQ(DumpText(vode).substr(0, 11), "alpha\nbeta\n");
    vode.Undo(false); // the paragraph mark and the copy together
    EXPECT_EQ(DumpText(vode).substr(0, 6), "alpha\n");
    // Undoing the copy alone would leave an empty second paragraph and a count of 2.
    EXPECT_EQ(vode.StoryCounts[0], 1);
}

TEST_F(DavevuVodeTest, TheClipboardIsAppendedInTheCollectMode) {
    clipboard_.Items = {{std::string(CF_UNICODETEXT), "collected"}};
    TManagerPasteClipboard adapter(*manager_);
    // The adapter is a local object, so the global pointer to it is cleared again before the test
    // ends.
    SetPasteClipboard(&adapter);
    ASSERT_TRUE(manager_->Open(0));
    EXPECT_TRUE(AppendClipboardToDavevuVode(Vode(), *manager_, true));
    manager_->Close();
    SetPasteClipboard(nullptr);
    EXPECT_EQ(DumpText(VodeDoc()).substr(0, 10), "collected\n");

    // Meanwhile the history takes nothing.
    manager_->DavevuVodeCollecting = true;
    ASSERT_TRUE(manager_->Open(0));
    // A size of 5 would normally keep the entry, so the empty history is due to the collecting
    // flag.
    manager_->AddHistoryItem(5);
    manager_->Close();
    EXPECT_TRUE(manager_->History.empty());
}

TEST_F(DavevuVodeTest, TheExitCheckSavesAChangedDavevuVodeForTheNextRun) {
    EXPECT_TRUE(manager_->CheckBeforeExit()); // not loaded: nothing written
    EXPECT_FALSE(std::filesystem::exists(FileName()));
    std::unique_ptr<TDoc> source = Target({"keep me"});
    Select(*source, {R(0, 0, 7)});
    ASSERT_TRUE(AppendSelectionToDavevuVode(Vode(), *source));
    EXPECT_TRUE(manager_->CheckBeforeExit());
    EXPECT_FALSE(VodeDoc().Modified);

    // A fresh manager on the same file plays the part of the next run and has to read the text
    // from disk.
    TClipboardManager next(clipboard_);
    next.DavevuVodeFile = FileName();
    EXPECT_EQ(DumpText(*next.GetDavevuVode()->ClipDoc).substr(0, 8), "keep me\n");

    // A save that fails is not silent: the user decides whether to close anyway.
    VodeDoc().SetModified(true);
    // The parent folders do not exist, so the file cannot be created and the save fails.
    manager_->DavevuVodeFile = (folder_ / "missing" / "folder" / "x.rtf").string();
    box_.Answers = {mrOK, mrNo}; // the writer's own message, then the question
    // Answering No to the question keeps the program open, with the unsaved content still in
    // memory.
    EXPECT_FALSE(manager_->CheckBeforeExit());
    ASSERT_FALSE(box_.Asked.empty());
    EXPECT_NE(box_.Asked.back().Text.find("could not be saved"), std::string::npos);
}

} // namespace
} // namespace vel::test
