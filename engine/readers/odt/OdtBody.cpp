// The OpenDocument reader's body: paragraphs and headings, spans, links, lists, tables,
// notes, bookmarks and fields.

#include "core/Languages.h"
#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/odt/OdtReaderImpl.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <unistd.h>
#include <utility>

namespace vel {

namespace {

// The keyword table, sorted by name for the binary search.
struct TOdtKeywordEntry {
    std::string_view Name;
    TOdtKeyword Keyword;
};
constexpr TOdtKeywordEntry kOdtKeywords[] = {
    {XmlTextNodeTag, okText},
    {"draw:a", okDrawA},
    {"draw:frame", okDrawFrame},
    {"office:annotation", okOfficeAnnotation},
    {"office:annotation-end", okOfficeAnnotationEnd},
    {"table:table", okTableTable},
    {"text:a", okTextA},
    {"text:bibliography", okTextBibliography},
    {"text:bookmark", okTextBookmark},
    {"text:bookmark-end", okTextBookmarkEnd},
    {"text:bookmark-start", okTextBookmarkStart},
    {"text:h", okTextH},
    {"text:index-body", okTextIndexBody},
    {"text:index-title", okTextIndexTitle},
    {"text:line-break", okTextLineBreak},
    {"text:list", okTextList},
    {"text:list-header", okTextListHeader},
    {"text:list-item", okTextListItem},
    {"text:note", okTextNote},
    {"text:numbered-paragraph", okTextNumberedParagraph},
    {"text:p", okTextP},
    {"text:ruby-text", okTextRubyText},
    {"text:s", okTextS},
    {"text:section", okTextSection},
    {"text:soft-page-break", okTextSoftPageBreak},
    {"text:span", okTextSpan},
    {"text:tab", okTextTab},
    {"text:table-of-content", okTextTableOfContent},
    {"text:tracked-changes", okTextTrackedChanges},
};
// An entry out of order stops the build here instead of being missed by the binary search at run
// time. Two entries with equal names would still pass, since only a descending pair fails the
// test.
static_assert(std::is_sorted(std::begin(kOdtKeywords), std::end(kOdtKeywords),
                             [](const TOdtKeywordEntry& a, const TOdtKeywordEntry& b) {
                                 return a.Name < b.Name;
                             }));

// The fields whose whole instruction is one word, by element.
struct TSimpleField {
    std::string_view Tag;
    // ReadFieldElement tests these numbers directly (29 for the file name, the range 21 to 32 for
    // dates), so a new or changed type has to be checked against its conditions.
    uint8_t Type;
    std::u16string_view Instruction;
    // True where the element's style:num-format becomes a \* switch of the instruction.
    bool NumberSwitch;
};
// Searched from the top for an exact tag. A date element and its time element share one field type
// and instruction; what they show differs through the picture that OdtDateFormat builds from their
// data style.
constexpr TSimpleField kSimpleFields[] = {
    {"text:title", 15, u"TITLE", false},
    {"text:subject", 16, u"SUBJECT", false},
    {"text:initial-creator", 17, u"AUTHOR", false},
    {"text:keywords", 18, u"KEYWORDS", false},
    {"text:description", 19, u"COMMENTS", false},
    {"text:creator", 20, u"LASTSAVEDBY", false},
    {"text:creation-date", 21, u"CREATEDATE", false},
    {"text:creation-time", 21, u"CREATEDATE", false},
    {"text:modification-date", 22, u"SAVEDATE", false},
    {"text:modification-time", 22, u"SAVEDATE", false},
    {"text:print-date", 23, u"PRINTDATE", false},
    {"text:print-time", 23, u"PRINTDATE", false},
    {"text:page-count", 26, u"NUMPAGES", true},
    {"text:word-count", 27, u"NUMWORDS", true},
    {"text:character-count", 28, u"NUMCHARS", true},
    {"text:file-name", 29, u"FILENAME", false},
    {"text:date", 31, u"DATE", false},
    {"text:time", 32, u"TIME", false},
    {"text:page-number", 33, u"PAGE", true},
};

} // namespace

// lower_bound gives the first entry not below the name, which need not be the name itself:
// "text:q" lands on "text:ruby-text", and "text:user-index" runs past the end. Both give okNone,
// so the end test and the comparison are both needed, in that order.
TOdtKeyword OdtKeyword(std::string_view name) {
    const auto* end = std::end(kOdtKeywords);
    const auto* found = std::lower_bound(
        std::begin(kOdtKeywords), end, name,
        [](const TOdtKeywordEntry& entry, std::string_view key) { return entry.Name < key; });
    return found != end && found->Name == name ? found->Keyword : okNone;
}

// ---- blocks ----

void TOdtReader::ReadOdtBody(TXML* container, int32_t depth) {
    // Recursion is bounded by the depth handed down from call to call, tested here and in
    // ReadList, ReadListItem and ReadOdtText. ReadBlock has no test of its own, so a new recursive
    // path through it needs one. Content nested deeper is left out without an error.
    if (depth > kOdtMaxNesting) return;
    for (TXML* child : container->Children())
        ReadBlock(child, depth + 1);
}

// Works in two steps: the first switch holds back text blocks met while a paragraph is open, the
// second hands the node to its reader. Containers such as index bodies are not held back
// themselves; they are entered, and the paragraphs in them are queued one by one.
void TOdtReader::ReadBlock(TXML* node, int32_t depth) {
    const std::string_view tag = node->Tag.View();
    const TOdtKeyword keyword = OdtKeyword(tag);
    switch (keyword) {
    case okTextP:
    case okTextH:
    case okTextList:
    case okTableTable:
        // Reading the block now would set the format of the open paragraph and end it halfway
        // through its text. The size limit counts only while ReadDeferred is working through the
        // queue; blocks beyond it are dropped then.
        if (inParagraph_) {
            // A frame's text inside a paragraph: read after that paragraph.
            if (!readingDeferred_ || deferred_.size() < 100000) deferred_.emplace_back(node, depth);
            numberedItem_ = false;
            return;
        }
        break;
    default:
        break;
    }
    switch (keyword) {
    case okTextP:
        return ReadOdtParagraph(node, 0, depth);
    case okTextH: {
        // Level 10 is let through but is no numbered heading: the "Heading n" names and the
        // outline list stop at 9, and its paOutlineLevel becomes 9, which FixOdtChapterFields does
        // not count.
        const int32_t level = std::clamp(OdtNumber(OdtAttr(node, "text:outline-level"), 1), 1, 10);
        return ReadOdtParagraph(node, level, depth);
    }
    case okTableTable:
        return ReadTable(node, depth);
    case okTextList:
        return ReadList(node, depth);
    case okTextListItem:
    case okTextListHeader:
        return ReadListItem(node, depth, keyword == okTextListHeader);
    case okTextSection:
        return ReadSection(node, depth);
    case okTextTableOfContent:
        return ReadTableOfContents(node, depth);
    // Containers whose paragraphs are read as the document's own: the bodies of indexes
    // and the like.
    case okTextIndexBody:
    case okTextIndexTitle:
    case okTextNumberedParagraph:
    case okTextBibliography:
        return ReadOdtBody(node, depth);
    default:
        // the other indexes: alphabetical, user, illustration, table and object
        if (tag.starts_with("text:") && tag.ends_with("index")) return ReadOdtBody(node, depth);
    }
}

// The paragraphs of frames met while a paragraph was read follow it, in order; frames in
// them add to the end of the same queue, so each is read once.
void TOdtReader::ReadDeferred() {
    // Each queued paragraph calls this again when it ends. That inner call returns at once, and
    // the blocks it would have read are reached by the outer loop.
    if (readingDeferred_ || deferred_.empty()) return;
    readingDeferred_ = true;
    // Text in a frame is not part of the list item its frame stands in. Without a list,
    // ApplyListToParagraph leaves a plain paragraph as its style made it.
    TAutoList* const savedList = list_;
    list_ = nullptr;
    // ReadBlock may append to the queue during the loop, so the size is asked again each time and
    // the entry is copied out rather than held by reference.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        const auto [node, depth] = deferred_[i];
        ReadBlock(node, depth);
    }
    deferred_.clear();
    list_ = savedList;
    readingDeferred_ = false;
}

