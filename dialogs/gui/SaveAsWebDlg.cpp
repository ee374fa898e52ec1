/*
 * Builds the form that gathers a web page's file, texts and background, and connects it to the
 * save command. The folder option, colour and picture go straight into Options().SaveAsWeb as the
 * user changes them, and Refresh reads the colour and picture back into the controls and redraws
 * the preview. The title, keywords and author wait in their boxes until CommitFields copies them
 * into the session, on Save or before a browser preview. The file name travels apart from them,
 * from its read-only box to Session.Target. The command reaches the form through the TSaveAsWebUi
 * object registered at the end.
 */
#include "dialogs/gui/SaveAsWebDlg.h"

#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/writers/html/WebExport.h"
#include "ui/DrawingHelpers.h"
#include "ui/MessageBox.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

constexpr int32_t HelpTopicSaveAsWeb = 3100;
constexpr int32_t PreviewWidth = 120, PreviewHeight = 90;
// A letter-size page in pixels at 96 dpi: the preview shows the picture at the scale a
// browser would tile it behind such a page.
constexpr int32_t PageWidthPixels = 12240 * 96 / 1440;

QString WebFilter() {
    return "Web Page (*.htm; *.html)|*.htm;*.html";
}

// Red goes into the lowest byte and blue into the third, so red 255, green 128, blue 0 gives
// 0x0080FF. Alpha is dropped.
uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// The inverse of ToColorRef. It reads just the low 24 bits, so NO_WEB_COLOR has to be tested
// before the call or it would come out as an ordinary colour.
QColor ToQColor(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The file is both the proposal and the answer; it stays as it was when the user cancels. The
// "..." button and TQtSaveAsWebUi::ChooseTarget share this dialog.
bool ChooseWebFile(std::string& file) {
    TSaveDialog dialog;
    dialog.Title = "Save Document As Web Page...";
    dialog.Filter = S(WebFilter());
    dialog.DefaultExt = "htm";
    dialog.FileName = file;
    dialog.Options |= ofOverwritePrompt;
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    return true;
}

bool ChoosePictureFile(std::string& file) {
    TOpenDialog dialog;
    dialog.Title = "Open Picture";
    dialog.Filter = "Pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp|All Files|*";
    dialog.FileName = file;
    // without a picture yet the user's pictures folder is the place to look
    if (file.empty())
        dialog.SetInitialDir(S(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    // Only one FileName is taken below, so multiple selection is switched off.
    dialog.Options &= ~ofAllowMultiSelect;
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    return true;
}

} // namespace

TSaveAsWebForm::TSaveAsWebForm(TSaveAsWebSession& session)
    : TStdDlgForm(420, 380), Session(session), ChoosePageFile(ChooseWebFile),
      ChoosePicture(ChoosePictureFile) {
    setWindowTitle("Save As Web Page");
    SetHelpTopic(HelpTopicSaveAsWeb);
    DlgButtons->Buttons[bkOK]->setText("Save");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* fileRow = new QHBoxLayout;
    HTMLFileNameEdt = new TEditW(body);
    HTMLFileNameEdt->setReadOnly(true);
    ChangeFileNameBtn = new QPushButton("...", body);
    // Narrow beside the box, yet as wide as its dots in a large font.
    ChangeFileNameBtn->setFixedWidth(
        std::max(28, ChangeFileNameBtn->fontMetrics().horizontalAdvance("...") + 16));
    fileRow->addWidget(HTMLFileNameEdt);
    fileRow->addWidget(ChangeFileNameBtn);
    form->addRow(BuddyLabel("&Filename:", HTMLFileNameEdt, body), fileRow);
    TitleEdt = new TEditW(body);
    KeywordsEdt = new TEditW(body);
    AuthorEdt = new TEditW(body);
    form->addRow(BuddyLabel("&Title:", TitleEdt, body), TitleEdt);
    form->addRow(BuddyLabel("&Keywords:", KeywordsEdt, body), KeywordsEdt);
    form->addRow(BuddyLabel("&Author:", AuthorEdt, body), AuthorEdt);
    SepFldrChkBx = new QCheckBox("Store pictures in a &separate folder", body);
    layout->addWidget(SepFldrChkBx);

    BkGrndGrpBx = new QGroupBox("Background", body);
    auto* grid = new QGridLayout(BkGrndGrpBx);
    BkColorCmbBx = new TColorPalComboBox(BkGrndGrpBx);
    // The same palette colour that DrawPreview falls back to when no page colour is set, so
    // "(None)" and the preview agree.
    const uint32_t window = ToColorRef(QApplication::palette().color(QPalette::Base));
    BkColorCmbBx->AddSpecial(NO_WEB_COLOR, "(None)", window);
    BkColorCmbBx->BuildColorButtons();
    PictEdit = new TEditW(BkGrndGrpBx);
    PictEdit->setReadOnly(true);
    BrowseBtn = new QPushButton("&Browse...", BkGrndGrpBx);
    ClearPictBtn = new QPushButton("Cl&ear", BkGrndGrpBx);
    BkPreviewImage = new QLabel(BkGrndGrpBx);
    BkPreviewImage->setFixedSize(PreviewWidth, PreviewHeight);
    grid->addWidget(BuddyLabel("&Color:", BkColorCmbBx, BkGrndGrpBx), 0, 0);
    grid->addWidget(BkColorCmbBx, 0, 1, 1, 2);
    grid->addWidget(BuddyLabel("&Picture:", PictEdit, BkGrndGrpBx), 1, 0);
    grid->addWidget(PictEdit, 1, 1, 1, 2);
    grid->addWidget(BrowseBtn, 2, 1);
    grid->addWidget(ClearPictBtn, 2, 2);
    grid->addWidget(new QLabel("Preview:", BkGrndGrpBx), 0, 3);
    grid->addWidget(BkPreviewImage, 1, 3, 3, 1);
    layout->addWidget(BkGrndGrpBx);
    PagePreviewBtn = new QPushButton("Preview in Bro&wser...", body);
    layout->addWidget(PagePreviewBtn, 0, Qt::AlignLeft);

    // The fields are filled before the handlers below are connected, so the opening values are not
    // written back as if the user had entered them.
    filling_ = true;
    HTMLFileNameEdt->setText(Q(session.Target));
    TitleEdt->SetWideText(session.Title);
    KeywordsEdt->SetWideText(session.Keywords);
    AuthorEdt->SetWideText(session.Author);
    SepFldrChkBx->setChecked(Options().SaveAsWeb.SepFldr);
    filling_ = false;
    Refresh();

    connect(ChangeFileNameBtn, &QPushButton::clicked, this, [this] {
        // The choice only changes the box here; Session.Target takes it over on Save or on a
        // browser preview.
        std::string file = S(HTMLFileNameEdt->text());
        if (ChoosePageFile && ChoosePageFile(file)) HTMLFileNameEdt->setText(Q(file));
    });
    connect(SepFldrChkBx, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) Options().SaveAsWeb.SepFldr = on;
    });
    BkColorCmbBx->OnChange = [this] {
        if (filling_) return;
        Options().SaveAsWeb.BkClr = BkColorCmbBx->SelectedColor();
        Refresh();
    };
    connect(BrowseBtn, &QPushButton::clicked, this, [this] {
        // The dialog works on a copy of the path, so a cancelled choice leaves the option
        // untouched.
        std::string file = Options().SaveAsWeb.BkImg;
        if (!ChoosePicture || !ChoosePicture(file)) return;
        Options().SaveAsWeb.BkImg = file;
        Refresh();
    });
    connect(ClearPictBtn, &QPushButton::clicked, this, [this] {
        Options().SaveAsWeb.BkImg.clear();
        Refresh();
    });
    connect(PagePreviewBtn, &QPushButton::clicked, this, [this] { PreviewPage(); });
}

