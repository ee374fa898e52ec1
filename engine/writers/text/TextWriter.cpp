// The plain-text writer.

#include "engine/writers/text/TextWriter.h"

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFile.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/writers/SaveContext.h"
#include "platform/text/CodePage.h"
#include "platform/text/SymbolFontChars.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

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

// How the text of a document reads in plain text: the settings of one save, and the text of
// a span of a paragraph under them.
class TPlainText {
public:
    TPlainText(TDoc& doc, uint8_t encoding, uint32_t codePage, bool fileSave, bool singleLine)
        : doc_(doc), encoding_(encoding), page_(codePage != 0 ? codePage : DefaultCodePage),
          programPage_(encoding == teAnsi && page_ == DefaultCodePage), fileSave_(fileSave),
          singleLine_(singleLine),
          lineEnd_(fileSave ? LineEndText(doc.File.TextLineEnd) : u"\r\n") {}

    // Characters start..end-1 of the paragraph; with its list label in front when asked.
    std::u16string Paragraph(int32_t index, int32_t start, int32_t end, bool label);
    // The line end after the paragraph: its own when it was read from the file.
    std::u16string_view LineEndOf(const TPar& par) const {
        return fileSave_ && par.TextLineEnd < 4 ? LineEndText(par.TextLineEnd) : lineEnd_;
    }

    uint32_t CodePage() const { return page_; }

private:
    // The walk of a paragraph's buffer from its start; characters before `start` are passed
    // over (their records still set the font and the open note reference).
    void Walk(const TPar& par, int32_t index, int32_t start, int32_t end, bool label,
              std::u16string& out);
    void AppendRun(const uint8_t* bytes, int32_t count, int32_t font, std::u16string& out);
    char16_t SymbolChar(int32_t font, uint32_t code);
    std::u16string_view Special(const TPar& par, int32_t index, uint8_t kind) const;
    std::u16string NoteMark(int32_t index, const TField* reference, int32_t font) const;
    std::u16string Label(const TPar& par, int32_t index);
    // The character itself where the output can hold it, else its plain stand-in.
    std::u16string_view Fit(std::u16string_view character, std::u16string_view plain) const;
    bool NextIsRowEnd(int32_t index) const;
    // The face of a font when it is one of the symbol faces whose characters live in the
    // private-use block; empty otherwise.
    const std::string& SymbolFace(int32_t font);

    TDoc& doc_;
    uint8_t encoding_;
    uint32_t page_;    // of ANSI text
    bool programPage_; // ANSI text of the program's own code page
    bool fileSave_;
    bool singleLine_;
    std::u16string_view lineEnd_;
    std::unordered_map<int32_t, std::string> symbolFaces_;
};

const std::string& TPlainText::SymbolFace(int32_t font) {
    auto found = symbolFaces_.find(font);
    if (found != symbolFaces_.end()) return found->second;
    std::string face;
    if (const TFontManager* fonts = FontManager())
        if (const TRegFont* reg = fonts->GetRegFont(font))
            if (IsPrivateUseSymbolFace(reg->Name)) face = reg->Name;
    return symbolFaces_.emplace(font, std::move(face)).first->second;
}

char16_t TPlainText::SymbolChar(int32_t font, uint32_t code) {
    const std::string& face = SymbolFace(font);
    if (face.empty()) return 0;
    const char16_t mapped = SymbolFaceCharToUnicode(face, code);
    // a character the face has no Unicode for stays in its private-use place
    return mapped ? mapped : static_cast<char16_t>(code < 0x100 ? 0xF000 + code : code);
}

std::u16string_view TPlainText::Fit(std::u16string_view character,
                                    std::u16string_view plain) const {
    if (encoding_ != teAnsi) return character;
    bool lossy = false;
    WideToAnsi(page_, character, &lossy);
    return lossy ? plain : character;
}

bool TPlainText::NextIsRowEnd(int32_t index) const {
    const TPar* next = doc_.GetParagraph(index + 1);
    const int32_t n = next ? next->CharCount() : 0;
    return n > 0 && next->Companion.Bytes()[n - 1] == scRowEnd;
}

