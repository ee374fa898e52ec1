/*
 * Stores the styles of a document, resolves the formats they inherit, finds them by name and
 * imports them from other lists. Styles refer to each other by index, so a style's position, its
 * paStyle word and its listIndex_ have to agree, and deleting or importing rewrites the links.
 * Resolving merges a chain of bases from the root down and then applies what belongs to the style
 * alone. Name lookups go through indexes that are filled when first asked and follow renames and
 * deletions. The style manager builds the built-in styles and recognizes them in a list by name.
 */
#include "engine/model/StyleSheet.h"
#include "core/HookSlots.h"
#include "engine/model/StyleResolve.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/FormatDescription.h"
#include "platform/text/Locale.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vel {

namespace {

TStyleManager* styleManager = nullptr;
THookSlot<THotKeyTextFunc> hotKeyText("SetHotKeyTextFunc");

// The style, its base, its base's base...; a base already in the chain or out of range
// ends it, so a loop is cut where it closes. Styles met are marked by their index, so that
// a chain thousands of styles deep is walked once, not searched at every step.
std::vector<const TStyle*> Chain(const TStyle& style) {
    std::vector<const TStyle*> chain{&style};
    const TStyleList* list = style.Owner;
    // Without an owner or a base, the chain is the style alone.
    if (!list || style.BaseStyle < 0) return chain;
    std::vector<bool> met(static_cast<size_t>(list->Count()), false);
    for (int32_t base = style.BaseStyle; base >= 0;) {
        const TStyle* next = list->Get(base);
        // The starting style is known by its address, as its own index is not marked. If A is
        // based on B, B on C and C on B, the chain of A is A, B, C.
        if (!next || next == &style || met[static_cast<size_t>(base)]) break;
        met[static_cast<size_t>(base)] = true;
        chain.push_back(next);
        base = next->BaseStyle;
    }
    return chain;
}

} // namespace

// Undefined words let the base show through when the style is resolved. The list word starts at 0
// instead, since FinishResolving takes it from the style itself and not from a base.
TStyle::TStyle(TStyleList* owner) : Owner(owner) {
    CharFormat = UndefinedCharFormat;
    ParFormat = UndefinedParFormat;
    ParFormat[paList] = 0;
}

// The copy gets the new owner but no place in its list; Add or TStyleList::Assign gives it one.
TStyle::TStyle(TStyleList* owner, const TStyle& source) : TStyle(owner) {
    Assign(source);
}

// Leaves owner, list position, SourceId, Tag and Position as they are. The paragraph format brings
// the source's paStyle along, so a target that sits in a list at another index must have its own
// put back.
void TStyle::Assign(const TStyle& s) {
    BuiltInId = s.BuiltInId;
    BaseStyle = s.BaseStyle;
    NextStyle = s.NextStyle;
    HotKey = s.HotKey;
    CharFormat = s.CharFormat;
    ParFormat = s.ParFormat;
    // Names go through SetNames so that the list's indexes follow.
    if (&s != this) SetNames(s.Name, s.DisplayName);
}

void TStyle::SetNames(std::string name, std::string displayName) {
    if (name == Name && displayName == DisplayName) return;
    Name = std::move(name);
    DisplayName = std::move(displayName);
    // Only a style that really sits at its index in the list is reported; a copy not added yet
    // would otherwise change another style's entry.
    if (Owner && Owner->Get(listIndex_) == this) Owner->Renamed(listIndex_);
}

// Undefined words of the source leave the target's value standing, which is how a style inherits.
void MergeCharFormat(TCharFormat& target, const TCharFormat& source) {
    for (int i = 0; i < CHAR_FORMAT_WORDS; ++i)
        if (IsSet(source[i])) target[i] = source[i];
}

