#pragma once
// The writing target's settings: how much text the writer wants to add to a document, in
// characters without spaces (unit 0), characters with spaces (1) or words (2). The amount
// present when the target is set is its baseline.

#include <cstdint>

namespace vel {

class TDoc;
struct TOptions;

inline constexpr int32_t MinWritingTarget = 10;
inline constexpr int32_t MaxWritingTarget = 1000000;

// What the dialog shows on opening: the document's own target, or the remembered defaults.
struct TWritingTargetChoice {
    bool Set = false;
    int32_t Amount = 0;
    int32_t Unit = 0;
};

TWritingTargetChoice CurrentWritingTarget(const TDoc& doc, const TOptions& options);

// The amount of the unit in the document's main text, counted in the light words-only mode
// (nothing is paginated) and whatever is selected.
int32_t CountWritingTargetUnit(TDoc& doc, int32_t unit);

// Applies the choice. A new target or another unit clears the progress and takes a new
// baseline; a changed amount alone keeps both. A set target also becomes the remembered
// default and asks for a full recount; an unset one clears the target.
void ApplyWritingTarget(TDoc& doc, const TWritingTargetChoice& choice, TOptions& options);

// A click on the status bar's section: a reached target is cleared first.
void ClearReachedWritingTarget(TDoc& doc);

} // namespace vel
