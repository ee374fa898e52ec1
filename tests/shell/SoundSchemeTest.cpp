/*
 * Writes small scheme files into a scratch directory, loads them with TSoundScheme and checks
 * which events get a sound. Loading and inflating are judged apart: a broken container makes the
 * whole scheme invalid, while a broken wave leaves it valid and costs just that sound its image.
 * Message boxes go to a recording service, so a test can count them and queue the answers. The
 * last test calls InflateLimited directly to pin down its size limit.
 */
#include "shell/SoundScheme.h"

#include "shell/Events.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/SchemeFiles.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;

class SoundSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxService(&Box); }
    // Box is a member and is destroyed after TearDown, so the service must let go of it here or
    // keep a dangling pointer.
    void TearDown() override { SetMessageBoxService(nullptr); }

    // The name is appended to Home.Root as it is, with no separator added here. The returned path
    // is what the tests hand to TSoundScheme.
    std::string Write(const std::string& name, std::string_view bytes) {
        return WriteTestFile(Home.Root + name, bytes);
    }

    TScratchHome Home;
    TRecordingMessageBox Box;
};

TEST_F(SoundSchemeTest, WrittenSchemeReadsBackEverySound) {
    const std::string open = Tone(1), bold = Tone(2, 3000), exitSound = Tone(3);
    const std::string path =
        Write("round.vsn", Scheme(Sound("OPENDOC", open) + Element("AUTHOR", "someone") +
                                  Sound("BOLD", bold) + Sound("EXIT", exitSound)));
    TSoundScheme scheme(path);
    ASSERT_TRUE(scheme.Valid);
    EXPECT_TRUE(Box.Asked.empty());
    ASSERT_EQ(scheme.Samples.size(), 3u); // the AUTHOR element is no sound
    EXPECT_EQ(Bytes(scheme.GetWave(evOpenDoc)), open);
    EXPECT_EQ(Bytes(scheme.GetWave(evBold)), bold);
    EXPECT_EQ(Bytes(scheme.GetWave(evExit)), exitSound);
    EXPECT_FALSE(scheme.HasEvent(evCloseDoc));
    EXPECT_EQ(scheme.GetWave(evCloseDoc), nullptr);
    // Inflated once and kept: the same image comes back.
    EXPECT_EQ(scheme.GetWave(evBold), scheme.GetWave(evBold));
}

TEST_F(SoundSchemeTest, SamplesThatNeverMatch) {
    const std::string path =
        Write("names.vsn", Scheme(Sound("OPENDOC", Tone(1)) + Sound("Bold", Tone(2)) +
                                  Element("SOUND", Element("EVENT", "ITALIC"), 1) + // no WAVE
                                  Sound("OPENDOC", Tone(4)) + Sound("NO_SUCH_EVENT", Tone(5))));
    TSoundScheme scheme(path);
    ASSERT_TRUE(scheme.Valid);
    // Unmatched entries stay in the list, so positions follow the file: 0 and 3 are OPENDOC, 1 is
    // Bold, 2 has no WAVE, 4 is the unknown name.
    ASSERT_EQ(scheme.Samples.size(), 5u);
    EXPECT_EQ(scheme.Samples[1]->EventName, "Bold");
    EXPECT_EQ(scheme.Samples[1]->EventId, -1); // names are case-sensitive
    EXPECT_FALSE(scheme.HasEvent(evBold));
    EXPECT_FALSE(scheme.HasEvent(evItalic));
    // Sample 1 holds the id -1 itself, so a plain search by id would find it; -1 has to mean no
    // event.
    EXPECT_EQ(scheme.IndexOfEvent(-1), -1);
    // Of two sounds for one event the later wins.
    EXPECT_EQ(scheme.IndexOfEvent(evOpenDoc), 3);
    EXPECT_EQ(Bytes(scheme.GetWave(evOpenDoc)), Tone(4));
}

TEST_F(SoundSchemeTest, EmptyNameIsTheValidEmptyScheme) {
    TSoundScheme scheme("");
    EXPECT_TRUE(scheme.Valid);
    EXPECT_FALSE(scheme.HasEvent(evOpenDoc));
    EXPECT_TRUE(Box.Asked.empty());
}