// Merges the two indents together, because the left indent of a hanging paragraph depends on its
// negative first indent; the other words are merged one by one.
void MergeParFormat(TParFormat& target, const TParFormat& source) {
    auto negative = [](int32_t first) { return IsSet(first) && first < 0; };
    const bool srcFirst = IsSet(source[paFirstIndent]), srcLeft = IsSet(source[paLeftIndent]);
    const bool dstFirst = IsSet(target[paFirstIndent]), dstLeft = IsSet(target[paLeftIndent]);
    // With both indents given, or none in the target, the pair is taken as it is; copying an
    // undefined word then loses nothing.
    if ((srcFirst && srcLeft) || (!dstFirst && !dstLeft)) {
        target[paFirstIndent] = source[paFirstIndent];
        target[paLeftIndent] = source[paLeftIndent];
    } else if (srcLeft) {
        // A hanging first line keeps its position.
        target[paLeftIndent] = source[paLeftIndent];
        // With a first indent of -360 and a new left indent of 1440, the left indent becomes 1800,
        // so the first line starts at 1440.
        if (negative(target[paFirstIndent])) target[paLeftIndent] -= target[paFirstIndent];
    } else if (srcFirst) {
        // The old hanging indent is taken out before the new one is put in. Left 720 and first
        // -360 with a new first of -240 go to left 360, then 600: the first line starts at 360
        // before and after.
        if (dstLeft && negative(target[paFirstIndent]))
            target[paLeftIndent] += target[paFirstIndent];
        target[paFirstIndent] = source[paFirstIndent];
        if (dstLeft && negative(target[paFirstIndent]))
            target[paLeftIndent] -= target[paFirstIndent];
    }
    // Words 0 and 1 are the indents, settled above.
    for (int i = 2; i < PAR_FORMAT_WORDS; ++i)
        if (IsSet(source[i])) target[i] = source[i];
}

namespace {

// What resolving starts from, before the root of a chain is merged.
void StartResolving(TCharFormat& c, TParFormat& p, int32_t flags) {
    // From undefined, the result holds only what the chain sets; otherwise defaults fill the gaps,
    // except that widow control is off and the table word stays undefined.
    if (flags & rfFromUndefined) {
        c = UndefinedCharFormat;
        p = UndefinedParFormat;
    } else {
        c = DefaultCharFormat;
        p = DefaultParFormat;
        p[paWidowControl] = 0;
        p[paInTable] = UNDEFINED_VALUE;
    }
}

// The formats of the style's whole chain merged from its root down to it.
void MergeChain(const TStyle& style, TCharFormat& c, TParFormat& p, int32_t flags) {
    StartResolving(c, p, flags);
    std::vector<const TStyle*> chain = Chain(style);
    // The root comes first and the style last, so the nearest setting wins: a base of size 20
    // under a style of size 24 gives 24.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        MergeCharFormat(c, (*it)->CharFormat);
        MergeParFormat(p, (*it)->ParFormat);
    }
}

// What resolving does after the chain's formats are merged: the style's own outline level,
// list and list indents.
void FinishResolving(const TStyle& style, TCharFormat& c, TParFormat& p, int32_t flags) {
    const TParFormat& own = style.ParFormat;
    // Outline level and list belong to the style itself, not to its bases.
    p[paOutlineLevel] = own[paOutlineLevel];
    // Taken even when undefined or 0, so that a list merged from a base does not carry over.
    p[paList] = own[paList];
    if (!(flags & rfKeepLanguage)) c[cfLanguage] = UNDEFINED_VALUE;
    const TAutoList* list =
        style.HasList() ? TAutoList::FromHandle(static_cast<THandle>(own[paList])) : nullptr;
    // The indents of the list level replace whatever the chain gave, the style's own indents
    // included.
    if ((flags & rfListIndents) && list) {
        const TListLevel& level = list->UsedLevel(own[paListLevel]);
        p[paFirstIndent] = level.ParFormat[paFirstIndent];
        p[paLeftIndent] = level.ParFormat[paLeftIndent];
    }
    // 9 lies just past the levels 0 to 8 that the built-in headings use.
    if (!(flags & rfFromUndefined) && !IsSet(p[paOutlineLevel])) p[paOutlineLevel] = 9;
    if (!style.HasList()) p[paListLevel] = (flags & rfFromUndefined) ? UNDEFINED_VALUE : 0;
}

} // namespace

// Works in local formats, so either output may be null.
void TStyle::ResolveFormat(TCharFormat* charOut, TParFormat* parOut, int32_t flags) const {
    TCharFormat c;
    TParFormat p;
    MergeChain(*this, c, p, flags);
    FinishResolving(*this, c, p, flags);
    if (charOut) *charOut = c;
    if (parOut) *parOut = p;
}

