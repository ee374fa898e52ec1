#pragma once
// The document dispatcher: the one owner of the open documents, made at start-up after the
// main window and freed first at shutdown.
//
// Every way of getting a document on screen goes through it (the Open command, the recent
// lists, the command line, the single-instance hand-over, dropped files, start-up), and
// documents leave only through CloseDocument. It also keeps the process-wide things that
// concern all open documents at once: the six file histories, the writing statistics and
// ebook metadata per file, the password of the last encrypted document, the side-by-side
// pair and the picture memory budget.
//
// Document identity is the canonical path compared byte for byte: file names on Linux are
// case-sensitive, so "a.rtf" and "A.rtf" are two documents.
//
// Document windows are told what happens through TDocWindowHost. Its base does nothing, so
// until windows exist the dispatcher's documents are hidden ones; the window code installs
// its own host.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TDocObject;
class TFileList;

inline constexpr int32_t MAX_OPEN_DOCUMENTS = 100;

// Scope bits of TDocDispatcher::State: each is set for the time of its operation.
enum TDispatcherState : uint16_t {
    dsStartupOpening = 0x0001,
    dsLoading = 0x0002,   // OpenDocument is loading a file
    dsReopening = 0x0004, // the documents of the last run are being reopened
    dsOpeningTemplate = 0x0020,
    dsInsertingClip = 0x0080, // a clip is pasted: its text brings no final paragraph mark
    dsOpeningProject = 0x0400,
    dsSideBySide = 0x0800,
};

// Options of TDocDispatcher::OpenDocument.
enum TOpenDocumentOption : uint32_t {
    ooFromOpenPath = 1, // no further effect
    ooSafeCopy = 2,     // a restored safe copy: admitted beyond the limit, no recent-list entry
    ooReopening = 4,    // reopening the last run: no recent-list entry, status bar left alone
};

// Format code that asks the loader to detect the format.
inline constexpr int32_t DETECT_FORMAT = 7;

// The six file histories, in the order of TOptions::RecentLists and their settings sections.
enum TFileHistory : int32_t {
    fhRecentDocs = 0,     // recent documents (files)
    fhOpenDocFolders = 1, // Open Document and Open Document Project (folders)
    fhSaveAsFolders = 2,  // the Save As dialogs (folders)
    fhInsertDocFiles = 3, // recently inserted documents (files)
    fhPictureFolders = 4, // Open Picture and Save Picture (folders)
    fhPictureFiles = 5,   // recently inserted pictures (files)
};

// The Davevu Vode's pseudo-path: a zero byte and "davevuvode" (11 characters).
extern const std::string DavevuVodePath;
// The bit of the View option flags that reopens the Davevu Vode's window at the next start.
inline constexpr uint16_t vfDavevuVodeWindow = 0x10;

// The file-type filters of the document dialogs. The Open filter's index k (1-based) is
// format k-1 for k 1..7, index 8 detects the format; the Save As filter lists the writable
// formats only.
extern const std::array<const char*, 7> FormatFilters;
std::string OpenDocumentFilter();
// The index of "All Document Types" in OpenDocumentFilter(): the reader is found by content.
inline constexpr int32_t kAllDocumentTypesFilter = 8;
std::string SaveDocumentFilter();

// The name of a new document made from a picture file: the picture's name with the default
// name's folder and extension ("/pics/cat.png" and "/docs/Doc03.rtf" give "/docs/cat.rtf").
std::string PictureDocumentName(const std::string& picturePath, const std::string& defaultName);

// The message of the open-documents limit (%d: the limit).
extern const char* const TooManyDocumentsMessage;

// Writing statistics of a file, as "WritingData" keeps them.
struct TWritingStats {
    int32_t Seconds = 0;
    int32_t TypedChars = 0;
    int32_t Day = 0; // day stamp of the last use
};

// A window's rectangle in the main window's document area.
struct TWindowRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const TWindowRect&) const = default;
};
// Window states as the windows count them.
enum TWindowState : int32_t { wsNormal = 0, wsMinimised = 1, wsMaximised = 2 };
struct TWindowPlacement {
    int32_t State = wsNormal;
    TWindowRect Normal; // where the window stands when it is normal
};

