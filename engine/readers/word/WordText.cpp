// The Word reader's text: the style sheet, the property pages, the piece table, the
// stories and their characters, table rows and sections (WordReaderImpl.h).

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/word/WordReader.h"
#include "engine/readers/word/WordReaderImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kMaxStyleDepth = 64;
// Identifiers from this one up name a user's style; the built-in Hyperlink style is 85.
constexpr int32_t kWordUserStyle = 0x0FFE;
constexpr int32_t kWordHyperlinkStyle = 85;

char16_t FromCp1252(uint8_t byte) {
    static const std::u16string table = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[static_cast<size_t>(i)] = static_cast<char>(i);
        std::u16string t = AnsiToWide(1252, all);
        t.resize(256, u'?');
        return t;
    }();
    return table[byte];
}

// The base text of a phonetic guide (EQ \o\ad(\s\up n(guide),base)): the argument of the
// overstrike that is no \s group. Empty for any other instruction.
std::u16string PhoneticGuideBase(std::u16string_view code) {
    const size_t first = code.find_first_not_of(u' ');
    if (first == std::u16string_view::npos || code.size() - first < 2 ||
        (code[first] | 0x20) != u'e' || (code[first + 1] | 0x20) != u'q')
        return {};
    const size_t over = code.find(u"\\o", first);
    const size_t open = over == std::u16string_view::npos ? over : code.find(u'(', over);
    if (open == std::u16string_view::npos) return {};
    std::vector<std::u16string> arguments(1);
    int depth = 0;
    for (size_t i = open + 1; i < code.size(); ++i) {
        const char16_t c = code[i];
        if (c == u'(') ++depth;
        if (c == u')' && depth-- == 0) break;
        if (c == u',' && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    for (std::u16string& argument : arguments) {
        const size_t at = argument.find_first_not_of(u' ');
        if (at == std::u16string::npos || argument.compare(at, 2, u"\\s") == 0) continue;
        return argument.substr(at);
    }
    return {};
}

// A sequence number that its \h switch hides shows nothing, even where its result is empty.
bool SequenceHidden(std::u16string_view code) {
    std::vector<std::u16string> words(1);
    for (const char16_t c : code) {
        if (c == u' ' || c == u'\t') {
            if (!words.back().empty()) words.emplace_back();
            continue;
        }
        words.back() += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return !words.empty() && words.front() == u"seq" &&
           std::find(words.begin(), words.end(), u"\\h") != words.end();
}

} // namespace

// ---- styles ----

int32_t TWordReader::StyleIndex(int32_t istd) const {
    if (istd < 0 || static_cast<size_t>(istd) >= styles_.size() ||
        !styles_[static_cast<size_t>(istd)].Defined)
        return 0;
    return styles_[static_cast<size_t>(istd)].DocIndex;
}

void TWordReader::ReadStyles() {
    const auto b = TableBytes(0x60, 0xA2);
    if (b.size() < 6) return;
    const size_t cbStshi = WordGet16(b, 0);
    if (2 + cbStshi > b.size() || cbStshi < 4) return;
    const size_t count = WordGet16(b, 2);
    const size_t baseSize = WordGet16(b, 4);
    // The font of styles that name none (the STSHI's rgftcStandardChpStsh, its first entry).
    if (cbStshi >= 14)
        if (const size_t ftc = WordGet16(b, 14); ftc < fontMap_.size())
            standardFont_ = fontMap_[ftc];
    styles_.assign(std::min<size_t>(count, 4096), TWordStyle{});
    styleChpx_.assign(styles_.size(), {});
    styleNames_.assign(styles_.size(), {});
    size_t at = 2 + cbStshi;
    for (size_t istd = 0; istd < styles_.size() && at + 2 <= b.size(); ++istd) {
        const size_t cbStd = WordGet16(b, static_cast<int64_t>(at));
        at += 2;
        if (cbStd > b.size() - at) break;
        if (cbStd > 0) ReadStyle(static_cast<int32_t>(istd), b.subspan(at, cbStd), baseSize);
        at += cbStd;
    }
    ResolveStyles();
}

void TWordReader::ReadStyle(int32_t istd, std::span<const uint8_t> s, size_t baseSize) {
    if (s.size() < std::max<size_t>(baseSize, 8)) return;
    TWordStyle& style = styles_[static_cast<size_t>(istd)];
    const uint16_t sgc = s[2] & 0x0F;
    if (sgc != 1 && sgc != 2) return;
    style.Character = sgc == 2;
    const int32_t sti = (s[0] | s[1] << 8) & 0x0FFF;
    style.Builtin = sti < kWordUserStyle ? sti : -1;
    style.Base = (s[2] | s[3] << 8) >> 4;
    if (style.Base == 0xFFF) style.Base = -1;
    style.Next = (s[4] | s[5] << 8) >> 4;
    // The name: Word 97 a 16-bit length and UTF-16, the older layout a byte and 8-bit text;
    // both end with a NUL.
    size_t at = baseSize;
    std::u16string name;
    if (word97_) {
        if (at + 2 > s.size()) return;
        const size_t length = static_cast<size_t>(s[at] | s[at + 1] << 8);
        at += 2;
        if (2 * length + 2 > s.size() - at) return;
        for (size_t k = 0; k < length; ++k)
            name += static_cast<char16_t>(s[at + 2 * k] | s[at + 2 * k + 1] << 8);
        at += 2 * length + 2;
    } else {
        if (at + 1 > s.size()) return;
        const size_t length = s[at++];
        if (length + 1 > s.size() - at) return;
        for (size_t k = 0; k < length; ++k)
            name += FromCp1252(s[at + k]);
        at += length + 1;
    }
    // A user name may carry aliases after a comma.
    if (const size_t comma = name.find(u','); comma != std::u16string::npos) name.resize(comma);
    style.Pap = nullptr;
    // The property groups (UPX), each at an even offset: a paragraph style's PAPX and CHPX,
    // a character style's CHPX.
    std::span<const uint8_t> upx[2];
    for (int k = 0; k < (style.Character ? 1 : 2); ++k) {
        at += at & 1;
        if (at + 2 > s.size()) break;
        const size_t cb = static_cast<size_t>(s[at] | s[at + 1] << 8);
        at += 2;
        if (cb > s.size() - at) break;
        upx[k] = s.subspan(at, cb);
        at += cb;
    }
    stylePaps_.push_back(std::make_unique<TWordPapRecord>());
    style.Pap = stylePaps_.back().get();
    if (!style.Character && upx[0].size() >= 2) sprms_.ApplyPar(upx[0].subspan(2), *style.Pap);
    const auto chpx = style.Character ? upx[0] : upx[1];
    styleChpx_[static_cast<size_t>(istd)].assign(chpx.begin(), chpx.end());
    style.DocIndex = -1;
    styleNames_[static_cast<size_t>(istd)] = WideToUtf8(name);
    style.Defined = true;
}

void TWordReader::ResolveStyles() {
    TCharFormat rootChar;
    TParFormat rootPar;
    WordRootFormats(TDocLoadState::NormalizeLanguage(WordGet16(main_, 6)), rootChar, rootPar);
    if (standardFont_ >= 0) rootChar[cfFont] = standardFont_;
    // Bases first: each style's base chain is walked to a resolved style or the root, at
    // most kMaxStyleDepth steps (a loop of bases is cut there).
    std::vector<uint8_t> state(styles_.size(), 0); // 0 open, 1 resolved
    for (size_t i = 0; i < styles_.size(); ++i) {
        std::vector<size_t> chain;
        for (size_t s = i; chain.size() < kMaxStyleDepth;) {
            if (!styles_[s].Defined || state[s] ||
                std::find(chain.begin(), chain.end(), s) != chain.end())
                break;
            chain.push_back(s);
            const int32_t base = styles_[s].Base;
            if (base < 0 || static_cast<size_t>(base) >= styles_.size()) break;
            s = static_cast<size_t>(base);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TWordStyle& style = styles_[*it];
            const int32_t base = style.Base;
            const bool hasBase = base >= 0 && static_cast<size_t>(base) < styles_.size() &&
                                 state[static_cast<size_t>(base)] &&
                                 base != static_cast<int32_t>(*it);
            const TWordStyle* from = hasBase ? &styles_[static_cast<size_t>(base)] : nullptr;
            TCharFormat chr = from ? from->Char : rootChar;
            TParFormat par = from ? from->Par : rootPar;
            for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
                if (style.Pap->V[w] != UNDEFINED_VALUE && w != paStyle) par[w] = style.Pap->V[w];
            TWordChpRecord chp;
            sprms_.ApplyChar(styleChpx_[*it], chp);
            ResolveToggles(chp, chr);
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (chp.V[w] != UNDEFINED_VALUE) chr[w] = chp.V[w];
            style.Char = chr;
            style.Par = par;
            state[*it] = 1;
        }
    }
    // Paragraph styles join the document's style sheet: 0 (Normal) is the sheet's first.
    // Every style has its place before any is filled: a style may be based on a later one.
    TStyleList& list = *doc_.Styles;
    std::vector<bool> own(styles_.size(), false); // filled from the file
    for (size_t i = 0; i < styles_.size(); ++i) {
        TWordStyle& style = styles_[i];
        if (!style.Defined || style.Character) continue;
        const std::string& name = styleNames_[i];
        int32_t index = i == 0 ? 0 : list.IndexOfName(name);
        if ((index < 0 && !name.empty()) || list.Count() == 0) {
            auto made = std::make_unique<TStyle>(&list);
            made->Name = made->DisplayName = name;
            index = list.Count();
            list.Add(std::move(made));
        }
        style.DocIndex = std::max(index, 0);
        own[i] = i == 0 || index != 0;
    }
    for (size_t i = 0; i < styles_.size(); ++i) {
        TWordStyle& style = styles_[i];
        if (!style.Defined || style.Character || !own[i]) continue;
        TStyle& target = *list.Get(style.DocIndex);
        const TWordStyle* base = style.Base >= 0 &&
                                         static_cast<size_t>(style.Base) < styles_.size() &&
                                         styles_[static_cast<size_t>(style.Base)].Defined
                                     ? &styles_[static_cast<size_t>(style.Base)]
                                     : nullptr;
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            target.CharFormat[w] =
                base && base->Char[w] == style.Char[w] ? UNDEFINED_VALUE : style.Char[w];
        target.CharFormat[cfCharStyle] = UNDEFINED_VALUE;
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            target.ParFormat[w] =
                base && base->Par[w] == style.Par[w] ? UNDEFINED_VALUE : style.Par[w];
        target.ParFormat[paStyle] = style.DocIndex;
        // the style's own list, at its own level; the root format's level is no level of
        // the style's, and a base's list is the base's
        const int32_t ownList = style.Pap->V[paList];
        const bool listed = ownList != UNDEFINED_VALUE && ownList != 0;
        const int32_t ownLevel = style.Pap->V[paListLevel];
        target.ParFormat[paList] = listed ? ownList : UNDEFINED_VALUE;
        target.ParFormat[paListLevel] = !listed                       ? UNDEFINED_VALUE
                                        : ownLevel == UNDEFINED_VALUE ? 0
                                                                      : ownLevel;
        target.ParFormat[paInTable] = UNDEFINED_VALUE;
        target.BaseStyle = base && base->DocIndex != style.DocIndex ? base->DocIndex : -1;
        style.Par[paStyle] = style.DocIndex;
    }
    // The style that follows each: a style of its own or none (the same style again).
    for (size_t i = 0; i < styles_.size(); ++i) {
        const TWordStyle& style = styles_[i];
        if (!style.Defined || style.Character || (i != 0 && style.DocIndex == 0)) continue;
        const size_t next = static_cast<size_t>(style.Next);
        const bool named =
            next < styles_.size() && next != i && styles_[next].Defined && !styles_[next].Character;
        list.Get(style.DocIndex)->NextStyle = named ? styles_[next].DocIndex : -1;
    }
    st_.NoStyleSheet = false;
    // Each paragraph starts from its style's formats, list included, so a paragraph without
    // a list has left its style's (sprmPIlfo 0): the style's list is not given back to it.
    st_.StyleListsApplied = true;
    sprms_.StyleIndex = [this](int32_t istd) { return StyleIndex(istd); };
}

// ---- property pages ----

void TWordReader::ReadBinTables() {
    auto read = [&](size_t older, size_t w97, TWordBinTable& table) {
        const auto b = TableBytes(older, w97);
        if (b.size() < 4) return;
        const size_t entry = word97_ ? 8 : 6;
        const size_t n = (b.size() - 4) / entry;
        for (size_t i = 0; i <= n; ++i)
            table.Fcs.push_back(WordGet32(b, static_cast<int64_t>(4 * i)));
        const size_t pages = 4 * (n + 1);
        for (size_t i = 0; i < n; ++i)
            table.Pages.push_back(word97_ ? WordGet32(b, static_cast<int64_t>(pages + 4 * i))
                                          : WordGet16(b, static_cast<int64_t>(pages + 2 * i)));
    };
    read(0xC0, 0x102, papBins_);
    read(0xB8, 0xFA, chpBins_);
}

bool TWordReader::FindRun(const TWordBinTable& table, bool paragraphs, uint32_t fc, TWordRun& run) {
    if (fc >= run.First && fc < run.Limit) return false;
    const TWordRun old = run;
    auto tryPage = [&](int64_t page) {
        const auto p = WordSlice(main_, page * 512, 512);
        const size_t crun = p[511];
        const size_t entry = paragraphs ? (word97_ ? 13 : 7) : 1;
        // the fcs and the entries stay within the page
        if (4 * (crun + 1) + entry * crun > 511) throw EWordError{page * 512 + 511};
        for (size_t r = 0; r < crun; ++r) {
            const uint32_t first = WordGet32(p, static_cast<int64_t>(4 * r));
            const uint32_t limit = WordGet32(p, static_cast<int64_t>(4 * r + 4));
            if (fc < first || fc >= limit) continue;
            run = {first, limit, page, p[4 * (crun + 1) + entry * r]};
            return true;
        }
        return false;
    };
    // the page whose range holds fc
    const auto& fcs = table.Fcs;
    auto it = std::upper_bound(fcs.begin(), fcs.end(), fc);
    bool found = false;
    if (it != fcs.begin() && it != fcs.end()) {
        const size_t i = static_cast<size_t>(it - fcs.begin()) - 1;
        if (i < table.Pages.size()) found = tryPage(table.Pages[i]);
    }
    // An older file's bin table may list only some pages: the page after the last one used
    // is tried.
    if (!found && old.Page >= 0 && (old.Page + 2) * 512 <= static_cast<int64_t>(main_.size()))
        found = tryPage(old.Page + 1);
    if (!found) {
        run = {fc, fc + 1, -1, 0};
        return old.Page != -1 || old.Offset != 0;
    }
    return old.Page != run.Page || old.Offset != run.Offset;
}

void TWordReader::ParagraphProps(uint32_t fc) {
    FindRun(papBins_, true, fc, papRun_);
    const int32_t istd0 = 0;
    pap_ = TWordPapRecord{};
    std::span<const uint8_t> grpprl;
    int32_t istd = istd0;
    if (papRun_.Page >= 0 && papRun_.Offset > 0) {
        const auto page = WordSlice(main_, papRun_.Page * 512, 512);
        size_t at = 2 * static_cast<size_t>(papRun_.Offset);
        size_t length = 0;
        if (word97_) {
            const size_t cb = page[at++];
            if (cb == 0) {
                length = 2 * size_t{page[at++]};
            } else {
                length = 2 * cb - 1;
            }
        } else {
            length = 2 * size_t{page[at++]};
        }
        if (at + length > 511) throw EWordError{papRun_.Page * 512 + static_cast<int64_t>(at)};
        const auto papx = page.subspan(at, length);
        if (papx.size() >= 2) {
            istd = word97_ ? (papx[0] | papx[1] << 8) : papx[0];
            grpprl = papx.subspan(2);
        }
    }
    const size_t s = static_cast<size_t>(std::max(istd, 0));
    const bool known = s < styles_.size() && styles_[s].Defined && !styles_[s].Character;
    TParFormat base = known ? styles_[s].Par : DefaultParFormat;
    if (!known) base[paStyle] = 0;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        pap_.V[w] = base[w];
    pap_.V[paInTable] = 0;
    // The direction the style or one of its bases gives, for an alignment on the page.
    int32_t k = known ? istd : -1;
    for (int32_t steps = 0;
         k >= 0 && static_cast<size_t>(k) < styles_.size() && steps < kMaxStyleDepth; ++steps) {
        const TWordPapRecord* own = styles_[static_cast<size_t>(k)].Pap;
        if (own && own->V[wpRightToLeft] != UNDEFINED_VALUE) {
            pap_.V[wpRightToLeft] = own->V[wpRightToLeft];
            break;
        }
        k = styles_[static_cast<size_t>(k)].Base;
    }
    styleChar_ = known ? styles_[s].Char : styles_.empty() ? DefaultCharFormat : styles_[0].Char;
    if (styles_.empty()) styleChar_[cfSize] = 20;
    sprms_.ApplyPar(grpprl, pap_);
    if (!pieceGrpprl_.empty()) sprms_.ApplyPar(pieceGrpprl_, pap_);
}

// A character style's formats with those of its bases under them, made once per style. The
// chain stops at a repeated base or after kMaxStyleDepth steps.
const TWordChpRecord* TWordReader::CharStyleChp(int32_t istd) {
    auto isCharStyle = [&](int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < styles_.size() &&
               styles_[static_cast<size_t>(i)].Defined && styles_[static_cast<size_t>(i)].Character;
    };
    if (!isCharStyle(istd)) return nullptr;
    charStyleChps_.resize(styles_.size());
    auto& cached = charStyleChps_[static_cast<size_t>(istd)];
    if (cached) return cached.get();
    std::vector<int32_t> chain;
    for (int32_t s = istd; isCharStyle(s) && chain.size() < kMaxStyleDepth &&
                           std::find(chain.begin(), chain.end(), s) == chain.end();
         s = styles_[static_cast<size_t>(s)].Base)
        chain.push_back(s);
    cached = std::make_unique<TWordChpRecord>();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        sprms_.ApplyChar(styleChpx_[static_cast<size_t>(*it)], *cached);
    return cached.get();
}

void TWordReader::CharacterProps(uint32_t fc) {
    if (!FindRun(chpBins_, false, fc, chpRun_) && !charStale_) return;
    charStale_ = false;
    FlushText();
    chp_ = TWordChpRecord{};
    picScale_ = {0, 0};
    if (chpRun_.Page >= 0 && chpRun_.Offset > 0) {
        const auto page = WordSlice(main_, chpRun_.Page * 512, 512);
        const size_t at = 2 * static_cast<size_t>(chpRun_.Offset);
        if (at >= 511) throw EWordError{chpRun_.Page * 512 + static_cast<int64_t>(at)};
        const size_t cb = page[at];
        if (at + 1 + cb > 511) throw EWordError{chpRun_.Page * 512 + static_cast<int64_t>(at)};
        sprms_.ApplyChar(page.subspan(at + 1, cb), chp_);
        if (chp_.V[wcSpecial] == 1) sprms_.ApplyPic(page.subspan(at + 1, cb), picScale_);
    }
    if (!pieceGrpprl_.empty()) sprms_.ApplyChar(pieceGrpprl_, chp_);
    // A character style lies between the paragraph style and the run's own formats.
    const int32_t charStyle = chp_.V[cfCharStyle];
    const TWordChpRecord* style = CharStyleChp(charStyle);
    // The entries of a table of contents are links in the Hyperlink style, yet they show in
    // their paragraphs' TOC styles: inside the table that style gives them nothing.
    linkStyled_ = style && styles_[static_cast<size_t>(charStyle)].Builtin == kWordHyperlinkStyle;
    if (linkStyled_) tocCharFormat_ = RunCharFormat(chp_);
    if (style)
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (chp_.V[w] == UNDEFINED_VALUE) chp_.V[w] = style->V[w];
    charFormat_ = RunCharFormat(chp_);
    charDirty_ = true;
}

// The paragraph style's character format with the run's values over it, toggles resolved.
TCharFormat TWordReader::RunCharFormat(TWordChpRecord chp) const {
    ResolveToggles(chp, styleChar_);
    TCharFormat format = styleChar_;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (chp.V[w] != UNDEFINED_VALUE && w != cfCharStyle) format[w] = chp.V[w];
    format[cfCharStyle] = DefaultCharFormat[cfCharStyle];
    return format;
}

bool TWordReader::InsideTocField() const {
    return std::any_of(fieldStack_.begin(), fieldStack_.end(),
                       [](const TWordField& f) { return f.Field && f.Field->Type == ftTOC; });
}

// ---- writing into the paragraph ----

void TWordReader::CheckBudget() {
    if (charged_ > budget_ || st_.CurPar->RunBuffer.Size > kMaxParagraphBytes)
        throw EWordError{static_cast<int64_t>(main_.size())};
}

void TWordReader::WriteCharChanges() {
    TPar& p = *st_.CurPar;
    const TCharFormat& format = linkStyled_ && InsideTocField() ? tocCharFormat_ : charFormat_;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (format[w] != written_[w]) {
            AppendControlRecord(p.RunBuffer, static_cast<uint8_t>(w), format[w]);
            written_[w] = format[w];
        }
    charDirty_ = false;
}

void TWordReader::FlushText() {
    if (pending_.empty()) return;
    TPar& p = *st_.CurPar;
    p.RunBuffer.Append(pending_.data(), static_cast<int32_t>(pending_.size()));
    p.Companion.Append(pending_.data(), static_cast<int32_t>(pending_.size()));
    charged_ += static_cast<int64_t>(pending_.size()) * 2;
    pending_.clear();
    CheckBudget();
}

void TWordReader::Record(uint8_t code, int32_t value, uint8_t kind) {
    FlushText();
    if (charDirty_) WriteCharChanges();
    TPar& p = *st_.CurPar;
    AppendControlRecord(p.RunBuffer, code, value);
    p.Companion.AppendByte(kind);
    charged_ += RECORD_SIZE + 1;
    CheckBudget();
}

void TWordReader::Special(uint8_t kind) {
    Record(ccSpecialChar, kind, kind);
}

void TWordReader::EndParagraph(uint8_t code, int32_t value, uint8_t kind) {
    if (kind == scParagraphMark) rowAbove_ = nullptr; // the table ends
    Record(code, value, kind);
    RegisterParagraph();
    charged_ += static_cast<int64_t>(sizeof(TPar)) + 256;
    st_.AppendParagraph();
    written_ = DefaultCharFormat;
    charDirty_ = true;
    parStart_ = true;
}

void TWordReader::RegisterParagraph() {
    TPar& p = *st_.CurPar;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        p.Format[w] = pap_.V[w] == UNDEFINED_VALUE ? DefaultParFormat[w] : pap_.V[w];
    if (p.Format[paList] == UNDEFINED_VALUE) p.Format[paList] = 0;
}

void TWordReader::CellOrRowEnd() {
    const bool inTable = pap_.V[paInTable] == 1;
    // Read as text, and outside a table (a file whose paragraphs do not say they are in one),
    // a cell's end still ends its paragraph: the cells' texts never run together.
    if (doc_.Flag(flTablesAsText) || !inTable) {
        if (pap_.V[wpRowEnd] != 1) EndParagraph(ccSpecialChar, scParagraphMark, scParagraphMark);
        return;
    }
    doc_.SetFlag(flReadTables, true);
    if (pap_.V[wpRowEnd] != 1) {
        EndParagraph(ccCellEnd, 0, scCellEnd);
        return;
    }
    // A row end that defines no cells (older files define them in a table's first row only)
    // takes those of the row above in the same table; without one it ends a paragraph.
    const int32_t count = pap_.V[wpCellCount];
    const bool ownCells = count != UNDEFINED_VALUE && count > 0;
    if (!ownCells && !rowAbove_) {
        pap_.V[paInTable] = 0;
        EndParagraph(ccSpecialChar, scParagraphMark, scParagraphMark);
        return;
    }
    auto row = std::make_unique<TTableRow>(&doc_);
    charged_ += static_cast<int64_t>(sizeof(TTableRow));
    if (ownCells) {
        BuildRow(row->Format);
    } else {
        row->Format = cellsAbove_;
        InheritedRow(row->Format);
    }
    cellsAbove_ = row->Format;
    JoinMergedCells(row->Format);
    TTableRow* made = row.get();
    doc_.Rows.push_back(std::move(row));
    EndParagraph(ccRowEnd, static_cast<int32_t>(made->Handle()), scRowEnd);
    rowAbove_ = made;
}

// A row that took the cells of the row above keeps its own height, flags and alignment.
void TWordReader::InheritedRow(TRowFormat& f) const {
    const auto& v = pap_.V;
    auto set = [](int32_t value, int32_t fallback) {
        return value == UNDEFINED_VALUE ? fallback : value;
    };
    f.RowHeight = set(v[wpRowHeight], 0);
    f.CantSplit = set(v[wpCantSplit], 0) != 0;
    f.HeadingRow = set(v[wpHeaderRow], 0) != 0;
    f.Alignment = set(v[wpRowAlignment], f.Alignment);
}

void TWordReader::BuildRow(TRowFormat& f) {
    const auto& v = pap_.V;
    auto set = [](int32_t value, int32_t fallback) {
        return value == UNDEFINED_VALUE ? fallback : value;
    };
    const int32_t count = std::clamp(v[wpCellCount], 0, MAX_ROW_CELLS);
    f.CellCount = count;
    f.Alignment = set(v[wpRowAlignment], 0);
    const int32_t gap = set(v[wpGapHalf], 0);
    f.CellPadding = {gap, 0, gap, 0};
    f.LeftEdge = set(v[wpBoundaries], 0);
    f.RowHeight = set(v[wpRowHeight], 0);
    f.CantSplit = set(v[wpCantSplit], 0) != 0;
    f.HeadingRow = set(v[wpHeaderRow], 0) != 0;
    f.Shading = set(v[wpTableShading], AUTOMATIC_COLOR);
    f.Further[fwPatternColor] = v[wpTablePattern];
    f.Further[fwShadingPercent] = v[wpTableShadingPercent];
    f.PreferredWidth = set(v[wpPreferredWidth], 0);
    for (int k = 0; k < 4; ++k)
        if (v[wpDefaultPadding + k] != UNDEFINED_VALUE)
            f.CellPadding[static_cast<size_t>(k)] = v[wpDefaultPadding + k];
    auto border = [&](const int32_t* slot) {
        TBorderRec b;
        b.Width = set(slot[0], 0);
        b.Style = set(slot[1], 0);
        b.Color = set(slot[2], AUTOMATIC_COLOR);
        return b;
    };
    // Ours: left, top, right, bottom, inside horizontal, inside vertical; the file's order
    // is top, left, bottom, right, inside horizontal, inside vertical.
    static constexpr int kTableOrder[6] = {1, 0, 3, 2, 4, 5};
    for (int k = 0; k < 6; ++k)
        f.TableBorders[static_cast<size_t>(k)] = border(&v[wpTableBorders + 6 * kTableOrder[k]]);
    cellJoins_.assign(static_cast<size_t>(count), 0);
    for (int32_t c = 0; c < count; ++c) {
        TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        const int32_t* cv = &v[wpCells + c * kCellValues];
        cellJoins_[static_cast<size_t>(c)] = set(v[wpCellJoin + c], 0);
        cell.RightEdge = set(v[wpBoundaries + c + 1], f.LeftEdge + 720 * (c + 1));
        cell.RelativeWidth = set(cv[wcRelative], 0) != 0;
        cell.Merged = set(cv[wcMerged], 0) != 0;
        cell.MergeFirst = set(cv[wcMergeFirst], 0) != 0;
        cell.VerticalAlignment =
            static_cast<uint8_t>(std::clamp(set(cv[wcVerticalAlign], 0), 0, 2));
        cell.Borders[bsLeft] = border(cv + wcLeft);
        cell.Borders[bsTop] = border(cv + wcTop);
        cell.Borders[bsRight] = border(cv + wcRight);
        cell.Borders[bsBottom] = border(cv + wcBottom);
        for (int k = 0; k < 4; ++k)
            cell.Padding[static_cast<size_t>(k)] = v[wpCellPadding + 4 * c + k];
        cell.Shading = set(v[wpCellShading + c], AUTOMATIC_COLOR);
        cell.Further[fwPatternColor] = v[wpCellPattern + c];
        cell.Further[fwShadingPercent] = v[wpCellShadingPercent + c];
    }
}

// Cells merged side by side show as one cell as wide as all of them, holding the first
// one's text: the cells after the first, empty as Word leaves them, are taken out of the row
// with their paragraphs. A merged cell that holds anything keeps its place.
void TWordReader::JoinMergedCells(TRowFormat& f) {
    auto& pars = doc_.Paragraphs;
    const int32_t count = f.CellCount;
    if (static_cast<int32_t>(cellJoins_.size()) < count || count < 2) return;
    if (std::none_of(cellJoins_.begin(), cellJoins_.begin() + count,
                     [](int32_t join) { return join == 1; }))
        return;
    auto onlyFormats = [](const TPar& p) {
        const uint8_t* b = p.RunBuffer.Bytes();
        for (int32_t o = 0; o < p.RunBuffer.Size; o += RECORD_SIZE)
            if (b[o] != 0 ||
                (!IsAttributeCode(RecordCode(b + o)) && o + RECORD_SIZE < p.RunBuffer.Size))
                return false;
        return true;
    };
    // The last paragraph of each cell, found back from the row end (the current paragraph).
    if (!onlyFormats(*st_.CurPar)) return;
    std::vector<size_t> cellEnds(static_cast<size_t>(count));
    size_t at = pars.size() - 1;
    for (int32_t c = count; c-- > 0;) {
        for (;;) {
            if (at == 0) return;
            const TPar& p = *pars[--at];
            const int32_t n = p.CharCount();
            if (n > 0 && p.Companion.Bytes()[n - 1] == scCellEnd) break;
            // text between the last cell and the row end
            if (c == count - 1 && at + 2 == pars.size()) return;
        }
        cellEnds[static_cast<size_t>(c)] = at;
    }
    // The cells that join the one before them, and their paragraphs.
    std::vector<bool> joins(static_cast<size_t>(count), false);
    std::vector<size_t> gone;
    for (int32_t c = 1; c < count; ++c) {
        const size_t end = cellEnds[static_cast<size_t>(c)];
        joins[static_cast<size_t>(c)] = cellJoins_[static_cast<size_t>(c)] == 1 &&
                                        cellEnds[static_cast<size_t>(c - 1)] + 1 == end &&
                                        pars[end]->CharCount() == 1 && onlyFormats(*pars[end]);
        if (joins[static_cast<size_t>(c)]) gone.push_back(end);
    }
    if (gone.empty()) return;
    int32_t kept = 0;
    for (int32_t c = 0; c < count; ++c) {
        const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
        if (joins[static_cast<size_t>(c)]) {
            TCellRecord& first = f.Cells[static_cast<size_t>(kept - 1)];
            first.RightEdge = cell.RightEdge;
            first.Borders[bsRight] = cell.Borders[bsRight];
            continue;
        }
        f.Cells[static_cast<size_t>(kept++)] = cell;
    }
    f.CellCount = kept;
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        TPar::Recycle(pars[*it]);
        pars.erase(pars.begin() + static_cast<ptrdiff_t>(*it));
    }
    // Fields still open name the paragraph they began in by its place (the field index places
    // the others once the text is read).
    for (TField* open : st_.OpenFields) {
        const auto before = std::count_if(gone.begin(), gone.end(), [&](size_t g) {
            return static_cast<int64_t>(g) < open->Start.Par;
        });
        open->Start.Par -= static_cast<int32_t>(before);
    }
}

// ---- sections ----

void TWordReader::ReadSections() {
    const auto b = TableBytes(0x88, 0xCA);
    if (b.size() < 4) return;
    const size_t n = (b.size() - 4) / 16;
    for (size_t i = 0; i <= n; ++i)
        sectionCps_.push_back(WordGet32(b, static_cast<int64_t>(4 * i)));
    for (size_t i = 0; i < n; ++i)
        sectionFcs_.push_back(WordGet32(b, static_cast<int64_t>(4 * (n + 1) + 12 * i + 2)));
}

TWordSepRecord TWordReader::SectionProps(int64_t cp) {
    TWordSepRecord sep;
    if (!sectionFcs_.empty()) {
        size_t i = sectionFcs_.size() - 1;
        if (cp >= 0)
            for (size_t k = 1; k < sectionCps_.size(); ++k)
                if (cp < sectionCps_[k]) {
                    i = k - 1;
                    break;
                }
        const uint32_t fc = sectionFcs_[i];
        if (fc != 0xFFFFFFFF &&
            static_cast<int64_t>(fc) + 2 <= static_cast<int64_t>(main_.size())) {
            const size_t cb = WordGet16(main_, fc);
            sprms_.ApplySect(WordSlice(main_, int64_t{fc} + 2, static_cast<int64_t>(cb)), sep);
        }
    }
    for (int v = 0; v < WORD_SEP_VALUES; ++v)
        if (sep.V[v] == UNDEFINED_VALUE) sep.V[v] = kDefaultWordSection[v];
    if (!pieceGrpprl_.empty()) sprms_.ApplySect(pieceGrpprl_, sep);
    return sep;
}

void TWordReader::ApplySection(TSection& section, int64_t cp) {
    const TWordSepRecord sep = SectionProps(cp);
    const auto& v = sep.V;
    TPageSetup& page = section.PageSetup;
    page[psLandscape] = v[wsOrientation] == 1 ? 0 : 1;
    page[psWidth] = v[wsPageWidth];
    page[psHeight] = v[wsPageHeight];
    page[psLeft] = v[wsLeft];
    page[psRight] = v[wsRight];
    page[psTop] = v[wsTop];
    page[psBottom] = v[wsBottom];
    page[psHeaderDistance] = v[wsHeader];
    page[psFooterDistance] = v[wsFooter];
    page.SetFlagByte(2, v[wsTitlePage] != 0);
    page.SetFlagByte(3, v[wsEndnotesHere] == 0);
    page[psTextWidth] = page[psWidth] - page[psLeft] - page[psRight];
    TSectionFormat& f = section.Format;
    f[sfColumnCount] = std::clamp(v[wsColumns], 1, MAX_COLUMNS);
    f[sfEqualColumns] = v[wsEvenColumns] != 0;
    f[sfColumnGap] = v[wsColumnSpacing];
    f[sfLineBetween] = v[wsLineBetween];
    for (int32_t c = 0; c < MAX_COLUMNS; ++c) {
        if (sep.ColumnWidth[static_cast<size_t>(c)] != UNDEFINED_VALUE)
            f.Column(c, clWidth) = sep.ColumnWidth[static_cast<size_t>(c)];
        if (sep.ColumnSpacing[static_cast<size_t>(c)] != UNDEFINED_VALUE)
            f.Column(c, clGap) = sep.ColumnSpacing[static_cast<size_t>(c)];
    }
    section.PageNumberFormat = MapPageNumberFormat(static_cast<uint8_t>(v[wsPageNumberFormat]));
    section.FirstPageNumber = v[wsPageNumberRestart] != 0 ? v[wsPageNumberStart] : -1;
}

void TWordReader::SectionBreak(int64_t cp) {
    const bool sectionEnd =
        std::binary_search(sectionCps_.begin(), sectionCps_.end(), static_cast<uint32_t>(cp + 1));
    const bool plain =
        doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks) || pap_.V[paInTable] == 1;
    if (!sectionEnd) {
        Special(plain ? scLineBreak : scPageBreak);
        return;
    }
    if (plain) {
        EndParagraph(ccSpecialChar, scParagraphMark, scParagraphMark);
        return;
    }
    TSection& ended = *section_;
    EndParagraph(ccSectionBreak, static_cast<int32_t>(ended.Handle()), scSectionBreak);
    charged_ += static_cast<int64_t>(sizeof(TSection));
    section_ = doc_.AddSection();
    section_->AssignFormat(ended);
    static constexpr int32_t kBreaks[5] = {0, UNDEFINED_VALUE, 1, 2, 3};
    const int32_t kind = SectionProps(cp + 1).V[wsBreakKind];
    if (kind >= 0 && kind < 5 && kBreaks[kind] != UNDEFINED_VALUE)
        ended.Format[sfBreakType] = kBreaks[kind];
    ApplySection(ended, cp);
}

