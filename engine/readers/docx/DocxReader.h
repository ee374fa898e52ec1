#pragma once
// The DOCX reader: reads a WordprocessingML package (also its template and macro-enabled
// kinds, whose macros are never read) straight into a document.
//
// The package is read from memory: the load's input is taken whole, listed by the ZIP
// reader (whose size, ratio and name checks refuse hostile archives) and each part is
// parsed when it is needed. Targets of relationships are resolved inside the package; a
// target that climbs out of it, is absolute or is an address, or is marked external, is
// never read: an external picture becomes an INCLUDEPICTURE field that the fix-ups after
// loading may resolve.
//
// Damaged input: a missing part reads as empty; a damaged picture or optional part is left
// out. Elements nested deeper than the XML depth limit are skipped by the parser, which
// also bounds the reader's recursion. Work is bounded too: every part read (a header shared
// by many sections is read for each) counts against a budget that grows with the package's
// unpacked size; past it reading stops and what was read is kept (the result says so).
// A package whose parts unpack to more than a load may hold (kMaxPackageBytes and its kin
// in LoadState.h) is refused, before the part that passes a limit is parsed.

#include "engine/readers/LoadState.h"

#include <cstdint>
#include <string_view>

namespace vel {

class TUnpackedZip;

// Complex fields nest at most this deep; deeper ones are read as their result text.
inline constexpr int32_t DOCX_MAX_FIELD_DEPTH = 16;
// Documents embedded in documents ("w:altChunk") are read this many levels deep.
inline constexpr int32_t DOCX_MAX_CHUNK_DEPTH = 4;

struct TDocxResult {
    bool Read = false;    // false: no usable main document, or reading failed
    bool Partial = false; // the work budget ran out: the document holds what was read
    TLoadStatus Status = TLoadStatus::Ok;
};

// The package is the one format detection already read from the same file, or nullptr:
// the reader then reads it from the state's input.
TDocxResult ReadDocx(TDocLoadState& state, TUnpackedZip* package = nullptr);

inline constexpr std::string_view MsgPartlyOpened =
    "Document \"%s\" repeats its parts more often than it can be read in reasonable time: only "
    "its first part was opened.";

} // namespace vel
