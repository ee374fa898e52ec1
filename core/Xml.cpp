/*
 * Builds, searches, renames, writes and loads XML trees whose nodes, strings and attributes live
 * in one arena per tree, reached through the store pointer in a node's Text. Additions carve from
 * that arena, and what they replace stays there until the store is deleted, which returns its
 * blocks to a per-thread cache. LoadXmlFile parses a file into such a tree; a caller may then run
 * ResolveXmlPrefixes before lookups by tag, and SaveXmlFile writes the tree to the file name kept
 * in the store. A failed lookup gives the shared empty node, which has no store, so methods that
 * change a node test for it first.
 */
#include "core/Xml.h"

#include "core/Languages.h"
#include "core/XmlStore.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace vel {

// These four switches are plain globals, neither per thread nor per tree: one set around a load or
// save also acts on another that runs at the same time.
uint8_t XmlTrimUnlessPreserved = 0;
uint8_t XmlOdfWhitespace = 0;
uint8_t XmlTextNodes = 0;
uint8_t XmlLineBreaks = 0;

const char* XmlStatusText(TXmlStatus status) {
    switch (status) {
    case TXmlStatus::Ok:
        return "no error";
    case TXmlStatus::NoElement:
        return "no element";
    case TXmlStatus::ZeroByte:
        return "zero byte in the text";
    case TXmlStatus::Unclosed:
        return "text ends inside an element";
    case TXmlStatus::TooDeep:
        return "elements nested too deeply";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a number.
    return "unknown error";
}

// ---------------------------------------------------------------------------------------
// Storage

// The node pool. Nodes, their children arrays and attributes are carved from blocks of
// their tree's arena, in document order; a freed tree's blocks wait here for the next tree
// of this thread instead of going back to the heap, as much as XmlPoolLimit nodes fill:
// enough for the small parts of a package, which come and go by the dozen.
// A document read after another thus reuses its memory, and a tree is walked through
// memory in order.
namespace {

// With a node of 64 bytes this is 16384 * 64 = 1048576 bytes divided by the block size, rounded
// down to whole blocks.
constexpr size_t BlockCacheLimit = XmlPoolLimit * sizeof(TXML) / TXmlArena::BlockSize;

struct TXmlBlockCache {
    std::vector<std::byte*> Free;
    ~TXmlBlockCache() {
        // Cleared before the blocks are deleted: an arena destroyed later on this thread sees the
        // flag and leaves the dead vector alone.
        Alive = false;
        for (std::byte* block : Free)
            delete[] block;
    }
    // Trees freed after the cache itself (at thread or process exit) go to the heap.
    static thread_local bool Alive;
};
// Kept outside the object's own data because a bool has no destructor: it can still be read after
// BlockCache has been destroyed.
thread_local bool TXmlBlockCache::Alive = true;
thread_local TXmlBlockCache BlockCache;

} // namespace

int32_t XmlPooledBlocks() {
    // The flag is tested first, since the vector may not be touched once the cache is gone.
    return TXmlBlockCache::Alive ? static_cast<int32_t>(BlockCache.Free.size()) : 0;
}

// Blocks go to the cache of the thread that destroys the arena, which need not be the one that
// allocated them. No node destructor runs here, so nodes in the arena must own nothing outside it.
// The pieces in Large are freed by their own pointers.
TXmlArena::~TXmlArena() {
    for (std::byte* block : Blocks) {
        if (TXmlBlockCache::Alive && BlockCache.Free.size() < BlockCacheLimit) {
            BlockCache.Free.push_back(block);
        } else {
            delete[] block;
        }
    }
}

// Makes a fresh block current and allocates from it. The room left in the previous block is given
// up, as Next and Left are overwritten.
void* TXmlArena::AllocateInNewBlock(size_t bytes, size_t alignment) {
    // Large pieces (the children of a long body) get memory of their own.
    if (bytes > BlockSize / 4 * 3) {
        // Next and Left stay as they are, so small pieces go on filling the current block. The
        // extra alignment bytes leave room to move the start up.
        Large.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes + alignment));
        auto at = reinterpret_cast<uintptr_t>(Large.back().get());
        // Rounds up to the next multiple of the alignment, which must be a power of two: for an
        // address ending in 3 and an alignment of 8, (0 - 3) & 7 = 5 is added.
        at += (0 - at) & (alignment - 1);
        return reinterpret_cast<void*>(at);
    }
    std::byte* block = nullptr;
    if (TXmlBlockCache::Alive && !BlockCache.Free.empty()) {
        block = BlockCache.Free.back();
        BlockCache.Free.pop_back();
    } else {
        block = new std::byte[BlockSize];
    }
    Blocks.push_back(block);
    Next = block;
    Left = BlockSize;
    // The request is at most three quarters of a block, so it fits into the empty one just
    // installed.
    return Allocate(bytes, alignment);
}

