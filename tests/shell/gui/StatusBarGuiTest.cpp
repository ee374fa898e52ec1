#include "shell/gui/StatusBarWidget.h"

#include "engine/ops/EditorHost.h"
#include "language/Spellcheck.h"

#include "core/Settings.h"
#include "dialogs/find/FindMatcher.h"
#include "engine/model/CompoundFragment.h"
#include "panels/gui/HyperBox.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/Help.h"
#include "shell/Main.h"
#include "shell/NavigationCommands.h"
#include "shell/ShellManagers.h"
#include "shell/gui/ContextPanel.h"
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

// The context panel over the bar: the count of the selected word's instances with its four
// links, as a person sees and uses it.
class StatusBarContextPanelTest : public StatusBarGuiTest {
protected:
    void SetUp() override {
        StatusBarGuiTest::SetUp();
        savedFlags_ = Options().Edit.EditFlags;
        Options().Edit.EditFlags &= ~(efNoInstanceHighlighting | efNoInstancePreviews);
        savedOpen_ = GetHelpManager().OpenAddress;
        GetHelpManager().PageOpened = false; // no earlier page holds this one back
        GetHelpManager().OpenAddress = [this](const std::string& address) {
            opened_.push_back(address);
            return true;
        };
    }
    void TearDown() override {
        GetHelpManager().OpenAddress = savedOpen_;
        Options().Edit.EditFlags = savedFlags_;
        StatusBarGuiTest::TearDown();
    }
    // The first "nnnn" selected and its instances counted to the end.
    void HighlightAndCount() {
        Doc().SetSelection(0, 0, 0, 4, 0);
        Doc().StartInstanceHighlighting();
        ASSERT_EQ(Doc().InstanceState, 0);
        while (Doc().InstanceState >= 0)
            SearchInstancesStep(Doc(), false);
        form->UpdateUI();
    }
    TContextPanel* Panel() { return Bar().ContextPanel(); }
    // A point in the middle of a link of the box.
    QPoint LinkPoint(int32_t id) {
        THyperBox& box = *Panel()->Box();
        const std::vector<THyperLink>& links = box.Layout().Links();
        for (size_t i = 0; i < links.size(); ++i)
            if (links[i].Id == id) {
                const auto [left, right] = box.Layout().LinkSpanOnLine(0, static_cast<int32_t>(i));
                return {(left + right) / 2, 4 + box.LineHeight() / 2};
            }
        ADD_FAILURE() << "no link " << id;
        return {};
    }
    void Mouse(QEvent::Type type, QPoint at) {
        THyperBox& box = *Panel()->Box();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), box.mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
    }
    void Click(int32_t id) {
        const QPoint at = LinkPoint(id);
        for (QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            Mouse(type, at);
        QApplication::processEvents(); // the box reports a click once the mouse event is over
    }

    std::vector<std::string> opened_;

private:
    uint32_t savedFlags_ = 0;
    std::function<bool(const std::string&)> savedOpen_;
};

TEST_F(StatusBarContextPanelTest, ShowsTheCountOnOneLineAfterTheLeftSections) {
    Doc().SetSelection(0, 0, 0, 4, 0);
    Doc().StartInstanceHighlighting();
    form->UpdateUI();
    EXPECT_TRUE(!Panel() || Panel()->isHidden()) << "counting has made no step yet";
    HighlightAndCount();
    const int32_t count = Doc().InstanceCount;
    ASSERT_GT(count, 1);
    ASSERT_TRUE(Panel());
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_NE(Panel()->Text().find("\v" + std::to_string(count) + "\v instances"),
              std::string::npos);
    THyperBox& box = *Panel()->Box();
    EXPECT_EQ(box.LineCount(), 1);
    EXPECT_EQ((box.width() - 128) % 4, 0);
    EXPECT_EQ(Panel()->width(), box.width() + 2);
    // Inside the bar, below its top line, and clear of the sections it does not cover.
    const QRect panel = Panel()->geometry();
    EXPECT_TRUE(Bar().rect().contains(panel));
    EXPECT_EQ(panel.top(), 1);
    const uint32_t shown = Bar().ShownSections();
    const TPanelPlace place =
        PlaceContextPanel(LayoutStatusSections(Bar().Model().Widths, shown, Bar().width()),
                          Bar().Model().Widths, shown, Bar().width(), Panel()->width());
    EXPECT_EQ(panel.left(), place.Left);
    // The panel moves with the bar's width.
    form->resize(700, 500);
    QApplication::processEvents();
    EXPECT_TRUE(Bar().rect().contains(Panel()->geometry()));
    EXPECT_FALSE(Bar().grab().toImage().isNull());

    // While a count runs, after its first step: the count so far, with no link to select yet.
    Doc().StartInstanceHighlighting();
    SearchInstancesStep(Doc(), false, 1);
    Doc().InstanceSteps = 1;
    form->UpdateUI();
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_NE(Panel()->Text().find("\f255\f"), std::string::npos);
    for (const THyperLink& link : Panel()->Box()->Layout().Links())
        EXPECT_NE(link.Id, clSelectInstances);
}

