#pragma once
// The RTF reader's state and steps, shared by its source files: RtfReader.cpp (groups,
// text, Unicode, group text), RtfFormatting.cpp (character, paragraph and document words),
// RtfDocumentTables.cpp (fonts, colours, styles, lists, information), RtfFields.cpp (fields,
// bookmarks, index entries, notes, headers and footers, shape text), RtfPictures.cpp
// (pictures and embedded objects) and RtfSections.cpp (sections and table rows).

#include "engine/model/AutoList.h"
#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/rtf/RtfReadNotes.h"
#include "engine/readers/rtf/RtfTokens.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TPar;
class TField;
class TStyle;
class TSection;
class TDocObject;
class TDocOLEObject;

// Mac Roman, the page of Macintosh fonts and files.
inline constexpr uint32_t kMacRomanCodePage = 10000;

// Old-style numbering in the k-th style that has some names its list by this number and k
// until reading ends (far above the list override numbers of files).
inline constexpr int32_t kStyleNumberingBase = 1000000000;

// Thrown to end reading: the model cannot take more (the status says why).
struct ERtfStop {
    TLoadStatus Status;
};

class TRtfReader {
public:
    explicit TRtfReader(TDocLoadState& state);
    ~TRtfReader();
    TRtfReader(const TRtfReader&) = delete;
    TRtfReader& operator=(const TRtfReader&) = delete;

    TLoadError Run(TRtfReadNotes* notes);

private:
    // State flags.
    enum : uint16_t {
        sfMac = 0x01,
        sfStyleSheet = 0x02,
        sfEndnote = 0x04,
        sfHeaderFooter = 0x08,
        sfSkipText = 0x10,
        sfTocResult = 0x20,
        sfFieldInstruction = 0x40,
        sfListPictures = 0x80,
        sfListOverride = 0x100,
        sfOverrideStart = 0x200,
    };

    // Where formatting words go: the text (records written), a style being defined or a
    // list level being defined.
    struct TTargets {
        TCharFormat* Char = nullptr;
        TParFormat* Par = nullptr;
        bool Text = false;
    };

    // The paragraph's direction (\rtlpar) and whether an alignment word was given since
    // \pard: a right-to-left paragraph without one stands at the right.
    struct TParDirection {
        bool RightToLeft = false;
        bool Aligned = false;
    };

    struct TGroupEntry {
        TCharFormat Char;
        TParFormat Par;
        int32_t SkipCount = 1;
        bool SkipText = false;
        bool UnknownFont = false;
        TParDirection Direction;
    };

    struct TFontInfo {
        int32_t Number = 0;
        int32_t Charset = UNDEFINED_VALUE;
        std::string Name;
        int32_t Index = 0; // the font manager's
        // A Macintosh character set's code page, which the bytes are in (the font has the
        // Windows set of the same script); 0 for the others.
        uint32_t MacCodePage = 0;
    };

    // A list override while its group is read; its levels hold only what the override sets.
    struct TOverride {
        int32_t ListId = UNDEFINED_VALUE;
        int32_t Number = 0;
        int32_t LevelIndex = 0;
        TListLevel Levels[9];
    };

    // The picture being read.
    struct TPictureData {
        int32_t Kind = -1; // 0 EMF, 1 WMF, 2 JPEG, 3 PNG
        int32_t MappingMode = 8;
        int32_t Width = 0, Height = 0;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Jpeg; // from a jpegdata group
        bool HasJpeg = false;
    };

    // What a nested group starts with, after its opening brace: "\*" and a first word are
    // taken. Index is -1 without a word or for an unknown one.
    struct TGroupStart {
        bool Ignorable = false;
        bool HasWord = false;
        int32_t Index = -1;
        TRtfToken Token;
    };
    // Counts a group being read for the depth bound.
    struct TDepth {
        explicit TDepth(TRtfReader& reader) : Reader(reader) { ++Reader.depth_; }
        ~TDepth() { --Reader.depth_; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
        TRtfReader& Reader;
    };
    // Notes, headers and shape text define table rows of their own: the row being defined
    // waits meanwhile and is back afterwards (also when reading stops early).
    class TRowScope {
    public:
        explicit TRowScope(TRtfReader& reader);
        ~TRowScope();
        TRowScope(const TRowScope&) = delete;
        TRowScope& operator=(const TRowScope&) = delete;

    private:
        TRtfReader& reader_;
        std::unique_ptr<TTableRow> row_;
        TCellRecord cell_;
        int32_t cellEnds_;
    };

