// The RTF reader: its start and end, groups and their state, text, Unicode and the text of
// destination groups.

#include "engine/readers/rtf/RtfReader.h"

#include "core/CharTables.h"
#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/StepProgress.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/ShapeProperties.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/rtf/RtfReaderImpl.h"
#include "platform/text/CodePage.h"
#include "platform/text/Hex.h"
#include "platform/text/SymbolFontChars.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <array>
#include <new>

namespace vel {

namespace {

// Bytes of a plain run of text: not a control byte, not "\", "{" or "}".
constexpr bool IsPlainTextByte(uint8_t c) {
    return c >= 32 && c != '\\' && c != '{' && c != '}';
}

// The special character of an input byte that has one in a single-byte code page (tab, en
// dash, em dash, no-break space); 0 otherwise.
constexpr uint8_t InputSpecial(uint8_t c) {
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

// Destinations of RTF that the word table does not hold (most came with later versions of
// the format), sorted. Their groups hold no text of the document: theme and colour data,
// XML tables, style lock lists, information the document does not keep, form-field
// settings, mail-merge data. Writers leave out their "\*" often enough that the reader
// must know them to skip them.
// clang-format off
constexpr std::string_view OtherDestinationWords[] = {
    "atndate", "atnparent", "background", "blipuid", "category", "colorschememapping", "datastore",
    "defchp", "defpap", "docvar", "ebcend", "ebcstart", "factoidname", "fchars", "ffdeftext",
    "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext", "fldtype",
    "fname", "formfield", "gridtbl", "hl", "hlfr", "hlinkbase", "hlloc", "hlsrc", "hsv", "htmltag",
    "keycode", "latentstyles", "lchars", "linkval", "listname", "liststylename", "lsdlockedexcept",
    "mailmerge", "manager", "mhtmltag", "mmaddfieldname", "mmconnectstr", "mmconnectstrdata",
    "mmdatasource", "mmheadersource", "mmmailsubject", "mmodso", "mmodsofilter", "mmodsofldmpdata",
    "mmodsomappedname", "mmodsoname", "mmodsorecipdata", "mmodsosort", "mmodsosrc", "mmodsotable",
    "mmodsoudl", "mmodsoudldata", "mmodsouniquetag", "mmquery", "nesttableprops", "oldcprops",
    "oldpprops", "oldsprops", "oldtprops", "oleclsid", "panose", "password", "passwordhash", "pgp",
    "pgptbl", "propname", "protend", "protstart", "protusertbl", "pxe", "rsidtbl", "sn",
    "staticval", "sv", "svb", "themedata", "userprops", "wgrffmtfilter", "windowcaption",
    "writereservation", "writereservhash", "xform", "xmlattrname", "xmlattrvalue", "xmlclose",
    "xmlname", "xmlnstbl", "xmlopen",
};
// clang-format on

bool IsOtherDestinationWord(std::string_view word) {
    return std::binary_search(std::begin(OtherDestinationWords), std::end(OtherDestinationWords),
                              word);
}

} // namespace

TRtfReader::TRtfReader(TDocLoadState& state)
    : st_(state), doc_(state.Doc), in_(state.Input), cf_(state.CharFormat) {}

TRtfReader::~TRtfReader() = default;

TLoadError TRtfReader::Run(TRtfReadNotes* notes) {
    TLoadError result;
    const int32_t flagDepth = doc_.FlagStackDepth();
    doc_.PushFlagOn(flLoading); // the field index waits for the whole text
    try {
        // A paragraph (or a table row) from a few bytes of input costs hundreds of bytes of
        // model; 64 times the input leaves every real document far inside.
        const int64_t size = in_.Size();
        budget_ = st_.MemoryBudget > 0
                      ? st_.MemoryBudget
                      : (int64_t{512} << 20) + (size >= 0 ? 64 * size : int64_t{1} << 30);
        if (st_.Format == 4)
            for (int i = 0; i < 42 && in_.Next() >= 0; ++i) {
            }
        st_.ListDefs.push_back(std::make_unique<TAutoList>());
        levelCounters_.assign(1, 0);
        section_ = doc_.Sections.back().get();
        doc_.Sections.front()->PageSetup.SetFlagByte(3, true);
        cf_ = DefaultCharFormat;
        st_.ParFormat = DefaultParFormat;
        // Until the file declares its default language (\deflang), \plain gives the
        // program's.
        if (doc_.Settings.RtfDefaultLanguage == 0)
            doc_.Settings.RtfDefaultLanguage = DefaultCharFormat[cfLanguage];
        ucSkip_ = 1;
        NewRow();
        TDocLoadState::AddTableCell(cell_);
        TFontInfo standard;
        standard.Number = INT32_MAX;
        standard.Name = "Times New Roman";
        standard.Charset = DefaultCharset;
        if (TFontManager* fonts = FontManager())
            standard.Index = fonts->FindOrAddFont(standard.Name, DefaultCharset, false);
        fonts_.assign(1, standard);
        colors_.clear();
        charPatternColor_ = AUTOMATIC_COLOR;
        if (!st_.CurPar) st_.AppendParagraph();

        // The outermost group is the top level, read without a state of its own; what
        // follows its closing brace (the check block of an encrypted document) is not RTF.
        SkipBlanks();
        if (Peek() == '{') {
            Skip();
            ++depth_;
            ReadGroup(false);
            --depth_;
        } else {
            ReadGroup(false);
        }
        EndOpenRow();
        // the last paragraph, which no mark ends, is in a table or not as it ends, too
        TableBreaksAsLines();
        st_.CloseOpenFields();
        FinishStyleNumberings();
        st_.ReadOk = true;
    } catch (const ERtfStop& stop) {
        result.Status = stop.Status;
    } catch (const std::bad_alloc&) {
        result.Status = TLoadStatus::OutOfMemory;
    } catch (const std::length_error&) {
        result.Status = TLoadStatus::OutOfMemory;
    }
    doc_.PopFlags(doc_.FlagStackDepth() - flagDepth);
    doc_.FieldIndex.Dirty = true;
    if (result.Ok() && in_.Failed()) result.Status = TLoadStatus::ReadFailed;
    st_.ReadOk = result.Ok();
    result.Offset = in_.Offset();
    if (notes) *notes = notes_;
    return result;
}

// ---- input ----

void TRtfReader::SkipLineBreaks() {
    for (int c = Peek(); c == 10 || c == 13; c = Peek())
        Skip();
}

void TRtfReader::SkipBlanks() {
    for (int c = Peek(); c == ' ' || c == 9 || c == 10 || c == 13; c = Peek())
        Skip();
}

bool TRtfReader::ReadWord(TRtfToken& token, int32_t& index) {
    RtfScanControlWord(in_, token);
    if (token.LetterCount == 3 && token.Word() == "bin") {
        SkipBinary(token.Value);
        index = -1;
        return false;
    }
    index = RtfFindControlWord(token);
    // The document's ANSI code page, which the fonts that name no character set read in.
    if (index < 0 && token.LetterCount == 7 && token.Word() == "ansicpg" && token.Value > 0)
        ansiCodePage_ = static_cast<uint32_t>(token.Value);
    return true;
}

void TRtfReader::SkipBinary(int32_t count, std::vector<uint8_t>* keep) {
    // \binN is followed by N raw bytes; only what the input really holds is taken.
    while (count > 0) {
        const std::span<const uint8_t> window = in_.Window();
        if (window.empty()) {
            notes_.Truncated = true;
            return;
        }
        const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(window.size()));
        if (keep) keep->insert(keep->end(), window.begin(), window.begin() + n);
        in_.Advance(n);
        count -= n;
    }
}

// ---- groups ----

void TRtfReader::ReadGroup(bool push) {
    if (push) PushState();
    int32_t nested = 0; // ordinary groups opened inside this one
    int32_t flat = 0;   // groups past the depth bound, read as part of the one around them
    for (;;) {
        // a long text of paragraphs without groups (a book's working copy) reports too
        if ((++tokens_ & 4095) == 0) st_.ReportProgress();
        const int c = Peek();
        if (c < 0) {
            if (depth_ > 0) notes_.Truncated = true;
            break;
        }
        if (c == '{') {
            Skip();
            if (depth_ >= RTF_MAX_DEPTH && !DestinationAhead()) {
                notes_.DepthLimited = true;
                ++flat;
            } else if (OpenGroup()) {
                ++nested;
            }
            continue;
        }
        if (c == '}') {
            Skip();
            if (flat > 0) {
                --flat;
                continue;
            }
            if (nested == 0) break;
            --nested;
            --depth_;
            PopState();
            st_.ReportProgress();
            continue;
        }
        if (c == '\\') {
            Skip();
            const int next = Peek();
            if (RtfIsLetter(next)) {
                TRtfToken token;
                int32_t index = -1;
                if (ReadWord(token, index)) HandleControlWord(token, index, CurrentTargets());
                continue;
            }
            switch (next) {
            case '\'':
                ReadHexRun();
                break;
            case 13:
            case 10:
                Skip();
                EndParagraph(ccSpecialChar, scParagraphMark);
                break;
            case '-':
            case '_':
            case '~':
                Skip();
                if (!SkippingText())
                    AppendSpecial(next == '-'   ? scOptionalHyphen
                                  : next == '_' ? scNonBreakingHyphen
                                                : scNonBreakingSpace);
                break;
            case '\\':
            case '{':
            case '}': {
                Skip();
                const uint8_t byte = static_cast<uint8_t>(next);
                if (!SkippingText()) AppendInputBytes(&byte, 1);
                break;
            }
            case -1:
                break;
            default:
                Skip(); // other control symbols mean nothing here
                break;
            }
            continue;
        }
        const std::span<const uint8_t> window = in_.Window();
        int32_t n = 0;
        while (n < static_cast<int32_t>(window.size()) && IsPlainTextByte(window[n]))
            ++n;
        if (n > 0 && EndsWithLoneLead(window.data(), n)) {
            // the character's second byte is beyond the window or written otherwise
            std::string run(reinterpret_cast<const char*>(window.data()), static_cast<size_t>(n));
            in_.Advance(n);
            if (const int trail = TakeTrailByte(); trail >= 0) run += static_cast<char>(trail);
            if (!SkippingText())
                AppendInputBytes(reinterpret_cast<const uint8_t*>(run.data()),
                                 static_cast<int32_t>(run.size()));
            continue;
        }
        if (n > 0) {
            if (!SkippingText()) AppendInputBytes(window.data(), n);
            in_.Advance(n);
            continue;
        }
        Skip();
        if (c == 9 && !SkippingText()) AppendSpecial(scTab);
        // CR, LF and other control bytes carry nothing
    }
    while (nested-- > 0) {
        --depth_;
        PopState();
    }
    if (push) PopState();
    st_.ReportProgress();
}

bool TRtfReader::OpenGroup() {
    if (SkipIfTooDeep()) return false;
    ++depth_;
    SkipLineBreaks(); // "{" and its first word may stand on two lines
    if (TakeIgnorableMark()) {
        TRtfToken token;
        int32_t index = -1;
        if (Peek() == '\\' && RtfIsLetter(in_.PeekAt(1))) {
            Skip();
            if (ReadWord(token, index)) {
                if (IsOrdinaryDestination(index)) {
                    PushState();
                    return true;
                }
                HandleDestination(index, token);
            } else {
                SkipGroup();
            }
        } else {
            SkipGroup();
        }
        --depth_;
        return false;
    }
    if (Peek() == '\\' && RtfIsLetter(in_.PeekAt(1))) {
        Skip();
        TRtfToken token;
        int32_t index = -1;
        const bool word = ReadWord(token, index);
        // Groups read as ordinary ones are read here, not by recursion: they may nest as
        // deep as any group.
        if (word && IsOrdinaryDestination(index)) {
            PushState();
            return true;
        }
        if (word && IsDestinationWord(index, token)) {
            HandleDestination(index, token);
            --depth_;
            return false;
        }
        if (word && index < 0 && token.Word() == "shprslt" &&
            std::exchange(shapePictureRead_, false)) {
            SkipGroup();
            --depth_;
            return false;
        }
        PushState();
        if (word) HandleControlWord(token, index, CurrentTargets());
        return true;
    }
    PushState();
    return true;
}

bool TRtfReader::AtGroupEnd() {
    const int c = Peek();
    if (c < 0) {
        notes_.Truncated = true;
        return true;
    }
    if (c != '}') return false;
    Skip();
    return true;
}

int TRtfReader::TakeHexEscape() {
    const int high = HexDigitValue(static_cast<char>(in_.PeekAt(1)));
    const int low = HexDigitValue(static_cast<char>(in_.PeekAt(2)));
    Skip();
    if (high < 0 || low < 0) return -1;
    Skip();
    Skip();
    return high * 16 + low;
}

bool TRtfReader::DestinationAhead() {
    SkipLineBreaks();
    return Peek() == '\\' && (in_.PeekAt(1) == '*' || PeekDestinationWord(nullptr));
}

bool TRtfReader::SkipIfTooDeep() {
    // Groups deeper than the bound are skipped whole: reading them would recurse without
    // bound, and no document nests that deep.
    if (depth_ < RTF_MAX_DEPTH) return false;
    notes_.DepthLimited = true;
    SkipGroup();
    return true;
}

bool TRtfReader::PeekDestinationWord(int32_t* wordIndex, int32_t at) {
    if (wordIndex) *wordIndex = -1;
    if (in_.PeekAt(at) != '\\' || !RtfIsLetter(in_.PeekAt(at + 1))) return false;
    // look at the word without taking it: it stays for the group's own reading
    char word[RTF_MAX_WORD_LETTERS + 1] = {};
    int32_t n = 0;
    while (n < RTF_MAX_WORD_LETTERS - 1 && at + n + 1 < LOAD_LOOKAHEAD &&
           RtfIsLetter(in_.PeekAt(at + n + 1))) {
        word[n] = RtfLower(in_.PeekAt(at + n + 1));
        ++n;
    }
    const std::string_view letters(word, static_cast<size_t>(n));
    const int32_t index = RtfFindControlWord(letters);
    if (wordIndex) *wordIndex = index;
    return !RtfIsLetter(in_.PeekAt(at + n + 1)) && IsDestinationWord(index, letters);
}

int32_t TRtfReader::IgnorableMarkLength() {
    if (Peek() == '\\' && in_.PeekAt(1) == '*') return 2;
    // Some writers leave the mark's backslash out ("{*\\xmlnstbl ...}"): a star before a
    // destination, or a word this reader does not know, is the mark; before a word that
    // formats text it is text.
    if (Peek() != '*' || in_.PeekAt(1) != '\\' || !RtfIsLetter(in_.PeekAt(2))) return 0;
    int32_t index = -1;
    return PeekDestinationWord(&index, 1) || index < 0 ? 1 : 0;
}

bool TRtfReader::TakeIgnorableMark() {
    const int32_t length = IgnorableMarkLength();
    for (int32_t k = 0; k < length; ++k)
        Skip();
    if (length > 0) SkipBlanks();
    return length > 0;
}

bool TRtfReader::BeginGroup(TGroupStart& start) {
    if (SkipIfTooDeep()) return false;
    start = TGroupStart{};
    SkipLineBreaks();
    start.Ignorable = TakeIgnorableMark();
    if (Peek() == '\\' && RtfIsLetter(in_.PeekAt(1))) {
        Skip();
        start.HasWord = ReadWord(start.Token, start.Index);
    }
    return true;
}

void TRtfReader::ReadNestedDestination() {
    TGroupStart start;
    if (!BeginGroup(start)) return;
    TDepth depth(*this);
    if (start.HasWord)
        HandleDestination(start.Index, start.Token);
    else
        SkipGroup();
}

void TRtfReader::SkipGroup() {
    int32_t level = 1;
    while (level > 0) {
        const std::span<const uint8_t> window = in_.Window();
        if (window.empty()) {
            notes_.Truncated = true;
            return;
        }
        int32_t n = 0;
        const int32_t size = static_cast<int32_t>(window.size());
        while (n < size && window[n] != '\\' && window[n] != '{' && window[n] != '}')
            ++n;
        in_.Advance(n);
        if (n == size) continue;
        const uint8_t c = window[n];
        Skip();
        if (c == '{') {
            ++level;
        } else if (c == '}') {
            --level;
        } else if (RtfIsLetter(Peek())) {
            TRtfToken token;
            int32_t index = -1;
            ReadWord(token, index); // \bin skips its bytes here
        } else if (Peek() >= 0) {
            Skip();
        }
    }
}

void TRtfReader::PushState() {
    if (st_.ReaderTabs.Count() > 0 && !style_ && !level_ && st_.CurPar)
        RegisterTabs(st_.CurPar->Format);
    stack_.push_back({cf_, st_.CurPar->Format, ucSkip_, SkippingText(), unknownFont_, direction_});
}

void TRtfReader::PopState() {
    if (stack_.empty()) return;
    const TGroupEntry& entry = stack_.back();
    for (int a = CHAR_FORMAT_WORDS - 1; a >= 0; --a)
        if (entry.Char[a] != cf_[a]) {
            cf_[a] = entry.Char[a];
            AppendRecord(static_cast<uint8_t>(a), cf_[a]);
        }
    st_.CurPar->Format = entry.Par;
    direction_ = entry.Direction;
    ucSkip_ = entry.SkipCount;
    unknownFont_ = entry.UnknownFont;
    flags_ = static_cast<uint16_t>(entry.SkipText ? flags_ | sfSkipText : flags_ & ~sfSkipText);
    stack_.pop_back();
}

void TRtfReader::ReadOrdinaryGroup() {
    ReadGroup(true);
}

// ---- text ----

void TRtfReader::Charge(size_t bytes) {
    charged_ += static_cast<int64_t>(bytes);
    if (charged_ > budget_) throw ERtfStop{TLoadStatus::TooLarge};
}

void TRtfReader::CheckParagraphSize() {
    if (st_.CurPar->RunBuffer.Size > kMaxParagraphBytes) throw ERtfStop{TLoadStatus::TooLarge};
}

void TRtfReader::AppendText(const uint8_t* bytes, int32_t count) {
    TPar& p = *st_.CurPar;
    CheckParagraphSize();
    p.RunBuffer.Append(bytes, count);
    p.Companion.Append(bytes, count);
}

void TRtfReader::AppendInputBytes(const uint8_t* bytes, int32_t count) {
    const int32_t charset = CurrentCharset();
    const uint32_t page = CodePageOfCharset(charset);
    if (IsDoubleByteCodePage(page)) return AppendDoubleByteText(page, bytes, count);
    const uint32_t input = InputCodePage();
    if (input != page && input != kMacRomanCodePage)
        return AppendTranslatedText(input, bytes, count);
    // A Macintosh file's text is Mac Roman, except in symbol fonts, whose bytes are glyphs;
    // so is that of a Mac Roman font in any file.
    if (((flags_ & sfMac) || input == kMacRomanCodePage) && charset != SYMBOL_CHARSET)
        return AppendMacText(bytes, count);
    AppendSingleByteText(bytes, count);
}

void TRtfReader::AppendSingleByteText(const uint8_t* bytes, int32_t count) {
    int32_t start = 0;
    for (int32_t i = 0; i <= count; ++i) {
        const bool end = i == count;
        const uint8_t c = end ? 0 : bytes[i];
        if (!end && c >= 32 && !InputSpecial(c)) continue;
        if (i > start) AppendText(bytes + start, i - start);
        start = i + 1;
        if (!end)
            if (const uint8_t special = InputSpecial(c)) AppendSpecial(special);
    }
}

void TRtfReader::AppendTranslatedText(uint32_t page, const uint8_t* bytes, int32_t count) {
    // Bytes below 0x80 are the same in every page; the others are characters of `page`.
    int32_t start = 0;
    for (int32_t i = 0; i <= count; ++i) {
        if (i < count && bytes[i] < 0x80) continue;
        AppendSingleByteText(bytes + start, i - start);
        if (i == count) break;
        for (char16_t unit :
             AnsiToWide(page, std::string_view(reinterpret_cast<const char*>(bytes + i), 1)))
            AppendUnicodeChar(unit);
        start = i + 1;
    }
}

void TRtfReader::AppendMacText(const uint8_t* bytes, int32_t count) {
    // Characters with a byte in 1252 go in as bytes; the others (the infinity sign, the fi
    // ligature, ...) as characters of their own.
    std::string run;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t converted = 0;
        MacRomanToAnsi(&bytes[i], &converted, 1);
        if (converted != '?' || bytes[i] == '?') {
            run += static_cast<char>(converted);
            continue;
        }
        AppendSingleByteText(reinterpret_cast<const uint8_t*>(run.data()),
                             static_cast<int32_t>(run.size()));
        run.clear();
        AppendUnicodeChar(MacRomanToWide(bytes[i]));
    }
    AppendSingleByteText(reinterpret_cast<const uint8_t*>(run.data()),
                         static_cast<int32_t>(run.size()));
}

