#pragma once
// TAutoList: a list definition of a document with nine levels. Paragraph format word 17
// holds its handle and word 18 the level.

#include "core/NumberFormat.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TDocObject;
class TStyle;
class TPar;

// Word number format codes: 0 decimal, 1 upper roman, 2 lower roman, 3 upper letter,
// 4 lower letter, 22 decimal with leading zero, 23 and above bullets, 255 none.
inline bool IsBulletListFormat(int32_t code) {
    return code >= 23 && code != 255;
}
inline bool IsNumberListFormat(int32_t code) {
    return !IsBulletListFormat(code);
}

struct TListLevel {
    int32_t StartNumber = 1;
    int32_t NumberFormat = 0;
    TDocObject* PictureBullet = nullptr; // owned by the document's object list
    TCharFormat CharFormat;              // undefined words take the paragraph's format
    TParFormat ParFormat;                // undefined words keep the paragraph's
    int32_t Alignment = 0;               // low byte: 0 left, 1 centre, 2 right
    // Characters above 8 are literal; a character 0..8 stands for that level's number.
    std::u16string LevelText;
    uint8_t Follow = 0; // after the label: 0 a tab, 1 a space, 2 nothing
    // The number restarts after a paragraph of any level above this one, unless NoRestart:
    // then only after one of the levels above RestartLimit (0: never).
    uint8_t NoRestart = 0;
    uint8_t RestartLimit = 0;
    uint8_t Legal = 0;
    const TStyle* LinkedStyle = nullptr;
    // The level's label begins with the previous level's label (older RTF paragraph
    // numbering); its level text is built after loading.
    uint8_t PreviousLevels = 0;
    // A picture bullet that a reader could not place yet: the index of the picture among
    // the document's picture bullets, resolved after loading; -1 none.
    int32_t PendingPicture = -1;
    // Older RTF paragraph numbering: the texts before and after the number.
    std::u16string TextBefore, TextAfter;
};

// Flags of TAutoList::SameAs.
enum : int32_t { lcIgnoreStart = 1, lcFormatsOnly = 2 };

class TAutoList : public THandled<TAutoList> {
public:
    static constexpr int LEVEL_COUNT = 9;

    // Every level starts at 1 with both formats undefined.
    explicit TAutoList(TDoc* document = nullptr);

    void Assign(const TAutoList& other);
    // Assign, then the picture bullets of the used levels become copies owned by the document.
    void AssignToDoc(const TAutoList& other, TDoc& document);
    bool SameAs(const TAutoList& other, int32_t flags) const;
    // 2 multi-level; single-level: 0 bullets, 1 numbers.
    int32_t GetKind() const;
    bool IsBulletList() const;

    bool IsSingleLevel() const { return (KindByte & 0x7F) == 1; }
    int32_t UsedLevelCount() const { return IsSingleLevel() ? 1 : LEVEL_COUNT; }
    const TListLevel& UsedLevel(int32_t level) const {
        return Levels[IsSingleLevel() || level < 0 || level >= LEVEL_COUNT ? 0 : level];
    }
    bool IsBulletLevel(int32_t level) const {
        return IsBulletListFormat(UsedLevel(level).NumberFormat);
    }
    bool IsNumberedLevel(int32_t level) const { return !IsBulletLevel(level); }

    int32_t SourceId = 0;
    uint8_t KindByte = 0; // low 7 bits: 1 single-level, 0 multi-level
    std::array<TListLevel, LEVEL_COUNT> Levels{};
    std::vector<int32_t> SourceNumbers; // list overrides of the file being read
    std::vector<int32_t> SecondList;
    intptr_t WorkMark = 0; // scratch of algorithms that walk all definitions
    // The list's paragraphs in document order as the last renumbering met them; entries
    // from NumberedCount on are stale. Only list numbering fills it; it only grows.
    std::vector<TPar*> Numbered;
    int32_t NumberedCount = 0;
    int32_t ListId = 0;
};

bool SamePictureBullet(const TDocObject* a, const TDocObject* b);

// For each level 0..8 whose placeholder occurs in the level text, the 1-based position of
// its first occurrence (the RTF level-numbers value).
std::string LevelNumbersText(std::u16string_view levelText);

// A list label typed at a paragraph start: "1.", "(a)", "iv)", "i.". True when at least one
// kind was recognised; the level text is the typed text with the core replaced by the
// placeholder of level 0.
bool ParseTypedListNumber(std::u16string_view typed, std::u16string& levelText,
                          std::vector<int32_t>& kinds, std::vector<int32_t>& values);

} // namespace vel
