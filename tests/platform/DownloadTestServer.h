#pragma once
// A local web server for download tests: the fixture script under Python, over TLS with a
// certificate that openssl makes at test time, or plain. Each server serves a folder of its
// own and is stopped (and waited for) when it goes.

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vel::test {

// A self-signed certificate (its own authority) for `names` ("DNS:localhost,IP:127.0.0.1").
struct TTestCertificate {
    std::string Cert;
    std::string Key;
};

inline TTestCertificate MakeTestCertificate(const std::string& folder, const std::string& stem,
                                            const std::string& names) {
    TTestCertificate made{folder + stem + ".crt", folder + stem + ".key"};
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=" +
        stem + " -addext subjectAltName=" + names + " -keyout '" + made.Key + "' -out '" +
        made.Cert + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) made = {};
    return made;
}

class TTestWebServer {
public:
    // Plain when `certificate` is empty.
    TTestWebServer(const std::string& root, const TTestCertificate& certificate) {
        std::vector<std::string> args = {"python3", VELMORAN_TEST_DATA "/net/download_server.py",
                                         root};
        if (!certificate.Cert.empty()) {
            args.push_back(certificate.Cert);
            args.push_back(certificate.Key);
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int output[2];
        if (pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        FILE* in = fdopen(output[0], "r");
        if (pid_ > 0 && in && std::fscanf(in, "%d", &port_) != 1) port_ = 0;
        if (in) std::fclose(in);
    }
    ~TTestWebServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    TTestWebServer(const TTestWebServer&) = delete;
    TTestWebServer& operator=(const TTestWebServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path, bool tls = true) const {
        return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" +
               path;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A server that takes connections and never says a word: the kernel accepts them into the
// backlog, so a client's TLS handshake waits for an answer that never comes.
class TSilentServer {
public:
    TSilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~TSilentServer() {
        if (fd_ >= 0) close(fd_);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace vel::test
