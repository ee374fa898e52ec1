/*
 * Turns the state of a document into the texts, hints and positions of the status bar, and turns
 * mouse input into commands. GatherStatusInfo reads the document into a plain record,
 * FormatSectionTexts makes texts from it, TStatusBarModel::SetTexts widens the sections to hold
 * them and LayoutStatusSections places them. The model keeps the press state between mouse calls
 * and acts through the callbacks in TStatusBarActions. Section numbers index the tables, widths
 * and texts alike and are also bit positions in the masks of shown and hidden sections. The
 * context panel at the end is placed over that same layout.
 */
#include "shell/StatusBar.h"

#include "core/InterfaceTexts.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "ui/LangManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace vel {

// The position in the table is the section number, so the order must agree with the ss constants
// and with the numbers in ClickableSections. The widths are those at a scale of 100 percent;
// ResetWidths scales them.
const std::array<TStatusSectionInfo, STATUS_SECTION_COUNT> StatusSections = {{
    {"Caret position (page and section)", 40},
    {"Caret position (line and column)", 40},
    {"Modified", 40},
    {"Insert/Overwrite mode", 20},
    {"Status icons", 53},
    {"Current language", 50},
    {"Spellcheck status", 33},
    {"Characters without spaces", 30},
    {"Characters with spaces", 30},
    {"Words", 30},
    {"File size", 30},
    {"Writing time", 50},
    {"Writing speed", 50},
    {"Writing target", 100},
    {"Draft View", 24},
    {"Draft View (wrap to window)", 24},
    {"Print Layout View", 24},
    {"Zoom slider", 150},
    {"Zoom", 40},
}};

// Indexed by the spelling state. The texts end without a full stop because SectionHint appends one
// together with the right-click line.
const std::array<const char*, 6> SpellingStateTexts = {
    "Automatic spellchecking disabled",
    "Click to start automatic spellchecking",
    "Automatic spellchecking complete. No misspelling to report",
    "Automatic spellchecking complete. Some words have no identifiable language (<none> "
    "marking)\ror belong to a language with no installed spellchecker.\r\rClick to move on to "
    "the next item",
    "Automatic spellchecking complete. Potential misspellings detected.\r\rClick to move on to "
    "the next item",
    "Automatic spellchecking in progress",
};

namespace {

// Builds a mask at compile time with one bit for each section: {0, 3} gives 1 + 8 = 9. The numbers
// must stay below 32.
constexpr uint32_t SectionSet(std::initializer_list<int32_t> sections) {
    uint32_t set = 0;
    for (int32_t s : sections)
        set |= 1u << s;
    return set;
}
// Left out are the status icons (4), writing time (11) and writing speed (12), which have no click
// action, and the zoom slider (17), whose parts MouseDown and MouseUp handle separately.
constexpr uint32_t ClickableSections =
    SectionSet({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 18});
constexpr int32_t GoToCommand = 203600;
constexpr int32_t ZoomCommand = 206100;
constexpr int32_t ZoomDialogCommand = 6200;
constexpr int32_t SaveCommand = 180;
constexpr int32_t FirstRepeatMs = 350, RepeatMs = 50;

// The shift binds tighter than the &, so the section's bit is moved to the lowest place and then
// tested. A section outside 0 to 31 would make the shift undefined, which is why
// IsClickableSection tests the range first.
bool Has(uint32_t set, int32_t section) {
    return (set >> section & 1u) != 0;
}

// Text beyond 159 characters is cut off, so this suits only the short texts of the bar.
std::string Printf(const char* format, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Rounds to the nearest multiple, for values that are not negative: with step 5, 37 becomes 35 and
// 38 becomes 40.
int32_t RoundTo(int32_t value, int32_t step) {
    return (value + step / 2) / step * step;
}

} // namespace

bool IsClickableSection(int32_t section) {
    return section >= 0 && section < STATUS_SECTION_COUNT && Has(ClickableSections, section);
}

// Sections up to Draft View take one extra unit for a separator. When the bar is too narrow,
// sections are hidden from the writing target leftwards until the rest fits; the view and zoom
// sections are not hidden. Space left over goes before Draft View, which pushes that group to the
// right end. With only sections 13, 14 and 18 shown at widths 100, 24 and 40 on a bar of 300, the
// demand is 166, 134 is free and the positions are 0, 235 and 260.
TStatusLayout LayoutStatusSections(const std::array<int32_t, STATUS_SECTION_COUNT>& widths,
                                   uint32_t shown, int32_t barWidth) {
    TStatusLayout out;
    int32_t demand = 0;
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i)
        if (Has(shown, i)) demand += widths[static_cast<size_t>(i)] + (i <= 14 ? 1 : 0);
    for (int32_t i = ssWritingTarget; i >= 0 && demand > barWidth; --i)
        if (Has(shown, i)) {
            out.Hidden |= 1u << i;
            // The plain + 1 matches the sum above, because the sections that can be hidden all lie
            // below 14 and have a separator.
            demand -= widths[static_cast<size_t>(i)] + 1;
        }
    // Zero when even the remaining sections are too wide; they then run past the end of the bar.
    const int32_t free = std::max(0, barWidth - demand);
    int32_t x = 0;
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i) {
        if (!Has(shown, i) || Has(out.Hidden, i)) continue;
        out.Left[static_cast<size_t>(i)] = x + (i >= ssDraftView ? free : 0);
        x += widths[static_cast<size_t>(i)] + (i <= 14 ? 1 : 0);
    }
    return out;
}

