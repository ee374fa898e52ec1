#include "ui/FontManager.h"

namespace vel {

namespace {
TFontManager* g_fontManager = nullptr;
}

TFontManager* FontManager() {
    return g_fontManager;
}
void SetFontManager(TFontManager* manager) {
    g_fontManager = manager;
}

TFontManager::TFontManager() = default;
TFontManager::~TFontManager() = default;

const TRegFont* TFontManager::GetRegFont(int32_t index) const {
    if (index < 0 || index >= RegFontCount()) return nullptr;
    return regFonts_[index].get();
}

int32_t TFontManager::GetFontCharset(int32_t index) const {
    const TRegFont* font = GetRegFont(index);
    return font ? font->CharacterSet : 0;
}

} // namespace vel
