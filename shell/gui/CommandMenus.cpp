#include "shell/gui/CommandMenus.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/HotKeys.h"
#include "shell/Sounds.h"
#include "shell/SpellingTools.h"
#include "ui/LangManager.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

#include <filesystem>
#include <vector>

namespace vel {

namespace {

const char* const BoundProperty = "velCommandBound";
// The caption an item was bound with, before its hot-key text: the captions that change
// are made from it again at each update.
const char* const ResourceCaptionProperty = "velResourceCaption";
// Set on a menu whose closing takes its item's hint off the status bar.
const char* const HintClearingProperty = "velHintClearing";
// Set on a menu whose disabled items say why when the pointer rests on them.
const char* const DisabledHintProperty = "velDisabledHint";

constexpr int32_t OpenedSoundEvent = 2020;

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

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Qt gives a disabled item neither the highlight nor a hover signal, so the menu's own
// pointer moves tell when one is under the pointer: its reason goes to the status bar and
// into a tooltip beside it.
class TDisabledItemHint : public QObject {
public:
    TDisabledItemHint(QMenu& menu, TCommandManager& manager)
        : QObject(&menu), menu_(menu), manager_(manager) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &menu_) return false;
        if (event->type() == QEvent::MouseMove)
            Show(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            Forget();
        return false;
    }

private:
    void Show(QPoint at) {
        QAction* item = menu_.actionAt(at);
        const int32_t id = item ? MenuItemTag(item) : 0;
        // A sub-menu's head with a command of its own (Paste Options, Cell Alignment) says
        // why it is greyed as any item does.
        if (!item || item->isEnabled() || item->isSeparator() || id <= 0) {
            Forget();
            return;
        }
        if (item == shown_) return;
        shown_ = item;
        const std::string text = manager_.MenuItemStatusText(id);
        if (manager_.Environment.ShowStatusMessage) manager_.Environment.ShowStatusMessage(text);
        const QRect place = menu_.actionGeometry(item);
        QToolTip::showText(menu_.mapToGlobal(QPoint(place.right(), place.top())), Text(text),
                           &menu_, place);
    }
    void Forget() {
        if (!shown_) return;
        shown_ = nullptr;
        QToolTip::hideText();
    }

    QMenu& menu_;
    TCommandManager& manager_;
    QPointer<QAction> shown_;
};

bool InMainMenu(QWidget& menu) {
    if (qobject_cast<QMenuBar*>(&menu)) return true;
    auto* sub = qobject_cast<QMenu*>(&menu);
    const QAction* owner = sub ? sub->menuAction() : nullptr;
    if (!owner) return false;
    for (QObject* o : owner->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(o)) return true;
        if (auto* parent = qobject_cast<QMenu*>(o); parent && parent != sub && InMainMenu(*parent))
            return true;
    }
    return false;
}

// Every menu of the tree, the menu itself first.
void CollectMenus(QWidget& menu, std::vector<QWidget*>& out) {
    out.push_back(&menu);
    for (QAction* item : menu.actions())
        if (QMenu* sub = item->menu()) CollectMenus(*sub, out);
}

void FreeItem(QWidget& menu, QAction* item) {
    menu.removeAction(item);
    if (QMenu* sub = item->menu()) {
        if (sub->parent() == &menu) delete sub;
    } else if (item->parent() == &menu) {
        delete item;
    }
}

// Menus are about as wide as fifty average characters of their font.
int32_t MenuWidth(const QWidget& menu) {
    return QFontMetrics(menu.font()).averageCharWidth() * 50;
}

TTextMeasure MenuMeasure(const QWidget& menu) {
    const QFontMetrics metrics(menu.font());
    return [metrics](std::string_view text) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
}

bool WithinWidget(const QWidget* widget, const QWidget* ancestor) {
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

class TMenuInputGate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
        }
        const auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu) return false;
        if (!menu->isVisible()) return true;
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && !WithinWidget(menu, modal);
    }
};

constexpr const char* MenuInputGateName = "velMenuInputGate";

} // namespace

void InstallMenuInputGate(QObject& application) {
    if (application.findChild<TMenuInputGate*>(MenuInputGateName, Qt::FindDirectChildrenOnly))
        return;
    auto* gate = new TMenuInputGate(&application);
    gate->setObjectName(MenuInputGateName);
    application.installEventFilter(gate);
}

TCommandShellServices::TCommandShellServices() : TCommandShellServices(GetCommandManager()) {}

