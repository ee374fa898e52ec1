#pragma once
// A font registry for tests: fonts are added by hand with the character set and font id a
// test needs; the manager is installed for the life of the object.

#include "ui/FontManager.h"

#include <memory>
#include <string>

namespace vel::test {

class TTestFontManager : public TFontManager {
public:
    TTestFontManager() { SetFontManager(this); }
    ~TTestFontManager() { SetFontManager(nullptr); }
    int32_t Add(const std::string& name, int32_t charset, int32_t fontId) {
        auto font = std::make_unique<TRegFont>();
        font->Installed = true;
        font->Name = name;
        font->CharacterSet = charset;
        font->GdiCharacterSet = charset;
        font->FontId = fontId;
        regFonts_.push_back(std::move(font));
        return RegFontCount() - 1;
    }
};

} // namespace vel::test