// The copy has no terminating zero and is valid as long as the tree. An empty text takes no memory
// and gives a view with a null pointer.
std::string_view TXmlArena::Copy(std::string_view text) {
    if (text.empty()) return {};
    auto* at = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

std::u16string_view TXmlArena::Copy(std::u16string_view text) {
    if (text.empty()) return {};
    auto* at = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
    std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    return {at, text.size()};
}

// Keeps the pointer and copies nothing: the bytes must already be in storage that lasts as long as
// the tree. SetTag and AddChild copy into the arena first for this reason.
TXmlName& TXmlName::operator=(std::string_view name) {
    Data = name.data();
    Length = static_cast<uint32_t>(std::min<size_t>(name.size(), UINT32_MAX));
    return *this;
}

// Text grows in the arena, where what it leaves behind stays readable until the tree goes:
// a text appended to itself reads its old copy.
bool TXmlText::Reserve(size_t size) {
    if (Store == nullptr) return false;
    if (size <= Capacity) return true;
    if (size > UINT32_MAX) throw std::bad_alloc();
    // A text set once (the parser's) takes what it needs; one appended to doubles.
    const size_t capacity =
        Capacity == 0 ? size
                      : std::min<size_t>(std::max<size_t>(size, Capacity * size_t{2}), UINT32_MAX);
    // With a capacity of 5, a need of 6 gives 10 units and a need of 30 gives 30. Doubling keeps
    // appending one character at a time from copying the whole text each time.
    auto* grown = static_cast<char16_t*>(
        Store->Arena.Allocate(capacity * sizeof(char16_t), alignof(char16_t)));
    if (Size > 0) std::memcpy(grown, Data, Size * sizeof(char16_t));
    Data = grown;
    Capacity = static_cast<uint32_t>(capacity);
    return true;
}

TXmlText& TXmlText::operator=(std::u16string_view text) {
    // A view of this text itself is never longer than it, so it stays in place.
    if (!Reserve(text.size())) return *this;
    // memmove, because the source may overlap the target: assigning "abcd" its own tail "bcd"
    // shifts three units down by one.
    if (!text.empty()) std::memmove(Data, text.data(), text.size() * sizeof(char16_t));
    Size = static_cast<uint32_t>(text.size());
    return *this;
}

TXmlText& TXmlText::operator+=(std::u16string_view text) {
    if (text.empty() || !Reserve(Size + text.size())) return *this;
    // If Reserve moved the text, a view of the old copy is still readable in the arena, so
    // appending a text to itself doubles it.
    std::memmove(Data + Size, text.data(), text.size() * sizeof(char16_t));
    Size += static_cast<uint32_t>(text.size());
    return *this;
}

// The tag is stored as a view, so it must already lie in the tree's storage. The node is built in
// place and goes with the arena without its destructor being run.
TXML* NewXmlNode(TXmlStore* store, std::string_view tag) {
    auto* node = new (store->Arena.Allocate(sizeof(TXML), alignof(TXML))) TXML(store);
    node->Tag = tag;
    return node;
}

TXML* XmlEmptyNode() {
    // Allocated once and not deleted, so the pointer stays valid even in destructors that run at
    // program exit.
    static TXML* empty = new TXML(TXML::TEmpty{});
    return empty;
}

// ---------------------------------------------------------------------------------------
// Nodes

static_assert(sizeof(TXML) <= 64, "a node is a cache line at most");

// A root built this way is on the heap and outside its own arena: InArena stays false, and
// FreeXmlTree deletes it as an ordinary object.
TXML::TXML() : Text(new TXmlStore()), OwnsStore(true) {}

// The delegated constructor has finished by the time SetTag runs, so the store exists, and if the
// copy throws, the destructor still frees it.
TXML::TXML(std::string_view tag) : TXML() {
    SetTag(tag);
}

// Leaves Text.Store null. Store() would dereference that pointer, so code that may meet this node
// has to test for it beforehand.
TXML::TXML(TEmpty) {}

TXML::TXML(TXmlStore* store) : Text(store), InArena(true) {}

TXML::~TXML() {
    if (OwnsStore) delete Text.Store;
}

// Derives the room from the count instead of storing it: 3 children have room for 4, 5 have room
// for 8, and 8 fill theirs exactly. An array with ExactKids counts as full, and none at all has
// room for 0, so the next AddChild allocates.
int32_t TXML::KidCapacity() const {
    if (KidCount == 0 || ExactKids) return KidCount;
    return std::max(4, static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(KidCount))));
}