// ---- the zoom slider ----

TZoomSlider ComputeZoomSlider(const gdi::TRect& section, int32_t fontHeight, int32_t unit,
                              int32_t margin) {
    TZoomSlider s;
    s.Unit = std::max(1, unit);
    int32_t size = fontHeight + 2 * s.Unit;
    // Makes the size minus one unit even, so that a stroke one unit thick can sit exactly in the
    // middle. With a unit of 1, a font height of 13 gives 15, while 14 gives 16 and then 17.
    if ((size & 1) != (s.Unit & 1)) ++size;
    s.ButtonSize = size;
    const int32_t top = section.Top + (section.Bottom - section.Top - size) / 2;
    s.ZoomOut = {section.Left + margin, top, section.Left + margin + size, top + size};
    s.ZoomIn = {section.Right - margin - size, top, section.Right - margin, top + size};
    s.Track = {s.ZoomOut.Right + 4 * s.Unit, top + 3 * s.Unit, s.ZoomIn.Left - 4 * s.Unit,
               top + size - 3 * s.Unit};
    // A section too narrow for a track gets one of zero width instead of a reversed rectangle;
    // ZoomAtTrackX then answers 100.
    if (s.Track.Right < s.Track.Left) s.Track.Right = s.Track.Left;
    return s;
}

// The thumb is four units wide and as high as the buttons. Its centre is the middle of the track
// at 100 percent and moves by ThumbOffset from there.
gdi::TRect TZoomSlider::Thumb(int32_t zoom) const {
    const int32_t half = (Track.Right - Track.Left) / 2;
    const int32_t centre = Track.Left + half + ThumbOffset(zoom, half);
    return {centre - 2 * Unit, ZoomOut.Top, centre + 2 * Unit, ZoomOut.Top + ButtonSize};
}

TZoomPart TZoomSlider::PartAt(int32_t x, int32_t y, int32_t zoom) const {
    auto inside = [x, y](const gdi::TRect& r) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    };
    if (inside(ZoomOut)) return zpZoomOut;
    if (inside(ZoomIn)) return zpZoomIn;
    // Tested before the track, since the thumb lies on top of it and would otherwise not be found.
    if (inside(Thumb(zoom))) return zpThumb;
    // The track reacts over the full height of the buttons, not just over its thinner drawn
    // rectangle.
    const gdi::TRect band{Track.Left, ZoomOut.Top, Track.Right, ZoomOut.Bottom};
    if (inside(band)) return zpTrack;
    return zpNone;
}

// The left half of the track covers 10 to 100 percent in steps of 5, the right half 100 to 500 in
// steps of 10. On a track from 0 to 200 with a unit of 1, x = 50 gives 50 * 90 / 100 + 10 = 55,
// and x = 150 gives 51 * 400 / 100 + 100 = 304, rounded to 300.
int32_t ZoomAtTrackX(int32_t x, const gdi::TRect& track, int32_t unit) {
    const int32_t half = (track.Right - track.Left) / 2;
    if (half <= 0) return 100;
    x = std::clamp(x, track.Left, track.Right);
    const int32_t d = x - track.Left - half;
    // Positions within two units of the middle snap to 100, which would otherwise be hard to hit.
    if (std::abs(d) <= 2 * std::max(1, unit)) return 100;
    if (d < 0) return std::max(10, RoundTo((x - track.Left) * 90 / half + 10, 5));
    // PartAt leaves out the right edge, so the last position on a track from 0 to 200 is 199;
    // there d + 1 is 100 and the full 500 is reached.
    return std::min(500, RoundTo((d + 1) * 400 / half + 100, 10));
}