void TOdtReader::ReadOdtParagraph(TXML* p, int32_t outline, int32_t depth) {
    // A heading that names no style takes the one for its level, such as "Heading 3"; level 10 has
    // no such name and stays without.
    std::string name = OdtAttr(p, "text:style-name");
    if (name.empty() && p->Tag == "text:h" && outline >= 1 && outline <= 9)
        name = "Heading " + std::to_string(outline);
    TParFormat styled = UndefinedParFormat;
    TCharFormat chr = DefaultCharFormat;
    Resolve("paragraph", name, styled, chr);
    // Two versions are kept from here on: par has every gap filled with a default and goes into
    // the document, while styled still shows which properties no style has set. The list code
    // below needs that difference to know whether an indent is the style's own.
    TParFormat par = styled;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (par[w] == UNDEFINED_VALUE) par[w] = DefaultParFormat[w];
    // The style sheet's style: the paragraph's own, or the one its automatic style is
    // based on.
    const TOdtStyle* style = FindOdtStyle("paragraph", name);
    // An automatic style has no index in the style sheet, so its parent is taken, one step up.
    // When that has none either, the paragraph gets style 0.
    if (style && style->Index < 0) style = FindOdtStyle("paragraph", style->Parent);
    par[paStyle] = style && style->Index >= 0 ? style->Index : 0;
    // Only heading styles bring a list of their own (the outline numbers); a heading whose
    // style brings none numbers in the outline at its level all the same.
    if (styled[paList] == UNDEFINED_VALUE || styled[paListLevel] == UNDEFINED_VALUE) {
        // A list without a level, or a level without a list, counts as neither. A level 3 heading
        // then gets the outline list at level index 2, with the level's indents only where its
        // style leaves them undefined.
        par[paList] = 0;
        par[paListLevel] = 0;
        if (outline_ && p->Tag == "text:h" && outline >= 1 && outline <= 9 &&
            OdtAttr(p, "text:is-list-header") != "true") {
            const TListLevel& level = outline_->Levels[static_cast<size_t>(outline - 1)];
            par[paList] = static_cast<int32_t>(outline_->Handle());
            par[paListLevel] = outline - 1;
            for (int w : {paFirstIndent, paLeftIndent})
                if (styled[w] == UNDEFINED_VALUE && level.ParFormat[w] != UNDEFINED_VALUE)
                    par[w] = level.ParFormat[w];
        }
    }
    ApplyTabIndent(par);
    // The model counts outline levels from 0, so heading level 1 is stored as 0.
    if (outline > 0) par[paOutlineLevel] = std::min(outline - 1, 9);
    // Must follow the outline numbering above: a heading that is also a numbered list item ends up
    // with the handle and level of its list, not of the outline.
    ApplyListToParagraph(par, styled);
    st_.CurPar->Format = par;
    // Each paragraph starts again from the default character format, and the paragraph's own is
    // written before any text. What the paragraph before it ended with does not carry over.
    emitted_ = DefaultCharFormat;
    run_ = chr;
    EmitOdtRunFormat();
    // The paragraph begins as though a space had just been read, because OpenDocument ignores
    // white space at the start of a paragraph.
    lastWasSpace_ = true;
    pendingSpace_ = false;
    // Set for the first paragraph of a note only, so it is cleared before the citation is written.
    // The tab after the citation is added only where the first line has an indent of its own.
    if (notePrefix_) {
        notePrefix_ = false;
        WriteOdtNoteCitation(noteNumbered_, noteLabel_);
        if (par[paFirstIndent] != 0) AppendSpecial(scTab);
    }
    StartMasterPage("paragraph", name, doc_.Paragraphs.size() == 1);
    const TCharFormat saved = run_;
    // While this is set, ReadBlock queues paragraphs, headings, lists and tables found inside the
    // text.
    inParagraph_ = true;
    for (TXML* child : p->Children())
        ReadOdtText(child, depth + 1);
    // Must be cleared before ReadDeferred runs; otherwise ReadBlock would put each queued block
    // back in the queue instead of reading it.
    inParagraph_ = false;
    run_ = saved;
    // The reference is taken before EndParagraph, after which st_.CurPar is the next paragraph and
    // no longer the one whose alignment has to be converted.
    TPar& read = *st_.CurPar;
    EndParagraph();
    // As written, the alignment names the side of the page (LibreOffice's "end" is the right
    // also where the text reads from the right).
    TDocLoadState::AlignmentFromPageSide(read);
    ReadDeferred();
}

