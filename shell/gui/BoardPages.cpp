/*
 * Fills in the factories of the Control Board's pages and registers the commands that act on what
 * those pages show. A factory runs when the board makes its page: it builds the services, creates
 * the widget and returns the callbacks that refresh it. Most factories here also keep the widget
 * in a static QPointer, through which commands and enabling rules find it later, testing for null
 * first. The services look up the active document, the options and the command manager at the
 * moment of each call, so a page follows a change of document without being rebuilt.
 * InstallSelectionPage must run before InstallBookmarkAndIndexPages, which wraps the Highlighted
 * rule set there.
 */
#include "shell/gui/BoardPages.h"

#include "core/Settings.h"
#include "dialogs/ListFormat.h"
#include "docwindow/gui/DocMapControl.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/Operation.h"
#include "panels/PanelServices.h"
#include "panels/RevealActions.h"
#include "panels/SectionPage.h"
#include "panels/gui/BookmarkPanel.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/IndexPanel.h"
#include "panels/gui/ListManager.h"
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
#include "shell/gui/FormatPaletteCommands.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramPanelServices.h"
#include "shell/gui/SymbolWindowCommands.h"
#include "shell/gui/VozezAdidHookup.h"

#include <QMenu>
#include <QPointer>

namespace vel {

namespace {

// Page numbers are the keys of BoardPageFactory. The Sections number is also written to the
// ControlBoardTab option as a byte, so renumbering a page has to agree with whatever reads that
// option.
constexpr int32_t kSectionsPage = 3;
constexpr int32_t kStylesPage = 4;
constexpr int32_t kRevealPage = 6;
constexpr int32_t kSelectionPage = 7;
constexpr int32_t kSectionProperties = 15643;
// The ids from 15660 to 15664 must stay adjacent, because RegisterBoardPageCommands registers them
// as one range from kGoToSectionKeepingCaret to kDeleteSection. 15643 and 15675 lie outside it and
// are registered singly.
constexpr int32_t kGoToSectionKeepingCaret = 15660, kSelectSection = 15661;
constexpr int32_t kMergeWithPrevious = 15662, kMergeWithNext = 15663, kDeleteSection = 15664;
constexpr int32_t kGoToSection = 15675;

// The page once the board made it; it goes with the board's window.
QPointer<TSelPanel>& SelectionPage() {
    // A QPointer turns null by itself when its widget is destroyed, so a command that runs after
    // the board has gone finds no page instead of a dangling pointer. The accessor returns a
    // reference so that the factory can assign to it.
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
    // The conversion to a plain pointer yields nullptr for a destroyed page, and -1 then stands
    // for nothing highlighted. Callers therefore test for a value of at least 0, since 0 is a
    // valid style.
    TStylePanel* page = StylesPage();
    return page ? page->HighlightedStyle() : -1;
}

// The position of the section highlighted on the Sections page in the active document;
// -1 when there is no page or nothing is highlighted.
int32_t HighlightedSection() {
    TSectionPanel* page = SectionsPage();
    return page ? page->HighlightedIndex() : -1;
}

// ---- the Lists page ----
constexpr int32_t kListsPage = 5;

QPointer<TListManager>& ListsPage() {
    static QPointer<TListManager> page;
    return page;
}

// The list highlighted on the Lists page in the active document; nullptr when none.
const TAutoList* HighlightedPageList() {
    TListManager* page = ListsPage();
    return page ? page->HighlightedList() : nullptr;
}

// The pages ask the program's dialogs while the board that holds them lives (unless another
// answerer was put in place); a run that ends leaves the recording default for whatever comes
// next.
void UseProgramPanelServices(TControlBoard& board) {
    // Each page factory that needs the dialogs calls this, but only the first call for a board
    // gets past this test. Later calls find the program's services already in place and return, so
    // the destroyed signal is connected once and not once per page.
    if (&PanelServices() != &DefaultPanelServices()) return;
    SetPanelServices(&ProgramPanelServices());
    // The handler captures nothing, because the board is already being torn down when the signal
    // arrives. It resets the services only if the program's own are still set, so an answerer put
    // in place meanwhile is kept.
    QObject::connect(&board, &QObject::destroyed, [] {
        if (&PanelServices() == &ProgramPanelServices()) SetPanelServices(nullptr);
    });
}

// Sets the Sections page's factory and the two enabling facts about the highlighted section. The
// factory does not run here but when the board first needs the page, hence the copy of
// focusDocument in its capture.
void InstallSectionsPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kSectionsPage) = [focusDocument](TControlBoard& board) {
        TSectionPageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.Actions.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.Actions.FocusDocument = focusDocument;
        services.Actions.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
        // The page is created without a parent and reaches the board through content.Widget. The
        // services are moved in, so they must be complete before this call.
        TSectionPanel* page = CreateSectionsPage(nullptr, std::move(services));
        SectionsPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->Description;
        // The callbacks hold the bare page pointer and do not test it, so they may be called only
        // while the widget exists.
        content.Refresh = [page] { RefreshSectionsPage(*page); };
        content.ForgetText = [page] { page->ForgetText(); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        // With no page or no highlight HighlightedSection gives -1, so the section counts as
        // neither the first nor the last.
        rules->Environment.SectionHighlightedIsFirst = [] { return HighlightedSection() == 0; };
        rules->Environment.SectionHighlightedIsLast = [] {
            TDoc* doc = GetActiveDocument();
            const int32_t h = HighlightedSection();
            // Positions start at 0: with 3 sections the last one has h = 2, and 2 + 1 equals the
            // size. The test h >= 0 is needed because -1 + 1 would match an empty list.
            return doc && h >= 0 && h + 1 == static_cast<int32_t>(doc->SectionsByPosition.size());
        };
    }
}

// 15643: the caret's section becomes the highlighted one and the board shows the page.
void ShowSectionProperties(TCommandManager& manager) {
    // Unlike the other section commands this one works with no page yet, since it creates the page
    // itself. The steps run in order: show the board, choose the tab, build the panel, then set
    // the highlight on it.
    TDoc* doc = GetActiveDocument();
    if (!doc) return;
    // The command is executed only when the option says the board is off, so a visible board is
    // left as it is.
    if (!Options().View.ControlBoard) manager.Execute(cmControlBoard);
    Options().View.ControlBoardTab = static_cast<uint8_t>(kSectionsPage);
    TMainForm* form = GetMainForm();
    if (form && form->ControlBoard) {
        form->ControlBoard->SelectPage(kSectionsPage);
        // CreatePagePanel has to come before the SectionsPage test below, because the page's
        // factory fills that pointer. Without it a first use would find no page and leave the
        // highlight unset.
        form->ControlBoard->CreatePagePanel();
    }
    if (TSectionPanel* page = SectionsPage()) {
        const int32_t index = CursorSectionIndex(*doc);
        TSection* section = SectionAt(*doc, index);
        // The highlight is kept in the document as a handle and not as a position. If no section
        // is found at the caret's index, NO_HANDLE clears it. The refresh that follows makes the
        // page read the new value.
        doc->PanelItems.Section = section ? section->Handle() : NO_HANDLE;
        page->Refresh();
    }
    EditorHost().RequestUIUpdate();
}

// Section properties are handled first because they need neither a page nor a highlight. The other
// ids need a document, a page and a highlighted section, and do nothing if one of them is absent.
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
        // The two ids differ only in the last argument: 15660 passes true and keeps the caret,
        // 15675 passes false.
        GoToSection(*doc, index, id == kGoToSectionKeepingCaret);
        break;
    case kSelectSection:
        SelectSection(*doc, index);
        break;
    case kMergeWithPrevious:
    case kMergeWithNext:
        // One call serves both directions; the last argument is true for merging with the previous
        // section and false for merging with the next.
        MergeSection(*doc, index, id == kMergeWithPrevious);
        break;
    case kDeleteSection:
        // The sound is tied to the result, so it plays only if a section was really deleted. The
        // repaint and refresh below happen either way.
        if (DeleteSectionAt(*doc, index)) PlaySoundEvent(2300);
        break;
    default:
        return;
    }
    // Shared ending of the commands above. The page is refreshed after the change, since a merge
    // or deletion can alter which sections exist and where the highlight lies.
    doc->Repaint();
    if (page->Services().Actions.FocusDocument) page->Services().Actions.FocusDocument();
    page->Refresh();
    EditorHost().RequestUIUpdate();
}

