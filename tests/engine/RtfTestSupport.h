#pragma once
// What the RTF reader tests share: the process-wide managers the reader uses (fonts from the
// tests' pinned font set, tabs, styles), made once for the test program, and reading a text
// into a fresh hidden document.

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/engine/DocumentDump.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"
#include "tests/engine/EngineManagersTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace vel::test {

class RtfReaderTest : public EngineManagersTest {
protected:

    std::unique_ptr<TDoc> Read(std::string_view rtf, TLoadError* error = nullptr,
                               TRtfReadNotes* notes = nullptr) {
        auto doc = std::make_unique<TDoc>(true);
        const TLoadError result = LoadRtfFromMemory(*doc, rtf, notes);
        if (error) *error = result;
        return doc;
    }
    // The paragraphs' runs, one line each.
    std::string Runs(const TDoc& doc) {
        std::string out;
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            out += DumpRunBuffer(doc, *doc.GetParagraph(i)) + "\n";
        return out;
    }
    std::string Runs(std::string_view rtf) { return Runs(*Read(rtf)); }

private:
};

} // namespace vel::test
