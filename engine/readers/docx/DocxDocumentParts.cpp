// The DOCX reader's document-wide parts, read before the body: settings and theme, core
// and extended properties, numbering and styles.

#include "core/DateTime.h"
#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "platform/text/SymbolFontChars.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

// Parts are looked up by content type, not by file name. The callers append the last piece, so
// "styles+xml" gives the full type of the style part.
constexpr std::string_view WordPrefix =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Takes the number from the child's text, not from a w:val attribute. FindChild is used without a
// null test throughout: a missing child is the shared XmlEmptyNode(), and its empty text leads to
// the default.
int32_t ChildNumber(TXML* node, std::string_view tag, int32_t defaultValue) {
    return DocxNumber(DocxText(node->FindChild(tag)->Text), defaultValue);
}

} // namespace

// ---- settings and theme ----

void TDocxReader::ReadDocxNoteProps(TNoteSettings& props, TXML* node) {
    // The caller fills props with the first section's values beforehand, so an element the file
    // leaves out keeps what is there.
    for (TXML* child : node->Children()) {
        const std::string value = GetDocxVal(child);
        switch (Index(child)) {
        case deNumFmt:
            // A format that is not listed, "decimal" among them, falls to 0.
            props.NumberFormat = value == "chicago"       ? 9
                                 : value == "lowerLetter" ? 4
                                 : value == "lowerRoman"  ? 2
                                 : value == "upperLetter" ? 3
                                 : value == "upperRoman"  ? 1
                                                          : 0;
            break;
        case deNumRestart:
            props.Restart = value == "eachPage" ? 2 : value == "eachSect" ? 1 : 0;
            break;
        case deNumStart:
            props.StartNumber = DocxNumber(value, 1);
            break;
        case dePos:
            // Unlike the number format and the restart, an unknown position changes nothing: the
            // value already in props stays.
            if (value == "beneathText") props.Position = 2;
            if (value == "docEnd") props.Position = 3;
            if (value == "pageBottom") props.Position = 1;
            if (value == "sectEnd") props.Position = 0;
            break;
        default:
            break;
        }
    }
}

// Fills fontCharsets_, which FontIndex consults when it looks up a face. It therefore has to run
// before styles, list levels or runs are read, or their fonts would be asked for with
// DefaultCharset.
void TDocxReader::ReadFontTable() {
    TXML* table = LoadDocxPartByType(std::string(WordPrefix) + "fontTable+xml", false);
    for (TXML* font : table->Children()) {
        if (font->Tag != "w:font" || !HasAttr(font, "w:name")) continue;
        const std::string hex = GetDocxVal(font->FindChild("w:charset"));
        if (hex.empty()) continue;
        char* end = nullptr;
        const unsigned long charset = std::strtoul(hex.c_str(), &end, 16);
        // The whole text must be hexadecimal and fit in a byte: "CC" is stored as 204, while "CCx"
        // and "1FF" are passed over. With emplace, the first entry for a font name stays when the
        // table repeats it.
        if (end == hex.c_str() + hex.size() && charset <= 255)
            fontCharsets_.emplace(Attr(font, "w:name"), static_cast<int32_t>(charset));
    }
}

