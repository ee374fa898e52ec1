// What the links of a built text stand for, and whether a refresh builds the text again.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "panels/RevealBuild.h"

namespace vel {

// ---- the targets of the links ----

void TRevealTargets::Reset(const TDoc& doc) {
    doc_ = &doc;
    serial_ = doc.Serial;
    change_ = doc.ChangeCounter;
    fragments_.clear();
    index_.clear();
}

int32_t TRevealTargets::AddFragment(const TCompoundFragment& fragment) {
    // One index per place however many links name it; found by the place's positions, since
    // an opened entry of a long document lists thousands of ranges.
    std::string key;
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        for (int32_t word : {r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset})
            key.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
    const auto [it, added] =
        index_.try_emplace(std::move(key), static_cast<int32_t>(fragments_.size()));
    if (added) fragments_.push_back(fragment);
    return it->second;
}

int32_t TRevealTargets::AddRange(const TDocRange& range) {
    TCompoundFragment single;
    single.GetItem(0) = range;
    return AddFragment(single);
}

bool TRevealTargets::IsCurrent(const TDoc& doc) const {
    return doc_ == &doc && serial_ == doc.Serial && change_ == doc.ChangeCounter;
}

const TCompoundFragment* TRevealTargets::Fragment(const TDoc& doc, int32_t index) const {
    if (!IsCurrent(doc) || index < 0 || static_cast<size_t>(index) >= fragments_.size())
        return nullptr;
    return &fragments_[static_cast<size_t>(index)];
}

const TDocRange* TRevealTargets::Range(const TDoc& doc, int32_t index) const {
    const TCompoundFragment* f = Fragment(doc, index);
    return f ? &f->GetItem(0) : nullptr;
}

int32_t TRevealTargets::Style(const TDoc& doc, int32_t index) const {
    if (!IsCurrent(doc) || !doc.Styles || !doc.Styles->Get(index)) return -1;
    return index;
}

// ---- the refresh decision ----

TRevealRefreshKey RevealRefreshKeyOf(const TDoc& doc, const TRevealRequest& request) {
    TRevealRefreshKey key;
    key.Doc = &doc;
    key.Change = doc.ChangeCounter;
    key.Scope = request.Scope;
    key.Flags = Options().Internal.InternalFlags & (reveal::REVEAL_FOR_DOC | reveal::REVEAL_DIRECT);
    key.Categories = Options().Internal.RevealCategories;
    key.PanelColor = request.PanelColor;
    if (request.State) {
        key.CompareState = request.State->CompareState;
        key.Expanded = request.State->Expanded;
    }
    key.Caret = doc.Caret;
    key.Selection = *doc.Selection;
    return key;
}

TRevealRefresh DecideRevealRefresh(const TRevealRefreshKey& shown, const TRevealRefreshKey& now,
                                   bool wholeDocumentAsked) {
    const bool sameSettings = shown.Doc == now.Doc && shown.Scope == now.Scope &&
                              shown.Flags == now.Flags && shown.Categories == now.Categories &&
                              shown.CompareState == now.CompareState &&
                              shown.PanelColor == now.PanelColor && shown.Expanded == now.Expanded;
    if (!sameSettings) return TRevealRefresh::Rebuild;
    // The whole document's text does not depend on where the caret is.
    const bool wholeDocument = now.Scope <= rsFooter && now.CompareState == 0;
    const bool samePlace = wholeDocument || (ComparePositions(shown.Caret, now.Caret) == 0 &&
                                             shown.Selection.SameAs(now.Selection));
    if (!samePlace) return TRevealRefresh::Rebuild;
    if (shown.Change == now.Change) return TRevealRefresh::Keep;
    if (wholeDocument && !wholeDocumentAsked) return TRevealRefresh::Later;
    return TRevealRefresh::Rebuild;
}

} // namespace vel
