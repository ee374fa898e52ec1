// The left button on a real document window (Qt's offscreen platform): mouse events sent to
// the view select a word, move it by dragging, extend with Shift, add ranges with Ctrl,
// select a line from the margin, and hand links to the program to follow.

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "docwindow/MouseDecisions.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "tests/docwindow/WindowlessFormServices.h"

#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace vel {
namespace {

class TMouseServices : public test::TWindowlessFormServices {
public:
    std::vector<std::string> Opened;
    std::vector<int32_t> Sounds;
    bool OpenLink(TDoc&, const std::string& target) override {
        Opened.push_back(target);
        return true;
    }
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }
};

class DocFormMouseTest : public test::DocWindowTest {
protected:
    // "the quick brown fox", "jumps over the lazy dog", "see www.example.com now", and two
    // hyperlink fields: "web" to an http address, "shell" to a local program.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWindow(VELMORAN_TEST_DATA "/docwindow/mouse.rtf", services_));
        // Drag and drop, whole words, smart cut and paste, Ctrl+click follows links.
        Options().Edit.EditFlags = 0x95BF;
        form_->View()->setFocus();
    }

    // The view's point over character i (see CharCentre).
    QPoint CharPoint(int32_t paragraph, int32_t i, bool boundary = false) {
        const gdi::TPoint client = CharCentre(paragraph, i, boundary);
        return {client.X - form_->FViewRect.Left, client.Y - form_->FViewRect.Top};
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QWidget* view = form_->View();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, keys);
        QApplication::sendEvent(view, &event);
    }
    void Click(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, keys);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton, keys);
    }
    // As the desktop delivers one: press, release, double click, release.
    void DoubleClick(QPoint at) {
        Click(at);
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Pointer moves without a button: after three, a press is no triple click any more.
    void Hover(QPoint at) {
        for (int i = 0; i < 3; ++i)
            Send(QEvent::MouseMove, at + QPoint(0, i), Qt::NoButton);
    }
    std::string Text(int32_t paragraph) {
        std::string text = doc_->GetRangeTextAnsi(
            {{paragraph, 0, 0, 0}, {paragraph, doc_->GetParagraph(paragraph)->CharCount(), 0, 0}});
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
            text.pop_back();
        return text;
    }
    std::pair<int32_t, int32_t> Selected(int32_t range = 0) {
        const TDocRange& r = doc_->Selection->GetItem(range);
        EXPECT_EQ(r.Start.Par, r.End.Par);
        return {r.Start.Offset, r.End.Offset};
    }

    TMouseServices services_;
};

// A click in the document, like a key, starts the next run of finding from where it puts the
// caret and ends a passage a panel is showing for a moment.
TEST_F(DocFormMouseTest, AClickStartsANewFindRunAndEndsATemporaryHighlight) {
    doc_->InitSearchStart();
    doc_->StartTemporaryHighlight(nullptr, {{1, 0, 0, 0}, {1, 5, 0, 0}}, false);
    Click(CharPoint(0, 6));
    EXPECT_FALSE(doc_->Find.HasSearchStart());
    EXPECT_EQ(doc_->TempHighlight.State, 0);
}

TEST_F(DocFormMouseTest, DoubleClickSelectsTheWordAndAThirdClickItsParagraph) {
    DoubleClick(CharPoint(0, 6)); // in "quick"
    ASSERT_TRUE(doc_->HasSelection());
    EXPECT_EQ(Selected(), std::make_pair(4, 9));
    EXPECT_EQ(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(0)), "quick");
    EXPECT_FALSE(form_->FState & dfSelecting) << "the release ends the gesture";
    EXPECT_NE(std::find(services_.Sounds.begin(), services_.Sounds.end(), seMouseDoubleClick),
              services_.Sounds.end());
    // A third click soon after: the paragraph.
    Click(CharPoint(0, 6));
    const TDocRange& r = doc_->Selection->GetItem(0);
    EXPECT_EQ(r.Start.Offset, 0);
    EXPECT_GE(r.End.Offset, 19);
    // Just after a space: the word that starts there.
    Hover(CharPoint(1, 6, true));
    DoubleClick(CharPoint(1, 6, true));
    EXPECT_EQ(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(0)), "over");
}