// Where two documents stand side by side in a document area of width x height: left and
// right halves, or with `stacked` one above the other. The area is 4 pixels smaller first.
std::array<TWindowRect, 2> SideBySideRects(int32_t width, int32_t height, bool stacked);

// What the dispatcher asks of the document windows and of the main window. The base answers
// as though there were no windows: nothing is shown or maximised.
class TDocWindowHost {
public:
    virtual ~TDocWindowHost() = default;
    virtual void ActivateWindow(TDoc&) {}
    // A document just added: its window takes its file type's icon, becomes a child of the
    // main window (which shows it), is restored if it came up minimised, and is maximised
    // when asked.
    virtual void ShowWindow(TDoc&, bool /*maximise*/) {}
    virtual bool IsWindowMaximised(const TDoc&) const { return false; }
    // The document's window is the main window's active child.
    virtual bool IsActiveWindow(const TDoc&) const { return false; }
    // The open list changed: captions, the document bar and the Window menu's list.
    virtual void DocumentsChanged() {}
    // The last document went: the interface and the main window's per-document state.
    virtual void LastDocumentClosed() {}
    virtual void ClearStatusMessage() {}
    virtual bool ApplicationTerminating() const { return false; }
    // The document is about to be freed: its window lets go of it and goes (at once with
    // atOnce, else through the event queue).
    virtual void CloseWindow(TDoc&, bool /*atOnce*/) {}

    // ---- side by side ----
    // The window's state and the rectangle it takes when normal (an empty rectangle when it
    // has no window).
    virtual TWindowPlacement GetPlacement(const TDoc&) const { return {}; }
    // Gives the window a state and, when the rectangle is not empty, its normal rectangle.
    virtual void SetPlacement(TDoc&, const TWindowPlacement&) {}
    // The size of the main window's document area; 0 x 0 without windows.
    virtual TWindowRect DocumentAreaSize() const { return {}; }
    virtual void BringToFront(TDoc&) {}
    // Scrolls the document's view vertically to y (the windows move their pixels too).
    virtual void ScrollVertically(TDoc& document, int32_t y);
};

class TDocDispatcher {
public:
    TDocDispatcher();
    virtual ~TDocDispatcher(); // closes the documents still open, the last first
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    // ---- the open list ----
    int32_t DocumentCount() const { return static_cast<int32_t>(Documents_.size()); }
    // nullptr for an index out of range.
    TDoc* GetDocument(int32_t index) const;
    bool HasDocument(const TDoc* document) const;
    // Takes the document over; it becomes the last of the list. (The way in for documents
    // made elsewhere: a restored safe copy, tests.)
    TDoc* AddDocument(std::unique_ptr<TDoc> document);
    // True while fewer than MAX_OPEN_DOCUMENTS are open; otherwise tells the user and
    // answers false.
    bool CanOpenMore();
    // The open document of that file, the last added first; nullptr when none. With
    // normalise the path is made canonical first. Paths compare exactly.
    TDoc* FindDocument(const std::string& path, bool normalise) const;
    bool IsDocumentOpen(const std::string& path) const { return FindDocument(path, true); }
    // The Davevu Vode's document while its window shows (it is in the open list), else
    // nullptr. The clipboard manager owns it: the list only borrows it.
    TDoc* ShownDavevuVode() const { return BorrowedDavevuVode_; }
    // Notes in the View option flags whether the Davevu Vode's window shows, so that the next
    // start opens it again. The main window's close calls it before the document windows go.
    void RecordDavevuVodeWindow() const;
    // After the start-up opened the Davevu Vode's window: the document the start meant to
    // leave active is activated again, quietly.
    void ActivateDocumentAfterStart();

