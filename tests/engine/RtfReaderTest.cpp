#include "tests/engine/RtfTestSupport.h"

using namespace vel;
using namespace vel::test;

TEST_F(RtfReaderTest, Smoke) {
    auto doc = Read("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                    "{\\colortbl;\\red255\\green0\\blue0;}"
                    "\\pard\\f1\\fs20 Hello {\\b bold\\cf1 red} world\\par second\\par}");
    std::printf("%s", DumpDocument(*doc).c_str());
}