void TRtfReader::AppendDoubleByteText(uint32_t page, const uint8_t* bytes, int32_t count) {
    // The model keeps such text as characters: a lead byte and the byte after it are one
    // (whatever the second byte is: en dash, em dash and no-break space of the single-byte
    // pages included), and so is every other byte above 0x7F.
    int32_t start = 0; // of the bytes below 0x80 not yet appended
    auto flush = [&](int32_t end) {
        if (end > start) AppendText(bytes + start, end - start);
    };
    for (int32_t i = 0; i < count;) {
        const uint8_t c = bytes[i];
        if (c < 32) {
            flush(i);
            if (c == 9) AppendSpecial(scTab);
            start = ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        flush(i);
        const int32_t length = IsLeadByte(page, c) && i + 1 < count && bytes[i + 1] >= 0x40 ? 2 : 1;
        for (char16_t unit :
             AnsiToWide(page, std::string_view(reinterpret_cast<const char*>(bytes + i),
                                               static_cast<size_t>(length))))
            AppendUnicodeChar(unit);
        i += length;
        start = i;
    }
    flush(count);
}

bool TRtfReader::EndsWithLoneLead(const uint8_t* bytes, int32_t count) const {
    const uint32_t page = CurrentCodePage();
    if (count == 0 || !IsDoubleByteCodePage(page)) return false;
    int32_t i = 0;
    while (i < count - 1)
        i += IsLeadByte(page, bytes[i]) && bytes[i + 1] >= 0x40 ? 2 : 1;
    return i == count - 1 && IsLeadByte(page, bytes[i]);
}

int TRtfReader::TakeTrailByte() {
    // A trail byte is 0x40 or above: a plain byte, a hex escape, or an escaped "\", "{" or
    // "}".
    const int c = Peek();
    if (c >= 0x40 && c != '\\' && c != '{' && c != '}') {
        Skip();
        return c;
    }
    if (c != '\\') return -1;
    const int next = in_.PeekAt(1);
    if (next == '\\' || next == '{' || next == '}') {
        Skip();
        Skip();
        return next;
    }
    if (next != '\'') return -1;
    const int high = HexDigitValue(static_cast<char>(in_.PeekAt(2)));
    const int low = HexDigitValue(static_cast<char>(in_.PeekAt(3)));
    if (high < 0 || low < 0 || high * 16 + low < 0x40) return -1;
    for (int i = 0; i < 4; ++i)
        Skip();
    return high * 16 + low;
}

void TRtfReader::AppendCharacterRecord(uint8_t code, int32_t value, uint8_t companion) {
    TPar& p = *st_.CurPar;
    CheckParagraphSize();
    AppendControlRecord(p.RunBuffer, code, value);
    p.Companion.AppendByte(companion);
}

void TRtfReader::AppendSpecial(uint8_t code) {
    AppendCharacterRecord(ccSpecialChar, code, code);
}

void TRtfReader::AppendWideChar(char16_t unit) {
    AppendCharacterRecord(ccWideChar, unit, scWideChar);
}

void TRtfReader::AppendRecord(uint8_t code, int32_t value) {
    CheckParagraphSize();
    AppendControlRecord(st_.CurPar->RunBuffer, code, value);
}

int32_t TRtfReader::CurrentCharset() const {
    const TFontManager* fonts = FontManager();
    return fonts ? fonts->GetFontCharset(cf_[cfFont]) : DefaultCharset;
}

uint32_t TRtfReader::CodePageOfCharset(int32_t charset) {
    // The symbol character set reads its bytes as code page 1252.
    return charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
}

uint32_t TRtfReader::CurrentCodePage() const {
    return CodePageOfCharset(CurrentCharset());
}

uint32_t TRtfReader::InputCodePage() const {
    for (const auto& [font, page] : macPages_)
        if (font == cf_[cfFont]) return page;
    return CurrentCodePage();
}

void TRtfReader::ReadHexRun() {
    // At the apostrophe of the first escape: the run of consecutive escapes is one piece
    // of text.
    std::string bytes;
    int32_t at = 0; // 1 when the backslash of the escape is still unread
    for (;;) {
        const int high = HexDigitValue(static_cast<char>(in_.PeekAt(at + 1)));
        const int low = HexDigitValue(static_cast<char>(in_.PeekAt(at + 2)));
        if (in_.PeekAt(at) != '\'' || high < 0 || low < 0) break;
        for (int32_t i = 0; i < at + 3; ++i)
            Skip();
        bytes += static_cast<char>(high * 16 + low);
        if (Peek() != '\\') break;
        at = 1;
    }
    if (bytes.empty()) {
        Skip(); // a "\'" without its digits means nothing
        return;
    }
    // a double-byte character written half as an escape, half as a letter ("\'97v")
    if (EndsWithLoneLead(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size())))
        if (const int trail = TakeTrailByte(); trail >= 0) bytes += static_cast<char>(trail);
    if (!SkippingText())
        AppendInputBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
}