    // ---- input ----
    int Peek() { return in_.Peek(); }
    void Skip() { in_.Skip(); }
    // After a backslash: reads the control word; \bin N skips N raw bytes. True when it was
    // a word (false: \bin, already handled).
    bool ReadWord(TRtfToken& token, int32_t& index);
    void SkipBinary(int32_t count, std::vector<uint8_t>* keep = nullptr);
    void SkipBlanks();
    void SkipLineBreaks();
    // True at the end of the current group: its closing brace taken, or the input ended
    // (which counts as truncated).
    bool AtGroupEnd();
    // At the apostrophe of a hex escape: its byte, or -1 (the apostrophe passed over) when
    // two hexadecimal digits do not follow.
    int TakeHexEscape();
    // True (and the group skipped whole, counted as limited) when a group opened now would
    // be nested beyond the depth bound.
    bool SkipIfTooDeep();
    // The group just opened starts with a destination (\* or a destination word).
    bool DestinationAhead();
    // True when the input (just after a group's brace) starts with a destination word; the
    // word is not taken (its index goes to wordIndex).
    // Whether the word at `at` (a backslash and letters) is a destination's; its index.
    bool PeekDestinationWord(int32_t* wordIndex = nullptr, int32_t at = 0);
    // The length of the mark of a group a reader may skip at the read position ("\\*"); 0
    // for none. TakeIgnorableMark takes it and the blanks after it.
    int32_t IgnorableMarkLength();
    bool TakeIgnorableMark();
    // Reads the start of a nested group after its brace; false (the group skipped) beyond
    // the depth bound. The caller reads the rest inside a TDepth.
    bool BeginGroup(TGroupStart& start);

    // ---- groups (RtfReader.cpp) ----
    // Reads from just after an opening brace (or at the top level) to its closing brace.
    void ReadGroup(bool push);
    // After an opening brace inside ReadGroup: hands destinations over or skips groups too
    // deep; true when an ordinary group starts (its state pushed).
    bool OpenGroup();
    // Skips to the brace that closes the current group.
    void SkipGroup();
    void PushState();
    void PopState();
    // A destination group, entered after its word: reads it to its closing brace (or skips
    // it beyond the bound of destinations inside each other).
    void HandleDestination(int32_t index, const TRtfToken& token);
    void ReadDestination(int32_t index, const TRtfToken& token);
    // A destination whose group is read like any other group of text.
    bool IsOrdinaryDestination(int32_t index) const;
    bool IsDestination(int32_t index) const;
    // A group that starts with this word holds no text of the document: a destination of
    // the table, or one of RTF's that the table does not hold (the reader skips both).
    bool IsDestinationWord(int32_t index, std::string_view word) const;
    bool IsDestinationWord(int32_t index, const TRtfToken& token) const;
    // The text of the current group (nested groups too) up to its closing brace, or with a
    // stop character until the text ends with it. True when the group's brace closed it.
    // Bytes for the wide text are in the code page given, or in the current font's (0).
    bool ReadGroupText(std::u16string* wide, std::string* ansi, char16_t stop = 0,
                       uint32_t codePage = 0);
    // Reads the rest of a group as ordinary text with the state pushed.
    void ReadOrdinaryGroup();

    // ---- text ----
    void AppendText(const uint8_t* bytes, int32_t count);
    // Text bytes of the input in the current font: characters of its code page when that is
    // a double-byte one, from Mac Roman in a Macintosh file, with the special characters of
    // the single-byte pages.
    void AppendInputBytes(const uint8_t* bytes, int32_t count);
    void AppendSingleByteText(const uint8_t* bytes, int32_t count);
    void AppendTranslatedText(uint32_t page, const uint8_t* bytes, int32_t count);
    void AppendMacText(const uint8_t* bytes, int32_t count);
    void AppendDoubleByteText(uint32_t page, const uint8_t* bytes, int32_t count);
    // True when the text ends with a lead byte of the current font's double-byte page whose
    // trail byte is still in the input.
    bool EndsWithLoneLead(const uint8_t* bytes, int32_t count) const;
    // Takes the trail byte of a double-byte character from the input; -1 (nothing taken)
    // when none follows.
    int TakeTrailByte();
    // A character given as a character (\u, \ldblquote, a Mac character outside 1252): its
    // byte in the code page it belongs to, in a variant of the font for that page; a special
    // or a UTF-16 record when no page holds it.
    void AppendUnicodeChar(char16_t unit);
    void AppendSpecial(uint8_t code);
    void AppendWideChar(char16_t unit);
    void AppendRecord(uint8_t code, int32_t value);
    void AppendCharacterRecord(uint8_t code, int32_t value, uint8_t companion);
    void CheckParagraphSize();
    // Counts memory the model takes for what is read; reading stops with TooLarge past a
    // budget that grows with the input, so no input costs far more than it holds.
    void Charge(size_t bytes);
    void ReadUnicodeChar(const TRtfToken& token);
    void SkipUnicodeFallback(int32_t count);
    void ReadHexRun();
    int32_t CurrentCharset() const;
    uint32_t CurrentCodePage() const;
    // The code page the input's bytes are in for the running font: its own, or the
    // Macintosh page of the set the file named.
    uint32_t InputCodePage() const;
    static uint32_t CodePageOfCharset(int32_t charset);
    // Paragraph end of \par, \cell, \row and \sect: record and character, tab stops, a new
    // paragraph with the running formats.
    void EndParagraph(uint8_t code, int32_t value, bool isSection = false);
    void StartParagraphFormats();
    void RegisterTabs(TParFormat& format);
    bool SkippingText() const { return (flags_ & sfSkipText) != 0; }

