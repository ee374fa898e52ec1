#pragma once
// The Word reader's own state, shared by its source files (WordReader.cpp: container, FIB,
// settings, fonts; WordText.cpp: styles, property pages, stories and text).

#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/word/WordSprms.h"
#include "platform/storage/CompoundFile.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class TDoc;
class TDocObject;
struct TListLevel;
class TAutoList;
class TPar;
class TSection;
class TField;
struct TRowFormat;

// Ends the read: the byte offset where the fault lies.
struct EWordError {
    int64_t Offset = 0;
};

// Bounds-checked access; a slice or value beyond the bytes throws EWordError.
std::span<const uint8_t> WordSlice(std::span<const uint8_t> bytes, int64_t at, int64_t count);
uint32_t WordGet32(std::span<const uint8_t> bytes, int64_t at);
uint16_t WordGet16(std::span<const uint8_t> bytes, int64_t at);

// A bin table of property pages: n + 1 fcs and n page numbers.
struct TWordBinTable {
    std::vector<uint32_t> Fcs;
    std::vector<uint32_t> Pages;
};

// The property run that holds an fc, as found in a property page.
struct TWordRun {
    uint32_t First = 1, Limit = 0; // empty until the first lookup
    int64_t Page = -1;
    int32_t Offset = -1; // word offset of the property in the page; 0 = none
};

// A style of the file, resolved: its document style index and formats.
struct TWordStyle {
    bool Defined = false;
    bool Character = false;
    int32_t Builtin = -1; // the built-in style's identifier (sti), -1 for a user's style
    int32_t Base = -1;
    int32_t Next = -1;
    int32_t DocIndex = 0;
    TWordPapRecord* Pap = nullptr; // paragraph styles: own sprms over the base
    TCharFormat Char{};            // resolved character format
    TParFormat Par{};              // resolved paragraph format
};

// A field being read: its instruction until the separator, then its result.
struct TWordField {
    bool Collecting = true; // the instruction is being read
    bool Nested = false;    // inside another field's instruction: makes no field
    std::u16string Instruction;
    TField* Field = nullptr;
    int32_t Type = 255;             // the type the story's field table gives, 255 none
    const TPar* StartPar = nullptr; // where the field's start record went
    int32_t StartAt = 0;
};

class TWordReader {
public:
    TWordReader(TDocLoadState& state, const TCompoundFile& cfb);
    ~TWordReader(); // frees text boxes that were never read to the end
    TWordReader(const TWordReader&) = delete;
    TWordReader& operator=(const TWordReader&) = delete;
    bool Run(const std::string& fileName);

private:
    // WordReader.cpp
    std::vector<uint8_t> ReadStream(std::u16string_view name, bool required);
    bool Encrypted() const;
    void Open();
    int32_t Fib32(size_t older, size_t word97) const;
    std::span<const uint8_t> TableBytes(size_t fcOlder, size_t fcWord97) const;
    void ReadDop();
    void ReadAssociatedStrings();
    void ReadSummary();
    void ReadFonts();

    // WordText.cpp
    void SetTabHooks();
    void ReadStyles();
    void ReadStyle(int32_t istd, std::span<const uint8_t> std, size_t baseSize);
    void ResolveStyles();
    void ReadBinTables();
    void ReadStories();
    void ReadStory(int32_t story);
    void ReadPiece(int64_t cp, int64_t fc, int64_t count, bool compressed, int32_t story,
                   std::span<const uint8_t> grpprl);
    int64_t PlainTextAfter(std::span<const uint8_t> bytes, bool compressed, int64_t i, int64_t cp,
                           int64_t fc, int64_t count);
    bool FindRun(const TWordBinTable& table, bool paragraphs, uint32_t fc, TWordRun& run);
    void ParagraphProps(uint32_t fc);
    void CharacterProps(uint32_t fc);
    const TWordChpRecord* CharStyleChp(int32_t istd);
    TCharFormat RunCharFormat(TWordChpRecord chp) const;
    bool InsideTocField() const;
    void WriteCharChanges();
    char16_t EightBitUnit(uint8_t byte);
    // The code page of the current font, when the font changed.
    void TrackFontCodePage();
    // The characters of bytes 128-255 in a single-byte code page.
    const std::u16string& EightBitUnits(uint32_t page);
    void PutUnit(char16_t unit, int64_t cp);
    void FieldMark(char16_t unit);
    int32_t FieldTypeAt(int64_t storyCp) const;
    bool FieldLockedAt(int64_t storyCp) const;
    void FieldOfSymbolOnly(const std::u16string& instruction);
    void AppendSymbolInFont(int32_t code, int32_t font);
    void ReadBookmarks();
    void BookmarkEvents(int64_t cp);
    bool InFieldInstruction() const;
    void FlushText();
    void Special(uint8_t kind);
    void Record(uint8_t code, int32_t value, uint8_t kind);
    void EndParagraph(uint8_t code, int32_t value, uint8_t kind);
    void CellOrRowEnd();
    void SectionBreak(int64_t cp);
    void ReadSections();
    TWordSepRecord SectionProps(int64_t cp);
    void ApplySection(TSection& section, int64_t cp);
    int32_t StyleIndex(int32_t istd) const;
    std::vector<uint8_t> HugePapx(uint32_t offset);
    void CheckBudget();
    void RegisterParagraph();
    void BuildRow(TRowFormat& format);
    void InheritedRow(TRowFormat& format) const;
    void JoinMergedCells(TRowFormat& format);
    void RepairTrailingSection();

