/*
 * Writes small plugin files byte by byte and reads them back, to pin down the binary layout and
 * the answer to broken input. A file is a four-byte magic followed by elements. Open checks the
 * magic and builds the top-level list; a nested list is then made from the payload range of one of
 * its elements. The files go to the test output folder, and some names are written more than once.
 */
#include "core/DataPlugin.h"

#include "platform/system/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vel {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t SoundSchemeMagic = 0xAFE54C04;

// The explicit length keeps the zero byte, at which a plain C string would end. The bytes are kind
// 1 and name length 0.
const std::string KindOneNoName("\x01\x00", 2);

// Writes the low byte first: U32(50) gives the bytes 32 00 00 00 in hex.
std::string U32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The leading length counts all that follows it: two header bytes, name and payload. Element("A",
// "b") therefore starts with 2 + 1 + 1 = 4. The name length is a single byte, so a name must stay
// below 256 bytes.
std::string Element(std::string_view name, std::string_view payload, uint8_t kind = 1) {
    return U32(static_cast<uint32_t>(2 + name.size() + payload.size())) + static_cast<char>(kind) +
           static_cast<char>(name.size()) + std::string(name) + std::string(payload);
}

std::string WritePlugin(const std::string& name, std::string_view bytes) {
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "dataplugin";
    fs::create_directories(folder);
    const std::string path = (folder / name).string();
    WriteFileAtomic(path, bytes);
    return path;
}

TEST(DataPluginTest, SoundSchemeTreeReadsByName) {
    const std::string wave(3000, '\x7F');
    const std::string sound =
        Element("SOUND", Element("EVENT", "Startup") + Element("WAVE", wave, 2), 3);
    const std::string path = WritePlugin(
        "scheme.vsn", U32(SoundSchemeMagic) + sound + Element("SOUND", Element("EVENT", "Exit")) +
                          Element("", "") + Element("SOUND", ""));
    TDataPlugin plugin;
    ASSERT_TRUE(plugin.Open(path, SoundSchemeMagic)) << plugin.LastError;
    const auto& top = plugin.Elements->Elements;
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].Kind, 3);
    // Find compares case exactly and returns a pointer to the list's own entry, not to a copy.
    EXPECT_EQ(plugin.Elements->Find("SOUND"), &top[0]); // the first of two
    EXPECT_EQ(plugin.Elements->Find("sound"), nullptr);
    EXPECT_EQ(top[2].Name, "");
    EXPECT_EQ(top[2].GetSize(), 0);

    // The payload of this element is itself a run of elements, so a list over its range reads the
    // children. A name that is missing gives the default passed in.
    TDPElementList first(top[0].PayloadStart, top[0].ElementEnd, &plugin);
    EXPECT_EQ(first.ReadString("EVENT", "none"), "Startup");
    EXPECT_EQ(first.ReadString("NAME", "none"), "none");
    const TDPElement* data = first.Find("WAVE");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Kind, 2);
    // GetSize counts the payload without header and name, which is just the room that Read needs.
    std::string buffer(static_cast<size_t>(data->GetSize()), '\0');
    EXPECT_EQ(data->Read(buffer.data()), 3000);
    EXPECT_EQ(buffer, wave);

    EXPECT_EQ(
        TDPElementList(top[1].PayloadStart, top[1].ElementEnd, &plugin).ReadString("EVENT", ""),
        "Exit");
    // An empty payload has equal start and end and gives an empty list, not an error.
    EXPECT_TRUE(TDPElementList(top[3].PayloadStart, top[3].ElementEnd, &plugin).Elements.empty());
}

