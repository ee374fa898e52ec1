// The RTF writer's body: character and paragraph formats written as differences, paragraphs
// with their list labels and table rows, special characters, sections with their headers
// and footers, fields, bookmarks and notes.

#include "core/Languages.h"
#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/rtf/RtfWriterImpl.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <utility>

namespace vel {

namespace {

// Underline kinds and their words; any other kind is written as \ulthldash.
struct TUnderlineWord {
    int32_t Kind;
    int32_t Word;
};
constexpr TUnderlineWord UnderlineWords[] = {
    {0, rwUlnone},   {1, rwUl},          {2, rwUlw},        {3, rwUldb},        {4, rwUld},
    {6, rwUlth},     {7, rwUldash},      {9, rwUldashd},    {10, rwUldashdd},   {11, rwUlwave},
    {20, rwUlthd},   {23, rwUlthdash},   {25, rwUlthdashd}, {26, rwUlthdashdd}, {27, rwUlhwave},
    {39, rwUlldash}, {43, rwUluldbwave},
};

// Border kinds by Word border number; any other number is written as \brdrs.
struct TBorderKind {
    int32_t Style;
    int32_t Word;
};
// Number 1 is not listed: it takes the \brdrs fallback. Numbers 0 and 255 are dealt with in
// WriteCellBorder before it searches here.
constexpr TBorderKind BorderKinds[] = {
    {2, rwBrdrth},          {3, rwBrdrdb},        {5, rwBrdrhair},      {6, rwBrdrdot},
    {7, rwBrdrdash},        {8, rwBrdrdashd},     {9, rwBrdrdashdd},    {10, rwBrdrtriple},
    {11, rwBrdrtnthsg},     {12, rwBrdrthtnsg},   {13, rwBrdrtnthtnsg}, {14, rwBrdrtnthmg},
    {15, rwBrdrthtnmg},     {16, rwBrdrtnthtnmg}, {17, rwBrdrtnthlg},   {18, rwBrdrthtnlg},
    {19, rwBrdrtnthtnlg},   {20, rwBrdrwavy},     {21, rwBrdrwavydb},   {22, rwBrdrdashsm},
    {23, rwBrdrdashdotstr}, {24, rwBrdremboss},   {25, rwBrdrengrave},  {26, rwBrdroutset},
    {27, rwBrdrinset},
};

// Toggle attributes and their words.
int32_t ToggleWord(int32_t attribute) {
    // -1 tells WriteCharAttribute that the attribute is no plain toggle and has to go through its
    // own switch. Double strike is left to that switch because it is written with an explicit 1 or
    // 0.
    switch (attribute) {
    case cfBold:
        return rwB;
    case cfItalic:
        return rwI;
    case cfStrike:
        return rwStrike;
    case cfSmallCaps:
        return rwScaps;
    case cfAllCaps:
        return rwCaps;
    case cfShadow:
        return rwShad;
    case cfOutline:
        return rwOutl;
    case cfEmboss:
        return rwEmbo;
    case cfEngrave:
        return rwImpr;
    default:
        return -1;
    }
}

// Paragraph words that only \pard can turn off.
constexpr int32_t PardOnlyWords[] = {
    paList, paKeepWithNext, paKeepTogether, paPageBreakBefore, paContextualSpacing, paInTable};

bool IsParagraphEnd(uint8_t code, int32_t value) {
    return IsParagraphEndCode(code, value);
}

} // namespace

// ---- character formats ----

void TRtfWriter::WriteCharAttribute(int32_t attribute, int32_t value) {
    // An undefined value writes nothing, so the reader keeps what is in effect.
    if (value == UNDEFINED_VALUE) return;
    if (const int32_t word = ToggleWord(attribute); word >= 0) {
        // Other values than on and off (a style's "toggle" mark among them) are read back
        // only when written as they are.
        if (value == 0 || value == 1)
            Toggle(word, value != 0);
        else
            KeywordValue(word, value);
        return;
    }
    switch (attribute) {
    case cfFont:
        KeywordValue(rwF, value);
        return;
    case cfSize:
        KeywordValue(rwFs, value);
        // The size for complex scripts is kept in step with \fs, or right-to-left text would stay
        // at the size set earlier.
        WriteComplexScriptSize(value);
        return;
    case cfDoubleStrike:
        KeywordValue(rwStriked, value != 0 ? 1 : 0);
        return;
    case cfUnderline: {
        // The fallback stands unless the table has the kind.
        int32_t word = rwUlthldash;
        for (const TUnderlineWord& u : UnderlineWords)
            if (u.Kind == value) word = u.Word;
        Keyword(word);
        return;
    }
    case cfUnderlineColor:
        // RTF names colours by their place in the colour table, so a colour value goes through
        // ColorIndex before it is written, here as in the other colour cases.
        KeywordValue(rwUlc, ctx_.ColorIndex(value));
        return;
    case cfColor:
        KeywordValue(rwCf, ctx_.ColorIndex(value));
        return;
    case cfHighlight: {
        // Text background has two spellings. A colour that equals one of the highlight colours is
        // written as \highlight, with the character shading colour set to 0; a different one
        // becomes shading through \chcbpat. ColorToHighlightIndex gives a near match, so the
        // colour of that index is compared again for equality.
        KeywordValue(rwChshdng, 0);
        KeywordValue(rwChcfpat, 0);
        const int32_t nearest =
            ColorToHighlightIndex(static_cast<uint32_t>(value), UNDEFINED_VALUE);
        if (value != AUTOMATIC_COLOR && nearest > 0 &&
            HighlightColor(nearest) == static_cast<uint32_t>(value)) {
            KeywordValue(rwChcbpat, 0);
            KeywordValue(rwHighlight, ctx_.ColorIndex(value));
        } else {
            KeywordValue(rwChcbpat, ctx_.ColorIndex(value));
        }
        return;
    }
    case cfVertPos:
        // Return to the baseline has to be said with \nosupersub, so 0 and unknown values write a
        // word too.
        Keyword(value == 1 ? rwSuper : value == 2 ? rwSub : rwNosupersub);
        return;
    case cfScale:
        KeywordValue(rwCharscalex, value);
        return;
    case cfSpacing:
        // The same spacing twice: \expnd counts quarter points and \expndtw counts twips, so 30
        // twips give \expnd6 and \expndtw30. The product is taken in 64 bits so that a large value
        // does not overflow.
        KeywordValue(rwExpnd, static_cast<int32_t>(int64_t(value) * 4 / 20));
        KeywordValue(rwExpndtw, value);
        return;
    case cfPosition: {
        // Half points; a position read from a damaged file may not double within 32 bits.
        const int64_t half = std::min<int64_t>(2 * std::abs(int64_t(value)), INT32_MAX);
        KeywordValue(value >= 0 ? rwUp : rwDn, static_cast<int32_t>(half));
        return;
    }
    case cfKerning:
        KeywordValue(rwKerning, value);
        return;
    case cfLanguage:
        KeywordValue(rwLang, value);
        return;
    default:
        return; // the character style (8) is not written
    }
}

// Writes the words that lead from one format to the other. A null `from` stands for an unknown
// state: whatever `to` defines is then written. The character style is passed over here as it is
// in WriteCharAttribute.
void TRtfWriter::WriteCharDiff(const TCharFormat& to, const TCharFormat* from) {
    for (int a = 0; a < CHAR_FORMAT_WORDS; ++a) {
        if (a == cfCharStyle || to[a] == UNDEFINED_VALUE) continue;
        if (from && (*from)[a] == to[a]) continue;
        WriteCharAttribute(a, to[a]);
    }
}

// target_ is the format the next character needs, current_ the one the reader has after the words
// written so far. Runs change target_ freely, and the difference is written here just before
// output, so changes with no text between them cost nothing. Code that writes format words
// directly has to bring current_ up to date itself.
void TRtfWriter::Sync() {
    if (current_ == target_) return;
    WriteCharDiff(target_, &current_);
    current_ = target_;
}

// ---- paragraph formats ----

void TRtfWriter::WriteTabs(int32_t table) {
    // In RTF the alignment and leader words describe the next \tx, so they come before the
    // position. Without a tab manager, or with a table number it does not know, nothing is
    // written.
    const TTabManager* tabs = TabManager();
    const TTabTable* t = tabs ? tabs->Table(table) : nullptr;
    if (!t) return;
    for (int32_t i = 0; i < t->Count(); ++i) {
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop((*t)[i], position, alignment, leader);
        // A bar tab has a word of its own that carries the position, with neither alignment nor
        // leader.
        if (alignment == taBar) {
            KeywordValue(rwTb, position);
            continue;
        }
        // Alignment 6 is the list tab that WriteParagraph adds at the indent of a hanging list
        // paragraph.
        if (inListTable_ || alignment == 6) Keyword(rwJclisttab);
        if (alignment == taCenter) Keyword(rwTqc);
        if (alignment == taRight) Keyword(rwTqr);
        if (alignment == taDecimal) Keyword(rwTqdec);
        if (leader == tlDots) Keyword(rwTldot);
        if (leader == tlHyphens) Keyword(rwTlhyph);
        if (leader == tlUnderline) Keyword(rwTlul);
        KeywordValue(rwTx, position);
    }
}

// Writes the words of `to` that differ from `from`, or those it defines when `from` is null. It
// cannot take back what has no word for "off"; SwitchParFormat sends \pard first in those cases.
void TRtfWriter::WriteParDiff(const TParFormat& to, const TParFormat* from) {
    auto differs = [&](int w) {
        return to[w] != UNDEFINED_VALUE && (!from || (*from)[w] != to[w]);
    };
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
        // A change of the multiple alone also enters the line spacing case, because \slmult has to
        // follow an \sl to take effect.
        if (!differs(w) && !(w == paLineSpacing && differs(paLineSpacingMultiple))) continue;
        const int32_t v = to[w];
        switch (w) {
        case paFirstIndent:
            KeywordValue(rwFi, v);
            break;
        case paLeftIndent:
            KeywordValue(rwLi, v);
            break;
        case paLineSpacing:
            if (v != UNDEFINED_VALUE) KeywordValue(rwSl, v);
            if (to[paLineSpacingMultiple] != UNDEFINED_VALUE)
                KeywordValue(rwSlmult, to[paLineSpacingMultiple]);
            break;
        case paLineSpacingMultiple:
            if (!differs(paLineSpacing) && to[paLineSpacing] != UNDEFINED_VALUE) {
                // both go together: \sl resets the multiple
                KeywordValue(rwSl, to[paLineSpacing]);
                KeywordValue(rwSlmult, v);
            } else if (to[paLineSpacing] == UNDEFINED_VALUE) {
                KeywordValue(rwSlmult, v);
            }
            break;
        case paRightIndent:
            KeywordValue(rwRi, v);
            break;
        case paAlignment:
            // 0 and unknown alignments are written as left.
            Keyword(v == 1 ? rwQc : v == 2 ? rwQr : v == 3 ? rwQj : rwQl);
            break;
        case paKeepWithNext:
            Keyword(v ? rwKeepn : rwKeepnoff);
            break;
        case paKeepTogether:
            Keyword(v ? rwKeep : rwKeepoff);
            break;
        case paPageBreakBefore:
            Keyword(v ? rwPagebb : rwPagebboff);
            break;
        case paWidowControl:
            // In the body \nowidctlpar goes out in both cases and \widctlpar follows when the
            // control is on, so the last word decides. A style needs one word.
            if (inStyleSheet_) {
                Keyword(v ? rwWidctlpar : rwNowidctlpar);
            } else {
                Keyword(rwNowidctlpar);
                if (v) Keyword(rwWidctlpar);
            }
            break;
        case paNoHyphenation:
            // The attribute forbids hyphenation and the word permits it, so the value is turned
            // round.
            KeywordValue(rwHyphpar, v ? 0 : 1);
            break;
        case paSpaceBefore:
        case paSpaceAfter: {
            const bool before = w == paSpaceBefore;
            // -20 marks automatic spacing. The 280 twips (14 points) are there for readers that do
            // not know the automatic word.
            if (v == -20) {
                KeywordValue(before ? rwSb : rwSa, 280);
                KeywordValue(before ? rwSbauto : rwSaauto, 1);
            } else {
                KeywordValue(before ? rwSb : rwSa, v);
                // After automatic spacing the automatic word has to be switched off, or it would
                // go on overriding the amount just written.
                if (from && (*from)[w] == -20) KeywordValue(before ? rwSbauto : rwSaauto, 0);
            }
            break;
        }
        case paContextualSpacing:
            Toggle(rwContextualspace, v != 0);
            break;
        case paStyle:
            // Normal is known by its name in the style sheet
            if (!inStyleSheet_ || v > 0) KeywordValue(rwS, v);
            break;
        case paOutlineLevel: {
            // In the body the level is left out for paragraphs in a heading style. Without a style
            // sheet, or with an unknown style, it is written.
            const TStyle* style = doc_.Styles ? doc_.Styles->Get(to[paStyle]) : nullptr;
            if (inStyleSheet_ || !style || !style->IsHeading()) KeywordValue(rwOutlinelevel, v);
            break;
        }
        case paTabs:
            WriteTabs(v);
            break;
        case paList: {
            // List 0 has no word here: a paragraph leaves its list through the \pard that
            // SwitchParFormat sends.
            const int32_t number = ctx_.ListSaveNumber(v);
            if (number > 0) KeywordValue(rwLs, number);
            break;
        }
        case paListLevel:
            KeywordValue(rwIlvl, v);
            break;
        case paInTable:
            // \intbl makes sense to a reader only together with row definitions, so it is tied to
            // the saving of whole rows. Leaving the table is again the work of \pard.
            if (v == 1 && ctx_.WholeTableRows && !inStyleSheet_ && !inListTable_) Keyword(rwIntbl);
            break;
        default:
            break;
        }
    }
}

