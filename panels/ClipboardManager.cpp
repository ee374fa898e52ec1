// The clipboard manager: opening, the format queries, change capture, the HTML source address,
// short texts and the check at exit. Copying a selection is in ClipDocuments.cpp.

#include "panels/ClipboardManager.h"

#include "core/Languages.h"
#include "core/TempFiles.h"
#include "panels/ClipDocuments.h"
#include "platform/system/Files.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace vel {

namespace {

// Not owned: whoever sets the manager also destroys it, and should set nullptr before doing so.
TClipboardManager* theManager = nullptr;

bool IsTextFormat(std::string_view f) {
    return f == CF_TEXT || f == CF_UNICODETEXT;
}

bool IsPictureFormat(std::string_view f) {
    return f == CF_BITMAP || f == CF_METAFILEPICT || f == CF_DIB || f == CF_ENHMETAFILE;
}

// The characters an address may hold: printable ASCII but the brackets, caret, grave accent,
// braces and bar, and the upper half but the typographic quotes and guillemets.
bool IsUrlChar(uint8_t c) {
    // A space lies below '!' and is refused here; ExtractHtmlSourceUrl admits spaces itself.
    if (c >= '!' && c <= '~')
        return c != '[' && c != ']' && c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
    if (c >= 0x80) return c != 0x84 && c != 0x93 && c != 0x94 && c != 0xAB && c != 0xBB;
    return false;
}

// Pause between attempts to take a busy clipboard: short, so the user sees no delay once it
// is free, long enough not to spin.
constexpr int32_t OPEN_RETRY_PAUSE_MS = 20;

} // namespace

const std::string_view ClipboardFallbackFormats[5] = {CF_TEXT, CF_UNICODETEXT, CF_RTF,
                                                      CF_ENHMETAFILE, CF_BITMAP};

std::string ClipLibraryDragFormat() {
    return "application/x-velmoran-cliplib-" + std::to_string(static_cast<long>(getpid()));
}

TClipboardManager* ClipboardManager() {
    return theManager;
}

void SetClipboardManager(TClipboardManager* manager) {
    theManager = manager;
}

// ---- system clipboards ----

int64_t TSystemClipboard::NowMs() const {
    // A steady clock is needed because Open measures its timeout with it: a change of the system
    // time must not shorten or stretch the wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TSystemClipboard::Pause(int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<std::string> TMemoryClipboard::Formats() const {
    std::vector<std::string> out;
    for (const TClipItem& item : Items)
        out.push_back(item.Format);
    return out;
}

bool TMemoryClipboard::GetData(std::string_view format, std::string& out) const {
    for (const TClipItem& item : Items)
        if (item.Format == format) {
            out = item.Data;
            return true;
        }
    return false;
}

bool TMemoryClipboard::SetData(const std::vector<TClipItem>& items) {
    // Copies the list, since the manager passes its own written_ and goes on adding to it. An
    // emptied clipboard counts as not owned.
    Items = items;
    Owned = !items.empty();
    return true;
}

// ---- the manager ----

TClipboardManager::TClipboardManager(TSystemClipboard& clipboard) : clipboard_(clipboard) {
    const std::string temp = GetTempFolder();
    if (!temp.empty()) HtmlTempFolder = temp + "VelHTMLClip/";
}

// Gives back a clipboard still held, which is why the TSystemClipboard must still exist at this
// point.
TClipboardManager::~TClipboardManager() {
    Close();
}

