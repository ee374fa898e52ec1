// The plain-text writer.

#include "engine/writers/text/TextWriter.h"

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/writers/Save.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <exception>

namespace vel {

namespace {

class TTextWriter {
public:
    TTextWriter(TSaveContext& ctx, uint8_t encoding)
        : ctx_(ctx), doc_(ctx.Doc), encoding_(encoding),
          singleLine_((ctx.Options.Flags & sfSingleLine) != 0) {}

    void Run();

private:
    void WriteParagraph(int32_t index, int32_t start, int32_t end);
    void WriteLabel(const TPar& par);
    void WriteAnsi(const TPar& par, int32_t index, int32_t start, int32_t end);
    void WriteWide(const TPar& par, int32_t index, int32_t start, int32_t end);
    void PutWide(std::u16string_view text);
    // The plain-text stand-in of a special character; text of code points.
    std::u16string_view Special(uint8_t kind, int32_t index) const;
    bool NextIsRowEnd(int32_t index) const;

    TSaveContext& ctx_;
    TDoc& doc_;
    uint8_t encoding_;
    bool singleLine_;
    int32_t rangeEnd_ = 0;
    bool lastWhole_ = false; // the range's last paragraph is written to its end
    std::string utf8_;
};

bool TTextWriter::NextIsRowEnd(int32_t index) const {
    const TPar* next = doc_.GetParagraph(index + 1);
    const int32_t n = next ? next->CharCount() : 0;
    return n > 0 && next->Companion.Bytes()[n - 1] == scRowEnd;
}

std::u16string_view TTextWriter::Special(uint8_t kind, int32_t index) const {
    switch (kind) {
    case scParagraphMark:
    case scSectionBreak:
    case scColumnBreak:
    case scLineBreak:
        return singleLine_ ? u" " : u"\r\n";
    case scCellEnd:
        return singleLine_ ? u" " : NextIsRowEnd(index) ? u"\r\n" : u"\t";
    case scPageBreak:
        return singleLine_ ? u" " : u"\f";
    case scTab:
        return singleLine_ ? u" " : u"\t";
    case scObject:
    case scOleObject:
        return u" ";
    case scNonBreakingSpace:
        return encoding_ == teAnsi ? u" " : u"\u00A0";
    case scEnSpace:
        return encoding_ == teAnsi ? u" " : u"\u2002";
    case scEmSpace:
        return encoding_ == teAnsi ? u" " : u"\u2003";
    case scQuarterEmSpace:
        return encoding_ == teAnsi ? u" " : u"\u2005";
    case scNonBreakingHyphen:
        return singleLine_ || encoding_ == teAnsi ? u"-" : u"\u2011";
    case scEmDash:
        return singleLine_ ? u"-" : u"\u2014";
    case scEnDash:
        return singleLine_ ? u"-" : u"\u2013";
    case scOptionalHyphen:
        return singleLine_ ? u"-" : u"";
    default:
        return u"";
    }
}

void TTextWriter::PutWide(std::u16string_view text) {
    if (text.empty()) return;
    if (encoding_ == teUtf16LE) {
        for (char16_t c : text)
            ctx_.WriteWord(c);
        return;
    }
    utf8_ = WideToUtf8(text);
    ctx_.WriteText(utf8_);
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
    if (encoding_ == teAnsi)
        ctx_.WriteText(WideToAnsi(DefaultCodePage, label));
    else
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
    if (encoding_ == teAnsi)
        WriteAnsi(par, index, start, end);
    else
        WriteWide(par, index, start, end);
}

void TTextWriter::Run() {
    ctx_.ProgressParagraph = 0;
    TDocRange range = ctx_.Options.Range;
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
    if (ctx_.IsFileSave() &&
        (encoding_ == teUtf16LE || (encoding_ == teUtf8 && doc_.File.TextByteOrderMark)))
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
    ctx_.Flush();
}

} // namespace

uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding) {
    return RunWriter([&] { TTextWriter(ctx, encoding).Run(); });
}

} // namespace vel
