// The book's paragraph markup: one line per paragraph, HTML lists, style classes of runs,
// anchors of bookmarks and notes, links, note numbers with links back, pictures, glyphs of
// symbol fonts as small pictures and horizontal lines.

#include "core/HtmlVocabulary.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/StepProgress.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/ShapeProperties.h"
#include "engine/writers/html/HtmlText.h"
#include "output/EpubBook.h"
#include "output/PictureFiles.h"
#include "platform/gdi/Canvas.h"
#include "platform/text/CodePage.h"
#include "ui/DrawingHelpers.h"
#include "ui/FontManager.h"
#include "ui/Png.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel {

namespace {

// AddRaw puts the mark on both sides of markup and AddText strips it from document text, so text
// cannot switch EmitText into unescaped output.
constexpr char16_t RAW = u'\u0001'; // raw markup stands between two of these
// Upper bound for both sides of a glyph picture, in pixels.
constexpr int32_t MaxGlyphPixels = 400;

int32_t EpubFieldType(const TField& field) {
    // A type already stored in the field wins. Only a field with type 0 is classified by the
    // keyword of its instruction, compared without regard to ASCII case; keywords outside this
    // list give 0, and the callers then treat the field as ordinary text.
    if (field.Type != 0) return field.Type;
    std::string upper;
    for (const char16_t c : FieldKeyword(field.Instruction))
        upper += static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : (c < 128 ? c : '?'));
    if (upper == "HYPERLINK") return ftHyperlink;
    if (upper == "PAGEREF") return ftPageRef;
    if (upper == "NOTEREF") return ftNoteRef;
    if (upper == "TOC") return ftTOC;
    if (upper == "SYMBOL") return ftSymbol;
    return 0;
}

// The code points of Windows-1252's C1 stand-ins that reach text as themselves.
char16_t QuoteOf(char16_t c) {
    switch (c) {
    case 0x84:
        return 0x201E;
    case 0x85:
        return 0x2026;
    case 0x91:
        return 0x2018;
    case 0x92:
        return 0x2019;
    case 0x93:
        return 0x201C;
    case 0x94:
        return 0x201D;
    default:
        return c;
    }
}

bool IsBreakKind(uint8_t kind) {
    // These kinds end a line or a larger unit. WalkRuns uses them to know that the next character
    // stands at a line start and that a line break is the last thing on its line.
    return kind == scParagraphMark || kind == scSectionBreak || kind == scCellEnd ||
           kind == scRowEnd || kind == scColumnBreak || kind == scLineBreak || kind == scPageBreak;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int32_t Pixels96(int64_t twips, int32_t percent) {
    // A twip is 1/1440 inch and the result counts 96 pixels to the inch. 1440 twips at 50 percent
    // give 1440 * 50 * 96 / 144000 = 48. The 64-bit product and the two clamps keep large or
    // negative input within 0 to 100000.
    return static_cast<int32_t>(
        std::clamp<int64_t>(twips * std::clamp(percent, 0, 100000) * 96 / (1440 * 100), 0, 100000));
}

} // namespace

// Draws one character on a white canvas of its own size and returns it as PNG bytes. The words
// must hold CHAR_FORMAT_WORDS values. An empty result means there is no font manager or no usable
// font, and the caller then writes no picture.
std::string DrawEpubSymbolGlyph(const TDoc& doc, const int32_t* words, char16_t code) {
    if (!FontManager()) return {};
    TCharFormat f;
    std::copy(words, words + CHAR_FORMAT_WORDS, f.W.begin());
    f[cfSize] = std::max(2, f[cfSize] == UNDEFINED_VALUE ? 24 : f[cfSize]);
    const TFormatFont selected = SelectFormatFontFor(&doc, f, 0);
    if (!selected.Font || !selected.Font->Handle) return {};
    // Codes 0xF000 to 0xF0FF carry a byte of the font in their low half: 0xF0B7 is byte 0xB7. Such
    // a code is measured from the font's width table and drawn as a byte; other codes are measured
    // and drawn as wide characters.
    const bool byteCode = code >= 0xF000 && code <= 0xF0FF;
    // The real canvas needs its size beforehand, so the text is measured on a canvas of one pixel
    // with the same font.
    auto probe = gdi::TCanvas::CreateImage(1, 1);
    probe->SetFont(selected.Font->Handle);
    const int32_t width = std::clamp(byteCode ? selected.Font->Widths[code & 0xFF]
                                              : probe->TextWidth(std::u16string(1, code)),
                                     1, MaxGlyphPixels);
    const int32_t height = std::clamp(selected.Font->Metrics.Height, 1, MaxGlyphPixels);
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    canvas->FillRect({0, 0, width, height}, gdi::MakeRgb(255, 255, 255));
    canvas->SetFont(selected.Font->Handle);
    canvas->SetBkTransparent(true);
    const int32_t color = f[cfColor];
    canvas->SetTextColor(color == AUTOMATIC_COLOR || color == UNDEFINED_VALUE
                             ? 0
                             : static_cast<gdi::TColorRef>(color));
    if (byteCode)
        canvas->TextOutA(0, 0, std::string(1, static_cast<char>(code & 0xFF)), 1252);
    else
        canvas->TextOut(0, 0, std::u16string(1, code));
    // The pixels are read directly, between the begin and end calls. Rows are StrideWords apart,
    // which may differ from the width, and the mask keeps the low 24 bits of each pixel.
    canvas->BeginDirectAccess();
    TPNGImage png;
    png.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            png.SetPixel(x, y, canvas->Bits()[y * canvas->StrideWords() + x] & 0xFFFFFF);
    canvas->EndDirectAccess();
    std::string stream;
    png.SaveToStream(stream);
    return stream;
}

// ---- lists ----

