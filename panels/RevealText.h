#pragma once
// The text of the "Reveal formatting" page: what formatting, styles, languages, objects and
// fields the text at the caret, the selection, the whole document or the edited header or
// footer holds, written as hypertext markup (HyperMarkup.h) with links the page acts on; the
// comparison of two recorded fragments; and the decision whether a refresh has to build the
// text again.
//
// Links never carry a pointer. A link to a fragment, a range or a style carries an index into
// the targets the text was built with (TRevealTargets), stamped with the document's change
// counter: after an edit, undo or close the index no longer resolves, and the page builds its
// text again instead of acting on places that moved.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Formats.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vel {

class TDoc;

// Whose formatting the page reports.
enum TRevealScope : int32_t {
    rsDocument = 0,
    rsHeader = 1, // the edited header
    rsFooter = 2, // the edited footer
    rsSelection = 3,
    rsCursor = 4,
};

// Link ids the page's click and hint handlers act on.
enum : int32_t {
    rlDirectCheckBox = 50,
    rlCursorStyle = 60,
    rlUnusedStyle = 61,
    rlFontStyleHeading = 62,
    rlParStyleHeading = 63,
    rlDeleteStyle = 65,
    rlDeleteUnusedStyles = 66,
    rlChooseStyle = 70,
    rlChooseRangeStyle = 71,
    rlSelectFragment = 200,
    rlObjects = 1000, // + object slot
    rlFields = 3000,  // + field type
    rlSubjectFont = 4900,
    rlFragmentFont = 5000,
    rlStyleFont = 5100,
    rlRemoveFont = 6000,
    rlRemovePar = 6100,
    rlFontIntoStyle = 6200,
    rlParIntoStyle = 6220,
    rlSubjectPar = 6250,
    rlFragmentPar = 6350,
    rlStylePar = 6400,
    rlExpand = 7000,
    rlCollapse = 7001,
    rlSelectRange = 8000,
    rlRangeFont = 9000,
    rlRemoveRangeFont = 10000,
    rlRangePar = 10100,
    rlRemoveRangePar = 10200,
    rlSelectStyleParagraphs = 10500,
    rlSubjectLanguage = 11000,
    rlFragmentLanguage = 12000,
    rlRangeLanguage = 13000,
    rlCompareOk = 20000,
    rlCompareCancel = 20001,
    rlCompareApply = 20005,
};

inline constexpr int32_t REVEAL_OBJECT_SLOTS = 19;

// The places the links of one built text stand for.
class TRevealTargets {
public:
    // Starts a new text for the document as it is now.
    void Reset(const TDoc& doc);
    // The index a link hands back.
    int32_t AddFragment(const TCompoundFragment& fragment);
    int32_t AddRange(const TDocRange& range);
    // nullptr when the document is another one or changed since the text was built, or the
    // index is not one of this text's.
    const TCompoundFragment* Fragment(const TDoc& doc, int32_t index) const;
    // A range link's range, or the first range of a fragment link.
    const TDocRange* Range(const TDoc& doc, int32_t index) const;
    // A style index of a link, when it still names a style of the unchanged document; else -1.
    int32_t Style(const TDoc& doc, int32_t index) const;
    bool IsCurrent(const TDoc& doc) const;

private:
    const TDoc* doc_ = nullptr;
    int32_t serial_ = 0; // a document made where a closed one was is another one
    uint32_t change_ = 0;
    std::vector<TCompoundFragment> fragments_;
    std::unordered_map<std::string, int32_t> index_; // the positions of a fragment's ranges
};

// What the page keeps for each document between refreshes.
struct TRevealDocState {
    // Keys of the entries whose list of ranges is shown.
    std::vector<std::string> Expanded;
    // 0 off, 1 waiting for the first fragment, 2 for the second, 3 both recorded.
    int32_t CompareState = 0;
    TCompoundFragment Compared[2];
    // The first line the page shows of this document's text.
    int32_t ScrollPos = 0;
};

struct TRevealRequest {
    int32_t Scope = rsCursor;
    int32_t PanelColor = 0xF0F0F0; // 0x00BBGGRR
    const TRevealDocState* State = nullptr;
};

