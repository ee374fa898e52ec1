#pragma once
// The Word 97-2003 reader, for both file layouts: Word 97 to 2003 (FIB identifier 0xA5EC)
// and the older Word 6 and 95 layout (0xA5DC). It reads the compound file's "WordDocument"
// stream, its table stream ("0Table" or "1Table") and "Data", and builds the document
// directly in the model: paragraphs, character and paragraph formats, styles, fonts,
// sections, table rows and document properties.
//
// Contract for damaged input: every length, count, offset and CP read from the file is
// checked against its stream before use; nothing is allocated by a size the file claims.
// CPs that go backwards, story lengths that overflow, a piece or property page beyond its
// stream end the read with "Error opening document" and nothing of the document is kept
// half-read as success. Work is bounded: a HugePapx is followed one level, fields nest at
// most kMaxWordFieldDepth deep, style bases are resolved with a depth limit.
//
// Encrypted and obfuscated files, and password-protected DOCX packages (a compound file with
// "EncryptionInfo" and "EncryptedPackage"), are refused with a message; nothing is read.

#include "engine/readers/LoadState.h"

#include <span>
#include <string>

namespace vel {

class TCfbSource;

inline constexpr int32_t kMaxWordFieldDepth = 64;

inline constexpr std::string_view MsgWordEncrypted =
    "Document \"%s\" cannot be opened because Velmoran does not support MS Word encrypted "
    "documents.";
inline constexpr std::string_view MsgDocxEncrypted =
    "Document \"%s\" cannot be opened because Velmoran does not support password-protected "
    "MS Word DOCX documents.";

// Reads the compound file of the source into the document of the load state; false after
// the user has been told why (fileName names the file in the messages).
bool ReadWordDoc(TDocLoadState& state, const TCfbSource& source, const std::string& fileName);

// Whether a compound file is a Word document (a "WordDocument" stream with the Word
// identifier and a version above 100) or a password-protected DOCX package; the stream
// names compare without case.
bool IsWordCompoundFile(const TCfbSource& source);

} // namespace vel
