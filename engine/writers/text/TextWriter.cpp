// The plain-text writer.

#include "engine/writers/text/TextWriter.h"

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFile.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/writers/SaveContext.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <exception>

namespace vel {

namespace {

std::u16string_view LineEndText(uint8_t lineEnd) {
    switch (lineEnd) {
    case tlLf:
        return u"\n";
    case tlCr:
        return u"\r";
    case tlLfCr:
        return u"\n\r";
    default:
        return u"\r\n";
    }
}

// UTF-8 has no form for half a surrogate pair: it becomes the replacement character.
std::u16string WithoutLoneSurrogates(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
            out[i + 1] < 0xE000) {
            ++i;
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) out[i] = u'\uFFFD';
    }
    return out;
}

class TTextWriter {
public:
    TTextWriter(TSaveContext& ctx, uint8_t encoding, uint32_t codePage)
        : ctx_(ctx), doc_(ctx.Doc), encoding_(encoding),
          codePage_(encoding == teAnsi && codePage != DefaultCodePage ? codePage : 0),
          singleLine_((ctx.Options.Flags & sfSingleLine) != 0),
          lineEnd_(ctx.IsFileSave() ? LineEndText(ctx.Doc.File.TextLineEnd) : u"\r\n") {}

    void Run();

private:
    void WriteParagraph(int32_t index, int32_t start, int32_t end);
    void WriteLabel(const TPar& par);
    void WriteAnsi(const TPar& par, int32_t index, int32_t start, int32_t end);
    void WriteWide(const TPar& par, int32_t index, int32_t start, int32_t end);
    void PutWide(std::u16string_view text);
    // The plain-text stand-in of a special character; text of code points.
    std::u16string_view Special(uint8_t kind, int32_t index) const;
    // The character itself where the output can hold it, else its plain stand-in.
    std::u16string_view Fit(std::u16string_view character, std::u16string_view plain) const;
    bool NextIsRowEnd(int32_t index) const;
    // Text of characters, not of the program's own code page: UTF-8, UTF-16, another page.
    bool Unicode() const { return encoding_ != teAnsi || codePage_ != 0; }

    TSaveContext& ctx_;
    TDoc& doc_;
    uint8_t encoding_;
    uint32_t codePage_; // ANSI text of another code page than the program's own; else 0
    bool singleLine_;
    std::u16string_view lineEnd_;
    int32_t rangeEnd_ = 0;
    bool lastWhole_ = false; // the range's last paragraph is written to its end
    std::string bytes_;
};

bool TTextWriter::NextIsRowEnd(int32_t index) const {
    const TPar* next = doc_.GetParagraph(index + 1);
    const int32_t n = next ? next->CharCount() : 0;
    return n > 0 && next->Companion.Bytes()[n - 1] == scRowEnd;
}

std::u16string_view TTextWriter::Fit(std::u16string_view character,
                                     std::u16string_view plain) const {
    if (codePage_ == 0) return character;
    bool lossy = false;
    WideToAnsi(codePage_, character, &lossy);
    return lossy ? plain : character;
}

std::u16string_view TTextWriter::Special(uint8_t kind, int32_t index) const {
    switch (kind) {
    case scParagraphMark:
    case scSectionBreak:
    case scColumnBreak:
    case scLineBreak:
        return singleLine_ ? u" " : lineEnd_;
    case scCellEnd:
        return singleLine_ ? u" " : NextIsRowEnd(index) ? lineEnd_ : u"\t";
    case scPageBreak:
        return singleLine_ ? u" " : u"\f";
    case scTab:
        return singleLine_ ? u" " : u"\t";
    case scObject:
    case scOleObject:
        return u" ";
    case scNonBreakingSpace:
        return Unicode() ? Fit(u"\u00A0", u" ") : u" ";
    case scEnSpace:
        return Unicode() ? Fit(u"\u2002", u" ") : u" ";
    case scEmSpace:
        return Unicode() ? Fit(u"\u2003", u" ") : u" ";
    case scQuarterEmSpace:
        return Unicode() ? Fit(u"\u2005", u" ") : u" ";
    case scNonBreakingHyphen:
        return singleLine_ || !Unicode() ? u"-" : Fit(u"\u2011", u"-");
    case scEmDash:
        return singleLine_ ? u"-" : Fit(u"\u2014", u"-");
    case scEnDash:
        return singleLine_ ? u"-" : Fit(u"\u2013", u"-");
    case scOptionalHyphen:
        return singleLine_ ? u"-" : u"";
    default:
        return u"";
    }
}