bool TEpubBook::IsHtmlListItem(const TPar& par) const {
    // Paragraphs refused here still get their number or bullet: WriteOneParagraph writes the
    // stored label as text in front of them.
    if (coverMode_ || settings_.ForceManualLists || par.Format[paList] == 0) return false;
    // A heading keeps its heading element and so cannot be a list item. The comparison with the
    // document's own paragraph matters because Index alone would pick a wrong level for a
    // paragraph that does not belong to the document's sequence.
    if (levels_.size() > 0 && par.Index >= 0 && par.Index < static_cast<int32_t>(levels_.size()) &&
        doc_.GetParagraph(par.Index) == &par && levels_[static_cast<size_t>(par.Index)] != 0)
        return false;
    const TAutoList* list =
        TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
    if (!list) return false;
    const TListLevel& level = list->UsedLevel(EffectiveListLevel(par));
    // A bullet of one character counts as an HTML item at once when it is a picture or comes from
    // a font of the symbol charset (2). Other lists must have been entered in htmlLists_
    // beforehand.
    if (IsBulletListFormat(level.NumberFormat) && level.LevelText.size() == 1) {
        if (level.PictureBullet) return true;
        const int32_t font = level.CharFormat[cfFont];
        if (font != UNDEFINED_VALUE && FontCharset(font) == 2) return true;
    }
    return htmlLists_.count(list) > 0;
}

void TEpubBook::CloseLists() {
    // A depth of -1 means no list is open; 0 is the outermost level.
    if (listDepth_ < 0) return;
    const bool bullet = listFormat_ >= 23 && listFormat_ != 255;
    const std::string close = bullet ? "</ul>" : "</ol>";
    // Inner lists sit inside an item of the list around them, so each level above 0 also closes
    // that item. Depth 2 gives the list end, item end, list end, item end, list end.
    for (int32_t d = listDepth_; d >= 0; --d) {
        lines_.push_back(close);
        if (d > 0) lines_.push_back("</li>");
    }
    listDepth_ = -1;
}

// ---- the paragraph writer ----

void TEpubBook::WriteEpubParagraphs(int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p)
        WriteOneParagraph(p);
    CloseLists();
}

// Turns one paragraph into lines of markup. It first settles hidden headings and the lists around
// the paragraph, then opens its element, and after that writes a horizontal line, a placeholder
// for an empty paragraph, or the label and the runs. The text gathers in pending_, FlushText moves
// it to line_, and the finished line goes to lines_.
void TEpubBook::WriteOneParagraph(int32_t p) {
    ReportStepProgress(p, doc_.ParagraphCount());
    const TPar& par = *doc_.GetParagraph(p);
    const int32_t headingLevel = std::clamp<int32_t>(levels_[static_cast<size_t>(p)], 0, 9);
    // A hidden heading gives no line of its own, but links may still point at it. Its anchors are
    // kept in pendingAnchors_ and come out with the next paragraph that is written.
    if (IsHiddenHeading(p)) {
        if (joined_.count(p)) pendingAnchors_.push_back("ncx" + std::to_string(p));
        const uint8_t* b = par.RunBuffer.Bytes();
        // A run buffer mixes two things: a byte other than 0 begins a stretch of text, and a 0
        // begins a record of RECORD_SIZE bytes. The loops over buffers must step by the right
        // length, or they would read record values as text.
        for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, par.RunBuffer.Size - o);
                continue;
            }
            if (RecordCode(b + o) == ccMarkStart) {
                const TField* field =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc_).Own();
                if (field &&
                    ((field->Kind == fkBookmark && !(field->Flags & FIELD_HIDDEN_BOOKMARK)) ||
                     field->Kind == fkNoteReference))
                    pendingAnchors_.push_back("a" + std::to_string(ids_[field]));
            }
            o += RECORD_SIZE;
        }
        return;
    }
    // The level, the element name and the line height must be set before text is written:
    // TextClassOf looks classes up by level and line height, and span classes carry the heading's
    // element name.
    level_ = headingLevel;
    element_ = headingLevel == 0 ? "p" : "h" + std::to_string(headingLevel);
    lineHeight_ = LineHeightWord(par);
    const bool listItem = IsHtmlListItem(par);
    const TAutoList* list =
        listItem ? TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own()
                 : nullptr;
    const int32_t itemLevel = listItem ? EffectiveListLevel(par) : 0;
    const int32_t itemFormat = list ? list->UsedLevel(itemLevel).NumberFormat : 0;
    // closing lists
    if (listDepth_ >= 0) {
        // A list goes on only while the items share a number format. A numbered item at the
        // current depth must also follow directly: after 3, a 4 continues, while a 1 or a 5 closes
        // the list and opens a new one. An item at another depth is handled by nesting below.
        const bool numbered = listFormat_ < 23 || listFormat_ == 255;
        if (!listItem || itemFormat != listFormat_ ||
            (numbered && par.ListNumber != listNumber_ + 1 && itemLevel <= listDepth_ &&
             itemLevel == listDepth_))
            CloseLists();
    }
    line_.clear();
    if (listItem) {
        const bool bullet = itemFormat >= 23 && itemFormat != 255;
        const std::string tag = bullet ? "ul" : "ol";
        if (itemLevel > listDepth_) {
            // Each skipped level needs an item to hold the inner list, marked linone. Going from
            // no list to level 1 writes a list start, a linone item and a second list start.
            for (int32_t d = listDepth_ + 1; d <= itemLevel; ++d) {
                if (d > 0) lines_.push_back("<li class=\"linone\">");
                lines_.push_back("<" + tag + ">");
            }
        } else {
            // Coming back up closes the inner list and the item around it, once per level. From
            // depth 2 to 0 this happens twice, and the outermost list stays open for the new item.
            for (int32_t d = listDepth_; d > itemLevel; --d) {
                lines_.push_back("</" + tag + ">");
                lines_.push_back("</li>");
            }
        }
        // The class number is the position of the item's record in listItems_. A record that is
        // not found falls back to class 0.
        line_ = "<li class=\"li" +
                std::to_string(std::max(0, listItems_.Find(ListItemRecord(par)))) + "\">";
        listDepth_ = itemLevel;
        listFormat_ = itemFormat;
        listNumber_ = par.ListNumber;
    } else {
        // The class joins element and number, so class 3 of a level 2 heading reads h23 and class
        // 4 of body text reads p4. The cover uses class 0.
        const int32_t cls =
            coverMode_ ? 0 : std::max(0, levels10_[headingLevel].Pars.Find(ParRecord(p)));
        line_ = "<" + element_ + " class=\"" + element_ + std::to_string(cls) + "\">";
    }
    // horizontal line
    const uint8_t* b = par.RunBuffer.Bytes();
    TDocObject* rule = nullptr;
    for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size;) {
        // A horizontal line is recognized only as the first thing in the paragraph. Text, another
        // object or any code that takes up a position ends the search; attribute records in front
        // of it do not.
        if (b[o] != 0) break;
        const uint8_t code = RecordCode(b + o);
        if (code == ccObject || code == ccOleObject) {
            TDocObject* object =
                TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc_).Own();
            if (object && object->IsHorizontalLine()) rule = object;
            break;
        }
        if (OccupiesPosition(code)) break;
        o += RECORD_SIZE;
    }
    if (rule) {
        // HTML does not allow an hr inside a p or a heading, so the element opened above is
        // dropped. A list item may contain one and keeps its opening tag.
        if (!listItem) line_.clear();
        // With the paragraph element gone, the waiting anchors need small paragraphs of their own
        // ahead of the line.
        for (const std::string& anchor : pendingAnchors_)
            lines_.push_back("<p><a id=\"" + anchor + "\"></a></p>");
        pendingAnchors_.clear();
        WriteHorizontalLine(*rule, par, headingLevel);
        if (listItem) line_ += "</li>";
        lines_.push_back(line_);
        ++paragraphsWritten_;
        return;
    }
    for (const std::string& anchor : pendingAnchors_)
        line_ += "<a id=\"" + anchor + "\"></a>";
    pendingAnchors_.clear();
    if (joined_.count(p)) line_ += "<a id=\"ncx" + std::to_string(p) + "\"></a>";

    // Link and symbol state is reset per paragraph, since the markup of a link may not cross the
    // end of its element. noteRefForMark_ is left alone on purpose: it is set when a note starts
    // and has to last until the note's number is written or the note ends.
    link_ = nullptr;
    linkIsAutoNoteRef_ = false;
    symbolField_ = nullptr;
    pending_.clear();
    atLineStart_ = true;
    const int32_t count = par.CharCount();
    const uint8_t first = count > 0 ? par.Companion.Bytes()[0] : 0;
    const bool manualLabel = par.Label && par.Format[paList] != 0 && !listItem;
    // Empty means nothing besides the paragraph mark, or one column or page break in front of it.
    // A label written as text makes the paragraph count as filled.
    const bool empty =
        !manualLabel &&
        (count <= 1 || (count == 2 && (first == scColumnBreak || first == scPageBreak)));
    if (empty) {
        for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, par.RunBuffer.Size - o);
                continue;
            }
            if (RecordCode(b + o) == ccMarkStart) {
                const TField* field =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc_).Own();
                // WalkRuns is skipped for an empty paragraph, so its visible bookmarks are written
                // here; links to them would otherwise lead nowhere.
                if (field && field->Kind == fkBookmark && !(field->Flags & FIELD_HIDDEN_BOOKMARK))
                    line_ += "<a id=\"a" + std::to_string(ids_[field]) + "\"></a>";
            }
            o += RECORD_SIZE;
        }
        TCharFormat mark;
        // The last character is the paragraph mark, and its format decides the height of the empty
        // line. The no-break space below gives the element content, as an empty one would
        // collapse.
        doc_.GetParagraphCharFormat(par, std::max(0, count - 1), mark);
        bool plain = true;
        const int32_t cls = TextClassOf(mark, lineHeight_, plain);
        if (plain || coverMode_)
            line_ += "\xC2\xA0";
        else
            line_ += "<span class=\"t" + (level_ ? element_ : std::string()) + std::to_string(cls) +
                     "\">\xC2\xA0</span>";
    } else {
        if (manualLabel) {
            // Pictures inside the label take their scale from here. It goes back to 0 before the
            // paragraph's own runs, whose pictures use their own scale.
            labelScale_ = par.Label->LabelMetrics[0];
            WalkRuns(*par.Label, true, p);
            labelScale_ = 0;
        }
        WalkRuns(par, false, p);
        // A link whose end lies in another paragraph is still open here. Its text has to be
        // flushed before the closing tag, or it would land after the link.
        FlushText();
        if (link_) {
            line_ += "</a>";
            link_ = nullptr;
        }
    }
    line_ += listItem ? "</li>" : "</" + element_ + ">";
    lines_.push_back(line_);
    line_.clear();
    ++paragraphsWritten_;
}

