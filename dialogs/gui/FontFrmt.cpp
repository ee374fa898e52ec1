/*
 * Edits a character format record in a two-page dialog with a live preview. The form works on its
 * own copy, Format: a changed control is reported to Manager, whose callbacks read the controls
 * into the record and write the record back to them, repainting the preview. A word of the record
 * may be kUndefinedWord, shown as an empty box or a partly checked one. The font is held twice, as
 * an index in Format and as text in FontName, and a typed name gets its index only in Validate,
 * which OK, Default and Copy run first. EditFontFormat returns the edited record only when the
 * dialog ends with OK.
 */
#include "dialogs/gui/FontFrmt.h"

#include "core/Settings.h"
#include "core/SettingsCatalogue.h"
#include "core/Units.h"
#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/ops/Operation.h"
#include "platform/gdi/Canvas.h"
#include "ui/DrawingHelpers.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/ColorPal.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
// In pixels, shared by the preview label and the picture painted for it, so the two match.
constexpr int32_t kPreviewWidth = 380, kPreviewHeight = 66;
// The preview is rebuilt on every change: a long selection is cut.
constexpr size_t kMaxSampleLength = 100;
// The order matters here and in kLocationTypes: index 0 stands for a zero word, 1 for a positive
// and 2 for a negative one. ReadSpacing and ShowSpacing convert by index, so the captions can be
// reworded but not reordered.
const char* const kIntervalTypes[] = {"Normal", "Expanded", "Compressed"};
const char* const kLocationTypes[] = {"Normal", "Upper", "Lower"};

// Reads back what ShowCheck shows for an on/off word. For a word with other values, such as
// cfVertPos, the caller has to translate the 1.
int32_t CheckWord(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return kUndefinedWord;
    default:
        return 0;
    }
}

// A defined word other than checkedValue shows as unchecked, which lets two boxes share a word:
// with cfVertPos at 2, Subscript (checkedValue 2) is checked and Superscript (1) is clear. The
// third state is switched on here but not off again, so a box that once showed an undefined word
// can be clicked back to it.
void ShowCheck(QCheckBox* box, int32_t word, int32_t checkedValue = 1) {
    if (word == kUndefinedWord) box->setTristate(true);
    box->setCheckState(word == kUndefinedWord ? Qt::PartiallyChecked
                       : word == checkedValue ? Qt::Checked
                                              : Qt::Unchecked);
}

// The limits and the value are whole numbers in units of the last decimal: with two digits, 150 is
// 1.50. The increment follows from that, so one step is a whole unit whatever the digits: 1, 10 or
// 100.
TUpDownEdit* ValueBox(QWidget* parent, int32_t digits, int32_t min, int32_t max, const char* tail) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(digits);
    edit->Min = min;
    edit->Max = max;
    edit->Increment = digits == 0 ? 1 : (digits == 1 ? 10 : 100);
    edit->SetTailString(tail);
    edit->SetEmpty(true);
    return edit;
}


// Empty for an undefined word, an index without a registered font, or when there is no font
// manager; the font box is then empty too.
std::string RegisteredFontName(int32_t font) {
    if (font == kUndefinedWord || !FontManager()) return {};
    const TRegFont* reg = FontManager()->GetRegFont(font);
    return reg ? reg->GetName() : std::string();
}

// Sizes are in half-points. The user's list replaces the built-in one entirely and does not add to
// it.
std::vector<int32_t> FontSizeList() {
    const std::vector<int32_t>& sizes = Options().General.FontSizes;
    if (!sizes.empty()) return sizes;
    const auto builtIn = BuiltInFontSizes();
    return {builtIn.begin(), builtIn.end()};
}

// 24 gives "12" and 21 gives "10.5": an odd count leaves half a point over.
QString HalfPointsText(int32_t halfPoints) {
    return halfPoints % 2 ? QString("%1.5").arg(halfPoints / 2) : QString::number(halfPoints / 2);
}

// Red is in the low byte, so 0x0000FF is pure red. The undefined and automatic markers are tested
// first, as their bits are no colour to be taken apart.
QColor RecordColor(int32_t color, QColor automatic) {
    if (color == kUndefinedWord || color == AUTOMATIC_COLOR) return automatic;
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The sample the preview frames: the caller's, the selection's first paragraph, the font
// name, or "Preview".
std::u16string PreviewSample(const std::string& fontName) {
    std::u16string sample = FontPreviewSample();
    TDoc* doc = DialogServices().CommandDocument();
    if (sample.empty() && doc && doc->HasSelection() && doc->Selection &&
        doc->Selection->GetCount() > 0) {
        TDocRange range = doc->Selection->GetItem(0);
        // A selection over several paragraphs is cut to its first one; the huge offset stands for
        // the end of that paragraph, whatever its length.
        if (range.End.Par != range.Start.Par) {
            range.End.Par = range.Start.Par;
            range.End.Offset = INT32_MAX;
        }
        sample = doc->GetRangeTextW(range, 0);
        // Only the text before the first line break is kept. Without a break the search ends at
        // the end of the string and nothing is erased.
        const auto cut = std::find_if(sample.begin(), sample.end(),
                                      [](char16_t c) { return c == u'\r' || c == u'\n'; });
        sample.erase(cut, sample.end());
    }
    // Trimming comes before the fallbacks, so a sample of spaces alone counts as empty and gives
    // way to the font name. In "  ab " the first letter is at 2 and the last at 3, so two
    // characters are kept.
    const size_t first = sample.find_first_not_of(u' ');
    sample = first == std::u16string::npos
                 ? std::u16string()
                 : sample.substr(first, sample.find_last_not_of(u' ') - first + 1);
    if (sample.empty()) sample = QString::fromStdString(fontName).toStdU16String();
    if (sample.empty()) sample = u"Preview";
    if (sample.size() > kMaxSampleLength) sample.resize(kMaxSampleLength);
    return sample;
}

} // namespace

