/*
 * Edits spellcheckers and their dictionaries directly on disk, inside a process-wide backup that
 * can undo the changes. RunSpellcheckersDialog takes the backup, shows the form, and then either
 * restores the files on Cancel or saves the modified configurations on OK. The Add, New, Remove
 * and Uninstall handlers change the checkers the manager owns and then refill the list boxes from
 * them, so the boxes only mirror that state. CurrentChecker and CurrentDictionary are rows of
 * those boxes and also index the manager's checkers and the current checker's editable lexicons. A
 * backup stays active after a restore; discarding it is what lets BackupSpellcheckerFiles start
 * another.
 */
#include "dialogs/gui/SpellcheckEditForm.h"

#include "core/Languages.h"
#include "core/Paths.h"
#include "core/TempFiles.h"
#include "dialogs/gui/DialogBase.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "platform/system/Files.h"
#include "ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vel {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kEditSpellcheckerHelpTopic = 30000;

// The one record shared by all the backup functions, built on first use. Code outside this file
// reaches it through SpellcheckerBackup, which hands out a const view.
TSpellcheckerBackup& Backup() {
    static TSpellcheckerBackup backup;
    return backup;
}

// The pattern must hold exactly one %s. The result is cut at 2047 bytes, and a percent sign inside
// the argument is copied as plain text because only the pattern is interpreted.
std::string FormatWith(const char* pattern, const std::string& argument) {
    char text[2048];
    std::snprintf(text, sizeof text, pattern, argument.c_str());
    return text;
}

std::string FileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// The spellcheck folder is the only place the dialog and the backup touch files.
bool IsInFolder(const std::string& path, std::string folder) {
    // Trailing slashes go first so that exactly one can be appended below; the size test keeps a
    // bare "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The closing slash makes this a test on whole folder names: with the root "/s/", "/s/a.dic"
    // is inside while "/s2/a.dic" is not.
    const std::string root = CanonicalizePath(folder) + "/";
    const std::string file = CanonicalizePath(path);
    // The strict size comparison also rules out the folder itself, so a match names something
    // below it.
    return file.size() > root.size() && file.compare(0, root.size(), root) == 0;
}

// Looks through both lexicon lists with PathsEqual instead of comparing the strings, so the
// decision to keep a shared file rests on the same path rules everywhere.
bool ListedBy(const TSpellchecker& checker, const std::string& path) {
    auto same = [&](const std::string& other) { return PathsEqual(other, path); };
    return std::any_of(checker.FixedLexicons().begin(), checker.FixedLexicons().end(), same) ||
           std::any_of(checker.EditableLexicons().begin(), checker.EditableLexicons().end(), same);
}

// Derives the second file of a Hunspell pair from the first: "en_US.dic" gives "en_US.aff".
// Nothing checks here that the file exists.
std::string AffixFileOf(const std::string& dictionary) {
    return fs::path(dictionary).replace_extension(".aff").string();
}

std::string LanguageNameOf(const TSpellchecker& checker) {
    return GetLocaleLangName(static_cast<uint32_t>(checker.Language()));
}

// The error_code overload keeps a failed deletion from throwing, so one stubborn file does not
// stop the removal of the others. A missing file is no error.
void RemoveFile(const std::string& path) {
    std::error_code e;
    fs::remove(path, e);
}

} // namespace

const TSpellcheckerBackup& SpellcheckerBackup() {
    return Backup();
}

// ---- the backup ----

void BackupSpellcheckerFile(TSpellcheckManager& manager, const std::string& path) {
    TSpellcheckerBackup& b = Backup();
    // Paths outside the spellcheck folder are skipped silently, which lets callers pass whatever a
    // checker lists, system dictionaries included.
    if (path.empty() || !IsInFolder(path, manager.SpellcheckFolder())) return;
    // The first entry for a path wins, because it holds the state from before the dialog. Entries
    // are restored in order, so a later copy of the same path would bring back the changed
    // contents.
    for (const auto& pair : b.Pairs)
        if (pair.first == path) return;
    std::error_code e;
    if (!fs::is_regular_file(path, e)) return;
    // The copy is named after the index its pair will get: the third entry becomes Folder + "2". A
    // failed copy adds no pair, so the next file takes the same number, and overwrite_existing
    // lets it replace any partial copy.
    const std::string copy = b.Folder + std::to_string(b.Pairs.size());
    if (fs::copy_file(path, copy, fs::copy_options::overwrite_existing, e))
        b.Pairs.push_back({path, copy});
}

