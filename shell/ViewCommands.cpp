/*
 * Carries out view commands on the command document: view flags, scroll bars, zoom, view mode and
 * the way from one header or footer to the next. RegisterViewCommands ties the plain command
 * numbers to RunViewCommand, and the two zoom commands that carry a parameter to RunZoomCommand.
 * Presets and zoom keys only build such a parameter and send it through the manager, so they do
 * not touch the document's zoom themselves. After a change of zoom or view mode,
 * RearrangeDocumentView brings client size, pages, scrolling and caret into line.
 */
#include "shell/ViewCommands.h"

#include "core/Settings.h"
#include "docwindow/DocScroll.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"

#include <algorithm>
#include <any>
#include <vector>

namespace vel {

namespace {

// Bits of the "View" flags word these commands toggle.
constexpr uint16_t vfHideWhiteSpace = 0x08;
constexpr uint16_t vfMarginBorders = 0x20;
constexpr uint16_t vfSpecialSymbols = 0x40;

constexpr int32_t kZoomKeyStep = 10; // per cent

void UpdateInterface() {
    EditorHost().UpdateUI();
}

// The view settings of the command document's mode: Print Preview keeps its own; the normal
// view's are the live record that the windows and the menus' checks read (its block in the
// options holder is written from it when the options are saved).
TViewRecord& ModeViewSettings(const TDoc& doc) {
    return doc.PrintPreview ? OptionsHolder().PreviewViewFlags : Options().NormalView;
}

void ToggleViewFlag(uint16_t bit) {
    // Exclusive or flips this bit alone: 0x60 with 0x20 gives 0x40. The flags belong to the
    // program's options, not to one document, so all documents are laid out again.
    Options().View.ViewFlags ^= bit;
    EditorHost().RelayoutAllDocuments();
}

void ZoomPreset(TCommandManager& manager, const TDoc& doc, int32_t id) {
    TZoomParam zoom;
    zoom.Percent = static_cast<uint16_t>(std::clamp(doc.Zoom, 10, 500));
    // 6170 to 6173 become modes 1 to 4, and 6174 becomes mode 0 with 100 per cent. ApplyZoom does
    // not use the percentage sent with the other modes.
    zoom.Mode = static_cast<uint8_t>(id == 6174 ? 0 : id - 6169);
    if (id == 6174) zoom.Percent = 100;
    manager.ExecuteWithParam(cmZoom, zoom);
}

// Ctrl+minus and Ctrl+plus zoom around the middle of the view.
void ZoomByKey(TCommandManager& manager, const TDoc& doc, bool enlarge) {
    TZoomStepParam step;
    step.Enlarge = enlarge;
    step.Step = kZoomKeyStep;
    step.ViewPoint = {doc.ClientSize[0] / 2, doc.ClientSize[1] / 2};
    step.Page = static_cast<int32_t>(0x80000000);
    step.DocumentPoint = {doc.ScrollPos[0] + step.ViewPoint.X, doc.ScrollPos[1] + step.ViewPoint.Y};
    manager.ExecuteWithParam(cmZoomStep, step);
}

void SetViewModeCommand(TDoc& doc, int32_t id) {
    // 8100 sets mode 1, 8101 mode 0 and 8102 mode 2; 8101 alone leaves flTempViewMode as it is.
    if (id != 8101) doc.SetFlag(flTempViewMode, false);
    doc.SetViewMode(id == 8100 ? 1 : id == 8101 ? 0 : 2);
    RearrangeDocumentView(doc);
}

const TPage* PageOf(const TDoc& doc, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(doc.Pages.size())) return nullptr;
    return doc.Pages[static_cast<size_t>(index)];
}

// The header when a header is edited, else the footer, on the edited page.
void SwitchHeaderAndFooter(TDoc& doc) {
    const TPage* page = PageOf(doc, doc.EditedPage);
    if (!page || !doc.EditedHeaderFooter) return;
    const bool header = page->HeaderObject == doc.EditedHeaderFooter;
    TField* other = header ? page->FooterObject : page->HeaderObject;
    if (!other) {
        EditorHost().ShowStatusMessage("This page shows no header or footer to edit.");
        return;
    }
    doc.EnterHeaderFooterMode(other, page->PageIndex);
}

void StepHeaderFooter(TDoc& doc, bool forward) {
    const THeaderFooterStop stop = FindNeighbourHeaderFooter(doc, forward);
    if (stop.Holder)
        doc.EnterHeaderFooterMode(stop.Holder, stop.Page);
    else
        EditorHost().ShowStatusMessage(forward ? "There is no later header or footer."
                                               : "There is no earlier header or footer.");
}

void RunViewCommand(TCommandManager& manager, int32_t id) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    switch (id) {
    case 6000:
        ToggleViewFlag(vfSpecialSymbols);
        break;
    case 6020:
        ToggleViewFlag(vfMarginBorders);
        break;
    case 8110:
        ToggleViewFlag(vfHideWhiteSpace);
        break;
    case 6080:
    case 6081:
        ModeViewSettings(doc).ScrollBars ^= id == 6080 ? 1 : 2;
        EditorHost().RelayoutAllDocuments();
        break;
    case 6140:
        ModeViewSettings(doc).StatusBar = !ModeViewSettings(doc).StatusBar;
        EditorHost().RelayoutAllDocuments();
        break;
    case 6170:
    case 6171:
    case 6172:
    case 6173:
    case 6174:
        ZoomPreset(manager, doc, id);
        break;
    case 6195:
    case 6196:
        ZoomByKey(manager, doc, id == 6196);
        break;
    case 7300:
        doc.Paint.HideMainText = !doc.Paint.HideMainText;
        doc.Repaint();
        break;
    case 7350:
        SwitchHeaderAndFooter(doc);
        break;
    case 7400:
    case 7401:
        StepHeaderFooter(doc, id == 7401);
        break;
    case 7410:
        manager.Execute(7200);
        break;
    case 8050:
        doc.ShowNextSelectedFragment();
        break;
    case 8100:
    case 8101:
    case 8102:
        SetViewModeCommand(doc, id);
        break;
    default:
        break;
    }
    UpdateInterface();
}