// The first paragraph of a list item takes the number; the level's indents apply to the
// item's paragraphs unless their style sets its own.
void TOdtReader::ApplyListToParagraph(TParFormat& par, const TParFormat& styled) {
    if (!list_ || listDepth_ < 0) return;
    // Lists nested deeper than the model's levels use the last level.
    const size_t depth = static_cast<size_t>(std::min(listDepth_, TAutoList::LEVEL_COUNT - 1));
    const TListLevel& level = list_->Levels[depth];
    const bool numbered = numberedItem_ && !listHeader_;
    if (numbered) {
        par[paList] = static_cast<int32_t>(list_->Handle());
        par[paListLevel] = static_cast<int32_t>(depth);
        // RestartList looks here to see whether paragraphs already depend on this list's start
        // number.
        numberedLists_.insert(list_);
    }
    const auto relative = relative_.find(list_);
    const int32_t left = level.ParFormat[paLeftIndent];
    // The level's indent is added to the paragraph's where relative_ marks this level, instead of
    // replacing it: a paragraph at 720 in a level of 360 ends at 1080. In that case the first-line
    // indent is left alone.
    if (relative != relative_.end() && relative->second[depth]) {
        if (left != UNDEFINED_VALUE)
            par[paLeftIndent] = std::clamp(par[paLeftIndent] + left, -31680, 31680);
    } else if (styled[paLeftIndent] == UNDEFINED_VALUE) {
        // The level's indents count only where no style sets a left indent; a style that does
        // keeps its first-line indent as well. The first-line indent goes to the numbered
        // paragraph alone, as the later paragraphs of the item have no number to make room for.
        if (left != UNDEFINED_VALUE) par[paLeftIndent] = left;
        const int32_t first = level.ParFormat[paFirstIndent];
        if (numbered && first != UNDEFINED_VALUE) par[paFirstIndent] = first;
    }
    // Used up by the item's first paragraph, so the ones after it get indents but no number.
    numberedItem_ = false;
}

// ---- lists ----

void TOdtReader::ReadList(TXML* node, int32_t depth) {
    if (depth > kOdtMaxNesting) return;
    TAutoList* const saved = list_;
    // The depth is -1 outside lists, so 0 is the outermost list. Only that one chooses a
    // TAutoList; a nested list keeps using it at the next level, whatever style it names itself.
    ++listDepth_;
    if (listDepth_ == 0) list_ = ChooseList(node);
    for (TXML* child : node->Children())
        ReadBlock(child, depth + 1);
    --listDepth_;
    // More than tidying up: RestartList may have put another list in list_ while the items were
    // read.
    list_ = saved;
}

// The lists of the paragraphs read since the last look, the current one left out: its
// format is not final.
void TOdtReader::FollowListTrail() {
    // Both loops go on from where the last call stopped, so each list and each paragraph is looked
    // at once, however many lists in the file continue another.
    for (; listsIndexed_ < doc_.Lists.size(); ++listsIndexed_) {
        TAutoList* list = doc_.Lists[listsIndexed_].get();
        listsByHandle_.try_emplace(list->Handle(), list);
    }
    const auto& pars = doc_.Paragraphs;
    for (; trail_.Seen + 1 < pars.size(); ++trail_.Seen) {
        // A later paragraph overwrites what an earlier one recorded, so Last and LastByStyle end
        // up naming the list used most recently, not the one created most recently.
        const int32_t handle = pars[trail_.Seen]->Format[paList];
        if (handle == 0) continue;
        const auto list = listsByHandle_.find(static_cast<uint32_t>(handle));
        if (list == listsByHandle_.end()) continue;
        trail_.Last = list->second;
        const auto name = listStyleNames_.find(list->second);
        trail_.LastByStyle[name == listStyleNames_.end() ? std::string() : name->second] =
            list->second;
    }
}

