// The plain-text reader and the choice of a text's encoding.

#include "engine/readers/text/TextReader.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFile.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/LoadState.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <new>

namespace vel {

// ---- encodings ----

void TTextEncodingScanner::Feed(std::span<const uint8_t> bytes) {
    if (firstHigh_ < 0)
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] >= 0x80) {
                firstHigh_ = fed_ + static_cast<int64_t>(i);
                break;
            }
    fed_ += static_cast<int64_t>(bytes.size());
    FeedBytes(bytes);
}

void TTextEncodingScanner::FeedBytes(std::span<const uint8_t> bytes) {
    size_t at = 0;
    if (!started_) {
        // Up to three bytes decide whether a byte-order mark leads the text.
        while (headCount_ < 3 && at < bytes.size())
            head_[headCount_++] = bytes[at++];
        if (headCount_ >= 2 && head_[0] == 0xFF && head_[1] == 0xFE) {
            choice_ = {teUtf16LE, true};
            decided_ = started_ = true;
            return;
        }
        if (headCount_ >= 2 && head_[0] == 0xFE && head_[1] == 0xFF) {
            choice_ = {teUtf16BE, true};
            decided_ = started_ = true;
            return;
        }
        if (headCount_ < 3) return; // wait for more (Finish takes a shorter text as it is)
        started_ = true;
        if (head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF) {
            choice_.ByteOrderMark = true;
        } else {
            const int32_t count = headCount_;
            headCount_ = 0;
            FeedBytes(std::span<const uint8_t>(head_, static_cast<size_t>(count)));
            if (decided_) return;
        }
    }
    for (; at < bytes.size(); ++at) {
        const uint8_t c = bytes[at];
        if (pending_ > 0) {
            if ((c & 0xC0) != 0x80) {
                valid_ = false;
                break;
            }
            value_ = value_ << 6 | (c & 0x3F);
            if (--pending_ == 0 &&
                (value_ < minimum_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ < 0xE000))) {
                valid_ = false;
                break;
            }
            continue;
        }
        if (c < 0x80) continue;
        nonAscii_ = true;
        if (c >= 0xC2 && c <= 0xDF) {
            pending_ = 1, minimum_ = 0x80, value_ = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            pending_ = 2, minimum_ = 0x800, value_ = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            pending_ = 3, minimum_ = 0x10000, value_ = c & 0x07;
        } else {
            valid_ = false;
            break;
        }
    }
    if (!valid_) decided_ = true;
}

TTextEncodingChoice TTextEncodingScanner::Finish() {
    if (!started_) {
        // A text of fewer than three bytes.
        started_ = true;
        const int32_t count = headCount_;
        headCount_ = 0;
        FeedBytes(std::span<const uint8_t>(head_, static_cast<size_t>(count)));
    }
    if (choice_.Encoding == teUtf16LE || choice_.Encoding == teUtf16BE) return choice_;
    const bool utf8 = valid_ && pending_ == 0 && (nonAscii_ || choice_.ByteOrderMark);
    return utf8 ? TTextEncodingChoice{teUtf8, choice_.ByteOrderMark}
                : TTextEncodingChoice{teAnsi, false};
}

TTextEncodingChoice ChooseTextEncoding(std::span<const uint8_t> text) {
    TTextEncodingScanner scanner;
    scanner.Feed(text);
    return scanner.Finish();
}

// ---- the reader ----

namespace {

struct EStop {
    TLoadStatus Status;
};

class TTextReader {
public:
    TTextReader(TDocLoadState& state, const TTextEncodingChoice& encoding)
        : st_(state), doc_(state.Doc), in_(state.Input), encoding_(encoding) {}

    TLoadError Run();

private:
    void SetUpBase();
    void StartParagraph(TPar& p);
    void EndParagraph();
    void Special(uint8_t code);
    void Wide(char16_t unit);
    // A unit below 256 that is no ordinary text character: its special character, or
    // nothing (dropped). True when it was handled.
    bool Control(uint32_t unit);
    // A character above 127 of decoded text.
    void Character(uint32_t value);
    void Charge(int64_t bytes);
    void CheckSize() {
        if (st_.CurPar->RunBuffer.Size > kMaxParagraphBytes) throw EStop{TLoadStatus::TooLarge};
    }
    // A line break of the text: it ends the paragraph, which keeps the kind of line end.
    void LineBreak(uint32_t unit, bool paired);
    void SetLineEnd(TPar& par, uint8_t kind);
    // The line end most lines of the text end with (the first line's on a tie).
    uint8_t DominantLineEnd() const;
    bool TakeLineEnd(uint8_t c);
    void AppendText(std::span<const uint8_t> run);
    void AppendRun(std::span<const uint8_t> run);
    // One UTF-16 unit of decoded text (UTF-16 input, or a code page's text).
    void PutUnit(char16_t unit);
    void FlushAscii();
    void ReadAnsi();
    void ReadCodePage();
    void ReadUtf8();
    void ReadUtf16();
    void ReadUtf16Records();

