#pragma once
// Sound events: everything that can sound has an id, and most have an upper-case name by
// which scheme files name their sounds. Code plays events by id (PlaySoundEvent, Sounds.h);
// the names exist only for reading schemes.

#include <array>
#include <cstdint>
#include <string_view>

namespace vel {

enum : int32_t {
    evStart = 200,
    evExit = 220,
    evToolbarDropDownMenuDrop = 400,
    evToolbarComboBoxListDrop = 410,
    evWarningMsg = 1000,
    evErrorMsg = 1001,
    evInformationMsg = 1002,
    evConfirmationMsg = 1003,
    evNewDoc = 2000,
    evOpenDoc = 2020,
    evCloseDoc = 2040,
    evSaveDoc = 2060,
    evAutoSave = 2065,
    evAutoSavedDocsFound = 2070,
    evAutoSavedDocsRestored = 2075,
    evPrintDoc = 2080,
    evPrintPreview = 2100,
    evEmailDoc = 2120,
    evStatistics = 2160,
    evMisspelledWord = 2180,
    evVozezAdid = 2190,
    evAutoCorrect = 2200,
    evDelete = 2300,
    evCopy = 2320,
    evPaste = 2340,
    evCut = 2360,
    evDavevuVodeAppend = 2380,
    evDavevuVodeCut = 2385,
    evDavevuVodeClear = 2400,
    evDavevuVodePaste = 2420,
    evDateTime = 2460,
    evTextFound = 2500,
    evIns = 2520,
    evUndo = 2540,
    evRedo = 2560,
    evCalculate = 2660,
    evHideAll = 3020,
    evLeft = 4000,
    evCenter = 4001,
    evRight = 4002,
    evJustify = 4003,
    evBullet = 4100,
    evBold = 4200,
    evItalic = 4220,
    evUnderline = 4240,
    evActivateDoc = 4400,
    evHelp = 8300,
    evTips = 8500,
    evAbout = 9000,
    evStartDrag = 10000,
    evDragDrop = 10020,
    evHandCapture = 10040,
    evHandRelease = 10060,
    evFormatByTemplate = 10080,
    evMagnGlassShrink = 10100,
    evMagnGlassEnlarge = 10120,
    evClickUrl = 10140,
    evTabSwitch = 11000,
    evRulerChangeMargin = 11020,
    evRulerDragBox = 11040,
    evRulerPlaceTabStop = 11060,
    evRulerDragTabStop = 11080,
    evTypeDefaultKey = 12000,
    evTypeSpace = 12300,
    evTypeBreak = 12400,
    evTypeCapsLock = 12420,
    evTypeNumLock = 12430,
    evTypeCapsNumLockWarning = 12470,
    evTypeEndOfLineWarning = 12500,
    evMouseClick = 13000,
    evMouseDoubleClick = 13100,
    evWritingTarget = 15000,
    // The typed key's event: A to Z, and 0 to 9, in order from these.
    evTypeKeyA = 12100,
    evTypeKey0 = 12200,
    // Overtyping has no name, so only a custom WAV file can give it a sound.
    evTypeOvertype = 12460,
};

struct TEventName {
    int32_t Id;
    const char* Name;
};

// Sorted by name in byte order, which FindSoundEvent relies on.
inline constexpr int EventNameCount = 108;
extern const std::array<TEventName, EventNameCount> EventNames;

// The id of the event so named (exact, case-sensitive), or -1.
int32_t FindSoundEvent(std::string_view name);

} // namespace vel