// Opens are not counted: on an open manager this returns at once, without listing the formats
// again, and the first Close ends it for everyone. With dragged data the system clipboard is not
// taken, so heldClipboard_ stays false and the writing methods refuse.
bool TClipboardManager::Open(int32_t timeoutMs) {
    if (open_) return true;
    if (!DraggedData) {
        const int64_t start = clipboard_.NowMs();
        while (!clipboard_.TryOpen()) {
            // The time left is checked only after a failed attempt, so even a timeout of 0 gets
            // one try. With 50 ms and instant attempts, tries fall at 0, 20, 40 and 50 ms: the
            // last pause is cut to the 10 ms left.
            const int64_t left = start + timeoutMs - clipboard_.NowMs();
            if (left <= 0) return false;
            clipboard_.Pause(static_cast<int32_t>(std::min<int64_t>(left, OPEN_RETRY_PAUSE_MS)));
        }
        heldClipboard_ = true;
    }
    // Cleared only once the clipboard has been taken: after a failed Open the queries still answer
    // from the last successful one.
    formats_.clear();
    written_.clear();
    // Keeps the source's order, which GetContentKind and GetBestTextFormat depend on, and drops
    // repeated names.
    for (std::string& f : Source().Formats()) {
        if (std::find(formats_.begin(), formats_.end(), f) != formats_.end()) continue;
        if (f == CF_DRAGGED_LINK) {
            // A dragged link counts only when the drag carries exactly one.
            std::string data;
            if (!DraggedData || !DraggedData->GetData(f, data) || data.empty()) continue;
        }
        formats_.push_back(std::move(f));
    }
    open_ = true;
    return true;
}

void TClipboardManager::Close() {
    if (!open_) return;
    // The format list stays, so HasFormat and GetContentKind still answer after closing. Release
    // is called only when this open really took the system clipboard, not after examining a drag.
    open_ = false;
    if (heldClipboard_) clipboard_.Release();
    heldClipboard_ = false;
}

bool TClipboardManager::HasFormat(std::string_view format) const {
    return std::find(formats_.begin(), formats_.end(), format) != formats_.end();
}

bool TClipboardManager::GetData(std::string_view format, std::string& out) const {
    // Emptied first, so that a format not offered never leaves the caller with data from an
    // earlier call.
    out.clear();
    if (!HasFormat(format)) return false;
    return Source().GetData(format, out);
}

bool TClipboardManager::GetDataAnyFormat(std::string& format, std::string& out) const {
    // The format asked for comes first and then stays as it is; only a successful fallback changes
    // it, so callers must use the name they get back.
    if (GetData(format, out)) return true;
    for (std::string_view f : ClipboardFallbackFormats)
        if (GetData(f, out)) {
            format = f;
            return true;
        }
    return false;
}

int32_t TClipboardManager::GetTextLocale() const {
    std::string data;
    if (!GetData(CF_LOCALE, data) || data.size() < 4) return 0;
    // Goes through uint8_t because a plain char may be signed, and a byte of 0x80 or more would
    // then spread its sign over the higher bits. The bytes 09 00 00 00 give 9, which becomes 9 +
    // 1024 = 1033 below.
    const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
    const int32_t id = static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    // a bare primary language takes its default sublanguage
    return id >= 0 && id < 1024 ? id + 0x400 : id;
}

// RTF wins wherever it stands in the list. Otherwise the first picture, file list or dragged link
// decides at once, and plain text counts only when none of these is offered: "text/plain" followed
// by "image/png" is a picture.
TClipContentKind TClipboardManager::GetContentKind() const {
    if (HasFormat(CF_RTF)) return ckRtf;
    bool text = false;
    for (const std::string& f : formats_) {
        if (IsTextFormat(f))
            text = true;
        else if (IsPictureFormat(f))
            return ckPicture;
        else if (f == CF_HDROP)
            return ckFileList;
        else if (f == CF_DRAGGED_LINK && DraggedData)
            return ckText;
    }
    return text ? ckText : ckNothing;
}

std::string TClipboardManager::GetBestTextFormat() const {
    for (const std::string& f : formats_) {
        if (!IsTextFormat(f) && !(DraggedData && f == CF_DRAGGED_LINK)) continue;
        std::string data;
        // On the clipboard a format counts only if its data can really be read; during a drag the
        // offered name is enough.
        if (!DraggedData && !GetData(f, data)) continue;
        // the Unicode name is preferred, but only when it really gives the text
        if (f == CF_TEXT && GetData(CF_UNICODETEXT, data)) return std::string(CF_UNICODETEXT);
        return f;
    }
    return {};
}

