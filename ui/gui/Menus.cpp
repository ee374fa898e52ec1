/*
 * Turns menu entry trees into Qt actions, searches and copies such menus, and keeps track of which
 * keys are down. Building and copying both recurse through sub-menus and store the command number
 * as the action's data, which is what the search compares. The merged context menu is a snapshot:
 * sections are refreshed, copied into one new menu and shown, and each copied leaf forwards its
 * click to the original action. Key state comes from an application-wide event filter, which sees
 * keys only after WatchKeyboardState has run; modifiers are asked of Qt directly.
 */
#include "ui/gui/Menus.h"

#include "ui/KeyNames.h"
#include "ui/gui/ShellServices.h"
#include "ui/gui/VirtualKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <bitset>

namespace vel {

// An action without data yields 0 as well, since an empty QVariant converts to 0, so 0 cannot tell
// an untagged item from a missing one.
int32_t MenuItemTag(const QAction* item) {
    return item ? item->data().toInt() : 0;
}

void SetMenuItemTag(QAction* item, int32_t tag) {
    item->setData(tag);
}

namespace {

// Recurses through AppendMenuEntries for children. A sub-menu is represented by its own
// menuAction, so it carries a tag like a plain item. The parent is passed on creation because
// addAction does not take ownership.
void AppendEntry(QWidget& menu, const TMenuEntry& entry) {
    QAction* item = nullptr;
    if (entry.IsSeparator()) {
        item = new QAction(&menu);
        item->setSeparator(true);
    } else if (!entry.Children.empty()) {
        auto* sub = new QMenu(QString::fromUtf8(entry.Caption), &menu);
        AppendMenuEntries(*sub, entry.Children);
        item = sub->menuAction();
    } else {
        item = new QAction(QString::fromUtf8(entry.Caption), &menu);
    }
    SetMenuItemTag(item, entry.Command);
    menu.addAction(item);
}

} // namespace

void AppendMenuEntries(QWidget& menu, const std::vector<TMenuEntry>& entries) {
    for (const TMenuEntry& entry : entries)
        AppendEntry(menu, entry);
}

void LoadMenuFromResource(QWidget& menu, std::string_view name) {
    AppendMenuEntries(menu, LoadMenuEntries(name));
}

// An existing sub-menu is extended, not replaced, so loading the same resource twice doubles its
// entries.
void LoadSubMenuFromResource(QAction& item, std::string_view name) {
    QMenu* sub = item.menu();
    if (!sub) {
        sub = new QMenu(item.text(), qobject_cast<QWidget*>(item.parent()));
        item.setMenu(sub);
    }
    AppendMenuEntries(*sub, LoadMenuEntries(name));
}

namespace {

QAction* FindIn(const QList<QAction*>& items, int32_t command) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if ((*it)->menu())
            if (QAction* found = FindIn((*it)->menu()->actions(), command)) return found;
        if (MenuItemTag(*it) == command) return *it;
    }
    return nullptr;
}

} // namespace

QAction* FindMenuItemByCommand(QWidget& menu, int32_t command) {
    return FindIn(menu.actions(), command);
}

void CopyMenuItem(QWidget& dest, QAction& source) {
    QAction* copy = nullptr;
    if (source.menu()) {
        auto* sub = new QMenu(source.text(), &dest);
        CopyMenuItems(*sub, *source.menu());
        copy = sub->menuAction();
    } else {
        copy = new QAction(source.text(), &dest);
        copy->setSeparator(source.isSeparator());
        copy->setCheckable(source.isCheckable());
        copy->setChecked(source.isChecked());
        // Triggering the original keeps its handlers and check state in one place. The guarded
        // pointer and the source as connection context keep a copy that outlives its original from
        // calling it.
        QPointer<QAction> original(&source);
        QObject::connect(copy, &QAction::triggered, &source, [original] {
            if (original) original->trigger();
        });
    }
    copy->setEnabled(source.isEnabled());
    copy->setVisible(source.isVisible());
    copy->setFont(source.font()); // the default item is bold
    copy->setIcon(source.icon());
    copy->setData(source.data());
    dest.addAction(copy);
}

