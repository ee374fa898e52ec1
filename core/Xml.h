#pragma once
// A small tree model of XML files for the office-document readers and writers. The parser
// is tolerant: it accepts what our own writers and the office formats produce and never
// reports a syntax error. Lookups never fail: a missing child is the shared empty node, so
// chains of lookups need no checks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TXML;

// Attributes of all nodes live in two parallel global lists; a node owns the index range
// [FirstAttribute, LastAttribute]. Invariant: all attributes of one node are appended one
// after another, before any attribute of another node. The user of this unit clears the
// lists (ClearXmlAttributes) once it has freed every tree whose indexes point into them.
extern std::vector<std::string> XmlAttributeNames;
extern std::vector<std::u16string> XmlAttributeValues;
void ClearXmlAttributes();

// Reader and writer switches, 0 by default; a caller sets them around its own loads or
// saves and resets them afterwards.
extern uint8_t XmlTrimUnlessPreserved; // trim text runs unless xml:space preserves them
extern uint8_t XmlOdfWhitespace;       // ignore xml:space; trimming decided by the tag
extern uint8_t XmlTextNodes;           // every text run becomes a "content:vlm" child
extern uint8_t XmlLineBreaks;          // writer: CR LF before elements and closing tags

// The tag of the child nodes that XmlTextNodes makes of text runs.
inline constexpr std::string_view XmlTextNodeTag = "content:vlm";

class TXML {
public:
    TXML() = default;
    explicit TXML(std::string tag) : Tag(std::move(tag)) {}
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;

    int32_t Count() const { return static_cast<int32_t>(Children.size()); }
    TXML* Child(int32_t index) const {
        return index >= 0 && index < Count() ? Children[index].get() : nullptr;
    }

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

    TXML* AddChild(std::string_view tag);
    TXML* AddWmlChild(std::string_view name);
    void AddAttribute(std::string_view name, std::string_view ansiValue);
    void AddWmlAttribute(std::string_view name, std::string_view ansiValue);
    void AddAttributeW(std::string_view name, std::u16string_view value);

    std::string Tag;             // as written, prefix included; empty only in the empty node
    std::u16string Text;         // all text runs of the element joined
    int32_t FirstAttribute = -1; // -1: no attributes
    int32_t LastAttribute = -1;
    uint8_t Preserve = 0;      // under an xml:space other than "default"; on a saved root it
                               // also asks for xml:space="preserve" on texts with outer spaces
    std::string FileName;      // set on roots by LoadXmlFile, read by SaveXmlFile
    TXML* Companion = nullptr; // free link for users; not owned
    uint8_t Comment = 0;       // written as "<!-- tag=text -->"
    std::vector<std::unique_ptr<TXML>> Children;
};

// The one shared empty node: no tag, no text, no children, no attributes, its own companion.
TXML* XmlEmptyNode();

// Parses a whole document held in memory; XmlEmptyNode() when it holds no element.
// A zero byte ends the text.
TXML* ParseXmlDocument(std::string bytes);

// XmlEmptyNode() when the file does not exist or holds no element; otherwise the root, its
// FileName set and, when a list is given, appended to it. Throws std::system_error when an
// existing file cannot be read.
TXML* LoadXmlFile(const std::string& fileName, std::vector<TXML*>* roots = nullptr);

// The header text unchanged, then the tree as UTF-8.
std::string WriteXmlDocument(const TXML* root, std::string_view header);

// Writes header + tree to root->FileName (atomically), creating missing folders. Throws
// std::system_error when the file cannot be written.
void SaveXmlFile(const TXML* root, std::string_view header);

// Frees a root and all its descendants; XmlEmptyNode() and null are skipped.
void FreeXmlTree(TXML* node);

struct TXmlTreeDeleter {
    void operator()(TXML* node) const { FreeXmlTree(node); }
};
// Holds a root from LoadXmlFile or ParseXmlDocument and frees it at the end of a scope.
using TXmlTree = std::unique_ptr<TXML, TXmlTreeDeleter>;

// Appends the text to the output as UTF-8 with XML escapes; quotes are escaped only in
// attribute values.
void EscapeXmlText(std::u16string_view text, bool attribute, std::string& out);

// Decodes UTF-8 to UTF-16 as the parser does with text: no references, invalid bytes
// dropped one by one, characters beyond the BMP kept as surrogate pairs.
std::u16string DecodeXmlUtf8(std::string_view bytes);

} // namespace vel
