#pragma once
// The About box: the product picture, the product name with its version, the strength of
// the document cipher, and every library the program links with its licence.

#include "core/ProductVersion.h"
#include "ui/gui/Forms.h"

#include <string>

class QLabel;
class QPushButton;

namespace vel {

inline constexpr int32_t CipherStrengthBits = 256;

// The box's text: the name and version, the cipher strength, then the library credits.
std::string AboutBoxText();

class TAboutForm : public TFormEx {
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Lbl = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows the About box modally.
void ShowAboutBox();

} // namespace vel
