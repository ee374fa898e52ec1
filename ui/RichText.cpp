#include "ui/RichText.h"

#include "core/CharTables.h"

#include <algorithm>

namespace vel {

bool ApplyRichCode(char code, TRichStyle& style, const TRichStyle& defaultStyle) {
    switch (code) {
    case 'd':
        style = defaultStyle;
        break;
    case 'b':
        style.Bold ^= 1;
        break;
    case 'i':
        style.Italic ^= 1;
        break;
    case 'u':
        style.Underline ^= 1;
        break;
    case 's':
        style.Strike ^= 1;
        break;
    case 'A':
        style.ColorIndex = 5;
        break;
    case 'R':
        style.ColorIndex = 6;
        break;
    case 'B':
        style.ColorIndex = 7;
        break;
    case 'G':
        style.ColorIndex = 8;
        break;
    case 'C':
        style.ColorIndex = 9;
        break;
    case 'F':
        style.ColorIndex = 10;
        break;
    case 'p':
        return true;
    default:
        break;
    }
    return false;
}

uint32_t RichStyleColor(int32_t colorIndex, uint32_t textColor) {
    switch (colorIndex) {
    case 6:
        return 0x0000FF; // red
    case 7:
        return 0xFF0000; // blue
    case 8:
        return 0x008000; // green
    case 9:
        return 0xED9564; // cornflower blue
    case 10:
        return 0xFF00FF; // fuchsia
    default:
        return textColor;
    }
}

namespace {

// Lays out one line from `start`; the current style runs on from line to line.
class TLineLayout {
public:
    TLineLayout(std::string_view text, int32_t available, const TRichStyle& defaultStyle,
                TRichStyle& style, const TRichMeasure& measure)
        : text_(text), available_(available), default_(defaultStyle), style_(style),
          measure_(measure) {}

    TMessageLine Layout(int32_t start) {
        line_ = {style_, start, 0};
        x_ = placed_ = pending_ = 0;
        size_t i = static_cast<size_t>(start);
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '^') {
                if (pending_ > 0 && !Flush()) return line_;
                const char code = i + 1 < text_.size() ? text_[i + 1] : '\0';
                // A lone "^" at the very end counts as a pair of its own and ends the text.
                line_.Length += std::min<int32_t>(2, static_cast<int32_t>(text_.size() - i));
                if (ApplyRichCode(code, style_, default_)) return line_;
                i += 2;
            } else if (c == ' ') {
                ++pending_;
                Flush(); // a space that does not fit stays pending and joins the next run
                ++i;
            } else if (i + 1 < text_.size() && text_[i + 1] == ' ') {
                pending_ += 2; // the word's last character and its space
                if (!Flush()) return line_;
                i += 2;
            } else {
                ++pending_;
                ++i;
            }
        }
        if (pending_ > 0) Flush();
        return line_;
    }

private:
    // Places the pending run; false when it starts the next line instead, or when it did not
    // fit (then it is placed, and the line ends unless a paragraph break follows).
    bool Flush() {
        const size_t at = static_cast<size_t>(line_.Start + line_.Length);
        const std::string_view run = text_.substr(at, static_cast<size_t>(pending_));
        const int32_t width = measure_(run, style_);
        const bool lone = pending_ == 1 || (pending_ == 2 && run[1] == ' ');
        const bool noBreak = lone && WordDelimiters[static_cast<unsigned char>(run[0])] != 0;
        const bool fits = x_ + width <= available_;
        if (!fits && placed_ > 0 && !noBreak) return false;
        x_ += width;
        placed_ += pending_;
        line_.Length += pending_;
        pending_ = 0;
        if (fits) return true;
        const size_t next = at + run.size();
        return text_.substr(next, 2) == "^p";
    }

    std::string_view text_;
    int32_t available_;
    const TRichStyle& default_;
    TRichStyle& style_;
    const TRichMeasure& measure_;
    TMessageLine line_;
    int32_t x_ = 0, placed_ = 0, pending_ = 0;
};

} // namespace

std::vector<TMessageLine> LayoutRichText(std::string_view text, int32_t available,
                                         const TRichStyle& defaultStyle,
                                         const TRichMeasure& measure) {
    std::vector<TMessageLine> lines;
    TRichStyle style = defaultStyle;
    TLineLayout layout(text, available, defaultStyle, style, measure);
    size_t pos = 0;
    while (pos < text.size()) {
        lines.push_back(layout.Layout(static_cast<int32_t>(pos)));
        if (lines.back().Length <= 0) break; // cannot happen: every line takes a byte
        pos += static_cast<size_t>(lines.back().Length);
    }
    return lines;
}

std::vector<TRichRun> RichLineRuns(std::string_view text, const TMessageLine& line,
                                   const TRichStyle& defaultStyle) {
    std::vector<TRichRun> runs;
    const size_t end = std::min(text.size(), static_cast<size_t>(line.Start + line.Length));
    TRichStyle style = line.StartStyle;
    size_t runStart = static_cast<size_t>(line.Start);
    auto close = [&](size_t at) {
        if (at > runStart) runs.push_back({text.substr(runStart, at - runStart), style});
    };
    for (size_t i = runStart; i < end;) {
        if (text[i] != '^') {
            ++i;
            continue;
        }
        close(i);
        if (i + 1 < end) ApplyRichCode(text[i + 1], style, defaultStyle);
        i += 2;
        runStart = i;
    }
    close(end);
    return runs;
}

} // namespace vel