void TRtfReader::SkipUnicodeFallback(int32_t count) {
    while (count > 0) {
        const int c = Peek();
        if (c < 0 || c == '}') return;
        if (c == '{') {
            Skip();
            SkipGroup();
            continue;
        }
        if (c != '\\') {
            Skip();
            if (c >= 32) --count;
            continue;
        }
        const int next = in_.PeekAt(1);
        if (RtfIsLetter(next)) {
            // A control word in the fallback stands for one character (\emdash after an em
            // dash, say): counting it as none would take the next real character instead.
            Skip();
            TRtfToken token;
            int32_t index = -1;
            ReadWord(token, index);
            --count;
            continue;
        }
        Skip();
        if (next == '\'' && HexDigitValue(static_cast<char>(in_.PeekAt(1))) >= 0 &&
            HexDigitValue(static_cast<char>(in_.PeekAt(2))) >= 0) {
            Skip();
            Skip();
            Skip();
        } else if (next >= 0) {
            Skip();
        }
        --count;
    }
}

void TRtfReader::ReadUnicodeChar(const TRtfToken& token) {
    if (SkippingText()) return;
    SkipUnicodeFallback(ucSkip_);
    AppendUnicodeChar(static_cast<char16_t>(static_cast<uint32_t>(token.Value) & 0xFFFF));
}

