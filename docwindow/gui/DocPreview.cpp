#include "docwindow/gui/DocPreview.h"

#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Section.h"
#include "engine/readers/Load.h"
#include "engine/readers/LoadServices.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vel {

namespace {

// The services a preview read gets: the dispatcher's and the templates' answers of the
// services in place, but no status-bar text or progress, no password and no remembered one.
class TQuietLoadServices : public TLoadServices {
public:
    explicit TQuietLoadServices(TLoadServices& inner) : inner_(inner) {}
    void BeginProgress(int64_t, const std::string&) override {}
    void SetProgress(int64_t) override {}
    void EndProgress(bool) override {}
    void SetStatusMessage(const std::string&) override {}
    std::string FormatPathForDisplay(const std::string& path) override {
        return inner_.FormatPathForDisplay(path);
    }
    bool OpeningReadOnly() override { return true; }
    // A preview is shown, never inserted anywhere.
    bool InsertingFile() override { return false; }
    bool InsertingClip() override { return false; }
    bool OpeningTemplate() override { return inner_.OpeningTemplate(); }
    bool ReopeningDocuments() override { return inner_.ReopeningDocuments(); }
    bool BatchConversionActive() override { return true; } // no progress is set up
    std::string TemplateNameForFormat(int32_t format) override {
        return inner_.TemplateNameForFormat(format);
    }
    TDoc* OpenTemplate(const std::string& name, bool& open) override {
        return inner_.OpenTemplate(name, open);
    }
    bool IsInTemplatesFolder(const std::string& path) override {
        return inner_.IsInTemplatesFolder(path);
    }
    bool RememberedPassword(const std::string&, std::string&) override { return false; }
    bool AskOpeningPassword(const std::string&, std::string&) override { return false; }
    bool FetchLinkedPictures() override { return false; }
    void PictureDownloadsStarted() override {}

private:
    TLoadServices& inner_;
};

} // namespace

TDocPreviewer::TDocPreviewer() = default;

TDocPreviewer::~TDocPreviewer() {
    Clear();
}

void TDocPreviewer::Clear() {
    form_.reset();
    doc_.reset();
    Doc = nullptr;
    Loaded = false;
}

bool TDocPreviewer::LoadFile(const std::string& fileName, int32_t format) {
    return Load(fileName, {}, 0, format);
}

bool TDocPreviewer::LoadData(std::span<const uint8_t> data, int32_t format) {
    return Load(std::string(), data, 1, format);
}

bool TDocPreviewer::Load(const std::string& fileName, std::span<const uint8_t> data, uint8_t source,
                         int32_t format) {
    if (Loaded || doc_) Clear();
    // A document with its window; the window is never shown and no dispatcher knows it.
    doc_ = std::make_unique<TDoc>(false);
    form_ = std::make_unique<TDocForm>(*doc_);
    form_->FState |= dfDetached;
    Doc = doc_.get();

    TDocOpeningOptions options;
    options.Source = source;
    options.Format = format;
    options.FileName = fileName;
    options.Data = data;
    // Asks nothing: a file not in the format asked simply fails, and so does one that
    // wants a password.
    doc_->PushFlagOn(flNoQuestions);
    doc_->PushFlagOn(flStrictFormat);
    doc_->PushFlagOn(flNoBinaryQuestion);
    doc_->PushFlagOn(flNoZoomSetup);

    // A load of the user's may be running: its shared reading state, the status bar and the
    // services it reports to are left as they are.
    TLoadEnvironment& environment = LoadEnvironment();
    const bool savedProgress = environment.ShowProgress;
    const bool savedInUse = environment.WorkBlockInUse;
    std::vector<uint8_t> savedBlock;
    savedBlock.swap(environment.WorkBlock);
    environment.WorkBlockInUse = false;
    environment.ShowProgress = false;
    TLoadServices& services = LoadServices();
    TQuietLoadServices quiet(services);
    SetLoadServices(&quiet);
    const uint8_t savedSuppressed = MessageBoxesSuppressed;
    MessageBoxesSuppressed = 1;
    bool ok = false;
    try {
        ok = doc_->Load(options);
    } catch (...) {
        ok = false;
    }
    MessageBoxesSuppressed = savedSuppressed;
    SetLoadServices(&services);
    environment.WorkBlock.swap(savedBlock);
    environment.WorkBlockInUse = savedInUse;
    environment.ShowProgress = savedProgress;

    if (!ok || doc_->ParagraphCount() == 0) {
        Clear();
        return false;
    }
    // The file stays free for the user: nothing of it is held open.
    doc_->File.CloseHandle();
    Loaded = true;
    return true;
}

