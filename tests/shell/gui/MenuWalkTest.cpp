// The walk through every menu: each item of every menu (the main menu, the context menus,
// the toolbar drop-downs, and the menus that a right click or the context-menu key brings up
// over the text, the rulers, the status bar and the Control Board's pages), generated items
// included (suggestions, languages, recent documents), is shown as its menu shows it and
// clicked, once with a varied document open and once with none. A greyed item must say truly
// why; a dialog that opens is closed with Esc; no item may crash or hang, or say that a
// feature is not available; and after Undo All the document is as it was.

#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "dialogs/gui/AutocorrectForm.h"
#include "dialogs/gui/FactSettingsForm.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/SaveContext.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarMetrics.h"
#include "shell/gui/AutoCorrectCommands.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/gui/StatusBarWidget.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/Resources.h"
#include "ui/gui/Forms.h"
#include "ui/gui/Menus.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vel {
namespace {

using namespace vel::test;

// Items that end the program or close the last document window: the walk leaves them out
// (each has a test of its own below). Factory Settings closes the program to start it again
// with other settings.
const std::set<int32_t> WalkEndingItems = {140, 160, 360, 647};

// An item that does not return in this time fails the walk with its id.
constexpr auto WalkItemLimit = std::chrono::seconds(10);

// The id of the item being clicked (0 for a generated item, whose caption is named), for the
// crash and hang reports (read from a signal handler and from the watchdog's thread).
volatile sig_atomic_t WalkCurrentItem = 0;
char WalkCurrentMenu[64] = "";
char WalkCurrentCaption[96] = "";

void WriteWalkReport(const char* what) {
    char line[300];
    const int n =
        std::snprintf(line, sizeof line, "\nmenu walk: item %d \"%s\" of %s %s\n",
                      static_cast<int>(WalkCurrentItem), WalkCurrentCaption, WalkCurrentMenu, what);
    if (n > 0 && write(STDERR_FILENO, line, static_cast<size_t>(n)) < 0) return;
}

void WalkCrashHandler(int signal) {
    WriteWalkReport("crashed");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Watches the item being clicked from a thread of its own: one that is still running after
// the limit ends the test program with its id (a hung event loop cannot report it).
class TWalkWatchdog {
public:
    TWalkWatchdog() : thread_([this] { Watch(); }) {}
    ~TWalkWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Begin() {
        std::lock_guard lock(mutex_);
        running_ = true;
        ++generation_;
        changed_.notify_all();
    }
    void End() {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
        changed_.notify_all();
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            const uint64_t generation = generation_;
            if (!changed_.wait_for(lock, WalkItemLimit,
                                   [&] { return stop_ || generation_ != generation; })) {
                WriteWalkReport("did not return within 10 s");
                std::_Exit(3);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false, stop_ = false;
    uint64_t generation_ = 0;
    std::thread thread_;
};

// Esc goes to the control with the keyboard, as a user presses it; every other time to the
// window itself, for a control that takes Esc as its own (a hot-key box clears itself).
void PressEscape(QWidget* window, bool toWindow = false) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window || toWindow) target = window;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// The document as RTF without its information group (times and statistics change on their
// own), to compare its text and formats.
std::string WalkDocumentRtf(TDoc& doc) {
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = 0;
    options.Flags = sfCopy;
    if (doc.Save(options) != 0) return "(not saved)";
    std::string rtf(memory.View());
    if (const size_t info = rtf.find("{\\info"); info != std::string::npos) {
        size_t end = info;
        for (int depth = 0; end < rtf.size(); ++end) {
            if (rtf[end] == '\\') {
                ++end;
                continue;
            }
            if (rtf[end] == '{') ++depth;
            if (rtf[end] == '}' && --depth == 0) break;
        }
        rtf.erase(info, end + 1 - info);
    }
    // The zoom and the view are the window's, not the text's.
    return std::regex_replace(rtf, std::regex(R"(\\view(scale|zk|kind)[0-9]+)"), "");
}

// Where the selection stands while a menu is walked: a context menu is opened on its kind of
// content (a table, a list, a link, a picture, a misspelt word), every other menu over a word
// of plain text. The place is the first paragraph holding Text; the selection starts Skip
// characters into it and is Length long.
struct TWalkPlace {
    const char* Text;
    int32_t Skip, Length;
    bool InHeader = false; // instead: header and footer editing, where it puts the caret
};

TWalkPlace WalkPlaceOf(std::string_view menu) {
    const std::pair<std::vector<std::string_view>, TWalkPlace> places[] = {
        {{"TABLE", "TABLESELECT", "INSERTTABLEITEM", "CELLALIGN"}, {"five", 1, 0}},
        {{"BLIST"}, {"First bullet", 2, 0}},
        {{"NLIST"}, {"Sub number", 2, 0}},
        {{"HLINK"}, {"the site", 2, 0}},
        {{"FIELD"}, {"1 May 2024", 2, 0}},
        {{"OBJ", "HR", "INSPIC", "REDUCEPICTUREQUALITY"}, {"A picture ", 10, 1}},
        {{"MSPLTWRD", "MSPLTWRD_NOSUGG", "DBLDWRD", "NOSPELLCHECKER"}, {"Teh", 1, 0}},
    };
    for (const auto& [menus, place] : places)
        if (std::find(menus.begin(), menus.end(), menu) != menus.end()) return place;
    return {"bold", 0, 4};
}

void SelectWalkPlace(TDoc& doc, const TWalkPlace& place) {
    if (!place.Text) {
        doc.SelectAll();
        return;
    }
    for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
        const TPar* par = doc.GetParagraph(p);
        const size_t at = par ? par->Companion.View().find(place.Text) : std::string_view::npos;
        if (at == std::string_view::npos) continue;
        const int32_t start = static_cast<int32_t>(at) + place.Skip;
        if (place.Length == 0) {
            doc.ClearSelection(0);
            doc.SetCaret(p, start);
        } else {
            doc.SetSelection(p, start, p, start + place.Length, 0);
        }
        return;
    }
    ADD_FAILURE() << "the walk's document has no \"" << place.Text << "\"";
}

// One menu to walk: how it is built and where its items are. A menu that a gesture brings up
// (a right click, the context-menu key) is opened by Open each time, as the user opens it.
struct TWalkMenu {
    std::string Name;
    int32_t DropDown = 0; // the toolbar command whose drop-down it is; 0 for other menus
    std::function<QMenu*()> Open;
    std::optional<TWalkPlace> Place; // where the gesture is made; else by the menu's name
};

// An item's caption as the user reads it: no accelerator marks, no hot-key text.
QString Bare(const QAction* item) {
    QString text = item->text().section('\t', 0, 0);
    text.remove('&');
    return text;
}

// Where an item is found again: by its tag when positive (an item that runs a command, walked
// once per menu), else by the captions that lead to it (a generated item: a suggestion, a
// language, a recent document, a dictionary of the user's).
struct TWalkKey {
    int32_t Tag = 0;
    std::vector<QString> Path;
};

std::string PathText(const std::vector<QString>& path) {
    std::string text;
    for (const QString& step : path)
        text += (text.empty() ? "" : " > ") + step.toStdString();
    return text;
}

// The item of a menu tree, and the menus that lead to it, the outermost first (a menu bar is
// not among them: its menus are).
struct TWalkItem {
    QAction* Item = nullptr;
    std::vector<QMenu*> Chain;
};

bool FindWalkItem(QWidget& menu, int32_t tag, std::vector<QMenu*>& chain, TWalkItem& out) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            chain.push_back(sub);
            if (FindWalkItem(*sub, tag, chain, out)) return true;
            chain.pop_back();
        } else if (!action->isSeparator() && MenuItemTag(action) == tag) {
            out = {action, chain};
            return true;
        }
    }
    return false;
}

