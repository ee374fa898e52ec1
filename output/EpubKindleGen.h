#pragma once
// The MOBI edition of a written book through KindleGen, an outside converter the program
// does not contain and never downloads. The converter is looked for as "kindlegen" in the
// program's folder, the user data folder and on PATH. Its command-line template (the option
// kindlegen_cmdline, "%1" when empty) is split into arguments first and "%1" is replaced in
// each afterwards, so a path with spaces, quotes or "%1" in it arrives as one argument. It
// runs without a shell on a worker thread, one conversion at a time, with a time limit, and
// can be cancelled (the converter is killed then); its exit status and its messages come back
// to the caller.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TKindleGenResult {
    enum TStatus : uint8_t {
        Missing,
        NotStarted,
        Converted,
        Failed,
        TimedOut,  // killed when its time was up
        Cancelled, // killed, or never started, because the user stopped it
    } Status = Missing;
    int32_t ExitCode = 0;
    std::string Converter; // the program run
    std::string Output;    // what it wrote, standard output and errors together
    // For the user: what happened, naming the book and the converter.
    std::string Message;
};

// The template's arguments: split at blanks outside double quotes (the quotes go), then
// every "%1" of each argument replaced by the book's path. No "%1": the arguments as they are.
std::vector<std::string> KindleGenArguments(std::string_view commandLine, const std::string& book);
// The converter's path, or empty when there is none. extraFolders are searched first.
std::string FindKindleGen(const std::vector<std::string>& extraFolders = {});

// How long a conversion may take, and the switch that cancels it (or the conversions that
// share it, before they start).
inline constexpr int64_t KindleGenTimeLimitMs = 10 * 60 * 1000;
struct TKindleGenLimits {
    int64_t TimeLimitMs = KindleGenTimeLimitMs;
    std::shared_ptr<const std::atomic<bool>> Cancel;
};

// Runs the converter on the book and waits for it (called on the worker). A converter past
// its time or cancelled is killed and reaped before this returns; it inherits no descriptor
// of the program's but its output pipe.
TKindleGenResult ConvertWithKindleGen(const std::string& converter, const std::string& book,
                                      std::string_view commandLine,
                                      const TKindleGenLimits& limits = {});

// Starts the conversion of the book on the worker. done is called on the worker thread with
// the result; the caller hands it over to its own thread. While a conversion runs the next
// one waits for it.
void RunKindleGen(const std::string& book, std::function<void(const TKindleGenResult&)> done,
                  TKindleGenLimits limits = {});
// Waits until every conversion started has ended (the program's end, tests).
void WaitForKindleGen();
// The results of finished conversions started by OfferMobiEdition, for the user interface
// thread to show (a timer polls it); each result is handed out once.
std::vector<TKindleGenResult> TakeKindleGenResults();
// After a book was written: starts its conversion when the converter is installed, or says
// once per run that it is missing.
void OfferMobiEdition(const std::string& book);

} // namespace vel
