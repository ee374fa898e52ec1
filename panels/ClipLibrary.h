#pragma once
// The clip library: a folder tree on disk whose every file is a clip (a document or a
// picture) and whose every sub-folder is a clip folder. TClipLibrary keeps an image of that
// tree in memory. A rescan builds a new image (on a worker thread when the caller wants the
// user interface to stay responsive) and says what changed, so that the Clip Library page
// keeps its folder tree and the thumbnail cache drops stale pictures.
//
// A clip's change is told by its full modification time and its size. Names compare exactly:
// "a.png" and "A.png" are two clips; only the completion's prefixes ignore letter case.
// Hidden entries (names starting with ".") are not part of the library. Folder links are
// followed, but a folder reached a second time (a link loop) is skipped.

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// One clip file of a folder.
struct TClipFile {
    std::string Name;       // the file name without its folder
    int64_t ModifiedNs = 0; // the full modification time, nanoseconds since the epoch
    int64_t Size = 0;
    bool operator==(const TClipFile&) const = default;
};

class TClipLibFolder {
public:
    explicit TClipLibFolder(TClipLibFolder* parent = nullptr) : Parent(parent) {}
    TClipLibFolder(const TClipLibFolder&) = delete;
    TClipLibFolder& operator=(const TClipLibFolder&) = delete;

    // Fills the folder from the disk, recursively. The root (no parent) first makes the
    // library folder and its "Images" sub-folder when they are missing, and lists its
    // sub-folders in name order with "Images" and then "Symbols" last. A folder that cannot be
    // read stays empty.
    void Scan(const std::string& path);

    std::string Name; // the folder's own name
    std::string Path; // the full path with a trailing "/"
    TClipLibFolder* Parent = nullptr;
    std::vector<std::unique_ptr<TClipLibFolder>> SubFolders;
    std::vector<TClipFile> Clips; // in name order
    // The node of the Clip Library page's tree that shows this folder (the page's own).
    void* TreeNode = nullptr;

    std::string ClipPath(const TClipFile& clip) const { return Path + clip.Name; }
    // The clip of that file name, or nullptr.
    const TClipFile* FindClip(std::string_view name) const;

private:
    void ScanFolder(const std::string& path, std::vector<std::pair<uint64_t, uint64_t>>& seen);
};

// What a rescan found.
enum TClipRescanResult : uint8_t {
    crUnchanged = 0,
    crClipsChanged = 1,   // only the clips of existing folders (names, times or sizes)
    crFoldersChanged = 2, // the folder structure, or there was no tree before
};

// The order of names in the library: without letter case first, then exactly.
bool ClipNameLess(std::string_view a, std::string_view b);

// The rescan result for one subtree.
uint8_t CompareClipFolders(const TClipLibFolder& fresh, const TClipLibFolder& old);
// Hands the fresh tree's clip lists over to the old tree of the same shape.
void MoveClipListsToOldTree(TClipLibFolder& fresh, TClipLibFolder& old);
// The folder of the subtree whose path is exactly this one (a trailing "/" optional), or
// nullptr.
TClipLibFolder* FindClipFolderByPath(TClipLibFolder* folder, std::string_view path);
// The folder lies below the root's sub-folder of that name (it is that folder or one of its
// descendants); the root itself is in no top folder.
bool IsInTopClipFolder(const TClipLibFolder* folder, std::string_view name);
bool IsImagesFolder(const TClipLibFolder* folder);
bool IsSymbolsFolder(const TClipLibFolder* folder);

// What the completion lists.
enum TClipCollectMode : uint8_t {
    cmFolders = 0,            // folders whose name starts with the prefix (also 2)
    cmAllClips = 1,           // clips of every folder whose name without extension starts so
    cmFoldersToo = 2,         // as 0
    cmCurrentFolderClips = 3, // the same, of the current folder only
};
struct TCollectedClip {
    std::string Path; // a folder's path ends with "/"
    TClipLibFolder* Folder = nullptr;
};
// Collects, for the folder and then its sub-folders in order, what the mode asks for. The
// prefix is UTF-8 and compares without letter case. currentFolder: the path of the current
// clip folder (mode 3).
void CollectClips(TClipLibFolder* folder, std::string_view prefix, uint8_t mode,
                  std::string_view currentFolder, std::vector<TCollectedClip>& out);
// The text starts with the prefix, letter case aside (both UTF-8).
bool StartsWithClipPrefix(std::string_view text, std::string_view prefix);
// The name's characters folded as ClipNameLess compares them: two keys order as their names
// do, names equal letter case aside giving equal keys.
std::u32string FoldedClipName(std::string_view name);

class TClipLibrary {
public:
    // The library folder (a trailing "/" optional).
    explicit TClipLibrary(std::string rootPath);
    // Waits for a scan still running.
    ~TClipLibrary();
    TClipLibrary(const TClipLibrary&) = delete;
    TClipLibrary& operator=(const TClipLibrary&) = delete;

    const std::string& RootPath() const { return rootPath_; }
    // nullptr until the first scan has been applied.
    TClipLibFolder* Root() const { return root_.get(); }
    bool HasTree() const { return root_ != nullptr; }

    // Scans on the calling thread and applies the new tree.
    uint8_t Rescan();
    // Starts a scan on a worker thread (nothing when one runs); ApplyFinishedScan takes its
    // tree on the calling thread once it is done.
    void StartRescan();
    bool ScanRunning() const { return pending_.valid(); }
    // The result of the finished scan, applied; -1 while none has finished.
    int32_t ApplyFinishedScan();
    // Waits for the running scan and applies it; -1 when none runs.
    int32_t FinishRescan();
    // Keeps the old tree and its folder objects unless the structure changed.
    uint8_t Apply(std::unique_ptr<TClipLibFolder> fresh);

    // Counts the rescans that changed something (thumbnail holders compare it).
    uint32_t ChangeCount() const { return changes_; }

private:
    static std::unique_ptr<TClipLibFolder> ScanTree(std::string path);

    std::string rootPath_;
    std::unique_ptr<TClipLibFolder> root_;
    std::future<std::unique_ptr<TClipLibFolder>> pending_;
    uint32_t changes_ = 0;
};

// The library of the running program: made on first use over the options' library folder.
TClipLibrary& GetClipLibrary();
// nullptr when none has been made.
TClipLibrary* ClipLibraryIfMade();
// Replaces the program's library (tests; nullptr: the next GetClipLibrary makes a new one).
void SetClipLibrary(std::unique_ptr<TClipLibrary> library);

} // namespace vel
