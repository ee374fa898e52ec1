// The walk through every menu: each item of every menu resource (the main menu, the context
// menus, the toolbar drop-downs) is shown as its menu shows it and clicked, once with a varied
// document open and once with none. A greyed item must say truly why; a dialog that opens is
// closed with Esc; no item may crash or hang; and after Undo All the document is as it was.

#include "core/Settings.h"
#include "dialogs/gui/AutocorrectForm.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/SaveContext.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/WaitingCommands.h"
#include "shell/gui/AutoCorrectCommands.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/Resources.h"
#include "ui/gui/Forms.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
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

// Items that end the program or close the last document window: the walk leaves them out.
// Factory Settings closes the program to start it again with other settings.
const std::set<int32_t> WalkEndingItems = {140, 160, 360, 647};

// An item that does not return in this time fails the walk with its id.
constexpr auto WalkItemLimit = std::chrono::seconds(10);

// The id of the item being clicked, for the crash and hang reports (read from a signal
// handler and from the watchdog's thread).
volatile sig_atomic_t WalkCurrentItem = 0;
char WalkCurrentMenu[64] = "";

void WriteWalkReport(const char* what) {
    char line[200];
    const int n = std::snprintf(line, sizeof line, "\nmenu walk: item %d of %s %s\n",
                                static_cast<int>(WalkCurrentItem), WalkCurrentMenu, what);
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

// One menu to walk: how it is built and where its items are.
struct TWalkMenu {
    std::string Name;
    int32_t DropDown = 0; // the toolbar command whose drop-down it is; 0 for other menus
};

// The item of a menu tree with its tag, and the menus that lead to it, the outermost first
// (a menu bar is not among them: its menus are).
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

void CollectWalkTags(QWidget& menu, std::vector<int32_t>& out) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            CollectWalkTags(*sub, out);
        else if (!action->isSeparator() && MenuItemTag(action) > 0 &&
                 std::find(out.begin(), out.end(), MenuItemTag(action)) == out.end())
            out.push_back(MenuItemTag(action));
    }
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

