// Pictures that a document links from the web are fetched over https from a local server
// when the user lets the program download them; plain http links stay fields. A document
// shown at once opens with placeholders and takes the pictures as they arrive; a load that
// waits for them, and one shown at once, both stop at their deadline. A picture copied from
// a web page is pasted as the picture the page names, read from its file or fetched.

#include "engine/layout/DocView.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/Perform.h"
#include "engine/readers/PictureDownloads.h"
#include "platform/net/Download.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/PngBytes.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/platform/DownloadTestServer.h"
#include "ui/Bitmap.h"

using namespace vel;
using namespace vel::test;

namespace {

class LinkedPictureDownload : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        certificates_ = (folder_ / "certs").string() + "/";
        served_ = (folder_ / "served").string();
        std::filesystem::create_directories(certificates_);
        std::filesystem::create_directories(served_);
        local_ = MakeTestCertificate(certificates_, "localhost", "DNS:localhost,IP:127.0.0.1");
        ASSERT_FALSE(local_.Cert.empty());
        std::filesystem::copy_file(SamplePicturePath(), served_ + "/p.png");
        SetDownloadCertificateAuthority(local_.Cert);
        Options().LoadSave.LoadSaveFlags |= 0x200; // download pictures from the web
    }
    void TearDown() override {
        SetPictureDownloadClock({});
        SetDownloadCertificateAuthority({});
        LoadTest::TearDown();
    }

    static std::string Link(const std::string& target, const std::string& result = "placeholder") {
        return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + target + "\" \\\\d}{\\fldrslt " +
               result + "}}\\par ";
    }
    std::unique_ptr<TDoc> Open(const std::string& body, bool shownAtOnce) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = Write("web.rtf", "{\\rtf1\\ansi " + body + "}");
        options.Format = dfRTF;
        options.ShownAtOnce = shownAtOnce;
        EXPECT_TRUE(doc->Load(options)) << Asked();
        return doc;
    }
    static int32_t LinkFields(const TDoc& doc) {
        int32_t fields = 0;
        for (const auto& f : doc.Fields)
            if (f->Kind == fkField && f->Type == ftIncludePicture) ++fields;
        return fields;
    }
    static int32_t Awaiting(const TDoc& doc) {
        int32_t awaiting = 0;
        for (const auto& o : doc.Objects)
            awaiting += o->AwaitingDownload;
        return awaiting;
    }
    // Blocks until a download of the shown document ended, then polls before its deadline.
    static bool PollAfterAnEnd(TDoc& doc) {
        TPictureDownloads* set = PictureDownloadsOf(doc);
        if (!set) return false;
        set->WaitUntilEnded(PictureDownloadClock, true);
        return PollPictureDownloads(doc, set->Deadline() - 1);
    }
    // A PNG of the size in pixels, served under the name.
    void ServePicture(const std::string& name, uint32_t width, uint32_t height) {
        std::ofstream(served_ + "/" + name, std::ios::binary) << SmallPng(width, height);
    }

    std::string certificates_, served_;
    TTestCertificate local_;
};

TEST_F(LinkedPictureDownload, HttpsPicturesArriveAndPlainOnesStayLinks) {
    TTestWebServer tls(served_, local_);
    TTestWebServer plain(served_, {});
    ASSERT_TRUE(tls.Port() > 0 && plain.Port() > 0);
    auto doc = Open(Link(tls.Url("p.png")) + Link(plain.Url("p.png", false)) +
                        Link(tls.Url("missing.png")),
                    false);
    EXPECT_FALSE(PictureDownloadsPending(*doc));
    EXPECT_EQ(doc->Objects.size(), 1u);
    EXPECT_EQ(LinkFields(*doc), 2);
    EXPECT_EQ(Awaiting(*doc), 0);
    // The failed link keeps the result the file gave it.
    EXPECT_EQ(std::string(doc->GetParagraph(2)->Companion.View()).substr(0, 11), "placeholder");
}

