#include "core/Encrypt.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <system_error>

namespace vel {

namespace {

constexpr uint32_t PC1MultiplierA = 346;   // 0x015A
constexpr uint32_t PC1MultiplierB = 20021; // 0x4E35
constexpr size_t DigestExtraRounds = 160;
constexpr size_t DocumentPiece = 16384;

// The cipher as defined, byte by byte; the runs below give the same bytes faster.
// One keystream byte; S and T carry on from byte to byte, the key bytes do not change.
[[maybe_unused]] uint8_t CipherByte(TPC1Key& key) {
    uint16_t inter = 0;
    uint16_t left = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        uint16_t word = static_cast<uint16_t>(key.Key[2 * i] << 8 | key.Key[2 * i + 1]);
        if (i > 0) word ^= left;
        const auto t = static_cast<uint16_t>(word * PC1MultiplierA);
        const auto s =
            static_cast<uint16_t>(key.T + (key.S + i) * PC1MultiplierB + word * PC1MultiplierA);
        left = static_cast<uint16_t>(word * PC1MultiplierB + 1);
        inter ^= static_cast<uint16_t>(left ^ s);
        key.S = s;
        key.T = t;
    }
    return static_cast<uint8_t>((inter >> 8) ^ (inter & 0xFF));
}

[[maybe_unused]] void Feed(TPC1Key& key, uint8_t plain) {
    for (uint8_t& b : key.Key)
        b ^= plain;
}

void Wipe(void* data, size_t length) {
    explicit_bzero(data, length);
}

// A key running over a whole buffer, giving the same bytes as CipherByte and Feed run byte
// by byte, but without the serial chain of sixteen-bit products in every byte.
//
// Feeding XORs every key byte with the same plain byte, so the key words stay as they were
// and only the running XOR of the bytes fed so far (one byte, `fed`) changes. Everything a
// byte's eight rounds compute from the words therefore depends on `fed` alone, except the
// running S and T: with U = B*S + T entering a byte, round i leaves s_i = B^i*U + M_i(fed),
// where M_i gathers the word products, and the next byte's U is B^8*U + C(fed). So a table
// of 256 rows per key (built once for the key's words) turns a byte into eight independent
// products and an XOR fold. The key is written back at the end.
//
// The plaintext fed back makes every byte wait for the one before: the time of a byte is
// the path from `fed` to the next `fed`. The products P_i = B^i*U are off that path: they
// are kept, eight sixteen-bit lanes in a vector register, and moved on a byte early with
// one multiply and add (the next P_i is B^8*P_i + B^i*C(fed)). The path holds only table
// loads, adds and an XOR fold in general registers: the keystream byte is the XOR of all
// sixteen bytes of the eight s_i, and the sums are made two to a 64-bit word, a lane in
// each 32-bit half. A 16-bit P plus a 16-bit M stays far below 2^32, so no carry crosses
// into the other lane, and what lies above a lane's low sixteen bits never reaches the
// folded byte.
using TLanes = uint16_t __attribute__((vector_size(16)));

struct TKeyTable {
    std::array<uint16_t, 8> Words{};
    bool Valid = false;
    TLanes NextP[256];  // B^i*C, C = B*M_7 + T after the byte (the next U is B^8*U + C)
    uint64_t M[4][256]; // M_2j in the low half, M_2j+1 in the high half
    // The byte fold of the "left" words XOR the fed byte: what is known of the next fed
    // byte before the fold.
    uint32_t KF[256];
    uint16_t M7[256]; // for S after the last byte
    uint16_t T7[256]; // T after the byte
};

constexpr uint64_t PowerOfB(int n) {
    uint32_t v = 1;
    for (int i = 0; i < n; ++i)
        v = (v * PC1MultiplierB) & 0xFFFF;
    return v;
}

// Left to itself the compiler chains a run of XORs one after another, each waiting for the
// last; passing a pair through here keeps them a tree, whose depth is what the byte waits.
template <typename T> inline T Paired(T value) {
    asm("" : "+r"(value));
    return value;
}

void BuildKeyTable(TKeyTable& table, const std::array<uint16_t, 8>& words) {
    table.Words = words;
    table.Valid = true;
    for (uint32_t fed = 0; fed < 256; ++fed) {
        const auto fed16 = static_cast<uint16_t>(fed << 8 | fed);
        uint16_t left = 0, prevT = 0, m = 0, lx = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            auto word = static_cast<uint16_t>(words[i] ^ fed16);
            if (i > 0) word ^= left;
            const auto t = static_cast<uint16_t>(word * PC1MultiplierA);
            m = i == 0 ? t
                       : static_cast<uint16_t>(m * PC1MultiplierB + prevT + i * PC1MultiplierB + t);
            left = static_cast<uint16_t>(word * PC1MultiplierB + 1);
            if (i % 2 == 0)
                table.M[i / 2][fed] = m;
            else
                table.M[i / 2][fed] |= static_cast<uint64_t>(m) << 32;
            lx ^= left;
            prevT = t;
        }
        const auto c = static_cast<uint16_t>(m * PC1MultiplierB + prevT);
        for (int i = 0; i < 8; ++i)
            table.NextP[fed][i] = static_cast<uint16_t>(PowerOfB(i) * c);
        table.KF[fed] = (lx ^ (lx >> 8) ^ fed) & 0xFF;
        table.M7[fed] = m;
        table.T7[fed] = prevT;
    }
}

