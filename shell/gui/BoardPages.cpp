#include "shell/gui/BoardPages.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "panels/PanelServices.h"
#include "panels/RevealActions.h"
#include "panels/SectionPage.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/RevealPanel.h"
#include "panels/gui/SectionPanel.h"
#include "panels/gui/SelPanel.h"
#include "panels/gui/StylePanel.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "shell/Sounds.h"
#include "shell/gui/ClipLibraryPage.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramPanelServices.h"

#include <QPointer>

namespace vel {

namespace {

constexpr int32_t kSectionsPage = 3;
constexpr int32_t kStylesPage = 4;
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

QPointer<TStylePanel>& StylesPage() {
    static QPointer<TStylePanel> page;
    return page;
}

// The style highlighted on the Styles page in the active document; -1 when there is no
// page or nothing is highlighted.
int32_t HighlightedPageStyle() {
    TStylePanel* page = StylesPage();
    return page ? page->HighlightedStyle() : -1;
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
            if (page == bpStyles) return HighlightedPageStyle() >= 0 ? 1 : 0;
            TSelPanel* selection = SelectionPage();
            return page == bpLockedSelections && selection ? SelectionPageHighlighted(*selection)
                                                           : 0;
        };
}

void InstallStylesPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kStylesPage) = [focusDocument](TControlBoard& board) {
        TStylePageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.FocusDocument = focusDocument;
        services.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
        TStylePanel* page = CreateStylesPage(nullptr, std::move(services));
        StylesPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->StyleList;
        content.Refresh = [page] { RefreshStylesPage(*page); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.HighlightedStyleHasParagraphs = [] {
            TStylePanel* page = StylesPage();
            return page && page->SelectStyleParagraphs(true) > 0;
        };
        rules->Environment.HighlightedStyleIsDefault = [] {
            TDoc* doc = GetActiveDocument();
            const TStyle* style =
                doc && doc->Styles ? doc->Styles->Get(HighlightedPageStyle()) : nullptr;
            return style && style->BuiltInId == 0;
        };
    }
    GetCommandManager().Environment.HighlightedStyleName = [] {
        TDoc* doc = GetActiveDocument();
        const TStyle* style =
            doc && doc->Styles ? doc->Styles->Get(HighlightedPageStyle()) : nullptr;
        return style ? style->DisplayName : std::string();
    };
}

void RunStylesPageCommand(TCommandManager& manager, int32_t id,
                          const std::function<void()>& focusDocument) {
    TStylePanel* page = StylesPage();
    TDoc* doc = GetCommandDocument();
    if (!page || !doc) return;
    switch (id) {
    case 9600:
    case 9601:
    case 9625:
        page->RunStyleCommand(id);
        break;
    case 9609: {
        int32_t style = page->HighlightedStyle();
        if (style >= 0) PerformForCommand(manager, id, *doc, otUpdateStyle, {&style});
        break;
    }
    case 9610:
        page->DeleteSelectedStyle();
        break;
    case 9615: {
        const TStyle* style = doc->Styles ? doc->Styles->Get(page->HighlightedStyle()) : nullptr;
        if (!style) return;
        manager.ExecuteWithParam(209050, TStyleNameParam{style->DisplayName});
        if (focusDocument) focusDocument();
        break;
    }
    case 9620:
        page->SelectStyleParagraphs(false);
        break;
    default:
        return;
    }
    page->Refresh();
    EditorHost().RequestUIUpdate();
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
        content.Refresh = [page] { RefreshRevealPage(*page); };
        content.ForgetText = [page] { page->ForgetText(); };
        return content;
    };
}

} // namespace

void InstallBoardPages(std::function<void()> focusDocument) {
    InstallSectionsPage(focusDocument);
    InstallStylesPage(focusDocument);
    InstallSelectionPage(focusDocument);
    InstallRevealPage(focusDocument);
    // The Clip Library page
    InstallClipLibraryPage(focusDocument);
}

void RegisterBoardPageCommands(TCommandManager& manager) {
    // The Clip Library page's commands act on its current clip.
    RegisterClipLibraryCommands(manager);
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
    // The Styles page's commands act on its highlighted style.
    const auto styles = [&manager](int32_t id) {
        TStylePanel* page = StylesPage();
        RunStylesPageCommand(manager, id,
                             page ? page->Services().FocusDocument : std::function<void()>());
    };
    for (const auto& [first, last] :
         {std::pair{9600, 9601}, std::pair{9609, 9610}, std::pair{9615, 9615},
          std::pair{9620, 9620}, std::pair{9625, 9625}})
        manager.RegisterHandler({first, last, styles, {}});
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
