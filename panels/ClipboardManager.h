#pragma once
// TClipboardManager: the one gateway to the system clipboard and to data dragged onto a
// document window. Formats are MIME types: the system's clipboard speaks them (QMimeData), and
// the program's own markers travel under private "application/x-velmoran-..." names.
//
// A caller opens, asks (HasFormat, GetContentKind, GetBestFormat, GetData ...) or writes
// (CopySelection, SetText), and closes. While a drop target examines a drag it sets the
// dragged data first; every query then reads the dragged data instead of the clipboard.
//
// The manager itself never touches Qt: the GUI hands it a TSystemClipboard over QClipboard
// (panels/gui/QtClipboard.h), tests a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

// ---- formats ----
// Both text formats hold UTF-8, the desktop's convention for "text/plain"; the Unicode name
// is preferred when both are offered because it says so explicitly.
inline constexpr std::string_view CF_TEXT = "text/plain";
inline constexpr std::string_view CF_UNICODETEXT = "text/plain;charset=utf-8";
inline constexpr std::string_view CF_RTF = "text/rtf";
inline constexpr std::string_view CF_HTML = "text/html";
inline constexpr std::string_view CF_BITMAP = "image/png";
inline constexpr std::string_view CF_DIB = "image/bmp";
inline constexpr std::string_view CF_ENHMETAFILE = "image/x-emf";
inline constexpr std::string_view CF_METAFILEPICT = "image/x-wmf";
inline constexpr std::string_view CF_HDROP = "text/uri-list"; // a file list
// The clipboard text's language id, 32 bits low byte first.
inline constexpr std::string_view CF_LOCALE = "application/x-velmoran-locale";
// A dragged link (a browser's "url\ntitle" record); considered only while a drag is examined.
inline constexpr std::string_view CF_DRAGGED_LINK = "text/x-moz-url";
// Markers by which the program's own copies tell its paste how the selection looked.
inline constexpr std::string_view CF_COLUMN_BLOCK = "application/x-velmoran-column-block";
inline constexpr std::string_view CF_NON_WHOLE_WORDS = "application/x-velmoran-non-whole-words";
inline constexpr std::string_view CF_TABLE_SELECTION_TYPE =
    "application/x-velmoran-table-selection-type";
// The clip library's drag format, unique to one running instance (the process id follows).
std::string ClipLibraryDragFormat();

// Content kinds (GetContentKind).
enum TClipContentKind : uint8_t {
    ckNothing = 0,
    ckText = 1,
    ckRtf = 2,
    ckPicture = 3,
    ckFileList = 4,
};

// Data in some formats: the system clipboard, or the data of a drag.
class TClipboardSource {
public:
    virtual ~TClipboardSource() = default;
    // The formats offered, in the source's order.
    virtual std::vector<std::string> Formats() const = 0;
    // False when the format is not offered or yields no data.
    virtual bool GetData(std::string_view format, std::string& out) const = 0;
};

// One entry of a clipboard write.
struct TClipItem {
    std::string Format;
    std::string Data;
};

// The system clipboard as the manager needs it.
class TSystemClipboard : public TClipboardSource {
public:
    // One attempt to take the clipboard for reading or writing; false while another program
    // holds it.
    virtual bool TryOpen() { return true; }
    virtual void Release() {}
    // Replaces the clipboard's whole content by these formats, in order; false when the system
    // refused it. An empty list empties the clipboard.
    virtual bool SetData(const std::vector<TClipItem>& items) = 0;
    // The content on the clipboard was put there by this program.
    virtual bool OwnedByProgram() const = 0;
    // Milliseconds of a steady clock, and a pause between attempts to open the clipboard.
    virtual int64_t NowMs() const;
    virtual void Pause(int32_t ms);
};

// The clipboard of a process without a display (batch jobs, tests without a fake): it holds
// its data in memory.
class TMemoryClipboard : public TSystemClipboard {
public:
    std::vector<std::string> Formats() const override;
    bool GetData(std::string_view format, std::string& out) const override;
    bool SetData(const std::vector<TClipItem>& items) override;
    bool OwnedByProgram() const override { return Owned; }

