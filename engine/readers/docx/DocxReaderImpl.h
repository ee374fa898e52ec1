#pragma once
// The DOCX reader's state and steps, shared by its source files: DocxReader.cpp (the
// package, its parts and the entry), DocxDocumentParts.cpp (settings, properties, numbering,
// styles), DocxProperties.cpp (paragraph and run properties), DocxBody.cpp (paragraphs,
// runs, text, fields, bookmarks, hyperlinks), DocxTables.cpp (sections and tables) and
// DocxStories.cpp (notes, headers and footers, text boxes, pictures, embedded chunks).

#include "core/Xml.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/docx/DocxReader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TUnpackedZip;
class TDocObject;
class TDocPicture;
class TAutoList;
struct TBorderRec;

// Thrown to end reading early: the work budget ran out, or the model cannot take more.
struct EDocxStop {
    TLoadStatus Status;
};

// The style ids of one kind of style, by style index, with each id's last index: a paragraph
// names its style by id, and is not to search every style for it.
class TDocxStyleIds {
public:
    // The first count styles have no id (the document held them before).
    void Reset(size_t count);
    void Append(std::string id); // the next style's
    // The last style of the id; -1 for an empty id or none.
    int32_t Find(std::string_view id) const;

private:
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    int32_t count_ = 0;
    // Invariant: for each id given to Append, the index it was last appended at.
    std::unordered_map<std::string, int32_t, THash, std::equal_to<>> last_;
};

// The text of an attribute or element as UTF-8 (the vocabulary is ASCII).
std::string DocxText(std::u16string_view text);
// A decimal integer, saturated to 32 bits; the default for anything else.
int32_t DocxNumber(std::string_view text, int32_t defaultValue);
// A measure: a decimal integer in the attribute's unit, or, as Strict documents write it, a
// number with a unit (mm, cm, in, pt, pc, pi) turned into the attribute's unit, of which a
// point holds `perPoint` (20 for twips, 2 for half-points).
int32_t DocxMeasure(std::string_view text, int32_t defaultValue, int32_t perPoint);
// A percentage, with or without the percent sign that Strict documents write.
int32_t DocxPercent(std::string_view text, int32_t defaultValue);

class TDocxReader {
public:
    TDocxReader(TDocLoadState& state, TUnpackedZip& zip, int32_t chunkDepth);
    ~TDocxReader();
    TDocxReader(const TDocxReader&) = delete;
    TDocxReader& operator=(const TDocxReader&) = delete;

    TDocxResult Run();
    // Reads only the body of the package's main document at the current place, with the
    // styles and lists already read (an embedded document).
    bool RunEmbedded(TDocxReader& outer);

private:
    friend class TStoryScope;

    // ---- attributes ----
    static std::string Attr(const TXML* node, std::string_view name);
    static bool HasAttr(const TXML* node, std::string_view name);
    static std::string GetDocxVal(const TXML* node) { return Attr(node, "w:val"); }
    static int32_t NumAttr(const TXML* node, std::string_view name, int32_t defaultValue) {
        return DocxNumber(Attr(node, name), defaultValue);
    }
    // 1 on, 0 off; in a style too: along the bases of paragraph styles the nearest value
    // holds (bold in a heading based on a bold heading is bold), not the opposite of the base's.
    static int32_t ReadDocxOnOff(const TXML* node);
    static bool ReadDocxOnOffAttribute(const TXML* node, std::string_view name, bool& flag);
    static void ReadDocxShading(const TXML* node, int32_t& color);
    static void ReadTableShading(const TXML* node, int32_t& color, int32_t* further);
    static int32_t Index(const TXML* node);
    static TXML* Path(TXML* node, std::initializer_list<std::string_view> tags);

    // ---- the package (DocxReader.cpp) ----
    TXML* LoadMember(const std::string& path, bool collapseSpaces);
    TXML* LoadPart(const std::string& path, bool collapseSpaces);
    TXML* LoadDocxPartByType(std::string_view contentType, bool collapseSpaces);
    TXML* LoadDocxPartByRelId(const TXML* part, std::u16string_view id, bool collapseSpaces);
    // The target of the part's relationship: an inside path, or an outside one (external).
    bool FindRelationship(const TXML* part, std::u16string_view id, std::string& insidePath,
                          std::u16string& target, bool& external) const;
    std::string MemberBytes(const std::string& path);
    void ChargeWork(int64_t units);
    // Throws EDocxStop with the status unless it is Ok.
    static void Refuse(TLoadStatus status);
    bool ReadPackage();
    // Frees the trees loaded since trees_ held first of them, and forgets them: asked for
    // again, a part is parsed again.
    void ReleaseTreesFrom(size_t first);
    void CheckNoteSeparator(TXML* notes, std::string_view tag, uint8_t bit);
    void FinishStyles();

