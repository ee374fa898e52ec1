// The toolbars of the running program: real buttons and boxes clicked and typed into on the
// offscreen platform, and the toolbar layout kept in the real settings file between runs.

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "core/SettingsCatalogue.h"
#include "dialogs/gui/TableDlgs.h"
#include "docwindow/MouseDecisions.h"
#include "docwindow/gui/Cursors.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/ops/Operation.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/CommandBarWindows.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "tests/core/ScratchHome.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/RichViewer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;

class CommandBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Instances = Home.Root + "instances/";
        mkdir(Instances.c_str(), 0700);
        SetInstanceFolder(Instances);
        SetMessageBoxService(&Box);
        InstallToolbarManager();
        Setup.SoundDevice = [] { return std::make_unique<TRecordingSoundDevice>(); };
        Setup.Screen = [] { return QRect(0, 0, 1920, 1080); };
        File = Home.Root + "note.txt";
        WriteFileAtomic(File, "Hello world\r\n");
    }
    void TearDown() override {
        TCommandBar::Ticks() = ticks_;
        TCommandBar::ApplicationActive() = active_;
        GetCommandManager().Customizing = false;
        GetCommandManager().MainFormMode = mmNormal;
        ShellManagers() = TShellManagers();
        SetInstanceFolder("");
        SetMessageBoxService(nullptr);
        Terminated = TerminatedBySignal = StartupFlag = false;
        ParseCommandLine({});
        OptionsHolder().Switches = TStorageSwitches();
    }
    // Runs the program on the file; the check acts on the shown window, which then closes.
    void Run(std::function<void(TMainForm&, TCommandBarBand&, TDoc&)> check) {
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            TDoc* doc = GetActiveDocument();
            TCommandBarBand* band = GetCommandBand();
            EXPECT_TRUE(doc && band);
            if (doc && band) {
                if (AddZoomBox) {
                    // The user put the zoom box at the front of the View bar.
                    TToolbarSettings& settings = GetToolbarManager()->GetActiveSettings();
                    std::vector<int32_t> view = settings.BarCommandList(5);
                    view.insert(view.begin(), 206100);
                    settings.SetBarCommands(5, view);
                    band->RebuildBars();
                }
                // A window wide enough for the default bars.
                form.setWindowState(Qt::WindowNoState);
                form.resize(1900, 700);
                QApplication::processEvents();
                form.UpdateUI();
                check(form, *band, *doc);
            }
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        const std::vector<std::string> args = {File};
        InitializeUtils(ExecutableFile(), args);
        EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
    }

    // The bars' clock and the application's activity, as the test sets them.
    void TakeTheClock() {
        TCommandBar::Ticks() = [this] { return Now; };
        TCommandBar::ApplicationActive() = [] { return true; };
    }
    uint32_t Now = 1000;
    std::function<uint32_t()> ticks_ = TCommandBar::Ticks();
    std::function<bool()> active_ = TCommandBar::ApplicationActive();
    TScratchHome Home;
    std::string Instances, File;
    bool AddZoomBox = false;
    TRecordingMessageBox Box;
    TProgramSetup Setup;
};

// The first shown bar whose buttons do not all fit: its overflow has some.
TCommandBar* BarWithOverflow(TCommandBarBand& band) {
    for (TCommandBar* bar : band.Bars)
        if (bar->isVisible() && bar->OverflowBar() && !bar->OverflowBar()->children().isEmpty())
            return bar;
    return nullptr;
}

