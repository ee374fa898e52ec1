/*
 * Finds, loads, lists and seeds document templates, with copies built into the program as the
 * fallback. OpenTemplate is the centre: it looks among the open documents, then on disk, then in
 * the built-in resources, and its result tells by Owned whether the caller holds a hidden document
 * or borrows an open one. ChangeDefaultTemplate relies on that difference to decide about saving.
 * Paths are made by joining the templates folder and a name directly, so the folder string has to
 * end with a slash.
 */
#include "shell/Templates.h"

#include "core/ConstTables.h"
#include "core/Paths.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Folders.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace vel {

namespace {

constexpr const char* TemplateResourceType = "DOCTEMPLATE";

struct TBuiltInTemplate {
    const char* Resource;
    const char* FileName;
};
// FindBuiltIn and SeedTemplates pick up a new entry by themselves, but IsBuiltInTemplatePath and
// ListTemplates name the two files on their own and would need it added.
constexpr TBuiltInTemplate BuiltInTemplates[] = {{"NORMAL", NormalTemplateName},
                                                 {"PLAIN", PlainTemplateName}};

std::string FileNamePart(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

const TBuiltInTemplate* FindBuiltIn(const std::string& fileName) {
    for (const TBuiltInTemplate& t : BuiltInTemplates)
        if (PathsEqual(fileName, t.FileName)) return &t;
    return nullptr;
}

// Only the first match is replaced and the inserted text is not searched again, so a folder name
// containing "%s" stays intact.
std::string ReplaceFirst(std::string text, std::string_view what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

} // namespace

std::string BuiltInTemplateContent(const std::string& fileName) {
    const TBuiltInTemplate* t = FindBuiltIn(fileName);
    if (!t) return {};
    const std::span<const uint8_t> data = GetResourceData(t->Resource, TemplateResourceType);
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

bool LoadRtfDocumentFromMemory(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    // The options only view the caller's bytes, which therefore must stay alive until Load
    // returns.
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    return doc.Load(options);
}

bool EnsureTemplatesFolder() {
    const std::string folder = GetTemplatesFolder();
    ForceFolder(folder); // a failure shows in the test below
    // An executable file passes the X_OK test as well, so the path must also prove to be a folder.
    return access(folder.c_str(), X_OK) == 0 && std::filesystem::is_directory(folder);
}

void SeedTemplates() {
    if (!EnsureTemplatesFolder()) return;
    const std::string folder = GetTemplatesFolder();
    // Only missing files are written, so templates the user has changed survive each start.
    for (const TBuiltInTemplate& t : BuiltInTemplates)
        if (!std::filesystem::exists(folder + t.FileName))
            SaveResourceToFile(t.Resource, TemplateResourceType, folder + t.FileName);
    if (!std::filesystem::exists(folder + DavevuVodeTemplateName))
        SaveResourceToFile("NORMAL", TemplateResourceType, folder + DavevuVodeTemplateName);
}

std::string GetTemplateNameForFormat(int32_t format) {
    // The configured names: RTF (general), DOC, DOCX, COD, TXT.
    const auto& names = Options().General.DefDocTemplates.Templates;
    int32_t slot = 0;
    switch (format) {
    case dfDOC:
        slot = 1;
        break;
    case dfDOCX:
        slot = 2;
        break;
    case dfCOD:
        slot = 3;
        break;
    case dfTXT:
        slot = 4;
        break;
    default:
        break;
    }
    const std::string& name = names[static_cast<size_t>(slot)];
    if (!name.empty()) return name;
    // An empty setting falls back to the plain template for text and to the normal one for the
    // other slots.
    return slot == 4 ? PlainTemplateName : NormalTemplateName;
}

bool IsBuiltInTemplatePath(const std::string& path) {
    const std::string folder = GetTemplatesFolder();
    return PathsEqual(path, folder + NormalTemplateName) ||
           PathsEqual(path, folder + PlainTemplateName);
}

bool LoadBuiltInTemplate(const std::string& path, TDoc& doc) {
    // Only the file name decides which content is used, whatever folder the path points to; the
    // document still takes the full path as its name.
    const std::string content = BuiltInTemplateContent(FileNamePart(path));
    if (content.empty()) return false;
    if (!LoadRtfDocumentFromMemory(doc, content)) return false;
    doc.FormatCode = dfRTF;
    doc.FileName = path;
    doc.SetModified(false);
    return true;
}

bool IsInTemplatesFolder(const std::string& path) {
    const std::string folder = GetTemplatesFolder();
    // The slash that parent_path drops is put back so that whole folder names are compared. With
    // the folder "/t/", "/t/a/x.rtf" gives "/t/a/" and matches, while "/tmp/x.rtf" gives "/tmp/"
    // and does not.
    const std::string parent = std::filesystem::path(path).parent_path().string() + "/";
    if (parent.size() < folder.size()) return false;
    return PathsEqual(path.substr(0, folder.size()), folder);
}

TTemplateDocument OpenTemplate(TDocDispatcher* dispatcher, const std::string& name) {
    // Keeps the dispatcher in its template opening state until the function returns, on whichever
    // path that happens.
    std::unique_ptr<TDispatcherStateScope> opening;
    if (dispatcher)
        opening = std::make_unique<TDispatcherStateScope>(*dispatcher, dsOpeningTemplate);
    // An empty name is replaced first, which also makes the front() call below valid.
    const std::string wanted = name.empty() ? NormalTemplateName : name;
    TTemplateDocument result;
    if (dispatcher) {
        if (TDoc* open = dispatcher->FindDocument(wanted, false)) {
            result.Document = open;
            return result;
        }
    }
    // A relative name lives in the templates folder; a full path stays as it is.
    const std::string path = wanted.front() == '/' ? wanted : GetTemplatesFolder() + wanted;
    if (dispatcher) {
        if (TDoc* open = dispatcher->FindDocument(path, false)) {
            result.Document = open;
            return result;
        }
    }
    // Held locally until loading succeeds: an early return frees it and hands back a result whose
    // Document is nullptr.
    auto doc = std::make_unique<TDoc>();
    if (std::filesystem::exists(path)) {
        doc->SetFlag(flNoQuestions, true);
        // Only a regular file is read: a FIFO or a device would never end.
        if (!IsRegularFile(path) || !LoadDocumentFile(*doc, path, DETECT_FORMAT)) return result;
    } else if (IsBuiltInTemplatePath(path)) {
        if (!LoadBuiltInTemplate(path, *doc)) return result;
    } else {
        ShowErrorMessage(CannotOpenFileMessage(path));
        if (!LoadBuiltInTemplate(GetTemplatesFolder() + NormalTemplateName, *doc)) return result;
    }
    result.Document = doc.get();
    result.Owned = std::move(doc);
    return result;
}

void ListTemplates(std::vector<std::string>& list) {
    list.clear();
    const std::string folder = GetTemplatesFolder();
    for (const char* extension : {"rtf", "doc", "docx", "cod", "wri", "txt"})
        ListFilesInTree(folder, std::string("*.") + extension, list, false);
    for (const char* builtIn : {NormalTemplateName, PlainTemplateName}) {
        const std::string path = folder + builtIn;
        // Compared with PathsEqual, so a built-in template already found on disk is not listed a
        // second time.
        if (std::none_of(list.begin(), list.end(),
                         [&](const std::string& p) { return PathsEqual(p, path); }))
            list.push_back(path);
    }
}

void ListTemplatesAndOpenDocuments(const TDocDispatcher& dispatcher,
                                   std::vector<std::string>& list) {
    ListTemplates(list);
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        const std::string& name = dispatcher.GetDocument(i)->FileName;
        // Names are compared as exact strings, and documents sharing a name, an empty one
        // included, appear once.
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
}

bool ChooseTemplateFile(std::string& name, const std::string& title,
                        const TTemplateDialog& dialog) {
    const std::string folder = GetTemplatesFolder();
    if (!EnsureTemplatesFolder()) {
        ShowErrorMessage(ReplaceFirst("Cannot create folder \"%s\".", "%s", folder));
        return false;
    }
    if (!dialog) return false;
    // Paired with PopCurrentFolder after the loop, so the loop must be left by break; a return
    // inside it would skip the restoring.
    PushCurrentFolder();
    bool chosen = false;
    for (;;) {
        std::string fileName;
        if (!name.empty()) {
            fileName = folder + name;
            // A preset whose file is gone is dropped, and the caller's name stays empty even if
            // the dialog is then cancelled.
            if (!std::filesystem::exists(fileName)) {
                fileName.clear();
                name.clear();
            }
        }
        const std::string initial =
            fileName.empty() ? folder
                             : std::filesystem::path(fileName).parent_path().string() + "/";
        std::string picked;
        if (!dialog(initial, fileName, title, picked)) break;
        if (IsInTemplatesFolder(picked)) {
            // Cuts off the folder to leave the relative name: "/t/letters/a.rtf" under "/t/"
            // becomes "letters/a.rtf".
            name = picked.substr(folder.size());
            chosen = true;
            break;
        }
        ShowInfoMessage(ReplaceFirst("Document templates should be stored under this folder (or "
                                     "any of its subfolders):\r\r%s",
                                     "%s", folder));
    }
    PopCurrentFolder();
    return chosen;
}

bool ChangeDefaultTemplate(TDocDispatcher* dispatcher, const std::string& message,
                           const std::function<void(TDoc&)>& apply) {
    const std::string name = GetTemplateNameForFormat(Options().General.DefDocTemplates.DefDocFmt);
    const std::string question =
        message + "\r\rThis change will affect all new documents created from the \"" +
        FileNamePart(name) + "\" template.";
    // Any answer but Yes ends here, before the template is even opened.
    if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return false;
    TTemplateDocument doc = OpenTemplate(dispatcher, name);
    if (!doc.Document) return false;
    if (apply) apply(*doc.Document);
    if (doc.IsOpenDocument()) return true; // the change stays in the window, unsaved
    TDocSavingOptions options;
    options.Range = doc.Document->GetMainTextRange();
    // Saved in the format the document was loaded in, so a template keeps its file type.
    options.Format = doc.Document->FormatCode;
    return doc.Document->Save(options) == 0;
}

} // namespace vel