class TMenuWalker {
public:
    TMenuWalker(TMainForm& form, TDoc* doc, TRecordingMessageBox& box)
        : form_(form), doc_(doc), manager_(GetCommandManager()), box_(box) {
        for (const TBuiltInResource& resource : BuiltInResources()) {
            if (std::string_view(resource.Type) != "_MENU") continue;
            menus_.push_back({resource.Name, 0});
        }
        for (int32_t id = 1; id < 220000; ++id)
            if (const char* name = DropDownMenuResource(id))
                for (TWalkMenu& menu : menus_)
                    if (menu.Name == name) menu.DropDown = id;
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

    void WalkAll() {
        for (const TWalkMenu& menu : menus_) {
            std::snprintf(WalkCurrentMenu, sizeof WalkCurrentMenu, "%s", menu.Name.c_str());
            std::vector<int32_t> tags;
            CollectWalkTags(Root(menu), tags);
            for (int32_t tag : tags) {
                WalkItem(menu, tag);
                if (lost_) return;
            }
        }
    }

    std::vector<std::string> Faults, Notes;
    std::string Start; // the document as RTF before each item
    int32_t Edits = 0; // items that changed the document
    int32_t Clicked = 0, Greyed = 0, Dialogs = 0;
    const TWalkPlace* Place = nullptr; // one place for every menu instead of each menu's own

private:
    QWidget& Root(const TWalkMenu& menu) {
        if (menu.Name == "MAIN") return *form_.menuBar();
        if (menu.DropDown != 0) {
            FillToolbarDropDown(*dropDown_, menu.DropDown);
            return *dropDown_;
        }
        return *form_.GetPopupMenu(menu.Name);
    }

    std::string Name(const TWalkMenu& menu, int32_t id) {
        return menu.Name + " " + std::to_string(id) + " \"" +
               manager_.GetHint(id, false, true, false) + "\"";
    }

    void WalkItem(const TWalkMenu& menu, int32_t id) {
        WalkCurrentItem = id;
        // 810 and 811 are the misspelling menus' captions: they never run.
        if (WalkEndingItems.contains(id) || id == 810 || id == 811) return;
        // Every item of a menu starts from the same place in the document.
        if (doc_) {
            const TWalkPlace& place = Place ? *Place : WalkPlaceOf(menu.Name);
            // View | Header and Footer enters header and footer editing, or leaves it.
            if (place.InHeader != (doc_->EditedHeaderFooter != nullptr)) manager_.Execute(7200);
            if (!place.InHeader) SelectWalkPlace(*doc_, place);
        }
        QApplication::processEvents();
        QWidget& root = Root(menu);
        TWalkItem found;
        std::vector<QMenu*> chain;
        if (auto* popup = qobject_cast<QMenu*>(&root)) chain.push_back(popup);
        if (!FindWalkItem(root, id, chain, found)) {
            Notes.push_back(Name(menu, id) + ": gone from its menu when shown again");
            return;
        }
        // Shown as the user opens it: each menu of the way runs its about-to-show update.
        for (QMenu* step : found.Chain)
            step->popup(QPoint(10, 10));
        const bool visible = found.Item->isVisible(), enabled = found.Item->isEnabled();
        for (auto it = found.Chain.rbegin(); it != found.Chain.rend(); ++it)
            (*it)->hide();
        if (!visible) return;
        if (!enabled) {
            ++Greyed;
            CheckReason(menu, id);
            return;
        }
        ++Clicked;
        Click(menu, id, found.Item);
    }

    void CheckReason(const TWalkMenu& menu, int32_t id) {
        if (manager_.IsEnabled(id)) {
            Faults.push_back(Name(menu, id) + ": greyed in the menu, but the command can run");
            return;
        }
        const uint8_t reason = manager_.UnavailableReason[0];
        const std::string text = manager_.MenuItemStatusText(id);
        if (reason == urNotBuiltYet && !IsWaitingCommand(id))
            Faults.push_back(Name(menu, id) + ": says it is not part of this version");
        if (doc_ && reason == urNoDocument)
            Faults.push_back(Name(menu, id) + ": refused for a missing document: " + text);
        if (text.find("because") == std::string::npos)
            Faults.push_back(Name(menu, id) + ": greyed without a reason: " + text);
    }

    void Click(const TWalkMenu& menu, int32_t id, QAction* item) {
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
            if (message.find("not part of this version") != std::string::npos)
                Faults.push_back(Name(menu, id) + ": ran, then said: " + message);
        for (size_t i = asked; i < Box().Asked.size(); ++i) {
            const std::string& text = Box().Asked[i].Text;
            if (text.find("not part of this version") != std::string::npos)
                Faults.push_back(Name(menu, id) + ": ran, then said: " + text);
            Notes.push_back(Name(menu, id) + " asked: " + text.substr(0, 160));
        }
        CloseNewWindows(menu, id, shown);
        KeepTheDocuments(menu, id);
        if (doc_ && !lost_) UndoAll(menu, id);
    }

    // Each item's changes are taken back with Undo All, as the user chooses it, and the
    // document must be as it was before the item.
    void UndoAll(const TWalkMenu& menu, int32_t id) {
        if (WalkDocumentRtf(*doc_) != Start) ++Edits;
        if (doc_->CanUndo()) manager_.Execute(3880);
        QApplication::processEvents();
        const std::string now = WalkDocumentRtf(*doc_);
        if (now == Start) return;
        Faults.push_back(Name(menu, id) + ": the document is not as it was after Undo All" +
                         (doc_->CanUndo() ? " (Undo All left something to undo)" : ""));
        Start = now; // the next items are compared with what this one left
    }

    // Dialogs that are not modal (tool windows) and came up with the item.
    void CloseNewWindows(const TWalkMenu& menu, int32_t id,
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
                Faults.push_back(Name(menu, id) + ": the window \"" +
                                 alive->windowTitle().toStdString() + "\" stays after Esc");
                alive->close();
                QApplication::processEvents();
            }
        }
    }

    // The walk goes on in the document it began with: documents an item opened or made are
    // closed (the Davevu Vode's window too), and the walk's document is made active again.
    void KeepTheDocuments(const TWalkMenu& menu, int32_t id) {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        if (!dispatcher) {
            Faults.push_back(Name(menu, id) + ": the program closed");
            lost_ = true;
            return;
        }
        if (doc_ && !dispatcher->HasDocument(doc_)) {
            Faults.push_back(Name(menu, id) + ": closed the walk's document");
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

    // Walks every menu in the running program; with a document, checks it after Undo All.
    void Walk(bool withDocument, const TWalkPlace* place = nullptr) {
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
                walker.WalkAll();
                edits = walker.Edits;
                faults = walker.Faults;
                notes = walker.Notes;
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
        if (std::getenv("VELMORAN_WALK_NOTES"))
            for (const std::string& note : notes)
                std::printf("note: %s\n", note.c_str());
        if (withDocument) {
            // Many items edit the document: the comparisons after Undo All are not empty.
            EXPECT_GT(edits, 20);
            EXPECT_EQ(after, before);
        }
    }

    std::string Bin, SavedPath, SavedCups;
    TOptions SavedOptions;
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
