/*
 * Tests how a second start of the program finds a running instance and hands its files over. The
 * test process plays the running instance with a real server on a scratch folder, and a forked
 * child plays the second start. Requests reach AnswerInstanceRequest, which acts on a recording
 * host, so both the messages and their effects can be compared. The parsed command line is
 * process-wide state that steers both sides, so tests reset it when they finish.
 */
#include "core/Instance.h"
#include "core/CommandLine.h"
#include "core/Paths.h"
#include "tests/platform/InstanceTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

namespace vel {
namespace {

// The main window as a running instance, recording what it was asked to do.
struct TRecordingHost : TInstanceHost {
    bool Refuses = false, Enabled = true, ActiveAllows = true, Minimised = false;
    int Documents = 1;
    std::vector<std::string> Requests; // "<sub-command>:<text>" as received
    std::vector<std::string> Done;

    bool RefusesRequests() override { return Refuses; }
    bool MainWindowEnabled() override { return Enabled; }
    int OpenDocumentCount() override { return Documents; }
    bool ActiveDocumentAllowsOpening() override { return ActiveAllows; }
    void ComeForward(const std::string& token) override { Done.push_back("forward " + token); }
    bool OpenFile(const std::string& path) override {
        Done.push_back("open " + path);
        // A path containing "missing" stands for a file that cannot be opened.
        return path.find("missing") == std::string::npos;
    }
    void ExecuteCommand(int32_t command) override {
        Done.push_back("command " + std::to_string(command));
    }
    bool IsMinimised() override { return Minimised; }
    void Minimise() override { Done.push_back("minimise"); }
};

// This process is the running instance; a forked child is the second start. The child runs
// `second` while this side serves the requests through AnswerInstanceRequest; the child's
// exit code is returned.
int RunSecondStart(TInstanceServer& server, TRecordingHost& host,
                   const std::function<int()>& second) {
    // Nothing is written to this pipe. The child holds its write end open until it exits, and the
    // closing wakes the poll below.
    int done[2];
    if (pipe(done) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(done[0]);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        _exit(second());
    }
    // Without this the parent would hold a write end itself, and the end of the child would never
    // show.
    close(done[1]);
    for (;;) {
        pollfd fds[2] = {{server.FileDescriptor(), POLLIN, 0}, {done[0], POLLIN, 0}};
        poll(fds, 2, -1);
        // Waiting requests are served before the child's end is looked at, so none is lost when
        // both show in the same round.
        if (fds[0].revents & POLLIN) {
            server.Poll([&](const TInstanceRequest& r) {
                host.Requests.push_back(std::to_string(r.SubCommand) + ":" + r.Text);
                return AnswerInstanceRequest(host, r);
            });
        } else if (fds[1].revents) {
            break; // the child has ended: its end of the pipe closed
        }
    }
    close(done[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no test expects as a code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A second start with the command line: exit code 1 when it handed over, plus 2 for each
// file it refused to send.
std::function<int()> StartWith(const std::string& folder, std::vector<std::string> args,
                               const char* token = "") {
    // Runs in the child after this function has returned, hence the copies. The environment and
    // command line it sets do not reach the parent.
    return [=] {
        setenv("XDG_ACTIVATION_TOKEN", token, 1);
        ParseCommandLine(args);
        TInstanceStart start = StartSingleInstance(folder);
        return (start.HandedOver ? 1 : 0) + 2 * static_cast<int>(start.RefusedFiles.size());
    };
}

// The scratch folder is declared before the server, so it is created first and outlives it. The
// command line is cleared at both ends to keep options from leaking between tests.
struct TRunningInstance {
    TRunningInstance() {
        ParseCommandLine({});
        Server = TInstanceServer::Start(Scratch.Folder);
    }
    ~TRunningInstance() { ParseCommandLine({}); }
    test::TInstanceScratch Scratch;
    std::unique_ptr<TInstanceServer> Server;
};

TEST(SingleInstance, SecondStartHandsItsFilesOverInOrder) {
    TRunningInstance first;
    ASSERT_TRUE(first.Server);
    std::string a = CanonicalizePath(first.Scratch.Folder + "a.rtf");
    std::string b = CanonicalizePath(first.Scratch.Folder + "My Notes/b c.docx");
    // One character over the limit, counting the slash. It sits between two good files to show
    // that a refusal does not stop the later ones.
    std::string overlong = "/" + std::string(MaxInstanceTextLength, 'x');
    TRecordingHost host;
    int code = RunSecondStart(*first.Server, host,
                              StartWith(first.Scratch.Folder, {a, overlong, b}, "token-7"));
    EXPECT_EQ(code, 1 + 2); // handed over, the overlong path refused
    // Requests 1 and 4 come before anything is done; then 0 carries the token and 2 follows for
    // each file.
    EXPECT_EQ(host.Requests,
              (std::vector<std::string>{"1:", "4:", "0:token-7", "2:" + a, "2:" + b}));
    // The token is used for the first step forward only. Each opened file brings the window
    // forward again with an empty one.
    EXPECT_EQ(host.Done, (std::vector<std::string>{"forward token-7", "open " + a, "forward ",
                                                   "open " + b, "forward "}));
}

TEST(SingleInstance, FilesPrintedByAMinimisedInstanceLeaveItMinimised) {
    TRunningInstance first;
    ASSERT_TRUE(first.Server);
    std::string a = CanonicalizePath(first.Scratch.Folder + "a.rtf");
    TRecordingHost host;
    host.Minimised = true;
    EXPECT_EQ(RunSecondStart(*first.Server, host, StartWith(first.Scratch.Folder, {"-p", a})), 1);
    // Printing sends 3 in place of 2, and the closing 5 minimises the window again after the
    // prints brought it forward.
    EXPECT_EQ(host.Requests, (std::vector<std::string>{"1:", "4:", "0:", "3:" + a, "5:"}));
    EXPECT_EQ(host.Done, (std::vector<std::string>{"forward ", "open " + a, "forward ",
                                                   "command 280", "command 140", "minimise"}));
}

TEST(SingleInstance, StartsThatOpenTheirFilesThemselves) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        std::function<void(TRecordingHost&)> State;
        std::vector<std::string> Requests;
    };
    const std::string doc = "/tmp/velmoran-test/a.rtf";
    // The first four cases are settled by the command line alone and send nothing. The others ask
    // request 1, are turned down by the host's state and stop there.
    const TCase cases[] = {
        {"no files", {}, nullptr, {}},
        {"a project among the files", {doc, "/tmp/velmoran-test/p.VDPR"}, nullptr, {}},
        {"print to a printer", {"-pt", doc, "Printer"}, nullptr, {}},
        {"print without dialog", {"-p", "-npd", doc}, nullptr, {}},
        {"modal dialog open", {doc}, [](TRecordingHost& h) { h.Enabled = false; }, {"1:"}},
        {"100 documents open", {doc}, [](TRecordingHost& h) { h.Documents = 100; }, {"1:"}},
        {"document forbids", {doc}, [](TRecordingHost& h) { h.ActiveAllows = false; }, {"1:"}},
        {"instance closing", {doc}, [](TRecordingHost& h) { h.Refuses = true; }, {"1:"}},
    };
    for (const TCase& c : cases) {
        TRunningInstance first;
        ASSERT_TRUE(first.Server);
        TRecordingHost host;
        if (c.State) c.State(host);
        // Code 0 means that nothing was handed over and no file was refused.
        EXPECT_EQ(RunSecondStart(*first.Server, host, StartWith(first.Scratch.Folder, c.Args)), 0)
            << c.Name;
        EXPECT_EQ(host.Requests, c.Requests) << c.Name;
        EXPECT_TRUE(host.Done.empty()) << c.Name;
    }
}

TEST(SingleInstance, SearchModes) {
    TRunningInstance first;
    ASSERT_TRUE(first.Server);
    std::string folder = first.Scratch.Folder;
    // Gives the child a function that exits with 1 when an instance is found in that mode. Mode
    // and folder are copied into it.
    auto found = [&](int mode) {
        return [=] { return FindRunningInstance(mode, folder).empty() ? 0 : 1; };
    };
    TRecordingHost host;
    host.Enabled = false; // a modal dialog: any instance still counts for mode 0
    EXPECT_EQ(RunSecondStart(*first.Server, host, found(0)), 1);
    EXPECT_TRUE(host.Requests.empty());
    EXPECT_EQ(RunSecondStart(*first.Server, host, found(1)), 0);
    EXPECT_EQ(RunSecondStart(*first.Server, host, found(3)), 0);
    // Parsed before the fork, so both sides have these options; the same mode 3 search that failed
    // above now succeeds.
    ParseCommandLine({"-dls", "-dss"});
    EXPECT_EQ(RunSecondStart(*first.Server, host, found(3)), 1);
    EXPECT_EQ(host.Requests, (std::vector<std::string>{"1:", "6:", "6:"}));
    // Its own socket is not another instance.
    EXPECT_EQ(FindRunningInstance(0, folder), "");
}

TEST(SingleInstance, ReceiverRefusals) {
    TRecordingHost host;
    ParseCommandLine({});
    // The relative path is turned down before the host is asked, so it leaves no "open" entry in
    // Done.
    EXPECT_EQ(AnswerInstanceRequest(host, {icOpenFile, "relative/a.rtf"}), 0);
    EXPECT_EQ(AnswerInstanceRequest(host, {icPrintFile, "/x/missing.rtf"}), 0);
    EXPECT_EQ(AnswerInstanceRequest(host, {99, ""}), 0);
    // Nothing printed after a failed open; the window still comes forward.
    EXPECT_EQ(host.Done, (std::vector<std::string>{"open /x/missing.rtf", "forward "}));
    ParseCommandLine({"-p", "/x/a.rtf"}); // an instance started only to print
    host.Done.clear();
    // Covers each request number from 0 to 6: all are answered with 0 and none reaches the host's
    // actions.
    for (uint8_t sub = 0; sub <= 6; ++sub)
        EXPECT_EQ(AnswerInstanceRequest(host, {sub, "/x/a.rtf"}), 0) << int(sub);
    EXPECT_TRUE(host.Done.empty());
    ParseCommandLine({});
}

} // namespace
} // namespace vel
