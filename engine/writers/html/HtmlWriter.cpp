// The HTML writer's page: the frame, the head with the default paragraph style, the CSS of
// paragraph and character formats and the readable colour of automatic text.

#include "engine/writers/html/HtmlWriter.h"

#include "core/FrequencyMemList.h"
#include "core/HtmlVocabulary.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/html/HtmlText.h"
#include "engine/writers/html/HtmlWriterImpl.h"
#include "engine/writers/html/WebExport.h"
#include "ui/DrawingHelpers.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

// Writes the page from its doctype to its closing tag and turns the model's formats into CSS and
// tags. WriteHtml picks the export settings and starts Run, which first passes over the paragraphs
// to number the notes and find the commonest paragraph and character format, then writes the head,
// the body tag and the body. The commonest formats become one style rule in the head, and the body
// writes differences from them, so defaultPar_ and defaultChar_ must be settled before the head is
// written. Output gathers in out_ and goes to the save context in chunks.
constexpr const char* GeneratorText = "Velmoran Word Processor 3.2.11.0, https://velmoran.org/";
// A threshold, not a limit: Put appends the whole text before it compares, so a chunk can be
// longer than this.
constexpr size_t OutputChunk = 64 * 1024;
constexpr int32_t BLACK = 0;

// Space before or after as layout gives it: automatic spacing (-20) is 14 points, and none
// before the first paragraph of a story.
int32_t EffectiveSpacing(int32_t value, bool firstOfStory) {
    // Values are twips, 20 to the point, so the 280 below is the 14 points. Anything other than
    // -20, zero included, passes through unchanged.
    if (value != -20) return value;
    return firstOfStory ? 0 : 280;
}

// How an underline kind is drawn, as CSS for the <u> that carries it; empty for a plain
// line. A browser that knows none of it still draws the plain line.
std::string UnderlineCss(int32_t kind) {
    // The kind decides the pattern first and the weight afterwards. Kind 20 gets both,
    // "text-decoration-style:dotted;text-decoration-thickness:2px", while kind 6 gets the
    // thickness alone, which is why the separator depends on style being empty.
    std::string style;
    switch (kind) {
    case 2: // words only: the spaces between the words stay bare
        style = "text-decoration-skip:spaces";
        break;
    case 3:
        style = "text-decoration-style:double";
        break;
    case 4:
    case 20:
        style = "text-decoration-style:dotted";
        break;
    case 7:
    case 9:
    case 10:
    case 23:
    case 25:
    case 26:
    case 39:
    case 55:
        style = "text-decoration-style:dashed";
        break;
    case 11:
    case 27:
    case 43: // a double wave: the wave, which CSS draws only once
        style = "text-decoration-style:wavy";
        break;
    default:
        break;
    }
    // the heavy kinds
    if (kind == 6 || kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 27 ||
        kind == 55)
        style += (style.empty() ? "" : ";") + std::string("text-decoration-thickness:2px");
    return style;
}

} // namespace

uint8_t WriteHtml(TSaveContext& ctx) {
    THtmlExport* installed = InstalledWebExport();
    // Declared outside the branch because page may refer to it until RunWriter returns.
    THtmlExport own;
    if (!installed) {
        own = MakeWebExport(ctx.Doc.FileName, SaveEnvironment().Copying);
        // With PageFolder empty, LinkTarget writes links to files as absolute addresses, since a
        // page in memory has no folder they could be relative to.
        if (ctx.Options.ToMemory && !SaveEnvironment().Copying) own.PageFolder.clear();
        // the page is the document's: its title and author, where it names them
        own.Title = ctx.Doc.Props.Title;
        // The title is replaced even by an empty one, but the author that MakeWebExport supplied
        // stands when the document names none.
        if (!ctx.Doc.Props.Author.empty()) own.Author = ctx.Doc.Props.Author;
    }
    THtmlExport& page = installed ? *installed : own;
    return RunWriter([&] { THtmlWriter(ctx, page).Run(); });
}

THtmlWriter::THtmlWriter(TSaveContext& ctx, THtmlExport& page)
    : ctx_(ctx), doc_(ctx.Doc), page_(page), copying_(SaveEnvironment().Copying) {
    // These stand wherever ComputeDefaultStyles finds nothing to count, as in a document without
    // characters.
    defaultPar_ = DefaultParFormat;
    defaultChar_ = DefaultCharFormat;
}

