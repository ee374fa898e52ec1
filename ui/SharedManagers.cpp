#include "ui/SharedManagers.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "platform/text/Locale.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/Kerning.h"
#include "ui/Resources.h"
#include "ui/ServiceBitmap.h"
#include "ui/Tabs.h"

#include <array>
#include <memory>

namespace vel {

namespace {

std::array<TMemory, kFormatterBufferCount> g_buffers;
TServiceBitmap* g_serviceBitmap = nullptr;
gdi::TCanvas* g_serviceDC = nullptr;
TCaretBitmap* g_caretBitmap = nullptr;
THookSlot<TManagerSlot> g_styleManagerSlot("SetStyleManagerSlot");
bool g_created = false;

// The points of the longest wavy line: 253,440 bytes.
constexpr int32_t kWavePointBytes = 253440;

} // namespace

TMemory& FormatterBuffer(int index) {
    return g_buffers.at(static_cast<size_t>(index));
}
TServiceBitmap* ServiceBitmap() {
    return g_serviceBitmap;
}
gdi::TCanvas* ServiceDC() {
    return g_serviceDC;
}
TCaretBitmap* CaretBitmap() {
    return g_caretBitmap;
}

void SetStyleManagerSlot(const TManagerSlot& slot) {
    g_styleManagerSlot = slot;
}

void SetServiceBitmap(TServiceBitmap* bitmap) {
    g_serviceBitmap = bitmap;
    g_serviceDC = bitmap ? bitmap->DC() : nullptr;
}

void CreateSharedManagers(const TSharedManagersSetup& setup) {
    // A second start-up replaces the first set instead of leaking it.
    if (g_created) FreeSharedManagers();
    g_created = true;
    // 1. The font substitution table is constant data of the font manager, sorted on
    //    first use.
    // 2. Work buffers 0-4; the wave point buffer at its full size at once.
    g_buffers[kWavePointBuffer].SetSize(kWavePointBytes);
    // 3. The service bitmap.
    auto* bitmap = new TServiceBitmap(setup.ScreenWidth, setup.ScreenHeight);
    bitmap->AllocateDIB();
    SetServiceBitmap(bitmap);
    // 4. The default character set and code page follow the user's locale; a locale
    //    without an ANSI code page keeps the program's own (1252).
    if (const uint32_t codePage = GetLangCodePage(UserDefaultLangId())) DefaultCodePage = codePage;
    DefaultCharset = GetLangCharset(UserDefaultLangId(), true);
    // 5. The caret bitmap. 6. Work buffers 5-7 exist with the others.
    g_caretBitmap = new TCaretBitmap();
    // 7. The managers, in this order: fonts, colours, kerning, styles, tabs. (The
    //    keyboard-layout manager is made on first use, GetLayoutManager.)
    SetFontManager(new TFontManager(setup.PortableFontFolder));
    SetColorManager(new TColorManager());
    SetKerningManager(new TKerningManager());
    if (g_styleManagerSlot.Get().Create) g_styleManagerSlot.Get().Create();
    SetTabManager(new TTabManager());
    // 8. The formatter's two scratch lists belong to line formatting and are made there.
    // 9. The shared glyph strip ("SHAREDGLYPHS").
    LoadSharedGlyphs();
}

void FreeSharedManagers() {
    if (!g_created) return;
    g_created = false;
    delete g_serviceBitmap;
    SetServiceBitmap(nullptr);
    // The rulers' two shared fonts are released here once the rulers exist.
    delete g_caretBitmap;
    g_caretBitmap = nullptr;
    delete ColorManager();
    SetColorManager(nullptr);
    delete KerningManager();
    SetKerningManager(nullptr);
    if (g_styleManagerSlot.Get().Free) g_styleManagerSlot.Get().Free();
    delete TabManager();
    SetTabManager(nullptr);
    // (The keyboard-layout manager, GetLayoutManager, lives until the process ends.)
    delete FontManager();
    SetFontManager(nullptr);
    // Then the language manager (when one was made) and the shared glyph strip.
    FreeSharedGlyphs();
}

} // namespace vel
