// A picture copied from a web page (TPasteRun::LoadWebPicture): the picture the page names,
// read from the user's disk or fetched over https, in place of the clipboard's bitmap, which
// browsers make at the size shown and with the page's colours reduced.

#include "core/Settings.h"
#include "core/TempFiles.h"
#include "core/Url.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/PasteRun.h"
#include "engine/readers/LoadFixups.h"
#include "engine/readers/LoadServices.h"
#include "engine/readers/PictureDownloads.h"
#include "platform/text/Hex.h"

#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace vel {

namespace {

// Whether the address ends at `at` of the fragment: at the closing quote, at a character an
// address never holds unquoted, or at a typographic quotation mark (the desktop's HTML is
// UTF-8: „ “ ” « »).
bool PictureAddressEndsAt(std::string_view html, size_t at) {
    const auto c = static_cast<uint8_t>(html[at]);
    if (c == ' ') return false;
    if (c < 33 || c == 127) return true;
    if (c < 128)
        return std::string_view("\"[]^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
    const std::string_view rest = html.substr(at);
    for (std::string_view quote : {"\u201E", "\u201C", "\u201D", "\u00AB", "\u00BB"})
        if (rest.starts_with(quote)) return true;
    return false;
}

// The address that the HTML fragment's first ` src="` gives (spaces around it are the
// resolver's to drop); empty when there is none.
std::string PastedPictureAddress(std::string_view html) {
    constexpr std::string_view opening = " src=\"";
    const size_t at = html.find(opening);
    if (at == std::string_view::npos) return {};
    size_t end = at + opening.size();
    while (end < html.size() && !PictureAddressEndsAt(html, end))
        ++end;
    return std::string(html.substr(at + opening.size(), end - at - opening.size()));
}

// The local file a file address names, when it may be read: a regular file of this computer
// no larger than the pictures the program takes. A page from the web does not name the
// user's files: its file addresses are not followed.
std::string WebPictureFile(const TURLComponents& url, std::string_view pageUrl) {
    if (!url.FileScheme) return {};
    if (!pageUrl.empty() && !ParseUrl(pageUrl).FileScheme) return {};
    // "file:///dir/p.png" comes parsed with "dir" as its host.
    std::string written = url.Host.empty() || url.Host == "localhost" ? "" : url.Host + "/";
    written += url.Path;
    std::string path = "/";
    for (size_t i = 0; i < written.size(); ++i) {
        const bool escape = written[i] == '%' && i + 2 < written.size();
        const int high = escape ? HexDigitValue(written[i + 1]) : -1;
        const int low = escape ? HexDigitValue(written[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += written[i];
        }
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    struct stat info {};
    if (error || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > LinkedPictureRoom())
        return {};
    return file.string();
}

} // namespace

// The download goes through the same verified layer, limits and deadline as the pictures a
// loaded document links; the file it arrives in, in the temporary folder, is removed with the
// download set once the picture holds its own copy.
TDocPicture* TPasteRun::FetchWebPicture(const std::string& address) {
    std::vector<TPictureDownloads::TLink> links{{address, MakeTempFileNameOfKind(0)}};
    TPictureDownloads downloads(std::move(links), LinkedPictureRoom(),
                                PictureDownloadClock() + kPictureWaitDeadlineMs);
    EditorHost().ShowStatusMessage(
        FormatLoadMessage(MsgRetrievingPicture, {LinkHostAndPath(address)}));
    downloads.Start();
    downloads.WaitUntilEnded(PictureDownloadClock);
    EditorHost().ShowStatusMessage({});
    const std::vector<TPictureDownloads::TEnded> ended = downloads.TakeEnded();
    if (ended.empty() || !ended.front().Arrived) return nullptr;
    TPictureMemory& memory = PictureMemory();
    const bool adopting = std::exchange(memory.AdoptFiles, false);
    TDocPicture* picture = Scratch->LoadPictureFile(downloads.Link(0).File, 10, 1);
    memory.AdoptFiles = adopting;
    return picture;
}

bool TPasteRun::LoadWebPicture(const std::string& html, const std::string& pageUrl) {
    const std::string address = PastedPictureAddress(html);
    if (address.find_first_not_of(' ') == std::string::npos) return false;
    TURLComponents url;
    const std::string resolved = ResolveUrl(pageUrl, address, url);
    TDocPicture* picture = nullptr;
    if (url.FileScheme) {
        const std::string file = WebPictureFile(url, pageUrl);
        if (!file.empty()) picture = Scratch->LoadPictureFile(file, 10, 1);
    } else if (url.Scheme == "https" &&
               (Options().LoadSave.LoadSaveFlags & 0x200) != 0) { // DnldImgsFromWeb
        // Plain http is never fetched: the clipboard's own picture is pasted instead.
        picture = FetchWebPicture(resolved);
    }
    if (!picture) return false;
    PlacePicture(*picture);
    Result.DataFormat = pfDib;
    return true;
}

} // namespace vel
