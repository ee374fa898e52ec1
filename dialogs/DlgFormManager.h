#pragma once
// The data manager of the formatting and option dialogs. A dialog edits a working copy of a
// record; every change of a control reads all controls into the copy and at once writes the
// copy back into all controls, so that dependent controls follow. Two kinds of control are
// left alone by that write-back: the control being changed (its text and caret stay as
// typed) and number boxes whose text is not a valid number yet (an invalid or partial entry
// never reaches the record, and is never overwritten under the user's fingers).
//
// Controls are known here only by identity (the widget's address) and, for number boxes,
// through TManagedEdit, so the protocol runs and is tested without a window system.
//
// Toolkits raise change notifications when the program itself sets a control (selecting a
// list item, checking a box, setting a text). Those must not start another change cycle:
// notifications are taken only while Active, which is false from creation until the first
// write-back and during every write-back and read.

#include <cstdint>
#include <functional>
#include <vector>

namespace vel {

// The record words' marker for "undefined": the value differs across the selection, or the
// record leaves it unset.
inline constexpr int32_t kUndefinedWord = INT32_MIN; // 0x80000000

// What the manager needs of a number box.
class TManagedEdit {
public:
    virtual ~TManagedEdit() = default;
    virtual const void* Control() const = 0; // the widget's identity
    virtual bool IsVisibleAndEnabled() const = 0;
    virtual bool IsEmpty() const = 0; // no text
    virtual bool IsValueValid() const = 0;
    // Brings the box into view, focuses it and says what is wrong.
    virtual void ReportInvalidValue() = 0;
};

class TDlgFormManager {
public:
    // The dialog's handlers. Sender: the changed control, the manager (this) for a
    // write-back after a change, or nullptr.
    std::function<void(const void* sender)> OnSetDataToControls;
    std::function<void(const void* sender)> OnGetDataFromControls;
    // "Set &Undefined State": the dialog sets the word with this tag to kUndefinedWord (with
    // its own side effects).
    std::function<void(int32_t tag)> OnSetUndefined;

    bool Active = false;
    bool RefreshAll = false;
    const void* ChangingControl = nullptr;
    std::vector<TManagedEdit*> Edits; // registration order = validation order
    std::vector<const void*> HeldEdits;

    void AddEdit(TManagedEdit* edit) { Edits.push_back(edit); }
    void ReleaseEdit(const void* control);
    // Holds every registered box that is visible, enabled, not empty and invalid (nothing
    // while RefreshAll).
    void CollectInvalidEdits();
    // The change cycle: read all with the sender, hold the sender, write all, release it.
    // Ignored while inactive, which covers notifications raised by the write-back itself.
    void ControlChanged(const void* sender);
    bool MayRefresh(const void* control) const;
    // A box that holds a valid, non-empty value (after CollectInvalidEdits).
    bool HasValue(const TManagedEdit* edit) const;
    // The first registered box that is not empty and not valid is reported; false then.
    bool ValidateAll();

    // Writes the working copy into the controls with notifications ignored meanwhile; the
    // manager is active afterwards (the dialog's first call ends its construction).
    void SetDataToControls(const void* sender);
    // The pop-up item "Set &Undefined State" on the control with that tag.
    void SetUndefinedState(int32_t tag);
    // After a whole record was pasted into the working copy: every box shows the new value,
    // also boxes that held invalid text.
    void RefreshAllControls();

private:
    bool IsHeld(const void* control) const;
};

} // namespace vel
