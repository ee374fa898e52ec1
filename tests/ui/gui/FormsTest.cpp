#include "ui/gui/Forms.h"

#include "GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace vel {
namespace {

// A dialog that validates on OK and may refuse Cancel, counting the clicks it sees.
class TTestDialog : public TStdDlgForm {
public:
    TTestDialog() : TStdDlgForm(400, 300) {}
    bool Valid = true, RefuseCancel = false;
    std::function<void()> OnRefusal;
    int OkClicks = 0, CancelClicks = 0, OtherClicks = 0;

    void DlgButtonClick(QObject* sender) override {
        switch (TDlgButtons::KindOf(sender)) {
        case bkOK:
            ++OkClicks;
            // A refusal shows its message first, in a box with an event loop of its own.
            if (!Valid && OnRefusal) OnRefusal();
            if (!Valid) SetModalResult(0);
            break;
        case bkCancel:
            ++CancelClicks;
            if (RefuseCancel) SetModalResult(0);
            break;
        default:
            ++OtherClicks;
            TStdDlgForm::DlgButtonClick(sender);
            break;
        }
    }
    TDlgButton* Ok() const { return DlgButtons->Buttons[bkOK]; }
    TDlgButton* Cancel() const { return DlgButtons->Buttons[bkCancel]; }
};

TEST(Forms, OkValidatesBeforeTheDialogCloses) {
    TTestDialog dialog;
    WhileModal({[&] {
                    dialog.Valid = false;
                    dialog.Ok()->click();
                },
                [&] {
                    EXPECT_TRUE(dialog.isVisible()) << "an invalid value keeps the dialog open";
                    dialog.Valid = true;
                    dialog.Ok()->click();
                }});
    EXPECT_EQ(dialog.ShowModal(), mrOK);
    EXPECT_EQ(dialog.OkClicks, 2);
    EXPECT_EQ(dialog.DlgButtons->LastClickedKind, bkOK);
}

TEST(Forms, ARefusalWhoseMessageRunsAnEventLoopKeepsTheDialogOpen) {
    TTestDialog dialog;
    dialog.OnRefusal = [] {
        QEventLoop box; // as a message box runs while the user reads it
        QTimer::singleShot(0, &box, &QEventLoop::quit);
        box.exec();
    };
    WhileModal({[&] {
                    dialog.Valid = false;
                    dialog.Ok()->click();
                },
                [&] {
                    EXPECT_TRUE(dialog.isVisible()) << "the refused OK closed the dialog";
                    dialog.Valid = true;
                    dialog.Ok()->click();
                }});
    EXPECT_EQ(dialog.ShowModal(), mrOK);
    EXPECT_EQ(dialog.OkClicks, 2);
}

TEST(Forms, EscAndTheCloseBoxAreCancelClicks) {
    {
        TTestDialog dialog;
        WhileModal({[&] { PressKey(&dialog, Qt::Key_Escape); }});
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        EXPECT_EQ(dialog.CancelClicks, 1);
    }
    {
        TTestDialog dialog;
        WhileModal({[&] { dialog.close(); }});
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        EXPECT_EQ(dialog.CancelClicks, 1) << "the close query clicks Cancel";
    }
    {
        // A dialog that refuses Cancel is not closed by the close box either; once Cancel was
        // the last button clicked, the close box closes it without another click.
        TTestDialog dialog;
        dialog.RefuseCancel = true;
        WhileModal({[&] { dialog.close(); },
                    [&] {
                        EXPECT_TRUE(dialog.isVisible());
                        EXPECT_EQ(dialog.CancelClicks, 1);
                        dialog.close();
                    }});
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        EXPECT_EQ(dialog.CancelClicks, 1);
    }
}

TEST(Forms, AListDoubleClickRoutedToTheBaseClosesWithOk) {
    TTestDialog dialog;
    QObject list;
    WhileModal({[&] { dialog.DlgButtonClick(&list); }});
    EXPECT_EQ(dialog.ShowModal(), mrOK);
    EXPECT_EQ(dialog.OtherClicks, 1);
}

TEST(Forms, ButtonRowMetrics) {
    TTestDialog dialog; // 400 × 300, "01"
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    EXPECT_EQ(dialog.Ok()->geometry(), QRect(238, 270, 74, 22));
    EXPECT_EQ(dialog.Cancel()->geometry(), QRect(318, 270, 74, 22));
    EXPECT_TRUE(dialog.Ok()->isDefault());
    EXPECT_EQ(dialog.Ok()->ModalResult, mrOK);
    EXPECT_TRUE(dialog.Cancel()->Cancel);

    // "021" stands OK, Apply, Cancel from left to right; laying out again leaves none of the
    // old buttons, and a digit that names no button is skipped.
    dialog.DlgButtons->ButtonIndexes = "021";
    dialog.DlgButtons->LayoutButtons();
    TDlgButton* apply = dialog.DlgButtons->Buttons[bkApply];
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), "Apply");
    EXPECT_EQ(apply->ModalResult, mrOK);
    EXPECT_LT(dialog.Ok()->x(), apply->x());
    EXPECT_LT(apply->x(), dialog.Cancel()->x());
    EXPECT_EQ(dialog.Cancel()->x(), 318);
    dialog.DlgButtons->ButtonIndexes = "19";
    dialog.DlgButtons->LayoutButtons();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog.findChildren<TDlgButton*>().size(), 1);
    EXPECT_EQ(dialog.DlgButtons->Buttons[bkOK], nullptr);
    EXPECT_EQ(dialog.Cancel()->x(), 400 - 2 * 74 - 6 - 8);
}

