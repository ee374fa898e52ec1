/*
 * Builds the state of one web-page export and hands out the picture names that go with it.
 * MakeWebExport fills the state from the page's path and the options; NameWebPictures then walks
 * the paragraphs and gives their pictures names through AssignWebPictureName. Names, numbers and
 * the counter live in the THtmlExport passed by reference, so later calls continue the same
 * numbering. Naming creates no file: PreparePictureFolder makes the folder and must succeed before
 * a picture is written there. One export at a time can be installed for code that reaches it
 * through InstalledWebExport.
 */
#include "engine/writers/html/WebExport.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace vel {

namespace {

// Borrowed, not owned: the installed page must outlive its TInstallWebExport.
THtmlExport* installed = nullptr;

// A hostile folder full of files must not keep the search going for ever.
constexpr int32_t MaxNameTries = 1000000;

std::string LowerExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // only a plain extension may become part of a name we make
    for (const char c : ext)
        if (!(c == '.' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return ".png";
    // The size includes the dot, so ".jpeg" counts 5 and passes, while no extension or a lone "."
    // becomes ".png".
    return ext.size() > 1 && ext.size() <= 8 ? ext : ".png";
}

// Milliseconds since the first call, kept to 31 bits: the count returns to 0 after about 24 days.
uint32_t TickCount() {
    static const auto start = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<uint32_t>(ms.count()) & 0x7FFFFFFFu;
}

std::string NextFreeName(THtmlExport& page, const std::string& stem, const std::string& ext) {
    std::error_code error;
    std::string name;
    // The counter moves on for a passed-over name too, so names given out before their files exist
    // still differ. With counter 7 the result is "page_files/Img000007.png"; for the clipboard at
    // tick 5123 it is "Img5123000007.png" in that folder.
    for (int32_t tries = 0; tries < MaxNameTries; ++tries) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06d", page.Counter++);
        const std::string tick = page.Clipboard ? std::to_string(TickCount()) : std::string();
        name = page.PictureFolder + stem + tick + digits + ext;
        if (!std::filesystem::exists(page.PageFolder + name, error)) break;
    }
    return name;
}

// Looks in the map first, so a bullet picture shared by many paragraphs keeps one number and one
// name.
void NamePicture(THtmlExport& page, const TDocObject* object) {
    if (object && !page.PictureNumbers.contains(object)) AssignWebPictureName(page, object);
}

} // namespace

THtmlExport MakeWebExport(const std::string& pageFile, bool clipboard) {
    THtmlExport page;
    const std::filesystem::path path(pageFile);
    page.PageFolder = path.parent_path().string();
    if (!page.PageFolder.empty()) page.PageFolder += '/';
    const TSaveAsWebOptions& web = Options().SaveAsWeb;
    // "out/page.html" gives "page_files/"; without the option the pictures go beside the page.
    if (web.SepFldr) page.PictureFolder = path.stem().string() + "_files/";
    page.Clipboard = clipboard;
    page.Author = Utf8ToWide(web.Author);
    page.Keywords = Utf8ToWide(web.KWrds);
    if (!clipboard) {
        page.BackgroundColor = web.BkClr;
        page.BackgroundPicture = web.BkImg;
        page.SmartColors = Options().SmrtClrs;
    }
    return page;
}

bool PreparePictureFolder(THtmlExport& page, const std::string& file,
                          std::vector<std::string>* made) {
    namespace fs = std::filesystem;
    if (page.PageFolder.empty()) return false;
    std::error_code error;
    // The request is cleared at once, or the second picture would delete the first.
    if (page.EmptyFolderFirst) {
        fs::remove_all(page.PageFolder, error);
        page.EmptyFolderFirst = false;
    }
    const fs::path folder = fs::path(file).parent_path();
    if (fs::is_directory(folder, error)) return true;
    std::vector<std::string> missing; // innermost first
    // Missing folders are collected before create_directories, since afterwards new and old look
    // alike. For "out/a/b/x.png" with just "out" present this gathers "out/a/b", then "out/a", and
    // `made` receives them reversed.
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(at.string());
        // A root is its own parent, so the walk would not end there by itself.
        if (at == at.parent_path()) break;
    }
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return false;
    if (made) made->insert(made->end(), missing.rbegin(), missing.rend());
    return true;
}

THtmlExport* InstalledWebExport() {
    return installed;
}

// Remembers the export installed before, so installations may nest as long as they end in reverse
// order.
TInstallWebExport::TInstallWebExport(THtmlExport& page) : previous_(installed) {
    installed = &page;
}

TInstallWebExport::~TInstallWebExport() {
    installed = previous_;
}

std::string AssignWebPictureName(THtmlExport& page, const TDocObject* picture,
                                 const std::string& sourceFile) {
    std::string ext = ".png";
    if (!picture && !sourceFile.empty())
        ext = LowerExtension(sourceFile);
    else if (picture && picture->Image.Kind == ikJpeg)
        ext = ".jpg";
    const std::string name = NextFreeName(page, "Img", ext);
    if (picture) {
        // The number is the list's size before the name is added. As entry 0 is reserved for the
        // background, the first picture gets 1.
        page.PictureNumbers[picture] = static_cast<int32_t>(page.PictureNames.size());
        page.PictureNames.push_back(name);
    } else {
        page.PictureNames[0] = name;
    }
    return name;
}

std::string AssignSymbolPictureName(THtmlExport& page) {
    return NextFreeName(page, "symbol", ".png");
}

void NameWebPictures(TDoc& doc, THtmlExport& page, int32_t first, int32_t last) {
    std::error_code error;
    if (!page.BackgroundPicture.empty() &&
        std::filesystem::is_regular_file(page.BackgroundPicture, error))
        AssignWebPictureName(page, nullptr, page.BackgroundPicture);
    last = std::min(last, doc.ParagraphCount() - 1);
    for (int32_t p = std::max(0, first); p <= last; ++p) {
        const TPar& par = *doc.GetParagraph(p);
        if (par.Format[paList] != 0)
            if (const TAutoList* list =
                    TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc).Own())
                NamePicture(page, list->UsedLevel(par.Format[paListLevel]).PictureBullet);
        // A missing object flag counts only on a normalized paragraph; others are scanned to be
        // sure.
        if (!par.HasFlag(pfHasObject) && par.HasFlag(pfNormalized)) continue;
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        // A nonzero byte starts a run of text, a zero byte a record of fixed size. Stepping by
        // anything else would read text as records.
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, size - o);
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            if (code == ccObject || code == ccOleObject) {
                const auto handle = static_cast<THandle>(RecordValue(b + o));
                const TDocObject* object = TDocObject::ResolveFor(handle, &doc).Own();
                if (object && !object->IsHorizontalLine()) NamePicture(page, object);
            }
            o += RECORD_SIZE;
        }
    }
}

} // namespace vel
