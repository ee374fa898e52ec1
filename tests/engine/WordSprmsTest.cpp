// Word property modifiers decoded into the reader's paragraph record: the geometry of table
// rows as sprms insert, delete and resize cells, cell paddings and borders, and alignments.

#include "engine/readers/word/WordSprms.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

void Op(std::vector<uint8_t>& g, uint16_t op, std::initializer_list<uint8_t> operand) {
    g.push_back(static_cast<uint8_t>(op));
    g.push_back(static_cast<uint8_t>(op >> 8));
    g.insert(g.end(), operand);
}

// sprmTDefTable of cells with the given boundaries, plain TCs.
std::vector<uint8_t> DefTable(const std::vector<int16_t>& edges) {
    const size_t cells = edges.size() - 1;
    const size_t cb = 2 + 2 * edges.size() + 20 * cells;
    std::vector<uint8_t> g = {0x08, 0xD6, static_cast<uint8_t>(cb), static_cast<uint8_t>(cb >> 8),
                              static_cast<uint8_t>(cells)};
    for (int16_t e : edges) {
        g.push_back(static_cast<uint8_t>(e));
        g.push_back(static_cast<uint8_t>(e >> 8));
    }
    g.resize(g.size() + 20 * cells, 0);
    return g;
}

std::vector<int32_t> Edges(const TWordPapRecord& pap) {
    std::vector<int32_t> edges;
    for (int32_t i = 0; i <= pap.V[wpCellCount]; ++i)
        edges.push_back(pap.V[wpBoundaries + i]);
    return edges;
}

TEST(WordSprms, CellsAreInsertedDeletedAndResizedWithTheEdgesAfterThem) {
    TWordSprms sprms;
    struct Case {
        const char* what;
        uint16_t op;
        std::initializer_list<uint8_t> operand;
        std::vector<int32_t> edges;
    } cases[] = {
        {"insert one cell of 500 before cell 1",
         0x7621,
         {1, 1, 0xF4, 0x01},
         {0, 1000, 1500, 2500, 3500}},
        {"delete cell 0", 0x5622, {0, 1}, {0, 500, 1500, 2500}},
        {"cells 1 and 2 become 800 wide", 0x7623, {1, 3, 0x20, 0x03}, {0, 500, 1300, 2100}},
        {"a range past the row is cut at its end", 0x5622, {2, 60}, {0, 500, 1300}},
        {"an insert past 63 cells stops there",
         0x7621,
         {0, 255, 10, 0},
         [] {
             std::vector<int32_t> e;
             for (int32_t i = 0; i <= 61; ++i)
                 e.push_back(10 * i);
             e.push_back(610 + 500);
             e.push_back(610 + 500 + 800);
             return e;
         }()},
    };
    TWordPapRecord pap;
    sprms.ApplyPar(DefTable({0, 1000, 2000, 3000}), pap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> g;
        Op(g, c.op, c.operand);
        sprms.ApplyPar(g, pap);
        EXPECT_EQ(Edges(pap), c.edges);
    }
    EXPECT_EQ(pap.V[wpCellCount], 63);
}

TEST(WordSprms, GeometryWithoutATableDefinitionChangesNothing) {
    TWordSprms sprms;
    TWordPapRecord pap;
    std::vector<uint8_t> g;
    Op(g, 0x9601, {0x10, 0x00}); // sprmTDxaLeft
    Op(g, 0x7621, {0, 2, 100, 0});
    Op(g, 0x7623, {0, 1, 100, 0});
    sprms.ApplyPar(g, pap);
    EXPECT_EQ(pap.V[wpCellCount], UNDEFINED_VALUE);
    EXPECT_EQ(pap.V[wpBoundaries], UNDEFINED_VALUE);
}

