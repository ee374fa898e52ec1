/*
 * Keeps a picture's encoded bytes in a file and its decoded form in memory while the budget
 * allows. Storing or assigning a picture replaces the file and drops the decoded forms; drawing,
 * counting colours or building the PNG cache loads them again through SetUnloaded and Decode.
 * Decoded sizes add up in PictureMemory, which the images share, and a draw that leaves the total
 * over budget unloads either the least recently drawn other image or the drawn one. Draw chooses
 * between rule, placeholder and picture. ReadPictureHeaderSize stands apart and takes a size from
 * the leading bytes without decoding.
 */
#include "engine/model/DocObjectImage.h"

#include "core/Settings.h"
#include "core/TempFiles.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Metafile.h"
#include "ui/Bitmap.h"
#include "ui/ColorManager.h"
#include "ui/ColorReduction.h"
#include "ui/FontManager.h"
#include "ui/ImageConversion.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace vel {

namespace {

// Plain pointers to the images that exist now: the constructor adds one and the destructor removes
// it. FreePictureMemory searches the list for something to unload.
std::vector<TDocObjectImage*>& LiveImages() {
    static std::vector<TDocObjectImage*> images;
    return images;
}

int64_t PhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return int64_t(1) << 32; // unknown: assume 4 GB
    return static_cast<int64_t>(pages) * size;
}

// The format is stated as 24 bits whatever the bitmap holds, so a bitmap must be converted before
// it comes here; Decode and RenderMetafile do that.
gdi::TPixelBuffer PixelsOf(const TBitmap& bitmap) {
    return {bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.RowPitch(), 24, false};
}

void DrawBitmap(gdi::TCanvas& canvas, const TBitmap& bitmap, const gdi::TRect& rect) {
    gdi::TRect source{0, 0, bitmap.Width(), bitmap.Height()};
    // At equal size the pixels are copied one to one; the slower halftone stretching is kept for
    // real scaling.
    bool sameSize = bitmap.Width() == rect.Width() && bitmap.Height() == rect.Height();
    canvas.DrawPixels(PixelsOf(bitmap), source, rect,
                      sameSize ? gdi::TStretchMode::Nearest : gdi::TStretchMode::Halftone);
}

// A metafile played over white into a 24-bit bitmap of the size; nullptr when it cannot be.
std::unique_ptr<TBitmap> RenderMetafile(const std::vector<uint8_t>& records, int32_t width,
                                        int32_t height) {
    if (records.empty() || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<TBitmap> bitmap = RenderMetafileToBitmapHandle(records, width, height);
    if (bitmap) bitmap->SetPixelFormat(24);
    return bitmap;
}

// Twips to the document's zoomed pixels (96 dpi for an object outside any document).
int32_t ZoomedPixels(const TDoc* doc, int32_t twips) {
    if (doc) return doc->TwipsToPixelsY(twips);
    // Adding half the divisor rounds to the nearest pixel: 50 twips are 3.33 pixels and give 3.
    // The product is formed in 64 bits so that large lengths do not overflow.
    return static_cast<int32_t>((static_cast<int64_t>(twips) * 96 + 720) / 1440);
}

// A new temporary file filled by write. The name is taken with exclusive creation, because
// other instances of the program share the temporary folder. A file that could not be
// written whole (a full disk) is removed.
template <class F> bool WriteTempFile(std::string& name, F&& write) {
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        name = MakeTempFileNameOfKind(0);
        out = std::fopen(name.c_str(), "wbxe");
        // A name that is already taken leads to another try with a new one, up to 100 times. Any
        // other error, such as a folder that cannot be written to, would repeat and ends the loop
        // at once.
        if (!out && errno != EEXIST) return false;
    }
    if (!out) return false;
    bool ok = write(out);
    // The close comes first in the condition so that it happens even after a failed write.
    // Buffered data may reach the disk only now, so a failing close counts as a failed write too.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) std::remove(name.c_str());
    return ok;
}

} // namespace

TPictureMemory& PictureMemory() {
    static TPictureMemory memory = [] {
        TPictureMemory m;
        // One sixteenth of the physical memory: with 4 GB, decoded pictures may take 256 MB
        // together.
        m.Budget = PhysicalMemory() / 16;
        return m;
    }();
    return memory;
}

bool IsPictureMemoryOverBudget() {
    return PictureMemory().DecodedTotal > PictureMemory().Budget;
}

