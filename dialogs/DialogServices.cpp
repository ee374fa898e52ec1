/*
 * Supplies the default answers dialogs get from the application shell, and the switch that decides
 * which implementation answers. Callers go through DialogServices(), which returns the installed
 * object or a built-in windowless one. The defaults mostly forward to the language manager, the
 * document's operations, the favourites and the process starter. Style changes and style imports
 * carry the most logic here, because each must leave things consistent when the document refuses
 * or fails to load.
 */
#include "dialogs/DialogServices.h"

#include "core/HookSlots.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/Favorites.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "engine/readers/Load.h"
#include "platform/system/Process.h"
#include "ui/KeyNames.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

THookSlot<TDialogServices*> installed("SetDialogServices");

// Without the shell there is no command document to apply a template to.
class TNoDocumentApplier : public TTemplateApplier {
public:
    bool Apply(const TTemplateCandidate&, bool) override {
        Message = "There is no document to apply the template to.";
        return false;
    }
    void TakeBack() override {}
};

} // namespace

bool TDialogServices::GetDocumentLanguage(TDoc& document, int32_t& language) {
    language = document.Settings.DefaultLanguage;
    return true;
}

bool TDialogServices::SetDocumentLanguage(TDoc& document, int32_t language) {
    // The operation gets the address of the local parameter, which is valid only during this call.
    // Any result other than Done, NotRecorded included, is reported as false.
    return document.Perform(otChangeDefaultLanguage, {&language}) == TPerformResult::Done;
}

std::vector<int32_t> TDialogServices::RecentLanguages() {
    const std::vector<uint32_t>& recent = GetLangManager().RecentLangs();
    return {recent.begin(), recent.end()};
}

void TDialogServices::AddRecentLanguage(int32_t language) {
    GetLangManager().AddRecentLang(static_cast<uint32_t>(language));
}

void TDialogServices::ClearRecentLanguages() {
    GetLangManager().ClearRecentLangs();
}

std::vector<std::string> TDialogServices::TemplatesAndOpenDocuments() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code error;
    const std::string folder = GetTemplatesFolder();
    // The error_code overloads keep file system errors from throwing. A folder that cannot be
    // opened gives an empty list, and an error while advancing ends the walk with the files found
    // so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (fs::is_regular_file(it->status(error))) out.push_back(it->path().string());
    return out;
}

TPerformResult PerformStyleListChange(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request,
                                      const std::vector<THotKeyTakeover>& takeovers) {
    const TPerformResult result = doc.Perform(otFormatStyleList, {nullptr, nullptr, &request});
    // NotRecorded counts as success here too. The keys are taken only after the operation has run,
    // so a refused change leaves the holders alone; entries with key 0 or without a holder have
    // nothing to take.
    if (result == TPerformResult::Done || result == TPerformResult::NotRecorded)
        for (const THotKeyTakeover& takeover : takeovers)
            if (takeover.Key != 0 && takeover.Holder.Kind != hhNone)
                DialogServices().TakeHotKey(takeover);
    return result;
}

std::string TDialogServices::HotKeyText(int32_t key) {
    return HotKeyCodeToText(key);
}

bool TDialogServices::OpenStyleSource(const std::string& path, TStyleImportSource& source,
                                      std::string& reason) {
    for (const TOpenDocument& open : OpenDocuments())
        if (open.Document && open.Document->FileName == path) {
            // Only the plain pointer is set and source.Opened is left untouched, so the source
            // does not become the owner of a document the user has open.
            source.Document = open.Document;
            return true;
        }
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    options.FileName = path;
    // What the loader would say in a box becomes the reason the caller shows.
    TRecordingMessageBox said;
    // The message service is global, so the previous one must be put back right after the load;
    // otherwise later messages would go to a local object that no longer exists.
    TMessageBoxService& previous = MessageBoxService();
    SetMessageBoxService(&said);
    const bool loaded = doc->Load(options);
    SetMessageBoxService(&previous);
    if (!loaded) {
        // When the loader reported several messages, the last one becomes the reason; the general
        // text serves when it reported none.
        reason = said.Asked.empty() ? "Cannot open file \"" + path + "\"." : said.Asked.back().Text;
        return false;
    }
    source.Opened = std::move(doc);
    source.Document = source.Opened.get();
    return true;
}

bool TDialogServices::OpenFolder(const std::string& folder) {
    // The same text serves both failures: it is handed to the watched program and shown here when
    // the start itself fails.
    const std::string failure =
        "The folder \"" + folder + "\" cannot be shown: no program on this desktop shows folders.";
    if (StartWatchedProgram("xdg-open", {folder}, failure)) return true;
    ShowErrorMessage(failure);
    return false;
}

bool TDialogServices::AddToFavorites(const std::string& file, const std::string& subfolder) {
    return !AddFavoriteLink(Options().Internal.FavoritesFolder, subfolder, file).empty();
}

TTemplateApplier& TWindowlessDialogServices::TemplateApplier() {
    // Created on the first request and kept, so the returned reference stays valid as long as this
    // services object.
    if (!applier_) applier_ = std::make_unique<TNoDocumentApplier>();
    return *applier_;
}

TDialogServices& DialogServices() {
    static TWindowlessDialogServices defaults;
    // The installed pointer is borrowed and never deleted here, so its owner must install nullptr
    // before destroying the object.
    return installed ? *installed : defaults;
}

void SetDialogServices(TDialogServices* services) {
    installed = services;
}

} // namespace vel
