// The pattern compiler: plain and wildcard syntax, "^" specials in letter and number form,
// sets, counts, groups, references, boundaries and the "|" context.

#include "dialogs/find/FindPattern.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "dialogs/find/FindChars.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <optional>

namespace vel {

// The two flags say whether the letter may be used in the find pattern and in the replacement, in
// that order, so "^?" compiles only for finding and "^&" only for replacing. Letters are compared
// with their case: "^l" is a line break while "^L" is any lowercase letter. No row may use a
// lowercase "u" or a digit, because the reader tests those as number forms before it looks here.
const TSpecialSymbol SpecialSymbols[23] = {
    {u'p', "&Paragraph End Mark", pcParagraphMark, true, true},
    {u'l', "&Line Break", pcLineBreak, true, true},
    {u'n', "Col&umn Break", pcColumnBreak, true, true},
    {u'm', "P&age Break", pcPageBreak, true, true},
    {u'b', "Section &Break", pcSectionBreak, true, false},
    {u't', "&Tab", pcTab, true, true},
    {u'g', "Pi&cture", pcPicture, true, false},
    {u'f', "&Footnote Mark", pcFootnoteMark, true, false},
    {u'e', "Endnote Mar&k", pcEndnoteMark, true, false},
    {u'w', "&White Space", pcWhiteSpace, true, false},
    {u's', "Nonbreaking &Space", pcNonBreakingSpace, true, true},
    {u'~', "Nonbreaking &Hyphen", pcNonBreakingHyphen, true, true},
    {u'-', "Optio&nal Hyphen", pcOptionalHyphen, true, true},
    {u'+', "Long &Dash", pcLongDash, true, true},
    {u'=', "Sho&rt Dash", pcShortDash, true, true},
    {u'^', "L&id Symbol", u'^', true, true},
    {u'?', "An&y Character", pcAnyChar, true, false},
    {u'#', "Any Di&git", pcAnyDigit, true, false},
    {u'$', "Any L&etter", pcAnyLetter, true, false},
    {u'U', "Any Uppercase Letter", pcAnyUpper, true, false},
    {u'L', "Any Lowercase Letter", pcAnyLower, true, false},
    {u'&', "Find What Text", pcFoundText, false, true},
    {u'c', "Clipboard Contents", pcClipboard, false, true},
};

namespace {

// Shared by "^w" as a token, "^w" inside a set and IsWhiteSpaceCode, so that all three agree on
// what white space is. These are codes in the document's own coding, after special characters have
// been mapped.
constexpr char16_t WHITE_SPACE[6] = {9, 12, 19, 20, 21, 32};
constexpr int32_t MAX_COUNT = UNBOUNDED_COUNT - 1; // written counts saturate below "no limit"

std::string Utf8(std::u16string_view text) {
    return WideToUtf8(text);
}

std::string NotAllowed(const std::string& what) {
    return "\"" + what + "\" is not allowed.";
}

// Operators count only when wildcards are on; otherwise they are read as plain characters. A
// character added here also needs a case in TCompiler::Operator, whose default fails without
// setting a message. "!" and "-" are missing because they mean something only inside a set, and
// "^" because TCharReader handles it.
bool IsOperator(char16_t c) {
    return std::u16string_view(u"()*<>?@[\\]{|}").find(c) != std::u16string_view::npos;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// One pattern character as read: its code and whether "^" wrote it.
struct TPatternChar {
    char16_t Code = 0;
    bool Escaped = false;
};

// Reads one character of the pattern, plain or "^" special; sets the error on failure.
class TCharReader {
public:
    TCharReader(TFindPatterns& state, std::u16string_view text, size_t& pos, bool replace,
                const TPatternSettings& settings)
        : state_(state), text_(text), pos_(pos), replace_(replace), settings_(settings) {}

    // The caller must make sure that a character is left, since the first one is read unchecked.
    // The position belongs to the caller and is moved past whatever was consumed.
    std::optional<TPatternChar> Read() {
        const char16_t c = text_[pos_++];
        if (c != u'^') return Typed(c);
        if (pos_ >= text_.size()) {
            state_.PatternError =
                "\"^\" must be followed by a character to form a valid special character.";
            return std::nullopt;
        }
        const char16_t letter = text_[pos_];
        if (IsDigit(letter)) return Numeric(u"^", false);
        // "^u" is a number form only when a digit follows. Otherwise the "u" goes to the table,
        // finds no row and is reported as not allowed.
        if (letter == u'u' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
            ++pos_;
            return Numeric(u"^u", true);
        }
        ++pos_;
        for (const TSpecialSymbol& s : SpecialSymbols)
            if (s.Letter == letter && (replace_ ? s.InReplace : s.InFind)) {
                // Naming an optional hyphen once in the find pattern turns off skipping for the
                // whole search, not just at this token. CompileFind sets the flag back to true
                // before each compile.
                if (s.Code == pcOptionalHyphen && !replace_) state_.SkipOptionalHyphens = false;
                return TPatternChar{s.Code, true};
            }
        state_.PatternError = NotAllowed("^" + Utf8(std::u16string_view(&letter, 1)));
        return std::nullopt;
    }

private:
    std::optional<TPatternChar> Typed(char16_t c) {
        if (c < 32 && c != 9) {
            state_.PatternError.clear(); // control characters fail without a message
            return std::nullopt;
        }
        return TPatternChar{Special(c), false};
    }

    static char16_t Special(char16_t c) {
        // 255 is the answer for a character without a special code; it then stands for itself.
        const uint8_t code = CharToSpecialCode(c);
        return code != 255 ? static_cast<char16_t>(code) : c;
    }

    // Reads a decimal code whose first digit the caller has already checked. Values below 32 go
    // through LowCode, 32 to 255 without "u" are bytes of a code page, and the rest are taken as
    // UTF-16 units.
    std::optional<TPatternChar> Numeric(std::u16string_view prefix, bool unicode) {
        const size_t first = pos_;
        int64_t v = 0;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            // The value sticks at 1,000,000, so a long run of digits cannot overflow and still
            // fails the 0xFFFF test below. All the digits are consumed, which lets the message
            // quote the number as written.
            v = std::min<int64_t>(v * 10 + (text_[pos_] - u'0'), 1'000'000);
            ++pos_;
        }
        const std::u16string_view digits = text_.substr(first, pos_ - first);
        const std::string written = Utf8(prefix) + Utf8(digits);
        if (v > 0xFFFF) {
            state_.PatternError = NotAllowed(written);
            return std::nullopt;
        }
        if (v < 32) {
            const char16_t code = LowCode(static_cast<int32_t>(v));
            if (code == 0) state_.PatternError = NotAllowed(written);
            if (code == 0) return std::nullopt;
            return TPatternChar{code, true};
        }
        char16_t unit = static_cast<char16_t>(v);
        // A leading zero selects the ANSI code page and its absence the OEM one: "^0233" and
        // "^233" are both byte 233 but may give different characters. "^u233" skips the conversion
        // and is unit 233. When the conversion yields nothing, the number itself is used.
        if (!unicode && v <= 255) {
            const bool ansi = digits.front() == u'0';
            const char byte = static_cast<char>(v);
            const std::u16string wide = AnsiToWide(
                ansi ? settings_.AnsiCodePage : settings_.OemCodePage, std::string_view(&byte, 1));
            if (!wide.empty()) unit = wide.front();
        }
        return TPatternChar{Special(unit), true};
    }

    // Zero means that the number is not allowed. Codes 1 and 2 can be searched for but not
    // inserted, so they are refused in a replacement.
    char16_t LowCode(int32_t v) const {
        switch (v) {
        case 9:
            return pcTab;
        case 11:
            return pcLineBreak;
        case 12:
            return pcPageBreak;
        case 13:
            return pcParagraphMark;
        case 14:
            return pcColumnBreak;
        case 1:
            return replace_ ? 0 : pcPicture;
        case 2:
            return replace_ ? 0 : pcNoteMark;
        default:
            return 0;
        }
    }

    TFindPatterns& state_;
    std::u16string_view text_;
    size_t& pos_;
    bool replace_;
    const TPatternSettings& settings_;
};

std::unique_ptr<TToken> MakeChar(char16_t code, bool escaped) {
    auto t = std::make_unique<TToken>();
    t->Kind = ptChar;
    t->Code = code;
    t->Escaped = escaped;
    return t;
}

// "^w" matches a run of white space as long as possible, not one character. A single member is
// stored as a range with equal ends, low end in the lower 16 bits and high end in the upper: 32
// becomes 0x00200020.
std::unique_ptr<TToken> MakeWhiteSpaceSet() {
    auto t = std::make_unique<TToken>();
    t->Kind = ptSet;
    for (char16_t c : WHITE_SPACE) {
        t->Ranges.push_back(c | c << 16);
        t->RangeEscaped.push_back(true);
    }
    t->MaxCount = UNBOUNDED_COUNT;
    t->Greedy = true;
    return t;
}

// The compiler of one level (the root or one group).
class TCompiler {
public:
    TCompiler(TFindPatterns& state, TToken& root, std::u16string_view text, size_t& pos,
              bool wildcards, bool replace, bool nested, const TPatternSettings& settings)
        : state_(state), root_(root), text_(text), pos_(pos), wildcards_(wildcards),
          replace_(replace), nested_(nested), settings_(settings) {}