    std::vector<TClipItem> Items;
    bool Owned = false;
};

class TDavevuVode;
class TClipboardManager;

// One entry of the clipboard history: what the clipboard held, kept in a temporary file of
// its own (deleted with the entry), with the caption the Paste button's menu shows.
struct TClipHistoryItem {
    TClipHistoryItem() = default;
    TClipHistoryItem(const TClipHistoryItem&) = delete;
    TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;
    ~TClipHistoryItem();

    std::string FileName;
    std::string Format; // the format stored; empty when the capture failed
    std::string Caption;
    std::string RawHtml, SourceUrl; // the manager's values at capture time

    // Captures the open clipboard's data in `format` (or the first of the fallback formats);
    // false when there was none or it could not be kept. counter numbers the captions of
    // entries without text.
    bool Create(TClipboardManager& manager, const std::string& format, int32_t& counter);
    // The data for a paste: the file's bytes, text cut at its first zero.
    bool LoadData(std::string& out) const;
};

// The caption of a history entry from the clipboard's text (empty when it has none): at
// most its first 75 characters, without leading blanks and control characters, up to the
// first line end, trimmed, with "..." when the text was longer, in double quotes. Without
// text left: "Clip %d (picture)" for a picture, else "Clip %d", with the counter increased.
std::string ClipHistoryCaption(std::u16string_view text, bool picture, int32_t& counter);

class TClipboardManager {
public:
    // The system clipboard is the caller's and must outlive the manager.
    explicit TClipboardManager(TSystemClipboard& clipboard);
    ~TClipboardManager();
    TClipboardManager(const TClipboardManager&) = delete;
    TClipboardManager& operator=(const TClipboardManager&) = delete;

    // Takes the clipboard (or, with dragged data set, lists that data instead) and collects the
    // formats offered. Taking the clipboard is retried with short pauses until timeoutMs has
    // passed; 0 gives exactly one attempt. User actions pass 10000, everything else 0.
    bool Open(int32_t timeoutMs);
    void Close();
    bool IsOpen() const { return open_; }

    // Queries; valid between Open and Close (a closed manager answers from the formats of the
    // last successful Open).
    bool HasFormat(std::string_view format) const;
    const std::vector<std::string>& AvailableFormats() const { return formats_; }
    bool GetData(std::string_view format, std::string& out) const;
    // The requested format's data, else the data of the first available format of the
    // fallback table; format becomes the one taken. False when nothing is found.
    bool GetDataAnyFormat(std::string& format, std::string& out) const;
    // The language id of the clipboard text, or 0.
    int32_t GetTextLocale() const;
    TClipContentKind GetContentKind() const;
    bool HasContent() const { return GetContentKind() != ckNothing; }
    bool HasTextContent() const { return GetContentKind() == ckText; }
    // The format to paste as plain text; empty when there is none.
    std::string GetBestTextFormat() const;
    // The format to paste for the content kind.
    std::string GetBestFormat() const;
    // Idle-time change detection: copies the best content aside and tells whether it differs
    // from the previous capture. The caller has opened the clipboard.
    bool CaptureContent();
    // Reads the HTML block into RawHtml and its "SourceURL:" value into SourceUrl.
    void ReadHTMLSource();

    // ---- writing (the caller has opened the clipboard) ----
    // Empties the clipboard and puts the text on it; nothing for an empty text. False when the
    // clipboard is not open or refused the data.
    bool SetText(std::string_view text);
    bool EmptyClipboard();
    // Adds one format to what this open put on the clipboard.
    bool SetClipboardData(std::string_view format, std::string data);

    // The program is about to close; false cancels the exit. Saves the Davevu Vode when it
    // was changed.
    bool CheckBeforeExit();

