#pragma once
// The picture of a document object. Its data lives in a temporary file that stays open while
// the object lives; decoded forms (a metafile, a PNG or JPEG bitmap, a bitmap rendered at the
// drawing size) exist only while something needs pixels and are dropped again whenever the
// decoded pictures of all documents take more than the memory budget.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
class TRegion;
} // namespace gdi

class TBitmap;
class TPNGImage;
class TJPEGImage;
class TDocObject;

enum TDocImageKind : uint8_t {
    ikMetafile = 0, // enhanced metafile data
    ikPng = 1,
    ikJpeg = 2,
};

// Flags of a drawing record.
enum : uint32_t {
    dofSelected = 0x01, // the object is the single selected object
    dofDimmed = 0x02,   // its line is dimmed (washed out)
    dofPrinting = 0x04, // the page goes to a printer: pictures in full, no draw cache
};

// What line painting hands to an object to draw it.
struct TDrawObjectRecord {
    gdi::TCanvas* Canvas = nullptr;
    gdi::TRect Rect;                    // zoomed pixels
    uint32_t Background = 0xFF000000;   // automatic, or the cell shading
    uint32_t Flags = 0;                 // dof...
    gdi::TRegion* TintRegion = nullptr; // where a selected object's marks go; none: not shown
};

// The picture memory account that the document dispatcher keeps for all open documents.
struct TPictureMemory {
    int64_t DecodedTotal = 0; // bytes of decoded forms of every loaded image
    int64_t Budget = 0;       // bytes; one sixteenth of physical memory
    // Picture data files are taken over as they are instead of copied (a reader that made
    // the file itself hands it over).
    bool AdoptFiles = false;
    TDocObject* LastDrawn = nullptr;
    int32_t UseStamp = 0; // increases with every draw; the objects' last-use stamps
};
TPictureMemory& PictureMemory();
bool IsPictureMemoryOverBudget();
// Called for the object just drawn: true when its decoded image may stay loaded (it is
// unloaded already, memory is within budget, or the least recently used other picture was
// unloaded instead, which happens when that one was drawn fewer times or the given one is
// the last drawn object); false tells the caller to unload the given picture.
bool FreePictureMemory(TDocObject* drawn);

class TDocObjectImage {
public:
    explicit TDocObjectImage(TDocObject* owner);
    ~TDocObjectImage();
    TDocObjectImage(const TDocObjectImage&) = delete;
    // A copy of the picture: its data in a temporary file of this image's own, its kind,
    // metafile values and colour count; the owner stays and the copy starts unloaded.
    TDocObjectImage& operator=(const TDocObjectImage& other);
    // Same kind and the same picture data.
    bool operator==(const TDocObjectImage& other) const;

    int32_t ColorCount = 0; // distinct colours, counting stops above 256; 0 not counted yet
    uint8_t Kind = ikPng;
    TDocObject* Owner = nullptr;
    int32_t DrawCount = 0;
    int32_t DrawsAtThisSize = 0;
    int32_t DrawWidth = 0, DrawHeight = 0;         // the last drawing size, pixels
    int32_t MappingMode = 8;                       // anisotropic
    int32_t MetafileWidth = 0, MetafileHeight = 0; // the file's own size values
    uint8_t MetafileFlag = 0;                      // set by the readers for metafile data

    const std::string& FileName() const { return fileName_; }
    // The file was made by this image and goes with it; an adopted file is never deleted.
    bool OwnsFile() const { return ownsFile_; }
    bool HasData() const { return file_ != nullptr; }
    // The picture data, read from the open file; empty when there is none.
    std::vector<uint8_t> ReadData() const;

    // Keeps the data in a temporary file and opens it. In the dispatcher's adopt-files mode a
    // file name becomes the image's file as it is. False when the data could not be kept.
    bool StoreToTempFile(const std::string& sourceFile);
    bool StoreToTempFile(std::span<const uint8_t> data);

    bool IsUnloaded() const { return unloaded_; }
    // true drops every decoded form; false decodes from the file (an error leaves the image
    // unloaded, silently).
    void SetUnloaded(bool unloaded);
    // Bytes the decoded forms take: the metafile's bytes, or width x height x 3.
    int64_t DecodedSize() const { return decodedSize_; }
    void UpdateMemorySize();

    // The decoded bitmap of a PNG or JPEG image, nullptr when there is none.
    const TBitmap* Picture() const;
    // The decoded metafile records, empty when there are none.
    const std::vector<uint8_t>& Metafile() const { return metafile_; }
    bool HasDrawCache() const { return drawCache_ != nullptr; }

    // Once: a metafile rendered at the object's pixel size and saved as PNG bytes, for writers
    // that need a bitmap form. Empty when the image is no metafile or cannot be rendered.
    const std::string& BuildPngCache();
    int32_t CountColors();
    void Draw(const TDrawObjectRecord& record);

private:
    void CloseFile();
    bool OpenFile(const std::string& fileName, bool owned);
    void Decode();
    void DropDecoded();
    std::unique_ptr<TBitmap> MakeBitmap(int32_t width, int32_t height, bool washOut);
    bool UseDrawCache(const TDrawObjectRecord& record, const TBitmap* picture);
    void DrawPicture(const TDrawObjectRecord& record);
    void DrawHorizontalLine(const TDrawObjectRecord& record);
    void DrawPlaceholder(const TDrawObjectRecord& record);
    void AddSelectionMarks(const TDrawObjectRecord& record);

    std::string fileName_;
    bool ownsFile_ = false;
    std::FILE* file_ = nullptr; // open for reading while the image has data
    bool unloaded_ = true;
    bool undecodable_ = false; // the data failed to decode: it is not tried again
    int64_t decodedSize_ = 0;
    std::vector<uint8_t> metafile_;
    std::string pngCache_;
    bool pngCacheBuilt_ = false;
    std::unique_ptr<TPNGImage> png_;
    std::unique_ptr<TJPEGImage> jpeg_;
    std::unique_ptr<TBitmap> drawCache_;
    bool drawCacheDimmed_ = false;
};

// A picture's size in pixels as its header states it (PNG, JPEG, GIF, BMP or TIFF data),
// without decoding it. False when the header gives no size, or one that no picture this
// program decodes can have (see MaxPicturePixels).
bool ReadPictureHeaderSize(std::span<const uint8_t> data, int32_t& width, int32_t& height);

// A PNG loaded from memory; on a load error nothing is kept and the error passes on.
void LoadPNGFromMemory(std::unique_ptr<TPNGImage>& picture, std::span<const uint8_t> data);

} // namespace vel
