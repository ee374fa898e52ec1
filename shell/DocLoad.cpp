#include "shell/DocLoad.h"

#include "engine/model/Document.h"
#include "engine/readers/Load.h"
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
    // The loading door detects the format, asks its questions, reads and completes the
    // document, and tells the user what went wrong.
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = format >= 0 && format <= 6 ? format : dfDetect;
    return document.Load(options);
}

} // namespace vel
