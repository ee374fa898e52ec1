// The DOCX writer's paragraphs: w:p with the differences of its format from its style, runs
// that follow format changes one to one, special characters, complex fields, bookmarks, note
// references, pictures, and the paragraph and run property writers the styles and numbering
// parts use too.

#include "core/Languages.h"
#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/docx/DocxWriterImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <charconv>

namespace vel {

namespace {

// Points as "%g" would print them, always with a point.
std::string Points(int64_t twips) {
    // The result ends at done.ptr, since to_chars writes no terminating zero. 250 twips give
    // "12.5" and 240 give "12", with no trailing zeros; unlike printf, the call ignores the
    // locale, so no decimal comma can get into a style string.
    char buffer[32];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(twips) / 20,
                                    std::chars_format::general, 6);
    return std::string(buffer, done.ptr);
}

// A twip is 635 EMU (12700 a point, 20 twips a point). The percentage is applied first and drops
// fractions of a twip: 1440 twips at 50 give 720, then 720 * 12700 / 20 = 457200, half an inch.
// The 64-bit arithmetic leaves room for the large products in between.
int64_t Emu(int64_t twips, int64_t scale) {
    return twips * scale / 100 * 12700 / 20;
}

// For bytes below 0x80 alone: where char is signed, a higher byte would be sign-extended into a
// wrong unit, such as 0xE9 into 0xFFE9. WalkParagraph tests the bytes before it calls this.
std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

// Names are kept in UTF-8; bytes that are not UTF-8 are taken as Windows-1252.
std::u16string TDocxWriter::ModelText(std::string_view text) {
    return ModelNameToWide(text);
}

// ---- paragraphs ----

TCharFormat TDocxWriter::RunBase() const {
    // The format a run has before any properties of its own: the paragraph style's resolved
    // character format, overlaid with the words that the note reference style sets while a
    // reference mark is being written. CurrentRun subtracts it, so it must name the same reference
    // style as the w:rStyle written there.
    TCharFormat base = resolvedChar_[static_cast<size_t>(st_.Style)];
    const int32_t refStyle = st_.FootnoteRefMode  ? footnoteRefStyle_
                             : st_.EndnoteRefMode ? endnoteRefStyle_
                                                  : -1;
    if (const TStyle* style = StyleAt(refStyle))
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (IsSet(style->CharFormat[w])) base[w] = style->CharFormat[w];
    return base;
}

// The element goes in as child 0 because w:pPr must be the first child of w:p, and the callers
// that need it late, for the paragraph mark's format or a section, come when the runs are already
// there.
TXML* TDocxWriter::ParagraphProps() {
    if (!st_.PPr) st_.PPr = st_.Paragraph->InsertChild(0, "w:pPr");
    return st_.PPr;
}

// Order matters here: the properties first, then field marks held over from before this paragraph,
// then the text, then the ends of fields still open at the range's end. The mark's format and the
// section come last because only the walk finds them. WriteFieldEnd, CurrentRun and the others
// work on the paragraph set up here in st_.
void TDocxWriter::WriteParagraph(int32_t index, int32_t start, int32_t end, TXML* parent) {
    TPar& par = *doc_.GetParagraph(index);
    par.NormalizeControls();
    // The end is clamped first and then bounds the start, so start <= end holds for the walk and a
    // range beyond the text becomes an empty one.
    end = std::clamp(end, 0, par.CharCount());
    start = std::clamp(start, 0, end);
    st_.Paragraph = parent->AddChild("w:p");
    st_.PPr = nullptr;
    st_.Run = nullptr;
    st_.Ended = false;
    st_.Section = nullptr;
    st_.Story = doc_.GetStoryOfParagraph(index);
    st_.LastOfRange = index == range_.End.Par;
    // The style is used as an index into resolvedPar_ and resolvedChar_, so a number outside the
    // styles known to the save is brought to the nearest valid one.
    st_.Style = std::clamp(par.Format[paStyle], 0, std::max(0, stylesBefore_ - 1));

    // The format as a difference from what the reader gets from the style (and, for a list
    // paragraph, from the list level) and the document's defaults.
    TParFormat format = par.Format;
    TParFormat base = resolvedPar_[static_cast<size_t>(st_.Style)];
    st_.LevelTabs = -1;
    if (format[paList] != 0 && IsSet(format[paList]))
        if (const TAutoList* list =
                TAutoList::ResolveFor(static_cast<THandle>(format[paList]), &doc_).Own()) {
            TParFormat level = list->UsedLevel(format[paListLevel]).ParFormat;
            // Set words of the level override the style's in the base. Tabs are kept apart because
            // a level's stops join the style's instead of replacing them; WriteTabs merges the two
            // sets through LevelTabs.
            for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
                if (IsSet(level[w]) && w != paTabs) base[w] = level[w];
            if (IsSet(level[paTabs])) st_.LevelTabs = level[paTabs];
        }
    SubtractParFormat(format, base);
    // the level's stops, which the reader adds to the paragraph's, are cleared where the
    // paragraph has none
    if (st_.LevelTabs >= 0 && !IsSet(format[paTabs]))
        format[paTabs] = IsSet(par.Format[paTabs]) ? par.Format[paTabs] : -1;
    // The style is put back whatever the subtraction left of it, since WriteParagraphProps takes
    // w:pStyle from this word. The paInTable word gives no element in the paragraph's properties,
    // so it is dropped.
    format[paStyle] = st_.Style;
    format[paInTable] = UNDEFINED_VALUE;
    // words the reader takes only together
    if (IsSet(format[paList]) || IsSet(format[paListLevel])) {
        format[paList] = par.Format[paList];
        format[paListLevel] = par.Format[paListLevel];
    }
    if (IsSet(format[paLineSpacing]) || IsSet(format[paLineSpacingMultiple])) {
        // WriteParagraphProps writes w:line when paLineSpacing is set and then reads
        // paLineSpacingMultiple for the rule. If just one of them differs from the base, both must
        // therefore be there, or the change would be lost or read with the wrong rule.
        format[paLineSpacing] = par.Format[paLineSpacing];
        format[paLineSpacingMultiple] = par.Format[paLineSpacingMultiple];
    }
    st_.PPr = WriteParagraphProps(format, st_.Paragraph, -1, IsRightToLeftParagraph(par));

    // Marks that KeepRowEndMarks gathered from a row's end go in ahead of this paragraph's text,
    // in the order they were found. The exchange empties the list before the loop runs, so no mark
    // is written twice.
    for (const auto& [start, field] : std::exchange(st_.RowEndMarks, {}))
        WriteFieldMark(start, field);
    // Ends that WriteFieldEnd put off because their paragraph had ended. Ended is false again by
    // now, so this time they are written instead of being queued once more.
    for (TField* field : std::exchange(st_.PendingEnds, {}))
        WriteFieldEnd(field);
    WalkParagraph(par, index, start, end);
    // No later paragraph can close what is still open, so it is closed here, the last opened
    // first, which keeps nested fields nested. The check after the call makes the list shrink on
    // each pass even if the same field stands in it twice, as WriteFieldEnd erases the first entry
    // it finds.
    if (st_.LastOfRange)
        while (!st_.OpenMarks.empty()) {
            TField* field = st_.OpenMarks.back();
            st_.Ended = false;
            WriteFieldEnd(field);
            if (!st_.OpenMarks.empty() && st_.OpenMarks.back() == field) st_.OpenMarks.pop_back();
        }

    // After the walk, Current is the format in force at the paragraph's end, which is that of the
    // paragraph mark. It is written as w:rPr inside w:pPr, as a difference from the paragraph
    // style alone. The test for a set word comes before ParagraphProps, which would otherwise
    // create an empty w:pPr.
    TCharFormat mark = st_.Current;
    SubtractCharFormat(mark, resolvedChar_[static_cast<size_t>(st_.Style)]);
    mark[cfCharStyle] = UNDEFINED_VALUE;
    if (std::any_of(mark.W.begin(), mark.W.end(), IsSet)) {
        TXML* pPr = ParagraphProps();
        WriteRunProps(mark, pPr);
    }
    // This comes after the mark's w:rPr because the schema puts w:sectPr behind it in w:pPr.
    if (st_.Section) WriteSectionProps(*st_.Section, ParagraphProps());
}

// The buffer mixes text, where each nonzero byte is one position, with records of RECORD_SIZE
// bytes that begin with a zero byte and take a position only for some codes. The first loop finds
// the start and collects the format in force there, writing nothing; the second writes up to the
// end. Formats are changes from DefaultCharFormat, so a start in mid-paragraph needs every earlier
// attribute record replayed.
void TDocxWriter::WalkParagraph(const TPar& par, int32_t index, int32_t start, int32_t end) {
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    st_.Current = DefaultCharFormat;
    int32_t o = 0, position = 0;
    // The formats before the start; from offset 0 its marks are the loop's.
    while (o < size) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            // The start lies inside this run, so the run is left to the second loop. For a start
            // of 5 in a first run of 12, position stays 0 and skip becomes 5.
            if (position + run > start) break;
            position += run;
            o += run;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        if (OccupiesPosition(code)) {
            // A record that takes the start position itself belongs to the range and is left to
            // the second loop.
            if (position == start) break;
            ++position;
        } else if (IsAttributeCode(code)) {
            st_.Current[code] = RecordValue(b + o);
        } else if (start == 0) {
            // For a start of 0 the first mark ends this loop so that the second one writes it. For
            // a later start, the marks met before the first character of the range are passed
            // over.
            break;
        }
        o += RECORD_SIZE;
    }
    int32_t skip = start - position;
    // Text bytes are read in the code page of the font in force. From here on WriteControl renews
    // it at each font change.
    st_.CodePage = FontCodePage(st_.Current[cfFont]);
    // The companion byte of the last character gives its kind: one outside scParagraphMark to
    // scRowEnd means that no closing mark ends the paragraph.
    const int32_t count = par.CharCount();
    // A paragraph no mark ends (a story's last) keeps marks that start at its end.
    const bool openEnd =
        end >= count && (count == 0 || par.Companion.Bytes()[count - 1] < scParagraphMark ||
                         par.Companion.Bytes()[count - 1] > scRowEnd);
    while (o < size) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            if (position >= end) break;
            const int32_t from = skip;
            skip = 0;
            // Position is still the start of the run here, so the skipped bytes count against the
            // end too. With start 5 and end 9 in a run of 12 at position 0, from is 5 and take is
            // min(7, 4) = 4; position then becomes 9.
            const int32_t take = std::min(run - from, end - position - from);
            if (take > 0) {
                const std::string_view bytes(reinterpret_cast<const char*>(b + o + from),
                                             static_cast<size_t>(take));
                if (std::all_of(bytes.begin(), bytes.end(),
                                [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
                    AppendText(Widen(bytes));
                else
                    AppendText(AnsiToWide(st_.CodePage, bytes));
            }
            position += from + take;
            o += run;
            // The range ended within the run, so the records behind it belong to text outside the
            // range, and even the end marks among them are left alone.
            if (from + take < run) break;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        // At the end position attributes and end marks are still handled: they close the fields
        // that end here and bring Current to the format of the paragraph mark. A start mark there
        // belongs to what follows, unless no mark ends the paragraph.
        if (IsMarkCode(code) && position >= end && code == ccMarkStart && !openEnd) break;
        // The first record that is neither an attribute nor a mark ends the walk once the end is
        // reached.
        if (!IsAttributeCode(code) && !IsMarkCode(code) && position >= end) break;
        WriteControl(code, value, index, b + o + RECORD_SIZE, b + size);
        if (OccupiesPosition(code)) ++position;
        o += RECORD_SIZE;
    }
}

void TDocxWriter::WriteControl(uint8_t code, int32_t value, int32_t index, const uint8_t* next,
                               const uint8_t* limit) {
    (void)index;
    if (IsAttributeCode(code)) {
        // A run's properties are written when CurrentRun creates it, so the open run must be
        // closed before Current changes; the next text then gets a new w:r with the new format.
        CloseRun();
        st_.Current[code] = value;
        if (code == cfFont) st_.CodePage = FontCodePage(value);
        return;
    }
    switch (code) {
    case ccSpecialChar:
        WriteSpecial(static_cast<uint8_t>(value & 0xFF));
        return;
    case ccWideChar: {
        const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
        auto lowHalf = [](int32_t v) { return (v & 0xFFFF) >= 0xDC00 && (v & 0xFFFF) <= 0xDFFF; };
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // A high half pairs only with a low half in the very next record; a format change between
        // them leaves both alone. U+1F600 comes as D83D, then DE00: the first call finds the
        // partner and sets PairOpen, and the second sees PairOpen and appends its half as text.
        const bool pairs = high && next + RECORD_SIZE <= limit && next[0] == 0 &&
                           RecordCode(next) == ccWideChar && lowHalf(RecordValue(next));
        const bool lone = (high && !pairs) || (lowHalf(unit) && !st_.PairOpen);
        // This must follow the test for a lone half, which needs the value left by the previous
        // unit. Set earlier, it would be false for every low half and split each pair into two
        // symbols.
        st_.PairOpen = pairs;
        // XML holds no U+FFFE, U+FFFF or half of a pair as text: such a unit is kept as the
        // symbol of that code in the run's font
        if (lone || unit == 0xFFFE || unit == 0xFFFF)
            WriteUnitAsSymbol(unit);
        else
            AppendText(std::u16string_view(&unit, 1));
        return;
    }
    case ccSectionBreak:
        // Ended makes later field ends wait for the next paragraph. The section is just remembered
        // here; WriteParagraph writes it when the mark's format is known.
        st_.Ended = true;
        st_.Section = TSection::ResolveFor(static_cast<THandle>(value), &doc_).Own();
        return;
    case ccCellEnd:
    case ccRowEnd:
        st_.Ended = true;
        return;
    case ccObject:
    case ccOleObject:
        if (TDocObject* object = TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own())
            WriteObject(*object, CurrentRun());
        return;
    case ccMarkStart:
    case ccMarkEnd: {
        TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own();
        if (!field) return;
        // WriteNoteReference writes the mark at once, before the walk reaches the attribute
        // records behind this one. They are applied ahead of time here, and the walk later sets
        // the same values again.
        if (code == ccMarkStart && field->Kind == fkNoteReference)
            // the reference mark carries the format that follows its start
            for (const uint8_t* r = next;
                 r + RECORD_SIZE <= limit && r[0] == 0 && IsAttributeCode(RecordCode(r));
                 r += RECORD_SIZE)
                st_.Current[RecordCode(r)] = RecordValue(r);
        // This is decided here because the position in the buffer, needed to look ahead, is not
        // passed on to WriteFieldStart. That method takes the flag and resets it, so it holds for
        // this one field.
        st_.SymbolOnlyResult =
            code == ccMarkStart && field->IsSymbolField() && SymbolOnlyResult(value, next, limit);
        WriteFieldMark(code == ccMarkStart, field);
        return;
    }
    default:
        return;
    }
}

// Whether a symbol field's result, which starts before `next`, ends in the same paragraph after
// at most one character: the symbol that readers draw from the code. A longer result is text
// of its own, written as any field's.
bool TDocxWriter::SymbolOnlyResult(int32_t handle, const uint8_t* next, const uint8_t* limit) {
    // Text bytes and records that take a position count as characters; attributes and marks of
    // other fields do not. Start, font change, one byte, end gives 1 and true; two bytes give
    // false. An end mark with another handle is passed over, and without this field's own end in
    // the paragraph the answer is false.
    int32_t characters = 0;
    for (const uint8_t* r = next; r < limit;) {
        if (*r != 0) {
            ++characters;
            ++r;
            continue;
        }
        if (r + RECORD_SIZE > limit) break;
        const uint8_t code = RecordCode(r);
        if (code == ccMarkEnd && RecordValue(r) == handle) return characters <= 1;
        if (OccupiesPosition(code)) ++characters;
        r += RECORD_SIZE;
    }
    return false;
}

// Runs are created when something is first put into them, so a series of format changes without
// text between them leaves no empty w:r. The properties are fixed at that moment: whatever affects
// them (Current, InFieldCode, the reference modes) must be set while no run is open.
TXML* TDocxWriter::CurrentRun() {
    if (st_.Run) return st_.Run;
    st_.Run = st_.Paragraph->AddChild("w:r");
    TCharFormat format = st_.Current;
    SubtractCharFormat(format, RunBase());
    const int32_t refStyle = st_.FootnoteRefMode  ? footnoteRefStyle_
                             : st_.EndnoteRefMode ? endnoteRefStyle_
                                                  : -1;
    // A character style is named just for note reference marks. RunBase has already taken that
    // style's words out of the difference, so the two must agree.
    format[cfCharStyle] = refStyle >= 0 ? refStyle : UNDEFINED_VALUE;
    // The runs that hold a field's code and its marks show no text of the result, so they carry no
    // font.
    if (st_.InFieldCode) format[cfFont] = UNDEFINED_VALUE;
    WriteRunProps(format, st_.Run);
    return st_.Run;
}

TXML* TDocxWriter::CurrentText() {
    TXML* run = CurrentRun();
    // Text is joined to the last w:t only if that is the run's last child. After a tab or a break
    // a new w:t begins, or the text would land in front of it.
    TXML* last = run->Child(run->Count() - 1);
    if (last && last->Tag == "w:t") return last;
    return run->AddChild("w:t");
}

void TDocxWriter::AppendText(std::u16string_view text) {
    // While a symbol field is open its result is dropped, since readers draw the symbol from the
    // code. Returning before CurrentText also keeps empty text from opening a run.
    if (text.empty() || st_.SymbolField) return;
    TXmlText& out = CurrentText()->Text;
    // The w:t may already hold text from earlier calls, so just the part added now is checked.
    const size_t from = out.size();
    out += text;
    // XML holds no control character but tab, LF and CR and no U+FFFE or U+FFFF: each
    // becomes U+FFFD, as a lone surrogate does in the XML writer, so the text keeps its
    // length and its other characters. (A pair's halves come one call each.)
    for (size_t i = from; i < out.size(); ++i) {
        const char16_t c = out[i];
        if ((c < 32 && c != 9 && c != 10 && c != 13) || c == 0xFFFE || c == 0xFFFF) out[i] = 0xFFFD;
    }
}

void TDocxWriter::WriteUnitAsSymbol(char16_t unit) {
    // As in AppendText, nothing is written for the result of an open symbol field.
    if (st_.SymbolField) return;
    TXML* sym = CurrentRun()->AddChild("w:sym");
    const TFontManager* fonts = FontManager();
    if (const TRegFont* font = fonts ? fonts->GetRegFont(st_.Current[cfFont]) : nullptr)
        sym->AddAttributeW("w:font", ModelText(font->Name));
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string code;
    // Takes four bits at a time from the top, so the code always has four digits: 0xD83D gives D,
    // 8, 3, D.
    for (int shift = 12; shift >= 0; shift -= 4)
        code += digits[(unit >> shift) & 15];
    Attr(sym, "w:char", code);
}

void TDocxWriter::WriteSpecial(uint8_t kind) {
    if (st_.SymbolField) return;
    // The run is fetched when an element is really added, so kinds that write nothing, such as
    // scRowEnd, do not leave an empty run behind.
    auto element = [&](std::string_view tag) { return CurrentRun()->AddChild(tag); };
    switch (kind) {
    case scColumnBreak:
        Attr(element("w:br"), "w:type", "column");
        return;
    case scLineBreak:
        Attr(element("w:br"), "w:type", "textWrapping");
        return;
    case scPageBreak:
        Attr(element("w:br"), "w:type", "page");
        return;
    case scTab:
        element("w:tab");
        return;
    case scNonBreakingSpace:
        AppendText(u"\u00A0");
        return;
    case scNonBreakingHyphen:
        element("w:noBreakHyphen");
        return;
    case scEmDash:
        AppendText(u"\u2014");
        return;
    case scEnDash:
        AppendText(u"\u2013");
        return;
    case scOptionalHyphen:
        element("w:softHyphen");
        return;
    case scNoteNumber:
        // In a note its number mark; in the text a reference shows the number, and a mark
        // outside both is kept as a footnote's.
        if (st_.Story == 1 || (st_.Story != 2 && !st_.FootnoteRefMode && !st_.EndnoteRefMode))
            element("w:footnoteRef");
        if (st_.Story == 2) element("w:endnoteRef");
        return;
    case scEnSpace:
        AppendText(u"\u2002");
        return;
    case scEmSpace:
        AppendText(u"\u2003");
        return;
    case scQuarterEmSpace:
        AppendText(u"\u2005");
        return;
    case scParagraphMark:
    case scSectionBreak:
    case scCellEnd:
    case scRowEnd:
        // The characters that close a paragraph have no element of their own, as w:p itself ends
        // it. From here on WriteFieldEnd holds field ends back for the next paragraph.
        st_.Ended = true;
        return;
    default:
        return;
    }
}

// ---- fields, bookmarks and note marks ----

void TDocxWriter::WriteFieldMark(bool start, TField* field) {
    if (start)
        WriteFieldStart(field);
    else
        WriteFieldEnd(field);
}

// Writes nothing itself: it collects the field marks in the row end's buffer, in order, and the
// next WriteParagraph puts them at its start. Marks whose handle no longer resolves to a field are
// left out.
void TDocxWriter::KeepRowEndMarks(const TPar& rowEnd) {
    const uint8_t* b = rowEnd.RunBuffer.Bytes();
    const int32_t size = rowEnd.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        if (code == ccMarkStart || code == ccMarkEnd)
            if (TField* field =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc_).Own())
                st_.RowEndMarks.emplace_back(code == ccMarkStart, field);
        o += RECORD_SIZE;
    }
}

