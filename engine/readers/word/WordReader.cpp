// The Word 97-2003 reader (WordReader.h): the container, the FIB and the order of reading,
// the document settings, fonts and styles. The text itself is read in WordText.cpp.

#include "engine/readers/word/WordReader.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/word/WordReaderImpl.h"
#include "platform/storage/PropertySet.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <algorithm>

namespace vel {

// ---- bytes ----

std::span<const uint8_t> WordSlice(std::span<const uint8_t> bytes, int64_t at, int64_t count) {
    if (at < 0 || count < 0 || at > static_cast<int64_t>(bytes.size()) ||
        count > static_cast<int64_t>(bytes.size()) - at)
        throw EWordError{at};
    return bytes.subspan(static_cast<size_t>(at), static_cast<size_t>(count));
}

uint32_t WordGet32(std::span<const uint8_t> bytes, int64_t at) {
    const auto b = WordSlice(bytes, at, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
uint16_t WordGet16(std::span<const uint8_t> bytes, int64_t at) {
    const auto b = WordSlice(bytes, at, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// ---- detection ----

namespace {

bool HasEncryptedPackage(const TCompoundFile& cfb) {
    return cfb.Find(u"EncryptionInfo") >= 0 && cfb.Find(u"EncryptedPackage") >= 0;
}

} // namespace

bool IsWordCompoundFile(const TCfbSource& source) {
    TCompoundFile cfb;
    if (!cfb.Open(source).Ok()) return false;
    if (HasEncryptedPackage(cfb)) return true;
    TCfbStream stream;
    uint8_t fib[4];
    if (!cfb.OpenStream(u"WordDocument", stream).Ok() || !stream.Read(0, fib, 4)) return false;
    const uint16_t ident = static_cast<uint16_t>(fib[0] | fib[1] << 8);
    const uint16_t version = static_cast<uint16_t>(fib[2] | fib[3] << 8);
    // Word 6 and 95 wrote 0xA5DC, or 0xA699 in some of their editions; Word 97 on 0xA5EC
    return (ident == 0xA5DC || ident == 0xA699 || ident == 0xA5EC) && version > 100;
}

// ---- the reader ----

TWordReader::TWordReader(TDocLoadState& state, const TCompoundFile& cfb)
    : st_(state), doc_(state.Doc), cfb_(cfb) {}

int32_t TWordReader::Fib32(size_t older, size_t word97) const {
    return static_cast<int32_t>(WordGet32(main_, static_cast<int64_t>(word97_ ? word97 : older)));
}

std::span<const uint8_t> TWordReader::TableBytes(size_t fcOlder, size_t fcWord97) const {
    const int64_t fc = static_cast<uint32_t>(Fib32(fcOlder, fcWord97));
    const int64_t lcb = Fib32(fcOlder + 4, fcWord97 + 4);
    if (lcb <= 0) return {};
    return WordSlice(*table_, fc, lcb);
}

std::vector<uint8_t> TWordReader::ReadStream(std::u16string_view name, bool required) {
    TCfbStream stream;
    const TCfbResult opened = cfb_.OpenStream(name, stream);
    if (!opened.Ok()) {
        if (!required && opened.Status == TCfbStatus::NotFound) return {};
        throw EWordError{opened.Offset};
    }
    std::vector<uint8_t> bytes = stream.ReadAll();
    if (bytes.size() != stream.Size()) throw EWordError{0};
    return bytes;
}

bool TWordReader::Encrypted() const {
    return (main_[0x0B] & 0x01) != 0;
}

void TWordReader::Open() {
    main_ = ReadStream(u"WordDocument", true);
    if (main_.size() < 0x200) throw EWordError{static_cast<int64_t>(main_.size())};
    word97_ = WordGet16(main_, 0) == 0xA5EC;
    complex_ = (main_[0x0A] & 0x04) != 0;
    extendedChars_ = !word97_ && (main_[0x0B] & 0x10) != 0;
    sprms_.Word97 = word97_;
    if (word97_) {
        tableStream_ = ReadStream((main_[0x0B] & 0x02) ? u"1Table" : u"0Table", true);
        table_ = &tableStream_;
        dataStream_ = ReadStream(u"Data", false);
        data_ = &dataStream_;
    } else {
        table_ = &main_;
        data_ = &main_;
    }
    // The story lengths, each checked, and their sum within what a CP can hold.
    static constexpr size_t kOld[7] = {0x34, 0x38, 0x3C, 0x44, 0x48, 0x4C, 0x50};
    static constexpr size_t k97[7] = {0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68};
    int64_t sum = 0;
    for (int s = 0; s < 7; ++s) {
        const int32_t length = Fib32(kOld[s], k97[s]);
        if (length < 0) throw EWordError{static_cast<int64_t>(word97_ ? k97[s] : kOld[s])};
        storyLength_[s] = length;
        sum += length;
    }
    if (sum > INT32_MAX) throw EWordError{static_cast<int64_t>(word97_ ? 0x4C : 0x34)};
}

void TWordReader::ReadDop() {
    const auto dop = TableBytes(0x150, 0x192);
    if (dop.empty()) return;
    std::vector<uint8_t> b(500, 0);
    std::copy_n(dop.begin(), std::min<size_t>(dop.size(), 500), b.begin());
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    };
    TSection& first = *doc_.Sections.front();
    first.PageSetup.SetFlagByte(1, (b[0] & 1) != 0);
    doc_.Settings.DefaultWidowControl = (b[0] >> 1) & 1;
    first.PageSetup.SetFlagByte(0, (b[6] & 0x20) != 0);
    first.Footnotes.Restart = u16(2) & 3;
    first.Footnotes.StartNumber = std::clamp<int32_t>(u16(2) >> 2, 1, 16383);
    first.Endnotes.Restart = u16(0x34) & 3;
    first.Endnotes.StartNumber = std::clamp<int32_t>(u16(0x34) >> 2, 1, 16383);
    // the number formats of the notes, where the properties are long enough to hold them
    if (dop.size() >= 496) {
        first.Footnotes.NumberFormat = u16(492);
        first.Endnotes.NumberFormat = u16(494);
    }
    doc_.Hyphenation.Capitals = (b[5] >> 3) & 1;
    doc_.Hyphenation.Automatic = (b[5] >> 4) & 1;
    if (u16(0x0A) != 0) doc_.DefaultTab = u16(0x0A);
    doc_.Hyphenation.Zone = u16(0x0E);
    doc_.Hyphenation.ConsecutiveLimit = u16(0x10);
    if (u16(0x12) != 0) doc_.Settings.DefaultLanguage = u16(0x12);
    doc_.Props.Created = DttmToDateTime(u32(0x14));
    doc_.Props.Modified = DttmToDateTime(u32(0x18));
    doc_.Props.LastPrinted = DttmToDateTime(u32(0x1C));
    int32_t zoom = (u16(0x52) >> 3) & 0x1FF;
    if (zoom < 10 || zoom > 500) zoom = 100;
    static constexpr int32_t kZoomModes[4] = {0, 3, 1, 2};
    doc_.SetZoomAndMode(zoom, kZoomModes[(u16(0x52) >> 12) & 3]);
}

void TWordReader::ReadAssociatedStrings() {
    const auto b = TableBytes(0x158, 0x19A);
    if (b.empty()) return;
    std::u16string* targets[8] = {nullptr,
                                  nullptr,
                                  &doc_.Props.Title,
                                  &doc_.Props.Subject,
                                  &doc_.Props.Keywords,
                                  &doc_.Props.Comments,
                                  &doc_.Props.Author,
                                  &doc_.Props.LastModifiedBy};
    size_t at = 0;
    bool extended = false;
    size_t extra = 0;
    if (word97_) {
        extended = b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFF;
        at = extended ? 2 : 0;
        if (at + 4 > b.size()) return;
        extra = static_cast<size_t>(b[at + 2] | b[at + 3] << 8);
        at += 4;
    } else {
        at = 2;
    }
    for (int index = 0; at < b.size(); ++index) {
        size_t length = b[at];
        if (extended) {
            if (at + 2 > b.size()) return;
            length = static_cast<size_t>(b[at] | b[at + 1] << 8);
            at += 2;
        } else {
            at += 1;
        }
        const size_t bytes = extended ? 2 * length : length;
        if (bytes > b.size() - at) return;
        std::u16string text;
        for (size_t i = 0; i < length; ++i)
            text += extended ? static_cast<char16_t>(b[at + 2 * i] | b[at + 2 * i + 1] << 8)
                             : AnsiToWide(1252, std::string(1, static_cast<char>(b[at + i])))[0];
        at += bytes + extra;
        if (index < 8 && targets[index] && !text.empty()) *targets[index] = text;
    }
}

void TWordReader::ReadSummary() {
    if (!word97_) return;
    TCfbStream stream;
    if (!cfb_.OpenStream(u"\x05SummaryInformation", stream).Ok()) return;
    TPropertySetStrings set;
    if (!ReadPropertySetStrings(stream.ReadAll(), set)) return;
    const int32_t page = set.CodePage;
    if (!((page >= 1250 && page <= 1257) || page == 65001)) return;
    const std::pair<uint32_t, std::u16string*> targets[] = {
        {2, &doc_.Props.Title},    {3, &doc_.Props.Subject},  {4, &doc_.Props.Author},
        {5, &doc_.Props.Keywords}, {6, &doc_.Props.Comments}, {8, &doc_.Props.LastModifiedBy}};
    for (const auto& [pid, target] : targets) {
        const auto found = set.Text.find(pid);
        if (found == set.Text.end()) continue;
        *target = page == 65001 ? Utf8ToWide(found->second)
                                : AnsiToWide(static_cast<uint32_t>(page), found->second);
    }
}

void TWordReader::ReadFonts() {
    const auto b = TableBytes(0xD0, 0x112);
    TFontManager* fonts = FontManager();
    sprms_.DefaultFont = DefaultCharFormat[cfFont];
    if (b.size() < 4 || !fonts) return;
    // Word 97: a count and an extra-bytes word; older: the table's size.
    size_t at = word97_ ? 4 : 2;
    const size_t count = word97_ ? static_cast<size_t>(b[0] | b[1] << 8) : SIZE_MAX;
    for (size_t n = 0; n < count && at < b.size(); ++n) {
        const size_t length = size_t{b[at]} + 1; // cbFfnM1 and the FFN
        if (length > b.size() - at) break;
        const auto ffn = b.subspan(at + 1, length - 1);
        at += length;
        int32_t charset = DefaultCharset;
        std::string name;
        if (word97_ && ffn.size() >= 41) {
            charset = ffn[3];
            for (size_t k = 39; k + 1 < ffn.size(); k += 2) {
                const char16_t c = static_cast<char16_t>(ffn[k] | ffn[k + 1] << 8);
                if (c == 0) break;
                name += WideToUtf8(std::u16string_view(&c, 1));
            }
        } else if (!word97_ && ffn.size() >= 6) {
            charset = ffn[3];
            for (size_t k = 5; k < ffn.size() && ffn[k] != 0; ++k)
                name += WideToUtf8(AnsiToWide(1252, std::string(1, static_cast<char>(ffn[k]))));
        }
        if (name.empty()) {
            fontMap_.push_back(DefaultCharFormat[cfFont]);
            continue;
        }
        if (charset == 2) charset = SYMBOL_CHARSET;
        fontMap_.push_back(fonts->FindOrAddFont(name, charset, true));
    }
    sprms_.FontMap = &fontMap_;
}

bool TWordReader::Run(const std::string& fileName) {
    try {
        main_ = ReadStream(u"WordDocument", false);
        if (main_.size() >= 0x0C && Encrypted()) {
            ShowInfoMessage(FormatLoadMessage(MsgWordEncrypted, {fileName}));
            return false;
        }
        Open();
        ReadDop();
        if (doc_.Flag(flReadNothing)) return true;
        ReadFonts();
        ReadAssociatedStrings();
        SetTabHooks();
        ReadLists();
        ReadSummary();
        ReadStyles();
        ReadBinTables();
        ReadStories();
        return true;
    } catch (const EWordError&) {
    } catch (const std::bad_alloc&) {
    }
    ShowErrorMessage(FormatLoadMessage(MsgOpenError, {fileName}));
    return false;
}

bool ReadWordDoc(TDocLoadState& state, const TCfbSource& source, const std::string& fileName) {
    TCompoundFile cfb;
    if (!cfb.Open(source).Ok()) {
        ShowErrorMessage(FormatLoadMessage(MsgOpenError, {fileName}));
        return false;
    }
    if (HasEncryptedPackage(cfb)) {
        ShowInfoMessage(FormatLoadMessage(MsgDocxEncrypted, {fileName}));
        return false;
    }
    TWordReader reader(state, cfb);
    const bool ok = reader.Run(fileName);
    state.CloseOpenFields();
    return ok;
}

} // namespace vel