void TTextWriter::PutWide(std::u16string_view text) {
    if (text.empty()) return;
    switch (encoding_) {
    case teUtf16LE:
        for (char16_t c : text)
            ctx_.WriteWord(c);
        return;
    case teUtf16BE:
        for (char16_t c : text) {
            ctx_.WriteByte(static_cast<uint8_t>(c >> 8));
            ctx_.WriteByte(static_cast<uint8_t>(c & 0xFF));
        }
        return;
    case teAnsi:
        bytes_ = WideToAnsi(codePage_ != 0 ? codePage_ : DefaultCodePage, text);
        break;
    default:
        bytes_ = WideToUtf8(WithoutLoneSurrogates(text));
        break;
    }
    ctx_.WriteText(bytes_);
}

void TTextWriter::WriteLabel(const TPar& par) {
    const TAutoList* list =
        TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
    if (!list || !par.Label) return;
    std::u16string label;
    if (list->IsBulletLevel(par.Format[paListLevel])) {
        label = u"*";
    } else {
        // the label's bytes, as GetListLabelText gives them, are in the default code page
        std::string bytes;
        for (char16_t c : par.GetListLabelText()) {
            if (c < 256) {
                bytes += static_cast<char>(c);
                continue;
            }
            label += AnsiToWide(DefaultCodePage, bytes) + c;
            bytes.clear();
        }
        label += AnsiToWide(DefaultCodePage, bytes);
        while (!label.empty() && (label.back() == u' ' || label.back() == u'\t'))
            label.pop_back();
    }
    if (label.empty()) return;
    label += u' ';
    PutWide(label);
}

void TTextWriter::WriteAnsi(const TPar& par, int32_t index, int32_t start, int32_t end) {
    const uint8_t* c = par.Companion.Bytes();
    const uint8_t* b = par.RunBuffer.Bytes();
    int32_t i = start;
    while (i < end) {
        if (c[i] >= 32) {
            int32_t j = i;
            while (j < end && c[j] >= 32)
                ++j;
            ctx_.WriteBlock(c + i, j - i);
            i = j;
            continue;
        }
        const uint8_t kind = c[i];
        if (kind == scEmDash && !singleLine_) {
            ctx_.WriteByte(151);
        } else if (kind == scEnDash && !singleLine_) {
            ctx_.WriteByte(150);
        } else if (kind == scNonBreakingSpace && ctx_.IsFileSave() && !singleLine_) {
            // a file keeps the code page's no-break space where it has one
            bool lossy = false;
            const std::string byte = WideToAnsi(DefaultCodePage, u"\u00A0", &lossy);
            ctx_.WriteByte(!lossy && byte.size() == 1 ? static_cast<uint8_t>(byte[0]) : ' ');
        } else if (kind == scWideChar) {
            // a character of no code page: the byte a converter gives for it, else "?"
            const int32_t record = par.BufferOffset(i);
            const char16_t unit = static_cast<char16_t>(RecordValue(b + record) & 0xFFFF);
            const std::string byte = WideToAnsi(DefaultCodePage, std::u16string_view(&unit, 1));
            ctx_.WriteByte(byte.size() == 1 ? static_cast<uint8_t>(byte[0]) : '?');
        } else {
            for (char16_t u : Special(kind, index))
                ctx_.WriteByte(static_cast<uint8_t>(u));
        }
        ++i;
    }
}

