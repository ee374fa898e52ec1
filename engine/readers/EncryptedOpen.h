#pragma once
// Opening the program's encrypted documents: finding a password (the one the document holds,
// the dispatcher's remembered one, the shared one, or one the user types), checking it
// against the whole file before anything is read, and setting up the cipher for the body.
// The body is then deciphered block by block as the load reads it (TDocFileInput).
//
// The check says why a file does not open: a wrong password (the user may try another) or a
// damaged file, which no password opens and which gets its own message.

#include "core/Encrypt.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TDoc;

// Checks one password (plain) against the open file of that size: the header's keys, the
// whole body and the check block. Reads through pread in blocks of 16 KB; a read error asks
// Retry or Cancel, and Cancel fails the check as a wrong password would.
TDecryptResult VerifyEncryptedFile(int handle, int64_t size, const std::string& fileName,
                                   std::string_view password);

enum class TPasswordOutcome : uint8_t {
    Opened,    // the cipher is set up for the body; the document holds the password
    Cancelled, // the user gave up (no message is due)
    Damaged,   // no password opens the file; the user was told
};

// The password loop. On Opened the encryption manager's keys stand at the start of the body
// (file offset 42) and the document keeps the password enciphered.
TPasswordOutcome AskPassword(TDoc& doc, int handle, int64_t size, const std::string& fileName);

} // namespace vel
