/*
 * Tests the font manager, which keeps a table of registered fonts, addressed by index, beside the
 * list of installed families. FindOrAddFont registers a name whether or not a family matches it,
 * Refresh links the entries to the families again, and MakeLogFont and SelectSharedFont turn the
 * font index in a format into a font to draw with. Shared fonts are cached up to a limit, so a
 * caller that wants to keep one has to call Hold. CurrentSharedFont and CurrentFontDC take no
 * manager and report the latest selection.
 */
#include "ui/FontManager.h"
#include "core/Languages.h"
#include "tests/platform/PinnedFonts.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// A font manager that also sees a symbol family, which the pinned font set lacks.
class TSymbolFontManager : public TFontManager {
public:
    // Switched on during a test and followed by Refresh, it stands for a family installed while
    // the manager is already in use.
    bool WithSymbolFamily = false;

protected:
    std::vector<gdi::TFontFamilyInfo> EnumerateFamilies() const override {
        // Adds to the real list instead of replacing it, so the fonts registered at the start
        // still find their families.
        auto families = TFontManager::EnumerateFamilies();
        if (WithSymbolFamily)
            families.push_back({"Wingdings", {SYMBOL_CHARSET}, gdi::kFamilyDecorative, true});
        return families;
    }
};

// Builds a format from an index into the registered fonts and a height; the words not set here are
// 0. Word 7 is the colour, word 18 a horizontal scale in percent, with 100 for unscaled, and word
// 2, left at 0, is the one the cache test sets to 1 for bold.
TFormatWords Format(int32_t font, int32_t height = -16) {
    TFormatWords f{};
    f[0] = font;
    f[1] = height;
    f[7] = static_cast<int32_t>(0xFF000000u);
    f[18] = 100;
    return f;
}

TEST(FontManager, StartsWithTheDocumentFontsRegistered) {
    TFontManager manager;
    const TRegFont* arial = manager.GetRegFont(manager.ArialIndex());
    ASSERT_NE(arial, nullptr);
    EXPECT_TRUE(arial->Installed);
    EXPECT_EQ(arial->GetName(), "Arial");
    EXPECT_EQ(arial->CharacterSet, ANSI_CHARSET);
    EXPECT_TRUE(manager.GetRegFont(manager.TimesNewRomanIndex())->Installed);
    // No symbol family in the test fonts: "Symbol" is registered, not installed.
    const TRegFont* symbol = manager.GetRegFont(manager.SymbolIndex());
    EXPECT_FALSE(symbol->Installed);
    EXPECT_EQ(symbol->Family, -1);
    // An index out of range gets an answer and not a failure: 0 as the character set, and null as
    // the entry, even for the first index past the end.
    EXPECT_EQ(manager.GetFontCharset(-5), 0);
    EXPECT_EQ(manager.GetRegFont(manager.RegFontCount()), nullptr);
}

TEST(FontManager, RegistrationIndexesStayStable) {
    TFontManager manager;
    const int32_t carlito = manager.FindOrAddFont("Carlito", ANSI_CHARSET, false);
    // Names are compared without regard to case.
    EXPECT_EQ(manager.FindOrAddFont("carlito", ANSI_CHARSET, false), carlito);
    // Another character set gets an entry and index of its own. The shared FontId ties the
    // variants of a face together, and GetCharsetVariant leads from that id and a character set
    // back to the index.
    const int32_t cyrillic = manager.FindOrAddFont("Carlito", RUSSIAN_CHARSET, false);
    EXPECT_NE(cyrillic, carlito);
    EXPECT_EQ(manager.GetRegFont(cyrillic)->FontId, manager.GetRegFont(carlito)->FontId);
    EXPECT_EQ(manager.GetCharsetVariant(manager.GetRegFont(carlito)->FontId, RUSSIAN_CHARSET),
              cyrillic);

    const int32_t missing = manager.FindOrAddFont("Not Installed Face", ANSI_CHARSET, true);
    // A missing face is registered too, so a repeated request has to find that entry and not add a
    // second one.
    EXPECT_FALSE(manager.GetRegFont(missing)->Installed);
    EXPECT_EQ(manager.FindOrAddFont("Not Installed Face", ANSI_CHARSET, true), missing);
    // Dropping the last word finds "DejaVu Sans" for a style name it does not know.
    const int32_t dropped = manager.FindOrAddFont("DejaVu Sans Funky", ANSI_CHARSET, true);
    EXPECT_TRUE(manager.GetRegFont(dropped)->Installed);
    EXPECT_EQ(manager.GetRegFont(dropped)->GetName(), "DejaVu Sans");

    // Character set 2 for a family that is not a symbol family: the default set's entry.
    EXPECT_EQ(manager.FindOrAddFont("Arial", SYMBOL_CHARSET, false),
              manager.FindOrAddFont("Arial", ANSI_CHARSET, false));

    // Formats store the index of a registered font in word 0. Refresh may link an entry to another
    // family but must not move, drop or rename it, or existing formats would point to a different
    // font.
    std::vector<std::string> names;
    for (int32_t i = 0; i < manager.RegFontCount(); ++i)
        names.push_back(manager.GetRegFont(i)->Name);
    manager.Refresh();
    // Stops the test on a mismatch, because names[i] would run past its end if the table had
    // grown.
    ASSERT_EQ(manager.RegFontCount(), static_cast<int32_t>(names.size()));
    for (int32_t i = 0; i < manager.RegFontCount(); ++i)
        EXPECT_EQ(manager.GetRegFont(i)->Name, names[i]);
    EXPECT_EQ(manager.FindOrAddFont("Carlito", ANSI_CHARSET, false), carlito);
}

