#pragma once
// A small tree model of XML files for the office-document readers and writers. The parser
// is tolerant: it accepts what our own writers and the office formats produce and builds a
// tree from whatever it is given; what it had to pass over is said in a TXmlParseResult.
// Lookups never fail: a missing child is the shared empty node, so chains of lookups need
// no checks.
//
// A tree owns everything its nodes refer to: a parsed tree keeps the bytes it was parsed
// from (tags and attributes point into them, nothing is copied), and the strings and
// attributes that builders add live beside them. All of it goes when the root is freed.
// Nodes are carved from blocks of a per-thread pool, and their blocks go back to it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vel {

class TXML;
class TXmlArena;
struct TXmlStore;

// A name kept in the tree's own storage (a tag): read it as a std::string_view; the node's
// setter (SetTag) changes it. Twelve bytes, so that the node packs a count beside it.
class [[gnu::packed, gnu::aligned(4)]] TXmlName {
public:
    TXmlName() = default;
    operator std::string_view() const {
        return {Data, Length};
    }
    std::string_view View() const {
        return {Data, Length};
    }
    bool empty() const {
        return Length == 0;
    }
    size_t size() const {
        return Length;
    }
    friend bool operator==(const TXmlName& name, std::string_view other) {
        return name.View() == other;
    }

private:
    friend class TXML;
    friend class TXmlParser;
    friend TXML* NewXmlNode(TXmlStore * store, std::string_view tag);
    friend void FreeXmlTree(TXML * node);
    TXmlName& operator=(std::string_view name);
    const char* Data = nullptr;
    uint32_t Length = 0;
};

// A node's text lives in its tree's memory and goes with the tree, never on its own: it is
// a part of its node, not a string to pass around. Read it as a std::u16string_view or copy
// it: std::u16string copy(node->Text). The shared empty node's text stays empty whatever is
// written to it.
class TXmlText {
public:
    TXmlText(const TXmlText&) = delete;
    TXmlText& operator=(const TXmlText& other) { return *this = other.View(); }
    TXmlText& operator=(std::u16string_view text);
    TXmlText& operator+=(std::u16string_view text);
    TXmlText& operator+=(char16_t c) { return *this += std::u16string_view(&c, 1); }

    operator std::u16string_view() const { return {Data, Size}; }
    std::u16string_view View() const { return {Data, Size}; }
    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    const char16_t* data() const { return Data; }
    const char16_t* begin() const { return Data; }
    const char16_t* end() const { return Data + Size; }
    char16_t& operator[](size_t index) { return Data[index]; }
    char16_t operator[](size_t index) const { return Data[index]; }
    void clear() { Size = 0; }
    friend bool operator==(const TXmlText& text, std::u16string_view other) {
        return text.View() == other;
    }

private:
    friend class TXML;
    friend class TXmlParser;
    friend void FreeXmlTree(TXML* node);
    TXmlText() = default;
    explicit TXmlText(TXmlStore* store) : Store(store) {}
    // Room for size units, the text kept; false in the empty node, which has no storage.
    bool Reserve(size_t size);

    char16_t* Data = nullptr;
    uint32_t Size = 0;
    uint32_t Capacity = 0;
    TXmlStore* Store = nullptr; // the tree's storage: the node's too; null in the empty node
};

// Reader and writer switches, 0 by default; a caller sets them around its own loads or
// saves and resets them afterwards.
extern uint8_t XmlTrimUnlessPreserved; // trim text runs unless xml:space preserves them
extern uint8_t XmlOdfWhitespace;       // ignore xml:space; trimming decided by the tag
extern uint8_t XmlTextNodes;           // every text run becomes a "content:vlm" child
extern uint8_t XmlLineBreaks;          // writer: CR LF before elements and closing tags

// The tag of the child nodes that XmlTextNodes makes of text runs.
inline constexpr std::string_view XmlTextNodeTag = "content:vlm";