// Settings for page setup go to the first section, so the document must already hold one: front()
// on an empty list is undefined.
void TDocxReader::ReadDocxSettings() {
    TSection& first = *doc_.Sections.front();
    // Note settings start as copies of the first section's. The results stay in the two reader
    // fields and are not written back to the section here.
    footnoteProps_ = first.Footnotes;
    endnoteProps_ = first.Endnotes;
    TXML* settings = LoadDocxPartByType(std::string(WordPrefix) + "settings+xml", false);
    for (TXML* child : settings->Children()) {
        const std::string value = GetDocxVal(child);
        if (child->Tag.View() == "w:consecutiveHyphenLimit")
            doc_.Hyphenation.ConsecutiveLimit = std::clamp(DocxNumber(value, 0), 0, 32767);
        switch (Index(child)) {
        case deAutoHyphenation:
            doc_.Hyphenation.Automatic = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deDefaultTabStop:
            // The lower bound keeps the distance between default tabs above zero: a value of 0
            // becomes 15.
            doc_.DefaultTab = std::clamp(DocxMeasure(value, 720, 20), 15, 31680);
            break;
        case deDoNotHyphenateCaps:
            // The element says what not to do and the field says what to do, so the value is
            // turned round: on gives 0, off gives 1.
            doc_.Hyphenation.Capitals = ReadDocxOnOff(child) ? 0 : 1;
            break;
        case deEndnotePr:
            ReadDocxNoteProps(endnoteProps_, child);
            break;
        case deFootnotePr:
            ReadDocxNoteProps(footnoteProps_, child);
            break;
        case deEvenAndOddHeaders:
            // Byte 1 of the page setup flags holds separate even and odd headers, and byte 0 below
            // holds mirrored margins.
            first.PageSetup.SetFlagByte(1, ReadDocxOnOff(child) != 0);
            break;
        case deHyphenationZone:
            doc_.Hyphenation.Zone = std::clamp(DocxMeasure(value, 360, 20), 0, 31680);
            break;
        case deMirrorMargins:
            first.PageSetup.SetFlagByte(0, ReadDocxOnOff(child) != 0);
            break;
        case deZoom: {
            const int32_t mode = value == "bestFit"    ? 1
                                 : value == "fullPage" ? 3
                                 : value == "textFit"  ? 2
                                                       : 0;
            // Without a w:percent attribute the document keeps its present zoom and only the mode
            // changes. A given percentage is held between 10 and 500.
            int32_t percent = doc_.Zoom;
            if (HasAttr(child, "w:percent"))
                percent = std::clamp(DocxPercent(Attr(child, "w:percent"), 100), 10, 500);
            doc_.Zoom = percent;
            doc_.ZoomMode = static_cast<uint8_t>(mode);
            break;
        }
        default:
            break;
        }
    }
}

// Keeps the Latin faces of the theme's font scheme for ReadFonts, which needs them when a run
// names a theme font instead of a face. It must run before anything that reads run properties,
// styles and list levels included.
void TDocxReader::ReadTheme() {
    TXML* theme =
        LoadDocxPartByType("application/vnd.openxmlformats-officedocument.theme+xml", false);
    TXML* scheme = Path(theme, {"a:themeElements", "a:fontScheme"});
    // The value starts empty, so a theme without this typeface gives an empty name. ReadFonts
    // tests for that and then leaves the font as it was.
    auto face = [&](std::string_view font) {
        std::u16string value;
        Path(scheme, {font, "a:latin"})->GetAttribute("typeface", value);
        return WideToUtf8(value);
    };
    minorFont_ = face("a:minorFont");
    majorFont_ = face("a:majorFont");
}

// ---- properties ----

void TDocxReader::ReadDocxProperties() {
    // Core properties are matched by their full tag, prefix included. An unlisted tag is skipped,
    // and a repeated one overwrites the earlier value.
    TXML* core =
        LoadDocxPartByType("application/vnd.openxmlformats-package.core-properties+xml", false);
    TDocProps& props = doc_.Props;
    for (TXML* child : core->Children()) {
        const std::string_view tag = child->Tag.View();
        const std::u16string text(child->Text);
        // The date is parsed into a local first, so text that is not a valid ISO 8601 date leaves
        // the property unchanged.
        auto date = [&](double& out) {
            TDateTime value = 0;
            if (Iso8601ToDateTime(DocxText(text), value)) out = value;
        };
        if (tag == "dc:title")
            props.Title = text;
        else if (tag == "dc:subject")
            props.Subject = text;
        else if (tag == "dc:creator")
            props.Author = text;
        else if (tag == "cp:lastModifiedBy")
            props.LastModifiedBy = text;
        else if (tag == "cp:keywords")
            props.Keywords = text;
        else if (tag == "dc:description")
            props.Comments = text;
        else if (tag == "dcterms:created")
            date(props.Created);
        else if (tag == "dcterms:modified")
            date(props.Modified);
        else if (tag == "cp:lastPrinted")
            date(props.LastPrinted);
    }
    TXML* extended = LoadDocxPartByType(
        "application/vnd.openxmlformats-officedocument.extended-properties+xml", false);
    for (TXML* child : extended->Children()) {
        const std::string_view tag = child->Tag.View();
        // Each child's text is turned into a number before its tag is known to matter. Only the
        // table selection type falls back to -1, because 0 is a value it can hold.
        const int32_t value = DocxNumber(DocxText(child->Text), tag == "vlm:tblSelType" ? -1 : 0);
        // The caret position goes into the reader's state, while the other values below go
        // straight into the document's settings.
        if (tag == "vlm:caretPosPar")
            st_.CaretPar = value;
        else if (tag == "vlm:caretPosChar")
            st_.CaretOffset = value;
        else if (tag == "vlm:wrtTargType")
            doc_.Settings.WritingTargetUnit = value;
        else if (tag == "vlm:wrtTarg")
            doc_.Settings.WritingTarget = value;
        else if (tag == "vlm:wrtTargRelTo")
            doc_.Settings.WritingTargetBase = value;
        else if (tag == "vlm:tblSelType")
            doc_.Settings.TableSelectionType = value;
        else if (tag == "vlm:davevuvode")
            doc_.Settings.DavevuVode = value != 0 ? 1 : 0;
    }
}

