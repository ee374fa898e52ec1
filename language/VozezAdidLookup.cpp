#include "language/VozezAdidLookup.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdid.h"

#include <algorithm>
#include <optional>

namespace vel {

namespace {

TVozezAdidSource VozezAdidSourceOf(TSpellchecker& checker, int32_t language) {
    TVozezAdidSource source;
    source.Words = &checker.LearnedWords();
    source.TypedPhrases = &checker.TypedPhrases();
    source.English = (language & 0x3FF) == 0x09;
    source.IsCorrect = [&checker](const std::string& word) {
        return checker.CheckWord(word, true, nullptr) == srCorrect;
    };
    return source;
}

} // namespace

int32_t OtherEnglishLanguage(int32_t language) {
    if ((language & 0x3FF) != 0x09) return 0;
    return language == 1033 ? 2057 : 1033;
}

TVozezAdidCaretOffer FindVozezAdidCandidatesAtCaret(TSpellcheckManager& manager, TDoc& doc,
                                                    uint32_t editFlags, int32_t addedLength,
                                                    bool overwrite) {
    TVozezAdidCaretOffer offer;
    if (!(editFlags & EDIT_VOZEZADID) || overwrite || doc.HasSelection()) return offer;
    const TDocPosition caret = doc.Caret;
    const TPar* par = doc.GetParagraph(caret.Par);
    if (!par || caret.Offset <= 2) return offer;
    const int32_t language = doc.GetLanguageAt(*par, caret.Offset - 1);
    // Starting a checker takes tens of milliseconds: the idle step starts it, not a keystroke.
    TSpellchecker* checker = manager.GetSpellchecker(language, false);
    if (!checker || !checker->Started()) return offer;
    // The paragraph is read around the caret only: completion looks at the word typed and the
    // words just before it, so a keystroke costs the same in a paragraph of any length (in a
    // very long one, words further away do not add to the ranking).
    const int32_t from = std::max(0, caret.Offset - VozezAdidContextBefore);
    const int32_t to = std::min(par->CharCount(), caret.Offset + VozezAdidContextAfter);
    const std::u16string wide = doc.GetSpanTextW({{caret.Par, from, 0, 0}, to - from}, tmOneLine);
    TVozezAdidRequest request;
    request.Paragraph = checker->WideToLanguageText(wide);
    // Offsets of the one-byte text must be those of the paragraph.
    if (request.Paragraph.size() != wide.size()) return offer;
    request.Caret = caret.Offset - from;
    request.AddedLength = std::clamp(addedLength, 1, 20);
    request.MaxCount =
        (language & 0x3FF) == 0x0C ? VOZEZADID_MAX_COUNT_FRENCH : VOZEZADID_MAX_COUNT;
    request.LoaderRunning = checker->WordCacheLoading();
    request.IsSentenceStart = [&doc, &caret, from](int32_t offset) {
        return doc.IsSentenceStart({caret.Par, from + offset, 0, 0});
    };
    // The rest of the document counts through the counts kept in idle time; none yet, none.
    if (const TVozezAdidDocumentCounts* counts = manager.VozezAdidDocuments.Find(doc, *checker))
        request.ScoreInDocument = [counts, par](std::vector<TVozezAdidCandidate>& candidates) {
            counts->Score(candidates, par);
        };
    const int32_t primary = language & 0x3FF;
    request.Elisions = primary == 0x0C || primary == 0x10;
    const TVozezAdidSource source = VozezAdidSourceOf(*checker, language);
    // The other English list, when its checker has been started (in idle time) and its
    // cache is read; the same checker standing in for it adds nothing.
    std::optional<TVozezAdidSource> second;
    if (const int32_t other = OtherEnglishLanguage(language))
        if (TSpellchecker* english = manager.GetSpellchecker(other, false, false);
            english && english != checker && english->Started() && !english->WordCacheLoading())
            second = VozezAdidSourceOf(*english, other);
    const TVozezAdidResult result =
        FindVozezAdidCandidates(request, source, second ? &*second : nullptr);
    for (const TVozezAdidCandidate& candidate : result.Candidates)
        offer.Candidates.push_back(checker->LanguageTextToWide(candidate.Text));
    offer.Start = from + result.WordStart;
    offer.Length = result.WordLength;
    return offer;
}

} // namespace vel