// An outermost list continues the numbers of an earlier one, or starts a list of its style.
TAutoList* TOdtReader::ChooseList(TXML* node) {
    const std::string styleName = OdtAttr(node, "text:style-name");
    const std::string id = OdtAttr(node, "xml:id");
    // The trail has to be brought up to date before it is asked. A list with a style name
    // continues the last list used with that same style, one without a name the last list of any
    // style. If no paragraph has used such a list, the newest list of the document serves.
    if (!doc_.Lists.empty() && OdtAttr(node, "text:continue-numbering") == "true") {
        FollowListTrail();
        TAutoList* last = trail_.Last;
        if (!styleName.empty()) {
            const auto own = trail_.LastByStyle.find(styleName);
            last = own == trail_.LastByStyle.end() ? nullptr : own->second;
        }
        return last ? last : doc_.Lists.back().get();
    }
    const std::string continued = OdtAttr(node, "text:continue-list");
    if (!continued.empty()) {
        const auto named = listsById_.find(continued);
        if (named != listsById_.end() && !named->second.empty()) {
            // The chain is ordered by the creation numbers from listOrder_, so its last entry is
            // the newest list known by that id, including a copy made by RestartList.
            TAutoList* list = std::prev(named->second.end())->second;
            // The list moves from the continued id to the id of this element, keeping its creation
            // number. With A continued by B and B by C, the third list looks up B and still finds
            // the same TAutoList.
            if (!id.empty() && id != continued) {
                const size_t order = listOrder_[list];
                named->second.erase(order);
                listsById_[id][order] = list;
            }
            return list;
        }
        // A list that names one not read starts afresh rather than losing its numbers.
    }
    ChargeWork(sizeof(TAutoList));
    TXML* style = FindListStyle(styleName);
    std::unique_ptr<TAutoList> made =
        style != XmlEmptyNode() ? ReadListStyle(style) : DefaultBulletList();
    TAutoList* list = doc_.AddList(std::move(made));
    listStyleNames_[list] = styleName;
    // Numbers lists 0, 1, 2 in the order they are made. The size has to be read before the list is
    // entered, as the entry itself raises it.
    const size_t order = listOrder_.size();
    listOrder_[list] = order;
    listsById_[id][order] = list;
    return list;
}

// A list without a style of its own shows bullets, as LibreOffice's default list does.
std::unique_ptr<TAutoList> TOdtReader::DefaultBulletList() {
    static constexpr char16_t bullets[] = {u'\u2022', u'\u25E6', u'\u25AA'};
    auto list = std::make_unique<TAutoList>();
    // The three bullets repeat from the fourth level on. Each level stands 360 further in, with
    // the bullet hanging 360 to the left of the text: at index 2 the text is at 1440 and the
    // bullet at 1080.
    for (int32_t i = 0; i < TAutoList::LEVEL_COUNT; ++i) {
        TListLevel& level = list->Levels[static_cast<size_t>(i)];
        level.NumberFormat = 23;
        level.LevelText.assign(1, bullets[i % 3]);
        level.ParFormat[paLeftIndent] = 720 + 360 * i;
        level.ParFormat[paFirstIndent] = -360;
    }
    return list;
}

// A list no paragraph has taken a number from yet can simply be given the new start. Once one has,
// that paragraph refers to the list by its handle, and changing the start would renumber it too; a
// copy with the new start then takes over for what follows.
void TOdtReader::RestartList(int32_t start) {
    if (!numberedLists_.count(list_)) {
        list_->Levels[0].StartNumber = start;
        return;
    }
    ChargeWork(sizeof(TAutoList));
    auto copy = std::make_unique<TAutoList>();
    copy->Assign(*list_);
    copy->Levels[0].StartNumber = start;
    TAutoList* made = doc_.AddList(std::move(copy));
    // The copy needs the same style name and relative indents as its source, so that
    // text:continue-numbering finds it by style and its paragraphs are indented in the same way.
    listStyleNames_[made] = listStyleNames_[list_];
    if (const auto relative = relative_.find(list_); relative != relative_.end())
        relative_[made] = relative->second;
    // Lists that continue this one continue the numbers from here.
    const size_t order = listOrder_.size();
    listOrder_[made] = order;
    // Only chains whose newest list is the one being restarted get the copy. Its higher number
    // places it at the end, where ChooseList looks.
    for (auto& [id, chain] : listsById_)
        if (!chain.empty() && std::prev(chain.end())->second == list_) chain[order] = made;
    list_ = made;
}

void TOdtReader::ReadListItem(TXML* item, int32_t depth, bool header) {
    if (depth > kOdtMaxNesting) return;
    // A start value counts only on an item of the outermost list, since RestartList sets the start
    // of level 0; it is kept within 0 to 32767.
    const std::string start = OdtAttr(item, "text:start-value");
    if (!header && !start.empty() && list_ && listDepth_ == 0)
        RestartList(std::clamp(OdtNumber(start, 1), 0, 32767));
    // Items of a nested list set the flag for themselves, so it is put back for the rest of this
    // item.
    const bool savedHeader = listHeader_;
    listHeader_ = header;
    // Waits for the first paragraph below this item, wherever it is. If the item opens with a
    // nested list, that list's own items set the flag again and number at their level. Items below
    // level index 8 get no number.
    numberedItem_ = !header && list_ && listDepth_ >= 0 && listDepth_ <= 8;
    for (TXML* child : item->Children())
        ReadBlock(child, depth + 1);
    // Cleared even when the item had no paragraph, so that text after the list does not take its
    // number.
    numberedItem_ = false;
    listHeader_ = savedHeader;
}

// ---- inline content ----

