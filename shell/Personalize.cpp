/*
 * Supplies the page list, texts, swatch layout and demo positions of the Quick Personalization
 * wizard, and swaps some live options for temporary ones while it runs. The options go through a
 * fixed cycle: Begin takes a snapshot and overrides them, End restores them. In between,
 * OptionsForSaving finds the run through a shared pointer and returns a copy with the snapshot
 * applied, leaving the live options as they are.
 */
#include "shell/Personalize.h"

#include "core/Settings.h"

namespace vel {

namespace {

// As-you-type spelling (of the spelling flags) and Vozez Adid (of the edit flags).
constexpr uint16_t kSpellAsYouTypeFlag = 0x80;
constexpr uint32_t kVozezAdidFlag = 1u << 12;

// Not owned: it must be set back to nullptr before the run it points to is destroyed, since
// OptionsForSaving dereferences it.
TPersonalizeRun* activeRun = nullptr;

// Each pass fills the first "%d" still left: "%d of %d" with 3 and 10 becomes "3 of %d", then "3
// of 10".
std::string ReplaceNumbers(std::string text, int32_t a, int32_t b) {
    for (int32_t value : {a, b}) {
        const size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    }
    return text;
}

} // namespace

uint32_t PersonalizeHighlight = 0;

// Indexed by TPersonalizePage, so the order must follow that enum.
const char* const PersonalizePageTitles[kPersonalizePageCount] = {
    "Toolbars style", "Toolbar buttons", "Toolbars background color",
    "Document Bar",   "Toolbars autohide", "The Control Board",
    "Rulers",         "Colors of the document window", "Sounds",
    "Backup Files"};

int32_t PersonalizeHelpId(int32_t page) {
    switch (page) {
    case ppToolbarStyle: return 223000;
    case ppDocumentBar: return 223100;
    case ppControlBoard: return 222100;
    case ppRulers: return 223200;
    case ppBackups: return 31000;
    default: return 0;
    }
}

std::vector<int32_t> BuildPersonalizePageList(bool schemeFileExists, const std::string& schemeInUse) {
    std::string name = schemeInUse;
    // Only the file name is compared, case included, whatever folder the scheme lies in.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const bool sounds = schemeFileExists && (schemeInUse.empty() || name == PersonalizeSoundScheme);
    std::vector<int32_t> pages;
    for (int32_t page = 0; page < kPersonalizePageCount; ++page)
        if (page != ppSounds || sounds) pages.push_back(page);
    return pages;
}

TSwatchRow PersonalizeSwatchRow(int32_t pageWidth) {
    TSwatchRow row;
    // A page 700 wide gives Size 70, Gap 7 and Left (700 - 490 - 42) / 2 = 84, which centres the
    // row.
    row.Size = pageWidth * 7 / 70;
    row.Gap = row.Size / 10;
    row.Left = (pageWidth - 7 * row.Size - 6 * row.Gap) / 2;
    return row;
}

int32_t NextDemoCharIndex(int32_t index, bool& restart) {
    restart = false;
    ++index;
    if (index > static_cast<int32_t>(PersonalizeDemoText.size())) {
        restart = true;
        index = 1;
    }
    return index;
}

std::string PersonalizeStepText(int32_t position, int32_t count) {
    return ReplaceNumbers("%d of %d", position, count);
}

std::string PersonalizeCancelQuestion(bool firstRun) {
    std::string text = "Are you sure that you want to cancel the personalization of Velmoran?";
    if (firstRun) text += " In this case, the default settings of Velmoran will be used.";
    return text;
}

std::string PersonalizeClosingMessage(bool accepted) {
    std::string text =
        "To open the \"Quick Personalization\" dialog again, please choose the \"Tools | Quick "
        "Personalization...\" command of the main menu at the top of the Velmoran window.\r\r"
        "For more personalization options, please use the \"View\" and \"Tools\" commands of "
        "the main menu. You can also right-click various GUI elements for additional settings.";
    if (accepted) text = "Velmoran Word Processor is ready to be used.\r\r" + text;
    return text;
}

void TPersonalizeRun::Begin(TOptions& options) {
    // Call once per run: a second Begin before End would record the temporary values as the ones
    // to restore. NewDoc_Index is recorded but not changed here.
    TSaved saved;
    saved.AutoSave = options.LoadSave.AutoSave;
    saved.SpellcheckFlags2 = options.SpellcheckFlags2;
    saved.EditFlags = options.Edit.EditFlags;
    saved.NewDocViewMode = options.NewDocViewMode;
    saved.NewDocIndex = options.General.NewDoc_Index;
    saved_ = saved;
    options.LoadSave.AutoSave = 0;
    options.SpellcheckFlags2 = static_cast<uint16_t>(options.SpellcheckFlags2 & ~kSpellAsYouTypeFlag);
    options.Edit.EditFlags &= ~kVozezAdidFlag;
    options.NewDocViewMode = 0;
}

void TPersonalizeRun::End(TOptions& options) {
    if (!saved_) return;
    options.LoadSave.AutoSave = saved_->AutoSave;
    options.SpellcheckFlags2 = saved_->SpellcheckFlags2;
    // Only this one bit comes from the snapshot, so other edit flags changed meanwhile survive:
    // live 0x0003 with saved 0x1001 gives 0x1003.
    options.Edit.EditFlags =
        (options.Edit.EditFlags & ~kVozezAdidFlag) | (saved_->EditFlags & kVozezAdidFlag);
    options.NewDocViewMode = saved_->NewDocViewMode;
    options.General.NewDoc_Index = saved_->NewDocIndex;
    saved_.reset();
}

TOptions TPersonalizeRun::ForSaving(const TOptions& options) const {
    TOptions copy = options;
    if (saved_) {
        // End clears the snapshot, so it runs on a copy and this run stays active.
        TPersonalizeRun undo = *this;
        undo.End(copy);
    }
    return copy;
}

TPersonalizeRun* ActivePersonalizeRun() {
    return activeRun;
}

void SetActivePersonalizeRun(TPersonalizeRun* run) {
    activeRun = run;
}

TOptions OptionsForSaving(const TOptions& options) {
    return activeRun ? activeRun->ForSaving(options) : options;
}

} // namespace vel
