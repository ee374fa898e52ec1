#pragma once
// Pictures of a document written as image files (Save Picture As, Save All Pictures, picture
// clips): the conversion of a picture's image into each file type, and the numbering of the
// names the picture dialog proposes.

#include <cstdint>
#include <string>

namespace vel {

class TDoc;
class TDocObjectImage;

// The picture dialog's file types, by filter index - 1.
enum TPictureFileType : int32_t {
    pftBmp = 0,
    pftEmf = 1,
    pftWmf = 2,
    pftJpeg = 3,
    pftGif = 4,
    pftPng = 5,
    pftTiff = 6,
};
inline constexpr int32_t PICTURE_FILE_TYPE_COUNT = 7;
// "bmp", "emf", "wmf", "jpg", "gif", "png", "tif".
const char* PictureFileExtension(int32_t type);

// Writes the image to the file as the type, atomically. A PNG saved as PNG, a JPEG as JPEG
// and a metafile as EMF are byte copies of their data; everything else is decoded (a
// metafile is rendered at its own size) and encoded again, bitmaps of at most 256 colours
// as palette bitmaps. False (the file untouched) when the image has no data or cannot be
// converted or written.
bool SavePictureFile(TDoc* doc, TDocObjectImage& image, const std::string& fileName, int32_t type);

// True when the image's data decodes as a picture (a metafile: renders), so that a byte copy
// of it is a picture a reader can show.
bool PictureDecodes(TDocObjectImage& image);

// The first of format(1), format(2), ... that names no existing file; format holds one %d.
std::string FindFreeNumberedName(const std::string& format);

// The numbering of proposed picture names, kept for the whole run: the next number, the
// width numbers are padded to, and the pattern (two "%s": number and extension).
struct TPictureNaming {
    int64_t Number = 1;
    int32_t Width = 0;
    std::string Pattern = "Picture%s.%s";

    // The proposed file name (no folder) for an extension.
    std::string Propose(const std::string& extension) const;
    // Learns from a chosen name (no folder, no extension): a name ending in digits continues
    // from that number with that width; otherwise, when the user chose it (fromDialog), a
    // single object keeps the "Picture" pattern and anything else starts a series on the
    // name. Then the number moves on by one.
    void Learn(const std::string& chosenStem, bool fromDialog, bool singleObject);
};
TPictureNaming& PictureNaming();

} // namespace vel
