/*
 * Translates field instruction texts into option structures and back. Most parsers go through
 * ParseArgs, which has SplitArgs cut the text into unescaped arguments and then sorts them into
 * one main argument and the switches; the builders write quoted and escaped text that the same
 * splitter can read again. Ruby, symbol and date-picture texts are scanned for their own marks.
 * The remaining functions apply number and case switches and order index entries. Nothing is kept
 * between calls.
 */
#include "engine/model/FieldCodes.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Units.h"
#include "engine/model/StyleSheet.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <initializer_list>

namespace vel {

namespace {

struct TArg {
    std::u16string Text;
    bool Quoted = false; // a quoted argument is never a switch, whatever it starts with
};

// Cuts everything after the keyword at spaces outside quotes and at closing quotes. The text
// HYPERLINK "a b" \l "x" gives a b, \l and x, the first and last marked as quoted. An argument
// left empty, such as "", is dropped, so no entry has an empty Text.
std::vector<TArg> SplitArgs(std::u16string_view instruction) {
    std::vector<TArg> out;
    size_t i = 0;
    while (i < instruction.size() && instruction[i] == u' ')
        ++i;
    while (i < instruction.size() && instruction[i] != u' ')
        ++i; // the keyword
    std::u16string raw;
    bool inQuote = false;
    auto flush = [&] {
        if (raw.empty()) return;
        TArg arg;
        std::u16string_view v = raw;
        if (!v.empty() && v.front() == u'"') {
            arg.Quoted = true;
            v.remove_prefix(1);
        }
        if (!v.empty() && v.back() == u'"') {
            // The quote is escaped only when an odd run of backslashes precedes it: a path
            // such as "C:\\dir\\" ends with an escaped backslash and a closing quote.
            size_t slashes = 0;
            // The bound keeps the index at 0 or above. A single backslash before the quote, as in
            // an unquoted a\", leaves the quote in place for the unescaping loop to turn into a".
            while (slashes + 1 < v.size() && v[v.size() - 2 - slashes] == u'\\')
                ++slashes;
            if (slashes % 2 == 0) v.remove_suffix(1);
        }
        for (size_t k = 0; k < v.size(); ++k) {
            if (v[k] == u'\\' && k + 1 < v.size() && (v[k + 1] == u'\\' || v[k + 1] == u'"')) ++k;
            arg.Text += v[k];
        }
        if (!arg.Text.empty()) out.push_back(std::move(arg));
        raw.clear();
    };
    for (; i < instruction.size(); ++i) {
        char16_t c = instruction[i];
        // A backslash escapes a double quote or a backslash and nothing else: "\\" before a
        // quote leaves the quote a real one (paths ending in a backslash), while "a\ b" is
        // two arguments. The pairs are unescaped in flush.
        const char16_t next = i + 1 < instruction.size() ? instruction[i + 1] : u'\0';
        if (c == u'\\' && (next == u'"' || next == u'\\')) {
            raw += c;
            raw += instruction[++i];
        } else if (c == u'"') {
            raw += c;
            if (!inQuote) {
                inQuote = true;
            } else {
                inQuote = false;
                flush(); // a closing quote ends the argument even when text follows
            }
        } else if (c == u' ' && !inQuote) {
            flush();
        } else {
            raw += c;
        }
    }
    flush();
    return out;
}

bool IsSwitch(const TArg& a) {
    return !a.Quoted && a.Text.size() >= 2 && a.Text[0] == u'\\';
}

// The main argument and the switches with their values. Switches of the valued list and the
// format switches \* \# \@ take the next argument as their value.
struct TFieldArgs {
    std::u16string Main;
    bool HasMain = false;
    std::vector<std::pair<std::u16string, std::u16string>> Switches;

