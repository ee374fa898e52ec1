/*
 * Builds and edits style-sheet change requests, runs them on the document, and works out what the
 * style tree and the Styles and Lists pages show. A request holds a copy of the document's sheet;
 * edits change that copy and record the affected document styles by tag, because positions shift
 * when styles are deleted while tags stay. The finished request goes through the document's
 * Perform. The page functions compare the document with what was shown last, decide whether to
 * redraw and update that record themselves.
 */
#include "engine/ops/StyleRequests.h"

#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/StyleEditRules.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cctype>

namespace vel {

namespace {

int32_t& TagOf(TStyle& s) {
    return s.Tag;
}

void AddOnce(std::vector<int32_t>& list, int32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void RemoveValue(std::vector<int32_t>& list, int32_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Compares byte by byte in lower case, and a prefix sorts first: "ab" comes before "ABC". The cast
// to unsigned char is needed because std::tolower is undefined for negative values other than EOF.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The code of the record that ends the paragraph; 0 when it ends with text.
uint8_t ParagraphEndCode(const TPar& p) {
    // A nonzero byte starts a text run and a zero byte a record of RECORD_SIZE bytes, so the
    // buffer has to be walked from the front to know which one comes last.
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    uint8_t last = 0;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            // At least one byte is skipped, so the walk moves on even if the run length comes back
            // as zero.
            o += std::max(1, TextRunLength(b + o, size - o));
            last = 0;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        last = RecordCode(b + o);
        o += RECORD_SIZE;
    }
    return last;
}

} // namespace

std::unique_ptr<TFormatStyleListInfo> NewStyleListRequest(const TDoc& doc) {
    auto request = std::make_unique<TFormatStyleListInfo>();
    request->NewStyles = std::make_unique<TStyleList>(const_cast<TDoc*>(&doc));
    if (doc.Styles) request->NewStyles->Assign(*doc.Styles);
    // Tagging follows the copy so that it covers the copied styles; later edits find a style's
    // document counterpart through its tag.
    request->NewStyles->TagStyles();
    return request;
}


// Needs a request with a sheet. In a sheet of five styles the new one gets position 5, is based on
// style 0 and is followed by itself; in an empty sheet it has no base (-1). Tag -1 marks it as
// unknown to the document, which keeps it out of the tag lists.
int32_t AddNewStyleToRequest(TFormatStyleListInfo& request) {
    TStyleList& sheet = *request.NewStyles;
    auto style = std::make_unique<TStyle>(&sheet);
    style->Name = style->DisplayName = NewStyleName(sheet);
    const int32_t position = sheet.Count();
    style->BaseStyle = sheet.Count() > 0 ? 0 : -1;
    style->NextStyle = position;
    TagOf(*style) = -1;
    style->Position = position;
    sheet.Add(std::move(style));
    if (const TStyleManager* manager = StyleManager()) manager->IdentifyBuiltInStyles(sheet);
    return position;
}

// Queues the style and all that inherit from it, since a change in a base shows through in its
// derivatives. Styles with a negative tag are skipped: no paragraph of the document can have them
// yet. Positions are turned into tags at once, so the queue survives later deletions.
void ReapplyStyleAndDerived(TFormatStyleListInfo& request, int32_t position) {
    TStyleList& sheet = *request.NewStyles;
    std::vector<int32_t> styles{position};
    sheet.GetDerivedStyles(position, styles, true);
    for (int32_t s : styles)
        if (TStyle* style = sheet.Get(s); style && TagOf(*style) >= 0)
            AddOnce(request.ChangedStyles, TagOf(*style));
}

// Deletes one style, alone or with its derivatives, and moves `position` to the style to select
// next. All bookkeeping by index is done before the first deletion, because deleting shifts the
// indexes behind it. On false the request and `position` are untouched.
bool DeleteStyleFromRequest(TFormatStyleListInfo& request, int32_t& position, bool silent) {
    if (!request.NewStyles) return false;
    TStyleList& sheet = *request.NewStyles;
    TStyle* style = sheet.Get(position);
    if (!style) return false;
    if (style->BuiltInId == 0) {
        if (!silent)
            ShowErrorMessage("Style \"" + style->DisplayName +
                             "\" is the default style and cannot be deleted.");
        return false;
    }
    std::vector<int32_t> derived;
    sheet.GetDerivedStyles(position, derived, true);
    // Sorted and free of repeats for the searches below. The style itself is taken out, since a
    // looping base chain can make it its own derivative.
    std::sort(derived.begin(), derived.end());
    derived.erase(std::unique(derived.begin(), derived.end()), derived.end());
    RemoveValue(derived, position);
    uint16_t answer = mrYes;
    if (!silent) {
        const std::string& name = style->DisplayName;
        if (!derived.empty()) {
            std::string names;
            for (int32_t d : derived) {
                if (!names.empty()) names += ", ";
                names += sheet.Get(d)->DisplayName;
            }
            answer = ShowMessageBox(
                "The following styles are based on the \"" + name + "\" style:\r\r\r" + names +
                    "\r\r\rClick \"Yes\" to delete \"" + name +
                    "\" with all its derivatives.\r\rClick \"No\" to delete \"" + name +
                    "\" alone.",
                mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel));
        } else {
            answer = ShowMessageBox("Are you sure that you want to delete style \"" + name + "\"?",
                                    mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo));
        }
    }
    // No means "this style alone" when the question listed derivatives; in the plain question it
    // means cancel. A silent call keeps the initial Yes and so deletes the derivatives too.
    const bool alone = answer == mrNo && !derived.empty();
    if (answer != mrYes && !alone) return false;

