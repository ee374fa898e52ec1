// The address-book dialogs and the Envelopes dialog as a person uses them: the book editor's
// New, Modify, Delete and imports, the picker with Ctrl+A, a new book saved in another folder,
// the Edit Address dialog's checks, the CSV import's template, and the Envelopes dialog's
// kinds, compact layout, checks and fonts.

#include "dialogs/gui/AddressBookDlgs.h"
#include "dialogs/gui/EnvelopeForm.h"
#include "dialogs/gui/ImportCsvForm.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "platform/text/Locale.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vel {
namespace {

// Reads in binary mode, so the comparisons see the exact CR LF pairs of the book. A file that
// can't be opened gives an empty string, not an error.
std::string BookBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Presses OK without a mouse: the modal result is set first, then the form's own handler runs and
// may take it back. A form that refuses its input therefore shows ModalResult() 0 afterwards, and
// one that accepts it shows mrOK.
template <class TForm> void PressOkOn(TForm& form) {
    form.SetModalResult(mrOK);
    form.DlgButtonClick(form.DlgButtons->Buttons[bkOK]);
}

// Gives each test a new book folder and puts the process-wide state back afterwards. The dialogs
// find their books through SetAddressBookFolder and remember choices in Options(), so without this
// one test's books and last address would show up in the next.
class AddressBookDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string whose name
        // ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "velbooksXXXXXX").string();
        root_ = mkdtemp(pattern.data());
        SetAddressBookFolder(root_);
        SetUserDefaultLangId(0x0409);
        InstallAddressBookDialogs();
        // Copied before a test or dialog touches the envelope options; TearDown writes this copy
        // back.
        saved_ = Options().Internal.Envelopes;
        Options().Internal.OptMsgs.assign(64, '\0');
        // No key is held from an earlier test (Ctrl+A leaves Ctrl down): a held Ctrl or Shift
        // makes Modify do nothing. A plain key resets the application's modifier state.
        QWidget keys;
        PressKey(&keys, Qt::Key_F24);
    }
    // The folder is removed last, once the dialogs and the folder setting no longer refer to it.
    void TearDown() override {
        SetAddressBookDialogs(nullptr);
        SetAddressBookFolder("");
        Options().Internal.Envelopes = saved_;
        std::filesystem::remove_all(root_);
    }
    // Writes a book with exactly these bytes, replacing one of the same name. The temporary stream
    // is closed at the end of its statement, so the file is complete before its path is returned.
    std::string Book(const std::string& name, const std::string& bytes) {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Has no slash at the end; paths are joined with "/", and the tests compare whole paths built
    // that way.
    std::string root_;
    TEnvelopeOptions saved_;
    // Stands in for the user at message boxes: tests queue replies in Boxes.Answers, count
    // questions in Boxes.Asked and read the latest message with LastText().
    TBoxScope boxes_;
};