// In a Spotlight kept centred the view follows a click only once the pointer has rested: the
// release leaves the recentre waiting and notes its time for the main window's idle work.
TEST_F(DocFormMouseTest, AClickInACentredSpotlightLeavesItsRecentreWaiting) {
    const uint16_t saved = Options().View.Spotlight;
    doc_->SpotlightView = 1;
    for (const uint16_t options : {uint16_t{0x44}, uint16_t{0x04}}) {
        const bool centred = (options & 0x40) != 0;
        SCOPED_TRACE(centred ? "centred" : "not centred");
        Options().View.Spotlight = options;
        doc_->CaretState.DelayedSpotlightRecentre = 0;
        doc_->CaretState.SpotlightTime = 0;
        const uint32_t before = TickCount();
        Click(CharPoint(1, 2));
        const uint32_t after = TickCount();
        EXPECT_EQ(doc_->Caret.Par, 1);
        EXPECT_EQ(doc_->CaretState.DelayedSpotlightRecentre != 0, centred);
        if (centred) {
            EXPECT_LE(doc_->CaretState.SpotlightTime - before, after - before);
        }
    }
    doc_->SpotlightView = 0;
    Options().View.Spotlight = saved;
}

TEST_F(DocFormMouseTest, DraggingAWordMovesItAsOneUndoStep) {
    const std::string before0 = Text(0), before1 = Text(1);
    DoubleClick(CharPoint(0, 6)); // "quick"
    ASSERT_EQ(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(0)), "quick");
    const size_t undo = doc_->UndoList.size();

    const QPoint from = CharPoint(0, 6);
    const QPoint to = CharPoint(1, 20, true); // the boundary before "dog"
    Hover(from);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    EXPECT_TRUE(form_->FState & dfTextDrag);
    // One pixel is not a drag yet.
    Send(QEvent::MouseMove, from + QPoint(1, 0), Qt::LeftButton);
    EXPECT_FALSE(form_->FState & dfDropCaret);
    Send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::LeftButton);
    EXPECT_TRUE(form_->FState & dfDropCaret);
    EXPECT_EQ(form_->PointerShape(), psDragText);
    Send(QEvent::MouseButtonRelease, to, Qt::NoButton);

    EXPECT_EQ(Text(0).find("quick"), std::string::npos) << Text(0);
    EXPECT_NE(Text(1).find("quick"), std::string::npos) << Text(1);
    EXPECT_LT(Text(1).find("lazy"), Text(1).find("quick")) << Text(1);
    EXPECT_LT(Text(1).find("quick"), Text(1).find("dog")) << Text(1);
    ASSERT_EQ(doc_->UndoList.size(), undo + 1);
    EXPECT_EQ(doc_->UndoIndex, static_cast<int32_t>(undo));
    doc_->Undo(true);
    EXPECT_EQ(Text(0), before0);
    EXPECT_EQ(Text(1), before1);
}

TEST_F(DocFormMouseTest, PressAndReleaseOnTheSelectionOnlyClearsIt) {
    DoubleClick(CharPoint(0, 6));
    const size_t undo = doc_->UndoList.size();
    Hover(CharPoint(0, 7, true));
    Click(CharPoint(0, 7, true));
    EXPECT_FALSE(doc_->HasSelection());
    EXPECT_EQ(doc_->Caret.Offset, 7);
    EXPECT_EQ(doc_->UndoList.size(), undo);
}

TEST_F(DocFormMouseTest, ShiftClickExtendsFromTheCaret) {
    Click(CharPoint(0, 4, true));
    EXPECT_FALSE(doc_->HasSelection());
    EXPECT_EQ(doc_->Caret.Offset, 4);
    Click(CharPoint(0, 16, true), Qt::ShiftModifier);
    ASSERT_TRUE(doc_->HasSelection());
    EXPECT_EQ(Selected(), std::make_pair(4, 16));
    // Shift+click before the anchor turns the selection round it; with whole words
    // selected automatically, back to the start of "the".
    Click(CharPoint(0, 1, true), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), std::make_pair(0, 4));
    EXPECT_EQ(doc_->Caret.Offset, 0);
}

