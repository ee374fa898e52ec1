// The HTML writer's body: stories, paragraphs with their list labels, special characters,
// links made from fields, bookmarks and notes, and tabs as runs of fill characters.

#include "core/HtmlVocabulary.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/html/HtmlText.h"
#include "engine/writers/html/HtmlWriterImpl.h"
#include "engine/writers/html/WebExport.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/SymbolFontChars.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vel {

namespace {

// Writes the body: WriteBody goes through the stories, WriteStory hands their paragraphs to
// WriteParagraph or WriteTable, and WriteRuns walks a paragraph's run buffer. Characters collect
// in pending_ as finished HTML while current_ holds the format in force, and FlushText joins the
// two into tagged output. Pending text therefore has to be flushed before the format changes or a
// tag goes straight to Put; otherwise it would take the wrong format or land behind the tag.
// Links, notes and contents fields keep their state in members between their start and end marks.
constexpr std::string_view NoteRule = "<p>&nbsp;</p>\r\n<hr align=left size=1 width=\"33%\">\r\n";
constexpr int32_t MaxTabFills = 400; // a tab never spans more than a page of fills

bool IsSymbolFont(int32_t font) {
    return FontCharset(font) == 2;
}

// The face of a font when it is one of the faces whose characters live in the private-use
// block (Symbol, Wingdings); empty otherwise.
std::string SymbolFaceOf(int32_t font) {
    // Also empty when there is no font manager or the font is not registered.
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    return reg && IsPrivateUseSymbolFace(reg->Name) ? reg->Name : std::string();
}

// The field's type by its number, or by its keyword where a reader left the number out.
int32_t FieldTypeOf(const TField& field) {
    if (field.Type != 0) return field.Type;
    const std::u16string keyword = FieldKeyword(field.Instruction);
    // Letters are raised to capitals by hand, and anything beyond ASCII becomes "?", which occurs
    // in none of the keywords below.
    std::string upper;
    for (const char16_t c : keyword)
        upper += static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : (c < 128 ? c : '?'));
    if (upper == "HYPERLINK") return ftHyperlink;
    if (upper == "PAGEREF") return ftPageRef;
    if (upper == "NOTEREF") return ftNoteRef;
    if (upper == "TOC") return ftTOC;
    if (upper == "SYMBOL") return ftSymbol;
    return 0;
}