// ---- bookmarks ----

void TWordReader::ReadBookmarks() {
    const auto names = TableBytes(0x100, 0x142);
    if (names.size() >= 4) {
        // Word 97: 0xFFFF, a count, an extra-bytes word, then 16-bit lengths and UTF-16;
        // older: the table's size, then 8-bit lengths and 8-bit text.
        const bool extended = names[0] == 0xFF && names[1] == 0xFF;
        size_t at = extended ? 6 : 2;
        const size_t extra = extended ? WordGet16(names, 4) : 0;
        const size_t count = extended ? WordGet16(names, 2) : SIZE_MAX;
        while (bookmarkNames_.size() < count && at < names.size()) {
            const size_t length = extended ? WordGet16(names, static_cast<int64_t>(at)) : names[at];
            at += extended ? 2 : 1;
            const size_t bytes = extended ? 2 * length : length;
            if (bytes > names.size() - at) break;
            std::u16string name;
            for (size_t k = 0; k < length; ++k)
                name += extended
                            ? static_cast<char16_t>(names[at + 2 * k] | names[at + 2 * k + 1] << 8)
                            : FromCp1252(names[at + k]);
            bookmarkNames_.push_back(std::move(name));
            at += bytes + extra;
        }
    }
    const auto starts = TableBytes(0x108, 0x14A);
    const auto ends = TableBytes(0x110, 0x152);
    if (starts.size() < 4 || ends.size() < 4) return;
    const size_t plc = (starts.size() - 4) / 8;
    const size_t n = std::min(plc, bookmarkNames_.size());
    const size_t endCount = ends.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t cp = WordGet32(starts, static_cast<int64_t>(4 * i));
        const size_t ibkl = WordGet16(starts, static_cast<int64_t>(4 * (plc + 1) + 4 * i));
        if (ibkl >= endCount) continue;
        const uint32_t end = WordGet32(ends, static_cast<int64_t>(4 * ibkl));
        if (end < cp) continue;
        bookmarkEvents_.push_back({cp, true, static_cast<uint32_t>(i)});
        bookmarkEvents_.push_back({end, false, static_cast<uint32_t>(i)});
    }
    std::stable_sort(bookmarkEvents_.begin(), bookmarkEvents_.end(),
                     [](const TBookmarkEvent& a, const TBookmarkEvent& b) { return a.Cp < b.Cp; });
    bookmarks_.assign(bookmarkNames_.size(), nullptr);
}