    // ---- opening and closing ----
    // Opens whatever a path names: a picture as a new document holding it, a document file
    // through OpenDocument. Only regular files are opened (a FIFO or a device would hang the
    // loader). True when a document was opened.
    virtual bool OpenPath(const std::string& path);
    // Opens a document file into a new document (format 0..6, or DETECT_FORMAT; options:
    // TOpenDocumentOption bits). False when loading failed, the limit refused it, or the file was
    // open already and was only activated.
    bool OpenDocument(const std::string& path, int32_t format, uint32_t options);
    // A new untitled document. useTemplate 0: in the format, from the built-in Normal (the
    // templates of the formats come later); otherwise from the template file, in its format
    // when that is writable. False when the limit refused it or the template could not be
    // read.
    bool NewDocument(const std::string& templatePath, int32_t format, uint8_t useTemplate);
    // Closes and frees the document (nothing is asked: the window's close query comes
    // first). freeWindowAtOnce frees its window with it instead of through the event queue.
    // False when the document is not one of the list.
    virtual bool CloseDocument(TDoc* document, bool freeWindowAtOnce);

    // Safe copies of an earlier run wait to be restored.
    virtual bool FindSafeCopies();
    // Start-up: the command line's files go to OpenPath; when none opened and the option
    // "NewDocAtStartUp" is on, a new blank document is made.
    virtual void OpenAtStartup();
    // Prints every open document in list order (printing from the command line).
    void PrintOpenDocuments();
    // The Open command opens files for reading only: the loads ask it (their load services'
    // OpeningReadOnly) and open the files with neither write access nor a lock.
    bool OpeningReadOnly = false;
    // Files dropped or pasted (their names go through GetDroppedFileNames first): mode 0
    // opens each file, mode 1 inserts each at the caret of the command document (a new one
    // when none is open), all in one undo step.
    virtual void HandleDroppedFiles(const std::vector<std::string>& files, int32_t mode);
    // False while the active document is in a state that forbids opening another (a mouse
    // operation in progress).
    virtual bool ActiveDocumentAllowsOpening();

    // Adds a file at the top of the recent documents and its folder at the top of the Open
    // Document folders.
    void AddToRecentLists(const std::string& path);
    TFileList& FileHistory(TFileHistory which);

    // Orders two open documents by the name part of their file names, ignoring case; equal
    // names by identity. The document bar's alphabetical order.
    static int32_t CompareDocumentNames(const TDoc& a, const TDoc& b);

    // ---- side by side ----
    TDoc* SideBySideLeft() const { return SideBySide_[0]; }
    TDoc* SideBySideRight() const { return SideBySide_[1]; }
    // Shows the two documents in two halves of the document area (left and right, or one
    // above the other when "SideBySide_Orientation" is off) with the side-by-side zoom; the
    // first time their window states and zooms are kept. Called again it re-arranges them.
    // Both nullptr ends the arrangement: the documents still open get their windows and
    // zooms back.
    void ViewSideBySide(TDoc* first, TDoc* second);
    void StartSideBySide(TDoc& left, TDoc& right) { ViewSideBySide(&left, &right); }
    void EndSideBySide() { ViewSideBySide(nullptr, nullptr); }
    // The two sides change places, with what was kept of each.
    void SwapSideBySide();
    // The document's place in the list moves to `to` (the order of the Window menu, of
    // Ctrl+Tab and of the document bar). False when it is not open or `to` is out of range.
    bool MoveDocument(TDoc* document, int32_t to);

    // ---- per-file data kept in the settings ----
    std::optional<TWritingStats> FindWritingData(const std::string& path) const;
    void SetWritingData(const std::string& path, const TWritingStats& stats);
    // The document's editing time (whole seconds) and typed characters as they stand, with
    // the day stamp of its record (zero for a document without one).
    TWritingStats WritingStatsOf(const TDoc& document) const;
    // The document's writing time and count start again from zero.
    void ResetWritingStats(TDoc& document);
    const std::string* FindEbookMeta(const std::string& path) const;
    void SetEbookMeta(const std::string& path, std::string data);

    // ---- the password of the last encrypted document ----
    // Kept enciphered in memory; the loader and the savers fill and read it, the open
    // commands clear it.
    void SetCachedPassword(const std::string& path, const std::string& password);
    // The password cached for exactly this path, else empty.
    std::string CachedPassword(const std::string& path) const;
    void ClearPasswordCache();

    // ---- pictures ----
    // Decoded pictures of all documents take more than a sixteenth of physical memory.
    static bool IsPictureMemoryOverBudget();
    // After a picture was painted: true when it may keep its decoded form (another picture's
    // was dropped, or none needed to be); false tells the painter to drop its own.
    static bool ReleasePictureMemory(TDocObject* painted);