void RunZoomCommand(int32_t id, const std::any& param) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    // The parameter's type must match the command number, or any_cast throws std::bad_any_cast.
    // ApplyZoom rearranges the view itself; after a zoom step it is done here, and only when the
    // step returns true.
    if (id == cmZoom) {
        ApplyZoom(*doc, std::any_cast<const TZoomParam&>(param));
    } else if (ApplyZoomStep(*doc, std::any_cast<const TZoomStepParam&>(param))) {
        RearrangeDocumentView(*doc);
    }
    UpdateInterface();
}

} // namespace

// Keeps to the kind being edited: from a header only headers are searched, from a footer only
// footers. An empty result means that nothing is being edited, that the edited page is out of
// range, or that no neighbour was found.
THeaderFooterStop FindNeighbourHeaderFooter(TDoc& doc, bool forward) {
    if (!doc.EditedHeaderFooter) return {};
    // Comes before the page pointer and the page count are taken, because paginating may change
    // doc.Pages.
    if (forward) doc.PaginateAll();
    const TPage* current = PageOf(doc, doc.EditedPage);
    if (!current) return {};
    const bool header = current->HeaderObject == doc.EditedHeaderFooter;
    const int32_t count = static_cast<int32_t>(doc.Pages.size());
    // The first page of each page's section, found in one walk.
    std::vector<int32_t> sectionStart(static_cast<size_t>(count), 0);
    // Sections A A B B B on pages 0 to 4 give 0 0 2 2 2.
    for (int32_t i = 1; i < count; ++i)
        sectionStart[static_cast<size_t>(i)] =
            doc.Pages[static_cast<size_t>(i)]->Section ==
                    doc.Pages[static_cast<size_t>(i - 1)]->Section
                ? sectionStart[static_cast<size_t>(i - 1)]
                : i;
    const int32_t step = forward ? 1 : -1;
    for (int32_t i = doc.EditedPage + step; i >= 0 && i < count; i += step) {
        const TPage* page = doc.Pages[static_cast<size_t>(i)];
        TField* holder = header ? page->HeaderObject : page->FooterObject;
        if (!holder || holder == doc.EditedHeaderFooter) continue;
        // A section shows each of its kinds of header first within its first pages: the first
        // page's own, then the even and odd pages'.
        int32_t kinds = 0;
        if (page->Section) {
            kinds += page->Section->PageSetup.DifferentFirstPage() ? 1 : 0;
            kinds += page->Section->PageSetup.DifferentOddEven() ? 1 : 0;
        }
        // If a section starts on page 5 and has both options on, pages 5 to 7 can be stops and
        // page 8 cannot; with neither option only page 5 can.
        if (i - sectionStart[static_cast<size_t>(i)] <= kinds) return {i, holder};
    }
    return {};
}

