#pragma once
// One run of the book writer, shared by its source files: EpubBook.cpp (splitting into
// pages, the page files, the package files and the archive), EpubStyles.cpp (format
// catalogues, "style.css", embedded fonts), EpubPages.cpp (paragraph markup) and
// EpubTables.cpp (tables).
//
// A run owns its work folder, file list and catalogues; the document is only read. The
// page's pending text is UTF-16 in which raw markup stands between two U+0001 marks, so the
// escaper passes it over.

#include "engine/model/Formats.h"
#include "output/Epub.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TField;
class TPar;
struct TCellRecord;

// An entry of the file list: a page, a chunk joined to one ("#..."), or the sentinel.
struct TEpubEntry {
    std::string Name;
    int32_t First = 0;
    int64_t Size = 0; // characters
    std::u16string Title;
};

// Records in order of first appearance with use counts; the class number of a record is
// its position.
struct TEpubCatalogue {
    std::vector<std::vector<int32_t>> Records;
    std::vector<int64_t> Counts;
    std::map<std::vector<int32_t>, int32_t> Index;
    int32_t Add(const std::vector<int32_t>& record, int64_t count);
    int32_t Find(const std::vector<int32_t>& record) const;
    int32_t MostFrequent() const; // -1 when empty; of equal counts the first
    void InsertFront(const std::vector<int32_t>& record);
};

struct TEpubLevel {
    TEpubCatalogue Pars;  // 20 words
    TEpubCatalogue Chars; // 23 words + line height
    TCharFormat Base{};
    int32_t Default = -1;
    std::set<int32_t> Excluded;
};

struct TEpubManifestItem {
    std::string Id, Href, MediaType;
};

class TEpubBook {
public:
    TEpubBook(TDoc& doc, const TSaveDocAsEbook_Options& meta, const TEpubSettings& settings,
              const std::string& target);
    // One complete run; throws std::runtime_error with a message when a file fails.
    TEpubRunResult WriteEpubBook(int64_t limit, const std::string& folder,
                                 const std::string& identifier);

    int32_t PicturesLeftOut = 0;
    std::vector<std::string> FontsNotEmbedded;
    std::string TocBookmark, BeginBookmark; // names; empty none

private:
    // ---- splitting (EpubBook.cpp) ----
    int32_t HeadingLevel(int32_t p) const;
    int32_t Rank(int32_t p) const { return ranks_[static_cast<size_t>(p)]; }
    bool IsHiddenHeading(int32_t p) const;
    bool IsFitPictureParagraph(int32_t p) const;
    bool HasForcedBreak(int32_t p) const;
    bool InTable(int32_t p) const;
    bool IsTableStart(int32_t p) const;
    bool IsPicturePageEntry(size_t e) const;
    void CutChunks(int64_t limit);
    void JoinSubheadings();
    void MergeChunks(int64_t limit);
    void NumberPages();
    int32_t CountJoinable();
    void CutNotes(int64_t limit);
    int32_t EntryEnd(size_t e) const; // one past the page's last paragraph
    std::string PageOf(int32_t paragraph) const;
    void ChooseCover();
    int64_t WriteXhtmlPage(size_t e);
    void WritePackage(const TEpubRunResult& result);
    void SaveFile(const std::string& relative, std::string_view bytes);
    // Writes the parts one after another and returns the bytes written.
    int64_t SaveParts(const std::string& relative, const std::vector<std::string_view>& parts);

