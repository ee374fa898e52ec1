/*
 * Writes a marked-up description of one section and turns the ids of its links back into actions.
 * BuildSectionDescription brings the document's section list up to date, then a TSectionDescriber
 * appends group after group to the output, with a bit mask deciding which headings are followed by
 * a body. Settings that can be changed come with a link whose id says what to change, and
 * DecodeSectionLink reverses that encoding, so the two have to change together. Sections are
 * counted from 0 in the code but from 1 in the texts and link ids.
 */
#include "panels/SectionDescription.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "panels/HyperMarkup.h"
#include "platform/text/CodePage.h"
#include "ui/MenuResource.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace vel {

// Named, so that helpers of other panels compiled in the same unit cannot clash.
namespace section_text {
namespace {

constexpr int32_t kCustomPaper = 35;

constexpr std::array<const char*, SECTION_GROUPS> kGroupTitles = {
    "Breaks",         "Page Settings",   "Column Settings",
    "Page Numbering", "Headers/Footers", "Footnotes/Endnotes"};
// Indexed by the result of BreakKind, 0 to 3. The names are in lower case, and Breaks raises the
// first letter because they start a sentence there.
constexpr std::array<const char*, 4> kBreakNames = {
    "continuous section break", "next page section break", "even page section break",
    "odd page section break"};
// Indexed by slot. The two first-page slots come last, which InheritedSlot relies on when it
// chooses between "is" and "are" with slot >= hfFirstHeader.
constexpr std::array<const char*, HEADER_FOOTER_SLOTS> kSlotNames = {
    "Even Page header", "Odd Page header",   "Even Page footer",
    "Odd Page footer",  "First Page header", "First Page footer"};
// What the inherited text calls the pages a slot is for.
constexpr std::array<const char*, HEADER_FOOTER_SLOTS> kSlotPages = {
    "Even pages", "Odd pages", "Even pages", "Odd pages", "First page", "First page"};
constexpr std::array<int32_t, HEADER_FOOTER_SLOTS> kSlotOrder = {
    hfOddHeader, hfOddFooter, hfEvenHeader, hfEvenFooter, hfFirstHeader, hfFirstFooter};

bool IsFooterSlot(int32_t slot) {
    return slot == hfEvenFooter || slot == hfOddFooter || slot == hfFirstFooter;
}

// Each slot owns four consecutive ids, one per action. Slot 2 with action 1 lies 9 past
// slHeaderFooterFirst, and DecodeSectionLink gets both back as 9 / 4 = 2 and 9 % 4 = 1. An action
// above 3 would run into the next slot.
int32_t SlotLink(int32_t slot, int32_t action) {
    return slHeaderFooterFirst + 4 * slot + action;
}

// The arguments are views, often of temporaries such as Num(n). Those live until the end of the
// full expression, which is long enough because the result is a string of its own.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return FillSectionPattern(pattern, args);
}

std::string Num(int32_t n) {
    return std::to_string(n);
}

std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text;
}

// A length as the user reads it, without the unit: hundredths of the unit, no trailing zeros.
std::string Measure(int32_t twips) {
    // A unit value of 127 becomes 1.27, which then gets the decimal separator of the locale.
    // Escaping comes last so that it covers the separator as well.
    return MarkupSafe(
        UseLocaleDecimalSeparator(FormatGeneralNumber(TwipsToUnitValue(twips) / 100.0)));
}

// Note numbers may be the symbols * † ‡ §, which come as code page 1252 bytes.
std::string NoteNumber(int32_t number, int32_t format) {
    // The bytes are widened through code page 1252 first: the dagger is byte 0x86 there and
    // becomes U+2020, which takes three bytes in UTF-8. Copied unconverted, that byte would not be
    // valid UTF-8.
    return MarkupSafe(WideToUtf8(AnsiToWide(1252, FormatNoteNumber(number, format))));
}

std::string CheckBox(int32_t id, bool on) {
    return MakeHyperLink(id, std::string(1, on ? hmChecked : hmUnchecked));
}

std::string Change(int32_t id) {
    return MakeHyperLink(id, "Change...");
}

