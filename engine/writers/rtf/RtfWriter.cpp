// The RTF writer's frame: the emitters and escaping rules, the header tables (fonts, colours,
// styles, lists), the information group with the program's own words, and the document
// properties.

#include "engine/writers/rtf/RtfWriter.h"

#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleResolve.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/rtf/RtfWriterImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <charconv>
#include <exception>

namespace vel {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";
// Bytes wait in the writer until this many, then go to the save's output in one block.
constexpr size_t kOutChunk = 1 << 16;

// Sixteen characters hold the longest value, "-2147483648", so the conversion can't run out of
// room.
void AppendNumber(std::string& out, int32_t value) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
}

// Always two digits, high half first: byte 0xE9 becomes \'e9.
void AppendHexEscape(std::string& out, uint8_t byte) {
    out += "\\'";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 15];
}

// The format code's keyword in safe copies.
const char* FormatKeyword(int32_t format) {
    static const char* const names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    // Codes outside the table are pulled to its ends, so -1 reads as "RTF" and 9 as "TXT".
    return names[std::clamp(format, 0, 6)];
}

} // namespace

TRtfWriter::TRtfWriter(TSaveContext& ctx) : ctx_(ctx), doc_(ctx.Doc) {
    const TDocFileState& file = doc_.File;
    const bool compact = (Options().LoadSave.LoadSaveFlags & 0x1) != 0; // SuperCmpctSave
    const bool encrypted = ctx.Options.Format == 4;
    // Bytes above ASCII may go out raw in a settings document, or in a save not made to memory
    // that is compact, encrypted or a safe copy and has no Far East fonts. A compact save to
    // memory therefore still uses escapes.
    eightBit_ = file.SettingsDocument ||
                (!ctx.Options.ToMemory && (compact || encrypted || file.WritingSafeCopy) &&
                 !ctx.FarEastFonts);
    defaultLanguage_ = doc_.Settings.RtfDefaultLanguage != 0 ? doc_.Settings.RtfDefaultLanguage
                                                             : DefaultCharFormat[cfLanguage];
    plain_ = DefaultCharFormat;
    // The document's own font, size and language replace the program's in the baseline, and
    // current_ and target_ both start from it, so no character change is outstanding at the start.
    plain_[cfFont] = doc_.DocDefaultCharFormat[cfFont];
    plain_[cfSize] = doc_.DocDefaultCharFormat[cfSize];
    plain_[cfLanguage] = defaultLanguage_;
    pard_ = DefaultParFormat;
    pard_[paWidowControl] = doc_.Settings.DefaultWidowControl ? 1 : 0;
    current_ = target_ = plain_;
    currentPar_ = pard_;
    styleCount_ = doc_.Styles ? doc_.Styles->Count() : 0;
    // The slack above the block size lets a write cross the limit before the flush, usually
    // without growing the string.
    out_.reserve(kOutChunk + 4096);
}

// ---- output ----

void TRtfWriter::FlushOut() {
    ctx_.WriteText(out_);
    out_.clear();
}

// Leaves pending_ as it was. A caller that puts a keyword or closes a group this way must set the
// flag itself.
void TRtfWriter::Put(std::string_view bytes) {
    out_ += bytes;
    if (out_.size() >= kOutChunk) FlushOut();
}

// A keyword ends at the first character that can't belong to it. pending_ records that nothing has
// ended this one yet, so text that follows must go through Delimit.
void TRtfWriter::Keyword(int32_t word) {
    out_ += '\\';
    out_ += RtfControlWords[word];
    pending_ = true;
    if (out_.size() >= kOutChunk) FlushOut();
}

void TRtfWriter::Toggle(int32_t word, bool on) {
    Keyword(word);
    // The bare word switches a property on, the word with 0 switches it off: \b and \b0. The digit
    // must come before any delimiter.
    if (!on) out_ += '0';
}

void TRtfWriter::KeywordValue(int32_t word, int32_t value) {
    Keyword(word);
    AppendNumber(out_, value);
}

