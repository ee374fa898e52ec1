/*
 * Supplies the dialog service the file commands ask, and the default one that replays scripted
 * answers. Each dialog call takes the next answer from its queue; an empty queue means Cancel,
 * except for the document properties, which then answer OK. FileDialogs picks the installed
 * service, or the default when none is set.
 */
#include "shell/FileCommandDialogs.h"

#include "core/HookSlots.h"

namespace vel {

namespace {
// Holds a plain pointer, so an installed service must stay alive until it is replaced.
THookSlot<TFileDialogService*> installed("SetFileDialogService");
}

bool TFileDialogService::Run(TFileDialogRequest& request) {
    // Recorded before the answer runs, so Asked keeps the request without the answer's changes.
    Asked.push_back(request);
    if (Answers.empty()) return false;
    auto answer = std::move(Answers.front());
    Answers.pop_front();
    const bool ok = answer(request);
    // On OK, Files and FileName are made to agree, whichever of them the answer filled in.
    if (ok && request.Files.empty() && !request.FileName.empty())
        request.Files.push_back(request.FileName);
    if (ok && !request.Files.empty()) request.FileName = request.Files.front();
    return ok;
}

bool TFileDialogService::EditDocumentProperties(TDocProps& properties) {
    ++PropertiesAsked;
    bool ok = true;
    if (!PropertiesAnswers.empty()) {
        ok = PropertiesAnswers.front();
        PropertiesAnswers.pop_front();
    }
    if (ok && PropertiesEdit) PropertiesEdit(properties);
    return ok;
}

bool TFileDialogService::EditPageSettings(TDoc&, TPageSetup& setup, int32_t& applyTo,
                                          TDocRange& range) {
    ++PageSettingsAsked;
    if (PageSettingsAnswers.empty()) return false;
    // Taken off the queue before it runs, so each answer serves once.
    auto answer = std::move(PageSettingsAnswers.front());
    PageSettingsAnswers.pop_front();
    return answer(setup, applyTo, range);
}

bool TFileDialogService::AskPasswordForSaving(std::string& password) {
    if (Passwords.empty()) return false;
    password = Passwords.front();
    Passwords.pop_front();
    return true;
}

bool TFileDialogService::ChooseFavoritesFolder(const std::vector<std::string>&,
                                               std::string& chosen) {
    if (FavoritesFolders.empty()) return false;
    chosen = FavoritesFolders.front();
    FavoritesFolders.pop_front();
    return true;
}

std::function<bool(TFileDialogRequest&)> ChooseFile(const std::string& file, int32_t filterIndex) {
    return [file, filterIndex](TFileDialogRequest& request) {
        request.FileName = file;
        request.Files = {file};
        // Zero or less keeps the filter the request proposed.
        if (filterIndex > 0) request.FilterIndex = filterIndex;
        return true;
    };
}

TFileDialogService& DefaultFileDialogs() {
    static TFileDialogService service;
    return service;
}

TFileDialogService& FileDialogs() {
    return installed ? *installed : DefaultFileDialogs();
}

void SetFileDialogService(TFileDialogService* service) {
    installed = service;
}

} // namespace vel
