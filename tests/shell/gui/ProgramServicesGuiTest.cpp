// What the program's start-up gives the commands and the document windows, tried in the whole
// program on the offscreen platform: Paste Special asks its dialog and pastes the format
// chosen, files copied in a file manager are pasted at the caret, and the document windows
// follow Full Screen and the Customize Toolbars dialog.

#include "core/Settings.h"
#include "dialogs/gui/DocDialogs.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CustomizeToolbars.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "tests/shell/gui/MainMenuCommand.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace vel::program_services {
namespace {

using namespace vel::test;

// One paragraph, "Hello", with no bold in it, so StoryText gives exactly "Hello" until a test
// changes the document, and bold found later can only have come from a paste.
constexpr const char* kHelloRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Hello\\par}\n";

// A key as the platform sends it to the window with the focus.
void SendKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    // ShortcutOverride goes first because Qt offers a key to the focused widget that way before it
    // becomes an ordinary press. sendEvent delivers at once and does not take the event over, so
    // the stack object is enough and the target has handled all three when the loop ends.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        QApplication::sendEvent(&target, &event);
    }
}

// An index with no paragraph gives a null pointer, and the span is then asked for with length 0.
std::string ParagraphText(const TDoc& doc, int32_t index) {
    const TPar* par = doc.GetParagraph(index);
    std::string text = doc.GetSpanTextAnsi({{index, 0}, par ? par->CharCount() : 0});
    // Drops the control characters at the end, such as a paragraph mark. Without the cast, a byte
    // like 0xE9 would be negative where char is signed, count as below 32 and be stripped as well.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
        text.pop_back();
    return text;
}

// Joins the paragraphs with "|", so two paragraphs "a" and "b" give "a|b". A comparison with plain
// "Hello" therefore also proves that no second paragraph was left behind.
std::string StoryText(const TDoc& doc) {
    std::string text;
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        text += (i ? "|" : "") + ParagraphText(doc, i);
    return text;
}

class ProgramServicesGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("hello.rtf", kHelloRtf);
        // The managers the program's main makes before it runs.
        InstallAutocorrectOptionFlags();
        InstallClipboardManager();
        InstallToolbarManager();
    }
    void TearDown() override {
        // The clipboard belongs to the application, not to the fixture, so what one test offered
        // would otherwise still be there for the next.
        QGuiApplication::clipboard()->clear();
        TInProcessProgramTest::TearDown();
    }
    // Starts the program on the file; the body runs on its active document's window.
    void RunWith(const std::function<void(TMainForm&, TDoc&, TDocForm&)>& body) {
        // The checks in the body run only if the hook is called. Without this flag a start-up that
        // skipped the hook would pass with nothing tested.
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            QApplication::processEvents();
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            auto* window = static_cast<TDocForm*>(doc->Window);
            ASSERT_NE(window, nullptr);
            // A failed ASSERT inside the body returns from the body alone, so the close below is
            // still queued and the program can end.
            body(form, *doc, *window);
            // The hook runs ahead of the main loop, so the close is queued for the loop's first
            // turns instead of being done here.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        EXPECT_EQ(Run({"-dss", File}), 0);
        EXPECT_TRUE(ran);
    }
};