std::u16string_view TPlainText::Special(const TPar& par, int32_t index, uint8_t kind) const {
    switch (kind) {
    case scParagraphMark:
        return singleLine_ ? u" " : LineEndOf(par);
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
        // the clipboard's and the calculator's text of the program's own page has plain
        // spaces; a file keeps the page's no-break space where it has one
        return programPage_ && (!fileSave_ || singleLine_) ? u" " : Fit(u"\u00A0", u" ");
    case scEnSpace:
        return programPage_ ? u" " : Fit(u"\u2002", u" ");
    case scEmSpace:
        return programPage_ ? u" " : Fit(u"\u2003", u" ");
    case scQuarterEmSpace:
        return programPage_ ? u" " : Fit(u"\u2005", u" ");
    case scNonBreakingHyphen:
        return singleLine_ || programPage_ ? u"-" : Fit(u"\u2011", u"-");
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

// The number a note reference shows, as the layout draws it: in the main text the number of
// the reference around it, in a note's text that of the note holding the paragraph.
std::u16string TPlainText::NoteMark(int32_t index, const TField* reference, int32_t font) const {
    if (!reference) {
        const TField* note = doc_.FindFieldAt({index, 0}, nullptr, nullptr, 255, fkNote);
        reference = note ? note->Reference : nullptr;
    }
    if (!reference) return {};
    return AnsiToWide(FontCodePage(font), reference->ResultText);
}

void TPlainText::AppendRun(const uint8_t* bytes, int32_t count, int32_t font, std::u16string& out) {
    if (!SymbolFace(font).empty()) {
        for (int32_t i = 0; i < count; ++i)
            out += SymbolChar(font, bytes[i]);
        return;
    }
    out += AnsiToWide(FontCodePage(font), std::string_view(reinterpret_cast<const char*>(bytes),
                                                           static_cast<size_t>(count)));
}

void TPlainText::Walk(const TPar& par, int32_t index, int32_t start, int32_t end, bool label,
                      std::u16string& out) {
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    int32_t font = DefaultCharFormat[cfFont];
    const TField* reference = nullptr;
    int32_t position = 0;
    for (int32_t o = 0; o < size && position < end;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            const int32_t from = std::max(start, position), to = std::min(end, position + run);
            if (from < to) AppendRun(b + o + (from - position), to - from, font, out);
            position += run;
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (code == cfFont) font = value;
        if (code == ccMarkStart || code == ccMarkEnd) {
            const TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own();
            if (field && field->Kind == fkNoteReference)
                reference = code == ccMarkStart ? field : nullptr;
        }
        if (!OccupiesPosition(code)) continue;
        if (position >= start) {
            if (code == ccWideChar) {
                const auto unit = static_cast<char16_t>(value & 0xFFFF);
                const char16_t symbol =
                    unit >= 0xF020 && unit <= 0xF0FF ? SymbolChar(font, unit) : char16_t{0};
                out += symbol ? symbol : unit;
            } else {
                const auto kind = static_cast<uint8_t>(CompanionByteOf(code, value));
                if (kind == scNoteNumber)
                    out += NoteMark(index, reference, font);
                else if (label && (kind == scObject || kind == scOleObject))
                    out += Fit(u"\u2022", u"*"); // a picture bullet
                else
                    out += Special(par, index, kind);
            }
        }
        ++position;
    }
}

// The label as it reads, followed by one space (a tab or space after it is the follow
// character, not the label's).
std::u16string TPlainText::Label(const TPar& par, int32_t index) {
    if (!par.Label || !TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own())
        return {};
    std::u16string label;
    Walk(*par.Label, index, 0, par.Label->CharCount(), true, label);
    while (!label.empty() && (label.back() == u' ' || label.back() == u'\t'))
        label.pop_back();
    if (!label.empty()) label += u' ';
    return label;
}

std::u16string TPlainText::Paragraph(int32_t index, int32_t start, int32_t end, bool label) {
    std::u16string out;
    const TPar* par = doc_.GetParagraph(index);
    if (!par) return out;
    if (label && par->Format[paList] != 0) out = Label(*par, index);
    end = std::min(end, par->CharCount());
    if (start < end) Walk(*par, index, start, end, false, out);
    return out;
}

class TTextWriter {
public:
    TTextWriter(TSaveContext& ctx, uint8_t encoding, uint32_t codePage)
        : ctx_(ctx), doc_(ctx.Doc), encoding_(encoding),
          text_(ctx.Doc, encoding, encoding == teAnsi ? codePage : 0, ctx.IsFileSave(),
                (ctx.Options.Flags & sfSingleLine) != 0) {}

    void Run();

private:
    void WriteParagraph(int32_t index, int32_t start, int32_t end);
    void Put(std::u16string_view text);

    TSaveContext& ctx_;
    TDoc& doc_;
    uint8_t encoding_;
    TPlainText text_;
    int32_t rangeEnd_ = 0;
    bool lastWhole_ = false; // the range's last paragraph is written to its end
};

void TTextWriter::Put(std::u16string_view text) {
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
        ctx_.WriteText(WideToAnsi(text_.CodePage(), text));
        return;
    default:
        ctx_.WriteText(WideToUtf8(WithoutLoneSurrogates(text)));
        return;
    }
}

void TTextWriter::WriteParagraph(int32_t index, int32_t start, int32_t end) {
    const TPar& par = *doc_.GetParagraph(index);
    // the label stands in a file when the paragraph is written from its start to its end
    const bool label = ctx_.IsFileSave() && start == 0 &&
                       (end >= par.CharCount() || (index == rangeEnd_ && lastWhole_));
    Put(text_.Paragraph(index, start, end, label));
}

void TTextWriter::Run() {
    ctx_.ProgressParagraph = 0;
    TDocRange range = ctx_.Options.Range;
    const TDocFileState& file = doc_.File;
    const bool singleLine = (ctx_.Options.Flags & sfSingleLine) != 0;
    // A file that ended with a line break gets it back when its text is written to the end,
    // and a UTF-16 file its odd last byte.
    const bool toTheEnd = ctx_.IsFileSave() && ComparePositions(range.End, ctx_.MainRange.End) >= 0;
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
    const bool utf16 = encoding_ == teUtf16LE || encoding_ == teUtf16BE;
    if (ctx_.IsFileSave() && (utf16 || (encoding_ == teUtf8 && file.TextEncoding == teUtf8 &&
                                        file.TextByteOrderMark && !file.SavingSelection)))
        Put(u"\uFEFF");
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
    if (toTheEnd && !singleLine && file.TextFinalLineBreak) Put(text_.LineEndOf(last));
    if (toTheEnd && utf16 && file.TextOddByte >= 0)
        ctx_.WriteByte(static_cast<uint8_t>(file.TextOddByte));
    ctx_.Flush();
}

// The code point at i of the text, and its length in units.
std::u16string_view CodePointAt(std::u16string_view text, size_t i) {
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    return text.substr(i, pair ? 2 : 1);
}

} // namespace

uint8_t WritePlainText(TSaveContext& ctx, uint8_t encoding, uint32_t codePage) {
    return RunWriter([&] { TTextWriter(ctx, encoding, codePage).Run(); });
}

std::u16string FindUnwritableCharacters(TDoc& doc, const TDocRange& range, uint32_t codePage,
                                        size_t limit) {
    TPlainText text(doc, teAnsi, codePage, true, false);
    std::u16string found;
    size_t count = 0;
    const int32_t first = std::clamp(range.Start.Par, 0, doc.ParagraphCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc.ParagraphCount() - 1);
    for (int32_t p = first; p <= last && count < limit; ++p) {
        const std::u16string paragraph = text.Paragraph(p, 0, INT32_MAX, true);
        bool lossy = false;
        WideToAnsi(text.CodePage(), paragraph, &lossy);
        if (!lossy) continue;
        for (size_t i = 0; i < paragraph.size() && count < limit;) {
            const std::u16string_view c = CodePointAt(paragraph, i);
            i += c.size();
            bool unwritable = false;
            WideToAnsi(text.CodePage(), c, &unwritable);
            if (!unwritable || found.find(c) != std::u16string::npos) continue;
            found += c;
            ++count;
        }
    }
    return found;
}

} // namespace vel