    // ---- settings, properties, numbering, styles (DocxDocumentParts.cpp) ----
    void ReadDocxSettings();
    void ReadFontTable();
    void ReadTheme();
    void ReadDocxProperties();
    void ReadDocxNumbering();
    void ReadDocxListLevel(TAutoList& list, TXML* level);
    // The list whose numbers a paragraph of an instance's list takes, by handle.
    int32_t CountingList(int32_t handle);
    void ReadDocxStyles();
    void ResolveStyles();
    static void ReadDocxNoteProps(TNoteSettings& props, TXML* node);

    // ---- paragraph and run properties (DocxProperties.cpp) ----
    void ReadDocxParProps(TParFormat& format, TXML* pPr, bool mergeList);
    void ReadDocxTabs(TParFormat& format, TXML* tabs);
    void ReadSpacing(TParFormat& format, TXML* spacing);
    void ReadDocxRunProps(TCharFormat& format, TXML* rPr);
    void ReadFonts(TCharFormat& format, TXML* fonts);
    int32_t FontIndex(const std::string& face) const;
    static void FillUnsetParFormat(TParFormat& format, const TParFormat& base);
    static void RemoveClearedTabs(TParFormat& format);
    static int32_t FindStyleById(const TDocxStyleIds& ids, std::string_view id);
    TAutoList* FindListById(int32_t id) const;
    const TAutoList* FindListByHandle(int32_t handle) const; // nullptr for none of this document
    void EmitRunFormat();
    bool InsideTocField() const;

    // ---- body (DocxBody.cpp) ----
    void ReadDocxContainer(TXML* container, bool progress);
    void ReadDocxBlockElement(TXML* node);
    void ReadDocxChildren(TXML* node);
    void ReadParagraph(TXML* p);
    void LeadingPageBreakToProperty();
    void EndParagraph(TXML* pPr);
    void ReadRun(TXML* r);
    void ReadRunChild(TXML* child);
    void ReadAlternateContent(TXML* node, bool inRun);
    void ReadText(std::u16string_view text);
    void AppendWideUnit(char16_t unit);
    void AppendBytes(const std::string& bytes, bool singleByte);
    void AppendSpecial(uint8_t code);
    void AppendRecord(uint8_t code, int32_t value);
    void AppendCharacterRecord(uint8_t code, int32_t value, uint8_t companion);
    void AppendBreak(TXML* br);
    void AppendSymbol(TXML* sym);
    void AppendSymbolOfField(const TField& field);
    void AppendPageField();
    void ClosePendingNote();
    void ReadBookmarkStart(TXML* node);
    void ReadBookmarkEnd(TXML* node);
    void ReadSimpleField(TXML* node);
    void ReadHyperlink(TXML* node);
    void ReadRuby(TXML* node);
    void ReadFieldChar(TXML* node);
    void ReadInstrText(TXML* node);
    bool InFieldInstruction() const;
    void WriteFieldEnd(TField* field, bool here);
    void CloseField(TField* field);
    void ApplyConditionalRunProps();
    void CheckParagraphSize();

    // ---- sections and tables (DocxTables.cpp) ----
    void ReadDocxSectionProps(TXML* sectPr);
    void ReadColumns(TSection& section, TXML* cols);
    void ReadDocxTable(TXML* tbl);
    void ReadDocxRow(TXML* tr);
    void ReadDocxCell(TXML* tc);
    void ReadDocxTableProps(TXML* tblPr, TRowFormat& row);
    void ReadDocxRowProps(TXML* trPr, TRowFormat& row);
    void ReadDocxCellProps(TXML* tcPr, TCellRecord& cell);
    static void ReadDocxBorder(TXML* node, TBorderRec& border);
    static void ReadDocxWidth(TXML* node, int32_t& target);
    static void ReadCellMargins(TXML* margins, std::array<int32_t, 4>& padding);
    static void InitDocxBorder(TBorderRec& border);
    void CollectTableStyleChain(std::string_view id, TRowFormat& row, int32_t depth);
    void MergeCnfStyle(TXML* holder);
    std::vector<TXML*> ConditionalFormatNodes() const;
    TXML* DefaultTableStyle();

    // ---- notes, headers, text boxes, pictures, chunks (DocxStories.cpp) ----
    void ReadDocxNoteReference(TXML* node, int32_t kind);
    void ReadDocxHeaderFooter(int32_t slot, std::u16string_view id);
    void ReadDocxTextBox(TXML* content);
    void ReadDrawing(TXML* drawing);
    TDocPicture* ReadDocxImage(TXML* blip);
    TDocObject* ReadDocxVmlPicture(TXML* pict);
    TDocObject* MakeHorizontalRule(TXML* shape, int64_t width, int64_t height);
    void AppendObject(TDocObject* object);
    void ReadAltChunk(TXML* node);
    void ReadRtfChunk(std::string_view rtf);
    void ReadRtfChunkParagraph(const TDoc& chunk, int32_t paragraph);
    // A fresh paragraph list for a story; the saved one comes back with EndStory.
    std::vector<TPar*> BeginStory();
    std::vector<TPar*> EndStory(std::vector<TPar*> saved);
    // Ends fields, bookmarks and a pending note reference that a story left open.
    void CloseStoryMarks();