// Follows the captions, showing each sub-menu on the way so that it fills its generated items.
bool FindWalkItemByPath(QWidget& root, const std::vector<QString>& path, std::vector<QMenu*>& chain,
                        TWalkItem& out) {
    QWidget* menu = &root;
    for (size_t i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && (action->menu() == nullptr) == last &&
                Bare(action) == path[i]) {
                found = action;
                break;
            }
        if (!found) return false;
        if (last) {
            out = {found, chain};
            return true;
        }
        found->menu()->popup(QPoint(10, 10));
        chain.push_back(found->menu());
        menu = found->menu();
    }
    return false;
}

// Every item of the tree once. Sub-menus are shown while they are read, as they fill their
// generated items when they show.
void CollectWalkKeys(QWidget& menu, std::vector<QString>& path, std::vector<TWalkKey>& out) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            sub->popup(QPoint(10, 10));
            path.push_back(Bare(action));
            CollectWalkKeys(*sub, path, out);
            path.pop_back();
            sub->hide();
            continue;
        }
        const int32_t tag = std::max(0, MenuItemTag(action));
        TWalkKey key{tag, path};
        key.Path.push_back(Bare(action));
        const bool known = std::any_of(out.begin(), out.end(), [&](const TWalkKey& k) {
            return tag > 0 ? k.Tag == tag : k.Tag == 0 && k.Path == key.Path;
        });
        if (!known) out.push_back(std::move(key));
    }
}

// The captions of a menu's own items, telling one menu a gesture brings up from another.
std::string MenuSignature(const QMenu& menu) {
    std::string signature = menu.objectName().toStdString() + ":";
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) signature += "|" + Bare(action).toStdString();
    return signature;
}

// Whether a text says that a feature is not there ("... is not available", "... is not part
// of this version ..."): no item may end in one.
bool SaysNotAvailable(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("not available") != std::string::npos ||
           text.find("not part of this version") != std::string::npos;
}

// Such texts that are true for a reason outside the program, each with its reason.
struct TOutsideReason {
    const char* Text;
    const char* Reason;
};
const TOutsideReason OutsideReasons[] = {
    {"the printer is not available", "the walk runs without a printer (CUPS_SERVER leads nowhere)"},
    {"because you do not have a spellchecker installed for it",
     "no dictionary is installed for the language"},
};