void TRtfWriter::ExtraKeyword(std::string_view word) {
    out_ += '\\';
    out_ += word;
    pending_ = true;
    if (out_.size() >= kOutChunk) FlushOut();
}

// A brace ends the keyword before it, so no space is owed; one written here would become text
// inside the group.
void TRtfWriter::Open() {
    out_ += '{';
    pending_ = false;
}

void TRtfWriter::Close() {
    out_ += '}';
    pending_ = false;
}

// The reader swallows one space after a keyword. Without it "\tab" followed by "x" would read as
// the word "tabx"; a second space would show in the document.
void TRtfWriter::Delimit() {
    if (!pending_) return;
    out_ += ' ';
    pending_ = false;
}

// Works by the class of each byte: class 1 is copied in whole runs, class 2 gets a backslash,
// class 3 goes raw in 8-bit mode, and whatever is left becomes a hex escape.
void TRtfWriter::Text(const uint8_t* bytes, int32_t count) {
    int32_t i = 0;
    while (i < count) {
        const uint8_t c = bytes[i];
        const uint8_t cls = RtfCharClass(c);
        if (cls == 1) {
            int32_t j = i + 1;
            while (j < count && RtfCharClass(bytes[j]) == 1)
                ++j;
            Delimit();
            out_.append(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(j - i));
            i = j;
        } else if (cls == 2) {
            out_ += '\\';
            out_ += static_cast<char>(c);
            pending_ = false;
            ++i;
        } else if (cls == 3 && eightBit_) {
            int32_t j = i + 1;
            while (j < count && RtfCharClass(bytes[j]) == 3)
                ++j;
            Delimit();
            out_.append(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(j - i));
            i = j;
        } else {
            // The escape starts with a backslash, which ends a waiting keyword without a space.
            AppendHexEscape(out_, c);
            pending_ = false;
            ++i;
        }
        if (out_.size() >= kOutChunk) FlushOut();
    }
}

// Like Text, but it ignores eightBit_: a byte outside classes 1 and 2 is always hex-escaped, as
// the tables need.
void TRtfWriter::AnsiString(std::string_view text) {
    for (char ch : text) {
        const uint8_t c = static_cast<uint8_t>(ch);
        const uint8_t cls = RtfCharClass(c);
        if (cls == 1) {
            Delimit();
            out_ += ch;
        } else if (cls == 2) {
            out_ += '\\';
            out_ += ch;
            pending_ = false;
        } else {
            AppendHexEscape(out_, c);
            pending_ = false;
        }
    }
}

// A name kept in UTF-8: characters of the code page as bytes, the rest as \u.
void TRtfWriter::NameText(std::string_view name) {
    // Goes by UTF-16 units, so a character beyond U+FFFF is handled as two halves, each on its
    // own.
    for (char16_t c : Utf8ToWide(name)) {
        bool lossy = false;
        const std::string ansi =
            c > 127 ? WideToAnsi(DefaultCodePage, std::u16string_view(&c, 1), &lossy) : "";
        if (c > 127 && !lossy && ansi.size() == 1)
            AnsiString(ansi);
        else
            WideText(std::u16string_view(&c, 1));
    }
}

void TRtfWriter::FontName(std::string_view name, int32_t charset) {
    // A font of no set is read in the default page; one of a Macintosh set in its Macintosh
    // page, whose bytes this writer does not make.
    uint32_t page = DefaultCodePage;
    if (charset == SYMBOL_CHARSET)
        page = 1252;
    else if (charset >= MAC_CHARSET && charset <= 89)
        page = 0;
    else if (charset != UNDEFINED_VALUE)
        page = CharsetToCodePage(charset);
    for (char16_t c : ModelNameToWide(name)) {
        if (c < 128) {
            AnsiString(std::string(1, static_cast<char>(c)));
            continue;
        }
        bool lossy = false;
        const std::string ansi = page ? WideToAnsi(page, std::u16string_view(&c, 1), &lossy) : "";
        // Unlike NameText this accepts double-byte results, because the font's character set tells
        // the reader which page the bytes belong to.
        if (!ansi.empty() && !lossy)
            AnsiString(ansi);
        else
            WideText(std::u16string_view(&c, 1));
    }
}