// What the parser passed over. The tree is built either way; the first problem found is
// kept, with the byte offset in the parsed text where it was found.
enum class TXmlStatus : uint8_t {
    Ok,
    NoElement, // the text holds no element
    ZeroByte,  // a zero byte ended the text early: what follows it is ignored
    Unclosed,  // the text ended inside a tag, a value, a comment or an open element
    TooDeep,   // elements nested past the depth limit were skipped whole
};
struct TXmlParseResult {
    TXmlStatus Status = TXmlStatus::Ok;
    int64_t Offset = 0; // byte offset of the problem, from the start of the text
    bool Ok() const { return Status == TXmlStatus::Ok; }
};
const char* XmlStatusText(TXmlStatus status);

// A node takes 64 bytes: a document of a million elements holds its tree in 64 MB.
class TXML {
public:
    // A root of its own, being built; the tag is copied.
    TXML();
    explicit TXML(std::string_view tag);
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;
    // On a root, everything the tree owns goes with it.
    ~TXML();

    int32_t Count() const { return KidCount; }
    TXML* Child(int32_t index) const {
        return index >= 0 && index < KidCount ? Kids[index] : nullptr;
    }
    std::span<TXML* const> Children() const { return {Kids, static_cast<size_t>(KidCount)}; }

    // First child with exactly this tag (case-sensitive), else XmlEmptyNode().
    TXML* FindChild(std::string_view tag) const;
    // First child with the tag that has an attribute of that name with exactly that value.
    TXML* FindChildByAttribute(std::string_view tag, std::string_view attribute,
                               std::u16string_view value) const;
    // Value of the first attribute with exactly this name; false (value untouched) if none.
    bool GetAttribute(std::string_view name, std::u16string& value) const;
    // The attribute "w:" + name; the byte form is in the program's ANSI code page. Both
    // give false and an empty result when the node has no such attribute.
    bool GetWmlAttribute(std::string_view name, std::string& value) const;
    bool GetWmlAttributeW(std::string_view name, std::u16string& value) const;

    // The node's attributes in order, index 0 .. AttributeCount() - 1.
    int32_t AttributeCount() const;
    std::string_view AttributeName(int32_t index) const;
    std::u16string AttributeValue(int32_t index) const;

    TXML* AddChild(std::string_view tag);
    // A new child at the index (clamped to the children's range); writers whose schema puts
    // an element first that they can only decide on last use it.
    TXML* InsertChild(int32_t index, std::string_view tag);
    TXML* AddWmlChild(std::string_view name);
    void AddAttribute(std::string_view name, std::string_view ansiValue);
    void AddWmlAttribute(std::string_view name, std::string_view ansiValue);
    void AddAttributeW(std::string_view name, std::u16string_view value);
    // Replace the tag or the tree's file name with a copy of the given one.
    void SetTag(std::string_view tag);
    void SetFileName(std::string_view fileName);
    // The tree's file name: set on roots by LoadXmlFile, read by SaveXmlFile.
    std::string_view FileName() const;

    // As written, prefix included; empty only in the empty node.
    TXmlName Tag;

private:
    int32_t KidCount = 0;

public:
    TXmlText Text; // all text runs of the element joined

private:
    friend class TXmlParser;
    friend TXML* NewXmlNode(TXmlStore* store, std::string_view tag);
    friend void FreeXmlTree(TXML* node);
    friend TXML* ParseXmlDocument(std::string bytes, TXmlParseResult* result);
    friend TXML* XmlEmptyNode();
    friend class TXmlPrefixResolver;
    struct TEmpty {};
    explicit TXML(TEmpty);
    explicit TXML(TXmlStore* store);
    TXmlStore& Store() const { return *Text.Store; }
    int32_t KidCapacity() const;

    TXML** Kids = nullptr; // KidCount children, in storage owned by the tree

public:
    // The node's attributes are entries First..Last of its tree's attribute list; -1: none.
    int32_t FirstAttribute = -1;
    int32_t LastAttribute = -1;
    uint8_t Preserve = 0; // under an xml:space other than "default"; on a saved root it
                          // also asks for xml:space="preserve" on texts with outer spaces
    uint8_t Comment = 0;  // written as "<!-- tag=text -->"

private:
    bool OwnsStore = false; // true on roots: the store goes with this node
    // Made by the parser or AddChild, in the tree's arena: it owns nothing outside it and
    // goes with it, without being destroyed one by one.
    bool InArena = false;
    // The children's storage holds exactly KidCount (the parser sizes it once); otherwise
    // AddChild doubled it from 4, and KidCapacity() says how far.
    bool ExactKids = false;
};

