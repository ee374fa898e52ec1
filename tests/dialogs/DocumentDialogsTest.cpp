/*
 * Checks the decisions behind several document dialogs without opening a window: page numbering,
 * paste special, applying a template, favourites and the style chooser. The clipboard and the
 * document are replaced by small scripted classes that count the calls made to them, while the
 * favourites tests use real folders and symbolic links in a scratch folder. The template session
 * is the part that keeps state between calls: Show, Ok and Cancel go by what is already applied,
 * and the recording applier shows whether the document ends up with at most one undo step.
 */
#include "dialogs/DocumentDialogs.h"

#include "DialogTestTools.h"
#include "dialogs/Favorites.h"
#include "engine/model/StyleSheet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vel {
namespace {

TEST(PageNumbering, SamplesAndTheRecordChangesOnlyWhenAsked) {
    EXPECT_EQ(PageNumberFormatSample(0), "1, 2, 3, 4, 5, 6, 7, ...");
    EXPECT_EQ(PageNumberFormatSample(2), "A, B, C, D, E, F, G, ...");
    EXPECT_EQ(PageNumberFormatSample(3), "i, ii, iii, iv, v, vi, vii, ...");

    // The format is the low byte of the first word and the upper three bytes belong to something
    // else. Setting format 4 therefore turns 0x12345603 into 0x12345604.
    TPageNumbering record{0x12345600 | 3, -1};
    EXPECT_FALSE(ApplyPageNumbering(record, 3, -1)) << "no change, so no operation";
    EXPECT_EQ(record, (TPageNumbering{0x12345603, -1}));
    EXPECT_TRUE(ApplyPageNumbering(record, 4, 5));
    EXPECT_EQ(record, (TPageNumbering{0x12345604, 5})) << "the other bytes of the word are kept";
    // A change of the start alone, with the same format, also counts as a change.
    EXPECT_TRUE(ApplyPageNumbering(record, 4, -1));
    EXPECT_EQ(record.Start, -1);
}

// A clipboard whose formats, content and readiness to open are set by the test. Opened and Closed
// count the calls, so a test can check that an opened clipboard is closed again.
class TScriptedClipboard : public TClipboardFormatSource {
public:
    std::vector<int32_t> Formats;
    bool Opens = true, Content = true;
    int32_t Opened = 0, Closed = 0;
    bool Open() override {
        ++Opened;
        return Opens;
    }
    void Close() override { ++Closed; }
    bool HasFormat(int32_t code) const override {
        return std::find(Formats.begin(), Formats.end(), code) != Formats.end();
    }
    bool HasContent() const override { return Content; }
};

TEST(PasteSpecial, ListsWhatTheClipboardHoldsInTableOrder) {
    TScriptedClipboard clipboard;
    // The formats are given in another order than the rows expected below, and 99 is a code the
    // table does not have, so it gets no row.
    clipboard.Formats = {cfBitmap, cfPlainText, cfRichText, 99};
    TPasteSpecialList list = BuildPasteSpecialList(clipboard, cfRichText);
    ASSERT_EQ(list.Rows.size(), 3u);
    EXPECT_STREQ(list.Rows[0].Name, "Plain Text");
    EXPECT_STREQ(list.Rows[1].Name, "Rich Text Format");
    EXPECT_STREQ(list.Rows[2].Name, "Bitmap");
    EXPECT_EQ(list.Selected, 1) << "the last format chosen";
    EXPECT_TRUE(list.OkEnabled);
    EXPECT_EQ(clipboard.Closed, 1);

    // cfFiles is not on the clipboard, so the last choice cannot be selected again.
    list = BuildPasteSpecialList(clipboard, cfFiles);
    EXPECT_EQ(list.Selected, 0) << "else the first row";
    // The formats are still listed here; the missing content alone must disable OK.
    clipboard.Content = false;
    EXPECT_FALSE(BuildPasteSpecialList(clipboard, 0).OkEnabled);
    clipboard.Opens = false;
    list = BuildPasteSpecialList(clipboard, 0);
    EXPECT_TRUE(list.Rows.empty());
    // With no rows there is nothing to select, and the selection is -1 instead of 0.
    EXPECT_EQ(list.Selected, -1);
    EXPECT_FALSE(list.OkEnabled);
}

TEST(ApplyTemplate, CandidatesAreCaptionedByWhereTheyLie) {
    // Four names go in and three come out, because the active document is no candidate for itself.
    // Names below "/t" become templates and are opened by their path relative to it; others are
    // documents and keep the full path. Documents are expected first, and "letters" ahead of
    // "Normal", where plain byte order would put the capital first.
    const std::vector<TTemplateCandidate> list = ListTemplateCandidates(
        {"/t/Normal.rtf", "/home/u/active.rtf", "/home/u/Zeta.docx", "/t/letters/Formal.rtf"}, "/t",
        "/home/u/active.rtf");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Caption, "Document \"Zeta.docx\"");
    EXPECT_EQ(list[0].OpenName, "/home/u/Zeta.docx");
    EXPECT_EQ(list[1].Caption, "Template \"letters/Formal.rtf\"");
    EXPECT_EQ(list[1].OpenName, "letters/Formal.rtf");
    EXPECT_EQ(list[2].Caption, "Template \"Normal.rtf\"");
}

