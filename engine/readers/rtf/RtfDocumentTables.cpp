// The RTF reader's tables of the document: fonts, colours, the style sheet, lists and their
// overrides, the older paragraph numbering, and the document information.

#include "core/DateTime.h"
#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReaderImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace vel {

namespace {

void TrimFontName(std::string& name) {
    while (!name.empty()) {
        const uint8_t c = static_cast<uint8_t>(name.back());
        if (c != ' ' && c != ';' && c > 13) break;
        name.pop_back();
    }
}

// The character sets of Macintosh files (77 Roman, 78 Japanese, 79 Korean, 80 simplified and
// 81 traditional Chinese, 83 Hebrew, 84 Arabic, 85 Greek, 86 Turkish, 87 Thai, 88 Central
// European, 89 Cyrillic) as the Windows sets of the same script; Roman text, and that of the
// sets MacCodePage names, is translated as it is read.
int32_t WindowsCharset(int32_t charset) {
    switch (charset) {
    case MAC_CHARSET:
        return ANSI_CHARSET;
    case 78:
        return SHIFTJIS_CHARSET;
    case 79:
        return HANGEUL_CHARSET;
    case 80:
        return GB2312_CHARSET;
    case 81:
        return CHINESEBIG5_CHARSET;
    case 83:
        return HEBREW_CHARSET;
    case 84:
        return ARABIC_CHARSET;
    case 85:
        return GREEK_CHARSET;
    case 86:
        return TURKISH_CHARSET;
    case 87:
        return THAI_CHARSET;
    case 88:
        return EASTEUROPE_CHARSET;
    case 89:
        return RUSSIAN_CHARSET;
    default:
        return charset;
    }
}

// The Macintosh code pages whose bytes differ from the Windows page of the same script; 0
// for the others (read in the Windows page).
uint32_t MacCodePage(int32_t charset) {
    switch (charset) {
    case MAC_CHARSET:
        return kMacRomanCodePage;
    case 83:
        return 10005; // Hebrew
    case 84:
        return 10004; // Arabic
    case 85:
        return 10006; // Greek
    case 86:
        return 10081; // Turkish
    case 87:
        return 10021; // Thai
    case 88:
        return 10029; // Central European
    case 89:
        return 10007; // Cyrillic
    default:
        return 0;
    }
}

// Override levels hold only what the override sets.
TListLevel UnsetLevel() {
    TListLevel level;
    level.StartNumber = UNDEFINED_VALUE;
    level.NumberFormat = UNDEFINED_VALUE;
    level.Alignment = UNDEFINED_VALUE;
    level.Follow = level.NoRestart = level.Legal = 255;
    level.CharFormat = UndefinedCharFormat;
    level.ParFormat = UndefinedParFormat;
    return level;
}

void OverlayLevel(TListLevel& level, const TListLevel& over) {
    if (over.StartNumber != UNDEFINED_VALUE) level.StartNumber = over.StartNumber;
    if (over.NumberFormat != UNDEFINED_VALUE) level.NumberFormat = over.NumberFormat;
    if (over.Alignment != UNDEFINED_VALUE) level.Alignment = over.Alignment;
    if (over.Follow != 255) level.Follow = over.Follow;
    if (over.NoRestart != 255) level.NoRestart = over.NoRestart;
    if (!over.LevelText.empty()) level.LevelText = over.LevelText;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (over.CharFormat[w] != UNDEFINED_VALUE) level.CharFormat[w] = over.CharFormat[w];
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (over.ParFormat[w] != UNDEFINED_VALUE) level.ParFormat[w] = over.ParFormat[w];
}

// The words of a list level that apply to its character and paragraph formats.
bool IsLevelFormatWord(int32_t index) {
    static constexpr int32_t words[] = {
        rwB,          rwCaps,        rwCf,        rwCharscalex, rwDn,        rwEmbo,    rwExpnd,
        rwExpndtw,    rwF,           rwFi,        rwFs,         rwHyphpar,   rwI,       rwImpr,
        rwJclisttab,  rwKeep,        rwKeepn,     rwKeepnoff,   rwKeepoff,   rwKerning, rwLi,
        rwNosupersub, rwNowidctlpar, rwOutl,      rwPagebb,     rwPagebboff, rwPlain,   rwQc,
        rwQj,         rwQl,          rwQr,        rwRi,         rwSa,        rwSb,      rwScaps,
        rwShad,       rwSl,          rwSlmult,    rwStrike,     rwStriked,   rwSub,     rwSuper,
        rwTb,         rwTldot,       rwTlhyph,    rwTlul,       rwTqc,       rwTqdec,   rwTqr,
        rwTx,         rwUl,          rwUlc,       rwUld,        rwUldash,    rwUldashd, rwUldashdd,
        rwUldb,       rwUlhwave,     rwUlldash,   rwUlnone,     rwUlth,      rwUlthd,   rwUlthdash,
        rwUlthdashd,  rwUlthdashdd,  rwUlthldash, rwUluldbwave, rwUlw,       rwUlwave,  rwUp,
        rwWidctlpar};
    return std::find(std::begin(words), std::end(words), index) != std::end(words);
}

// The number format code of an older paragraph numbering style word, -1 for other words.
int32_t ParNumberingFormat(std::string_view word) {
    static constexpr std::pair<std::string_view, int32_t> styles[] = {
        {"pndec", 0},   {"pnucrm", 1}, {"pnlcrm", 2}, {"pnucltr", 3},
        {"pnlcltr", 4}, {"pnord", 5},  {"pncard", 6}, {"pnordt", 7},
    };
    for (const auto& [name, code] : styles)
        if (word == name) return code;
    return -1;
}

} // namespace

