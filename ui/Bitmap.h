#pragma once
// The program's device-independent bitmap: 1, 4, 8, 24 or 32 bits a pixel, a palette for the
// first three, rows addressed from the top. Pixels hold blue, green, red in memory order (a
// 32-bit pixel adds a fourth, unused byte), palette indices are packed from the most
// significant end of a byte. The picture codecs derive from it; the canvas blits it through
// CopyRowBGRA.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vel {

// The silent abort of a picture load: callers show the picture as one that could not be
// loaded. The text says what was wrong, for logs and tests; it is never shown to the user.
class EPictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest picture any decoder accepts, in pixels. Checked before anything is allocated, so a
// damaged header cannot ask for gigabytes. Fuzzing lowers it.
int64_t MaxPicturePixels();
void SetMaxPicturePixels(int64_t pixels);
// Throws EPictureError when the size is not positive or exceeds the limit.
void CheckPictureSize(int64_t width, int64_t height);

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

// 0x00RRGGBB: blue in the low byte, as a 24-bit pixel's bytes read little-endian.
using TRGB = uint32_t;

inline constexpr TRGB MakeRGB(uint8_t r, uint8_t g, uint8_t b) {
    return (TRGB(r) << 16) | (TRGB(g) << 8) | b;
}

// Asks for the pages of a large block of pixels to come as huge pages where the system
// gives them on request: a frame of hundreds of megabytes is otherwise faulted in 4 KB at
// a time, which costs more than decoding into it.
void AdvisePixelMemory(void* block, size_t bytes);

// Pixel memory: elements that a container default-constructs are left as they are, so
// bitmap memory a decoder writes whole is not cleared first.
template <class T> struct TPixelAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = TPixelAllocator<U>; };
    TPixelAllocator() = default;
    template <class U> TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        T* block = std::allocator<T>::allocate(count);
        AdvisePixelMemory(block, count * sizeof(T));
        return block;
    }
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = default;
    TBitmap& operator=(const TBitmap&) = default;
    virtual ~TBitmap() = default;

    // Copies size, format, palette, pixels and transparency; the class stays as it is.
    void Assign(const TBitmap& source) { *this = source; }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    int BitsPerPixel() const { return bits_; }
    bool IsIndexed() const { return bits_ <= 8; }
    // Bytes from one row to the next: width x bits rounded up to a multiple of 4 bytes.
    int32_t RowPitch() const { return pitch_; }

    // Changes the size; the overlapping top-left part keeps its pixels, new pixels are 0.
    // A size of 0 x 0 empties the bitmap. Throws EPictureError past the pixel limit.
    void SetSize(int32_t width, int32_t height);
    // Gives an empty bitmap its size with the pixels left unset, for a decoder that writes
    // every byte of every row (the padding up to RowPitch included) before anything reads
    // them. Throws EPictureError past the pixel limit.
    void SetSizeForOverwrite(int32_t width, int32_t height);
    // Converts the pixels: indexed to direct colour through the palette, direct colour to
    // indexed by the nearest palette entry (a default palette when there is none).
    void SetPixelFormat(int bitsPerPixel);

    uint8_t* ScanLine(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    const uint8_t* ScanLine(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * pitch_;
    }

    // Palette of an indexed bitmap; at most 256 entries. Indices beyond it read as black.
    std::vector<TPaletteEntry> Palette;
    // A transparent bitmap is drawn without the pixels of TransparentColor (0x00RRGGBB).
    bool Transparent = false;
    TRGB TransparentColor = 0;

    // Palette index of an indexed bitmap's pixel.
    uint32_t GetIndex(int32_t x, int32_t y) const;
    void SetIndex(int32_t x, int32_t y, uint32_t index);
    // The colour of a pixel, through the palette when indexed.
    TRGB GetPixel(int32_t x, int32_t y) const;
    // Direct-colour bitmaps only.
    void SetPixel(int32_t x, int32_t y, TRGB color);
    TRGB PaletteColor(uint32_t index) const;

    // Row y as Width() pixels of blue, green, red, 255: what the canvas blits.
    void CopyRowBGRA(int32_t y, uint8_t* out) const;
    // Row y as Width() pixels of blue, green, red.
    void CopyRowBGR(int32_t y, uint8_t* out) const;
    std::vector<uint8_t> ToBGRA() const;

    // Bitmap resampling (Resample.cpp). The source must be 24 bits a pixel.
    std::unique_ptr<TBitmap> CreateResized(int32_t width, int32_t height, bool sharpen) const;
    void ResampleTo(TBitmap& destination, bool sharpen) const;

    // The picture codecs override these; the plain bitmap has no file format of its own.
    virtual void LoadFromStream(std::span<const uint8_t> stream);
    // Appends the picture's file to the stream.
    virtual void SaveToStream(std::string& stream);
    // Reads the whole file, or writes it through a temporary file beside it.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // A grey ramp of n entries (entry k = k x 255 / (n - 1)).
    static std::vector<TPaletteEntry> GreyPalette(int entries);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int bits_ = 24;
    int32_t pitch_ = 0; // invariant: pixels_.size() == pitch_ x height_
    std::vector<uint8_t, TPixelAllocator<uint8_t>> pixels_;
};

// Pictures by file extension, as the picture classes register them at start-up.
using TPictureFactory = std::unique_ptr<TBitmap> (*)();
void RegisterPictureFormat(const std::string& extension, const std::string& description,
                           TPictureFactory factory);
// Registers every picture class of this library; calling it again changes nothing.
void RegisterPictureFormats();
// The picture class for an extension (without the dot, any case); nullptr when unknown.
std::unique_ptr<TBitmap> CreatePictureForExtension(const std::string& extension);
std::string PictureFormatDescription(const std::string& extension);

} // namespace vel
