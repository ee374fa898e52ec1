/*
 * Stands in for the message box and dialog services that dialogs reach through global setters.
 * Each object registers itself when built and sets the service back to null when destroyed, so it
 * must outlive the dialogs that use it. Nothing earlier is restored, so two objects of one kind
 * should not overlap.
 */
#pragma once
// Shared pieces of the dialog GUI tests: recorded message boxes and dialog services that
// remember what the dialogs asked of the shell.

#include "dialogs/DialogServices.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>

namespace vel {

// Message boxes answered from a script and recorded, for the life of a test.
class TBoxScope {
public:
    TBoxScope() { SetMessageBoxService(&Boxes); }
    ~TBoxScope() { SetMessageBoxService(nullptr); }
    TRecordingMessageBox Boxes;
    std::string LastText() const { return Boxes.Asked.empty() ? "" : Boxes.Asked.back().Text; }
};

class TTestDialogServices : public TWindowlessDialogServices {
public:
    TTestDialogServices() { SetDialogServices(this); }
    ~TTestDialogServices() override { SetDialogServices(nullptr); }

    TDoc* Document = nullptr;
    int32_t Language = 0;
    std::vector<int32_t> LanguagesSet, Recent;
    int32_t StatusBarChanges = 0, ClipLibraryChanges = 0, FavoritesChanges = 0;
    std::vector<std::string> Templates;
    TTemplateApplier* Applier = nullptr;

    TDoc* CommandDocument() override { return Document; }
    bool GetDocumentLanguage(TDoc&, int32_t& language) override {
        language = Language;
        return true;
    }
    bool SetDocumentLanguage(TDoc&, int32_t language) override {
        // Only records the request: Language stays as the test set it, and GetDocumentLanguage
        // goes on reporting that.
        LanguagesSet.push_back(language);
        return true;
    }
    std::vector<int32_t> RecentLanguages() override { return Recent; }
    void AddRecentLanguage(int32_t language) override {
        // Erasing first keeps the list free of duplicates and the newest in front: adding 3 to {1,
        // 2, 3} gives {3, 1, 2}.
        std::erase(Recent, language);
        Recent.insert(Recent.begin(), language);
    }
    void ClearRecentLanguages() override { Recent.clear(); }
    std::vector<std::string> TemplatesAndOpenDocuments() override { return Templates; }
    TTemplateApplier& TemplateApplier() override {
        // Applier is borrowed, not owned; while it is null the windowless one serves.
        return Applier ? *Applier : TWindowlessDialogServices::TemplateApplier();
    }
    bool OpenFolder(const std::string&) override { return true; }
    void StatusBarItemsChanged() override { ++StatusBarChanges; }
    void ClipLibraryChanged() override { ++ClipLibraryChanges; }
    void FavoritesChanged() override { ++FavoritesChanges; }
};

} // namespace vel