void TOdtReader::ReadSpan(TXML* span, int32_t depth) {
    // A space before the span belongs to the text before it.
    if (pendingSpace_) FlushPendingSpace(), lastWasSpace_ = true;
    // Resolve lays the style over the current run format, so nested spans add up: a bold span in
    // an italic one is both. The format from before the span returns at its end.
    const TCharFormat saved = run_;
    const std::string style = OdtAttr(span, "text:style-name");
    if (!style.empty()) {
        // Resolve also fills in a paragraph format, which has no use for a text style.
        TParFormat unused = DefaultParFormat;
        Resolve("text", style, unused, run_);
    }
    for (TXML* child : span->Children())
        ReadOdtText(child, depth + 1);
    run_ = saved;
}

void TOdtReader::ReadLink(TXML* link, int32_t depth) {
    const std::u16string href = Utf8ToWide(OdtAttr(link, "xlink:href"));
    // A link without a target is read as plain text, with no field.
    if (href.empty()) {
        for (TXML* child : link->Children())
            ReadOdtText(child, depth + 1);
        return;
    }
    // Done before run_ changes, so that a space waiting from the text before the link is not
    // written in the link's colour and underline.
    FlushPendingSpace();
    // Split at the first "#": "a.odt#Part" gives the address "a.odt" and the location "Part",
    // "#Part" an empty address and the same location. Without a "#" the whole is the address.
    const size_t hash = href.find(u'#');
    const std::u16string address = href.substr(0, hash);
    const std::u16string location = hash == std::u16string::npos ? u"" : href.substr(hash + 1);
    std::u16string instruction = BuildHyperlinkField(address, location, u"");
    // A link without a style of its own looks as the "Internet link" style says, or as that
    // style looks by default when the document does not define it.
    const TCharFormat saved = run_;
    std::string style = OdtAttr(link, "text:style-name");
    if (style.empty()) style = "Internet_20_link";
    TParFormat unused = DefaultParFormat;
    if (FindOdtStyle("text", style)) {
        Resolve("text", style, unused, run_);
    } else if (style == "Internet_20_link") {
        run_[cfColor] = kOdtLinkColor;
        run_[cfUnderline] = 1;
    }
    TField* field = ReadField(link, ftHyperlink, std::move(instruction), depth);
    run_ = saved;
    // Kept with the depth of the table of contents for BindOdtTocLinks, which can find the
    // headings only once the whole body has been read. ReadField returns null when no field could
    // be started.
    if (field && inToc_) tocLinks_.emplace_back(field, tocLevel_);
}

// The entries of a table of contents between the marks of its field; the links of its
// entries remember how deep it reaches.
void TOdtReader::ReadTableOfContents(TXML* node, int32_t depth) {
    TXML* source = node->FindChild("text:table-of-content-source");
    const int32_t level = std::clamp(OdtNumber(OdtAttr(source, "text:outline-level"), 9), 1, 9);
    TField* toc = nullptr;
    // The field is started only at the beginning of an empty paragraph of the main text. In a
    // note, a header or footer, a table, or after other text, the entries are read as ordinary
    // paragraphs without a field.
    if (!inNote_ && !inHeaderFooter_ && table_.Depth == 0 && st_.CurPar->CharCount() == 0)
        toc = st_.StartField(u"TOC \\h \\o \"1-" + Utf8ToWide(std::to_string(level)) + u"\"", ftTOC,
                             false);
    const size_t first = doc_.Paragraphs.size() - 1;
    // The old values are put back after the body, so links that follow the table are not taken for
    // its entries.
    const bool wasInToc = std::exchange(inToc_, true);
    const int32_t wasLevel = std::exchange(tocLevel_, level);
    ReadOdtBody(node, depth);
    inToc_ = wasInToc;
    tocLevel_ = wasLevel;
    if (!toc) return;
    // The field is closed by hand below, so it must not stay in the list of open ones. The search
    // runs from the end, and std::next(it).base() turns the reverse iterator into a forward one to
    // the same element.
    auto& open = st_.OpenFields;
    if (const auto it = std::find(open.rbegin(), open.rend(), toc); it != open.rend())
        open.erase(std::next(it).base());
    // The field ends before the mark of its last entry; a table of contents without
    // entries ends where it starts.
    auto& pars = doc_.Paragraphs;
    // The last paragraph is the new one still open, so the last entry is the one before it. With
    // first at 4 and three entries read there are 8 paragraphs and the last entry is at 6. With
    // none there are still 5, and 3 is below first. The size test keeps the unsigned subtraction
    // from wrapping.
    if (pars.size() >= 2 && pars.size() - 2 >= first) {
        TPar& last = *pars[pars.size() - 2];
        const int32_t n = last.CharCount();
        if (n > 0 && last.Companion.Bytes()[n - 1] == scParagraphMark) {
            InsertControlRecord(last.RunBuffer, last.BufferOffset(n - 1), ccMarkEnd,
                                static_cast<int32_t>(toc->Handle()));
            return;
        }
    }
    EndMark(toc);
}

// The field's result is the element's text; a field without any shows a space.
TField* TOdtReader::ReadField(TXML* node, uint8_t type, std::u16string instruction, int32_t depth) {
    FlushPendingSpace();
    EmitOdtRunFormat();
    // When no field can be started, the content is still kept as plain text.
    TField* field = st_.StartField(instruction, type, false);
    if (!field) {
        for (TXML* child : node->Children())
            ReadOdtText(child, depth + 1);
        return nullptr;
    }
    // Both paragraph and offset are noted, so that after the content has been read an unchanged
    // position shows that it added no text.
    const int32_t par = st_.CurParIndex(), offset = st_.CurPar->CharCount();
    for (TXML* child : node->Children())
        ReadOdtText(child, depth + 1);
    // A space still waiting belongs to the result, so it is written before the position is
    // compared and before the end mark.
    FlushPendingSpace();
    if (st_.CurParIndex() == par && st_.CurPar->CharCount() == offset) AppendText(u" ");
    EndMark(field);
    auto& open = st_.OpenFields;
    const auto it = std::find(open.rbegin(), open.rend(), field);
    if (it != open.rend()) open.erase(std::next(it).base());
    return field;
}

