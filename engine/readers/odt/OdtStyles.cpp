// The OpenDocument reader's properties and styles: font faces, paragraph and text
// properties with their tab stops, styles through their parents into the style sheet, list
// styles into lists, and the page layout.

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/odt/OdtReaderImpl.h"
#include "platform/text/CodePage.h"
#include "platform/text/SymbolFontChars.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vel {

namespace {

// Word's underline kinds for the line styles of OpenDocument.
int32_t UnderlineKind(std::string_view style) {
    // "none" has to be listed, because a name that is not found counts as a plain underline.
    static constexpr std::pair<std::string_view, int32_t> kinds[] = {
        {"none", 0},     {"solid", 1}, {"dotted", 4},        {"dash", 7}, {"long-dash", 39},
        {"dot-dash", 9}, {"wave", 11}, {"dot-dot-dash", 10}, {"bold", 1}, {"small-wave", 11},
    };
    for (const auto& [name, kind] : kinds)
        if (name == style) return kind;
    // An unknown line style still underlines, with the single line of "solid".
    return 1;
}

// List number kinds by the first letter of "style:num-format"; 255 (no number) when empty.
int32_t ListNumberKind(std::string_view format) {
    if (format.empty()) return 255;
    switch (format[0]) {
    case 'a':
        return 4;
    case 'A':
        return 3;
    case 'i':
        return 2;
    case 'I':
        return 1;
    default:
        // Other formats, "1" among them, give 0.
        return 0;
    }
}

} // namespace

void TOdtReader::ReadFontFaces(TXML* root) {
    for (TXML* face : root->FindChild("office:font-face-decls")->Children()) {
        if (face->Tag != "style:font-face") continue;
        // The first family of the list is kept, without quotes and outer spaces: "'Some Font',
        // serif" becomes "Some Font".
        std::string family = OdtAttr(face, "svg:font-family");
        family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
        family = family.substr(0, family.find(','));
        const size_t first = family.find_first_not_of(' ');
        family = first == std::string::npos ? "" : family.substr(first);
        // For an empty name the search gives npos, and npos + 1 is 0, so the erase does nothing.
        family.erase(family.find_last_not_of(' ') + 1);
        const std::string name = OdtAttr(face, "style:name");
        // The first declaration of a face name wins. An empty family is stored too, and
        // ReadTextProp then uses the face name itself.
        if (!name.empty() && !fontFaces_.count(name)) fontFaces_[name] = family;
    }
}

// The prefix goes in front of the stored names, so that two sets using the same names can live
// side by side in styles_. FindOdtStyle knows the prefix "_vlm_" and tries it first for header
// text.
void TOdtReader::ReadOdtStyles(TXML* set, std::string_view prefix) {
    for (TXML* node : set->Children())
        ReadOdtStyle(node, prefix);
}

void TOdtReader::ReadOdtStyle(TXML* node, std::string_view prefix) {
    const bool isDefault = node->Tag == "style:default-style";
    if (!isDefault && node->Tag != "style:style") return;
    const std::string family = OdtAttr(node, "style:family");
    // A family's default style is stored under the empty name, which is how FindOdtStyle is asked
    // for it.
    const std::string name =
        isDefault ? std::string() : std::string(prefix) + OdtAttr(node, "style:name");
    // Without a name and a prefix, the style would take the place of the family's default.
    if (!isDefault && name.size() == prefix.size()) return;
    TOdtStyle style;
    // Parent and follower are kept as written, without the prefix. FindOdtStyle adds it when they
    // are looked up.
    style.Parent = OdtAttr(node, "style:parent-style-name");
    style.Next = OdtAttr(node, "style:next-style-name");
    style.DisplayName = OdtAttr(node, "style:display-name");
    style.MasterPage = OdtAttr(node, "style:master-page-name");
    const std::string outline = OdtAttr(node, "style:default-outline-level");
    // Levels count from 1 here and from 0 in the paragraph format, so level 1 is stored there as
    // 0. An unreadable level counts as 10.
    if (!outline.empty()) style.OutlineLevel = std::clamp(OdtNumber(outline, 10), 1, 10);
    for (TXML* props : node->Children())
        if (props->Tag == "style:paragraph-properties" || props->Tag == "style:text-properties")
            ReadOdtProps(props, style);
    if (style.OutlineLevel > 0) style.Par[paOutlineLevel] = style.OutlineLevel - 1;
    // The family is part of the key, since a paragraph style and a text style may share a name. A
    // later style with the same key replaces the earlier one.
    styles_[family + "\n" + name] = std::move(style);
    // Merged results may hold the old formats of this style or of one that builds on it, so both
    // caches start again.
    for (auto& merged : resolved_)
        merged.clear();
}