TCommandShellServices::TCommandShellServices(TCommandManager& manager)
    : manager_(manager), binder_(manager) {
    binder_.Environment.RecentLanguagesExist = [] {
        return !GetLangManager().RecentLangs().empty();
    };
    binder_.Environment.IgnoredWordsExist = [] {
        auto* tools = dynamic_cast<TSpellingTools*>(SpellingMenuSource());
        return tools && tools->IgnoredWordsExist();
    };
    binder_.Environment.SpellLanguageName = [] {
        auto* tools = dynamic_cast<TSpellingTools*>(SpellingMenuSource());
        return tools ? tools->CaretWordLanguageName() : std::string();
    };
}

bool TCommandShellServices::IsChordPrefix(int32_t code) {
    const THotKeyManager* keys = GetHotKeyManager();
    return keys && keys->IsChordPrefix(code);
}

// ---------------------------------------------------------------------------------------
// Binding and running

void TCommandShellServices::ClearHintOnClose(QMenu& menu) {
    if (menu.property(HintClearingProperty).toBool()) return;
    menu.setProperty(HintClearingProperty, true);
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [this] {
        if (manager_.Environment.ShowStatusMessage) manager_.Environment.ShowStatusMessage({});
    });
}

void TCommandShellServices::ExplainDisabledItems(QMenu& menu) {
    if (menu.property(DisabledHintProperty).toBool()) return;
    menu.setProperty(DisabledHintProperty, true);
    menu.installEventFilter(new TDisabledItemHint(menu, manager_));
}

void TCommandShellServices::BindMenu(QWidget& menu) {
    if (auto* popup = qobject_cast<QMenu*>(&menu)) {
        ClearHintOnClose(*popup);
        ExplainDisabledItems(*popup);
    }
    BindItems(menu, qobject_cast<QMenuBar*>(&menu) == nullptr);
    TShellServices::BindMenu(menu);
}

void TCommandShellServices::BindItems(QWidget& menu, bool popup) {
    for (QAction* item : menu.actions()) {
        if (QMenu* sub = item->menu()) {
            ClearHintOnClose(*sub);
            ExplainDisabledItems(*sub);
            BindItems(*sub, popup);
        }
        const int32_t id = MenuItemTag(item);
        if (id == 0 || item->isSeparator()) continue;
        // A menu bound again (after the hot keys changed) takes its new hot-key texts.
        QString resource = item->property(ResourceCaptionProperty).toString();
        if (resource.isNull()) {
            resource = item->text().section('\t', 0, 0);
            item->setProperty(ResourceCaptionProperty, resource);
        }
        item->setText(Text(binder_.BoundCaption(id, resource.toStdString())));
        if (item->property(BoundProperty).toBool()) continue;
        item->setProperty(BoundProperty, true);
        QObject::connect(item, &QAction::triggered, item,
                         [this, item, popup] { ExecuteMenuItem(*item, popup); });
        QObject::connect(item, &QAction::hovered, item, [this, item] {
            const std::string text = manager_.MenuItemStatusText(MenuItemTag(item));
            if (manager_.Environment.ShowStatusMessage)
                manager_.Environment.ShowStatusMessage(text);
        });
    }
}

void TCommandShellServices::ExecuteMenuItem(QAction& item, bool popup) {
    // Commands chosen in a pop-up menu act on what the menu was opened for. While the
    // toolbars are customised the manager runs nothing.
    TPopupCommandScope scope(manager_, popup);
    manager_.Execute(MenuItemTag(&item));
}

// ---------------------------------------------------------------------------------------
// Updating

void TCommandShellServices::UpdateMenu(QWidget& menu) {
    UpdateItems(menu, InMainMenu(menu));
    // The accelerators of the menu's own items, the visible ones with a caption.
    std::vector<QAction*> items;
    std::vector<std::string> captions;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator() || !item->isVisible() || item->text().isEmpty()) continue;
        items.push_back(item);
        captions.push_back(item->text().toStdString());
    }
    const std::vector<std::string> repaired = RepairAccelerators(captions);
    for (size_t i = 0; i < items.size(); ++i)
        if (repaired[i] != captions[i]) items[i]->setText(Text(repaired[i]));
}

