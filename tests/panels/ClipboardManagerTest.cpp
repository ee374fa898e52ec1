// The clipboard manager over a fake system clipboard: content kinds, best formats, the fallback
// table, change capture, opening a busy clipboard, the HTML source address and header, and the
// check at exit.

#include "panels/ClipboardManager.h"

#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace vel {
namespace {

// A clipboard another program may hold for a number of attempts, on a clock that moves only
// when the manager pauses.
class TFakeClipboard : public TMemoryClipboard {
public:
    bool TryOpen() override {
        ++Attempts;
        return BusyAttempts < 0 ? false : Attempts > BusyAttempts;
    }
    int64_t NowMs() const override { return Clock; }
    void Pause(int32_t ms) override {
        EXPECT_GT(ms, 0); // never a busy spin
        Clock += ms;
        ++Pauses;
    }
    void Offer(std::vector<TClipItem> items) {
        Items = std::move(items);
        Owned = false;
    }

    int32_t BusyAttempts = 0; // -1: never free
    int32_t Attempts = 0;
    int32_t Pauses = 0;
    int64_t Clock = 1000;
};

std::string Str(std::string_view s) {
    return std::string(s);
}

TEST(ClipboardManager, ContentKindAndBestFormatFollowTheOfferedFormats) {
    struct Case {
        std::vector<std::string_view> formats;
        TClipContentKind kind;
        std::string_view best;
    } cases[] = {
        {{CF_UNICODETEXT, CF_RTF}, ckRtf, CF_RTF},
        {{CF_TEXT, CF_BITMAP}, ckPicture, CF_BITMAP}, // a picture wins over text
        {{CF_HDROP}, ckFileList, CF_HDROP},
        {{CF_TEXT, CF_UNICODETEXT}, ckText, CF_UNICODETEXT},
        {{CF_TEXT}, ckText, CF_TEXT},
        {{CF_ENHMETAFILE, CF_TEXT}, ckPicture, CF_ENHMETAFILE},
        {{CF_DIB}, ckPicture, CF_ENHMETAFILE}, // on the clipboard the metafile is asked for
        {{CF_HTML}, ckNothing, CF_ENHMETAFILE},
        {{CF_DRAGGED_LINK}, ckNothing, CF_ENHMETAFILE}, // a link counts only in a drag
        {{}, ckNothing, CF_ENHMETAFILE},
    };
    for (const Case& c : cases) {
        TFakeClipboard clip;
        std::vector<TClipItem> items;
        for (std::string_view f : c.formats)
            items.push_back({Str(f), "x"});
        clip.Offer(items);
        TClipboardManager manager(clip);
        ASSERT_TRUE(manager.Open(0));
        SCOPED_TRACE(c.formats.empty() ? "none" : Str(c.formats[0]));
        EXPECT_EQ(manager.GetContentKind(), c.kind);
        EXPECT_EQ(manager.GetBestFormat(), c.best);
        manager.Close();
    }
}

TEST(ClipboardManager, DraggedDataIsExaminedInsteadOfTheClipboard) {
    TFakeClipboard clip;
    clip.Offer({{Str(CF_RTF), "{\\rtf1 x}"}});
    TMemoryClipboard drag;
    drag.Items = {{Str(CF_DRAGGED_LINK), "https://example.org\nExample"}, {Str(CF_DIB), "BM"}};
    TClipboardManager manager(clip);
    manager.DraggedData = &drag;
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(clip.Attempts, 0); // the clipboard itself is not touched
    EXPECT_EQ(manager.GetContentKind(), ckText);
    EXPECT_EQ(manager.GetBestTextFormat(), CF_DRAGGED_LINK);
    EXPECT_FALSE(manager.HasFormat(CF_RTF));
    manager.Close();
    manager.DraggedData = nullptr;

    // A link record without data is dropped; the picture then decides, as a drag would.
    drag.Items[0].Data.clear();
    manager.DraggedData = &drag;
    ASSERT_TRUE(manager.Open(0));
    EXPECT_FALSE(manager.HasFormat(CF_DRAGGED_LINK));
    EXPECT_EQ(manager.GetContentKind(), ckPicture);
    EXPECT_EQ(manager.GetBestFormat(), CF_DIB);
    manager.Close();
}

TEST(ClipboardManager, TextFormatsWithoutDataAreSkippedAndTheFallbackTableIsWalked) {
    // A listed format that yields no data: the fake lists it but has no item for it.
    class TListedOnly : public TFakeClipboard {
        std::vector<std::string> Formats() const override {
            auto f = TFakeClipboard::Formats();
            f.insert(f.begin(), Str(CF_UNICODETEXT));
            return f;
        }
    } clip;
    clip.Offer({{Str(CF_HTML), "<p>x</p>"}, {Str(CF_RTF), "{\\rtf1 r}"}, {Str(CF_TEXT), "t"}});
    TClipboardManager manager(clip);
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(manager.GetBestTextFormat(), CF_TEXT);
    std::string format = Str(CF_BITMAP), data;
    ASSERT_TRUE(manager.GetDataAnyFormat(format, data));
    EXPECT_EQ(format, CF_TEXT); // the table's first entry that gives data
    EXPECT_EQ(data, "t");
    format = Str(CF_HTML);
    ASSERT_TRUE(manager.GetDataAnyFormat(format, data));
    EXPECT_EQ(format, CF_HTML);
    manager.Close();
}

TEST(ClipboardManager, TextLocaleTakesTheDefaultSublanguage) {
    for (auto [id, expected] : {std::pair{0x0009, 0x0409}, {0x0419, 0x0419}}) {
        TFakeClipboard clip;
        std::string bytes = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 0, 0};
        clip.Offer({{Str(CF_TEXT), "x"}, {Str(CF_LOCALE), bytes}});
        TClipboardManager manager(clip);
        ASSERT_TRUE(manager.Open(0));
        EXPECT_EQ(manager.GetTextLocale(), expected);
    }
    TFakeClipboard clip;
    clip.Offer({{Str(CF_TEXT), "x"}});
    TClipboardManager manager(clip);
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(manager.GetTextLocale(), 0);
}

