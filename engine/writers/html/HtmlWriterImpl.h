#pragma once
// The HTML writer's state and steps, shared by its source files: HtmlWriter.cpp (the page,
// the head, the default styles and the CSS of formats), HtmlWriterBody.cpp (paragraphs,
// fields, notes and tabs), HtmlWriterTables.cpp and HtmlWriterPictures.cpp.
//
// Text is gathered as HTML while the character format stays the same and written wrapped in
// the format's span and tags (FlushText) before anything else: a format change, a mark, a
// picture, the end of the paragraph. Formats are written as differences from the page's
// default paragraph and character formats, which the head's "p" rule carries.

#include "engine/model/Formats.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TSaveContext;
class TDoc;
class TPar;
class TField;
class TDocObject;
class TTableRow;
struct TBorderRec;
struct THtmlExport;

// A character format's opening and closing HTML.
struct TCssTags {
    std::string Open, Close;
};

class THtmlWriter {
public:
    THtmlWriter(TSaveContext& ctx, THtmlExport& page);
    void Run();

    // ---- formats (HtmlWriter.cpp) ----
    std::string ParagraphCss(const TParFormat& format) const;
    // CSS-only: the declarations in Open. Otherwise a span with the declarations and the
    // tags of bold, italic, strike, underline and scripts, nested.
    TCssTags CharacterCss(TCharFormat format, bool cssOnly) const;
    // Automatic text in a shaded cell or on a coloured page gets a readable colour;
    // AUTOMATIC_COLOR when it stays automatic.
    int32_t ResolveTextColor(int32_t color) const;

private:
    // ---- output and the page (HtmlWriter.cpp) ----
    void Put(std::string_view text);
    void FlushOut();
    void WriteHead();
    void WriteBodyTag();
    void ComputeDefaultStyles();
    void CountCharacterFormats(const TPar& par, class TFrequencyMemList& list);
    void NumberNotes();
    std::string FontFamily(int32_t font) const;

    // ---- the body (HtmlWriterBody.cpp) ----
    void WriteBody();
    void WriteStory(int32_t first, int32_t last);
    void WriteParagraph(int32_t index);
    // The element of a paragraph: "h1" to "h6" for the heading styles, else "p".
    std::string ElementOf(const TPar& par) const;
    // The paragraph's or its label's buffer: text, records and marks.
    void WriteRuns(const TPar& par, bool label);
    void WriteText(const uint8_t* bytes, int32_t count);
    void WriteSpecial(const TPar& par, int32_t character, uint8_t kind);
    void WriteWideChar(char16_t unit);
    void AddPending(std::string_view html);
    void FlushText();
    void SetAttribute(uint8_t code, int32_t value);
    void WriteFieldStart(TField& field);
    void WriteFieldEnd(TField& field);
    void OpenFieldLink(TField& field);
    // styled: the link's text says where it looks other than the link look.
    void OpenLink(const std::string& target, std::u16string_view tooltip, bool styled);
    void CloseLink();
    void WriteTab(const TPar& par, int32_t character);
    // The leader of the tab stop nearest to where a tab ends (twips from the line's start).
    int32_t TabLeaderAt(const TPar& par, int32_t end) const;
    std::string NoteNumberText(const TField* reference) const;
    std::string LinkTarget(std::u16string_view address) const;

    // ---- tables (HtmlWriterTables.cpp) ----
    // Writes the table that starts at the paragraph; the index of its last paragraph.
    int32_t WriteTable(int32_t first);
    std::string BorderCss(std::string_view name, const TBorderRec& border) const;
    // A cell's declarations: its width (when given), paddings, shading and borders.
    std::string CellCss(const TTableRow& row, int32_t cell, const std::string& width) const;

    // ---- pictures (HtmlWriterPictures.cpp) ----
    void WriteObject(TDocObject& object, bool label);
    void WriteHorizontalLine(const TDocObject& object);
    void WriteSymbolPicture(char16_t code);
    // A character of a symbol face (U+F020..U+F0FF): the Unicode character it stands for,
    // written as text; a picture of it where it has none.
    void WriteSymbolChar(char16_t code);
    // False when the picture has nothing to show (no file is made then).
    bool WritePictureFile(TDocObject& object, const std::string& file);
    // The folder of a picture file, made where missing; a new file of the page. Either one
    // that cannot be made ends the save (FailPicture).
    void MakePictureFolder(const std::string& file);
    void WriteNewFile(const std::string& file, std::string_view bytes);
    [[noreturn]] void FailPicture(const char* message, const std::string& path);
    std::string PictureAddress(const std::string& name) const;
    void WriteBackgroundPicture();

    TSaveContext& ctx_;
    TDoc& doc_;
    THtmlExport& page_;
    bool copying_ = false; // the clipboard's copy: fragment markers, file URLs
    std::string out_;

    TParFormat defaultPar_;    // words equal to it are not written; undefined words always
    TCharFormat defaultChar_;  // the head's character format
    std::string defaultStyle_; // the head's "p" rule
    bool headings_ = false;    // paragraphs of heading styles are written as headings
    std::unordered_map<const TField*, int32_t> fieldNumbers_;     // position in the field list
    std::unordered_map<const TField*, int32_t> noteNumbers_;      // automatic note numbers
    std::unordered_map<const TField*, const TField*> noteOfMark_; // kind 4 -> its reference

    // The paragraph being written.
    TCharFormat current_;
    std::string pending_;
    std::string paragraphOpen_; // its start tag, to reopen after a horizontal line
    std::string element_;       // its element: "p" or a heading's
    bool atLineStart_ = true;   // leading spaces become no-break spaces
    bool wroteContent_ = false;
    char16_t highSurrogate_ = 0;   // the first half of a pair, waiting for the second
    const TField* link_ = nullptr; // the field whose <a> is open
    bool linkOpen_ = false;
    int32_t tocDepth_ = 0;
    const TField* symbolField_ = nullptr;
    std::u16string symbolFont_;
    const TField* noteReference_ = nullptr; // the reference whose number the mark shows
    int32_t story_ = 0;
    int32_t cellShading_ = AUTOMATIC_COLOR; // shading under the paragraph being written
    bool inCell_ = false;
    int32_t labelScale_ = 0;

    // Symbol pictures already made: (font, size, bold, italic, colour, code) -> file name.
    std::map<std::vector<int32_t>, std::string> symbolPictures_;
};

} // namespace vel
