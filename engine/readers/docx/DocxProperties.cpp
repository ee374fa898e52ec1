// The DOCX reader's paragraph and run properties, the merge of paragraph formats and the
// writing of a run's format into the paragraph.

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

// Lengths past these lie beyond any page: they are brought back so that layout always
// keeps a text area.
constexpr int32_t kMaxLength = 31680;

// Both directions are limited: a measure of 40000 comes back as 31680, and -40000 as -31680.
// Callers that cannot use a negative length apply a bound of their own.
int32_t Length(std::string_view text, int32_t defaultValue) {
    return std::clamp(DocxMeasure(text, defaultValue, 20), -kMaxLength, kMaxLength);
}

} // namespace

// ---- paragraph properties ----

void TDocxReader::ReadSpacing(TParFormat& format, TXML* node) {
    bool automatic = false;
    // Automatic spacing beats a given length. It is stored as -20, which cannot be mistaken for a
    // real distance because those are raised to at least 0.
    if (ReadDocxOnOffAttribute(node, "w:beforeAutospacing", automatic) && automatic)
        format[paSpaceBefore] = -20;
    else if (HasAttr(node, "w:before"))
        format[paSpaceBefore] = std::max(0, Length(Attr(node, "w:before"), 0));
    // The variable serves both sides, so the answer for the space before must not carry over.
    automatic = false;
    if (ReadDocxOnOffAttribute(node, "w:afterAutospacing", automatic) && automatic)
        format[paSpaceAfter] = -20;
    else if (HasAttr(node, "w:after"))
        format[paSpaceAfter] = std::max(0, Length(Attr(node, "w:after"), 0));
    // A line rule without a line value has no effect: both line spacing words stay as they were.
    if (!HasAttr(node, "w:line")) return;
    int32_t line = Length(Attr(node, "w:line"), 0);
    // In the multiple form 240 is one line, so a zero, which would leave lines without height,
    // becomes single spacing.
    if (line == 0) line = 240;
    const std::string rule = Attr(node, "w:lineRule");
    // Two words hold three cases. "auto" stores a multiple, so 360 is one and a half lines.
    // Otherwise the sign decides: "exact" with 300 is stored as -300, and any other rule, such as
    // "atLeast", as 300. The absolute values keep a negative number in the file from switching the
    // case.
    if (HasAttr(node, "w:lineRule") && rule != "auto") {
        format[paLineSpacingMultiple] = 0;
        line = rule == "exact" ? -std::abs(line) : std::abs(line);
    } else {
        format[paLineSpacingMultiple] = 1;
        line = std::abs(line);
    }
    format[paLineSpacing] = line;
}

