// The file commands of document projects (new, open, save, save as, close), the favourites and
// the writing data.

#include "core/Paths.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/Favorites.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FileCommands.h"
#include "shell/Projects.h"
#include "shell/SafeCopies.h"
#include "shell/SaveCommands.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vel {

namespace {

constexpr const char* ProjectExtension = ".vdpr";

// Only the first "%s" is replaced, and the value goes in as plain text, so a project name that
// itself holds "%s" appears unchanged. A pattern without the mark comes back as it was.
std::string FillPattern(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

// The test by which project saving, project closing and the favourites below pass over the Davevu
// Vode, which may stay open when the other documents are gone.
bool IsClipDocument(const TDoc& doc) {
    return doc.Settings.DavevuVode != 0;
}

// A project file chosen without an extension gets the projects' own, so that it is read as a
// project when opened again.
std::string WithProjectExtension(const std::string& path) {
    std::filesystem::path p(path);
    // "Notes" becomes "Notes.vdpr", but "Notes.v2" already has the extension ".v2" and stays as it
    // is. The += joins the text directly, where /= would put in a folder separator.
    if (p.extension().empty()) p += ProjectExtension;
    return p.string();
}

// The project dialog: the chosen path, empty when cancelled.
std::string RunProjectDialog(uint8_t kind, const std::string& fileName) {
    TFileDialogRequest request;
    request.Kind = kind;
    request.FileName = fileName;
    if (!FileDialogs().Run(request)) return {};
    // A project picked for opening keeps its exact path; only a name chosen for saving is
    // completed.
    return kind == fdSaveProject ? WithProjectExtension(request.FileName) : request.FileName;
}

// The main window's caption names the project, and bar 14 shows while one is open.
void ProjectCaptionChanged() {
    RequestInterfaceUpdate();
    FileDialogs().RefreshInterface();
}

void NewProject(TDocDispatcher& dispatcher) {
    // The path is asked for before the current project is closed, so that cancelling the dialog
    // leaves that project and its documents untouched.
    const std::string path =
        RunProjectDialog(fdSaveProject, GetDefaultDocFolder(Options()) + "New project");
    if (path.empty()) return;
    if (CurrentProject() && !CloseProject(dispatcher, true)) return;
    if (CurrentProject()) return;
    auto project = std::make_unique<TDocProject>();
    // No file is written in this function; Path tells a later SaveProject where to write.
    project->Path = path;
    SetCurrentProject(std::move(project));
    ProjectCaptionChanged();
}

void SaveProjectAs(TDocDispatcher& dispatcher) {
    TDocProject* project = CurrentProject();
    if (!project) return;
    const std::string path = RunProjectDialog(fdSaveProject, project->Path);
    // The comparison sees the completed name: with "Book.vdpr" open, choosing "Book" in the same
    // folder counts as the same file and does nothing.
    if (path.empty() || PathsEqual(path, project->Path)) return;
    // Path has to change before the call, because SaveProject takes its target from the project.
    project->Path = path;
    SaveProject(dispatcher);
    ProjectCaptionChanged();
}

} // namespace

// Only the last extension goes: "/work/Book.v2.vdpr" gives "Book.v2".
std::string ProjectDisplayName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

bool SaveProject(TDocDispatcher& dispatcher) {
    TDocProject* project = CurrentProject();
    if (!project) return false;
    // The documents are saved ahead of the project file, and the first one that fails or is
    // cancelled ends the work with the project file not written.
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        TDoc* doc = dispatcher.GetDocument(i);
        if (!doc || IsClipDocument(*doc) || !doc->IsSaveNeeded()) continue;
        if (SaveDocument(*doc) != srSaved) return false;
    }
    return project->SaveToFile(dispatcher, project->Path);
}

bool CloseProject(TDocDispatcher& dispatcher, bool withDocuments) {
    TDocProject* project = CurrentProject();
    if (!project) return true;
    const uint16_t answer = ShowMessageBox(
        FillPattern(SaveProjectBeforeClosingQuestion, ProjectDisplayName(project->Path)),
        mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel));
    if (answer == mrCancel) return false;
    // The || stops at a failed document save, so the project file is written only after all of
    // them succeeded. Either failure returns while the project is still current.
    if (answer == mrYes &&
        (!SaveAllDocuments(dispatcher) || !project->SaveToFile(dispatcher, project->Path)))
        return false;
    // Do not use the project pointer below this line: the current project is handed over as a
    // unique_ptr, and clearing it may destroy the object. From here on OfferToCloseProject also
    // finds no project and returns without asking.
    SetCurrentProject(nullptr);
    if (withDocuments) {
        // Answered No, the documents were not saved: each one with changes still asks its
        // own question, so that closing a project never throws work away unasked.
        std::vector<TDoc*> closing;
        // The pointers are collected before anything closes, since closing documents while walking
        // the dispatcher by index would shift the positions.
        for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
            if (TDoc* doc = dispatcher.GetDocument(i); doc && !IsClipDocument(*doc))
                closing.push_back(doc);
        // The result does not change the outcome: when a document refuses, the documents stay
        // open, but the project is already closed and the function still returns true.
        CloseDocuments(dispatcher, closing);
    }
    ProjectCaptionChanged();
    return true;
}