// Brings the reader from currentPar_ to `to` by the shorter way: the differences alone, or \pard
// and the differences from its defaults. If five words differ from the current format and two from
// the defaults, \pard is sent; on a tie it is not. Some changes need \pard whatever the count, and
// the lines after the count look for them.
void TRtfWriter::SwitchParFormat(const TParFormat& to) {
    if (to == currentPar_) return;
    int32_t fromCurrent = 0, fromDefault = 0;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
        if (to[w] != currentPar_[w]) ++fromCurrent;
        if (to[w] != pard_[w]) ++fromDefault;
    }
    bool pard = fromDefault < fromCurrent;
    for (int32_t w : PardOnlyWords)
        if (to[w] == 0 && currentPar_[w] != 0) pard = true;
    if (to[paOutlineLevel] == 9 && currentPar_[paOutlineLevel] != 9) pard = true;
    // tab stops add up until \pard
    if (currentPar_[paTabs] != -1 && to[paTabs] != currentPar_[paTabs]) pard = true;
    if (pard) {
        Keyword(rwPard);
        // \pard has put the reader back to the defaults, so the difference below has to be taken
        // from them and not from the paragraph before.
        currentPar_ = pard_;
    }
    WriteParDiff(to, &currentPar_);
    currentPar_ = to;
}

// Puts the reader and the two tracked formats into the same known state. Font and size are spelled
// out because \plain goes back to the reader's own defaults. When it is called inside a group, the
// caller saves current_ and currentPar_ before and restores them after, as the closing brace does
// for the reader.
void TRtfWriter::ResetFormats() {
    Keyword(rwPard);
    Keyword(rwPlain);
    KeywordValue(rwF, plain_[cfFont]);
    KeywordValue(rwFs, plain_[cfSize]);
    WriteComplexScriptSize(plain_[cfSize]);
    current_ = plain_;
    currentPar_ = pard_;
}

void TRtfWriter::WriteComplexScriptSize(int32_t size) {
    // \afs is the right-to-left size only after \rtlch; before text the direction goes back.
    ExtraKeyword("rtlch");
    ExtraKeyword("afs" + std::to_string(size));
    ExtraKeyword("ltrch");
}

