// The engine's paste clipboard over the clipboard manager, and the clip documents that write
// a multiple selection for moving it.

#include "panels/PasteClipboard.h"

#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "platform/text/Hex.h"

#include <memory>
#include <stdexcept>

namespace vel {

namespace {

// One row of the two-way table between engine format numbers and clipboard names. Mime is a view
// that owns no text, so it must refer to a string that lives as long as the table.
struct TFormatName {
    int32_t Format;
    std::string_view Mime;
};

// Unicode text first: both names hold UTF-8, and a reverse lookup prefers the explicit one.
const TFormatName FormatNames[] = {
    {pfUnicodeText, CF_UNICODETEXT},
    {pfText, CF_TEXT},
    {pfRtf, CF_RTF},
    {pfHtml, CF_HTML},
    {pfBitmap, CF_BITMAP},
    {pfDib, CF_DIB},
    {pfEnhMetafile, CF_ENHMETAFILE},
    {pfMetafile, CF_METAFILEPICT},
    {pfFiles, CF_HDROP},
    {pfColumnBlock, CF_COLUMN_BLOCK},
    {pfNonWholeWords, CF_NON_WHOLE_WORDS},
    {pfTableSelectionType, CF_TABLE_SELECTION_TYPE},
};

// Owns the adapter, while the engine is handed only its raw pointer; InstallPasteClipboard keeps
// the two in step.
std::unique_ptr<TManagerPasteClipboard> installed;

// The local path of a "file:" address of a file list; empty for anything else.
std::string LocalPathOfUri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme) return {};
    uri.remove_prefix(scheme.size());
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    uri.remove_prefix(slash); // a host name before the path is the local host
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        // The bound i + 2 < size makes sure both digits exist before they are read, so a trailing
        // "%4" is copied as it stands. "%41" gives 4 * 16 + 1 = 65, the letter A. Decoded text is
        // not scanned again: "%2541" becomes "%41".
        const int high = uri[i] == '%' && i + 2 < uri.size() ? HexDigitValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(uri[i + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += uri[i]; // a '%' that starts no escape stands for itself
        }
    }
    // a NUL would cut the name the file is opened by short: no such file can be meant
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

} // namespace

// A format without a row gives an empty view, which HasFormat and GetData treat as not available.
std::string_view PasteFormatMime(int32_t format) {
    for (const TFormatName& name : FormatNames)
        if (name.Format == format) return name.Mime;
    return {};
}

// The first matching row wins, so the order of the table decides when two formats share a name. An
// unknown name gives pfAuto.
int32_t PasteFormatOfMime(std::string_view mime) {
    for (const TFormatName& name : FormatNames)
        if (name.Mime == mime) return name.Format;
    return pfAuto;
}

bool TManagerPasteClipboard::Open(int32_t timeoutMs) {
    return manager_.Open(timeoutMs);
}

void TManagerPasteClipboard::Close() {
    manager_.Close();
}

bool TManagerPasteClipboard::HasFormat(int32_t format) const {
    const std::string_view mime = PasteFormatMime(format);
    return !mime.empty() && manager_.HasFormat(mime);
}

bool TManagerPasteClipboard::GetData(int32_t format, std::string& out) const {
    const std::string_view mime = PasteFormatMime(format);
    return !mime.empty() && manager_.GetData(mime, out);
}

// The arguments are meaningful only when this returns true: an entry whose format has no row has
// already filled data and set format to pfAuto by the time false is returned.
bool TManagerPasteClipboard::CurrentHistoryEntry(int32_t& format, std::string& data) {
    const TClipHistoryItem* item = manager_.PastingHistoryItem;
    if (!item || !item->LoadData(data)) return false;
    format = PasteFormatOfMime(item->Format);
    return format != pfAuto;
}

// The cast needs both enumerations to keep the same numeric values; a kind added to one must be
// added to the other.
TPasteContentKind TManagerPasteClipboard::ContentKind() const {
    return static_cast<TPasteContentKind>(manager_.GetContentKind());
}

int32_t TManagerPasteClipboard::BestFormat() const {
    return PasteFormatOfMime(manager_.GetBestFormat());
}

int32_t TManagerPasteClipboard::BestTextFormat() const {
    return PasteFormatOfMime(manager_.GetBestTextFormat());
}

// The manager leaves its result in its own RawHtml and SourceUrl fields. They are copied out first
// and then cleared, so that this page's text and address do not linger there for a later paste.
void TManagerPasteClipboard::ReadHtmlSource(std::string& html, std::string& sourceUrl) {
    manager_.ReadHTMLSource();
    html = manager_.RawHtml;
    sourceUrl = manager_.SourceUrl;
    manager_.RawHtml.clear();
    manager_.SourceUrl.clear();
}

// Reads one address per line, skipping blank lines and "#" comment lines. Entries that yield no
// local path are dropped, so the result can be shorter than the list.
std::vector<std::string> TManagerPasteClipboard::FileList() const {
    std::string list;
    std::vector<std::string> files;
    if (!manager_.GetData(CF_HDROP, list)) return files;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        // A last line without a newline ends at the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = list.size();
        std::string_view line(list.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            if (std::string path = LocalPathOfUri(line); !path.empty()) files.push_back(path);
        start = end + 1;
    }
    return files;
}

// The selection is first gathered in the holder's own document, and the range to save is taken
// only after that, when the content is in place. The output goes straight into the caller's rtf. A
// nonzero save result and a standard exception both come back as false, and rtf should then not be
// used.
bool TManagerPasteClipboard::SaveSelectionAsRtf(TDoc& source, TMemory& rtf) {
    try {
        TDavevuVode holder(source);
        holder.AppendSelection(source);
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &rtf;
        options.Range = ClipContentRange(*holder.ClipDoc);
        options.Format = 0;
        return holder.ClipDoc->Save(options) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void InstallPasteClipboard(TClipboardManager* manager) {
    // The engine must let go of the old adapter before reset destroys it, or it would keep a
    // dangling pointer. With a null manager the function stops after this, leaving no clipboard
    // installed.
    SetPasteClipboard(nullptr);
    installed.reset();
    if (!manager) return;
    installed = std::make_unique<TManagerPasteClipboard>(*manager);
    SetPasteClipboard(installed.get());
}

} // namespace vel
