#pragma once
// A document of text, tables, fields and notes for the tests of the selection, navigation
// and format queries: paragraphs from plain text, rows of one-paragraph cells, and a compact
// dump of fragments ("2.0-4.1 6.0-6.3").

#include "engine/model/Field.h"
#include "engine/model/TableRow.h"
#include "tests/engine/LayoutFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace vel::test {

class TextTest : public LayoutTest {
protected:
    // A body paragraph; returns its index.
    int32_t Body(std::string_view text) { return Para(In(Times()).Text(text)); }
    // A paragraph of the run given, with a paragraph mark added; returns its index.
    int32_t Para(RunBuilder run, const TParFormat& format = DefaultParFormat) {
        Add(run.ParMark(), format);
        return doc.ParagraphCount() - 1;
    }
    // A table row: one paragraph per cell, each `width` twips wide, then the row-end
    // paragraph. Returns the index of its first paragraph.
    int32_t Row(const std::vector<std::string>& cells, int32_t width = 1440) {
        doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
        TTableRow* row = doc.Rows.back().get();
        row->Format.CellCount = static_cast<int32_t>(cells.size());
        const int32_t first = doc.ParagraphCount();
        for (size_t c = 0; c < cells.size(); ++c) {
            row->Format.Cells[c].RightEdge = width * static_cast<int32_t>(c + 1);
            Add(In(Times()).Text(cells[c]).Rec(ccCellEnd, 0), DefaultCellParFormat);
        }
        Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
        return first;
    }
    // A field of the document, to be put in run buffers with RunBuilder::Start and End.
    TField* NewField(uint8_t kind, uint8_t type = 0) {
        return doc.AddField(std::make_unique<TField>(kind, type));
    }
    // The last `count` paragraphs become the footnote story.
    void MoveToFootnotes(int32_t count) {
        doc.StoryCounts[0] -= count;
        doc.StoryCounts[1] += count;
    }
    int32_t Length(int32_t paragraph) const { return doc.GetParagraph(paragraph)->CharCount(); }

    static std::string Dump(const TCompoundFragment& fragment) {
        std::string out;
        for (int32_t i = 0; i < fragment.GetCount(); ++i) {
            const TDocRange& r = fragment.GetItem(i);
            if (!out.empty()) out += ' ';
            out += std::to_string(r.Start.Par) + "." + std::to_string(r.Start.Offset) + "-" +
                   std::to_string(r.End.Par) + "." + std::to_string(r.End.Offset);
        }
        return out;
    }
    std::string Selected() const { return Dump(*doc.Selection); }
};

} // namespace vel::test