// Counts what the dialog asked of the document: an application replacing the previous
// one is one undo step.
class TRecordingApplier : public TTemplateApplier {
public:
    std::vector<std::string> Applied;
    int32_t UndoSteps = 0, TakenBack = 0;
    bool Fail = false;
    bool Apply(const TTemplateCandidate& candidate, bool replacePrevious) override {
        if (Fail) {
            Message = "cannot";
            return false;
        }
        Applied.push_back(candidate.Path);
        // Only an application that does not replace the previous one adds a step, so a whole
        // series of previews should leave UndoSteps at 1.
        if (!replacePrevious) ++UndoSteps;
        return true;
    }
    void TakeBack() override {
        ++TakenBack;
        --UndoSteps;
    }
};

// No active document is given, so nothing is left out and the indexes 0, 1 and 2 stand for A, B
// and C.
std::vector<TTemplateCandidate> Candidates() {
    return ListTemplateCandidates({"/t/A.rtf", "/t/B.rtf", "/t/C.rtf"}, "/t", "");
}

TEST(ApplyTemplate, PreviewLeavesOnlyTheLastChoiceAsOneStep) {
    TRecordingApplier applier;
    TApplyTemplateSession session(applier, Candidates());
    session.Preview = true;
    // The first choice adds an undo step and the next two replace it. The second 2 is already
    // applied, so Show succeeds without applying it again, which leaves three entries.
    for (int32_t i : {0, 1, 2, 2}) {
        session.Selected = i;
        EXPECT_TRUE(session.Show());
    }
    EXPECT_EQ(applier.Applied, (std::vector<std::string>{"/t/A.rtf", "/t/B.rtf", "/t/C.rtf"}));
    EXPECT_EQ(applier.UndoSteps, 1);
    EXPECT_TRUE(session.Ok());
    EXPECT_EQ(applier.Applied.size(), 3u) << "OK does not apply the applied candidate again";

    session.Preview = false;
    // Show has to be called after the switch, as it is what brings the document in line with
    // Preview.
    session.Show();
    EXPECT_EQ(applier.TakenBack, 1) << "switching the preview off takes the candidate back";
    EXPECT_EQ(session.Applied, -1);
}

TEST(ApplyTemplate, CancelTakesBackAndOkWithoutPreviewApplies) {
    TRecordingApplier applier;
    {
        TApplyTemplateSession session(applier, Candidates());
        session.Preview = true;
        session.Show();
        session.Cancel();
        EXPECT_EQ(applier.UndoSteps, 0);
        EXPECT_EQ(applier.TakenBack, 1);
        session.Cancel();
        EXPECT_EQ(applier.TakenBack, 1) << "nothing applied, nothing taken back";
    }
    {
        // A new session on the same applier, whose records carry over from the block above, so
        // only the last entry is checked. Preview is not switched on, and the candidate is applied
        // by Ok alone.
        TApplyTemplateSession session(applier, Candidates());
        session.Selected = 1;
        EXPECT_TRUE(session.Ok());
        EXPECT_EQ(applier.Applied.back(), "/t/B.rtf");
    }
}

