#include "ui/gui/CommandPictures.h"

#include "ui/Resources.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vel {
namespace {

// The commands of the toolbar glyph list, without the glyphs used outside the toolbars.
std::vector<int32_t> GlyphListCommands() {
    std::vector<int32_t> ids;
    const std::span<const uint8_t> data =
        GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS");
    for (size_t at = 4; at + 4 <= data.size(); at += 4) {
        const int32_t id = static_cast<int32_t>(
            static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
            static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
        if (id < 1000000000) ids.push_back(id);
    }
    return ids;
}

// A picture that shows something: enough opaque pixels, not a filled square.
int32_t OpaquePixels(const QImage& image) {
    int32_t count = 0;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

TEST(CommandPicturesTest, EveryToolbarCommandHasAPictureAtEverySize) {
    const std::vector<int32_t> ids = GlyphListCommands();
    ASSERT_GT(ids.size(), 300u);
    for (const int32_t id : ids) {
        ASSERT_TRUE(HasCommandPicture(id)) << id;
        for (const int32_t size : {16, 24, 32}) {
            const QImage picture = CommandPicture(id, size);
            ASSERT_EQ(picture.size(), QSize(size, size)) << id;
            const int32_t opaque = OpaquePixels(picture);
            // The separator and the drop-down arrow are drawn narrow on purpose.
            if (id != 150100 && id != 151130)
                EXPECT_GT(opaque, size * size / 40) << id << " at " << size;
            EXPECT_LT(opaque, size * size) << id << " at " << size;
        }
    }
    EXPECT_FALSE(HasCommandPicture(-5));
    EXPECT_TRUE(CommandPicture(-5, 24).isNull());
}

// Where the desktop names no theme (here the offscreen platform) the installed full theme
// gives the standard pictures.
TEST(CommandPicturesTest, StandardNamesComeFromTheIconTheme) {
    EnsureIconTheme();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    for (const char* name : {"document-save", "edit-copy", "edit-undo", "format-justify-left"})
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(name))) << name;
    EXPECT_EQ(CommandIconName(180), "document-save");
    EXPECT_EQ(CommandIconName(9320), ""); // bullets: a picture of our own
    // The icon draws at the size a menu asks for.
    EXPECT_EQ(CommandIcon(180).pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

} // namespace
} // namespace vel
