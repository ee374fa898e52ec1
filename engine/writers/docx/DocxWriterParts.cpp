// The DOCX writer's parts beside the body: styles with the ids used everywhere, numbering,
// settings, headers and footers, and the notes parts with their separator notes.

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/docx/DocxWriterImpl.h"
#include "platform/text/CodePage.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <unordered_set>

namespace vel {

namespace {

// Common start of the content types that this file registers; each caller copies it into a
// std::string and appends the ending, such as "styles+xml".
constexpr std::string_view WordTypes =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Tells the on/off words by two ranges of word numbers, so it depends on the order of the cf
// constants: a word inserted between the ends of a range becomes a toggle in all the style code
// below.
bool IsToggle(int w) {
    return (w >= cfBold && w <= cfDoubleStrike) || (w >= cfSmallCaps && w <= cfEngrave);
}

// The reader's merge of a base's paragraph words: unset words take the base's, and tab
// stops add the base's at positions the own table leaves free.
void FillUnsetParFormat(TParFormat& format, const TParFormat& base) {
    // Tabs are worked out before the general loop because two tables may have to be combined,
    // where any other word is simply taken over. A table of -1 on the base's side adds nothing.
    int32_t tabs = format[paTabs];
    TTabManager* manager = TabManager();
    if (!IsSet(tabs)) {
        tabs = base[paTabs];
    } else if (IsSet(base[paTabs]) && base[paTabs] != -1 && base[paTabs] != tabs && manager) {
        const TTabTable* own = manager->Table(tabs);
        if (const TTabTable* inherited = manager->Table(base[paTabs])) {
            TTabTable merged;
            if (own) merged.Assign(*own);
            // The own stops are in the table first, so they win: with own stops at 720 and the
            // base's at 720 and 1440, the result keeps the own 720 and gains only 1440.
            for (int32_t stop : inherited->Stops())
                if (!merged.HasTabAt(TabPosition(stop))) merged.AddTab(stop);
            merged.Sort();
            tabs = manager->RegisterTable(merged);
        }
    }
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (!IsSet(format[w])) format[w] = base[w];
    // The loop leaves a table that was already set as it was, so the merged one has to be stored
    // after it.
    format[paTabs] = tabs;
}

// The set the font table gives a face. One the runs use in several sets (Greek letters in
// "Times New Roman" beside Latin ones) is given none, as the reader gives each run of a
// single-byte page the set its characters need: the default comes back for the Latin runs.
// The characters cannot tell the double-byte sets apart (the same ideographs are Japanese or
// Chinese), so a face used in one of them beside single-byte sets ("SimSun" with quotes of
// the default set) is given that one: its single-byte runs still come back in their own.
int32_t TableCharset(const std::set<int32_t>& charsets) {
    // An empty set passes this test, counts no double-byte set below and ends as the default.
    if (charsets.size() == 1) return *charsets.begin();
    int32_t doubleByte = DefaultCharset, count = 0;
    for (int32_t charset : charsets)
        if (IsDoubleByteCodePage(CharsetToCodePage(charset))) {
            doubleByte = charset;
            ++count;
        }
    // Exactly one double-byte set wins over whatever single-byte sets stand beside it. None, as
    // with Greek and Latin, or two, as with Japanese and Chinese, give the default.
    return count == 1 ? doubleByte : DefaultCharset;
}

} // namespace

// ---- style ids ----

const std::string& TDocxWriter::StyleId(int32_t index) const {
    // The method returns a reference, so an index out of range, such as -1 for no style, needs an
    // empty string that outlives the call.
    static const std::string none;
    return index >= 0 && index < static_cast<int32_t>(styleIds_.size())
               ? styleIds_[static_cast<size_t>(index)]
               : none;
}

const TStyle* TDocxWriter::StyleAt(int32_t index) const {
    // Indexes run on from the document's styles into tempStyles_: with 12 styles in the document,
    // index 12 is tempStyles_[0]. This holds only once PrepareStyleIds has set stylesBefore_. An
    // index past the last temporary style gives null.
    if (index >= stylesBefore_) {
        const size_t temporary = static_cast<size_t>(index - stylesBefore_);
        return temporary < tempStyles_.size() ? tempStyles_[temporary].get() : nullptr;
    }
    return doc_.Styles->Get(index);
}

// Has to run before anything asks for a style id or a resolved format. It fixes stylesBefore_,
// appends the temporary styles, gives ids to both kinds, notes which style belongs to which list
// level, and then resolves the formats.
void TDocxWriter::PrepareStyleIds() {
    TStyleList& styles = *doc_.Styles;
    stylesBefore_ = styles.Count();
    // The note references' character styles exist only in the file.
    auto addReferenceStyle = [&](const char* name, int32_t builtIn, const TCharFormat& format) {
        // The style is given the document's list but is not added to it; tempStyles_ owns it, so
        // the document's style count stays as it was.
        auto style = std::make_unique<TStyle>(&styles);
        style->Name = name;
        style->BuiltInId = builtIn;
        style->CharFormat = format;
        style->BaseStyle = -1;
        // Taken before the push, while the size of tempStyles_ is still the new style's own
        // position.
        const int32_t index = stylesBefore_ + static_cast<int32_t>(tempStyles_.size());
        style->NextStyle = index;
        tempStyles_.push_back(std::move(style));
        return index;
    };
    if (ctx_.HasFootnotes)
        footnoteRefStyle_ =
            addReferenceStyle("Footnote Reference", 38, doc_.NoteReferenceFormats[0]);
    if (ctx_.HasEndnotes)
        endnoteRefStyle_ = addReferenceStyle("Endnote Reference", 42, doc_.NoteReferenceFormats[1]);
    const int32_t count = stylesBefore_ + static_cast<int32_t>(tempStyles_.size());
    styleIds_.assign(static_cast<size_t>(count), std::string());
    int32_t counter = 0;
    // Ids are ASCII letters and digits: folded to lower case, they compare as the file's
    // readers compare them, without case.
    std::unordered_set<std::string> given;
    auto folded = [](std::string id) {
        for (char& c : id)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return id;
    };
    // Runs from the last style to the first, so on a clash the later style keeps the plain id, and
    // the temporary styles choose before the document's own. With "Heading 1" at index 1 and
    // "Heading-1" at index 5, index 5 gets "Heading1" and index 1 gets "Style0".
    for (int32_t i = count - 1; i >= 0; --i) {
        std::string id;
        // Everything but ASCII letters and digits is dropped, so a name written wholly in Cyrillic
        // leaves an empty id and gets a numbered one. The cast is needed because isalnum is
        // undefined for negative char values.
        for (char c : StyleAt(i)->Name)
            if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<uint8_t>(c) < 0x80)
                id += c;
        auto taken = [&](const std::string& candidate) { return given.count(folded(candidate)); };
        if (id.empty() || taken(id)) {
            // A generated id can be taken as well, for example by a style named "Style 0", so the
            // counter goes on until a free one turns up.
            do
                id = "Style" + std::to_string(counter++);
            while (taken(id));
        }
        // Only the set used for comparing holds the folded form; the id stored for the file keeps
        // its capitals.
        given.insert(folded(id));
        styleIds_[static_cast<size_t>(i)] = id;
    }
    // the first style in list order that carries a list level is the level's linked style
    for (int32_t i = stylesBefore_ - 1; i >= 0; --i) {
        // Going backwards and overwriting leaves the lowest index in the map for each list and
        // level. The level is clamped to 0 to 8, and WriteListLevel looks the style up by the same
        // list handle and level.
        const TStyle& style = *styles.Get(i);
        if (!style.HasList() || !IsSet(style.ParFormat[paListLevel])) continue;
        linkedStyles_[{style.ParFormat[paList], std::clamp(style.ParFormat[paListLevel], 0, 8)}] =
            i;
    }
    // Comes after the ids because the resolved tables take their size from styleIds_.
    ResolveStyleFormats();
}

