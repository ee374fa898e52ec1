// The OpenDocument text reader (OdtReader.h): the package, styles and body.

#include "engine/readers/odt/OdtReader.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Xml.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/PackageImage.h"
#include "platform/text/SymbolFontChars.h"
#include "engine/readers/docx/TextPieces.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace vel {

namespace {

// A paragraph's run buffer never grows past this (the model's offsets are 32-bit).
constexpr int32_t kMaxParagraphBytes = 1 << 28;
// Lists, sections, tables and spans inside each other; deeper content is left out.
constexpr int32_t kMaxNesting = 200;
// Parent chains of styles longer than this are cut (a loop is cut at its first repeat).
constexpr int32_t kMaxStyleChain = 64;

struct EOdtStop {
    TLoadStatus Status;
};

std::string Attr(const TXML* node, std::string_view name) {
    std::u16string value;
    return node->GetAttribute(name, value) ? WideToUtf8(value) : std::string();
}

int32_t Saturate(double value) {
    if (!(value == value)) return 0; // NaN
    return static_cast<int32_t>(std::clamp(value, double{std::numeric_limits<int32_t>::min()},
                                           double{std::numeric_limits<int32_t>::max()}));
}

// The leading number of a length ("2.5cm" gives 2.5 and "cm"), read with "." whatever the
// locale; 0 when there is none.
double SplitLength(std::string_view text, std::string_view& unit) {
    size_t end = 0;
    while (end < text.size() &&
           ((text[end] >= '0' && text[end] <= '9') || text[end] == '-' || text[end] == '.'))
        ++end;
    unit = text.substr(end);
    double value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, value);
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Word's underline kinds for the line styles of OpenDocument.
int32_t UnderlineKind(std::string_view style) {
    static constexpr std::pair<std::string_view, int32_t> kinds[] = {
        {"none", 0},     {"solid", 1}, {"dotted", 4},        {"dash", 7}, {"long-dash", 39},
        {"dot-dash", 9}, {"wave", 11}, {"dot-dot-dash", 10}, {"bold", 1}, {"small-wave", 11},
    };
    for (const auto& [name, kind] : kinds)
        if (name == style) return kind;
    return 1;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

int32_t ParseOdtLength(std::string_view text) {
    std::string_view unit;
    const double number = SplitLength(text, unit);
    const double hundredths = std::nearbyint(number * 100);
    if (unit == "pt") return Saturate(std::round(hundredths * 20 / 100));
    if (unit == "in") return Saturate(std::round(hundredths * 1440 / 100));
    if (unit == "cm") return Saturate(std::round(hundredths * 1440 / 254));
    if (unit == "mm") return Saturate(std::round(hundredths * 1440 / 2540));
    return Saturate(std::nearbyint(number));
}

int32_t ParseOdtColor(std::string_view text) {
    constexpr int32_t automatic = static_cast<int32_t>(0xFF000000u);
    if (text.size() != 7 || text[0] != '#') return automatic;
    int32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return automatic;
        rgb = rgb * 16 + digit;
    }
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

namespace {

// A style as read: only what it sets is defined.
struct TOdtStyle {
    std::string Parent;
    TParFormat Par = UndefinedParFormat;
    TCharFormat Char = UndefinedCharFormat;
    int32_t SizePercent = 0; // a font size relative to the parent's
};

class TOdtReader {
public:
    TOdtReader(TDocLoadState& state, TUnpackedZip& zip);
    ~TOdtReader();
    TOdtReader(const TOdtReader&) = delete;
    TOdtReader& operator=(const TOdtReader&) = delete;

    TOdtResult Run();

private:
    TXML* Load(std::string_view member, bool textNodes = true);
    void ChargeWork(int64_t units);
    bool ContentIsEncrypted();

    // ---- styles ----
    void ReadFontFaces(TXML* root);
    void ReadStyleSet(TXML* set, std::string_view prefix);
    void ReadProps(TXML* props, TOdtStyle& style);
    void ReadParagraphProp(std::string_view name, const std::string& value, TParFormat& par);
    void ReadTextProp(TXML* props, std::string_view name, const std::string& value,
                      TOdtStyle& style);
    const TOdtStyle* Find(std::string_view family, std::string_view name) const;
    void Resolve(std::string_view family, std::string_view name, TParFormat& par,
                 TCharFormat& chr) const;
    void ReadMeta();
    void ReadPageLayout(TXML* styles, TXML* body);

    // ---- body ----
    void ReadBody(TXML* container, int32_t depth);
    void ReadBlock(TXML* node, int32_t depth);
    void ReadTable(TXML* table, int32_t depth);
    void ReadParagraph(TXML* p, int32_t outline, int32_t depth);
    void ReadInline(TXML* node, int32_t depth);
    void ReadSpan(TXML* span, int32_t depth);

    // ---- appending ----
    void CheckParagraphSize();
    void AppendRecord(uint8_t code, int32_t value);
    void AppendSpecial(uint8_t code);
    void AppendWideUnit(char16_t unit);
    void AppendBytes(const std::string& bytes, bool singleByte);
    void EmitRunFormat();
    void AppendText(std::u16string_view text);
    void AppendCollapsed(std::u16string_view text);
    void FlushPendingSpace();
    void EndParagraph();

    TDocLoadState& st_;
    TDoc& doc_;
    TUnpackedZip& zip_;
    std::vector<TXML*> trees_;
    int64_t work_ = 0, workLimit_ = 0;
    std::map<std::string, std::string> fontFaces_;         // style name -> face
    std::map<std::string, TOdtStyle, std::less<>> styles_; // family "\n" name -> style
    TCharFormat run_ = DefaultCharFormat, emitted_ = DefaultCharFormat;
    bool lastWasSpace_ = true, pendingSpace_ = false;
    TXML* automaticStyles_ = XmlEmptyNode(); // of content.xml
};

TOdtReader::TOdtReader(TDocLoadState& state, TUnpackedZip& zip)
    : st_(state), doc_(state.Doc), zip_(zip) {
    int64_t unpacked = 0;
    for (int32_t i = 0; i < zip_.Count(); ++i)
        unpacked += zip_.Entry(i).Size;
    // A few bytes of "text:s" can stand for 65,535 spaces: text beyond a generous multiple
    // of the package's own size is a hostile file's trick.
    workLimit_ = (int64_t{16} << 20) + 8 * unpacked;
}

TOdtReader::~TOdtReader() {
    for (TXML* tree : trees_)
        FreeXmlTree(tree);
}

void TOdtReader::ChargeWork(int64_t units) {
    work_ += units;
    if (work_ > workLimit_) throw EOdtStop{TLoadStatus::TooLarge};
}

TXML* TOdtReader::Load(std::string_view member, bool textNodes) {
    const int32_t index = zip_.IndexOf(member);
    if (index < 0) return XmlEmptyNode();
    std::string bytes;
    if (!zip_.ReadEntry(index, bytes).Ok() || bytes.empty()) return XmlEmptyNode();
    ChargeWork(static_cast<int64_t>(bytes.size()));
    XmlOdfWhitespace = 1;
    XmlTextNodes = textNodes ? 1 : 0;
    TXML* root = ParseXmlDocument(std::move(bytes));
    XmlOdfWhitespace = 0;
    XmlTextNodes = 0;
    if (root != XmlEmptyNode()) trees_.push_back(root);
    return root;
}

bool TOdtReader::ContentIsEncrypted() {
    TXML* manifest = Load("META-INF/manifest.xml", false);
    for (TXML* entry : manifest->Children())
        if (entry->Tag == "manifest:file-entry" &&
            Attr(entry, "manifest:full-path") == "content.xml")
            return entry->FindChild("manifest:encryption-data") != XmlEmptyNode();
    return false;
}

// ---- styles ----

void TOdtReader::ReadFontFaces(TXML* root) {
    for (TXML* face : root->FindChild("office:font-face-decls")->Children()) {
        if (face->Tag != "style:font-face") continue;
        std::string family = Attr(face, "svg:font-family");
        family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
        family = family.substr(0, family.find(','));
        const size_t first = family.find_first_not_of(' ');
        family = first == std::string::npos ? "" : family.substr(first);
        family.erase(family.find_last_not_of(' ') + 1);
        const std::string name = Attr(face, "style:name");
        if (!name.empty() && !fontFaces_.count(name)) fontFaces_[name] = family;
    }
}

void TOdtReader::ReadStyleSet(TXML* set, std::string_view prefix) {
    for (TXML* node : set->Children()) {
        const bool isDefault = node->Tag == "style:default-style";
        if (!isDefault && node->Tag != "style:style") continue;
        const std::string family = Attr(node, "style:family");
        const std::string name =
            isDefault ? std::string() : std::string(prefix) + Attr(node, "style:name");
        if (!isDefault && name.size() == prefix.size()) continue;
        TOdtStyle style;
        const std::string parent = Attr(node, "style:parent-style-name");
        if (!parent.empty()) style.Parent = parent;
        for (TXML* props : node->Children())
            if (props->Tag == "style:paragraph-properties" || props->Tag == "style:text-properties")
                ReadProps(props, style);
        styles_[family + "\n" + name] = std::move(style);
    }
}

void TOdtReader::ReadProps(TXML* props, TOdtStyle& style) {
    const bool text = props->Tag == "style:text-properties";
    for (int32_t i = 0; i < props->AttributeCount(); ++i) {
        const std::string_view name = props->AttributeName(i);
        const std::string value = WideToUtf8(props->AttributeValue(i));
        if (text)
            ReadTextProp(props, name, value, style);
        else
            ReadParagraphProp(name, value, style.Par);
    }
}

void TOdtReader::ReadParagraphProp(std::string_view name, const std::string& value,
                                   TParFormat& par) {
    constexpr int32_t kMaxIndent = 31680; // 22 inches
    auto length = [&] { return std::clamp(ParseOdtLength(value), -kMaxIndent, kMaxIndent); };
    if (name == "fo:break-before")
        par[paPageBreakBefore] = value == "page" ? 1 : 0;
    else if (name == "fo:keep-together")
        par[paKeepTogether] = value == "always" ? 1 : 0;
    else if (name == "fo:keep-with-next")
        par[paKeepWithNext] = value == "always" ? 1 : 0;
    else if (name == "fo:margin-top")
        par[paSpaceBefore] = std::clamp(length(), 0, kMaxIndent);
    else if (name == "fo:margin-bottom")
        par[paSpaceAfter] = std::clamp(length(), 0, kMaxIndent);
    else if (name == "fo:margin-left")
        par[paLeftIndent] = length();
    else if (name == "fo:margin-right")
        par[paRightIndent] = length();
    else if (name == "fo:text-indent")
        par[paFirstIndent] = length();
    else if (name == "fo:orphans" || name == "fo:widows")
        par[paWidowControl] = value != "0" ? 1 : 0;
    else if (name == "fo:text-align")
        par[paAlignment] = value == "center"                    ? 1
                           : value == "end" || value == "right" ? 2
                           : value == "justify"                 ? 3
                                                                : 0;
    else if (name == "fo:line-height") {
        std::string_view unit;
        const double number = SplitLength(value, unit);
        if (unit == "%") {
            par[paLineSpacing] = std::clamp(Saturate(std::round(240 * number / 100)), 1, 2400);
            par[paLineSpacingMultiple] = 1;
        } else if (value != "normal") {
            par[paLineSpacing] = -std::clamp(length(), 1, kMaxIndent);
            par[paLineSpacingMultiple] = 0;
        }
    } else if (name == "style:line-height-at-least") {
        par[paLineSpacing] = std::clamp(length(), 0, kMaxIndent);
        par[paLineSpacingMultiple] = 0;
    }
}

void TOdtReader::ReadTextProp(TXML* props, std::string_view name, const std::string& value,
                              TOdtStyle& style) {
    TCharFormat& chr = style.Char;
    if (name == "fo:font-size") {
        std::string_view unit;
        const double number = SplitLength(value, unit);
        if (unit == "pt") chr[cfSize] = std::clamp(Saturate(std::nearbyint(number * 2)), 2, 2000);
        if (unit == "%") style.SizePercent = std::clamp(Saturate(number), 1, 10000);
    } else if (name == "fo:font-weight") {
        chr[cfBold] = value != "normal" ? 1 : 0;
    } else if (name == "fo:font-style") {
        chr[cfItalic] = value != "normal" ? 1 : 0;
    } else if (name == "fo:color") {
        chr[cfColor] = ParseOdtColor(value);
    } else if (name == "fo:background-color") {
        chr[cfHighlight] = value == "transparent" ? AUTOMATIC_COLOR : ParseOdtColor(value);
    } else if (name == "fo:font-variant") {
        chr[cfSmallCaps] = value == "small-caps" ? 1 : 0;
    } else if (name == "fo:text-transform") {
        chr[cfAllCaps] = value == "uppercase" ? 1 : 0;
    } else if (name == "style:text-underline-style") {
        chr[cfUnderline] = UnderlineKind(value);
        if (chr[cfUnderline] == 1 && Attr(props, "style:text-underline-type") == "double")
            chr[cfUnderline] = 3;
    } else if (name == "style:text-line-through-style") {
        chr[cfStrike] = value != "none" ? 1 : 0;
    } else if (name == "style:text-position") {
        chr[cfVertPos] = value.starts_with("super") ? 1 : value.starts_with("sub") ? 2 : 0;
    } else if (name == "style:font-name") {
        const auto face = fontFaces_.find(value);
        const std::string family =
            face == fontFaces_.end() || face->second.empty() ? value : face->second;
        if (TFontManager* fonts = FontManager())
            chr[cfFont] = fonts->FindOrAddFont(family, DefaultCharset, false);
    } else if (name == "fo:language") {
        if (value == "zxx") {
            chr[cfLanguage] = 1024;
        } else {
            const std::string country = Attr(props, "fo:country");
            const uint32_t id = LangTagToId(country.empty() ? value : value + "-" + country);
            if (id > 1024 && id <= 0xFFFF) chr[cfLanguage] = static_cast<int32_t>(id);
        }
    }
}

const TOdtStyle* TOdtReader::Find(std::string_view family, std::string_view name) const {
    std::string key(family);
    key += '\n';
    key += name;
    const auto it = styles_.find(key);
    return it == styles_.end() ? nullptr : &it->second;
}

void TOdtReader::Resolve(std::string_view family, std::string_view name, TParFormat& par,
                         TCharFormat& chr) const {
    std::vector<const TOdtStyle*> chain;
    std::set<std::string> seen;
    std::string current(name);
    while (!current.empty() && static_cast<int32_t>(chain.size()) < kMaxStyleChain &&
           seen.insert(current).second) {
        const TOdtStyle* style = Find(family, current);
        if (!style) break;
        chain.push_back(style);
        current = style->Parent;
    }
    if (const TOdtStyle* base = Find(family, "")) chain.push_back(base);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TOdtStyle& style = **it;
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            if (style.Par[w] != UNDEFINED_VALUE) par[w] = style.Par[w];
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (style.Char[w] != UNDEFINED_VALUE && w != cfCharStyle) chr[w] = style.Char[w];
        if (style.SizePercent > 0 && style.Char[cfSize] == UNDEFINED_VALUE)
            chr[cfSize] =
                std::clamp(Saturate(int64_t{chr[cfSize]} * style.SizePercent / 100.0), 2, 2000);
    }
}

void TOdtReader::ReadMeta() {
    TXML* meta = Load("meta.xml", false)->FindChild("office:meta");
    TDocProps& props = doc_.Props;
    for (TXML* item : meta->Children()) {
        std::u16string text(item->Text);
        const std::string_view tag = item->Tag.View();
        if (tag == "dc:title")
            props.Title = text;
        else if (tag == "dc:subject")
            props.Subject = text;
        else if (tag == "dc:description")
            props.Comments = text;
        else if (tag == "meta:initial-creator")
            props.Author = text;
        else if (tag == "dc:creator")
            props.LastModifiedBy = text;
        else if (tag == "meta:keyword")
            props.Keywords += (props.Keywords.empty() ? u"" : u", ") + text;
    }
}

// The page of the master page that the first paragraph asks for, else of "Standard", else
// of the first one; the model clamps what it takes after loading.
void TOdtReader::ReadPageLayout(TXML* styles, TXML* body) {
    TXML* masters = styles->FindChild("office:master-styles");
    std::string wanted = "Standard";
    for (TXML* child : body->Children()) {
        if (child->Tag != "text:p" && child->Tag != "text:h") continue;
        const std::string style = Attr(child, "text:style-name");
        for (TXML* set : {styles->FindChild("office:styles"), automaticStyles_})
            if (TXML* node =
                    set->FindChildByAttribute("style:style", "style:name", Utf8ToWide(style));
                node != XmlEmptyNode() && !Attr(node, "style:master-page-name").empty())
                wanted = Attr(node, "style:master-page-name");
        break;
    }
    TXML* master =
        masters->FindChildByAttribute("style:master-page", "style:name", Utf8ToWide(wanted));
    if (master == XmlEmptyNode()) master = masters->FindChild("style:master-page");
    const std::u16string layoutName = Utf8ToWide(Attr(master, "style:page-layout-name"));
    TXML* layout = styles->FindChild("office:automatic-styles")
                       ->FindChildByAttribute("style:page-layout", "style:name", layoutName);
    TXML* props = layout->FindChild("style:page-layout-properties");
    if (props == XmlEmptyNode() || doc_.Sections.empty()) return;
    TPageSetup& page = doc_.Sections.front()->PageSetup;
    constexpr int32_t kMaxTwips = 31680;
    auto word = [&](std::string_view name, int32_t index) {
        const std::string value = Attr(props, name);
        if (!value.empty()) page[index] = std::clamp(ParseOdtLength(value), 0, kMaxTwips);
    };
    word("fo:page-width", psWidth);
    word("fo:page-height", psHeight);
    word("fo:margin-top", psTop);
    word("fo:margin-bottom", psBottom);
    word("fo:margin-left", psLeft);
    word("fo:margin-right", psRight);
    if (Attr(props, "style:print-orientation") == "landscape") page[psLandscape] = 1;
    page[psTextWidth] = std::max(0, page[psWidth] - page[psLeft] - page[psRight]);
}

// ---- appending ----

void TOdtReader::CheckParagraphSize() {
    if (st_.CurPar->RunBuffer.Size > kMaxParagraphBytes) throw EOdtStop{TLoadStatus::TooLarge};
}

void TOdtReader::AppendRecord(uint8_t code, int32_t value) {
    CheckParagraphSize();
    AppendControlRecord(st_.CurPar->RunBuffer, code, value);
}

void TOdtReader::AppendSpecial(uint8_t code) {
    AppendRecord(ccSpecialChar, code);
    st_.CurPar->Companion.AppendByte(code);
}

void TOdtReader::AppendWideUnit(char16_t unit) {
    const uint8_t special = CharToSpecialCode(unit);
    if (special != 255) return AppendSpecial(special);
    AppendRecord(ccWideChar, unit);
    st_.CurPar->Companion.AppendByte(scWideChar);
}

void TOdtReader::AppendBytes(const std::string& bytes, bool singleByte) {
    TPar& p = *st_.CurPar;
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end <= start) return;
        CheckParagraphSize();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
        p.RunBuffer.Append(data, static_cast<int32_t>(end - start));
        p.Companion.Append(data, static_cast<int32_t>(end - start));
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        uint8_t special = 0;
        if (singleByte || c == 9)
            special = c == 9     ? scTab
                      : c == 150 ? scEnDash
                      : c == 151 ? scEmDash
                      : c == 160 ? scNonBreakingSpace
                                 : 0;
        if (c >= 32 && !special) continue;
        flush(i);
        start = i + 1;
        if (special) AppendSpecial(special);
    }
    flush(bytes.size());
}

