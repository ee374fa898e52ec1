/*
 * Places an envelope on larger paper, builds a scratch document of envelopes, and prints a page
 * range of a document as a TPrintJob. MakeEnvelopeDocument lays out and paginates what it builds,
 * so its pages can go straight to PrintEnvelopePages, which turns the dialog's choices into the
 * job's and runs it.
 */
#include "output/EnvelopePrint.h"

#include "engine/model/Document.h"
#include "engine/ops/Envelope.h"

#include <algorithm>

namespace vel {

TFeedOffset EnvelopeFeedOffset(uint8_t feedMethod, bool faceUp, int32_t paperWidth,
                               int32_t paperHeight, int32_t width, int32_t height) {
    // When just one side of the paper is larger, the switch still runs and the other side's spare
    // room counts as 0: an envelope 1000 x 500 on paper 900 x 800 gives dx 0 and dy 300, so method
    // 4 returns {0, 150}.
    if (paperWidth <= width && paperHeight <= height) return {};
    const int32_t dx = std::max(0, paperWidth - width), dy = std::max(0, paperHeight - height);
    switch (feedMethod) {
    case 1:
        return {dx / 2, 0};
    case 2:
        return {dx, 0};
    case 3:
        return {0, faceUp ? dy : 0};
    case 4:
        return {0, dy / 2};
    case 5:
        return {0, faceUp ? 0 : dy};
    default:
        return {};
    }
}

bool EnvelopeFeedsLandscape(uint8_t feedMethod) {
    return feedMethod >= 3;
}

std::unique_ptr<TDoc> MakeEnvelopeDocument(const std::vector<std::string>& addresses,
                                           const std::string& returnAddress) {
    auto doc = std::make_unique<TDoc>(true);
    doc->InitAsNewDocument();
    InsertEnvelopes(*doc, addresses, returnAddress, true);
    doc->RelayoutAll();
    doc->PaginateAll();
    return doc;
}

TPrintOutcome PrintEnvelopePages(TDoc& doc, int32_t first, int32_t last,
                                 const TEnvelopePrintChoices& choices, const TPrintTarget& target,
                                 TPrintHost& host) {
    TPrintChoices job;
    // Every page is named: "all pages" would leave the envelopes out.
    job.Ranges = {{first, last}};
    job.Copies = std::clamp(choices.Copies, 1, MaxCopies);
    job.Collate = choices.Collate;
    job.EnvelopeFeed = std::min<int32_t>(choices.FeedMethod, 5);
    job.EnvelopeFaceUp = choices.FaceUp;
    TPrintTarget named = target;
    if (named.Title.empty()) named.Title = "Velmoran - Envelopes";
    TPrintJob printing(doc, job, named, host);
    return printing.Run();
}

} // namespace vel
