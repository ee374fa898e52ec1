// Tools > Envelopes and Insert > Addresses as a person uses them: an envelope for one
// addressee added to the document, envelopes for three addressees from a book printed to a PDF
// file, and addresses inserted from a book.

#include "shell/gui/EnvelopeDialogsGui.h"

#include "dialogs/gui/AddressBookDlgs.h"
#include "dialogs/gui/EnvelopeForm.h"
#include "dialogs/gui/PrintDlg.h"
#include "docwindow/gui/PicturePreview.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/EnvelopeCommands.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/engine/EditFixture.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <unistd.h>

namespace vel::test {
namespace {

// Acts on a modal window of the type once it is up (it may open after another one closed).
template <class T> void WhenModalShown(std::function<void(T*)> act, int tries = 400) {
    // The look is posted to the event loop, so a test arms it before the call that opens the
    // dialog; that call then blocks in its own loop, where the look runs. Each miss posts another
    // look with one try less, so with 400 tries the 401st miss is reported as a failure instead of
    // looping on forever.
    QTimer::singleShot(0, [act = std::move(act), tries] {
        if (auto* form = ModalWindow<T>())
            act(form);
        else if (tries > 0)
            WhenModalShown<T>(act, tries - 1);
        else
            ADD_FAILURE() << "the dialog never came";
    });
}

// Error output is dropped, so a machine without pdfinfo yields an empty string, not a failure. The
// caller takes an empty result as leave to skip its checks of page count and size.
std::string EnvelopeGuiPdfInfo(const std::string& file) {
    std::string out;
    if (FILE* pipe = popen(("pdfinfo '" + file + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class EnvelopeDialogsGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // mkdtemp overwrites the six X's in place and returns the same buffer, so the pattern has
        // to be a writable local string, and folder_ takes a copy before that string goes away.
        std::string pattern = (std::filesystem::temp_directory_path() / "velenvguiXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder_ + "/books");
        // A blank line separates the addressees. The first line of each is its short name and the
        // lines below are the address: inserting Bob types "Bob Smith" and "1 High St" but not
        // "Bob". The temporary stream closes at the end of the statement, so the book is complete
        // before its folder is set.
        std::ofstream(folder_ + "/books/Friends.txt", std::ios::binary)
            << "Bob\r\nBob Smith\r\n1 High St\r\n\r\nEve\r\nEve Jones\r\nLeeds\r\n\r\nJoe\r\nJoe "
               "Bloggs\r\nYork";
        SetAddressBookFolder(folder_ + "/books");
        saved_ = Options().Internal.Envelopes;
        TEnvelopeOptions& e = Options().Internal.Envelopes;
        e = TEnvelopeOptions{};
        // Sizes are in twips, 1440 to the inch: 9360 / 1440 = 6.5 inches wide and 5220 / 1440 =
        // 3.625 inches high. The size checks in the preview and PDF tests rest on these two
        // numbers.
        e.Width = 9360;
        e.Height = 5220;
        e.DA_Left = 4000;
        e.DA_Top = 5000;
        e.RA_Left = 1000;
        e.RA_Top = 1000;
        e.FeedMethod = 5;
        e.RetAddr = "Ann Other||York";
        Options().Internal.OptMsgs.assign(64, '\0');
        InstallEnvelopeDialogs(manager, nullptr);
        PushCommandDocument(&doc);
        if (doc.Styles->Count() == 0) {
            TStyle* normal = doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get()));
            normal->Name = normal->DisplayName = "Normal";
        }
        Para("Dear Bob");
        doc.GetParagraph(0)->Index = 0;
        doc.SetCaret(0, 0);
    }
    void TearDown() override {
        // The command document points at the fixture's doc, so it is popped before the base class
        // tears down.
        PopCommandDocument();
        SetAddressBookDialogs(nullptr);
        SetAddressBookFolder("");
        Options().Internal.Envelopes = saved_;
        std::filesystem::remove_all(folder_);
        EditTest::TearDown();
    }
    std::string folder_;
    TEnvelopeOptions saved_;
    TCommandManager manager;
    TBoxScope boxes;
};

TEST_F(EnvelopeDialogsGuiTest, EnvelopeForOneAddresseeIsAddedToTheDocument) {
    // The answer is queued before the command runs, because the question comes up while Execute is
    // still inside the dialog.
    boxes.Boxes.Answers = {mrNo}; // not saving the new address to a book
    WhenModalShown<TEnvelopeForm>([](TEnvelopeForm* form) {
        EXPECT_FALSE(form->SelectedRdBtn->isEnabled());
        form->DeliveryMemo->setPlainText("Zoe Young\n9 New St");
        form->AddBtn->click();
    });
    ASSERT_TRUE(manager.Execute(EnvelopesCommandId));
    EXPECT_EQ(doc.Sections.size(), 2u);
    // Five paragraphs have the indexes 0 to 4, so the last one checked below is the second line of
    // the delivery address.
    EXPECT_EQ(doc.StoryCounts[0], 5);
    EXPECT_EQ(doc.GetParagraphDisplayText(4), u"9 New St");
    ASSERT_FALSE(boxes.Boxes.Asked.empty());
    EXPECT_NE(boxes.LastText().find("Zoe Young"), std::string::npos);
    EXPECT_EQ(Options().Internal.Envelopes.RetAddr, "Ann Other||York");

    // With the caret anywhere and no selection, the envelope at the end is found.
    doc.SetCaret(0, 0);
    doc.PaginateAll();
    WhenModalShown<TEnvelopeForm>([](TEnvelopeForm* form) {
        EXPECT_TRUE(form->SelectedRdBtn->isChecked());
        form->CloseBtn->click();
    });
    ASSERT_TRUE(manager.Execute(EnvelopesCommandId));
}

// The preview button opens the envelope at full size once the input is valid; Esc closes it
// and the dialog stays.
TEST_F(EnvelopeDialogsGuiTest, LargePreviewShowsTheEnvelopeFullSize) {
    bool previewed = false;
    WhenModalShown<TEnvelopeForm>([&](TEnvelopeForm* form) {
        // With no delivery address yet, the click only brings the message. The same button is
        // clicked again below, once the address is filled in.
        form->PreviewBtn->click();
        EXPECT_NE(boxes.LastText().find("delivery address"), std::string::npos);
        EXPECT_EQ(ModalWindow<TImagePreviewForm>(), nullptr);

        form->DeliveryMemo->setPlainText("Zoe Young\n9 New St");
        // The expected pixels follow the screen: at 96 dpi, 9360 * 96 / 1440 = 624 wide and 5220 *
        // 96 / 1440 = 348 high.
        const QSize full = form->EnvelopePicture().size();
        // 6 1/2 x 3 5/8 inches at the screen's resolution.
        EXPECT_EQ(full.width(), qRound(9360.0 * form->logicalDpiX() / 1440));
        EXPECT_EQ(full.height(), qRound(5220.0 * form->logicalDpiY() / 1440));
        // Armed before the click, since the preview is modal and click() returns only after it has
        // closed. That is why previewed can be checked right after the click.
        WhenModalShown<TImagePreviewForm>([&](TImagePreviewForm* preview) {
            previewed = true;
            EXPECT_TRUE(preview->isVisible());
            EXPECT_EQ(preview->Zoom(), 100);
            EXPECT_EQ(preview->Image->pixmap().size(), full);
            PressKey(preview, Qt::Key_Escape);
        });
        form->PreviewBtn->click();
        EXPECT_TRUE(previewed);
        EXPECT_EQ(ModalWindow<TImagePreviewForm>(), nullptr);
        EXPECT_TRUE(form->isVisible());
        form->CloseBtn->click();
    });
    ASSERT_TRUE(manager.Execute(EnvelopesCommandId));
    // Checked once more out here, where it also fails if the dialog's callback never ran.
    EXPECT_TRUE(previewed);
    EXPECT_EQ(doc.Sections.size(), 1u);
}

TEST_F(EnvelopeDialogsGuiTest, EnvelopesForThreeAddresseesPrintToAPdfFile) {
    const std::string pdf = folder_ + "/envelopes.pdf";
    WhenModalShown<TEnvelopeForm>([pdf](TEnvelopeForm* form) {
        form->MultipleRdBtn->setChecked(true);
        // The three callbacks nest as the dialogs do: each is armed just before the click that
        // opens its window, and that click returns when the window closes.
        WhenModalShown<TEditAddrBookFrm>([](TEditAddrBookFrm* picker) {
            picker->AddrLstBx->selectAll();
            // The button handler is called directly and not through a click, so the modal result
            // is set by hand first.
            picker->SetModalResult(mrOK);
            picker->DlgButtonClick(picker->DlgButtons->Buttons[bkOK]);
        });
        form->AddressesBookBtn->click();
        EXPECT_EQ(form->Addresses.size(), 3u);
        WhenModalShown<TPrintForm>([pdf](TPrintForm* print) {
            EXPECT_EQ(print->windowTitle(), "Print Envelopes");
            // Takes the place of the file chooser, which would otherwise wait for a person. It is
            // set before the box is ticked and OK runs, so it is there whichever of them asks for
            // the name.
            print->ChooseFile = [pdf](std::string& chosen) {
                chosen = pdf;
                return true;
            };
            print->PrintToFileChkBx->setChecked(true);
            print->SetModalResult(mrOK);
            print->DlgButtonClick(print->DlgButtons->Buttons[bkOK]);
        });
        form->PrintBtn->click();
    });
    ASSERT_TRUE(manager.Execute(EnvelopesCommandId));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string info = EnvelopeGuiPdfInfo(pdf);
    if (!info.empty()) {
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\n"))) << info;
        // PDF points are a twentieth of a twip count: 9360 / 20 = 468 and 5220 / 20 = 261, so the
        // page has the envelope's size and not the document's.
        EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+468 x 261 pts"))) << info;
    }
    // The live document was left alone.
    EXPECT_EQ(doc.Sections.size(), 1u);
}

TEST_F(EnvelopeDialogsGuiTest, InsertAddressesTypesTheChosenOnes) {
    WhenModalShown<TEditAddrBookFrm>([](TEditAddrBookFrm* picker) {
        EXPECT_EQ(picker->windowTitle(), "Choose Addresses");
        // Drops whatever the picker selected on opening, so that exactly Bob and Joe are chosen
        // and Eve between them is left out.
        picker->AddrLstBx->clearSelection();
        picker->AddrLstBx->item(0)->setSelected(true); // Bob
        picker->AddrLstBx->item(2)->setSelected(true); // Joe
        picker->SetModalResult(mrOK);
        picker->DlgButtonClick(picker->DlgButtons->Buttons[bkOK]);
    });
    ASSERT_TRUE(manager.Execute(InsertAddressesCommandId));
    EXPECT_EQ(doc.GetParagraphDisplayText(0), u"Bob Smith");
    EXPECT_EQ(doc.GetParagraphDisplayText(1), u"1 High St");
    EXPECT_EQ(doc.GetParagraphDisplayText(3), u"Joe Bloggs");
}

} // namespace
} // namespace vel::test
