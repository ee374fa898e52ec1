#pragma once
// TAutoList: a list definition of a document. Paragraph format word 17 holds its handle and
// word 18 the level.

#include "engine/model/ObjectHandles.h"

#include <array>
#include <cstdint>
#include <string>

namespace vel {

// Word number format codes: 0 decimal, 1 upper roman, 2 lower roman, 3 upper letter,
// 4 lower letter, 22 decimal with leading zero, 23 and above bullets, 255 none.
inline bool IsBulletListFormat(int32_t code) {
    return code >= 23 && code != 255;
}
inline bool IsNumberListFormat(int32_t code) {
    return !IsBulletListFormat(code);
}

struct TListLevel {
    int32_t NumberFormat = 0;
    int32_t StartNumber = 1;
    uint8_t Follow = 0; // after the label: 0 a tab, 1 a space, 2 nothing
};

class TAutoList : public THandled<TAutoList> {
public:
    static constexpr int LEVEL_COUNT = 9;

    // Low 7 bits of the kind byte: 1 single-level (level 0 serves every level number).
    uint8_t KindByte = 0;
    std::array<TListLevel, LEVEL_COUNT> Levels{};

    bool IsSingleLevel() const { return (KindByte & 0x7F) == 1; }
    const TListLevel& UsedLevel(int32_t level) const {
        return Levels[IsSingleLevel() || level < 0 || level >= LEVEL_COUNT ? 0 : level];
    }
    bool IsBulletLevel(int32_t level) const {
        return IsBulletListFormat(UsedLevel(level).NumberFormat);
    }
    bool IsNumberedLevel(int32_t level) const { return !IsBulletLevel(level); }
};

// Note numbers: formats 0 decimal, 1 upper roman, 2 lower roman, 3 upper letters, 4 lower
// letters; any other format the symbols * † ‡ § (code page 1252), repeated ceil(n / 4) times.
std::string FormatNoteNumber(int32_t number, int32_t format);

} // namespace vel