// Called after a picture was drawn. True means that it may stay decoded, either because the budget
// holds or because another image was unloaded for it; false tells DrawPicture to unload the drawn
// one. At most one image is given up per call, so the total may stay over the budget for a while.
bool FreePictureMemory(TDocObject* drawn) {
    if (!drawn || drawn->Image.IsUnloaded() || !IsPictureMemoryOverBudget()) return true;
    TDocObjectImage* oldest = nullptr;
    // Finds the loaded image with the smallest draw stamp, leaving out the drawn object and images
    // without an owner, which have no stamp.
    for (TDocObjectImage* image : LiveImages())
        if (image->Owner != drawn && image->Owner && !image->IsUnloaded() &&
            (!oldest || image->Owner->LastUse < oldest->Owner->LastUse))
            oldest = image;
    if (!oldest) return false;
    // The oldest image gives way to one drawn more often, or to one drawn twice in a row. With 5
    // draws against 1, the newcomer is dropped after its first draw, but a second draw directly
    // after it unloads the older image. This keeps pictures that are painted in turn from pushing
    // each other out at each paint.
    if (oldest->DrawCount < drawn->Image.DrawCount || PictureMemory().LastDrawn == drawn) {
        oldest->SetUnloaded(true);
        return true;
    }
    return false;
}

namespace {

// The caller must have checked that the bytes lie within the data. The bytes 01 02 give 258 here
// and 513 in the little-endian reader.
uint32_t BigEndian(std::span<const uint8_t> d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v = v << 8 | d[at + static_cast<size_t>(k)];
    return v;
}

uint32_t LittleEndian(std::span<const uint8_t> d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes; k-- > 0;)
        v = v << 8 | d[at + static_cast<size_t>(k)];
    return v;
}

// The frame header (SOFn) gives the size; it comes before the first scan.
bool JpegSize(std::span<const uint8_t> d, int64_t& width, int64_t& height) {
    // Starts behind the two-byte signature that the caller has matched, then steps from segment to
    // segment.
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (d[at] != 0xFF) return false;
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // image end, scan start
        // The stored length counts its own two bytes but not the marker, hence the minimum of 2
        // here and the step of 2 + length below.
        const size_t length = BigEndian(d, at + 2, 2);
        if (length < 2) return false;
        // C4, C8 and CC lie in the range of the frame markers but are no frame headers, so their
        // bytes must not be read as a size.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Counted from the marker, the height is at byte 5 and the width at byte 7, so 9 bytes
            // must be present, and the segment must be long enough to cover both.
            if (length < 7 || at + 9 > d.size()) return false;
            height = BigEndian(d, at + 5, 2);
            width = BigEndian(d, at + 7, 2);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// Needs the 8 header bytes, which the caller checks. The first letter gives the byte order for all
// later reads.
bool TiffSize(std::span<const uint8_t> d, int64_t& width, int64_t& height) {
    const bool little = d[0] == 'I';
    auto read = [&](size_t at, int bytes) {
        return little ? LittleEndian(d, at, bytes) : BigEndian(d, at, bytes);
    };
    const size_t ifd = read(4, 4);
    // The offset comes from the file. Comparing it before subtracting keeps the unsigned
    // difference from wrapping round.
    if (ifd > d.size() || d.size() - ifd < 2) return false;
    const size_t count = read(ifd, 2);
    for (size_t k = 0; k < count; ++k) {
        const size_t entry = ifd + 2 + 12 * k;
        // A directory that is cut short ends the search, and what was found up to there decides
        // the result.
        if (entry + 12 > d.size()) break;
        const uint32_t tag = read(entry, 2), type = read(entry + 2, 2);
        // Tags 256 and 257 are the image's width and height; they are accepted as 16-bit or 32-bit
        // numbers.
        if ((tag != 256 && tag != 257) || (type != 3 && type != 4)) continue;
        // A 16-bit value fills the first two bytes of the four-byte field. Read as four bytes in
        // big-endian order, a width of 800 would come out 65536 times too large.
        const int64_t value = type == 3 ? read(entry + 8, 2) : read(entry + 8, 4);
        (tag == 256 ? width : height) = value;
    }
    return width > 0 && height > 0;
}

} // namespace

