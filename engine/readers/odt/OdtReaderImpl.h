#pragma once
// The OpenDocument reader's state and steps, shared by its source files: OdtReader.cpp (the
// package, the entry and appending to the paragraph), OdtStyles.cpp (properties, styles,
// list styles, page layouts and columns) and OdtBody.cpp (paragraphs, spans, lists,
// tables, notes, bookmarks and fields).

#include "core/Xml.h"
#include "engine/model/Formats.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/odt/OdtReader.h"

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
class TAutoList;
class TField;
class TSection;

// A paragraph's run buffer never grows past this (the model's offsets are 32-bit).
inline constexpr int32_t kOdtMaxParagraphBytes = 1 << 28;
// Lists, sections, tables and spans inside each other; deeper content is left out.
inline constexpr int32_t kOdtMaxNesting = 200;

// The colour of a link when the document has no "Internet link" style (navy, as 0xBBGGRR).
inline constexpr int32_t kOdtLinkColor = 0x800000;

struct EOdtStop {
    TLoadStatus Status;
};

// The attribute's value as UTF-8; empty when it is absent.
std::string OdtAttr(const TXML* node, std::string_view name);
// A whole decimal number, saturated to 32 bits; the default for anything else.
int32_t OdtNumber(std::string_view text, int32_t defaultValue);
// The leading number of a length ("2.5cm" gives 2.5 and "cm"), read with "." whatever the
// locale; 0 when there is none.
double ParseOdtNumberAndUnit(std::string_view text, std::string_view& unit);
int32_t SaturateOdt(double value);

// The element names the body reader acts on, by number; okNone for every other name.
enum TOdtKeyword : uint8_t {
    okNone,
    okText, // the text between child elements
    okDrawA,
    okDrawFrame,
    okOfficeAnnotation,
    okOfficeAnnotationEnd,
    okTableTable,
    okTextA,
    okTextBibliography,
    okTextBookmark,
    okTextBookmarkEnd,
    okTextBookmarkStart,
    okTextH,
    okTextIndexBody,
    okTextIndexTitle,
    okTextLineBreak,
    okTextList,
    okTextListHeader,
    okTextListItem,
    okTextNote,
    okTextNumberedParagraph,
    okTextP,
    okTextRubyText,
    okTextS,
    okTextSection,
    okTextSoftPageBreak,
    okTextSpan,
    okTextTab,
    okTextTableOfContent,
    okTextTrackedChanges,
};
// The keyword of a whole name (prefix included, case-sensitive).
TOdtKeyword OdtKeyword(std::string_view name);

// A style as read: only what it sets is defined.
struct TOdtStyle {
    std::string Parent;
    std::string Next;
    std::string DisplayName;
    std::string MasterPage;
    TParFormat Par = UndefinedParFormat;
    TCharFormat Char = UndefinedCharFormat;
    int32_t SizePercent = 0;  // a font size relative to the parent's
    int32_t OutlineLevel = 0; // "style:default-outline-level", 0 when none
    int32_t Index = -1;       // common paragraph styles: the place in the style list
};

class TOdtReader {
public:
    TOdtReader(TDocLoadState& state, TUnpackedZip& zip);
    ~TOdtReader();
    TOdtReader(const TOdtReader&) = delete;
    TOdtReader& operator=(const TOdtReader&) = delete;

    TOdtResult Run();

private:
    struct TTableState {
        int32_t Depth = 0;
        int32_t Alignment = 0;
        std::vector<int32_t> Columns; // widths in twips
        int32_t Column = 0;
        std::unique_ptr<TTableRow> Row;
        TPar* LastCellEnd = nullptr;
    };
    // The lists of the story's paragraphs so far, for a list that continues the numbering:
    // the last one of any style and the last of each style.
    struct TListTrail {
        size_t Seen = 0; // paragraphs looked at
        TAutoList* Last = nullptr;
        std::map<std::string, TAutoList*, std::less<>> LastByStyle;
    };

    // ---- the package (OdtReader.cpp) ----
    TXML* Load(std::string_view member, bool textNodes = true);
    void ChargeWork(int64_t units);
    // Throws EOdtStop with the status unless it is Ok.
    static void Refuse(TLoadStatus status);
    bool ContentIsEncrypted();
    void ReadMeta();
    void ReadSettings();