    // Returns the value of the first switch of that name; a repeated one is ignored. A switch
    // without a value gives a pointer to an empty string, and nullptr means the switch is absent,
    // which is what Has relies on. The pointer leads into Switches and lives no longer than this
    // object.
    const std::u16string* Value(std::u16string_view name) const {
        for (const auto& s : Switches)
            if (s.first == name) return &s.second;
        return nullptr;
    }
    bool Has(std::u16string_view name) const { return Value(name) != nullptr; }
};

// A switch of the field's own that takes a value must be listed in valued, even if the caller
// never reads it. Otherwise the value is left over and, when no main argument has come yet,
// becomes Main. Plain arguments after the first are ignored, and names are compared with their
// case.
TFieldArgs ParseArgs(std::u16string_view instruction,
                     std::initializer_list<std::u16string_view> valued) {
    TFieldArgs out;
    std::vector<TArg> args = SplitArgs(instruction);
    for (size_t i = 0; i < args.size(); ++i) {
        if (IsSwitch(args[i])) {
            std::u16string name = args[i].Text, value;
            bool takes = name == u"\\*" || name == u"\\#" || name == u"\\@" ||
                         std::find(valued.begin(), valued.end(), name) != valued.end();
            // A following switch is never taken as a value, so in \e \h the value of \e is empty.
            // A quoted argument that starts with a backslash can be one.
            if (takes && i + 1 < args.size() && !IsSwitch(args[i + 1])) value = args[++i].Text;
            out.Switches.emplace_back(std::move(name), std::move(value));
        } else if (!out.HasMain) {
            out.Main = args[i].Text;
            out.HasMain = true;
        }
    }
    return out;
}

std::u16string Trim(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t'))
        ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t'))
        --b;
    return std::u16string(s.substr(a, b - a));
}

std::u16string Quoted(std::u16string_view text) {
    return u"\"" + EscapeFieldText(text) + u"\"";
}

// Widens byte by byte, which is right only for ASCII such as the digits passed here.
std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Letters and digits; the punctuation blocks and Latin-1 signs are not.
bool IsCharAlphaNumericW(char16_t c) {
    if (c < 0x80) return IsDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    return c < 0x2000 || c > 0x2BFF;
}

// A three-character switch such as \r2 or \y3: its digit, or -1.
int32_t DigitSwitch(const TFieldArgs& args, char16_t letter) {
    // ParseArgs keeps \r2 as a switch named \r2, digit included, so the name is taken apart here.
    // Only a single digit fits; \r10 has four characters and is passed over.
    for (const auto& s : args.Switches)
        if (s.first.size() == 3 && s.first[1] == letter && IsDigit(s.first[2]))
            return s.first[2] - u'0';
    return -1;
}

// Digits as a number, saturating instead of overflowing on text from other programs.
int32_t ParseDigits(std::u16string_view s, size_t& i) {
    int64_t v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // v is at most INT32_MAX before the step, so v * 10 + 9 fits in 64 bits. i still moves
        // past all the digits of a capped number.
        v = std::min<int64_t>(v * 10 + (s[i] - u'0'), INT32_MAX);
        ++i;
    }
    return static_cast<int32_t>(v);
}

int32_t NumberOf(const std::u16string* text, int32_t fallback) {
    if (!text || text->empty() || !IsDigit((*text)[0])) return fallback;
    size_t i = 0;
    return ParseDigits(*text, i);
}

} // namespace

std::vector<std::u16string> SplitFieldCode(std::u16string_view instruction) {
    std::vector<std::u16string> out;
    for (TArg& a : SplitArgs(instruction))
        out.push_back(std::move(a.Text));
    return out;
}