// Takes finished HTML: whatever comes from the document has to be escaped by the caller.
void THtmlWriter::Put(std::string_view text) {
    out_ += text;
    if (out_.size() >= OutputChunk) FlushOut();
}

void THtmlWriter::FlushOut() {
    if (out_.empty()) return;
    ctx_.WriteText(out_);
    out_.clear();
}

void THtmlWriter::Run() {
    if (!doc_.Lists.empty()) doc_.RenumberLists(); // list labels are written from their paragraphs
    if (doc_.Layout) doc_.PaginateAll();           // tabs are measured on the laid-out lines
    doc_.RebuildFieldIndex();
    // Has to come before WriteHead, which needs defaultStyle_ and headings_, and before the body,
    // which needs the field and note numbers for its ids and links.
    ComputeDefaultStyles();
    Put("<!DOCTYPE html>\r\n<html>\r\n\r\n");
    WriteHead();
    WriteBodyTag();
    // Programs that paste HTML take what lies between the two markers, so the head and the body
    // tag stay outside them.
    if (copying_) Put("<!--StartFragment-->\r\n\r\n");
    WriteBody();
    if (copying_) Put("\r\n<!--EndFragment-->\r\n");
    Put("</body>\r\n\r\n</html>");
    // The rest of the page, shorter than a chunk, is still waiting in out_.
    FlushOut();
    if (ctx_.IsFileSave()) ctx_.Flush();
}

void THtmlWriter::WriteHead() {
    Put("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n");
    Put("<meta name=Generator content=\"");
    Put(EncodeHtmlAttribute(std::string_view(GeneratorText)));
    Put("\">\r\n");
    if (!page_.Title.empty()) Put("<title>" + EncodeHtmlText(page_.Title) + "</title>\r\n");
    if (!page_.Author.empty())
        Put("<meta name=\"Author\" content=\"" + EncodeHtmlAttribute(page_.Author) + "\">\r\n");
    if (!page_.Keywords.empty())
        Put("<meta name=\"keywords\" content=\"" + EncodeHtmlAttribute(page_.Keywords) + "\">\r\n");
    // raw CSS: every part of it is made here or passed through CssFontName. Headings start
    // from the look of a paragraph: their size, weight and spacing are those they were given.
    constexpr std::string_view headings = "h1,h2,h3,h4,h5,h6";
    // The heading reset goes first because both rules have the same specificity and the later one
    // wins. The other way round, "font-size:1em" would undo the default size for headings.
    std::string style;
    if (headings_)
        style = std::string(headings) + "{font-size:1em;font-weight:normal;margin:1em 0}";
    if (!defaultStyle_.empty())
        style += (headings_ ? "p," + std::string(headings) : std::string("p")) + "{" +
                 defaultStyle_ + "}";
    if (!style.empty()) Put("<style>" + style + "</style>\r\n");
    Put("</head>\r\n\r\n");
}

void THtmlWriter::WriteBodyTag() {
    Put("<body");
    if (page_.BackgroundColor != NO_WEB_COLOR)
        Put(" bgcolor=\"" + ColorToHtml(static_cast<uint32_t>(page_.BackgroundColor)) + "\"");
    // Called between "<body" and its ">", so it may add attributes here but no elements.
    WriteBackgroundPicture();
    Put(">\r\n");
}

// ---- the default styles ----

void THtmlWriter::NumberNotes() {
    // Footnotes and endnotes count separately, each from 1: a footnote, an endnote and another
    // footnote in this order get 1, 1 and 2.
    int32_t next[2] = {1, 1};
    std::vector<const TField*> references;
    for (const auto& field : doc_.Fields)
        if (field->Kind == fkNoteReference && field->Start.Par >= 0)
            references.push_back(field.get());
    // Numbers follow the place of the reference in the text, so the order of doc_.Fields is not
    // relied on.
    std::stable_sort(references.begin(), references.end(), [](const TField* a, const TField* b) {
        return ComparePositions(a->Start, b->Start) < 0;
    });
    for (const TField* reference : references) {
        const bool endnote = reference->Note && reference->Note->Endnote;
        // A reference with a mark of its own gets 0 and does not advance the counter;
        // NoteNumberText shows its mark instead.
        noteNumbers_[reference] = reference->IsAutoNumbered() ? next[endnote ? 1 : 0]++ : 0;
    }
    // a note's number mark belongs to the reference of the note text that holds it
    for (const auto& field : doc_.Fields) {
        // Both ends of the note's range count as inside. A mark that lies in no note gets no
        // entry, and WriteFieldStart then opens no link for it.
        if (field->Kind != fkNoteNumberMark) continue;
        for (const auto& note : doc_.Fields)
            if (note->Kind == fkNote && note->Reference &&
                ComparePositions(note->Start, field->Start) <= 0 &&
                ComparePositions(field->Start, note->End) <= 0)
                noteOfMark_[field.get()] = note->Reference;
    }
}

