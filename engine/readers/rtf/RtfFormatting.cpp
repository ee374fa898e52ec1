// The RTF reader's control words for character and paragraph formatting, special characters
// and document settings.

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReaderImpl.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <strings.h>

namespace vel {

namespace {

// Underline words and the underline kinds they give.
struct TUnderlineWord {
    // Index of the control word in the shared table, compared with the index that
    // HandleCharacterWord is given.
    int32_t Word;
    int32_t Kind;
};
constexpr TUnderlineWord UnderlineWords[] = {
    {rwUld, 4},       {rwUldash, 7},     {rwUldashd, 9},     {rwUldashdd, 10},  {rwUldb, 3},
    {rwUlhwave, 27},  {rwUlldash, 39},   {rwUlnone, 0},      {rwUlth, 6},       {rwUlthd, 20},
    {rwUlthdash, 23}, {rwUlthdashd, 25}, {rwUlthdashdd, 26}, {rwUlthldash, 55}, {rwUluldbwave, 43},
    {rwUlw, 2},       {rwUlwave, 11},
};

} // namespace

// Points at the live character format and at the paragraph that is current at the time of the
// call. Once CurPar moves on, the pointer still leads to the old paragraph, so take the targets
// anew for each word.
TRtfReader::TTargets TRtfReader::TextTargets() {
    return {&cf_, &st_.CurPar->Format, true};
}

// An open style wins over an open list level, and text comes last. The false in the third member
// keeps style and level formatting from being appended as records to the text and makes
// HandleControlWord stop after the paragraph words.
TRtfReader::TTargets TRtfReader::CurrentTargets() {
    if (style_) return {&style_->CharFormat, &style_->ParFormat, false};
    if (level_) return {&level_->CharFormat, &level_->ParFormat, false};
    return TextTargets();
}

// Turns a colour number of the file into a colour value. A negative number, or one past the end of
// the table, gives the automatic colour; with an empty table that is so for all numbers.
int32_t TRtfReader::ColorAt(int32_t number) const {
    if (number < 0 || number >= static_cast<int32_t>(colors_.size())) return AUTOMATIC_COLOR;
    return colors_[static_cast<size_t>(number)];
}

// Binary search, so it finds entries reliably only while fonts_ is sorted by Number. Returns null
// for an unknown number; callers use that to tell a real match from the fallback in FontIndexOf.
const TRtfReader::TFontInfo* TRtfReader::FindFontNumber(int32_t number) const {
    // After the font table the entries are sorted by number; before it only the default
    // entry is there.
    auto it = std::lower_bound(fonts_.begin(), fonts_.end(), number,
                               [](const TFontInfo& f, int32_t n) { return f.Number < n; });
    return it != fonts_.end() && it->Number == number ? &*it : nullptr;
}

// Translates the file's font number into the index kept in cfFont. The fallback reads the front
// entry without a check, so fonts_ must hold at least one entry before any \f is handled.
int32_t TRtfReader::FontIndexOf(int32_t number) const {
    // An unknown number takes the first entry.
    const TFontInfo* font = FindFontNumber(number);
    return font ? font->Index : fonts_.front().Index;
}

bool TRtfReader::HyperlinkRuleExplains(int32_t attribute, int32_t value) const {
    // Inside a table of contents the entries carry the Hyperlink character style; what the
    // style gives is not written again as direct formatting.
    if (!(flags_ & sfTocResult) || cf_[cfCharStyle] == -1) return false;
    // cfCharStyle holds the number as \cs gave it, not an index, so it has to be looked up by
    // source id first.
    const TStyle* s = st_.ReaderStyles.Get(st_.ReaderStyles.IndexOfSourceId(cf_[cfCharStyle]));
    // The name is compared without regard to case. A style that cannot be found explains nothing,
    // and the attribute is then written as usual.
    return s && strcasecmp(s->Name.c_str(), "Hyperlink") == 0 && s->CharFormat[attribute] == value;
}

// Single way in for character attributes that keeps the format and the text records in step. The
// attribute number is narrowed to a byte for the record, so it must stay below 256.
void TRtfReader::SetAttribute(const TTargets& targets, int32_t attribute, int32_t value,
                              bool hyperlinkRule) {
    // Returns before the format is touched, so neither cf_ nor the records learn of a value the
    // Hyperlink style already gives.
    if (targets.Text && hyperlinkRule && HyperlinkRuleExplains(attribute, value)) return;
    // A value that is already set adds no record: \b\b leaves one change of bold in the text, not
    // two.
    if ((*targets.Char)[attribute] == value) return;
    (*targets.Char)[attribute] = value;
    if (targets.Text) AppendRecord(static_cast<uint8_t>(attribute), value);
}

// Gives back the break it was handed only in body text outside tables, and only if neither
// document flag forbids it; otherwise the break becomes a line break.
int32_t TRtfReader::PageBreakOrLine(uint8_t special) const {
    // a header, a footer or a text box has no page or column to break
    if (st_.CurPar->Format[paInTable] == 1 || doc_.Flag(flReadIntoNote) ||
        doc_.Flag(flReadNoBreaks) || story_ != skBody)
        return scLineBreak;
    return special;
}

// Offers the word to one handler after another until one returns true. Character and paragraph
// words work on whatever targets were passed; the handlers after them write to the text and the
// document, and so run for text targets only.
void TRtfReader::HandleControlWord(const TRtfToken& token, int32_t index, const TTargets& targets) {
    if (index < 0) {
        // Words the shared table does not hold (its indexes never change).
        if (targets.Text && token.LetterCount == 5 && token.Word() == "chpgn")
            ReadPageNumberSymbol();
        else if (token.LetterCount == 7 && token.Word() == "fldlock")
            fieldLocked_ = true;
        if (targets.Text && token.LetterCount == 6 &&
            (token.Word() == "rtlpar" || token.Word() == "ltrpar"))
            direction_.RightToLeft = token.Word() == "rtlpar";
        if (token.LetterCount >= 6 && token.Word().starts_with("shp")) ReadShapeBound(token);
        // A negative index must not go further: the handlers below compare it with the word
        // constants of the shared table.
        return;
    }
    if (HandleCharacterWord(token, index, targets)) return;
    if (HandleParagraphWord(token, index, targets)) return;
    // Styles and list levels take formatting only: the section words of a section style,
    // say, are not the document's.
    if (!targets.Text) return;
    if (HandleTextWord(index)) return;
    if (HandleDocumentWord(token, index)) return;
    if (HandleSectionWord(token, index)) return;
    if (HandleTableWord(token, index)) return;
    switch (index) {
    case rwU:
        if (targets.Text) ReadUnicodeChar(token);
        return;
    case rwFtnalt:
        flags_ |= sfEndnote;
        return;
    default:
        return;
    }
}

bool TRtfReader::HandleCharacterWord(const TRtfToken& token, int32_t index,
                                     const TTargets& targets) {
    const int32_t n = RtfGetControlParam(token);
    // A switch is on or off: \b2 is on, as it is for every reader and writer of a format
    // that holds no other value. A style's 129 is the opposite of its base's, settled once
    // the style sheet is read.
    const int32_t given = RtfGetControlParamOr1(token);
    // For example \b0 gives 0, while \b and \b2 give 1. \b129 gives 129 inside a style but 1 in
    // text or a list level, where there is no base style to oppose.
    const int32_t toggle = given == 0 ? 0 : given == 129 && style_ ? 129 : 1;
    switch (index) {
    case rwF:
        SetAttribute(targets, cfFont, FontIndexOf(n), true);
        // cfFont has just taken the first font's index if the number is unknown, which looks like
        // a real choice. This flag is what remembers that the font was not found.
        if (targets.Text) unknownFont_ = !FindFontNumber(n);
        return true;
    case rwFs:
        // Sizes are in half-points, so \fs24 is 12 points. A size outside the range is ignored and
        // the former one stays.
        if (n >= 2 && n <= 2000) SetAttribute(targets, cfSize, n, true);
        return true;
    case rwB:
        SetAttribute(targets, cfBold, toggle, true);
        return true;
    case rwI:
        SetAttribute(targets, cfItalic, toggle, true);
        return true;
    case rwStrike:
        SetAttribute(targets, cfStrike, toggle, true);
        return true;
    case rwStriked:
        SetAttribute(targets, cfDoubleStrike, n != 0 ? 1 : 0, true);
        return true;
    case rwUl:
        // The attribute holds an underline kind, not a switch, so a style's 129 is folded to 1
        // here.
        SetAttribute(targets, cfUnderline, toggle != 0 ? 1 : 0, true);
        return true;
    case rwUlc:
        SetAttribute(targets, cfUnderlineColor, ColorAt(n), true);
        return true;
    case rwCs:
        // Stored as the file's own number. The hyperlink rule is off because it reads this very
        // attribute to find the style.
        SetAttribute(targets, cfCharStyle, n, false);
        return true;
    case rwScaps:
        SetAttribute(targets, cfSmallCaps, toggle, true);
        return true;
    case rwCaps:
        SetAttribute(targets, cfAllCaps, toggle, true);
        return true;
    case rwShad:
        SetAttribute(targets, cfShadow, toggle, true);
        return true;
    case rwOutl:
        SetAttribute(targets, cfOutline, toggle, true);
        return true;
    case rwEmbo:
        SetAttribute(targets, cfEmboss, toggle, true);
        return true;
    case rwImpr:
        SetAttribute(targets, cfEngrave, toggle, true);
        return true;
    case rwCf:
        SetAttribute(targets, cfColor, ColorAt(n), true);
        return true;
    case rwHighlight:
        SetAttribute(targets, cfHighlight, ColorAt(n), false);
        return true;
    // Depends on the order of words: only a \chshdng or \chcfpat read before this one can hold the
    // highlight back.
    case rwChcbpat:
        // Character shading shows as highlight only when it is a plain background colour.
        if (charShading_ == 0 && charPatternColor_ == AUTOMATIC_COLOR)
            SetAttribute(targets, cfHighlight, ColorAt(n), false);
        return true;
    case rwChshdng:
        charShading_ = n;
        return true;
    case rwChcfpat:
        charPatternColor_ = ColorAt(n);
        return true;
    case rwSuper:
        SetAttribute(targets, cfVertPos, 1, true);
        return true;
    case rwSub:
        SetAttribute(targets, cfVertPos, 2, true);
        return true;
    case rwNosupersub:
        SetAttribute(targets, cfVertPos, 0, true);
        return true;
    case rwCharscalex:
        if (n >= 1 && n <= 600) SetAttribute(targets, cfScale, n, true);
        return true;
    case rwExpnd:
        // \expnd counts quarter-points and the attribute holds twips, as \expndtw gives them,
        // hence the factor 5: \expnd4 becomes 20. The product is taken in 64 bits and clamped, so
        // a huge parameter cannot overflow.
        SetAttribute(
            targets, cfSpacing,
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{n} * 5, -INT32_MAX, INT32_MAX)), true);
        return true;
    case rwExpndtw:
        SetAttribute(targets, cfSpacing, n, true);
        return true;
    case rwUp:
        SetAttribute(targets, cfPosition, n / 2, true);
        return true;
    case rwDn:
        SetAttribute(targets, cfPosition, -(n / 2), true);
        return true;
    case rwKerning:
        SetAttribute(targets, cfKerning, n, true);
        return true;
    case rwLang:
        SetAttribute(targets, cfLanguage, TDocLoadState::NormalizeLanguage(n), false);
        return true;
    case rwPlain:
        if (targets.Text) unknownFont_ = false;
        // Relies on the order of the attribute constants: whatever lies from cfFont up to but not
        // including cfLanguage is reset. The hyperlink rule is off so that no reset is held back.
        // The language is set apart because its default comes from the document, not from
        // DefaultCharFormat.
        for (int a = cfFont; a < cfLanguage; ++a)
            SetAttribute(targets, a, DefaultCharFormat[a], false);
        (*targets.Char)[cfLanguage] = doc_.Settings.RtfDefaultLanguage;
        // Appended even when the language did not change, as this path does not go through
        // SetAttribute.
        if (targets.Text) AppendRecord(cfLanguage, doc_.Settings.RtfDefaultLanguage);
        return true;
    // Only a written zero, \deleted0, ends the skipping. The test for a parameter keeps a bare
    // \deleted from being taken for that.
    case rwDeleted:
        // Deleted revisions are dropped: text up to the end of the group is skipped.
        flags_ = static_cast<uint16_t>(RtfHasControlParam(token) && n == 0 ? flags_ & ~sfSkipText
                                                                           : flags_ | sfSkipText);
        return true;
    default:
        break;
    }
    for (const TUnderlineWord& u : UnderlineWords)
        if (u.Word == index) {
            SetAttribute(targets, cfUnderline, u.Kind, true);
            return true;
        }
    // Not a character word; HandleControlWord then offers it to HandleParagraphWord.
    return false;
}