namespace {

// A frame's size as a percentage of the picture's own, within what the model takes; the own
// size takes up what the whole percent lost, so the picture keeps the frame's size.
void FrameScale(const std::string& frameSize, int32_t& pictureTwips, int32_t& scale) {
    const int32_t frame = ParseOdtLength(frameSize);
    // Without a usable size on either side the picture keeps its scale.
    if (frame <= 0 || pictureTwips <= 0) return;
    if (ScaleToShownSize(frame, pictureTwips, scale)) return;
    // Rounds to the nearest percent within 1 to 1000: a frame of 500 for a picture of 3000 gives
    // (50000 + 1500) / 3000 = 17. The 64-bit product keeps large frames from overflowing.
    scale = static_cast<int32_t>(
        std::clamp<int64_t>((int64_t{frame} * 100 + pictureTwips / 2) / pictureTwips, 1, 1000));
}

} // namespace

// A picture of the package stands where its frame is, at the frame's size. A picture linked
// from outside the package (a path, a web address) is left out: loading never reads the
// disk or the network for it.
void TOdtReader::ReadFramePicture(TXML* frame) {
    const std::string width = OdtAttr(frame, "svg:width"), height = OdtAttr(frame, "svg:height");
    const std::string href = OdtAttr(frame->FindChild("draw:image"), "xlink:href");
    std::string member;
    // A frame without a full size, or whose address PackagePath does not turn into a member of the
    // package, adds no picture. The text box of such a frame is still read by ReadOdtText.
    if (width.empty() || height.empty() || href.empty() || !PackagePath("", href, member)) return;
    const int32_t index = zip_.IndexOf(member);
    std::string bytes;
    if (index < 0 || !zip_.ReadEntry(index, bytes).Ok() || bytes.empty()) return;
    ChargeWork(static_cast<int64_t>(bytes.size()));
    std::string extension = ".tmp";
    // The ending is used only if it has at most five characters with its dot, as ".jpeg" has, and
    // no slash after the dot. In "Pictures/a.b/c" the last dot belongs to a folder, so the file is
    // named ".tmp".
    if (const size_t dot = member.rfind('.'); dot != std::string::npos &&
                                              member.size() - dot <= 5 &&
                                              member.find('/', dot) == std::string::npos)
        extension = member.substr(dot);
    const std::string file = MakeTempFileName(extension);
    if (file.empty()) return;
    {
        // The stream lives in a block of its own so that it is closed, and its data written out,
        // before LoadPictureFile opens the file.
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    TDocPicture* picture = doc_.LoadPictureFile(file, 10, 1);
    // Removed before the result is tested, so the temporary file goes away for a picture that
    // fails to load as well.
    unlink(file.c_str());
    if (!picture) return;
    TDocObjFormatParams& params = picture->Params;
    FrameScale(width, params.GoalWidth, params.ScaleX);
    FrameScale(height, params.GoalHeight, params.ScaleY);
    // Nothing is written to the paragraph before this point; a picture that could not be read
    // leaves the text and its waiting space as they were. The object record and the companion byte
    // then go in together, one for each picture.
    FlushPendingSpace();
    EmitOdtRunFormat();
    AppendRecord(ccObject, static_cast<int32_t>(picture->Handle()));
    st_.CurPar->Companion.AppendByte(scObject);
}

// Returns true when the element has been read here, content included. On false ReadOdtText goes on
// to show the element's text.
bool TOdtReader::ReadFieldElement(TXML* node, int32_t depth) {
    const std::string_view tag = node->Tag.View();
    // A fixed date or time keeps the value it was given: the model has no locked fields,
    // so it is the element's text, not a field that would show today's date.
    if ((tag == "text:date" || tag == "text:time") && OdtAttr(node, "text:fixed") == "true") {
        for (TXML* child : node->Children())
            ReadOdtText(child, depth + 1);
        return true;
    }
    for (const TSimpleField& f : kSimpleFields) {
        if (f.Tag != tag) continue;
        std::u16string instruction(f.Instruction);
        const std::string format = OdtAttr(node, "style:num-format");
        // A page number with the format "i" becomes PAGE \* roman; a format not listed counts as
        // Arabic. An element without a format gets no switch.
        if (f.NumberSwitch && !format.empty())
            instruction += format == "a"   ? u" \\* alphabetic"
                           : format == "A" ? u" \\* ALPHABETIC"
                           : format == "i" ? u" \\* roman"
                           : format == "I" ? u" \\* ROMAN"
                                           : u" \\* Arabic";
        if (f.Type == 29 && OdtAttr(node, "text:display") == "full") instruction += u" \\p";
        // Of the types in the table this leaves 21, 22, 23, 31 and 32, the dates and times. A data
        // style of day, month and year joined by dots gives DATE \@ "dd.MM.yyyy"; without a data
        // style there is no switch.
        if (f.Type >= 21 && f.Type <= 32 && f.Type != 26 && f.Type != 27 && f.Type != 28 &&
            f.Type != 29) {
            const std::u16string picture = OdtDateFormat(OdtAttr(node, "style:data-style-name"));
            if (!picture.empty()) instruction += u" \\@ \"" + picture + u"\"";
        }
        ReadField(node, f.Type, std::move(instruction), depth);
        return true;
    }
    if (tag == "text:chapter") {
        // Has FixOdtChapterFields run after the body. The style name written here is provisional,
        // as the style the document's headings really use is not known yet.
        chapterFields_ = true;
        const int32_t level = std::clamp(OdtNumber(OdtAttr(node, "text:outline-level"), 1), 1, 9);
        ReadField(node, ftStyleRef,
                  u"STYLEREF \"Heading " + Utf8ToWide(std::to_string(level)) + u"\"", depth);
        return true;
    }
    return false;
}

// ---- fix-ups after the body ----

void TOdtReader::BindOdtTocLinks() {
    // Picks the links whose target is an "|outline" location that no bookmark has. That ending is
    // 8 characters long, so the size test asks for some text in front of it.
    std::vector<std::pair<TField*, int32_t>> pending;
    for (const auto& [link, level] : tocLinks_) {
        THyperlinkInfo info;
        ParseHyperlinkField(link->Instruction, info);
        if (info.Location.size() > 8 && info.Location.ends_with(u"|outline") &&
            !doc_.BookmarkNameExists(info.Location, &st_.ExtraBookmarkNames))
            pending.emplace_back(link, level);
    }
    size_t next = 0;
    int32_t counter = 0;
    auto& pars = doc_.Paragraphs;
    // Headings and links are walked side by side and paired by order alone; their texts are not
    // compared. Links left over when the paragraphs run out keep their instruction.
    for (size_t i = 0; i < pars.size() && next < pending.size(); ++i) {
        TPar& p = *pars[i];
        // The paragraph's level counts from 0 and the table's depth from 1, so a table of depth 3
        // takes the levels 0, 1 and 2 and passes over body text.
        if (p.Format[paOutlineLevel] >= pending[next].second) continue;
        std::u16string name;
        do
            name = u"h" + Utf8ToWide(std::to_string(++counter));
        while (doc_.BookmarkNameExists(name, &st_.ExtraBookmarkNames));
        auto bookmark = std::make_unique<TField>(fkBookmark);
        bookmark->Instruction = name;
        bookmark->Start = {static_cast<int32_t>(i), 0};
        TField* added = doc_.AddField(std::move(bookmark));
        const int32_t handle = static_cast<int32_t>(added->Handle());
        // Both records go in at offset 0, so the end mark is inserted first and the start mark
        // then lands in front of it.
        InsertControlRecord(p.RunBuffer, 0, ccMarkEnd, handle);
        InsertControlRecord(p.RunBuffer, 0, ccMarkStart, handle);
        // Registered at once, so that the search for the next free name sees it.
        doc_.AddBookmarkName(name, added);
        TField& link = *pending[next].first;
        THyperlinkInfo info;
        ParseHyperlinkField(link.Instruction, info);
        link.Instruction = BuildHyperlinkField(info.Address, name, info.Tooltip);
        ++next;
    }
}

void TOdtReader::FixOdtChapterFields() {
    if (!chapterFields_ || !doc_.Styles) return;
    // The style most paragraphs of each outline level use; on equal counts the later one.
    std::array<std::map<int32_t, int32_t>, 9> used;
    for (const TPar* p : doc_.Paragraphs) {
        const int32_t level = p->Format[paOutlineLevel];
        if (level >= 0 && level <= 8) ++used[static_cast<size_t>(level)][p->Format[paStyle]];
    }
    // A level no paragraph uses stays at -1, and fields that refer to it are left unchanged.
    std::array<int32_t, 9> best;
    best.fill(-1);
    for (size_t level = 0; level < 9; ++level) {
        int32_t most = 0;
        for (const auto& [style, count] : used[level])
            if (count >= most) {
                most = count;
                best[level] = style;
            }
    }
    const TStyleList& styles = *doc_.Styles;
    for (const auto& field : doc_.Fields) {
        if (field->Kind != fkField || field->Type != ftStyleRef) continue;
        bool numberFlag = false;
        int32_t index = -1;
        std::string name;
        ParseStyleRefField(field->Instruction, &styles, numberFlag, index, name);
        if (index < 0 || index >= styles.Count()) continue;
        const std::string& own = styles.Get(index)->Name;
        // The level is read from the last digit of the style's name: "Heading 2" looks at best[1].
        // If the paragraphs of that level use a style called "Chapter", the field becomes STYLEREF
        // "Chapter".
        if (own.empty() || own.back() < '1' || own.back() > '9') continue;
        const int32_t target = best[static_cast<size_t>(own.back() - '1')];
        if (target < 0 || target >= styles.Count()) continue;
        field->Instruction =
            u"STYLEREF \"" + EscapeFieldText(Utf8ToWide(styles.Get(target)->Name)) + u"\"";
    }
}

// The date or time picture of a data style: its parts in order.
std::u16string TOdtReader::OdtDateFormat(std::string_view styleName) const {
    if (styleName.empty()) return {};
    const std::u16string wide = Utf8ToWide(styleName);
    // The first match wins, with automatic styles searched before common ones, and date styles
    // before time styles within each set.
    TXML* style = XmlEmptyNode();
    for (TXML* set : {automaticStyles_, commonStyles_})
        for (const char* tag : {"number:date-style", "number:time-style"})
            if (style == XmlEmptyNode()) style = NamedChild(set, tag, wide);
    // Looked up ahead of the loop because the hours normally come before the am-pm part, yet their
    // letter depends on it.
    const bool twelveHours = style->FindChild("number:am-pm") != XmlEmptyNode();
    std::u16string picture;
    for (TXML* part : style->Children()) {
        const std::string_view tag = part->Tag.View();
        const bool isShort = OdtAttr(part, "number:style") == "short";
        const bool textual = OdtAttr(part, "number:textual") == "true";
        // Letter case matters in a picture: M is the month and m the minute, H counts 24 hours and
        // h 12. Parts of other kinds are left out.
        if (tag == "number:day")
            picture += isShort ? u"d" : u"dd";
        else if (tag == "number:day-of-week")
            picture += isShort ? u"ddd" : u"dddd";
        else if (tag == "number:month")
            picture += textual ? (isShort ? u"MMM" : u"MMMM") : (isShort ? u"M" : u"MM");
        else if (tag == "number:year")
            picture += isShort ? u"yy" : u"yyyy";
        else if (tag == "number:hours")
            picture += twelveHours ? (isShort ? u"h" : u"hh") : (isShort ? u"H" : u"HH");
        else if (tag == "number:minutes")
            picture += isShort ? u"m" : u"mm";
        else if (tag == "number:seconds")
            picture += isShort ? u"s" : u"ss";
        else if (tag == "number:am-pm")
            picture += u"tt";
        else if (tag == "number:text") {
            for (TXML* text : part->Children())
                if (text->Tag == XmlTextNodeTag) picture += std::u16string(text->Text);
        }
    }
    return picture;
}

void TOdtReader::ReadBookmark(TXML* node) {
    std::u16string name;
    node->GetAttribute("text:name", name);
    // The first bookmark of a name wins. A second one is not recorded, so its end finds no open
    // bookmark unless the first is still open.
    if (name.empty() || doc_.BookmarkNameExists(name, &st_.ExtraBookmarkNames)) return;
    FlushPendingSpace();
    auto bookmark = std::make_unique<TField>(fkBookmark);
    bookmark->Instruction = name;
    // Taken after the waiting space is written, as that space lies before the bookmark and moves
    // the offset by one.
    bookmark->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
    TField* added = doc_.AddField(std::move(bookmark));
    AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
    doc_.AddBookmarkName(name, added);
    // A point bookmark ends where it starts. A range stays in OpenFields until its end is read,
    // with its name in openBookmarks_ so that ReadBookmarkEnd can turn away unknown names without
    // a search.
    if (node->Tag == "text:bookmark") {
        EndMark(added);
    } else {
        st_.OpenFields.push_back(added);
        openBookmarks_.insert(name);
    }
}

void TOdtReader::ReadBookmarkEnd(TXML* node) {
    std::u16string name;
    node->GetAttribute("text:name", name);
    // Ends of bookmarks never begun, or already ended, are many ends in a hostile file.
    if (!openBookmarks_.contains(name)) return;
    auto& open = st_.OpenFields;
    // Only bookmarks of this story: an end whose start is in another one is ignored.
    for (size_t i = open.size(); i-- > openBase_;) {
        // The index is compared before it is lowered, so the search runs from the newest open
        // field down to openBase_ itself. If the start is in another story the name stays in
        // openBookmarks_, and its proper end can still close it.
        TField* f = open[i];
        if (f->Kind != fkBookmark || f->Instruction != name) continue;
        // A space waiting before the end mark belongs inside the bookmark.
        FlushPendingSpace();
        EndMark(f);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        openBookmarks_.erase(name);
        return;
    }
}

void TOdtReader::ReadOdtText(TXML* node, int32_t depth) {
    if (depth > kOdtMaxNesting) return;
    const std::string_view tag = node->Tag.View();
    const TOdtKeyword keyword = OdtKeyword(tag);
    switch (keyword) {
    case okText:
        return AppendCollapsed(std::u16string_view(node->Text));
    case okTextSpan:
        return ReadSpan(node, depth);
    case okTextS: {
        FlushPendingSpace();
        const std::string c = OdtAttr(node, "text:c");
        // Without a count the element stands for one space. A count outside 1 to 65535 adds none
        // at all; it is not cut down to the limit.
        const int32_t count = c.empty() ? 1 : OdtNumber(c, 0);
        if (count < 1 || count > 65535) return;
        ChargeWork(count);
        return AppendText(std::u16string(static_cast<size_t>(count), u' '));
    }
    case okTextTab:
    case okTextLineBreak:
        FlushPendingSpace();
        EmitOdtRunFormat();
        return AppendSpecial(keyword == okTextTab ? scTab : scLineBreak);
    case okTextA:
    case okDrawA:
        return ReadLink(node, depth);
    case okTextNote:
        return ReadOdtNote(node, depth);
    case okTextBookmark:
    case okTextBookmarkStart:
        return ReadBookmark(node);
    case okTextBookmarkEnd:
        return ReadBookmarkEnd(node);
    case okDrawFrame:
        // The picture goes into the paragraph at once. The paragraphs of a text box pass through
        // ReadBlock, which queues them because inParagraph_ is set, and ReadDeferred reads them
        // later.
        ReadFramePicture(node);
        // A text box's paragraphs follow the paragraph.
        for (TXML* box : node->Children())
            if (box->Tag == "draw:text-box") ReadOdtBody(box, depth + 1);
        return;
    // Comments, revision marks and drawings are no text of the paragraph.
    case okOfficeAnnotation:
    case okOfficeAnnotationEnd:
    case okTextTrackedChanges:
    case okTextRubyText:
    case okTextSoftPageBreak:
        return;
    default:
        break;
    }
    // Comes after the keyword switch, so only elements without a case there are compared with the
    // field table.
    if (ReadFieldElement(node, depth)) return;
    if (tag.starts_with("text:change") || tag.starts_with("text:reference-mark") ||
        tag.starts_with("draw:"))
        return;
    // Other fields and the rest show the text they hold.
    for (TXML* child : node->Children())
        ReadOdtText(child, depth + 1);
}

} // namespace vel
