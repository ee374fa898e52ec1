/*
 * Tests the string list editor and the pop-up picker by sending key and mouse events straight to
 * their widgets and reading back the buttons, items and list positions. The editor tests replace
 * the message box service with a recording one that gives prepared answers, so no question waits
 * for a user. The picker tests depend on state that outlives a form: the last place in the list,
 * the open flag and the repeat callback. Forms made by ShowBrowseList are deleted later through
 * the event queue, which these tests have to flush themselves.
 */
#include "GuiTestTools.h"
#include "core/Settings.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/StringListFile.h"
#include "ui/gui/AdvComboBox.h"
#include "ui/gui/BrowseStrList.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/StrLstEdit.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Qt wants both the button that caused the event and the buttons held after it. A press gives left
// and left, a release left and none, a move none and none. The event is delivered before the call
// returns, so its effect can be checked on the next line.
void MouseAt(QWidget* target, QEvent::Type type, QPoint at) {
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Sends one key event per character, with key code 0 and the character as text, so the target
// reacts to every intermediate word just as it does to real typing.
void Type(QWidget* target, const QString& text) {
    for (const QChar c : text)
        PressKey(target, 0, Qt::NoModifier, QString(c));
}

// The recording box is a member, so TearDown has to unhook it from the global service before the
// fixture is destroyed.
class StringListEditor : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&box);
        // Language and initial edit text are globals; setting them here keeps one test from
        // leaking into the next.
        ListLanguage = 0x0409;
        InitialEditText.clear();
    }
    void TearDown() override { SetMessageBoxService(nullptr); }
    TRecordingMessageBox box;
    TShellScope shell;
};

TEST_F(StringListEditor, TypingAWordOfTheListOffersDeleteNotAdd) {
    TStrLstEditForm form({"pear", "apple", "fig"}, 0, nullptr);
    form.show();
    EXPECT_EQ(form.StrLstBx->item(0)->text(), "apple") << "sorted";
    form.StrEdt->setFocus();
    // "fig" is in the list, so only Delete makes sense; one more letter gives "figs", which is
    // not, and the two buttons swap.
    Type(form.StrEdt, "fig");
    EXPECT_FALSE(form.AddBtn->isEnabled());
    EXPECT_TRUE(form.DelBtn->isEnabled());
    Type(form.StrEdt, "s");
    EXPECT_TRUE(form.AddBtn->isEnabled());
    EXPECT_FALSE(form.DelBtn->isEnabled());
    form.AddBtn->click();
    EXPECT_EQ(form.Items(), (Lines{"apple", "fig", "figs", "pear"}));
    // "figs" sorts in after "apple" and "fig", which makes it row 2, and the new item becomes the
    // current one.
    EXPECT_EQ(form.StrLstBx->currentRow(), 2);
    form.StrEdt->setText("apple");
    form.DelBtn->click();
    EXPECT_EQ(form.Items(), (Lines{"fig", "figs", "pear"}));
    EXPECT_EQ(form.StrLstBx->currentRow(), 0) << "the item now at the index";
}

TEST_F(StringListEditor, ClickingAndArrowKeysPutTheItemInTheEdit) {
    TStrLstEditForm form({"alpha", "beta", "gamma"}, 0, nullptr);
    form.show();
    // visualItemRect answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list itself.
    const QRect second = form.StrLstBx->visualItemRect(form.StrLstBx->item(1));
    MouseAt(form.StrLstBx->viewport(), QEvent::MouseButtonPress, second.center());
    MouseAt(form.StrLstBx->viewport(), QEvent::MouseButtonRelease, second.center());
    EXPECT_EQ(form.StrEdt->text(), "beta");
    EXPECT_TRUE(form.DelBtn->isEnabled());
    // The key goes to the edit, yet the selection moves in the list: the editor passes arrow keys
    // on.
    PressKey(form.StrEdt, Qt::Key_Down);
    EXPECT_EQ(form.StrEdt->text(), "gamma");
    EXPECT_EQ(form.StrLstBx->currentRow(), 2);
}

TEST_F(StringListEditor, PredefinedItemsComeFromTheCombo) {
    const Lines predefined = {"Monday", "Tuesday"};
    TStrLstEditForm form({"Monday"}, 0, &predefined);
    form.show();
    EXPECT_FALSE(form.StrEdt->isVisibleTo(&form));
    EXPECT_FALSE(form.AddBtn->isEnabled()) << "nothing chosen yet";
    // Index 1 is "Tuesday", which is not in the list yet, so it can be added; once it is, Add goes
    // grey again.
    form.PredefCmbBx->setCurrentIndex(1);
    EXPECT_TRUE(form.AddBtn->isEnabled());
    form.AddBtn->click();
    EXPECT_EQ(form.Items(), (Lines{"Monday", "Tuesday"}));
    EXPECT_FALSE(form.AddBtn->isEnabled());
    form.StrLstBx->setCurrentRow(0);
    form.DelBtn->click();
    EXPECT_EQ(form.Items(), Lines{"Tuesday"});
}

