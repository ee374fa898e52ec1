#include "platform/net/Download.h"

#include "tests/platform/DownloadTestServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Fills the data with a pattern that shows shifted or repeated blocks. The term i * 7 alone would
// repeat every 256 bytes; i / 251 breaks that, so with seed 'a' byte 0 is 'a' and byte 256 is 'b'.
// The same size and seed give the same bytes again, and two different seeds differ at every
// position.
std::string DownloadTestBytes(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i * 7 + i / 251);
    return data;
}

// Gives an empty string for a missing file as well as for an empty one, so a test that expects an
// empty file must check separately that it exists.
std::string ReadDownloaded(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// One scratch folder with certificates for the whole program; each test has its own
// servers and files below it.
class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "veldlXXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, which is why it gets the string's own
        // buffer. The closing slash matters because file names are appended to the folder without
        // a separator.
        Certificates = std::string(mkdtemp(pattern.data())) + "/";
        Local = test::MakeTestCertificate(Certificates, "localhost", "DNS:localhost,IP:127.0.0.1");
        Other = test::MakeTestCertificate(Certificates, "other", "DNS:other.example");
    }
    static void TearDownTestSuite() { fs::remove_all(Certificates); }

    void SetUp() override {
        // MakeTestCertificate returns empty paths when the openssl command fails, and a server
        // given an empty certificate would speak plain http. A fatal failure here keeps the test
        // body from running.
        ASSERT_FALSE(Local.Cert.empty()) << "openssl could not make a certificate";
        std::string pattern = (fs::temp_directory_path() / "veldlXXXXXX").string();
        Root = std::string(mkdtemp(pattern.data())) + "/";
        fs::create_directories(Root + "served");
        SetDownloadCertificateAuthority(Local.Cert);
    }
    void TearDown() override {
        // The authority is set through a free function and not per request, so it would outlive
        // this test if it were not cleared.
        SetDownloadCertificateAuthority({});
        fs::remove_all(Root);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the next request. An existing file of that name is replaced, which the resume test
    // uses to change a file between two attempts.
    void Serve(const std::string& name, const std::string& data) {
        std::ofstream(Root + "served/" + name, std::ios::binary) << data;
    }
    // The limit of 1 << 20 is 1048576 bytes, above the largest file served here (400000). Hash and
    // AskRetry stay at their defaults, and tests that need them set them afterwards.
    TDownloadRequest Request(const std::string& url, const std::string& target = "target.bin") {
        TDownloadRequest request;
        request.Url = url;
        request.LocalFile = Root + target;
        request.MaxBytes = 1 << 20;
        return request;
    }
    // Looks only for the leftover part file; whether the target itself exists or has the right
    // content is checked by the tests.
    bool OnlyTargetBeside(const std::string& target = "target.bin") {
        return !fs::exists(Root + target + ".part");
    }

    static inline std::string Certificates;
    static inline test::TTestCertificate Local;
    static inline test::TTestCertificate Other;
    std::string Root;
};

TEST_F(Download, WholeAndEmptyFilesArriveAndReplaceTheTarget) {
    test::TTestWebServer server(Root + "served", Local);
    ASSERT_GT(server.Port(), 0);
    const std::string data = DownloadTestBytes(300000, 'a');
    Serve("whole.bin", data);
    Serve("empty.bin", "");
    // Old content that differs from the served data shows that the download replaces an existing
    // target.
    std::ofstream(Root + "target.bin") << "the old file";

    TDownloadRequest request = Request(server.Url("whole.bin"));
    request.Sha256 = FileSha256(Root + "served/whole.bin");
    TDownloadHandover handover;
    TDownloadResult result = HttpDownload(request, &handover);
    ASSERT_TRUE(result.Ok()) << result.Detail;
    EXPECT_EQ(result.Bytes, 300000);
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), data);
    EXPECT_EQ(handover.Received(), 300000);
    EXPECT_EQ(handover.Total(), 300000);
    EXPECT_TRUE(OnlyTargetBeside());

    result = HttpDownload(Request(server.Url("empty.bin"), "empty.bin"));
    ASSERT_TRUE(result.Ok()) << result.Detail;
    EXPECT_TRUE(fs::exists(Root + "empty.bin"));
    EXPECT_EQ(fs::file_size(Root + "empty.bin"), 0u);

    // The target now holds the data of the first download, so the last check shows that a 404 body
    // is not written over it.
    result = HttpDownload(Request(server.Url("missing.bin")));
    EXPECT_EQ(result.Error, TDownloadError::HttpStatus);
    EXPECT_EQ(result.Status, 404);
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), data);
}

