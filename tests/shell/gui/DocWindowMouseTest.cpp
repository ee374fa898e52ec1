// What the program does for a document window's left button: whatever address a document
// holds, only a web or mail address reaches the desktop's opener.

#include "shell/gui/DocWindowHost.h"

#include <QMdiArea>

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DocWindowMouse, OnlyWebAndMailAddressesReachTheOpener) {
    QMdiArea area;
    TDocAreaHost host(area);
    // Refused before any program starts: the answer is false, nothing was opened.
    for (const char* address : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "--help",
                                "smb://server/share", "run me.sh", ""})
        EXPECT_FALSE(host.OpenLinkAddress(address)) << address;
}

} // namespace
} // namespace vel
