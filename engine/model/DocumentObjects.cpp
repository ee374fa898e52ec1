// TDoc: construction and destruction, the objects the document owns (pictures, fields,
// lists) and the sensitive operations. Kept apart from Document.cpp because making and
// dropping a document touches every kind of object it owns.

#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/LayoutListener.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

namespace {

int32_t documentCounter = 0;
TDoc* sensitiveDocument = nullptr;
int32_t sensitiveDepth = 0;

} // namespace

TDoc::TDoc(bool hidden) : TDoc(MakeDocLayout(*this), hidden) {}

TDoc::TDoc(TNewLayout layout, bool hidden)
    : LayoutListener(std::move(layout.Listener)), Layout(layout.Layout), Pages(layout.State->Pages),
      SparePages(layout.State->SparePages), PageSections(layout.State->PageSections),
      LineFormats(layout.State->LineFormats), Pagination(layout.State->Pagination),
      Geometry(layout.State->Geometry), Paint(layout.State->Paint),
      CaretState(layout.State->CaretState), ManualHyphenation(layout.State->ManualHyphenation),
      View(layout.State->View), DraftMargin(layout.State->DraftMargin),
      DraftTextWidth(layout.State->DraftTextWidth), ViewSize(layout.State->ViewSize),
      LargestPage(layout.State->LargestPage), ChunkHeight(layout.State->ChunkHeight),
      TableResizeBox(layout.State->TableResizeBox), SpotlightRange(layout.State->SpotlightRange),
      SpotlightRedraw(layout.State->SpotlightRedraw) {
    Flags[flConstructing] = 1;
    Serial = ++documentCounter;
    Selection = TCompoundFragment::Allocate();
    SelectionBase = TCompoundFragment::Allocate();
    LockedSelection = TCompoundFragment::Allocate();
    SelectionParFormat = DefaultParFormat;
    SelectionCharFormat = FormatBefore = FormatAfter = TypingFormat = DefaultCharFormat;
    RangeStartFormat = RangeEndFormat = DefaultCharFormat;
    Styles = std::make_unique<TStyleList>(this);
    FlagStack.reserve(32);
    DocDefaultCharFormat = DefaultCharFormat;
    CreationTime = DocumentTimeNow();
    TPar* first = TPar::Allocate(this);
    first->Format = DefaultParFormat;
    Paragraphs.push_back(first);
    StoryCounts[0] = 1;
    AddSection();
    Flags[flNoWindowYet] = 1;
    SetZoom(100);
    // The document window does not exist below the GUI line: every document made here is
    // hidden until the window subsystem attaches one.
    (void)hidden;
    Flags[flHidden] = 1;
    Flags[flSectionRangesStale] = Flags[flFitColumnWidths] = 1;
    Flags[flFieldIndexDirty] = Flags[flOutlineChanged] = 1;
    Flags[flConstructing] = 0;
}

void TDoc::InitAsNewDocument() {
    // Held on while the document is prepared, so nothing scrolls, re-arranges or repaints.
    constexpr int32_t quiet[] = {flStoreScrollOnly, flNoArrangeControls, flNoRepaint, flNoWindowYet,
                                 flKeepView};
    Props.Author = Props.LastModifiedBy = Utf8ToWide(Options().General.UsrName);
    Props.Created = DocumentTimeNow();
    Props.Modified = Props.Created;
    Flags[flRulersFollow] = Flags[flLayoutFieldsAllowed] = 0;
    for (int32_t f : quiet)
        Flags[f] = 1;
    TPar* first = GetParagraph(0);
    if (first && first->CharCount() == 0) {
        AppendControlRecord(first->RunBuffer, static_cast<uint8_t>(cfSize), 20); // half-points
        AppendControlRecord(first->RunBuffer, ccSpecialChar, scParagraphMark);
        first->RebuildCompanion();
    }
    Flags[flLinesValid] = 0; // the page layout starts again
    if (StyleManager()) StyleManager()->EnsureNormalStyle(*Styles);
    for (int32_t f : {flPrepared, flCaretPlaced, flRulersFollow, flIgnoreSelectionLanguage,
                      flNeverSaved, flCreatedNew})
        Flags[f] = 1;
    for (int32_t f : quiet)
        Flags[f] = 0;
}

TDoc::~TDoc() {
    File.CloseHandle();
    LayoutListener->DocumentDiscarded();
    // Steps that hold deleted text give its pictures back through RemoveObject: the undo
    // list goes while the document's lists still exist, newest first.
    UndoList.ClearNewestFirst();
    for (TPar* p : Paragraphs)
        TPar::Recycle(p);
    Paragraphs.clear();
    Styles.reset();
    Objects.clear();
    Fields.clear();
    Lists.clear();
    Rows.clear();
    RetiredRows.clear();
    SectionsByPosition.clear();
    Sections.clear();
    for (TCompoundFragment* f : {Selection, SelectionBase, LockedSelection, Instances})
        TCompoundFragment::Recycle(f);
    if (sensitiveDocument == this) sensitiveDocument = nullptr;
}

// ---- objects ----

void TDoc::AddObject(std::unique_ptr<TDocObject> object) {
    object->SetOwnerDocument(this);
    TDocObject* added = object.get();
    Objects.push_back(std::move(object));
    // A decoded picture counts against the memory budget as soon as it is decoded; one that
    // tips the total over the budget waits unloaded until it is drawn.
    if (!added->Image.IsUnloaded() && IsPictureMemoryOverBudget()) added->Image.SetUnloaded(true);
}

TField* TDoc::AddField(std::unique_ptr<TField> field) {
    field->SetOwnerDocument(this);
    Fields.push_back(std::move(field));
    FieldIndex.Dirty = true;
    return Fields.back().get();
}

TAutoList* TDoc::AddList(std::unique_ptr<TAutoList> list) {
    list->SetOwnerDocument(this);
    Lists.push_back(std::move(list));
    return Lists.back().get();
}

TDocObject* TDoc::CloneObject(const TDocObject& object) {
    std::unique_ptr<TDocObject> copy = object.Clone(this);
    TDocObject* result = copy.get();
    AddObject(std::move(copy));
    return result;
}

void TDoc::RemoveObject(TDocObject* object) {
    auto it = std::find_if(Objects.begin(), Objects.end(),
                           [&](const auto& o) { return o.get() == object; });
    if (it != Objects.end()) Objects.erase(it);
}

TDocObject* TDoc::FindLeastRecentlyUsedObject(const TDocObject* except) const {
    TDocObject* best = nullptr;
    for (const auto& o : Objects)
        if (o.get() != except && !o->Image.IsUnloaded() && (!best || o->LastUse < best->LastUse))
            best = o.get();
    return best;
}

// ---- sensitive operations ----

void TDoc::BeginSensitiveOperation() {
    sensitiveDocument = this;
    ++sensitiveDepth;
}

void TDoc::EndSensitiveOperation() {
    if (sensitiveDepth > 0) --sensitiveDepth;
}

TDoc* SensitiveDocument() {
    return sensitiveDepth > 0 ? sensitiveDocument : nullptr;
}

int32_t SensitiveOperationDepth() {
    return sensitiveDepth;
}

} // namespace vel
