#pragma once
// Pasting: the request record of otPaste (TDoc::Paste), the clipboard as the paste
// reads it, and the small services that sizing pictures and moving text share.
//
// The engine never sees the clipboard manager of the panels: it reads the clipboard through
// TPasteClipboard, which the program installs (an adapter over its clipboard manager) and
// tests fake. Without one installed, a clipboard paste finds nothing and says so.
//
// Clipboard formats are named here by the numbers the paste and the Paste Special dialog
// use; the adapter maps them to the desktop's MIME types.

#include "core/Memory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {

class TBitmap;
struct THeldObjects;
class TDoc;
class TDocPicture;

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

// What the clipboard holds, by its best content.
enum TPasteContentKind : uint8_t {
    pcNothing = 0,
    pcText = 1,
    pcRtf = 2,
    pcPicture = 3,
    pcFileList = 4,
};

class TPasteClipboard {
public:
    virtual ~TPasteClipboard() = default;
    // Takes the clipboard, retrying until the time has passed; false when it stays busy.
    virtual bool Open(int32_t timeoutMs) = 0;
    virtual void Close() = 0;
    virtual bool HasFormat(int32_t format) const = 0;
    virtual bool GetData(int32_t format, std::string& out) const = 0;
    virtual TPasteContentKind ContentKind() const = 0;
    // The format to paste for the content; pfAuto when nothing can be pasted.
    virtual int32_t BestFormat() const = 0;
    // The text format to paste as plain text; pfAuto when none is offered.
    virtual int32_t BestTextFormat() const = 0;
    // The HTML fragment on the clipboard and the address it was copied from; empty when
    // there is none.
    virtual void ReadHtmlSource(std::string& html, std::string& sourceUrl) {
        html.clear();
        sourceUrl.clear();
    }
    // The clipboard-history entry chosen as the next paste's source: its format and data.
    // False when no entry is chosen (there is no clipboard history in this program yet).
    virtual bool CurrentHistoryEntry(int32_t& format, std::string& data) {
        (void)format;
        (void)data;
        return false;
    }
    // The files of a file list (pfFiles), as local paths.
    virtual std::vector<std::string> FileList() const { return {}; }
    // The source's selection as RTF, made the way a copy makes it: in a clip document, the
    // ranges of a multiple selection in paragraphs of their own. False when the program has
    // no clip documents or the selection could not be written.
    virtual bool SaveSelectionAsRtf(TDoc& source, TMemory& rtf) {
        (void)source;
        (void)rtf;
        return false;
    }
};

// The installed clipboard, or nullptr.
TPasteClipboard* PasteClipboard();
void SetPasteClipboard(TPasteClipboard* clipboard);

// What the program around the engine tells a paste and does for it. The shell fills these;
// the defaults answer as a program without a window does.
struct TPasteEnvironment {
    // The command manager's drag-and-drop flag: the pasted text becomes the selection.
    bool DragDrop = false;
    // The dispatcher is inserting a clip of the clip library; the user held Ctrl then.
    bool InsertingClip = false;
    bool CtrlHeld = false;
    // Clip fonts are kept as they are when a clip is inserted.
    bool KeepClipFonts = false;
    // Dropped files arrived through the clipboard: the dispatcher inserts each at the caret.
    void (*HandleDroppedFiles)(TDoc& doc, const std::vector<std::string>& files) = nullptr;
    // A file inserted by a paste joins the recent lists.
    void (*AddRecentDocument)(const std::string& fileName) = nullptr;
    void (*AddRecentPicture)(const std::string& fileName) = nullptr;
    // The table-selection kind the command manager keeps for the clip (255: none).
    uint8_t ClipboardTableKind = 255;
};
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

// The message a table paste gives when a row would hold too many cells.
inline constexpr const char* MsgTooManyColumns =
    "This operation would exceed the maximum number of columns in a table row.";
// The status message of a paste that found nothing to insert.
inline constexpr const char* MsgNothingPasted = "Nothing was pasted.";

// Both scales of the picture become min(100, width × 100 / picture width, height × 100 /
// picture height): a picture is made smaller to fit, never larger. A picture of size 0
// keeps its scales.
void FitPictureToArea(TDoc& doc, TDocPicture& picture, int32_t width, int32_t height);
// Held text of `count` whole paragraphs of the source from `first` on and, with `tail`, the
// runs of the paragraph after them without its end mark. The styles, lists and objects the
// text uses come into the target; the rows, fields and sections its records name go to
// `held` (a field given away by an earlier copy of the same paragraphs is left out).
bool ImportParagraphRuns(TDoc& target, TDoc& source, int32_t first, int32_t count, bool tail,
                         TMemory& out, THeldObjects* held);
// A packed device-independent bitmap (a BMP file without its file header) as a 24-bit
// bitmap; nullptr when the header is unusable.
std::unique_ptr<TBitmap> DecodePackedDibBitmap(std::span<const uint8_t> packed);

} // namespace vel