std::string TStyle::GetDescription(bool withBase) const {
    const TStyle* base = Owner ? Owner->Get(BaseStyle) : nullptr;
    // The default font and size are described only when the base was asked for and there is none,
    // as no base name then stands for them.
    int32_t flags = dfNoBreakSpaces | (withBase && !base ? dfDefaultFontAndSize : 0);
    std::string text = DescribeFormatting(CharFormat, ParFormat, "; ", flags);
    if (!withBase) return text;
    // A style that changes nothing is described by the base's display name alone, without the plus
    // sign.
    if (base) text = text.empty() ? base->DisplayName : base->DisplayName + " + " + text;
    std::string key = hotKeyText && HotKey ? hotKeyText(HotKey) : std::string();
    if (!key.empty()) text += (text.empty() ? "" : "\r\n") + std::string("Hot key: ") + key;
    return text;
}

// ---- the list ----

TStyle* TStyleList::Add(std::unique_ptr<TStyle> style) {
    style->Owner = this;
    style->ParFormat[paStyle] = Count();
    style->listIndex_ = Count();
    styles_.push_back(std::move(style));
    return styles_.back().get();
}

void TStyleList::Assign(const TStyleList& other) {
    // Clearing first would destroy the source when a list is assigned to itself.
    if (&other == this) return;
    Clear();
    for (int32_t i = 0; i < other.Count(); ++i) {
        // The links and paStyle are copied unchanged, and they stay right because every style
        // keeps its index.
        styles_.push_back(std::make_unique<TStyle>(this, *other.Get(i)));
        styles_.back()->listIndex_ = i;
    }
}

void TStyleList::Clear() {
    styles_.clear();
    for (TNameIndex* index : {&names_, &displayNames_}) {
        index->Keys.clear();
        index->Styles.clear();
    }
    sourceIds_ = {};
}

// Styles based on the deleted one move to its base, and links past it move down by one. Deleting
// 1, which is based on 0, gives style 2 (based on 1) the base 0, and style 3 (based on 2) the base
// 1.
void TStyleList::Delete(int32_t n) {
    TStyle* deleted = Get(n);
    if (!deleted) return;
    int32_t newBase = deleted->BaseStyle == n ? -1 : deleted->BaseStyle;
    std::vector<int32_t> children; // indexes after the deletion
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == n) continue;
        TStyle& s = *styles_[static_cast<size_t>(i)];
        int32_t after = i > n ? i - 1 : i;
        if (s.BaseStyle == n) {
            s.BaseStyle = newBase;
            children.push_back(after);
        }
        // Not an else: the base just taken over still counts in the old numbering and may itself
        // lie behind the deleted style.
        if (s.BaseStyle > n) --s.BaseStyle;
        // A next style that disappears becomes style 0; when style 0 itself goes, the style is
        // followed by itself, under its new index.
        if (s.NextStyle == n)
            s.NextStyle = n == 0 ? after : 0;
        else if (s.NextStyle > n)
            --s.NextStyle;
    }
    styles_.erase(styles_.begin() + n);
    for (int32_t i = 0; i < Count(); ++i) {
        // Positions and paStyle must match again before the chains are walked below.
        styles_[static_cast<size_t>(i)]->ParFormat[paStyle] = i;
        styles_[static_cast<size_t>(i)]->listIndex_ = i;
    }
    // Source numbers are indexed afresh on the next lookup, while the name indexes are adjusted in
    // place and keep their sort keys.
    sourceIds_ = {};
    Deleted(names_, n);
    Deleted(displayNames_, n);
    // A child that took the deleted style's base may lead back to itself (the two were based
    // on each other through the deleted style): its own link closes the loop and is cut.
    for (int32_t child : children) {
        TStyle& style = *Get(child);
        // If 1 and 2 were based on each other, deleting 2 leaves 1 based on itself. Its chain is
        // then only itself, its base equals the child, and the link becomes -1.
        if (Chain(style).back()->BaseStyle == child) style.BaseStyle = -1;
    }
}

namespace {

using TKeyedStyles = std::unordered_map<std::string, std::vector<int32_t>>;

// Keeps the indexes ascending, since Find takes the last one as the highest.
void InsertStyle(TKeyedStyles& keys, const std::string& key, int32_t style) {
    std::vector<int32_t>& styles = keys[key];
    styles.insert(std::lower_bound(styles.begin(), styles.end(), style), style);
}

// A list left empty is removed with its key, because Find reads the last element of any list it
// meets.
void EraseStyle(TKeyedStyles& keys, const std::string& key, int32_t style) {
    const auto it = keys.find(key);
    if (it == keys.end()) return;
    std::vector<int32_t>& styles = it->second;
    styles.erase(std::remove(styles.begin(), styles.end(), style), styles.end());
    if (styles.empty()) keys.erase(it);
}

} // namespace