void TSaveAsWebForm::Refresh() {
    const TSaveAsWebOptions& web = Options().SaveAsWeb;
    // While filling_ is set the colour handler returns at once, so selecting the colour here can
    // neither store it again nor start another Refresh.
    filling_ = true;
    BkColorCmbBx->SetSelectedColor(web.BkClr);
    PictEdit->setText(web.BkImg.empty() ? QString("(None)") : Q(web.BkImg));
    ClearPictBtn->setEnabled(!web.BkImg.empty());
    filling_ = false;
    DrawPreview();
}

// Paints the page in miniature: background colour, then the tiled picture, then sample words and a
// frame. It reads the options rather than the controls, so an option must be stored before the
// call.
void TSaveAsWebForm::DrawPreview() {
    const TSaveAsWebOptions& web = Options().SaveAsWeb;
    const QPalette palette = QApplication::palette();
    const QColor windowColor = palette.color(QPalette::Base);
    const QColor background =
        web.BkClr == NO_WEB_COLOR ? windowColor : ToQColor(static_cast<uint32_t>(web.BkClr));
    QPixmap pixmap(PreviewWidth, PreviewHeight);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    QImage picture;
    // A picture that cannot be loaded counts as none: the plain background stays and the text
    // colour is chosen for it.
    const bool shown = !web.BkImg.empty() && picture.load(Q(web.BkImg)) && !picture.isNull();
    if (shown) {
        // 120 preview pixels stand for a page 816 pixels wide, a scale of about 0.147, so a
        // picture 400 pixels wide is tiled at 58.
        const double scale = static_cast<double>(PreviewWidth) / PageWidthPixels;
        // The loops below step by w and h, so neither may become 0 or they would never end. A
        // 5-pixel picture scales to 0.7, which truncates to 0 and is raised to 2.
        const int w = std::max(2, static_cast<int>(picture.width() * scale));
        const int h = std::max(2, static_cast<int>(picture.height() * scale));
        const QImage tile = picture.scaled(w, h);
        for (int y = 0; y < PreviewHeight; y += h)
            for (int x = 0; x < PreviewWidth; x += w)
                painter.drawImage(x, y, tile);
    }
    QColor text = palette.color(QPalette::Text);
    // Only a chosen plain colour calls for an adapted text colour. Over a picture, or over the
    // palette's own base colour, the palette's text colour is kept.
    if (!shown && web.BkClr != NO_WEB_COLOR)
        text = ToQColor(AdjustColorForBackground(ToColorRef(text), ToColorRef(background)));
    QFont font("Arial");
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(text);
    const int lineHeight = painter.fontMetrics().height();
    const int wordWidth = painter.fontMetrics().horizontalAdvance("Preview");
    for (int row = 0; row < 6; ++row) {
        // Odd rows are shifted 5 pixels to the right of the centred ones.
        const int x = (PreviewWidth - wordWidth) / 2 + (row % 2 ? 5 : 0);
        // drawText expects the baseline, so the ascent is added to the top of the row.
        painter.drawText(x, 5 + row * lineHeight + painter.fontMetrics().ascent(), "Preview");
    }
    // An outline drawn with a one-pixel pen extends one pixel beyond the given size; without the
    // -1 its right and bottom edges would fall outside the pixmap.
    painter.drawRect(0, 0, PreviewWidth - 1, PreviewHeight - 1);
    painter.end();
    BkPreviewImage->setPixmap(pixmap);
}

