#include "shell/SavePictures.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "output/PictureFiles.h"
#include "platform/system/Folders.h"
#include "shell/FileCommandDialogs.h"

#include <sys/stat.h>

namespace vel {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StemOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The folder of the dialog's last file, else the user's pictures folder, else the current
// folder.
std::string ProposalFolder() {
    if (!LastPictureFile().empty()) return FolderOf(LastPictureFile());
    const std::string pictures = HomeFolder() + "Pictures/";
    if (FolderExists(pictures)) return pictures;
    return GetCurrentFolder();
}

} // namespace

std::string& LastPictureFile() {
    static std::string file;
    return file;
}

bool SavePictureAs(TDoc* doc, TDocObjectImage& image, bool ask, bool singleObject) {
    TPictureNaming& naming = PictureNaming();
    int32_t& filter = Options().Internal.SavePictDlgFilter;
    int32_t type = filter >= 1 && filter <= PICTURE_FILE_TYPE_COUNT ? filter - 1 : pftPng;
    std::string name;
    for (int32_t guard = 0; guard < 1000000; ++guard) {
        const std::string folder = ProposalFolder();
        name = folder + naming.Propose(PictureFileExtension(type));
        if (ask) {
            TFileDialogRequest request;
            request.Kind = fdSavePicture;
            request.Title = "Save Picture As";
            request.InitialDir = folder;
            request.FileName = name;
            request.FilterIndex = type + 1;
            if (!FileDialogs().Run(request)) return false;
            name = CanonicalizePath(request.FileName);
            if (request.FilterIndex >= 1 && request.FilterIndex <= PICTURE_FILE_TYPE_COUNT)
                type = request.FilterIndex - 1;
            filter = type + 1;
            LastPictureFile() = name;
        }
        naming.Learn(StemOf(name), ask, singleObject);
        if (ask || !Exists(name)) break;
    }
    return SavePictureFile(doc, image, name, type);
}

int32_t SavePictures(TDoc* doc, const std::vector<TDocObjectImage*>& images) {
    if (images.empty()) return 0;
    if (!SavePictureAs(doc, *images.front(), true, images.size() == 1)) return 0;
    int32_t saved = 1;
    for (size_t i = 1; i < images.size(); ++i)
        if (SavePictureAs(doc, *images[i], false, false)) ++saved;
    return saved;
}

int32_t SaveAllPictures(TDoc& doc) {
    std::vector<TDocObject*> objects;
    doc.CollectSelectedObjects(&objects, nullptr, 1);
    std::vector<TDocObjectImage*> images;
    for (TDocObject* object : objects)
        images.push_back(&object->Image);
    return SavePictures(&doc, images);
}

} // namespace vel
