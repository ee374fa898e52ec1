/*
 * Tests the channel through which one program instance hands requests to another over a Unix
 * socket, along with the start lock and the folder they live in. TServing plays the receiving
 * instance on its own thread, while the test thread is the caller, either through
 * SendInstanceRequest or with hand-built bytes from Frame and SendRaw. The handler answers 40 plus
 * the sub-command, which tells a handled request apart from a refusal with 0 and from no answer at
 * all. Tests stop the serving thread before they look at what it received.
 */
#include "platform/system/Instance.h"
#include "platform/system/Folders.h"
#include "tests/platform/InstanceTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Serves a server on a thread of its own, as the main window's event loop would, until
// Stop; every request that reaches the handler is kept and answered with 40 + its
// sub-command.
class TServing {
public:
    // Keeps a reference to the server, so the server must outlive this object; the tests get that
    // by declaring the server first.
    explicit TServing(TInstanceServer& server) {
        if (pipe(Stop_) != 0) std::abort();
        Thread_ = std::thread([this, &server] {
            for (;;) {
                // The second descriptor is the stop pipe. poll has no timeout, so without a byte
                // in that pipe an idle thread would never notice that it should end.
                pollfd fds[2] = {{server.FileDescriptor(), POLLIN, 0}, {Stop_[0], POLLIN, 0}};
                poll(fds, 2, -1);
                // Checked before the server is polled, so a request still waiting when Stop is
                // called is not handled any more.
                if (fds[1].revents) return;
                server.Poll([this](const TInstanceRequest& r) {
                    Received.push_back(r);
                    return 40 + r.SubCommand;
                });
            }
        });
    }
    ~TServing() { Stop(); }
    // Received may be read once this has returned.
    void Stop() {
        // After the first Stop the thread is no longer joinable, so the destructor's call does
        // nothing and the pipe is not closed twice.
        if (!Thread_.joinable()) return;
        (void)!write(Stop_[1], "x", 1);
        // The join comes before the closes because the thread still polls the pipe's read end. It
        // also makes the thread's writes to Received visible to the caller, as no lock guards that
        // vector.
        Thread_.join();
        close(Stop_[0]);
        close(Stop_[1]);
    }
    std::vector<TInstanceRequest> Received;

private:
    int Stop_[2] = {-1, -1};
    std::thread Thread_;
};

// Sends bytes as they are and reads the 4-byte answer; -1 when none came.
int64_t SendRaw(const std::string& socketPath, const std::string& bytes) {
    // Works below SendInstanceRequest, which refuses overlong text itself and so could never bring
    // a bad frame to the server.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address starts zeroed, so the path
    // stays terminated. The answer is then read lowest byte first: 42, 0, 0, 0 gives 42.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    int64_t result = -1;
    unsigned char answer[4];
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        recv(fd, answer, 4, MSG_WAITALL) == 4)
        result = answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24;
    close(fd);
    return result;
}

// Builds the magic, one byte of sub-command, four bytes of length with the lowest first, and the
// text. The length is passed separately so that it can contradict the text. Frame(2, 2, "/a") is 4
// + 1 + 4 + 2 = 11 bytes.
std::string Frame(uint8_t subCommand, uint32_t length, const std::string& text,
                  const std::string& magic = "Vlm1") {
    std::string f = magic + static_cast<char>(subCommand);
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>((length >> (8 * i)) & 0xFF);
    return f + text;
}

TEST(InstanceChannel, RequestsReachTheHandlerExactlyAsSent) {
    test::TInstanceScratch s;
    auto server = TInstanceServer::Start(s.Folder);
    ASSERT_TRUE(server);
    // The slash and MaxInstanceTextLength - 1 letters make exactly the longest text allowed, so
    // adding one letter later crosses the limit.
    std::string longest = "/" + std::string(MaxInstanceTextLength - 1, 'a');
    const TInstanceRequest sent[] = {
        {2, "/home/u/My Files/a \"b\" ü.rtf"},
        {0, "wayland-token_1234"},
        {4, ""},
        {3, longest},
    };
    TServing serving(*server);
    for (const TInstanceRequest& r : sent)
        EXPECT_EQ(SendInstanceRequest(server->SocketPath(), r.SubCommand, r.Text),
                  40 + r.SubCommand);
    // One byte more than a path may have is never sent, and never cut.
    EXPECT_EQ(SendInstanceRequest(server->SocketPath(), 2, longest + "b"), std::nullopt);
    serving.Stop();
    // An equal count also proves that the overlong request never reached the handler. It has to be
    // fatal, since the loop below indexes Received by the same positions.
    ASSERT_EQ(serving.Received.size(), std::size(sent));
    for (size_t i = 0; i < std::size(sent); ++i) {
        EXPECT_EQ(serving.Received[i].SubCommand, sent[i].SubCommand);
        EXPECT_EQ(serving.Received[i].Text, sent[i].Text);
    }
}

TEST(InstanceChannel, CallersOfAnotherUserAreRefused) {
    test::TInstanceScratch s;
    auto server = TInstanceServer::Start(s.Folder);
    ASSERT_TRUE(server);
    // Stand in for asking the system who is calling: one reports a user id that is not ours, the
    // other fails to find out. Both must lead to a refusal, so an unknown caller counts as a
    // foreign one.
    const TPeerUidReader readers[] = {
        [](int, uid_t& uid) {
            uid = getuid() + 1;
            return true;
        },
        [](int, uid_t&) { return false; }, // the caller cannot be told
    };
    for (const TPeerUidReader& reader : readers) {
        // Set before the serving thread starts, so the thread never sees the reader change while
        // it polls.
        server->SetPeerUidReader(reader);
        TServing serving(*server);
        EXPECT_EQ(SendInstanceRequest(server->SocketPath(), 2, "/etc/shadow"), std::nullopt);
        serving.Stop();
        EXPECT_TRUE(serving.Received.empty());
    }
}