// The last argument has to match the one NameKey passes, or this comparison and the name indexes
// would disagree.
bool SameStyleName(std::string_view a, std::string_view b) {
    return LocaleCompare(LOCALE_USER_DEFAULT, Utf8ToWide(a), Utf8ToWide(b), true) == 0;
}

// Runs before any key is used. After a change of the user's language the remembered key is dropped
// too, and Find fills the indexes again.
void TStyleList::CheckKeyLocale() const {
    if (keyLangId_ == UserDefaultLangId()) return;
    // Keys of another locale compare nothing: every index starts again.
    keyLangId_ = UserDefaultLangId();
    for (TNameIndex* index : {&names_, &displayNames_}) {
        index->Keys.clear();
        index->Styles.clear();
    }
    lastKeyValid_ = false;
}

// Remembers the last name, so asking for the same one again costs no new sort key. The reference
// leads to that one memory: the next call with another name overwrites it, so keep a copy if it
// must last longer.
const std::string& TStyleList::NameKey(std::string_view name) const {
    if (lastKeyValid_ && name == lastName_) return lastKey_;
    lastName_ = name;
    lastKey_ = LocaleSortKey(LOCALE_USER_DEFAULT, Utf8ToWide(name), true);
    lastKeyValid_ = true;
    return lastKey_;
}

// The number of stored keys tells how many styles are indexed; only those added since are keyed
// now. Of several styles with an equal name the highest index is found: with 3 and 7 it is 7.
int32_t TStyleList::Find(TNameIndex& index, std::string_view name) const {
    CheckKeyLocale();
    for (auto i = static_cast<int32_t>(index.Keys.size()); i < Count(); ++i) {
        index.Keys.push_back(NameKey((*Get(i)).*index.Field));
        // The highest index so far: it goes at the end of its key's list.
        index.Styles[index.Keys.back()].push_back(i);
    }
    const auto it = index.Styles.find(NameKey(name));
    return it == index.Styles.end() ? -1 : it->second.back();
}

void TStyleList::Renamed(int32_t style) {
    CheckKeyLocale();
    Renamed(names_, style);
    Renamed(displayNames_, style);
}

// The stored key is the only trace of the old name, as the style already has the new one; it finds
// the old entry and is replaced last.
void TStyleList::Renamed(TNameIndex& index, int32_t style) {
    // A style the index has not reached yet joins it with its new name.
    if (style < 0 || style >= static_cast<int32_t>(index.Keys.size())) return;
    std::string& key = index.Keys[static_cast<size_t>(style)];
    const std::string& now = NameKey((*Get(style)).*index.Field);
    if (now == key) return;
    EraseStyle(index.Styles, key, style);
    InsertStyle(index.Styles, now, style);
    key = now;
}

// Runs after the style has left the list. With 3 deleted, an entry of 1, 3, 5 becomes 1, 4.
void TStyleList::Deleted(TNameIndex& index, int32_t style) {
    // A style not indexed yet lies behind all indexed ones, so no stored index moves.
    if (style >= static_cast<int32_t>(index.Keys.size())) return;
    // The style leaves the index; the styles after it move down one.
    index.Keys.erase(index.Keys.begin() + style);
    for (auto it = index.Styles.begin(); it != index.Styles.end();) {
        std::vector<int32_t>& styles = it->second;
        styles.erase(std::remove(styles.begin(), styles.end(), style), styles.end());
        for (int32_t& i : styles)
            if (i > style) --i;
        it = styles.empty() ? index.Styles.erase(it) : std::next(it);
    }
}

int32_t TStyleList::IndexOfName(std::string_view name) const {
    return Find(names_, name);
}

int32_t TStyleList::IndexOfDisplayName(std::string_view name) const {
    return Find(displayNames_, name);
}

// Searches from the end, so that the highest index wins, as in the name lookups.
int32_t TStyleList::IndexOfBuiltIn(int32_t id) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Get(i)->BuiltInId == id) return i;
    return -1;
}

// Later styles overwrite earlier ones with the same number. An indexed style is not read again, so
// its SourceId has to be set before a lookup reaches it.
int32_t TStyleList::IndexOfSourceId(int32_t number) const {
    for (; sourceIds_.Indexed < Count(); ++sourceIds_.Indexed)
        sourceIds_.BySourceId[Get(sourceIds_.Indexed)->SourceId] = sourceIds_.Indexed;
    const auto it = sourceIds_.BySourceId.find(number);
    return it == sourceIds_.BySourceId.end() ? -1 : it->second;
}

