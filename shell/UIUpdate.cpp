/*
 * Decides what the main window shows: which command bars are visible, the captions, when the bars
 * hide themselves and how much room the documents get. Each decision is a function of its
 * arguments alone and changes nothing, so the caller gathers the state first and applies the
 * answer afterwards. Visible bars travel as a mask with one bit per bar, and two such masks can be
 * compared to see whether a context bar has come up. TUIUpdater is the part with state: it keeps
 * one update from starting inside another.
 */
#include "shell/UIUpdate.h"

#include <algorithm>

namespace vel {

namespace {

// The bar number must be 0 to 31, or the shift is undefined.
uint32_t Bit(int32_t bar) {
    return 1u << bar;
}

// Bars 10..27: those shown only for what the document has selected or is in.
constexpr uint32_t ContextBars = ((1u << 28) - 1) & ~((1u << 10) - 1);

} // namespace

uint32_t ComputeVisibleBarsMask(const TBarsMaskInput& in) {
    // The classic style starts with the context bars and one more; tool bands start with bits 0 to
    // 28.
    uint32_t mask = in.ToolbarStyle == 1 ? ContextBars | Bit(barCustom1) : (1u << 29) - 1;
    // All context bars stay only while customizing with that option on. Otherwise they are cleared
    // here and set again one by one below.
    if (!(in.Customizing && in.ShowAllContextBars)) mask &= ~ContextBars;
    if (!in.Customizing) {
        if (in.ProjectOpen) mask |= Bit(barDocumentProject);
        if (in.DocBarOption && in.DocBarPosition == 0 &&
            (!in.DocBarHiddenForSingle || in.DocumentCount > 1))
            mask |= Bit(barDocumentBar);
        if (in.HasCommandDocument) {
            const std::pair<bool, int32_t> context[] = {
                {in.HeaderFooterMode, barHeaderFooter},
                {in.InBulletedList, barBulletedList},
                {in.InNumberedList, barNumberedList},
                {in.SideBySide, barSideBySide},
                {in.SelectionInOneTable, barTable},
                {in.PicturesSelected, barPicture},
                {in.HorizontalLinesSelected, barHorizontalLine},
                {in.TableOfContentsSelected, barTableOfContents},
                {in.IndexSelected, barIndex},
                {in.HyperlinksSelected, barHyperlink},
                {in.SectionBreakCommandEnabled, barSectionBreak},
                {in.SpotlightOn, barSpotlight},
                {in.PrintPreview, barPrintPreview},
                {in.BackOrForwardEnabled, barHyperlinkHistory},
            };
            for (const auto& [on, bar] : context)
                if (on) mask |= Bit(bar);
            // With both kinds of notes selected, the combined bar takes the place of the two
            // single ones.
            if (in.FootnotesSelected && in.EndnotesSelected)
                mask |= Bit(barFootnoteEndnote);
            else if (in.FootnotesSelected)
                mask |= Bit(barFootnote);
            else if (in.EndnotesSelected)
                mask |= Bit(barEndnote);
        }
    } else if (in.DocBarOption && in.DocBarPosition == 0) {
        // While customising the document bar stays in the band to be arranged.
        mask |= Bit(barDocumentBar);
    }
    // Hidden bars are taken out last, so hiding wins over every rule above, also while
    // customizing.
    return mask & ~in.HiddenBars;
}

bool ContextBarAppeared(uint32_t before, uint32_t after) {
    const uint32_t upper = ((1u << COMMAND_BAR_COUNT) - 1) & ~((1u << 10) - 1);
    // Keeps the bits that are new from bar 10 up. Going from 0x400 to 0xC00 adds bit 11 and gives
    // true; a bar that only goes away gives false.
    return ((after & ~before) & upper) != 0;
}

std::string MainCaption(const std::string& baseCaption, const std::string& projectFile) {
    if (projectFile.empty()) return baseCaption;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = projectFile.substr(projectFile.rfind('/') + 1);
    // Only the last extension goes: "plan.v1.prj" becomes "plan.v1". A name whose only dot comes
    // first stays whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return baseCaption + " - [Project \"" + name + "\"]";
}

std::string DocumentCaption(const std::string& path, bool copy, bool readOnly, bool restored) {
    // At most one suffix is added; copy goes before read-only, and read-only before restored.
    if (copy) return path + " (copy)";
    if (readOnly) return path + " (read-only)";
    if (restored) return path + " (restored)";
    return path;
}

bool IsCommandBarAutoHideActive(bool customizing, int32_t displayMode, bool fullScreen,
                                bool fullScreenHidesToolbars) {
    if (customizing) return false;
    return displayMode == 2 || (displayMode == 1 && fullScreen && fullScreenHidesToolbars);
}

bool ShouldHideCommandBars(const TAutoHideInput& in) {
    if (in.Customizing || in.StayVisible) return false;
    // These cases hide the bars wherever the mouse is, and even when BandCannotHide is set.
    if (in.Starting || in.ApplicationInactive || in.MainWindowDisabled || in.MouseOperation ||
        in.BandInvisible)
        return true;
    const int32_t x = in.MouseX, y = in.MouseY;
    // A margin of 10 pixels surrounds the band; for a band from 0 to 200, x may be -10 to 209.
    const bool nearBand = x >= in.BandLeft - 10 && x < in.BandRight + 10 && y >= in.BandTop - 10 &&
                          y < in.BandBottom + 10;
    if (nearBand) return false;
    // Away from the band, a thin strip at its window edge also keeps it shown, so a hidden band
    // can be called back with the mouse.
    switch (in.Position) {
    case bpTop:
        if (y < 3 && x >= -10 && x < in.ClientWidth + 10) return false;
        break;
    case bpLeft:
        if (x < in.FrameWidth + 3) return false;
        break;
    case bpRight:
        if (x >= in.ClientWidth - in.FrameWidth - 3) return false;
        break;
    default:
        break;
    }
    return !in.BandCannotHide;
}

// With a client height of 700, a top band of 90, two document bar rows of 24 with spacing 3 (48 +
// 6 + 1 = 55) and a status bar of 20, a height of 535 is left.
TAreaSize ComputeDocumentArea(const TDocumentAreaInput& in) {
    TAreaSize size{in.ClientWidth, in.ClientHeight};
    // A band in another mode takes no room from the documents.
    if (in.BandVisible && in.BandMode == 1) {
        if (in.BandPosition == bpTop)
            size.Height -= in.BandHeight;
        else
            size.Width -= in.BandWidth;
    }
    if (in.DocBarVisible) {
        if (in.DocBarPosition == 1 || in.DocBarPosition == 2)
            size.Height -= in.DocBarRows * in.DocBarRowHeight + 2 * in.DocBarSpacing + 1;
        else if (in.DocBarPosition == 3 || in.DocBarPosition == 4)
            size.Width -= in.DocBarWidth;
    }
    if (in.StatusBarVisible) size.Height -= in.StatusBarHeight;
    if (in.ControlBoardVisible) size.Width -= in.ControlBoardWidth;
    // In a small window the bars can need more than there is, so the result stops at 0.
    size.Width = std::max(0, size.Width);
    size.Height = std::max(0, size.Height);
    return size;
}

bool StatusBarShown(bool option, bool customizing, bool fullScreen, bool keptInFullScreen) {
    return option && !customizing && (!fullScreen || keptInFullScreen);
}

bool TUIUpdater::Run(const TUpdateGates& gates, const std::function<void()>& body) {
    // A refused run leaves Requested as it was, so a waiting request is not lost.
    if (running_ || gates.Terminating || gates.FailureBeingHandled || gates.Locked ||
        gates.DocumentPerforming)
        return false;
    running_ = true;
    // Cleared before the body runs, so a request made during the update remains for the next one.
    Requested = false;
    // The destructor clears the flag even if the body throws; otherwise every later run would be
    // refused.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{running_};
    if (body) body();
    return true;
}

} // namespace vel