void TRtfWriter::WideText(std::u16string_view text) {
    for (char16_t c : text) {
        if (c > 127) {
            // other readers take \u as a signed 16-bit number
            KeywordValue(rwU, static_cast<int16_t>(c));
            out_ += '?';
            pending_ = false;
        } else if (c == u'\t') {
            Keyword(rwTab);
            // The space is written at once, so text added after the tab by any route can't run
            // into the keyword.
            Delimit();
        } else if (c < 32) {
            AppendHexEscape(out_, static_cast<uint8_t>(c));
            pending_ = false;
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out_ += '\\';
            out_ += static_cast<char>(c);
            pending_ = false;
        } else {
            Delimit();
            out_ += static_cast<char>(c);
        }
    }
}

// Writes a text property as a group of its own. Empty text writes nothing, not even an empty
// group.
void TRtfWriter::Destination(int32_t word, std::u16string_view text) {
    const std::string ansi = WideToAnsi(DefaultCodePage, text);
    if (ansi.empty()) return;
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 127; });
    if (!wide) {
        Open();
        Keyword(word);
        WideText(text);
        Close();
        return;
    }
    // Readers that know \ud take its Unicode form; others the ANSI form before it.
    Open();
    Keyword(rwUpr);
    Open();
    Keyword(word);
    AnsiString(ansi);
    Close();
    Open();
    Put("\\*");
    Keyword(rwUd);
    Open();
    Keyword(word);
    WideText(text);
    Close();
    Close();
    Close();
}

// The \* mark tells readers that don't know the keyword to skip the whole group instead of showing
// its text.
void TRtfWriter::Ignorable(int32_t word, std::u16string_view text) {
    if (text.empty()) return;
    Open();
    Put("\\*");
    Keyword(word);
    WideText(text);
    Close();
}

// ---- the frame ----

void TRtfWriter::Run() {
    const TDocSavingOptions& options = ctx_.Options;
    // The encryption header has to precede the first byte of text, and the check block at the end
    // has to follow the last, so both stand outside the buffered output.
    if (options.Format == 4) {
        ctx_.WriteEncryptionHeader();
    }
    if (options.ToMemory && options.Memory) {
        // room for what the range most likely takes; pictures grow the block as they come
        TMemory& m = *options.Memory;
        // Both ends count: paragraphs 3 to 5 are 3, which asks for 768 bytes. The estimate is at
        // least 256 bytes and at most 64 MB, and the 64-bit sum is cut to what Reserve's 32-bit
        // size can hold.
        const int64_t pars = int64_t{options.Range.End.Par} - options.Range.Start.Par + 1;
        const int64_t room = std::min<int64_t>(int64_t{256} * std::max<int64_t>(pars, 1), 1 << 26);
        m.Reserve(static_cast<int32_t>(std::min<int64_t>(m.Size + room, INT32_MAX)));
    }
    // The brace opened here is closed after WriteBody; every group in between must balance or the
    // document ends early for the reader.
    Put("{\\rtf1\\ansi");
    pending_ = true;
    KeywordValue(rwDeflang, defaultLanguage_);
    if (doc_.Settings.DefaultLanguage != 0)
        KeywordValue(rwDeflangcoding, doc_.Settings.DefaultLanguage);
    if (doc_.Settings.DefaultWidowControl) Keyword(rwWidowctrl);
    // Tables come before the body because its text refers to fonts, colours, styles and lists by
    // number. Fonts and colours also precede the style sheet, whose formats use them.
    WriteFontTable();
    WriteColorTable();
    WriteStyleSheet();
    if (ctx_.ListCount > 0) WriteListTables();
    WriteInfo();
    WriteDocumentProperties();
    WriteBody();
    Close();
    // Less than a block may still wait in out_. It must reach the context before the context is
    // flushed and before the check block is written.
    FlushOut();
    if (ctx_.IsFileSave()) ctx_.Flush();
    if (options.Format == 4) ctx_.WriteCheckBlock();
}

