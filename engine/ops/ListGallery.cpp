// The List Gallery, read from the options' saved copy or the built-in "LSTGAL" resource (an
// RTF list table without body text). Picture bullets of the clip library join it when the
// clip library exists; until then the gallery holds the built-in lists only.

#include "engine/ops/ListGallery.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/Resources.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace vel {

namespace {

struct TListGallery {
    std::unique_ptr<TDoc> Document;
    std::array<std::vector<const TAutoList*>, 3> Kinds;
};

std::unique_ptr<TListGallery>& Gallery() {
    static std::unique_ptr<TListGallery> gallery;
    return gallery;
}

int32_t& DefaultIndex(int32_t kind) {
    TInternalOptions& internal = Options().Internal;
    return kind == 0 ? internal.DefBulList : kind == 1 ? internal.DefNumList : internal.DefOutlList;
}

// The gallery document read from RTF, its lists sorted by kind; nullptr when the text is
// empty or does not load.
std::unique_ptr<TListGallery> ReadGallery(std::string_view rtf) {
    if (rtf.empty()) return nullptr;
    auto gallery = std::make_unique<TListGallery>();
    gallery->Document = std::make_unique<TDoc>(true);
    if (!LoadRtfFromMemory(*gallery->Document, rtf).Ok()) return nullptr;
    for (const auto& list : gallery->Document->Lists)
        gallery->Kinds[static_cast<size_t>(list->GetKind())].push_back(list.get());
    return gallery;
}

std::string_view BuiltInGallery() {
    const std::span<const uint8_t> data = GetResourceData("LSTGAL", "LSTGAL");
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

} // namespace

void LoadListGallery(bool useDefaults) {
    std::unique_ptr<TListGallery>& gallery = Gallery();
    if (gallery) return;
    for (;;) {
        // A saved gallery that is empty or damaged gives way to the built-in one.
        if (!useDefaults) gallery = ReadGallery(Options().ListGallery);
        if (!gallery) gallery = ReadGallery(BuiltInGallery());
        if (!gallery) return;
        for (int32_t kind = 0; kind < 3; ++kind) {
            int32_t& index = DefaultIndex(kind);
            if (index < 0 ||
                index >= static_cast<int32_t>(gallery->Kinds[static_cast<size_t>(kind)].size()))
                index = 0;
        }
        const bool complete = std::none_of(gallery->Kinds.begin(), gallery->Kinds.end(),
                                           [](const auto& kind) { return kind.empty(); });
        if (complete) return;
        // A gallery that lacks a kind is dropped for the built-in one, with the first list of
        // each kind as its default.
        gallery.reset();
        for (int32_t kind = 0; kind < 3; ++kind)
            DefaultIndex(kind) = 0;
        if (useDefaults) return; // the built-in gallery itself lacks a kind: none is made
        useDefaults = true;
    }
}

const std::vector<const TAutoList*>& ListGalleryKind(int32_t kind) {
    static const std::vector<const TAutoList*> none;
    const std::unique_ptr<TListGallery>& gallery = Gallery();
    if (!gallery || kind < 0 || kind > 2) return none;
    return gallery->Kinds[static_cast<size_t>(kind)];
}

const TAutoList* ListGalleryDefault(int32_t kind) {
    const std::vector<const TAutoList*>& lists = ListGalleryKind(kind);
    if (lists.empty()) return nullptr;
    const int32_t index = DefaultIndex(kind);
    return lists[static_cast<size_t>(
        index >= 0 && index < static_cast<int32_t>(lists.size()) ? index : 0)];
}

void FreeListGallery() {
    Gallery().reset();
}

} // namespace vel
