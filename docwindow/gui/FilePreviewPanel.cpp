/*
 * Runs the preview panel of the file dialogs, from a file name to painted pixels. RequestPreview
 * stores the name and starts a timer; when it fires, the name goes through PreviewFile, which
 * loads a picture or a document and ends in ShowResult, where the widgets are switched between
 * content and caption. Painting happens later, from the paint box, using the loaded state and the
 * scroll bar's value. busy_ is set for the length of a load and blocks both a nested load and
 * painting. The full-size view of a document uses a second copy of it, loaded on first use and
 * kept until another load starts.
 */
#include "docwindow/gui/FilePreviewPanel.h"

#include "core/DateTime.h"
#include "core/FileFacts.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/DocPreviewForm.h"
#include "docwindow/gui/PicturePreview.h"
#include "engine/layout/Box.h"
#include "engine/model/DocObject.h"
#include "engine/model/DocObjectImage.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Section.h"
#include "engine/model/ShapeProperties.h"
#include "platform/gdi/Canvas.h"
#include "ui/Bitmap.h"
#include "ui/ColorManager.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/CommandPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vel {

namespace file_preview_panel {
namespace {

// Shared by the whole program, not kept per panel: it selects which of two options
// PreviewKindOption hands out.
bool templateKind = false;

// Red sits in the lowest byte and blue in the third, so 0x00C0C0C0 gives 192 for each channel and
// 0x000000FF is pure red.
QColor PanelColor(gdi::TColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The paint box: the panel paints it.
class TPreviewPaintBox : public QWidget {
public:
    TPreviewPaintBox(TFilePreviewPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        setObjectName(QStringLiteral("PreviewPaintBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        panel_.PaintPreview(painter);
    }
    // A click gives the scroll bar the keyboard focus, so that the arrow and page keys scroll the
    // preview.
    void mousePressEvent(QMouseEvent*) override { panel_.ScrollBar->setFocus(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { panel_.OpenLargePreview(); }
    // The wheel event goes on to the scroll bar, whose own handler turns notches into steps.
    void wheelEvent(QWheelEvent* event) override {
        QApplication::sendEvent(panel_.ScrollBar, event);
    }

private:
    TFilePreviewPanel& panel_;
};

// RTF text of a UTF-16 value: specials escaped, other characters as \u with a "?" fallback.
std::string RtfText(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\r' || c == u'\n') {
            out += "\\line ";
        } else if (c >= 32 && c < 128) {
            // Printable characters pass through unchanged. Control characters below 32 other than
            // CR and LF match no branch and are dropped, a tab among them.
            out += static_cast<char>(c);
        } else if (c >= 32) {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

// One property line: the label and a tab in bold navy, the value in the automatic colour, or
// "(None)" in silver (still bold) when it is empty; then a blank line.
std::string PropertyLine(const char* label, const std::u16string& value) {
    // Colours 1 and 2 are the entries of the colour table that PropertiesRtf writes. The braces
    // end bold and navy before the value starts. The label is not escaped, so it must hold no
    // backslash or brace.
    std::string line = std::string("{\\b\\cf1 ") + label + "\\tab}";
    line += value.empty() ? std::string("{\\b\\cf2 (None)}") : RtfText(value);
    return line + "\\par\\par\n";
}

// Widens the formatted text character by character, which is right as long as that text is plain
// ASCII.
std::u16string DateText(TDateTime value) {
    const std::string text = FormatDateTimeShort(value);
    return std::u16string(text.begin(), text.end());
}

// The properties document: Arial 9 points, a hanging indent of 1728 twips, one line for each
// property, page width and margins in twips from the pixels given.
std::string PropertiesRtf(const TDocProps& props, int32_t widthTwips, int32_t marginTwips) {
    // The table's leading empty entry is colour 0, the automatic one; navy is 1 and silver 2.
    // PropertyLine depends on this order.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                      "{\\colortbl;\\red0\\green0\\blue128;\\red192\\green192\\blue192;}\n";
    rtf += "\\paperw" + std::to_string(widthTwips) + "\\paperh31680";
    for (const char* side : {"\\margl", "\\margr", "\\margt", "\\margb"})
        rtf += side + std::to_string(marginTwips);
    // The first line starts 1728 twips left of the indent, at the margin, and the tab after the
    // label jumps back to 1728. Wrapped lines of a long value therefore line up under its start.
    rtf += "\\pard\\fi-1728\\li1728\\tx1728\\f0\\fs18\n";
    rtf += PropertyLine("Title:", props.Title);
    rtf += PropertyLine("Subject:", props.Subject);
    rtf += PropertyLine("Author:", props.Author);
    rtf += PropertyLine("Keywords:", props.Keywords);
    rtf += PropertyLine("Comment:", props.Comments);
    // A creation date of 0 counts as not set and passes an empty value, which PropertyLine shows
    // as "(None)".
    rtf += PropertyLine("Created on:", props.Created != 0 ? DateText(props.Created) : u"");
    // The modification lines appear only when that date is set and differs from the creation date;
    // the name of the last editor is left out if empty.
    if (props.Modified != 0 && props.Modified != props.Created) {
        rtf += PropertyLine("Last modified on:", DateText(props.Modified));
        if (!props.LastModifiedBy.empty())
            rtf += PropertyLine("Last modified by:", props.LastModifiedBy);
    }
    return rtf + "}";
}

// The largest picture the preview decodes: within the screen, and within what the picture
// memory budget has left (four bytes a pixel).
QSize DecodedPictureLimit(QSize size) {
    // Stands in for the screen size if there is no primary screen to ask.
    QSize screen(1920, 1080);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
    const TPictureMemory& memory = PictureMemory();
    // Without a budget the room is 256 MiB. The next line raises it to at least 4 MiB, even if the
    // budget is used up, and then turns bytes into pixels; 4 MiB are 1048576 pixels.
    int64_t room = memory.Budget > 0 ? memory.Budget - memory.DecodedTotal : int64_t{256} << 20;
    room = std::max<int64_t>(room, int64_t{4} << 20) / 4;
    // f is the divisor for both sides. It starts at 1 or more, so a small picture is never
    // enlarged: 8000x6000 on a 1920x1080 screen gives 5.56 and thus 1440x1080.
    double f = std::max({1.0, static_cast<double>(size.width()) / screen.width(),
                         static_cast<double>(size.height()) / screen.height()});
    const double pixels = static_cast<double>(size.width()) * size.height() / (f * f);
    // Both sides are divided by f, so the pixel count falls with its square; hence the root. The
    // 1555200 pixels of 1440x1080 against room for 1048576 raise f to about 6.77, giving 1182x887.
    if (pixels > static_cast<double>(room)) f *= std::sqrt(pixels / static_cast<double>(room));
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() / f))),
                 std::max(1, static_cast<int>(std::lround(size.height() / f))));
}

// The picture read by the program's own reader for its extension (PCX, Targa, Photo CD,
// TIFF, GIF ...) and shrunk within the preview's limit; null when no reader takes it or the
// file is damaged. `size` receives the picture's own size.
QImage DecodeWithOwnReader(const std::string& fileName, QSize& size) {
    RegisterPictureFormats();
    std::string extension = std::filesystem::path(fileName).extension().string();
    // The extension arrives with its dot, while the lookup gets it without.
    if (!extension.empty()) extension.erase(0, 1);
    std::unique_ptr<TBitmap> picture = CreatePictureForExtension(extension);
    if (!picture) return QImage();
    try {
        // This path reads the picture at its full size and shrinks it afterwards, unlike the Qt
        // path in LoadPicture, which sets the smaller size before reading. A reader's exception
        // means no preview, not an error for the dialog.
        picture->LoadFromFile(fileName);
    } catch (const std::exception&) {
        return QImage();
    }
    if (picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) return QImage();
    size = QSize(picture->Width(), picture->Height());
    QImage full(size, QImage::Format_RGB32);
    if (full.isNull()) return QImage();
    for (int32_t y = 0; y < picture->Height(); ++y)
        picture->CopyRowBGRA(y, full.scanLine(y));
    // Frees the reader's bitmap before scaling, so that it and the full copy are not both held
    // while the shrunk image is made.
    picture.reset();
    const QSize limit = DecodedPictureLimit(size);
    if (limit == size) return full;
    return full.scaled(limit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Shrinks every picture of the main text whose shown width exceeds the pixels, keeping its
// proportions; a picture fitted to the page already follows the page's width.
void FitPicturesToWidth(TDoc& doc, int32_t pixels) {
    std::vector<TDocObject*> objects;
    // Selecting the whole text is the way to collect its objects; the selection is cleared again
    // right after.
    doc.SelectAll();
    doc.CollectSelectedObjects(&objects, nullptr, 1);
    doc.SetSelection(0, 0, 0, 0, 0);
    for (TDocObject* object : objects) {
        TDocObjFormatParams& params = object->Params;
        int32_t width = 0, height = 0;
        object->GetPixelSize(width, height);
        // Zero sizes and scales are skipped as well, because both are divisors below.
        if (params.FitToPage || width <= 0 || params.ScaleX <= 0) continue;
        // The largest scale in percent that still fits, taking width as the size at 100 %. A
        // picture 800 pixels wide in a space of 400 gets 50, and one already at 50 or less is left
        // alone.
        const auto scale = static_cast<int32_t>(int64_t{pixels} * 100 / width);
        if (scale >= params.ScaleX) continue;
        // ScaleY has to be computed first, since it needs the old ScaleX: with 100 by 80 and a new
        // scale of 50 it becomes 80 * 50 / 100 = 40. The products are 64-bit to avoid overflow.
        params.ScaleY =
            std::max(1, static_cast<int32_t>(int64_t{params.ScaleY} * scale / params.ScaleX));
        params.ScaleX = std::max(1, scale);
    }
}

} // namespace
} // namespace file_preview_panel

using namespace file_preview_panel;

// Takes effect the next time the option is read or written, so it has to be called before Setup
// for the panel to start with the right kind.
void UseTemplatePreviewKind(bool templates) {
    templateKind = templates;
}

// Returns a reference into the options themselves: KindChange stores the user's choice by
// assigning to it.
uint8_t& PreviewKindOption() {
    return templateKind ? Options().Internal.TemplateDlgPreview : Options().Internal.OpenDlgPreview;
}

void TPreviewPanelScrollBar::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units for a usual wheel notch. One notch towards the user gives -1, so with 3
    // lines a notch and a small step of 20 the target lies 60 further down.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return;
    const int lines = std::max(1, QApplication::wheelScrollLines());
    const int top = std::max(minimum(), maximum() - pageStep());
    // The wheel turned towards the user (negative) moves down.
    const int target = value() - notches * lines * singleStep();
    setValue(std::clamp(target, minimum(), std::max(minimum(), top)));
    // An accepted event is not passed on to the parent widgets.
    event->accept();
}

TFilePreviewPanel::TFilePreviewPanel(QWidget* parent) : TFilePreviewArea(parent) {
    setObjectName(QStringLiteral("FilePreviewPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    KindBox = new QComboBox(this);
    KindBox->setObjectName(QStringLiteral("PreviewKindBox"));
    KindBox->setFixedWidth(ScaleByUIFont(130));
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("PreviewInfoLabel"));
    InfoLabel->setFixedHeight(23);
    PreviewButton = new QToolButton(this);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    PreviewButton->setToolTip(QStringLiteral("Preview"));
    // The toolbar's picture of the preview pseudo-command.
    constexpr int32_t kPreviewGlyphCommand = 1000000024;
    PreviewButton->setIcon(HasCommandPicture(kPreviewGlyphCommand)
                               ? CommandIcon(kPreviewGlyphCommand)
                               : style()->standardIcon(QStyle::SP_FileDialogContentsView));
    const int side = ScaleByUIFont(26);
    PreviewButton->setFixedSize(side, side);
    top->addWidget(KindBox);
    top->addWidget(InfoLabel, 1);
    top->addWidget(PreviewButton);
    column->addLayout(top);
    InnerPanel = new QFrame(this);
    InnerPanel->setObjectName(QStringLiteral("PreviewInnerPanel"));
    InnerPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    InnerPanel->setAutoFillBackground(true);
    auto* inner = new QHBoxLayout(InnerPanel);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(0);
    // The paint box keeps a reference to this panel. As a child in its widget tree it is destroyed
    // no later than the panel's QWidget base.
    PaintBox = new TPreviewPaintBox(*this, InnerPanel);
    ScrollBar = new TPreviewPanelScrollBar(Qt::Vertical, InnerPanel);
    inner->addWidget(PaintBox, 1);
    inner->addWidget(ScrollBar);
    column->addWidget(InnerPanel, 1);
    // "(None)" and "(Too large to preview)" stand in the inner panel while nothing shows.
    auto* caption = new QLabel(InnerPanel);
    // ShowResult finds the caption by this name, so the two strings must stay the same. Caption
    // and paint box share one layout, and only one of them is visible at a time.
    caption->setObjectName(QStringLiteral("PreviewCaption"));
    caption->setAlignment(Qt::AlignCenter);
    inner->addWidget(caption, 1);

    restTimer_.setSingleShot(true);
    connect(&restTimer_, &QTimer::timeout, this, [this] { FlushPendingPreview(); });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // Setup's selection does not run KindChange.
    connect(KindBox, &QComboBox::activated, this, [this](int index) { KindChange(index); });
    connect(PreviewButton, &QToolButton::clicked, this, [this] { OpenLargePreview(); });
    connect(ScrollBar, &QScrollBar::valueChanged, PaintBox, [this] { PaintBox->update(); });
    // Puts the panel into its empty state. It has to come last, as it touches the widgets created
    // above.
    ShowResult(false, kNoPreviewText);
}

TFilePreviewPanel::~TFilePreviewPanel() = default;

void TFilePreviewPanel::Setup(bool picturePanel) {
    picturePanel_ = picturePanel;
    // Keeps the combo box from sending signals while it is refilled.
    const QSignalBlocker quiet(KindBox);
    KindBox->clear();
    // The order of the entries must match the values of TPreviewKind, because the index is used
    // directly as the kind.
    KindBox->addItems({QStringLiteral("No preview"), QStringLiteral("Readable preview"),
                       QStringLiteral("Page layout preview"),
                       QStringLiteral("Document properties")});
    // A stored value beyond the last kind is limited to it: 9 would become 3, the properties.
    kind_ = std::min<uint8_t>(PreviewKindOption(), pkProperties);
    KindBox->setCurrentIndex(kind_);
    KindBox->setVisible(!picturePanel);
    InfoLabel->setVisible(picturePanel);
    initialised_ = true;
}

// The frame's inside less the layout's margin of 2 pixels on each side. It still includes the
// scroll bar's width, which callers subtract themselves.
QRect TFilePreviewPanel::Area() const {
    return InnerPanel->contentsRect().adjusted(2, 2, -2, -2);
}

// A newer request replaces the waiting one, and start() begins the delay anew. With 200 ms,
// selections at 0, 100 and 150 ms lead to one load, of the last file, at about 350 ms.
void TFilePreviewPanel::RequestPreview(const std::string& fileName, int32_t format) {
    pendingName_ = fileName;
    pendingFormat_ = format;
    // A delay of 0 or less previews at once, without going through the event loop.
    if (PreviewDelay <= 0) {
        FlushPendingPreview();
        return;
    }
    restTimer_.start(PreviewDelay);
}

bool TFilePreviewPanel::FlushPendingPreview() {
    const bool waiting = restTimer_.isActive() || !pendingName_.empty();
    restTimer_.stop();
    if (!waiting && pendingName_.empty()) return false;
    // PreviewFile takes the name by reference and clears pendingName_ early on, so it must be
    // given a separate string.
    const std::string name = std::move(pendingName_);
    pendingName_.clear();
    PreviewFile(name, pendingFormat_);
    return true;
}

// Without the remembered name, PreviewFile's shortcut for an unchanged file no longer applies, and
// the same file is read again next time.
void TFilePreviewPanel::ForgetPreview() {
    previewedName_.clear();
}

void TFilePreviewPanel::PreviewFile(const std::string& fileName, int32_t format) {
    restTimer_.stop();
    pendingName_.clear();
    // A nested call is ignored while a load is running. ShowResult resets busy_, so each return
    // below this point has to go through it.
    if (busy_) return;
    busy_ = true;
    std::error_code error;
    const bool exists = !fileName.empty() && std::filesystem::is_regular_file(fileName, error);
    if ((kind_ == pkNone && !picturePanel_) || fileName.empty()) {
        if (fileName.empty() && fileName != previewedName_) previewOk_ = false;
        // The name is remembered even though nothing is loaded: KindChange passes it back in when
        // the user picks another kind.
        previewedName_ = fileName;
        ShowResult(false, kNoPreviewText);
        return;
    }
    // Same file, same format and a good result still in memory: it is shown again without reading
    // the file.
    if (fileName == previewedName_ && format == format_ && previewOk_ && exists) {
        ShowResult(true, kNoPreviewText);
        return;
    }
    previewedName_ = fileName;
    format_ = format;
    // The old content is dropped before the new load, so that a failure leaves neither the former
    // picture nor the former full-size document behind.
    page_.reset();
    preview_.Clear();
    picture_ = QImage();
    previewOk_ = false;
    const int64_t size =
        exists ? static_cast<int64_t>(std::filesystem::file_size(fileName, error)) : 0;
    // A wildcard typed into the name box, a folder or a missing file shows nothing.
    if (!exists || fileName.find_first_of("*?") != std::string::npos) {
        ShowResult(false, kNoPreviewText);
        return;
    }
    // A file of exactly the limit, 32 MiB, is still read.
    if (size > kPreviewSizeLimit) {
        ShowResult(false, kTooLargeText);
        return;
    }
    ++loads_;
    previewOk_ = picturePanel_ ? LoadPicture(fileName) : LoadDocument(fileName, format);
    ShowResult(previewOk_, kNoPreviewText);
}

bool TFilePreviewPanel::LoadPicture(const std::string& fileName) {
    QImageReader reader(QString::fromStdString(fileName));
    reader.setAutoTransform(true);
    QImage image;
    QSize size;
    if (reader.canRead()) {
        size = reader.size();
        // The decoding size is worked out from the picture's own size, so a file that does not
        // state one in advance is not previewed.
        if (!size.isValid() || size.isEmpty()) return false;
        // Set before read(), so the reader delivers the picture already shrunk.
        reader.setScaledSize(DecodedPictureLimit(size));
        image = reader.read();
    } else {
        // Qt has no reader for it: the program's own picture readers, as Insert Picture uses.
        image = DecodeWithOwnReader(fileName, size);
    }
    if (image.isNull()) return false;
    picture_ = std::move(image);
    pictureSize_ = size;
    // The text gives the size of the picture in the file, not that of the shrunk copy held for
    // painting.
    InfoLabel->setText(QStringLiteral(" (%1x%2), %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(QString::fromStdString(FileSizeText(fileName))));
    return true;
}

bool TFilePreviewPanel::LoadDocument(const std::string& fileName, int32_t format) {
    if (!preview_.LoadFile(fileName, format)) return false;
    // The file is loaded first just to obtain its properties. They are copied out because the
    // generated RTF is then loaded into the same previewer.
    if (kind_ == pkProperties) {
        // The properties make a small document of their own.
        const TDocProps props = preview_.Doc->Props;
        // The page is made as wide as the area beside the scroll bar, less 6 pixels, but at least
        // 120, so that a narrow or not yet laid out panel still gives a usable page.
        const int32_t width = std::max(120, Area().width() - ScrollBar->sizeHint().width() - 6);
        const std::string rtf = PropertiesRtf(props, preview_.Doc->ScreenPixelsToTwips(width),
                                              preview_.Doc->ScreenPixelsToTwips(7));
        if (!preview_.LoadData({reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()}, 0))
            return false;
    }
    LayOutDocument();
    return true;
}

void TFilePreviewPanel::LayOutDocument() {
    TDoc& doc = *preview_.Doc;
    TDocForm& form = *preview_.Window();
    const QRect area = Area();
    const int32_t barWidth = ScrollBar->sizeHint().width();
    // At least one pixel each way, even if the panel has no size yet.
    const gdi::TRect view{0, 0, std::max(1, area.width() - barWidth), std::max(1, area.height())};
    form.FState |= dfDetached;
    form.SetViewRect(view);
    doc.ClientSize[0] = view.Width();
    doc.ClientSize[1] = view.Height();
    doc.SetFlag(flNoWindowYet, false);
    doc.SetFlag(flKeepCaretOnScroll, true);
    doc.ScrollPos[0] = doc.ScrollPos[1] = 0;
    // Page layout keeps the document's own page sizes and lets the document compute the zoom for
    // the panel. The other kinds stay at 100 %.
    if (kind_ == pkPageLayout) {
        doc.SetViewMode(0);
        doc.ArrangePages();
        doc.SetZoomAndMode(100, 3);
        doc.SetZoom(doc.ComputeZoomForMode());
        doc.PaginateAll();
        form.SetViewRect(view);
        doc.ArrangePages();
    } else {
        doc.SetViewMode(1);
        if (kind_ == pkReadable) {
            // The text re-flowed to the panel: every section a page as wide as the area, and
            // no picture wider than it.
            const int32_t pixels = std::max(120, area.width() - barWidth - 20);
            // Has to happen before pagination, which then works with the reduced pictures. For an
            // area 400 wide and a bar of 16 the limit is 364 pixels, the same width the pages get
            // below.
            FitPicturesToWidth(doc, pixels);
            const int32_t width = doc.ScreenPixelsToTwips(pixels);
            // These changes are made to the hidden document in memory. The margins are 0, so the
            // text gets the full page width.
            for (const auto& section : doc.Sections) {
                TPageSetup& setup = section->PageSetup;
                InitPageSetup(setup);
                setup[psWidth] = width;
                setup[psHeight] = 31680;
                setup[psLeft] = setup[psRight] = setup[psTop] = setup[psBottom] = 0;
            }
        }
        // Page sizes and picture scales may have changed above, so the old layout, lines and pages
        // are discarded before paginating anew.
        doc.ResetPageLayout();
        doc.InvalidateAllLines();
        doc.SetZoomAndMode(100, 0);
        doc.SetZoom(100);
        doc.ClearPages();
        doc.PaginateAll();
        doc.ArrangePages();
    }
    // The bar is reset silently, without a repaint in the middle of a load; ShowResult asks for
    // one at the end.
    const QSignalBlocker quiet(ScrollBar);
    ScrollBar->setValue(0);
    // The range covers what does not fit: a view 2000 high in a panel of 500 scrolls from 0 to
    // 1500, and a shorter one not at all.
    ScrollBar->setRange(0, std::max(0, doc.ViewSize[1] - view.Height()));
}

// The common end of PreviewFile's paths once busy_ is set: it makes the widgets agree with the
// outcome and releases busy_.
void TFilePreviewPanel::ShowResult(bool ok, const char* emptyText) {
    auto* caption = InnerPanel->findChild<QLabel*>(QStringLiteral("PreviewCaption"));
    const bool shown = ok && (kind_ != pkNone || picturePanel_);
    // The button is hidden for the properties, which OpenLargePreview does not open either.
    PreviewButton->setVisible(shown && (picturePanel_ || kind_ != pkProperties));
    // Cleared only when nothing shows, since LoadPicture has already filled in the text of a
    // successful preview.
    if (!shown) InfoLabel->clear();
    QPalette colors = InnerPanel->palette();
    colors.setColor(QPalette::Window, shown && !picturePanel_
                                          ? PanelColor(PaletteColor(crPageBackground))
                                          : palette().color(QPalette::Button));
    InnerPanel->setPalette(colors);
    caption->setText(shown ? QString() : QString::fromUtf8(emptyText));
    caption->setVisible(!shown);
    PaintBox->setVisible(shown);
    ScrollBar->setVisible(shown && !picturePanel_);
    if (shown) {
        const int height = std::max(1, InnerPanel->height());
        // The steps follow the panel's current height: 500 pixels give a small step of 25 and a
        // page step of 450.
        ScrollBar->setSingleStep(std::max(1, height / 20));
        ScrollBar->setPageStep(std::max(1, height * 9 / 10));
    }
    // Painting is refused while busy_ is set, so it is released before the repaint is requested.
    busy_ = false;
    PaintBox->update();
}

void TFilePreviewPanel::KindChange(int index) {
    if (index < 0 || index > pkProperties) return;
    // A result laid out for one kind does not serve another, so it is marked as unusable.
    if (initialised_ && index != kind_) previewOk_ = false;
    kind_ = static_cast<uint8_t>(index);
    PreviewKindOption() = kind_;
    // Copied first, because the member is cleared on the next line. With it empty, PreviewFile
    // cannot take its shortcut and loads the file again for the new kind.
    const std::string name = previewedName_;
    previewedName_.clear();
    PreviewFile(name, format_);
    if (kind_ == pkReadable || kind_ == pkPageLayout) ScrollBar->setFocus();
}

void TFilePreviewPanel::PaintPreview(QPainter& painter) {
    // During a load the document and picture may be half replaced, so nothing is drawn; ShowResult
    // requests the paint afterwards.
    if (busy_) return;
    const QRect box = PaintBox->rect();
    if (picturePanel_) {
        DrawPictureFitted(previewOk_ ? &picture_ : nullptr, painter, box,
                          palette().color(QPalette::Window));
        return;
    }
    TDoc* doc = PreviewDocument();
    if (kind_ == pkNone || !doc || box.isEmpty()) return;
    const int32_t w = box.width(), h = box.height();
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(w, h);
    if (!canvas) return;
    canvas->SetBkTransparent(true);
    const bool pages = kind_ == pkPageLayout;
    // For pages the background is the space between them. For the text kinds it already has the
    // page colour, so their pages need no fill or frame of their own and run together as one
    // sheet.
    canvas->FillRect({0, 0, w, h}, PaletteColor(pages ? crInterpageSpace : crPageBackground));
    const int32_t top = std::clamp(ScrollBar->value(), 0, std::max(0, ScrollBar->maximum()));
    const int32_t shift = pages ? 0 : ScaleByUIFont(16);
    // Saved and restored around the loop, so the document leaves this method with the flags it
    // came with.
    const bool direct = doc->Paint.DirectPaint, preview = doc->Paint.PreviewPainting;
    doc->Paint.DirectPaint = true;
    doc->Paint.PreviewPainting = true;
    for (TPage* page : doc->Pages) {
        const gdi::TRect r = page->PixelBounds;
        // Stopping here relies on the pages being ordered from top to bottom.
        if (r.Top > top + h) break; // this page and the rest lie below the band
        if (r.Bottom < top) continue;
        // A page whose bounds start at 1200 is drawn at y 200 when the bar stands at 1000.
        const int32_t x = r.Left - shift, y = r.Top - top;
        if (pages) {
            canvas->FillRect({x, y, x + r.Width(), y + r.Height()}, PaletteColor(crPageBackground));
            canvas->FrameRect({x - 1, y - 1, x + r.Width() + 1, y + r.Height() + 1},
                              PaletteColor(crPageBorder));
        }
        page->Paint(*canvas, x, y, nullptr);
    }
    doc->Paint.DirectPaint = direct;
    doc->Paint.PreviewPainting = preview;
    canvas->BeginDirectAccess();
    // Wraps the canvas's pixels without a copy, so the drawing has to be done before
    // EndDirectAccess and before the canvas is destroyed.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), w, h,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
    canvas->EndDirectAccess();
}

QImage TFilePreviewPanel::RenderPreview() {
    // An image without width or height would be null and could not be painted on, hence at least
    // one pixel each way. If PaintPreview draws nothing, the result stays white.
    QImage image(PaintBox->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPreview(painter);
    return image;
}

void TFilePreviewPanel::OpenLargePreview() {
    if (!previewOk_) return;
    if (picturePanel_) {
        ShowPicturePreview(picture_, previewedName_);
        return;
    }
    if (kind_ == pkProperties) return;
    // A separate copy of the document is paginated at 100 %, so the panel's own layout and zoom
    // stay untouched. It is kept for further openings until PreviewFile starts another load.
    if (!page_) {
        page_ = std::make_unique<TDocPreviewer>();
        if (!page_->LoadFile(previewedName_, format_)) {
            // A previewer whose load failed is discarded, so the next attempt starts afresh and
            // does not show an empty document.
            page_.reset();
            return;
        }
        TDoc& doc = *page_->Doc;
        doc.SetFlag(flNoWindowYet, false);
        doc.SetViewMode(0);
        doc.SetZoomAndMode(100, 0);
        doc.SetZoom(100);
        // The full-size form places the pages in its constructor, so they have to exist before it
        // is opened.
        doc.PaginateAll();
    }
    ShowDocumentPreview(*page_->Doc);
}

// A parent takes ownership, as usual in Qt; without one the caller has to delete the panel.
TFilePreviewArea* MakeFilePreviewPanel(QWidget* parent) {
    return new TFilePreviewPanel(parent);
}

} // namespace vel