void TWordReader::BookmarkEvents(int64_t cp) {
    while (nextBookmark_ < bookmarkEvents_.size() && bookmarkEvents_[nextBookmark_].Cp <= cp) {
        const TBookmarkEvent e = bookmarkEvents_[nextBookmark_++];
        FlushText();
        TPar& par = *st_.CurPar;
        if (e.Start) {
            const std::u16string& name = bookmarkNames_[e.Index];
            if (name.empty() || doc_.BookmarkNameExists(name, &st_.ExtraBookmarkNames)) continue;
            auto bookmark = std::make_unique<TField>(fkBookmark);
            bookmark->Instruction = name;
            bookmark->Start = {st_.CurParIndex(), par.CharCount()};
            TField* added = doc_.AddField(std::move(bookmark));
            charged_ += static_cast<int64_t>(sizeof(TField) + name.size() * 2);
            st_.OpenFields.push_back(added);
            AppendControlRecord(par.RunBuffer, ccMarkStart, static_cast<int32_t>(added->Handle()));
            doc_.AddBookmarkName(name, added);
            bookmarks_[e.Index] = added;
            continue;
        }
        TField* field = bookmarks_[e.Index];
        if (!field ||
            std::find(st_.OpenFields.begin(), st_.OpenFields.end(), field) == st_.OpenFields.end())
            continue;
        // A bookmark that ends where a paragraph starts ends with the paragraph before,
        // unless it also started there.
        TPar* target = &par;
        if (par.CharCount() == 0 && doc_.Paragraphs.size() > 1 && !st_.IsFieldOpenAtParStart(field))
            target = doc_.Paragraphs[doc_.Paragraphs.size() - 2];
        AppendControlRecord(target->RunBuffer, ccMarkEnd, static_cast<int32_t>(field->Handle()));
        std::erase(st_.OpenFields, field);
    }
}

