#include "shell/ClipCommands.h"

#include "core/FileHistory.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/PasteRequest.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "ui/MessageBox.h"

#include <utility>

#include <sys/stat.h>

namespace vel {

namespace {

bool IsFile(const std::string& name) {
    struct stat info {};
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void InsertClipCommand() {
    TDoc* doc = GetCommandDocument();
    const std::string name = ClipNameToInsert();
    if (!doc || !IsFile(name)) return;
    // A clip brings its own text: no recent-file entry, fields of the clip updated; a
    // picture file is pasted as a picture by the same request.
    {
        const TClipInsertionScope inserting;
        doc->InsertFile(name, 7);
    }
    RequestInterfaceUpdate();
}

void AddToHistory(TFileHistory which, const std::string& file) {
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->FileHistory(which).AddFile(file, Options().General.DocsToKeep);
}

} // namespace

std::string& ClipNameToInsert() {
    static std::string name;
    return name;
}

void RegisterClipCommands(TCommandManager& manager) {
    manager.RegisterHandler({5200, 5200, [](int32_t) { InsertClipCommand(); }, {}});
    // Quick Tables: where they are kept (the Clip Library page that would show the folder
    // is not part of this version).
    manager.RegisterHandler({5260, 5260, [](int32_t) { ShowInfoMessage(QuickTablesInfo); }, {}});
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.ClipSelected = [] { return IsFile(ClipNameToInsert()); };
    // A document or picture file inserted by a paste (not as a clip) joins the recent lists
    // that the Insert file and Insert picture drop-downs offer.
    TPasteEnvironment& env = PasteEnvironment();
    env.AddRecentDocument = [](const std::string& file) { AddToHistory(fhInsertDocFiles, file); };
    env.AddRecentPicture = [](const std::string& file) { AddToHistory(fhPictureFiles, file); };
}

bool InsertClipFile(TCommandManager& manager, const std::string& file) {
    const std::string saved = std::exchange(ClipNameToInsert(), file);
    const bool done = manager.Execute(5200);
    ClipNameToInsert() = saved;
    return done;
}

} // namespace vel