void TOdtReader::EmitRunFormat() {
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        if (run_[w] == UNDEFINED_VALUE) run_[w] = DefaultCharFormat[w];
        if (run_[w] != emitted_[w]) {
            AppendRecord(static_cast<uint8_t>(w), run_[w]);
            emitted_[w] = run_[w];
        }
    }
}

// Text goes in as bytes of its font's code page where it can, as characters otherwise.
void TOdtReader::AppendText(std::u16string_view original) {
    if (original.empty()) return;
    ChargeWork(static_cast<int64_t>(original.size()));
    EmitRunFormat();
    const TFontManager* constFonts = FontManager();
    const TRegFont* reg = constFonts ? constFonts->GetRegFont(run_[cfFont]) : nullptr;
    const std::u16string text =
        MapSymbolFaceText(reg ? std::string_view(reg->Name) : std::string_view(), original);
    TFontManager* fonts = FontManager();
    const int32_t font = run_[cfFont];
    size_t start = 0;
    for (const TTextPiece& p : SplitTextByCodePage(text)) {
        const std::u16string_view piece = std::u16string_view(text).substr(start, p.End - start);
        start = p.End;
        const int32_t variant = FontForPiece(fonts, font, p);
        if (variant < 0) {
            for (char16_t unit : piece)
                AppendWideUnit(unit);
            continue;
        }
        run_[cfFont] = variant;
        EmitRunFormat();
        AppendBytes(p.Bytes, !IsDoubleByteCodePage(p.Page));
    }
    run_[cfFont] = font;
}