// ---- document information ----

void TRtfReader::ReadInfoGroup() {
    // Writers leave out who saved last when that is the author.
    TDocProps& props = doc_.Props;
    props.LastModifiedBy.clear();
    ReadInfo();
    if (props.LastModifiedBy.empty()) props.LastModifiedBy = props.Author;
}

// ---- fonts ----

void TRtfReader::ReadFontTable() {
    while (!AtGroupEnd()) {
        const int c = Peek();
        if (c == '{') {
            Skip();
            SkipLineBreaks();
            if (IgnorableMarkLength() > 0) {
                SkipGroup();
                continue;
            }
            ReadFontEntry(true);
            continue;
        }
        if (c == 13 || c == 10) {
            Skip();
            continue;
        }
        if (ReadFontEntry(false)) break;
    }
    FinishFontTable();
}

bool TRtfReader::ReadFontEntry(bool braced) {
    bool tableClosed = false;
    TFontInfo info;
    // Names are kept in UTF-8: a name's bytes are in its font's code page (a font that names
    // no character set has the document's), and characters of no page come as \u.
    std::u16string name;
    std::string bytes; // of the name, not yet converted
    auto codePage = [&] {
        if (info.MacCodePage) return info.MacCodePage;
        if (info.Charset != UNDEFINED_VALUE) return CodePageOfCharset(info.Charset);
        return ansiCodePage_ ? ansiCodePage_ : CodePageOfCharset(UNDEFINED_VALUE);
    };
    auto convertBytes = [&] {
        if (bytes.empty()) return;
        name += AnsiToWide(codePage(), bytes);
        bytes.clear();
    };
    bool named = false; // the ";" came: the rest of a braced entry holds no name
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            notes_.Truncated = true;
            break;
        }
        if (c == '}') {
            if (braced) Skip(); // an unbraced entry leaves the table's brace
            break;
        }
        if (c == ';') {
            Skip();
            if (!braced) break;
            named = true;
            continue;
        }
        if (c == '{') {
            Skip();
            SkipLineBreaks();
            // "{\panose ...}" and other destinations are no part of the name; a Unicode
            // alternative holds one
            int32_t word = -1;
            if (IgnorableMarkLength() > 0 || (PeekDestinationWord(&word) && word != rwUpr)) {
                SkipGroup();
                continue;
            }
            // The text of a nested group replaces the name read so far.
            std::u16string text;
            PushState();
            ReadGroupText(&text, nullptr, 0, codePage());
            PopState();
            if (named) continue;
            // a name ends at its ";", in a nested group too: a table writes none inside one
            const size_t end = text.find(u';');
            name = text.substr(0, end);
            bytes.clear();
            if (end == std::u16string::npos) continue;
            named = true;
            if (!braced) break;
            continue;
        }
        if (c == '\\') {
            if (RtfIsLetter(in_.PeekAt(1))) {
                Skip();
                TRtfToken token;
                int32_t index = -1;
                if (!ReadWord(token, index)) continue;
                if (index == rwF) {
                    info.Number = RtfGetControlParam(token);
                } else if (index == rwFcharset) {
                    // a set no file can name (beyond a byte) is no set
                    const int32_t charset = RtfGetControlParam(token);
                    if (charset >= 0 && charset <= 255) {
                        info.Charset = WindowsCharset(charset);
                        info.MacCodePage = MacCodePage(charset);
                    }
                } else if (index == rwU && !named) {
                    convertBytes();
                    name += static_cast<char16_t>(static_cast<uint32_t>(token.Value) & 0xFFFF);
                    SkipUnicodeFallback(ucSkip_);
                }
                continue;
            }
            if (named) {
                Skip();
                if (Peek() >= 0) Skip();
                continue;
            }
            // A control symbol (a hex escape) and the rest of the name up to the ";" are
            // read as group text and continue the name read so far.
            convertBytes();
            std::u16string text;
            PushState();
            const bool closed = ReadGroupText(&text, nullptr, u';', codePage());
            PopState();
            name += text;
            if (closed) {
                // the brace of a braced entry, or of the whole table
                tableClosed = !braced;
                break;
            }
            named = true;
            if (!braced) break;
            continue;
        }
        Skip();
        if (c < 32 || named) continue;
        bytes += static_cast<char>(c);
    }
    convertBytes();
    std::string utf8 = WideToUtf8(name);
    TrimFontName(utf8);
    if (utf8.empty()) return tableClosed;
    info.Name = std::move(utf8);
    fonts_.push_back(std::move(info));
    return tableClosed;
}

