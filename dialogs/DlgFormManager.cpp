/*
 * Runs the cycle that keeps a dialog's controls and its working record in step. A control change
 * triggers a read through one handler and then a write-back through the other, with Active shut
 * off so that notifications raised meanwhile are dropped. HeldEdits names the controls the
 * write-back must skip, which handlers learn through MayRefresh.
 */
#include "dialogs/DlgFormManager.h"

#include <algorithm>

namespace vel {

bool TDlgFormManager::IsHeld(const void* control) const {
    return std::find(HeldEdits.begin(), HeldEdits.end(), control) != HeldEdits.end();
}

void TDlgFormManager::ReleaseEdit(const void* control) {
    auto it = std::find(HeldEdits.begin(), HeldEdits.end(), control);
    if (it != HeldEdits.end()) HeldEdits.erase(it);
}

void TDlgFormManager::CollectInvalidEdits() {
    HeldEdits.clear();
    if (RefreshAll) return;
    for (TManagedEdit* edit : Edits)
        if (edit->IsVisibleAndEnabled() && !edit->IsEmpty() && !edit->IsValueValid())
            HeldEdits.push_back(edit->Control());
}

void TDlgFormManager::ControlChanged(const void* sender) {
    if (!Active || ChangingControl) return;
    Active = false; // the read handler may set controls too
    ChangingControl = sender;
    if (OnGetDataFromControls) OnGetDataFromControls(sender);
    // The test avoids a second entry, since ReleaseEdit removes only the first match and a
    // leftover would keep the control from being refreshed.
    if (!IsHeld(sender)) HeldEdits.push_back(sender);
    SetDataToControls(this);
    ReleaseEdit(sender);
    ChangingControl = nullptr;
}

bool TDlgFormManager::MayRefresh(const void* control) const {
    return !IsHeld(control);
}

bool TDlgFormManager::HasValue(const TManagedEdit* edit) const {
    return !IsHeld(edit->Control()) && !edit->IsEmpty();
}

bool TDlgFormManager::ValidateAll() {
    for (TManagedEdit* edit : Edits) {
        // Empty boxes pass, and checking stops at the first invalid one, so the user gets one
        // report at a time.
        if (edit->IsEmpty() || edit->IsValueValid()) continue;
        edit->ReportInvalidValue();
        return false;
    }
    return true;
}

void TDlgFormManager::SetDataToControls(const void* sender) {
    Active = false;
    if (OnSetDataToControls) OnSetDataToControls(sender);
    Active = true;
}

void TDlgFormManager::SetUndefinedState(int32_t tag) {
    if (OnSetUndefined) OnSetUndefined(tag);
    SetDataToControls(this);
}

void TDlgFormManager::RefreshAllControls() {
    // Must be set before collecting, which then only clears the held list.
    RefreshAll = true;
    CollectInvalidEdits();
    SetDataToControls(this);
    RefreshAll = false;
}

} // namespace vel
