/*
 * Works out which page a vertical track position would show and builds the tip's text from the
 * page number and a path of headings. BuildPageTip picks the page through TrackedPage, then finds
 * one heading for it, on the page or else earlier in the main text, and sets the shallower and
 * deeper headings around it into one slot per outline level. Reading the slots in level order
 * gives the path from the shallowest heading to the deepest. The positions come from page
 * rectangles and laid-out lines, so the document must have its layout; nothing is kept here
 * between calls.
 */
#include "docwindow/PageTip.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace vel {

namespace {

// As a mask for CountLines and CollectLines it keeps lines of other areas from making a page count
// as filled or from offering a heading.
constexpr uint8_t kMainArea = 1u << akMain;
constexpr int32_t kLevels = 9;

// The outline level of a heading paragraph of the main text; -1 for any other.
int32_t HeadingLevel(const TDoc& doc, int32_t paragraph) {
    // Indexes from StoryCounts[0] on lie outside the main text, so an outline level set there is
    // ignored.
    if (paragraph < 0 || paragraph >= doc.StoryCounts[0]) return -1;
    const TPar* p = doc.GetParagraph(paragraph);
    const int32_t level = p ? p->Format[paOutlineLevel] : -1;
    return level >= 0 && level < kLevels ? level : -1;
}

// The box is dereferenced unchecked; the caller tests line.Box first.
int32_t LineTop(const TDoc& doc, const TLine& line) {
    const TBox& box = *line.Box;
    return box.LocalToGlobal({0, 0}).Y + box.PixelPadding.Top + doc.TwipsToPixelsY(line.Top);
}

std::u16string HeadingText(const TDoc& doc, int32_t paragraph) {
    std::u16string text = doc.GetParagraphDisplayText(paragraph);
    // A text of exactly 100 UTF-16 units stays whole; 101 or more become 100 and the ellipsis.
    if (static_cast<int32_t>(text.size()) > kPageTipHeadingLength) {
        text.resize(kPageTipHeadingLength);
        text += u'\u2026';
    }
    return text;
}

// The page the view would show at the track position: the row whose centre lies nearest to
// the view's centre, then back to a page that holds main text.
int32_t TrackedPage(TDoc& doc, int32_t track, int32_t viewHeight) {
    const int32_t count = static_cast<int32_t>(doc.Pages.size());
    const int32_t step = std::max(1, doc.Geometry.PagesPerRow);
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < count; i += step) {
        const gdi::TRect r = doc.GetPageRect(i);
        const int64_t centre = (int64_t{r.Top} + r.Bottom) / 2;
        const int64_t distance = std::llabs(centre - viewHeight / 2 - track);
        // Rows run downwards, so the distance falls and then grows, and the search can stop there.
        // With a view height of 800 and track 1000, row centres 500, 1600 and 2700 give 900, 200
        // and 1300: the second row wins. A tie keeps the upper row.
        if (distance >= bestDistance) break;
        bestDistance = distance;
        best = i;
    }
    best = std::min(best, count - 1);
    // The first page is accepted even without main text, which ends the walk.
    while (best > 0 && doc.Pages[static_cast<size_t>(best)]->CountLines(kMainArea) == 0)
        --best;
    return best;
}

} // namespace

TPageTip BuildPageTip(TDoc& doc, int32_t trackPosition, int32_t viewHeight) {
    TPageTip tip;
    // With one page or none the tip keeps Page -1 and an empty text.
    if (doc.Pages.size() <= 1) return tip;
    const bool print = doc.ViewMode == 0;
    tip.Page = TrackedPage(doc, trackPosition, viewHeight);
    const TPage& page = *doc.Pages[static_cast<size_t>(tip.Page)];
    const std::vector<TLine*> lines = page.CollectLines(kMainArea);

    // The heading the page stands under.
    int32_t heading = -1;
    size_t headingLine = 0;
    if (print) {
        for (size_t i = 0; i < lines.size() && heading < 0; ++i)
            if (lines[i]->Paragraph && HeadingLevel(doc, lines[i]->Paragraph->Index) >= 0) {
                heading = lines[i]->Paragraph->Index;
                headingLine = i;
            }
    } else {
        const int32_t centre = trackPosition + viewHeight / 2;
        // Outside print layout the scan runs backwards, so the last heading above the view's
        // centre wins, not the page's first.
        for (size_t i = lines.size(); i-- > 0 && heading < 0;)
            if (lines[i]->Paragraph && lines[i]->Box &&
                HeadingLevel(doc, lines[i]->Paragraph->Index) >= 0 &&
                LineTop(doc, *lines[i]) < centre) {
                heading = lines[i]->Paragraph->Index;
                headingLine = i;
            }
    }
    if (heading < 0 && !lines.empty() && lines.front()->Paragraph) {
        for (int32_t p = lines.front()->Paragraph->Index - 1; p >= 0 && heading < 0; --p)
            if (HeadingLevel(doc, p) >= 0) heading = p;
        headingLine = lines.size(); // nothing of the page precedes the scan below
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i]->Paragraph && lines[i]->Paragraph->Index > heading) {
                headingLine = i;
                break;
            }
    }

    // The path of headings: the heading, the nearest shallower ones before it, and the deeper
    // ones later on the page.
    std::array<int32_t, kLevels> slots;
    slots.fill(-1);
    if (heading >= 0) {
        const int32_t level = HeadingLevel(doc, heading);
        slots[static_cast<size_t>(level)] = heading;
        int32_t current = level;
        // Only a heading shallower than the last one taken counts. From level 2, earlier headings
        // of levels 2, 1 and 0, met in that order, fill slots 1 and 0; the level 2 one is passed
        // over.
        for (int32_t p = heading - 1; p >= 0 && current > 0; --p) {
            const int32_t l = HeadingLevel(doc, p);
            if (l >= 0 && l < current) {
                slots[static_cast<size_t>(l)] = p;
                current = l;
            }
        }
        int32_t expected = level + 1, last = heading;
        for (size_t i = headingLine; i < lines.size() && expected < kLevels; ++i) {
            if (!lines[i]->Paragraph) continue;
            const int32_t p = lines[i]->Paragraph->Index;
            const int32_t l = HeadingLevel(doc, p);
            // A paragraph of several lines comes up once per line; p <= last skips the repeats.
            if (p <= last || l < 0) continue;
            // A heading no deeper than the last one starts another branch. After levels 0, 1 and
            // 2, a second level 1 ends the path.
            if (l < expected) break;
            slots[static_cast<size_t>(l)] = p;
            expected = l + 1;
            last = p;
        }
    }

    std::u16string text;
    if (print) {
        const std::string number = "Page " + std::to_string(tip.Page + 1);
        text.assign(number.begin(), number.end());
    }
    bool any = false;
    int32_t k = 0;
    for (int32_t slot : slots) {
        if (slot < 0) continue;
        if (!any && print) text += u'\r';
        any = true;
        text += u'\r';
        // The indent counts the headings shown, not their levels: levels 0 and 2 alone get 0 and 7
        // spaces.
        text += std::u16string(static_cast<size_t>(7 * k++), u' ');
        text += HeadingText(doc, slot);
    }
    if (!text.empty() && text.front() == u'\r') text.erase(0, 1);
    tip.Text = std::move(text);
    return tip;
}

} // namespace vel
