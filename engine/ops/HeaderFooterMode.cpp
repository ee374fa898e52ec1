// Editing headers and footers: the document is in this state while EditedHeaderFooter names
// a holder. Entering it creates the texts the first section lacks, with the Header and Footer
// styles they take (one undoable operation), puts the caret into the edited text on its page
// and lays that page's header or footer out live; leaving it gives the caret back to the body.

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TemplateStyles.h"
#include "engine/ops/UndoSteps.h"
#include "engine/readers/LoadServices.h"

#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kHeaderStyleId = 31;
constexpr int32_t kFooterStyleId = 32;

// From the default style sheet the Header and Footer styles come with a centre tab at the
// middle of the text and a right tab at its end, for the first section group's page.
void SetHeaderFooterStyleTabs(TDoc& doc, TStyleList& styles, const std::vector<int32_t>& ids) {
    TTabManager* tabs = TabManager();
    if (!tabs || doc.Sections.empty()) return;
    const TSection* group = doc.GetSectionGroupStart(0);
    const TPageSetup& page = (group ? group : doc.Sections.front().get())->PageSetup;
    const int32_t width = page[psWidth] - page[psLeft] - page[psRight];
    if (width <= 0) return;
    TTabTable table;
    table.AddTab(PackTabStop(width / 2, taCenter, tlNone));
    table.AddTab(PackTabStop(width, taRight, tlNone));
    const int32_t index = tabs->RegisterTable(table);
    for (int32_t id : ids)
        if (TStyle* style = styles.Get(styles.IndexOfBuiltIn(id))) style->ParFormat[paTabs] = index;
}

bool IsHeaderSlot(size_t slot) {
    return slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
}

TPage* PageAt(TDoc& doc, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(doc.Pages.size())) return nullptr;
    return doc.Pages[static_cast<size_t>(index)];
}

// The start of the first body line (main text or notes) of the page.
bool FirstBodyLine(TDoc& doc, int32_t pageIndex, TDocPosition& out) {
    const TPage* page = PageAt(doc, pageIndex);
    const TLine* line = page ? page->FirstLine(static_cast<uint8_t>(1 << akMain | 1 << akFootnotes |
                                                                    1 << akEndnotes))
                             : nullptr;
    if (!line || !line->Paragraph) return false;
    out = {line->Paragraph->Index, line->FirstChar, page->PageIndex, line->Index};
    return true;
}

// The caret at a position of the text, clamped, with its page and line found again.
void PlaceCaret(TDoc& doc, const TDocPosition& at) {
    TDocPosition position = doc.ClampPosition(at);
    doc.LocatePosition(position, false);
    doc.SetCaretPosition(position, 0);
    doc.SelectionAnchor = doc.Caret;
}

// The Header and Footer styles the texts about to be made take, imported when the document
// lacks them, as a step of the running operation: undoing it takes them out again.
void ImportHeaderFooterStyles(TDoc& doc) {
    if (!doc.Styles || (doc.Styles->IndexOfBuiltIn(kHeaderStyleId) >= 0 &&
                        doc.Styles->IndexOfBuiltIn(kFooterStyleId) >= 0))
        return;
    // The user's own Header and Footer come from the template of the document's format.
    TLoadServices& services = LoadServices();
    bool open = false;
    TDoc* source = services.OpenTemplate(services.TemplateNameForFormat(doc.FormatCode), open);
    if (source && source != &doc && source->Styles) {
        TImportStylesInfo fromTemplate;
        fromTemplate.Source = source->Styles.get();
        for (int32_t id : {kHeaderStyleId, kFooterStyleId}) {
            int32_t at = source->Styles->IndexOfBuiltIn(id);
            if (at < 0) at = source->Styles->IndexOfName(BuiltInStyleNames[id]);
            if (at >= 0 && doc.Styles->IndexOfBuiltIn(id) < 0) fromTemplate.Selected.push_back(at);
        }
        if (!fromTemplate.Selected.empty())
            doc.FormatStyleList(nullptr, nullptr, ImportStylesOverSheet(doc, fromTemplate));
    }
    if (!open) delete source;
    // What the template lacks comes from the built-in sheet.
    const TStyleManager* manager = StyleManager();
    if (!manager) return;
    TImportStylesInfo info;
    info.Source = &manager->BuiltIn;
    std::vector<int32_t> imported;
    for (int32_t id : {kHeaderStyleId, kFooterStyleId}) {
        const int32_t source = manager->BuiltIn.IndexOfName(BuiltInStyleNames[id]);
        if (source >= 0 && doc.Styles->IndexOfBuiltIn(id) < 0) {
            info.Selected.push_back(source);
            imported.push_back(id);
        }
    }
    if (info.Selected.empty()) return;
    std::unique_ptr<TFormatStyleListInfo> request = ImportStylesOverSheet(doc, info);
    SetHeaderFooterStyleTabs(doc, *request->NewStyles, imported);
    doc.FormatStyleList(nullptr, nullptr, std::move(request));
}

} // namespace

