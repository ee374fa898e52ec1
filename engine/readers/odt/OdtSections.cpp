// The OpenDocument reader's sections: a section with columns becomes a section of the
// document of its own, joined to its neighbours by continuous breaks.

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/odt/OdtReaderImpl.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// The companion bytes hold one kind byte for each character, so the last one tells how the
// paragraph closes. An empty paragraph matches no kind.
bool EndsWith(const TPar& p, uint8_t kind) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == kind;
}

// The room a header or footer takes from the page: its margin towards the text, or its
// least height when that is larger.
int32_t HeaderFooterRoom(TXML* props, std::string_view margin) {
    // Negative lengths count as nothing. A margin of 300 with a least height of 500 takes 500
    // twips.
    const int32_t own = std::clamp(ParseOdtLength(OdtAttr(props, margin)), 0, kMaxTwips);
    const int32_t least = std::clamp(ParseOdtLength(OdtAttr(props, "fo:min-height")), 0, kMaxTwips);
    return std::max(own, least);
}

// The paragraph's closing mark becomes the break that ends the section.
void MarkSectionBreak(TPar& p, const TSection& ended) {
    // A paragraph closed by something else, such as an earlier section break, keeps its ending.
    if (!EndsWith(p, scParagraphMark)) return;
    uint8_t* bytes = p.RunBuffer.Bytes();
    const int32_t at = p.BufferOffset(p.CharCount() - 1);
    // The record names the ended section by its handle. The record and the companion byte describe
    // the same character, so they have to change together.
    WriteRecord(bytes + at, ccSectionBreak, static_cast<int32_t>(ended.Handle()));
    p.Companion.Bytes()[p.CharCount() - 1] = scSectionBreak;
}

} // namespace

// ---- master pages ----

void TOdtReader::StartMasterPage(std::string_view family, std::string_view styleName,
                                 bool firstParagraph) {
    // Notes and header text stay on the page they belong to. This also keeps a header's own
    // paragraphs from starting another master page while one is being read.
    if (inNote_ || inHeaderFooter_ || doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks) ||
        doc_.Sections.empty())
        return;
    std::string pending;
    // The style's own master page wins. "Standard" stands in for the first paragraph alone, and
    // just while no master page has been read.
    if (const TOdtStyle* style = FindOdtStyle(family, styleName);
        style && !style->MasterPage.empty())
        pending = style->MasterPage;
    else if (firstParagraph && !masterPageRead_)
        pending = "Standard";
    if (pending.empty()) return;
    auto& pars = doc_.Paragraphs;
    const TSection* previous = nullptr;
    // The paragraph that asks for the page is already last in the list, so the one to close is at
    // size - 2. The first master page read sets up the existing section and needs no break.
    if (pars.size() > 1 && masterPageRead_) {
        TPar& before = *pars[pars.size() - 2];
        // When a section with columns has just closed, its break is already there and the section
        // opened after it is used.
        if (!EndsWith(before, scSectionBreak)) {
            TSection& ended = *doc_.Sections.back();
            ended.Format[sfBreakType] = 1;
            MarkSectionBreak(before, ended);
            ChargeWork(2 * static_cast<int64_t>(sizeof(TSection)));
            doc_.AddSection()->AssignFormat(ended);
        }
    }
    // Looked up after the possible AddSection, so it is the section before the one being set up.
    // It stays null for the document's first section, which ReadOdtMasterPage takes as the sign of
    // the first page.
    if (doc_.Sections.size() > 1) previous = doc_.Sections[doc_.Sections.size() - 2].get();
    masterPageRead_ = true;
    // Header and footer text goes through the same reader state as the body. The formats are put
    // back afterwards, and the list is set aside so that header paragraphs do not join the body's
    // list.
    const TCharFormat run = run_, emitted = emitted_;
    TAutoList* list = std::exchange(list_, nullptr);
    ReadOdtMasterPage(pending, *doc_.Sections.back(), previous);
    list_ = list;
    run_ = run;
    emitted_ = emitted;
}

