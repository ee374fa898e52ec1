// The language chooser as a real dialog: its order, what OK, a double click and Cancel do to
// the language and to the recent languages.

#include "ui/gui/ChooseLang.h"

#include "tests/ui/gui/GuiTestTools.h"
#include "ui/LangManager.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>

#include <utility>

namespace vel {
namespace {

constexpr uint32_t kEnglishUs = 0x0409, kFrench = 0x040C, kGerman = 0x0407;

class ChooseLangTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetLangManager().ClearRecentLangs();
        GetLangManager().AddRecentLang(kGerman);
        GetLangManager().AddRecentLang(kEnglishUs);
    }
    static TChooseLangForm* Form() { return ModalWindow<TChooseLangForm>(); }
    static uint32_t IdAt(int row) {
        return Form()->LangLstBx->item(row)->data(Qt::UserRole).toUInt();
    }
    static void Pick(uint32_t language, int from = 0) {
        for (int i = from; i < Form()->LangLstBx->count(); ++i)
            if (IdAt(i) == language) return Form()->LangLstBx->setCurrentRow(i);
        ADD_FAILURE() << "no item for " << language;
    }
    static void Ok() { Form()->DlgButtons->Buttons[bkOK]->click(); }
    TShellScope shell_;
};

TEST_F(ChooseLangTest, RecentLanguagesComeFirstThenNoneThenEveryLanguage) {
    uint32_t language = kGerman;
    WhileModal({[&] {
        EXPECT_EQ(Form()->RecentCount(), 2);
        EXPECT_EQ(IdAt(0), kEnglishUs);
        EXPECT_EQ(IdAt(1), kGerman);
        EXPECT_EQ(IdAt(2), kLangNone) << "option 1 offers no language";
        EXPECT_EQ(Form()->LangLstBx->currentRow(), 1) << "selected in the recent section";
        EXPECT_EQ(Form()->focusWidget(), Form()->LangLstBx) << "typing finds a language";
        EXPECT_EQ(Form()->LangLstBx->count(),
                  3 + static_cast<int>(GetLangManager().Names().size()));
        Ok();
    }});
    EXPECT_FALSE(ChooseLanguage(language, kOfferNoLanguage, "Language", 16000))
        << "the same language with option 1";
    WhileModal({[&] { Ok(); }});
    EXPECT_TRUE(ChooseLanguage(language, kReportUnchanged, "Language", 16000));
    EXPECT_EQ(language, kGerman);
}

TEST_F(ChooseLangTest, AChoiceFromTheFullListLeadsTheNextChooser) {
    uint32_t language = kEnglishUs;
    WhileModal({[&] {
        Pick(kFrench, Form()->RecentCount());
        Ok();
    }});
    EXPECT_TRUE(ChooseLanguage(language, kOfferNoLanguage, "Language", 16000));
    EXPECT_EQ(language, kFrench);
    EXPECT_EQ(GetLangManager().RecentLangs(),
              (std::vector<uint32_t>{kFrench, kEnglishUs, kGerman}));

    // A double click is OK; Cancel leaves language and history alone.
    WhileModal({[&] {
        EXPECT_EQ(IdAt(0), kFrench);
        Pick(kGerman);
        QListWidget* list = Form()->LangLstBx;
        const QPointF at = list->visualItemRect(list->currentItem()).center();
        QWidget* view = list->viewport();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
    }});
    EXPECT_TRUE(ChooseLanguage(language, kOfferNoLanguage, "Language", 16000));
    EXPECT_EQ(language, kGerman);
    const std::vector<uint32_t> before = GetLangManager().RecentLangs();
    WhileModal({[&] {
        Pick(kFrench);
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ChooseLanguage(language, kOfferNoLanguage, "Language", 16000));
    EXPECT_EQ(language, kGerman);
    EXPECT_EQ(GetLangManager().RecentLangs(), before);
}

TEST_F(ChooseLangTest, AnUnnamedLanguageGetsAnEntryOfItsOwn) {
    uint32_t language = 0x7F7F;
    WhileModal({[&] {
        const QListWidgetItem* item = Form()->LangLstBx->currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), "<Another language (ID: 32639)>");
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    ChooseLanguage(language, 0, "Language", 16000);
}

TEST(ControlTree, CustomChildrenTakeTheNameOthersArial) {
    QWidget panel;
    auto* label = new QLabel("x", &panel);
    auto* custom = new QWidget(&panel);
    custom->setProperty("custom", true);
    auto* inner = new QWidget(custom);
    inner->setProperty("custom", true);
    SetControlTreeFontName(panel, "Liberation Serif");
    EXPECT_EQ(panel.font().family(), "Liberation Serif");
    EXPECT_EQ(label->font().family(), "Arial");
    EXPECT_EQ(custom->font().family(), "Liberation Serif");
    EXPECT_EQ(inner->font().family(), "Liberation Serif");
}

// Qt finds glyphs by script: a font for a language whose script its family lacks gets a
// family that has it right after its own; a font that has it stays as it is.
TEST(FontForLanguage, AFamilyWithTheLanguagesScriptFollowsTheFontsOwn) {
    const auto chinese = QFontDatabase::SimplifiedChinese;
    const QStringList covering = QFontDatabase::families(chinese);
    QString lacking;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
        if (!QFontDatabase::writingSystems(family).contains(chinese)) lacking = family;
    if (covering.isEmpty() || lacking.isEmpty()) GTEST_SKIP() << "no fonts to tell apart";

    QFont font(lacking);
    SetFontCharsetForLanguage(font, 0x0804); // Chinese (PRC), code page 936
    ASSERT_EQ(font.families().size(), 2);
    EXPECT_EQ(font.families()[0], lacking);
    EXPECT_TRUE(QFontDatabase::writingSystems(font.families()[1]).contains(chinese));

    // Which families cover what depends on the fonts a machine has (a Chinese face such as
    // Droid Sans Fallback reports no Latin), so each case takes a family by what it covers.
    auto familyCovering = [&](QFontDatabase::WritingSystem other, bool covers) {
        for (const QString& family : covering)
            if (QFontDatabase::writingSystems(family).contains(other) == covers) return family;
        return QString();
    };
    // A family that covers the language's script is left alone.
    for (const auto& [language, system] :
         {std::pair{0x0804u, chinese}, std::pair{0x0409u, QFontDatabase::Latin}}) {
        const QString family = familyCovering(system, true);
        if (family.isEmpty()) continue;
        QFont own(family);
        SetFontCharsetForLanguage(own, language);
        EXPECT_EQ(own.families(), QFont(family).families()) << language;
    }
    // One that covers Chinese alone gets a Latin family behind it for English.
    if (const QString chineseOnly = familyCovering(QFontDatabase::Latin, false);
        !chineseOnly.isEmpty()) {
        QFont own(chineseOnly);
        SetFontCharsetForLanguage(own, 0x0409);
        ASSERT_EQ(own.families().size(), 2);
        EXPECT_EQ(own.families()[0], chineseOnly);
        EXPECT_TRUE(
            QFontDatabase::writingSystems(own.families()[1]).contains(QFontDatabase::Latin));
    }
}

} // namespace
} // namespace vel
