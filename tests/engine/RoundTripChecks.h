#pragma once
// The round trips the fuzz targets run, shared with the tests that replay their inputs: a
// document read from RTF, saved by a writer and read again (and, for the writers of other
// formats, saved and read once more) must hold what it held. Each check gives back an empty
// text when the document came back as it was, and otherwise what differs; input the RTF
// reader refuses gives back no fault.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel::fuzz {

// Saved as RTF and read again: RTF holds all of the model, so nothing may change.
std::string RtfRoundTripFault(std::string_view rtf);

// Saved as DOCX or Word 97-2003 (dfDOCX, dfDOC), read, saved and read again: every read keeps
// the text and the content of the first, and the second read its formats where the format
// holds them (styles, paragraph and character formats, rows).
std::string WriterRoundTripFault(std::string_view rtf, int32_t format);

} // namespace vel::fuzz
