#pragma once
// Packages that unpack to far more than they hold, made in memory with zlib without ever
// holding what they unpack to: a part is a head, a unit repeated many times and a tail.
// The unit is deflated once, cut off by a full flush (which makes its compressed bytes
// stand alone), and those bytes are repeated; the CRC is combined the same way.

#include "core/ZipFormat.h"

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vel::test {

struct TBombPart {
    std::string Name;
    std::string Head;
    std::string Unit; // repeated Count times after the head
    int64_t Count = 0;
    std::string Tail;
};

// Bytes that deflate cannot pack: a part of them lifts an archive's size, and so the
// expansion its reader allows, without adding anything to read.
inline std::string NoiseBytes(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

namespace bombdetail {

// Deflates the text, ending with a full flush (more to follow) or the final block.
inline std::string Deflate(z_stream& stream, const std::string& text, int flush) {
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    return out;
}

// The CRC of count copies of a block whose CRC is crc, by doubling.
inline uint32_t RepeatedCrc(uint32_t crc, int64_t length, int64_t count) {
    uint32_t result = 0;
    while (count > 0) {
        if (count & 1) result = static_cast<uint32_t>(crc32_combine(result, crc, length));
        crc = static_cast<uint32_t>(crc32_combine(crc, crc, length));
        length *= 2;
        count >>= 1;
    }
    return result;
}

inline void Put16(std::string& out, uint16_t v) {
    uint8_t b[2];
    zipformat::PutWord(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}
inline void Put32(std::string& out, uint32_t v) {
    uint8_t b[4];
    zipformat::PutDWord(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

} // namespace bombdetail

// A ZIP archive of the parts, each deflated. Units are made at least 64 KB long (whole
// copies) so that the repeated bytes pack well.
inline std::string BombArchive(const std::vector<TBombPart>& parts) {
    using namespace bombdetail;
    std::string archive, directory;
    for (const TBombPart& part : parts) {
        std::string block = part.Unit;
        int64_t copies = part.Count;
        while (!block.empty() && block.size() < (64 << 10) && copies % 2 == 0 && copies > 0) {
            block += block;
            copies /= 2;
        }
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string data = Deflate(stream, part.Head, Z_FULL_FLUSH);
        const std::string repeated = Deflate(stream, block, Z_FULL_FLUSH);
        data.reserve(data.size() + repeated.size() * static_cast<size_t>(copies) + 64);
        for (int64_t i = 0; i < copies; ++i)
            data += repeated;
        data += Deflate(stream, part.Tail, Z_FINISH);
        deflateEnd(&stream);

        const auto blockLength = static_cast<int64_t>(block.size());
        uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
        crc = static_cast<uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(part.Head.data()), part.Head.size()));
        const uint32_t blockCrc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(block.data()), block.size()));
        crc = static_cast<uint32_t>(
            crc32_combine(crc, RepeatedCrc(blockCrc, blockLength, copies), blockLength * copies));
        crc = static_cast<uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(part.Tail.data()), part.Tail.size()));
        const auto size = static_cast<uint32_t>(part.Head.size() + part.Tail.size() +
                                                static_cast<uint64_t>(blockLength * copies));

        const auto offset = static_cast<uint32_t>(archive.size());
        Put32(archive, zipformat::LocalHeaderSignature);
        for (uint16_t v :
             {zipformat::VersionNeeded, uint16_t{0}, uint16_t{8}, uint16_t{0}, uint16_t{0x21}})
            Put16(archive, v);
        Put32(archive, crc);
        Put32(archive, static_cast<uint32_t>(data.size()));
        Put32(archive, size);
        Put16(archive, static_cast<uint16_t>(part.Name.size()));
        Put16(archive, 0);
        archive += part.Name;
        archive += data;

        Put32(directory, zipformat::CentralRecordSignature);
        for (uint16_t v : {zipformat::VersionNeeded, zipformat::VersionNeeded, uint16_t{0},
                           uint16_t{8}, uint16_t{0}, uint16_t{0x21}})
            Put16(directory, v);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(data.size()));
        Put32(directory, size);
        Put16(directory, static_cast<uint16_t>(part.Name.size()));
        for (int i = 0; i < 4; ++i)
            Put16(directory, 0); // extra, comment, disk, internal attributes
        Put32(directory, 0);
        Put32(directory, offset);
        directory += part.Name;
    }
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, zipformat::EndRecordSignature);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint16_t>(parts.size()));
    Put16(archive, static_cast<uint16_t>(parts.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

} // namespace vel::test
