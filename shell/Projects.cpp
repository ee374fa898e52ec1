/*
 * Reads, writes and switches document projects, and holds the current one. OpenProject drives the
 * whole sequence: it loads and checks the new text, asks each document to close, saves the old
 * project, closes the documents, then decodes the lines and opens what they name. Saving goes the
 * other way, from the dispatcher's document list through BuildProjectText to an atomic write. The
 * order in OpenProject matters, because the old project's text is built from the documents still
 * open.
 */
#include "shell/Projects.h"

#include "core/HookSlots.h"
#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommands.h"
#include "shell/ShellManagers.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vel {

namespace {

// Owns the project; pointers handed out by CurrentProject dangle once SetCurrentProject replaces
// it.
std::unique_ptr<TDocProject> currentProject;
THookSlot<TDocumentCloseQuery> closeQuery("SetDocumentCloseQuery");

std::string WithPath(const char* pattern, const std::string& path) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

// Retry and Cancel, Cancel by default: a box left to its default never loops.
bool AskRetry(const std::string& text, bool withIgnore, bool* ignored = nullptr) {
    uint16_t buttons = ButtonBit(mbRetry) | ButtonBit(mbCancel);
    if (withIgnore) buttons |= ButtonBit(mbIgnore);
    MessageDlgInfo.DefaultButton = mbCancel;
    const uint16_t answer = ShowMessageBox(text, mtError, buttons);
    if (ignored) *ignored = answer == mrIgnore;
    return answer == mrRetry;
}

bool IsDavevuVode(const TDoc& doc) {
    return doc.Settings.DavevuVode != 0 || doc.FileName == DavevuVodePath;
}

// The opened flag lets LoadFromFile tell a file that cannot be opened from one that fails while
// being read.
bool ReadProjectFile(const std::string& path, std::string& text, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// CR LF counts as one break, a lone CR or LF as one too. "a\r\nb" breaks at 1 and resumes at 3,
// giving "a" and "b"; a break at the very end adds an empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end == text.size()) break;
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

struct TProjectLine {
    std::string Path;
    bool Active = false;
};

// A line of the project: the active mark taken off, the portable form decoded, and a bare
// file name taken from the project's folder. Empty when the line names nothing.
TProjectLine DecodeLine(std::string line, const std::string& projectFolder) {
    TProjectLine result;
    if (!line.empty() && line.front() == '*') {
        result.Active = true;
        line.erase(0, 1);
    }
    // The mark has to go before decoding, and the slash test needs the decoded path. The test for
    // empty keeps a blank path from turning into the project folder itself. The folder is joined
    // as it stands, so it must end in a slash.
    std::string path = DecodePortablePath(line);
    if (!path.empty() && path.find('/') == std::string::npos) path = projectFolder + path;
    result.Path = std::move(path);
    return result;
}

} // namespace

TDocProject* CurrentProject() {
    return currentProject.get();
}

// Nothing is saved here: a caller that wants the old project written must do so first.
void SetCurrentProject(std::unique_ptr<TDocProject> project) {
    currentProject = std::move(project);
}

void SetDocumentCloseQuery(TDocumentCloseQuery query) {
    closeQuery = std::move(query);
}

bool QueryCloseDocument(TDoc& doc) {
    return closeQuery ? closeQuery(doc) : DocumentCloseQuery(doc);
}

bool IsValidProjectText(std::string_view text) {
    // Unsigned, because the bytes of non-ASCII names could be negative as plain char and be
    // refused as control characters. A tab (9) is refused.
    for (unsigned char c : text)
        if (c < 32 && c != 10 && c != 13) return false;
    return true;
}

std::string BuildProjectText(const TDocDispatcher& dispatcher, const TDoc* active) {
    std::string text;
    // Tracks the first line written, not index 0, since leading documents may be skipped: with the
    // first of three left out the text is "b\r\n*c". If the active document is left out, no line
    // is marked.
    bool first = true;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        const TDoc& doc = *dispatcher.GetDocument(i);
        if (doc.Flag(flNeverSaved) || IsDavevuVode(doc) || doc.FileName.empty()) continue;
        if (doc.Flag(flSafeCopy) && !std::filesystem::exists(doc.FileName)) continue;
        if (!first) text += "\r\n";
        first = false;
        if (&doc == active) text += '*';
        text += EncodePortablePath(doc.FileName);
    }
    return text;
}

std::string DriveRelocatedPath(const std::string& path, const std::string& projectPath) {
    const std::string from = MountOfPath(path).MountPoint;
    const std::string to = MountOfPath(projectPath).MountPoint;
    if (from.empty() || to.empty() || from == to) return path;
    // The root file system holds everything: a path there is relocated only by its own mount.
    if (from == "/") return to + path;
    if (path.compare(0, from.size(), from) != 0) return path;
    // With mounts /media/a and /media/b, "/media/a/x" becomes "/media/b/x". A target of "/" adds
    // nothing, because the remainder already starts with a slash: "/x", not "//x".
    return (to == "/" ? std::string() : to) + path.substr(from.size());
}

// Path is set only after a successful read. The text is not validated here; OpenProject does that.
bool TDocProject::LoadFromFile(const std::string& path, std::string& text) {
    for (;;) {
        bool opened = false;
        // Only a regular file is read: a FIFO would never end.
        if (IsRegularFile(path) && ReadProjectFile(path, text, opened)) break;
        const char* message = opened ? "Error reading file \"%s\"." : "Cannot open file \"%s\".";
        if (!AskRetry(WithPath(message, path), false)) return false;
    }
    Path = path;
    return true;
}

