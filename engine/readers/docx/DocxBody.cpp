// The DOCX reader's body text: containers, paragraphs, runs and their text, breaks and
// symbols, bookmarks, simple and complex fields, and hyperlinks.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "engine/readers/docx/TextPieces.h"
#include "platform/text/CodePage.h"
#include "platform/text/SymbolFontChars.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// Property elements and the table grid hold no text of their own.
bool HoldsNoText(std::string_view tag) {
    // The suffix test takes whole families at once: w:pPr, w:rPr, w:sdtPr and w:tblPrEx all match.
    // Their owners read them on their own, so the generic descent must not walk into them.
    return tag.ends_with("Pr") || tag.ends_with("PrEx") || tag == "w:tblGrid" || tag == "w:del" ||
           tag == "w:moveFrom";
}

// The special character of a byte of a single-byte code page that the model keeps as one.
uint8_t ByteSpecial(uint8_t c) {
    // 0 means that the byte has no special code and stays what it is.
    switch (c) {
    case 9:
        return scTab;
    case 150:
        return scEnDash;
    case 151:
        return scEmDash;
    case 160:
        return scNonBreakingSpace;
    default:
        return 0;
    }
}

} // namespace

// ---- appending ----

void TDocxReader::CheckParagraphSize() {
    // The exception leaves the whole read, so callers need no check of their own before they
    // append.
    if (st_.CurPar->RunBuffer.Size > kMaxParagraphBytes) throw EDocxStop{TLoadStatus::TooLarge};
}

// Writes to the run buffer alone. Format changes and field marks go this way and take no character
// position, which is why offsets taken from CharCount() stay the same across them.
void TDocxReader::AppendRecord(uint8_t code, int32_t value) {
    CheckParagraphSize();
    AppendControlRecord(st_.CurPar->RunBuffer, code, value);
}

// A record that counts as a character needs its byte in the companion too. The two buffers must
// grow together, or character offsets no longer match the records.
void TDocxReader::AppendCharacterRecord(uint8_t code, int32_t value, uint8_t companion) {
    AppendRecord(code, value);
    st_.CurPar->Companion.AppendByte(companion);
}

void TDocxReader::AppendSpecial(uint8_t code) {
    AppendCharacterRecord(ccSpecialChar, code, code);
}

// 255 is CharToSpecialCode's answer for a unit without a special code; such a unit is kept whole
// in a wide record.
void TDocxReader::AppendWideUnit(char16_t unit) {
    const uint8_t special = CharToSpecialCode(unit);
    if (special == 255)
        AppendCharacterRecord(ccWideChar, unit, scWideChar);
    else
        AppendSpecial(special);
}

// Copies stretches of plain bytes in one piece and breaks them at special and control bytes. For
// "A", tab, "B" the loop flushes "A" at index 1, writes the tab as a record, moves start to 2, and
// the last flush adds "B". Control bytes without a special code are dropped.
void TDocxReader::AppendBytes(const std::string& bytes, bool singleByte) {
    TPar& p = *st_.CurPar;
    size_t start = 0;
    // Appends the bytes from start up to end to both buffers; an empty stretch, as between two
    // neighbouring tabs, adds nothing.
    auto flush = [&](size_t end) {
        if (end <= start) return;
        CheckParagraphSize();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
        p.RunBuffer.Append(data, static_cast<int32_t>(end - start));
        p.Companion.Append(data, static_cast<int32_t>(end - start));
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        // In a double-byte page 150, 151 and 160 can be half of a character, so there the tab
        // alone is looked up.
        const uint8_t special = singleByte || c == 9 ? ByteSpecial(c) : 0;
        if (c >= 32 && !special) continue;
        flush(i);
        start = i + 1;
        if (special) AppendSpecial(special);
    }
    flush(bytes.size());
}

// ---- containers ----

void TDocxReader::ReadDocxContainer(TXML* container, bool progress) {
    // Containers nest (a cell within the body, say), so the caller's character state is put aside
    // here and comes back at the end; the content starts from the default format.
    const TContainerState saved = cs_;
    cs_.Run = cs_.Base = cs_.Emitted = DefaultCharFormat;
    const int32_t count = container->Count();
    const int64_t size = st_.Input.Size();
    for (int32_t i = 0; i < count; ++i) {
        ReadDocxBlockElement(container->Child(i));
        // Reports after every 64th child, as a share of the input's size: with 200 children the
        // first report is size * 64 / 200, or 32 percent. The multiplication comes first so that
        // the integer division does not lose the fraction.
        if (progress && st_.Progress && size > 0 && (i & 63) == 63)
            st_.Progress(size * (i + 1) / count);
    }
    cs_ = saved;
}

