/*
 * Lets the user pick document types, two folders and a target format, and turns an accepted choice
 * into the list of files to convert. BatConvForm hands out one kept form and, on later calls,
 * mends folder boxes whose folder is gone. The browse buttons pass the shown path through
 * ChooseFolder and write the answer back. OK then runs its tests in order (types, folders, files
 * found), and the base handler gets the click once they have passed.
 */
#include "dialogs/gui/BatConvFrm.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "output/BatchConvert.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/FileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vel {

namespace {

constexpr int32_t HelpTopicBatchConversion = 37620;
// The position ties each caption to a source extension: box i stands for BatchSourceExtensions[i]
// in the OK check, so both lists must keep the same order.
constexpr const char* BatConvTypeNames[6] = {"RTF", "DOC", "DOCX", "ODT", "COD", "TXT"};

// A function-local static is built on the first call and starts out empty. FreeBatConvForm can
// empty it while the Qt application object still exists; a widget left here would otherwise be
// destroyed with the statics at program exit.
std::unique_ptr<TBatConvForm>& BatConvFormHolder() {
    static std::unique_ptr<TBatConvForm> form;
    return form;
}

// The error_code overload makes an unreachable or malformed path answer false instead of throwing.
bool BatConvFolderExists(const std::string& folder) {
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

} // namespace

TBatConvForm::TBatConvForm() : TStdDlgForm(420, 230) {
    setWindowTitle("Batch Conversion");
    SetHelpTopic(HelpTopicBatchConversion);
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    grid->addWidget(new QLabel("Convert all documents of the following types:", body), 0, 0, 1, 3);
    auto* types = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        TypeChkBx[i] = new QCheckBox(BatConvTypeNames[i], body);
        types->addWidget(TypeChkBx[i]);
    }
    grid->addLayout(types, 1, 0, 1, 3);
    grid->addWidget(new QLabel("from folder:", body), 2, 0);
    SrcPathEdt = new QLineEdit(body);
    // Read-only, so a path gets in through BrowseClick or BatConvForm and not by typing.
    SrcPathEdt->setReadOnly(true);
    grid->addWidget(SrcPathEdt, 2, 1);
    SrcBrowseBtn = new QPushButton("Browse...", body);
    grid->addWidget(SrcBrowseBtn, 2, 2);
    SubFoldChkBx = new QCheckBox("include subfolders", body);
    grid->addWidget(SubFoldChkBx, 3, 1);
    auto* format = new QHBoxLayout;
    format->addWidget(new QLabel("to the", body));
    DestFmtCmbBx = new QComboBox(body);
    // Items go in by the order of BatchFormats, which lets BatConvForm select one by the position
    // that BatchFormatIndex returns.
    for (const TBatchFormat& f : BatchFormats()) DestFmtCmbBx->addItem(f.Name);
    format->addWidget(DestFmtCmbBx);
    format->addWidget(new QLabel("format, and put converted files", body));
    format->addStretch();
    grid->addLayout(format, 4, 0, 1, 3);
    grid->addWidget(new QLabel("to folder:", body), 5, 0);
    DestPathEdt = new QLineEdit(body);
    DestPathEdt->setReadOnly(true);
    grid->addWidget(DestPathEdt, 5, 1);
    DestBrowseBtn = new QPushButton("Browse...", body);
    grid->addWidget(DestBrowseBtn, 5, 2);
    grid->setRowStretch(6, 1);

    ChooseFolder = [this](const std::string& title, std::string& folder) {
        return ChooseFolderDialog(title, folder, this);
    };
    connect(SrcBrowseBtn, &QPushButton::clicked, this, [this] { BrowseClick(true); });
    connect(DestBrowseBtn, &QPushButton::clicked, this, [this] { BrowseClick(false); });
}

// The current path goes in as the proposal and comes back changed; the box is rewritten only when
// the chooser returns true, so a cancelled choice leaves it as it was.
void TBatConvForm::BrowseClick(bool source) {
    QLineEdit* edit = source ? SrcPathEdt : DestPathEdt;
    std::string folder = S(edit->text());
    if (ChooseFolder && ChooseFolder(source ? "Choose a folder with documents to convert:"
                                            : "Choose a folder to save converted documents to:",
                                     folder))
        edit->setText(Q(folder));
}

// Buttons other than OK go straight to the base handler. Each refusal sets the modal result to 0
// before its message and returns without calling the base, so the user can correct the choices.
void TBatConvForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) != bkOK) {
        TStdDlgForm::DlgButtonClick(sender);
        return;
    }
    // Ticking DOC and TXT, for example, collects BatchSourceExtensions[1] and [5].
    std::vector<std::string> extensions;
    for (int i = 0; i < 6; ++i)
        if (TypeChkBx[i]->isChecked()) extensions.push_back(BatchSourceExtensions[i]);
    if (extensions.empty()) {
        SetModalResult(0);
        ShowInfoMessage(MsgBatchNoType);
        return;
    }
    const std::string source = S(SrcPathEdt->text()), target = S(DestPathEdt->text());
    // An empty string means that the folders are acceptable; otherwise the text is itself the
    // message to show.
    if (const std::string refusal = CheckBatchFolders(source, target); !refusal.empty()) {
        SetModalResult(0);
        ShowWarningMessage(refusal);
        return;
    }
    // The form outlives a run, so the list of an earlier OK has to go before the calls below fill
    // it, one call per extension.
    Files.clear();
    for (const std::string& extension : extensions)
        CollectBatchFiles(source, extension, SubFoldChkBx->isChecked(), Files);
    // Files were gathered extension by extension; sorting gives one order by path across the
    // types.
    std::sort(Files.begin(), Files.end());
    if (Files.empty()) {
        SetModalResult(0);
        ShowInfoMessage(MsgBatchNoFiles);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

TBatConvForm& BatConvForm() {
    auto& holder = BatConvFormHolder();
    if (!holder) {
        holder = std::make_unique<TBatConvForm>();
        holder->SrcPathEdt->setText(Q(GetCurrentFolder()));
        holder->DestPathEdt->setText(Q(GetDefaultDocFolder(Options())));
        holder->SubFoldChkBx->setChecked(
            (Options().LoadSave.LoadSaveFlags & BatConvInclSubFldrsFlag) != 0);
        holder->DestFmtCmbBx->setCurrentIndex(
            BatchFormatIndex(Options().LoadSave.BatConv_DestFmt));
    } else {
        // Types, format and the subfolder choice stay as the user left them. A folder may have
        // been deleted or unmounted since the last use, so each path is tested and falls back to
        // the same default as on first use.
        if (!BatConvFolderExists(S(holder->SrcPathEdt->text())))
            holder->SrcPathEdt->setText(Q(GetCurrentFolder()));
        if (!BatConvFolderExists(S(holder->DestPathEdt->text())))
            holder->DestPathEdt->setText(Q(GetDefaultDocFolder(Options())));
    }
    return *holder;
}

void FreeBatConvForm() { BatConvFormHolder().reset(); }

} // namespace vel
