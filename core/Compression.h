#pragma once
// zlib streams (RFC 1950) for the compressed settings values.

#include <cstddef>
#include <string>
#include <string_view>

namespace vel {

// Compresses at the level (9 unless said) with a 32 KB window; empty when zlib fails.
std::string Deflate(std::string_view data, int level = 9);
// The inflated stream; empty when it does not inflate completely or would grow beyond
// maxSize bytes (a small damaged or hostile value must not fill the memory).
std::string Inflate(std::string_view data, size_t maxSize = size_t(64) << 20);

} // namespace vel
