#include "shell/DocLoad.h"

#include "engine/model/Document.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/MessageBox.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vel {

namespace {

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

std::string CannotOpenFileMessage(const std::string& path) {
    return "Cannot open file \"" + path + "\".";
}

int32_t DetectDocumentFormat(const std::string& head, const std::string& path) {
    if (head.starts_with("{\\rtf")) return 0;
    const std::string ext = LowerExtension(path);
    if (ext == "dot") return 1;
    for (int32_t format = 1; format <= 6; ++format)
        if (ext == FormatCodeExtension(format)) return format;
    return 0;
}

bool LoadDocumentFile(TDoc& document, const std::string& path, int32_t format) {
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ShowErrorMessage(CannotOpenFileMessage(path));
        return false;
    }
    if (format < 0 || format > 6) {
        char head[8] = {};
        const size_t got = std::fread(head, 1, sizeof head, file.get());
        std::rewind(file.get());
        format = DetectDocumentFormat(std::string(head, got), path);
    }
    // Only the RTF reader is built so far; the other readers come with the loading door.
    if (format != 0) {
        ShowErrorMessage("This version of Velmoran cannot open documents of this type yet:\r" +
                         path);
        return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    TFileLoadInput input(file.get(), error ? -1 : static_cast<int64_t>(size));
    const TLoadError result = LoadRtf(document, input);
    if (!result.Ok()) {
        ShowErrorMessage(CannotOpenFileMessage(path) + "\r" + LoadStatusText(result.Status) +
                         " (byte " + std::to_string(result.Offset) + ").");
        return false;
    }
    document.FileName = path;
    document.FormatCode = format;
    document.SetFlag(flNeverSaved, false);
    document.SetModified(false);
    return true;
}

} // namespace vel