// Works in two passes: the first fills each style from its base only, the second fills what the
// whole chain left unset from the document defaults. The results serve as the base formats that
// WriteStyle compares against.
void TDocxWriter::ResolveStyleFormats() {
    defaultRunFormat_ = DefaultCharFormat;
    if (IsSet(doc_.DocDefaultCharFormat[cfFont]))
        defaultRunFormat_[cfFont] = doc_.DocDefaultCharFormat[cfFont];
    defaultRunFormat_[cfSize] = 20;
    defaultRunFormat_[cfCharStyle] = UNDEFINED_VALUE;
    // The language at the very start of the text stands for the document's. An empty document or a
    // value of zero or below leaves the word unset.
    defaultRunFormat_[cfLanguage] = doc_.ParagraphCount() > 0 ? doc_.GetLanguageAt(0, 0) : 0;
    if (defaultRunFormat_[cfLanguage] <= 0) defaultRunFormat_[cfLanguage] = UNDEFINED_VALUE;
    const int32_t count = static_cast<int32_t>(styleIds_.size());
    // At least one entry is made, so index 0 can be read even without styles. The entries of the
    // temporary note reference styles keep these defaults, as the loops below cover only the
    // document's styles.
    resolvedChar_.assign(static_cast<size_t>(std::max(count, 1)), defaultRunFormat_);
    // what the document's defaults (w:pPrDefault) give a paragraph its styles leave alone
    TParFormat defaultPar = DefaultParFormat;
    defaultPar[paWidowControl] = doc_.Settings.DefaultWidowControl ? 1 : 0;
    resolvedPar_.assign(static_cast<size_t>(std::max(count, 1)), defaultPar);
    // What each style takes from its chain, filled from its base's, resolved before it.
    std::vector<int32_t> order, bases;
    doc_.Styles->GetBaseOrder(order, bases);
    std::vector<TCharFormat> chainChar(bases.size());
    std::vector<TParFormat> chainPar(bases.size());
    for (int32_t i : order) {
        const TStyle& style = *doc_.Styles->Get(i);
        // References into the two chain tables stay valid through the loop because both vectors
        // got their full size beforehand.
        TCharFormat& c = chainChar[static_cast<size_t>(i)];
        TParFormat& p = chainPar[static_cast<size_t>(i)];
        c = style.CharFormat;
        p = style.ParFormat;
        // A negative base ends the chain, and the style then keeps only its own words.
        if (const int32_t base = bases[static_cast<size_t>(i)]; base >= 0) {
            const TCharFormat& inherited = chainChar[static_cast<size_t>(base)];
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (!IsSet(c[w])) c[w] = inherited[w];
            FillUnsetParFormat(p, chainPar[static_cast<size_t>(base)]);
        }
    }
    for (int32_t i = 0; i < stylesBefore_; ++i) {
        TCharFormat c = chainChar[static_cast<size_t>(i)];
        TParFormat p = chainPar[static_cast<size_t>(i)];
        // The default goes in first and the toggle is evened out afterwards, so any nonzero value,
        // own, inherited or default, ends as 1. WriteStyle relies on this when it compares the
        // base's toggles with 1.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
            if (!IsSet(c[w])) c[w] = defaultRunFormat_[w];
            // a style's toggle reads as on
            if (IsToggle(w) && IsSet(c[w]) && c[w] != 0) c[w] = 1;
        }
        FillUnsetParFormat(p, defaultPar);
        // Set after the filling, so that the entry names its own style whatever the chain passed
        // down.
        p[paStyle] = i;
        resolvedChar_[static_cast<size_t>(i)] = c;
        resolvedPar_[static_cast<size_t>(i)] = p;
    }
}

