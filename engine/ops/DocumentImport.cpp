// Picture files as pictures of a document (TDoc::LoadPictureFile), inserting a whole file
// (TDoc::InsertFile) and sizing a picture to the room at the caret.
//
// The file's bytes are tried as the type its name or its first bytes suggest, then as every
// other type in turn. PNG and JPEG data are kept as they are, sized from their headers and
// decoded only when painted; metafiles are kept as they are too; the other bitmap formats
// are decoded and kept as PNG. Nothing is read from a file that is not a
// regular one, and a file larger than any picture is refused before it is read.

#include "core/ConstTables.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/PasteRun.h"
#include "engine/readers/Load.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDib.h"
#include "ui/Bitmap.h"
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

// A BMP file: the file header "BM" and a packed device-independent bitmap.
std::unique_ptr<TBitmap> DecodeBmp(const std::vector<uint8_t>& data) {
    if (data.size() < 14 || data[0] != 'B' || data[1] != 'M') return nullptr;
    return DecodePackedDibBitmap(std::span(data).subspan(14));
}

// Fills the picture from the data as one type; false when the data is not of that type.
bool TryType(TDocPicture& picture, const std::vector<uint8_t>& data, uint8_t type) {
    TDocObjectImage& image = picture.Image;
    int32_t width = 0, height = 0; // 96-dpi pixels
    try {
        switch (type) {
        case ptPng:
        case ptJpeg: {
            // Laying the picture out needs only its size, which the header gives; the pixels
            // are decoded when it is first painted. A body that fails then paints as any
            // picture that cannot be decoded.
            const bool signature = type == ptPng
                                       ? TypeOfContent(data) == ptPng
                                       : data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8;
            if (!signature || !ReadPictureHeaderSize(data, width, height)) return false;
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
        case ptBmp:
        case ptGif:
        case ptTiff:
        case ptPhotoCd:
        case ptPcx:
        case ptTarga: {
            std::unique_ptr<TBitmap> decoded;
            if (type == ptBmp) {
                decoded = DecodeBmp(data);
            } else {
                decoded = CreatePictureForExtension(ExtensionOf(type));
                if (decoded) decoded->LoadFromStream(data);
            }
            if (!decoded || decoded->Empty()) return false;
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
            return false; // no decoder of this program reads the type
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

std::unique_ptr<TBitmap> DecodePackedDibBitmap(std::span<const uint8_t> packed) {
    const auto dib = gdi::metafile::DecodePackedDib(packed);
    if (!dib || dib->Width <= 0 || dib->Height <= 0) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(dib->Width, dib->Height);
    for (int32_t y = 0; y < dib->Height; ++y) {
        const uint8_t* in = dib->Pixels.data() + static_cast<size_t>(y) * dib->Width * 4;
        for (int32_t x = 0; x < dib->Width; ++x)
            bitmap->SetPixel(x, y, MakeRGB(in[4 * x + 2], in[4 * x + 1], in[4 * x]));
    }
    return bitmap;
}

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
    TDocPicture* result = nullptr;
    if (!data.empty()) {
        uint8_t type = typeHint;
        if (typeHint == ptDetect || typeHint == ptDetect + 1) {
            type = TypeOfContent(data);
            if (type == ptUnknown) type = GetPictureTypeOfFile(fileName);
        }
        result = LoadPictureBytes(*this, data, type);
    }
    if (!result && !silent)
        ShowErrorMessage(FormatLoadMessage("Error opening picture \"%s\".", {fileName}));
    return result;
}

TDocPicture* LoadPictureBytes(TDoc& doc, const std::vector<uint8_t>& data, uint8_t type) {
    auto picture = std::make_unique<TDocPicture>(&doc);
    bool loaded = type <= ptTarga && TryType(*picture, data, type);
    for (uint8_t other = ptBmp; !loaded && other <= ptTarga; ++other)
        if (other != type) loaded = TryType(*picture, data, other);
    if (!loaded) return nullptr;
    TDocPicture* result = picture.get();
    doc.AddObject(std::move(picture));
    return result;
}

void TDoc::InsertFile(const std::string& fileName, int32_t format) {
    TPasteData request;
    request.Kind = pkFile;
    request.Command = pmPaste;
    request.FileName = fileName;
    request.FileFormat = format;
    Perform(otPaste, {&request});
}

void TDoc::GetAvailablePictureArea(int32_t& width, int32_t& height) {
    TPageSetup setup;
    GetCaretPageSetup(setup);
    height = setup[psHeight] - setup[psTop] - setup[psBottom];
    width = setup[psWidth] - setup[psLeft] - setup[psRight];
    const TPar* p = GetParagraph(Caret.Par);
    if (p && !p->Lines.empty() && p->Lines.front()->Box) {
        const TBox* box = p->Lines.front()->Box;
        const int32_t inner = box->Width() - box->Padding.Left - box->Padding.Right;
        if (inner > 0) width = inner;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

void FitPictureToArea(TDoc&, TDocPicture& picture, int32_t width, int32_t height) {
    const int32_t w = picture.Params.GoalWidth, h = picture.Params.GoalHeight;
    // A damaged picture of size 0 keeps what it has rather than divide by nothing.
    if (w <= 0 || h <= 0) return;
    auto percent = [](int32_t room, int32_t size) {
        return static_cast<int32_t>((static_cast<int64_t>(room) * 100 + size / 2) / size);
    };
    const int32_t scale = std::max(1, std::min({100, percent(width, w), percent(height, h)}));
    picture.Params.ScaleX = picture.Params.ScaleY = scale;
}

} // namespace vel