// Each failure keeps the old target whole and leaves no part file.
TEST_F(Download, RefusedAndFailedDownloadsKeepTheOldTarget) {
    test::TTestWebServer tls(Root + "served", Local);
    test::TTestWebServer plain(Root + "served", {});
    test::TTestWebServer otherHost(Root + "served", Other);
    ASSERT_TRUE(tls.Port() > 0 && plain.Port() > 0 && otherHost.Port() > 0);
    Serve("file.bin", DownloadTestBytes(5000, 'f'));
    Serve("big.bin", DownloadTestBytes(5000, 'b'));

    struct TCase {
        const char* Name;
        std::string Url;
        std::string Sha256;
        int64_t MaxBytes;
        TDownloadError Error;
    };
    // The size cases lie on both sides of the limit: big.bin has 5000 bytes against a limit of
    // 4999, so one byte too many is enough, while the endless response has to be stopped by the
    // limit itself. The redirect case starts on https and must still fail once it is sent to plain
    // http.
    const TCase cases[] = {
        {"plain http", plain.Url("file.bin", false), "", 1 << 20, TDownloadError::NotHttps},
        {"redirect to http", tls.Url("redirect?to=" + plain.Url("file.bin", false)), "", 1 << 20,
         TDownloadError::NotHttps},
        {"wrong hash", tls.Url("file.bin"), std::string(64, '0'), 1 << 20,
         TDownloadError::HashMismatch},
        {"another host's certificate", otherHost.Url("file.bin"), "", 1 << 20,
         TDownloadError::Certificate},
        {"endless response", tls.Url("endless"), "", 1 << 20, TDownloadError::TooLarge},
        {"larger than the caller takes", tls.Url("big.bin"), "", 4999, TDownloadError::TooLarge},
        {"a part of the file for the whole", tls.Url("partial"), "", 1 << 20,
         TDownloadError::HttpStatus},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew for each case, so a case that damages the target cannot make the following
        // ones fail too.
        std::ofstream(Root + "target.bin") << "the old file";
        TDownloadRequest request = Request(c.Url);
        request.Sha256 = c.Sha256;
        request.MaxBytes = c.MaxBytes;
        const TDownloadResult result = HttpDownload(request);
        EXPECT_EQ(result.Error, c.Error) << result.Detail;
        EXPECT_EQ(ReadDownloaded(Root + "target.bin"), "the old file");
        EXPECT_TRUE(OnlyTargetBeside());
    }
    // A redirect that stays on https is followed.
    const TDownloadResult followed =
        HttpDownload(Request(tls.Url("redirect?to=" + tls.Url("file.bin"))));
    EXPECT_TRUE(followed.Ok()) << followed.Detail;
}

// The connection breaks after 200000 of 400000 bytes, and the second attempt must fetch only the
// remainder. The hash and the final comparison cover both pieces joined together, so a gap or an
// overlap at the seam would show.
TEST_F(Download, DroppedConnectionResumesByteForByte) {
    test::TTestWebServer server(Root + "served", Local);
    const std::string data = DownloadTestBytes(400000, 'd');
    Serve("drop-a.bin", data);
    TDownloadRequest request = Request(server.Url("drop-a.bin"));
    request.Sha256 = FileSha256(Root + "served/drop-a.bin");
    std::vector<TDownloadError> asked;
    // Stays at -1 if the question is never asked, which no file size can equal.
    int64_t keptAtQuestion = -1;
    request.AskRetry = [&](TDownloadError error) {
        asked.push_back(error);
        // Needs the part file to exist with its bytes written out while the question is open,
        // since file_size throws for a missing file.
        keptAtQuestion = static_cast<int64_t>(fs::file_size(Root + "target.bin.part"));
        return true;
    };
    const TDownloadResult result = HttpDownload(request);
    ASSERT_TRUE(result.Ok()) << result.Detail;
    // Exactly one entry means that the second attempt ran to the end without another question.
    EXPECT_EQ(asked, std::vector<TDownloadError>{TDownloadError::ConnectionLost});
    EXPECT_EQ(keptAtQuestion, 200000);
    EXPECT_EQ(result.Status, 206); // the rest came as a range
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), data);
}