void TDocxWriter::WriteFieldStart(TField* field) {
    switch (field->Kind) {
    case fkField: {
        CloseRun();
        // Set after the previous run is closed and before the next one opens, because CurrentRun
        // reads it to leave out the font. The begin mark, the code and the separator each get a
        // run of their own.
        st_.InFieldCode = true;
        TXML* begin = CurrentRun()->AddChild("w:fldChar");
        Attr(begin, "w:fldCharType", "begin");
        if (field->IsLocked()) Attr(begin, "w:fldLock", "true");
        CloseRun();
        TXML* code = CurrentRun()->AddChild("w:instrText");
        code->Text = u" " + field->Instruction + u" ";
        CloseRun();
        // A symbol field has no result: readers draw the symbol from the code.
        if (field->IsSymbolField() && std::exchange(st_.SymbolOnlyResult, false))
            st_.SymbolField = field;
        else if (!field->IsXE()) {
            // The separator divides the code from the result that the walk writes next. An XE
            // field goes without one, having no result to show; a symbol field with a longer
            // result gets it like any other.
            Attr(CurrentRun()->AddChild("w:fldChar"), "w:fldCharType", "separate");
            CloseRun();
        }
        st_.InFieldCode = false;
        break;
    }
    case fkBookmark: {
        // Returning before the field joins OpenMarks also silences its end, since WriteFieldEnd
        // ignores a field that is not listed there.
        if (field->Flags & FIELD_HIDDEN_BOOKMARK) return;
        TXML* mark = st_.Paragraph->AddChild("w:bookmarkStart");
        AttrInt(mark, "w:id", bookmarkIds_[field]);
        mark->AddAttributeW("w:name", field->Instruction);
        // The bookmark is a child of w:p, beside the runs. If the open run went on taking text,
        // what follows the bookmark would land in front of it; the same holds for w:bookmarkEnd.
        CloseRun();
        break;
    }
    case fkNoteReference:
        // This case returns before the common push at the bottom, so the field is listed here.
        // Without it WriteFieldEnd would ignore the end mark and the reference mode would stay on.
        st_.OpenMarks.push_back(field);
        WriteNoteReference(field);
        return;
    // The number in front of a note's own text: until the end mark its runs take the endnote
    // reference style in story 2 and the footnote one elsewhere.
    case fkNoteNumberMark:
        (st_.Story == 2 ? st_.EndnoteRefMode : st_.FootnoteRefMode) = true;
        CloseRun();
        break;
    default:
        return; // note texts, header and footer holders, locked marks
    }
    st_.OpenMarks.push_back(field);
}

