#pragma once
// The process-wide formatting resources, created once at start-up in a fixed order and
// released at exit: the font, colour, kerning and tab managers, the formatter's work
// buffers, the service bitmap and the caret bitmap.

#include "core/HookSlots.h"
#include "core/Languages.h" // DefaultCharset and DefaultCodePage, set at start
#include "core/Memory.h"

#include <cstdint>
#include <string>

namespace vel {

namespace gdi {
class TCanvas;
}
class TServiceBitmap;
class TCaretBitmap;

struct TSharedManagersSetup {
    int32_t ScreenWidth = 1920; // the primary screen, for the service bitmap's first size
    int32_t ScreenHeight = 1080;
    std::string PortableFontFolder; // portable mode: fonts this process loads for itself
};

// Running it again first releases what the previous run made; releasing twice does nothing.
void CreateSharedManagers(const TSharedManagersSetup& setup = {});
void FreeSharedManagers();

// The style manager belongs to the style sheet, a layer above this one, yet its place in the
// order is between the kerning and tab managers: the engine installs how it is made and
// released (InstallStyleManager) before CreateSharedManagers runs. Making it also gives the
// engine's default formats the font manager's document fonts, which the built-in styles
// copy. Empty slots are skipped.
struct TManagerSlot {
    void (*Create)() = nullptr;
    void (*Free)() = nullptr;
};
VEL_HOOK_SLOTS(TManagerSlot, Create, Free)
void SetStyleManagerSlot(const TManagerSlot& slot);

// The one off-screen surface and its drawing context. Painters read these each time: the
// surface is replaced on a system colour change.
TServiceBitmap* ServiceBitmap();
gdi::TCanvas* ServiceDC();
void SetServiceBitmap(TServiceBitmap* bitmap); // also refreshes ServiceDC
TCaretBitmap* CaretBitmap();

// Scratch buffers of line formatting (0-4, 5-7) and painting; buffer 3 holds the points of
// DrawWavyLine and is sized once at start.
inline constexpr int kFormatterBufferCount = 8;
inline constexpr int kWavePointBuffer = 3;
TMemory& FormatterBuffer(int index);

} // namespace vel
