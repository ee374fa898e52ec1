// The formatting commands that change a value relative to what the text has: a character
// attribute stepped or scaled (each run of a mixed selection from its own value), the size
// of all main text shrunk until the page count falls, and paragraph indents, spacing and
// list levels moved per group of paragraphs that share the value.

#include "core/Settings.h"
#include "core/SettingsCatalogue.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Operation.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/Resources.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

std::vector<int32_t> PredefinedFontSizes() {
    const std::vector<int32_t>& own = Options().General.FontSizes;
    if (!own.empty()) return own;
    const std::span<const int32_t> builtIn = BuiltInFontSizes();
    return {builtIn.begin(), builtIn.end()};
}

// The attribute's new value from its current one, inside the attribute's limits.
int32_t SteppedValue(int32_t attribute, int32_t current, int32_t delta) {
    int64_t value = static_cast<int64_t>(current) + delta;
    if (attribute == cfSize) {
        if (delta == -2000 || delta == 2000) {
            value = current;
            std::vector<int32_t> sizes = PredefinedFontSizes();
            std::sort(sizes.begin(), sizes.end());
            if (delta < 0) {
                const auto below = std::lower_bound(sizes.begin(), sizes.end(), current);
                if (below != sizes.begin()) value = *std::prev(below);
            } else {
                const auto above = std::upper_bound(sizes.begin(), sizes.end(), current);
                if (above != sizes.end()) value = *above;
            }
        } else if (delta < -1999 || delta > 1999) {
            value = std::llround(static_cast<double>(current) * (delta - 2000) / 100.0);
        }
        return static_cast<int32_t>(std::clamp<int64_t>(value, 2, 2000));
    }
    if (attribute == cfSpacing) {
        // Letter spacing moves from the nearest even value, halves away from zero.
        const int64_t even = current >= 0 ? (static_cast<int64_t>(current) + 1) / 2 * 2
                                          : -((-static_cast<int64_t>(current) + 1) / 2 * 2);
        return static_cast<int32_t>(std::clamp<int64_t>(even + delta, -20000, 20000));
    }
    if (attribute == cfPosition)
        return static_cast<int32_t>(std::clamp<int64_t>(value, -1000, 1000));
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// The runs of characters [from, to) of a paragraph that have one value of the attribute,
// as its attribute records set it.
struct TAttributeRun {
    int32_t From, To, Value;
};
std::vector<TAttributeRun> AttributeRuns(TPar& p, int32_t attribute, int32_t from, int32_t to) {
    std::vector<TAttributeRun> runs;
    p.NormalizeControls();
    int32_t value = DefaultCharFormat[attribute], character = 0;
    auto add = [&] {
        if (character >= from && character < to) {
            if (!runs.empty() && runs.back().To == character && runs.back().Value == value)
                ++runs.back().To;
            else
                runs.push_back({character, character + 1, value});
        }
        ++character;
    };
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            for (int32_t k = 0; k < run; ++k)
                add();
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        if (code == attribute) value = RecordValue(b + o);
        if (OccupiesPosition(code)) add();
        o += RECORD_SIZE;
    }
    return runs;
}

// The first multi-level list of the list gallery whose nine levels are all bullets (or all
// numbered); nullptr when the gallery has none or cannot be read.
std::unique_ptr<TAutoList> GalleryList(bool bullets) {
    const std::span<const uint8_t> data = GetResourceData("LSTGAL", "LSTGAL");
    if (data.empty()) return nullptr;
    TDoc gallery(true);
    const std::string_view rtf(reinterpret_cast<const char*>(data.data()), data.size());
    if (!LoadRtfFromMemory(gallery, rtf).Ok()) return nullptr;
    for (const auto& list : gallery.Lists) {
        if (list->IsSingleLevel()) continue;
        bool all = true;
        for (int32_t l = 0; l < TAutoList::LEVEL_COUNT && all; ++l)
            all = list->IsBulletLevel(l) == bullets;
        if (!all) continue;
        auto copy = std::make_unique<TAutoList>();
        copy->Assign(*list);
        // Nothing of the gallery document may stay referred to.
        for (TListLevel& level : copy->Levels) {
            level.LinkedStyle = nullptr;
            level.PictureBullet = nullptr;
        }
        return copy;
    }
    return nullptr;
}

} // namespace