void TDocxWriter::WriteFieldEnd(TField* field) {
    const auto it = std::find(st_.OpenMarks.begin(), st_.OpenMarks.end(), field);
    // An end whose start was not written, for example because the range begins inside the field or
    // the bookmark is hidden, gives no output, so no end stands without its beginning.
    if (it == st_.OpenMarks.end()) return;
    // In the range's last paragraph there is no next one to wait for, so the end is written at
    // once. A field held back stays in OpenMarks until its end is really written.
    if (st_.Ended && !st_.LastOfRange) {
        // after the paragraph's end: the mark closes at the start of the next paragraph
        if (std::find(st_.PendingEnds.begin(), st_.PendingEnds.end(), field) ==
            st_.PendingEnds.end())
            st_.PendingEnds.push_back(field);
        return;
    }
    st_.OpenMarks.erase(it);
    switch (field->Kind) {
    case fkField:
        // Text is let through again from here; it was held back since the start of the symbol
        // field.
        if (st_.SymbolField == field) st_.SymbolField = nullptr;
        CloseRun();
        st_.InFieldCode = true;
        Attr(CurrentRun()->AddChild("w:fldChar"), "w:fldCharType", "end");
        st_.InFieldCode = false;
        CloseRun();
        return;
    case fkBookmark:
        AttrInt(st_.Paragraph->AddChild("w:bookmarkEnd"), "w:id", bookmarkIds_[field]);
        CloseRun();
        return;
    case fkNoteReference:
    case fkNoteNumberMark:
        // One of the two modes at most is meant to be on, so both are cleared without asking
        // which. Closing the run keeps the text that follows out of the reference style.
        st_.FootnoteRefMode = st_.EndnoteRefMode = false;
        CloseRun();
        return;
    default:
        return;
    }
}