void TOdtReader::ReadOdtProps(TXML* props, TOdtStyle& style) {
    const bool text = props->Tag == "style:text-properties";
    for (int32_t i = 0; i < props->AttributeCount(); ++i) {
        const std::string_view name = props->AttributeName(i);
        const std::string value = WideToUtf8(props->AttributeValue(i));
        // Text properties get the whole element as well, because some attributes are understood
        // only with a second one, such as the language with its country.
        if (text)
            ReadTextProp(props, name, value, style);
        else
            ReadParagraphProp(name, value, style.Par);
    }
    // Tab stops are child elements, not attributes, so they need a pass of their own.
    if (!text) ReadTabStops(props, style.Par);
}

void TOdtReader::ReadParagraphProp(std::string_view name, const std::string& value,
                                   TParFormat& par) {
    constexpr int32_t kMaxIndent = 31680; // 22 inches
    // Indents may be negative down to the limit. The spaces before and after are clamped again so
    // that they start at zero.
    auto length = [&] { return std::clamp(ParseOdtLength(value), -kMaxIndent, kMaxIndent); };
    if (name == "fo:break-before")
        par[paPageBreakBefore] = value == "page" ? 1 : 0;
    else if (name == "fo:keep-together")
        par[paKeepTogether] = value == "always" ? 1 : 0;
    else if (name == "fo:keep-with-next")
        par[paKeepWithNext] = value == "always" ? 1 : 0;
    else if (name == "fo:margin-top")
        par[paSpaceBefore] = std::clamp(length(), 0, kMaxIndent);
    else if (name == "fo:margin-bottom")
        par[paSpaceAfter] = std::clamp(length(), 0, kMaxIndent);
    else if (name == "fo:margin-left")
        par[paLeftIndent] = length();
    else if (name == "fo:margin-right")
        par[paRightIndent] = length();
    else if (name == "fo:text-indent")
        par[paFirstIndent] = length();
    else if (name == "style:contextual-spacing")
        par[paContextualSpacing] = value == "true" ? 1 : 0;
    else if (name == "fo:orphans" || name == "fo:widows")
        par[paWidowControl] = value != "0" ? 1 : 0;
    else if (name == "fo:text-align")
        par[paAlignment] = value == "center"                    ? 1
                           : value == "end" || value == "right" ? 2
                           : value == "justify"                 ? 3
                                                                : 0;
    else if (name == "fo:line-height") {
        std::string_view unit;
        const double number = ParseOdtNumberAndUnit(value, unit);
        if (unit == "%") {
            // 240 stands for a single line, so 150% gives 360. The multiple flag tells that the
            // number is a proportion and not a height.
            par[paLineSpacing] = std::clamp(SaturateOdt(std::round(240 * number / 100)), 1, 2400);
            par[paLineSpacingMultiple] = 1;
        } else if (value != "normal") {
            // A fixed height is stored as a negative number, which sets it apart from the least
            // height further down: 18 points give -360. The value is at least 1 before the sign is
            // turned, since zero could not carry one.
            par[paLineSpacing] = -std::clamp(length(), 1, kMaxIndent);
            par[paLineSpacingMultiple] = 0;
        }
    } else if (name == "style:tab-stop-distance") {
        const int32_t distance = ParseOdtLength(value);
        // The default distance belongs to the whole document, so the last style that gives one
        // decides. Zero and negative distances are ignored.
        if (distance > 0) doc_.DefaultTab = std::min(distance, kMaxIndent);
    } else if (name == "style:line-height-at-least") {
        // A positive height without the multiple flag is a least height: the line may grow beyond
        // it.
        par[paLineSpacing] = std::clamp(length(), 0, kMaxIndent);
        par[paLineSpacingMultiple] = 0;
    } else if (name == "style:line-spacing") {
        // Leading added to each line: at least a twelve-point line with the leading on it.
        par[paLineSpacing] = std::clamp(length() + 240, 0, kMaxIndent);
        // A leading of 60 twips is stored as 300 and read as a height, not as a proportion.
        par[paLineSpacingMultiple] = 0;
    }
}