void Click(QWidget& widget) {
    const QPoint at(widget.width() / 2, widget.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

void Type(TCommandBarComboBox& combo, const QString& text) {
    combo.lineEdit()->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&combo, &enter);
}

int32_t FormatAt(TDoc& doc, int32_t offset, int32_t word) {
    TCharFormat format;
    doc.GetCharFormatAt({0, offset, 0, 0}, format);
    return format[word];
}

void Mouse(QWidget& widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(CommandBarsTest, ButtonsRunTheirCommandsAndShowTheirState) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        EXPECT_TRUE(band.isVisible());
        EXPECT_GT(band.height(), 20);
        auto* bold = dynamic_cast<TCommandBarButton*>(band.Bars[2]->FindControl(12120));
        ASSERT_NE(bold, nullptr);
        EXPECT_GT(bold->GlyphIndex, 0);

        doc.SetSelection(0, 0, 0, 5, 0);
        form.UpdateUI();
        EXPECT_EQ(bold->State, 0);
        Click(*bold);
        form.UpdateUI();
        EXPECT_EQ(FormatAt(doc, 1, cfBold), 1);
        EXPECT_EQ(bold->State, 1);

        // A selection half bold shows the button mixed.
        doc.SetSelection(0, 3, 0, 8, 0);
        form.UpdateUI();
        EXPECT_EQ(bold->State, 2);

        // Undo takes both back; an update that changes nothing repaints nothing.
        doc.SetSelection(0, 0, 0, 5, 0);
        GetCommandManager().Execute(3840);
        form.UpdateUI();
        EXPECT_EQ(FormatAt(doc, 1, cfBold), 0);
        EXPECT_EQ(bold->State, 0);
        form.UpdateUI();
        EXPECT_EQ(band.LastRepaints, 0);

        // Redo is enabled only after an undo; while disabled its click runs nothing.
        auto* redo = dynamic_cast<TCommandBarButton*>(band.Bars[1]->FindControl(3860));
        ASSERT_NE(redo, nullptr);
        GetCommandManager().Execute(3860);
        form.UpdateUI();
        ASSERT_FALSE(redo->isEnabled());
        Click(*redo);
        EXPECT_EQ(FormatAt(doc, 1, cfBold), 1);
    });
}

TEST_F(CommandBarsTest, BoxesApplyWhatIsTyped) {
    AddZoomBox = true;
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        auto* size = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(212200));
        auto* zoom = dynamic_cast<TCommandBarComboBox*>(band.Bars[5]->FindControl(206100));
        ASSERT_TRUE(size && zoom);
        doc.SetSelection(0, 0, 0, 5, 0);
        form.UpdateUI();
        Type(*size, "10.5");
        EXPECT_EQ(FormatAt(doc, 1, cfSize), 21);
        form.UpdateUI();
        EXPECT_EQ(size->currentText(), "10.5");

        Box.Asked.clear();
        Type(*size, "0.5");
        EXPECT_EQ(FormatAt(doc, 1, cfSize), 21);
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_EQ(Box.Asked[0].Text, "The number must be between 1 and 1000.");

        Type(*zoom, "150 %");
        EXPECT_EQ(doc.Zoom, 150);
        form.UpdateUI();
        EXPECT_EQ(zoom->currentText(), "150%");
    });
}

TEST_F(CommandBarsTest, ANarrowWindowScrollsThroughTheBars) {
    AddZoomBox = true;
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        form.resize(500, 400);
        QApplication::processEvents();
        form.UpdateUI();
        ASSERT_TRUE(band.Scrolling);
        EXPECT_TRUE(band.BackButton->isVisible());
        EXPECT_FALSE(band.BackButton->isEnabled());
        EXPECT_TRUE(band.ForwardButton->isEnabled());
        EXPECT_FALSE(band.Bars[5]->isVisible());
        // The zoom box's hot key scrolls its bar into view and drops the box down.
        ASSERT_TRUE(GetCommandManager().Execute(6160));
        EXPECT_TRUE(band.Bars[5]->isVisible());
        auto* zoom = dynamic_cast<TCommandBarComboBox*>(band.Bars[5]->FindControl(206100));
        ASSERT_NE(zoom, nullptr);
        EXPECT_TRUE(zoom->DroppedDown());
        zoom->hidePopup();
        EXPECT_TRUE(band.BackButton->isEnabled());

        // Laid out once while the band was still narrower than one bar, as at start-up.
        band.resize(100, band.height());
        band.Arrange();
        form.resize(1900, 600);
        QApplication::processEvents();
        EXPECT_FALSE(band.Scrolling);
        EXPECT_FALSE(band.BackButton->isVisible());
        // The Help bar stacks its commands in its narrow width rather than cut them off, and
        // its arrow parts stay beside their buttons.
        for (QObject* child : band.Bars[28]->children())
            if (auto* b = dynamic_cast<TCommandBarButton*>(child)) {
                EXPECT_LE(b->geometry().right(), band.Bars[28]->width()) << b->Command;
                if (b->IsArrowPart) {
                    EXPECT_EQ(b->x(), b->SplitPartner->geometry().right() + 1) << b->Command;
                }
            }
        // Bars squeezed by the narrow window take their own widths again.
        const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
        for (int32_t i = 0; i < 28; ++i) {
            if (band.Bars[i]->isVisible()) {
                EXPECT_EQ(band.Bars[i]->width(), layout.GetBarWidth(i)) << i;
            }
        }
        // The Help bar sits at the band's right end, the Document Bar after it.
        const int32_t end = band.Bars[29]->isVisible() ? band.Bars[29]->x() : band.width() - 1;
        EXPECT_EQ(band.Bars[28]->geometry().right(), end);
    });
}

