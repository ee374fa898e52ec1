/*
 * Turns clip files into thumbnails and small icons and remembers the results. Find only looks in
 * the map, Request queues what is wanted later, and MakePending works the queue off through
 * GetThumbnail, where the files are decoded. A thumbnail is valid only while its stamp equals the
 * one the caller passes, so a changed file is made afresh. Nothing here takes a lock, so calls
 * that share a cache must come from one thread.
 */
#include "panels/gui/ClipThumbnails.h"

#include "core/ConstTables.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/Load.h"
#include "panels/ClipLibrary.h"
#include "ui/FontManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeDatabase>
#include <QFont>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

namespace vel {

namespace {

// The pixels of a new QImage are undefined until filled. The format has no alpha, so transparent
// parts of a picture drawn on it show white.
QImage WhiteSquare() {
    QImage image(TInlinePreviewCache::kThumbnailSize, TInlinePreviewCache::kThumbnailSize,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Changes only A to Z, so the bytes of UTF-8 characters stay as they are whatever the locale.
// ".PNG" becomes ".png" and both share one icon.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// A symbol clip (a document of one character) drawn as that character in its font, bold,
// italic and underline, at 18 points, centred; false when the document does not load or
// holds nothing.
bool DrawSymbolDocument(const std::string& path, QImage& image) {
    TDoc doc(true);
    doc.PushFlagOn(flNoQuestions);
    TDocOpeningOptions open;
    open.FileName = path;
    open.Format = dfDetect;
    bool loaded = false;
    // An exception counts as a failed load, so the flag pushed above is popped and the file handle
    // closed on that path too.
    try {
        loaded = doc.Load(open);
    } catch (...) {
        loaded = false;
    }
    doc.PopFlag();
    doc.CloseFileHandle();
    const TPar* first = loaded ? doc.GetParagraph(0) : nullptr;
    if (!first || first->CharCount() == 0) return false;
    const std::u16string text =
        doc.GetRangeTextW({{0, 0, 0, 0}, {0, first->CharCount(), 0, 0}}, 0);
    if (text.empty() || text.front() == u'\r' || text.front() == u'\n') return false;
    char16_t character = text.front();
    // A control character is drawn as a space: the thumbnail stays blank but counts as made, not
    // as failed.
    if (character < 32) character = u' ';
    TCharFormat format;
    doc.GetCharFormatAt({0, 1, 0, 0}, format);
    QFont font;
    // Without a font manager or a registered font the default family stays; size and styles are
    // still applied.
    if (const TFontManager* fonts = FontManager())
        if (const TRegFont* reg = fonts->GetRegFont(format[cfFont]))
            font.setFamily(QString::fromStdString(reg->Name));
    font.setPointSize(18);
    font.setBold(format[cfBold] != 0);
    font.setItalic(format[cfItalic] != 0);
    font.setUnderline(format[cfUnderline] != 0);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(QChar(character)));
    return true;
}

} // namespace

TClipStamp ClipStampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    // Seconds are widened to 64 bits before the multiplication, so it cannot overflow a narrower
    // time type. 2 s and 5 ns give 2000000005.
    return {static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<int64_t>(info.st_size)};
}

// The pointer leads into the map. Adding other paths leaves it valid; erasing this entry or
// clearing the cache ends it.
const QImage* TInlinePreviewCache::Find(const std::string& path, const TClipStamp& stamp) const {
    auto it = entries_.find(path);
    if (it == entries_.end() || !(it->second.Stamp == stamp)) return nullptr;
    return &it->second.Image;
}

const QImage& TInlinePreviewCache::GetThumbnail(const std::string& path, const TClipStamp& stamp,
                                                bool symbols) {
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.Stamp == stamp) return it->second.Image;
    TEntry entry;
    entry.Stamp = stamp;
    entry.Image = WhiteSquare();
    if (GetPictureTypeOfFile(path) == 255) {
        // Not a picture: a symbol document.
        entry.Failed = !DrawSymbolDocument(path, entry.Image);
        if (entry.Failed) entry.Image = WhiteSquare();
        // Width and Height stay 0 for a symbol document, which is why GetHint gives no size for
        // it.
        TEntry& kept = entries_[path];
        kept = std::move(entry);
        return kept.Image;
    }
    QImageReader reader(QString::fromStdString(path));
    // The size is asked for before decoding, because the scaled size must be set before read(). A
    // size that cannot be told ends as a failure below.
    const QSize size = reader.size();
    const int area = symbols ? 30 : kThumbnailSize;
    QImage picture;
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        if (size.width() > area || size.height() > area) {
            // The larger ratio wins, so both sides fit: 400x100 in 40 gives ratios 10 and 2.5,
            // hence 40x10. For 1000x10 the ratio is 25 and the height rounds to 0, which is raised
            // to 2. Smaller pictures are not enlarged.
            const double ratio = std::max(static_cast<double>(size.width()) / area,
                                          static_cast<double>(size.height()) / area);
            reader.setScaledSize(
                QSize(std::max(2, static_cast<int>(std::lround(size.width() / ratio))),
                      std::max(2, static_cast<int>(std::lround(size.height() / ratio)))));
        }
        picture = reader.read();
    }
    if (picture.isNull()) {
        // Kept as failed until the file changes: no new attempt at every paint.
        entry.Failed = true;
    } else {
        entry.Width = size.width();
        entry.Height = size.height();
        QPainter painter(&entry.Image);
        // Centred by the size actually decoded: a 40x10 picture goes to (0, 15).
        painter.drawImage((kThumbnailSize - picture.width()) / 2,
                          (kThumbnailSize - picture.height()) / 2, picture);
    }
    TEntry& kept = entries_[path];
    kept = std::move(entry);
    return kept.Image;
}