    std::vector<int32_t> doomed{position};
    if (!alone) doomed.insert(doomed.end(), derived.begin(), derived.end());
    std::sort(doomed.begin(), doomed.end());
    // The base of a deleted style may itself go with it when the chain loops; the first
    // surviving base of the chain is the new current style.
    int32_t current = 0;
    {
        std::vector<int32_t> chain;
        sheet.GetBaseChain(position, chain);
        for (int32_t b : chain)
            if (!std::binary_search(doomed.begin(), doomed.end(), b)) {
                current = b;
                break;
            }
    }
    const int32_t currentBefore = current;
    for (int32_t d : doomed) {
        const int32_t tag = TagOf(*sheet.Get(d));
        if (tag >= 0) {
            // A deleted style has nothing left to re-apply, so its tag moves from the changed list
            // to the replaced one.
            AddOnce(request.ReplacedStyles, tag);
            RemoveValue(request.ChangedStyles, tag);
        }
        // Each deletion in front of the surviving base moves it down by one: with 2 and 5 doomed,
        // base 4 becomes 3. The comparison uses the old index because all doomed indexes are old
        // ones.
        if (d < currentBefore) --current;
    }
    // The style to be applied follows the same shift: with 2 and 5 doomed, 6 becomes 4, and a
    // doomed one becomes -1.
    if (request.UpdateStyle >= 0) {
        const int32_t apply = request.UpdateStyle;
        if (std::binary_search(doomed.begin(), doomed.end(), apply))
            request.UpdateStyle = -1;
        else
            request.UpdateStyle -= static_cast<int32_t>(
                std::count_if(doomed.begin(), doomed.end(), [&](int32_t x) { return x < apply; }));
    }
    // The surviving derivatives lose a link of their base chain, so their look may change and they
    // are re-applied. This has to precede the deletion, while `derived` still holds valid indexes.
    if (alone)
        for (int32_t d : derived)
            if (const int32_t tag = TagOf(*sheet.Get(d)); tag >= 0)
                AddOnce(request.ChangedStyles, tag);
    // Back to front, so that each deletion leaves the smaller indexes still to come valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        sheet.Delete(*it);
    sheet.StorePositions();
    position = std::clamp(current, 0, std::max(0, sheet.Count() - 1));
    return true;
}

// Style 0 cannot be moved, and dropping a style on its present base would change nothing. A target
// that derives from the dragged style is refused because it would close the base chain into a
// loop.
bool CanRebaseStyle(const TStyleList& sheet, int32_t dragged, int32_t target) {
    const TStyle* style = sheet.Get(dragged);
    if (!style || dragged == 0 || !sheet.Get(target)) return false;
    if (target == dragged || target == style->BaseStyle) return false;
    std::vector<int32_t> derived;
    sheet.GetDerivedStyles(dragged, derived, true);
    return std::find(derived.begin(), derived.end(), target) == derived.end();
}