bool TDocProject::SaveToFile(const TDocDispatcher& dispatcher, const std::string& path) {
    const std::string text = BuildProjectText(dispatcher, GetActiveDocument());
    if (std::filesystem::exists(path)) {
        bool opened = false;
        std::string current;
        // Unchanged documents leave the file alone, its time stamp too.
        if (ReadProjectFile(path, current, opened) && current == text) return true;
    }
    for (;;) {
        try {
            WriteFileAtomic(path, text);
            return true;
        } catch (const std::system_error&) {
            bool ignored = false;
            if (AskRetry(WithPath("Error writing file \"%s\".", path), true, &ignored)) continue;
            // Ignore counts as success, so OpenProject goes on to close the documents although the
            // write failed; Cancel returns false and stops it.
            return ignored;
        }
    }
}

bool WriteCurrentProject(const TDocDispatcher& dispatcher) {
    TDocProject* project = CurrentProject();
    return !project || project->SaveToFile(dispatcher, project->Path);
}

bool OpenProject(TDocDispatcher& dispatcher, const std::string& path) {
    // Refuses to start a second project while the lines of one are still being opened.
    if (dispatcher.State & dsOpeningProject) return false;
    if ((dispatcher.State & dsStartupOpening) &&
        (CurrentProject() || dispatcher.DocumentCount() > 0))
        return false;
    if (CurrentProject() && PathsEqual(CurrentProject()->Path, path)) return false;

    auto project = std::make_unique<TDocProject>();
    std::string text;
    // Loaded and checked before anything is closed, so an unreadable or invalid project leaves the
    // open documents and the current project alone.
    if (!project->LoadFromFile(path, text) || !IsValidProjectText(text)) return false;

    auto isDavevuVode = [&](int32_t i) { return IsDavevuVode(*dispatcher.GetDocument(i)); };
    // Every document is asked before the first is closed, so one refusal keeps them all open. The
    // Davevu Vode is neither asked nor closed.
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (!isDavevuVode(i) && !QueryCloseDocument(*dispatcher.GetDocument(i))) return false;
    if (TDocProject* old = CurrentProject()) {
        // Must come before the closing loop: SaveToFile lists the open documents, and afterwards
        // there would be none left to list. A failed save leaves the old project current.
        if (!old->SaveToFile(dispatcher, old->Path)) return false;
        SetCurrentProject(nullptr);
        EditorHost().UpdateUI();
    }
    // Runs backwards so that a document leaving the list does not shift the indexes still to be
    // visited.
    for (int32_t i = dispatcher.DocumentCount() - 1; i >= 0; --i)
        if (!isDavevuVode(i)) dispatcher.CloseDocument(dispatcher.GetDocument(i), true);

    // Copied first, since project is null after the move below.
    const std::string projectPath = project->Path;
    SetCurrentProject(std::move(project));
    const std::string folder = std::filesystem::path(projectPath).parent_path().string() + "/";
    std::vector<TProjectLine> lines;
    {
        const std::vector<std::string> raw = SplitLines(text);
        // The limit applies to raw lines, so blank ones count towards it.
        const size_t count = std::min(raw.size(), static_cast<size_t>(MAX_PROJECT_LINES));
        for (size_t i = 0; i < count; ++i) {
            TProjectLine line = DecodeLine(raw[i], folder);
            if (!line.Path.empty()) lines.push_back(std::move(line));
        }
    }

    std::string activePath;
    {
        TDispatcherStateScope opening(dispatcher, dsOpeningProject);
        // A project moved to another drive with all its files opens them there.
        int32_t missing = 0, relocatable = 0;
        for (const TProjectLine& line : lines) {
            if (std::filesystem::exists(line.Path)) continue;
            ++missing;
        }
        for (const TProjectLine& line : lines)
            if (std::filesystem::exists(DriveRelocatedPath(line.Path, projectPath))) ++relocatable;
        // All or nothing: at least one file is missing and every line exists at its relocated
        // path. With three lines and one missing, three relocated hits move them all; two hits
        // leave every path as written.
        const bool relocate = missing > 0 && relocatable == static_cast<int32_t>(lines.size());
        for (const TProjectLine& line : lines) {
            const std::string target =
                relocate ? DriveRelocatedPath(line.Path, projectPath) : line.Path;
            dispatcher.OpenPath(target);
            // Keeps the relocated path, since the lookup below must match what was opened. If
            // several lines are marked, the last one wins.
            if (line.Active) activePath = target;
        }
    }

    bool result = true;
    // Outside startup the marked document is activated at once. During startup its path is left in
    // the options instead, and a project that opened no document is dropped with a false result.
    if (!(dispatcher.State & dsStartupOpening)) {
        if (TDoc* active = activePath.empty() ? nullptr : dispatcher.FindDocument(activePath, true))
            dispatcher.WindowHost().ActivateWindow(*active);
    } else if (dispatcher.DocumentCount() > 0) {
        Options().LoadSave.ReloadDoc_ToActivate = activePath;
    } else {
        SetCurrentProject(nullptr);
        result = false;
    }
    EditorHost().UpdateUI();
    return result;
}

} // namespace vel