bool IsOutsideReason(const std::string& text) {
    return std::any_of(std::begin(OutsideReasons), std::end(OutsideReasons),
                       [&](const TOutsideReason& r) { return text.find(r.Text) != text.npos; });
}

// Widgets whose right click brings up Qt's own editing menu, not one of the program's.
bool HasOwnContextMenu(const QWidget& widget) {
    return widget.contextMenuPolicy() != Qt::NoContextMenu &&
           !qobject_cast<const QLineEdit*>(&widget) &&
           !qobject_cast<const QAbstractSpinBox*>(&widget) &&
           !qobject_cast<const QTextEdit*>(&widget) && !qobject_cast<const QScrollBar*>(&widget);
}

QMenu* ShownPopupMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A right click as the platform delivers it: the press, the release and the context-menu event.
QMenu* RightClick(QWidget& widget, QPoint at) {
    const QPoint global = widget.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    if (QMenu* shown = ShownPopupMenu()) return shown;
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
    if (QMenu* shown = ShownPopupMenu()) return shown;
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(&widget, &context);
    return ShownPopupMenu();
}

class TMenuWalker {
public:
    TMenuWalker(TMainForm& form, TDoc* doc, TRecordingMessageBox& box)
        : form_(form), doc_(doc), manager_(GetCommandManager()), box_(box) {
        for (const TBuiltInResource& resource : BuiltInResources()) {
            if (std::string_view(resource.Type) != "_MENU") continue;
            menus_.push_back({resource.Name, 0, {}, {}});
        }
        for (int32_t id = 1; id < 220000; ++id) {
            const bool dropDown = IsSplitButtonCommand(id) || HasGeneralDropDown(id);
            if (const char* name = DropDownMenuResource(id)) {
                for (TWalkMenu& menu : menus_)
                    if (menu.Name == name) menu.DropDown = id;
            } else if (dropDown && !IsColorDropDownCommand(id)) {
                // A drop-down of generated items only (languages, dates, galleries).
                menus_.push_back({"drop-down of " + std::to_string(id), id, {}, {}});
            }
        }
        dropDown_ = new QMenu(&form_);
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start();
        shownMessage_ = manager_.Environment.ShowStatusMessage;
        manager_.Environment.ShowStatusMessage = [this](const std::string& text) {
            if (running_) messages_.push_back(text);
            if (shownMessage_) shownMessage_(text);
        };
        for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
            savedHandlers_.emplace_back(signal, std::signal(signal, WalkCrashHandler));
    }
    ~TMenuWalker() {
        manager_.Environment.ShowStatusMessage = shownMessage_;
        for (const auto& [signal, handler] : savedHandlers_)
            std::signal(signal, handler);
        WalkCurrentItem = 0;
    }

    // The menus that gestures bring up instead of the menus of the resources: the context-menu
    // key over each kind of content, a right click on the rulers, and every menu a right click
    // anywhere on the status bar or on a page of the Control Board brings up.
    void UseGestureMenus() {
        menus_.clear();
        const std::pair<const char*, TWalkPlace> places[] = {
            {"text", {"bold", 0, 4}},           {"a misspelt word", {"Teh", 1, 0}},
            {"a table", {"five", 1, 0}},        {"a picture", {"A picture ", 10, 1}},
            {"a field", {"1 May 2024", 2, 0}},  {"a link", {"the site", 2, 0}},
            {"a list", {"First bullet", 2, 0}},
        };
        for (const auto& [what, place] : places)
            menus_.push_back({std::string("context menu of ") + what, 0,
                              [this] { return ContextMenuKey(); }, place});
        Prepare(menus_.back()); // the rulers show
        QApplication::processEvents();
        TDocForm* window = doc_ ? TDocAreaHost::FormOf(*doc_) : nullptr;
        if (!window) {
            Faults.push_back("the walk's document has no window");
            return;
        }
        for (const bool vertical : {false, true}) {
            menus_.push_back({vertical ? "vertical ruler" : "ruler",
                              0,
                              [this, vertical] {
                                  TDocForm* form = TDocAreaHost::FormOf(*doc_);
                                  TRulerControl* ruler = vertical ? form->VerRuler : form->Ruler;
                                  if (!ruler || !ruler->isVisible())
                                      return static_cast<QMenu*>(nullptr);
                                  return RightClick(*ruler, ruler->rect().center());
                              },
                              {}});
        }
        SelectWalkPlace(*doc_, WalkPlaceOf(""));
        // The status bar shows the document's sections once the interface is up to date.
        form_.UpdateUI();
        QApplication::processEvents();
        if (TStatusBarWidget* bar = form_.StatusBarWidget()) FindClickMenus("status bar", *bar, {});
        if (!form_.ControlBoard) manager_.Execute(6500);
        QApplication::processEvents();
        if (TControlBoard* board = form_.ControlBoard) {
            for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page) {
                auto select = [this, page] {
                    if (TControlBoard* b = form_.ControlBoard) b->SelectPage(page);
                    QApplication::processEvents();
                };
                select();
                CheckPageTexts(*board, page);
                FindClickMenus("Control Board page " + std::to_string(page), *board, select);
            }
        } else {
            Faults.push_back("the Control Board does not show");
        }
    }

    void WalkAll() {
        for (const TWalkMenu& menu : menus_) {
            std::snprintf(WalkCurrentMenu, sizeof WalkCurrentMenu, "%s", menu.Name.c_str());
            Prepare(menu);
            QWidget* root = Root(menu);
            if (!root) {
                Faults.push_back(menu.Name + ": no menu comes up");
                continue;
            }
            std::vector<TWalkKey> keys;
            std::vector<QString> path;
            CollectWalkKeys(*root, path, keys);
            if (menu.Open) root->hide();
            // Add to Dictionary makes the misspelt word correct for good, Clear Language History
            // empties the menu of the recent languages: they go last, so that their menus still
            // come up for the other items.
            std::stable_partition(keys.begin(), keys.end(), [](const TWalkKey& key) {
                return key.Tag != 816 && key.Tag != 12600;
            });
            for (const TWalkKey& key : keys) {
                WalkItem(menu, key);
                if (lost_) return;
            }
        }
    }

    std::vector<std::string> Faults, Notes;
    std::string Start; // the document as RTF before each item
    int32_t Edits = 0; // items that changed the document
    int32_t Clicked = 0, Greyed = 0, Dialogs = 0;
    const TWalkPlace* Place = nullptr;     // one place for every menu instead of each menu's own
    std::vector<std::string> GestureMenus; // the menus the gestures brought up, by name
    std::vector<std::string> ClickedItems; // by menu and item