void TOdtReader::ReadTextProp(TXML* props, std::string_view name, const std::string& value,
                              TOdtStyle& style) {
    TCharFormat& chr = style.Char;
    if (name == "fo:font-size") {
        std::string_view unit;
        const double number = ParseOdtNumberAndUnit(value, unit);
        // Sizes are kept in half points, so 10.5pt becomes 21.
        if (unit == "pt")
            chr[cfSize] = std::clamp(SaturateOdt(std::nearbyint(number * 2)), 2, 2000);
        // A percentage refers to the parent's size, which is not known yet. It is kept apart until
        // the styles are merged.
        if (unit == "%") style.SizePercent = std::clamp(SaturateOdt(number), 1, 10000);
    } else if (name == "fo:font-weight") {
        chr[cfBold] = value != "normal" ? 1 : 0;
    } else if (name == "fo:font-style") {
        chr[cfItalic] = value != "normal" ? 1 : 0;
    } else if (name == "fo:color") {
        chr[cfColor] = ParseOdtColor(value);
    } else if (name == "fo:background-color") {
        // "transparent" is stored as a colour of its own and not left undefined, so that it can
        // override a parent's highlight.
        chr[cfHighlight] = value == "transparent" ? AUTOMATIC_COLOR : ParseOdtColor(value);
    } else if (name == "fo:font-variant") {
        chr[cfSmallCaps] = value == "small-caps" ? 1 : 0;
    } else if (name == "fo:text-transform") {
        chr[cfAllCaps] = value == "uppercase" ? 1 : 0;
    } else if (name == "style:text-underline-style") {
        chr[cfUnderline] = UnderlineKind(value);
        // The double type changes a plain line only; waves, dots and dashes keep their kind.
        if (chr[cfUnderline] == 1 && OdtAttr(props, "style:text-underline-type") == "double")
            chr[cfUnderline] = 3;
    } else if (name == "style:text-line-through-style") {
        chr[cfStrike] = value != "none" ? 1 : 0;
    } else if (name == "style:text-position") {
        // The value may go on with a size, as in "super 58%", so just its beginning is compared.
        chr[cfVertPos] = value.starts_with("super") ? 1 : value.starts_with("sub") ? 2 : 0;
    } else if (name == "style:font-name") {
        const auto face = fontFaces_.find(value);
        // A face that was not declared, or has no family, is taken as the family name itself.
        const std::string family =
            face == fontFaces_.end() || face->second.empty() ? value : face->second;
        if (TFontManager* fonts = FontManager())
            chr[cfFont] = fonts->FindOrAddFont(family, DefaultCharset, false);
    } else if (name == "fo:language") {
        // "zxx" is the standard code for text without linguistic content.
        if (value == "zxx") {
            chr[cfLanguage] = 1024;
        } else {
            const std::string country = OdtAttr(props, "fo:country");
            // Language and country are joined into one tag: "en" and "US" are looked up as
            // "en-US".
            const uint32_t id = LangTagToId(country.empty() ? value : value + "-" + country);
            // An id outside this range leaves the language undefined, so the parent's shows
            // through.
            if (id > 1024 && id <= 0xFFFF) chr[cfLanguage] = static_cast<int32_t>(id);
        }
    }
}

const TOdtStyle* TOdtReader::FindOdtStyle(std::string_view family, std::string_view name) const {
    std::string key(family);
    key += '\n';
    // Header text sees the styles stored under the prefix first and then the common ones. The
    // empty name skips this step because the default style has no prefixed form.
    if (inHeaderFooter_ && !name.empty()) {
        const auto own = styles_.find(key + "_vlm_" + std::string(name));
        if (own != styles_.end()) return &own->second;
    }
    key += name;
    const auto it = styles_.find(key);
    return it == styles_.end() ? nullptr : &it->second;
}

namespace {

// One style's formats over what its chain gives.
void MergeOdtStyle(const TOdtStyle& style, TParFormat& par, TCharFormat& chr, double& scale) {
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (style.Par[w] != UNDEFINED_VALUE) par[w] = style.Par[w];
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (style.Char[w] != UNDEFINED_VALUE && w != cfCharStyle) chr[w] = style.Char[w];
    // A size of the style's own makes its percentage meaningless.
    if (style.SizePercent <= 0 || style.Char[cfSize] != UNDEFINED_VALUE) return;
    // With a size from the chain the percentage is settled at once: 24 at 50% gives 12. Without
    // one the factors multiply, so two styles of 50% leave 0.25 for Resolve to apply to the
    // caller's size.
    if (chr[cfSize] != UNDEFINED_VALUE)
        chr[cfSize] =
            std::clamp(SaturateOdt(int64_t{chr[cfSize]} * style.SizePercent / 100.0), 2, 2000);
    else
        scale = std::min(scale * style.SizePercent / 100.0, 1e6);
}

} // namespace