TEST_F(AddressBookDialogs, EditorAddsModifiesDeletesAndWritesTheBook) {
    const std::string book =
        Book("Friends.txt", "Smith\r\n1 A St\r\n\r\nJones\r\n2 B St\r\n\r\nBrown\r\n3 C St");
    // The first argument chooses between editing (false) and picking (true); the second lets the
    // picker return several addresses.
    TEditAddrBookFrm editor(false, true, book, {});
    EXPECT_EQ(editor.windowTitle(), "Edit Address Book - Friends");
    ASSERT_EQ(editor.AddrLstBx->count(), 3);

    // A new entry whose title is taken: stored as "Smith (2)" and selected under it.
    WhileModal({[] {
        // This step is handed over before NewClick because that call does not return until the
        // form is closed. It runs while the form is modal.
        auto* form = ModalWindow<TEditAddrForm>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "New Address");
        // The entry goes into the book already being edited, so no choice of book is offered. The
        // form is on screen here, which is why plain isVisible() can be used.
        EXPECT_FALSE(form->BookPnl->isVisible());
        form->TitleEdt->setText("Smith");
        form->AddrMemo->setPlainText("9 New St\n\nLeeds\n");
        PressOkOn(*form);
    }});
    editor.NewClick();
    ASSERT_EQ(editor.Entries.size(), 4u);
    EXPECT_EQ(editor.AddrLstBx->currentItem()->text(), "Smith (2)");
    // Entries are kept in title order, not file order: Brown, Jones, Smith, Smith (2), so the new
    // one is at index 3. A blank line separates entries in a book, so the empty line inside the
    // address is stored as a single space; the line break at the end is dropped.
    EXPECT_EQ(editor.Entries[3].Address, "9 New St\r\n \r\nLeeds");

    // Modify the focused entry.
    editor.AddrLstBx->clearSelection();
    editor.AddrLstBx->setCurrentRow(1); // Jones
    WhileModal({[] {
        auto* form = ModalWindow<TEditAddrForm>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Modify Address");
        form->AddrMemo->setPlainText("22 B St");
        PressOkOn(*form);
    }});
    editor.ModifyClick();
    EXPECT_EQ(editor.Entries[1].Address, "22 B St");

    // Delete the selected entry after the question.
    editor.AddrLstBx->clearSelection();
    editor.AddrLstBx->item(0)->setSelected(true); // Brown
    // The reply must be queued before the click, since the question is asked inside DeleteClick.
    boxes_.Boxes.Answers = {mrYes};
    editor.DeleteClick();
    ASSERT_EQ(editor.Entries.size(), 3u);
    EXPECT_EQ(editor.Entries[0].Title, "Jones");

    PressOkOn(editor);
    EXPECT_EQ(editor.ModalResult(), mrOK);
    // The book is written back in title order, although it was read as Smith, Jones, Brown.
    // Entries are divided by one empty line and nothing follows the last.
    EXPECT_EQ(BookBytes(book), "Jones\r\n22 B St\r\n\r\nSmith\r\n1 A St\r\n\r\nSmith (2)\r\n9 New "
                               "St\r\n \r\nLeeds");
}

TEST_F(AddressBookDialogs, EditorImportsFromACsvFileAndFromAnotherBook) {
    const std::string book = Book("Friends.txt", "Smith\r\n1 A St");
    Book("Work.txt", "Boss\r\n5 Office Rd\r\n\r\nSmith\r\n1 A St");
    const std::string csv = root_ + "/contacts.csv";
    // The first record tests the quoting rules: a comma inside quotes does not end the field, and
    // a doubled quote stands for one.
    std::ofstream(csv, std::ios::binary)
        << "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n"
           "\"Smith, John\",\"1 \"\"High\"\" St\",Leeds,LS1 4AB,,\r\nAnn,2 Low Rd,York,,,\r\n";
    TEditAddrBookFrm editor(false, true, book, {});
    // Takes the place of the file dialog: the path goes back through the argument, and true means
    // a file was chosen.
    editor.ChooseCsvFile = [&](std::string& file) {
        file = csv;
        return true;
    };
    WhileModal({[] {
        auto* form = ModalWindow<TImportCSVForm>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Template.Digits, "011223");
        EXPECT_EQ(form->SampleMemo->toPlainText(), "Smith, John\n1 \"High\" St Leeds\nLS1 4AB");
        PressOkOn(*form);
    }});
    editor.ImportFromCsvClick();
    EXPECT_EQ(boxes_.LastText(), "Imported 2 address(es).");
    // One entry was there and two came in; in title order they are Ann, Smith and "Smith, John".
    ASSERT_EQ(editor.Entries.size(), 3u);
    EXPECT_EQ(editor.Entries[1].Title, "Smith");
    EXPECT_EQ(editor.Entries[2].Title, "Smith, John");
    EXPECT_EQ(Options().Internal.Envelopes.CSVTemplate, "011223");

    // From the other book, in the picker: the equal entry is dropped.
    WhileModal({[] {
        auto* picker = ModalWindow<TEditAddrBookFrm>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->BookCmbBx->count(), 1); // the edited book is left out
        picker->AddrLstBx->selectAll();
        PressOkOn(*picker);
    }});
    editor.ImportFromBookClick();
    // Work.txt offers Boss and Smith, but a Smith with the same address is already there, so three
    // entries become four and Boss lands after Ann.
    ASSERT_EQ(editor.Entries.size(), 4u);
    EXPECT_EQ(editor.Entries[1].Title, "Boss");
}