void OfferToCloseProject(TDocDispatcher& dispatcher) {
    TDocProject* project = CurrentProject();
    if (!project) return;
    // One remaining document other than the Davevu Vode is enough to leave the project open
    // without a question.
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (TDoc* doc = dispatcher.GetDocument(i); doc && !IsClipDocument(*doc)) return;
    if (ShowMessageBox(FillPattern(CloseProjectQuestion, ProjectDisplayName(project->Path)),
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes)
        CloseProject(dispatcher, true);
}

void ProjectCommand(TDocDispatcher& dispatcher, int32_t id) {
    switch (id) {
    case 1311:
        NewProject(dispatcher);
        break;
    case 1312:
        // A cancelled dialog gives an empty path. A chosen project goes through the same OpenPath
        // call whatever its extension is.
        if (const std::string path = RunProjectDialog(fdOpenProject, {}); !path.empty())
            dispatcher.OpenPath(path);
        break;
    case 1313:
        SaveProject(dispatcher);
        break;
    case 1314:
        SaveProjectAs(dispatcher);
        break;
    case 1315:
    case 1316:
        CloseProject(dispatcher, id == 1315);
        break;
    default:
        break;
    }
}

void AddToFavoritesCommand(TDoc* doc) {
    // An empty path after the project question means that the document is wanted: No leaves it
    // empty, as does having no project at all, and both go on to the document checks.
    std::string path;
    if (TDocProject* project = CurrentProject()) {
        const std::string question =
            "Would you like to add the active document project \"" +
            ProjectDisplayName(project->Path) +
            "\" to your Velmoran Favorites?\r\rIf you click \"No\", only the active document (\"" +
            (doc ? std::filesystem::path(doc->FileName).filename().string() : std::string()) +
            "\") will be added to your Velmoran Favorites.";
        const uint16_t answer = ShowMessageBox(
            question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel));
        if (answer == mrCancel) return;
        if (answer == mrYes) path = project->Path;
    }
    if (path.empty()) {
        if (!doc) return;
        if (IsClipDocument(*doc)) {
            ShowInfoMessage("The Davevu Vode cannot be added to Favorites.");
            return;
        }
        // Either condition refuses: a document flagged as never saved has no file to point to,
        // even if FileName already holds a name.
        if (doc->Flag(flNeverSaved) || doc->FileName.empty()) {
            ShowInfoMessage("The active document is newly created, and doesn't have a "
                            "corresponding file on a disk yet. It cannot be added to Favorites.");
            return;
        }
        path = doc->FileName;
    }
    const std::string root = Options().Internal.FavoritesFolder;
    std::vector<std::string> folders = ListFavoriteFolders(root);
    std::string folder;
    // With no folder or a single one there is nothing to choose, and the folder name passed on
    // stays empty. The list is sorted only for the dialog.
    if (folders.size() > 1) {
        std::sort(folders.begin(), folders.end());
        if (!FileDialogs().ChooseFavoritesFolder(folders, folder)) return;
    }
    if (DialogServices().AddToFavorites(path, folder)) {
        DialogServices().FavoritesChanged();
        // Set only when the favourite was really added; the |= keeps the other state flags as they
        // are.
        GetCommandManager().StateFlags |= sfRebuildFavorites;
    }
}

void ResetWritingData(TDocDispatcher& dispatcher, TDoc* doc, bool all) {
    if (all) {
        // This branch does not touch doc, so it may be null when all is set.
        for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
            if (TDoc* each = dispatcher.GetDocument(i)) dispatcher.ResetWritingStats(*each);
        Options().WritingData.clear();
        return;
    }
    if (!doc) return;
    dispatcher.ResetWritingStats(*doc);
    // The record is found by the exact file name; a document without a record just has its running
    // figures reset.
    std::erase_if(Options().WritingData,
                  [&](const TWritingDataEntry& entry) { return entry.Name == doc->FileName; });
}

} // namespace vel
