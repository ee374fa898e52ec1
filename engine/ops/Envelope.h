#pragma once
// Envelopes in a document: an envelope is a section of its own with the envelope's page size,
// no margins, empty headers and footers of its own, the return address in the style
// "Envelope Return" and the delivery address in "Envelope Address". Sizes and positions come
// from the envelope options; the two styles from the stored envelope style template.

#include "engine/model/OpParams.h"

#include "engine/model/Formats.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

inline constexpr int32_t EnvelopeAddressStyleId = 36;
inline constexpr int32_t EnvelopeReturnStyleId = 37;

// The template the styles come from when the stored one is empty or lacks either style.
extern const char* const DefaultEnvelopeStylesRtf;

// Adds one envelope section at the caret (the delivery address, the return address or none
// when empty; texts are UTF-8 with lines joined by CR LF). forPrinting: the document is a
// scratch one made to print or preview, so its empty first paragraph takes the envelope
// even when it is the only section. One undoable operation.
TPerformResult InsertEnvelope(TDoc& doc, std::string_view address, std::string_view returnAddress,
                              bool forPrinting);

// One envelope per address, in order, at the end of the main text; the envelopes after the
// first are joined to it, so that one undo takes them all back.
TPerformResult InsertEnvelopes(TDoc& doc, const std::vector<std::string>& addresses,
                               std::string_view returnAddress, bool forPrinting);

// Edits the character format of an envelope style (36 or 37) in the stored template (the
// program's own when none is stored). When edit returns true the template is written back
// as RTF into the "AddrFont" option; false leaves the option exactly as it was.
bool EditEnvelopeStyleFont(int32_t styleId, const std::function<bool(TCharFormat& format)>& edit);

// The command of the operation: p0 the address, p1 the return address (std::u16string), p2
// the flag (uint8_t).
void InsertEnvelopeCommand(TDoc& doc, const TOpParams& params);

// An address block's text: trailing line ends go while it is at least three characters long;
// a return address keeps (or gets) exactly one.
std::u16string EnvelopeBlockText(std::u16string text, bool returnAddress);

} // namespace vel