    // ---- formatting (RtfFormatting.cpp) ----
    TTargets TextTargets();
    TTargets CurrentTargets();
    void HandleControlWord(const TRtfToken& token, int32_t index, const TTargets& targets);
    bool HandleCharacterWord(const TRtfToken& token, int32_t index, const TTargets& targets);
    bool HandleParagraphWord(const TRtfToken& token, int32_t index, const TTargets& targets);
    bool HandleDocumentWord(const TRtfToken& token, int32_t index);
    bool HandleTextWord(int32_t index);
    void SetAttribute(const TTargets& targets, int32_t attribute, int32_t value,
                      bool hyperlinkRule);
    bool HyperlinkRuleExplains(int32_t attribute, int32_t value) const;
    int32_t ColorAt(int32_t number) const;
    int32_t FontIndexOf(int32_t number) const;
    const TFontInfo* FindFontNumber(int32_t number) const; // null: the table gives none
    int32_t PageBreakOrLine(uint8_t special) const;

    // ---- document tables (RtfDocumentTables.cpp) ----
    void ReadFontTable();
    // True when an unbraced entry met the brace that closes the table.
    bool ReadFontEntry(bool braced);
    void FinishFontTable();
    void ReadColorTable();
    void ReadStyleSheet();
    void ReadStyle();
    void ReadHotKey(TStyle& style);
    void ReadListTable();
    void ReadList();
    void ReadListLevel();
    void ReadLevelText();
    void ReadListPictures();
    void ReadListOverride();
    void ReadOverrideLevel();
    void ReadParNumbering(TParFormat& target);
    void ReadDate(double& out);
    // The information group: its destinations are read, anything else in it is skipped.
    void ReadInfo();
    void ReadInfoText(std::u16string& out);
    void ReadInfoGroup();
    // Reads the current group to its closing brace: words go to onWord, nested groups
    // (entered after their brace) to onGroup, other bytes to onByte; control symbols mean
    // nothing.
    template <class W, class G, class B> void WalkGroup(W&& onWord, G&& onGroup, B&& onByte);
    // A group whose words go to a handler and whose groups go to HandleDestination.
    template <class W> void ReadWordGroup(W&& onWord) {
        WalkGroup(
            onWord, [this] { ReadNestedDestination(); }, [](int) {});
    }
    // After an opening brace: a group that starts with a word (after "\*" or not) goes to
    // HandleDestination, which skips what it does not read; any other group is skipped.
    void ReadNestedDestination();

    // ---- fields, notes, headers (RtfFields.cpp) ----
    void ReadField();
    // \chpgn: the current page number, as a PAGE field.
    void ReadPageNumberSymbol();
    void ReadFieldInstruction();
    void FinishEmptyField(TField* field);
    bool AdoptPictureIntoLink(TField* field);
    void RemoveOpenField(TField* field, bool removeStart);
    void WriteFieldEnd(TField* field, bool forceCurrent);
    void ReadBookmarkStart();
    void ReadBookmarkEnd();
    void ReadIndexEntry();
    void ReadNote();
    void ReadHeaderFooter(int32_t slot);
    void ReadShapeText();
    void FinishStyleNumberings();
    // A shape property: the picture of a picture shape is read where the shape stands.
    void ReadShapePictureProperty();
    // \shpleft, \shptop, \shpright or \shpbottom of the shape being read.
    void ReadShapeBound(const TRtfToken& token);
    void CheckSeparator(bool endnote);
    void ScanForSeparator(bool& found);
    void ReadUnicodeAlternative();
    void ReadUnicodeGroup();
    // Swaps in a fresh paragraph list for a note or header and back.
    std::vector<TPar*> BeginStory();
    std::vector<TPar*> EndStory(std::vector<TPar*> saved);

    // ---- pictures and objects (RtfPictures.cpp) ----
    void ReadPictureGroup();
    std::unique_ptr<TDocObject> ReadPicture(bool intoObject);
    bool MakePictureImage(TDocObject& picture, TPictureData& data);
    void ReadPictureProperties(TDocObject& picture);
    void ReadShapeProperty(std::string& name, std::string& value);
    // \background: the page colour is the fill colour of the shape inside.
    void ReadPageBackground();
    void ReadHexData(std::vector<uint8_t>& out);
    void ReadObject();
    void ReadObjectResult();