void TOdtReader::ReadOdtMasterPage(std::string_view name, TSection& section,
                                   const TSection* previous) {
    TXML* master = NamedChild(masterStyles_, "style:master-page", Utf8ToWide(name));
    // A document whose first page style is not called "Standard" still has a first page.
    if (master == XmlEmptyNode() && !previous)
        master = masterStyles_->FindChild("style:master-page");
    // A later section that names an unknown page is left as it is.
    if (master == XmlEmptyNode()) return;
    const std::u16string layoutName = Utf8ToWide(OdtAttr(master, "style:page-layout-name"));
    if (!layoutName.empty()) {
        // An unknown name gives the empty node, which can still be asked for children, so the
        // lookups below need no checks between them.
        TXML* layout = NamedChild(stylesAutomatic_, "style:page-layout", layoutName);
        TXML* props = layout->FindChild("style:page-layout-properties");
        if (props != XmlEmptyNode()) {
            // Page size and margins come before the columns, because ReadOdtColumns shares out the
            // width between the margins.
            ReadPageLayout(props, section, previous);
            // The document has one page colour: the first page's ("transparent" is none).
            if (!previous)
                doc_.Settings.PageColor = ParseOdtColor(OdtAttr(props, "fo:background-color"));
            ReadOdtColumns(props, section);
        }
        // The header and footer sit inside the page's margins: the margin to the text
        // grows by their own margin or height.
        TPageSetup& page = section.PageSetup;
        TXML* header =
            layout->FindChild("style:header-style")->FindChild("style:header-footer-properties");
        if (header != XmlEmptyNode() && !OdtAttr(header, "fo:margin-bottom").empty()) {
            // The distance takes the old margin before the margin grows. With a top of 1134 and a
            // room of 283, the header starts at 1134 and the text at 1417.
            page[psHeaderDistance] = page[psTop];
            page[psTop] = std::clamp(page[psTop] + HeaderFooterRoom(header, "fo:margin-bottom"), 0,
                                     kMaxTwips);
        }
        TXML* footer =
            layout->FindChild("style:footer-style")->FindChild("style:header-footer-properties");
        if (footer != XmlEmptyNode() && !OdtAttr(footer, "fo:margin-top").empty()) {
            page[psFooterDistance] = page[psBottom];
            page[psBottom] = std::clamp(page[psBottom] + HeaderFooterRoom(footer, "fo:margin-top"),
                                        0, kMaxTwips);
        }
    }
    // Text read into a note takes the page's measures but no headers or footers.
    if (doc_.Flag(flReadIntoNote)) return;
    ReadOdtHeaderFooter(master->FindChild("style:header"), hfOddHeader, section, previous);
    ReadOdtHeaderFooter(master->FindChild("style:header-left"), hfEvenHeader, section, previous);
    ReadOdtHeaderFooter(master->FindChild("style:footer"), hfOddFooter, section, previous);
    ReadOdtHeaderFooter(master->FindChild("style:footer-left"), hfEvenFooter, section, previous);
    // Set from the first section alone: the flag is on when that section got a header or footer
    // for even pages.
    if (!previous)
        section.PageSetup.SetFlagByte(1, section.HeaderFooter[hfEvenHeader] ||
                                             section.HeaderFooter[hfEvenFooter]);
}

void TOdtReader::ReadOdtHeaderFooter(TXML* node, int32_t slot, TSection& section,
                                     const TSection* previous) {
    const size_t at = static_cast<size_t>(slot);
    section.HeaderFooter[at] = nullptr;
    // A header that is present but switched off counts as missing.
    const bool present = node != XmlEmptyNode() && OdtAttr(node, "style:display") != "false";
    // Without one of its own the section would show the previous section's: it gets an
    // empty one instead.
    if (!present && !(previous && previous->HeaderFooter[at])) return;
    // Each reading of a shared master page counts against the load budget.
    ChargeWork(256);
    TNoteScope scope(*this);
    auto holder = std::make_unique<TField>(fkHeaderFooter);
    // The document takes over the field, and the section keeps a plain pointer to it.
    TField* mark = doc_.AddField(std::move(holder));
    AppendRecord(ccMarkStart, static_cast<int32_t>(mark->Handle()));
    if (present) {
        // Header text names the automatic styles stored beside the master pages, not those of the
        // body. Together with inHeaderFooter_, this makes the style lookups find the right ones.
        TXML* const savedAutomatic = automaticStyles_;
        automaticStyles_ = stylesAutomatic_;
        inHeaderFooter_ = true;
        doc_.PushFlagOn(flReadIntoHeader);
        doc_.PushFlagOn(flTablesAsText);
        try {
            ReadOdtBody(node, 1);
        } catch (...) {
            // Both ways out undo the same changes, and the count given to PopFlags has to match
            // the two flags pushed above.
            doc_.PopFlags(2);
            inHeaderFooter_ = false;
            automaticStyles_ = savedAutomatic;
            throw;
        }
        doc_.PopFlags(2);
        inHeaderFooter_ = false;
        automaticStyles_ = savedAutomatic;
    }
    // The scope hands back the paragraphs read since it was opened. They are the story of this
    // mark and join the other header and footer stories.
    std::vector<TPar*> story = scope.Leave(mark);
    section.HeaderFooter[at] = mark;
    auto& target = st_.StoryPars[2];
    target.insert(target.end(), story.begin(), story.end());
}