// The format is recognised by its signature alone, not by a file name or kind. The two results are
// written on success and left untouched otherwise.
bool ReadPictureHeaderSize(std::span<const uint8_t> d, int32_t& width, int32_t& height) {
    auto starts = [&](std::string_view signature) {
        // The signature's characters are compared as unsigned bytes, because a char above 0x7F may
        // be negative and would then not equal the data byte.
        return d.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), d.begin(),
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    int64_t w = 0, h = 0;
    if (starts("\x89PNG\r\n\x1a\n")) {
        // the first chunk is IHDR: width and height open its data
        if (d.size() < 24 || !std::equal(d.begin() + 12, d.begin() + 16, "IHDR")) return false;
        w = BigEndian(d, 16, 4);
        h = BigEndian(d, 20, 4);
    } else if (starts("\xff\xd8")) {
        if (!JpegSize(d, w, h)) return false;
    } else if (starts("GIF87a") || starts("GIF89a")) {
        if (d.size() < 10) return false;
        w = LittleEndian(d, 6, 2);
        h = LittleEndian(d, 8, 2);
    } else if (starts("BM")) {
        if (d.size() < 26) return false;
        if (LittleEndian(d, 14, 4) == 12) { // the old core header: 16-bit sizes
            w = LittleEndian(d, 18, 2);
            h = LittleEndian(d, 20, 2);
        } else {
            // These sizes are signed in the newer header, so they go through int32_t to bring a
            // negative height out as negative.
            w = static_cast<int32_t>(LittleEndian(d, 18, 4));
            h = static_cast<int32_t>(LittleEndian(d, 22, 4));
            if (h < 0) h = -h; // rows stored top down
        }
    } else if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) {
        if (d.size() < 8 || !TiffSize(d, w, h)) return false;
    } else {
        return false;
    }
    const int64_t limit = MaxPicturePixels();
    // Each side is held against the limit before the product is formed. A PNG can state two sides
    // near 4294967295, whose product would not fit into 64 signed bits.
    if (w <= 0 || h <= 0 || w > limit || h > limit || w * h > limit) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

void LoadPNGFromMemory(std::unique_ptr<TPNGImage>& picture, std::span<const uint8_t> data) {
    // Decoding into a separate object keeps the caller's picture unchanged when loading throws.
    auto png = std::make_unique<TPNGImage>();
    png->LoadFromStream(data); // a failure frees png on the way out
    picture = std::move(png);
}

// ---- the image's file ----

TDocObjectImage::TDocObjectImage(TDocObject* owner) : Owner(owner) {
    LiveImages().push_back(this);
}

TDocObjectImage::~TDocObjectImage() {
    // The decoded forms go first so that their size leaves the shared total, then the file, which
    // is deleted if it is our own. After that the image leaves the list that FreePictureMemory
    // walks.
    DropDecoded();
    CloseFile();
    auto& live = LiveImages();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

TDocObjectImage& TDocObjectImage::operator=(const TDocObjectImage& other) {
    if (this == &other) return *this;
    // The source is read before anything here is given up. The copy starts unloaded and decodes
    // from its own file when it is needed.
    std::vector<uint8_t> data = other.ReadData();
    DropDecoded();
    CloseFile();
    if (!data.empty()) StoreToTempFile(data);
    // Copied after storing, because StoreToTempFile resets the colour count to 0. The draw
    // counters are not taken over.
    ColorCount = other.ColorCount;
    Kind = other.Kind;
    MappingMode = other.MappingMode;
    MetafileWidth = other.MetafileWidth;
    MetafileHeight = other.MetafileHeight;
    MetafileFlag = other.MetafileFlag;
    return *this;
}

bool TDocObjectImage::operator==(const TDocObjectImage& other) const {
    // Comparing the kinds first spares reading both files when they differ.
    return Kind == other.Kind && ReadData() == other.ReadData();
}

void TDocObjectImage::CloseFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // The mark belongs to the file's contents, so a new file gets a fresh attempt at decoding.
    undecodable_ = false;
    // An adopted file is closed but stays on disk; one of our own is removed here, since its name
    // is forgotten below.
    if (ownsFile_ && !fileName_.empty()) std::remove(fileName_.c_str());
    fileName_.clear();
    ownsFile_ = false;
}

