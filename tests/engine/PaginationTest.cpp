#include "engine/layout/DocView.h"
#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class Pagination : public test::PageTest {};

} // namespace

TEST_F(Pagination, PlainParagraphsFillPagesInOrder) {
    for (int i = 0; i < 5; ++i)
        Para(4);
    doc.PaginateAll();
    EXPECT_TRUE(doc.Pagination.Complete);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-3 1:0-3 2:0-1", "2:2-3 3:0-3 4:0-3"}));
}