// The reverse of ZoomAtTrackX apart from rounding, measured from the middle. With a half track of
// 100, a zoom of 55 gives 50 - 100 = -50, and 300 gives 50.
int32_t ThumbOffset(int32_t zoom, int32_t halfTrack) {
    zoom = std::clamp(zoom, 10, 500);
    if (zoom >= 100) return halfTrack * (zoom - 100) / 400;
    return halfTrack * (zoom - 10) / 90 - halfTrack;
}

// Adds or takes away 10 without rounding to a multiple, so 55 becomes 65, while 495 stops at 500.
// A direction of 0 counts as up.
int32_t StepZoom(int32_t zoom, int32_t direction) {
    return std::clamp(zoom + 10 * (direction < 0 ? -1 : 1), 10, 500);
}

int32_t FilledProgressBlocks(int32_t low, int32_t high, int32_t position) {
    // An empty range (a maximum of 0) shows nothing filled rather than dividing by zero.
    if (high <= low) return 0;
    // The product is formed in 64 bits because a large range times the number of blocks could pass
    // 32 bits. The division rounds down, so the last block fills only when the position reaches
    // the maximum.
    const int64_t filled = static_cast<int64_t>(std::clamp(position, low, high) - low) *
                           PROGRESS_BLOCKS / (high - low);
    return static_cast<int32_t>(filled);
}

// ---- texts ----

