/*
 * Copies, compares and classifies list definitions, and recognises list labels typed as text. The
 * kind byte decides whether one level or all nine count, and cloning, comparison and
 * classification go through that count. Picture bullets are held by pointer, so copying into a
 * document takes a second step after the plain copy. The two text functions need no list object:
 * one reports placeholder positions, the other turns a typed label into level text plus its
 * possible readings.
 */
#include "engine/model/AutoList.h"

#include "core/NumberFormat.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"

#include <cstring>

namespace vel {

TAutoList::TAutoList(TDoc* document) : THandled(document) {
    for (TListLevel& level : Levels) {
        level.CharFormat = UndefinedCharFormat;
        level.ParFormat = UndefinedParFormat;
    }
}

// Only the kind and the levels are copied; ids, source numbers and renumbering data stay as they
// were. Both lists then point to the same picture bullets.
void TAutoList::Assign(const TAutoList& other) {
    KindByte = other.KindByte;
    Levels = other.Levels;
}

void TAutoList::AssignToDoc(const TAutoList& other, TDoc& document) {
    // Must come first, because UsedLevelCount reads the kind byte copied here.
    Assign(other);
    for (int32_t i = 0; i < UsedLevelCount(); ++i)
        if (Levels[i].PictureBullet)
            Levels[i].PictureBullet = document.CloneObject(*Levels[i].PictureBullet);
}

bool SamePictureBullet(const TDocObject* a, const TDocObject* b) {
    if (!a || !b) return a == b;
    return a->Image == b->Image;
}

bool TAutoList::SameAs(const TAutoList& other, int32_t flags) const {
    // Equal kind bytes give both lists the same level count, so one loop bound serves both.
    if (KindByte != other.KindByte) return false;
    for (int32_t i = UsedLevelCount() - 1; i >= 0; --i) {
        const TListLevel &a = Levels[i], &b = other.Levels[i];
        if (a.NumberFormat != b.NumberFormat) return false;
        if (flags & lcFormatsOnly) continue;
        if (!(flags & lcIgnoreStart) && a.StartNumber != b.StartNumber) return false;
        if (!(a.CharFormat == b.CharFormat) || !(a.ParFormat == b.ParFormat) ||
            (a.Alignment & 0xFF) != (b.Alignment & 0xFF) || a.LevelText != b.LevelText ||
            a.Follow != b.Follow || a.NoRestart != b.NoRestart ||
            a.RestartLimit != b.RestartLimit || a.Legal != b.Legal ||
            !SamePictureBullet(a.PictureBullet, b.PictureBullet))
            return false;
    }
    return true;
}

int32_t TAutoList::GetKind() const {
    if (!IsSingleLevel()) return 2;
    return IsBulletLevel(0) ? 0 : 1;
}

bool TAutoList::IsBulletList() const {
    for (int32_t i = 0; i < UsedLevelCount(); ++i)
        if (!IsBulletLevel(i)) return false;
    return true;
}

std::string LevelNumbersText(std::u16string_view levelText) {
    std::string out;
    // Bytes come out in level order, not text order. Placeholder 0, a full stop, then placeholder
    // 1 gives bytes 1 and 3; the limit keeps at + 1 within one byte.
    for (char16_t level = 0; level <= 8; ++level) {
        size_t at = levelText.find(level);
        if (at != std::u16string_view::npos && at < 255) out += static_cast<char>(at + 1);
    }
    return out;
}

// kinds and values grow in step, one pair per possible reading. On failure levelText is left
// untouched.
bool ParseTypedListNumber(std::u16string_view typed, std::u16string& levelText,
                          std::vector<int32_t>& kinds, std::vector<int32_t>& values) {
    kinds.clear();
    values.clear();
    if (typed.size() < 2) return false;
    char16_t last = typed.back();
    if (last != u')' && last != u'.') return false;
    bool paren = typed.front() == u'(';
    if (paren && last != u')') return false;
    std::u16string_view core = typed.substr(paren ? 1 : 0, typed.size() - 1 - (paren ? 1 : 0));
    if (core.empty()) return false;

    bool decimal = true;
    for (char16_t c : core)
        decimal = decimal && c >= u'0' && c <= u'9';
    if (decimal) {
        if (core.size() > 9) return false; // not a list number, and beyond 32 bits
        int32_t value = 0;
        for (char16_t c : core)
            value = value * 10 + (c - u'0');
        // "05" is read only with a leading zero, "5" only as plain decimal, while "12" fits both
        // and yields two readings.
        if (core.size() == 2 && core[0] == u'0') {
            kinds.push_back(22);
            values.push_back(value);
        } else {
            kinds.push_back(0);
            values.push_back(value);
            if (core.size() > 1) {
                kinds.push_back(22);
                values.push_back(value);
            }
        }
    } else {
        bool ascii = true, lower = true, upper = true;
        std::string upperCore;
        for (char16_t c : core) {
            ascii = ascii && c < 128;
            lower = lower && c >= u'a' && c <= u'z';
            upper = upper && c >= u'A' && c <= u'Z';
            // Narrowing can mangle characters from 128 up, but a core holding one is never passed
            // to RomanToNumber.
            upperCore += static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
        }
        // A Roman numeral is read from the upper-cased core whatever its case ("Iv" is 4,
        // upper-case kind); the repeated-letter kinds need one case throughout.
        int32_t roman = ascii ? RomanToNumber(upperCore, 0) : 0;
        if (roman > 0) {
            kinds.push_back(lower ? 2 : 1);
            values.push_back(roman);
        }
        if (ascii && (lower || upper)) {
            bool repeated = core.size() <= 1000;
            for (char16_t c : core)
                repeated = repeated && c == core[0];
            if (repeated) {
                // Setting bit 0x20 folds capitals to small letters. Each repeat adds 26: "b" is 2,
                // "bb" is 28.
                int32_t index = (core[0] | 0x20) - u'a' + 1;
                kinds.push_back(upper ? 3 : 4);
                values.push_back(index + 26 * static_cast<int32_t>(core.size() - 1));
            }
        }
    }
    if (kinds.empty()) return false;
    size_t coreStart = paren ? 1 : 0;
    // The placeholder is appended as a single character, since a string literal would end at the
    // zero. "(a)" becomes "(", character 0, ")".
    levelText = std::u16string(typed.substr(0, coreStart)) + u'\0' +
                std::u16string(typed.substr(coreStart + core.size()));
    return true;
}

} // namespace vel
