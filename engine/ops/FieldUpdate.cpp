// Writing field results into the text: the update run over ranges, the header and footer
// update for one page (applied, never recorded), and the refresh after pagination.

#include "engine/ops/FieldUpdate.h"
#include "core/HookSlots.h"
#include "core/Memory.h"
#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/FieldUpdateInternal.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kWideText = 0x0800; // the text handed to the replacement is UTF-16

bool Overlaps(const TField& f, const TDocRange& r) {
    if (ComparePositions(f.Start, f.End) == 0 || ComparePositions(r.Start, r.End) == 0) {
        // An empty field, or a caret: touching counts.
        const TDocPosition& at = ComparePositions(f.Start, f.End) == 0 ? f.Start : r.Start;
        const TDocRange& around =
            ComparePositions(f.Start, f.End) == 0 ? r : TDocRange{f.Start, f.End};
        return ComparePositions(around.Start, at) <= 0 && ComparePositions(at, around.End) <= 0;
    }
    const TDocPosition& s = ComparePositions(f.Start, r.Start) > 0 ? f.Start : r.Start;
    const TDocPosition& e = ComparePositions(f.End, r.End) < 0 ? f.End : r.End;
    return ComparePositions(s, e) < 0;
}

// A header or footer field is updated per page only when its result is plain text within
// one paragraph: anything more would have to be rebuilt for every page.
bool HasSimpleResult(TDoc& doc, const TField& field) {
    if (field.Start.Par != field.End.Par) return false;
    for (const TField* other : doc.FieldIndex.Fields) {
        // What holds the whole field (the header or footer text itself, a bookmark around
        // it) keeps holding it whatever the result becomes.
        const bool encloses = ComparePositions(other->Start, field.Start) <= 0 &&
                              ComparePositions(other->End, field.End) >= 0;
        if (other != &field && !encloses && ComparePositions(other->Start, field.Start) >= 0 &&
            ComparePositions(other->Start, field.End) < 0)
            return false;
    }
    const TPar* p = doc.GetParagraph(field.Start.Par);
    if (!p) return false;
    const std::string_view text = p->Companion.View();
    for (int32_t i = field.Start.Offset; i < field.End.Offset - 1 && i < p->CharCount(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        if (c < 32 && c != 9) return false; // pictures, objects, breaks
    }
    return true;
}

bool IsPlainAlnum(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool CanReplaceInPlace(std::u16string_view before, std::u16string_view after) {
    if (before.size() != after.size() || before.empty()) return false;
    for (size_t i = 0; i < before.size(); ++i)
        if (!IsPlainAlnum(static_cast<char16_t>(before[i] & 0xFF)) ||
            !IsPlainAlnum(static_cast<char16_t>(after[i] & 0xFF)) || before[i] > 0xFF ||
            after[i] > 0xFF)
            return false;
    return true;
}

bool FormatDiffers(TDoc& doc, const TFieldValue& value) {
    TCharFormat at;
    doc.PushFlagOn(flRawFormats);
    doc.GetParagraphCharFormat(value.Range.Start.Par, value.Range.Start.Offset + 1, at);
    doc.PopFlag();
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (value.Format[w] != UNDEFINED_VALUE && value.Format[w] != at[w]) return true;
    return false;
}

// Results whose field lies inside another queued field's range go: the outer result
// replaces the inner field anyway.
void DropInnerResults(std::vector<TFieldValue>& queue) {
    std::vector<TFieldValue> kept;
    for (size_t i = 0; i < queue.size(); ++i) {
        bool inner = false;
        for (size_t j = 0; j < queue.size() && !inner; ++j) {
            if (i == j) continue;
            const TDocRange& o = queue[j].Range;
            const TDocRange& q = queue[i].Range;
            const bool same =
                ComparePositions(o.Start, q.Start) == 0 && ComparePositions(o.End, q.End) == 0;
            inner = !same && ComparePositions(q.Start, o.Start) >= 0 &&
                    ComparePositions(q.Start, o.End) < 0 && ComparePositions(q.End, o.End) <= 0;
        }
        if (!inner) kept.push_back(std::move(queue[i]));
    }
    queue = std::move(kept);
}

void ShiftCaret(TDocPosition& caret, const TDocRange& before, const TDocRange& after) {
    if (caret.Par != before.End.Par || before.Start.Par != before.End.Par) return;
    if (ComparePositions(caret, before.End) >= 0) {
        caret.Offset += after.End.Offset - before.End.Offset;
    } else if (ComparePositions(caret, before.Start) > 0) {
        caret.Offset = std::min(caret.Offset, after.End.Offset);
    }
}

void ApplyValue(TDoc& doc, TFieldValue& value, TDocPosition& caret) {
    TDocRange range;
    if (!doc.GetFieldRange(value.Field, range)) return; // gone with an earlier result
    if (value.Fast) {
        std::string bytes(value.Text.begin(), value.Text.end());
        auto step = std::make_unique<TFastReplaceTextOperation>(&doc, range.Start.Par,
                                                                range.Start.Offset, bytes);
        step->Redo();
        doc.AddSubOperation(std::move(step));
        return;
    }
    TCharFormat at;
    doc.PushFlagOn(flRawFormats);
    doc.GetParagraphCharFormat(range.Start.Par, range.Start.Offset + 1, at);
    doc.PopFlag();
    bool defined = false;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        if (value.Format[w] == at[w]) value.Format[w] = UNDEFINED_VALUE;
        defined = defined || value.Format[w] != UNDEFINED_VALUE;
    }
    TMemory text;
    text.AppendWideString(value.Text);
    doc.PushFlagOn(flKeepTypingLanguage);
    doc.PushFlagOn(flKeepSpanningField);
    // A hyperlink around exactly this field stays around its new result.
    doc.PushFlagOn(flKeepReplacedHyperlink);
    doc.ReplaceRangeWithText(range.Start, range.End, text, kWideText);
    doc.PopFlags(3);
    TDocRange now;
    if (!doc.GetFieldRange(value.Field, now)) return;
    ShiftCaret(caret, range, now);
    if (defined && ComparePositions(now.Start, now.End) < 0)
        doc.FormatFont(nullptr, &now, value.Format, 0);
}

std::vector<TDocRange> RangesOf(const TCompoundFragment* fragment, const TDocRange* range) {
    std::vector<TDocRange> ranges;
    if (range) {
        ranges.push_back(*range);
    } else if (fragment) {
        for (int32_t i = 0; i < fragment->GetCount(); ++i)
            ranges.push_back(fragment->GetItem(i));
    }
    return ranges;
}

// Evaluates the field and queues its result when it is not what the text shows.
void Evaluate(TDoc& doc, TField& f, TFieldRun& run, std::vector<TFieldValue>& queue) {
    TFieldIndex& index = doc.FieldIndex;
    const bool ownSection = index.CurrentSection == nullptr;
    if (ownSection) index.CurrentSection = doc.GetSectionOf(f.Start.Par);
    TFieldValue value;
    const bool evaluated = EvaluateFieldInRun(doc, f, value, run);
    if (ownSection) index.CurrentSection = nullptr;
    if (!evaluated) return;
    value.Text = value.Text.substr(0, value.Text.find(u'\r'));
    if (value.Text.empty()) value.Text = u"(None)";
    const std::u16string present = doc.GetRangeTextW(value.Range, 0);
    if (present == value.Text && !FormatDiffers(doc, value)) return;
    value.Fast = CanReplaceInPlace(present, value.Text);
    queue.push_back(std::move(value));
}

// Queues the new results of the fields of the types in the ranges, last first; `evaluated`
// receives the fields that were evaluated.
void Collect(TDoc& doc, const std::vector<TDocRange>& ranges, const TFieldTypeSet& types,
             std::vector<TFieldValue>& queue, std::vector<TField*>& evaluated) {
    TFieldRun run;
    std::vector<TField*> met, candidates;
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        doc.CollectFieldsInRange(*r, candidates);
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            TField* f = *it;
            if (f->Kind != fkField || f->Type >= 96 || !types.test(f->Type) || f->IsLocked() ||
                !Overlaps(*f, *r))
                continue;
            if (std::find(met.begin(), met.end(), f) != met.end()) continue;
            met.push_back(f);
            if (doc.GetStoryOfParagraph(f->Start.Par) == 3 && !HasSimpleResult(doc, *f)) continue;
            evaluated.push_back(f);
            Evaluate(doc, *f, run, queue);
        }
    }
}