void FreeXmlTree(TXML* node) {
    if (node == nullptr || node == XmlEmptyNode()) return;
    if (!node->InArena) {
        // The destructor deletes the store, and with it the descendants.
        delete node;
    } else if (node->OwnsStore) {
        // The root lives in its own arena, with everything below it.
        delete node->Text.Store;
    } else {
        // A branch of a tree: it stays in its parent, empty, until the root goes.
        node->Kids = nullptr;
        // The count goes to zero with the pointer, so KidCapacity() gives 0 and a later AddChild
        // on this branch allocates a new array. The memory of the old children is not reused
        // before the tree goes.
        node->KidCount = 0;
        node->ExactKids = false;
        node->Tag = std::string_view();
        node->Text.clear();
        node->FirstAttribute = node->LastAttribute = -1;
    }
}

void TXML::SetTag(std::string_view tag) {
    if (this == XmlEmptyNode()) return;
    // The former tag's bytes stay in the arena, so views taken of it earlier remain readable.
    Tag = Store().Arena.Copy(tag);
}

void TXML::SetFileName(std::string_view fileName) {
    if (this == XmlEmptyNode()) return;
    // Kept in the store, not in the node, so setting it through a branch changes it for the whole
    // tree.
    Store().FileName = Store().Arena.Copy(fileName);
}

std::string_view TXML::FileName() const {
    return Text.Store != nullptr ? Text.Store->FileName : std::string_view();
}

// ---------------------------------------------------------------------------------------
// Namespaces

class TXmlPrefixResolver {
public:
    explicit TXmlPrefixResolver(std::span<const TXmlPrefix> prefixes) : prefixes_(prefixes) {}