TEST(InstanceChannel, OverlongOrMalformedRequestsAreAnsweredWithZero) {
    test::TInstanceScratch s;
    auto server = TInstanceServer::Start(s.Folder);
    ASSERT_TRUE(server);
    const uint32_t overlong = static_cast<uint32_t>(MaxInstanceTextLength + 1);
    // Apart from its one defect a frame is well formed: the wrong magic comes with a true length
    // of 3 for "/ab", and the text with the NUL really has 6 bytes. That string is built with an
    // explicit length of 5, because the plain constructor would stop at the NUL. The frame
    // claiming 0xFFFFFFFF bytes sends no text, so the server must answer from the length alone.
    const std::string frames[] = {
        Frame(2, overlong, std::string(overlong, 'a')),
        Frame(2, 0xFFFFFFFF, ""), // a length that would ask for 4 GB
        Frame(2, 3, "/a", "Xyz1") + "b",
        Frame(2, 6, std::string("/a\0/b", 5) + "c"), // a NUL would cut the path
    };
    TServing serving(*server);
    for (const std::string& f : frames)
        EXPECT_EQ(SendRaw(server->SocketPath(), f), 0);
    EXPECT_EQ(SendRaw(server->SocketPath(), Frame(2, 2, "/a")), 42); // the channel still works
    serving.Stop();
    // Only the good frame counts, so none of the four refused ones got as far as the handler.
    ASSERT_EQ(serving.Received.size(), 1u);
    EXPECT_EQ(serving.Received[0].Text, "/a");
}

TEST(InstanceChannel, StaleInstancesAreClearedAndLiveOnesListedOldestFirst) {
    test::TInstanceScratch s;
    test::TFakeInstance dead(s.Folder, "0000000000000001-11", false);
    test::TFakeInstance orphan(s.Folder, "0000000000000003-13", false);
    fs::remove(orphan.Lock); // a socket left without its lock
    // Created before the instance with the smaller number, so the expected order can come only
    // from sorting and not from the order of creation.
    test::TFakeInstance later(s.Folder, "0000000000000004-14", true);
    test::TFakeInstance earlier(s.Folder, "0000000000000002-12", true);
    auto own = TInstanceServer::Start(s.Folder);
    ASSERT_TRUE(own);

    // The server started just above is alive too but is not expected in the list.
    EXPECT_EQ(ListRunningInstances(s.Folder),
              (std::vector<std::string>{earlier.Socket, later.Socket}));
    for (const std::string& gone : {dead.Lock, dead.Socket, orphan.Socket})
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    EXPECT_TRUE(fs::exists(later.Lock));
    EXPECT_TRUE(fs::exists(own->SocketPath()));

    // Copied first, because the server can no longer be asked for its path after the reset.
    std::string ownSocket = own->SocketPath();
    own.reset(); // an instance that ends cleans up after itself
    EXPECT_FALSE(fs::exists(fs::symlink_status(ownSocket)));
    // Four entries are the lock and socket of the two live instances. Anything more would be a
    // leftover of the server that ended or of the stale ones.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.Folder), fs::directory_iterator()), 4);
}

TEST(InstanceChannel, StartLockLetsOneStartThroughAtATime) {
    test::TInstanceScratch s;
    TInstanceStartLock first(s.Folder);
    EXPECT_TRUE(first.Held());
    // Refused although both locks belong to the same process, so the lock must hold between
    // objects and not just between processes.
    EXPECT_FALSE(TInstanceStartLock(s.Folder, 0).Held());
    first.Release();
    // The first object still exists here, so it is Release and not the destructor that frees the
    // lock.
    EXPECT_TRUE(TInstanceStartLock(s.Folder, 0).Held());
}

TEST(InstanceChannel, OnlyAPrivateFolderOfOursIsUsed) {
    test::TInstanceScratch s;
    std::string open = s.Folder + "open/";
    fs::create_directory(open);
    // Set explicitly because the mode of a new folder depends on the umask. With 0755 other users
    // can list and enter it, which is enough for a refusal.
    chmod(open.c_str(), 0755);
    std::string link = s.Folder + "link";
    // Points at the scratch folder, which is accepted when named directly, so only the link can be
    // the reason for the refusal. The slash added in the loop matters: with it, even lstat would
    // follow the link.
    fs::create_directory_symlink(s.Folder, link);
    std::string deep = s.Folder + std::string(120, 'd') + "/"; // too long for a socket address
    fs::create_directory(deep);
    chmod(deep.c_str(), 0700);
    for (const std::string& folder : {open, link + "/"}) {
        EXPECT_FALSE(IsPrivateFolder(folder)) << folder;
        EXPECT_FALSE(TInstanceServer::Start(folder)) << folder;
        EXPECT_FALSE(TInstanceStartLock(folder, 0).Held()) << folder;
    }
    // This folder passes the privacy check, so Start fails on the length of the path alone, and it
    // must do so without leaving a lock file.
    EXPECT_TRUE(IsPrivateFolder(deep));
    EXPECT_FALSE(TInstanceServer::Start(deep));
    EXPECT_TRUE(fs::is_empty(deep)); // nothing left behind

    SetInstanceFolder(s.Folder);
    EXPECT_EQ(InstanceFolder(), s.Folder);
    // Takes back the setting, which would otherwise stay in force for later tests in the same
    // process.
    SetInstanceFolder("");
    EXPECT_NE(InstanceFolder(), s.Folder);
}

} // namespace
} // namespace vel