// The style and its parents up to the first already merged, each merged over its parent's
// result; the chain of a style whose parents lead back to it stops before it comes again,
// and is merged for that style alone.
const TOdtReader::TOdtResolved& TOdtReader::ResolvedChain(std::string_view family,
                                                          const TOdtStyle& style) const {
    // The same name can lead to another style inside a header, so header text has a cache of its
    // own.
    auto& resolved = resolved_[inHeaderFooter_ ? 1 : 0];
    if (const auto known = resolved.find(&style); known != resolved.end()) return known->second;
    std::vector<const TOdtStyle*> chain{&style};
    std::set<const TOdtStyle*> seen{&style};
    const TOdtResolved* from = nullptr;
    bool looped = false;
    for (const TOdtStyle* current = &style; !current->Parent.empty();) {
        // A parent that cannot be found ends the chain as if none were named.
        const TOdtStyle* parent = FindOdtStyle(family, current->Parent);
        if (!parent) break;
        // For A with parent B, whose parent is A again, the chain of A is A and B. Asked for B
        // later, the walk starts from B and gives B its own result.
        if (!seen.insert(parent).second) {
            looped = true;
            break;
        }
        // A merged parent already holds everything above it, the family's default style included,
        // so the walk can stop here.
        if (const auto known = resolved.find(parent); known != resolved.end()) {
            from = &known->second;
            break;
        }
        chain.push_back(parent);
        current = parent;
    }
    TOdtResolved merged;
    if (from) {
        // The parent's result is copied, since the styles below are merged over it and its own
        // entry must stay as it is.
        merged = *from;
    } else if (const TOdtStyle* base = FindOdtStyle(family, "")) {
        // The default style lies under the whole chain, so it goes in before the named styles.
        MergeOdtStyle(*base, merged.Par, merged.Char, merged.Scale);
    }
    // The chain was collected from the style upwards. It is merged from the far end, so that a
    // child overrides its parent.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        MergeOdtStyle(**it, merged.Par, merged.Char, merged.Scale);
        // A parent's merge holds its whole chain only when no loop cut it short.
        if (!looped || *it == &style) resolved[*it] = merged;
    }
    // The style is the last one merged and is stored even after a loop, so its entry exists. The
    // result stays valid until ReadOdtStyle clears the caches.
    return resolved[&style];
}

// Defined words alone are written, so what the caller put into par and chr remains wherever the
// styles say nothing. The caller's values therefore act as the layer below the default style.
void TOdtReader::Resolve(std::string_view family, std::string_view name, TParFormat& par,
                         TCharFormat& chr) const {
    const TOdtStyle* style = name.empty() ? nullptr : FindOdtStyle(family, name);
    if (!style) {
        // The default style alone.
        double scale = 1;
        if (const TOdtStyle* base = FindOdtStyle(family, "")) MergeOdtStyle(*base, par, chr, scale);
        return;
    }
    const TOdtResolved& merged = ResolvedChain(family, *style);
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (merged.Par[w] != UNDEFINED_VALUE) par[w] = merged.Par[w];
    // The caller's size is the base for percentages that found no size in the chain.
    const int32_t before = chr[cfSize];
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (merged.Char[w] != UNDEFINED_VALUE) chr[w] = merged.Char[w];
    // With a size of 24 from the caller and a scale of 0.5 the result is 12. A size found in the
    // chain has its percentages worked in already.
    if (merged.Char[cfSize] == UNDEFINED_VALUE && merged.Scale != 1 && before != UNDEFINED_VALUE)
        chr[cfSize] = std::clamp(SaturateOdt(before * merged.Scale), 2, 2000);
}

// The page of the master page that the first paragraph asks for, else of "Standard", else
// of the first one; the model clamps what it takes after loading.

void TOdtReader::ReadTabStops(TXML* props, TParFormat& par) {
    for (TXML* stops : props->Children()) {
        if (stops->Tag != "style:tab-stops") continue;
        // The stops go into a table that the tab manager registers, and the format keeps just the
        // number it returns. An element without usable stops still registers an empty table, which
        // overrides the parent's stops.
        TTabTable table;
        for (TXML* stop : stops->Children()) {
            if (stop->Tag != "style:tab-stop") continue;
            const int32_t position = ParseOdtLength(OdtAttr(stop, "style:position"));
            if (position <= 0) continue;
            const std::string type = OdtAttr(stop, "style:type");
            const int32_t alignment = type == "center"  ? taCenter
                                      : type == "right" ? taRight
                                      : type == "char"  ? taDecimal
                                                        : taLeft;
            const std::string leader = OdtAttr(stop, "style:leader-text");
            const int32_t leaderKind = leader.starts_with('.')   ? tlDots
                                       : leader.starts_with('-') ? tlHyphens
                                       : leader.starts_with('_') ? tlUnderline
                                                                 : tlNone;
            // The position stays below kNoTabPosition, so that a far stop is not mistaken for that
            // value.
            table.AddTab(
                PackTabStop(std::min(position, kNoTabPosition - 1), alignment, leaderKind));
        }
        table.Sort();
        TTabManager* tabs = TabManager();
        par[paTabs] = tabs ? tabs->RegisterTable(table) : -1;
    }
}

