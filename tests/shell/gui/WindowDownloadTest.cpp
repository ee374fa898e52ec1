// A download on a worker while the window's events go on, and Esc stopping it.

#include "shell/gui/WindowDownload.h"

#include "platform/net/Download.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/DownloadTestServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Serves files from a scratch folder through a local web server, so the downloads need no outside
// network. The certificate is made first because both the server and the downloading side depend
// on it.
class WindowDownload : public ::testing::Test {
protected:
    void SetUp() override {
        certificate_ =
            test::MakeTestCertificate(home_.Root, "localhost", "DNS:localhost,IP:127.0.0.1");
        ASSERT_FALSE(certificate_.Cert.empty());
        fs::create_directories(home_.Root + "served");
        std::ofstream(home_.Root + "served/file.bin", std::ios::binary) << std::string(200000, 'f');
        // Without this the download would have no reason to accept a certificate made just for the
        // test.
        SetDownloadCertificateAuthority(certificate_.Cert);
        server_ = std::make_unique<test::TTestWebServer>(home_.Root + "served", certificate_);
        ASSERT_GT(server_->Port(), 0);
    }
    void TearDown() override {
        // The server is stopped while its folder still exists, since home_ is destroyed after
        // TearDown. The authority is set outside the fixture and has to be cleared by hand.
        server_.reset();
        SetDownloadCertificateAuthority({});
    }
    TDownloadRequest Request(const std::string& path) const {
        TDownloadRequest request;
        request.Url = server_->Url(path);
        request.LocalFile = home_.Root + "target.bin";
        // 1 << 30 bytes is far above the 200000 served, so the size limit plays no part here.
        request.MaxBytes = int64_t{1} << 30;
        return request;
    }

    test::TScratchHome home_;
    test::TTestCertificate certificate_;
    std::unique_ptr<test::TTestWebServer> server_;
};

TEST_F(WindowDownload, TheWindowsEventsGoOnMeanwhile) {
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer timer;
    // A timer with interval 0 fires whenever an event loop runs. Nothing else in this test runs
    // one between start and stop, so a tick proves that events were handled during the download.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] { ++ticks; });
    timer.start();
    const TDownloadResult result = DownloadWhileWindowGoesOn(Request("file.bin"));
    timer.stop();
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(fs::file_size(home_.Root + "target.bin"), 200000u);
    EXPECT_GT(ticks, 0);
}

TEST_F(WindowDownload, EscStopsASlowDownload) {
    QWidget window;
    window.show();
    int percentSeen = -1;
    // Esc arrives once the slow body has started to trickle in.
    QTimer esc;
    esc.setInterval(20);
    QObject::connect(&esc, &QTimer::timeout, &window, [&] {
        // -1 means that no progress has been reported yet; 0 percent already counts as started.
        // From then on Esc is sent again at each tick until the download returns.
        if (percentSeen < 0) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
    });
    esc.start();
    const TDownloadResult result =
        DownloadWhileWindowGoesOn(Request("slow"), [&](int32_t percent) { percentSeen = percent; });
    esc.stop();
    EXPECT_EQ(result.Error, TDownloadError::Cancelled);
    // A cancelled download must not leave a partial file under the target name.
    EXPECT_FALSE(fs::exists(home_.Root + "target.bin"));
    EXPECT_GE(percentSeen, 0);
}

} // namespace
} // namespace vel
