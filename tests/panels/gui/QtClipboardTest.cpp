// The clipboard manager on Qt's real clipboard (offscreen platform) and on dragged QMimeData.

#include "panels/gui/QtClipboard.h"

#include "engine/model/CompoundFragment.h"
#include "tests/engine/SaveTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace vel {
namespace {

// Checks the clipboard manager against Qt's own clipboard in both directions: content put there by
// plain Qt calls is read through the manager, and content the manager writes is read back as
// QMimeData. Each exchange runs between Open and Close, and written data is checked after Close.
// Dragged data set on the manager takes the clipboard's place as the source. The clipboard is
// shared by the whole process, so each test puts its own content there before reading.
TEST(QtClipboard, TextAndRtfPutByAnotherProgramAreReadBack) {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("Grüße"));
    data->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi x}"));
    // The clipboard takes ownership of the data, which is why it is allocated with new and not
    // deleted here.
    QGuiApplication::clipboard()->setMimeData(data);

    TQtClipboard clip;
    TClipboardManager manager(clip);
    ASSERT_TRUE(manager.Open(10000));
    EXPECT_EQ(manager.GetContentKind(), ckRtf);
    EXPECT_EQ(manager.GetBestFormat(), CF_RTF);
    std::string bytes;
    ASSERT_TRUE(manager.GetData(CF_RTF, bytes));
    EXPECT_EQ(bytes, "{\\rtf1\\ansi x}");
    EXPECT_EQ(manager.GetBestTextFormat(), CF_TEXT);
    ASSERT_TRUE(manager.GetData(CF_TEXT, bytes));
    EXPECT_EQ(bytes, "Grüße");
    // Opening and reading do not make the program the owner; only writing does, as the next test
    // shows.
    EXPECT_FALSE(clip.OwnedByProgram());
    manager.Close();
}

TEST(QtClipboard, WhatTheManagerWritesOtherProgramsRead) {
    TQtClipboard clip;
    TClipboardManager manager(clip);
    ASSERT_TRUE(manager.Open(0));
    ASSERT_TRUE(manager.SetText("first"));
    ASSERT_TRUE(manager.EmptyClipboard());
    ASSERT_TRUE(manager.SetClipboardData(CF_RTF, "{\\rtf1 y}"));
    ASSERT_TRUE(manager.SetClipboardData(CF_TEXT, "y"));
    // The length is given explicitly because a plain "\0" literal would convert to an empty
    // string, not to one zero byte.
    ASSERT_TRUE(manager.SetClipboardData(CF_COLUMN_BLOCK, std::string(1, '\0')));
    manager.Close();
    EXPECT_TRUE(clip.OwnedByProgram());

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("y"));
    EXPECT_EQ(data->data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 y}"));
    EXPECT_TRUE(data->hasFormat(QString::fromUtf8(CF_COLUMN_BLOCK.data(), CF_COLUMN_BLOCK.size())));

    QGuiApplication::clipboard()->setText(QStringLiteral("someone else"));
    EXPECT_FALSE(clip.OwnedByProgram());
}

TEST(QtClipboard, DraggedMimeDataIsExaminedWithoutTheClipboard) {
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    QMimeData dragged;
    dragged.setData(QStringLiteral("text/uri-list"), QByteArray("file:///tmp/a.rtf\r\n"));
    TQtDraggedData drag(dragged);
    TQtClipboard clip;
    TClipboardManager manager(clip);
    manager.DraggedData = &drag;
    ASSERT_TRUE(manager.Open(0));
    EXPECT_EQ(manager.GetContentKind(), ckFileList);
    // The clipboard does hold text at this point, so the answer can only come from the dragged
    // data.
    EXPECT_FALSE(manager.HasFormat(CF_TEXT));
    manager.Close();
    manager.DraggedData = nullptr;
}

} // namespace
} // namespace vel

namespace vel::test {
namespace {

class QtClipboardCopyTest : public SaveTest {};

TEST_F(QtClipboardCopyTest, ACopyFromADocumentReachesOtherProgramsAndReadsBack) {
    auto doc = Read("{\\rtf1\\ansi Keep {\\b this} part\\par}");
    // "Keep " fills offsets 0 to 4, so 5 to 9, with the end excluded, is exactly "this".
    doc->Selection->SetSingle(0, 5, 0, 9);
    TQtClipboard clip;
    TClipboardManager manager(clip);
    ASSERT_TRUE(manager.Open(10000));
    ASSERT_TRUE(manager.CopySelection(*doc));
    manager.Close();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("this"));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    // The view borrows the bytes of rtf, which has to stay alive while Read parses them.
    auto back = Read(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())));
    EXPECT_EQ(CanonicalRun(*back, *back->GetParagraph(0)),
              "<" + std::to_string(cfBold) + "=1>\"this\"");
}

} // namespace
} // namespace vel::test
