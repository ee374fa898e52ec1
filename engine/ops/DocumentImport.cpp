// Picture files as pictures of a document (TDoc::LoadPictureFile).
//
// The file's bytes are tried as the type its name or its first bytes suggest, then as every
// other type in turn. PNG and JPEG data are kept as they are, metafiles too; the other
// bitmap formats are decoded and kept as PNG. Nothing is read from a file that is not a
// regular one, and a file larger than any picture is refused before it is read.

#include "core/ConstTables.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "platform/gdi/Metafile.h"
#include "ui/Bitmap.h"
#include "ui/Jpeg.h"
#include "ui/MessageBox.h"
#include "ui/Png.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace vel {

namespace {

// Larger than any picture a document holds; a file beyond it is not read.
constexpr int64_t kMaxPictureFileBytes = int64_t{256} << 20;

enum : uint8_t {
    ptBmp = 0,
    ptEmf,
    ptWmf,
    ptJpeg,
    ptGif,
    ptPng,
    ptTiff,
    ptPhotoCd,
    ptPcx,
    ptTarga,
    ptDetect = 10,
    ptUnknown = 255
};

uint8_t TypeOfContent(const std::vector<uint8_t>& data) {
    static constexpr uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (data.size() >= 8 && std::equal(png, png + 8, data.begin())) return ptPng;
    if (data.size() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return ptGif;
    auto at6 = [&](std::string_view tag) {
        return data.size() >= 6 + tag.size() &&
               std::equal(tag.begin(), tag.end(), data.begin() + 6);
    };
    if (at6("JFIF") || at6("Exif")) return ptJpeg;
    return ptUnknown;
}

const char* ExtensionOf(uint8_t type) {
    switch (type) {
    case ptGif:
        return "gif";
    case ptTiff:
        return "tif";
    case ptPhotoCd:
        return "pcd";
    case ptPcx:
        return "pcx";
    case ptTarga:
        return "tga";
    default:
        return "";
    }
}

// Fills the picture from the data as one type; false when the data is not of that type.
bool TryType(TDocPicture& picture, const std::vector<uint8_t>& data, uint8_t type) {
    TDocObjectImage& image = picture.Image;
    int32_t width = 0, height = 0; // 96-dpi pixels
    try {
        switch (type) {
        case ptPng:
        case ptJpeg: {
            std::unique_ptr<TBitmap> decoded;
            if (type == ptPng)
                decoded = std::make_unique<TPNGImage>();
            else
                decoded = std::make_unique<TJPEGImage>();
            decoded->LoadFromStream(data);
            width = decoded->Width();
            height = decoded->Height();
            image.Kind = type == ptPng ? ikPng : ikJpeg;
            if (!image.StoreToTempFile(data)) return false;
            break;
        }
        case ptEmf:
        case ptWmf: {
            const auto info = gdi::ReadMetafileInfo(data);
            if (!info) return false;
            const bool wmf = info->Kind != gdi::TMetafileKind::Emf;
            if (wmf != (type == ptWmf)) return false;
            const gdi::TPictureSize pixels = gdi::MetafilePixelSize(*info, 96);
            width = pixels.Width;
            height = pixels.Height;
            image.Kind = ikMetafile;
            image.MetafileFlag = wmf ? 1 : 0;
            if (!image.StoreToTempFile(data)) return false;
            break;
        }
        case ptGif:
        case ptTiff:
        case ptPhotoCd:
        case ptPcx:
        case ptTarga: {
            std::unique_ptr<TBitmap> decoded = CreatePictureForExtension(ExtensionOf(type));
            if (!decoded) return false;
            decoded->LoadFromStream(data);
            TPNGImage png;
            static_cast<TBitmap&>(png) = *decoded;
            std::string bytes;
            png.SaveToStream(bytes);
            width = decoded->Width();
            height = decoded->Height();
            image.Kind = ikPng;
            if (!image.StoreToTempFile(
                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
                return false;
            break;
        }
        default:
            return false; // no decoder of this program reads the type (BMP among them)
        }
    } catch (const std::exception&) {
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    picture.Params.GoalWidth = width * 15; // twips of a 96-dpi pixel
    picture.Params.GoalHeight = height * 15;
    picture.Params.ScaleX = picture.Params.ScaleY = 100;
    return true;
}

} // namespace

TDocPicture* TDoc::LoadPictureFile(const std::string& fileName, uint8_t typeHint, int32_t flags) {
    const bool silent = (flags & 1) != 0;
    struct stat info {};
    if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (!silent) ShowErrorMessage(FormatLoadMessage(MsgCannotOpenFile, {fileName}));
        return nullptr;
    }
    std::vector<uint8_t> data;
    if (info.st_size <= kMaxPictureFileBytes) {
        std::ifstream in(fileName, std::ios::binary);
        data.resize(static_cast<size_t>(info.st_size));
        if (!in.read(reinterpret_cast<char*>(data.data()), info.st_size)) data.clear();
    }
    auto picture = std::make_unique<TDocPicture>(this);
    bool loaded = false;
    if (!data.empty()) {
        uint8_t type = typeHint;
        if (typeHint == ptDetect || typeHint == ptDetect + 1) {
            type = TypeOfContent(data);
            if (type == ptUnknown) type = GetPictureTypeOfFile(fileName);
        }
        loaded = type <= ptTarga && TryType(*picture, data, type);
        for (uint8_t other = ptBmp; !loaded && other <= ptTarga; ++other)
            if (other != type) loaded = TryType(*picture, data, other);
    }
    if (!loaded) {
        if (!silent)
            ShowErrorMessage(FormatLoadMessage("Error opening picture \"%s\".", {fileName}));
        return nullptr;
    }
    TDocPicture* result = picture.get();
    AddObject(std::move(picture));
    return result;
}

} // namespace vel