    // Visits a node before its children. The node's own declarations are read first, because they
    // also apply to its own tag and attributes; the marks taken here undo them once the subtree is
    // done.
    void Walk(TXML* node) {
        const size_t scopeMark = scope_.size();
        const int32_t oddMark = odd_;
        const int32_t count = node->AttributeCount();
        for (int32_t i = 0; i < count; ++i) {
            const std::string_view name = node->AttributeName(i);
            if (name != "xmlns" && name.substr(0, 6) != "xmlns:") continue;
            // "xmlns:w" gives "w", while plain "xmlns" gives the empty prefix of the default
            // namespace.
            const std::string_view prefix = name.size() > 6 ? name.substr(6) : std::string_view();
            const std::u16string uri = node->AttributeValue(i);
            int32_t known = -1;
            // Stops at the first entry with this URI, so if several entries share one, the
            // earliest decides the prefix.
            for (size_t k = 0; k < prefixes_.size() && known < 0; ++k)
                if (std::equal(uri.begin(), uri.end(), prefixes_[k].Uri.begin(),
                               prefixes_[k].Uri.end()))
                    known = static_cast<int32_t>(k);
            // A namespace of no interest is pushed too: it must hide an outer binding of the same
            // prefix.
            scope_.push_back({prefix, known});
            // With "w" as the wanted prefix of a namespace, binding that namespace to "ns0" counts
            // as odd, and so does binding "w" to some other namespace. Binding "x" to an unlisted
            // one does not.
            if (known >= 0 ? prefixes_[static_cast<size_t>(known)].Prefix != prefix
                           : IsKnownPrefix(prefix))
                ++odd_;
        }
        // While no odd binding is in scope, names already read as wanted and the search per name
        // is skipped. In a comment node the tag is not an element name, so it is left alone.
        if (odd_ > 0 && !node->Comment) {
            std::string renamed;
            if (Renamed(node->Tag, true, renamed)) node->SetTag(renamed);
            for (int32_t i = 0; i < count; ++i) {
                TXmlAttribute& attribute = node->Store().Attributes[node->FirstAttribute + i];
                if (!Renamed(attribute.NameView(), false, renamed)) continue;
                // The name has to be copied, since the local string is overwritten by the next
                // rename.
                const std::string_view copy = node->Store().Arena.Copy(renamed);
                attribute.Name = copy.data();
                attribute.NameLength = static_cast<uint32_t>(copy.size());
            }
        }
        for (TXML* child : node->Children())
            Walk(child);
        // Drops this node's declarations, so that its following siblings see just those of their
        // ancestors.
        scope_.resize(scopeMark);
        odd_ = oddMark;
    }

private:
    struct TBinding {
        std::string_view Prefix;
        int32_t Known; // index into the prefixes; -1: a namespace of no interest
    };

    bool IsKnownPrefix(std::string_view prefix) const {
        return std::any_of(prefixes_.begin(), prefixes_.end(),
                           [&](const TXmlPrefix& p) { return p.Prefix == prefix; });
    }

    // The name the reader should see, when it is not the one written.
    bool Renamed(std::string_view name, bool element, std::string& out) const {
        const size_t colon = name.find(':');
        // an attribute without a prefix is in no namespace
        if (colon == std::string_view::npos && !element) return false;
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        const std::string_view local =
            colon == std::string_view::npos ? name : name.substr(colon + 1);
        // Both prefixes are reserved by the namespace standard. Leaving them keeps xml:space and
        // the declarations themselves as written.
        if (prefix == "xml" || prefix == "xmlns") return false;
        // Searched from the end, because the innermost declaration of a prefix overrides the outer
        // ones.
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
            if (it->Prefix != prefix) continue;
            if (it->Known < 0) {
                // The mark is needed only where the name could be mistaken for a listed one: "w:p"
                // becomes "~w:p", but "x:p" stays.
                if (!IsKnownPrefix(prefix)) return false;
                out = "~";
                out += name;
                return true;
            }
            const std::string_view wanted = prefixes_[static_cast<size_t>(it->Known)].Prefix;
            if (wanted == prefix) return false;
            // Both "ns0:p" and an unprefixed "p" under a default declaration become "w:p" when "w"
            // is the wanted prefix.
            out = wanted;
            out += ':';
            out += local;
            return true;
        }
        return false; // undeclared: taken as written
    }

    std::span<const TXmlPrefix> prefixes_;
    // The declarations in force, outermost first, as a stack from the root down to the current
    // node.
    std::vector<TBinding> scope_;
    int32_t odd_ = 0; // bindings in scope under which some name reads otherwise than written
};

