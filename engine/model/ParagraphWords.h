#pragma once
// The words of one paragraph as the caret commands see them (TDoc::GetWordAt and
// TDoc::FindNextWordStart), read through one view of the paragraph's text: for walks that ask
// for every word of a paragraph, such as counting them. The document must not change while
// it is in use.

#include "engine/model/Document.h"

#include <cstdint>
#include <memory>
#include <vector>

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

// The sentences of one paragraph as TDoc::GetSentenceRange finds them, for walks that ask for
// every sentence of a paragraph: a place's sentence start is decided once, and the words are
// read through one view of the paragraph's text. The document must not change while it is in
// use.
class TParagraphSentences {
public:
    TParagraphSentences(const TDoc& doc, int32_t paragraph);

    // The end offset of TDoc::GetSentenceRange at the offset of the paragraph.
    int32_t EndAt(int32_t offset) const;

private:
    const TDoc& doc_;
    int32_t paragraph_;
    TParagraphWords words_;
    mutable std::vector<int8_t> starts_; // per place: 1 a sentence start, 0 not, -1 not asked
};

// Per place of the paragraph (its characters and the place after the last): 0 where
// TDoc::GetUrlOrFilePathAt surely finds nothing, since a web address needs a '.' and a file
// path a '.', ':' or backslash among the characters it could span; 1 where it may find a link.
std::vector<uint8_t> LinkCandidates(const TDoc& doc, int32_t paragraph);

} // namespace vel
