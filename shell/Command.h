#pragma once
// The command manager: the one door through which every command of the program runs, from
// the menus, the toolbars, the hot keys and the side panel alike. It answers whether a
// command may run now (and if not, why), runs it through the handler of its id's block, and
// serves what the interface shows of commands: names, long hints, hot-key texts, check
// states and the reasons a command is unavailable.
//
// Handlers and enabling rules are registered per block of ids by the code that implements
// them. An id of a block that has no handler registered for it is unavailable and running
// it does nothing: a command never looks done before its handler exists.
//
// The enabled check nests: a rule may ask about another command (and a handler may run one),
// and each nesting level has its own reason byte, so the refusal of an inner check does not
// overwrite the reason of the outer one. Only level 0 is read from outside, right after a
// check that answered false.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "shell/CommandData.h"
#include "ui/Resources.h"

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// Reasons a command is unavailable: index into DisabledReasons (core/ConstTables.h), whose
// texts complete "... is currently unavailable because %s.". The codes the manager itself
// leaves; the enabling rules use the others by number.
enum TUnavailableReason : uint8_t {
    urNoDocument = 0,
    urOnlyRowEnds = 8,
    urFormatBrushOn = 23,
    urHeadingLevels = 61,
    urNotInOneTable = 86,     // formatted with the document map's depth
    urDemoteLevel = 63,       // formatted with the document map's depth
    urNoStyleParagraphs = 69, // formatted with the highlighted style's name
    urDefaultStyle = 70,      // formatted with the highlighted style's name
    UNAVAILABLE_REASON_COUNT = 117
};

// Reason bytes: one per nesting level of the enabled check, the outermost first.
inline constexpr int32_t REASON_LEVELS = 11;
// The refusal of an id that names no command: outside the reason texts, so that no reason
// and no command name is shown for it.
inline constexpr uint8_t urUnknownCommand = 255;

// Bits of TCommandManager::StateFlags.
enum : uint32_t {
    sfReadClipboard = 0x01,      // read the clipboard again at the next paste check
    sfBrowseStep = 0x04,         // a browse-object step (4225, 4226) runs
    sfCopyingForeignClip = 0x08, // a clip that is not a rich-text document is copied (5213)
    sfSpellFromMenu = 0x10,      // spell checking was started from the misspelling menu
    sfRebuildFavorites = 0x20,
    sfRebuildRecent = 0x40,
    sfRebuildWindowList = 0x80,
    sfFromPopupMenu = 0x100,    // the running command was chosen in a popup menu
    sfGalleryList = 0x200,      // the list command applies a gallery template from a drop-down
    sfOneSectionDialog = 0x400, // the Columns dialog runs for one section: "This section" only
    sfCopyingToClipboard = 0x2000,
    sfSavingSelection = 0x4000,     // Save Selection or Add to Clip Library runs
    sfCancellable = 0x8000,         // a long operation that Esc cancels runs
    sfFormatPaletteBrush = 0x20000, // the Format Brush is applied for the Format Palette
};
// The first clipboard reading and all three list menus are due at start.
inline constexpr uint32_t INITIAL_STATE_FLAGS = 0xE1;

// The main window's mode, set by the commands 700 to 706 as id - 700.
enum TMainFormMode : uint8_t {
    mmNormal = 0,
    mmEasyHand = 1,
    mmFormatBrush = 2,
    mmMagnifyingGlass = 3,
    mmHighlight = 4,
    mmFontColor = 5,
    mmPickFormat = 6, // picking a new format from the document for the Format Palette
};

// Check states of toggle and radio commands.
enum TCheckState : uint8_t { csChecked = 0, csUnchecked = 1, csMixed = 2 };

// Messages the command forms forward (HandleClipboardMessage).
enum : uint32_t { WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303 };

// The parameter of a parameterised command in the hot-key dialogs: a text (a font name) and a
// 32-bit value (a size in half-points, a colour).
struct TVarCommand_Param {
    std::string Text;
    int32_t Value = 0;
};

// What a long hint says: marked-up text and the help context of the F1 line (0 none).
struct TRichHint {
    std::string Text;
    int32_t HelpContext = 0;
};

// A menu item as the separator clean-up sees it.
struct TMenuItemState {
    bool Separator = false; // its caption is "-"
    int32_t Command = 0;
    bool Visible = true;
};