// Takes the number shown to the user, counted from 1. Section 3 gets the id slSectionBase + 3,
// which DecodeSectionLink turns into index 2.
std::string SectionLink(int32_t number) {
    return MakeHyperLink(slSectionBase + number, "Section " + Num(number));
}

// A break type outside 0 to 3 is described as a next page break, which keeps the result a valid
// index into kBreakNames.
int32_t BreakKind(const TSection& section) {
    const int32_t kind = section.BreakType();
    return kind >= 0 && kind <= 3 ? kind : 1;
}

class TSectionDescriber {
public:
    // The index must be valid, since the section is looked up right here. sections_ refers to the
    // document's own list, which must not be rebuilt while the describer is in use. It is declared
    // ahead of section_, whose initialiser reads it.
    TSectionDescriber(std::string& out, TDoc& doc, int32_t index, uint8_t openGroups)
        : out_(out), doc_(doc), sections_(doc.SectionsByPosition), n_(index), number_(index + 1),
          section_(*sections_[static_cast<size_t>(index)]), openGroups_(openGroups) {}

    void Write() {
        if (sections_.size() > 1) AppendSectionGroup(sgBreaks);
        for (int32_t g = sgPageSettings; g < SECTION_GROUPS; ++g)
            AppendSectionGroup(g);
        out_ += "\r\r";
    }

private:
    bool Open(int32_t group) const { return (openGroups_ >> group) & 1; }
    // The break type stored in a section is that of the break at its end, so the break before this
    // section is found in the previous one. The test on n_ comes first because Previous() needs an
    // earlier section.
    bool ContinuousBefore() const { return n_ > 0 && Previous().BreakType() == 0; }
    const TSection& Previous() const { return *sections_[static_cast<size_t>(n_ - 1)]; }
    bool IsLast() const { return n_ + 1 == static_cast<int32_t>(sections_.size()); }

    void AppendSectionGroupHeading(int32_t group) {
        out_ += out_.empty() ? "\r" : "\r\r\x10\r";
        const bool open = Open(group);
        out_ += MakeHyperLink(group, std::string(1, open ? hmMinusBox : hmPlusBox));
        out_ += hmBold;
        out_ += hmInertLink;
        out_ += hmHeader + Num(group) + hmHeaderEnd + kGroupTitles[static_cast<size_t>(group)];
        if (open) out_ += ':';
        out_ += hmBold;
        out_ += hmInertLink;
    }

    void AppendSectionGroup(int32_t group) {
        AppendSectionGroupHeading(group);
        if (!Open(group)) return;
        out_ += "\r";
        firstInBody_ = true;
        switch (group) {
        case sgBreaks:
            Breaks();
            break;
        case sgPageSettings:
            PageSettings();
            break;
        case sgColumns:
            Columns();
            break;
        case sgPageNumbering:
            PageNumbering();
            break;
        case sgHeadersFooters:
            HeadersFooters();
            break;
        default:
            Notes();
            break;
        }
    }

    // The body's first text starts a line, every further one a paragraph of its own.
    void Paragraph(std::string_view text) {
        out_ += firstInBody_ ? "\r" : "\r\r";
        firstInBody_ = false;
        out_ += text;
    }
    void Line(std::string_view text) {
        out_ += "\r";
        firstInBody_ = false;
        out_ += text;
    }

    void Breaks() {
        // The pattern takes the section with the footnotes first, then the one that starts on a
        // new page. It serves both neighbours, and in each case only the other section is a link,
        // as this one is already being described.
        const std::string_view footnotesNote =
            "\x0BNote:\x0B %s includes bottom-aligned footnotes on its last page. To avoid "
            "mixing footnotes from different sections on the same page, %s will start on a new "
            "page despite the fact that a continuous section break precedes it.";
        if (n_ > 0) {
            const std::string name = Capitalised(kBreakNames[BreakKind(Previous())]);
            Paragraph(Fill("%s before.", {MakeHyperLink(slBreakBefore, name)}));
            if (Previous().NewPageAfterBreak)
                Paragraph(
                    Fill(footnotesNote, {SectionLink(number_ - 1), "Section " + Num(number_)}));
        }
        if (!IsLast()) {
            const std::string name = Capitalised(kBreakNames[BreakKind(section_)]);
            Paragraph(Fill("%s after.", {MakeHyperLink(slBreakAfter, name)}));
            if (section_.NewPageAfterBreak)
                Paragraph(
                    Fill(footnotesNote, {"Section " + Num(number_), SectionLink(number_ + 1)}));
        }
    }

