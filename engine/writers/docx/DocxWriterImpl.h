#pragma once
// The DOCX writer's state and steps, shared by its source files: DocxWriter.cpp (the package:
// parts, content types, relationships, document properties, picture files, the entry),
// DocxWriterBody.cpp (paragraphs, runs, fields, notes, property writers, pictures),
// DocxWriterTables.cpp (blocks, tables, section properties) and DocxWriterParts.cpp (styles,
// numbering, settings, headers and footers, notes parts).
//
// Children are added in the order the WordprocessingML schema fixes for each element, so
// programs that check the order take the file; the program's own extras are XML comments
// ("vlm:name=value"), never elements.

#include "core/Xml.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vel {

class TSaveContext;
class TDoc;
class TPar;
class TField;
class TDocObject;
class TAutoList;
class TStyle;
struct TBorderRec;

class TDocxWriter {
public:
    explicit TDocxWriter(TSaveContext& ctx);
    ~TDocxWriter();
    TDocxWriter(const TDocxWriter&) = delete;
    TDocxWriter& operator=(const TDocxWriter&) = delete;

    // Builds every part and zips them; the package's bytes. Throws on failure.
    std::string Run();

    // ---- shared helpers ----
    static std::string ColorToHex(int32_t color);
    // Attributes from ASCII text of the program's own (no code page conversion).
    static void Attr(TXML* node, std::string_view name, std::string_view value);
    static void AttrInt(TXML* node, std::string_view name, int64_t value);
    static void SetValInt(TXML* node, int64_t value) { AttrInt(node, "w:val", value); }
    // On/off elements: empty when on, w:val="0" when off.
    static TXML* SetValOff(TXML* parent, std::string_view tag, int32_t value);
    static void AddComment(TXML* parent, std::string_view name, std::string_view value);
    static std::u16string ModelText(std::string_view text);

private:
    struct TPart {
        TXML* Root = nullptr;
        std::string Path; // in the package, "/" as separator
        TXML* Relationships = nullptr;
    };

    // ---- the package (DocxWriter.cpp) ----
    TXML* AddPart(const std::string& path, std::string_view rootTag, bool keepSpaces);
    void AddDefaultType(int32_t index);
    void AddOverride(std::string_view partName, std::string_view contentType);
    static void AddMainNamespaces(TXML* root);
    std::string AddRelationship(TXML* owner, std::string_view type, const std::string& target,
                                bool external);
    void WriteDocProps();
    void WriteCoreProps();
    void WriteAppProps();
    std::string WriteMediaFile(TDocObject& picture);
    void WriteStoryRange(const TDocRange& range, TXML* part, TXML* parent);
    std::string ZipParts();

    // ---- paragraphs, runs, fields, properties, pictures (DocxWriterBody.cpp) ----
    void WriteParagraph(int32_t index, int32_t start, int32_t end, TXML* parent);
    void WalkParagraph(const TPar& par, int32_t index, int32_t start, int32_t end);
    void WriteControl(uint8_t code, int32_t value, int32_t index, const uint8_t* next,
                      const uint8_t* limit);
    static bool SymbolOnlyResult(int32_t handle, const uint8_t* next, const uint8_t* limit);
    TXML* CurrentRun();
    TXML* CurrentText();
    void CloseRun() { st_.Run = nullptr; }
    void AppendText(std::u16string_view text);
    void WriteSpecial(uint8_t kind);
    void WriteUnitAsSymbol(char16_t unit);
    void WriteFieldMark(bool start, TField* field);
    void KeepRowEndMarks(const TPar& rowEnd);
    void WriteFieldStart(TField* field);
    void WriteFieldEnd(TField* field);
    void WriteNoteReference(TField* reference);
    bool NoteRange(const TField* note, TDocRange& range);
    // The paragraph's pPr, made (as its first child) when it has none yet.
    TXML* ParagraphProps();
    // rightToLeft: the paragraph reads from the right (the layout's rule), which the file
    // says so that other programs start it there too.
    TXML* WriteParagraphProps(const TParFormat& format, TXML* parent, int32_t tabsStyle,
                              bool rightToLeft = false);
    void WriteTabs(const TParFormat& format, TXML* pPr, int32_t tabsStyle);
    TXML* WriteRunProps(const TCharFormat& format, TXML* parent);
    void WriteObject(TDocObject& object, TXML* run);
    void WriteHorizontalLine(TDocObject& object, TXML* run);
    void WriteDrawing(TDocObject& picture, TXML* run);
    void WriteVmlPicture(TDocObject& picture, TXML* parent);
    // The paragraph style's resolved character format as a run's base.
    TCharFormat RunBase() const;