void TDocxReader::ReadDocxChildren(TXML* node) {
    for (TXML* child : node->Children())
        ReadDocxBlockElement(child);
}

// Elements with an index go to their own readers. An unknown one is taken as a wrapper and its
// children are read in its place, so that text inside it is not lost.
void TDocxReader::ReadDocxBlockElement(TXML* node) {
    switch (Index(node)) {
    case deP:
        return ReadParagraph(node);
    case deR:
        return ReadRun(node);
    case deT:
        return ReadText(node->Text);
    case deBookmarkStart:
        return ReadBookmarkStart(node);
    case deBookmarkEnd:
        return ReadBookmarkEnd(node);
    case deFldSimple:
        return ReadSimpleField(node);
    case deHyperlink:
        return ReadHyperlink(node);
    case deSectPr:
        // Section properties met as a block count in the main part alone, outside tables and
        // embedded chunks; those at a paragraph's end are handled by EndParagraph.
        if (currentPart_ == main_ && table_.Depth == 0 && chunkDepth_ == 0)
            ReadDocxSectionProps(node);
        return;
    case deTbl:
        return ReadDocxTable(node);
    case deTr:
        return ReadDocxRow(node);
    case deTc:
        return ReadDocxCell(node);
    default:
        break;
    }
    const std::string_view tag = node->Tag.View();
    // Deleted and moved-away text is no part of the document: none of it is read.
    if (HoldsNoText(tag)) return;
    if (tag == "mc:AlternateContent") return ReadAlternateContent(node, false);
    if (tag == "w:ruby") return ReadRuby(node);
    if (tag == "w:altChunk") return ReadAltChunk(node);
    ReadDocxChildren(node);
    // Tells the next paragraph that a block-level control has just ended; ReadParagraph takes the
    // flag and clears it.
    if (tag == "w:sdt" && !inParagraph_) blockControlEnded_ = true;
}

void TDocxReader::ReadAlternateContent(TXML* node, bool inRun) {
    // One branch only, so that nothing is read twice: the fallback, which this reader
    // understands best, else the first choice.
    TXML* branch = node->FindChild("mc:Fallback");
    // A missing child comes back as XmlEmptyNode(), so the test is against that node and not
    // against null.
    if (branch == XmlEmptyNode()) branch = node->FindChild("mc:Choice");
    if (!inRun) return ReadDocxChildren(branch);
    // In a run, the first of the two shapes that holds text box content stands for the whole
    // branch, and the branch's other children are not read. Without such content they are read as
    // children of the run.
    for (const char* shape : {"v:shape", "v:rect"}) {
        TXML* content = Path(branch, {"w:pict", shape, "v:textbox", "w:txbxContent"});
        if (content != XmlEmptyNode()) return ReadDocxTextBox(content);
    }
    for (TXML* child : branch->Children())
        ReadRunChild(child);
}

// ---- paragraphs ----

void TDocxReader::ApplyConditionalRunProps() {
    // Conditional formats of a table style reach runs at table depth 1 alone; outside a table and
    // in a nested one cs_.Run stays as the caller set it.
    if (table_.Depth != 1) return;
    const std::vector<TXML*> nodes = ConditionalFormatNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        ReadDocxRunProps(cs_.Run, (*it)->FindChild("w:rPr"));
}