void TRtfReader::FinishFontTable() {
    TFontManager* fonts = FontManager();
    // A font that names no character set has the one of the document's ANSI code page,
    // where a Windows page gives one: its bytes are in that page.
    const int32_t ansiCharset = ansiCodePage_ ? CodePageToCharset(ansiCodePage_) : DefaultCharset;
    const bool ansiSet = ansiCodePage_ && CodePageOfCharset(ansiCharset) == ansiCodePage_ &&
                         CodePageOfCharset(UNDEFINED_VALUE) != ansiCodePage_;
    for (size_t i = 1; i < fonts_.size(); ++i) {
        TFontInfo& f = fonts_[i];
        if (f.Charset == UNDEFINED_VALUE && ansiSet) {
            // Read as a font that names the page's character set.
            f.Charset = WindowsCharset(ansiCharset);
            f.MacCodePage = MacCodePage(ansiCharset);
        }
        f.Index = fonts ? fonts->FindOrAddFont(f.Name, f.Charset, true) : 0;
        if (f.MacCodePage) macPages_.emplace_back(f.Index, f.MacCodePage);
    }
    if (fonts_.size() > 1) {
        // The file's first font becomes the running font: a symbol face as it is, any
        // other in character set 0.
        int32_t index = fonts_[1].Index;
        if (fonts) {
            const TRegFont* font = fonts->GetRegFont(index);
            if (font && font->CharacterSet != SYMBOL_CHARSET) {
                const int32_t variant = fonts->GetCharsetVariant(font->FontId, ANSI_CHARSET);
                if (variant >= 0) index = variant;
            }
        }
        cf_[cfFont] = index;
        AppendRecord(cfFont, index);
    }
    std::stable_sort(fonts_.begin(), fonts_.end(),
                     [](const TFontInfo& a, const TFontInfo& b) { return a.Number < b.Number; });
}

