#include "shell/DocLoad.h"

#include "engine/model/Document.h"
#include "engine/readers/Load.h"

namespace vel {

std::string CannotOpenFileMessage(const std::string& path) {
    return "Cannot open file \"" + path + "\".";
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
