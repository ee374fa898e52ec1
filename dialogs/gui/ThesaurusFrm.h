#pragma once
// The thesaurus window: the meanings of the looked-up word or phrase on the left, the
// synonyms of the chosen meaning on the right, the replacement below. A click on a synonym
// takes it as the replacement, a double click (or "&Look Up") looks it up in turn; OK
// ("&Replace") gives the replacement back when the phrase may be replaced.

#include "language/Thesaurus.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vel {

class TThesaurusForm : public TStdDlgForm {
public:
    using TLookup = std::function<std::vector<TThesaurusMeaning>(std::u16string_view)>;
    TThesaurusForm(const std::u16string& phrase, bool canReplace, TLookup lookup);

    // Looks the text up and shows its meanings; the first meaning's synonyms show.
    void LookUp(const std::u16string& text);
    std::u16string Replacement() const;

    QLineEdit* LookedUpEdt = nullptr;
    QPushButton* LookUpBtn = nullptr;
    QListWidget* MeaningsLstBx = nullptr;
    QListWidget* SynonymsLstBx = nullptr;
    QLineEdit* ReplaceEdt = nullptr;
    QLabel* NotFoundLbl = nullptr;

private:
    void ShowSynonyms(int meaning);
    TLookup lookup_;
    std::vector<TThesaurusMeaning> meanings_;
};

// The program's thesaurus window over the language's thesaurus: true with the replacement
// when the user chose Replace.
bool ShowThesaurusWindow(const std::u16string& phrase, bool canReplace, int32_t language,
                         std::u16string& replacement);

} // namespace vel
