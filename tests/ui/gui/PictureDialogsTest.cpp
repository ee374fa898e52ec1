#include "ui/gui/PictureDialogs.h"
#include "GuiTestTools.h"
#include "ui/gui/Forms.h"
#include "ui/gui/MouseHelpers.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

TEST(PictureDialogs, SaveUsesTheMonitorsPreviewAreaAndRemembersTheFolder) {
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / "PictureDialogs";
    std::filesystem::create_directories(folder);
    TSavePictureDialog dialog;
    std::vector<std::string> history = {"/elsewhere", folder.string()};
    dialog.FolderHistory = &history;
    dialog.SetInitialDir(folder.string());
    dialog.OnShow = [](TOpenDialog* d) {
        EXPECT_NE(d->PreviewArea(), nullptr);
        d->Dialog()->selectFile("picture.png");
        QMetaObject::invokeMethod(d->Dialog(), "accept");
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Template, PictureDialogTemplate(MainMonitorRect().width()));
    EXPECT_EQ(history, (std::vector<std::string>{folder.string(), "/elsewhere"}));

    TOpenPictureDialog open;
    open.OnShow = [](TOpenDialog* d) { d->Dialog()->reject(); };
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.Template, dialog.Template);
    EXPECT_STREQ(PictureDialogTemplate(800), "OPENDOC");
    EXPECT_STREQ(PictureDialogTemplate(1024), "OPENDOC_HIRES");
}

// Placed, the dialog hands its folder history to the folder box with the folder it opens in
// marked; a folder not in the history marks none.
TEST(PictureDialogs, ThePlacedDialogRefillsItsFolderBox) {
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / "PictureDialogsHistory";
    std::filesystem::create_directories(folder);
    const std::string here =
        QDir(QString::fromStdString(folder.string())).absolutePath().toStdString();
    for (const auto& [history, expected] :
         {std::pair{std::vector<std::string>{"/elsewhere", here}, 1},
          std::pair{std::vector<std::string>{"/elsewhere"}, -1}}) {
        std::vector<std::string> kept = history;
        TOpenPictureDialog dialog;
        dialog.FolderHistory = &kept;
        dialog.SetInitialDir(here);
        std::vector<std::pair<std::vector<std::string>, int32_t>> filled;
        dialog.OnFillFolderHistory = [&](TOpenPictureDialog& sender,
                                         const std::vector<std::string>& entries, int32_t current) {
            EXPECT_NE(sender.Dialog(), nullptr) << "while the dialog runs";
            filled.emplace_back(entries, current);
        };
        dialog.OnShow = [](TOpenDialog* d) { d->Dialog()->reject(); };
        EXPECT_FALSE(dialog.Execute());
        ASSERT_EQ(filled.size(), 1u);
        EXPECT_EQ(filled[0].first, history);
        EXPECT_EQ(filled[0].second, expected);
    }
}

TEST(MouseHelpers, PointerOverAControl) {
    QWidget widget;
    widget.setGeometry(100, 100, 50, 40);
    widget.show();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    QCursor::setPos(origin + QPoint(10, 5));
    if (QCursor::pos() != origin + QPoint(10, 5)) GTEST_SKIP() << "the platform keeps no pointer";
    EXPECT_EQ(GetMouseClientPos(widget), QPoint(10, 5));
    EXPECT_TRUE(IsMouseOverControl(widget));
    QCursor::setPos(origin + QPoint(50, 5)); // right edge is outside
    EXPECT_FALSE(IsMouseOverControl(widget));
}

} // namespace
} // namespace vel