// What commands read of the parts of the program around the command manager: the main
// window, the bars and panels, the clipboard history, the hot keys. Each part fills its
// entries when it is built; an empty entry answers as a program without that part would
// (nothing shown, nothing bound, not checked).
struct TCommandEnvironment {
    // Hides the clip-name and word-completion lists before a command runs.
    std::function<void()> HideCompletionPopups;
    // The first hot-key code bound to a command (0 none), as the hot-key manager keeps them.
    std::function<int32_t(int32_t command)> FirstHotKey;
    // The main window's Full Screen mode (7000).
    std::function<bool()> FullScreen;
    // The Davevu Vode collects the clipboard (3485); it is loaded and its window visible (6400).
    std::function<bool()> DavevuVodeCollecting;
    std::function<bool()> DavevuVodeVisible;
    // The document dispatcher shows two documents side by side (90400).
    std::function<bool()> SideBySide;
    // The document's main text is hidden while its headers and footers are edited (7300).
    std::function<bool(const TDoc&)> MainTextHidden;
    // A one-line message in the status bar (the main window's message part).
    std::function<void(const std::string&)> ShowStatusMessage;
    // Repaints the toolbar band and the Format Palette's list after the current format or
    // the Format Brush's format changed.
    std::function<void()> RepaintFormatControls;
    // The style highlighted in the Control Board's Styles page (reasons 69 and 70).
    std::function<std::string()> HighlightedStyleName;
};
VEL_HOOK_SLOTS(TCommandEnvironment, HideCompletionPopups, FirstHotKey, FullScreen,
               DavevuVodeCollecting, DavevuVodeVisible, SideBySide, MainTextHidden,
               ShowStatusMessage, RepaintFormatControls, HighlightedStyleName)

// One family of command handlers: the ids it serves (inclusive, inside one block) and how it
// runs them. Parameterised ids are run through ExecuteWithParam, whose record belongs to the
// caller; the manager has checked that it is the id's record type (shell/CommandParams.h)
// before the handler reads it with std::any_cast.
struct TCommandHandler {
    int32_t First = 0, Last = 0;
    std::function<void(int32_t id)> Execute;
    std::function<void(int32_t id, const std::any& param)> ExecuteWithParam;
};

// The enabling rules of one block: true when the id may run now; a refusal leaves its
// reason with TCommandManager::Refuse.
using TEnablingRule = std::function<bool(int32_t id)>;

class TCommandManager {
public:
    TCommandManager();
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    // ---- running commands ----
    // Runs a command when it is enabled: true when a handler ran and did not report a
    // failure (CommandFailed). A disabled command runs nothing and says nothing; callers
    // that tell the user why ask IsEnabled first. A command that is still running (waiting
    // on its own dialog, whose event loop lets keys typed ahead through) is not started a
    // second time. The time of the last activity is recorded unless the handler throws.
    bool Execute(int32_t id);
    // The same for the ids of 200000 and above; a record of another type than the id takes
    // is refused (false, nothing run).
    bool ExecuteWithParam(int32_t id, const std::any& param);
    // True when the command may run now; false leaves a reason code in the reason byte of
    // this check's nesting level.
    bool IsEnabled(int32_t id);
    // Leaves the reason in the current level's byte and returns false, for the enabling
    // rules: `return manager.Refuse(7);`.
    bool Refuse(uint8_t reason);

    void RepaintFormatControls();
    // A command changed the Format Brush's format: the brush no longer carries the Format
    // Palette item it was loaded from. A brush with neither part defined keeps the name.
    void ForgetFormatBrushName();

    // ---- registration ----
    // False (and nothing registered) when the ids are not inside one block. A later handler
    // takes over ids an earlier one served.
    bool RegisterHandler(TCommandHandler handler);
    // Until a block has its rules, its commands need a command document (help commands need
    // none).
    void SetEnablingRule(TCommandBlock block, TEnablingRule rule);
    bool HasHandler(int32_t id) const;

    // ---- check states ----
    // 0 checked, 1 not checked, 2 mixed; 1 for every id without a rule.
    TCheckState GetCheckState(int32_t id);

    // ---- names and hints ----
    void LoadHintTables();
    // The short name; with the hot key as "%s (%s)" and the first category holding the id as
    // "%s (Category: %s)". An unknown id gives "" when quiet, else "Unknown command".
    std::string GetHint(int32_t id, bool withHotKey, bool quiet, bool withCategory);
    // The long marked-up description of the command bars' hint window.
    TRichHint GetCommandRichHint(int32_t id);
    // The first hot key bound to the command as text, or "".
    std::string GetCommandHotKeyText(int32_t id);
    // The text of the reason in level 0.
    std::string GetUnavailableReasonText();
    // What the hot-key path tells the user after IsEnabled(id) answered false: "The "%s"
    // command is currently unavailable because %s." (the command's name and the reason), or
    // "This command is currently unavailable because %s." for a command without a name.
    std::string GetUnavailableMessage(int32_t id);
    // What the status bar says of a menu item the mouse is over: the command's name, and for
    // one that cannot run now, why.
    std::string MenuItemStatusText(int32_t id);
    // Kind 0 font, 1 font size, 2 font colour, 3 highlight colour.
    std::string GetParamCommandText(int32_t kind, const TVarCommand_Param& param);
    static std::string GetClipboardCommandCaption(int32_t id);
    // The command the main Paste item runs: 3360, or one of the table pastes 3381 to 3383.
    int32_t GetPasteCommand();
    // WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR run their commands: true when the message was
    // one of them (its result is then 1).
    bool HandleClipboardMessage(uint32_t message);
    // Adds the named commands of every category whose bit is set (bit n = category n) that
    // the list does not hold yet, each with its name.
    void AddCategoryCommands(std::vector<TIdString>& list, uint32_t categorySet);