TEST_F(SoundSchemeTest, DamagedFilesLeaveTheSchemeInvalid) {
    const std::string good = Sound("OPENDOC", Tone(1));
    std::string cutShort = Scheme(good + good);
    // The first sound is still whole; the missing 10 bytes come off the second.
    cutShort.resize(cutShort.size() - 10);
    // A SOUND whose inner element claims more than the SOUND holds.
    const std::string badInner = Element("SOUND", U32(500) + std::string(4, 'x'), 1);
    const struct {
        const char* Name;
        std::string Bytes;
        bool ErrorBox; // the container's own "not a valid data plugin" box
    } cases[] = {
        {"wrong magic", Scheme(good, 0xAFE54C05), true},
        {"three bytes", std::string("\x04\x4C\xE5", 3), true},
        {"last element cut short", cutShort, true},
        {"inner list past its element", Scheme(good + badInner), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Box is shared by all cases, and the count below must cover this load alone.
        Box.Asked.clear();
        TSoundScheme scheme(Write("damaged.vsn", c.Bytes));
        EXPECT_FALSE(scheme.Valid);
        // Two of the cases begin with an intact OPENDOC, yet a failed load offers none of the
        // sounds read before the damage.
        EXPECT_FALSE(scheme.HasEvent(evOpenDoc));
        ASSERT_EQ(Box.Asked.size(), c.ErrorBox ? 1u : 0u);
        if (c.ErrorBox) {
            EXPECT_EQ(Box.Asked[0].MsgType, mtError);
            EXPECT_NE(Box.Asked[0].Text.find("is not a valid data plugin"), std::string::npos);
        }
    }
    TSoundScheme inner(Write("inner.vsn", Scheme(good + badInner)));
    // The offset counts from the start of the file, past the good sound and into the bad one: with
    // a good sound of 100 bytes it would be 115.
    EXPECT_EQ(inner.ErrorOffset, 4 + static_cast<int64_t>(good.size()) + 6 + 5);
}

TEST_F(SoundSchemeTest, MissingFileAsksRetryAndGivesUpOnCancel) {
    // Answers are used in order: Retry leads to a second failed open and a second box, and Cancel
    // ends the loop.
    Box.Answers = {mrRetry, mrCancel};
    TSoundScheme scheme(Home.Root + "gone.vsn");
    EXPECT_FALSE(scheme.Valid);
    ASSERT_EQ(Box.Asked.size(), 2u);
    EXPECT_EQ(Box.Asked[0].Text, "Cannot open file \"" + Home.Root + "gone.vsn\".");
    EXPECT_EQ(Box.Asked[0].Buttons, ButtonBit(mbRetry) | ButtonBit(mbCancel));
}

TEST_F(SoundSchemeTest, FifoIsRefusedWithoutWaiting) {
    const std::string path = Home.Root + "pipe.vsn";
    // A blocking open of a FIFO for reading waits for a writer, and none ever comes here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    TSoundScheme scheme(path);
    EXPECT_FALSE(scheme.Valid);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_NE(Box.Asked[0].Text.find("is not a valid data plugin"), std::string::npos);
}

TEST_F(SoundSchemeTest, WaveThatDoesNotInflateGivesNoImage) {
    std::string cut = Zlib(Tone(1));
    // Half a stream starts correctly and then ends early, unlike the raw tone, which was never
    // compressed.
    cut.resize(cut.size() / 2);
    const std::string raw = Tone(2); // stored without zlib
    const std::string path =
        Write("waves.vsn",
              Scheme(Element("SOUND", Element("EVENT", "OPENDOC") + Element("WAVE", cut), 1) +
                     Element("SOUND", Element("EVENT", "BOLD") + Element("WAVE", raw), 1) +
                     Element("SOUND", Element("EVENT", "ITALIC") + Element("WAVE", ""), 1)));
    TSoundScheme scheme(path);
    ASSERT_TRUE(scheme.Valid); // the container is sound; the images are not
    for (int32_t id : {evOpenDoc, evBold, evItalic}) {
        // Having an event does not promise an image, so callers must still check GetWave for null.
        // An empty WAVE element counts as a sound, whereas a SOUND with no WAVE at all does not.
        EXPECT_TRUE(scheme.HasEvent(id)) << id;
        EXPECT_EQ(scheme.GetWave(id), nullptr) << id;
    }
}

TEST(InflateLimitedTest, OutputStopsAtTheLimit) {
    const std::string zeros(100000, '\0');
    const std::string packed = Zlib(zeros);
    const std::span<const uint8_t> input(reinterpret_cast<const uint8_t*>(packed.data()),
                                         packed.size());
    EXPECT_EQ(InflateLimited(input, zeros.size()).size(), zeros.size());
    // The limit is inclusive: 100000 bytes fit a limit of 100000, but at 99999 the result is
    // empty, not a truncated image.
    EXPECT_TRUE(InflateLimited(input, zeros.size() - 1).empty());
    EXPECT_TRUE(InflateLimited(input, 1000).empty());
    // A zlib stream ends in a four-byte Adler-32 checksum; without it the data is complete but
    // unverified, and is refused.
    EXPECT_TRUE(InflateLimited(input.first(input.size() - 4), zeros.size()).empty()); // no check
    EXPECT_TRUE(InflateLimited({}, 10).empty());
}

} // namespace
} // namespace vel