void TRtfWriter::WriteParDirection(int32_t index) {
    // Comes after SwitchParFormat, because it reads the alignment just written from currentPar_.
    // That alignment already names the side of the page. Until the first right-to-left paragraph
    // has been written, left-to-right ones get no direction word.
    if (IsRightToLeftParagraph(*doc_.GetParagraph(index))) {
        ExtraKeyword("rtlpar");
        // Without an alignment word such a paragraph stands at the right: left is said.
        if (currentPar_[paAlignment] == 0) Keyword(rwQl);
        rightToLeftWritten_ = true;
    } else if (rightToLeftWritten_) {
        // \pard does not always come between paragraphs
        ExtraKeyword("ltrpar");
    }
}

// ---- the body ----

bool TRtfWriter::InRangeParagraph(int32_t index) const {
    // Headers, footers and notes go through the same functions as the range's paragraphs, though
    // they usually lie outside it. This test keeps rules about the range's first and last
    // paragraph from being applied to them by mistake.
    const TDocRange& range = ctx_.Options.Range;
    return index >= range.Start.Par && index <= range.End.Par;
}

// Writes in the order a reader needs: the first section's properties, the note separators, a reset
// of formats, the paragraphs, and at the end whatever the range has left open.
void TRtfWriter::WriteBody() {
    const TDocRange& range = ctx_.Options.Range;
    const TSaveEnvironment& env = SaveEnvironment();
    // Both are renewed first, because the code below finds sections by paragraph and relies on
    // their first and last paragraphs.
    doc_.RebuildFieldIndex();
    doc_.UpdateSectionRanges();
    // Section properties belong to the main story (0) and are written when the section's end lies
    // in the range; a piece from the middle of a section comes without them. Clips leave them out
    // too.
    if (doc_.GetStoryOfParagraph(range.Start.Par) == 0 && !env.ClipSaving) {
        const TSection* section = doc_.GetSectionOf(range.Start.Par);
        if (section && section->EndsInRange(range)) WriteSectionProperties(*section, true);
    }
    KeywordValue(rwFet, ctx_.HasEndnotes ? 1 : 0);
    // Bit 1 of NoteSeparators stands for the footnote separators and bit 2 for those of endnotes.
    // 3, both present, needs no groups as long as there are no notes.
    if (ctx_.HasFootnotes || ctx_.HasEndnotes || doc_.NoteSeparators != 3) {
        static constexpr int32_t groups[] = {rwFtnsep, rwFtnsepc, rwAftnsep, rwAftnsepc};
        for (int g = 0; g < 4; ++g) {
            Open();
            Put("\\*");
            Keyword(groups[g]);
            Keyword(rwPard);
            Keyword(rwPlain);
            // Groups 0 and 1 are for footnotes, 2 and 3 for endnotes; even ones hold the
            // separator, odd ones the continuation separator. A cleared bit still gives its two
            // groups, with an empty paragraph. With NoteSeparators 1 the footnote groups get their
            // characters and the endnote groups just the mark.
            if (doc_.NoteSeparators & (g < 2 ? 1 : 2))
                Keyword(g % 2 == 0 ? rwChftnsep : rwChftnsepc);
            WriteParagraphMark();
            Close();
        }
    }
    ResetFormats();
    // The clamps keep a range that reaches past the document on existing paragraphs, and keep the
    // last one from coming before the first.
    const int32_t first = std::clamp(range.Start.Par, 0, doc_.ParagraphCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc_.ParagraphCount() - 1);
    if (first == last) {
        WriteParagraph(first, range.Start.Offset, range.End.Offset);
    } else {
        // INT32_MAX means "to the end": WriteParagraph cuts it to the paragraph's length.
        WriteParagraph(first, range.Start.Offset, INT32_MAX);
        ctx_.ProgressParagraph = 1;
        ctx_.ShowProgress();
        for (int32_t p = first + 1; p < last; ++p) {
            WriteParagraph(p, 0, INT32_MAX);
            ++ctx_.ProgressParagraph;
            ctx_.ShowProgress();
        }
        WriteParagraph(last, 0, range.End.Offset);
    }
    // Fields whose end mark lies beyond the range still have open groups. They are closed from the
    // innermost outwards, and WriteFieldEnd takes the field off openFields_, which ends the loop.
    while (!openFields_.empty())
        WriteFieldEnd(openFields_.back(), last);
    if (ctx_.IsFileSave()) {
        const TPar& end = *doc_.GetParagraph(last);
        // A range that stops inside a paragraph has not written that paragraph's mark, so one is
        // added. A clip gets one as well, unless it ends in a table.
        if ((env.ClipSaving && end.Format[paInTable] != 1) || range.End.Offset < end.CharCount())
            Keyword(rwPar);
    }
}

// Writes one paragraph or part of it: a row definition if a row starts here, the label's text, the
// paragraph format, then the runs. The order matters, as a reader must know the row before its
// cells, and the label before the text it stands in front of.
void TRtfWriter::WriteParagraph(int32_t index, int32_t start, int32_t end) {
    const TPar& par = *doc_.GetParagraph(index);
    // With 10 characters, a start of 12 and an end of INT32_MAX both become 10: no text is
    // written, though marks at that place still can be.
    end = std::min(end, par.CharCount());
    start = std::clamp(start, 0, end);
    const TDocRange& range = ctx_.Options.Range;

    if (ctx_.WholeTableRows && !writingLabel_ && par.Format[paInTable] == 1) {
        // A story's first paragraph starts a row whatever the story before ends with.
        const int32_t story = doc_.GetStoryOfParagraph(index);
        const TPar* previous =
            index > doc_.GetStoryFirstParagraph(story) ? doc_.GetParagraph(index - 1) : nullptr;
        // A row starts where no table paragraph comes directly before: at the start of a story,
        // after ordinary text, or after a paragraph whose last character is a row end.
        const bool firstOfRow =
            !previous || previous->Format[paInTable] != 1 ||
            (previous->CharCount() > 0 &&
             previous->Companion.Bytes()[previous->CharCount() - 1] == scRowEnd);
        // A range that begins in the middle of a row needs a definition too. WriteRowDefinition
        // then leaves out the cells before it.
        if (firstOfRow || (index == range.Start.Par && InRangeParagraph(index)))
            WriteRowDefinition(index, firstOfRow);
    }
    // The label goes out only with the start of its paragraph; a piece from further on comes
    // without it.
    if (start == 0 && par.Format[paList] != 0 && par.Label && !writingLabel_) WriteListText(par);

    // A copy, since the changes below serve the output and must not reach the document.
    TParFormat format = par.Format;
    if (!ctx_.WholeTableRows) format[paInTable] = 0;
    // RTF names the sides of the page: a paragraph that reads from the right and is aligned
    // where its text begins is aligned right.
    format[paAlignment] =
        PageSideAlignment(format[paAlignment], IsRightToLeftParagraph(*doc_.GetParagraph(index)));
    // A hanging list paragraph gets a list tab at its indent, where other programs put the
    // text after the label.
    if (format[paList] != 0 && format[paFirstIndent] < 0 && format[paLeftIndent] > 0) {
        // The paragraph's own stops are copied and one at the left indent is added, unless it is
        // there already. A first indent of -360 with a left indent of 720 gives \jclisttab\tx720.
        // The new table is registered because formats hold tab tables by number, and
        // SwitchParFormat compares those numbers.
        if (TTabManager* tabs = TabManager()) {
            TTabTable table;
            if (const TTabTable* own = tabs->Table(format[paTabs])) table.Assign(*own);
            if (!table.HasTabAt(format[paLeftIndent])) {
                table.AddTab(PackTabStop(format[paLeftIndent], 6, 0));
                table.Sort();
                format[paTabs] = tabs->RegisterTable(table);
            }
        }
    }
    if (!writingLabel_) {
        SwitchParFormat(format);
        WriteParDirection(index);
    }
    // The adjusted format goes along because WriteRuns may have to write it again at the
    // paragraph's end, after a field group has closed.
    WriteRuns(par, index, start, end, writingLabel_, format);
    // A format group does not outlive its paragraph. Closing it gives the reader the format from
    // before the group, so current_ goes back as well.
    if (groupOpen_) {
        Close();
        current_ = groupSaved_;
        groupOpen_ = false;
    }
    if (!eightBit_ && !writingLabel_) {
        Put("\r\n"); // ends a control word as a space would
        pending_ = false;
    }
}