TEST_F(DocFormMouseTest, CtrlDragAddsARangeToTheSelection) {
    DoubleClick(CharPoint(0, 6));                                            // "quick"
    const QPoint from = CharPoint(1, 15, true), to = CharPoint(1, 19, true); // "lazy"
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(doc_->HasSelection()) << "the press keeps the selection";
    Send(QEvent::MouseMove, to, Qt::LeftButton, Qt::ControlModifier);
    Send(QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::ControlModifier);
    ASSERT_EQ(doc_->Selection->GetCount(), 2);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < 2; ++i)
        texts.push_back(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(i)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"lazy", "quick"}));
    // Ctrl+click on one range of it, without dragging: only that range leaves.
    Hover(CharPoint(0, 6));
    Click(CharPoint(0, 6), Qt::ControlModifier);
    ASSERT_EQ(doc_->Selection->GetCount(), 1);
    EXPECT_EQ(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(0)), "lazy");

    // Ctrl+click without a selection selects the sentence.
    Click(CharPoint(2, 1));
    Click(CharPoint(1, 2), Qt::ControlModifier);
    ASSERT_TRUE(doc_->HasSelection());
    EXPECT_EQ(doc_->Selection->GetItem(0).Start.Par, 1);
    EXPECT_EQ(doc_->Selection->GetItem(0).Start.Offset, 0);
}

TEST_F(DocFormMouseTest, AltDragSelectsAColumnBlock) {
    // Down to the next line, at the x of the boundary after "quick" in the first.
    const QPoint from = CharPoint(0, 4, true);
    const QPoint to(CharPoint(0, 9, true).x(), CharPoint(1, 0).y());
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(form_->FState & dfBlockSelecting);
    Send(QEvent::MouseMove, to, Qt::LeftButton, Qt::AltModifier);
    Send(QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::AltModifier);
    ASSERT_EQ(doc_->Selection->GetCount(), 2);
    EXPECT_EQ(doc_->Selection->BlockMark, 1);
    EXPECT_EQ(doc_->GetRangeTextAnsi(doc_->Selection->GetItem(0)), "quick");
    const TDocRange& below = doc_->Selection->GetItem(1);
    EXPECT_EQ(below.Start.Par, 1);
    // The characters of "jumps over" in the same columns (the test fonts' widths).
    EXPECT_EQ(doc_->GetRangeTextAnsi(below), "ps ov");
}

TEST_F(DocFormMouseTest, MarginClickSelectsTheLineAndDragsByLines) {
    const QPoint first = CharPoint(1, 0);
    const QPoint margin(first.x() - 20, first.y());
    Click(margin);
    ASSERT_TRUE(doc_->HasSelection());
    const TDocRange& r = doc_->Selection->GetItem(0);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.Start.Offset, 0);
    EXPECT_GE(r.End.Offset, 23) << "the whole line of \"jumps over the lazy dog\"";
    Send(QEvent::MouseMove, margin + QPoint(0, 2), Qt::NoButton);
    EXPECT_EQ(form_->PointerShape(), psSelLine);

    // Pressing in the margin and dragging down takes whole lines.
    const QPoint next(margin.x(), CharPoint(2, 0).y());
    Send(QEvent::MouseButtonPress, margin, Qt::LeftButton);
    Send(QEvent::MouseMove, next, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, next, Qt::NoButton);
    const TDocRange& lines = doc_->Selection->GetItem(0);
    EXPECT_EQ(lines.Start.Par, 1);
    EXPECT_EQ(lines.Start.Offset, 0);
    EXPECT_TRUE(lines.End.Par == 2 || (lines.End.Par == 3 && lines.End.Offset == 0));
}

TEST_F(DocFormMouseTest, CtrlClickOnAWebAddressHandsItToTheProgram) {
    const QPoint url = CharPoint(2, 8); // inside "www.example.com"
    Click(url);
    EXPECT_TRUE(services_.Opened.empty()) << "a plain click only places the caret";
    Click(url, Qt::ControlModifier);
    ASSERT_EQ(services_.Opened.size(), 1u);
    EXPECT_EQ(services_.Opened[0], "www.example.com");
    EXPECT_NE(std::find(services_.Sounds.begin(), services_.Sounds.end(), seClickUrl),
              services_.Sounds.end());
}