// ---- text ----

std::vector<uint8_t> TWordReader::HugePapx(uint32_t offset) {
    const auto& data = *data_;
    if (static_cast<int64_t>(offset) + 2 > static_cast<int64_t>(data.size())) return {};
    const size_t length = WordGet16(data, offset);
    const auto bytes = WordSlice(data, int64_t{offset} + 2, static_cast<int64_t>(length));
    return {bytes.begin(), bytes.end()};
}

void TWordReader::FieldMark(char16_t unit) {
    FlushText();
    if (unit == 19) {
        // A field inside an instruction belongs to that instruction: it makes no field.
        const bool inInstruction = InFieldInstruction();
        if (fieldStack_.size() < kMaxWordFieldDepth)
            fieldStack_.push_back({true, inInstruction, {}, nullptr, FieldTypeAt(unitCp_)});
        else
            ++skippedFields_;
        return;
    }
    if (skippedFields_ > 0) {
        if (unit == 21) --skippedFields_;
        return;
    }
    if (fieldStack_.empty()) return;
    TWordField& top = fieldStack_.back();
    // A field without separator has no result in the file.
    const bool noResult = top.Collecting && unit == 21;
    if (top.Collecting && !top.Nested) {
        if (charDirty_) WriteCharChanges();
        if (noResult && top.Type == ftSymbol && fieldStack_.size() == 1) {
            FieldOfSymbolOnly(top.Instruction);
            fieldStack_.pop_back();
            return;
        }
        top.Field = st_.StartField(top.Instruction, top.Type, story_ == 2);
        top.StartPar = st_.CurPar;
        top.StartAt = st_.CurPar->CharCount();
        charged_ += static_cast<int64_t>(top.Instruction.size()) * 2 + 256;
        // a link's look changes where a table of contents begins
        charDirty_ = charDirty_ || linkStyled_;
    }
    top.Collecting = false;
    if (unit == 20) return;
    if (top.Field) {
        // an empty result still shows: a phonetic guide's base text, or a space
        const bool xe = top.Field->Type == ftXE;
        if (!xe && !SequenceHidden(top.Field->Instruction) && top.StartPar == st_.CurPar &&
            top.StartAt == st_.CurPar->CharCount()) {
            const std::u16string base = PhoneticGuideBase(top.Field->Instruction);
            if (base.empty()) pending_ += ' ';
            for (const char16_t c : base)
                if (c >= 32) PutUnit(c, unitCp_);
            FlushText();
        }
        if (FieldLockedAt(unitCp_) && top.Field->Kind == fkField) top.Field->Flags |= FIELD_LOCKED;
        // a result that ends with its paragraph mark ends in that paragraph
        TPar* target = xe ? st_.CurPar : ParagraphBefore();
        AppendControlRecord(target->RunBuffer, ccMarkEnd,
                            static_cast<int32_t>(top.Field->Handle()));
        std::erase(st_.OpenFields, top.Field);
    }
    fieldStack_.pop_back();
    charDirty_ = charDirty_ || linkStyled_;
}