// The notes are taken from the field index once a save: looking each up in the index alone
// walks every field of the document once per note.
bool TDocxWriter::NoteRange(const TField* note, TDocRange& range) {
    doc_.RebuildFieldIndex();
    if (!notesIndexed_) {
        notesIndexed_ = true;
        for (const TField* field : doc_.FieldIndex.Fields)
            if (field->Kind == fkNote) indexedNotes_.insert(field);
    }
    // False for no note or for one missing from the index; the range is then left as it was and
    // WriteNoteReference writes an empty note.
    if (!note || !indexedNotes_.count(note)) return false;
    range = {note->Start, note->End};
    return true;
}

// The note's text goes into its part first, then the reference into the paragraph under the same
// id. The reference mode stays on afterwards, so a custom mark that follows as text takes the
// reference style too, until WriteFieldEnd turns it off.
void TDocxWriter::WriteNoteReference(TField* reference) {
    TField* note = reference->Note;
    const bool endnote = note && note->Endnote;
    const int32_t kind = endnote ? 2 : 1;
    TXML* part = EnsureNotesPart(kind);
    // Footnotes and endnotes are numbered apart. The id is taken before the note's text is
    // written, so a reference met within that text would get another one.
    const int32_t id = nextNoteId_[kind - 1]++;
    TXML* holder = part->AddChild(endnote ? "w:endnote" : "w:footnote");
    AttrInt(holder, "w:id", id);
    TDocRange range{};
    if (NoteRange(note, range)) WriteStoryRange(range, part, holder);
    // A note must hold at least one paragraph, so a note without a range still gets an empty one.
    if (holder->Count() == 0) holder->AddChild("w:p");
    CloseRun();
    (endnote ? st_.EndnoteRefMode : st_.FootnoteRefMode) = true;
    TXML* mark = CurrentRun()->AddChild(endnote ? "w:endnoteReference" : "w:footnoteReference");
    if (!reference->IsAutoNumbered()) Attr(mark, "w:customMarkFollows", "1");
    AttrInt(mark, "w:id", id);
}

