#pragma once
// Paragraph styles. Every document owns one TStyleList; paStyle of a paragraph format is an
// index into it. The process-wide TStyleManager owns the built-in default styles and names
// built-in styles. Base and next styles are indices into the same list; chains are followed
// with a guard, so styles based on each other in a loop never hang (the loop is cut where it
// closes).

#include "engine/model/Formats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TDoc;
class TStyleList;
class TAutoList;

inline constexpr int32_t BUILT_IN_STYLE_COUNT = 92;

// Flags of TStyle::ResolveFormat.
enum : int32_t {
    rfFromUndefined = 1, // start from undefined formats instead of the engine defaults
    rfKeepLanguage = 2,
    rfListIndents = 4, // indents from the style's list level
};

class TStyle {
public:
    explicit TStyle(TStyleList* owner);
    TStyle(TStyleList* owner, const TStyle& source); // CreateCopy
    // Everything but the owner and the source id.
    void Assign(const TStyle& source);
    // Renames the style, keeping its list's name index right.
    void SetNames(std::string name, std::string displayName);

    void ResolveFormat(TCharFormat* charFormat, TParFormat* parFormat, int32_t flags) const;
    std::string GetDescription(bool withBase) const;
    bool IsHeading() const { return BuiltInId >= 1 && BuiltInId <= 9; }
    bool HasList() const { return ParFormat[paList] != 0 && ParFormat[paList] != UNDEFINED_VALUE; }
    bool HasLowerCaseRtfName() const {
        return BuiltInId >= 1 && BuiltInId <= 46 && BuiltInId != 28 && BuiltInId != 45;
    }

    TStyleList* Owner = nullptr;
    int32_t SourceId = -1; // the file's number for the style while it is read; set before Add
    int32_t BuiltInId = -1;
    // Once the style is in a list, the two names change only through SetNames and Assign:
    // the list finds its styles by name through an index that those two keep right.
    std::string Name;        // stored, written to files
    std::string DisplayName; // shown
    int32_t BaseStyle = -1;
    int32_t NextStyle = -1;
    int32_t HotKey = 0;
    TCharFormat CharFormat; // own settings; UNDEFINED_VALUE where not set
    TParFormat ParFormat;   // paStyle = own index; paList a list handle or 0
    uint8_t WriterMark = 0;
    // While a change request's copy of the sheet is edited: the index the style has in the
    // document's sheet (-1 for a style added to the copy) and its index in the copy. Neither
    // is copied by Assign, so a style overwritten from another sheet keeps its own.
    int32_t Tag = -1;
    int32_t Position = -1;

private:
    friend class TStyleList;
    // The style's index in its owner's list, kept by the list; -1 before it is added. Not
    // copied by Assign; a copy made by value is told apart by its address.
    int32_t listIndex_ = -1;
};

// Style names compare without regard to case, by the user locale's string sort.
bool SameStyleName(std::string_view a, std::string_view b);

void MergeCharFormat(TCharFormat& target, const TCharFormat& source);
// Set words of the source; the two indent words keep a hanging first line in place.
void MergeParFormat(TParFormat& target, const TParFormat& source);

struct TImportStylesInfo {
    uint8_t ReplaceMode = 0;
    const TStyleList* Source = nullptr;
    std::vector<int32_t> Selected;
    std::vector<int32_t> Added;
    std::vector<int32_t> Replaced;
    uint8_t SelectedOnly = 0;
};

class TStyleList {
public:
    explicit TStyleList(TDoc* document = nullptr) : Document(document) {}
    TStyleList(const TStyleList&) = delete;
    TStyleList& operator=(const TStyleList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(styles_.size()); }
    TStyle* Get(int32_t index) const {
        return index >= 0 && index < Count() ? styles_[static_cast<size_t>(index)].get() : nullptr;
    }
    // Stores the new index in the style's paStyle and appends it.
    TStyle* Add(std::unique_ptr<TStyle> style);
    void Assign(const TStyleList& other);
    void Clear();
    // Children of the style take its base; links are renumbered.
    void Delete(int32_t index);
    // False when the user cancelled; nothing changed then.
    bool ImportStyles(TImportStylesInfo& info, bool ask);

