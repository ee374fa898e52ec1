#pragma once
// TTableRow: the record a row-end mark (code 27) carries by handle. The editing operations
// that create and delete rows own it; layout maintains the fields below the row format.

#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"

#include <cstdint>

namespace vel {

class TDoc;

class TTableRow : public THandled<TTableRow> {
public:
    explicit TTableRow(TDoc* document = nullptr) : THandled(document) {}

    int32_t LayoutWidth = 0;
    TTableRow* PrevRow = nullptr;
    TTableRow* NextRow = nullptr;
    int32_t RowNumber = 0;
    TDocRange LaidOutRange{};
};

} // namespace vel
