#pragma once
// The RTF reader: reads RTF (and the deciphered text of the program's encrypted documents)
// straight into a document.
//
// ReadRtf is the reader proper; the loading door runs it inside a load with its own state.
// LoadRtf reads a whole input into a fresh hidden document for callers without a door
// (scratch documents, tests): it sets up a load state, runs the reader and puts the note,
// endnote and header/footer paragraphs in their stories.
//
// Damaged input never stops the reader short of its end: unknown words are ignored, groups
// left open at the end of the input are closed, groups nested deeper than RTF_MAX_DEPTH are
// skipped whole. What does stop it is reported with the offset where it stopped: a read
// error, memory, or a paragraph or table beyond what the model can hold.

#include "engine/readers/LoadState.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vel {

class TDoc;
class TLoadInput;

inline constexpr int32_t RTF_MAX_DEPTH = 4096;

// What the reader met besides its result.
struct TRtfReadNotes {
    bool Truncated = false;    // the input ended inside a group
    bool DepthLimited = false; // groups nested beyond RTF_MAX_DEPTH were skipped
};

TLoadError ReadRtf(TDocLoadState& state, TRtfReadNotes* notes = nullptr);

TLoadError LoadRtf(TDoc& document, TLoadInput& input, TRtfReadNotes* notes = nullptr);
TLoadError LoadRtfFromMemory(TDoc& document, std::string_view rtf, TRtfReadNotes* notes = nullptr);

// Lets the model read shape properties through this reader (TDocObjFormatParams::
// ParsePicProps); start-up calls it once.
void InstallRtfReader();

} // namespace vel