    // ---- properties and styles (OdtStyles.cpp) ----
    void ReadFontFaces(TXML* root);
    void ReadOdtStyles(TXML* set, std::string_view prefix);
    void ReadOdtStyle(TXML* node, std::string_view prefix);
    void ReadOdtProps(TXML* props, TOdtStyle& style);
    void ReadParagraphProp(std::string_view name, const std::string& value, TParFormat& par);
    void ReadTextProp(TXML* props, std::string_view name, const std::string& value,
                      TOdtStyle& style);
    void ReadTabStops(TXML* props, TParFormat& par);
    void ApplyTabIndent(TParFormat& par) const;
    const TOdtStyle* FindOdtStyle(std::string_view family, std::string_view name) const;
    void Resolve(std::string_view family, std::string_view name, TParFormat& par,
                 TCharFormat& chr) const;
    void BuildStyleSheet(TXML* common);
    void ReadNoteConfiguration(TXML* common);
    void ReadOutlineNumbering(TXML* common);
    void ReadPageLayout(TXML* props, TSection& section, const TSection* previous);
    // A new list of the list or outline style element's levels (not added to the document).
    std::unique_ptr<TAutoList> ReadListStyle(TXML* style);
    void ReadListLevel(TAutoList& list, TXML* node);
    void ReadOdtListLevelProps(TXML* props, TAutoList& list, int32_t index);
    TXML* FindListStyle(std::string_view name) const;
    // The first child of a style set with the tag and that "style:name"; empty when none.
    TXML* NamedChild(TXML* set, std::string_view tag, std::u16string_view name) const;
    // The properties element of an automatic style; empty when there is none.
    TXML* OdtStyleProps(std::string_view name, std::string_view props) const;

    // ---- body (OdtBody.cpp) ----
    void ReadOdtBody(TXML* container, int32_t depth);
    void ReadBlock(TXML* node, int32_t depth);
    void ReadOdtParagraph(TXML* p, int32_t outline, int32_t depth);
    void ApplyListToParagraph(TParFormat& par, const TParFormat& own);
    void ReadOdtText(TXML* node, int32_t depth);
    void ReadSpan(TXML* span, int32_t depth);
    void ReadLink(TXML* link, int32_t depth);
    void ReadFramePicture(TXML* frame);
    void ReadList(TXML* list, int32_t depth);
    TAutoList* ChooseList(TXML* list);
    void ReadListItem(TXML* item, int32_t depth, bool header);

    // ---- tables and notes (OdtTablesNotes.cpp) ----
    void ReadTable(TXML* table, int32_t depth);
    void ReadTableColumns(TXML* table);
    void ReadTableRows(TXML* holder, int32_t depth);
    void ReadTableRow(TXML* row, int32_t depth, bool heading);
    void ReadTableCell(TXML* cell, int32_t depth, bool merged);
    void ReadCellStyle(std::string_view name, TCellRecord& record) const;
    void ReadOdtNote(TXML* note, int32_t depth);
    void WriteOdtNoteCitation(bool numbered, std::u16string_view label);
    void DropTrailingParagraph();
    // Reads a note's story: the reader's state around it is put aside and comes back.
    class TNoteScope {
    public:
        explicit TNoteScope(TOdtReader& reader);
        ~TNoteScope();
        TNoteScope(const TNoteScope&) = delete;
        TNoteScope& operator=(const TNoteScope&) = delete;
        // Closes what the note left open, ends the note's mark and hands its paragraphs
        // back (nullptr: the note is dropped).
        std::vector<TPar*> Leave(TField* body);

    private:
        TOdtReader& r_;
        bool active_ = true;
        std::vector<TPar*> saved_;
        TAutoList* list_ = nullptr;
        int32_t listDepth_ = -1;
        bool numberedItem_ = false, listHeader_ = false, inParagraph_ = false;
        bool lastWasSpace_ = true, pendingSpace_ = false;
        size_t openBase_ = 0;
        TTableState table_;
        TListTrail trail_;
        TCharFormat run_, emitted_;
    };

    // ---- sections (OdtSections.cpp) ----
    // A paragraph (or table) whose style names a master page starts a section with it.
    void StartMasterPage(std::string_view family, std::string_view styleName, bool firstParagraph);
    void ReadOdtMasterPage(std::string_view name, TSection& section, const TSection* previous);
    void ReadOdtHeaderFooter(TXML* node, int32_t slot, TSection& section, const TSection* previous);
    void ReadSection(TXML* node, int32_t depth);
    void ReadOdtColumns(TXML* props, TSection& section);
    void DropTrailingSection();

    // ---- fields and bookmarks (OdtBody.cpp) ----
    void ReadBookmark(TXML* node);
    void ReadBookmarkEnd(TXML* node);
    TField* ReadField(TXML* node, uint8_t type, std::u16string instruction, int32_t depth);
    void ReadTableOfContents(TXML* node, int32_t depth);
    // After the body: links of a table of contents that name a heading by its text get a
    // bookmark at that heading; chapter fields name the heading styles in use.
    void BindOdtTocLinks();
    void FixOdtChapterFields();
    bool ReadFieldElement(TXML* node, int32_t depth);
    std::u16string OdtDateFormat(std::string_view styleName) const;
    void ReadDeferred();

