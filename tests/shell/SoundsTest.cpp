#include "shell/Sounds.h"

#include "core/SettingsStorage.h"
#include "platform/sound/RecordingSound.h"
#include "platform/sound/Wave.h"
#include "platform/system/Files.h"
#include "shell/Events.h"
#include "shell/SoundScheme.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/SchemeFiles.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

using namespace vel::test;

// A manager over a recording device, with a scheme of a few sounds and two custom WAV files.
class SoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&Box);
        KeyWav = WriteTestFile(Home.Root + "key.wav", Tone(20));
        ClickWav = WriteTestFile(Home.Root + "click.wav", Tone(21));
        SchemePath = WriteTestFile(Home.Root + "test.vsn",
                                   Scheme(Sound("OPENDOC", Tone(1)) + Sound("CLOSEDOC", Tone(2)) +
                                          Sound("WARNINGMSG", Tone(3)) + Sound("HELP", Tone(4)) +
                                          Sound("COPY", Tone(5)) + Sound("DELETE", Tone(6)) +
                                          Sound("AUTOSAVE", Tone(7)) +
                                          Sound("AUTOCORRECT", Tone(8)) + Sound("PASTE", Tone(9)) +
                                          Sound("CUT", Tone(10)) + Sound("UNDO", Tone(11)) +
                                          Sound("REDO", Tone(12)) + Sound("BOLD", Tone(13))));
        auto device = std::make_unique<TRecordingSoundDevice>();
        Device = device.get();
        Manager = std::make_unique<TSoundManager>(std::move(device), NoStore, false);
        Manager->Settings.SchemeFile = SchemePath;
        Manager->Settings.WavOverrides = {{KeyWav, evTypeDefaultKey},
                                          {ClickWav, evMouseClick},
                                          {Home.Root + "missing.wav", evCloseDoc}};
        Manager->Ticks = [this] { return Now; };
        Reload();
    }
    void Reload() {
        Manager->LoadScheme();
        Device->Calls.clear();
    }
    void TearDown() override {
        Manager.reset();
        SetMessageBoxService(nullptr);
        ActiveDocumentKeyDownCount = nullptr;
    }

    // What the event's play did: the one new call, or nothing.
    std::vector<TSoundCall> Play(int32_t eventId) {
        const size_t before = Device->Calls.size();
        Manager->PlayEvent(eventId);
        return {Device->Calls.begin() + static_cast<ptrdiff_t>(before), Device->Calls.end()};
    }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TSettingsStorage NoStore; // reads give defaults
    std::string KeyWav, ClickWav, SchemePath;
    TRecordingSoundDevice* Device = nullptr;
    std::unique_ptr<TSoundManager> Manager;
    uint32_t Now = 1000;
};