void TDoc::ChangeCharAttributeBy(const TCompoundFragment* fragment, const TDocRange* range,
                                 int32_t attribute, int32_t delta) {
    if (attribute < 0 || attribute >= CHAR_FORMAT_WORDS) return;
    TCharFormat request = UndefinedCharFormat;
    if (!fragment && !range && !HasSelection()) {
        // Stepped from the typing format; FormatFont decides where it goes.
        int32_t current = SelectionCharFormat[attribute];
        if (current == UNDEFINED_VALUE) {
            TCharFormat here;
            GetCharFormatAt(Caret, here);
            current = here[attribute];
        }
        request[attribute] = SteppedValue(attribute, current, delta);
        FormatFont(nullptr, nullptr, request, 0);
        return;
    }
    for (const TDocRange& r : FormattingRanges(*this, fragment, range)) {
        if (IsFragmentEmpty(r)) continue;
        TCharFormat common;
        GetCommonCharFormat(nullptr, r, common);
        if (common[attribute] != UNDEFINED_VALUE) {
            request[attribute] = SteppedValue(attribute, common[attribute], delta);
            FormatFont(nullptr, &r, request, 0);
            continue;
        }
        // Mixed: each run of one value steps from that value.
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t i = std::max(0, r.Start.Par); i <= last; ++i) {
            TPar* p = GetParagraph(i);
            if (!p || IsRowEndParagraph(i)) continue;
            const int32_t from = i == r.Start.Par ? r.Start.Offset : 0;
            const int32_t to = i == r.End.Par ? r.End.Offset : p->CharCount();
            for (const TAttributeRun& run : AttributeRuns(*p, attribute, from, to)) {
                request[attribute] = SteppedValue(attribute, run.Value, delta);
                const TDocRange part{{i, run.From, 0, 0}, {i, run.To, 0, 0}};
                FormatFont(nullptr, &part, request, 0);
            }
        }
    }
}

bool TDoc::ShrinkPageCount() {
    // The whole text is paginated again after every step: the changes of this operation
    // are laid out only when it ends.
    auto repaginate = [this] { Paginate(0, INT32_MAX); };
    repaginate();
    PushFlagOn(flHideSelectionChanges);
    PushFlagOn(flNoArrangeControls);
    PushFlagOff(flRulersFollow);
    TPooledFragment selection;
    selection->Assign(*Selection);
    const TDocPosition caret = Caret;
    TOperation* operation = GetCurrentOperation();
    bool shrunk = false;
    TDocRange main;
    GetMainTextRange(main);
    while (operation) {
        TCharFormat common;
        GetCommonCharFormat(nullptr, main, common);
        const size_t pages = Pages.size();
        const size_t steps = operation->Steps.size();
        if (common[cfSize] != 2) ChangeCharAttributeBy(nullptr, &main, cfSize, -1);
        // At the smallest size, or with nothing left that could shrink, the text stays as
        // it was.
        if (operation->Steps.size() == steps) {
            operation->Undo();
            operation->Steps.clear();
            repaginate();
            break;
        }
        repaginate();
        if (Pages.size() != pages) {
            shrunk = true;
            break;
        }
    }
    Selection->Assign(*selection);
    Caret = caret;
    UpdateSelectionFormat();
    GetPostActions().Selection->Assign(*Selection);
    GetPostActions().Caret = Caret;
    PopFlags(3);
    return shrunk;
}