std::u16string EscapeFieldText(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

std::u16string FieldKeyword(std::u16string_view instruction) {
    size_t a = instruction.find_first_not_of(u' ');
    if (a == std::u16string_view::npos) return {};
    size_t b = instruction.find(u' ', a);
    return std::u16string(instruction.substr(a, b == std::u16string_view::npos ? b : b - a));
}

namespace {

// Equation arguments escape their separators and the backslash.
std::u16string EscapeEquationText(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u',' || c == u'(' || c == u')' || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Switches are named in any case; the name is given in lower case.
bool StartsWithSwitch(std::u16string_view text, std::u16string_view name) {
    if (text.size() < name.size()) return false;
    // Only letters are folded: setting 0x20 on the backslash would turn it into a bar and no name
    // would match.
    for (size_t i = 0; i < name.size(); ++i)
        if ((IsAsciiLetter(text[i]) ? (text[i] | 0x20) : text[i]) != name[i]) return false;
    return true;
}

} // namespace

std::u16string BuildRubyField(const TRubyField& ruby) {
    auto number = [](int32_t value) { return Utf8ToWide(std::to_string(value)); };
    std::u16string out = u"EQ \\* jc" + number(ruby.Alignment);
    if (!ruby.Font.empty()) out += u" \\* \"Font:" + ruby.Font + u"\"";
    out += u" \\* hps" + number(ruby.GuideSize) + u" \\o\\ad(\\s\\up " + number(ruby.Raise) + u"(" +
           EscapeEquationText(ruby.Guide) + u")," + EscapeEquationText(ruby.Base) + u")";
    return out;
}

bool ParseRubyField(std::u16string_view instruction, std::u16string& base) {
    // \o, its alignment switches, then the arguments in parentheses
    size_t at = 0;
    for (;; ++at) {
        at = instruction.find(u'\\', at);
        if (at == std::u16string_view::npos) return false;
        if (StartsWithSwitch(instruction.substr(at), u"\\o") &&
            (at + 2 >= instruction.size() || instruction[at + 2] == u'\\' ||
             instruction[at + 2] == u'(' || instruction[at + 2] == u' '))
            break;
    }
    at += 2;
    while (at < instruction.size() && instruction[at] != u'(') {
        if (instruction[at] != u'\\' && instruction[at] != u' ' && !IsAsciiLetter(instruction[at]))
            return false;
        ++at;
    }
    if (at >= instruction.size()) return false;
    std::vector<std::u16string> arguments(1);
    std::vector<bool> raised(1, false);
    int32_t depth = 0;
    for (++at; at < instruction.size(); ++at) {
        const char16_t c = instruction[at];
        if (c == u'\\' && at + 1 < instruction.size()) {
            const char16_t next = instruction[at + 1];
            if (next == u',' || next == u'(' || next == u')' || next == u'\\') {
                arguments.back() += next;
                ++at;
                continue;
            }
            if (depth == 0 && arguments.back().empty() &&
                (StartsWithSwitch(instruction.substr(at), u"\\s\\up") ||
                 StartsWithSwitch(instruction.substr(at), u"\\s\\do")))
                raised.back() = true;
        }
        if (c == u'(') ++depth;
        if (c == u')' && depth-- == 0) break;
        if (c == u',' && depth == 0) {
            arguments.emplace_back();
            raised.push_back(false);
            continue;
        }
        arguments.back() += c;
    }
    // Running off the end means the outer parenthesis was never closed. Equal flags mean that
    // neither or both arguments are shifted, and the base cannot be told.
    if (at >= instruction.size() || arguments.size() != 2 || raised[0] == raised[1]) return false;
    std::u16string& text = raised[0] ? arguments[1] : arguments[0];
    const size_t first = text.find_first_not_of(u' ');
    base = first == std::u16string::npos
               ? std::u16string()
               : text.substr(first, text.find_last_not_of(u' ') - first + 1);
    return true;
}

void ParseHyperlinkField(std::u16string_view instruction, THyperlinkInfo& out) {
    // \t is listed although it is not read, so that its value is not taken for the address.
    TFieldArgs args = ParseArgs(instruction, {u"\\l", u"\\o", u"\\t"});
    out.Address = args.Main;
    const std::u16string* location = args.Value(u"\\l");
    const std::u16string* tooltip = args.Value(u"\\o");
    out.Location = location ? *location : std::u16string();
    out.Tooltip = tooltip ? *tooltip : std::u16string();
}

std::u16string BuildHyperlinkField(std::u16string_view address, std::u16string_view location,
                                   std::u16string_view tooltip) {
    std::u16string out = u"HYPERLINK ";
    if (!address.empty()) {
        std::u16string a(address);
        // An address with an at sign but neither // nor mailto: is taken for a bare mail address
        // and gets the scheme.
        if (a.find(u'@') != std::u16string::npos && a.find(u"//") == std::u16string::npos &&
            a.find(u"mailto:") == std::u16string::npos)
            a = u"mailto:" + a;
        out += Quoted(a);
    }
    if (!location.empty()) out += u" \\l " + Quoted(location);
    if (!tooltip.empty()) out += u" \\o " + Quoted(tooltip);
    return out;
}

void ParseTocField(std::u16string_view instruction, TTocOptions& out) {
    out = TTocOptions{};
    TFieldArgs args = ParseArgs(instruction, {u"\\o", u"\\e", u"\\p", u"\\b", u"\\c", u"\\f",
                                              u"\\l", u"\\s", u"\\d", u"\\t", u"\\a"});
    if (args.Has(u"\\n")) out.PageNumbers = 0;
    // \r0 stands for the leader each paragraph has of its own (255).
    if (int32_t n = DigitSwitch(args, u'r'); n >= 0) {
        out.RightAligned = 1;
        out.Leader = static_cast<uint8_t>(n - 1);
    }
    if (const std::u16string* levels = args.Value(u"\\o");
        levels && !levels->empty() && (*levels)[0] == u'1') {
        char16_t last = levels->back();
        // The last character is the deepest level: 1-3 gives 3, 1- falls back to 3 and 1-0 is
        // raised to 1.
        out.Levels = std::clamp(IsDigit(last) ? last - u'0' : 3, 1, 9);
    }
    if (const std::u16string* separator = args.Value(u"\\e")) {
        out.ShowTitle = 1;
        out.Title = *separator;
    }
}

// Alignment and leader are written only with page numbers on. Adding 1 undoes the parser's step,
// and the mask takes leader 255 back to \r0.
std::u16string BuildTocField(const TTocOptions& o) {
    std::u16string out = u"TOC \\h \\o \"1-" + Ascii(std::to_string(o.Levels)) + u"\"";
    if (!o.PageNumbers)
        out += u" \\n";
    else if (o.RightAligned)
        out += u" \\r" + Ascii(std::to_string((o.Leader + 1) & 0xFF));
    else
        out += u" \\p \" \"";
    if (o.ShowTitle) out += u" \\e " + Quoted(o.Title);
    return out;
}

void ParseXEField(std::u16string_view instruction, TXEOptions& out) {
    out = TXEOptions{};
    TFieldArgs args = ParseArgs(instruction, {u"\\t", u"\\r", u"\\y", u"\\f"});
    out.Entry = Trim(args.Main);
    if (const std::u16string* t = args.Value(u"\\t")) out.CrossReference = *t;
    if (const std::u16string* r = args.Value(u"\\r")) out.Bookmark = WideToUtf8(Trim(*r));
    out.Bold = args.Has(u"\\b");
    out.Italic = args.Has(u"\\i");
}

std::u16string BuildXEField(const TXEOptions& o) {
    std::u16string out = u"XE " + Quoted(o.Entry);
    if (!o.CrossReference.empty()) out += u" \\t " + Quoted(o.CrossReference);
    if (!o.Bookmark.empty()) out += u" \\r " + Quoted(Utf8ToWide(o.Bookmark));
    if (o.Bold) out += u" \\b";
    if (o.Italic) out += u" \\i";
    return out;
}

void ParseIndexField(std::u16string_view instruction, TIndexOptions& out) {
    out = TIndexOptions{};
    out.Language = static_cast<int32_t>(UserDefaultLangId());
    TFieldArgs args = ParseArgs(instruction, {u"\\c", u"\\e", u"\\h", u"\\z", u"\\b", u"\\d",
                                              u"\\f", u"\\g", u"\\k", u"\\l", u"\\p", u"\\s"});
    out.Columns = std::clamp(NumberOf(args.Value(u"\\c"), 0), 0, 4);
    if (const std::u16string* e = args.Value(u"\\e")) out.TabSeparator = *e == u"\t";
    out.HeadingLetters = args.Has(u"\\h");
    out.RunIn = args.Has(u"\\r");
    // A language this program does not know (a damaged or foreign file) keeps the default.
    if (const int32_t language = NumberOf(args.Value(u"\\z"), out.Language);
        language > 0 && IsKnownLangId(static_cast<uint32_t>(language)))
        out.Language = language;
    if (int32_t d = DigitSwitch(args, u'y'); d >= 1) out.LevelSwitch = static_cast<uint8_t>(d - 1);
}

std::u16string BuildIndexField(const TIndexOptions& o) {
    std::u16string out = u"INDEX \\c \"" + Ascii(std::to_string(o.Columns)) + u"\"";
    if (o.TabSeparator) out += u" \\e \"\t\"";
    if (o.HeadingLetters) out += u" \\h \"A\"";
    if (o.RunIn) out += u" \\r";
    out += u" \\z \"" + Ascii(std::to_string(o.Language)) + u"\"";
    // Level switch 0 is written as \y1 and 2 as \y3. The value 1 is left out, so it comes back
    // only if TIndexOptions starts with 1.
    if (o.LevelSwitch != 1) out += u" \\y" + Ascii(std::to_string(o.LevelSwitch + 1));
    return out;
}

std::u16string GetFieldDateFormat(std::u16string_view instruction) {
    size_t at = instruction.rfind(u"\\@");
    if (at == std::u16string_view::npos) return {};
    // SplitArgs skips the first word as the keyword, so an X is put in front to be skipped. From
    // \@ "d.M.yyyy" \* Upper the first argument is d.M.yyyy; an unquoted picture ends at its first
    // space.
    std::vector<TArg> args = SplitArgs(u"X " + std::u16string(instruction.substr(at + 2)));
    return args.empty() ? std::u16string() : args[0].Text;
}

int32_t ParseSymbolField(std::u16string_view instruction, std::u16string& font) {
    font.clear();
    size_t f = instruction.find(u"\\f ");
    // f + 3 is the opening quote, so the name begins at f + 4. Without a closing quote font stays
    // empty.
    if (f != std::u16string_view::npos && f + 4 <= instruction.size()) {
        size_t close = instruction.find(u'"', f + 4);
        if (close != std::u16string_view::npos)
            font = std::u16string(instruction.substr(f + 4, close - f - 4));
    }
    size_t space = instruction.find(u' ');
    if (space == std::u16string_view::npos) return 63;
    size_t i = space + 1;
    int32_t code = ParseDigits(instruction, i);
    // A code beyond UTF-16 names no character: show the question mark.
    return code > 0xFFFF ? 63 : code;
}

std::u16string BuildSymbolField(int32_t code, std::u16string_view font) {
    std::u16string out =
        u"SYMBOL " + Ascii(std::to_string(code)) + u" \\f \"" + std::u16string(font) + u"\"";
    if (code > 255) out += u" \\u";
    return out;
}

// Returns whether \l is present. The first argument that is not a switch, cut at its first comma,
// is looked up as a style name. styleIndex stays -1 and styleName empty when styles is null or no
// style matches.
bool ParseStyleRefField(std::u16string_view instruction, const TStyleList* styles, bool& numberFlag,
                        int32_t& styleIndex, std::string& styleName) {
    TFieldArgs args = ParseArgs(instruction, {});
    numberFlag = args.Has(u"\\n");
    styleIndex = -1;
    styleName.clear();
    std::vector<TArg> all = SplitArgs(instruction);
    std::u16string name;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Text.empty() && all[i].Text[0] == u'\\' && !all[i].Quoted) {
            // The value of \* is skipped too, or MERGEFORMAT in \* MERGEFORMAT "Heading 1" would
            // be taken for the style name.
            if (all[i].Text == u"\\*") ++i;
            continue;
        }
        name = all[i].Text.substr(0, all[i].Text.find(u','));
        break;
    }
    if (styles && !name.empty()) {
        std::string utf8 = WideToUtf8(name);
        int32_t index = styles->IndexOfName(utf8);
        // The name is tried as the sheet's own, then as a display name and last in translation;
        // the name returned is the sheet's, which may differ from that in the instruction.
        if (index < 0) index = styles->IndexOfDisplayName(utf8);
        if (index < 0) {
            std::string english = TranslateStyleName(utf8);
            if (!english.empty()) index = styles->IndexOfName(english);
        }
        if (index >= 0) {
            styleIndex = index;
            styleName = styles->Get(index)->Name;
        }
    }
    return args.Has(u"\\l");
}

