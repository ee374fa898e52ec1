#pragma once
// Shared by the evaluation and the update of fields: what one update run computes once.

#include "engine/ops/FieldUpdate.h"

namespace vel {

struct TFieldRun {
    bool Counted = false; // the word and character counts below are computed
    int32_t Words = 0;
    int32_t Chars = 0;
};

// Words and characters (with spaces) of the main text, counted by the document statistics in
// a light mode: words-only for a field evaluated in the text, flRefreshingCountFields for the
// counts cached for headers and footers.
void CountMainTextWords(TDoc& doc, uint8_t lightMode, int32_t& words, int32_t& chars);
bool EvaluateFieldInRun(TDoc& doc, TField& field, TFieldValue& out, TFieldRun& run);

} // namespace vel
