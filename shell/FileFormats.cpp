/*
 * Turns open documents into files that can leave the program, in a ZIP archive or as mail
 * attachments, and converts between format codes and positions in the save dialog's filter. Both
 * ways out start with PrepareFilesForSending, which lists either a document's own file or a
 * temporary copy, and end with DeleteTemporaryCopies, also after a failure. For mail the listed
 * files are copied once more into a work folder, so the first copies can be deleted while the mail
 * program still reads the second. The launcher set by SetMailLauncher is the only state kept
 * between calls.
 */
#include "shell/FileFormats.h"

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vel {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what makes this one visible elsewhere.
const char* const MailLaunchErrorMessage = "Error launching mail client.";

namespace {

// Looked up at each send, so a new launcher takes effect with the next message.
TMailLauncher mailLauncher;

std::string NamePart(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The mail program's failure, with the files the user can attach by hand.
std::string MailFailureText(const std::vector<std::string>& attachments) {
    std::string text = MailLaunchErrorMessage;
    text += attachments.size() == 1 ? "\r\rThe file to send is:\r" : "\r\rThe files to send are:\r";
    // Each name brings its own leading "\r", which together with the one ending the heading leaves
    // a blank line before the list.
    for (const std::string& file : attachments)
        text += "\r" + file;
    return text;
}

bool StartMailProgram(const std::vector<std::string>& attachments) {
    std::vector<std::string> arguments;
    // Each file takes two separate arguments, so two attachments give four.
    for (const std::string& file : attachments) {
        arguments.push_back("--attach");
        arguments.push_back(file);
    }
    return StartWatchedProgram("xdg-email", arguments, MailFailureText(attachments));
}

// The document written in its own format into the file; false after telling the user.
bool WriteCopy(TDoc& doc, const std::string& path) {
    // The document is first saved completely into memory and reaches the disk only when that
    // succeeded, so a failed save leaves no partial file at the path.
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = doc.FormatCode;
    options.OwnFileName = doc.FileName;
    bool written = false;
    try {
        written = doc.Save(options) == 0;
        if (written) WriteFileAtomic(path, memory.View());
    } catch (const std::exception&) {
        // Needed although written starts as false: it is already true when writing the file
        // throws.
        written = false;
    }
    if (!written) ShowErrorMessage("Cannot create file \"" + path + "\".");
    return written;
}

} // namespace

int32_t FormatToSaveFilterIndex(int32_t format) {
    if (format < 0 || format > dfTXT || !IsFormatSaveable(format)) return 0;
    // The index is one more than the number of writable formats with a lower code. Plain text has
    // two below it, RTF and encrypted, and so gets 1 + 2 = 3.
    int32_t index = 1;
    for (int32_t f = 0; f < format; ++f)
        if (IsFormatSaveable(f)) ++index;
    return index;
}

int32_t SaveFilterIndexToFormat(int32_t index) {
    // Counts index down at writable formats only, as the && skips the others. Index 3 falls to 2
    // at RTF, to 1 at encrypted and to 0 at plain text, which is returned. An index of 0 goes
    // below zero at once and ends in -1.
    for (int32_t f = 0; f <= dfTXT; ++f)
        if (IsFormatSaveable(f) && --index == 0) return f;
    return -1;
}

bool PrepareFilesForSending(const std::vector<TDoc*>& documents, std::vector<TFileToSend>& files) {
    for (TDoc* doc : documents) {
        if (!doc) return false;
        // A document read from a copy of a file in use goes as what the user sees, not as
        // the file another program holds.
        const bool ownFile = !doc->Flag(flNeverSaved) && !doc->Modified &&
                             !doc->Flag(flOpenedFromCopy) && !doc->FileName.empty() &&
                             std::filesystem::exists(doc->FileName);
        if (ownFile) {
            // The false matters: DeleteTemporaryCopies would otherwise delete the user's own
            // document.
            files.push_back({doc->FileName, false});
            continue;
        }
        const std::string folder = GetTempFolder();
        if (folder.empty()) {
            ShowErrorMessage(TempFolderFailureMessage);
            return false;
        }
        std::string path = folder + NamePart(doc->FileName);
        // Two documents called "Letter.rtf" from different folders would meet here; the second
        // gets a generated name, so that it does not replace the first one's copy.
        if (NamePart(doc->FileName).empty() || std::filesystem::exists(path)) {
            const std::string extension = std::filesystem::path(doc->FileName).extension().string();
            path = MakeTempFileName(extension.empty() ? "" : extension.substr(1));
        }
        if (path.empty() || !WriteCopy(*doc, path)) return false;
        // Listed only once it is written, so the list never names a copy that failed.
        files.push_back({path, true});
    }
    return true;
}

void DeleteTemporaryCopies(const std::vector<TFileToSend>& files) {
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (it->TemporaryCopy) {
            // The error_code form does not throw, so one file that cannot be removed does not keep
            // the rest from being deleted.
            std::error_code ignored;
            std::filesystem::remove(it->Path, ignored);
        }
}

bool SaveDocumentsAsZip(const std::vector<TDoc*>& documents, const std::string& archivePath) {
    TZipFile zip;
    if (!zip.Open(archivePath)) return false;
    std::vector<TFileToSend> files;
    bool ok = PrepareFilesForSending(documents, files);
    // On success there is one file per document in the same order, so index i fits both lists. The
    // entry is named after the document, not after a temporary copy.
    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = zip.AddFile(files[i].Path, NamePart(documents[i]->FileName));
    DeleteTemporaryCopies(files);
    // The archive replaces its target only when it is whole.
    if (ok) ok = zip.Close();
    // LastError is empty when the failure came from preparing the files, so this adds no empty
    // message.
    if (!ok && !zip.LastError.empty()) ShowErrorMessage(zip.LastError);
    return ok;
}

std::vector<std::string> MailAttachmentNames(const std::vector<std::string>& displayNames) {
    std::vector<std::string> names;
    for (const std::string& display : displayNames) {
        std::string name = NamePart(display);
        auto taken = [&names](const std::string& n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
        if (taken(name)) {
            const std::filesystem::path p(name);
            const std::string stem = p.stem().string(), extension = p.extension().string();
            // Candidates are checked against the names given so far: "a (1).rtf", "a.rtf", "a.rtf"
            // turns the third into "a (2).rtf", because number 1 is taken.
            for (int32_t n = 1;; ++n) {
                std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
                if (!taken(candidate)) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        // One name is added per input, so the result can be matched to the files by index.
        names.push_back(std::move(name));
    }
    return names;
}

void SetMailLauncher(TMailLauncher launcher) {
    mailLauncher = std::move(launcher);
}

void SendFilesByMail(const std::vector<std::string>& displayNames,
                     const std::vector<std::string>& files) {
    const std::string folder = MakeTempWorkFolder();
    if (folder.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        return;
    }
    const std::vector<std::string> names = MailAttachmentNames(displayNames);
    std::vector<std::string> attachments;
    // The shorter list decides how many files are attached.
    for (size_t i = 0; i < files.size() && i < names.size(); ++i) {
        const std::string target = (std::filesystem::path(folder) / names[i]).string();
        std::error_code error;
        std::filesystem::copy_file(files[i], target,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            ShowErrorMessage("Cannot create file \"" + target + "\".");
            // One failed copy ends the whole message; the mail program is not started with only
            // some of the attachments.
            return;
        }
        attachments.push_back(target);
    }
    // The copies stay in the work folder for the mail program to read.
    const bool started = mailLauncher ? mailLauncher(attachments) : StartMailProgram(attachments);
    // The text lists the copies in the work folder, which are not deleted here, so the user can
    // attach them by hand.
    if (!started) ShowErrorMessage(MailFailureText(attachments));
}

void SendDocumentsByMail(const std::vector<TDoc*>& documents) {
    std::vector<TFileToSend> files;
    if (PrepareFilesForSending(documents, files)) {
        std::vector<std::string> displayNames, paths;
        for (size_t i = 0; i < files.size(); ++i) {
            // The document's name is used for display, so a generated temporary name does not show
            // in the message.
            displayNames.push_back(documents[i]->FileName);
            paths.push_back(files[i].Path);
        }
        SendFilesByMail(displayNames, paths);
    }
    // Outside the if, because a failed preparation can leave copies of the earlier documents in
    // the list.
    DeleteTemporaryCopies(files);
}

} // namespace vel