    // WordStories.cpp: notes, headers and footers, text boxes, special characters.
    // A position table (PLCF): its positions, and its 16-bit data when asked. Positions that
    // go backwards end the read, unless a limit is given: then each is kept between the one
    // before it and the limit.
    std::vector<uint32_t> Plc(size_t fcOlder, size_t fcWord97, size_t dataSize,
                              std::vector<uint32_t>* data16 = nullptr, int64_t limit = -1) const;
    void ReadStoryTables();
    void ReadSideStory(int32_t story);
    void BuildStoryEvents(int32_t story);
    int64_t StoryStart(int32_t story) const;
    void ProcessEvents(int64_t cp);
    void NoteReference(int32_t kind, int32_t index, int64_t cp);
    void NoteText(int32_t kind, int32_t index);
    void HeaderSlot(int32_t slot);
    void CloseHeader();
    void TextBoxEnd();
    void CloseStoryFields(size_t openBase);
    void EndOpenParagraph(bool evenEmpty);
    void HandleSpecialChar(char16_t unit, bool wide);
    void SymbolField(int32_t code, int32_t font);
    TPar* ParagraphBefore();

    // WordLists.cpp: list definitions and overrides.
    size_t ReadListLevel(std::span<const uint8_t> b, size_t at, TListLevel& level, bool full);
    void ReadLists();
    void ApplyListOverride(int32_t number, TWordPapRecord& pap);
    void ApplyAnld(std::span<const uint8_t> anld, TWordPapRecord& pap);

    // WordPictures.cpp: pictures and drawn objects.
    struct TWordShape {
        std::vector<std::pair<std::span<const uint8_t>, uint16_t>> Properties; // OPT tables
        int32_t Blip = 0;     // 1-based BSE, 0 none
        int32_t TextBox = -1; // index among the story's text boxes
    };
    void AddPicture(std::unique_ptr<TDocObject> picture);
    void ReadPicture();
    void ReadDrawingGroup();
    void IndexShapes(std::span<const uint8_t> records, int32_t depth);
    void ReadDrawnObject(int64_t cp);
    void PlaceTextBox(int32_t story, int32_t index);
    // Text boxes that no anchor placed (the older layout gives none) end the main text.
    void KeepUnplacedTextBoxes();

    TDocLoadState& st_;
    TDoc& doc_;
    const TCompoundFile& cfb_;
    std::vector<uint8_t> main_, tableStream_, dataStream_;
    const std::vector<uint8_t>* table_ = nullptr;
    const std::vector<uint8_t>* data_ = nullptr;
    bool word97_ = true;
    bool complex_ = false;
    // Older layout: the text keeps two bytes per character (FIB flag fExtChar).
    bool extendedChars_ = false;
    std::array<int64_t, 7> storyLength_{};
    std::vector<int32_t> fontMap_;
    int32_t standardFont_ = -1; // the style sheet's font for styles that name none
    TWordSprms sprms_;

    std::vector<TWordStyle> styles_;
    std::vector<std::unique_ptr<TWordPapRecord>> stylePaps_;
    std::vector<std::vector<uint8_t>> styleChpx_;
    std::vector<std::string> styleNames_;
    std::vector<std::unique_ptr<TWordChpRecord>> charStyleChps_; // resolved base chains
    std::deque<std::vector<uint8_t>> prmSprms_; // one-sprm piece properties, made once each