    TDocLoadState& st_;
    TDoc& doc_;
    TLoadInput& in_;
    TTextEncodingChoice encoding_;
    TMemory baseRun_;
    TParFormat baseFormat_;
    int64_t charged_ = 0;
    int64_t budget_ = 0;
    // Line ends as the text has them: how many lines end with each kind, the first line
    // and the line the last break ended.
    int64_t lineEnds_[4] = {};
    TPar* firstEnded_ = nullptr;
    TPar* lastEnded_ = nullptr;
    bool endsWithBreak_ = false;
    // UTF-16 text of an odd length: its last byte, which is no character; -1 when none.
    int32_t oddByte_ = -1;
    // Decoded text: the line break that may still take its partner (CR after LF or LF after
    // CR), and plain ASCII characters waiting to be appended as one run.
    char16_t openBreak_ = 0;
    std::string ascii_;
};

void TTextReader::SetUpBase() {
    baseFormat_ = DefaultParFormat;
    baseRun_.Clear();
    const TDoc* tmpl = st_.Template;
    if (!tmpl || tmpl->ParagraphCount() == 0) return;
    const TPar& first = *tmpl->GetParagraph(0);
    TCharFormat base;
    tmpl->GetParagraphCharFormat(first, 0, base);
    if (TFontManager* fonts = FontManager())
        base[cfFont] = fonts->GetCharsetVariant(base[cfFont], DefaultCharset);
    const int32_t language = tmpl->Settings.DefaultLanguage;
    doc_.Settings.DefaultLanguage = language;
    if (language != 0) base[cfLanguage] = language;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        if (w == cfLanguage && language == 0) continue;
        // The character style is the template's; the reader has none to refer to.
        if (w == cfCharStyle) continue;
        if (base[w] != DefaultCharFormat[w])
            AppendControlRecord(baseRun_, static_cast<uint8_t>(w), base[w]);
    }
    baseFormat_ = first.Format;
    // The template's list is the template's: the text joins none.
    baseFormat_[paList] = 0;
    baseFormat_[paListLevel] = 0;
    baseFormat_[paInTable] = 0;
    if (baseFormat_[paStyle] < 0 || baseFormat_[paStyle] >= doc_.Styles->Count())
        baseFormat_[paStyle] = 0;
}

void TTextReader::StartParagraph(TPar& p) {
    p.Format = baseFormat_;
    p.RunBuffer.Append(baseRun_.Bytes(), baseRun_.Size);
}

void TTextReader::Charge(int64_t bytes) {
    charged_ += bytes;
    if (charged_ > budget_) throw EStop{TLoadStatus::TooLarge};
}

void TTextReader::EndParagraph() {
    TPar& p = *st_.CurPar;
    AppendControlRecord(p.RunBuffer, ccSpecialChar, scParagraphMark);
    p.Companion.AppendByte(scParagraphMark);
    Charge(static_cast<int64_t>(sizeof(TPar)) + 256);
    TPar* next = st_.AppendParagraph();
    StartParagraph(*next);
    st_.ReportProgress();
}

void TTextReader::Special(uint8_t code) {
    TPar& p = *st_.CurPar;
    CheckSize();
    AppendControlRecord(p.RunBuffer, ccSpecialChar, code);
    p.Companion.AppendByte(code);
}

void TTextReader::Wide(char16_t unit) {
    TPar& p = *st_.CurPar;
    CheckSize();
    AppendControlRecord(p.RunBuffer, ccWideChar, unit);
    p.Companion.AppendByte(scWideChar);
}

bool TTextReader::Control(uint32_t unit) {
    if (unit >= 256) return false;
    // The text-input table gives 15 a column break, which a one-column page turns into a
    // page break; in a text file it is a stray shift-in byte and means nothing.
    const uint8_t special = unit == 15 ? 0 : InputToSpecialCode[unit];
    if (special != 0) {
        Special(special);
        return true;
    }
    // Other control characters, NUL among them, mean nothing in text.
    return unit < 32;
}

