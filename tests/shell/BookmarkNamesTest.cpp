// The check of a new bookmark name: each refusal with its message, the accepted names, and a
// name that another bookmark has in other letter case.

#include "shell/BookmarkNames.h"

#include "core/Languages.h"
#include "engine/model/Field.h"
#include "engine/ops/Operation.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

// Records message boxes instead of showing them, and starts each test with the bookmark "Intro"
// over "Introduction", the first 12 characters of the only paragraph.
class BookmarkNamesTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        Para("Introduction text");
        doc.SetSelection(0, 0, 0, 12, 0);
        // Perform is given the address of the name, so the string has to outlive the call.
        std::u16string name = u"Intro";
        doc.Perform(otInsertBookmarks, {&name});
    }
    void TearDown() override {
        // The service points at a member of this fixture, so it is taken away before the member is
        // destroyed.
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    TRecordingMessageBox boxes;
};

TEST_F(BookmarkNamesTest, RefusalsSayWhyAndGoodNamesPass) {
    struct Case {
        const char* Name;
        bool Accepted;
        // A null message means that the name passes and no box may appear.
        const char* Message;
    } cases[] = {
        {"", false, "Please specify a name for the bookmark."},
        {"_picturebullets", false,
         "\"_picturebullets\" is a reserved bookmark name. Please choose another name."},
        {"1st", false, "Sorry but bookmark names must begin with a letter."},
        {"a-b", false, "Sorry but bookmark names cannot contain the following character:\r\r-"},
        {"say\xE2\x80\x9Chi", false,
         "Sorry but bookmark names cannot contain the following character:\r\r\xE2\x80\x9C"},
        {"it's", false, "Sorry but bookmark names cannot contain the following character:\r\r'"},
        {"INTRO", false, "Bookmark \"INTRO\" already exists. Please choose another name."},
        {"in tro", true, nullptr}, // the space becomes "_"
        {"_hidden", true, nullptr},
        {"Caf\xC3\xA9", true, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a size of 1 below means exactly one message for this
        // name.
        boxes.Asked.clear();
        EXPECT_EQ(ValidateBookmarkNameIn(&doc, c.Name), c.Accepted) << c.Name;
        if (c.Message) {
            ASSERT_EQ(boxes.Asked.size(), 1u) << c.Name;
            EXPECT_EQ(boxes.Asked[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Asked.empty()) << c.Name;
        }
    }
}

// The bookmark that has the name becomes the one the bookmarks page shows, and the page is
// brought up to date at once, before the user reads the message.
TEST_F(BookmarkNamesTest, AnExistingNameShowsItsBookmarkOnThePage) {
    const TField* intro = doc.FindBookmark(u"Intro");
    ASSERT_NE(intro, nullptr);
    doc.ClearSelection(0);
    ASSERT_EQ(doc.PanelItems.Bookmark, NO_HANDLE);
    // The setup may already have caused updates, so the test compares with the count taken just
    // before the call.
    const int32_t updates = host.UIUpdates;
    EXPECT_FALSE(ValidateBookmarkNameIn(&doc, "intro"));
    EXPECT_EQ(doc.PanelItems.Bookmark, intro->Handle());
    EXPECT_EQ(host.UIUpdates, updates + 1);
    ASSERT_EQ(boxes.Asked.size(), 1u);
}

TEST_F(BookmarkNamesTest, SeparatorsAndQuotesBecomeUnderscores) {
    // Each separator or quote gives its own underscore and runs are not merged: the closing quote
    // and the period after "c" become two. The underscore in "d_e" stays.
    EXPECT_EQ(ReplaceBookmarkSeparators(u"a b\u201Cc\u201D.d_e"), u"a_b_c__d_e");
}

TEST_F(BookmarkNamesTest, ARenameReplacesSeparatorsAndRefusesOnlyAnotherBookmarksName) {
    // Characters 13 to 17 are the word "text". The second bookmark gives the rename a foreign name
    // to collide with, in contrast to "intro", which differs from the renamed bookmark's own name
    // only in letter case.
    doc.SetSelection(0, 13, 0, 17, 0);
    std::u16string other = u"Text";
    doc.Perform(otInsertBookmarks, {&other});
    // Names that a new bookmark may not have, such as "it's", pass here because a rename replaces
    // the offending characters. An empty name, a leading digit, a reserved name and another
    // bookmark's name are still refused.
    struct Case {
        const char* Name;
        bool Accepted;
        std::u16string Replaced;
        const char* Message;
    } cases[] = {
        {"in tro", true, u"in_tro", nullptr},
        {"say\xE2\x80\x9Chi", true, u"say_hi", nullptr}, // a typographic quote
        {"it's", true, u"it_s", nullptr},
        {"intro", true, u"intro", nullptr}, // its own name in other letter case
        {"TEXT", false, u"", "Bookmark \"TEXT\" already exists. Please choose another name."},
        {"", false, u"", "Please specify a name for the bookmark."},
        {"9lives", false, u"", "Sorry but bookmark names must begin with a letter."},
        {"_PICTUREbullets", false, u"",
         "\"_PICTUREbullets\" is a reserved bookmark name. Please choose another name."},
    };
    for (const Case& c : cases) {
        boxes.Asked.clear();
        // The check takes the name as typed and returns just yes or no; the replaced form is
        // worked out separately below.
        EXPECT_EQ(ValidateBookmarkRename(doc, u"Intro", c.Name), c.Accepted) << c.Name;
        if (c.Accepted) {
            EXPECT_EQ(ReplaceBookmarkSeparators(Utf8ToWide(c.Name)), c.Replaced);
        }
        if (c.Message) {
            ASSERT_EQ(boxes.Asked.size(), 1u) << c.Name;
            EXPECT_EQ(boxes.Asked[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Asked.empty()) << c.Name;
        }
    }
}

} // namespace
} // namespace vel::test