// ---- paragraph properties ----

TXML* TDocxWriter::WriteParagraphProps(const TParFormat& f, TXML* parent, int32_t tabsStyle,
                                       bool rightToLeft) {
    // Style 0 is not named, since a paragraph without w:pStyle has the default style; with
    // stylesMode_ on no style is named at all.
    const bool style = IsSet(f[paStyle]) && !stylesMode_ && f[paStyle] != 0;
    if (!style && !rightToLeft &&
        std::none_of(f.W.begin(), f.W.end(), [&](int32_t v) { return IsSet(v); }))
        return nullptr;
    // The style and paInTable words lead to no element here, so they do not count. WriteParagraph
    // always sets the style word, so this is the test that spares a plain paragraph in style 0 an
    // empty w:pPr.
    if (!style && !rightToLeft) {
        bool any = false;
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            if (w != paStyle && w != paInTable && IsSet(f[w])) any = true;
        if (!any) return nullptr;
    }
    // The schema fixes the order of the children, and the code below follows it: a new property
    // must go in at its place in that sequence, not simply at the end.
    TXML* pPr = parent->AddChild("w:pPr");
    if (style) Attr(pPr->AddChild("w:pStyle"), "w:val", StyleId(f[paStyle]));
    if (IsSet(f[paKeepWithNext])) SetValOff(pPr, "w:keepNext", f[paKeepWithNext]);
    if (IsSet(f[paKeepTogether])) SetValOff(pPr, "w:keepLines", f[paKeepTogether]);
    if (IsSet(f[paPageBreakBefore])) SetValOff(pPr, "w:pageBreakBefore", f[paPageBreakBefore]);
    if (IsSet(f[paWidowControl])) SetValOff(pPr, "w:widowControl", f[paWidowControl]);
    if (IsSet(f[paList]) || IsSet(f[paListLevel])) {
        TXML* numPr = pPr->AddChild("w:numPr");
        if (IsSet(f[paListLevel])) SetValInt(numPr->AddChild("w:ilvl"), f[paListLevel]);
        if (IsSet(f[paList]))
            SetValInt(numPr->AddChild("w:numId"),
                      f[paList] == 0 ? 0 : ctx_.ListSaveNumber(f[paList]));
    }
    if (IsSet(f[paTabs])) WriteTabs(f, pPr, tabsStyle);
    if (IsSet(f[paNoHyphenation])) SetValOff(pPr, "w:suppressAutoHyphens", f[paNoHyphenation]);
    // Its alignment stays as it is: in such a paragraph "left" is the side it starts at, the
    // right, as this program shows it.
    if (rightToLeft) pPr->AddChild("w:bidi");
    if (IsSet(f[paSpaceBefore]) || IsSet(f[paSpaceAfter]) || IsSet(f[paLineSpacing])) {
        TXML* spacing = pPr->AddChild("w:spacing");
        auto space = [&](int32_t value, std::string_view name, std::string_view automatic) {
            if (!IsSet(value)) return;
            // A value of -20 stands for automatic space: it is written as 280 twips, 14 points,
            // together with the automatic attribute. Other values go out unchanged.
            AttrInt(spacing, name, value == -20 ? 280 : value);
            // only when on: LibreOffice takes the attribute, even off, as the automatic
            // spacing of web pages and drops the space between the items of a list
            if (value == -20) Attr(spacing, automatic, "1");
        };
        space(f[paSpaceBefore], "w:before", "w:beforeAutospacing");
        space(f[paSpaceAfter], "w:after", "w:afterAutospacing");
        if (IsSet(f[paLineSpacing])) {
            const int32_t line = f[paLineSpacing];
            // With the multiple on, the value is in 240ths of a line, so 360 is one and a half
            // lines. Otherwise the sign chooses the rule: -240 becomes 240 with "exact", and 240
            // stays 240 with "atLeast". The absolute value is taken in 64 bits so that the lowest
            // 32-bit number does not overflow.
            const bool multiple = f[paLineSpacingMultiple] != 0;
            AttrInt(spacing, "w:line", multiple ? line : std::abs(int64_t{line}));
            Attr(spacing, "w:lineRule", multiple ? "auto" : line < 0 ? "exact" : "atLeast");
        }
    }
    if (IsSet(f[paLeftIndent]) || IsSet(f[paFirstIndent]) || IsSet(f[paRightIndent])) {
        TXML* ind = pPr->AddChild("w:ind");
        if (IsSet(f[paLeftIndent])) AttrInt(ind, "w:left", f[paLeftIndent]);
        if (IsSet(f[paRightIndent])) AttrInt(ind, "w:right", f[paRightIndent]);
        if (IsSet(f[paFirstIndent])) {
            // The hanging indent is written as a positive distance: -360 becomes w:hanging 360.
            if (f[paFirstIndent] < 0)
                AttrInt(ind, "w:hanging", -int64_t{f[paFirstIndent]});
            else
                AttrInt(ind, "w:firstLine", f[paFirstIndent]);
        }
    }
    if (IsSet(f[paContextualSpacing]))
        SetValOff(pPr, "w:contextualSpacing", f[paContextualSpacing]);
    if (IsSet(f[paAlignment])) {
        static constexpr std::string_view names[] = {"left", "center", "right", "both"};
        Attr(pPr->AddChild("w:jc"), "w:val", names[std::clamp(f[paAlignment], 0, 3)]);
    }
    if (IsSet(f[paOutlineLevel]))
        SetValInt(pPr->AddChild("w:outlineLvl"), std::clamp(f[paOutlineLevel], 0, 9));
    return pPr;
}