namespace {

// A file of the folder that does not exist yet: a restore deletes what the dialog made.
void RecordAbsentFile(TSpellcheckManager& manager, const std::string& path) {
    TSpellcheckerBackup& b = Backup();
    std::error_code e;
    if (!IsInFolder(path, manager.SpellcheckFolder()) || fs::exists(path, e)) return;
    for (const auto& pair : b.Pairs)
        if (pair.first == path) return;
    // The empty copy name is the mark RestoreSpellcheckerFiles reads as "delete this file". The
    // entry also stops a later BackupSpellcheckerFile from saving a file that the dialog itself
    // made.
    b.Pairs.push_back({path, std::string()});
}

} // namespace

void BackupSpellcheckerFiles(TSpellcheckManager& manager) {
    TSpellcheckerBackup& b = Backup();
    // A running backup is left as it is, since starting over would replace the original state with
    // a half-edited one. RunSpellcheckersDialog must therefore move an outer backup aside before
    // calling this.
    if (b.Active) return;
    b.Pairs.clear();
    b.Folder = MakeTempWorkFolder();
    // Copy names are appended as plain text, so the folder has to end in a slash.
    if (!b.Folder.empty() && b.Folder.back() != '/') b.Folder += '/';
    for (const auto& checker : manager.Checkers()) {
        // The lexicon lists below come from the configuration, so it is loaded now where it was
        // not; a checker whose configuration will not load is left out of the backup.
        if (!checker->ConfigurationLoaded() && !checker->LoadConfiguration()) continue;
        checker->Stop();
        // Changes still in memory are written before the copying starts. Otherwise the copies
        // would lack them and Cancel would lose edits made before the dialog opened.
        if (checker->Modified()) checker->SaveConfiguration();
    }
    if (!b.Folder.empty()) {
        for (const auto& checker : manager.Checkers()) {
            if (!checker->ConfigurationLoaded()) continue;
            // The two calls complement each other: an existing description file is copied, a
            // missing one is recorded for deletion. Whichever does not apply returns without
            // adding a pair.
            BackupSpellcheckerFile(manager, checker->DescriptionPath());
            RecordAbsentFile(manager, checker->DescriptionPath());
            for (const std::string& lexicon : checker->FixedLexicons()) {
                // A Hunspell dictionary is a pair of files, so the affix file is saved along with
                // the word list.
                if (checker->IsHunspell()) BackupSpellcheckerFile(manager, AffixFileOf(lexicon));
                BackupSpellcheckerFile(manager, lexicon);
            }
            for (const std::string& lexicon : checker->EditableLexicons())
                BackupSpellcheckerFile(manager, lexicon);
            BackupSpellcheckerFile(manager, checker->WordCachePath());
        }
        // Uninstalling a system dictionary goes through ForgetSystemDictionary, so this list needs
        // the same copy-or-delete treatment as the description files.
        BackupSpellcheckerFile(manager, manager.ForgottenDictionariesPath());
        RecordAbsentFile(manager, manager.ForgottenDictionariesPath());
    }
    b.Active = true;
}

