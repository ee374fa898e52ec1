// Appending RTF to a document.

#include "engine/readers/rtf/RtfAppend.h"

#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/rtf/RtfReader.h"

#include <vector>

namespace vel {

TLoadError AppendRtfFromMemory(TDoc& document, std::string_view rtf) {
    // The stories after the main text step aside while the reader appends to the main text.
    std::vector<TPar*> stories[3];
    int32_t storyTotal = 0;
    for (int s = 1; s < 4; ++s)
        storyTotal += document.StoryCounts[s];
    const auto mainEnd = document.Paragraphs.end() - storyTotal;
    for (int s = 0, at = 0; s < 3; ++s) {
        auto from = mainEnd + at;
        stories[s].assign(from, from + document.StoryCounts[s + 1]);
        at += document.StoryCounts[s + 1];
    }
    document.Paragraphs.erase(mainEnd, document.Paragraphs.end());

    TMemoryLoadInput input(rtf);
    TDocLoadState state(document, input);
    document.PushFlagOn(flLoading);
    const TLoadError result = ReadRtf(state);
    document.PopFlag();
    for (int s = 0; s < 3; ++s)
        state.StoryPars[s].insert(state.StoryPars[s].begin(), stories[s].begin(), stories[s].end());
    state.AppendStoryParagraphs();
    return result;
}

} // namespace vel