// A formatting word the text lists for a fragment (a link target): the direct formatting a
// "remove" or "into the style" link acts on, and the language of a language entry.
struct TRevealedAttribute {
    int32_t Word = 0;
    int32_t Value = 0;
    int32_t Partner = 0; // the first-line indent of a left indent, the rule of a line spacing
    int32_t Target = -1;
    bool operator==(const TRevealedAttribute&) const = default;
};

// The built text and the work areas the page's link actions read.
struct TRevealPage {
    std::string Text;
    TRevealTargets Targets;
    TCharFormat SubjectCharFormat{};
    TParFormat SubjectParFormat{};
    std::array<TCompoundFragment, REVEAL_OBJECT_SLOTS> ObjectFragments;
    // Name and style index; -1: listed but not to be deleted.
    std::vector<std::pair<std::string, int32_t>> UnusedStyles;
    TCharFormat CompareCharFormat[2]{};
    TParFormat CompareParFormat[2]{};
    std::vector<TRevealedAttribute> RevealedChar, RevealedPar;
};

// The scope code for the document as it is now (options RevealForDoc, selection, edited
// header or footer).
int32_t RevealScopeOf(const TDoc& doc);
// The scope's ranges: the edited header or footer or the text stories (whole document), the
// selection, or the caret's neighbouring characters in its paragraph.
void GetRevealScopeFragment(const TDoc& doc, int32_t scope, TCompoundFragment& out);

void BuildRevealPageText(TDoc& doc, const TRevealRequest& request, TRevealPage& page);
// Appends the five groups of the report on the census of the scope fragment.
void BuildRevealReport(TDoc& doc, const TRevealRequest& request, const TCompoundFragment& scope,
                       TRevealPage& page);
void AppendRevealGroupHeading(std::string& out, int32_t group, bool open);
// The note for a font that is not installed; empty when it is or the font is not set.
std::string DescribeMissingFont(const TCharFormat& format);
// The spelling glyph and a non-breaking space when a spellchecker covers the language.
std::string SpellcheckGlyph(int32_t language);
// Names and indexes of the paragraph styles whose use by the fragment's paragraphs is `used`,
// sorted by name; row-end paragraphs do not count.
void CollectParagraphStyles(const TDoc& doc, const TCompoundFragment& fragment, bool used,
                            std::vector<std::pair<std::string, int32_t>>& out);
// The paragraph styles not used anywhere in the document: every story counts (main text,
// notes, headers and footers), and a style stays off the list while a style based on it is
// used.
void CollectUnusedStyles(const TDoc& doc, std::vector<std::pair<std::string, int32_t>>& out);
bool CharFormatHasMixed(const TCharFormat& format);
bool ParFormatHasMixed(const TParFormat& format);
// The comparison of the two recorded fragments (compare state 3).
void AppendRevealComparison(TDoc& doc, const TRevealDocState& state, TRevealPage& page);

// The text cut after at most `units` UTF-16 code units; a character (and so a surrogate pair)
// is kept whole or left out whole.
std::string CutUtf8ToUnits(std::string_view text, int32_t units);

// Whether a refresh must build the text again. The caret or selection changes with every
// keystroke, and so does the document: the census of a caret or a selection is small, but the
// whole document's is not, so a whole-document text goes stale while typing and is built
// again only when the page asks for it (typing paused).
struct TRevealRefreshKey {
    const TDoc* Doc = nullptr;
    uint32_t Change = 0;
    int32_t Scope = -1;
    int32_t Flags = 0; // the inspector's option bits
    int32_t Categories = 0;
    int32_t CompareState = 0;
    int32_t PanelColor = 0;
    TDocPosition Caret{};
    TCompoundFragment Selection;
    std::vector<std::string> Expanded;
};
enum class TRevealRefresh : uint8_t {
    Keep,    // the shown text is true
    Rebuild, // build the text now
    Later,   // the whole-document text went stale by an edit: build it when asked
};
TRevealRefreshKey RevealRefreshKeyOf(const TDoc& doc, const TRevealRequest& request);
TRevealRefresh DecideRevealRefresh(const TRevealRefreshKey& shown, const TRevealRefreshKey& now,
                                   bool wholeDocumentAsked);

} // namespace vel