// The prefix must be given in lower case, since only the text is folded, and only its ASCII
// letters.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// A scheme before a colon ("http:", "mailto:"), not a drive letter.
bool HasScheme(std::u16string_view address) {
    const size_t colon = address.find(u':');
    // A colon at index 1 is a drive: "C:\a.doc" is refused here, while "http:" has its colon at 4.
    // The loop then wants a letter first, with digits, "+", "-" and "." allowed after it.
    if (colon == std::u16string_view::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = address[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter &&
            !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

// The characters after which WriteSpecial sets atLineStart_, so that spaces following them are
// written as no-break spaces; a browser would swallow plain ones after a <br>.
bool IsNoBreakClass(uint8_t kind) {
    return kind == scLineBreak || kind == scColumnBreak || kind == scPageBreak ||
           kind == scNonBreakingSpace;
}

} // namespace

// ---- stories ----

void THtmlWriter::WriteBody() {
    // story_ is a member because paragraphs and fields behave differently in the main text (0) and
    // in the notes (1 and 2). A story without paragraphs gets no rule above it.
    for (story_ = 0; story_ < 3; ++story_) {
        if (doc_.StoryCounts[story_] <= 0) continue;
        if (story_ > 0) Put(NoteRule);
        WriteStory(doc_.GetStoryFirstParagraph(story_), doc_.GetStoryLastParagraph(story_));
    }
}

void THtmlWriter::WriteStory(int32_t first, int32_t last) {
    last = std::min(last, doc_.ParagraphCount() - 1);
    for (int32_t p = first; p <= last; ++p) {
        ctx_.ProgressParagraph = p;
        // WriteTable returns the last paragraph it has dealt with, and the loop goes on behind it.
        // The outer max keeps p from moving back, which could repeat paragraphs without end; the
        // inner min keeps it inside the story.
        if (doc_.GetParagraph(p)->Format[paInTable] == 1)
            p = std::max(p, std::min(WriteTable(p), last));
        else
            WriteParagraph(p);
        ctx_.ShowProgress();
    }
}

// ---- paragraphs ----

void THtmlWriter::WriteParagraph(int32_t index) {
    const TPar& par = *doc_.GetParagraph(index);
    TParFormat format = par.Format;
    const bool first = index == doc_.GetStoryFirstParagraph(story_);
    if (format[paSpaceBefore] == -20 && first) format[paSpaceBefore] = 0;
    // What equals the commonest format is already in the head's rule, so a paragraph in that
    // format gets a bare tag.
    SubtractParFormat(format, defaultPar_);
    const std::string css = ParagraphCss(format);
    element_ = ElementOf(par);
    paragraphOpen_ =
        "<" + element_ +
        (css.empty() ? ">" : " style=\"" + EncodeHtmlAttribute(std::string_view(css)) + "\">");
    Put(paragraphOpen_);

    // A fresh start for each paragraph: no link is carried over, and half a surrogate pair cannot
    // join a character of the next paragraph. The depth of contents fields and the current note
    // are kept, as those fields can span paragraphs.
    link_ = nullptr;
    linkOpen_ = false;
    atLineStart_ = true;
    wroteContent_ = false;
    highSurrogate_ = 0;
    const bool list = par.Format[paList] != 0 && par.Label;
    if (list) {
        // Non-zero only while the label is being written.
        labelScale_ = par.Label->LabelMetrics[0];
        WriteRuns(*par.Label, true);
        // WriteRuns begins by resetting current_, so the label's text has to go out first, in its
        // own format.
        FlushText();
        labelScale_ = 0;
    }
    WriteRuns(par, false);
    FlushText();
    // A link whose field runs on into the next paragraph ends here, as its <a> must close before
    // the paragraph element does. It is not opened again.
    CloseLink();
    const int32_t count = par.CharCount();
    // The paragraph mark counts as one character, hence the 1. wroteContent_ catches output that
    // came from the runs all the same.
    const bool empty = count <= 1 && !list && !wroteContent_;
    if (empty) {
        // an empty paragraph keeps its height with one no-break space in its own format
        TCharFormat end = current_;
        // Made equal to the default so that it drops out of the difference: the placeholder space
        // would otherwise show as a short underline.
        end[cfUnderline] = defaultChar_[cfUnderline];
        SubtractCharFormat(end, defaultChar_);
        const TCssTags tags = CharacterCss(end, false);
        Put(tags.Open + "&nbsp;" + tags.Close);
    }
    Put("</" + element_ + ">\r\n");
}

std::string THtmlWriter::ElementOf(const TPar& par) const {
    // Without a style sheet or a matching style the paragraph is a plain "p". ComputeDefaultStyles
    // asks the same question beforehand to learn whether the head needs its heading rule.
    const TStyle* style = doc_.Styles ? doc_.Styles->Get(par.Format[paStyle]) : nullptr;
    if (!style || !style->IsHeading()) return "p";
    // HTML has six levels of heading: the deeper ones of the document share the last
    return "h" + std::to_string(std::min(style->BuiltInId, 6));
}

void THtmlWriter::WriteRuns(const TPar& par, bool label) {
    // The buffer mixes text with records of RECORD_SIZE bytes: a non-zero byte begins text, a zero
    // byte a record. Each call starts again from the built-in format, not from the commonest one,
    // as the attribute records are changes to the former.
    current_ = DefaultCharFormat;
    current_[cfColor] = ResolveTextColor(current_[cfColor]);
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    int32_t character = 0;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            WriteText(b + o, run);
            character += run;
            o += run;
            continue;
        }
        // A record cut off by the end of the buffer ends the walk before its value is read.
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (IsAttributeCode(code)) {
            // Text gathered so far belongs to the old format and must go out before it changes.
            FlushText();
            SetAttribute(code, value);
            continue;
        }
        if (IsMarkCode(code)) {
            FlushText();
            // the mark sees the format that follows it
            while (o + RECORD_SIZE <= size && b[o] == 0 && IsAttributeCode(RecordCode(b + o))) {
                SetAttribute(RecordCode(b + o), RecordValue(b + o));
                o += RECORD_SIZE;
            }
            TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own();
            // Fields inside a list label are passed over, so labels bring no links or ids of their
            // own. A handle that resolves to nothing is skipped too.
            if (field && !label) {
                if (code == ccMarkStart)
                    WriteFieldStart(*field);
                else
                    WriteFieldEnd(*field);
            }
            continue;
        }
        switch (code) {
        case ccSpecialChar:
            WriteSpecial(par, character, static_cast<uint8_t>(value & 0xFF));
            break;
        case ccWideChar:
            WriteWideChar(static_cast<char16_t>(value & 0xFFFF));
            break;
        case ccObject:
        case ccOleObject:
            if (TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own())
                WriteObject(*object, label);
            break;
        default:
            break; // cell, row and section ends: the paragraph's end
        }
        // Counts text and character records but not attributes or marks, so it stays the index by
        // which WriteTab finds a tab on its laid-out line.
        ++character;
    }
}

