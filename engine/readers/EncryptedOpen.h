#pragma once
// Opening the program's encrypted documents: finding a password (the one the document holds,
// the dispatcher's remembered one, the shared one, or one the user types), checking it
// against the whole file before anything is read. The check deciphers the file once and keeps
// the result, which the load then reads from memory.
//
// The check says why a file does not open: a wrong password (the user may try another) or a
// damaged file, which no password opens and which gets its own message.

#include "core/Encrypt.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

// Checks one password (plain) against the open file of that size: the header's keys, the
// whole body and the check block. Reads through pread in blocks of 16 KB; a read error asks
// Retry or Cancel, and Cancel fails the check as a wrong password would. When deciphered is
// given and the check passes, it holds the whole file with the body and the check value
// deciphered (the header as it is in the file); otherwise it is wiped and empty.
TDecryptResult VerifyEncryptedFile(int handle, int64_t size, const std::string& fileName,
                                   std::string_view password,
                                   std::vector<uint8_t>* deciphered = nullptr);

// Overwrites deciphered bytes before letting them go.
void WipeBytes(std::vector<uint8_t>& bytes);

enum class TPasswordOutcome : uint8_t {
    Opened,    // the cipher is set up for the body; the document holds the password
    Cancelled, // the user gave up (no message is due)
    Damaged,   // no password opens the file; the user was told
};

// The password loop. On Opened, deciphered holds the file as VerifyEncryptedFile leaves it
// (the caller wipes it with WipeBytes) and the document keeps the password enciphered.
TPasswordOutcome AskPassword(TDoc& doc, int handle, int64_t size, const std::string& fileName,
                             std::vector<uint8_t>& deciphered);

} // namespace vel
