/*
 * Ties each parameterised command id to the record type it takes. Both public checks search one
 * table through RowOf, so a command missing from it counts as taking no record and has every
 * record refused.
 */
#include "shell/CommandParams.h"

#include <typeindex>
#include <typeinfo>

namespace vel {

namespace {

struct TParamRow {
    int32_t Id;
    // A reference is enough because type_info objects live until the program ends.
    const std::type_info& Type;
};

const TParamRow ParamRows[] = {
    {cmAddToFavorites, typeid(TFavoriteParam)},
    {cmOpenHyperlink, typeid(TLinkParam)},
    {cmGoToFromStatusBar, typeid(TGoToParam)},
    {cmConvertKeyboardLayout, typeid(TLayoutConversionParam)},
    {cmInsertPictures, typeid(TPictureFolderParam)},
    {cmZoom, typeid(TZoomParam)},
    {cmZoomStep, typeid(TZoomStepParam)},
    {cmStyleByName, typeid(TStyleNameParam)},
    {cmTabs, typeid(TTabParam)},
    {cmOutlineLevel, typeid(TOutlineLevelParam)},
    {cmFontName, typeid(TFontNameParam)},
    {cmFontSize, typeid(TFontSizeParam)},
    {cmFontColor, typeid(TColorParam)},
    {cmUnderlineKind, typeid(TUnderlineKindParam)},
    {cmUnderlineColor, typeid(TColorParam)},
    {cmCellShading, typeid(TColorParam)},
};

const TParamRow* RowOf(int32_t id) {
    for (const TParamRow& row : ParamRows)
        if (row.Id == id) return &row;
    return nullptr;
}

} // namespace

bool ParamRecordFits(int32_t id, const std::any& param) {
    const TParamRow* row = RowOf(id);
    // The match is exact, without conversion: an int32_t sent with cmZoom fails, and so does an
    // empty any.
    return row && param.has_value() && std::type_index(param.type()) == std::type_index(row->Type);
}

bool IsParamCommand(int32_t id) {
    return RowOf(id) != nullptr;
}

} // namespace vel