// Takes finished HTML. wroteContent_ tells WriteParagraph that no placeholder space is needed.
void THtmlWriter::AddPending(std::string_view html) {
    pending_ += html;
    wroteContent_ = true;
}

void THtmlWriter::WriteText(const uint8_t* bytes, int32_t count) {
    const int32_t font = current_[cfFont];
    // In a symbol font the bytes are glyph numbers, not letters of a code page. They move into the
    // private-use block, 0x41 becoming 0xF041, and are mapped one by one.
    if (IsSymbolFont(font) || !SymbolFaceOf(font).empty()) {
        for (int32_t i = 0; i < count; ++i)
            WriteSymbolChar(static_cast<char16_t>(0xF000 + bytes[i]));
        atLineStart_ = false;
        return;
    }
    std::u16string text =
        AnsiToWide(FontCodePage(font), std::string_view(reinterpret_cast<const char*>(bytes),
                                                        static_cast<size_t>(count)));
    std::string html;
    size_t start = 0;
    // A browser drops plain spaces at the start of a line, so leading ones become no-break spaces:
    // two spaces and "ab" give "&nbsp;&nbsp;ab". If the run is nothing but spaces, atLineStart_
    // stays set for the next run.
    if (atLineStart_) {
        while (start < text.size() && text[start] == u' ') {
            html += "&nbsp;";
            ++start;
        }
    }
    html += EncodeHtmlText(std::u16string_view(text).substr(start));
    if (start < text.size()) atLineStart_ = false;
    if (symbolField_ && !symbolFont_.empty())
        html = "<span face=\"" + EncodeHtmlAttribute(symbolFont_) + "\">" + html + "</span>";
    AddPending(html);
}

void THtmlWriter::WriteWideChar(char16_t unit) {
    const int32_t font = current_[cfFont];
    // Private-use codes are looked up as symbols. Any other character in a font of the symbol
    // charset is drawn as a picture, and everything else is written as ordinary text.
    if (unit >= 0xF020 && unit <= 0xF0FF && (IsSymbolFont(font) || !SymbolFaceOf(font).empty())) {
        WriteSymbolChar(unit);
    } else if (IsSymbolFont(current_[cfFont])) {
        WriteSymbolPicture(unit);
    } else {
        // a surrogate pair comes as two records: the first half waits for its partner
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Nothing is written yet. If no second half follows, the waiting one is dropped and
            // the next wide character is written by itself.
            highSurrogate_ = unit;
            return;
        }
        std::u16string text;
        if (highSurrogate_ && unit >= 0xDC00 && unit <= 0xDFFF) text += highSurrogate_;
        highSurrogate_ = 0;
        text += unit;
        AddPending(EncodeHtmlText(text));
    }
    atLineStart_ = false;
}

