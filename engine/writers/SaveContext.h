#pragma once
// What one save shares with its writers: the argument record of TDoc::Save, the process-wide
// switches saving reads, and the state of one save (TSaveContext) with the output operations
// every writer emits through. Bytes go into the caller's memory block or, for a file save,
// through a buffer into the temporary file that replaces the document's file when the save
// succeeds (Save.h).

#include "core/Memory.h"
#include "engine/model/Formats.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;
class TAutoList;
class TAtomicFile;

// Flags of TDocSavingOptions.
enum TSaveFlags : uint8_t {
    sfCopy = 1,              // a copy (backup, safe copy, export): the document's saved state stays
    sfSingleLine = 2,        // plain text: breaks, cell ends and tabs become spaces
    sfHtml = 4,              // an HTML page or clipboard fragment, whatever the format
    sfUnicodeText = 8,       // plain text in UTF-16
    sfNoFinalParagraph = 16, // RTF: a table row that ends the range keeps no closing mark
    sfNoFinalRow = 32,       // RTF: ... and no row end
};

struct TDocSavingOptions {
    bool ToMemory = false; // into Memory instead of the document's file
    TDocRange Range{};     // what is written; the main text range for a whole document
    // 0 RTF, 1 Word 97-2003, 2 DOCX, 3 and 5 written as RTF, 4 encrypted RTF, 6 and above
    // plain text.
    int32_t Format = 0;
    TMemory* Memory = nullptr; // the caller's block for ToMemory; bytes are appended
    // The document's own name while its file name points at a copy's target (progress texts).
    std::string OwnFileName;
    uint8_t Flags = 0; // TSaveFlags
    // Plain text: the TTextEncoding to write; -1 the document's own (sfUnicodeText: UTF-16).
    int8_t TextEncoding = -1;
};

// Process-wide switches that other parts of the program set and saving reads.
struct TSaveEnvironment {
    // The loading door turns progress off while it loads from memory; every save turns it on.
    bool ProgressFlag = true;
    bool BatchConversion = false; // batch conversion runs: no progress of its own
    bool Copying = false;         // a copy to the clipboard runs
    bool ClipSaving = false;      // Save Selection or Add To Clip Library runs
    // The table-selection kind of the selection being copied; 255: no block of cells.
    int32_t SavedTableSelectionKind = 255;
};
TSaveEnvironment& SaveEnvironment();

// Ends a writer: the user cancelled a write that failed. Writers let it pass to their entry
// point, which returns 2.
struct TSaveCancelled {};

// A writer's run as its entry point gives it: 0 written, 2 failed. Every error is caught:
// a cancelled write, memory, a picture that cannot be converted; the old file stays then.
template <class F> uint8_t RunWriter(F&& write) {
    try {
        write();
        return 0;
    } catch (const TSaveCancelled&) {
        return 2;
    } catch (const std::exception&) {
        return 2;
    }
}

// The state one call of TDoc::Save shares with its writers, and the output they write
// through: bytes go into the caller's memory block or, for a file save, through a buffer
// into the temporary file that replaces the document's file when the save succeeds.
class TSaveContext {
public:
    TSaveContext(TDoc& doc, const TDocSavingOptions& options);
    ~TSaveContext();
    TSaveContext(const TSaveContext&) = delete;
    TSaveContext& operator=(const TSaveContext&) = delete;

    TDocSavingOptions Options;
    TDoc& Doc;
    TDocRange MainRange{};
    bool HasFootnotes = false;
    bool HasEndnotes = false;
    bool WholeTableRows = false; // table rows may be written as tables
    bool FarEastFonts = false;   // a font in use has a Japanese or Chinese character set
    int32_t ListCount = 0;
    std::vector<int32_t> UsedColors; // the automatic colour first, then in order of first use
    int64_t BytesFlushed = 0;
    int32_t BufferFill = 0;
    int32_t ProgressParagraph = 0;
    // The user saw an error box of this save (and answered Cancel to end it).
    bool UserAsked = false;
    // Files and folders this save made beside its target (a web page's pictures and their
    // folder), in the order made: removed, last first, when the save fails.
    std::vector<std::string> MadePaths;

    // ---- the marking pass ----
    // Finds the fonts, colours and lists in use (formats below 6).
    void MarkUsedResources();
    void AddUsedColor(int32_t color);
    // The colour's position in UsedColors; 0 (automatic) for colours not in it.
    int32_t ColorIndex(int32_t color) const;
    bool IsFontUsed(int32_t index) const;
    // 1-based position among the lists in use; 0 for a list not in use.
    int32_t ListSaveNumber(int32_t listHandle) const;
    const std::vector<const TAutoList*>& UsedLists() const { return usedLists_; }
    // The code page of a font of the font manager: 1252 for a symbol font.
    static uint32_t FontCodePage(int32_t fontIndex);
    // The field or bookmark starts and ends in one paragraph that holds only its mark.
    bool IsFieldInEmptyParagraph(const TField& field) const;

    // ---- output ----
    bool IsFileSave() const { return !Options.ToMemory; }
    void WriteBlock(const void* data, int32_t count);
    void WriteText(std::string_view text) {
        WriteBlock(text.data(), static_cast<int32_t>(text.size()));
    }
    void WriteByte(uint8_t value);
    void WriteWord(uint16_t value); // low byte first
    // Two lower-case hexadecimal digits per byte.
    void WriteHex(const void* data, int32_t count);
    // File saves: room for that many bytes in the buffer; a block larger than the buffer
    // enlarges it.
    void EnsureRoom(int32_t count);
    // File saves: writes the waiting bytes (enciphered for the encrypted format). A failure
    // asks Retry or Cancel; Cancel throws TSaveCancelled.
    void Flush();
    // Bytes written so far by this save.
    int64_t OutputSize() const;

    // Opens the temporary file of a file save; Cancel in the error box throws TSaveCancelled.
    void OpenFile();
    // Puts the written file in place of the document's file. False when it failed and the
    // user gave up (the old file is untouched then).
    bool CommitFile();
    // The file that was replaced (a symbolic link's target), after OpenFile.
    const std::string& TargetFileName() const { return target_; }

    // The encrypted format: the 42-byte header before the body, the check block after it.
    void WriteEncryptionHeader();
    void WriteCheckBlock();

    // Status-bar progress of a file save.
    void BeginProgress();
    void ShowProgress();
    bool ShowsProgress() const;

private:
    // The error box of a failed write, with Retry and Cancel; true for Retry.
    bool AskRetry(const std::string& text);
    void WriteToFile(const uint8_t* bytes, int32_t count);
    void MarkFont(int32_t index);
    void MarkList(int32_t handle);

    TMemory buffer_; // file saves: the output buffer; BufferFill bytes wait in it
    std::unique_ptr<TAtomicFile> file_;
    std::string target_;
    int32_t memoryStart_ = 0;        // memory saves: where this save's bytes begin in Memory
    int64_t encryptedFrom_ = -1;     // output offset from which bytes are enciphered; -1 none
    std::vector<uint8_t> usedFonts_; // by font-manager index
    std::vector<const TAutoList*> usedLists_;
    std::vector<std::pair<int32_t, int32_t>> listNumbers_; // handle, save number; sorted
};

// The paragraph that ends the table row holding a paragraph (its row-end mark), or -1 when
// the paragraph is in no table.
int32_t FindRowEndParagraph(const TDoc& doc, int32_t paragraph);

// A font or style name of the model as Unicode: names are kept in UTF-8; bytes that are not
// UTF-8 (from an older source) are taken as Windows-1252.
std::u16string ModelNameToWide(std::string_view name);

} // namespace vel
