/*
 * Finds registered fonts by character set, writes character formats as control records into a
 * memory buffer, and supplies a millisecond clock.
 */
#include "engine/ops/EditHelpers.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/RunBuffer.h"
#include "ui/FontManager.h"

#include <chrono>

namespace vel {

int32_t FontVariant(int32_t font, int32_t charset) {
    TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    if (!reg) return font;
    const int32_t variant = fonts->GetCharsetVariant(reg->FontId, charset);
    // A negative answer means no such variant, and the given font is kept.
    return variant >= 0 ? variant : font;
}

int32_t FontCharsetOf(int32_t font) {
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    return reg ? reg->CharacterSet : ANSI_CHARSET;
}

void AppendFormatRecords(TMemory& out, const TCharFormat& format) {
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        AppendControlRecord(out, static_cast<uint8_t>(w), format[w]);
}

void AppendFormatChange(TMemory& out, const TCharFormat& from, const TCharFormat& to) {
    // The word's index is the record's code: if only word 3 differs, one record with code 3 and
    // to[3] is appended.
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (from[w] != to[w]) AppendControlRecord(out, static_cast<uint8_t>(w), to[w]);
}

uint32_t TickCount() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; compare stamps by
    // unsigned subtraction.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace vel