TEST_F(CommandBarsTest, ATableSelectionShowsTheTableBar) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        EXPECT_FALSE(band.Bars[19]->isVisible());
        doc.SetSelection(0, 0, 0, 0, 0);
        WhileModal({[] {
            auto* dialog = ModalWindow<TInsTableForm>();
            ASSERT_TRUE(dialog);
            dialog->DlgButtons->Buttons[bkOK]->click();
        }});
        ASSERT_TRUE(GetCommandManager().Execute(15900));
        form.UpdateUI();
        ASSERT_TRUE(doc.IsSelectionInOneTable());
        EXPECT_TRUE(band.Bars[19]->isVisible());
    });
}

TEST_F(CommandBarsTest, TheLayoutComesBackAtTheNextStart) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        TToolbarSettings& settings = GetToolbarManager()->GetActiveSettings();
        settings.Customized = true;
        settings.SetBarHidden(1, true);
        settings.BarWidths[2] = 260;
        ASSERT_TRUE(GetCommandManager().Execute(6077)); // docked right
        form.UpdateUI();
        EXPECT_EQ(band.Position, 2);
        EXPECT_GT(band.x(), form.width() / 2);
    });
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        EXPECT_EQ(band.Position, 2);
        EXPECT_GT(band.x(), form.width() / 2);
        EXPECT_FALSE(band.Bars[1]->isVisible());
        EXPECT_EQ(GetToolbarManager()->GetActiveSettings().BarWidths[2], 260);
        // Hiding the toolbars gives their room to the documents.
        ASSERT_TRUE(GetCommandManager().Execute(6070));
        form.UpdateUI();
        EXPECT_FALSE(band.isVisible());
        // Auto-hidden, they show while the pointer is at their side.
        ASSERT_TRUE(GetCommandManager().Execute(6072));
        QWidget& client = *form.centralWidget();
        QCursor::setPos(client.mapToGlobal(QPoint(client.width() / 4, client.height() / 2)));
        form.UpdateUI();
        EXPECT_FALSE(band.isVisible());
        QCursor::setPos(client.mapToGlobal(QPoint(client.width() - 3, client.height() / 2)));
        form.UpdateUI();
        EXPECT_TRUE(band.isVisible());
        ASSERT_TRUE(GetCommandManager().Execute(6071));
        ASSERT_TRUE(GetCommandManager().Execute(6079)); // the classic toolbar, always on top
        form.UpdateUI();
        EXPECT_EQ(band.Position, 0);
        EXPECT_TRUE(band.Bars[7]->isVisible());
        EXPECT_TRUE(band.Bars[7]->FindControl(209050));
    });
}

