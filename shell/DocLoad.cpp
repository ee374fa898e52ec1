#include "shell/DocLoad.h"

#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "shell/SaveCommands.h"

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
    if (!document.Load(options)) return false;
    // what a save later compares with to notice a change by another program
    if (!document.Flag(flSafeCopy)) RememberFileState(document);
    return true;
}

} // namespace vel