TXML* TOdtReader::NamedChild(TXML* set, std::string_view tag, std::u16string_view name) const {
    // The first lookup in a set indexes its named children by tag and name, and later lookups use
    // that index. Children added to the set afterwards would not be found. Of two with the same
    // tag and name, the first wins.
    auto [index, fresh] = named_.try_emplace(set);
    if (fresh)
        for (TXML* child : set->Children())
            for (int32_t i = 0; i < child->AttributeCount(); ++i)
                if (child->AttributeName(i) == "style:name")
                    index->second.try_emplace(
                        {std::string(child->Tag.View()), child->AttributeValue(i)}, child);
    const auto found = index->second.find({std::string(tag), std::u16string(name)});
    return found == index->second.end() ? XmlEmptyNode() : found->second;
}

TXML* TOdtReader::OdtStyleProps(std::string_view name, std::string_view props) const {
    if (name.empty()) return XmlEmptyNode();
    return NamedChild(automaticStyles_, "style:style", Utf8ToWide(name))->FindChild(props);
}

// The text is read first and the breaks are put around it afterwards, since its last paragraph is
// known only then. Text, two-column section and more text become three sections.
void TOdtReader::ReadSection(TXML* node, int32_t depth) {
    TXML* props = OdtStyleProps(OdtAttr(node, "text:style-name"), "style:section-properties");
    const int32_t columns =
        OdtNumber(OdtAttr(props->FindChild("style:columns"), "fo:column-count"), 1);
    // Only columns need a section of their own; breaks never stand in a table or a note.
    if (inSection_ || inNote_ || table_.Depth > 0 || columns <= 1 || doc_.Sections.empty())
        return ReadOdtBody(node, depth);
    inSection_ = true;
    // The last paragraph on entry is still open and takes the section's first text. With three
    // paragraphs, number 2 (from zero) is open and number 1 ends the text before.
    const size_t before = doc_.Paragraphs.size();
    ReadOdtBody(node, depth);
    inSection_ = false;
    auto& pars = doc_.Paragraphs;
    // No paragraph was finished inside, so there is nothing to put a break on.
    if (pars.size() <= before) return;
    ChargeWork(2 * static_cast<int64_t>(sizeof(TSection)));
    // The text before ends its section with a continuous break.
    if (before >= 2 && !EndsWith(*pars[before - 2], scSectionBreak)) {
        TSection& previous = *doc_.Sections.back();
        previous.Format[sfBreakType] = 0;
        MarkSectionBreak(*pars[before - 2], previous);
        doc_.AddSection()->AssignFormat(previous);
    }
    TSection& own = *doc_.Sections.back();
    own.Format[sfBreakType] = 0;
    ReadOdtColumns(props, own);
    // The last paragraph is the open one for the text that follows, so the break goes on the one
    // before it.
    MarkSectionBreak(*pars[pars.size() - 2], own);
    TSection& after = *doc_.AddSection();
    // The section after starts as a copy of the one with columns, so its column fields have to be
    // set back to a single column.
    after.AssignFormat(own);
    after.Format[sfColumnCount] = 1;
    after.Format[sfEqualColumns] = 1;
    after.Format[sfLineBetween] = 0;
}