bool TDocObjectImage::OpenFile(const std::string& fileName, bool owned) {
    file_ = std::fopen(fileName.c_str(), "rbe");
    if (!file_) {
        // An owned temporary file that cannot be opened is removed at once, because no image would
        // remember its name.
        if (owned) std::remove(fileName.c_str());
        return false;
    }
    fileName_ = fileName;
    ownsFile_ = owned;
    return true;
}

// Returns the whole file, or nothing when there is no file, it is empty or it cannot be
// positioned.
std::vector<uint8_t> TDocObjectImage::ReadData() const {
    std::vector<uint8_t> data;
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return data;
    long size = std::ftell(file_);
    if (size <= 0 || std::fseek(file_, 0, SEEK_SET) != 0) return data;
    data.resize(static_cast<size_t>(size));
    // The second resize cuts the buffer to what was really read, so a short read does not leave
    // zero bytes at the end.
    data.resize(std::fread(data.data(), 1, data.size(), file_));
    return data;
}

bool TDocObjectImage::StoreToTempFile(const std::string& sourceFile) {
    DropDecoded();
    ColorCount = 0;
    if (file_ && sourceFile == fileName_) return true; // closing would delete our own file
    CloseFile();
    // In this mode the given file is used in place and not marked as owned, so CloseFile leaves it
    // on disk.
    if (PictureMemory().AdoptFiles) return OpenFile(sourceFile, false);
    std::FILE* source = std::fopen(sourceFile.c_str(), "rbe");
    if (!source) return false;
    std::string name;
    bool ok = WriteTempFile(name, [&](std::FILE* out) {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, source)) > 0)
            if (std::fwrite(buffer, 1, n, out) != n) return false;
        // A read returns 0 both at the end and on an error; without this test a partly copied
        // picture would pass as complete.
        return !std::ferror(source);
    });
    std::fclose(source);
    return ok && OpenFile(name, true);
}

bool TDocObjectImage::StoreToTempFile(std::span<const uint8_t> data) {
    DropDecoded();
    // The old file is gone before the new one is written, so a failure leaves the image without a
    // file.
    CloseFile();
    ColorCount = 0;
    std::string name;
    bool ok = WriteTempFile(name, [&](std::FILE* out) {
        return std::fwrite(data.data(), 1, data.size(), out) == data.size();
    });
    return ok && OpenFile(name, true);
}

// ---- decoded forms ----

const TBitmap* TDocObjectImage::Picture() const {
    // The result is nullptr for a metafile and for an unloaded image, so callers turn to the
    // metafile records next.
    if (png_) return png_.get();
    return jpeg_.get();
}

// Loading can fail without a message. The image then stays unloaded, and DrawPicture tests for
// that before it uses the decoded form.
void TDocObjectImage::SetUnloaded(bool unloaded) {
    if (unloaded == unloaded_) return;
    if (unloaded)
        DropDecoded();
    else
        Decode();
}

void TDocObjectImage::Decode() {
    // Data that failed once fails again: a damaged picture is not read and decoded anew at
    // every paint.
    if (undecodable_) return;
    std::vector<uint8_t> data = ReadData();
    // Data that cannot be read is not marked as undecodable, so a later paint tries the file
    // again.
    if (data.empty()) return;
    try {
        switch (Kind) {
        case ikMetafile:
            if (!gdi::ReadMetafileInfo(data)) { // not a metafile: never drawn
                undecodable_ = true;
                return;
            }
            metafile_ = std::move(data);
            break;
        case ikPng:
            LoadPNGFromMemory(png_, data);
            // PixelsOf and the memory count both take three bytes per pixel for granted.
            png_->SetPixelFormat(24);
            break;
        case ikJpeg: {
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromStream(data);
            jpeg->SetPixelFormat(24);
            jpeg_ = std::move(jpeg);
            break;
        }
        default:
            return;
        }
    } catch (const std::exception& error) {
        // A damaged picture (or one too large to decode) stays unloaded and is not drawn.
        // Memory that ran short may be there at the next paint.
        undecodable_ = dynamic_cast<const EPictureError*>(&error) != nullptr;
        // Whatever was decoded before the error is dropped, so that an unloaded image holds no
        // picture.
        png_.reset();
        jpeg_.reset();
        metafile_.clear();
        return;
    }
    // Both lines must come before the update: it adds to the total just for a loaded image, and a
    // previous size of 0 makes it add the full amount.
    unloaded_ = false;
    decodedSize_ = 0;
    UpdateMemorySize();
}