    // ---- state ----
    uint16_t State = 0;        // TDispatcherState bits
    int32_t OpenedCounter = 0; // documents opened or made since start
    std::vector<std::string> SafeCopiesFound;
    // The reopen list and the document to activate after it are the options' own
    // ("DocsToReload", "ReloadDoc_ToActivate" in TOptions::LoadSave).

    // The window host; the base one (nothing shown) until the window code installs its own.
    void SetWindowHost(std::unique_ptr<TDocWindowHost> host);
    TDocWindowHost& WindowHost() { return *WindowHost_; }

private:
    struct TTemplateContent;
    // Closes a document while another operation goes on; what fails there must not stop it.
    void CloseQuietly(TDoc* document);
    // Adds the document to the list and shows it (the common end of opening and making).
    void AdmitDocument(std::unique_ptr<TDoc> document, TDoc* activeBefore);
    bool OpenPicture(const std::string& path);
    // The main text of a template as RTF, with its format; false when it could not be read
    // (the user has been told).
    bool ReadTemplate(const std::string& templatePath, TTemplateContent& content);
    // The pseudo-path's part of OpenDocument: shows the clipboard manager's Davevu Vode.
    bool OpenDavevuVode(TDoc* activeBefore);

    std::vector<std::unique_ptr<TDoc>> Documents_;
    // The Davevu Vode's document while it stands in Documents_: never freed from there.
    TDoc* BorrowedDavevuVode_ = nullptr;
    std::array<TDoc*, 2> SideBySide_{};
    // What side by side keeps of both windows to give back at its end.
    struct TSideBySideSaved {
        bool Saved = false;
        std::array<TWindowPlacement, 2> Placement{};
        std::array<int32_t, 2> Zoom{100, 100};
        std::array<uint8_t, 2> ZoomKind{};
    } SideBySideSaved_;
    std::string PasswordPath_, Password_; // Password_ enciphered
    std::unique_ptr<TDocWindowHost> WindowHost_;
};

// Sets a state bit of the dispatcher for the time of a scope, cleared also when the work
// throws.
class TDispatcherStateScope {
public:
    TDispatcherStateScope(TDocDispatcher& dispatcher, uint16_t bit)
        : dispatcher_(dispatcher), bit_(bit) {
        dispatcher_.State |= bit_;
    }
    ~TDispatcherStateScope() { dispatcher_.State &= static_cast<uint16_t>(~bit_); }
    TDispatcherStateScope(const TDispatcherStateScope&) = delete;
    TDispatcherStateScope& operator=(const TDispatcherStateScope&) = delete;

private:
    TDocDispatcher& dispatcher_;
    uint16_t bit_;
};

// The dispatcher's clip-insertion flag for the time of one paste, told to the engine's paste
// too; both are put back as they were.
class TClipInsertionScope {
public:
    TClipInsertionScope();
    ~TClipInsertionScope();
    TClipInsertionScope(const TClipInsertionScope&) = delete;
    TClipInsertionScope& operator=(const TClipInsertionScope&) = delete;

private:
    bool pasteBefore_;
    uint16_t stateBefore_ = 0;
};
// Whether a clip is being inserted now (what a load asks while the paste reads the clip).
bool IsInsertingClip();

// The dispatcher inserts files into a document (Insert File, files dropped into the text)
// for the time of a scope: the loads then neither ask about a file that another program
// holds (they read a copy) nor bring the file's final paragraph mark. Put back as it was.
class TFileInsertionScope {
public:
    TFileInsertionScope();
    ~TFileInsertionScope();
    TFileInsertionScope(const TFileInsertionScope&) = delete;
    TFileInsertionScope& operator=(const TFileInsertionScope&) = delete;

private:
    bool before_;
};
bool IsInsertingFile();

// The dispatcher, or nullptr before start-up makes it and after shutdown frees it.
TDocDispatcher* GetDocDispatcher();
// Installs a dispatcher (nullptr frees the installed one).
void SetDocDispatcher(std::unique_ptr<TDocDispatcher> dispatcher);

} // namespace vel
