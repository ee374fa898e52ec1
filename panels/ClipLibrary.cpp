// The clip library's image of its folder tree: scanning, comparing, looking up, completion.

#include "panels/ClipLibrary.h"

#include "engine/writers/Save.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

namespace vel {

namespace {

// One UTF-8 sequence read at `at`, which moves past it; a byte that starts no sequence is
// taken as it is.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(at);
    // The high bits of the first byte give the length: 110 starts two bytes, 1110 three, 11110
    // four. Anything else, a stray continuation byte included, counts as one, so the position
    // moves on at every call and the callers' loops end.
    size_t length = first < 0x80         ? 1
                    : (first >> 5) == 6  ? 2
                    : (first >> 4) == 14 ? 3
                    : (first >> 3) == 30 ? 4
                                         : 1;
    // A sequence cut off by the end of the text is read as a single byte, which keeps the loop
    // below inside the view.
    if (at + length > text.size()) length = 1;
    // The shift leaves just the payload bits of the first byte. For C3 89 the length is 2, the
    // mask 0x1F and c becomes 3; the loop then makes (3 << 6) | 9 = 0xC9.
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    return c;
}

// The lower-case letter of the alphabets clip names are written in; other characters as
// they are.
char32_t FoldClipChar(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    // In these Latin, Greek and Cyrillic blocks the small letter lies 32 above the capital. 0xD7
    // is the multiplication sign and 0x3A2 is unassigned, so both stay as they are.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    // Here capitals and small letters alternate. The capital is even in these ranges (0x100
    // becomes 0x101) and odd in those of the next test (0x139 becomes 0x13A).
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 0) return c + 1;
    return c;
}

// Orders by folded code point, not by the user's locale; a name that is the beginning of the other
// comes first. Zero means equal but for case, so the bytes may still differ.
int CompareWithoutCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = FoldClipChar(NextCodePoint(a, i));
        const char32_t y = FoldClipChar(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string_view WithoutSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The result points into the argument's text and must not outlive it. "/a/b/" gives "b".
std::string_view LastPart(std::string_view path) {
    path = WithoutSlash(path);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Only the last dot counts: "a.b.txt" gives "a.b". A name whose only dot is its first character is
// kept whole.
std::string_view WithoutExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

bool FolderLess(const std::unique_ptr<TClipLibFolder>& a,
                const std::unique_ptr<TClipLibFolder>& b) {
    return ClipNameLess(a->Name, b->Name);
}

// Made at the first call, so no other static object has to exist before it.
std::unique_ptr<TClipLibrary>& ProgramLibrary() {
    static std::unique_ptr<TClipLibrary> library;
    return library;
}

} // namespace

// Names that differ only in case are ordered by their bytes. Sorting thus gives one fixed order,
// which CompareClipFolders needs to pair entries by index.
bool ClipNameLess(std::string_view a, std::string_view b) {
    const int c = CompareWithoutCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Two names get the same key exactly when CompareWithoutCase finds them equal. The reserve is an
// upper limit, as each code point takes at least one byte.
std::u32string FoldedClipName(std::string_view name) {
    std::u32string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size();)
        key += FoldClipChar(NextCodePoint(name, i));
    return key;
}

// Both texts advance by whole characters, so a capital and its small letter match even if their
// byte lengths differ. An empty prefix matches every text.
bool StartsWithClipPrefix(std::string_view text, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= text.size()) return false;
        if (FoldClipChar(NextCodePoint(text, i)) != FoldClipChar(NextCodePoint(prefix, j)))
            return false;
    }
    return true;
}

// ---- TClipLibFolder ----

const TClipFile* TClipLibFolder::FindClip(std::string_view name) const {
    for (const TClipFile& clip : Clips)
        if (clip.Name == name) return &clip;
    return nullptr;
}

// Only the root makes its "Images" folder, and before the scan so that the new tree lists it. A
// failure goes into the error code and is ignored, leaving the scan to show what is there.
void TClipLibFolder::Scan(const std::string& path) {
    if (!Parent) {
        std::error_code error;
        std::filesystem::create_directories(WithSlash(path) + "Images", error);
    }
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    ScanFolder(path, seen);
}