// Adds the change since the last count to the shared total, so it can be called again without
// counting twice. A picture of 100 x 50 pixels counts 15000 bytes; a metafile counts its record
// bytes.
void TDocObjectImage::UpdateMemorySize() {
    int64_t size = static_cast<int64_t>(metafile_.size());
    if (const TBitmap* picture = Picture())
        size = static_cast<int64_t>(picture->Width()) * picture->Height() * 3;
    if (!unloaded_) PictureMemory().DecodedTotal += size - decodedSize_;
    decodedSize_ = size;
}

void TDocObjectImage::DropDecoded() {
    metafile_.clear();
    // clear alone keeps the capacity, and the point of unloading is to give the memory back.
    metafile_.shrink_to_fit();
    pngCache_.clear();
    pngCache_.shrink_to_fit();
    pngCacheBuilt_ = false;
    png_.reset();
    jpeg_.reset();
    drawCache_.reset();
    // The size is subtracted just when the image was loaded, so a second call does not take it off
    // again.
    if (!unloaded_) PictureMemory().DecodedTotal -= decodedSize_;
    unloaded_ = true;
}

// Gives a metafile as PNG at the object's goal size and an empty string for other kinds. The
// reference is to the cache itself, which DropDecoded empties, so it has to be used or copied
// before the image is unloaded. A failed rendering is not remembered and is tried again at the
// next call.
const std::string& TDocObjectImage::BuildPngCache() {
    if (pngCacheBuilt_ || Kind != ikMetafile) return pngCache_;
    SetUnloaded(false);
    int32_t width = 0, height = 0;
    if (Owner) Owner->GetPixelSize(width, height);
    std::unique_ptr<TBitmap> rendered =
        RenderMetafile(metafile_, std::max(1, width), std::max(1, height));
    if (!rendered) return pngCache_;
    TPNGImage png;
    png.Assign(*rendered);
    png.SaveToStream(pngCache_);
    pngCacheBuilt_ = true;
    return pngCache_;
}

int32_t TDocObjectImage::CountColors() {
    // The count is kept until another picture is stored. A count of 0 means not counted yet, so a
    // picture that could not be decoded is tried again.
    if (ColorCount) return ColorCount;
    SetUnloaded(false);
    // Declared outside the branch because bitmap may point into it until the colours are
    // collected.
    std::unique_ptr<TBitmap> rendered;
    const TBitmap* bitmap = Picture();
    if (!bitmap && Kind == ikMetafile) {
        int32_t width = 0, height = 0;
        if (Owner) Owner->GetPixelSize(width, height);
        rendered = RenderMetafile(metafile_, std::max(1, width), std::max(1, height));
        bitmap = rendered.get();
    }
    if (bitmap) {
        std::vector<TRGB> colors;
        CollectBitmapColors(*bitmap, colors);
        // Held at 257, which is enough to tell that a picture has more than 256 colours.
        ColorCount = static_cast<int32_t>(std::min<size_t>(colors.size(), 257));
    }
    // Counting may load an image that is not on screen, so it is dropped again when the budget is
    // exceeded.
    if (IsPictureMemoryOverBudget()) SetUnloaded(true);
    return ColorCount;
}

// ---- drawing ----

std::unique_ptr<TBitmap> TDocObjectImage::MakeBitmap(int32_t width, int32_t height, bool washOut) {
    std::unique_ptr<TBitmap> bitmap;
    try {
        if (const TBitmap* picture = Picture()) {
            if (picture->Width() == width && picture->Height() == height)
                bitmap = std::make_unique<TBitmap>(*picture);
            else
                bitmap = picture->CreateResized(width, height, false);
        } else {
            bitmap = RenderMetafile(metafile_, width, height);
        }
        if (bitmap && washOut) LightenBitmap(*bitmap, WashOutFactor);
    } catch (const std::exception&) {
        return nullptr;
    }
    return bitmap;
}

