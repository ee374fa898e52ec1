#pragma once
// A full disk as a writer meets it: `body` runs in a child process whose files may not grow
// beyond `bytes` (a write past the limit fails with EFBIG instead of raising SIGXFSZ). The
// child's exit status is what body returned; -1 when it did not end by itself. The child
// shares the test's memory as it was at the fork, so body may use the test's objects, but
// what it changes stays in the child: body reports through the bits of its result.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {

inline int WithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vel::test
