#pragma once
// Word completion's work in idle time, so that a keystroke never waits: the checker of the
// language at the active document's caret (in English also the other English one) is started
// here (a keystroke only uses a started one), the counts queued while a checker's cache was
// loading go into their checkers, and the document's word counts that rank the candidates are
// brought up to date a slice at a time.

#include <chrono>
#include <cstdint>
#include <vector>

namespace vel {

class TDoc;
class TSpellcheckManager;

// How long one idle step may read the document.
inline constexpr std::chrono::microseconds VozezAdidIdleBudget{3000};

// One step for the active document (nullptr: none); closed documents' counts are dropped.
// True when more work is waiting for the next step.
bool StepVozezAdidIdle(TSpellcheckManager& manager, TDoc* active, const std::vector<TDoc*>& open,
                       uint32_t editFlags, std::chrono::microseconds budget = VozezAdidIdleBudget);

} // namespace vel
