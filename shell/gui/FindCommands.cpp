// The find and replace commands and their windows.

#include "shell/gui/FindCommands.h"

#include "core/Settings.h"
#include "dialogs/find/FindMatcher.h"
#include "dialogs/find/FindReplace.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "dialogs/gui/GoToForm.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/EditHelpers.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/NavigationCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <any>
#include <functional>

namespace vel {

namespace {

constexpr int32_t FOUND_TEXT_SOUND = 2500;

// Makes the window on first use and returns it, so callers need no null check. The sound is
// attached only while OnFound is empty, which keeps a handler set by someone else.
TFindReplaceForm& Form() {
    CreateFindReplaceForm(nullptr);
    TFindReplaceForm& form = *FindReplaceForm();
    if (!form.OnFound) form.OnFound = [] { PlaySoundEvent(FOUND_TEXT_SOUND); };
    return form;
}

// Previous or next occurrence of the find text, without questions or messages.
void BrowseFind(TDoc& doc, bool forward) {
    TFindEngine& engine = Form().Engine();
    // The engine is the find window's own, so the direction bit is changed for this one search and
    // the user's options are put back, whether or not the pattern compiled.
    const uint8_t saved = engine.Options;
    engine.Options = static_cast<uint8_t>(forward ? saved & ~foBackward : saved | foBackward);
    if (engine.CompileFindPattern(doc, true)) engine.FindNext(doc, true);
    engine.Options = saved;
}

void ForEachOpenDocument(const std::function<void(TDoc&)>& action) {
    if (const TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
            if (TDoc* doc = dispatcher->GetDocument(i)) action(*doc);
}

// 5800 switches the highlighting on, or off everywhere with a word on how to get it back;
// 5801 changes how instances match, so every count so far is void.
void ToggleInstanceOption(uint32_t bit) {
    uint32_t& flags = Options().Edit.EditFlags;
    flags ^= bit;
    // The flag says "no highlighting", so the sense is reversed: if the bit is clear after the
    // toggle, highlighting has just been switched on. For efInstancesExact this stays false, and
    // the counts are cleared whichever way that option went.
    const bool switchedOn = bit == efNoInstanceHighlighting && (flags & bit) == 0;
    if (switchedOn) {
        if (TDoc* doc = GetCommandDocument()) doc->StartInstanceHighlighting();
    } else {
        ForEachOpenDocument([](TDoc& doc) { doc.ClearInstanceHighlighting(); });
    }
    if (bit == efNoInstanceHighlighting && !switchedOn)
        ShowInfoMessage("\"Highlight instances of selected text\" is now off.\r\rYou can "
                        "reactivate it on the \"Edit\" tab of the \"Tools | Options...\" dialog.");
    RequestInterfaceUpdate();
}

void RunFindCommand(int32_t id) {
    TDoc* doc = GetCommandDocument();
    switch (id) {
    case 3640:
    case 3641:
        Form().ShowFindReplace(id == 3641 ? 1 : 0);
        return;
    case 4500:
        ShowGoTo();
        return;
    case 5800:
        ToggleInstanceOption(efNoInstanceHighlighting);
        return;
    case 5801:
        ToggleInstanceOption(efInstancesExact);
        return;
    default:
        break;
    }
    // The commands handled above work without an open document; the ones below need one.
    if (!doc) return;
    if (id >= 3645 && id <= 3648) {
        // The id's distance from 3645 selects the kind of repeat, 0 to 3; 3647 gives 2.
        Form().Engine().Repeat(*doc, id - 3645);
        return;
    }
    if (id >= 17000 && id <= 17002) {
        // The ids select two flags: 17000 sets only the first, 17001 only the second and 17002
        // both.
        doc->FindSimilarFormatting(id != 17001, id != 17000);
        return;
    }
    // Everything else that is registered arrives here. A new id range added in InstallFindCommands
    // is therefore treated as a criterion unless it gets its own branch above.
    Form().EditCriterion(id);
}

} // namespace

void StepInstanceHighlighting(TDoc& doc) {
    // A few paragraphs at a time: the idle work stops its slice after 10 ms.
    SearchInstancesStep(doc, (Options().Edit.EditFlags & efInstancesExact) != 0, 16);
}

void StepTemporaryHighlightWhenDue(TDoc& doc) {
    // The tick count is compared on every idle call, and a step is taken only once the document
    // says it is due.
    if (doc.TemporaryHighlightDue(TickCount())) doc.StepTemporaryHighlight();
}

void InstallFindCommands(TCommandManager& manager) {
    auto add = [&manager](int32_t first, int32_t last) {
        manager.RegisterHandler({first, last, [](int32_t id) { RunFindCommand(id); }, {}});
    };
    add(3640, 3641);
    add(3645, 3648);
    add(4500, 4500);
    // The previous and next buttons reach BrowseFind through this slot and not through a
    // registered id.
    SetFindBrowseStep([](TDoc& doc, bool next) { BrowseFind(doc, next); });
    add(5800, 5801);
    add(17000, 17002);
    add(9001, 9002);
    add(9301, 9302);
    add(12001, 12002);
    add(12441, 12442);
    manager.RegisterHandler({203600, 203600, {}, [](int32_t, const std::any& param) {
                                 ShowGoTo();
                                 // The pointer form of any_cast gives null for a missing or
                                 // differently typed parameter where the reference form would
                                 // throw. The Go To window then opens without a new target being
                                 // selected.
                                 if (const auto* kind = std::any_cast<int32_t>(&param))
                                     GoToForm()->SelectTarget(*kind);
                             }});
    // Both sources are functions, so the find window gets the current document and the current
    // list each time it asks.
    SetFindDocumentSource([] { return GetCommandDocument(); });
    SetFindOpenDocumentsSource([] {
        std::vector<TDoc*> documents;
        if (const TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                documents.push_back(dispatcher->GetDocument(i));
        return documents;
    });
    // Stand-ins installed before (tests) stay.
    TShellManagers& m = ShellManagers();
    if (!m.FindReplaceForm.Create) m.FindReplaceForm.Create = [] { Form(); };
    if (!m.FindReplaceForm.Free)
        m.FindReplaceForm.Free = [] {
            FreeGoToForm();
            FreeFindReplaceForm();
        };
    // The earlier hook is captured while the new one is built and runs last, so hooks installed by
    // others keep working. FindReplaceForm and GoToForm are tested for null here; calling Form
    // instead would create the find window merely to hide it.
    m.HideToolWindows = [previous = m.HideToolWindows] {
        if (TFindReplaceForm* find = FindReplaceForm()) find->hide();
        if (TGoToForm* goTo = GoToForm()) goTo->hide();
        if (previous) previous();
    };
}

} // namespace vel