void TCommandShellServices::UpdateItems(QWidget& menu, bool mainMenu) {
    QAction* defaultItem = nullptr;
    for (QAction* item : menu.actions()) {
        if (QMenu* sub = item->menu()) UpdateItems(*sub, mainMenu);
        const int32_t id = MenuItemTag(item);
        if (id <= 0) continue; // generated items keep what they were built with
        if (item->isSeparator() && !IsMenuPlaceholder(id)) {
            // Separators with an id follow the items they stand beside.
            const TMenuItemUpdate update = binder_.Update(id, {}, mainMenu);
            if (update.Visible) item->setVisible(*update.Visible);
            continue;
        }
        const std::string resource =
            item->property(ResourceCaptionProperty).toString().toStdString();
        const TMenuItemUpdate update = binder_.Update(id, resource, mainMenu);
        if (IsMenuPlaceholder(id)) {
            item->setVisible(false);
            continue;
        }
        // Items that only open a sub-menu stay usable: their captions are what changes.
        if (id < cmFirstSubMenuCaption || id > cmLastSubMenuCaption)
            item->setEnabled(update.Enabled);
        if (update.Checked) {
            item->setCheckable(true);
            item->setChecked(*update.Checked);
        }
        if (update.Visible) item->setVisible(*update.Visible);
        if (update.Caption) item->setText(Text(*update.Caption));
        if (update.Default) {
            QFont font = item->font();
            font.setBold(*update.Default);
            item->setFont(font);
            if (*update.Default) defaultItem = item;
        }
        // Qt's menus have no columns: the cell-alignment grid (16121, 16122 start columns)
        // shows as one column of its nine items.
    }
    if (auto* popup = qobject_cast<QMenu*>(&menu)) popup->setDefaultAction(defaultItem);
}

// ---------------------------------------------------------------------------------------
// The dynamic menus

void TCommandShellServices::Insert(QWidget& menu, int at, const std::vector<TGeneratedItem>& items,
                                   int32_t endMarker, int32_t source) {
    const QList<QAction*> existing = menu.actions();
    QAction* before = at + 1 < existing.size() ? existing[at + 1] : nullptr;
    auto add = [&](QWidget& into, QAction* place, const TGeneratedItem& g, auto& self) -> void {
        if (g.Caption == "-") {
            auto* separator = new QAction(&into);
            separator->setSeparator(true);
            into.insertAction(place, separator);
            return;
        }
        if (!g.Children.empty() || g.Tag == miFavoriteFolder) {
            auto* sub = new QMenu(Text(g.Caption), &into);
            SetMenuItemTag(sub->menuAction(), g.Tag);
            into.insertAction(place, sub->menuAction());
            for (const TGeneratedItem& child : g.Children)
                self(*sub, nullptr, child, self);
            return;
        }
        auto* item = new QAction(Text(g.Caption), &into);
        SetMenuItemTag(item, g.Tag);
        item->setEnabled(g.Enabled);
        if (g.Checked) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        into.insertAction(place, item);
        if (g.Tag > 0) {
            // The clean-up items and the window list run their commands.
            item->setProperty(ResourceCaptionProperty, Text(g.Caption));
            QObject::connect(item, &QAction::triggered, item,
                             [this, item] { ExecuteMenuItem(*item, false); });
        } else if (g.Enabled) {
            QObject::connect(item, &QAction::triggered, item, [this, item, source] {
                if (source == miFavoritesPlaceholder)
                    OpenFavorite(*item);
                else
                    OpenRecentDocument(*item);
            });
        }
    };
    for (const TGeneratedItem& g : items)
        add(menu, before, g, add);
    auto* marker = new QAction(&menu);
    marker->setSeparator(true);
    SetMenuItemTag(marker, endMarker);
    marker->setVisible(false);
    menu.insertAction(before, marker);
}

void TCommandShellServices::Rebuild(QWidget& mainMenu, int32_t placeholder, int32_t endMarker,
                                    const std::vector<TGeneratedItem>& items) {
    std::vector<QWidget*> menus;
    CollectMenus(mainMenu, menus);
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        QWidget& menu = **it;
        const QList<QAction*> actions = menu.actions();
        for (qsizetype i = actions.size(); i-- > 0;) {
            if (MenuItemTag(actions[i]) != placeholder) continue;
            // The items generated last time, up to and with their end marker; before the
            // first build there is no marker, and what follows the placeholder is the menu's.
            qsizetype end = i + 1;
            while (end < actions.size() && MenuItemTag(actions[end]) != endMarker)
                ++end;
            if (end < actions.size())
                for (qsizetype k = i + 1; k <= end; ++k)
                    FreeItem(menu, actions[k]);
            actions[i]->setVisible(false);
            Insert(menu, static_cast<int>(i), items, endMarker, placeholder);
        }
        RemoveRedundantSeparators(menu);
    }
}

