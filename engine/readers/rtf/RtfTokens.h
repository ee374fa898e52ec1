#pragma once
// RTF control words and tokens, shared by the RTF reader and writer.
//
// Both name a control word by its index in one table of 461 lower-case words (the enum below
// gives each index a name). The table is sorted by byte value with one exception kept for its
// index: the program's own word "davevuvode" stands at 80, between "clcfpat" and "clpadb".
// Indexes are what reader and writer share, so they never change.
//
// A control word is read as a token: its letters, an optional "-" and digits (the
// parameter), and one trailing space. Lookups ignore case; the parameter never takes part.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vel {

inline constexpr int32_t RTF_WORD_COUNT = 461;
// Words are at most this long; a longer run of letters names no word of the table.
inline constexpr int32_t RTF_MAX_WORD_LETTERS = 32;

// clang-format off
enum TRtfWord : int32_t {
    rwAenddoc = 0, rwAendnotes, rwAftncn, rwAftnnalc, rwAftnnar, rwAftnnauc, rwAftnnchi,
    rwAftnnrlc, rwAftnnruc, rwAftnrestart, rwAftnrstcont, rwAftnsep, rwAftnsepc, rwAftnstart,
    rwAlntblind, rwAlt, rwAnnotation, rwAtnauthor, rwAtnicn, rwAtnid, rwAtnref, rwAtntime,
    rwAtrfend, rwAtrfstart, rwAuthor, rwAutosavedorigfmt, rwAutosavedorigname, rwB, rwBkmkend,
    rwBkmkstart, rwBlue, rwBrdrcf, rwBrdrdash, rwBrdrdashd, rwBrdrdashdd, rwBrdrdashdotstr,
    rwBrdrdashsm, rwBrdrdb, rwBrdrdot, rwBrdremboss, rwBrdrengrave, rwBrdrhair, rwBrdrinset,
    rwBrdrnone, rwBrdroutset, rwBrdrs, rwBrdrth, rwBrdrthtnlg, rwBrdrthtnmg, rwBrdrthtnsg,
    rwBrdrtnthlg, rwBrdrtnthmg, rwBrdrtnthsg, rwBrdrtnthtnlg, rwBrdrtnthtnmg, rwBrdrtnthtnsg,
    rwBrdrtriple, rwBrdrw, rwBrdrwavy, rwBrdrwavydb, rwBullet, rwBuptim, rwBxe, rwCaps, rwCell,
    rwCellx, rwCf, rwCharscalex, rwChcbpat, rwChcfpat, rwChftn, rwChftnsep, rwChftnsepc, rwChshdng,
    rwClbrdrb, rwClbrdrl, rwClbrdrr, rwClbrdrt, rwClcbpat, rwClcfpat, rwDavevuvode, rwClpadb,
    rwClpadfb, rwClpadfl, rwClpadfr, rwClpadft, rwClpadl, rwClpadr, rwClpadt, rwClrltvwdth,
    rwClshdng, rwClvertalb, rwClvertalc, rwClvertalt, rwClvmgf, rwClvmrg, rwColno, rwColortbl,
    rwCols, rwColsr, rwColsx, rwColumn, rwColw, rwComment, rwCompany, rwContextualspace, rwCpg,
    rwCreatim, rwCs, rwCtrl, rwDatafield, rwDeflang, rwDeflangcoding, rwDeftab, rwDeleted, rwDn,
    rwDo, rwDoccomm, rwDptxbxtext, rwDs, rwDskcharnr, rwDskparnr, rwDy, rwEmbo, rwEmdash,
    rwEmfblip, rwEndash, rwEndnhere, rwExpnd, rwExpndtw, rwF, rwFacingp, rwFalt, rwFcharset,
    rwFdecor, rwFet, rwFi, rwField, rwFile, rwFiletbl, rwFldinst, rwFldrslt, rwFmodern, rwFn,
    rwFnetwork, rwFnil, rwFontemb, rwFontfile, rwFonttbl, rwFooter, rwFooterf, rwFooterl,
    rwFooterr, rwFootery, rwFootnote, rwFprq, rwFroman, rwFs, rwFscript, rwFswiss, rwFtnalt,
    rwFtnbj, rwFtncn, rwFtnnalc, rwFtnnar, rwFtnnauc, rwFtnnchi, rwFtnnrlc, rwFtnnruc,
    rwFtnrestart, rwFtnrstcont, rwFtnrstpg, rwFtnsep, rwFtnsepc, rwFtnstart, rwFtntj, rwGenerator,
    rwGreen, rwHeader, rwHeaderf, rwHeaderl, rwHeaderr, rwHeadery, rwHighlight, rwHr, rwHtmautsp,
    rwHyphauto, rwHyphcaps, rwHyphconsec, rwHyphhotz, rwHyphpar, rwI, rwIlvl, rwImpr, rwInfo,
    rwIntbl, rwIxe, rwJclisttab, rwJpegblip, rwJpegdata, rwKeep, rwKeepn, rwKeepnoff, rwKeepoff,
    rwKerning, rwKeycode, rwKeywords, rwLandscape, rwLang, rwLdblquote, rwLevelfollow, rwLeveljc,
    rwLevellegal, rwLevelnfc, rwLevelnorestart, rwLevelnumbers, rwLevelpicture, rwLevelstartat,
    rwLeveltext, rwLfolevel, rwLi, rwLine, rwLinebetcol, rwList, rwListhybrid, rwListid,
    rwListlevel, rwListoverride, rwListoverridecount, rwListoverridestartat, rwListoverridetable,
    rwListpicture, rwListsimple, rwListtable, rwListtext, rwLndscpsxn, rwLquote, rwLs, rwMac,
    rwMargb, rwMargbsxn, rwMargl, rwMarglsxn, rwMargmirror, rwMargr, rwMargrsxn, rwMargt,
    rwMargtsxn, rwMin, rwMo, rwNextfile, rwNofpages, rwNonshppict, rwNosupersub, rwNowidctlpar,
    rwObjalias, rwObjautlink, rwObjclass, rwObjdata, rwObject, rwObjemb, rwObjh, rwObjhtml,
    rwObjlink, rwObjname, rwObjocx, rwObjsect, rwObjtime, rwObjw, rwOperator, rwOutl,
    rwOutlinelevel, rwPage, rwPagebb, rwPagebboff, rwPaperh, rwPaperw, rwPar, rwPard, rwPghsxn,
    rwPgncont, rwPgndec, rwPgnlcltr, rwPgnlcrm, rwPgnrestart, rwPgnstarts, rwPgnucltr, rwPgnucrm,
    rwPgwsxn, rwPich, rwPichgoal, rwPicprop, rwPicscalex, rwPicscaley, rwPict, rwPicw, rwPicwgoal,
    rwPlain, rwPn, rwPnf, rwPngblip, rwPnhang, rwPnindent, rwPnlvl, rwPnlvlblt, rwPnprev,
    rwPnseclvl, rwPnstart, rwPntext, rwPntxta, rwPntxtb, rwPrintim, rwPrivate1, rwQc, rwQj, rwQl,
    rwQr, rwRdblquote, rwRed, rwResult, rwRevtbl, rwRevtim, rwRi, rwRow, rwRquote, rwRxe, rwS,
    rwSa, rwSaauto, rwSaftnnalc, rwSaftnnar, rwSaftnnauc, rwSaftnnchi, rwSaftnnrlc, rwSaftnnruc,
    rwSaftnrestart, rwSaftnrstcont, rwSaftnstart, rwSb, rwSbasedon, rwSbauto, rwSbkcol, rwSbkeven,
    rwSbknone, rwSbkodd, rwSbkpage, rwScaps, rwSec, rwSect, rwSectd, rwSectfullsaved, rwSftnbj,
    rwSftnnalc, rwSftnnar, rwSftnnauc, rwSftnnchi, rwSftnnrlc, rwSftnnruc, rwSftnrestart,
    rwSftnrstcont, rwSftnrstpg, rwSftnstart, rwSftntj, rwShad, rwShift, rwShpinst, rwShppict, rwSl,
    rwSlmult, rwSn, rwSnext, rwSp, rwStloverrides, rwStrike, rwStriked, rwStylesheet, rwSub,
    rwSubject, rwSuper, rwSv, rwTab, rwTb, rwTblseltype, rwTc, rwTemplate, rwTitle, rwTitlepg,
    rwTldot, rwTlhyph, rwTlul, rwTqc, rwTqdec, rwTqr, rwTrbrdrb, rwTrbrdrh, rwTrbrdrl, rwTrbrdrr,
    rwTrbrdrt, rwTrbrdrv, rwTrcbpat, rwTrcfpat, rwTrftswidth, rwTrgaph, rwTrhdr, rwTrkeep,
    rwTrleft, rwTrowd, rwTrpaddb, rwTrpaddfb, rwTrpaddfl, rwTrpaddfr, rwTrpaddft, rwTrpaddl,
    rwTrpaddr, rwTrpaddt, rwTrqc, rwTrql, rwTrqr, rwTrrh, rwTrshdng, rwTrwwidth, rwTx, rwTxe, rwU,
    rwUc, rwUd, rwUl, rwUlc, rwUld, rwUldash, rwUldashd, rwUldashdd, rwUldb, rwUlhwave, rwUlldash,
    rwUlnone, rwUlth, rwUlthd, rwUlthdash, rwUlthdashd, rwUlthdashdd, rwUlthldash, rwUluldbwave,
    rwUlw, rwUlwave, rwUp, rwUpr, rwUseltbaln, rwVersion, rwViewscale, rwViewzk, rwWidctlpar,
    rwWidowctrl, rwWmetafile, rwWrttarg, rwWrttargrelto, rwWrttargtype, rwXe, rwYr, rwYxe,
    rwZoomtofitpage,
};
// clang-format on