void TRtfReader::AppendUnicodeChar(char16_t unit) {
    // A character of a symbol face's private-use codes in a font the file does not give is
    // read as the Symbol face's (U+F0B7 its bullet): no face it could mean draws it.
    if (unknownFont_ && unit >= 0xF020 && unit <= 0xF0FF)
        if (const char16_t mapped = SymbolFaceCharToUnicode("Symbol", unit)) unit = mapped;
    const uint32_t page = CodePageForChar(unit, NoCodePage);
    if (page == NoCodePage) {
        const uint8_t special = CharToSpecialCode(unit);
        if (special != 255)
            AppendSpecial(special);
        else
            AppendWideChar(unit);
        return;
    }
    if (flags_ & sfStyleSheet) return;
    bool lossy = false;
    const std::string converted = WideToAnsi(page, std::u16string_view(&unit, 1), &lossy);
    // A few characters that the page is said to hold have no byte there (U+02DA in 1252):
    // they stay characters rather than become "?".
    if (lossy || converted.size() != 1) return AppendWideChar(unit);
    const uint8_t byte = static_cast<uint8_t>(converted[0]);
    // The byte belongs to the character's code page: the font switches to its variant in
    // that page's character set for this one character.
    TFontManager* fonts = FontManager();
    const int32_t font = cf_[cfFont];
    int32_t variant = font;
    if (fonts && fonts->GetRegFont(font)) {
        const uint32_t fontPage = CodePageOfCharset(fonts->GetFontCharset(font));
        if (fontPage != page) {
            variant =
                fonts->GetCharsetVariant(fonts->GetRegFont(font)->FontId, CodePageToCharset(page));
            // no variant: the byte would read in the font's own page (a lead byte there)
            if (variant < 0) return AppendWideChar(unit);
        }
    }
    if (variant != font) AppendRecord(cfFont, variant);
    if (const uint8_t special = InputSpecial(byte))
        AppendSpecial(special);
    else if (byte >= 32)
        AppendText(&byte, 1);
    if (variant != font) AppendRecord(cfFont, font);
}