// ---- styles ----

void TDocxWriter::WriteStyles() {
    // The flag covers the whole part and is cleared at the end, because the same property writers
    // also serve the paragraphs and runs of the text.
    stylesMode_ = true;
    AddOverride("/word/styles.xml", std::string(WordTypes) + "styles+xml");
    // The relationship's target is relative to the folder of the document part, while the override
    // above names the part from the package root.
    AddRelationship(document_, "styles", "styles.xml", false);
    TXML* root = AddPart("word/styles.xml", "w:styles", false);
    Attr(root, "xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    Attr(root, "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    TXML* defaults = root->AddChild("w:docDefaults");
    // What every reader takes as the default already is left out: an explicit "no
    // underline" or "not bold" among the defaults only gives other programs a format to
    // put over a run's own.
    TCharFormat runDefaults = defaultRunFormat_;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        // Zero counts as nothing for toggles, underline, positions, spacing and kerning, the
        // automatic colour for the three colour words, and 100 for the scale. Other words, such as
        // font and size, stay. Only the copy changes: defaultRunFormat_ keeps its full values.
        const int32_t value = runDefaults[w];
        const bool none = (IsToggle(w) || w == cfUnderline || w == cfVertPos || w == cfSpacing ||
                           w == cfPosition || w == cfKerning)
                              ? value == 0
                          : w == cfUnderlineColor || w == cfColor || w == cfHighlight
                              ? value == AUTOMATIC_COLOR
                          : w == cfScale ? value == 100
                                         : false;
        if (none) runDefaults[w] = UNDEFINED_VALUE;
    }
    WriteRunProps(runDefaults, defaults->AddChild("w:rPrDefault"));
    TParFormat par = DefaultParFormat;
    // These words tie a paragraph to a certain style, table, list or tab table, which defaults for
    // all paragraphs cannot do.
    par[paStyle] = par[paInTable] = par[paList] = par[paListLevel] = par[paTabs] = UNDEFINED_VALUE;
    // Must be the same value that ResolveStyleFormats puts in its default paragraph, or the
    // resolved formats would differ from what the file's defaults say.
    par[paWidowControl] = doc_.Settings.DefaultWidowControl ? 1 : 0;
    TXML* pPrDefault = defaults->AddChild("w:pPrDefault");
    WriteParagraphProps(par, pPrDefault, -1);
    if (doc_.Settings.DefaultLanguage != 0)
        AddComment(defaults, "vlm:defLang", std::to_string(doc_.Settings.DefaultLanguage));
    // styleIds_ also counts the note reference styles, so they are written after the document's
    // own.
    for (int32_t i = 0; i < static_cast<int32_t>(styleIds_.size()); ++i)
        WriteStyle(i, root);
    stylesMode_ = false;
}

