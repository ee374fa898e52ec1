// The preview panel of the open and save dialogs: documents in their three kinds, pictures,
// the wait for the selection to rest, the files it refuses, the wheel, and the full-size
// preview that Esc closes.

#include "docwindow/gui/FilePreviewPanel.h"

#include "core/FileHistory.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "docwindow/gui/DocPreviewForm.h"
#include "docwindow/gui/PicturePreview.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/ShapeProperties.h"
#include "engine/readers/Load.h"
#include "engine/readers/LoadServices.h"
#include "platform/system/Files.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "tests/engine/DocumentDump.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"
#include "ui/gui/PictureDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace vel {
namespace file_preview_panel_test {

const std::string kFixtures = VELMORAN_TEST_DATA;

// Pixels clearly darker than a page: text or picture drawn.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++dark;
    return dark;
}

class FilePreviewPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void SetUp() override {
        saved_ = Options().Internal;
        Options().Internal.OpenDlgPreview = pkReadable;
        SetMessageBoxService(&box_);
        SetLoadServices(&services_);
        folder_ =
            std::filesystem::temp_directory_path() / ("file-preview-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        rtf_ = Write("letter.rtf", R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})"
                                   R"({\info{\title Quarterly}{\author Ann}})"
                                   R"(\pard\fs28 Dear reader, the preview shows this text.\par})");
    }
    void TearDown() override {
        SetFilePreviewMaker(nullptr);
        SetLoadServices(nullptr);
        SetMessageBoxService(nullptr);
        Options().Internal = saved_;
        std::filesystem::remove_all(folder_);
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        WriteFileAtomic(path, content);
        return path;
    }
    // A panel of a dialog's size, shown off screen.
    std::unique_ptr<TFilePreviewPanel> Panel(bool picture = false) {
        auto panel = std::make_unique<TFilePreviewPanel>();
        panel->resize(260, 420);
        panel->Setup(picture);
        panel->show();
        return panel;
    }

    TRecordingMessageBox box_;
    TRecordingLoadServices services_;
    std::filesystem::path folder_;
    std::string rtf_;
    TInternalOptions saved_;
};