void CreateHeaderFootersCommand(TDoc& doc, const TOpParams&) {
    TSection* section = doc.GetSectionOfParagraph(0);
    if (!section) return;
    const auto& existing = section->HeaderFooter;
    if (std::find(existing.begin(), existing.end(), nullptr) != existing.end())
        ImportHeaderFooterStyles(doc);
    const int32_t header = doc.Styles ? doc.Styles->IndexOfBuiltIn(kHeaderStyleId) : -1;
    const int32_t footer = doc.Styles ? doc.Styles->IndexOfBuiltIn(kFooterStyleId) : -1;
    const TDocPosition caret = doc.Caret;
    TCompoundFragment selection;
    selection.Assign(*doc.Selection);

    std::array<TField*, HEADER_FOOTER_SLOTS> slots = section->HeaderFooter;
    bool created = false;
    for (size_t k = slots.size(); k-- > 0;) {
        if (slots[k]) continue;
        auto holder = std::make_unique<TField>(fkHeaderFooter, 0, &doc);
        TField* field = holder.get();
        const int32_t handle = static_cast<int32_t>(field->Handle());
        TParFormat format = DefaultParFormat;
        const int32_t style = IsHeaderSlot(k) ? header : footer;
        if (style >= 0) format[paStyle] = style;
        TMemory runs;
        AppendControlRecord(runs, ccMarkStart, handle);
        AppendControlRecord(runs, ccSpecialChar, scParagraphMark);
        AppendControlRecord(runs, ccMarkEnd, handle);
        runs.AppendByte(HELD_PARAGRAPH_END);
        runs.AppendByte(HELD_PARAGRAPH_FORMAT);
        format.WriteTo(runs);
        THeldObjects held;
        held.Fields.emplace_back(-1, std::move(holder));

        doc.InsertAtHeaderFooterStoryStart(runs, 1, held);
        if (style >= 0) {
            TDocRange range;
            if (doc.GetFieldRange(field, range)) doc.ApplyStyle(nullptr, &range, style, true);
        }
        slots[k] = field;
        created = true;
    }
    if (!created) return;
    doc.SetSectionHeaders(section, slots);
    // The pages show the new texts once they are laid out again.
    doc.RequestRelayout(0);
    doc.Caret = caret;
    doc.Selection->Assign(selection);
    TPostActions& post = doc.GetPostActions();
    post.Caret = caret;
    post.Selection->Assign(selection);
}

void TDoc::InsertAtHeaderFooterStoryStart(const TMemory& runs, int32_t parMarks,
                                          THeldObjects& held) {
    // An empty story has no marks of its own at its start: the paragraph there belongs to the
    // next story.
    const bool empty = StoryCounts[3] == 0;
    const TDocPosition at{GetStoryFirstParagraph(3), 0, 0, 0};
    PushFlagOn(flDetachAllStarts);
    if (empty)
        PushFlagOn(flInsertionKeepsMarks);
    else
        PushFlagOff(flInsertionKeepsMarks);
    InsertRunBuffer(runs, at, parMarks, 3, 0x0001, &held);
    PopFlags(2);
}

