#pragma once
// A large file served over https by the test server from a folder made for the run, with a
// certificate made for it that the downloads trust: what the download benchmarks fetch.

#include "platform/net/Download.h"
#include "tests/platform/DownloadTestServer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vel::bench {

struct TLocalDownloadFile {
    std::string Root; // the run's folder; the file is "served/big.bin" in it
    vel::test::TTestCertificate Certificate;
    std::string Sha256;
};

// Makes the folder (named after prefix), the certificate and a file of the given size, and
// has the downloads trust the certificate.
inline TLocalDownloadFile MakeLocalDownloadFile(const char* prefix, int64_t bytes) {
    namespace fs = std::filesystem;
    TLocalDownloadFile file;
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    file.Root = std::string(mkdtemp(pattern.data())) + "/";
    fs::create_directories(file.Root + "served");
    file.Certificate =
        vel::test::MakeTestCertificate(file.Root, "localhost", "DNS:localhost,IP:127.0.0.1");
    {
        std::ofstream out(file.Root + "served/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 7);
        for (int64_t written = 0; written < bytes; written += static_cast<int64_t>(block.size()))
            out << block;
    }
    file.Sha256 = vel::FileSha256(file.Root + "served/big.bin");
    vel::SetDownloadCertificateAuthority(file.Certificate.Cert);
    return file;
}

} // namespace vel::bench