    // Compiles until the text ends, or for a group until its ")", which is consumed here. Running
    // out of text is success at the top level and an error in a group. A ")" at the top level
    // falls through to Operator and is reported as having no opening bracket.
    bool Run() {
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_];
            // WordStart counts adjacent "<" signs, so anything else in between must reset the
            // count.
            if (c != u'<' || !wildcards_) lessRun_ = 0;
            if (wildcards_ && IsOperator(c)) {
                if (c == u')' && nested_) {
                    ++pos_;
                    return true;
                }
                if (!Operator(c)) return false;
            } else if (!Character()) {
                return false;
            }
        }
        if (nested_) return Fail("Missing closing bracket \")\".");
        return true;
    }

private:
    bool Fail(std::string text) {
        state_.PatternError = std::move(text);
        return false;
    }
    // The pattern is refused with an empty PatternError, so a caller must test the returned value
    // and not the message.
    bool FailSilently() {
        state_.PatternError.clear();
        return false;
    }
    TToken* Last() { return root_.Tokens.empty() ? nullptr : root_.Tokens.back().get(); }
    void Add(std::unique_ptr<TToken> t) {
        root_.Tokens.push_back(std::move(t));
        // From here on a count or a boundary sign may again look at the last token, because that
        // token now stands after the bar.
        afterBar_ = false;
    }