// Pointers to checkers taken before the call are invalid afterwards, because all of them are freed
// and scanned anew. The backup remains active with its pairs, and no active backup counts as
// success.
bool RestoreSpellcheckerFiles(TSpellcheckManager& manager) {
    TSpellcheckerBackup& b = Backup();
    if (!b.Active) return true;
    for (const auto& checker : manager.Checkers())
        checker->WaitForWordCache();
    // The checkers must go before any file is put back: a checker writes its changed files when it
    // is freed, which would overwrite what was just restored.
    manager.FreeSpellcheckers();
    std::string failed;
    for (const auto& [original, copy] : b.Pairs) {
        std::error_code e;
        if (copy.empty()) {
            fs::remove(original, e);
        } else {
            // The folder of the original may have been removed since the backup, so it is made
            // again before the write.
            fs::create_directories(fs::path(original).parent_path(), e);
            // beside the file and renamed over it: a full disk leaves the file as it is
            try {
                WriteFileAtomic(original, ReadWholeFile(copy));
            } catch (const std::system_error& error) {
                e = error.code();
            }
        }
        // A failure is noted and the loop goes on, so the remaining files are still restored. Each
        // failed path goes on a line of its own in the message.
        if (e) failed += "\r" + original;
    }
    // The scan follows the last write so that the new checkers are built from the restored files;
    // it runs after a partial failure too.
    manager.ScanSpellcheckers();
    if (failed.empty()) return true;
    ShowErrorMessage("These spellchecker files could not be restored:" + failed);
    return false;
}

// Ends the backup and keeps the originals as they now are: only the record and the work folder
// with the copies go. Without an active backup nothing happens.
void DiscardSpellcheckerBackup(TSpellcheckManager& manager) {
    TSpellcheckerBackup& b = Backup();
    if (!b.Active) return;
    b.Pairs.clear();
    std::error_code e;
    if (!b.Folder.empty()) fs::remove_all(b.Folder, e);
    b.Folder.clear();
    manager.InvalidateResults();
    b.Active = false;
}

void UninstallSpellchecker(TSpellcheckManager& manager, TSpellchecker* checker) {
    if (!checker) return;
    const std::string& folder = manager.SpellcheckFolder();
    // Finds out whether another checker with a loaded configuration still lists a file. Such a
    // shared lexicon has to survive the uninstall.
    auto listedByOthers = [&](const std::string& path) {
        for (const auto& other : manager.Checkers())
            if (other.get() != checker && other->ConfigurationLoaded() && ListedBy(*other, path))
                return true;
        return false;
    };
    // The paths are collected as string copies while the checker still exists, because the pointer
    // must not be used after RemoveSpellchecker.
    std::vector<std::string> doomed{checker->DescriptionPath(), checker->WordCachePath()};
    std::vector<std::string> forgotten;
    for (const std::string& lexicon : checker->FixedLexicons()) {
        if (listedByOthers(lexicon)) continue;
        // A lexicon outside the folder is not deleted. A Hunspell one is noted as forgotten
        // instead, since its file stays and the next scan would otherwise find it again.
        if (!IsInFolder(lexicon, folder)) {
            if (checker->IsHunspell()) forgotten.push_back(lexicon);
            continue;
        }
        doomed.push_back(lexicon);
        if (checker->IsHunspell()) doomed.push_back(AffixFileOf(lexicon));
    }
    for (const std::string& lexicon : checker->EditableLexicons())
        if (!listedByOthers(lexicon)) doomed.push_back(lexicon);
    // Freed first: a checker writes its changed files when it goes.
    manager.RemoveSpellchecker(checker);
    // The folder test is repeated here because the description, the word cache and the user
    // dictionaries were collected without one.
    for (const std::string& path : doomed)
        if (IsInFolder(path, folder)) RemoveFile(path);
    for (const std::string& path : forgotten)
        manager.ForgetSystemDictionary(path);
}

// ---- the dialog ----

void FillFileNameList(QListWidget& list, const std::vector<std::string>* paths) {
    // A null pointer stands for no checker and empties the list.
    QStringList names;
    if (paths)
        for (const std::string& path : *paths)
            names << QString::fromStdString(FileNameOf(path));
    // An unchanged list is not refilled, which keeps its current row. Case is ignored, so an item
    // "User.tlx" stays as it is when the path now ends in "user.tlx".
    bool same = list.count() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = list.item(i)->text().compare(names[i], Qt::CaseInsensitive) == 0;
    if (same) return;
    list.clear();
    list.addItems(names);
}

