// The DOCX writer's package: its parts, content types, relationships, document properties,
// picture files and the order of work.

#include "engine/writers/docx/DocxWriter.h"

#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/Zip.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/docx/DocxWriterImpl.h"
#include "platform/system/Files.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace vel {

namespace {

constexpr std::string_view XmlHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
constexpr std::string_view RelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// AddRelationship puts the short type name after this, so "image" becomes the full relationship
// type.
constexpr std::string_view OfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view MainContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

struct TExtension {
    std::string_view Extension, ContentType;
};
// The ex constants below are positions in this table: exPng is 2 and picks the third entry.
// Inserting or reordering entries means renumbering them.
constexpr TExtension Extensions[] = {
    {"emf", "image/x-emf"}, {"jpeg", "image/jpeg"},
    {"png", "image/png"},   {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {"wmf", "image/x-wmf"}, {"xml", "application/xml"},
};
enum : int32_t { exJpeg = 1, exPng = 2, exRels = 3, exXml = 5 };

constexpr std::pair<std::string_view, std::string_view> MainNamespaces[] = {
    {"xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:w10", "urn:schemas-microsoft-com:office:word"},
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
};

// "word/document.xml" gives "document.xml"; a path without a slash comes back whole.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---- shared helpers ----

void TDocxWriter::Attr(TXML* node, std::string_view name, std::string_view value) {
    std::u16string wide(value.size(), u'\0');
    std::transform(value.begin(), value.end(), wide.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<uint8_t>(c)); });
    node->AddAttributeW(name, wide);
}

void TDocxWriter::AttrInt(TXML* node, std::string_view name, int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars adds no terminator, so
    // the length comes from done.ptr.
    char buffer[24];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    Attr(node, name, std::string_view(buffer, static_cast<size_t>(done.ptr - buffer)));
}

TXML* TDocxWriter::SetValOff(TXML* parent, std::string_view tag, int32_t value) {
    TXML* node = parent->AddChild(tag);
    // In WordprocessingML an on/off element without w:val means on, so only off needs the
    // attribute.
    if (value == 0) Attr(node, "w:val", "0");
    return node;
}

void TDocxWriter::AddComment(TXML* parent, std::string_view name, std::string_view value) {
    TXML* comment = parent->AddChild(name);
    // This mark sets the node apart from ordinary elements; the value is stored as its text,
    // widened byte by byte as in Attr.
    comment->Comment = 1;
    for (char c : value)
        comment->Text += static_cast<char16_t>(static_cast<uint8_t>(c));
}