    bool Character() {
        TCharReader reader(state_, text_, pos_, replace_, settings_);
        const std::optional<TPatternChar> c = reader.Read();
        if (!c) return false;
        if (c->Code == pcWhiteSpace)
            Add(MakeWhiteSpaceSet());
        else
            Add(MakeChar(c->Code, c->Escaped));
        return true;
    }

    bool Operator(char16_t c) {
        switch (c) {
        case u'?':
            ++pos_;
            Add(MakeChar(pcAnyChar, false));
            return true;
        case u'*': {
            ++pos_;
            auto t = MakeChar(pcAnyChar, false);
            t->MinCount = 0;
            t->MaxCount = UNBOUNDED_COUNT;
            Add(std::move(t));
            return true;
        }
        case u'@':
            return Repeat();
        case u'{':
            return Count();
        case u'[':
            return Set();
        case u'<':
            return WordStart();
        case u'>':
            return WordEnd();
        case u'(':
            return Group();
        case u')':
        case u']':
        case u'}':
            return Fail("Closing bracket \"" + Utf8(std::u16string_view(&c, 1)) +
                        "\" with no opening bracket.");
        case u'\\':
            return Backslash();
        case u'|':
            return Bar();
        default:
            return false;
        }
    }

    // The token a count applies to, or nullptr after an error.
    TToken* CountTarget(const char* op) {
        // The bar is tested first, because after "a|" the last token is still the "a" on the other
        // side of it, and "a|@" must not repeat that one.
        TToken* last = Last();
        if (afterBar_) {
            Fail(NotAllowed(std::string("|") + op));
            return nullptr;
        }
        if (!last) Fail(std::string("\"") + op + "\" must be preceded by a character.");
        return last;
    }

