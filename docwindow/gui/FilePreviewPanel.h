#pragma once
// TFilePreviewPanel: the preview on the right of the open and save dialogs. A document file is
// read quietly into a hidden document (TDocPreviewer) and shown in the kind chosen in the
// panel: its text re-flowed to the panel's width, its whole pages, or its properties as a small
// formatted document. For the picture dialogs the panel shows the picture shrunk to fit, with
// its size and file size. The preview button, or a double click, opens the full-size preview.
//
// Arrowing through a folder must not stall the dialog: a file is previewed only once the
// selection has rested (PreviewDelay), a file above kPreviewSizeLimit shows "(Too large to
// preview)", pictures are decoded already shrunk to the screen and within the picture memory
// budget, and linked pictures of a document are never downloaded for a preview.

#include "docwindow/gui/DocPreview.h"
#include "ui/gui/ExtDialogs.h"

#include <QImage>
#include <QScrollBar>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

namespace vel {

enum TPreviewKind : uint8_t {
    pkNone = 0,
    pkReadable = 1,
    pkPageLayout = 2,
    pkProperties = 3,
};

inline constexpr int64_t kPreviewSizeLimit = int64_t{32} << 20; // bytes of a file previewed
inline constexpr const char* kTooLargeText = "(Too large to preview)";
inline constexpr const char* kNoPreviewText = "(None)";

// The option that holds the kind in use: "OpenDlgPreview", or "TemplateDlgPreview" while a
// document template is being chosen.
void UseTemplatePreviewKind(bool templates);
uint8_t& PreviewKindOption();

// The scroll bar beside the preview: the wheel moves it by the system's lines per notch
// times its small step.
class TPreviewPanelScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class TFilePreviewPanel : public TFilePreviewArea {
public:
    explicit TFilePreviewPanel(QWidget* parent = nullptr);
    ~TFilePreviewPanel() override;

    void Setup(bool picturePanel) override;
    void RequestPreview(const std::string& fileName, int32_t format) override;
    void ForgetPreview() override;
    // Previews the file now (a request still waiting is dropped).
    void PreviewFile(const std::string& fileName, int32_t format);
    // Runs a request still waiting for the selection to rest; false when none was.
    bool FlushPendingPreview();
    bool PreviewPending() const { return restTimer_.isActive(); }
    // Shows the preview at full size: the picture, or the pages at 100 %.
    void OpenLargePreview();

    int32_t PreviewDelay = 200; // ms the selection rests before a preview
    bool PreviewOk() const { return previewOk_; }
    bool IsPicturePanel() const { return picturePanel_; }
    const std::string& PreviewedName() const { return previewedName_; }
    int32_t LoadCount() const { return loads_; } // files read so far (tests)
    TDoc* PreviewDocument() const { return preview_.Loaded ? preview_.Doc : nullptr; }
    const QImage& Picture() const { return picture_; }
    QSize PictureSize() const { return pictureSize_; } // the picture file's own size
    // What the preview area shows now, painted off screen.
    QImage RenderPreview();

    QLabel* InfoLabel = nullptr;
    QComboBox* KindBox = nullptr;
    QToolButton* PreviewButton = nullptr;
    QFrame* InnerPanel = nullptr;
    QWidget* PaintBox = nullptr;
    TPreviewPanelScrollBar* ScrollBar = nullptr;

    // Paints the preview into the paint box's painter.
    void PaintPreview(QPainter& painter);

private:
    void KindChange(int index);
    bool LoadPicture(const std::string& fileName);
    bool LoadDocument(const std::string& fileName, int32_t format);
    void LayOutDocument();
    void ShowResult(bool ok, const char* emptyText);
    QRect Area() const;

    bool initialised_ = false, busy_ = false, picturePanel_ = false, previewOk_ = false;
    std::string previewedName_;
    int32_t format_ = 7;
    uint8_t kind_ = pkReadable;
    TDocPreviewer preview_;
    std::unique_ptr<TDocPreviewer> page_; // the full-size preview's document
    QImage picture_;
    QSize pictureSize_;
    QTimer restTimer_;
    std::string pendingName_;
    int32_t pendingFormat_ = 7;
    int32_t loads_ = 0;
};

// The maker the dialogs use (SetFilePreviewMaker).
TFilePreviewArea* MakeFilePreviewPanel(QWidget* parent);

} // namespace vel
