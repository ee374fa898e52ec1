#pragma once
// The state one load shares with every reader, and the small services the readers share:
// opening fields from their instruction, repairing a style sheet read from a file, style and
// list lookups by file number, language ids and paths as files give them.
//
// A reader builds the document straight in the model: it appends paragraphs to the
// document's list (swapped for a fresh one while notes and headers are read, whose
// paragraphs wait in StoryPars), writes control records and characters into CurPar, and
// registers fields, lists, sections, rows and pictures with the document.

#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "ui/Tabs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// A paragraph's run buffer never grows past this in any reader; beyond it the model's
// 32-bit offsets and the layout would not cope. Reading stops with TooLarge.
inline constexpr int32_t kMaxParagraphBytes = 1 << 28;
// Lengths read from files are kept within the largest page (22 inches); edges of table
// cells add up widths and stay within four such pages, far inside 32 bits.
inline constexpr int32_t kMaxTwips = 31680;
inline constexpr int32_t kMaxEdge = 4 * kMaxTwips;
// What one load may take from packages (DOCX, ODT, and the packages embedded in them), all
// XML parts together. A document of 3,000 pages has some 150,000 paragraphs, two million XML
// elements and a main part of 100 MB at most; a package past these is built to exhaust
// memory (a few hundred kilobytes of repeated empty paragraphs unpack to gigabytes of
// tree) and is refused before its parts are parsed.
inline constexpr int64_t kMaxPackageBytes = int64_t{512} << 20; // unpacked
inline constexpr int64_t kMaxPackageParagraphs = 1000000;
inline constexpr int64_t kMaxPackageElements = 8000000;

class TDoc;
class TPar;
class TField;
class TAutoList;
class TLoadInput;
class TUnpackedZip;
struct TCellRecord;

// Why reading stopped, and where: the byte offset from the start of the input.
enum class TLoadStatus : uint8_t {
    Ok,
    ReadFailed,  // the source could not be read (or is too large to be read)
    OutOfMemory, // the document would not fit in memory
    TooLarge,    // a paragraph or table grew beyond what the model holds
    // Refused: a package past one of the limits above.
    TooManyBytes,
    TooManyParagraphs,
    TooManyElements,
};
struct TLoadError {
    TLoadStatus Status = TLoadStatus::Ok;
    int64_t Offset = 0;
    bool Ok() const { return Status == TLoadStatus::Ok; }
};
const char* LoadStatusText(TLoadStatus status);
// One of the refusals of a package past the limits.
inline bool IsPackageRefusal(TLoadStatus status) {
    return status == TLoadStatus::TooManyBytes || status == TLoadStatus::TooManyParagraphs ||
           status == TLoadStatus::TooManyElements;
}

class TDocLoadState {
public:
    TDocLoadState(TDoc& document, TLoadInput& input);
    // Frees what a reader left behind: paragraphs of stories not handed to the document and
    // the list definitions read from a list table.
    ~TDocLoadState();
    TDocLoadState(const TDocLoadState&) = delete;
    TDocLoadState& operator=(const TDocLoadState&) = delete;

    TDoc& Doc;
    TLoadInput& Input;
    int32_t Format = 0; // the format being read (0 RTF, 4 encrypted RTF, ...)
    TCharFormat CharFormat;
    TParFormat ParFormat;
    TPar* CurPar = nullptr; // always the last paragraph of the list being built
    // Paragraphs of the footnote, endnote and header/footer stories, in reading order.
    std::vector<TPar*> StoryPars[3];
    // Fields and bookmarks whose start record is written and whose end record is not.
    std::vector<TField*> OpenFields;
    // Styles needed only while reading (the character styles of an RTF file).
    TStyleList ReaderStyles;
    TTabTable ReaderTabs; // the tab stops of the paragraph being read
    std::vector<std::unique_ptr<TAutoList>> ListDefs;
    bool ListsFromTable = false;
    // The reader gave each paragraph its style's list itself: a paragraph without a list
    // has left its style's (the fix-ups leave paragraph lists alone).
    bool StyleListsApplied = false;
    bool NoStyleSheet = true;
    int32_t SafeCopyFormat = UNDEFINED_VALUE;
    int32_t CaretPar = 0, CaretOffset = 0;
    bool ReadOk = false;
    // The template whose styles and formats plain text and Write documents take; may be
    // nullptr.
    const TDoc* Template = nullptr;
    // Bookmark names of the document that the text read will be pasted into.
    std::vector<std::u16string> ExtraBookmarkNames;
    // Bytes the model may take for what this load reads; 0: 512 MB and 64 times the input
    // (1 GB more when the input's size is not known). A reader stops with TooLarge past it.
    int64_t MemoryBudget = 0;
    // What package readers have unpacked and what the parts they parsed hold, over the
    // whole load (see kMaxPackageBytes).
    int64_t PackageBytes = 0;
    int64_t PackageParagraphs = 0;
    int64_t PackageElements = 0;
    // Told the input offset now and then while reading; may be empty.
    std::function<void(int64_t offset)> Progress;

