#include "panels/gui/InsertSymbol.h"

#include "core/Settings.h"
#include "ui/FontManager.h"
#include "ui/WindowMetrics.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTableWidget>

#include <algorithm>

namespace vel {

namespace {

constexpr int kColumns = 16;
// A font with more characters than this shows its first ones; a code typed in the code box
// reaches the others when the font has them.
constexpr size_t kMostCells = 8192;

constexpr int32_t kHelpTopic = 7000;

bool Printable(int32_t code) {
    return code >= 32 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
           code <= 0xFFFF;
}

QLabel* Label(const char* caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TInsertSymbolForm::TInsertSymbolForm(int32_t mode) : TStdDlgForm(543, 381) {
    setWindowTitle("Symbols & Characters");
    SetHelpTopic(kHelpTopic);
    auto* body = new QWidget(this);
    body->setGeometry(0, 0, width(), height() - ScaleByUIFont(8 + 22 + 8));
    auto* grid = new QGridLayout(body);

    FontCmbBx = new QComboBox(body);
    FontCmbBx->setMaxVisibleItems(20);
    if (FontManager())
        for (const auto& [name, family] : FontManager()->GetFontNames(false))
            FontCmbBx->addItem(QString::fromStdString(name));
    if (FontCmbBx->count() == 0)
        for (const QString& family : QFontDatabase::families())
            FontCmbBx->addItem(family);
    FontCmbBx->setEnabled(mode != psmFixedFont);
    grid->addWidget(Label("&Font:", FontCmbBx, body), 0, 0);
    grid->addWidget(FontCmbBx, 0, 1, 1, 3);

    CharMap = new QTableWidget(body);
    CharMap->setColumnCount(kColumns);
    CharMap->horizontalHeader()->hide();
    CharMap->verticalHeader()->hide();
    CharMap->setSelectionMode(QAbstractItemView::SingleSelection);
    CharMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int cell = ScaleByUIFont(28);
    CharMap->horizontalHeader()->setDefaultSectionSize(cell);
    CharMap->verticalHeader()->setDefaultSectionSize(cell);
    grid->addWidget(CharMap, 1, 0, 1, 4);

    CodeEdt = new QLineEdit(body);
    grid->addWidget(Label("Symbol &code:", CodeEdt, body), 2, 0);
    grid->addWidget(CodeEdt, 2, 1);
    grid->setColumnStretch(3, 1);

    connect(FontCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        if (writing_) return;
        const int32_t code = CurrentCode();
        FillMap();
        SelectCode(code);
    });
    connect(CharMap, &QTableWidget::currentCellChanged, this, [this] {
        if (writing_) return;
        const int32_t code = CurrentCode();
        writing_ = true;
        CodeEdt->setText(code ? QString::number(code) : QString());
        writing_ = false;
    });
    connect(CharMap, &QTableWidget::cellDoubleClicked, this, [this] { DlgButtonClick(CharMap); });
    connect(CodeEdt, &QLineEdit::textEdited, this, [this] { CodeTyped(); });
}

void TInsertSymbolForm::SelectFontAndCode(const std::string& font, int32_t code) {
    const QString name = QString::fromStdString(font);
    int index = FontCmbBx->findText(name, Qt::MatchFixedString);
    if (index < 0 && !name.isEmpty()) {
        // A font the list lacks is offered while the picker runs.
        FontCmbBx->insertItem(0, name);
        index = 0;
    }
    writing_ = true;
    FontCmbBx->setCurrentIndex(std::max(0, index));
    writing_ = false;
    FillMap();
    SelectCode(code);
}

std::string TInsertSymbolForm::CurrentFont() const {
    return FontCmbBx->currentText().toStdString();
}

int32_t TInsertSymbolForm::CurrentCode() const {
    const int row = CharMap->currentRow(), column = CharMap->currentColumn();
    if (row < 0 || column < 0) return 0;
    const size_t at = static_cast<size_t>(row) * kColumns + static_cast<size_t>(column);
    return at < codes_.size() ? codes_[at] : 0;
}

void TInsertSymbolForm::FillMap() {
    const QFont font(FontCmbBx->currentText());
    const QRawFont raw = QRawFont::fromFont(font);
    codes_.clear();
    if (!AllowedCodes.empty()) {
        for (int32_t code : AllowedCodes)
            if (Printable(code)) codes_.push_back(code);
    } else {
        for (int32_t code = 32; code <= 0xFFFF && codes_.size() < kMostCells; ++code)
            if (Printable(code) &&
                (!raw.isValid() || raw.supportsCharacter(QChar(static_cast<char16_t>(code)))))
                codes_.push_back(code);
    }
    CharMap->clearContents();
    CharMap->setRowCount(static_cast<int>((codes_.size() + kColumns - 1) / kColumns));
    for (size_t i = 0; i < codes_.size(); ++i) {
        auto* item = new QTableWidgetItem(QString(QChar(static_cast<char16_t>(codes_[i]))));
        item->setFont(font);
        item->setTextAlignment(Qt::AlignCenter);
        item->setToolTip(QString("Symbol code: %1").arg(codes_[i]));
        CharMap->setItem(static_cast<int>(i / kColumns), static_cast<int>(i % kColumns), item);
    }
}

void TInsertSymbolForm::SelectCode(int32_t code) {
    const auto at = std::find(codes_.begin(), codes_.end(), code);
    if (at == codes_.end()) {
        CharMap->setCurrentCell(-1, -1);
        CodeEdt->clear();
        return;
    }
    const auto index = static_cast<int>(at - codes_.begin());
    CharMap->setCurrentCell(index / kColumns, index % kColumns);
    CharMap->scrollToItem(CharMap->currentItem());
}

void TInsertSymbolForm::CodeTyped() {
    if (writing_) return;
    bool ok = false;
    const int32_t code = CodeEdt->text().toInt(&ok);
    if (!ok) return;
    const auto at = std::find(codes_.begin(), codes_.end(), code);
    if (at == codes_.end()) return;
    const auto index = static_cast<int>(at - codes_.begin());
    writing_ = true;
    CharMap->setCurrentCell(index / kColumns, index % kColumns);
    writing_ = false;
}

void TInsertSymbolForm::DlgButtonClick(QObject* sender) {
    // OK needs a character.
    if (TDlgButtons::KindOf(sender) != bkCancel && CurrentCode() == 0) {
        SetModalResult(0);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

int32_t PickSymbol(std::string& fontName, int32_t initialCode,
                   const std::vector<int32_t>* allowedCodes, int32_t mode) {
    TInsertSymbolForm form(mode);
    if (allowedCodes) form.AllowedCodes = *allowedCodes;
    std::string font = fontName;
    if (font.empty()) font = Options().Internal.InsSymbol_Font;
    form.SelectFontAndCode(font, initialCode);
    if (form.ShowModal() != 1) return 0;
    const int32_t code = form.CurrentCode();
    if (code == 0) return 0;
    fontName = form.CurrentFont();
    return code;
}

} // namespace vel