// Draws one underline kind in black on white for the style list; kind 0 leaves the picture blank.
QPixmap UnderlinePixmap(int32_t kind, int width, int height) {
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    canvas->FillRect({0, 0, width, height}, gdi::MakeRgb(255, 255, 255));
    canvas->SetBrush({false, gdi::MakeRgb(0, 0, 0)});
    if (kind != 0) DrawUnderlineSample(*canvas, {2, 0, width - 2, height}, kind, true);
    canvas->BeginDirectAccess();
    // This QImage only wraps the canvas's pixels and does not own them. The deep copy is taken
    // before direct access ends and the canvas is freed, so the pixmap does not depend on either.
    // The stride is counted in 32-bit words, hence the factor of 4.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    canvas->EndDirectAccess();
    return pixmap;
}

// A sample that takes precedence over the selection in the preview. It is one value for the whole
// program and nothing here clears it, so it holds for later dialogs until it is set again.
std::u16string& FontPreviewSample() {
    static std::u16string sample;
    return sample;
}

// Goes from clear to checked, then to undefined if the box allows it, then back to clear. Qt's own
// order passes through the partial state first, so a first click on a clear box would make the
// effect undefined instead of turning it on.
void TTriStateCheckBox::nextCheckState() {
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
        break;
    default:
        setCheckState(Qt::Unchecked);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Building

TFontFormatForm::TFontFormatForm(const TCharFormat& format, uint8_t mode, int32_t helpTopic)
    : TStdDlgForm(436, 444), Format(format), Mode(mode) {
    setWindowTitle("Font Format");
    SetHelpTopic(helpTopic);
    // Taken from the record before anything is shown, since ShowFont fills the font box and the
    // list from FontName and not from the index.
    FontName = RegisteredFontName(Format[cfFont]);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    Pages = new QTabWidget(body);
    auto* fontPage = new QWidget;
    auto* spacingPage = new QWidget;
    BuildFontPage(fontPage);
    BuildSpacingPage(spacingPage);
    Pages->addTab(fontPage, "Font");
    Pages->addTab(spacingPage, "Spacing");
    layout->addWidget(Pages, 1);
    BuildPreviewAndButtons(body);
    SetUpColorBoxes();
    // Needs the controls of both pages and the buttons, because it connects them and searches the
    // form for its check boxes.
    Wire();
    Manager.OnSetDataToControls = [this](const void*) { SetDataToControls(); };
    Manager.OnGetDataFromControls = [this](const void* sender) { GetDataFromControls(sender); };
    Manager.OnSetUndefined = [this](int32_t tag) { SetUndefined(tag); };
    // The first write-back comes last: it goes through the callbacks just set and touches controls
    // of both pages, the Paste button and the preview label.
    Manager.SetDataToControls(nullptr);
}

// The lists are filled before Wire connects them, so filling them reports no change.
void TFontFormatForm::BuildFontPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    FontEdt = new QLineEdit(page);
    FontLstBx = new QListWidget(page);
    if (FontManager())
        for (const auto& [name, family] : FontManager()->GetFontNames(false))
            FontLstBx->addItem(Q(name));
    // The box counts tenths of a point, so its limits are 1.0 and 1000.0, while the record counts
    // half-points. ReadSize and ShowFont convert with the factors 0.2 and 5.
    FontSizeEdt = new TValidationEdit(page);
    FontSizeEdt->SetNrOfDigitsAfterSeparator(1);
    FontSizeEdt->Min = 10;
    FontSizeEdt->Max = 10000;
    FontSizeEdt->SetEmpty(true);
    FontSizeLstBx = new QListWidget(page);
    for (int32_t size : FontSizeList()) {
        auto* item = new QListWidgetItem(HalfPointsText(size), FontSizeLstBx);
        // The half-point count travels with the item, so neither reading nor matching a row has to
        // parse its text.
        item->setData(Qt::UserRole, size);
    }
    grid->addWidget(BuddyLabel("&Font:", FontEdt, page), 0, 0);
    grid->addWidget(FontEdt, 1, 0);
    grid->addWidget(FontLstBx, 2, 0);
    grid->addWidget(BuddyLabel("Si&ze:", FontSizeEdt, page), 0, 1);
    grid->addWidget(FontSizeEdt, 1, 1);
    grid->addWidget(FontSizeLstBx, 2, 1);
    auto* effects = new QVBoxLayout;
    effects->addWidget(new QLabel("Effects:", page));
    // Creates a box and stores it in the member passed by reference. The third state is offered in
    // the undefined mode, and also when the word is undefined at the start, so that a mixed
    // selection can be set back to mixed after a click.
    auto check = [&](TTriStateCheckBox*& box, const char* caption, int32_t word) {
        box = new TTriStateCheckBox(caption, page);
        box->setProperty("Tag", word);
        box->setTristate(Undefinable() || Format[word] == kUndefinedWord);
        effects->addWidget(box);
    };
    check(BChkBx, "&Bold", cfBold);
    check(IChkBx, "&Italic", cfItalic);
    check(StrikeChkBx, "St&rikeout", cfStrike);
    check(DblStrikeChkBx, "Db&l. strikeout", cfDoubleStrike);
    // Superscript and Subscript share one word, 1 for the first and 2 for the second, so they
    // cannot both be on.
    check(SupChkBx, "Su&perscript", cfVertPos);
    check(SubChkBx, "Subscrip&t", cfVertPos);
    check(SmallCapsChkBx, "&Small caps", cfSmallCaps);
    check(AllCapsChkBx, "&All caps", cfAllCaps);
    check(ShadChkBx, "Shado&w", cfShadow);
    check(OutlChkBx, "&Outline", cfOutline);
    check(EmbossChkBx, "&Emboss", cfEmboss);
    check(EngraveChkBx, "En&grave", cfEngrave);
    effects->addStretch();
    grid->addLayout(effects, 0, 2, 3, 1);
    ColorCmbBx = new TColorPalComboBox(page);
    HiliteCmbBx = new TColorPalComboBox(page);
    UStyleCmbBx = new QComboBox(page);
    UColorCmbBx = new TColorPalComboBox(page);
    UStyleCmbBx->setIconSize(QSize(80, 12));
    // The entries are pictures without text. The kind is kept as item data, because the position
    // in the list need not equal the kind.
    for (int32_t kind : kUnderlineKinds)
        UStyleCmbBx->addItem(QIcon(UnderlinePixmap(kind, 80, 12)), QString(), kind);
    auto* pickers = new QGridLayout;
    pickers->addWidget(BuddyLabel("Fo&nt color:", ColorCmbBx, page), 0, 0);
    pickers->addWidget(ColorCmbBx, 1, 0);
    pickers->addWidget(BuddyLabel("&Highlight:", HiliteCmbBx, page), 0, 1);
    pickers->addWidget(HiliteCmbBx, 1, 1);
    pickers->addWidget(BuddyLabel("&Underline style:", UStyleCmbBx, page), 0, 2);
    pickers->addWidget(UStyleCmbBx, 1, 2);
    pickers->addWidget(BuddyLabel("Underline &color:", UColorCmbBx, page), 0, 3);
    pickers->addWidget(UColorCmbBx, 1, 3);
    grid->addLayout(pickers, 3, 0, 1, 3);
}

