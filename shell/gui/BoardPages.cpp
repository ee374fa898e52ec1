#include "shell/gui/BoardPages.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "panels/PanelServices.h"
#include "panels/RevealActions.h"
#include "panels/SectionPage.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/RevealPanel.h"
#include "panels/gui/SectionPanel.h"
#include "panels/gui/SelPanel.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "shell/Sounds.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramPanelServices.h"

#include <QPointer>

namespace vel {

namespace {

constexpr int32_t kSectionsPage = 3;
constexpr int32_t kRevealPage = 6;
constexpr int32_t kSelectionPage = 7;
constexpr int32_t kSectionProperties = 15643;
constexpr int32_t kGoToSectionKeepingCaret = 15660, kSelectSection = 15661;
constexpr int32_t kMergeWithPrevious = 15662, kMergeWithNext = 15663, kDeleteSection = 15664;
constexpr int32_t kGoToSection = 15675;

// The page once the board made it; it goes with the board's window.
QPointer<TSelPanel>& SelectionPage() {
    static QPointer<TSelPanel> page;
    return page;
}

QPointer<TSectionPanel>& SectionsPage() {
    static QPointer<TSectionPanel> page;
    return page;
}

// The position of the section highlighted on the Sections page in the active document;
// -1 when there is no page or nothing is highlighted.
int32_t HighlightedSection() {
    TSectionPanel* page = SectionsPage();
    return page ? page->HighlightedIndex() : -1;
}

// The pages ask the program's dialogs while the board that holds them lives (unless another
// answerer was put in place); a run that ends leaves the recording default for whatever comes
// next.
void UseProgramPanelServices(TControlBoard& board) {
    if (&PanelServices() != &DefaultPanelServices()) return;
    SetPanelServices(&ProgramPanelServices());
    QObject::connect(&board, &QObject::destroyed, [] {
        if (&PanelServices() == &ProgramPanelServices()) SetPanelServices(nullptr);
    });
}

void InstallSectionsPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kSectionsPage) = [focusDocument](TControlBoard& board) {
        TSectionPageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.Actions.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.Actions.FocusDocument = focusDocument;
        services.Actions.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
        TSectionPanel* page = CreateSectionsPage(nullptr, std::move(services));
        SectionsPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->Description;
        content.Refresh = [page] { RefreshSectionsPage(*page); };
        content.ForgetText = [page] { page->ForgetText(); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.SectionHighlightedIsFirst = [] { return HighlightedSection() == 0; };
        rules->Environment.SectionHighlightedIsLast = [] {
            TDoc* doc = GetActiveDocument();
            const int32_t h = HighlightedSection();
            return doc && h >= 0 && h + 1 == static_cast<int32_t>(doc->SectionsByPosition.size());
        };
    }
}

// 15643: the caret's section becomes the highlighted one and the board shows the page.
void ShowSectionProperties(TCommandManager& manager) {
    TDoc* doc = GetActiveDocument();
    if (!doc) return;
    if (!Options().View.ControlBoard) manager.Execute(cmControlBoard);
    Options().View.ControlBoardTab = static_cast<uint8_t>(kSectionsPage);
    TMainForm* form = GetMainForm();
    if (form && form->ControlBoard) {
        form->ControlBoard->SelectPage(kSectionsPage);
        form->ControlBoard->CreatePagePanel();
    }
    if (TSectionPanel* page = SectionsPage()) {
        const int32_t index = CursorSectionIndex(*doc);
        TSection* section = SectionAt(*doc, index);
        page->StateOf(*doc)->Highlighted = section ? section->Handle() : NO_HANDLE;
        page->Refresh();
    }
    EditorHost().RequestUIUpdate();
}

void RunSectionsPageCommand(TCommandManager& manager, int32_t id) {
    if (id == kSectionProperties) {
        ShowSectionProperties(manager);
        return;
    }
    TDoc* doc = GetActiveDocument();
    TSectionPanel* page = SectionsPage();
    if (!doc || !page) return;
    const int32_t index = page->HighlightedIndex();
    if (index < 0) return;
    switch (id) {
    case kGoToSectionKeepingCaret:
    case kGoToSection:
        GoToSection(*doc, index, id == kGoToSectionKeepingCaret);
        break;
    case kSelectSection:
        SelectSection(*doc, index);
        break;
    case kMergeWithPrevious:
    case kMergeWithNext:
        MergeSection(*doc, index, id == kMergeWithPrevious);
        break;
    case kDeleteSection:
        if (DeleteSectionAt(*doc, index)) PlaySoundEvent(2300);
        break;
    default:
        return;
    }
    doc->Repaint();
    if (page->Services().Actions.FocusDocument) page->Services().Actions.FocusDocument();
    page->Refresh();
    EditorHost().RequestUIUpdate();
}

void InstallSelectionPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kSelectionPage) = [focusDocument](TControlBoard&) {
        TSelPageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.Actions.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.Actions.FocusDocument = focusDocument;
        TSelPanel* page = CreateSelectionPage(nullptr, std::move(services));
        SelectionPage() = page;
        TBoardPageContent content;
        content.Widget = page;
        content.Refresh = [page] { RefreshSelectionPage(*page); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.Highlighted = [](TBoardPage page) -> int32_t {
            if (page == bpSections) return HighlightedSection() >= 0 ? 1 : 0;
            TSelPanel* selection = SelectionPage();
            return page == bpLockedSelections && selection ? SelectionPageHighlighted(*selection)
                                                           : 0;
        };
}

bool IsOpenDocument(int32_t serial) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
        if (const TDoc* doc = dispatcher->GetDocument(i); doc && doc->Serial == serial) return true;
    return false;
}

void InstallRevealPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kRevealPage) = [focusDocument](TControlBoard& board) {
        TRevealPanelServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.IsOpen = IsOpenDocument;
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.FocusDocument = focusDocument;
        if (TMainForm* form = GetMainForm()) services.PopupMenu = form->GetPopupMenu("HYPERBOX");
        TRevealPanel* page = CreateRevealPage(nullptr, std::move(services));
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->Box;
        content.Refresh = [page] { page->Refresh(); };
        content.ForgetText = [page] { page->ForgetText(); };
        return content;
    };
}

} // namespace

void InstallBoardPages(std::function<void()> focusDocument) {
    InstallSectionsPage(focusDocument);
    InstallSelectionPage(focusDocument);
    InstallRevealPage(focusDocument);
}

void RegisterBoardPageCommands(TCommandManager& manager) {
    // The selection page's commands act on its picked fragments; with no page there is
    // nothing picked, and the enabling rules say so before these run.
    manager.RegisterHandler({5352,
                             5355,
                             [](int32_t id) {
                                 if (TSelPanel* page = SelectionPage()) {
                                     SelectionPageCommand(*page, id);
                                     EditorHost().UpdateUI();
                                 }
                             },
                             {}});
    const auto sections = [&manager](int32_t id) { RunSectionsPageCommand(manager, id); };
    for (const auto& [first, last] : {std::pair{kSectionProperties, kSectionProperties},
                                      std::pair{kGoToSectionKeepingCaret, kDeleteSection},
                                      std::pair{kGoToSection, kGoToSection}})
        manager.RegisterHandler({first, last, sections, {}});
    manager.RegisterHandler({cmCompareFormatting,
                             cmCompareFormatting,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 if (!doc) return;
                                 RunCompareFormatting(*doc, RevealStateOf(*doc));
                                 RequestInterfaceUpdate();
                             },
                             {}});
    // The hypertext box's menu acts on the box it was shown for.
    manager.RegisterHandler({cmHyperBoxExpandAll,
                             cmHyperBoxCollapseAll,
                             [](int32_t id) { THyperBox::RunPopupCommand(id); },
                             {}});
}

} // namespace vel
