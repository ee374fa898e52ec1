/*
 * Runs the inherited picture dialog through ExecuteAs with its flag set.
 */
#include "ui/gui/PictureDialogs.h"

namespace vel {

bool TSavePictureDialog::Execute() {
    return ExecuteAs(true);
}

} // namespace vel