// ---- numbering ----

void TDocxReader::ReadDocxNumbering() {
    // Works in two passes. The first turns each w:abstractNum into a definition in st_.ListDefs,
    // and the second makes a document list for each w:num by copying its definition and applying
    // the overrides. Styles and paragraphs refer to the second kind, so this has to run before
    // ReadDocxStyles.
    numbering_ = LoadDocxPartByType(std::string(WordPrefix) + "numbering+xml", false);
    currentPart_ = numbering_;
    for (TXML* abstract : numbering_->Children()) {
        if (abstract->Tag != "w:abstractNum") continue;
        auto list = std::make_unique<TAutoList>();
        list->SourceId = NumAttr(abstract, "w:abstractNumId", 0);
        if (GetDocxVal(abstract->FindChild("w:multiLevelType")) == "singleLevel")
            list->KindByte = 1;
        for (TXML* child : abstract->Children()) {
            if (Index(child) == deLvl) ReadDocxListLevel(*list, child);
            // The key is the list's address. It stays valid after the move below, because moving
            // the unique_ptr hands over the same object.
            if (Index(child) == deNumStyleLink) linkedStyles_[list.get()] = GetDocxVal(child);
        }
        st_.ListDefs.push_back(std::move(list));
    }
    // The second pass begins only when all definitions are stored, so a w:num finds its definition
    // wherever the two stand in the part.
    for (TXML* num : numbering_->Children()) {
        if (num->Tag != "w:num") continue;
        auto list = std::make_unique<TAutoList>();
        const int32_t abstractId = DocxNumber(GetDocxVal(num->FindChild("w:abstractNumId")), 0);
        TListInstance instance;
        instance.Definition = abstractId;
        instance.OwnLevels = true; // until its definition is found
        // The search runs from the end, so the last definition wins when two carry the same id.
        for (size_t i = st_.ListDefs.size(); i-- > 0;) {
            const TAutoList& definition = *st_.ListDefs[i];
            if (definition.SourceId != abstractId) continue;
            // The levels are copied, so the overrides below change this list alone and not others
            // made from the same definition.
            list->Assign(definition);
            instance.OwnLevels = false;
            // The link must follow the copy, because ResolveStyles walks the document's lists and
            // not st_.ListDefs.
            if (auto link = linkedStyles_.find(&definition); link != linkedStyles_.end())
                linkedStyles_[list.get()] = link->second;
            break;
        }
        // Set after Assign, so that the list ends up with its w:numId whatever the definition
        // carried. FindListById searches by this number.
        list->SourceId = NumAttr(num, "w:numId", 0);
        for (TXML* override : num->Children()) {
            if (override->Tag != "w:lvlOverride") continue;
            TXML* level = override->FindChild("w:lvl");
            if (level != XmlEmptyNode()) {
                ReadDocxListLevel(*list, level);
                // A list with a replaced level no longer matches its definition, so CountingList
                // lets it count by itself.
                instance.OwnLevels = true;
            }
            // A start override restarts that level's numbers at its value.
            TXML* start = override->FindChild("w:startOverride");
            if (start != XmlEmptyNode()) {
                // The level is named on the override, not on the start element. This step comes
                // after the full level was read, so the start override beats that level's own
                // w:start. The clamp keeps the index within the nine levels, 0 to 8.
                const int32_t index = std::clamp(NumAttr(override, "w:ilvl", 0), 0, 8);
                list->Levels[static_cast<size_t>(index)].StartNumber =
                    DocxNumber(GetDocxVal(start), 0);
                instance.Restarts = true;
            }
        }
        // AddList takes ownership, and listInstances_ is keyed by the handle of the list it
        // returns. CountingList is later asked with that same handle, not with the w:numId.
        const TAutoList* added = doc_.AddList(std::move(list));
        listInstances_[static_cast<int32_t>(added->Handle())] = instance;
    }
    st_.ListsFromTable = true;
    st_.StyleListsApplied = true;
}

