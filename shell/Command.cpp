#include "shell/Command.h"

#include "shell/CommandParams.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"

#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/ops/EditorHost.h"
#include "ui/MenuResource.h"

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

uint32_t CommandTicks() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms) & 0x7FFFFFFF;
}

// The depth of the enabled check, back where it was however the check ends.
class TNestingLevel {
public:
    explicit TNestingLevel(int32_t& depth) : depth_(depth) { ++depth_; }
    ~TNestingLevel() { --depth_; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;

private:
    int32_t& depth_;
};

TDoc* activeDocument = nullptr;
TDoc* currentCommandDocument = nullptr;
std::vector<TDoc*> commandDocumentStack;

} // namespace

TCommandManager::TCommandManager() : Ticks(CommandTicks) {}

TCommandManager& GetCommandManager() {
    static TCommandManager manager;
    return manager;
}

void InstallCommandManager() {
    TCommandManager& manager = GetCommandManager();
    TShellManagers& slots = ShellManagers();
    slots.Execute = [&manager](int32_t command) { return manager.Execute(command); };
    slots.CancellableCommandRunning = [&manager] {
        return (manager.StateFlags & sfCancellable) != 0;
    };
    slots.RequestCommandCancel = [&manager] { manager.CancelRequested = true; };
    slots.ApplicationActivated = [&manager] { manager.ApplicationActivated = true; };
    slots.ClipboardChanged = [&manager] { manager.StateFlags |= sfReadClipboard; };
    manager.Environment.ShowStatusMessage = [](const std::string& text) {
        EditorHost().ShowStatusMessage(text);
    };
}

// ---------------------------------------------------------------------------------------
// Registration

bool TCommandManager::RegisterHandler(TCommandHandler handler) {
    const TCommandBlock block = CommandBlockOf(handler.First);
    if (block == cbNone || handler.Last < handler.First || CommandBlockOf(handler.Last) != block)
        return false;
    handlers_[static_cast<size_t>(block)].push_back(std::move(handler));
    return true;
}

void TCommandManager::SetEnablingRule(TCommandBlock block, TEnablingRule rule) {
    if (block > cbNone && block < COMMAND_BLOCK_COUNT) rules_[static_cast<size_t>(block)] = rule;
}

const TCommandHandler* TCommandManager::FindHandler(int32_t id) const {
    const TCommandBlock block = CommandBlockOf(id);
    if (block == cbNone) return nullptr;
    const std::vector<TCommandHandler>& list = handlers_[static_cast<size_t>(block)];
    // The latest registration wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (id >= it->First && id <= it->Last) return &*it;
    return nullptr;
}

bool TCommandManager::HasHandler(int32_t id) const {
    const TCommandHandler* handler = FindHandler(id);
    if (!handler) return false;
    return id >= FIRST_PARAM_COMMAND ? static_cast<bool>(handler->ExecuteWithParam)
                                     : static_cast<bool>(handler->Execute);
}

// ---------------------------------------------------------------------------------------
// Running commands

void TCommandManager::BeforeCommand() {
    if (Environment.HideCompletionPopups) Environment.HideCompletionPopups();
    // A passage a panel shows for a moment is not what the command acts on: the document's
    // own caret and selection come back first.
    if (TDoc* doc = GetCommandDocument(); doc && doc->TempHighlight.State != 0)
        doc->EndTemporaryHighlight();
}

// The handler runs with its id marked as running; a nested command's failure is its own, the
// outer one reports what it did.
bool TCommandManager::RunHandler(int32_t id, const std::function<void()>& run) {
    if (std::find(running_.begin(), running_.end(), id) != running_.end()) return false;
    running_.push_back(id);
    struct TUnmark {
        std::vector<int32_t>& running;
        ~TUnmark() { running.pop_back(); }
    } unmark{running_};
    const bool outerFailed = CommandFailed;
    CommandFailed = false;
    run();
    const bool ran = !CommandFailed;
    CommandFailed = outerFailed;
    return ran;
}

bool TCommandManager::Execute(int32_t id) {
    BeforeCommand();
    bool ran = false;
    if (IsEnabled(id) && id < FIRST_PARAM_COMMAND) {
        const TCommandHandler* handler = FindHandler(id);
        if (handler && handler->Execute) ran = RunHandler(id, [&] { handler->Execute(id); });
    }
    LastActivityTick = Ticks();
    return ran;
}

bool TCommandManager::ExecuteWithParam(int32_t id, const std::any& param) {
    BeforeCommand();
    bool ran = false;
    if (ParamRecordFits(id, param) && IsEnabled(id) && id >= FIRST_PARAM_COMMAND) {
        const TCommandHandler* handler = FindHandler(id);
        if (handler && handler->ExecuteWithParam)
            ran = RunHandler(id, [&] { handler->ExecuteWithParam(id, param); });
    }
    LastActivityTick = Ticks();
    return ran;
}

