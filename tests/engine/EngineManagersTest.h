#pragma once
// A test suite whose documents need the engine's font, tab and style managers: made once for
// the suite and removed after it.

#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <memory>

namespace vel::test {

class EngineManagersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        fonts_ = std::make_unique<TFontManager>();
        tabs_ = std::make_unique<TTabManager>();
        styles_ = std::make_unique<TStyleManager>();
        SetFontManager(fonts_.get());
        SetTabManager(tabs_.get());
        SetStyleManager(styles_.get());
    }
    static void TearDownTestSuite() {
        SetFontManager(nullptr);
        SetTabManager(nullptr);
        SetStyleManager(nullptr);
        styles_.reset();
        tabs_.reset();
        fonts_.reset();
    }

    static inline std::unique_ptr<TFontManager> fonts_;
    static inline std::unique_ptr<TTabManager> tabs_;
    static inline std::unique_ptr<TStyleManager> styles_;
};

} // namespace vel::test
