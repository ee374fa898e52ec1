#pragma once
// Document formats and handing documents to the outside. The per-format tables (keywords,
// extensions, writable formats, picture types, web and media extensions) live in
// core/ConstTables.h; here are the save dialog's filter order and the ways documents leave the
// program as files: a ZIP archive and attachments of a new mail message.
//
// Documents that were never saved or have unsaved changes are sent as temporary copies in
// their own format; the others as their own files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// The 1-based index of a format in the save dialog's filter, which lists the formats this
// version has a writer for, in code order (now RTF 1, encrypted 2, plain text 3); 0 for a
// format it cannot write.
int32_t FormatToSaveFilterIndex(int32_t format);
// The format of a 1-based save filter index; -1 beyond the list.
int32_t SaveFilterIndexToFormat(int32_t index);

// A file to send: the document's own file, or a temporary copy to delete afterwards.
struct TFileToSend {
    std::string Path;
    bool TemporaryCopy = false;
};

// One file per document, in order. False when a copy could not be written (the user has been
// told); the files listed so far stay listed, so that their copies can be deleted.
bool PrepareFilesForSending(const std::vector<TDoc*>& documents, std::vector<TFileToSend>& files);
// Deletes the temporary copies of the list, the last first.
void DeleteTemporaryCopies(const std::vector<TFileToSend>& files);

// Writes the documents into a new ZIP archive, each under its file's name. False (and no
// archive) when anything failed.
bool SaveDocumentsAsZip(const std::vector<TDoc*>& documents, const std::string& archivePath);

// The attachment names of files sent together: each display name's file name, a repeated one
// as "name (1).ext", "name (2).ext" ... until it is unused.
std::vector<std::string> MailAttachmentNames(const std::vector<std::string>& displayNames);

// Starts the mail program with the attachments (xdg-email, an argument vector); false when
// it could not be started. Tests put their own in.
using TMailLauncher = std::function<bool(const std::vector<std::string>& attachments)>;
void SetMailLauncher(TMailLauncher launcher); // empty: xdg-email again

// Copies the files under their attachment names into a new work folder and hands them to the
// mail program; "Error launching mail client." when it cannot be started.
void SendFilesByMail(const std::vector<std::string>& displayNames,
                     const std::vector<std::string>& files);
// Sends the documents (their files or temporary copies) as attachments of a new message.
void SendDocumentsByMail(const std::vector<TDoc*>& documents);

extern const char* const MailLaunchErrorMessage;

} // namespace vel