// Runs of white space in paragraph text count as one space; a paragraph's leading and
// trailing ones count as none.
void TOdtReader::AppendCollapsed(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (IsSpace(c)) {
            if (!lastWasSpace_) pendingSpace_ = true;
            lastWasSpace_ = true;
            continue;
        }
        if (pendingSpace_) out += u' ';
        pendingSpace_ = false;
        lastWasSpace_ = false;
        out += c;
    }
    AppendText(out);
}

void TOdtReader::FlushPendingSpace() {
    if (pendingSpace_) AppendText(u" ");
    pendingSpace_ = false;
    lastWasSpace_ = false;
}

void TOdtReader::EndParagraph() {
    run_ = DefaultCharFormat;
    EmitRunFormat();
    AppendSpecial(scParagraphMark);
    ChargeWork(64);
    st_.AppendParagraph();
    if (st_.Progress && (st_.CurParIndex() & 255) == 0) st_.ReportProgress();
}

// ---- body ----

void TOdtReader::ReadBody(TXML* container, int32_t depth) {
    if (depth > kMaxNesting) return;
    for (TXML* child : container->Children())
        ReadBlock(child, depth + 1);
}

void TOdtReader::ReadBlock(TXML* node, int32_t depth) {
    const std::string_view tag = node->Tag.View();
    if (tag == "text:p") return ReadParagraph(node, 0, depth);
    if (tag == "text:h") {
        const int32_t level = std::clamp(ParseOdtLength(Attr(node, "text:outline-level")), 0, 9);
        return ReadParagraph(node, level == 0 ? 1 : level, depth);
    }
    if (tag == "table:table") return ReadTable(node, depth);
    // Lists, their items, sections and the bodies of indexes hold paragraphs.
    if (tag == "text:list" || tag == "text:list-item" || tag == "text:list-header" ||
        tag == "text:section" || tag == "text:index-body" || tag == "text:numbered-paragraph" ||
        (tag.starts_with("text:") && tag.ends_with("index")) || tag == "text:table-of-content" ||
        tag == "text:bibliography")
        return ReadBody(node, depth);
}