// Stops that count from the left indent move with it.
void TOdtReader::ApplyTabIndent(TParFormat& par) const {
    TTabManager* tabs = TabManager();
    const TTabTable* table = tabs ? tabs->Table(par[paTabs]) : nullptr;
    const int32_t indent = par[paLeftIndent];
    if (!tabsRelative_ || !table || indent == UNDEFINED_VALUE || indent == 0) return;
    // A new table is built because a registered one is reached by its number and may be in use by
    // other formats.
    TTabTable moved;
    for (int32_t packed : table->Stops()) {
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop(packed, position, alignment, leader);
        // A stop at 1000 with an indent of 720 moves to 1720. With an indent of -1200 it would
        // fall before zero and is held at 15.
        position = std::clamp(position + indent, 15, kNoTabPosition - 1);
        moved.AddTab(PackTabStop(position, alignment, leader));
    }
    moved.Sort();
    par[paTabs] = tabs->RegisterTable(moved);
}

// The common paragraph styles become the document's styles ("Standard" first, as the
// normal style), with their bases and followers; their formats are their own, sizes given
// as percentages resolved through their parents.
void TOdtReader::BuildStyleSheet(TXML* common) {
    TStyleList& sheet = *doc_.Styles;
    const int32_t first = sheet.Count();
    std::vector<std::pair<std::string, TOdtStyle*>> order;
    for (TXML* node : common->Children()) {
        if (node->Tag != "style:style" || OdtAttr(node, "style:family") != "paragraph") continue;
        const std::string name = OdtAttr(node, "style:name");
        const auto it = styles_.find("paragraph\n" + name);
        // A number of zero or more means that the style is already taken, so a name that occurs
        // twice is added once.
        if (name.empty() || it == styles_.end() || it->second.Index >= 0) continue;
        it->second.Index = 0; // taken
        order.emplace_back(name, &it->second);
    }
    // The partition is stable, so the styles after "Standard" keep the order of the document.
    std::stable_partition(order.begin(), order.end(),
                          [](const auto& entry) { return entry.first == "Standard"; });
    const TOdtStyle* base = FindOdtStyle("paragraph", "");
    for (auto& [name, style] : order) {
        // The count before Add is the place the style will get, so nothing else may be added to
        // the sheet in between.
        style->Index = sheet.Count();
        auto made = std::make_unique<TStyle>(&sheet);
        made->Name = style->DisplayName.empty() ? name : style->DisplayName;
        made->DisplayName = made->Name;
        // The style's own words are enough here, because its base style supplies the others.
        made->ParFormat = style->Par;
        made->CharFormat = style->Char;
        made->CharFormat[cfCharStyle] = UNDEFINED_VALUE;
        if (style->SizePercent > 0) {
            // The sheet needs a real size. The chain is resolved over the defaults and its size
            // alone is taken: 150% over a parent's 24 gives 36.
            TParFormat par = DefaultParFormat;
            TCharFormat chr = DefaultCharFormat;
            Resolve("paragraph", name, par, chr);
            made->CharFormat[cfSize] = chr[cfSize];
        }
        if (base && FindOdtStyle("paragraph", style->Parent) == nullptr) {
            // A style without a parent holds the document's defaults.
            for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
                if (made->ParFormat[w] == UNDEFINED_VALUE) made->ParFormat[w] = base->Par[w];
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (made->CharFormat[w] == UNDEFINED_VALUE && w != cfCharStyle)
                    made->CharFormat[w] = base->Char[w];
        }
        // Works on the sheet's copy, so the reader's own style keeps its stops unshifted.
        ApplyTabIndent(made->ParFormat);
        sheet.Add(std::move(made));
    }
    // Gives -1 for an empty or unknown name, which leaves a style without a base.
    auto indexOf = [&](const std::string& name) {
        const TOdtStyle* style = name.empty() ? nullptr : FindOdtStyle("paragraph", name);
        return style ? style->Index : -1;
    };
    // A pass of its own, because a base or follower may stand later in the order and has a number
    // only now.
    for (auto& [name, style] : order) {
        TStyle& made = *sheet.Get(style->Index);
        made.BaseStyle = indexOf(style->Parent);
        const int32_t next = indexOf(style->Next);
        // A style without a known follower is followed by itself.
        made.NextStyle = next < 0 ? style->Index : next;
        made.ParFormat[paStyle] = style->Index;
    }
    if (sheet.Count() > first) st_.FixStyleSheet();
    // A document without common paragraph styles still needs a normal style.
    if (sheet.Count() == 0)
        if (TStyleManager* manager = StyleManager()) manager->EnsureNormalStyle(sheet);
}

