#pragma once
// The "Insert Hyperlink" / "Edit Hyperlink" dialog: makes a HYPERLINK field of the selection
// or the caret, or edits the one at the selection. The target is a file, an Internet address
// or "#" and a bookmark name; the display text and a screen tip go with it. The dialog only
// stores what is typed: nothing is opened from here.

#include "ui/gui/Forms.h"

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vel {

class TDoc;
class TField;

// What the dialog asks of the main window. An empty entry answers as a program without that
// part: no file chosen, no open document found.
struct THyperlinkEnvironment {
    // The "Link to File" dialog: a file that exists.
    std::function<bool(std::string& path)> ChooseLinkFile;
    // The main window's open-document dialog, starting at the path given.
    std::function<bool(std::string& path)> ChooseDocument;
    // An open document of that path (not owned).
    std::function<TDoc*(const std::string& path)> FindOpenDocument;
    // The file read through the ordinary loader into a hidden document; nullptr when it
    // could not be read.
    std::function<std::unique_ptr<TDoc>(const std::string& path)> LoadHiddenDocument;
    // The document windows' captions after a hidden document came and went.
    std::function<void()> RefreshCaptions;
};

extern const char* const LockedDisplayText;
extern const char* const HyperlinkTargetMissingMessage;
extern const char* const HyperlinkBookmarkMissingQuestion;
extern const char* const HyperlinkFileNameQuestion;
extern const char* const HyperlinkHexQuestion;
extern const char* const NoBookmarksInDocumentMessage;

class THyperlinkForm : public TStdDlgForm {
public:
    THyperlinkForm(TDoc& doc, int32_t command, THyperlinkEnvironment environment = {});
    QLineEdit* TextEdt = nullptr;
    QLineEdit* TipEdt = nullptr;
    QLineEdit* URLEdt = nullptr;
    QPushButton* FileBtn = nullptr;
    QPushButton* BookmarkBtn = nullptr;
    QPushButton* OtherBookmarkBtn = nullptr;
    QCheckBox* RelPathChkBx = nullptr;
    QPushButton* RmvBtn = nullptr;
    bool TextLocked() const { return locked_; }
    TField* EditedField() const { return field_; }
    void DlgButtonClick(QObject* sender) override;
    // After the dialog closed: carries out OK (the instruction and text) or Cancel (the
    // caret rule). Deactivate has been carried out already.
    void Finish(int32_t result);

private:
    void Prepare(int32_t command);
    void ChooseFile();
    void ChooseActiveBookmark();
    void ChooseOtherBookmark();
    void Deactivate();
    bool CheckTarget();
    std::string Relative(const std::string& path) const;
    TDoc& doc_;
    THyperlinkEnvironment env_;
    TField* field_ = nullptr;
    bool hadSelection_ = false;
    bool selectedHere_ = false; // the dialog selected the field or an address at the caret
    bool locked_ = false;
    bool deactivated_ = false;
    std::u16string address_, location_, tip_;
};

// Runs the dialog for command 4540 (insert) or 4541 (edit) and carries out its result.
bool ShowHyperlinkDialog(TDoc& doc, int32_t command, THyperlinkEnvironment environment = {});

// The last document chosen by "Book&mark from another document..." during this run.
std::string& LastBookmarkDocument();

} // namespace vel
