#pragma once
// TInsDelOperation: the one undo step of every change to the text itself. In one state the
// text lies in the document between the start and end positions; in the other the step
// holds it. Each exchange moves the text and toggles the state: an insertion step starts
// holding its text (state 0), a deletion step starts with the text in the document (1).
//
// Held text continues the run-buffer format (text bytes never below 32, 8-byte records
// starting with 0) with two markers that only stand where an item may start:
//   29          ends a paragraph; the bytes since the previous end are its content, which
//               ends with its paragraph-ending record;
//   30 + 80     the TParFormat of the paragraph that the preceding 29 ended.
// What follows the last 29 (or all of it, in one paragraph) is the head of the paragraph
// in which the text ends.
//
// Sections, table rows and fields whose records travel with the text leave the document's
// lists with it and come back with it, at the places they had; the step owns them while it
// holds them. Pictures and objects stay in the document's list, marked deleted meanwhile.

#include "core/Memory.h"
#include "engine/ops/Operation.h"

#include <memory>
#include <utility>
#include <vector>

namespace vel {

class TSection;
class TTableRow;
class TField;
class TPar;

inline constexpr uint8_t HELD_PARAGRAPH_END = 29;
inline constexpr uint8_t HELD_PARAGRAPH_FORMAT = 30;
inline constexpr int32_t HELD_FORMAT_BYTES = 80;

// Objects that held text refers to while no document list has them, each with the index
// it had in the document's list (-1: a new object, never in the list).
struct THeldObjects {
    std::vector<std::pair<int32_t, std::unique_ptr<TSection>>> Sections;
    std::vector<std::pair<int32_t, std::unique_ptr<TTableRow>>> Rows;
    std::vector<std::pair<int32_t, std::unique_ptr<TField>>> Fields;
    THeldObjects();
    ~THeldObjects();
    THeldObjects(THeldObjects&&) noexcept;
    THeldObjects& operator=(THeldObjects&&) noexcept;
    bool Empty() const { return Sections.empty() && Rows.empty() && Fields.empty(); }
};

class TInsDelOperation : public TSubOperation {
public:
    // state 0: an insertion (the held text is set next); 1: a deletion of the range set next.
    TInsDelOperation(TDoc* document, uint8_t state);
    ~TInsDelOperation() override;

    void Undo() override;
    // Where the caret goes after the change: the end while the text is in, else the start.
    TDocPosition PositionAfter() const;
    // New objects of an insertion's text: the step keeps them until they enter the document.
    void Adopt(THeldObjects&& objects);

    int32_t SkipCount = UNDEFINED_VALUE; // field marks standing at the insertion point
    uint8_t Story = 0;
    uint8_t State = 0; // 1: the text is in the document
    int32_t StartPar = 0, StartOffset = 0;
    int32_t EndPar = 0, EndOffset = 0;
    int32_t Length = 0;   // characters of the last single-paragraph exchange
    int32_t ParCount = 0; // paragraph ends inside the text
    uint8_t Structure = 1;
    TMemory Held;

private:
    int32_t StoryEnd() const;
    void InsertSingle();
    void DeleteSingle();
    void InsertMulti();
    void DeleteMulti();
    void InsertAtStoryEnd();
    void DeleteToStoryEnd();
    void RegisterStructure(bool inserting);
    void AfterInsertion(int32_t sectionsBefore);

    THeldObjects objects_;
    // The format at the end of a paragraph that text went in after its last character.
    // Normalising drops attribute records that no character follows, so taking the text
    // out again gives the paragraph's end this format rather than the text's.
    TCharFormat endFormat_{};
    bool hasEndFormat_ = false;
};

// Byte offsets in a paragraph's run buffer: right after the character before an offset
// (0 at offset 0), and of the character at an offset (the buffer's end past the last).
int32_t ByteAfterCharBefore(const TPar& paragraph, int32_t offset);
int32_t ByteOfChar(const TPar& paragraph, int32_t offset);
// The character format that the attribute records before a byte offset give.
void FormatAtByte(const TPar& paragraph, int32_t byte, TCharFormat& out);
// Clears the spelling state and the edit stamp of an edited paragraph.
void ResetParagraphStamps(TPar& paragraph);

} // namespace vel
