/*
 * Builds a marked-up report from a formatting census of one scope of the document.
 * BuildRevealPageText drops the previous text and link targets, then either writes a comparison
 * step or has the document collect the census and calls BuildRevealReport. That function works out
 * the common formats and used styles first, because the group writers read them, and then appends
 * each group to the one shared string. Group writers register fragments as targets while they
 * write the links, so text and targets must come from the same build.
 */
#include "panels/RevealText.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "panels/HyperMarkup.h"
#include "panels/RevealBuild.h"
#include "ui/FontManager.h"
#include "ui/LangManager.h"

#include <algorithm>
#include <map>

namespace vel {

namespace {

using reveal::REVEAL_DIRECT;
using reveal::REVEAL_FOR_DOC;

constexpr const char* kRevealGroupTitles[] = {
    "Font formatting", "Paragraph formatting",           "Styles",
    "Language",        "Objects and special characters", "Fields",
    "Unused styles"};

struct TObjectSlot {
    const char* Name;
    int32_t Kind; // special-character kind; -1: counted otherwise
};
// The position in this table is the slot number in the link id (rlObjects + slot) and in
// ObjectFragments. AppendObjectsGroup looks up slots 0 to 14 by Kind but uses the literal numbers
// 15 for tables and 16 and 17 for notes, so moving a row means changing those numbers too.
constexpr TObjectSlot kObjectSlots[REVEAL_OBJECT_SLOTS] = {
    {"section breaks", scSectionBreak},
    {"column breaks", scColumnBreak},
    {"page breaks", scPageBreak},
    {"line breaks", scLineBreak},
    {"tab characters", scTab},
    {"nonbreaking spaces", scNonBreakingSpace},
    {"nonbreaking hyphens", scNonBreakingHyphen},
    {"long dashes", scEmDash},
    {"short dashes", scEnDash},
    {"Em spaces", scEmSpace},
    {"En spaces", scEnSpace},
    {"thin spaces", scQuarterEmSpace},
    {"optional hyphens", scOptionalHyphen},
    {"pictures", scObject},
    {"horizontal lines", CENSUS_HORIZONTAL_LINE},
    {"tables", -1},
    {"footnote references", -1},
    {"endnote references", -1},
    {"hyperlinks", -1},
};

bool IsRowEndOnly(const TDoc& doc, const TCompoundFragment& fragment) {
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            // A range that ends at offset 0 of a later paragraph takes nothing from it: 3:0 to 5:0
            // tests paragraphs 3 and 4. The comparison with Start.Par makes sure that an empty
            // range at offset 0 still has its own paragraph tested.
            if (p == r.End.Par && r.End.Offset == 0 && p > r.Start.Par) break;
            if (!doc.IsRowEndParagraph(p)) return false;
        }
    }
    return true;
}

// The caret on a row-end mark, or a selection of row-end marks only.
bool AtRowEndsOnly(const TDoc& doc) {
    if (doc.HasSelection()) return IsRowEndOnly(doc, *doc.Selection);
    return doc.IsRowEndParagraph(doc.Caret.Par);
}

// Darkens each colour byte to 97 percent, rounding down: 0xF0 is 240, 240 * 97 / 100 is 232, so
// 0xF0F0F0 becomes 0xE8E8E8. Bits above the third byte are dropped.
int32_t ShadeOf(int32_t colour) {
    const int32_t r = (colour & 0xFF) * 97 / 100;
    const int32_t g = (colour >> 8 & 0xFF) * 97 / 100;
    const int32_t b = (colour >> 16 & 0xFF) * 97 / 100;
    return r | g << 8 | b << 16;
}

std::string LanguageName(int32_t language) {
    return reveal::NoBreak(GetLangManager().GetLangName(static_cast<uint32_t>(language)));
}

