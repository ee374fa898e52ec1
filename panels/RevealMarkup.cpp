// The pieces of markup and the sentences the writers of the reveal-formatting text share.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "panels/HyperMarkup.h"
#include "panels/RevealBuild.h"

#include <algorithm>

namespace vel {

// ---- markup pieces ----

namespace reveal {

namespace {
std::string LinkWithHeader(const std::string& header, std::string_view text) {
    std::string out;
    out += hmLink;
    out += hmHeader;
    out += header;
    out += hmHeaderEnd;
    out += text;
    out += hmLink;
    return out;
}
} // namespace

std::string Link(int32_t id, std::string_view text) {
    return LinkWithHeader(std::to_string(id), text);
}

std::string Link(int32_t id, int32_t id2, std::string_view text) {
    return LinkWithHeader(std::to_string(id) + ":" + std::to_string(id2), text);
}

std::string Icon(int32_t id, int32_t id2, std::string_view hint, int32_t glyph) {
    std::string out(hmNoBreakSpace);
    out += hmLink;
    out += hmHeader;
    out += std::to_string(id);
    if (id2 >= 0) out += ":" + std::to_string(id2);
    out += hmHeaderEnd;
    out += hmHidden;
    out += hint;
    out += hmHidden;
    out += hmGlyph + std::to_string(glyph) + hmGlyph;
    out += hmLink;
    return out;
}

std::string Background(int32_t colour) {
    return hmBackground + std::to_string(colour) + hmBackground;
}

const char* FragmentWord(const TCompoundFragment& fragment) {
    return fragment.GetCount() > 1 ? "fragments" : "fragment";
}

std::string NoBreak(std::string_view text) {
    std::string out;
    for (char c : MarkupSafe(text)) {
        if (c == ' ')
            out += hmNoBreakSpace;
        else
            out += c;
    }
    return out;
}

std::string SafeDescription(std::string_view description) {
    std::string out(description);
    for (size_t i = 0; i < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) >= 0x20) continue;
        if (out[i] == hmSwatch) {
            size_t end = i + 1;
            while (end < out.size() && out[end] >= '0' && out[end] <= '9')
                ++end;
            if (end > i + 1 && end < out.size() && out[end] == hmSwatch) {
                i = end;
                continue;
            }
        }
        out[i] = ' ';
    }
    return out;
}

namespace {
constexpr const char* kSubjects[] = {"the document", "the active header", "the active footer",
                                     "the selection", "the text at current cursor position"};
constexpr const char* kSubjectsCapital[] = {"The document", "The active header",
                                            "The active footer", "The selection",
                                            "The text at current cursor position"};
int32_t Clamp(int32_t scope) {
    return std::clamp(scope, 0, 4);
}
} // namespace

std::string FormattedWith(int32_t scope, int32_t id, std::string_view description,
                          std::string_view tail) {
    return std::string("\r") + kSubjectsCapital[Clamp(scope)] + " is formatted with " +
           Link(id, description) + std::string(tail) + ".";
}

std::string Includes(int32_t scope) {
    return std::string("\r") + kSubjectsCapital[Clamp(scope)] + " includes:\r";
}

std::string Corresponds(int32_t scope, bool font) {
    return std::string("The ") + (font ? "font" : "paragraph") + " formatting of " +
           kSubjects[Clamp(scope)] + " completely corresponds to the " +
           (font ? "font" : "paragraph") + " formatting of the associated paragraph style(s).\x0E";
}

std::string MarkedAs(int32_t scope, std::string_view language) {
    return std::string("\r") + kSubjectsCapital[Clamp(scope)] + " is marked as belonging to the " +
           Link(rlSubjectLanguage, language) + " language.";
}

std::string NoObjects(int32_t scope) {
    return std::string("\x0E\r") + kSubjectsCapital[Clamp(scope)] +
           " contains no objects or special characters.\x0E";
}

bool TBuild::IsWholeScope(const TCompoundFragment& fragment) const {
    return Doc.SameNormalizedFragments(fragment, Scope);
}

bool TBuild::IsExpanded(const std::string& key) const {
    return State &&
           std::find(State->Expanded.begin(), State->Expanded.end(), key) != State->Expanded.end();
}

std::string TBuild::Key(std::string_view key) {
    // Hidden text ends at the next control byte, and a long description would carry a key
    // the length of a paragraph into every link.
    return CutUtf8ToUnits(MarkupSafe(key), 100);
}

void TBuild::AppendRangeList(const TCompoundFragment& fragment, const std::string& key,
                             std::pair<int32_t, int32_t> icon1, std::pair<int32_t, int32_t> icon2) {
    if (fragment.GetCount() <= 1) return;
    const std::string hidden = Key(key);
    const bool open = IsExpanded(hidden);
    Out += Icon(open ? rlCollapse : rlExpand, -1, hidden, open ? 24 : 23);
    if (!open) return;
    Out += ":\r";
    for (int32_t n = 0; n < fragment.GetCount(); ++n) {
        const int32_t range = Page.Targets.AddRange(fragment.GetItem(n));
        Out += "\r      " + Link(rlSelectRange, range, "#\x0B" + std::to_string(n + 1) + "\x0B");
        if (icon1.first) Out += Icon(icon1.first, range, "", icon1.second);
        if (icon2.first) Out += Icon(icon2.first, range, "", icon2.second);
    }
}

int32_t TBuild::StyleOfEntry(const TCensusEntry& entry) const {
    int32_t p = entry.Fragment.GetItem(0).Start.Par;
    if (Doc.IsRowEndParagraph(p) && p > 0) --p;
    const TPar* par = Doc.GetParagraph(p);
    return par ? par->Format[paStyle] : -1;
}

std::string TBuild::StyleName(int32_t style) const {
    const TStyle* s = Doc.Styles ? Doc.Styles->Get(style) : nullptr;
    return s ? s->DisplayName : std::string();
}

} // namespace reveal

} // namespace vel