// Tells which list's counter a paragraph uses, as lists made from one definition number on
// together. With lists 11 and 12 of one definition, 11 used first makes both count as 11. If 12
// has a start override, its first use makes 12 the counter, and a later call for 11 then also
// gives 12.
int32_t TDocxReader::CountingList(int32_t handle) {
    const auto it = listInstances_.find(handle);
    // A handle that is not from the numbering part, and a list with levels of its own, count for
    // themselves.
    if (it == listInstances_.end() || it->second.OwnLevels) return handle;
    TListInstance& instance = it->second;
    int32_t& counting = countingLists_[instance.Definition];
    // A new entry in countingLists_ is 0, which stands for no counter yet. The Used flag limits a
    // restart to the list's first paragraph; without it each further paragraph of that list could
    // take the counter over again.
    if (counting == 0 || (instance.Restarts && !instance.Used)) counting = handle;
    instance.Used = true;
    return counting;
}

// Serves both definitions and overrides. Only what the node names is written, so in an override
// the other fields keep what was copied from the definition. An index outside 0 to 8 is brought to
// the nearest level.
void TDocxReader::ReadDocxListLevel(TAutoList& list, TXML* node) {
    const int32_t index = std::clamp(NumAttr(node, "w:ilvl", 0), 0, 8);
    TListLevel& level = list.Levels[static_cast<size_t>(index)];
    for (TXML* child : node->Children()) {
        const std::string value = GetDocxVal(child);
        switch (Index(child)) {
        case deIsLgl:
            level.Legal = ReadDocxOnOff(child) ? 1 : 0;
            break;
        case deLvlJc:
            level.Alignment = value == "center" ? 1 : value == "right" || value == "end" ? 2 : 0;
            break;
        case deLvlPicBulletId: {
            const std::u16string id = Utf8ToWide(value);
            // Picture bullets are children of the numbering root, so numbering_ must be set before
            // any level is read. The search goes backwards, and the last bullet with the id is
            // taken. If none has it, the level's picture stays as it was.
            const auto kids = numbering_->Children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                std::u16string own;
                if ((*it)->Tag != "w:numPicBullet" ||
                    !(*it)->GetAttribute("w:numPicBulletId", own) || own != id)
                    continue;
                level.PictureBullet = ReadDocxVmlPicture((*it)->FindChild("w:pict"));
                break;
            }
            break;
        }
        case deLvlRestart:
            // Only "0" sets the flag; other values clear it.
            level.NoRestart = value == "0" ? 1 : 0;
            break;
        case deLvlText: {
            std::u16string text;
            child->GetAttribute("w:val", text);
            // Cleared first, because an override's text replaces the copied text and is not added
            // to it.
            level.LevelText.clear();
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' &&
                    text[i + 1] <= u'9') {
                    // A placeholder becomes one character whose code is the zero-based level. On
                    // level index 2, "%1.%3)" is stored as 0, '.', 2, ')'. A reference to a deeper
                    // level is capped at this one, so "%5" also gives 2 here. A percent sign
                    // without a digit from 1 to 9 after it stays as text.
                    level.LevelText += static_cast<char16_t>(std::min(index, text[i + 1] - u'1'));
                    ++i;
                } else {
                    level.LevelText += text[i];
                }
            }
            break;
        }
        case dePStyle:
            // Remembers which level a paragraph style is tied to, for ReadDocxStyles. With
            // emplace, the first level that names a style keeps it, and later definitions or
            // overrides do not move it.
            levelOfStyle_.emplace(value, index);
            break;
        case deNumFmt: {
            static constexpr std::pair<std::string_view, int32_t> kinds[] = {
                {"bullet", 23},     {"cardinalText", 6}, {"decimal", 0},    {"decimalZero", 22},
                {"lowerLetter", 4}, {"lowerRoman", 2},   {"none", 255},     {"ordinal", 5},
                {"ordinalText", 7}, {"upperLetter", 3},  {"upperRoman", 1},
            };
            // A format name missing from the table leaves the level's number format as it was.
            for (const auto& [name, kind] : kinds)
                if (name == value) level.NumberFormat = kind;
            break;
        }
        case dePPr:
            // Formats are wiped before reading, so an override's paragraph format replaces the
            // definition's as a whole. Words left undefined do not count when the level is later
            // merged into a paragraph. Passing false keeps a level from drawing on a list in turn.
            level.ParFormat = UndefinedParFormat;
            ReadDocxParProps(level.ParFormat, child, false);
            break;
        case deRPr:
            level.CharFormat = UndefinedCharFormat;
            ReadDocxRunProps(level.CharFormat, child);
            break;
        case deStart:
            level.StartNumber = DocxNumber(value, 0);
            break;
        case deSuff:
            // A tab after the number is the 0 case, and it also covers unknown values.
            level.Follow = value == "nothing" ? 2 : value == "space" ? 1 : 0;
            break;
        default:
            break;
        }
    }
}