// The order matters: the zoom may depend on the client size, the pages on the zoom, and the scroll
// position and caret on the pages. A document without a View keeps its client size and still goes
// through the layout steps.
void RearrangeDocumentView(TDoc& doc) {
    if (doc.View) {
        const gdi::TPoint size = doc.View->ArrangeControls();
        if (size.X > 0 && size.Y > 0) {
            doc.ClientSize[0] = size.X;
            doc.ClientSize[1] = size.Y;
        }
    }
    doc.SetZoom(doc.Zoom); // a zoom that follows the window is computed for its new size
    doc.ArrangePages();
    doc.ScrollTo(doc.ScrollPos[0], doc.ScrollPos[1]);
    // The caret's line may stand elsewhere now (another view mode, another zoom), or not be
    // laid out yet when the mode's pages were made afresh.
    doc.EnsureParagraphLaidOut(doc.ClampPosition(doc.Caret).Par);
    RebuildCaret(doc);
    if (doc.View) doc.View->Invalidate(nullptr);
}

void RebuildCaret(TDoc& doc) {
    const bool focused = doc.View && doc.View->HasFocus();
    // The system caret is touched only while the view has the focus: the old one goes before the
    // shape changes, and a new one is made afterwards. Without the focus just the shape and
    // coordinates are brought up to date.
    if (focused) {
        doc.View->HideCaret();
        doc.View->DestroyCaret();
    }
    doc.UpdateCaretShape();
    if (focused) doc.CreateSystemCaret();
    doc.UpdateCaretCoordinates();
    if (!focused) return;
    doc.PlaceSystemCaret();
    if (!doc.HasSelection()) doc.View->ShowCaret();
}

void ApplyZoom(TDoc& doc, const TZoomParam& zoom) {
    // The page in view stays in view: the place of it at the view's top left stays there.
    const int32_t before = doc.Zoom;
    const int32_t page = doc.Pages.empty() ? -1 : doc.GetCurrentPage();
    const gdi::TRect pageBefore = page >= 0 ? doc.GetPageRect(page) : gdi::TRect{};
    // The vertical place is kept relative to the page's top, the horizontal one relative to the
    // document's left edge.
    const int32_t left = doc.ScrollPos[0], top = doc.ScrollPos[1] - pageBefore.Top;
    if (zoom.Mode != 0) {
        doc.SetZoomMode(std::min<int32_t>(zoom.Mode, 4));
    } else {
        // Cleared before SetZoom, which computes the zoom itself while it follows the window; the
        // percentage asked for would otherwise be lost.
        doc.ZoomMode = 0;
        doc.SetZoom(std::clamp<int32_t>(zoom.Percent, 10, 500));
    }
    if (doc.PrintPreview) {
        OptionsHolder().PreviewZoom = doc.Zoom;
        OptionsHolder().PreviewZoomKind = doc.ZoomMode;
    }
    RearrangeDocumentView(doc);
    // The page may be gone after the rearranging, an unchanged zoom needs no scrolling, and an
    // earlier zoom of 0 would make the scaling divide by zero.
    if (page < 0 || page >= static_cast<int32_t>(doc.Pages.size()) || doc.Zoom == before ||
        before <= 0)
        return;
    // From 100 to 150 per cent, 300 becomes 450. The product is formed in 64 bits, as it may not
    // fit in 32.
    const auto scaled = [&](int32_t v) {
        return static_cast<int32_t>(int64_t{v} * doc.Zoom / before);
    };
    doc.ScrollTo(scaled(left), doc.GetPageRect(page).Top + scaled(top));
    // RearrangeDocumentView placed the caret before this last scrolling, so it is placed again.
    RebuildCaret(doc);
    if (doc.View) doc.View->Invalidate(nullptr);
}

void RegisterViewCommands(TCommandManager& manager) {
    static constexpr TIdRange Ids[] = {{6000, 6000}, {6020, 6020}, {6080, 6081}, {6140, 6140},
                                       {6170, 6174}, {6195, 6196}, {7300, 7300}, {7350, 7350},
                                       {7400, 7401}, {7410, 7410}, {8050, 8050}, {8100, 8102},
                                       {8110, 8110}};
    // A number added to the switch in RunViewCommand must be covered by these ranges too, or it
    // does not reach it. The handlers keep a reference to the manager, which must outlive them.
    for (const TIdRange& range : Ids)
        manager.RegisterHandler(
            {range.First, range.Last, [&manager](int32_t id) { RunViewCommand(manager, id); }, {}});
    manager.Environment.MainTextHidden = [](const TDoc& doc) { return doc.Paint.HideMainText; };
    manager.RegisterHandler({cmZoom, cmZoom, {}, RunZoomCommand});
    manager.RegisterHandler({cmZoomStep, cmZoomStep, {}, RunZoomCommand});
}

} // namespace vel
