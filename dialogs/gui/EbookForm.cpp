/*
 * Collects the book details, cover and save options for an eBook and keeps them in a TEbookSession
 * and in Options(). The main form's Validate copies its texts and cover choice into the session
 * and has the session check them; both Save and Preview pass through it. The option controls of
 * that form write to Options() as they change, so Cancel does not undo them, while the margin and
 * font exception dialogs store their values only on OK. The filling_ flag separates changes made
 * by code from the user's. InstallEbookDialogs makes these dialogs reachable through EbookUi() and
 * starts the timer that reports failed background conversions.
 */
#include "dialogs/gui/EbookForm.h"

#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/DocObject.h"
#include "engine/model/DocObjectImage.h"
#include "output/EpubKindleGen.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/PictureDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace vel {

namespace {

constexpr int32_t HelpTopicEbook = 37610;
// In pixels; the cover combo uses the same number as its icon size, so the squares are shown
// unscaled.
constexpr int32_t ThumbnailSize = 62;
// Single bits of LoadSaveFlags. SetBit changes one and leaves the rest of the word alone.
constexpr uint16_t EbookSaveMargBit = 0x400, NoteContNumBit = 0x800, EncloseNoteRefBit = 0x1000;

// Captions, Hints, the form's Edits and the session's Fields share one index, so a new or moved
// field must change in all of them. The letters after "&" differ from one another and from those
// of the form's other controls; a repeated letter would make the shortcut ambiguous.
constexpr const char* Captions[10] = {
    "Book &title:", "&Author:",   "&Subject:", "&Description:", "&Publisher:",
    "Ide&ntifier:", "&Coverage:", "&Rights:",  "Pr&ice:",       "Publication dat&e:"};
// A null entry means the field gets no tooltip.
constexpr const char* Hints[10] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "A unique identifier for the book, such as an ISBN",
    "Scope of the publication",
    "A statement about rights",
    "Example: USD 2.99",
    "Date as YYYY, YYYY-MM, or YYYY-MM-DD.\n\nExamples:\n1995\n2002-05\n2012-07-31"};

// The picture's thumbnail: its longer side 4 pixels short of the square, centred.
QIcon CoverThumbnail(TDocObject* picture) {
    // A missing or undecodable picture leaves the plain white square, so its row in the cover list
    // still exists and the row numbers stay right.
    QPixmap square(ThumbnailSize, ThumbnailSize);
    square.fill(Qt::white);
    if (picture) {
        TDocObjectImage& image = picture->Image;
        std::string bytes;
        // Metafiles go through a PNG rendering; the bytes of other kinds are handed to Qt as they
        // are, and Qt tells the format from the content.
        if (image.Kind == ikMetafile) {
            bytes = image.BuildPngCache();
        } else {
            const std::vector<uint8_t> data = image.ReadData();
            bytes.assign(data.begin(), data.end());
        }
        QImage decoded;
        if (!bytes.empty() && decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                   static_cast<int>(bytes.size()))) {
            // The limit is 62 - 4 = 58 pixels. A picture of 400 x 200 becomes 58 x 29 and is drawn
            // at (62 - 58) / 2 = 2 and (62 - 29) / 2 = 16. Smaller pictures are enlarged to the
            // same limit.
            const QImage scaled = decoded.scaled(ThumbnailSize - 4, ThumbnailSize - 4,
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The painter ends with this block, before the icon is made from the pixmap; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&square);
            painter.drawImage((ThumbnailSize - scaled.width()) / 2,
                              (ThumbnailSize - scaled.height()) / 2, scaled);
        }
    }
    return QIcon(square);
}

// A picture file's thumbnail, drawn as a document picture's is.
QIcon CoverFileThumbnail(const std::string& file) {
    QPixmap square(ThumbnailSize, ThumbnailSize);
    square.fill(Qt::white);
    QImage decoded;
    // A file that cannot be read gives the white square too, with no message here.
    if (decoded.load(QString::fromStdString(file))) {
        const QImage scaled = decoded.scaled(ThumbnailSize - 4, ThumbnailSize - 4,
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&square);
        painter.drawImage((ThumbnailSize - scaled.width()) / 2,
                          (ThumbnailSize - scaled.height()) / 2, scaled);
    }
    return QIcon(square);
}