void TCommandShellServices::BuildFavoritesItems(QWidget& menu, int at) {
    manager_.Favorites = ListFavoriteFiles(Options().Internal.FavoritesFolder);
    const std::vector<TGeneratedItem> items =
        vel::BuildFavoritesItems(manager_.Favorites, Options().Internal.FavoritesFolder);
    std::vector<TGeneratedItem> framed;
    if (!items.empty()) {
        framed.push_back({"-"});
        framed.insert(framed.end(), items.begin(), items.end());
        framed.push_back({"-"});
    }
    Insert(menu, at, framed, miFavoritesEnd, miFavoritesPlaceholder);
}

void TCommandShellServices::BuildRecentDocumentsItems(QWidget& menu, int at) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    const std::vector<std::string>& files = Options().RecentLists[fhRecentDocs].Items;
    Insert(menu, at, vel::BuildRecentDocumentsItems(files, MenuMeasure(menu), MenuWidth(menu)),
           miRecentEnd, miRecentPlaceholder);
}

void TCommandShellServices::RefreshFavoritesMenu(QWidget& mainMenu) {
    if ((manager_.StateFlags & sfRebuildFavorites) == 0) return;
    manager_.StateFlags &= ~static_cast<uint32_t>(sfRebuildFavorites);
    manager_.Favorites = ListFavoriteFiles(Options().Internal.FavoritesFolder);
    std::vector<TGeneratedItem> items =
        vel::BuildFavoritesItems(manager_.Favorites, Options().Internal.FavoritesFolder);
    if (!items.empty()) {
        items.insert(items.begin(), TGeneratedItem{"-"});
        items.push_back({"-"});
    }
    Rebuild(mainMenu, miFavoritesPlaceholder, miFavoritesEnd, items);
}

void TCommandShellServices::RefreshRecentDocumentsMenu(QWidget& mainMenu) {
    if ((manager_.StateFlags & sfRebuildRecent) == 0 || !GetDocDispatcher()) return;
    manager_.StateFlags &= ~static_cast<uint32_t>(sfRebuildRecent);
    const std::vector<std::string>& files = Options().RecentLists[fhRecentDocs].Items;
    Rebuild(mainMenu, miRecentPlaceholder, miRecentEnd,
            vel::BuildRecentDocumentsItems(files, MenuMeasure(mainMenu), MenuWidth(mainMenu)));
}

void TCommandShellServices::RefreshWindowMenu(QWidget& mainMenu) {
    if ((manager_.StateFlags & sfRebuildWindowList) == 0) return;
    manager_.StateFlags &= ~static_cast<uint32_t>(sfRebuildWindowList);
    std::vector<std::string> captions;
    int32_t active = -1;
    if (const TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i) {
            const TDoc* doc = dispatcher->GetDocument(i);
            captions.push_back(std::filesystem::path(doc->FileName).filename().string());
            if (doc == GetActiveDocument()) active = i;
        }
    Rebuild(mainMenu, miWindowListPlaceholder, miWindowListEnd,
            BuildWindowListItems(captions, active, MenuMeasure(mainMenu), MenuWidth(mainMenu)));
}

void TCommandShellServices::OpenFavorite(const QAction& item) {
    const int32_t index = -MenuItemTag(&item);
    if (index < 0 || index >= static_cast<int32_t>(manager_.Favorites.size())) return;
    const std::string target = ResolveShortcut(manager_.Favorites[static_cast<size_t>(index)]);
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!target.empty() && dispatcher && dispatcher->OpenPath(target))
        PlaySoundEvent(OpenedSoundEvent);
}

void TCommandShellServices::OpenRecentDocument(const QAction& item) {
    const int32_t index = -MenuItemTag(&item);
    const std::vector<std::string>& files = Options().RecentLists[fhRecentDocs].Items;
    if (index < 0 || index >= static_cast<int32_t>(files.size())) return;
    // A copy: opening moves the file to the top of the list.
    const std::string path = files[static_cast<size_t>(index)];
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (dispatcher && dispatcher->OpenDocument(path, DETECT_FORMAT, 0))
        PlaySoundEvent(OpenedSoundEvent);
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
