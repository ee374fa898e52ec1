#include "shell/gui/BatchConvertCommand.h"

#include "core/Settings.h"
#include "core/StepProgress.h"
#include "dialogs/gui/BatConvFrm.h"
#include "engine/readers/LoadServices.h"
#include "engine/writers/SaveContext.h"
#include "output/BatchConvert.h"
#include "shell/Command.h"
#include "shell/FileCommandDialogs.h"
#include "shell/ShellManagers.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t BatchConversionCommand = 233;
constexpr const char* MsgWaitingForKindleGen = "Making the MOBI editions with KindleGen ...";

// Takes Esc while a batch runs: the batch ends before its next file, and the MOBI editions
// being made end at once (the converter is killed).
class TBatchEscFilter : public QObject {
public:
    explicit TBatchEscFilter(TBatchConversion& batch) : batch_(batch) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            batch_.Stop();
            batch_.CancelMobiEditions();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TBatchConversion& batch_;
};

} // namespace

void BatchConvert() {
    TBatConvForm& form = BatConvForm();
    if (form.ShowModal() != 1) return;
    TLoadSaveOptions& options = Options().LoadSave;
    options.BatConv_DestFmt = form.DestFmtCmbBx->currentText().toStdString();
    if (form.SubFoldChkBx->isChecked())
        options.LoadSaveFlags |= BatConvInclSubFldrsFlag;
    else
        options.LoadSaveFlags &= static_cast<uint16_t>(~BatConvInclSubFldrsFlag);

    TBatchConversion batch;
    batch.SourceFolder = form.SrcPathEdt->text().toStdString();
    batch.TargetFolder = form.DestPathEdt->text().toStdString();
    batch.Files = std::move(form.Files);
    form.Files.clear();
    batch.FormatIndex = form.DestFmtCmbBx->currentIndex();
    batch.AskPassword = [](std::string& password) {
        return FileDialogs().AskPasswordForSaving(password);
    };
    if (const auto existing = batch.ExistingTargets(); !existing.empty()) {
        const uint16_t answer = ShowMessageBox(
            std::to_string(existing.size()) +
                " of the converted files exist in the target folder already. Replace them?",
            mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo) | ButtonBit(mbCancel));
        if (answer == mrCancel) return;
        batch.OverwriteExisting = answer == mrYes;
    }

    TSaveEnvironment& environment = SaveEnvironment();
    const bool wasBatch = environment.BatchConversion;
    environment.BatchConversion = true;
    TBatchEscFilter escFilter(batch);
    qApp->installEventFilter(&escFilter);
    // A long file shows how far it is, and Esc is looked for while it converts: the window's
    // input and painting go on, its timers wait for the step's end. The hook is there only
    // while a step runs: work of other documents between steps is never stopped by it.
    size_t shown = 0; // the file whose progress the status bar shows, 1-based
    const TStepProgressHook stepProgress = [&batch, &shown](int64_t position, int64_t maximum) {
        const size_t file = batch.Position();
        if (shown != file && file >= 1 && file <= batch.Files.size()) {
            if (shown != 0) LoadServices().EndProgress(true);
            shown = file;
            LoadServices().BeginProgress(
                std::max<int64_t>(1, maximum),
                BatchProgressMessage(file, batch.Files.size(), batch.Files[file - 1]));
        }
        LoadServices().SetProgress(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        return !batch.Stopped();
    };
    QEventLoop loop;
    std::function<void()> step = [&] {
        if (batch.Done()) {
            // The MOBI editions still converting on KindleGen's worker are waited for with
            // the window alive.
            if (batch.MobiPending()) {
                LoadServices().SetStatusMessage(MsgWaitingForKindleGen);
                QTimer::singleShot(50, &loop, step);
                return;
            }
            batch.FinishMobiEditions();
            loop.quit();
            return;
        }
        LoadServices().SetStatusMessage(BatchProgressMessage(
            batch.Position() + 1, batch.Files.size(), batch.Files[batch.Position()]));
        {
            TStepProgressScope progress(stepProgress);
            batch.Step();
        }
        QTimer::singleShot(0, &loop, step);
    };
    QTimer::singleShot(0, &loop, step);
    loop.exec();
    if (shown != 0) LoadServices().EndProgress(true);
    qApp->removeEventFilter(&escFilter);
    environment.BatchConversion = wasBatch;
    LoadServices().SetStatusMessage({});
    ShowInfoMessage(batch.Summary());
}

void InstallBatchConvertCommand(TCommandManager& manager) {
    TCommandHandler handler;
    handler.First = handler.Last = BatchConversionCommand;
    handler.Execute = [](int32_t) { BatchConvert(); };
    manager.RegisterHandler(std::move(handler));
    // The dialog is kept between runs; it goes with the other tool windows while the
    // application still stands. Destroyed after it, its list of formats would start a timer
    // with no event loop left to run it.
    TShellManagers& m = ShellManagers();
    m.FreeToolWindows = [previous = m.FreeToolWindows] {
        FreeBatConvForm();
        if (previous) previous();
    };
}

} // namespace vel