int32_t TEpubBook::ResolveColor(int32_t color) const {
    // Automatic text color inside a shaded table cell is worked out from black and the shading of
    // the cell. Elsewhere the automatic value is passed on unchanged.
    if (color == AUTOMATIC_COLOR && inTable_ && cellShading_ != AUTOMATIC_COLOR)
        return static_cast<int32_t>(
            AdjustColorForBackground(0, static_cast<uint32_t>(cellShading_)));
    return color;
}

void TEpubBook::SetAttribute(uint8_t code, int32_t value) {
    if (code == cfFont) {
        const TFontManager* fonts = FontManager();
        const TRegFont* a = fonts ? fonts->GetRegFont(value) : nullptr;
        const TRegFont* c = fonts ? fonts->GetRegFont(current_[cfFont]) : nullptr;
        // Waiting text is written with the format in current_, so it must go out before the format
        // changes. Two font entries with the same name look alike in the book, so switching
        // between them need not split the text into two spans.
        if (!a || !c || a->GetName() != c->GetName()) FlushText();
        // The code page decodes the bytes that follow. A symbol font does not change it, which
        // leaves the code page of the last text font in force. Text already waiting is Unicode and
        // is not affected.
        if (FontCharset(value) != 2) codePage_ = FontCodePage(value);
    } else {
        FlushText();
    }
    current_[code] = code == cfColor ? ResolveColor(value) : value;
}

