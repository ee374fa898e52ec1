/*
 * Converts a list of documents one at a time to one chosen format and keeps a record for a closing
 * summary. CollectBatchFiles can supply the list and CheckBatchFolders judges the two folders;
 * after that each Step takes the next file, works out its target, refuses unsuitable ones and
 * hands the rest to ConvertOne, which loads and saves through ConvertLoaded. While a file is
 * converted, TBatchMessages answers the message boxes and keeps their texts. A written EPUB may
 * also start a MOBI conversion whose result arrives on another thread, so FinishMobiEditions has
 * to run before Summary if the MOBI results are to be complete.
 */
#include "output/BatchConvert.h"

#include "core/Encrypt.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "output/Epub.h"
#include "output/EpubKindleGen.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <strings.h>
#include <system_error>

namespace vel {

namespace fs = std::filesystem;

namespace {

// The last extension without its dot: "a.b.doc" gives "doc". A name such as ".profile" has no
// extension for std::filesystem and gives an empty text.
std::string BatchExtensionOf(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    return extension;
}

// The folder as an absolute, normal path without a trailing separator.
fs::path BatchNormalFolder(const std::string& folder) {
    std::error_code error;
    // Resolves links and ".." in the part of the path that exists and accepts a remainder that
    // does not, so a target folder still to be made can be compared too. If that fails, the path
    // is only tidied as text.
    fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error) path = fs::path(folder).lexically_normal();
    std::string text = path.string();
    // A trailing separator would add an empty last part to the path and upset the part-by-part
    // comparison in BatchIsSameOrInside. The root "/" is kept.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

// Compares whole path parts, not characters, so "/docs2" is not inside "/docs" while "/docs/out"
// and "/docs" itself are. Both paths must already be normal, as BatchNormalFolder makes them.
bool BatchIsSameOrInside(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

std::string BatchNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Today's date in local time as year-month-day. tm_year counts from 1900 and tm_mon from 0, hence
// the additions.
std::string BatchToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// The text without the sentence it ends with when that sentence is a question ("... is not a
// valid file. Attempt to detect ...?" keeps its first sentence); a text that is one question
// stays as it is.
std::string WithoutClosingQuestion(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty() || text.back() != '?') return text;
    // The full stop stays and the blank after it goes: in "Bad file. Retry?" the match is at 8,
    // and the first 9 characters, "Bad file.", are returned.
    const size_t end = text.rfind(". ");
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

// A symbolic link on the way from the target folder to the target (the target itself
// included), or empty when there is none: nothing is written through one, since it may lead
// anywhere outside the folder the user chose.
std::string BatchLinkOnTheWay(std::string targetFolder, const std::string& target) {
    while (targetFolder.size() > 1 && targetFolder.back() == '/')
        targetFolder.pop_back();
    const fs::path relative = fs::path(target).lexically_relative(fs::path(targetFolder));
    fs::path at = fs::path(targetFolder);
    std::error_code error;
    // The walk starts below the target folder, so a target folder that is itself a link is
    // accepted.
    for (const fs::path& part : relative) {
        at /= part;
        const fs::file_status status = fs::symlink_status(at, error);
        // Nothing can exist below a part that does not exist, so the walk ends here with no link
        // found.
        if (error || !fs::exists(status)) return {};
        if (fs::is_symlink(status)) return at.string();
    }
    return {};
}

// Stands in for the message box while a file is converted: what the loader and the writers
// say is kept for the summary, and every question gets the answer of its Esc key (Cancel,
// else No, else OK), so that nothing waits for the user and no Retry repeats for ever.
class TBatchMessages : public TMessageBoxService {
public:
    // The object is the message box service for exactly as long as it lives; its destructor puts
    // the previous one back, also when an exception leaves the scope.
    TBatchMessages() : previous_(&MessageBoxService()) { SetMessageBoxService(this); }
    ~TBatchMessages() override {
        SetMessageBoxService(previous_ == &DefaultMessageBox() ? nullptr : previous_);
    }
    // A copy would restore the previous service a second time, possibly while the first object is
    // still meant to answer.
    TBatchMessages(const TBatchMessages&) = delete;
    TBatchMessages& operator=(const TBatchMessages&) = delete;

    // Never shows anything: the request's text is cleaned up and stored, and the result of its
    // cancel button is returned at once.
    uint16_t Run(const TMessageDlgInfo& request) override {
        std::string text;
        for (size_t i = 0; i < request.Text.size(); ++i) { // "&" is doubled in a box's text
            text += request.Text[i];
            if (request.Text[i] == '&' && i + 1 < request.Text.size() && request.Text[i + 1] == '&')
                ++i;
        }
        // Each entry of the summary is one line, so line breaks inside a message become blanks.
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        // The summary reports what happened: a question's closing question is not asked there.
        if (request.Buttons != ButtonBit(mbOK)) text = WithoutClosingQuestion(text);
        // A message repeated during one file is kept once, at the place where it first came.
        if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
        return ButtonResult(MessageCancelButton(request.Buttons));
    }
    bool Empty() const { return texts_.empty(); }
    std::string Joined() const {
        std::string out;
        for (const std::string& t : texts_)
            out += (out.empty() ? "" : " ") + t;
        return out;
    }

private:
    TMessageBoxService* previous_;
    std::vector<std::string> texts_;
};

} // namespace

// The MOBI conversions of a batch: their results come back on the converter's worker.
struct TBatchConversion::TMobiRuns {
    // Guards Running and Ended, which the worker's callback and the batch both touch. Cancel is
    // atomic and needs no lock.
    std::mutex Lock;
    // Conversions handed to RunKindleGen whose callback has not yet come, including those still
    // waiting their turn.
    int32_t Running = 0;
    // Set by Esc: the running conversion is killed, the waiting ones never start.
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    // The book's path and its result, held here until TakeMobiResults moves them to the batch's
    // own counts.
    std::vector<std::pair<std::string, TKindleGenResult>> Ended;
};

// FormatIndex is a position in this table. The number is the format code given to the document's
// Save; the negative one marks the format that goes through ExportEbook instead.
const std::vector<TBatchFormat>& BatchFormats() {
    static const std::vector<TBatchFormat> formats = {{"RTF", 0}, {"DOC", 1}, {"DOCX", 2},
                                                      {"COD", 4}, {"TXT", 6}, {"EPUB", -1}};
    return formats;
}

// Case is ignored, so "docx" gives 2. An unknown name gives 0, the first format, so the result is
// always a valid index.
int32_t BatchFormatIndex(const std::string& name) {
    const auto& formats = BatchFormats();
    for (size_t i = 0; i < formats.size(); ++i)
        if (strcasecmp(formats[i].Name, name.c_str()) == 0) return static_cast<int32_t>(i);
    return 0;
}

// Appends to the list without clearing it, files of sub-folders before those of the folder itself.
// A folder that cannot be opened adds nothing.
void CollectBatchFiles(const std::string& folder, const std::string& extension, bool subfolders,
                       std::vector<std::string>& files) {
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    if (error) return;
    std::vector<fs::path> folders, found;
    for (; it != end; it.increment(error)) {
        if (error) break;
        const fs::file_status status = it->symlink_status(error);
        // Links are passed over, so a link back to a parent folder cannot make the recursion
        // endless. An entry whose status cannot be read is also skipped; the next increment sets
        // the error anew and the scan goes on.
        if (error || fs::is_symlink(status)) continue;
        const fs::path& path = it->path();
        if (fs::is_directory(status)) {
            const std::string name = path.filename().string();
            // Sub-folders whose name starts with a dot are left out.
            if (subfolders && !name.empty() && name[0] != '.') folders.push_back(path);
        } else if (fs::is_regular_file(status) &&
                   strcasecmp(BatchExtensionOf(path).c_str(), extension.c_str()) == 0) {
            found.push_back(path);
        }
    }
    // The list is empty unless sub-folders were asked for, which is why the recursive call can
    // pass true.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& sub : folders)
        CollectBatchFiles(sub.string(), extension, true, files);
    for (const fs::path& path : found)
        files.push_back(path.string());
}

// Rebuilds the file's place below the source folder under the target folder: with "/in" and
// "/out", "/in/a/b.doc" becomes "/out/a/b.docx" for DOCX. Only the last extension is replaced, so
// "x.y.doc" becomes "x.y.docx".
std::string BatchTargetPath(const std::string& sourceFolder, const std::string& targetFolder,
                            const std::string& file, const std::string& formatName) {
    fs::path relative = fs::path(file).lexically_relative(fs::path(sourceFolder));
    // A file that does not lie below the source folder keeps only its name; a leading ".." would
    // otherwise lead out of the target folder.
    if (relative.empty() || *relative.begin() == "..") relative = fs::path(file).filename();
    std::string extension = formatName;
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    relative.replace_extension("." + extension);
    return (fs::path(targetFolder) / relative).string();
}

// Returns an empty text when the batch may start, otherwise the message to show. The target folder
// need not exist yet, since ConvertLoaded makes the folders it needs.
std::string CheckBatchFolders(const std::string& sourceFolder, const std::string& targetFolder) {
    std::error_code error;
    if (sourceFolder.empty() || !fs::is_directory(sourceFolder, error))
        return "The source folder \"" + sourceFolder + "\" does not exist.";
    if (targetFolder.empty()) return "Please choose a folder to put the converted files in.";
    // Only this direction is refused. A source folder inside the target folder is accepted, and
    // Step then checks each target against the source documents.
    if (BatchIsSameOrInside(BatchNormalFolder(targetFolder), BatchNormalFolder(sourceFolder)))
        return "The converted files cannot be put into the source folder or one of its "
               "subfolders: they could replace the documents being converted. Please choose "
               "another folder.";
    return {};
}

std::string BatchProgressMessage(size_t position, size_t count, const std::string& file) {
    return "Converting document " + std::to_string(position) + " of " + std::to_string(count) +
           " (" + BatchNameOf(file) + ") ...";
}

// Gives one target per entry of Files at the same index, which Step relies on. The names depend on
// the order of the list: the first file to claim a name gets it.
std::vector<std::string> TBatchConversion::Targets() const {
    const std::string format = BatchFormats()[FormatIndex].Name;
    std::string extension = format;
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> targets;
    std::set<std::string> taken;
    for (const std::string& file : Files) {
        std::string target = BatchTargetPath(SourceFolder, TargetFolder, file, format);
        // "notes.rtf" and "notes.docx" of one folder: the second keeps its whole name
        if (taken.count(target))
            target = (fs::path(target).parent_path() /
                      (fs::path(file).filename().string() + "." + extension))
                         .string();
        // Both names are gone, and an empty target makes Step report the file as failed. If
        // "notes.rtf" were listed three times for EPUB, the targets would be "notes.epub",
        // "notes.rtf.epub" and an empty text.
        if (taken.count(target)) target.clear();
        taken.insert(target);
        targets.push_back(target);
    }
    return targets;
}

std::vector<std::string> TBatchConversion::ExistingTargets() const {
    std::vector<std::string> existing;
    std::error_code error;
    // Targets reached through a link are left out because Step skips them whatever
    // OverwriteExisting says.
    for (const std::string& target : Targets())
        if (!target.empty() && fs::exists(fs::symlink_status(target, error)) &&
            BatchLinkOnTheWay(TargetFolder, target).empty())
            existing.push_back(target);
    return existing;
}

// Handles one file and returns whether more remain, so the caller can do other work between files.
// The position moves on before any check, so a skipped or failed file is not tried again.
bool TBatchConversion::Step() {
    if (Done()) return false;
    const std::string file = Files[next_++];
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    // The status is that of the path itself, so a document replaced by a link since the list was
    // made is skipped as well.
    if (error || !fs::is_regular_file(status)) {
        Skipped.push_back(file + ": it no longer exists");
        return !Done();
    }
    // Worked out once for the whole list, because a file's target depends on the names taken
    // before it. The position has already moved on, hence the index next_ - 1.
    if (targets_.size() != Files.size()) targets_ = Targets();
    const std::string target = targets_[next_ - 1];
    if (target.empty()) {
        Failed.push_back(
            {file, "its converted file would have the name of another converted file"});
        return !Done();
    }
    // The search finds a target that is any listed document by path; the second test finds the
    // current document under another path, such as a hard link. This comes before the overwrite
    // test, so OverwriteExisting never permits replacing a listed source. A target that does not
    // exist yet is equivalent to nothing and passes.
    if (std::find(Files.begin(), Files.end(), target) != Files.end() ||
        fs::equivalent(file, target, error)) {
        Failed.push_back({file, "the converted file would replace a source document"});
        return !Done();
    }
    if (const std::string link = BatchLinkOnTheWay(TargetFolder, target); !link.empty()) {
        Skipped.push_back(
            file + ": " + link +
            " is a symbolic link in the target folder; nothing is written through it");
        return !Done();
    }
    // Tested just before the conversion, so a file that appeared after the batch began is noticed
    // too.
    if (!OverwriteExisting && fs::exists(fs::symlink_status(target, error))) {
        Skipped.push_back(file + ": " + BatchNameOf(target) + " exists");
        return !Done();
    }
    std::string reason;
    const bool ok = ConvertOne(file, target, reason);
    // ConvertOne has already put the position back and stopped the batch, so the file goes into
    // none of the lists.
    if (interrupted_) return false;
    if (ok) {
        // what the summary counts is there
        if (fs::is_regular_file(fs::symlink_status(target, error)))
            Converted.push_back(file);
        else
            Failed.push_back({file, "the converted file " + target + " is not there"});
    } else if (PasswordCancelled)
        Stop();
    else
        Failed.push_back({file, reason});
    return !Done();
}

bool TBatchConversion::ConvertOne(const std::string& file, const std::string& target,
                                  std::string& reason) {
    const TBatchFormat format = BatchFormats()[FormatIndex];
    // The password is asked for once, at the first file that needs it, and used for the rest of
    // the batch. This must happen before TBatchMessages is created, because from then on message
    // boxes are answered without the user.
    if (format.Code == 4 && !passwordAsked_) {
        passwordAsked_ = true;
        std::string typed;
        if (!AskPassword || !AskPassword(typed)) {
            PasswordCancelled = true;
            reason = "no password was given";
            return false;
        }
        // Only the encrypted form is kept between files; the typed text is overwritten with zeros.
        password_ = GetEncryptionManager().EncryptMemoryText(typed);
        std::fill(typed.begin(), typed.end(), '\0');
    }

    // Declared before the document, so it is still in place while the document is discarded.
    TBatchMessages messages;
    bool converted = false;
    auto doc = std::make_unique<TDoc>(true);
    try {
        converted = ConvertLoaded(*doc, file, target, reason);
    } catch (const TStepStopped&) {
        // Esc in the middle of the file: it counts among those not converted
        --next_;
        // With the position put back, Summary counts this file among those not converted: Esc in
        // the third of ten files takes next_ from 3 to 2, and 8 are reported.
        Stop();
        interrupted_ = true;
    }
    // A huge document takes long to free: the window answers meanwhile.
    DiscardInSlices(std::move(doc));
    if (interrupted_) return false;
    // After a success the collected messages become a note on the file; after a failure they
    // replace the general reason that ConvertLoaded gave.
    if (!messages.Empty()) {
        if (converted)
            Notes.push_back({file, messages.Joined()});
        else
            reason = messages.Joined();
    }
    return converted;
}

// Loads the document, makes the target's folder and writes in the chosen format; on false the
// reason is set. A TStepStopped thrown on the way is left for ConvertOne to catch.
bool TBatchConversion::ConvertLoaded(TDoc& doc, const std::string& file, const std::string& target,
                                     std::string& reason) {
    const TBatchFormat format = BatchFormats()[FormatIndex];
    // Loading asks nothing: a question gets the answer of its Esc key, a message goes to the
    // summary.
    doc.PushFlagOn(flNoQuestions);
    TDocOpeningOptions opening;
    opening.Source = 0;
    opening.Format = dfDetect;
    opening.FileName = file;
    if (!doc.Load(opening)) {
        reason = "it could not be read (damaged, or not a document of a known format)";
        return false;
    }
    doc.CloseFileHandle();
    doc.RenumberLists();

    std::error_code error;
    // Done only after the document was read, so an unreadable file leaves no empty folder behind.
    // The error is tested rather than the result, which is also false when the folder already
    // exists.
    fs::create_directories(fs::path(target).parent_path(), error);
    if (error) {
        reason = "the folder " + fs::path(target).parent_path().string() + " cannot be made";
        return false;
    }

    if (format.Code < 0) {
        TSaveDocAsEbook_Options meta;
        // Empty properties are filled in: the title from the target's file name without extension,
        // the author from the user name in the options.
        meta.Title = doc.Props.Title.empty() ? Utf8ToWide(fs::path(target).stem().string())
                                             : doc.Props.Title;
        meta.Author =
            doc.Props.Author.empty() ? Utf8ToWide(Options().General.UsrName) : doc.Props.Author;
        meta.Subject = doc.Props.Subject;
        meta.Description = doc.Props.Comments;
        meta.Date = Utf8ToWide(BatchToday());
        doc.PaginateAll();
        const TEbookResult result = ExportEbook(doc, target, meta);
        if (!result.Written) {
            reason = result.Message.empty() ? "the book was not written" : result.Message;
            return false;
        }
        // Started only once the EPUB is written, since that file is the converter's input. The
        // document counts as converted however the MOBI edition turns out.
        StartMobiEdition(target);
        return true;
    }

    doc.FileName = target;
    doc.FormatCode = format.Code;
    // The still encrypted password goes to the document for this format only.
    if (format.Code == 4) doc.File.Password = password_;
    TDocSavingOptions saving;
    saving.Range = doc.GetMainTextRange();
    saving.Format = format.Code;
    saving.OwnFileName = target;
    if (doc.Save(saving) != 0) {
        reason = "it could not be written to " + target;
        return false;
    }
    doc.CloseFileHandle();
    return true;
}

// Starts a conversion and does not wait for it. A missing converter only sets a flag that Summary
// reports once; the EPUB stays a success.
void TBatchConversion::StartMobiEdition(const std::string& book) {
    if (!MakeMobiEditions) return;
    if (FindKindleGen().empty()) {
        KindleGenMissing = true;
        return;
    }
    if (!mobi_) mobi_ = std::make_shared<TMobiRuns>();
    {
        std::lock_guard<std::mutex> guard(mobi_->Lock);
        // Counted before the conversion is started: a callback that came at once would otherwise
        // lower the count first, and MobiPending could miss a running conversion.
        ++mobi_->Running;
    }
    TKindleGenLimits limits;
    limits.Cancel = mobi_->Cancel;
    // The callback holds its own share of the TMobiRuns and nothing of the batch object, so a
    // result that arrives after the batch is destroyed still has a valid place to go.
    RunKindleGen(
        book,
        [runs = mobi_, book](const TKindleGenResult& result) {
            std::lock_guard<std::mutex> guard(runs->Lock);
            // Stored under the same lock that lowers the count, so once MobiPending returns false
            // every result is in Ended or already taken.
            runs->Ended.emplace_back(book, result);
            --runs->Running;
        },
        limits);
}

// Sets the flag shared by the batch's MOBI conversions and returns without waiting for them to
// end.
void TBatchConversion::CancelMobiEditions() {
    if (mobi_) *mobi_->Cancel = true;
}

// Moves the finished results into MobiMade and MobiFailed and empties the queue, so each is
// counted once however often this is called. The worker never touches those two members, which
// lets Summary read them without the lock.
void TBatchConversion::TakeMobiResults() {
    if (!mobi_) return;
    std::lock_guard<std::mutex> guard(mobi_->Lock);
    for (const auto& [book, result] : mobi_->Ended) {
        if (result.Status == TKindleGenResult::Converted)
            ++MobiMade;
        else
            MobiFailed.push_back({book, result.Message});
    }
    mobi_->Ended.clear();
}

// False says only that no conversion is outstanding; finished results may still wait for
// TakeMobiResults.
bool TBatchConversion::MobiPending() const {
    if (!mobi_) return false;
    std::lock_guard<std::mutex> guard(mobi_->Lock);
    return mobi_->Running > 0;
}

void TBatchConversion::FinishMobiEditions() {
    // MobiPending has released the lock by the time the wait begins. Waiting with it held would
    // block the callbacks that are being waited for.
    if (MobiPending()) WaitForKindleGen();
    TakeMobiResults();
}

std::string TBatchConversion::Summary() const {
    std::string text = "Converted: " + std::to_string(Converted.size()) +
                       ". Skipped: " + std::to_string(Skipped.size()) +
                       ". Failed: " + std::to_string(Failed.size()) + ".";
    // A stop after the last file leaves nothing unconverted, so the sentence is then omitted.
    if (stopped_ && next_ < Files.size())
        text += "\nThe batch was stopped; " + std::to_string(Files.size() - next_) +
                " documents were not converted.";
    // The entries already hold the file and the reason, unlike the failures and notes, which keep
    // them apart.
    for (const std::string& skipped : Skipped)
        text += "\nSkipped " + skipped;
    for (const TFailure& failure : Failed)
        text += "\nFailed " + failure.File + ": " + failure.Reason;
    for (const TFailure& note : Notes)
        text += "\nNote on " + note.File + ": " + note.Reason;
    if (MobiMade > 0) text += "\nMOBI editions made: " + std::to_string(MobiMade) + ".";
    for (const TFailure& failure : MobiFailed)
        text += "\nNo MOBI edition of " + failure.File + ": " + failure.Reason;
    if (KindleGenMissing)
        text += "\nNo MOBI editions were made: the KindleGen converter (\"kindlegen\") was not "
                "found in the program's folder, the user data folder or on PATH.";
    return text;
}

} // namespace vel