int32_t TStyleList::IndexOfHotKey(int32_t key) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Get(i)->HotKey == key) return i;
    return -1;
}

// Unlike the other lookups, this one gives the lowest matching index.
int32_t TStyleList::IndexOfListLevel(const TAutoList* list, int32_t level) const {
    int32_t handle = static_cast<int32_t>(TAutoList::HandleOf(list));
    for (int32_t i = 0; i < Count(); ++i)
        if (Get(i)->ParFormat[paList] == handle && Get(i)->ParFormat[paListLevel] == level)
            return i;
    return -1;
}

void ResolveAllStyles(const TStyleList& list, int32_t flags, std::vector<TCharFormat>& chars,
                      std::vector<TParFormat>& pars) {
    const size_t n = static_cast<size_t>(list.Count());
    chars.assign(n, TCharFormat{});
    pars.assign(n, TParFormat{});
    // Each style's chain merged once: a style takes its base's merged formats and adds its
    // own, so that a chain thousands deep costs one merge per style, not one per level.
    enum : uint8_t { kOpen, kOnPath, kMerged };
    // A style is open until visited, on the path while its bases are being collected, and merged
    // once its formats can be copied by others.
    std::vector<uint8_t> state(n, kOpen);
    std::vector<int32_t> path;
    for (size_t i = 0; i < n; ++i) {
        path.clear();
        int32_t k = static_cast<int32_t>(i);
        // Climbs to a base that is already merged, missing, or on this same path. For 3 based on 2
        // and 2 on 0, the path is 3, 2, 0, and 0 is merged first.
        while (list.Get(k) && state[static_cast<size_t>(k)] == kOpen) {
            state[static_cast<size_t>(k)] = kOnPath;
            path.push_back(k);
            k = list.Get(k)->BaseStyle;
        }
        // A base back on the path closes a loop: every style of the path is cut where its own
        // chain closes, so each is merged apart.
        const bool looped = list.Get(k) && state[static_cast<size_t>(k)] == kOnPath;
        // Walked backwards so that the base's formats are ready before a style copies them.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const size_t at = static_cast<size_t>(*it);
            const TStyle& style = *list.Get(*it);
            if (looped) {
                MergeChain(style, chars[at], pars[at], flags);
            } else {
                const int32_t base = style.BaseStyle;
                if (list.Get(base)) {
                    chars[at] = chars[static_cast<size_t>(base)];
                    pars[at] = pars[static_cast<size_t>(base)];
                } else {
                    StartResolving(chars[at], pars[at], flags);
                }
                MergeCharFormat(chars[at], style.CharFormat);
                MergeParFormat(pars[at], style.ParFormat);
            }
        }
        // Marked only now, so that being on the path means just this walk. Later styles based on a
        // looped one can copy it, as its own chain has been cut already.
        for (int32_t s : path)
            state[static_cast<size_t>(s)] = kMerged;
    }
    // Has to wait until all styles are merged: it replaces outline level, list, language and
    // indents with values meant for one style, which styles based on it would otherwise inherit.
    for (size_t i = 0; i < n; ++i)
        FinishResolving(*list.Get(static_cast<int32_t>(i)), chars[i], pars[i], flags);
}

// Appends to the output without clearing it, nearest base first. The style itself, first in its
// chain, is left out.
void TStyleList::GetBaseChain(int32_t index, std::vector<int32_t>& out) const {
    const TStyle* style = Get(index);
    if (!style) return;
    std::vector<const TStyle*> chain = Chain(*style);
    for (size_t k = 1; k < chain.size(); ++k)
        out.push_back(chain[k]->ParFormat[paStyle]);
}

