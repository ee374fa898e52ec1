#pragma once
// "Bullet Picture Size": how large a level's picture bullet is drawn, either relative to the
// font size of each list paragraph's mark (the level's size word undefined) or at a fixed
// size in points (the size word in half-points).

#include "ui/gui/Forms.h"

#include <cstdint>

class QRadioButton;

namespace vel {

class TAutoList;
class TDoc;
class TGenerateListPreviewOptions;
class TUpDownEdit;

class TBulPicSizeFrm : public TStdDlgForm {
public:
    TBulPicSizeFrm(const TAutoList& list, int32_t level, const TDoc* doc,
                   const TGenerateListPreviewOptions* options, uint32_t previewFlags);

    QRadioButton* VarSizeRadBtn = nullptr;
    QRadioButton* FixedSizeRadBtn = nullptr;
    TUpDownEdit* SizeUpDnEdt = nullptr;
    QWidget* PreviewPntBx = nullptr;

    // The size word the choice gives: undefined for Variable, else the points doubled.
    int32_t SizeWord() const;
    int32_t ProposedSize = 0; // points
    void DlgButtonClick(QObject* sender) override;
    void ControlChange(QObject* sender);
    // Draws the level with the size chosen now into the paint box's picture.
    void PreviewPntBxPaint(QWidget& box);

private:
    const TAutoList& list_;
    int32_t level_;
    const TDoc* doc_;
    const TGenerateListPreviewOptions* options_;
    uint32_t flags_;
    bool initialised_ = false;
};

// Runs the dialog for one level; on OK writes the level's size word and returns true.
bool EditPictureBulletSize(TAutoList& list, int32_t level, const TDoc* doc,
                           const TGenerateListPreviewOptions* options, uint32_t previewFlags);

} // namespace vel
