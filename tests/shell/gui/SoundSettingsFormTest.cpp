// The Sounds dialog on a recording sound device: real widgets on the offscreen platform,
// opened from its command, edited, then closed with OK or Cancel.

#include "shell/gui/SoundSettingsForm.h"

#include "core/SettingsStorage.h"
#include "platform/sound/RecordingSound.h"
#include "platform/sound/Wave.h"
#include "shell/Command.h"
#include "shell/gui/SettingsDialogCommands.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/MessageDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vel::test {
namespace {

// Each test works on its own global SoundManager over a recording device, so a played sound
// becomes an entry in Calls that can be looked at.
class SoundSettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGuiMessageBox();
        savedManager = std::move(SoundManager);
        auto recording = std::make_unique<TRecordingSoundDevice>();
        // The raw pointer is taken before the device is moved into the manager, which owns it from
        // then on. It is valid only until TearDown replaces the manager.
        device = recording.get();
        SoundManager = std::make_unique<TSoundManager>(std::move(recording), noStore, false);
        RegisterSettingsDialogCommands(manager);
        // mkdtemp writes the name it chose over the X characters, so the pattern has to be a
        // writable array. The slash added at the end lets file names be joined on directly.
        char pattern[] = "/tmp/velsndXXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        SoundManager = std::move(savedManager);
        SetMessageBoxService(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string WaveFile(const std::string& name) {
        // One channel of 16 bit samples at 8000 a second: the 200 bytes are 100 samples, or 12.5
        // milliseconds, well under the three seconds allowed for a key or a click.
        const TWaveFormat format{WAVE_FORMAT_PCM, 1, 8000, 2, 16};
        const std::vector<uint8_t> samples(200, 7);
        const std::vector<uint8_t> image = BuildWaveImage(format, samples);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        return folder + name;
    }
    // Runs the command; the step works on the open dialog and closes it.
    void WithDialog(std::function<void(TSoundSettingsForm&)> step,
                    std::vector<std::function<void()>> after = {}) {
        // The form is looked up when the step runs, not when it is queued, since the dialog does
        // not exist until the command opens it.
        std::vector<std::function<void()>> steps{[step] {
            auto* form = ModalWindow<TSoundSettingsForm>();
            ASSERT_NE(form, nullptr);
            step(*form);
        }};
        for (auto& s : after)
            steps.push_back(s);
        // The steps must be queued before Execute, which shows the dialog modally and returns only
        // when it has closed. The last step therefore has to close the dialog, or the test would
        // hang.
        WhileModal(steps);
        ASSERT_TRUE(manager.Execute(cmSoundSettings));
    }
    // Finds the row by the event id stored with the item, so tests don't depend on the order of
    // the list. The assertion catches an id that isn't listed, but it leaves only this helper and
    // the caller goes on.
    static void Select(TSoundSettingsForm& form, int32_t id) {
        for (int i = 0; i < form.EventLstBx->count(); ++i)
            if (form.EventLstBx->item(i)->data(Qt::UserRole + 1).toInt() == id)
                form.EventLstBx->setCurrentRow(i);
        ASSERT_EQ(form.SelectedEvent(), id);
    }

    TShellScope scope;
    std::unique_ptr<TSoundManager> savedManager;
    TSettingsStorage noStore;
    TRecordingSoundDevice* device = nullptr;
    TCommandManager manager;
    std::string folder;
};

TEST_F(SoundSettingsFormTest, DisableAllListsTheSixtyEightEventsAndEnableAllClearsThem) {
    std::vector<int32_t> disabledAll;
    WithDialog([&](TSoundSettingsForm& form) {
        EXPECT_EQ(form.EventLstBx->count(), 68);
        EXPECT_EQ(form.SchemeEdt->text().toStdString(), "(None)");
        EXPECT_FALSE(form.RmvBtn->isEnabled());
        form.DisableAllBtn->click();
        // Copied now, because Enable All empties the list in the settings a moment later.
        disabledAll = SoundManager->Settings.DisabledEvents;
        EXPECT_FALSE(form.EnableChkBx->isChecked());
        form.EnableAllBtn->click();
        EXPECT_TRUE(SoundManager->Settings.DisabledEvents.empty());
        form.DisableAllBtn->click();
        form.DlgButtons->Buttons[bkOK]->click();
    });
    ASSERT_EQ(disabledAll.size(), 68u);
    EXPECT_EQ(disabledAll.front(), 200);
    EXPECT_EQ(disabledAll.back(), 15000);
    // Of the typing events only the default key, overtyping and the two warnings.
    for (int32_t id : disabledAll) {
        if (id >= 12000 && id < 13000) {
            EXPECT_TRUE(id == 12000 || id == 12460 || id == 12470 || id == 12500) << id;
        }
    }
    EXPECT_EQ(SoundManager->Settings.DisabledEvents, disabledAll) << "OK keeps them";
}

TEST_F(SoundSettingsFormTest, ACustomSoundReplacesTheEventsOwnPlaysWhileDisabledAndCancelRestores) {
    const std::string first = WaveFile("first.wav"), second = WaveFile("second.wav");
    // The event is disabled before the snapshot is taken, so the snapshot that Cancel has to bring
    // back includes it.
    SoundManager->Settings.DisabledEvents = {9000};
    const TSoundSettings before = SoundManager->Settings;
    WithDialog([&](TSoundSettingsForm& form) {
        Select(form, 9000);
        EXPECT_FALSE(form.PlayBtn->isEnabled()) << "nothing to play yet";
        std::string answer = first;
        // Stands in for the file picker. It captures answer by reference, so changing that
        // variable decides what the next click on Browse gets.
        form.ChooseFile = [&](int kind) {
            EXPECT_EQ(kind, 1);
            return answer;
        };
        form.CustSndBrowseBtn->click();
        answer = second;
        form.CustSndBrowseBtn->click();
        ASSERT_EQ(SoundManager->Settings.WavOverrides.size(), 1u) << "one entry an event";
        EXPECT_EQ(SoundManager->Settings.WavOverrides[0].FileName, second);
        EXPECT_EQ(form.CustSndEdt->text().toStdString(), second);
        EXPECT_EQ(form.EventLstBx->currentItem()->data(Qt::UserRole + 2).toInt(), 13)
            << "custom sound, disabled";
        // A disabled event still plays from here, and as bytes already read.
        device->Calls.clear();
        form.PlayBtn->click();
        ASSERT_FALSE(device->Calls.empty());
        EXPECT_TRUE(device->Calls.back().FileName.empty());
        ASSERT_NE(device->Calls.back().Image, nullptr);
        form.DlgButtons->Buttons[bkCancel]->click();
    });
    // The dialog changes the live settings as the user edits, as the checks before the click on
    // Cancel show, so Cancel has to put the whole earlier state back.
    EXPECT_EQ(SoundManager->Settings, before);
}

// Browse takes only a file the events would play: a wave of PCM sound, and for a key or a
// click one of at most three seconds; a refusal says why and keeps the setting.
TEST_F(SoundSettingsFormTest, BrowseRefusesFilesTheEventsWouldNotPlayAndSaysWhy) {
    const std::string noise = folder + "noise.wav";
    std::ofstream(noise) << "not a wave at all";
    const std::string longTone = folder + "long.wav";
    // One byte a sample at 8000 samples a second: 32000 bytes play for 4.0 seconds, one more than
    // a key or a click may have, while the file itself is a proper wave.
    const std::vector<uint8_t> image =
        BuildWaveImage(TWaveFormat{WAVE_FORMAT_PCM, 1, 8000, 1, 8}, std::vector<uint8_t>(32000));
    std::ofstream(longTone, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    TRecordingMessageBox boxes;
    SetMessageBoxService(&boxes);
    // The form is made directly and not run modally, so each click returns at once and the
    // recorded message can be read on the next line.
    TSoundSettingsForm form(*SoundManager);
    std::string answer;
    form.ChooseFile = [&](int) { return answer; };
    // The same long file is refused for 12000 and 13000 but taken for 9000, which shows that the
    // length limit depends on the event and not on the file.
    const struct {
        int32_t Event;
        std::string File;
        std::string Refusal; // empty: taken
    } cases[] = {
        {9000, noise,
         "\"" + noise +
             "\" is not a sound that can be played: a custom sound is a WAV file of PCM sound of "
             "at most 10 MB."},
        {12000, longTone,
         "\"" + longTone +
             "\" plays for 4.0 seconds: a sound for a key or a mouse click may last at most 3 "
             "seconds."},
        {13000, longTone,
         "\"" + longTone +
             "\" plays for 4.0 seconds: a sound for a key or a "
             "mouse click may last at most 3 seconds."},
        {9000, longTone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Event);
        boxes.Asked.clear();
        // Each case starts without overrides, or a file taken in one case could pass for the
        // result of another.
        SoundManager->Settings.WavOverrides.clear();
        Select(form, c.Event);
        answer = c.File;
        form.CustSndBrowseBtn->click();
        if (c.Refusal.empty()) {
            EXPECT_TRUE(boxes.Asked.empty());
            EXPECT_EQ(SoundManager->Settings.GetOverride(c.Event), c.File);
        } else {
            ASSERT_EQ(boxes.Asked.size(), 1u);
            EXPECT_EQ(boxes.Asked[0].Text, c.Refusal);
            EXPECT_TRUE(SoundManager->Settings.WavOverrides.empty());
        }
    }
    // The recording box is a local of this test, so the service must stop pointing at it before
    // the test returns.
    SetMessageBoxService(nullptr);
    InstallGuiMessageBox();
}

TEST_F(SoundSettingsFormTest, AFileThatIsNoPlayableWaveIsReported) {
    const std::string bad = folder + "noise.wav";
    std::ofstream(bad) << "not a wave at all";
    // Written straight into the settings, because Browse would refuse this file and Play would
    // never get to try it.
    SoundManager->Settings.WavOverrides = {{bad, 2000}};
    std::string warning;
    WithDialog(
        [&](TSoundSettingsForm& form) {
            Select(form, 2000);
            device->Calls.clear();
            // The warning box opens from the event loop, for the next step to answer.
            QTimer::singleShot(0, [&form] { form.PlayBtn->click(); });
        },
        {[&] {
             // The warning is now the modal window on top. Answering it lets the click on Play
             // return, and only then can the last step reach the sounds dialog again.
             auto* box = ModalWindow<TMessageDlgForm>();
             ASSERT_NE(box, nullptr);
             warning = box->Message->text().toStdString();
             box->Button(mbOK)->click();
         },
         [&] {
             EXPECT_TRUE(device->Calls.empty()) << "nothing reached the device";
             ModalWindow<TSoundSettingsForm>()->DlgButtons->Buttons[bkOK]->click();
         }});
    EXPECT_EQ(warning, "Unable to play sound.");
}

} // namespace
} // namespace vel::test
