#include "shell/gui/CommandMenus.h"

#include "shell/Command.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace vel {

namespace {

const char* const BoundProperty = "velCommandBound";

// Toggles and radio items whose check mark follows the command's check state.
constexpr TIdRange CheckedCommands[] = {
    {290, 291},    {700, 706},   {825, 825},   {828, 828},   {875, 875},   {3485, 3486},
    {4534, 4535},  {5315, 5316}, {5800, 5803}, {6000, 6000}, {6020, 6020}, {6070, 6072},
    {6075, 6079},  {6120, 6125}, {6131, 6132}, {6170, 6190}, {6470, 6495}, {6500, 6500},
    {6505, 6506},  {6510, 6510}, {6520, 6528}, {6560, 6564}, {7000, 7000}, {7200, 7200},
    {7300, 7300},  {7340, 7340}, {8100, 8102}, {8110, 8110}, {8120, 8120}, {9320, 9322},
    {16100, 16100}};
// The window elements that pop-up menus offer to hide: checked in the main menu only.
constexpr int32_t MainMenuOnlyChecks[] = {6060, 6065, 6080, 6081, 6100, 6140};

bool ShowsCheckMark(int32_t id, bool mainMenu) {
    if (InIdRanges(CheckedCommands, id)) return true;
    if (!mainMenu) return false;
    for (int32_t m : MainMenuOnlyChecks)
        if (m == id) return true;
    return false;
}

// Marks the command being run as chosen in a pop-up menu, until it returns or throws.
class TPopupCommandScope {
public:
    TPopupCommandScope(TCommandManager& manager, bool popup) : manager_(manager), popup_(popup) {
        if (popup_) manager_.StateFlags |= sfFromPopupMenu;
    }
    ~TPopupCommandScope() {
        if (popup_) manager_.StateFlags &= ~static_cast<uint32_t>(sfFromPopupMenu);
    }
    TPopupCommandScope(const TPopupCommandScope&) = delete;
    TPopupCommandScope& operator=(const TPopupCommandScope&) = delete;

private:
    TCommandManager& manager_;
    bool popup_;
};

} // namespace

TCommandShellServices::TCommandShellServices() : manager_(GetCommandManager()) {}

void TCommandShellServices::BindMenu(QWidget& menu) {
    BindItems(menu, qobject_cast<QMenuBar*>(&menu) == nullptr);
    TShellServices::BindMenu(menu);
}

void TCommandShellServices::BindItems(QWidget& menu, bool popup) {
    for (QAction* item : menu.actions()) {
        if (QMenu* sub = item->menu()) BindItems(*sub, popup);
        if (MenuItemTag(item) == 0 || item->property(BoundProperty).toBool()) continue;
        item->setProperty(BoundProperty, true);
        TCommandManager* manager = &manager_;
        QObject::connect(item, &QAction::triggered, item, [manager, item, popup] {
            // Commands chosen in a pop-up menu act on what the menu was opened for.
            TPopupCommandScope scope(*manager, popup);
            manager->Execute(MenuItemTag(item));
        });
    }
}

void TCommandShellServices::UpdateMenu(QWidget& menu) {
    bool mainMenu = qobject_cast<QMenuBar*>(&menu) != nullptr;
    if (auto* sub = qobject_cast<QMenu*>(&menu)) {
        if (const QAction* owner = sub->menuAction())
            for (QObject* o : owner->associatedObjects())
                if (qobject_cast<QMenuBar*>(o)) mainMenu = true;
    }
    UpdateItems(menu, mainMenu);
}

void TCommandShellServices::UpdateItems(QWidget& menu, bool mainMenu) {
    for (QAction* item : menu.actions()) {
        if (QMenu* sub = item->menu()) UpdateItems(*sub, mainMenu);
        const int32_t id = MenuItemTag(item);
        if (id == 0) continue;
        if (IsMenuPlaceholder(id)) {
            item->setVisible(false);
            continue;
        }
        if (item->isSeparator()) continue;
        item->setEnabled(manager_.IsEnabled(id));
        if (ShowsCheckMark(id, mainMenu)) {
            item->setCheckable(true);
            item->setChecked(manager_.GetCheckState(id) == csChecked);
        }
    }
}

void RemoveRedundantSeparators(QWidget& menu) {
    const QList<QAction*> actions = menu.actions();
    std::vector<TMenuItemState> items;
    items.reserve(static_cast<size_t>(actions.size()));
    for (const QAction* a : actions)
        items.push_back({a->isSeparator(), MenuItemTag(a), a->isVisible()});
    for (size_t index : RedundantSeparators(items)) {
        QAction* separator = actions[static_cast<qsizetype>(index)];
        menu.removeAction(separator);
        if (separator->parent() == &menu) delete separator;
    }
}

} // namespace vel
