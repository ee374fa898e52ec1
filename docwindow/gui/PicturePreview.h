#pragma once
// A picture at full size in a modal window: shrunk to fit the screen when it is larger (the
// caption tells the zoom), closed by a click or Esc.

#include <QDialog>
#include <QImage>

#include <string>

class QLabel;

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

// Shows the picture modally and frees the window afterwards; nothing for a null picture.
void ShowPicturePreview(const QImage& picture, const std::string& fileName);

} // namespace vel