// Text of the last cover row, which acts as a command. The form recognises it by its position, not
// by this text.
constexpr const char* LoadCoverItemText = "Load\nfrom\nfile...";
constexpr const char* CoverPictureFilter =
    "All Picture Types|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.tga;*.pcd;*.emf;*.wmf|"
    "All Files (*.*)|*.*";

// The name passed in is the dialog's suggestion and is replaced only when the user confirms.
bool ChooseEbookFile(std::string& file) {
    TSaveDialog dialog;
    dialog.Title = "Save Document As eBook...";
    dialog.Filter = "eBook (*.epub)|*.epub";
    dialog.DefaultExt = "epub";
    dialog.FileName = file;
    dialog.Options |= ofOverwritePrompt;
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    return true;
}

void SetBit(uint16_t bit, bool on) {
    uint16_t& flags = Options().LoadSave.LoadSaveFlags;
    // The operands are widened to int, hence the cast back. Clearing 0x400 in 0x1400 leaves
    // 0x1000.
    flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
}

// A margin text as the locale writes numbers: a number of 0 or more.
bool IsMarginNumber(const std::string& text) {
    const std::string number = EpubMarginNumber(text);
    return !number.empty() && number[0] != '-';
}

} // namespace

// ---- the eBook dialog ----

TEbookForm::TEbookForm(TEbookSession& session) : TStdDlgForm(440, 520), Session(session) {
    setWindowTitle("Save As eBook");
    SetHelpTopic(HelpTopicEbook);
    // Only the caption changes; the button is still bkOK, which DlgButtonClick compares the sender
    // with.
    DlgButtons->Buttons[bkOK]->setText("Save");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(new QLabel("Please specify basic information about your eBook.\nAll fields "
                                 "are optional except for the \"Book title\".",
                                 body));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (size_t i = 0; i < Edits.size(); ++i) {
        Edits[i] = new TEditW(body);
        if (Hints[i]) Edits[i]->setToolTip(Hints[i]);
        QLabel* label = BuddyLabel(Captions[i], Edits[i], body);
        // The title, the one required field, stands out in bold.
        if (i == 0) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        form->addRow(label, Edits[i]);
    }
    CoverCmbBx = new QComboBox(body);
    CoverCmbBx->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    form->addRow(BuddyLabel("Co&ver image:", CoverCmbBx, body), CoverCmbBx);

    auto* options = new QGridLayout;
    layout->addLayout(options);
    MargChkBx = new QCheckBox("Save page mar&gins", body);
    MargSetupBtn = new QPushButton("Set&up...", body);
    options->addWidget(MargChkBx, 0, 0);
    options->addWidget(MargSetupBtn, 0, 1);
    FntCmbBx = new QComboBox(body);
    FntCmbBx->addItems({"Don't save", "Save, but don't embed", "Save and embed"});
    EmbedExBtn = new QPushButton("E&xceptions...", body);
    options->addWidget(BuddyLabel("&Fonts:", FntCmbBx, body), 1, 0);
    options->addWidget(FntCmbBx, 1, 1);
    options->addWidget(EmbedExBtn, 1, 2);
    NoteContNumChkBx = new QCheckBox("Nu&mber notes continuously", body);
    EncloseNoteRefChkBx = new QCheckBox("Enclose note references in curly &brackets", body);
    layout->addWidget(NoteContNumChkBx);
    layout->addWidget(EncloseNoteRefChkBx);
    PreviewBtn = new QPushButton("Previe&w in eBook Reader...", body);
    layout->addWidget(PreviewBtn, 0, Qt::AlignLeft);

    filling_ = true;
    for (size_t i = 0; i < Edits.size(); ++i)
        Edits[i]->SetWideText(session.Fields[i]);
    // Row 0 is "(None)", then one row for each cover, then the load command, so the row is
    // Session.Chosen + 1 and -1 means no cover. With two covers the rows run from 0 to 3: Chosen =
    // 1 is row 2, and row 3 loads a file.
    CoverCmbBx->addItem(QIcon(), "(None)");
    for (const TAvailableCover& cover : session.Covers)
        CoverCmbBx->addItem(cover.FileName.empty() ? CoverThumbnail(cover.Picture)
                                                   : CoverFileThumbnail(cover.FileName),
                            QString());
    CoverCmbBx->addItem(QIcon(), LoadCoverItemText);
    CoverCmbBx->setCurrentIndex(session.Chosen + 1);
    const TLoadSaveOptions& o = Options().LoadSave;
    MargChkBx->setChecked((o.LoadSaveFlags & EbookSaveMargBit) != 0);
    MargSetupBtn->setEnabled(MargChkBx->isChecked());
    // A stored value above 2 is shown as the last choice, "Save and embed". The exceptions button
    // makes sense only for that choice and is hidden for the others.
    FntCmbBx->setCurrentIndex(std::min<int>(o.EbookFntSave, 2));
    EmbedExBtn->setVisible(FntCmbBx->currentIndex() == 2);
    NoteContNumChkBx->setChecked((o.LoadSaveFlags & NoteContNumBit) != 0);
    EncloseNoteRefChkBx->setChecked((o.LoadSaveFlags & EncloseNoteRefBit) != 0);
    filling_ = false;

    connect(MargChkBx, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        SetBit(EbookSaveMargBit, on);
        MargSetupBtn->setEnabled(on);
    });
    connect(MargSetupBtn, &QPushButton::clicked, this, [] { EditEbookMargins(); });
    // A negative index means no row is current; stored as a byte, -1 would become 255.
    connect(FntCmbBx, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        Options().LoadSave.EbookFntSave = static_cast<uint8_t>(index);
        EmbedExBtn->setVisible(index == 2);
    });
    connect(EmbedExBtn, &QPushButton::clicked, this, [] { ExecuteModalForm<TEbookEmbedForm>(); });
    connect(NoteContNumChkBx, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) SetBit(NoteContNumBit, on);
    });
    connect(EncloseNoteRefChkBx, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) SetBit(EncloseNoteRefBit, on);
    });
    connect(CoverCmbBx, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        // The load row must not stay selected, or Session.Chosen would point past the covers. The
        // old row is put back at once, with filling_ keeping this handler from running on its own
        // change.
        if (index == CoverCmbBx->count() - 1) {
            // The choice stays where it was unless a picture file is taken.
            filling_ = true;
            CoverCmbBx->setCurrentIndex(Session.Chosen + 1);
            filling_ = false;
            // The file dialog opens only after the combo has finished handling its change. With
            // the form as context, Qt drops the call if the form is gone by then.
            QTimer::singleShot(0, this, [this] { LoadCoverFromFile(); });
            return;
        }
        Session.Chosen = index - 1;
    });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { Preview(); });
}