TEST(FontManager, SymbolFamiliesLiveInCharacterSetTwoAndLookupsEnd) {
    TSymbolFontManager manager;
    // A document names the face in the ANSI set before the family is installed...
    const int32_t document = manager.FindOrAddFont("Wingdings", ANSI_CHARSET, false);
    EXPECT_FALSE(manager.GetRegFont(document)->Installed);
    manager.WithSymbolFamily = true;
    manager.Refresh();
    // ...so linking ties that entry to the family and no set-2 entry exists yet.
    EXPECT_TRUE(manager.GetRegFont(document)->Installed);
    // This call adds the entry in SYMBOL_CHARSET although it asks for DEFAULT_CHARSET. The two
    // lookups after it, one of them in a set the family does not have, must settle on that entry
    // instead of adding others or searching on without end.
    const int32_t symbol = manager.FindOrAddFont("Wingdings", DEFAULT_CHARSET, false);
    EXPECT_EQ(manager.GetRegFont(symbol)->CharacterSet, SYMBOL_CHARSET);
    EXPECT_EQ(manager.GetRegFont(symbol)->FontId, manager.GetRegFont(document)->FontId);
    EXPECT_EQ(manager.FindOrAddFont("Wingdings", RUSSIAN_CHARSET, false), symbol);
    EXPECT_EQ(manager.FindOrAddFont("Wingdings", SYMBOL_CHARSET, false), symbol);
}

TEST(FontManager, SubstitutionChainsEndInInstalledFamiliesOrNothing) {
    TFontManager manager;
    const struct {
        const char* Name;
        const char* NoFallback;
        const char* WithFallback;
    } cases[] = {
        {"Helv", "Arial", "Arial"}, // Helv -> Helvetica -> Arial
        {"New York", "Times New Roman", "Times New Roman"},
        {"Arial Narrow", "", "Arial Narrow"}, // loops back without an installed family
        {"ZapfDingbats", "", "ZapfDingbats"}, // a loop of four names
        {"Unknown Face", "", "Unknown Face"}, // not in the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // When a chain reaches no installed family, true gives an empty string and false gives
        // back the name passed in. Chains can run in circles, so the search has to notice a repeat
        // and stop.
        EXPECT_EQ(manager.FindSubstituteFont(c.Name, true), c.NoFallback);
        EXPECT_EQ(manager.FindSubstituteFont(c.Name, false), c.WithFallback);
    }
    const int32_t helv = manager.FindOrAddFont("Helv", ANSI_CHARSET, false);
    // Helv is registered but not installed, so the substitute has to appear in the font
    // description; the height comes from word 1.
    const gdi::TLogFont logFont = manager.MakeLogFont(Format(helv));
    EXPECT_EQ(logFont.FaceName, "Arial");
    EXPECT_EQ(logFont.Height, -16);
}

