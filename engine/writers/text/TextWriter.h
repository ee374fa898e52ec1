#pragma once
// The plain-text writer: a range of a document as text in a code page (the document's own
// single-byte characters, ANSI, or those of another page), in UTF-16 (either byte order) or
// in UTF-8. Formatting, pictures and objects are lost; special characters become their
// plain-text stand-ins. Text is written as the document shows it: each run in its font's
// code page, the characters of the symbol faces as the Unicode characters they stand for,
// note reference marks with their numbers, and (in files) list labels as they read.
//
// A file save writes the text the way the document's file had it (TDocFileState): each line
// its own line end where the paragraph was read from the file (the file's most common one
// for paragraphs made since), a line break after the last line when the file ended with
// one, and the odd last byte of a UTF-16 file; so a text file opened and saved unchanged
// keeps its bytes. Clipboard text ends its lines with CR LF.

#include "engine/model/Formats.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vel {

class TSaveContext;
class TDoc;

// encoding: a TTextEncoding; codePage: the code page of ANSI text, 0 the program's own.
// 0 written, 2 failed.
uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding, uint32_t codePage = 0);

// The characters of the range (its paragraphs whole, list labels included) that a text file
// in the code page cannot hold, each once in the order they first come; at most `limit` of
// them (a surrogate pair counts as one).
std::u16string FindUnwritableCharacters(TDoc& doc, const TDocRange& range, uint32_t codePage,
                                        size_t limit);

} // namespace vel
