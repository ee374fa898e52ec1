/*
 * Finds an outside converter, runs it on a written book from a detached worker thread, and turns
 * the way the run ended into a status and a message for the user. A book offered through
 * OfferMobiEdition passes to RunKindleGen and ConvertWithKindleGen, and its result waits in the
 * finished list until TakeKindleGenResults empties it. Separate locks guard the turn to convert,
 * the count of workers and the list of results. WaitForKindleGen has to come before the program's
 * static objects are destroyed, because detached workers still use these locks.
 */
#include "output/EpubKindleGen.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vel {

namespace {

constexpr const char* ConverterName = "kindlegen";
constexpr const char* DefaultTemplate = "\"%1\"";

bool IsExecutableFile(const std::string& path) {
    // The regular-file test is needed because a folder also passes the X_OK check, where it means
    // permission to search, so a folder named like the converter would otherwise be taken for it.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// One conversion at a time. The workers are detached (a converter left running when the
// program ends must not end it with a joinable thread); WaitForKindleGen waits for the
// count of running ones to reach 0.
std::mutex conversionLock;
std::mutex workersLock;
std::condition_variable workersDone;
int32_t runningWorkers = 0;
std::mutex resultsLock;
std::vector<TKindleGenResult> finished;
bool toldMissing = false;

} // namespace

std::vector<std::string> KindleGenArguments(std::string_view commandLine, const std::string& book) {
    std::vector<std::string> args;
    std::string current;
    // The any flag tells an argument that is empty from no argument at all: a pair of quotes with
    // nothing between them yields an empty argument, while a run of blanks yields none. With -x
    // "%1" and the book /my books/a.epub the result is two arguments, -x and /my books/a.epub.
    bool quoted = false, any = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    // The last argument has no blank after it, so it is added here. A quote left open simply runs
    // to the end of the template.
    if (any) args.push_back(current);
    // the path goes in after splitting, and what it brings is never searched again
    for (std::string& arg : args) {
        std::string out;
        for (size_t i = 0; i < arg.size();) {
            if (arg.compare(i, 2, "%1") == 0) {
                out += book;
                i += 2;
            } else {
                out += arg[i++];
            }
        }
        arg = out;
    }
    return args;
}

std::string FindKindleGen(const std::vector<std::string>& extraFolders) {
    std::vector<std::string> folders = extraFolders;
    // The order decides which converter wins when several are installed: extra folders, the
    // program's folder, the data folder, then PATH from left to right.
    folders.push_back(ExecutableFolder());
    folders.push_back(GetDataFolder(4));
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        for (size_t start = 0; start <= list.size();) {
            const size_t colon = list.find(':', start);
            const std::string folder =
                list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            // Empty PATH entries are dropped, so the current folder is not searched through them
            // as a shell would do.
            if (!folder.empty()) folders.push_back(folder);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string candidate = (std::filesystem::path(folder) / ConverterName).string();
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

TKindleGenResult ConvertWithKindleGen(const std::string& converter, const std::string& book,
                                      std::string_view commandLine,
                                      const TKindleGenLimits& limits) {
    TKindleGenResult result;
    result.Converter = converter;
    if (converter.empty()) {
        result.Status = TKindleGenResult::Missing;
        result.Message = "The MOBI edition of \"" + book +
                         "\" was not made: the KindleGen converter (\"kindlegen\") was not found "
                         "in the program's folder, the user data folder or on PATH.";
        return result;
    }
    // The switch is read once before starting, so a conversion cancelled while it queued starts no
    // process. After that RunProgramToEnd gets it as a callback, whose copy of the shared pointer
    // keeps the flag alive.
    const bool cancelledBefore = limits.Cancel && *limits.Cancel;
    TProgramRun run;
    if (!cancelledBefore) {
        TProgramLimits programLimits;
        programLimits.TimeLimitMs = limits.TimeLimitMs;
        programLimits.Cancelled = [cancel = limits.Cancel] { return cancel && *cancel; };
        run = RunProgramToEnd(
            converter,
            KindleGenArguments(
                commandLine.empty() ? std::string_view(DefaultTemplate) : commandLine, book),
            programLimits);
    }
    result.Output = run.Output;
    // An exit code means something only when the program exited by itself; any other ending gives
    // -1, which cannot be mistaken for success.
    result.ExitCode = run.End == TProgramRun::Exited ? run.ExitCode : -1;
    if (cancelledBefore || run.End == TProgramRun::Cancelled) {
        result.Status = TKindleGenResult::Cancelled;
        result.Message = "The MOBI edition of \"" + book + "\" was not made: it was cancelled.";
    } else if (run.End == TProgramRun::NotStarted) {
        result.Status = TKindleGenResult::NotStarted;
        result.Message = "KindleGen \"" + converter + "\" could not be started.";
    } else if (run.End == TProgramRun::TimedOut) {
        result.Status = TKindleGenResult::TimedOut;
        result.Message = "KindleGen did not finish converting \"" + book + "\" within " +
                         std::to_string(limits.TimeLimitMs / 1000) + " seconds and was stopped.";
    } else if (result.ExitCode == 0) {
        result.Status = TKindleGenResult::Converted;
        result.Message = "KindleGen converted \"" + book + "\".";
    } else {
        result.Status = TKindleGenResult::Failed;
        result.Message = "KindleGen could not convert \"" + book + "\" (exit status " +
                         std::to_string(result.ExitCode) + ")" +
                         (result.Output.empty() ? std::string(".") : ":\n" + result.Output);
    }
    return result;
}

void RunKindleGen(const std::string& book, std::function<void(const TKindleGenResult&)> done,
                  TKindleGenLimits limits) {
    const std::string converter = FindKindleGen();
    const std::string commandLine = Options().LoadSave.kindlegen_cmdline;
    {
        // Counted before the thread exists. If the worker counted itself, WaitForKindleGen could
        // see 0 between the start of the thread and its first step.
        std::lock_guard<std::mutex> guard(workersLock);
        ++runningWorkers;
    }
    std::thread([converter, book, commandLine, done = std::move(done), limits] {
        {
            // Held through the done callback as well, so callbacks of different conversions do not
            // overlap. A callback must not call WaitForKindleGen: its own worker is still counted,
            // and the wait would not end.
            std::lock_guard<std::mutex> one(conversionLock);
            const TKindleGenResult result =
                ConvertWithKindleGen(converter, book, commandLine, limits);
            if (done) done(result);
        }
        std::lock_guard<std::mutex> guard(workersLock);
        --runningWorkers;
        workersDone.notify_all();
    }).detach();
}

void WaitForKindleGen() {
    std::unique_lock<std::mutex> guard(workersLock);
    workersDone.wait(guard, [] { return runningWorkers == 0; });
}

std::vector<TKindleGenResult> TakeKindleGenResults() {
    std::lock_guard<std::mutex> guard(resultsLock);
    std::vector<TKindleGenResult> out;
    // The swap leaves the shared list empty under the lock, which is why a result is handed out
    // once.
    out.swap(finished);
    return out;
}

void OfferMobiEdition(const std::string& book) {
    if (FindKindleGen().empty()) {
        if (toldMissing) return;
        toldMissing = true;
        // An empty converter makes ConvertWithKindleGen return its Missing result at once, so the
        // wording of that message stays in one place.
        ShowInfoMessage(ConvertWithKindleGen({}, book, {}).Message);
        return;
    }
    RunKindleGen(book, [](const TKindleGenResult& result) {
        std::lock_guard<std::mutex> guard(resultsLock);
        finished.push_back(result);
    });
}

} // namespace vel