// Writes only what the style itself sets and leaves the rest to w:basedOn. The children go in as
// name, basedOn, next, paragraph and then run properties, which is the schema's order.
void TDocxWriter::WriteStyle(int32_t index, TXML* root) {
    const TStyle& style = *StyleAt(index);
    // All styles of the document are written as paragraph styles; only the temporary ones behind
    // them are character styles.
    const bool character = index >= stylesBefore_;
    TXML* node = root->AddChild("w:style");
    Attr(node, "w:type", character ? "character" : "paragraph");
    if (index == 0) Attr(node, "w:default", "1");
    Attr(node, "w:styleId", StyleId(index));
    std::string name = style.Name;
    const int32_t id = style.BuiltInId;
    // The format spells built-in style names in lower case, so "Footnote Reference", built-in 38,
    // is written as "footnote reference". Names with an id outside the two ranges, 28 included,
    // keep their spelling.
    if ((id >= 1 && id <= 27) || (id >= 29 && id <= 46))
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    node->AddChild("w:name")->AddAttributeW("w:val", ModelText(name));
    TCharFormat ownChar = style.CharFormat;
    TParFormat ownPar = style.ParFormat;
    // A base counts only if it is another style of the document, so a style that names itself is
    // written without one.
    const bool hasBase = !character && style.BaseStyle >= 0 && style.BaseStyle < stylesBefore_ &&
                         style.BaseStyle != index;
    if (hasBase) {
        Attr(node->AddChild("w:basedOn"), "w:val", StyleId(style.BaseStyle));
        const TCharFormat& base = resolvedChar_[static_cast<size_t>(style.BaseStyle)];
        // A toggle that is on both here and in the base is left to inheritance. An own 0 stays,
        // since it has to switch off what the base turns on.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (IsToggle(w) && ownChar[w] == 1 && base[w] == 1) ownChar[w] = UNDEFINED_VALUE;
        // A list value of 0 means no list and is worth writing only where it cancels a list from
        // the base. If the base resolves to 0 too, or there is no base, it is dropped.
        if (ownPar[paList] == 0 && resolvedPar_[static_cast<size_t>(style.BaseStyle)][paList] == 0)
            ownPar[paList] = UNDEFINED_VALUE;
    } else if (ownPar[paList] == 0) {
        ownPar[paList] = UNDEFINED_VALUE;
    }
    // Checked after the list word has its final value, because a level without a list has nothing
    // to refer to.
    if (!IsSet(ownPar[paList])) ownPar[paListLevel] = UNDEFINED_VALUE;
    // The temporary styles name themselves as the next style; their indexes fail this test, so
    // they get no w:next.
    if (style.NextStyle >= 0 && style.NextStyle < stylesBefore_)
        Attr(node->AddChild("w:next"), "w:val", StyleId(style.NextStyle));
    ownPar[paStyle] = UNDEFINED_VALUE;
    ownPar[paInTable] = UNDEFINED_VALUE;
    if (!character) WriteParagraphProps(ownPar, node, index);
    ownChar[cfCharStyle] = UNDEFINED_VALUE;
    WriteRunProps(ownChar, node);
    if (style.HotKey != 0) AddComment(node, "vlm:hotKey", std::to_string(style.HotKey));
}