TEST_F(LinkedPictureDownload, AShownDocumentOpensAtOnceAndTakesItsPicturesAsTheyArrive) {
    TTestWebServer tls(served_, local_);
    test::TSilentServer silent;
    ASSERT_TRUE(tls.Port() > 0 && silent.Port() > 0);
    // The same address twice is fetched once; the silent server never finishes its
    // handshake, which used to hold the load for the connection timeout.
    auto doc = Open(
        Link(tls.Url("p.png")) + Link(silent.Url("never.png")) + Link(tls.Url("p.png"), ""), true);
    ASSERT_TRUE(PictureDownloadsPending(*doc));
    EXPECT_EQ(Awaiting(*doc), 3);
    EXPECT_EQ(LinkFields(*doc), 3);
    EXPECT_EQ(PictureDownloadMessage(*doc).rfind("Retrieving \"127.0.0.1:", 0), 0u)
        << PictureDownloadMessage(*doc);

    EXPECT_TRUE(PollAfterAnEnd(*doc));
    // Both fields of the address that answered hold its picture, unlinked as loading
    // unlinks them; no undo step, no change to save.
    EXPECT_EQ(Awaiting(*doc), 1);
    EXPECT_EQ(LinkFields(*doc), 1);
    EXPECT_TRUE(doc->UndoList.empty());
    EXPECT_FALSE(doc->Modified);
    int32_t pictures = 0;
    for (const auto& o : doc->Objects)
        if (!o->AwaitingDownload && o->Params.GoalWidth == 24 * 15) ++pictures; // 24 px
    EXPECT_EQ(pictures, 2);

    // At the deadline the silent one stops, and its field has the text the file gave it.
    TPictureDownloads* set = PictureDownloadsOf(*doc);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(PollPictureDownloads(*doc, set->Deadline()));
    EXPECT_FALSE(PictureDownloadsPending(*doc));
    EXPECT_EQ(PictureDownloadMessage(*doc), "");
    EXPECT_EQ(Awaiting(*doc), 0);
    EXPECT_EQ(doc->Objects.size(), 2u);
    EXPECT_EQ(std::string(doc->GetParagraph(1)->Companion.View()).substr(0, 11), "placeholder");
}

TEST_F(LinkedPictureDownload, ArrivingPicturesLayThePagesOutAgainAndPaintThem) {
    ServePicture("tall.png", 300, 600); // 6.25 inches tall
    TTestWebServer tls(served_, local_);
    ASSERT_TRUE(tls.Port() > 0);
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += "Line of text.\\par ";
    auto doc = Open(body + Link(tls.Url("tall.png"), ""), true);
    TRecordingDocView view(1000, 800);
    doc->View = &view;
    doc->SetFlag(flNoWindowYet, false);
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 1u);
    view.Log.clear();

    EXPECT_FALSE(PollAfterAnEnd(*doc));
    doc->PaginateAll();
    EXPECT_EQ(doc->Pages.size(), 2u);
    const TPar& holder = *doc->GetParagraph(20);
    ASSERT_TRUE(holder.IsLaidOut());
    EXPECT_GE(holder.Lines.front()->HeightTwips, 600 * 15);
    EXPECT_TRUE(std::any_of(view.Log.begin(), view.Log.end(), [](const std::string& entry) {
        return entry.rfind("invalidate", 0) == 0;
    })) << "the view is painted again";
    doc->View = nullptr;
}

TEST_F(LinkedPictureDownload, APictureArrivingAfterAnEditKeepsItsFieldAndTheUndo) {
    TTestWebServer tls(served_, local_);
    ASSERT_TRUE(tls.Port() > 0);
    auto doc = Open("Text before.\\par " + Link(tls.Url("p.png")), true);
    doc->SetFlag(flHidden, false); // a window's document keeps undo
    TMemory typed;
    typed.AppendString("New ");
    int32_t flags = 0;
    ASSERT_EQ(doc->Perform(otTypeText, {&typed, &flags}), TPerformResult::Done);
    ASSERT_FALSE(doc->UndoList.empty());
    const bool modified = doc->Modified;

    EXPECT_FALSE(PollAfterAnEnd(*doc));
    // The placeholder became the picture in its place; the field stays around it, so that
    // no undo step meets text it does not know.
    EXPECT_EQ(LinkFields(*doc), 1);
    ASSERT_EQ(doc->Objects.size(), 1u);
    EXPECT_EQ(doc->Objects[0]->Params.GoalWidth, 24 * 15);
    EXPECT_EQ(doc->UndoList.size(), 1u);
    EXPECT_EQ(doc->Modified, modified);
    doc->Undo(false);
    EXPECT_EQ(std::string(doc->GetParagraph(0)->Companion.View()).substr(0, 4), "Text");
    EXPECT_EQ(doc->Objects[0]->Params.GoalWidth, 24 * 15);
}

TEST_F(LinkedPictureDownload, EscOrClosingTheDocumentStopsTheDownloads) {
    test::TSilentServer silent;
    ASSERT_TRUE(silent.Port() > 0);
    ASSERT_TRUE(JoinEndedPictureDownloads(5000));
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator{});
    };
    const auto before = threads();

    auto doc = Open(Link(silent.Url("a.png")) + Link(silent.Url("b.png")), true);
    ASSERT_TRUE(PictureDownloadsPending(*doc));
    EXPECT_GT(threads(), before);
    EXPECT_TRUE(CancelPictureDownloads(*doc));
    EXPECT_FALSE(PictureDownloadsPending(*doc));
    EXPECT_FALSE(CancelPictureDownloads(*doc));
    EXPECT_TRUE(doc->Objects.empty());
    EXPECT_EQ(LinkFields(*doc), 2);

    // A document closed while its pictures are on their way: the downloads stop at once and
    // their threads end (a stalled handshake would hold them for the connect timeout).
    auto closing = Open(Link(silent.Url("c.png")), true);
    ASSERT_TRUE(PictureDownloadsPending(*closing));
    closing.reset();
    EXPECT_TRUE(JoinEndedPictureDownloads(5000));
    EXPECT_EQ(threads(), before);
}

