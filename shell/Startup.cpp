/*
 * Decides which documents are open when the program has started. FindSafeCopies runs first and
 * fills both SafeCopiesFound and the record behind Found(). OpenAtStartup then offers those
 * copies, releases their folders, reopens the last run's documents, opens or prints the command
 * line's files and, if nothing is open, may make a blank document. The options are shared state
 * here: reloading empties the stored list, and opening files records the document to activate.
 */
#include "shell/Startup.h"

#include "core/CommandLine.h"
#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/SafeCopies.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

namespace vel {

const char* const RestoreSafeCopiesQuestion =
    "Velmoran has found Safe Copies (%d). Restore documents?";

namespace {

constexpr int32_t SafeCopiesFoundSound = 2070;
constexpr int32_t SafeCopiesRestoredSound = 2075;
constexpr uint8_t RestoreQuestionIndex = 4;
constexpr uint8_t NewDocAtStartUpBit = 0x01;    // of the general flags
constexpr uint8_t AlwaysShowTemplWndBit = 0x02; // of the general flags
constexpr uint16_t ReloadDocsBit = 0x40;        // of the load/save flags
constexpr int32_t NewDocumentCommand = 100;
constexpr int32_t PrintCommand = 280;

// The folders whose copies FindSafeCopies took, kept locked until OpenAtStartup is done with
// them.
TFoundSafeCopies& Found() {
    static TFoundSafeCopies found;
    return found;
}

// Sounds stay quiet for the time of a scope.
class TQuietSounds {
public:
    // Sounds are switched on again by the destructor, so early returns inside the scope are
    // covered. A null SoundManager is accepted.
    TQuietSounds() {
        if (SoundManager) SoundManager->DisableSounds();
    }
    ~TQuietSounds() {
        if (SoundManager) SoundManager->EnableSounds();
    }
    TQuietSounds(const TQuietSounds&) = delete;
    TQuietSounds& operator=(const TQuietSounds&) = delete;
};

} // namespace

bool TDocDispatcher::FindSafeCopies() {
    ReleaseFoundSafeCopies(Found()); // a second start-up in one process begins afresh
    Found() = CollectSafeCopies();
    // The dispatcher gets the file list, while Found() keeps the folders that have to be released
    // later.
    SafeCopiesFound = Found().Files;
    return !SafeCopiesFound.empty();
}

bool RestoreSafeCopies(TDocDispatcher& dispatcher) {
    bool last = false;
    for (const std::string& file : dispatcher.SafeCopiesFound) {
        last = dispatcher.OpenDocument(file, DETECT_FORMAT, ooSafeCopy);
        // A document just opened stands last in the list. Adopting its copy has to happen before
        // OpenAtStartup releases the found folders, which would discard a copy nobody took over.
        if (last) AdoptSafeCopy(*dispatcher.GetDocument(dispatcher.DocumentCount() - 1), file);
    }
    if (last) PlaySoundEvent(SafeCopiesRestoredSound);
    return last;
}

void ReloadDocuments(TDocDispatcher& dispatcher) {
    TLoadSaveOptions& options = Options().LoadSave;
    if (!(options.LoadSaveFlags & ReloadDocsBit)) return;
    {
        TDispatcherStateScope reopening(dispatcher, dsReopening);
        // A reference to the option itself: each item is removed before it is opened, and the
        // stored list is empty when the loop ends. For "a;;b" the loop opens a, skips the empty
        // item and opens b.
        std::string& list = options.DocsToReload;
        while (!list.empty()) {
            const size_t semicolon = list.find(';');
            const std::string item = list.substr(0, semicolon);
            list.erase(0, semicolon == std::string::npos ? list.size() : semicolon + 1);
            if (item.empty()) continue;
            dispatcher.OpenPath(CanonicalizePath(DecodePortablePath(item)));
        }
        if (!options.ReloadDoc_ToActivate.empty()) {
            const std::string path = DecodePortablePath(options.ReloadDoc_ToActivate);
            if (TDoc* doc = dispatcher.FindDocument(path, true)) {
                TQuietSounds quiet;
                dispatcher.WindowHost().ActivateWindow(*doc);
            } else {
                // The document is not open, so the stale path is dropped from the options.
                options.ReloadDoc_ToActivate.clear();
            }
        }
    }
    dispatcher.WindowHost().ClearStatusMessage();
}

std::string ResolveCommandLinePath(const std::string& name) {
    return CanonicalizePath(name);
}

TDoc* NewDocumentSilently() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return nullptr;
    {
        TQuietSounds quiet;
        uint8_t& flags = Options().General.GeneralFlags;
        const uint8_t kept = flags;
        flags = static_cast<uint8_t>(flags & ~AlwaysShowTemplWndBit);
        TCommandManager& manager = GetCommandManager();
        // The command is preferred; when it has no handler or reports failure, the dispatcher
        // makes the document directly in the default format.
        if (!manager.HasHandler(NewDocumentCommand) || !manager.Execute(NewDocumentCommand))
            dispatcher->NewDocument(std::string(), Options().General.DefDocTemplates.DefDocFmt, 0);
        // Puts back the template bit alone, so changes the command made to other flags survive.
        // With 0x03 before, the command sees 0x01, and afterwards the flags are 0x03 again.
        flags =
            static_cast<uint8_t>((flags & ~AlwaysShowTemplWndBit) | (kept & AlwaysShowTemplWndBit));
    }
    return dispatcher->GetDocument(dispatcher->DocumentCount() - 1);
}