    // ---- the Davevu Vode (DavevuVode.cpp) ----
    // Created and loaded on first use.
    TDavevuVode* GetDavevuVode();
    bool IsDavevuVodeLoaded() const { return davevuVode_ != nullptr; }
    // The file it is kept in: DavevuVodeFile, or GetDavevuVodeFileName() when that is empty.
    std::string DavevuVodeFileName() const;
    std::string DavevuVodeFile;
    // Writes it to its file when it is loaded and changed; false when that save failed.
    bool SaveDavevuVode();
    // The document is the loaded Davevu Vode's.
    bool IsDavevuVodeDocument(const TDoc& doc) const;
    // Frees it (after a failure inside an operation on it); the next use loads it again.
    void FreeDavevuVode();
    // The collect mode (command 3485): everything that reaches the clipboard is appended to
    // the Davevu Vode, and the clipboard history takes nothing meanwhile.
    bool DavevuVodeCollecting = false;

    // ---- the clipboard history ----
    // Newest first; at most `size` entries ("DocsToKeep").
    std::vector<std::unique_ptr<TClipHistoryItem>> History;
    int32_t HistoryCounter = 0;
    // The entry a paste takes instead of the clipboard; nullptr otherwise.
    const TClipHistoryItem* PastingHistoryItem = nullptr;
    // Captures the open clipboard's best format as the first entry, dropping the last beyond
    // `size`; nothing for a size of 0 or less.
    void AddHistoryItem(int32_t size);
    // Pastes entry `index` through `paste` (the Paste command), then moves it to the front;
    // false for an index without an entry or a paste that did not run.
    bool PasteHistoryItem(size_t index, const std::function<bool()>& paste);
    void TrimHistory(int32_t size);

    // ---- copying a selection (ClipDocuments.cpp) ----
    // Without a render request: empties the clipboard (which the caller has opened), puts every
    // format of the copy on it in order and records the source's format code; true when the
    // copy is on the clipboard. With one: renders only that format into it and changes nothing
    // else. Errors of saving and rendering are caught: false.
    bool CopySelection(TDoc& source, std::string_view format = {},
                       std::string* renderRequest = nullptr);

    // ---- state ----
    // The format code of the document the last copy came from (4: the encrypted format).
    int32_t LastCopySourceFormat = -1;
    std::string CapturedFormat;
    std::string CapturedContent;
    // While a drop target examines a drag: the dragged data (not owned).
    const TClipboardSource* DraggedData = nullptr;
    std::string RawHtml;
    std::string SourceUrl;
    // Set only while the Copy Hyperlink command copies: the hyperlink fields it selected.
    std::vector<TField*>* HyperlinkList = nullptr;
    // The copy renders text and pictures only (a plain-text or picture clip is copied).
    bool PlainCopy = false;
    // The program's temporary folder followed by "VelHTMLClip/"; empty without one.
    std::string HtmlTempFolder;

private:
    const TClipboardSource& Source() const {
        return DraggedData ? *DraggedData : static_cast<const TClipboardSource&>(clipboard_);
    }

    TSystemClipboard& clipboard_;
    bool open_ = false;
    bool heldClipboard_ = false; // open_ came from taking the system clipboard
    std::vector<std::string> formats_;
    std::vector<TClipItem> written_; // what this open put on the clipboard
    std::unique_ptr<TDavevuVode> davevuVode_;
};

// The fallback order of GetDataAnyFormat.
extern const std::string_view ClipboardFallbackFormats[5];

// The "SourceURL:" value of an HTML clipboard block: spaces and URL characters after the
// label, trimmed; empty when there is no label.
std::string ExtractHtmlSourceUrl(std::string_view html);
// The HTML clipboard block: the header "Version:0.9" with the offsets of the HTML and of the
// fragment between the "<!--StartFragment-->" and "<!--EndFragment-->" lines, then the HTML.
// A missing marker makes the fragment the whole HTML. Empty for empty HTML.
std::string MakeHtmlClipboardBlock(std::string_view html);

// The manager of the running program; nullptr until start-up makes it.
TClipboardManager* ClipboardManager();
void SetClipboardManager(TClipboardManager* manager);

} // namespace vel
