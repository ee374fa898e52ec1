#pragma once
// Small documents for pagination tests, built through the model: paragraphs of one-word
// lines on narrow pages, so that a test says how many lines a page holds and which lines of
// which paragraph land where. Sections, table rows and notes are made as readers make them.

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "tests/engine/LayoutFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace vel::test {

class PageTest : public LayoutTest {
public:
    // A text width that holds one "nnnn " word per line (36 pixels each, two need 68).
    static constexpr int32_t kTextWidth = 720;
    static constexpr int32_t kMargin = 1440;

    void SetUp() override {
        LayoutTest::SetUp();
        doc.ViewMode = 0;
        PageOfLines(doc.Sections.front().get(), 10);
    }
    // Also run between the cases of a table: the document is empty again.
    void TearDown() override {
        doc.FreeLayout();
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(doc.ParagraphCount() - 1);
        for (auto* texts : {&notes_, &endnotes_, &headers_}) {
            for (TPar* t : *texts)
                TPar::Recycle(t);
            texts->clear();
        }
        doc.Fields.clear();
        doc.Sections.resize(1);
        doc.Sections.front()->SetDefaults();
        doc.SetFlag(flSectionRangesStale, true);
        doc.PostActions.Reset();
        doc.Pagination = {};
        doc.View = nullptr;
        rows_.clear();
    }

    TDoc& Doc() { return doc; }

    // Twips of one line of 12-point Times New Roman.
    int32_t LineTwips() {
        if (lineTwips_ == 0) {
            TDoc scratch;
            TPar* p = scratch.GetParagraph(0);
            p->RunBuffer = In(Times()).Text("n").ParMark().Memory();
            p->RebuildCompanion();
            p->RebuildLines(true, 7200);
            lineTwips_ = p->Lines.front()->HeightTwips;
        }
        return lineTwips_;
    }
    // A page whose body holds exactly the given number of plain lines.
    void PageOfLines(TSection* section, int32_t lines, int32_t headerDistance = 720) {
        TPageSetup& s = section->PageSetup;
        s[psWidth] = kTextWidth + 2 * kMargin;
        s[psLeft] = s[psRight] = kMargin;
        s[psTop] = s[psBottom] = kMargin;
        s[psHeight] = 2 * kMargin + lines * LineTwips() + LineTwips() / 2;
        s[psHeaderDistance] = s[psFooterDistance] = headerDistance;
        doc.UpdatePixelMetrics();
    }

    // Words of 12-point Times New Roman, one a line on the narrow page.
    static RunBuilder Words(int32_t count, RunBuilder run = In(Times())) {
        for (int32_t i = 0; i < count; ++i)
            run.Text(i + 1 < count ? "nnnn " : "nnnn");
        return run;
    }
    // A paragraph of one-word lines; the last line holds the paragraph mark.
    TPar* Para(int32_t lines, const TParFormat& format = DefaultParFormat) {
        return Add(Words(lines).ParMark(), format);
    }
    static TParFormat With(std::initializer_list<std::pair<int, int32_t>> words,
                           TParFormat format = DefaultParFormat) {
        for (const auto& [word, value] : words)
            format[word] = value;
        return format;
    }

    // A paragraph that ends its section with a break of the kind; returns the section it
    // ends (the document's last section then covers what follows).
    TSection* EndSection(int32_t lines, int32_t breakKind, int32_t columns = 1) {
        TSection* ended = doc.Sections.back().get();
        ended->Format[sfBreakType] = breakKind;
        ended->Format[sfColumnCount] = columns;
        Add(Words(lines).Text(" ").Rec(ccSectionBreak, static_cast<int32_t>(ended->Handle())));
        TSection* next = doc.AddSection();
        next->PageSetup = ended->PageSetup;
        return ended;
    }

    // A table row: one paragraph of the given lines per cell, then the row-end paragraph.
    TTableRow* Row(std::initializer_list<int32_t> cellLines, int32_t cellWidth = 720) {
        rows_.push_back(std::make_unique<TTableRow>(&doc));
        TTableRow* row = rows_.back().get();
        row->Format.CellCount = static_cast<int32_t>(cellLines.size());
        int32_t edge = 0, c = 0;
        for (int32_t lines : cellLines) {
            edge += cellWidth;
            row->Format.Cells[static_cast<size_t>(c++)].RightEdge = edge;
            Add(Words(lines).Rec(ccCellEnd, 0), DefaultCellParFormat);
        }
        Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
        return row;
    }