int32_t TWordReader::FieldTypeAt(int64_t storyCp) const {
    const auto at = std::lower_bound(fieldCps_.begin(), fieldCps_.end(), storyCp);
    const size_t i = static_cast<size_t>(at - fieldCps_.begin());
    if (at == fieldCps_.end() || *at != storyCp || i >= fieldTypes_.size()) return 255;
    // the entry of a field begin: character 19, then the type
    const uint32_t fld = fieldTypes_[i];
    return (fld & 0x1F) == 19 ? static_cast<int32_t>(fld >> 8) : 255;
}

bool TWordReader::FieldLockedAt(int64_t storyCp) const {
    const auto at = std::lower_bound(fieldCps_.begin(), fieldCps_.end(), storyCp);
    const size_t i = static_cast<size_t>(at - fieldCps_.begin());
    if (at == fieldCps_.end() || *at != storyCp || i >= fieldTypes_.size()) return false;
    // the entry of a field end: character 21, then the flags, 0x10 the lock
    const uint32_t fld = fieldTypes_[i];
    return (fld & 0x1F) == 21 && (fld & 0x1000) != 0;
}

// A SYMBOL field stored without result: the field and its character in its font.
void TWordReader::FieldOfSymbolOnly(const std::u16string& instruction) {
    TField* field = st_.StartField(instruction, ftSymbol, story_ == 2);
    if (!field) return;
    charged_ += static_cast<int64_t>(instruction.size()) * 2 + 256;
    std::u16string font;
    const int32_t code = std::max(32, ParseSymbolField(field->Instruction, font));
    TFontManager* fonts = FontManager();
    const int32_t index =
        fonts && !font.empty() ? fonts->FindOrAddFont(WideToUtf8(font), DefaultCharset, false) : -1;
    AppendSymbolInFont(code, index);
    AppendControlRecord(st_.CurPar->RunBuffer, ccMarkEnd, static_cast<int32_t>(field->Handle()));
    std::erase(st_.OpenFields, field);
}