// A reader adds a paragraph's or style's stops to the inherited ones, so a missing stop has to be
// cleared by name. With tabsStyle -1 the stops are compared with those of the paragraph's style
// and list level, with 0 or more with those of that style's base, and with anything lower with
// none.
void TDocxWriter::WriteTabs(const TParFormat& format, TXML* pPr, int32_t tabsStyle) {
    const TTabManager* manager = TabManager();
    if (!manager) return;
    static const TTabTable none;
    const TTabTable* own = manager->Table(format[paTabs]);
    // An index without a table, such as the -1 from WriteParagraph for a paragraph that has no
    // stops, counts as an empty set, so every inherited stop is cleared.
    if (!own) own = &none;
    std::vector<int32_t> cleared;
    const TTabTable* inherited = nullptr;
    TTabTable fromStyleAndLevel;
    if (tabsStyle == -1) {
        inherited = manager->Table(resolvedPar_[static_cast<size_t>(st_.Style)][paTabs]);
        if (const TTabTable* level = manager->Table(st_.LevelTabs)) {
            // The level's stops go in first and a style's stop is added only where the level has
            // none, so the level wins at a shared position.
            fromStyleAndLevel.Assign(*level);
            if (inherited)
                for (int32_t stop : inherited->Stops())
                    if (!fromStyleAndLevel.HasTabAt(TabPosition(stop)))
                        fromStyleAndLevel.AddTab(stop);
            fromStyleAndLevel.Sort();
            inherited = &fromStyleAndLevel;
        }
        if (inherited)
            for (int32_t stop : inherited->Stops())
                if (!own->HasTabAt(TabPosition(stop))) cleared.push_back(TabPosition(stop));
    } else if (tabsStyle >= 0) {
        // The base's resolved stops are every stop of the style's chain of bases.
        const TStyle* style = doc_.Styles->Get(tabsStyle);
        const int32_t base = style ? style->BaseStyle : -1;
        // Keeps the index within resolvedPar_ and passes over a style that names itself as its
        // base. As inherited stays null in this branch, all of the style's own stops are written
        // below.
        if (base >= 0 && base < stylesBefore_ && base != tabsStyle)
            if (const TTabTable* table =
                    manager->Table(resolvedPar_[static_cast<size_t>(base)][paTabs]))
                for (int32_t stop : table->Stops())
                    if (!own->HasTabAt(TabPosition(stop))) cleared.push_back(TabPosition(stop));
    }
    std::vector<int32_t> added;
    // Stops are compared whole here but by position alone for clearing. An inherited left stop at
    // 720 and an own right stop at 720 give one added stop and no clear, because the new one takes
    // the old one's place.
    for (int32_t stop : own->Stops())
        if (!inherited || std::find(inherited->Stops().begin(), inherited->Stops().end(), stop) ==
                              inherited->Stops().end())
            added.push_back(stop);
    if (cleared.empty() && added.empty()) return;
    // the schema wants the stops in position order
    std::vector<std::pair<int32_t, int32_t>> stops; // position, packed stop or -1 to clear
    for (int32_t at : cleared)
        stops.emplace_back(at, -1);
    for (int32_t stop : added)
        stops.emplace_back(TabPosition(stop), stop);
    // No position occurs as both cleared and added, because a stop is cleared just where the
    // paragraph or style has none of its own.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TXML* tabs = pPr->AddChild("w:tabs");
    for (const auto& [at, stop] : stops) {
        TXML* tab = tabs->AddChild("w:tab");
        if (stop < 0) {
            Attr(tab, "w:val", "clear");
            AttrInt(tab, "w:pos", at);
            continue;
        }
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop(stop, position, alignment, leader);
        static constexpr std::string_view alignments[] = {"left", "center", "right", "decimal",
                                                          "bar"};
        static constexpr std::string_view leaders[] = {"none", "dot", "hyphen", "underscore"};
        // a list's tab has no name of its own in the list
        Attr(tab, "w:val", alignment >= 0 && alignment <= 4 ? alignments[alignment] : "num");
        // "none" is what a missing attribute means, so it is not written, and neither is a leader
        // outside the list.
        if (leader > 0 && leader <= 3) Attr(tab, "w:leader", leaders[leader]);
        AttrInt(tab, "w:pos", position);
    }
}

