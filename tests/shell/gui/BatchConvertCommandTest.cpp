// The Batch Conversion command as a person uses it: the dialog, the one question about
// converted files that exist already, and the summary at the end.

#include "shell/gui/BatchConvertCommand.h"

#include "core/Settings.h"
#include "dialogs/gui/BatConvFrm.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadServices.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/ShellManagers.h"
#include "tests/core/ScratchHome.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace vel::test {
namespace {

class BatchConvertCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
    }
    BatchConvertCommandTest() : saved_(Options()) {
        Source = Home.Root + "src";
        Target = Home.Root + "out";
        Touch(Source + "/a.rtf", "{\\rtf1\\ansi Hello\\par}");
        Touch(Source + "/x/y.txt", "Hello from y\n");
        Touch(Target + "/a.docx", "old");
    }
    ~BatchConvertCommandTest() override {
        FreeBatConvForm();
        Options() = saved_;
    }
    // Runs the command, filling the dialog and pressing OK.
    void Run(bool escape = false) {
        RunWith({0, 5}, "DOCX", escape ? std::function<bool()>([] { return true; }) : nullptr);
    }
    // The same with these source types (check box positions) and target format; Esc once
    // `escapeWhen` holds after the dialog has closed.
    void RunWith(std::vector<int> types, const char* format, std::function<bool()> escapeWhen) {
        WhileModal({[&] {
            auto* form = ModalWindow<TBatConvForm>();
            ASSERT_TRUE(form);
            form->SrcPathEdt->setText(QString::fromStdString(Source));
            form->DestPathEdt->setText(QString::fromStdString(Target));
            for (const int type : types)
                form->TypeChkBx[type]->setChecked(true);
            form->SubFoldChkBx->setChecked(true);
            form->DestFmtCmbBx->setCurrentText(format);
            if (escapeWhen)
                PressEscOnce([form, escapeWhen] { return !form->isVisible() && escapeWhen(); });
            form->DlgButtons->Buttons[bkOK]->click();
        }});
        BatchConvert();
    }
    // Esc once `ready` holds, looked at between the batch's steps.
    static void PressEscOnce(std::function<bool()> ready) {
        QTimer::singleShot(0, [ready] {
            if (!ready()) return PressEscOnce(ready);
            QWidget window;
            PressKey(&window, Qt::Key_Escape);
        });
    }
    TScratchHome Home;
    TBoxScope Boxes;
    std::string Source, Target;

private:
    TOptions saved_;
};

TEST_F(BatchConvertCommandTest, AsksOnceAboutExistingFilesAndEndsWithASummary) {
    Boxes.Boxes.Answers = {mrNo};
    Run();
    ASSERT_EQ(Boxes.Boxes.Asked.size(), 2u);
    EXPECT_NE(Boxes.Boxes.Asked[0].Text.find("1 of the converted files exist"), std::string::npos);
    EXPECT_NE(Boxes.LastText().find("Converted: 1. Skipped: 1. Failed: 0."), std::string::npos)
        << Boxes.LastText();
    EXPECT_EQ(ReadFileOrEmpty(Target + "/a.docx"), "old");
    EXPECT_TRUE(std::filesystem::is_regular_file(Target + "/x/y.docx"));
    EXPECT_EQ(Options().LoadSave.BatConv_DestFmt, "DOCX");
    EXPECT_NE(Options().LoadSave.LoadSaveFlags & BatConvInclSubFldrsFlag, 0);

    // Yes replaces them; the form keeps its choices
    Boxes.Boxes.Asked.clear();
    Boxes.Boxes.Answers = {mrYes};
    Run();
    EXPECT_NE(Boxes.LastText().find("Converted: 2. Skipped: 0."), std::string::npos)
        << Boxes.LastText();
    EXPECT_NE(ReadFileOrEmpty(Target + "/a.docx"), "old");
}

TEST_F(BatchConvertCommandTest, IncludeSubfoldersIsKeptForTheNextRun) {
    for (const bool on : {true, false}) {
        Options().LoadSave.LoadSaveFlags = on ? BatConvInclSubFldrsFlag : 0;
        FreeBatConvForm(); // as at the next start
        EXPECT_EQ(BatConvForm().SubFoldChkBx->isChecked(), on);
        WhileModal({[on] {
            auto* form = ModalWindow<TBatConvForm>();
            ASSERT_TRUE(form);
            form->SubFoldChkBx->setChecked(!on);
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        BatchConvert(); // cancelled: nothing stored
        EXPECT_EQ((Options().LoadSave.LoadSaveFlags & BatConvInclSubFldrsFlag) != 0, on);
    }
}

TEST_F(BatchConvertCommandTest, EscEndsTheBatchAndTheSummarySaysWhatWasLeft) {
    std::filesystem::remove_all(Target);
    Run(true);
    EXPECT_EQ(Boxes.LastText().find("Converted: 2."), std::string::npos) << Boxes.LastText();
    EXPECT_NE(Boxes.LastText().find("were not converted"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Target + "/x/y.docx"));
}

// A long file shows its progress while it converts, and Esc then stops it at once: the file
// is not written and counts among those not converted.
TEST_F(BatchConvertCommandTest, EscStopsALongFileWhileItConverts) {
    std::filesystem::remove_all(Source);
    std::filesystem::remove_all(Target);
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "A line of text, number " + std::to_string(i) + ".\n";
    Touch(Source + "/long.txt", text);
    TRecordingLoadServices services;
    SetLoadServices(&services);
    RunWith({5}, "RTF", [&services] {
        const auto& shown = services.ProgressTexts;
        return !shown.empty() && shown.back().find("(long.txt)") != std::string::npos;
    });
    SetLoadServices(nullptr);
    EXPECT_NE(Boxes.LastText().find("Converted: 0."), std::string::npos) << Boxes.LastText();
    EXPECT_NE(Boxes.LastText().find("1 documents were not converted"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Target + "/long.rtf"));
}

// After the last file the batch waits for its MOBI editions; Esc ends that wait at once
// (the converter is killed) and the summary says which were not made.
TEST_F(BatchConvertCommandTest, EscEndsTheWaitForKindleGen) {
    std::filesystem::remove_all(Target);
    const std::string bin = Home.Root + "bin";
    const std::string started = Home.Root + "started";
    Touch(bin + "/kindlegen", "#!/bin/sh\ntouch '" + started + "'\nexec sleep 600\n");
    std::filesystem::permissions(bin + "/kindlegen", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    RunWith({0}, "EPUB", [&] { return std::filesystem::exists(started); });
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(Boxes.LastText().find("Converted: 1."), std::string::npos) << Boxes.LastText();
    EXPECT_NE(Boxes.LastText().find("it was cancelled"), std::string::npos) << Boxes.LastText();
}

// The dialog kept between runs is freed with the program's tool windows, which the program
// frees while its application still stands: after it, the format list's drop-down would ask
// for a timer that nothing can run any more.
TEST_F(BatchConvertCommandTest, TheDialogIsFreedWithTheToolWindows) {
    const TShellManagers saved = ShellManagers();
    TCommandManager manager;
    InstallBatchConvertCommand(manager);
    QPointer<TBatConvForm> form = &BatConvForm();
    form->DestFmtCmbBx->view(); // the drop-down list, made as when it is opened
    ASSERT_TRUE(ShellManagers().FreeToolWindows);
    ShellManagers().FreeToolWindows();
    EXPECT_TRUE(form.isNull());
    ShellManagers() = saved;
}

} // namespace
} // namespace vel::test
