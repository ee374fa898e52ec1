/*
 * Finds RTF control words in a fixed table and converts between raw bytes and their hexadecimal
 * spellings. A word's bytes go through the scanner template of the header into a token, and the
 * token's letters are then looked up through an index built from the table on first use. That
 * index narrows a search to the words sharing two first letters, and its ranges depend on the
 * table's order. The remaining functions test or measure the start of a byte span, or decode and
 * encode hex text; they keep no state between calls.
 */
#include "engine/readers/rtf/RtfTokens.h"

#include "core/NumberFormat.h"
#include "platform/text/Hex.h"

#include <array>
#include <cstring>

namespace vel {

// clang-format off
const char* const RtfControlWords[RTF_WORD_COUNT] = {
    "aenddoc", "aendnotes", "aftncn", "aftnnalc", "aftnnar", "aftnnauc", "aftnnchi", "aftnnrlc",
    "aftnnruc", "aftnrestart", "aftnrstcont", "aftnsep", "aftnsepc", "aftnstart", "alntblind",
    "alt", "annotation", "atnauthor", "atnicn", "atnid", "atnref", "atntime", "atrfend",
    "atrfstart", "author", "autosavedorigfmt", "autosavedorigname", "b", "bkmkend", "bkmkstart",
    "blue", "brdrcf", "brdrdash", "brdrdashd", "brdrdashdd", "brdrdashdotstr", "brdrdashsm",
    "brdrdb", "brdrdot", "brdremboss", "brdrengrave", "brdrhair", "brdrinset", "brdrnone",
    "brdroutset", "brdrs", "brdrth", "brdrthtnlg", "brdrthtnmg", "brdrthtnsg", "brdrtnthlg",
    "brdrtnthmg", "brdrtnthsg", "brdrtnthtnlg", "brdrtnthtnmg", "brdrtnthtnsg", "brdrtriple",
    "brdrw", "brdrwavy", "brdrwavydb", "bullet", "buptim", "bxe", "caps", "cell", "cellx", "cf",
    "charscalex", "chcbpat", "chcfpat", "chftn", "chftnsep", "chftnsepc", "chshdng", "clbrdrb",
    "clbrdrl", "clbrdrr", "clbrdrt", "clcbpat", "clcfpat", "davevuvode", "clpadb", "clpadfb",
    "clpadfl", "clpadfr", "clpadft", "clpadl", "clpadr", "clpadt", "clrltvwdth", "clshdng",
    "clvertalb", "clvertalc", "clvertalt", "clvmgf", "clvmrg", "colno", "colortbl", "cols",
    "colsr", "colsx", "column", "colw", "comment", "company", "contextualspace", "cpg", "creatim",
    "cs", "ctrl", "datafield", "deflang", "deflangcoding", "deftab", "deleted", "dn", "do",
    "doccomm", "dptxbxtext", "ds", "dskcharnr", "dskparnr", "dy", "embo", "emdash", "emfblip",
    "endash", "endnhere", "expnd", "expndtw", "f", "facingp", "falt", "fcharset", "fdecor", "fet",
    "fi", "field", "file", "filetbl", "fldinst", "fldrslt", "fmodern", "fn", "fnetwork", "fnil",
    "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr", "footery",
    "footnote", "fprq", "froman", "fs", "fscript", "fswiss", "ftnalt", "ftnbj", "ftncn", "ftnnalc",
    "ftnnar", "ftnnauc", "ftnnchi", "ftnnrlc", "ftnnruc", "ftnrestart", "ftnrstcont", "ftnrstpg",
    "ftnsep", "ftnsepc", "ftnstart", "ftntj", "generator", "green", "header", "headerf", "headerl",
    "headerr", "headery", "highlight", "hr", "htmautsp", "hyphauto", "hyphcaps", "hyphconsec",
    "hyphhotz", "hyphpar", "i", "ilvl", "impr", "info", "intbl", "ixe", "jclisttab", "jpegblip",
    "jpegdata", "keep", "keepn", "keepnoff", "keepoff", "kerning", "keycode", "keywords",
    "landscape", "lang", "ldblquote", "levelfollow", "leveljc", "levellegal", "levelnfc",
    "levelnorestart", "levelnumbers", "levelpicture", "levelstartat", "leveltext", "lfolevel",
    "li", "line", "linebetcol", "list", "listhybrid", "listid", "listlevel", "listoverride",
    "listoverridecount", "listoverridestartat", "listoverridetable", "listpicture", "listsimple",
    "listtable", "listtext", "lndscpsxn", "lquote", "ls", "mac", "margb", "margbsxn", "margl",
    "marglsxn", "margmirror", "margr", "margrsxn", "margt", "margtsxn", "min", "mo", "nextfile",
    "nofpages", "nonshppict", "nosupersub", "nowidctlpar", "objalias", "objautlink", "objclass",
    "objdata", "object", "objemb", "objh", "objhtml", "objlink", "objname", "objocx", "objsect",
    "objtime", "objw", "operator", "outl", "outlinelevel", "page", "pagebb", "pagebboff", "paperh",
    "paperw", "par", "pard", "pghsxn", "pgncont", "pgndec", "pgnlcltr", "pgnlcrm", "pgnrestart",
    "pgnstarts", "pgnucltr", "pgnucrm", "pgwsxn", "pich", "pichgoal", "picprop", "picscalex",
    "picscaley", "pict", "picw", "picwgoal", "plain", "pn", "pnf", "pngblip", "pnhang", "pnindent",
    "pnlvl", "pnlvlblt", "pnprev", "pnseclvl", "pnstart", "pntext", "pntxta", "pntxtb", "printim",
    "private1", "qc", "qj", "ql", "qr", "rdblquote", "red", "result", "revtbl", "revtim", "ri",
    "row", "rquote", "rxe", "s", "sa", "saauto", "saftnnalc", "saftnnar", "saftnnauc", "saftnnchi",
    "saftnnrlc", "saftnnruc", "saftnrestart", "saftnrstcont", "saftnstart", "sb", "sbasedon",
    "sbauto", "sbkcol", "sbkeven", "sbknone", "sbkodd", "sbkpage", "scaps", "sec", "sect", "sectd",
    "sectfullsaved", "sftnbj", "sftnnalc", "sftnnar", "sftnnauc", "sftnnchi", "sftnnrlc",
    "sftnnruc", "sftnrestart", "sftnrstcont", "sftnrstpg", "sftnstart", "sftntj", "shad", "shift",
    "shpinst", "shppict", "sl", "slmult", "sn", "snext", "sp", "stloverrides", "strike", "striked",
    "stylesheet", "sub", "subject", "super", "sv", "tab", "tb", "tblseltype", "tc", "template",
    "title", "titlepg", "tldot", "tlhyph", "tlul", "tqc", "tqdec", "tqr", "trbrdrb", "trbrdrh",
    "trbrdrl", "trbrdrr", "trbrdrt", "trbrdrv", "trcbpat", "trcfpat", "trftswidth", "trgaph",
    "trhdr", "trkeep", "trleft", "trowd", "trpaddb", "trpaddfb", "trpaddfl", "trpaddfr",
    "trpaddft", "trpaddl", "trpaddr", "trpaddt", "trqc", "trql", "trqr", "trrh", "trshdng",
    "trwwidth", "tx", "txe", "u", "uc", "ud", "ul", "ulc", "uld", "uldash", "uldashd", "uldashdd",
    "uldb", "ulhwave", "ulldash", "ulnone", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
    "ulthldash", "ululdbwave", "ulw", "ulwave", "up", "upr", "useltbaln", "version", "viewscale",
    "viewzk", "widctlpar", "widowctrl", "wmetafile", "wrttarg", "wrttargrelto", "wrttargtype",
    "xe", "yr", "yxe", "zoomtofitpage",
};
// clang-format on

namespace {

// The lookup index: one slot per one-letter word, one cell per pair of first letters with
// the two-letter word of exactly those letters and the first and last index of the longer
// words that begin with them. Built once from the table, so the two cannot disagree.
struct TTagStrs {
    // Covers one pair of first letters; -1 in a field means that the table has no such word.
    struct TCell {
        int32_t Exact = -1;
        int32_t First = -1;
        int32_t Last = -1;
    };
    std::array<int32_t, 26> Single;
    std::array<std::array<TCell, 26>, 26> Pairs;
    // Kept so that a candidate of the wrong length is dismissed before its bytes are compared.
    // "clpad" therefore does not match "clpadb", and the comparison never runs past the end of a
    // table word.
    std::array<uint8_t, RTF_WORD_COUNT> Lengths{};

