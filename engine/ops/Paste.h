#pragma once
// Pasting: the clipboard as the paste reads it, and the small services that sizing pictures
// and moving text share. The request record of otPaste (TDoc::Paste) is in PasteRequest.h.
//
// The engine never sees the clipboard manager of the panels: it reads the clipboard through
// TPasteClipboard, which the program installs (an adapter over its clipboard manager) and
// tests fake. Without one installed, a clipboard paste finds nothing and says so.

#include "core/Memory.h"
#include "engine/ops/PasteRequest.h"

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

// What the clipboard holds, by its best content.
enum TPasteContentKind : uint8_t {
    pkNothing = 0,
    pkText = 1,
    pkRtf = 2,
    pkPicture = 3,
    pkFileList = 4,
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
    // False when no entry is chosen.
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
