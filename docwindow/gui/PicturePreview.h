#pragma once
// A picture at full size in a modal window: shrunk to fit the screen when it is larger (the
// caption tells the zoom), closed by a click or Esc.

#include <QDialog>
#include <QImage>

#include <string>

class QLabel;
class QPainter;

namespace vel {

class TImagePreviewForm : public QDialog {
public:
    TImagePreviewForm(const QImage& picture, const std::string& fileName, QWidget* parent);
    QLabel* Image = nullptr;
    // The zoom shown, in percent.
    int Zoom() const { return zoom_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int zoom_ = 100;
};

// Draws the picture into the box, filled first with the background: at its own size and
// centred when it fits, otherwise shrunk smoothly to fit, keeping its proportions and centred;
// "(None)" centred without a picture (nullptr or null).
void DrawPictureFitted(const QImage* picture, QPainter& painter, const QRect& box,
                       const QColor& background);

// Shows the picture modally and frees the window afterwards; nothing for a null picture.
void ShowPicturePreview(const QImage& picture, const std::string& fileName);

} // namespace vel
