#pragma once
// The plain-text writer: a range of a document as text in the document's single-byte
// characters (ANSI) or those of another code page, in UTF-16 (either byte order) or in
// UTF-8. Formatting, pictures and objects are lost; special characters become their
// plain-text stand-ins.
//
// A file save writes the text the way the document's file had it (TDocFileState): its line
// end, and a line break after the last line when the file ended with one; so a text file
// opened and saved unchanged keeps its bytes. Clipboard text ends its lines with CR LF.

#include <cstdint>

namespace vel {

class TSaveContext;

// encoding: a TTextEncoding; codePage: the code page of ANSI text, 0 the program's own.
// 0 written, 2 failed.
uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding, uint32_t codePage = 0);

} // namespace vel