// Writes only the words whose elements are present, so a caller can start from an undefined format
// and see what was set, or from a filled one and have it overwritten. Lists and styles are looked
// up as they are met and must have been read before.
void TDocxReader::ReadDocxParProps(TParFormat& format, TXML* pPr, bool mergeList) {
    for (TXML* child : pPr->Children()) {
        const std::string value = GetDocxVal(child);
        switch (Index(child)) {
        case deContextualSpacing:
            format[paContextualSpacing] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deInd: {
            // Later writers name the sides "start" and "end"; "left" and "right" win.
            for (const char* name : {"w:start", "w:left"})
                if (HasAttr(child, name)) format[paLeftIndent] = Length(Attr(child, name), 0);
            for (const char* name : {"w:end", "w:right"})
                if (HasAttr(child, name)) format[paRightIndent] = Length(Attr(child, name), 0);
            if (HasAttr(child, "w:firstLine"))
                format[paFirstIndent] = Length(Attr(child, "w:firstLine"), 0);
            // Read after w:firstLine, so a hanging indent wins when both are given. It shares the
            // same word with the sign turned: hanging 360 is stored as -360.
            if (HasAttr(child, "w:hanging"))
                format[paFirstIndent] = -Length(Attr(child, "w:hanging"), 0);
            break;
        }
        case deJc:
            // Later writers name the sides "start" and "end".
            switch (DocxValueIndex(value)) {
            case dvBoth:
                format[paAlignment] = 3;
                break;
            case dvCenter:
                format[paAlignment] = 1;
                break;
            case dvLeft:
                format[paAlignment] = 0;
                break;
            case dvRight:
            case dvEnd:
                format[paAlignment] = 2;
                break;
            default:
                if (value == "start") format[paAlignment] = 0;
                break;
            }
            break;
        case deKeepLines:
            format[paKeepTogether] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deKeepNext:
            format[paKeepWithNext] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deNumPr: {
            // What it leaves out comes from the style: a heading style that names only its
            // level numbers in its base's list. List 0 is none, also against the style's.
            TXML* id = child->FindChild("w:numId");
            TXML* level = child->FindChild("w:ilvl");
            if (id != XmlEmptyNode()) {
                // The format holds the list's handle in the document, not the file's number. A
                // number that no list carries is treated like list 0.
                const TAutoList* list = FindListById(DocxNumber(GetDocxVal(id), 0));
                format[paList] = list ? static_cast<int32_t>(list->Handle()) : 0;
            }
            // With a list but no level, the level is 0; ReadDocxStyles puts this right for
            // paragraph styles. With a level but no list, paList stays untouched, so the list can
            // still be inherited.
            if (id != XmlEmptyNode() || level != XmlEmptyNode())
                format[paListLevel] = std::clamp(DocxNumber(GetDocxVal(level), 0), 0, 8);
            break;
        }
        case deOutlineLvl:
            format[paOutlineLevel] = std::clamp(DocxNumber(value, 0), 0, 9);
            break;
        case dePStyle:
            // An unknown style id gives -1, which is raised to 0, the first style.
            format[paStyle] = std::max(0, FindStyleById(styleIds_, value));
            break;
        case dePageBreakBefore:
            format[paPageBreakBefore] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deSpacing:
            ReadSpacing(format, child);
            break;
        case deSuppressAutoHyphens:
            format[paNoHyphenation] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deTabs:
            ReadDocxTabs(format, child);
            break;
        case deWidowControl:
            format[paWidowControl] = ReadDocxOnOff(child) ? 1 : 0;
            break;
        default:
            break;
        }
    }
    // Done after the loop, because the list, the level and the indents can come in any order. The
    // paragraph's own values win: with a left indent of 720 here and 1440 with a first line of
    // -360 in the level, the result is 720 and -360.
    if (mergeList && format[paList] != UNDEFINED_VALUE && format[paList] != 0 &&
        format[paListLevel] != UNDEFINED_VALUE)
        if (const TAutoList* list = FindListByHandle(format[paList]))
            FillUnsetParFormat(
                format,
                list->Levels[static_cast<size_t>(std::clamp(format[paListLevel], 0, 8))].ParFormat);
}

void TDocxReader::ReadDocxTabs(TParFormat& format, TXML* tabs) {
    // The table is shared reader state, so stops from an earlier call have to be cleared before
    // new ones are added.
    TTabTable& table = st_.ReaderTabs;
    table.Clear();
    for (TXML* tab : tabs->Children()) {
        if (tab->Tag != "w:tab" || !HasAttr(tab, "w:pos")) continue;
        // Stays -1 for an unknown kind, and such a tab is then skipped instead of being placed as
        // a left tab.
        int32_t alignment = -1;
        switch (DocxValueIndex(GetDocxVal(tab))) {
        case dvBar:
            alignment = 4;
            break;
        case dvCenter:
            alignment = 1;
            break;
        case dvClear:
            // A cleared tab is kept as a stop of its own kind. FillUnsetParFormat needs it to hold
            // back the inherited stop at that position, and RemoveClearedTabs takes it out
            // afterwards.
            alignment = 5;
            break;
        case dvDecimal:
            alignment = 3;
            break;
        case dvLeft:
            alignment = 0;
            break;
        case dvRight:
        case dvEnd:
            alignment = 2;
            break;
        default:
            if (GetDocxVal(tab) == "start") alignment = 0;
            break;
        }
        if (alignment < 0) continue;
        const std::string leader = Attr(tab, "w:leader");
        const int32_t leaderKind = leader == "dot" || leader == "middleDot"      ? 1
                                   : leader == "heavy" || leader == "underscore" ? 3
                                   : leader == "hyphen"                          ? 2
                                                                                 : 0;
        // The upper bound keeps a real stop from taking the value kNoTabPosition.
        const int32_t position = std::clamp(Length(Attr(tab, "w:pos"), 0), 0, kNoTabPosition - 1);
        table.AddTab(PackTabStop(position, alignment, leaderKind));
    }
    TTabManager* manager = TabManager();
    // With no usable stop the word is left undefined, so the tabs of the base still come through.
    if (table.Count() == 0 || !manager) {
        format[paTabs] = UNDEFINED_VALUE;
        return;
    }
    table.Sort();
    // The format stores only the number under which the manager keeps the table.
    format[paTabs] = manager->RegisterTable(table);
    table.Clear();
}