// ---------------------------------------------------------------------------------------
// The enabled check

bool TCommandManager::Refuse(uint8_t reason) {
    // Outside a check the reason goes to level 0; a check nested deeper than the reason
    // bytes reach keeps its reason to itself.
    const int32_t level = std::max(NestingDepth, 0);
    if (level < REASON_LEVELS) UnavailableReason[static_cast<size_t>(level)] = reason;
    return false;
}

bool TCommandManager::IsEnabled(int32_t id) {
    if (Customizing) return false;
    TNestingLevel level(NestingDepth);
    // Checks nested deeper than the reason bytes reach are refused: only a rule that asks
    // about itself goes this deep. The outer checks leave their own reasons.
    if (NestingDepth >= REASON_LEVELS) return false;
    // The rules read the document's lists of selected fields; the engine refreshes them with
    // the selection until it keeps such lists of its own.
    UnavailableReason[static_cast<size_t>(NestingDepth)] = urNoDocument;
    return id < FIRST_PARAM_COMMAND ? CheckEnabled(id) : CheckParamEnabled(id);
}

namespace {

// Commands that need no document: new and open, the settings dialogs, the Davevu Vode and
// Full Screen windows, the clip library options and the like.
constexpr TIdRange NoDocumentCommands[] = {
    {100, 100},      {105, 105},   {120, 120},   {122, 123},   {125, 125},     {233, 233},
    {340, 340},      {343, 343},   {345, 346},   {351, 352},   {620, 620},     {640, 646},
    {650, 650},      {660, 660},   {1000, 1099}, {1200, 1200}, {1245, 1245},   {1250, 1250},
    {1270, 1270},    {1310, 1312}, {3370, 3370}, {3485, 3486}, {4548, 4548},   {5105, 5105},
    {5215, 5215},    {6400, 6400}, {7000, 7000}, {8121, 8121}, {12600, 12600}, {16119, 16119},
    {100000, 102999}};

} // namespace

bool TCommandManager::BlockRuleAllows(TCommandBlock block, int32_t id) {
    if (const TEnablingRule& rule = rules_[static_cast<size_t>(block)]) return rule(id);
    // Until a block has its own rules, what every rule of the block asks first: a document
    // for the commands that act on one, and for the formatting blocks a caret that does not
    // stand on a table row end.
    if (id == 810 || id == 811) return false; // captions of the spelling menus
    if (InIdRanges(NoDocumentCommands, id)) return true;
    TDoc* doc = GetCommandDocument();
    if (!doc) return Refuse(urNoDocument);
    const bool formatting = (block == cbParagraph && id != 9600 && id != 9625) || block == cbFont;
    if (formatting && doc->IsAtTableRowEnd()) return Refuse(urOnlyRowEnds);
    return true;
}

bool TCommandManager::CheckEnabled(int32_t id) {
    if (id == cmToolbarSeparator || id == cmToolbarRowBreak) return false;
    const TCommandBlock block = CommandBlockOf(id);
    if (block == cbNone) return true;
    // An id that no handler serves is unknown. Paste Options and Cell Alignment only open the
    // sub-menus they head: no handler runs them.
    const bool subMenuHead = id == kPasteOptionsCommand || id == kCellAlignmentCommand;
    if (!HasHandler(id) && !subMenuHead) return Refuse(urUnknownCommand);
    return BlockRuleAllows(block, id);
}