TEST_F(StatusBarContextPanelTest, TheLinksSelectOfferOptionsHelpAndClose) {
    HighlightAndCount();
    ASSERT_TRUE(Panel());
    const int32_t count = Doc().InstanceCount;

    // "?" opens the help page of instance highlighting.
    Click(clHelp);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(opened_[0].find("highlight_sel_instances.htm"), std::string::npos);

    // "..." opens the highlighting's menu left of the pointer; its third item turns on Enter.
    RegisterNavigationCommands(GetCommandManager()); // as the program's start does
    Click(clOptions);
    QMenu* menu = form->GetPopupMenu("SELINSTANCES");
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[2]->text().toStdString(), "The &Enter Key Selects Highlighted Instances");
    EXPECT_TRUE(actions[0]->isChecked()) << "highlighting is on";
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_LE(menu->geometry().left(), Panel()->Box()->mapToGlobal(LinkPoint(clOptions)).x());
    EXPECT_TRUE(actions[2]->isEnabled());
    actions[2]->trigger();
    menu->hide();
    EXPECT_TRUE(Options().Edit.EditFlags & efEnterSelectsInstances);

    // The count selects every instance; the panel goes with the highlighting.
    Click(clSelectInstances);
    EXPECT_EQ(Doc().Selection->GetCount(), count);
    EXPECT_EQ(Doc().InstanceState, -1);
    form->UpdateUI();
    EXPECT_TRUE(Panel()->isHidden());

    // "X" ends the highlighting and keeps the selection.
    HighlightAndCount();
    ASSERT_TRUE(Panel()->isVisible());
    Click(clClose);
    EXPECT_EQ(Doc().InstanceState, -1);
    EXPECT_EQ(Doc().Selection->GetCount(), 1);
    form->UpdateUI();
    EXPECT_TRUE(Panel()->isHidden());
}

// Resting on the count shows all instances selected for a while (unless previews are off);
// leaving it puts the selection back.
TEST_F(StatusBarContextPanelTest, RestingOnTheCountPreviewsTheSelection) {
    HighlightAndCount();
    ASSERT_TRUE(Panel());
    Panel()->ApplicationActive = [] { return true; };
    Mouse(QEvent::MouseMove, LinkPoint(clSelectInstances));
    EXPECT_EQ(Doc().TempHighlight.State, 1);
    EXPECT_EQ(Doc().TempHighlight.Request.GetCount(), Doc().InstanceCount);
    Mouse(QEvent::MouseMove, LinkPoint(clHelp));
    EXPECT_EQ(Doc().TempHighlight.State, 0);
    Options().Edit.EditFlags |= efNoInstancePreviews;
    Mouse(QEvent::MouseMove, LinkPoint(clSelectInstances));
    EXPECT_EQ(Doc().TempHighlight.State, 0) << "previews are off";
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

// While the background check runs, the spelling icon moves on a frame with each tick of the
// main window's timer 10; once the check is done it rests, and so does the timer.
TEST_F(StatusBarGuiTest, SpellingIconAnimatesWhileTheCheckRuns) {
    const uint16_t savedSpelling = Options().SpellcheckFlags2;
    Options().SpellcheckFlags2 |= soAsYouType;
    Doc().Paint.BackgroundSpelling = bsInProgress;
    TMainTimers& timers = form->Background().Timers;
    const auto shown = [this] {
        form->UpdateUI();
        return Bar().grab(Bar().SectionRect(ssSpelling)).toImage();
    };
    ASSERT_FALSE(Bar().SectionRect(ssSpelling).isEmpty());
    form->Flags.UIUpdateRequested = false;
    EXPECT_TRUE(timers.Tick(tmIconCounter));
    EXPECT_TRUE(form->Flags.UIUpdateRequested);
    const QImage frame = shown();
    EXPECT_TRUE(timers.Tick(tmIconCounter));
    EXPECT_NE(shown(), frame) << "the next frame";

    Doc().Paint.BackgroundSpelling = bsComplete;
    form->Flags.UIUpdateRequested = false;
    EXPECT_FALSE(timers.Tick(tmIconCounter));
    EXPECT_FALSE(form->Flags.UIUpdateRequested);
    const QImage done = shown();
    timers.Tick(tmIconCounter);
    EXPECT_EQ(shown(), done);
    Doc().Paint.BackgroundSpelling = bsOff;
    Options().SpellcheckFlags2 = savedSpelling;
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