TEST(ClipboardManager, OpeningABusyClipboardRetriesWithPausesUntilTheTimeout) {
    TFakeClipboard clip;
    clip.BusyAttempts = -1;
    TClipboardManager manager(clip);
    EXPECT_FALSE(manager.Open(0));
    EXPECT_EQ(clip.Attempts, 1);
    EXPECT_EQ(clip.Pauses, 0);

    clip.Attempts = 0;
    EXPECT_FALSE(manager.Open(10000));
    EXPECT_GE(clip.Clock - 1000, 10000);
    EXPECT_LT(clip.Clock - 1000, 10100); // bounded by the timeout, not far past it
    EXPECT_GT(clip.Attempts, 2);
    EXPECT_FALSE(manager.IsOpen());

    // Freed by the other program after a few attempts: the open succeeds.
    clip.BusyAttempts = 3;
    clip.Attempts = 0;
    clip.Offer({{Str(CF_TEXT), "x"}});
    EXPECT_TRUE(manager.Open(10000));
    EXPECT_EQ(clip.Attempts, 4);
    EXPECT_TRUE(manager.HasFormat(CF_TEXT));
}

TEST(ClipboardManager, CaptureReportsChangesOfContentAndFormat) {
    TFakeClipboard clip;
    TClipboardManager manager(clip);
    auto capture = [&](std::vector<TClipItem> items) {
        clip.Offer(std::move(items));
        EXPECT_TRUE(manager.Open(0));
        const bool changed = manager.CaptureContent();
        manager.Close();
        return changed;
    };
    EXPECT_TRUE(capture({{Str(CF_UNICODETEXT), "hello"}}));
    EXPECT_FALSE(capture({{Str(CF_UNICODETEXT), "hello"}}));
    EXPECT_FALSE(capture({{Str(CF_UNICODETEXT), std::string("hello\0junk", 10)}}));
    EXPECT_TRUE(capture({{Str(CF_TEXT), "hello"}})); // same text, other format
    EXPECT_TRUE(capture({{Str(CF_TEXT), "hello!"}}));
    EXPECT_TRUE(capture({{Str(CF_HDROP), "file:///a"}}));
    EXPECT_TRUE(capture({{Str(CF_HDROP), "file:///a"}})); // a file list always counts
    EXPECT_TRUE(capture({}));
    EXPECT_FALSE(capture({}));
}

