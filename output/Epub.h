#pragma once
// E-book export: a document as an EPUB 2 book (XHTML 1.1 pages, one style sheet, pictures,
// embedded fonts, content.opf, toc.ncx), zipped with its stored "mimetype" entry first.
//
// ExportEbook never edits the document it is given: it writes from a hidden copy, so the
// open document, its undo and its redo stay as they were. Each writer run works in a fresh
// work folder; the archive is written beside the target and renamed over it only when it is
// complete, and the work folder goes on every path. Every text of the document, of the
// metadata or of a file reaches a page through the one XML escaper (HtmlText.h), as UTF-8
// with only the XML escapes: the pages parse with an XML parser that reads no DTD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TDocObject;
struct TBorderRec;

// The book's metadata: ten texts in this order. The date is "YYYY", "YYYY-MM" or
// "YYYY-MM-DD" (IsValidEbookDate), or empty.
struct TSaveDocAsEbook_Options {
    std::u16string Title, Author, Subject, Description, Publisher, Identifier, Coverage, Rights,
        Price, Date;
};

// What one writer run reports: the sizes that decide whether another run follows.
struct TEpubRunResult {
    int32_t JoinableChunks = 0;
    int64_t TotalSize = 0;   // bytes of all pages
    int64_t LargestPage = 0; // bytes of the largest page
};

// The options of one export, read from the program's options by EpubSettingsFromOptions;
// tests set them directly.
struct TEpubSettings {
    uint8_t FontSave = 1;       // 0 don't save, 1 save the names, 2 save and embed
    std::string FontExceptions; // "||" between names: never embedded
    bool ForceManualLists = false;
    bool SaveMargins = false;
    uint8_t MarginUnit = 2; // 0 "%", 1 "in", 2 "cm", 3 "em", 4 "pt", 5 "px"
    std::string Margins[4] = {"0.5", "0.5", "0.5", "0.5"}; // left, right, top, bottom
    bool NoteContNum = false;
    bool EncloseNoteRef = false;
    bool SizePolicy = true; // pages of at most 250,000 bytes
    // Folder of extra font files to map instead of the installed ones (tests); empty: the
    // installed fonts.
    std::vector<std::string> FontFiles;
    // The cover instead of the one the document names: -2 the document's, -1 none, else
    // the paragraph of the picture and its offset (the dialog's choice before it is saved).
    int32_t CoverParagraph = -2, CoverOffset = 0;
    // A picture file as the cover instead (the dialog's "Load from file" before it is saved):
    // the book's copy gets it as its first paragraph.
    std::string CoverFile;
};
TEpubSettings EpubSettingsFromOptions();

// How an export ended. Message names the file and the reason when it failed.
struct TEbookResult {
    bool Written = false;
    std::string Message;
    int32_t PicturesLeftOut = 0;               // pictures that could not be decoded
    std::vector<std::string> FontsNotEmbedded; // their licence forbids embedding
    int32_t Runs = 0;                          // writer runs made
    TEpubRunResult Last;
};

TEbookResult ExportEbook(TDoc& doc, const std::string& target, const TSaveDocAsEbook_Options& meta,
                         const TEpubSettings& settings);
TEbookResult ExportEbook(TDoc& doc, const std::string& target, const TSaveDocAsEbook_Options& meta);

// ---- pieces of the book, shared with the dialogs and tested alone ----

// A cover candidate of the document.
struct TAvailableCover {
    bool Selected = false;
    TDocObject* Picture = nullptr; // of the document; nullptr for a file
    int32_t Paragraph = -1, Offset = -1;
    std::string FileName; // a picture loaded from a file
};
// Puts the picture file at the start of the document as the cover: a centred first paragraph
// of the first style holding only the picture, scaled to fit the text area (never enlarged)
// and fit to the page when shown. The steps join the operation open on the document, if any.
// False (nothing changed) when the file is no picture that can be read.
bool InsertCoverPicture(TDoc& doc, const std::string& file);
// A picture fit to the page, or one shown larger than 199 x 199 pixels.
bool IsCoverCandidate(const TDocObject* picture);
// Up to ten pictures of the main text outside tables, and the one the "_ebook_cover"
// bookmark names; the chosen one is marked.
std::vector<TAvailableCover> CollectCoverCandidates(TDoc& doc);

// The author's sort form: "John Ronald Reuel Tolkien" -> "Tolkien, John Ronald Reuel".
std::u16string AuthorFileAs(std::u16string_view author);
// A length relative to a font size in half-points: "1.5em", ".709em", "0".
std::string TwipsToEm(int64_t twips, int32_t halfPoints);
// One border as a CSS declaration: "border:dotted #FF0000;", "border-left:none;".
std::string BorderCss(const TBorderRec& border, std::string_view name);
// The two-letter language tag of a Windows language id; "en" when unknown.
std::string EpubLanguageTag(int32_t language);
// A margin text as CSS accepts it: a plain number with "." ("0,5" -> "0.5"); empty when it
// is no number.
std::string EpubMarginNumber(std::string_view text);
// "YYYY", "YYYY-MM" or "YYYY-MM-DD" of a real calendar day.
bool IsValidEbookDate(std::u16string_view date);

// A glyph of a symbol font as a PNG (black on white or in its colour); empty when the font
// cannot draw it.
std::string DrawEpubSymbolGlyph(const TDoc& doc, const int32_t* charFormat, char16_t code);

} // namespace vel
