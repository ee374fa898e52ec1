// Drops of other programs' data onto a real document window on Qt's offscreen platform:
// text and RTF land at the drop point as one undoable paste, files go to the dispatcher, the
// effect follows Ctrl; and the data a drag out of the window would carry.

#include "docwindow/gui/DocForm.h"

#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/DropDecisions.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/Bitmap.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace vel {
namespace {

// The program around the window as far as drops need it: the paste runs as the paste
// command would, with the drag-paste flag set.
class TDropServices : public test::TWindowlessFormServices {
public:
    // With PasteInsertsNothing set it returns true before touching the document, so true means
    // that the paste ran, not that text went in. RefusedDropsChangeNothing depends on the window
    // telling the two apart.
    bool PasteDroppedData(TDoc& doc) override {
        if (PasteInsertsNothing) return true;
        // The flag belongs to the shared paste environment, not to this request, so it is up only
        // around Perform. Left set, it would make a later ordinary paste look like a drop.
        PasteEnvironment().DragDrop = true;
        // Left at its defaults, the request names no data of its own, unlike the one in
        // HandleDroppedFiles. The dropped content comes through the paste clipboard that SetUp
        // installs.
        TPasteData request;
        const TPerformResult result = doc.Perform(otPaste, {&request});
        PasteEnvironment().DragDrop = false;
        return result == TPerformResult::Done;
    }
    // Records the files and inserts a mark for them, as an insertion would.
    bool HandleDroppedFiles(TDoc& doc, const std::vector<std::string>& files,
                            int32_t mode) override {
        Files = files;
        FilesMode = mode;
        TMemory mark;
        mark.AppendString("[files]");
        TPasteData request;
        request.Kind = pkMemory;
        request.Flags = 2;
        // The request holds only a pointer to the mark, which has to live until Perform returns.
        request.Data = &mark;
        return doc.Perform(otPaste, {&request}) == TPerformResult::Done;
    }
    void ShowStatusMessage(const std::string& text) override { Status.push_back(text); }
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }

    // Files is replaced by each drop of files, while Status and Sounds grow over the whole test,
    // so tests look at their last entry or their size.
    std::vector<std::string> Files, Status;
    int32_t FilesMode = 0;
    bool PasteInsertsNothing = false; // the paste ran and found nothing to insert
    std::vector<int32_t> Sounds;
};

