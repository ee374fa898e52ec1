// Pictures that a document links from the web are fetched over https from a local server
// when the user lets the program download them; plain http links stay fields.

#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "platform/net/Download.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/platform/DownloadTestServer.h"

using namespace vel;
using namespace vel::test;

namespace {

using LinkedPictureDownload = LoadTest;

TEST_F(LinkedPictureDownload, HttpsPicturesArriveAndPlainOnesStayLinks) {
    const std::string certificates = (folder_ / "certs").string() + "/";
    const std::string served = (folder_ / "served").string();
    std::filesystem::create_directories(certificates);
    std::filesystem::create_directories(served);
    const TTestCertificate local =
        MakeTestCertificate(certificates, "localhost", "DNS:localhost,IP:127.0.0.1");
    ASSERT_FALSE(local.Cert.empty());
    std::filesystem::copy_file(SamplePicturePath(), served + "/p.png");
    TTestWebServer tls(served, local);
    TTestWebServer plain(served, {});
    ASSERT_TRUE(tls.Port() > 0 && plain.Port() > 0);
    SetDownloadCertificateAuthority(local.Cert);
    Options().LoadSave.LoadSaveFlags |= 0x200; // download pictures from the web

    auto link = [](const std::string& target) {
        return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + target +
               "\" \\\\d}{\\fldrslt placeholder}}\\par ";
    };
    const std::string rtf = "{\\rtf1\\ansi " + link(tls.Url("p.png")) +
                            link(plain.Url("p.png", false)) + link(tls.Url("missing.png")) + "}";
    const std::string path = Write("web.rtf", rtf);
    bool ok = false;
    auto doc = LoadFile(path, dfRTF, &ok);
    SetDownloadCertificateAuthority({});
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(doc->Objects.size(), 1u);
    int32_t fields = 0;
    for (const auto& f : doc->Fields)
        if (f->Kind == fkField && f->Type == ftIncludePicture) ++fields;
    EXPECT_EQ(fields, 2);
}

} // namespace
