/*
 * Saves pictures of a document to files, one at a time or as a series, and adds the selection to
 * the clip library as a picture or a document fragment. In a series only the first picture is
 * asked about. The folder and file type chosen there reach the later ones through LastPictureFile
 * and the SavePictDlgFilter setting, and PictureNaming supplies their names. Clips go through a
 * dialog loop that accepts only paths inside the library, and the clip settings then keep the new
 * file and its folder for the next time.
 */
#include "shell/SavePictures.h"

#include "core/ConstTables.h"
#include "core/Encrypt.h"
#include "core/Paths.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/Save.h"
#include "output/PictureFiles.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/SaveCommands.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <sys/stat.h>

namespace vel {

namespace {

// Cuts at the last dot of the name part only, so "/a.b/pic.old.png" gives "pic.old" and a dot in a
// folder name does no harm. A name that starts with its only dot gives an empty stem.
std::string StemOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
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

// The folder of a clip relative to the clip library ("" for the library itself).
std::string RelativeClipFolder(const std::string& file, const std::string& library) {
    // The file must already be known to lie inside the library, since only lengths are compared
    // here. With the library "/c/", the file "/c/Tables/x.rtf" gives "Tables" and "/c/x.rtf" gives
    // "".
    std::string folder = FolderOf(file);
    folder = folder.size() > library.size() ? folder.substr(library.size()) : std::string();
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The clip dialog's loop: the chosen file inside the library, or empty on Cancel.
template <class Accept>
std::string RunClipDialog(TFileDialogRequest& request, const std::string& library, Accept accept) {
    for (;;) {
        TFileDialogRequest asked = request;
        if (!FileDialogs().Run(asked)) return {};
        const std::string chosen = CanonicalizePath(asked.FileName);
        request.FileName = chosen;
        request.FilterIndex = asked.FilterIndex;
        if (!IsPathInFolder(chosen, library)) {
            std::string text = ClipOutsideLibraryMessage;
            // The message must contain "%s": without it find returns npos and replace throws
            // std::out_of_range.
            text.replace(text.find("%s"), 2, library);
            ShowInfoMessage(text);
            continue;
        }
        if (accept(chosen)) return chosen;
    }
}

constexpr int32_t ClipSavedSound = 2060;

bool AddDocumentClip(TDoc& doc, const std::string& library) {
    TClipLibraryOptions& clips = Options().ClipLib;
    // An empty folder setting means the library itself, so a remembered folder that has since gone
    // falls back to the library root.
    if (!clips.AddTextClip_RecentFolder.empty() &&
        !FolderExists(library + clips.AddTextClip_RecentFolder))
        clips.AddTextClip_RecentFolder.clear();
    int32_t format = Options().Internal.SaveSelAs_DefDocFmt;
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    const std::string proposed = SuggestClipName(doc);
    TFileDialogRequest request;
    request.Kind = fdSaveDocument;
    request.Title = "Add To Clip Library";
    request.Filter = SaveDocumentFilter();
    std::string file;
    for (;;) {
        const std::string folder = WithSlash(library + clips.AddTextClip_RecentFolder);
        const std::string extension = FormatCodeExtension(format);
        request.InitialDir = folder;
        request.FilterIndex = SaveFilterIndexOfFormat(format);
        // The name is built anew in each round, because the extension follows the format and the
        // folder may have changed. Only the "Clip %d" fallback looks for a free number; a name
        // taken from the text is proposed as it is.
        request.FileName = proposed.empty() ? FindFreeNumberedName(folder + "Clip %d." + extension)
                                            : folder + proposed + "." + extension;
        file = RunClipDialog(request, library, [&](const std::string& chosen) {
            const TDocDispatcher* dispatcher = GetDocDispatcher();
            const TDoc* open = dispatcher ? dispatcher->FindDocument(chosen, true) : nullptr;
            // A file open as another document is refused, while the file of the document being
            // clipped passes this test.
            if (!open || open == &doc) return true;
            ShowWarningMessage(OverwriteOpenDocumentMessage(chosen.substr(chosen.rfind('/') + 1)));
            return false;
        });
        if (file.empty()) return false;
        format = FormatOfSaveFilterIndex(request.FilterIndex);
        // A true result sends the user back to the dialog, now with the default document format
        // and in the folder just chosen. The loop ends on false, or through the return above on
        // Cancel.
        if (!doc.CheckFormatLoss(&bounds, format)) break;
        format = Options().General.DefDocTemplates.DefDocFmt;
        clips.AddTextClip_RecentFolder = RelativeClipFolder(file, library);
        doc.File.FormatLossWarned = false;
    }
    // SaveRangeToFile takes no password argument, so the clip's password is put into the document
    // for the write. The document's own is restored before the result is tested, so a failed write
    // does not leave the clip's password behind. Cancel in the password dialog returns before
    // anything was replaced.
    const std::string password = doc.File.Password;
    if (format == dfCOD) {
        std::string typed;
        if (!FileDialogs().AskPasswordForSaving(typed)) return false;
        doc.File.Password = GetEncryptionManager().EncryptMemoryText(typed);
    }
    const bool written = SaveRangeToFile(doc, file, format);
    doc.File.Password = password;
    if (!written) return false;
    PlaySoundEvent(ClipSavedSound);
    clips.RecentClip = file;
    clips.AddTextClip_RecentFolder = RelativeClipFolder(file, library);
    FileDialogs().RefreshInterface();
    return true;
}

bool AddPictureClip(TDoc& doc, TDocObject& object, const std::string& library) {
    TClipLibraryOptions& clips = Options().ClipLib;
    // Unlike text clips, an empty setting here means "Images", not the library root. After a
    // picture clip is saved in the root, the next dialog therefore starts in "Images" again.
    if (clips.AddGraphicClip_RecentFolder.empty() ||
        !FolderExists(library + clips.AddGraphicClip_RecentFolder))
        clips.AddGraphicClip_RecentFolder = "Images";
    int32_t& filter = Options().Internal.SavePictDlgFilter;
    // The setting is a 1-based filter index and the type is 0-based: 1 gives type 0, and a value
    // outside the list gives PNG.
    int32_t type = filter >= 1 && filter <= PICTURE_FILE_TYPE_COUNT ? filter - 1 : pftPng;
    const std::string folder = WithSlash(library + clips.AddGraphicClip_RecentFolder);
    TFileDialogRequest request;
    request.Kind = fdSavePicture;
    request.Title = "Add To Clip Library";
    request.InitialDir = folder;
    request.FilterIndex = type + 1;
    request.FileName =
        FindFreeNumberedName(folder + "Clip %d." + std::string(PictureFileExtension(type)));
    const std::string file =
        RunClipDialog(request, library, [](const std::string&) { return true; });
    if (file.empty()) return false;
    if (request.FilterIndex >= 1 && request.FilterIndex <= PICTURE_FILE_TYPE_COUNT)
        type = request.FilterIndex - 1;
    if (!SavePictureFile(&doc, object.Image, file, type)) return false;
    clips.RecentClip = file;
    clips.AddGraphicClip_RecentFolder = RelativeClipFolder(file, library);
    FileDialogs().RefreshInterface();
    return true;
}

} // namespace

// Builds a file name from the selected text of the first paragraph only; a selection that runs
// into later paragraphs is cut at the end of the first. Control characters become spaces before
// the end is trimmed, so "Dear Sir," followed by a tab gives "Dear Sir". The result is empty
// without a selection object or paragraph, and callers need a fallback for that.
std::string SuggestClipName(TDoc& doc) {
    if (!doc.Selection) return {};
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    const TPar* first = doc.GetParagraph(bounds.Start.Par);
    if (!first) return {};
    const int32_t end = bounds.Start.Par == bounds.End.Par ? bounds.End.Offset : first->CharCount();
    std::string text = doc.GetSpanTextAnsi({bounds.Start, std::max(0, end - bounds.Start.Offset)});
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == ',' ||
                             text.back() == ';' || text.back() == ':'))
        text.pop_back();
    return CleanFileNameChars(text.substr(0, 50), false);
}

