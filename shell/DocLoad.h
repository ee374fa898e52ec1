#pragma once
// Reading a document file into a new document for the dispatcher. This is the one place the
// dispatcher loads through; when the loading door (TDoc::Load) arrives, LoadDocumentFile
// hands over to it and the rest of the dispatcher stays as it is.

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

// Reads the file into the document (format 0..6, or 7 to detect it from the file's first
// bytes and its extension). On success the document carries the path and format and is
// unmodified. On failure the user has been told why and the caller frees the document.
bool LoadDocumentFile(TDoc& document, const std::string& path, int32_t format);

// "Cannot open file "%s"." with the path.
std::string CannotOpenFileMessage(const std::string& path);

// The format of a file by its first bytes ("{\rtf" is RTF whatever the name), else by its
// extension; RTF when neither tells.
int32_t DetectDocumentFormat(const std::string& head, const std::string& path);

} // namespace vel