private:
    QWidget* Root(const TWalkMenu& menu) {
        if (menu.Open) return menu.Open();
        if (menu.Name == "MAIN") return form_.menuBar();
        if (menu.DropDown != 0) {
            FillToolbarDropDown(*dropDown_, menu.DropDown);
            return dropDown_;
        }
        return form_.GetPopupMenu(menu.Name);
    }

    // The context-menu key with the caret or selection where it stands.
    QMenu* ContextMenuKey() {
        TDocForm* window = TDocAreaHost::FormOf(*doc_);
        if (!window || !window->View()) return nullptr;
        QWidget& view = *window->View();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                view.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&view, &event);
        return ShownPopupMenu();
    }

    // Right clicks over every widget of the tree (along the middle of a wide one): each menu
    // that comes up is walked, once.
    void FindClickMenus(const std::string& where, QWidget& top,
                        const std::function<void()>& prepare) {
        std::vector<QPointer<QWidget>> widgets{&top};
        for (QWidget* child : top.findChildren<QWidget*>())
            widgets.emplace_back(child);
        for (const QPointer<QWidget>& widget : widgets) {
            if (!widget || !widget->isVisible() || !HasOwnContextMenu(*widget)) continue;
            std::vector<QPoint> points{widget->rect().center()};
            if (widget->width() > 3 * widget->height())
                for (int x = 4; x < widget->width(); x += 12)
                    points.emplace_back(x, widget->height() / 2);
            for (const QPoint at : points) {
                if (!widget) break;
                QMenu* shown = RightClick(*widget, at);
                if (!shown) continue;
                // The board's own menu comes up on every page: it is walked once.
                const std::string signature = MenuSignature(*shown);
                const std::string objectName = shown->objectName().toStdString();
                shown->close(); // a menu of a moment deletes itself
                QApplication::processEvents();
                if (std::find(signatures_.begin(), signatures_.end(), signature) !=
                    signatures_.end())
                    continue;
                signatures_.push_back(signature);
                const std::string name =
                    where + " menu " +
                    (objectName.empty() ? std::to_string(signatures_.size()) : objectName);
                GestureMenus.push_back(name);
                QPointer<QWidget> target = widget;
                menus_.push_back({name,
                                  0,
                                  [target, at, prepare]() -> QMenu* {
                                      if (prepare) prepare();
                                      return target ? RightClick(*target, at) : nullptr;
                                  },
                                  {}});
                if (prepare) prepare();
            }
        }
    }

    // A page of the Control Board says nothing of features that are not there.
    void CheckPageTexts(QWidget& board, int32_t page) {
        for (const QLabel* label : board.findChildren<QLabel*>())
            if (label->isVisible() && SaysNotAvailable(label->text().toStdString()))
                Faults.push_back("Control Board page " + std::to_string(page) +
                                 " shows: " + label->text().toStdString());
    }

    std::string Name(const TWalkMenu& menu, const TWalkKey& key) {
        if (key.Tag <= 0) return menu.Name + " \"" + PathText(key.Path) + "\"";
        return menu.Name + " " + std::to_string(key.Tag) + " \"" +
               manager_.GetHint(key.Tag, false, true, false) + "\"";
    }

    // Every item of a menu starts from the same place in the document, and with no word
    // ignored (Ignore All lasts until the ignored words are cleared).
    void Prepare(const TWalkMenu& menu) {
        if (!doc_) return;
        if (manager_.IsEnabled(814)) manager_.Execute(814);
        // What a gesture's menu needs, as an earlier item may have switched it off: spelling
        // as you type with underlined misspellings (the spelling menu), the rulers.
        if (menu.Open)
            for (const int32_t needed : {825, 828, 6060, 6065})
                if (manager_.GetCheckState(needed) != csChecked) manager_.Execute(needed);
        const TWalkPlace& place = menu.Place ? *menu.Place
                                  : Place    ? *Place
                                             : WalkPlaceOf(menu.Name);
        // View | Header and Footer enters header and footer editing, or leaves it.
        if (place.InHeader != (doc_->EditedHeaderFooter != nullptr)) manager_.Execute(7200);
        if (!place.InHeader) SelectWalkPlace(*doc_, place);
        // A recent document that is the walk's own is brought forward, not read again: with
        // changes, opening it again would offer to revert it, and the walk's document would go.
        doc_->SetModified(false);
    }

    void WalkItem(const TWalkMenu& menu, const TWalkKey& key) {
        WalkCurrentItem = key.Tag;
        std::snprintf(WalkCurrentCaption, sizeof WalkCurrentCaption, "%s",
                      PathText(key.Path).c_str());
        // 810 and 811 are the misspelling menus' captions: they never run.
        if (WalkEndingItems.contains(key.Tag) || key.Tag == 810 || key.Tag == 811) return;
        Prepare(menu);
        QApplication::processEvents();
        QWidget* root = Root(menu);
        if (!root) {
            Faults.push_back(Name(menu, key) + ": its menu no longer comes up");
            return;
        }
        auto* popup = qobject_cast<QMenu*>(root);
        TWalkItem found;
        std::vector<QMenu*> chain;
        if (popup) chain.push_back(popup);
        bool present = key.Tag > 0 && FindWalkItem(*root, key.Tag, chain, found);
        if (!present) {
            chain.resize(popup ? 1 : 0);
            present = FindWalkItemByPath(*root, key.Path, chain, found);
        }
        if (!present) {
            Notes.push_back(Name(menu, key) + ": gone from its menu when shown again");
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                (*it)->hide();
            return;
        }
        // Shown as the user opens it: each menu of the way runs its about-to-show update (a
        // menu a gesture brought up is showing already).
        for (QMenu* step : found.Chain)
            if (!(menu.Open && step == popup)) step->popup(QPoint(10, 10));
        const bool visible = found.Item->isVisible(), enabled = found.Item->isEnabled();
        // A greyed sub-menu head keeps its items out of reach: its own reason is checked.
        QAction* greyedHead = nullptr;
        for (QMenu* step : found.Chain)
            if (step != popup && !step->menuAction()->isEnabled() && !greyedHead)
                greyedHead = step->menuAction();
        for (auto it = found.Chain.rbegin(); it != found.Chain.rend(); ++it)
            (*it)->hide();
        if (!visible) return;
        if (greyedHead || !enabled) {
            ++Greyed;
            const int32_t tag = MenuItemTag(greyedHead ? greyedHead : found.Item);
            if (tag > 0) CheckReason(menu, {tag, key.Path});
            return;
        }
        ++Clicked;
        ClickedItems.push_back(Name(menu, key));
        Click(menu, key, found.Item);
    }

    void CheckReason(const TWalkMenu& menu, const TWalkKey& key) {
        const int32_t id = key.Tag;
        if (manager_.IsEnabled(id)) {
            // Its sub-menu's head may be the greyed one, with a reason of its own.
            Faults.push_back(Name(menu, key) + ": greyed in the menu, but the command can run");
            return;
        }
        const uint8_t reason = manager_.UnavailableReason[0];
        const std::string text = manager_.MenuItemStatusText(id);
        if (doc_ && reason == urNoDocument)
            Faults.push_back(Name(menu, key) + ": refused for a missing document: " + text);
        if (text.find("because") == std::string::npos)
            Faults.push_back(Name(menu, key) + ": greyed without a reason: " + text);
    }

    void Click(const TWalkMenu& menu, const TWalkKey& key, QAction* item) {
        std::vector<QPointer<QWidget>> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) shown.emplace_back(window);
        messages_.clear();
        const size_t asked = Box().Asked.size();
        running_ = true;
        watchdog_.Begin();
        item->trigger();
        QApplication::processEvents();
        watchdog_.End();
        running_ = false;
        for (const std::string& message : messages_)
            if (SaysNotAvailable(message) && !IsOutsideReason(message))
                Faults.push_back(Name(menu, key) + ": ran, then said: " + message);
        for (size_t i = asked; i < Box().Asked.size(); ++i) {
            const std::string& text = Box().Asked[i].Text;
            if (SaysNotAvailable(text) && !IsOutsideReason(text))
                Faults.push_back(Name(menu, key) + ": ran, then said: " + text);
            Notes.push_back(Name(menu, key) + " asked: " + text.substr(0, 160));
        }
        CloseNewWindows(menu, key, shown);
        KeepTheDocuments(menu, key);
        if (doc_ && !lost_) UndoAll(menu, key);
    }

    // Each item's changes are taken back with Undo All, as the user chooses it, and the
    // document must be as it was before the item.
    void UndoAll(const TWalkMenu& menu, const TWalkKey& key) {
        if (WalkDocumentRtf(*doc_) != Start) ++Edits;
        if (doc_->CanUndo()) manager_.Execute(3880);
        QApplication::processEvents();
        const std::string now = WalkDocumentRtf(*doc_);
        if (now == Start) return;
        Faults.push_back(Name(menu, key) + ": the document is not as it was after Undo All" +
                         (doc_->CanUndo() ? " (Undo All left something to undo)" : ""));
        Start = now; // the next items are compared with what this one left
    }

    // Dialogs that are not modal (tool windows) and came up with the item.
    void CloseNewWindows(const TWalkMenu& menu, const TWalkKey& key,
                         const std::vector<QPointer<QWidget>>& shown) {
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows.emplace_back(window);
        for (const QPointer<QWidget>& alive : windows) {
            // Dialogs and tool windows; the command bars that follow the selection stay.
            if (!alive || !alive->isVisible() || !qobject_cast<QDialog*>(alive)) continue;
            if (std::find(shown.begin(), shown.end(), alive) != shown.end()) continue;
            PressEscape(alive);
            QApplication::processEvents();
            if (alive && alive->isVisible()) {
                Faults.push_back(Name(menu, key) + ": the window \"" +
                                 alive->windowTitle().toStdString() + "\" stays after Esc");
                alive->close();
                QApplication::processEvents();
            }
        }
    }

    // The walk goes on in the document it began with: documents an item opened or made are
    // closed (the Davevu Vode's window too), and the walk's document is made active again.
    void KeepTheDocuments(const TWalkMenu& menu, const TWalkKey& key) {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        if (!dispatcher) {
            Faults.push_back(Name(menu, key) + ": the program closed");
            lost_ = true;
            return;
        }
        if (doc_ && !dispatcher->HasDocument(doc_)) {
            Faults.push_back(Name(menu, key) + ": closed the walk's document");
            lost_ = true;
            return;
        }
        for (int32_t i = dispatcher->DocumentCount() - 1; i >= 0; --i) {
            TDoc* other = dispatcher->GetDocument(i);
            if (other && other != doc_) dispatcher->CloseDocument(other, true);
        }
        if (doc_ && GetActiveDocument() != doc_) dispatcher->WindowHost().ActivateWindow(*doc_);
        QApplication::processEvents();
    }

    TRecordingMessageBox& Box() { return box_; }

    // A modal window is answered with Esc, a menu an item pops up is closed. (The walk's
    // own menus show and hide again without the event loop running between.)
    void Poll() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal != lastModal_) {
            lastModal_ = modal;
            tries_ = 0;
            ++Dialogs;
        }
        if (++tries_ > 200) { // a second of Esc presses
            Faults.push_back(std::to_string(WalkCurrentItem) + ": the window \"" +
                             modal->windowTitle().toStdString() + "\" does not close with Esc");
            if (auto* form = dynamic_cast<TForm*>(modal)) form->SetModalResult(mrCancel);
            modal->hide();
            tries_ = 0;
            return;
        }
        PressEscape(modal, tries_ % 2 == 0);
    }

    TMainForm& form_;
    TDoc* doc_;
    TCommandManager& manager_;
    TRecordingMessageBox& box_;
    std::vector<TWalkMenu> menus_;
    std::vector<std::string> signatures_;
    QMenu* dropDown_ = nullptr;
    QTimer poll_;
    QPointer<QWidget> lastModal_;
    int tries_ = 0;
    bool running_ = false, lost_ = false;
    std::vector<std::string> messages_;
    std::function<void(const std::string&)> shownMessage_;
    std::vector<std::pair<int, void (*)(int)>> savedHandlers_;
    TWalkWatchdog watchdog_;
};

