#pragma once
// The status bar's decisions that need no window system: its 19 sections with their widths,
// the layout that hides sections of a narrow bar, the zoom slider's geometry and its mapping
// between track positions and zooms, the progress display, the texts and hints of the
// sections, and the press, release and auto-repeat of its buttons. The widget that paints
// them is TStatusBarWidget (shell/gui/StatusBarWidget.h).

#include "core/HookSlots.h"
#include "platform/gdi/GdiTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vel {

class TDoc;

inline constexpr int32_t STATUS_SECTION_COUNT = 19;
inline constexpr uint8_t NO_SECTION = 255;

enum TStatusSection : int32_t {
    ssPage = 0,
    ssLine = 1,
    ssModified = 2,
    ssInsertMode = 3,
    ssIcons = 4,
    ssLanguage = 5,
    ssSpelling = 6,
    ssCharsWithoutSpaces = 7,
    ssCharsWithSpaces = 8,
    ssWords = 9,
    ssFileSize = 10,
    ssWritingTime = 11,
    ssWritingSpeed = 12,
    ssWritingTarget = 13,
    ssDraftView = 14,
    ssDraftWrapView = 15,
    ssPrintLayoutView = 16,
    ssZoomSlider = 17,
    ssZoom = 18,
};

// Parts of the zoom slider.
enum TZoomPart : uint8_t { zpZoomOut = 0, zpTrack = 1, zpThumb = 2, zpZoomIn = 3, zpNone = 255 };

// Message kinds of the bar: the sections, a progress display, or a plain message.
enum TStatusMessageKind : uint8_t { smNone = 0, smProgress = 1, smMessage = 2 };

struct TStatusSectionInfo {
    const char* Name;     // as the status bar dialog lists it
    int32_t DefaultWidth; // pixels before scaling by the interface font
};
extern const std::array<TStatusSectionInfo, STATUS_SECTION_COUNT> StatusSections;

// All sections: the default of the visible-sections option.
inline constexpr uint32_t ALL_STATUS_SECTIONS = (1u << STATUS_SECTION_COUNT) - 1;

// Sections that answer a left click (section 2 only while the document can be saved).
bool IsClickableSection(int32_t section);

// Where the shown sections go on a bar of the width. Sections 13 down to 0 are hidden while
// the bar is too narrow; 14..18 never are and sit at its right edge.
struct TStatusLayout {
    uint32_t Hidden = 0; // sections hidden for want of width
    std::array<int32_t, STATUS_SECTION_COUNT> Left{};
};
TStatusLayout LayoutStatusSections(const std::array<int32_t, STATUS_SECTION_COUNT>& widths,
                                   uint32_t shown, int32_t barWidth);

// ---- the zoom slider ----
// Its parts inside the section's rectangle; unit is one pixel scaled by the interface font.
struct TZoomSlider {
    int32_t Unit = 1;
    int32_t ButtonSize = 0;
    gdi::TRect ZoomOut, Track, ZoomIn;
    gdi::TRect Thumb(int32_t zoom) const;
    // The part under a point; zpNone outside them.
    TZoomPart PartAt(int32_t x, int32_t y, int32_t zoom) const;
};
TZoomSlider ComputeZoomSlider(const gdi::TRect& section, int32_t fontHeight, int32_t unit,
                              int32_t margin);

// The zoom of a point on the track: the centre ± 2 units is 100 %, the left half maps to
// 10..100 in steps of 5, the right half to 100..500 in steps of 10.
int32_t ZoomAtTrackX(int32_t x, const gdi::TRect& track, int32_t unit);
// The thumb's offset from the track's middle for a zoom.
int32_t ThumbOffset(int32_t zoom, int32_t halfTrack);
// One step of the zoom buttons (direction -1 or +1), kept within 10..500.
int32_t StepZoom(int32_t zoom, int32_t direction);

// ---- progress ----
inline constexpr int32_t PROGRESS_BLOCKS = 20;
int32_t FilledProgressBlocks(int32_t low, int32_t high, int32_t position);