TEST_F(SoundsTest, CustomFileThenSchemeThenBeepForMessageBoxes) {
    const struct {
        int32_t Event;
        const char* File; // a custom file played, or
        int Tone;         // the scheme's tone played, or
        uint32_t Beep;    // the beep type, or nothing at all
    } cases[] = {
        {evOpenDoc, nullptr, 1, 0},
        {evTypeDefaultKey, "key.wav", 0, 0},
        {evTypeKeyA, "key.wav", 0, 0}, // every keystroke shares the default key's file
        {evTypeKey0 + 9, "key.wav", 0, 0},
        {evTypeSpace, "key.wav", 0, 0},
        {evTypeBreak, "key.wav", 0, 0},
        {12450, "key.wav", 0, 0},
        {evTypeEndOfLineWarning, nullptr, 0, 0}, // keeps its own, and has none
        {evTypeCapsNumLockWarning, nullptr, 0, 0},
        {evMouseDoubleClick, "click.wav", 0, 0},
        {evCloseDoc, nullptr, 0, 0}, // its file is missing: no fall back to the scheme
        {evWarningMsg, nullptr, 3, 0},
        {evErrorMsg, nullptr, 0, mbIconHand},
        {evInformationMsg, nullptr, 0, mbIconAsterisk},
        {evConfirmationMsg, nullptr, 3, 0}, // no sound of its own: the warning's
        {evSaveDoc, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Event);
        Device->FinishAll();
        const std::vector<TSoundCall> calls = Play(c.Event);
        if (c.File == nullptr && c.Tone == 0 && c.Beep == 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        if (c.Beep != 0) {
            EXPECT_EQ(calls[0].Kind, TSoundCall::Beep);
            EXPECT_EQ(calls[0].Flags, c.Beep);
        } else if (c.File != nullptr) {
            // Read by the manager and played from memory.
            EXPECT_EQ(calls[0].Kind, TSoundCall::Stream);
            EXPECT_TRUE(calls[0].FileName.empty());
            EXPECT_EQ(Bytes(calls[0].Image), ReadFileOrEmpty(Home.Root + c.File));
        } else {
            EXPECT_EQ(calls[0].Kind, TSoundCall::Stream);
            EXPECT_EQ(Bytes(calls[0].Image), Tone(static_cast<uint8_t>(c.Tone)));
        }
    }
    EXPECT_EQ(Device->OpenStreamsCalls, 1);
    EXPECT_TRUE(Box.Asked.empty());
}

// A key's sound is decoded once and kept, not read from disk at every key; a changed file
// is read again, and a sound longer than a key may have is refused for keys only.
TEST_F(SoundsTest, CustomSoundsAreReadOnceAndLongOnesAreRefusedForKeys) {
    const TWaveImage first = Play(evTypeKeyA).at(0).Image;
    Device->FinishAll();
    EXPECT_EQ(Play(evTypeSpace).at(0).Image, first) << "the same bytes, not read again";
    Device->FinishAll();
    WriteTestFile(KeyWav, Tone(22, 100));
    EXPECT_EQ(Bytes(Play(evTypeKeyA).at(0).Image), Tone(22, 100));
    Device->FinishAll();

    const std::vector<uint8_t> samples(4 * 16000); // four seconds of 16-bit mono at 8 kHz
    const std::vector<uint8_t> image =
        BuildWaveImage(TWaveFormat{WAVE_FORMAT_PCM, 1, 8000, 2, 16}, samples);
    const std::string longWav =
        WriteTestFile(Home.Root + "long.wav", std::string(image.begin(), image.end()));
    Manager->Settings.WavOverrides = {{longWav, evTypeDefaultKey}, {longWav, evOpenDoc}};
    EXPECT_TRUE(Play(evTypeKeyA).empty());
    EXPECT_TRUE(Play(evTypeDefaultKey).empty());
    EXPECT_EQ(Play(evOpenDoc).size(), 1u) << "long enough for other events";
}

TEST_F(SoundsTest, SystemSoundsTakeTheSchemesMessageSoundsElseTheBell) {
    const struct {
        uint32_t Type;
        bool WarningOff; // the warning event switched off
        int Tone;        // the scheme's tone played, or
        uint32_t Beep;   // the bell of this type
    } cases[] = {
        {mbIconExclamation, false, 3, 0},
        {mbIconQuestion, false, 3, 0}, // a question without a sound sounds as a warning
        {mbIconQuestion, true, 0, mbIconQuestion},
        {mbIconHand, false, 0, mbIconHand},
        {mbIconAsterisk, false, 0, mbIconAsterisk},
        {0, false, 0, 0}, // a type with no event: the plain bell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        Manager->Settings.DisabledEvents =
            c.WarningOff ? std::vector<int32_t>{evWarningMsg} : std::vector<int32_t>{};
        Device->FinishAll();
        Device->Calls.clear();
        Manager->PlaySystemSound(c.Type);
        ASSERT_EQ(Device->Calls.size(), 1u);
        if (c.Tone != 0) {
            EXPECT_EQ(Device->Calls[0].Kind, TSoundCall::Stream);
            EXPECT_EQ(Bytes(Device->Calls[0].Image), Tone(static_cast<uint8_t>(c.Tone)));
        } else {
            EXPECT_EQ(Device->Calls[0].Kind, TSoundCall::Beep);
            EXPECT_EQ(Device->Calls[0].Flags, c.Beep);
        }
    }
    Manager->DisableSounds();
    Device->Calls.clear();
    Manager->PlaySystemSound(mbIconHand);
    EXPECT_TRUE(Device->Calls.empty());
    Manager->EnableSounds();
}

TEST_F(SoundsTest, SilencedEvents) {
    Manager->Settings.DisabledEvents = {evTypeDefaultKey, evOpenDoc, -1};
    EXPECT_TRUE(Play(evOpenDoc).empty());
    EXPECT_TRUE(Play(evTypeDefaultKey).empty()); // disabled despite its custom file
    EXPECT_EQ(Play(evTypeKeyA).size(), 1u);      // only the default key itself is off
    EXPECT_FALSE(Manager->IsTypingSoundEnabled());
    EXPECT_FALSE(Manager->HasEventSound(evOpenDoc));
    EXPECT_TRUE(Manager->HasEventSound(evTypeKeyA));
    EXPECT_TRUE(Manager->HasEventSound(evBold));
    EXPECT_FALSE(Manager->HasEventSound(evItalic));

    Manager->DisableSounds();
    Manager->DisableSounds();
    Manager->EnableSounds();
    EXPECT_TRUE(Play(evBold).empty()); // still one level deep
    Manager->EnableSounds();
    Device->FinishAll();
    EXPECT_EQ(Play(evBold).size(), 1u);

    Manager->ShutDownRun = true;
    Device->FinishAll();
    EXPECT_TRUE(Play(evBold).empty());
}

TEST_F(SoundsTest, HeldKeyDoesNotRestartItsSound) {
    SoundManager = std::move(Manager);
    int32_t keyDowns = 1;
    ActiveDocumentKeyDownCount = [&] { return keyDowns; };
    PlaySoundEvent(evDelete);
    EXPECT_EQ(Device->StreamsCreated, 1);
    keyDowns = 4; // the key repeats while its sound plays
    PlaySoundEvent(evDelete);
    PlaySoundEvent(evDelete);
    EXPECT_EQ(Device->StreamsCreated, 1);
    EXPECT_EQ(SoundManager->NoRestartEvent, 0); // only for the one play
    Device->FinishAll();
    PlaySoundEvent(evDelete);
    EXPECT_EQ(Device->StreamsCreated, 2);
    // A single press restarts even while the last sound plays.
    keyDowns = 1;
    PlaySoundEvent(evDelete);
    EXPECT_EQ(Device->StreamsCreated, 3);

    // AUTOSAVE never restarts, whatever the keyboard does.
    PlaySoundEvent(evAutoSave);
    PlaySoundEvent(evAutoSave);
    EXPECT_EQ(Device->StreamsCreated, 4);
    Manager = std::move(SoundManager);
}

TEST_F(SoundsTest, SixPlayingSoundsLetOnlyPriorityEventsThrough) {
    for (int32_t id : {evOpenDoc, evBold, evHelp, evPaste, evCut, evUndo})
        Manager->PlayEvent(id);
    ASSERT_EQ(Device->PlayingStreams(), 6);
    const TWaveImage copy = Manager->Scheme()->GetWave(evCopy);
    EXPECT_FALSE(Manager->PlayWave({}, copy, evCopy));
    EXPECT_EQ(Device->StreamsCreated, 6);
    EXPECT_TRUE(Manager->PlayWave({}, Manager->Scheme()->GetWave(evAutoCorrect), evAutoCorrect));
    EXPECT_EQ(Device->PlayingStreams(), 7);
    // One sound ends: it is collected on the next play, and COPY fits again.
    Device->FinishAll();
    EXPECT_TRUE(Manager->PlayWave({}, copy, evCopy));
    EXPECT_EQ(Manager->PlayingSounds.size(), 1u);
}

TEST_F(SoundsTest, DeviceThatCannotStreamPlaysOneSoundAtATime) {
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "no buffer" : "no device");
        auto device = std::make_unique<TRecordingSoundDevice>();
        device->DeviceOpens = opens;
        device->BuffersMade = false;
        TRecordingSoundDevice* d = device.get();
        TSoundManager manager(std::move(device), NoStore, false);
        manager.Settings = Manager->Settings;
        manager.PlayEvent(evOpenDoc);
        manager.PlayEvent(evBold);
        EXPECT_EQ(d->OpenStreamsCalls, 1);
        EXPECT_EQ(d->StreamsCreated, opens ? 1 : 0); // given up for the rest of the run
        std::vector<TSoundCall> played;
        std::copy_if(d->Calls.begin(), d->Calls.end(), std::back_inserter(played),
                     [](const TSoundCall& c) { return c.Kind != TSoundCall::StopSound; });
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[1].Kind, TSoundCall::PlaySound);
        EXPECT_EQ(played[1].Flags, sndAsync | sndNoDefault | sndMemory);
        EXPECT_EQ(Bytes(played[1].Image), Tone(13));
        // Each new sound cut the one before.
        EXPECT_EQ(d->Calls[d->Calls.size() - 2].Kind, TSoundCall::StopSound);
    }
}