// ---- list styles ----

TXML* TOdtReader::FindListStyle(std::string_view name) const {
    const std::u16string wide = Utf8ToWide(name);
    // Automatic styles are searched first, so one of them hides a common style of the same name.
    for (TXML* set : {automaticStyles_, commonStyles_})
        for (const char* tag : {"text:list-style", "text:outline-style"}) {
            TXML* style = NamedChild(set, tag, wide);
            if (style != XmlEmptyNode()) return style;
        }
    return XmlEmptyNode();
}

std::unique_ptr<TAutoList> TOdtReader::ReadListStyle(TXML* style) {
    auto list = std::make_unique<TAutoList>();
    for (int32_t i = 0; i < TAutoList::LEVEL_COUNT; ++i) {
        // Levels the style leaves out show nothing.
        list->Levels[static_cast<size_t>(i)].NumberFormat = 255;
    }
    // The elements name their level themselves, so their order does not matter unless two name the
    // same level; then the later one stands.
    for (TXML* level : style->Children())
        ReadListLevel(*list, level);
    return list;
}

void TOdtReader::ReadListLevel(TAutoList& list, TXML* node) {
    const std::string_view tag = node->Tag.View();
    const bool bullet = tag == "text:list-level-style-bullet";
    const bool image = tag == "text:list-level-style-image";
    if (!bullet && !image && tag != "text:list-level-style-number" &&
        tag != "text:outline-level-style")
        return;
    const int32_t number = OdtNumber(OdtAttr(node, "text:level"), 1);
    // Levels count from 1 in the document and from 0 in the list. A level outside the list is left
    // out.
    if (number < 1 || number > TAutoList::LEVEL_COUNT) return;
    const int32_t index = number - 1;
    TListLevel& level = list.Levels[static_cast<size_t>(index)];
    // Starting afresh replaces the "no number" set by ReadListStyle and whatever an earlier
    // element for the same level left behind.
    level = TListLevel{};
    TOdtStyle own;
    // The named text style is the starting point, and the properties written in the level itself
    // are read over it below. Its parents are not followed.
    if (const TOdtStyle* text = FindOdtStyle("text", OdtAttr(node, "text:style-name"))) own = *text;
    if (bullet || image) {
        level.NumberFormat = 23;
        // Picture bullets show as a plain bullet: the picture is not read.
        level.LevelText = bullet ? Utf8ToWide(OdtAttr(node, "text:bullet-char")) : u"\u2022";
    } else {
        level.NumberFormat = ListNumberKind(OdtAttr(node, "style:num-format"));
        std::u16string text;
        if (level.NumberFormat != 255) {
            // A character whose code is a level's index marks the place of that level's number in
            // the label.
            text = std::u16string(1, static_cast<char16_t>(index));
            const int32_t shown = OdtNumber(OdtAttr(node, "text:display-levels"), 0);
            // Higher levels are put in front, with dots between. At index 2 with two levels shown,
            // k runs from 1 to 1, and the text holds the marks 1 and 2 with a dot between them.
            if (index > 0 && !OdtAttr(node, "text:display-levels").empty())
                for (int32_t k = index - 1; k >= std::max(0, index - shown + 1); --k)
                    text = static_cast<char16_t>(k) + (u"." + text);
        }
        // Prefix and suffix are kept even when the level shows no number, so such a level can
        // still have a label.
        level.LevelText = Utf8ToWide(OdtAttr(node, "style:num-prefix")) + text +
                          Utf8ToWide(OdtAttr(node, "style:num-suffix"));
        level.StartNumber = std::clamp(OdtNumber(OdtAttr(node, "text:start-value"), 1), 0, 32767);
    }
    for (TXML* props : node->Children())
        if (props->Tag == "style:text-properties") ReadOdtProps(props, own);
    level.CharFormat = own.Char;
    level.ParFormat = own.Par;
    // A bullet of the Symbol or Wingdings face is the character it stands for, as in text.
    if (bullet) {
        // The face is known only after the level's text properties have been read. Without a font
        // manager or a font of its own, the bullet stays as written.
        const TFontManager* fonts = FontManager();
        const TRegFont* face = fonts && level.CharFormat[cfFont] != UNDEFINED_VALUE
                                   ? fonts->GetRegFont(level.CharFormat[cfFont])
                                   : nullptr;
        if (face) level.LevelText = MapSymbolFaceText(face->Name, level.LevelText);
    }
    level.CharFormat[cfCharStyle] = UNDEFINED_VALUE;
    if (level.CharFormat[cfColor] != UNDEFINED_VALUE &&
        level.CharFormat[cfHighlight] != UNDEFINED_VALUE)
        level.CharFormat[cfColor] = UNDEFINED_VALUE;
    // Comes last, because the older mode looks at the finished label text and at the indent that
    // may already be set.
    ReadOdtListLevelProps(node->FindChild("style:list-level-properties"), list, index);
}

