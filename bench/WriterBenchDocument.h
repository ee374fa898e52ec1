/*
 * Fills the caller's document in one pass through a single builder: each paragraph's run is
 * assembled first, then added together with its format. One generator feeds every random choice,
 * so an extra or reordered draw changes all the text after it. A page here is just a group of six
 * paragraphs; no page break is inserted, so the laid-out count may differ.
 */
#pragma once
// The generated document the writers' benchmarks save: pages of six paragraphs of random
// words with bold and italic runs, a note every ten pages, list items and a table row every
// ten pages, always the same for the same page count.

#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "tests/engine/SampleDocuments.h"

#include <cstdint>
#include <cstring>

namespace vel {

inline void BuildWriterBenchDocument(TDoc& doc, int32_t pages) {
    using test::DocBuilder;
    using test::RunBuilder;
    DocBuilder b(doc);
    const int32_t times = b.Font("Times New Roman"), arial = b.Font("Arial");
    TAutoList* list = b.NumberedList();
    static const char* words[] = {"the ",  "quick ", "brown ", "fox ",   "jumps ",
                                  "over ", "lazy ",  "dogs ",  "while ", "writers ",
                                  "save ", "pages ", "of ",    "text. "};
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32; the shift drops the low bits, which repeat with short
    // periods.
    auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int32_t page = 0; page < pages; ++page) {
        for (int32_t p = 0; p < 6; ++p) {
            RunBuilder run;
            run.Attr(cfFont, p == 0 ? arial : times);
            int32_t length = 0;
            // Only the words count, so a paragraph ends at 480 to 487 characters, the longest word
            // having eight.
            while (length < 480) {
                const char* w = words[next() % 14];
                const uint32_t style = next() % 12;
                if (style == 0)
                    run.Attr(cfBold, 1).Text(w).Attr(cfBold, 0);
                else if (style == 1)
                    run.Attr(cfItalic, 1).Text(w).Attr(cfItalic, 0);
                else
                    run.Text(w);
                length += static_cast<int32_t>(std::strlen(w));
            }
            if (page % 10 == 0 && p == 1) {
                TField* note = b.Note("A note on the text.", false);
                run.Start(note->Handle())
                    .Attr(cfVertPos, 1)
                    .Special(scNoteNumber)
                    .Attr(cfVertPos, 0)
                    .End(note->Handle());
            }
            // A fresh copy for each paragraph keeps the list settings of the last two out of the
            // next group.
            TParFormat f = DefaultParFormat;
            if (p >= 4) {
                f[paList] = static_cast<int32_t>(list->Handle());
                f[paFirstIndent] = -360;
                f[paLeftIndent] = 720;
            }
            b.Add(run.ParMark(), 0, &f);
        }
        // Comes after the group's sixth paragraph; with five pages or fewer there is no row.
        if (page % 10 == 5) b.Cells(b.Row({2000, 4000, 6000}), {"one", "two", "three"});
    }
    b.Finish();
}

} // namespace vel