void TTextWriter::WriteWide(const TPar& par, int32_t index, int32_t start, int32_t end) {
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    int32_t font = DefaultCharFormat[cfFont];
    int32_t position = 0;
    std::u16string out;
    for (int32_t o = 0; o < size && position < end;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            const int32_t from = std::max(start, position), to = std::min(end, position + run);
            if (from < to)
                out += AnsiToWide(
                    TSaveContext::FontCodePage(font),
                    std::string_view(reinterpret_cast<const char*>(b + o + (from - position)),
                                     static_cast<size_t>(to - from)));
            position += run;
            o += run;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (code == cfFont) font = value;
        if (!OccupiesPosition(code)) continue;
        if (position >= start) {
            if (code == ccWideChar)
                out += static_cast<char16_t>(value & 0xFFFF);
            else
                out += Special(static_cast<uint8_t>(CompanionByteOf(code, value)), index);
        }
        ++position;
    }
    PutWide(out);
}

void TTextWriter::WriteParagraph(int32_t index, int32_t start, int32_t end) {
    const TPar& par = *doc_.GetParagraph(index);
    end = std::min(end, par.CharCount());
    if (ctx_.IsFileSave() && start == 0 && par.Format[paList] != 0 &&
        (end == par.CharCount() || (index == rangeEnd_ && lastWhole_)))
        WriteLabel(par);
    if (start >= end) return;
    if (!Unicode())
        WriteAnsi(par, index, start, end);
    else
        WriteWide(par, index, start, end);
}

void TTextWriter::Run() {
    ctx_.ProgressParagraph = 0;
    TDocRange range = ctx_.Options.Range;
    // A file that ended with a line break gets it back when its text is written to the end.
    const bool finalBreak = ctx_.IsFileSave() && !singleLine_ && doc_.File.TextFinalLineBreak &&
                            ComparePositions(range.End, ctx_.MainRange.End) >= 0;
    range.Start.Par = std::clamp(range.Start.Par, 0, doc_.ParagraphCount() - 1);
    range.End.Par = std::clamp(range.End.Par, range.Start.Par, doc_.ParagraphCount() - 1);
    // The open empty paragraph a text ends with holds nothing: the one before it is the last.
    if (ctx_.IsFileSave() && range.End.Par > range.Start.Par &&
        doc_.GetParagraph(range.End.Par)->CharCount() == 0) {
        --range.End.Par;
        range.End.Offset = doc_.GetParagraph(range.End.Par)->CharCount();
    }
    rangeEnd_ = range.End.Par;
    const TPar& last = *doc_.GetParagraph(range.End.Par);
    // A clip document's last paragraph may end without a mark: then nothing is left out.
    const auto endsWithMark = [&last] {
        const uint8_t kind = last.Companion.Bytes()[last.CharCount() - 1];
        return kind == scParagraphMark || kind == scSectionBreak || kind == scCellEnd ||
               kind == scRowEnd;
    };
    if (ctx_.IsFileSave() && range.End.Offset >= last.CharCount() && last.CharCount() > 0 &&
        endsWithMark()) {
        // the file does not end with a line break
        range.End.Offset = last.CharCount() - 1;
        lastWhole_ = true;
    }
    if (ctx_.IsFileSave() && (encoding_ == teUtf16LE || encoding_ == teUtf16BE ||
                              (encoding_ == teUtf8 && doc_.File.TextByteOrderMark)))
        PutWide(u"\uFEFF");
    if (range.Start.Par == range.End.Par) {
        WriteParagraph(range.Start.Par, range.Start.Offset, range.End.Offset);
    } else {
        WriteParagraph(range.Start.Par, range.Start.Offset, INT32_MAX);
        ++ctx_.ProgressParagraph;
        ctx_.ShowProgress();
        for (int32_t p = range.Start.Par + 1; p < range.End.Par; ++p) {
            WriteParagraph(p, 0, INT32_MAX);
            ++ctx_.ProgressParagraph;
            ctx_.ShowProgress();
        }
        WriteParagraph(range.End.Par, 0, range.End.Offset);
    }
    if (finalBreak) PutWide(lineEnd_);
    ctx_.Flush();
}

} // namespace

uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding, uint32_t codePage) {
    return RunWriter([&] { TTextWriter(ctx, encoding, codePage).Run(); });
}

} // namespace vel