extern const char* const RtfControlWords[RTF_WORD_COUNT];

// A split control word. Letters are stored in lower case (as many as fit); the parameter
// saturates at +-2147483647 however many digits follow, so it never wraps and never
// becomes the "not set" value 0x80000000 of format words.
struct TRtfToken {
    char Letters[RTF_MAX_WORD_LETTERS] = {};
    int32_t LetterCount = 0; // all letters read, also those beyond the array
    int32_t Length = 0;      // letters, sign, digits and the trailing space
    int32_t Value = 0;
    bool Negative = false;
    bool HasDigits = false;
    bool HasSpace = false;

    std::string_view Word() const {
        return {Letters,
                static_cast<size_t>(LetterCount < RTF_MAX_WORD_LETTERS ? LetterCount
                                                                       : RTF_MAX_WORD_LETTERS)};
    }
};

constexpr bool RtfIsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr char RtfLower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

// Character classes: 0 bytes 0..31, 1 ordinary (32..127 but "\", "{", "}"), 2 those three,
// 3 bytes 128..255.
constexpr uint8_t RtfCharClass(uint8_t c) {
    if (c < 32) return 0;
    if (c == '\\' || c == '{' || c == '}') return 2;
    return c < 128 ? 1 : 3;
}

// Reads a control word from a byte source positioned just after the backslash. The source
// offers Peek() (the next byte, or -1 at the end) and Skip() (moves one byte on); letters are
// read however many there are, and so are digits, so a token never needs to fit a buffer.
template <class TSource> void RtfScanControlWord(TSource& source, TRtfToken& token) {
    token = TRtfToken{};
    int c = source.Peek();
    while (RtfIsLetter(c)) {
        if (token.LetterCount < RTF_MAX_WORD_LETTERS)
            token.Letters[token.LetterCount] = RtfLower(c);
        ++token.LetterCount;
        source.Skip();
        c = source.Peek();
    }
    token.Length = token.LetterCount;
    if (c == ' ') {
        token.HasSpace = true;
        ++token.Length;
        source.Skip();
        return;
    }
    if (c == '-') {
        token.Negative = true;
        ++token.Length;
        source.Skip();
        c = source.Peek();
    }
    int64_t value = 0;
    while (c >= '0' && c <= '9') {
        token.HasDigits = true;
        if (value < INT32_MAX) value = value * 10 + (c - '0');
        ++token.Length;
        source.Skip();
        c = source.Peek();
    }
    if (value > INT32_MAX) value = INT32_MAX;
    token.Value = static_cast<int32_t>(token.Negative ? -value : value);
    if (c == ' ') {
        token.HasSpace = true;
        ++token.Length;
        source.Skip();
    }
}

