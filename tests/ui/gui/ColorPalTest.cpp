/*
 * Exercises the colour palette widget, the combo box that pops it up, and the dialog that edits
 * the stored colours. All of them work on one palette kept in the options, so the fixture installs
 * nine known greys first and restores the saved palette later. Tests set the selection or context,
 * call BuildColorButtons to create the cells, then click and read back the selection, the buttons
 * and the palette. Modal dialogs are handled by scripts that are registered before the call that
 * opens the dialog.
 */
#include "ui/gui/ColorPal.h"
#include "GuiTestTools.h"
#include "core/Settings.h"
#include "ui/gui/EditColorPalette.h"

#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace vel {
namespace {

void Click(QWidget* target, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the effects of a click can be checked on the next line.
        QApplication::sendEvent(target, &event);
    }
}

void ClickButton(QWidget* button) {
    Click(button, button->rect().center());
}

// Every test starts from a palette of nine colours and puts the options' palette back.
class ColorPalette : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Options().CustomPalette;
        std::vector<uint32_t> nine;
        // Cell i holds 0x111111 * (i + 1), up to 0x999999. The three bytes are equal, so channel
        // order plays no part in these values.
        for (uint32_t i = 1; i <= 9; ++i)
            nine.push_back(0x111111 * i);
        SetPaletteColors(nine);
    }
    void TearDown() override {
        Options().CustomPalette = saved;
        // The last custom colour is shared state too and would carry over from the test that picks
        // one in the dialog.
        LastCustomColor = 0;
    }
    std::vector<uint32_t> saved;
    TShellScope shell;
};

// A selected colour missing from the palette gets an extra checked button, so there are ten
// buttons while the palette still holds nine colours. Adding it makes the palette ten, and the
// panel shrinks because the extra row goes away.
TEST_F(ColorPalette, ACustomColourShowsItsRowUntilAdded) {
    TColorPal pal;
    pal.SelectedColor = 0x222222;
    pal.BuildColorButtons();
    EXPECT_EQ(pal.ColorButtons.size(), 9u);
    // isVisibleTo asks whether the button would show if the panel did; isVisible would be false
    // here, since the panel has not been shown yet.
    EXPECT_FALSE(pal.AddButton->isVisibleTo(&pal));
    EXPECT_TRUE(pal.ColorButtons[1]->isChecked());

    int changed = 0;
    pal.OnPaletteChanged = [&] { ++changed; };
    pal.SelectedColor = 0x0000FF;
    pal.BuildColorButtons();
    ASSERT_EQ(pal.ColorButtons.size(), 10u);
    EXPECT_TRUE(pal.AddButton->isVisibleTo(&pal));
    EXPECT_TRUE(pal.CustomLabel->isVisibleTo(&pal));
    EXPECT_TRUE(pal.ColorButtons.back()->isChecked());
    const int withRow = pal.height();
    pal.show();
    ClickButton(pal.AddButton);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(PaletteColors().size(), 10u);
    EXPECT_EQ(PaletteColors().back(), 0x0000FFu);
    EXPECT_FALSE(pal.AddButton->isVisibleTo(&pal)) << "now an ordinary cell";
    EXPECT_LT(pal.height(), withRow);
    EXPECT_TRUE(pal.ColorButtons.back()->isChecked());
}

TEST_F(ColorPalette, ClickingACellOrASpecialSelects) {
    TColorPal pal;
    pal.SpecialCaptions[0] = "Automatic";
    pal.SpecialValues[0] = 0xFF000000;
    pal.BuildColorButtons();
    pal.show();
    std::vector<uint32_t> chosen;
    // Reads SelectedColor inside the callback, so the widget must store the new colour before it
    // calls OnSelect.
    pal.OnSelect = [&] { chosen.push_back(pal.SelectedColor); };
    ClickButton(pal.ColorButtons[4]);
    ClickButton(pal.SpecialButtons[0]);
    EXPECT_EQ(chosen, (std::vector<uint32_t>{0x555555, 0xFF000000}));
    EXPECT_TRUE(pal.SpecialButtons[0]->isChecked());
    EXPECT_FALSE(pal.ColorButtons[4]->isChecked());
}

TEST_F(ColorPalette, HotKeysNameTheColoursOfTheHighlightPicker) {
    ColorHotKeyName = [](int32_t, uint32_t color) {
        return color == 0x333333 ? std::string("Ctrl+Alt+3") : std::string();
    };
    TColorPal pal;
    pal.Context = 704;
    pal.BuildColorButtons();
    EXPECT_TRUE(pal.ColorButtons[2]->toolTip().endsWith("(Ctrl+Alt+3)"));
    EXPECT_FALSE(pal.ColorButtons[1]->toolTip().contains("Ctrl"));
    // The tooltips are made while the buttons are built, so a new Context is followed by another
    // build.
    pal.Context = 0;
    pal.BuildColorButtons();
    EXPECT_FALSE(pal.ColorButtons[2]->toolTip().contains("Ctrl")) << "other pickers name none";
    // The hook is global; left set, it would serve later tests as well.
    ColorHotKeyName = nullptr;
}

