#pragma once
// TLine: one formatted line of a paragraph. Line breaking works in layout units (an eighth
// of an unzoomed screen pixel); pixel values at the current zoom are derived per line.
// Lines are pooled: TLine::Allocate and TLine::Recycle, never new and delete.

#include <cstdint>

namespace vel {

class TPar;
class TBox;
class TField;

enum TLineFlag : uint8_t {
    lfHyphenated = 0x01,
    lfPainting = 0x02,
    lfFitObject = 0x04,
    lfRuleLine = 0x08,
    lfFieldShading = 0x10,
    lfHighlight = 0x20,
};

class TLine {
public:
    TLine() = default;
    ~TLine();
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;

    // A line continuing after the paragraph's last line (0 for the first line), taken from
    // the pool or created. The start format is the interned running format of the caller.
    static TLine* Allocate(TPar* paragraph, int32_t startFormat = 0);
    static void Recycle(TLine* line);

    // True when the line's last character is a column, line or page break.
    bool EndsWithBreak() const;

    int32_t Left = 0;      // unzoomed screen pixels
    int32_t TextAbove = 0; // layout units while formatting, pixels after alignment
    int32_t LabelAbove = 0, LabelTextAbove = 0, LabelRawAbove = 0;
    int32_t* ZoomWidths = nullptr; // per character, zoomed device pixels
    int32_t ZoomWidthsCapacity = 0;
    int32_t ZoomKey = INT32_MIN; // horizontal zoom << 16 | zoom; INT32_MIN = none
    int32_t FieldStamp = 0;
    TPar* Paragraph = nullptr;
    int32_t StartFormat = 0; // index into the document's interned line-start formats
    int32_t AvailableWidth = 0;
    int32_t Above = 0, Below = 0;
    int32_t RawAbove = 0;
    int32_t BufferOffset = 0; // first byte of the line in the run buffer
    int32_t BufferLength = 0; // run-buffer bytes of the line, records included
    int32_t Height = 0;       // unzoomed pixels, spacing included
    int32_t Top = 0;          // twips within the box
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
    TBox* Box = nullptr; // nullptr while unplaced
    int32_t Index = 0;
    int32_t BoxIndex = 0;
    TField* FootnoteRef = nullptr;
    TField* EndnoteRef = nullptr;
    uint8_t Flags = 0;
    int32_t* Positions = nullptr; // CharCount + 2 entries, layout units
    int32_t PositionsCapacity = 0;
};

} // namespace vel