// ---- run properties ----

TXML* TDocxWriter::WriteRunProps(const TCharFormat& f, TXML* parent) {
    const bool style = IsSet(f[cfCharStyle]) && f[cfCharStyle] >= 0;
    bool any = style;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (w != cfCharStyle && IsSet(f[w])) any = true;
    if (!any) return nullptr;
    TXML* rPr = parent->AddChild("w:rPr");
    if (style) Attr(rPr->AddChild("w:rStyle"), "w:val", StyleId(f[cfCharStyle]));
    if (IsSet(f[cfFont])) {
        const TFontManager* fonts = FontManager();
        const TRegFont* font = fonts ? fonts->GetRegFont(f[cfFont]) : nullptr;
        if (font) {
            TXML* node = rPr->AddChild("w:rFonts");
            const std::u16string face = ModelText(font->Name);
            // A side effect to keep in mind: each font written here is also noted with its
            // character set under its name, the default set standing in for an undefined one.
            fontCharsets_[font->Name].insert(
                font->CharacterSet == UNDEFINED_VALUE ? DefaultCharset : font->CharacterSet);
            for (const char* name : {"w:ascii", "w:hAnsi", "w:eastAsia"})
                node->AddAttributeW(name, face);
        }
    }
    auto toggle = [&](int word, std::string_view tag) {
        // The test is for a set word, not for a true one: bold set to 0 must be passed on too, to
        // undo the bold of a style.
        if (IsSet(f[word])) SetValOff(rPr, tag, f[word]);
    };
    toggle(cfBold, "w:b");
    toggle(cfItalic, "w:i");
    toggle(cfAllCaps, "w:caps");
    toggle(cfSmallCaps, "w:smallCaps");
    toggle(cfStrike, "w:strike");
    toggle(cfDoubleStrike, "w:dstrike");
    toggle(cfOutline, "w:outline");
    toggle(cfShadow, "w:shadow");
    toggle(cfEmboss, "w:emboss");
    toggle(cfEngrave, "w:imprint");
    std::string language;
    // Language 1024 means text without proofing and becomes w:noProof, in place of a language tag.
    if (IsSet(f[cfLanguage]) && f[cfLanguage] == 1024)
        Attr(rPr->AddChild("w:noProof"), "w:val", "1");
    else if (IsSet(f[cfLanguage]) && f[cfLanguage] > 0)
        language = LangIdToTag(static_cast<uint32_t>(f[cfLanguage]));
    if (IsSet(f[cfColor])) Attr(rPr->AddChild("w:color"), "w:val", ColorToHex(f[cfColor]));
    if (IsSet(f[cfSpacing])) SetValInt(rPr->AddChild("w:spacing"), f[cfSpacing]);
    if (IsSet(f[cfScale])) SetValInt(rPr->AddChild("w:w"), f[cfScale]);
    if (IsSet(f[cfKerning])) SetValInt(rPr->AddChild("w:kern"), f[cfKerning]);
    // The element counts in half-points, so 3 is written as 6.
    if (IsSet(f[cfPosition])) SetValInt(rPr->AddChild("w:position"), int64_t{f[cfPosition]} * 2);
    if (IsSet(f[cfSize])) {
        // One size for every script, as this program shows the text: right-to-left and other
        // complex scripts take theirs from w:szCs elsewhere.
        SetValInt(rPr->AddChild("w:sz"), f[cfSize]);
        SetValInt(rPr->AddChild("w:szCs"), f[cfSize]);
    }
    bool shading = false;
    if (IsSet(f[cfHighlight])) {
        const int32_t color = f[cfHighlight];
        // A highlight can only be one of a fixed set of named colours. Any other colour, and white
        // as well, becomes a shading fill instead, which has to wait until w:u is written.
        const std::string_view name =
            color == 0xFFFFFF ? std::string_view() : DocxHighlightName(color);
        if (!name.empty())
            Attr(rPr->AddChild("w:highlight"), "w:val", name);
        else
            shading = true;
    }
    if (IsSet(f[cfUnderline]) || IsSet(f[cfUnderlineColor])) {
        TXML* u = rPr->AddChild("w:u");
        if (IsSet(f[cfUnderline])) {
            const std::string_view name = DocxUnderlineName(f[cfUnderline]);
            if (!name.empty()) Attr(u, "w:val", name);
        }
        if (IsSet(f[cfUnderlineColor])) Attr(u, "w:color", ColorToHex(f[cfUnderlineColor]));
    }
    if (shading) {
        TXML* shd = rPr->AddChild("w:shd");
        Attr(shd, "w:val", "clear");
        Attr(shd, "w:color", "auto");
        Attr(shd, "w:fill", ColorToHex(f[cfHighlight]));
    }
    // Values outside the three names are left out and not clamped, as the value is the index into
    // the list.
    if (IsSet(f[cfVertPos]) && f[cfVertPos] >= 0 && f[cfVertPos] <= 2) {
        static constexpr std::string_view names[] = {"baseline", "superscript", "subscript"};
        Attr(rPr->AddChild("w:vertAlign"), "w:val", names[f[cfVertPos]]);
    }
    if (!language.empty()) Attr(rPr->AddChild("w:lang"), "w:val", language);
    return rPr;
}

// ---- pictures and horizontal lines ----