std::string TClipboardManager::GetBestFormat() const {
    switch (GetContentKind()) {
    case ckText:
        return GetBestTextFormat();
    case ckRtf:
        return std::string(CF_RTF);
    case ckFileList:
        return std::string(CF_HDROP);
    // Serves ckNothing as well as ckPicture, so a format name comes back even when nothing is
    // offered. Callers learn whether there is data only from GetDataAnyFormat.
    default:
        if (HasFormat(CF_BITMAP)) return std::string(CF_BITMAP);
        if (!DraggedData || HasFormat(CF_ENHMETAFILE)) return std::string(CF_ENHMETAFILE);
        if (HasFormat(CF_DIB)) return std::string(CF_DIB);
        return std::string(CF_METAFILEPICT);
    }
}

bool TClipboardManager::CaptureContent() {
    std::string format = GetBestFormat();
    std::string data;
    if (!format.empty() && GetDataAnyFormat(format, data)) {
        // Text ends at its first zero byte. Without one, find gives npos, the largest size_t, and
        // the minimum leaves the length alone. The pasting side cuts in the same way in LoadData.
        if (IsTextFormat(format)) data.resize(std::min(data.size(), data.find('\0')));
        // a file list's bytes are not kept: every capture of one counts as a change
        if (format == CF_HDROP) data.clear();
    } else {
        data.clear();
    }
    // Must be worked out before the moves below overwrite the previous capture. The format
    // compared is the one actually read, which may be a fallback.
    const bool changed = format != CapturedFormat || format == CF_HDROP || data != CapturedContent;
    CapturedFormat = std::move(format);
    CapturedContent = std::move(data);
    return changed;
}

// ---- the clipboard history ----

std::string ClipHistoryCaption(std::u16string_view text, bool picture, int32_t& counter) {
    constexpr size_t kLimit = 75;
    // npos is larger than any length, so text without a zero is limited only by its size and the
    // 75 characters.
    const size_t end = std::min({text.size(), kLimit, text.find(u'\0')});
    std::u16string_view part = text.substr(0, end);
    auto trimFront = [](std::u16string_view& t) {
        while (!t.empty() && t.front() <= 32)
            t.remove_prefix(1);
    };
    // Trimming before the line end is looked for skips leading empty lines: "\r\n  Hello\r\nWorld"
    // gives "Hello" and not an empty caption.
    trimFront(part);
    size_t cut = part.find(u'\r');
    if (cut == std::u16string_view::npos) cut = part.find(u'\n');
    if (cut != std::u16string_view::npos) part = part.substr(0, cut);
    trimFront(part);
    while (!part.empty() && part.back() <= 32)
        part.remove_suffix(1);
    if (!part.empty()) {
        std::string caption = "\"" + WideToUtf8(part);
        // Measured on the whole text, not on the part shown: a short text of two lines gets no
        // dots although its second line is left out.
        if (text.size() > kLimit) caption += "...";
        return caption + "\"";
    }
    // Only captions without text use up a number, so those entries are numbered without gaps.
    ++counter;
    return (picture ? "Clip " + std::to_string(counter) + " (picture)"
                    : "Clip " + std::to_string(counter));
}

TClipHistoryItem::~TClipHistoryItem() {
    // The entry owns its file, which is why it cannot be copied: two copies would delete the same
    // file. If the file was never written, the failed removal is ignored.
    if (!FileName.empty()) std::remove(FileName.c_str());
}

bool TClipHistoryItem::Create(TClipboardManager& manager, const std::string& format,
                              int32_t& counter) {
    // The name is stored before anything can fail, so the destructor also clears up after a failed
    // capture. Format is set only once the file is written; until then LoadData returns false.
    FileName = MakeTempFileNameOfKind(0);
    std::string taken = format, data;
    if (FileName.empty() || !manager.GetDataAnyFormat(taken, data)) return false;
    try {
        WriteFileAtomic(FileName, data);
    } catch (const std::exception&) {
        return false;
    }
    Format = taken;
    std::string text;
    const bool hasText = manager.GetData(CF_UNICODETEXT, text) || manager.GetData(CF_TEXT, text);
    // A picture offered beside the stored format counts too, so RTF that comes with a bitmap but
    // without text is captioned as a picture.
    const bool picture = taken == CF_BITMAP || taken == CF_DIB || taken == CF_ENHMETAFILE ||
                         manager.HasFormat(CF_BITMAP) || manager.HasFormat(CF_DIB);
    Caption = ClipHistoryCaption(hasText ? Utf8ToWide(text) : std::u16string(), picture, counter);
    manager.ReadHTMLSource();
    RawHtml = std::move(manager.RawHtml);
    SourceUrl = std::move(manager.SourceUrl);
    // A moved-from string has an unspecified value, so both are emptied explicitly before the
    // manager uses them again.
    manager.RawHtml.clear();
    manager.SourceUrl.clear();
    return true;
}

