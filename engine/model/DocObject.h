#pragma once
// TDocObject: a picture, drawn object or horizontal line in the text (code 28 records);
// TDocOLEObject an embedded object (code 29). Records refer to them by handle; the
// document's object registry owns them.

#include "engine/model/ObjectHandles.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vel {

class TDoc;

// Shape property ids of the Office drawing format that the text model reads.
enum : int32_t {
    spPctHR = 915,
    spDxHeightHR = 917,
    spDxWidthHR = 918,
    spFHorizRule = 948,
};

class TDocObject : public THandled<TDocObject> {
public:
    virtual ~TDocObject() = default;

    TDoc* Owner = nullptr;
    std::vector<uint8_t> ImageData; // the picture's file data
    int32_t LastUse = 0;            // stamp of the last paint
    bool Unloaded = false;          // the decoded image was dropped to save memory

    // Sorted by id; a property at its default value is not stored.
    std::vector<std::pair<int32_t, int32_t>> Properties;

    const int32_t* FindProperty(int32_t id) const {
        auto it = std::lower_bound(Properties.begin(), Properties.end(), id,
                                   [](const auto& p, int32_t key) { return p.first < key; });
        return it != Properties.end() && it->first == id ? &it->second : nullptr;
    }
    void SetProperty(int32_t id, int32_t value) {
        auto it = std::lower_bound(Properties.begin(), Properties.end(), id,
                                   [](const auto& p, int32_t key) { return p.first < key; });
        if (it != Properties.end() && it->first == id)
            it->second = value;
        else
            Properties.insert(it, {id, value});
    }
    bool IsHorizontalLine() const {
        const int32_t* rule = FindProperty(spFHorizRule);
        return FindProperty(spPctHR) || FindProperty(spDxHeightHR) || FindProperty(spDxWidthHR) ||
               (rule && *rule > 0);
    }
};

class TDocOLEObject : public TDocObject {
public:
    std::vector<uint8_t> Data;
};

} // namespace vel
