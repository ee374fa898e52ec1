#pragma once
// TSection: one section of a document with its page setup, columns, break kind, page
// numbering, note settings and the six header/footer slots. The section break record (code
// 25) that ends the section's last paragraph refers to it by handle; the document owns it.

#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <array>
#include <cstdint>

namespace vel {

class TDoc;
class TField;

// Number formats: 0 decimal, 1 upper-case roman, 2 lower-case roman, 3 upper-case letters,
// 4 lower-case letters, 9 symbols.
struct TNoteSettings {
    int32_t Position = 0; // 0 end of section, 1 bottom of page, 2 beneath text, 3 end of doc
    int32_t NumberFormat = 0;
    int32_t StartNumber = 0;
    int32_t Restart = 0; // 0 continuous, 1 each section, 2 each page
    bool operator==(const TNoteSettings&) const = default;
};

// Words of the section format.
enum TSectionFormatWord : int32_t {
    sfBreakType = 0,    // the break that ends the section: 0 continuous, 1 next page, 2 even, 3 odd
    sfColumnCount = 1,  // 1..64
    sfEqualColumns = 2, // 1 equal widths, 0 own widths
    sfColumnGap = 3,    // twips, between equal columns
    sfColumns = 4,      // 64 entries of five words (TColumnWord)
    sfLineBetween = 324,
    SECTION_FORMAT_WORDS = 325
};
// The five words of a column entry; only width and gap are stored settings, the rest is
// filled by GetColumnGeometry.
enum TColumnWord : int32_t { clX = 0, clWidth, clGap, clLeftBoundary, clRightBoundary };
inline constexpr int32_t MAX_COLUMNS = 64;

struct TSectionFormat {
    std::array<int32_t, SECTION_FORMAT_WORDS> W{};
    int32_t& operator[](int i) { return W[static_cast<size_t>(i)]; }
    int32_t operator[](int i) const { return W[static_cast<size_t>(i)]; }
    int32_t& Column(int32_t column, int32_t word) { return W[4 + 5 * column + word]; }
    int32_t Column(int32_t column, int32_t word) const { return W[4 + 5 * column + word]; }
    bool operator==(const TSectionFormat&) const = default;
};

// Words of the page setup; copied whole between sections, dialogs and undo steps. The
// pixel words are filled by TDoc::UpdatePixelMetrics.
enum TPageSetupWord : int32_t {
    psWidth = 0, // twips
    psHeight,
    psLandscape, // byte 0
    psTextHeightPixels,
    psLeft, // margins, twips
    psRight,
    psTop,
    psBottom,
    psHeaderDistance, // from the page edge, twips
    psFooterDistance,
    psFlags, // byte 0 mirror margins, 1 different odd/even, 2 different first, 3 no endnotes
    psWidthPixels,
    psHeightPixels,
    psLeftPixels, // four margins in unzoomed screen pixels
    psRightPixels,
    psTopPixels,
    psBottomPixels,
    psZoomedWidth,
    psZoomedHeight,
    psZoomedLeft, // four margins in zoomed pixels
    psZoomedRight,
    psZoomedTop,
    psZoomedBottom,
    psTextWidth, // page width less both margins, twips
    PAGE_SETUP_WORDS
};

struct TPageSetup {
    std::array<int32_t, PAGE_SETUP_WORDS> W{};
    int32_t& operator[](int i) { return W[static_cast<size_t>(i)]; }
    int32_t operator[](int i) const { return W[static_cast<size_t>(i)]; }
    bool FlagByte(int byte) const { return ((W[psFlags] >> (8 * byte)) & 0xFF) != 0; }
    void SetFlagByte(int byte, bool on);
    bool MirrorMargins() const { return FlagByte(0); }
    bool DifferentOddEven() const { return FlagByte(1); }
    bool DifferentFirstPage() const { return FlagByte(2); }
    bool NoEndnotesHere() const { return FlagByte(3); }
    bool operator==(const TPageSetup&) const = default;
};

// Header/footer slots.
enum THeaderFooterSlot : int32_t {
    hfEvenHeader = 0,
    hfOddHeader,
    hfEvenFooter,
    hfOddFooter,
    hfFirstHeader,
    hfFirstFooter,
    HEADER_FOOTER_SLOTS
};

class TSection : public THandled<TSection> {
public:
    // Everything 0 but the counter until SetDefaults.
    explicit TSection(TDoc* document = nullptr) : THandled(document) {}

    // One column, next-page break, page numbers continuing, footnotes at the bottom of the
    // page numbered 1, 2, 3, endnotes at the end of the document numbered i, ii, iii.
    void SetDefaults();
    // Copies the format, page setup, page numbering and note settings; not the header and
    // footer slots and not the range.
    void AssignFormat(const TSection& other);
    bool EndsInRange(const TDocRange& range) const;
    int32_t BreakType() const { return Format[sfBreakType]; }
    // Uses the page setup of the section's group start (continuous breaks join sections).
    int32_t GetColumnGeometry(int32_t column, int32_t out[5]) const;

    int32_t Ordinal = 0;
    int32_t FirstParagraph = 0;
    int32_t LastParagraph = 0;
    TSectionFormat Format;
    TPageSetup PageSetup;
    std::array<TField*, HEADER_FOOTER_SLOTS> HeaderFooter{}; // nil: the preceding section's
    int32_t PageNumberFormat = 0; // low byte: 0 decimal, 1 a b, 2 A B, 3 i ii, 4 I II
    int32_t FirstPageNumber = 0;  // -1 continues from the previous section
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
    int32_t Counter = 1;
    int32_t LowestPage = 0; // page numbers holding lines of the section
    // Written by pagination: the continuous break after the section starts a new page,
    // because the section's footnotes stand at the page foot.
    uint8_t NewPageAfterBreak = 0;
    int32_t HighestPage = 0;
    uint8_t FullySaved = 0; // a file gave all of the section's settings (RTF sectfullsaved)
};

void InitPageSetup(TPageSetup& out);
// Keeps a page usable: size 1440..31680 twips, at least 180 twips of text across and down,
// header and footer distances within 40 % of the height.
void ClampPageSetup(TPageSetup& setup);
// Whether the columns share the text width equally: equal columns, and columns of their own
// none of which has a width.
bool HasEqualColumns(const TSectionFormat& format);
// x, width, gap after, left and right boundary of column i (twips). For sections of two or
// more columns; returns the width.
int32_t GetColumnGeometry(const TSectionFormat& format, const TPageSetup& setup, int32_t column,
                          int32_t out[5]);
// Scales own column widths so that widths and inner gaps fill the text width; a column of no
// width beside others takes their average width first.
void FitColumnWidths(TSectionFormat& format, const TPageSetup& setup);
// Same column count, equal-width word and gap, and, for own widths, the same width and gap
// of every column.
bool ColumnLayoutsEqual(const TSectionFormat& a, const TSectionFormat& b);

// The page-number options of the preview: position and alignment of the number.
struct TPageNumberPreview {
    bool InHeader = true;
    int32_t Alignment = 1; // 0 left, 1 centre, 2 right, 3 inside, 4 outside
};

// The envelope blocks of the preview: left and top in hundredths of a percent of the page's
// width and height (the envelope dialog's defaults).
struct TEnvelopePreview {
    int32_t SenderX = 1000, SenderY = 1000;
    int32_t RecipientX = 4000, RecipientY = 5000;
    bool SenderHidden = false;
};

enum : int32_t { ppFrame = 1, ppEnvelope = 2 };

} // namespace vel