// Auto-hidden toolbars come over the documents at their side: the documents never move when
// the pointer brings them up or takes them away.
TEST_F(CommandBarsTest, AutoHiddenToolbarsComeOverTheDocumentsWithoutMovingThem) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        // Closed, the Control Board leaves the documents the window's whole width.
        ASSERT_TRUE(GetCommandManager().Execute(6500));
        QWidget& client = *form.centralWidget();
        auto settle = [&form] {
            form.UpdateUI();
            QApplication::processEvents();
        };
        const struct {
            int32_t Dock; // 6075 top, 6076 left, 6077 right
            QPoint Near, Away;
        } cases[] = {
            {6075, {client.width() / 2, 2}, {client.width() / 2, client.height() / 2}},
            {6076, {2, client.height() / 2}, {client.width() / 2, client.height() / 2}},
            {6077, {client.width() - 3, client.height() / 2}, {client.width() / 4, 40}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Dock);
            ASSERT_TRUE(GetCommandManager().Execute(c.Dock));
            ASSERT_TRUE(GetCommandManager().Execute(6072));
            QCursor::setPos(client.mapToGlobal(c.Away));
            settle();
            ASSERT_FALSE(band.isVisible());
            const QRect documents = form.DocumentArea->geometry();
            QCursor::setPos(client.mapToGlobal(c.Near));
            settle();
            ASSERT_TRUE(band.isVisible());
            EXPECT_EQ(form.DocumentArea->geometry(), documents);
            // The band lies over the documents' side, in front of them.
            EXPECT_TRUE(band.geometry().intersects(documents));
            EXPECT_GT(band.width(), 0);
            EXPECT_GT(band.height(), 0);
            if (c.Dock == 6077)
                EXPECT_EQ(band.geometry().right(), client.width() - 1);
            else
                EXPECT_EQ(band.x(), 0);
            EXPECT_TRUE(band.Bars[0]->isVisible() || band.Bars[2]->isVisible());
            // Shown for good, the band takes its room again.
            ASSERT_TRUE(GetCommandManager().Execute(6071));
            settle();
            EXPECT_FALSE(band.geometry().intersects(form.DocumentArea->geometry()));
        }
        ASSERT_TRUE(GetCommandManager().Execute(6075));
        settle();
    });
}

TEST_F(CommandBarsTest, AnOverflowShowsItsBannerAndARestShowsTheLongHint) {
    InstallHotKeyManager();
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        TakeTheClock();
        TCommandBar* bar = BarWithOverflow(band);
        ASSERT_NE(bar, nullptr);
        bar->PollHover(Now, true, false, true);
        bar->PollHover(Now + 501, true, false, true);
        ASSERT_TRUE(bar->OverflowOpen);
        TCommandBarCatHintWindow* banner = TCommandBarCatHintWindow::Instance(false);
        ASSERT_TRUE(banner && banner->isVisible());
        EXPECT_EQ(banner->Bar, bar);
        EXPECT_EQ(banner->Text, CommandCategoryName(bar->Category, false));
        const QRect overflow = bar->OverflowWindow()->geometry();
        EXPECT_EQ(banner->y(), overflow.bottom() + 1);
        EXPECT_GE(banner->width(), overflow.width());
        // The banner follows what it counts: the note bar's counts give way to its name
        // when customising starts.
        TCommandBar& notes = *band.Bars[24];
        bar->CloseOverflow();
        notes.OpenOverflow();
        ASSERT_EQ(banner->Bar, &notes);
        EXPECT_EQ(banner->Text, "Footnotes (0) &\rEndnotes (0)");
        GetCommandManager().Customizing = true;
        band.RefreshBanner();
        EXPECT_EQ(banner->Text, "Footnote &\rEndnote");
        EXPECT_TRUE(notes.OverflowOpen);
        GetCommandManager().Customizing = false;
        notes.CloseOverflow();
        bar->OpenOverflow();
        // A click in the document closes it.
        auto* view = static_cast<TDocForm*>(doc.Window)->View();
        Mouse(*view, QEvent::MouseButtonPress, QPoint(20, 20));
        Mouse(*view, QEvent::MouseButtonRelease, QPoint(20, 20));
        EXPECT_FALSE(bar->OverflowOpen);
        EXPECT_FALSE(banner->isVisible());

        // The long hint of Bold comes after three seconds over it and goes when the pointer
        // leaves; meanwhile the help key would open Bold's page.
        TCommandBar& font = *band.Bars[2];
        QWidget* bold = font.FindControl(12120);
        ASSERT_NE(bold, nullptr);
        font.StartHintTimer(bold);
        EXPECT_TRUE(font.TimerRunning());
        Now += 3000;
        font.PollHint(Now, true);
        TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
        EXPECT_TRUE(!tip || !tip->isVisible());
        Now += 1;
        font.PollHint(Now, true);
        tip = TCommandBarExtHintWindow::Instance(false);
        ASSERT_TRUE(tip && tip->isVisible());
        const TRichHint hint = GetCommandManager().GetCommandRichHint(12120);
        EXPECT_EQ(tip->Viewer->Text(), hint.Text);
        EXPECT_EQ(GetHotKeyManager()->HintHelpContext, hint.HelpContext);
        EXPECT_LE(tip->width(), 302);
        EXPECT_GT(tip->y(), font.mapToGlobal(QPoint(0, font.height())).y()); // below the bar
        font.PollHint(Now + 50, false);
        EXPECT_FALSE(tip->isVisible());
        EXPECT_EQ(GetHotKeyManager()->HintHelpContext, 0);
    });
}