TEST_F(StringListEditor, DeleteAllAsksFirst) {
    TStrLstEditForm form({"a", "b"}, 0, nullptr);
    // Answers are used up in order: the first click gets No and keeps both items, the second gets
    // Yes and empties the list.
    box.Answers = {mrNo, mrYes};
    form.DelAllBtn->click();
    EXPECT_EQ(form.Items().size(), 2u);
    form.DelAllBtn->click();
    EXPECT_TRUE(form.Items().empty());
    ASSERT_EQ(box.Asked.size(), 2u);
    EXPECT_EQ(box.Asked[0].Text, "Are you sure that you want to delete all items in this list?");
    EXPECT_FALSE(form.DelAllBtn->isEnabled());
}

TEST_F(StringListEditor, LoadsAFileThroughTheOpenDialog) {
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "StringListEditor";
    fs::create_directories(folder);
    const fs::path file = folder / "words.txt";
    // Mixes both kinds of line end, blank lines and a repeated "pear". The load drops the blanks
    // and the duplicate, sorts without regard to case and replaces the "old" item.
    std::ofstream(file, std::ios::binary) << "pear\r\n\r\nApple\npear\nbanana\n\n";
    TStrLstEditForm form({"old"}, 0, nullptr);
    form.OpenDlg.OnShow = [&](TOpenDialog* dialog) {
        dialog->Dialog()->selectFile(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(dialog->Dialog(), "accept"); // the OK button
    };
    form.LoadBtnClick();
    EXPECT_EQ(form.Items(), (Lines{"Apple", "banana", "pear"}));
    EXPECT_EQ(form.StrLstBx->count(), 3);
}

TEST_F(StringListEditor, OkWithAnItemNotAddedAsksAndNoStays) {
    std::vector<std::string> items = {"one"};
    TStringListEditor editor;
    editor.Caption = "Exceptions";
    editor.LabelCaption = "&Words:";
    int okChecks = 0;
    // Lets the editor close each time and counts the calls; the expected total is one, although OK
    // is clicked twice.
    editor.OkCheck = [&] { return ++okChecks > 0; };
    box.Answers = {mrNo, mrYes};
    // EditStringList blocks until the editor closes, so the steps are queued beforehand and run
    // while it is modal.
    WhileModal({[] {
                    auto* form = ModalWindow<TStrLstEditForm>();
                    ASSERT_TRUE(form);
                    EXPECT_EQ(form->windowTitle(), "Exceptions");
                    form->StrEdt->setText("two");
                    form->DlgButtons->Buttons[0]->click(); // No: stays
                },
                [] {
                    auto* form = ModalWindow<TStrLstEditForm>();
                    ASSERT_TRUE(form) << "No keeps the editor open";
                    // The edit still holds "two" from the first step, so this adds it; "three" is
                    // then left unadded on purpose.
                    form->AddBtn->click();
                    form->StrEdt->setText("three");
                    form->DlgButtons->Buttons[0]->click(); // Yes: closes without it
                }});
    EXPECT_TRUE(EditStringList(items, editor));
    EXPECT_EQ(items, (Lines{"one", "two"}));
    ASSERT_EQ(box.Asked.size(), 2u);
    EXPECT_NE(box.Asked[0].Text.find("without adding \"two\" to the list?"), std::string::npos);
    EXPECT_EQ(okChecks, 1);
}

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        // Word 1000 + i sits at index i, and 400 rows are enough to force scrolling.
        for (int i = 0; i < 400; ++i)
            items.push_back("word " + std::to_string(1000 + i));
    }
    Lines items;
    std::vector<int32_t> picked;
    TShellScope shell;
};