// Moving to a file in the open dialog previews it once the selection rests: an RTF and a
// DOCX as documents, a PNG in the picture dialogs' panel; the panel then holds painted pixels.
TEST_F(FilePreviewPanelTest, TheOpenDialogPreviewsAnRtfADocxAndAPng) {
    SetFilePreviewMaker(MakeFilePreviewPanel);
    struct Case {
        std::string file;
        bool picture;
    } cases[] = {{rtf_, false},
                 {kFixtures + "/libreoffice/pages.docx", false},
                 {kFixtures + "/pictures/seed-rgb.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TExOpenDialog dialog;
        dialog.PicturePanel = c.picture;
        dialog.SetInitialDir(std::filesystem::path(c.file).parent_path().string());
        bool waited = false, ok = false;
        int dark = 0, loadsBefore = -1;
        QString info;
        dialog.OnShow = [&](TOpenDialog* d) {
            auto* panel =
                dynamic_cast<TFilePreviewPanel*>(static_cast<TExOpenDialog*>(d)->PreviewPanel());
            ASSERT_TRUE(panel);
            panel->FlushPendingPreview(); // what the dialog showed first
            loadsBefore = panel->LoadCount();
            emit d->Dialog()->currentChanged(QString::fromStdString(c.file));
            waited = panel->PreviewPending() && panel->LoadCount() == loadsBefore;
            panel->FlushPendingPreview();
            ok = panel->PreviewOk();
            dark = DarkPixels(panel->RenderPreview());
            info = panel->InfoLabel->text();
            d->Dialog()->reject();
        };
        dialog.Execute();
        EXPECT_TRUE(waited) << "nothing is read before the selection rests";
        EXPECT_TRUE(ok);
        EXPECT_GT(dark, 20);
        if (c.picture) EXPECT_TRUE(info.startsWith(" (24x16), ")) << info.toStdString();
    }
}

// Only the last of several quick moves is read; the same file again is not read again, while
// another kind reads it anew.
TEST_F(FilePreviewPanelTest, QuickMovesReadOnlyTheFileWhereTheSelectionRests) {
    auto panel = Panel();
    const std::string other = Write("other.rtf", R"({\rtf1\ansi Other\par})");
    panel->RequestPreview(other, 7);
    panel->RequestPreview(rtf_, 7);
    EXPECT_EQ(panel->LoadCount(), 0);
    EXPECT_TRUE(panel->FlushPendingPreview());
    EXPECT_EQ(panel->LoadCount(), 1);
    EXPECT_EQ(panel->PreviewedName(), rtf_);
    panel->PreviewFile(rtf_, 7);
    EXPECT_EQ(panel->LoadCount(), 1);
    emit panel->KindBox->activated(pkPageLayout);
    EXPECT_EQ(panel->LoadCount(), 2);
    EXPECT_TRUE(panel->PreviewOk());
    EXPECT_EQ(Options().Internal.OpenDlgPreview, pkPageLayout);
    EXPECT_GT(DarkPixels(panel->RenderPreview()), 0);
    EXPECT_EQ(panel->PreviewDocument()->ZoomMode, 3);
}

// The readable preview re-flows the text to the panel: one page as wide as the area, and a
// picture wider than that shrunk to it, keeping its proportions.
TEST_F(FilePreviewPanelTest, TheReadablePreviewFlowsTheTextToThePanelsWidth) {
    std::string hex;
    {
        std::ifstream png(kFixtures + "/pictures/seed-rgb.png", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(png)), {});
        static const char* const digits = "0123456789abcdef";
        for (const unsigned char c : bytes)
            hex += std::string{digits[c >> 4], digits[c & 15]};
    }
    // 960 x 640 pixels shown (14400 x 9600 twips).
    const std::string pictured =
        Write("pictured.rtf", R"({\rtf1\ansi Dear reader, the preview shows this text.\par )"
                              R"({\pict\pngblip\picw24\pich16\picwgoal14400\pichgoal9600 )" +
                                  hex + "}\\par}");
    auto panel = Panel();
    panel->PreviewFile(pictured, 7);
    ASSERT_TRUE(panel->PreviewOk());
    TDoc* doc = panel->PreviewDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->ViewMode, 1);
    const TPageSetup& setup = doc->GetSectionGroupStart(0)->PageSetup;
    EXPECT_EQ(setup[psHeight], 31680);
    EXPECT_EQ(setup[psLeft], 0);
    const int32_t width = TDoc::TwipsToScreenPixels(setup[psWidth]);
    EXPECT_LT(width, panel->width());
    EXPECT_EQ(test::DumpText(*doc).substr(0, 12), "Dear reader,");
    std::vector<TDocObject*> objects;
    doc->SelectAll();
    doc->CollectSelectedObjects(&objects, nullptr, 1);
    ASSERT_EQ(objects.size(), 1u);
    const TDocObjFormatParams& params = objects[0]->Params;
    EXPECT_LE(960 * params.ScaleX / 100, width);
    EXPECT_GT(960 * (params.ScaleX + 1) / 100, width - 4) << "the largest whole percent";
    EXPECT_NEAR(params.ScaleY, params.ScaleX, 1);
}

// The properties: six lines, and no "Last modified" lines without a modification time.
TEST_F(FilePreviewPanelTest, ThePropertiesDocumentListsTheFirstSixLines) {
    Options().Internal.OpenDlgPreview = pkProperties;
    auto panel = Panel();
    panel->PreviewFile(rtf_, 7);
    ASSERT_TRUE(panel->PreviewOk());
    const std::string text = test::DumpText(*panel->PreviewDocument());
    for (const char* line :
         {"Title:", "Subject:", "Author:", "Keywords:", "Comment:", "Created on:"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("Quarterly"), std::string::npos);
    EXPECT_NE(text.find("(None)"), std::string::npos);
    EXPECT_EQ(text.find("Last modified"), std::string::npos);
    EXPECT_FALSE(panel->PreviewButton->isVisibleTo(panel.get()));
}

// A wildcard, a folder, a missing file and one that does not load show "(None)"; a file above
// the size limit shows "(Too large to preview)" without being read.
TEST_F(FilePreviewPanelTest, RefusedFilesShowWhyWithoutAMessage) {
    const std::string large = Write("large.rtf", "{\\rtf1 x}");
    std::filesystem::resize_file(large, kPreviewSizeLimit + 1); // sparse
    const std::string broken = Write("broken.docx", "PK not a package");
    struct Case {
        std::string name;
        int32_t format;
        const char* caption;
    } cases[] = {{(folder_ / "*.rtf").string(), 7, "(None)"},
                 {folder_.string(), 7, "(None)"},
                 {(folder_ / "missing.rtf").string(), 7, "(None)"},
                 {broken, dfDOCX, "(None)"},
                 {large, 7, "(Too large to preview)"}};
    auto panel = Panel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->PreviewFile(rtf_, 7);
        ASSERT_TRUE(panel->PreviewOk());
        panel->PreviewFile(c.name, c.format);
        EXPECT_FALSE(panel->PreviewOk());
        auto* caption = panel->findChild<QLabel*>("PreviewCaption");
        EXPECT_EQ(caption->text().toStdString(), c.caption);
        EXPECT_FALSE(panel->PaintBox->isVisibleTo(panel.get()));
    }
    EXPECT_EQ(panel->LoadCount(), 6) << "the refused files but the broken one are never read";
    EXPECT_TRUE(box_.Asked.empty());
}