TEST_F(CommandBarsTest, InFormatBrushModeTheBoxesShowTheBrush) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        auto* font = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(212100));
        auto* size = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(212200));
        auto* bold = dynamic_cast<TCommandBarButton*>(band.Bars[2]->FindControl(12120));
        ASSERT_TRUE(font && size && bold);
        doc.SetSelection(0, 0, 0, 5, 0);
        form.UpdateUI();
        const QString documentFont = font->currentText();
        const std::vector<std::pair<std::string, int32_t>> names =
            FontManager()->GetFontNames(false);
        ASSERT_GE(names.size(), 2u);
        const auto& other = names[0].first == documentFont.toStdString() ? names[1] : names[0];

        TFormatBrushState& brush = FormatBrushState();
        const TFormatBrushState saved = brush;
        brush.CharFormat[cfFont] = other.second;
        brush.CharFormat[cfSize] = 40;
        GetCommandManager().MainFormMode = mmFormatBrush;
        form.UpdateUI();
        EXPECT_EQ(font->currentText().toStdString(), other.first);
        EXPECT_EQ(size->currentText(), "20");
        EXPECT_TRUE(bold->BrushFrame);
        // The brush's boxes are framed in red by their bar.
        const QPoint beside(font->x() - 1, font->y() + font->height() / 2);
        EXPECT_EQ(band.Bars[2]->grab().toImage().pixelColor(beside), QColor(Qt::red));

        GetCommandManager().MainFormMode = mmNormal;
        brush = saved;
        form.UpdateUI();
        EXPECT_EQ(font->currentText(), documentFont);
        EXPECT_FALSE(bold->BrushFrame);
        EXPECT_NE(band.Bars[2]->grab().toImage().pixelColor(beside), QColor(Qt::red));
    });
}