// Writes straight into the target's paragraph format. Unlike character attributes, these changes
// add no records to the text.
bool TRtfReader::HandleParagraphWord(const TRtfToken& token, int32_t index,
                                     const TTargets& targets) {
    TParFormat& p = *targets.Par;
    const int32_t n = RtfGetControlParam(token);
    const int32_t toggle = RtfGetControlParamOr1(token) != 0 ? 1 : 0; // on or off
    // Positions are clamped first, and the stop to delete is looked up by the clamped place:
    // \tx-100 and \tx-50 both land on 0, and the later one remains. The upper limit keeps
    // kNoTabPosition itself from being used as a real place.
    auto addTab = [&](int32_t position, int32_t alignment) {
        // One stop at a place: a later one there replaces the earlier, as no other format
        // holds two.
        const int32_t packed =
            PackTabStop(std::clamp(position, 0, kNoTabPosition - 1), alignment, tabLeader_);
        st_.ReaderTabs.DeleteTabAt(TabPosition(packed));
        st_.ReaderTabs.AddTab(packed);
    };
    switch (index) {
    case rwFi:
        p[paFirstIndent] = n;
        return true;
    case rwLi:
        p[paLeftIndent] = n;
        return true;
    case rwSl:
        // Both \sl0 and \sl1000 are taken as 240 twips, single spacing.
        p[paLineSpacing] = n == 0 || n == 1000 ? 240 : n;
        // A new \sl drops the multiple, so \slmult takes effect only when it follows \sl.
        p[paLineSpacingMultiple] = 0;
        return true;
    // Negative spacing is an exact height and is never a multiple: \sl-240\slmult1 stores 0, while
    // \sl360\slmult1 stores 1, that is one and a half lines.
    case rwSlmult:
        p[paLineSpacingMultiple] =
            p[paLineSpacing] != UNDEFINED_VALUE && p[paLineSpacing] < 0 ? 0 : toggle;
        return true;
    case rwRi:
        p[paRightIndent] = n;
        return true;
    case rwQl:
    case rwQc:
    case rwQr:
    case rwQj:
        p[paAlignment] = index == rwQl ? 0 : index == rwQc ? 1 : index == rwQr ? 2 : 3;
        // Recorded for text only, next to the paragraph direction; \pard clears both.
        if (targets.Text) direction_.Aligned = true;
        return true;
    case rwKeepn:
    case rwKeepnoff:
        p[paKeepWithNext] = index == rwKeepn ? 1 : 0;
        return true;
    case rwKeep:
    case rwKeepoff:
        p[paKeepTogether] = index == rwKeep ? 1 : 0;
        return true;
    case rwPagebb:
    case rwPagebboff:
        p[paPageBreakBefore] = index == rwPagebb ? 1 : 0;
        return true;
    case rwWidctlpar:
    case rwNowidctlpar:
        p[paWidowControl] = index == rwWidctlpar ? 1 : 0;
        return true;
    case rwHyphpar:
        // The attribute has the opposite sense of the word: \hyphpar0 stores 1.
        p[paNoHyphenation] = toggle ? 0 : 1;
        return true;
    case rwSb:
        p[paSpaceBefore] = n;
        return true;
    case rwSa:
        p[paSpaceAfter] = n;
        return true;
    case rwSbauto:
    case rwSaauto: {
        // The value -20 marks automatic spacing. Switching it off clears only that mark, so after
        // \sb120 a \sbauto0 leaves the 120 alone.
        int32_t& word = p[index == rwSbauto ? paSpaceBefore : paSpaceAfter];
        if (n == 1)
            word = -20;
        else if (word == -20)
            word = 0;
        return true;
    }
    case rwContextualspace:
        p[paContextualSpacing] = toggle;
        return true;
    case rwS:
        // Inside the style sheet the file's number is kept as it is; in the text it is turned into
        // an index into the document's styles.
        p[paStyle] = (flags_ & sfStyleSheet) ? n : st_.StyleIndexOfId(*doc_.Styles, n);
        return true;
    case rwOutlinelevel:
        p[paOutlineLevel] = n >= 0 && n <= 9 ? n : 9;
        return true;
    case rwLs:
        if (flags_ & sfListOverride) {
            // Here \ls names the override being read, not a paragraph's list. Numbers below 1
            // become 1.
            override_.Number = std::max(1, n);
        } else if (flags_ & sfStyleSheet) {
            // Kept as the file's number, not as a handle as in the branch for text.
            p[paList] = n;
        } else {
            // Stays 0, no list, if no list claims the number.
            p[paList] = 0;
            // Searched from the back, so if two lists claim the same number the one added last
            // wins.
            for (auto it = doc_.Lists.rbegin(); it != doc_.Lists.rend(); ++it) {
                const auto& numbers = (*it)->SourceNumbers;
                if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) {
                    p[paList] = static_cast<int32_t>((*it)->Handle());
                    break;
                }
            }
        }
        return true;
    case rwIlvl:
        // Nine levels, counted from 0; \ilvl12 becomes 8.
        p[paListLevel] = std::clamp(n, 0, 8);
        return true;
    case rwIntbl:
        // When tables are read as text the word is still consumed but leaves no mark, so the
        // paragraph is an ordinary one.
        if (!doc_.Flag(flTablesAsText)) {
            p[paInTable] = 1;
            doc_.SetFlag(flReadTables, true);
        }
        return true;
    case rwPard:
        st_.ReaderTabs.Clear();
        if (targets.Text) direction_ = {};
        // Overwrites the whole format, so the document's widow setting has to be put back after
        // it, not before.
        p = DefaultParFormat;
        p[paWidowControl] = doc_.Settings.DefaultWidowControl;
        return true;
    // Alignment and leader words only store what they say; the next \tx or \tb uses it up.
    case rwTqc:
        tabAlign_ = 1;
        return true;
    case rwTqr:
        tabAlign_ = 2;
        return true;
    case rwTqdec:
        tabAlign_ = 3;
        return true;
    case rwJclisttab:
        // A marker for the list label's stop. \tx tests for it, and it is never passed on as an
        // alignment.
        tabAlign_ = 6;
        return true;
    case rwTldot:
        tabLeader_ = 1;
        return true;
    case rwTlhyph:
        tabLeader_ = 2;
        return true;
    case rwTlul:
        tabLeader_ = 3;
        return true;
    case rwTx:
        // A stop after \jclisttab is the list's own label stop, not the paragraph's; within a
        // list level it is that level's stop, kept as a plain left stop.
        if (tabAlign_ != 6)
            addTab(n, tabAlign_);
        else if (level_ && targets.Par == &level_->ParFormat)
            addTab(n, taLeft);
        // Both apply to one stop only: in \tqr\tx1440\tx2880 the first stop gets alignment 2 and
        // the second gets 0.
        tabAlign_ = tabLeader_ = 0;
        return true;
    case rwTb:
        // The alignment is fixed at 4 whatever alignment word came before; a pending leader is
        // still packed in.
        addTab(n, 4);
        tabAlign_ = tabLeader_ = 0;
        return true;
    default:
        return false;
    }
}

