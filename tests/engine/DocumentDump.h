#pragma once
// A text dump of a document for tests: what the readers build and what undo must restore.
//
// The dump is deterministic: objects that records and format words refer to by handle are
// written by their place in the document's lists (field #2, row #0, list #1, object #3),
// fonts by name and character set, tab tables by their stops, colours as RRGGBB. Format
// words are written only where they differ from the engine's defaults (paragraphs, list
// levels) or where they are set (styles).
//
//   paragraph 3 story 0 {li=720 fi=-360 list=#0 lvl=0}
//     "Item " <b=1> "one" <b=0> [par]
//
// Text bytes are written as they are when printable ASCII, else as \xNN; records as
// <attribute=value> for codes 0 to 22 and [name] for characters and marks.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TDoc;
class TPar;

namespace test {

enum TDumpPart : uint32_t {
    dpParagraphs = 0x01,
    dpSections = 0x02,
    dpRows = 0x04,
    dpFields = 0x08,
    dpObjects = 0x10,
    dpLists = 0x20,
    dpStyles = 0x40,
    dpDocument = 0x80, // settings and properties
    dpAll = 0xFF,
};

std::string DumpDocument(const TDoc& doc, uint32_t parts = dpAll);
// One paragraph's run: text, attribute records and marks, as in the document dump.
std::string DumpRunBuffer(const TDoc& doc, const TPar& paragraph);
// The plain text of the main story, one line per paragraph, specials as in the dump.
std::string DumpText(const TDoc& doc);
// The same text as the characters it shows: text bytes through their font's code page,
// wide characters as they are, specials as in the dump.
std::u16string DumpWideText(const TDoc& doc);
// Empty when every paragraph's run buffer is valid (records whole, handles naming the
// document's objects, one paragraph end at the end; only the main story's last paragraph
// may be open) and its companion buffer matches it; else what is wrong, and where.
std::string CheckRunBuffers(const TDoc& doc);
// A text of bytes (a name) quoted as the dump quotes it.
std::string QuotedText(std::string_view text);

// Sorts the attribute records of each run of zero-width records by word; marks keep their
// places (they stand before the attributes in the normal form).
void CanonicalizeParagraph(TPar& p);
// The document dump of every paragraph in its canonical form, for a document read from RTF
// and read again after being saved as RTF: what only says how a file numbered its lists and
// styles is left out (the writer numbers them anew), and so are the levels a single-level
// list does not use, the texts the older paragraph numbering leaves for the loading door,
// the mark the writer gives a section written whole, a horizontal line's goal size (layout
// sets it from the line's properties), the file name, and the clip flag and table selection
// kind that only clips and clipboard copies carry.
std::string RoundTripDump(TDoc& doc);

} // namespace test
} // namespace vel