// The fields of the list still in the text whose results depend on the pages, evaluated
// again, last first.
void CollectAgain(TDoc& doc, const std::vector<TField*>& fields, std::vector<TFieldValue>& queue) {
    TFieldRun run;
    doc.RebuildFieldIndex();
    const std::vector<TField*> live = doc.FieldIndex.Fields;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (IsPageDependentFieldType((*it)->Type) &&
            std::find(fields.begin(), fields.end(), *it) != fields.end())
            Evaluate(doc, **it, run, queue);
}

// Each section with its number of pages, in page order.
std::vector<std::pair<const TSection*, int32_t>> PagesBySection(const TDoc& doc) {
    std::vector<std::pair<const TSection*, int32_t>> counts;
    for (const TPage* page : doc.Pages) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& e) { return e.first == page->Section; });
        if (it == counts.end())
            counts.emplace_back(page->Section, 1);
        else
            ++it->second;
    }
    return counts;
}

} // namespace

void UpdateFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                  const TFieldTypeSet& types) {
    if (doc.Fields.empty()) return;
    bool tempView = false;
    const bool paginated = (types & LayoutDependentFieldTypes()).any() &&
                           !doc.Flag(flRefreshingHeaderFooterFields) &&
                           !doc.Flag(flRestoringFieldResults);
    if (paginated) {
        if (doc.ViewMode != 0) {
            doc.BeginTempViewMode(0);
            tempView = true;
        }
        doc.PaginateAll();
    }
    const std::vector<TDocRange> ranges = RangesOf(fragment, range);
    doc.RebuildFieldIndex();
    std::vector<TFieldValue> queue;
    std::vector<TField*> evaluated;
    Collect(doc, ranges, types, queue, evaluated);
    DropInnerResults(queue);
    TDocPosition caret = doc.Caret;
    const bool changed = !queue.empty();
    for (TFieldValue& value : queue)
        ApplyValue(doc, value, caret);
    // New results move text to other pages (a long table of contents pushes what follows it
    // on): the page numbers and counts are taken again from the new layout until they hold,
    // in at most three passes.
    const bool pageDependent = std::any_of(evaluated.begin(), evaluated.end(), [](TField* f) {
        return IsPageDependentFieldType(f->Type);
    });
    const bool repaginate = paginated && pageDependent;
    for (int pass = 1; pass < 3 && repaginate && !queue.empty(); ++pass) {
        // The pages from the first one the results changed, as the end of the operation would.
        const int32_t from = doc.GetPostActions().FirstPageToLayOut;
        doc.Paginate(from == UNDEFINED_VALUE ? static_cast<int32_t>(doc.Pages.size()) : from,
                     INT32_MAX);
        queue.clear();
        CollectAgain(doc, evaluated, queue);
        DropInnerResults(queue);
        for (TFieldValue& value : queue)
            ApplyValue(doc, value, caret);
    }
    if (changed && !doc.Flag(flRefreshingHeaderFooterFields)) {
        if (const TPar* p = doc.GetParagraph(caret.Par))
            caret.Offset = std::clamp(caret.Offset, 0, std::max(0, p->CharCount() - 1));
        doc.GetPostActions().Caret = caret;
        doc.Caret = caret;
    }
    if (tempView) doc.EndTempViewMode();
}

void UpdateAutomaticFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range) {
    if (doc.Fields.empty()) return;
    doc.PaginateAll();
    TDocRange stories{};
    if (!fragment && !range) {
        doc.GetTextStoriesRange(stories);
        range = &stories;
    }
    TFieldTypeSet types = AutomaticFieldTypes();
    doc.Perform(otUpdateFields, {fragment, range, &types});
    doc.PaginateAll();
}

bool HeaderFooterHasFieldOfTypes(TDoc& doc, const TFieldTypeSet& types) {
    if (doc.StoryCounts[3] == 0) return false;
    doc.RebuildFieldIndex();
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type < 96 && types.test(f->Type) &&
            doc.GetStoryOfParagraph(f->Start.Par) == 3 && doc.GetStoryOfParagraph(f->End.Par) == 3)
            return true;
    return false;
}

bool TDoc::UpdateHeaderFooterFields(TField*, int32_t pageIndex, const TDocRange& range) {
    // Never nested: a header laid out while another one is filled keeps its results.
    if (Fields.empty() || Flag(flRefreshingHeaderFooterFields)) return false;
    std::vector<TField*> candidates;
    CollectFieldsInRange(range, candidates);
    const TFieldTypeSet automatic = AutomaticFieldTypes();
    if (std::none_of(candidates.begin(), candidates.end(), [&](const TField* f) {
            return f->Kind == fkField && f->Type < 96 && automatic.test(f->Type);
        }))
        return false;
    TFieldIndex& index = FieldIndex;
    const TSection* section = nullptr;
    if (pageIndex >= 0 && pageIndex < static_cast<int32_t>(Pages.size()) &&
        Pages[static_cast<size_t>(pageIndex)]->PageIndex == pageIndex)
        section = Pages[static_cast<size_t>(pageIndex)]->Section;
    if (!section) section = GetSectionOfPage(pageIndex);
    const TDocPosition caret = Caret;
    const TCharFormat typing = TypingFormat;
    const bool wasDirty = index.Dirty;
    PushFlagOn(flRefreshingHeaderFooterFields);
    PushFlagOn(flHeaderFooterFields);
    PushFlagOn(flNoNoteReorder);
    index.HeaderFooterPage = std::max(0, pageIndex);
    index.CurrentSection = section;
    BeginOperation(nullptr);
    try {
        UpdateFields(*this, nullptr, &range, automatic);
    } catch (...) {
        EndOperation();
        index.HeaderFooterPage = -1;
        index.CurrentSection = nullptr;
        PopFlags(3);
        throw;
    }
    EndOperation();
    index.HeaderFooterPage = -1;
    index.CurrentSection = nullptr;
    Caret = caret;
    TypingFormat = typing;
    PopFlags(3);
    (void)wasDirty;
    return true;
}