// The one shared empty node: no tag, no text, no children, no attributes.
TXML* XmlEmptyNode();

// Parses a whole document held in memory; XmlEmptyNode() when it holds no element. The
// tree keeps the bytes (pass them by move; reserve 4 bytes of capacity beyond their end to
// spare a copy). The result, when asked for, says what was passed over.
TXML* ParseXmlDocument(std::string bytes, TXmlParseResult* result = nullptr);

// What a document's bytes would make of a tree, counted without building one: readers of
// untrusted packages weigh a part before they parse it. Markup inside comments and CDATA
// counts as well, so the counts are upper bounds. A name ends at the next "<" too: bytes
// cut just before a "<" count, piece by piece, what they count whole.
struct TXmlCensus {
    int64_t Elements = 0;
    int64_t Named = 0; // elements whose local name (after any prefix) is one of those asked
};
TXmlCensus CountXmlElements(std::string_view bytes, std::span<const std::string_view> localNames);

// XmlEmptyNode() when the file does not exist or holds no element; otherwise the root, its
// FileName set and, when a list is given, appended to it. Throws std::system_error when an
// existing file cannot be read.
TXML* LoadXmlFile(const std::string& fileName, std::vector<TXML*>* roots = nullptr,
                  TXmlParseResult* result = nullptr);

// The header text unchanged, then the tree as UTF-8.
std::string WriteXmlDocument(const TXML* root, std::string_view header);

// A namespace and the prefix by which a reader matches the names in it.
struct TXmlPrefix {
    std::string_view Prefix;
    std::string_view Uri;
};

// Names are matched as written, prefix included, which is fast; a file may bind a known
// namespace to a prefix of its own (ns0:p) or make it the default one (<p xmlns="...">).
// This renames, in a parsed tree, the elements and attributes of the given namespaces to
// the given prefixes, and puts a name that is written with one of those prefixes bound to
// another namespace out of their reach ("~w:p"). Declarations stay as written. A tree
// that uses the usual prefixes is walked once and left untouched.
void ResolveXmlPrefixes(TXML* root, std::span<const TXmlPrefix> prefixes);

// Writes header + tree to root->FileName (atomically), creating missing folders. Throws
// std::system_error when the file cannot be written.
void SaveXmlFile(const TXML* root, std::string_view header);

// Frees a root and all its descendants, and everything the tree owns, back to the node
// pool. A branch given instead is emptied (its descendants freed, its tag and text
// cleared) and stays in its tree until the root goes. XmlEmptyNode() and null are skipped.
void FreeXmlTree(TXML* node);

struct TXmlTreeDeleter {
    void operator()(TXML* node) const { FreeXmlTree(node); }
};
// Holds a root from LoadXmlFile or ParseXmlDocument and frees it at the end of a scope.
using TXmlTree = std::unique_ptr<TXML, TXmlTreeDeleter>;

// Blocks of node memory the calling thread's pool holds for the next tree; at most as
// many as XmlPoolLimit nodes fill (1 MB). More goes back to the heap, where the document
// read from a large tree, its runs and lines, takes it up.
int32_t XmlPooledBlocks();
inline constexpr int32_t XmlPoolLimit = 1 << 14;

// Appends the text to the output as UTF-8 with XML escapes; quotes are escaped only in
// attribute values.
void EscapeXmlText(std::u16string_view text, bool attribute, std::string& out);

// Decodes UTF-8 to UTF-16 as the parser does with text: no references, invalid bytes
// dropped one by one, characters beyond the BMP kept as surrogate pairs.
std::u16string DecodeXmlUtf8(std::string_view bytes);

} // namespace vel