TEST_F(Picker, PicksWithTheMouseAndRemembersItsPlace) {
    TBrowseStrListForm* form =
        ShowBrowseList(items, QRect(10, 10, 1, 1), [&](int32_t i) { picked.push_back(i); });
    ASSERT_TRUE(form);
    EXPECT_TRUE(PopupListOpen);
    ASSERT_TRUE(form->Geometry.Scrollable) << "400 rows pass three quarters of the monitor";
    const QRect down = QRect(form->Geometry.ButtonRects[bbLineDown].Left,
                             form->Geometry.ButtonRects[bbLineDown].Top, 2, 2);
    MouseAt(form, QEvent::MouseButtonPress, down.topLeft());
    MouseAt(form, QEvent::MouseButtonRelease, down.topLeft());
    EXPECT_EQ(form->Model.TopIndex, 1) << "a short click scrolls one line";

    // Aims at the third visible row, two pixels below its top edge. With TopIndex at 1 from the
    // click above, that row is item 1 + 2 = 3.
    const QPoint row(form->Geometry.ListRect.Left + 20,
                     form->Geometry.ListRect.Top + 2 * form->Geometry.ItemHeight + 2);
    MouseAt(form, QEvent::MouseMove, row);
    EXPECT_EQ(form->Model.CurrentIndex, 3);
    // A QPointer turns null when its object is deleted, so it can be tested after the form is
    // gone.
    QPointer<TBrowseStrListForm> alive(form);
    MouseAt(form, QEvent::MouseButtonPress, row);
    MouseAt(form, QEvent::MouseButtonRelease, row);
    EXPECT_EQ(picked, std::vector<int32_t>{3});
    // Deferred deletes wait for an event loop, and none runs here, so they are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << "the picker goes once it is used";
    EXPECT_FALSE(PopupListOpen);
    EXPECT_FALSE(PopupRepeatCallback);

    // A new form over the same items starts from the place the previous one left: top row 1,
    // current item 3.
    TBrowseStrListForm* again = ShowBrowseList(items, QRect(10, 10, 1, 1), nullptr);
    EXPECT_EQ(again->Model.TopIndex, 1);
    EXPECT_EQ(again->Model.CurrentIndex, 3);
    PressKey(again, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Picker, HoldingLineDownRepeatsOnTheTimer) {
    TBrowseStrListForm form(items, nullptr, 0, 0);
    // The model's position is shared between pickers, so the test resets it before counting lines.
    form.Model.TopIndex = form.Model.CurrentIndex = 0; // whatever an earlier picker left
    form.show();
    const QPoint down(form.Geometry.ButtonRects[bbLineDown].Left + 1,
                      form.Geometry.ButtonRects[bbLineDown].Top + 1);
    MouseAt(&form, QEvent::MouseButtonPress, down);
    // The first tick only starts the wait, and the other three scroll a line each: 0 + 3 = 3.
    for (int tick = 0; tick < 4; ++tick)
        PopupRepeatCallback(); // the main window's repeat timer
    EXPECT_EQ(form.Model.TopIndex, 3) << "from the second tick on";
    MouseAt(&form, QEvent::MouseButtonRelease, down);
    // A short click scrolls on release; after a hold has already scrolled, the release must not
    // add a fourth line.
    EXPECT_EQ(form.Model.TopIndex, 3) << "releasing a held line button adds nothing";
    PopupRepeatCallback();
    EXPECT_EQ(form.Model.TopIndex, 3) << "no button held";
}

TEST_F(Picker, TypeAheadAndKeys) {
    TBrowseStrListForm form({"Apple", "apricot", "Banana", "cherry"}, nullptr, 0, 0);
    int beeps = 0;
    form.Beep = [&] { ++beeps; };
    form.show();
    // Letters build up a prefix that is matched without regard to case: "ap" finds "Apple" at 0,
    // "apr" moves on to "apricot" at 1. "aprz" matches nothing, so it beeps and the selection
    // stays.
    Type(&form, "ap");
    EXPECT_EQ(form.Model.CurrentIndex, 0);
    Type(&form, "r");
    EXPECT_EQ(form.Model.CurrentIndex, 1);
    Type(&form, "z");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(form.Model.CurrentIndex, 1);
    PressKey(&form, Qt::Key_End);
    EXPECT_EQ(form.Model.CurrentIndex, 3);
    std::vector<int32_t> chosen;
    form.OnPick = [&](int32_t i) { chosen.push_back(i); };
    // Up goes from row 3 to row 2, and Return reports that index and hides the form.
    PressKey(&form, Qt::Key_Up);
    PressKey(&form, Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int32_t>{2});
    EXPECT_FALSE(form.isVisible());
}

TEST(BrowseStrListResource, GlyphStripIsThere) {
    const std::span<const uint8_t> data = GetResourceData("BROWSESTRLST", "BITMAP");
    const QImage image = QImage::fromData(data.data(), static_cast<int>(data.size()), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(54, 20));
}

} // namespace
} // namespace vel
