#pragma once
// The words of one paragraph as the caret commands see them (TDoc::GetWordAt and
// TDoc::FindNextWordStart), read through one view of the paragraph's text: for walks that ask
// for every word of a paragraph, such as counting them. The document must not change while
// it is in use.

#include "engine/model/Document.h"

#include <cstdint>
#include <memory>

namespace vel {

class TParagraphWords {
public:
    TParagraphWords(const TDoc& doc, int32_t paragraph);
    ~TParagraphWords();
    TParagraphWords(const TParagraphWords&) = delete;
    TParagraphWords& operator=(const TParagraphWords&) = delete;

    // As TDoc::GetWordAt at the offset of the paragraph.
    TSpan WordAt(int32_t offset) const;
    // As TDoc::FindNextWordStart from the offset of the paragraph.
    TDocPosition NextWordStart(int32_t offset) const;

private:
    struct TText;
    const TDoc& doc_;
    int32_t paragraph_;
    bool urls_;
    std::unique_ptr<TText> text_;
};

} // namespace vel