void ResolveXmlPrefixes(TXML* root, std::span<const TXmlPrefix> prefixes) {
    if (root == nullptr || root == XmlEmptyNode() || prefixes.empty()) return;
    TXmlPrefixResolver(prefixes).Walk(root);
}

TXML* TXML::FindChild(std::string_view tag) const {
    for (TXML* child : Children()) {
        if (child->Tag == tag) return child;
    }
    return XmlEmptyNode();
}

int32_t TXML::AttributeCount() const {
    if (FirstAttribute < 0 || Text.Store == nullptr) return 0;
    const int32_t stored = Store().Attributes.Size();
    // The range is cut to the entries that exist: First 1 and Last 4 in a list of 3 give min(5, 3)
    // - 1 = 2.
    return std::max(0, std::min(LastAttribute + 1, stored) - FirstAttribute);
}

std::string_view TXML::AttributeName(int32_t index) const {
    if (index < 0 || index >= AttributeCount()) return {};
    return Store().Attributes[FirstAttribute + index].NameView();
}

// Values added by AddAttributeW are stored as UTF-16 and copied; others are kept as raw bytes and
// decoded on each call, so keep the result rather than asking again in a loop.
std::u16string TXML::AttributeValue(int32_t index) const {
    std::u16string value;
    if (index < 0 || index >= AttributeCount()) return value;
    const TXmlAttribute& attribute = Store().Attributes[FirstAttribute + index];
    if (attribute.IsBuilt()) {
        value = attribute.Built();
    } else {
        DecodeXmlRange(static_cast<const uint8_t*>(attribute.Value), attribute.ValueLength, value);
    }
    return value;
}

TXML* TXML::FindChildByAttribute(std::string_view tag, std::string_view attribute,
                                 std::u16string_view value) const {
    for (TXML* child : Children()) {
        if (child->Tag != tag) continue;
        const int32_t count = child->AttributeCount();
        for (int32_t i = 0; i < count; ++i) {
            // The name is compared first, so a value is decoded only for an attribute that could
            // match. A child with the right tag but no such attribute does not end the search.
            if (child->AttributeName(i) == attribute && child->AttributeValue(i) == value)
                return child;
        }
    }
    return XmlEmptyNode();
}

bool TXML::GetAttribute(std::string_view name, std::u16string& value) const {
    const int32_t count = AttributeCount();
    for (int32_t i = 0; i < count; ++i) {
        if (AttributeName(i) == name) {
            value = AttributeValue(i);
            return true;
        }
    }
    return false;
}

bool TXML::GetWmlAttributeW(std::string_view name, std::u16string& value) const {
    value.clear();
    const int32_t count = AttributeCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view candidate = AttributeName(i);
        // Compares in place without building "w:" + name. The prefix is taken literally, so a file
        // that binds another prefix needs ResolveXmlPrefixes first.
        if (candidate.size() == name.size() + 2 && candidate.starts_with("w:") &&
            candidate.substr(2) == name) {
            value = AttributeValue(i);
            return true;
        }
    }
    return false;
}

bool TXML::GetWmlAttribute(std::string_view name, std::string& value) const {
    std::u16string wide;
    const bool found = GetWmlAttributeW(name, wide);
    value = found ? WideToAnsi(DefaultCodePage, wide) : std::string();
    return found;
}

TXML* TXML::AddChild(std::string_view tag) {
    // The shared empty node never grows: writes on a failed lookup go nowhere.
    if (this == XmlEmptyNode()) return this;
    TXmlStore& store = Store();
    if (KidCount == KidCapacity()) {
        // Doubled from 4, so that KidCapacity() can tell how much room there is.
        const auto capacity =
            static_cast<int32_t>(std::max(4u, std::bit_ceil(static_cast<uint32_t>(KidCount) + 1)));
        // The old array stays in the arena, so a span from Children() taken before this call still
        // shows the former children, though not the new one.
        auto* grown = static_cast<TXML**>(
            store.Arena.Allocate(sizeof(TXML*) * static_cast<size_t>(capacity), alignof(TXML*)));
        std::copy(Kids, Kids + KidCount, grown);
        Kids = grown;
        // From here KidCapacity() goes by the count. An exact array of 5 moves to one for 8, and
        // with the sixth child counted it again reports 8.
        ExactKids = false;
    }
    TXML* child = NewXmlNode(&store, store.Arena.Copy(tag));
    Kids[KidCount++] = child;
    return child;
}