// ---- colours ----

void TRtfReader::ReadColorTable() {
    int32_t rgb[3] = {0, 0, 0};
    bool any = false;
    WalkGroup(
        [&](const TRtfToken& token, int32_t index) {
            const int component = index == rwRed     ? 0
                                  : index == rwGreen ? 1
                                  : index == rwBlue  ? 2
                                                     : -1;
            if (component < 0) return;
            rgb[component] = RtfGetControlParam(token) & 0xFF;
            any = true;
        },
        [this] { SkipGroup(); },
        [&](int c) {
            if (c != ';') return;
            // an entry without components (the usual first one) is the automatic colour
            colors_.push_back(any ? rgb[0] | rgb[1] << 8 | rgb[2] << 16 : AUTOMATIC_COLOR);
            rgb[0] = rgb[1] = rgb[2] = 0;
            any = false;
        });
}

// ---- styles ----

void TRtfReader::ReadStyleSheet() {
    // A document has one style sheet: a second one would take away the styles that
    // paragraphs already read refer to.
    if (!st_.NoStyleSheet) return SkipGroup();
    flags_ |= sfStyleSheet;
    st_.NoStyleSheet = false;
    TPar& par = *st_.CurPar;
    const int32_t runSize = par.RunBuffer.Size, companionSize = par.Companion.Size;

    auto styles = std::make_unique<TStyleList>(&doc_);
    auto normal = std::make_unique<TStyle>(styles.get());
    if (StyleManager() && StyleManager()->BuiltIn.Count() > 0) {
        normal->Assign(*StyleManager()->BuiltIn.Get(0));
    } else {
        normal->Name = normal->DisplayName = "Normal";
        normal->BuiltInId = 0;
    }
    normal->SourceId = 0;
    normal->BaseStyle = -1;
    styles->Add(std::move(normal));
    doc_.Styles = std::move(styles);

    WalkGroup([](const TRtfToken&, int32_t) {},
              [this] {
                  if (SkipIfTooDeep()) return;
                  TDepth depth(*this);
                  ReadStyle();
              },
              [](int) {});

    TStyleList& list = *doc_.Styles;
    int32_t counter = 1;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TStyle& s = *list.Get(i);
        if (!s.Name.empty()) continue;
        for (;; ++counter) {
            char name[32];
            std::snprintf(name, sizeof name, "Style %d", counter);
            if (list.IndexOfName(name) < 0) {
                s.SetNames(name, name);
                break;
            }
        }
    }
    st_.ResolveStyleLinks();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TStyle& s = *list.Get(i);
        if (i == 0 || s.BaseStyle < 0 || s.BaseStyle == 222)
            s.BaseStyle = -1;
        else
            s.BaseStyle = st_.StyleIndexOfId(list, s.BaseStyle);
    }
    st_.FixStyleSheet();
    par.RunBuffer.SetSize(std::min(runSize, par.RunBuffer.Size));
    par.Companion.SetSize(std::min(companionSize, par.Companion.Size));
    flags_ &= ~sfStyleSheet;
}

