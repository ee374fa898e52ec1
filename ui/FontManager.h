#pragma once
// The process-wide registry of fonts. The font word of every character format is an index
// into the list of registered fonts, which never shrinks or reorders while the program runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

struct TRegFont {
    bool Installed = false;
    int32_t Family = -1; // index in the family list, -1 when not installed
    int32_t FontId = 0;  // shared by all character-set variants of one face
    std::string Name;    // as the document or caller gave it
    int32_t CharacterSet = 0;
    int32_t GdiCharacterSet = 0;
};

class TFontManager {
public:
    TFontManager();
    ~TFontManager();

    int32_t RegFontCount() const { return static_cast<int32_t>(regFonts_.size()); }
    // nullptr when the index names no registered font.
    const TRegFont* GetRegFont(int32_t index) const;
    // The character set of a registered font; ANSI (0) for an index that names none.
    int32_t GetFontCharset(int32_t index) const;

protected:
    std::vector<std::unique_ptr<TRegFont>> regFonts_;
};

// The one font manager; nullptr before the shared managers are created.
TFontManager* FontManager();
void SetFontManager(TFontManager* manager);

} // namespace vel