// Walks the run buffer much as WriteRuns does and adds each stretch of characters between
// attribute records to the list under the format in force. A format thus weighs as much as the
// text it covers, not as the number of its runs. Special characters and objects are not counted.
void THtmlWriter::CountCharacterFormats(const TPar& par, TFrequencyMemList& list) {
    TCharFormat format = DefaultCharFormat;
    // The automatic colour is resolved as WriteRuns resolves it, so that the counted format can
    // equal the formats met in the body.
    format[cfColor] = ResolveTextColor(format[cfColor]);
    int32_t characters = 0;
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            characters += run;
            o += run;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (!IsAttributeCode(code)) {
            if (code == ccWideChar) ++characters;
            continue;
        }
        // Must happen before the new value is stored: the characters counted so far belong to the
        // old format.
        if (characters > 0) list.AddRecord(format, characters);
        characters = 0;
        // Another font number for the same face keeps the first number, so text in one face is not
        // split over several formats and outvoted.
        if (code == cfFont && SameFontFace(value, format[cfFont])) continue;
        if (code == cfColor) value = ResolveTextColor(value);
        format[code] = value;
    }
    if (characters > 0) list.AddRecord(format, characters);
}

void THtmlWriter::ComputeDefaultStyles() {
    // A field's index becomes its id on the page, "_5" for the sixth, which links between notes
    // and references are built from. The order of doc_.Fields must not change until the body is
    // written.
    for (size_t i = 0; i < doc_.Fields.size(); ++i)
        fieldNumbers_[doc_.Fields[i].get()] = static_cast<int32_t>(i);
    NumberNotes();
    TFrequencyMemList pars(sizeof(TParFormat)), chars(sizeof(TCharFormat));
    // Story 2 is the last one WriteBody writes, so the count covers the same paragraphs as the
    // page.
    const int32_t last = doc_.GetStoryLastParagraph(2);
    for (int32_t p = 0; p <= last && p < doc_.ParagraphCount(); ++p) {
        const TPar& par = *doc_.GetParagraph(p);
        TParFormat format = par.Format;
        const bool first = p == doc_.GetStoryFirstParagraph(doc_.GetStoryOfParagraph(p));
        // Counted by the effective distance: a paragraph with automatic spacing and one with 280
        // twips vote for the same format.
        format[paSpaceBefore] = EffectiveSpacing(format[paSpaceBefore], first);
        format[paSpaceAfter] = EffectiveSpacing(format[paSpaceAfter], false);
        pars.AddRecord(format, 1);
        CountCharacterFormats(par, chars);
        if (ElementOf(par) != "p") headings_ = true;
    }
    if (pars.MostFrequentIndex() >= 0)
        std::memcpy(&defaultPar_, pars.Block(pars.MostFrequentIndex()).data(), sizeof defaultPar_);
    // Counted formats no longer hold -20, so this matters when no paragraph was counted and
    // DefaultParFormat still stands.
    for (const int w : {paSpaceBefore, paSpaceAfter})
        if (defaultPar_[w] == -20) defaultPar_[w] = 0;
    TParFormat shown = defaultPar_;
    SubtractParFormat(shown, DefaultParFormat);
    defaultStyle_ = ParagraphCss(shown);

    if (chars.MostFrequentIndex() >= 0)
        std::memcpy(&defaultChar_, chars.Block(chars.MostFrequentIndex()).data(),
                    sizeof defaultChar_);
    // Lines and highlighting are left to the runs. A decoration set on a paragraph is drawn
    // through the text of its children, and a run could not take it back with a style of its own.
    defaultChar_[cfUnderline] = 0;
    defaultChar_[cfStrike] = 0;
    defaultChar_[cfDoubleStrike] = 0;
    defaultChar_[cfHighlight] = AUTOMATIC_COLOR;
    // Words left undefined take the built-in default, so the body has a real value to compare each
    // run with.
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (defaultChar_[w] == UNDEFINED_VALUE) defaultChar_[w] = DefaultCharFormat[w];
    // values a browser shows anyway need no rule: all but the font and the size
    TCharFormat shownChar = defaultChar_;
    // Relies on the font and the size lying before cfBold in the format.
    for (int w = cfBold; w < CHAR_FORMAT_WORDS; ++w)
        if (shownChar[w] == DefaultCharFormat[w]) shownChar[w] = UNDEFINED_VALUE;
    const std::string css = CharacterCss(shownChar, true).Open;
    if (!css.empty()) defaultStyle_ += (defaultStyle_.empty() ? "" : ";") + css;
}

