/*
 * Breaks hypertext markup into lines for a box of a given width and answers where its links and
 * drawable pieces lie. Build must run first: it copies the text, measures it line by line, with
 * the text state carried from one line into the next, and then finds the links in a separate pass.
 * The lines keep the state at their start and one width for each byte; the other methods work from
 * that. Pieces replays a line's bytes from its starting state, so it and MeasureLine must treat
 * the control bytes alike.
 */
#include "panels/HyperText.h"

#include "panels/HyperMarkup.h"
#include "ui/WindowMetrics.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace vel {

namespace {

int32_t ScaleToScreen(int32_t pixels, int32_t pixelsPerInch) {
    // Adding 48 rounds to the nearest pixel: 9 pixels at 144 per inch give 1344 / 96 = 14. The
    // product is formed in 64 bits so that it cannot overflow.
    return static_cast<int32_t>((static_cast<int64_t>(pixels) * pixelsPerInch + 48) / 96);
}

// A decimal number as writers put it into markup, perhaps negative; what is not a digit
// ends it, and it saturates rather than wraps.
int64_t MarkupNumber(std::string_view digits) {
    size_t i = 0;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) i = 1;
    // The limit is applied after each digit, so the next multiplication by ten stays far inside 64
    // bits however many digits follow. Text such as 12a gives 12, and an empty one gives 0.
    int64_t value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (digits[i] - '0'), int64_t{1} << 40);
    return negative ? -value : value;
}