// Each case but \par picks either a special character or a Unicode unit, and the code after the
// switch writes it. That way the test for skipped text stands in one place.
bool TRtfReader::HandleTextWord(int32_t index) {
    uint8_t special = 0;
    char16_t unit = 0;
    switch (index) {
    case rwPar:
        // Returns before the test for skipped text, so a paragraph mark reaches EndParagraph even
        // while text is being skipped.
        EndParagraph(ccSpecialChar, scParagraphMark);
        return true;
    case rwTab:
        special = scTab;
        break;
    case rwLine:
        special = scLineBreak;
        break;
    case rwPage:
        special = static_cast<uint8_t>(PageBreakOrLine(scPageBreak));
        break;
    case rwColumn:
        special = static_cast<uint8_t>(PageBreakOrLine(scColumnBreak));
        break;
    case rwEmdash:
        special = scEmDash;
        break;
    case rwEndash:
        special = scEnDash;
        break;
    case rwChftn:
        special = scNoteNumber;
        break;
    // These words name characters, not bytes: in a font of another code page (a Chinese
    // one, where 0x93 is a lead byte) they are still the quotes and the bullet.
    case rwLquote:
        unit = u'\u2018';
        break;
    case rwRquote:
        unit = u'\u2019';
        break;
    case rwLdblquote:
        unit = u'\u201C';
        break;
    case rwRdblquote:
        unit = u'\u201D';
        break;
    case rwBullet:
        unit = u'\u2022';
        break;
    default:
        return false;
    }
    // The word is still reported as handled, so that no later handler is offered it.
    if (SkippingText()) return true;
    if (special) {
        AppendSpecial(special);
        return true;
    }
    // the font's own byte where its (single-byte) page has one
    const uint32_t page = CurrentCodePage();
    // Starts as true so that a double-byte page, for which no conversion is tried, goes on to the
    // Unicode branch.
    bool lossy = true;
    const std::string byte = IsDoubleByteCodePage(page)
                                 ? std::string()
                                 : WideToAnsi(page, std::u16string_view(&unit, 1), &lossy);
    // With code page 1252, for example, \rquote becomes the single byte 0x92 and is added like
    // ordinary text. If the page lacks the character, it is written as Unicode.
    if (!lossy && byte.size() == 1)
        AppendText(reinterpret_cast<const uint8_t*>(byte.data()), 1);
    else
        AppendUnicodeChar(unit);
    return true;
}