// ---- formats ----

int32_t THtmlWriter::ResolveTextColor(int32_t color) const {
    // An explicit colour passes unchanged. For automatic text the shading of the cell goes before
    // the page's background, as it is what lies behind the text. With neither, the automatic value
    // stays and CharacterCss writes no colour.
    if (color != AUTOMATIC_COLOR) return color;
    if (inCell_ && cellShading_ != AUTOMATIC_COLOR)
        return static_cast<int32_t>(
            AdjustColorForBackground(BLACK, static_cast<uint32_t>(cellShading_)));
    if (page_.BackgroundColor != NO_WEB_COLOR)
        return static_cast<int32_t>(
            AdjustColorForBackground(BLACK, static_cast<uint32_t>(page_.BackgroundColor)));
    return AUTOMATIC_COLOR;
}

// Words that hold UNDEFINED_VALUE write nothing, so the same method serves the rule in the head
// and the difference of one paragraph. The last ";" is taken off at the end, so a caller can join
// the result to other declarations.
std::string THtmlWriter::ParagraphCss(const TParFormat& f) const {
    auto set = [&](int w) { return f[w] != UNDEFINED_VALUE; };
    std::string css;
    if (set(paFirstIndent)) css += "text-indent:" + HtmlPoints(f[paFirstIndent]) + ";";
    if (set(paLeftIndent)) css += "margin-left:" + HtmlPoints(f[paLeftIndent]) + ";";
    // As a multiple, 240 is one line: 360 gives "line-height:1.5". Otherwise a negative value is a
    // fixed height, -240 giving "12pt", and any other becomes a single line. Widening before the
    // negation keeps the lowest 32-bit value from overflowing.
    if (set(paLineSpacing)) {
        const int32_t spacing = f[paLineSpacing];
        if (f[paLineSpacingMultiple] == 1)
            css += "line-height:" + HtmlNumber(spacing / 240.0) + ";";
        else if (spacing < 0)
            css += "line-height:" + HtmlPoints(-int64_t{spacing}) + ";";
        else
            css += "line-height:1;";
    }
    if (set(paRightIndent)) css += "margin-right:" + HtmlPoints(f[paRightIndent]) + ";";
    // The clamp keeps the table index between 0 and 3 whatever number the document holds.
    if (set(paAlignment))
        css += "text-align:" + std::string(HTML_Alignments[std::clamp(f[paAlignment], 0, 3)]) + ";";
    if (set(paPageBreakBefore))
        css += f[paPageBreakBefore] ? "page-break-before: always;" : "page-break-before: auto;";
    if (set(paSpaceBefore)) css += "margin-top:" + HtmlPoints(f[paSpaceBefore]) + ";";
    if (set(paSpaceAfter)) css += "margin-bottom:" + HtmlPoints(f[paSpaceAfter]) + ";";
    if (!css.empty()) css.pop_back();
    return css;
}

// An empty result, for a font that is not registered or when there is no font manager, makes
// CharacterCss leave out the family.
std::string THtmlWriter::FontFamily(int32_t font) const {
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
    return reg ? CssFontName(reg->Name) : std::string();
}