TEST_F(ColorPalette, MoreColorsChoosesAndRemembers) {
    TColorPal pal;
    pal.BuildColorButtons();
    pal.show();
    int selects = 0, restores = 0;
    pal.OnSelect = [&] { ++selects; };
    pal.OnRestoreFocus = [&] { ++restores; };
    // Registered first because the click does not return until the dialog has closed.
    WhileModal({[] {
        auto* dialog = ModalWindow<QColorDialog>();
        ASSERT_TRUE(dialog);
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
    }});
    ClickButton(pal.MoreButton);
    QApplication::processEvents(); // the first script's last check
    // Red sits in the lowest byte: QColor(0x12, 0x34, 0x56) becomes 0x563412.
    EXPECT_EQ(pal.SelectedColor, 0x563412u);
    EXPECT_EQ(LastCustomColor, 0x563412u);
    EXPECT_TRUE(pal.AddButton->isVisibleTo(&pal));
    EXPECT_EQ(selects, 1);
    WhileModal({[] { ModalWindow<QColorDialog>()->reject(); }});
    pal.MoreColors();
    QApplication::processEvents();
    EXPECT_EQ(selects, 1) << "cancel chooses nothing";
    // Focus is restored after accepting and after cancelling, while OnSelect fires only for the
    // accepted colour.
    EXPECT_EQ(restores, 2);
}

TEST_F(ColorPalette, ComboPopupClosesWithoutAChoiceOnEscOrAClickOutside) {
    QWidget window;
    auto* combo = new TColorPalComboBox(&window);
    combo->AddSpecial(-1, "(None)", 0xFFFFFF);
    combo->BuildColorButtons();
    combo->SetSelectedColor(-1);
    window.show();
    int changes = 0;
    // Attached after the initial selection, so it counts only what the popup does.
    combo->OnChange = [&] { ++changes; };
    EXPECT_EQ(combo->currentText(), "(None)");

    combo->showPopup();
    TColorPalForm* popup = combo->PopupForm();
    ASSERT_TRUE(popup->isVisible());
    PressKey(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    combo->showPopup();
    // An open popup receives mouse presses outside itself too, with positions beyond its own
    // rectangle, here negative ones.
    Click(popup, QPoint(-5, -5));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(combo->SelectedColor(), -1);

    combo->showPopup();
    ClickButton(combo->Palette()->ColorButtons[0]);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->SelectedColor(), 0x111111);
    EXPECT_NE(combo->currentText(), "(None)");
}

TEST_F(ColorPalette, EditorRestoresTheDefaultAndKeepsTheOrder) {
    WhileModal({[] {
        auto* form = ModalWindow<TEditColPalFrm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->LstBx->count(), 9);
        EXPECT_FALSE(form->UpBtn->isEnabled()) << "the first item is selected";
        ClickButton(form->RestoreBtn);
        const std::vector<uint32_t> colors = form->Colors();
        ASSERT_EQ(colors.size(), 72u);
        // Equal colours are kept as separate entries, so positions in the list must not be looked
        // up by colour value.
        EXPECT_EQ(colors[18], colors[24]) << "7B68EE stands twice";
        EXPECT_EQ(colors[18], 0xEE687Bu);
        form->LstBx->setCurrentRow(1);
        ClickButton(form->UpBtn);
        EXPECT_EQ(form->LstBx->currentRow(), 0);
        // This button accepts the dialog: EditColorPalette then returns true and the edited list
        // becomes the palette.
        form->DlgButtons->Buttons[0]->click();
    }});
    EXPECT_TRUE(EditColorPalette());
    const std::vector<uint32_t> colors = PaletteColors();
    ASSERT_EQ(colors.size(), 72u);
    EXPECT_EQ(colors[0], 0x4F4F2Fu) << "2F4F4F moved up";
    // PaletteColors leaves the reserved entry out, so its 72 colours start at index 1 of
    // CustomPalette.
    EXPECT_EQ(Options().CustomPalette.front(), 0xFF000000u) << "entry 0 stays reserved";
}

// Works on the form directly, without running it as a dialog. Deleting the last row moves the
// selection up; once the list is empty, the buttons that need a selected item are disabled.
TEST_F(ColorPalette, DeletingEveryItemDisablesChangeAndDelete) {
    TEditColPalFrm form;
    form.SetColors({0xFF, 0xFF00});
    form.LstBx->setCurrentRow(1);
    form.DeleteBtnClick();
    EXPECT_EQ(form.LstBx->currentRow(), 0) << "the previous item takes the place of the last";
    form.DeleteBtnClick();
    EXPECT_EQ(form.LstBx->count(), 0);
    EXPECT_FALSE(form.ChangeBtn->isEnabled());
    EXPECT_FALSE(form.DeleteBtn->isEnabled());
    EXPECT_FALSE(form.DownBtn->isEnabled());
}

} // namespace
} // namespace vel
