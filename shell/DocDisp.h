#pragma once
// The document dispatcher: the one owner of the open documents, made at start-up after the
// main window and freed first at shutdown.
//
// What exists so far is its list of open documents, which the failure handler, the end of
// the session and the safe copies walk. Opening a path, the start-up opening, the search for
// safe copies and dropped files belong to the dispatcher's own work; until it is built they
// open nothing, tell the user so (NotOpenedYetMessage and the paths; a path handed over by
// another start as a deferred message) and answer false, so that a caller never takes a file
// for opened.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

class TDocDispatcher {
public:
    TDocDispatcher();
    virtual ~TDocDispatcher(); // frees the documents still open
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    int32_t DocumentCount() const { return static_cast<int32_t>(Documents_.size()); }
    // nullptr for an index out of range.
    TDoc* GetDocument(int32_t index) const;
    bool HasDocument(const TDoc* document) const;
    // Takes the document over; it becomes the last of the list.
    TDoc* AddDocument(std::unique_ptr<TDoc> document);
    // Closes and frees the document; with forced nothing is asked. False when the document
    // is not one of the list (or, not forced, when it refused to close).
    virtual bool CloseDocument(TDoc* document, bool forced);

    // Opens the file as the command line would: true when it was opened.
    virtual bool OpenPath(const std::string& path);
    // Safe copies of an earlier run wait to be restored.
    virtual bool FindSafeCopies();
    // Restores safe copies, reopens the last run's documents, opens or prints the command
    // line's files, or makes a new document.
    virtual void OpenAtStartup();
    // Mode 0 opens each file.
    virtual void HandleDroppedFiles(const std::vector<std::string>& files, int32_t mode);
    // False while the active document is in a state that forbids opening another (a mouse
    // operation in progress).
    virtual bool ActiveDocumentAllowsOpening();

private:
    std::vector<std::unique_ptr<TDoc>> Documents_;
};

extern const char* const NotOpenedYetMessage;

// The dispatcher, or nullptr before start-up makes it and after shutdown frees it.
TDocDispatcher* GetDocDispatcher();
// Installs a dispatcher (nullptr frees the installed one).
void SetDocDispatcher(std::unique_ptr<TDocDispatcher> dispatcher);

} // namespace vel