// Walks one run buffer, the paragraph's or its label's, and sends its parts to AddText, AddRaw or
// the picture writers. Attribute records change current_ for what follows, and field marks go to
// FieldStart and FieldEnd. In a label, fields are ignored.
void TEpubBook::WalkRuns(const TPar& par, bool label, int32_t p) {
    (void)p;
    // The records in a buffer build on the default format, so the walk starts from it and not from
    // what the previous buffer left behind.
    current_ = DefaultCharFormat;
    current_[cfColor] = ResolveColor(current_[cfColor]);
    codePage_ = FontCodePage(current_[cfFont]);
    const uint8_t* b = par.RunBuffer.Bytes();
    const uint8_t* end = b + par.RunBuffer.Size;
    for (const uint8_t* o = b; o < end;) {
        if (*o != 0) {
            const int32_t run = TextRunLength(o, static_cast<int32_t>(end - o));
            // Inside a SYMBOL field the field's font replaces the current one. Characters of a
            // symbol font mean nothing in a reader's fonts, so they are written as pictures: byte
            // 0xB7 is looked up as code 0xF0B7.
            const bool symbol = FontCharset(symbolField_ ? symbolFont_ : current_[cfFont]) == 2;
            if (symbol) {
                FlushText();
                for (int32_t i = 0; i < run; ++i) {
                    TCharFormat f = current_;
                    if (symbolField_) f[cfFont] = symbolFont_;
                    const std::string name =
                        GetSymbolGlyphImage(f, static_cast<char16_t>(0xF000 + o[i]));
                    if (!name.empty())
                        AddRaw("<img src=\"images/" + name + "\" alt=\"" + name + "\"/>");
                }
            } else {
                std::u16string text =
                    AnsiToWide(codePage_, std::string_view(reinterpret_cast<const char*>(o),
                                                           static_cast<size_t>(run)));
                // HTML drops spaces at the start of a line, so leading ones become no-break
                // spaces. The loop stops at the first other character; spaces further in are left
                // to EmitText.
                if (atLineStart_)
                    for (char16_t& c : text) {
                        if (c != u' ') break;
                        c = u'\u00A0';
                    }
                AddText(text);
            }
            atLineStart_ = false;
            o += run;
            continue;
        }
        // A record cut off by the end of the buffer stops the walk before its value is read.
        if (o + RECORD_SIZE > end) break;
        const uint8_t code = RecordCode(o);
        const int32_t value = RecordValue(o);
        o += RECORD_SIZE;
        if (IsAttributeCode(code)) {
            SetAttribute(code, value);
            continue;
        }
        if (IsMarkCode(code)) {
            TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own();
            if (!field || label) continue;
            if (code == ccMarkStart)
                FieldStart(*field, o, end);
            else
                FieldEnd(*field);
            continue;
        }
        switch (code) {
        case ccSpecialChar: {
            const uint8_t kind = static_cast<uint8_t>(value & 0xFF);
            switch (kind) {
            case scLineBreak: {
                AddRaw("<br/>");
                // a break before the end of the line keeps its height
                const uint8_t* n = o;
                // Records that take up no position, such as attributes, do not show, so the search
                // looks past them for what really follows the break.
                while (n + RECORD_SIZE <= end && *n == 0 && !OccupiesPosition(RecordCode(n)))
                    n += RECORD_SIZE;
                const bool ends =
                    n >= end || (*n == 0 && n + RECORD_SIZE <= end &&
                                 (RecordCode(n) == ccSectionBreak || RecordCode(n) == ccCellEnd ||
                                  RecordCode(n) == ccRowEnd ||
                                  (RecordCode(n) == ccSpecialChar &&
                                   IsBreakKind(static_cast<uint8_t>(RecordValue(n) & 0xFF)))));
                // Browsers and readers give no height to a br that ends its block. The no-break
                // space makes the last, empty line visible.
                if (ends) AddText(u"\u00A0");
                break;
            }
            case scTab:
                AddText(u" ");
                break;
            case scNonBreakingSpace:
                AddText(u"\u00A0");
                break;
            case scNonBreakingHyphen:
                AddText(u"\u2011");
                break;
            case scEmDash:
                AddText(u"\u2014");
                break;
            case scEnDash:
                AddText(u"\u2013");
                break;
            case scEnSpace:
                AddText(u"\u2002");
                break;
            case scEmSpace:
                AddText(u"\u2003");
                break;
            case scQuarterEmSpace:
                AddText(u"\u2005");
                break;
            case scNoteNumber: {
                // the number a note reference or note mark shows
                const TField* reference =
                    link_ && link_->Kind == fkNoteReference ? link_ : noteRefForMark_;
                // Nothing is written without a reference, or when FieldStart has already written
                // the automatic number.
                if (!reference || (link_ && link_->Kind == fkNoteReference && linkIsAutoNoteRef_))
                    break;
                // This link opens and closes within pending_ and leaves link_ unset, so no field
                // end has to close it.
                if (!link_ && reference == noteRefForMark_ && ids_.count(reference)) {
                    // a note without a mark of its own links back from its number
                    const std::string back =
                        PageOf(reference->Start.Par) + "#a" + std::to_string(ids_[reference]);
                    AddRaw("<a href=\"" + EncodeXmlText(std::string_view(back)) + "\">");
                    AddText(NoteNumber(reference));
                    AddRaw("</a>");
                } else {
                    AddText(NoteNumber(reference));
                }
                break;
            }
            default:
                break;
            }
            // After a tab, a dash or a note number the line has begun; only after a break do
            // leading spaces need keeping again.
            atLineStart_ = IsBreakKind(kind);
            break;
        }
        case ccWideChar: {
            const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
            // A wide character carries its full code, so it is looked up as it is, without adding
            // 0xF000.
            if (FontCharset(symbolField_ ? symbolFont_ : current_[cfFont]) == 2) {
                FlushText();
                TCharFormat f = current_;
                if (symbolField_) f[cfFont] = symbolFont_;
                const std::string name = GetSymbolGlyphImage(f, unit);
                if (!name.empty())
                    AddRaw("<img src=\"images/" + name + "\" alt=\"" + name + "\"/>");
            } else {
                AddText(std::u16string(1, unit));
            }
            atLineStart_ = false;
            break;
        }
        case ccObject:
        case ccOleObject:
            if (TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own()) {
                // A horizontal line at the start of a paragraph was written by WriteOneParagraph,
                // which does not get here in that case. One found later in the text is skipped.
                if (object->IsHorizontalLine()) break;
                // The flush separates the picture from the text before it. EmitText then sees
                // markup alone and puts no text span around the picture.
                FlushText();
                WriteEpubPicture(*object, label);
            }
            atLineStart_ = false;
            break;
        default:
            atLineStart_ = true; // section, cell and row ends
            break;
        }
    }
    // The paragraph's own walk resets current_, so the label's text must be written while the
    // label's format still holds.
    if (label) FlushText();
}