    // True for a group that can match nothing at all, such as "(a{0,1})". Repeating it an open
    // number of times could go on without moving forward in the text, so Repeat and Count refuse
    // it.
    static bool AllOptional(const TToken& group) {
        return std::all_of(group.Tokens.begin(), group.Tokens.end(),
                           [](const auto& t) { return t->IsOptional(); });
    }

    // "@" lifts the upper limit and asks for the shortest match. The lower limit stays as it was,
    // so "a{2}@" means two or more. After a boundary the sign is accepted and has no effect.
    bool Repeat() {
        TToken* t = CountTarget("@");
        if (!t) return false;
        ++pos_;
        if (t->IsBoundary()) return true;
        if (t->Kind == ptGroup && AllOptional(*t)) return FailSilently();
        t->MaxCount = UNBOUNDED_COUNT;
        t->Greedy = false;
        return true;
    }

    // Overwrites the limits of the preceding token, so in "a{2}{3}" the last count wins. The count
    // is checked before the kind of token, so a faulty count is an error even after a boundary,
    // where a valid one changes nothing.
    bool Count() {
        TToken* t = CountTarget("{");
        if (!t) return false;
        const size_t close = text_.find(u'}', pos_);
        if (close == std::u16string_view::npos) return Fail("Missing closing bracket \"}\".");
        const std::u16string_view body = text_.substr(pos_ + 1, close - pos_ - 1);
        const std::string written = "{" + Utf8(body) + "}";
        pos_ = close + 1;
        int32_t low = 0, high = 0;
        bool range = false;
        // "{0}" is refused, while "{0,}" and "{0,1}" are allowed because they are ranges.
        if (!ParseCount(body, low, high, range) || (!range && low == 0))
            return Fail(NotAllowed(written));
        if (range && high == 0) return Fail(NotAllowed("{0,0}"));
        if (high < low) return Fail(NotAllowed(written));
        if (t->IsBoundary()) {
            t->MinCount = t->MaxCount = 1;
            return true;
        }
        // Only the range form is refused here: "{3}" repeats an optional group a fixed number of
        // times and therefore ends.
        if (t->Kind == ptGroup && range && AllOptional(*t)) return FailSilently();
        t->MinCount = low;
        t->MaxCount = high;
        // Must follow the two assignments above, since the choice depends on the new upper limit.
        t->Greedy = GreedyByCount(*t);
        return true;
    }

    // An unbounded "?" takes as little as possible, except in the automatic pattern for empty find
    // text, where it should take the whole run. A group is greedy when it holds something more
    // definite than boundaries and "?": "(a?){1,}" is greedy and "(?){1,}" is not. Everything
    // else, "?{1,5}" included, is greedy.
    bool GreedyByCount(const TToken& t) const {
        if (t.Kind == ptChar && t.Code == pcAnyChar && t.MaxCount == UNBOUNDED_COUNT)
            return state_.AutoPattern;
        if (t.Kind != ptGroup) return true;
        return std::any_of(t.Tokens.begin(), t.Tokens.end(), [](const auto& inner) {
            return !inner->IsBoundary() && !(inner->Kind == ptChar && inner->Code == pcAnyChar);
        });
    }

    // "n", "n,", "n,m" with spaces before each number and after the first.
    static bool ParseCount(std::u16string_view body, int32_t& low, int32_t& high, bool& range) {
        size_t i = 0;
        auto spaces = [&] {
            while (i < body.size() && body[i] == u' ')
                ++i;
        };
        auto number = [&](int32_t& out) {
            if (i >= body.size() || !IsDigit(body[i])) return false;
            int64_t v = 0;
            while (i < body.size() && IsDigit(body[i]))
                v = std::min<int64_t>(v * 10 + (body[i++] - u'0'), MAX_COUNT);
            out = static_cast<int32_t>(v);
            return true;
        };
        spaces();
        if (!number(low)) return false;
        spaces();
        high = low;
        range = false;
        if (i == body.size()) return true;
        if (std::u16string_view(u",-:;").find(body[i]) == std::u16string_view::npos) return false;
        ++i;
        range = true;
        spaces();
        if (i == body.size()) {
            high = UNBOUNDED_COUNT;
            return true;
        }
        return number(high) && i == body.size();
    }

