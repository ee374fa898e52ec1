#pragma once
// The arithmetic of a print job, free of devices and windows: which pages the user asked
// for, in which order they go to the printer (copies, collation, manual two-sided passes,
// booklets), how many pages go across and down a sheet, where each lands and at what
// scale, and the per-printer two-sided settings the orders depend on.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vel {

inline constexpr int32_t UnlimitedBookletSize = 2147483647;
// The value of a padding entry in a booklet's pair list: a cell left empty.
inline constexpr int32_t EmptyCell = 2147483647;
inline constexpr int32_t MaxCopies = 999;

// Odd/even choice of the Print dialog.
enum TOddEven : uint8_t { oeAll = 0, oeOdd = 1, oeEven = 2 };

// Pages per sheet by the dialog's index 0-5, and the list texts.
inline constexpr int32_t PagesPerSheetCounts[6] = {1, 2, 4, 6, 8, 16};
extern const char* const PagesPerSheetTexts[6];
// With booklets only these indexes are offered.
inline constexpr int32_t BookletPagesPerSheetIndexes[4] = {1, 2, 4, 5};

// Reads a pages text ("1-3,5"); pairs of 0-based first and last pages go to out. False when
// a piece is not 1 <= a <= b <= pageCount (also a number too large for an integer). Spaces
// are ignored; "," and ";" separate; a trailing separator adds nothing.
bool ParsePageRanges(const std::string& text, int32_t pageCount,
                     std::vector<std::pair<int32_t, int32_t>>& out);

// The pairs expanded into pages (0-based) in print order.
std::vector<int32_t> BuildPageList(const std::vector<std::pair<int32_t, int32_t>>& pairs,
                                   TOddEven oddEven, bool reverse);

// A stored booklet size: a multiple of 4 from 4 to 64, or unlimited.
int32_t NormalizeBookletSize(int32_t size);

// ---- orders of sheets ----

struct TSheetOrderInput {
    int32_t Pages = 0; // N, the length of the page list
    int32_t Copies = 1;
    bool Collate = true;
    bool TwoSided = false;
    bool Booklets = false;
    uint8_t Duplex = 0;       // the printer's two-sided settings
    uint8_t PrinterFlags = 0; // bit 0 prints on the upper side, bit 1 delivers face up
    int32_t PerSheet = 1;     // P
    int32_t BookletSize = UnlimitedBookletSize;
    int32_t Columns = 1; // of the chosen sheet grid
};

struct TPrintEvent {
    enum TKind : uint8_t {
        Cell,     // print the page at a position of the page list (empty from N on)
        Blank,    // an empty sheet
        SkipCell, // count a cell without drawing (never ends a sheet)
    };
    TKind Kind = Cell;
    int32_t Position = 0;
    bool CutLines = false; // the sheet this cell ends gets cut lines
    bool operator==(const TPrintEvent&) const = default;
};

// One job sent to the printer; a manual two-sided job first asks the user to load paper
// (step 0) or to turn the stack (step 1), naming the number of sheets.
struct TPlannedJob {
    bool AsksStep = false;
    uint8_t Step = 0;
    int32_t StepSheets = 0;
    std::vector<TPrintEvent> Events;
};

struct TSheetOrder {
    // A booklet cannot be made from a grid of an odd number of columns.
    bool LandscapeBooklet = false;
    std::vector<TPlannedJob> Jobs;
};

TSheetOrder PlanSheetOrder(const TSheetOrderInput& in);

// A booklet's flat pair list (positions, EmptyCell for padding) for N pages in booklets of
// size K, padded to a multiple of 2P entries.
std::vector<int32_t> BookletPairList(int32_t pages, int32_t bookletSize, int32_t perSheet);
// The pair list laid out in cells, side by side, for a grid of the given columns.
std::vector<int32_t> BookletCells(int32_t pages, int32_t bookletSize, int32_t perSheet,
                                  int32_t columns);

// ---- the sheet grid ----

// Width and height in twips, as doubles so that scales stay exact.
struct TSize2 {
    double Width = 0, Height = 0;
};

struct TSheetGrid {
    int32_t Columns = 1, Rows = 1;
    bool Landscape = false;
    double SheetWidth = 0, SheetHeight = 0; // oriented, twips
    double Scale = 1;                       // of the largest page
};

