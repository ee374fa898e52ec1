/*
 * Reads the first frame of a GIF into an 8-bit palette bitmap and writes a bitmap out as a
 * single-frame GIF, both through giflib. The library reaches memory only through two callbacks:
 * one hands out the input span piece by piece, the other appends to the caller's string. Loading
 * walks the records up to the first image, remembering a transparent index met on the way, and
 * assigns the picture as its last step. Saving works on a copy, which it reduces to a palette
 * first when the pixels are not indexed.
 */
#include "ui/Gif.h"

#include "ui/ColorReduction.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

// The input and the read offset, reached through UserData. Position never passes Data.size(), so
// the subtraction in ReadBytes cannot wrap.
struct TReadState {
    std::span<const uint8_t> Data;
    size_t Position = 0;
};

// At the end of the data this returns fewer bytes than asked, down to 0, which giflib takes as a
// read failure. A negative length counts as 0.
int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* state = static_cast<TReadState*>(gif->UserData);
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(length, 0)),
                                state->Data.size() - state->Position);
    std::memcpy(out, state->Data.data() + state->Position, n);
    state->Position += n;
    return static_cast<int>(n);
}

int WriteBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

// Lets unique_ptr close the decoder on every way out of LoadFromStream, the throws included.
struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Falls back to 256 greys when neither the frame nor the screen has a colour map.
std::vector<TPaletteEntry> PaletteOf(const ColorMapObject* map) {
    std::vector<TPaletteEntry> palette;
    if (!map || !map->Colors) return TBitmap::GreyPalette(256);
    int count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < count; ++i)
        palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 0});
    return palette;
}

} // namespace

// Nothing in this object changes before the final Assign, so a throw while decoding leaves the old
// picture in place.
void TGIFImage::LoadFromStream(std::span<const uint8_t> stream) {
    TReadState state{stream, 0};
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&state, ReadBytes, &error));
    if (!gif) throw EPictureError(std::string("GIF: ") + GifErrorString(error));
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
            throw EPictureError("GIF: no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                throw EPictureError("GIF: damaged extension");
            // block[0] holds the length and the data follows; a null block ends the chain. A
            // graphic control of {4, 1, 0, 0, 7} has the transparency bit set and gives index 7.
            while (block) {
                // Graphic control: flags, delay (2 bytes), transparent index.
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 1))
                    transparentIndex = block[4];
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    throw EPictureError("GIF: damaged extension");
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw EPictureError("GIF: damaged image");
        const GifImageDesc& desc = gif->Image;
        CheckPictureSize(desc.Width, desc.Height);
        // A code of at most 12 bits stands for at most 4096 pixels, so the data left must be
        // able to hold the declared frame before anything is allocated; the logical screen
        // is drawn only when the data could fill it too.
        const int64_t mostPixels = int64_t(state.Data.size() - state.Position) * 8 * 4096 / 12;
        if (int64_t(desc.Width) * desc.Height > mostPixels)
            throw EPictureError("GIF: data too short");
        int64_t screenW = gif->SWidth, screenH = gif->SHeight;
        // The frame must lie inside the logical screen; otherwise the bitmap is the frame alone
        // and the offsets become 0, which keeps the row copies below within the bitmap.
        bool useScreen = screenW >= int64_t(desc.Left) + desc.Width &&
                         screenH >= int64_t(desc.Top) + desc.Height &&
                         screenW * screenH <= std::min(MaxPicturePixels(), mostPixels);
        TBitmap result;
        result.SetPixelFormat(8);
        result.Palette = PaletteOf(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
        int32_t left = useScreen ? desc.Left : 0, top = useScreen ? desc.Top : 0;
        result.SetSize(useScreen ? static_cast<int32_t>(screenW) : desc.Width,
                       useScreen ? static_cast<int32_t>(screenH) : desc.Height);
        // Pixels the frame does not cover, or that a damaged stream never delivers, keep this
        // index, so they show as transparent when the GIF has a transparent colour.
        int background = transparentIndex >= 0 ? transparentIndex : gif->SBackGroundColor;
        for (int32_t y = 0; y < result.Height(); ++y)
            std::memset(result.ScanLine(y), background, static_cast<size_t>(result.Width()));
        std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
        // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2,
        // 6, then 1, 3, 5, 7, 9.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = desc.Interlace ? start[pass] : 0; y < desc.Height;
                 y += desc.Interlace ? step[pass] : 1) {
                // A damaged stream keeps the rows read so far.
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                    // The break leaves only the row loop; this ends the pass loop as well.
                    pass = passes;
                    break;
                }
                std::memcpy(result.ScanLine(top + y) + left, line.data(), line.size());
            }
        if (transparentIndex >= 0) {
            result.Transparent = true;
            result.TransparentColor = result.PaletteColor(static_cast<uint32_t>(transparentIndex));
        }
        Assign(result);
        return;
    }
}

void TGIFImage::SaveToStream(std::string& stream) {
    if (Empty()) throw std::logic_error("GIF: nothing to write");
    // The format stores each side in 16 bits: a larger picture would come out as a broken file.
    if (Width() > 0xFFFF || Height() > 0xFFFF) throw std::runtime_error("GIF: picture too large");
    TBitmap source = *this;
    if (!source.IsIndexed()) {
        source.SetPixelFormat(24);
        std::unique_ptr<TBitmap> reduced = ReduceBitmapColors(source, 7);
        source = *reduced;
    }
    // One byte per pixel, so that a scan line can go to EGifPutLine as it is.
    source.SetPixelFormat(8);
    // GifMakeMapObject accepts only a power of two. A palette of 5 colours gives 2, 4, 8, and the
    // three spare entries stay black.
    int count = 2;
    while (count < static_cast<int>(source.Palette.size()) && count < 256)
        count *= 2;
    std::vector<GifColorType> colors(static_cast<size_t>(count));
    for (size_t i = 0; i < source.Palette.size() && i < colors.size(); ++i)
        colors[i] = {source.Palette[i].Red, source.Palette[i].Green, source.Palette[i].Blue};
    ColorMapObject* map = GifMakeMapObject(count, colors.data());
    int error = 0;
    GifFileType* gif = EGifOpen(&stream, WriteBytes, &error);
    bool ok = gif && map;
    if (ok) {
        // Selects GIF89a, the version that defines the graphic control extension used for
        // transparency.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, source.Width(), source.Height(), 8, 0, map) != GIF_ERROR;
    }
    if (ok && Transparent) {
        // Transparency is kept as a colour, so its index has to be looked up; the first match
        // wins, and without one no extension is written.
        int index = -1;
        for (size_t i = 0; i < source.Palette.size(); ++i)
            if (source.PaletteColor(static_cast<uint32_t>(i)) == TransparentColor) {
                index = static_cast<int>(i);
                break;
            }
        if (index >= 0) {
            // Flags with the transparency bit, a zero delay in two bytes, then the index. It has
            // to precede the image it applies to.
            GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(index)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
        }
    }
    if (ok)
        ok = EGifPutImageDesc(gif, 0, 0, source.Width(), source.Height(), false, nullptr) !=
             GIF_ERROR;
    for (int32_t y = 0; ok && y < source.Height(); ++y)
        ok = EGifPutLine(gif, source.ScanLine(y), source.Width()) != GIF_ERROR;
    // Closing writes the trailer and frees the encoder, so it runs after a failed step too, and
    // its own failure counts as a failed write.
    if (gif) {
        if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    }
    GifFreeMapObject(map);
    if (!ok) throw std::runtime_error("GIF: cannot write");
}

} // namespace vel