std::string TDocxWriter::ColorToHex(int32_t color) {
    if (color == AUTOMATIC_COLOR) return "auto";
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto c = static_cast<uint32_t>(color);
    std::string out;
    // The colour holds red in its lowest byte while the markup wants red first, so the bytes are
    // taken from the bottom up: 0xFF8010 becomes "1080FF". The top byte is ignored.
    for (const uint32_t byte : {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// ---- the package ----

TDocxWriter::TDocxWriter(TSaveContext& ctx) : ctx_(ctx), doc_(ctx.Doc) {}

// parts_ holds raw pointers to both trees of a part, so they are released here, also when Run
// leaves by an exception.
TDocxWriter::~TDocxWriter() {
    for (TPart& part : parts_) {
        FreeXmlTree(part.Relationships);
        FreeXmlTree(part.Root);
    }
}

// Returns the root, which stays owned by parts_ and must not be freed by the caller. The order of
// these calls is the order of the parts in the package.
TXML* TDocxWriter::AddPart(const std::string& path, std::string_view rootTag, bool keepSpaces) {
    auto root = std::make_unique<TXML>(rootTag);
    root->Preserve = keepSpaces ? 1 : 0;
    TPart part;
    part.Root = root.release();
    part.Path = path;
    parts_.push_back(part);
    return parts_.back().Root;
}

void TDocxWriter::AddDefaultType(int32_t index) {
    // Each extension may be declared once in the content types, however many pictures use it.
    if (defaultAdded_[index]) return;
    defaultAdded_[index] = true;
    TXML* entry = types_->AddChild("Default");
    Attr(entry, "Extension", Extensions[index].Extension);
    Attr(entry, "ContentType", Extensions[index].ContentType);
}

// Needs types_, so the content types part has to exist first. Part names here begin with a slash,
// unlike the paths given to AddPart.
void TDocxWriter::AddOverride(std::string_view partName, std::string_view contentType) {
    TXML* entry = types_->AddChild("Override");
    Attr(entry, "PartName", partName);
    Attr(entry, "ContentType", contentType);
}

void TDocxWriter::AddMainNamespaces(TXML* root) {
    for (const auto& [name, uri] : MainNamespaces)
        Attr(root, name, uri);
}

std::string TDocxWriter::AddRelationship(TXML* owner, std::string_view type,
                                         const std::string& target, bool external) {
    auto part =
        std::find_if(parts_.begin(), parts_.end(), [&](const TPart& p) { return p.Root == owner; });
    if (part == parts_.end()) throw std::logic_error("relationship of an unknown part");
    // The list is made at the first relationship, so a part without any gets no .rels entry in
    // ZipParts.
    if (!part->Relationships) {
        part->Relationships = new TXML("Relationships");
        Attr(part->Relationships, "xmlns", RelationshipsNs);
    }
    TXML* list = part->Relationships;
    const std::u16string wideTarget = Utf8ToWide(target);
    // An internal target already listed for this part gives back its existing id; an external one
    // gets a new entry each time. Only the target is compared, not the type.
    if (!external) {
        for (int32_t i = list->Count() - 1; i >= 0; --i) {
            std::u16string existing, id;
            TXML* entry = list->Child(i);
            if (entry->GetAttribute("Target", existing) && existing == wideTarget &&
                entry->GetAttribute("Id", id))
                return std::string(id.begin(), id.end());
        }
    }
    // One counter serves the whole writer, so ids differ between parts too: rId5 in the text may
    // be followed by rId6 in a header.
    const std::string id = "rId" + std::to_string(nextRelId_++);
    TXML* entry = list->AddChild("Relationship");
    Attr(entry, "Id", id);
    Attr(entry, "Type", std::string(OfficeRelationships) + std::string(type));
    entry->AddAttributeW("Target", wideTarget);
    if (external) Attr(entry, "TargetMode", "External");
    return id;
}

void TDocxWriter::WriteDocProps() {
    WriteCoreProps();
    WriteAppProps();
}

void TDocxWriter::WriteCoreProps() {
    AddOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    TXML* root = AddPart("docProps/core.xml", "cp:coreProperties", false);
    Attr(root, "xmlns:cp",
         "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    Attr(root, "xmlns:dc", "http://purl.org/dc/elements/1.1/");
    Attr(root, "xmlns:dcterms", "http://purl.org/dc/terms/");
    Attr(root, "xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    Attr(root, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    const TDocProps& props = doc_.Props;
    auto text = [&](std::string_view tag, const std::u16string& value) {
        // Empty properties are left out instead of being written as empty elements.
        if (!value.empty()) root->AddChild(tag)->Text = value;
    };
    auto date = [&](std::string_view tag, double value, bool typed) {
        // A date of 0 means it was not set.
        if (value == 0) return;
        TXML* node = root->AddChild(tag);
        // The dcterms dates must name their format in xsi:type; cp:lastPrinted does not carry it.
        if (typed) Attr(node, "xsi:type", "dcterms:W3CDTF");
        const std::string iso = DateTimeToIso8601(value);
        node->Text = std::u16string(iso.begin(), iso.end());
    };
    text("dc:creator", props.Author);
    date("dcterms:created", props.Created, true);
    // Written only when it differs from the author, and the modified date below only when it
    // differs from the created one, so a missing element can mean "the same".
    if (props.LastModifiedBy != props.Author) text("cp:lastModifiedBy", props.LastModifiedBy);
    if (props.Modified != props.Created) date("dcterms:modified", props.Modified, true);
    date("cp:lastPrinted", props.LastPrinted, false);
    text("dc:title", props.Title);
    text("dc:subject", props.Subject);
    text("cp:keywords", props.Keywords);
    text("dc:description", props.Comments);
}

void TDocxWriter::WriteAppProps() {
    AddOverride("/docProps/app.xml",
                "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    TXML* root = AddPart("docProps/app.xml", "Properties", false);
    Attr(root, "xmlns",
         "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    Attr(root, "xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    root->AddChild("Application")->Text = u"Velmoran Word Processor";
    AddComment(root, "vlm:appVersion", "3.2.11.0");
    const bool copy = (ctx_.Options.Flags & sfCopy) != 0;
    const TDocFileState& file = doc_.File;
    const bool saveCaret = (Options().LoadSave.LoadSaveFlags & 0x8) != 0; // SaveCaretPos
    // The caret place is kept only when the setting asks for it and this is not a copy. Zero
    // positions are left out below.
    if (saveCaret && !copy) {
        // while a header or footer is edited, the main-text place remembered for it
        const TDocPosition& caret = doc_.EditedHeaderFooter ? doc_.SavedCaret : doc_.Caret;
        if (caret.Par > 0) AddComment(root, "vlm:caretPosPar", std::to_string(caret.Par));
        if (caret.Offset > 0) AddComment(root, "vlm:caretPosChar", std::to_string(caret.Offset));
    }
    // a safe copy of the clip bank's document says so, as its RTF does
    if (file.WritingSafeCopy && file.ClipDocument) AddComment(root, "vlm:davevuvode", "1");
    const TDocSettings& s = doc_.Settings;
    // A target of 0 or a base of INT32_MAX means there is nothing to record. A copy leaves the
    // target out unless it is a safe copy, a backup or has DavevuVode set.
    if (s.WritingTarget != 0 && s.WritingTargetBase != INT32_MAX &&
        (!copy || file.WritingSafeCopy || file.MakingBackup || s.DavevuVode)) {
        AddComment(root, "vlm:wrtTargType", std::to_string(s.WritingTargetUnit));
        AddComment(root, "vlm:wrtTarg", std::to_string(s.WritingTarget));
        AddComment(root, "vlm:wrtTargRelTo", std::to_string(s.WritingTargetBase));
    }
    const TSaveEnvironment& env = SaveEnvironment();
    if (env.Copying || env.ClipSaving)
        AddComment(root, "vlm:tblSelType", std::to_string(env.SavedTableSelectionKind));
}

std::string TDocxWriter::WriteMediaFile(TDocObject& picture) {
    TDocObjectImage& image = picture.Image;
    const bool jpeg = image.Kind == ikJpeg;
    // JPEG and PNG share one counter, so names run image1.jpeg, image2.png and no number is used
    // twice.
    ++nextImage_;
    AddDefaultType(jpeg ? exJpeg : exPng);
    const std::string name = "image" + std::to_string(nextImage_) + (jpeg ? ".jpeg" : ".png");
    std::string bytes;
    if (image.Kind == ikMetafile) {
        // Metafiles go into the package as rendered PNG data, which is why they are declared as
        // PNG above.
        bytes = image.BuildPngCache();
        // The PNG bytes are already held in this function's own string, so the picture can be
        // unloaded here when memory is tight.
        if (IsPictureMemoryOverBudget()) image.SetUnloaded(true);
    } else {
        const std::vector<uint8_t> data = image.ReadData();
        bytes.assign(data.begin(), data.end());
    }
    media_.emplace_back("word/media/" + name, std::move(bytes));
    // The target is relative to the folder of the owning part, so it drops the "word/" that the
    // package path has. Since owner_ is the part being written, a picture in a header is linked
    // from the header and not from the main text.
    return AddRelationship(owner_, "image", "media/" + name, false);
}

// Writes one story, the main text or one nested in it, with its own owner, range, table depth and
// paragraph state. The outer values are put back at the end, so the interrupted story continues
// where it stopped.
void TDocxWriter::WriteStoryRange(const TDocRange& range, TXML* part, TXML* parent) {
    // A note or header reached again from inside itself (a damaged file can make one) is
    // written once: stories nest no deeper than a note in a header in the text.
    if (storyDepth_ >= kMaxStoryDepth) return;
    ++storyDepth_;
    TXML* savedOwner = std::exchange(owner_, part);
    const TDocRange savedRange = std::exchange(range_, range);
    // Tables start at depth 0 when whole rows are saved and at -1 otherwise.
    const int32_t savedDepth = std::exchange(tableDepth_, ctx_.WholeTableRows ? 0 : -1);
    // A nested story must not inherit the paragraph state of the text around it.
    const TParState savedState = std::exchange(st_, TParState{});
    const int32_t story = doc_.GetStoryOfParagraph(range.Start.Par);
    if (story == 0) ctx_.ProgressParagraph = 1;
    WriteBlocks(range, parent);
    if (story == 0 && !SaveEnvironment().ClipSaving) {
        const TSection* section = doc_.GetSectionOf(range.End.Par);
        const TPar* last = doc_.GetParagraph(range.End.Par);
        // The last section's properties are written only if the range reaches the end of that
        // section's last paragraph. A selection that stops one character earlier goes out without
        // them.
        if (section && last && section->LastParagraph == range.End.Par &&
            range.End.Offset >= last->CharCount())
            WriteSectionProps(*section, parent);
    }
    st_ = savedState;
    tableDepth_ = savedDepth;
    range_ = savedRange;
    owner_ = savedOwner;
    --storyDepth_;
}

std::string TDocxWriter::ZipParts() {
    TZipFile zip;
    zip.OpenInMemory();
    // The fastest deflate: markup this repetitive packs to a fifth even so, and a save is
    // something people wait for.
    zip.Level = 1;
    // Switches off the zip code's own progress display for this package; the old value is put back
    // below.
    const uint8_t savedProgress = std::exchange(ZipShowProgress, 0);
    bool ok = true;
    for (const TPart& part : parts_) {
        // After a first failure the short circuit skips all further parts, and the result is
        // judged once at the end.
        ok = ok && zip.AddBytes(WriteXmlDocument(part.Root, XmlHeader), part.Path);
        if (part.Relationships)
            ok = ok && zip.AddBytes(WriteXmlDocument(part.Relationships, XmlHeader),
                                    FolderOf(part.Path) + "_rels/" + NameOf(part.Path) + ".rels");
    }
    // pictures are packed already
    for (const auto& [path, bytes] : media_)
        ok = ok && zip.AddBytes(bytes, path);
    ZipShowProgress = savedProgress;
    std::string package;
    // CloseInto stands first in the test, so the archive is closed even when adding a part failed.
    if (!zip.CloseInto(package) || !ok) throw std::runtime_error(zip.LastError);
    return package;
}

// Builds all parts as trees in memory and packs them last. Nothing reaches the save context's
// output from here; WriteDocx does that with the finished package.
std::string TDocxWriter::Run() {
    // The field index and section ranges are brought up to date before any writer looks up a field
    // or section.
    doc_.RebuildFieldIndex();
    doc_.UpdateSectionRanges();
    // A field's bookmark id is its position in Doc.Fields, so Fields must not be reordered while
    // the parts are written.
    for (size_t i = 0; i < doc_.Fields.size(); ++i)
        bookmarkIds_[doc_.Fields[i].get()] = static_cast<int32_t>(i);
    // Comes first because AddDefaultType and AddOverride add their entries to this tree.
    types_ = AddPart("[Content_Types].xml", "Types", false);
    Attr(types_, "xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    AddDefaultType(exRels);
    AddDefaultType(exXml);
    // Filled by hand because these relationships belong to the package and not to a part, and the
    // core properties type lies outside the prefix AddRelationship uses.
    TXML* packageRels = AddPart("_rels/.rels", "Relationships", false);
    Attr(packageRels, "xmlns", RelationshipsNs);
    const std::pair<std::string_view, std::string_view> packageLinks[] = {
        {"officeDocument/2006/relationships/officeDocument", "word/document.xml"},
        {"package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
        {"officeDocument/2006/relationships/extended-properties", "docProps/app.xml"},
    };
    // These ids are local to the package's own list, rId1 to rId3, and leave nextRelId_ alone.
    int32_t id = 1;
    for (const auto& [type, target] : packageLinks) {
        TXML* entry = packageRels->AddChild("Relationship");
        Attr(entry, "Id", "rId" + std::to_string(id++));
        Attr(entry, "Type", "http://schemas.openxmlformats.org/" + std::string(type));
        Attr(entry, "Target", target);
    }
    AddOverride("/word/document.xml", MainContentType);
    document_ = AddPart("word/document.xml", "w:document", true);
    WriteSettings();
    WriteDocProps();
    PrepareStyleIds();
    WriteNumbering();
    WriteStyles();
    AddMainNamespaces(document_);
    // The schema wants the background before the body, so it is added first. An automatic page
    // colour writes none.
    if (doc_.Settings.PageColor != AUTOMATIC_COLOR)
        Attr(document_->AddChild("w:background"), "w:color", ColorToHex(doc_.Settings.PageColor));
    TXML* body = document_->AddChild("w:body");
    const TDocRange& range = ctx_.Options.Range;
    WriteStoryRange(range, document_, body);
    // When the clip's range ends exactly at the end of its last paragraph, an empty paragraph is
    // added after it; a range ending inside the paragraph gets none.
    const TPar* last = doc_.GetParagraph(range.End.Par);
    if (SaveEnvironment().ClipSaving && last && last->CharCount() == range.End.Offset)
        body->AddChild("w:p");
    if (doc_.NoteSeparators != 3) {
        EnsureNotesPart(1);
        EnsureNotesPart(2);
    }
    WriteFontTable();
    // Trees become text only here, so every step above can still add content types and
    // relationships to parts made earlier.
    return ZipParts();
}

uint8_t WriteDocx(TSaveContext& ctx) {
    return RunWriter([&] {
        std::string package;
        {
            // The inner block ends the writer's life, and with it the part trees and picture
            // bytes, before the package is copied to the output. Only the finished string is held
            // from then on.
            TDocxWriter writer(ctx);
            package = writer.Run();
        }
        // The package goes out as one block, for which EnsureRoom enlarges the file buffer if
        // needed.
        ctx.WriteBlock(package.data(), static_cast<int32_t>(package.size()));
        // Without this flush the bytes of a file save would stay in the buffer. A save into memory
        // already has them.
        ctx.Flush();
    });
}

} // namespace vel