void TFontFormatForm::BuildSpacingPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    CharScaleUpDnEdt = ValueBox(page, 0, 1, 600, "%");
    IntervalTypeCmbBx = new QComboBox(page);
    for (const char* type : kIntervalTypes)
        IntervalTypeCmbBx->addItem(type);
    // The record holds spacing in twips, 20 to the point, and the box hundredths of a point: 20000
    // twips become 100000, or 1000.00 pt either way.
    const int32_t spacingLimit = TwipsToCentiPoints(20000);
    IntervalValUpDnEdt = ValueBox(page, 2, -spacingLimit, spacingLimit, " pt");
    LocatTypeCmbBx = new QComboBox(page);
    for (const char* type : kLocationTypes)
        LocatTypeCmbBx->addItem(type);
    // Unlike the spacing, the position word is shown and stored as it is, without conversion.
    LocatValUpDnEdt = ValueBox(page, 0, -1000, 1000, " pt");
    KernChkBx = new TTriStateCheckBox("&Kerning:", page);
    KernChkBx->setTristate(Undefinable() || Format[cfKerning] == kUndefinedWord);
    KernEdt = new TValidationEdit(page);
    KernEdt->SetNrOfDigitsAfterSeparator(1);
    KernEdt->Min = 10;
    KernEdt->Max = 10000;
    // The first write-back shows the real kerning state.
    KernEdt->SetValue(Format[cfSize] == kUndefinedWord ? 100 : Format[cfSize] * 5);
    grid->addWidget(BuddyLabel("S&cale:", CharScaleUpDnEdt, page), 0, 0);
    grid->addWidget(CharScaleUpDnEdt, 0, 1);
    grid->addWidget(BuddyLabel("&Spacing:", IntervalTypeCmbBx, page), 1, 0);
    grid->addWidget(IntervalTypeCmbBx, 1, 1);
    grid->addWidget(BuddyLabel("&by", IntervalValUpDnEdt, page), 1, 2);
    grid->addWidget(IntervalValUpDnEdt, 1, 3);
    grid->addWidget(BuddyLabel("&Location:", LocatTypeCmbBx, page), 2, 0);
    grid->addWidget(LocatTypeCmbBx, 2, 1);
    grid->addWidget(BuddyLabel("b&y", LocatValUpDnEdt, page), 2, 2);
    grid->addWidget(LocatValUpDnEdt, 2, 3);
    grid->addWidget(KernChkBx, 3, 0);
    grid->addWidget(KernEdt, 3, 1);
    grid->addWidget(BuddyLabel("&points and greater", KernEdt, page), 3, 2, 1, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnMinimumWidth(4, 24);
}