TEST_F(CommandBarsTest, TheBoxesPreviewTheHighlightedItem) {
    AddZoomBox = true;
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        form.UpdateUI();
        auto box = [&](int32_t bar, int32_t command) {
            return dynamic_cast<TCommandBarComboBox*>(band.Bars[bar]->FindControl(command));
        };
        TCommandBarComboBox* style = box(3, STYLE_COMBO);
        TCommandBarComboBox* font = box(2, FONT_COMBO);
        TCommandBarComboBox* size = box(2, SIZE_COMBO);
        ASSERT_TRUE(style && font && size);
        EXPECT_EQ(box(5, ZOOM_COMBO)->Preview, nullptr);
        struct Case {
            TCommandBarComboBox* Box;
            int32_t Width, Height;
        } cases[] = {
            {style, 200, 30},
            {font, 230, 50},
            {size, 120, std::min(25, size->count()) * size->view()->sizeHintForRow(0) + 2}};
        for (const Case& c : cases) {
            ASSERT_NE(c.Box->Preview, nullptr) << c.Box->Command;
            EXPECT_EQ(c.Box->Preview->HintWidth, c.Width) << c.Box->Command;
            EXPECT_EQ(c.Box->Preview->HintHeight, c.Height) << c.Box->Command;
            // The first item is drawn: some ink on the blank window.
            QImage image(c.Width, c.Height, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            c.Box->PaintPreview(painter, image.rect(), 0);
            painter.end();
            int32_t ink = 0;
            for (int32_t y = 0; y < image.height(); ++y)
                for (int32_t x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128;
            EXPECT_GT(ink, 10) << c.Box->Command;
        }
        // A large size needs a taller window: it grows to the text plus 20 pixels each way.
        const int32_t last = size->findData(144);
        ASSERT_GE(last, 0);
        QImage image(120, 40, QImage::Format_RGB32);
        QPainter painter(&image);
        size->PaintPreview(painter, image.rect(), last);
        painter.end();
        EXPECT_GT(size->Preview->HintHeight, 72 * 96 / 72 + 40 - 10);
    });
}

// The font preview's sample: the selection, the word at the caret while formatting without
// a selection takes that word, else the font's name with its hot key.
TEST_F(CommandBarsTest, TheFontPreviewShowsTheSelectionTheCaretWordOrTheHotKey) {
    InstallHotKeyManager(); // as the program's main does before it runs
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        form.UpdateUI();
        auto* font = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(FONT_COMBO));
        auto* size = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(SIZE_COMBO));
        THotKeyManager* keys = GetHotKeyManager();
        ASSERT_TRUE(font);
        ASSERT_TRUE(size);
        ASSERT_TRUE(keys);
        const int item = font->findText("DejaVu Sans");
        ASSERT_GE(item, 0);
        const int32_t ctrlAltD = hkCtrl | hkAlt | 'D' << 8, ctrlAlt2 = hkCtrl | hkAlt | '2' << 8;
        const auto savedLists = keys->ComplexLists;
        keys->AddComplexHotKey(0, "DejaVu Sans", ctrlAltD);
        keys->AddComplexHotKey(1, "24", ctrlAlt2);
        const uint32_t savedFlags = Options().Edit.EditFlags;
        const std::string withKey = "DejaVu Sans (" + HotKeyCodeToText(ctrlAltD) + ")";
        const struct {
            bool Selected, WordAtCaret;
            std::string Shown;
        } cases[] = {
            {true, false, "world"}, // "Hello [world]"
            {false, true, "Hello"}, // "He|llo world"
            {false, false, withKey},
        };
        for (const auto& c : cases) {
            if (c.Selected)
                doc.SetSelection(0, 6, 0, 11, 0);
            else {
                doc.ClearSelection(0);
                doc.SetCaret(0, 2);
            }
            Options().Edit.EditFlags = c.WordAtCaret ? savedFlags | 0x80u : savedFlags & ~0x80u;
            EXPECT_EQ(font->PreviewText(item).toStdString(), c.Shown);
        }
        // The sample is set in the selection's own bold and colour.
        doc.SetSelection(0, 6, 0, 11, 0);
        auto paint = [&] {
            QImage image(230, 50, QImage::Format_RGB32);
            QPainter painter(&image);
            font->PaintPreview(painter, image.rect(), item);
            painter.end();
            int32_t ink = 0, red = 0;
            for (int32_t y = 0; y < image.height(); ++y)
                for (int32_t x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    ink += qGray(c.rgb()) < 160;
                    red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
                }
            return std::pair(ink, red);
        };
        const auto [plainInk, plainRed] = paint();
        const TDocRange world{{0, 6, 0, 0}, {0, 11, 0, 0}};
        TCharFormat boldRed = UndefinedCharFormat;
        boldRed[cfBold] = 1;
        boldRed[cfColor] = 0x0000FF;
        uint8_t fontFlags = 0;
        doc.Perform(otFormatFont, {nullptr, &world, &fontFlags, &boldRed});
        doc.SetSelection(0, 6, 0, 11, 0);
        const auto [boldInk, boldRedInk] = paint();
        EXPECT_EQ(plainRed, 0);
        EXPECT_GT(boldRedInk, plainInk / 2) << "red ink";
        EXPECT_GT(boldInk, plainInk) << "bold strokes are wider";
        EXPECT_EQ(size->PreviewText(size->findData(24)).toStdString(),
                  "12 (" + HotKeyCodeToText(ctrlAlt2) + ")");
        EXPECT_EQ(size->PreviewText(size->findData(20)).toStdString(), "10");
        Options().Edit.EditFlags = savedFlags;
        keys->ComplexLists = savedLists;
    });
}

