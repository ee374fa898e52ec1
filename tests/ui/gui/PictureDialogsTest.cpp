/*
 * Runs the save and open picture dialogs for real, steering each from its OnShow hook, then checks
 * the mouse helpers against a shown widget. A preview maker installed for the test puts a probe in
 * the dialogs' preview area, and the probe records which kind of panel it was set up as. The maker
 * is shared state, so it has to be in place before Execute and is taken out after the second
 * dialog.
 */
#include "ui/gui/PictureDialogs.h"
#include "GuiTestTools.h"
#include "core/FileHistory.h"
#include "ui/gui/Forms.h"
#include "ui/gui/MouseHelpers.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

// The preview the picture dialogs ask for: set up as a picture panel.
class TPicturePanelProbe : public TFilePreviewArea {
public:
    using TFilePreviewArea::TFilePreviewArea;
    // Keeps the flag so that the test can read after the fact whether the dialog asked for a
    // picture panel.
    void Setup(bool picturePanel) override { Picture = picturePanel; }
    void RequestPreview(const std::string&, int32_t) override {}
    void ForgetPreview() override {}
    bool Picture = false;
};

// Both picture dialogs are the extended dialogs with a picture panel in the monitor's preview
// area and the Folders box; a confirmed save adds its folder to the top of the history.
TEST(PictureDialogs, SaveUsesThePicturePanelAndRemembersTheFolder) {
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / "PictureDialogs";
    std::filesystem::create_directories(folder);
    std::vector<bool> panels;
    SetFilePreviewMaker([&](QWidget* parent) { return new TPicturePanelProbe(parent); });
    TSavePictureDialog dialog;
    TFileList history(1);
    history.Items = {"/elsewhere/"};
    dialog.FolderHistory = &history;
    dialog.SetInitialDir(folder.string());
    bool foldersBox = false;
    // The hook ends the dialog itself by accepting it; without that Execute would wait for a user.
    dialog.OnShow = [&](TOpenDialog* d) {
        auto* ex = static_cast<TExOpenDialog*>(d);
        EXPECT_NE(d->PreviewArea(), nullptr);
        if (auto* probe = dynamic_cast<TPicturePanelProbe*>(ex->PreviewPanel()))
            panels.push_back(probe->Picture);
        foldersBox = ex->FoldersBox() != nullptr;
        d->Dialog()->selectFile("picture.png");
        QMetaObject::invokeMethod(d->Dialog(), "accept");
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Template, PictureDialogTemplate(MainMonitorRect().width()));
    EXPECT_TRUE(foldersBox);
    // The history holds the absolute folder with a closing slash, so the expected entry is built
    // the same way.
    const std::string here =
        QDir(QString::fromStdString(folder.string())).absolutePath().toStdString() + "/";
    EXPECT_EQ(history.Items, (std::vector<std::string>{here, "/elsewhere/"}));

    TOpenPictureDialog open;
    open.OnShow = [&](TOpenDialog* d) {
        if (auto* probe =
                dynamic_cast<TPicturePanelProbe*>(static_cast<TExOpenDialog*>(d)->PreviewPanel()))
            panels.push_back(probe->Picture);
        d->Dialog()->reject();
    };
    EXPECT_FALSE(open.Execute());
    SetFilePreviewMaker(nullptr);
    EXPECT_EQ(open.Template, dialog.Template);
    // Each hook adds an entry only if the panel is the probe, so a dialog without it would leave
    // the vector short.
    EXPECT_EQ(panels, (std::vector<bool>{true, true}));
    EXPECT_STREQ(PictureDialogTemplate(800), "OPENDOC");
    EXPECT_STREQ(PictureDialogTemplate(1024), "OPENDOC_HIRES");
}

TEST(MouseHelpers, PointerOverAControl) {
    QWidget widget;
    widget.setGeometry(100, 100, 50, 40);
    widget.show();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    QCursor::setPos(origin + QPoint(10, 5));
    // Some platforms ignore setPos; the checks below would then measure the wrong point.
    if (QCursor::pos() != origin + QPoint(10, 5)) GTEST_SKIP() << "the platform keeps no pointer";
    EXPECT_EQ(GetMouseClientPos(widget), QPoint(10, 5));
    EXPECT_TRUE(IsMouseOverControl(widget));
    // The widget is 50 wide, so its columns are 0 to 49 and x = 50 is the first one outside.
    QCursor::setPos(origin + QPoint(50, 5)); // right edge is outside
    EXPECT_FALSE(IsMouseOverControl(widget));
}

} // namespace
} // namespace vel