TXML* TXML::InsertChild(int32_t index, std::string_view tag) {
    TXML* child = AddChild(tag);
    // AddChild returns the node itself only for the empty node, which has no children array to
    // rotate.
    if (child == this) return child;
    // The new child is already counted, so the upper bound is the last place and is at least 0.
    index = std::clamp(index, 0, KidCount - 1);
    // Moves the last entry to the index and shifts the others up in order: a b c x with index 1
    // becomes a x b c.
    std::rotate(Kids + index, Kids + KidCount - 1, Kids + KidCount);
    return child;
}

TXML* TXML::AddWmlChild(std::string_view name) {
    return AddChild("w:" + std::string(name));
}

// Appends without looking for the same name: after a second add under one name, GetAttribute still
// finds the first.
void TXML::AddAttributeW(std::string_view name, std::u16string_view value) {
    if (this == XmlEmptyNode()) return;
    TXmlStore& store = Store();
    TXmlAttributeList& list = store.Attributes;
    // A node's attributes must stay together: when another node has added some since
    // this one's, they move to the end first.
    if (FirstAttribute >= 0 && LastAttribute + 1 != list.Size()) {
        // If this node has entries 0 and 1 and another has since added 2 and 3, the copies become
        // 4 and 5 and the new attribute 6. Entries 0 and 1 stay in the list, with this node no
        // longer pointing at them.
        const int32_t count = AttributeCount();
        const int32_t moved = list.Size();
        for (int32_t i = 0; i < count; ++i)
            list.PushBack(list[FirstAttribute + i], store.Arena);
        FirstAttribute = count > 0 ? moved : -1;
        LastAttribute = count > 0 ? moved + count - 1 : -1;
    }
    const std::string_view storedName = store.Arena.Copy(name);
    // The length shares its field with BuiltBit, so a longer value is cut to keep its length below
    // the flag.
    const std::u16string_view storedValue =
        store.Arena.Copy(value.substr(0, TXmlAttribute::BuiltBit - 1));
    TXmlAttribute attribute;
    attribute.Name = storedName.data();
    attribute.NameLength = static_cast<uint32_t>(storedName.size());
    attribute.Value = storedValue.data();
    // The flag tells AttributeValue that these are UTF-16 units to copy, not bytes to decode.
    attribute.ValueLength = static_cast<uint32_t>(storedValue.size()) | TXmlAttribute::BuiltBit;
    const int32_t index = list.Size();
    list.PushBack(attribute, store.Arena);
    LastAttribute = index;
    if (FirstAttribute < 0) FirstAttribute = index;
}

void TXML::AddAttribute(std::string_view name, std::string_view ansiValue) {
    AddAttributeW(name, AnsiToWide(DefaultCodePage, ansiValue));
}