    bool Set();

    // One "<" is a word start. A second one turns that token into a paragraph start instead of
    // adding another, and a third adds a new word start after it, so "<<<" gives two tokens. A
    // fourth is refused. A bar in between keeps the signs apart: "<|<" is two word starts.
    bool WordStart() {
        ++pos_;
        if (++lessRun_ >= 4) return Fail(NotAllowed("<<<<"));
        TToken* last = Last();
        if (last && !afterBar_ && last->Kind == ptWordEnd) return Fail(NotAllowed("><"));
        if (last && !afterBar_ && last->Kind == ptWordStart && lessRun_ > 1) {
            last->Kind = ptParStart;
            return true;
        }
        auto t = std::make_unique<TToken>();
        t->Kind = ptWordStart;
        Add(std::move(t));
        return true;
    }

    bool WordEnd() {
        ++pos_;
        TToken* last = Last();
        if (last && !afterBar_ && last->IsBoundary()) return Fail(NotAllowed("<>"));
        auto t = std::make_unique<TToken>();
        t->Kind = ptWordEnd;
        Add(std::move(t));
        return true;
    }

    // Groups go one level deep. The inner compiler shares the position, so when it returns this
    // level continues right after the ")".
    bool Group() {
        if (nested_) return Fail(NotAllowed("(...(...)...)"));
        ++pos_;
        auto group = std::make_unique<TToken>();
        group->Kind = ptGroup;
        TCompiler inner(state_, *group, text_, pos_, wildcards_, replace_, true, settings_);
        // The inner compiler's own root is the group token, which has no group list of the
        // pattern. Without this link a reference inside a group could not find the earlier groups.
        inner.topRoot_ = &TopRoot();
        if (!inner.Run()) return false;
        if (group->Tokens.empty()) return FailSilently();
        // The list holds plain pointers to tokens owned by Tokens; moving the owner does not move
        // the token, so the pointer stays valid. The group is listed only after its content has
        // compiled, so "(a\1)" cannot refer to itself.
        root_.Groups.push_back(group.get());
        Add(std::move(group));
        return true;
    }

    // Takes the next character literally, so "\*" is an asterisk. A digit is always a group
    // reference and exactly one is read: "\12" is group 1 followed by the character 2.
    bool Backslash() {
        ++pos_;
        if (pos_ >= text_.size()) return Fail("\"\\\" must be followed by a character.");
        const char16_t c = text_[pos_++];
        if (IsDigit(c)) return Reference(c - u'0');
        if (c < 32 && c != 9) return FailSilently();
        Add(MakeChar(c, false));
        return true;
    }

    bool Reference(int32_t n) {
        const std::string written = "\\" + std::to_string(n);
        // A replacement refers to the groups of the find pattern, which must therefore have been
        // compiled first. A find pattern can refer only to groups completed further left.
        // GroupIndex counts from 0 although "\1" is the first group.
        const TToken& groupsOwner = replace_ ? state_.FindRoot : TopRoot();
        if (n == 0 || n > static_cast<int32_t>(groupsOwner.Groups.size()))
            return Fail("\"" + written + "\" is not a valid group number.");
        if (replace_ && InFindContext(n - 1)) return Fail(NotAllowed(written));
        auto t = std::make_unique<TToken>();
        t->Kind = ptRef;
        t->GroupIndex = n - 1;
        Add(std::move(t));
        return true;
    }

    const TToken& TopRoot() const { return topRoot_ ? *topRoot_ : root_; }

