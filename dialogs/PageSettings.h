#pragma once
// What the "Page Settings" dialog decides, below the GUI line: the paper list and its
// matching, paper and orientation changes, the limits of the length boxes, the checks made on
// OK (margins against the page, against the default printer's printable area, and runs of
// sections joined by continuous breaks), and the state kept for the program's run.

#include "dialogs/DlgFormManager.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "output/PrinterMargins.h"

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

inline constexpr int32_t kPredefinedPaperCount = 35;
inline constexpr int32_t kCustomPaperIndex = 35;
inline constexpr int32_t kMinPageSide = 1440, kMaxPageSide = 31680; // twips
inline constexpr int32_t kMinTextExtent = 180;                      // twips across and down

// Command-manager flags the dialog reads (the Sections page sets them for one section).
enum : uint32_t { cfApplyToThisSectionOnly = 0x400, cfNoContinuousSectionCheck = 0x800 };

// Name of predefined paper n in portrait form, without its "^" markers.
std::string PaperFormatName(int32_t index);
// The predefined paper matching within 20 twips either way round, else kCustomPaperIndex.
int32_t MatchPaperFormat(const TPageSetup& setup);
// Width and height of paper n, turned for a landscape page. Indexes outside 0..34 do nothing.
void ChoosePaperFormat(TPageSetup& setup, int32_t index);
// Switches the orientation when it differs, exchanging width and height when the page's
// shape does not already fit the new orientation.
void SetPageOrientation(TPageSetup& setup, bool landscape);

// Largest top/bottom margin and header/footer distance, and largest left/right margin.
int32_t MaxVerticalMargin(const TPageSetup& setup);
int32_t MaxHorizontalMargin(const TPageSetup& setup);

// The margins against the page: an empty text when they fit, else the message.
std::string CheckMarginsFitPage(const TPageSetup& setup);

// Whether any margin (and, when headers count, the header or footer distance) lies in the
// border the printer cannot print on.
bool IsOutsidePrintableArea(const TPageSetup& setup, const TPrinterMinMargins& minima,
                            bool headersCount);
// Raises every such value to the printer's minimum.
void RaiseToPrintableArea(TPageSetup& setup, const TPrinterMinMargins& minima, bool headersCount);
// Headers or footers count when the document has one anywhere.
bool DocumentHasHeadersOrFooters(const TDoc& document);

// The sections an Apply-to code 3 or 4 names, widened to whole runs joined by continuous
// breaks. Grew tells whether the run is larger than what was chosen.
struct TSectionGroupScope {
    bool Applies = false; // codes 3 and 4 only
    bool Grew = false;
    int32_t SectionCount = 0; // in the widened range
    TDocRange Range;
};
TSectionGroupScope WidenToSectionGroups(TDoc& document, int32_t applyTo);

// What OK leads to.
enum class TPageOkResult : uint8_t {
    Close,         // the dialog closes with OK
    StayOpen,      // a message was shown; nothing changed
    MarginsRaised, // the margins were raised to the printer's minima: refill, stay open
};
struct TPageOkRequest {
    TDoc* Document = nullptr; // may be nullptr (no printable-area or section check then)
    int32_t ApplyTo = 0;
    uint32_t CommandFlags = 0;
    // Called before the printable-area question: bring the "Margins" page to the front.
    void (*ShowMarginsPage)(void* context) = nullptr;
    void* Context = nullptr;
};
// Runs the checks after the number boxes were validated. On Close, scope holds the widened
// range when the user chose to apply to a whole continuous run; otherwise its first word is
// kUndefinedWord.
TPageOkResult CheckPageSettingsOnOk(const TPageOkRequest& request, TPageSetup& setup,
                                    TDocRange& scope);

// Kept while the program runs: the active tab page and the page-setup clipboard.
struct TPageSettingsMemory {
    int32_t PageIndex = 0; // 0 "Margins", 1 "Page Format", 2 "Layout"
    int32_t ApplyTo = 0;   // the Apply-to code chosen last
    bool ClipboardFilled = false;
    TPageSetup Clipboard;
};
TPageSettingsMemory& PageSettingsMemory();

} // namespace vel
