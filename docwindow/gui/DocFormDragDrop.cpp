// Drag and drop between the document window and other windows and programs.

#include "docwindow/gui/DocForm.h"

namespace vel {

bool TDocForm::StartSystemDrag(gdi::TPoint) {
    return false;
}

} // namespace vel
