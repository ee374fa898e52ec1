#pragma once
// TPar: one paragraph of a document. Its content lives in the run buffer and the companion
// buffer (RunBuffer.h); lines, the UTF-16 text, the word list and the canonical form are
// derived lazily and guarded by flags that every change clears. Paragraphs are pooled:
// TPar::Allocate and TPar::Recycle, never new and delete.

#include "core/Memory.h"
#include "engine/model/Formats.h"
#include "engine/model/RunBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TLine;
class TSection;

// One word or phrase of the paragraph's word list.
struct TWordRecord {
    int32_t Paragraph = 0;
    int32_t Start = 0;
    int32_t End = 0; // exclusive
    uint8_t Numeric = 0;
    uint8_t Phrase = 0;
    uint8_t Reserved = 0;
};

// A span recorded by the spelling checker; 0x800000 marks one recorded but not drawn.
struct TSpellMark {
    int32_t Start = 0;
    int32_t End = 0; // exclusive
    int32_t Color = 0;
};
inline constexpr int32_t HIDDEN_SPELL_MARK = 0x800000;

// What TPar::SaveLines keeps while header and footer fields are filled for one page.
struct TSavedLines {
    std::vector<TLine*> Lines;
    TMemory RunBuffer;
    TMemory Companion;
    uint16_t Flags = 0;
};

class TPar {
public:
    static TPar* Allocate(TDoc* document);
    static void Recycle(TPar* paragraph);
    ~TPar();
    TPar(const TPar&) = delete;
    TPar& operator=(const TPar&) = delete;

    int32_t CharCount() const { return Companion.Size; }
    bool HasFlag(uint16_t flag) const { return (Flags & flag) != 0; }
    // Every edit of the buffers calls this: the canonical form and the lines are stale.
    void ContentChanged() { Flags &= static_cast<uint16_t>(~(pfNormalized | pfLinesValid)); }

    // Run buffer (RunBuffer.h)
    void NormalizeControls();
    void BuildWideText();
    int32_t BufferOffset(int32_t index) const;
    TSection* GetSectionBreak() const;
    std::vector<int32_t> GetSymbolCharPositions() const;
    bool HasNoteNumberChar() const;
    // Rebuilds the companion buffer from the run buffer.
    void RebuildCompanion();

    // Lines: defined in engine/layout/ParagraphLines.cpp, which makes and frees them.
    // Without rebuild only marks the lines stale. With rebuild the buffer is
    // normalised, the available width (less the right indent) goes into layout units and the
    // paragraph is broken into lines for it; a list label is broken first.
    void RebuildLines(bool rebuild, int32_t widthTwips);
    // Breaks the paragraph again from a line on (width in layout units): the lines from
    // there are recycled, formatted anew until the run buffer is used up, then aligned.
    void BreakLines(int32_t firstLine, int32_t width);
    int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
    // The line holding an offset. At the start of a wrapped line a hint below that line's
    // index selects the previous line, unless that one ends with a break.
    TLine* FindLine(int32_t offset, int32_t hint, bool preferPrevious) const;
    bool IsLaidOut() const;
    void SaveLines(TSavedLines& saved);
    void RestoreLines(TSavedLines& saved);
    void RecycleLines(int32_t fromLine = 0);

    // Notes
    bool UpdateNoteNumbers(const TLine* line, int32_t& nextFootnote, int32_t& nextEndnote);
    bool SyncNoteNumberMarks();

    // Lists
    bool IsNumbered() const;
    std::u16string GetListLabelText() const;

    // Spelling state
    void RefreshSpellStamp();
    void AddCheckedSpan(int32_t start, int32_t end);
    void AddSpellMark(int32_t start, int32_t end, int32_t color);
    bool IsSpellChecked(int32_t start, int32_t end) const;

    // Words
    bool IsWordDelimiter(uint8_t c, int32_t offset) const;
    void BuildWordList(int32_t paragraphIndex);

    TDoc* Document = nullptr;
    uint16_t Flags = 0;
    std::vector<TLine*> Lines;
    int32_t Index = 0; // in the document's list, stored by the flow before layout
    // The first paragraph of a continuation cell of a vertical merge: the merged cell's first
    // paragraph, recorded by the table flow; -1 elsewhere.
    int32_t MergedCellStart = -1;
    TParFormat Format;
    int32_t AppliedSpaceBefore = 0; // twips the lines were built with
    int32_t AppliedSpaceAfter = 0;
    TMemory RunBuffer;
    TMemory Companion;       // one byte per character; its size is the character count
    TMemory WideText;        // UTF-16, 2 bytes per character, valid with pfWideTextValid
    int32_t LayoutWidth = 0; // available width of the last rebuild, layout units

    int32_t SpellStamp = 0;
    int32_t CheckedStart = 0, CheckedEnd = 0; // (0, 0) = none
    std::vector<TSpellMark> Marks;
    uint8_t HasDrawnMarks = 0;
    uint8_t HasHiddenMarks = 0;
    std::vector<int32_t> CheckerStates[2]; // one entry per installed spelling checker
    int32_t EditStamp = 0;
    // The idle word count's cache of the paragraph: characters without spaces + 1 (0: not
    // counted since the text last changed), characters with spaces, words.
    int32_t CountCache[3] = {0, 0, 0};

    int32_t ListLevel = 0;
    int32_t ListNumber = 0;
    TPar* Label = nullptr; // the list label as a paragraph of its own
    // In a label paragraph: the picture bullet's scale in percent (0: the picture's own)
    // and the label offset, layout units, taken off the label's width.
    int32_t LabelMetrics[2] = {0, 0};
    uint8_t LabelAlignment = 0; // in a label paragraph: its list level's alignment
    TPar* Owner = nullptr;      // in a label paragraph: the paragraph it labels
    // Read from plain text: the line end (a TTextLineEnd) its line ended with in the file,
    // so that a save gives each line back its own; NO_LINE_END for a paragraph made since.
    static constexpr uint8_t NO_LINE_END = 255;
    uint8_t TextLineEnd = NO_LINE_END;

    // Entry n of the word list owns record n; Sentences[n] is its sentence number. The entries
    // are views into WordText, which holds each sentence's words with their separators once:
    // a word and every phrase starting at it share the same bytes.
    std::string WordText;
    std::vector<std::string_view> WordList;
    std::vector<int32_t> Sentences;
    std::vector<TWordRecord> WordRecords;

private:
    TPar() = default;
};

// Reads the next paragraph of a transfer block into the paragraph: its run buffer, the
// format that follows a byte 30 (else the format of formatSource, when given) and the
// companion buffer. Refuses damaged input, and records that refer to objects or lists of
// another document than the paragraph's, with the fault's offset in the block; the
// paragraph is left unchanged then.
TRunBufferError ReadTransferParagraph(TPar& paragraph, const TPar* formatSource,
                                      TTransferCursor& cursor);

} // namespace vel