// These words change the document's settings or the reader's state. Most store the number as
// given; the ones that clamp or translate it do so to keep the setting within its range.
bool TRtfReader::HandleDocumentWord(const TRtfToken& token, int32_t index) {
    const int32_t n = RtfGetControlParam(token);
    const int32_t toggle = RtfGetControlParamOr1(token);
    TDocSettings& settings = doc_.Settings;
    switch (index) {
    case rwDeflang:
        settings.RtfDefaultLanguage = TDocLoadState::NormalizeLanguage(n);
        // The running format follows at once, so text after \deflang has the new language even
        // without a \plain. The record is added whether or not the value changed.
        cf_[cfLanguage] = settings.RtfDefaultLanguage;
        AppendRecord(cfLanguage, cf_[cfLanguage]);
        return true;
    case rwDeflangcoding:
        settings.DefaultLanguage = n;
        return true;
    case rwDeftab:
        // A missing or senseless distance falls back to 720 twips, half an inch.
        doc_.DefaultTab = n < 1 ? 720 : n;
        return true;
    case rwWidowctrl:
        settings.DefaultWidowControl = 1;
        // A first paragraph that already exists was made before this word was read, so it is
        // changed here. Later ones get the setting through \pard.
        if (!doc_.Paragraphs.empty()) doc_.Paragraphs.front()->Format[paWidowControl] = 1;
        return true;
    case rwHyphauto:
        doc_.Hyphenation.Automatic = toggle ? 1 : 0;
        return true;
    case rwHyphcaps:
        doc_.Hyphenation.Capitals = toggle ? 1 : 0;
        return true;
    case rwHyphconsec:
        doc_.Hyphenation.ConsecutiveLimit = n;
        return true;
    case rwHyphhotz:
        doc_.Hyphenation.Zone = n;
        return true;
    case rwViewscale:
        doc_.Zoom = std::clamp(n, 10, 500);
        return true;
    case rwViewzk:
        // The modes are numbered differently here: 0 stays 0, 1 becomes 3, 2 becomes 1 and 3
        // becomes 2. Other values leave the mode as it was.
        if (n >= 0 && n <= 3)
            doc_.ZoomMode = static_cast<uint8_t>(n == 0 ? 0 : n == 1 ? 3 : n == 2 ? 1 : 2);
        return true;
    case rwMac:
        flags_ |= sfMac;
        return true;
    case rwUc:
        ucSkip_ = std::max(0, n);
        return true;
    case rwDskparnr:
        st_.CaretPar = n;
        return true;
    case rwDskcharnr:
        st_.CaretOffset = n;
        return true;
    case rwTblseltype:
        settings.TableSelectionType = n;
        return true;
    case rwDavevuvode:
        settings.DavevuVode = 1;
        return true;
    case rwWrttarg:
        settings.WritingTarget = n;
        return true;
    case rwWrttargtype:
        settings.WritingTargetUnit = n;
        return true;
    case rwWrttargrelto:
        settings.WritingTargetBase = n;
        return true;
    default:
        return false;
    }
}

} // namespace vel
