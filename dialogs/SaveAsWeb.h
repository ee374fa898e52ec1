#pragma once
// Save As Web Page, below the GUI line: the session the "Save Document As Web Page..."
// dialog edits (the page's texts, the target, the options it changes live and puts back on
// Cancel), writing the page with its pictures, the preview in the desktop's browser, and
// the command that runs it all. The window itself is TSaveAsWebForm (dialogs/gui); what the
// command asks the user goes through TSaveAsWebUi, which the main window installs and tests
// script.

#include "core/Settings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// Footnotes and endnotes are numbered continuously while a page is exported, so that every
// note of the page has its own number; the document's own rules and its layout come back
// when the guard goes, whatever path the export took.
class TContinuousNoteNumbers {
public:
    explicit TContinuousNoteNumbers(TDoc& doc);
    ~TContinuousNoteNumbers();
    TContinuousNoteNumbers(const TContinuousNoteNumbers&) = delete;
    TContinuousNoteNumbers& operator=(const TContinuousNoteNumbers&) = delete;

private:
    TDoc& doc_;
    std::vector<std::pair<int32_t, int32_t>> saved_; // footnote and endnote rules by section
};

class TSaveAsWebSession {
public:
    // The title proposed: the document's title, else one made of its first paragraph; keywords
    // and author from the options, which are kept to be put back by Cancel.
    TSaveAsWebSession(TDoc& doc, std::string target);

    TDoc& Doc;
    std::string Target; // the page file
    std::u16string Title, Keywords, Author;
    TSaveAsWebOptions Saved;

    // Takes the keywords and author into the options; false, after the warning, when the
    // background picture is set and its file is missing.
    bool CommitFields();
    // Names the pictures and writes the page and its pictures; false when it failed (the
    // user has been told).
    bool WritePage(const std::string& file);
    // Puts the options back as they were.
    void Cancel();
    // Writes the page into a new temporary folder (the previous preview's goes) and shows
    // it in the browser; false when nothing could be shown.
    bool PreviewInBrowser();
};

// What the command asks of the user; the default answers Cancel and records what was asked.
class TSaveAsWebUi {
public:
    virtual ~TSaveAsWebUi() = default;
    // The "Save Document As Web Page..." file dialog; true on OK with the chosen file.
    virtual bool ChooseTarget(std::string& file);
    // The dialog for the session; true when it closed with Save.
    virtual bool RunForm(TSaveAsWebSession& session);
    // Shows a page in the desktop's browser: xdg-open with the file as its one argument,
    // never through a shell. False when no browser could be started.
    virtual bool OpenInBrowser(const std::string& file);

    // What the default does: each answer in turn, Cancel when none is left.
    std::deque<std::function<bool(std::string&)>> TargetAnswers;
    std::deque<std::function<bool(TSaveAsWebSession&)>> FormAnswers;
    std::vector<std::string> TargetsAsked;
    int32_t FormsShown = 0;
};
TSaveAsWebUi& SaveAsWebUi();
void SetSaveAsWebUi(TSaveAsWebUi* ui); // nullptr restores the default

// The file the target dialog proposes: the document's name with ".htm", in the folder given
// (the one its save dialogs start in); without one, moved into the default document folder
// when the options ask for it.
std::string ProposeWebPageName(const TDoc& doc, const std::string& folder = {});

// The Save As Web Page command: target (its dialog starting in the folder given, as above),
// dialog, page. Returns true when a page was written.
bool SaveAsWebPage(TDoc& doc, const std::string& folder = {});

} // namespace vel