void TFontFormatForm::BuildPreviewAndButtons(QWidget* body) {
    // The cast relies on the constructor having given the body a QVBoxLayout before this call.
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    auto* caption = new QHBoxLayout;
    caption->addWidget(new QLabel("Preview", body));
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    caption->addWidget(line, 1);
    layout->addLayout(caption);
    PreviewImg = new QLabel(body);
    PreviewImg->setFixedSize(kPreviewWidth, kPreviewHeight);
    layout->addWidget(PreviewImg, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    DefaultBtn = new QPushButton("&Default...", body);
    CopyBtn = new QPushButton("Copy", body);
    PasteBtn = new QPushButton("Paste", body);
    buttons->addWidget(DefaultBtn);
    buttons->addWidget(CopyBtn);
    buttons->addWidget(PasteBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void TFontFormatForm::SetUpColorBoxes() {
    ColorCmbBx->AddSpecial(AUTOMATIC_COLOR, "Auto", 0x000000);
    HiliteCmbBx->AddSpecial(AUTOMATIC_COLOR, "(None)", 0xFFFFFF);
    // This entry stands for no single colour, so PaintPreview draws no highlight for it.
    if (Mode & kFormatModeAnyHighlight) HiliteCmbBx->AddSpecial(kAnyHighlight, "(Any)", 0xFFFFFF);
    UColorCmbBx->AddSpecial(AUTOMATIC_COLOR, "Auto", 0x000000);
    for (TColorPalComboBox* box : {ColorCmbBx, HiliteCmbBx, UColorCmbBx})
        box->BuildColorButtons();
    // Disabling only keeps the user out: the box is still written from the record and read back
    // into it.
    HiliteCmbBx->setEnabled((Mode & kFormatModeNoHighlight) == 0);
}

void TFontFormatForm::Wire() {
    // The null places only keep the indices in step with edits, which takes the size and kerning
    // boxes for them.
    TUpDownEdit* ordered[] = {nullptr, CharScaleUpDnEdt, IntervalValUpDnEdt, nullptr,
                              LocatValUpDnEdt};
    TValidationEdit* edits[] = {FontSizeEdt, ordered[1], ordered[2], KernEdt, ordered[4]};
    // The loop is bounded by managed_, so the length of that array and of edits must agree.
    // managed_ owns the wrappers; Manager is given plain pointers to them.
    for (size_t i = 0; i < managed_.size(); ++i) {
        managed_[i] = std::make_unique<TManagedValidationEdit>(edits[i]);
        Manager.AddEdit(managed_[i].get());
        ManageChanges(Manager, edits[i]);
    }
    // textEdited reports typing only, so the setText in ShowFont does not come back as a change.
    // The signals of the lists and check boxes used below also fire when code changes them.
    connect(FontEdt, &QLineEdit::textEdited, this, [this] { Manager.ControlChanged(FontEdt); });
    connect(FontLstBx, &QListWidget::currentRowChanged, this,
            [this] { Manager.ControlChanged(FontLstBx); });
    connect(FontSizeLstBx, &QListWidget::currentRowChanged, this,
            [this] { Manager.ControlChanged(FontSizeLstBx); });
    // A double click in either list acts as OK.
    for (QListWidget* list : {FontLstBx, FontSizeLstBx})
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list] { DlgButtonClick(list); });
    // The search goes down through both tab pages, so the kerning box is included. A check box
    // created after this point would not be reported.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::stateChanged, this, [this, box] { Manager.ControlChanged(box); });
    for (TColorPalComboBox* box : {ColorCmbBx, HiliteCmbBx, UColorCmbBx})
        box->OnChange = [this, box] { Manager.ControlChanged(box); };
    for (QComboBox* box : {UStyleCmbBx, IntervalTypeCmbBx, LocatTypeCmbBx})
        ManageChanges(Manager, box);
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(PasteBtn, &QPushButton::clicked, this, [this] { PasteClick(); });
    // In the undefined mode the controls below also get a menu for making their word undefined.
    // Controls that edit the same word, such as the font box and the font list, carry the same
    // tag. Check boxes are left out, as they have a third state for it.
    if (!Undefinable()) return;
    const std::pair<QWidget*, int32_t> tagged[] = {{FontEdt, cfFont},
                                                   {FontLstBx, cfFont},
                                                   {FontSizeEdt, cfSize},
                                                   {FontSizeLstBx, cfSize},
                                                   {ColorCmbBx, cfColor},
                                                   {HiliteCmbBx, cfHighlight},
                                                   {UColorCmbBx, cfUnderlineColor},
                                                   {UStyleCmbBx, cfUnderline},
                                                   {CharScaleUpDnEdt, cfScale},
                                                   {IntervalTypeCmbBx, cfSpacing},
                                                   {IntervalValUpDnEdt, cfSpacing},
                                                   {LocatTypeCmbBx, cfPosition},
                                                   {LocatValUpDnEdt, cfPosition},
                                                   {KernEdt, cfKerning}};
    for (const auto& [control, tag] : tagged)
        AddUndefinedStateMenu(Manager, control, tag);
}

// Finds the wrapper of an edit by its address; nullptr when the control has none.
TManagedValidationEdit* TFontFormatForm::Managed(const void* control) const {
    for (const auto& managed : managed_)
        if (managed->Control() == control) return managed.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Reading the controls

void TFontFormatForm::GetDataFromControls(const void* sender) {
    Manager.CollectInvalidEdits();
    ReadFont(sender);
    ReadSize(sender);
    // The colours are read before the effects, because ReadEffects may replace the font colour.
    // Checking Emboss with Auto chosen stores AUTOMATIC_COLOR here and white there; in the reverse
    // order the picker's old colour would win.
    Format[cfColor] = ColorCmbBx->SelectedColor();
    Format[cfHighlight] = HiliteCmbBx->SelectedColor();
    Format[cfUnderlineColor] = UColorCmbBx->SelectedColor();
    // No row is current when the word is undefined or its kind is not in the list. Outside the
    // undefined mode the word is then left alone, so a mixed underline survives changes to other
    // controls.
    if (UStyleCmbBx->currentIndex() >= 0)
        Format[cfUnderline] = UStyleCmbBx->currentData().toInt();
    else if (Undefinable())
        Format[cfUnderline] = kUndefinedWord;
    ReadEffects(sender);
    ReadSpacing(sender);
}

void TFontFormatForm::ReadFont(const void* sender) {
    // Typing only scrolls the list to the first name that begins with the text, ignoring case. It
    // selects nothing, so the half-typed name is not replaced by a full one.
    if (sender == FontEdt) {
        const QString typed = FontEdt->text();
        for (int i = 0; i < FontLstBx->count() && !typed.isEmpty(); ++i)
            if (FontLstBx->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
                FontLstBx->scrollToItem(FontLstBx->item(i), QAbstractItemView::PositionAtTop);
                break;
            }
    }
    if (sender == FontLstBx && FontLstBx->currentItem()) {
        FontName = S(FontLstBx->currentItem()->text());
        TFontManager* fonts = FontManager();
        if (!fonts) return;
        int32_t index = -1;
        // With a known font the new name is looked up in that font's character set, so changing
        // the font keeps the set. With an undefined font there is no set to keep, and an entry of
        // that name is enough.
        if (Format[cfFont] != kUndefinedWord)
            index = fonts->FindOrAddFont(FontName, fonts->GetFontCharset(Format[cfFont]), false);
        else
            index = fonts->IndexOfFont(FontName);
        // An unregistered name is registered, so the word never names an unknown font.
        if (index < 0) index = fonts->FindOrAddFont(FontName, 0, false);
        Format[cfFont] = index;
        return;
    }
    // For the other senders the name follows the box, but the index in Format still belongs to the
    // former font until Validate settles it.
    FontName = S(FontEdt->text());
    if (Undefinable() && FontName.empty()) Format[cfFont] = kUndefinedWord;
}

void TFontFormatForm::ReadSize(const void* sender) {
    // A picked row gives half-points directly. Its edit is released so that ShowEdit can put the
    // picked size into the box in place of the text there.
    if (sender == FontSizeLstBx && FontSizeLstBx->currentItem()) {
        Format[cfSize] = FontSizeLstBx->currentItem()->data(Qt::UserRole).toInt();
        Manager.ReleaseEdit(FontSizeEdt);
    } else if (Manager.HasValue(Managed(FontSizeEdt))) {
        // Tenths of a point become half-points, rounded to the nearest: 105 gives 21, and 107
        // gives 21.4 and so 21, which is 10.5 pt. Text that is neither valid nor empty leaves the
        // word as it was.
        Format[cfSize] = static_cast<int32_t>(std::lround(FontSizeEdt->Value() * 0.2));
    } else if (Undefinable() && FontSizeEdt->text().isEmpty()) {
        Format[cfSize] = kUndefinedWord;
    }
}

void TFontFormatForm::ReadEffects(const void* sender) {
    Format[cfBold] = CheckWord(BChkBx);
    Format[cfItalic] = CheckWord(IChkBx);
    Format[cfStrike] = CheckWord(StrikeChkBx);
    Format[cfDoubleStrike] = CheckWord(DblStrikeChkBx);
    // The two strikeouts exclude each other. The one just checked wins; when some other control
    // was the sender, the double one is kept.
    if (Format[cfStrike] == 1 && Format[cfDoubleStrike] == 1)
        Format[sender == StrikeChkBx ? cfDoubleStrike : cfStrike] = 0;
    // Only the box that changed is read, since both write the same word and reading both would let
    // the second overwrite the first. Clearing or undefining either box sets the shared word to 0
    // or undefined.
    if (sender == SupChkBx || sender == SubChkBx) {
        const auto* box = static_cast<const QCheckBox*>(sender);
        const int32_t state = CheckWord(box);
        Format[cfVertPos] = state == 1 ? (sender == SupChkBx ? 1 : 2) : state;
    }
    if (sender == SmallCapsChkBx || sender == AllCapsChkBx) {
        const bool small = sender == SmallCapsChkBx;
        const int32_t own = small ? cfSmallCaps : cfAllCaps,
                      other = small ? cfAllCaps : cfSmallCaps;
        Format[own] = CheckWord(static_cast<const QCheckBox*>(sender));
        // Checking one kind of capitals clears the other. In the undefined mode the other one also
        // follows when the box is cleared or made undefined; otherwise it keeps its word.
        if (Format[own] == 1)
            Format[other] = 0;
        else if (Undefinable())
            Format[other] = Format[own];
    }
    if (sender == ShadChkBx || sender == OutlChkBx) {
        const int32_t word = sender == ShadChkBx ? cfShadow : cfOutline;
        Format[word] = CheckWord(static_cast<const QCheckBox*>(sender));
        // Shadow and outline may be on together, but neither goes with relief. White is what
        // relief sets below, so it returns to automatic here; a white picked by hand is treated
        // the same way.
        if (Format[word] != kUndefinedWord) Format[cfEmboss] = Format[cfEngrave] = 0;
        if (Format[word] == 1 && Format[cfColor] == kWhite) Format[cfColor] = AUTOMATIC_COLOR;
    }
    if (sender == EmbossChkBx || sender == EngraveChkBx) {
        const int32_t word = sender == EmbossChkBx ? cfEmboss : cfEngrave;
        Format[word] = CheckWord(static_cast<const QCheckBox*>(sender));
        // Switching a relief effect off clears shadow, outline and the other relief effect just as
        // switching it on does; only the undefined state leaves them alone.
        if (Format[word] != kUndefinedWord) {
            Format[cfShadow] = Format[cfOutline] = 0;
            Format[word == cfEmboss ? cfEngrave : cfEmboss] = 0;
        }
        // Relief shows in white on the page's colour.
        if (Format[word] == 1 && Format[cfColor] == AUTOMATIC_COLOR)
            Format[cfColor] = kWhite;
        else if (Format[word] != 1 && Format[cfColor] == kWhite)
            Format[cfColor] = AUTOMATIC_COLOR;
    }
}

// A box's value into its word; an empty box in the undefined mode makes it undefined.
void TFontFormatForm::ReadEdit(TValidationEdit* edit, int32_t word, int32_t value) {
    // Invalid text matches neither case, so the word keeps its last good value while the user is
    // still typing. The caller has already computed the value, but it counts only if the edit has
    // one.
    if (Manager.HasValue(Managed(edit)))
        Format[word] = value;
    else if (Undefinable() && edit->text().isEmpty())
        Format[word] = kUndefinedWord;
}

void TFontFormatForm::ReadSpacing(const void* sender) {
    ReadEdit(CharScaleUpDnEdt, cfScale, CharScaleUpDnEdt->Value());
    // Choosing a type sets the sign and keeps the amount: -40 with Expanded becomes 40. A zero or
    // undefined word has no amount and takes the unit, so Normal to Compressed gives -20 twips,
    // one point. Index 0 always gives 0.
    auto typed = [this](QComboBox* box, int32_t word, int32_t unit) {
        const int32_t magnitude =
            Format[word] == kUndefinedWord || Format[word] == 0 ? unit : std::abs(Format[word]);
        const int index = box->currentIndex();
        Format[word] = index == 0 ? 0 : (index == 1 ? magnitude : -magnitude);
    };
    if (sender == IntervalTypeCmbBx && IntervalTypeCmbBx->currentIndex() >= 0) {
        typed(IntervalTypeCmbBx, cfSpacing, 20);
        Manager.ReleaseEdit(IntervalValUpDnEdt);
    } else if (sender == IntervalValUpDnEdt) {
        // The typed sign is kept: -1.50 is -150 in the box and -30 twips in the record, and the
        // write-back then selects Compressed.
        ReadEdit(IntervalValUpDnEdt, cfSpacing, CentiPointsToTwips(IntervalValUpDnEdt->Value()));
    }
    if (sender == LocatTypeCmbBx && LocatTypeCmbBx->currentIndex() >= 0) {
        typed(LocatTypeCmbBx, cfPosition, 3);
        Manager.ReleaseEdit(LocatValUpDnEdt);
    } else if (sender == LocatValUpDnEdt) {
        ReadEdit(LocatValUpDnEdt, cfPosition, LocatValUpDnEdt->Value());
    }
    if (sender == KernChkBx) {
        // The kerning word is a threshold in half-points, with 0 for off. Checking the box takes
        // the font size as the threshold, or 20 (10 pt) when the size is undefined; the clear and
        // undefined states go into the word as they are.
        const int32_t state = CheckWord(KernChkBx);
        const int32_t size = Format[cfSize] == kUndefinedWord ? 20 : Format[cfSize];
        Format[cfKerning] = state == 1 ? size : state;
        Manager.ReleaseEdit(KernEdt);
    } else if (sender == KernEdt) {
        // Typing a threshold turns kerning on.
        ReadEdit(KernEdt, cfKerning, static_cast<int32_t>(std::lround(KernEdt->Value() * 0.2)));
    }
}

// ---------------------------------------------------------------------------------------
// Writing the controls

void TFontFormatForm::SetDataToControls() {
    ShowFont();
    ShowEffects();
    ShowSpacing();
    // Set on each write-back because the copied state lies outside the form; CopyClick relies on
    // this to enable the button.
    PasteBtn->setEnabled(FormatBrushState().Copied.Font);
    PaintPreview();
}

void TFontFormatForm::ShowEdit(TValidationEdit* edit, int32_t word, bool empty, int32_t value) {
    // A box the manager does not allow to be refreshed keeps its text. The exception is a word
    // that is undefined in the undefined mode, which has to show as empty even then.
    if (!Manager.MayRefresh(edit) && !(Undefinable() && Format[word] == kUndefinedWord)) return;
    if (empty) {
        edit->SetEmpty(true);
        return;
    }
    // A value from the record may lie outside the limits meant for typing and must still be shown
    // as it is, so the check is off during the call and then put back as it was.
    const bool check = edit->RangeCheck;
    edit->RangeCheck = false;
    edit->SetValue(value);
    edit->RangeCheck = check;
}

void TFontFormatForm::ShowFont() {
    // While the user types in the font box, neither its text nor the list's selection is touched.
    // Selecting a row would send a list change, which can replace the typed name through ReadFont.
    if (Manager.ChangingControl != FontEdt) FontEdt->setText(Q(FontName));
    const QListWidgetItem* current = FontLstBx->currentItem();
    if (!(current && current->text() == Q(FontName)) && Manager.ChangingControl != FontEdt) {
        // The match ignores case, so "arial" finds "Arial". A name that is not in the list leaves
        // it without a current row.
        const auto found = FontLstBx->findItems(Q(FontName), Qt::MatchFixedString);
        FontLstBx->setCurrentItem(found.isEmpty() ? nullptr : found.front());
        if (found.isEmpty()) FontLstBx->setCurrentRow(-1);
    }
    const int32_t size = Format[cfSize];
    ShowEdit(FontSizeEdt, cfSize, size == kUndefinedWord, size * 5);
    // A size missing from the list, or an undefined one, ends as row -1 and clears the selection.
    // If a size is listed twice, the last row is taken.
    int row = -1;
    for (int i = 0; i < FontSizeLstBx->count(); ++i)
        if (FontSizeLstBx->item(i)->data(Qt::UserRole).toInt() == size) row = i;
    FontSizeLstBx->setCurrentRow(row);
}

void TFontFormatForm::ShowEffects() {
    const std::pair<QCheckBox*, int32_t> boxes[] = {{BChkBx, cfBold},
                                                    {IChkBx, cfItalic},
                                                    {StrikeChkBx, cfStrike},
                                                    {DblStrikeChkBx, cfDoubleStrike},
                                                    {SmallCapsChkBx, cfSmallCaps},
                                                    {AllCapsChkBx, cfAllCaps},
                                                    {ShadChkBx, cfShadow},
                                                    {OutlChkBx, cfOutline},
                                                    {EmbossChkBx, cfEmboss},
                                                    {EngraveChkBx, cfEngrave}};
    for (const auto& [box, word] : boxes)
        ShowCheck(box, Format[word]);
    ShowCheck(SupChkBx, Format[cfVertPos], 1);
    ShowCheck(SubChkBx, Format[cfVertPos], 2);
    auto showColor = [](TColorPalComboBox* box, int32_t color) {
        if (box->SelectedColor() != color) box->SetSelectedColor(color);
    };
    showColor(ColorCmbBx, Format[cfColor]);
    showColor(HiliteCmbBx, Format[cfHighlight]);
    showColor(UColorCmbBx, Format[cfUnderlineColor]);
    // An undefined word or an unlisted kind gives index -1 and an empty box.
    UStyleCmbBx->setCurrentIndex(UStyleCmbBx->findData(Format[cfUnderline]));
    // A colour is of use only with an underline. In the undefined mode it stays open, as the
    // colour can be set there while the style is 0.
    UColorCmbBx->setEnabled(Format[cfUnderline] != 0 || Undefinable());
}

void TFontFormatForm::ShowSpacing() {
    ShowEdit(CharScaleUpDnEdt, cfScale, Format[cfScale] == kUndefinedWord, Format[cfScale]);
    // The reverse of the conversion in ReadSpacing: the sign picks the row, and an undefined word
    // picks none.
    auto type = [](int32_t word) {
        return word == kUndefinedWord ? -1 : (word > 0 ? 1 : (word < 0 ? 2 : 0));
    };
    const int32_t spacing = Format[cfSpacing], position = Format[cfPosition];
    IntervalTypeCmbBx->setCurrentIndex(type(spacing));
    // Normal spacing has no amount, so 0 shows as an empty box just as undefined does. A word of
    // -30 twips shows as Compressed and -1.50 pt.
    ShowEdit(IntervalValUpDnEdt, cfSpacing, spacing == 0 || spacing == kUndefinedWord,
             TwipsToCentiPoints(spacing));
    LocatTypeCmbBx->setCurrentIndex(type(position));
    ShowEdit(LocatValUpDnEdt, cfPosition, position == 0 || position == kUndefinedWord, position);
    const int32_t kerning = Format[cfKerning];
    // The threshold goes from half-points to tenths of a point: 24 shows as 12.0. Any threshold
    // but 0 checks the box.
    ShowEdit(KernEdt, cfKerning, kerning == 0 || kerning == kUndefinedWord, kerning * 5);
    ShowCheck(KernChkBx, kerning == kUndefinedWord ? kerning : (kerning != 0 ? 1 : 0));
}

void TFontFormatForm::SetUndefined(int32_t tag) {
    // The tag indexes the record, so one outside it is ignored. The font's name is cleared with
    // its index, or ShowFont would go on showing the old name.
    if (tag < 0 || tag >= CHAR_FORMAT_WORDS) return;
    Format[tag] = kUndefinedWord;
    if (tag == cfFont) FontName.clear();
}

// The framed sample in the working format, centred on the image; underlined text sits
// high enough for its line to show.
void TFontFormatForm::PaintPreview() {
    const std::u16string sample = PreviewSample(FontName);
    PreviewText = u"_______   " + sample + u"   _______";
    std::replace(PreviewText.begin(), PreviewText.end(), u' ', u'\u00A0');
    QPixmap image(kPreviewWidth, kPreviewHeight);
    image.fill(palette().color(QPalette::Base));
    QPainter painter(&image);
    QFont font(FontName.empty() ? QString("Times New Roman") : Q(FontName));
    // Half-points: an undefined size is previewed as 24, or 12 pt, and the others are held between
    // 1 and 1000 pt.
    const int32_t size =
        Format[cfSize] == kUndefinedWord ? 24 : std::clamp(Format[cfSize], 2, 2000);
    // There are 144 half-points and 96 pixels to the inch, so 24 gives 16 pixels.
    font.setPixelSize(std::max(1, size * 96 / 144));
    // The effects are compared with 1, so an undefined one is drawn as off.
    font.setBold(Format[cfBold] == 1);
    font.setItalic(Format[cfItalic] == 1);
    font.setStrikeOut(Format[cfStrike] == 1 || Format[cfDoubleStrike] == 1);
    const bool underlined = Format[cfUnderline] != 0 && Format[cfUnderline] != kUndefinedWord;
    font.setUnderline(underlined);
    if (Format[cfAllCaps] == 1)
        font.setCapitalization(QFont::AllUppercase);
    else if (Format[cfSmallCaps] == 1)
        font.setCapitalization(QFont::SmallCaps);
    // Qt takes a stretch from 1 to 4000 percent, hence the clamp.
    if (Format[cfScale] != kUndefinedWord && Format[cfScale] > 0)
        font.setStretch(std::clamp(Format[cfScale], 1, 4000));
    // At 96 pixels to the inch a pixel is 15 twips: a spacing of 30 moves the letters 2 pixels
    // apart.
    if (Format[cfSpacing] != kUndefinedWord)
        font.setLetterSpacing(QFont::AbsoluteSpacing, Format[cfSpacing] / 15.0);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdU16String(PreviewText);
    const int width = metrics.horizontalAdvance(text);
    int top = (kPreviewHeight - metrics.height()) / 2;
    // About 40 percent of the ascent is reserved below the baseline. An ascent of 60 needs 84 of
    // the 66 pixels, so the top moves to -18 and the baseline to 42, leaving 24 pixels for the
    // line; the letters are cut at the top instead.
    if (underlined && metrics.ascent() * 14 / 10 > kPreviewHeight)
        top = kPreviewHeight - metrics.ascent() * 14 / 10;
    // Painted before the text, which would otherwise be covered by it.
    const int32_t highlight = Format[cfHighlight];
    if (highlight != AUTOMATIC_COLOR && highlight != kAnyHighlight && highlight != kUndefinedWord)
        painter.fillRect((kPreviewWidth - width) / 2, top, width, metrics.height(),
                         RecordColor(highlight, Qt::white));
    painter.setPen(RecordColor(Format[cfColor], palette().color(QPalette::Text)));
    painter.drawText((kPreviewWidth - width) / 2, top + metrics.ascent(), text);
    // The frame comes after the text, so a sample wider than the picture does not paint over it.
    // The outline reaches one pixel past the given size, hence the -1.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(0, 0, kPreviewWidth - 1, kPreviewHeight - 1);
    // Painting on the pixmap has to end before it is handed to the label.
    painter.end();
    PreviewImg->setPixmap(image);
}

// ---------------------------------------------------------------------------------------
// Buttons

bool TFontFormatForm::Validate() {
    // Settles the name in FontName as a font index, with messages and questions to the user left
    // to the two callbacks. Format takes the index only on success; a refused name puts the focus
    // back in the font box. Without a font manager only the edits are checked.
    TFontManager* fonts = FontManager();
    if (fonts) {
        int32_t index = Format[cfFont];
        if (!fonts->CheckFontName(
                index, FontName, [](const std::string& text) { ShowInfoMessage(text); },
                [](const std::string& text) {
                    return ShowOptionalMessage(text, mtConfirmation, 10) == mrYes;
                })) {
            FontEdt->setFocus();
            return false;
        }
        Format[cfFont] = index;
    }
    if (!Manager.ValidateAll()) return false;
    return true;
}

void TFontFormatForm::DlgButtonClick(QObject* sender) {
    // Cancel skips the checks, so invalid entries cannot keep the user in the dialog. The sender
    // may also be one of the lists, whose double click comes here.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!Validate()) {
        // Takes back the result of the button, so the dialog stays open for the entry to be
        // corrected.
        SetModalResult(0);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

void TFontFormatForm::DefaultClick() {
    if (!Validate()) return;
    Manager.SetDataToControls(&Manager);
    // A copy, so that the language is left out of the new default without being lost from the
    // form's own record.
    TCharFormat format = Format;
    format[cfLanguage] = kUndefinedWord;
    DialogServices().ChangeDefaultTemplate(
        "Do you want the current font settings to become the default font settings?",
        [format](TDoc& templateDocument) {
            TDocRange range;
            templateDocument.GetMainTextRange(range);
            // The captured record is const inside the lambda, while Perform is given the address
            // of one it may change. The range covers the template's whole main text.
            TCharFormat request = format;
            uint8_t flags = 0;
            templateDocument.Perform(otFormatFont, {nullptr, &range, &flags, &request});
        });
}

void TFontFormatForm::CopyClick() {
    if (!Validate()) return;
    // Validation has settled the font index by now, so the copied record names the font on
    // display. The record and the flag belong together: PasteClick looks at the flag alone before
    // using the record.
    CharFormatClipboard() = Format;
    FormatBrushState().Copied.Font = true;
    Manager.SetDataToControls(&Manager);
}

void TFontFormatForm::PasteClick() {
    if (!FormatBrushState().Copied.Font) return;
    Format = CharFormatClipboard();
    // The copied record holds only the font's index, so the name is looked up again; otherwise the
    // box would show the former font over the new one's format.
    FontName = RegisteredFontName(Format[cfFont]);
    Manager.RefreshAllControls();
}

// The caller's record stays untouched unless the result is OK. The language then comes back
// undefined whatever it was on entry, as this dialog has no control for it.
bool EditFontFormat(TCharFormat& format, uint8_t mode, int32_t helpTopic) {
    TFontFormatForm form(format, mode, helpTopic);
    if (form.ShowModal() != mrOK) return false;
    format = form.Format;
    format[cfLanguage] = kUndefinedWord;
    return true;
}

} // namespace vel
