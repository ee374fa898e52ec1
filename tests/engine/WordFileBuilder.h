#pragma once
// Small Word files made in the tests: what LibreOffice does not write (the older layout with
// and without a piece table, piece properties, a HugePapx) and damaged files. One piece of
// text, one character run and one paragraph run over all of it.

#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel::test {

struct TWordBuild {
    bool Word97 = true;
    bool PieceTable = true;  // the older layout may have none
    bool Compressed = false; // Word 97: 8-bit text (fc bit 30)
    std::u16string Text = u"Hello\r";
    std::vector<uint8_t> Chpx; // sprms of the one character run
    // Or character runs: the text's index after each, and its sprms.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> CharRunList;
    std::vector<uint8_t> Papx; // sprms of the one paragraph run
    // Or the sprms of each paragraph in turn (ended by a paragraph or cell mark), one run per
    // paragraph; paragraphs alike share one PAPX.
    std::vector<std::vector<uint8_t>> ParPapx;
    std::vector<uint16_t> ParStyles;  // the style (istd) of each paragraph run; 0 for the rest
    std::vector<uint8_t> PieceGrpprl; // piece properties, through a grpprl entry
    std::optional<uint16_t> Prm;      // a raw PRM instead
    std::vector<uint8_t> Data;        // the "Data" stream (Word 97)
    uint16_t Flags = 0;               // FIB word 0x0A
    std::optional<uint32_t> SecondCp; // the piece's end CP, when not the text's length
    std::optional<uint8_t> CharRuns;  // crun of the character page, when not 1
    std::vector<uint8_t> Stsh;        // a style sheet (Word 97)
    // Word 97 tables by the FIB offset of their fc, and the story lengths (ccpText first)
    // when the text holds more than the main story.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> Tables;
    std::vector<uint32_t> StoryLengths;
    // The list levels, which follow the list definitions (fc 0x2E2) outside their length.
    std::vector<uint8_t> ListLevels;
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// One simple list of decimal numbers ("1." and a space, id 10) and overrides of it, each
// restarting at a number or not (-1); each paragraph in turn names an override from 1 on, or
// none (0). A paragraph outside the list names none outright: LibreOffice carries the list
// of the paragraph before over to one that names no override at all.
// Each override's data begins with a position: all ones as LibreOffice writes it, or as
// given.
inline void AddListOverrides(TWordBuild& w, const std::vector<int32_t>& starts,
                             const std::vector<uint8_t>& paragraphs,
                             uint32_t dataPosition = 0xFFFFFFFF) {
    std::vector<uint8_t> lst = {1, 0, 10};
    for (size_t k = 0; k < 9; ++k)
        Put16(lst, 2 + 8 + 2 * k, 0x0FFF);
    lst.resize(2 + 28);
    lst[2 + 26] = 1; // simple
    w.ListLevels.assign(28, 0);
    w.ListLevels[0] = 1;  // start
    w.ListLevels[6] = 1;  // the number is the text's first character
    w.ListLevels[15] = 1; // a space after the label
    w.ListLevels.insert(w.ListLevels.end(), {2, 0, 0, 0, '.', 0});
    std::vector<uint8_t> lfo;
    Put32(lfo, 0, static_cast<uint32_t>(starts.size()));
    for (size_t j = 0; j < starts.size(); ++j) {
        Put32(lfo, 4 + 16 * j, 10);
        Put32(lfo, 4 + 16 * j + 12, starts[j] >= 0 ? 1 : 0);
    }
    for (int32_t start : starts) {
        Put32(lfo, lfo.size(), dataPosition);
        if (start < 0) continue;
        Put32(lfo, lfo.size(), static_cast<uint32_t>(start));
        Put32(lfo, lfo.size(), 0x10); // level 0, its start number given
    }
    w.Tables.push_back({0x2E2, lst});
    w.Tables.push_back({0x2EA, lfo});
    for (uint8_t p : paragraphs)
        w.ParPapx.push_back(std::vector<uint8_t>{0x0B, 0x46, p, 0});
}

// One level of a list of nine: its number format, its text (characters 0..8 are the
// placeholders of the levels' numbers) and, when given, the level above which it no longer
// restarts (LVLF bit fNoRestart and ilvlRestartLim).
struct TWordListLevel {
    uint8_t Format = 0;
    std::u16string Text;
    std::optional<uint8_t> NoRestartLimit;
};

// A list of the nine levels given, one override of it; each paragraph in turn is at the
// level given, 9 for no list.
inline void AddListOfLevels(TWordBuild& w, const std::vector<TWordListLevel>& levels,
                            const std::vector<uint8_t>& paragraphs) {
    std::vector<uint8_t> lst = {1, 0, 20};
    lst.resize(2 + 28); // 9 levels, not simple
    for (size_t k = 0; k < 9; ++k)
        Put16(lst, 2 + 8 + 2 * k, 0x0FFF);
    w.ListLevels.clear();
    for (size_t k = 0; k < 9; ++k) {
        const TWordListLevel level = k < levels.size() ? levels[k] : TWordListLevel{};
        std::vector<uint8_t> lvl(28, 0);
        lvl[0] = 1; // start
        lvl[4] = level.Format;
        lvl[15] = 1;
        if (level.NoRestartLimit) {
            lvl[5] = 0x08;
            lvl[26] = *level.NoRestartLimit;
        }
        Put16(lvl, lvl.size(), static_cast<uint32_t>(level.Text.size()));
        for (char16_t c : level.Text)
            Put16(lvl, lvl.size(), c);
        w.ListLevels.insert(w.ListLevels.end(), lvl.begin(), lvl.end());
    }
    std::vector<uint8_t> lfo;
    Put32(lfo, 0, 1);
    Put32(lfo, 4, 20);
    Put32(lfo, 20, 0xFFFFFFFF);
    w.Tables.push_back({0x2E2, lst});
    w.Tables.push_back({0x2EA, lfo});
    // sprmPIlfo 1 and sprmPIlvl, or sprmPIlfo 0
    for (uint8_t level : paragraphs)
        w.ParPapx.push_back(level < 9 ? std::vector<uint8_t>{0x0B, 0x46, 1, 0, 0x0A, 0x26, level}
                                      : std::vector<uint8_t>{0x0B, 0x46, 0, 0});
}

// A list of nine levels, one override of it: level 0 "1.", level 1 "1.a.", level 2 "1.a.I"
// (Roman), deeper levels "1)". Level 2 restarts after every level above it, or with
// noRestartLimit only after those above the limit. Each paragraph in turn is at the level
// given, 9 for no list.
inline void AddOutlineList(TWordBuild& w, std::optional<uint8_t> noRestartLimit,
                           const std::vector<uint8_t>& paragraphs) {
    std::vector<TWordListLevel> levels = {
        {0, {0, u'.'}}, {4, {0, u'.', 1, u'.'}}, {1, {0, u'.', 1, u'.', 2}, noRestartLimit}};
    for (uint8_t k = 3; k < 9; ++k)
        levels.push_back({0, {static_cast<char16_t>(k), u')'}});
    AddListOfLevels(w, levels, paragraphs);
}

inline std::vector<uint8_t> BuildWordStreams(const TWordBuild& w, std::vector<uint8_t>& table) {
    const bool w97 = w.Word97;
    std::vector<uint8_t> main(w97 ? 0x400 : 0x300, 0);
    Put16(main, 0, w97 ? 0xA5EC : 0xA5DC);
    Put16(main, 2, w97 ? 0xC1 : 0x68);
    Put16(main, 0x0A, w.Flags | (w.PieceTable && !w97 ? 0x04 : 0));
    const uint32_t fcText = static_cast<uint32_t>(main.size());
    // the older layout keeps two bytes per character where the FIB says so (fExtChar)
    const bool eight = (!w97 && !(w.Flags & 0x1000)) || w.Compressed;
    for (char16_t c : w.Text) {
        main.push_back(static_cast<uint8_t>(c));
        if (!eight) main.push_back(static_cast<uint8_t>(c >> 8));
    }
    const uint32_t fcEnd = static_cast<uint32_t>(main.size());
    Put32(main, 0x18, fcText);                                            // fcMin
    Put32(main, w97 ? 0x4C : 0x34, static_cast<uint32_t>(w.Text.size())); // ccpText
    main.resize((main.size() + 511) / 512 * 512, 0);
    // The character page.
    const uint32_t chpPage = static_cast<uint32_t>(main.size() / 512);
    std::vector<uint8_t> page(512, 0);
    std::vector<std::pair<size_t, std::vector<uint8_t>>> charRuns = w.CharRunList;
    if (charRuns.empty()) charRuns = {{w.Text.size(), w.Chpx}};
    Put32(page, 0, fcText);
    size_t room = 511;
    for (size_t r = 0; r < charRuns.size(); ++r) {
        const auto& [end, chpx] = charRuns[r];
        Put32(page, 4 * (r + 1), fcText + static_cast<uint32_t>(end * (eight ? 1 : 2)));
        if (chpx.empty()) continue;
        room = (room - 1 - chpx.size()) & ~size_t{1};
        page[4 * (charRuns.size() + 1) + r] = static_cast<uint8_t>(room / 2);
        page[room] = static_cast<uint8_t>(chpx.size());
        std::copy(chpx.begin(), chpx.end(), page.begin() + static_cast<ptrdiff_t>(room + 1));
    }
    page[511] = w.CharRuns.value_or(static_cast<uint8_t>(charRuns.size()));
    main.insert(main.end(), page.begin(), page.end());
    // The paragraph page: a PAPX of style 0 and the sprms, for all the text or per paragraph.
    const uint32_t papPage = chpPage + 1;
    std::vector<std::vector<uint8_t>> runs = {w.Papx};
    std::vector<uint32_t> fcs = {fcText, fcEnd};
    if (!w.ParPapx.empty()) {
        runs = w.ParPapx;
        fcs = {fcText};
        for (size_t i = 0; i < w.Text.size(); ++i)
            if (w.Text[i] == u'\r' || w.Text[i] == u'\a')
                fcs.push_back(fcText + static_cast<uint32_t>((i + 1) * (eight ? 1 : 2)));
        runs.resize(fcs.size() - 1);
    }
    page.assign(512, 0);
    for (size_t k = 0; k < fcs.size(); ++k)
        Put32(page, 4 * k, fcs[k]);
    size_t free = 511;
    std::vector<std::pair<std::vector<uint8_t>, size_t>> stored; // runs alike share their PAPX
    for (size_t r = 0; r < runs.size(); ++r) {
        const uint16_t istd = r < w.ParStyles.size() ? w.ParStyles[r] : 0;
        std::vector<uint8_t> papx = {static_cast<uint8_t>(istd), static_cast<uint8_t>(istd >> 8)};
        papx.insert(papx.end(), runs[r].begin(), runs[r].end());
        if (papx.size() % 2) papx.push_back(0);
        const auto same = std::find_if(stored.begin(), stored.end(),
                                       [&](const auto& s) { return s.first == papx; });
        if (same != stored.end()) {
            page[4 * fcs.size() + (w97 ? 13 : 7) * r] = static_cast<uint8_t>(same->second / 2);
            continue;
        }
        const size_t at = (free - 2 - papx.size()) & ~size_t{1};
        stored.push_back({papx, at});
        page[4 * fcs.size() + (w97 ? 13 : 7) * r] = static_cast<uint8_t>(at / 2);
        if (w97) {
            page[at] = 0;
            page[at + 1] = static_cast<uint8_t>(papx.size() / 2);
            std::copy(papx.begin(), papx.end(), page.begin() + static_cast<ptrdiff_t>(at + 2));
        } else {
            page[at] = static_cast<uint8_t>(papx.size() / 2);
            std::copy(papx.begin(), papx.end(), page.begin() + static_cast<ptrdiff_t>(at + 1));
        }
        free = at;
    }
    page[511] = static_cast<uint8_t>(runs.size());
    main.insert(main.end(), page.begin(), page.end());
    // Tables: Word 97 in "0Table", the older layout at the end of the main stream.
    std::vector<uint8_t>& t = w97 ? table : main;
    auto place = [&](size_t fcField, const std::vector<uint8_t>& bytes) {
        Put32(main, fcField, static_cast<uint32_t>(t.size()));
        Put32(main, fcField + 4, static_cast<uint32_t>(bytes.size()));
        t.insert(t.end(), bytes.begin(), bytes.end());
    };
    auto bins = [&](uint32_t pageNumber) {
        std::vector<uint8_t> b;
        Put32(b, 0, fcText);
        Put32(b, 4, fcEnd);
        if (w97)
            Put32(b, 8, pageNumber);
        else
            Put16(b, 8, pageNumber);
        return b;
    };
    place(w97 ? 0xFA : 0xB8, bins(chpPage));
    place(w97 ? 0x102 : 0xC0, bins(papPage));
    if (!w.Stsh.empty()) place(0xA2, w.Stsh);
    for (const auto& [fc, bytes] : w.Tables) {
        place(fc, bytes);
        if (fc == 0x2E2) t.insert(t.end(), w.ListLevels.begin(), w.ListLevels.end());
    }
    for (size_t s = 0; s < w.StoryLengths.size(); ++s)
        Put32(main, (w97 ? 0x4C : 0x34) + 4 * (s + (s >= 3 ? 1 : 0)), w.StoryLengths[s]);
    if (w.PieceTable) {
        std::vector<uint8_t> clx;
        uint16_t prm = w.Prm.value_or(0);
        if (!w.PieceGrpprl.empty()) {
            clx.push_back(1);
            Put16(clx, 1, static_cast<uint32_t>(w.PieceGrpprl.size()));
            clx.insert(clx.end(), w.PieceGrpprl.begin(), w.PieceGrpprl.end());
            prm = 1; // entry 0
        }
        const size_t pcdt = clx.size();
        clx.push_back(2);
        Put32(clx, pcdt + 1, 4 + 4 + 8);
        Put32(clx, pcdt + 5, 0);
        Put32(clx, pcdt + 9, w.SecondCp.value_or(static_cast<uint32_t>(w.Text.size())));
        Put16(clx, pcdt + 13, 0);
        Put32(clx, pcdt + 15, w.Compressed ? (fcText * 2) | 0x40000000u : fcText);
        Put16(clx, pcdt + 19, prm);
        place(w97 ? 0x1A2 : 0x160, clx);
    }
    return main;
}

inline std::string BuildWordFile(const TWordBuild& w) {
    std::vector<uint8_t> table;
    const std::vector<uint8_t> main = BuildWordStreams(w, table);
    TCompoundFileWriter cfb;
    cfb.AddStream(u"WordDocument", main);
    if (w.Word97) cfb.AddStream(u"0Table", table);
    if (!w.Data.empty()) cfb.AddStream(u"Data", w.Data);
    const std::vector<uint8_t> bytes = cfb.Finish();
    return {bytes.begin(), bytes.end()};
}

} // namespace vel::test