    // Text outside the bars is context and not part of the match, so a replacement may not refer
    // to a group there. In "(a)|(b)|(c)" FirstBar is 1 and SecondBar is 2: tokens 0 and 2 are
    // context and only "\2" is allowed. With a single bar, everything after it is the match.
    bool InFindContext(int32_t group) const {
        const TToken& find = state_.FindRoot;
        const TToken* g = find.Groups[static_cast<size_t>(group)];
        for (size_t k = 0; k < find.Tokens.size(); ++k) {
            if (find.Tokens[k].get() != g) continue;
            const auto i = static_cast<int32_t>(k);
            return (find.FirstBar != NO_BAR && i < find.FirstBar) ||
                   (find.SecondBar != NO_BAR && i >= find.SecondBar);
        }
        return false;
    }

    // A bar makes no token; it is stored as the number of tokens before it. "|a" gives FirstBar 0,
    // an empty context, which is allowed, but two bars with nothing between them would leave no
    // match and are refused. In a replacement the bar is dropped.
    bool Bar() {
        ++pos_;
        if (nested_) return Fail(NotAllowed("(...|...)"));
        if (replace_) return true;
        const auto count = static_cast<int32_t>(root_.Tokens.size());
        if (root_.FirstBar == NO_BAR) {
            root_.FirstBar = count;
        } else if (root_.SecondBar == NO_BAR) {
            if (count == root_.FirstBar) return Fail(NotAllowed("||"));
            root_.SecondBar = count;
        } else {
            return Fail(NotAllowed("...|...|...|..."));
        }
        afterBar_ = true;
        return true;
    }

public:
    const TToken* topRoot_ = nullptr; // the root, for a group's references

private:
    TFindPatterns& state_;
    TToken& root_;
    std::u16string_view text_;
    size_t& pos_;
    bool wildcards_, replace_, nested_;
    const TPatternSettings& settings_;
    int32_t lessRun_ = 0;
    // True between a bar and the next token. It keeps counts and boundary signs from acting on the
    // token before the bar.
    bool afterBar_ = false;
};

void add2(TToken& t, char16_t a, char16_t b) {
    t.Ranges.push_back(a | a << 16);
    t.RangeEscaped.push_back(false);
    t.Ranges.push_back(b | b << 16);
    t.RangeEscaped.push_back(false);
}

// A set member as read: its code, the escape flag and whether it may start a range.
struct TSetMember {
    char16_t Code = 0;
    bool Escaped = false;
};