// Besides its own factory this sets the Highlighted rule for four kinds of page. It assigns the
// rule outright, so a second installation for a new main window starts a fresh rule rather than
// adding to the old one.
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
            // Sections, styles and lists can have one highlighted item here, so they answer 1 or
            // 0. The selection page answers with the value of SelectionPageHighlighted, and a page
            // not named here gets 0.
            if (page == bpSections) return HighlightedSection() >= 0 ? 1 : 0;
            if (page == bpStyles) return HighlightedPageStyle() >= 0 ? 1 : 0;
            if (page == bpLists) return HighlightedPageList() ? 1 : 0;
            TSelPanel* selection = SelectionPage();
            return page == bpLockedSelections && selection ? SelectionPageHighlighted(*selection)
                                                           : 0;
        };
}

// Sets the Styles page's factory, two enabling facts and the function through which the command
// manager learns the highlighted style's name.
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
            // This is the method that command 9620 runs with false. Here it is called with true,
            // and only whether the result is above zero counts.
            return page && page->SelectStyleParagraphs(true) > 0;
        };
        rules->Environment.HighlightedStyleIsDefault = [] {
            TDoc* doc = GetActiveDocument();
            const TStyle* style =
                doc && doc->Styles ? doc->Styles->Get(HighlightedPageStyle()) : nullptr;
            // With nothing highlighted the lookup above is made with -1, so the style is tested
            // for null before its BuiltInId is read. The default style is the one whose id is 0.
            return style && style->BuiltInId == 0;
        };
    }
    GetCommandManager().Environment.HighlightedStyleName = [] {
        TDoc* doc = GetActiveDocument();
        const TStyle* style =
            doc && doc->Styles ? doc->Styles->Get(HighlightedPageStyle()) : nullptr;
        // An empty name tells the caller that there is no document, no style table or no
        // highlighted style.
        return style ? style->DisplayName : std::string();
    };
}