int32_t MarkupInt(std::string_view digits) {
    return static_cast<int32_t>(std::clamp<int64_t>(MarkupNumber(digits),
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A colour number; empty gives the default.
uint32_t MarkupColor(std::string_view digits, uint32_t empty) {
    if (digits.empty()) return empty;
    return static_cast<uint32_t>(MarkupNumber(digits)) & 0xFFFFFFu;
}

// The position of the byte that closes a span opened at `open` (the first of the closers
// after it); the text's last byte when the span is not closed, so scans never run past it.
size_t SpanClose(std::string_view text, size_t open, std::string_view closers) {
    // An opener that is the text's last byte is its own close, so callers step over one byte and
    // SpanDigits gives an empty view.
    const size_t close = text.find_first_of(closers, open + 1);
    return close == std::string_view::npos ? text.size() - 1 : close;
}

std::string_view SpanDigits(std::string_view text, size_t open, size_t close) {
    return close > open ? text.substr(open + 1, close - open - 1) : std::string_view{};
}

// The bytes of the UTF-8 character starting at `at`: a damaged sequence counts one byte at
// a time, so it is measured and shown but never swallows the markup after it.
size_t CharacterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 && lead <= 0xF7   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
    if (at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

bool IsNoBreakSpace(std::string_view text, size_t at) {
    return text.substr(at, hmNoBreakSpace.size()) == hmNoBreakSpace;
}

std::string_view GlyphClosers() {
    static constexpr char closers[] = {hmGlyph, hmSwatch};
    return {closers, 2};
}

// Switches the state for a one-byte toggle; false for any other byte.
bool Toggle(char byte, THyperState& state) {
    switch (byte) {
    case hmBold:
        state.Bold = !state.Bold;
        return true;
    case hmGrey:
        // The switch keeps no earlier colour: red text turns grey, and the second byte then leaves
        // black.
        state.TextColor = state.TextColor == hmGreyText ? 0 : hmGreyText;
        return true;
    case hmIndent1:
        state.Indent1 = !state.Indent1;
        return true;
    case hmIndent2:
        state.Indent2 = !state.Indent2;
        return true;
    case hmCentre:
        state.Centre = !state.Centre;
        return true;
    default:
        return false;
    }
}

int32_t StartingIndent(const THyperState& state, const THyperMetrics& metrics) {
    return state.Indent1 ? metrics.Indent1 : state.Indent2 ? metrics.Indent2 : 0;
}

// One line from `start` for `width` pixels; the state moves on to the line's end.
THyperLine MeasureLine(std::string_view text, size_t start, int32_t width, uint32_t boxColor,
                       THyperState& state, const THyperMetrics& metrics, THyperMeasure& measure) {
    THyperLine line;
    line.Start = static_cast<int32_t>(start);
    // Indent and centring are read from this copy, so a switch met further along the line shows
    // from the next line on.
    line.StartState = state;
    line.Width = StartingIndent(state, metrics);
    // The last point after a space, where the line may be cut back to.
    size_t breakAt = start;
    THyperState breakState = state;
    int32_t breakWidth = line.Width;
    bool roomTaken = false;
    size_t at = start;
    // Keeps Widths at one entry for each byte passed: the first byte of a character or span
    // carries its whole room and the rest get 0. LinkAt, LinkSpanOnLine and Pieces index by byte
    // and rely on it.
    const auto take = [&](size_t count, int32_t room) {
        line.Widths.push_back(room);
        line.Widths.insert(line.Widths.end(), count - 1, 0);
        line.Width += room;
        at += count;
        if (room > 0) roomTaken = true;
    };
    bool ended = false;
    while (!ended && at < text.size()) {
        const char byte = text[at];
        switch (byte) {
        case hmLink:
        case hmInertLink:
            take(1, 0);
            break;
        case hmHeader:
            take(SpanClose(text, at, std::string_view(&hmHeaderEnd, 1)) - at + 1, 0);
            break;
        case hmHidden:
            take(SpanClose(text, at, std::string_view(&hmHidden, 1)) - at + 1, 0);
            break;
        case hmColor:
        case hmBackground: {
            const size_t close = SpanClose(text, at, std::string_view(&byte, 1));
            const std::string_view digits = SpanDigits(text, at, close);
            if (byte == hmColor)
                state.TextColor = MarkupColor(digits, 0);
            else
                state.Background = MarkupColor(digits, boxColor);
            take(close - at + 1, 0);
            break;
        }
        case hmMinusBox:
        case hmPlusBox:
            take(1, metrics.GroupBoxRoom);
            break;
        case hmUnchecked:
        case hmChecked:
            take(1, metrics.CheckBoxRoom);
            break;
        case hmLineEnd:
            take(1, 0);
            ended = true;
            break;
        case hmSeparator:
            // A separator stands on a line of its own. Met later in a line it ends that line and
            // is left unread for the next one, where it is at the start and is taken, so the scan
            // moves on.
            if (at == start) take(1, 0);
            ended = true;
            break;
        case ' ':
            // Not checked against the width, so spaces at a line's end may hang over the edge
            // instead of starting the next line.
            take(1, measure.CharWidth(" ", state.Bold));
            breakAt = at;
            breakState = state;
            breakWidth = line.Width;
            break;
        default: {
            const bool glyph = byte == hmGlyph || byte == hmSwatch;
            if (!glyph && (Toggle(byte, state) || static_cast<unsigned char>(byte) < 0x20)) {
                take(1, 0);
                break;
            }
            size_t count = 1;
            int32_t room = 0;
            if (glyph) {
                room = metrics.GlyphRoom;
                count = SpanClose(text, at, GlyphClosers()) - at + 1;
            } else if (IsNoBreakSpace(text, at)) {
                count = hmNoBreakSpace.size();
                room = measure.CharWidth(" ", state.Bold);
            } else {
                count = CharacterLength(text, at);
                room = measure.CharWidth(text.substr(at, count), state.Bold);
            }
            // A line takes at least one thing that has room, however narrow the box.
            if (roomTaken && line.Width + room > width) {
                // At a width of 50 with 10 for each character, abc def reaches 50 at d; e would
                // make 60, so the line goes back to just after the space, with 4 bytes and width
                // 40. Without a space it ends right before the character that does not fit.
                if (breakAt > start) {
                    line.Widths.resize(breakAt - start);
                    line.Width = breakWidth;
                    // The bytes after the space are read again on the next line; with the newer
                    // state, a bold switch among them would act twice.
                    state = breakState;
                    at = breakAt;
                }
                ended = true;
                break;
            }
            take(count, room);
        }
        }
    }
    line.Length = static_cast<int32_t>(at - start);
    return line;
}

} // namespace

THyperMetrics HyperMetricsFor(int32_t pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = 96;
    THyperMetrics m;
    m.Margin = ScaleToScreen(8, pixelsPerInch);
    m.GroupBox = ScaleToScreen(9, pixelsPerInch);
    if (m.GroupBox % 2 == 0) ++m.GroupBox; // the bars sit on its middle pixel
    m.Indent1 = ScaleToScreen(12, pixelsPerInch);
    m.GroupBoxRoom = m.GroupBox + ScaleByUIFont(4);
    m.CheckBox = ScaleByUIFont(13);
    m.CheckBoxRoom = m.CheckBox + 3;
    m.GlyphRoom = ScaleToScreen(16, pixelsPerInch);
    m.GlyphSize = m.GlyphRoom;
    m.SwatchSize = ScaleToScreen(12, pixelsPerInch);
    return m;
}

void THyperLayout::Build(std::string_view text, int32_t width, uint32_t boxColor,
                         const THyperMetrics& metrics, THyperMeasure& measure) {
    // The lines and links hold byte positions, and later calls read the text at them, so the
    // layout keeps its own copy.
    text_.assign(text);
    width_ = width;
    boxColor_ = boxColor;
    metrics_ = metrics;
    lines_.clear();
    links_.clear();

    THyperState state;
    state.Background = boxColor;
    size_t at = 0;
    // Runs once even for empty text, giving one empty line. For other text a line holds at least
    // one byte, so the loop ends.
    do {
        lines_.push_back(MeasureLine(text_, at, width, boxColor, state, metrics, measure));
        at += static_cast<size_t>(lines_.back().Length);
    } while (at < text_.size());

    // Opening and closing bytes alternate through the whole text, whichever of the two
    // link bytes each one is.
    std::optional<THyperLink> open;
    for (size_t i = 0; i < text_.size(); ++i) {
        const char byte = text_[i];
        if (byte != hmLink && byte != hmInertLink) continue;
        if (open) {
            open->EndPos = static_cast<int32_t>(i);
            links_.push_back(std::move(*open));
            open.reset();
            continue;
        }
        THyperLink& link = open.emplace();
        link.Inert = byte == hmInertLink;
        link.StartPos = static_cast<int32_t>(i);
        if (i + 1 >= text_.size() || text_[i + 1] != hmHeader) continue;
        const size_t close = SpanClose(text_, i + 1, std::string_view(&hmHeaderEnd, 1));
        const std::string_view header = SpanDigits(text_, i + 1, close);
        const size_t colon = header.find(':');
        link.Id = MarkupInt(header.substr(0, colon));
        if (colon != std::string_view::npos) link.Id2 = MarkupInt(header.substr(colon + 1));
        // Jumping to the close keeps the bytes of the header, and below those of the hint, from
        // being read as link bytes.
        i = close;
        if (i + 1 < text_.size() && text_[i + 1] == hmHidden) {
            const size_t end = SpanClose(text_, i + 1, std::string_view(&hmHidden, 1));
            link.Hint = std::string(SpanDigits(text_, i + 1, end));
            i = end;
        }
    }
    if (open) {
        open->EndPos = static_cast<int32_t>(text_.size());
        links_.push_back(std::move(*open));
    }
}

int32_t THyperLayout::FindLink(int32_t position) const {
    for (size_t i = links_.size(); i-- > 0;)
        if (links_[i].Holds(position)) return static_cast<int32_t>(i);
    return -1;
}

int32_t THyperLayout::LineOffset(const THyperLine& line) const {
    int32_t offset = StartingIndent(line.StartState, metrics_);
    // line.Width already holds the indent: with a box of 200 and a line of 80 the rest is halved
    // to 60. A line wider than the box, as with hanging spaces, stays at its indent. The margin is
    // not part of the result.
    if (line.StartState.Centre) offset += std::max(0, (width_ - line.Width) / 2);
    return offset;
}

int32_t THyperLayout::LinkAt(int32_t x, int32_t y, int32_t first, int32_t visible,
                             int32_t lineHeight) const {
    if (lineHeight <= 0 || y < metrics_.TopMargin) return -1;
    const int64_t index = (y - metrics_.TopMargin) / lineHeight + int64_t{first};
    const int64_t shown = std::min<int64_t>(int64_t{first} + visible, std::ssize(lines_));
    if (index < 0 || index >= shown) return -1;
    const THyperLine& line = lines_[static_cast<size_t>(index)];
    int32_t left = metrics_.Margin + LineOffset(line);
    for (size_t i = 0; i < line.Widths.size(); ++i) {
        const int32_t room = line.Widths[i];
        if (room > 0 && x >= left && x < left + room)
            return FindLink(line.Start + static_cast<int32_t>(i));
        left += room;
    }
    return -1;
}

std::pair<int32_t, int32_t> THyperLayout::LinkSpanOnLine(int32_t index, int32_t link) const {
    // A right end left of the left end means that the link has nothing on this line.
    std::pair<int32_t, int32_t> span{0, -1};
    if (index < 0 || index >= std::ssize(lines_) || link < 0) return span;
    const THyperLine& line = lines_[static_cast<size_t>(index)];
    int32_t left = metrics_.Margin + LineOffset(line);
    for (size_t i = 0; i < line.Widths.size(); ++i) {
        const int32_t room = line.Widths[i];
        if (room > 0 && FindLink(line.Start + static_cast<int32_t>(i)) == link) {
            if (span.second < span.first) span.first = left;
            // Both ends are inclusive: two characters of 7 pixels from 20 on give 20 and 33.
            span.second = left + room - 1;
        }
        left += room;
    }
    return span;
}

std::vector<THyperPiece> THyperLayout::Pieces(int32_t index) const {
    std::vector<THyperPiece> pieces;
    if (index < 0 || index >= std::ssize(lines_)) return pieces;
    const THyperLine& line = lines_[static_cast<size_t>(index)];
    // MeasureLine takes a span in one step, so a line's text holds whole spans and SpanClose finds
    // the same close here.
    const std::string_view text = std::string_view(text_).substr(static_cast<size_t>(line.Start),
                                                                 static_cast<size_t>(line.Length));
    THyperState state = line.StartState;
    // Leaves out the margin, unlike the positions in LinkAt and LinkSpanOnLine.
    int32_t x = LineOffset(line);
    const auto add = [&](THyperPiece::TKind kind, size_t at, int32_t room) {
        THyperPiece& piece = pieces.emplace_back();
        piece.Kind = kind;
        piece.X = x;
        piece.Width = room;
        piece.Link = FindLink(line.Start + static_cast<int32_t>(at));
        piece.State = state;
        x += room;
        // A plain return would hand back a copy. The reference holds until the next piece is
        // added, as the vector may move.
        return std::ref(piece);
    };
    for (size_t at = 0; at < text.size();) {
        const char byte = text[at];
        const int32_t room = line.Widths[at];
        switch (byte) {
        case hmHeader:
            at = SpanClose(text, at, std::string_view(&hmHeaderEnd, 1)) + 1;
            continue;
        case hmHidden:
        // The background is skipped, not stored in state, since it acts from the next line, whose
        // StartState carries it.
        case hmBackground:
            at = SpanClose(text, at, std::string_view(&byte, 1)) + 1;
            continue;
        case hmColor: {
            const size_t close = SpanClose(text, at, std::string_view(&hmColor, 1));
            state.TextColor = MarkupColor(SpanDigits(text, at, close), 0);
            at = close + 1;
            continue;
        }
        case hmMinusBox:
            add(THyperPiece::TKind::MinusBox, at, room);
            break;
        case hmPlusBox:
            add(THyperPiece::TKind::PlusBox, at, room);
            break;
        case hmUnchecked:
            add(THyperPiece::TKind::Unchecked, at, room);
            break;
        case hmChecked:
            add(THyperPiece::TKind::Checked, at, room);
            break;
        case hmLineEnd:
            return pieces;
        case hmSeparator:
            // The separator took no room in measuring, so the full box width is put in here.
            add(THyperPiece::TKind::Separator, at, 0).get().Width = width_;
            return pieces;
        case hmGlyph:
        case hmSwatch: {
            const size_t close = SpanClose(text, at, GlyphClosers());
            const auto number = static_cast<uint32_t>(MarkupNumber(SpanDigits(text, at, close)));
            THyperPiece& piece = add(
                byte == hmGlyph ? THyperPiece::TKind::Glyph : THyperPiece::TKind::Swatch, at, room);
            piece.Number = byte == hmGlyph ? number : number & 0xFFFFFFu;
            at = close + 1;
            continue;
        }
        default:
            if (Toggle(byte, state) || static_cast<unsigned char>(byte) < 0x20) break;
            {
                size_t end = at;
                int32_t width = 0;
                std::string run;
                // Link and style switches are control bytes and end the run, so one link and one
                // state hold for its whole text.
                while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20) {
                    if (IsNoBreakSpace(text, end)) {
                        run += ' ';
                        width += line.Widths[end] + line.Widths[end + 1];
                        end += hmNoBreakSpace.size();
                    } else {
                        run += text[end];
                        width += line.Widths[end];
                        ++end;
                    }
                }
                // A run that reaches the line's end loses its trailing spaces, but the piece keeps
                // their room in Width. For spaces alone the search gives npos, npos + 1 is 0 and
                // the text becomes empty.
                if (end == text.size()) run.erase(run.find_last_not_of(' ') + 1);
                THyperPiece& piece = add(THyperPiece::TKind::Text, at, width);
                piece.Text = std::move(run);
                at = end;
                continue;
            }
        }
        ++at;
    }
    return pieces;
}

} // namespace vel
