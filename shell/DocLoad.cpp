#include "shell/DocLoad.h"

#include "core/Encrypt.h"
#include "dialogs/Passwords.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "shell/DocDisp.h"
#include "shell/SaveCommands.h"

namespace vel {

namespace {

void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace

std::string CannotOpenFileMessage(const std::string& path) {
    return "Cannot open file \"" + path + "\".";
}

bool LoadDocumentFile(TDoc& document, const std::string& path, int32_t format, bool shownAtOnce) {
    // The loading door detects the format, asks its questions, reads and completes the
    // document, and tells the user what went wrong.
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = format >= 0 && format <= 6 ? format : dfDetect;
    options.ShownAtOnce = shownAtOnce;
    if (!document.Load(options)) return false;
    // what a save later compares with to notice a change by another program
    if (!document.Flag(flSafeCopy)) RememberFileState(document);
    return true;
}

bool RememberedOpeningPassword(const std::string& fileName, std::string& password) {
    password.clear();
    // The opening dialog's "try on all documents" password is the one the loader tries on
    // every encrypted file; it follows the dialog's check box, which may have changed since.
    TPasswordMemory& memory = PasswordMemory();
    std::string& shared = LoadEnvironment().SharedPassword;
    Wipe(shared);
    if (memory.TryOpeningOnAll() && memory.HasOpeningPassword()) {
        std::string plain = memory.OpeningPassword();
        shared = GetEncryptionManager().EncryptMemoryText(plain);
        Wipe(plain);
    }
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    std::string plain = dispatcher->CachedPassword(fileName);
    if (plain.empty()) return false;
    password = GetEncryptionManager().EncryptMemoryText(plain);
    Wipe(plain);
    return true;
}

} // namespace vel