void TRtfWriter::WriteListText(const TPar& par) {
    // \listtext holds the label as plain text for readers without list support; those that know
    // lists skip the group. If the list cannot be found, nothing is written.
    const TAutoList* list =
        TAutoList::ResolveFor(static_cast<THandle>(par.Format[paList]), &doc_).Own();
    if (!list) return;
    const TCharFormat savedChar = current_, savedTarget = target_;
    const TParFormat savedPar = currentPar_;
    Open();
    Keyword(rwListtext);
    ResetFormats();
    // ResetFormats has just set this to the \pard defaults. The paragraph's own format is put in
    // its place, so that it counts as in effect while the label is written.
    currentPar_ = par.Format;
    const TListLevel& level = list->UsedLevel(par.Format[paListLevel]);
    writingLabel_ = true;
    const TPar& label = *par.Label;
    if (level.PictureBullet && label.CharCount() > 0 && label.Companion.Bytes()[0] == scObject) {
        // a picture bullet's label is its bullet character
        Sync();
        // A picture bullet has no text of its own, so the first character of the level's text is
        // used, or U+2022 if there is none. The label's runs then start at 1, behind the object.
        WideText(level.LevelText.empty() ? std::u16string(u"\u2022")
                                         : level.LevelText.substr(0, 1));
        WriteRuns(label, -1, 1, label.CharCount(), true, par.Format);
    } else {
        WriteRuns(label, -1, 0, label.CharCount(), true, par.Format);
    }
    writingLabel_ = false;
    if (groupOpen_) {
        Close();
        groupOpen_ = false;
    }
    Close();
    // The closing brace has given the reader back its earlier formats, and the three tracked ones
    // follow.
    current_ = savedChar;
    target_ = savedTarget;
    currentPar_ = savedPar;
}

// Looks ahead to see whether a change of format is undone exactly after some characters. WriteRuns
// then writes the span in braces and the closing brace does the undoing: bold on, "word", bold off
// becomes a group with \b and the word. `at` is the first record of the change, and target_ must
// still hold the format before it.
bool TRtfWriter::FindFormatGroup(const uint8_t* b, int32_t size, int32_t at) const {
    // The attributes this run of records changes, and their values before it.
    TCharFormat after = target_;
    int32_t o = at;
    while (o + RECORD_SIZE <= size && b[o] == 0 && IsAttributeCode(RecordCode(b + o))) {
        after[RecordCode(b + o)] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
    // Records that change nothing on balance need no group.
    if (after == target_) return false;
    bool characters = false;
    while (o < size) {
        if (b[o] != 0) {
            characters = true;
            o += TextRunLength(b + o, size - o);
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        if (IsAttributeCode(code)) break;
        // A mark or a paragraph end inside the span rules the group out: fields and bookmarks open
        // and close groups of their own, which must not cross this one.
        if (IsMarkCode(code) || IsParagraphEnd(code, RecordValue(b + o))) return false;
        characters = true;
        o += RECORD_SIZE;
    }
    // Without characters there is nothing to enclose, and without records after them nothing sets
    // the format back.
    if (!characters || o >= size) return false;
    // The records that end the span set exactly the same attributes back.
    TCharFormat back = after;
    while (o + RECORD_SIZE <= size && b[o] == 0 && IsAttributeCode(RecordCode(b + o))) {
        const uint8_t code = RecordCode(b + o);
        // A record for an attribute the span did not change means that the format goes on to
        // something new, not back.
        if (after[code] == target_[code]) return false;
        back[code] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
    // The way back has to be complete. If bold and italic were switched on and only bold goes off,
    // `back` still has italic and the test fails.
    return back == target_;
}

// Walks the run buffer, where a zero byte begins a record of RECORD_SIZE bytes and other bytes are
// text. `o` counts bytes and `position` characters: a text byte or a record that occupies a
// position counts one, attribute and mark records count nothing. Attributes gather in target_ and
// reach the output through Sync, when something is written that needs them.
void TRtfWriter::WriteRuns(const TPar& par, int32_t index, int32_t start, int32_t end, bool label,
                           const TParFormat& format) {
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    // Compared at the paragraph's end, to see whether a field group was closed in between.
    const int32_t groupsClosedBefore = fieldGroupsClosed_;
    // The records of a paragraph build on the default format, not on the end of the paragraph
    // before.
    target_ = DefaultCharFormat;
    int32_t o = 0, position = 0;
    // The records before the start: their formats, and (from offset 0) their marks.
    while (o < size) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            // The run that contains the start is left for the main loop, which cuts off its front.
            if (position + run > start) break;
            position += run;
            o += run;
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        if (OccupiesPosition(code)) {
            if (position == start) break;
            ++position;
        } else if (IsAttributeCode(code)) {
            target_[code] = value;
        } else if (start == 0 && IsMarkCode(code) && !label) {
            // With a later start, marks are passed over: a field that began before the range is
            // not written, and WriteFieldEnd ignores an end whose start it has not recorded.
            break; // written by the main loop
        }
        o += RECORD_SIZE;
    }
    // With a start of 5 and a run that begins at position 3, two bytes are skipped.
    int32_t skip = start - position; // bytes of a text run that lie before the start
    Sync();                          // the format in effect at the start
    const bool lastInRange = index == ctx_.Options.Range.End.Par && InRangeParagraph(index);
    // Nothing follows the end of a paragraph that no mark ends (a story's last, or a note's
    // last written without its mark): a field that starts there is still written, or a
    // bookmark there would be lost.
    const int32_t count = par.CharCount();
    // markDropped_ is read and cleared in one step, so that a note written from inside this
    // paragraph does not inherit it. A label leaves it alone, because it is written before the
    // paragraph the flag was set for. Otherwise the end is open when the last character is not one
    // of the marks from scParagraphMark to scRowEnd.
    const bool openEnd =
        (!label && std::exchange(markDropped_, false)) ||
        (end >= count && (count == 0 || par.Companion.Bytes()[count - 1] < scParagraphMark ||
                          par.Companion.Bytes()[count - 1] > scRowEnd));
    // RTF expects the note's group right behind its reference, so it follows the first character
    // written inside the reference field. noteWritten_ keeps further characters from writing it
    // again.
    auto afterCharacter = [&] {
        if (inNoteReference_ && !suppress_ && !noteWritten_ && currentNote_)
            WriteNote(currentNote_);
    };

    while (o < size) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            if (position >= end) break;
            const int32_t from = skip;
            // The skip applies to the first run alone. In a run of 10 bytes at position 3, with 2
            // skipped and an end of 9, `take` is min(8, 4) = 4, which covers positions 5 to 8.
            skip = 0;
            // position is the run's start; the range's part begins `from` bytes into it
            const int32_t take = std::min(run - from, end - position - from);
            if (!suppress_ && take > 0) {
                Sync();
                if (inNoteReference_) {
                    // One byte at a time, so that the note can go in behind the first one even if
                    // the reference has several.
                    for (int32_t k = 0; k < take; ++k) {
                        Text(b + o + from + k, 1);
                        afterCharacter();
                    }
                } else {
                    Text(b + o + from, take);
                }
            }
            position += from + take;
            o += run;
            if (from + take < run) break; // the end lies inside the run
            continue;
        }
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        if (IsAttributeCode(code)) {
            // One run of attribute records at a time.
            const int32_t runStart = o;
            // Neighbouring attribute records are taken together, because the format after the last
            // of them is what the next character gets.
            TCharFormat after = target_;
            while (o + RECORD_SIZE <= size && b[o] == 0 && IsAttributeCode(RecordCode(b + o))) {
                after[RecordCode(b + o)] = RecordValue(b + o);
                o += RECORD_SIZE;
            }
            if (groupOpen_) {
                target_ = after;
                // The span ends when everything written inside it goes back.
                bool closes = true;
                for (int a = 0; a < CHAR_FORMAT_WORDS; ++a)
                    if (a != cfCharStyle && current_[a] != groupSaved_[a] &&
                        target_[a] != groupSaved_[a])
                        closes = false;
                // Attributes that were not changed inside the group do not hold it open. If the
                // new format differs from the saved one in such an attribute, the next Sync writes
                // it after the brace.
                if (closes) {
                    Close();
                    current_ = groupSaved_;
                    groupOpen_ = false;
                }
                continue;
            }
            // The look ahead needs target_ as it was before these records, so it comes before the
            // assignment below. Sync then writes what is still owed outside the group, and the
            // format saved is the one the closing brace returns to.
            if (position < end && !label && FindFormatGroup(b, size, runStart)) {
                Sync();
                Open();
                groupSaved_ = current_;
                groupOpen_ = true;
            }
            target_ = after;
            continue;
        }
        if (IsMarkCode(code)) {
            // field ends that directly follow the last character belong to this paragraph
            if (position >= end && code == ccMarkStart && !openEnd) break;
            if (!label)
                if (TField* field = TField::ResolveFor(static_cast<THandle>(value), &doc_).Own()) {
                    if (code == ccMarkStart)
                        WriteFieldStart(field, par, position);
                    else
                        WriteFieldEnd(field, index);
                }
            o += RECORD_SIZE;
            continue;
        }
        if (position >= end) break;
        const bool paragraphEnd = IsParagraphEnd(code, value);
        if (paragraphEnd && label) break;
        // a field group that closed may have taken the paragraph's words with it
        if (paragraphEnd) {
            SwitchParFormat(format);
            // The direction is not part of currentPar_, so SwitchParFormat cannot tell that it was
            // lost with a group. The counter of closed field groups shows it.
            if (fieldGroupsClosed_ != groupsClosedBefore) WriteParDirection(index);
        }
        // In a suppressed field result characters need no format, but a paragraph's end is written
        // all the same.
        if (!suppress_ || paragraphEnd) Sync();
        switch (code) {
        case ccSpecialChar:
            if (!suppress_ || paragraphEnd)
                WriteSpecial(static_cast<uint8_t>(value & 0xFF), par, index, lastInRange);
            break;
        case ccWideChar:
            if (!suppress_) {
                KeywordValue(rwU, static_cast<int16_t>(value & 0xFFFF));
                PutChar('?');
                pending_ = false;
            }
            break;
        case ccSectionBreak:
            WriteSectionBreak(index, value);
            break;
        case ccCellEnd:
            Keyword(rwCell);
            // A range that ends with a cell would leave its row open, so the row is ended here.
            // \pard then leads out of the table, and currentPar_ follows it. The paragraph mark
            // after it is left out when the options say so or when copying.
            if (lastInRange && !(ctx_.Options.Flags & sfNoFinalRow)) {
                Keyword(rwRow);
                Keyword(rwPard);
                currentPar_ = pard_;
                if (!(ctx_.Options.Flags & sfNoFinalParagraph) && !SaveEnvironment().Copying)
                    WriteParagraphMark();
            }
            break;
        case ccRowEnd:
            Keyword(rwRow);
            break;
        case ccObject:
            if (TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own())
                WritePicture(*object);
            break;
        case ccOleObject:
            if (TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(value), &doc_).Own()) {
                // An object that turns out to be no OLE object is written as a picture.
                if (auto* ole = dynamic_cast<TDocOLEObject*>(object))
                    WriteObject(*ole);
                else
                    WritePicture(*object);
            }
            break;
        default:
            break;
        }
        // A record that comes this far counts as one character, even if its case wrote nothing.
        ++position;
        o += RECORD_SIZE;
        afterCharacter();
    }
}