// An import that would make the book larger than a book may be is refused before anything is
// written, naming the limit: the book stays one the program can open again.
TEST_F(AddressBookDialogs, ImportOverTheBookSizeLimitIsRefusedAndChangesNothing) {
    const std::string book = Book("Friends.txt", "Smith\r\n1 A St");
    const std::string csv = root_ + "/contacts.csv";
    {
        // The inner block closes the stream, so the whole file is on disk before the editor reads
        // it.
        std::ofstream out(csv, std::ios::binary);
        out << "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n";
        const std::string street(400, 's');
        // 500 bytes an entry as written: past 16 MB after about 33,600 records.
        for (int i = 0; i < 34000; ++i)
            out << "Person " << i << std::string(80, 'p') << "," << street << ",,,,\r\n";
    }
    TEditAddrBookFrm editor(false, true, book, {});
    editor.ChooseCsvFile = [&](std::string& file) {
        file = csv;
        return true;
    };
    // Reading a file this large lets events through while it shows its progress: the import
    // dialog is answered once it is up, whenever that is.
    bool pressed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The flag is set before OK is pressed, so a later tick that still finds the form open
        // does not press it again.
        if (auto* form = ModalWindow<TImportCSVForm>(); form && !pressed) {
            pressed = true;
            PressOkOn(*form);
        }
    });
    poll.start();
    editor.ImportFromCsvClick();
    poll.stop();
    // Shows that the refusal came after the import dialog was accepted, and not because the file
    // could not be read.
    EXPECT_TRUE(pressed);
    EXPECT_NE(boxes_.LastText().find("larger than 16 MB"), std::string::npos) << boxes_.LastText();
    ASSERT_EQ(editor.Entries.size(), 1u);
    // OK after the refusal must leave the same bytes in the book.
    PressOkOn(editor);
    EXPECT_EQ(BookBytes(book), "Smith\r\n1 A St");
}

TEST_F(AddressBookDialogs, PickerWithCtrlAReturnsEveryEntryAndKeepsLastAddr) {
    const std::string book = Book("Friends.txt", "Smith\r\n1 A St\r\n\r\nJones\r\n2 B St");
    Options().Internal.Envelopes.LastAddr = "Jones";
    TEditAddrBookFrm picker(true, true, {}, {});
    EXPECT_EQ(picker.windowTitle(), "Choose Addresses");
    // The picker is never shown in this test, so isVisible() would be false for every control;
    // isVisibleTo() tells whether the button would appear with its form.
    EXPECT_FALSE(picker.NewBtn->isVisibleTo(&picker));
    EXPECT_EQ(picker.AddrLstBx->currentItem()->text(), "Jones");
    // The key goes to the book list, not the address list, yet it must select every address.
    PressKey(picker.BookCmbBx, Qt::Key_A, Qt::ControlModifier); // the form sees it first
    PressOkOn(picker);
    EXPECT_EQ(picker.Chosen().size(), 2u);
    EXPECT_EQ(Options().Internal.Envelopes.LastAddrBook, book);
    // Choosing several addresses leaves the remembered one alone; the single picker below replaces
    // it with Smith.
    EXPECT_EQ(Options().Internal.Envelopes.LastAddr, "Jones");

    TEditAddrBookFrm single(true, false, {}, {});
    EXPECT_EQ(single.windowTitle(), "Choose Address From Address Book");
    single.AddrLstBx->setCurrentRow(1); // Smith
    PressOkOn(single);
    EXPECT_EQ(Options().Internal.Envelopes.LastAddr, "Smith");
}

