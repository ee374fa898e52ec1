#pragma once
// Shared pieces of the dialog tests: a scratch folder removed at the end of the test, and
// small file helpers.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace vel::test {

class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldlgXXXXXX").string();
        Root = mkdtemp(pattern.data());
        Root += "/";
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // Creates the file (and its folders) below the root; returns its full path.
    std::string File(const std::string& relative, const std::string& bytes = "x") const {
        const std::filesystem::path path = std::filesystem::path(Root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    bool Exists(const std::string& relative) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(Root + relative, ignored));
    }

    std::string Root; // ends with "/"
};

} // namespace vel::test
