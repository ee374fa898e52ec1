/*
 * Runs the open, save and colour dialogs for real and checks what passes between the caller's
 * fields, the Qt dialog and the stored options. The caller fills in the fields and calls Execute,
 * which runs OnShow while the Qt dialog exists; the handler inspects it, acts as the user and ends
 * it with accept or reject. Afterwards the test reads the results from the fields and options.
 * Widgets must be reached inside OnShow, since the accessors return null once the dialog has
 * closed.
 */
#include "ui/gui/FileDialogs.h"

#include "GuiTestTools.h"
#include "core/Settings.h"
#include "ui/gui/Forms.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QTemporaryDir>

#include <fstream>

namespace vel {
namespace {

// Puts the internal options back after each test, so that what one test changes there does not
// reach the next.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override { saved = Options().Internal; }
    void TearDown() override { Options().Internal = saved; }
    TInternalOptions saved;
};

TEST_F(FileDialogs, InitialFolderKeepsOnlyARootSeparator) {
    TOpenDialog dialog;
    // A closing separator is dropped unless the path is a root, where it carries meaning: on
    // Windows "C:" alone names the drive's current folder, not its root. Both separator styles are
    // handled, and an empty folder stays empty.
    struct Case {
        const char* given;
        const char* kept;
    } cases[] = {{"/", "/"},       {"/home/docs/", "/home/docs"}, {"/home/docs", "/home/docs"},
                 {"C:\\", "C:\\"}, {"C:\\Docs\\", "C:\\Docs"},    {"", ""}};
    for (const Case& c : cases) {
        dialog.SetInitialDir(c.given);
        EXPECT_EQ(dialog.InitialDir(), c.kept);
    }
}

TEST_F(FileDialogs, MultiSelectionFromTheInitialFolder) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    for (const char* name : {"a.txt", "b.txt"})
        std::ofstream(path + "/" + name) << "x";
    TOpenDialog dialog;
    dialog.Options |= ofAllowMultiSelect | ofFileMustExist;
    dialog.Filter = "Text files|*.txt;*.text|All files|*.*";
    dialog.SetInitialDir(path + "/");
    dialog.OnShow = [&](TOpenDialog* sender) {
        QFileDialog* d = sender->Dialog();
        EXPECT_EQ(d->directory().absolutePath().toStdString(), path)
            << "starts in its initial folder";
        // The caller's "description|patterns" pairs become Qt filters: semicolons turn into blanks
        // and "*.*" into "*".
        EXPECT_EQ(d->nameFilters(), (QStringList{"Text files (*.txt *.text)", "All files (*)"}));
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        // Several names go into the name line in quotes with blanks between them; each is then
        // looked up in the current folder.
        d->selectFile("\"a.txt\" \"b.txt\"");
        QMetaObject::invokeMethod(d, "accept"); // the OK button's slot
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files, (std::vector<std::string>{path + "/a.txt", path + "/b.txt"}));
    // With several files chosen, FileName holds the first entry of Files.
    EXPECT_EQ(dialog.FileName, path + "/a.txt");
    // File types are counted from 1.
    EXPECT_EQ(dialog.FilterIndex, 1);
}

// The read-only box shows when the caller offers it; what the user ticks comes back in
// ofReadOnly on OK, while Cancel and a hidden box leave the option as it was.
TEST_F(FileDialogs, TheReadOnlyChoiceComesBackInTheOptions) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    std::ofstream(path + "/a.txt") << "x";
    // The second row starts ticked, is unticked and confirmed, so the flag goes away. The third is
    // ticked but cancelled, so it stays clear. The fourth has no box and keeps the flag it came
    // with.
    struct Case {
        uint32_t options;
        bool tick, accept;
        bool boxShown;
        uint32_t readOnlyAfter;
    } cases[] = {
        {0, true, true, true, ofReadOnly},
        {ofReadOnly, false, true, true, 0},
        {0, true, false, true, 0},
        {ofHideReadOnly | ofReadOnly, false, true, false, ofReadOnly},
        {ofHideReadOnly, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " tick " << c.tick);
        TOpenDialog dialog;
        dialog.Options = c.options | ofFileMustExist;
        dialog.SetInitialDir(path);
        bool shown = false;
        dialog.OnShow = [&](TOpenDialog* sender) {
            QCheckBox* box = sender->ReadOnlyBox();
            shown = box != nullptr;
            if (box) {
                EXPECT_EQ(box->isChecked(), (c.options & ofReadOnly) != 0);
                box->setChecked(c.tick);
            }
            sender->Dialog()->selectFile("a.txt");
            if (c.accept)
                QMetaObject::invokeMethod(sender->Dialog(), "accept");
            else
                sender->Dialog()->reject();
        };
        EXPECT_EQ(dialog.Execute(), c.accept);
        EXPECT_EQ(shown, c.boxShown);
        // Only the read-only bit is compared, because ofFileMustExist was added to the options
        // above.
        EXPECT_EQ(dialog.Options & ofReadOnly, c.readOnlyAfter);
        EXPECT_EQ(dialog.ReadOnlyBox(), nullptr) << "gone with the dialog";
    }
}

