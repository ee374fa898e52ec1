/*
 * Writes documents to disk for the commands save, save as, save copy, save as template and save
 * selection. SaveDocument checks the document's state and either writes in place or hands over to
 * SaveAsImpl, which runs the dialog, makes the backup, saves under the new name and undoes the
 * change on failure. Copies and selections go through SaveToFile and SaveRangeToFile, which leave
 * the document's name and format as they were. After a save RememberFileState notes the file's
 * time and inode, and IsChangedOnDisk compares them before the next one. The backup has to come
 * before the write, the note after it.
 */
#include "shell/SaveCommands.h"

#include "panels/ClipDocuments.h"

#include "core/ConstTables.h"
#include "core/DisplayText.h"
#include "core/Encrypt.h"
#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/Save.h"
#include "panels/ClipDocuments.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FileFormats.h"
#include "shell/SafeCopies.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace vel {

namespace {

// Bits of the load/save flags.
constexpr uint16_t GetFileNameFromDocBit = 0x02;
constexpr uint16_t OfferDocPropBit = 0x04;
constexpr uint16_t UseDocFolderBit = 0x80;

constexpr uint8_t ChangedOnDiskMessage = 3; // the optional message
constexpr int32_t SaveSound = 2060;

// The part after the last slash; a path without a slash is returned whole.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name with the format's extension (replacing the one it has).
std::string WithExtension(const std::string& path, int32_t format) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/Report" keeps its whole path and gets
    // an extension added, while "/a/Report.old" loses ".old" first. A bare trailing dot is
    // replaced too.
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? path
                                 : path.substr(0, dot);
    return stem + "." + FormatCodeExtension(format);
}

// Something must follow the dot, so "Report." counts as having no extension. SaveAsImpl relies on
// this when it adds a lone dot to a name.
bool HasExtension(const std::string& path) {
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot + 1 < name.size();
}

std::string DocumentFolder() {
    return WithSlash(GetDefaultDocFolder(Options()));
}

// Another open document has that file.
bool IsOtherOpenDocument(const TDoc& doc, const std::string& path) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    // Without a dispatcher there are no other open documents to clash with.
    if (!dispatcher) return false;
    const TDoc* open = dispatcher->FindDocument(path, true);
    return open && open != &doc;
}

// Looks in the program's own temporary folder and in the system's, which is TMPDIR when that is an
// absolute path and /tmp otherwise. Such a file does not count as a lasting home: SaveDocument
// asks for a place instead of saving there.
bool IsInTemporaryFolder(const std::string& path) {
    std::string system = "/tmp/";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') system = tmp;
    for (const std::string& folder : {GetTempFolder(), system}) {
        if (folder.empty()) continue;
        if (IsPathInFolder(path, WithSlash(CanonicalizePath(folder)))) return true;
    }
    return false;
}

// Another instance of the program holds the file (its lock is exclusive while it writes or
// takes the file over).
bool IsUsedByAnotherInstance(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock goes together with the shared locks that AttachFileHandle holds in other
    // instances, so only an exclusive one makes this fail. A program that takes no flock lock is
    // not noticed.
    const bool used = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing also drops the shared lock if it was obtained, so the test leaves nothing behind.
    close(fd);
    return used;
}

void WarnOverwrite(const std::string& path) {
    ShowWarningMessage(OverwriteOpenDocumentMessage(NameOf(path)));
}

// Keeps the document's password and restores it when the scope ends.
class TPasswordKeeper {
public:
    explicit TPasswordKeeper(TDoc& doc) : doc_(doc), kept_(doc.File.Password) {}
    // Runs on every way out of the scope, early returns and exceptions included; unless Keep was
    // called, a password typed for a save that failed is gone again.
    ~TPasswordKeeper() { doc_.File.Password = kept_; }
    // The document keeps the password it has now.
    void Keep() { kept_ = doc_.File.Password; }
    // A second keeper copied from this one would write the password back a second time, at a
    // moment nobody expects.
    TPasswordKeeper(const TPasswordKeeper&) = delete;
    TPasswordKeeper& operator=(const TPasswordKeeper&) = delete;

private:
    TDoc& doc_;
    std::string kept_;
};

// OwnFileName is whatever doc.FileName holds at the call. SaveAsImpl calls this after switching to
// the new name, SaveToFile before switching to the copy's name, so only the latter passes on the
// original name. Keep that order.
TDocSavingOptions WholeDocument(TDoc& doc, int32_t format, uint8_t flags) {
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = format;
    options.Flags = flags;
    options.OwnFileName = doc.FileName;
    return options;
}