void THtmlWriter::WriteSymbolChar(char16_t code) {
    const std::string face = SymbolFaceOf(current_[cfFont]);
    // Zero means that the face is unknown or has no Unicode match for this code; the glyph then
    // goes out as a picture.
    const char16_t character = face.empty() ? char16_t{0} : SymbolFaceCharToUnicode(face, code);
    if (!character) {
        WriteSymbolPicture(code);
        return;
    }
    // in the page's own face: a browser with the symbol face would draw another glyph there
    FlushText();
    // The flush above sends earlier text out in the symbol font. The swap then gives this
    // character the default font, which drops out of the difference, and the flush below must come
    // before the font is put back.
    const int32_t font = current_[cfFont];
    current_[cfFont] = defaultChar_[cfFont];
    AddPending(EncodeHtmlText(std::u16string(1, character)));
    FlushText();
    current_[cfFont] = font;
}

void THtmlWriter::WriteSpecial(const TPar& par, int32_t character, uint8_t kind) {
    switch (kind) {
    case scLineBreak:
    case scColumnBreak:
    case scPageBreak:
        AddPending("<br>");
        break;
    case scTab:
        WriteTab(par, character);
        break;
    case scNonBreakingSpace:
        AddPending("&nbsp;");
        break;
    case scNonBreakingHyphen:
        AddPending("&#8209;");
        break;
    case scEmDash:
        AddPending("&#8212;");
        break;
    case scEnDash:
        AddPending("&#8211;");
        break;
    case scOptionalHyphen:
        AddPending("&shy;");
        break;
    case scEnSpace:
        AddPending("&#8194;");
        break;
    case scEmSpace:
        AddPending("&#8195;");
        break;
    case scQuarterEmSpace:
        AddPending("&#8197;");
        break;
    case scNoteNumber:
        // This is the case where no number mark field has opened the link already. In the main
        // text, or inside a link, the number is written as plain text, because an <a> must not
        // hold another.
        if (story_ > 0 && !linkOpen_ && noteReference_) {
            // a note without a mark of its own links back from its number
            FlushText();
            OpenLink("#_" + std::to_string(fieldNumbers_[noteReference_]), {}, false);
            AddPending(NoteNumberText(noteReference_));
            CloseLink();
        } else {
            AddPending(NoteNumberText(noteReference_));
        }
        break;
    default:
        return; // the paragraph mark writes nothing
    }
    // Set after the character is written: a tab, a dash or a note number ends the line's start,
    // and a break begins a new one.
    atLineStart_ = IsNoBreakClass(kind);
}

// ---- formats ----

void THtmlWriter::SetAttribute(uint8_t code, int32_t value) {
    // Resolved on the way in, so that current_ can be compared with defaultChar_, whose colour was
    // resolved in the same way.
    if (code == cfColor) value = ResolveTextColor(value);
    current_[code] = value;
}

void THtmlWriter::FlushText() {
    // With nothing pending no tags are written, so several attribute changes in a row leave no
    // empty spans.
    if (pending_.empty()) return;
    TCharFormat format = current_;
    // Works on a copy: current_ keeps the full format for the runs that follow, while the output
    // carries the difference from the head's rule.
    SubtractCharFormat(format, defaultChar_);
    if (linkOpen_) {
        // a link shows in the link look of its own
        if (format[cfColor] == Options().Edit.HLinkColor) format[cfColor] = UNDEFINED_VALUE;
        if (format[cfUnderline] == Options().Edit.HLinkULine) format[cfUnderline] = UNDEFINED_VALUE;
    }
    const TCssTags tags = CharacterCss(format, false);
    Put(tags.Open);
    Put(pending_);
    Put(tags.Close);
    pending_.clear();
}

// ---- fields, bookmarks and notes ----

std::string THtmlWriter::NoteNumberText(const TField* reference) const {
    if (!reference) return {};
    // a note of a mark of its own shows that mark
    if (!reference->IsAutoNumbered())
        return EncodeHtmlText(AnsiToWide(1252, reference->ResultText));
    const auto found = noteNumbers_.find(reference);
    // The number from NumberNotes goes first; the field's stored number serves for a reference
    // that was not counted.
    const int32_t number = found != noteNumbers_.end() ? found->second : reference->Number;
    const bool endnote = reference->Note && reference->Note->Endnote;
    // The number style comes from the first section for the whole page, so the document must have
    // at least one section.
    const TSection& section = *doc_.Sections.front();
    const int32_t style = endnote ? section.Endnotes.NumberFormat : section.Footnotes.NumberFormat;
    return EncodeHtmlText(AnsiToWide(1252, FormatNoteNumber(number, style)));
}