static THookSlot<std::function<int64_t()>> fieldIdleClock("FieldIdleClock");

THookSlot<std::function<int64_t()>>& FieldIdleClock() {
    return fieldIdleClock;
}

void RefreshLayoutDependentFields(TDoc& doc) {
    if (!doc.Flag(flLayoutFieldsAllowed) || !doc.Flag(flRefreshLayoutFields) || doc.ViewMode != 0)
        return;
    doc.SetFlag(flRefreshLayoutFields, false);
    TFieldTypeSet wanted = AutomaticFieldTypes();
    wanted.reset(ftPage);
    wanted.reset(ftSection);
    if (!doc.Flag(flForceLayoutFieldRefresh)) {
        if (!HeaderFooterHasFieldOfTypes(doc, wanted)) return;
        const int64_t idle = FieldIdleClock() ? FieldIdleClock()() : INT64_MAX;
        if (doc.Pages.size() >= 1000 && idle < 30000) {
            doc.SetFlag(flRefreshLayoutFields, true); // asked again once the user rests
            return;
        }
    }
    TFieldIndex& index = doc.FieldIndex;
    doc.PaginateAll();
    if (HeaderFooterHasFieldOfTypes(doc, StatisticsFieldTypes()))
        CountMainTextWords(doc, flRefreshingCountFields, index.CachedWords, index.CachedChars);
    // Laying the pages out again with the counts may change them once more (a page count
    // that gains a digit and makes a footer taller): at most three passes, each with the
    // counts the pass before left.
    for (int pass = 0; pass < 3; ++pass) {
        const int32_t pages = static_cast<int32_t>(doc.Pages.size());
        const std::vector<std::pair<const TSection*, int32_t>> sectionPages = PagesBySection(doc);
        const bool same =
            index.CachedPageCount == pages && index.CachedSectionPages == sectionPages;
        index.CachedPageCount = pages;
        index.CachedSectionPages = sectionPages;
        if (same && pass > 0) break;
        doc.PushFlagOn(flUseCachedCounts);
        doc.PushFlagOn(flKeepEditedHeaderFooter);
        doc.Paginate(0, INT32_MAX);
        doc.PopFlags(2);
    }
    doc.SetFlag(flRefreshLayoutFields, false);
    doc.SetFlag(flForceLayoutFieldRefresh, false);
    doc.Repaint();
}

} // namespace vel
