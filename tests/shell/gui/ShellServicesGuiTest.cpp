// What the window foundation asks of the program's command services, on real widgets: the
// keyboard dialogs' key box takes a two-stroke hot key whose first stroke the hot-key manager
// lists, and the spelling menu names the language that has no spellchecker.

#include "shell/gui/CommandMenus.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "language/SpellcheckManager.h"
#include "shell/Command.h"
#include "shell/HotKeys.h"
#include "shell/SpellingTools.h"
#include "tests/engine/EditFixture.h"
#include "ui/gui/HotKeyControl.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>

namespace vel::test {
namespace {

class ShellServicesGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetShellServices(&services);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetShellServices(nullptr);
        EditTest::TearDown();
    }
    TCommandManager manager;
    TCommandShellServices services{manager};
};

TEST_F(ShellServicesGuiTest, TheKeyBoxTakesATwoStrokeHotKey) {
    InstallHotKeyManager();
    const THotKeyManager* keys = GetHotKeyManager();
    ASSERT_NE(keys, nullptr);
    ASSERT_FALSE(keys->DefaultKeys.empty());
    const int32_t first = keys->DefaultKeys.front(); // Ctrl+K starts the zoom keys
    ASSERT_TRUE(keys->IsChordPrefix(first));
    const auto key = static_cast<uint8_t>(first >> 8), modifiers = static_cast<uint8_t>(first);

    THotKey box;
    box.KeyDown(key, modifiers, {});
    EXPECT_EQ(box.ChordStarted, 1) << "the first stroke waits for the second";
    EXPECT_TRUE(box.text().endsWith(", ")) << box.text().toStdString();
    box.KeyDown('Z', 0, "z");
    EXPECT_EQ(box.HotKey, first | 'Z' << 16);
}

TEST_F(ShellServicesGuiTest, TheSpellingMenuNamesTheLanguageWithoutASpellchecker) {
    constexpr int32_t kFrench = 0x040C;
    // A spellcheck folder without any dictionary: no language has a spellchecker.
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / "shell-services" / std::to_string(getpid());
    std::filesystem::create_directories(folder / "user");
    std::filesystem::create_directories(folder / "system");
    TSpellcheckManager checkers((folder / "user").string() + "/",
                                (folder / "system").string() + "/");
    TSpellingTools tools(&checkers);
    SetSpellingMenuSource(&tools);
    Para(In(Times()).Attr(cfLanguage, kFrench).Text("bonjour").ParMark());
    doc.SetCaret(0, 2);
    ASSERT_TRUE(tools.CheckWordAtCaret(doc).NoChecker); // as the menu is chosen

    QMenu menu;
    AppendMenuEntries(menu, {{"< no spellchecker for %s >", 811, {}}});
    services.BindMenu(menu);
    services.UpdateMenu(menu);
    QAction* item = FindMenuItemByCommand(menu, 811);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(),
              "< no spellchecker for " + GetLocaleLangName(kFrench) + " >");
    SetSpellingMenuSource(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vel::test