// ---- text ----

void TEpubBook::AddText(std::u16string_view text) {
    for (const char16_t c : text)
        if (c != RAW) pending_ += QuoteOf(c);
}

// The link's opening tag goes straight into the line, after the text before it: held back
// with the text, it would land inside that text's span and close before the link does.
void TEpubBook::OpenLink(const std::string& target, const TField& field) {
    FlushText();
    line_ += "<a href=\"" + EncodeXmlText(std::string_view(target)) + "\">";
    // Set after the flush above, because FlushText and EmitText treat text differently while a
    // link is open, and the earlier text is not part of it.
    link_ = &field;
}

// The markup passes EmitText without escaping, so callers have to encode values from the document
// before they put them in.
void TEpubBook::AddRaw(std::string_view markup) {
    pending_ += RAW;
    pending_ += Utf8ToWide(markup);
    pending_ += RAW;
}

int32_t TEpubBook::TextClassOf(TCharFormat format, int32_t lineHeight, bool& plain) const {
    const TCharFormat n = NormalizeEpubCharFormat(format);
    // The lookup key is the normalized format with the line height appended, in the order in which
    // the class table was filled.
    std::vector<int32_t> record(n.W.begin(), n.W.end());
    record.push_back(lineHeight);
    const TEpubLevel& level = levels10_[level_];
    const int32_t cls = level.Chars.Find(record);
    // Plain means the text needs no span: the format has no class, is the default of the level, or
    // is excluded there. The returned number is -1 when nothing was found, so it should be used
    // only when plain is false.
    plain = cls < 0 || cls == level.Default || level.Excluded.count(cls) > 0;
    return cls;
}

// Writes one stretch of text in a single format, wrapped in a span when the format calls for one.
// Markup between two RAW marks goes out unchanged; everything else is adjusted and escaped.
void TEpubBook::EmitText(std::u16string_view text, TCharFormat format) {
    if (symbolField_) format[cfFont] = symbolFont_;
    // The text of a link made from a NOTEREF field drops its raised or lowered position before its
    // class is looked up.
    if (link_ && link_->Kind == fkField && EpubFieldType(*link_) == ftNoteRef)
        format[cfVertPos] = 0;
    bool plain = true;
    const int32_t cls = TextClassOf(format, lineHeight_, plain);
    // markup alone (an anchor, a picture, a link's own tag) needs no span of text around it
    bool markupOnly = true;
    for (size_t i = 0; i < text.size() && markupOnly; ++i) {
        if (text[i] != RAW) {
            markupOnly = false;
        } else {
            // Jumps to the closing mark, and the loop's own step moves past it. Any character
            // outside such a pair makes the stretch count as text.
            i = text.find(RAW, i + 1);
            if (i == std::u16string_view::npos) break;
        }
    }
    const bool span = !coverMode_ && !plain && !markupOnly;
    if (span)
        line_ +=
            "<span class=\"t" + (level_ ? element_ : std::string()) + std::to_string(cls) + "\">";
    std::u16string out;
    const bool caps = format[cfSmallCaps] > 0 || format[cfAllCaps] > 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == RAW) {
            // raw markup goes out as it is, up to its closing mark
            line_ += EncodeXmlText(out);
            out.clear();
            size_t close = text.find(RAW, i + 1);
            if (close == std::u16string_view::npos) close = text.size();
            line_ += WideToUtf8(text.substr(i + 1, close - i - 1));
            i = close;
            continue;
        }
        // Capitals are made here in the text itself. For a to z and for the Latin-1 letters from
        // 0xE0 the capital lies 32 lower: 0xE9 becomes 0xC9. 0xF7 is the division sign and has no
        // capital.
        if (caps && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (caps && c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = static_cast<char16_t>(c - 32);
        // HTML shows a run of spaces as one. Each space followed by another becomes a no-break
        // space and the last stays ordinary, so the width is kept and the line can still wrap
        // there.
        if (c == u' ' && i + 1 < text.size() && text[i + 1] == u' ') c = u'\u00A0';
        out += c;
    }
    line_ += EncodeXmlText(out);
    if (span) line_ += "</span>";
}

// Writes the waiting text with the current format and empties the buffer. It has to run before
// anything that affects that text changes: the format, the link, the symbol font, or line_ when it
// is written directly.
void TEpubBook::FlushText() {
    if (pending_.empty()) return;
    std::u16string text;
    // The buffer is emptied before the test below, so the stored result text of a numbered note
    // link is thrown away and does not turn up later.
    text.swap(pending_);
    if (link_ && linkIsAutoNoteRef_) return; // the note's number stands instead
    if (current_[cfSmallCaps] > 0 && current_[cfSize] != UNDEFINED_VALUE) {
        // runs of characters that change when upper-cased are written smaller
        TCharFormat small = current_;
        // Letters that become small capitals are set at 80 percent, rounded: a size of 24 gives
        // (1920 + 50) / 100 = 19. EmitText then turns them into capitals.
        small[cfSize] = static_cast<int32_t>((int64_t{current_[cfSize]} * 80 + 50) / 100);
        size_t i = 0;
        while (i < text.size()) {
            size_t j = i;
            if (text[i] == RAW) {
                // A piece of markup is passed on whole, with both marks, so that the search for
                // small letters does not cut through a tag.
                j = text.find(RAW, i + 1);
                j = j == std::u16string::npos ? text.size() : j + 1;
                EmitText(std::u16string_view(text).substr(i, j - i), current_);
                i = j;
                continue;
            }
            auto lower = [](char16_t c) {
                return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
            };
            const bool l = lower(text[i]);
            // The text is cut where small letters and other characters meet: Ab1 is written as A
            // in full size, b smaller and 1 in full size.
            while (j < text.size() && text[j] != RAW && lower(text[j]) == l)
                ++j;
            EmitText(std::u16string_view(text).substr(i, j - i), l ? small : current_);
            i = j;
        }
        return;
    }
    EmitText(text, current_);
}

// ---- fields, bookmarks and notes ----