void TClipLibFolder::ScanFolder(const std::string& path,
                                std::vector<std::pair<uint64_t, uint64_t>>& seen) {
    // Set before any early return, so a folder that cannot be opened still appears in the tree by
    // name, without contents.
    Name = std::string(LastPart(path));
    Path = WithSlash(path);
    SubFolders.clear();
    Clips.clear();

    struct stat self {};
    if (stat(Path.c_str(), &self) != 0) return;
    // Device and inode identify a folder whatever path led to it. The list is shared by the whole
    // scan, so a second link to a folder elsewhere in the tree is left empty too.
    const std::pair<uint64_t, uint64_t> id{static_cast<uint64_t>(self.st_dev),
                                           static_cast<uint64_t>(self.st_ino)};
    // A folder reached twice (through a link back up the tree) is not scanned again.
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
    seen.push_back(id);

    DIR* dir = opendir(Path.c_str());
    if (!dir) return;
    std::vector<std::unique_ptr<TClipLibFolder>> folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue; // hidden, "." and ".."
        const std::string full = Path + std::string(name);
        struct stat info {};
        // stat follows links, so a linked folder or file is taken as what it points to.
        if (stat(full.c_str(), &info) != 0) continue; // vanished, or a broken link
        if (S_ISDIR(info.st_mode)) {
            auto child = std::make_unique<TClipLibFolder>(this);
            // The child is scanned while this directory is still open, so one directory handle is
            // held for each level of depth.
            child->ScanFolder(full, seen);
            if (!child->Path.empty()) folders.push_back(std::move(child));
        } else if (S_ISREG(info.st_mode)) {
            TClipFile clip;
            clip.Name = std::string(name);
            clip.ModifiedNs =
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            clip.Size = static_cast<int64_t>(info.st_size);
            Clips.push_back(std::move(clip));
        }
    }
    closedir(dir);
    // The scan of a folder skipped as a repeat leaves it empty, but it is still listed: the
    // user sees the link.
    std::sort(folders.begin(), folders.end(), FolderLess);
    if (!Parent) {
        // "Images" and then "Symbols" come last.
        for (const char* special : {"Images", "Symbols"}) {
            // Each find moves the folder to the end, so the order of the two names matters:
            // Symbols, handled second, ends up behind Images. The match is exact in case.
            auto it = std::find_if(folders.begin(), folders.end(),
                                   [special](const auto& f) { return f->Name == special; });
            if (it == folders.end()) continue;
            std::unique_ptr<TClipLibFolder> moved = std::move(*it);
            folders.erase(it);
            folders.push_back(std::move(moved));
        }
    }
    SubFolders = std::move(folders);
    // readdir promises no order; without sorting, an unchanged folder could compare as changed.
    std::sort(Clips.begin(), Clips.end(),
              [](const TClipFile& a, const TClipFile& b) { return ClipNameLess(a.Name, b.Name); });
}

// ---- comparing and looking up ----

uint8_t CompareClipFolders(const TClipLibFolder& fresh, const TClipLibFolder& old) {
    // Both trees are walked in step by index. A different name or number of subfolders settles the
    // answer at once, and the equal count makes the indexing below valid.
    if (fresh.Name != old.Name || fresh.SubFolders.size() != old.SubFolders.size())
        return crFoldersChanged;
    uint8_t result = fresh.Clips.size() != old.Clips.size() ? crClipsChanged : crUnchanged;
    for (size_t i = fresh.SubFolders.size(); i-- > 0;) {
        const uint8_t sub = CompareClipFolders(*fresh.SubFolders[i], *old.SubFolders[i]);
        if (sub == crFoldersChanged) return crFoldersChanged;
        // Taking the larger value relies on crUnchanged being below crClipsChanged.
        result = std::max(result, sub);
    }
    if (result == crUnchanged && fresh.Clips != old.Clips) result = crClipsChanged;
    return result;
}

// Only the clip lists move, so the old folder objects stay and pointers to them remain valid;
// pointers to single clips do not. It expects trees that CompareClipFolders found alike in
// folders.
void MoveClipListsToOldTree(TClipLibFolder& fresh, TClipLibFolder& old) {
    old.Clips = std::move(fresh.Clips);
    fresh.Clips.clear();
    const size_t count = std::min(fresh.SubFolders.size(), old.SubFolders.size());
    for (size_t i = 0; i < count; ++i)
        MoveClipListsToOldTree(*fresh.SubFolders[i], *old.SubFolders[i]);
}

TClipLibFolder* FindClipFolderByPath(TClipLibFolder* folder, std::string_view path) {
    if (!folder) return nullptr;
    if (WithoutSlash(folder->Path) == WithoutSlash(path)) return folder;
    for (const auto& sub : folder->SubFolders)
        if (TClipLibFolder* found = FindClipFolderByPath(sub.get(), path)) return found;
    return nullptr;
}

