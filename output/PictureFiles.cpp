/*
 * Turns a document image into the bytes of one of seven file types and writes them, and works out
 * names for such files. SavePictureFile reads the image's data, Convert either copies it or
 * decodes it to a bitmap for the encoder of the wanted type, and the finished bytes are written in
 * one go. An empty byte string means failure along this path, and exceptions from decoding,
 * encoding or writing end as false. The naming part keeps one shared state: Propose builds a name
 * from it without changing it, and Learn moves it on once a name has been used.
 */
#include "output/PictureFiles.h"

#include "engine/model/DocObjectImage.h"
#include "engine/writers/Save.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Metafile.h"
#include "platform/system/Files.h"
#include "ui/Bitmap.h"
#include "ui/ColorReduction.h"
#include "ui/Gif.h"
#include "ui/ImageConversion.h"
#include "ui/Jpeg.h"
#include "ui/Png.h"
#include "ui/Tiff.h"

#include <sys/stat.h>

#include <climits>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace vel {

namespace {

// Indexed by TPictureFileType, so the order must follow that enum.
const char* const Extensions[PICTURE_FILE_TYPE_COUNT] = {"bmp", "emf", "wmf", "jpg",
                                                         "gif", "png", "tif"};

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A metafile's own size in pixels (1 x 1 when its header is unusable).
gdi::TPictureSize MetafileSize(const std::vector<uint8_t>& data) {
    const std::optional<gdi::TMetafileInfo> info = gdi::ReadMetafileInfo(data);
    return info ? gdi::MetafilePixelSize(*info) : gdi::TPictureSize{1, 1};
}

// The image decoded as a bitmap: a PNG or JPEG as it is, a metafile rendered at its size.
std::unique_ptr<TBitmap> DecodeImage(uint8_t kind, const std::vector<uint8_t>& data) {
    if (kind == ikMetafile) {
        const gdi::TPictureSize size = MetafileSize(data);
        return RenderMetafileToBitmapHandle(data, size.Width, size.Height);
    }
    std::unique_ptr<TBitmap> bitmap;
    // Whatever is neither a metafile nor a PNG is loaded as a JPEG. Loading may throw, so the
    // public functions that lead here catch exceptions.
    if (kind == ikPng)
        bitmap = std::make_unique<TPNGImage>();
    else
        bitmap = std::make_unique<TJPEGImage>();
    bitmap->LoadFromStream(data);
    return bitmap;
}

// Copies the bitmap into one top-down block of 4 bytes a pixel and records that block as a
// metafile. A 10 x 5 bitmap makes 200 bytes with a stride of 40. The buffer only points into
// pixels, which must therefore outlive the recording call. Width and height must be positive;
// Convert checks this first.
std::vector<uint8_t> RecordMetafile(const TBitmap& bitmap, bool enhanced) {
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        bitmap.CopyRowBGRA(y, pixels.data() + static_cast<size_t>(y) * width * 4);
    gdi::TPixelBuffer buffer;
    buffer.Data = pixels.data();
    buffer.Width = width;
    buffer.Height = height;
    buffer.Stride = width * 4;
    buffer.BitsPerPixel = 32;
    return enhanced ? gdi::RecordBitmapEmf(buffer) : gdi::RecordBitmapWmf(buffer);
}

// A bitmap of the type's encoder holding the picture, palette-compacted when the type keeps
// palettes; the encoded bytes.
template <class Image> std::string Encode(const TBitmap& bitmap, bool compact) {
    // The encoder gets an image of its own, since compacting changes the pixels and the source is
    // const.
    Image image;
    image.Assign(bitmap);
    if (compact) CompactBitmapToPalette(image);
    std::string bytes;
    image.SaveToStream(bytes);
    return bytes;
}

// Low byte first, as bitmap files need on any machine: 3780 is 0x0EC4 and goes out as C4 0E.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A Windows bitmap file: 8 bits a pixel with its palette for a palette bitmap, else 24;
// rows bottom up, each padded to 4 bytes.
std::string EncodeBmp(TBitmap bitmap) {
    // Compacting has to come first, because it decides whether the bitmap is indexed, and the
    // sizes below all follow from that.
    CompactBitmapToPalette(bitmap);
    const bool indexed = bitmap.IsIndexed();
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    const uint32_t bits = indexed ? 8 : 24;
    // Rounds up to a multiple of 4: five pixels at 24 bits are 15 bytes and give 16, at 8 bits
    // they are 5 bytes and give 8.
    const uint32_t row = (static_cast<uint32_t>(width) * bits / 8 + 3) & ~3u;
    const uint32_t colors = indexed ? 256 : 0;
    // File header, info header and palette come before the pixels: 1078 bytes with a palette, 54
    // without.
    const uint32_t offset = 14 + 40 + colors * 4;
    std::string out;
    out.reserve(offset + row * static_cast<uint32_t>(height));
    out += "BM";
    Put32(out, offset + row * static_cast<uint32_t>(height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height declares the rows as bottom up, which is why the pixel loop starts at the
    // last row.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0); // no compression
    Put32(out, row * static_cast<uint32_t>(height));
    Put32(out, 3780); // 96 dots per inch in pixels per metre
    Put32(out, 3780);
    Put32(out, colors);
    Put32(out, 0);
    for (uint32_t i = 0; i < colors; ++i) {
        const TRGB c = bitmap.PaletteColor(i);
        Put32(out, c & 0xFFFFFF); // blue, green, red, 0 in file order
    }
    std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
    for (int32_t y = height - 1; y >= 0; --y) {
        const size_t start = out.size();
        if (indexed) {
            for (int32_t x = 0; x < width; ++x)
                out += static_cast<char>(bitmap.GetIndex(x, y) & 0xFF);
        } else {
            bitmap.CopyRowBGR(y, line.data());
            out.append(reinterpret_cast<const char*>(line.data()), line.size());
        }
        // Fills the line to exactly the row size that the header's file and image sizes were
        // computed from.
        out.append(row - (out.size() - start), '\0');
    }
    return out;
}

// Tries the cheapest way first: a byte copy, then a metafile rendered straight into a JPEG, then
// decoding and encoding. A metafile saved as WMF is not a copy; it is rendered and recorded again
// as a bitmap. Returns an empty string when there is no usable bitmap.
std::string Convert(uint8_t kind, const std::vector<uint8_t>& data, int32_t type) {
    const auto asString = [](const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    // the image's own data where the type is its own
    if ((type == pftEmf && kind == ikMetafile) || (type == pftPng && kind == ikPng) ||
        (type == pftJpeg && kind == ikJpeg))
        return asString(data);
    if (type == pftJpeg && kind == ikMetafile) {
        TJPEGImage jpeg;
        const gdi::TPictureSize size = MetafileSize(data);
        RenderMetafileToJPEG(data, jpeg, size.Width, size.Height);
        std::string bytes;
        jpeg.SaveToStream(bytes);
        return bytes;
    }
    const std::unique_ptr<TBitmap> bitmap = DecodeImage(kind, data);
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return {};
    switch (type) {
    case pftBmp:
        return EncodeBmp(*bitmap);
    case pftEmf:
        return asString(RecordMetafile(*bitmap, true));
    case pftWmf:
        return asString(RecordMetafile(*bitmap, false));
    case pftJpeg:
        return Encode<TJPEGImage>(*bitmap, false);
    case pftGif:
        return Encode<TGIFImage>(*bitmap, true);
    case pftPng:
        return Encode<TPNGImage>(*bitmap, true);
    case pftTiff:
        return Encode<TTiffImage>(*bitmap, false);
    }
    return {};
}

// Pads but does not cut: 7 at width 3 gives "007", 1000 at width 3 stays "1000".
std::string Padded(int64_t number, int32_t width) {
    std::string digits = std::to_string(number);
    if (static_cast<int32_t>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string FillPattern(std::string pattern, const std::string& first, const std::string& second) {
    size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    pattern.replace(at, 2, first);
    // Searches behind the inserted text, so a "%s" inside the first value is left alone.
    // "Trip%s.%s" with "007" and "png" gives "Trip007.png".
    at = pattern.find("%s", at + first.size());
    if (at != std::string::npos) pattern.replace(at, 2, second);
    return pattern;
}

} // namespace

const char* PictureFileExtension(int32_t type) {
    return type >= 0 && type < PICTURE_FILE_TYPE_COUNT ? Extensions[type] : "bmp";
}

bool SavePictureFile(TDoc*, TDocObjectImage& image, const std::string& fileName, int32_t type) {
    if (type < 0 || type >= PICTURE_FILE_TYPE_COUNT || !image.HasData()) return false;
    try {
        const std::string bytes = Convert(image.Kind, image.ReadData(), type);
        if (bytes.empty()) return false;
        // The conversion is complete before the file is touched, so a picture that cannot be
        // converted leaves an existing file as it was.
        WriteFileAtomic(fileName, bytes);
    } catch (const std::exception&) {
        return false;
    }
    if (IsPathInFolder(fileName, GetClipLibraryFolder())) SaveServices().ClipLibraryChanged();
    return true;
}

bool PictureDecodes(TDocObjectImage& image) {
    if (!image.HasData()) return false;
    try {
        const std::unique_ptr<TBitmap> bitmap = DecodeImage(image.Kind, image.ReadData());
        return bitmap && bitmap->Width() > 0 && bitmap->Height() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::string FindFreeNumberedName(const std::string& format) {
    const size_t at = format.find("%d");
    for (int64_t n = 1; n < INT32_MAX; ++n) {
        std::string name = format;
        if (at != std::string::npos) name.replace(at, 2, std::to_string(n));
        // A format without "%d" would give the same name on every round, so it is returned at
        // once, whether or not the file exists. If all numbers are taken the result is empty.
        if (!Exists(name) || at == std::string::npos) return name;
    }
    return {};
}

std::string TPictureNaming::Propose(const std::string& extension) const {
    return FillPattern(Pattern, Padded(Number, Width), extension);
}

// "Trip007" sets the pattern "Trip%s.%s", number 7 and width 3; the last step makes the number 8,
// so the next proposal is "Trip008". A name without digits that did not come from the dialog only
// moves the number on.
void TPictureNaming::Learn(const std::string& stem, bool fromDialog, bool singleObject) {
    size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9')
        --digits;
    const size_t count = stem.size() - digits;
    // Eighteen digits fit in 64 bits, so stoll cannot overflow. A longer run of digits is treated
    // like a name without a number.
    if (count > 0 && count <= 18) {
        Pattern = stem.substr(0, digits) + "%s.%s";
        Number = std::stoll(stem.substr(digits));
        Width = static_cast<int32_t>(count);
    } else if (fromDialog && singleObject) {
        // Only the pattern goes back to its default; number and width carry on from earlier
        // pictures.
        Pattern = "Picture%s.%s";
    } else if (fromDialog) {
        // The chosen name itself stands for number 1, so after the final step a series on "Trip"
        // goes on with "Trip2".
        Number = 1;
        Width = 0;
        Pattern = stem.empty() ? "Picture%s.%s" : stem + "%s.%s";
    }
    Number = Number >= INT64_MAX ? 1 : Number + 1;
}

TPictureNaming& PictureNaming() {
    static TPictureNaming naming;
    return naming;
}

} // namespace vel