// Settles the paragraph's format first, then the character base for its runs, then reads the
// children and ends the paragraph. The format is merged by filling what is unset, so a source that
// comes earlier wins: the paragraph's own properties, its style, the level of the style's list,
// the table's conditional formats, the load's defaults.
void TDocxReader::ReadParagraph(TXML* p) {
    // A paragraph inside a paragraph (a text box drawn inside a run) is not read.
    if (inParagraph_) return;
    inParagraph_ = true;
    const bool afterControl = std::exchange(blockControlEnded_, false);
    TXML* pPr = p->FindChild("w:pPr");
    TParFormat& format = st_.CurPar->Format;
    format = UndefinedParFormat;
    ReadDocxParProps(format, pPr, true);
    // Has to be asked before the style fills the gaps; afterwards a list from the style looks like
    // the paragraph's own.
    const bool ownList = format[paList] != UNDEFINED_VALUE;
    // An unset, negative or unknown style falls back to style 0, which keeps the index within
    // resolvedPar_.
    int32_t style = format[paStyle] == UNDEFINED_VALUE ? 0 : std::max(0, format[paStyle]);
    if (style >= static_cast<int32_t>(resolvedPar_.size())) style = 0;
    if (!resolvedPar_.empty()) {
        FillUnsetParFormat(format, resolvedPar_[static_cast<size_t>(style)]);
        // The style's list (its own or its base's) at the paragraph's level.
        if (!ownList && format[paList] != UNDEFINED_VALUE && format[paList] != 0)
            if (const TAutoList* list = FindListByHandle(format[paList]))
                FillUnsetParFormat(
                    format, list->Levels[static_cast<size_t>(std::clamp(format[paListLevel], 0, 8))]
                                .ParFormat);
    }
    if (format[paList] != UNDEFINED_VALUE && format[paList] != 0)
        format[paList] = CountingList(format[paList]);
    // MergeCnfStyle changes cnf_ for this paragraph; the saved value is put back at the end for
    // the paragraphs that follow.
    const std::string savedCnf = cnf_;
    if (table_.Depth == 1) {
        MergeCnfStyle(pPr);
        const std::vector<TXML*> nodes = ConditionalFormatNodes();
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            TParFormat conditional = UndefinedParFormat;
            ReadDocxParProps(conditional, (*it)->FindChild("w:pPr"), true);
            FillUnsetParFormat(format, conditional);
        }
    }
    FillUnsetParFormat(format, st_.ParFormat);
    RemoveClearedTabs(format);
    format[paStyle] = std::clamp(format[paStyle], 0, std::max(0, doc_.Styles->Count() - 1));

    // The index was checked against resolvedPar_, so resolvedChar_, unless empty, must be at least
    // as long.
    cs_.Base =
        resolvedChar_.empty() ? UndefinedCharFormat : resolvedChar_[static_cast<size_t>(style)];
    // Words that the style leaves undefined come from the load's defaults, so that a run can start
    // from Base without looking further.
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (cs_.Base[w] == UNDEFINED_VALUE) cs_.Base[w] = st_.CharFormat[w];
    // Emitted stands for the format that the records written so far have set. It starts over with
    // the paragraph, and the style's format is written before the first child.
    cs_.Emitted = DefaultCharFormat;
    cs_.Run = cs_.Base;
    EmitRunFormat();
    for (TXML* child : p->Children())
        if (child != pPr) ReadDocxBlockElement(child);
    // Must come before EndParagraph, which adds the closing mark and moves CurPar on to the next
    // paragraph.
    if (afterControl) LeadingPageBreakToProperty();
    EndParagraph(pPr);
    cnf_ = savedCnf;
    inParagraph_ = false;
}

// A page break that opens a paragraph of text right after a content control is that
// paragraph's page break before. Writers put a break before a paragraph at the end of the
// paragraph before it, but the last paragraph of a control (a table of contents) belongs to
// the control, so the break opens the next one instead; kept as a character it would leave
// an empty line at the foot of the page before. Elsewhere a leading break is a character,
// as written.
void TDocxReader::LeadingPageBreakToProperty() {
    TPar& p = *st_.CurPar;
    // The closing mark is not in yet, so a count below 2 means that nothing follows the break; a
    // paragraph made of a break alone keeps it.
    if (p.CharCount() < 2 || p.Companion.Bytes()[0] != scPageBreak) return;
    // Format records can stand ahead of the first character, so the break's place in the buffer is
    // looked up, not taken as 0. The companion is then rebuilt from the shortened buffer.
    const int32_t at = p.BufferOffset(0);
    p.RunBuffer.Delete(at, RECORD_SIZE);
    p.RebuildCompanion();
    p.Format[paPageBreakBefore] = 1;
}