TEST_F(AddressBookDialogs, NewBookInAnotherFolderAsksAgain) {
    // The parent of the book folder, so a book named there lies outside the assigned folder.
    const std::string elsewhere = root_ + "/../";
    TManageAddrBookFrm manager;
    std::vector<std::string> offered;
    // Receives the proposed path and overwrites it with the answer. The first answer is outside
    // the folder and the second inside; a third call would cancel, so a dialog that kept asking
    // would still come to an end.
    manager.ChooseNewBook = [&](std::string& file) {
        offered.push_back(file);
        if (offered.size() == 1)
            file = elsewhere + "Stray";
        else if (offered.size() == 2)
            file = root_ + "/Family";
        else
            return false;
        return true;
    };
    manager.NewClick();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], root_ + "/My Address Book 1.txt");
    ASSERT_EQ(boxes_.Boxes.Asked.size(), 1u);
    EXPECT_NE(boxes_.LastText().find("should be saved to their assigned folder"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "Stray.txt"));
    // The answer was "Family" without an extension; ".txt" is added when the book is made.
    EXPECT_TRUE(std::filesystem::exists(root_ + "/Family.txt"));
    EXPECT_EQ(manager.BooksLstBx->currentItem()->text(), "Family");
    EXPECT_TRUE(manager.EditBtn->isEnabled());
}

TEST_F(AddressBookDialogs, EditAddressRefusesAnEmptyTitleOrAddress) {
    TEditAddrForm form("", "", "", false);
    PressOkOn(form);
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_EQ(boxes_.LastText(), "Please specify address title.");
    form.TitleEdt->setText("Home");
    // Line breaks alone count as no address.
    form.AddrMemo->setPlainText("\n\n");
    PressOkOn(form);
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_EQ(boxes_.LastText(), "Please specify address.");
    // An address that is too long is not refused: 600 characters are cut to 512, the user is told,
    // and the form still closes with mrOK.
    form.AddrMemo->setPlainText(QString(600, 'a'));
    PressOkOn(form);
    EXPECT_EQ(form.ModalResult(), mrOK);
    EXPECT_EQ(form.Address().size(), 512u);
    EXPECT_NE(boxes_.LastText().find("cut"), std::string::npos);
}

// A book made elsewhere while Edit Address is open shows once the application is active
// again, and the chosen book stays chosen.
TEST_F(AddressBookDialogs, EditAddressRefillsTheBooksWhenTheApplicationIsActiveAgain) {
    Book("Friends.txt", "Bob\r\nBob Smith\r\n");
    Book("Work.txt", "Eve\r\nEve Jones\r\n");
    TEditAddrForm form("Zoe", "Zoe Young", root_ + "/Work.txt", true);
    ASSERT_EQ(form.BookCmbBx->count(), 2);
    EXPECT_EQ(form.BookCmbBx->currentText(), "Work");
    Book("Clubs.txt", "Joe\r\nJoe Bloggs\r\n");
    // The signal is emitted by hand, as no real window switch takes place. Going inactive must not
    // refill the list; only the return to active does.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(form.BookCmbBx->count(), 2);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(form.BookCmbBx->count(), 3);
    EXPECT_EQ(form.BookCmbBx->currentText(), "Work");
    EXPECT_EQ(form.Book(), root_ + "/Work.txt");
}