void TOdtReader::ReadOdtListLevelProps(TXML* props, TAutoList& list, int32_t index) {
    TListLevel& level = list.Levels[static_cast<size_t>(index)];
    // In this mode the indents are complete in themselves, so they replace what the level has and
    // are not marked as relative.
    if (OdtAttr(props, "text:list-level-position-and-space-mode") == "label-alignment") {
        TXML* alignment = props->FindChild("style:list-level-label-alignment");
        const std::string follow = OdtAttr(alignment, "text:label-followed-by");
        // Other values, and a missing one, give 0.
        level.Follow = follow == "space" ? 1 : follow == "nothing" ? 2 : 0;
        const std::string align = OdtAttr(alignment, "text:label-alignment");
        level.Alignment = align == "center" ? 1 : align == "right" ? 2 : 0;
        const std::string left = OdtAttr(alignment, "fo:margin-left");
        const std::string first = OdtAttr(alignment, "fo:text-indent");
        if (!left.empty())
            level.ParFormat[paLeftIndent] = std::clamp(ParseOdtLength(left), -31680, 31680);
        if (!first.empty())
            level.ParFormat[paFirstIndent] = std::clamp(ParseOdtLength(first), -31680, 31680);
        return;
    }
    // The older mode: the label's room and the space before it, counted from the
    // paragraph's own indent.
    const int32_t a = OdtAttr(props, "fo:text-align") == "end"
                          ? ParseOdtLength(OdtAttr(props, "text:min-label-width")) +
                                ParseOdtLength(OdtAttr(props, "text:min-label-distance"))
                          : 0;
    // The label's width and distance count for labels aligned to the end alone. A width of 360, a
    // distance of 100 and a space before of 720 give 1180 in that case and 720 otherwise.
    const int32_t c = ParseOdtLength(OdtAttr(props, "text:space-before"));
    if (a != 0 || c != 0) {
        level.ParFormat[paLeftIndent] = std::clamp(a + c, -31680, 31680);
        // Marks the level's indent as one to be counted from the paragraph's. The list's address
        // is the key, so the list has to stay where it is; handing on its unique_ptr does not move
        // it.
        relative_[&list][static_cast<size_t>(index)] = true;
    }
    // Without an indent, a label that is empty or ends in a space is followed by nothing, which
    // avoids a second space.
    if (level.ParFormat[paLeftIndent] == UNDEFINED_VALUE)
        level.Follow = level.LevelText.empty() || level.LevelText.back() == u' ' ? 2 : 1;
    else
        level.Follow = 1;
}

// The page of a master page's layout: size, margins, orientation and page numbers; the
// model clamps what it takes after loading.
void TOdtReader::ReadPageLayout(TXML* props, TSection& section, const TSection* previous) {
    TPageSetup& page = section.PageSetup;
    // A measure that is not given leaves the section's present value, which a later section may
    // have from the one before.
    auto word = [&](std::string_view name, int32_t index) {
        const std::string value = OdtAttr(props, name);
        if (!value.empty()) page[index] = std::clamp(ParseOdtLength(value), 0, kMaxTwips);
    };
    word("fo:page-width", psWidth);
    word("fo:page-height", psHeight);
    word("fo:margin-top", psTop);
    word("fo:margin-bottom", psBottom);
    word("fo:margin-left", psLeft);
    word("fo:margin-right", psRight);
    const std::string format = OdtAttr(props, "style:num-format");
    if (!format.empty()) {
        section.PageNumberFormat = OdtNumFormatCode(format);
        // Page numbers start again at 1 when their format differs from the previous section's, as
        // when roman numbers change to arabic ones. Only the low byte of the earlier format is
        // compared.
        if (previous && (previous->PageNumberFormat & 0xFF) != section.PageNumberFormat)
            section.FirstPageNumber = 1;
    }
    const std::string orientation = OdtAttr(props, "style:print-orientation");
    if (!orientation.empty()) page[psLandscape] = orientation == "portrait" ? 0 : 1;
    // Worked out after size and margins are set. Margins wider than the page give 0 and not a
    // negative width.
    page[psTextWidth] = std::max(0, page[psWidth] - page[psLeft] - page[psRight]);
}