// ---- numbering ----

void TDocxWriter::WriteNumbering() {
    // Without lists in use no part, content type or relationship is made.
    const auto& lists = ctx_.UsedLists();
    if (lists.empty()) return;
    AddOverride("/word/numbering.xml", std::string(WordTypes) + "numbering+xml");
    AddRelationship(document_, "numbering", "numbering.xml", false);
    TXML* root = AddPart("word/numbering.xml", "w:numbering", false);
    AddMainNamespaces(root);
    // Pictures add their relationships to owner_. The bullets' pictures are referred to from the
    // numbering part, so it has to be the owner here, and the previous one is put back at the end.
    TXML* savedOwner = std::exchange(owner_, root);
    // Lists go in the order of their save numbers, which is the order a reader makes them in.
    int32_t bullet = 0;
    // The schema wants all picture bullets first, then all abstract lists, then all w:num
    // elements, hence three passes. This one also fills pictureBullets_, which WriteListLevel
    // reads in the second.
    for (auto it = lists.begin(); it != lists.end(); ++it)
        for (int32_t l = 0; l < (*it)->UsedLevelCount(); ++l) {
            TDocObject* picture = (*it)->Levels[static_cast<size_t>(l)].PictureBullet;
            // The key is list and level, so each level with a picture gets a bullet id of its own,
            // counted from 0.
            if (!picture || pictureBullets_.count({*it, l})) continue;
            TXML* holder = root->AddChild("w:numPicBullet");
            AttrInt(holder, "w:numPicBulletId", bullet);
            pictureBullets_[{*it, l}] = bullet++;
            WriteVmlPicture(*picture, holder);
        }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        const TAutoList& list = **it;
        TXML* abstract = root->AddChild("w:abstractNum");
        AttrInt(abstract, "w:abstractNumId", ctx_.ListSaveNumber(list.Handle()));
        Attr(abstract->AddChild("w:multiLevelType"), "w:val",
             list.IsSingleLevel() ? "singleLevel" : "multilevel");
        for (int32_t l = 0; l < list.UsedLevelCount(); ++l)
            WriteListLevel(list, l, abstract);
    }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Each list has one abstract definition and one instance, and both carry its save number.
        const int32_t number = ctx_.ListSaveNumber((*it)->Handle());
        TXML* num = root->AddChild("w:num");
        AttrInt(num, "w:numId", number);
        SetValInt(num->AddChild("w:abstractNumId"), number);
    }
    owner_ = savedOwner;
}