void TOdtReader::ReadTable(TXML* table, int32_t depth) {
    if (depth > kMaxNesting) return;
    for (TXML* child : table->Children()) {
        const std::string_view tag = child->Tag.View();
        if (tag == "table:table-row") {
            for (TXML* cell : child->Children())
                if (cell->Tag == "table:table-cell") ReadBody(cell, depth + 1);
        } else if (tag == "table:table-header-rows" || tag == "table:table-rows" ||
                   tag == "table:table-row-group") {
            ReadTable(child, depth + 1);
        }
    }
}

void TOdtReader::ReadParagraph(TXML* p, int32_t outline, int32_t depth) {
    TParFormat par = DefaultParFormat;
    TCharFormat chr = DefaultCharFormat;
    Resolve("paragraph", Attr(p, "text:style-name"), par, chr);
    par[paStyle] = 0;
    par[paList] = 0;
    par[paListLevel] = 0;
    par[paInTable] = 0;
    par[paTabs] = DefaultParFormat[paTabs];
    if (outline > 0) par[paOutlineLevel] = outline - 1;
    st_.CurPar->Format = par;
    emitted_ = DefaultCharFormat;
    run_ = chr;
    EmitRunFormat();
    lastWasSpace_ = true;
    pendingSpace_ = false;
    const TCharFormat saved = run_;
    for (TXML* child : p->Children())
        ReadInline(child, depth + 1);
    run_ = saved;
    EndParagraph();
}