    // The per-container formats of the body reader.
    struct TContainerState {
        TCharFormat Run, Base, Emitted;
    };
    struct TTableState {
        int32_t Depth = 0;
        std::vector<int32_t> Grid;
        int32_t GridColumn = 0;
        std::unique_ptr<TTableRow> Row; // the row being read, nullptr when none is open
        TRowFormat Template;
        std::vector<TXML*> Chain;    // table styles, base first
        TPar* LastCellEnd = nullptr; // the paragraph that ends the row's last cell
    };

    TDocLoadState& st_;
    TDoc& doc_;
    TUnpackedZip& zip_;
    int32_t chunkDepth_ = 0;
    std::vector<TXML*> trees_;                   // every tree loaded; freed at the end
    std::map<const TXML*, TXML*> relationships_; // part root -> its relationships
    std::map<const TXML*, std::string> folders_; // part root -> its folder in the package
    std::map<std::string, TXML*> loaded_;        // package path -> its root
    std::map<const TXML*, int64_t> sizes_;       // part root -> its bytes
    int64_t work_ = 0, workLimit_ = 0;

    TXML* contentTypes_ = nullptr;
    TXML* main_ = nullptr;
    TXML* footnotes_ = nullptr;
    TXML* endnotes_ = nullptr;
    TXML* styles_ = nullptr;
    TXML* numbering_ = nullptr;
    TXML* currentPart_ = nullptr;

    TDocxStyleIds styleIds_;     // the document's styles
    int32_t firstStyle_ = 0;     // the first style read from the package
    TDocxStyleIds charStyleIds_; // ReaderStyles
    TDocxStyleIds numStyleIds_;
    std::unique_ptr<TStyleList> numStyles_;
    std::map<const TAutoList*, std::string> linkedStyles_; // a list's numbering style id
    std::map<std::string, int32_t> levelOfStyle_; // paragraph style id: the list level linked
    // Word counts the items of a list definition across its instances ("w:num"): an instance
    // that restarts a level counts from its start where it is first used, and the items
    // after it, of any plain instance, go on from there. An instance that redefines levels
    // counts alone. By the handle of the instance's list.
    struct TListInstance {
        int32_t Definition = 0; // "w:abstractNumId"
        bool Restarts = false;
        bool OwnLevels = false;
        bool Used = false;
    };
    std::map<int32_t, TListInstance> listInstances_;
    std::map<int32_t, int32_t> countingLists_; // definition -> handle of the list counting
    std::vector<TCharFormat> resolvedChar_;
    std::vector<TParFormat> resolvedPar_;
    std::string minorFont_, majorFont_, eastAsiaFont_;
    std::map<std::string, int32_t, std::less<>> fontCharsets_; // the font table's, by face
    TNoteSettings footnoteProps_, endnoteProps_;

    bool blockControlEnded_ = false; // a block-level content control was the last block
    bool inParagraph_ = false;
    bool inHeaderFooter_ = false;
    bool inStyle_ = false; // reading a style's run properties
    TContainerState cs_;
    // One open complex field: its instruction while it is read, then the field made of it
    // (nullptr when the instruction named no field, or the field began inside another
    // field's instruction: Suppressed).
    struct TFieldLevel {
        TField* Field = nullptr;
        bool InInstruction = true;
        bool Suppressed = false;
        std::u16string Instruction;
        int32_t StartPar = 0, StartOffset = 0;
        bool Locked = false; // w:fldLock on its begin
    };
    std::vector<TFieldLevel> fields_;
    size_t fieldBase_ = 0;          // fields_ of the stories around the one being read
    size_t openBase_ = 0;           // OpenFields likewise
    int32_t skippedFieldDepth_ = 0; // begins past the depth limit, not yet ended
    std::map<const TField*, int32_t> bookmarkIds_;
    TField* pendingNote_ = nullptr;
    std::set<std::u16string> notesRead_[2];
    // The notes of each notes part by their id, the first of an id; made at the first reference.
    std::unordered_map<std::u16string, TXML*> notesById_[2];
    bool notesIndexed_[2] = {false, false};
    TTableState table_;
    std::string cnf_;
    TXML* defaultTableStyle_ = nullptr;
    bool defaultTableStyleSearched_ = false;
    int64_t extentX_ = 0, extentY_ = 0; // EMU
};

} // namespace vel
