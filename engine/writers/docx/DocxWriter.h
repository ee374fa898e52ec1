#pragma once
// The DOCX writer: a range of a document as an Office Open XML WordprocessingML package.
//
// Every part is built as an XML tree in memory and the package is zipped in memory too; its
// bytes then go out through the save's own output, so a file save replaces the document's
// file only when the whole package was made (the door's temporary file and rename), and a
// failure leaves the old file as it was.

#include <cstdint>

namespace vel {

class TSaveContext;

// 0 written, 2 failed (memory, a picture that cannot be read, a write the user cancelled).
uint8_t WriteDocx(TSaveContext& ctx);

} // namespace vel