// The texts reach the session even when its own check then fails; the focus moves to the picture
// box because that is the entry to correct.
bool TSaveAsWebForm::CommitFields() {
    Session.Title = TitleEdt->GetWideText();
    Session.Keywords = KeywordsEdt->GetWideText();
    Session.Author = AuthorEdt->GetWideText();
    if (Session.CommitFields()) return true;
    PictEdit->setFocus();
    return false;
}

// Shows the page with the current entries while the form stays open. When the commit fails,
// neither the target nor the browser is touched.
void TSaveAsWebForm::PreviewPage() {
    if (!CommitFields()) return;
    Session.Target = S(HTMLFileNameEdt->text());
    Session.PreviewInBrowser();
}

void TSaveAsWebForm::DlgButtonClick(QObject* sender) {
    if (sender != DlgButtons->Buttons[bkOK]) return;
    Session.Target = S(HTMLFileNameEdt->text());
    // Clearing the modal result keeps the form open after a failed commit. Buttons other than Save
    // leave at the top without committing anything.
    if (!CommitFields()) SetModalResult(0);
}

bool TQtSaveAsWebUi::ChooseTarget(std::string& file) {
    return ChooseWebFile(file);
}

// The form edits the caller's session in place, so the return value tells only whether it was
// closed with OK.
bool TQtSaveAsWebUi::RunForm(TSaveAsWebSession& session) {
    TSaveAsWebForm form(session);
    return form.ShowModal() == mrOK;
}

void InstallSaveAsWebDialogs() {
    // Static because SetSaveAsWebUi receives its address: the object has to outlive this call.
    // Calling again passes the same object.
    static TQtSaveAsWebUi ui;
    SetSaveAsWebUi(&ui);
}

} // namespace vel
