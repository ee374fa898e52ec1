#pragma once
// TDocPreviewer: the first page of a document file as a picture. The file is read into a
// private document whose window is never shown nor registered with the dispatcher; the
// window only renders, as a detached view the size of the picture. The read is quiet: it
// asks nothing, shows no message and leaves the status bar and the shared reading state of
// a load that is running as they were. The clip previews and the quick tables use it.

#include "platform/gdi/Canvas.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vel {

class TDoc;
class TDocForm;

class TDocPreviewer {
public:
    TDocPreviewer();
    ~TDocPreviewer();
    TDocPreviewer(const TDocPreviewer&) = delete;
    TDocPreviewer& operator=(const TDocPreviewer&) = delete;

    // The preview document; valid while Loaded.
    TDoc* Doc = nullptr;
    bool Loaded = false;
    // The screen a picture without fit is at least as large as (pixels).
    int32_t ScreenWidth = 1920, ScreenHeight = 1080;

    // Reads the file (format code; 7 detects it) into a new preview document, freeing the
    // one held before. False, with nothing held, when the file cannot be read, is not in
    // the format asked, or would have to ask the user anything (a password).
    bool LoadFile(const std::string& fileName, int32_t format);
    // The same read of a document held in memory (format code; 7 reads plain text).
    bool LoadData(std::span<const uint8_t> data, int32_t format);
    // Paints the document's first page into the bitmap. With fit the bitmap keeps its size
    // and the text width fills it; without, the bitmap becomes the first page's size plus
    // 20 pixels each way (at least the screen's) and the page is painted at 100 %.
    void DrawToBitmap(std::unique_ptr<gdi::TCanvas>& bitmap, bool fit);
    // Frees the document held.
    void Clear();

    // The window that renders it (tests).
    TDocForm* Window() const { return form_.get(); }

private:
    bool Load(const std::string& fileName, std::span<const uint8_t> data, uint8_t source,
              int32_t format);

    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
};

// The smallest rectangle of the bitmap holding pixels other than the background colour;
// empty when every pixel is the background.
gdi::TRect GetBitmapContentRect(gdi::TCanvas& bitmap, gdi::TColorRef background);

} // namespace vel