TEST_F(AddressBookDialogs, CsvTemplateFollowsTheTickedColumns) {
    const std::string csv = root_ + "/wide.csv";
    std::string header, record;
    for (int i = 0; i < 12; ++i) {
        header += (i ? "," : "") + std::string("c") + std::to_string(i);
        record += (i ? "," : "") + std::string("v") + std::to_string(i);
    }
    std::ofstream(csv, std::ios::binary) << header << "\r\n" << record << "\r\n";
    TImportCSVForm form;
    ASSERT_TRUE(form.LoadCSV(csv));
    // None of the headers c0 to c11 is recognised, so no column is ticked and OK stays disabled
    // until the template has items.
    EXPECT_TRUE(form.Template.Items.empty());
    EXPECT_FALSE(form.DlgButtons->Buttons[bkOK]->isEnabled());
    for (int row = 0; row < 12; ++row)
        form.ValNameLstBx->item(row)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.Template.Digits, "011223344555");
    EXPECT_TRUE(form.DlgButtons->Buttons[bkOK]->isEnabled());
    // The first item dragged below the last line.
    form.DragItem = 0;
    // The drag is described through the form's fields instead of mouse events; dropping moves c0
    // from the front of the items to the back.
    form.DropTarget = {5, 9};
    form.DropDraggedItem();
    EXPECT_EQ(form.Template.Items.back(), "c0");

    TImportCSVForm refused;
    // A header with no record after it is refused.
    std::ofstream(root_ + "/one.csv") << "Name,Street\r\n";
    EXPECT_FALSE(refused.LoadCSV(root_ + "/one.csv"));
    EXPECT_NE(boxes_.LastText().find("\"one.csv\" because it is not a valid CSV file"),
              std::string::npos);
}

// Adds a known envelope to the fixture. The inherited TearDown restores the options.
class EnvelopeDialog : public AddressBookDialogs {
protected:
    void SetUp() override {
        // Must come first: it saves the user's options, and saving after the assignments below
        // would keep the test values instead.
        AddressBookDialogs::SetUp();
        TEnvelopeOptions& e = Options().Internal.Envelopes;
        e.Width = 9360;
        e.Height = 5220;
        e.DA_Left = 4000;
        e.DA_Top = 5000;
        e.RA_Left = 1000;
        e.RA_Top = 1000;
        e.FeedMethod = 5;
        e.OmitRetAddr = false;
        // A double bar separates the lines of the stored address, so the memo shows Ann and York
        // on two lines.
        e.RetAddr = "Ann||York";
        // Not a real font, only a marker that shows whether the dialog wrote to this option.
        e.AddrFont = "kept";
    }
};

TEST_F(EnvelopeDialog, KindsShowTheirFieldsAndTheSizeListFindsTheEnvelope) {
    TEnvelopeForm form(false, true);
    EXPECT_TRUE(form.SingleRdBtn->isChecked());
    EXPECT_FALSE(form.SelectedRdBtn->isEnabled());
    EXPECT_TRUE(form.DeliveryMemo->isVisibleTo(&form));
    EXPECT_FALSE(form.AddressesEdt->isVisibleTo(&form));
    EXPECT_EQ(form.ReturnMemo->toPlainText(), "Ann\nYork");
    // Sizes are in twips, 1440 to the inch: 9360 / 1440 is 6 1/2 and 5220 / 1440 is 3 5/8.
    EXPECT_EQ(form.SizeCmbBx->currentText(), "6 3/4 Envelope, 6 1/2 x 3 5/8 in");
    form.MultipleRdBtn->setChecked(true);
    EXPECT_FALSE(form.DeliveryMemo->isVisibleTo(&form));
    EXPECT_TRUE(form.AddressesEdt->isVisibleTo(&form));
    EXPECT_EQ(form.AddressesEdt->text(), "0 address(es) selected");

    // A width of 9000 twips is 6 1/4 inches, which fits no listed envelope at this height, so the
    // list falls back to "custom".
    Options().Internal.Envelopes.Width = 9000;
    form.UpdateControls();
    EXPECT_EQ(form.SizeCmbBx->currentText(), "custom");
    form.OmitChkBx->setChecked(true);
    // The box writes to the options at once, without waiting for the dialog to close.
    EXPECT_TRUE(Options().Internal.Envelopes.OmitRetAddr);
    EXPECT_TRUE(form.ReturnMemo->isReadOnly());
}