void TTextReader::Character(uint32_t value) {
    // U+0080 to U+009F are no dashes here: only the no-break space has a special character.
    if (value == 0xA0) {
        Special(scNonBreakingSpace);
    } else if (value > 0x10FFFF) {
        Wide(0xFFFD);
    } else if (value >= 0x10000) {
        value -= 0x10000;
        Wide(static_cast<char16_t>(0xD800 + (value >> 10)));
        Wide(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        Wide(static_cast<char16_t>(value));
    }
}

void TTextReader::SetLineEnd(TPar& par, uint8_t kind) {
    if (par.TextLineEnd < 4) --lineEnds_[par.TextLineEnd];
    par.TextLineEnd = kind;
    ++lineEnds_[kind];
}

uint8_t TTextReader::DominantLineEnd() const {
    if (!firstEnded_) return tlCrLf;
    uint8_t best = firstEnded_->TextLineEnd;
    for (uint8_t kind = 0; kind < 4; ++kind)
        if (lineEnds_[kind] > lineEnds_[best]) best = kind;
    return best;
}

void TTextReader::LineBreak(uint32_t unit, bool paired) {
    TPar& ended = *st_.CurPar;
    SetLineEnd(ended, unit == 13 ? (paired ? tlCrLf : tlCr) : (paired ? tlLfCr : tlLf));
    if (!firstEnded_) firstEnded_ = &ended;
    lastEnded_ = &ended;
    endsWithBreak_ = true;
    EndParagraph();
}

// CR or LF ends the paragraph; CR LF and LF CR are one break, CR CR and LF LF two.
bool TTextReader::TakeLineEnd(uint8_t c) {
    if (c != 13 && c != 10) return false;
    in_.Skip();
    const bool paired = in_.Peek() == (c == 13 ? 10 : 13);
    if (paired) in_.Skip();
    LineBreak(c, paired);
    return true;
}

void TTextReader::AppendText(std::span<const uint8_t> run) {
    TPar& p = *st_.CurPar;
    CheckSize();
    p.RunBuffer.Append(run.data(), static_cast<int32_t>(run.size()));
    p.Companion.Append(run.data(), static_cast<int32_t>(run.size()));
}

// A run of ordinary bytes of the input goes into both buffers at once.
void TTextReader::AppendRun(std::span<const uint8_t> run) {
    AppendText(run);
    in_.Advance(static_cast<int32_t>(run.size()));
}

void TTextReader::FlushAscii() {
    if (ascii_.empty()) return;
    AppendText(std::span(reinterpret_cast<const uint8_t*>(ascii_.data()), ascii_.size()));
    ascii_.clear();
}

void TTextReader::PutUnit(char16_t unit) {
    if (unit == 0x85) unit = 10; // EBCDIC's new line
    if (unit == 13 || unit == 10) {
        FlushAscii();
        if (openBreak_ != 0 && unit != openBreak_) {
            // the partner of the break just made: one break of two characters
            SetLineEnd(*lastEnded_, openBreak_ == 13 ? tlCrLf : tlLfCr);
            openBreak_ = 0;
            return;
        }
        LineBreak(unit, false);
        openBreak_ = unit;
        return;
    }
    openBreak_ = 0;
    endsWithBreak_ = false;
    if (unit >= 32 && unit < 0x80) {
        ascii_ += static_cast<char>(unit);
        if (ascii_.size() >= 4096) FlushAscii();
        return;
    }
    FlushAscii();
    if (unit < 32) {
        Control(unit);
        return;
    }
    Character(unit);
}

void TTextReader::ReadAnsi() {
    for (;;) {
        const std::span<const uint8_t> window = in_.Window();
        if (window.empty()) return;
        const uint8_t c = window[0];
        if (TakeLineEnd(c)) continue;
        endsWithBreak_ = false;
        if (c < 32 || c == 150 || c == 151 || c == 160) {
            in_.Skip();
            Control(c);
            continue;
        }
        // A run of ordinary bytes goes into both buffers at once.
        size_t n = 1;
        while (n < window.size() && window[n] >= 32 && window[n] != 150 && window[n] != 151 &&
               window[n] != 160)
            ++n;
        AppendRun(window.first(n));
    }
}

// 8-bit text of another code page than the program's own.
void TTextReader::ReadCodePage() {
    TCodePageDecoder decoder(encoding_.CodePage);
    for (;;) {
        const std::span<const uint8_t> window = in_.Window();
        const bool last = window.empty();
        const std::u16string units = decoder.Decode(
            std::string_view(reinterpret_cast<const char*>(window.data()), window.size()), last);
        in_.Advance(static_cast<int32_t>(window.size()));
        for (char16_t unit : units)
            PutUnit(unit);
        if (last) break;
    }
    FlushAscii();
}

void TTextReader::ReadUtf8() {
    if (encoding_.ByteOrderMark && in_.Offset() == 0 && in_.Peek() == 0xEF &&
        in_.PeekAt(1) == 0xBB && in_.PeekAt(2) == 0xBF)
        in_.Advance(3);
    for (;;) {
        const std::span<const uint8_t> window = in_.Window();
        if (window.empty()) return;
        const uint8_t c = window[0];
        if (c < 0x80) {
            if (TakeLineEnd(c)) continue;
            endsWithBreak_ = false;
            if (c < 32) {
                in_.Skip();
                Control(c);
                continue;
            }
            size_t n = 1;
            while (n < window.size() && window[n] >= 32 && window[n] < 0x80)
                ++n;
            AppendRun(window.first(n));
            continue;
        }
        endsWithBreak_ = false;
        // A sequence of the lengths the scanner accepted; anything else (the file changed
        // since) gives U+FFFD for its lead byte.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t value = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool whole = length > 1;
        for (int k = 1; k < length && whole; ++k) {
            const int next = in_.PeekAt(k);
            whole = next >= 0 && (next & 0xC0) == 0x80;
            if (whole) value = value << 6 | (static_cast<uint32_t>(next) & 0x3F);
        }
        if (!whole) {
            in_.Skip();
            Wide(0xFFFD);
            continue;
        }
        in_.Advance(length);
        if (value < 32)
            Control(value);
        else
            Character(value);
    }
}

// A UTF-16 file: decoded like UTF-8, so the same text gives the same document.
void TTextReader::ReadUtf16() {
    const bool big = encoding_.Encoding == teUtf16BE;
    auto unitAt = [&](int32_t ahead) -> int32_t {
        const int a = in_.PeekAt(ahead), b = in_.PeekAt(ahead + 1);
        if (a < 0 || b < 0) return -1;
        return big ? (a << 8 | b) : (b << 8 | a);
    };
    if (encoding_.ByteOrderMark && in_.Offset() == 0 && unitAt(0) == 0xFEFF) in_.Advance(2);
    for (;;) {
        const int32_t unit = unitAt(0);
        if (unit < 0) {
            // an odd last byte is no character, but it is the file's: a save gives it back
            if (in_.Peek() >= 0) {
                oddByte_ = in_.Peek();
                in_.Skip();
            }
            if (in_.Peek() < 0) break;
            continue;
        }
        in_.Advance(2);
        PutUnit(static_cast<char16_t>(unit));
    }
    FlushAscii();
}

// Unicode text of the clipboard: every printable character a UTF-16 record.
void TTextReader::ReadUtf16Records() {
    for (;;) {
        const int a = in_.PeekAt(0), b = in_.PeekAt(1);
        if (a < 0 || b < 0) {
            if (in_.Peek() >= 0) in_.Skip(); // an odd last byte is no character
            if (in_.Peek() < 0) return;
            continue;
        }
        const int32_t unit = b << 8 | a;
        in_.Advance(2);
        if (unit == 13 || unit == 10) {
            const int c = in_.PeekAt(0), d = in_.PeekAt(1);
            if (c >= 0 && d >= 0 && (d << 8 | c) == (unit == 13 ? 10 : 13)) in_.Advance(2);
            EndParagraph();
            continue;
        }
        if (Control(static_cast<uint32_t>(unit))) continue;
        Wide(static_cast<char16_t>(unit));
    }
}

TLoadError TTextReader::Run() {
    TLoadError result;
    try {
        const int64_t size = in_.Size();
        budget_ = st_.MemoryBudget > 0
                      ? st_.MemoryBudget
                      : (int64_t{512} << 20) + (size >= 0 ? 64 * size : int64_t{1} << 30);
        SetUpBase();
        if (!st_.CurPar) st_.AppendParagraph();
        StartParagraph(*st_.CurPar);
        if (!doc_.Flag(flReadNothing)) {
            const uint8_t encoding = encoding_.Encoding;
            if (doc_.Flag(flUtf16Input))
                ReadUtf16Records();
            else if (encoding == teUtf16LE || encoding == teUtf16BE)
                ReadUtf16();
            else if (encoding == teUtf8)
                ReadUtf8();
            else if (encoding_.CodePage != 0 && encoding_.CodePage != DefaultCodePage)
                ReadCodePage();
            else
                ReadAnsi();
        }
        TDocFileState& file = doc_.File;
        file.TextEncoding = encoding_.Encoding;
        file.TextByteOrderMark = encoding_.ByteOrderMark;
        file.TextCodePage = encoding_.Encoding == teAnsi ? encoding_.CodePage : 0;
        file.TextLineEnd = DominantLineEnd();
        file.TextFinalLineBreak = endsWithBreak_;
        file.TextOddByte = oddByte_;
    } catch (const EStop& stop) {
        result.Status = stop.Status;
    } catch (const std::bad_alloc&) {
        result.Status = TLoadStatus::OutOfMemory;
    } catch (const std::length_error&) {
        result.Status = TLoadStatus::OutOfMemory;
    }
    if (result.Ok() && in_.Failed()) result.Status = TLoadStatus::ReadFailed;
    result.Offset = in_.Offset();
    st_.ReadOk = result.Ok();
    return result;
}

} // namespace

TLoadError ReadPlainText(TDocLoadState& state, const TTextEncodingChoice& encoding) {
    TTextReader reader(state, encoding);
    return reader.Run();
}

} // namespace vel