TEST_F(ProgramServicesGuiTest, PasteSpecialOpensItsDialogAndPastesTheFormatChosen) {
    struct TCase {
        int32_t Code; // of the dialog's list: 0 rich text, 1 plain text
        bool Bold;
    } cases[] = {{cfRichText, true}, {cfPlainText, false}};
    RunWith([&](TMainForm& form, TDoc& doc, TDocForm&) {
        // The clipboard takes ownership of the object in setMimeData, so the test must not delete
        // it.
        auto* offer = new QMimeData;
        // Both formats carry the same words and only the rich text is bold, so the bold of the
        // pasted text tells which format was used.
        offer->setData("text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0{\\b Bold words}}");
        offer->setData("text/plain", "Bold words");
        QGuiApplication::clipboard()->setMimeData(offer);
        QApplication::processEvents(); // the program hears of the new content
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Code);
            doc.SetCaret(0, 0);
            std::vector<int32_t> listed;
            bool answered = false;
            // The steps are handed over before the command is run, because they have to act while
            // the dialog is open.
            WhileModal({[&] {
                auto* dialog = ModalWindow<TPasteSpecialForm>();
                ASSERT_NE(dialog, nullptr) << "Paste Special asks its dialog";
                for (const TPasteSpecialFormat& row : dialog->List.Rows)
                    listed.push_back(row.Code);
                // The row is looked up by its code, so the test does not depend on the order in
                // which the dialog lists the formats.
                const auto row = std::find(listed.begin(), listed.end(), c.Code);
                ASSERT_NE(row, listed.end());
                dialog->FmtLstBx->setCurrentRow(static_cast<int>(row - listed.begin()));
                // Set only after the assertions, since a failed one leaves just this lambda and
                // the outer check must still notice.
                answered = true;
                dialog->DlgButtons->Buttons[bkOK]->click();
            }});
            ASSERT_TRUE(RunMenuCommand(form, 3400)) << "Edit > Paste Special";
            EXPECT_TRUE(answered);
            EXPECT_EQ(listed.size(), 3u) << "rich text, text and Unicode text are on offer";
            EXPECT_EQ(ParagraphText(doc, 0).substr(0, 10), "Bold words");
            TCharFormat format;
            // Offset 2 lies inside "Bold", away from the edges of the pasted text.
            doc.GetCharFormatAt({0, 2, 0, 0}, format);
            EXPECT_EQ(format[cfBold] != 0, c.Bold);
            // One undo must take back the whole paste. It also gives the next case the same
            // "Hello" to start from.
            doc.Undo(true);
            EXPECT_EQ(StoryText(doc), "Hello");
        }
    });
}

TEST_F(ProgramServicesGuiTest, FilesCopiedInAFileManagerArePastedAtTheCaret) {
    const std::string file = Home.Root + "insert.txt";
    WriteFileAtomic(file, "Inserted words\r\n");
    RunWith([&](TMainForm&, TDoc& doc, TDocForm& window) {
        // What a file manager offers for files it copied: their addresses and their paths.
        auto* offer = new QMimeData;
        offer->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        // The path is offered as plain text too, so a paste that preferred text over the file
        // would put the path in the document, which the last check looks for.
        offer->setData("text/plain", QByteArray::fromStdString(file));
        offer->setData("x-special/gnome-copied-files",
                       QByteArray::fromStdString("copy\nfile://" + file));
        QGuiApplication::clipboard()->setMimeData(offer);
        QApplication::processEvents(); // the program hears of the new content
        doc.SetCaret(0, 0);
        window.View()->setFocus();
        SendKey(*window.View(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(StoryText(doc).substr(0, 14), "Inserted words");
        EXPECT_EQ(StoryText(doc).find(file), std::string::npos) << "not the path as text";
    });
}

TEST_F(ProgramServicesGuiTest, ExitWaitsWhileADialogIsOpen) {
    RunWith([&](TMainForm& form, TDoc&, TDocForm&) {
        // Shows that Exit is available beforehand, so the refusal below is due to the dialog.
        EXPECT_TRUE(GetCommandManager().IsEnabled(360));
        QDialog dialog(&form);
        dialog.setModal(true);
        bool refused = false;
        // Queued before exec, which blocks: the timer fires in the dialog's own event loop, the
        // only time the modal state can be seen, and reject then lets exec return.
        QTimer::singleShot(0, &dialog, [&] {
            refused = !GetCommandManager().IsEnabled(360);
            dialog.reject();
        });
        dialog.exec();
        EXPECT_TRUE(refused) << "File > Exit is greyed while the dialog is open";
    });
}

TEST_F(ProgramServicesGuiTest, InFullScreenRulersAndBarsStayAsTheOptionsSayAndEscLeavesIt) {
    struct TCase {
        uint8_t Kept; // the FS_GUI bits: 2 rulers, 3 scroll bars
        // The value 1 << 2 is 4 and keeps the ruler alone, 1 << 3 is 8 and keeps the scroll bar
        // alone, and 0 keeps neither.
        bool Ruler, VerticalBar;
    } cases[] = {{0, false, false}, {1 << 2, true, false}, {1 << 3, false, true}};
    RunWith([&](TMainForm& form, TDoc&, TDocForm& window) {
        // Both are switched on for the normal view first, so that one missing in Full Screen is
        // missing because of FS_GUI.
        Options().NormalView.Ruler = true;
        Options().NormalView.ScrollBars = 3;
        window.UpdateLayout();
        // isHidden reports the widget's own state, whereas isVisible would also depend on its
        // parents being shown.
        ASSERT_FALSE(window.Ruler->isHidden());
        ASSERT_FALSE(window.VerScrlBar95->isHidden());
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Kept);
            Options().View.FS_GUI = c.Kept;
            ASSERT_TRUE(GetCommandManager().Execute(7000)) << "View > Full Screen";
            QApplication::processEvents();
            ASSERT_TRUE(form.isFullScreen());
            EXPECT_EQ(!window.Ruler->isHidden(), c.Ruler);
            EXPECT_EQ(!window.VerScrlBar95->isHidden(), c.VerticalBar);
            window.View()->setFocus();
            SendKey(*window.View(), Qt::Key_Escape, Qt::NoModifier);
            QApplication::processEvents();
            EXPECT_FALSE(form.isFullScreen()) << "Esc in the document leaves Full Screen";
            // Both must come back whatever FS_GUI held, which is also the state the next case
            // starts from.
            EXPECT_FALSE(window.Ruler->isHidden());
            EXPECT_FALSE(window.VerScrlBar95->isHidden());
        }
    });
}