    void PageSettings() {
        const TPageSetup& setup = section_.PageSetup;
        const std::string unit = GetUnitSuffix();
        const int32_t size = FindPageSizeIndex(setup[psWidth], setup[psHeight]);
        const bool landscape = setup[psLandscape] & 0xFF;
        const std::string paper =
            size == kCustomPaper ? Fill("custom, %s x %s%s",
                                        {Measure(setup[psWidth]), Measure(setup[psHeight]), unit})
                                 : MarkupSafe(GetPageSizeName(size, landscape));
        Paragraph(Fill("Paper format: %s, %s. %s",
                       {paper, landscape ? "landscape orientation" : "portrait orientation",
                        Change(slPaper)}));
        Paragraph(Fill("Margins: left %s%s, top %s%s, right %s%s, bottom %s%s, header %s%s, "
                       "footer %s%s. %s",
                       {Measure(setup[psLeft]), unit, Measure(setup[psTop]), unit,
                        Measure(setup[psRight]), unit, Measure(setup[psBottom]), unit,
                        Measure(setup[psHeaderDistance]), unit, Measure(setup[psFooterDistance]),
                        unit, Change(slMargins)}));
        if (ContinuousBefore()) GroupNote();
        out_ += "\r\r" + CheckBox(slMirrorMargins, setup.MirrorMargins()) +
                "Mirror margins in all the document sections";
    }

    // The pages of a section joined to the one before by a continuous break take the page
    // setup of the first section of the run.
    void GroupNote() {
        // The result g counts from 1. No note is written when the start is not in the list or does
        // not lie before this section, since there are then no other settings to name.
        const TSection* start = doc_.GetSectionGroupStart(section_.FirstParagraph);
        const auto at = std::find(sections_.begin(), sections_.end(), start);
        if (at == sections_.end()) return;
        const int32_t g = static_cast<int32_t>(at - sections_.begin()) + 1;
        if (g >= number_) return;
        const std::string n = Num(number_);
        // A series means that more than one break lies between the start and this section. For
        // section 4 in a run that starts at 2, g is 2 and below 3, so the break to change is the
        // one after section 3. For section 3 in that run, it is the one after section 2, the start
        // itself.
        const bool series = g < number_ - 1;
        const std::string separatedBy = series ? "by a series of \x0B"
                                                 "Continuous\x0B Section Breaks"
                                               : "by a \x0B"
                                                 "Continuous\x0B Section Break";
        const std::string text =
            "\x0BNote:\x0B The above settings are those of Section %d. Even so, the pages of "
            "Section %d currently display with the margins and page format of %s. This is "
            "because Section %d is separated from %s " +
            separatedBy +
            ". If you want the Section %d pages to display with their own individual "
            "settings, you need to change the \x0Btype\x0B of section break separating Section "
            "%d from %s.\r%s";
        Paragraph(Fill(text, {n, n, SectionLink(g), n, SectionLink(g), n, n,
                              SectionLink(series ? number_ - 1 : g),
                              MakeHyperLink(slBreakBefore, "Click here to change break type.")}));
    }

    void Columns() {
        const int32_t count = section_.Format[sfColumnCount];
        if (count <= 1) {
            Paragraph(Fill("1 column. %s", {Change(slColumns)}));
            return;
        }
        Paragraph(Fill("%d columns; %s%s. %s",
                       {Num(count),
                        section_.Format[sfEqualColumns] ? "equal column width"
                                                        : "columns can have different widths",
                        section_.Format[sfLineBetween] ? "; line between columns" : "",
                        Change(slColumns)}));
    }

    void PageNumbering() {
        // The number style is the low byte. A decimal style gives the sample "1, 2, 3, 4, 5, ...",
        // and a first page number of -1 stands for continued numbering.
        const int32_t style = section_.PageNumberFormat & 0xFF;
        std::string sample;
        for (int32_t i = 1; i <= 5; ++i)
            sample += FormatNumberAs(i, style) + ", ";
        sample += "...";
        const std::string start =
            section_.FirstPageNumber == -1
                ? "numbering continues from previous section"
                : "numbering starts at " + FormatNumberAs(section_.FirstPageNumber, style);
        Paragraph(
            Fill("Default number format: %s; %s. %s", {sample, start, Change(slPageNumbering)}));
    }

