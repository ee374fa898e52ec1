#pragma once
// "Save As eBook": the book's ten metadata texts, its cover (thumbnails of the document's
// candidate pictures, or "(None)"), and the export options, which change while the dialog
// is open and are put back by Cancel. Its two small dialogs: "Page margins" and "Font
// Embedding Exceptions".

#include "output/EpubSession.h"
#include "ui/gui/Forms.h"

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace vel {

class TEditW;

class TEbookForm : public TStdDlgForm {
public:
    explicit TEbookForm(TEbookSession& session);

    TEbookSession& Session;
    // In key order: title, author, subject, description, publisher, identifier, coverage,
    // rights, price, date.
    std::array<TEditW*, 10> Edits{};
    TEditW*& TitleEdt = Edits[0];
    TEditW*& DateEdt = Edits[9];
    // Item 0 "(None)", then the candidates and the picture file taken, then "Load from file".
    QComboBox* CoverCmbBx = nullptr;
    QCheckBox* MargChkBx = nullptr;
    QPushButton* MargSetupBtn = nullptr;
    QComboBox* FntCmbBx = nullptr;
    QPushButton* EmbedExBtn = nullptr;
    QCheckBox* NoteContNumChkBx = nullptr;
    QCheckBox* EncloseNoteRefChkBx = nullptr;
    QPushButton* PreviewBtn = nullptr;

    // The texts and the cover into the session; false (after the message, the box with the
    // fault focused) when the dialog must stay.
    bool Validate();
    void DlgButtonClick(QObject* sender) override;

private:
    void Preview();
    // "Load from file": the program's Open Picture dialog, then the file as the cover entry.
    void LoadCoverFromFile();
    bool filling_ = false;
};

// "Page margins": the four margin texts and the unit; true on OK (the options changed).
bool EditEbookMargins();

class TEbookPgMargForm : public TStdDlgForm {
public:
    TEbookPgMargForm();
    TEditW* TopEdt = nullptr;
    TEditW* LeftEdt = nullptr;
    TEditW* RightEdt = nullptr;
    TEditW* BottomEdt = nullptr;
    QComboBox* UnitCmbBx = nullptr;
    void DlgButtonClick(QObject* sender) override;
};

// "Font Embedding Exceptions": the fonts that are never embedded.
class TEbookEmbedForm : public TStdDlgForm {
public:
    TEbookEmbedForm();
    QListWidget* FontList = nullptr;
    void DlgButtonClick(QObject* sender) override;
};

// The dialogs of the command on Qt: the target file dialog and the form.
class TQtEbookUi : public TEbookUi {
public:
    bool ChooseTarget(std::string& file) override;
    bool RunForm(TEbookSession& session) override;
    bool ChooseCoverFile(std::string& file) override;
};
// Installs the Qt dialogs for the command (the main window does at start-up).
void InstallEbookDialogs();

} // namespace vel