// A symbol's character in the symbol's font (none: the running font), then the running font
// again: the text holds what the symbol shows, in the face whose character it is.
void TWordReader::AppendSymbolInFont(int32_t code, int32_t font) {
    TPar& p = *st_.CurPar;
    const bool other = font >= 0 && font != written_[cfFont];
    if (other) AppendControlRecord(p.RunBuffer, cfFont, font);
    if (code <= 255) {
        const char byte = static_cast<char>(code);
        p.RunBuffer.Append(&byte, 1);
        p.Companion.Append(&byte, 1);
    } else {
        AppendControlRecord(p.RunBuffer, ccWideChar, code);
        p.Companion.AppendByte(scWideChar);
    }
    if (other) AppendControlRecord(p.RunBuffer, cfFont, written_[cfFont]);
}

bool TWordReader::InFieldInstruction() const {
    return skippedFields_ > 0 ||
           std::any_of(fieldStack_.begin(), fieldStack_.end(),
                       [](const TWordField& f) { return f.Collecting || f.Nested; });
}

void TWordReader::PutUnit(char16_t unit, int64_t cp) {
    if (unit == 19 || unit == 20 || unit == 21) {
        FieldMark(unit);
        return;
    }
    if (InFieldInstruction()) {
        // The instruction of the innermost field, nested fields' text left out.
        TWordField* top = fieldStack_.empty() ? nullptr : &fieldStack_.back();
        if (top && top->Collecting && !top->Nested && (unit >= 32 || unit == 9) &&
            top->Instruction.size() < 32768)
            top->Instruction += unit;
        return;
    }
    switch (unit) {
    case 13:
        EndParagraph(ccSpecialChar, scParagraphMark, scParagraphMark);
        return;
    case 7:
        CellOrRowEnd();
        return;
    case 9:
        Special(scTab);
        return;
    case 11:
        Special(scLineBreak);
        return;
    case 12:
        SectionBreak(cp);
        return;
    case 14:
        Special(doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks) || pap_.V[paInTable] == 1
                    ? scLineBreak
                    : scColumnBreak);
        return;
    case 30:
        Special(scNonBreakingHyphen);
        return;
    case 31:
        Special(scOptionalHyphen);
        return;
    case 0xA0:
        Special(scNonBreakingSpace);
        return;
    case 0x2013:
        Special(scEnDash);
        return;
    case 0x2014:
        Special(scEmDash);
        return;
    default:
        break;
    }
    if (unit < 32) return;
    // Bytes stand for characters of their font's code page: a character that page has is
    // kept as its byte there, as the other readers keep it; others stay UTF-16 (the euro in a
    // Cyrillic font is no byte 0x80 there).
    uint8_t byte = unit < 0x80 ? static_cast<uint8_t>(unit) : 0;
    if (unit >= 0x80) {
        TrackFontCodePage();
        // a font of a double-byte script keeps its characters as UTF-16, as the other
        // readers keep them
        if (fontDoubleByte_) {
            byte = 0;
        } else if (fontCodePage_ == DefaultCodePage) {
            byte = toAnsi_[unit];
        } else if (!IsDoubleByteCodePage(fontCodePage_)) {
            EightBitUnits(fontCodePage_);
            const auto at = std::find(eightBitUnits_.begin(), eightBitUnits_.end(), unit);
            if (at != eightBitUnits_.end())
                byte = static_cast<uint8_t>(128 + (at - eightBitUnits_.begin()));
        }
    }
    if (byte == 0) {
        const uint8_t special = CharToSpecialCode(unit);
        if (special != 255)
            Special(special);
        else
            Record(ccWideChar, unit, scWideChar);
        return;
    }
    if (charDirty_) {
        FlushText();
        WriteCharChanges();
    }
    pending_ += static_cast<char>(byte);
}