    // ---- headers and footers ----

    // The slot's text when the document has it, else nullptr (an empty slot, or a holder
    // that an edit took out of the text).
    const TField* Filled(const TSection& section, int32_t slot, TDocRange* range = nullptr) {
        // The range is written only on success, so a caller may use it only after a non-null
        // result. Blank keeps to this through the order of its tests.
        const TField* field = section.HeaderFooter[static_cast<size_t>(slot)];
        TDocRange r;
        if (!field || !doc_.GetFieldRange(field, r)) return nullptr;
        if (range) *range = r;
        return field;
    }
    // A single empty paragraph.
    bool Blank(const TSection& section, int32_t slot) {
        TDocRange r;
        return Filled(section, slot, &r) && r.Start.Par == r.End.Par && r.End.Offset == 1;
    }

    static std::string Word(int32_t slot) { return IsFooterSlot(slot) ? "footer" : "header"; }
    static std::string Name(int32_t slot) { return kSlotNames[static_cast<size_t>(slot)]; }

    std::string Missing(int32_t slot) {
        return Fill("No own " + Name(slot) + ". %s",
                    {MakeHyperLink(SlotLink(slot, hfaCreate), "Create")});
    }
    std::string Existing(int32_t slot, std::string_view view) {
        return Fill(Name(slot) + ". %s or %s",
                    {MakeHyperLink(SlotLink(slot, hfaView), view),
                     MakeHyperLink(SlotLink(slot, hfaDelete), "Delete")});
    }

    // Whether any laid-out page shows the text; unknown while pagination has not reached the
    // end of the document, since a page not laid out yet may show it.
    enum class TShown { Yes, No, Unknown };
    TShown ShownOnAPage(const TField* field) {
        if (!doc_.Pagination.Complete || doc_.Pagination.RelayoutPending) return TShown::Unknown;
        for (const TPage* page : doc_.Pages)
            if (page && (page->HeaderObject == field || page->FooterObject == field))
                return TShown::Yes;
        return TShown::No;
    }

    // Expects a filled slot. A blank text in the first section reads as missing, because no
    // earlier section could supply one. In a later section a blank text takes the place of an
    // inherited one, so it is named and can be deleted.
    void OwnSlot(int32_t slot) {
        const std::string viewEdit =
            "View" + std::string(hmNoBreakSpace) + "/" + std::string(hmNoBreakSpace) + "Edit";
        const TField* field = Filled(section_, slot);
        if (Blank(section_, slot)) {
            if (n_ > 0)
                out_ += Fill("Blank " + Name(slot) + ". %s or %s",
                             {MakeHyperLink(SlotLink(slot, hfaView), viewEdit),
                              MakeHyperLink(SlotLink(slot, hfaDelete), "Delete")});
            else
                out_ += Missing(slot);
            return;
        }
        out_ += Existing(slot, viewEdit);
        // The note needs a definite No: while pagination is unfinished, ShownOnAPage gives Unknown
        // and nothing is claimed.
        if (doc_.ViewMode == 0 && ShownOnAPage(field) == TShown::No)
            Line("\x0E\x0BNote:\x0B currently, none of the document pages use this " + Word(slot) +
                 ".\x0E");
    }

    void InheritedSlot(int32_t slot) {
        // Walks back to the nearest earlier section that has the slot filled, or else to the first
        // section. From section 4, with the slot filled in section 2, m goes from 2 to 1 and the
        // link names section 2. n_ must be at least 1, since the walk starts at n_ - 1.
        int32_t m = n_ - 1;
        while (m > 0 && !Filled(*sections_[static_cast<size_t>(m)], slot))
            --m;
        const TSection& found = *sections_[static_cast<size_t>(m)];
        // A blank text in the first section counts as missing, as in OwnSlot. A blank one found in
        // a later section is still reported as the text in use.
        if (!Filled(found, slot) || (m == 0 && Blank(found, slot))) {
            out_ += Missing(slot);
            return;
        }
        const std::string n = Num(number_);
        out_ += Fill("Section %d has no defined individual " + Name(slot) + ". The " +
                         kSlotPages[static_cast<size_t>(slot)] + " of Section %d " +
                         (slot >= hfFirstHeader ? "is" : "are") + " currently using the " +
                         Name(slot) + " of %s. %s.",
                     {n, n, SectionLink(m + 1),
                      MakeHyperLink(SlotLink(slot, hfaCreateOwn),
                                    "Create own " + Name(slot) + " for Section " + n)});
    }

