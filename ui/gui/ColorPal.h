#pragma once
// The colour palette combo box of the dialogs: the first entries are the special values the
// dialog gives (such as "(None)", shown with a swatch of its own), then the colours of the
// palette, each as a swatch with its hexadecimal value. Colours are COLORREF values
// (0x00BBGGRR).

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// The palette's colours (the options' custom palette without its reserved first entry, else
// the 72 colours of the default set).
std::vector<uint32_t> PaletteColors();

class TColorPalComboBox : public QComboBox {
public:
    explicit TColorPalComboBox(QWidget* parent = nullptr);

    // A special entry: the value it stands for, its caption and the swatch it shows.
    void AddSpecial(int32_t value, const std::string& caption, uint32_t swatch);
    // Fills the palette's colours after the special entries.
    void BuildColorButtons();
    // The selected value; a colour outside the palette is added as a custom entry.
    int32_t SelectedColor() const;
    void SetSelectedColor(int32_t color);
    // A colour was chosen by the user.
    std::function<void()> OnChange;

private:
    void AddColor(int32_t value, const QString& caption, uint32_t swatch);
    int32_t specials_ = 0;
    bool filling_ = false;
};

} // namespace vel
