#include "shell/Main.h"

#include "core/CommandLine.h"
#include "core/Paths.h"
#include "core/PendingProgram.h"
#include "core/PortableMode.h"
#include "core/TempFiles.h"
#include "engine/model/Formats.h"
#include "platform/system/Folders.h"
#include "platform/system/Instance.h"
#include "shell/SafeCopies.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/xattr.h>

namespace vel {

namespace {

// The path with its links resolved; the path itself when it does not exist.
std::string ResolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    return path;
}

bool IsBelow(const std::string& path, std::string folder) {
    if (folder.empty()) return false;
    folder = ResolvedPath(folder);
    if (folder.back() != '/') folder += '/';
    return path.compare(0, folder.size(), folder) == 0;
}

} // namespace

void InitializeUtils(const std::string& programFile, const std::vector<std::string>& args) {
    SetProgramFile(CanonicalizePath(programFile));
    // The switches are read before the command line is parsed (the settings store and the
    // sound manager depend on them), as the system's command line is there from the start.
    CmdLineArgs = args;
    SetPortableMode(DetectPortableMode());
    EngineUnitInit();
    StartupFlag = true;
    Terminated = DriveRemovalClose = DriveGone = TerminatedBySignal = false;
}

std::string AssociateSwitchValue() {
    // GetCmdLineSwitchValue would make the value a path; the value is a list of extensions.
    int position = FindCmdLineSwitch(CmdLineSwitchNames[clsAssociate].ShortName);
    if (position == 0) position = FindCmdLineSwitch(CmdLineSwitchNames[clsAssociate].LongName);
    if (position == 0 || static_cast<size_t>(position) >= CmdLineArgs.size()) return {};
    const std::string& value = CmdLineArgs[static_cast<size_t>(position)];
    return IsCmdLineSwitchArgument(value) ? std::string() : value;
}

bool IsDownloadedFile(const std::string& path) {
    const std::string resolved = ResolvedPath(path);
    char origin[16];
    ssize_t size = getxattr(resolved.c_str(), "user.xdg.origin.url", origin, sizeof origin);
    // ERANGE: an origin longer than the buffer, which still is an origin.
    if (size >= 0 || errno == ERANGE) return true;
    return IsBelow(resolved, GetTempFolder()) || IsBelow(resolved, HomeFolder() + "Downloads/");
}

void RunExitWork() {
    if (!DriveRemovalClose && !PendingProgram.empty()) {
        if (IsDownloadedFile(PendingProgram)) {
            std::fprintf(stderr, "velmoran: not started, it was downloaded: %s\n",
                         PendingProgram.c_str());
        } else if (!RunPendingProgram()) {
            std::fprintf(stderr, "velmoran: could not start %s\n", PendingProgram.c_str());
        }
        PendingProgram.clear();
        PendingParameters.clear();
    }
    // Safe copies stay for the next start only when a termination signal wrote them.
    ReleaseInstanceSafeCopyFolder(!TerminatedBySignal);
    if (!DriveGone && !TerminatedBySignal) {
        const std::string folder = InstanceFolder();
        CleanTempFolder(!folder.empty() && !ListRunningInstances(folder).empty());
    }
    // An elevated restart has no place here: the program never runs with rights above the
    // user's, so nothing ever asks for one.
}

} // namespace vel