void TOdtReader::ReadOdtColumns(TXML* props, TSection& section) {
    TXML* columns = props->FindChild("style:columns");
    TSectionFormat& f = section.Format;
    const int32_t gap = std::clamp(ParseOdtLength(OdtAttr(columns, "fo:column-gap")), 0, kMaxTwips);
    // Equal columns are set up first and stand unless usable widths are found below. Without a
    // column element this gives one column.
    f[sfColumnCount] =
        std::clamp(OdtNumber(OdtAttr(columns, "fo:column-count"), 1), 1, MAX_COLUMNS);
    f[sfColumnGap] = gap;
    f[sfEqualColumns] = 1;
    TXML* separator = columns->FindChild("style:column-sep");
    f[sfLineBetween] =
        separator != XmlEmptyNode() && OdtAttr(separator, "style:style") != "none" ? 1 : 0;
    std::vector<int64_t> relative, spacing;
    for (TXML* column : columns->Children()) {
        if (column->Tag != "style:column" || relative.size() >= MAX_COLUMNS) continue;
        std::string width = OdtAttr(column, "style:rel-width");
        // Relative widths are written with a star, as in "3*".
        if (width.ends_with('*')) width.pop_back();
        // The cap keeps the product with the page width well inside 64 bits.
        relative.push_back(std::clamp(OdtNumber(width, 0), 0, 1 << 20));
        const std::string end = OdtAttr(column, "fo:end-indent");
        // Entry k is the space after column k: its end indent, or the common gap, plus the start
        // indent of the next column. An end indent of 200 and a start indent of 150 give 350.
        spacing.push_back(end.empty() ? gap : std::clamp(ParseOdtLength(end), 0, kMaxTwips));
        if (spacing.size() > 1)
            spacing[spacing.size() - 2] +=
                std::clamp(ParseOdtLength(OdtAttr(column, "fo:start-indent")), 0, kMaxTwips);
    }
    int64_t sum = 0;
    for (int64_t r : relative)
        sum += r;
    const TPageSetup& page = section.PageSetup;
    const int64_t available = int64_t{page[psWidth]} - page[psLeft] - page[psRight];
    // Widths that sum to nothing, or a page without room, give equal columns.
    if (relative.empty() || sum <= 0 || available <= 0) return;
    const int32_t count = static_cast<int32_t>(relative.size());
    f[sfColumnCount] = count;
    f[sfEqualColumns] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Each column gives up half of the space on either side. Shares of 1 and 3 over 9000 twips
        // with a space of 400 give 2250 - 200 = 2050 and 6750 - 200 = 6550, which with the space
        // fill the 9000.
        int64_t width = relative[k] * available / sum;
        if (i + 1 < count) width -= spacing[k] / 2;
        if (i > 0) width -= spacing[k - 1] / 2;
        f.Column(i, clWidth) = static_cast<int32_t>(std::clamp<int64_t>(width, 1, kMaxTwips));
        f.Column(i, clGap) =
            i + 1 < count ? static_cast<int32_t>(std::clamp<int64_t>(spacing[k], 0, kMaxTwips)) : 0;
    }
}

// A document that ends with a section ends in it: the empty paragraph after the last break
// goes, and the break becomes a paragraph mark.
void TOdtReader::DropTrailingSection() {
    auto& pars = doc_.Paragraphs;
    // The last paragraph has to be empty, or text would be lost, and one section has to remain.
    if (pars.size() < 2 || pars.back()->CharCount() > 0 || doc_.Sections.size() < 2) return;
    TPar& previous = *pars[pars.size() - 2];
    if (!EndsWith(previous, scSectionBreak)) return;
    TPar::Recycle(pars.back());
    pars.pop_back();
    // The current paragraph must not stay on the one just removed.
    st_.CurPar = pars.back();
    // The section opened after the break goes, which leaves the one that the break ended as the
    // last.
    doc_.Sections.pop_back();
    const int32_t at = previous.BufferOffset(previous.CharCount() - 1);
    // The reverse of MarkSectionBreak: again the record and the companion byte change together.
    WriteRecord(previous.RunBuffer.Bytes() + at, ccSpecialChar, scParagraphMark);
    previous.Companion.Bytes()[previous.CharCount() - 1] = scParagraphMark;
    doc_.SetFlag(flSectionRangesStale, true);
}

} // namespace vel
