#pragma once
// The "Columns" dialog: the newspaper-column layout of sections (1 to 64 columns, equal or
// individual widths, the space after each column, a line between columns) and the scope it
// applies to. Five thumbnails offer ready-made layouts and are framed when they match the
// edited one. Three rows of width and spacing boxes scroll through the columns.

#include "dialogs/DlgFormManager.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Section.h"
#include "ui/gui/Forms.h"

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace vel {

class TDoc;
class TUpDownEdit;

// One ready-made layout drawn as a page thumbnail; framed when it equals the edited layout.
class TColumnPatternBox : public QWidget {
public:
    TColumnPatternBox(int32_t preset, QWidget* parent);
    const int32_t Preset;
    bool Framed = false;
    std::function<void()> OnPick;        // clicked or entered
    std::function<void()> OnDoubleClick; // acts as OK

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

class TColumnEditForm : public TStdDlgForm {
public:
    // commandFlags: 0x400 offers only "This section".
    TColumnEditForm(TDoc& document, uint32_t commandFlags);

    TSectionFormat Format; // the working copy; mixed words hold kUndefinedWord
    TPageSetup Setup;      // the caret's page setup
    int32_t Position = 0;  // the first column the three rows show
    TDlgFormManager Manager;

    std::array<TColumnPatternBox*, 5> Patterns{};
    TUpDownEdit* CountEdt = nullptr;
    std::array<QLabel*, 3> ColLbls{};
    std::array<TValidationEdit*, 3> WidthEdts{};
    std::array<TValidationEdit*, 3> SpacingEdts{};
    QLabel* ColHeadLbl = nullptr;
    QLabel* WidthHeadLbl = nullptr;
    QLabel* SpacingHeadLbl = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QCheckBox* LineBetweenChkBx = nullptr;
    QCheckBox* EqualChkBx = nullptr;
    QComboBox* ApplyToCmbBx = nullptr;
    QLabel* PreviewImg = nullptr;

    int32_t ApplyToCode() const;
    int32_t TextWidth() const; // twips
    void PickPreset(int32_t preset);
    void DlgButtonClick(QObject* sender) override;

private:
    void SetDataToControls(const void* sender);
    void GetDataFromControls(const void* sender);
    void CountChanged();
    void WidthChanged(int32_t row);
    void SpacingChanged(int32_t row);
    void DrawPreview();
    bool EqualWidths() const;

    TDoc& document_;
    std::array<std::unique_ptr<TManagedValidationEdit>, 7> managed_;
};

// The dialog on the selection's sections. On OK the document goes to the page-layout view and
// the layout, its widths fitted to the caret's page, is applied to the chosen scope as one
// undo step; true then.
bool ShowColumnsDialog(TDoc& document, uint32_t commandFlags = 0);

// The Apply-to code the dialog remembers for the program's lifetime (255: none yet).
int32_t& RememberedColumnsApplyTo();

} // namespace vel