// ---- section texts ----
// What the sections show of the active document.
struct TStatusInfo {
    bool DraftView = false; // the two draft views; else page views
    int32_t ViewMode = 0;   // 0 print layout, 1 draft, 2 draft wrapped to the window
    int32_t Page = 1;       // of the caret, 1-based
    int32_t PageCount = 1;
    bool PageCountOpen = false; // "1000+ ": pagination stopped at its limit
    int32_t Section = 1, SectionCount = 1;
    int32_t LineTop = 0;    // twips from the top of the page
    int32_t LineOnPage = 1; // page views; the line counted from the document start in drafts
    int32_t Column = 1;
    bool Modified = false;
    bool Overtype = false;
    std::string Language; // empty when mixed
    uint8_t SpellingState = 0;
    // The spelling icon's frame (0..5, the main window's animation counter) while the check
    // runs (state 5).
    int32_t SpellingPhase = 0;
    bool PrintPreview = false;
    std::array<int32_t, 3> Counts{}; // characters without spaces, with spaces, words
    bool HasSelection = false;
    bool HasBookmarks = false;
    int64_t FileSize = -1;     // bytes; -1 no file or being saved
    int64_t WritingTimeMs = 0; // the document's writing time
    int32_t TypedChars = 0;
    int32_t Target = 0;     // writing target; 0 none
    int32_t TargetUnit = 0; // 0 characters without spaces, 1 with spaces, 2 words
    int32_t TargetProgress = 0;
    bool TargetReached = false;
    int32_t Zoom = 100;
};

// The texts of the shown sections (the others are empty).
std::array<std::string, STATUS_SECTION_COUNT> FormatSectionTexts(const TStatusInfo& info,
                                                                 uint32_t shown);
// "Page %d/%s" needs the page total that the bar shows; it never goes down while pagination
// of the same document runs on.
class TPageCountMemory {
public:
    int32_t Shown(const TDoc* document, int32_t pageCount, bool complete);
    void Forget(const TDoc* document) { shown_.erase(document); }

private:
    std::map<const TDoc*, int32_t> shown_;
};

extern const std::array<const char*, 6> SpellingStateTexts;

// The hint of a section; part is the zoom-slider part, zoomAtMouse the zoom of the mouse on
// the track. Sections 14..16 take their commands' hints, which the caller fills in (empty
// here).
std::string SectionHint(int32_t section, const TStatusInfo& info, uint8_t part,
                        int32_t zoomAtMouse);

// ---- the bar's state and its buttons ----
// What a click asks of the program. Empty entries do nothing.
struct TStatusBarActions {
    std::function<bool(int32_t command)> IsEnabled;
    std::function<void(int32_t command)> Execute;
    // Parameterised commands (Go To 203600 with the target kind, Zoom 206100 with the
    // zoom), the parameter as an int32_t.
    std::function<void(int32_t command, int32_t param)> ExecuteWithParam;
    std::function<void()> ShowNextSpellingProblem;
    // The writing-target section: the caller clears a reached target and opens its dialog.
    std::function<void()> WritingTargetClicked;
    std::function<void()> Repaint;
};
VEL_HOOK_SLOTS(TStatusBarActions, IsEnabled, Execute, ExecuteWithParam, ShowNextSpellingProblem,
               WritingTargetClicked, Repaint)

class TStatusBarModel {
public:
    TStatusBarModel();

    // Widths scaled by the interface font's factor (percent).
    void ResetWidths(int32_t scalePercent);
    // Texts from the info; widths grow to text width + 2 × margin and never shrink (the two
    // caret sections are reset by ResetCaretSectionWidths). measure gives a text's width.
    void SetTexts(const std::array<std::string, STATUS_SECTION_COUNT>& texts,
                  const std::function<int32_t(const std::string&)>& measure, int32_t margin);
    void ResetCaretSectionWidths() { Widths[ssPage] = Widths[ssLine] = 0; }
    void ClearTexts();

    // True when the message or its kind changed (the caller repaints).
    bool SetMessage(uint8_t kind, const std::string& text);
    // Clamped into the range; true when the number of filled blocks changed.
    bool SetProgress(int32_t position);
    void SetProgressRange(int32_t low, int32_t high);

    // ---- mouse ----
    // Left button down over a section (and zoom part). canSave: command 180 is enabled.
    void MouseDown(uint8_t section, uint8_t part, bool canSave, int64_t now);
    // Left button up over a section and part. zoomAtMouse: the zoom of the mouse on the
    // track; documentZoom the document's; doubleClickMs the system's double-click time;
    // rightHalf tells that the mouse is in the right half of section 0; multipleSections that
    // the document has more than one section.
    void MouseUp(uint8_t section, uint8_t part, int32_t zoomAtMouse, int32_t documentZoom,
                 int64_t now, int32_t doubleClickMs, const TStatusInfo& info, bool rightHalf,
                 const TStatusBarActions& actions);
    // Moving while the thumb is held sets the zoom of the mouse position.
    void MouseMove(int32_t zoomAtMouse, int32_t documentZoom, const TStatusBarActions& actions);
    void CancelMode();
    // The auto-repeat of the zoom buttons, from the main window's timer: the first repeat
    // 350 ms after the press, then every 50 ms.
    void RepeatTick(int64_t now, int32_t documentZoom, const TStatusBarActions& actions);

