// TDoc: construction and destruction, the flag stack, stories, files, fields, lists and
// pictures.

#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/LayoutListener.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/Operation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace vel {

namespace {

int32_t documentCounter = 0;
TDoc* sensitiveDocument = nullptr;
int32_t sensitiveDepth = 0;
TIsDocumentOpenFunc isDocumentOpen = nullptr;

} // namespace

double DocumentTimeNow() {
    using namespace std::chrono;
    // Days since 30 December 1899, as the date-time values of documents count.
    double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return 25569.0 + seconds / 86400.0;
}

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
    while (!UndoList.empty())
        UndoList.pop_back();
    for (TPar* p : Paragraphs)
        TPar::Recycle(p);
    Paragraphs.clear();
    Styles.reset();
    Objects.clear();
    Fields.clear();
    Lists.clear();
    Rows.clear();
    SectionsByPosition.clear();
    Sections.clear();
    for (TCompoundFragment* f : {Selection, SelectionBase, LockedSelection, Instances})
        TCompoundFragment::Recycle(f);
    if (sensitiveDocument == this) sensitiveDocument = nullptr;
}

TPar* TDoc::GetParagraph(int32_t index) const {
    return index >= 0 && index < ParagraphCount() ? Paragraphs[static_cast<size_t>(index)]
                                                  : nullptr;
}

TPar* TDoc::InsertParagraph(int32_t index) {
    TPar* p = TPar::Allocate(this);
    p->Format = DefaultParFormat;
    if (index < 0 || index > ParagraphCount()) index = ParagraphCount();
    int32_t story = ParagraphCount() == 0      ? 0
                    : index < ParagraphCount() ? GetStoryOfParagraph(index)
                                               : GetStoryOfParagraph(index - 1);
    Paragraphs.insert(Paragraphs.begin() + index, p);
    ++StoryCounts[story];
    Flags[flSectionRangesStale] = 1;
    FieldIndex.Dirty = true;
    ClearTableCache();
    return p;
}

void TDoc::DeleteParagraph(int32_t index) {
    if (TPar* p = GetParagraph(index)) {
        --StoryCounts[GetStoryOfParagraph(index)];
        Paragraphs.erase(Paragraphs.begin() + index);
        TPar::Recycle(p);
        Flags[flSectionRangesStale] = 1;
        FieldIndex.Dirty = true;
        ClearTableCache();
    }
}

// ---- flags ----

void TDoc::PushFlagOn(int32_t n) {
    if (n < 0 || n >= DOC_FLAG_COUNT) return;
    FlagStack.push_back(Flags[n] * 65536 + n); // the vector doubles its slots when full
    Flags[n] = 1;
}

void TDoc::PushFlagOff(int32_t n) {
    if (n < 0 || n >= DOC_FLAG_COUNT) return;
    FlagStack.push_back(Flags[n] * 65536 + n);
    Flags[n] = 0;
}

void TDoc::PopFlag() {
    if (FlagStack.empty()) return;
    int32_t entry = FlagStack.back();
    FlagStack.pop_back();
    Flags[entry & 0xFFFF] = static_cast<uint8_t>(entry >> 16);
}

void TDoc::PopFlags(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        PopFlag();
}

// ---- stories ----

int32_t TDoc::GetStoryOfParagraph(int32_t index) const {
    int32_t first = 0;
    for (int32_t s = 0; s < 3; ++s) {
        if (index >= first && index < first + StoryCounts[s]) return s;
        first += StoryCounts[s];
    }
    return 3;
}

int32_t TDoc::GetStoryFirstParagraph(int32_t story) const {
    int32_t first = 0;
    for (int32_t s = 0; s < std::clamp(story, 0, 4); ++s)
        first += StoryCounts[s];
    return first;
}

int32_t TDoc::GetStoryLastParagraph(int32_t story) const {
    return GetStoryFirstParagraph(story) + StoryCounts[std::clamp(story, 0, 3)] - 1;
}

