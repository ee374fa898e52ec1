#pragma once
// Loading a document: the argument record of TDoc::Load (the one door every open, revert,
// paste, template, preview and scratch document goes through) and the format tests that pick
// a reader; the services of the main window, the dispatcher and the password dialog that a
// load calls are in LoadServices.h.
//
// A file is opened with an advisory lock (flock) that the document keeps while it is open:
// another instance that opens the same file finds it locked and takes the "used by another
// program" path (a copy is offered); a file it may not write opens read-only. The file is
// read through the load's work block; an encrypted document is deciphered block by block as
// it is read. After the reader, the document is completed: stories, the final paragraph
// mark, the fix-ups of LoadFixups.cpp, caret, zoom and list labels.

#include "core/ConstTables.h"
#include "engine/readers/LoadServices.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TUnpackedZip;

// Format codes beyond the document formats of ConstTables.h (dfRTF .. dfTXT).
enum : int32_t {
    dfDetect = 7, // and above: find the format of a file (memory input: plain text)
    dfFailed = -1,
};

struct TDocOpeningOptions {
    uint8_t Source = 0; // 0 the named file; any other value the memory block
    // In: the format to read, or dfDetect. Out: the format read, dfFailed when opening
    // failed or the user refused.
    int32_t Format = dfDetect;
    std::string FileName;            // the file (also named in messages)
    std::span<const uint8_t> Data{}; // the memory block; the caller's, never changed
    // Out: the paragraphs read (an unterminated last paragraph is not counted).
    int32_t ParCount = 0;
    // The caller shows the document in a window as soon as it is loaded: the pictures it
    // links from the web arrive afterwards (PictureDownloads.h) instead of being waited for.
    bool ShownAtOnce = false;
};

// ---- format tests ----
// What the detection looks at: the first block of the input and the input's size.
struct TFormatProbe {
    std::span<const uint8_t> First;
    int64_t Size = 0;
    int FileHandle = -1; // -1 for memory input (ZIP packages and storages need the file)
    // The package, opened once by the first test that needs it.
    mutable std::shared_ptr<TUnpackedZip> Zip;
};
// True when the input is in the format (plain text always is).
bool MatchesFormat(int32_t format, const TFormatProbe& probe);
// The first format that matches, tested in the order Write, encrypted, ODT, DOCX, Word
// 97-2003, RTF; plain text when none does.
int32_t DetectFormat(const TFormatProbe& probe);
// The name of a word processor's format that no reader reads (Word for Windows 1 and 2,
// WordPerfect, Word 2003 XML), when the first block shows one; empty otherwise.
std::string_view UnreadableFormatName(const TFormatProbe& probe);
// The first block holds control bytes that no text has (below 9 or from 17 to 30). Text
// with a UTF-16 byte-order mark is looked at unit by unit.
bool LooksBinary(std::span<const uint8_t> first);

} // namespace vel