// In the eight-bit form the mark is a backslash and a carriage return, which RTF reads as \par. As
// a control symbol it needs no space after it.
void TRtfWriter::WriteParagraphMark() {
    if (eightBit_) {
        Put("\\\r");
        pending_ = false;
    } else {
        Keyword(rwPar);
    }
}

void TRtfWriter::WriteSpecial(uint8_t kind, const TPar&, int32_t, bool) {
    switch (kind) {
    case scParagraphMark:
        WriteParagraphMark();
        return;
    case scColumnBreak:
        Keyword(rwColumn);
        return;
    case scLineBreak:
        Keyword(rwLine);
        return;
    case scPageBreak:
        Keyword(rwPage);
        return;
    case scTab:
        Keyword(rwTab);
        return;
    case scNonBreakingSpace:
        // Control symbols such as this one end by themselves. A space behind them would be read as
        // text, so the pending one is cancelled.
        Put("\\~");
        pending_ = false;
        return;
    case scNonBreakingHyphen:
        Put("\\_");
        pending_ = false;
        return;
    case scEmDash:
        Keyword(rwEmdash);
        return;
    case scEnDash:
        Keyword(rwEndash);
        return;
    case scOptionalHyphen:
        Put("\\-");
        pending_ = false;
        return;
    case scNoteNumber:
        Keyword(rwChftn);
        return;
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace:
        // the delimiter and a one-byte fallback
        KeywordValue(rwU, kind == scEnSpace ? 8194 : kind == scEmSpace ? 8195 : 8197);
        Put("  ");
        pending_ = false;
        return;
    // Kinds without an RTF counterpart here write nothing, though WriteRuns still counts their
    // position.
    default:
        return;
    }
}

// The model keeps a section's data at its end, RTF at its start. At a break the old section is
// therefore closed and the one that follows described: a break in paragraph 7 writes the section
// of paragraph 8. The kind of break comes from the section that has just ended, which `value`
// refers to.
void TRtfWriter::WriteSectionBreak(int32_t index, int32_t value) {
    Keyword(rwSect);
    Keyword(rwSectd);
    if (const TSection* next = doc_.GetSectionOf(index + 1)) WriteSectionProperties(*next, true);
    if (const TSection* ended = TSection::ResolveFor(static_cast<THandle>(value), &doc_).Own())
        WriteBreakKind(*ended);
}

void TRtfWriter::WriteBreakKind(const TSection& ended) {
    switch (ended.BreakType()) {
    case 0:
        Keyword(rwSbknone);
        break;
    case 2:
        Keyword(rwSbkeven);
        break;
    case 3:
        Keyword(rwSbkodd);
        break;
    // No word is needed for other kinds: after \sectd a section starts on a new page.
    default:
        break;
    }
}

// ---- table rows ----

void TRtfWriter::WriteCellBorder(int32_t word, const TBorderRec& border) {
    // No kind, no width and the automatic colour together mean that nothing was set, so the side
    // is left out entirely.
    if (border == TBorderRec{0, 0, AUTOMATIC_COLOR}) return;
    Keyword(word);
    // A border of no kind (or of none) keeps the width and colour it was given: they are
    // what it draws with once it is given a kind.
    const bool drawn = border.Style != 0 && border.Style != 255;
    if (border.Style == 255) {
        Keyword(rwBrdrnone);
    } else if (drawn) {
        // \brdrs stands unless the table lists the style.
        int32_t kind = rwBrdrs;
        for (const TBorderKind& k : BorderKinds)
            if (k.Style == border.Style) kind = k.Word;
        Keyword(kind);
    }
    // A width of 0 is written for a border that is drawn, but not for one that is not.
    if (drawn || border.Width != 0) KeywordValue(rwBrdrw, border.Width);
    if (border.Color != AUTOMATIC_COLOR) KeywordValue(rwBrdrcf, ctx_.ColorIndex(border.Color));
}