// An 8-bit character stands in the code page of its font's character set, as programs that
// write 8-bit text for fonts of other scripts mean it; Western where the font says nothing
// else, or where its page is a double-byte one.
char16_t TWordReader::EightBitUnit(uint8_t byte) {
    if (byte < 0x80) return byte;
    TrackFontCodePage();
    const uint32_t page = IsDoubleByteCodePage(fontCodePage_) ? 1252 : fontCodePage_;
    if (page == 1252) return FromCp1252(byte);
    return EightBitUnits(page)[byte - 128u];
}

void TWordReader::TrackFontCodePage() {
    if (charFormat_[cfFont] == codePageFont_) return;
    codePageFont_ = charFormat_[cfFont];
    fontCodePage_ = FontCodePage(codePageFont_);
    fontDoubleByte_ = IsDoubleByteCodePage(CharsetToCodePage(FontCharset(codePageFont_)));
}

const std::u16string& TWordReader::EightBitUnits(uint32_t page) {
    if (page != eightBitPage_) {
        std::string high(128, '\0');
        for (int k = 0; k < 128; ++k)
            high[static_cast<size_t>(k)] = static_cast<char>(128 + k);
        eightBitUnits_ = AnsiToWide(page, high);
        eightBitUnits_.resize(128, u'\xFFFD');
        eightBitPage_ = page;
    }
    return eightBitUnits_;
}

void TWordReader::ReadPiece(int64_t cp, int64_t fc, int64_t count, bool compressed, int32_t story,
                            std::span<const uint8_t> grpprl) {
    // The part of the piece within the story.
    int64_t start = StoryStart(story);
    const int64_t storyBase = start;
    // Notes and headers end with a paragraph mark that is no text.
    const int64_t end = start + storyLength_[static_cast<size_t>(story)] -
                        (story == 1 || story == 2 || story == 4 ? 1 : 0);
    // The header story begins with the note separators, which are not read.
    if (story == 2 && !headerCps_.empty()) start += headerCps_.front();
    const int64_t size = compressed ? 1 : 2;
    if (cp < start) {
        const int64_t skip = std::min(start - cp, count);
        cp += skip, fc += skip * size, count -= skip;
    }
    count = std::min(count, end - cp);
    if (count <= 0) return;
    const auto bytes = WordSlice(main_, fc, count * size);
    if (pieceGrpprl_.data() != grpprl.data() || pieceGrpprl_.size() != grpprl.size()) {
        pieceGrpprl_ = grpprl;
        charStale_ = true;
        parStart_ = true;
    }
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t at = static_cast<uint32_t>(fc + i * size);
        if (parStart_) {
            parStart_ = false;
            FlushText();
            ParagraphProps(at);
            RegisterParagraph();
            charStale_ = true;
        }
        CharacterProps(at);
        ProcessEvents(cp + i);
        unitCp_ = cp + i - storyBase;
        char16_t unit = compressed
                            ? EightBitUnit(bytes[static_cast<size_t>(i)])
                            : static_cast<char16_t>(bytes[static_cast<size_t>(2 * i)] |
                                                    bytes[static_cast<size_t>(2 * i + 1)] << 8);
        if (!compressed && !word97_) {
            // Word 6 and 95 with extended characters keep two bytes per character, both of
            // the code page: a character of its own below 256, else its two bytes in turn,
            // of which only printable ones are text.
            if (unit < 0x100) {
                unit = EightBitUnit(static_cast<uint8_t>(unit));
            } else {
                if (chp_.V[wcDeleted] == 1 || chp_.V[wcSpecial] == 1) continue;
                for (const uint8_t byte :
                     {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)})
                    if (byte >= 32) PutUnit(EightBitUnit(byte), cp + i);
                continue;
            }
        }
        if (chp_.V[wcDeleted] == 1 && unit != 12) continue;
        if (chp_.V[wcSpecial] == 1) {
            if (unit == 8 && word97_ && !InFieldInstruction())
                ReadDrawnObject(cp + i);
            else
                HandleSpecialChar(unit, word97_ && !compressed);
            continue;
        }
        PutUnit(unit, cp + i);
        if (unit >= 32 && unit < 0x80) i = PlainTextAfter(bytes, compressed, i, cp, fc, count);
    }
    FlushText();
}

// Most characters are plain ones of the run before them: those after unit `i` that share its
// formats and come before the next event are appended at once. The last unit taken.
int64_t TWordReader::PlainTextAfter(std::span<const uint8_t> bytes, bool compressed, int64_t i,
                                    int64_t cp, int64_t fc, int64_t count) {
    if (charDirty_ || parStart_ || pendingRef_ || chp_.V[wcDeleted] == 1 ||
        chp_.V[wcSpecial] == 1 || InFieldInstruction())
        return i;
    const int64_t size = compressed ? 1 : 2;
    int64_t stop = std::min(count, (static_cast<int64_t>(chpRun_.Limit) - fc + size - 1) / size);
    if (nextEvent_ < events_.size()) stop = std::min(stop, events_[nextEvent_].Cp - cp);
    if (story_ != 2 && nextBookmark_ < bookmarkEvents_.size())
        stop = std::min(stop, bookmarkEvents_[nextBookmark_].Cp - cp);
    int64_t j = i + 1;
    for (; j < stop; ++j) {
        const size_t at = static_cast<size_t>(j * size);
        const uint32_t unit = compressed ? bytes[at] : bytes[at] | bytes[at + 1] << 8;
        if (unit < 32 || unit >= 0x80) break;
        pending_ += static_cast<char>(unit);
    }
    unitCp_ += j - 1 - i;
    return j - 1;
}