// The whole program on a copy of the walk's document, with the outside programs it starts
// (the browser, the mail program, the desktop databases) stood in for by scripts that only
// note their call, and no printer to reach.
class MenuWalkTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        Bin = Home.Root + "bin/";
        std::filesystem::create_directories(Bin);
        for (const char* program :
             {"xdg-open", "xdg-email", "update-mime-database", "update-desktop-database"}) {
            const std::string script = Bin + program;
            std::ofstream(script) << "#!/bin/sh\necho \"$0 $*\" >> \"" << Bin << "calls\"\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        SavedPath = path ? path : "";
        setenv("PATH", (Bin + ":" + SavedPath).c_str(), 1);
        const char* cups = std::getenv("CUPS_SERVER");
        SavedCups = cups ? cups : "";
        setenv("CUPS_SERVER", (Home.Root + "no-cups.sock").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", SavedPath.c_str(), 1);
        if (SavedCups.empty())
            unsetenv("CUPS_SERVER");
        else
            setenv("CUPS_SERVER", SavedCups.c_str(), 1);
        TInProcessProgramTest::TearDown();
    }

    // Walks every menu in the running program (with `gestures`, the menus that gestures bring
    // up instead); with a document, checks it after Undo All.
    void Walk(bool withDocument, const TWalkPlace* place = nullptr, bool gestures = false) {
        bool ran = false;
        int32_t edits = 0;
        std::string before, after;
        std::vector<std::string> faults, notes;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            StartupFlag = false; // as once the first-run question is answered
            TDoc* doc = GetActiveDocument();
            if (withDocument) {
                ASSERT_NE(doc, nullptr);
                before = WalkDocumentRtf(*doc);
            } else if (doc) {
                // the blank document of a start without files
                GetDocDispatcher()->CloseDocument(doc, true);
                doc = nullptr;
                QApplication::processEvents();
                ASSERT_EQ(GetActiveDocument(), nullptr);
            }
            {
                TMenuWalker walker(form, doc, Box);
                walker.Start = before;
                walker.Place = place;
                if (gestures) walker.UseGestureMenus();
                walker.WalkAll();
                edits = walker.Edits;
                faults = walker.Faults;
                notes = walker.Notes;
                GestureMenus = walker.GestureMenus;
                Clicked = walker.ClickedItems;
                std::printf("menu walk: %d items clicked (%d changed the document, %d modal "
                            "windows closed with Esc), %d greyed\n",
                            walker.Clicked, walker.Edits, walker.Dialogs, walker.Greyed);
            }
            if (withDocument && GetDocDispatcher() && GetDocDispatcher()->HasDocument(doc)) {
                // Undo All once more, as the user chooses it: nothing is left to undo.
                if (doc->CanUndo()) GetCommandManager().Execute(3880);
                EXPECT_FALSE(doc->CanUndo());
                after = WalkDocumentRtf(*doc);
                doc->SetModified(false); // nothing is asked at the close
            }
            if (TDocDispatcher* dispatcher = GetDocDispatcher())
                for (int32_t i = dispatcher->DocumentCount() - 1; i >= 0; --i)
                    if (TDoc* open = dispatcher->GetDocument(i)) open->SetModified(false);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        SavedOptions = Options();
        // The managers the program's main installs before it runs.
        InstallAutocorrectOptionFlags();
        InstallClipboardManager();
        InstallToolbarManager();
        // Without "-dss": start-up writes the templates into the scratch home as it does for
        // a user.
        std::vector<std::string> args;
        if (withDocument) args.push_back(File);
        EXPECT_EQ(Run(args), 0);
        // The walk leaves modes on (the Format Brush, say) and options changed, as a user
        // might before closing; the next program of this process starts as a new one would.
        GetCommandManager().MainFormMode = mmNormal;
        Options() = SavedOptions;
        EXPECT_TRUE(ran);
        // Help and the web pages went to the stand-in of the desktop's opener.
        EXPECT_NE(ReadWholeFile(Bin + "calls").find("xdg-open"), std::string::npos);
        std::string all;
        for (const std::string& fault : faults)
            all += fault + "\n";
        EXPECT_TRUE(faults.empty()) << all;
        if (std::getenv("VELMORAN_WALK_NOTES")) {
            for (const std::string& note : notes)
                std::printf("note: %s\n", note.c_str());
            for (const std::string& name : Clicked)
                std::printf("clicked: %s\n", name.c_str());
        }
        if (withDocument) {
            // Many items edit the document: the comparisons after Undo All are not empty.
            EXPECT_GT(edits, 20);
            EXPECT_EQ(after, before);
        }
    }

    std::string Bin, SavedPath, SavedCups;
    TOptions SavedOptions;
    std::vector<std::string> GestureMenus, Clicked;
};

