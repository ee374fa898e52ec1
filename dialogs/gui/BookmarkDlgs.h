#pragma once
// The one-line text dialog that asks for a single text (a new bookmark's name, say) with an
// optional check of the typed text, and the "Bookmarks" dialog in which the user picks one
// of the document's bookmarks by name.

#include "ui/gui/Forms.h"

#include <functional>
#include <string>

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vel {

class TDoc;

extern const char* const BookmarkNotFoundMessage;

class TBookmarkForm : public TStdDlgForm {
public:
    TBookmarkForm(TDoc& doc, const std::u16string& selected);
    QLineEdit* NameEdt = nullptr;
    QListWidget* NameLstBx = nullptr;
    QRadioButton* SortByNameRadBtn = nullptr;
    QRadioButton* SortByLocatRadBtn = nullptr;
    std::u16string Chosen;
    void DlgButtonClick(QObject* sender) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(const std::u16string& keep);
    void SortChanged(bool byName);
    void NameTyped();
    TDoc& doc_;
    bool live_ = false;
};

// True with the chosen bookmark name when the dialog ends with OK.
bool ChooseBookmark(TDoc& doc, std::u16string& name);

} // namespace vel