// The program decides what a link may open (and asks about a local file): the window hands
// it every link it follows.
TEST_F(DocFormMouseTest, HyperlinkFieldsAreFollowedByTheProgram) {
    TRecordingEditorHost host;
    const std::vector<std::string>& followed = host.FollowedLinks;
    const std::string text = Text(3);
    const int32_t web = static_cast<int32_t>(text.find("web"));
    const int32_t shell = static_cast<int32_t>(text.find("shell"));
    ASSERT_GE(web, 0);
    ASSERT_GT(shell, web);
    // With "Use Ctrl+Click to follow hyperlink" on, a plain click only places the caret.
    Click(CharPoint(3, web + 1));
    EXPECT_TRUE(followed.empty());
    Click(CharPoint(3, web + 1), Qt::ControlModifier);
    EXPECT_EQ(followed, std::vector<std::string>{"http://example.org/page"});
    Click(CharPoint(3, shell + 1), Qt::ControlModifier);
    EXPECT_EQ(followed, (std::vector<std::string>{"http://example.org/page", "file:///bin/sh"}));
    EXPECT_TRUE(services_.Opened.empty()) << "fields go through the editing engine's host";
    // Moving between press and release follows nothing.
    Options().Edit.EditFlags &= ~0x8000u;
    Send(QEvent::MouseButtonPress, CharPoint(3, web + 1), Qt::LeftButton);
    Send(QEvent::MouseMove, CharPoint(3, web), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, CharPoint(3, web), Qt::NoButton);
    EXPECT_EQ(followed.size(), 2u);
    Click(CharPoint(0, 1)); // a link is followed only while nothing is selected
    Click(CharPoint(3, web + 1));
    EXPECT_EQ(followed.size(), 3u) << "without the option a plain click follows";
}

// Other programs write a link to a place in the document as the address "#name": it goes
// to the bookmark and opens nothing.
TEST_F(DocFormMouseTest, AHashAddressGoesToItsBookmark) {
    const std::string text = Text(4);
    const int32_t back = static_cast<int32_t>(text.find("back"));
    ASSERT_GT(back, 0);
    Click(CharPoint(4, back + 1), Qt::ControlModifier);
    EXPECT_TRUE(services_.Opened.empty());
    EXPECT_EQ(doc_->Caret.Par, 4);
    EXPECT_LT(doc_->Caret.Offset, back) << "the caret stands at the bookmark";
}

// A table of two rows of two cells ("one", "two" / "three", "four").
class DocFormMouseTableTest : public DocFormMouseTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWindow(VELMORAN_TEST_DATA "/docwindow/table.rtf", services_));
        for (int32_t p = 0; p < doc_->ParagraphCount(); ++p)
            texts_.push_back(Text(p));
    }
    int32_t Par(const std::string& text) {
        const auto at = std::find(texts_.begin(), texts_.end(), text);
        return at == texts_.end() ? -1 : static_cast<int32_t>(at - texts_.begin());
    }
    // The view point in the cell zone of the cell that holds the paragraph.
    QPoint CellZone(int32_t paragraph) {
        const TBox* cell = doc_->GetParagraph(paragraph)->Lines.front()->Box->FindCellBox();
        const gdi::TPoint client = form_->DocToClient(cell->LocalToGlobal({0, 0}));
        return {client.X - form_->FViewRect.Left + 3, CharPoint(paragraph, 0).y()};
    }
    std::vector<std::string> SelectedTexts() {
        std::vector<std::string> out;
        for (int32_t i = 0; doc_->HasSelection() && i < doc_->Selection->GetCount(); ++i) {
            const TDocRange& r = doc_->Selection->GetItem(i);
            for (int32_t p = r.Start.Par; p <= r.End.Par; ++p)
                if (!Text(p).empty()) out.push_back(Text(p));
        }
        return out;
    }
    std::vector<std::string> texts_;
};