// The size box offers the options' font sizes, and follows them when they change.
TEST_F(CommandBarsTest, TheSizeBoxListsTheOptionsFontSizes) {
    const std::vector<int32_t> saved = Options().General.FontSizes;
    Options().General.FontSizes.clear();
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        form.UpdateUI();
        auto* size = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(SIZE_COMBO));
        ASSERT_TRUE(size);
        std::vector<int32_t> listed;
        for (int i = 0; i < size->count(); ++i)
            listed.push_back(size->itemData(i).toInt());
        EXPECT_EQ(listed,
                  std::vector<int32_t>(BuiltInFontSizes().begin(), BuiltInFontSizes().end()));
        const QString shown = size->currentText();
        EXPECT_FALSE(shown.isEmpty());
        Options().General.FontSizes = {20, 21, 30};
        form.UpdateUI();
        ASSERT_EQ(size->count(), 3);
        EXPECT_EQ(size->itemText(1), "10.5");
        EXPECT_EQ(size->currentText(), shown) << "the shown size stays";
    });
    Options().General.FontSizes = saved;
}

TEST_F(CommandBarsTest, CustomisingEditsTheBarsByDragging) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        TCommandManager& commands = GetCommandManager();
        TToolbarManager& manager = *GetToolbarManager();
        TToolbarSettings& settings = manager.GetActiveSettings();
        for (const int32_t id : {645, 646})
            EXPECT_TRUE(commands.IsEnabled(id));
        commands.Customizing = true;
        manager.CustomizingCategory = 2;
        // A command from the customise window's list dropped at the end of a narrow bar:
        // the bar grows to hold it.
        settings.BarWidths[2] = 1;
        TCommandBar& font = *band.Bars[2];
        EXPECT_TRUE(font.AcceptsDrops());
        EXPECT_FALSE(band.Bars[1]->AcceptsDrops());
        ASSERT_TRUE(DropOnBar(font, {-1, -1, 3840, true}, DROP_AT_END));
        EXPECT_EQ(settings.BarCommandList(2).back(), 3840);
        const TToolbarLayout layout = manager.ActiveLayout();
        EXPECT_EQ(settings.BarWidths[2], layout.GetWidthForRows(2, settings.CommandRows));
        EXPECT_TRUE(manager.CustomizeChanged);
        EXPECT_NE(font.FindControl(3840) ? font.FindControl(3840)
                                         : font.OverflowBar()->FindControl(3840),
                  nullptr); // the bar was built again

        // Dropped back over its own bar an entry stays; anywhere else it leaves the list.
        const std::vector<int32_t> before = settings.BarCommandList(2);
        const TToolbarDrag first{2, 0, before[0], false};
        EXPECT_FALSE(DropOnBar(font, {2, 0, before[0], false}, 1)); // its own place
        EXPECT_FALSE(EndButtonDrag(first, false, true));
        // The pointer tells which of these a drop would do.
        const TToolbarDrag fromList{-1, -1, 3840, true};
        const struct {
            const TToolbarDrag* Drag;
            bool Accepted, OverSource;
            int32_t Pointer;
        } pointers[] = {
            {&first, true, false, psDragText},    // a bar takes it
            {&first, false, true, psNo},          // back over its own bar: stays
            {&first, false, false, psDragRemove}, // off the bars: removed
            {&fromList, false, false, psNo},      // the list's command is never removed
        };
        for (const auto& c : pointers)
            EXPECT_EQ(ToolbarDragPointer(*c.Drag, c.Accepted, c.OverSource), c.Pointer)
                << c.Accepted << c.OverSource;
        EXPECT_FALSE(PointerCursor(psDragRemove).pixmap().isNull());
        EXPECT_NE(PointerCursor(psDragRemove).pixmap().toImage(),
                  PointerCursor(psDragText).pixmap().toImage());
        EXPECT_TRUE(EndButtonDrag(first, false, false));
        EXPECT_EQ(settings.BarCommandList(2),
                  std::vector<int32_t>(before.begin() + 1, before.end()));

        // Docked at the side, the red bottom edge of the bar sets how many rows it shows.
        commands.Customizing = false;
        ASSERT_TRUE(commands.Execute(6076));
        form.UpdateUI();
        commands.Customizing = true;
        ASSERT_EQ(band.Position, 1);
        TCommandBar& side = *band.Bars[2];
        const int32_t rows = manager.ActiveLayout().GetSideRows(2);
        const TToolbarMetrics& m = ToolbarLook().Metrics;
        const QPoint handle(side.width() / 2, side.height() - 2);
        ASSERT_TRUE(side.InRowHandle(handle));
        Mouse(side, QEvent::MouseButtonPress, handle);
        Mouse(side, QEvent::MouseMove, handle + QPoint(0, 2 * (m.ButtonStep + m.Gap)));
        // The line follows below the bar, over whatever lies there, and goes with the drag.
        ASSERT_NE(side.DragGuide(), nullptr);
        EXPECT_GT(side.DragGuide()->y(), side.mapTo(side.window(), QPoint(0, side.height())).y());
        Mouse(side, QEvent::MouseButtonRelease, handle + QPoint(0, 2 * (m.ButtonStep + m.Gap)));
        EXPECT_EQ(side.DragGuide(), nullptr);
        EXPECT_EQ(settings.SideRows[2], rows + 2);
        EXPECT_EQ(band.Bars[2]->RowsUsed, rows + 2);
        const QPoint newHandle(band.Bars[2]->width() / 2, band.Bars[2]->height() - 2);
        Mouse(*band.Bars[2], QEvent::MouseButtonDblClick, newHandle);
        EXPECT_EQ(manager.ActiveLayout().GetSideRows(2), rows);

        commands.Customizing = false;
        manager.CustomizingCategory = -1;
    });
}

