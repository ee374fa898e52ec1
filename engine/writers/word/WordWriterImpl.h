#pragma once
// The Word 97-2003 writer's state, shared by its source files: WordWriter.cpp (the entry,
// streams, FIB, piece table, fonts, styles, sections, document properties and summary
// information) and WordWriterText.cpp (the text pass, property lists and property pages).

#include "engine/model/Formats.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TSaveContext;
class TDoc;
class TDocObject;
class TField;
struct TListLevel;
class TPar;
class TSection;
class TStyle;
class TTableRow;

using TWordBytes = std::vector<uint8_t>;

void Add8(TWordBytes& out, uint32_t value);
void Add16(TWordBytes& out, uint32_t value);
void Add32(TWordBytes& out, uint32_t value);
void Put16At(uint8_t* at, uint32_t value);
void Put32At(uint8_t* at, uint32_t value);

// A 16-bit operand: lengths the format holds in 16 bits are clamped, never wrapped.
int32_t Clamp16(int32_t value);

// A stream built in memory: written anywhere, extended by writes past its end.
class TWordStream {
public:
    uint32_t Pos() const { return static_cast<uint32_t>(pos_); }
    void Seek(uint32_t pos) { pos_ = pos; }
    void Write(const void* data, size_t count);
    void Write(const TWordBytes& bytes) { Write(bytes.data(), bytes.size()); }
    // Zeros up to the next multiple of 512.
    void AlignPage();
    const TWordBytes& Bytes() const { return bytes_; }

private:
    TWordBytes bytes_;
    size_t pos_ = 0;
};

// A 512-byte character or paragraph property page being filled.
struct TFkpPage {
    std::array<uint8_t, 512> Bytes{};
    int32_t Free = 0;   // bytes still free
    int32_t Lowest = 0; // offset of the lowest stored list
    bool Paragraphs = false;
    int32_t Count() const { return Bytes[511]; }
};
void InitFkpPage(TFkpPage& page, bool paragraphs);

// Word's 32-bit border value from a border of the model.
struct TBorderRec;
uint32_t BorderToBrc80(const TBorderRec& border);
// Word's section break code (bkc) of a section break type.
uint8_t SectionBreakToBkc(int32_t breakType);

class TWordWriter {
public:
    explicit TWordWriter(TSaveContext& ctx);
    // Every step in order; the compound file's bytes. Throws when a step fails.
    TWordBytes Run();

    // ---- streams ----
    uint32_t MainPos() const { return main_.Pos(); }
    void MainSeek(uint32_t pos) { main_.Seek(pos); }
    void MainWrite(const void* data, size_t count) { main_.Write(data, count); }
    uint32_t TablePos() const { return table_.Pos(); }
    void TableSeek(uint32_t pos) { table_.Seek(pos); }
    void TableWrite(const void* data, size_t count) { table_.Write(data, count); }
    void TableWriteMemory(const TWordBytes& bytes) { table_.Write(bytes); }
    void EnsureDataStream() { hasData_ = true; }
    uint32_t DataPos() const { return data_.Pos(); }
    void DataWrite(const void* data, size_t count);

    void SetFib16(size_t offset, uint32_t value) { Put16At(fib_.data() + offset, value); }
    void SetFib32(size_t offset, uint32_t value) { Put32At(fib_.data() + offset, value); }
    // fc and lcb of a part written to 1Table from `start` to the current position.
    void SetFibPart(size_t fcOffset, uint32_t start);

    // ---- steps ----
    void AssignFontIds();
    void PrepareStyles();
    void WriteStyleSheet();
    void CollectPictureBullets();
    void WriteLists();
    void WriteListLevel(const TListLevel& level, int32_t index, TWordBytes& out) const;
    void WriteText();
    void WriteClx();
    void WriteFontTable();
    void WriteDop();
    void WriteAssocAndSummary();
    bool NeedsUnicodeText() const;

    // ---- property lists ----
    void BuildChpx(const TCharFormat& format, TWordBytes& out) const;
    // rightToLeft: the paragraph reads from the right (the layout's rule), which the file
    // says so that other programs start it there too.
    void BuildPapx(const TParFormat& format, TWordBytes& out, bool inStyle,
                   bool rightToLeft = false) const;
    void BuildTabsOperand(const TParFormat& format, TWordBytes& out, bool inStyle) const;
    bool StyleHasTabs(int32_t style) const;
    void MoveHugePapx(TWordBytes& list);
    // Writes the pages to WordDocument (from a 512-byte boundary) and their bin table to
    // 1Table; the FIB's fc at fcOffset (and lcb after it) are set, the page count returned.
    uint32_t WriteFkps(const std::vector<TFkpPage>& pages, size_t fcOffset);
    void WriteTextTables();
    void WriteSections();
    // The record of a picture for the Data stream; false when it has no image to write.
    // A horizontal line without a width of its own takes its share of textWidth.
    bool BuildPictureData(TDocObject& object, uint32_t shapeId, int32_t textWidth,
                          TWordBytes& out) const;

    int32_t FontNumber(int32_t font) const;
    int32_t Istd(int32_t style) const;
    const TStyle* StyleAt(int32_t style) const;
    int32_t ListSaveNumber(int32_t handle) const;