bool TClipHistoryItem::LoadData(std::string& out) const {
    out = ReadFileOrEmpty(FileName);
    if (Format.empty()) return false;
    // Only text formats are cut; the bytes of a picture may contain zeros anywhere.
    if (Format == CF_TEXT || Format == CF_UNICODETEXT || Format == CF_RTF || Format == CF_HTML)
        out.resize(std::min(out.size(), out.find('\0')));
    return true;
}

void TClipboardManager::AddHistoryItem(int32_t size) {
    if (size <= 0 || DavevuVodeCollecting) return;
    auto item = std::make_unique<TClipHistoryItem>();
    // On failure the unfinished entry is destroyed together with its file, and the history stays
    // as it was.
    if (!item->Create(*this, GetBestFormat(), HistoryCounter)) return;
    History.insert(History.begin(), std::move(item));
    TrimHistory(size);
}

void TClipboardManager::TrimHistory(int32_t size) {
    // A negative size is taken as 0 and empties the history. Entries go from the back, the oldest
    // position, and each one deletes its file.
    while (!History.empty() && static_cast<int32_t>(History.size()) > std::max(size, 0))
        History.pop_back();
}

bool TClipboardManager::PasteHistoryItem(size_t index, const std::function<bool()>& paste) {
    if (index >= History.size() || !paste) return false;
    // Points into History without owning the entry, and is set only while the paste runs. It is
    // reset when the paste throws as well, or later pastes would go on taking this entry instead
    // of the clipboard.
    PastingHistoryItem = History[index].get();
    bool done = false;
    try {
        done = paste();
    } catch (...) {
        PastingHistoryItem = nullptr;
        throw;
    }
    PastingHistoryItem = nullptr;
    // Moves the one entry and keeps the order of the others: with A B C D and index 2 the result
    // is C A B D. This happens whatever the paste returned.
    std::rotate(History.begin(), History.begin() + static_cast<ptrdiff_t>(index),
                History.begin() + static_cast<ptrdiff_t>(index) + 1);
    return done;
}

void TClipboardManager::ReadHTMLSource() {
    SourceUrl.clear();
    if (!HasFormat(CF_HTML)) return; // RawHtml keeps its value: users clear it after a paste
    GetData(CF_HTML, RawHtml);
    SourceUrl = ExtractHtmlSourceUrl(RawHtml);
}

std::string ExtractHtmlSourceUrl(std::string_view html) {
    constexpr std::string_view label = "SourceURL:";
    const size_t at = html.find(label);
    if (at == std::string_view::npos) return {};
    size_t end = at + label.size();
    // Spaces are let through so that an address containing them stays whole; the line break ending
    // the header line stops the loop. The spaces around the value are trimmed afterwards.
    while (end < html.size() && (html[end] == ' ' || IsUrlChar(static_cast<uint8_t>(html[end]))))
        ++end;
    std::string_view value = html.substr(at + label.size(), end - at - label.size());
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return std::string(value);
}