// Climbs until the parent is the root, then compares that top folder's name. For
// root/Images/Logos/Old it stops at Images, so everything below Images counts, as does Images
// itself; the root does not.
bool IsInTopClipFolder(const TClipLibFolder* folder, std::string_view name) {
    if (!folder || !folder->Parent) return false;
    while (folder->Parent && folder->Parent->Parent)
        folder = folder->Parent;
    return folder->Name == name;
}

bool IsImagesFolder(const TClipLibFolder* folder) {
    return IsInTopClipFolder(folder, "Images");
}

bool IsSymbolsFolder(const TClipLibFolder* folder) {
    return IsInTopClipFolder(folder, "Symbols");
}

// Adds to `out` without clearing it, each folder before its subfolders. Within a folder the clips
// are added from last to first. The prefix is matched against the name without extension, so
// "note.t" does not find "note.txt".
void CollectClips(TClipLibFolder* folder, std::string_view prefix, uint8_t mode,
                  std::string_view currentFolder, std::vector<TCollectedClip>& out) {
    if (!folder) return;
    if (mode == cmFolders || mode == cmFoldersToo) {
        if (StartsWithClipPrefix(folder->Name, prefix)) out.push_back({folder->Path, folder});
    } else {
        const bool qualifies =
            mode == cmAllClips ||
            (!currentFolder.empty() && WithoutSlash(folder->Path) == WithoutSlash(currentFolder));
        if (qualifies)
            for (size_t i = folder->Clips.size(); i-- > 0;)
                if (StartsWithClipPrefix(WithoutExtension(folder->Clips[i].Name), prefix))
                    out.push_back({folder->ClipPath(folder->Clips[i]), folder});
    }
    for (const auto& sub : folder->SubFolders)
        CollectClips(sub.get(), prefix, mode, currentFolder, out);
}

// ---- TClipLibrary ----

TClipLibrary::TClipLibrary(std::string rootPath) : rootPath_(WithSlash(std::move(rootPath))) {}

TClipLibrary::~TClipLibrary() {
    if (pending_.valid()) pending_.wait();
}

// Works on its own copy of the path and a tree nobody else holds, so it can run on another thread
// without a lock.
std::unique_ptr<TClipLibFolder> TClipLibrary::ScanTree(std::string path) {
    auto root = std::make_unique<TClipLibFolder>();
    root->Scan(path);
    return root;
}

// A scan still under way is applied first; otherwise its older picture could later replace this
// one. The result describes only the new scan.
uint8_t TClipLibrary::Rescan() {
    FinishRescan();
    return Apply(ScanTree(rootPath_));
}

void TClipLibrary::StartRescan() {
    if (pending_.valid()) return;
    // The async policy is needed: a deferred task would never report ready to ApplyFinishedScan.
    pending_ = std::async(std::launch::async, ScanTree, rootPath_);
}

int32_t TClipLibrary::ApplyFinishedScan() {
    if (!pending_.valid() ||
        pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return -1;
    // get() also leaves pending_ invalid, which lets StartRescan begin another scan.
    return Apply(pending_.get());
}

int32_t TClipLibrary::FinishRescan() {
    if (!pending_.valid()) return -1;
    return Apply(pending_.get());
}

// The first scan always counts as changed folders. When only clips changed, the existing tree is
// kept and refilled; when folders changed, it is replaced and every pointer into it becomes
// invalid.
uint8_t TClipLibrary::Apply(std::unique_ptr<TClipLibFolder> fresh) {
    if (!fresh) return crUnchanged;
    uint8_t result = crFoldersChanged;
    if (root_) {
        result = CompareClipFolders(*fresh, *root_);
        if (result == crClipsChanged) MoveClipListsToOldTree(*fresh, *root_);
    }
    if (result == crFoldersChanged) root_ = std::move(fresh);
    if (result != crUnchanged) ++changes_;
    return result;
}

// The library is made without scanning, so it has no tree until a rescan is applied.
TClipLibrary& GetClipLibrary() {
    std::unique_ptr<TClipLibrary>& library = ProgramLibrary();
    if (!library) library = std::make_unique<TClipLibrary>(GetClipLibraryFolder());
    return *library;
}

TClipLibrary* ClipLibraryIfMade() {
    return ProgramLibrary().get();
}

// Destroys the previous library, waiting for its scan, and ends references to it. After a null
// one, GetClipLibrary makes a new library.
void SetClipLibrary(std::unique_ptr<TClipLibrary> library) {
    ProgramLibrary() = std::move(library);
}

} // namespace vel