// ---- paragraphs ----

void TRtfReader::RegisterTabs(TParFormat& format) {
    if (st_.ReaderTabs.Count() == 0) return;
    // Tab stops hold until \pard: stops collected in pieces (around a group) add up.
    TTabManager* tabs = TabManager();
    if (tabs)
        if (const TTabTable* existing = tabs->Table(format[paTabs]))
            for (int32_t stop : existing->Stops())
                if (!st_.ReaderTabs.HasTabAt(TabPosition(stop))) st_.ReaderTabs.AddTab(stop);
    st_.ReaderTabs.Sort();
    format[paTabs] = tabs ? tabs->RegisterTable(st_.ReaderTabs) : -1;
    st_.ReaderTabs.Clear();
}

void TRtfReader::StartParagraphFormats() {
    // Each paragraph's run starts with its effective formatting.
    for (int a = CHAR_FORMAT_WORDS - 1; a >= 0; --a)
        if (cf_[a] != DefaultCharFormat[a]) AppendRecord(static_cast<uint8_t>(a), cf_[a]);
}

void TRtfReader::EndParagraph(uint8_t code, int32_t value, bool isSection) {
    if (flags_ & sfFieldInstruction) return;
    if (SkippingText() && !isSection) return;
    TableBreaksAsLines();
    AppendCharacterRecord(code, value, static_cast<uint8_t>(CompanionByteOf(code, value)));
    Charge(sizeof(TPar) + 256);
    TPar& ended = *st_.CurPar;
    RegisterTabs(ended.Format);
    st_.AppendParagraph();
    // The next paragraph starts with the words as given; the ended one stands on the side
    // of the page they name.
    if (direction_.RightToLeft && !direction_.Aligned && ended.Format[paAlignment] == 0)
        ended.Format[paAlignment] = 2;
    TDocLoadState::AlignmentFromPageSide(ended);
    StartParagraphFormats();
}