TEST(FontManager, SharedFontsAreReusedMeasuredAndBounded) {
    TFontManager manager;
    auto canvas = gdi::TCanvas::CreateImage(10, 10);
    TFormatWords format = Format(manager.ArialIndex());
    TSharedFont* first = manager.SelectSharedFont(format, -16, canvas.get(), true, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentSharedFont(), first);
    EXPECT_EQ(CurrentFontDC(), canvas.get());
    EXPECT_EQ(canvas->Font(), first->Handle);
    // Ascent 14, descent 3, external leading 1: the leading goes below.
    EXPECT_EQ(first->Above, 14);
    EXPECT_EQ(first->Below, 4);
    // Widths are whole pixels: 1366 units * 16 / 2048 = 10.67 gives 11. TextWidth adds up the
    // rounded widths of the characters.
    EXPECT_EQ(first->Widths['A'], 11);
    EXPECT_EQ(first->TextWidth("AaW"), 11 + 9 + 15);

    // Colour and size words do not take part; the height does.
    TFormatWords coloured = format;
    coloured[7] = 0x0000FF;
    coloured[1] = 99;
    EXPECT_EQ(manager.SelectSharedFont(coloured, -16, canvas.get(), true, false), first);
    TSharedFont* larger = manager.SelectSharedFont(format, -20, canvas.get(), true, false);
    EXPECT_NE(larger, first);
    // With false as the fourth argument the same font comes back, but no canvas stays current.
    EXPECT_EQ(manager.SelectSharedFont(format, -16, canvas.get(), false, false), first);
    EXPECT_EQ(CurrentFontDC(), nullptr);
    // Counts the first call, the recoloured one and the one just made; the larger font is a
    // separate object.
    EXPECT_EQ(first->UseCount, 3);

    // A horizontal scale narrows the widths.
    TFormatWords narrow = format;
    narrow[18] = 50;
    TSharedFont* half = manager.SelectSharedFont(narrow, -16, canvas.get(), true, false);
    EXPECT_LT(half->Widths['W'], first->Widths['W']);

    // The cache stays bounded; a font its user holds survives being dropped from it.
    TFormatWords bold = format;
    bold[2] = 1;
    // SelectSharedFont returns a plain pointer that does not keep the font alive. Hold gives a
    // share in its ownership, so this font outlasts the cache entry.
    TSharedFontPtr held = manager.SelectSharedFont(bold, -20, nullptr, false, true)->Hold();
    // The shared pointer made by Hold is gone at the end of this statement, so the weak one
    // watches a font that only the cache still owns.
    std::weak_ptr<TSharedFont> unheld = half->Hold();
    for (int32_t h = 1; h <= int32_t(TFontManager::kSharedFontLimit) + 20; ++h)
        manager.SelectSharedFont(format, -h, nullptr, false, true);
    // The loop asked for more heights than the cache may hold, so fonts have been dropped. The
    // pointer half is dangling by now, and first and larger must not be relied on from here on
    // either.
    EXPECT_LE(manager.SharedFontCount(), TFontManager::kSharedFontLimit);
    // The font selected last has to survive the trimming, since it is still the current one.
    TSharedFont* current = CurrentSharedFont();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Height, -int32_t(TFontManager::kSharedFontLimit) - 20);
    EXPECT_GT(current->Widths['A'], 0);
    EXPECT_TRUE(unheld.expired()) << "an evicted font nobody holds is freed";
    // The held object is still alive, so a new font cannot get its address and comparing the
    // pointers is meaningful.
    EXPECT_NE(manager.SelectSharedFont(bold, -20, nullptr, false, true), held.get())
        << "the held font left the cache";
    EXPECT_EQ(held->Height, -20);
    EXPECT_EQ(held->Key[2], 1);
    EXPECT_EQ(held->Widths['A'], 14); // 1366 * 20 / 2048 = 13.3, plus 1 for the made-up bold
}

TEST(FontManager, PickerListsAndTypedNames) {
    TFontManager manager;
    // Favourites keep the order of the history and leave out names with no installed family.
    manager.FontHistory = {"Arial", "Not There", "Times New Roman"};
    const auto favourites = manager.GetFontNames(true);
    ASSERT_EQ(favourites.size(), 2u);
    EXPECT_EQ(favourites[0].first, "Arial");
    EXPECT_EQ(favourites[1].first, "Times New Roman");
    EXPECT_EQ(manager.GetFontNames(false).size(), size_t(manager.FamilyCount()));

    std::string told;
    int asked = 0;
    auto inform = [&](const std::string& text) { told = text; };
    std::string question;
    auto yes = [&](const std::string& text) { return question = text, ++asked, true; };
    auto no = [&](const std::string&) { return ++asked, false; };
    int32_t index = manager.ArialIndex();
    // A blank name is refused with a message and without a question, so the final count of 2 comes
    // only from the two calls with the new face.
    EXPECT_FALSE(manager.CheckFontName(index, "", inform, yes));
    EXPECT_EQ(told, "Font name cannot be blank.");
    EXPECT_FALSE(manager.CheckFontName(index, "Brand New Face", inform, no));
    EXPECT_EQ(index, manager.ArialIndex());
    // Taken after the refusal on purpose: had that call registered the name, the next one would
    // return the older index, which lies below this count.
    const int32_t before = manager.RegFontCount();
    EXPECT_TRUE(manager.CheckFontName(index, "Brand New Face", inform, yes));
    EXPECT_EQ(index, before);
    EXPECT_FALSE(manager.GetRegFont(index)->Installed);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(question,
              "The \"Brand New Face\" font is unavailable on this system. Use this font anyway?");
    // With kAnyCharset in place of an index, a blank name is accepted and the value stays as it
    // is.
    int32_t mixed = kAnyCharset;
    EXPECT_TRUE(manager.CheckFontName(mixed, "", inform, yes));
    EXPECT_EQ(mixed, kAnyCharset);
}

TEST(FontManager, DropLastWordFollowsTheFaceNameRule) {
    EXPECT_EQ(DropLastWord("Arial Black"), "Arial");
    EXPECT_EQ(DropLastWord("Franklin Gothic Medium"), "Franklin Gothic");
    // A single word leaves an empty string, so shortening a name step by step comes to an end.
    EXPECT_EQ(DropLastWord("Arial"), "");
    EXPECT_EQ(DropLastWord(""), "");
}

} // namespace
} // namespace vel