std::string MakeHtmlClipboardBlock(std::string_view html) {
    if (html.empty()) return {};
    constexpr std::string_view startMark = "<!--StartFragment-->\r\n";
    constexpr std::string_view endMark = "<!--EndFragment-->\r\n";
    // Four values of ten digits each: the header's length never changes.
    constexpr char header[] = "Version:0.9\r\nStartHTML:%010lld\r\nEndHTML:%010lld\r\n"
                              "StartFragment:%010lld\r\nEndFragment:%010lld\r\n";
    // The header's length: 13 for the version line, then 22, 20, 26 and 24 for the four offset
    // lines, each with ten digits and its line break. A change to the header text must change this
    // number too, as all offsets count from the start of the block.
    const long long h = 105;
    const long long length = static_cast<long long>(html.size());
    long long fragmentStart = h, fragmentEnd = h + length;
    const size_t s = html.find(startMark);
    const size_t e = s == std::string_view::npos ? s : html.find(endMark, s + startMark.size());
    // Without both markers the fragment is the whole page, never an end before its start.
    if (s != std::string_view::npos && e != std::string_view::npos) {
        // For the start marker line, "Hi", a line break and the end marker, s is 0 and e is 26.
        // The fragment then runs from 105 + 22 = 127 to 105 + 26 - 2 = 129, exactly the two
        // letters.
        fragmentStart = h + static_cast<long long>(s + startMark.size());
        // before the line break that precedes the end marker, when there is one
        const bool lineBreak = e >= s + startMark.size() + 2 && html.substr(e - 2, 2) == "\r\n";
        // In an empty fragment the line break before the end marker belongs to the start marker.
        // The length test leaves it alone, as taking it off would put the end two bytes before the
        // start.
        fragmentEnd = h + static_cast<long long>(e) - (lineBreak ? 2 : 0);
    }
    char buffer[128];
    const int n =
        std::snprintf(buffer, sizeof buffer, header, h, h + length, fragmentStart, fragmentEnd);
    std::string out(buffer, static_cast<size_t>(n));
    out.append(html);
    return out;
}

// ---- writing ----

bool TClipboardManager::EmptyClipboard() {
    if (!heldClipboard_) return false;
    // Starts a new set, so that later additions do not bring back formats written earlier in this
    // open.
    written_.clear();
    return clipboard_.SetData(written_);
}

bool TClipboardManager::SetClipboardData(std::string_view format, std::string data) {
    if (!heldClipboard_) return false;
    // The system clipboard takes all formats at once: each addition puts the whole set again.
    written_.push_back({std::string(format), std::move(data)});
    // SetData replaces everything, so without EmptyClipboard first, the formats another program
    // put there are lost as well. A refused format stays in the set and is offered again with the
    // next addition.
    return clipboard_.SetData(written_);
}

bool TClipboardManager::SetText(std::string_view text) {
    // An empty text counts as success and leaves the clipboard's content alone, even when the
    // clipboard is not open.
    if (text.empty()) return true;
    return EmptyClipboard() && SetClipboardData(CF_TEXT, std::string(text));
}

bool TClipboardManager::CheckBeforeExit() {
    // What the user collected is kept for the next run; a failed save is never silent.
    if (!SaveDavevuVode()) {
        const std::string text = "The Davevu Vode could not be saved to \"" +
                                 DavevuVodeFileName() +
                                 "\".\r\rClose Velmoran anyway? Its latest changes will be lost.";
        // Any answer but Yes keeps the program running, including closing the message.
        if (ShowMessageBox(text, mtWarning, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return false;
    }
    if (clipboard_.OwnedByProgram() && LastCopySourceFormat == 4) {
        const uint16_t answer = ShowOptionalMessage(OptionalMessages[12].Text, mtConfirmation, 12);
        if (answer == mrCancel) return false;
        // The clipboard is emptied only after a No. If it cannot be taken within ten seconds, the
        // exit goes on and the content stays. Resetting the format code keeps the question from
        // coming up again for the same copy.
        if (answer == mrNo && Open(10000)) {
            EmptyClipboard();
            Close();
            LastCopySourceFormat = -1;
        }
    }
    // A folder still holding the pictures of the last HTML copy stays, so that a paste of that
    // HTML elsewhere can still reach them.
    if (!HtmlTempFolder.empty()) {
        // The error_code forms report failures without throwing, so a missing or locked folder
        // cannot stop the exit.
        std::error_code ec;
        const std::filesystem::path folder(HtmlTempFolder);
        if (std::filesystem::is_directory(folder, ec) && std::filesystem::is_empty(folder, ec))
            std::filesystem::remove(folder, ec);
    }
    return true;
}

} // namespace vel
