// The font and paragraph groups of the reveal-formatting text: a summary of what all of the
// scope has, then the census entries (values that only part of the scope has, or, reporting
// direct formatting, what differs from the paragraphs' styles), each with links to its
// fragments.

#include "engine/model/Document.h"
#include "engine/model/FormatDescription.h"
#include "engine/model/StyleSheet.h"
#include "panels/HyperMarkup.h"
#include "panels/RevealBuild.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cctype>

namespace vel::reveal {

namespace {

struct TGroupKind {
    bool Font;
    TCensusTableKind Table;
    int32_t SkippedWord;
    int32_t StyleHeadingId, SharedId, RemoveId, IntoStyleId, DescribeId;
    int32_t RangeId, RangeRemoveId;
    const char* KeyPrefix;
    const char* NothingDirect;
};

constexpr TGroupKind kFontGroup{
    true,        ctCharacter,       cfLanguage,      rlFontStyleHeading,
    rlStyleFont, rlRemoveFont,      rlFontIntoStyle, rlFragmentFont,
    rlRangeFont, rlRemoveRangeFont, "font",          "\x0E\rNo direct font formatting. "};
constexpr TGroupKind kParagraphGroup{
    false,      ctParagraph,      paStyle,        rlParStyleHeading,
    rlStylePar, rlRemovePar,      rlParIntoStyle, rlFragmentPar,
    rlRangePar, rlRemoveRangePar, "par",          "\x0E\rNo direct paragraph formatting. "};

std::string FontSortName(int32_t font) {
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    std::string name = reg ? reg->GetName() : std::string();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool SortsBefore(const TCensusEntry& a, const TCensusEntry& b) {
    if (a.Word != b.Word) return a.Word < b.Word;
    if (a.Word == cfFont && a.Value != b.Value)
        return FontSortName(a.Value) < FontSortName(b.Value);
    return a.Value < b.Value;
}

class TGroupWriter {
public:
    TGroupWriter(TBuild& b, const TGroupKind& kind) : b_(b), kind_(kind) {}

    void Write() {
        const bool summary = !b_.Direct && WriteSummary();
        std::vector<int32_t> passes;
        if (b_.Direct)
            for (const auto& used : b_.UsedStyles)
                passes.push_back(used.second);
        else
            passes.push_back(-1);
        bool written = false;
        for (int32_t style : passes) {
            std::vector<const TCensusEntry*> entries = Collect(style);
            if (entries.empty()) continue;
            if (summary) b_.Out += "\r";
            WritePass(style, entries, written);
            written = true;
        }
        if (b_.Direct && !written)
            b_.Out += std::string(kind_.NothingDirect) + Corresponds(b_.ScopeCode, kind_.Font);
        b_.Out += "\x0F\x0F";
    }

private:
    // What the links of a fragment stand for: the remove and "into the style" links act on
    // these words.
    void Record(const std::vector<const TCensusEntry*>& run, int32_t target) {
        auto& list = kind_.Font ? b_.Page.RevealedChar : b_.Page.RevealedPar;
        for (const TCensusEntry* e : run)
            list.push_back({e->Word, e->Value, e->Partner, target});
    }

    bool WithIcons() const { return b_.Direct && (b_.ForDoc || b_.Selected); }
    bool AtCursorDirect() const { return b_.Direct && !b_.ForDoc && !b_.Selected; }

    bool WriteSummary() {
        std::string description, tail;
        int32_t id = 0;
        if (kind_.Font) {
            TCharFormat f = b_.Page.SubjectCharFormat;
            for (int32_t w = cfBold; w <= cfLanguage; ++w)
                if (f[w] == DefaultCharFormat[w]) f[w] = UNDEFINED_VALUE;
            f[cfLanguage] = UNDEFINED_VALUE;
            description =
                DescribeFormatting(f, UndefinedParFormat, ", ", dfColorSwatch | dfNoBreakSpaces);
            tail = DescribeMissingFont(f);
            id = rlSubjectFont;
        } else {
            const TParFormat& common = b_.Page.SubjectParFormat;
            TParFormat f = common;
            SubtractParFormat(f, DefaultParFormat);
            for (int32_t w : {paAlignment, paLineSpacing, paLineSpacingMultiple})
                f[w] = common[w];
            f[paStyle] = UNDEFINED_VALUE;
            description =
                DescribeFormatting(UndefinedCharFormat, f, ", ", dfColorSwatch | dfNoBreakSpaces);
            id = rlSubjectPar;
        }
        if (description.empty()) return false;
        b_.Out += FormattedWith(b_.ScopeCode, id, SafeDescription(description), tail);
        return true;
    }

    std::vector<const TCensusEntry*> Collect(int32_t style) const {
        std::vector<const TCensusEntry*> out;
        const TCensusTable& table = b_.Doc.Census.Tables[kind_.Table];
        for (int32_t i = 0; i < table.Count(); ++i) {
            const TCensusEntry& e = table.Entry(i);
            if (e.Word == kind_.SkippedWord) continue;
            if (b_.Direct ? b_.StyleOfEntry(e) != style : b_.IsWholeScope(e.Fragment)) continue;
            out.push_back(&e);
        }
        std::stable_sort(out.begin(), out.end(), [](const TCensusEntry* a, const TCensusEntry* b) {
            return SortsBefore(*a, *b);
        });
        return out;
    }

    // The description of the formats a run of entries sets; the paragraph group reports
    // direct formatting relative to the style of the run's first paragraph.
    std::string Describe(const std::vector<const TCensusEntry*>& run, std::string* fontNote) const {
        if (kind_.Font) {
            TCharFormat f = UndefinedCharFormat;
            for (const TCensusEntry* e : run)
                f[e->Word] = e->Value;
            if (fontNote) *fontNote = DescribeMissingFont(f);
            return SafeDescription(DescribeFormatting(
                f, UndefinedParFormat, ", ", dfOffStates | dfColorSwatch | dfNoBreakSpaces));
        }
        TParFormat f = UndefinedParFormat;
        for (const TCensusEntry* e : run) {
            f[e->Word] = e->Value;
            if (e->Word == paLeftIndent) f[paFirstIndent] = e->Partner;
            if (e->Word == paLineSpacing) f[paLineSpacingMultiple] = e->Partner;
        }
        if (b_.Direct && !run.empty()) {
            const TStyle* style =
                b_.Doc.Styles ? b_.Doc.Styles->Get(b_.StyleOfEntry(*run[0])) : nullptr;
            if (style) {
                TParFormat resolved;
                style->ResolveFormat(nullptr, &resolved, rfListIndents);
                SubtractParFormat(f, resolved);
            }
        }
        if (fontNote) fontNote->clear();
        return SafeDescription(DescribeFormatting(UndefinedCharFormat, f, ", ",
                                                  dfOffStates | dfColorSwatch | dfNoBreakSpaces));
    }

    // The style heading of a pass reporting direct formatting; true when it opened an indent.
    bool WriteStyleHeading(int32_t style, std::vector<const TCensusEntry*>& entries) {
        const std::string name = MarkupSafe(b_.StyleName(style));
        const TCensusEntry* styleEntry = b_.Doc.Census.Tables[ctParagraph].First(paStyle, style);
        TCompoundFragment styleFragment;
        if (styleEntry) styleFragment = styleEntry->Fragment;
        std::vector<const TCensusEntry*> shared;
        if (styleEntry) {
            for (auto it = entries.begin(); it != entries.end();) {
                if (b_.Doc.SameNormalizedFragments((*it)->Fragment, styleFragment)) {
                    shared.push_back(*it);
                    it = entries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        const std::string description = shared.empty() ? std::string() : Describe(shared, nullptr);
        const int32_t f = b_.Target(styleFragment);
        Record(shared, f);
        std::string& out = b_.Out;
        out += Background(b_.Shade) + "\r\rThe \x0B" + Link(kind_.StyleHeadingId, style, name) +
               "\x0B " + Link(rlSelectStyleParagraphs, f, "paragraphs");
        if (description.empty()) {
            out += " include fragments with direct formatting:\r" + Background(b_.PanelColor) +
                   "\r\x13";
            return true;
        }
        out += " are \x0C"
               "224\x0C"
               "entirely formatted\x0C\x0C with the following direct formatting:\r" +
               Background(b_.PanelColor) + "\x13\r\r" + Link(kind_.SharedId, f, description) +
               Icon(kind_.RemoveId, f, "", 19) + Icon(kind_.IntoStyleId, f, "", 22) + "\x13";
        if (entries.empty()) return false;
        out += "\r\rThe \x0B" + name +
               "\x0B paragraphs are also partially formatted with the following direct "
               "formatting:\r\x13";
        return true;
    }

    void WritePass(int32_t style, std::vector<const TCensusEntry*>& entries, bool passBefore) {
        std::string& out = b_.Out;
        bool indent = false;
        if (WithIcons()) {
            if (passBefore) out += "\r";
            indent = WriteStyleHeading(style, entries);
        } else if (b_.Direct) {
            out += "\rThere is the following direct formatting at current cursor position:\r\r";
        } else {
            out += Includes(b_.ScopeCode);
        }
        const std::string styleName = style >= 0 ? b_.StyleName(style) : std::string();
        int32_t previousWord = -1;
        bool shade = true;
        for (size_t i = 0; i < entries.size(); ++i) {
            const TCensusEntry& e = *entries[i];
            std::vector<const TCensusEntry*> run{&e};
            if (b_.Direct) {
                for (size_t j = i + 1; j < entries.size();) {
                    if (entries[j]->Fragment.SameAs(e.Fragment)) {
                        run.push_back(entries[j]);
                        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(j));
                    } else {
                        ++j;
                    }
                }
            }
            if (i > 0 && (b_.Direct || e.Word == previousWord)) out += "\r";
            if (!b_.Direct && e.Word != previousWord) {
                out += "\r" + Background(shade ? b_.Shade : b_.PanelColor) + "\r";
                shade = !shade;
            }
            previousWord = e.Word;
            std::string note;
            const std::string description = Describe(run, &note);
            const std::string key =
                std::string(kind_.KeyPrefix) + "/" + description + "/" + styleName;
            const int32_t f = b_.Target(e.Fragment);
            Record(run, f);
            if (AtCursorDirect()) {
                out += description + note + ".";
            } else {
                out += "\r" +
                       Link(rlSelectFragment, f,
                            std::string(1, hmHidden) + TBuild::Key(key) + hmHidden + hmBold +
                                std::to_string(e.Fragment.GetCount()) + hmBold + " " +
                                FragmentWord(e.Fragment)) +
                       " formatted with " + Link(kind_.DescribeId, f, description) + note;
            }
            if (kind_.Font ? WithIcons() : b_.Direct)
                out += Icon(kind_.RemoveId, f, "", 19) + Icon(kind_.IntoStyleId, f, "", 22);
            const bool rangeRemove = kind_.Font ? WithIcons() : b_.Direct;
            b_.AppendRangeList(e.Fragment, key, {kind_.RangeId, 20},
                               rangeRemove ? std::pair{kind_.RangeRemoveId, 19} : std::pair{0, 0});
        }
        if (indent) out += "\x13";
    }

    TBuild& b_;
    const TGroupKind& kind_;
};

} // namespace

void AppendFontGroup(TBuild& b) {
    TGroupWriter(b, kFontGroup).Write();
}

void AppendParagraphGroup(TBuild& b) {
    TGroupWriter(b, kParagraphGroup).Write();
}

} // namespace vel::reveal