    // Footnotes (or endnotes) of the given lines referred to at the end of a main-text
    // paragraph of one line, one after the other; the note texts go to the footnote
    // (endnote) story.
    TPar* ParaWithFootnote(int32_t noteLines, bool endnote = false, int32_t notes = 1) {
        RunBuilder run = In(Times()).Text("nnnn");
        std::vector<TField*> references;
        for (int32_t k = 0; k < notes; ++k) {
            auto holder = std::make_unique<TField>(fkNote);
            holder->Endnote = endnote ? 1 : 0;
            auto reference = std::make_unique<TField>(fkNoteReference);
            reference->Note = holder.get();
            reference->Flags = FIELD_AUTO_NUMBERED;
            holder->Reference = reference.get();
            const THandle ref = reference->Handle(), note = holder->Handle();
            run.Start(ref).Special(scNoteNumber).End(ref);
            RunBuilder text = Words(noteLines, In(Times()).Start(note));
            // Note texts follow the main text in the paragraph list: FinishNotes puts them there.
            TPar* n = TPar::Allocate(&doc);
            n->Format = DefaultParFormat;
            n->RunBuffer = text.End(note).ParMark().Memory();
            n->RebuildCompanion();
            (endnote ? endnotes_ : notes_).push_back(n);
            references.push_back(reference.get());
            doc.AddField(std::move(holder));
            doc.AddField(std::move(reference));
        }
        TPar* p = Add(run.ParMark());
        for (int32_t k = 0; k < notes; ++k) {
            references[static_cast<size_t>(k)]->Start = {p->Index, 4 + k};
            references[static_cast<size_t>(k)]->End = {p->Index, 5 + k};
        }
        return p;
    }
    // A header or footer text of the given lines in a slot of the section; it goes to the
    // header and footer story.
    TField* HeaderFooter(TSection* section, int32_t slot, int32_t lines) {
        auto holder = std::make_unique<TField>(fkHeaderFooter);
        const THandle h = holder->Handle();
        RunBuilder text = Words(lines, In(Times()).Start(h));
        TPar* p = TPar::Allocate(&doc);
        p->Format = DefaultParFormat;
        p->RunBuffer = text.End(h).ParMark().Memory();
        p->RebuildCompanion();
        headers_.push_back(p);
        section->HeaderFooter[static_cast<size_t>(slot)] = holder.get();
        return doc.AddField(std::move(holder));
    }

    // Puts the texts made so far after the main text: footnotes as story 1, endnotes as
    // story 2, headers and footers as story 3.
    void FinishNotes() {
        auto append = [&](std::vector<TPar*>& texts, int32_t story) {
            for (TPar* t : texts) {
                doc.Paragraphs.push_back(t);
                ++doc.StoryCounts[story];
                t->Index = doc.ParagraphCount() - 1;
            }
            texts.clear();
        };
        append(notes_, 1);
        append(endnotes_, 2);
        append(headers_, 3);
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        doc.SetFlag(flSectionRangesStale, true);
    }

    // Per page, the main-text lines as "paragraph:first-last" runs.
    std::vector<std::string> Pages(uint8_t areas = 1 << akMain) const {
        std::vector<std::string> pages;
        for (const TPage* page : doc.Pages) {
            std::string text;
            int32_t paragraph = -1, first = 0, last = 0;
            auto flush = [&] {
                if (paragraph < 0) return;
                if (!text.empty()) text += ' ';
                text += std::to_string(paragraph) + ":" + std::to_string(first) + "-" +
                        std::to_string(last);
            };
            for (const TLine* line : page->CollectLines(areas)) {
                const int32_t index = line->Paragraph->Index;
                if (index == paragraph && line->Index == last + 1) {
                    last = line->Index;
                    continue;
                }
                flush();
                paragraph = index;
                first = last = line->Index;
            }
            flush();
            pages.push_back(text);
        }
        return pages;
    }

    std::vector<std::unique_ptr<TTableRow>> rows_;

private:
    int32_t lineTwips_ = 0;
    std::vector<TPar*> notes_, endnotes_, headers_;
};

} // namespace vel::test