// Fills what the format leaves undefined from its base. Tabs are worked out first and held aside,
// since a format with tabs of its own still inherits the base's other stops.
void TDocxReader::FillUnsetParFormat(TParFormat& format, const TParFormat& base) {
    int32_t tabs = format[paTabs];
    TTabManager* manager = TabManager();
    if (tabs == UNDEFINED_VALUE) {
        tabs = base[paTabs];
    } else if (base[paTabs] != UNDEFINED_VALUE && base[paTabs] != -1 && base[paTabs] != tabs &&
               manager) {
        const TTabTable* own = manager->Table(tabs);
        const TTabTable* inherited = manager->Table(base[paTabs]);
        // An own stop wins over an inherited one at the same position. With a clearing stop at 720
        // and a tab at 1440 here, and tabs at 720 and 2880 in the base, the merged table has the
        // clearing stop at 720, then 1440 and 2880.
        if (inherited) {
            TTabTable merged;
            if (own) merged.Assign(*own);
            for (int32_t stop : inherited->Stops())
                if (!merged.HasTabAt(TabPosition(stop))) merged.AddTab(stop);
            merged.Sort();
            tabs = manager->RegisterTable(merged);
        }
    }
    for (int w = PAR_FORMAT_WORDS - 1; w >= 0; --w)
        if (format[w] == UNDEFINED_VALUE) format[w] = base[w];
    format[paTabs] = tabs;
}

// Belongs after the last merge: if the clearing stops went earlier, a base merged in later would
// bring back the tabs they remove.
void TDocxReader::RemoveClearedTabs(TParFormat& format) {
    TTabManager* manager = TabManager();
    if (format[paTabs] < 0 || !manager) return;
    const TTabTable* table = manager->Table(format[paTabs]);
    if (!table) return;
    const auto& stops = table->Stops();
    // Without a clearing stop the format keeps its table, and no copy is registered.
    if (std::none_of(stops.begin(), stops.end(),
                     [](int32_t stop) { return TabAlignment(stop) == 5; }))
        return;
    TTabTable kept;
    for (int32_t stop : stops)
        if (TabAlignment(stop) != 5) kept.AddTab(stop);
    // If all stops were clearing ones, the table registered here is empty.
    format[paTabs] = manager->RegisterTable(kept);
}

void TDocxStyleIds::Reset(size_t count) {
    // The count is the index the next Append will hand out, so it has to equal the number of
    // styles already in the list.
    count_ = static_cast<int32_t>(count);
    last_.clear();
}

void TDocxStyleIds::Append(std::string id) {
    // An index is used up even for an empty id, which is itself not stored. After Reset(2),
    // appending "A", an empty id and "A" again uses 2, 3 and 4, and Find("A") gives 4, as the last
    // of equal ids wins.
    const int32_t index = count_++;
    if (!id.empty()) last_.insert_or_assign(std::move(id), index);
}

int32_t TDocxStyleIds::Find(std::string_view id) const {
    // Gives -1 for an unknown id and for an empty one, so callers must test the result before
    // using it as an index.
    const auto it = last_.find(id);
    return it == last_.end() ? -1 : it->second;
}

int32_t TDocxReader::FindStyleById(const TDocxStyleIds& ids, std::string_view id) {
    return ids.Find(id);
}

const TAutoList* TDocxReader::FindListByHandle(int32_t handle) const {
    return TAutoList::ResolveFor(static_cast<THandle>(handle), &doc_).Own();
}

// Searches by the w:numId that ReadDocxNumbering stored, from the end, so the list added last wins
// among equal numbers. For the handle kept in paList, FindListByHandle is the right one.
TAutoList* TDocxReader::FindListById(int32_t id) const {
    for (auto it = doc_.Lists.rbegin(); it != doc_.Lists.rend(); ++it)
        if ((*it)->SourceId == id) return it->get();
    return nullptr;
}

