// Arithmetic read from a document: any text, as UTF-16 code units, evaluates or gives a
// message, within the nesting and length bounds, and a result is always a finite number.

#include "engine/ops/Calculator.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 8192; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    // Bytes as Latin-1 too: the common case of typed ASCII arithmetic.
    std::u16string latin(data, data + std::min<size_t>(size, 8192));
    for (const std::u16string* input : {&text, &latin}) {
        vel::TCalcState state;
        long double value = 0;
        if (vel::TryEvaluateExpression(*input, value, state)) {
            if (!std::isfinite(value)) __builtin_trap();
            vel::FormatCalculationResult(value, state);
        } else if (state.Error.empty() || state.ErrorPos < 0 ||
                   state.ErrorPos + state.ErrorLength > static_cast<int32_t>(input->size())) {
            __builtin_trap();
        }
    }
    return 0;
}
