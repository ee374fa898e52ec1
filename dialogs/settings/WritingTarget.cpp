/*
 * Keeps a document's writing target in step with the remembered defaults in the options.
 * CurrentWritingTarget supplies the choice to show and ApplyWritingTarget stores it, counting the
 * text already present as the baseline.
 */
#include "dialogs/settings/WritingTarget.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/DocumentStatistics.h"

#include <algorithm>
#include <climits>

namespace vel {

TWritingTargetChoice CurrentWritingTarget(const TDoc& doc, const TOptions& options) {
    const TDocSettings& settings = doc.Settings;
    if (settings.WritingTarget > 0)
        return {true, settings.WritingTarget, std::clamp(settings.WritingTargetUnit, 0, 2)};
    int32_t amount = options.Internal.WritingTarget;
    // A remembered amount outside 10 to 1000000, such as 5, shows as 1000.
    if (amount < MinWritingTarget || amount > MaxWritingTarget) amount = 1000;
    return {false, amount, std::min<int32_t>(options.Internal.WritingTargetType, 2)};
}

int32_t CountWritingTargetUnit(TDoc& doc, int32_t unit) {
    const TDocStatistics counts = CountMainText(doc, flWordsOnlyStatistics);
    switch (unit) {
    case 0: return counts.CharsWithoutSpaces;
    case 1: return counts.CharsWithSpaces;
    default: return counts.Words;
    }
}

void ApplyWritingTarget(TDoc& doc, const TWritingTargetChoice& choice, TOptions& options) {
    TDocSettings& settings = doc.Settings;
    if (!choice.Set) {
        // Zero means no target; the progress can stay, since the next set choice clears it below.
        settings.WritingTarget = 0;
        doc.WritingTargetReached = false;
        return;
    }
    const int32_t unit = std::clamp(choice.Unit, 0, 2);
    // Must compare before the new values are stored: from 500 to 800 words the baseline stays,
    // from words to characters it is counted anew.
    if (settings.WritingTarget <= 0 || settings.WritingTargetUnit != unit) {
        doc.WritingTargetProgress = 0;
        doc.WritingTargetReached = false;
        settings.WritingTargetBase = CountWritingTargetUnit(doc, unit);
    }
    settings.WritingTarget = choice.Amount;
    settings.WritingTargetUnit = unit;
    options.Internal.WritingTarget = choice.Amount;
    options.Internal.WritingTargetType = static_cast<uint8_t>(unit);
    doc.IdleCountPosition = INT32_MAX;
}

void ClearReachedWritingTarget(TDoc& doc) {
    if (!doc.WritingTargetReached) return;
    doc.Settings.WritingTarget = 0;
    doc.WritingTargetReached = false;
    doc.WritingTargetProgress = 0;
}

} // namespace vel