    // ---- blocks, tables, sections (DocxWriterTables.cpp) ----
    void WriteBlocks(const TDocRange& range, TXML* parent);
    // Writes the rows from the paragraph on that lie in the range; the last paragraph written.
    int32_t WriteTable(int32_t first, const TDocRange& range, TXML* parent);
    void WriteRow(const TTableRow& row, int32_t first, int32_t rowEnd, const TDocRange& range,
                  const std::vector<int32_t>& grid, int32_t tableLeft, const TRowFormat* firstRow,
                  TXML* tbl);
    void WriteCellProps(const TCellRecord& cell, int32_t span, TXML* tc);
    void WriteTableProps(const TRowFormat* first, const TRowFormat& row, TXML* parent,
                         int32_t indent);
    static void SetWidthDxa(TXML* node, int32_t twips);
    static void SetBorderAttrs(const TBorderRec& border, TXML* node);
    static bool HasShadingPattern(const int32_t* further);
    static void WriteShading(int32_t fill, const int32_t* further, TXML* parent);
    void WriteSectionProps(const TSection& section, TXML* parent);
    static void WriteNoteProps(const TNoteSettings& settings, TXML* node, bool endnotes);

    // ---- styles, numbering, settings, headers, footers, notes (DocxWriterParts.cpp) ----
    void PrepareStyleIds();
    void ResolveStyleFormats();
    void WriteStyles();
    void WriteStyle(int32_t index, TXML* root);
    void WriteNumbering();
    void WriteListLevel(const TAutoList& list, int32_t level, TXML* abstractNum);
    void WriteSettings();
    void WriteFontTable();
    void WriteHeaderFooter(int32_t slot, const TSection& section, TXML* sectPr);
    TXML* EnsureNotesPart(int32_t kind);
    const std::string& StyleId(int32_t index) const;
    // The document's styles, then the note references' styles that exist only in the file.
    const TStyle* StyleAt(int32_t index) const;

    TSaveContext& ctx_;
    TDoc& doc_;
    std::unordered_set<const TField*> indexedNotes_; // the notes of the field index
    bool notesIndexed_ = false;
    std::vector<TPart> parts_;
    std::vector<std::pair<std::string, std::string>> media_; // package path, bytes
    TXML* types_ = nullptr;
    TXML* document_ = nullptr;
    TXML* owner_ = nullptr; // the part that receives the relationships of pictures
    bool defaultAdded_[6] = {};
    int32_t nextRelId_ = 0;
    int32_t nextImage_ = 0;
    int32_t nextHeader_ = 1, nextFooter_ = 1;
    int32_t nextDocPrId_ = 1;
    TXML* notesParts_[2] = {nullptr, nullptr};
    int32_t nextNoteId_[2] = {2, 2};
    std::map<std::pair<const TAutoList*, int32_t>, int32_t> pictureBullets_; // list, level

    // styles
    std::vector<std::string> styleIds_;
    // every face the runs name, with the character sets they use it in
    std::map<std::string, std::set<int32_t>> fontCharsets_;
    std::vector<TCharFormat> resolvedChar_;
    std::vector<TParFormat> resolvedPar_;
    TCharFormat defaultRunFormat_{};
    int32_t footnoteRefStyle_ = -1, endnoteRefStyle_ = -1;
    int32_t stylesBefore_ = 0; // the document's style count
    std::vector<std::unique_ptr<TStyle>> tempStyles_;
    std::map<std::pair<int32_t, int32_t>, int32_t> linkedStyles_; // list handle, level: style
    bool stylesMode_ = false;

    // What the paragraph and its story range being written hold. A note, header or footer
    // written from inside a paragraph saves it and starts its own.
    struct TParState {
        TXML* Paragraph = nullptr;
        TXML* PPr = nullptr;
        TXML* Run = nullptr;
        int32_t Style = 0;
        int32_t Story = 0;
        int32_t LevelTabs = -1;            // the tab table of the paragraph's list level, which the
                                           // reader gives the paragraph too (-1: none)
        bool Ended = false;                // a paragraph, section, cell or row end was met
        bool LastOfRange = false;          // the paragraph is the range's last
        const TSection* Section = nullptr; // a section break ends the paragraph
        TCharFormat Current{};
        uint32_t CodePage = 1252;
        bool InFieldCode = false;
        TField* SymbolField = nullptr; // the symbol field whose result is left out
        bool SymbolOnlyResult = false; // the symbol field starting now shows just its symbol
        bool PairOpen = false;         // the UTF-16 unit written last was a pair's first half
        bool FootnoteRefMode = false, EndnoteRefMode = false;
        std::vector<TField*> OpenMarks;
        std::vector<TField*> PendingEnds;
        // marks in a row's end, which has no paragraph in the file: the next paragraph
        // takes them
        std::vector<std::pair<bool, TField*>> RowEndMarks;
    };
    TParState st_;
    std::map<const TField*, int32_t> bookmarkIds_;
    TDocRange range_{}; // of the story range being written
    int32_t tableDepth_ = 0;
    static constexpr int32_t kMaxStoryDepth = 3;
    int32_t storyDepth_ = 0;
};

} // namespace vel