TDocRange TDoc::GetMainTextRange() const {
    TDocRange range{};
    range.End.Par = std::max(0, StoryCounts[0] - 1);
    const TPar* last = GetParagraph(range.End.Par);
    range.End.Offset = last ? last->CharCount() : 0;
    return range;
}

TDocRange TDoc::GetWholeDocumentRange() const {
    TDocRange range{};
    range.End.Par = std::max(0, ParagraphCount() - 1);
    const TPar* last = GetParagraph(range.End.Par);
    range.End.Offset = last ? last->CharCount() : 0;
    return range;
}

bool TDoc::IsParagraphDimmed(int32_t index) const {
    if (Flags[flOutput] || PrintPreview) return false;
    bool headerFooter = GetStoryOfParagraph(index) == 3;
    return EditedHeaderFooter ? !headerFooter : headerFooter;
}

// ---- files ----

bool TDoc::IsSaveNeeded() const {
    return Modified || Flags[flNeverSaved] || IsOpenedFromTemplatesFolder();
}

bool TDoc::IsOpenedFromTemplatesFolder() const {
    if (Flags[flNeverSaved] || FileName.empty()) return false;
    const std::filesystem::path folder =
        std::filesystem::path(FileName).lexically_normal().parent_path();
    const std::filesystem::path templates =
        std::filesystem::path(GetTemplatesFolder()).lexically_normal().parent_path();
    return folder == templates;
}

const char* FormatCodeExtension(int32_t formatCode) {
    static const char* const extensions[] = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};
    return formatCode >= 0 && formatCode <= 6 ? extensions[formatCode] : "rtf";
}

int32_t& NewDocumentCounter() {
    return Options().General.NewDoc_Index;
}

void SetIsDocumentOpenFunc(TIsDocumentOpenFunc func) {
    isDocumentOpen = func;
}

std::string TDoc::MakeDefaultFileName() const {
    std::string folder = GetDefaultDocFolder(Options());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    int32_t& counter = NewDocumentCounter();
    if (counter < 1 || counter > 99) counter = 1;
    std::string name;
    for (int32_t attempt = 1;; ++attempt) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", attempt > 100 ? attempt : counter);
        name = folder + "Doc" + digits + "." + FormatCodeExtension(FormatCode);
        counter = counter >= 99 ? 1 : counter + 1;
        if (!isDocumentOpen || !isDocumentOpen(name) || attempt > 1000) break;
    }
    return name;
}

std::string CleanFileNameChars(std::string_view text, bool keepCharacters) {
    std::string out(text);
    for (char& c : out) {
        uint8_t b = static_cast<uint8_t>(c);
        if (b < 32 || (!keepCharacters && FileNameUnsafe[b])) c = ' ';
    }
    size_t a = out.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

std::string TDoc::SuggestFileName(const std::string& defaultName, bool keepCharacters) const {
    std::string sentence;
    for (int32_t i = 0; i < StoryCounts[0] && sentence.empty(); ++i) {
        const TPar* p = GetParagraph(i);
        if (!p || p->CharCount() <= 1) continue;
        TDocRange range;
        GetSentenceRange({i, 0}, range);
        int32_t start = range.Start.Offset, end = range.End.Offset;
        while (start < end && SpacingCodes[p->Companion.Bytes()[start]])
            ++start;
        sentence = GetSpanTextAnsi({{i, start}, end - start});
        break;
    }
    std::string name = CleanFileNameChars(sentence, keepCharacters);
    if (name.empty()) return defaultName;
    if (keepCharacters) return name;
    name = CleanFileNameChars(name.substr(0, 100), false);
    // The sentence's own full stop would stand before the extension's dot.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty()) return defaultName;
    size_t dot = defaultName.rfind('.');
    return dot == std::string::npos ? name : name + defaultName.substr(dot);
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
