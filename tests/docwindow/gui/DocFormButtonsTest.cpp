// The wheel, the right and middle buttons and the context-menu key on a real document
// window (Qt's offscreen platform): the wheel scrolls the view by lines, adds up a
// touchpad's small deltas, zooms with Ctrl; a right click opens the composed menu made from
// the menu resources; the middle button shows and removes the panning mark.

#include "docwindow/gui/DocForm.h"

#include "docwindow/DocFormServices.h"
#include "engine/model/Document.h"
#include "tests/docwindow/LaidOutRtf.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "ui/ColorManager.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vel {
namespace {

class TZoomingServices : public test::TWindowlessFormServices {
public:
    bool ExecuteCommandWithParam(int32_t id, const std::any& param) override {
        const auto* step = std::any_cast<TZoomStepParam>(&param);
        if (id != ZoomStepCommand || !step || !Doc) return false;
        Steps.push_back(step->Enlarge ? step->Step : -step->Step);
        return ApplyZoomStep(*Doc, *step);
    }
    TDoc* Doc = nullptr;
    std::vector<int32_t> Steps;
};

// Sixty paragraphs, the second holding a hyperlink: several pages to scroll through.
std::string LongDocument() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs24"
                      "\\pard First paragraph of text.\\par"
                      "\\pard go {\\field{\\*\\fldinst HYPERLINK \"http://example.com/?a=1&b=<2>\"}"
                      "{\\fldrslt link}} now\\par";
    for (int i = 0; i < 60; ++i)
        rtf += "\\pard Another paragraph of the long document.\\par";
    return rtf + "}";
}

class DocFormButtons : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SetUpRtfDocuments();
        ColorManager()->ApplyScheme(TColorScheme{});
        ColorManager()->UseSchemePalette();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    void SetUp() override {
        SetDocFormServices(&services_);
        doc_ = std::make_unique<TDoc>(false);
        ASSERT_TRUE(test::ReadRtf(*doc_, LongDocument()));
        services_.Doc = doc_.get();
        form_ = std::make_unique<TDocForm>(*doc_);
        form_->resize(520, 420);
        form_->show();
        QApplication::processEvents();
        form_->UpdateLayout();
        doc_->PaginateAll();
        doc_->ArrangePages();
        form_->View()->setFocus();
    }
    void TearDown() override {
        // A test's own services are gone already.
        SetSpellingMenuSource(nullptr);
        SetShellServices(nullptr);
        if (QMenu* menu = MergedPopupMenu()) menu->close();
        form_.reset();
        doc_.reset();
        SetDocFormServices(nullptr);
    }

    void Wheel(QPoint delta, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const QPointF at(100, 100);
        QWheelEvent event(at, form_->View()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form_->View(), &event);
    }
    void Button(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(type, QPointF(at), form_->View()->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(form_->View(), &event);
    }
    // The view point in the middle of character i of the paragraph's first line.
    QPoint CharCentre(int32_t paragraph, int32_t i) {
        const gdi::TPoint at = test::CharCentreOf(*doc_, paragraph, i);
        return {at.X - doc_->ScrollPos[0], at.Y - doc_->ScrollPos[1]};
    }
    static std::vector<int32_t> Tags(QMenu& menu) {
        std::vector<int32_t> tags;
        for (QAction* item : menu.actions())
            tags.push_back(item->isSeparator() ? -1 : MenuItemTag(item));
        return tags;
    }

    TZoomingServices services_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
};

