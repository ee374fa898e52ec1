/*
 * Follows the French capitals rule through the autocorrect manager's life: upper-casing keeps
 * accents before the manager is created, obeys the stored flags while it exists, and keeps accents
 * again once it is freed.
 */
#include "shell/ShellManagers.h"

#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "platform/registry/Registry.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vel {
namespace {

// "Accept unaccented UPPERCASE characters (EDITION)" is on for French unless the user
// turned it off: then French capitals keep their accents, as other languages' always do.
TEST(AutocorrectOptionFlags, TheFrenchCapitalsRuleFollowsTheSettingsOnceTheManagerIsMade) {
    test::TScratchHome home;
    TRegistryFile registry(home.Root + "registry.txt");
    const TShellManagers saved = ShellManagers();
    InstallAutocorrectOptionFlags();
    auto upper = [](uint32_t language) { return UpperCaseForLanguage(u"\u00E9dition", language); };
    EXPECT_EQ(upper(0x040C), u"\u00C9DITION") << "not before the manager is made";

    struct {
        const char* Name;
        std::optional<int32_t> Stored;
        const char16_t* French;
    } cases[] = {
        {"nothing stored", std::nullopt, u"EDITION"},
        {"stored on", 0x7FFFFFFF, u"EDITION"},
        {"stored off", 0x7FFFFFFB, u"\u00C9DITION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one registry file, so the one with nothing stored has to run first.
        OptionsHolder().SetStorage(std::make_unique<TRegistryEx>(registry));
        if (c.Stored) {
            // Section 12 is the primary language number of French: the low ten bits of both 0x040C
            // and 0x0C0C are 0x0C.
            OptionsHolder().GetStorage().OpenSection("Autocorrect\\12");
            OptionsHolder().GetStorage().WriteInteger("Flags", *c.Stored);
        }
        ShellManagers().AutocorrectManager.Create();
        EXPECT_EQ(upper(0x040C), c.French);
        EXPECT_EQ(upper(0x0C0C), c.French) << "French of Canada: the same rule set";
        EXPECT_EQ(upper(0x0409), u"\u00C9DITION");
        ShellManagers().AutocorrectManager.Free();
    }
    EXPECT_EQ(upper(0x040C), u"\u00C9DITION") << "not after the manager is freed";
    // The storage was built on the local registry, so it is detached before that goes away.
    OptionsHolder().SetStorage(nullptr);
    ShellManagers() = saved;
}

} // namespace
} // namespace vel
