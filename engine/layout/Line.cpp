#include "engine/layout/Line.h"

#include "engine/model/ObjectPool.h"
#include "engine/model/Paragraph.h"

#include <cstdlib>

namespace vel {

TLine::~TLine() {
    std::free(ZoomWidths);
    std::free(Positions);
}

TLine* TLine::Allocate(TPar* paragraph, int32_t startFormat) {
    TLine* line = TObjectPool<TLine>::Instance().Take();
    if (line) {
        line->FootnoteRef = nullptr;
        line->EndnoteRef = nullptr;
    } else {
        line = new TLine();
    }
    line->Paragraph = paragraph;
    line->BufferOffset = 0;
    line->FirstChar = 0;
    if (paragraph && !paragraph->Lines.empty()) {
        const TLine* last = paragraph->Lines.back();
        line->BufferOffset = last->BufferOffset + last->BufferLength;
        line->FirstChar = last->FirstChar + last->CharCount;
    }
    line->StartFormat = startFormat;
    line->Flags = lfFieldShading;
    line->FieldStamp = 0;
    line->ZoomKey = INT32_MIN;
    line->Box = nullptr;
    return line;
}

void TLine::Recycle(TLine* line) {
    if (line) TObjectPool<TLine>::Instance().Put(line);
}

bool TLine::EndsWithBreak() const {
    if (!Paragraph || CharCount <= 0) return false;
    int32_t last = FirstChar + CharCount - 1;
    if (last < 0 || last >= Paragraph->Companion.Size) return false;
    uint8_t c = Paragraph->Companion.Bytes()[last];
    return c == 6 || c == 7 || c == 8; // column, line or page break
}

} // namespace vel