TEST(DataPluginTest, DamagedFilesAreRefused) {
    const std::string magic = U32(SoundSchemeMagic);
    // Each invalid row breaks one rule. A length of 3 leaves one byte after the two header bytes,
    // but the name claims five; a length of 1 does not even cover the header. The huge length
    // would wrap round if it were added to a position in 32 bits. The magic alone is a valid file
    // without elements.
    struct Case {
        const char* What;
        std::string Bytes;
        bool Valid;
    } cases[] = {
        {"magic only", magic, true},
        {"short", magic.substr(0, 3), false},
        {"wrong magic", U32(0x12345678) + Element("A", "b"), false},
        {"last element claims too much", magic + Element("A", "b") + U32(50) + "\x01\x01X", false},
        {"length below the name", magic + U32(3) + "\x01\x05NAMES", false},
        {"length below two", magic + U32(1) + KindOneNoName, false},
        {"huge length", magic + U32(0xFFFFFFFF) + KindOneNoName, false},
        {"header cut", magic + "\x02", false},
    };
    for (const Case& c : cases) {
        const std::string path = WritePlugin("case.vsn", c.Bytes);
        TDataPlugin plugin;
        EXPECT_EQ(plugin.Open(path, SoundSchemeMagic), c.Valid) << c.What;
        if (!c.Valid)
            EXPECT_EQ(plugin.LastError, "File \"" + path + "\" is not a valid data plugin")
                << c.What;
        else
            EXPECT_TRUE(plugin.Elements->Elements.empty());
    }

    // A nested element running past its parent's payload is found when the list is built.
    const std::string path =
        WritePlugin("nested.vsn", magic + Element("P", U32(10) + KindOneNoName) +
                                      Element("Q", std::string(20, 'q')));
    TDataPlugin plugin;
    // Open succeeds because the lengths of P and Q are right. The child in P claims 10 bytes where
    // 2 are left, and the 20 bytes of Q behind it keep the claim inside the file, so the parent's
    // end is the limit that must catch it. Here the constructor throws, where Open returns false.
    ASSERT_TRUE(plugin.Open(path, SoundSchemeMagic));
    const TDPElement& parent = plugin.Elements->Elements[0];
    EXPECT_THROW(TDPElementList(parent.PayloadStart, parent.ElementEnd, &plugin), EDataPluginError);
}

TEST(DataPluginTest, MissingFileOffersRetry) {
    const std::string path =
        (fs::path(VELMORAN_TEST_OUTPUT) / "dataplugin" / "absent.vsn").string();
    TDataPlugin plugin;
    int asked = 0;
    // Returning true asks for another attempt. The first call creates nothing, so a second
    // follows; that one writes a bare magic of 7, which the next attempt accepts.
    plugin.AskRetry = [&](const std::string& message) {
        EXPECT_EQ(message, "Cannot open file \"" + path + "\".");
        if (++asked == 2) WritePlugin("absent.vsn", U32(7));
        return true;
    };
    // A file left by an earlier run would let the first attempt succeed without a question.
    fs::remove(path);
    EXPECT_TRUE(plugin.Open(path, 7));
    EXPECT_EQ(asked, 2);
    fs::remove(path);
    TDataPlugin cancelled;
    // With no AskRetry set, a missing file makes Open fail at once.
    EXPECT_FALSE(cancelled.Open(path, 7));
}

TEST(DataPluginTest, DataFileNamesFallBackToTheUserDataFolder) {
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "dataplugin" / "userdata";
    fs::create_directories(folder);
    WriteFileAtomic((folder / "Chimes.vsn").string(), "x");
    const std::string present = WritePlugin("Present.vsn", "x");
    // A path that exists is returned unchanged. Otherwise the bare file name is tried in the given
    // folder, and if it is not there either, the original path comes back.
    EXPECT_EQ(ResolveDataFileName(present, folder.string()), present);
    EXPECT_EQ(ResolveDataFileName("/nowhere/Chimes.vsn", folder.string()),
              (folder / "Chimes.vsn").string());
    EXPECT_EQ(ResolveDataFileName("/nowhere/Other.vsn", folder.string()), "/nowhere/Other.vsn");
}

} // namespace
} // namespace vel