// Fonts keep their registered index as their \f number. Unused ones are left out, so the numbers
// may have gaps, but a format's font word needs no translation.
void TRtfWriter::WriteFontTable() {
    const TFontManager* fonts = FontManager();
    Open();
    Keyword(rwFonttbl);
    if (fonts)
        for (int32_t i = 0; i < fonts->RegFontCount(); ++i) {
            if (!ctx_.IsFontUsed(i)) continue;
            const TRegFont& font = *fonts->GetRegFont(i);
            int32_t charset = font.CharacterSet;
            // A font with the default character set takes its family's, when it belongs to a known
            // family, so that the name and the text are read in a definite page.
            if (charset == DEFAULT_CHARSET && font.Family >= 0 &&
                font.Family < fonts->FamilyCount())
                charset = fonts->Family(font.Family).CharacterSet;
            Open();
            KeywordValue(rwF, i);
            // a font named without a character set is read back without one
            if (charset != UNDEFINED_VALUE) KeywordValue(rwFcharset, charset);
            FontName(font.Name, charset); // escaped even in 8-bit mode
            PutChar(';');
            Close();
        }
    Close();
}

void TRtfWriter::WriteColorTable() {
    Open();
    Keyword(rwColortbl);
    // The empty first entry is colour 0, the automatic colour; the loop therefore starts at 1, and
    // a colour's place in UsedColors is its number in the file.
    PutChar(';');
    pending_ = false;
    for (size_t i = 1; i < ctx_.UsedColors.size(); ++i) {
        // Red is the lowest byte: 0x336699 is written as red 153, green 102, blue 51.
        const uint32_t c = static_cast<uint32_t>(ctx_.UsedColors[i]);
        KeywordValue(rwRed, static_cast<int32_t>(c & 0xFF));
        KeywordValue(rwGreen, static_cast<int32_t>((c >> 8) & 0xFF));
        KeywordValue(rwBlue, static_cast<int32_t>((c >> 16) & 0xFF));
        PutChar(';');
        pending_ = false;
    }
    Close();
}

// The low byte holds the modifier bits and the next byte the key code. 0x7404 is code 116 with bit
// 4, written as \ctrl\fn5. A key with no code writes nothing, even if modifiers are set.
void TRtfWriter::WriteHotKey(int32_t key) {
    const int32_t shift = key & 0xFF;
    const int32_t code = (key >> 8) & 0xFF;
    if (code == 0) return;
    Open();
    Put("\\*");
    Keyword(rwKeycode);
    if (shift & 1) Keyword(rwShift);
    if (shift & 4) Keyword(rwCtrl);
    if (shift & 2) Keyword(rwAlt);
    if (code >= 112 && code <= 135) {
        KeywordValue(rwFn, code - 111);
    } else {
        // This space ends the keyword before it and is swallowed, so the next character is the key
        // itself.
        PutChar(' ');
        pending_ = false;
        const char c = static_cast<char>(code);
        if (c == '\\' || c == '{' || c == '}') PutChar('\\');
        if (code >= 32 && code < 128)
            PutChar(c);
        else
            AppendHexEscape(out_, static_cast<uint8_t>(code));
    }
    Close();
}