// Each test gets a shown window on a one-paragraph document, "the quick brown fox". The
// program-wide services point at members of the fixture, so a test can set what they answer and
// read what the window asked of them.
class DocFormDragDrop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SetUpDocWindowSuite();
        RegisterPictureFormats();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    void SetUp() override {
        // Options() is shared by the whole test program, so a copy is kept for TearDown to put
        // back.
        saved_ = std::make_unique<TOptions>(Options());
        Options().NormalView.Ruler = Options().NormalView.VerRuler = false;
        Options().Edit.EditFlags = kDragDropEditFlag; // no smart spacing: the text as dropped
        // The four setters take the addresses of fixture members. They are called before the
        // document and the window exist, so both find the test's services from their first call
        // on.
        SetDocFormServices(&services_);
        SetMessageBoxService(&box_);
        SetClipboardManager(&manager_);
        SetPasteClipboard(&adapter_);
        doc_ = std::make_unique<TDoc>(false);
        const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 the quick brown fox\\par}";
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = 0;
        // The span only views the local string, so the load must be done with the bytes before
        // SetUp returns.
        options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        // A failed load ends SetUp here and gtest skips the test's body. TearDown still runs, and
        // resetting the window that was never made does nothing.
        ASSERT_TRUE(doc_->Load(options));
        form_ = std::make_unique<TDocForm>(*doc_);
        form_->resize(520, 420);
        form_->show();
        QApplication::processEvents();
        // BeforeChar reads the first line and its box, which exist only once the text has been
        // laid out.
        form_->UpdateLayout();
    }
    void TearDown() override {
        // The window refers to the document and so goes first. The services are taken away only
        // after both are gone, so that whatever the two call while being destroyed still finds
        // them.
        form_.reset();
        doc_.reset();
        SetPasteClipboard(nullptr);
        SetClipboardManager(nullptr);
        SetMessageBoxService(nullptr);
        SetDocFormServices(nullptr);
        Options() = *saved_;
    }

    // Reads the first paragraph only, so a drop that split it would show up as missing text.
    std::string Text() const {
        std::string text(doc_->GetParagraph(0)->Companion.View());
        if (!text.empty()) text.pop_back(); // the paragraph mark
        return text;
    }
    // The view point (view-area pixels) just right of the left edge of character i.
    QPointF BeforeChar(int32_t i) {
        // Only the paragraph's first line is used, so i must lie on it. The text is short enough
        // to fit the 520 pixel window in one line.
        TLine& line = *doc_->GetParagraph(0)->Lines.front();
        const TBox& box = *line.Box;
        const gdi::TPoint at = box.LocalToGlobal({0, 0});
        // Adds up document pixels: the box's left edge, its padding and the character's zoomed x.
        // The one pixel more puts the point inside character i instead of on the border it shares
        // with the one before.
        const int32_t x = at.X + box.PixelPadding.Left + doc_->ApplyZoomX(line.CharX(i)) + 1;
        const int32_t y =
            at.Y + box.PixelPadding.Top + doc_->TwipsToPixelsY(line.Top) + line.PixelHeight() / 2;
        const gdi::TPoint client = form_->DocToClient({x, y});
        const gdi::TRect view = form_->GetViewRect();
        // DocToClient answers in the form's client pixels, but the events are sent to the view
        // widget, so the view's own corner is taken off.
        return QPointF(client.X - view.Left, client.Y - view.Top);
    }
    // Enters, moves over and drops at the point; the drop's reported action.
    Qt::DropAction Drop(const QMimeData& data, QPointF at,
                        Qt::KeyboardModifiers keys = Qt::NoModifier,
                        Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction) {
        // Follows the order in which Qt delivers a drag. sendEvent returns only when the event has
        // been handled, so the events can live on the stack and the data need only outlast this
        // call.
        QDragEnterEvent enter(at.toPoint(), allowed, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(form_->View(), &enter);
        QDragMoveEvent move(at.toPoint(), allowed, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(form_->View(), &move);
        QDropEvent drop(at, allowed, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(form_->View(), &drop);
        // A drop event holds a proposed action even when nobody took it, so acceptance is looked
        // at first and a refused drop counts as IgnoreAction.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    TDropServices services_;
    TRecordingMessageBox box_;
    // Declaration order matters from here on: the manager is built on the clipboard and the
    // adapter on the manager, and they are destroyed in reverse.
    TMemoryClipboard clipboard_;
    TClipboardManager manager_{clipboard_};
    TManagerPasteClipboard adapter_{manager_};
    std::unique_ptr<TOptions> saved_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
};

TEST_F(DocFormDragDrop, TextAndRtfLandAtTheDropPointAsOneUndoStep) {
    clipboard_.Items = {{"text/plain", "from the clipboard"}}; // never what a drop inserts
    struct {
        const char* Format;
        std::string Data;
        Qt::KeyboardModifiers Keys;
        Qt::DropAction Reported;
    } cases[] = {
        {"text/plain", "big ", Qt::NoModifier, Qt::MoveAction},
        {"text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b big }}", Qt::ControlModifier,
         Qt::CopyAction},
    };
    // Both cases share one document, so each has to undo its drop to leave the next one the
    // starting text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        QMimeData data;
        data.setData(c.Format, QByteArray::fromStdString(c.Data));
        // "the quick": the drop point lies before the "q"
        EXPECT_EQ(Drop(data, BeforeChar(4), c.Keys), c.Reported);
        // Offset 4 follows "the ", so "big " with its own trailing space lands as "the " + "big "
        // + "quick". With smart spacing on, the blanks could differ.
        EXPECT_EQ(Text(), "the big quick brown fox");
        EXPECT_EQ(services_.Sounds.back(), seDragDrop);
        EXPECT_EQ(manager_.DraggedData, nullptr) << "the clipboard is the clipboard again";
        // None of the drag state may outlive the drop, or the next mouse move would still be taken
        // for part of a drag.
        EXPECT_EQ(form_->FState & (dfTextDrag | dfOleDrag | dfDropCaret), 0u);
        ASSERT_TRUE(doc_->CanUndo());
        doc_->Undo(true);
        EXPECT_EQ(Text(), "the quick brown fox");
        EXPECT_FALSE(doc_->CanUndo()) << "the drop was one step";
    }
}

TEST_F(DocFormDragDrop, EnteringShowsTheStatusAndLeavingEndsTheDrag) {
    QMimeData data;
    data.setText("word");
    // Taken before the drag starts, this picture serves twice: it must differ while the drop caret
    // shows and match again after the leave.
    const QImage before = form_->View()->grab().toImage();
    // No move event follows, so entering alone has to place the drop caret and choose the effect.
    QDragEnterEvent enter(BeforeChar(4).toPoint(), Qt::CopyAction | Qt::MoveAction, &data,
                          Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(form_->View(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    ASSERT_FALSE(services_.Status.empty());
    EXPECT_EQ(services_.Status.back(), "Copy to where?");
    EXPECT_EQ(doc_->Caret.Offset, 4) << "the drop caret follows the pointer";
    EXPECT_TRUE(form_->FState & dfDropCaret);
    EXPECT_TRUE(services_.Sounds.empty()) << "a drag from outside has no start sound";
    EXPECT_NE(form_->View()->grab().toImage(), before) << "the drop caret is drawn";
    QDragLeaveEvent leave;
    QApplication::sendEvent(form_->View(), &leave);
    EXPECT_EQ(doc_->Caret.Offset, 0) << "a drag that passed over leaves the caret where it was";
    EXPECT_EQ(form_->View()->grab().toImage(), before) << "and the drop caret is gone";
    EXPECT_EQ(form_->FState & (dfTextDrag | dfOleDrag | dfDropCaret), 0u);
    EXPECT_EQ(Text(), "the quick brown fox");
}

TEST_F(DocFormDragDrop, AnInternalTextDragSaysMoveOrCopyAndSoundsOnce) {
    // Raises the state bit by hand instead of dragging with the mouse, so that only the status
    // text and the sound are tested.
    form_->FState |= dfTextDrag;
    form_->ShowDragStatus();
    // The second call stands for a later step of the same drag: the text may be shown again, but
    // the list of sounds must still hold just one entry.
    form_->ShowDragStatus();
    EXPECT_EQ(services_.Sounds, std::vector<int32_t>{seDragStart});
    EXPECT_EQ(services_.Status.back(), "Move to where?   Hold the Ctrl key down to copy.");
    form_->FState |= dfDragCopies; // Ctrl went down
    form_->ShowDragStatus();
    EXPECT_EQ(services_.Status.back(), "Copy to where?");
    EXPECT_EQ(services_.Sounds.size(), 1u);
}

// Three drops are refused at different stages: for their format, for the option, and after a paste
// that inserted nothing. The text and the undo list are checked once, after all three.
TEST_F(DocFormDragDrop, RefusedDropsChangeNothing) {
    QMimeData unknown;
    unknown.setData("application/octet-stream", "x");
    EXPECT_EQ(Drop(unknown, BeforeChar(4)), Qt::IgnoreAction);
    QMimeData text;
    text.setText("word");
    Options().Edit.EditFlags = 0;
    EXPECT_EQ(Drop(text, BeforeChar(4)), Qt::IgnoreAction) << "drag-and-drop editing off";
    // Put back so that the next drop gets as far as the paste; otherwise the option would refuse
    // it and PasteInsertsNothing would go untested.
    Options().Edit.EditFlags = kDragDropEditFlag;
    services_.PasteInsertsNothing = true;
    EXPECT_EQ(Drop(text, BeforeChar(4)), Qt::IgnoreAction)
        << "told that nothing went in, the source keeps its text";
    EXPECT_EQ(Text(), "the quick brown fox");
    EXPECT_FALSE(doc_->CanUndo());
}

TEST_F(DocFormDragDrop, DroppedFilesGoToTheDispatcher) {
    QMimeData data;
    // The second name has a blank, which a URL writes as %20. The dispatcher must be given the
    // plain local path.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.rtf")});
    EXPECT_EQ(Drop(data, BeforeChar(4)), Qt::MoveAction);
    EXPECT_EQ(services_.Files, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b c.rtf"}));
    EXPECT_EQ(services_.FilesMode, 1);
    EXPECT_EQ(Text(), "the [files]quick brown fox") << "the files go in at the drop point";
    // The text has changed by now, so offset 4 lies before "[files]". Only the action and the mode
    // are checked for this second drop.
    EXPECT_EQ(Drop(data, BeforeChar(4), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(services_.FilesMode, 2) << "Ctrl inserts hyperlinks";
}

TEST_F(DocFormDragDrop, ADragOutCarriesTheSelectionInTheDragFormats) {
    // The end offset is exclusive: characters 4 to 8 are the five letters of "quick".
    doc_->Selection->SetSingle(0, 4, 0, 9); // "quick"
    std::unique_ptr<QMimeData> data(form_->MakeDragData());
    // Lists compare in order, so this also fixes that RTF is offered before plain text.
    EXPECT_EQ(data->formats(), (QStringList{"text/rtf", "text/plain;charset=utf-8", "text/plain"}));
    EXPECT_EQ(data->data("text/plain").toStdString(), "quick");
    EXPECT_EQ(data->data("text/plain;charset=utf-8").toStdString(), "quick");
    const std::string rtf = data->data("text/rtf").toStdString();
    // Searching backwards from position 0 can match only at the start, so this tests that the data
    // begins with an RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(rtf.find("quick"), std::string::npos);
    EXPECT_TRUE(data->data("image/png").isEmpty()) << "only the offered formats render";
    EXPECT_TRUE(clipboard_.Items.empty()) << "rendering a drag leaves the clipboard alone";
}

TEST_F(DocFormDragDrop, ADraggedPictureCarriesItsPictureFormats) {
    // the first picture of the fixture, alone in the second paragraph
    std::ifstream file(VELMORAN_TEST_DATA "/rtf/pictures.rtf", std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    const std::string fixture = read.str();
    const size_t start = fixture.find("{\\pict");
    ASSERT_NE(start, std::string::npos);
    // Copies from the opening brace through the first closing one. That yields the whole picture
    // only as long as its group has no group nested in it.
    const std::string picture = fixture.substr(start, fixture.find('}', start) + 1 - start);
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 text\\par " + picture + "\\par}";
    // A separate document and window, apart from the fixture's. The document is declared first, so
    // it outlives the window that refers to it.
    TDoc doc(false);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = 0;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    ASSERT_TRUE(doc.Load(options));
    TDocForm form(doc);
    // The picture takes up one character, so offsets 0 to 1 of the second paragraph select it and
    // nothing else.
    doc.Selection->SetSingle(1, 0, 1, 1);
    ASSERT_TRUE(doc.IsObjectSelected());
    std::unique_ptr<QMimeData> data(form.MakeDragData());
    // No plain text is offered here, since the selection is a single object.
    EXPECT_EQ(data->formats(), (QStringList{"text/rtf", "image/x-emf", "image/png"}));
    // These eight bytes are the signature that opens every PNG file.
    EXPECT_TRUE(data->data("image/png").startsWith("\x89PNG\r\n\x1A\n"));
    // An EMF header starts with its type and size (4 bytes each) and two rectangles (16 each), so
    // the signature " EMF" stands at byte 40.
    EXPECT_EQ(data->data("image/x-emf").mid(40, 4), QByteArray(" EMF"));
}

} // namespace
} // namespace vel
