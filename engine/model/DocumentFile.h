#pragma once
// What a document knows of its file and of how it is saved: the handle it keeps open on the
// file (with its advisory lock), the password of an encrypted document, the encoding a plain
// text file came in, and the states that tell a save what kind of save it is (a safe copy, a
// backup, a clip, a selection written to another file).
//
// The loading door opens the handle (and takes the lock); a save writes a new file beside the
// old one and renames it into place, then moves the handle and the lock to the new file
// (MoveToReplacedFile), so the document never keeps the replaced file open.

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

// Encodings of plain text files.
enum TTextEncoding : uint8_t {
    teAnsi = 0, // the document's own single-byte characters, or those of TextCodePage
    teUtf8 = 1,
    teUtf16LE = 2, // low byte first
    teUtf16BE = 3, // high byte first
};

// The line end a plain text file uses between its lines.
enum TTextLineEnd : uint8_t {
    tlCrLf = 0,
    tlLf = 1,
    tlCr = 2,
    tlLfCr = 3,
};

struct TDocFileState {
    // The handle kept open on the document's file; -1 when none.
    int Handle = -1;
    // The handle holds an advisory lock (flock) on the file.
    bool Locked = false;

    // The password of an encrypted document, in the encryption manager's protected form.
    std::string Password;

    // Plain text: the encoding the file was read in and whether it began with a byte-order
    // mark, the code page of an 8-bit file (0: the program's own), the line end most of its
    // lines end with (each paragraph read from it keeps its own, TPar::TextLineEnd), whether
    // its last line ended with one too, and the odd last byte of a UTF-16 file (-1: none). A
    // save writes the text back the same way unless told otherwise, so a file opened and
    // saved unchanged keeps its bytes. A document that was not read from text is written as
    // a new text file on Linux is: UTF-8.
    uint8_t TextEncoding = teUtf8;
    bool TextByteOrderMark = false;
    uint32_t TextCodePage = 0;
    uint8_t TextLineEnd = tlCrLf;
    bool TextFinalLineBreak = false;
    int32_t TextOddByte = -1;

    // Kinds of save in progress, set by their callers around TDoc::Save.
    bool WritingSafeCopy = false;
    bool MakingBackup = false;
    bool SavingSelection = false; // a selection is being saved to another file
    // Roles of the document.
    bool OpenedAsCopy = false;     // its first save asks for a name
    bool ClipDocument = false;     // held by the clipboard collector or the clip library
    bool SettingsDocument = false; // serialised into the settings
    bool FormatLossWarned = false; // the format-loss question was answered for it
    bool FieldsToRefresh = false;  // its field results are brought up to date when shown
    // A scratch copy of another document's selection: its source (for the caret position).
    const TDoc* SourceDocument = nullptr;

    // Safe copies and backups (shell/SafeCopies): the safe copy's file (empty when there is
    // none), the undo index and time (days) of the last backup, and Save to Backups running
    // (the backup option and the minimum interval do not apply then).
    std::string SafeCopyName;
    int32_t BackupIndex = -1;
    double LastBackupTime = 0;
    bool BackupStoring = false;
    // The file as it was at opening or the last save, so that a change by another program
    // is noticed: its modification time (nanoseconds) and inode; Seen is false until known.
    bool Seen = false;
    int64_t SeenModified = 0;
    uint64_t SeenInode = 0;
    // The Document Properties dialog is still to be offered before the first save.
    bool PropertiesNotOffered = false;

    // Closes the kept handle (releasing its lock) and clears it.
    void CloseHandle();
    // After the document's file was replaced by a new one of that name: the handle (and
    // lock) move to the new file. Without a kept handle nothing happens. False when the new
    // file could not be opened or locked (the handle is closed then).
    bool MoveToReplacedFile(const std::string& fileName);
};

} // namespace vel