// Gives the closing mark its own format from the paragraph's w:rPr, ends a note still open, and
// writes either a section break or a paragraph mark. The format has to go out before the mark it
// applies to.
void TDocxReader::EndParagraph(TXML* pPr) {
    cs_.Run = UndefinedCharFormat;
    ApplyConditionalRunProps();
    ReadDocxRunProps(cs_.Run, pPr->FindChild("w:rPr"));
    EmitRunFormat();
    ClosePendingNote();
    TXML* sectPr = pPr->FindChild("w:sectPr");
    if (sectPr != XmlEmptyNode() && currentPart_ == main_ && !doc_.Flag(flReadIntoNote) &&
        !doc_.Flag(flReadNoBreaks) && table_.Depth == 0 && chunkDepth_ == 0) {
        // The properties belong to the section that ends here, so they are read before AddSection
        // puts a new one at the back. The break record carries the ended section's handle and
        // takes the place of the paragraph mark.
        ReadDocxSectionProps(sectPr);
        TSection* ended = doc_.Sections.back().get();
        AppendCharacterRecord(ccSectionBreak, static_cast<int32_t>(ended->Handle()),
                              scSectionBreak);
        ChargeWork(sizeof(TSection));
        doc_.AddSection();
    } else {
        AppendSpecial(scParagraphMark);
    }
    ChargeWork(64);
    // From here on CurPar is the next paragraph, still empty. WriteFieldEnd counts on this when it
    // reaches back to the one before.
    st_.AppendParagraph();
}

// ---- runs ----

void TDocxReader::ReadRun(TXML* r) {
    // Starting again from Base keeps the format of the previous run out of a run that has no
    // properties of its own.
    cs_.Run = cs_.Base;
    ApplyConditionalRunProps();
    EmitRunFormat();
    for (TXML* child : r->Children())
        ReadRunChild(child);
}

// Breaks, tabs, hyphens and pictures within a field's instruction are passed over, since the
// instruction is no document text. Field characters are still handled there, because one of them
// ends the instruction.
void TDocxReader::ReadRunChild(TXML* child) {
    switch (Index(child)) {
    case deRPr:
        // The properties are read into an undefined format and not over what ReadRun prepared, so
        // the conditional formats have to go in once more before the run's own.
        cs_.Run = UndefinedCharFormat;
        ApplyConditionalRunProps();
        ReadDocxRunProps(cs_.Run, child);
        EmitRunFormat();
        return;
    case deBr:
        if (!InFieldInstruction()) AppendBreak(child);
        return;
    case deTab:
    case dePtab:
        if (!InFieldInstruction()) AppendSpecial(scTab);
        return;
    case deNoBreakHyphen:
        if (!InFieldInstruction()) AppendSpecial(scNonBreakingHyphen);
        return;
    case deSoftHyphen:
        if (!InFieldInstruction()) AppendSpecial(scOptionalHyphen);
        return;
    case deFootnoteRef:
    case deEndnoteRef:
        AppendSpecial(scNoteNumber);
        return;
    case deFootnoteReference:
        return ReadDocxNoteReference(child, 1);
    case deEndnoteReference:
        return ReadDocxNoteReference(child, 2);
    case deFldChar:
        return ReadFieldChar(child);
    case deInstrText:
        return ReadInstrText(child);
    case deDrawing:
        if (!InFieldInstruction()) ReadDrawing(child);
        return;
    case dePict:
    case deObject:
        if (!InFieldInstruction()) AppendObject(ReadDocxVmlPicture(child));
        return;
    case dePgNum:
        return AppendPageField();
    case deSym:
        return AppendSymbol(child);
    default:
        break;
    }
    if (child->Tag == "mc:AlternateContent") return ReadAlternateContent(child, true);
    ReadDocxBlockElement(child);
}

// A missing or unknown type is a line break. Page and column breaks are kept in the main text
// alone; in headers, notes and tables they become line breaks, so the words around them stay
// apart.
void TDocxReader::AppendBreak(TXML* br) {
    const std::string type = Attr(br, "w:type");
    uint8_t kind = type == "column" ? scColumnBreak : type == "page" ? scPageBreak : scLineBreak;
    const bool breaksAllowed = currentPart_ == main_ && !doc_.Flag(flReadIntoNote) &&
                               !doc_.Flag(flReadNoBreaks) && table_.Depth == 0 &&
                               !doc_.Flag(flTablesAsText);
    if (!breaksAllowed) kind = scLineBreak;
    AppendSpecial(kind);
}