    TWordBinTable papBins_, chpBins_;
    TWordRun papRun_, chpRun_;
    TWordPapRecord pap_;
    TWordChpRecord chp_;
    std::array<uint16_t, 2> picScale_{}; // the run's picture scale, 0 = none
    TCharFormat charFormat_{};           // the current character format
    TCharFormat written_{};              // the last written to the paragraph
    TCharFormat styleChar_{};            // the paragraph style's resolved character format
    bool charDirty_ = true;              // charFormat_ differs from what was written
    bool linkStyled_ = false;            // the run is in the Hyperlink character style
    TCharFormat tocCharFormat_{};        // its format inside a table of contents
    bool charStale_ = true;              // the character run must be decoded again
    bool parStart_ = true;               // the next character starts a paragraph
    std::span<const uint8_t> pieceGrpprl_;
    std::string pending_;                 // plain text waiting to be appended
    std::array<uint8_t, 65536> toAnsi_{}; // UTF-16 unit -> byte of the code page, 0 none
    int32_t codePageFont_ = INT32_MIN;    // the font whose code page fontCodePage_ is
    uint32_t fontCodePage_ = 0;
    bool fontDoubleByte_ = false; // the font's character set is a double-byte one
    uint32_t eightBitPage_ = 0;   // the page eightBitUnits_ decodes bytes 128-255 of
    std::u16string eightBitUnits_;
    // Bookmark starts and ends by CP (ends first where both fall), and their names.
    struct TBookmarkEvent {
        uint32_t Cp;
        bool Start;
        uint32_t Index;
    };
    std::vector<TBookmarkEvent> bookmarkEvents_;
    size_t nextBookmark_ = 0;
    std::vector<std::u16string> bookmarkNames_;
    std::vector<TField*> bookmarks_;
    std::vector<TWordField> fieldStack_; // the fields whose end is not read yet
    int32_t skippedFields_ = 0;          // fields opened past the depth limit
    // The story's field table: the CP of each field character and its type, and the story
    // CP of the character being read.
    std::vector<uint32_t> fieldCps_, fieldTypes_;
    int64_t unitCp_ = 0;
    std::vector<uint32_t> sectionCps_;
    std::vector<uint32_t> sectionFcs_;
    TSection* section_ = nullptr;
    int64_t charged_ = 0, budget_ = 0;
    TTableRow* rowAbove_ = nullptr; // the row that ended the paragraph before, in a table
    TRowFormat cellsAbove_;         // its format with its cells as the file gives them
    // Of each cell of the last row that defined its cells: 2 the first of cells merged side
    // by side, 1 merged with the cell before it, 0 neither.
    std::vector<int32_t> cellJoins_;

    // Position events of the story being read, in the order of their CPs.
    enum TWordEventKind : uint8_t { weNoteText, weHeader, weTextBoxEnd, weNoteRef };
    struct TWordEvent {
        int64_t Cp;
        TWordEventKind Kind;
        int32_t Index;
        int32_t Note; // 0 footnote, 1 endnote
    };
    std::vector<TWordEvent> events_;
    size_t nextEvent_ = 0;
    int32_t story_ = 0;
    // The reference tables (n + 1 CPs, then whether each is numbered) and the note texts.
    std::vector<uint32_t> noteRefCps_[2], noteRefFrd_[2], noteTextCps_[2];
    std::vector<TField*> noteRefs_[2]; // nullptr for a deleted reference
    std::vector<TField*> notes_[2];
    TField* pendingRef_ = nullptr; // a note reference whose end follows its mark
    int64_t pendingRefEnd_ = -1;
    std::vector<uint32_t> headerCps_; // after the note separators
    TField* openHeader_ = nullptr;
    size_t headerBegin_ = 0; // the paragraph where the open header began
    std::vector<uint32_t> textBoxCps_[2];
    std::vector<std::vector<TPar*>> textBoxes_[2]; // the paragraphs of each text box
    TAutoList* lastAnldList_ = nullptr;            // paragraphs numbered alike share it
    bool drawingGroupRead_ = false;
    std::vector<std::span<const uint8_t>> bses_;      // whole BSE records of the store
    std::unordered_map<uint32_t, TWordShape> shapes_; // the drawings' shapes by id
    std::vector<uint32_t> spaCps_[2];                 // anchors: main text, headers
    bool spaRead_[2] = {false, false};
};

} // namespace vel