// "{\*" at the start of the bytes.
bool RtfIsIgnorableDestination(std::span<const uint8_t> bytes);
// The letter (in lower case) when the bytes start with a backslash and a letter, else 0.
char RtfIsControlWord(std::span<const uint8_t> bytes);
// Splits the control word that starts just after a backslash at the start of the bytes.
void RtfSplitControlWord(std::span<const uint8_t> bytes, TRtfToken& token);
// A sign or digits follow the letters.
inline bool RtfHasControlParam(const TRtfToken& token) {
    return token.Length > token.LetterCount + (token.HasSpace ? 1 : 0);
}
// The parameter; 0 without digits.
inline int32_t RtfGetControlParam(const TRtfToken& token) {
    return token.Value;
}
// The parameter, or 1 for a word without one (a bare toggle word means on).
inline int32_t RtfGetControlParamOr1(const TRtfToken& token) {
    return RtfHasControlParam(token) ? token.Value : 1;
}
// The table index of the token's word, or -1.
int32_t RtfFindControlWord(const TRtfToken& token);
int32_t RtfFindControlWord(std::string_view word);

// The byte of a hex escape (backslash, apostrophe, two hexadecimal digits) at the start of
// the bytes, or -1 when they hold none.
int RtfHexEscapeValue(std::span<const uint8_t> bytes);
// Decodes consecutive hex escapes in place from the start of the bytes into single bytes,
// within a byte count that is a multiple of 4; stops at the first four bytes that are not an
// escape and returns the byte count not consumed.
int32_t RtfDecodeHexEscapes(uint8_t* bytes, int32_t count);
// Pairs of hexadecimal digits (either case) into bytes, high digit first, until a byte that
// is no hexadecimal digit or until the maximum; moves the cursor on and returns the count.
size_t RtfDecodeHexPairs(std::string_view text, size_t& cursor, uint8_t* out, size_t maximum);
// Two lower-case hexadecimal digits per byte.
void RtfEncodeHexPairs(std::span<const uint8_t> bytes, std::string& out);
// Backslash, apostrophe and two lower-case hexadecimal digits per byte.
void RtfEncodeHexEscapes(std::span<const uint8_t> bytes, std::string& out);

// The count of leading bytes of class 1 (ordinary) or of class 3 (128..255); at least one
// byte is looked at.
int32_t RtfPlainRunLength(std::span<const uint8_t> bytes);
int32_t RtfHighRunLength(std::span<const uint8_t> bytes);

} // namespace vel