// Describes the row that a paragraph belongs to: its own properties, then the cells from left to
// right. Within the range it covers just the cells that are saved; rows in headers, footers and
// notes are written whole. If no row end is found in the same story, nothing is written.
void TRtfWriter::WriteRowDefinition(int32_t index, bool firstOfRow) {
    const int32_t rowEnd = FindRowEndParagraph(doc_, index);
    // a row end of another story ends no row of this one
    if (rowEnd < 0 || rowEnd > doc_.GetStoryLastParagraph(doc_.GetStoryOfParagraph(index))) return;
    const TTableRow* row = doc_.GetTableRow(index);
    if (!row) return;
    const TRowFormat& f = row->Format;
    const int32_t n = row->CellCountClamped();
    const TDocRange& range = ctx_.Options.Range;
    int32_t firstCell = 0, lastCell = n - 1;
    bool rowWidth = true;
    if (InRangeParagraph(index)) {
        // the cells from this paragraph's up to the range's end; the row's width only when
        // the whole row is written
        firstCell = std::min(doc_.GetCellIndex(index), std::max(0, n - 1));
        if (range.End.Par < rowEnd) lastCell = std::min(doc_.GetCellIndex(range.End.Par), n - 1);
        // The preferred width speaks of the row as a whole and would be wrong for a part. The row
        // must start at or after the range's start and end within the range.
        rowWidth = firstOfRow && ComparePositions(range.Start, TDocPosition{index, 0}) <= 0 &&
                   rowEnd <= range.End.Par;
    }
    // When cells at the left are left out, the others move up to the row's left edge. With a left
    // edge of 0, right edges of 1000, 2500 and 4000 and a start at the second cell, the shift is
    // 1000 and \cellx gets 1500 and 3000.
    const int32_t shift =
        firstCell > 0 ? f.Cells[static_cast<size_t>(firstCell - 1)].RightEdge - f.LeftEdge : 0;

    Keyword(rwTrowd);
    if (f.HeadingRow) Keyword(rwTrhdr);
    if (f.CantSplit) Keyword(rwTrkeep);
    if (f.Alignment == 1) Keyword(rwTrqc);
    if (f.Alignment == 2) Keyword(rwTrqr);
    // CellPadding holds left, top, right and bottom in that order. RTF's \trgaph is half the space
    // between two cells, for which the left padding is used.
    KeywordValue(rwTrgaph, f.CellPadding[0]);
    KeywordValue(rwTrleft, f.LeftEdge);
    if (f.RowHeight != 0) KeywordValue(rwTrrh, f.RowHeight);
    // Width type 2 counts in fiftieths of a percent, so 5000 is the full width.
    if (rowWidth && f.PreferredWidth != 0) {
        Put("\\trftsWidth2\\trwWidth" + std::to_string(f.PreferredWidth));
    }
    if (f.Shading != AUTOMATIC_COLOR) KeywordValue(rwTrcbpat, ctx_.ColorIndex(f.Shading));
    if (f.Further[fwPatternColor] != UNDEFINED_VALUE)
        KeywordValue(rwTrcfpat, ctx_.ColorIndex(f.Further[fwPatternColor]));
    if (f.Further[fwShadingPercent] != UNDEFINED_VALUE)
        KeywordValue(rwTrshdng, f.Further[fwShadingPercent]);
    // The number behind each \trpaddf word is its unit, 3 for twips. Without the unit a reader may
    // ignore the padding.
    Put("\\trpaddfb3");
    KeywordValue(rwTrpaddb, f.CellPadding[3]);
    Put("\\trpaddfl3");
    KeywordValue(rwTrpaddl, f.CellPadding[0]);
    Put("\\trpaddfr3");
    KeywordValue(rwTrpaddr, f.CellPadding[2]);
    Put("\\trpaddft3");
    KeywordValue(rwTrpaddt, f.CellPadding[1]);
    static constexpr int32_t tableBorderWords[] = {rwTrbrdrl, rwTrbrdrt, rwTrbrdrr,
                                                   rwTrbrdrb, rwTrbrdrh, rwTrbrdrv};
    for (int side = 0; side < 6; ++side)
        WriteCellBorder(tableBorderWords[side], f.TableBorders[static_cast<size_t>(side)]);
    for (int32_t c = firstCell; c <= lastCell && c < n; ++c) {
        const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        // A cell with both flags counts as the first of its vertical merge.
        if (cell.MergeFirst)
            Keyword(rwClvmgf);
        else if (cell.Merged)
            Keyword(rwClvmrg);
        if (cell.RelativeWidth) Keyword(rwClrltvwdth);
        WriteCellBorder(rwClbrdrt, cell.Borders[bsTop]);
        WriteCellBorder(rwClbrdrl, cell.Borders[bsLeft]);
        WriteCellBorder(rwClbrdrb, cell.Borders[bsBottom]);
        WriteCellBorder(rwClbrdrr, cell.Borders[bsRight]);
        const auto& pad = cell.Padding;
        // Other programs read \clpadl as the top padding and \clpadt as the left one.
        if (pad[bsTop] != UNDEFINED_VALUE) KeywordValue(rwClpadl, pad[bsTop]);
        if (pad[bsLeft] != UNDEFINED_VALUE) KeywordValue(rwClpadt, pad[bsLeft]);
        if (pad[bsBottom] != UNDEFINED_VALUE) KeywordValue(rwClpadb, pad[bsBottom]);
        if (pad[bsRight] != UNDEFINED_VALUE) KeywordValue(rwClpadr, pad[bsRight]);
        // One side with a padding of its own is enough for the unit words of the four sides to be
        // written, again as twips.
        if (std::any_of(pad.begin(), pad.end(), [](int32_t v) { return v != UNDEFINED_VALUE; }))
            Put("\\clpadfl3\\clpadft3\\clpadfb3\\clpadfr3");
        if (cell.VerticalAlignment == 1) Keyword(rwClvertalc);
        if (cell.VerticalAlignment == 2) Keyword(rwClvertalb);
        if (cell.Shading != AUTOMATIC_COLOR) KeywordValue(rwClcbpat, ctx_.ColorIndex(cell.Shading));
        if (cell.Further[fwPatternColor] != UNDEFINED_VALUE)
            KeywordValue(rwClcfpat, ctx_.ColorIndex(cell.Further[fwPatternColor]));
        if (cell.Further[fwShadingPercent] != UNDEFINED_VALUE)
            KeywordValue(rwClshdng, cell.Further[fwShadingPercent]);
        // \cellx ends the description of a cell, so the words above have to come before it; after
        // it they would apply to the next cell.
        KeywordValue(rwCellx, cell.RightEdge - shift);
    }
}

// ---- sections ----

