/*
 * Reads and writes JPEG data in memory by driving libjpeg one row at a time. Decode asks a
 * TJpegTarget for each row's storage, and TBitmapTarget answers with bitmap rows or, for CMYK,
 * with a buffer it converts afterwards; Encode feeds bitmap rows to the compressor. Both set up a
 * TJpegError first, so that a fatal error jumps back into them and leaves as a text. Only
 * TJPEGImage, outside the libjpeg work, turns that text into an exception.
 */
#include "ui/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace vel {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the frame that started the work. Those frames hold only plain C data, so nothing is
// skipped that needs a destructor.
struct TJpegError {
    // Must stay the first member: cinfo->err points here, and ErrorExit casts that pointer back to
    // the whole TJpegError.
    jpeg_error_mgr Manager;
    // SetUpError does not fill this; Decode and Encode call setjmp on it before their first
    // libjpeg call that can fail.
    jmp_buf Jump;
    // Decode and Encode may return a pointer into this text, so the struct must outlive the use of
    // their result.
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    // The text is made before the jump because the code landed on destroys cinfo, which holds the
    // details of the error.
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings (a damaged but readable file) are not printed.
void EmitMessage(j_common_ptr, int) {}

void SetUpError(TJpegError& error) {
    // Fills in all the default handlers, so the two replacements have to come after it.
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.emit_message = EmitMessage;
    error.Message[0] = 0;
}

// What the decoder fills: told the size first, then asked for each row's storage.
class TJpegTarget {
public:
    virtual ~TJpegTarget() = default;
    // Returns false to stop the decoding (size not acceptable).
    virtual bool Begin(int width, int height, int components) noexcept = 0;
    // The storage must take a full row of the components told to Begin. An exception leaving Begin
    // or Row would skip Decode's jpeg_destroy_decompress, hence noexcept.
    virtual uint8_t* Row(int y) noexcept = 0;
};

// Returns an empty string on success, else what went wrong.
const char* Decode(const uint8_t* data, size_t size, TJpegTarget& target, TJpegError& error) {
    jpeg_decompress_struct cinfo;
    SetUpError(error);
    cinfo.err = &error.Manager;
    // setjmp gives 0 on the direct call; after ErrorExit the code continues here with 1, and the
    // branch frees what libjpeg has allocated so far.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return error.Message[0] ? error.Message : "JPEG: damaged file";
    }
    jpeg_create_decompress(&cinfo);
    // Half a gigabyte of working memory at most, whatever the header claims.
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return "JPEG: no image";
    }
    // Grey stays one channel. YCCK is asked for as CMYK because libjpeg does not convert either of
    // them to RGB; FlushCmyk does that step. The rest comes as blue, green, red, the byte order of
    // the 24-bit rows.
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    // The size is offered before jpeg_start_decompress, so a refused picture costs no decoding. No
    // scaling is set, so the image size is also the output size.
    if (!target.Begin(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
                      cinfo.out_color_space == JCS_GRAYSCALE ? 1
                      : cinfo.out_color_space == JCS_CMYK    ? 4
                                                             : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return "JPEG: picture too large";
    }
    jpeg_start_decompress(&cinfo);
    // jpeg_read_scanlines advances output_scanline, so Row is asked for rows 0 to height - 1 in
    // order.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = target.Row(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return "";
}

// Grey and BGR rows are decoded straight into the bitmap. A CMYK row has four bytes a pixel and
// does not fit there, so it waits in cmyk_ until the next Row call or a final FlushCmyk converts
// it.
class TBitmapTarget : public TJpegTarget {
public:
    explicit TBitmapTarget(TBitmap& bitmap) : bitmap_(bitmap) {}
    bool Begin(int width, int height, int components) noexcept override {
        try {
            CheckPictureSize(width, height);
            components_ = components;
            bitmap_.SetPixelFormat(components == 1 ? 8 : 24);
            // With the grey ramp a decoded sample serves directly as the palette index.
            if (components == 1) bitmap_.Palette = TBitmap::GreyPalette(256);
            bitmap_.SetSize(width, height);
            if (components == 4) cmyk_.resize(static_cast<size_t>(width) * 4);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    uint8_t* Row(int y) noexcept override {
        if (components_ == 4) {
            // The same buffer is handed out again, so the row it holds must be converted first.
            FlushCmyk();
            pending_ = y;
            return cmyk_.data();
        }
        return bitmap_.ScanLine(y);
    }
    // Adobe writes CMYK inverted: a stored value of 255 is no ink.
    void FlushCmyk() {
        // Grey and BGR pictures leave pending_ at -1, which makes the call harmless for them.
        if (pending_ < 0) return;
        uint8_t* out = bitmap_.ScanLine(pending_);
        for (int x = 0; x < bitmap_.Width(); ++x) {
            const uint8_t* p = &cmyk_[static_cast<size_t>(x) * 4];
            // With no ink at 255, channel times black / 255 gives the light left: 200 with a black
            // value of 128 gives 25600 / 255 = 100, and a black value of 0 gives black.
            out[3 * x + 2] = static_cast<uint8_t>(p[0] * p[3] / 255);
            out[3 * x + 1] = static_cast<uint8_t>(p[1] * p[3] / 255);
            out[3 * x] = static_cast<uint8_t>(p[2] * p[3] / 255);
        }
        pending_ = -1;
    }

private:
    TBitmap& bitmap_;
    int components_ = 3;
    // The bitmap row whose CMYK data is in cmyk_; -1 when there is none.
    int pending_ = -1;
    std::vector<uint8_t> cmyk_;
};

// The bitmap must have 24 bits a pixel, as the three input components say. With *out null on entry
// libjpeg allocates the output itself, and the caller frees it with std::free.
const char* Encode(const TBitmap& bitmap, int quality, unsigned char** out, unsigned long* size,
                   TJpegError& error) {
    jpeg_compress_struct cinfo;
    SetUpError(error);
    cinfo.err = &error.Manager;
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return error.Message[0] ? error.Message : "JPEG: cannot write";
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
    cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set before; jpeg_set_quality then replaces
    // the default tables. Its TRUE limits the table entries to what baseline JPEG allows.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, but the compressor only reads the rows.
        auto row = const_cast<JSAMPROW>(bitmap.ScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last data and sets the final *out and *size, which are not to be used before
    // this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return "";
}

} // namespace

void TJPEGImage::LoadFromStream(std::span<const uint8_t> stream) {
    // Decoding goes into a local bitmap, so a failed load leaves this picture as it was.
    TBitmap result;
    TBitmapTarget target(result);
    TJpegError error;
    std::string failure = Decode(stream.data(), stream.size(), target, error);
    if (!failure.empty()) throw EPictureError(failure);
    // Row converts only the row before the one it is asked for, so the last CMYK row is still
    // waiting here.
    target.FlushCmyk();
    Assign(result);
}

void TJPEGImage::SaveToStream(std::string& stream) {
    if (Empty()) throw std::logic_error("JPEG: nothing to write");
    // The conversion to 24 bits works on a copy, which leaves this picture's own format alone.
    TBitmap source = *this;
    source.SetPixelFormat(24);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    TJpegError error;
    std::string failure = Encode(source, std::clamp(Quality, 1, 100), &out, &size, error);
    if (failure.empty()) stream.append(reinterpret_cast<const char*>(out), size);
    std::free(out);
    if (!failure.empty()) throw std::runtime_error(failure);
}

} // namespace vel
