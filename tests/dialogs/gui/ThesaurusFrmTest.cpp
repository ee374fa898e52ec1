// The thesaurus window: meanings and their synonyms, a synonym taken as the replacement or
// looked up in turn, and Replace only where the phrase may be replaced.

#include "dialogs/gui/ThesaurusFrm.h"

#include "DialogGuiTools.h"
#include "ui/gui/DlgButtons.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace vel {
namespace {

std::vector<TThesaurusMeaning> Lookup(std::u16string_view word) {
    if (word == u"happy")
        return {{u"(adj) glad", {u"glad", u"content"}},
                {u"(adj) felicitous", {u"felicitous", u"apt (similar term)"}}};
    if (word == u"glad") return {{u"(adj) pleased", {u"pleased"}}};
    return {};
}

TEST(ThesaurusForm, SynonymsOfTheChosenMeaningBecomeTheReplacement) {
    TThesaurusForm form(u"happy", true, Lookup);
    ASSERT_EQ(form.MeaningsLstBx->count(), 2);
    EXPECT_EQ(form.MeaningsLstBx->item(0)->text(), "(adj) glad");
    ASSERT_EQ(form.SynonymsLstBx->count(), 2);
    form.MeaningsLstBx->setCurrentRow(1);
    EXPECT_EQ(form.SynonymsLstBx->item(0)->text(), "felicitous");
    form.SynonymsLstBx->setCurrentRow(1);
    EXPECT_EQ(form.Replacement(), u"apt") << "without how the synonym relates";

    // A double click looks the synonym up; an unknown word says so.
    form.LookUp(u"glad");
    EXPECT_EQ(form.LookedUpEdt->text(), "glad");
    EXPECT_EQ(form.SynonymsLstBx->item(0)->text(), "pleased");
    form.LookUp(u"zzz");
    EXPECT_EQ(form.MeaningsLstBx->count(), 0);
    EXPECT_TRUE(form.NotFoundLbl->text().contains("not in the thesaurus"));
}

TEST(ThesaurusForm, WithoutAPhraseNothingCanBeReplaced) {
    TThesaurusForm form(u"", false, Lookup);
    EXPECT_FALSE(form.DlgButtons->Buttons[0]->isEnabled());
    EXPECT_FALSE(form.ReplaceEdt->isEnabled());
    EXPECT_EQ(form.MeaningsLstBx->count(), 0);
    EXPECT_TRUE(form.NotFoundLbl->text().isEmpty());
}

} // namespace
} // namespace vel
