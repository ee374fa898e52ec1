#include "shell/gui/StatusBarWidget.h"

#include "engine/ops/EditorHost.h"

#include "core/Settings.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "tests/engine/PageFixture.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vel {
namespace {

// The main window over a laid-out document of one-word lines, ten a page.
class StatusBarGuiTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        StartupFlag = false;
        for (int32_t i = 0; i < 5; ++i)
            Para(8);
        Doc().PaginateAll();
        form = std::make_unique<TMainForm>();
        form->resize(900, 500);
        form->show();
        SetActiveDocument(&Doc());
    }
    void TearDown() override {
        SetActiveDocument(nullptr);
        form.reset();
        ShellManagers() = TShellManagers();
        DeferredMessages().clear();
        SetMessageBoxService(nullptr);
        PageTest::TearDown();
    }
    TStatusBarWidget& Bar() { return *form->StatusBarWidget(); }

    std::unique_ptr<TMainForm> form;
};

TEST_F(StatusBarGuiTest, CaretOnPageTwoShowsPageTwo) {
    Doc().SetCaret(0, 0);
    form->UpdateUI();
    EXPECT_EQ(Bar().Model().Texts[ssPage].substr(0, 7), "Page 1/");
    Doc().SetCaret(2, 3);
    form->RequestUIUpdate();
    // The idle work runs the update when the loop is about to wait, which is once the events
    // already queued are handled: what earlier tests left behind can take longer than any
    // fixed wait. The loop runs until the update ran, or for long enough to call it lost.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!form->Flags.UIUpdateRequested) loop.quit();
    });
    check.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(form->Flags.UIUpdateRequested);
    const std::string page = Bar().Model().Texts[ssPage];
    EXPECT_EQ(page.substr(0, 7), "Page 2/") << page;
    EXPECT_EQ(Bar().Model().Texts[ssZoom], "100%");
    // The bar paints its sections (and the section grew to its text).
    EXPECT_GE(Bar().Model().Widths[ssPage],
              Bar().fontMetrics().horizontalAdvance(QString::fromStdString(page)));
    const QImage shot = Bar().grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // No document: the sections are empty.
    SetActiveDocument(nullptr);
    form->UpdateUI();
    EXPECT_TRUE(Bar().Model().Texts[ssPage].empty());
}

TEST_F(StatusBarGuiTest, EditingMessagesShowOnTheBar) {
    // A paste that found nothing, a drop that could not go in: said on the bar, then gone.
    EditorHost().ShowStatusMessage("Nothing was pasted.");
    EXPECT_EQ(Bar().Model().MessageKind, smMessage);
    EditorHost().ShowStatusMessage({});
    EXPECT_EQ(Bar().Model().MessageKind, smNone);
}

TEST_F(StatusBarGuiTest, ProgressReplacesTheSectionsUntilItEnds) {
    form->UpdateUI();
    form->SaveStatusMessage();
    form->BeginProgress(200, "Opening...");
    EXPECT_EQ(Bar().Model().MessageKind, smProgress);
    form->SetProgress(100);
    EXPECT_EQ(FilledProgressBlocks(0, 200, Bar().Model().ProgressPosition), 10);
    EXPECT_FALSE(Bar().grab().toImage().isNull());
    form->EndProgress(true);
    EXPECT_EQ(Bar().Model().MessageKind, smNone);
    form->SetStatusMessage("Saving");
    form->RestoreStatusMessage();
    EXPECT_EQ(Bar().Model().MessageKind, smNone);
}

TEST_F(StatusBarGuiTest, ClickOnZoomInStepsTheZoomThroughItsCommand) {
    std::vector<std::pair<int32_t, int32_t>> run;
    Bar().Actions.ExecuteWithParam = [&](int32_t id, int32_t p) { run.push_back({id, p}); };
    form->UpdateUI();
    const TZoomSlider slider = Bar().Slider();
    const QPoint at((slider.ZoomIn.Left + slider.ZoomIn.Right) / 2,
                    (slider.ZoomIn.Top + slider.ZoomIn.Bottom) / 2);
    for (QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), Bar().mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&Bar(), &event);
    }
    EXPECT_EQ(run, (std::vector<std::pair<int32_t, int32_t>>{{206100, 110}}));
}