    // ---- state ----
    std::span<const uint8_t> HintTable, ExtHintTable; // packed string tables; empty until loaded
    bool HintTablesLoaded = false;
    bool ClipboardHasData = false;
    uint8_t ClipboardTableKind = 255; // 1 whole columns, 2 whole rows, 3 whole table; 255 none
    std::vector<uint8_t> SavedWindowPlacements;
    uint32_t StateFlags = INITIAL_STATE_FLAGS;
    std::vector<std::string> Favorites; // the favourites folder's shortcut files
    uint8_t SavedTableSelectionKind = 255;
    std::array<uint8_t, REASON_LEVELS> UnavailableReason{};
    // The current nesting level of the enabled check: -1 outside every check.
    int32_t NestingDepth = -1;
    // The Customize Toolbars dialog is open: every command is disabled, so that clicks on
    // toolbar buttons only select them.
    bool Customizing = false;
    uint8_t MainFormMode = mmNormal;
    // The program became active again (the clipboard and the window list may have changed
    // meanwhile); cleared by whoever acts on it.
    bool ApplicationActivated = false;
    // Esc asked the running cancellable command (StateFlags sfCancellable) to stop; the
    // command polls it and clears it when it ends.
    bool CancelRequested = false;
    uint32_t LastActivityTick = 0;
    // Set by a handler that could not do its work; cleared before each run.
    bool CommandFailed = false;
    // Milliseconds, top bit clear; tests replace it.
    std::function<uint32_t()> Ticks;
    TCommandEnvironment Environment;

private:
    bool CheckEnabled(int32_t id);
    bool CheckParamEnabled(int32_t id);
    bool RunHandler(int32_t id, const std::function<void()>& run);
    bool BlockRuleAllows(TCommandBlock block, int32_t id);
    const TCommandHandler* FindHandler(int32_t id) const;
    void BeforeCommand();
    void CommandFormats(int32_t id, TDoc& doc, TCharFormat& character, TParFormat& paragraph) const;
    TCheckState FormatCheckState(int32_t id);
    TCheckState HeaderRowCheckState();
    void AppendStateNote(int32_t id, std::string& text);

    std::array<std::vector<TCommandHandler>, COMMAND_BLOCK_COUNT> handlers_;
    std::array<TEnablingRule, COMMAND_BLOCK_COUNT> rules_;
    std::vector<int32_t> running_; // the ids whose handlers run now, the outermost first
};

// Word's underline kind of an underline command 12160 to 12169 (27, heavy wave, for any other
// id).
int32_t UnderlineKindOfCommand(int32_t id);

// The program's command manager, made on first use.
TCommandManager& GetCommandManager();
// Makes the program's command manager and fills the shell's command slots with it (running
// commands, the Esc cancel, the activation and clipboard-change notices). Start-up calls it
// before the main window is made.
void InstallCommandManager();

// The active document: the document of the window activated last, nullptr when there is
// none. The document window sets it when it is activated and clears it when it closes.
TDoc* GetActiveDocument();
void SetActiveDocument(TDoc* document);

// The document commands act on: the one pushed last, else the active document. Handlers that
// work on another document (the Davevu Vode, a hidden clip document) push it for the time of
// their work and pop it again.
TDoc* GetCommandDocument();
void PushCommandDocument(TDoc* document);
void PopCommandDocument(); // does nothing when nothing was pushed

// Pushes a command document for the time of a scope, popped also when the work throws.
class TCommandDocumentScope {
public:
    explicit TCommandDocumentScope(TDoc* document) { PushCommandDocument(document); }
    ~TCommandDocumentScope() { PopCommandDocument(); }
    TCommandDocumentScope(const TCommandDocumentScope&) = delete;
    TCommandDocumentScope& operator=(const TCommandDocumentScope&) = delete;
};

// A command that waits on the user (a dialog, a question) holds one of these for the
// document it acts on: whatever ran meanwhile may have closed the document or changed it,
// and the command goes on only while it is still open and as it was.
class TDocumentWatch {
public:
    explicit TDocumentWatch(const TDoc& document);
    // The document is still open (a dispatcher lists it).
    bool Open() const;
    // Open, and neither its text nor its view changed since the watch began.
    bool Unchanged() const;

private:
    const TDoc* document_;
    uint32_t changes_;
    int32_t viewMode_;
    uint8_t preview_;
    bool listed_ = false; // the dispatcher listed it when the watch began
};

// The items of a menu that a clean-up after hiding or adding items frees, in the order they
// are freed (the last first): separators with nothing but hidden placeholders before or after
// them, and separators that follow another one with only placeholders between. Placeholders
// (1250, 1251, 1300, 1301, 90300, 90301) mark where the favourites, recent documents and
// window list go; they are never freed, and every other item counts as content, shown or
// hidden.
std::vector<size_t> RedundantSeparators(std::span<const TMenuItemState> items);
bool IsMenuPlaceholder(int32_t command);

} // namespace vel