    // The last style of the name (compared as SameStyleName compares), -1 for none.
    int32_t IndexOfName(std::string_view name) const;
    int32_t IndexOfDisplayName(std::string_view name) const;
    int32_t IndexOfBuiltIn(int32_t id) const;
    // The last style whose SourceId is the number, -1 for none.
    int32_t IndexOfSourceId(int32_t number) const;
    int32_t IndexOfHotKey(int32_t key) const;
    bool HasHotKey(int32_t key) const { return key != 0 && IndexOfHotKey(key) >= 0; }
    int32_t IndexOfListLevel(const TAutoList* list, int32_t level) const;
    // Base, base's base, ..., nearest first; stops where the chain loops.
    void GetBaseChain(int32_t index, std::vector<int32_t>& out) const;
    // Every style once, each after the styles of its chain of bases, and the base each takes
    // its inherited formats from: -1 for a root, and for the style whose base would close a
    // loop (the loop is cut there). Resolving each style from its base's result in this order
    // walks a chain thousands of styles deep once, not once per style.
    void GetBaseOrder(std::vector<int32_t>& order, std::vector<int32_t>& bases) const;
    void GetDerivedStyles(int32_t index, std::vector<int32_t>& out, bool recursive) const;
    void GetDisplayNames(std::vector<std::pair<std::string, int32_t>>& out) const;
    // Tag and position of every style := its index (a fresh copy of the document's sheet).
    void TagStyles();
    // Position of every style := its index.
    void StorePositions();

    TDoc* Document = nullptr;

private:
    friend class TStyle;

    // Finds styles by one of their names without comparing every name: each name's compare
    // key (equal exactly where SameStyleName finds names the same) leads to the styles that
    // have it. Derived data, brought up to date at each lookup: the first Keys.size() styles
    // are in it and styles added since join it at the next lookup (so a style may still be
    // named directly after Add); SetNames, Assign and Delete keep the styles in it right.
    struct TNameIndex {
        std::string TStyle::*Field; // the name it finds styles by
        // Invariant: Keys.size() <= Count(); for i below it, Keys[i] is the key of style i's
        // name, and i is listed under that key in Styles (and under no other), ascending.
        std::vector<std::string> Keys;
        std::unordered_map<std::string, std::vector<int32_t>> Styles;
    };
    // The same for source ids, which do not change once a style is in the list. Invariant:
    // for the first Indexed styles, BySourceId[id] is the last of them with that SourceId.
    struct TSourceIdIndex {
        std::unordered_map<int32_t, int32_t> BySourceId;
        int32_t Indexed = 0;
    };
    // The keys are those of the user locale; another empties the indexes.
    void CheckKeyLocale() const;
    // The compare key of a name; the last one made is kept, as a name looked up and not
    // found is mostly the name of the style added next.
    const std::string& NameKey(std::string_view name) const;
    // Brings the index up to the list's end first.
    int32_t Find(TNameIndex& index, std::string_view name) const;
    // The style's names changed: its entries move to their new keys.
    void Renamed(int32_t style);
    void Renamed(TNameIndex& index, int32_t style);
    void Deleted(TNameIndex& index, int32_t style);

    std::vector<std::unique_ptr<TStyle>> styles_;
    // Invariant: styles_[i]->listIndex_ == i for every i.
    mutable TNameIndex names_{&TStyle::Name, {}, {}}, displayNames_{&TStyle::DisplayName, {}, {}};
    mutable TSourceIdIndex sourceIds_;
    // The user locale the keys were made in; the last key made and its name.
    mutable uint32_t keyLangId_ = 0;
    mutable std::string lastName_, lastKey_;
    mutable bool lastKeyValid_ = false;
};

class TStyleManager {
public:
    TStyleManager(); // builds the 34 built-in default styles
    void IdentifyBuiltInStyles(TStyleList& list) const;
    void EnsureNormalStyle(TStyleList& list) const;

    TStyleList BuiltIn;
    uint8_t Suspended = 0;
};

// nullptr until the shared managers create it.
TStyleManager* StyleManager();
void SetStyleManager(TStyleManager* manager);
// Gives the shared managers (ui/SharedManagers.h) the making and releasing of the style
// manager; start-up calls it after EngineUnitInit and before CreateSharedManagers. The
// style manager is made after the font manager, so that is where the default formats take
// the document fonts (ApplyDefaultFonts) before the built-in styles copy them.
void InstallStyleManager();

// The text of a hot key in the hot-key manager's form; the hot-key manager installs it.
using THotKeyTextFunc = std::string (*)(int32_t key);
void SetHotKeyTextFunc(THotKeyTextFunc func);

} // namespace vel