// Runs one command on the highlighted style. The cases that leave the switch by break end in the
// refresh and interface update below; those that return have changed nothing and skip it.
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
        // The style number is passed by the address of a local variable's value in the argument
        // list, and -1 is filtered out first so the operation never gets a missing style.
        if (style >= 0) doc->Perform(otUpdateStyle, {&style});
        break;
    }
    case 9610:
        page->DeleteSelectedStyle();
        break;
    case 9615: {
        const TStyle* style = doc->Styles ? doc->Styles->Get(page->HighlightedStyle()) : nullptr;
        if (!style) return;
        // The command is run by style name and not by number, so the name is taken from the
        // document's style table first. The focus then returns to the document, which no other
        // case here does.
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

// Looks a document up by serial number among those now open. Comparing serials rather than
// pointers lets a caller ask about a document that may have been closed already. Without a
// dispatcher nothing counts as open.
bool IsOpenDocument(int32_t serial) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
        if (const TDoc* doc = dispatcher->GetDocument(i); doc && doc->Serial == serial) return true;
    return false;
}

// This page has no static pointer: no command here needs to find its widget, as the formatting
// comparison works from the state that RevealStateOf gives for the document.
void InstallRevealPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kRevealPage) = [focusDocument](TControlBoard& board) {
        TRevealPanelServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.IsOpen = IsOpenDocument;
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.FocusDocument = focusDocument;
        // The menu is fetched once, when the page is made. With no main form at that moment the
        // service keeps its default value.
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

// ---- the bookmarks and index entries pages ----

constexpr int32_t kBookmarksPage = 1;
// As with the other pages, this number is a key of BoardPageFactory and has to differ from the
// rest.
constexpr int32_t kIndexEntriesPage = 2;

QPointer<TBookmarkPanel>& BookmarksPage() {
    static QPointer<TBookmarkPanel> page;
    return page;
}

QPointer<TIndexPanel>& IndexEntriesPage() {
    static QPointer<TIndexPanel> page;
    return page;
}

// Both list pages take the same services, so they are built in one place. Each call returns a new
// object that the page then owns, with its own copy of focusDocument.
TBoardListServices BoardListServices(const std::function<void()>& focusDocument) {
    TBoardListServices services;
    services.ActiveDocument = [] { return GetActiveDocument(); };
    services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
    services.FocusDocument = focusDocument;
    // The form and its board are looked up when the keyboard focus is asked for, so a board that
    // has gone is simply skipped.
    services.FocusBoard = [] {
        if (TMainForm* form = GetMainForm(); form && form->ControlBoard)
            form->ControlBoard->setFocus();
    };
    services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
    services.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
    return services;
}

// Sets two factories and extends the Highlighted rule with the bookmark and index pages, which can
// have several rows selected and so answer with a count.
void InstallBookmarkAndIndexPages(const std::function<void()>& focusDocument) {
    BoardPageFactory(kBookmarksPage) = [focusDocument](TControlBoard& board) {
        TBookmarkPanel* page = CreateBookmarksPage(nullptr, BoardListServices(focusDocument));
        BookmarksPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page;
        content.Refresh = [page] { RefreshBookmarksPage(*page); };
        return content;
    };
    BoardPageFactory(kIndexEntriesPage) = [focusDocument](TControlBoard& board) {
        TIndexPanel* page = CreateIndexEntriesPage(nullptr, BoardListServices(focusDocument));
        IndexEntriesPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page;
        content.Refresh = [page] { RefreshIndexEntriesPage(*page); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        // The earlier rule is copied before it is replaced, and the new one passes on every page
        // it does not know. If the selection page were installed after this, its plain assignment
        // would drop the two answers added here.
        auto others = rules->Environment.Highlighted;
        rules->Environment.Highlighted = [others](TBoardPage page) -> int32_t {
            if (page == bpBookmarks) {
                TBookmarkPanel* list = BookmarksPage();
                return list ? list->SelectedCount() : 0;
            }
            if (page == bpIndex) {
                TIndexPanel* list = IndexEntriesPage();
                return list ? list->SelectedCount() : 0;
            }
            return others ? others(page) : 0;
        };
    }
}

// The id decides the page: 4530 to 4536 go to the bookmarks, the rest to the index entries. That
// is enough because the registration lets through only ids of these two pages.
void RunBookmarkOrIndexPageCommand(int32_t id) {
    if (id >= 4530 && id <= 4536) {
        TBookmarkPanel* page = BookmarksPage();
        if (!page) return;
        if (id == 4530) page->GoToSelected();
        if (id == 4532) page->RenameSelected();
        if (id == 4533) page->DeleteSelected();
        if (id == 4536) page->LinkSelectionToBookmark();
        // The list is read again after the command, since renaming or deleting changes its rows.
        // The document is repainted below for both pages.
        page->Refresh();
    } else {
        TIndexPanel* page = IndexEntriesPage();
        if (!page) return;
        if (id == 5305) page->EditSelectedEntry();
        if (id == 5310) page->DeleteSelectedEntries();
        if (id == 5320) page->GoToSelectedEntry();
        page->Refresh();
    }
    if (TDoc* doc = GetActiveDocument()) doc->Repaint();
    EditorHost().RequestUIUpdate();
}

} // namespace

// Sets the Lists page's factory and three enabling facts, which look up the page and the document
// anew whenever they are asked.
void InstallListsPage(const std::function<void()>& focusDocument) {
    BoardPageFactory(kListsPage) = [focusDocument](TControlBoard& board) {
        TListPageServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.FocusDocument = focusDocument;
        services.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
        TListManager* page = CreateListsPage(nullptr, std::move(services));
        ListsPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->Tiles;
        content.Refresh = [page] { RefreshListsPage(*page); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.ListsPageExists = [] { return ListsPage() != nullptr; };
        rules->Environment.WholeHighlightedListSelected = [] {
            TDoc* doc = GetActiveDocument();
            const TAutoList* list = HighlightedPageList();
            // UNDEFINED_VALUE is passed in the last place, and the list counts as selected only if
            // a document and a highlighted list both exist.
            return doc && list && IsListWhollySelected(*doc, *list, UNDEFINED_VALUE);
        };
        rules->Environment.HighlightedListIsSelections = [] {
            TDoc* doc = GetActiveDocument();
            const TAutoList* list = HighlightedPageList();
            // The selection's paragraph format stores a list as its handle in the paList word, so
            // the handle is cast to the same integer type before comparing.
            return doc && list &&
                   doc->SelectionParFormat[paList] == static_cast<int32_t>(list->Handle());
        };
    }
}

// The Lists page's commands (9330-9335) act on its highlighted list.
void RunListsPageCommand(int32_t id) {
    TListManager* page = ListsPage();
    TDoc* doc = GetCommandDocument();
    if (!page || !doc) return;
    // Refreshing first brings the page in line with the document, so that the list pointer taken
    // next comes from its present state. That pointer must not be kept beyond the operation, as
    // 9335 deletes the list.
    page->Refresh();
    // The page hands out a const list, while the document operations below take a changeable one.
    TAutoList* list = const_cast<TAutoList*>(page->HighlightedList());
    switch (id) {
    case 9330:
        page->SelectListParagraphs();
        break;
    case 9331:
        // Each case makes its own checks, because the list may be null: 9332 creates a new list
        // and can run without a highlight, whereas 9331 and 9333 to 9335 need one.
        if (!list || !CheckListNotStyleControlled(*doc)) return;
        if (IsListUsedByStyle(*doc, *list)) {
            ShowInfoMessage("Sorry but you cannot include the document selection in a "
                            "style-controlled list.");
            return;
        }
        doc->Perform(otApplyListFormat, {list});
        break;
    case 9332: {
        if (!CheckListNotStyleControlled(*doc) || !ListDialogs().EditListFormat) return;
        LoadListGallery(false);
        const int32_t filter = TListManager::Filter();
        // A filter of 0, 1 or 2 is itself the kind of the new list. Otherwise the highlighted
        // list's kind is used, or 0 if there is none: filter 3 with a list of kind 1 highlighted
        // gives 1, filter 1 gives 1 whatever is highlighted.
        const int32_t kind = filter < 3 ? filter : list ? list->GetKind() : 0;
        const TAutoList* pattern = ListGalleryDefault(kind);
        if (!pattern) return;
        // The dialog edits this copy of the gallery's pattern, so cancelling leaves both the
        // gallery and the document alone. Filter 3 shows the whole gallery; the others add
        // lfOnlyCurrentKind.
        auto copy = std::make_unique<TAutoList>(doc);
        copy->AssignToDoc(*pattern, *doc);
        TGenerateListPreviewOptions options;
        TListFormatResult result;
        if (!ListDialogs().EditListFormat(
                copy.get(), false, 0, doc, "New List Format", options,
                filter == 3 ? lfShowGallery : lfShowGallery | lfOnlyCurrentKind, result) ||
            !result.List)
            return;
        // The same operation as in 9331, but with no existing list and the address of the new one
        // instead.
        doc->Perform(otApplyListFormat, {static_cast<TAutoList*>(nullptr), &result.List});
        break;
    }
    case 9333:
        if (!list || !CheckListNotStyleControlled(*doc)) return;
        doc->Perform(otApplyListCopy, {list});
        // Clears the highlighted tile, so the list that served as the pattern is no longer marked
        // once the copy has been applied.
        page->Tiles->setCurrentRow(-1);
        break;
    case 9334: {
        if (!list || !ListDialogs().EditListFormat) return;
        // The dialog shows a copy with the indents the list's paragraphs really have.
        auto copy = std::make_unique<TAutoList>(doc);
        copy->Assign(*list);
        TParFormat pars[9];
        TCharFormat chars[9];
        // Fills one entry per list level, which is why both arrays have nine. Only the first
        // UsedLevelCount entries are read, and only indents that are set replace those in the
        // copy.
        GetListLevelFormats(*doc, *list, pars, chars);
        for (int32_t level = 0; level < list->UsedLevelCount(); ++level)
            for (int32_t word : {paFirstIndent, paLeftIndent})
                if (IsSet(pars[level][word]))
                    copy->Levels[static_cast<size_t>(level)].ParFormat[word] = pars[level][word];
        TGenerateListPreviewOptions options;
        // The preview is told which existing list is being edited, which the new-list case leaves
        // at its default.
        options.List = list->Handle();
        TListFormatResult result;
        if (!ListDialogs().EditListFormat(copy.get(), false, 0, doc, "Edit List Format", options,
                                          lfShowGallery, result) ||
            !result.List)
            return;
        // The original is passed with a plain pointer to the edited definition. The result object
        // still owns that definition and frees it at the end of this case.
        doc->Perform(otChangeListDefinition, {list, result.List.get()});
        break;
    }
    case 9335:
        if (!list) return;
        doc->Perform(otDeleteList, {list});
        break;
    default:
        return;
    }
    // The commands 9331, 9333 and 9335 give the keyboard back to the document; the paragraph
    // selection and the two dialog commands do not.
    if (id != 9330 && id != 9332 && id != 9334 && page->Services().FocusDocument)
        page->Services().FocusDocument();
    page->Refresh();
    EditorHost().RequestUIUpdate();
}

// ---- the Headings page: the document map ----
constexpr int32_t kHeadingsPage = 0;

QPointer<TDocMap>& DocumentMapPage() {
    static QPointer<TDocMap> page;
    return page;
}

// Sets the Headings page's factory and the facts behind the map's commands. The map takes no focus
// function, unlike the other pages installed here.
void InstallDocumentMapPage() {
    BoardPageFactory(kHeadingsPage) = [](TControlBoard& board) {
        TDocMapServices services;
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.HoverPreviews = [] { return (Options().View.ViewFlags & vfBoardPreviews) != 0; };
        services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.RequestUpdate = [] { EditorHost().RequestUIUpdate(); };
        // The menu is looked up at each request and opened with popup, which returns at once
        // instead of waiting for a choice.
        services.ShowMenu = [](const QPoint& at) {
            if (TMainForm* form = GetMainForm())
                if (QMenu* menu = form->GetPopupMenu("DOCMAP")) menu->popup(at);
        };
        TDocMap* page = new TDocMap(std::move(services));
        DocumentMapPage() = page;
        UseProgramPanelServices(board);
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page;
        content.Refresh = [page] { RefreshDocMapPage(*page); };
        content.Repaint = [page] { page->update(); };
        return content;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        auto& env = rules->Environment;
        env.DocumentMapReady = [] { return !DocumentMapPage().isNull(); };
        env.DocumentMapHasHeadings = [] {
            TDocMap* page = DocumentMapPage();
            TDocMapList* list = page ? page->Items() : nullptr;
            return list && !list->Items.empty();
        };
        // The setting counts from 0 and the answer from 1: a stored 0 means 1 level and 8 means 9.
        // Clamping keeps a stray value such as 12 at 9 levels.
        env.DocumentMapLevels = [] { return std::clamp(Options().View.DocMap_Lvls, 0, 8) + 1; };
        env.HeadingCanBePromoted = [] {
            TDocMap* page = DocumentMapPage();
            TDocMapList* list = page ? page->Items() : nullptr;
            // Promotion is tested as a shift of -1 and demotion as +1, both over the levels the
            // page now shows. The page pointer is used only after the list test, which fails when
            // there is no page.
            return list && CanShiftLevels(*list, -1, page->ShownLevels());
        };
        env.HeadingCanBeDemoted = [] {
            TDocMap* page = DocumentMapPage();
            TDocMapList* list = page ? page->Items() : nullptr;
            return list && CanShiftLevels(*list, 1, page->ShownLevels());
        };
    }
}

// The map's commands; without the page (the board never showed it) the view settings still
// change and the heading commands say why nothing happens.
void RunDocumentMapCommand(int32_t id) {
    if (TDocMap* page = DocumentMapPage()) {
        page->RunMapCommand(id);
    } else if (id >= 6520 && id <= 6528) {
        // The id's distance from the start of its range is the stored value: 6523 stores 3, which
        // DocumentMapLevels then reports as 4 levels. Font sizes work alike, with 6562 storing 2.
        Options().View.DocMap_Lvls = id - 6520;
    } else if (id >= 6560 && id <= 6564) {
        Options().View.DocMap_FntSize = static_cast<uint8_t>(id - 6560);
    } else {
        EditorHost().ShowStatusMessage("The document map is not shown.");
    }
    EditorHost().RequestUIUpdate();
}

// Each installer copies the focus function into its factory, so the argument need not outlive this
// call. The selection page comes before the bookmark and index pages because of the wrapped
// Highlighted rule; a new call replaces the factories of the former window.
void InstallBoardPages(std::function<void()> focusDocument) {
    InstallSectionsPage(focusDocument);
    InstallStylesPage(focusDocument);
    InstallSelectionPage(focusDocument);
    InstallRevealPage(focusDocument);
    InstallBookmarkAndIndexPages(focusDocument);
    // Format Palette page.
    InstallFormatPalettePage(focusDocument);
    InstallListsPage(focusDocument);
    // The Clip Library page
    InstallClipLibraryPage(focusDocument);
    // The Headings page: the document map
    InstallDocumentMapPage();
    // Word completion under the caret
    InstallVozezAdidCompletion();
}

// Registers handlers by first and last id. Handlers look the page up when the command runs, so
// they can be registered before any board exists and stay valid when a board is replaced.
void RegisterBoardPageCommands(TCommandManager& manager) {
    // The Clip Library page's commands act on its current clip.
    RegisterClipLibraryCommands(manager);
    // The selection page's commands act on its picked fragments; with no page there is
    // nothing picked, and the enabling rules say so before these run.
    manager.RegisterHandler({5352,
                             5355,
                             [](int32_t id) {
                                 // The interface is updated only if there was a page to act on.
                                 if (TSelPanel* page = SelectionPage()) {
                                     SelectionPageCommand(*page, id);
                                     EditorHost().UpdateUI();
                                 }
                             },
                             {}});
    // The handler keeps a reference to the manager, which therefore has to outlive it.
    const auto sections = [&manager](int32_t id) { RunSectionsPageCommand(manager, id); };
    for (const auto& [first, last] : {std::pair{kSectionProperties, kSectionProperties},
                                      std::pair{kGoToSectionKeepingCaret, kDeleteSection},
                                      std::pair{kGoToSection, kGoToSection}})
        manager.RegisterHandler({first, last, sections, {}});
    // The Styles page's commands act on its highlighted style.
    const auto styles = [&manager](int32_t id) {
        // The focus function is borrowed from the page's own services, as this registration
        // receives none. With no page an empty function is passed, and RunStylesPageCommand
        // returns before using it.
        TStylePanel* page = StylesPage();
        RunStylesPageCommand(manager, id,
                             page ? page->Services().FocusDocument : std::function<void()>());
    };
    // Only these ids are claimed; the gaps between the ranges, such as 9602 to 9608, stay free for
    // other handlers.
    for (const auto& [first, last] :
         {std::pair{9600, 9601}, std::pair{9609, 9610}, std::pair{9615, 9615},
          std::pair{9620, 9620}, std::pair{9625, 9625}})
        manager.RegisterHandler({first, last, styles, {}});
    // The Lists page's commands act on its highlighted list.
    manager.RegisterHandler({9330, 9335, [](int32_t id) { RunListsPageCommand(id); }, {}});
    manager.RegisterHandler({cmCompareFormatting,
                             cmCompareFormatting,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 if (!doc) return;
                                 // The comparison uses the state kept for this document and needs
                                 // no Reveal page to be open.
                                 RunCompareFormatting(*doc, RevealStateOf(*doc));
                                 RequestInterfaceUpdate();
                             },
                             {}});
    // The bookmarks and index entries pages' commands act on their highlighted rows.
    for (const auto& [first, last] :
         {std::pair{4530, 4530}, std::pair{4532, 4533}, std::pair{4536, 4536},
          std::pair{5305, 5305}, std::pair{5310, 5310}, std::pair{5320, 5320}})
        manager.RegisterHandler({first, last, RunBookmarkOrIndexPageCommand, {}});
    // The hypertext box's menu acts on the box it was shown for.
    manager.RegisterHandler({cmHyperBoxExpandAll,
                             cmHyperBoxCollapseAll,
                             [](int32_t id) { THyperBox::RunPopupCommand(id); },
                             {}});
    // Format Palette page, and the symbols window that shares its hot-key dialog.
    RegisterFormatPaletteCommands(manager);
    RegisterSymbolWindowCommands(manager);
    // The document map's menu and the Headings page's bar act on the map.
    for (const auto& [first, last] :
         {std::pair{6520, 6528}, std::pair{6550, 6551}, std::pair{6560, 6564},
          std::pair{6570, 6571}, std::pair{6575, 6575}, std::pair{6580, 6583},
          std::pair{6585, 6585}})
        manager.RegisterHandler({first, last, RunDocumentMapCommand, {}});
}

} // namespace vel
