#include "dialogs/gui/DialogBase.h"

#include "ui/Resources.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Forms.h"
#include "ui/gui/ToolbarStrip.h"

#include <QAbstractButton>
#include <QAction>
#include <QBitmap>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace vel {

bool TManagedValidationEdit::IsVisibleAndEnabled() const {
    // Visible on its page even while the page or the dialog is not shown.
    return !Edit->isHidden() && Edit->isEnabled();
}

bool TManagedValidationEdit::IsEmpty() const {
    return Edit->text().isEmpty();
}

void ManageChanges(TDlgFormManager& manager, TValidationEdit* edit) {
    edit->OnValueChanged = [&manager](TValidationEdit* sender) { manager.ControlChanged(sender); };
}

void ManageChanges(TDlgFormManager& manager, QAbstractButton* button) {
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [&manager, button] { manager.ControlChanged(button); });
}

void ManageChanges(TDlgFormManager& manager, QComboBox* combo) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&manager, combo] { manager.ControlChanged(combo); });
}

void AddUndefinedStateMenu(TDlgFormManager& manager, QWidget* control, int32_t tag) {
    control->setProperty("Tag", tag);
    auto* action = new QAction("Set &Undefined State", control);
    QObject::connect(action, &QAction::triggered, control,
                     [&manager, tag] { manager.SetUndefinedState(tag); });
    control->addAction(action);
    control->setContextMenuPolicy(Qt::ActionsContextMenu);
}

namespace {

// Fits the dialog to its body once, when it is first shown (its layout is complete then).
class TBodyFitter : public QObject {
public:
    TBodyFitter(TStdDlgForm& form, QWidget* body) : QObject(&form), form_(form), body_(body) {
        form.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &form_ && event->type() == QEvent::Show && !done_) {
            done_ = true;
            FitDialogToBody(form_, body_);
            FocusFirstControl();
        }
        return false;
    }

private:
    // The user types into the dialog's first control, as its tab order has it, unless the
    // dialog chose another: the button row, made before the body, would otherwise take the
    // focus and the first keys typed would be lost.
    void FocusFirstControl() {
        QWidget* current = form_.focusWidget();
        if (current && !IsRowButton(current)) return;
        for (QWidget* w = body_->nextInFocusChain(); w && w != body_; w = w->nextInFocusChain()) {
            if (!body_->isAncestorOf(w)) continue;
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&form_)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    bool IsRowButton(QWidget* w) const {
        for (TDlgButton* button : form_.DlgButtons->Buttons)
            if (button == w) return true;
        return false;
    }

    TStdDlgForm& form_;
    QWidget* body_;
    bool done_ = false;
};

} // namespace

QWidget* DialogBody(TStdDlgForm& form) {
    auto* body = new QWidget(&form);
    const int32_t rowHeight = ScaleByUIFont(8 + 22 + 8);
    body->setGeometry(0, 0, form.width(), form.height() - rowHeight);
    new TBodyFitter(form, body);
    return body;
}

void FitDialogToBody(TStdDlgForm& form, QWidget* body) {
    QLayout* layout = body->layout();
    if (!layout) return;
    const QSize hint = layout->sizeHint();
    const int width = std::max(body->width(), hint.width());
    const int height =
        std::max(body->height(),
                 layout->hasHeightForWidth() ? layout->heightForWidth(width) : hint.height());
    const int dx = width - body->width(), dy = height - body->height();
    if (dx != 0 || dy != 0) {
        body->resize(width, height);
        form.SetClientSize(form.width() + dx, form.height() + dy);
        for (TDlgButton* button : form.DlgButtons->Buttons)
            if (button) button->move(button->x() + dx, button->y() + dy);
    }
    // Spin arrows stand beside their box in the box's parent: they follow it once the
    // layout has placed it.
    layout->activate();
    // The class has no meta-object of its own, so it is found by its C++ type.
    for (QLineEdit* edit : body->findChildren<QLineEdit*>())
        if (auto* upDown = dynamic_cast<TUpDownEdit*>(edit)) upDown->AttachUpDown();
}

QLabel* BuddyLabel(const char* caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(buddy);
    return label;
}

// A glyph of the toolbar image strip by its id; an empty icon when the strip lacks it.
QIcon ToolbarGlyph(int32_t id) {
    constexpr int32_t size = 24;
    const QImage& strip = ToolbarImageStrip();
    static std::vector<int32_t> ids;
    if (ids.empty()) {
        const std::span<const uint8_t> list =
            GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS");
        for (size_t i = 0; i + 4 <= list.size(); i += 4)
            ids.push_back(static_cast<int32_t>(static_cast<uint32_t>(list[i]) |
                                               static_cast<uint32_t>(list[i + 1]) << 8 |
                                               static_cast<uint32_t>(list[i + 2]) << 16 |
                                               static_cast<uint32_t>(list[i + 3]) << 24));
    }
    // Every refresh sets the buttons' glyphs: each is cut out of the strip once.
    static std::map<int32_t, QIcon> made;
    if (const auto it = made.find(id); it != made.end()) return it->second;
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end() || strip.isNull()) return {};
    const int index = static_cast<int>(at - ids.begin());
    QPixmap glyph = QPixmap::fromImage(strip.copy(index * size, 0, size, size));
    glyph.setMask(glyph.createMaskFromColor(Qt::white));
    return made.emplace(id, QIcon(glyph)).first->second;
}

} // namespace vel