    TSaveContext& Ctx;
    TDoc& Doc;
    std::vector<uint8_t> Fib;
    uint32_t FcMac = 0x600;
    uint32_t CcpText = 0;
    std::vector<uint32_t> CpList, FcList;
    std::vector<TFkpPage> CharPages, ParPages;
    std::vector<std::pair<uint32_t, const TSection*>> Sections;
    std::vector<TWordBytes> HugePapxCopies;
    std::vector<uint32_t> HugePapxOffsets;
    bool Unicode = false;
    struct TFieldTable {
        std::vector<uint32_t> Cps;
        std::vector<uint16_t> Flds;
    };
    TFieldTable FieldTables[5]; // by story: main, footnotes, headers, -, endnotes
    struct TNoteRef {
        uint32_t Cp;
        bool Auto;
        const TField* Note;
    };
    std::vector<TNoteRef> NoteRefs[2]; // footnotes, endnotes
    // The main text's bookmarks: the positions after their start and end (0: not met).
    std::map<const TField*, std::pair<uint32_t, uint32_t>> Bookmarks;
    // The same bookmarks in the order the text met them: of those starting at one place, the
    // file lists them so, and a reader gives them back in that order.
    std::vector<const TField*> BookmarkOrder;
    void WriteBookmarks(uint32_t textEnd);
    void WriteFieldTable(const TFieldTable& table, size_t fcOffset, uint32_t storyLength);
    uint8_t NoteRefMode = 0;
    uint8_t NoteRefKind = 0;
    int32_t TempStyles[3] = {-1, -1, -1}; // Default Paragraph Font, the two note references
    uint32_t PictureCount = 0;            // pictures written
    // The pictures of the list levels' bullets, in the order the levels name them.
    std::vector<TDocObject*> PictureBullets;
    std::map<const TListLevel*, int32_t> BulletIndex;
    // The program's own bookmarks, which carry what the format has no place for (the caret,
    // the writing target, the bullets' pictures): their names and the positions after their
    // start and end, as for Bookmarks.
    struct TOwnBookmark {
        std::u16string Name;
        uint32_t Start = 0, End = 0;
    };
    std::vector<TOwnBookmark> OwnBookmarks;
    // The names of the caret's and the writing target's bookmarks, as this save writes them.
    void InsertOwnBookmarks();

private:
    void WriteFib();
    // The entry of istd `index`, which the document's style `styleIndex` has (-1: none).
    void WriteStyleEntry(int32_t index, int32_t styleIndex, TWordBytes& out) const;
    TWordBytes SectionProperties(const TSection& section, const TSection& breakSection) const;
    TWordBytes BuildSummaryInformation() const;

    std::vector<uint8_t>& fib_ = Fib;
    TWordStream main_, table_, data_;
    bool hasData_ = false;
    std::vector<int32_t> fontNumbers_; // by font-manager index, -1 unset
    std::vector<int32_t> fontOrder_;   // font-manager indexes in number order
    std::vector<int32_t> istd_;        // by style index
    std::vector<TCharFormat> resolvedChar_;
    std::vector<TParFormat> resolvedPar_;
};

class TWordTextWriter {
public:
    explicit TWordTextWriter(TWordWriter& writer);

    void PutChar(char16_t c);
    void PutAnsiRun(std::string_view bytes);
    void PutWideString(std::u16string_view text);
    void FlushText();
    void ReserveText(size_t count);
    void ClosePiece();
    uint32_t EncodePieceFc(uint32_t fc) const;

    uint32_t WriteRange(const TDocRange& range);
    // The headers and footers of the sections written, with their table; the story's length.
    uint32_t WriteHeaderStory();
    uint32_t WriteNotesStory(int kind);
    // A paragraph mark of the default paragraph format.
    void PutPlainMark();
    bool EndsWithMark() const;
    void WriteParagraphGroup(int32_t first, int32_t last, int32_t startOffset, int32_t endOffset);
    void WriteParagraph(int32_t index, int32_t first, int32_t last);
    void WriteFinalParagraphMark(int32_t index);
    void FinishPages();

    void FlushRun();
    void BuildRunChpx();
    void AddChpxEntry(uint32_t start, uint32_t end, const TWordBytes& list);
    void AddPapxEntry(uint32_t start, uint32_t end, const TWordBytes& list);
    void WriteParagraphProperties(int32_t index, uint32_t startFc);
    // Where the next paragraph's properties begin: at the text's end, or earlier when field
    // ends written after a row's end are its.
    uint32_t TakeParagraphStart();
    void BuildRowProperties(const TTableRow& row);
    // The picture character and its record in the Data stream (hidden for a bullet's).
    void WritePicture(TDocObject& object, bool bullet, int32_t textWidth);
    // The own bookmarks at the main range's end, before its last paragraph mark.
    void WriteOwnBookmarks();
    bool OwnBookmarksPending = false;
    int32_t OwnBookmarksPar = -1; // the paragraph that takes them

    uint8_t Story = 0;
    uint32_t StoryBaseCp = 0;

private:
    uint32_t Cp() const;
    void WalkSpan(const TPar& par, int32_t index, int32_t fromByte, int32_t toByte);
    void Control(uint8_t code, int32_t value, int32_t index);
    void Special(uint8_t kind);
    void FieldChar(char16_t c, uint8_t second);
    TParFormat ListTabbed(const TParFormat& format) const;

    TWordWriter& w_;
    TDoc& doc_;
    TWordBytes textBuffer_;
    size_t fill_ = 0;
    uint32_t codePage_ = 1252;
    uint32_t pieceStartFc_ = 0x600;
    TFkpPage charPage_, parPage_;
    TWordBytes scratch_;
    TCharFormat current_{}, base_{};
    TParFormat groupPar_{};
    int32_t groupStyle_ = 0;
    uint32_t runStartFc_ = 0x600;
    uint32_t rowEndFc_ = 0;        // after the row end of the paragraph being written
    uint32_t markEndFc_ = 0;       // after its paragraph mark or cell end
    uint32_t nextParagraphFc_ = 0; // the next paragraph starts here (0: at the text's end)
    TDocRange range_{};
    bool lastOfRange_ = false;
    std::vector<const TField*> openFields_; // begun and not yet ended, innermost last
};

} // namespace vel