TEST_F(DocFormMouseTableTest, CellZonesSelectCellsAndCtrlTogglesThem) {
    const int32_t one = Par("one"), two = Par("two");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    Click(CellZone(one));
    EXPECT_EQ(SelectedTexts(), std::vector<std::string>{"one"});
    Click(CellZone(two), Qt::ControlModifier);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"one", "two"}));
    Click(CellZone(one), Qt::ControlModifier);
    EXPECT_EQ(SelectedTexts(), std::vector<std::string>{"two"}) << "a selected cell leaves";
    // Hovering over a cell zone shows the cell arrow.
    Send(QEvent::MouseMove, CellZone(one), Qt::NoButton);
    EXPECT_EQ(form_->PointerShape(), psSelectTableCell);
}

// A page with a running head: a double click on the head starts editing it, with the caret
// in its text; a double click on the body ends the editing there.
class DocFormHeaderMouseTest : public DocFormMouseTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWindow(VELMORAN_TEST_DATA "/docwindow/header.rtf", services_));
        form_->View()->setFocus();
    }
    // The view's point in the middle of the page's header box.
    QPoint HeaderPoint() {
        const TPage& page = *doc_->Pages.front();
        EXPECT_NE(page.HeaderBox, nullptr);
        const gdi::TPoint at = page.HeaderBox->LocalToGlobal({0, 0});
        const gdi::TPoint client =
            form_->DocToClient({at.X + page.HeaderBox->PixelBounds.Width() / 2,
                                at.Y + page.HeaderBox->PixelBounds.Height() / 2});
        return {client.X - form_->FViewRect.Left, client.Y - form_->FViewRect.Top};
    }
};

TEST_F(DocFormHeaderMouseTest, DoubleClickOnTheHeaderEntersHeaderEditing) {
    ASSERT_EQ(doc_->EditedHeaderFooter, nullptr);
    DoubleClick(HeaderPoint());
    TField* header = doc_->Pages.front()->HeaderObject;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(doc_->EditedHeaderFooter, header);
    EXPECT_EQ(doc_->EditedPage, 0);
    TDocRange edited;
    ASSERT_TRUE(doc_->GetEditedHeaderFooterRange(edited));
    EXPECT_EQ(doc_->GetStoryOfParagraph(doc_->Caret.Par), 3);
    EXPECT_EQ(Text(edited.Start.Par), "Running head");
    // The missing header and footer texts came as one undo step.
    ASSERT_FALSE(doc_->UndoList.empty());
    EXPECT_EQ(doc_->UndoList.back()->NameCode, unHeaderFooter);

    // A hit on the page's (new, empty) footer makes it the edited text; a second hit on it
    // changes nothing, so a press is handled again only once.
    TDocHitInfo footer;
    footer.Box = doc_->Pages.front()->FooterBox;
    ASSERT_NE(footer.Box, nullptr);
    EXPECT_TRUE(EditHitHeaderFooter(*doc_, footer));
    EXPECT_EQ(doc_->EditedHeaderFooter, doc_->Pages.front()->FooterObject);
    EXPECT_FALSE(EditHitHeaderFooter(*doc_, footer));

    Hover(CharPoint(1, 2));
    DoubleClick(CharPoint(1, 2));
    EXPECT_EQ(doc_->EditedHeaderFooter, nullptr);
    EXPECT_EQ(doc_->Caret.Par, 1);
}

// While the header is edited the body is dimmed: the pointer over it is the arrow, over the
// header the text pointer.
TEST_F(DocFormHeaderMouseTest, ThePointerOverDimmedTextIsTheArrow) {
    Hover(CharPoint(1, 2));
    EXPECT_EQ(form_->PointerShape(), psNormCar) << "the body is edited";
    DoubleClick(HeaderPoint());
    ASSERT_NE(doc_->EditedHeaderFooter, nullptr);
    Hover(CharPoint(1, 2));
    EXPECT_EQ(form_->PointerShape(), psArrow) << "the body is dimmed";
    Hover(HeaderPoint());
    EXPECT_EQ(form_->PointerShape(), psNormCar) << "the header is edited";
}

} // namespace
} // namespace vel