// Operators lose their meaning between the brackets, so "[*(]" is a set of two characters. "]"
// closes the set even as its first character; to include it, write "\]". Ranges and RangeEscaped
// grow together and must keep the same length.
bool TCompiler::Set() {
    ++pos_;
    auto t = std::make_unique<TToken>();
    t->Kind = ptSet;
    if (pos_ < text_.size() && text_[pos_] == u'!') {
        t->Kind = ptNotSet;
        ++pos_;
    }
    const size_t firstMember = pos_;
    auto missing = [&] { return Fail("Missing closing bracket \"]\"."); };
    // "[a-z]" is stored as 0x007A0061 and then as the single characters 0xE6 and 0x153, which lie
    // outside the range. This happens only for exactly a-z and A-Z; "[a-y]" gets no additions.
    auto add = [&](char16_t low, char16_t high, bool escaped) {
        t->Ranges.push_back(low | high << 16);
        t->RangeEscaped.push_back(escaped);
        if (low == u'a' && high == u'z') add2(*t, 0xE6, 0x153);
        if (low == u'A' && high == u'Z') add2(*t, 0xC6, 0x152);
    };
    auto readMember = [&](TSetMember& m) -> bool {
        const char16_t c = text_[pos_];
        if (c == u'\\') {
            // Two more characters are needed, the escaped one and at least the closing bracket. A
            // digit after the backslash is just a member here, not a reference.
            if (pos_ + 2 >= text_.size()) return Fail("\"\\\" must be followed by a character.");
            m = {text_[pos_ + 1], false};
            pos_ += 2;
            return true;
        }
        if (c == u'^' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'?')
            return Fail(NotAllowed("[...^?...]"));
        TCharReader reader(state_, text_, pos_, replace_, settings_);
        const std::optional<TPatternChar> pc = reader.Read();
        if (!pc) return false;
        m = {pc->Code, pc->Escaped};
        return true;
    };
    while (true) {
        if (pos_ >= text_.size()) return missing();
        const char16_t c = text_[pos_];
        if (c == u']') break;
        // A hyphen is consumed below when it follows a member, so one met here has no low end: it
        // opens the set or comes after a complete range, as in "[a-c-e]".
        if (c == u'-') {
            if (pos_ == firstMember) return Fail(NotAllowed("[-"));
            return Fail(NotAllowed("[...--"));
        }
        TSetMember low;
        if (!readMember(low)) return false;
        if (pos_ < text_.size() && text_[pos_] == u'-') {
            ++pos_;
            if (pos_ >= text_.size()) return missing();
            if (text_[pos_] == u']') return Fail(NotAllowed("...-]"));
            if (text_[pos_] == u'-') return Fail(NotAllowed("[...--"));
            if (low.Code < 32 && low.Escaped) return Fail(NotAllowed("[^...-"));
            TSetMember high;
            if (!readMember(high)) return false;
            // Ends are compared by code, so "[z-a]" is refused while "[a-a]" is fine. Only the
            // escape flag of the low end is kept for the range.
            if (high.Code < low.Code) {
                const char16_t pair[3] = {low.Code, u'-', high.Code};
                return Fail(NotAllowed("[..." + Utf8(std::u16string_view(pair, 3)) + "..."));
            }
            add(low.Code, high.Code, low.Escaped);
        } else if (low.Code == pcWhiteSpace && low.Escaped) {
            // In a set "^w" adds its characters one by one and carries no count, unlike the token
            // outside a set.
            for (char16_t w : WHITE_SPACE)
                add(w, w, true);
        } else {
            add(low.Code, low.Code, low.Escaped);
        }
    }
    ++pos_;
    if (t->Ranges.empty()) return Fail(NotAllowed("[]"));
    Add(std::move(t));
    return true;
}

} // namespace

// Groups points into the tokens that Tokens owns, so both must be emptied together. Marks and
// counts of this token itself are left alone.
void TToken::Clear() {
    Tokens.clear();
    Groups.clear();
    FirstBar = SecondBar = NO_BAR;
}

bool IsWhiteSpaceCode(char16_t code) {
    return std::find(std::begin(WHITE_SPACE), std::end(WHITE_SPACE), code) != std::end(WHITE_SPACE);
}

namespace {

// Besides testing, this rewrites "^&" into a reference with index -1, the whole match, so it must
// run on every replacement. The flags are shared with the groups inside, so "^&" in one place and
// "\1" in another are noticed. A rewritten token does not count as a numbered reference.
bool HasFoundTextAndReference(const TToken& level, bool& found, bool& reference) {
    for (auto& t : level.Tokens) {
        if (t->Kind == ptChar && t->Code == pcFoundText) {
            t->Kind = ptRef;
            t->GroupIndex = -1;
            found = true;
        } else if (t->Kind == ptRef) {
            reference = true;
        } else if (t->Kind == ptGroup) {
            HasFoundTextAndReference(*t, found, reference);
        }
    }
    return found && reference;
}

// Used for the last token as well as the first. The automatic pattern always counts as a word;
// otherwise only a single character can, either one of the "any" codes, which must stay contiguous
// from pcAnyChar to pcAnyLower, or a letter or digit.
bool StartsWord(const TToken& t, bool autoPattern) {
    if (autoPattern) return true;
    if (t.Kind != ptChar) return false;
    if (t.Code >= pcAnyChar && t.Code <= pcAnyLower) return true;
    return t.Code > 32 && IsCharAlphaNumericW(t.Code);
}

// Whole words without wildcards: boundaries around a pattern that starts or ends in a word.
void AddWordBoundaries(TToken& root, bool autoPattern) {
    if (root.Tokens.empty()) return;
    const bool front = StartsWord(*root.Tokens.front(), autoPattern);
    const bool back = StartsWord(*root.Tokens.back(), autoPattern);
    if (front) {
        auto t = std::make_unique<TToken>();
        t->Kind = ptWordStart;
        root.Tokens.insert(root.Tokens.begin(), std::move(t));
    }
    if (back) {
        auto t = std::make_unique<TToken>();
        t->Kind = ptWordEnd;
        root.Tokens.push_back(std::move(t));
    }
}

} // namespace