// Saves the document to its own name (whose file may or may not exist), then updates the
// state a save leaves: handle, file size, what was seen on disk, the safe copy.
uint8_t SaveInPlace(TDoc& doc, int32_t format) {
    const uint8_t result = doc.Save(WholeDocument(doc, format, 0));
    // A failed write returns before the remembered file state and the safe copy are touched, so
    // the crash copy is still there.
    if (result != 0) return srFailed;
    StoreEditingTime(doc);
    struct stat info {};
    // The size is capped at INT32_MAX because the property is a 32-bit number.
    if (stat(doc.FileName.c_str(), &info) == 0)
        doc.Props.FileSize = static_cast<int32_t>(std::min<int64_t>(info.st_size, INT32_MAX));
    if (doc.File.Handle < 0) AttachFileHandle(doc);
    // Must follow the write, or the next save would take this one for a change made by another
    // program. The safe copy goes last, once the file itself holds the text.
    RememberFileState(doc);
    DiscardSafeCopy(doc);
    return srSaved;
}

uint8_t SaveAsImpl(TDoc& doc, std::string name, bool withDialog, const std::string& folder,
                   bool choosingOther);

} // namespace

// Replaces the document's password, in its encrypted in-memory form, and leaves it alone on
// Cancel. Callers hold a TPasswordKeeper so that the old one returns if the save does not succeed.
bool AskDocumentPassword(TDoc& doc) {
    std::string password;
    if (!FileDialogs().AskPasswordForSaving(password)) return false;
    doc.File.Password = GetEncryptionManager().EncryptMemoryText(password);
    // The typed text is overwritten before its memory is given back.
    std::fill(password.begin(), password.end(), '\0');
    return true;
}

std::string OverwriteOpenDocumentMessage(const std::string& name) {
    return FillPlaceholders(
        "You cannot overwrite open documents. A document with same name (\"%s\") is "
        "already open from the same folder. You can either save the present document to "
        "a different name, or retain the same name for this second document by saving "
        "it to a different folder.",
        {name});
}

// PATH_MAX includes the terminating null and NAME_MAX does not, so a name of exactly NAME_MAX
// bytes still passes while a path of PATH_MAX bytes does not.
bool PathTooLong(const std::string& path) {
    return path.size() >= PATH_MAX || NameOf(path).size() > NAME_MAX;
}

int32_t SaveFilterIndexOfFormat(int32_t format) {
    // A format that cannot be written offers the first writable one.
    return std::max(1, FormatToSaveFilterIndex(format));
}

// An index that stands for no format gives format 0, so callers always receive a number that is
// not negative.
int32_t FormatOfSaveFilterIndex(int32_t index) {
    const int32_t format = SaveFilterIndexToFormat(index);
    return format < 0 ? 0 : format;
}

namespace {

// The folder of the file last chosen in a save dialog, in this session.
std::string& LastSaveFolder() {
    // Empty until a save dialog has returned a name, and shared by all documents. SaveDialogFolder
    // checks that the folder still exists before using it.
    static std::string folder;
    return folder;
}

// The writable format whose extension the name has, or -1.
int32_t WritableFormatOfName(const std::string& path) {
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return -1;
    const std::string extension = name.substr(dot + 1);
    // Formats are tried in ascending order and the first match wins. Case is ignored, so an
    // extension typed in capitals is recognised.
    for (int32_t format = 0; format <= dfTXT; ++format)
        if (IsFormatSaveable(format) &&
            strcasecmp(extension.c_str(), FormatCodeExtension(format)) == 0)
            return format;
    return -1;
}

// The chosen name and type agree: a name typed with a known extension after the type was
// picked makes that its type (picking a type afterwards changes the name in the dialog);
// a name without an extension takes the type's.
void ReconcileNameAndType(std::string& name, int32_t& format) {
    // An unknown extension is left alone: "notes.v2" keeps its name and is written in the type
    // chosen in the dialog.
    if (!HasExtension(name)) {
        name = WithExtension(name, format);
        return;
    }
    if (const int32_t typed = WritableFormatOfName(name); typed >= 0) format = typed;
}

// A document that cannot be written in its own format is offered the one its users most
// likely share files in.
int32_t OtherFormatFor(const TDoc& doc) {
    // A document whose own format can be written comes here because that format would lose
    // something, and is offered the default document format.
    return IsFormatSaveable(doc.FormatCode) ? Options().General.DefDocTemplates.DefDocFmt
                                            : int32_t{dfDOCX};
}

} // namespace

std::string SaveDialogFolder(const TDoc& doc) {
    // The document's own folder comes first, unless it was never saved, the folder is gone or it
    // is temporary. Then follows the folder last used in a dialog if it still exists, and last the
    // default documents folder.
    const std::string own = FolderOf(doc.FileName);
    if (!doc.Flag(flNeverSaved) && !own.empty() && FolderExists(own) &&
        !IsInTemporaryFolder(doc.FileName))
        return own;
    if (!LastSaveFolder().empty() && FolderExists(LastSaveFolder())) return LastSaveFolder();
    return DocumentFolder();
}