std::string TEpubBook::PageOf(int32_t paragraph) const {
    // An index outside the book, or a paragraph that is on no page, gives an empty name.
    if (paragraph < 0 || static_cast<size_t>(paragraph) >= pageOfParagraph_.size()) return {};
    const int32_t e = pageOfParagraph_[static_cast<size_t>(paragraph)];
    return e < 0 ? std::string() : entries_[static_cast<size_t>(e)].Name;
}

std::string TEpubBook::BookmarkLink(const TField& bookmark) const {
    const auto id = ids_.find(&bookmark);
    if (id == ids_.end()) return {};
    const std::string page = PageOf(bookmark.Start.Par);
    const std::string own = entries_[pageEntry_].Name;
    // A target on the page being written needs only the fragment, such as #a5. On another page the
    // name of that page goes in front. An empty result tells the caller to make no link.
    return (page == own ? std::string() : page) + "#a" + std::to_string(id->second);
}

std::string TEpubBook::NoteLink(const TField& note) const {
    const auto id = ids_.find(&note);
    if (id == ids_.end()) return {};
    return PageOf(note.Start.Par) + "#a" + std::to_string(id->second);
}

// Gives the text of a note's number. A mark chosen by the writer comes back without braces,
// because FieldStart and FieldEnd put them around it; an automatic number gets its braces here.
std::u16string TEpubBook::NoteNumber(const TField* reference) const {
    if (!reference) return {};
    const std::u16string open = settings_.EncloseNoteRef ? u"{" : u"";
    const std::u16string close = settings_.EncloseNoteRef ? u"}" : u"";
    if (!reference->IsAutoNumbered()) return AnsiToWide(1252, reference->ResultText);
    int32_t number = reference->Number;
    // With continuous numbering the number comes from noteNumbers_; a note not listed there keeps
    // its own.
    if (settings_.NoteContNum) {
        const auto found = noteNumbers_.find(reference);
        if (found != noteNumbers_.end()) number = found->second;
    }
    const bool endnote = reference->Note && reference->Note->Endnote;
    // The number format of the first section serves the whole book, so the document must have at
    // least one section.
    const TSection& section = *doc_.Sections.front();
    const int32_t style = endnote ? section.Endnotes.NumberFormat : section.Footnotes.NumberFormat;
    return open + AnsiToWide(1252, FormatNoteNumber(number, style)) + close;
}

// Returns an address for the href, or an empty string when the field should remain text.
std::string TEpubBook::HyperlinkTarget(const TField& field) const {
    THyperlinkInfo info;
    ParseHyperlinkField(field.Instruction, info);
    if (IsScriptAddress(info.Address)) return {}; // stays text
    if (info.Address.empty() && !info.Location.empty()) {
        // A location without an address names a bookmark of this document. The first one with that
        // name and a valid position is used.
        for (const auto& f : doc_.Fields)
            if (f->Kind == fkBookmark && f->Instruction == info.Location && f->Start.Par >= 0)
                return BookmarkLink(*f);
        return {};
    }
    if (info.Address.empty()) return {};
    std::u16string address = info.Address;
    std::u16string head;
    // Only the first four characters are lowered, to compare the scheme without regard to case;
    // the address itself keeps its spelling. The http test covers https as well.
    for (size_t i = 0; i < 4 && i < address.size(); ++i)
        head += address[i] >= u'A' && address[i] <= u'Z' ? static_cast<char16_t>(address[i] + 32)
                                                         : address[i];
    std::string target;
    if (head == u"www.") {
        target = UrlForm(u"http://" + address);
    } else if (head.rfind(u"http", 0) == 0 || head == u"mail" || head == u"ftp:") {
        target = UrlForm(address);
    } else if (address.find(u'@') != std::u16string::npos) {
        // an e-mail address without its scheme
        target = UrlForm(u"mailto:" + address);
    } else {
        return {}; // a file of the disk is not in the book
    }
    // A location next to an address becomes the fragment behind it.
    if (!info.Location.empty()) target += "#" + UrlForm(info.Location);
    // an address no reader could follow stays text
    return IsWellFormedUrl(target) ? target : std::string();
}