std::array<std::string, STATUS_SECTION_COUNT> FormatSectionTexts(const TStatusInfo& info,
                                                                 uint32_t shown) {
    // Sections that are not shown keep an empty text, and SetTexts leaves their widths alone.
    std::array<std::string, STATUS_SECTION_COUNT> t;
    auto put = [&](int32_t section, std::string text) {
        if (Has(shown, section)) t[static_cast<size_t>(section)] = std::move(text);
    };
    if (info.DraftView) {
        put(ssPage, Printf("Sec %d/%d", info.Section, info.SectionCount));
        put(ssLine, Printf("Line %d   Col %d", info.LineOnPage, info.Column));
    } else {
        // While the total is still open, a fixed text replaces a number that would keep changing.
        const std::string total =
            info.PageCountOpen ? std::string("1000+ ") : std::to_string(info.PageCount);
        put(ssPage, Printf("Page %d/%s   Sec %d/%d", info.Page, total.c_str(), info.Section,
                           info.SectionCount));
        // The string made by FormatMeasurement lives until the whole call has ended, so its
        // pointer stays valid while Printf reads it.
        put(ssLine, Printf("At %s  Line %d  Col %d", FormatMeasurement(info.LineTop).c_str(),
                           info.LineOnPage, info.Column));
    }
    put(ssModified, info.Modified ? "Modified" : "");
    put(ssInsertMode, StatusInsertOverwrite[info.Overtype ? 1 : 0]);
    put(ssLanguage, info.Language);
    put(ssCharsWithoutSpaces, "Chars: " + FormatIntegerSpaced(info.Counts[0]));
    put(ssCharsWithSpaces, "Chars: " + FormatIntegerSpaced(info.Counts[1]));
    put(ssWords, "Words: " + FormatIntegerSpaced(info.Counts[2]));
    // A negative size means that none is known, and the section stays empty.
    if (info.FileSize >= 0)
        put(ssFileSize, FormatIntegerSpaced(static_cast<double>(info.FileSize)) + " bytes");
    // Negative times show as zero. 3725000 ms are 3725 seconds, which show as 01:02:05.
    const int64_t seconds = std::max<int64_t>(0, info.WritingTimeMs / 1000);
    put(ssWritingTime, Printf("%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                              static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)));
    // Below 15 seconds no speed is given; the limit also keeps the divisor above zero. 50
    // characters in 20000 ms make 150 a minute. SectionHint repeats this condition, so both must
    // change together.
    if (info.TypedChars > 0 && info.WritingTimeMs >= 15000)
        put(ssWritingSpeed,
            Printf("%d chars/min", static_cast<int>(static_cast<int64_t>(info.TypedChars) * 60000 /
                                                    info.WritingTimeMs)));
    if (info.Target > 0) {
        // A target once reached shows as full even if text is removed later, and a negative
        // progress shows as 0.
        const int32_t progress =
            info.TargetReached ? info.Target : std::max(0, info.TargetProgress);
        put(ssWritingTarget,
            Printf(info.TargetUnit == 2 ? "   %d of %d words   " : "   %d of %d chars   ", progress,
                   info.Target));
    }
    put(ssZoom, std::to_string(info.Zoom) + "%");
    return t;
}

int32_t TPageCountMemory::Shown(const TDoc* document, int32_t pageCount, bool complete) {
    // A document seen for the first time starts from 0. If 120 was shown, an unfinished pagination
    // with 80 pages still shows 120, and a finished one with 95 shows 95. The pointer serves only
    // as a key and is not followed.
    int32_t& shown = shown_[document];
    // A finished pagination tells the truth; while it runs on, a relayout that gives pages
    // back must not make the total jump down and up again.
    shown = complete ? pageCount : std::max(shown, pageCount);
    return shown;
}

// Makes the hint for a section, and an empty string means no hint. The part and zoomAtMouse matter
// only for the slider, whose parts each have their own text.
std::string SectionHint(int32_t section, const TStatusInfo& info, uint8_t part,
                        int32_t zoomAtMouse) {
    const char* const statistics = ".\r\rClick to open the Document Statistics dialog.";
    switch (section) {
    case ssPage:
    case ssLine:
        return std::string("Caret position in document.\r\rClick to go to another document "
                           "location.") +
               (info.HasBookmarks ? "\r\rRight-click to go to a bookmarked location." : "");
    case ssModified:
        return std::string("Modified/Unmodified") +
               (info.Modified ? ".\r\rClick to save changes." : "");
    case ssInsertMode:
        return "Insert/Overwrite mode.\r\rClick to toggle.";
    case ssLanguage:
        return "Current language.\r\rClick to change.\r\rRight-click for options.";
    case ssSpelling:
        if (info.PrintPreview) return {};
        // States above the last entry are read as the last one, so an unexpected value cannot
        // index past the table.
        return std::string(SpellingStateTexts[std::min<size_t>(info.SpellingState, 5)]) +
               ".\r\rRight-click for options.";
    case ssCharsWithoutSpaces:
        return std::string(info.HasSelection
                               ? "Number of characters (without spaces) in selection"
                               : "Number of characters (without spaces) in document") +
               statistics;
    case ssCharsWithSpaces:
        return std::string(info.HasSelection ? "Number of characters (with spaces) in selection"
                                             : "Number of characters (with spaces) in document") +
               statistics;
    case ssWords:
        return std::string(info.HasSelection ? "Number of words in selection"
                                             : "Number of words in document") +
               statistics;
    case ssFileSize:
        return "Document file size.\r\rClick to open the Document Statistics dialog.";
    case ssWritingTime:
        return "Writing time (Hours:Minutes:Seconds).\r\rRight-click for options.";
    case ssWritingSpeed:
        return std::string("Writing speed") +
               (info.TypedChars > 0 && info.WritingTimeMs >= 15000
                    ? ""
                    : ".\r\rType more text to make this information available") +
               ".\r\rRight-click for options.";
    case ssWritingTarget:
        // The note appears only while the target is unreached and progress is below zero.
        // FormatSectionTexts shows such progress as 0, so the hint explains the figure.
        return std::string("Writing target.\r\rClick to specify the amount of words or "
                           "characters that you want to add to this document.") +
               (info.Target > 0 && !info.TargetReached && info.TargetProgress < 0
                    ? "\r\rNote: after setting the writing target, you removed more text than "
                      "added."
                    : "");
    case ssZoomSlider:
        switch (part) {
        case zpZoomOut:
            return "Zoom out";
        case zpTrack:
            return Printf("Zoom %d%%", zoomAtMouse);
        case zpThumb:
            return "Zoom";
        case zpZoomIn:
            return "Zoom in";
        default:
            return {};
        }
    case ssZoom:
        return "Zoom level.\r\rClick to open the Zoom dialog.";
    default:
        return {};
    }
}

// ---- the model ----

TStatusBarModel::TStatusBarModel() {
    ResetWidths(100);
}

// Starts again from the scaled defaults and so also discards the widening done by SetTexts. At 150
// percent a default of 33 becomes 49, as the division rounds down.
void TStatusBarModel::ResetWidths(int32_t scalePercent) {
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i)
        Widths[static_cast<size_t>(i)] =
            StatusSections[static_cast<size_t>(i)].DefaultWidth * scalePercent / 100;
}

// Widths only grow here, so a section does not shrink back when its text gets shorter; ResetWidths
// does that. The margin counts on both sides of the text.
void TStatusBarModel::SetTexts(const std::array<std::string, STATUS_SECTION_COUNT>& texts,
                               const std::function<int32_t(const std::string&)>& measure,
                               int32_t margin) {
    Texts = texts;
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty()) Widths[i] = std::max(Widths[i], measure(texts[i]) + 2 * margin);
}

