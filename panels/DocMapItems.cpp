/*
 * Turns a document's main text into the headings that the map shows, scanning at most once for a
 * value of the document's change counter. A candidate list is built from the outline levels and
 * compared with the current one by what is shown; on a difference it takes over the old per-item
 * states and then replaces the list.
 */
#include "panels/DocMapItems.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

namespace vel {

namespace {

constexpr int32_t kBodyTextLevel = 9;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Content and State take no part: after an edit that leaves these three fields alike the current
// list stays, states included.
bool SameShownItems(const std::vector<TDocMapItem>& a, const std::vector<TDocMapItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Paragraph != b[i].Paragraph || a[i].Level != b[i].Level || a[i].Text != b[i].Text)
            return false;
    return true;
}

} // namespace

std::u16string DocMapItemText(std::u16string text) {
    if (text.size() > kDocMapTextLimit - 1) {
        size_t cut = kDocMapTextLimit;
        // With 130 units and a high surrogate at index 127, its partner at 128 would be cut away,
        // so the cut moves to 127.
        if (IsHighSurrogate(text[cut - 1])) --cut;
        text.resize(cut);
        const size_t first = text.find_first_not_of(u' ');
        text = first == std::u16string::npos
                   ? std::u16string()
                   : text.substr(first, text.find_last_not_of(u' ') - first + 1);
    }
    if (text.empty()) text = u"_textless heading_";
    return text;
}

bool BuildDocMapItems(TDoc& doc, TDocMapList& list) {
    if (list.Built && list.ChangeCounter == doc.ChangeCounter) return false;
    list.Built = true;
    // Noted before the comparison, so an edit that leaves the headings alike is not scanned for
    // again.
    list.ChangeCounter = doc.ChangeCounter;
    std::vector<TDocMapItem> items;
    const int32_t last = doc.GetStoryLastParagraph(0);
    for (int32_t i = 0; i <= last; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p) break;
        const int32_t level = p->Format[paOutlineLevel];
        if (level < 0 || level >= kBodyTextLevel) continue;
        TDocMapItem item;
        item.Text = DocMapItemText(doc.GetParagraphDisplayText(i));
        item.Paragraph = i;
        item.ParagraphObject = p;
        item.Content.assign(reinterpret_cast<const char*>(p->RunBuffer.Bytes()),
                            static_cast<size_t>(p->RunBuffer.Size));
        item.Level = static_cast<uint8_t>(level);
        items.push_back(std::move(item));
    }
    if (SameShownItems(items, list.Items)) return false;
    // A heading whose paragraph and content are unchanged keeps the map's state of it.
    for (TDocMapItem& item : items)
        for (const TDocMapItem& old : list.Items)
            if (old.ParagraphObject == item.ParagraphObject) {
                if (old.Content == item.Content) {
                    item.State[0] = old.State[0];
                    item.State[1] = old.State[1];
                }
                break;
            }
    list.Items = std::move(items);
    return true;
}

} // namespace vel