// A dialog made after the program's font grew is laid out for that font, its button row
// too; with the start-up font back, dialogs come at their design sizes again.
TEST(Forms, DialogsFollowTheProgramsFont) {
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    QApplication::setFont(larger);
    {
        TTestDialog dialog; // the design's 13-pixel font is now about 26 pixels high
        const double scale = dialog.width() / 400.0;
        EXPECT_NEAR(scale, 2.0, 0.1);
        EXPECT_NEAR(dialog.height(), 300 * scale, 1);
        EXPECT_NEAR(dialog.Cancel()->width(), 74 * scale, 1);
        EXPECT_NEAR(dialog.Cancel()->height(), 22 * scale, 1);
        EXPECT_GT(dialog.Cancel()->width(),
                  dialog.Cancel()->fontMetrics().horizontalAdvance(dialog.Cancel()->text()));
    }
    QApplication::setFont(font);
    TTestDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    EXPECT_EQ(dialog.Cancel()->geometry(), QRect(318, 270, 74, 22));
}

TEST(Forms, HelpTopicFollowsTheActivePage) {
    TShellScope scope;
    TFormEx form;
    auto* pages = new QTabWidget(&form);
    for (int i = 0; i < 3; ++i)
        pages->addTab(new QWidget, QString::number(i));
    PressKey(&form, Qt::Key_F1);
    EXPECT_TRUE(scope.Shell.HelpTopics.empty()) << "no topic, no help";
    form.SetHelpTopic(500);
    pages->setCurrentIndex(2);
    PressKey(&form, Qt::Key_F1);
    EXPECT_EQ(scope.Shell.HelpTopics, std::vector<int32_t>{502});
    EXPECT_TRUE(form.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST(Forms, FloatingFormsOpenOnTheMonitor) {
    TShellScope scope;
    const QRect monitor = MainMonitorRect();
    TFloatingNonModalForm remembered;
    remembered.resize(200, 100);
    remembered.SavedLeft = monitor.right() + 500;
    remembered.SavedTop = monitor.top() - 50;
    remembered.ShowFloating();
    EXPECT_EQ(remembered.x(), monitor.left() + monitor.width() - 200)
        << "flush with the right edge";
    EXPECT_EQ(remembered.y(), monitor.top());
    EXPECT_EQ(remembered.ShowCount, 1);
    EXPECT_EQ(scope.Shell.Placed, 0);

    TFloatingNonModalForm placed;
    placed.ShowFloating();
    placed.ShowFloating(); // already visible: nothing
    EXPECT_EQ(scope.Shell.Placed, 1) << "without a remembered position the main window places it";
    EXPECT_EQ(placed.ShowCount, 1);
}

// A tool window without a Cancel button (Go To has only Close) closes on Esc, and the keys
// that follow go back to the main window's document, not nowhere.
TEST(Forms, EscClosesAToolWindowAndTheKeysGoBackToTheMainWindow) {
    struct TShell : TRecordingShell {
        QWidget* Main = nullptr;
        QWidget* MainWindow() override { return Main; }
    } shell;
    SetShellServices(&shell);
    QWidget main;
    auto* document = new QLineEdit(&main);
    shell.Main = &main;
    main.show();
    main.activateWindow();
    document->setFocus();
    QApplication::processEvents();

    TFloatingNonModalForm tool;
    auto* number = new QLineEdit(&tool);
    tool.ShowFloating();
    tool.activateWindow();
    number->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(tool.isActiveWindow());
    PressKey(number, Qt::Key_Escape);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(tool.isVisible());
    EXPECT_TRUE(main.isActiveWindow());
    ASSERT_EQ(QApplication::focusWidget(), document);
    PressKey(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(document->text(), "a");
    EXPECT_EQ(number->text(), "");
    SetShellServices(nullptr);
}

TEST(Forms, NonFlickListBoxFillsOnlyTheEmptyArea) {
    TNonFlickListBox list;
    list.resize(200, 120);
    list.show();
    EXPECT_EQ(list.EmptyArea(), list.viewport()->rect()) << "an empty list fills everything";
    for (int i = 0; i < 40; ++i)
        list.addItem(QString::number(i));
    EXPECT_TRUE(list.EmptyArea().isEmpty()) << "a full list fills nothing";
    list.BackgroundColor = 0x0000FF;
    EXPECT_EQ(list.EmptyAreaColor(), QColor(255, 0, 0));
}

} // namespace
} // namespace vel