void TStatusBarModel::ClearTexts() {
    for (std::string& text : Texts)
        text.clear();
}

// The result tells whether the kind or the text has changed.
bool TStatusBarModel::SetMessage(uint8_t kind, const std::string& text) {
    if (kind == MessageKind && text == Message) return false;
    MessageKind = kind;
    Message = text;
    return true;
}

void TStatusBarModel::SetProgressRange(int32_t low, int32_t high) {
    ProgressLow = low;
    // A maximum below the minimum is raised to it, because the clamp in SetProgress needs its
    // limits in order.
    ProgressHigh = std::max(low, high);
    ProgressPosition = low;
}

bool TStatusBarModel::SetProgress(int32_t position) {
    position = std::clamp(position, ProgressLow, ProgressHigh);
    const int32_t before = FilledProgressBlocks(ProgressLow, ProgressHigh, ProgressPosition);
    ProgressPosition = position;
    // Reports a change only when the number of filled blocks differs, since smaller steps look the
    // same on the bar.
    return FilledProgressBlocks(ProgressLow, ProgressHigh, position) != before;
}

// Records a press and leaves the action to MouseUp or RepeatTick. A press on the slider sets
// PressedPart or TrackPressed and leaves Pressed alone, which is how MouseUp tells the two kinds
// apart. A press on the Modified section is dropped when saving is not possible, so its release
// does nothing.
void TStatusBarModel::MouseDown(uint8_t section, uint8_t part, bool canSave, int64_t now) {
    if (!IsClickableSection(section) && section != ssZoomSlider) return;
    if (section == ssModified && !canSave) return;
    if (section == ssZoomSlider) {
        // A press on the track is recorded as 255 with the track flag.
        PressedPart = part == zpTrack ? static_cast<uint8_t>(zpNone) : part;
        TrackPressed = part == zpTrack;
        PressTime = LastRepeat = now;
        RepeatCount = 0;
        Repeated = false;
        return;
    }
    Pressed = section;
}

void TStatusBarModel::SetZoom(int32_t zoom, int32_t documentZoom,
                              const TStatusBarActions& actions) {
    zoom = std::clamp(zoom, 10, 500);
    // An unchanged zoom sends no command, so dragging within one step or holding a button at 10 or
    // 500 percent does not repeat it.
    if (zoom != documentZoom && actions.ExecuteWithParam)
        actions.ExecuteWithParam(ZoomCommand, zoom);
}

// Maps a section to its command. Callbacks that are not set are skipped, so a partly filled
// actions record is allowed.
void TStatusBarModel::SectionClicked(uint8_t section, const TStatusInfo& info, bool rightHalf,
                                     const TStatusBarActions& actions) {
    auto run = [&](int32_t command) {
        if (actions.Execute) actions.Execute(command);
    };
    auto goTo = [&](int32_t kind) {
        if (actions.ExecuteWithParam) actions.ExecuteWithParam(GoToCommand, kind);
    };
    switch (section) {
    case ssPage:
        // Draft view shows only the section number, and otherwise the section stands in the right
        // half of the text; kind 1 goes with it. In a document of one section the right half acts
        // like the left.
        goTo(info.DraftView || (rightHalf && info.SectionCount > 1) ? 1 : 0);
        break;
    case ssLine:
        goTo(3);
        break;
    case ssModified:
        // Without an IsEnabled callback the save command is taken as enabled.
        if (!actions.IsEnabled || actions.IsEnabled(SaveCommand)) run(SaveCommand);
        break;
    case ssInsertMode:
        run(3720);
        break;
    case ssLanguage:
        run(12440);
        break;
    case ssSpelling:
        if (!info.PrintPreview && actions.ShowNextSpellingProblem)
            actions.ShowNextSpellingProblem();
        break;
    case ssCharsWithoutSpaces:
    case ssCharsWithSpaces:
    case ssWords:
    case ssFileSize:
        run(600);
        break;
    case ssWritingTarget:
        if (actions.WritingTargetClicked) actions.WritingTargetClicked();
        break;
    case ssDraftView:
        run(8100);
        break;
    case ssDraftWrapView:
        run(8102);
        break;
    case ssPrintLayoutView:
        run(8101);
        break;
    case ssZoom:
        run(ZoomDialogCommand);
        break;
    default:
        break;
    }
}

