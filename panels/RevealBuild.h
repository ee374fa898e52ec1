#pragma once
// What the writers of the reveal-formatting text share while one text is built: the markup
// pieces they all write and the state of the build.

#include "panels/RevealText.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TDoc;
struct TCensusEntry;

namespace reveal {

// The inspector's options among the internal flags.
inline constexpr int32_t REVEAL_FOR_DOC = 0x20; // the whole document, not the caret's text
inline constexpr int32_t REVEAL_DIRECT = 0x40;  // only what differs from the styles

// "\x01\x02id\x03text\x01" and the same with a second id.
std::string Link(int32_t id, std::string_view text);
std::string Link(int32_t id, int32_t id2, std::string_view text);
// A glyph link after a non-breaking space; id2 < 0: none.
std::string Icon(int32_t id, int32_t id2, std::string_view hint, int32_t glyph);
std::string Background(int32_t colour);
// "fragment" or "fragments" by the count of ranges.
const char* FragmentWord(const TCompoundFragment& fragment);
// A text from the document or the system as it may stand in markup, spaces made
// non-breaking.
std::string NoBreak(std::string_view text);
// A description from DescribeFormatting: colour swatches stay, any other control byte (one a
// font name brought along) becomes a space.
std::string SafeDescription(std::string_view description);

// The scope's wording of each sentence, by scope code.
std::string FormattedWith(int32_t scope, int32_t id, std::string_view description,
                          std::string_view tail);
std::string Includes(int32_t scope);
std::string Corresponds(int32_t scope, bool font);
std::string MarkedAs(int32_t scope, std::string_view language);
std::string NoObjects(int32_t scope);

struct TBuild {
    TDoc& Doc;
    TRevealPage& Page;
    const TRevealDocState* State;
    const TCompoundFragment& Scope;
    std::string& Out;
    int32_t ScopeCode = rsCursor;
    bool ForDoc = false, Direct = false, Selected = false;
    int32_t Categories = 255;
    int32_t PanelColor = 0, Shade = 0;
    std::vector<std::pair<std::string, int32_t>> UsedStyles;

    bool IsOpen(int32_t group) const { return (Categories >> group & 1) != 0; }
    bool IsWholeScope(const TCompoundFragment& fragment) const;
    bool IsExpanded(const std::string& key) const;
    int32_t Target(const TCompoundFragment& fragment) { return Page.Targets.AddFragment(fragment); }
    // The entry key as the hidden text of a link.
    static std::string Key(std::string_view key);
    // The open or close icon and, when open, the numbered links of the fragment's ranges
    // with their icons (id, glyph; id 0: none).
    void AppendRangeList(const TCompoundFragment& fragment, const std::string& key,
                         std::pair<int32_t, int32_t> icon1, std::pair<int32_t, int32_t> icon2);
    // The style of the paragraph a census entry starts in (the one before a row end).
    int32_t StyleOfEntry(const TCensusEntry& entry) const;
    std::string StyleName(int32_t style) const;
};

void AppendFontGroup(TBuild& b);
void AppendParagraphGroup(TBuild& b);

} // namespace reveal
} // namespace vel