std::string THtmlWriter::LinkTarget(std::u16string_view address) const {
    if (address.empty() || address[0] == u'#') return UrlForm(address);
    if (StartsWithNoCase(address, u"www.")) return UrlForm(u"http://" + std::u16string(address));
    const std::string utf8 = WideToUtf8(address);
    if (HasScheme(address)) return UrlForm(utf8);
    if (LooksLikeUrl(utf8))
        return UrlForm((utf8.find('@') != std::string::npos ? "mailto:" : "http://") + utf8);
    // a file: absolute against the document's folder, then relative to the page's
    namespace fs = std::filesystem;
    std::string path = utf8;
    // Both kinds of slash are accepted in file names, and the path library is given one of them.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string own =
        ctx_.Options.OwnFileName.empty() ? doc_.FileName : ctx_.Options.OwnFileName;
    fs::path absolute =
        fs::path(path).is_absolute() ? fs::path(path) : fs::path(FolderOf(own)) / path;
    // Resolves "." and ".." in the text alone, so the file need not exist.
    absolute = absolute.lexically_normal();
    if (!page_.PageFolder.empty() && !copying_) {
        // With the page in /docs/web, the file /docs/img/a.doc becomes "../img/a.doc". The result
        // is empty when no relative path exists, as between two drives, and the absolute address
        // below is used instead.
        const fs::path relative = absolute.lexically_relative(page_.PageFolder);
        if (!relative.empty()) return UrlForm(relative.generic_string());
    }
    return UrlForm("file://" + absolute.generic_string());
}

// Writes straight to the output, so the caller must have flushed pending text, or that text would
// end up inside the link. WriteRuns does this before each mark, and WriteSpecial does it itself.
void THtmlWriter::OpenLink(const std::string& target, std::u16string_view tooltip, bool styled) {
    std::string tag = "<a href=\"" + EncodeHtmlAttribute(std::string_view(target)) + "\"";
    if (!tooltip.empty()) tag += " title=\"" + EncodeHtmlAttribute(tooltip) + "\"";
    if (styled && tocDepth_ == 0) {
        // text that looks other than the link look says so
        std::string css;
        // Only a colour that differs from the link colour is named; FlushText likewise leaves the
        // link colour out of the runs inside.
        const int32_t color = current_[cfColor];
        if (color != AUTOMATIC_COLOR && color != Options().Edit.HLinkColor)
            css += "color:" + ColorToHtml(static_cast<uint32_t>(color)) + ";";
        const int32_t underline = current_[cfUnderline];
        const bool strike = current_[cfStrike] > 0 || current_[cfDoubleStrike] > 0;
        if (underline != Options().Edit.HLinkULine || strike) {
            const char* decoration = underline == 0 ? (strike ? "line-through" : "none")
                                     : underline == 1 && !strike ? "underline"
                                                                 : "underline line-through";
            css += std::string("text-decoration:") + decoration + ";";
        }
        if (!css.empty()) {
            css.pop_back();
            tag += " style=\"" + EncodeHtmlAttribute(std::string_view(css)) + "\"";
        }
    }
    Put(tag + ">");
    linkOpen_ = true;
}

void THtmlWriter::CloseLink() {
    if (!linkOpen_) return;
    // Must come while linkOpen_ is still set: FlushText uses it to treat the last text as part of
    // the link.
    FlushText();
    Put("</a>");
    linkOpen_ = false;
    link_ = nullptr;
}