void ParsePageRefField(std::u16string_view instruction, TRefFieldInfo& out) {
    // No switch of this field takes a value, so in PAGEREF \h mark the name after \h is still the
    // main argument.
    TFieldArgs args = ParseArgs(instruction, {});
    out = TRefFieldInfo{};
    out.Bookmark = args.Main;
    out.Hyperlink = args.Has(u"\\h");
    out.RelativePosition = args.Has(u"\\p");
}

void ParseNoteRefField(std::u16string_view instruction, TRefFieldInfo& out) {
    TFieldArgs args = ParseArgs(instruction, {});
    out = TRefFieldInfo{};
    out.Bookmark = args.Main;
    out.NoteFormatting = args.Has(u"\\f");
    out.Hyperlink = args.Has(u"\\h");
}

namespace {

// A bookmark name as one argument: names from files may hold spaces, quotes and
// backslashes, which would otherwise split the name or read as a switch.
std::u16string NameArgument(std::u16string_view name) {
    // An empty name is written as "", which the splitter drops, so it reads back as an empty
    // Bookmark.
    const bool plain = !name.empty() && name[0] != u'"' &&
                       name.find_first_of(u" \t\"\\") == std::u16string_view::npos;
    return plain ? std::u16string(name) : Quoted(name);
}

} // namespace

