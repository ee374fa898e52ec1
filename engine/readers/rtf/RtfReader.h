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
// left open at the end of the input are closed, ordinary groups nested deeper than
// RTF_MAX_DEPTH are read as part of the group around them (their text kept, their formatting
// running on to that group's end), destinations that deep are skipped whole, and so are
// destinations (fields, lists, objects, ...) nested more than
// RTF_MAX_DESTINATION_DEPTH inside each other, which the reader reads by recursion: every
// input reads within a 512 KB stack. A note, header or footer, or text box opened where its
// story cannot hold one (a note inside a note) is text of the story it is in. What does
// stop the reader is reported with the offset where it stopped: a read error, memory, or a
// paragraph or table beyond what the model can hold.

#include "engine/readers/LoadState.h"
#include "engine/readers/rtf/RtfReadNotes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vel {

class TDoc;
class TLoadInput;

inline constexpr int32_t RTF_MAX_DEPTH = 4096;
// Real documents nest a few destinations (a field in a field, a picture in a shape); each
// level costs the reader well under a kilobyte of stack.
inline constexpr int32_t RTF_MAX_DESTINATION_DEPTH = 256;

TLoadError ReadRtf(TDocLoadState& state, TRtfReadNotes* notes = nullptr);

TLoadError LoadRtf(TDoc& document, TLoadInput& input, TRtfReadNotes* notes = nullptr);
TLoadError LoadRtfFromMemory(TDoc& document, std::string_view rtf, TRtfReadNotes* notes = nullptr);

// Lets the model read shape properties through this reader (TDocObjFormatParams::
// ParsePicProps); start-up calls it once.
void InstallRtfReader();

} // namespace vel