    TTagStrs() {
        Single.fill(-1);
        for (int32_t i = 0; i < RTF_WORD_COUNT; ++i) {
            const char* w = RtfControlWords[i];
            const size_t n = std::strlen(w);
            Lengths[i] = static_cast<uint8_t>(n);
            // A one-letter word has only its terminator at w[1], so it must leave the loop before
            // the pair index is computed from that byte.
            if (n == 1) {
                Single[w[0] - 'a'] = i;
                continue;
            }
            // Both subscripts need a letter from a to z, so a table word of two or more characters
            // has to begin with two lower-case letters; a digit may only come later, as in
            // "private1".
            TCell& cell = Pairs[w[0] - 'a'][w[1] - 'a'];
            if (n == 2) {
                cell.Exact = i;
            } else {
                // Last moves on with each word while First stays at the earliest, so the cell
                // spans everything between them. For "cl" that is 74 to 95, with davevuvode at 80
                // inside; for "da" it is 80 to 110, because datafield stands at 110.
                cell.Last = i;
                if (cell.First == -1) cell.First = i;
            }
        }
    }
};

const TTagStrs& TagStrs() {
    // Constructed on the first call and shared by later ones; C++ guarantees that concurrent first
    // calls build it only once.
    static const TTagStrs index;
    return index;
}

// A byte source over a span, for the scanner.
struct TSpanSource {
    std::span<const uint8_t> Bytes;
    size_t At = 0;
    // Bytes come back as 0 to 255, so the end mark -1 cannot be confused with data, not even with
    // the byte 255.
    int Peek() const { return At < Bytes.size() ? Bytes[At] : -1; }
    // Has no bounds check of its own: the scanner skips only after Peek has returned a character
    // it accepted.
    void Skip() { ++At; }
};

} // namespace

bool RtfIsIgnorableDestination(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == '{' && bytes[1] == '\\' && bytes[2] == '*';
}

// The result serves both as a yes/no answer and as a letter to switch on. A control symbol such as
// an escaped brace gives 0, since no letter follows its backslash.
char RtfIsControlWord(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != '\\' || !RtfIsLetter(bytes[1])) return 0;
    return RtfLower(bytes[1]);
}