TEST(WordSprms, PaddingsAndBorderColoursReachTheirCells) {
    TWordSprms sprms;
    TWordPapRecord pap;
    std::vector<uint8_t> g;
    // cells 0 and 1: top and bottom 120; the default: left 55
    Op(g, 0xD632, {6, 0, 2, 0x05, 3, 120, 0});
    Op(g, 0xD634, {6, 0, 1, 0x02, 3, 55, 0});
    // the left border colour of two cells
    Op(g, 0xD61B, {8, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x00});
    // cells 1 and 2, top and bottom: a single line of 1 pt in full colour; one too short to
    // hold a border changes nothing
    Op(g, 0xD62F, {11, 1, 3, 0x05, 0xCC, 0x66, 0x33, 0x00, 8, 1, 0, 0});
    Op(g, 0xD62F, {4, 0, 1, 0x0F, 0x01});
    sprms.ApplyPar(g, pap);
    for (int32_t cell : {0, 1}) {
        SCOPED_TRACE(cell);
        const int32_t* padding = &pap.V[wpCellPadding + 4 * cell];
        EXPECT_EQ(padding[0], UNDEFINED_VALUE); // left
        EXPECT_EQ(padding[1], 120);             // top
        EXPECT_EQ(padding[2], UNDEFINED_VALUE); // right
        EXPECT_EQ(padding[3], 120);             // bottom
    }
    EXPECT_EQ(pap.V[wpCellPadding + 8 + 1], UNDEFINED_VALUE);
    EXPECT_EQ(pap.V[wpDefaultPadding], 55);
    EXPECT_EQ(pap.V[wpCells + int32_t{wcLeft} + 2], 0x332211);
    EXPECT_EQ(pap.V[wpCells + int32_t{kCellValues} + wcLeft + 2], 0x665544);
    for (int32_t cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        const int32_t* c = &pap.V[wpCells + cell * kCellValues];
        const bool set = cell == 1 || cell == 2;
        for (const int32_t side : {wcTop, wcBottom}) {
            EXPECT_EQ(c[side], set ? 20 : UNDEFINED_VALUE);
            EXPECT_EQ(c[side + 1], set ? 1 : UNDEFINED_VALUE);
            EXPECT_EQ(c[side + 2], set ? 0x3366CC : UNDEFINED_VALUE);
        }
        EXPECT_EQ(c[wcRight + 2], UNDEFINED_VALUE);
    }
}

// The older alignment is on the page, the newer from the side the paragraph starts at: a
// paragraph that reads from the right and gives only the older one is aligned the other way.
TEST(WordSprms, AlignmentOnThePageTurnsInParagraphsThatReadFromTheRight) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> sprms;
        int32_t styleRightToLeft;
        int32_t alignment;
    } cases[] = {
        {"left to right, on the page", {{0x2403, 2}}, UNDEFINED_VALUE, 2},
        {"right to left, on the page: right", {{0x2441, 1}, {0x2403, 2}}, UNDEFINED_VALUE, 0},
        {"right to left, on the page: left", {{0x2403, 0}, {0x2441, 1}}, UNDEFINED_VALUE, 2},
        {"right to left, centred", {{0x2441, 1}, {0x2403, 1}}, UNDEFINED_VALUE, 1},
        {"right to left from the style", {{0x2403, 2}}, 1, 0},
        {"the paragraph undoes the style's direction", {{0x2441, 0}, {0x2403, 2}}, 1, 2},
        {"both: the newer wins", {{0x2441, 1}, {0x2403, 2}, {0x2461, 0}}, UNDEFINED_VALUE, 0},
        {"both, newer first", {{0x2441, 1}, {0x2461, 2}, {0x2403, 0}}, UNDEFINED_VALUE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWordSprms sprms;
        TWordPapRecord pap;
        pap.V[wpRightToLeft] = c.styleRightToLeft;
        std::vector<uint8_t> g;
        for (const auto& [op, value] : c.sprms)
            Op(g, op, {value});
        sprms.ApplyPar(g, pap);
        EXPECT_EQ(pap.V[paAlignment], c.alignment);
    }
}

} // namespace
} // namespace vel
