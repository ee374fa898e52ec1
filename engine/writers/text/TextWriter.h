#pragma once
// The plain-text writer: a range of a document as text in the document's single-byte
// characters (ANSI), in UTF-16 (low byte first) or in UTF-8. Formatting, pictures and
// objects are lost; special characters become their plain-text stand-ins.

#include <cstdint>

namespace vel {

class TSaveContext;

// encoding: a TTextEncoding. 0 written, 2 failed.
uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding);

} // namespace vel
