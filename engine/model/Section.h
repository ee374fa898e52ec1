#pragma once
// TSection: one section of a document. The section break record (code 25) that ends the
// section's last paragraph refers to it by handle; the document owns it.

#include "engine/model/ObjectHandles.h"

#include <cstdint>

namespace vel {

// Number formats: 0 decimal, 1 upper-case roman, 2 lower-case roman, 3 upper-case letters,
// 4 lower-case letters, 9 symbols.
struct TNoteSettings {
    int32_t Position = 1; // 0 end of section, 1 bottom of page, 2 beneath text, 3 end of doc
    int32_t NumberFormat = 0;
    int32_t StartNumber = 1;
    int32_t Restart = 0; // 0 continuous, 1 each section, 2 each page
};

class TSection : public THandled<TSection> {
public:
    TSection() { Endnotes = {3, 2, 1, 0}; }

    // 0 continuous, 1 new page, 2 even page, 3 odd page: the break that ends this section.
    int32_t BreakType = 1;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
};

} // namespace vel