// On failure the root may hold a partly compiled pattern and must not be used. An empty
// replacement is valid, but a find pattern needs at least one token that is not a boundary, so "<"
// alone fails with an empty message.
bool CompilePattern(TFindPatterns& state, TToken& root, std::u16string_view text, size_t& pos,
                    bool wildcards, bool replace, bool nested, const TPatternSettings& settings) {
    if (!nested) {
        root.Clear();
        state.PatternError.clear();
    }
    TCompiler compiler(state, root, text, pos, wildcards, replace, nested, settings);
    if (!compiler.Run()) return false;
    if (nested) return true;
    if (replace) {
        bool found = false, reference = false;
        if (HasFoundTextAndReference(root, found, reference)) {
            state.PatternError = NotAllowed("^&...\\n");
            return false;
        }
        return true;
    }
    const bool meaningful = std::any_of(root.Tokens.begin(), root.Tokens.end(),
                                        [](const auto& t) { return !t->IsBoundary(); });
    if (!meaningful) return false;
    if (settings.WholeWords && !settings.WildcardOption) AddWordBoundaries(root, state.AutoPattern);
    return true;
}

bool TFindPatterns::CompileFind(std::u16string_view text, bool wildcards,
                                const TPatternSettings& settings) {
    // Both flags must be set before compiling, because the compiler reads AutoPattern to choose
    // greediness and the reader may clear SkipOptionalHyphens.
    AutoPattern = false;
    SkipOptionalHyphens = true;
    std::u16string automatic;
    if (text.empty()) {
        // With empty text the format alone decides. The first pattern takes the text up to a
        // paragraph or section end plus that mark if present; the second takes a run of at least
        // one character. Both need wildcards, whatever the caller passed.
        automatic = settings.FormatHasParagraphOrStyle ? u"[!^p^b]{0,}[^p^b]{0,1}" : u"?{1,}";
        text = automatic;
        wildcards = true;
        AutoPattern = true;
    }
    size_t pos = 0;
    return CompilePattern(*this, FindRoot, text, pos, wildcards, false, false, settings);
}

bool TFindPatterns::CompileReplace(std::u16string_view text, bool wildcards,
                                   const TPatternSettings& settings) {
    size_t pos = 0;
    if (!CompilePattern(*this, ReplaceRoot, text, pos, wildcards, true, false, settings))
        return false;
    // The marks sit on the tokens of the find pattern, so compiling that pattern again drops those
    // of its groups, and the replacement must then be compiled or marked again.
    MarkReferencedTokens(*this);
    return true;
}

namespace {
void ClearMarks(TToken& t) {
    t.Referenced = false;
    t.Used = false;
    for (auto& inner : t.Tokens)
        ClearMarks(*inner);
}
// Index -1 marks the root, meaning the whole match. An index beyond the current groups is passed
// over, which protects against a find pattern that now has fewer groups than the replacement was
// compiled for.
void MarkFrom(TFindPatterns& state, const TToken& level) {
    for (auto& t : level.Tokens) {
        if (t->Kind == ptGroup) MarkFrom(state, *t);
        if (t->Kind != ptRef) continue;
        if (t->GroupIndex < 0)
            state.FindRoot.Referenced = true;
        else if (t->GroupIndex < static_cast<int32_t>(state.FindRoot.Groups.size()))
            state.FindRoot.Groups[static_cast<size_t>(t->GroupIndex)]->Referenced = true;
    }
}
} // namespace

void MarkReferencedTokens(TFindPatterns& state) {
    // Old marks go first, or groups named only by an earlier replacement would stay marked.
    ClearMarks(state.FindRoot);
    MarkFrom(state, state.ReplaceRoot);
}

} // namespace vel
