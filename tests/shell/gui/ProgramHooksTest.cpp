// What the parts of the program ask of the program around them, answered by the running
// program: each case starts the whole program on a document and does what a person or a
// part of the program does, and the program's start-up wiring must answer.

#include "core/ProgramData.h"
#include "dialogs/DialogServices.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/readers/LoadServices.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/Main.h"
#include "shell/StatusBar.h"
#include "shell/gui/Idle.h"
#include "shell/gui/StatusBarWidget.h"
#include "tests/shell/gui/OpenDocumentFixture.h"

#include <QDialog>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vel {
namespace {

using namespace vel::test;

constexpr int32_t ExitCommand = 360, OpenCommand = 120, NextMisspellingCommand = 845;

class ProgramHooksTest : public TOpenDocumentProgramTest {
protected:
    void SetUp() override { PrepareProgram("hooks.rtf", "{\\rtf1 Some text here.\\par}"); }
};

TEST_F(ProgramHooksTest, ExitWaitsWhileAModalDialogIsOpen) {
    RunWith([](TMainForm& form, TDoc&) {
        EXPECT_TRUE(GetCommandManager().IsEnabled(ExitCommand));
        QDialog dialog(&form);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        EXPECT_FALSE(GetCommandManager().IsEnabled(ExitCommand));
        dialog.hide();
        EXPECT_TRUE(GetCommandManager().IsEnabled(ExitCommand));
    });
}

TEST_F(ProgramHooksTest, AClickOnTheSpellingSectionShowsTheNextMisspelling) {
    RunWith([](TMainForm& form, TDoc&) {
        std::vector<int32_t> ran;
        GetCommandManager().RegisterHandler({NextMisspellingCommand,
                                             NextMisspellingCommand,
                                             [&](int32_t id) { ran.push_back(id); },
                                             {}});
        StartupFlag = false; // the status bar shows the document once start-up is over
        form.UpdateUI();
        TStatusBarWidget& bar = *form.StatusBarWidget();
        const QPoint at = bar.SectionRect(ssSpelling).center();
        ASSERT_EQ(bar.SectionAt(at), ssSpelling);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), bar.mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&bar, &event);
        }
        EXPECT_EQ(ran, std::vector<int32_t>{NextMisspellingCommand});
    });
}

TEST_F(ProgramHooksTest, DialogsThatChangeTheFavoritesOrTheClipLibraryHaveThemShownAgain) {
    RunWith([](TMainForm& form, TDoc&) {
        TCommandManager& manager = GetCommandManager();
        manager.StateFlags &= ~static_cast<uint32_t>(sfRebuildFavorites);
        DialogServices().FavoritesChanged();
        EXPECT_NE(manager.StateFlags & sfRebuildFavorites, 0u)
            << "the Favorites menu is made again";
        form.Background().Idle.Requests.ClipLibraryRefresh = false;
        DialogServices().ClipLibraryChanged();
        EXPECT_TRUE(form.Background().Idle.Requests.ClipLibraryRefresh);
    });
}

// Long documents refresh the fields that depend on the layout once the user rests: the
// program tells them how long that has been.
TEST_F(ProgramHooksTest, TheFieldsKnowHowLongTheUserHasRested) {
    RunWith([](TMainForm& form, TDoc&) {
        ASSERT_TRUE(FieldIdleClock());
        form.Background().MarkUserActivity();
        EXPECT_LT(FieldIdleClock()(), 30000);
    });
    EXPECT_FALSE(FieldIdleClock()) << "the clock goes with the program";
}

// A template that is open as a document is used as it stands, unsaved changes and all.
TEST_F(ProgramHooksTest, LoadsTakeAnOpenTemplateAsItStands) {
    RunWith([&](TMainForm&, TDoc&) {
        const std::string templ = GetTemplatesFolder() + "Letter.rtf";
        std::filesystem::create_directories(GetTemplatesFolder());
        WriteFileAtomic(templ, "{\\rtf1 Dear reader,\\par}");
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        ASSERT_TRUE(dispatcher.OpenDocument(templ, DETECT_FORMAT, 0));
        TDoc* opened = dispatcher.FindDocument(templ, true);
        ASSERT_NE(opened, nullptr);
        bool isOpen = false;
        TDoc* found = LoadServices().OpenTemplate("Letter.rtf", isOpen);
        EXPECT_EQ(found, opened);
        EXPECT_TRUE(isOpen);
        if (!isOpen) delete found;
    });
}

// A file another program holds opens for reading only without the question about a copy.
TEST_F(ProgramHooksTest, OpenReadOnlyLeavesAHeldFileAloneAndAsksNothing) {
    const std::string held = Home.Root + "held.rtf";
    WriteFileAtomic(held, "{\\rtf1 Held.\\par}");
    const int holder = open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    RunWith([&](TMainForm&, TDoc&) {
        TFileDialogService dialogs;
        dialogs.Answers.push_back([&](TFileDialogRequest& request) {
            request.Files = {held};
            request.ReadOnly = true;
            return true;
        });
        TFileDialogService& previous = FileDialogs();
        SetFileDialogService(&dialogs);
        Box.Asked.clear();
        EXPECT_TRUE(GetCommandManager().Execute(OpenCommand));
        SetFileDialogService(&previous);
        for (const TMessageDlgInfo& asked : Box.Asked)
            EXPECT_EQ(asked.Text.find("is used by another program"), std::string::npos)
                << asked.Text;
        TDoc* opened = GetDocDispatcher()->FindDocument(held, true);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->Flag(flReadOnly));
    });
    close(holder);
}

} // namespace
} // namespace vel