TEST(Favorites, FoldersAreListedTreeOrderAndCaptionedByLevel) {
    test::TScratchFolder root;
    fs::create_directories(root.Root + "Favorites/Work/Old");
    fs::create_directories(root.Root + "Favorites/Home");
    // The link points to a folder above Favorites, so a walk that followed it would come back to
    // itself. The expected list leaves it out.
    fs::create_directory_symlink(root.Root, root.Root + "Favorites/loop");
    const std::string favorites = root.Root + "Favorites/";
    // The empty name stands for the Favorites folder itself; the others are relative to it.
    EXPECT_EQ(ListFavoriteFolders(favorites),
              (std::vector<std::string>{"", "Home", "Work", "Work/Old"}));
    EXPECT_EQ(FavoriteFolderCaption(favorites, ""), "Favorites");
    // Each level indents the caption by five spaces and shows only the last part of the path, so
    // "Work/Old" gets ten spaces and "Old".
    EXPECT_EQ(FavoriteFolderCaption(favorites, "Work"), "     Work");
    EXPECT_EQ(FavoriteFolderCaption(favorites, "Work/Old"), "          Old");
}

TEST(Favorites, LinksAreAddedOnceAndObsoleteOnesRemoved) {
    test::TScratchFolder root;
    const std::string favorites = root.Root + "Favorites";
    const std::string document = root.File("docs/Report.rtf");
    const std::string other = root.File("other/Report.rtf");
    // The folder "Work" does not exist yet and is made along with the link.
    const std::string link = AddFavoriteLink(favorites, "Work", document);
    EXPECT_EQ(link, favorites + "/Work/Report.rtf");
    EXPECT_EQ(fs::read_symlink(link), document);
    EXPECT_EQ(AddFavoriteLink(favorites, "Work", document), link) << "already a favourite";
    // The file name is the same but the target is another document, so a second link is made with
    // a number after the whole name, extension included.
    EXPECT_EQ(AddFavoriteLink(favorites, "Work", other), favorites + "/Work/Report.rtf (2)");
    root.File("Favorites/notes.txt"); // a plain file is no favourite and stays

    // Leaves the second link pointing at nothing, which makes it obsolete.
    fs::remove(other);
    EXPECT_EQ(RemoveObsoleteFavorites(favorites), 1);
    EXPECT_TRUE(root.Exists("Favorites/Work/Report.rtf"));
    // Exists does not follow links, so false means the link itself is gone and not merely its
    // target.
    EXPECT_FALSE(root.Exists("Favorites/Work/Report.rtf (2)"));
    EXPECT_TRUE(root.Exists("Favorites/notes.txt"));
    EXPECT_EQ(ListFavoriteLinks(favorites).size(), 1u);
}

TEST(StyleChooser, NamesSortedAndFoundIgnoringCase) {
    TStyleList styles;
    for (const char* name : {"Normal", "heading 1", "Body Text"}) {
        auto style = std::make_unique<TStyle>(&styles);
        style->DisplayName = name;
        styles.Add(std::move(style));
    }
    const auto names = SortedStyleNames(&styles);
    ASSERT_EQ(names.size(), 3u);
    // The number beside each name is the style's index in the list, where "Body Text" was added
    // third.
    EXPECT_EQ(names[0], (std::pair<std::string, int32_t>{"Body Text", 2}));
    EXPECT_EQ(names[1].first, "heading 1");
    // The result is the position among the sorted names, 2 for "Normal", and not its index 0 in
    // the style list.
    EXPECT_EQ(FindStyleName(names, "NORMAL"), 2);
    EXPECT_EQ(FindStyleName(names, "Nromal"), -1);
    EXPECT_TRUE(SortedStyleNames(nullptr).empty());
}

} // namespace
} // namespace vel