void TWordReader::ReadStory(int32_t story) {
    if (storyLength_[static_cast<size_t>(story)] == 0) return;
    if (!complex_ && !word97_) {
        pieceGrpprl_ = {};
        int64_t total = 0;
        for (int s = 0; s < 7; ++s)
            total += storyLength_[static_cast<size_t>(s)];
        ReadPiece(0, static_cast<uint32_t>(Fib32(0x18, 0x18)), total, !extendedChars_, story, {});
        return;
    }
    const auto clx = TableBytes(0x160, 0x1A2);
    // The property entries, then the piece table.
    std::vector<std::span<const uint8_t>> prcs;
    size_t at = 0;
    while (at < clx.size() && clx[at] == 1) {
        const size_t cb = WordGet16(clx, static_cast<int64_t>(at + 1));
        prcs.push_back(WordSlice(clx, static_cast<int64_t>(at + 3), static_cast<int64_t>(cb)));
        at += 3 + cb;
    }
    if (at >= clx.size() || clx[at] != 2) throw EWordError{static_cast<int64_t>(at)};
    const int64_t lcb = WordGet32(clx, static_cast<int64_t>(at + 1));
    const auto plc = WordSlice(clx, static_cast<int64_t>(at + 5), lcb);
    if (plc.size() < 4) return;
    const size_t n = (plc.size() - 4) / 12;
    uint32_t last = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t cp0 = WordGet32(plc, static_cast<int64_t>(4 * i));
        const uint32_t cp1 = WordGet32(plc, static_cast<int64_t>(4 * i + 4));
        if (cp0 < last || cp1 < cp0 || cp1 > INT32_MAX)
            throw EWordError{static_cast<int64_t>(at + 5 + 4 * i)};
        last = cp0;
        const size_t pcd = 4 * (n + 1) + 8 * i;
        uint32_t fc = WordGet32(plc, static_cast<int64_t>(pcd + 2));
        const uint16_t prm = WordGet16(plc, static_cast<int64_t>(pcd + 6));
        const bool compressed = word97_ ? (fc & 0x40000000) != 0 : !extendedChars_;
        if (word97_ && (fc & 0x40000000)) fc = (fc & ~0x40000000u) / 2;
        std::span<const uint8_t> grpprl;
        if (prm & 1) {
            if ((prm >> 1) < prcs.size()) grpprl = prcs[prm >> 1];
        } else if (prm != 0) {
            const uint8_t index = (prm >> 1) & 0x7F;
            auto& one = prmSprms_.emplace_back();
            if (word97_) {
                const uint16_t op = Prm0Opcode(index);
                if (op != 0)
                    one = {static_cast<uint8_t>(op), static_cast<uint8_t>(op >> 8),
                           static_cast<uint8_t>(prm >> 8)};
            } else {
                one = {index, static_cast<uint8_t>(prm >> 8)};
            }
            grpprl = one;
        }
        ReadPiece(cp0, fc, int64_t{cp1} - cp0, compressed, story, grpprl);
    }
}

// Tab changes register their tables with the program's tab manager: styles and list levels
// change tabs as paragraphs do.
void TWordReader::SetTabHooks() {
    sprms_.TabsOf = [](int32_t table) {
        const TTabManager* tabs = TabManager();
        const TTabTable* t = tabs ? tabs->Table(table) : nullptr;
        return t ? t->Stops() : std::vector<int32_t>{};
    };
    sprms_.RegisterTabs = [](const std::vector<int32_t>& stops) {
        TTabManager* tabs = TabManager();
        if (!tabs || stops.empty()) return -1;
        TTabTable table;
        table.MaxStops = 1 << 16;
        for (int32_t s : stops)
            table.AddTab(s);
        return tabs->RegisterTable(table);
    };
}

void TWordReader::ReadStories() {
    // Text as bytes of the program's code page where it has them, UTF-16 records otherwise.
    if (!IsDoubleByteCodePage(DefaultCodePage)) {
        std::string all(128, '\0');
        for (int i = 0; i < 128; ++i)
            all[static_cast<size_t>(i)] = static_cast<char>(128 + i);
        const std::u16string units = AnsiToWide(DefaultCodePage, all);
        for (size_t i = 0; i < units.size() && i < 128; ++i)
            if (units[i] >= 0x80 && units[i] != 0xFFFD)
                toAnsi_[units[i]] = static_cast<uint8_t>(128 + i);
    }
    budget_ = st_.MemoryBudget > 0
                  ? st_.MemoryBudget
                  : std::min<int64_t>(int64_t{512} << 20,
                                      64 * static_cast<int64_t>(main_.size() + dataStream_.size()) +
                                          (64 << 20));
    ReadSections();
    sprms_.TablesWanted = !doc_.Flag(flTablesAsText);
    sprms_.HugePapx = [this](uint32_t offset) { return HugePapx(offset); };
    if (!st_.CurPar) st_.AppendParagraph();
    section_ = doc_.Sections.back().get();
    written_ = DefaultCharFormat;
    charFormat_ = DefaultCharFormat;
    charDirty_ = true;
    parStart_ = true;
    ReadBookmarks();
    ReadStoryTables();
    // Text boxes first: their paragraphs wait for the anchors in the text.
    ReadSideStory(5);
    ReadSideStory(6);
    story_ = 0;
    BuildStoryEvents(0);
    ReadStory(0);
    ProcessEvents(storyLength_[0]);
    CloseStoryFields(0);
    ApplySection(*section_, -1);
    RepairTrailingSection();
    if (!doc_.Flag(flReadIntoNote)) {
        ReadSideStory(1);
        ReadSideStory(4);
        if (!headerCps_.empty()) ReadSideStory(2);
    }
    KeepUnplacedTextBoxes();
}

void TWordReader::RepairTrailingSection() {
    auto& pars = doc_.Paragraphs;
    if (pars.size() < 2 || pars.back()->CharCount() != 0) return;
    auto endsWith = [](const TPar& par, uint8_t code) {
        return par.CharCount() > 0 && par.Companion.Bytes()[par.CharCount() - 1] == code;
    };
    TPar& before = *pars[pars.size() - 2];
    if (pars.size() >= 3 && before.CharCount() == 1 && endsWith(before, scParagraphMark) &&
        endsWith(*pars[pars.size() - 3], scSectionBreak)) {
        // A last section of one empty paragraph: the document holds that paragraph empty,
        // without the mark (and its formats) every text ends with.
        TPar::Recycle(pars.back());
        pars.pop_back();
        st_.CurPar = &before;
        before.RunBuffer.Delete(0, before.RunBuffer.Size);
        before.RebuildCompanion();
        before.ContentChanged();
        return;
    }
    if (!endsWith(before, scSectionBreak)) return;
    TPar::Recycle(pars.back());
    pars.pop_back();
    st_.CurPar = &before;
    // the break's record becomes a paragraph mark
    TMemory& runs = before.RunBuffer;
    for (int32_t o = runs.Size - RECORD_SIZE; o >= 0; o -= RECORD_SIZE) {
        uint8_t* b = runs.Bytes() + o;
        if (b[0] == 0 && b[7] == 1 && RecordCode(b) == ccSectionBreak) {
            runs.Delete(o, RECORD_SIZE);
            InsertControlRecord(runs, o, ccSpecialChar, scParagraphMark);
            break;
        }
    }
    before.RebuildCompanion();
    before.ContentChanged();
    if (doc_.Sections.size() > 1) doc_.Sections.pop_back();
    doc_.SetFlag(flSectionRangesStale, true);
}

} // namespace vel