std::u16string BuildPageRefField(const TRefFieldInfo& info) {
    std::u16string out = u"PAGEREF " + NameArgument(info.Bookmark);
    if (info.Hyperlink) out += u" \\h";
    if (info.RelativePosition) out += u" \\p";
    return out;
}

std::u16string BuildNoteRefField(const TRefFieldInfo& info) {
    std::u16string out = u"NOTEREF " + NameArgument(info.Bookmark);
    if (info.NoteFormatting) out += u" \\f";
    if (info.Hyperlink) out += u" \\h";
    return out;
}

// Gives 1 to 4 in the order of names, which are matched with their case: roman gives 3 and ROMAN
// gives 4. Without a match a default of 255 becomes 0.
int32_t GetFieldNumberFormat(std::u16string_view instruction, int32_t defaultStyle) {
    static constexpr std::u16string_view names[] = {u"alphabetic", u"ALPHABETIC", u"roman",
                                                    u"ROMAN"};
    for (int32_t k = 0; k < 4; ++k)
        if (instruction.find(names[k]) != std::u16string_view::npos) return k + 1;
    return defaultStyle == 255 ? 0 : defaultStyle;
}

// Upper wins over Lower, Lower over FirstCap and FirstCap over Caps; without any of them the text
// is returned as it is. The last two lower the text first: hELLO wORLD becomes Hello world with
// FirstCap and Hello World with Caps.
std::u16string ApplyCaseSwitch(std::u16string_view instruction, std::u16string_view text) {
    const uint32_t lang = LOCALE_USER_DEFAULT;
    auto has = [&](std::u16string_view s) {
        return instruction.find(s) != std::u16string_view::npos;
    };
    if (has(u"Upper")) return LocaleUpperCase(lang, text);
    bool firstCap = !has(u"Lower") && has(u"FirstCap");
    bool caps = !has(u"Lower") && !firstCap && has(u"Caps");
    if (!has(u"Lower") && !firstCap && !caps) return std::u16string(text);
    std::u16string out = LocaleLowerCase(lang, text);
    if (out.empty() || has(u"Lower")) return out;
    // Only the first unit of the upper-case form is stored, so the length of out never changes
    // under the loop below.
    auto upperAt = [&](size_t i) { out[i] = LocaleUpperCase(lang, out.substr(i, 1))[0]; };
    if (firstCap) {
        upperAt(0);
        return out;
    }
    bool inRun = false;
    for (size_t i = 0; i < out.size(); ++i) {
        // A letter is raised only at the start of a run of letters and digits: well-known becomes
        // Well-Known, and 2nd stays as it is.
        bool word = IsCharAlphaNumericW(out[i]);
        if (word && !inRun) upperAt(i);
        inRun = word;
    }
    return out;
}

// Compares entries level by level, the levels separated by colons. An entry that runs out of
// levels first comes before the other: a against a:b ties on the first level and then gives 0 - 1,
// that is -1.
int CompareIndexEntries(std::u16string_view a, std::u16string_view b) {
    const uint32_t lang = LOCALE_USER_DEFAULT;
    for (;;) {
        size_t ea = a.find(u':'), eb = b.find(u':');
        std::u16string_view la = a.substr(0, ea), lb = b.substr(0, eb);
        int r = LocaleCompare(lang, la, lb, true);
        if (r == 0) r = LocaleCompare(lang, la, lb, false);
        if (r != 0) return r;
        if (ea == std::u16string_view::npos || eb == std::u16string_view::npos)
            return (ea == std::u16string_view::npos ? 0 : 1) -
                   (eb == std::u16string_view::npos ? 0 : 1);
        a.remove_prefix(ea + 1);
        b.remove_prefix(eb + 1);
    }
}

} // namespace vel