void AppendCompareInstructions(TDoc& doc, const TRevealDocState& state, TRevealPage& page) {
    std::string& out = page.Text;
    if (state.CompareState == 1) {
        // The literals are split after \x0B because a hex escape takes in every hex digit that
        // follows. Joined to the f of "first" or the C of "Cancel", it would no longer be the same
        // character.
        out += "\rPlease select the \x0B"
               "first fragment\x0B in the document whose formatting you would like to compare, "
               "then click the \x0BOK\x0B button below.";
    } else {
        out += "\rThe " +
               reveal::Link(rlSelectFragment, page.Targets.AddFragment(state.Compared[0]),
                            "first selection fragment") +
               " has been recorded.\r\rPlease select the \x0Bsecond fragment\x0B in the document "
               "whose formatting you would like to compare to the previously selected "
               "fragment, then click the \x0BOK\x0B button below.";
    }
    out += "\r\rOr click the \x0B"
           "Cancel\x0B button below to cancel comparing formatting.\r\r\r\x15\r\x0B";
    // OK becomes a link only when the selection holds something other than row-end marks;
    // otherwise the same words stand as plain text between \x0E marks.
    if (doc.HasSelection() && !IsRowEndOnly(doc, *doc.Selection))
        out += reveal::Link(rlCompareOk, "[    OK    ]");
    else
        out += "\x0E[    OK    ]\x0E";
    out += "       " + reveal::Link(rlCompareCancel, "[  Cancel  ]") + "\x15\x0B\r\r";
}

void AppendStylesGroup(reveal::TBuild& b) {
    std::string& out = b.Out;
    TFormattingCensus& census = b.Doc.Census;
    if (b.ForDoc || b.Selected) {
        out += reveal::Includes(b.ScopeCode);
        bool first = true;
        for (const auto& [name, style] : b.UsedStyles) {
            const TCensusEntry* entry = census.Tables[ctParagraph].First(paStyle, style);
            // UsedStyles comes from walking the paragraphs and the fragment from the census, so a
            // style without a census entry is passed over. Clearing first after this test keeps
            // the extra blank line away from the first style shown.
            if (!entry) continue;
            if (!first) out += "\r";
            first = false;
            const std::string key = "style/" + std::to_string(style);
            const int32_t f = b.Target(entry->Fragment);
            out += "\r" +
                   reveal::Link(rlSelectFragment, f,
                                "\x04" + reveal::TBuild::Key(key) + "\x04\x0B" +
                                    std::to_string(entry->Fragment.GetCount()) + "\x0B " +
                                    reveal::FragmentWord(entry->Fragment)) +
                   " formatted with the " +
                   reveal::Link(rlChooseStyle, f, "\x0B" + MarkupSafe(name) + "\x0B") + " style";
            b.AppendRangeList(entry->Fragment, key, {rlChooseRangeStyle, 20}, {0, 0});
        }
    } else {
        const int32_t style = b.Doc.SelectionParFormat[paStyle];
        out += "\rThe text at the current cursor position is formatted with the \x0B" +
               reveal::Link(rlCursorStyle, style, MarkupSafe(b.StyleName(style))) + "\x0B style.";
    }

    // The list is gathered before the fold state is looked at, so Page.UnusedStyles is up to date
    // even when the group is closed. With nothing unused, not even the heading is written.
    CollectUnusedStyles(b.Doc, b.Page.UnusedStyles);
    const auto& unused = b.Page.UnusedStyles;
    if (unused.empty()) return;
    out += "\r\r   ";
    AppendRevealGroupHeading(out, 6, b.IsOpen(6));
    if (!b.IsOpen(6)) return;
    out += "\r\x14";
    for (const auto& [name, style] : unused) {
        out += "\r\x0B" + reveal::Link(rlUnusedStyle, style, MarkupSafe(name)) + "\x0B";
        // Style 0 is listed but gets no delete icon. In the same way, the link that deletes all is
        // left out when style 0 is the only unused one.
        if (style != 0) out += reveal::Icon(rlDeleteStyle, style, "", 21);
    }
    if (!(unused.size() == 1 && unused[0].second == 0))
        out += "\r\r" + reveal::Link(rlDeleteUnusedStyles, "Delete all unused styles");
    out += "\x14";
}