// Lists each style after its base and gives the base of each, -1 where there is none or a loop was
// cut. If 0 is based on 1 and 1 on 0, the order is 1, 0, and the bases are 1 for style 0 and -1
// for style 1.
void TStyleList::GetBaseOrder(std::vector<int32_t>& order, std::vector<int32_t>& bases) const {
    const size_t n = static_cast<size_t>(Count());
    order.clear();
    order.reserve(n);
    bases.assign(n, -1);
    enum : uint8_t { kOpen, kOnPath, kPlaced };
    std::vector<uint8_t> state(n, kOpen);
    std::vector<int32_t> path;
    for (int32_t i = 0; i < Count(); ++i) {
        path.clear();
        int32_t k = i;
        while (Get(k) && state[static_cast<size_t>(k)] == kOpen) {
            state[static_cast<size_t>(k)] = kOnPath;
            path.push_back(k);
            k = Get(k)->BaseStyle;
        }
        // Within the path each style's base is simply the next entry; the last one is settled
        // below.
        for (size_t at = 0; at + 1 < path.size(); ++at)
            bases[static_cast<size_t>(path[at])] = path[at + 1];
        // The walk ends at a style placed before, or at one of its own path: a loop, cut here.
        if (!path.empty() && Get(k) && state[static_cast<size_t>(k)] == kPlaced)
            bases[static_cast<size_t>(path.back())] = k;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            state[static_cast<size_t>(*it)] = kPlaced;
            order.push_back(*it);
        }
    }
}

// Appends without clearing, each style followed by those derived from it when recursive. Marking
// visited styles and leaving out the starting one makes loops end.
void TStyleList::GetDerivedStyles(int32_t index, std::vector<int32_t>& out, bool recursive) const {
    std::vector<bool> visited(static_cast<size_t>(Count()), false);
    auto walk = [&](auto&& self, int32_t parent) -> void {
        for (int32_t i = 0; i < Count(); ++i) {
            if (Get(i)->BaseStyle != parent || i == index || visited[static_cast<size_t>(i)])
                continue;
            visited[static_cast<size_t>(i)] = true;
            out.push_back(i);
            if (recursive) self(self, i);
        }
    };
    walk(walk, index);
}

void TStyleList::GetDisplayNames(std::vector<std::pair<std::string, int32_t>>& out) const {
    out.clear();
    for (int32_t i = 0; i < Count(); ++i)
        out.emplace_back(Get(i)->DisplayName, i);
}

void TStyleList::TagStyles() {
    for (int32_t i = 0; i < Count(); ++i)
        Get(i)->Tag = i;
    StorePositions();
}

void TStyleList::StorePositions() {
    for (int32_t i = 0; i < Count(); ++i)
        Get(i)->Position = i;
}

// ---- import ----

namespace {

// Imports into a working list and follows base and next links, so that styles the selected ones
// refer to come along. The map from source to destination index makes each source style import
// once and ends loops of links.
class TStyleImport {
public:
    TStyleImport(TStyleList& work, TImportStylesInfo& info, bool ask)
        : work_(work), info_(info), ask_(ask), map_(static_cast<size_t>(info.Source->Count()), -1) {
    }

    // False when the user cancelled.
    bool Run() {
        // Import takes its style off this list first, so each turn shortens it, and a style
        // reached through a link is not started again.
        pending_ = info_.Selected;
        while (!pending_.empty() && !cancelled_)
            Import(pending_.front());
        return !cancelled_;
    }

private:
    bool IsSelected(int32_t s) const {
        return std::find(info_.Selected.begin(), info_.Selected.end(), s) != info_.Selected.end();
    }
    bool IsHandled(int32_t d) const {
        return std::find(handled_.begin(), handled_.end(), d) != handled_.end();
    }