// With cssOnly the whole format comes back as declarations in Open, for the rule in the head.
// Otherwise Open and Close hold a span and elements to put around a run. The format is taken by
// value because the lines below change it.
TCssTags THtmlWriter::CharacterCss(TCharFormat f, bool cssOnly) const {
    auto set = [&](int w) { return f[w] != UNDEFINED_VALUE; };
    // Shadow is shown as bold. Where a run turns shadow off and says nothing of bold, bold is
    // turned off too, since the default may have it on.
    if (set(cfShadow) && f[cfShadow])
        f[cfBold] = 1;
    else if (set(cfShadow) && !set(cfBold))
        f[cfBold] = 0;
    // An embossed or engraved run writes no text colour: the automatic value is skipped further
    // down.
    if ((set(cfEmboss) && f[cfEmboss]) || (set(cfEngrave) && f[cfEngrave]))
        f[cfColor] = AUTOMATIC_COLOR;

    std::string css;
    if (set(cfFont)) {
        const std::string family = FontFamily(f[cfFont]);
        if (!family.empty()) css += "font-family:" + family + ";";
    }
    // Sizes are half-points: 21 gives "10.5pt".
    if (set(cfSize)) css += "font-size:" + HtmlNumber(f[cfSize] / 2.0) + "pt;";
    // Switching off needs CSS, because no element undoes an inherited bold. Switching on is left
    // to <b> below, except in the head, where there are no elements to use. Italic follows the
    // same pattern.
    if (set(cfBold) && (f[cfBold] == 0 || cssOnly))
        css += f[cfBold] ? "font-weight:bold;" : "font-weight:normal;";
    if (set(cfItalic) && (f[cfItalic] == 0 || cssOnly))
        css += f[cfItalic] ? "font-style:italic;" : "font-style:normal;";
    if (set(cfSmallCaps))
        css += f[cfSmallCaps] ? "font-variant:small-caps;" : "font-variant:normal;";
    if (set(cfAllCaps)) css += f[cfAllCaps] ? "text-transform:uppercase;" : "text-transform:none;";
    if (set(cfColor) && f[cfColor] != AUTOMATIC_COLOR)
        css += "color:" + ColorToHtml(static_cast<uint32_t>(f[cfColor])) + ";";
    if (set(cfHighlight))
        css += "background:" +
               (f[cfHighlight] == AUTOMATIC_COLOR
                    ? std::string("transparent")
                    : ColorToHtml(static_cast<uint32_t>(f[cfHighlight]))) +
               ";";
    if (set(cfVertPos) && (cssOnly || f[cfVertPos] == 0)) {
        static constexpr const char* positions[] = {"baseline;", "super;", "sub;"};
        css += std::string("vertical-align:") + positions[std::clamp(f[cfVertPos], 0, 2)];
    }
    if (set(cfSpacing)) css += "letter-spacing:" + HtmlPoints(f[cfSpacing]) + ";";
    if (set(cfPosition)) {
        if (f[cfPosition] == 0)
            css += "vertical-align:baseline;";
        else if (cssOnly)
            css +=
                "vertical-align:" + HtmlNumber(std::clamp(f[cfPosition], -100000, 100000)) + "pt;";
    }
    if (!css.empty()) css.pop_back();
    if (cssOnly) return {css, {}};

    TCssTags tags;
    if (!css.empty()) {
        // Escaped because the CSS can hold a font name in quotes.
        tags.Open = "<span style=\"" + EncodeHtmlAttribute(std::string_view(css)) + "\">";
        tags.Close = "</span>";
    }
    // Appends the opening tag and puts the closing one in front, so the elements nest:
    // "<span><b><i>" is closed by "</i></b></span>".
    auto tag = [&](std::string_view open, std::string_view close) {
        tags.Open += open;
        tags.Close.insert(0, close);
    };
    if (set(cfBold) && f[cfBold]) tag("<b>", "</b>");
    if (set(cfItalic) && f[cfItalic]) tag("<i>", "</i>");
    if ((set(cfStrike) && f[cfStrike]) || (set(cfDoubleStrike) && f[cfDoubleStrike]))
        tag("<s>", "</s>");
    if (set(cfUnderline) && f[cfUnderline]) {
        const std::string style = UnderlineCss(f[cfUnderline]);
        if (style.empty())
            tag("<u>", "</u>");
        else
            tag("<u style=\"" + style + "\">", "</u>");
    }
    if (set(cfVertPos) && (f[cfVertPos] == 1 || f[cfVertPos] == 2)) {
        // A run's format holds just its differences, so a size equal to the default is undefined
        // here and is read from current_. At 24 half-points the inner span gets 24 * 0.8 / 2 = 9.6
        // points.
        const int32_t size = set(cfSize) ? f[cfSize] : current_[cfSize];
        const std::string inner =
            "<span style=\"font-size:" + HtmlNumber(size * 0.8 / 2) + "pt;\">";
        if (f[cfVertPos] == 1)
            tag("<sup>" + inner, "</span></sup>");
        else
            tag("<sub>" + inner, "</span></sub>");
    }
    // On a run the sign of the position picks the element, and the distance itself is not written.
    if (set(cfPosition) && f[cfPosition] > 0) tag("<sup>", "</sup>");
    if (set(cfPosition) && f[cfPosition] < 0) tag("<sub>", "</sub>");
    return tags;
}

} // namespace vel