// ---- run properties ----

// A face the system lacks is looked for without its last word, as the other readers do:
// "Times New Roman Cyr" is the Cyrillic set of Times New Roman.
int32_t TDocxReader::FontIndex(const std::string& face) const {
    TFontManager* fonts = FontManager();
    // The charset is found by the exact face name as the font table spells it. Without a font
    // manager the index is 0 for any face.
    const auto charset = fontCharsets_.find(face);
    return fonts
               ? fonts->FindOrAddFont(
                     face, charset != fontCharsets_.end() ? charset->second : DefaultCharset, true)
               : 0;
}

// The steps run from weakest to strongest: the plain name, then the theme font, then the East
// Asian hint. Each later step may overwrite the font set before it.
void TDocxReader::ReadFonts(TCharFormat& format, TXML* fonts) {
    const std::string ascii = Attr(fonts, "w:ascii");
    if (!ascii.empty()) format[cfFont] = FontIndex(ascii);
    // Only the first East Asian face met is remembered, and it stays for all later runs. It does
    // not set the font by itself; that takes the hint below.
    if (HasAttr(fonts, "w:eastAsia") && eastAsiaFont_.empty())
        eastAsiaFont_ = Attr(fonts, "w:eastAsia");
    if (HasAttr(fonts, "w:asciiTheme")) {
        const std::string theme = Attr(fonts, "w:asciiTheme");
        // For a theme name that is neither minor nor major Latin, the reference is bound to
        // eastAsiaFont_ as a sign of no match. The test below compares addresses, not names, so a
        // theme face that happens to be spelled the same still counts.
        const std::string& face = theme == "minorHAnsi" || theme == "minorAscii"   ? minorFont_
                                  : theme == "majorHAnsi" || theme == "majorAscii" ? majorFont_
                                                                                   : eastAsiaFont_;
        if (&face != &eastAsiaFont_ && !face.empty()) format[cfFont] = FontIndex(face);
    }
    if (Attr(fonts, "w:hint") == "eastAsia" && !eastAsiaFont_.empty())
        format[cfFont] = FontIndex(eastAsiaFont_);
}

// Like its paragraph counterpart, this writes only what the elements name. Simple on and off
// properties go through the table, and the rest through the switch.
void TDocxReader::ReadDocxRunProps(TCharFormat& format, TXML* rPr) {
    static constexpr std::pair<int32_t, int32_t> toggles[] = {
        {deB, cfBold},          {deCaps, cfAllCaps},  {deDstrike, cfDoubleStrike},
        {deEmboss, cfEmboss},   {deI, cfItalic},      {deImprint, cfEngrave},
        {deOutline, cfOutline}, {deShadow, cfShadow}, {deSmallCaps, cfSmallCaps},
        {deStrike, cfStrike},
    };
    for (TXML* child : rPr->Children()) {
        const int32_t element = Index(child);
        const auto toggle = std::find_if(std::begin(toggles), std::end(toggles),
                                         [&](const auto& t) { return t.first == element; });
        if (toggle != std::end(toggles)) {
            format[toggle->second] = ReadDocxOnOff(child);
            continue;
        }
        const std::string value = GetDocxVal(child);
        switch (element) {
        case deColor:
            format[cfColor] = ParseDocxColor(value);
            break;
        case deHighlight:
            format[cfHighlight] = DocxHighlightColor(value);
            break;
        case deKern:
        case deKerning:
            format[cfKerning] = std::clamp(DocxMeasure(value, 0, 2), 0, 3276);
            break;
        case deLang: {
            const uint32_t id = LangTagToId(value);
            // The value 1024 is what w:noProof stores below, so a language tag may not produce it.
            // Ids up to that and those beyond 16 bits leave the language unchanged.
            if (id > 1024 && id <= 0xFFFF) format[cfLanguage] = static_cast<int32_t>(id);
            break;
        }
        case deNoProof:
            // not a style's: proofing is switched off for text, not for what a style covers
            if (!inStyle_ && ReadDocxOnOff(child) == 1) format[cfLanguage] = 1024;
            break;
        case dePosition:
            // The file gives half-points and the format takes whole points. The division drops the
            // half: 7 becomes 3, and -7 becomes -3.
            format[cfPosition] = std::clamp(DocxMeasure(value, 0, 2), -3276, 3276) / 2;
            break;
        case deRFonts:
            ReadFonts(format, child);
            break;
        case deRStyle:
            // An unknown style gives -1, which EmitRunFormat takes as no character style.
            format[cfCharStyle] = FindStyleById(charStyleIds_, value);
            break;
        case deShd:
            // Shading has no word of its own: it is passed the highlight's word to write to.
            ReadDocxShading(child, format[cfHighlight]);
            break;
        case deSpacing:
            format[cfSpacing] = Length(value, 0);
            break;
        case deSz: {
            const int32_t size = DocxMeasure(value, 0, 2);
            // A size outside 1 to 1000 points is ignored, not brought into range, so the inherited
            // size still applies.
            if (size >= 2 && size <= 2000) format[cfSize] = size;
            break;
        }
        case deU: {
            const int32_t kind = DocxUnderlineKind(value);
            // A negative kind means the name is unknown, and the underline stays as it was. The
            // colour is read either way, since it can apply to an underline set elsewhere.
            if (kind >= 0) format[cfUnderline] = kind;
            if (HasAttr(child, "w:color"))
                format[cfUnderlineColor] = ParseDocxColor(Attr(child, "w:color"));
            break;
        }
        case deVertAlign:
            format[cfVertPos] = value == "subscript" ? 2 : value == "superscript" ? 1 : 0;
            break;
        case deW: {
            const int32_t scale = DocxPercent(value, 100);
            if (scale >= 1 && scale <= 600) format[cfScale] = scale;
            break;
        }
        default:
            if (child->Tag == "vlm:hilite")
                format[cfHighlight] =
                    DocxNumber(DocxText(child->Text), static_cast<int32_t>(0xFF000000u));
            break;
        }
    }
}