void TRtfWriter::WriteStyleSheet() {
    if (!doc_.Styles || doc_.Styles->Count() == 0) return;
    inStyleSheet_ = true;
    const TStyleList& styles = *doc_.Styles;
    // The effective formats of every style at once: a chain of bases is merged once, not
    // once for each style on it.
    std::vector<TCharFormat> chars;
    std::vector<TParFormat> pars;
    // chars and pars are indexed by style number, in step with the loop below.
    ResolveAllStyles(styles, 0, chars, pars);
    Open();
    Keyword(rwStylesheet);
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const TStyle& style = *styles.Get(i);
        Open();
        // Style 0 carries no number, which in RTF marks the default paragraph style.
        if (i > 0) KeywordValue(rwS, i);
        if (style.HotKey) WriteHotKey(style.HotKey);
        if (style.BaseStyle >= 0) KeywordValue(rwSbasedon, style.BaseStyle);
        if (style.NextStyle >= 0) KeywordValue(rwSnext, style.NextStyle);
        // The effective formatting, for readers that do not follow base styles.
        TCharFormat c = chars[static_cast<size_t>(i)];
        TParFormat p = pars[static_cast<size_t>(i)];
        // Words that no style in the chain sets get a definite value here, so a reader that
        // ignores base styles still sees complete formatting.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (c[w] == UNDEFINED_VALUE)
                c[w] = w == cfLanguage ? defaultLanguage_ : DefaultCharFormat[w];
        WriteCharDiff(c, nullptr);
        // The style number and the in-table state belong to a paragraph, not to a style. Setting
        // them to the defaults makes them equal to the base WriteParDiff compares with.
        p[paStyle] = DefaultParFormat[paStyle];
        p[paInTable] = DefaultParFormat[paInTable];
        if (p[paOutlineLevel] == 9 || style.IsHeading())
            p[paOutlineLevel] = DefaultParFormat[paOutlineLevel];
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            if (p[w] == UNDEFINED_VALUE) p[w] = DefaultParFormat[w];
        WriteParDiff(p, &DefaultParFormat);
        // The style's own settings, which this program reads in place of the above.
        Open();
        Put("\\*");
        Keyword(rwStloverrides);
        WriteCharDiff(style.CharFormat, nullptr);
        TParFormat own = style.ParFormat;
        // Left undefined, not default: with no base to compare against, a default value would
        // count as one of the style's own settings.
        own[paInTable] = UNDEFINED_VALUE;
        WriteParDiff(own, nullptr);
        Close();
        std::string name = style.Name;
        if (style.HasLowerCaseRtfName())
            std::transform(name.begin(), name.end(), name.begin(), [](char ch) {
                return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
            });
        NameText(name);
        PutChar(';');
        Close();
    }
    // Character styles are numbered after the paragraph styles so that the two never share a
    // number. With 12 styles the default is \cs12, the footnote reference \cs13 and the endnote
    // reference \cs14.
    std::string defaults = "{\\*\\cs";
    AppendNumber(defaults, styleCount_);
    defaults += "\\additive Default Paragraph Font;}";
    Put(defaults);
    for (int k = 1; k <= 2; ++k) {
        std::string reference = "{\\*\\cs";
        AppendNumber(reference, styleCount_ + k);
        reference += "\\additive\\sbasedon";
        AppendNumber(reference, styleCount_);
        Put(reference);
        pending_ = true;
        // note references are raised
        Keyword(rwSuper);
        // Ends \super; without it the keyword would run into the style's name.
        PutChar(' ');
        Put(k == 1 ? "Footnote Reference;}" : "Endnote Reference;}");
        pending_ = false;
    }
    Close();
    inStyleSheet_ = false;
}

