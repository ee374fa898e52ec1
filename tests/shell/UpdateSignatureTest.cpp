// The signature of the update description, checked with a key made at test time.

#include "shell/UpdateCheck.h"

#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/UpdateSigning.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Each failing row spoils one thing about a valid set of content, signature and key, apart from
// the row where signature and key are both empty.
TEST(UpdateSignature, OnlyTheMakersSignatureOfTheSameBytesPasses) {
    test::TScratchHome home;
    test::TTestSigningKey maker, other;
    const std::string description = "[General]\nUpdate_Count=1\n[Update_1]\nVersion=9.0\n";
    const std::string file = home.Root + "update.txt", sig = home.Root + "update.txt.sig";
    const std::string good = maker.Sign(description);
    // An Ed25519 signature has 64 bytes, hence 128 digits. The test stops here if signing failed,
    // because the rows below cut and compare this text.
    ASSERT_EQ(good.size(), 128u);
    struct Case {
        const char* what;
        std::string content, signature, key;
        bool valid;
    } cases[] = {
        {"signed", description, good + "\n", maker.PublicKeyHex(), true},
        {"upper-case digits", description, "", maker.PublicKeyHex(), true},
        {"one byte changed", description + " ", good, maker.PublicKeyHex(), false},
        {"another key", description, good, other.PublicKeyHex(), false},
        {"another signer", description, other.Sign(description), maker.PublicKeyHex(), false},
        {"cut short", description, good.substr(0, 126), maker.PublicKeyHex(), false},
        {"not hexadecimal", description, std::string(128, 'z'), maker.PublicKeyHex(), false},
        {"empty", description, "", "", false},
        {"a key too short", description, good, maker.PublicKeyHex().substr(2), false},
    };
    // The reference is not const because the upper-case row starts with an empty signature and
    // gets it here, digit by digit, from the good one.
    for (Case& c : cases) {
        if (std::string(c.what) == "upper-case digits")
            for (char ch : good)
                c.signature += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Both files are replaced for every row, so nothing of the previous row remains.
        WriteFileAtomic(file, c.content);
        WriteFileAtomic(sig, c.signature);
        EXPECT_EQ(VerifyUpdateSignature(file, sig, c.key), c.valid) << c.what;
    }
    // The description and key are the valid pair again, so the missing signature file is the only
    // reason left to refuse.
    std::remove(sig.c_str());
    WriteFileAtomic(file, description);
    EXPECT_FALSE(VerifyUpdateSignature(file, sig, maker.PublicKeyHex())); // no signature
}

TEST(UpdateSignature, TheBuildsKeyUnlessTestsSetOne) {
    EXPECT_EQ(UpdatePublicKey(), BuiltUpdatePublicKey);
    // The key set here outlives the call, so it has to be reset before the test ends or later
    // tests in the same process would see "ab".
    SetUpdatePublicKey("ab");
    EXPECT_EQ(UpdatePublicKey(), "ab");
    ResetUpdatePublicKey();
    EXPECT_EQ(UpdatePublicKey(), BuiltUpdatePublicKey);
}

} // namespace
} // namespace vel