    // ---- appending (OdtReader.cpp) ----
    void CheckParagraphSize();
    void AppendRecord(uint8_t code, int32_t value);
    void AppendSpecial(uint8_t code);
    void AppendWideUnit(char16_t unit);
    void AppendBytes(const std::string& bytes, bool singleByte);
    // Writes the words of the run format that differ from those written last.
    void EmitOdtRunFormat();
    void AppendText(std::u16string_view text);
    void AppendCollapsed(std::u16string_view text);
    void FlushPendingSpace();
    void EndParagraph();
    // Writes the end record of a field or bookmark at the end of the current paragraph.
    void EndMark(TField* field);
    // A fresh paragraph list for a story; the saved one comes back with EndStory.
    std::vector<TPar*> BeginStory();
    std::vector<TPar*> EndStory(std::vector<TPar*> saved);

    TDocLoadState& st_;
    TDoc& doc_;
    TUnpackedZip& zip_;
    std::vector<TXML*> trees_;
    int64_t work_ = 0, workLimit_ = 0;
    std::map<std::string, std::string> fontFaces_;         // style name -> face
    std::map<std::string, TOdtStyle, std::less<>> styles_; // family "\n" name -> style
    // A style's chain merged once: what it sets over what comes before it, and the factor its
    // percentage sizes give a size none of the chain sets; apart in headers and footers,
    // whose own styles come first. Emptied when a style is read.
    struct TOdtResolved {
        TParFormat Par = UndefinedParFormat;
        TCharFormat Char = UndefinedCharFormat;
        double Scale = 1;
    };
    mutable std::unordered_map<const TOdtStyle*, TOdtResolved> resolved_[2];
    const TOdtResolved& ResolvedChain(std::string_view family, const TOdtStyle& style) const;
    TCharFormat run_ = DefaultCharFormat, emitted_ = DefaultCharFormat;
    bool lastWasSpace_ = true, pendingSpace_ = false;
    TXML* automaticStyles_ = XmlEmptyNode(); // of content.xml
    TXML* commonStyles_ = XmlEmptyNode();    // "office:styles" of styles.xml
    TXML* masterStyles_ = XmlEmptyNode();    // "office:master-styles" of styles.xml
    TXML* stylesAutomatic_ = XmlEmptyNode(); // "office:automatic-styles" of styles.xml
    // Each style set's children by tag and name, made when the set is first asked: every
    // table cell, column, list, section, date field and page asks for its style by name.
    mutable std::unordered_map<const TXML*, std::map<std::pair<std::string, std::u16string>, TXML*>>
        named_;
    // Headers and footers use the automatic styles of styles.xml.
    bool inHeaderFooter_ = false;
    bool masterPageRead_ = false; // the first section has its master page
    bool tabsRelative_ = true;

    // Lists: the current one, how deep the reader is in lists, and whether the next
    // paragraph takes a number.
    TAutoList* list_ = nullptr;
    int32_t listDepth_ = -1;
    bool numberedItem_ = false, listHeader_ = false;
    std::map<const TAutoList*, std::string> listStyleNames_;
    // The lists read so far by their current "xml:id", in the order they were made.
    std::map<std::string, std::map<size_t, TAutoList*>> listsById_;
    std::map<const TAutoList*, size_t> listOrder_;
    TListTrail trail_;
    std::unordered_map<uint32_t, TAutoList*> listsByHandle_;
    size_t listsIndexed_ = 0; // of doc_.Lists
    void FollowListTrail();
    std::set<const TAutoList*> numberedLists_; // lists that numbered a paragraph so far
    TAutoList* outline_ = nullptr;             // the heading numbers, when they number
    // An outermost item that gives its start begins its list again there.
    void RestartList(int32_t start);
    static std::unique_ptr<TAutoList> DefaultBulletList();
    // Levels whose indent adds to the paragraph's own instead of replacing it.
    std::map<const TAutoList*, std::array<bool, 9>> relative_;

    // Paragraphs and lists met inside a paragraph (a frame's text box) are read after it.
    bool inParagraph_ = false, readingDeferred_ = false;
    std::vector<std::pair<TXML*, int32_t>> deferred_;
    bool inNote_ = false, inSection_ = false;
    // The note's mark waits for the first paragraph of its text.
    bool notePrefix_ = false, noteNumbered_ = false;
    std::u16string noteLabel_;
    size_t openBase_ = 0; // OpenFields of the stories around the one being read
    TTableState table_;
    // Tables of contents: the deepest level of the one being read (9 outside one), and
    // the links read in one with that level.
    int32_t tocLevel_ = 9;
    bool inToc_ = false, chapterFields_ = false;
    std::vector<std::pair<TField*, int32_t>> tocLinks_;
    // Names of the bookmarks begun and not yet ended.
    std::set<std::u16string> openBookmarks_;
};

} // namespace vel
