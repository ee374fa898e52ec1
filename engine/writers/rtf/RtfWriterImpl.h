#pragma once
// The RTF writer's state and steps, shared by its source files: RtfWriter.cpp (emitters,
// escaping, the header tables, the information group and document properties),
// RtfWriterBody.cpp (formats, paragraphs, tables, sections, fields and notes) and
// RtfWriterPictures.cpp (pictures and embedded objects).
//
// Control words are written by their index in the control-word table the reader shares
// (RtfTokens.h). The writer keeps what the reader of its output has in effect (the current
// character and paragraph formats) and writes only differences; the model's own format at
// the position being written is the target, brought in just before the next character.

#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "engine/readers/rtf/RtfTokens.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TSaveContext;
class TDoc;
class TPar;
class TField;
class TDocObject;
class TDocOLEObject;
class TAutoList;
struct TListLevel;
struct TBorderRec;

class TRtfWriter {
public:
    explicit TRtfWriter(TSaveContext& ctx);
    void Run();

private:
    // ---- output and escaping (RtfWriter.cpp) ----
    void Put(std::string_view bytes);
    void PutChar(char c) { out_ += c; }
    void Keyword(int32_t word);
    void Toggle(int32_t word, bool on);
    void KeywordValue(int32_t word, int32_t value);
    // A control word that the shared table, which holds what the reader reads, does not know.
    void ExtraKeyword(std::string_view word);
    void Open();
    void Close();
    void Delimit(); // the space a pending control word needs before text
    // Text bytes of the document (8-bit mode writes high bytes as they are).
    void Text(const uint8_t* bytes, int32_t count);
    // A string of the program's: control bytes and high bytes always as \'hh escapes.
    void AnsiString(std::string_view text);
    // Wide text: \uN? above 127, \tab for a tab, control characters as \'hh.
    void WideText(std::u16string_view text);
    void NameText(std::string_view name);
    // A font's name (kept in UTF-8) in the code page its character set gives its bytes in,
    // which the reader reads it back in; characters of no such page as \u.
    void FontName(std::string_view name, int32_t charset);
    // {\word text}, or for text above 127 the \upr / \ud pair; nothing for empty text.
    void Destination(int32_t word, std::u16string_view text);
    // {\*\word text}; nothing for empty text.
    void Ignorable(int32_t word, std::u16string_view text);
    void FlushOut();

    // ---- the frame ----
    void WriteFontTable();
    void WriteColorTable();
    void WriteStyleSheet();
    void WriteHotKey(int32_t key);
    void WriteListTables();
    void WriteListLevel(const TListLevel& level);
    void WriteInfo();
    void WriteTime(int32_t word, double value);
    void WriteDocumentProperties();
    void WritePageBackground();

    // ---- formats (RtfWriterBody.cpp) ----
    void WriteCharAttribute(int32_t attribute, int32_t value);
    // Every attribute of `to` that differs from `from` (attribute 8 is never written);
    // with `from` null every set attribute.
    void WriteCharDiff(const TCharFormat& to, const TCharFormat* from);
    // The paragraph words of `to` that differ from `from`; with `from` null every set word.
    void WriteParDiff(const TParFormat& to, const TParFormat* from);
    void WriteTabs(int32_t table);
    void SwitchParFormat(const TParFormat& to);
    void ResetFormats();
    // The size of complex-script text (right-to-left among it): the one size the model holds.
    void WriteComplexScriptSize(int32_t size);
    // Whether the paragraph reads from the right, as the layout decides it.
    void WriteParDirection(int32_t index);
    // Brings the reader's character format to the model's at this point.
    void Sync();

    // ---- the body ----
    void WriteBody();
    void WriteParagraph(int32_t index, int32_t start, int32_t end);
    void WriteRowDefinition(int32_t index, bool firstOfRow);
    void WriteListText(const TPar& par);
    // Characters start..end-1 of the paragraph and the records after them (field ends that
    // follow the last one); a label paragraph writes no paragraph end.
    // `format` is the paragraph's format as the output gives it.
    void WriteRuns(const TPar& par, int32_t index, int32_t start, int32_t end, bool label,
                   const TParFormat& format);
    // The attribute records at `at` start a span that later records end by setting the same
    // attributes back, with nothing but characters between.
    bool FindFormatGroup(const uint8_t* bytes, int32_t size, int32_t at) const;
    void WriteSpecial(uint8_t kind, const TPar& par, int32_t index, bool lastInRange);
    void WriteParagraphMark();
    void WriteSectionBreak(int32_t index, int32_t value);
    // stories: with the section's headers and footers.
    void WriteSectionProperties(const TSection& section, bool stories);
    void WriteBreakKind(const TSection& ended);
    void WriteSectionStories(const TSection& section, bool first);
    void WriteHeaderFooter(TField* story, int32_t word, bool firstSection, const TSection& section);
    void WriteFieldStart(TField* field, const TPar& par, int32_t offset);
    // The result of a SYMBOL field is what reading its code back gives (its one character,
    // in the font the code names): only such a result is left out of the file.
    bool SymbolResultIsItsCode(const TField& field, const TPar& par) const;
    void WriteFieldEnd(TField* field, int32_t index);
    void WriteNote(TField* reference);
    void WriteStoryParagraphs(int32_t first, int32_t last, bool dropLastMark);
    void WriteCellBorder(int32_t word, const TBorderRec& border);
    bool InRangeParagraph(int32_t index) const;

    // ---- pictures and objects (RtfWriterPictures.cpp) ----
    void WritePicture(TDocObject& object);
    void WritePictureHeader(TDocObject& object);
    void WriteObject(TDocOLEObject& object);
    void WriteHexData(const std::vector<uint8_t>& data);

    TSaveContext& ctx_;
    TDoc& doc_;
    std::string out_;      // bytes waiting for the save's output
    bool pending_ = false; // a control word was just written

    bool eightBit_ = false;
    bool suppress_ = false; // inside a SYMBOL field's result
    bool inStyleSheet_ = false;
    bool inListTable_ = false;
    bool writingLabel_ = false;
    bool inNoteReference_ = false;

    TCharFormat current_; // what the reader of the output has in effect
    TCharFormat target_;  // the model's format at the position being written
    TParFormat currentPar_;
    TCharFormat plain_; // after \plain\f\fs
    TParFormat pard_;   // after \pard
    int32_t defaultLanguage_ = 0;

    // A span of temporary formatting written as a group: the format before it.
    bool groupOpen_ = false;
    TCharFormat groupSaved_;

    std::vector<TField*> openFields_;
    std::vector<TCharFormat> charStack_;
    std::vector<TParFormat> parStack_;
    std::vector<int32_t> fieldStartPars_;
    int32_t styleCount_ = 0;
    TField* currentNote_ = nullptr;
    bool noteWritten_ = false;
    bool sectionWritten_ = false; // the first section of the output is written
    TPageSetup firstPage_;        // its page setup, which later sections differ from
    std::vector<TDocObject*> listPictures_;
    bool rightToLeftWritten_ = false; // a paragraph was said to read from the right
    bool markDropped_ = false;        // the paragraph is written without its story's last mark
    int32_t fieldGroupsClosed_ = 0;   // a paragraph's words inside one are gone after it
};

} // namespace vel