// SubjectCharFormat holds a language only when one census entry covers the whole scope, so a
// defined value needs just a single sentence. Otherwise each language in the census gets a line
// with its own fragment link, sorted by name.
void AppendLanguageGroup(reveal::TBuild& b) {
    std::string& out = b.Out;
    const int32_t common = b.Page.SubjectCharFormat[cfLanguage];
    if (common != UNDEFINED_VALUE) {
        out += reveal::MarkedAs(b.ScopeCode, SpellcheckGlyph(common) + LanguageName(common));
        return;
    }
    struct TLanguageEntry {
        std::string Name;
        const TCensusEntry* Entry;
    };
    std::vector<TLanguageEntry> entries;
    const TCensusTable& table = b.Doc.Census.Tables[ctCharacter];
    for (int32_t i = 0; i < table.Count(); ++i) {
        const TCensusEntry& e = table.Entry(i);
        if (e.Word == cfLanguage) entries.push_back({LanguageName(e.Value), &e});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TLanguageEntry& x, const TLanguageEntry& y) { return x.Name < y.Name; });
    out += reveal::Includes(b.ScopeCode);
    bool first = true;
    for (const TLanguageEntry& l : entries) {
        if (!first) out += "\r";
        first = false;
        const std::string key = "lang/" + l.Name;
        const TCompoundFragment& fragment = l.Entry->Fragment;
        const int32_t f = b.Target(fragment);
        b.Page.RevealedChar.push_back({cfLanguage, l.Entry->Value, 0, f});
        out += "\r" +
               reveal::Link(rlSelectFragment, f,
                            "\x04" + reveal::TBuild::Key(key) + "\x04\x0B" +
                                std::to_string(fragment.GetCount()) + "\x0B " +
                                reveal::FragmentWord(fragment)) +
               " associated with the " +
               reveal::Link(rlFragmentLanguage, f, SpellcheckGlyph(l.Entry->Value) + l.Name) +
               " language";
        b.AppendRangeList(fragment, key, {rlRangeLanguage, 20}, {0, 0});
    }
}

std::string ObjectLine(int32_t slot, int32_t count) {
    return "\r   " + reveal::Link(rlObjects + slot, std::string(kObjectSlots[slot].Name) +
                                                        ": \x0B" + std::to_string(count) + "\x0B");
}

void AppendObjectsGroup(reveal::TBuild& b) {
    std::string& out = b.Out;
    TFormattingCensus& census = b.Doc.Census;
    const size_t start = out.size();
    // The page can be reused, so a slot that finds no objects this time would otherwise keep the
    // ranges of the previous build.
    for (TCompoundFragment& f : b.Page.ObjectFragments)
        f.Clear();
    auto fill = [&](int32_t slot, const TCompoundFragment& fragment, int32_t count) {
        b.Page.ObjectFragments[static_cast<size_t>(slot)] = fragment;
        out += ObjectLine(slot, count);
    };
    for (int32_t slot = 0; slot <= 14; ++slot) {
        const TCensusEntry* e = census.Tables[ctSpecial].First(kObjectSlots[slot].Kind, 0);
        if (e) fill(slot, e->Fragment, e->Fragment.GetCount());
    }
    if (!census.TableRanges.empty()) {
        TCompoundFragment tables;
        tables.SetCount(0);
        for (const TDocRange& r : census.TableRanges)
            tables.Insert(tables.GetCount(), r);
        fill(15, tables, static_cast<int32_t>(census.TableRanges.size()));
    }
    TCompoundFragment notes[2];
    int32_t noteCounts[2] = {0, 0};
    int32_t hyperlinks = 0;
    // The map sorts by type name, and the type number after the tab keeps types with the same name
    // apart. A type 7 named Date has the key Date, tab, 7; the name is later cut at the last tab,
    // so an earlier tab would stay part of it.
    std::map<std::string, std::pair<int32_t, int32_t>> fields; // key: type, count
    for (const TField* field : census.Fields) {
        if (!field) continue;
        if (field->Kind == fkNoteReference) {
            const int32_t k = field->Note && field->Note->Endnote ? 1 : 0;
            TDocRange range;
            if (b.Doc.GetFieldRange(field, range)) {
                if (noteCounts[k] == 0) notes[k].SetCount(0);
                notes[k].Insert(notes[k].GetCount(), range);
            }
            ++noteCounts[k];
        } else if (field->Kind == fkField && field->Type == ftHyperlink) {
            ++hyperlinks;
        } else if (field->Kind == fkField) {
            const std::string key = field->GetTypeName() + "\t" + std::to_string(field->Type);
            auto& [type, count] = fields[key];
            type = field->Type;
            ++count;
        }
    }
    for (int32_t k = 0; k < 2; ++k)
        if (noteCounts[k] > 0) fill(16 + k, notes[k], noteCounts[k]);
    // Hyperlinks are counted without collecting a fragment; their link uses the field-type id, as
    // the other fields do, and not a slot id.
    if (hyperlinks > 0)
        out += "\r   " + reveal::Link(rlFields + static_cast<int32_t>(ftHyperlink),
                                      "hyperlinks: \x0B" + std::to_string(hyperlinks) + "\x0B");
    if (!fields.empty()) {
        if (out.size() > start) out += "\r";
        out += "\r   ";
        AppendRevealGroupHeading(out, 5, b.IsOpen(5));
        out += "\r\x14";
        if (b.IsOpen(5)) {
            for (const auto& [key, typeCount] : fields) {
                const std::string name = MarkupSafe(key.substr(0, key.rfind('\t')));
                out += "\r" +
                       reveal::Link(rlFields + typeCount.first,
                                    name + ": \x0B" + std::to_string(typeCount.second) + "\x0B");
            }
        }
        out += "\x14";
    }
    if (out.size() == start) out += reveal::NoObjects(b.ScopeCode);
}

