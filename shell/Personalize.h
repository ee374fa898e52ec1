#pragma once
// The Quick Personalization wizard's decisions: its pages and their order, the texts it
// shows, the geometry of its colour swatches, the typing demo's text, and the temporary
// changes it makes while it runs. Those changes (no safeguard copies, no spelling or Vozez
// Adid while typing the demo, new documents in Print Layout and their counter) belong to
// the run only: whatever saves the options meanwhile saves the values from before the
// wizard. The window is shell/gui/PersonalizeForm.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TOptions;

enum TPersonalizePage : int32_t {
    ppToolbarStyle = 0,
    ppToolbarButtons,
    ppToolbarBackground,
    ppDocumentBar,
    ppToolbarAutohide,
    ppControlBoard,
    ppRulers,
    ppColors,
    ppSounds,
    ppBackups,
    kPersonalizePageCount
};

extern const char* const PersonalizePageTitles[kPersonalizePageCount];
// The help topic of a page's "More Info..." button; 0: the page has none.
int32_t PersonalizeHelpId(int32_t page);

// The sound scheme the Sounds page switches on, looked for in the user data folder.
inline constexpr const char* PersonalizeSoundScheme = "Basic.vsn";
// The pages shown, in order: all ten, but the Sounds page only when the user data folder
// holds the scheme and the sound settings use no scheme or that one.
std::vector<int32_t> BuildPersonalizePageList(bool schemeFileExists, const std::string& schemeInUse);

// The seven toolbar background colours (COLORREF), as the Customize Toolbars dialog offers.
inline constexpr uint32_t PersonalizeSwatchColors[7] = {0xFFFFFF, 0xFFD0D0, 0xD0FFD0, 0xA0FFFF,
                                                        0xD0D0FF, 0xFFFFB0, 0xC0C0C0};
// The swatches' row on a page of the width: each Size square, Gap apart, the first at Left.
struct TSwatchRow {
    int32_t Size = 0, Gap = 0, Left = 0;
};
TSwatchRow PersonalizeSwatchRow(int32_t pageWidth);

// The text the typing demo types, one character at a time.
inline constexpr std::u16string_view PersonalizeDemoText =
    u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
    u"incididunt ut labore et dolore magna aliqua.";
// The next demo position (1-based) after `index`: past the end it starts again at 1, and
// `restart` says the text typed so far is to be undone first.
int32_t NextDemoCharIndex(int32_t index, bool& restart);

// "Step" and "%d of %d" of the left strip.
std::string PersonalizeStepText(int32_t position, int32_t count);
// Cancel's question; a first run adds that the defaults will be used.
std::string PersonalizeCancelQuestion(bool firstRun);
// What a first run says at the end, accepted or not.
std::string PersonalizeClosingMessage(bool accepted);

// Bits of the elements that blink while their page is shown: 1 the toolbars, 2 the Control
// Board, 4 the Document Bar, 8 the rulers; 16 the demo typed into its document. Zero
// outside the wizard.
inline constexpr uint32_t phToolbars = 1, phControlBoard = 2, phDocumentBar = 4, phRulers = 8,
                          phDemoTyped = 16;
extern uint32_t PersonalizeHighlight;

// The wizard's temporary changes of the options. Begin records the values it replaces and
// makes the changes; End puts them back (Accept and Cancel alike). Meanwhile
// OptionsForSaving gives the options as they were, for a session that ends and saves.
class TPersonalizeRun {
public:
    void Begin(TOptions& options);
    void End(TOptions& options);
    bool Active() const { return saved_.has_value(); }
    // The options as a save must see them: the temporary values replaced by the saved ones.
    TOptions ForSaving(const TOptions& options) const;

private:
    struct TSaved {
        int32_t AutoSave = 0;
        uint16_t SpellcheckFlags2 = 0;
        uint32_t EditFlags = 0;
        uint8_t NewDocViewMode = 0;
        int32_t NewDocIndex = 1;
    };
    std::optional<TSaved> saved_;
};
// The run of the wizard that is open; nullptr when none.
TPersonalizeRun* ActivePersonalizeRun();
void SetActivePersonalizeRun(TPersonalizeRun* run);
// The options to write now: the live ones, less a running wizard's temporary changes.
TOptions OptionsForSaving(const TOptions& options);

} // namespace vel
