#pragma once
// Document projects: a small text file (".vdpr") naming documents that are opened together
// and which of them is active. One line per document, CR LF between lines, none after the
// last; each line is the document's path in portable form ("%" for the user data folder,
// "%%" for the program's drive in portable mode), the active one marked by a leading "*".
// Any control character other than CR and LF makes the file no project at all.
//
// Opening a project closes the open documents, opens the project's and makes the project the
// current one; the project commands and the main window's close write the open documents back
// into it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TDocDispatcher;

// At most this many lines of a project are opened (no more documents can be open).
inline constexpr int32_t MAX_PROJECT_LINES = 100;

class TDocProject {
public:
    // Reads the whole file into text; on success the project takes the path. A failure is
    // reported with Retry and Cancel; Cancel gives false.
    bool LoadFromFile(const std::string& path, std::string& text);
    // Writes the dispatcher's open documents as a project file. A file that already holds
    // exactly that text is left untouched. False when writing failed and the user gave up.
    bool SaveToFile(const TDocDispatcher& dispatcher, const std::string& path);

    std::string Path; // empty until the file has been read
};

// The current project, nullptr when none.
TDocProject* CurrentProject();
void SetCurrentProject(std::unique_ptr<TDocProject> project);

// The project text of the open documents in list order: untitled documents, the Davevu Vode
// and restored safe copies whose file has gone are left out; the active one is marked.
std::string BuildProjectText(const TDocDispatcher& dispatcher, const TDoc* active);
// False for text holding a control character other than CR and LF.
bool IsValidProjectText(std::string_view text);
// The path with its drive (the mount point holding it) replaced by the drive of the project
// file; the path itself when either has no drive or they are the same.
std::string DriveRelocatedPath(const std::string& path, const std::string& projectPath);

// The close query of a document window (it asks to save a modified document); the window code
// installs it. Unset, the file commands' question is asked (DocumentCloseQuery).
using TDocumentCloseQuery = std::function<bool(TDoc&)>;
void SetDocumentCloseQuery(TDocumentCloseQuery query);
bool QueryCloseDocument(TDoc& doc);

// The project route of opening a path: closes the open documents (each may refuse, which
// drops the project), saves the current project, and opens the documents of the new one,
// relocated to the project file's drive when the project moved to another drive with all its
// files. True when the project became current.
bool OpenProject(TDocDispatcher& dispatcher, const std::string& path);

// Writes the current project back to its file (the main window's close, the project
// commands). True when there is none or it was written.
bool WriteCurrentProject(const TDocDispatcher& dispatcher);

} // namespace vel