    // ---- styles (EpubStyles.cpp) ----
    void CollectEpubFormats();
    void CollectHtmlLists();
    void RecordRunFormat(TEpubLevel& level, const TCharFormat& format, int32_t lineHeight,
                         int64_t count);
    void ScanRuns(const TPar& par, TEpubLevel& level, int32_t lineHeight);
    void ComputeLevelDefaults();
    void EmbedFonts();
    std::string StyleSheetHead();
    std::string StyleSheetTail() const;
    int32_t LineHeightWord(const TPar& par) const;
    std::vector<int32_t> ParRecord(int32_t p) const;
    std::vector<int32_t> ListItemRecord(const TPar& par) const;
    int32_t EffectiveListLevel(const TPar& par) const;

public:
    TCharFormat NormalizeEpubCharFormat(TCharFormat f) const;
    std::string CharFormatCss(const std::vector<int32_t>& f, bool elementRule, int32_t base) const;
    std::string ParFormatCss(const TParFormat& f, int32_t base) const;

private:
    // ---- paragraphs (EpubPages.cpp) ----
    bool IsHtmlListItem(const TPar& par) const;
    // The paragraphs from first to last, outside tables; closes a list still open.
    void WriteEpubParagraphs(int32_t first, int32_t last);
    void WriteOneParagraph(int32_t p);
    void CloseLists();
    void WalkRuns(const TPar& par, bool label, int32_t p);
    void AddText(std::u16string_view text);
    // Markup that stands whole (an element with its end, or an empty one) among the text.
    void AddRaw(std::string_view markup);
    // Writes the link's opening tag; link_ becomes the field that ends it.
    void OpenLink(const std::string& target, const TField& field);
    void FlushText();
    void EmitText(std::u16string_view text, TCharFormat format);
    void SetAttribute(uint8_t code, int32_t value);
    void FieldStart(TField& field, const uint8_t*& o, const uint8_t* end);
    void FieldEnd(TField& field);
    std::string BookmarkLink(const TField& bookmark) const;
    std::string NoteLink(const TField& note) const;
    std::u16string NoteNumber(const TField* reference) const;
    std::string HyperlinkTarget(const TField& field) const;
    void WriteEpubPicture(TDocObject& object, bool label);
    std::string GetSymbolGlyphImage(const TCharFormat& format, char16_t code);
    void WriteHorizontalLine(const TDocObject& object, const TPar& par, int32_t level);
    int32_t TextClassOf(TCharFormat format, int32_t lineHeight, bool& plain) const;
    int32_t ResolveColor(int32_t color) const;

    // ---- tables (EpubTables.cpp) ----
    int32_t WriteEpubTable(int32_t first, int32_t last);
    int32_t RegisterCellStyle(std::string style);

    // ---- run state ----
    TDoc& doc_;
    const TSaveDocAsEbook_Options& meta_;
    const TEpubSettings& settings_;
    std::string target_;
    std::string folder_; // the work folder
    std::string language_ = "en";
    int32_t primaryLanguage_ = 9;
    int32_t mainCount_ = 0;   // paragraphs of the main text
    int32_t notesFirst_ = 0;  // first footnote paragraph
    int32_t notesEnd_ = 0;    // one past the last endnote paragraph
    int32_t minHeading_ = 10; // smallest heading level present
    std::vector<int8_t> ranks_;
    std::vector<int8_t> levels_;
    std::vector<int64_t> sizes_;
    bool singleSpaced_ = true;
    std::vector<TEpubEntry> entries_;
    std::set<int32_t> picturePages_;
    std::set<int32_t> joined_;
    int32_t notesEntry_ = -1;
    std::vector<int32_t> pageOfParagraph_; // entry index of the page holding it
    TDocObject* cover_ = nullptr;
    int32_t coverParagraph_ = -1;
    std::string coverPage_;
    bool coverFits_ = false;
    std::unordered_map<const TField*, int32_t> ids_;
    std::unordered_map<const TField*, int32_t> noteNumbers_;
    std::unordered_map<const TField*, const TField*> noteOfMark_;
    TEpubLevel levels10_[10];
    TEpubCatalogue listItems_;
    std::set<const void*> htmlLists_;
    std::vector<std::string> cellStyles_, ruleStyles_;
    std::vector<TEpubManifestItem> manifest_;
    std::vector<std::pair<std::string, std::string>> fontFiles_; // source, file name
    std::vector<std::pair<std::string, int32_t>> embedded_;      // family, style code
    int32_t imageCounter_ = 0;
    std::vector<std::pair<std::string, std::string>> images_; // name, bytes
    std::map<std::vector<int32_t>, std::string> glyphs_;
    std::string identifier_;

    // ---- page state ----
    std::vector<std::string> lines_;
    std::string line_;
    std::string element_ = "p";
    int32_t level_ = 0;
    bool coverMode_ = false, picturePage_ = false, inTable_ = false;
    int32_t cellShading_ = AUTOMATIC_COLOR;
    size_t pageEntry_ = 0;
    int32_t paragraphsWritten_ = 0;
    int32_t listDepth_ = -1, listFormat_ = 0, listNumber_ = 0;
    std::vector<std::string> pendingAnchors_;
    const TField* link_ = nullptr;
    bool linkIsAutoNoteRef_ = false;
    const TField* symbolField_ = nullptr;
    int32_t symbolFont_ = -1;
    TCharFormat current_{};
    uint32_t codePage_ = 1252;
    std::u16string pending_;
    bool atLineStart_ = true;
    int32_t lineHeight_ = UNDEFINED_VALUE;
    int32_t labelScale_ = 0;
    const TField* noteRefForMark_ = nullptr;
};

} // namespace vel