bool TDocObjectImage::UseDrawCache(const TDrawObjectRecord& record, const TBitmap* picture) {
    const int32_t width = record.Rect.Width(), height = record.Rect.Height();
    // Counts draws in a row at one size. The first draw at a new size sets 0, so the limit of 8
    // below is passed at the tenth.
    if (width == DrawWidth && height == DrawHeight) {
        ++DrawsAtThisSize;
    } else {
        DrawWidth = width;
        DrawHeight = height;
        DrawsAtThisSize = 0;
    }
    const bool dimmed = record.Flags & dofDimmed;
    bool use = dimmed;
    const int64_t area = static_cast<int64_t>(width) * height;
    // The copy costs memory, so it has to be worth it: the size must have settled and the area lie
    // between 128 x 128 and 2048 x 1536 pixels. Metafiles have no picture here and get a copy just
    // when dimmed.
    if (!use && picture && DrawsAtThisSize > 8 && area >= 16384 && area <= 3145728) {
        int32_t sx = 100, sy = 100;
        if (Owner) Owner->GetScale(sx, sy);
        const int32_t zoom = Owner && Owner->OwnerDocument() ? Owner->OwnerDocument()->Zoom : 100;
        // At full scale, no zoom and equal size the picture is drawn pixel for pixel, and a copy
        // would gain nothing.
        use = sx != 100 || sy != 100 || zoom != 100 || picture->Width() != width ||
              picture->Height() != height;
    }
    if (!use) return false;
    // A copy of the right size still has to match in dimming, since the lightened pixels cannot be
    // turned back.
    if (drawCache_ && drawCache_->Width() == width && drawCache_->Height() == height &&
        drawCacheDimmed_ == dimmed)
        return true;
    drawCache_ = MakeBitmap(width, height, dimmed);
    drawCacheDimmed_ = dimmed;
    // Without a copy the caller draws the picture directly, so a failed dimming shows it in full
    // colour.
    return drawCache_ != nullptr;
}

void TDocObjectImage::DrawPicture(const TDrawObjectRecord& record) {
    SetUnloaded(false);
    if (unloaded_) return;
    gdi::TCanvas& canvas = *record.Canvas;
    const TBitmap* picture = Picture();
    // Printing goes past the cache so that the printer gets the full resolution, and it leaves the
    // count of draws at one size alone.
    if (!(record.Flags & dofPrinting) && UseDrawCache(record, picture)) {
        DrawBitmap(canvas, *drawCache_, record.Rect);
    } else if (picture) {
        DrawBitmap(canvas, *picture, record.Rect);
    } else {
        gdi::PlayMetafile(canvas, metafile_, record.Rect);
    }
    ++DrawCount;
    TPictureMemory& memory = PictureMemory();
    if (Owner) {
        // The order matters from here on: FreePictureMemory compares LastDrawn with this owner to
        // see a repeated draw, so LastDrawn may change only afterwards.
        Owner->LastUse = ++memory.UseStamp;
        if (!FreePictureMemory(Owner)) SetUnloaded(true);
        memory.LastDrawn = Owner;
    }
}

void TDocObjectImage::DrawHorizontalLine(const TDrawObjectRecord& record) {
    const TDoc* doc = Owner ? Owner->OwnerDocument() : nullptr;
    gdi::TRect rect = record.Rect;
    // The bar starts 50 twips below the top of its box and is 100 twips lower than the goal
    // height, leaving equal space above and below. At 96 dpi a goal height of 300 gives a bar of
    // 13 pixels starting 3 down; very small heights still give one pixel.
    rect.Top += ZoomedPixels(doc, 50);
    const int32_t goalHeight = Owner ? Owner->Params.GoalHeight : 0;
    rect.Bottom = rect.Top + std::max(1, ZoomedPixels(doc, goalHeight - 100));
    // On an automatic background the readable colour of the fill is the fill itself.
    const uint32_t fill = static_cast<uint32_t>(Owner ? Owner->GetProperty(spFillColor) : 0xFFFFFF);
    record.Canvas->FillRect(rect, fill & 0xFFFFFF);
}

