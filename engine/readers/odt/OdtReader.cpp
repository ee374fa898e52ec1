// The OpenDocument text reader (OdtReader.h): the package, the entry, and appending text
// and records to the paragraph being read.

#include "engine/readers/odt/OdtReader.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/PackageImage.h"
#include "engine/readers/docx/TextPieces.h"
#include "engine/readers/odt/OdtReaderImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace vel {

namespace {

// Turns an unpacked .odt archive into a document's paragraphs and properties. ReadOdt obtains the
// package, marks the document as loading and converts exceptions into a result; Run parses the
// parts, reads styles before the body that refers to them, and the properties last. Text flows
// from AppendCollapsed through AppendText to AppendBytes or AppendWideUnit, which write to the
// current paragraph's run buffer and its companion. The run format wanted and the one last written
// are kept side by side, so only changes are stored. Parsing and appending draw on one work
// budget, and running past it throws EOdtStop.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only these four characters collapse; a no-break space (U+00A0) is not among them and stays as
// text.
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

std::string OdtAttr(const TXML* node, std::string_view name) {
    std::u16string value;
    return node->GetAttribute(name, value) ? WideToUtf8(value) : std::string();
}

// The whole text must be a number: "12px" or an empty string gives the default, and so does "+5",
// because from_chars takes no plus sign.
int32_t OdtNumber(std::string_view text, int32_t defaultValue) {
    int64_t value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // This test has to precede the next one, which would turn a number too large for 64 bits into
    // the default instead of the nearest limit.
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<int32_t>::min()
                                     : std::numeric_limits<int32_t>::max();
    if (error != std::errc() || ptr != text.data() + text.size() || text.empty())
        return defaultValue;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Drops any fraction toward zero, so callers that want rounding do it first. NaN is handled
// separately because clamp would pass it through, and converting it to an integer is undefined.
int32_t SaturateOdt(double value) {
    if (!(value == value)) return 0; // NaN
    return static_cast<int32_t>(std::clamp(value, double{std::numeric_limits<int32_t>::min()},
                                           double{std::numeric_limits<int32_t>::max()}));
}

// The scan stops at the first character that is not a digit, "-" or ".", so an "e" belongs to the
// unit and is never taken for an exponent: "2em" gives 2 and "em". A number that does not parse or
// is out of range gives 0, but the unit is still set.
double ParseOdtNumberAndUnit(std::string_view text, std::string_view& unit) {
    size_t end = 0;
    while (end < text.size() &&
           ((text[end] >= '0' && text[end] <= '9') || text[end] == '-' || text[end] == '.'))
        ++end;
    unit = text.substr(end);
    double value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, value);
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

int32_t OdtNumFormatCode(std::string_view text) {
    return text == "a" ? 1 : text == "A" ? 2 : text == "i" ? 3 : text == "I" ? 4 : 0;
}

// The number is first rounded to hundredths of its unit, then converted at 1440 twips to the inch:
// "2.54cm" becomes 254, and 254 * 1440 / 254 is 1440. That first rounding shows in fine values:
// "0.125cm" is 12.5 hundredths, which goes to the even 12 and gives 68 twips. Millimetres are
// converted as well.
int32_t ParseOdtLength(std::string_view text) {
    std::string_view unit;
    const double number = ParseOdtNumberAndUnit(text, unit);
    const double hundredths = std::nearbyint(number * 100);
    if (unit == "pt") return SaturateOdt(std::round(hundredths * 20 / 100));
    if (unit == "in") return SaturateOdt(std::round(hundredths * 1440 / 100));
    if (unit == "cm") return SaturateOdt(std::round(hundredths * 1440 / 254));
    if (unit == "mm") return SaturateOdt(std::round(hundredths * 1440 / 2540));
    return SaturateOdt(std::nearbyint(number));
}

// Red and blue trade places: "#FF8000" is read as 0xFF8000 and returned as 0x0080FF. A wrong
// length or a single bad digit makes the whole value automatic.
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

TOdtReader::TOdtReader(TDocLoadState& state, TUnpackedZip& zip)
    : st_(state), doc_(state.Doc), zip_(zip) {
    // The budget is 16 Mi units plus eight for each unpacked byte, so a package of 1 MiB gets 24
    // Mi units and a tiny one still has room for ordinary text.
    int64_t unpacked = 0;
    for (int32_t i = 0; i < zip_.Count(); ++i)
        unpacked += zip_.Entry(i).Size;
    // A few bytes of "text:s" can stand for 65,535 spaces: text beyond a generous multiple
    // of the package's own size is a hostile file's trick.
    workLimit_ = (int64_t{16} << 20) + 8 * unpacked;
}

// Nodes of these trees are kept as plain pointers in the style members, so the trees have to live
// as long as the reader.
TOdtReader::~TOdtReader() {
    for (TXML* tree : trees_)
        FreeXmlTree(tree);
}

void TOdtReader::Refuse(TLoadStatus status) {
    if (status != TLoadStatus::Ok) throw EOdtStop{status};
}

// Callers charge before they parse or append, so the costly step is not started once the budget is
// gone. The total is never lowered: after one overrun, later charges throw too.
void TOdtReader::ChargeWork(int64_t units) {
    work_ += units;
    if (work_ > workLimit_) throw EOdtStop{TLoadStatus::TooLarge};
}

// A missing or empty member gives the shared empty node, not null, so callers can chain lookups
// and loop over children without a test.
TXML* TOdtReader::Load(std::string_view member, bool textNodes) {
    const int32_t index = zip_.IndexOf(member);
    if (index < 0) return XmlEmptyNode();
    static constexpr std::string_view paragraphNames[] = {"p", "h"};
    std::string bytes;
    Refuse(st_.ReadPackageXml(zip_, index, bytes, paragraphNames));
    if (bytes.empty()) return XmlEmptyNode();
    ChargeWork(static_cast<int64_t>(bytes.size()));
    // These are global parser switches, set just for this parse. If the parse throws, the two
    // resets below are skipped and ReadOdt clears the switches instead.
    XmlOdfWhitespace = 1;
    XmlTextNodes = textNodes ? 1 : 0;
    TXML* root = ParseXmlDocument(std::move(bytes));
    XmlOdfWhitespace = 0;
    XmlTextNodes = 0;
    // The empty node is shared and must not reach the destructor, which frees what is in this
    // list.
    if (root != XmlEmptyNode()) trees_.push_back(root);
    return root;
}

// The first manifest entry for content.xml decides. Without a manifest there are no children to
// visit and the content counts as readable.
bool TOdtReader::ContentIsEncrypted() {
    TXML* manifest = Load("META-INF/manifest.xml", false);
    for (TXML* entry : manifest->Children())
        if (entry->Tag == "manifest:file-entry" &&
            OdtAttr(entry, "manifest:full-path") == "content.xml")
            return entry->FindChild("manifest:encryption-data") != XmlEmptyNode();
    return false;
}

// A repeated element replaces the earlier value, except keywords, which are joined: "red" and
// "blue" become "red, blue".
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

// The view's zoom and whether tab stops count from the indent.
void TOdtReader::ReadSettings() {
    TXML* settings = Load("settings.xml", false)->FindChild("office:settings");
    for (TXML* set : settings->Children()) {
        const std::string name = OdtAttr(set, "config:name");
        if (name == "ooo:configuration-settings") {
            TXML* item = set->FindChildByAttribute("config:config-item", "config:name",
                                                   u"TabsRelativeToIndent");
            // Only an explicit "false" changes the setting; a missing item has other text and
            // leaves the default of true.
            if (std::u16string(item->Text) == u"false") tabsRelative_ = false;
        } else if (name == "ooo:view-settings") {
            TXML* views = set->FindChildByAttribute("config:config-item-map-indexed", "config:name",
                                                    u"Views");
            TXML* view = views->FindChild("config:config-item-map-entry");
            // A missing item has no text to parse as a number, so OdtNumber falls back to the
            // default given here.
            auto item = [&](std::u16string_view itemName, int32_t defaultValue) {
                TXML* node =
                    view->FindChildByAttribute("config:config-item", "config:name", itemName);
                return OdtNumber(WideToUtf8(std::u16string(node->Text)), defaultValue);
            };
            const int32_t type = item(u"ZoomType", 0);
            doc_.ZoomMode = static_cast<uint8_t>(type == 1 ? 2 : type == 2 ? 3 : type == 3 ? 1 : 0);
            // A factor outside the range is moved to its nearer end: 5 becomes 10 and 900 becomes
            // 500.
            doc_.Zoom = std::clamp(item(u"ZoomFactor", 100), 10, 500);
        }
    }
}

// ---- appending ----

void TOdtReader::CheckParagraphSize() {
    if (st_.CurPar->RunBuffer.Size > kOdtMaxParagraphBytes) throw EOdtStop{TLoadStatus::TooLarge};
}

// Writes to the run buffer alone. Format changes go through here directly and so leave no trace in
// the companion, which holds text only.
void TOdtReader::AppendRecord(uint8_t code, int32_t value) {
    CheckParagraphSize();
    AppendControlRecord(st_.CurPar->RunBuffer, code, value);
}

// The record goes to the run buffer and one byte to the companion; the two must be written
// together or the companion no longer matches the text.
void TOdtReader::AppendSpecial(uint8_t code) {
    AppendRecord(ccSpecialChar, code);
    st_.CurPar->Companion.AppendByte(code);
}

// A result of 255 means the unit has no special code. A character outside the basic plane arrives
// as two surrogates and is stored as two wide records.
void TOdtReader::AppendWideUnit(char16_t unit) {
    const uint8_t special = CharToSpecialCode(unit);
    if (special != 255) return AppendSpecial(special);
    AppendRecord(ccWideChar, unit);
    st_.CurPar->Companion.AppendByte(scWideChar);
}

// Copies stretches of plain bytes in one go and breaks them at special characters. For "ab", tab,
// "c" the loop flushes "ab" at index 2, moves the start to 3 and writes the tab as a special
// record; the last flush writes "c".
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
        // In a double-byte code page 150, 151 and 160 can be half of a character, so there only
        // the tab is recognised.
        if (singleByte || c == 9)
            special = c == 9     ? scTab
                      : c == 150 ? scEnDash
                      : c == 151 ? scEmDash
                      : c == 160 ? scNonBreakingSpace
                                 : 0;
        // Other bytes below 32 are left out: they end the stretch but nothing is written for them.
        if (c >= 32 && !special) continue;
        flush(i);
        start = i + 1;
        if (special) AppendSpecial(special);
    }
    flush(bytes.size());
}