void TOdtReader::ReadSpan(TXML* span, int32_t depth) {
    // A space before the span belongs to the text before it.
    if (pendingSpace_) FlushPendingSpace(), lastWasSpace_ = true;
    const TCharFormat saved = run_;
    const std::string style = Attr(span, "text:style-name");
    if (!style.empty()) {
        TParFormat unused = DefaultParFormat;
        Resolve("text", style, unused, run_);
    }
    for (TXML* child : span->Children())
        ReadInline(child, depth + 1);
    run_ = saved;
}

void TOdtReader::ReadInline(TXML* node, int32_t depth) {
    if (depth > kMaxNesting) return;
    const std::string_view tag = node->Tag.View();
    if (tag == XmlTextNodeTag) return AppendCollapsed(std::u16string_view(node->Text));
    if (tag == "text:span") return ReadSpan(node, depth);
    if (tag == "text:s") {
        FlushPendingSpace();
        const int32_t count = std::clamp(ParseOdtLength(Attr(node, "text:c")), 1, 65535);
        ChargeWork(count);
        return AppendText(std::u16string(static_cast<size_t>(count), u' '));
    }
    if (tag == "text:tab" || tag == "text:line-break") {
        FlushPendingSpace();
        EmitRunFormat();
        return AppendSpecial(tag == "text:tab" ? scTab : scLineBreak);
    }
    // Notes, comments, frames and revision marks are no text of the paragraph.
    if (tag == "text:note" || tag == "office:annotation" || tag == "draw:frame" ||
        tag == "draw:a" || tag == "text:tracked-changes" || tag.starts_with("text:change") ||
        tag == "text:ruby-text" || tag == "text:soft-page-break" ||
        tag.starts_with("text:bookmark") || tag.starts_with("text:reference-mark") ||
        tag == "office:annotation-end" || tag.starts_with("draw:"))
        return;
    // Links, fields and the rest show the text they hold.
    for (TXML* child : node->Children())
        ReadInline(child, depth + 1);
}

