// The DOCX reader: the package, its parts and relationships, and the entry (DocxReader.h).

#include "engine/readers/docx/DocxReader.h"

#include "core/Languages.h"
#include "core/Zip.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/PackageImage.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "platform/system/Files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace vel {

namespace {

// Turns a WordprocessingML package into a document. ReadDocx opens the archive, builds a reader
// and calls Run, which first finds the main and notes parts through the content types, then reads
// settings, numbering and styles, and last the body, since the later steps build on what the
// earlier ones store. Parts go through LoadMember, which parses, caches and charges them to a work
// budget; LoadPart adds the relationships through which other parts are found by id. The trees
// belong to the reader and are freed with it or by ReleaseTreesFrom. Reading is cut short by
// throwing EDocxStop, which Run turns into a partial result or ReadDocx into a failure.
constexpr std::string_view OfficePrefix = "application/vnd.openxmlformats-officedocument.";

// The kinds of main document a package may hold: document, template, and the two kinds
// with macros (the macros themselves are never read).
constexpr std::string_view MainDocumentTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

// The namespaces whose names the reader matches, by the prefixes it matches them with.
// Strict Open XML names the same vocabulary in namespaces of its own.
constexpr TXmlPrefix KnownPrefixes[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"dcterms", "http://purl.org/dc/terms/"},
};

// Local names of the elements that are paragraphs ("w:p"; text boxes' "a:p" count too).
constexpr std::string_view ParagraphNames[] = {"p"};

} // namespace

// Writes one byte for each UTF-16 unit, with '?' for units from 128 up. That is enough for
// comparing with the ASCII vocabulary; a value that may hold other letters needs WideToUtf8.
std::string DocxText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A lone sign, an empty text or a stray character such as the point in "1.5" gives the default,
// not the digits read so far.
int32_t DocxNumber(std::string_view text, int32_t defaultValue) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at >= text.size()) return defaultValue;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return defaultValue;
        // Capping at 2^32 in each round keeps the next multiplication far inside 64 bits however
        // many digits follow, and still lies beyond the 32-bit range, so "99999999999" ends as
        // 2147483647 and the same with a minus as -2147483648.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The number is turned into points, then into the attribute's unit, and rounded once at the end:
// "0.5in" with perPoint 20 is 0.5 * 72 * 20 = 720. A text without a known unit is taken as already
// being in the attribute's unit.
int32_t DocxMeasure(std::string_view text, int32_t defaultValue, int32_t perPoint) {
    static constexpr std::pair<std::string_view, double> units[] = {
        {"pt", 1.0}, {"pc", 12.0}, {"pi", 12.0}, {"in", 72.0}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4},
    };
    // A number with a unit needs at least one digit and two letters.
    if (text.size() < 3) return DocxNumber(text, defaultValue);
    const std::string_view suffix = text.substr(text.size() - 2);
    const auto unit = std::find_if(std::begin(units), std::end(units),
                                   [&](const auto& u) { return u.first == suffix; });
    if (unit == std::end(units)) return DocxNumber(text, defaultValue);
    std::string_view number = text.substr(0, text.size() - 2);
    // from_chars takes a minus but no plus, so the plus is removed first.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::fixed);
    // The whole number must be used up: "1x2pt" gives the default, not 1 point.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return defaultValue;
    // The clamp is done on the double, because converting one outside the 32-bit range is
    // undefined.
    const double scaled = std::round(value * unit->second * perPoint);
    return static_cast<int32_t>(std::clamp<double>(scaled, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

int32_t DocxPercent(std::string_view text, int32_t defaultValue) {
    if (text.ends_with('%')) text.remove_suffix(1);
    return DocxNumber(text, defaultValue);
}

// ---- attributes ----

std::string TDocxReader::Attr(const TXML* node, std::string_view name) {
    std::u16string value;
    if (!node->GetAttribute(name, value)) return {};
    return DocxText(value);
}

// Keeps characters outside ASCII, which Attr would replace by '?'.
std::string TDocxReader::NameAttr(const TXML* node, std::string_view name) {
    std::u16string value;
    if (!node->GetAttribute(name, value)) return {};
    return WideToUtf8(value);
}

bool TDocxReader::HasAttr(const TXML* node, std::string_view name) {
    std::u16string value;
    return node->GetAttribute(name, value);
}

// The element's presence alone means on, so a missing or empty w:val counts as 1; a value outside
// the three listed, such as "0" or "false", gives 0.
int32_t TDocxReader::ReadDocxOnOff(const TXML* node) {
    std::u16string value;
    const bool on = !node->GetAttribute("w:val", value) || value.empty() || value == u"on" ||
                    value == u"1" || value == u"true";
    return on ? 1 : 0;
}

// Unlike the element form, a missing attribute leaves the flag as it was and returns false, so the
// caller's default or inherited value stands. An empty value is present and means off.
bool TDocxReader::ReadDocxOnOffAttribute(const TXML* node, std::string_view name, bool& flag) {
    std::u16string value;
    if (!node->GetAttribute(name, value)) return false;
    flag = value == u"on" || value == u"1" || value == u"true";
    return true;
}

// A solid pattern covers the fill, so its own colour is the one seen. Without the chosen attribute
// the colour keeps its earlier value.
void TDocxReader::ReadDocxShading(const TXML* node, int32_t& color) {
    const char* attribute = GetDocxVal(node) == "solid" ? "w:color" : "w:fill";
    if (HasAttr(node, attribute)) color = ParseDocxColor(Attr(node, attribute));
}

int32_t TDocxReader::Index(const TXML* node) {
    return DocxElementIndex(node->Tag.View());
}

// The steps are not checked one by one: a tag that is not found yields a node that can itself be
// searched, and the caller compares the end of the path with XmlEmptyNode().
TXML* TDocxReader::Path(TXML* node, std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        node = node->FindChild(tag);
    return node;
}

// ---- the package ----

TDocxReader::TDocxReader(TDocLoadState& state, TUnpackedZip& zip, int32_t chunkDepth)
    : st_(state), doc_(state.Doc), zip_(zip), chunkDepth_(chunkDepth) {
    // The budget is 16 MiB plus eight times the unpacked size: entries of 2 MiB in total allow 16
    // + 16 = 32 MiB of reading. The fixed share keeps small packages from running out.
    int64_t unpacked = 0;
    for (int32_t i = 0; i < zip_.Count(); ++i)
        unpacked += zip_.Entry(i).Size;
    // Real documents read each part once or a few times; a part read far more often than
    // that (one header for thousands of sections) is a hostile file's trick.
    workLimit_ = (int64_t{16} << 20) + 8 * unpacked;
    cs_.Run = cs_.Base = cs_.Emitted = DefaultCharFormat;
}

TDocxReader::~TDocxReader() {
    for (TXML* tree : trees_)
        FreeXmlTree(tree);
}

// Each map has to forget a tree before it is freed: loaded_ would hand out a dangling root, and a
// later tree placed at the same address would inherit the old one's relationships, folder and
// size.
void TDocxReader::ReleaseTreesFrom(size_t first) {
    for (size_t i = first; i < trees_.size(); ++i) {
        TXML* tree = trees_[i];
        std::erase_if(loaded_, [tree](const auto& entry) { return entry.second == tree; });
        relationships_.erase(tree);
        folders_.erase(tree);
        sizes_.erase(tree);
        FreeXmlTree(tree);
    }
    // The minimum keeps resize from adding null trees when first lies past the end.
    trees_.resize(std::min(first, trees_.size()));
}

void TDocxReader::Refuse(TLoadStatus status) {
    if (status != TLoadStatus::Ok) throw EDocxStop{status};
}

// Work equal to the limit still passes; the first unit beyond it throws.
void TDocxReader::ChargeWork(int64_t units) {
    work_ += units;
    if (work_ > workLimit_) throw EDocxStop{TLoadStatus::TooLarge};
}

// An entry that is absent or cannot be unpacked gives an empty string and costs nothing, so one
// damaged member does not end the load. LoadMember instead passes a bad status to Refuse.
std::string TDocxReader::MemberBytes(const std::string& path) {
    const int32_t index = zip_.IndexOf(path);
    if (index < 0) return {};
    std::string bytes;
    if (!zip_.ReadEntry(index, bytes).Ok()) return {};
    ChargeWork(static_cast<int64_t>(bytes.size()));
    return bytes;
}

TXML* TDocxReader::LoadMember(const std::string& path, bool collapseSpaces) {
    // The space mode is part of the key, since one path parsed both ways gives two different
    // trees: "1word/document.xml" and "0word/document.xml". A cached tree is returned without a
    // new charge.
    const std::string key = (collapseSpaces ? "1" : "0") + path;
    if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
    std::string bytes;
    Refuse(st_.ReadPackageXml(zip_, zip_.IndexOf(path), bytes, ParagraphNames));
    // Charged before parsing, so a part that breaks the budget is never turned into a tree.
    ChargeWork(static_cast<int64_t>(bytes.size()));
    TXML* root = XmlEmptyNode();
    if (!bytes.empty()) {
        // Taken now because the bytes are moved into the parser below.
        const int64_t size = static_cast<int64_t>(bytes.size());
        // The parser reads this global, so it is set for this one parse and put back to 0 at once;
        // otherwise later parses would trim spaces too.
        XmlTrimUnlessPreserved = collapseSpaces ? 1 : 0;
        root = ParseXmlDocument(std::move(bytes));
        XmlTrimUnlessPreserved = 0;
        ResolveXmlPrefixes(root, KnownPrefixes);
        // The shared empty node must stay out of trees_, whose members are freed.
        if (root != XmlEmptyNode()) {
            trees_.push_back(root);
            sizes_[root] = size;
        }
    }
    // An empty outcome is remembered as well, so a missing part is looked for once.
    loaded_[key] = root;
    return root;
}

TXML* TDocxReader::LoadPart(const std::string& path, bool collapseSpaces) {
    TXML* root = LoadMember(path, collapseSpaces);
    // A root already in relationships_ has been through here before.
    if (root == XmlEmptyNode() || relationships_.count(root)) return root;
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    folders_[root] = folder;
    // For "word/document.xml" the folder is "word/" and the relationships are in
    // "word/_rels/document.xml.rels". They are loaded with LoadMember, as LoadPart would go on to
    // look for relationships of the relationships. A missing file leaves an empty node here, in
    // which no id is found.
    relationships_[root] = LoadMember(folder + "_rels/" + name + ".rels", false);
    return root;
}

TXML* TDocxReader::LoadDocxPartByType(std::string_view contentType, bool collapseSpaces) {
    for (TXML* child : contentTypes_->Children()) {
        // The first override of the type decides: if its name is missing or unusable, later ones
        // are not tried.
        if (child->Tag != "Override" || Attr(child, "ContentType") != contentType) continue;
        std::u16string name;
        if (!child->GetAttribute("PartName", name)) return XmlEmptyNode();
        std::string path;
        if (!PackagePath("", WideToUtf8(name), path)) return XmlEmptyNode();
        return LoadPart(path, collapseSpaces);
    }
    return XmlEmptyNode();
}

bool TDocxReader::FindRelationship(const TXML* part, std::u16string_view id,
                                   std::string& insidePath, std::u16string& target,
                                   bool& external) const {
    // Works only for roots that came through LoadPart.
    const auto rels = relationships_.find(part);
    if (rels == relationships_.end() || id.empty()) return false;
    for (TXML* r : rels->second->Children()) {
        std::u16string value;
        // The first relationship with the id decides, even when its target turns out to be
        // unusable.
        if (r->Tag != "Relationship" || !r->GetAttribute("Id", value) || value != id) continue;
        if (!r->GetAttribute("Target", target) || target.empty()) return false;
        external = Attr(r, "TargetMode") == "External";
        // For an external target insidePath stays empty and only target is meaningful; the caller
        // must look at external before using either.
        insidePath.clear();
        if (!external) {
            const auto folder = folders_.find(part);
            // A target that leaves the package is never read from anywhere.
            if (!PackagePath(folder == folders_.end() ? "" : folder->second, WideToUtf8(target),
                             insidePath))
                return false;
        }
        return true;
    }
    return false;
}

TXML* TDocxReader::LoadDocxPartByRelId(const TXML* part, std::u16string_view id,
                                       bool collapseSpaces) {
    std::string path;
    std::u16string target;
    bool external = false;
    if (!FindRelationship(part, id, path, target, external) || external) return XmlEmptyNode();
    return LoadPart(path, collapseSpaces);
}

// ---- the entry ----

void TDocxReader::CheckNoteSeparator(TXML* notes, std::string_view tag, uint8_t bit) {
    // Only the first separator note counts. If it lacks the separator mark, the kind's bit is
    // cleared and the other kind's is kept: 3 without bit 1 becomes 2. With no separator note the
    // setting stays as it was.
    for (TXML* note : notes->Children()) {
        if (note->Tag != tag || Attr(note, "w:type") != "separator") continue;
        if (Path(note, {"w:p", "w:r", "w:separator"}) == XmlEmptyNode())
            doc_.NoteSeparators = static_cast<uint8_t>(doc_.NoteSeparators & ~bit);
        return;
    }
}

bool TDocxReader::ReadPackage() {
    contentTypes_ = LoadMember("[Content_Types].xml", false);
    if (contentTypes_->Count() == 0) return false;
    main_ = XmlEmptyNode();
    // Stops at the first type that gives a tree, so main_ holds the empty node only when all were
    // tried.
    for (std::string_view type : MainDocumentTypes)
        if ((main_ = LoadDocxPartByType(type, true)) != XmlEmptyNode()) break;
    // Content types that name no usable main part still leave the customary path to try.
    if (main_ == XmlEmptyNode()) main_ = LoadPart("word/document.xml", true);
    if (main_->Count() == 0) return false;
    currentPart_ = main_;
    const std::string notePrefix = std::string(OfficePrefix) + "wordprocessingml.";
    footnotes_ = LoadDocxPartByType(notePrefix + "footnotes+xml", true);
    CheckNoteSeparator(footnotes_, "w:footnote", 1);
    endnotes_ = LoadDocxPartByType(notePrefix + "endnotes+xml", true);
    CheckNoteSeparator(endnotes_, "w:endnote", 2);
    return true;
}

void TDocxReader::FinishStyles() {
    TStyleList& styles = *doc_.Styles;
    // The id table and both resolved lists are indexed by style, so they must be as long as the
    // style list; the added styles get default formats and no id.
    if (styles.Count() == 0) {
        if (TStyleManager* manager = StyleManager()) manager->EnsureNormalStyle(styles);
        styleIds_.Reset(static_cast<size_t>(styles.Count()));
        resolvedChar_.assign(static_cast<size_t>(styles.Count()), DefaultCharFormat);
        resolvedPar_.assign(static_cast<size_t>(styles.Count()), DefaultParFormat);
    }
}

TDocxResult TDocxReader::Run() {
    TDocxResult result;
    if (!ReadPackage()) return result;
    // The body reader needs a current paragraph to write into.
    if (!st_.CurPar) st_.AppendParagraph();
    numStyles_ = std::make_unique<TStyleList>(&doc_);
    // These parts are read once and whole, before the body: their trees go at once, and the
    // body's takes up their memory.
    const size_t readOnce = trees_.size();
    ReadDocxSettings();
    ReadFontTable();
    ReadTheme();
    ReadDocxProperties();
    ReleaseTreesFrom(readOnce);
    // Read after the release, so that its tree stays for the rest of the reading.
    ReadDocxNumbering();
    currentPart_ = main_;
    ReadDocxStyles();
    FinishStyles();
    if (TXML* background = main_->FindChild("w:background"); HasAttr(background, "w:color"))
        doc_.Settings.PageColor = ParseDocxColor(Attr(background, "w:color"));
    try {
        ReadDocxContainer(main_->FindChild("w:body"), chunkDepth_ == 0);
    } catch (const EDocxStop& stop) {
        // Only a stop in the body can leave a partial document. A refusal of the package itself is
        // passed on, and ReadDocx then reports nothing read, as it does for a stop in the earlier
        // steps.
        if (IsPackageRefusal(stop.Status)) throw;
        result.Partial = true;
        result.Status = stop.Status;
    }
    // Reached after a partial body too, so that no note or field is left open where reading
    // stopped.
    ClosePendingNote();
    st_.CloseOpenFields();
    for (int32_t i = 0; i < doc_.Styles->Count(); ++i)
        RemoveClearedTabs(doc_.Styles->Get(i)->ParFormat);
    result.Read = true;
    return result;
}

bool TDocxReader::RunEmbedded(TDocxReader& outer) {
    if (!ReadPackage()) return false;
    // Style names in the embedded body are looked up among the outer document's styles, so these
    // tables are copied together; the package's own styles are not read.
    styleIds_ = outer.styleIds_;
    charStyleIds_ = outer.charStyleIds_;
    resolvedChar_ = outer.resolvedChar_;
    resolvedPar_ = outer.resolvedPar_;
    minorFont_ = outer.minorFont_;
    majorFont_ = outer.majorFont_;
    eastAsiaFont_ = outer.eastAsiaFont_;
    footnoteProps_ = outer.footnoteProps_;
    endnoteProps_ = outer.endnoteProps_;
    styles_ = XmlEmptyNode();
    TXML* body = main_->FindChild("w:body");
    // The embedded document's own closing section properties do not apply here.
    for (TXML* child : body->Children())
        if (child->Tag != "w:sectPr") ReadDocxBlockElement(child);
    return true;
}

TDocxResult ReadDocx(TDocLoadState& state, TUnpackedZip* package) {
    TDocxResult result;
    std::string image;
    if (!package && !ReadPackageImage(state.Input, image)) {
        if (state.Input.Failed()) result.Status = TLoadStatus::ReadFailed;
        return result;
    }
    // A throw may leave flags pushed by inner steps, so the depth is noted and everything above it
    // is popped at the end: 2 before and 5 after means 3 are popped.
    const int32_t flagDepth = state.Doc.FlagStackDepth();
    state.Doc.PushFlagOn(flLoading);
    try {
        // Declared before the reader, which holds a reference to the package, so it is destroyed
        // after it.
        std::optional<TUnpackedZip> own;
        if (!package) package = &own.emplace(std::move(image), "");
        TDocxReader reader(state, *package, 0);
        result = reader.Run();
    } catch (const EDocxStop& stop) {
        result.Read = false;
        result.Status = stop.Status;
    } catch (const std::bad_alloc&) {
        // Memory may run out at any depth; it is reported as a status, and the flags below are
        // still restored.
        result.Read = false;
        result.Status = TLoadStatus::OutOfMemory;
    }
    state.Doc.PopFlags(state.Doc.FlagStackDepth() - flagDepth);
    state.Doc.FieldIndex.Dirty = true;
    state.ReadOk = result.Read;
    return result;
}

} // namespace vel
