#include "ui/gui/ShellServices.h"

#include "core/HookSlots.h"
#include "ui/KeyNames.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QMenu>

namespace vel {

namespace {

// No hot-key manager: no key starts a two-stroke hot key.
class TManagerlessServices final : public TShellServices {
public:
    bool IsChordPrefix(int32_t) override { return false; }
};

TManagerlessServices defaults;
THookSlot<TShellServices*> installed("SetShellServices");

// Children before their parent, as the command manager updates them.
void DisableCommandItems(QWidget& menu) {
    for (QAction* item : menu.actions()) {
        if (item->menu())
            DisableCommandItems(*item->menu());
        else if (!item->isSeparator() && MenuItemTag(item) != 0)
            item->setEnabled(false);
    }
}

} // namespace

TShellServices& ShellServices() {
    return installed ? *installed : defaults;
}

void SetShellServices(TShellServices* services) {
    installed = services;
}

bool TShellServices::PlaceFormAtBottom(QWidget&, bool) {
    return false;
}

bool TShellServices::HookFormMessage(QWidget&, QEvent&) {
    return false;
}

void TShellServices::BindMenu(QWidget& menu) {
    for (QAction* item : menu.actions()) {
        QMenu* sub = item->menu();
        if (!sub) continue;
        BindMenu(*sub);
        QObject::connect(sub, &QMenu::aboutToShow, sub,
                         [sub] { ShellServices().UpdateMenu(*sub); });
    }
}

void TShellServices::UpdateMenu(QWidget& menu) {
    // No command has a handler before the command manager exists.
    DisableCommandItems(menu);
}

void TShellServices::PlaySoundEvent(int32_t) {}

void TShellServices::ShowHelpTopic(int32_t) {}

std::string TShellServices::KeyCodeToText(int32_t code) {
    return HotKeyCodeToText(code);
}

} // namespace vel