// The running part of a key, as the key holds it between runs.
struct TRunState {
    const TKeyTable* Table;
    uint16_t S, T;
    uint8_t Fed;
};

// The running part of a key over a buffer, as the products of U rather than S and T. The
// loops keep it in a local copy: through the buffer's byte pointer the compiler would
// otherwise reload it after every byte written. General registers hold 32- or 64-bit
// words so that no sixteen-bit register halves are written.
class TRunner {
public:
    explicit TRunner(const TRunState& state) : table_(state.Table), fed_(state.Fed) {
        const auto u = static_cast<uint16_t>(state.S * PC1MultiplierB + state.T);
        for (int i = 0; i < 8; ++i)
            p_[i] = static_cast<uint16_t>(PowerOfB(i) * u);
    }

    uint8_t Next() {
        const uint32_t fed = fed_;
        return static_cast<uint8_t>(Step(0) ^ fed);
    }
    void Feed(uint8_t plain) { fed_ ^= plain; }
    uint8_t Encipher(uint8_t plain) {
        const uint8_t out = plain ^ Next();
        Feed(plain);
        return out;
    }
    // The next fed byte comes straight from the fold, the plain byte beside it.
    uint8_t Decipher(uint8_t cipher) {
        const uint32_t fed = fed_;
        fed_ = Step(cipher) & 0xFF;
        return static_cast<uint8_t>(fed_ ^ fed);
    }

    // Called before the last byte of a run: S and T after it are those of its rounds,
    // which follow from the U and the fed byte it starts with.
    void Mark() {
        lastU_ = p_[0];
        lastFed_ = fed_;
    }
    void Store(TRunState& state) const {
        if (lastFed_ <= 0xFF) {
            state.S = static_cast<uint16_t>(lastU_ * PowerOfB(7) + table_->M7[lastFed_]);
            state.T = table_->T7[lastFed_];
        }
        state.Fed = static_cast<uint8_t>(fed_);
    }

private:
    // Moves the products on and returns, in its low byte, the keystream byte of the current
    // position XOR the fed byte XOR `known`: with the cipher byte as `known`, the next fed byte.
    // `known` joins the fold where it costs the fed byte no wait.
    uint32_t Step(uint32_t known) {
        const uint32_t fed = fed_;
        const TLanes p = p_;
        const TLanes zero{};
        const TLanes low = __builtin_shufflevector(p, zero, 0, 8, 1, 9, 2, 10, 3, 11);
        const TLanes high = __builtin_shufflevector(p, zero, 4, 12, 5, 13, 6, 14, 7, 15);
        uint64_t w[4];
        std::memcpy(w, &low, 16);
        std::memcpy(w + 2, &high, 16);
        const uint64_t x = Paired((w[0] + table_->M[0][fed]) ^ (w[1] + table_->M[1][fed])) ^
                           Paired((w[2] + table_->M[2][fed]) ^ (w[3] + table_->M[3][fed]));
        p_ = p * static_cast<uint16_t>(PowerOfB(8)) + table_->NextP[fed];
        // The two bytes of the low sixteen bits of each half.
        return static_cast<uint32_t>(
            Paired(Paired(x ^ Paired(uint64_t{known} ^ table_->KF[fed])) ^ (x >> 8)) ^
            Paired((x >> 32) ^ (x >> 40)));
    }