void TDocxReader::AppendSymbol(TXML* sym) {
    // a symbol named without its font is of the run's font
    const std::string face = Attr(sym, "w:font");
    if (InFieldInstruction()) return;
    // The symbol's font is written straight as a record, with cs_ left alone; the record after the
    // symbol puts the emitted font back, and cs_.Emitted stays true for the text that follows.
    if (!face.empty()) AppendRecord(cfFont, FontIndex(face));
    int32_t code = ParseHexNumber(Attr(sym, "w:char"));
    // A code that the face's table knows is replaced by its Unicode character; 0 means no mapping,
    // and the file's code stays.
    if (code != InvalidHexNumber)
        if (const char16_t mapped =
                SymbolFaceCharToUnicode(face, static_cast<uint32_t>(code & 0xFFFF)))
            code = mapped;
    // An unreadable number or a control code adds no character: "001F" is 31 and is dropped,
    // "0020" is 32 and is kept.
    if (code != InvalidHexNumber && (code & 0xFFFF) >= 32)
        AppendCharacterRecord(ccWideChar, code & 0xFFFF, scWideChar);
    if (!face.empty()) AppendRecord(cfFont, cs_.Emitted[cfFont]);
    ClosePendingNote();
}

// A symbol field is written without its result, which readers that draw the symbol themselves
// would show twice; the symbol comes back from the field's code.
void TDocxReader::AppendSymbolOfField(const TField& field) {
    std::u16string face;
    // Codes below 32 are raised to 32, a blank. From 32 to 255 the code goes in as a single byte,
    // so 150 becomes the en dash's special code; 256 and above needs a wide record.
    const int32_t code = std::max(32, ParseSymbolField(field.Instruction, face));
    if (!face.empty()) AppendRecord(cfFont, FontIndex(WideToUtf8(face)));
    if (code >= 256)
        AppendCharacterRecord(ccWideChar, code & 0xFFFF, scWideChar);
    else
        AppendBytes(std::string(1, static_cast<char>(code)), true);
    if (!face.empty()) AppendRecord(cfFont, cs_.Emitted[cfFont]);
}

// The field is complete at once, both marks around the result "1", so it does not enter the list
// of open fields.
void TDocxReader::AppendPageField() {
    if (InFieldInstruction()) return;
    auto field = std::make_unique<TField>(fkField, ftPage);
    field->Instruction = u"PAGE";
    field->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
    TField* added = doc_.AddField(std::move(field));
    AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
    AppendBytes("1", true);
    AppendRecord(ccMarkEnd, static_cast<int32_t>(added->Handle()));
}

// A note's end mark waits for what follows its reference. Text and symbols are appended before
// this call and so fall between the note's marks; at a paragraph's end the call comes before the
// closing mark.
void TDocxReader::ClosePendingNote() {
    if (!pendingNote_) return;
    AppendRecord(ccMarkEnd, static_cast<int32_t>(pendingNote_->Handle()));
    pendingNote_ = nullptr;
}

// ---- text ----

// Characters of the Symbol and Wingdings faces keep their private-use codes: the font draws
// them as the characters they stand for where no such face is installed, and the text writer
// gives those characters.
void TDocxReader::ReadText(std::u16string_view text) {
    if (text.empty() || InFieldInstruction()) return;
    TFontManager* fonts = FontManager();
    const int32_t font = cs_.Run[cfFont];
    size_t start = 0;
    // Each piece runs from the end of the one before: ends of 3 and 5 give the units 0 to 2 and 3
    // to 4. The font for a piece is chosen from the run's own font, not from the variant that the
    // last piece used.
    for (const TTextPiece& p : SplitTextByCodePage(text, FontCodePage(fonts, font))) {
        const std::u16string_view piece = text.substr(start, p.End - start);
        start = p.End;
        const int32_t variant = FontForPiece(fonts, font, p);
        // No font variant fits the piece, so its units are kept as they are, one record for each
        // that has no special code.
        if (variant == -1) {
            for (char16_t unit : piece)
                AppendWideUnit(unit);
            continue;
        }
        cs_.Run[cfFont] = variant;
        EmitRunFormat();
        AppendBytes(p.Bytes, !IsDoubleByteCodePage(p.Page));
    }
    // Puts the run's font back into cs_, so that the run's next text is split by that font and not
    // by the last variant.
    cs_.Run[cfFont] = font;
    ClosePendingNote();
}

