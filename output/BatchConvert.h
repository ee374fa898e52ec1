#pragma once
// Batch conversion: every document of chosen types in a folder (and, when asked, its
// sub-folders) converted into one target format, the results written into a target folder
// tree that mirrors the source tree.
//
// A batch never writes over one of its sources (a target folder inside the source tree is
// refused), asks once what to do with targets that exist, goes on after a file that fails and
// ends with a summary. It converts one file per step, so the window can run its event loop
// (and take Esc) between files. Symbolic links are never followed: not in the source tree,
// and not in the target tree, where a file whose way passes a link is skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// The target formats in the order of the dialog's list: the name and the document format
// code of the save; -1 for EPUB (written by the eBook export).
struct TBatchFormat {
    const char* Name;
    int32_t Code;
};
const std::vector<TBatchFormat>& BatchFormats();
// The position of a format name in BatchFormats (ignoring case); 0 for a name not there.
int32_t BatchFormatIndex(const std::string& name);

// The source types: check box order RTF, DOC, DOCX, ODT, COD, TXT.
inline constexpr const char* BatchSourceExtensions[6] = {"rtf", "doc", "docx", "odt", "cod", "txt"};

// Adds to `files` the regular files of `folder` whose extension is `extension` (without the
// dot; compared ignoring case, so "doc" does not take ".docx"), then, with `subfolders`, those
// of every sub-folder that is not hidden. Symbolic links, to files or folders, are skipped.
void CollectBatchFiles(const std::string& folder, const std::string& extension, bool subfolders,
                       std::vector<std::string>& files);

// Where a source file goes: the target folder + the path relative to the source folder, with
// the extension replaced by the format's name in lower case.
std::string BatchTargetPath(const std::string& sourceFolder, const std::string& targetFolder,
                            const std::string& file, const std::string& formatName);

// Why the folders cannot be used (empty when they can): a missing source folder, or a target
// folder that is the source folder or lies inside the source tree, where converted files would
// replace or join the documents being converted.
std::string CheckBatchFolders(const std::string& sourceFolder, const std::string& targetFolder);

// One batch, run a file at a time.
class TBatchConversion {
public:
    struct TFailure {
        std::string File, Reason;
    };

    std::string SourceFolder, TargetFolder;
    std::vector<std::string> Files; // full paths, in order
    int32_t FormatIndex = 0;        // in BatchFormats
    bool OverwriteExisting = true;  // false: targets that exist are skipped
    // The password of an encrypted batch, asked once before the first file; false on Cancel.
    std::function<bool(std::string& password)> AskPassword;

    // Each EPUB written is handed to KindleGen for its MOBI edition when the converter is
    // installed. The conversions run on the converter's worker, one at a time, while the
    // batch goes on; their failures join the summary.
    bool MakeMobiEditions = true;

    // Where each file goes, in the order of Files: BatchTargetPath, except that a file whose
    // target an earlier file takes ("notes.rtf" and "notes.docx" as "notes.epub") keeps its
    // whole name ("notes.docx.epub"); empty where that is taken too (the file fails).
    std::vector<std::string> Targets() const;
    // Targets that exist already (to ask about them once, before the run); a target reached
    // through a symbolic link is not one of them: it is skipped.
    std::vector<std::string> ExistingTargets() const;
    // Converts the next file; false when none is left (or the batch was stopped). A long
    // step reports its progress (ReportStepProgress): a hook that says stop ends it at
    // once, and that file counts among those not converted.
    bool Step();
    bool Done() const { return next_ >= Files.size() || stopped_; }
    // Ends the batch before its next file (Esc, or a cancelled password).
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }
    size_t Position() const { return next_; }
    // MOBI conversions started and not yet ended.
    bool MobiPending() const;
    // Waits for the MOBI conversions still running and takes their results.
    void FinishMobiEditions();
    // Ends the MOBI conversions: the running one is killed, the waiting ones do not start;
    // each is listed as not made.
    void CancelMobiEditions();

    std::vector<std::string> Converted, Skipped;
    std::vector<TFailure> Failed;
    // Converted files the loader or writer had something to say about (a document read only
    // in part): what it said, which would otherwise have stopped the batch in a message box.
    std::vector<TFailure> Notes;
    // MOBI editions: made, and those that failed with KindleGen's status and messages.
    int32_t MobiMade = 0;
    std::vector<TFailure> MobiFailed;
    bool KindleGenMissing = false; // EPUBs were written but no converter is installed
    bool PasswordCancelled = false;
    // The summary the user sees at the end.
    std::string Summary() const;

private:
    bool ConvertOne(const std::string& file, const std::string& target, std::string& reason);
    bool ConvertLoaded(TDoc& doc, const std::string& file, const std::string& target,
                       std::string& reason);
    void StartMobiEdition(const std::string& book);
    void TakeMobiResults();
    struct TMobiRuns;
    std::shared_ptr<TMobiRuns> mobi_;
    std::vector<std::string> targets_; // Targets(), made at the first step
    size_t next_ = 0;
    bool stopped_ = false;
    bool interrupted_ = false; // stopped in the middle of a file
    bool passwordAsked_ = false;
    std::string password_; // enciphered
};

// The status message while a file is converted: "Converting document 2 of 5 (a.rtf) ...".
std::string BatchProgressMessage(size_t position, size_t count, const std::string& file);

} // namespace vel