bool RebaseStyleInRequest(TFormatStyleListInfo& request, int32_t dragged, int32_t target) {
    if (!request.NewStyles || !CanRebaseStyle(*request.NewStyles, dragged, target)) return false;
    request.NewStyles->Get(dragged)->BaseStyle = target;
    ReapplyStyleAndDerived(request, dragged);
    if (const TStyleManager* manager = StyleManager())
        manager->IdentifyBuiltInStyles(*request.NewStyles);
    return true;
}

// The operation is given the address of the owning pointer, so it can take the request over. The
// flag is pushed and popped around the call and must stay paired.
bool RunStyleListRequest(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request) {
    doc.PushFlagOn(flKeepView);
    const TPerformResult result = doc.Perform(otFormatStyleList, {nullptr, nullptr, &request});
    doc.PopFlag();
    return result == TPerformResult::Done;
}

// Lets `edit` work on a copy of the style while it may change the document's lists in place, then
// puts the lists back and sends both changes through one request. A negative `position` asks for a
// new style. Returns the style's position, or -1 when there is no such style or the edit was
// cancelled; a cancelled edit leaves the lists as they were.
int32_t EditStyleInDocument(TDoc& doc, int32_t position, const TStyleEditFunc& edit) {
    if (!doc.Styles) return -1;
    std::vector<std::unique_ptr<TAutoList>> backup;
    for (const auto& list : doc.Lists) {
        backup.push_back(std::make_unique<TAutoList>(&doc));
        backup.back()->Assign(*list);
    }
    auto restoreLists = [&] {
        for (size_t i = 0; i < backup.size() && i < doc.Lists.size(); ++i)
            if (!doc.Lists[i]->SameAs(*backup[i], 0)) doc.Lists[i]->Assign(*backup[i]);
    };
    std::unique_ptr<TFormatStyleListInfo> request = NewStyleListRequest(doc);
    const bool isNew = position < 0;
    if (isNew) position = AddNewStyleToRequest(*request);
    TStyleList& sheet = *request->NewStyles;
    if (!sheet.Get(position)) return -1;
    // A separate copy, so the sheet passed along still shows the style as it was before the edit.
    TStyle work(&sheet, *sheet.Get(position));
    work.Tag = sheet.Get(position)->Tag;
    work.Position = position;
    if (!edit(work, sheet, isNew)) {
        restoreLists();
        return -1;
    }
    // The definitions as the dialog left them become the request's, made by the operation.
    for (size_t i = 0; i < backup.size() && i < doc.Lists.size(); ++i) {
        auto now = std::make_unique<TAutoList>(&doc);
        now->Assign(*doc.Lists[i]);
        request->ChangedLists.push_back(std::move(now));
    }
    // The new definitions are in the request by now; the document has to be back in its former
    // state before the operation starts.
    restoreLists();
    ReapplyStyleAndDerived(*request, position);
    TStyle& target = *sheet.Get(position);
    target.Assign(work);
    // A style's paragraph format names the style itself, whatever the edited copy held there.
    target.ParFormat[paStyle] = position;
    if (const TStyleManager* manager = StyleManager()) manager->IdentifyBuiltInStyles(sheet);
    RunStyleListRequest(doc, std::move(request));
    return position;
}

// ---- the style organiser ----

TStyleClash FindStyleClash(const TStyleList& sheet) {
    // Checks each pair once and reports the first, with the lower index in front. Within a pair
    // the name counts before the hot key, and two styles without a key do not clash.
    for (int32_t i = 0; i < sheet.Count(); ++i) {
        const TStyle& a = *sheet.Get(i);
        for (int32_t j = i + 1; j < sheet.Count(); ++j) {
            const TStyle& b = *sheet.Get(j);
            if (SameStyleName(a.DisplayName, b.DisplayName)) return {skSameName, i, j};
            if (a.HotKey != 0 && a.HotKey == b.HotKey) return {skSameHotKey, i, j};
        }
    }
    return {};
}