// ---- bookmarks ----

void TDocxReader::ReadBookmarkStart(TXML* node) {
    // Bookmarks of headers and footers are not kept, and ReadBookmarkEnd passes over their ends in
    // the same way.
    if (inHeaderFooter_) return;
    std::u16string name;
    node->GetAttribute("w:name", name);
    // Names are unique in the document: the first bookmark of a name stays, a later one is
    // dropped.
    if (name.empty() || doc_.BookmarkNameExists(name, &st_.ExtraBookmarkNames)) return;
    auto bookmark = std::make_unique<TField>(fkBookmark);
    bookmark->Instruction = name;
    bookmark->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
    TField* added = doc_.AddField(std::move(bookmark));
    // The end element carries just the id, so the id is kept beside the field for ReadBookmarkEnd
    // to find.
    bookmarkIds_[added] = NumAttr(node, "w:id", 0);
    st_.OpenFields.push_back(added);
    AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
    doc_.AddBookmarkName(name, added);
}

// Searches the open fields from the newest back to this story's first. With 4 open and openBase_
// at 2 the loop looks at 3, then 2. Bookmarks may overlap fields and each other, so the match can
// be removed from the middle of the list.
void TDocxReader::ReadBookmarkEnd(TXML* node) {
    if (inHeaderFooter_) return;
    const int32_t id = NumAttr(node, "w:id", 0);
    auto& open = st_.OpenFields;
    // Only bookmarks of this story: an end whose start is in another one is ignored.
    for (size_t i = open.size(); i-- > openBase_;) {
        TField* f = open[i];
        const auto own = bookmarkIds_.find(f);
        if (f->Kind != fkBookmark || own == bookmarkIds_.end() || own->second != id) continue;
        const bool here = st_.CurPar->CharCount() > 0 || st_.IsFieldOpenAtParStart(f);
        WriteFieldEnd(f, here);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// ---- fields ----

void TDocxReader::WriteFieldEnd(TField* field, bool here) {
    // When an end falls at the start of a still empty paragraph, the caller passes here as false
    // and the mark goes to the end of the paragraph before: with 6 paragraphs, to index 4. If
    // there is just one paragraph, the mark stays in it.
    TPar* target = st_.CurPar;
    if (!here && target->CharCount() == 0 && doc_.Paragraphs.size() > 1)
        target = doc_.Paragraphs[doc_.Paragraphs.size() - 2];
    AppendControlRecord(target->RunBuffer, ccMarkEnd, static_cast<int32_t>(field->Handle()));
}

// Looks from the back, where the field ended last usually is. The step with std::next is needed
// because base() of a reverse iterator points one element further on. A field that is not in the
// list is left alone.
void TDocxReader::CloseField(TField* field) {
    auto& open = st_.OpenFields;
    const auto it = std::find(open.rbegin(), open.rend(), field);
    if (it != open.rend()) open.erase(std::next(it).base());
}

void TDocxReader::ReadSimpleField(TXML* node) {
    if (InFieldInstruction()) return;
    std::u16string instruction;
    node->GetAttribute("w:instr", instruction);
    TField* field = st_.StartField(instruction, 255, inHeaderFooter_);
    // Without a field the content is still read, as plain text.
    if (!field) return ReadDocxChildren(node);
    if (bool locked = false; ReadDocxOnOffAttribute(node, "w:fldLock", locked) && locked)
        field->Flags |= FIELD_LOCKED;
    const int32_t par = st_.CurParIndex(), offset = st_.CurPar->CharCount();
    fields_.push_back({field, false, false, {}, par, offset});
    ReadDocxChildren(node);
    fields_.pop_back();
    // Paragraph and offset are both unchanged, so the children added no character; the blank gives
    // the field a result to hold.
    if (st_.CurParIndex() == par && st_.CurPar->CharCount() == offset) AppendBytes(" ", true);
    WriteFieldEnd(field, true);
    CloseField(field);
}

namespace {

// The text of the "w:t" elements inside a node.
void CollectText(const TXML* node, std::u16string& out) {
    // Goes depth first, so the text comes out in reading order whatever runs lie between.
    for (const TXML* child : node->Children()) {
        if (child->Tag == "w:t")
            out.append(child->Text.begin(), child->Text.end());
        else
            CollectText(child, out);
    }
}

} // namespace

// A phonetic guide: its base text is the result of an EQ field that holds the guide, as Word
// keeps guides in its older files, so that the guide shows above the base where a peer
// draws it and never runs into the line.
void TDocxReader::ReadRuby(TXML* node) {
    TXML* base = node->FindChild("w:rubyBase");
    if (InFieldInstruction()) return;
    TRubyField ruby;
    CollectText(base, ruby.Base);
    TXML* guide = node->FindChild("w:rt");
    CollectText(guide, ruby.Guide);
    TXML* props = node->FindChild("w:rubyPr");
    static constexpr std::string_view alignments[] = {
        "center", "distributeLetter", "distributeSpace", "left", "right", "rightVertical"};
    const std::string alignment = GetDocxVal(props->FindChild("w:rubyAlign"));
    // An alignment that is not in the list leaves the value ruby already has. The index into the
    // list is what is stored, so the order of the names matters.
    for (size_t i = 0; i < std::size(alignments); ++i)
        if (alignments[i] == alignment) ruby.Alignment = static_cast<int32_t>(i);
    ruby.GuideSize = std::clamp(DocxMeasure(GetDocxVal(props->FindChild("w:hps")), 20, 2), 2, 2000);
    // The limit applies before the halving: a measure of 2500 is cut to 2000 and gives a raise of
    // 1000.
    ruby.Raise =
        std::clamp(DocxMeasure(GetDocxVal(props->FindChild("w:hpsRaise")), 20, 2), -2000, 2000) / 2;
    TXML* fonts = Path(guide, {"w:r", "w:rPr", "w:rFonts"});
    // The later name wins, so an East Asian font replaces the ascii one when both are given.
    for (const char* name : {"w:ascii", "w:eastAsia"})
        if (HasAttr(fonts, name)) fonts->GetAttribute(name, ruby.Font);
    TField* field = st_.StartField(BuildRubyField(ruby), ftEQ, inHeaderFooter_);
    if (!field) return ReadDocxChildren(base);
    const int32_t par = st_.CurParIndex(), offset = st_.CurPar->CharCount();
    ReadDocxChildren(base);
    if (st_.CurParIndex() == par && st_.CurPar->CharCount() == offset) AppendBytes(" ", true);
    WriteFieldEnd(field, true);
    CloseField(field);
}

// Within an instruction no link is made, but the children are still read: a field character among
// them may end that instruction.
void TDocxReader::ReadHyperlink(TXML* node) {
    if (InFieldInstruction()) return ReadDocxChildren(node);
    std::u16string id, anchor, tooltip, address;
    node->GetAttribute("r:id", id);
    node->GetAttribute("w:anchor", anchor);
    node->GetAttribute("w:tooltip", tooltip);
    std::string path;
    bool external = false;
    // A link without a known relationship can still lead to its anchor, so the address alone is
    // cleared.
    if (!FindRelationship(currentPart_, id, path, address, external)) address.clear();
    auto field = std::make_unique<TField>(fkField, ftHyperlink);
    field->Instruction = BuildHyperlinkField(address, anchor, tooltip);
    const int32_t par = st_.CurParIndex(), offset = st_.CurPar->CharCount();
    field->Start = {par, offset};
    TField* added = doc_.AddField(std::move(field));
    AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
    ReadDocxChildren(node);
    if (st_.CurParIndex() == par && st_.CurPar->CharCount() == offset) AppendBytes(" ", true);
    // The link was not put on the list of open fields, so writing its end mark is all there is to
    // do.
    WriteFieldEnd(added, true);
}

// One level still in its instruction is enough. With an outer field in its instruction and an
// inner one already in its result, the answer is true, since the inner result is part of the outer
// instruction. Levels below fieldBase_ belong to other stories and do not count.
bool TDocxReader::InFieldInstruction() const {
    for (size_t i = fieldBase_; i < fields_.size(); ++i)
        if (fields_[i].InInstruction) return true;
    return false;
}

void TDocxReader::ReadInstrText(TXML* node) {
    // Text goes to the innermost field alone; an instruction nested in another is not copied into
    // the outer one.
    if (fields_.size() <= fieldBase_ || !fields_.back().InInstruction) return;
    std::u16string& text = fields_.back().Instruction;
    // An instruction is a line of words; a longer one is a hostile file's.
    if (text.size() < 32768) text.append(node->Text.begin(), node->Text.end());
}

// Takes a complex field through begin, separator and end. A level on fields_ collects the
// instruction; the separator turns it into a field whose result follows as normal text; the end
// writes the closing mark. A field without a separator is made at its end.
void TDocxReader::ReadFieldChar(TXML* node) {
    const int32_t value = DocxValueIndex(Attr(node, "w:fldCharType"));
    if (value == dvBegin) {
        // Fields beyond the depth limit are counted, not stored. The first one skipped sets the
        // counter to 1, one nested in it makes it 2, and two ends bring it back to 0, so the ends
        // of the stored levels still meet their own starts.
        if (fields_.size() - fieldBase_ >= static_cast<size_t>(DOCX_MAX_FIELD_DEPTH) ||
            skippedFieldDepth_ > 0) {
            ++skippedFieldDepth_;
            return;
        }
        TFieldLevel level;
        // Asked before the level is pushed, so the answer is about the fields around it and not
        // about itself.
        level.Suppressed = InFieldInstruction();
        level.StartPar = st_.CurParIndex();
        level.StartOffset = st_.CurPar->CharCount();
        ReadDocxOnOffAttribute(node, "w:fldLock", level.Locked);
        fields_.push_back(std::move(level));
        return;
    }
    if (skippedFieldDepth_ > 0) {
        if (value == dvEnd) --skippedFieldDepth_;
        return;
    }
    if (fields_.size() <= fieldBase_) return; // an end whose start is in another story
    TFieldLevel& top = fields_.back();
    if (value == dvSeparate) {
        if (!top.InInstruction) return;
        // Has to be cleared before InFieldInstruction is asked below, or the level would find
        // itself and no field would be made.
        top.InInstruction = false;
        if (!top.Suppressed && !InFieldInstruction()) {
            top.Field = st_.StartField(top.Instruction, 255, inHeaderFooter_);
            if (top.Field && top.Locked) top.Field->Flags |= FIELD_LOCKED;
            // The start moves to where the result begins, which is what the test for an empty
            // result at the field's end compares with.
            top.StartPar = st_.CurParIndex();
            top.StartOffset = st_.CurPar->CharCount();
        }
        return;
    }
    if (value != dvEnd) return;
    // The separator alone clears InInstruction, so a level still in its instruction had none.
    const bool hadSeparate = !top.InInstruction;
    top.InInstruction = false;
    // The level is moved out first, as the reference top is dead once the level is popped. With
    // the level gone, ReadText below no longer takes its text for part of an instruction.
    TFieldLevel level = std::move(top);
    fields_.pop_back();
    // A field inside another's instruction leaves nothing in the document, neither marks nor
    // result.
    if (level.Suppressed || InFieldInstruction()) return;
    TField* field = level.Field;
    if (!hadSeparate) field = st_.StartField(level.Instruction, 255, inHeaderFooter_);
    if (!field) return;
    if (level.Locked && field->Kind == fkField) field->Flags |= FIELD_LOCKED;
    if (!hadSeparate && field->IsSymbolField()) AppendSymbolOfField(*field);
    // An equation is written without its result; a phonetic guide shows its base text.
    std::u16string base;
    if (!hadSeparate && field->Type == ftEQ && ParseRubyField(field->Instruction, base))
        ReadText(base);
    // Applies to fields with a separator alone; one without a separator was written with no result
    // and gets no blank.
    if (hadSeparate && st_.CurParIndex() == level.StartPar &&
        st_.CurPar->CharCount() == level.StartOffset)
        AppendBytes(" ", true);
    // A field made at its end starts in this paragraph, and so ends there.
    const bool here = st_.CurPar->CharCount() > 0 || doc_.Paragraphs.size() == 1 ||
                      field->Type == ftXE || st_.IsFieldOpenAtParStart(field);
    WriteFieldEnd(field, here);
    CloseField(field);
}

} // namespace vel