void TRtfReader::ReadStyle() {
    Charge(sizeof(TStyle));
    auto style = std::make_unique<TStyle>(doc_.Styles.get());
    TStyle* saved = style_;
    style_ = style.get();
    st_.ReaderTabs.Clear();
    tabAlign_ = tabLeader_ = 0;
    bool character = false, section = false, numbered = false;
    int32_t base = -1, next = -1;
    std::u16string name;
    const TTargets targets{&style->CharFormat, &style->ParFormat, false};
    while (!AtGroupEnd()) {
        const int c = Peek();
        if (c == '{') {
            Skip();
            TGroupStart start;
            if (!BeginGroup(start)) continue;
            TDepth depth(*this);
            if (!start.Ignorable || !start.HasWord) {
                SkipGroup();
            } else if (start.Index == rwKeycode) {
                ReadHotKey(*style);
            } else if (start.Index == rwPn) {
                ReadParNumbering(style->ParFormat);
            } else if (start.Index == rwStloverrides) {
                // the style's own formats are given anew
                const int32_t list = style->ParFormat[paList];
                style->ParFormat = UndefinedParFormat;
                style->ParFormat[paList] = list;
                style->CharFormat = UndefinedCharFormat;
                ReadWordGroup(
                    [&](const TRtfToken& t, int32_t i) { HandleControlWord(t, i, targets); });
            } else {
                SkipGroup();
            }
            continue;
        }
        if (c == '\\' && in_.PeekAt(1) == '*') { // character styles are "{\*\cs"
            Skip();
            Skip();
            continue;
        }
        if (c == '\\' && RtfIsLetter(in_.PeekAt(1))) {
            Skip();
            TRtfToken token;
            int32_t index = -1;
            if (!ReadWord(token, index)) continue;
            const int32_t n = RtfGetControlParam(token);
            switch (index) {
            case rwCs:
                character = true;
                style->SourceId = n;
                break;
            case rwS:
                numbered = true;
                HandleControlWord(token, index, targets);
                break;
            case rwDs:
                section = true;
                break;
            case rwSbasedon:
                base = n;
                break;
            case rwSnext:
                next = n;
                break;
            default:
                HandleControlWord(token, index, targets);
                break;
            }
            continue;
        }
        if (c < 32) {
            Skip();
            continue;
        }
        // Text is the name, and the name ends the style.
        ReadGroupText(&name, nullptr);
        break;
    }
    style_ = saved;

    // Names are kept in UTF-8, whatever the file's code page.
    if (!name.empty() && name.back() == u';') name.pop_back();
    if (name.size() > 255) name.resize(255);
    if (!name.empty() && name.back() >= 0xD800 && name.back() < 0xDC00) name.pop_back();
    style->Name = style->DisplayName = WideToUtf8(name);
    style->BaseStyle = base;
    style->NextStyle = next;
    RegisterTabs(style->ParFormat);
    TStyleList& list = *doc_.Styles;
    if (strcasecmp(style->Name.c_str(), "Normal") == 0 && !character) {
        // The list's first style takes the file's definition of Normal.
        TStyle& normal = *list.Get(0);
        normal.Assign(*style);
        normal.BaseStyle = -1;
        normal.ParFormat[paStyle] = 0;
        return;
    }
    if (character) {
        st_.ReaderStyles.Add(std::move(style));
        return;
    }
    if (!numbered || section || list.IndexOfName(style->Name) >= 0) return;
    style->SourceId = style->ParFormat[paStyle];
    list.Add(std::move(style));
}

void TRtfReader::ReadHotKey(TStyle& style) {
    int32_t shift = 0, key = 0;
    WalkGroup(
        [&](const TRtfToken& token, int32_t index) {
            if (index == rwShift)
                shift |= 1;
            else if (index == rwAlt)
                shift |= 2;
            else if (index == rwCtrl)
                shift |= 4;
            else if (index == rwFn)
                key = std::clamp(RtfGetControlParam(token), 1, 24) + 111;
        },
        [this] { SkipGroup(); },
        [&](int c) {
            if (c > 32) key = c;
        });
    // A hot key code: the key in the second byte, the Shift (1), Alt (2) and Ctrl (4) flags
    // in the first.
    if (key) style.HotKey = key << 8 | shift;
}

