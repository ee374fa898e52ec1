// The Clip Library page as a real widget over a temporary library: its folder tree, the list
// of the selected folder, the current clip, the Delete key, a double click, and the drag that
// starts only past the platform's drag distance offering only the private format.

#include "panels/gui/ClipLibPanel.h"

#include "panels/ClipLibrary.h"
#include "panels/ClipboardManager.h"
#include "core/Settings.h"
#include "panels/gui/ClipThumbnails.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QImage>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace vel::test {
namespace clip_panel_test {

namespace fs = std::filesystem;

// Drives a shown clip library page over a small folder tree written afresh for each test. SetUp
// goes from the files to the library, the services and the page, each needing the one before. The
// services are lambdas that record commands, the current clip and preview requests in the
// fixture's fields; tests select folders, send key and mouse events or switch boxes, then read
// those records and the widgets. Options() is shared beyond a single test, so tests that change
// its flags save them first and put them back at the end.
class ClipLibPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder above root_ carries the process id and the test name, so tests running at the
        // same time in different processes do not touch each other's files. Clean-up removes that
        // parent, and root_ with it.
        root_ = fs::path(VELMORAN_TEST_OUTPUT) / "clippanel" /
                (std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                "Clip Library";
        fs::remove_all(root_.parent_path());
        // One letter is enough content, because most checks go by file name. It also means that
        // photo.png holds no readable picture.
        for (const char* file : {"Texts/Letter.rtf", "Texts/Memo.rtf", "Images/photo.png"}) {
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << "x";
        }
        fs::create_directories(root_ / "Empty");
        library_ = std::make_unique<TClipLibrary>(root_.string());
        TClipPageServices services;
        services.RunCommand = [this](int32_t id) { ran_.push_back(id); };
        services.CurrentClipChanged = [this](const std::string& clip) { current_ = clip; };
        // Returns a small filled picture whatever size is asked for, so that the pane has a pixmap
        // that is not null.
        services.RenderPreview = [this](const std::string& clip, QSize) {
            previewed_.push_back(clip);
            QPixmap picture(20, 10);
            picture.fill(Qt::red);
            return picture;
        };
        services.ShowPreviewWindow = [this](const std::string& clip) { shown_.push_back(clip); };
        // Takes the place of a real drag, which would run its own event loop until the drop. The
        // fixture owns the data from here on, so a test can examine it after the mouse event has
        // returned.
        TClipListBox::DragRunner() = [this](QMimeData* data) {
            dragged_.reset(data);
            ++drags_;
        };
        page_ = std::make_unique<TClipLibPanel>(*library_, services);
        page_->resize(240, 400);
        page_->show();
        page_->RefreshNow();
    }
    // The drag hook is static and its lambda holds this fixture, so it is cleared before the
    // fixture goes. The page was given the library by reference and must be destroyed before it;
    // the files go last.
    void TearDown() override {
        TClipListBox::DragRunner() = nullptr;
        page_.reset();
        library_.reset();
        fs::remove_all(root_.parent_path());
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
    static void Key(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    // sendEvent delivers at once, so the effect can be checked on the next line. `button` is the
    // one that changed and `held` are those down afterwards, which is why a release passes
    // NoButton as held.
    static void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // The point is in the viewport's coordinates, so mouse events at it must be sent to the
    // viewport and not to the list itself.
    QPoint RowCentre(int row) const {
        return page_->ClipList->visualItemRect(page_->ClipList->item(row)).center();
    }

    fs::path root_;
    std::unique_ptr<TClipLibrary> library_;
    std::unique_ptr<TClipLibPanel> page_;
    std::vector<int32_t> ran_;
    std::string current_;
    std::unique_ptr<QMimeData> dragged_;
    std::vector<std::string> previewed_, shown_;
    int drags_ = 0;
};

TEST_F(ClipLibPanelTest, TheTreeShowsTheFoldersAndTheListTheSelectedFolderClips) {
    QTreeWidgetItem* top = page_->FolderTree->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), 3);
    // The order is not plainly alphabetical: "Images" comes after "Texts".
    EXPECT_EQ(top->child(0)->text(0), "Empty");
    EXPECT_EQ(top->child(1)->text(0), "Texts");
    EXPECT_EQ(top->child(2)->text(0), "Images");

    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    ASSERT_EQ(page_->ClipList->count(), 2);
    EXPECT_EQ(page_->ClipList->item(0)->text(), "Letter");
    // Selecting a folder makes its first clip current without a click. The row shows the bare
    // name, while the service gets the full path with its extension.
    EXPECT_EQ(current_, Path("Texts/Letter.rtf"));
    page_->ClipList->setCurrentRow(1);
    EXPECT_EQ(current_, Path("Texts/Memo.rtf"));
    EXPECT_EQ(page_->NeighbourClip(), Path("Texts/Letter.rtf")); // the last: the one before

