/*
 * Hands the panel pages one service object through which they reach dialogs, menus and commands,
 * and falls back to a recording object while none is installed. PanelServices reads the slot on
 * each call, so a change made by SetPanelServices shows from the next call on, while a reference
 * obtained earlier still names the previous service. The recording methods append to a single
 * Requests list in call order and leave the caller's arguments untouched. Nothing here empties
 * that list.
 */
#include "panels/PanelServices.h"

#include "core/HookSlots.h"

namespace vel {

namespace {

THookSlot<TPanelServices*> InstalledPanelServices("SetPanelServices");

} // namespace

// The local static is built on the first call, so it is usable even while other files' globals are
// still being initialised, and each call returns the same object with its accumulated Requests.
TRecordingPanelServices& DefaultPanelServices() {
    static TRecordingPanelServices service;
    return service;
}

TPanelServices& PanelServices() {
    return InstalledPanelServices ? *InstalledPanelServices : DefaultPanelServices();
}

// The slot holds a plain pointer, so the service must stay alive until another one, or nullptr,
// replaces it.
void SetPanelServices(TPanelServices* service) {
    InstalledPanelServices = service;
}

// Reveal formatting page.

bool TRecordingPanelServices::EditRevealFont(TCharFormat&) {
    Requests.emplace_back("EditRevealFont");
    return false;
}

bool TRecordingPanelServices::EditRevealParagraph(TParFormat&, const TPageSetup&, uint8_t) {
    Requests.emplace_back("EditRevealParagraph");
    return false;
}

bool TRecordingPanelServices::ChooseRevealLanguage(uint32_t&) {
    Requests.emplace_back("ChooseRevealLanguage");
    return false;
}

// The command follows the name in decimal after one space: 15650 is kept as "RunRevealCommand
// 15650".
void TRecordingPanelServices::RunRevealCommand(int32_t command) {
    Requests.emplace_back("RunRevealCommand " + std::to_string(command));
}

// Sections page.

void TRecordingPanelServices::EditSectionColumns(TDoc&) {
    Requests.emplace_back("EditSectionColumns");
}

bool TRecordingPanelServices::EditSectionPageSetup(TDoc&, TPageSetup&, const TDocRange&,
                                                   int32_t startPage) {
    Requests.push_back("EditSectionPageSetup " + std::to_string(startPage));
    return false;
}

int32_t TRecordingPanelServices::EditSectionNoteSettings(TDoc&, int32_t kind, TNoteSettings&,
                                                         TNoteSettings&, TCharFormat[2]) {
    Requests.push_back("EditSectionNoteSettings " + std::to_string(kind));
    // The answer is a number here, not a bool: callers apply the settings on 2, so 1 leaves them
    // as they were.
    return 1;
}

void TRecordingPanelServices::ShowSectionBreakMenu(int32_t x, int32_t y) {
    Requests.push_back("ShowSectionBreakMenu " + std::to_string(x) + " " + std::to_string(y));
}

void TRecordingPanelServices::PreviewSectionDocument(TDoc&) {
    Requests.emplace_back("PreviewSectionDocument");
}

// Styles page.

bool TRecordingPanelServices::EditPageStyle(TStyle&, TStyleList&, uint8_t) {
    Requests.emplace_back("EditPageStyle");
    return false;
}

bool TRecordingPanelServices::ImportPageStyles(TDoc&, TFormatStyleListInfo&) {
    Requests.emplace_back("ImportPageStyles");
    return false;
}

// Bookmarks and index entries pages.

bool TRecordingPanelServices::EditBookmarkName(TDoc&, std::u16string&) {
    Requests.emplace_back("EditBookmarkName");
    return false;
}

bool TRecordingPanelServices::EditIndexEntryInstruction(TDoc&, std::u16string&) {
    Requests.emplace_back("EditIndexEntryInstruction");
    return false;
}

// Format Palette page.

bool TRecordingPanelServices::EditPaletteFont(TCharFormat&) {
    Requests.emplace_back("EditPaletteFont");
    return false;
}

bool TRecordingPanelServices::EditPaletteParagraph(TParFormat&, const TPageSetup&) {
    Requests.emplace_back("EditPaletteParagraph");
    return false;
}

// The check function is never called, because no name is entered that it could refuse; only the
// caption is kept.
bool TRecordingPanelServices::EditPaletteName(std::string&, const std::string& caption,
                                              const std::function<std::string(const std::string&)>&) {
    Requests.push_back("EditPaletteName " + caption);
    return false;
}

bool TRecordingPanelServices::EditPaletteHotKey(int32_t&, const std::string& caption) {
    Requests.push_back("EditPaletteHotKey " + caption);
    return false;
}

} // namespace vel
