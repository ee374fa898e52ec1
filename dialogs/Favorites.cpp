/*
 * Walks and edits a folder tree in which symbolic links stand for favourite documents. Folders and
 * links are told apart by the status of the entry itself, not of its target, so the walks do not
 * leave the tree through a link. File system errors are taken as error codes: a listing ends early
 * with what it has, and a link that cannot be made gives an empty text. Clean-up works from the
 * same link listing that callers get.
 */
#include "dialogs/Favorites.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vel {

namespace {

// Collects one folder's sub-folders, sorts them, then descends into each right after adding it,
// which gives "a", "a/b", "c". Because symlink_status does not follow links, a link back to a
// parent cannot cause endless recursion.
void AddFolders(const fs::path& root, const std::string& relative, std::vector<std::string>& out) {
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(root / relative, error), end; !error && it != end;
         it.increment(error))
        if (fs::is_directory(it->symlink_status(error))) names.push_back(it->path().filename());
    // The file system's order is no order at all on Linux; name order is what a user expects.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        out.push_back(path);
        AddFolders(root, path, out);
    }
}

} // namespace

std::vector<std::string> ListFavoriteFolders(const std::string& root) {
    std::vector<std::string> out{std::string()};
    AddFolders(root, std::string(), out);
    return out;
}

// A root such as "/home/fav/" has an empty last component, so its parent path is taken to get
// "fav". For "a/b" one slash means two levels, which gives ten blanks and "b".
std::string FavoriteFolderCaption(const std::string& root, const std::string& relative) {
    if (relative.empty()) {
        fs::path path = fs::path(root);
        if (!path.has_filename()) path = path.parent_path();
        return path.filename().string();
    }
    const int32_t levels =
        static_cast<int32_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
    const size_t slash = relative.rfind('/');
    return std::string(static_cast<size_t>(levels) * 5, ' ') +
           (slash == std::string::npos ? relative : relative.substr(slash + 1));
}

// Tries the plain name first and then numbered ones up to 999, with the number after the
// extension: "a.txt (2)". Missing folders are created on the way.
std::string AddFavoriteLink(const std::string& root, const std::string& relative,
                            const std::string& document) {
    std::error_code error;
    const fs::path folder = relative.empty() ? fs::path(root) : fs::path(root) / relative;
    fs::create_directories(folder, error);
    const fs::path target = fs::absolute(document, error);
    const std::string stem = target.filename().string();
    for (int32_t n = 1; n < 1000; ++n) {
        const fs::path link = folder / (n == 1 ? stem : stem + " (" + std::to_string(n) + ")");
        // Looks at the entry itself, so a link whose target is gone still counts as taken.
        const fs::file_status status = fs::symlink_status(link, error);
        if (fs::is_symlink(status)) {
            // Compares the stored link text with the target, which is why the target is made
            // absolute first.
            if (fs::read_symlink(link, error) == target) return link.string();
            continue;
        }
        if (fs::exists(status)) continue;
        error.clear();
        fs::create_symlink(target, link, error);
        return error ? std::string() : link.string();
    }
    return {};
}

// The iterator does not enter linked folders by default, so a link to a folder is listed as one
// link.
std::vector<std::string> ListFavoriteLinks(const std::string& root) {
    std::vector<std::string> out;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        if (fs::is_symlink(it->symlink_status(error))) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The list is complete before the first deletion, so removing links does not disturb the walk. The
// status call follows the link to its target, while remove deletes the link itself.
int32_t RemoveObsoleteFavorites(const std::string& root) {
    int32_t removed = 0;
    for (const std::string& link : ListFavoriteLinks(root)) {
        std::error_code error;
        if (fs::exists(fs::status(link, error))) continue;
        if (fs::remove(link, error) && !error) ++removed;
    }
    return removed;
}

} // namespace vel
