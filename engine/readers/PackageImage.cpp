/*
 * Gathers the input window by window into one string until an empty window comes.
 */
#include "engine/readers/PackageImage.h"

#include "core/Zip.h"
#include "engine/readers/LoadInput.h"

namespace vel {

bool ReadPackageImage(TLoadInput& input, std::string& image) {
    for (std::span<const uint8_t> window = input.Window(); !window.empty();
         window = input.Window()) {
        // Tested before appending, so a refusal leaves the earlier windows in image.
        if (static_cast<int64_t>(image.size() + window.size()) > ZipMaxArchiveSize) return false;
        image.append(reinterpret_cast<const char*>(window.data()), window.size());
        input.Advance(static_cast<int32_t>(window.size()));
    }
    // An empty window can also mean a failed read.
    return !input.Failed();
}

} // namespace vel