TEST_F(MenuWalkTest, EveryItemOfEveryMenuRunsOrSaysWhyNotWithADocumentOpen) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    Walk(true);
}

// Inside a footnote's text, where many commands of the main text do not apply.
TEST_F(MenuWalkTest, EveryItemOfEveryMenuRunsOrSaysWhyNotInAFootnote) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    const TWalkPlace footnote{"A footnote.", 2, 0};
    Walk(true, &footnote);
}

TEST_F(MenuWalkTest, EveryItemOfEveryMenuRunsOrSaysWhyNotOverTheWholeText) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    const TWalkPlace all{nullptr, 0, 0};
    Walk(true, &all);
}

// In header and footer editing, entered again before each item that left it.
TEST_F(MenuWalkTest, EveryItemOfEveryMenuRunsOrSaysWhyNotInAHeader) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    const TWalkPlace header{nullptr, 0, 0, true};
    Walk(true, &header);
}

TEST_F(MenuWalkTest, EveryItemOfEveryMenuRunsOrSaysWhyNotWithNoDocument) {
    PrepareProgram("unused.txt", "");
    Walk(false);
}

// The menus of the context-menu key over the text, a misspelt word, a table, a picture, a
// field, a link and a list, of a right click on the rulers, and every menu a right click on
// the status bar or a page of the Control Board brings up, with their generated items.
TEST_F(MenuWalkTest, EveryItemOfEveryMenuAGestureBringsUpRunsOrSaysWhyNot) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    Walk(true, nullptr, true);
    auto any = [](const std::vector<std::string>& names, std::string_view part) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return name.find(part) != name.npos; });
    };
    EXPECT_TRUE(any(GestureMenus, "status bar menu")) << "the status bar's own menu";
    EXPECT_TRUE(any(GestureMenus, "Control Board page")) << "the board's menus";
    // The spelling menu's generated items ran: a suggestion and a language for the word.
    EXPECT_TRUE(any(Clicked, "context menu of a misspelt word \"The\""));
    EXPECT_TRUE(any(Clicked, "context menu of a misspelt word \"Language > "));
}

