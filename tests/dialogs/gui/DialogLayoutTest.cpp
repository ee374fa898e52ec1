// Dialogs as the user sees them, on the offscreen platform: no label or button stands over
// another, none is cut (its text wider than the control, or the control outside the dialog),
// and a label's access key is shown as an underline, never as a literal "&".

#include "dialogs/gui/AutocorrectForm.h"
#include "dialogs/gui/AutocorrectOptionsForm.h"
#include "dialogs/gui/BackupDlgs.h"
#include "dialogs/gui/DateTimeDlgs.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ListFrm.h"
#include "dialogs/gui/PasswordDlgs.h"
#include "dialogs/gui/TabsFrmt.h"
#include "dialogs/gui/ZoomDlgs.h"

#include "core/Settings.h"

#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/ops/ListGallery.h"
#include "language/AutocorrectRules.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/ui/gui/LayoutFaults.h"
#include "ui/gui/DlgButtons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {
namespace {

using layout::ExpectTidy;
using layout::LayoutFaults;

TEST(DialogLayout, AutoCorrectOptionsShowTheirAccessKeysAndNothingOverlaps) {
    TBoxScope boxes;
    TAutocorrectLangOptions rules{0x409};
    TAutocorrectOptionsForm form(nullptr, rules, "English (United States)");
    ExpectTidy(form, "AutoCorrect Options");
}

// The AutoCorrect prompt is wide enough for its title with the longest language names, so
// the title bar does not cut the language in the middle; the prompt itself is tidy.
TEST(DialogLayout, TheAutoCorrectPromptShowsItsWholeTitle) {
    TAutocorrectForm form(nullptr, nullptr);
    for (const char* language : {"English (United States)", "Portuguese (Brazil)",
                                 "Serbian (Latin, Bosnia and Herzegovina)"}) {
        form.setWindowTitle(QString("AutoCorrect: %1").arg(language));
        form.ShowPrompt(u"Capitalize the first letter of a sentence", u"The", u"The");
        QApplication::processEvents();
        QFont bold = form.font();
        bold.setBold(true);
        EXPECT_GE(form.width(), QFontMetrics(bold).horizontalAdvance(form.windowTitle()) + 48)
            << language;
        for (const std::string& fault : LayoutFaults(form))
            ADD_FAILURE() << language << ": " << fault;
    }
}

// Dialogs that stand alone, opened as the user first sees them.
TEST(DialogLayout, SmallDialogsAreTidy) {
    TBoxScope boxes;
    TCharFormat plain;
    plain.W.fill(0);
    plain[cfFont] = kUndefinedWord;
    plain[cfSize] = 24;
    plain[cfUnderlineColor] = plain[cfColor] = plain[cfHighlight] = AUTOMATIC_COLOR;
    plain[cfScale] = 100;
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
        {"Default Zoom", [] { return std::make_unique<TDefZoomForm>(100); }},
        {"Password for saving", [] { return std::make_unique<TEncPswdForSavingForm>(); }},
        {"Password for opening", [] { return std::make_unique<TEncPswdForOpeningForm>(); }},
        {"Delete Backup Files", [] { return std::make_unique<TDelBackupFilesForm>(); }},
        {"Tab stop", [] { return std::make_unique<TEditTabStopForm>(720); }},
        {"Date and Time", [] { return std::make_unique<TDateTimeForm>(); }},
        {"Font", [&plain] { return std::make_unique<TFontFormatForm>(plain, 0, 0); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        ExpectTidy(*dialog, name);
    }
}

// The list dialog on each of its panels: no list, a bulleted level, a numbered outline level.
TEST(DialogLayout, TheListDialogOnEachOfItsPanels) {
    TBoxScope boxes;
    TDoc doc{true};
    const std::string savedGallery = Options().ListGallery;
    Options().ListGallery.clear();
    FreeListGallery();
    LoadListGallery(true);
    struct TRestore {
        std::string Gallery;
        ~TRestore() {
            FreeListGallery();
            Options().ListGallery = Gallery;
        }
    } restore{savedGallery};
    const std::vector<const TAutoList*> bulleted = ListGalleryKind(0);
    const std::vector<const TAutoList*> outline = ListGalleryKind(2);
    ASSERT_FALSE(bulleted.empty());
    ASSERT_FALSE(outline.empty());
    const std::pair<const char*, const TAutoList*> cases[] = {
        {"no list", nullptr}, {"bulleted", bulleted[0]}, {"outline", outline[0]}};
    for (const auto& [name, list] : cases) {
        TGenerateListPreviewOptions options;
        TListFormatResult result;
        WhileModal({[&, name = name] {
            auto* form = ModalWindow<TListForm>();
            ASSERT_TRUE(form);
            for (const std::string& fault : LayoutFaults(*form))
                ADD_FAILURE() << "list dialog, " << name << ": " << fault;
            EXPECT_EQ(form->LvlLbl->isVisible(), form->LvlLstBx->isVisible())
                << name << ": the \"Level:\" label goes with its list";
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        EditListFormat(list, false, 0, &doc, "List", options, lfShowGallery, result);
    }
}

} // namespace
} // namespace vel