// The index must be below the list's UsedLevelCount, as it is used on Levels directly. Linked
// styles and picture bullets have to be collected before this runs, since both are only looked up
// here.
void TDocxWriter::WriteListLevel(const TAutoList& list, int32_t index, TXML* abstract) {
    const TListLevel& level = list.Levels[static_cast<size_t>(index)];
    TXML* lvl = abstract->AddChild("w:lvl");
    AttrInt(lvl, "w:ilvl", index);
    SetValInt(lvl->AddChild("w:start"), level.StartNumber);
    static constexpr std::pair<int32_t, std::string_view> formats[] = {
        {0, "decimal"},      {1, "upperRoman"}, {2, "lowerRoman"},   {3, "upperLetter"},
        {4, "lowerLetter"},  {5, "ordinal"},    {6, "cardinalText"}, {7, "ordinalText"},
        {22, "decimalZero"}, {23, "bullet"},    {255, "none"},
    };
    // A code that is not in the table writes no w:numFmt, which readers take as decimal.
    for (const auto& [code, name] : formats)
        if (code == level.NumberFormat) Attr(lvl->AddChild("w:numFmt"), "w:val", name);
    // Zero means that the level never restarts. Without the element it starts again after any
    // higher level.
    if (level.NoRestart) Attr(lvl->AddChild("w:lvlRestart"), "w:val", "0");
    const auto linked = linkedStyles_.find({static_cast<int32_t>(list.Handle()), index});
    if (linked != linkedStyles_.end())
        Attr(lvl->AddChild("w:pStyle"), "w:val", StyleId(linked->second));
    if (level.Legal) lvl->AddChild("w:isLgl");
    static constexpr std::string_view follows[] = {"tab", "space", "nothing"};
    // Values above 2 count as "nothing".
    Attr(lvl->AddChild("w:suff"), "w:val", follows[std::min<uint8_t>(level.Follow, 2)]);
    std::u16string text;
    for (char16_t c : level.LevelText) {
        // Units 0 to 8 stand for the numbers of levels 1 to 9, and the file writes them as %1 to
        // %9: the units 0, '.', 1 become "%1.%2". All others are copied as text.
        if (c <= 8) {
            text += u'%';
            text += static_cast<char16_t>(u'1' + c);
        } else {
            text += c;
        }
    }
    lvl->AddChild("w:lvlText")->AddAttributeW("w:val", text);
    const auto bullet = pictureBullets_.find({&list, index});
    if (bullet != pictureBullets_.end())
        SetValInt(lvl->AddChild("w:lvlPicBulletId"), bullet->second);
    static constexpr std::string_view alignments[] = {"left", "center", "right"};
    // Only the low byte holds the alignment here; anything above 2 in it becomes "right".
    Attr(lvl->AddChild("w:lvlJc"), "w:val", alignments[std::clamp(level.Alignment & 0xFF, 0, 2)]);
    TParFormat par = level.ParFormat;
    par[paStyle] = par[paInTable] = par[paList] = par[paListLevel] = UNDEFINED_VALUE;
    // The mode is switched on for the paragraph properties alone and then put back, so the run
    // properties below are written in the caller's mode.
    const bool savedMode = std::exchange(stylesMode_, true);
    WriteParagraphProps(par, lvl, -2);
    stylesMode_ = savedMode;
    TCharFormat chars = level.CharFormat;
    chars[cfCharStyle] = UNDEFINED_VALUE;
    WriteRunProps(chars, lvl);
}

// ---- settings ----