void TDocPreviewer::DrawToBitmap(std::unique_ptr<gdi::TCanvas>& bitmap, bool fit) {
    if (!Loaded || !doc_ || !form_) return;
    TDoc& doc = *doc_;
    if (!fit || !bitmap) {
        const TPageSetup& page = doc.GetSectionGroupStart(0)->PageSetup;
        const int32_t width = TDoc::TwipsToScreenPixels(page[psWidth]) + 20;
        const int32_t height = TDoc::TwipsToScreenPixels(page[psHeight]) + 20;
        const int32_t w = std::max(width, ScreenWidth), h = std::max(height, ScreenHeight);
        if (!bitmap || bitmap->Width() != w || bitmap->Height() != h)
            bitmap = gdi::TCanvas::CreateImage(w, h);
        if (!bitmap) return;
    }
    const gdi::TRect rect{0, 0, bitmap->Width(), bitmap->Height()};

    // The window renders for the bitmap: a detached view of its size, no caret.
    doc.SetFlag(flKeepCaretOnScroll, true);
    form_->FState |= dfDetached;
    form_->SetViewRect(rect);
    doc.ClientSize[0] = rect.Width();
    doc.ClientSize[1] = rect.Height();
    doc.SetFlag(flNoWindowYet, false);
    doc.SetViewMode(0);
    doc.SetZoomAndMode(100, fit ? 2 : 0);
    doc.SetZoom(fit ? doc.ComputeZoomForMode() : 100);
    doc.ScrollPos[0] = doc.ScrollPos[1] = 0;
    doc.ArrangePages();
    doc.ScrollPos[0] = doc.ScrollPos[1] = 0;

    const bool savedDirect = doc.Paint.DirectPaint, savedPreview = doc.Paint.PreviewPainting;
    const bool savedFirst = doc.Paint.FirstVisiblePageOnly;
    doc.Paint.DirectPaint = true;
    doc.Paint.PreviewPainting = true;
    doc.Paint.FirstVisiblePageOnly = true;
    // The view is painted straight into the bitmap; the window's own surface stays out.
    TDocView* view = doc.View;
    doc.View = nullptr;
    bitmap->SetBkTransparent(true);
    doc.PaintView(bitmap.get(), nullptr);
    doc.View = view;
    doc.Paint.DirectPaint = savedDirect;
    doc.Paint.PreviewPainting = savedPreview;
    doc.Paint.FirstVisiblePageOnly = savedFirst;
}

gdi::TRect GetBitmapContentRect(gdi::TCanvas& bitmap, gdi::TColorRef background) {
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    const uint32_t back = gdi::ColorToPixel(background);
    gdi::TRect r{w, h, 0, 0};
    bitmap.BeginDirectAccess();
    const uint32_t* bits = bitmap.Bits();
    const int32_t stride = bitmap.StrideWords();
    for (int32_t y = 0; bits && y < h; ++y) {
        const uint32_t* row = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFF) != back) {
                r.Left = std::min(r.Left, x);
                r.Right = std::max(r.Right, x + 1);
                r.Top = std::min(r.Top, y);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    }
    bitmap.EndDirectAccess();
    return r.IsEmpty() ? gdi::TRect{} : r;
}

} // namespace vel