// A message box inside the idle work runs a nested event loop; the loop's own idle steps
// must not show the next deferred message over it, and the timers ticking meanwhile start
// no second safe-copy run.
class TLoopingBox : public TMessageBoxService {
public:
    std::vector<std::string> Shown;
    int32_t Open = 0, MostOpen = 0;
    uint16_t Run(const TMessageDlgInfo& request) override {
        Shown.push_back(request.Text);
        MostOpen = std::max(MostOpen, ++Open);
        QEventLoop loop;
        QTimer::singleShot(40, &loop, &QEventLoop::quit);
        loop.exec();
        --Open;
        return mrOK;
    }
};

TEST_F(StatusBarGuiTest, NestedLoopsInsideIdleWorkAndTimersDoNotRepeatTheWork) {
    TLoopingBox box;
    SetMessageBoxService(&box);
    QueueDeferredMessage("one", mtInformation, ButtonBit(mbOK), 255);
    QueueDeferredMessage("two", mtInformation, ButtonBit(mbOK), 255);
    int32_t safeCopies = 0;
    ShellManagers().WriteSafeCopy = [&](TDoc&) {
        ++safeCopies;
        // The save's box: the loop ticks the timers again.
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        return true;
    };
    Doc().Modified = 1;
    Doc().SetFlag(flChangedSinceSafeCopy, true); // as an edit marks it
    TMainTimers& timers = form->Background().Timers;
    timers.Environment().OpenDocuments = [this] { return std::vector<TDoc*>{&Doc()}; };
    timers.Environment().SafeguardMinutes = [] { return 1; };
    timers.LastSafeCopyRun -= 60000;

    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(box.Shown, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(box.MostOpen, 1);
    EXPECT_EQ(safeCopies, 1);
    EXPECT_FALSE(timers.SafeCopyUnderWay());
}

TEST_F(StatusBarGuiTest, RightClickOnTheLanguageOffersTheRecentLanguagesAndAppliesOne) {
    constexpr uint32_t kGerman = 0x0407, kFrench = 0x040C;
    TLangManager& languages = GetLangManager();
    const std::vector<uint32_t> saved = languages.RecentLangs();
    languages.ClearRecentLangs();
    form->UpdateUI();
    const QPoint at = Bar().SectionRect(ssLanguage).center();
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Bar().mapToGlobal(at));
        QApplication::sendEvent(&Bar(), &event);
        return Bar().findChild<QMenu*>("LanguageMenu");
    };
    EXPECT_EQ(rightClick(), nullptr); // no recent languages, no menu

    languages.AddRecentLang(kGerman);
    languages.AddRecentLang(kFrench);
    QMenu* menu = rightClick();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> captions;
    for (QAction* item : menu->actions())
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    ASSERT_GE(captions.size(), 6u);
    EXPECT_EQ(captions[0], languages.GetLangName(kFrench));
    EXPECT_EQ(captions[1], languages.GetLangName(kGerman));
    EXPECT_EQ(captions[2], "-");
    EXPECT_EQ(captions[3].substr(0, 5), "Clear");

    Doc().SetSelection(0, 0, 0, 3, 0);
    menu->actions()[1]->trigger();
    TCharFormat format;
    Doc().GetCharFormatAt({0, 1, 0, 0}, format);
    EXPECT_EQ(format[cfLanguage], static_cast<int32_t>(kGerman));
    EXPECT_EQ(languages.RecentLangs().front(), kGerman);
    menu->close();

    languages.ClearRecentLangs();
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        languages.AddRecentLang(*it);
}

} // namespace
} // namespace vel
