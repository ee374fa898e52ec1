#pragma once
// What the user sees first when the program starts: the safe copies of a run that did not
// end normally are offered for restore, the documents of the last run are reopened when the
// user asked for that, the files named on the command line are opened, and otherwise a blank
// document is made. The start-up sequence calls TDocDispatcher::FindSafeCopies before the
// main window is shown and TDocDispatcher::OpenAtStartup as its last step; both are defined
// here.

#include <string>

namespace vel {

class TDoc;
class TDocDispatcher;

// "Velmoran has found Safe Copies (%d). Restore documents?" (optional message 4).
extern const char* const RestoreSafeCopiesQuestion;

// Opens the safe copies found, in order, as restored documents; each restored document
// takes its copy over. True when the last one opened.
bool RestoreSafeCopies(TDocDispatcher& dispatcher);
// Reopens the documents of the last run ("DocsToReload", portable paths separated by ";")
// and activates "ReloadDoc_ToActivate" when it is open.
void ReloadDocuments(TDocDispatcher& dispatcher);
// A name from the command line as a path: relative names are taken from the current folder,
// as every Linux program takes them.
std::string ResolveCommandLinePath(const std::string& name);
// Makes a blank document without sounds and without the template window; the last document
// of the open list afterwards (nullptr when none).
TDoc* NewDocumentSilently();

} // namespace vel