// ---- the run's format in the paragraph ----

bool TDocxReader::InsideTocField() const {
    // Looks through all open fields, not just the innermost, so a hyperlink field nested in a
    // table of contents counts as inside it. Levels without a field object yet are passed over.
    return std::any_of(fields_.begin(), fields_.end(),
                       [](const TFieldLevel& f) { return f.Field && f.Field->Type == ftTOC; });
}

// Settles each word of the run's format in three steps: the run's own value, then its character
// style's, then the paragraph's base. A record is written only where the result differs from the
// last one written. The run is changed in place and holds the settled values afterwards.
void TDocxReader::EmitRunFormat() {
    TCharFormat& run = cs_.Run;
    const TStyle* charStyle =
        run[cfCharStyle] >= 0 && run[cfCharStyle] != UNDEFINED_VALUE && st_.ReaderStyles.Count() > 0
            ? st_.ReaderStyles.Get(run[cfCharStyle])
            : nullptr;
    // In a table of contents, the Hyperlink style's colour and underline are left out, so the
    // entries take those from the base. Its other properties still apply.
    const bool hyperlinkInToc = charStyle && charStyle->Name == "Hyperlink" && InsideTocField();
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w) {
        // The style's own cfCharStyle word is never copied, so the run keeps the index that was
        // used to find the style.
        if (run[w] == UNDEFINED_VALUE && w != cfCharStyle && charStyle &&
            charStyle->CharFormat[w] != UNDEFINED_VALUE) {
            const int32_t own = charStyle->CharFormat[w];
            // These two ranges hold the on and off properties, which are reduced to 0 or 1 when
            // taken from the style; other words are copied as they are.
            const bool toggle =
                (w >= cfBold && w <= cfDoubleStrike) || (w >= cfSmallCaps && w <= cfEngrave);
            if (toggle)
                run[w] = own != 0 ? 1 : 0;
            else if (!((w == cfUnderline || w == cfColor) && hyperlinkInToc))
                run[w] = own;
        }
        if (run[w] == UNDEFINED_VALUE) run[w] = cs_.Base[w];
        // Emitted carries over from run to run. If one run settles at size 28 and the next does
        // too, only the first writes a size record. It has to be updated together with each
        // record, or later changes would be missed or repeated.
        if (run[w] != cs_.Emitted[w]) {
            AppendRecord(static_cast<uint8_t>(w), run[w]);
            cs_.Emitted[w] = run[w];
        }
    }
}

} // namespace vel
