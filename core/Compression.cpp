/*
 * Wraps zlib's one-call compression and its streaming decompression behind whole strings. Failure
 * is reported as an empty string, which Inflate also returns for a stream that holds no bytes.
 */
#include "core/Compression.h"

#include <zlib.h>

namespace vel {

std::string Deflate(std::string_view data, int level) {
    // compressBound gives the worst-case length; compress2 then overwrites size with the real one,
    // hence the later resize.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

std::string Inflate(std::string_view data, size_t maxSize) {
    if (data.empty()) return std::string();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof buf - z.avail_out;
        // Checked before appending, so out.size() stays within maxSize and this unsigned
        // subtraction cannot wrap.
        if (produced > maxSize - out.size()) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buf, produced);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

} // namespace vel