void TRtfWriter::WriteSectionProperties(const TSection& section, bool stories) {
    // The first section written gives the document's page setup, later ones use the section words.
    // \sectd takes a reader back to the document's values, so a later section is compared with the
    // first and not with its neighbour: if the first is 11906 wide and a later one 16838,
    // \pgwsxn16838 is written.
    const bool first = !sectionWritten_;
    const TPageSetup& p = section.PageSetup;
    if (first) {
        sectionWritten_ = true;
        firstPage_ = p;
        KeywordValue(rwPaperw, p[psWidth]);
        KeywordValue(rwPaperh, p[psHeight]);
        KeywordValue(rwMargl, p[psLeft]);
        KeywordValue(rwMargr, p[psRight]);
        KeywordValue(rwMargt, p[psTop]);
        KeywordValue(rwMargb, p[psBottom]);
    } else {
        static constexpr std::pair<int32_t, int32_t> words[] = {
            {psWidth, rwPgwsxn},   {psHeight, rwPghsxn}, {psLeft, rwMarglsxn},
            {psRight, rwMargrsxn}, {psTop, rwMargtsxn},  {psBottom, rwMargbsxn}};
        for (const auto& [word, keyword] : words)
            if (p[word] != firstPage_[word]) KeywordValue(keyword, p[word]);
    }
    if (p[psLandscape] & 0xFF) Keyword(rwLndscpsxn);
    // Mirrored margins, like facing pages below, hold for the whole document in RTF, so the first
    // section alone decides.
    if (first && p.MirrorMargins()) Keyword(rwMargmirror);
    // 720 twips, half an inch, is RTF's default for both distances and need not be said.
    if (p[psHeaderDistance] != 720) KeywordValue(rwHeadery, p[psHeaderDistance]);
    if (p[psFooterDistance] != 720) KeywordValue(rwFootery, p[psFooterDistance]);
    if (first && p.DifferentOddEven()) Keyword(rwFacingp);
    if (p.DifferentFirstPage()) Keyword(rwTitlepg);
    if (!p.NoEndnotesHere()) Keyword(rwEndnhere);

    // The format is in the low byte. 1 and unknown values become lower-case letters.
    switch (section.PageNumberFormat & 0xFF) {
    case 0:
        Keyword(rwPgndec);
        break;
    case 2:
        Keyword(rwPgnucltr);
        break;
    case 3:
        Keyword(rwPgnlcrm);
        break;
    case 4:
        Keyword(rwPgnucrm);
        break;
    default:
        Keyword(rwPgnlcltr);
        break;
    }
    // -1 means that the numbering runs on from the section before.
    if (section.FirstPageNumber == -1) {
        Keyword(rwPgncont);
    } else {
        Keyword(rwPgnrestart);
        KeywordValue(rwPgnstarts, section.FirstPageNumber);
    }

    const TSectionFormat& f = section.Format;
    const int32_t columns = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
    // One column is what \sectd leaves, so it needs no words.
    if (columns > 1) {
        KeywordValue(rwCols, columns);
        if (f[sfColumnGap] != 720) KeywordValue(rwColsx, f[sfColumnGap]);
        // Unequal columns are listed one by one, numbered from 1. The last has no gap to its
        // right, so \colsr is left out there.
        if (!HasEqualColumns(f))
            for (int32_t c = 0; c < columns; ++c) {
                KeywordValue(rwColno, c + 1);
                KeywordValue(rwColw, f.Column(c, clWidth));
                if (c + 1 < columns) KeywordValue(rwColsr, f.Column(c, clGap));
            }
        if (f[sfLineBetween] == 1) Keyword(rwLinebetcol);
    }

    // told again after a field, a section leaves out its headers: they are written already
    if (stories) WriteSectionStories(section, first);

    static constexpr int32_t footnoteNumbers[] = {rwSftnnar, rwSftnnruc, rwSftnnrlc, rwSftnnauc,
                                                  rwSftnnalc};
    static constexpr int32_t endnoteNumbers[] = {rwSaftnnar, rwSaftnnruc, rwSaftnnrlc, rwSaftnnauc,
                                                 rwSaftnnalc};
    const TNoteSettings& fn = section.Footnotes;
    if (fn.Position == 1) Keyword(rwSftnbj);
    if (fn.Position == 2) Keyword(rwSftntj);
    KeywordValue(rwSftnstart, fn.StartNumber);
    // Footnotes can also start again on each page, which is what values other than 0 and 1 give.
    // Endnotes below know just two ways, and run on unless the value is 1.
    Keyword(fn.Restart == 0 ? rwSftnrstcont : fn.Restart == 1 ? rwSftnrestart : rwSftnrstpg);
    // Formats 0 to 4 are places in the table; numbers outside it must not index it and are written
    // as the symbol series.
    Keyword(fn.NumberFormat >= 0 && fn.NumberFormat <= 4 ? footnoteNumbers[fn.NumberFormat]
                                                         : rwSftnnchi);
    const TNoteSettings& en = section.Endnotes;
    KeywordValue(rwSaftnstart, en.StartNumber);
    Keyword(en.Restart == 1 ? rwSaftnrestart : rwSaftnrstcont);
    Keyword(en.NumberFormat >= 0 && en.NumberFormat <= 4 ? endnoteNumbers[en.NumberFormat]
                                                         : rwSaftnnchi);
    const TDocRange& range = ctx_.Options.Range;
    if (section.LastParagraph >= range.Start.Par && section.EndsInRange(range))
        Keyword(rwSectfullsaved);
}

void TRtfWriter::WriteSectionStories(const TSection& section, bool first) {
    // Without an even header the odd one serves all pages as \header; with one they become
    // \headerr and \headerl. An empty even header counts as missing in the first section. In later
    // ones it counts, because a section without a header takes over that of the section before.
    // Footers follow the same rule.
    const auto& hf = section.HeaderFooter;
    auto emptyStory = [&](TField* story) { return story && ctx_.IsFieldInEmptyParagraph(*story); };
    if (!hf[hfEvenHeader] || (emptyStory(hf[hfEvenHeader]) && first)) {
        WriteHeaderFooter(hf[hfOddHeader], rwHeader, first, section);
    } else {
        WriteHeaderFooter(hf[hfOddHeader], rwHeaderr, first, section);
        WriteHeaderFooter(hf[hfEvenHeader], rwHeaderl, first, section);
    }
    WriteHeaderFooter(hf[hfFirstHeader], rwHeaderf, first, section);
    if (!hf[hfEvenFooter] || (emptyStory(hf[hfEvenFooter]) && first)) {
        WriteHeaderFooter(hf[hfOddFooter], rwFooter, first, section);
    } else {
        WriteHeaderFooter(hf[hfOddFooter], rwFooterr, first, section);
        WriteHeaderFooter(hf[hfEvenFooter], rwFooterl, first, section);
    }
    WriteHeaderFooter(hf[hfFirstFooter], rwFooterf, first, section);
}

void TRtfWriter::WriteHeaderFooter(TField* story, int32_t word, bool firstSection,
                                   const TSection& section) {
    if (!story || !section.EndsInRange(ctx_.Options.Range) || doc_.File.SourceDocument) return;
    // The first section has nothing to inherit, so an empty story can be left out. In a later
    // section it is written, as it keeps the previous header from showing there.
    if (firstSection && ctx_.IsFieldInEmptyParagraph(*story)) return;
    const int32_t first = story->Start.Par, last = story->End.Par;
    if (first < 0 || last < first || last >= doc_.ParagraphCount()) return;
    // The story gets a group of its own. What it does to the formats ends with the closing brace,
    // and the saved values bring the tracked state back to match.
    const TCharFormat savedChar = current_, savedTarget = target_;
    const TParFormat savedPar = currentPar_;
    Open();
    Keyword(word);
    ResetFormats();
    WriteStoryParagraphs(first, last, false);
    Close();
    current_ = savedChar;
    target_ = savedTarget;
    currentPar_ = savedPar;
}

// Writes whole paragraphs of a header, footer or note. A note leaves out its last mark, since the
// reader supplies one and would otherwise end up with an empty paragraph more.
void TRtfWriter::WriteStoryParagraphs(int32_t first, int32_t last, bool dropLastMark) {
    for (int32_t p = first; p <= last; ++p) {
        const TPar& par = *doc_.GetParagraph(p);
        const int32_t count = par.CharCount();
        const bool dropped = p == last && dropLastMark;
        // what starts before the mark left out is still the story's: the reader gives the
        // story's end its mark after it
        markDropped_ = dropped;
        // With 12 characters and the mark dropped, offsets 0 to 10 are written. The maximum covers
        // a last paragraph that has no characters.
        WriteParagraph(p, 0, dropped ? std::max(0, count - 1) : count);
        markDropped_ = false;
    }
}

// ---- fields, bookmarks and notes ----

bool TRtfWriter::SymbolResultIsItsCode(const TField& field, const TPar& par) const {
    // True when the field's result is exactly the one character its code describes, in the right
    // font. A reader can then make the result from the instruction, and WriteFieldStart suppresses
    // it. On a doubtful point the answer is false and the result is written out. Codes below 32
    // are compared as 32.
    std::u16string fontName;
    const int32_t code = std::max(32, ParseSymbolField(field.Instruction, fontName));
    const std::string wanted = WideToUtf8(fontName);
    const TFontManager* fonts = FontManager();
    // `font` follows the font records from the start of the paragraph; `outside` keeps the value
    // at the field's start mark.
    int32_t font = DefaultCharFormat[cfFont], outside = font;
    // Reading the code gives the character in the named font, or in the font around it.
    auto fontMatches = [&] {
        // An instruction that names no font means the surrounding one, so a change of font inside
        // the result counts as a difference. A named font is compared without regard to case, and
        // one the font manager does not know fails.
        if (wanted.empty()) return font == outside;
        const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
        return reg && strcasecmp(reg->Name.c_str(), wanted.c_str()) == 0;
    };
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t size = par.RunBuffer.Size;
    bool inside = false;
    int32_t characters = 0;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            if (inside && (run != 1 || b[o] != code || !fontMatches())) return false;
            characters += inside ? run : 0;
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) return false;
        const uint8_t kind = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (kind == cfFont) {
            font = value;
        } else if (IsMarkCode(kind) && static_cast<THandle>(value) == field.Handle()) {
            if (kind == ccMarkEnd) return inside && characters == 1;
            inside = true;
            outside = font;
        } else if (inside && OccupiesPosition(kind)) {
            // Codes from 256 up can match a wide character only, by their low 16 bits. Tabs,
            // objects and other records make the result something else than the symbol.
            if (kind != ccWideChar || code < 256 || (value & 0xFFFF) != (code & 0xFFFF) ||
                !fontMatches())
                return false;
            ++characters;
        }
    }
    return false; // the result goes on past the paragraph
}