// ---- styles ----

void TDocxReader::ReadDocxStyles() {
    // Sizes are held in half-points, as in w:sz, so this is 10 points. It is set before the part
    // is read, so that the document's defaults can replace it.
    st_.CharFormat[cfSize] = 20;
    // Widow and orphan control is on unless the document's defaults turn it off, as Word and
    // LibreOffice lay such a document out.
    st_.ParFormat[paWidowControl] = 1;
    doc_.Settings.DefaultWidowControl = 1;
    styles_ = LoadDocxPartByType(std::string(WordPrefix) + "styles+xml", false);
    TStyleList& styles = *doc_.Styles;
    // Styles the document holds already keep their places.
    firstStyle_ = styles.Count();
    // The id table must start counting where the new styles will be added. With three styles held
    // already, the first one read gets index 3 in both the list and the table.
    styleIds_.Reset(static_cast<size_t>(firstStyle_));
    for (TXML* child : styles_->Children()) {
        if (Index(child) == deDocDefaults) {
            // The defaults are written over the reader's starting formats, so a value they leave
            // out keeps what was set above.
            ReadDocxParProps(st_.ParFormat, Path(child, {"w:pPrDefault", "w:pPr"}), false);
            doc_.Settings.DefaultWidowControl = st_.ParFormat[paWidowControl] == 1 ? 1 : 0;
            ReadDocxRunProps(st_.CharFormat, Path(child, {"w:rPrDefault", "w:rPr"}));
            doc_.Settings.DefaultLanguage = ChildNumber(child, "vlm:defLang", 0);
            continue;
        }
        if (Index(child) != deStyle) continue;
        // A style without a type is a paragraph style, as the standard has it. ResolveStyles
        // repeats this test and must agree with it, since it pairs elements with styles by
        // counting.
        const std::string type = HasAttr(child, "w:type") ? Attr(child, "w:type") : "paragraph";
        TStyleList* list = type == "paragraph"   ? &styles
                           : type == "character" ? &st_.ReaderStyles
                           : type == "numbering" ? numStyles_.get()
                                                 : nullptr;
        // Table styles and unknown types have no list here and are skipped before an id is
        // recorded.
        if (!list) continue;
        auto style = std::make_unique<TStyle>(list);
        // Both formats start undefined, so that ResolveStyles can tell what the style sets itself
        // from what it takes from its base.
        style->CharFormat = UndefinedCharFormat;
        style->ParFormat = UndefinedParFormat;
        std::u16string name;
        child->FindChild("w:name")->GetAttribute("w:val", name);
        style->Name = WideToUtf8(name);
        style->DisplayName = style->Name;
        ReadDocxParProps(style->ParFormat, child->FindChild("w:pPr"), false);
        if (list == &styles) {
            // A style's level is the one its list links to it, unless it names one.
            TXML* numbering = Path(child, {"w:pPr", "w:numPr"});
            // ReadDocxParProps gives level 0 to a w:numPr that names only a list, and that must
            // not stand for a style. If the numbering part ties the style to level index 1, the 0
            // becomes 1. Without such a tie the level is undefined again and can come from the
            // base style.
            if (numbering->FindChild("w:ilvl") == XmlEmptyNode()) {
                const auto linked = levelOfStyle_.find(Attr(child, "w:styleId"));
                style->ParFormat[paListLevel] =
                    linked != levelOfStyle_.end() ? linked->second : UNDEFINED_VALUE;
            }
        }
        // While this is set, ReadDocxRunProps ignores w:noProof. It must be cleared again before
        // any text is read.
        inStyle_ = true;
        ReadDocxRunProps(style->CharFormat, child->FindChild("w:rPr"));
        inStyle_ = false;
        style->HotKey = ChildNumber(child, "vlm:hotKey", 0);
        (list == &styles             ? styleIds_
         : list == &st_.ReaderStyles ? charStyleIds_
                                     : numStyleIds_)
            .Append(Attr(child, "w:styleId"));
        // Each Add goes with one Append to the matching id table, also for an empty id. Otherwise
        // the positions of later styles in the two would drift apart.
        list->Add(std::move(style));
    }
    // Bases and next styles may be named before they are defined, so the ids are resolved only
    // when all styles are in.
    ResolveStyles();
}