// A click counts only when the release is on the section or slider part that was pressed; released
// elsewhere, it just ends the press.
void TStatusBarModel::MouseUp(uint8_t section, uint8_t part, int32_t zoomAtMouse,
                              int32_t documentZoom, int64_t now, int32_t doubleClickMs,
                              const TStatusInfo& info, bool rightHalf,
                              const TStatusBarActions& actions) {
    if (Pressed != NO_SECTION && Pressed == section) {
        SectionClicked(section, info, rightHalf, actions);
    } else if (section == ssZoomSlider && !Repeated) {
        if (TrackPressed && part == zpTrack) {
            SetZoom(zoomAtMouse, documentZoom, actions);
        } else if (PressedPart == zpThumb && part == zpThumb) {
            // Two releases on the thumb within the double-click time open the zoom dialog. The
            // time of the last release outlives the reset below, as the second click needs it.
            if (now - LastThumbRelease < doubleClickMs && actions.Execute)
                actions.Execute(ZoomDialogCommand);
            LastThumbRelease = now;
        } else if ((PressedPart == zpZoomOut || PressedPart == zpZoomIn) && part == PressedPart) {
            SetZoom(StepZoom(documentZoom, PressedPart == zpZoomOut ? -1 : 1), documentZoom,
                    actions);
        }
    }
    // Reset whichever branch ran, so that no press state leaks into the next click.
    Pressed = NO_SECTION;
    PressedPart = zpNone;
    TrackPressed = false;
    Repeated = false;
    if (actions.Repaint) actions.Repaint();
}

void TStatusBarModel::MouseMove(int32_t zoomAtMouse, int32_t documentZoom,
                                const TStatusBarActions& actions) {
    // The zoom follows the thumb while it is dragged, so its release has no zoom left to apply.
    if (PressedPart == zpThumb) SetZoom(zoomAtMouse, documentZoom, actions);
}

// Ends a press without running its action. The press times can stay, because the next press on the
// slider sets them again.
void TStatusBarModel::CancelMode() {
    Hovered = Pressed = NO_SECTION;
    HoveredPart = PressedPart = zpNone;
    TrackPressed = Repeated = MouseInside = false;
}

// Meant to be called repeatedly while a zoom button is held. After a press at 1000 ms, the first
// step comes at a tick later than 1350, and further steps come when more than 50 ms have passed
// since the last one.
void TStatusBarModel::RepeatTick(int64_t now, int32_t documentZoom,
                                 const TStatusBarActions& actions) {
    if (PressedPart != zpZoomOut && PressedPart != zpZoomIn) return;
    // Only while the mouse stays on the button it pressed.
    if (HoveredPart != PressedPart) return;
    const bool due =
        RepeatCount == 0 ? now - PressTime > FirstRepeatMs : now - LastRepeat > RepeatMs;
    if (!due) return;
    SetZoom(StepZoom(documentZoom, PressedPart == zpZoomOut ? -1 : 1), documentZoom, actions);
    ++RepeatCount;
    // Tells MouseUp to leave out its own step.
    Repeated = true;
    LastRepeat = now;
}

// Only the outermost Save stores the message, so nested ones do not overwrite it with a temporary
// text. The depth counter belongs to the caller.
void TStatusMessageStack::Save(const TStatusBarModel& bar, int32_t& depth) {
    if (depth++ == 0) saved_ = {bar.MessageKind, bar.Message};
}

// Fills out and returns true only for the call that matches the outermost Save. After two Saves
// the first Restore takes the depth to 1 and returns false, and the second reaches 0 and returns
// true. The caller has to put the state back on the bar.
bool TStatusMessageStack::Restore(int32_t& depth, TStatusBarState& out) {
    if (depth <= 0) return false;
    if (--depth != 0) return false;
    out = saved_;
    return true;
}

// ---- what a document shows ----

