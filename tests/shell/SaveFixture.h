/*
 * Swaps process-wide state for scratch versions around each test: the constructor redirects the
 * state folder variable and installs its own options, message box, file dialogs and dispatcher,
 * and the destructor puts back or clears each of them. A test writes an RTF file with File, turns
 * it into a document with Open or OpenModified, and runs the tested code against the global
 * dispatcher. Scripted answers go in through Dialogs, and what was asked is read back from Dialogs
 * and Box.
 */
#pragma once
// A scratch user for the saving, safe-copy and file-command tests: HOME and the XDG folders
// in a temporary folder (the safe copies' state folder too), default options, the recording
// message box and file dialogs, and a dispatcher of hidden documents.

#include "core/CommandLine.h"
#include "core/ConstTables.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/SafeCopies.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vel::test {

inline const char* const HelloRtf = "{\\rtf1\\ansi Hello world\\par}";

class SaveFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
    }
    SaveFixture() : saved_(Options()) {
        const char* state = std::getenv("XDG_STATE_HOME");
        // Copied before setenv, which may invalidate the pointer from getenv. An unset variable is
        // kept as an empty string, which the destructor takes as the sign to unset it again.
        savedState_ = state ? state : "";
        setenv("XDG_STATE_HOME", (Home.Root + "home/.local/state").c_str(), 1);
        OptionsHolder().SetDefaults(Options());
        SetMessageBoxService(&Box);
        SetFileDialogService(&Dialogs);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        Folder = Home.Root + "docs/";
        std::filesystem::create_directories(Folder);
    }
    ~SaveFixture() override {
        // The dispatcher is dropped while the recording services are still registered; they in
        // turn are unregistered here because they point to members that are destroyed after this
        // body.
        SetDocDispatcher(nullptr);
        SetActiveDocument(nullptr);
        ReleaseInstanceSafeCopyFolder(true);
        SetFileDialogService(nullptr);
        SetMessageBoxService(nullptr);
        CmdLineFiles.clear();
        StartMode = 0;
        Options() = saved_;
        if (savedState_.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", savedState_.c_str(), 1);
    }
    static TDocDispatcher& D() { return *GetDocDispatcher(); }

    std::string File(const std::string& name, const std::string& text = HelloRtf) {
        Touch(Folder + name, text);
        return Folder + name;
    }
    // Opens a file of the scratch folder as a document.
    TDoc& Open(const std::string& name, const std::string& text = HelloRtf) {
        const std::string path = File(name, text);
        EXPECT_TRUE(D().OpenDocument(path, DETECT_FORMAT, 0)) << path;
        // The new document is expected at the end of the dispatcher's list, so the third one
        // opened is number 2.
        return *D().GetDocument(D().DocumentCount() - 1);
    }
    // A document that changed since it was opened.
    TDoc& OpenModified(const std::string& name, const std::string& text = HelloRtf) {
        TDoc& doc = Open(name, text);
        doc.SetModified(true);
        // Being modified and having changed since the last safe copy are separate marks, so both
        // are set.
        doc.SetFlag(flChangedSinceSafeCopy, true);
        return doc;
    }
    static std::string FirstParagraph(const TDoc& doc) {
        const TPar* par = doc.GetParagraph(0);
        std::string text = doc.GetSpanTextAnsi({{0, 0}, par ? par->CharCount() : 0});
        // Strips trailing control characters such as a paragraph mark (13). The cast matters where
        // char is signed: 0xE9 would otherwise compare as -23 and an accented ending would be
        // lost.
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
            text.pop_back();
        return text;
    }
    bool Asked(const std::string& words) const {
        return std::any_of(Box.Asked.begin(), Box.Asked.end(), [&](const TMessageDlgInfo& m) {
            return m.Text.find(words) != std::string::npos;
        });
    }
    static std::string Read(const std::string& path) { return ReadFileOrEmpty(path); }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TFileDialogService Dialogs;
    std::string Folder;

private:
    TOptions saved_;
    std::string savedState_;
};

} // namespace vel::test
