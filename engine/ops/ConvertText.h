#pragma once
// What TDoc::ConvertText (otConvertText) takes besides its range: the kind of conversion and,
// for the keyboard-layout and character-set kinds, the request.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

enum TConvertKind : uint8_t {
    ckKeyboardLayout = 0,
    ckUpperCase = 1,
    ckLowerCase = 2,
    ckInvertCase = 3,
    ckSentenceCase = 4,
    ckHeadingCase = 5,
    ckCharacterSet = 6,
};

// Flag of ConvertText: the selection is restored afterwards.
inline constexpr uint16_t kConvertRestoreSelection = 0x0002;

struct TConvertTextRequest {
    // Kind 0: 0 the active layout to the one before it, 1 the same but confirmed by the user,
    // 2 the source and target layouts given here (indices in the layout list).
    uint8_t LayoutMode = 0;
    int32_t SourceLayout = -1, TargetLayout = -1;
    // Kind 6: below 0 minus an ANSI code page, above 0 a language id.
    int32_t CharacterSet = 0;
};

// Maps one byte of text in a code page to another by the case rules of a language; a
// character whose other case has no single byte in the page keeps its case.
uint8_t UpperCaseByte(uint8_t c, uint32_t codePage, uint32_t language);
uint8_t LowerCaseByte(uint8_t c, uint32_t codePage, uint32_t language);

extern const char* const MsgConvertNeedsTwoLayouts;

// The keyboard layouts a conversion between layouts uses: the desktop's unless one is set
// (nullptr gives the desktop's back).
class TLayoutManager;
void SetConversionLayoutManager(TLayoutManager* layouts);

// Asks the user to confirm or change the two layouts of a conversion confirmed by the user
// (indices into the list); false when cancelled, which stops the conversion. The GUI installs
// it; without one the proposed layouts are taken.
using TKeyLayoutChooser =
    std::function<bool(const TLayoutManager& layouts, int32_t& source, int32_t& target)>;
void SetKeyLayoutChooser(TKeyLayoutChooser chooser);

} // namespace vel