TEST_F(SoundsTest, OneAtATimeRules) {
    Device->Streams = false;
    // A protected sound is neither cut nor interrupted by the next play.
    Manager->PlayEvent(evAutoSave);
    Manager->ProtectCurrentSound = true;
    size_t before = Device->Calls.size();
    EXPECT_FALSE(Manager->PlayWave({}, Manager->Scheme()->GetWave(evBold), evBold));
    ASSERT_EQ(Device->Calls.size(), before + 1);
    EXPECT_EQ(Device->Calls.back().Flags,
              sndAsync | sndNoDefault | sndMemory | sndNoStop | sndNoWait);
    EXPECT_TRUE(Manager->ProtectCurrentSound); // kept until a play succeeds
    Device->FinishAll();
    EXPECT_TRUE(Manager->PlayWave(KeyWav, nullptr, evTypeKeyA));
    EXPECT_EQ(Device->Calls.back().Flags,
              sndAsync | sndNoDefault | sndFileName | sndNoStop | sndNoWait);
    EXPECT_FALSE(Manager->ProtectCurrentSound);

    // The exit sound plays to its end; a slow call is noted only for background plays.
    Manager->Ticks = [this] { return Now += 150; };
    Manager->Asynchronous = false;
    Manager->PlayEvent(evBold);
    EXPECT_EQ(Device->Calls.back().Flags, sndNoDefault | sndMemory);
    EXPECT_FALSE(Manager->LastPlayWasSlow);
    Manager->Asynchronous = true;
    Manager->PlayEvent(evBold);
    EXPECT_TRUE(Manager->LastPlayWasSlow);
}