// May return without opening anything, and the field's result is then plain text. link_ is set
// only after OpenLink, so in that case the field's end has no link to close.
void THtmlWriter::OpenFieldLink(TField& field) {
    const int32_t type = FieldTypeOf(field);
    std::string target;
    std::u16string tooltip;
    if (type == ftHyperlink) {
        THyperlinkInfo info;
        ParseHyperlinkField(field.Instruction, info);
        // an address that would run script when followed stays text
        if (IsScriptAddress(info.Address) || (info.Address.empty() && info.Location.empty()))
            return;
        target = info.Address.empty() ? std::string() : LinkTarget(info.Address);
        // An address and a place in it are joined, "a.html" and "part" giving "a.html#part". A
        // place alone gives "#part", a link within this page.
        if (!info.Location.empty()) target += "#" + UrlForm(info.Location);
        tooltip = info.Tooltip;
    } else {
        TRefFieldInfo info;
        (type == ftPageRef ? ParsePageRefField : ParseNoteRefField)(field.Instruction, info);
        // These fields become links only if their instruction asks for it and names a bookmark.
        if (!info.Hyperlink || info.Bookmark.empty()) return;
        if (type == ftPageRef) {
            target = "#" + UrlForm(info.Bookmark);
        } else {
            const TField* reference = field.FindReferencedNote(doc_);
            if (!reference) return;
            // The same "_" and number that WriteFieldStart writes as the id of the reference.
            target = "#_" + std::to_string(fieldNumbers_[reference]);
        }
    }
    OpenLink(target, tooltip, true);
    link_ = &field;
}

void THtmlWriter::WriteFieldStart(TField& field) {
    // Read before anything below can open a link. Inside one, ids go on a <span> instead of an
    // <a>, since HTML does not allow nested anchors.
    const bool inLink = linkOpen_;
    switch (field.Kind) {
    case fkField: {
        const int32_t type = FieldTypeOf(field);
        // A depth rather than a flag, because contents fields can nest; WriteFieldEnd counts it
        // down. While it is above zero, links get no style of their own and tabs become a space.
        if (type == ftTOC) ++tocDepth_;
        if ((type == ftHyperlink || type == ftPageRef || type == ftNoteRef) && !inLink)
            OpenFieldLink(field);
        if (type == ftSymbol) {
            symbolField_ = &field;
            symbolFont_.clear();
            ParseSymbolField(field.Instruction, symbolFont_);
        }
        return;
    }
    case fkBookmark: {
        // Hidden bookmarks leave no id on the page.
        if (field.Flags & FIELD_HIDDEN_BOOKMARK) return;
        const std::string id = EncodeHtmlAttribute(field.Instruction);
        Put(inLink ? "<span id=\"" + id + "\"></span>" : "<a id=\"" + id + "\"></a>");
        return;
    }
    case fkNote: {
        // Remembered for the note's number, which is written later by WriteSpecial and may have no
        // mark field of its own.
        if (story_ > 0) noteReference_ = field.Reference;
        const std::string id = "_" + std::to_string(fieldNumbers_[&field]);
        Put(inLink ? "<span id=\"" + id + "\"></span>" : "<a id=\"" + id + "\"></a>");
        return;
    }
    case fkNoteReference: {
        // Set before the test for an open link, as the number has to be shown in either case.
        noteReference_ = &field;
        const std::string own = std::to_string(fieldNumbers_[&field]);
        if (inLink) {
            Put("<span id=\"_" + own + "\"></span>");
            return;
        }
        Put("<a id=\"_" + own + "\"></a>");
        // The reference leads to the id of its note, and the note's number leads back to the id of
        // the reference. A reference without a note points at itself.
        const std::string note = field.Note ? std::to_string(fieldNumbers_[field.Note]) : own;
        OpenLink("#_" + note, {}, false);
        link_ = &field;
        return;
    }
    case fkNoteNumberMark: {
        if (story_ == 0) return;
        const auto found = noteOfMark_.find(&field);
        // NumberNotes has matched the mark with its note; a mark outside any note has no
        // reference, and so neither number nor link.
        noteReference_ = found != noteOfMark_.end() ? found->second : nullptr;
        if (inLink || !noteReference_) return;
        OpenLink("#_" + std::to_string(fieldNumbers_[noteReference_]), {}, false);
        link_ = &field;
        return;
    }
    default:
        return;
    }
}

