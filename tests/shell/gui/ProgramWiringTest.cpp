// The program's start-up supplies every hook through which a part reaches the parts above it:
// each slot of the environment and services structs, each virtual service with a default, and
// each process-wide hook slot. A hook left empty fails silently (its caller takes the answer
// of a program without that part), so this test names every one the real start-up leaves at
// its default, unless it is on the list of hooks Linux has nothing for.

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/gui/DocBar.h"
#include "docwindow/gui/DocMapControl.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "panels/gui/BookmarkPanel.h"
#include "panels/gui/ClipLibPanel.h"
#include "panels/gui/FormatPalManager.h"
#include "panels/gui/ListManager.h"
#include "panels/gui/RevealPanel.h"
#include "panels/gui/SectionPanel.h"
#include "panels/gui/SelPanel.h"
#include "panels/gui/StylePanel.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/HotKeys.h"
#include "shell/MenuBinding.h"
#include "shell/ShellManagers.h"
#include "shell/StatusBar.h"
#include "shell/gui/CommandMenus.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/HotKeyFilter.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "shell/gui/StatusBarWidget.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/gui/Forms.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace vel {
namespace {

using namespace vel::test;

// Hooks that stay empty for good, each with its reason: Linux has nothing they could do.
const std::map<std::string, std::string> NoLinuxCounterpart = {
    {"TShellServices::HookFormMessage",
     "answers WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR, messages that other programs send to a "
     "window; Qt windows receive no such messages (the four commands come as keys)"},
};

// The shell services' own answers, with the one they leave to every implementation.
class TShellServicesDefaults final : public TShellServices {
public:
    bool IsChordPrefix(int32_t) override { return false; }
};

// The code a virtual call of `function` on `object` reaches, read from the object's virtual
// table as the Itanium C++ ABI lays them out (GCC and Clang on Linux): a pointer to a virtual
// member function holds 1 + the function's offset in the table.
template <class C, class F> const void* VirtualTarget(const C& object, F C::*function) {
    struct {
        uintptr_t Pointer;
        ptrdiff_t Adjust;
    } member;
    static_assert(sizeof member == sizeof function);
    std::memcpy(&member, &function, sizeof member);
    if ((member.Pointer & 1) == 0) return reinterpret_cast<const void*>(member.Pointer);
    const char* self = reinterpret_cast<const char*>(&object) + member.Adjust;
    const char* table = *reinterpret_cast<const char* const*>(self);
    return *reinterpret_cast<const void* const*>(table + member.Pointer - 1);
}

// The services of `installed` that still run the class's own default. TDefaults overrides
// only what the class leaves pure.
template <class TDefaults = void, class C>
void CollectDefaults(const char* name, const C& installed, std::vector<std::string>& out) {
    using TMade = std::conditional_t<std::is_void_v<TDefaults>, C, TDefaults>;
    const TMade made;
    const C& defaults = made;
    ForEachService(installed, [&](const char* function, auto member) {
        if (VirtualTarget(installed, member) == VirtualTarget(defaults, member))
            out.push_back(std::string(name) + "::" + function);
    });
}

template <class T> void CollectEmpty(const char* name, T& hooks, std::vector<std::string>& out) {
    ForEachHook(hooks, std::string(name) + ".", [&](const std::string& slot, bool supplied) {
        if (!supplied) out.push_back(slot);
    });
}

// The services every page of that kind was made with.
template <class TPage>
void CollectPageServices(const char* name, const QWidget& board, std::vector<std::string>& out) {
    // The pages' classes carry no meta-object of their own: the cast tells them apart.
    for (const QWidget* widget : board.findChildren<const QWidget*>())
        if (const auto* page = dynamic_cast<const TPage*>(widget)) {
            auto services = page->Services();
            CollectEmpty(name, services, out);
        }
}

// Every page of the Control Board, made as the program makes them when they are shown.
void CollectBoardPages(TMainForm& form, std::vector<std::string>& out) {
    form.UpdateUI();
    TControlBoard* board = form.ControlBoard;
    if (!board) {
        out.push_back("TControlBoard");
        return;
    }
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page)
        board->SelectPage(page);
    CollectPageServices<TBoardListBox>("TBoardListServices", *board, out);
    CollectPageServices<TClipLibPanel>("TClipPageServices", *board, out);
    CollectPageServices<TFormatPalManager>("TFormatPalPageServices", *board, out);
    CollectPageServices<TListManager>("TListPageServices", *board, out);
    CollectPageServices<TRevealPanel>("TRevealPanelServices", *board, out);
    CollectPageServices<TSectionPanel>("TSectionPageServices", *board, out);
    CollectPageServices<TSelPanel>("TSelPageServices", *board, out);
    CollectPageServices<TStylePanel>("TStylePageServices", *board, out);
    CollectPageServices<TDocMap>("TDocMapServices", *board, out);
}