// ---- lists ----

void TRtfReader::ReadListTable() {
    // Words and text between the lists do not reach the document's text.
    ReadWordGroup([](const TRtfToken&, int32_t) {});
    st_.ListsFromTable = true;
}

void TRtfReader::ReadList() {
    Charge(sizeof(TAutoList));
    st_.ListDefs.push_back(std::make_unique<TAutoList>());
    levelCounters_.push_back(0);
    TAutoList& list = *st_.ListDefs.back();
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        switch (index) {
        case rwListid:
            list.ListId = RtfGetControlParam(token);
            break;
        case rwListsimple:
            list.KindByte = RtfGetControlParamOr1(token) ? 1 : 0;
            break;
        case rwListhybrid:
            st_.ListDefs.back()->KindByte = 0;
            break;
        default:
            break;
        }
    });
}

void TRtfReader::ReadListLevel() {
    TListLevel* target = nullptr;
    if (flags_ & sfListOverride) {
        target = &override_.Levels[override_.LevelIndex];
    } else {
        int32_t& counter = levelCounters_.back();
        target = &st_.ListDefs.back()->Levels[static_cast<size_t>(std::min(8, counter))];
        ++counter;
    }
    TListLevel* saved = level_;
    TStyle* savedStyle = style_;
    style_ = nullptr;
    level_ = target;
    st_.ReaderTabs.Clear();
    tabAlign_ = tabLeader_ = 0;
    const TTargets targets{&target->CharFormat, &target->ParFormat, false};
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        const int32_t n = RtfGetControlParam(token);
        switch (index) {
        case rwLevelfollow:
            target->Follow = static_cast<uint8_t>(std::clamp(n, 0, 2));
            break;
        case rwLeveljc:
            target->Alignment = std::clamp(n, 0, 2);
            break;
        case rwLevellegal:
            target->Legal = RtfGetControlParamOr1(token) ? 1 : 0;
            break;
        case rwLevelnfc:
            target->NumberFormat = n;
            break;
        case rwLevelnorestart:
            target->NoRestart = RtfGetControlParamOr1(token) ? 1 : 0;
            break;
        case rwLevelstartat:
            target->StartNumber = n;
            break;
        case rwLevelpicture:
            if (!listPictures_.empty()) {
                if (n >= 0 && n < static_cast<int32_t>(listPictures_.size()))
                    target->PictureBullet = listPictures_[static_cast<size_t>(n)];
            } else {
                target->PendingPicture = n;
            }
            break;
        default:
            if (IsLevelFormatWord(index)) HandleControlWord(token, index, targets);
            break;
        }
    });
    RegisterTabs(target->ParFormat);
    level_ = saved;
    style_ = savedStyle;
}

void TRtfReader::ReadLevelText() {
    std::u16string text;
    ReadGroupText(&text, nullptr);
    if (!level_) return;
    if (!text.empty() && text.back() == u';') text.pop_back();
    // The first character is the length the file gives the text.
    if (!text.empty()) text.erase(0, 1);
    if (text.size() > 255) text.resize(255);
    level_->LevelText = text;
}

void TRtfReader::ReadListPictures() {
    const uint16_t saved = flags_;
    flags_ |= sfListPictures;
    ReadWordGroup([](const TRtfToken&, int32_t) {});
    flags_ = static_cast<uint16_t>((flags_ & ~sfListPictures) | (saved & sfListPictures));
}