// Footnote and endnote numbering and placement of the document.
void TOdtReader::ReadNoteConfiguration(TXML* common) {
    if (doc_.Sections.empty()) return;
    // The settings go to the first section, so at least one has to exist by now.
    TSection& section = *doc_.Sections.front();
    for (TXML* node : common->Children()) {
        if (node->Tag != "text:notes-configuration") continue;
        const std::string noteClass = OdtAttr(node, "text:note-class");
        if (noteClass != "footnote" && noteClass != "endnote") continue;
        TNoteSettings& props = noteClass == "footnote" ? section.Footnotes : section.Endnotes;
        // A missing attribute leaves the setting as it was, while an unlisted format gives 0.
        const std::string format = OdtAttr(node, "style:num-format");
        if (!format.empty())
            props.NumberFormat = format[0] == 'A'   ? 3
                                 : format[0] == 'I' ? 1
                                 : format[0] == 'a' ? 4
                                 : format[0] == 'i' ? 2
                                                    : 0;
        const std::string position = OdtAttr(node, "text:footnotes-position");
        // A position other than these four leaves the setting unchanged.
        if (position == "document") props.Position = 3;
        if (position == "page") props.Position = 1;
        if (position == "section") props.Position = 0;
        if (position == "text") props.Position = 2;
        const std::string restart = OdtAttr(node, "text:start-numbering-at");
        if (!restart.empty()) props.Restart = restart == "chapter" ? 1 : restart == "page" ? 2 : 0;
        const std::string start = OdtAttr(node, "text:start-value");
        // The document counts from 0 and the model from 1, so "0" becomes 1 and "4" becomes 5. The
        // cap before the addition keeps the result within 32767.
        if (!start.empty()) props.StartNumber = std::clamp(OdtNumber(start, 0), 0, 32766) + 1;
    }
}

// Heading numbers: the outline style becomes a list that the heading styles of its levels
// use. An outline style that numbers no level (the usual default) is left out, so headings
// get no empty labels.
void TOdtReader::ReadOutlineNumbering(TXML* common) {
    TXML* outline = common->FindChild("text:outline-style");
    if (outline == XmlEmptyNode()) return;
    std::unique_ptr<TAutoList> read = ReadListStyle(outline);
    const bool numbers =
        std::any_of(read->Levels.begin(), read->Levels.end(), [](const TListLevel& l) {
            // A level without a number but with a prefix or suffix still shows something and
            // counts as well.
            return l.NumberFormat != 255 || !l.LevelText.empty();
        });
    if (!numbers) return;
    // The document takes over the list. The pointer stays in use here and in outline_.
    TAutoList* list = doc_.AddList(std::move(read));
    outline_ = list;
    for (auto& [key, style] : styles_) {
        // The style needs its place in the sheet, so BuildStyleSheet has to run first. Level 10
        // gets no number from the outline.
        if (style.Index < 0 || style.OutlineLevel < 1 || style.OutlineLevel > 9) continue;
        const TListLevel& level = list->Levels[static_cast<size_t>(style.OutlineLevel - 1)];
        // The format is held twice, in the reader's style and in the sheet's, and both have to
        // name the same list and level.
        for (TParFormat* par : {&style.Par, &doc_.Styles->Get(style.Index)->ParFormat}) {
            (*par)[paList] = static_cast<int32_t>(list->Handle());
            (*par)[paListLevel] = style.OutlineLevel - 1;
        }
        // The level's indents fill in what the reader's style leaves open, so an indent of the
        // style's own wins.
        for (int w : {paFirstIndent, paLeftIndent})
            if (level.ParFormat[w] != UNDEFINED_VALUE && style.Par[w] == UNDEFINED_VALUE)
                style.Par[w] = level.ParFormat[w];
    }
}

} // namespace vel