TEST_F(EnvelopeDialog, SelectedEnvelopesUseTheCompactLayout) {
    TEnvelopeForm form(true, true);
    EXPECT_TRUE(form.SelectedRdBtn->isChecked());
    EXPECT_FALSE(form.OptionsPnl->isVisibleTo(&form));
    EXPECT_FALSE(form.AddBtn->isVisibleTo(&form));
    EXPECT_TRUE(form.FeedPnl->isVisibleTo(&form));
    EXPECT_FALSE(form.ReturnMemo->isVisibleTo(&form));
    // Printing selected envelopes needs no addresses.
    form.ButtonClick(TEnvelopeForm::eaPrint);
    EXPECT_EQ(form.Action, TEnvelopeForm::eaPrint);
    EXPECT_TRUE(boxes_.Boxes.Asked.empty());
}

TEST_F(EnvelopeDialog, MissingInputKeepsTheDialogOpenWithItsMessage) {
    TEnvelopeForm form(false, true);
    form.ButtonClick(TEnvelopeForm::eaAdd);
    // Action stays eaNone when a check fails, which is how a refused click is told from an
    // accepted one. The delivery address is checked before the return address.
    EXPECT_EQ(form.Action, TEnvelopeForm::eaNone);
    EXPECT_EQ(boxes_.LastText(), "Please specify delivery address.");
    form.DeliveryMemo->setPlainText("Bob\nLeeds");
    form.ReturnMemo->setPlainText("");
    form.ButtonClick(TEnvelopeForm::eaAdd);
    EXPECT_EQ(boxes_.LastText(), "Please specify return address, or check the \"Omit\" box.");
    form.MultipleRdBtn->setChecked(true);
    form.ButtonClick(TEnvelopeForm::eaPrint);
    EXPECT_EQ(boxes_.LastText(),
              "No addresses are currently selected. Please select addresses and try again.");
    form.SingleRdBtn->setChecked(true);
    // With the return address omitted, its empty memo no longer stops the click, so the position
    // check can be reached.
    form.OmitChkBx->setChecked(true);
    // The position is stored in hundredths of a percent: DA_Top is 5000, shown as 50 %.
    EXPECT_EQ(form.DATopEdt->text(), "50 %");
    form.DATopEdt->setText("95");
    form.ButtonClick(TEnvelopeForm::eaAdd);
    EXPECT_EQ(form.Action, TEnvelopeForm::eaNone);
    EXPECT_NE(boxes_.LastText().find("40"), std::string::npos) << boxes_.LastText();
    form.DATopEdt->setText("60");
    form.ButtonClick(TEnvelopeForm::eaAdd);
    EXPECT_EQ(form.Action, TEnvelopeForm::eaAdd) << boxes_.LastText();
    // The line breaks of the memo come back as CR LF, the form the address books use.
    EXPECT_EQ(form.EnvelopeAddresses(), std::vector<std::string>{"Bob\r\nLeeds"});
    EXPECT_EQ(form.ReturnText(), "");
}

TEST_F(EnvelopeDialog, FontDialogCancelLeavesAddrFontAsItWas) {
    TEnvelopeForm form(false, true);
    int asked = 0;
    // Replaces the font dialog; returning false is the same as Cancel.
    form.EditFont = [&](TCharFormat&) {
        ++asked;
        return false;
    };
    form.DAFontBtn->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Options().Internal.Envelopes.AddrFont, "kept");
    form.EditFont = [](TCharFormat& format) {
        format[cfSize] = 32;
        return true;
    };
    // The return address button writes to AddrFont as well, so this one option holds the result of
    // either button.
    form.RAFontBtn->click();
    const std::string& rtf = Options().Internal.Envelopes.AddrFont;
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
    EXPECT_EQ(rtf.find('\n'), std::string::npos);
    // RTF gives font sizes in half points, so fs32 is 16 pt and matches the 32 set in cfSize.
    EXPECT_NE(rtf.find("fs32"), std::string::npos) << rtf;
}

} // namespace
} // namespace vel
