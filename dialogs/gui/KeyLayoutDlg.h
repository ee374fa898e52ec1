#pragma once
// "Convert Between Keyboard Layouts": the layout the text was wrongly typed with and the one
// it should have been typed with. The two never end up the same after a click.

#include "ui/gui/Forms.h"

class QListWidget;

namespace vel {

class TLayoutManager;

class TChooseKeyLayoutForm : public TStdDlgForm {
public:
    TChooseKeyLayoutForm(const TLayoutManager& layouts, int32_t source, int32_t destination);

    QListWidget* SrcLayoutLstBx = nullptr;
    QListWidget* DestLayoutLstBx = nullptr;
    int32_t Source, Destination; // indices in the manager's list; -1 for none

    void SrcLayoutLstBxClick(int32_t row);
    void DestLayoutLstBxClick(int32_t row);

private:
    void UpdateSelection();
    int32_t FirstOtherThan(int32_t index) const;
    bool updating_ = false;
    int32_t count_ = 0;
};

// True on OK with both layouts replaced by the user's choice; unchanged otherwise.
bool ChooseKeyLayouts(const TLayoutManager& layouts, int32_t& source, int32_t& destination);

} // namespace vel