void TDoc::ChangeParagraphsBy(const TCompoundFragment* fragment, const TDocRange* range,
                              uint8_t kind, int32_t delta) {
    if (kind > 7) return;
    const bool listKind = kind >= 6;
    // Paragraphs belong to one group while the words the kind changes are equal (and, but
    // for list levels, while no section starts).
    auto sameGroup = [&](int32_t a, int32_t b) {
        const TParFormat& x = GetParagraph(a)->Format;
        const TParFormat& y = GetParagraph(b)->Format;
        if (listKind) return x[paList] == y[paList] && x[paListLevel] == y[paListLevel];
        const TSection* s = GetSectionOfParagraph(b);
        if (s && s->FirstParagraph == b) return false;
        if (kind <= 1)
            return x[paFirstIndent] == y[paFirstIndent] && x[paLeftIndent] == y[paLeftIndent];
        const int word = kind <= 3 ? paSpaceBefore : paSpaceAfter;
        return x[word] == y[word];
    };
    std::vector<std::pair<int32_t, int32_t>> groups;
    for (const TDocRange& r : FormattingRanges(*this, fragment, range)) {
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t i = std::max(0, r.Start.Par); i <= last;) {
            int32_t end = i;
            while (end + 1 <= last && sameGroup(i, end + 1))
                ++end;
            groups.emplace_back(i, end);
            i = end + 1;
        }
    }
    for (const auto& [first, last] : groups) {
        const TParFormat old = GetParagraph(first)->Format;
        const TSection* group = GetSectionGroupStart(first);
        const TPageSetup page = group ? group->PageSetup : Sections.front()->PageSetup;
        const int32_t textWidth = page[psTextWidth];
        const int32_t maxSpace = page[psHeight] * 4 / 10;
        const TDocRange paragraphs{{first, 0, 0, 0}, {last, GetParagraph(last)->CharCount(), 0, 0}};
        TParFormat request = UndefinedParFormat;
        switch (kind) {
        case 0: {
            int32_t left = old[paLeftIndent] + delta;
            left = std::max(left, old[paFirstIndent] < 0 ? -old[paFirstIndent] : 0);
            request[paLeftIndent] = std::min(left, textWidth);
            request[paFirstIndent] = old[paFirstIndent];
            break;
        }
        case 1: {
            const int32_t left = std::clamp(old[paLeftIndent] + delta, 0, std::max(0, textWidth));
            request[paLeftIndent] = left;
            request[paFirstIndent] = old[paLeftIndent] + old[paFirstIndent] - left;
            break;
        }
        case 2:
        case 4: {
            const int word = kind == 2 ? paSpaceBefore : paSpaceAfter;
            request[word] = old[word] == -20 ? 0 : std::max(0, old[word] - 60);
            break;
        }
        case 3:
        case 5: {
            const int word = kind == 3 ? paSpaceBefore : paSpaceAfter;
            request[word] = old[word] == -20 ? (kind == 5 ? std::min(340, maxSpace) : 340)
                                             : std::min(old[word] + 60, maxSpace);
            break;
        }
        default: {
            TAutoList* list = ListOfFormat(*this, old);
            const int32_t level = old[paListLevel] == UNDEFINED_VALUE ? 0 : old[paListLevel];
            if (!list || (kind == 6 && level <= 0) || (kind == 7 && level >= 8)) continue;
            const int32_t newLevel = kind == 6 ? level - 1 : level + 1;
            const TStyle* style = Styles ? Styles->Get(old[paStyle]) : nullptr;
            if (style && style->HasList()) {
                // A style-controlled list moves to the style of the neighbouring level.
                const int32_t other = Styles->IndexOfListLevel(list, newLevel);
                if (other >= 0) ApplyStyle(nullptr, &paragraphs, other, true);
                continue;
            }
            if (list->IsSingleLevel() && newLevel > 0) {
                // A single-level list becomes a gallery list of the same kind, its first
                // level kept and the deeper ones indented from the paragraph.
                std::unique_ptr<TAutoList> definition = GalleryList(list->IsBulletLevel(0));
                if (definition) {
                    definition->Levels[0] = list->Levels[0];
                    definition->Levels[0].ParFormat[paFirstIndent] = old[paFirstIndent];
                    definition->Levels[0].ParFormat[paLeftIndent] = old[paLeftIndent];
                    for (int32_t l = 1; l < TAutoList::LEVEL_COUNT; ++l) {
                        definition->Levels[static_cast<size_t>(l)].ParFormat[paLeftIndent] =
                            old[paLeftIndent] + 360 * l;
                        definition->Levels[static_cast<size_t>(l)].ParFormat[paFirstIndent] =
                            old[paFirstIndent];
                    }
                    ChangeListDefinition(list, *definition);
                }
            }
            // The level's indents, or those every paragraph at that level shares.
            const TParFormat& levelFormat = list->UsedLevel(newLevel).ParFormat;
            int32_t firstIndent = levelFormat[paFirstIndent],
                    leftIndent = levelFormat[paLeftIndent];
            bool found = false, same = true;
            for (const TPar* p : Paragraphs) {
                if (ListOfFormat(*this, p->Format) != list || p->Format[paListLevel] != newLevel)
                    continue;
                if (!found) {
                    firstIndent = p->Format[paFirstIndent];
                    leftIndent = p->Format[paLeftIndent];
                    found = true;
                } else if (p->Format[paFirstIndent] != firstIndent ||
                           p->Format[paLeftIndent] != leftIndent) {
                    same = false;
                    break;
                }
            }
            if (found && !same) {
                firstIndent = levelFormat[paFirstIndent];
                leftIndent = levelFormat[paLeftIndent];
            }
            request[paListLevel] = newLevel;
            if (firstIndent != UNDEFINED_VALUE && leftIndent != UNDEFINED_VALUE) {
                request[paFirstIndent] = firstIndent;
                request[paLeftIndent] = leftIndent;
            }
            break;
        }
        }
        FormatParagraphs(nullptr, &paragraphs, request);
    }
}

} // namespace vel
