#pragma once
// Printing envelopes: the envelopes of the dialog are made in a scratch document, which the
// print job prints page by page (each envelope's page size is the job's media, so nothing is
// added to the system's printers); envelopes already in a document are printed from it. The
// live document's zoom and layout are the print job's to keep: it restores them.

#include "output/PrintJob.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// Where the envelope lands on a sheet larger than itself (device pixels; the paper's physical
// size and the envelope's), by feed method 0-5: 0 left, 1 centred, 2 right along the top;
// 3 at the bottom (face up) or top, 4 centred down the left edge, 5 at the bottom (face down)
// or top. No offset when the paper is not larger than the envelope.
struct TFeedOffset {
    int32_t X = 0, Y = 0;
    bool operator==(const TFeedOffset&) const = default;
};
TFeedOffset EnvelopeFeedOffset(uint8_t feedMethod, bool faceUp, int32_t paperWidth,
                               int32_t paperHeight, int32_t width, int32_t height);
// Methods 3-5 feed the envelope lying (landscape); 0-2 upright (portrait).
bool EnvelopeFeedsLandscape(uint8_t feedMethod);

// A new unshown document holding one envelope per address, laid out.
std::unique_ptr<TDoc> MakeEnvelopeDocument(const std::vector<std::string>& addresses,
                                           const std::string& returnAddress);

struct TEnvelopePrintChoices {
    int32_t Copies = 1;
    bool Collate = true;
    uint8_t FeedMethod = 0; // how the printer takes envelopes (see EnvelopeFeedOffset)
    bool FaceUp = false;
};

// Prints pages first..last (0-based) of the document: collated, every copy of the whole run;
// else each page as many times in a row. A printer gets each envelope on the paper nearest its
// size, fed as the choices say; a PDF file keeps each envelope's own size.
TPrintOutcome PrintEnvelopePages(TDoc& doc, int32_t first, int32_t last,
                                 const TEnvelopePrintChoices& choices, const TPrintTarget& target,
                                 TPrintHost& host);

} // namespace vel
