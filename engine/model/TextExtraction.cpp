// TDoc: the text of spans, ranges and paragraphs as ANSI or UTF-16, with special characters
// as text, as the find and replace codes or by name.

#include "engine/model/Document.h"

#include "core/Languages.h"
#include "engine/model/Paragraph.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/FontManager.h"

#include <algorithm>

namespace vel {

namespace {

// The bytes mean something only under a code page, which is taken from the font, so callers must
// pass the font in force at those bytes.
std::u16string Convert(int32_t font, const uint8_t* bytes, int32_t length) {
    return AnsiToWide(FontCodePage(font), std::string_view(reinterpret_cast<const char*>(bytes),
                                                           static_cast<size_t>(length)));
}

// Walks the run buffer from one byte offset to another: each text run, then each record.
template <class TextRun, class Record>
void WalkRunBuffer(const TPar& par, int32_t from, int32_t to, TextRun text, Record record) {
    // The buffer mixes text bytes, which are never zero, with records of RECORD_SIZE bytes that
    // begin with a zero byte. The offset from must therefore fall on text or on the start of a
    // record; inside a record, its value bytes would be taken for text.
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    to = std::min(to, size);
    for (int32_t o = std::max(0, from); o < to;) {
        if (b[o] != 0) {
            // A text run is cut at to, while a record that starts before to is handed over whole.
            const int32_t run = TextRunLength(b + o, to - o);
            text(b + o, run);
            o += run;
            continue;
        }
        // A record cut off by the end of the buffer ends the walk, so its code and value are never
        // read past the buffer.
        if (o + RECORD_SIZE > size) break;
        record(RecordCode(b + o), RecordValue(b + o));
        o += RECORD_SIZE;
    }
}

std::u16string_view Choose(int32_t mode, int32_t first, std::u16string_view firstText,
                           int32_t second, std::u16string_view secondText,
                           std::u16string_view oneLine, std::u16string_view otherwise) {
    // The order of the tests is the precedence: with both flags set, the first text wins, and the
    // one-line text counts only when neither is set. With tmFindCodes and tmDescriptive together,
    // a line break gives ^l but a page break gives its name, because the callers pass the pairs in
    // different orders.
    if (mode & first) return firstText;
    if (mode & second) return secondText;
    if (mode & tmOneLine) return oneLine;
    return otherwise;
}

} // namespace

std::string TDoc::GetSpanTextAnsi(const TSpan& span) const {
    std::string out;
    const TPar* par = GetParagraph(span.Position.Par);
    if (!par) return out;
    // The span is cut to the paragraph and a negative length counts as zero: with 10 characters,
    // offset 8 and length 5 read positions 8 and 9.
    const int32_t start = std::clamp(span.Position.Offset, 0, par->CharCount());
    const int32_t end = std::clamp(start + std::max(0, span.Length), start, par->CharCount());
    for (int32_t i = start; i < end; ++i) {
        // Companion is indexed by character position, so no run buffer walk is needed. Codes below
        // 32 that no branch names are dropped, so the text can be shorter than the span.
        const uint8_t c = par->Companion.Bytes()[i];
        if (c >= 32)
            out += static_cast<char>(c);
        else if ((c >= scColumnBreak && c <= scTab) || c == scNonBreakingSpace ||
                 (c >= scEnSpace && c <= scQuarterEmSpace))
            out += ' ';
        else if (c == scNonBreakingHyphen)
            out += '-';
        else if (c == scEmDash)
            out += '\x97';
        else if (c == scEnDash)
            out += '\x96';
    }
    return out;
}

std::u16string TDoc::GetSpanTextW(const TSpan& span, int32_t mode) const {
    std::u16string out;
    const int32_t index = span.Position.Par;
    const TPar* par = GetParagraph(index);
    if (!par) return out;
    const int32_t length = par->CharCount();
    const int32_t start = std::clamp(span.Position.Offset, 0, length);
    const int32_t end = std::clamp(start + std::max(0, span.Length), start, length);
    // An empty span stops here, so start + 1 below cannot pass the paragraph's length.
    if (start >= end) return out;

    // The walk may begin in the middle of the paragraph, after the record that set the font. The
    // font is therefore looked up for the first character, and later font records replace it.
    TCharFormat format;
    TDoc& self = const_cast<TDoc&>(*this); // the flag is pushed and popped around the read
    self.PushFlagOn(flRawFormats);
    GetParagraphCharFormat(index, start + 1, format);
    self.PopFlag();
    int32_t font = format[cfFont];

    // Spans count characters but the walk counts bytes, and attribute records take up bytes
    // without being characters. A span reaching the paragraph's end runs to the end of the buffer.
    const int32_t from = par->BufferOffset(start);
    // Found on from the span's start: a paragraph may be megabytes long.
    const int32_t to = end >= length ? par->RunBuffer.Size
                                     : RunBufferOffset(par->RunBuffer.Bytes(), par->RunBuffer.Size,
                                                       length, end, from, start);
    // The font is captured by reference, so a font record changes the code page of the runs after
    // it.
    auto text = [&](const uint8_t* bytes, int32_t run) { out += Convert(font, bytes, run); };
    auto record = [&](uint8_t code, int32_t value) {
        switch (code) {
        case cfFont:
            font = value;
            break;
        // The low 16 bits are one UTF-16 unit and bypass the font's code page.
        case ccWideChar:
            out += static_cast<char16_t>(value & 0xFFFF);
            break;
        case ccSpecialChar:
            switch (value & 0xFF) {
            // In the one-line descriptive mode the mark is named only when nothing was output
            // before it: a span of the mark alone gives the name, while abc and the mark give just
            // abc.
            case scParagraphMark:
                if (mode & tmFindCodes)
                    out += u"^p";
                else if (mode & tmDescriptive)
                    out += (mode & tmOneLine) ? (out.empty() ? u"<paragraph end mark>" : u"")
                                              : u"\r\n";
                else
                    out += (mode & tmOneLine) ? u" " : u"\r\n";
                break;
            case scColumnBreak:
                out += Choose(mode, tmFindCodes, u"^n", tmDescriptive, u"<column break>", u" ",
                              u"\r\n");
                break;
            case scLineBreak:
                out +=
                    Choose(mode, tmFindCodes, u"^l", tmDescriptive, u"<line break>", u" ", u"\r\n");
                break;
            case scPageBreak:
                out +=
                    Choose(mode, tmDescriptive, u"<page break>", tmFindCodes, u"^m", u" ", u"\f");
                break;
            case scTab:
                out += Choose(mode, tmDescriptive, u"<tab character>", tmFindCodes, u"^t", u" ",
                              u"\t");
                break;
            case scNonBreakingSpace:
                out += (mode & tmUnicodeNbsp) ? u"\u00A0" : u" ";
                break;
            case scNonBreakingHyphen:
                out += u"-";
                break;
            case scEmDash:
                out += (mode & tmFindCodes) ? u"^+" : u"\u2014";
                break;
            case scEnDash:
                out += (mode & tmFindCodes) ? u"^=" : u"\u2013";
                break;
            case scEnSpace:
            case scEmSpace:
            case scQuarterEmSpace: {
                static constexpr char16_t spaces[] = {u'\u2002', u'\u2003', u'\u2005'};
                // The index relies on the en, em and quarter-em codes being consecutive and in the
                // order of the table.
                const char16_t space = spaces[(value & 0xFF) - scEnSpace];
                // Only the one-line mode names these; the code and name modes keep them.
                if ((mode & tmOneLine) && !(mode & (tmFindCodes | tmDescriptive)))
                    out += u' ';
                else
                    out += space;
                break;
            }
            default: // optional hyphens and note numbers show no text
                break;
            }
            break;
        // With tmOneLine and tmFindCodes both set this gives a space, not ^b, and the empty
        // one-line text passed to Choose is never used.
        case ccSectionBreak:
            // The one-line mode goes first here.
            if (mode & tmOneLine)
                out += u' ';
            else
                out += Choose(mode, tmFindCodes, u"^b", tmDescriptive, u"<section break>", u"",
                              u"\r\n");
            break;
        // With flPlainTextCells a row of cells a and b becomes a, tab, b, line break: the
        // paragraph after the last cell is the row end, which then adds nothing itself. Without
        // the flag each cell ends its line and the row end adds one more.
        case ccCellEnd:
            if ((mode & tmOneLine) && !(mode & (tmFindCodes | tmDescriptive)))
                out += u' ';
            else if (Flags[flPlainTextCells] && !IsRowEndParagraph(index + 1))
                out += u'\t';
            else
                out += u"\r\n";
            break;
        case ccRowEnd:
            if ((mode & tmOneLine) && !(mode & (tmFindCodes | tmDescriptive)))
                out += u' ';
            else if (!Flags[flPlainTextCells])
                out += u"\r\n";
            break;
        case ccObject:
        case ccOleObject:
            out += Choose(mode, tmFindCodes, u"^g", tmDescriptive, u"<picture>", u" ", u" ");
            break;
        default: // attributes and field marks add no text
            break;
        }
    };
    WalkRunBuffer(*par, from, to, text, record);
    return out;
}

namespace {

// The span of a range's first paragraph: up to its end offset when the range ends there,
// otherwise up to the end mark. A stale range is moved into the document first, so that its
// length is counted from where it really starts.
TSpan FirstParagraphSpan(const TDoc& doc, const TDocRange& range) {
    const TDocPosition start = doc.ClampPosition(range.Start);
    const TDocPosition end = doc.ClampPosition(range.End);
    const TPar* par = doc.GetParagraph(start.Par);
    // The last character is the end mark, hence the minus one: in a paragraph of 6 characters, a
    // range from offset 2 into a later paragraph has length 3. An end before the start in the same
    // paragraph gives a negative length, which the span readers take as empty.
    const int32_t to = end.Par == start.Par ? end.Offset : (par ? par->CharCount() - 1 : 0);
    return {start, to - start.Offset};
}

} // namespace

// Text beyond the range's first paragraph is left out; GetMultiParagraphTextW reads across
// paragraphs.
std::string TDoc::GetRangeTextAnsi(const TDocRange& range) const {
    return GetSpanTextAnsi(FirstParagraphSpan(*this, range));
}

std::u16string TDoc::GetRangeTextW(const TDocRange& range, int32_t mode) const {
    return GetSpanTextW(FirstParagraphSpan(*this, range), mode);
}

std::u16string TDoc::GetMultiParagraphTextW(const TDocRange& range, int32_t mode) const {
    std::u16string out;
    const TDocPosition start = ClampPosition(range.Start);
    const TDocPosition end = ClampPosition(range.End);
    for (int32_t p = start.Par; p <= end.Par; ++p) {
        const int32_t from = p == start.Par ? start.Offset : 0;
        // Paragraphs before the last include their end mark, which supplies the break between
        // them. Each is read by its own call, so the one-line descriptive mode names the mark of
        // every such paragraph that has no text before it.
        const int32_t to = p == end.Par ? end.Offset : GetParagraph(p)->CharCount();
        out += GetSpanTextW({{p, from}, to - from}, mode);
    }
    return out;
}

std::u16string TDoc::GetParagraphDisplayText(int32_t paragraph) const {
    const TPar* par = GetParagraph(paragraph);
    if (!par) return {};
    std::u16string display;
    // The walk starts at the beginning of the buffer, so the default font holds until the first
    // font record.
    int32_t font = DefaultCharFormat[cfFont];
    auto text = [&](const uint8_t* bytes, int32_t run) {
        // Bytes in a symbol font stand for pictures rather than letters, so each becomes a space.
        if (FontCharset(font) == SYMBOL_CHARSET)
            display.append(static_cast<size_t>(run), u' ');
        else
            display += Convert(font, bytes, run);
    };
    auto record = [&](uint8_t code, int32_t value) {
        // The range test needs the codes from the non-breaking hyphen to the en dash to be
        // consecutive. It must come before the last branch, which would turn them into spaces.
        if (code == cfFont)
            font = value;
        else if (code == ccWideChar)
            display += static_cast<char16_t>(value & 0xFFFF);
        else if (code == ccSpecialChar && (value & 0xFF) >= scNonBreakingHyphen &&
                 (value & 0xFF) <= scEnDash)
            display += u'-';
        else if (OccupiesPosition(code))
            display += u' ';
    };
    WalkRunBuffer(*par, 0, par->RunBuffer.Size, text, record);
    TCharFormat common;
    // The range leaves out the end mark, so its format does not count. Capitals apply only when
    // the common value is 1 for the whole content.
    GetCommonCharFormat(nullptr, {{paragraph, 0}, {paragraph, par->CharCount() - 1}}, common);
    if (common[cfSmallCaps] == 1 || common[cfAllCaps] == 1)
        display = LocaleUpperCase(UserDefaultLangId(), display);
    // The label is added after the change to capitals and so keeps its own case.
    display = par->GetListLabelText() + display;
    // Leading and trailing spaces go, including those that stand for records: two spaces, a b and
    // one space give first 2, last 4 and length 3. A text of spaces alone gives an empty result.
    const size_t first = display.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return display.substr(first, display.find_last_not_of(u' ') - first + 1);
}

} // namespace vel
