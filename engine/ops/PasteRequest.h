#pragma once
// The request record of otPaste (TDoc::Paste), the clipboard formats it names and what
// the program around the engine tells a paste. Clipboard formats are named by the numbers
// the paste and the Paste Special dialog use; the clipboard adapter maps them to the
// desktop's MIME types.

#include "core/HookSlots.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TMemory;

enum TPasteFormat : int32_t {
    pfAuto = 0,                   // the paste chooses
    pfText = 1,                   // plain text
    pfBitmap = 2,                 // a bitmap (PNG on this desktop)
    pfMetafile = 3,               // a Windows metafile
    pfDib = 8,                    // a packed device-independent bitmap
    pfUnicodeText = 13,           // Unicode text
    pfEnhMetafile = 14,           // an enhanced metafile
    pfFiles = 15,                 // a list of files
    pfRtf = 0x100,                // "Rich Text Format"
    pfHtml = 0x101,               // an HTML fragment
    pfFileGroup = 0x102,          // a dragged internet shortcut ("FileGroupDescriptor")
    pfColumnBlock = 0x103,        // marker: a column block was copied
    pfNonWholeWords = 0x104,      // marker: the copy did not consist of whole words
    pfTableSelectionType = 0x105, // marker: the table-selection kind of the copy (one byte)
};

// What the program around the engine tells a paste and does for it. The flags are set by
// the shell for the time of one paste; the functions are supplied at start-up by the paste
// and clip commands (without them a file list on the clipboard pastes nothing and says so,
// and nothing joins the recent lists).
struct TPasteEnvironment {
    // The command manager's drag-and-drop flag: the pasted text becomes the selection.
    bool DragDrop = false;
    // The dispatcher is inserting a clip of the clip library; the user held Ctrl then (the
    // clip keeps its own formatting).
    bool InsertingClip = false;
    bool CtrlHeld = false;
    // Clip fonts are kept as they are when a clip is inserted (a clip of symbols).
    bool KeepClipFonts = false;
    // Files copied in a file manager arrived through the clipboard: the dispatcher inserts
    // each at the caret.
    void (*HandleDroppedFiles)(TDoc& doc, const std::vector<std::string>& files) = nullptr;
    // A file inserted by a paste joins the recent lists.
    void (*AddRecentDocument)(const std::string& fileName) = nullptr;
    void (*AddRecentPicture)(const std::string& fileName) = nullptr;
};
VEL_HOOK_SLOTS(TPasteEnvironment, DragDrop, InsertingClip, CtrlHeld, KeepClipFonts,
               HandleDroppedFiles, AddRecentDocument, AddRecentPicture)
TPasteEnvironment& PasteEnvironment();

// Request kinds.
enum TPasteKind : uint8_t {
    pkClipboard = 0,
    pkHistoryEntry = 1,
    pkFile = 2,
    pkMemory = 3,
    pkCharacter = 4,
};

// Paste commands and the modes the paste chooses by itself.
enum TPasteMode : int32_t {
    pmPaste = 3360,
    pmEnvironment = 3380,
    pmNewRows = 3381,
    pmNewColumns = 3382,
    pmCells = 3383,
    pmCellContents = 3384,
    pmSelectedCells = 3390,
    pmCellBlock = 3391,
    pmEachRange = 3392,
    pmColumnBlock = 3399,
};

// The request of otPaste. The caller owns Data.
struct TPasteData {
    uint8_t Kind = pkClipboard;
    int32_t Command = pmPaste;
    // Bit 0: insert at the caret and leave the selected text; bit 1: the memory block is not
    // whole words (no smart spacing).
    uint8_t Flags = 0;
    int32_t Format = pfAuto; // the clipboard format asked for (Paste Special)
    std::string FileName;
    int32_t FileFormat = 7; // a document format code; 7 finds it
    const TMemory* Data = nullptr;
    int32_t Char = 0;
    std::string FontName; // empty: the typing font
    uint8_t CharKind = 2; // 1 a byte of code page 1252, 2 a UTF-16 code unit
    // Set while find and replace or the clipboard history paste for themselves.
    bool Internal = false;
};

} // namespace vel
