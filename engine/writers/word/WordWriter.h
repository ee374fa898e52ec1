#pragma once
// The Word 97-2003 writer: a range of a document as a compound file with the streams
// "WordDocument" (FIB, text, property pages, section properties), "1Table" (style sheet,
// fonts, piece table, bin tables, section table, document properties) and the summary
// information. The file is built in memory and handed to the save's atomic write, so a
// failed save never touches the file it would replace.

#include <cstdint>

namespace vel {

class TSaveContext;

// 0 when the document was written, 2 when a step failed (nothing of the file is kept then).
uint8_t WriteWordDoc(TSaveContext& ctx);

} // namespace vel