    const TKeyTable* table_;
    TLanes p_;
    uint32_t fed_;
    uint32_t lastU_ = 0;
    uint32_t lastFed_ = 0x100; // none yet
};

// Runs step(i) over the positions of a buffer, marking the runners before the last one. The
// loop itself keeps no more than the running words: every register counts in it.
template <typename TStep, typename... TRunners>
void RunBytes(size_t count, TStep step, TRunners&... runners) {
    if (count == 0) return;
    for (size_t i = 0; i + 1 < count; ++i)
        step(i);
    (runners.Mark(), ...);
    step(count - 1);
}

// A key taken up for a run: its table found or built, its state handed out, and the key
// written back from the final state at the end.
class TKeyRun {
public:
    // The table is rebuilt only when the key's words are not those it was built for, with
    // any fed byte XORed in (a key left by an earlier run over the same body).
    TKeyRun(TPC1Key& key, TKeyTable& table) : key_(key), table_(table) {
        State = {&table, key.S, key.T, 0};
        std::array<uint16_t, 8> words;
        for (size_t i = 0; i < 8; ++i)
            words[i] = static_cast<uint16_t>(key.Key[2 * i] << 8 | key.Key[2 * i + 1]);
        if (table.Valid) {
            const auto x = static_cast<uint16_t>(words[0] ^ table.Words[0]);
            bool same = (x >> 8) == (x & 0xFF);
            for (size_t i = 1; same && i < 8; ++i)
                same = static_cast<uint16_t>(words[i] ^ table.Words[i]) == x;
            if (same) {
                State.Fed = static_cast<uint8_t>(x);
                return;
            }
        }
        BuildKeyTable(table, words);
    }
    ~TKeyRun() {
        for (size_t i = 0; i < 8; ++i) {
            key_.Key[2 * i] = static_cast<uint8_t>((table_.Words[i] >> 8) ^ State.Fed);
            key_.Key[2 * i + 1] = static_cast<uint8_t>((table_.Words[i] & 0xFF) ^ State.Fed);
        }
        key_.S = State.S;
        key_.T = State.T;
    }
    TKeyRun(const TKeyRun&) = delete;
    TKeyRun& operator=(const TKeyRun&) = delete;

    TRunState State;

private:
    TPC1Key& key_;
    TKeyTable& table_;
};

// Both passes over a buffer together, the first key's pass of a byte before the second's:
// a byte's second pass needs only its first pass, and the two independent chains overlap
// in the processor. step(first, second, byte) gives the byte's result.
template <typename TStep>
void RunBoth(TPC1Key& firstKey, TKeyTable& firstTable, TPC1Key& secondKey, TKeyTable& secondTable,
             uint8_t* buffer, size_t length, TStep step) {
    TKeyRun firstRun(firstKey, firstTable), secondRun(secondKey, secondTable);
    TRunner first(firstRun.State), second(secondRun.State);
    RunBytes(
        length, [&](size_t i) { buffer[i] = step(first, second, buffer[i]); }, first, second);
    first.Store(firstRun.State);
    second.Store(secondRun.State);
}

// Deciphering takes off the outer key's pass (key 2) first, then the inner one's (key 1).
void DecipherBoth(TPC1Key& outerKey, TKeyTable& outerTable, TPC1Key& innerKey,
                  TKeyTable& innerTable, uint8_t* buffer, size_t length) {
    RunBoth(outerKey, outerTable, innerKey, innerTable, buffer, length,
            [](TRunner& outer, TRunner& inner, uint8_t byte) {
                return inner.Decipher(outer.Decipher(byte));
            });
}

// The check block is the plaintext XORed together in rows of 16 bytes, carrying on from
// where the previous buffer stopped.
void FoldCheck(TDigest& block, int32_t& index, const uint8_t* plain, size_t length) {
    TDigest check = block;
    size_t at = static_cast<size_t>(index);
    size_t i = 0;
    for (; i < length && (at & 15) != 0; ++i, ++at)
        check[at & 15] ^= plain[i];
    for (; i + 16 <= length; i += 16)
        for (size_t k = 0; k < 16; ++k)
            check[k] ^= plain[i + k];
    for (; i < length; ++i, ++at)
        check[at & 15] ^= plain[i];
    block = check;
    index = static_cast<int32_t>(at & 15);
    Wipe(check.data(), check.size());
}

