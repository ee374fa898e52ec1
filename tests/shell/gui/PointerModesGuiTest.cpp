// The pointer modes in the running program, as a person meets them: chosen from the menu while
// the pointer rests over the text, the pointer takes the mode's shape at once, and a click
// does what the mode does.

#include "docwindow/MouseDecisions.h"
#include "docwindow/gui/Cursors.h"
#include "docwindow/gui/DocForm.h"
#include "shell/gui/DocWindowHost.h"
#include "tests/shell/gui/OpenDocumentFixture.h"

#include <QCursor>
#include <QMouseEvent>

namespace vel::test {
namespace {

constexpr int32_t kMagnifyingGlass = 703, kNormalPointer = 700;

class PointerModesGuiTest : public TOpenDocumentProgramTest {};

TEST_F(PointerModesGuiTest, TheMagnifyingGlassShowsUnderThePointerAndZoomsAtAClick) {
    PrepareProgram("text.txt", "Hello magnifier world\r\n");
    RunWith([](TMainForm& form, TDoc& doc) {
        TDocForm* window = TDocAreaHost::FormOf(doc);
        ASSERT_NE(window, nullptr);
        QWidget* view = window->View();
        const QPoint middle = view->rect().center();
        const QPoint rest = QCursor::pos();
        QCursor::setPos(view->mapToGlobal(middle));
        const qint64 glass = PointerCursor(psMagnGlass).pixmap().cacheKey();
        ASSERT_NE(view->cursor().pixmap().cacheKey(), glass);

        ASSERT_TRUE(GetCommandManager().Execute(kMagnifyingGlass));
        // The idle step refreshes the pointer once the program has been still a moment.
        for (int i = 0; i < 100 && view->cursor().pixmap().cacheKey() != glass; ++i) {
            form.RefreshCursor();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        EXPECT_EQ(view->cursor().pixmap().cacheKey(), glass) << "the pointer is the glass";

        const int32_t zoom = doc.Zoom;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, middle, view->mapToGlobal(middle), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &click);
        }
        EXPECT_EQ(doc.Zoom, zoom + 25);
        GetCommandManager().Execute(kNormalPointer);
        QCursor::setPos(rest);
    });
}

} // namespace
} // namespace vel::test