TEST_F(ProgramServicesGuiTest, WhileTheToolbarsAreCustomisedTheWindowsRestAndTakeNoInput) {
    RunWith([&](TMainForm&, TDoc& doc, TDocForm& window) {
        Options().NormalView.Ruler = true;
        Options().NormalView.ScrollBars = 3;
        window.View()->setFocus();
        window.UpdateLayout();
        doc.SetCaret(0, 0);
        // The command returns with the dialog still open, so the test can go on to examine the
        // document window behind it.
        ASSERT_TRUE(GetCommandManager().Execute(645)) << "Customize Toolbars...";
        TCustomizeToolbarsForm* customize = TCustomizeToolbarsForm::Instance();
        ASSERT_NE(customize, nullptr);
        EXPECT_TRUE(window.Ruler->isHidden());
        EXPECT_TRUE(window.VerScrlBar95->isHidden());
        EXPECT_TRUE(window.NavPanel->isHidden());
        EXPECT_EQ(window.FState & dfCaretShown, 0u) << "no caret";
        SendKey(*window.View(), Qt::Key_X, Qt::NoModifier, "x");
        const QPoint end = window.View()->rect().center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt's held-buttons value includes the button being pressed but no longer the one
            // being released, hence LeftButton for the press and NoButton for the release.
            QMouseEvent click(
                type, QPointF(end), QPointF(window.View()->mapToGlobal(end)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // Sent straight to the view, so the view itself has to ignore the click.
            QApplication::sendEvent(window.View(), &click);
        }
        EXPECT_EQ(StoryText(doc), "Hello") << "no key typed";
        EXPECT_EQ(doc.Caret.Offset, 0) << "no click took the caret";

        customize->reject();
        QApplication::processEvents();
        EXPECT_FALSE(window.Ruler->isHidden());
        EXPECT_FALSE(window.VerScrlBar95->isHidden());
        window.View()->setFocus();
        SendKey(*window.View(), Qt::Key_X, Qt::NoModifier, "x");
        // The x lands before "Hello" because the caret is still at offset 0, where it was set
        // before the dialog opened.
        EXPECT_EQ(StoryText(doc), "xHello") << "typing works again";
        // Clears the changed mark that the typed x leaves, before RunWith closes the form.
        doc.SetModified(false);
    });
}

} // namespace
} // namespace vel::program_services
