// The Word reader's lists: the list definitions (LST) with their levels, the list
// overrides (LFO) that paragraphs name, and a paragraph's list override (WordReaderImpl.h).

#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/readers/word/WordReaderImpl.h"
#include "platform/text/CodePage.h"

#include <algorithm>

namespace vel {

namespace {

constexpr size_t kMaxLists = 4096;

} // namespace

// One LVL at `at`: its fixed part, the paragraph and character sprms and the level text.
// Returns the offset after it. `full` reads everything; otherwise empty sprms and an empty
// text leave the level's own.
size_t TWordReader::ReadListLevel(std::span<const uint8_t> b, size_t at, TListLevel& level,
                                  bool full) {
    const auto lvlf = WordSlice(b, static_cast<int64_t>(at), 28);
    level.StartNumber = static_cast<int32_t>(WordGet32(lvlf, 0));
    level.NumberFormat = lvlf[4];
    level.Alignment = std::min(lvlf[5] & 3, 2);
    level.Legal = (lvlf[5] >> 2) & 1;
    if (full) {
        level.NoRestart = (lvlf[5] >> 3) & 1;
        // the levels above ilvlRestartLim that still restart this one
        level.RestartLimit = level.NoRestart ? std::min<uint8_t>(lvlf[26], 9) : 0;
    }
    level.Follow = std::min<uint8_t>(lvlf[15], 2);
    const size_t chpx = lvlf[24], papx = lvlf[25];
    at += 28;
    const auto parSprms = WordSlice(b, static_cast<int64_t>(at), static_cast<int64_t>(papx));
    at += papx;
    const auto charSprms = WordSlice(b, static_cast<int64_t>(at), static_cast<int64_t>(chpx));
    at += chpx;
    if (full || papx > 0) {
        TWordPapRecord pap;
        sprms_.ApplyPar(parSprms, pap);
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            level.ParFormat[w] = w == paTabs && pap.V[w] == -1 ? UNDEFINED_VALUE : pap.V[w];
    }
    if (full || chpx > 0) {
        TWordChpRecord chp;
        sprms_.ApplyChar(charSprms, chp);
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            level.CharFormat[w] = chp.V[w];
        // a picture bullet names its picture by its place in the "_PictureBullets" bookmark
        int64_t picture = -1;
        bool bullet = false;
        for (size_t o = 0; o < charSprms.size();) {
            const size_t length = SprmLength(charSprms.subspan(o), true);
            if (length == 0 || o + length > charSprms.size()) break;
            const uint16_t op = static_cast<uint16_t>(charSprms[o] | charSprms[o + 1] << 8);
            if (op == 0x6887) picture = WordGet32(charSprms, static_cast<int64_t>(o + 2));
            if (op == 0x4888) bullet = WordGet16(charSprms, static_cast<int64_t>(o + 2)) != 0;
            o += length;
        }
        level.PendingPicture =
            bullet && picture >= 0 && picture < INT32_MAX ? static_cast<int32_t>(picture) : -1;
    }
    const size_t count = WordGet16(b, static_cast<int64_t>(at));
    at += 2;
    const auto text = WordSlice(b, static_cast<int64_t>(at), static_cast<int64_t>(2 * count));
    at += 2 * count;
    if (full || count > 0) {
        level.LevelText.clear();
        // a symbol font's private character (U+F0B7) stays that character, as RTF gives it
        for (size_t k = 0; k < count && k < 255; ++k)
            level.LevelText += static_cast<char16_t>(text[2 * k] | text[2 * k + 1] << 8);
    }
    return at;
}

void TWordReader::ReadLists() {
    if (!word97_) {
        sprms_.Anld = [this](std::span<const uint8_t> anld, TWordPapRecord& pap) {
            ApplyAnld(anld, pap);
        };
        return;
    }
    const int64_t fcLst = static_cast<uint32_t>(Fib32(0, 0x2E2));
    const int64_t lcbLst = Fib32(0, 0x2E6);
    const auto lfo = TableBytes(0, 0x2EA);
    if (lcbLst < 2 || lfo.size() < 4) return;
    // The definitions, and right after them the levels of each, in order. Word counts the
    // levels in the table's length and other programs do not: the count of definitions
    // says where they start.
    const auto& table = *table_;
    const auto lst = WordSlice(table, fcLst, lcbLst);
    const size_t count = std::min<size_t>(WordGet16(lst, 0), kMaxLists);
    const auto after = std::span<const uint8_t>(table).subspan(static_cast<size_t>(fcLst));
    size_t at = 2 + 28 * count;
    for (size_t i = 0; i < count; ++i) {
        const auto lstf = WordSlice(lst, static_cast<int64_t>(2 + 28 * i), 28);
        auto list = std::make_unique<TAutoList>();
        list->ListId = static_cast<int32_t>(WordGet32(lstf, 0));
        list->SourceId = list->ListId;
        const bool simple = (lstf[26] & 1) != 0;
        list->KindByte = simple ? 1 : 0;
        for (int k = 0; k < (simple ? 1 : TAutoList::LEVEL_COUNT); ++k)
            at = ReadListLevel(after, at, list->Levels[static_cast<size_t>(k)], true);
        st_.ListDefs.push_back(std::move(list));
    }
    // The overrides: what paragraphs name. Overrides that change nothing number one list
    // together; an override that restarts numbers a list of its own, which no other joins.
    std::vector<TAutoList*> continued; // owned by the document
    const size_t overrides = std::min<size_t>(WordGet32(lfo, 0), kMaxLists);
    at = 4 + 16 * overrides;
    WordSlice(lfo, 0, static_cast<int64_t>(at));
    for (size_t j = 0; j < overrides; ++j) {
        const int32_t lsid = static_cast<int32_t>(WordGet32(lfo, static_cast<int64_t>(4 + 16 * j)));
        const size_t levels = lfo[4 + 16 * j + 12];
        // Each override's data: a position (all ones, or what Word left there), then its
        // levels. A file that ends before the position of an override without levels
        // still reads.
        if (levels > 0 || at + 4 <= lfo.size()) at += 4;
        const TAutoList* definition = nullptr;
        for (auto it = st_.ListDefs.rbegin(); it != st_.ListDefs.rend(); ++it)
            if ((*it)->ListId == lsid) {
                definition = it->get();
                break;
            }
        // Which levels start anew, found before the data is read.
        bool starts = false;
        size_t scan = at;
        std::vector<size_t> starts_at;
        for (size_t k = 0; k < levels; ++k) {
            const auto lfolvl = WordSlice(lfo, static_cast<int64_t>(scan), 8);
            starts_at.push_back(scan);
            starts = starts || (lfolvl[4] & 0x10) != 0;
            scan += 8;
            if (lfolvl[4] & 0x20) {
                TListLevel skipped;
                scan = ReadListLevel(lfo, scan, skipped, true);
            }
        }
        at = scan;
        if (!definition) continue;
        if (!starts) {
            const auto joined = std::find_if(continued.begin(), continued.end(),
                                             [&](const TAutoList* l) { return l->ListId == lsid; });
            if (joined != continued.end()) {
                (*joined)->SourceNumbers.push_back(static_cast<int32_t>(j));
                continue;
            }
        }
        auto list = std::make_unique<TAutoList>();
        list->Assign(*definition);
        list->ListId = lsid;
        list->SourceNumbers = {static_cast<int32_t>(j)};
        for (size_t from : starts_at) {
            const auto lfolvl = WordSlice(lfo, static_cast<int64_t>(from), 8);
            TListLevel& level = list->Levels[std::min<size_t>(lfolvl[4] & 0x0F, 8)];
            if (lfolvl[4] & 0x20)
                ReadListLevel(lfo, from + 8, level, false);
            else if (lfolvl[4] & 0x10)
                level.StartNumber = static_cast<int32_t>(WordGet32(lfolvl, 0));
        }
        charged_ += static_cast<int64_t>(sizeof(TAutoList));
        TAutoList* added = doc_.AddList(std::move(list));
        if (!starts) continued.push_back(added);
    }
    st_.ListsFromTable = true;
    sprms_.ListOverride = [this](int32_t number, TWordPapRecord& pap) {
        ApplyListOverride(number, pap);
    };
}

void TWordReader::ApplyListOverride(int32_t number, TWordPapRecord& pap) {
    for (auto it = doc_.Lists.rbegin(); it != doc_.Lists.rend(); ++it) {
        const TAutoList& list = **it;
        if (std::find(list.SourceNumbers.begin(), list.SourceNumbers.end(), number - 1) ==
            list.SourceNumbers.end())
            continue;
        const int32_t index =
            pap.V[paListLevel] == UNDEFINED_VALUE ? 0 : std::clamp(pap.V[paListLevel], 0, 8);
        const TListLevel& level = list.UsedLevel(index);
        for (int w = paInTable - 2; w >= 0; --w)
            if (level.ParFormat[w] != UNDEFINED_VALUE && w != paTabs) pap.V[w] = level.ParFormat[w];
        // (a style's tab stops are its own: its level's stop stays the level's, as RTF and
        // DOCX files keep it)
        if (level.ParFormat[paTabs] != UNDEFINED_VALUE && pap.V[paTabs] == UNDEFINED_VALUE &&
            !readingStyle_)
            pap.V[paTabs] = level.ParFormat[paTabs];
        pap.V[paList] = static_cast<int32_t>(list.Handle());
        return;
    }
    pap.V[paList] = 0; // 0 takes the paragraph out of its style's list
}

void TWordReader::ApplyAnld(std::span<const uint8_t> a, TWordPapRecord& pap) {
    if (a.size() < 52) return;
    TListLevel level;
    level.CharFormat = UndefinedCharFormat;
    level.ParFormat = UndefinedParFormat;
    level.NumberFormat = a[0];
    level.Alignment = std::min(a[3] & 3, 2);
    level.PreviousLevels = (a[3] >> 2) & 1;
    // the texts before and after the number share 32 characters
    const size_t before = std::min<size_t>(a[1], 32);
    const size_t after = std::min<size_t>(a[2], 32 - before);
    auto text = [&](size_t from, size_t count) {
        return AnsiToWide(1252,
                          std::string(reinterpret_cast<const char*>(a.data()) + 20 + from, count));
    };
    level.TextBefore = text(0, before);
    level.TextAfter = text(before, after);
    if (level.TextAfter == std::u16string(1, u'\0')) level.TextAfter = u".";
    // bits of byte 3 enable bold, italic, small caps and caps from bits of byte 4
    static constexpr int32_t kSet[4] = {cfBold, cfItalic, cfSmallCaps, cfAllCaps};
    for (int k = 0; k < 4; ++k)
        if (a[3] & (0x10 << k)) level.CharFormat[kSet[k]] = (a[4] >> (3 + k)) & 1;
    if (a[4] & 1) level.CharFormat[cfStrike] = (a[4] >> 7) & 1;
    if (a[4] & 2) level.CharFormat[cfUnderline] = a[5] & 7;
    if ((a[5] >> 3) < 17) level.CharFormat[cfColor] = WordIndexColor(a[5] >> 3);
    const size_t font = static_cast<size_t>(a[6] | a[7] << 8);
    if (font < fontMap_.size()) level.CharFormat[cfFont] = fontMap_[font];
    if (const int32_t size = a[8] | a[9] << 8) level.CharFormat[cfSize] = size;
    level.StartNumber = a[10] | a[11] << 8;
    level.ParFormat[paFirstIndent] = pap.V[paFirstIndent];
    level.ParFormat[paLeftIndent] = pap.V[paLeftIndent];
    level.LevelText = level.TextBefore + level.TextAfter;
    const int32_t index =
        pap.V[paListLevel] == UNDEFINED_VALUE ? 0 : std::clamp(pap.V[paListLevel], 0, 8);
    auto list = std::make_unique<TAutoList>();
    list->KindByte = index == 0 ? 1 : 0;
    list->Levels[static_cast<size_t>(index)] = level;
    // paragraphs in a row numbered alike share one list
    if (lastAnldList_ && lastAnldList_->SameAs(*list, 0)) {
        pap.V[paList] = static_cast<int32_t>(lastAnldList_->Handle());
        return;
    }
    charged_ += static_cast<int64_t>(sizeof(TAutoList));
    pap.V[paList] = static_cast<int32_t>(list->Handle());
    lastAnldList_ = doc_.AddList(std::move(list));
}

} // namespace vel