TSpellcheckEditForm::TSpellcheckEditForm(TSpellcheckManager& manager, QWidget* parent)
    : TStdDlgForm(420, 330, parent), AddDlg(this), NewDlg(this), manager_(manager) {
    setObjectName("SpellcheckEditForm");
    setWindowTitle("Spellcheckers & Dictionaries");
    SetHelpTopic(kEditSpellcheckerHelpTopic);
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    auto list = [&](const char* caption, int row) {
        auto* label = new QLabel(caption, body);
        auto* box = new QListWidget(body);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row + 1, 0);
        return box;
    };
    auto button = [&](const char* caption, int row, void (TSpellcheckEditForm::*click)()) {
        auto* b = new QPushButton(caption, body);
        // With autoDefault on, a focused button would take over Enter from the dialog's default
        // button.
        b->setAutoDefault(false);
        grid->addWidget(b, row, 1, Qt::AlignTop);
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    SystemLstBx = list("&Spellcheckers:", 0);
    UsrLexLstBx = list("&User dictionaries:", 2);
    MainLexLstBx = list("&Main dictionaries:", 4);
    MainLexLstBx->setEnabled(false);
    UninstallBtn = button("Uninstall", 1, &TSpellcheckEditForm::UninstallClick);
    auto* userButtons = new QVBoxLayout;
    grid->addLayout(userButtons, 3, 1, Qt::AlignTop);
    // Each tuple holds a caption, the handler and the address of the member that receives the
    // button. The handler is captured by value because the loop variables are gone by the time of
    // a click.
    for (auto [caption, click, target] :
         {std::tuple{"Add...", &TSpellcheckEditForm::AddClick, &AddBtn},
          std::tuple{"Remove", &TSpellcheckEditForm::RemoveClick, &RemoveBtn},
          std::tuple{"New...", &TSpellcheckEditForm::NewClick, &NewBtn},
          std::tuple{"Edit...", &TSpellcheckEditForm::EditClick, &EditBtn}}) {
        auto* b = new QPushButton(caption, body);
        b->setAutoDefault(false);
        userButtons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        *target = b;
    }
    connect(SystemLstBx, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refilling and selecting rows in code emits this signal as well. Without the guard
        // Refresh would call itself, and the row -1 of a cleared list would become the current
        // checker.
        if (updating_ || row < 0) return;
        CurrentChecker = row;
        Refresh();
    });
    connect(UsrLexLstBx, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_ && row >= 0) CurrentDictionary = row;
    });
    for (TOpenDialog* d : {static_cast<TOpenDialog*>(&AddDlg), static_cast<TOpenDialog*>(&NewDlg)})
        d->Filter = "Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*";
    AddDlg.Title = "Add Dictionary";
    // Add requires a file that exists; New leaves that option out because its file is still to be
    // created.
    AddDlg.Options |= ofFileMustExist | ofNoReadOnlyReturn;
    NewDlg.Title = "Create New User Dictionary";
    NewDlg.DefaultExt = "tlx";
    NewDlg.Options |= ofNoReadOnlyReturn;
    Refresh();
}

// Gives nullptr when there are no checkers or the row is out of range. The manager keeps
// ownership, so the pointer must be fetched again after an uninstall or a restore.
TSpellchecker* TSpellcheckEditForm::Current() const {
    const auto& checkers = manager_.Checkers();
    if (CurrentChecker < 0 || CurrentChecker >= static_cast<int32_t>(checkers.size()))
        return nullptr;
    return checkers[static_cast<size_t>(CurrentChecker)].get();
}

void TSpellcheckEditForm::Refresh() {
    updating_ = true;
    // This has to come first: it settles CurrentChecker and starts that checker, and the two fills
    // after it read both.
    FillSpellcheckers();
    FillMainDictionaries();
    FillUserDictionaries();
    updating_ = false;
}