bool TCommandManager::CheckParamEnabled(int32_t id) {
    if (CommandBlockOf(id) == cbNone) return true;
    if (!HasHandler(id)) return Refuse(urUnknownCommand);
    TDoc* doc = GetCommandDocument();
    if (id < 206000 || (id >= 212000 && id < 215000)) {
        if (!doc) return Refuse(urNoDocument);
    } else if (id < 212000) {
        if (!doc) return Refuse(urNoDocument);
        if (doc->IsAtTableRowEnd()) return Refuse(urOnlyRowEnds);
        if (id == 209150 && MainFormMode == mmFormatBrush) return Refuse(urFormatBrushOn);
    } else if (id == 215100) {
        if (!doc) return Refuse(urNoDocument);
        TDocRange table;
        if (!doc->GetCurrentTableRows(table)) return Refuse(urNotInOneTable);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The Format Brush

void TCommandManager::RepaintFormatControls() {
    if (Environment.RepaintFormatControls) Environment.RepaintFormatControls();
}

void TCommandManager::ForgetFormatBrushName() {
    TFormatBrushState& brush = FormatBrushState();
    if (brush.PaletteItemName.empty()) return;
    auto defined = [](const auto& words) {
        return std::any_of(words.begin(), words.end(),
                           [](int32_t w) { return w != UNDEFINED_VALUE; });
    };
    if (!defined(brush.CharFormat.W) && !defined(brush.ParFormat.W)) return;
    brush.PaletteItemName.clear();
    RepaintFormatControls();
}

// ---------------------------------------------------------------------------------------
// Clipboard commands

bool TCommandManager::HandleClipboardMessage(uint32_t message) {
    int32_t command = 0;
    switch (message) {
    case WM_CUT:
        command = 3420;
        break;
    case WM_COPY:
        command = 3340;
        break;
    case WM_PASTE:
        command = 3360;
        break;
    case WM_CLEAR:
        command = 3200;
        break;
    default:
        return false;
    }
    Execute(command);
    return true;
}

int32_t TCommandManager::GetPasteCommand() {
    if (!IsEnabled(3383)) return 3360;
    if (ClipboardTableKind == 1 && IsEnabled(3382)) return 3382;
    if (ClipboardTableKind != 2 && ClipboardTableKind != 3) return 3383;
    TDoc* doc = GetCommandDocument();
    if (doc && !doc->HasSelection() && doc->IsRowEndParagraph(doc->Caret.Par)) return 3383;
    return 3381;
}

std::string TCommandManager::GetClipboardCommandCaption(int32_t id) {
    switch (id) {
    case 3200:
        return "&Delete";
    case 3340:
        return "&Copy";
    case 3381:
        return "Paste As New Rows";
    case 3382:
        return "Paste As New Columns";
    case 3383:
        return "Paste Cells";
    case 3420:
        return "C&ut";
    default:
        return "&Paste";
    }
}

// ---------------------------------------------------------------------------------------
// Documents

TDoc* GetActiveDocument() {
    return activeDocument;
}

void SetActiveDocument(TDoc* document) {
    activeDocument = document;
}

TDoc* GetCommandDocument() {
    return currentCommandDocument ? currentCommandDocument : activeDocument;
}

void PushCommandDocument(TDoc* document) {
    commandDocumentStack.push_back(currentCommandDocument);
    currentCommandDocument = document;
}

void PopCommandDocument() {
    if (commandDocumentStack.empty()) return;
    currentCommandDocument = commandDocumentStack.back();
    commandDocumentStack.pop_back();
}

TDocumentWatch::TDocumentWatch(const TDoc& document)
    : document_(&document), changes_(document.ChangeCounter), viewMode_(document.ViewMode),
      preview_(document.PrintPreview) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    listed_ = dispatcher && dispatcher->HasDocument(document_);
}

bool TDocumentWatch::Open() const {
    // A document the dispatcher does not list (a hidden clip, a test's) is closed by its
    // owner only after the command; a listed one is open while the list still holds it.
    if (!listed_) return true;
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    return dispatcher && dispatcher->HasDocument(document_);
}

bool TDocumentWatch::Unchanged() const {
    return Open() && document_->ChangeCounter == changes_ && document_->ViewMode == viewMode_ &&
           document_->PrintPreview == preview_;
}

// ---------------------------------------------------------------------------------------
// Menus

bool IsMenuPlaceholder(int32_t command) {
    switch (command) {
    case 1250:
    case 1251:
    case 1300:
    case 1301:
    case 90300:
    case 90301:
        return true;
    default:
        return false;
    }
}

std::vector<size_t> RedundantSeparators(std::span<const TMenuItemState> items) {
    // Indexes into `items` of the items still in the menu.
    std::vector<size_t> kept(items.size());
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = i;
    auto hiddenPlaceholder = [&](size_t k) {
        const TMenuItemState& item = items[kept[k]];
        return IsMenuPlaceholder(item.Command) && !item.Visible;
    };
    std::vector<size_t> freed;
    for (size_t k = kept.size(); k-- > 0;) {
        const TMenuItemState& item = items[kept[k]];
        if (!item.Separator || IsMenuPlaceholder(item.Command)) continue;
        bool onlyHiddenBefore = true;
        for (size_t j = 0; j < k && onlyHiddenBefore; ++j)
            onlyHiddenBefore = hiddenPlaceholder(j);
        bool onlyHiddenAfter = true;
        for (size_t j = k + 1; j < kept.size() && onlyHiddenAfter; ++j)
            onlyHiddenAfter = hiddenPlaceholder(j);
        bool followsSeparator = false;
        for (size_t j = k; j-- > 0;) {
            const TMenuItemState& before = items[kept[j]];
            if (IsMenuPlaceholder(before.Command)) continue;
            followsSeparator = before.Separator;
            break;
        }
        if (onlyHiddenBefore || onlyHiddenAfter || followsSeparator) {
            freed.push_back(kept[k]);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    return freed;
}

} // namespace vel