    // ---- sections and tables (RtfSections.cpp) ----
    bool HandleSectionWord(const TRtfToken& token, int32_t index);
    bool HandleTableWord(const TRtfToken& token, int32_t index);
    void EndSection();
    void EndCell();
    void TableBreaksAsLines();
    void EndRow();
    // Ends the row of cells that no row end closed where its text or story ends.
    void EndOpenRow();
    void NewRow();
    void UpdateTextWidth(TSection& section);

    TDocLoadState& st_;
    TDoc& doc_;
    TLoadInput& in_;
    TCharFormat& cf_; // the running character format: st_.CharFormat

    std::vector<TGroupEntry> stack_;
    int32_t depth_ = 0;
    uint32_t tokens_ = 0;          // read so far: progress is reported every few thousand
    int32_t destinationDepth_ = 0; // destinations being read inside each other
    int32_t storyDepth_ = 0;       // notes and headers being read
    // Where the open fields of the note being read begin in st_.OpenFields: a bookmark ends
    // in the story it started in.
    size_t storyOpenFields_ = 0;
    // The story being read: the main text holds notes, headers and footers and text boxes;
    // a header or footer holds text boxes; notes and text boxes hold none of them.
    enum TStoryKind : uint8_t { skBody, skNote, skHeaderFooter, skTextBox };
    TStoryKind story_ = skBody;
    int64_t charged_ = 0;
    int64_t budget_ = 0;
    int32_t ucSkip_ = 1;
    // The text's \\f names a font the font table does not give.
    bool unknownFont_ = false;
    uint16_t flags_ = 0;
    TRtfReadNotes notes_;

    std::vector<TFontInfo> fonts_;
    std::vector<std::pair<int32_t, uint32_t>> macPages_; // font manager index, Macintosh page
    std::vector<int32_t> colors_;
    int32_t charShading_ = 0;
    int32_t charPatternColor_ = AUTOMATIC_COLOR;
    int32_t tabAlign_ = 0, tabLeader_ = 0;
    TParDirection direction_;

    TStyle* style_ = nullptr;            // the style being read
    std::vector<int32_t> levelCounters_; // per list definition being read
    TListLevel* level_ = nullptr;        // the list level being read
    TOverride override_;
    // The lists of overrides without start numbers of their own (owned by the document).
    std::vector<TAutoList*> continuedLists_;
    std::vector<TDocObject*> listPictures_; // owned by the document
    int32_t date_[6] = {};

    uint32_t ansiCodePage_ = 0; // \ansicpg; 0 when the file gives none
    TField* field_ = nullptr;   // the field being read
    bool fieldLocked_ = false;  // \fldlock in the field's group
    // The story depth of the innermost field group being read; -1 outside any. An instruction
    // read elsewhere (outside a field, or in a note inside one) would open a field that no
    // group ends.
    int32_t fieldStoryDepth_ = -1;
    TDocOLEObject* object_ = nullptr; // the embedded object being read
    bool inObjectResult_ = false;     // its result group is being read
    bool objectHasResult_ = false;    // its result picture was read
    // The last shape's own picture was read: the shape's result, the same picture for
    // readers that know no shapes, is passed over.
    bool shapePictureRead_ = false;
    // The shape being read: its place on the page (\shpleft ...; twips), which gives its
    // picture's size when the picture names none.
    struct TShapeBounds {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    TShapeBounds shape_;
    bool inShapePicture_ = false; // the picture being read is the shape's (its "pib")
    // The lists of old-style numbering in styles, by their place (see kStyleNumberingBase).
    std::vector<TAutoList*> styleNumberings_;

    TSection* section_ = nullptr;
    int32_t column_ = 1;
    std::unique_ptr<TTableRow> row_; // the row being defined, until a row end takes a copy
    TCellRecord cell_{};
    int32_t cellEnds_ = 0;
    int32_t rowWidthUnit_ = 0; // of the preferred row width (\trftswidth)
    // The border the next border style, width and colour words go to (-1 none), and which
    // of the three are still to come: each applies once.
    enum : uint8_t { bpStyle = 1, bpWidth = 2, bpColor = 4 };
    int32_t borderTarget_ = -1;
    uint8_t borderPending_ = 0;
};

template <class W, class G, class B>
void TRtfReader::WalkGroup(W&& onWord, G&& onGroup, B&& onByte) {
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            notes_.Truncated = true;
            return;
        }
        Skip();
        if (c == '}') return;
        if (c == '{') {
            onGroup();
        } else if (c == '\\') {
            if (RtfIsLetter(Peek())) {
                TRtfToken token;
                int32_t index = -1;
                if (ReadWord(token, index)) onWord(token, index);
            } else if (Peek() >= 0) {
                Skip();
            }
        } else {
            onByte(c);
        }
    }
}

} // namespace vel