namespace {

// The caret's line, its top on the page (twips) and its number on the page.
void LocateCaretLine(TDoc& doc, const TDocPosition& caret, TStatusInfo& info) {
    TPar* paragraph = doc.GetParagraph(caret.Par);
    if (!paragraph || paragraph->Lines.empty()) return;
    // The line number is forced into the paragraph's range, as it may be out of date.
    const size_t index =
        static_cast<size_t>(std::clamp<int32_t>(caret.Line, 0, paragraph->LineCount() - 1));
    TLine* line = paragraph->Lines[index];
    if (!line) return;
    // Columns count from 1: offset 12 in a line starting at character 10 is column 3.
    info.Column = std::max(0, caret.Offset - line->FirstChar) + 1;
    if (info.DraftView) {
        // Draft view counts lines from the start of the document, so the lines of all earlier
        // paragraphs are added up. The work grows with the caret's paragraph number.
        int32_t before = 0;
        for (int32_t p = 0; p < caret.Par; ++p)
            if (TPar* earlier = doc.GetParagraph(p)) before += earlier->LineCount();
        info.LineOnPage = before + static_cast<int32_t>(index) + 1;
        return;
    }
    // Adds up the tops of the enclosing boxes until the one without a parent, which is the page.
    // The page's own top is left out, so a line at 300 in a box at 1440 gives 1740.
    int32_t top = line->Top;
    const TBox* page = nullptr;
    for (const TBox* box = line->Box; box; box = box->Parent) {
        if (!box->Parent) {
            page = box;
            break;
        }
        top += box->Bounds.Top;
    }
    info.LineTop = top;
    if (page) info.LineOnPage = page->LineOrdinal(line) + 1;
}

} // namespace

TStatusInfo GatherStatusInfo(TDoc& doc, TPageCountMemory& pages) {
    TStatusInfo info;
    info.ViewMode = doc.ViewMode;
    info.DraftView = doc.ViewMode != 0;
    info.PrintPreview = doc.PrintPreview != 0;
    // A copy, so that LocatePosition refreshes these values and not the document's own caret.
    TDocPosition caret = doc.Caret;
    // The caret's page and line words may be stale after an edit or a relayout.
    if (!doc.Pages.empty()) doc.LocatePosition(caret, false);
    const int32_t pageCount = static_cast<int32_t>(doc.Pages.size());
    // The stored page counts from 0 and the shown one from 1. With no pages yet, the result is
    // page 1 of 1 rather than an empty range.
    info.Page = std::clamp(caret.Page, 0, std::max(0, pageCount - 1)) + 1;
    info.PageCount = pages.Shown(&doc, std::max(1, pageCount), doc.Pagination.Complete);
    info.PageCountOpen =
        doc.Pagination.PageLimitReached || (!doc.Pagination.Complete && pageCount >= 1000);
    info.SectionCount = std::max<int32_t>(1, static_cast<int32_t>(doc.SectionsByPosition.size()));
    // Draft view finds the section through the paragraph, the page view through the caret's page,
    // which was refreshed above. A section not found in the order shows as the first.
    const TSection* section =
        info.DraftView ? doc.GetSectionOf(caret.Par) : doc.GetSectionOfPage(caret.Page);
    const auto& order = doc.SectionsByPosition;
    const auto found = std::find(order.begin(), order.end(), section);
    info.Section = found == order.end() ? 1 : static_cast<int32_t>(found - order.begin()) + 1;
    LocateCaretLine(doc, caret, info);
    info.Modified = doc.Modified != 0;
    // Automatic spelling switched off shows as state 0 whatever the document's state.
    constexpr uint16_t kSpellAsYouType = 0x80;
    info.SpellingState =
        (Options().SpellcheckFlags2 & kSpellAsYouType) ? doc.Paint.BackgroundSpelling : 0;
    // The caret's (or the selection's common) language; a mixed selection names none.
    if (const int32_t language = doc.SelectionCharFormat[cfLanguage];
        language != UNDEFINED_VALUE && language > 0)
        info.Language = GetLangManager().GetLangName(static_cast<uint32_t>(language));
    info.HasSelection = doc.HasSelection();
    info.HasBookmarks = std::any_of(doc.Fields.begin(), doc.Fields.end(),
                                    [](const auto& f) { return f->Kind == fkBookmark; });
    // The order is characters without spaces, characters with spaces, words; FormatSectionTexts
    // reads them by these positions.
    info.Counts = {doc.StatisticsTotals[0], doc.StatisticsTotals[1], doc.StatisticsTotals[2]};
    struct stat st {};
    // The size comes from the open file handle. Without a handle, during saving or when the query
    // fails, FileSize keeps its initial value.
    if (doc.File.Handle >= 0 && !doc.Flag(flSaving) && fstat(doc.File.Handle, &st) == 0)
        info.FileSize = st.st_size;
    info.Target = doc.Settings.WritingTarget;
    info.TargetUnit = doc.Settings.WritingTargetUnit;
    info.TargetProgress = doc.WritingTargetProgress;
    info.TargetReached = doc.WritingTargetReached;
    info.Zoom = doc.Zoom;
    return info;
}

// ---- the context panel ----

