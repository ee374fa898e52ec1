#pragma once
// Save As eBook, below the GUI line: the session the "Save As eBook" dialog edits (the ten
// metadata texts, the cover choice, the export options it changes live and puts back on
// Cancel), the metadata each document remembers, the checks of Save, writing the book and
// the preview in the desktop's EPUB reader. The window is TEbookForm (dialogs/gui); what
// the command asks of the user goes through TEbookUi, which the main window installs and
// tests script.

#include "core/Settings.h"
#include "output/Epub.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

// The keys of the metadata records, in the order of the ten texts.
inline constexpr const char* EbookMetaKeys[10] = {"TTL", "AUT", "SUB", "DSC", "PBL",
                                                  "IDN", "CVR", "RHT", "PRC", "DAT"};
using TEbookFields = std::array<std::u16string, 10>;

// The remembered block: per non-empty text a 3-byte key, a 32-bit little-endian length in
// bytes and the UTF-16LE text.
std::string EncodeEbookMeta(const TEbookFields& fields);
// Records of unknown keys are skipped; a record cut short ends the block. False when the
// block was damaged (what came before the damage is kept).
bool DecodeEbookMeta(std::string_view block, TEbookFields& fields);
// The document's key in the metadata list: its file name.
std::string EbookMetaKey(const TDoc& doc);
// The proposed target: the document's name with ".epub", in the default document folder
// when the options ask for it.
std::string ProposeEbookName(const TDoc& doc);

class TEbookSession {
public:
    // Fills the texts from the document's remembered block, else from its properties, the
    // file name and today; takes the cover candidates; remembers the options.
    TEbookSession(TDoc& doc, std::string target);

    TDoc& Doc;
    std::string Target;
    TEbookFields Fields;
    TLoadSaveOptions Saved; // the options as they were: Cancel puts them back
    std::vector<TAvailableCover> Covers;
    int32_t Chosen = -1; // index into Covers; -1 "(None)"
    int32_t Marked = -1; // the candidate the document marks

    // The first problem of the texts: 0 none, 1 no title, 2 a date that is no calendar day,
    // 3 a cover file that is gone.
    int32_t Validate() const;
    // Takes a picture file as the cover: it becomes the one file entry (after the document's
    // candidates; a second file replaces the first) and is chosen. False, with the message
    // for the user, when the file is no picture that can be read.
    bool AddCoverFile(const std::string& file, std::string& message);
    // The chosen entry's picture file; empty for "(None)" and the document's pictures.
    std::string ChosenCoverFile() const;
    TSaveDocAsEbook_Options GetMetadata() const;
    // Puts the cover choice into the document (one undoable step); true when it changed.
    bool ApplyCoverChoice();
    // Writes the book; false after the message when it failed.
    bool WriteBook(const std::string& file);
    // The metadata block of the document and the last saved document's key.
    void StoreMetadata();
    void Cancel();
    // Writes the book to a temporary file and opens it in the desktop's EPUB reader; false
    // after the message when no reader is known or it could not start. The document keeps
    // its cover as it was: the choice goes to the book only.
    bool Preview();
};

// What the command asks of the user; the default answers Cancel and records what was asked.
class TEbookUi {
public:
    virtual ~TEbookUi() = default;
    // The "Save Document As eBook..." file dialog; true on OK with the chosen file.
    virtual bool ChooseTarget(std::string& file);
    // The dialog for the session; true when it closed with Save.
    virtual bool RunForm(TEbookSession& session);
    // The desktop's reader of "application/epub+zip" (xdg-mime), empty when none.
    virtual std::string FindReader();
    // Opens the book with xdg-open, its one argument, never through a shell.
    virtual bool OpenBook(const std::string& file);
    // The program's Open Picture dialog for the cover box's "Load from file"; true on OK.
    virtual bool ChooseCoverFile(std::string& file);

    std::deque<std::function<bool(std::string&)>> TargetAnswers;
    std::deque<std::function<bool(TEbookSession&)>> FormAnswers;
    std::deque<std::string> CoverFileAnswers; // "" answers Cancel
    std::vector<std::string> TargetsAsked;
    std::vector<std::string> BooksOpened;
    int32_t FormsShown = 0;
};
TEbookUi& EbookUi();
void SetEbookUi(TEbookUi* ui); // nullptr restores the default

// The Save As eBook command: target, dialog, book, metadata. True when a book was written.
// The book is handed to the e-book converter when one is installed.
bool SaveAsEbook(TDoc& doc);
// Runs after a book is written instead of the offer of a MOBI edition (tests).
extern std::function<void(const std::string& book)> EbookWrittenHook;

} // namespace vel
