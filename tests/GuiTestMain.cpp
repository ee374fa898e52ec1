// The main of the GUI test programs: one QApplication on Qt's offscreen platform for every
// test, the interface font at its design height (13 pixels), so that layouts come out at
// their design sizes, and the character tables built.

#include "core/CharTables.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Forms.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// What a test left queued (the last steps of a finished modal script) runs before the next
// test starts, so no test acts on another's windows.
class TDrainEvents : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QCoreApplication::processEvents(); }
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vel::UIFontHeight = 13;
    vel::SetUpWindowFoundation();
    vel::BuildCharacterTables();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TDrainEvents);
    return RUN_ALL_TESTS();
}