// The formats all of the scope has: the census entries whose fragment is the whole scope.
void CommonFormats(reveal::TBuild& b) {
    TCharFormat& c = b.Page.SubjectCharFormat;
    TParFormat& p = b.Page.SubjectParFormat;
    // Words start undefined and stay so unless one value covers the whole scope. If half the text
    // has one size and half another, neither entry passes IsWholeScope and the size stays
    // undefined.
    FillWithUndefined(c.W.data(), CHAR_FORMAT_WORDS);
    FillWithUndefined(p.W.data(), PAR_FORMAT_WORDS);
    const TCensusTable& chars = b.Doc.Census.Tables[ctCharacter];
    for (int32_t i = 0; i < chars.Count(); ++i)
        if (b.IsWholeScope(chars.Entry(i).Fragment)) c[chars.Entry(i).Word] = chars.Entry(i).Value;
    const TCensusTable& pars = b.Doc.Census.Tables[ctParagraph];
    for (int32_t i = 0; i < pars.Count(); ++i) {
        const TCensusEntry& e = pars.Entry(i);
        if (!b.IsWholeScope(e.Fragment)) continue;
        p[e.Word] = e.Value;
        // The census entry of a left indent or a line spacing carries a second value in Partner,
        // which goes to its own word here.
        if (e.Word == paLeftIndent) p[paFirstIndent] = e.Partner;
        if (e.Word == paLineSpacing) p[paLineSpacingMultiple] = e.Partner;
    }
}

} // namespace

// ---- scope ----

int32_t RevealScopeOf(const TDoc& doc) {
    if (!(Options().Internal.InternalFlags & REVEAL_FOR_DOC))
        return doc.HasSelection() ? rsSelection : rsCursor;
    const TField* edited = doc.EditedHeaderFooter;
    if (!edited) return rsDocument;
    // A footer is recognised by finding the edited field in one of the three footer slots of a
    // section; what is not found there is taken for a header.
    for (const auto& section : doc.Sections)
        for (int32_t slot : {hfEvenFooter, hfOddFooter, hfFirstFooter})
            if (section->HeaderFooter[static_cast<size_t>(slot)] == edited) return rsFooter;
    return rsHeader;
}

void GetRevealScopeFragment(const TDoc& doc, int32_t scope, TCompoundFragment& out) {
    if (scope <= rsFooter) {
        doc.GetTextStoriesFragment(out);
        return;
    }
    if (scope == rsSelection) {
        out = *doc.Selection;
        return;
    }
    const TDocPosition caret = doc.Caret;
    const TPar* par = doc.GetParagraph(caret.Par);
    const int32_t length = par ? par->CharCount() : 0;
    // Takes one character on each side of the caret, clamped to the paragraph: with 10 characters,
    // offset 5 gives 4 to 6, offset 0 gives 0 to 1 and offset 10 gives 9 to 10. A missing
    // paragraph counts as length 0.
    out.SetSingle(caret.Par, std::max(0, caret.Offset - 1), caret.Par,
                  std::min(length, caret.Offset + 1));
}