    // Returns the destination index of a source style, adding or replacing it if needed; -1 when
    // the source has no such style or the user cancelled.
    int32_t Import(int32_t s) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), s), pending_.end());
        // Cancel ends the whole import: links still being mapped ask nothing more.
        if (cancelled_) return -1;
        const TStyle* source = info_.Source->Get(s);
        if (!source) return -1;
        if (map_[static_cast<size_t>(s)] >= 0) return map_[static_cast<size_t>(s)];
        int32_t d = work_.IndexOfName(source->Name);
        if (d < 0) {
            TStyle* copy = work_.Add(std::make_unique<TStyle>(&work_, *source));
            d = copy->ParFormat[paStyle];
            // Entered before the links are followed, so a link leading back here finds the index
            // instead of importing again.
            map_[static_cast<size_t>(s)] = d;
            handled_.push_back(d);
            info_.Added.push_back(d);
            MapLinks(*copy, *source);
            return d;
        }
        map_[static_cast<size_t>(s)] = d;
        // In these cases the destination style stays as it is, and the source's links are not
        // followed. SelectedOnly limits replacing alone: a missing style reached through a link
        // has been added above.
        if (IsHandled(d) || info_.ReplaceMode != 1 || noToAll_ ||
            (info_.SelectedOnly && !IsSelected(s)))
            return d;
        // Noted before asking, so a second source style of the same name does not ask again, even
        // after a no.
        handled_.push_back(d);
        if (ask_ && !Confirm(*source)) return d;
        if (cancelled_) return d;
        TStyle* target = work_.Get(d);
        target->Assign(*source);
        // Assign brought the source's own index; MapLinks reads this word to know which style it
        // is working on.
        target->ParFormat[paStyle] = d;
        info_.Replaced.push_back(d);
        MapLinks(*target, *source);
        return d;
    }

    // True to replace; sets the cancel, no-to-all and stop-asking states.
    bool Confirm(const TStyle& source) {
        std::string text = "Replace style \"" + source.DisplayName +
                           "\" in destination style list with corresponding style from source "
                           "style list?";
        MessageDlgInfo.LastButton = mbCancel;
        uint16_t answer = ShowMessageBox(text, mtConfirmation,
                                         ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel) |
                                             ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll));
        switch (answer) {
        case mrYes:
            return true;
        case mrYesToAll:
            // Later styles are replaced without a question.
            ask_ = false;
            return true;
        case mrNoToAll:
            ask_ = false;
            noToAll_ = true;
            return false;
        case mrNo:
            return false;
        // Any other answer, not just the cancel button, ends the import.
        default:
            cancelled_ = true;
            return false;
        }
    }

    // Replaces the source indexes that were copied with the style by destination indexes,
    // importing the linked styles on the way. That may add styles to the list, but they are held
    // by pointer, so the reference stays valid.
    void MapLinks(TStyle& copy, const TStyle& source) {
        int32_t d = copy.ParFormat[paStyle];
        if (source.BaseStyle != -1) {
            int32_t base = Import(source.BaseStyle);
            // Two source styles can match one destination style by name; a style based on its
            // namesake would end up based on itself.
            work_.Get(d)->BaseStyle = base == d ? -1 : base;
        }
        if (source.NextStyle != -1) work_.Get(d)->NextStyle = Import(source.NextStyle);
    }

    TStyleList& work_;
    TImportStylesInfo& info_;
    bool ask_;
    std::vector<int32_t> map_; // source index -> destination index, -1 not yet
    std::vector<int32_t> pending_;
    // Destination indexes already added, replaced or asked about.
    std::vector<int32_t> handled_;
    bool noToAll_ = false;
    bool cancelled_ = false;
};

} // namespace

// Reports added and replaced styles by their index in this list. Built-in styles are identified at
// the end whatever the outcome.
bool TStyleList::ImportStyles(TImportStylesInfo& info, bool ask) {
    info.Added.clear();
    info.Replaced.clear();
    bool done = true;
    if (info.Source) {
        // All changes go into a copy, so cancelling leaves this list as it was.
        TStyleList work(Document);
        work.Assign(*this);
        done = TStyleImport(work, info, ask).Run();
        if (done) {
            for (int32_t i = 0; i < work.Count(); ++i) {
                // Importing only appends, so existing styles keep their index and are assigned in
                // place, which keeps pointers to them valid. Add raises the count by one each
                // turn, so the rest follow in order.
                if (i < Count())
                    Get(i)->Assign(*work.Get(i));
                else
                    Add(std::make_unique<TStyle>(this, *work.Get(i)));
            }
        } else {
            // The indexes belong to the discarded copy.
            info.Added.clear();
            info.Replaced.clear();
        }
    }
    if (styleManager) styleManager->IdentifyBuiltInStyles(*this);
    return done;
}

// ---- the manager ----