void CopyMenuItems(QWidget& dest, QWidget& source) {
    for (QAction* item : source.actions())
        CopyMenuItem(dest, *item);
}

namespace {

// Becomes null by itself when the main window, its parent, destroys the menu.
QPointer<QMenu> merged;

} // namespace

QMenu* MergedPopupMenu() {
    return merged;
}

QMenu* ShowMergedPopupMenu(int32_t x, int32_t y, const std::vector<QMenu*>& sections,
                           const QRect& exclude) {
    delete merged;
    merged = new QMenu(ShellServices().MainWindow());
    // With sections A, null, B, null, null the count drops from 5 to 3, leaving one separator
    // between A and B.
    size_t count = sections.size();
    while (count > 0 && !sections[count - 1])
        --count;
    for (size_t i = 0; i < count; ++i) {
        QMenu* section = sections[i];
        if (!section) {
            merged->addSeparator();
            continue;
        }
        emit section->aboutToShow(); // the section brings its dynamic items up to date
        CopyMenuItems(*merged, *section);
    }
    // Runs before sizeHint so that the placement below measures the updated items.
    ShellServices().UpdateMenu(*merged);
    // Open below the rectangle not to cover, or above it when there is no room below.
    QPoint at(x, y);
    const QSize size = merged->sizeHint();
    // Only vertical overlap counts. With a rectangle from y 100 to 119 and a menu 200 high asked
    // for at 110, the menu moves to 120; if 320 lay beyond the screen's bottom, it would end at
    // the rectangle's top, at y -100.
    if (!exclude.isEmpty() && at.y() < exclude.bottom() && at.y() + size.height() > exclude.top()) {
        const QScreen* screen = QGuiApplication::screenAt(exclude.center());
        const int bottom = screen ? screen->geometry().bottom() : INT32_MAX;
        at.setY(exclude.bottom() + 1 + size.height() <= bottom ? exclude.bottom() + 1
                                                               : exclude.top() - size.height());
    }
    merged->popup(at);
    return merged;
}

namespace {

// Keys down as this program saw them; the desktop offers no query for the keyboard state.
class TKeyboardWatch : public QObject {
public:
    std::bitset<256> Down;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                if (const uint8_t vk = VirtualKeyOf(*key)) Down[vk] = type == QEvent::KeyPress;
        } else if (type == QEvent::ApplicationDeactivate) {
            // Keys released while another program is active are not reported here, so without the
            // reset they would seem held on return.
            Down.reset();
        }
        return QObject::eventFilter(watched, event);
    }
};

TKeyboardWatch* keyboard = nullptr;

} // namespace

void WatchKeyboardState() {
    // A second call must not install a second filter, and the filter needs the application object
    // to exist.
    if (keyboard || !qApp) return;
    keyboard = new TKeyboardWatch;
    keyboard->setParent(qApp);
    qApp->installEventFilter(keyboard);
}

bool IsKeyDown(uint8_t virtualKey) {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
    case VK_SHIFT:
        return modifiers & Qt::ShiftModifier;
    case VK_CONTROL:
        return modifiers & Qt::ControlModifier;
    case VK_MENU:
        return modifiers & Qt::AltModifier;
    default:
        return keyboard && keyboard->Down[virtualKey];
    }
}

// The flags add up: Ctrl with the left button gives 4 + 8 = 12.
uint8_t GetAsyncShiftState() {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    uint8_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= ssShift;
    if (modifiers & Qt::ControlModifier) state |= ssCtrl;
    if (buttons & Qt::LeftButton) state |= ssLeft;
    if (buttons & Qt::RightButton) state |= ssRight;
    return state;
}

} // namespace vel