    std::array<std::string, STATUS_SECTION_COUNT> Texts;
    std::array<int32_t, STATUS_SECTION_COUNT> Widths{};
    uint32_t Hidden = 0;
    uint8_t Hovered = NO_SECTION, Pressed = NO_SECTION;
    uint8_t HoveredPart = zpNone, PressedPart = zpNone;
    bool TrackPressed = false; // a press on the track (recorded as part 255)
    bool Repeated = false;
    int32_t RepeatCount = 0;
    int64_t PressTime = 0, LastRepeat = 0;
    int64_t LastThumbRelease = INT64_MIN / 2;
    bool MouseInside = false;
    uint8_t MessageKind = smNone;
    std::string Message;
    int32_t ProgressLow = 0, ProgressHigh = 0, ProgressPosition = 0;
    bool BlinkState = false;
    int64_t BlinkTime = 0;

private:
    void SetZoom(int32_t zoom, int32_t documentZoom, const TStatusBarActions& actions);
    void SectionClicked(uint8_t section, const TStatusInfo& info, bool rightHalf,
                        const TStatusBarActions& actions);
};

// The nested save of the bar's message (SaveStatusMessage / RestoreStatusMessage): the
// outermost save remembers it, the restore that brings the depth back to 0 shows it again.
struct TStatusBarState {
    uint8_t Kind = smNone;
    std::string Text;
};
class TStatusMessageStack {
public:
    void Save(const TStatusBarModel& bar, int32_t& depth);
    // True when the remembered message is to be shown again (depth back at 0).
    bool Restore(int32_t& depth, TStatusBarState& out);

private:
    TStatusBarState saved_;
};

// Reads the sections' data from a document (the caller adds what lives in the shell:
// overtype, language names, spelling state, writing data).
TStatusInfo GatherStatusInfo(TDoc& document, TPageCountMemory& pages);

// ---- the context panel ----
// The panel over the bar that tells how many instances of the selected word the document
// has, while they are highlighted, with links to select them all, the highlighting's
// options, help and closing. Its text is the hypertext markup (panels/HyperMarkup.h).
struct TContextPanelState {
    int32_t Counting = -1; // the document's instance state: -1 none, -2 counted, 0+ counting
    int32_t Count = 0;     // instances found so far
    int32_t Steps = 0;     // progress steps of a count under way
    bool HeaderFooter = false;
};
TContextPanelState ContextPanelStateOf(const TDoc& document);
// The panel's text; empty when the panel is hidden: shown once counting has found more than
// one instance, or while it counts after its first progress step.
std::string ContextPanelText(const TContextPanelState& state);

enum TContextLink : int32_t { clSelectInstances = 1, clOptions = 2, clHelp = 3, clClose = 4 };
inline constexpr int32_t CONTEXT_PANEL_HELP_TOPIC = 234000;
inline constexpr const char* CONTEXT_PANEL_MENU = "SELINSTANCES";
// The hint of a link; helpHint is the hint of the help command (100000).
std::string ContextLinkHint(int32_t link, bool enterSelectsInstances, const std::string& helpHint);

// The box's width: the first of 128, 132, 136, ... pixels at which a line textWidth pixels
// wide fits between the box's two text margins.
int32_t ContextBoxWidth(int32_t textWidth, int32_t margin);

// Where a panel `width` pixels wide goes on the bar: right after the last shown section of
// 0..13 when it fits before the first shown section of 14..18; else over sections, at the
// rightmost left edge of a shown section that leaves it room up to the bar's end; else over
// the whole bar.
struct TPanelPlace {
    int32_t Left = 0, Width = 0;
    bool operator==(const TPanelPlace&) const = default;
};
TPanelPlace PlaceContextPanel(const TStatusLayout& layout,
                              const std::array<int32_t, STATUS_SECTION_COUNT>& widths,
                              uint32_t shown, int32_t barWidth, int32_t width);

} // namespace vel