TEST_F(FileDialogs, FileTypesShowTheirPatternsOnce) {
    // Descriptions that name their patterns already keep them once; the patterns shown are
    // the ones that filter ("*.*" is every file on Linux, with or without a dot).
    TOpenDialog dialog;
    // The Word entry differs in case between description and patterns to show which one is
    // displayed: "*.DOC" from the patterns wins. "(draft)" is not a pattern, so it stays and
    // "(*.txt)" is added after it.
    dialog.Filter = "Rich Text Format (*.rtf)|*.rtf|Word (*.doc;*.docx)|*.DOC;*.docx|All "
                    "Document Types|*.rtf;*.docx|Notes (draft)|*.txt|All Files (*.*)|*.*";
    // Counted from 1, so the Word entry must come up selected.
    dialog.FilterIndex = 2;
    std::vector<std::string> shown;
    std::string selected;
    dialog.OnShow = [&](TOpenDialog* sender) {
        for (const QString& filter : sender->Dialog()->nameFilters())
            shown.push_back(filter.toStdString());
        selected = sender->Dialog()->selectedNameFilter().toStdString();
        sender->Dialog()->reject();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shown, (std::vector<std::string>{"Rich Text Format (*.rtf)", "Word (*.DOC *.docx)",
                                               "All Document Types (*.rtf *.docx)",
                                               "Notes (draft) (*.txt)", "All Files (*)"}));
    EXPECT_EQ(selected, "Word (*.DOC *.docx)");
}

TEST_F(FileDialogs, SizeAndViewAreRemembered) {
    const QRect monitor = MainMonitorRect();
    // The size is packed as percentages of the monitor, width in the upper 16 bits and height in
    // the lower, so this asks for half of each.
    SetOpenDialogSize(50 << 16 | 50);
    TSaveDialog dialog;
    dialog.FileName = "/nowhere/kept.rtf";
    dialog.Files = {"old"};
    dialog.OnShow = [&](TOpenDialog* sender) {
        QFileDialog* d = sender->Dialog();
        EXPECT_EQ(d->size(), QSize(monitor.width() / 2, monitor.height() / 2));
        // A half-size dialog is centred, which leaves a quarter of the monitor free on each side.
        EXPECT_EQ(d->pos(), QPoint(monitor.left() + monitor.width() / 4,
                                   monitor.top() + monitor.height() / 4));
        d->resize(monitor.width() * 3 / 4, monitor.height() / 4);
        d->setViewMode(QFileDialog::Detail);
        d->reject();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.Files.empty()) << "a cancelled dialog clears Files only";
    EXPECT_EQ(dialog.FileName, "/nowhere/kept.rtf");
    // Three quarters of the width and one quarter of the height come back as 75 and 25. Size and
    // view are stored even though the dialog was cancelled.
    EXPECT_EQ(OpenDialogSize(), uint32_t(75 << 16 | 25));
    EXPECT_EQ(OpenDialogViewMode(), kViewModeDetails);
    EXPECT_STREQ(PictureDialogTemplate(800), "OPENDOC");
    EXPECT_STREQ(PictureDialogTemplate(1920), "OPENDOC_HIRES");
}

TEST_F(FileDialogs, PictureTemplateAddsAPreviewArea) {
    TOpenDialog dialog;
    dialog.Template = "OPENDOC_HIRES";
    dialog.OnShow = [&](TOpenDialog* sender) {
        ASSERT_NE(sender->PreviewArea(), nullptr);
        EXPECT_GT(sender->PreviewArea()->width(), 0);
        // The area for the dialog's own controls ends at or before the left edge of the preview.
        EXPECT_LE(sender->GetStaticRect().right(), sender->PreviewArea()->x());
        sender->Dialog()->reject();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.PreviewArea(), nullptr);
}

TEST_F(FileDialogs, ColorDialogsShareTheCustomColours) {
    const auto savedColors = Options().CustomColors;
    // Colours are stored with red in the lowest byte: 0x112233 is blue 0x11, green 0x22 and red
    // 0x33, so Qt must see (0x33, 0x22, 0x11).
    Options().CustomColors[3] = 0x00112233;
    TColorDialog dialog;
    dialog.Color = 0x0000FF; // red
    dialog.OnShow = [](QWidget* widget) {
        auto* d = static_cast<QColorDialog*>(widget);
        EXPECT_EQ(d->currentColor(), QColor(255, 0, 0));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(0x33, 0x22, 0x11));
        // A custom colour set in Qt while the dialog is open must be copied back into the options
        // when it closes.
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));
        d->setCurrentColor(QColor(0, 128, 255));
        d->accept();
    };
    ASSERT_TRUE(dialog.Execute());
    // Red 0, green 128 and blue 255 pack to 0xFF8000, with blue in the highest of the three bytes.
    EXPECT_EQ(dialog.Color, 0xFF8000u);
    EXPECT_EQ(Options().CustomColors[5], 0x030201u);
    // The fixture restores only the internal options, so the custom colours are put back here.
    Options().CustomColors = savedColors;
}

} // namespace
} // namespace vel