// ---- the text ----

void BuildRevealPageText(TDoc& doc, const TRevealRequest& request, TRevealPage& page) {
    // The text, targets and revealed attributes are dropped ahead of the early returns, so that no
    // exit leaves links of the old text behind. Reset also ties the targets to the document as it
    // is now.
    page.Text.clear();
    page.Targets.Reset(doc);
    page.RevealedChar.clear();
    page.RevealedPar.clear();
    const TRevealDocState* state = request.State;
    const int32_t compare = state ? state->CompareState : 0;
    if (compare == 1 || compare == 2) {
        AppendCompareInstructions(doc, *state, page);
        return;
    }
    if (compare == 3) {
        AppendRevealComparison(doc, *state, page);
        return;
    }
    const bool forDoc = request.Scope <= rsFooter;
    if (!forDoc && AtRowEndsOnly(doc)) {
        page.Text = "\x0EThe formatting information is unavailable because the selected "
                    "fragment in the active document contains only \"end of row\" characters.";
        return;
    }
    TCompoundFragment scope;
    GetRevealScopeFragment(doc, request.Scope, scope);
    // The document's census has to be filled before BuildRevealReport, which reads it but does not
    // collect it.
    doc.CollectFormatting(scope);
    const bool direct = (Options().Internal.InternalFlags & REVEAL_DIRECT) != 0;
    page.Text = "\r" +
                reveal::Link(rlDirectCheckBox, std::string(1, direct ? hmChecked : hmUnchecked)) +
                "Report only direct formatting (i.e. the formatting that doesn't match the "
                "formatting of the corresponding paragraph styles)";
    BuildRevealReport(doc, request, scope, page);
}

void BuildRevealReport(TDoc& doc, const TRevealRequest& request, const TCompoundFragment& scope,
                       TRevealPage& page) {
    reveal::TBuild b{doc, page, request.State, scope, page.Text};
    b.ScopeCode = request.Scope;
    b.ForDoc = request.Scope <= rsFooter;
    b.Selected = request.Scope == rsSelection;
    b.Direct = (Options().Internal.InternalFlags & REVEAL_DIRECT) != 0;
    b.Categories = Options().Internal.RevealCategories;
    b.PanelColor = request.PanelColor;
    b.Shade = ShadeOf(request.PanelColor);
    // CommonFormats and the style list come before the loop, because AppendLanguageGroup reads
    // SubjectCharFormat and AppendStylesGroup reads UsedStyles.
    CommonFormats(b);
    CollectParagraphStyles(doc, scope, true, b.UsedStyles);
    for (int32_t g = 0; g <= 4; ++g) {
        b.Out += "\r\r\x10\r";
        AppendRevealGroupHeading(b.Out, g, b.IsOpen(g));
        if (!b.IsOpen(g)) continue;
        b.Out += "\r";
        switch (g) {
        case 0:
            reveal::AppendFontGroup(b);
            break;
        case 1:
            reveal::AppendParagraphGroup(b);
            break;
        case 2:
            AppendStylesGroup(b);
            break;
        case 3:
            AppendLanguageGroup(b);
            break;
        default:
            AppendObjectsGroup(b);
            break;
        }
    }
    b.Out += "\r\r";
}

// The group number is both the link id and the number inside the heading marker, and the box shows
// the state: minus for open, plus for closed. The group must be 0 to 6, the range of
// kRevealGroupTitles.
void AppendRevealGroupHeading(std::string& out, int32_t group, bool open) {
    const std::string id = std::to_string(group);
    out += reveal::Link(group, std::string(1, open ? hmMinusBox : hmPlusBox));
    out +=
        "\x0B\x05\x02" + id + "\x03" + kRevealGroupTitles[group] + (open ? ":" : "") + "\x0B\x05";
}