    void HeadersFooters() {
        const std::string n = Num(number_);
        if (!ContinuousBefore()) {
            for (int32_t slot : kSlotOrder) {
                Paragraph("");
                if (Filled(section_, slot))
                    OwnSlot(slot);
                else if (n_ == 0)
                    out_ += Missing(slot);
                else
                    InheritedSlot(slot);
            }
            out_ += "\r\r" +
                    CheckBox(slDifferentFirstPage, section_.PageSetup.DifferentFirstPage()) +
                    "Different header and footer on the first page of Section " + n;
        } else {
            Line(Fill("The document pages of Section %d use headers and footers of previous "
                      "section because Section %d is separated from previous section by a "
                      "\x0B"
                      "Continuous\x0B Section Break.",
                      {n, n}));
            // Texts of its own stay listed with view and delete links although no page shows them;
            // empty slots are passed over and get no link to create one.
            const bool own = std::any_of(kSlotOrder.begin(), kSlotOrder.end(),
                                         [&](int32_t slot) { return Filled(section_, slot); });
            if (own) {
                out_ += Fill(" But Section %d still has its own headers/footers that are not used "
                             "by any of the document pages:\r",
                             {n});
                for (int32_t slot : kSlotOrder)
                    if (Filled(section_, slot)) Line(Existing(slot, "View"));
            }
        }
        out_ += "\r\r" + CheckBox(slDifferentOddEven, section_.PageSetup.DifferentOddEven()) +
                "Different headers/footers on odd and even pages in all the document sections";
    }

    // ---- notes ----

    void Notes() {
        const TNoteSettings& foot = section_.Footnotes;
        const TNoteSettings& end = section_.Endnotes;
        auto sample = [](int32_t format) {
            std::string text;
            for (int32_t i = 1; i <= 4; ++i)
                text += NoteNumber(i, format) + ", ";
            return text + "...";
        };
        static constexpr std::array<const char*, 3> numbering = {
            "numbering continues from previous section", "numbering restarts with each new section",
            "numbering restarts on each new page"};
        // Restart values outside the table are read as 0, continued numbering. For endnotes only
        // the value 1 means a restart, with each section, and other values read as continued.
        const int32_t footRestart = foot.Restart >= 0 && foot.Restart <= 2 ? foot.Restart : 0;
        Paragraph(Fill("Footnote location: %s; number format: %s; footnote numbering starts at: "
                       "%s; %s. %s",
                       {foot.Position == 1 ? "bottom of page" : "below text",
                        sample(foot.NumberFormat), NoteNumber(foot.StartNumber, foot.NumberFormat),
                        numbering[static_cast<size_t>(footRestart)], Change(slFootnoteOptions)}));
        Paragraph(Fill("Endnote location: %s; number format: %s; endnote numbering starts at: "
                       "%s; %s. %s",
                       {end.Position == 3 ? "end of document" : "end of section",
                        sample(end.NumberFormat), NoteNumber(end.StartNumber, end.NumberFormat),
                        numbering[end.Restart == 1 ? 1 : 0], Change(slEndnoteOptions)}));
        out_ += "\r\r" + CheckBox(slSuppressEndnotes, section_.PageSetup.NoEndnotesHere()) +
                "Suppress endnotes";
        // The value 1 in NoteSeparators stands for footnotes and 2 for endnotes. Both are kept in
        // the document, so these boxes show the same state for each section.
        out_ += "\r\r" + CheckBox(slFootnoteSeparators, doc_.NoteSeparators & 1) +
                "Footnote separators in all the document sections";
        out_ += "\r\r" + CheckBox(slEndnoteSeparators, doc_.NoteSeparators & 2) +
                "Endnote separators in all the document sections";
    }