// Every hook the running program has left empty or at its default.
std::vector<std::string> UnsuppliedHooks(TMainForm& form) {
    std::vector<std::string> out;
    ForEachHookSlot([&](const std::string& slot, bool supplied) {
        if (!supplied) out.push_back(slot);
    });
    CollectEmpty("TIdleEnvironment", form.Background().Idle.Environment(), out);
    CollectEmpty("TTimerEnvironment", form.Background().Timers.Environment(), out);
    CollectEmpty("TShellManagers", ShellManagers(), out);
    CollectEmpty("TCommandEnvironment", GetCommandManager().Environment, out);
    if (THotKeyManager* keys = GetHotKeyManager())
        CollectEmpty("THotKeyEnvironment", keys->Environment, out);
    else
        out.push_back("InstallHotKeyManager");
    if (TEnablingRules* rules = EnablingRules())
        CollectEmpty("TEnablingEnvironment", rules->Environment, out);
    else
        out.push_back("InstallEnablingRules");
    if (auto* shell = dynamic_cast<TCommandShellServices*>(&ShellServices()))
        CollectEmpty("TMenuEnvironment", shell->Binder().Environment, out);
    else
        out.push_back("TMenuEnvironment");
    if (TStatusBarWidget* bar = form.StatusBarWidget())
        CollectEmpty("TStatusBarActions", bar->Actions, out);
    if (TDocBar* bar = form.DocumentBar()) CollectEmpty("TDocBarHost", bar->Host, out);
    CollectBoardPages(form, out);
    CollectDefaults<TShellServicesDefaults>("TShellServices", ShellServices(), out);
    CollectDefaults<TWindowlessFormServices>("TDocFormServices", DocFormServices(), out);
    // The operations whose commands live above the engine.
    for (int32_t type = 0; type < OPERATION_TYPE_COUNT; ++type)
        if (!IsOperationBuilt(static_cast<uint8_t>(type)))
            out.push_back("SetOperationCommand(" + std::to_string(type) + ")");
    return out;
}

class ProgramWiringTest : public TInProcessProgramTest {
protected:
    void SetUp() override { PrepareProgram("wiring.txt", "A document.\r\n"); }
};

TEST_F(ProgramWiringTest, StartUpSuppliesEveryHookOfTheProgram) {
    std::vector<std::string> unsupplied;
    bool ran = false;
    const bool boardShown = Options().View.ControlBoard;
    Options().View.ControlBoard = true;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        unsupplied = UnsuppliedHooks(form);
        // The first run's offer of Quick Personalization would open its wizard.
        ShellManagers().QuickPersonalization = nullptr;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    {
        // Only what start-up supplies counts: the slots other tests filled are emptied, and
        // the program's main installs its parts as it does before it runs.
        THookSlotsEmptied emptied;
        const TOperationCommand clipBank = SetOperationCommand(otPasteClipBank, nullptr);
        SetUpWindowFoundation();
        const QList<THotKeyFilter*> before =
            qApp->findChildren<THotKeyFilter*>(Qt::FindDirectChildrenOnly);
        InstallProgramServices(*qApp);
        SetMessageBoxService(&Box); // answers for the user, in place of the window's boxes
        EXPECT_EQ(Run({"-dss", File}), 0);
        for (THotKeyFilter* filter : qApp->findChildren<THotKeyFilter*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(filter)) delete filter;
        if (!IsOperationBuilt(otPasteClipBank)) SetOperationCommand(otPasteClipBank, clipBank);
    }
    Options().View.ControlBoard = boardShown;
    ASSERT_TRUE(ran);

    std::string missing;
    for (const std::string& hook : std::set<std::string>(unsupplied.begin(), unsupplied.end()))
        if (!NoLinuxCounterpart.contains(hook)) missing += "  " + hook + "\n";
    EXPECT_TRUE(missing.empty()) << "Left at their defaults by the program's start-up:\n"
                                 << missing;
    // A hook on the list that start-up now supplies leaves the list.
    for (const auto& [hook, reason] : NoLinuxCounterpart)
        EXPECT_NE(std::find(unsupplied.begin(), unsupplied.end(), hook), unsupplied.end())
            << hook << " is supplied now; it no longer belongs on the list (" << reason << ")";
}

} // namespace
} // namespace vel
