#include "core/Encrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vel {
namespace {

std::vector<uint8_t> Sample(size_t length) {
    std::vector<uint8_t> data(length);
    uint32_t state = 12345;
    for (uint8_t& b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return data;
}

std::string Hex(const TDigest& digest) {
    std::string text;
    char pair[3];
    for (uint8_t b : digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// The cipher as written down, a byte at a time: eight rounds of sixteen-bit products, S and
// T carried from round to round and byte to byte, and every key byte XORed with the plain
// byte once its keystream byte is taken.
struct TPlainPC1 {
    TDigest Key{};
    uint16_t S = 0, T = 0;

    uint8_t Next() {
        uint16_t inter = 0, left = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            auto word = static_cast<uint16_t>(Key[2 * i] << 8 | Key[2 * i + 1]);
            if (i > 0) word ^= left;
            const auto s = static_cast<uint16_t>(T + (S + i) * 20021 + word * 346);
            T = static_cast<uint16_t>(word * 346);
            S = s;
            left = static_cast<uint16_t>(word * 20021 + 1);
            inter ^= static_cast<uint16_t>(left ^ s);
        }
        return static_cast<uint8_t>((inter >> 8) ^ (inter & 0xFF));
    }
    void Feed(uint8_t plain) {
        for (uint8_t& b : Key)
            b ^= plain;
    }
};

TDigest PlainDigest(const TDigest& digestKey, const std::vector<uint8_t>& data) {
    TPlainPC1 key{digestKey};
    TDigest digest{};
    size_t c = 0;
    for (uint8_t b : data) {
        digest[c] = key.Next();
        key.Feed(b);
        c = (c + 1) % 16;
    }
    for (int round = 0; round < 160; ++round) {
        const uint8_t x = digest[c];
        digest[c] = key.Next();
        key.Feed(x);
        c = (c + 1) % 16;
    }
    return digest;
}

// The fast runs give the bytes of the cipher as written down, for digests and for long
// buffers under several keys, taken in pieces of any size (the running words carried
// between pieces).
TEST(EncryptTest, BuffersAndDigestsAreThoseOfTheCipherAsWrittenDown) {
    const std::vector<uint8_t> plain = Sample(100000);
    for (const uint8_t first : {uint8_t{0}, uint8_t{0x5A}, uint8_t{0xFF}}) {
        SCOPED_TRACE(first);
        TDigest seed{};
        seed.fill(first);
        seed[15] = 7;
        TEncryptionManager manager;
        const TDigest key = manager.Hash(seed.data(), seed.size());
        ASSERT_EQ(key,
                  PlainDigest(DefaultDigestKey, std::vector<uint8_t>(seed.begin(), seed.end())));

        TPlainPC1 inner{key}, outer{key};
        std::vector<uint8_t> expected = plain;
        for (uint8_t& b : expected) {
            const uint8_t once = b ^ inner.Next();
            inner.Feed(b);
            b = once ^ outer.Next();
            outer.Feed(once);
        }
        manager.SetKeysFromSeed(seed);
        std::vector<uint8_t> data = plain;
        size_t at = 0;
        for (size_t piece : {size_t{1}, size_t{2}, size_t{65536}, size_t{3}, size_t{20000}}) {
            manager.EncryptBuffer(data.data() + at, piece);
            at += piece;
        }
        manager.EncryptBuffer(data.data() + at, data.size() - at);
        EXPECT_TRUE(data == expected);
    }
}

TEST(EncryptTest, PiecesOfAnySizeGiveTheSameBytes) {
    const std::vector<uint8_t> plain = Sample(5000);
    const TDigest seed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TEncryptionManager manager;

    manager.SetKeysFromSeed(seed);
    manager.SetCheckBlock({});
    std::vector<uint8_t> whole = plain;
    manager.EncryptBuffer(whole.data(), whole.size());
    const TDigest wholeCheck = manager.CheckBlock();

    TDigest fold{};
    for (size_t i = 0; i < plain.size(); ++i)
        fold[i % 16] ^= plain[i];
    EXPECT_EQ(wholeCheck, fold);

    manager.SetKeysFromSeed(seed);
    manager.SetCheckBlock({});
    std::vector<uint8_t> pieces = plain;
    size_t at = 0;
    for (size_t size : {1u, 0u, 15u, 16u, 17u, 1000u, 3u}) {
        manager.EncryptBuffer(pieces.data() + at, size);
        at += size;
    }
    manager.EncryptBuffer(pieces.data() + at, pieces.size() - at);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(manager.CheckBlock(), wholeCheck);
    EXPECT_NE(whole, plain);

    // Deciphering from the same starting keys, again in other pieces, restores the data
    // and leaves the same check block.
    manager.SetKeysFromSeed(seed);
    manager.SetCheckBlock({});
    manager.DecryptBuffer(pieces.data(), 7);
    manager.DecryptBuffer(pieces.data() + 7, pieces.size() - 7);
    EXPECT_EQ(pieces, plain);
    EXPECT_EQ(manager.CheckBlock(), wholeCheck);
}

// Pinned: the bytes a buffer enciphers to must never change, whatever the pieces, or
// documents written by earlier builds stop opening. The keys are run long enough for the
// fed-back plaintext to take every value.
TEST(EncryptTest, EncipheredBytesArePinned) {
    const TDigest seed = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0x80, 0x7F, 0x55, 0xAA, 0x01};
    TEncryptionManager manager;
    for (size_t split : {size_t{0}, size_t{1}, size_t{4097}}) {
        SCOPED_TRACE(split);
        std::vector<uint8_t> data = Sample(20000);
        manager.SetKeysFromSeed(seed);
        manager.EncryptBuffer(data.data(), split);
        manager.EncryptBuffer(data.data() + split, data.size() - split);
        EXPECT_EQ(Hex(manager.Hash(data.data(), data.size())), "69d6c381ed6cf53412f5174958e7e944");
        manager.SetKeysFromSeed(seed);
        manager.DecryptBuffer(data.data(), data.size());
        EXPECT_EQ(data, Sample(20000));
    }
}

TEST(EncryptTest, DigestIsFixedAndLeavesTheKeysAlone) {
    TEncryptionManager manager;
    const TDigest empty = manager.Hash("", 0);
    EXPECT_EQ(manager.Hash("", 0), empty);
    // Pinned: files written by earlier builds must keep opening.
    EXPECT_EQ(Hex(empty), "a9dfc8c75fff2b310a30b720889b5314");
    EXPECT_EQ(Hex(manager.Hash("abc", 3)), "78dcf45f5f6dc877520cec8b72016be2");
    EXPECT_NE(manager.Hash("abd", 3), manager.Hash("abc", 3));

    const TDigest seed{};
    std::vector<uint8_t> a = Sample(64), b = Sample(64);
    manager.SetKeysFromSeed(seed);
    manager.EncryptBuffer(a.data(), 32);
    manager.Hash("interleaved", 11);
    manager.EncryptBuffer(a.data() + 32, 32);
    manager.SetKeysFromSeed(seed);
    manager.EncryptBuffer(b.data(), 64);
    EXPECT_EQ(a, b);

    TEncryptionManager other;
    other.SetDigestKey({});
    EXPECT_NE(other.Hash("", 0), empty);
}

TEST(EncryptTest, DocumentsRoundTripAndRefuseWrongPasswordsAndDamage) {
    const std::string body = "{\\rtf1\\ansi Secret text \xE9}";
    int32_t lastProgress = -1;
    int32_t calls = 0;
    const std::string file = EncryptDocument(body, "pa55", [&](int32_t position) {
        lastProgress = position;
        ++calls;
    });
    EXPECT_EQ(lastProgress, PasswordStretchRounds);
    EXPECT_EQ(calls, PasswordStretchRounds + 1);
    ASSERT_EQ(file.size(), body.size() + 58);
    EXPECT_EQ(file.substr(0, 10), "987D Ttcad");
    EXPECT_EQ(file.find("Secret"), std::string::npos);

    std::string back;
    EXPECT_TRUE(DecryptDocument(file, "pa55", back).Ok());
    EXPECT_EQ(back, body);

    // Each failure says why and where; the body given is left alone.
    const int64_t size = static_cast<int64_t>(file.size());
    struct Case {
        std::string Password;
        int64_t Damaged; // offset of a flipped byte, -1 for none
        TDecryptStatus Status;
        int64_t Offset;
    } cases[] = {
        {"pa56", -1, TDecryptStatus::WrongPassword, 10},
        {"", -1, TDecryptStatus::WrongPassword, 10},
        {"pa55", 12, TDecryptStatus::WrongPassword, 10}, // a key block
        {"pa55", 30, TDecryptStatus::WrongPassword, 10},
        {"pa55", size - 1, TDecryptStatus::DamagedCheck, size - 16},
        {"pa55", size - 17, TDecryptStatus::DamagedBody, size - 16}, // the closing brace
    };
    for (const Case& c : cases) {
        std::string damaged = file;
        if (c.Damaged >= 0) damaged[c.Damaged] ^= 0x01;
        back = "untouched";
        const TDecryptResult result = DecryptDocument(damaged, c.Password, back);
        EXPECT_EQ(result.Status, c.Status) << c.Damaged;
        EXPECT_EQ(result.Offset, c.Offset) << c.Damaged;
        EXPECT_EQ(back, "untouched");
    }
    // Damage inside the body garbles the rest of it: it shows at or after the byte.
    std::string damaged = EncryptDocument("{\\rtf1 " + std::string(400, 'a') + "}", "pa55");
    damaged[60] ^= 0x20;
    const TDecryptResult inside = DecryptDocument(damaged, "pa55", back);
    EXPECT_EQ(inside.Status, TDecryptStatus::DamagedBody);
    EXPECT_GE(inside.Offset, 60);

    // Fresh random body keys every time; both files open.
    const std::string again = EncryptDocument(body, "pa55");
    EXPECT_NE(again.substr(10, 32), file.substr(10, 32));
    EXPECT_TRUE(DecryptDocument(again, "pa55", back).Ok());
    EXPECT_EQ(back, body);

    // The empty password is a password like any other.
    EXPECT_TRUE(DecryptDocument(EncryptDocument(body, ""), "", back).Ok());
}

// A body opened apart from the manager deciphers in pieces of any size and gives the body
// back; the manager's own keys are left alone.
TEST(EncryptTest, BodiesOpenedApartDecipherInAnyPieces) {
    const std::vector<uint8_t> sample = Sample(70000);
    const std::string body = "{\\rtf1 " + std::string(sample.begin(), sample.end()) + "}";
    const std::string file = EncryptDocument(body, "pa55");
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const uint8_t* stored = bytes + file.size() - EncryptedCheckSize;
    TEncryptionManager& manager = GetEncryptionManager();
    const std::string hidden = manager.EncryptMemoryText("kept");

    std::unique_ptr<TBodyDecipher> cipher = manager.OpenBody(bytes, "pa55");
    std::vector<uint8_t> plain(bytes + EncryptedHeaderSize, stored);
    size_t at = 0;
    for (size_t piece : {size_t{5}, size_t{4096}, size_t{0}, size_t{1}, size_t{99999}}) {
        const size_t n = std::min(piece, plain.size() - at);
        cipher->Decipher(plain.data() + at, n);
        at += n;
    }
    EXPECT_EQ(std::string(plain.begin(), plain.end()), body);
    EXPECT_TRUE(cipher->CheckMatches(stored));
    EXPECT_EQ(manager.DecryptMemoryText(hidden), "kept");

    // A changed check value, or a wrong password, fails the check.
    std::string damaged = file;
    damaged.back() = static_cast<char>(damaged.back() ^ 1);
    cipher = manager.OpenBody(bytes, "pa55");
    plain.assign(bytes + EncryptedHeaderSize, stored);
    cipher->Decipher(plain.data(), plain.size());
    EXPECT_FALSE(cipher->CheckMatches(
        reinterpret_cast<const uint8_t*>(damaged.data() + damaged.size() - EncryptedCheckSize)));
    cipher = manager.OpenBody(bytes, "pa56");
    plain.assign(bytes + EncryptedHeaderSize, stored);
    cipher->Decipher(plain.data(), plain.size());
    EXPECT_NE(std::string(plain.begin(), plain.begin() + 5), "{\\rtf");
    EXPECT_FALSE(cipher->CheckMatches(stored));
}

TEST(EncryptTest, FormatTestNeedsTheSignatureAndAWholeBody) {
    const std::string file = EncryptDocument("x", "p");
    EXPECT_EQ(file.size(), 59u);
    EXPECT_TRUE(IsEncryptedDocument(file, 59));
    EXPECT_FALSE(IsEncryptedDocument(file.substr(0, 58), 58));
    EXPECT_FALSE(IsEncryptedDocument("987D Ttcae" + file.substr(10), 59));
    std::string back;
    EXPECT_EQ(DecryptDocument(file.substr(0, 58), "p", back).Status, TDecryptStatus::TooShort);
    EXPECT_EQ(DecryptDocument("", "p", back).Status, TDecryptStatus::TooShort);
    EXPECT_EQ(DecryptDocument("987D Ttcae" + file.substr(10), "p", back).Status,
              TDecryptStatus::NoSignature);
}

TEST(EncryptTest, MemoryTextsRoundTripWithinTheProcess) {
    TEncryptionManager& manager = GetEncryptionManager();
    const std::string hidden = manager.EncryptMemoryText("hunter2");
    EXPECT_EQ(hidden.size(), 7u);
    EXPECT_NE(hidden, "hunter2");
    manager.AddEntropy(42);
    EXPECT_EQ(manager.EncryptMemoryText("hunter2"), hidden);
    EXPECT_EQ(manager.DecryptMemoryText(hidden), "hunter2");
    // Another manager (another process) has another seed.
    TEncryptionManager other;
    EXPECT_NE(other.EncryptMemoryText("hunter2"), hidden);
}

} // namespace
} // namespace vel