// Handles the start of a field, bookmark or note: it writes anchors, opens links and puts
// automatic numbers in place of the stored ones. It may move the read position past records it has
// dealt with, so WalkRuns does not apply them again.
void TEpubBook::FieldStart(TField& field, const uint8_t*& o, const uint8_t* end) {
    const bool inLink = link_ != nullptr;
    auto anchor = [&](const TField& f) {
        const std::string id = "a" + std::to_string(ids_[&f]);
        // Links may not be nested in HTML, so inside one the anchor is a span carrying the same
        // id.
        AddRaw(inLink ? "<span id=\"" + id + "\"></span>" : "<a id=\"" + id + "\"></a>");
    };
    // The attribute records right after the start mark belong to the number written next. They are
    // applied first, so that the number has its own format and not that of the text before it.
    auto applyFollowing = [&] {
        while (o + RECORD_SIZE <= end && *o == 0 && IsAttributeCode(RecordCode(o))) {
            SetAttribute(RecordCode(o), RecordValue(o));
            o += RECORD_SIZE;
        }
    };
    switch (field.Kind) {
    case fkField: {
        const int32_t type = EpubFieldType(field);
        if (type == ftSymbol) {
            FlushText();
            std::u16string face;
            ParseSymbolField(field.Instruction, face);
            if (FontManager() && !face.empty()) {
                symbolField_ = &field;
                // While symbolField_ is set, this font replaces the current one for the field's
                // text. Without a font manager or a font name the result stays ordinary text.
                symbolFont_ = FontManager()->FindOrAddFont(WideToUtf8(face), 2, false);
            }
            return;
        }
        if (type != ftHyperlink && type != ftPageRef && type != ftNoteRef) return;
        std::string target;
        const TField* note = nullptr;
        if (type == ftHyperlink) {
            target = HyperlinkTarget(field);
        } else {
            TRefFieldInfo info;
            (type == ftPageRef ? ParsePageRefField : ParseNoteRefField)(field.Instruction, info);
            // Page and note references become links only when the field asks for it; the others
            // leave their result as text.
            if (!info.Hyperlink) return;
            if (type == ftPageRef) {
                for (const auto& f : doc_.Fields)
                    if (f->Kind == fkBookmark && f->Instruction == info.Bookmark &&
                        f->Start.Par >= 0)
                        target = BookmarkLink(*f);
            } else {
                const TField* reference = field.FindReferencedNote(doc_);
                note = reference ? reference->Note : nullptr;
                if (note) target = NoteLink(*note);
            }
        }
        // Without a target, or inside another link, the field's result is written as ordinary
        // text. link_ then does not name this field, so FieldEnd adds no closing tag for it.
        if (target.empty() || inLink) return;
        OpenLink(target, field);
        if (type == ftNoteRef && note && note->Reference) {
            const TField* reference = note->Reference;
            if (reference->IsAutoNumbered()) {
                applyFollowing();
                AddText(NoteNumber(reference));
                FlushText();
                // Set after the number is flushed. From here on FlushText discards text, so the
                // stored result of the field does not appear next to the number just written.
                linkIsAutoNoteRef_ = true;
            } else if (settings_.EncloseNoteRef) {
                AddText(u"{");
            }
        }
        return;
    }
    case fkBookmark:
        if (field.Flags & FIELD_HIDDEN_BOOKMARK) return;
        anchor(field);
        return;
    case fkNote:
        anchor(field);
        // Remembered for a note that has no number mark field: its number character then finds the
        // reference through this.
        noteRefForMark_ = field.Reference;
        return;
    case fkNoteReference: {
        FlushText();
        if (inLink) {
            anchor(field);
            return;
        }
        // The anchor is written ahead of the link. OpenLink flushes it into the line first, so
        // that it stays outside the link and the note can lead back to it.
        anchor(field);
        if (field.Note && ids_.count(field.Note)) OpenLink(NoteLink(*field.Note), field);
        applyFollowing();
        if (field.IsAutoNumbered()) {
            AddText(NoteNumber(&field));
            FlushText();
            // The link ends with the number and not at the end of the field. FieldEnd then finds
            // link_ cleared and does not close it twice.
            if (link_ == &field) {
                line_ += "</a>";
                link_ = nullptr;
            }
            linkIsAutoNoteRef_ = false;
            noteRefForMark_ = nullptr;
            // skip the reference's own number character
            while (o + RECORD_SIZE <= end && *o == 0 && RecordCode(o) == ccSpecialChar &&
                   (RecordValue(o) & 0xFF) == scNoteNumber)
                o += RECORD_SIZE;
        } else if (settings_.EncloseNoteRef) {
            // A mark chosen by the writer follows as ordinary text. The closing brace comes from
            // FieldEnd.
            AddText(u"{");
        }
        return;
    }
    case fkNoteNumberMark: {
        // The number at the head of a note links back to its reference in the text, found through
        // noteOfMark_. A mark without a reference is left as it is.
        const auto found = noteOfMark_.find(&field);
        const TField* reference = found != noteOfMark_.end() ? found->second : nullptr;
        if (!reference) return;
        FlushText();
        bool opened = false;
        if (!inLink && ids_.count(reference)) {
            OpenLink(PageOf(reference->Start.Par) + "#a" + std::to_string(ids_[reference]), field);
            opened = true;
        }
        applyFollowing();
        if (reference->IsAutoNumbered()) {
            AddText(NoteNumber(reference));
            FlushText();
            while (o + RECORD_SIZE <= end && *o == 0 && RecordCode(o) == ccSpecialChar &&
                   (RecordValue(o) & 0xFF) == scNoteNumber)
                o += RECORD_SIZE;
            if (opened) {
                line_ += "</a>";
                link_ = nullptr;
            }
        } else if (settings_.EncloseNoteRef) {
            AddText(u"{");
        }
        // The number is dealt with, so a number character later in the note must not write it
        // again.
        noteRefForMark_ = nullptr;
        return;
    }
    default:
        return;
    }
}

void TEpubBook::FieldEnd(TField& field) {
    if (&field == symbolField_) {
        // Flushed while symbolField_ is still set, since EmitText takes the font from it.
        FlushText();
        symbolField_ = nullptr;
    }
    if (field.Kind == fkNote) noteRefForMark_ = nullptr;
    if (&field != link_) return;
    // The flag is saved and cleared first: FlushText discards text while it is set, and the
    // closing brace would be lost.
    const bool autoNumber = linkIsAutoNoteRef_;
    linkIsAutoNoteRef_ = false;
    if (field.Kind == fkField && EpubFieldType(field) == ftNoteRef && !autoNumber &&
        settings_.EncloseNoteRef)
        AddText(u"}");
    if ((field.Kind == fkNoteReference || field.Kind == fkNoteNumberMark) &&
        settings_.EncloseNoteRef)
        AddText(u"}");
    if (!autoNumber) FlushText();
    // For an automatic number nothing was flushed above, so what waits is the stored result, which
    // the written number replaces.
    pending_.clear();
    line_ += "</a>";
    link_ = nullptr;
}

// ---- pictures ----

