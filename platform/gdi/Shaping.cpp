/*
 * Turns a run of text in one direction into clusters of glyphs with their advances. FacePieces
 * first cuts the text where the face changes, ShapeRun shapes each piece and groups its glyphs by
 * cluster, and ShapedAdvances reduces the result to one width per UTF-16 unit. Positions refer to
 * the whole text throughout, not to the piece.
 */
#include "platform/gdi/Shaping.h"

#include "platform/text/Bidi.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace vel::gdi {

namespace {

// Marks, joiners and variation selectors belong to the character before them and are
// shaped in its face.
bool ClingsToPrevious(char32_t ch) {
    // The two joiners are format characters to ICU, so the test for marks below wouldn't catch
    // them.
    if (ch == 0x200C || ch == 0x200D || (ch >= 0xFE00 && ch <= 0xFE0F)) return true;
    const int8_t type = u_charType(static_cast<UChar32>(ch));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

// A stretch of text drawn with one face. Start and Length count UTF-16 units, and the font is only
// pointed to, not owned.
struct TPiece {
    const TGdiFont* Font;
    size_t Start;
    size_t Length;
};

std::vector<TPiece> FacePieces(const TGdiFont& font, std::u16string_view text) {
    std::vector<TPiece> pieces;
    for (size_t i = 0; i < text.size();) {
        char32_t ch = text[i];
        size_t n = 1;
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // A surrogate pair is joined before the face is looked up: D83D DE00 gives 0x1F600. An
            // unpaired surrogate is looked up as it is.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            n = 2;
        }
        const TGdiFont* face = &font.FontFor(ch);
        // A mark at the very start has nothing to cling to and opens a piece in its own face.
        if (!pieces.empty() && (pieces.back().Font == face || ClingsToPrevious(ch)))
            pieces.back().Length += n;
        else
            pieces.push_back({face, i, n});
        i += n;
    }
    return pieces;
}

} // namespace

std::vector<TShapedCluster> ShapeRun(const TGdiFont& font, std::u16string_view text,
                                     bool rightToLeft) {
    std::vector<TShapedCluster> clusters;
    std::vector<TPiece> pieces = FacePieces(font, text);
    // Clusters are returned from left to right, so the last piece of a right-to-left text comes
    // first.
    if (rightToLeft) std::reverse(pieces.begin(), pieces.end());
    for (const TPiece& piece : pieces) {
        const std::vector<TShapedGlyph> glyphs =
            piece.Font->Shape(text, piece.Start, piece.Length, rightToLeft);
        // The clusters' starts, ascending: each cluster ends where the next one begins.
        std::vector<uint32_t> starts;
        for (const TShapedGlyph& g : glyphs)
            starts.push_back(g.Cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        const size_t pieceEnd = piece.Start + piece.Length;
        for (size_t i = 0; i < glyphs.size();) {
            TShapedCluster cluster;
            cluster.Font = piece.Font;
            cluster.First = static_cast<int32_t>(glyphs[i].Cluster);
            // Searching the sorted starts works in either direction. With starts 0, 2, 5 and a
            // piece ending at 7, the cluster at 2 has 3 units and the one at 5 has 2.
            const auto next = std::upper_bound(starts.begin(), starts.end(), glyphs[i].Cluster);
            const size_t end = next == starts.end() ? pieceEnd : *next;
            cluster.Count = static_cast<int32_t>(end) - cluster.First;
            int32_t x = 0;
            for (; i < glyphs.size() && glyphs[i].Cluster == static_cast<uint32_t>(cluster.First);
                 ++i) {
                TShapedGlyph g = glyphs[i];
                // Makes the offset relative to the cluster's start: after an advance of 8, an
                // offset of -3 becomes 5.
                g.OffsetX += x;
                x += g.Advance;
                cluster.Glyphs.push_back(g);
            }
            // Emboldened faces are one pixel wider per cluster, as per character elsewhere.
            cluster.Advance = x + (piece.Font->SimulatedBold() ? 1 : 0);
            clusters.push_back(std::move(cluster));
        }
    }
    return clusters;
}

std::vector<int32_t> ShapedAdvances(const TGdiFont& font, std::u16string_view text,
                                    bool rightToLeft) {
    // A cluster's whole width goes to its first unit and the others stay 0, so a two-letter
    // ligature 9 wide gives 9, 0.
    std::vector<int32_t> advances(text.size(), 0);
    for (const TShapedCluster& c : ShapeRun(font, text, rightToLeft))
        if (c.First >= 0 && static_cast<size_t>(c.First) < advances.size())
            advances[static_cast<size_t>(c.First)] += c.Advance;
    return advances;
}

} // namespace vel::gdi