void TDocxReader::ResolveStyles() {
    TStyleList& styles = *doc_.Styles;
    const int32_t n = styles.Count();
    // Indexed like the style list. Styles held before the import have no element in the part, so
    // their entries stay empty, and an empty id is never found.
    std::vector<std::string> bases(static_cast<size_t>(n)), nexts(static_cast<size_t>(n));
    int32_t k = firstStyle_;
    for (TXML* child : styles_->Children()) {
        if (Index(child) != deStyle) continue;
        const std::string type = HasAttr(child, "w:type") ? Attr(child, "w:type") : "paragraph";
        // Elements are paired with styles by order alone: k moves on only for those that
        // ReadDocxStyles put into the paragraph list.
        if (type != "paragraph" || k >= n) continue;
        bases[static_cast<size_t>(k)] = GetDocxVal(child->FindChild("w:basedOn"));
        nexts[static_cast<size_t>(k)] = GetDocxVal(child->FindChild("w:next"));
        ++k;
    }
    for (int32_t i = n - 1; i >= 0; --i) {
        TStyle& s = *styles.Get(i);
        s.BaseStyle = FindStyleById(styleIds_, bases[static_cast<size_t>(i)]);
        const int32_t next = FindStyleById(styleIds_, nexts[static_cast<size_t>(i)]);
        s.NextStyle = next; // none: the same style again
        s.ParFormat[paStyle] = i;
    }
    st_.FixStyleSheet();
    // The results are kept apart from the styles, which still hold only what they set themselves.
    resolvedChar_.assign(static_cast<size_t>(n), UndefinedCharFormat);
    resolvedPar_.assign(static_cast<size_t>(n), UndefinedParFormat);
    // Each style filled from its base's result, resolved before it.
    std::vector<int32_t> order, resolveFrom;
    styles.GetBaseOrder(order, resolveFrom);
    for (int32_t i : order) {
        TCharFormat& c = resolvedChar_[static_cast<size_t>(i)];
        TParFormat& p = resolvedPar_[static_cast<size_t>(i)];
        c = styles.Get(i)->CharFormat;
        p = styles.Get(i)->ParFormat;
        // A negative index means there is nothing to inherit. Otherwise only undefined words are
        // filled: a style that sets just bold, on a base of size 28, resolves to bold at size 28.
        if (const int32_t base = resolveFrom[static_cast<size_t>(i)]; base >= 0) {
            const TCharFormat& inherited = resolvedChar_[static_cast<size_t>(base)];
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (c[w] == UNDEFINED_VALUE) c[w] = inherited[w];
            // Paragraph formats need more than a word-by-word fill, because the tab stops of the
            // style and its base are merged.
            FillUnsetParFormat(p, resolvedPar_[static_cast<size_t>(base)]);
        }
        p[paStyle] = i;
    }
    // Lists whose definition is a numbering style's take that style's list.
    for (auto it = doc_.Lists.rbegin(); it != doc_.Lists.rend(); ++it) {
        const auto link = linkedStyles_.find(it->get());
        if (link == linkedStyles_.end() || link->second.empty()) continue;
        // The way runs from the list to the numbering style its definition names, and from there
        // to the list that style uses. Its levels are then copied here. This waits until now
        // because numbering styles are read after the lists.
        const int32_t index = FindStyleById(numStyleIds_, link->second);
        const TStyle* style = numStyles_->Get(index);
        if (!style || !style->HasList()) continue;
        // A style's paList holds a handle, so handles are compared and not w:numId values. The
        // second test keeps a list from being assigned to itself when the style points back to it.
        for (const auto& other : doc_.Lists)
            if (static_cast<int32_t>(other->Handle()) == style->ParFormat[paList] &&
                other.get() != it->get())
                (*it)->Assign(*other);
    }
}

} // namespace vel