// The digest: the key starts as the digest key and every data byte is fed to it after the
// keystream byte of its position is taken; 160 more rounds feed the digest back. The
// table of the digest key is kept by the caller, since password stretching runs thousands
// of digests under the same key.
TDigest DigestOf(const TDigest& digestKey, TKeyTable& table, const void* data, size_t length) {
    TPC1Key key;
    key.Key = digestKey;
    TDigest digest{};
    {
        TKeyRun run(key, table);
        TRunner state(run.State);
        size_t c = 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < length; ++i) {
            digest[c] = state.Next();
            state.Feed(bytes[i]);
            c = (c + 1) & 15;
        }
        RunBytes(
            DigestExtraRounds,
            [&](size_t) {
                const uint8_t x = digest[c];
                digest[c] = state.Next();
                state.Feed(x);
                c = (c + 1) & 15;
            },
            state);
        state.Store(run.State);
    }
    Wipe(&key, sizeof key);
    return digest;
}

} // namespace

void FillRandom(uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(buffer + done, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        done += static_cast<size_t>(n);
    }
}

// The tables of the two body keys, kept while the keys stay the same.
struct TEncryptionManager::TKeyTables {
    TKeyTable Inner;
    TKeyTable Outer;
    TKeyTable Digest;
};

TEncryptionManager::~TEncryptionManager() {
    Wipe(Tables.get(), sizeof *Tables);
}

TEncryptionManager::TEncryptionManager() : Tables(std::make_unique<TKeyTables>()) {
    // Creation time as the class library's date-time value (days since 30 Dec 1899), the
    // pointer position (none here), the low 32 bits of the free bytes of the program's
    // drive; mixed with operating-system randomness so the seed cannot be guessed.
    const double days =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() /
            86400.0 +
        25569.0;
    std::memcpy(CreationSeed.data(), &days, sizeof days);
    struct statvfs drive {};
    uint32_t freeBytes = 0;
    if (statvfs("/", &drive) == 0)
        freeBytes = static_cast<uint32_t>(static_cast<uint64_t>(drive.f_bavail) * drive.f_frsize);
    std::memcpy(CreationSeed.data() + 12, &freeBytes, sizeof freeBytes);
    TDigest random{};
    FillRandom(random.data(), random.size());
    for (size_t i = 0; i < random.size(); ++i)
        CreationSeed[i] ^= random[i];
    Wipe(random.data(), random.size());
}

void TEncryptionManager::AddEntropy(uint8_t value) {
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    Pool[PoolIndex] ^= static_cast<uint8_t>(value ^ static_cast<uint8_t>(ticks));
    PoolIndex = (PoolIndex + 1) % static_cast<int32_t>(Pool.size());
}

void TEncryptionManager::EncryptBuffer(uint8_t* buffer, size_t length) {
    FoldIntoCheck(buffer, length);
    RunBoth(Key1, Tables->Inner, Key2, Tables->Outer, buffer, length,
            [](TRunner& inner, TRunner& outer, uint8_t byte) {
                return outer.Encipher(inner.Encipher(byte));
            });
}

void TEncryptionManager::DecryptBuffer(uint8_t* buffer, size_t length) {
    DecipherBoth(Key2, Tables->Outer, Key1, Tables->Inner, buffer, length);
    FoldIntoCheck(buffer, length);
}

void TEncryptionManager::FoldIntoCheck(const uint8_t* plain, size_t length) {
    FoldCheck(Check, CheckIndex, plain, length);
}

TDigest TEncryptionManager::Hash(const void* data, size_t length) const {
    return DigestOf(DigestKey, Tables->Digest, data, length);
}

TDigest TEncryptionManager::PasswordKey(std::string_view password,
                                        const std::function<void(int32_t)>& progress) const {
    TDigest key = Hash(password.data(), password.size());
    if (progress) progress(0);
    for (int32_t round = 1; round <= PasswordStretchRounds; ++round) {
        key = Hash(key.data(), key.size());
        if (progress) progress(round);
    }
    return key;
}

void TEncryptionManager::ResetCheck() {
    Check = {};
    CheckIndex = 0;
}