TOdtResult TOdtReader::Run() {
    TOdtResult result;
    if (ContentIsEncrypted()) {
        result.Encrypted = true;
        return result;
    }
    TXML* content = Load("content.xml");
    TXML* body = content->FindChild("office:body")->FindChild("office:text");
    if (body == XmlEmptyNode()) return result;
    TXML* styles = Load("styles.xml");
    ReadFontFaces(content);
    ReadFontFaces(styles);
    ReadStyleSet(styles->FindChild("office:styles"), "");
    ReadStyleSet(styles->FindChild("office:automatic-styles"), "_vlm_");
    automaticStyles_ = content->FindChild("office:automatic-styles");
    ReadStyleSet(automaticStyles_, "");
    ReadPageLayout(styles, body);
    if (!st_.CurPar) st_.AppendParagraph();
    try {
        ReadBody(body, 0);
    } catch (const EOdtStop& stop) {
        result.Partial = true;
        result.Status = stop.Status;
    }
    try {
        ReadMeta();
    } catch (const EOdtStop&) {
        result.Partial = true; // the body is read; the properties are what is missing
    }
    result.Read = true;
    return result;
}

} // namespace

TOdtResult ReadOdt(TDocLoadState& state) {
    TOdtResult result;
    std::string image;
    if (!ReadPackageImage(state.Input, image)) {
        if (state.Input.Failed()) result.Status = TLoadStatus::ReadFailed;
        return result;
    }
    const int32_t flagDepth = state.Doc.FlagStackDepth();
    state.Doc.PushFlagOn(flLoading);
    try {
        TUnpackedZip zip(std::move(image), "");
        TOdtReader reader(state, zip);
        result = reader.Run();
    } catch (const EOdtStop& stop) {
        result.Read = false;
        result.Status = stop.Status;
    } catch (const std::bad_alloc&) {
        result.Read = false;
        result.Status = TLoadStatus::OutOfMemory;
    } catch (const std::exception&) {
        result.Read = false;
    }
    XmlOdfWhitespace = 0;
    XmlTextNodes = 0;
    state.Doc.PopFlags(state.Doc.FlagStackDepth() - flagDepth);
    state.Doc.FieldIndex.Dirty = true;
    state.ReadOk = result.Read;
    return result;
}

} // namespace vel