void TSpellcheckEditForm::FillSpellcheckers() {
    // The previous value is put back at the end instead of false, so a call from within Refresh
    // does not lift the guard early.
    const bool wasUpdating = updating_;
    updating_ = true;
    std::vector<std::string> names;
    for (const auto& checker : manager_.Checkers()) {
        // A checker that cannot be loaded or has no language still gets a row, named after its
        // description file. Rows and checkers therefore keep the same index, on which Current
        // relies.
        const bool loaded = checker->ConfigurationLoaded() || checker->LoadConfiguration();
        if (loaded && checker->Language() != 0)
            names.push_back(LanguageNameOf(*checker));
        else
            names.push_back(fs::path(checker->DescriptionPath()).stem().string());
    }
    // Language names are no file names: compared and filled as they are.
    bool same = SystemLstBx->count() == static_cast<int>(names.size());
    for (size_t i = 0; same && i < names.size(); ++i)
        same = SystemLstBx->item(static_cast<int>(i))->text().toStdString() == names[i];
    if (!same) {
        SystemLstBx->clear();
        for (const std::string& name : names)
            SystemLstBx->addItem(QString::fromStdString(name));
    }
    const int count = SystemLstBx->count();
    if (count > 0) {
        // The clamp covers a list that has shrunk: row 4 of what are now three rows becomes 2.
        CurrentChecker = std::clamp(CurrentChecker, 0, count - 1);
        if (TSpellchecker* checker = Current(); checker && !checker->Started()) checker->Start();
        SystemLstBx->setCurrentRow(CurrentChecker);
    } else {
        CurrentChecker = 0;
    }
    UninstallBtn->setEnabled(count > 0);
    // The old dictionary row may belong to another checker, so the selection goes back to the top.
    CurrentDictionary = 0;
    updating_ = wasUpdating;
}

void TSpellcheckEditForm::FillMainDictionaries() {
    const TSpellchecker* checker = Current();
    FillFileNameList(*MainLexLstBx, checker ? &checker->FixedLexicons() : nullptr);
}

void TSpellcheckEditForm::FillUserDictionaries() {
    const bool wasUpdating = updating_;
    updating_ = true;
    const TSpellchecker* checker = Current();
    FillFileNameList(*UsrLexLstBx, checker ? &checker->EditableLexicons() : nullptr);
    const int count = UsrLexLstBx->count();
    CurrentDictionary = count > 0 ? std::clamp(CurrentDictionary, 0, count - 1) : 0;
    if (count > 0) UsrLexLstBx->setCurrentRow(CurrentDictionary);
    UsrLexLstBx->setEnabled(checker != nullptr);
    // The list needs just a checker, but the buttons need one that has started; Remove and Edit
    // also need at least one dictionary to act on.
    const bool started = checker && checker->Started();
    AddBtn->setEnabled(started);
    NewBtn->setEnabled(started);
    RemoveBtn->setEnabled(started && count > 0);
    EditBtn->setEnabled(started && count > 0);
    updating_ = wasUpdating;
}

void TSpellcheckEditForm::UninstallClick() {
    TSpellchecker* checker = Current();
    if (!checker) return;
    const std::string question =
        FormatWith("Are you sure that you want to remove the %s spellchecker from Velmoran "
                   "completely?",
                   LanguageNameOf(*checker));
    if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    // This frees the checker, so the local pointer is dead from here on and the selection returns
    // to the first row.
    UninstallSpellchecker(manager_, checker);
    CurrentChecker = 0;
    Refresh();
}

bool TSpellcheckEditForm::ChooseDictionaryFile(TOpenDialog& dialog, std::string& path) {
    const std::string& folder = manager_.SpellcheckFolder();
    dialog.SetInitialDir(folder);
    // The current folder is saved around the file dialog and put back on both ways out, a valid
    // choice and a cancel.
    PushCurrentFolder();
    bool chosen = false;
    while (dialog.Execute()) {
        // A file elsewhere brings a warning and the dialog again. On cancel the caller's path is
        // left untouched.
        if (IsInFolder(dialog.FileName, folder)) {
            path = dialog.FileName;
            chosen = true;
            break;
        }
        ShowWarningMessage(
            FormatWith("Spellchecker files should be stored under this folder:\r\r%s", folder));
    }
    PopCurrentFolder();
    return chosen;
}

