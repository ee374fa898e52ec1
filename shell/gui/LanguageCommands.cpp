/*
 * Carries a language choice to the command document by two routes, both ending in ApplyLanguage: a
 * dialog started by a registered command, and a popup menu whose items each hold one recent
 * language. The popup is built afresh for each showing, so it reflects the recent list at that
 * moment. Without a command document, either route does nothing.
 */
#include "shell/gui/LanguageCommands.h"

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "shell/Command.h"
#include "shell/FontCommands.h"
#include "ui/LangManager.h"
#include "ui/gui/ChooseLang.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QAction>
#include <QMenu>

namespace vel {

namespace {

constexpr int32_t kLanguageCommand = 12440;
constexpr int32_t kLanguageHelpTopic = 16000;

void ChangeLanguage() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    // The selection's language seeds the dialog, which writes the choice back into the same
    // variable; a refused dialog leaves the document untouched.
    uint32_t language = static_cast<uint32_t>(doc->SelectionCharFormat[cfLanguage]);
    if (!ChooseLanguage(language, kOfferNoLanguage, "Language", kLanguageHelpTopic)) return;
    ApplyLanguage(*doc, language, false);
}

} // namespace

void RegisterLanguageCommands(TCommandManager& manager) {
    manager.RegisterHandler(
        {kLanguageCommand, kLanguageCommand, [](int32_t) { ChangeLanguage(); }, {}});
}

void LanguageItemClick(uint32_t language) {
    TDoc* doc = GetCommandDocument();
    if (doc) ApplyLanguage(*doc, language, true);
}

bool BuildLanguageMenu(QMenu& menu, TCommandManager& manager) {
    const std::vector<uint32_t> recent = GetLangManager().RecentLangs();
    if (recent.empty()) return false;
    const QColor background = menu.palette().color(QPalette::Base);
    for (uint32_t language : recent) {
        auto* item = menu.addAction(QString::fromStdString(GetLangManager().GetLangName(language)));
        // Language 1033 gets tag -1033, which cannot equal a positive command number such as
        // 12440.
        SetMenuItemTag(item, -static_cast<int32_t>(language));
        item->setIcon(LanguageItemIcon(language, background));
        QObject::connect(item, &QAction::triggered, &menu,
                         [&manager, language] { LanguageItemClick(language); });
    }
    QMenu history;
    LoadMenuFromResource(history, "LNGHIST");
    for (QAction* item : history.actions()) {
        // The temporary menu dies at the end of this function; reparenting keeps its actions alive
        // in the menu that shows them.
        item->setParent(&menu);
        menu.addAction(item);
    }
    ShellServices().BindMenu(menu);
    ShellServices().UpdateMenu(menu);
    return true;
}

void PopupLanguageMenu(QWidget& parent, const QPoint& global) {
    auto* menu = new QMenu(&parent);
    menu->setObjectName("LanguageMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!BuildLanguageMenu(*menu, GetCommandManager())) {
        // Delete-on-close never fires for a menu that was not shown.
        delete menu;
        return;
    }
    menu->popup(global);
}

} // namespace vel
