#pragma once
// Thumbnails and icons of clips. TInlinePreviewCache keeps 40 x 40 thumbnails of the picture
// clips of "Images" and "Symbols" with the picture's size for the tooltip; a thumbnail is made
// once and kept until the clip's file changes (its full time and size), and so is a failure,
// so that an unreadable picture is not read again at every paint. Thumbnails are made in idle
// slices of at most 20 ms (MakePending). TClipIconCache gives a clip's small icon by its MIME
// type from the desktop's icon theme (a generic one when the theme has none); ".ico" files
// show their own picture.

#include <QIcon>
#include <QImage>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace vel {

class TClipLibFolder;

// What tells a clip's file apart from an earlier state of it.
struct TClipStamp {
    int64_t ModifiedNs = 0;
    int64_t Size = 0;
    bool operator==(const TClipStamp&) const = default;
};
// The file's stamp now; zeros when it is missing.
TClipStamp ClipStampOf(const std::string& path);

class TInlinePreviewCache {
public:
    static constexpr int kThumbnailSize = 40;

    // The thumbnail when it has been made for this state of the file; nullptr otherwise (a
    // failed one gives a white square).
    const QImage* Find(const std::string& path, const TClipStamp& stamp) const;
    // Makes it now (or finds it): the picture scaled to fit 40 pixels (30 in "Symbols"),
    // never below 2 pixels a side, centred on white.
    const QImage& GetThumbnail(const std::string& path, const TClipStamp& stamp, bool symbols);
    // Queues a thumbnail to be made by MakePending.
    void Request(const std::string& path, const TClipStamp& stamp, bool symbols);
    // Makes queued thumbnails for at most budgetMs; true while some are left.
    bool MakePending(int budgetMs = 20);
    bool HasPending() const { return !pending_.empty(); }
    // "name\rSize: 400x100 pixels" (width first) for a picture made; empty otherwise.
    std::string GetHint(const std::string& path) const;
    // Drops what no longer matches the library's files.
    void InvalidateChanged(const TClipLibFolder& root);
    void Clear();
    size_t Count() const { return entries_.size(); }

private:
    struct TEntry {
        QImage Image;
        int Width = 0, Height = 0; // of the picture, before scaling
        TClipStamp Stamp;
        bool Failed = false;
    };
    struct TRequest {
        std::string Path;
        TClipStamp Stamp;
        bool Symbols = false;
    };
    std::map<std::string, TEntry> entries_; // by exact path
    std::deque<TRequest> pending_;
};
// The program's cache.
TInlinePreviewCache& InlinePreviewCache();

class TClipIconCache {
public:
    QIcon GetIcon(const std::string& path);

private:
    std::map<std::string, QIcon> byType_; // by lower-cased extension
    std::map<std::string, QIcon> icoFiles_;
};

} // namespace vel
