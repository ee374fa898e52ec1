/*
 * Runs the Sections page of the side panel: decides what its list and description show, and
 * carries out the links clicked there. PlanSectionsPage collects the sections, picks the
 * highlighted one and gets its description, while a click goes to RunSectionLink, which decodes
 * the id against the current section list and hands it on. Both share the highlighted section,
 * kept in the document's PanelItems as a handle. Sections are passed around by index, and
 * SectionAt refreshes the ranges before resolving one, so a pointer is fetched again after a
 * dialog or a page search. Page settings, header and footer texts and section deletion change
 * inside RunOwnOperation.
 */
#include "panels/SectionPage.h"

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/layout/Box.h"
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
#include "engine/ops/OwnOperation.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "panels/PanelServices.h"
#include "panels/SectionDescription.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <exception>

namespace vel {

namespace section_page {
namespace {

constexpr uint8_t kFormatSectionsName = 42; // "format sections"
constexpr int32_t kHeaderStyle = 31, kFooterStyle = 32;
constexpr int32_t kShowWhiteSpaceCommand = 8110;
constexpr uint16_t kHideWhiteSpaceFlag = 0x08; // of the view flags
constexpr int32_t kPageNumberingCommand = 15700;
constexpr uint8_t kPreviewQuestion = 44; // optional message

// Tests for the three footer slots; a slot outside them counts as a header, so callers must pass a
// valid slot number.
bool IsFooter(int32_t slot) {
    return slot == hfEvenFooter || slot == hfOddFooter || slot == hfFirstFooter;
}

const char* KindWord(int32_t slot) {
    return IsFooter(slot) ? "footer" : "header";
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return FillSectionPattern(pattern, args);
}

// The caret and selection as they were, for after the operation.
struct TKeptSelection {
    // Selection is copied by value, because the operation that follows changes the document's own
    // selection object.
    explicit TKeptSelection(TDoc& doc) : Caret(doc.Caret) { Selection.Assign(*doc.Selection); }
    void Restore(TDoc& doc) const {
        doc.Caret = Caret;
        doc.Selection->Assign(Selection);
        // The post actions carry a caret and selection of their own, so both places get the same
        // values; setting just one would leave them disagreeing once the operation ends.
        TPostActions& post = doc.GetPostActions();
        post.Caret = Caret;
        post.Selection->Assign(Selection);
    }
    TDocPosition Caret;
    TCompoundFragment Selection;
};

// The held text of a copy, read before anything changes so that a copy that cannot be read
// changes nothing.
struct TCopiedText {
    TMemory Runs;
    THeldObjects Held;
    // Number of paragraphs in Runs, passed on with the records when they are inserted.
    int32_t Paragraphs = 0;
    // Offset in Runs at which the closing mark of the new field is spliced in; -1 until ReadCopy
    // has filled it.
    int32_t End = -1;
};

// False when the source field has no range or its range cannot be read. The caller must then drop
// out before it starts an operation.
bool ReadCopy(TDoc& doc, TField* source, TCopiedText& out) {
    TDocRange range;
    return doc.GetFieldRange(source, range) &&
           doc.ReadRangeAsHeldRuns(range, out.Runs, out.Held, out.Paragraphs, out.End);
}

// A new header/footer text at the start of the headers-and-footers story: blank, or the copy.
TField* InsertHeaderFooterText(TDoc& doc, int32_t slot, TCopiedText* copy) {
    auto holder = std::make_unique<TField>(fkHeaderFooter, 0, &doc);
    // The plain pointer is taken before the holder is moved into the held fields, since it is
    // needed later to find the field's range and as the result.
    TField* field = holder.get();
    const int32_t handle = static_cast<int32_t>(field->Handle());
    TMemory runs;
    THeldObjects blankHeld;
    // The new field joins the objects that came with the copy, so the text and what it refers to
    // are inserted together. The copy's held list is changed by this, so one TCopiedText serves
    // for one insertion.
    THeldObjects& held = copy ? copy->Held : blankHeld;
    int32_t paragraphs = 1;
    if (copy) {
        AppendControlRecord(runs, ccMarkStart, handle);
        // The closing mark must stand inside the last paragraph, before its end. The copy is
        // therefore written in two pieces: the bytes up to End, the mark, then the rest. With 120
        // bytes and End at 110, the mark goes in after byte 110 and the last 10 bytes follow it.
        // The blank branch keeps the same order.
        runs.Append(copy->Runs.Bytes(), copy->End);
        AppendControlRecord(runs, ccMarkEnd, handle);
        runs.Append(copy->Runs.Bytes() + copy->End, copy->Runs.Size - copy->End);
        paragraphs = copy->Paragraphs;
    } else {
        AppendControlRecord(runs, ccMarkStart, handle);
        AppendControlRecord(runs, ccSpecialChar, scParagraphMark);
        AppendControlRecord(runs, ccMarkEnd, handle);
        runs.AppendByte(HELD_PARAGRAPH_END);
    }
    held.Fields.emplace_back(-1, std::move(holder));
    doc.InsertAtHeaderFooterStoryStart(runs, paragraphs, held);
    // Without a style sheet the index is -1 and the text keeps the format it was inserted with.
    // The style can be applied only after the insertion, because the field has no range in the
    // document before that.
    const int32_t style =
        doc.Styles ? doc.Styles->IndexOfBuiltIn(IsFooter(slot) ? kFooterStyle : kHeaderStyle) : -1;
    TDocRange range;
    if (style >= 0 && doc.GetFieldRange(field, range)) doc.ApplyStyle(nullptr, &range, style, true);
    return field;
}

// The nearest earlier section's text of the slot; nullptr when no earlier section has one.
TField* EarlierText(TDoc& doc, int32_t index, int32_t slot) {
    // Walks back from the section just before index, so section 0 gives nullptr. It reads
    // SectionsByPosition directly and relies on the caller having refreshed it through SectionAt.
    for (int32_t i = index - 1; i >= 0; --i)
        if (TField* f = doc.SectionsByPosition[static_cast<size_t>(i)]
                            ->HeaderFooter[static_cast<size_t>(slot)])
            return f;
    return nullptr;
}

// The text is a single empty paragraph.
bool IsBlankText(TDoc& doc, const TField* text) {
    TDocRange range;
    // A field without a range counts as blank. A text of two or more paragraphs does not, even
    // when all of them are empty, and a count of 1 is the paragraph mark alone.
    if (!doc.GetFieldRange(text, range)) return true;
    if (range.Start.Par != range.End.Par) return false;
    const TPar* p = doc.GetParagraph(range.Start.Par);
    return !p || p->CharCount() <= 1;
}

// The callbacks may be left empty by whoever shows the page, and calling an empty std::function
// would throw, so this helper and the two below test first.
void Focus(const TSectionPageActions& actions) {
    if (actions.FocusDocument) actions.FocusDocument();
}

void Update(const TSectionPageActions& actions) {
    if (actions.RequestUpdate) actions.RequestUpdate();
}

void Run(const TSectionPageActions& actions, int32_t command) {
    if (actions.RunCommand) actions.RunCommand(command);
}

// Stores a handle rather than the pointer, so that SectionIndexOf can tell later whether the
// section still exists. A null section clears the highlight, and the page then follows the caret.
void Highlight(TDoc& doc, const TSection* section) {
    doc.PanelItems.Section = section ? section->Handle() : NO_HANDLE;
}

// The caret on a character of the text, scrolled into view, the selection cleared.
void PutCaret(TDoc& doc, int32_t paragraph, int32_t offset) {
    // Callers pass CharCount() - 1 to reach the last character, which is -1 for a paragraph
    // without characters; the lower bound turns that into 0.
    doc.SetCaret(paragraph, std::max(0, offset), 0, TDoc::cpClearSelection);
    doc.ScrollToCaret(1);
    doc.Repaint();
}

// Asks, for a first-page or an even-page text, to switch on what makes such pages; false
// when the user said No.
bool EnsurePagesOfSlot(TDoc& doc, int32_t index, int32_t slot) {
    TSection* s = SectionAt(doc, index);
    if (!s) return false;
    // First-page and even-page slots exclude each other, so at most one question is asked.
    // Odd-page slots need no switch and go straight to true.
    if ((slot == hfFirstHeader || slot == hfFirstFooter) && !s->PageSetup.DifferentFirstPage()) {
        const std::string text = Fill(
            "You need to activate \"Different header and footer on the first page of Section "
            "%d\" before a First Page %s can be created.\r\rWould you like Velmoran to activate "
            "this option for you?",
            {std::to_string(index + 1), KindWord(slot)});
        if (ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return false;
        FlipSectionSwitch(doc, index, slDifferentFirstPage);
    }
    if ((slot == hfEvenHeader || slot == hfEvenFooter) && !s->PageSetup.DifferentOddEven()) {
        const std::string text =
            "You need to activate \"All the document sections have different headers/footers "
            "on odd and even pages\" before specific headers or footers can be created for "
            "odd or even pages.\r\rWould you like Velmoran to activate this option for you?";
        if (ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return false;
        FlipSectionSwitch(doc, index, slDifferentOddEven);
    }
    return true;
}

// The whole document in a scratch copy whose last section shows the section's texts.
void PreviewHeaderFooter(TDoc& doc, int32_t index) {
    TSection* s = SectionAt(doc, index);
    if (!s) return;
    TMemory rtf;
    TDocSavingOptions save;
    save.ToMemory = true;
    save.Memory = &rtf;
    save.Range = doc.GetWholeDocumentRange();
    save.Format = 0;
    // The properties are put back after saving, so that making a preview leaves no trace of the
    // save in the user's document.
    const TDocProps props = doc.Props;
    const int32_t saved = doc.Save(save);
    doc.Props = props;
    TDoc scratch(true);
    scratch.PushFlagOn(flNoQuestions);
    TDocOpeningOptions open;
    open.Source = 1;
    open.Format = dfRTF;
    // Data points into rtf without owning the bytes, so rtf has to stay alive and unchanged until
    // Load has returned.
    open.Data = {rtf.Bytes(), static_cast<size_t>(rtf.Size)};
    if (saved != 0 || !scratch.Load(open)) {
        ShowErrorMessage("The preview of this document could not be made.");
        return;
    }
    // The section list of the scratch copy must be built before its last section is looked up, and
    // the format must be in place before paginating, or the pages would be laid out without the
    // texts to show.
    scratch.UpdateSectionRanges();
    if (!scratch.SectionsByPosition.empty()) scratch.SectionsByPosition.back()->AssignFormat(*s);
    scratch.PaginateAll();
    PanelServices().PreviewSectionDocument(scratch);
}

// Handles the four actions of a header or footer link. Deleting ends early. The others make sure
// there is a text, look for a page that shows it, and open it for editing there; without such a
// page the user gets a message or a preview instead.
void HeaderFooterLink(TDoc& doc, int32_t index, int32_t slot, int32_t action,
                      const TSectionPageActions& actions) {
    TSection* s = SectionAt(doc, index);
    if (!s) return;
    // Header and footer editing below works on pages, so the view is set to mode 0 before anything
    // else.
    if (doc.ViewMode != 0) doc.SetViewMode(0);
    TField* current = s->HeaderFooter[static_cast<size_t>(slot)];
    if (action == hfaDelete) {
        DeleteSectionHeaderFooter(doc, index, slot);
        Highlight(doc, SectionAt(doc, index));
        Update(actions);
        Focus(actions);
        return;
    }
    // Two serials are kept: this one from before the question, and a later one from just before
    // the text is made. The first marks where the joined undo step begins, the second tells
    // whether creating the text added an operation.
    const uint32_t asked = doc.GetLastOperationSerial();
    if (action == hfaCreate && !EnsurePagesOfSlot(doc, index, slot)) return;
    // Switching on first or even pages runs an operation, so the section and its slot are read
    // again instead of trusting the values from before the question.
    s = SectionAt(doc, index);
    if (!s) return;
    current = s->HeaderFooter[static_cast<size_t>(slot)];
    // Viewing the text that is being edited already works as a toggle: it closes the editing and
    // stops.
    if (action == hfaView && current && doc.EditedHeaderFooter == current) {
        LeaveHeaderFooterEditing(doc);
        Update(actions);
        return;
    }
    LeaveHeaderFooterEditing(doc);
    const uint32_t before = doc.GetLastOperationSerial();
    TField* text = current;
    // A slot that has been filled since the description was written is not created twice; the
    // existing text is opened instead.
    if ((action == hfaCreate || action == hfaCreateOwn) && !current) {
        text = CreateSectionHeaderFooter(doc, index, slot, action == hfaCreateOwn);
        if (!text) return;
    }
    if (!text) return;
    const int32_t page = FindHeaderFooterPage(doc, index, text, actions.Cancelled);
    // The search may have paginated and run the cancel callback, so the section is fetched again
    // before it is highlighted.
    s = SectionAt(doc, index);
    Highlight(doc, s);
    if (page >= 0) {
        // The switch the question turned on and the new text are one step for the user.
        if (doc.GetLastOperationSerial() != asked) JoinOperationsSince(doc, asked);
        // White space between pages has to be shown for a header or footer to be visible, so the
        // command runs only while the hide flag is set; running it otherwise would flip the
        // setting the wrong way.
        if (Options().View.ViewFlags & kHideWhiteSpaceFlag) Run(actions, kShowWhiteSpaceCommand);
        const TPage* shown = doc.Pages[static_cast<size_t>(page)];
        // The text lies in either the footer or the header of the found page; FindHeaderFooterPage
        // accepts no other match, so what is not the footer must be the header.
        const TBox* box = shown->FooterObject == text ? shown->FooterBox : shown->HeaderBox;
        doc.ToggleHeaderFooterMode(box, page);
        Update(actions);
        Focus(actions);
        return;
    }
    // The search was cancelled, so it is not known whether a page shows the text. Neither of the
    // messages about missing pages would be justified.
    if (page == -2) {
        Update(actions);
        return;
    }
    const std::string word = KindWord(slot);
    const std::string n = std::to_string(index + 1);
    if (action == hfaCreate) {
        // A text no page would show leaves no trace, not even in the redo list.
        if (doc.GetLastOperationSerial() != before) {
            doc.Undo(true);
            doc.ClearRedoHistory();
        }
        Update(actions);
        std::string capital = word;
        // Turns the ASCII lower-case initial into a capital: 'h' is 104, and 104 - 32 = 72 is 'H'.
        // This holds because KindWord returns just "header" or "footer".
        capital[0] = static_cast<char>(capital[0] - 32);
        ShowInfoMessage(Fill("This %s cannot be created because currently no page of the "
                             "required type belongs to Section %d.\rPlease create the required "
                             "page type for Section %d, and try again.",
                             {capital, n, n}));
        return;
    }
    if (action == hfaView) {
        const std::string text1 =
            Fill("Currently, none of the document pages use this %s. Accordingly, it cannot be "
                 "viewed or edited in the document window.\r\rTo view or edit this %s in the "
                 "document window, please create the appropriate pages for Section %d, and try "
                 "again. You might also need to adjust the settings at the bottom of the \"Section "
                 "properties\" box.",
                 {word, word, n});
        // A blank text has nothing to preview, so the message stands alone. Otherwise the preview
        // opens at once when the previous section's BreakType() is 0, and after a question in the
        // remaining cases.
        if (IsBlankText(doc, text)) {
            ShowInfoMessage(text1);
        } else if (index > 0 && SectionAt(doc, index - 1) &&
                   SectionAt(doc, index - 1)->BreakType() == 0) {
            PreviewHeaderFooter(doc, index);
        } else {
            const std::string question =
                text1 + Fill("\r\rWould you like to preview the contents of this %s in a "
                             "separate window?",
                             {word});
            if (ShowOptionalMessage(question, mtConfirmation, kPreviewQuestion) == mrYes)
                PreviewHeaderFooter(doc, index);
        }
    }
    Update(actions);
}

} // namespace
} // namespace section_page

using namespace section_page;

// Two stamps are equal when nothing the page is drawn from has changed. Positions are compared by
// paragraph and offset alone, and the sizes of the selections are checked first so that the loop
// can index both lists.
bool TSectionPageStamp::operator==(const TSectionPageStamp& other) const {
    if (Document != other.Document || Change != other.Change || Caret.Par != other.Caret.Par ||
        Caret.Offset != other.Caret.Offset || EditedHeaderFooter != other.EditedHeaderFooter ||
        EditedPage != other.EditedPage || Highlighted != other.Highlighted ||
        OpenGroups != other.OpenGroups || VisibleRows != other.VisibleRows ||
        Selection.size() != other.Selection.size())
        return false;
    for (size_t i = 0; i < Selection.size(); ++i) {
        const TDocRange &a = Selection[i], &b = other.Selection[i];
        if (a.Start.Par != b.Start.Par || a.Start.Offset != b.Start.Offset ||
            a.End.Par != b.End.Par || a.End.Offset != b.End.Offset)
            return false;
    }
    return true;
}

// A value that affects the page's look must be recorded here and compared in operator== as well;
// if either is left out, the page can keep showing old content.
TSectionPageStamp SectionPageStamp(const TDoc& doc, uint8_t openGroups, int32_t visibleRows) {
    TSectionPageStamp stamp;
    stamp.Document = doc.Serial;
    stamp.Change = doc.ChangeCounter;
    stamp.Caret = doc.Caret;
    // The ranges are recorded just when there is a selection, so an empty list stands for none and
    // a stale fragment does not make two stamps differ.
    if (doc.HasSelection())
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            stamp.Selection.push_back(doc.Selection->GetItem(i));
    stamp.EditedHeaderFooter = doc.EditedHeaderFooter;
    stamp.EditedPage = doc.EditedPage;
    stamp.Highlighted = doc.PanelItems.Section;
    stamp.OpenGroups = openGroups;
    stamp.VisibleRows = visibleRows;
    return stamp;
}

// The ranges are refreshed on each call, because an edit since the last one may have added,
// removed or moved sections. An index outside the list gives nullptr, which lets callers pass
// index - 1 or index + 1 unchecked.
TSection* SectionAt(TDoc& doc, int32_t index) {
    doc.UpdateSectionRanges();
    if (index < 0 || index >= static_cast<int32_t>(doc.SectionsByPosition.size())) return nullptr;
    return doc.SectionsByPosition[static_cast<size_t>(index)];
}

TDocRange SectionRange(TDoc& doc, const TSection& section) {
    const TPar* last = doc.GetParagraph(section.LastParagraph);
    // The end offset is the full character count, one past the last character, so the range takes
    // in the final paragraph's mark or break.
    return {{section.FirstParagraph, 0, 0, 0},
            {section.LastParagraph, last ? last->CharCount() : 0, 0, 0}};
}

// Gives the section the user is working in, or -1 when that is not exactly one. While a header or
// footer is edited, the edited page decides; otherwise the selection does, and without one the
// caret. A selection reaching over two sections therefore highlights none.
int32_t CursorSectionIndex(TDoc& doc) {
    doc.UpdateSectionRanges();
    std::vector<TSection*> touched;
    if (doc.EditedHeaderFooter) {
        if (TSection* s = doc.FindSectionOfPage(doc.EditedPage)) touched.push_back(s);
    } else if (doc.HasSelection()) {
        touched = doc.GetSectionsOfFragment(*doc.Selection);
    } else if (TSection* s = doc.GetSectionOfParagraph(doc.ClampPosition(doc.Caret).Par)) {
        touched.push_back(s);
    }
    if (touched.size() != 1) return -1;
    const std::vector<TSection*>& list = doc.SectionsByPosition;
    const auto at = std::find(list.begin(), list.end(), touched.front());
    return at == list.end() ? -1 : static_cast<int32_t>(at - list.begin());
}

TSectionPagePlan PlanSectionsPage(TDoc& doc, TSectionPageState& state,
                                  const TSectionListShown& shown, int32_t visibleRows,
                                  uint8_t openGroups) {
    TSectionPagePlan plan;
    doc.UpdateSectionRanges();
    for (const TSection* s : doc.SectionsByPosition)
        plan.Items.push_back(s->Handle());
    const int32_t count = static_cast<int32_t>(plan.Items.size());
    // A section the user highlighted wins over the caret. The caret is consulted only when the
    // stored handle no longer names a section of this document, or none was stored.
    int32_t h = SectionIndexOf(doc, doc.PanelItems.Section);
    if (h < 0) {
        h = CursorSectionIndex(doc);
        if (h >= 0) {
            // The list scrolls by the least amount that brings the caret's section into view. With
            // 5 visible rows and TopIndex 0, section index 7 gives 7 - 5 + 1 = 3, so rows 3 to 7
            // show. A section highlighted by a click does not scroll the list.
            if (h < state.TopIndex)
                state.TopIndex = h;
            else if (visibleRows > 0 && h >= state.TopIndex + visibleRows)
                state.TopIndex = h - visibleRows + 1;
        }
    }
    // Sections may have gone since the last plan, so the stored position is brought back into the
    // list; with no sections it becomes 0.
    state.TopIndex = std::clamp(state.TopIndex, 0, std::max(0, count - 1));
    plan.Highlighted = h;
    plan.TopIndex = state.TopIndex;
    // The list is refilled only when its items, selection or scroll position differ from what is
    // on screen.
    plan.Refill =
        shown.Items != plan.Items || shown.Selected != h || shown.TopIndex != state.TopIndex;
    if (h < 0 || !BuildSectionDescription(plan.Text, doc, h, openGroups))
        plan.Text = kNoSectionText;
    return plan;
}

std::string SectionLinkHint(int32_t id) {
    switch (id) {
    case slBreakBefore:
    case slBreakAfter:
        return "Click to change break type";
    case slColumns:
        return "Click to change column settings of highlighted section";
    case slPaper:
        return "Click to change paper format of highlighted section";
    case slMargins:
        return "Click to change page margins of highlighted section";
    case slPageNumbering:
        return "Click to change page numbering options of highlighted section";
    case slFootnoteOptions:
    case slEndnoteOptions:
        return "Click to change the footnote/endnote options";
    default:
        break;
    }
    if (id >= slHeaderFooterFirst && id < slHeaderFooterFirst + 4 * HEADER_FOOTER_SLOTS) {
        static constexpr const char* kPatterns[4] = {
            "Click to create %s for highlighted section", "Click to view %s",
            "Click to create own %s for highlighted section", "Click to delete %s"};
        // Undoes the packing of 4 × slot + action. Id 22 gives n = 6, so the action is 6 % 4 = 2,
        // create own, and the slot is 6 / 4 = 1. The patterns must stay in the order of
        // THeaderFooterAction.
        const int32_t n = id - slHeaderFooterFirst;
        return Fill(kPatterns[n % 4], {KindWord(n / 4)});
    }
    // Must come after the cases above, since section ids begin just past the last fixed one: 45 is
    // Section 2. The number is not checked against the document here; RunSectionLink does that on
    // the click.
    if (id > slSectionBase)
        return "Click to highlight Section " + std::to_string(id - slSectionBase);
    return {};
}

bool SectionLinkSwitchesInPlace(int32_t id) {
    // The literals follow TSectionLinkId: 0 to 5 are the group headings, 11 to 14 run from
    // slMirrorMargins to slEndnoteSeparators. An id added within or moved out of those runs has to
    // be matched here.
    return (id >= 0 && id <= 5) || (id >= 11 && id <= 14) || id == slDifferentFirstPage ||
           id == slDifferentOddEven;
}

void LeaveHeaderFooterEditing(TDoc& doc) {
    // Does nothing when no header or footer is being edited, so callers can use it without a test.
    // They call it before moving the caret or changing sections, since both concern the main text.
    if (doc.EditedHeaderFooter) doc.ToggleHeaderFooterMode(nullptr, -1);
}

bool ApplySectionPageSetup(TDoc& doc, int32_t index, const TPageSetup& setup) {
    TSection* s = SectionAt(doc, index);
    if (!s) return false;
    const TDocRange range = SectionRange(doc, *s);
    return RunOwnOperation(doc, kFormatSectionsName, [&] { doc.ChangePageSettings(setup, range); });
}

// Maps the link to the number of a flag byte in the page setup, inverts that byte in a copy and
// applies the copy as one undoable change. Links that are not among the four switches give false
// and change nothing.
bool FlipSectionSwitch(TDoc& doc, int32_t index, int32_t link) {
    TSection* s = SectionAt(doc, index);
    if (!s) return false;
    int byte = -1;
    switch (link) {
    case slMirrorMargins:
        byte = 0;
        break;
    case slDifferentOddEven:
        byte = 1;
        break;
    case slDifferentFirstPage:
        byte = 2;
        break;
    case slSuppressEndnotes:
        byte = 3;
        break;
    default:
        return false;
    }
    TPageSetup setup = s->PageSetup;
    setup.SetFlagByte(byte, !setup.FlagByte(byte));
    return ApplySectionPageSetup(doc, index, setup);
}

bool FlipNoteSeparator(TDoc& doc, int32_t link) {
    if (link != slFootnoteSeparators && link != slEndnoteSeparators) return false;
    const uint8_t separators =
        static_cast<uint8_t>(doc.NoteSeparators ^ (link == slFootnoteSeparators ? 1 : 2));
    return doc.Perform(otSetNoteSeparator, {&separators}) == TPerformResult::Done;
}

bool DeleteSectionHeaderFooter(TDoc& doc, int32_t index, int32_t slot) {
    TSection* s = SectionAt(doc, index);
    if (!s || slot < 0 || slot >= HEADER_FOOTER_SLOTS) return false;
    TField* text = s->HeaderFooter[static_cast<size_t>(slot)];
    if (!text) return false;
    // Editing must end before the text is removed, or the document would still hold the deleted
    // text as the one being edited.
    LeaveHeaderFooterEditing(doc);
    const TKeptSelection kept(doc);
    return RunOwnOperation(doc, kFormatSectionsName, [&] {
        // The section lets go of the text first and the paragraphs are deleted afterwards, so that
        // it does not refer to a text that is gone.
        std::array<TField*, HEADER_FOOTER_SLOTS> slots = s->HeaderFooter;
        slots[static_cast<size_t>(slot)] = nullptr;
        doc.SetSectionHeaders(s, slots);
        TDocRange range;
        if (doc.GetFieldRange(text, range))
            doc.DeleteText(nullptr, {range.Start.Par, 0, 0, 0}, {range.End.Par + 1, 0, 0, 0},
                           TDoc::DeleteEndAsGiven);
        doc.RequestRelayout(0);
        kept.Restore(doc);
    });
}

TField* CreateSectionHeaderFooter(TDoc& doc, int32_t index, int32_t slot, bool own) {
    TSection* s = SectionAt(doc, index);
    if (!s || slot < 0 || slot >= HEADER_FOOTER_SLOTS) return nullptr;
    // A filled slot is refused rather than replaced, which would leave its old text in the story
    // with no section pointing to it.
    if (s->HeaderFooter[static_cast<size_t>(slot)]) return nullptr;
    TCopiedText copy;
    // The copy is read before the operation begins, so a failure here leaves the document and its
    // undo list as they were.
    if (own) {
        TField* source = EarlierText(doc, index, slot);
        if (source && !ReadCopy(doc, source, copy)) {
            ShowErrorMessage("The text of the earlier section could not be copied. Nothing "
                             "was changed.");
            return nullptr;
        }
        if (!source) own = false; // nothing earlier: a blank text, as "Create" makes
    }
    const TKeptSelection kept(doc);
    TField* made = nullptr;
    RunOwnOperation(doc, kFormatSectionsName, [&] {
        doc.EnsureHeaderFooterStyles();
        // The slots are copied whole because SetSectionHeaders takes the complete set; the other
        // slots pass through unchanged.
        std::array<TField*, HEADER_FOOTER_SLOTS> slots = s->HeaderFooter;
        made = InsertHeaderFooterText(doc, slot, own ? &copy : nullptr);
        slots[static_cast<size_t>(slot)] = made;
        doc.SetSectionHeaders(s, slots);
        doc.UpdateSectionRanges();
        // The first section is given a blank text for every slot it lacks, so that EarlierText
        // finds one for any later section. When index is 0 this is the same section, so its slots
        // must be read after the new text was set; otherwise that slot would be filled a second
        // time.
        TSection* first = SectionAt(doc, 0);
        if (first) {
            std::array<TField*, HEADER_FOOTER_SLOTS> firstSlots = first->HeaderFooter;
            bool filled = false;
            for (int32_t k = 0; k < HEADER_FOOTER_SLOTS; ++k)
                if (!firstSlots[static_cast<size_t>(k)]) {
                    firstSlots[static_cast<size_t>(k)] = InsertHeaderFooterText(doc, k, nullptr);
                    filled = true;
                }
            if (filled) doc.SetSectionHeaders(first, firstSlots);
        }
        doc.RequestRelayout(0);
        kept.Restore(doc);
    });
    return made;
}

// Returns the index of the first page whose header or footer is the given text, -1 when none was
// found, or -2 when the user cancelled. The document may be paginated further by this, but just as
// far as the search needs.
int32_t FindHeaderFooterPage(TDoc& doc, int32_t index, const TField* text,
                             const std::function<bool()>& cancelled) {
    TSection* s = SectionAt(doc, index);
    if (!s || !text) return -1;
    const int32_t lastParagraph = s->LastParagraph;
    TEditorHost& host = EditorHost();
    // A progress display that is running already belongs to someone else, so it is neither
    // restarted, moved nor ended here.
    const bool progress = !host.ProgressRunning();
    if (progress) host.BeginProgress(100, "Paginating... Press Esc to cancel.");
    int32_t found = -1;
    // Pages are built a few at a time, only until they pass the section's last paragraph.
    size_t checked = 0;
    // A pending relayout is started first, so that the search does not match pages left from
    // before the change.
    if (doc.Pagination.RelayoutPending) doc.Paginate(0, 0);
    for (;;) {
        for (; checked < doc.Pages.size(); ++checked) {
            const TPage* page = doc.Pages[checked];
            if (page->HeaderObject == text || page->FooterObject == text) {
                found = static_cast<int32_t>(checked);
                break;
            }
        }
        if (found >= 0 || doc.Pagination.Complete) break;
        // Stop once the section's last paragraph lies on a page already built.
        if (!doc.Pages.empty()) {
            const TSection* beyond = doc.FindSectionOfPage(doc.Pages.back()->PageIndex);
            // If the section ends at paragraph 40 and the last page built belongs to a section
            // starting at 41, the pages that follow cannot belong to this one.
            if (beyond && beyond->FirstParagraph > lastParagraph) break;
        }
        if (cancelled && cancelled()) {
            found = -2;
            break;
        }
        const int32_t from = static_cast<int32_t>(doc.Pages.size());
        // Asks for the next few pages: with 8 built the call is Paginate(8, 12). If that adds none
        // and pagination is still incomplete, the test below ends the loop, which would otherwise
        // run forever.
        doc.Paginate(from, from + 4);
        if (static_cast<int32_t>(doc.Pages.size()) <= from && !doc.Pagination.Complete) break;
        // The page count itself serves as the progress value, capped at 99 since the total is not
        // known yet.
        if (progress) host.SetProgress(std::min(99, static_cast<int32_t>(doc.Pages.size())));
    }
    if (progress) host.EndProgress();
    return found;
}

void GoToSection(TDoc& doc, int32_t index, bool keepInside) {
    TSection* s = SectionAt(doc, index);
    if (!s) return;
    LeaveHeaderFooterEditing(doc);
    const int32_t caret = doc.ClampPosition(doc.Caret).Par;
    // With keepInside a caret already in the section stays where the user left it. A selection
    // does not qualify, since it may reach into other sections and the commands that follow would
    // act on those too.
    if (keepInside && caret >= s->FirstParagraph && caret <= s->LastParagraph &&
        !doc.HasSelection())
        return;
    PutCaret(doc, s->FirstParagraph, 0);
}

void SelectSection(TDoc& doc, int32_t index) {
    TSection* s = SectionAt(doc, index);
    if (!s) return;
    LeaveHeaderFooterEditing(doc);
    const TDocRange range = SectionRange(doc, *s);
    // The selection covers the section including its last mark, while the caret and the anchor go
    // to its start.
    doc.Selection->SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    doc.Caret = doc.ClampPosition(range.Start);
    doc.LocatePosition(doc.Caret, false);
    doc.SelectionAnchor = doc.Caret;
    doc.UpdateSelectionFormat();
    doc.Repaint();
}

bool MergeSection(TDoc& doc, int32_t index, bool withPrevious) {
    TSection* s = SectionAt(doc, index);
    // For the first section with withPrevious, or the last one without it, the neighbour's index
    // is out of the list, SectionAt gives nullptr and nothing is merged.
    TSection* other = SectionAt(doc, withPrevious ? index - 1 : index + 1);
    if (!s || !other) return false;
    LeaveHeaderFooterEditing(doc);
    // The highlighted section is merged away into its neighbour.
    return doc.Perform(otMergeSections, {s, other}) == TPerformResult::Done;
}

bool DeleteSectionAt(TDoc& doc, int32_t index) {
    TSection* s = SectionAt(doc, index);
    if (!s) return false;
    const int32_t count = static_cast<int32_t>(doc.SectionsByPosition.size());
    // The document keeps at least one section.
    if (count < 2) return false;
    LeaveHeaderFooterEditing(doc);
    TDocRange range = SectionRange(doc, *s);
    const bool last = index == count - 1;
    TSection* previous = SectionAt(doc, index - 1);
    return RunOwnOperation(doc, unDeleteText, [&] {
        if (last && previous) {
            // The text before keeps a paragraph of its own at the end.
            const TPar* before = doc.GetParagraph(range.Start.Par - 1);
            // The offset just before the paragraph's last character, so that the Enter typed there
            // leaves the text in its own paragraph and moves the break to a new one. If the
            // section starts at paragraph 10, paragraph 9 keeps the text and 10 now holds the
            // break.
            const int32_t end = before ? before->CharCount() - 1 : 0;
            doc.SetCaret(range.Start.Par - 1, std::max(0, end), 0, TDoc::cpClearSelection);
            doc.ComputeInsertionFormat(doc.Caret, false);
            TMemory enter;
            enter.AppendByte(13);
            doc.TypeText(enter, 0);
            // The range now starts at the paragraph that holds only the break.
            range.End.Par += 1;
            const TPar* lastPar = doc.GetParagraph(range.End.Par);
            range.End.Offset = lastPar ? lastPar->CharCount() : 0;
            // The break that goes is the previous section's: the section object that stays
            // last is the deleted one's own and keeps its page settings and format, so no
            // exchange of formats is needed.
        }
        doc.DeleteText(nullptr, range.Start, range.End, 0);
        // The caret and selection the deletion left are handed to the post actions, unlike the
        // header and footer operations, which bring back the earlier ones.
        TPostActions& post = doc.GetPostActions();
        post.Caret = doc.Caret;
        post.Selection->Assign(*doc.Selection);
    });
}

void EditSectionNotes(TDoc& doc, int32_t index, int32_t kind, const TSectionPageActions& actions) {
    TSection* s = SectionAt(doc, index);
    if (!s) return;
    // The dialog works on copies, so closing it with a result other than 2 leaves the section's
    // settings untouched.
    TNoteSettings footnotes = s->Footnotes, endnotes = s->Endnotes;
    TCharFormat references[2] = {doc.NoteReferenceFormats[0], doc.NoteReferenceFormats[1]};
    if (PanelServices().EditSectionNoteSettings(doc, kind, footnotes, endnotes, references) != 2)
        return;
    s = SectionAt(doc, index);
    if (!s) return;
    const int32_t caret = doc.ClampPosition(doc.Caret).Par;
    // The settings are applied to asThisSection with no section named, so the caret has to lie in
    // the highlighted one, without a selection, before the call.
    if (doc.HasSelection() || caret < s->FirstParagraph || caret > s->LastParagraph)
        PutCaret(doc, s->FirstParagraph, 0);
    TSectionSettings settings;
    settings.Kind = TSectionSettings::NoteSettingsKind;
    settings.Footnotes = footnotes;
    settings.Endnotes = endnotes;
    settings.ReferenceFormats[0] = references[0];
    settings.ReferenceFormats[1] = references[1];
    doc.ApplySectionSettingsToScope(asThisSection, nullptr, settings);
    doc.Repaint();
    Update(actions);
    Focus(actions);
}

// Carries out one click: index is the highlighted section and id the link, with x and y used just
// for the break menu. Groups and section links come first because they need no highlighted
// section. Cases that break share the repaint, update and focus at the end, while those that
// return have done their own.
void RunSectionLink(TDoc& doc, int32_t index, int32_t id, int32_t x, int32_t y,
                    const TSectionPageActions& actions) {
    doc.UpdateSectionRanges();
    const int32_t count = static_cast<int32_t>(doc.SectionsByPosition.size());
    const TSectionLink link = DecodeSectionLink(id, count);
    using K = TSectionLinkKind;
    if (link.Kind == K::None) return;
    if (link.Kind == K::Group) {
        // Flips the bit of one group: group 3 flips 1 << 3 = 8 and leaves the others as they are.
        // The choice is kept in the options, not in the document.
        Options().Internal.SectMan_PropCategories ^= static_cast<uint8_t>(1u << link.Group);
        Update(actions);
        return;
    }
    if (link.Kind == K::Section) {
        Highlight(doc, SectionAt(doc, link.Section));
        Update(actions);
        return;
    }
    TSection* s = SectionAt(doc, index);
    // A link of a description whose section is gone only refreshes the page.
    if (!s) {
        Update(actions);
        return;
    }
    switch (link.Kind) {
    case K::BreakBefore:
    case K::BreakAfter: {
        LeaveHeaderFooterEditing(doc);
        if (link.Kind == K::BreakBefore) {
            // The first section has no break before it and no paragraph to put the caret on, so
            // the menu is not opened.
            if (s->FirstParagraph <= 0) break;
            const TPar* p = doc.GetParagraph(s->FirstParagraph - 1);
            // The break is the last character of the paragraph before the section. The caret is
            // put on it first because the menu call passes only a screen position, not a section
            // or a break.
            PutCaret(doc, s->FirstParagraph - 1, p ? p->CharCount() - 1 : 0);
        } else {
            const TPar* p = doc.GetParagraph(s->LastParagraph);
            PutCaret(doc, s->LastParagraph, p ? p->CharCount() - 1 : 0);
        }
        // The caret may now stand in the previous section, so the highlight is set explicitly;
        // otherwise the page could follow the caret away from the section clicked.
        Highlight(doc, s);
        PanelServices().ShowSectionBreakMenu(x, y);
        break;
    }
    case K::Columns:
        // The column dialog receives the document alone, so the caret must be in the highlighted
        // section before it opens.
        GoToSection(doc, index, true);
        PanelServices().EditSectionColumns(doc);
        break;
    case K::Paper:
    case K::Margins: {
        GoToSection(doc, index, true);
        // Fetched again because GoToSection refreshes the ranges and may move the caret. The
        // dialog edits a copy of the setup, which is applied only when it returns true.
        s = SectionAt(doc, index);
        if (!s) break;
        TPageSetup setup = s->PageSetup;
        const TDocRange range = SectionRange(doc, *s);
        if (PanelServices().EditSectionPageSetup(doc, setup, range, link.Kind == K::Paper ? 1 : 0))
            ApplySectionPageSetup(doc, index, setup);
        break;
    }
    case K::MirrorMargins:
    case K::SuppressEndnotes:
    case K::DifferentFirstPage:
    case K::DifferentOddEven:
        GoToSection(doc, index, true);
        // The raw link id is passed on, since FlipSectionSwitch chooses the flag byte by
        // TSectionLinkId and not by the decoded kind.
        FlipSectionSwitch(doc, index, id);
        break;
    case K::FootnoteSeparators:
    case K::EndnoteSeparators:
        FlipNoteSeparator(doc, id);
        break;
    case K::PageNumbering:
        GoToSection(doc, index, true);
        Run(actions, kPageNumberingCommand);
        break;
    case K::FootnoteOptions:
    case K::EndnoteOptions:
        EditSectionNotes(doc, index, link.Kind == K::FootnoteOptions ? 1 : 2, actions);
        return;
    case K::HeaderFooter:
        HeaderFooterLink(doc, index, link.Slot, link.Action, actions);
        return;
    default:
        return;
    }
    doc.Repaint();
    Update(actions);
    Focus(actions);
}

} // namespace vel
