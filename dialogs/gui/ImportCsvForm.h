#pragma once
// "Import Addresses from CSV File": the file's column names to tick, the ticked items laid out
// on up to six address lines and moved between them by dragging, and a sample address built
// from the file's first record that is imported.

#include "output/CsvImport.h"
#include "ui/gui/Forms.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressDialog;
class QListWidget;
class QPlainTextEdit;
class QScrollBar;

namespace vel {

class TImportCSVForm;

// The template area: items drawn in their rectangles, dragged with the mouse.
class TCsvTemplateArea : public QWidget {
public:
    explicit TCsvTemplateArea(TImportCSVForm& form, QWidget* parent);
    int32_t LineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The scroll bar and the frame follow the area's width.
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TImportCSVForm& form_;
};

class TImportCSVForm : public TStdDlgForm {
public:
    TImportCSVForm();
    // False (after the refusal message) when the file holds no table to import.
    bool LoadCSV(const std::string& fileName);

    QListWidget* ValNameLstBx = nullptr; // "&Select items to import:"
    TCsvTemplateArea* TemplatePaintBx = nullptr;
    QScrollBar* TemplateScrlBr = nullptr;
    QPlainTextEdit* SampleMemo = nullptr;

    TCsvTable Table;
    TCsvTemplate Template;
    std::vector<TCsvItemRect> Rects;
    std::vector<bool> Import;
    TEnvAddressList Result;
    int32_t CutCount = 0;
    // The drag: the item (-1 none) and the target of the last drag-over (Line -1 none).
    int32_t DragItem = -1;
    TCsvDropTarget DropTarget{-1, 0};

    void ValNameLstBxClickCheck();
    void Relayout();
    // A drop of the dragged item at the last drag-over's target.
    void DropDraggedItem();
    std::string BuildAddress(size_t record) const;
    void DlgButtonClick(QObject* sender) override;
    int32_t ScrollPosition() const;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
};

// The progress of an import's long steps: a window that shows once a step takes a moment,
// says what runs, and stops the step on Esc or its Cancel button. The step function lets
// pending input through every few hundredths of a second.
class TImportProgress {
public:
    explicit TImportProgress(const std::string& text);
    ~TImportProgress();
    TImportProgress(const TImportProgress&) = delete;
    TImportProgress& operator=(const TImportProgress&) = delete;
    TAddressStep Step();
    bool Stopped() const { return stopped_; }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    int64_t lastTurn_ = 0; // ms of a steady clock
    bool stopped_ = false;
};
inline constexpr const char* ImportingAddressesMessage =
    "Importing addresses... Press Esc to cancel.";

// The addresses of a CSV file as the import dialog builds them; false when the file was
// refused or the dialog cancelled.
bool ImportAddressesFromCSV(const std::string& file, TEnvAddressList& result);

} // namespace vel