// The span must begin after the backslash, or no letters are found. The scanner resets the token
// first, so one token can be reused. For "fs24 x" it gets LetterCount 2, Value 24, HasSpace true
// and Length 5, which leaves "x" as the next byte to read.
void RtfSplitControlWord(std::span<const uint8_t> bytes, TRtfToken& token) {
    TSpanSource source{bytes};
    RtfScanControlWord(source, token);
}

// Compares exactly, so a word with an upper-case letter yields -1 here; case is folded earlier,
// when the scanner stores a token's letters.
int32_t RtfFindControlWord(std::string_view word) {
    const size_t n = word.size();
    if (n == 0 || n > RTF_MAX_WORD_LETTERS) return -1;
    if (word[0] < 'a' || word[0] > 'z') return -1;
    for (char c : word) // "private1" holds a digit
        if ((c < 'a' || c > 'z') && (c < '0' || c > '9')) return -1;
    const TTagStrs& index = TagStrs();
    if (n == 1) return index.Single[word[0] - 'a'];
    // The loop above lets digits through, but this character becomes a subscript: "f2" has to stop
    // here, or it would index before the start of the row.
    if (word[1] < 'a' || word[1] > 'z') return -1;
    const TTagStrs::TCell& cell = index.Pairs[word[0] - 'a'][word[1] - 'a'];
    if (n == 2) return cell.Exact;
    if (cell.First == -1 || cell.Last < cell.First) return -1;
    // The range of a cell may hold a word of other first letters (the out-of-order
    // davevuvode), so the whole word is compared, not only its letters from the third on.
    for (int32_t i = cell.First; i <= cell.Last; ++i)
        if (index.Lengths[i] == n && std::memcmp(RtfControlWords[i], word.data(), n) == 0) return i;
    return -1;
}

