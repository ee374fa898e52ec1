#pragma once
// File primitives every writer of the program goes through.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vel {

// A file written beside its target and put in its place only when whole: bytes go to a
// temporary file in the target's folder, and Commit flushes it to disk and renames it over
// the target, keeping the mode of the file it replaces. A symbolic link is followed, so the
// link stays and its target gets the new contents. A target that may not be written (EACCES)
// and a loop of links (ELOOP) are refused before anything is made. Until Commit the target
// is untouched; a file that is never committed is removed again. Failures throw
// std::system_error with the target's name in the message.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& fileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Appends the bytes. After a failure nothing counts as written, so the same bytes may be
    // given again (a retry writes them at the same place).
    void Write(const void* data, size_t size);
    // Flushes, renames and flushes the folder. Given `whileFlushing`, the flush to disk runs
    // beside the caller, who is called at its start and about every 10 ms while it lasts (to
    // report progress); should it throw, the flush is waited for and the target stays as it
    // was.
    void Commit(const std::function<void()>& whileFlushing = {});
    // Removes the temporary file; the target stays as it was.
    void Abort();

    // The file that is replaced: the name given, or the final target of a symbolic link.
    const std::string& TargetName() const { return target_; }
    int64_t BytesWritten() const { return written_; }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int64_t written_ = 0;
    int64_t writingBack_ = 0; // the bytes before this are on their way to the disk
    int64_t onDisk_ = 0;      // and these are there
};

// Creates a new, empty file in the folder of `target` to be renamed over it later: named
// target + ".~tmp" and six random characters, or, where that name would be longer than a
// file name may be, ".~tmp" and six random characters alone, with the mode the target has
// (a new target's: 0666 less the umask). Returns its descriptor (closed on exec) and sets
// `name`; throws std::system_error naming the target when it cannot.
int CreateTempFileBeside(const std::string& target, std::string& name);

// The folder of a path with its final slash ("" for a bare name).
std::string FolderOf(std::string_view path);
// The path with a final slash (an empty path stays empty).
std::string WithSlash(std::string path);

// The file a name stands for: the name itself, or the final target of a chain of symbolic
// links (relative targets taken from the link's folder). The target need not exist.
std::string ResolveSymbolicLinks(const std::string& fileName);

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so that the old file stays whole until the new one is
// (TAtomicFile: a symbolic link's target is written).
// Throws std::system_error (with the file name in the message) when anything fails; the
// temporary file is removed then and the old file is untouched.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);

// Reads a whole file; throws std::system_error when it cannot be opened or read, or when it
// holds more than maxSize bytes (EFBIG, "File too large": nothing more is read then).
std::string ReadWholeFile(const std::string& fileName, size_t maxSize = SIZE_MAX);
// The same for files that may be missing or unreadable (system files): empty then.
std::string ReadFileOrEmpty(const std::string& fileName);
// The same for a file the user's folders hold: only a regular file (or a link to one) is
// read, so a pipe, a device or a socket under a file's name never blocks or streams without
// end (EINVAL, "Not a regular file"); a size over maxSize is refused before reading (EFBIG).
std::string ReadRegularFile(const std::string& fileName, size_t maxSize = SIZE_MAX);

// Keeps a damaged file before it is replaced: copies it to the first free name of
// fileName + ".damaged", ".damaged2", ... (renames it there when it cannot be read). Returns
// the copy's name, or an empty string when there was no file or nothing could be kept.
std::string KeepDamagedCopy(const std::string& fileName);

} // namespace vel