    std::string& out_;
    TDoc& doc_;
    const std::vector<TSection*>& sections_;
    int32_t n_;      // the section's index
    int32_t number_; // the number the texts give it
    const TSection& section_;
    uint8_t openGroups_;
    bool firstInBody_ = true;
};

} // namespace
} // namespace section_text

using section_text::TSectionDescriber;

// Replaces %s and %d alike with the next argument, as the arguments are already text. Inserted
// text is not scanned again, so a percent sign in a paper name stays as it is. Once the arguments
// run out, further placeholders are copied literally: "%d columns; %s" with the single argument 3
// gives "3 columns; %s". Surplus arguments are ignored.
std::string FillSectionPattern(std::string_view pattern,
                               std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The text goes in unescaped, which lets marks such as check boxes work inside a link. Text that
// could contain markup characters has to pass through MarkupSafe beforehand.
std::string MakeHyperLink(int32_t id, std::string_view text) {
    std::string link;
    link += hmLink;
    link += hmHeader;
    link += std::to_string(id);
    link += hmHeaderEnd;
    link += text;
    link += hmLink;
    return link;
}

bool BuildSectionDescription(std::string& out, TDoc& doc, int32_t sectionIndex,
                             uint8_t openGroups) {
    out.clear();
    // This has to come first, because the check below and the describer both read
    // SectionsByPosition. For an index out of range the text stays empty and the result is false.
    doc.UpdateSectionRanges();
    if (sectionIndex < 0 || sectionIndex >= static_cast<int32_t>(doc.SectionsByPosition.size()))
        return false;
    TSectionDescriber(out, doc, sectionIndex, openGroups).Write();
    return true;
}

int32_t SectionIndexOf(TDoc& doc, THandle section) {
    // The handle may not resolve to a section, hence the early -1. The list is refreshed before
    // the search, so the index fits the current order and can be passed to
    // BuildSectionDescription.
    const TSection* own = TSection::ResolveFor(section, &doc).Own();
    if (!own) return -1;
    doc.UpdateSectionRanges();
    const std::vector<TSection*>& list = doc.SectionsByPosition;
    const auto at = std::find(list.begin(), list.end(), own);
    return at == list.end() ? -1 : static_cast<int32_t>(at - list.begin());
}

TSectionLink DecodeSectionLink(int32_t id, int32_t sectionCount) {
    using K = TSectionLinkKind;
    // A link returned without setting Kind keeps its default; this is the answer for negative ids
    // and for section numbers beyond the current count.
    TSectionLink link;
    if (id < 0) return link;
    if (id < SECTION_GROUPS) {
        link.Kind = K::Group;
        link.Group = id;
    } else if (id >= slHeaderFooterFirst && id < slDifferentFirstPage) {
        link.Kind = K::HeaderFooter;
        link.Slot = (id - slHeaderFooterFirst) / 4;
        link.Action = (id - slHeaderFooterFirst) % 4;
    } else if (id > slSectionBase) {
        // Checked against the list as it is now: the description may be older than an edit.
        if (id - slSectionBase > sectionCount) return link;
        link.Kind = K::Section;
        link.Section = id - slSectionBase - 1;
    } else {
        // The order has to match the ids from slBreakBefore to slPageNumbering, since the distance
        // from slBreakBefore is the index: slBreakBefore itself gives 0. Ids above slPageNumbering
        // are told apart by comparison, and what is left over is taken as the endnote options.
        static constexpr std::array<K, 10> fixed = {
            K::BreakBefore,       K::BreakAfter,    K::Columns,          K::Paper,
            K::Margins,           K::MirrorMargins, K::SuppressEndnotes, K::FootnoteSeparators,
            K::EndnoteSeparators, K::PageNumbering};
        if (id <= slPageNumbering)
            link.Kind = fixed[static_cast<size_t>(id - slBreakBefore)];
        else
            link.Kind = id == slDifferentFirstPage ? K::DifferentFirstPage
                        : id == slDifferentOddEven ? K::DifferentOddEven
                        : id == slFootnoteOptions  ? K::FootnoteOptions
                                                   : K::EndnoteOptions;
    }
    return link;
}

} // namespace vel