void TEncryptionManager::BuildHeader(uint8_t* header, std::string_view password,
                                     const std::function<void(int32_t)>& progress) {
    std::memcpy(header, EncryptedDocSignature.data(), EncryptedDocSignature.size());
    // The pool the user fed is mixed with operating-system randomness: the body keys must
    // not be guessable even when the user has done little since the program started.
    std::array<uint8_t, 32> random{};
    FillRandom(random.data(), random.size());
    for (size_t i = 0; i < Pool.size(); ++i)
        Pool[i] ^= random[i];
    Wipe(random.data(), random.size());
    TDigest body1 = Hash(Pool.data(), 16);
    TDigest body2 = Hash(Pool.data() + 16, 16);

    TDigest password1 = PasswordKey(password, progress);
    Key1 = {password1, 0, 0};
    Key2 = {password1, 0, 0};
    std::memcpy(header + 10, body1.data(), 16);
    std::memcpy(header + 26, body2.data(), 16);
    EncryptBuffer(header + 10, 16);
    EncryptBuffer(header + 26, 16);

    Key1 = {body1, 0, 0};
    Key2 = {body2, 0, 0};
    ResetCheck();
    Wipe(body1.data(), body1.size());
    Wipe(body2.data(), body2.size());
    Wipe(password1.data(), password1.size());
}

void TEncryptionManager::OpenHeader(uint8_t* header, std::string_view password) {
    TDigest passwordKey = PasswordKey(password, {});
    Key1 = {passwordKey, 0, 0};
    Key2 = {passwordKey, 0, 0};
    DecryptBuffer(header + 10, 16);
    DecryptBuffer(header + 26, 16);
    Key1 = {};
    Key2 = {};
    std::memcpy(Key1.Key.data(), header + 10, 16);
    std::memcpy(Key2.Key.data(), header + 26, 16);
    ResetCheck();
    Wipe(passwordKey.data(), passwordKey.size());
}

struct TBodyDecipher::TPass {
    TPC1Key Key;
    TKeyTable Table;
};

TBodyDecipher::TBodyDecipher(const TDigest& digestKey)
    : Outer(std::make_unique<TPass>()), Inner(std::make_unique<TPass>()), DigestKey(digestKey) {}

TBodyDecipher::~TBodyDecipher() {
    Wipe(Outer.get(), sizeof *Outer);
    Wipe(Inner.get(), sizeof *Inner);
    Wipe(Check.data(), Check.size());
}

void TBodyDecipher::Decipher(uint8_t* buffer, size_t length) {
    DecipherBoth(Outer->Key, Outer->Table, Inner->Key, Inner->Table, buffer, length);
    FoldCheck(Check, CheckIndex, buffer, length);
}

bool TBodyDecipher::CheckMatches(const uint8_t* stored) {
    auto table = std::make_unique<TKeyTable>();
    TDigest expected = DigestOf(DigestKey, *table, Check.data(), Check.size());
    TDigest value;
    std::memcpy(value.data(), stored, value.size());
    Decipher(value.data(), value.size());
    const bool same = value == expected;
    Wipe(table.get(), sizeof *table);
    Wipe(expected.data(), expected.size());
    Wipe(value.data(), value.size());
    return same;
}

std::unique_ptr<TBodyDecipher> TEncryptionManager::OpenBody(const uint8_t* header,
                                                            std::string_view password) const {
    std::unique_ptr<TBodyDecipher> body(new TBodyDecipher(DigestKey));
    TDigest passwordKey = PasswordKey(password, {});
    body->Outer->Key = {passwordKey, 0, 0};
    body->Inner->Key = {passwordKey, 0, 0};
    TDigest blocks[2];
    std::memcpy(blocks[0].data(), header + 10, 16);
    std::memcpy(blocks[1].data(), header + 26, 16);
    body->Decipher(blocks[0].data(), 16);
    body->Decipher(blocks[1].data(), 16);
    body->Inner->Key = {blocks[0], 0, 0};
    body->Outer->Key = {blocks[1], 0, 0};
    body->Check = {};
    body->CheckIndex = 0;
    Wipe(blocks, sizeof blocks);
    Wipe(passwordKey.data(), passwordKey.size());
    return body;
}

void TEncryptionManager::SetKeysFromSeed(const TDigest& seed) {
    const TDigest key = Hash(seed.data(), seed.size());
    Key1 = {key, 0, 0};
    Key2 = {key, 0, 0};
}

