/*
 * Runs the Sections page's dialogs so that they act on one section only, and opens its break menu
 * and preview. The dialogs also serve commands with a wider choice of scope, so the methods preset
 * the scope to this section, and for columns and page settings the command manager's flags are
 * raised while the dialog is open. What was changed for the call is put back afterwards, so later
 * commands find their former state.
 */
#include "shell/gui/ProgramPanelServices.h"

#include "dialogs/PageSettings.h"
#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/PageFrmt.h"
#include "docwindow/gui/DocPreviewForm.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/NoteCommands.h"
#include "shell/Command.h"
#include "shell/gui/CommandMenus.h"
#include "shell/gui/MainForm.h"

#include <QMenu>

namespace vel {

namespace section_services {
namespace {

constexpr int32_t kApplyToThisSection = 3;
constexpr int32_t kColumnsCommand = 15600;

// Sets the command manager's flags for a dialog run for one section, and puts them back.
class TOneSectionFlags {
public:
    explicit TOneSectionFlags(uint32_t flags)
        : manager_(GetCommandManager()), kept_(manager_.StateFlags) {
        // The initializer list has already copied the old flags into kept_, so the new bits can be
        // added here without losing them. A bit that was set before stays set after the restore.
        manager_.StateFlags |= flags;
    }
    // The whole word is put back, not just the added bits, so a flag changed by other code during
    // the dialog does not outlast it.
    ~TOneSectionFlags() { manager_.StateFlags = kept_; }
    TOneSectionFlags(const TOneSectionFlags&) = delete;
    TOneSectionFlags& operator=(const TOneSectionFlags&) = delete;

private:
    TCommandManager& manager_;
    uint32_t kept_;
};

} // namespace
} // namespace section_services

using namespace section_services;

void TProgramPanelServices::EditSectionColumns(TDoc&) {
    int32_t& applyTo = RememberedColumnsApplyTo();
    // The command takes no scope argument, so the scope goes in through the remembered value, and
    // the earlier one is kept to be restored.
    const int32_t kept = applyTo;
    applyTo = kApplyToThisSection;
    {
        const TOneSectionFlags flags(cfApplyToThisSectionOnly);
        GetCommandManager().Execute(kColumnsCommand);
    }
    applyTo = kept;
}

bool TProgramPanelServices::EditSectionPageSetup(TDoc& doc, TPageSetup& setup,
                                                 const TDocRange& range, int32_t startPage) {
    const TOneSectionFlags flags(cfApplyToThisSectionOnly | cfNoContinuousSectionCheck);
    // Local copies: what the dialog writes to the scope or the range ends with this call, and the
    // caller gets back only setup and the result.
    uint8_t applyTo = kApplyToThisSection;
    TDocRange scope = range;
    return ShowPageSettingsDialog(&doc, setup, applyTo, scope,
                                  cfApplyToThisSectionOnly | cfNoContinuousSectionCheck, startPage);
}

int32_t TProgramPanelServices::EditSectionNoteSettings(TDoc& doc, int32_t kind,
                                                       TNoteSettings& footnotes,
                                                       TNoteSettings& endnotes,
                                                       TCharFormat referenceFormats[2]) {
    TInsertNote_Options options;
    options.ReferenceFormats[0] = referenceFormats[0];
    options.ReferenceFormats[1] = referenceFormats[1];
    // Only 2 stays 2; any other kind, such as 0 or 7, becomes 1.
    options.Kind = static_cast<uint8_t>(kind == 2 ? 2 : 1);
    int32_t applyTo = kApplyToThisSection;
    const int32_t result = ShowNoteDialog(&doc, footnotes, endnotes, true, true, options, applyTo);
    referenceFormats[0] = options.ReferenceFormats[0];
    referenceFormats[1] = options.ReferenceFormats[1];
    return result;
}

void TProgramPanelServices::ShowSectionBreakMenu(int32_t x, int32_t y) {
    TMainForm* form = GetMainForm();
    QMenu* menu = form ? form->GetPopupMenu("SECTBREAK") : nullptr;
    if (!menu) return;
    // Brought up to date before it opens; popup then returns at once, without waiting for a
    // choice.
    TCommandShellServices().UpdateMenu(*menu);
    menu->popup(QPoint(x, y));
}

void TProgramPanelServices::PreviewSectionDocument(TDoc& doc) {
    ShowDocumentPreview(doc);
}

} // namespace vel