TContextPanelState ContextPanelStateOf(const TDoc& document) {
    TContextPanelState state;
    state.Counting = document.InstanceState;
    state.Count = document.InstanceCount;
    state.Steps = document.InstanceSteps;
    state.HeaderFooter = document.EditedHeaderFooter != nullptr;
    return state;
}

// A count of -2 means finished, and zero or more means still running. The panel stays empty after
// a finished count of at most one instance, and during a count until its first progress step.
std::string ContextPanelText(const TContextPanelState& state) {
    const bool counted = state.Counting == -2;
    const bool counting = state.Counting >= 0;
    if (!(counted && state.Count > 1) && !(counting && state.Steps >= 1)) return {};
    // The dots move on with every progress step of the count, in red.
    static constexpr const char* dots[4] = {"...   ", " ...  ", "  ... ", " ...  "};
    // The remainder picks the picture, so step 5 shows the second one. The second and fourth are
    // equal, which makes the dots move back and forth. After the count this part is empty.
    const std::string animation =
        counting ? std::string("\f255\f") + dots[state.Steps % 4] + "\f\f" : std::string();
    std::string text =
        state.HeaderFooter ? "The active header/footer contains " : "The document contains ";
    if (state.Count > 1) {
        // Link 1, once the count is complete: the count and "instances".
        if (counted) text += "\001\002" + std::to_string(clSelectInstances) + "\003";
        text += "\v" + FormatIntegerSpaced(state.Count) + animation + "\v instances";
        if (counted) text += "\001";
        text += " of the selected text.";
    } else {
        text += "\v1" + animation + "\v instance of the selected text.";
    }
    // A link opens with its number between \002 and \003 and closes with \001. The number is a cl
    // constant, the same kind that ContextLinkHint takes.
    const auto link = [](int32_t id, const char* label) {
        return "\001\002" + std::to_string(id) + "\003[\v" + label + "\v]\001";
    };
    text += "        " + link(clOptions, "...") + "   " + link(clHelp, "?") + "   " +
            link(clClose, "X");
    return text;
}

std::string ContextLinkHint(int32_t link, bool enterSelectsInstances, const std::string& helpHint) {
    switch (link) {
    case clSelectInstances:
        return std::string("Click to select all the highlighted instances.") +
               (enterSelectsInstances ? "\r\rAlternatively, press the Enter key." : "");
    case clOptions:
        return "Options";
    case clHelp:
        return helpHint;
    case clClose:
        return "Close";
    default:
        return {};
    }
}

int32_t ContextBoxWidth(int32_t textWidth, int32_t margin) {
    // The layout breaks a line only before a character that would pass the width, so a line
    // fits from the first width that holds all of it.
    const int32_t need = textWidth + 2 * margin;
    // At least 128, then growing in steps of 4, rounded up. A text of 130 with a margin of 4 needs
    // 138, and 128 + 13 / 4 * 4 gives 140.
    return need <= 128 ? 128 : 128 + (need - 128 + 3) / 4 * 4;
}

// Tries the gap between the left and right groups first. If that is too small, the panel covers
// sections, starting at the rightmost one from which it still fits, and as a last resort it takes
// the whole bar. With a left group ending at 101, a right group starting at 235 and a bar of 300,
// a width of 128 goes to 101; a width of 150 does not fit there and moves to an earlier section.
TPanelPlace PlaceContextPanel(const TStatusLayout& layout,
                              const std::array<int32_t, STATUS_SECTION_COUNT>& widths,
                              uint32_t shown, int32_t barWidth, int32_t width) {
    const auto visible = [&](int32_t i) { return Has(shown, i) && !Has(layout.Hidden, i); };
    int32_t leftEnd = 0, rightStart = barWidth;
    for (int32_t i = 0; i <= ssWritingTarget; ++i)
        if (visible(i))
            leftEnd = layout.Left[static_cast<size_t>(i)] + widths[static_cast<size_t>(i)] + 1;
    // Runs from right to left, so the value left at the end is the start of the leftmost visible
    // section of the right group.
    for (int32_t i = ssZoom; i >= ssDraftView; --i)
        if (visible(i)) rightStart = layout.Left[static_cast<size_t>(i)];
    if (leftEnd + width <= rightStart) return {leftEnd, width};
    for (int32_t i = ssZoom; i >= 0; --i)
        if (visible(i) && layout.Left[static_cast<size_t>(i)] + width <= barWidth)
            return {layout.Left[static_cast<size_t>(i)], width};
    return {0, barWidth};
}

} // namespace vel
