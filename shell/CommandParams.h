#pragma once
// The parameter records of the parameterised commands (ids of 200000 and above): one record
// type per id, which every caller sends and the command manager checks before the handler
// runs. A record of another type is refused, never read as if it fitted: a font name must
// not reach the size command, nor a bare number the zoom.

#include "docwindow/DocScroll.h"
#include "docwindow/RulerParams.h"
#include "engine/model/Formats.h"

#include <any>
#include <cstdint>
#include <string>

namespace vel {

// Ids of the parameterised commands.
enum : int32_t {
    cmAddToFavorites = 200600,
    cmOpenHyperlink = 202500,
    cmGoToFromStatusBar = 203600,
    cmConvertKeyboardLayout = 204000,
    cmInsertPictures = 204500,
    cmZoom = 206100,
    cmZoomStep = 206200,
    cmStyleByName = 209050,
    cmTabs = 209100,
    cmOutlineLevel = 209150,
    cmFontName = 212100,
    cmFontSize = 212200,
    cmFontColor = 212300,
    cmUnderlineKind = 212400,
    cmUnderlineColor = 212500,
    cmCellShading = 215100,
};

struct TFavoriteParam {    // 200600
    std::string Path;      // the file
    std::string SubFolder; // inside the favourites folder; "" for the folder itself
};
struct TLinkParam { // 202500
    std::string Target;
};
struct TGoToParam {   // 203600
    uint8_t Mode = 0; // 0, 1 or 3
};
struct TLayoutConversionParam { // 204000
    uint8_t Kind = 2;
    uint8_t Source = 0, Target = 0; // keyboard layout indexes
};
struct TPictureFolderParam { // 204500
    std::string Folder;      // "" for the system's pictures folder
};
// Zoom modes: 0 an explicit percentage, 1 page width, 2 text width, 3 whole page, 4 two pages.
struct TZoomParam { // 206100
    uint16_t Percent = 100;
    uint8_t Mode = 0;
};
struct TStyleNameParam { // 209050
    std::string Name;    // the style's name or displayed name
};
struct TOutlineLevelParam { // 209150
    int32_t Level = 0;
};
struct TFontNameParam { // 212100
    std::string Name;
};
struct TFontSizeParam { // 212200
    int32_t HalfPoints = 24;
};
struct TColorParam { // 212300, 212500, 215100; -1 undefined (not for 215100)
    int32_t Color = -1;
};
struct TUnderlineKindParam { // 212400; -1 undefined
    int32_t Kind = -1;
};

// True when the record is the type the id takes. An id without a record type takes nothing.
bool ParamRecordFits(int32_t id, const std::any& param);
// The ids that take a record, for walks over all of them.
bool IsParamCommand(int32_t id);

} // namespace vel