void TRtfReader::ReadListOverride() {
    override_.ListId = UNDEFINED_VALUE;
    override_.Number = 0;
    override_.LevelIndex = 0;
    for (TListLevel& level : override_.Levels)
        level = UnsetLevel();
    const uint16_t saved = flags_;
    flags_ = static_cast<uint16_t>((flags_ | sfListOverride) & ~sfOverrideStart);
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        switch (index) {
        case rwListid:
            override_.ListId = RtfGetControlParam(token);
            break;
        case rwLs:
            override_.Number = std::max(1, RtfGetControlParam(token));
            break;
        case rwListoverridestartat:
            flags_ |= sfOverrideStart;
            break;
        default:
            break;
        }
    });
    const bool hasStart = (flags_ & sfOverrideStart) != 0;
    flags_ = static_cast<uint16_t>((flags_ & ~(sfListOverride | sfOverrideStart)) |
                                   (saved & (sfListOverride | sfOverrideStart)));

    // The definition the override refers to, from the last.
    const TAutoList* definition = nullptr;
    for (size_t i = st_.ListDefs.size(); i-- > 1;)
        if (st_.ListDefs[i]->ListId == override_.ListId) {
            definition = st_.ListDefs[i].get();
            break;
        }
    if (!definition) return;
    // Overrides without start numbers of their own number one list together; an override
    // that restarts numbers a list of its own, which no other override joins.
    if (!hasStart) {
        const auto joined =
            std::find_if(continuedLists_.begin(), continuedLists_.end(),
                         [&](const TAutoList* l) { return l->ListId == override_.ListId; });
        if (joined != continuedLists_.end()) {
            (*joined)->SourceNumbers.push_back(override_.Number);
            return;
        }
    }
    Charge(sizeof(TAutoList));
    auto list = std::make_unique<TAutoList>();
    list->Assign(*definition);
    list->ListId = override_.ListId;
    list->SourceNumbers = {override_.Number};
    for (int32_t l = 0; l < list->UsedLevelCount(); ++l)
        OverlayLevel(list->Levels[static_cast<size_t>(l)], override_.Levels[l]);
    if (!hasStart) continuedLists_.push_back(list.get());
    doc_.AddList(std::move(list));
}

void TRtfReader::ReadOverrideLevel() {
    TListLevel& level = override_.Levels[override_.LevelIndex];
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        if (index == rwLevelstartat) level.StartNumber = RtfGetControlParam(token);
        // Word writes the override's start flag inside its level groups
        if (index == rwListoverridestartat) flags_ |= sfOverrideStart;
    });
    override_.LevelIndex = std::min(8, override_.LevelIndex + 1);
}

void TRtfReader::ReadParNumbering(TParFormat& target) {
    TListLevel level;
    level.StartNumber = 0;
    level.CharFormat = UndefinedCharFormat;
    level.ParFormat = UndefinedParFormat;
    TListLevel* saved = level_;
    level_ = &level; // for the texts before and after
    WalkGroup(
        [&](const TRtfToken& token, int32_t index) {
            const int32_t n = RtfGetControlParam(token);
            switch (index) {
            case rwPnf:
                level.CharFormat[cfFont] = FontIndexOf(n);
                break;
            case rwPnlvl:
                target[paListLevel] = std::clamp(n - 1, 0, 8);
                break;
            case rwPnlvlblt:
                level.NumberFormat = 23;
                target[paListLevel] = 0;
                break;
            case rwPnprev:
                level.PreviousLevels = 1;
                break;
            case rwPnstart:
                level.StartNumber = n;
                break;
            default:
                // The number styles are no words of the table: known by their letters.
                if (index < 0) {
                    const int32_t format = ParNumberingFormat(token.Word());
                    if (format >= 0) level.NumberFormat = format;
                }
                break;
            }
        },
        [&] {
            TGroupStart start;
            if (!BeginGroup(start)) return;
            TDepth depth(*this);
            if (start.Index == rwPntxtb || start.Index == rwPntxta) {
                std::u16string text;
                ReadInfoText(text);
                (start.Index == rwPntxtb ? level.TextBefore : level.TextAfter) = text;
            } else if (start.HasWord) {
                HandleDestination(start.Index, start.Token);
            } else {
                SkipGroup();
            }
        },
        [](int) {});
    level_ = saved;
    if (level.TextBefore.empty() && level.TextAfter.empty()) return;
    level.ParFormat[paLeftIndent] = st_.CurPar->Format[paLeftIndent];
    level.ParFormat[paFirstIndent] = st_.CurPar->Format[paFirstIndent];
    const int32_t at =
        target[paListLevel] >= 0 && target[paListLevel] <= 8 ? target[paListLevel] : 0;
    // The number stands between the two texts (a bullet's character is its text before).
    const bool numbered = IsNumberListFormat(level.NumberFormat) && level.NumberFormat != 255;
    level.LevelText = level.TextBefore +
                      (numbered ? std::u16string(1, static_cast<char16_t>(at)) : u"") +
                      level.TextAfter;
    Charge(sizeof(TAutoList));
    auto list = std::make_unique<TAutoList>();
    list->KindByte = 1;
    list->Levels[static_cast<size_t>(at)] = level;
    target[paList] = static_cast<int32_t>(list->Handle());
    if (style_ && &target == &style_->ParFormat) {
        // A style's lists are named by number until the file's lists are known; this one
        // takes a number no list override gives.
        list->SourceNumbers = {kStyleNumberingBase + static_cast<int32_t>(styleNumberings_.size())};
        target[paList] = list->SourceNumbers.front();
        styleNumberings_.push_back(list.get());
    }
    doc_.AddList(std::move(list));
}

