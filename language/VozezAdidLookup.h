#pragma once
// Word completion at a document's caret: the caret's paragraph around the caret read in the
// language's text, the rest of the document through the counts kept in idle time, the checker
// of the language at the caret as the source.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TSpellcheckManager;

inline constexpr uint32_t EDIT_VOZEZADID = 0x1000;

// Characters of the caret's paragraph read before and after the caret.
inline constexpr int32_t VozezAdidContextBefore = 1024;
inline constexpr int32_t VozezAdidContextAfter = 256;

struct TVozezAdidCaretOffer {
    std::vector<std::u16string> Candidates; // best first
    int32_t Start = 0, Length = 0;          // the typed text of the caret's paragraph
};

// The English whose checker adds its list to completion in an English text (UK for US, US
// for every other English); 0 for other languages.
int32_t OtherEnglishLanguage(int32_t language);

// Nothing when completion is off in the edit options, with a selection, in overwrite mode, or
// without a checker for the language at the caret.
TVozezAdidCaretOffer FindVozezAdidCandidatesAtCaret(TSpellcheckManager& manager, TDoc& doc,
                                                    uint32_t editFlags, int32_t addedLength,
                                                    bool overwrite);

} // namespace vel
