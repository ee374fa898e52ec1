/*
 * Builds the About box as a fixed-size dialog whose text label and OK button are made once in the
 * constructor, while the picture and its frame are painted by hand. AboutBoxText composes the
 * label's text from constants and the credit table. Each paint event loads the picture from the
 * program's resources again, and when that yields nothing the box still shows its text and button.
 * Coordinates and sizes pass through ScaleByUIFont, so that the layout follows the size of the
 * interface font.
 */
#include "dialogs/gui/AboutForm.h"

#include "ui/Jpeg.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include <cstdio>

namespace vel {

namespace {

// Every library the program links, with the licence it is used under.
constexpr const char* kLibraryCredits[] = {
    "Qt 6 (GNU LGPL 3.0; its sources are at qt.io)",
    "ICU (Unicode licence)",
    "zlib (zlib licence)",
    "libjpeg (Independent JPEG Group licence)",
    "GIFLIB (MIT licence)",
    "cairo (GNU LGPL 2.1)",
    "FreeType (FreeType licence)",
    "Fontconfig (MIT licence)",
    "HarfBuzz (MIT licence)",
    "Hunspell (GNU LGPL 2.1)",
    "MyThes (BSD licence)",
    "Hyphen (GNU LGPL 2.1)",
    "ALSA library (GNU LGPL 2.1)",
    "CUPS (Apache 2.0)",
    "libcurl (curl licence)",
    "OpenSSL (Apache 2.0)",
    "xkbcommon and XCB (MIT licence)",
};

// The picture as the painter draws it; empty when the resource cannot be read.
QImage AboutPicture() {
    // No exception may leave a paint event, so a failed load becomes a null image, which
    // paintEvent takes as nothing to draw.
    try {
        TJPEGImage jpeg;
        LoadJPEGFromResource("ABOUT", jpeg);
        if (jpeg.Empty()) return {};
        // The row copy below moves three bytes per pixel, so other depths are converted first.
        if (jpeg.BitsPerPixel() != 24) jpeg.SetPixelFormat(24);
        QImage image(jpeg.Width(), jpeg.Height(), QImage::Format_BGR888);
        // Copied row by row because QImage pads each line to a multiple of four bytes: a width of
        // 101 gives 303 bytes of pixels in a 304-byte line.
        for (int32_t y = 0; y < jpeg.Height(); ++y)
            std::copy_n(jpeg.ScanLine(y), static_cast<size_t>(jpeg.Width()) * 3,
                        image.scanLine(y));
        return image;
    } catch (...) {
        return {};
    }
}

} // namespace

std::string AboutBoxText() {
    char head[160];
    std::snprintf(head, sizeof head, "%s (version %s)\nCipher strength: %d-bit\n",
                  "Velmoran Word Processor", ProductVersionText, CipherStrengthBits);
    std::string text = head;
    text += "\nThis program uses:\n";
    for (const char* credit : kLibraryCredits)
        text += std::string("  ") + credit + "\n";
    return text;
}

TAboutForm::TAboutForm(QWidget* parent) : TFormEx(parent) {
    setWindowTitle("About Velmoran Word Processor");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    const int32_t width = ScaleByUIFont(424), height = ScaleByUIFont(319);
    setFixedSize(width, height);
    setAutoFillBackground(true);
    // The window is filled with the colour of edit fields instead of the usual dialog grey.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);
    Lbl = new QLabel(QString::fromStdString(AboutBoxText()), this);
    Lbl->setObjectName("Lbl");
    QFont font("Arial");
    font.setPixelSize(std::max(9, ScaleByUIFont(11)));
    Lbl->setFont(font);
    Lbl->setWordWrap(true);
    Lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Lbl->setTextInteractionFlags(Qt::NoTextInteraction);
    Lbl->setGeometry(ScaleByUIFont(151), ScaleByUIFont(10), ScaleByUIFont(263), ScaleByUIFont(270));
    auto* ok = new TModalButton(this);
    ok->setText("OK");
    ok->ModalResult = 1;
    ok->Cancel = true; // Esc presses it too
    OKBtn = ok;
    OKBtn->setGeometry(ScaleByUIFont(340), ScaleByUIFont(288), ScaleByUIFont(75), ScaleByUIFont(22));
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    OKBtn->setFocus();
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    TFormEx::paintEvent(event);
    const QImage picture = AboutPicture();
    if (picture.isNull()) return;
    const int32_t w = ScaleByUIFont(picture.width()), h = ScaleByUIFont(picture.height());
    const int32_t at = ScaleByUIFont(10), frame = ScaleByUIFont(9);
    QPainter painter(this);
    painter.drawImage(QRect(at, at, w, h), picture);
    // One pixel outside the picture: silver on the left and top, dark grey on the right
    // and bottom.
    const QRect outline(frame, frame, w + 2, h + 2);
    // A QRect's right edge is left + width - 1. Unscaled, a picture 100 wide covers 10 to 109 and
    // the outline runs from 9 to 110. The dark lines come second and so own the corners they share
    // with the silver ones.
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(outline.left(), outline.top(), outline.right(), outline.top());
    painter.drawLine(outline.left(), outline.top(), outline.left(), outline.bottom());
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawLine(outline.right(), outline.top(), outline.right(), outline.bottom());
    painter.drawLine(outline.left(), outline.bottom(), outline.right(), outline.bottom());
}

void ShowAboutBox() {
    TAboutForm form;
    form.ShowModal();
}

} // namespace vel