void TDocDispatcher::PrintOpenDocuments() {
    for (int32_t i = 0; i < DocumentCount(); ++i) {
        TDoc* doc = GetDocument(i);
        if (!doc) continue;
        WindowHost().ActivateWindow(*doc);
        // The print command works on the command document, so each document takes that role for
        // the time of its own printing.
        TCommandDocumentScope printing(doc);
        GetCommandManager().Execute(PrintCommand);
    }
}

void TDocDispatcher::OpenAtStartup() {
    {
        TDispatcherStateScope opening(*this, dsStartupOpening);
        if (!SafeCopiesFound.empty()) {
            PlaySoundEvent(SafeCopiesFoundSound);
            TQuietSounds quiet;
            EditorHost().UpdateUI();
            std::string question = RestoreSafeCopiesQuestion;
            // The text must contain "%d", since the position found is used unchecked. Three copies
            // give "(3)".
            question.replace(question.find("%d"), 2, std::to_string(SafeCopiesFound.size()));
            if (ShowOptionalMessage(question, mtConfirmation, RestoreQuestionIndex) == mrYes)
                RestoreSafeCopies(*this);
        }
        // Declined copies and those that would not open go to the trash, never lost.
        ReleaseFoundSafeCopies(Found());
        SafeCopiesFound.clear();

        // An explicit StartMode wins. Otherwise the mode is 1 with files on the command line and 0
        // without. Mode 2 opens the files, prints them and neither reloads the last run's
        // documents nor makes a blank one.
        const uint8_t mode = StartMode != 0 ? StartMode : (CmdLineFiles.empty() ? 0 : 1);
        if (mode != 2) ReloadDocuments(*this);
        if (mode == 1 || mode == 2) {
            for (const std::string& file : CmdLineFiles) {
                const std::string path = ResolveCommandLinePath(file);
                // The first file that fails to open ends the loop, and the files after it are not
                // tried.
                if (!OpenPath(path)) break;
                // Written after ReloadDocuments has read the option, so it has no effect on this
                // start; the last file that opened remains recorded.
                Options().LoadSave.ReloadDoc_ToActivate = path;
            }
        }
        if (mode == 2) PrintOpenDocuments();
        if (Documents_.empty() && mode < 2 &&
            (Options().General.GeneralFlags & NewDocAtStartUpBit) &&
            !HasCmdLineSwitch(clsDontCreateNewDoc))
            NewDocumentSilently();
    }
}

} // namespace vel