// A bare file name has no folder and leaves the remembered one unchanged.
void RememberSaveFolder(const std::string& file) {
    if (const std::string folder = FolderOf(file); !folder.empty()) LastSaveFolder() = folder;
}

// ---------------------------------------------------------------------------------------
// The file as seen

bool IsStaleSaveTemporary(const std::string& target, const std::string& candidate,
                          int64_t nowSeconds) {
    // Each test narrows what may be deleted: the exact target name, the suffix and the right
    // number of letters or digits, then a regular file with a single link, owned by this user and
    // older than the limit. A younger file may belong to a save still under way.
    const std::string prefix = target + TemporarySuffix;
    if (candidate.size() != prefix.size() + TemporaryRandomChars ||
        candidate.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The cast matters: isalnum is undefined for negative values, which bytes of a UTF-8 name
    // become where char is signed.
    for (size_t i = prefix.size(); i < candidate.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
    struct stat info {};
    if (lstat(candidate.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == getuid() &&
           nowSeconds - int64_t{info.st_mtim.tv_sec} > StaleTemporarySeconds;
}

void RemoveStaleSaveTemporaries(const std::string& fileName) {
    if (fileName.empty()) return;
    // When the document is opened through a symbolic link, the search goes to the folder of the
    // real file, not to the one that holds the link.
    const std::string target = ResolveSymbolicLinks(fileName);
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return;
    const std::string folder = target.substr(0, slash + 1);
    const std::string prefix = target.substr(slash + 1) + TemporarySuffix;
    const int64_t now = static_cast<int64_t>(time(nullptr));
    std::error_code error;
    // Names are collected first and deleted after the loop, because removing entries during a
    // directory walk leaves it unspecified what the walk still returns.
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The cheap name test comes first, so the file status is read only for names with the
        // right beginning.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (IsStaleSaveTemporary(target, folder + name, now)) stale.push_back(folder + name);
    }
    for (const std::string& path : stale)
        unlink(path.c_str());
}

void RememberFileState(TDoc& doc) {
    struct stat info {};
    TDocFileState& file = doc.File;
    // A document without a name or without a file is marked as not seen, and IsChangedOnDisk then
    // reports no change for it.
    file.Seen = !doc.FileName.empty() && stat(doc.FileName.c_str(), &info) == 0;
    if (file.Seen) RemoveStaleSaveTemporaries(doc.FileName);
    // Seconds and nanoseconds are joined into one number, so two writes within the same second can
    // be told apart. Widening to 64 bits before multiplying avoids an overflow.
    file.SeenModified =
        file.Seen ? int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec : 0;
    file.SeenInode = file.Seen ? static_cast<uint64_t>(info.st_ino) : 0;
}

bool IsChangedOnDisk(const TDoc& doc) {
    const TDocFileState& file = doc.File;
    // With nothing remembered there is nothing to compare, so a document that never had a file
    // raises no question.
    if (!file.Seen) return false;
    struct stat info {};
    // A file that was there and has gone counts as changed.
    if (stat(doc.FileName.c_str(), &info) != 0) return true;
    const int64_t modified = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    // The inode catches a file replaced by another one with the same time, for instance by a tool
    // that preserves times.
    return modified != file.SeenModified || static_cast<uint64_t>(info.st_ino) != file.SeenInode;
}

void AttachFileHandle(TDoc& doc) {
    doc.File.CloseHandle();
    // Nothing is held open on a removable drive, since an open file would keep it from being
    // unmounted.
    if (doc.FileName.empty() || IsRemovableDrive(doc.FileName)) return;
    const int fd = open(doc.FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    doc.File.Handle = fd;
    // The shared lock is what lets another instance that wants exclusive use see the file as
    // taken. If it is refused, the handle is kept and Locked is false.
    doc.File.Locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
}

// ---------------------------------------------------------------------------------------
// The commands

bool OfferDocumentProperties(TDoc& doc, bool force) {
    // True means go on. The dialog is left out when the option is off, when it was offered before
    // and force is not set, and for format codes from 6 up.
    if (!(Options().LoadSave.LoadSaveFlags & OfferDocPropBit) ||
        (!force && !doc.File.PropertiesNotOffered) || doc.FormatCode >= 6)
        return true;
    if (doc.Props.Title.empty()) {
        const std::string proposed = doc.SuggestFileName(std::string(), true);
        doc.Props.Title.assign(proposed.begin(), proposed.end());
    }
    const bool ok = FileDialogs().EditDocumentProperties(doc.Props);
    // Cleared on Cancel as well, so an unforced call does not ask again; the Save As path forces
    // the question.
    doc.File.PropertiesNotOffered = false;
    return ok;
}

void StoreEditingTime(TDoc& doc) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    // Only documents the dispatcher holds get their time recorded; others, such as temporary ones,
    // are skipped.
    if (!dispatcher || !dispatcher->HasDocument(&doc)) return;
    doc.RecordEditingTime();
}

uint8_t SaveDocument(TDoc& doc) {
    // Such a document has one fixed file in a data folder, so it is written there without dialog,
    // backup or check for outside changes.
    if (doc.Settings.DavevuVode) {
        const uint8_t result = SaveToFile(doc, GetDataFolder(4) + "Davevu Vode.rtf", false);
        if (result == 0) {
            doc.SetModified(false);
            StoreEditingTime(doc);
        }
        return result;
    }
    const bool untitled = doc.Flag(flNeverSaved);
    // A document never saved is not asked here, because SaveAsImpl offers the properties itself
    // when it runs its dialog.
    if (!untitled && !OfferDocumentProperties(doc, false)) return srCancelled;

    uint8_t result = srCancelled;
    if (!untitled && IsChangedOnDisk(doc)) {
        // A deleted file is reported as changed by IsChangedOnDisk and is not readable either, so
        // it ends up with the message and the dialog, not with the overwrite question.
        const bool readable = access(doc.FileName.c_str(), R_OK) == 0;
        const bool usedElsewhere = readable && IsUsedByAnotherInstance(doc.FileName);
        if (!readable || usedElsewhere) {
            ShowWarningMessage(FillPlaceholders(usedElsewhere
                                                    ? "File \"%s\" is used by another program."
                                                    : "Cannot open file \"%s\".",
                                                {doc.FileName}));
            result = SaveAsImpl(doc, doc.FileName, true, {}, false);
        } else {
            const std::string question = FillPlaceholders(
                "Document \"%s\" has been edited by another application. Saving will "
                "discard all changes made to that document by the other application. Save "
                "document?",
                {doc.FileName});
            // Yes overwrites the file without a dialog, No opens the dialog to choose another
            // name, and anything else leaves both the document and the file untouched.
            const uint16_t answer =
                ShowOptionalMessage(question, mtConfirmation, ChangedOnDiskMessage);
            if (answer == mrYes) {
                result = SaveAsImpl(doc, doc.FileName, false, {}, false);
            } else if (answer == mrNo) {
                result = SaveAsImpl(doc, doc.FileName, true, {}, false);
            } else {
                return srCancelled;
            }
        }
    } else if (doc.Flag(flReadOnly)) {
        ShowInfoMessage(
            FillPlaceholders("Document \"%s\" was opened as read-only.", {doc.FileName}));
        result = SaveAsImpl(doc, doc.FileName, true, {}, false);
    } else if (untitled || doc.File.OpenedAsCopy || doc.Flag(flOpenedFromCopy) ||
               IsInTemporaryFolder(doc.FileName)) {
        std::string name = doc.FileName;
        // A temporary folder is a poor place to offer, so only the file name is kept and put into
        // a lasting folder before the dialog opens.
        if (IsInTemporaryFolder(name)) {
            const bool useDocFolder = Options().LoadSave.LoadSaveFlags & UseDocFolderBit;
            name = (useDocFolder ? DocumentFolder() : WithSlash(GetDataFolder(4))) + NameOf(name);
        }
        result = SaveAsImpl(doc, name, true, {}, false);
        // Without a save the user has not settled the matter, so the next attempt must be able to
        // ask about lost formatting again.
        if (result != srSaved) doc.File.FormatLossWarned = false;
    } else if (doc.CheckFormatLoss(nullptr, doc.FormatCode)) {
        // The name already has the extension of the offered format, and the last argument makes
        // SaveAsImpl preselect that format instead of the document's own.
        result = SaveAsImpl(doc, WithExtension(doc.FileName, OtherFormatFor(doc)), true, {}, true);
        if (result != srSaved) doc.File.FormatLossWarned = false;
    } else {
        // The ordinary save. A backup is made only if there is a file to be overwritten, and when
        // SaveToBackups says stop, nothing is written.
        struct stat info {};
        if (stat(doc.FileName.c_str(), &info) == 0 &&
            !SaveToBackups(doc, doc.FileName, doc.FileName))
            return srCancelled;
        result = SaveInPlace(doc, doc.FormatCode);
    }
    // The usual save paths have discarded the copy already and this call then does nothing; a
    // batch save returns from SaveAsImpl before that point and needs it here.
    if (result == srSaved) DiscardSafeCopy(doc);
    return result;
}

uint8_t SaveAs(TDoc& doc, const std::string& name, bool withDialog, const std::string& folder) {
    return SaveAsImpl(doc, name, withDialog, folder, false);
}

namespace {

// Settles name and format, makes the backup, asks for a password if needed, and then writes. Up to
// the write each return leaves the document's name and format unchanged. name is taken by value
// because the dialog part rewrites it.
uint8_t SaveAsImpl(TDoc& doc, std::string name, bool withDialog, const std::string& folder,
                   bool choosingOther) {
    int32_t format = doc.FormatCode;
    const bool clip = doc.File.ClipDocument;
    const TLoadSaveOptions& ls = Options().LoadSave;
    if (withDialog) {
        if (!OfferDocumentProperties(doc, true)) return srCancelled;
        TFileDialogRequest request;
        request.Kind = fdSaveDocument;
        request.Title = "Save Document As";
        request.Filter = SaveDocumentFilter();
        const bool untitled = doc.Flag(flNeverSaved);
        if (clip) {
            // A clip document has no file name worth offering, so a name is suggested and the
            // format last used for clips or selections is taken.
            format = Options().Internal.SaveSelAs_DefDocFmt;
            name = doc.SuggestFileName(WithExtension("Clip", format), false);
        } else if (choosingOther) {
            format = OtherFormatFor(doc);
        } else if (!IsFormatSaveable(format)) {
            // A format that can only be read is replaced by the first one in the save filter, and
            // the extension changes with it.
            format = FormatOfSaveFilterIndex(1);
            name = WithExtension(name, format);
        }
        request.FilterIndex = SaveFilterIndexOfFormat(format);
        // The lone dot does not count as an extension, so ReconcileNameAndType still puts the
        // chosen type's extension in its place: "Report" becomes "Report." and then gets the full
        // ending.
        if (!HasExtension(name)) name += ".";
        if (untitled && (ls.LoadSaveFlags & GetFileNameFromDocBit))
            name = FolderOf(name) + doc.SuggestFileName(NameOf(name), false);
        // A document is saved beside its file unless the caller says otherwise; one without
        // a folder of its own goes where the user saved last.
        if (!folder.empty())
            name = WithSlash(folder) + NameOf(name);
        else if (untitled || FolderOf(name).empty())
            name = SaveDialogFolder(doc) + NameOf(name);
        request.InitialDir = FolderOf(name);
        request.FileName = name;
        if (untitled || doc.File.OpenedAsCopy) request.SkipName = name;
        for (;;) {
            // The dialog works on a copy, while request carries the last chosen name and type into
            // the next round, so a refused choice is shown again for correction.
            TFileDialogRequest asked = request;
            if (!FileDialogs().Run(asked)) return srCancelled;
            std::string chosen = CanonicalizePath(asked.FileName);
            request.FileName = chosen;
            format = FormatOfSaveFilterIndex(asked.FilterIndex);
            ReconcileNameAndType(chosen, format);
            request.FilterIndex = SaveFilterIndexOfFormat(format);
            // Remembered even if the name is refused below, so the folder the user went to is not
            // lost.
            RememberSaveFolder(chosen);
            const bool own = chosen == doc.FileName;
            if (IsOtherOpenDocument(doc, chosen)) {
                WarnOverwrite(chosen);
                continue;
            }
            // For the document's own file a lock matters only together with an outside change; the
            // test itself needs no answer from the user, who is sent back to pick another name.
            if (own && IsChangedOnDisk(doc) && IsUsedByAnotherInstance(chosen)) {
                ShowWarningMessage(
                    FillPlaceholders("File \"%s\" is used by another program.", {chosen}));
                continue;
            }
            // A read-only document may be saved, but not over its own file.
            if (own && doc.Flag(flReadOnly)) {
                ShowInfoMessage(
                    FillPlaceholders("Document \"%s\" was opened as read-only.", {chosen}));
                continue;
            }
            if (PathTooLong(chosen)) {
                ShowErrorMessage(FillPlaceholders("Cannot create file \"%s\".", {chosen}));
                continue;
            }
            name = chosen;
            break;
        }
    } else {
        name = CanonicalizePath(name);
        // There is no dialog to return to here, so a name that is too long ends the save.
        if (PathTooLong(name)) {
            ShowErrorMessage(FillPlaceholders("Cannot create file \"%s\".", {name}));
            return srFailed;
        }
    }

    // Asked again when choosing another format: a format refused there goes back to the
    // dialog, and the loss of formatting is asked once (the question remembers it was asked).
    if (SaveEnvironment().ProgressFlag && doc.CheckFormatLoss(nullptr, format)) {
        const int32_t other = Options().General.DefDocTemplates.DefDocFmt;
        // The nested call does the complete save, backup and password included, so its result is
        // returned at once and nothing below runs a second time.
        const uint8_t result = SaveAsImpl(doc, WithExtension(name, other), true, folder, true);
        if (result != srSaved) doc.File.FormatLossWarned = false;
        return result;
    }

    const bool batch = SaveEnvironment().BatchConversion;
    struct stat info {};
    // The chosen file is both the document name and the source: what gets backed up is the file
    // about to be replaced, even if it never belonged to this document. A batch conversion makes
    // no backups.
    if (!batch && stat(name.c_str(), &info) == 0 && !SaveToBackups(doc, name, name))
        return srCancelled;

    TPasswordKeeper password(doc);
    // A document that has been saved before and has a password keeps it without being asked; a new
    // one is asked even if a password is set.
    if (format == dfCOD && withDialog && (doc.File.Password.empty() || doc.Flag(flNeverSaved)) &&
        !AskDocumentPassword(doc))
        return srCancelled;

    // Kept for the way back: if the save fails, the document must still point to its old file and
    // format, or the next plain save would go to the wrong place.
    const std::string oldName = doc.FileName;
    const int32_t oldFormat = doc.FormatCode;
    doc.FileName = name;
    const uint8_t saved = doc.Save(WholeDocument(doc, format, clip ? sfCopy : 0));
    if (saved != 0) {
        doc.FileName = oldName;
        doc.FormatCode = oldFormat;
        return srFailed;
    }
    password.Keep();
    // A batch conversion is finished with the document after the write, so the handle is closed
    // and the updates for an open window are left out.
    if (batch) {
        doc.File.CloseHandle();
        return srSaved;
    }
    StoreEditingTime(doc);
    // The document now belongs to a file the user chose to write, so the limits of the one it was
    // opened from no longer apply.
    doc.SetFlag(flReadOnly, false);
    doc.SetFlag(flOpenedFromCopy, false);
    if (stat(name.c_str(), &info) == 0)
        doc.Props.FileSize = static_cast<int32_t>(std::min<int64_t>(info.st_size, INT32_MAX));
    doc.Props.Created = DocumentTimeNow();
    doc.Props.Modified = doc.Props.Created;
    // A clip document was only copied out and gets its old name back. On a removable drive no
    // handle is kept, and elsewhere one is attached when there is none or the name has changed.
    if (clip) {
        doc.FileName = oldName;
        Options().Internal.SaveSelAs_DefDocFmt = static_cast<uint8_t>(format);
    } else if (IsRemovableDrive(name)) {
        doc.File.CloseHandle();
    } else if (doc.File.Handle < 0 || oldName != name) {
        AttachFileHandle(doc);
    }
    // Has to come after the name is settled above, because it notes the state of whatever file
    // doc.FileName names at this moment.
    RememberFileState(doc);
    DiscardSafeCopy(doc);
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->WindowHost().DocumentsChanged();
    SaveServices().ClipLibraryChanged();
    FileDialogs().RefreshInterface();
    return srSaved;
}

// The dialog loop of Save Copy As and Save As Template: the chosen file, or empty on Cancel.
// accept may refuse a name (after telling the user) to show the dialog again.
template <class Accept> std::string RunSaveLoop(TFileDialogRequest& request, Accept accept) {
    for (;;) {
        TFileDialogRequest asked = request;
        if (!FileDialogs().Run(asked)) return {};
        std::string chosen = CanonicalizePath(asked.FileName);
        int32_t format = FormatOfSaveFilterIndex(asked.FilterIndex);
        ReconcileNameAndType(chosen, format);
        // The type is handed back through request: callers read FilterIndex after the loop to
        // learn the format, which may have come from a typed extension.
        request.FilterIndex = SaveFilterIndexOfFormat(format);
        request.FileName = chosen;
        if (PathTooLong(chosen)) {
            ShowErrorMessage(FillPlaceholders("Cannot create file \"%s\".", {chosen}));
            continue;
        }
        // accept is asked last, when the name has its final extension, so its test for open
        // documents sees the file that would be written.
        if (accept(chosen)) return chosen;
    }
}

// Writes the document to the file in the format (asking the password of an encrypted
// one); the document's own format and password are kept.
uint8_t SaveCopyInFormat(TDoc& doc, const std::string& file, int32_t format) {
    // Keep is not called, so the password typed for the copy is dropped at the end whether or not
    // the copy was written.
    TPasswordKeeper password(doc);
    if (format == dfCOD && !AskDocumentPassword(doc)) return srCancelled;
    const int32_t ownFormat = doc.FormatCode;
    // SaveToFile takes the format from the document, hence the switch. It turns exceptions from
    // Save into a result, so the line that switches back is reached.
    doc.FormatCode = format;
    const uint8_t result = SaveToFile(doc, file, false);
    doc.FormatCode = ownFormat;
    return result;
}

} // namespace

uint8_t SaveCopyAs(TDoc& doc) {
    TFileDialogRequest request;
    request.Kind = fdSaveDocument;
    request.Title = "Save Copy As...";
    request.Filter = SaveDocumentFilter();
    request.FilterIndex = SaveFilterIndexOfFormat(doc.FormatCode);
    const std::string own = doc.File.ClipDocument
                                ? doc.SuggestFileName(WithExtension("Clip", doc.FormatCode), false)
                                : NameOf(doc.FileName);
    // For a document that was never saved, or lies in a temporary folder, this is the folder last
    // used or the documents folder.
    request.InitialDir = SaveDialogFolder(doc);
    request.FileName = request.InitialDir + own;
    const std::string file = RunSaveLoop(request, [&](const std::string& chosen) {
        if (!IsOtherOpenDocument(doc, chosen)) return true;
        WarnOverwrite(chosen);
        return false;
    });
    if (file.empty()) return srCancelled;
    const uint8_t result =
        SaveCopyInFormat(doc, file, FormatOfSaveFilterIndex(request.FilterIndex));
    // The copy becomes a recent file, although the open document stays with its own file.
    if (result == srSaved)
        if (TDocDispatcher* dispatcher = GetDocDispatcher()) dispatcher->AddToRecentLists(file);
    return result;
}

uint8_t SaveAsTemplate(TDoc& doc) {
    const std::string templates = WithSlash(GetTemplatesFolder());
    ForceFolder(templates);
    // Existence is tested separately, so the message also covers a folder that could not be made.
    if (!FolderExists(templates)) {
        ShowErrorMessage(FillPlaceholders("Cannot create folder \"%s\".", {templates}));
        return srFailed;
    }
    const int32_t format = Options().General.DefDocTemplates.DefDocFmt;
    TFileDialogRequest request;
    request.Kind = fdSaveDocument;
    request.Title = "Save Document As Template...";
    request.Filter = SaveDocumentFilter();
    request.FilterIndex = SaveFilterIndexOfFormat(format);
    request.InitialDir = templates;
    request.FileName =
        templates + WithExtension(doc.File.ClipDocument ? doc.SuggestFileName("Template.", false)
                                                        : NameOf(doc.FileName),
                                  format);
    bool own = false;
    const std::string file = RunSaveLoop(request, [&](const std::string& chosen) {
        // A subfolder is accepted, but a file elsewhere is refused and the dialog comes back.
        if (!IsPathInFolder(chosen, templates)) {
            ShowInfoMessage(
                FillPlaceholders("Document templates should be stored under this folder (or any "
                                 "of its subfolders):\r\r%s",
                                 {templates}));
            return false;
        }
        // Set on each try, so after the loop it tells about the accepted name.
        own = chosen == doc.FileName;
        if (own || !IsOtherOpenDocument(doc, chosen)) return true;
        WarnOverwrite(chosen);
        return false;
    });
    if (file.empty()) return srCancelled;
    // Choosing the document's own file is a normal save. Written as a copy instead, the remembered
    // file state would be out of date, and the next save would report a change by another program.
    if (own) return SaveDocument(doc);
    return SaveCopyInFormat(doc, file, FormatOfSaveFilterIndex(request.FilterIndex));
}

uint8_t SaveToFile(TDoc& doc, const std::string& name, bool asHtml) {
    if (PathTooLong(name)) {
        ShowErrorMessage(FillPlaceholders("Cannot create file \"%s\".", {name}));
        return srFailed;
    }
    // copies of a document in a format we only read (backups, safe copies) are RTF
    const int32_t format = IsFormatSaveable(doc.FormatCode) ? doc.FormatCode : int32_t{dfRTF};
    TDocSavingOptions options = WholeDocument(doc, format, sfCopy);
    // While Copying is set and there is a selection, only the range between its bounds is written
    // instead of the whole text.
    if (SaveEnvironment().Copying && doc.HasSelection() && doc.Selection)
        doc.Selection->GetBounds(options.Range);
    if (asHtml) {
        options.Flags = sfCopy | sfHtml;
        options.Format = 6;
    }
    // Save writes to doc.FileName, so the name is switched for the call. Exceptions are caught to
    // make sure the real name comes back. No backup is made and no file state is noted.
    const std::string ownName = doc.FileName;
    doc.FileName = name;
    uint8_t result = srFailed;
    try {
        result = doc.Save(options) == 0 ? srSaved : srFailed;
    } catch (...) {
        result = srFailed;
    }
    doc.FileName = ownName;
    return result;
}

bool SaveRangeToFile(TDoc& doc, const std::string& name, int32_t format) {
    if (!doc.Selection || !doc.HasSelection()) return false;
    if (PathTooLong(name)) {
        ShowErrorMessage(FillPlaceholders("Cannot create file \"%s\".", {name}));
        return false;
    }
    // A multiple selection, or a table piece for DOCX, is gathered into a clip document
    // first: its ranges then form one text the writers can take.
    std::unique_ptr<TDavevuVode> scratch;
    TDoc* writer = &doc;
    TDocSavingOptions options;
    doc.Selection->GetBounds(options.Range);
    // The bounds of a multiple selection would take in the unselected text between its parts, so
    // they can be used directly only for a contiguous one.
    if (!doc.IsSelectionContiguous() || (format == dfDOCX && doc.GetTableRow(doc.Caret.Par))) {
        try {
            scratch = std::make_unique<TDavevuVode>(doc);
            scratch->AppendSelection(doc);
        } catch (...) {
            return false;
        }
        // writer points into scratch, which therefore has to live until Save has returned. The
        // range now refers to the clip document and no longer to doc.
        writer = scratch->ClipDoc.get();
        options.Range = ClipContentRange(*writer);
    }
    options.Format = format;
    options.Flags = sfCopy;
    options.OwnFileName = doc.FileName;
    const std::string ownName = writer->FileName;
    writer->FileName = name;
    // Set on the original document even when the clip document does the writing.
    doc.File.SavingSelection = true;
    uint8_t result = 2;
    try {
        result = writer->Save(options);
    } catch (...) {
        result = 2;
    }
    doc.File.SavingSelection = false;
    writer->FileName = ownName;
    return result == 0;
}

uint8_t SaveSelectionAs(TDoc& doc) {
    if (!doc.Selection || !doc.HasSelection()) return srCancelled;
    TInternalOptions& internal = Options().Internal;
    int32_t format = internal.SaveSelAs_DefDocFmt;
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    // the text of the selection, but not beyond its first paragraph
    const TPar* first = doc.GetParagraph(bounds.Start.Par);
    // Within one paragraph the selection's own end is used; otherwise the text stops at the end of
    // the first. A start at 30 in a paragraph of 40 characters gives 10 characters.
    const int32_t end = bounds.Start.Par == bounds.End.Par ? bounds.End.Offset
                        : first                            ? first->CharCount()
                                                           : bounds.Start.Offset;
    std::string text = doc.GetSpanTextAnsi({bounds.Start, std::max(0, end - bounds.Start.Offset)});
    // At most the first 50 bytes serve as the name. If cleaning leaves nothing, a fixed word
    // stands in, so the dialog does not open with a bare extension.
    std::string proposed = CleanFileNameChars(text.substr(0, 50), false);
    if (proposed.empty()) proposed = "Selection";

    TFileDialogRequest request;
    request.Kind = fdSaveDocument;
    request.Title = "Save Selection As";
    request.Filter = SaveDocumentFilter();
    request.FilterIndex = SaveFilterIndexOfFormat(format);
    request.InitialDir = SaveDialogFolder(doc);
    request.FileName = request.InitialDir + WithExtension(proposed, format);

    // The title and the properties dialog below change doc.Props directly, although they are meant
    // for the new file, so the document's own set is saved here and put back at the end.
    const TDocProps props = doc.Props;
    TPasswordKeeper password(doc);
    std::string file;
    for (;;) {
        file = RunSaveLoop(request, [&](const std::string& chosen) {
            if (!IsOtherOpenDocument(doc, chosen)) return true;
            WarnOverwrite(chosen);
            return false;
        });
        if (file.empty()) return srCancelled;
        format = FormatOfSaveFilterIndex(request.FilterIndex);
        // When the user declines the loss of formatting, the dialog returns with the default
        // document format selected, and the warning mark is cleared so that the next choice is
        // checked afresh.
        if (!doc.CheckFormatLoss(&bounds, format)) break;
        request.FilterIndex = SaveFilterIndexOfFormat(Options().General.DefDocTemplates.DefDocFmt);
        doc.File.FormatLossWarned = false;
    }
    // Cancelling here can return directly, since the properties have not been changed yet.
    if (format == dfCOD && !AskDocumentPassword(doc)) return srCancelled;
    std::string title = CleanFileNameChars(text, true);
    // Punctuation and spaces at the end of the selected text would look odd in a title. An empty
    // result leaves the document's title in use.
    while (!title.empty() && (title.back() == '.' || title.back() == ' ' || title.back() == ','))
        title.pop_back();
    if (!title.empty()) doc.Props.Title.assign(title.begin(), title.end());

    uint8_t result = srCancelled;
    if (OfferDocumentProperties(doc, true)) {
        if (SaveRangeToFile(doc, file, format)) {
            // The format is remembered only after a successful save, so a failed or cancelled
            // attempt does not change the next proposal.
            internal.SaveSelAs_DefDocFmt = static_cast<uint8_t>(format);
            PlaySoundEvent(SaveSound);
            result = srSaved;
        } else {
            result = srFailed;
        }
    }
    // Reached after success, failure and a cancelled properties dialog alike, so the edits for the
    // selection never stay in the document.
    doc.Props = props;
    SaveServices().ClipLibraryChanged();
    FileDialogs().RefreshInterface();
    return result;
}

} // namespace vel
