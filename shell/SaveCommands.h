#pragma once
// The save commands of a document: Save, Save As (the dialog loop with its checks), Save
// Copy As, Save As Template, Save Selection As, and the two writes of a document or a
// selection to a named file that other parts of the program use.
//
// Every write goes through TDoc::Save, which writes a temporary file beside the target and
// renames it into place only when whole: a failed save leaves no new file and no damaged
// old one, and the document keeps its name, format and handle.
//
// Files on Linux have no share modes. A document keeps a read handle on its file with a
// shared advisory lock (other instances of the program test it), and "changed on disk"
// compares the file's modification time and inode with those seen at opening or at the last
// save.
//
// Results of the commands: 0 saved, 1 cancelled or not saved, 2 a file could not be written.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vel {

class TDoc;

enum TSaveResult : uint8_t { srSaved = 0, srCancelled = 1, srFailed = 2 };

uint8_t SaveDocument(TDoc& doc);
// withDialog false saves to name at once in the document's format; folder, when given, is
// the dialog's initial folder.
uint8_t SaveAs(TDoc& doc, const std::string& name, bool withDialog, const std::string& folder = {});
uint8_t SaveCopyAs(TDoc& doc);
uint8_t SaveAsTemplate(TDoc& doc);
uint8_t SaveSelectionAs(TDoc& doc);
// Writes the document (its selection while a copy to the clipboard runs) to a new file in
// its own format, or as HTML; the document keeps its name and handle.
uint8_t SaveToFile(TDoc& doc, const std::string& name, bool asHtml);
// Writes the selection to a new file in the format; true when written.
bool SaveRangeToFile(TDoc& doc, const std::string& name, int32_t format);
// The Document Properties dialog before a save: true to go on.
bool OfferDocumentProperties(TDoc& doc, bool force);
// Asks the password of an encrypted document and keeps it in protected form; false on
// Cancel.
bool AskDocumentPassword(TDoc& doc);
// The document's writing statistics go with its (new) file name.
void StoreEditingTime(TDoc& doc);

// Records the document's file as it is now (after opening or saving), and removes the stale
// temporaries a killed save of that file left beside it.
void RememberFileState(TDoc& doc);

// A save writes "<file>.~tmp" and six letters or digits beside its file and renames it into
// place when whole; a save that was killed leaves it behind. Such a leftover is removed only
// when it is clearly one: exactly that name, a regular file of this user with no other link,
// and untouched for over an hour (no save takes that long, so no running save of another
// instance is cut short).
inline constexpr const char* TemporarySuffix = ".~tmp";
inline constexpr size_t TemporaryRandomChars = 6;
inline constexpr int64_t StaleTemporarySeconds = 3600;
bool IsStaleSaveTemporary(const std::string& target, const std::string& candidate,
                          int64_t nowSeconds);
void RemoveStaleSaveTemporaries(const std::string& fileName);
// The file was replaced, changed or removed by someone else since it was last seen.
bool IsChangedOnDisk(const TDoc& doc);
// Takes a read handle with a shared lock on the document's file, unless the file lies on a
// removable drive (a handle would keep the drive from being ejected).
void AttachFileHandle(TDoc& doc);

// The save dialog lists the writable formats only: the 1-based filter index of a format and
// back (the RTF filter for anything else).
int32_t SaveFilterIndexOfFormat(int32_t format);
int32_t FormatOfSaveFilterIndex(int32_t index);

// The folder a save dialog starts in for the document (with "/"): beside its file; for a
// document without a folder of its own, the folder last saved into, else the document folder.
std::string SaveDialogFolder(const TDoc& doc);
// A file was chosen in a save dialog: its folder is where the next new document is saved.
void RememberSaveFolder(const std::string& file);

// A path that Linux cannot create: a name part over 255 bytes or a path of PATH_MAX or more.
bool PathTooLong(const std::string& path);

// "You cannot overwrite open documents. ..." with the name.
std::string OverwriteOpenDocumentMessage(const std::string& name);

} // namespace vel
