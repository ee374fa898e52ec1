#pragma once
// What the RTF reader met besides its result, kept by the reader's state (RtfReaderImpl.h)
// and handed to the callers of ReadRtf (RtfReader.h).

namespace vel {

// What the reader met besides its result.
struct TRtfReadNotes {
    bool Truncated = false;    // the input ended inside a group
    bool DepthLimited = false; // groups nested beyond a depth bound were skipped
};

} // namespace vel