// Swaps the file while the question is open, between the lost connection and the next attempt. The
// size cannot give the change away, and no hash is set, so joining old and new bytes would show up
// only in the last comparison.
TEST_F(Download, FileChangedBeforeTheResumeStartsAgain) {
    test::TTestWebServer server(Root + "served", Local);
    Serve("drop-b.bin", DownloadTestBytes(400000, 'o'));
    const std::string changed = DownloadTestBytes(400000, 'n'); // same size, other bytes
    TDownloadRequest request = Request(server.Url("drop-b.bin"));
    request.AskRetry = [&](TDownloadError) {
        Serve("drop-b.bin", changed);
        return true;
    };
    const TDownloadResult result = HttpDownload(request);
    ASSERT_TRUE(result.Ok()) << result.Detail;
    // Status 200 instead of 206 shows that the whole file was sent again and not a range.
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), changed);
}

// There is no target beforehand, so this also shows that half a file never appears under the
// target's name.
TEST_F(Download, GivingUpAfterALostConnectionDeletesThePart) {
    test::TTestWebServer server(Root + "served", Local);
    Serve("drop-c.bin", DownloadTestBytes(100000, 'g'));
    TDownloadRequest request = Request(server.Url("drop-c.bin"));
    request.AskRetry = [](TDownloadError) { return false; };
    EXPECT_EQ(HttpDownload(request).Error, TDownloadError::ConnectionLost);
    EXPECT_FALSE(fs::exists(Root + "target.bin"));
    EXPECT_TRUE(OnlyTargetBeside());
}

TEST_F(Download, WorkerAsksThroughItsHandover) {
    test::TTestWebServer server(Root + "served", Local);
    const std::string data = DownloadTestBytes(100000, 'w');
    Serve("drop-w.bin", data);
    TDownloadWorker worker(Request(server.Url("drop-w.bin")));
    worker.Start();
    // Waiting for Finished as well lets a download that ends without asking fail the next
    // assertion instead of blocking the test.
    worker.Handover().WaitUntil(
        [](const TDownloadHandover& h) { return h.PendingQuestion().has_value() || h.Finished(); });
    ASSERT_EQ(worker.Handover().PendingQuestion(), TDownloadError::ConnectionLost);
    // The answer has to come before Wait, because the worker cannot finish while its question is
    // open.
    worker.Handover().Answer(true);
    const TDownloadResult result = worker.Wait();
    ASSERT_TRUE(result.Ok()) << result.Detail;
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), data);
}

TEST_F(Download, CancelStopsASlowServer) {
    test::TTestWebServer server(Root + "served", Local);
    std::ofstream(Root + "target.bin") << "the old file";
    TDownloadRequest request = Request(server.Url("slow"));
    // The slow response announces 1 << 30 bytes, which the default limit would refuse as too large
    // before there was anything to cancel. The int64_t is needed because 1 << 31 does not fit an
    // int.
    request.MaxBytes = int64_t{1} << 31;
    TDownloadWorker worker(request);
    worker.Start();
    // Cancelling only after the first bytes arrive makes sure that a running transfer is stopped,
    // and by then the total is known.
    worker.Handover().WaitUntil([](const TDownloadHandover& h) { return h.Received() > 0; });
    EXPECT_EQ(worker.Handover().Total(), int64_t{1} << 30);
    worker.Handover().Cancel();
    const TDownloadResult result = worker.Wait();
    EXPECT_EQ(result.Error, TDownloadError::Cancelled);
    EXPECT_EQ(ReadDownloaded(Root + "target.bin"), "the old file");
    EXPECT_TRUE(OnlyTargetBeside());
}

TEST_F(Download, NoServerCannotConnect) {
    int port = 0;
    {
        // Borrows a port that was just in use: the destructor stops the server and waits for its
        // process, so nothing listens there when the download starts.
        test::TTestWebServer gone(Root + "served", Local);
        port = gone.Port();
    }
    TDownloadRequest request = Request("https://127.0.0.1:" + std::to_string(port) + "/x");
    int asked = 0;
    request.AskRetry = [&](TDownloadError error) {
        EXPECT_EQ(error, TDownloadError::CannotConnect);
        // Agrees to one retry and then gives up: the first call compares 1 < 2, the second 2 < 2.
        // The final count of 2 shows that a retry which fails in the same way asks again.
        return ++asked < 2;
    };
    EXPECT_EQ(HttpDownload(request).Error, TDownloadError::CannotConnect);
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace vel