void TDocxWriter::WriteObject(TDocObject& object, TXML* run) {
    // A metafile is written even if HasData says no, while another picture without data gives no
    // element.
    if (object.IsHorizontalLine())
        WriteHorizontalLine(object, run);
    else if (object.Image.HasData() || object.Image.Kind == ikMetafile)
        WriteDrawing(object, run);
}

void TDocxWriter::WriteHorizontalLine(TDocObject& object, TXML* run) {
    TXML* rect = run->AddChild("w:pict")->AddChild("v:rect");
    std::string style;
    const int32_t width = object.GetProperty(spDxWidthHR);
    const int32_t height = object.GetProperty(spDxHeightHR);
    // Sizes that are unset or zero are left out of the style. A width of 2400 and a height of 30
    // give "width:120pt;height:1.5pt"; without the width, no semicolon comes first.
    if (IsSet(width) && width > 0) style = "width:" + Points(width) + "pt";
    if (IsSet(height) && height > 0)
        style += (style.empty() ? "" : ";") + std::string("height:") + Points(height) + "pt";
    if (!style.empty()) Attr(rect, "style", style);
    const int32_t percent = object.GetProperty(spPctHR);
    if (IsSet(percent) && percent >= 0) AttrInt(rect, "o:hrpct", percent);
    const int32_t align = object.GetProperty(spAlignHR);
    // Any other value, an unset one included, means left.
    Attr(rect, "o:hralign", align == 1 ? "center" : align == 2 ? "right" : "left");
    Attr(rect, "o:hrstd", "t");
    Attr(rect, "o:hrnoshade", "t");
    Attr(rect, "o:hr", "t");
    // an automatic fill is no colour: the reader's own default then applies
    const int32_t fill = object.GetProperty(spFillColor);
    if (IsSet(fill) && fill != AUTOMATIC_COLOR) Attr(rect, "fillcolor", "#" + ColorToHex(fill));
    Attr(rect, "stroked", "f");
}

void TDocxWriter::WriteDrawing(TDocObject& picture, TXML* run) {
    const TDocObjFormatParams& params = picture.Params;
    // A picture zoomed to fit keeps its own scales: layout fits it to the page again.
    const int64_t cx = Emu(params.GoalWidth, params.ScaleX);
    const int64_t cy = Emu(params.GoalHeight, params.ScaleY);
    // The picture's data goes into the package first; the id that comes back is what a:blip refers
    // to below.
    const std::string id = WriteMediaFile(picture);
    TXML* inline_ = run->AddChild("w:drawing")->AddChild("wp:inline");
    TXML* extent = inline_->AddChild("wp:extent");
    AttrInt(extent, "cx", cx);
    AttrInt(extent, "cy", cy);
    TXML* docPr = inline_->AddChild("wp:docPr");
    // Drawing ids are counted through the save so that no two drawings written here share one. The
    // id inside pic:cNvPr stays 0.
    AttrInt(docPr, "id", nextDocPrId_++);
    Attr(docPr, "name", "");
    TXML* graphic = inline_->AddChild("a:graphic");
    Attr(graphic, "xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    TXML* data = graphic->AddChild("a:graphicData");
    Attr(data, "uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    TXML* pic = data->AddChild("pic:pic");
    Attr(pic, "xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    TXML* nv = pic->AddChild("pic:nvPicPr");
    TXML* cNvPr = nv->AddChild("pic:cNvPr");
    Attr(cNvPr, "id", "0");
    Attr(cNvPr, "name", "");
    Attr(nv->AddChild("pic:cNvPicPr")->AddChild("a:picLocks"), "noChangeAspect",
         picture.GetProperty(spFLockAspectRatio) == 1 ? "1" : "0");
    TXML* fill = pic->AddChild("pic:blipFill");
    Attr(fill->AddChild("a:blip"), "r:embed", id);
    fill->AddChild("a:srcRect");
    fill->AddChild("a:stretch")->AddChild("a:fillRect");
    TXML* shape = pic->AddChild("pic:spPr");
    Attr(shape, "bwMode", "auto");
    TXML* xfrm = shape->AddChild("a:xfrm");
    TXML* off = xfrm->AddChild("a:off");
    Attr(off, "x", "0");
    Attr(off, "y", "0");
    TXML* ext = xfrm->AddChild("a:ext");
    // The same size as in wp:extent above; the two must stay equal, one being the room in the line
    // and the other the size of the picture itself.
    AttrInt(ext, "cx", cx);
    AttrInt(ext, "cy", cy);
    TXML* geometry = shape->AddChild("a:prstGeom");
    Attr(geometry, "prst", "rect");
    geometry->AddChild("a:avLst");
    shape->AddChild("a:noFill");
    if (params.FitToPage) AddComment(inline_, "vlm:zoomToFitPage", "1");
    // Looked up by pointer so that a shape type set to 0 is still written, while one that was
    // never set is not.
    if (const int32_t* type = params.FindProperty(spShapeType))
        AddComment(inline_, "vlm:shapeType", std::to_string(*type));
}

// The VML form of a picture, sized in points instead of EMU: a goal width of 1440 twips at 50
// gives 720 twips, "36pt". The goals are widened to 64 bits before the multiplication so that
// large scales do not overflow.
void TDocxWriter::WriteVmlPicture(TDocObject& picture, TXML* parent) {
    const TDocObjFormatParams& params = picture.Params;
    const int64_t width = int64_t{params.GoalWidth} * params.ScaleX / 100;
    const int64_t height = int64_t{params.GoalHeight} * params.ScaleY / 100;
    TXML* shape = parent->AddChild("w:pict")->AddChild("v:shape");
    Attr(shape, "style", "width:" + Points(width) + "pt;height:" + Points(height) + "pt");
    TXML* data = shape->AddChild("v:imagedata");
    Attr(data, "r:id", WriteMediaFile(picture));
    Attr(data, "o:title", "");
    // Unlike WriteDrawing, which writes "0" for a free aspect ratio, this adds the lock element
    // only when the ratio is locked.
    if (picture.GetProperty(spFLockAspectRatio) == 1) {
        TXML* lock = shape->AddChild("o:lock");
        Attr(lock, "v:ext", "edit");
        Attr(lock, "aspectratio", "t");
    }
}

} // namespace vel
