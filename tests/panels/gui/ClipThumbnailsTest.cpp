// Clip thumbnails and icons: the sizes a picture is scaled to, the hint with the width first,
// a failure kept until the file changes, the idle slices, and icons shared by file type.

#include "panels/gui/ClipThumbnails.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vel::test {
namespace clip_thumbnails_test {

namespace fs = std::filesystem;

// Writes small pictures and RTF documents into a folder of its own and checks the pixels and hints
// the thumbnail cache makes from them. A thumbnail is looked up by path and file stamp:
// GetThumbnail delivers it at once, Request only queues it for MakePending, and Find gives a
// finished one or null. Each test has a new, empty cache, so its counts start at zero. The
// pictures are black on a white ground, which lets Drawn find by brightness where a picture was
// placed.
class ClipThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / "clipthumbs" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Writing under a name already used replaces the file, which the test of a mended picture
    // relies on.
    std::string Picture(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // The black area of a thumbnail: the picture drawn on white.
    static QRect Drawn(const QImage& image) {
        // Starts empty and grows by each dark pixel to the smallest rectangle around them all, so
        // an all-white thumbnail gives an empty one. Pixels blurred by scaling count only when
        // nearer to black than to white.
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 128) area |= QRect(x, y, 1, 1);
        return area;
    }

    fs::path folder_;
    TInlinePreviewCache cache_;
};

TEST_F(ClipThumbnailsTest, PicturesAreScaledToFitAndCentredOnWhite) {
    // 400x100 shrinks by ten to 40x10 and starts at (40 - 10) / 2 = 15 from the top. With symbols
    // set the picture gets only 30 pixels, so 300x100 becomes 30x10 with 5 free on each side.
    // 1000x1 would shrink to nothing in height but keeps two rows, and 20x20 is centred without
    // being enlarged.
    struct Case {
        int width, height;
        bool symbols;
        QRect drawn;
    } cases[] = {
        {400, 100, false, QRect(0, 15, 40, 10)},
        {300, 100, true, QRect(5, 15, 30, 10)},
        {1000, 1, false, QRect(0, 19, 40, 2)},
        {20, 20, false, QRect(10, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        const std::string path =
            Picture(std::to_string(c.width) + "x" + std::to_string(c.height) + ".png", c.width,
                    c.height);
        const QImage& thumbnail = cache_.GetThumbnail(path, ClipStampOf(path), c.symbols);
        EXPECT_EQ(thumbnail.size(), QSize(40, 40));
        EXPECT_EQ(Drawn(thumbnail), c.drawn) << c.width << "x" << c.height;
    }
    const std::string wide = (folder_ / "400x100.png").string();
    EXPECT_EQ(cache_.GetHint(wide), "400x100.png\rSize: 400x100 pixels"); // width first
}

TEST_F(ClipThumbnailsTest, ASymbolDocumentShowsItsCharacterAndAnEmptyOneNothing) {
    const std::string dash = (folder_ / "dash.rtf").string();
    std::ofstream(dash) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\emdash\\par}";
    const std::string empty = (folder_ / "empty.rtf").string();
    std::ofstream(empty) << "{\\rtf1\\ansi\\par}";
    const QRect drawn = Drawn(cache_.GetThumbnail(dash, ClipStampOf(dash), true));
    EXPECT_FALSE(drawn.isEmpty());
    // Compares the shape and not exact pixels, which depend on the fonts installed.
    EXPECT_GT(drawn.width(), drawn.height()); // a dash: wider than high
    EXPECT_EQ(cache_.GetHint(dash), "");      // no picture size for a symbol
    EXPECT_TRUE(Drawn(cache_.GetThumbnail(empty, ClipStampOf(empty), true)).isEmpty());
}

TEST_F(ClipThumbnailsTest, AFailureIsKeptUntilTheFileChanges) {
    const std::string path = (folder_ / "broken.png").string();
    std::ofstream(path) << "not a picture";
    const TClipStamp broken = ClipStampOf(path);
    const QImage& white = cache_.GetThumbnail(path, broken, false);
    EXPECT_TRUE(Drawn(white).isEmpty());
    ASSERT_NE(cache_.Find(path, broken), nullptr); // no new attempt at the next paint
    EXPECT_EQ(cache_.GetHint(path), "");

    // Puts a real picture under the same path, so only the stamp can tell the cache that its kept
    // failure is out of date.
    Picture("broken.png", 40, 40);
    const TClipStamp mended = ClipStampOf(path);
    // The checks below mean something only if the two stamps differ, so the test stops here if
    // they do not.
    ASSERT_FALSE(mended == broken);
    EXPECT_EQ(cache_.Find(path, mended), nullptr);
    EXPECT_EQ(Drawn(cache_.GetThumbnail(path, mended, false)), QRect(0, 0, 40, 40));
}

TEST_F(ClipThumbnailsTest, QueuedThumbnailsAreMadeInSlices) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(Picture("p" + std::to_string(i) + ".png", 80, 80));
    for (const std::string& p : paths)
        cache_.Request(p, ClipStampOf(p), false);
    EXPECT_TRUE(cache_.HasPending());
    // The result tells whether requests are still waiting: true while all three are queued, false
    // once the longer slice has made them.
    EXPECT_TRUE(cache_.MakePending(0)); // no time: nothing made
    EXPECT_EQ(cache_.Count(), 0u);
    EXPECT_FALSE(cache_.MakePending(1000));
    EXPECT_EQ(cache_.Count(), 3u);
    for (const std::string& p : paths)
        EXPECT_NE(cache_.Find(p, ClipStampOf(p)), nullptr);
}

TEST_F(ClipThumbnailsTest, FilesOfOneTypeShareAnIconAndIcoFilesShowTheirOwn) {
    TClipIconCache icons;
    const std::string a = (folder_ / "a.txt").string(), b = (folder_ / "b.txt").string();
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    // Copies of one QIcon have the same cache key, so equal keys show that the icon is shared and
    // not merely alike.
    EXPECT_EQ(icons.GetIcon(a).cacheKey(), icons.GetIcon(b).cacheKey());
    // Two colours under one extension: if .ico files shared an icon by type, the second would come
    // out red as well.
    QImage red(16, 16, QImage::Format_ARGB32), blue(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    const std::string one = (folder_ / "one.ico").string(), two = (folder_ / "two.ico").string();
    ASSERT_TRUE(red.save(QString::fromStdString(one), "ICO"));
    ASSERT_TRUE(blue.save(QString::fromStdString(two), "ICO"));
    const QImage first = icons.GetIcon(one).pixmap(16, 16).toImage();
    const QImage second = icons.GetIcon(two).pixmap(16, 16).toImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(QColor(first.pixel(8, 8)), QColor(Qt::red));
    EXPECT_EQ(QColor(second.pixel(8, 8)), QColor(Qt::blue));
}

} // namespace clip_thumbnails_test
} // namespace vel::test
