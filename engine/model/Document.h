#pragma once
// TDoc: the document object. It owns the paragraphs of all stories in one list, the
// sections, the fields and the lists, and answers the text queries the model needs: the
// character format at an offset, words, sentences, web addresses and file paths.

#include "engine/model/Formats.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TPar;
class TSection;
class TField;
class TAutoList;

// A position followed by a length inside one paragraph.
struct TSpan {
    TDocPosition Position;
    int32_t Length = 0;
};

class TDoc {
public:
    TDoc();
    ~TDoc();
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    int32_t ParagraphCount() const { return static_cast<int32_t>(Paragraphs.size()); }
    TPar* GetParagraph(int32_t index) const;
    // A new empty paragraph from the pool, placed at the index (the end when out of range).
    TPar* InsertParagraph(int32_t index);
    void DeleteParagraph(int32_t index);

    // The section a paragraph belongs to: the one whose break ends the paragraph or a
    // later one; the last section when no break follows.
    TSection* GetSectionOf(int32_t paragraphIndex) const;

    // The format of the character before the offset (of character 0 at offset 0).
    void GetParagraphCharFormat(const TPar& paragraph, int32_t offset, TCharFormat& out) const;

    // Text navigation inside a paragraph.
    int32_t FindPrevWordStart(const TPar& paragraph, int32_t offset) const;
    int32_t FindNextWordStart(const TPar& paragraph, int32_t offset) const;
    TSpan GetWordAt(const TDocPosition& position) const;
    TSpan GetUrlAt(const TDocPosition& position) const;
    TSpan GetFilePathAt(const TDocPosition& position) const;
    TSpan GetUrlOrFilePathAt(const TDocPosition& position) const;
    bool IsEnumeratorAt(const TSpan& span) const;
    bool IsSentenceStart(const TDocPosition& position) const;
    void GetSentenceRange(const TDocPosition& position, TDocRange& out) const;
    // The companion bytes of a span as ANSI text (special characters as text or dropped).
    std::string GetSpanTextAnsi(const TSpan& span) const;

    // The spelling checker's base form of the word, or the word when no checker serves the
    // language; empty for an empty word.
    std::string GetWordKey(std::string_view word, int32_t language) const;

    // Twips to unzoomed screen pixels at the layout's fixed 96 dots per inch, half up.
    static int32_t TwipsToScreenPixels(int32_t twips);

    std::vector<TPar*> Paragraphs;                   // owned: given back to the pool
    std::vector<std::unique_ptr<TSection>> Sections; // never empty
    std::vector<std::unique_ptr<TField>> Fields;
    std::vector<std::unique_ptr<TAutoList>> Lists;
    int32_t ViewMode = 0; // 1 and 2 are the draft views
};

// A web or e-mail address by its look: non-empty, dots as in an address, and a scheme or
// "www" at its start, an "@", or a known domain ending.
bool LooksLikeUrl(std::string_view text);
// A drive ("X:") or network ("\\server\share") path.
bool LooksLikeFilePath(std::string_view text);

} // namespace vel