// A message box that answers the questions of closing by their text and records them all.
class TClosingAnswers : public TRecordingMessageBox {
public:
    uint16_t Run(const TMessageDlgInfo& request) override {
        Asked.push_back(request);
        if (request.Text.find("Save changes?") != std::string::npos) return SaveAnswer;
        if (request.Text.find("Are you sure") != std::string::npos) return mrYes;
        return ButtonResult(request.DefaultButton == 255 ? MessageDefaultButton(request.Buttons)
                                                         : request.DefaultButton);
    }
    uint16_t SaveAnswer = mrNo;
};

// Close, Close All, Exit and Factory Settings, which the walk leaves out, each chosen from the
// main menu with the document changed and their questions answered: No to saving closes the
// document (and for Exit the program); Factory Settings switches after "Are you sure", and
// Cancel to saving keeps the program, and so its restart, from going ahead.
TEST_F(MenuWalkTest, TheItemsThatCloseRunAndAnswerTheirQuestions) {
    PrepareProgram("walk.rtf", ReadWholeFile(VELMORAN_TEST_DATA "/shell/menu-walk.rtf"));
    struct TCase {
        int32_t Id;
        uint16_t SaveAnswer;
    };
    for (const TCase c :
         {TCase{140, mrNo}, TCase{160, mrNo}, TCase{647, mrCancel}, TCase{360, mrNo}}) {
        SCOPED_TRACE(c.Id);
        TClosingAnswers answers;
        answers.SaveAnswer = c.SaveAnswer;
        SetMessageBoxService(&answers);
        bool enabled = false, programLeft = false;
        int32_t documentsLeft = -1;
        std::string restart;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            StartupFlag = false;
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            doc->SetModified(true);
            std::vector<QMenu*> chain;
            TWalkItem found;
            ASSERT_TRUE(FindWalkItem(*form.menuBar(), c.Id, chain, found));
            for (QMenu* step : found.Chain)
                step->popup(QPoint(10, 10));
            enabled = found.Item->isEnabled();
            for (auto it = found.Chain.rbegin(); it != found.Chain.rend(); ++it)
                (*it)->hide();
            QPointer<QAction> item = found.Item;
            QPointer<TMainForm> window = &form;
            auto* switcher = new QTimer(&form);
            switcher->setInterval(0);
            QObject::connect(switcher, &QTimer::timeout, [switcher] {
                auto* dialog = dynamic_cast<TFactSettingsForm*>(QApplication::activeModalWidget());
                if (!dialog) return;
                switcher->stop();
                dialog->SwitchBtn->click();
            });
            switcher->start();
            QTimer::singleShot(0, &form, [item, window, &documentsLeft, &programLeft, &restart] {
                if (item) item->trigger();
                QApplication::processEvents();
                // This process is no program to start again.
                restart = PendingProgram;
                PendingProgram.clear();
                programLeft = !window || !window->isVisible();
                if (TDocDispatcher* dispatcher = GetDocDispatcher())
                    documentsLeft = dispatcher->DocumentCount();
                if (window && window->isVisible()) {
                    if (TDocDispatcher* dispatcher = GetDocDispatcher())
                        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                            dispatcher->GetDocument(i)->SetModified(false);
                    window->close();
                }
            });
        };
        EXPECT_EQ(Run({File}), 0);
        SetMessageBoxService(&Box);
        EXPECT_TRUE(enabled);
        for (const TMessageDlgInfo& asked : answers.Asked)
            EXPECT_FALSE(SaysNotAvailable(asked.Text) && !IsOutsideReason(asked.Text))
                << asked.Text;
        EXPECT_TRUE(std::any_of(answers.Asked.begin(), answers.Asked.end(), [](const auto& a) {
            return a.Text.find("Save changes?") != std::string::npos;
        }));
        EXPECT_TRUE(restart.empty()) << "no restart after Cancel";
        if (c.Id == 360) {
            EXPECT_TRUE(programLeft);
        } else {
            EXPECT_FALSE(programLeft);
            EXPECT_EQ(documentsLeft, c.Id == 647 ? 1 : 0);
        }
    }
}

// Closing the program while the AutoCorrect prompt waits for an answer ends the pass: its
// change is taken back before the document is saved, and the next start runs AutoCorrect
// again (a pass left behind would outlive its document).
TEST_F(MenuWalkTest, QuittingWhileTheAutoCorrectPromptWaitsEndsThePass) {
    PrepareProgram("typo.txt", "teh adn teh\r\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        bool prompted = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ASSERT_TRUE(GetCommandManager().Execute(AutoCorrectNowCommand));
            for (int i = 0; i < 1000 && !prompted; ++i) {
                QApplication::processEvents();
                const TAutocorrectForm* prompt = RunningAutocorrectPrompt();
                prompted = prompt && prompt->isVisible();
            }
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        EXPECT_EQ(Run({"-dss", File}), 0);
        EXPECT_TRUE(prompted);
        EXPECT_EQ(ReadWholeFile(File).substr(0, 11), "teh adn teh");
    }
}

} // namespace
} // namespace vel