TStyleManager::TStyleManager() {
    auto add = [this](const char* name, int32_t base, int32_t next) {
        TStyle* s = BuiltIn.Add(std::make_unique<TStyle>(&BuiltIn));
        s->SetNames(name, name);
        s->BaseStyle = base;
        s->NextStyle = next == -2 ? s->ParFormat[paStyle] : next; // -2: itself
        return s;
    };
    // Must come first: the styles below name it as index 0, and EnsureNormalStyle selects that
    // index.
    TStyle* normal = add("Normal", -1, 0);
    normal->CharFormat[cfFont] = DefaultCharFormat[cfFont];
    normal->CharFormat[cfSize] = 20;
    for (int32_t h = 1; h <= 9; ++h) {
        TStyle* s = add(BuiltInStyleNames[h], 0, 0);
        // The nine headings get the outline and list levels 0 to 8.
        s->ParFormat[paOutlineLevel] = h - 1;
        s->ParFormat[paListLevel] = h - 1;
    }
    add("Header", 0, -2);
    add("Footer", 0, -2);
    TStyle* tocTitle = add("TOC Title", -1, -1);
    tocTitle->CharFormat[cfSize] = 24;
    tocTitle->CharFormat[cfBold] = 1;
    tocTitle->ParFormat[paAlignment] = 1;
    tocTitle->ParFormat[paKeepWithNext] = 1;
    tocTitle->ParFormat[paSpaceBefore] = 120;
    // Takes table entries 19 to 27, with left indents from 0 to 1920 in steps of 240.
    for (int32_t l = 1; l <= 9; ++l)
        add(BuiltInStyleNames[18 + l], -1, -1)->ParFormat[paLeftIndent] = 240 * (l - 1);
    // Takes table entries 10 to 18. The first has a left indent of 480 and a first indent of -240,
    // so its first line starts at 240.
    for (int32_t l = 1; l <= 9; ++l) {
        TStyle* s = add(BuiltInStyleNames[9 + l], 0, -2);
        s->ParFormat[paLeftIndent] = 480 + 240 * (l - 1);
        s->ParFormat[paFirstIndent] = -240;
        s->ParFormat[paWidowControl] = 1;
    }
    TStyle* indexHeading = add("Index Heading", 0, -2);
    indexHeading->CharFormat[cfBold] = 1;
    indexHeading->ParFormat[paAlignment] = 1;
    indexHeading->ParFormat[paKeepWithNext] = 1;
    indexHeading->ParFormat[paSpaceBefore] = 144;
    indexHeading->ParFormat[paSpaceAfter] = 72;
    add("Footnote Text", 0, -2)->CharFormat[cfSize] = 20;
    add("Endnote Text", 0, -2)->CharFormat[cfSize] = 20;
    // Sets the ids by name, which works only while the names above match the table.
    IdentifyBuiltInStyles(BuiltIn);
}

// Matches by name without regard to case and gives a match the table's spelling. A style that no
// longer matches loses its id.
void TStyleManager::IdentifyBuiltInStyles(TStyleList& list) const {
    if (Suspended) return;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TStyle& s = *list.Get(i);
        s.BuiltInId = -1;
        // The shown and the stored table hold the same texts.
        for (int32_t id = 0; id < BUILT_IN_STYLE_COUNT; ++id)
            if (strcasecmp(s.Name.c_str(), BuiltInStyleNames[id]) == 0) {
                s.BuiltInId = id;
                break;
            }
        if (s.BuiltInId >= 0) {
            s.SetNames(BuiltInStyleNames[s.BuiltInId], BuiltInStyleNames[s.BuiltInId]);
            // Heading ids 1 to 9 give the levels 0 to 8, whatever level the style had.
            if (s.IsHeading()) s.ParFormat[paOutlineLevel] = s.BuiltInId - 1;
        } else {
            // Outside the table, the display name always follows the name.
            s.SetNames(s.Name, s.Name);
        }
    }
}

// With replace mode 0 an existing style of that name is left alone and no question is asked; a
// missing one is appended at the end of the list.
void TStyleManager::EnsureNormalStyle(TStyleList& list) const {
    TImportStylesInfo info;
    info.ReplaceMode = 0;
    info.Source = &BuiltIn;
    info.Selected = {0};
    list.ImportStyles(info, true);
}

TStyleManager* StyleManager() {
    return styleManager;
}
// Only swaps the pointer; the caller deals with the manager it held before.
void SetStyleManager(TStyleManager* manager) {
    styleManager = manager;
}
// Hands over one function that makes the manager and one that removes it. The fonts must be
// applied first, because the constructor copies the font word of DefaultCharFormat.
void InstallStyleManager() {
    SetStyleManagerSlot({[] {
                             // The font manager is made by now; the built-in styles start
                             // from its document fonts.
                             if (const TFontManager* fonts = FontManager())
                                 ApplyDefaultFonts(*fonts);
                             delete StyleManager();
                             SetStyleManager(new TStyleManager());
                         },
                         [] {
                             delete StyleManager();
                             // Without a manager, ImportStyles skips identifying the built-in
                             // styles.
                             SetStyleManager(nullptr);
                         }});
}
void SetHotKeyTextFunc(THotKeyTextFunc func) {
    hotKeyText = func;
}

} // namespace vel