TEST_F(SoundsTest, DamagedWaveStaysSilentAndKeepsStreaming) {
    Manager->Settings.SchemeFile =
        WriteTestFile(Home.Root + "bad.vsn",
                      Scheme(Sound("BOLD", "not a wave at all") + Sound("ITALIC", Tone(1))));
    Manager->Settings.WavOverrides = {{WriteTestFile(Home.Root + "bad.wav", "RIFF"), evUnderline}};
    Reload();
    EXPECT_TRUE(Play(evBold).empty());
    EXPECT_TRUE(Play(evUnderline).empty());
    const std::vector<TSoundCall> calls = Play(evItalic);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Kind, TSoundCall::Stream);
}

TEST_F(SoundsTest, CorruptSchemeIsReplacedByTheEmptyOne) {
    const std::string corrupt = WriteTestFile(Home.Root + "corrupt.vsn", "VSN?");
    for (uint16_t answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer);
        Box.Asked.clear();
        Box.Answers = {mrOK, answer}; // the container's error, then the question
        Manager->Settings.SchemeFile = corrupt;
        Manager->LoadScheme();
        ASSERT_EQ(Box.Asked.size(), 2u);
        EXPECT_EQ(Box.Asked[1].MsgType, mtWarning);
        EXPECT_EQ(Box.Asked[1].Text,
                  "File \"" + corrupt +
                      "\" is corrupted, or is not a valid data plugin.\rDo you wish to retain "
                      "this data plugin and make another attempt later?");
        EXPECT_EQ(Manager->Settings.SchemeFile, answer == mrYes ? corrupt : "");
        EXPECT_TRUE(Manager->SchemeLoaded);
        EXPECT_TRUE(Manager->Scheme()->Valid);
        EXPECT_EQ(Manager->SuppressCount, 0);
        // Custom files and beeps still sound.
        Device->FinishAll();
        EXPECT_EQ(Play(evTypeKeyA).size(), 1u);
        EXPECT_EQ(Play(evErrorMsg).size(), 1u);
        EXPECT_TRUE(Play(evOpenDoc).empty());
    }
}

