// "Save Document As Web Page..." as a person uses it: the fields it opens with, Save writing
// the page, a missing background picture keeping it open, Cancel putting the options back,
// and the preview in the browser.

#include "dialogs/gui/SaveAsWebDlg.h"

#include "DialogGuiTools.h"
#include "engine/writers/html/WebExport.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ControlsW.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// The real form; the target dialog and the browser are scripted.
class TScriptedWebUi : public TQtSaveAsWebUi {
public:
    // Path the scripted target dialog hands back. SetUp points it at Report.htm in the test's own
    // folder, and the form is expected to show the same path.
    std::string Target;
    // Pages passed to the browser, in call order. A test reads them back from disk, so no real
    // browser has to start.
    std::vector<std::string> Opened;
    // Accepts without asking, so a false from SaveAsWebPage in these tests comes from the form
    // itself and not from a cancelled target dialog.
    bool ChooseTarget(std::string& file) override {
        file = Target;
        return true;
    }
    bool OpenInBrowser(const std::string& file) override {
        Opened.push_back(file);
        return true;
    }
};

// Every test works on the shared Options() and on a small document of two paragraphs. The whole
// options record is copied before the first change and put back at the end, since the dialog
// writes into it directly.
class SaveAsWebDialog : public test::RtfReaderTest {
protected:
    void SetUp() override {
        saved_ = Options();
        TSaveAsWebOptions& web = Options().SaveAsWeb;
        // Start from the defaults, so that settings not named below are known too: a separate
        // folder is on and there is no background picture.
        web = TSaveAsWebOptions{};
        web.KWrds = "alpha, beta";
        web.Author = "Ann";
        web.BkClr = NO_WEB_COLOR;
        // The process id keeps test processes that run side by side out of each other's folder;
        // remove_all clears what an earlier process with the same id may have left.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / ("save-as-web-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ui_.Target = (folder_ / "Report.htm").string();
        // The dialog code gets a plain pointer to a member of this fixture, so TearDown has to
        // take it back before the fixture is destroyed.
        SetSaveAsWebUi(&ui_);
        test::DocBuilder b(doc_);
        // The first paragraph is what the form is expected to offer as the page title.
        b.Para("Quarterly Report");
        b.Para("Some text.");
        b.Finish();
    }
    void TearDown() override {
        SetSaveAsWebUi(nullptr);
        Options() = saved_;
        fs::remove_all(folder_);
    }
    // Looks the form up on each call, so no step keeps a pointer to a form that has closed.
    static TSaveAsWebForm* Form() { return ModalWindow<TSaveAsWebForm>(); }
    // Reads the bytes unchanged. A file that cannot be opened gives an empty string, so the
    // searches for markup fail instead of throwing.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TDoc doc_{true};
    TScriptedWebUi ui_;
    TBoxScope boxes_;
    fs::path folder_;

private:
    TOptions saved_;
};