// The grid candidates of P tried with a portrait then a landscape sheet; the largest scale
// for the largest page wins, the first on ties.
TSheetGrid ComputeSheetLayout(int32_t perSheet, TSize2 largestPage, TSize2 sheet);

// The needed scale of one edge: m the page margin, minimum the printer's minimum margin
// (both in sheet units), extent the sheet's extent along that edge.
double AccumulateMarginScale(double needed, double margin, double minimum, double extent);

struct TPageGeometry {
    double Width = 0, Height = 0;                    // twips, as the page lies on the sheet
    double Left = 0, Top = 0, Right = 0, Bottom = 0; // margins, twips, on the sheet's sides
};

// The scale a page needs so that its margins clear the printer's minimum margins (sheet
// twips), within its cell; 1 when nothing is needed.
double NeededPageScale(const TPageGeometry& page, const TSheetGrid& grid, double minLeft,
                       double minTop, double minRight, double minBottom);

// Where a page lands: its top-left corner and its scale (sheet twips per page twip), and the
// rectangle that holds the whole grid.
struct TCellPlacement {
    double X = 0, Y = 0, Scale = 1;
    double ContentLeft = 0, ContentTop = 0, ContentRight = 0, ContentBottom = 0;
};
TCellPlacement PlacePageInCell(const TSheetGrid& grid, int32_t cell, TSize2 page,
                               double extraScale);

// Cut lines of a sheet: segments (x1, y1, x2, y2) in sheet twips.
struct TSegment {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
std::vector<TSegment> CutLineSegments(const TSheetGrid& grid, const TCellPlacement& content,
                                      bool withFrame);

// ---- papers ----

// The smallest paper (tenths of a millimetre, short side first) that holds w x h: strictly
// smaller in both sides than the best so far; exact is true when none holds it and the
// size itself is returned.
struct TNearestPaper {
    int32_t Width = 0, Height = 0;
    bool Exact = false;
};
TNearestPaper FindNearestPrinterPaper(const std::vector<std::pair<int32_t, int32_t>>& papers,
                                      int32_t width, int32_t height);
// The media name for a page (twips): a named size the printer knows, else "Custom.WxHmm".
std::string MediaForPage(int32_t width, int32_t height);
// The paper a sheet of w x h twips goes on, as the print system names it, and its size in
// twips (short side first). A printer paper within 5 twips of the sheet, a printer that cuts
// any size, or a sheet larger than every paper: the sheet's own size. Otherwise the smallest
// paper that holds it. Without the printer's papers: the sheet's own size.
struct TPrinterPaperChoice {
    std::string Media;
    int32_t Width = 0, Height = 0;
    bool Exact = true;
};
struct TPrinterPaperList {
    std::vector<std::pair<int32_t, int32_t>> Papers; // tenths of a millimetre, upright
    bool CustomSizes = false;
};
TPrinterPaperChoice ConfigurePrinterForPage(const TPrinterPaperList& printer, int32_t width,
                                            int32_t height);
// A job asks for its paper as per-job media and never adds a form to the system's printers,
// so there is never a temporary form to delete: kept as the job's last step all the same.
inline void DeleteTemporaryPrinterForms() {}
// The print system's sides keyword for a job.
const char* SidesForJob(bool duplexPrinter, uint8_t binding, bool landscape, bool twoSided);

// ---- two-sided settings of printers ----

struct TTwoSidedSettings {
    uint8_t Duplex = 0, Binding = 0, Flags = 0;
    bool operator==(const TTwoSidedSettings&) const = default;
};
std::string EncodePrinterDuplexInfo(const TTwoSidedSettings& settings);
TTwoSidedSettings DecodePrinterDuplexInfo(const std::string& text);

// The per-printer list: lines in pairs (name, settings), the latest edited first; kept in
// the options with line breaks written as "||".
class TTwoSidedPrinterList {
public:
    void Load(const std::string& optionText);
    std::string Save() const;
    std::optional<TTwoSidedSettings> Find(const std::string& printer) const;
    // Moves the printer to the top with the settings; one pair per name.
    void Put(const std::string& printer, const TTwoSidedSettings& settings);
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    int32_t IndexOf(const std::string& printer) const;
    std::vector<std::string> lines_;
};

// The texts of the two steps of manual two-sided printing.
std::string TwoSidedStepText(uint8_t step, int32_t sheets, uint8_t printerFlags);

} // namespace vel
