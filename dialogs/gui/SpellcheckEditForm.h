#pragma once
// The "Spellcheckers & Dictionaries" dialog and the spelling backup it runs in.
//
// The dialog changes files at once (an uninstall deletes them, a new user dictionary makes
// one), so every file the spellcheckers use is copied aside first and Cancel copies the
// copies back. The backup only ever reads, writes or deletes files inside the spellcheck
// folder: the system's Hunspell dictionaries are never copied, overwritten or deleted; an
// uninstalled system dictionary is listed in the spellcheck folder instead, so that the next
// scan leaves it out (and Cancel restores that list too).

#include "ui/gui/FileDialogs.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

namespace vel {

class TSpellchecker;
class TSpellcheckManager;

// The process-wide backup of the spellcheckers' files.
struct TSpellcheckerBackup {
    bool Active = false;
    std::string Folder; // the work folder holding the copies
    // Original path and its copy; an empty copy: the file did not exist and is deleted again
    // by a restore.
    std::vector<std::pair<std::string, std::string>> Pairs;
};
const TSpellcheckerBackup& SpellcheckerBackup();

void BackupSpellcheckerFiles(TSpellcheckManager& manager);
void BackupSpellcheckerFile(TSpellcheckManager& manager, const std::string& path);
// Frees every checker, puts the saved files back and scans again. False when some file
// could not be restored (the user was told which).
bool RestoreSpellcheckerFiles(TSpellcheckManager& manager);
void DiscardSpellcheckerBackup(TSpellcheckManager& manager);

// Removes the checker and the files only it uses (inside the spellcheck folder).
void UninstallSpellchecker(TSpellcheckManager& manager, TSpellchecker* checker);

class TSpellcheckEditForm : public TStdDlgForm {
public:
    explicit TSpellcheckEditForm(TSpellcheckManager& manager, QWidget* parent = nullptr);

    QListWidget *SystemLstBx = nullptr, *UsrLexLstBx = nullptr, *MainLexLstBx = nullptr;
    QPushButton *UninstallBtn = nullptr, *AddBtn = nullptr, *RemoveBtn = nullptr, *NewBtn = nullptr,
                *EditBtn = nullptr;
    // The file dialogs of "Add..." and "New..." (tests answer them through OnShow).
    TOpenDialog AddDlg;
    TSaveDialog NewDlg;

    void Refresh();
    void FillSpellcheckers();
    void FillMainDictionaries();
    void FillUserDictionaries();
    void UninstallClick();
    void AddClick();
    void NewClick();
    void RemoveClick();
    void EditClick();

    TSpellchecker* Current() const;
    int32_t CurrentChecker = 0, CurrentDictionary = 0;

private:
    // Runs the file dialog until it is cancelled or gives a file of the spellcheck folder.
    bool ChooseDictionaryFile(TOpenDialog& dialog, std::string& path);
    TSpellcheckManager& manager_;
    bool updating_ = false;
};

// Fills the list with the file names of `paths` when they differ from its items.
void FillFileNameList(QListWidget& list, const std::vector<std::string>* paths);

// Runs the dialog in a backup of its own, nested in a backup that is active (the Options
// dialog's). True on OK.
bool RunSpellcheckersDialog(TSpellcheckManager& manager, QWidget* parent = nullptr);

} // namespace vel
