#pragma once
// A scratch folder for settings and folder tests, with HOME, the XDG folders and the
// temporary folder pointed into it so nothing of the real user is read or written (nor the
// private temporary folder that other runs of the program share).

#include "core/PortableMode.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vel::test {

class TScratchHome {
public:
    TScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velXXXXXX").string();
        Root = mkdtemp(pattern.data());
        Root += "/";
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_RUNTIME_DIR");
        Save("TMPDIR");
        setenv("HOME", (Root + "home").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", (Root + "tmp").c_str(), 1);
        std::filesystem::create_directories(Root + "tmp");
        setenv("XDG_CONFIG_HOME", (Root + "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root + "home/.local/share").c_str(), 1);
        std::filesystem::create_directories(Root + "home/Documents");
    }
    ~TScratchHome() {
        for (auto& [name, value] : Saved)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string Root; // ends with "/"

private:
    void Save(const char* name) {
        const char* v = std::getenv(name);
        Saved.emplace_back(name, v ? v : "");
    }
    std::vector<std::pair<std::string, std::string>> Saved;
};

// Writes a small file, creating its folders.
inline void Touch(const std::string& path, const std::string& text = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileAtomic(path, text);
}

// Puts the program into a scratch folder; restores the real place afterwards.
struct TPlacedProgram {
    explicit TPlacedProgram(const std::string& folder) {
        std::filesystem::create_directories(folder);
        SetProgramFile(folder + "velmoran");
    }
    ~TPlacedProgram() {
        SetPortableMode(false);
        SetProgramFile(ExecutableFile());
    }
};

} // namespace vel::test