// A picture larger than the screen is decoded already shrunk, keeping its proportions; the
// label tells its own size. One smaller than the area is drawn at its own size.
TEST_F(FilePreviewPanelTest, PicturesAreDecodedShrunkToTheScreen) {
    QImage large(6000, 3000, QImage::Format_RGB32);
    large.fill(Qt::darkBlue);
    const std::string path = (folder_ / "large.png").string();
    ASSERT_TRUE(large.save(QString::fromStdString(path)));
    auto panel = Panel(true);
    panel->PreviewFile(path, 7);
    ASSERT_TRUE(panel->PreviewOk());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_LE(panel->Picture().width(), screen.width());
    EXPECT_LE(panel->Picture().height(), screen.height());
    EXPECT_NEAR(panel->Picture().width(), 2 * panel->Picture().height(), 2);
    EXPECT_EQ(panel->PictureSize(), QSize(6000, 3000));
    EXPECT_TRUE(panel->InfoLabel->text().startsWith(" (6000x3000), "));

    const QImage small(24, 16, QImage::Format_RGB32);
    QImage box(100, 100, QImage::Format_RGB32);
    QImage drawn = small;
    drawn.fill(Qt::black);
    QPainter painter(&box);
    DrawPictureFitted(&drawn, painter, box.rect(), Qt::white);
    painter.end();
    EXPECT_EQ(qGray(box.pixel(50, 50)), 0);
    EXPECT_EQ(qGray(box.pixel(37, 41)), 255) << "own size, centred: 38..61 by 42..57";
    EXPECT_EQ(qGray(box.pixel(38, 42)), 0);
}

// A 24-bit PCX of dark pixels, its width and height in the header's 16-bit fields.
std::string DarkPcx(int width, int height) {
    std::string s(128, '\0');
    s[0] = 10;
    s[1] = 5;
    s[2] = 1;
    s[3] = 8;
    s[8] = static_cast<char>((width - 1) & 0xFF);
    s[9] = static_cast<char>((width - 1) >> 8);
    s[10] = static_cast<char>((height - 1) & 0xFF);
    s[11] = static_cast<char>((height - 1) >> 8);
    s[65] = 3;
    s[66] = static_cast<char>(width & 0xFF);
    s[67] = static_cast<char>(width >> 8);
    return s + std::string(static_cast<size_t>(width) * 3 * height, '\x10');
}

// A Photo CD base picture (768 x 512) in neutral grey of the given brightness.
std::string GreyPhotoCd(char luma) {
    std::string pack(0x30000 + 256 * 2304, '\0');
    for (int k = 0; k < 256; ++k) {
        const size_t pair = 0x30000 + static_cast<size_t>(k) * 2304;
        std::fill_n(&pack[pair], 1536, luma);
        std::fill_n(&pack[pair + 1536], 384, char(156));
        std::fill_n(&pack[pair + 1920], 384, char(137));
    }
    pack[72] = 8;
    return pack;
}

