#pragma once
// Reading a document file into a new document for the dispatcher: the one place the
// dispatcher loads through, handing over to the loading door (TDoc::Load).

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

// Reads the file into the document (format 0..6, or 7 to let the loading door detect it). On
// success the document carries the path and format and is unmodified. On failure the user has
// been told why and the caller frees the document. shownAtOnce: the caller shows the document
// in a window right away, and its linked web pictures arrive afterwards.
bool LoadDocumentFile(TDoc& document, const std::string& path, int32_t format,
                      bool shownAtOnce = false);

// The window's answer to a load's question for a remembered password
// (TLoadServices::RememberedPassword): the dispatcher's password for exactly this file,
// enciphered; false when it remembers none. It also hands the password that the opening
// dialog keeps for trying on all encrypted documents to the loader, or takes it back when
// that option is off.
bool RememberedOpeningPassword(const std::string& fileName, std::string& password);

// "Cannot open file "%s"." with the path.
std::string CannotOpenFileMessage(const std::string& path);

} // namespace vel