TEST_F(DocFormButtons, WheelScrollsByLinesAndAddsUpTouchpadDeltas) {
    ASSERT_GT(doc_->ViewSize[1], form_->FViewHeight * 2);
    const int32_t line = QApplication::wheelScrollLines() * kSmallChange;
    Wheel({0, -120}); // one notch towards the user
    EXPECT_EQ(doc_->ScrollPos[1], line);
    EXPECT_EQ(form_->VerScrlBar95->value(), line);
    for (int i = 0; i < 3; ++i)
        Wheel({0, -40}); // a touchpad: three small deltas make one step
    EXPECT_EQ(doc_->ScrollPos[1], 2 * line);
    Wheel({0, 120});
    EXPECT_EQ(doc_->ScrollPos[1], line);
    // Ctrl zooms in by a step per notch and leaves the scrolling alone.
    Wheel({0, 120}, Qt::ControlModifier);
    EXPECT_EQ(services_.Steps, std::vector<int32_t>{10});
    EXPECT_EQ(doc_->Zoom, 110);
    // Ctrl+Shift does nothing.
    Wheel({0, 120}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(services_.Steps.size(), 1u);
}

// A right press, like a key, starts a new run of finding from the place clicked and ends a
// passage a panel is showing for a moment.
TEST_F(DocFormButtons, ARightPressStartsANewFindRunAndEndsATemporaryHighlight) {
    doc_->InitSearchStart();
    doc_->StartTemporaryHighlight(nullptr, {{0, 0, 0, 0}, {0, 5, 0, 0}}, false);
    const QPoint word = CharCentre(0, 2);
    Button(QEvent::MouseButtonPress, Qt::RightButton, word);
    Button(QEvent::MouseButtonRelease, Qt::RightButton, word);
    if (QMenu* menu = MergedPopupMenu()) menu->close();
    EXPECT_FALSE(doc_->Find.HasSearchStart());
    EXPECT_EQ(doc_->TempHighlight.State, 0);
}

// The word being typed is checked before a right press composes its menu, so that a word just
// typed wrong offers its suggestions at once.
TEST_F(DocFormButtons, ARightPressChecksTheWordBeingTyped) {
    doc_->Spelling.PendingParagraph = 0;
    doc_->Spelling.PendingOffset = 0;
    doc_->Spelling.PendingLength = 3;
    const QPoint word = CharCentre(0, 2);
    Button(QEvent::MouseButtonPress, Qt::RightButton, word);
    Button(QEvent::MouseButtonRelease, Qt::RightButton, word);
    if (QMenu* menu = MergedPopupMenu()) menu->close();
    EXPECT_EQ(doc_->Spelling.PendingLength, 0) << "the pending word was checked";
}

TEST_F(DocFormButtons, RightClickOpensTheComposedMenu) {
    const QPoint link = CharCentre(1, 4);
    Button(QEvent::MouseButtonPress, Qt::RightButton, link);
    Button(QEvent::MouseButtonRelease, Qt::RightButton, link);
    EXPECT_EQ(doc_->Caret.Par, 1) << "the caret goes where the right click was";
    QMenu* menu = MergedPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const std::vector<int32_t> tags = Tags(*menu);
    // "CLIPBRD", a separator, "TXTFMT", a separator, then the head of "HLINK".
    const std::vector<int32_t> expected = {3420, 3340, 3360, 3370, -1, 12000,
                                           9000, 9280, 9300, 9315, -1, 150222};
    EXPECT_EQ(tags, expected);
    menu->close();

    // The context-menu key opens the menu of the caret's place the same way.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(form_->View(), &key);
    QMenu* again = MergedPopupMenu();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(Tags(*again).back(), 150222);
    EXPECT_FALSE(form_->FState & dfKeyboardMenu);
}

TEST_F(DocFormButtons, SpellingMenuWithoutSpellingToolsSaysThereIsNoChecker) {
    TCheckedWord word;
    word.Par = 0;
    word.Length = 5; // "First"
    word.Misspelt = true;
    doc_->SetSelection(0, 0, 0, 5, 0);
    form_->ShowSpellingMenu({0, 2, 0, 0}, word);
    QMenu* menu = form_->findChild<QMenu*>("SpellingMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const std::vector<int32_t> tags = Tags(*menu);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.front(), 811);
    EXPECT_EQ(menu->actions().front()->text(), "< no spellchecker for this language >");
    // With a selection cut, copy, paste and delete follow.
    EXPECT_EQ(std::vector<int32_t>(tags.end() - 4, tags.end()),
              (std::vector<int32_t>{3420, 3340, 3360, 3200}));
    EXPECT_EQ(doc_->Caret.Offset, 2) << "the caret goes back where it was";
    menu->close();
}

// A checker that marks every word and offers three suggestions.
class TSuggestingChecker : public TSpellingMenuSource {
public:
    bool SpellsAsYouType() const override { return true; }
    bool UnderlinesMisspellings() const override { return true; }
    bool IsLanguageCheckable(int32_t) const override { return true; }
    TCheckedWord CheckWordAtCaret(TDoc& doc) override {
        TCheckedWord word;
        word.Par = doc.Caret.Par;
        word.Length = 5;
        word.Misspelt = true;
        word.Language = 0x0409;
        word.Suggestions = {"Fist", "Firs", "Fits"};
        return word;
    }
    std::vector<std::string> UserDictionaries() const override {
        return {"/d/Custom.dic", "/d/Names.dic"};
    }
    std::string LanguageName(int32_t) const override { return "English"; }
    void RunMenuItem(int32_t command, int32_t tag) override { Chosen.push_back({command, tag}); }
    std::vector<std::pair<int32_t, int32_t>> Chosen;
};

// Menus as the program's command services keep them: generated items stay enabled.
class TKeepingShellServices : public TShellServices {
public:
    void UpdateMenu(QWidget&) override {}
    bool IsChordPrefix(int32_t) override { return false; }
};

TEST_F(DocFormButtons, RightClickOnAMarkedWordShowsItsSuggestionsFirst) {
    TSuggestingChecker checker;
    SetSpellingMenuSource(&checker);
    TKeepingShellServices shell;
    SetShellServices(&shell);
    const QPoint word = CharCentre(0, 2);
    Button(QEvent::MouseButtonPress, Qt::RightButton, word);
    Button(QEvent::MouseButtonRelease, Qt::RightButton, word);
    QMenu* menu = form_->findChild<QMenu*>("SpellingMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // The items work on the word at the caret: it stays where the click put it, inside the
    // word, not at the word's end where the menu was measured.
    const TDocPosition clicked = doc_->Caret;
    EXPECT_EQ(clicked.Par, 0);
    EXPECT_GT(clicked.Offset, 0);
    EXPECT_LT(clicked.Offset, 5);
    const QList<QAction*> items = menu->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "Fist");
    EXPECT_EQ(items[2]->text(), "Fits");
    EXPECT_EQ(MenuItemTag(items[3]), 812); // the placeholder the suggestions go before
    EXPECT_EQ(MenuItemTag(items[4]), 813); // "Ignore All"
    items[1]->trigger();
    EXPECT_EQ(checker.Chosen, (std::vector<std::pair<int32_t, int32_t>>{{812, -2}}));
    // Two user dictionaries: "Add to Dictionary" lists both.
    QAction* add = nullptr;
    for (QAction* item : items)
        if (item->text() == "&Add to Dictionary") add = item;
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    EXPECT_EQ(add->menu()->actions().size(), 2);
    EXPECT_EQ(add->menu()->actions()[1]->text(), "Names");
    add->menu()->actions()[1]->trigger();
    EXPECT_EQ(checker.Chosen.back(), (std::pair<int32_t, int32_t>{816, 1}));
    menu->close();
}

TEST_F(DocFormButtons, TheSpellingMenuOpensBelowTheClickedWordInAScrolledView) {
    TSuggestingChecker checker;
    SetSpellingMenuSource(&checker);
    TKeepingShellServices shell;
    SetShellServices(&shell);
    for (int i = 0; i < 6; ++i)
        Wheel({0, -120});
    ASSERT_GT(doc_->ScrollPos[1], 100);
    // The first paragraph whose first line is well inside the view.
    int32_t paragraph = 2;
    while (paragraph < doc_->ParagraphCount() && CharCentre(paragraph, 2).y() < 30)
        ++paragraph;
    ASSERT_LT(paragraph, doc_->ParagraphCount());
    const QPoint word = CharCentre(paragraph, 2);
    Button(QEvent::MouseButtonPress, Qt::RightButton, word);
    Button(QEvent::MouseButtonRelease, Qt::RightButton, word);
    QMenu* menu = form_->findChild<QMenu*>("SpellingMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const QPoint clicked = form_->View()->mapToGlobal(word);
    EXPECT_GT(menu->pos().y(), clicked.y());
    EXPECT_LT(menu->pos().y(), clicked.y() + 30) << "just below the word's line";
    EXPECT_LE(std::abs(menu->pos().x() - clicked.x()), 30) << "at the word's start";
    menu->close();
}

TEST_F(DocFormButtons, TooltipOverALinkShowsItsAddressAsPlainText) {
    const QPoint link = CharCentre(1, 4);
    QHelpEvent help(QEvent::ToolTip, link, form_->View()->mapToGlobal(link));
    QApplication::sendEvent(form_->View(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("http://example.com/?a=1&amp;b=&lt;2&gt;"))
        << QToolTip::text().toStdString();
    // Plain text has no hint: the event is left unanswered and the tip goes.
    const QPoint plain = CharCentre(0, 2);
    QHelpEvent none(QEvent::ToolTip, plain, form_->View()->mapToGlobal(plain));
    QApplication::sendEvent(form_->View(), &none);
    EXPECT_FALSE(none.isAccepted());
    QToolTip::hideText();
}

TEST_F(DocFormButtons, ScrollBarsAndRulersHaveTheirMenus) {
    form_->VerScrlBar95->customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = form_->SectionMenu("VSCRLBAR");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Tags(*menu), std::vector<int32_t>{6081});
    menu->close();
    EXPECT_EQ(form_->SectionMenu("RULER")->actions().size(), 7);
}

TEST_F(DocFormButtons, MiddleButtonPansWithItsMarkUntilReleased) {
    const QPoint at(150, 120);
    Button(QEvent::MouseButtonPress, Qt::MiddleButton, at);
    EXPECT_TRUE(form_->FState & dfWheelPanning);
    QWidget* mark = form_->View()->findChild<QWidget*>("PanMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->geometry().contains(at));
    // A tick with the pointer far below the origin scrolls down.
    int64_t now = 0;
    form_->WheelPan().Clock = [&now] { return now; };
    form_->WheelPan().Start(form_->FPanOrigin);
    now += TWheelPan::kTickMs;
    form_->WheelPanTick({form_->FPanOrigin.X, form_->FPanOrigin.Y + 200});
    EXPECT_EQ(doc_->ScrollPos[1], 10);
    Button(QEvent::MouseButtonRelease, Qt::MiddleButton, at);
    EXPECT_FALSE(form_->FState & dfWheelPanning);
    EXPECT_FALSE(mark->isVisible());
}

} // namespace
} // namespace vel