void THtmlWriter::WriteFieldEnd(TField& field) {
    // Only the field that opened the link closes it. If the paragraph's end did so first, link_ is
    // null and nothing happens here.
    if (&field == link_) CloseLink();
    if (&field == symbolField_) {
        symbolField_ = nullptr;
        symbolFont_.clear();
    }
    // The test above zero guards against an end mark whose start was not met.
    if (field.Kind == fkField && FieldTypeOf(field) == ftTOC && tocDepth_ > 0) --tocDepth_;
    // Once the reference, the note or its number mark is over, a later number character must not
    // show this note's number.
    if (&field == noteReference_ || (field.Kind == fkNoteNumberMark && story_ > 0) ||
        field.Kind == fkNote)
        noteReference_ = nullptr;
}

// ---- tabs ----

void THtmlWriter::WriteTab(const TPar& par, int32_t character) {
    if (tocDepth_ > 0) {
        // A contents line's tab reaches across the page to its page number; a page has no
        // width of its own, and its entries are links: a space parts them.
        AddPending(" ");
        return;
    }
    int32_t units = 0; // the tab's width on its laid-out line, eighths of a pixel
    int32_t end = -1;  // where it ends, twips from the line's start
    // Positions are eighths of a pixel, so at 96 dots an inch is 768 units, and a position of 768
    // becomes 1440 twips.
    const int32_t perInch = 8 * std::max(1, doc_.ScreenResolution);
    for (const TLine* line : par.Lines) {
        // The line that holds the tab gives its width as the distance to the next character's
        // position.
        const int32_t i = character - line->FirstChar;
        if (i < 0 || i >= line->CharCount || !line->Positions) continue;
        units = line->Positions[i + 1] - line->Positions[i];
        end = static_cast<int32_t>(int64_t{line->Positions[i + 1]} * 1440 / perInch);
        break;
    }
    // Without a laid-out line the default tab stands in: 720 twips at 96 dots give 720 * 768 /
    // 1440 = 384 units. end stays -1 then, so no leader is looked up.
    if (units <= 0)
        units = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{doc_.DefaultTab} * perInch / 1440, 0, INT32_MAX));
    const int32_t leader = TabLeaderAt(par, end);
    const char16_t fill = leader == tlDots        ? u'.'
                          : leader == tlHyphens   ? u'-'
                          : leader == tlUnderline ? u'_'
                                                  : u'\u00A0';
    // The width is taken from the font of the run the fills will appear in, so their number suits
    // the size of the text.
    const TFormatFont font = SelectFormatFontFor(&doc_, current_, 0);
    const int32_t fillWidth = font.Font ? font.Font->Widths[fill & 0xFF] : 0;
    // a fill of no width is written once: counting with it would never end
    const int32_t count = fillWidth > 0 ? std::clamp(units / (8 * fillWidth), 1, MaxTabFills) : 1;
    std::string html;
    for (int32_t i = 0; i < count; ++i)
        html += EncodeHtmlText(std::u16string(1, fill));
    AddPending(html);
}

int32_t THtmlWriter::TabLeaderAt(const TPar& par, int32_t end) const {
    const TTabManager* tabs = TabManager();
    const TTabTable* table = tabs ? tabs->Table(par.Format[paTabs]) : nullptr;
    if (!table || end < 0) return tlNone;
    // the stop the tab reached, measured from the line's start or from the page margin
    int32_t best = tlNone;
    // A stop counts only if it is less than 90 twips away, a sixteenth of an inch, which absorbs
    // the rounding from pixels to twips. Of two equally near stops the first wins.
    int64_t distance = 90;
    for (int32_t s = 0; s < table->Count(); ++s) {
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop((*table)[s], position, alignment, leader);
        // With a left indent of 360, a tab ending at 1440 on its line matches a stop at 1800
        // through the second value.
        for (const int64_t at : {int64_t{end}, int64_t{end} + par.Format[paLeftIndent]}) {
            if (std::abs(position - at) < distance) {
                distance = std::abs(position - at);
                best = leader;
            }
        }
    }
    return best;
}

} // namespace vel