TEST_F(SoundsTest, SettingsRoundTripThroughTheSettingsFile) {
    TSoundSettings settings;
    settings.SchemeFile = SchemePath;
    settings.DisabledEvents = {evOpenDoc, evTypeDefaultKey};
    settings.WavOverrides = {{KeyWav, evTypeDefaultKey}, {ClickWav, evMouseClick}};
    const std::string ini = Home.Root + "sounds.ini";
    {
        TIniFile out(ini, true);
        out.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
        settings.Save(out);
        EXPECT_EQ(out.KeyPrefix, "\\Software\\Velmoran Word Processor\\");
        EXPECT_NE(out.Text().find("[\\Software\\Velmoran Word Processor\\Sounds\\Overrides]"),
                  std::string::npos);
        out.Save();
    }
    TIniFile in(ini, false);
    in.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
    TSoundSettings loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded, settings);

    // The manager reads them at creation, unless the command line says not to.
    for (bool load : {true, false}) {
        TSoundManager manager(std::make_unique<TRecordingSoundDevice>(), in, load);
        EXPECT_EQ(manager.Settings == settings, load);
        EXPECT_EQ(manager.Settings == TSoundSettings(), !load);
    }
}

TEST_F(SoundsTest, SettingsReaderKeepsToWhatTheFileHolds) {
    const std::string ini = WriteTestFile(
        Home.Root + "odd.ini", "[\\Software\\Velmoran Word Processor\\Sounds\\Disabled Events]\n"
                               "Count=3\n0=2020\n2=12000\n"
                               "[\\Software\\Velmoran Word Processor\\Sounds\\Overrides]\n"
                               "Count=2147483647\n0=12000\nWav0=\n1=13000\nWav1=c.wav\n");
    TIniFile in(ini, false);
    TSoundSettings loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded.DisabledEvents, (std::vector<int32_t>{2020, -1, 12000}));
    // The empty file name is dropped; the huge count is cut, not walked to the end.
    EXPECT_EQ(loaded.WavOverrides, (std::vector<TWavOverride>{{"c.wav", 13000}}));
}

TEST(EventNamesTest, SortedTableFindsExactNames) {
    for (size_t i = 1; i < EventNames.size(); ++i)
        EXPECT_LT(std::string_view(EventNames[i - 1].Name), std::string_view(EventNames[i].Name));
    const struct {
        const char* Name;
        int32_t Id;
    } cases[] = {
        {"ABOUT", evAbout},
        {"WRITINGTARGET", evWritingTarget},
        {"BOLD", evBold},
        {"Bold", -1},
        {"TYPE_CAPSLOCK", 12420},
        {"TYPE_CAPS_NUM_LOCK_WARNING", 12470},
        {"TYPE_KEY_0", 12200},
        {"TYPE_KEY_9", 12209},
        {"TYPE_KEY_A", 12100},
        {"TYPE_KEY_Z", 12125},
        {"VOZEZADID", 2190},
        {"DAVEVUVODE_CUT", 2385},
        {"", -1},
        {"TYPE_KEY_", -1},
        {"ZZZ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSoundEvent(c.Name), c.Id) << c.Name;
}

} // namespace
} // namespace vel