// ---- group text ----

namespace {

// The character a word stands for in the text of a destination (a name, a title, a field's
// instruction), which the story around it does not get; 0 for other words.
char16_t GroupTextUnit(int32_t index) {
    switch (index) {
    case rwTab:
        return u'\t';
    case rwEmdash:
        return u'\u2014';
    case rwEndash:
        return u'\u2013';
    case rwLquote:
        return u'\u2018';
    case rwRquote:
        return u'\u2019';
    case rwLdblquote:
        return u'\u201C';
    case rwRdblquote:
        return u'\u201D';
    case rwBullet:
        return u'\u2022';
    default:
        return 0;
    }
}

// A break, a note mark or the end of a section, cell or row in a destination's text is no
// part of that text, nor of the story around it.
bool BreaksStory(int32_t index) {
    switch (index) {
    case rwPar:
    case rwLine:
    case rwPage:
    case rwColumn:
    case rwChftn:
    case rwSect:
    case rwCell:
    case rwRow:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TRtfReader::ReadGroupText(std::u16string* wide, std::string* ansi, char16_t stop,
                               uint32_t codePage) {
    // Bytes for the wide text wait until something else comes, so that the two bytes of a
    // double-byte character given as two escapes convert together.
    std::string bytesToConvert;
    auto convertBytes = [&] {
        if (!wide || bytesToConvert.empty()) return;
        *wide += AnsiToWide(codePage ? codePage : InputCodePage(), bytesToConvert);
        bytesToConvert.clear();
    };
    auto endsWithStop = [&] {
        if (!stop) return false;
        // (the stop is ASCII, which no double-byte character ends with: bytes still waiting
        // stay unconverted, so that the halves of a character given as escapes stay together)
        if (wide && !bytesToConvert.empty())
            return static_cast<uint8_t>(bytesToConvert.back()) == stop;
        if (wide) return !wide->empty() && wide->back() == stop;
        return !ansi->empty() && static_cast<uint8_t>(ansi->back()) == stop;
    };
    auto addBytes = [&](const uint8_t* bytes, int32_t count) {
        if (ansi) ansi->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        if (wide)
            bytesToConvert.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    };
    auto addUnit = [&](char16_t unit) {
        convertBytes();
        if (wide) *wide += unit;
        if (ansi) {
            const uint32_t page = CodePageForChar(unit, NoCodePage);
            bool lossy = false;
            const std::string b = page == NoCodePage
                                      ? std::string("?")
                                      : WideToAnsi(page, std::u16string_view(&unit, 1), &lossy);
            *ansi += lossy || b.size() != 1 ? std::string("?") : b;
        }
    };
    int32_t nested = 0;
    bool closed = false;
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            notes_.Truncated = true;
            break;
        }
        if (c == '}') {
            Skip();
            convertBytes(); // in the font of the group that ends
            if (nested == 0) {
                closed = true;
                break;
            }
            --nested;
            --depth_;
            PopState();
            continue;
        }
        if (c == '{') {
            Skip();
            if (SkipIfTooDeep()) continue;
            SkipLineBreaks();
            // Nested fields of an instruction, "{\*" groups and other destinations hold no
            // text of this group.
            if (IgnorableMarkLength() > 0 || PeekDestinationWord()) {
                SkipGroup();
                continue;
            }
            ++depth_;
            ++nested;
            PushState();
            continue;
        }
        if (c == '\\') {
            Skip();
            const int next = Peek();
            if (RtfIsLetter(next)) {
                TRtfToken token;
                int32_t index = -1;
                if (!ReadWord(token, index)) continue;
                if (index == rwU) {
                    addUnit(static_cast<char16_t>(static_cast<uint32_t>(token.Value) & 0xFFFF));
                    SkipUnicodeFallback(ucSkip_);
                } else if (const char16_t unit = GroupTextUnit(index)) {
                    addUnit(unit);
                } else if (!BreaksStory(index)) {
                    convertBytes(); // the word may change the font
                    HandleControlWord(token, index, CurrentTargets());
                }
            } else if (next == '\'') {
                const int value = TakeHexEscape();
                const uint8_t byte = static_cast<uint8_t>(value);
                if (value >= 0) addBytes(&byte, 1);
            } else if (next == '\\' || next == '{' || next == '}') {
                Skip();
                const uint8_t byte = static_cast<uint8_t>(next);
                addBytes(&byte, 1);
            } else if (next >= 0) {
                Skip();
            }
            if (endsWithStop()) break;
            continue;
        }
        if (c < 32) {
            Skip();
            continue;
        }
        const std::span<const uint8_t> window = in_.Window();
        int32_t n = 0;
        while (n < static_cast<int32_t>(window.size()) && window[n] >= 32 && window[n] != '\\' &&
               window[n] != '{' && window[n] != '}' && (!stop || window[n] != stop))
            ++n;
        if (n == 0) n = 1; // the stop character itself
        addBytes(window.data(), n);
        in_.Advance(n);
        if (endsWithStop()) break;
    }
    convertBytes();
    while (nested-- > 0) {
        --depth_;
        PopState();
    }
    return closed;
}

// ---- destinations ----

bool TRtfReader::IsDestination(int32_t index) const {
    static const auto table = [] {
        std::array<bool, RTF_WORD_COUNT> t{};
        for (int32_t w : {rwAftncn,
                          rwAftnsep,
                          rwAftnsepc,
                          rwAnnotation,
                          rwAtnauthor,
                          rwAtnicn,
                          rwAtnid,
                          rwAtnref,
                          rwAtntime,
                          rwAtrfend,
                          rwAtrfstart,
                          rwAuthor,
                          rwAutosavedorigfmt,
                          rwAutosavedorigname,
                          rwBkmkend,
                          rwBkmkstart,
                          rwBuptim,
                          rwColortbl,
                          rwComment,
                          rwCompany,
                          rwCreatim,
                          rwDatafield,
                          rwDo,
                          rwDoccomm,
                          rwDptxbxtext,
                          rwFalt,
                          rwField,
                          rwFile,
                          rwFiletbl,
                          rwFldinst,
                          rwFldrslt,
                          rwFnetwork,
                          rwFontemb,
                          rwFontfile,
                          rwFonttbl,
                          rwFooter,
                          rwFooterf,
                          rwFooterl,
                          rwFooterr,
                          rwFootnote,
                          rwFtncn,
                          rwFtnsep,
                          rwFtnsepc,
                          rwGenerator,
                          rwHeader,
                          rwHeaderf,
                          rwHeaderl,
                          rwHeaderr,
                          rwInfo,
                          rwJpegdata,
                          rwKeywords,
                          rwLevelnumbers,
                          rwLeveltext,
                          rwLfolevel,
                          rwList,
                          rwListlevel,
                          rwListoverride,
                          rwListoverridetable,
                          rwListpicture,
                          rwListtable,
                          rwListtext,
                          rwNextfile,
                          rwNonshppict,
                          rwObjalias,
                          rwObjclass,
                          rwObjdata,
                          rwObject,
                          rwObjname,
                          rwObjsect,
                          rwObjtime,
                          rwOperator,
                          rwPicprop,
                          rwPict,
                          rwPn,
                          rwPnseclvl,
                          rwPntext,
                          rwPntxta,
                          rwPntxtb,
                          rwPrintim,
                          rwPrivate1,
                          rwResult,
                          rwRevtbl,
                          rwRevtim,
                          rwRxe,
                          rwShpinst,
                          rwShppict,
                          rwSp,
                          rwStylesheet,
                          rwSubject,
                          rwTc,
                          rwTemplate,
                          rwTitle,
                          rwTxe,
                          rwUd,
                          rwUpr,
                          rwXe})
            t[static_cast<size_t>(w)] = true;
        return t;
    }();
    return index >= 0 && index < RTF_WORD_COUNT && table[static_cast<size_t>(index)];
}

bool TRtfReader::IsDestinationWord(int32_t index, std::string_view word) const {
    return IsDestination(index) || IsOtherDestinationWord(word);
}

bool TRtfReader::IsDestinationWord(int32_t index, const TRtfToken& token) const {
    // a word longer than the token holds is none of them
    return IsDestination(index) ||
           (token.LetterCount <= RTF_MAX_WORD_LETTERS && IsOtherDestinationWord(token.Word()));
}

bool TRtfReader::IsOrdinaryDestination(int32_t index) const {
    switch (index) {
    case rwListoverridetable:
    case rwShppict:
    case rwFldrslt:
        return true;
    // A note, header or footer, or text box opened inside a story that cannot hold one is
    // text of the story it is in. (While skipping text, or when the text read goes into a
    // note, notes and headers are skipped instead.)
    case rwFootnote:
        return story_ != skBody && !SkippingText() && !doc_.Flag(flReadIntoNote);
    case rwHeader:
    case rwHeaderr:
    case rwHeaderl:
    case rwHeaderf:
    case rwFooter:
    case rwFooterr:
    case rwFooterl:
    case rwFooterf:
        return story_ != skBody && !doc_.Flag(flReadIntoNote) && !doc_.Flag(flReadNoBreaks);
    case rwShpinst:
        return story_ == skNote || story_ == skTextBox;
    default:
        return false;
    }
}

void TRtfReader::HandleDestination(int32_t index, const TRtfToken& token) {
    if (destinationDepth_ >= RTF_MAX_DESTINATION_DEPTH) {
        notes_.DepthLimited = true;
        return SkipGroup();
    }
    struct TNesting {
        int32_t& Depth;
        explicit TNesting(int32_t& depth) : Depth(depth) { ++Depth; }
        ~TNesting() { --Depth; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;
    } nesting(destinationDepth_);
    ReadDestination(index, token);
}

void TRtfReader::ReadDestination(int32_t index, const TRtfToken& token) {
    if (IsOrdinaryDestination(index)) return ReadOrdinaryGroup();
    if (index < 0 && token.Word() == "background") return ReadPageBackground();
    switch (index) {
    case rwFonttbl:
        return ReadFontTable();
    case rwColortbl:
        return ReadColorTable();
    case rwStylesheet:
        return ReadStyleSheet();
    case rwListtable:
        return ReadListTable();
    case rwList:
        return ReadList();
    case rwListlevel:
        return ReadListLevel();
    case rwLeveltext:
        return ReadLevelText();
    case rwListpicture:
        return ReadListPictures();
    case rwListoverride:
        return ReadListOverride();
    case rwLfolevel:
        return ReadOverrideLevel();
    case rwPn:
        return ReadParNumbering(style_ ? style_->ParFormat : st_.CurPar->Format);
    case rwTitle:
        return ReadInfoText(doc_.Props.Title);
    case rwSubject:
        return ReadInfoText(doc_.Props.Subject);
    case rwAuthor:
        return ReadInfoText(doc_.Props.Author);
    case rwOperator:
        return ReadInfoText(doc_.Props.LastModifiedBy);
    case rwKeywords:
        return ReadInfoText(doc_.Props.Keywords);
    case rwDoccomm:
        return ReadInfoText(doc_.Props.Comments);
    case rwCreatim:
        return ReadDate(doc_.Props.Created);
    case rwRevtim:
        return ReadDate(doc_.Props.Modified);
    case rwPrintim:
        return ReadDate(doc_.Props.LastPrinted);
    case rwAutosavedorigfmt: {
        std::u16string text;
        ReadInfoText(text);
        st_.SafeCopyFormat = FormatIndexOfName(WideToUtf8(text));
        return;
    }
    case rwAutosavedorigname: {
        std::u16string text;
        ReadInfoText(text);
        doc_.FileName = WideToUtf8(text);
        return;
    }
    case rwInfo:
        return ReadInfoGroup();
    case rwListoverridetable:
    case rwShppict:
    case rwFldrslt:
        return ReadOrdinaryGroup();
    case rwField:
        if (SkippingText() || (flags_ & sfFieldInstruction)) return SkipGroup();
        return ReadField();
    case rwFldinst:
        return ReadFieldInstruction();
    case rwBkmkstart:
        return ReadBookmarkStart();
    case rwBkmkend:
        return ReadBookmarkEnd();
    case rwXe:
        if (SkippingText() || (flags_ & (sfFieldInstruction | sfHeaderFooter))) return SkipGroup();
        return ReadIndexEntry();
    case rwFootnote:
        if (SkippingText() || doc_.Flag(flReadIntoNote)) return SkipGroup();
        return ReadNote();
    case rwHeader:
    case rwHeaderr:
        return ReadHeaderFooter(hfOddHeader);
    case rwHeaderl:
        return ReadHeaderFooter(hfEvenHeader);
    case rwHeaderf:
        return ReadHeaderFooter(hfFirstHeader);
    case rwFooter:
    case rwFooterr:
        return ReadHeaderFooter(hfOddFooter);
    case rwFooterl:
        return ReadHeaderFooter(hfEvenFooter);
    case rwFooterf:
        return ReadHeaderFooter(hfFirstFooter);
    case rwFtnsep:
        return CheckSeparator(false);
    case rwAftnsep:
        return CheckSeparator(true);
    case rwShpinst:
        return ReadShapeText();
    case rwSp:
        return ReadShapePictureProperty();
    case rwPict:
        return ReadPictureGroup();
    case rwObject:
        return ReadObject();
    case rwObjclass:
    case rwObjname: {
        if (!object_) return SkipGroup();
        std::string text;
        ReadGroupText(nullptr, &text);
        (index == rwObjclass ? object_->ClassName : object_->ObjectName) = text;
        return;
    }
    case rwObjdata:
        if (!object_) return SkipGroup();
        ReadHexData(object_->Data);
        return SkipGroup();
    case rwResult:
        return ReadObjectResult();
    case rwUpr:
        return ReadUnicodeAlternative();
    case rwUd:
        return ReadUnicodeGroup();
    default:
        return SkipGroup();
    }
}

// ---- entry points ----

TLoadError ReadRtf(TDocLoadState& state, TRtfReadNotes* notes) {
    TRtfReader reader(state);
    return reader.Run(notes);
}

namespace {

TLoadError LoadRtfWith(TDocLoadState& state, TRtfReadNotes* notes) {
    TLoadError result;
    state.Doc.PushFlagOn(flLoading);
    result = ReadRtf(state, notes);
    state.Doc.PopFlag();
    state.AppendStoryParagraphs();
    state.DropCharacterStyleRecords();
    return result;
}

} // namespace

TLoadError LoadRtf(TDoc& document, TLoadInput& input, TRtfReadNotes* notes) {
    TDocLoadState state(document, input);
    return LoadRtfWith(state, notes);
}

TLoadError LoadRtfFromMemory(TDoc& document, std::string_view rtf, TRtfReadNotes* notes) {
    TMemoryLoadInput input(rtf);
    TDocLoadState state(document, input);
    // a long document read from memory (a book's working copy) is a long part of a step; a
    // short one (a clip, a template) is no step of its own
    constexpr size_t LongMemoryLoad = size_t{1} << 20;
    const int64_t size = static_cast<int64_t>(rtf.size());
    if (rtf.size() >= LongMemoryLoad)
        state.Progress = [size](int64_t offset) { ReportStepProgress(offset, size); };
    return LoadRtfWith(state, notes);
}

void InstallRtfReader() {
    SetLoadRtfFromMemory(
        [](TDoc& document, std::string_view rtf) { return LoadRtfFromMemory(document, rtf).Ok(); });
}

} // namespace vel
