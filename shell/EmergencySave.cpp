/*
 * Deals with an exception that reached the main loop. Unless a sensitive operation was under way
 * on a document, HandleApplicationException just shows the message. Otherwise it resets the engine
 * state, tells the user, may offer a copy, ends the sensitive operation and closes the document.
 * The copy runs from KeepText to WriteEmergencyCopy, which picks a free name, reserves it and
 * saves through SaveDocumentAs; if that fails, KeepText asks for a safe copy. The document is left
 * open when neither copy could be written.
 */
#include "shell/EmergencySave.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"
#include "ui/MessageBox.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace {

// lstat does not follow links, so a dangling link counts as a taken name. Errors other than ENOENT
// count as taken too, because they do not prove that the name is free.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Creates the file empty unless something of that name exists; true when this call made it.
bool Reserve(const std::string& path) {
    // O_EXCL makes the test and the creation one step, so two writers cannot both win the same
    // name. The caller reads errno after a false result, so nothing that changes it may follow the
    // failed open.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The shown name of the document: its path, or "Untitled".
std::string DocumentName(const TDoc* document) {
    if (!document || document->FileName.empty()) return "Untitled";
    return document->FileName;
}

void Replace(std::string& text, const std::string& value) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
}

std::string Format(std::string pattern, const std::string& a) {
    Replace(pattern, a);
    return pattern;
}

// Fills the first %s with a and then the first one left with b, so the arguments must follow the
// order of the marks in the pattern.
std::string Format(std::string pattern, const std::string& a, const std::string& b) {
    Replace(pattern, a);
    Replace(pattern, b);
    return pattern;
}

// After the user asked for an emergency copy: the copy, else a safe copy. False when neither
// could be written, and the document must stay open.
bool KeepText(TDoc& document) {
    std::string copy;
    if (WriteEmergencyCopy(document, GetDefaultDocFolder(Options()), copy)) return true;
    bool safeCopy = false;
    try {
        // An unset WriteSafeCopy and one that throws both count as no safe copy, so the user still
        // gets the second message.
        safeCopy = ShellManagers().WriteSafeCopy && ShellManagers().WriteSafeCopy(document);
    } catch (...) {
        safeCopy = false;
    }
    const std::string name = DocumentName(&document);
    if (safeCopy) {
        ShowErrorMessage(Format("Velmoran could not save document \"%s\" under a different "
                                "name.\rA safe copy of it was kept; Velmoran offers to restore it "
                                "the next time it starts.",
                                name));
        return true;
    }
    ShowErrorMessage(Format("Velmoran could not save document \"%s\" under a different name, nor "
                            "keep a safe copy of it.\rThe document stays open, so that you can "
                            "copy its text elsewhere.",
                            name));
    return false;
}

} // namespace

std::string EmergencyCopyName(const TDoc& document, const std::string& documentsFolder) {
    std::string stem, extension;
    if (document.FileName.empty()) {
        std::string folder = documentsFolder;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        stem = folder + "Untitled";
        extension = std::string(".") + FormatCodeExtension(document.FormatCode);
    } else {
        const std::string& path = document.FileName;
        size_t slash = path.rfind('/');
        size_t dot = path.rfind('.');
        // A dot before the last slash belongs to a folder: "/docs/v1.2/notes" has its last dot at
        // 8 and its last slash at 10, so the whole path is the stem and the extension is empty.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            dot = path.size();
        stem = path.substr(0, dot);
        extension = path.substr(dot);
    }
    stem += "_Emergency saving";
    // Tries the plain name first, then " (2)" up to " (999)".
    for (int n = 1; n < 1000; ++n) {
        std::string name =
            stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + extension;
        if (!Exists(name)) return name;
    }
    return std::string();
}

bool SaveDocumentAs(TDoc& document, const std::string& fileName) {
    // The options filled in here carry no file name, so FileName is switched before Save runs.
    // Save returns 0 on success; another result puts the old name back.
    const std::string own = document.FileName;
    document.FileName = fileName;
    TDocSavingOptions options;
    options.Range = document.GetMainTextRange();
    options.Format = document.FormatCode;
    const bool saved = document.Save(options) == 0;
    if (!saved) document.FileName = own;
    return saved;
}

bool WriteEmergencyCopy(TDoc& document, const std::string& documentsFolder, std::string& fileName) {
    fileName.clear();
    // A name that another writer takes between the choice and the reservation is passed by.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = EmergencyCopyName(document, documentsFolder);
        if (name.empty()) return false;
        if (!Reserve(name)) {
            // errno still comes from the open in Reserve. EEXIST means that the name was taken in
            // between, so a new one is chosen; another error would only repeat itself.
            if (errno == EEXIST) continue;
            return false;
        }
        bool saved = false;
        try {
            saved = SaveDocumentAs(document, name);
        } catch (...) {
            saved = false;
        }
        if (saved) {
            fileName = name;
            return true;
        }
        struct stat st {};
        // Removes only a regular file that is still empty. Whatever a failed save did manage to
        // write stays on disk.
        if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            unlink(name.c_str());
        return false;
    }
    return false;
}

void HandleApplicationException(const std::string& message, TFailureWindow& window) {
    TDoc* document = SensitiveDocument();
    // FailureBeingHandled also catches a second exception raised while the boxes below are open:
    // it is only shown, and the handling does not start again inside itself.
    if (SensitiveOperationDepth() == 0 || FailureBeingHandled || !document) {
        ShowErrorMessage("Exception:\r" + message);
        return;
    }
    FailureBeingHandled = true;
    try {
        if (ShellManagers().ResetEngineState) ShellManagers().ResetEngineState(*document);
    } catch (...) {
    }
    window.MinimiseForFailure();

    // Copied before a save can change FileName, so the boxes keep naming the document as the user
    // knew it.
    const std::string name = DocumentName(document);
    ShowErrorMessage(Format("Exception with message\r\"%s\"\rraised while executing sensitive "
                            "operation. Document \"%s\" will be closed.",
                            message, name));

    // Asked before CloseDocument, after which the document may be gone. A clipboard history is
    // never offered for saving.
    const bool history =
        ShellManagers().IsClipboardHistory && ShellManagers().IsClipboardHistory(*document);
    bool close = true;
    if (document->Modified && !history) {
        uint16_t answer = ShowMessageBox(
            Format("Document \"%s\" was modified. Velmoran could try to save it under a different "
                   "name. Would you like to save this document under a different name?",
                   name),
            mtError, ButtonBit(mbYes) | ButtonBit(mbNo));
        // An answer other than Yes leaves close true, and the document is closed without a copy.
        if (answer == mrYes) close = KeepText(*document);
    }

    // Sensitive operations can be nested, so they are ended until the depth is 0, whether the
    // document is then closed or stays open.
    while (SensitiveOperationDepth() > 0)
        document->EndSensitiveOperation();
    if (close) {
        try {
            if (TDocDispatcher* dispatcher = GetDocDispatcher())
                dispatcher->CloseDocument(document, true);
        } catch (...) {
        }
        if (history && ShellManagers().FreeClipboardHistory) ShellManagers().FreeClipboardHistory();
    }
    FailureBeingHandled = false;
    window.RestoreAfterFailure();
}

} // namespace vel
