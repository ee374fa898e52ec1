// The document map of a document without headings: its "<No heading in document>" wraps to
// the map's width instead of running out of it behind a scroll bar.

#include "docwindow/gui/DocMapControl.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(DocMapControl, NoHeadingTextWrapsToTheMap) {
    TDoc doc(true);
    doc.InitAsNewDocument();
    doc.GetParagraph(0)->Format[paOutlineLevel] = 9; // body text, not a heading
    TDocMapServices services;
    services.ActiveDocument = [&doc] { return &doc; };
    TDocMap map(services);
    for (int width : {300, 170}) {
        map.resize(width, 300);
        map.show();
        map.Refresh();
        QApplication::processEvents();
        ASSERT_TRUE(map.Items() && map.Items()->Items.empty()) << "no heading";
        const QRect text = map.NoHeadingRect();
        EXPECT_TRUE(map.rect().adjusted(2, 2, -2, -2).contains(text))
            << width << ": " << text.x() << "," << text.y() << " " << text.width() << "x"
            << text.height();
        for (const QString& word : QStringLiteral("<No heading in document>").split(' '))
            EXPECT_LE(map.fontMetrics().horizontalAdvance(word), text.width()) << width;
        for (const QScrollBar* bar : map.findChildren<QScrollBar*>())
            EXPECT_FALSE(bar->isVisible())
                << width << ": no scroll bar for the message, " << bar->orientation();
    }
}

} // namespace
} // namespace vel
