// Table and picture drags of the document window: moving and sizing a table by its handles,
// dragging a cell border, resizing a picture by its handles.

#include "docwindow/gui/DocForm.h"

namespace vel {

bool TDocForm::BeginTableDrag(const TDocHitInfo&, gdi::TPoint, Qt::KeyboardModifiers) {
    return false;
}

bool TDocForm::BeginPictureResize(const TDocHitInfo&, gdi::TPoint) {
    return false;
}

void TDocForm::TrackBorderDrag(gdi::TPoint, Qt::KeyboardModifiers) {}

void TDocForm::TrackPictureResize(gdi::TPoint, Qt::KeyboardModifiers) {}

void TDocForm::EndTableDrag(gdi::TPoint, Qt::KeyboardModifiers) {}

void TDocForm::EndPictureResize(gdi::TPoint) {}

} // namespace vel
