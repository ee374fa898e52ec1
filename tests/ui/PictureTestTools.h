/*
 * Gives the picture tests outside programs to check against and a way to judge bitmaps. FindTool
 * yields a full path, which RunTool needs because it spawns without searching PATH; an empty path
 * tells the caller that the tool is absent. OutputPath makes its directory on demand, so no setup
 * step is needed. ReadPpm and TestPicture supply bitmaps and SamePixels compares them, naming the
 * first difference in its result.
 */
#pragma once
// Helpers of the picture tests: running Debian's image tools (without a shell), reading the
// PPM files they write, and comparing bitmaps.

#include "ui/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vel::test {

inline std::string OutputPath(const std::string& name) {
    std::filesystem::create_directories(VELMORAN_TEST_OUTPUT "/pictures");
    return std::string(VELMORAN_TEST_OUTPUT "/pictures/") + name;
}

// The first of the names that is an executable on PATH; empty when none is.
inline std::string FindTool(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    // Names are the outer loop: an earlier name found late on PATH wins over a later name found
    // early.
    for (const char* name : names) {
        std::stringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

// ImageMagick 6 under its versioned names, so that no wrapper of the same name intervenes.
inline std::string ConvertTool() {
    return FindTool({"convert-im6.q16", "convert-im6"});
}
inline std::string IdentifyTool() {
    return FindTool({"identify-im6.q16", "identify-im6"});
}

struct TToolResult {
    int ExitCode = -1;
    std::string Output; // stdout and stderr together
};

// argv must hold at least the tool's path. ExitCode stays -1 when the spawn fails, and is -1 as
// well when a signal ends the tool. Output goes through a file and not a pipe, so a talkative tool
// cannot block on a full pipe during the wait.
inline TToolResult RunTool(const std::vector<std::string>& argv) {
    TToolResult result;
    static int calls = 0;
    // The process id keeps test programs running side by side apart, the counter keeps the calls
    // within one program apart.
    std::string capture = OutputPath("tool-output-" + std::to_string(getpid()) + "-" +
                                     std::to_string(++calls) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added, so descriptor 1 is already the capture file
    // here. Both streams then share one file position and don't overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The array must end in a null pointer. Its entries point into argv's strings, which outlive
    // the spawn.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(capture, std::ios::binary);
    result.Output.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(capture);
    return result;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A view, not a copy: the string must outlive it. A temporary passed inside a call is fine, as it
// lives until the full expression ends.
inline std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A binary PPM (P6, maxval 255) as a 24-bit bitmap.
inline TBitmap ReadPpm(const std::string& path) {
    std::string data = ReadFileBytes(path);
    std::istringstream in(data);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // One whitespace byte ends the header. Skipping more would swallow pixels whose values happen
    // to look like whitespace.
    in.get();
    TBitmap bitmap;
    if (magic != "P6" || maxval != 255) return bitmap;
    bitmap.SetSize(w, h);
    size_t pos = static_cast<size_t>(in.tellg());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, pos += 3)
            bitmap.SetPixel(
                x, y, MakeRGB(uint8_t(data[pos]), uint8_t(data[pos + 1]), uint8_t(data[pos + 2])));
    return bitmap;
}

// Pixel colours equal, whatever the pixel formats.
inline ::testing::AssertionResult SamePixels(const TBitmap& a, const TBitmap& b,
                                             int tolerance = 0) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "size " << a.Width() << "x" << a.Height() << " vs "
                                             << b.Width() << "x" << b.Height();
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            TRGB p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            // The tolerance holds for each channel separately: 0x010000 and 0x000000 differ by 1
            // here, not by 65536.
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << "," << y << ") " << std::hex << p << " vs " << q;
        }
    return ::testing::AssertionSuccess();
}

// A 24-bit test picture with smooth gradients and a few hard edges.
inline TBitmap TestPicture(int w, int h) {
    TBitmap b;
    b.SetSize(w, h);
    // Red rises from 0 to 255 across, green from 0 to 255 down; max(1, ...) avoids a division by
    // zero for a side of one pixel. Blue switches between 200 and 30 in squares of 4 x 4, which
    // makes the hard edges.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       MakeRGB(uint8_t(x * 255 / std::max(1, w - 1)),
                               uint8_t(y * 255 / std::max(1, h - 1)),
                               uint8_t(((x / 4 + y / 4) % 2) ? 200 : 30)));
    return b;
}

} // namespace vel::test