// The windows that float at a toolbar's place go when they could be left behind: an open
// overflow when the main window moves, the long hint once a hot key ran its command.
TEST_F(CommandBarsTest, FloatingBarWindowsGoWhenTheWindowMovesOrAHotKeyRuns) {
    InstallHotKeyManager();
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc&) {
        TakeTheClock();
        TCommandBar* bar = BarWithOverflow(band);
        ASSERT_NE(bar, nullptr);
        bar->OpenOverflow();
        ASSERT_TRUE(bar->OverflowOpen);
        form.move(form.pos() + QPoint(40, 30));
        QApplication::processEvents();
        EXPECT_FALSE(bar->OverflowOpen) << "the overflow stayed where the window was";

        TCommandBar& font = *band.Bars[2];
        QWidget* bold = font.FindControl(12120);
        ASSERT_NE(bold, nullptr);
        font.StartHintTimer(bold);
        Now += 3001;
        font.PollHint(Now, true);
        TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
        ASSERT_TRUE(tip && tip->isVisible());
        THotKeyManager& keys = *GetHotKeyManager();
        const int32_t boldKey = keys.FirstKey(12120);
        ASSERT_NE(boldKey, 0);
        EXPECT_TRUE(keys.ExecuteHotKey(boldKey));
        EXPECT_FALSE(tip->isVisible()) << "the hint outlived the key";
        EXPECT_EQ(keys.HintHelpContext, 0);
    });
}

} // namespace
} // namespace vel