void TDocObjectImage::DrawPlaceholder(const TDrawObjectRecord& record) {
    gdi::TCanvas& canvas = *record.Canvas;
    const gdi::TRect& rect = record.Rect;
    // A selected placeholder gets no grey frame, because AddSelectionMarks puts its own marks
    // along the same edges.
    if (!(record.Flags & dofSelected)) {
        gdi::TColorRef frame = gdi::MakeRgb(160, 160, 160);
        if (TColorManager* colors = ColorManager())
            frame = colors->Current().Colors[crPageBorder].GetBrush().Color;
        canvas.FrameRect(rect, frame);
    }
    // The label is set in the placeholder format (bold, the default label font) at 8 points
    // zoomed; without the font manager there is no font to set it in.
    TFontManager* fonts = FontManager();
    if (!fonts) return;
    const TDoc* doc = Owner ? Owner->OwnerDocument() : nullptr;
    TCharFormat format = BoldCharFormat;
    // Font sizes are in half points. Outside a document the height is -11, which is 8 points at 96
    // dpi, negative as GDI writes a character height.
    format[cfSize] = 16;
    const int32_t height = doc ? doc->FontSizeToHeight(16) : -11;
    // Not selected through the manager: the running font goes back into the canvas below.
    const TSharedFont* font = fonts->SelectSharedFont(format.W, height, nullptr, false, false);
    const char16_t* label = dynamic_cast<const TDocOLEObject*>(Owner) ? u"OLE Object" : u"Picture";
    // The canvas font is held here and put back at the end, so text drawn after the placeholder
    // keeps its font.
    gdi::TFontPtr running = canvas.Font();
    canvas.SetFont(font->Handle);
    const int32_t textWidth = canvas.TextWidth(label);
    const int32_t textHeight = canvas.Font()->Metrics().Height;
    canvas.SetBkTransparent(true);
    // Centred both ways. A label wider than the box starts to the left of it, 10 pixels for a
    // 60-pixel text in a 40-pixel box, and is clipped at both ends.
    canvas.TextOut(rect.Left + (rect.Width() - textWidth) / 2,
                   rect.Top + (rect.Height() - textHeight) / 2, label, {}, gdi::kEtoClipped, &rect);
    canvas.SetFont(running);
}

// Adds the marks to a region that the caller supplies and paints nothing itself. Without that
// region, or for an object that is not selected, nothing happens.
void TDocObjectImage::AddSelectionMarks(const TDrawObjectRecord& record) {
    if (!(record.Flags & dofSelected) || !record.TintRegion) return;
    gdi::TRegion& tint = *record.TintRegion;
    const gdi::TRect& r = record.Rect;
    auto frame = [&](int32_t t) {
        tint.AddRect({r.Left, r.Top, r.Right, r.Top + t});
        tint.AddRect({r.Left, r.Bottom - t, r.Right, r.Bottom});
        tint.AddRect({r.Left, r.Top, r.Left + t, r.Bottom});
        tint.AddRect({r.Right - t, r.Top, r.Right, r.Bottom});
    };
    const bool fit = Owner && Owner->Params.FitToPage;
    if (fit || (Owner && Owner->IsHorizontalLine())) {
        // Fit to page is shown by a thicker frame, its value plus one pixel, and a horizontal line
        // by a frame of one pixel. Neither gets handles.
        frame((fit ? Owner->Params.FitToPage : 0) + 1);
        return;
    }
    constexpr int32_t kHandle = 6;
    frame(1);
    // The handles lie inside the rectangle, flush with its edges. For a width of 106 they start 0,
    // 50 and 100 pixels from the left.
    const int32_t xs[3] = {r.Left, r.Left + (r.Width() - kHandle) / 2, r.Right - kHandle};
    const int32_t ys[3] = {r.Top, r.Top + (r.Height() - kHandle) / 2, r.Bottom - kHandle};
    // Of the nine positions the middle one is left out, which gives eight handles.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) tint.AddRect({xs[i], ys[j], xs[i] + kHandle, ys[j] + kHandle});
}

void TDocObjectImage::Draw(const TDrawObjectRecord& record) {
    if (!record.Canvas || record.Rect.IsEmpty()) return;
    if (Owner && Owner->IsHorizontalLine()) {
        DrawHorizontalLine(record);
    } else {
        const bool preview =
            Owner && Owner->OwnerDocument() && Owner->OwnerDocument()->PrintPreview;
        // A picture still being fetched shows as a placeholder on screen whatever the option.
        const bool awaiting = Owner && Owner->AwaitingDownload;
        const bool placeholders = (Options().View.ViewFlags & 1) || awaiting;
        // Printing draws the picture whatever the other settings are. The preview does so too,
        // except for a picture still being fetched.
        if (!placeholders || (record.Flags & dofPrinting) || (preview && !awaiting))
            DrawPicture(record);
        else
            DrawPlaceholder(record);
    }
    // Marks are added after each of the three ways of drawing, so rules and placeholders can be
    // seen as selected as well.
    AddSelectionMarks(record);
}

} // namespace vel