void TRtfWriter::WriteFieldStart(TField* field, const TPar& par, int32_t offset) {
    (void)offset;
    // Kinds that write something here are put on openFields_ at the end; hidden bookmarks and the
    // kinds of the default case return before that, so WriteFieldEnd passes over their end marks.
    switch (field->Kind) {
    case fkNoteReference:
        Sync();
        currentNote_ = field;
        noteWritten_ = false;
        inNoteReference_ = true;
        // The character styles for notes are numbered from styleCount_: with 15, a footnote
        // reference gets \cs16 and an endnote reference \cs17, and WriteFieldEnd goes back with
        // \cs15.
        KeywordValue(rwCs, styleCount_ + (field->Note && field->Note->Endnote ? 2 : 1));
        break;
    case fkNoteNumberMark: {
        // Story 2 is where the endnote texts are, so the number mark gets the endnote style there.
        const int32_t story = doc_.GetStoryOfParagraph(field->Start.Par);
        KeywordValue(rwCs, styleCount_ + (story == 2 ? 2 : 1));
        break;
    }
    case fkBookmark:
        if (field->Flags & FIELD_HIDDEN_BOOKMARK) return;
        Open();
        Put("\\*");
        Keyword(rwBkmkstart);
        WideText(field->Instruction);
        Close();
        break;
    case fkField: {
        // Sync comes first, so that the saved formats are those the reader really has when the
        // group opens; they are what it returns to when WriteFieldEnd closes it. The three stacks
        // grow and shrink together, one entry for an open field.
        Sync();
        charStack_.push_back(current_);
        parStack_.push_back(currentPar_);
        fieldStartPars_.push_back(field->Start.Par);
        Open();
        // The format just inside the field: the records after its start mark.
        TCharFormat inside = target_;
        const uint8_t* b = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        bool afterMark = false;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                if (afterMark) break;
                o += TextRunLength(b + o, size - o);
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            if (afterMark && OccupiesPosition(code)) break;
            if (code == ccMarkStart && static_cast<THandle>(RecordValue(b + o)) == field->Handle())
                afterMark = true;
            else if (afterMark && IsAttributeCode(code))
                inside[code] = RecordValue(b + o);
            o += RECORD_SIZE;
        }
        // The font is not written here: it goes out as \f inside the instruction and again inside
        // the result.
        for (int a = cfSize; a < CHAR_FORMAT_WORDS; ++a)
            if (a != cfCharStyle && inside[a] != current_[a]) WriteCharAttribute(a, inside[a]);
        const int32_t font = inside[cfFont];
        current_ = inside;
        Open();
        Keyword(rwField);
        if (field->IsLocked()) ExtraKeyword("fldlock");
        Open();
        Put("\\*");
        Keyword(rwFldinst);
        Open();
        KeywordValue(rwF, font);
        // The first space ends the font number, the second belongs to the instruction's text.
        Put("  ");
        pending_ = false;
        WideText(field->Instruction);
        PutChar(' ');
        // Closes the inner group and \fldinst. \field and the group around it stay open, and the
        // two opened next for the result make four for WriteFieldEnd to close.
        Put("}}");
        Open();
        Keyword(rwFldrslt);
        Open();
        KeywordValue(rwF, font);
        pending_ = true;
        if (field->IsSymbolField() && SymbolResultIsItsCode(*field, par)) suppress_ = true;
        break;
    }
    default:
        return; // note texts, header and footer holders, locked marks: not written
    }
    openFields_.push_back(field);
}

// Counterpart of WriteFieldStart, called for end marks and, by WriteBody, for fields still open
// when the range ends. A field that is not on openFields_ had no start written, and its end is
// ignored.
void TRtfWriter::WriteFieldEnd(TField* field, int32_t index) {
    auto it = std::find(openFields_.begin(), openFields_.end(), field);
    if (it == openFields_.end()) return;
    openFields_.erase(it);
    switch (field->Kind) {
    case fkNoteReference:
        // If no character of the reference was written, the note has not gone out yet and is
        // written here. The flag is cleared afterwards because WriteNote leaves it set.
        if (!noteWritten_) WriteNote(field);
        inNoteReference_ = false;
        currentNote_ = nullptr;
        KeywordValue(rwCs, styleCount_);
        break;
    case fkNoteNumberMark:
        KeywordValue(rwCs, styleCount_);
        break;
    case fkBookmark:
        Open();
        Put("\\*");
        Keyword(rwBkmkend);
        WideText(field->Instruction);
        Close();
        break;
    case fkField: {
        suppress_ = false;
        // Closes, from the inside, the result's inner group, \fldrslt, \field and the group that
        // holds the format.
        Put("}}}}");
        // Tells WriteRuns that paragraph words written inside the field went with its groups, so
        // it writes the format and direction again at the paragraph's end.
        ++fieldGroupsClosed_;
        pending_ = false;
        current_ = charStack_.back();
        currentPar_ = parStack_.back();
        const int32_t startPar = fieldStartPars_.back();
        charStack_.pop_back();
        parStack_.pop_back();
        fieldStartPars_.pop_back();
        // A field that spans a section break: the section it ends in is told again.
        if (index >= 0 && startPar < index && doc_.GetStoryOfParagraph(index) == 0) {
            const TSection* section = doc_.GetSectionOf(index);
            // A reader drops section properties set inside a group when the group closes. If a
            // field starts in paragraph 3, a section in 6 and the field ends in 8, that section's
            // properties were written inside and are needed again. The break kind comes from the
            // section before it.
            if (section && section->FirstParagraph > startPar) {
                Keyword(rwSectd);
                WriteSectionProperties(*section, false);
                if (const TSection* ended = doc_.GetSectionOf(section->FirstParagraph - 1))
                    WriteBreakKind(*ended);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Writes a note's text in the middle of the reference's paragraph, so whatever WriteRuns is using
// at that moment is saved and put back: the formats, the open format group and the reference
// state. noteWritten_ is set before the checks, so a reference without a usable note is not tried
// again.
void TRtfWriter::WriteNote(TField* reference) {
    noteWritten_ = true;
    TField* note = reference ? reference->Note : nullptr;
    if (!note || note->Start.Par < 0 || note->End.Par < note->Start.Par ||
        note->End.Par >= doc_.ParagraphCount())
        return;
    const TCharFormat savedChar = current_, savedTarget = target_;
    const TParFormat savedPar = currentPar_;
    const bool savedGroup = groupOpen_;
    const TCharFormat savedGroupFormat = groupSaved_;
    groupOpen_ = false;
    // While the note's text is written the reference counts as finished; otherwise its characters
    // would set off afterCharacter in WriteRuns.
    inNoteReference_ = false;
    Open();
    Keyword(rwFootnote);
    if (note->Endnote) Keyword(rwFtnalt);
    ResetFormats();
    WriteStoryParagraphs(note->Start.Par, note->End.Par, true);
    {
        // The reader gives the note's last paragraph mark, which is left out, the format in
        // effect at the note's end: the mark's own, though no character after it carries it.
        const TPar& last = *doc_.GetParagraph(note->End.Par);
        const uint8_t* b = last.RunBuffer.Bytes();
        const int32_t count = last.CharCount();
        // The offset of the dropped mark in the buffer. An empty paragraph has none, and its whole
        // buffer is read for attributes.
        const int32_t mark = count > 0 ? last.BufferOffset(count - 1) : last.RunBuffer.Size;
        for (int32_t o = 0; o < mark;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, mark - o);
                continue;
            }
            // Records directly before the mark count as well, although no character written so far
            // used them. Sync then sends what they changed while the note's group is still open.
            if (o + RECORD_SIZE <= mark && IsAttributeCode(RecordCode(b + o)))
                target_[RecordCode(b + o)] = RecordValue(b + o);
            o += RECORD_SIZE;
        }
        Sync();
    }
    if (groupOpen_) {
        Close();
        current_ = groupSaved_;
        groupOpen_ = false;
    }
    Close();
    current_ = savedChar;
    target_ = savedTarget;
    currentPar_ = savedPar;
    groupOpen_ = savedGroup;
    groupSaved_ = savedGroupFormat;
    inNoteReference_ = true;
}

} // namespace vel