void TRtfReader::FinishStyleNumberings() {
    // A style names its list by the file's number while the style sheet is read (the list
    // table comes after it); the read ends with every style naming its list by handle, so
    // that no reader of the document (a load's fixups, the list gallery, an embedded chunk)
    // ever takes a file's number for a handle. A number no list of the file has is none.
    if (!doc_.Styles) return;
    for (int32_t i = 0; i < doc_.Styles->Count(); ++i) {
        int32_t& list = doc_.Styles->Get(i)->ParFormat[paList];
        if (list == UNDEFINED_VALUE || list == 0) continue;
        const int32_t number = list;
        list = 0;
        const int64_t k = int64_t{number} - kStyleNumberingBase;
        if (k >= 0 && k < static_cast<int64_t>(styleNumberings_.size())) {
            list = static_cast<int32_t>(styleNumberings_[static_cast<size_t>(k)]->Handle());
            continue;
        }
        if (!st_.ListsFromTable) continue;
        for (const auto& candidate : doc_.Lists) {
            const auto& numbers = candidate->SourceNumbers;
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
                list = static_cast<int32_t>(candidate->Handle());
                break;
            }
        }
    }
}

// ---- information ----

void TRtfReader::ReadInfo() {
    // Only destinations and words belong here: text of a group the reader does not read
    // (\manager, \category, \hlinkbase, ...) is no text of the document.
    PushState();
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        HandleControlWord(token, index, CurrentTargets());
    });
    PopState();
}

void TRtfReader::ReadInfoText(std::u16string& out) {
    std::u16string text;
    PushState();
    ReadGroupText(&text, nullptr);
    PopState();
    out = std::move(text);
}

void TRtfReader::ReadDate(double& out) {
    std::fill(std::begin(date_), std::end(date_), 0);
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        const int32_t n = RtfGetControlParam(token);
        switch (index) {
        case rwYr:
            date_[0] = n;
            break;
        case rwMo:
            date_[1] = n;
            break;
        case rwDy:
            date_[2] = n;
            break;
        case rwHr:
            date_[3] = n;
            break;
        case rwMin:
            date_[4] = n;
            break;
        case rwSec:
            date_[5] = n;
            break;
        default:
            break;
        }
    });
    TDateTime value = 0;
    // An invalid date gives the time the document was made, that is now.
    out = EncodeDateTime(date_[0], date_[1], date_[2], date_[3], date_[4], date_[5], value)
              ? value
              : doc_.CreationTime;
}

} // namespace vel
