// What the program does for a document window's link: whatever a document holds, a target
// that names nothing starts no program, and a local file is asked about first.

#include "shell/gui/DocWindowHost.h"

#include "engine/model/Document.h"
#include "ui/MessageBox.h"

#include <QMdiArea>

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DocWindowMouse, LinksToNothingOrRefusedStartNoProgram) {
    QMdiArea area;
    TDocAreaHost host(area);
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    TDoc doc;
    doc.FileName = "/nonexistent-folder/letter.rtf";
    for (const char* target : {"file:///no/such/file", "/no/such/xterm", "javascript:alert(1)",
                               "--help", "smb://server/share", "run me.sh", ""})
        EXPECT_FALSE(host.OpenLink(doc, target)) << target;
    // A file that exists is asked about: No starts nothing.
    box.Answers = {mrNo};
    EXPECT_FALSE(host.OpenLink(doc, "file:///bin/sh"));
    ASSERT_FALSE(box.Asked.empty());
    EXPECT_EQ(box.Asked.back().Text.rfind("Opening /", 0), 0u);
    SetMessageBoxService(nullptr);
}

} // namespace
} // namespace vel