// The picture dialogs use the extended dialogs' picture panel, which reads the pictures Qt
// has no reader for (Photo CD, PCX) with the program's own readers, shrunk to the screen like
// any other; the save dialog keeps its folders in the history of the Folders box.
TEST_F(FilePreviewPanelTest, ThePictureDialogsPreviewPicturesQtCannotRead) {
    SetFilePreviewMaker(MakeFilePreviewPanel);
    const std::string pcd = Write("photo.pcd", GreyPhotoCd(0));
    const std::string pcx = Write("wide.pcx", DarkPcx(3000, 6));
    const std::string broken = Write("broken.pcx", std::string(60, '\x0A'));
    struct Case {
        std::string file;
        bool ok;
        QSize size;
    } cases[] = {{pcd, true, {768, 512}}, {pcx, true, {3000, 6}}, {broken, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TOpenPictureDialog dialog;
        dialog.SetInitialDir(folder_.string());
        TFilePreviewPanel* seen = nullptr;
        bool picturePanel = false, ok = false;
        int dark = 0;
        QSize own, decoded;
        QString info;
        dialog.OnShow = [&](TOpenDialog* d) {
            auto* panel =
                dynamic_cast<TFilePreviewPanel*>(static_cast<TExOpenDialog*>(d)->PreviewPanel());
            ASSERT_TRUE(panel);
            seen = panel;
            picturePanel = panel->IsPicturePanel();
            panel->PreviewFile(c.file, 7);
            ok = panel->PreviewOk();
            own = panel->PictureSize();
            decoded = panel->Picture().size();
            dark = DarkPixels(panel->RenderPreview());
            info = panel->InfoLabel->text();
            d->Dialog()->reject();
        };
        EXPECT_FALSE(dialog.Execute());
        ASSERT_TRUE(seen);
        EXPECT_TRUE(picturePanel);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(info.isEmpty());
            continue;
        }
        EXPECT_EQ(own, c.size);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        EXPECT_LE(decoded.width(), screen.width());
        EXPECT_LE(decoded.height(), screen.height());
        EXPECT_GT(dark, 20);
        EXPECT_TRUE(info.startsWith(
            QStringLiteral(" (%1x%2), ").arg(c.size.width()).arg(c.size.height())))
            << info.toStdString();
    }

    TFileList history(1);
    history.Items = {"/elsewhere/"};
    TSavePictureDialog save;
    save.FolderHistory = &history;
    save.SetInitialDir(folder_.string());
    QString firstLine;
    save.OnShow = [&](TOpenDialog* d) {
        auto* ex = static_cast<TExOpenDialog*>(d);
        ASSERT_TRUE(ex->FoldersBox());
        firstLine = ex->FoldersBox()->itemText(0);
        d->Dialog()->selectFile("saved.png");
        QMetaObject::invokeMethod(d->Dialog(), "accept");
    };
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(firstLine, "/elsewhere/");
    ASSERT_EQ(history.Items.size(), 2u);
    EXPECT_TRUE(PathsEqual(history.Items[0], folder_.string() + "/")) << history.Items[0];
}

// The wheel moves the preview by the system's lines per notch times its small step (5 % of
// the panel's height), never beyond the end.
TEST_F(FilePreviewPanelTest, TheWheelScrollsByLinesTimesTheSmallStep) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "Line of the long letter that needs scrolling.\\par ";
    const std::string longer = Write("long.rtf", "{\\rtf1\\ansi " + body + "}");
    auto panel = Panel();
    panel->PreviewFile(longer, 7);
    ASSERT_TRUE(panel->PreviewOk());
    QScrollBar* bar = panel->ScrollBar;
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->singleStep(), std::max(1, panel->InnerPanel->height() / 20));
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(bar->value(), QApplication::wheelScrollLines() * bar->singleStep());
    const QImage before = panel->RenderPreview();
    bar->setValue(0);
    EXPECT_NE(panel->RenderPreview(), before);
}

// Presses Esc on the first modal window of kind T that comes up; counts the windows seen.
template <class T> class TEscAnswer {
public:
    TEscAnswer() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* form = dynamic_cast<T*>(QApplication::activeModalWidget());
                form && form->isVisible()) {
                if (++Seen > 3) form->hide(); // Esc did not close it: end the test
                PressKey(form, Qt::Key_Escape);
            }
        });
        timer_.start();
    }
    int Seen = 0;

private:
    QTimer timer_;
};

// The preview button opens the full-size preview; Esc closes it, for documents and pictures.
TEST_F(FilePreviewPanelTest, EscClosesTheFullSizePreview) {
    auto panel = Panel();
    panel->PreviewFile(rtf_, 7);
    ASSERT_TRUE(panel->PreviewOk());
    {
        TEscAnswer<TDocPreviewForm> answer;
        panel->PreviewButton->click();
        EXPECT_EQ(answer.Seen, 1);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    auto pictures = Panel(true);
    pictures->PreviewFile(kFixtures + "/pictures/seed-rgb.png", 7);
    ASSERT_TRUE(pictures->PreviewOk());
    {
        TEscAnswer<TImagePreviewForm> answer;
        pictures->OpenLargePreview();
        EXPECT_EQ(answer.Seen, 1);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace file_preview_panel_test
} // namespace vel