    ASSERT_TRUE(page_->SelectFolder(Path("Empty")));
    // An empty folder still gives one row, the message, so a count of 1 does not prove that there
    // is a clip. The list is disabled and the current clip becomes the empty string.
    ASSERT_EQ(page_->ClipList->count(), 1);
    EXPECT_EQ(page_->ClipList->item(0)->text(), TClipLibPanel::NoClipsText);
    EXPECT_FALSE(page_->ClipList->isEnabled());
    EXPECT_EQ(current_, "");
}

TEST_F(ClipLibPanelTest, ARescanOnItsThreadKeepsTheFolderNodesWhenOnlyClipsChanged) {
    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    // Kept as a pointer, so the later comparison fails if the tree was rebuilt, even with a node
    // of the same name selected.
    QTreeWidgetItem* texts = page_->FolderTree->currentItem();
    std::ofstream(root_ / "Texts/Agenda.rtf") << "x";
    page_->Refresh(true); // started on the worker thread
    library_->FinishRescan();
    page_->RefreshNow();
    EXPECT_EQ(page_->FolderTree->currentItem(), texts);
    ASSERT_EQ(page_->ClipList->count(), 3);
    // "Agenda" sorts before "Letter", which moves from row 0 to row 1. A page that kept the row
    // number instead of the clip would now have Agenda as its current one.
    EXPECT_EQ(page_->ClipList->item(0)->text(), "Agenda");
    EXPECT_EQ(current_, Path("Texts/Letter.rtf")); // the current clip stays current
}

TEST_F(ClipLibPanelTest, DeleteAndADoubleClickRunTheirCommandsOnAClipOnly) {
    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    page_->ClipList->setFocus();
    Key(page_->ClipList, Qt::Key_Delete);
    Mouse(page_->ClipList->viewport(), QEvent::MouseButtonDblClick, RowCentre(0), Qt::LeftButton,
          Qt::LeftButton);
    EXPECT_EQ(ran_, (std::vector<int32_t>{5205, 5200}));

    ran_.clear();
    ASSERT_TRUE(page_->SelectFolder(Path("Empty")));
    // The message row must not be taken for a clip that can be deleted.
    Key(page_->ClipList, Qt::Key_Delete);
    EXPECT_TRUE(ran_.empty());
}