// Inside an operation the import is one of its steps, so that undo takes the styles out.
void TDoc::EnsureHeaderFooterStyles() {
    ImportHeaderFooterStyles(*this);
}

void TDoc::ToggleHeaderFooterMode(const TBox* box, int32_t pageIndex, const TDocPosition* restore) {
    if (EditedHeaderFooter) {
        PushFlagOn(flHideSelectionChanges);
        ClearSelection(ssNoUIUpdate);
        PopFlag();
        if (TPage* page = PageAt(*this, EditedPage)) page->ClearEditedHeaderFooter();
        EditedHeaderFooter = nullptr;
        EditedPage = -1;
        PlaceCaret(*this, restore ? *restore : SavedCaret);
        Repaint();
        EditorHost().RequestUIUpdate();
        return;
    }

    // Which of the page's texts is wanted is read now: pages are laid out again below.
    bool footer = false;
    if (const TPage* page = PageAt(*this, pageIndex))
        footer = box && box == page->FooterBox && page->FooterBox != page->HeaderBox;
    SavedCaret = Caret;
    if (pageIndex >= 0 && pageIndex != Caret.Page) {
        TDocPosition body;
        if (FirstBodyLine(*this, pageIndex, body)) PlaceCaret(*this, body);
    }
    if (PrintPreview) SetPrintPreview(false);
    if (ViewMode != 0) SetViewMode(0);
    // The operation brings the Header and Footer styles with the texts it makes.
    Perform(otCreateHeaderFooters);

    const int32_t target = pageIndex >= 0 ? pageIndex : std::max(0, Caret.Page);
    if (target >= static_cast<int32_t>(Pages.size()) || Pagination.RelayoutPending)
        Paginate(static_cast<int32_t>(Pages.size()), target);
    TPage* page = PageAt(*this, std::min(target, static_cast<int32_t>(Pages.size()) - 1));
    TField* holder = nullptr;
    if (page) holder = footer ? page->FooterObject : page->HeaderObject;
    EnterHeaderFooterMode(holder, page ? page->PageIndex : target);
}

void TDoc::EnterHeaderFooterMode(TField* holder, int32_t pageIndex) {
    EndOvertypeMulSelection();
    PushFlagOn(flHideSelectionChanges);
    ClearSelection(ssNoUIUpdate);
    PopFlag();
    if (TPage* previous = PageAt(*this, EditedPage)) previous->ClearEditedHeaderFooter();

    if (!holder) {
        pageIndex = std::max(0, Caret.Page);
        if (pageIndex >= static_cast<int32_t>(Pages.size()))
            Paginate(static_cast<int32_t>(Pages.size()), pageIndex);
        pageIndex = std::min(pageIndex, static_cast<int32_t>(Pages.size()) - 1);
        if (const TPage* page = PageAt(*this, pageIndex)) holder = page->HeaderObject;
    } else if (pageIndex >= static_cast<int32_t>(Pages.size())) {
        Paginate(static_cast<int32_t>(Pages.size()), pageIndex);
    }
    TPage* page = PageAt(*this, pageIndex);
    TDocRange range;
    if (!holder || !page || !GetFieldRange(holder, range)) {
        // Nothing to edit there (draft views lay out no headers): the state stays as it is.
        EditedHeaderFooter = nullptr;
        EditedPage = -1;
        EditorHost().ShowStatusMessage("This page shows no header or footer to edit.");
        EditorHost().RequestUIUpdate();
        return;
    }
    EditedHeaderFooter = holder;
    EditedPage = pageIndex;
    page->RelayoutHeaderFooter(holder);
    PlaceCaret(*this, range.Start);
    ScrollToEditedHeaderFooter();
    Repaint();
    EditorHost().RequestUIUpdate();
}

} // namespace vel
