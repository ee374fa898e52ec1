// The paste commands: each id pastes the clipboard into the command document in its mode,
// and Paste Special pastes the format the dialog chose.

#include "shell/PasteCommands.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Paste.h"
#include "shell/Command.h"

#include <gtest/gtest.h>

#include <map>

namespace vel {
namespace {

// A clipboard holding some formats; it records what the paste asked for.
class TFakeClipboard : public TPasteClipboard {
public:
    // Opening always succeeds here; the count is compared with Closed to find an open without its
    // close.
    bool Open(int32_t) override {
        ++Opened;
        return true;
    }
    void Close() override { ++Closed; }
    bool HasFormat(int32_t format) const override { return Data.count(format) != 0; }
    bool GetData(int32_t format, std::string& out) const override {
        // The request is noted before the lookup, so formats that are not on the clipboard are
        // recorded too.
        Asked.push_back(format);
        auto it = Data.find(format);
        // For a missing format, out keeps whatever the caller had in it.
        if (it == Data.end()) return false;
        out = it->second;
        return true;
    }
    TPasteContentKind ContentKind() const override {
        // RTF goes before text when both are present, here and in BestFormat.
        if (HasFormat(pfRtf)) return pkRtf;
        return HasFormat(pfUnicodeText) ? pkText : pkNothing;
    }
    int32_t BestFormat() const override { return HasFormat(pfRtf) ? pfRtf : BestTextFormat(); }
    int32_t BestTextFormat() const override {
        // Without Unicode text the answer is pfAuto, even if RTF is there.
        return HasFormat(pfUnicodeText) ? pfUnicodeText : pfAuto;
    }

    std::map<int32_t, std::string> Data;
    mutable std::vector<int32_t> Asked;
    int32_t Opened = 0, Closed = 0;
};

class PasteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPasteCommands(manager);
        SetPasteClipboard(&clipboard);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        // The clipboard is a fixture member and the chooser is set by single tests, so both are
        // unhooked before the next test.
        SetPasteClipboard(nullptr);
        SetPasteSpecialChooser(nullptr);
    }
    std::string Text() const { return std::string(doc.GetParagraph(0)->Companion.View()); }

    TCommandManager manager;
    TDoc doc;
    TFakeClipboard clipboard;
    TRecordingEditorHost host;
};

TEST_F(PasteCommandsTest, EveryPasteCommandHasItsHandler) {
    for (int32_t id : {3360, 3380, 3381, 3382, 3383, 3384, 3400})
        EXPECT_TRUE(manager.HasHandler(id)) << id;
}

TEST_F(PasteCommandsTest, PasteInsertsTheClipboardAndClosesIt) {
    clipboard.Data[pfRtf] = "{\\rtf1\\ansi pasted}";
    clipboard.Data[pfUnicodeText] = "plain";
    ASSERT_TRUE(manager.Execute(3360));
    // Both formats are offered, and the plain paste takes the RTF one.
    EXPECT_EQ(Text().substr(0, 6), "pasted");
    EXPECT_EQ(clipboard.Opened, clipboard.Closed);
}

TEST_F(PasteCommandsTest, PastingCountsAsEditingTime) {
    clipboard.Data[pfUnicodeText] = "plain";
    ASSERT_EQ(doc.EditingTime, 0.0);
    ASSERT_TRUE(manager.Execute(3360));
    // EditingTime is in milliseconds: one second is 1000.
    EXPECT_GE(doc.EditingTime, 1000.0) << "the first tick of a document counts a second";
}

TEST_F(PasteCommandsTest, PasteSpecialTakesTheChosenFormat) {
    clipboard.Data[pfRtf] = "{\\rtf1\\ansi pasted}";
    clipboard.Data[pfUnicodeText] = "plain";
    SetPasteSpecialChooser([](int32_t& code) {
        // The choice overrides the usual preference: RTF is also on the clipboard, yet the last
        // format asked for must be the Unicode text.
        code = 13; // Unicode text
        return true;
    });
    ASSERT_TRUE(manager.Execute(3400));
    EXPECT_EQ(Text().substr(0, 5), "plain");
    ASSERT_FALSE(clipboard.Asked.empty());
    EXPECT_EQ(clipboard.Asked.back(), pfUnicodeText);
}

TEST_F(PasteCommandsTest, ACancelledPasteSpecialPastesNothing) {
    clipboard.Data[pfUnicodeText] = "plain";
    SetPasteSpecialChooser([](int32_t&) { return false; });
    const std::string before = Text();
    manager.Execute(3400);
    EXPECT_EQ(Text(), before);
    // A cancelled dialog ends the command before the clipboard is opened at all, so there is
    // nothing to close either.
    EXPECT_EQ(clipboard.Opened, 0);
}

} // namespace
} // namespace vel
