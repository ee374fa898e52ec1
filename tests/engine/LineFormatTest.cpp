#include "engine/layout/Line.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

using namespace vel;
using test::RunBuilder;

namespace {
class LineFormat : public test::LayoutTest {};
} // namespace

TEST_F(LineFormat, Explore) {
    TPar* p = Add(In(Times()).Text("The quick brown fox jumps over the lazy dog again and again.").ParMark());
    auto lines = Break(p, 1440 * 3);
    for (auto& l : lines) printf("[%s]\n", l.c_str());
    for (TLine* line : p->Lines) {
        printf("above %d below %d h %d avail %d:", line->Above, line->Below, line->Height, line->AvailableWidth);
        for (int32_t x : Positions(line)) printf(" %d", x);
        printf("\n");
    }
}