// Each word's index serves as its record code. Undefined words are replaced by defaults in the run
// format itself, so after this call it holds real values only.
void TOdtReader::EmitOdtRunFormat() {
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        if (run_[w] == UNDEFINED_VALUE) run_[w] = DefaultCharFormat[w];
        if (run_[w] != emitted_[w]) {
            AppendRecord(static_cast<uint8_t>(w), run_[w]);
            emitted_[w] = run_[w];
        }
    }
}

// Text goes in as bytes of its font's code page where it can, as characters otherwise.
// Characters of the Symbol and Wingdings faces keep their private-use codes, which the font
// draws as the characters they stand for.
void TOdtReader::AppendText(std::u16string_view text) {
    if (text.empty()) return;
    ChargeWork(static_cast<int64_t>(text.size()));
    EmitOdtRunFormat();
    TFontManager* fonts = FontManager();
    // Read after the format is written, since that step replaces an undefined font by the default
    // one.
    const int32_t font = run_[cfFont];
    size_t start = 0;
    for (const TTextPiece& p : SplitTextByCodePage(text, FontCodePage(fonts, font))) {
        const std::u16string_view piece = text.substr(start, p.End - start);
        start = p.End;
        const int32_t variant = FontForPiece(fonts, font, p);
        // No font variant can hold this piece as bytes, so its units are written one at a time as
        // characters.
        if (variant == -1) {
            for (char16_t unit : piece)
                AppendWideUnit(unit);
            continue;
        }
        run_[cfFont] = variant;
        EmitOdtRunFormat();
        AppendBytes(p.Bytes, !IsDoubleByteCodePage(p.Page));
    }
    // Only the wanted font goes back; the format last written still names the variant, so the next
    // text writes the font record if the two differ.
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

// Leaves the flags as they are after a visible character, so white space that follows counts
// again.
void TOdtReader::FlushPendingSpace() {
    if (pendingSpace_) AppendText(u" ");
    pendingSpace_ = false;
    lastWasSpace_ = false;
}

// The format returns to the defaults before the mark is written, so the mark carries them and the
// next paragraph starts with wanted and written formats equal.
void TOdtReader::EndParagraph() {
    run_ = DefaultCharFormat;
    EmitOdtRunFormat();
    AppendSpecial(scParagraphMark);
    // A flat charge, so that a file of countless empty paragraphs also uses up the budget.
    ChargeWork(64);
    st_.AppendParagraph();
    // Progress is reported when the paragraph index is a multiple of 256.
    if (st_.Progress && (st_.CurParIndex() & 255) == 0) st_.ReportProgress();
}

void TOdtReader::EndMark(TField* field) {
    AppendRecord(ccMarkEnd, static_cast<int32_t>(field->Handle()));
}

// The story is built in the document's own paragraph list, so the same append steps serve it. The
// caller must hand the returned list back to EndStory, or the outer paragraphs are lost to the
// document. Run format and white space flags are not put aside here.
std::vector<TPar*> TOdtReader::BeginStory() {
    std::vector<TPar*> saved = std::move(doc_.Paragraphs);
    doc_.Paragraphs.clear();
    TPar* first = TPar::Allocate(&doc_);
    first->Format = DefaultParFormat;
    doc_.Paragraphs.push_back(first);
    st_.CurPar = first;
    return saved;
}

// Reading resumes at the last outer paragraph, so the saved list must not be empty. The story's
// paragraphs go to the caller.
std::vector<TPar*> TOdtReader::EndStory(std::vector<TPar*> saved) {
    std::vector<TPar*> story = std::move(doc_.Paragraphs);
    doc_.Paragraphs = std::move(saved);
    st_.CurPar = doc_.Paragraphs.back();
    return story;
}

TOdtResult TOdtReader::Run() {
    TOdtResult result;
    // Checked before content.xml is loaded, since enciphered bytes would not parse as XML.
    if (ContentIsEncrypted()) {
        result.Encrypted = true;
        return result;
    }
    TXML* content = Load("content.xml");
    TXML* body = content->FindChild("office:body")->FindChild("office:text");
    if (body == XmlEmptyNode()) return result;
    TXML* styles = Load("styles.xml");
    ReadSettings();
    ReadFontFaces(content);
    ReadFontFaces(styles);
    commonStyles_ = styles->FindChild("office:styles");
    ReadOdtStyles(commonStyles_, "");
    stylesAutomatic_ = styles->FindChild("office:automatic-styles");
    masterStyles_ = styles->FindChild("office:master-styles");
    // The prefix keeps these names apart from the automatic styles of content.xml, read below
    // without one.
    ReadOdtStyles(stylesAutomatic_, "_vlm_");
    automaticStyles_ = content->FindChild("office:automatic-styles");
    ReadOdtStyles(automaticStyles_, "");
    // The append steps write through the current paragraph without testing it, so one has to exist
    // before the body is read.
    if (!st_.CurPar) st_.AppendParagraph();
    BuildStyleSheet(commonStyles_);
    ReadOutlineNumbering(commonStyles_);
    ReadNoteConfiguration(commonStyles_);
    try {
        ReadOdtBody(body, 0);
    } catch (const EOdtStop& stop) {
        // A refused package fails the whole load; any other stop, such as a spent budget, keeps
        // the paragraphs read so far.
        if (IsPackageRefusal(stop.Status)) throw;
        result.Partial = true;
        result.Status = stop.Status;
    }
    DropTrailingSection();
    // The closing steps run after a partial body too, because a stop can leave fields open
    // halfway.
    st_.CloseOpenFields();
    BindOdtTocLinks();
    FixOdtChapterFields();
    try {
        ReadMeta();
    } catch (const EOdtStop& stop) {
        if (IsPackageRefusal(stop.Status)) throw;
        result.Partial = true; // the body is read; the properties are what is missing
    }
    // Set for a partial result as well, so callers must look at Partial to tell the two apart.
    result.Read = true;
    return result;
}

// Read, not Status, tells success: a missing text body or an unexpected exception leaves Status at
// Ok with Read false.
TOdtResult ReadOdt(TDocLoadState& state, TUnpackedZip* package) {
    TOdtResult result;
    std::string image;
    if (!package && !ReadPackageImage(state.Input, image)) {
        if (state.Input.Failed()) result.Status = TLoadStatus::ReadFailed;
        return result;
    }
    const int32_t flagDepth = state.Doc.FlagStackDepth();
    state.Doc.PushFlagOn(flLoading);
    try {
        // Declared ahead of the reader, which keeps a reference to the package and so must be
        // destroyed first.
        std::optional<TUnpackedZip> own;
        if (!package) package = &own.emplace(std::move(image), "");
        TOdtReader reader(state, *package);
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
    // An exception during a parse skips the resets in Load, and switches left on would affect the
    // next XML parsed elsewhere.
    XmlOdfWhitespace = 0;
    XmlTextNodes = 0;
    // Pops back to the depth noted at the start, which also removes flags left pushed when an
    // exception cut the reading short.
    state.Doc.PopFlags(state.Doc.FlagStackDepth() - flagDepth);
    state.Doc.FieldIndex.Dirty = true;
    state.ReadOk = result.Read;
    return result;
}

} // namespace vel
