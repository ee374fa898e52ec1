// Creating a shared font with its width table, and measuring text with the width tables
// (characters per second), the two font costs line layout pays.

#include "ui/FontManager.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

vel::TFontManager& Manager() {
    static vel::TFontManager manager;
    return manager;
}

void BM_CreateSharedFont(benchmark::State& state) {
    vel::TFormatWords format{};
    format[0] = Manager().TimesNewRomanIndex();
    format[18] = 100;
    int32_t height = 1;
    for (auto _ : state) {
        // A new height each time: the cache never answers, a font is made and measured.
        format[2] = (height / 1000) & 1;
        vel::TSharedFont* font =
            Manager().SelectSharedFont(format, -(height % 1000 + 1), nullptr, false, true);
        benchmark::DoNotOptimize(font->Widths[65]);
        ++height;
    }
}
BENCHMARK(BM_CreateSharedFont);

void BM_MeasureTextWithWidthTables(benchmark::State& state) {
    vel::TFormatWords format{};
    format[0] = Manager().ArialIndex();
    format[18] = 100;
    const vel::TSharedFont* font = Manager().SelectSharedFont(format, -128, nullptr, false, true);
    std::string text;
    const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
    while (text.size() < (1 << 20))
        text += sentence;
    text.resize(1 << 20);
    for (auto _ : state) {
        // Line layout measures run by run; 64-byte runs stand for words and short spans.
        int64_t total = 0;
        for (size_t at = 0; at < text.size(); at += 64)
            total += font->TextWidth(std::string_view(text).substr(at, 64));
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel("items = characters");
}
BENCHMARK(BM_MeasureTextWithWidthTables);

} // namespace