std::string DescribeMissingFont(const TCharFormat& format) {
    const int32_t font = format[cfFont];
    if (font == UNDEFINED_VALUE) return {};
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    if (!reg || reg->Installed) return {};
    // When the words from 1 on are all undefined, the short note is enough. As soon as one of them
    // is set, the note names the font to make clear which attribute it refers to.
    bool alone = true;
    for (int32_t w = 1; w < CHAR_FORMAT_WORDS && alone; ++w)
        alone = format[w] == UNDEFINED_VALUE;
    if (alone)
        return " \x0C"
               "224\x0C(unavailable on this system)\x0C\x0C";
    return " \x0C"
           "224\x0C(the \"" +
           MarkupSafe(reg->Name) + "\" font is unavailable on this system)\x0C\x0C";
}

std::string SpellcheckGlyph(int32_t language) {
    const TLangSpellcheckers& checkers = LangSpellcheckers();
    if (!checkers.IsSupported || !checkers.IsSupported(static_cast<uint32_t>(language))) return {};
    return "\x11"
           "18\x11" +
           std::string(hmNoBreakSpace);
}

void CollectParagraphStyles(const TDoc& doc, const TCompoundFragment& fragment, bool used,
                            std::vector<std::pair<std::string, int32_t>>& out) {
    out.clear();
    if (!doc.Styles) return;
    std::vector<bool> inUse(static_cast<size_t>(doc.Styles->Count()), false);
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        // The end paragraph counts even when the range ends at its offset 0, unlike in
        // IsRowEndOnly. CollectUnusedStyles relies on this, since its range ends at offset 0 of
        // the last paragraph.
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            const TPar* par = doc.GetParagraph(p);
            if (!par || doc.IsRowEndParagraph(p)) continue;
            const int32_t style = par->Format[paStyle];
            if (style >= 0 && style < doc.Styles->Count()) inUse[static_cast<size_t>(style)] = true;
        }
    }
    for (int32_t s = 0; s < doc.Styles->Count(); ++s)
        if (inUse[static_cast<size_t>(s)] == used)
            out.emplace_back(doc.Styles->Get(s)->DisplayName, s);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void CollectUnusedStyles(const TDoc& doc, std::vector<std::pair<std::string, int32_t>>& out) {
    // Every paragraph of every story, headers and footers among them.
    TCompoundFragment all;
    all.SetSingle(0, 0, std::max(0, doc.ParagraphCount() - 1), 0);
    CollectParagraphStyles(doc, all, false, out);
    if (!doc.Styles) return;
    // Going backwards keeps the lower positions valid after an erase. A derived style counts as
    // used when it is not in the list: if 5 is based on 2 and only 5 is used, 5 is missing from
    // the list and 2 is taken off. An entry erased here then counts as used for its own base,
    // which holds because a style based on it is in use.
    for (size_t i = out.size(); i-- > 0;) {
        std::vector<int32_t> derived;
        doc.Styles->GetDerivedStyles(out[i].second, derived, true);
        const bool derivedUsed = std::any_of(derived.begin(), derived.end(), [&](int32_t d) {
            return std::none_of(out.begin(), out.end(),
                                [d](const auto& entry) { return entry.second == d; });
        });
        if (derivedUsed) out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// An undefined word stands for values that differ within the text. Character style and language
// are left out, so a difference in these alone does not make the format mixed.
bool CharFormatHasMixed(const TCharFormat& format) {
    for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (w != cfCharStyle && w != cfLanguage && format[w] == UNDEFINED_VALUE) return true;
    return false;
}

bool ParFormatHasMixed(const TParFormat& format) {
    for (int32_t w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (w < paList && format[w] == UNDEFINED_VALUE) return true;
    return false;
}

std::string CutUtf8ToUnits(std::string_view text, int32_t units) {
    size_t at = 0;
    int32_t used = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length. A stray continuation byte (0x80 to 0xBF) is taken as a
        // character of one byte, so the loop still moves on.
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 1;
        const int32_t need = length == 4 ? 2 : 1; // a surrogate pair in UTF-16
        // Both tests stop before the character. For a, é and an emoji with units 3, the first two
        // use 2 units and the emoji needs 2 more, so 3 bytes are kept. A sequence cut short by the
        // end of the text is left out too.
        if (used + need > units || at + length > text.size()) break;
        used += need;
        at += length;
    }
    return std::string(text.substr(0, at));
}

} // namespace vel