void TInlinePreviewCache::Request(const std::string& path, const TClipStamp& stamp,
                                  bool symbols) {
    if (Find(path, stamp)) return;
    // One request per path: a second one is dropped even if its stamp is newer. The thumbnail is
    // then stored under the older stamp, Find misses it, and the next Request queues it again.
    for (const TRequest& r : pending_)
        if (r.Path == path) return;
    pending_.push_back({path, stamp, symbols});
}

bool TInlinePreviewCache::MakePending(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    // The time is checked between thumbnails, not within one, so a slow picture can overrun the
    // budget. A budget of 0 makes nothing.
    while (!pending_.empty() && clock.elapsed() < budgetMs) {
        // Moved out before the pop, which destroys the queue's front element.
        const TRequest request = std::move(pending_.front());
        pending_.pop_front();
        GetThumbnail(request.Path, request.Stamp, request.Symbols);
    }
    return !pending_.empty();
}

std::string TInlinePreviewCache::GetHint(const std::string& path) const {
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second.Failed || it->second.Width == 0) return {};
    return std::filesystem::path(path).filename().string() + "\rSize: " +
           std::to_string(it->second.Width) + "x" + std::to_string(it->second.Height) +
           " pixels";
}

// Compares the stamps recorded in the folder tree with the stored ones, subfolders first, without
// touching the files. The tree must therefore come from a recent scan.
void TInlinePreviewCache::InvalidateChanged(const TClipLibFolder& root) {
    for (const auto& sub : root.SubFolders)
        InvalidateChanged(*sub);
    for (const TClipFile& clip : root.Clips) {
        auto it = entries_.find(root.ClipPath(clip));
        if (it != entries_.end() && !(it->second.Stamp == TClipStamp{clip.ModifiedNs, clip.Size}))
            entries_.erase(it);
    }
}

void TInlinePreviewCache::Clear() {
    entries_.clear();
    pending_.clear();
}

TInlinePreviewCache& InlinePreviewCache() {
    static TInlinePreviewCache cache;
    return cache;
}

// An ".ico" file is remembered by its path because each has its own picture; other files share one
// icon per extension, so the theme is searched once for each.
QIcon TClipIconCache::GetIcon(const std::string& path) {
    const std::string extension = LowerAscii(std::filesystem::path(path).extension().string());
    if (extension == ".ico") {
        auto it = icoFiles_.find(path);
        if (it != icoFiles_.end()) return it->second;
        return icoFiles_[path] = QIcon(QString::fromStdString(path));
    }
    auto it = byType_.find(extension);
    if (it != byType_.end()) return it->second;
    // The type is judged by the file name alone; the clip is not opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path),
                                                           QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull() && QApplication::style())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return byType_[extension] = icon;
}

} // namespace vel
