#pragma once
// What the Control Board pages' benchmarks share: a generated RTF document opened and
// paginated, and the percentiles they print.

#include "bench/EngineSetup.h"
#include "bench/LoadBench.h"
#include "engine/model/Document.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vel::bench {

// The RTF text opened as a file and paginated.
inline std::unique_ptr<TDoc> PaginatedRtfDocument(const std::string& rtf, const char* tag) {
    EnsureLayoutReady();
    const std::string path = loadbench::TempPath(tag, ".rtf");
    std::ofstream(path, std::ios::binary) << rtf;
    std::unique_ptr<TDoc> doc = loadbench::LoadFile(path, "RTF");
    std::remove(path.c_str());
    doc->PaginateAll();
    return doc;
}

// The value below which the share (0..1) of the figures lie.
inline double Percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
}

} // namespace vel::bench