void TXML::AddWmlAttribute(std::string_view name, std::string_view ansiValue) {
    AddAttribute("w:" + std::string(name), ansiValue);
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Writes one to four bytes by range: 0x20AC falls below 0x10000 and becomes E2 82 AC.
void AppendCodePoint(uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Calls itself for the children, so the stack depth follows the depth of the tree. The space
// marking chosen at the root is passed down unchanged.
void WriteXmlNode(const TXML* node, bool markOuterSpaces, std::string& out) {
    if (XmlLineBreaks) out += "\r\n";
    if (node->Comment) {
        out += "<!-- ";
        out += node->Tag.View();
        out += '=';
        // "--" may not stand inside a comment: strict readers refuse the whole file. The
        // second hyphen of a pair goes as "&#45;", which our reader turns back.
        char16_t previous = 0;
        for (char16_t c : node->Text) {
            if (c == u'-' && previous == u'-') {
                out += XmlCommentHyphen;
            } else if (c >= 32 || c == 9) {
                AppendCodePoint(c, out);
            }
            // Holds the character read, not what was written, so in "---" the second and third
            // hyphens are both replaced.
            previous = c;
        }
        out += " -->";
        return;
    }
    out += '<';
    out += node->Tag.View();
    const int32_t attributes = node->AttributeCount();
    for (int32_t i = 0; i < attributes; ++i) {
        out += ' ';
        out += node->AttributeName(i);
        out += "=\"";
        EscapeXmlText(node->AttributeValue(i), true, out);
        out += '"';
    }
    const std::u16string_view text = node->Text;
    if (markOuterSpaces && !text.empty() && (text.front() == u' ' || text.back() == u' '))
        out += " xml:space=\"preserve\"";
    if (text.empty() && node->Count() == 0) {
        out += "/>";
        return;
    }
    out += '>';
    // Text holds the joined runs without their places among the children, so it goes out whole
    // before the first child.
    EscapeXmlText(text, false, out);
    for (const TXML* child : node->Children())
        WriteXmlNode(child, markOuterSpaces, out);
    // An element with text alone gets no break here, as that would add white space to its text.
    if (XmlLineBreaks && node->Count() > 0) out += "\r\n";
    out += "</";
    out += node->Tag.View();
    out += '>';
}

} // namespace

void EscapeXmlText(std::u16string_view text, bool attribute, std::string& out) {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'"':
                out += attribute ? "&quot;" : "\"";
                break;
            case u'\'':
                out += attribute ? "&apos;" : "'";
                break;
            default:
                // XML 1.0 allows no control characters but tab, LF and CR, not even as
                // references: the others are left out.
                if (c >= 32 || c == 9 || c == 10 || c == 13) out += static_cast<char>(c);
            }
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // A pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600, written as the four bytes F0 9F 98 80.
            AppendCodePoint(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            // Steps over the low half, which would otherwise be taken for a lone surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendCodePoint(0xFFFD, out); // a lone surrogate has no UTF-8 form
        } else if (c != 0xFFFE && c != 0xFFFF) {
            // U+FFFE and U+FFFF do not get here: XML does not allow them, so they are dropped like
            // the control characters.
            AppendCodePoint(c, out);
        }
    }
}

std::string WriteXmlDocument(const TXML* root, std::string_view header) {
    std::string out(header);
    WriteXmlNode(root, root->Preserve != 0, out);
    return out;
}

void SaveXmlFile(const TXML* root, std::string_view header) {
    const std::string fileName(root->FileName());
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare file name has an empty parent path, and there is no folder to create for it.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // The whole text is built before the write starts, so an exception while building it leaves an
    // existing file untouched.
    WriteFileAtomic(fileName, WriteXmlDocument(root, header));
}

TXML* LoadXmlFile(const std::string& fileName, std::vector<TXML*>* roots, TXmlParseResult* result) {
    std::error_code error;
    // With the error code this test does not throw: a folder, or a path that cannot be examined,
    // is treated like a missing file.
    if (!std::filesystem::is_regular_file(fileName, error)) {
        if (result != nullptr) *result = {TXmlStatus::NoElement, 0};
        return XmlEmptyNode();
    }
    TXML* root = ParseXmlDocument(ReadWholeFile(fileName), result);
    // Returns before the list is touched, so the shared empty node does not end up among the
    // roots.
    if (root == XmlEmptyNode()) return root;
    root->SetFileName(fileName);
    // The list gets the same pointer that is returned, so the tree must be freed through one of
    // them, not both.
    if (roots != nullptr) roots->push_back(root);
    return root;
}

} // namespace vel