TEST(ClipboardManager, HtmlSourceUrl) {
    struct Case {
        std::string_view html, url;
    } cases[] = {
        {"Version:0.9\r\nSourceURL:http://a.b/my page.htm\r\n<html>", "http://a.b/my page.htm"},
        {"SourceURL:   http://x.y/  \r\n", "http://x.y/"},
        {"SourceURL:[http://x.y/]\r\n", ""},
        {"SourceURL:http://x.y/a|b", "http://x.y/a"},
        {"<html>no label</html>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractHtmlSourceUrl(c.html), c.url) << c.html;

    TFakeClipboard clip;
    clip.Offer({{Str(CF_HTML), "SourceURL:http://s/\r\n<p>"}});
    TClipboardManager manager(clip);
    manager.SourceUrl = "old";
    ASSERT_TRUE(manager.Open(0));
    manager.ReadHTMLSource();
    EXPECT_EQ(manager.SourceUrl, "http://s/");
    EXPECT_EQ(manager.RawHtml, "SourceURL:http://s/\r\n<p>");
    manager.Close();
    clip.Offer({{Str(CF_TEXT), "x"}});
    ASSERT_TRUE(manager.Open(0));
    manager.ReadHTMLSource();
    EXPECT_EQ(manager.SourceUrl, "");
    EXPECT_EQ(manager.RawHtml, "SourceURL:http://s/\r\n<p>"); // kept until a paste clears it
}

// The offsets of a header: StartHTML, EndHTML, StartFragment, EndFragment.
std::vector<long> HeaderOffsets(const std::string& block) {
    std::vector<long> out;
    for (const char* key : {"StartHTML:", "EndHTML:", "StartFragment:", "EndFragment:"}) {
        const size_t at = block.find(key);
        out.push_back(at == std::string::npos ? -1 : std::stol(block.substr(at + strlen(key), 10)));
    }
    return out;
}

TEST(ClipboardManager, HtmlBlockHeaderFramesTheFragment) {
    const std::string html = "<html><body>\r\n<!--StartFragment-->\r\n<b>bold</b>\r\n"
                             "<!--EndFragment-->\r\n</body></html>";
    const std::string block = MakeHtmlClipboardBlock(html);
    const auto o = HeaderOffsets(block);
    EXPECT_EQ(o[0], 105);
    EXPECT_EQ(block.substr(0, 105).find("<"), std::string::npos);
    EXPECT_EQ(o[1], 105 + static_cast<long>(html.size()));
    EXPECT_EQ(block.substr(o[2], o[3] - o[2]), "<b>bold</b>");
    EXPECT_EQ(block.substr(105), html);

    // Without the markers the fragment is the whole page: no end before its start.
    const auto m = HeaderOffsets(MakeHtmlClipboardBlock("<p>x</p>"));
    EXPECT_EQ(m, (std::vector<long>{105, 113, 105, 113}));
    EXPECT_EQ(MakeHtmlClipboardBlock(""), "");
}

TEST(ClipboardManager, SetTextReplacesTheClipboardOnlyWhileOpen) {
    TFakeClipboard clip;
    clip.Offer({{Str(CF_RTF), "r"}});
    TClipboardManager manager(clip);
    EXPECT_FALSE(manager.SetText("closed")); // the caller has not opened it
    ASSERT_TRUE(manager.Open(0));
    EXPECT_TRUE(manager.SetText(""));
    EXPECT_EQ(clip.Items.size(), 1u); // an empty text leaves the clipboard as it was
    EXPECT_TRUE(manager.SetText("Grüße"));
    manager.Close();
    ASSERT_EQ(clip.Items.size(), 1u);
    EXPECT_EQ(clip.Items[0].Format, CF_TEXT);
    EXPECT_EQ(clip.Items[0].Data, "Grüße");
    EXPECT_TRUE(clip.OwnedByProgram());
}

TEST(ClipboardManager, ExitAfterCopyingFromAnEncryptedDocumentAsks) {
    TRecordingMessageBox& box = DefaultMessageBox();
    struct Case {
        uint16_t answer;
        bool exits;
        bool kept;
    } cases[] = {{mrCancel, false, true}, {mrNo, true, false}, {mrYes, true, true}};
    for (const Case& c : cases) {
        TFakeClipboard clip;
        clip.Items = {{Str(CF_TEXT), "secret"}};
        clip.Owned = true;
        TClipboardManager manager(clip);
        manager.LastCopySourceFormat = 4;
        box.Asked.clear();
        box.Answers = {c.answer};
        EXPECT_EQ(manager.CheckBeforeExit(), c.exits);
        ASSERT_EQ(box.Asked.size(), 1u);
        EXPECT_EQ(box.Asked[0].OptionalIndex, 12);
        EXPECT_EQ(clip.Items.empty(), !c.kept);
    }
    // Not asked when the last copy came from another format or the clipboard is another's.
    for (auto [format, owned] : {std::pair{0, true}, {4, false}}) {
        TFakeClipboard clip;
        clip.Items = {{Str(CF_TEXT), "x"}};
        clip.Owned = owned;
        TClipboardManager manager(clip);
        manager.LastCopySourceFormat = format;
        box.Asked.clear();
        EXPECT_TRUE(manager.CheckBeforeExit());
        EXPECT_TRUE(box.Asked.empty());
    }
    box.Answers.clear();
}

TEST(ClipboardManager, ExitRemovesTheHtmlFolderOnlyWhenEmpty) {
    TFakeClipboard clip;
    TClipboardManager manager(clip);
    ASSERT_FALSE(manager.HtmlTempFolder.empty());
    namespace fs = std::filesystem;
    // A folder of this test's own: the user's folder is shared with the other test programs
    // running beside it, whose exits remove it when they find it empty.
    manager.HtmlTempFolder = (fs::path(manager.HtmlTempFolder).parent_path().parent_path() /
                              ("VelHTMLClip-test-" + std::to_string(getpid())))
                                 .string() +
                             "/";
    const fs::path folder(manager.HtmlTempFolder);
    fs::create_directories(folder);
    {
        std::FILE* f = std::fopen((folder / "pic.png").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    EXPECT_TRUE(manager.CheckBeforeExit());
    EXPECT_TRUE(fs::exists(folder / "pic.png"));
    fs::remove(folder / "pic.png");
    EXPECT_TRUE(manager.CheckBeforeExit());
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ClipboardHistory, CaptionsComeFromTheTextOrAreNumbered) {
    int32_t counter = 0;
    EXPECT_EQ(ClipHistoryCaption(u"   Hello\r\nWorld", false, counter), "\"Hello\"");
    EXPECT_EQ(ClipHistoryCaption(u"one\ntwo", false, counter), "\"one\"");
    const std::u16string line(80, u'a');
    EXPECT_EQ(ClipHistoryCaption(line, false, counter), "\"" + std::string(75, 'a') + "...\"");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(ClipHistoryCaption(u"", true, counter), "Clip 1 (picture)");
    EXPECT_EQ(ClipHistoryCaption(u"    ", false, counter), "Clip 2");
}

TEST(ClipboardHistory, KeepsTheNewestEntriesAndMovesAPastedOneToTheFront) {
    TFakeClipboard clip;
    TClipboardManager manager(clip);
    auto capture = [&](const std::string& text, int32_t size) {
        clip.Offer({{Str(CF_UNICODETEXT), text}});
        ASSERT_TRUE(manager.Open(0));
        manager.AddHistoryItem(size);
        manager.Close();
    };
    capture("never kept", 0);
    EXPECT_TRUE(manager.History.empty());
    for (const char* text : {"first", "second", "third", "fourth"})
        capture(text, 3);
    ASSERT_EQ(manager.History.size(), 3u);
    EXPECT_EQ(manager.History[0]->Caption, "\"fourth\"");
    EXPECT_EQ(manager.History[2]->Caption, "\"second\"");
    const std::string dropped = manager.History[2]->FileName;

    // The second entry is what the paste sees while it runs; then it leads the list.
    std::string seen;
    ASSERT_TRUE(manager.PasteHistoryItem(1, [&] {
        std::string data;
        EXPECT_NE(manager.PastingHistoryItem, nullptr);
        if (manager.PastingHistoryItem) manager.PastingHistoryItem->LoadData(data);
        seen = data;
        return true;
    }));
    EXPECT_EQ(seen, "third");
    EXPECT_EQ(manager.PastingHistoryItem, nullptr);
    EXPECT_EQ(manager.History[0]->Caption, "\"third\"");
    EXPECT_EQ(manager.History[1]->Caption, "\"fourth\"");
    EXPECT_FALSE(manager.PasteHistoryItem(3, [] { return true; }));

    // A dropped entry takes its file with it.
    EXPECT_TRUE(std::filesystem::exists(dropped));
    manager.TrimHistory(2);
    EXPECT_FALSE(std::filesystem::exists(dropped));
}

} // namespace
} // namespace vel