// Remembers the lists and the style count as they are when the organiser starts; Finish and
// Restore measure against them.
TStyleOrganizerLists::TStyleOrganizerLists(TDoc& doc, const TStyleList& styles)
    : doc_(doc), styleCount_(styles.Count()) {
    for (const auto& list : doc.Lists) {
        backup_.push_back(std::make_unique<TAutoList>(&doc));
        backup_.back()->Assign(*list);
    }
}

// Covers the paths that leave the organiser without calling Finish.
TStyleOrganizerLists::~TStyleOrganizerLists() {
    if (!finished_) Restore();
}

// Lists added since the start are at the end and are cut off first, which gives each remaining
// list a backup at the same index.
void TStyleOrganizerLists::Restore() {
    if (doc_.Lists.size() > backup_.size()) doc_.Lists.resize(backup_.size());
    for (size_t i = 0; i < doc_.Lists.size(); ++i)
        if (!doc_.Lists[i]->SameAs(*backup_[i], 0)) doc_.Lists[i]->Assign(*backup_[i]);
}

// Takes effect once: the flag is set first, so a second call and the destructor do nothing.
// Cancelling drops the sheet and restores the lists. Confirming keeps what changed in the request
// and puts the old definitions back into the document, leaving the change to the operation.
void TStyleOrganizerLists::Finish(TFormatStyleListInfo& request, bool confirmed) {
    if (finished_) return;
    finished_ = true;
    if (!confirmed) {
        request.NewStyles.reset();
        Restore();
        return;
    }
    // With no tag recorded and the count unchanged the sheet counts as untouched and is dropped,
    // so the request carries no style change.
    if (request.NewStyles && request.ReplacedStyles.empty() && request.ChangedStyles.empty() &&
        request.NewStyles->Count() == styleCount_)
        request.NewStyles.reset();
    bool listsChanged = false;
    for (size_t i = 0; i < backup_.size() && i < doc_.Lists.size(); ++i)
        listsChanged = listsChanged || !doc_.Lists[i]->SameAs(*backup_[i], 0);
    if (!listsChanged) return;
    request.ChangedLists.clear();
    // Every backed-up list is copied, changed or not, so that an entry's index in ChangedLists is
    // also the list's index in the document. Lists added after the backup are not visited and stay
    // in the document.
    for (size_t i = 0; i < backup_.size() && i < doc_.Lists.size(); ++i) {
        auto now = std::make_unique<TAutoList>(&doc_);
        now->Assign(*doc_.Lists[i]);
        request.ChangedLists.push_back(std::move(now));
        if (!doc_.Lists[i]->SameAs(*backup_[i], 0)) doc_.Lists[i]->Assign(*backup_[i]);
    }
}

// ---- the style tree ----

