// The file commands that hand documents to the outside: Save As Zip for one or all documents,
// and e-mail with the documents attached, one by one or in an archive.

#include "core/TempFiles.h"
#include "engine/model/Document.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FileCommands.h"
#include "shell/FileFormats.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vel {

namespace {

// The folder is dropped and the last extension replaced: "/work/Letter.rtf" gives "Letter.zip",
// and "Letter" without an extension also gives "Letter.zip".
std::string NameWithZipExtension(const std::string& path) {
    std::filesystem::path name = std::filesystem::path(path).filename();
    name.replace_extension(".zip");
    return name.string();
}

// Empty positions are skipped, so the list can be shorter than DocumentCount but holds no null
// pointer.
std::vector<TDoc*> AllDocuments(TDocDispatcher& dispatcher) {
    std::vector<TDoc*> documents;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (TDoc* doc = dispatcher.GetDocument(i)) documents.push_back(doc);
    return documents;
}

} // namespace

std::string ZipProposal(int32_t id, const TDoc& commandDoc, int32_t openCount) {
    // With 225 and three open documents the proposal is "3_Documents.zip"; with a single one its
    // own name is used, as for 202.
    if (id == 202 || openCount == 1) return NameWithZipExtension(commandDoc.FileName);
    return std::to_string(openCount) + "_Documents.zip";
}

std::string MailArchiveName(int32_t id, const TDoc& commandDoc, int32_t openCount) {
    if (id == 305 || openCount == 1) return NameWithZipExtension(commandDoc.FileName);
    return std::to_string(openCount) + "_docs.zip";
}

void ZipDocumentsCommand(TDocDispatcher& dispatcher, int32_t id, TDoc& commandDoc) {
    TFileDialogRequest request;
    request.Kind = fdSaveZip;
    const std::string folder = std::filesystem::path(commandDoc.FileName).parent_path().string();
    // A document without a folder in its name leaves InitialDir unset.
    if (!folder.empty()) request.InitialDir = folder + "/";
    request.FileName = ZipProposal(id, commandDoc, dispatcher.DocumentCount());
    if (!FileDialogs().Run(request)) return;
    const std::vector<TDoc*> documents =
        id == 202 ? std::vector<TDoc*>{&commandDoc} : AllDocuments(dispatcher);
    // Run has put the user's choice into request.FileName, replacing the proposal.
    SaveDocumentsAsZip(documents, request.FileName);
}

void EmailZippedDocuments(TDocDispatcher& dispatcher, int32_t id, TDoc& commandDoc) {
    // The same condition as in MailArchiveName; the two must change together, or an archive of one
    // document could be named as a collection.
    const bool alone = id == 305 || dispatcher.DocumentCount() == 1;
    const std::vector<TDoc*> documents =
        alone ? std::vector<TDoc*>{&commandDoc} : AllDocuments(dispatcher);
    const std::string name = MailArchiveName(id, commandDoc, dispatcher.DocumentCount());
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        return;
    }
    std::string path = folder + name;
    std::error_code error;
    // An existing file of that name in the temporary folder is not overwritten: the archive gets a
    // generated name instead. The recipient still sees the intended one, because SendFilesByMail
    // names its copy after the first list.
    if (std::filesystem::exists(path, error)) path = MakeTempFileName(".zip");
    if (SaveDocumentsAsZip(documents, path)) SendFilesByMail({name}, {path});
    // the mail program got a copy of its own in a work folder
    unlink(path.c_str());
}

} // namespace vel