std::string TEncryptionManager::EncryptMemoryText(std::string_view text) {
    SetKeysFromSeed(CreationSeed);
    std::string copy(text);
    EncryptBuffer(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
    return copy;
}

std::string TEncryptionManager::DecryptMemoryText(std::string_view text) {
    SetKeysFromSeed(CreationSeed);
    std::string copy(text);
    DecryptBuffer(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
    return copy;
}

TEncryptionManager& GetEncryptionManager() {
    static TEncryptionManager manager;
    return manager;
}

bool IsEncryptedDocument(std::string_view firstBytes, int64_t fileSize) {
    return fileSize >= MinEncryptedDocSize && firstBytes.starts_with(EncryptedDocSignature);
}

std::string EncryptDocument(std::string_view body, std::string_view password,
                            const std::function<void(int32_t)>& progress) {
    TEncryptionManager& manager = GetEncryptionManager();
    std::string file(EncryptedHeaderSize, '\0');
    manager.BuildHeader(reinterpret_cast<uint8_t*>(file.data()), password, progress);
    file += body;
    manager.EncryptBuffer(reinterpret_cast<uint8_t*>(file.data()) + EncryptedHeaderSize,
                          body.size());
    TDigest check = manager.Hash(manager.CheckBlock().data(), EncryptedCheckSize);
    manager.EncryptBuffer(check.data(), check.size());
    file.append(reinterpret_cast<const char*>(check.data()), check.size());
    return file;
}

const char* DecryptStatusText(TDecryptStatus status) {
    switch (status) {
    case TDecryptStatus::Ok:
        return "no error";
    case TDecryptStatus::TooShort:
        return "file too short";
    case TDecryptStatus::NoSignature:
        return "not an encrypted document";
    case TDecryptStatus::WrongPassword:
        return "wrong password or damaged header";
    case TDecryptStatus::DamagedBody:
        return "damaged document body";
    case TDecryptStatus::DamagedCheck:
        return "damaged check value";
    case TDecryptStatus::ReadFailed:
        return "read error";
    }
    return "unknown error";
}

namespace {

// Where a deciphered body stops being whole RTF, or npos when it is whole: the first
// byte that no RTF writer puts out (a control byte other than tab and line breaks), or
// the end when the groups do not close there. The cipher feeds its own plaintext back,
// so a damaged byte garbles everything after it and the first such byte is near it.
size_t FirstBrokenRtfByte(std::string_view body) {
    int64_t depth = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const auto c = static_cast<uint8_t>(body[i]);
        if (c < 32 && c != 9 && c != 10 && c != 13) return i;
        if (c == '\\') {
            ++i; // an escaped brace or backslash
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            const size_t end = body.find_first_not_of(std::string_view("\r\n\0", 3), i + 1);
            return end == std::string_view::npos ? std::string_view::npos : end;
        }
    }
    return body.size();
}

} // namespace

TDecryptResult DecryptDocument(std::string_view file, std::string_view password,
                               std::string& body) {
    const auto size = static_cast<int64_t>(file.size());
    if (size < MinEncryptedDocSize) return {TDecryptStatus::TooShort, size};
    if (!file.starts_with(EncryptedDocSignature)) return {TDecryptStatus::NoSignature, 0};
    std::unique_ptr<TBodyDecipher> cipher =
        GetEncryptionManager().OpenBody(reinterpret_cast<const uint8_t*>(file.data()), password);
    std::string plain(
        file.substr(EncryptedHeaderSize, file.size() - EncryptedHeaderSize - EncryptedCheckSize));
    auto* bytes = reinterpret_cast<uint8_t*>(plain.data());
    for (size_t at = 0; at < plain.size(); at += DocumentPiece)
        cipher->Decipher(bytes + at, std::min(DocumentPiece, plain.size() - at));
    const bool matches = cipher->CheckMatches(
        reinterpret_cast<const uint8_t*>(file.data() + file.size() - EncryptedCheckSize));
    if (!matches) {
        const auto wipe = [&] { Wipe(plain.data(), plain.size()); };
        if (!plain.starts_with("{\\rtf")) {
            wipe();
            return {TDecryptStatus::WrongPassword, 10};
        }
        const size_t broken = FirstBrokenRtfByte(plain);
        wipe();
        if (broken == std::string::npos)
            return {TDecryptStatus::DamagedCheck, size - EncryptedCheckSize};
        return {TDecryptStatus::DamagedBody, EncryptedHeaderSize + static_cast<int64_t>(broken)};
    }
    body = std::move(plain);
    return {};
}

} // namespace vel