std::vector<TStyleName> StyleNameOrder(const TStyleList& sheet) {
    std::vector<TStyleName> names;
    names.reserve(static_cast<size_t>(sheet.Count()));
    for (int32_t i = 0; i < sheet.Count(); ++i)
        names.push_back({sheet.Get(i)->DisplayName, i});
    std::stable_sort(names.begin(), names.end(), [](const TStyleName& a, const TStyleName& b) {
        // Names differing only in case are ordered by their bytes, "Alpha" before "alpha"; equal
        // names keep their sheet order because the sort is stable.
        const int c = CompareNoCase(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return names;
}

// Appends the subtree below `parent` depth first, children in the order of `pending`. Children
// leave `pending` before the recursion, so no style is added twice and a loop of bases cannot
// recurse without end. The parent is passed as an index because adding nodes may move the vector's
// storage.
void AddStyleTreeChildren(const TStyleList& sheet, std::vector<TStyleName>& pending,
                          std::vector<TStyleTreeNode>& tree, int32_t parent) {
    const int32_t parentStyle = tree[static_cast<size_t>(parent)].Style;
    std::vector<TStyleName> children;
    for (auto it = pending.begin(); it != pending.end();) {
        const TStyle* s = sheet.Get(it->Style);
        if (s && s->BaseStyle == parentStyle && it->Style != parentStyle) {
            children.push_back(*it);
            it = pending.erase(it);
        } else
            ++it;
    }
    for (const TStyleName& child : children) {
        tree.push_back(
            {child.Style, parent, tree[static_cast<size_t>(parent)].Depth + 1, child.Name});
        AddStyleTreeChildren(sheet, pending, tree, static_cast<int32_t>(tree.size()) - 1);
    }
}

// Takes real roots first, each with its subtree, then whatever remains. If style 1 is based on 0,
// and 2 and 3 on each other, the first pass places 0 and 1; the second puts 2 or 3, whichever name
// comes first, at top level with the other below it.
std::vector<TStyleTreeNode> BuildStyleTree(const TStyleList& sheet,
                                           const std::vector<TStyleName>& names) {
    std::vector<TStyleTreeNode> tree;
    std::vector<TStyleName> pending = names;
    auto addRoots = [&](auto&& isRoot) {
        for (size_t i = 0; i < pending.size();) {
            if (!isRoot(pending[i])) {
                ++i;
                continue;
            }
            const TStyleName root = pending[i];
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            tree.push_back({root.Style, -1, 0, root.Name});
            AddStyleTreeChildren(sheet, pending, tree, static_cast<int32_t>(tree.size()) - 1);
            // Children taken out may have come before i: start again from the front.
            i = 0;
        }
    };
    // A root has no valid base or names itself as its base.
    addRoots([&](const TStyleName& n) {
        const TStyle* s = sheet.Get(n.Style);
        return !s || !sheet.Get(s->BaseStyle) || s->BaseStyle == n.Style;
    });
    // What is left never reaches a root: show it at top level rather than lose it.
    addRoots([](const TStyleName&) { return true; });
    return tree;
}

int32_t FindStyleNode(const std::vector<TStyleTreeNode>& tree, int32_t style) {
    for (size_t i = 0; i < tree.size(); ++i)
        if (tree[i].Style == style) return static_cast<int32_t>(i);
    return -1;
}

// ---- the Styles page ----

std::vector<TStyleShown> SnapshotStyles(const TStyleList& sheet) {
    std::vector<TStyleShown> out;
    out.reserve(static_cast<size_t>(sheet.Count()));
    for (int32_t i = 0; i < sheet.Count(); ++i) {
        const TStyle& s = *sheet.Get(i);
        // These fields decide what counts as a visible change: a style property left out here does
        // not cause the Styles page to be rebuilt.
        out.push_back({s.DisplayName, s.BaseStyle, s.HotKey, s.CharFormat, s.ParFormat});
    }
    return out;
}

// Brings `shown` up to date along with the decision, so the caller has to act on the result: the
// next call takes this state as already drawn.
TStylesPageDecision DecideStylesPageRefresh(TStylesPageShown& shown, TStylesPageDocState& state,
                                            const TStylesPageInput& input) {
    TStylesPageDecision d;
    const TDoc* doc = input.Document;
    if (!doc || !doc->Styles) {
        // Losing the document causes one rebuild; after the reset, repeated calls have nothing
        // more to clear.
        d.Rebuild = shown.DocumentSerial != -1;
        shown = TStylesPageShown{};
        return d;
    }
    const TStyleList& sheet = *doc->Styles;
    const bool otherDocument = shown.DocumentSerial != doc->Serial;
    // The snapshot is compared only after the document changed: caret moves cost nothing.
    if (otherDocument || input.StylesChanged || shown.ChangeCounter != doc->ChangeCounter ||
        static_cast<int32_t>(shown.Styles.size()) != sheet.Count()) {
        std::vector<TStyleShown> now = SnapshotStyles(sheet);
        // The counter also moves for edits that leave the styles alone, such as typing; the rows
        // are then kept.
        if (otherDocument || input.StylesChanged || now != shown.Styles) {
            d.Rebuild = true;
            shown.Styles = std::move(now);
            shown.Names = StyleNameOrder(sheet);
        }
        // Stored even without a rebuild, so the same counter value does not cause another
        // comparison.
        shown.DocumentSerial = doc->Serial;
        shown.ChangeCounter = doc->ChangeCounter;
    }
    auto rowOf = [&](int32_t style) {
        for (size_t r = 0; r < shown.Names.size(); ++r)
            if (shown.Names[r].Style == style) return static_cast<int32_t>(r);
        return -1;
    };
    const int32_t highlighted = doc->PanelItems.Style;
    // A style highlighted in the panel wins over the one at the selection and leaves the scroll
    // position alone. An index outside the sheet counts as none.
    int32_t s = highlighted >= 0 && highlighted < sheet.Count() ? highlighted : -1;
    int32_t r = s >= 0 ? rowOf(s) : -1;
    if (s < 0 && input.SelectionStyle >= 0 && input.SelectionStyle < sheet.Count()) {
        s = input.SelectionStyle;
        r = rowOf(s);
        const int32_t visible = std::max(1, input.VisibleRows);
        if (r >= 0) {
            // Scrolls just far enough to show the row: with 10 visible rows and top 0, row 12
            // gives top 3, which shows rows 3 to 12.
            if (r < state.TopIndex)
                state.TopIndex = r;
            else if (r - visible >= state.TopIndex)
                state.TopIndex = r - visible + 1;
        }
    }
    d.Highlighted = s;
    d.Row = r;
    d.Update = d.Rebuild || r != shown.SelectedRow || state.TopIndex != shown.TopIndex ||
               s != shown.TreeStyle;
    shown.SelectedRow = r;
    shown.TopIndex = state.TopIndex;
    shown.TreeStyle = s;
    return d;
}

// ---- the Lists page ----

bool ListKindMatchesFilter(const TAutoList& list, int32_t filter) {
    return filter == 3 || list.GetKind() == filter;
}

// Collects the lists in use, first in paragraph order, then those that only styles refer to, and
// compares them with the last display. The filter limits which lists are shown but not the
// counting of marks. Without a document the result is empty.
TListsPageDecision DecideListsPageRefresh(TListsPageShown& shown, const TListsPageInput& input) {
    TListsPageDecision d;
    const TDoc* doc = input.Document;
    struct TFound {
        const TAutoList* List;
        uint8_t Usage;
        int32_t Style;
    };
    std::vector<TFound> found;
    auto entry = [&](const TAutoList* list) -> TFound* {
        for (TFound& f : found)
            if (f.List == list) return &f;
        return nullptr;
    };
    // Usage marks are counted for every definition, shown or not, in the page's own table.
    std::vector<TFound> marks;
    // The reference points into a vector and is valid until the next call, which may add an entry.
    auto marksOf = [&](const TAutoList* list) -> TFound& {
        for (TFound& f : marks)
            if (f.List == list) return f;
        marks.push_back({list, 0, -1});
        return marks.back();
    };
    if (doc) {
        for (int32_t i = 0; i < doc->ParagraphCount(); ++i) {
            const TParFormat& format = doc->GetParagraph(i)->Format;
            const TAutoList* list = ListOfFormat(*doc, format);
            if (!list) continue;
            if (ListKindMatchesFilter(*list, input.Filter) && !entry(list))
                found.push_back({list, 0, -1});
            TFound& m = marksOf(list);
            const TStyle* style = doc->Styles ? doc->Styles->Get(format[paStyle]) : nullptr;
            // Usage is a bit set: 2 when a paragraph's style has a list, 1 when it has none, 3
            // when both occur. Style keeps the first such style met. A list that no paragraph uses
            // ends with usage 0 and style -1.
            if (style && style->HasList()) {
                m.Usage |= 2;
                if (m.Style < 0) m.Style = format[paStyle];
            } else
                m.Usage |= 1;
        }
        if (doc->Styles)
            for (int32_t i = 0; i < doc->Styles->Count(); ++i) {
                const TStyle* style = doc->Styles->Get(i);
                if (!style->HasList()) continue;
                const TAutoList* list = ListOfFormat(*doc, style->ParFormat);
                if (list && ListKindMatchesFilter(*list, input.Filter) && !entry(list))
                    found.push_back({list, 0, -1});
            }
    }
    for (TFound& f : found) {
        const TFound& m = marksOf(f.List);
        f.Usage = m.Usage;
        f.Style = m.Style;
    }
    // Comparing pointers is not enough, since a definition can be edited in place; the private
    // copy reveals that.
    bool same = !shown.PendingRebuild && !shown.Empty && found.size() == shown.Lists.size();
    for (size_t i = 0; same && i < found.size(); ++i) {
        const TListShown& s = shown.Lists[i];
        same = s.List == found[i].List && s.Copy && s.Copy->SameAs(*found[i].List, 0) &&
               s.Usage == found[i].Usage && s.Style == found[i].Style;
    }
    d.Changed = !same;
    int32_t h = -1;
    auto indexOf = [&](const TAutoList* list) {
        for (size_t i = 0; i < found.size(); ++i)
            if (list && found[i].List == list) return static_cast<int32_t>(i);
        return -1;
    };
    // As on the Styles page, a highlighted list wins and does not scroll; the list at the
    // selection is scrolled into view.
    h = indexOf(input.Highlighted);
    int32_t top = input.StoredTopIndex;
    if (h < 0) {
        h = indexOf(input.SelectionList);
        if (h >= 0) {
            const int32_t itemHeight = std::max(1, input.ItemHeight);
            // `c` is the number of items in a column and the step of scrolling; a single column
            // scrolls item by item.
            int32_t c = 1, visible = input.ClientHeight / itemHeight;
            if (input.Columns > 1) {
                c = std::max(1, input.ClientHeight / itemHeight);
                visible = c * input.Columns;
            }
            // The top stays at the start of a column. With 5 items in each of 3 columns, 15 are
            // visible: from top 0, item 17 gives (17 - 15 + 1 + 4) / 5 * 5 = 5, and from top 10,
            // item 7 gives 7 - 2 = 5.
            if (h < top)
                top = h - h % c;
            else if (h - visible >= top)
                top = (h - visible + 1 + c - 1) / c * c;
        }
    }
    d.Highlighted = h;
    d.TopIndex = top;
    d.Update = d.Changed || h != shown.SelectedIndex || top != shown.TopIndex || input.ListsChanged;
    if (d.Update) {
        if (d.Changed) {
            // The definitions are copied again just when they differ; a mere move of the highlight
            // or scroll position keeps the old copies.
            shown.Lists.clear();
            for (const TFound& f : found) {
                TListShown s;
                s.List = f.List;
                s.Copy = std::make_unique<TAutoList>();
                s.Copy->Assign(*f.List);
                s.Usage = f.Usage;
                s.Style = f.Style;
                shown.Lists.push_back(std::move(s));
            }
        }
        shown.Empty = found.empty();
        shown.PendingRebuild = false;
        shown.SelectedIndex = h;
        shown.TopIndex = top;
    }
    return d;
}

// ---- the paragraphs of a style ----

std::vector<TDocRange> StyleParagraphRanges(const TDoc& doc, int32_t style) {
    // Goes through the text stories once and returns one range for each paragraph of the style,
    // leaving out row-end paragraphs. `cellStart` and `cellAll` track whether the current table
    // cell has the style throughout.
    std::vector<TDocRange> out;
    TDocRange stories{};
    doc.GetTextStoriesRange(stories);
    const int32_t last = std::min(stories.End.Par, doc.ParagraphCount() - 1);
    int32_t cellStart = std::max(0, stories.Start.Par); // first paragraph of the current cell
    bool cellAll = true;                                // every paragraph so far has the style
    for (int32_t i = std::max(0, stories.Start.Par); i <= last; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        const bool has = p.Format[paStyle] == style;
        const uint8_t end = ParagraphEndCode(p);
        const bool endsCell = end == ccCellEnd || end == ccRowEnd;
        if (i == cellStart) cellAll = true;
        cellAll = cellAll && has;
        if (has && !doc.IsRowEndParagraph(i)) {
            int32_t length = p.CharCount();
            // A cell's last paragraph gives up its final character unless the whole cell has the
            // style. With 6 characters it yields 0 to 5 when an earlier paragraph of the cell has
            // another style, and 0 to 6 when all match.
            if (endsCell && !cellAll) length = std::max(0, length - 1);
            out.push_back({{i, 0, 0, 0}, {i, length, 0, 0}});
        }
        // Outside a table each paragraph counts as a cell of its own, so a new one starts after
        // it, just as after a cell end, row end or section break.
        if (endsCell || end == ccSectionBreak || !IsSet(p.Format[paInTable]) ||
            p.Format[paInTable] == 0)
            cellStart = i + 1;
    }
    return out;
}

} // namespace vel