// Creates the library's standard subfolders even when nothing is selected and false is returned. A
// selection that consists of exactly one object other than a horizontal line becomes a picture
// clip; everything else, including an object with text around it, is saved as a document fragment.
bool AddToClipLibrary(TDoc& doc) {
    const std::string library = GetClipLibraryFolder();
    ForceFolder(library + "Images/");
    ForceFolder(library + "Tables/");
    if (!doc.Selection || !doc.HasSelection()) return false;
    std::vector<TDocObject*> objects;
    doc.CollectSelectedObjects(&objects, nullptr, 1);
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    if (objects.size() == 1 && !objects.front()->IsHorizontalLine() &&
        doc.IsSingleObjectRange(bounds))
        return AddPictureClip(doc, *objects.front(), library);
    return AddDocumentClip(doc, library);
}

// Returns a reference that callers assign through. The value lives as long as the process and is
// not written to the settings here; while it is empty, ProposalFolder looks elsewhere.
std::string& LastPictureFile() {
    static std::string file;
    return file;
}

// With ask the loop body runs once and the dialog's answer is final. Without ask it goes on
// proposing names until one is not taken, so a silent save does not replace an existing file it
// has seen. Cancel returns false before the naming, the filter or the last file has changed.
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
            // Stored before the write, so the silent saves that follow in a series start from the
            // same type and, through LastPictureFile, in the same folder.
            filter = type + 1;
            LastPictureFile() = name;
        }
        // Names that turn out to be taken are learned too, before the next Propose call.
        naming.Learn(StemOf(name), ask, singleObject);
        if (ask || !Exists(name)) break;
    }
    return SavePictureFile(doc, image, name, type);
}

// Returns the number of files written. If the first picture is cancelled or cannot be written, the
// rest are not tried, as there is no accepted choice to follow. A later failure only lowers the
// count: three pictures with the second failing give 2.
int32_t SavePictures(TDoc* doc, const std::vector<TDocObjectImage*>& images) {
    if (images.empty()) return 0;
    const bool several = images.size() > 1;
    TSaveServices& services = SaveServices();
    if (several) services.BeginProgress(static_cast<int32_t>(images.size()), "Saving pictures...");
    int32_t saved = 0;
    if (SavePictureAs(doc, *images.front(), true, !several)) {
        saved = 1;
        if (several) services.SetProgress(1);
        for (size_t i = 1; i < images.size(); ++i) {
            if (SavePictureAs(doc, *images[i], false, false)) ++saved;
            // Progress counts pictures tried, not saved, so it reaches the total despite failures.
            // No test of several is needed, because this loop has no rounds for a single picture.
            services.SetProgress(static_cast<int32_t>(i + 1));
        }
    }
    if (several) services.EndProgress(saved > 0);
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
