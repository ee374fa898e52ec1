#pragma once
// An edit test whose documents can take the built-in styles (Normal, Header, Footer and the
// rest): the style manager is made for the suite and let go after it.

#include "engine/model/StyleSheet.h"
#include "tests/engine/EditFixture.h"
#include "ui/SharedManagers.h"

namespace vel::test {

class StyledEditTest : public EditTest {
protected:
    static void SetUpTestSuite() {
        InstallStyleManager();
        EditTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EditTest::TearDownTestSuite();
        SetStyleManagerSlot({});
    }
};

} // namespace vel::test