TEST_F(ClipLibPanelTest, ADragStartsPastTheDragDistanceAndOffersOnlyThePrivateFormat) {
    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    QWidget* viewport = page_->ClipList->viewport();
    const QPoint at = RowCentre(0);
    // The offsets follow the platform's own distance. If it is 10 pixels, the first move covers 9
    // and starts nothing, and the second covers 14 and starts exactly one drag.
    const int distance = QApplication::startDragDistance();
    Mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // A click's jitter is no drag.
    QMouseEvent jitter(QEvent::MouseMove, QPointF(at + QPoint(distance - 1, 0)),
                       QPointF(viewport->mapToGlobal(at + QPoint(distance - 1, 0))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &jitter);
    EXPECT_EQ(drags_, 0);
    QMouseEvent far(QEvent::MouseMove, QPointF(at + QPoint(distance + 4, 0)),
                    QPointF(viewport->mapToGlobal(at + QPoint(distance + 4, 0))), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &far);
    ASSERT_EQ(drags_, 1);
    // The whole list of formats is compared, so adding plain text or a file list to the drag would
    // fail here. The data is the clip's full path.
    EXPECT_EQ(dragged_->formats(), QStringList{QString::fromStdString(ClipLibraryDragFormat())});
    EXPECT_EQ(dragged_->data(QString::fromStdString(ClipLibraryDragFormat())).toStdString(),
              Path("Texts/Letter.rtf"));
    Mouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ClipLibPanelTest, ImagesShowThumbnailsMadeInIdleSlicesWithTheSizeAsHint) {
    const uint8_t flags = Options().ClipLib.ClipLibFlags;
    // Bit 1 goes with the thumbnails box and bit 2 with the preview box, as the checks after
    // unticking them show; 3 sets both.
    Options().ClipLib.ClipLibFlags = 3;
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("Images/wide.png")), "PNG"));
    // The picture was written after SetUp had filled the page, so the page must be refreshed
    // before the list can show it.
    page_->RefreshNow();
    ASSERT_TRUE(page_->SelectFolder(Path("Images")));
    EXPECT_TRUE(page_->ThumbnailMode());
    ASSERT_EQ(page_->ClipList->count(), 2);
    InlinePreviewCache().MakePending(1000); // what the idle slices do
    page_->ShowMadeThumbnails();
    // Row 0 is photo.png, which has no readable content, so the icon and the size are checked on
    // row 1.
    const QListWidgetItem* wide = page_->ClipList->item(1);
    EXPECT_FALSE(wide->icon().isNull());
    EXPECT_EQ(wide->toolTip(), "wide.png\rSize: 400x100 pixels");

    // The box switches to names and back, the option with it.
    ASSERT_FALSE(page_->ThumbnailsBox->isHidden());
    page_->ThumbnailsBox->setChecked(false);
    EXPECT_FALSE(page_->ThumbnailMode());
    EXPECT_EQ(page_->ClipList->item(1)->text(), "wide");
    EXPECT_EQ(Options().ClipLib.ClipLibFlags & 1, 0);
    page_->ThumbnailsBox->setChecked(true);
    EXPECT_TRUE(page_->ThumbnailMode());

    // The box was just ticked, yet a folder of texts shows names and hides the box: the mode
    // depends on the folder as well as on the option.
    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    EXPECT_FALSE(page_->ThumbnailMode());
    EXPECT_TRUE(page_->ThumbnailsBox->isHidden());
    Options().ClipLib.ClipLibFlags = flags;
}

TEST_F(ClipLibPanelTest, ThePreviewPaneShowsTheCurrentClipWhileShowPreviewIsOn) {
    const uint8_t flags = Options().ClipLib.ClipLibFlags;
    Options().ClipLib.ClipLibFlags = 2;
    // The page was built before the flags were changed, so the box may be in either state. A check
    // box signals only a change, and off then on makes sure that the switch to on is one.
    page_->ShowPreviewBox->setChecked(false);
    page_->ShowPreviewBox->setChecked(true);
    ASSERT_TRUE(page_->SelectFolder(Path("Texts")));
    // Only the last request is checked; how often the pane renders on the way is left open.
    ASSERT_FALSE(previewed_.empty());
    EXPECT_EQ(previewed_.back(), Path("Texts/Letter.rtf"));
    EXPECT_FALSE(page_->PreviewImage->pixmap().isNull());
    page_->PreviewButton->click();
    EXPECT_EQ(shown_, std::vector<std::string>{Path("Texts/Letter.rtf")});

    ASSERT_TRUE(page_->SelectFolder(Path("Empty")));
    EXPECT_EQ(page_->PreviewImage->text(), "(None)");
    EXPECT_TRUE(page_->PreviewButton->isHidden());
    page_->ShowPreviewBox->setChecked(false);
    EXPECT_TRUE(page_->PreviewImage->isHidden());
    EXPECT_EQ(Options().ClipLib.ClipLibFlags & 2, 0);
    Options().ClipLib.ClipLibFlags = flags;
}

} // namespace clip_panel_test
} // namespace vel::test
