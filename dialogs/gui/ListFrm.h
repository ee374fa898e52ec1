#pragma once
// The bullets and numbering dialog ("List"): a simple bulleted, simple numbered or outline
// list defined level by level, with the List Gallery (and, for a style, the lists other
// styles control) below. The dialog edits working copies: the document's lists change only
// through what the caller does with the result.

#include "dialogs/ListFormat.h"
#include "engine/ops/ListLevelEditing.h"
#include "panels/ListPreview.h"

#include "ui/gui/Forms.h"
#include "ui/gui/PreviewProviders.h"
#include <QPoint>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QToolButton;
class QWidget;

namespace vel {

class TAutoList;
class TDoc;
class TLevelTextEdit;
class TUpDownEdit;

// The gallery commands of the dialog.
enum : int32_t {
    cmAddToListGallery = 9500,
    cmLoadGalleryList = 9501,
    cmAddNewGalleryList = 9502,
    cmEditGalleryList = 9503,
    cmDeleteGalleryList = 9504,
    cmMoveGalleryListLeft = 9505,
    cmMoveGalleryListRight = 9506,
    cmSetGalleryDefault = 9507,
    cmRestoreListGallery = 9508,
    cmAssociateStyleList = 9520,
    cmDissociateStyleList = 9521
};

class TListForm : public TStdDlgForm {
public:
    explicit TListForm(TGenerateListPreviewOptions& options, uint8_t flags);
    ~TListForm() override;

    // ---- state, set before the dialog is shown ----
    TDoc* Document = nullptr;
    // The working list of each kind; the current one is Working[Kind].
    std::array<std::unique_ptr<TAutoList>, 3> Working;
    int32_t Kind = -1;  // -1: no current list
    bool Mixed = false; // no current list because the selection has several
    int32_t Level = 0;  // current level
    int32_t StartLevel = 0;
    const TAutoList* Associated = nullptr; // the style-controlled list the style uses
    std::vector<const TAutoList*> StyleLists;
    TRememberedLevels Remembered;
    TGenerateListPreviewOptions& PreviewOptions;
    uint8_t Flags = 0;
    bool GalleryChanged = false;

    TAutoList* CurrentList() const;
    TListLevel* CurrentLevel() const;

    // ---- controls ----
    QTabBar* TabCtrl1 = nullptr;
    QLabel* PreviewPntBx = nullptr;
    QListWidget* LvlLstBx = nullptr;
    QLabel* LvlLbl = nullptr; // shows and hides with the level list
    QWidget* LevelTypeRow = nullptr;
    QRadioButton* BulLvlRadBtn = nullptr;
    QRadioButton* NumLvlRadBtn = nullptr;
    QWidget* BulPanel = nullptr;
    QLabel* BulPntBx = nullptr;
    QPushButton* SymbolBtn = nullptr;
    QPushButton* BulFntBtn = nullptr;
    QPushButton* PictureBtn = nullptr;
    QPushButton* BulPicSizeBtn = nullptr;
    QComboBox* FollowBulCmbBx = nullptr;
    TUpDownEdit* IndentBulUpDnEdt = nullptr;
    TUpDownEdit* IndentTextUpDnEdt = nullptr;
    QWidget* NumPanel = nullptr;
    QComboBox* NumStyleCmbBx = nullptr;
    QPushButton* NumFntBtn = nullptr;
    TUpDownEdit* StartAtUpDnEdt = nullptr;
    TLevelTextEdit* LevelTextEdt = nullptr;
    QLabel* PrevLvlNumLbl = nullptr;
    QComboBox* PrevLvlNumCmbBx = nullptr;
    QComboBox* FollowNumCmbBx = nullptr;
    QCheckBox* RestartChkBx = nullptr;
    QCheckBox* LegalNumChkBx = nullptr;
    QComboBox* NumAlignCmbBx = nullptr;
    TUpDownEdit* NumAlignUpDnEdt = nullptr;
    TUpDownEdit* IndentParTextUpDnEdt = nullptr;
    QLabel* NoListPanel = nullptr;
    QWidget* GalleryPart = nullptr;
    QTabBar* TabCtrl2 = nullptr;
    QListWidget* LstBx = nullptr;
    std::map<int32_t, QToolButton*> GalleryButtons;
    QLabel* ApplyLbl = nullptr;
    QComboBox* ApplyCmbBx = nullptr;
    QLabel* StyleHintLbl = nullptr;

    void UpdateControls();
    void ControlChange(QObject* sender);
    bool IsGalleryCommandEnabled(int32_t command) const;
    void RunGalleryCommand(int32_t command);
    void UpdateGalleryCommands();
    bool ValidateLevelInputs();
    void DlgButtonClick(QObject* sender) override;
    // The gallery entry highlighted (nullptr for the empty entry or none) and its row.
    const TAutoList* HighlightedEntry() const;
    int32_t HighlightedRow() const;
    // The lists the gallery part shows now, in order (nullptr: the empty entry).
    const std::vector<const TAutoList*>& GalleryEntries() const { return entries_; }
    // Makes the working list of a kind current (the top tabs).
    void SelectKind(int32_t kind);
    // The full-size preview's item under a screen point of the preview box or the gallery's
    // list: a preview that cannot show its whole list, with the button at its lower right
    // corner (the dialog's two preview providers).
    bool FullPreviewAt(QWidget* source, const QPoint& screen, TPreviewItem& item);

private:
    void BuildControls();
    void FillGalleryList();
    void PaintPreview();
    void PaintBulletSample();
    QPixmap ListPicture(const TAutoList* list, int32_t width, int32_t height, int32_t level,
                        uint32_t flags, TListPreviewMetrics* metrics = nullptr);
    QPixmap FullListPicture(const TAutoList* list, int32_t level, uint32_t flags,
                            const TListPreviewMetrics& metrics);
    void LoadEntry(const TAutoList* entry);
    void MarkGalleryChanged();
    void FillStyleNames(const TAutoList* list);
    std::string StyleName() const;

    std::vector<const TAutoList*> entries_;
    TListPreviewMetrics previewMetrics_;            // of the preview box
    std::vector<TListPreviewMetrics> entryMetrics_; // of each gallery entry
    TRegisteredPreviewProvider boxPreview_, galleryPreview_;
    bool updating_ = false;
    bool keepGalleryList_ = false;
};

// Runs the dialog on a copy of `list` (none, or mixed). Flags as above; with lfApplyScope
// the scope choices are offered. True on OK.
bool EditListFormat(const TAutoList* list, bool mixed, int32_t level, TDoc* doc,
                    const std::string& caption, TGenerateListPreviewOptions& options, uint8_t flags,
                    TListFormatResult& result);

// Lets the user choose a bullet character for a level; true when one was chosen (the
// level's picture bullet goes).
bool PickBulletSymbol(TListLevel& level);
// Lets the user choose a picture file as the level's bullet; true when it loaded.
bool PickPictureBullet(TListLevel& level, TDoc& doc);

} // namespace vel
