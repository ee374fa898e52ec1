// The envelope and address-book commands: 5100 types the chosen addresses as Unicode text
// separated by paragraph marks, in one undo step; 5105 and 1200 open their dialogs; none of
// them waits any more.

#include "shell/EnvelopeCommands.h"

#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel::test {
namespace {

// Dialogs that answer at once: ChooseAddresses hands back Chosen and returns true, as if the user
// had pressed OK, and keeps the multi flag so that a test can see what the command asked for.
class EnvelopeShellDialogs : public TAddressBookDialogs {
public:
    void ShowAddressBooksDialog() override { ++ManagerRuns; }
    bool EditAddress(std::string&, std::string&, std::string&, bool) override { return false; }
    bool ChooseAddresses(const std::string&, TEnvAddressList& result, bool multi) override {
        Multi = multi;
        result = Chosen;
        return true;
    }
    int ManagerRuns = 0;
    bool Multi = false;
    TEnvAddressList Chosen;
};

class EnvelopeCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // mkdtemp fills in the X's in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "velenvXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::ofstream(folder_ + "/Friends.txt") << "Bob\r\n1 High St";
        SetAddressBookFolder(folder_);
        SetAddressBookDialogs(&dialogs);
        RegisterEnvelopeCommands(manager, [this] { ++envelopeDialogs; });
        rules.Install();
        PushCommandDocument(&doc);
        SetMessageBoxService(&messages);
        Para("Dear");
        doc.GetParagraph(0)->Index = 0;
        // The caret stands after the four letters of "Dear", so the first typed line joins that
        // paragraph.
        doc.SetCaret(0, 4);
    }
    void TearDown() override {
        // The services were given pointers to this fixture's members, so they are taken back
        // before those members are destroyed.
        SetMessageBoxService(nullptr);
        PopCommandDocument();
        SetAddressBookDialogs(nullptr);
        SetAddressBookFolder("");
        std::filesystem::remove_all(folder_);
        EditTest::TearDown();
    }
    // ASSERT_TRUE leaves Run but not the calling test, which goes on to its own checks.
    void Run(int32_t id) { ASSERT_TRUE(manager.Execute(id)) << id; }

    std::string folder_;
    TCommandManager manager;
    TEnablingRules rules{manager};
    TRecordingMessageBox messages;
    EnvelopeShellDialogs dialogs;
    int envelopeDialogs = 0;
};

TEST_F(EnvelopeCommandsTest, TheCommandsHaveHandlers) {
    for (const int32_t id : {EnvelopesCommandId, InsertAddressesCommandId, AddressBooksCommandId})
        EXPECT_TRUE(manager.HasHandler(id)) << id;
    Run(EnvelopesCommandId);
    EXPECT_EQ(envelopeDialogs, 1);
    Run(AddressBooksCommandId);
    EXPECT_EQ(dialogs.ManagerRuns, 1);
}

TEST_F(EnvelopeCommandsTest, AddressesAreTypedAsUnicodeParagraphsInOneStep) {
    // The last string is cut before the d because a hex escape takes in every hex digit after it:
    // \xB3d would be read as one number, too large for a char.
    dialogs.Chosen = {{"Bob", "Bob\r\n1 High St"},
                      {"\xC3\x89ve", "\xC3\x89ve \xC5\x81\xC3\xB3"
                                     "d\xC5\xBA"}};
    EXPECT_EQ(AddressesAsText(dialogs.Chosen),
              u"Bob\r\n1 High St\r\n\r\n\u00C9ve \u0141\u00F3d\u017A\r\n");
    const size_t undoBefore = doc.UndoList.size();
    Run(InsertAddressesCommandId);
    EXPECT_TRUE(dialogs.Multi);
    EXPECT_EQ(doc.UndoList.size(), undoBefore + 1);
    // The text holds four paragraph marks, so the one paragraph becomes five: DearBob, 1 High St,
    // an empty one, the second name, and an empty one after the last mark.
    EXPECT_EQ(doc.StoryCounts[0], 5);
    EXPECT_EQ(doc.GetParagraphDisplayText(1), u"1 High St");
    EXPECT_EQ(doc.GetParagraphDisplayText(2), u"");
    // Letters outside the paragraph's code page keep their identity.
    EXPECT_EQ(doc.GetParagraphDisplayText(3), u"\u00C9ve \u0141\u00F3d\u017A");
}

TEST_F(EnvelopeCommandsTest, NoBookOffersTheManagerAndInsertsNothing) {
    // Friends.txt is the one book SetUp wrote, so removing it leaves nothing to choose from; the
    // scripted Yes accepts the offer to open the manager.
    std::filesystem::remove(folder_ + "/Friends.txt");
    messages.Answers = {mrYes};
    const std::u16string before = doc.GetParagraphDisplayText(0);
    Run(InsertAddressesCommandId);
    EXPECT_EQ(dialogs.ManagerRuns, 1);
    EXPECT_EQ(doc.GetParagraphDisplayText(0), before);
    EXPECT_EQ(doc.StoryCounts[0], 1);
}

} // namespace
} // namespace vel::test