TEST_F(SaveAsWebDialog, OpensWithTheOptionsAndTheDocumentAndSaveWritesThePage) {
    // The step is handed over before SaveAsWebPage is called, because that call does not return
    // until the dialog closes.
    WhileModal({[&] {
        ASSERT_TRUE(Form());
        EXPECT_EQ(Form()->HTMLFileNameEdt->text().toStdString(), ui_.Target);
        EXPECT_TRUE(Form()->HTMLFileNameEdt->isReadOnly());
        EXPECT_EQ(Form()->TitleEdt->text(), "Quarterly Report");
        EXPECT_EQ(Form()->KeywordsEdt->text(), "alpha, beta");
        EXPECT_EQ(Form()->AuthorEdt->text(), "Ann");
        EXPECT_TRUE(Form()->SepFldrChkBx->isChecked());
        EXPECT_EQ(Form()->BkColorCmbBx->currentText(), "(None)");
        EXPECT_EQ(Form()->PictEdit->text(), "(None)");
        EXPECT_FALSE(Form()->ClearPictBtn->isEnabled());
        EXPECT_FALSE(Form()->BkPreviewImage->pixmap().isNull());
        // The title has characters that HTML reserves: < > & must reach the page as &lt; &gt;
        // &amp;.
        Form()->TitleEdt->SetWideText(u"Q3 <results> & more");
        // Red is the low byte of the colour: 0x00FFFF is red FF, green FF, blue 00, which the page
        // names "yellow".
        Form()->BkColorCmbBx->SetSelectedColor(0x00FFFF); // yellow
        Form()->BkColorCmbBx->OnChange();
        Form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(SaveAsWebPage(doc_));
    const std::string page = Read(folder_ / "Report.htm");
    EXPECT_NE(page.find("<title>Q3 &lt;results&gt; &amp; more</title>"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"Author\" content=\"Ann\">"), std::string::npos);
    EXPECT_NE(page.find("<body bgcolor=\"yellow\">"), std::string::npos);
    EXPECT_EQ(Options().SaveAsWeb.BkClr, 0x00FFFF) << "Save keeps what the dialog set";
    // Writing a web page is an export and must not mark the document as changed.
    EXPECT_FALSE(doc_.Modified);
}

TEST_F(SaveAsWebDialog, AMissingBackgroundPictureKeepsItOpenWithTheMessage) {
    const std::string missing = (folder_ / "gone.png").string();
    Options().SaveAsWeb.BkImg = missing;
    // Two steps, because the first OK is refused: the second runs with the same dialog still open
    // and has to close it, or SaveAsWebPage would not return.
    WhileModal({[&] {
                    EXPECT_EQ(Form()->PictEdit->text().toStdString(), missing);
                    EXPECT_TRUE(Form()->ClearPictBtn->isEnabled());
                    Form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(Form()) << "the dialog stays open";
                    EXPECT_EQ(boxes_.LastText(), "Cannot open file \"" + missing + "\".");
                    Form()->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(SaveAsWebPage(doc_));
    EXPECT_FALSE(fs::exists(folder_ / "Report.htm"));
    EXPECT_EQ(Options().SaveAsWeb.BkImg, missing);
}

TEST_F(SaveAsWebDialog, CancelPutsTheOptionsBack) {
    const std::string picture = test::SamplePicturePath();
    WhileModal({[&] {
        Form()->SepFldrChkBx->setChecked(false);
        Form()->KeywordsEdt->SetWideText(u"changed");
        // Stands in for the picture file dialog; returning true means a file was picked.
        Form()->ChoosePicture = [&](std::string& file) {
            file = picture;
            return true;
        };
        Form()->BrowseBtn->click();
        EXPECT_EQ(Form()->PictEdit->text().toStdString(), picture);
        EXPECT_TRUE(Form()->ClearPictBtn->isEnabled());
        EXPECT_FALSE(Options().SaveAsWeb.SepFldr) << "the options are live";
        // the preview in the browser shows the page with its background, from a folder of
        // its own
        Form()->PagePreviewBtn->click();
        // An assertion, not an expectation, because the next lines index Opened[0].
        ASSERT_EQ(ui_.Opened.size(), 1u);
        const std::string preview = Read(ui_.Opened[0]);
        // The page refers to an exported image by a bare file name, not by the path of the picture
        // that was chosen.
        EXPECT_NE(preview.find(" background=\"Img000001.png\""), std::string::npos);
        EXPECT_EQ(fs::path(ui_.Opened[0]).filename(), "Report.htm");
        Form()->ClearPictBtn->click();
        EXPECT_EQ(Form()->PictEdit->text(), "(None)");
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(SaveAsWebPage(doc_));
    // Each setting touched above must be back at its value from SetUp, although the dialog had
    // already written to the options.
    const TSaveAsWebOptions& web = Options().SaveAsWeb;
    EXPECT_TRUE(web.SepFldr);
    EXPECT_EQ(web.KWrds, "alpha, beta");
    EXPECT_EQ(web.BkImg, "");
    EXPECT_EQ(web.BkClr, NO_WEB_COLOR);
}

} // namespace
} // namespace vel
