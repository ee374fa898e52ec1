#include "core/Instance.h"

#include "core/CommandLine.h"

#include <cstdlib>

namespace vel {

namespace {

bool IsProjectFile(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".vdpr";
}

} // namespace

int32_t AnswerInstanceRequest(TInstanceHost& host, const TInstanceRequest& request) {
    if (StartMode == 2 || host.RefusesRequests()) return 0;
    switch (request.SubCommand) {
    case icComeForward:
        host.ComeForward(request.Text);
        return 1;
    case icTakeFiles:
        return host.MainWindowEnabled() && host.OpenDocumentCount() < InstanceDocumentLimit &&
               host.ActiveDocumentAllowsOpening();
    case icOpenFile:
    case icPrintFile: {
        // The sender's folder is not ours: only a full path names the file it meant.
        if (request.Text.empty() || request.Text[0] != '/') return 0;
        bool opened = host.OpenFile(request.Text);
        host.ComeForward(std::string());
        if (!opened) return 0;
        if (request.SubCommand == icPrintFile) {
            host.ExecuteCommand(InstancePrintCommand);
            host.ExecuteCommand(InstanceCloseCommand);
        }
        return 1;
    }
    case icIsMinimised:
        return host.IsMinimised() ? 1 : 0;
    case icMinimiseAgain:
        host.Minimise();
        return 1;
    case icNoSettings:
        return HasCmdLineSwitch(clsDontLoadSettings) && HasCmdLineSwitch(clsDontSaveSettings);
    default:
        return 0;
    }
}

std::string FindRunningInstance(int mode, const std::string& folder) {
    for (const std::string& instance : ListRunningInstances(folder)) {
        if (mode == 0) return instance;
        uint8_t question = mode == 3 ? icNoSettings : icTakeFiles;
        if (mode >= 1 && mode <= 3 && SendInstanceRequest(instance, question, {}).value_or(0) != 0)
            return instance;
    }
    return std::string();
}

bool HandOverToRunningInstance(const std::string& folder, std::vector<std::string>* refused) {
    int mode;
    if (StartMode == 1)
        mode = 1;
    else if (StartMode == 2 && !HasCmdLineSwitch(clsPrintTo) && !HasCmdLineSwitch(clsNoPrintDialog))
        mode = 2;
    else
        return false;
    for (const std::string& file : CmdLineFiles)
        if (IsProjectFile(file)) return false; // projects always open in a new instance

    std::string instance = FindRunningInstance(mode, folder);
    if (instance.empty()) return false;
    // An instance that has gone between the question and now cannot take the files.
    std::optional<int32_t> minimised = SendInstanceRequest(instance, icIsMinimised, {});
    if (!minimised) return false;
    // The desktop gives a start the right to take the focus; the running window needs it.
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    SendInstanceRequest(instance, icComeForward, token ? token : "");
    uint8_t request = mode == 1 ? icOpenFile : icPrintFile;
    for (const std::string& file : CmdLineFiles) {
        if (file.size() > MaxInstanceTextLength) {
            if (refused) refused->push_back(file);
            continue;
        }
        // The receiver reports its own failures; the answer is not needed here.
        SendInstanceRequest(instance, request, file);
    }
    if (mode == 2 && *minimised == 1) SendInstanceRequest(instance, icMinimiseAgain, {});
    return true;
}

TInstanceStart StartSingleInstance(const std::string& folder) {
    TInstanceStart start;
    if (folder.empty()) return start;
    TInstanceStartLock lock(folder);
    // Without the lock (another start hangs) this one still runs, only not as the one.
    start.HandedOver = HandOverToRunningInstance(folder, &start.RefusedFiles);
    if (!start.HandedOver) start.Server = TInstanceServer::Start(folder);
    return start;
}

} // namespace vel