int32_t RtfFindControlWord(const TRtfToken& token) {
    // Word() yields at most the first 32 letters, so the length test of the other overload cannot
    // notice a longer run. The full letter count is tested here to keep such a run from being
    // looked up by its beginning.
    if (token.LetterCount > RTF_MAX_WORD_LETTERS) return -1;
    return RtfFindControlWord(token.Word());
}

// Looks at the first four bytes only and ignores what follows. With the digits "e9" the result is
// 14 * 16 + 9 = 233; one bad digit makes the whole escape -1.
int RtfHexEscapeValue(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != '\\' || bytes[1] != '\'') return -1;
    const int high = HexDigitValue(static_cast<char>(bytes[2]));
    const int low = HexDigitValue(static_cast<char>(bytes[3]));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Decoding in place works because each step reads four bytes and writes one, so writing never
// overtakes reading. The number of decoded bytes is (count - result) / 4: with two escapes
// followed by four other bytes, count is 12, the result is 4 and two bytes were written. The
// unconsumed bytes stay at their old offset and are not moved down behind the decoded ones.
int32_t RtfDecodeHexEscapes(uint8_t* bytes, int32_t count) {
    int32_t read = 0, written = 0;
    // A tail shorter than four bytes cannot hold an escape, so it is left alone and counted in the
    // result.
    while (count - read >= 4) {
        const int value = RtfHexEscapeValue({bytes + read, 4});
        if (value < 0) break;
        bytes[written++] = static_cast<uint8_t>(value);
        read += 4;
    }
    return count - read;
}

size_t RtfDecodeHexPairs(std::string_view text, size_t& cursor, uint8_t* out, size_t maximum) {
    return DecodeHexPairs(text, cursor, out, maximum);
}

// Appends to the string and keeps what it already holds. The high half of the byte comes first, so
// the value 10 is written as "0a".
void RtfEncodeHexPairs(std::span<const uint8_t> bytes, std::string& out) {
    for (uint8_t b : bytes) {
        out += LowerHexDigits[b >> 4];
        out += LowerHexDigits[b & 15];
    }
}

// Escapes every byte, printable ones too: "A" becomes backslash, apostrophe, "41". Each byte adds
// four characters, the form that RtfDecodeHexEscapes reads back.
void RtfEncodeHexEscapes(std::span<const uint8_t> bytes, std::string& out) {
    for (uint8_t b : bytes) {
        out += "\\\'";
        out += LowerHexDigits[b >> 4];
        out += LowerHexDigits[b & 15];
    }
}

// Spaces count as ordinary, while a backslash, a brace or a byte below 32, such as a line break,
// ends the run. "abc" followed by a backslash gives 3. The bound is tested before the byte is
// read, so an empty span gives 0.
int32_t RtfPlainRunLength(std::span<const uint8_t> bytes) {
    int32_t n = 0;
    while (n < static_cast<int32_t>(bytes.size()) && RtfCharClass(bytes[n]) == 1)
        ++n;
    return n;
}

// Works like RtfPlainRunLength but for bytes from 128 up, so at any position at most one of the
// two returns more than 0. When both return 0, the span is empty or starts with a control byte, a
// backslash or a brace.
int32_t RtfHighRunLength(std::span<const uint8_t> bytes) {
    int32_t n = 0;
    while (n < static_cast<int32_t>(bytes.size()) && RtfCharClass(bytes[n]) == 3)
        ++n;
    return n;
}

} // namespace vel
