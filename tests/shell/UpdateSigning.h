/*
 * Makes one OpenSSL key pair per object, keeps it for the object's life and frees it at the end.
 * The public half and the signatures leave as lower-case hexadecimal text. A failure in OpenSSL is
 * not reported: the methods return an empty string, so a test should check the length before
 * relying on the result.
 */
#pragma once
// An Ed25519 key made at test time, to sign update descriptions as the maker would.

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace vel::test {

class TTestSigningKey {
public:
    TTestSigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        // key_ stays null if the context cannot be made or prepared, and the methods test for
        // that.
        if (context && EVP_PKEY_keygen_init(context) == 1) EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~TTestSigningKey() { EVP_PKEY_free(key_); }
    // The object owns key_, so a copy would free the same key twice.
    TTestSigningKey(const TTestSigningKey&) = delete;
    TTestSigningKey& operator=(const TTestSigningKey&) = delete;

    // The public key as 64 hexadecimal digits.
    std::string PublicKeyHex() const {
        unsigned char raw[32];
        // Holds the buffer's room going in and the bytes written coming out.
        size_t size = sizeof raw;
        if (!key_ || EVP_PKEY_get_raw_public_key(key_, raw, &size) != 1) return {};
        return Hex(raw, size);
    }
    // The signature of the bytes as 128 hexadecimal digits.
    std::string Sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t size = sizeof signature;
        // Ed25519 hashes the message itself, so no digest is named and the whole message is signed
        // in one call.
        if (!key_ || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_) != 1 ||
            EVP_DigestSign(context.get(), signature, &size,
                           reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
            return {};
        return Hex(signature, size);
    }
    std::string SignFile(const std::string& fileName) const {
        // A file that cannot be opened reads as no bytes, which still gives a valid signature, of
        // the empty text.
        std::ifstream in(fileName, std::ios::binary);
        return Sign(std::string(std::istreambuf_iterator<char>(in), {}));
    }

private:
    static std::string Hex(const unsigned char* bytes, size_t size) {
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            // Two digits and the closing null. The padding keeps byte 10 as "0a", so the length is
            // always twice the byte count.
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
            text += digits;
        }
        return text;
    }
    EVP_PKEY* key_ = nullptr;
};

} // namespace vel::test