bool TEbookForm::Validate() {
    // The controls are copied before anything is checked, so the session holds the current entries
    // even when a check fails.
    for (size_t i = 0; i < Edits.size(); ++i)
        Session.Fields[i] = Edits[i]->GetWideText();
    // The load row cannot be current here because its handler moves the selection away, so the
    // result is -1 or an index into Session.Covers.
    Session.Chosen = CoverCmbBx->currentIndex() - 1;
    // The session's code tells which entry is wrong: 1 the title, 2 the date, 3 the cover file.
    // The focus goes to that control before the message, so the user is back at the right place
    // once the message is closed.
    switch (Session.Validate()) {
    case 1:
        TitleEdt->setFocus();
        ShowInfoMessage("Please specify book title.");
        return false;
    case 2:
        DateEdt->setFocus();
        ShowInfoMessage("Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
        return false;
    case 3:
        CoverCmbBx->setFocus();
        ShowErrorMessage("Cannot open file \"" + Session.ChosenCoverFile() + "\".");
        return false;
    default:
        return true;
    }
}

void TEbookForm::LoadCoverFromFile() {
    std::string file;
    // Asked through the installed interface, not by opening a dialog directly; a refusal leaves
    // covers and selection as they were.
    if (!EbookUi().ChooseCoverFile(file)) return;
    const size_t before = Session.Covers.size();
    // Must be read before AddCoverFile, which changes the list. A file cover, if there is one, is
    // the last entry, after the document's pictures.
    const bool hadFile = before > 0 && !Session.Covers.back().FileName.empty();
    std::string message;
    if (!Session.AddCoverFile(file, message)) {
        ShowErrorMessage(message);
        return;
    }
    filling_ = true;
    // Counts on a second file taking the place of the first. With two document pictures, the first
    // file makes three covers and is inserted as row 3, pushing the load row to 4; another file
    // leaves three covers, so only the icon of row 3 changes.
    const int item = static_cast<int>(Session.Covers.size()); // after "(None)"
    if (hadFile)
        CoverCmbBx->setItemIcon(item, CoverFileThumbnail(file));
    else
        CoverCmbBx->insertItem(item, CoverFileThumbnail(file), QString());
    // The handler ignores this change because filling_ is set; Validate reads the row into
    // Session.Chosen later.
    CoverCmbBx->setCurrentIndex(item);
    filling_ = false;
}

void TEbookForm::Preview() {
    // Makes the same checks as Save and leaves the form open.
    if (Validate()) Session.Preview();
}

void TEbookForm::DlgButtonClick(QObject* sender) {
    // Other buttons need no check. For Save a failed check sets the modal result to 0, which keeps
    // the form open; the file itself is not written here.
    if (sender != DlgButtons->Buttons[bkOK]) return;
    if (!Validate()) SetModalResult(0);
}

// ---- page margins ----

TEbookPgMargForm::TEbookPgMargForm() : TStdDlgForm(260, 150) {
    setWindowTitle("Page margins");
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    TopEdt = new TEditW(body);
    LeftEdt = new TEditW(body);
    RightEdt = new TEditW(body);
    BottomEdt = new TEditW(body);
    UnitCmbBx = new QComboBox(body);
    // The position in this list is what EbookMargUnit stores, from 0 for "%" to 5 for "px".
    // Reordering the items would change the meaning of settings already saved.
    UnitCmbBx->addItems({"%", "in", "cm", "em", "pt", "px"});
    grid->addWidget(BuddyLabel("&Top:", TopEdt, body), 0, 0);
    grid->addWidget(TopEdt, 0, 1);
    grid->addWidget(BuddyLabel("&Units:", UnitCmbBx, body), 0, 2);
    grid->addWidget(UnitCmbBx, 0, 3);
    grid->addWidget(BuddyLabel("&Left:", LeftEdt, body), 1, 0);
    grid->addWidget(LeftEdt, 1, 1);
    grid->addWidget(BuddyLabel("&Right:", RightEdt, body), 1, 2);
    grid->addWidget(RightEdt, 1, 3);
    grid->addWidget(BuddyLabel("&Bottom:", BottomEdt, body), 2, 0);
    grid->addWidget(BottomEdt, 2, 1);
    const TLoadSaveOptions& o = Options().LoadSave;
    UnitCmbBx->setCurrentIndex(std::min<int>(o.EbookMargUnit, 5));
    // The options hold the numbers in the form EpubMarginNumber returns; they are turned into the
    // locale's notation for editing and back again on OK.
    TopEdt->setText(Q(UseLocaleDecimalSeparator(o.EbookMargT)));
    LeftEdt->setText(Q(UseLocaleDecimalSeparator(o.EbookMargL)));
    RightEdt->setText(Q(UseLocaleDecimalSeparator(o.EbookMargR)));
    BottomEdt->setText(Q(UseLocaleDecimalSeparator(o.EbookMargB)));
}

void TEbookPgMargForm::DlgButtonClick(QObject* sender) {
    if (sender != DlgButtons->Buttons[bkOK]) return;
    // All four margins are checked before the first is stored, so one bad entry leaves the saved
    // settings as they were and puts the focus on that box.
    for (TEditW* edit : {TopEdt, LeftEdt, RightEdt, BottomEdt}) {
        if (!IsMarginNumber(S(edit->text()))) {
            edit->setFocus();
            ShowWarningMessage("The specified number is invalid.");
            SetModalResult(0);
            return;
        }
    }
    TLoadSaveOptions& o = Options().LoadSave;
    // With no unit selected the index is -1, which a byte would hold as 255; it is taken as 0,
    // "%", instead.
    o.EbookMargUnit = static_cast<uint8_t>(std::max(0, UnitCmbBx->currentIndex()));
    o.EbookMargT = EpubMarginNumber(S(TopEdt->text()));
    o.EbookMargL = EpubMarginNumber(S(LeftEdt->text()));
    o.EbookMargR = EpubMarginNumber(S(RightEdt->text()));
    o.EbookMargB = EpubMarginNumber(S(BottomEdt->text()));
}

bool EditEbookMargins() {
    return ExecuteModalForm<TEbookPgMargForm>();
}

// ---- font exceptions ----

TEbookEmbedForm::TEbookEmbedForm() : TStdDlgForm(300, 320) {
    setWindowTitle("Font Embedding Exceptions");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    FontList = new QListWidget(body);
    layout->addWidget(BuddyLabel(
        "Check the boxes for the &fonts that should never be embedded in your eBooks:", FontList,
        body));
    layout->addWidget(FontList);
    std::set<std::string> checked;
    // The setting separates names by "||", which are turned into line breaks here. The loop splits
    // at either line break character and skips empty pieces: in A, CR, LF, B it takes A at 0,
    // finds nothing between CR and LF, and takes B at 3.
    const std::string stored = PipesToLineBreaks(Options().LoadSave.EbookFntEmbedEx);
    for (size_t start = 0; start < stored.size();) {
        size_t end = stored.find_first_of("\r\n", start);
        if (end == std::string::npos) end = stored.size();
        if (end > start) checked.insert(stored.substr(start, end - start));
        start = end + 1;
    }
    // Starts from the stored names, so an exception for a font not installed now stays listed and
    // checked, and OK does not lose it. The set drops duplicates and sorts the names; without a
    // font manager only the stored names appear.
    std::set<std::string> names(checked.begin(), checked.end());
    if (const TFontManager* fonts = FontManager())
        for (const auto& [name, family] : fonts->GetFontNames(false))
            names.insert(name);
    for (const std::string& name : names) {
        // Made with the list as parent, the item adds itself to the end and belongs to the list.
        auto* item = new QListWidgetItem(Q(name), FontList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.count(name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TEbookEmbedForm::DlgButtonClick(QObject* sender) {
    if (sender != DlgButtons->Buttons[bkOK]) return;
    // The setting is rebuilt from the checked rows and replaced as a whole, with the separator the
    // constructor expects. With nothing checked it becomes empty.
    std::string list;
    for (int i = 0; i < FontList->count(); ++i) {
        const QListWidgetItem* item = FontList->item(i);
        if (item->checkState() != Qt::Checked) continue;
        if (!list.empty()) list += "||";
        list += S(item->text());
    }
    Options().LoadSave.EbookFntEmbedEx = list;
}

// ---- the command's dialogs ----

bool TQtEbookUi::ChooseTarget(std::string& file) {
    return ChooseEbookFile(file);
}

bool TQtEbookUi::ChooseCoverFile(std::string& file) {
    // The folder of the last picture taken, else the user's pictures folder.
    static std::string lastFolder;
    TOpenPictureDialog dialog(QApplication::activeWindow());
    dialog.Title = "Open Picture";
    dialog.Filter = CoverPictureFilter;
    std::string folder = lastFolder;
    if (folder.empty())
        if (const char* home = std::getenv("HOME"); home && *home) {
            // The error code overload does not throw: when the folder is missing or cannot be
            // examined, the test is false and the dialog opens without a folder set here.
            std::error_code error;
            const std::string pictures = std::string(home) + "/Pictures";
            if (std::filesystem::is_directory(pictures, error)) folder = pictures;
        }
    if (!folder.empty()) dialog.SetInitialDir(folder);
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    // Remembered for this run of the program only, and only after a picture was taken; a cancelled
    // dialog keeps the earlier folder.
    lastFolder = std::filesystem::path(file).parent_path().string();
    return !file.empty();
}

bool TQtEbookUi::RunForm(TEbookSession& session) {
    TEbookForm form(session);
    // On false the session can still hold texts and a cover choice copied by Validate, for
    // instance when the user previewed the book and then cancelled.
    return form.ShowModal() == mrOK;
}

void InstallEbookDialogs() {
    // Static, because SetEbookUi is given its address and uses of EbookUi() come long after this
    // function has returned.
    static TQtEbookUi ui;
    SetEbookUi(&ui);
    // MOBI conversions end on their worker: what went wrong is told here, on this thread
    static QTimer* poll = nullptr;
    // Calling this again sets the same interface and adds no second timer, which would only poll
    // the results twice as often.
    if (poll) return;
    // The timer belongs to qApp, so the application object must exist before this is called.
    poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [] {
        // Results are taken in a batch, and those that converted pass without a message; any other
        // status shows its own text.
        for (const TKindleGenResult& result : TakeKindleGenResults())
            if (result.Status != TKindleGenResult::Converted) ShowErrorMessage(result.Message);
    });
    // Polls every 500 ms, so a failure is reported about half a second after it is ready at the
    // latest, provided the event loop is running.
    poll->start(500);
}

} // namespace vel