TEST_F(LinkedPictureDownload, ALoadThatWaitsStopsAtItsDeadline) {
    test::TSilentServer silent;
    ASSERT_TRUE(silent.Port() > 0);
    // The clock stands at the start while the deadline is set, then jumps past it.
    int64_t calls = 0;
    SetPictureDownloadClock([&] { return calls++ == 0 ? 0 : kPictureWaitDeadlineMs; });
    auto doc = Open(Link(silent.Url("never.png")), false);
    EXPECT_GE(calls, 2);
    EXPECT_FALSE(PictureDownloadsPending(*doc));
    EXPECT_TRUE(doc->Objects.empty());
    EXPECT_EQ(LinkFields(*doc), 1);
    EXPECT_EQ(std::string(doc->GetParagraph(0)->Companion.View()).substr(0, 11), "placeholder");
}

// What a browser puts on the clipboard for a copied picture: the HTML of the page's
// fragment and the picture as drawn (here 2 × 1 pixels).
class TWebPictureClipboard : public TPasteClipboard {
public:
    bool Open(int32_t) override { return true; }
    void Close() override {}
    bool HasFormat(int32_t format) const override { return format == pfHtml || format == pfBitmap; }
    bool GetData(int32_t format, std::string& out) const override {
        if (!HasFormat(format)) return false;
        out = format == pfHtml ? Html : SmallPng(2, 1);
        return true;
    }
    TPasteContentKind ContentKind() const override { return pkPicture; }
    int32_t BestFormat() const override { return pfBitmap; }
    int32_t BestTextFormat() const override { return pfAuto; }
    void ReadHtmlSource(std::string& html, std::string& sourceUrl) override {
        html = Html;
        sourceUrl = SourceUrl;
    }

    std::string Html, SourceUrl;
};

TEST_F(LinkedPictureDownload, APastedWebPictureIsTheOneThePageNames) {
    RegisterPictureFormats();
    TTestWebServer tls(served_, local_);
    TTestWebServer plain(served_, {});
    ASSERT_TRUE(tls.Port() > 0 && plain.Port() > 0);
    const std::string localFile = "file://" + served_ + "/p.png";
    constexpr int32_t fetched = 24 * 15, drawn = 2 * 15; // twips wide
    struct Case {
        std::string Link, Page;
        bool Download; // the option "Download images from the Web"
        bool Fetches;  // the status bar says the picture is retrieved
        int32_t Width;
    } cases[] = {
        {tls.Url("p.png"), "", true, true, fetched},
        {"p.png", tls.Url("gallery/../page.html"), true, true, fetched}, // relative to the page
        {tls.Url("p.png"), "", false, false, drawn},                     // the option is off
        {plain.Url("p.png", false), "", true, false, drawn},             // never plain http
        {tls.Url("missing.png"), "", true, true, drawn},                 // the download fails
        {localFile, "", false, false, fetched},
        {localFile, tls.Url("page.html"), true, false, drawn}, // a web page names no local file
    };
    TWebPictureClipboard clipboard;
    SetPasteClipboard(&clipboard);
    struct TRestore {
        ~TRestore() { SetPasteClipboard(nullptr); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link + " on " + c.Page);
        uint16_t& flags = Options().LoadSave.LoadSaveFlags;
        flags = static_cast<uint16_t>(c.Download ? flags | 0x200 : flags & ~0x200);
        clipboard.Html = "<html><body><!--StartFragment--><img alt=\"x\" src=\"" + c.Link +
                         "\" width=\"2\"><!--EndFragment--></body></html>";
        clipboard.SourceUrl = c.Page;
        TRecordingEditorHost host;
        auto doc = LoadMemory("{\\rtf1\\ansi Text\\par}", dfRTF);
        doc->SetFlag(flHidden, false);
        doc->SetCaret(0, 0);
        TPasteData request;
        EXPECT_EQ(doc->Perform(otPaste, {&request}), TPerformResult::Done);
        ASSERT_EQ(doc->Objects.size(), 1u);
        EXPECT_EQ(doc->Objects[0]->Params.GoalWidth, c.Width);
        EXPECT_EQ(std::any_of(host.StatusMessages.begin(), host.StatusMessages.end(),
                              [](const std::string& m) {
                                  return m.rfind("Retrieving \"127.0.0.1:", 0) == 0;
                              }),
                  c.Fetches);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(served_ + "/p.png")) << "the file read stays";
}

} // namespace
