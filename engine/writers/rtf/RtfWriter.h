#pragma once
// The RTF writer: a range of a document as RTF, for the RTF format and its kin (documents read
// from ODT or Write are saved as RTF), for the encrypted format (the same RTF inside the
// cipher container) and for every copy through memory (clipboard, clips, templates, settings).

#include <cstdint>

namespace vel {

class TSaveContext;

// 0 written, 2 failed (a write the user cancelled, memory).
uint8_t WriteRtf(TSaveContext& ctx);

} // namespace vel