void TSpellcheckEditForm::AddClick() {
    TSpellchecker* checker = Current();
    std::string path;
    if (!checker || !ChooseDictionaryFile(AddDlg, path)) return;
    checker->AddLexicon(path, luEditable);
    const auto& list = checker->EditableLexicons();
    // The lexicon is looked up after adding instead of assuming the last row; if it is not listed,
    // the first row is selected.
    const auto found = std::find(list.begin(), list.end(), path);
    CurrentDictionary = found == list.end() ? 0 : static_cast<int32_t>(found - list.begin());
    // FillUserDictionaries clamps CurrentDictionary to the rows it shows, so the wanted row is
    // held aside and set again afterwards.
    const int32_t keep = CurrentDictionary;
    FillUserDictionaries();
    CurrentDictionary = keep;
    if (keep < UsrLexLstBx->count()) UsrLexLstBx->setCurrentRow(keep);
}

void TSpellcheckEditForm::NewClick() {
    TSpellchecker* checker = Current();
    if (!checker) return;
    // Only the file name is proposed, because ChooseDictionaryFile sets the starting folder
    // itself.
    NewDlg.FileName = FileNameOf(checker->GetNewUserLexiconFileName());
    std::string path;
    if (!ChooseDictionaryFile(NewDlg, path)) return;
    checker->AddLexicon(path, luEditableCreate);
    const auto& list = checker->EditableLexicons();
    const auto found = std::find(list.begin(), list.end(), path);
    const int32_t keep = found == list.end() ? 0 : static_cast<int32_t>(found - list.begin());
    FillUserDictionaries();
    CurrentDictionary = keep;
    if (keep < UsrLexLstBx->count()) UsrLexLstBx->setCurrentRow(keep);
}

void TSpellcheckEditForm::RemoveClick() {
    TSpellchecker* checker = Current();
    // The comparison also covers an empty list: row 0 is not below size 0, so nothing is removed.
    if (!checker || CurrentDictionary >= static_cast<int32_t>(checker->EditableLexicons().size()))
        return;
    checker->RemoveLexicon(static_cast<size_t>(CurrentDictionary), true);
    CurrentDictionary = 0;
    FillUserDictionaries();
}

void TSpellcheckEditForm::EditClick() {
    TSpellchecker* checker = Current();
    if (!checker || CurrentDictionary >= static_cast<int32_t>(checker->EditableLexicons().size()))
        return;
    checker->EditLexiconWords(CurrentDictionary);
}

bool RunSpellcheckersDialog(TSpellcheckManager& manager, QWidget* parent) {
    TSpellcheckerBackup& b = Backup();
    TSpellcheckerBackup outer;
    const bool nested = b.Active;
    if (nested) {
        outer = std::move(b);
        // Moving copies the Active flag but does not clear it. Without this reset
        // BackupSpellcheckerFiles would return at once and the dialog would run without copies of
        // its own.
        b = {};
    }
    BackupSpellcheckerFiles(manager);
    bool ok = false;
    {
        // The inner scope destroys the form before a restore frees the checkers it was showing.
        TSpellcheckEditForm form(manager, parent);
        ok = form.ShowModal() == 1;
    }
    if (!ok) {
        RestoreSpellcheckerFiles(manager);
    } else {
        // What the user confirmed is on disk at once, where a later backup finds it.
        for (const auto& checker : manager.Checkers())
            if (checker->ConfigurationLoaded() && checker->Modified()) checker->SaveConfiguration();
    }
    // The inner backup is dropped and the outer one returns with its own copies, so cancelling the
    // outer dialog can still undo what was confirmed here.
    if (nested) {
        DiscardSpellcheckerBackup(manager);
        b = std::move(outer);
    }
    return ok;
}

} // namespace vel