void TDocxWriter::WriteSettings() {
    AddOverride("/word/settings.xml", std::string(WordTypes) + "settings+xml");
    AddRelationship(document_, "settings", "settings.xml", false);
    TXML* root = AddPart("word/settings.xml", "w:settings", false);
    static constexpr std::pair<std::string_view, std::string_view> namespaces[] = {
        {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
        {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
        {"xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
        {"xmlns:v", "urn:schemas-microsoft-com:vml"},
        {"xmlns:w10", "urn:schemas-microsoft-com:office:word"},
        {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
        {"xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main"},
    };
    for (const auto& [name, uri] : namespaces)
        Attr(root, name, uri);
    int32_t zoom = doc_.Zoom, mode = doc_.ZoomMode;
    // During a temporary view the document's lasting zoom and mode are kept in SavedZoom, and
    // those go into the file.
    if (doc_.TempViewMode) {
        zoom = doc_.SavedZoom[0];
        mode = doc_.SavedZoom[1];
    }
    static constexpr std::string_view modes[] = {"none", "bestFit", "textFit", "fullPage",
                                                 "fullPage"};
    TXML* zoomNode = root->AddChild("w:zoom");
    Attr(zoomNode, "w:val", modes[std::clamp(mode, 0, 4)]);
    // The percentage is held to 10 to 500, so a zoom of 8 is written as 10.
    AttrInt(zoomNode, "w:percent", std::clamp(zoom, 10, 500));
    if (doc_.Settings.PageColor != AUTOMATIC_COLOR) root->AddChild("w:displayBackgroundShape");
    // Mirrored margins and different odd and even pages are settings of the whole file in this
    // format but of each section in the model, so the first section decides. The document must
    // have at least one section.
    const TPageSetup& first = doc_.Sections.front()->PageSetup;
    if (first.MirrorMargins()) root->AddChild("w:mirrorMargins");
    SetValInt(root->AddChild("w:defaultTabStop"), doc_.DefaultTab);
    if (doc_.Hyphenation.Automatic) root->AddChild("w:autoHyphenation");
    if (doc_.Hyphenation.ConsecutiveLimit > 0)
        SetValInt(root->AddChild("w:consecutiveHyphenLimit"), doc_.Hyphenation.ConsecutiveLimit);
    SetValInt(root->AddChild("w:hyphenationZone"), doc_.Hyphenation.Zone);
    // The element states the opposite of the model's flag, so it appears when words in capitals
    // are not to be hyphenated.
    if (!doc_.Hyphenation.Capitals) root->AddChild("w:doNotHyphenateCaps");
    if (first.DifferentOddEven()) root->AddChild("w:evenAndOddHeaders");
    for (int kind = 1; kind <= 2; ++kind) {
        if (!(kind == 1 ? ctx_.HasFootnotes : ctx_.HasEndnotes)) continue;
        TXML* props = root->AddChild(kind == 1 ? "w:footnotePr" : "w:endnotePr");
        // Ids 0 and 1 are the separator notes that EnsureNotesPart writes, and the two places have
        // to agree.
        for (const char* id : {"0", "1"})
            Attr(props->AddChild(kind == 1 ? "w:footnote" : "w:endnote"), "w:id", id);
    }
}

// ---- fonts ----

// Runs name their fonts by face alone: the table gives the character set of each face that
// has another than the default, so that "Times New Roman Cyr" opens as the Cyrillic font.
void TDocxWriter::WriteFontTable() {
    // The entries are gathered before the part is made, so that no empty font table enters the
    // package. As fontCharsets_ collects the faces of the runs, this belongs after the parts that
    // contain runs.
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& [face, charsets] : fontCharsets_)
        if (const int32_t charset = TableCharset(charsets); charset != DefaultCharset)
            entries.emplace_back(face, charset);
    if (entries.empty()) return;
    AddOverride("/word/fontTable.xml", std::string(WordTypes) + "fontTable+xml");
    AddRelationship(document_, "fontTable", "fontTable.xml", false);
    TXML* root = AddPart("word/fontTable.xml", "w:fonts", false);
    Attr(root, "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    for (const auto& [face, charset] : entries) {
        TXML* font = root->AddChild("w:font");
        font->AddAttributeW("w:name", ModelText(face));
        char hex[8];
        // The mask limits the number to two digits, which fit the buffer: character set 204 gives
        // "CC".
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(charset & 0xFF));
        Attr(font->AddChild("w:charset"), "w:val", hex);
    }
}

// ---- headers and footers ----

void TDocxWriter::WriteHeaderFooter(int32_t slot, const TSection& section, TXML* sectPr) {
    TField* story = section.HeaderFooter[static_cast<size_t>(slot)];
    const TDocRange& range = ctx_.Options.Range;
    // Nothing is written if the slot is empty, if the document has a source document, or if the
    // section ends outside the range being saved.
    if (!story || doc_.File.SourceDocument || !section.EndsInRange(range)) return;
    // An empty header may be left out only when the saved range starts inside or after this
    // section. Otherwise a section comes before it, and leaving out the reference would make this
    // one take over that section's header.
    if (ctx_.IsFieldInEmptyParagraph(*story) && range.Start.Par >= section.FirstParagraph) return;
    TDocRange storyRange{};
    if (!doc_.GetFieldRange(story, storyRange)) return;
    // Indexed by slot, so its order must follow the numbering of the hf constants; "default"
    // serves the odd pages.
    static constexpr std::string_view types[] = {"even",    "default", "even",
                                                 "default", "first",   "first"};
    const bool header = slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
    const std::string name = header ? "header" + std::to_string(nextHeader_++) + ".xml"
                                    : "footer" + std::to_string(nextFooter_++) + ".xml";
    TXML* root = AddPart("word/" + name, header ? "w:hdr" : "w:ftr", true);
    AddMainNamespaces(root);
    AddOverride("/word/" + name, std::string(WordTypes) + (header ? "header+xml" : "footer+xml"));
    TXML* reference = sectPr->AddChild(header ? "w:headerReference" : "w:footerReference");
    Attr(reference, "w:type", types[slot]);
    // The reference stands in section properties, which belong to the document part, so the
    // relationship is the document's and not the header's.
    Attr(reference, "r:id", AddRelationship(document_, header ? "header" : "footer", name, false));
    WriteStoryRange(storyRange, root, root);
    // A header or footer must contain at least one block, so a story that wrote nothing gets an
    // empty paragraph.
    if (root->Count() == 0) root->AddChild("w:p");
}

// ---- notes parts ----

TXML* TDocxWriter::EnsureNotesPart(int32_t kind) {
    // A reference to the stored pointer: assigning it below keeps the part, and later calls return
    // it at once. The kind is 1 for footnotes and 2 for endnotes.
    TXML*& part = notesParts_[kind - 1];
    if (part) return part;
    const bool footnotes = kind == 1;
    const std::string name = footnotes ? "footnotes.xml" : "endnotes.xml";
    part = AddPart("word/" + name, footnotes ? "w:footnotes" : "w:endnotes", true);
    AddMainNamespaces(part);
    AddOverride("/word/" + name,
                std::string(WordTypes) + (footnotes ? "footnotes+xml" : "endnotes+xml"));
    AddRelationship(document_, footnotes ? "footnotes" : "endnotes", name, false);
    // Bit 1 shows the footnote separators and bit 2 those of the endnotes. When off, the two notes
    // are still written but their paragraphs stay empty, since the settings refer to them by id.
    const bool shown = (doc_.NoteSeparators & (footnotes ? 1 : 2)) != 0;
    for (int id = 0; id < 2; ++id) {
        TXML* note = part->AddChild(footnotes ? "w:footnote" : "w:endnote");
        Attr(note, "w:type", id == 0 ? "separator" : "continuationSeparator");
        AttrInt(note, "w:id", id);
        TXML* p = note->AddChild("w:p");
        TXML* spacing = p->AddChild("w:pPr")->AddChild("w:spacing");
        Attr(spacing, "w:after", "0");
        // With the rule "auto", 240 is single line spacing.
        Attr(spacing, "w:line", "240");
        Attr(spacing, "w:lineRule", "auto");
        if (shown)
            p->AddChild("w:r")->AddChild(id == 0 ? "w:separator" : "w:continuationSeparator");
    }
    // The separators hold ids 0 and 1, so the document's own notes count from 2.
    nextNoteId_[kind - 1] = 2;
    return part;
}

} // namespace vel