// Pictures are gathered and written first because WriteListLevel refers to a bullet by its place
// in listPictures_. A picture used by several levels is stored once, and the order must not change
// after this.
void TRtfWriter::WriteListTables() {
    inListTable_ = true;
    Open();
    Put("\\*");
    Keyword(rwListtable);
    const std::vector<const TAutoList*>& lists = ctx_.UsedLists();
    for (const TAutoList* list : lists)
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l) {
            TDocObject* picture = list->Levels[static_cast<size_t>(l)].PictureBullet;
            if (picture && std::find(listPictures_.begin(), listPictures_.end(), picture) ==
                               listPictures_.end())
                listPictures_.push_back(picture);
        }
    if (!listPictures_.empty()) {
        Open();
        Put("\\*");
        Keyword(rwListpicture);
        for (TDocObject* picture : listPictures_) {
            Open();
            Put("\\*");
            Keyword(rwShppict);
            WritePicture(*picture);
            Close();
        }
        Close();
    }
    for (const TAutoList* list : lists) {
        Open();
        Keyword(rwList);
        if (list->IsSingleLevel()) Keyword(rwListsimple);
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l)
            WriteListLevel(list->Levels[static_cast<size_t>(l)]);
        // The list's identity is its save number plus 65535, so number 1 gives 65536. The override
        // table below must compute the same sum, or its entry would point to no list.
        KeywordValue(rwListid, ctx_.ListSaveNumber(static_cast<int32_t>(list->Handle())) + 65535);
        Close();
    }
    Close();
    Open();
    Put("\\*");
    Keyword(rwListoverridetable);
    for (const TAutoList* list : lists) {
        const int32_t number = ctx_.ListSaveNumber(static_cast<int32_t>(list->Handle()));
        Open();
        Keyword(rwListoverride);
        KeywordValue(rwListid, number + 65535);
        // Each list gets one override that changes nothing; it exists because paragraphs name the
        // \ls number, not the list itself.
        KeywordValue(rwListoverridecount, 0);
        KeywordValue(rwLs, number);
        Close();
    }
    Close();
    inListTable_ = false;
}