    void ReportProgress();

    // A new last paragraph of the list being built, with the paragraph format of CurPar;
    // it becomes CurPar.
    TPar* AppendParagraph();
    int32_t CurParIndex() const;

    // Unpacks an XML part of a package into bytes, counting it against the limits: its
    // size before it is unpacked, then its elements piece by piece as it unpacks
    // (paragraphs are the elements of those local names), so that a part past a limit is
    // refused after a few megabytes. Ok (bytes empty when the entry is damaged or
    // missing), or the limit the load went past. Pictures are not counted: they go to files.
    TLoadStatus ReadPackageXml(const TUnpackedZip& zip, int32_t index, std::string& bytes,
                               std::span<const std::string_view> paragraphNames);

    // The index of the style whose file style number is `number`, searching from the last
    // style; 0 (Normal) when there is none.
    int32_t StyleIndexOfId(const TStyleList& styles, int32_t number) const;
    // Next-style numbers of the document's styles become indexes, and each style's own
    // index goes into its paragraph format.
    void ResolveStyleLinks();
    // After a style sheet: a style based on itself has no base, loops of base styles are
    // cut (the style that closes a loop is based on Normal), and toggle values of 129 become
    // the opposite of what the style inherits.
    void FixStyleSheet();

    // Opens a field at the end of CurPar from its instruction. Type 255 finds the type by
    // the instruction's first word. Nullptr when the instruction is empty, names no known
    // type, or is an index entry or table of contents inside a header or footer.
    TField* StartField(std::u16string_view instruction, int32_t type, bool inHeaderFooter);
    // The field's start record stands among the records before CurPar's first character.
    bool IsFieldOpenAtParStart(const TField* field) const;
    // End records for the fields still open, the most recent first.
    void CloseOpenFields();

    // 0 and numbers beyond 16-bit language ids become the program's default language,
    // 1..255 (a bare primary language) gets the default sublanguage, anything else is kept.
    static int32_t NormalizeLanguage(int32_t number);
    // Every "/" becomes "\", then every doubled "\" a single one.
    static std::string NormalizePathSlashes(std::string_view path);
    // Formats that name the sides of the page (RTF, and OpenDocument as written) keep them in
    // a paragraph that reads right to left: its alignment is turned into the model's, which
    // counts from where the text begins. Called once the paragraph's text is read.
    static void AlignmentFromPageSide(TPar& paragraph);
    // Resets a cell record for the next cell of a row being read.
    static void AddTableCell(TCellRecord& cell);

    // Appends the paragraphs of the footnote, endnote and header/footer stories after the
    // main text and sets the story counts.
    void AppendStoryParagraphs();
    // Removes the character-style records (word 8) from every paragraph. While reading they
    // hold the file's own character-style numbers, which the reader and the note-reference
    // fix-up need; the model's word 8 is an index into the document's style list, which
    // holds paragraph styles only, so no such number may stay in the text.
    void DropCharacterStyleRecords();

private:
    void ResolveStyleToggles();
};

// Replaces the localised words of field switches (French, German, Spanish) outside quotes,
// after the first word, by their English form.
std::u16string TranslateFieldWords(std::u16string_view instruction);

} // namespace vel