void TEpubBook::WriteEpubPicture(TDocObject& object, bool label) {
    const bool isCover = &object == cover_;
    // The cover is saved as JPEG whatever its kind. Other pictures stay JPEG if they are JPEG, and
    // the rest become PNG.
    const bool jpeg = isCover || object.Image.Kind == ikJpeg;
    std::string id;
    if (isCover) {
        id = "cover";
    } else {
        // The counter is raised to get a name and lowered again when the picture is left out or
        // turns out to be a duplicate, so file numbers have no gaps.
        id = "img" + std::to_string(++imageCounter_);
    }
    const std::string name = id + (jpeg ? ".jpg" : ".png");
    const std::string path = folder_ + "/Ops/images/" + name;
    std::error_code error;
    std::filesystem::create_directories(folder_ + "/Ops/images", error);
    // a JPEG or PNG goes in as its own bytes, which must be a picture a reader can open
    const bool copied = object.Image.Kind == (jpeg ? ikJpeg : ikPng);
    if ((copied && !PictureDecodes(object.Image)) ||
        !SavePictureFile(&doc_, object.Image, path, jpeg ? pftJpeg : pftPng)) {
        // a picture that cannot be decoded is left out and counted
        if (!isCover) --imageCounter_;
        ++PicturesLeftOut;
        return;
    }
    std::string used = name;
    const std::string bytes = ReadAll(path);
    bool duplicate = false;
    // A picture with the same bytes as an earlier one uses that file, and its own is removed.
    // Covers and pictures on a page of their own keep their files.
    if (!picturePage_ && !isCover) {
        for (const auto& [earlier, content] : images_)
            if (content == bytes) {
                std::filesystem::remove(path, error);
                --imageCounter_;
                used = earlier;
                duplicate = true;
                break;
            }
    }
    if (!duplicate) {
        // The cover has a fixed id and may be written more than once, and a manifest must not list
        // an id twice.
        bool listed = false;
        for (const TEpubManifestItem& item : manifest_)
            listed = listed || item.Id == id;
        if (!listed) manifest_.push_back({id, "images/" + name, jpeg ? "image/jpeg" : "image/png"});
        images_.emplace_back(name, bytes);
    }
    if (isCover && picturePage_) coverPage_ = entries_[pageEntry_].Name;
    std::string size;
    int32_t sx = 100, sy = 100;
    object.GetScale(sx, sy);
    // The scale of a list label overrides the picture's own scale in both directions.
    if (label && labelScale_ > 0) sx = sy = labelScale_;
    if (object.Params.FitToPage && inTable_) {
        // The size text starts with the quote that ends the src value and leaves its last value
        // open. The quote in front of alt below closes it.
        size = "\" style=\"width:100%;max-height:100%";
    } else if (picturePage_) {
        // On a page of its own the picture fills the longer side, compared after scaling, and the
        // other side is held within the page.
        const int64_t h = int64_t{object.Params.GoalHeight} * sy,
                      w = int64_t{object.Params.GoalWidth} * sx;
        size = h > w ? "\" style=\"height:100%;max-width:100%"
                     : "\" style=\"width:100%;max-height:100%";
    } else {
        // At least one pixel, so that a tiny or missing size does not hide the picture. 2880 twips
        // at 100 percent give 192.
        const int32_t w = std::max(1, Pixels96(object.Params.GoalWidth, sx));
        const int32_t h = std::max(1, Pixels96(object.Params.GoalHeight, sy));
        size = "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h);
    }
    AddRaw("<img src=\"images/" + used + size + "\" alt=\"" + used + "\"/>");
}

std::string TEpubBook::GetSymbolGlyphImage(const TCharFormat& format, char16_t code) {
    const int32_t color = format[cfColor] == UNDEFINED_VALUE || format[cfColor] == AUTOMATIC_COLOR
                              ? 0
                              : format[cfColor];
    // The key holds what the drawing is cached by: font, size, bold, italic, color and code.
    // Automatic and undefined color are both turned into 0 first, so they share one picture.
    const std::vector<int32_t> key = {format[cfFont],   format[cfSize], format[cfBold],
                                      format[cfItalic], color,          code};
    const auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    TCharFormat f = format;
    f[cfColor] = color;
    f[cfSize] = std::max(2, f[cfSize] == UNDEFINED_VALUE ? 24 : f[cfSize]);
    const std::string png = DrawEpubSymbolGlyph(doc_, f.W.data(), code);
    if (png.empty()) {
        // A failed drawing is remembered as an empty name, so the same character is not tried
        // again each time it appears.
        glyphs_[key] = {};
        return {};
    }
    // Glyphs and pictures draw on the same counter, which keeps their names apart.
    const std::string name = "img" + std::to_string(++imageCounter_) + ".png";
    SaveFile("Ops/images/" + name, png);
    manifest_.push_back({"img" + std::to_string(imageCounter_), "images/" + name, "image/png"});
    glyphs_[key] = name;
    return name;
}

void TEpubBook::WriteHorizontalLine(const TDocObject& object, const TPar& par, int32_t level) {
    const int32_t base = levels10_[level].Base[cfSize];
    std::string width;
    const int32_t* percent = object.FindProperty(spPctHR);
    const int32_t* twips = object.FindProperty(spDxWidthHR);
    // The width is stored in tenths of a percent: 500 gives 50%. Values outside 1 to 100 percent
    // are ignored in favor of the width in twips, and without either the line takes the full
    // width.
    if (percent && *percent >= 10 && *percent <= 1000)
        width = HtmlNumber(*percent / 10.0, 1) + "%;";
    else if (twips && *twips >= 1)
        width = TwipsToEm(*twips, base) + ";";
    else
        width = "100%;";
    const int32_t* stored = object.FindProperty(spDxHeightHR);
    // A missing height, or one outside 2 to 31680 twips, is replaced by 30. Lengths are written in
    // em relative to the base size of the level.
    const int32_t height = stored && *stored >= 2 && *stored <= 31680 ? *stored : 30;
    const int32_t fill = object.GetProperty(spFillColor);
    std::string align;
    const int32_t alignment = object.GetProperty(spAlignHR);
    if (alignment == 0) align = ";text-align:left;margin-left:0";
    if (alignment == 2) align = ";text-align:right;margin-right:0";
    std::string style =
        "width:" + width + "height:" + TwipsToEm(height, base) + ";background:" +
        ColorToHtml(static_cast<uint32_t>(fill == UNDEFINED_VALUE ? 0x808080 : fill)) +
        ";border:0" + align;
    TParFormat spacing = UndefinedParFormat;
    // A stored spacing of -20 is not a length to write out; the applied spacing of the paragraph
    // is used in its place.
    spacing[paSpaceBefore] =
        par.Format[paSpaceBefore] == -20 ? par.AppliedSpaceBefore : par.Format[paSpaceBefore];
    spacing[paSpaceAfter] =
        par.Format[paSpaceAfter] == -20 ? par.AppliedSpaceAfter : par.Format[paSpaceAfter];
    std::string extra = ParFormatCss(spacing, base);
    // The last semicolon is taken off so that the pieces join with exactly one between them.
    if (!extra.empty() && extra.back() == ';') extra.pop_back();
    if (!extra.empty()) style += ";" + extra;
    // Lines with the same style share a class. Its number is the position in ruleStyles_, so
    // entries must not be moved or removed once a line refers to them.
    auto at = std::find(ruleStyles_.begin(), ruleStyles_.end(), style);
    if (at == ruleStyles_.end()) {
        ruleStyles_.push_back(style);
        at = ruleStyles_.end() - 1;
    }
    line_ += "<hr class=\"hr" + std::to_string(at - ruleStyles_.begin()) + "\"/>";
}

} // namespace vel