void TRtfWriter::WriteListLevel(const TListLevel& level) {
    Open();
    Keyword(rwListlevel);
    KeywordValue(rwLevelstartat, level.StartNumber);
    KeywordValue(rwLevelnfc, level.NumberFormat);
    if (level.PictureBullet) {
        auto it = std::find(listPictures_.begin(), listPictures_.end(), level.PictureBullet);
        // Counts from 0 and relies on WriteListTables having added every used level's bullet to
        // listPictures_ beforehand.
        KeywordValue(rwLevelpicture, static_cast<int32_t>(it - listPictures_.begin()));
    }
    KeywordValue(rwLeveljc, level.Alignment & 0xFF);
    // The level text always in escapes: its placeholders are control bytes.
    const std::u16string& text = level.LevelText;
    Open();
    Keyword(rwLeveltext);
    PutChar(' ');
    pending_ = false;
    // The level text starts with its own length as one byte, hence the limit of 255. Placeholder 0
    // followed by a full stop becomes \'02\'00. and then the closing semicolon.
    AppendHexEscape(out_, static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
    for (char16_t c : text) {
        if (c < 32) {
            AppendHexEscape(out_, static_cast<uint8_t>(c));
        } else if (c < 128) {
            if (c == u'\\' || c == u'{' || c == u'}') PutChar('\\');
            PutChar(static_cast<char>(c));
        } else {
            KeywordValue(rwU, static_cast<int16_t>(c));
            // The space ends the number and the question mark is the substitute; together they
            // count as one character of the level text.
            Put(" ?");
        }
        pending_ = false;
    }
    Put(";}");
    Open();
    // Tells the reader which characters of the level text are placeholders. The positions are
    // small byte values, so they too are written as escapes.
    Keyword(rwLevelnumbers);
    PutChar(' ');
    for (char position : LevelNumbersText(text))
        AppendHexEscape(out_, static_cast<uint8_t>(position));
    Put(";}");
    pending_ = false;
    KeywordValue(rwLevelfollow, level.Follow);
    if (level.NoRestart) Keyword(rwLevelnorestart);
    if (level.Legal) Keyword(rwLevellegal);
    WriteCharDiff(level.CharFormat, nullptr);
    // Every set word: a level that sets an indent to 0 overrides the paragraph's.
    WriteParDiff(level.ParFormat, nullptr);
    Close();
}

// A value of 0 means the date was never set, and the group is left out instead of giving a false
// date.
void TRtfWriter::WriteTime(int32_t word, double value) {
    if (value == 0) return;
    const TSystemTime t = DecodeDateTime(value);
    Open();
    Keyword(word);
    KeywordValue(rwYr, t.Year);
    KeywordValue(rwMo, t.Month);
    KeywordValue(rwDy, t.Day);
    KeywordValue(rwHr, t.Hour);
    KeywordValue(rwMin, t.Minute);
    KeywordValue(rwSec, t.Second);
    Close();
}

void TRtfWriter::WriteInfo() {
    const TDocFileState& file = doc_.File;
    const TDocProps& props = doc_.Props;
    const TSaveEnvironment& env = SaveEnvironment();
    const bool copy = (ctx_.Options.Flags & sfCopy) != 0;
    Ignorable(rwGenerator, u"Velmoran Word Processor 3.2.11.0;");
    Open();
    Keyword(rwInfo);
    // A safe copy records the name and format of the document it stands for, as its own file shows
    // neither.
    if (file.WritingSafeCopy) {
        Ignorable(rwAutosavedorigname, Utf8ToWide(ctx_.Options.OwnFileName));
        Ignorable(rwAutosavedorigfmt, Utf8ToWide(FormatKeyword(doc_.FormatCode)));
    }
    // The last editor is named just when it differs from the author, and the revision time below
    // just when it differs from the creation time.
    if (props.LastModifiedBy != props.Author) Destination(rwOperator, props.LastModifiedBy);
    WriteTime(rwCreatim, props.Created);
    if (props.Modified != props.Created) WriteTime(rwRevtim, props.Modified);
    WriteTime(rwPrintim, props.LastPrinted);
    Destination(rwTitle, props.Title);
    Destination(rwSubject, props.Subject);
    Destination(rwAuthor, props.Author);
    Destination(rwKeywords, props.Keywords);
    Destination(rwDoccomm, props.Comments);
    if (file.WritingSafeCopy && file.ClipDocument) Keyword(rwDavevuvode);
    const bool davevuVodeSave = doc_.Settings.DavevuVode != 0;
    const bool saveCaret = (Options().LoadSave.LoadSaveFlags & 0x8) != 0; // SaveCaretPos
    if (file.WritingSafeCopy || davevuVodeSave || (saveCaret && !copy)) {
        // When the document being saved was made from another, the caret is taken from that source
        // document. Paragraph 0 and offset 0 are not written, so a missing keyword means 0.
        const TDocPosition& caret = file.SourceDocument ? file.SourceDocument->Caret : doc_.Caret;
        if (caret.Par > 0) KeywordValue(rwDskparnr, caret.Par);
        if (caret.Offset > 0) KeywordValue(rwDskcharnr, caret.Offset);
    }
    const TDocSettings& s = doc_.Settings;
    // A plain copy leaves the writing target out; safe copies, backups and clipboard documents
    // keep it.
    if (s.WritingTarget != 0 &&
        (!copy || file.WritingSafeCopy || file.MakingBackup || file.ClipDocument)) {
        KeywordValue(rwWrttargtype, s.WritingTargetUnit);
        KeywordValue(rwWrttarg, s.WritingTarget);
        KeywordValue(rwWrttargrelto, s.WritingTargetBase);
    }
    if (env.Copying || env.ClipSaving) KeywordValue(rwTblseltype, env.SavedTableSelectionKind);
    Close();
}

// Most settings are written just when they differ from the value a reader assumes without them: a
// default tab of 720 twips, half an inch, leaves no trace. A changed default here must match what
// the reader assumes.
void TRtfWriter::WriteDocumentProperties() {
    if (doc_.Zoom != 100) KeywordValue(rwViewscale, doc_.Zoom);
    switch (doc_.ZoomMode) {
    case 1:
        KeywordValue(rwViewzk, 2);
        break;
    case 2:
        KeywordValue(rwViewzk, 3);
        break;
    case 3:
    case 4:
        KeywordValue(rwViewzk, 1);
        break;
    default:
        break;
    }
    if (doc_.DefaultTab != 720) KeywordValue(rwDeftab, doc_.DefaultTab);
    Keyword(rwHtmautsp);
    Keyword(rwUseltbaln);
    Keyword(rwAlntblind);
    static constexpr int32_t footnoteNumbers[] = {rwFtnnar, rwFtnnruc, rwFtnnrlc, rwFtnnauc,
                                                  rwFtnnalc};
    static constexpr int32_t endnoteNumbers[] = {rwAftnnar, rwAftnnruc, rwAftnnrlc, rwAftnnauc,
                                                 rwAftnnalc};
    // Note settings are written for the whole document, from the first section, so Sections must
    // not be empty here.
    const TSection& first = *doc_.Sections.front();
    const TNoteSettings& fn = first.Footnotes;
    if (fn.Position == 1) Keyword(rwFtnbj);
    if (fn.Position == 2) Keyword(rwFtntj);
    // Formats 0 to 4 index the table above; any other value, negative ones included, falls to
    // rwFtnnchi. The endnote line below follows the same rule with its own table.
    Keyword(fn.NumberFormat >= 0 && fn.NumberFormat <= 4 ? footnoteNumbers[fn.NumberFormat]
                                                         : rwFtnnchi);
    if (fn.StartNumber != 1) KeywordValue(rwFtnstart, fn.StartNumber);
    if (fn.Restart == 1) Keyword(rwFtnrestart);
    if (fn.Restart == 2) Keyword(rwFtnrstpg);
    const THyphenationSettings& h = doc_.Hyphenation;
    if (h.Automatic) KeywordValue(rwHyphauto, 1);
    // Here the keyword marks the exception: hyphenating capitals is the reader's default, so just
    // switching it off is written.
    if (!h.Capitals) KeywordValue(rwHyphcaps, 0);
    if (h.Zone != 360) KeywordValue(rwHyphhotz, h.Zone);
    if (h.ConsecutiveLimit != 0) KeywordValue(rwHyphconsec, h.ConsecutiveLimit);
    const TNoteSettings& en = first.Endnotes;
    if (en.Position == 0) Keyword(rwAendnotes);
    if (en.Position == 3) Keyword(rwAenddoc);
    Keyword(en.NumberFormat >= 0 && en.NumberFormat <= 4 ? endnoteNumbers[en.NumberFormat]
                                                         : rwAftnnchi);
    if (en.StartNumber != 1) KeywordValue(rwAftnstart, en.StartNumber);
    if (en.Restart == 1) Keyword(rwAftnrestart);
    if (doc_.Settings.PageColor != AUTOMATIC_COLOR) WritePageBackground();
}

// Each shape property is a \sp group holding a name in \sn and a value in \sv. The colour is
// masked to its three colour bytes and written in decimal, with red lowest: pure red is 255, pure
// blue 16711680.
void TRtfWriter::WritePageBackground() {
    // The background shows in the page view; it is a filled rectangle shape.
    ExtraKeyword("viewbksp1");
    Open();
    Put("\\*");
    ExtraKeyword("background");
    Open();
    ExtraKeyword("shp");
    Open();
    Put("\\*");
    Keyword(rwShpinst);
    const std::pair<const char*, int32_t> properties[] = {
        {"shapeType", 1}, {"fFilled", 1}, {"fillColor", doc_.Settings.PageColor & 0xFFFFFF}};
    for (const auto& [name, value] : properties) {
        Open();
        Keyword(rwSp);
        Open();
        Keyword(rwSn);
        // The leading space ends \sn, since Put adds no delimiter of its own; the value after \sv
        // needs the same.
        Put(std::string(" ") + name);
        Close();
        Open();
        Keyword(rwSv);
        Put(" " + std::to_string(value));
        Close();
        Close();
    }
    Close();
    Close();
    Close();
}

// ---- entry ----

uint8_t WriteRtf(TSaveContext& ctx) {
    // The writer is built inside the callable, so RunWriter encloses its constructor as well as
    // Run.
    return RunWriter([&] { TRtfWriter(ctx).Run(); });
}

} // namespace vel
