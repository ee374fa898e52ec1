/*
 * Drives the form manager with fake number boxes and a fake dialog, so no toolkit is needed. A
 * change reaches ControlChanged; the manager then has the dialog read its controls into Record and
 * write Record back to the controls that may be refreshed. The fake boxes announce the program's
 * own writes too, so the tests notice if a write-back starts another cycle. A box with invalid
 * text is held: its word in Record stays as it was and its text is not replaced until the box is
 * released or everything is refreshed.
 */
#include "dialogs/DlgFormManager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vel {
namespace {

// A number box as the manager sees it, with the toolkit's habit of announcing every change
// of its text, also the program's own.
class TFakeEdit : public TManagedEdit {
public:
    TFakeEdit(TDlgFormManager& manager, int32_t min, int32_t max)
        : manager_(manager), min_(min), max_(max) {}
    // Setting this directly announces nothing, which the validation test uses to plant texts
    // without a change cycle.
    std::string Text;
    int32_t Writes = 0;

    // The same address that SetText and Type pass to ControlChanged, so a notice can be matched
    // with its box.
    const void* Control() const override { return this; }
    bool IsVisibleAndEnabled() const override { return true; }
    bool IsEmpty() const override { return Text.empty(); }
    // Empty text is not valid here either, because Parse refuses it; IsEmpty is what tells the two
    // cases apart.
    bool IsValueValid() const override {
        int32_t v = 0;
        return Parse(v) && v >= min_ && v <= max_;
    }
    void ReportInvalidValue() override { ++Reports; }
    int32_t Reports = 0;

    // stoi reads a leading number and ignores the rest, so the whole text must have been used:
    // "7." gives 7 with one character of two used and is refused. "abc" and numbers too large for
    // an int throw. The value may be set even when the result is false.
    bool Parse(int32_t& value) const {
        if (Text.empty()) return false;
        size_t used = 0;
        try {
            value = std::stoi(Text, &used);
        } catch (...) {
            return false;
        }
        return used == Text.size();
    }
    int32_t Value() const {
        int32_t v = 0;
        Parse(v);
        return v;
    }
    // The program sets the text: the toolkit announces it.
    void SetText(const std::string& text) {
        ++Writes;
        Text = text;
        // The text is stored before the announcement, so a read started by it already sees the new
        // text.
        manager_.ControlChanged(this);
    }
    // The user types: the same announcement.
    void Type(const std::string& text) {
        Text = text;
        manager_.ControlChanged(this);
    }

private:
    TDlgFormManager& manager_;
    int32_t min_, max_;
};

// A dialog over a record of two words: a width (box and a list of presets feeding it) and a
// margin, whose maximum follows the width; a label shows half the width.
class TFakeDialog {
public:
    explicit TFakeDialog(bool allowUndefined = false) : AllowUndefined(allowUndefined) {
        Manager.OnGetDataFromControls = [this](const void* sender) { Read(sender); };
        Manager.OnSetDataToControls = [this](const void*) { Write(); };
        // The tag is the index of the word in Record: 0 for the width, 1 for the margin.
        Manager.OnSetUndefined = [this](int32_t tag) { Record[tag] = kUndefinedWord; };
        // The order of registration is the order of validation, so Width is reported before
        // Margin.
        Manager.AddEdit(&Width);
        Manager.AddEdit(&Margin);
        // The first write-back fills the boxes and makes the manager active, so the callbacks and
        // both boxes have to be in place before it.
        Manager.SetDataToControls(nullptr);
    }

    // Declared before the boxes, which keep a reference to it, so it is built before them and
    // destroyed after them.
    TDlgFormManager Manager;
    TFakeEdit Width{Manager, 1, 1000};
    TFakeEdit Margin{Manager, 0, 1000};
    std::array<int32_t, 2> Record{500, 50};
    bool AllowUndefined;
    int32_t ListSelection = -1; // the preset list: 0 = 100, 1 = 200
    // Only the address counts: it identifies the list as the sender of a change.
    const int ListId = 0;
    std::string Label;
    int32_t Reads = 0;

    void PickPreset(int32_t index) {
        ListSelection = index;
        Manager.ControlChanged(&ListId);
    }

private:
    void Read(const void* sender) {
        ++Reads;
        // Comes first because HasValue, which ReadBox relies on, has to judge the texts as they
        // are now.
        Manager.CollectInvalidEdits();
        ReadBox(Width, Record[0]);
        ReadBox(Margin, Record[1]);
        // Done after the boxes are read, so the preset wins over the old width. Releasing the box
        // lets the write-back replace even invalid text in it.
        if (sender == &ListId && ListSelection >= 0) {
            Record[0] = ListSelection == 0 ? 100 : 200;
            Manager.ReleaseEdit(&Width);
        }
    }
    // Invalid text that is not empty matches neither case, so the word keeps its last good value.
    void ReadBox(TFakeEdit& box, int32_t& word) {
        if (Manager.HasValue(&box))
            word = box.Value();
        else if (AllowUndefined && box.IsEmpty())
            word = kUndefinedWord;
    }
    void Write() {
        WriteBox(Width, Record[0]);
        WriteBox(Margin, Record[1]);
        Label = Record[0] == kUndefinedWord ? "" : std::to_string(Record[0] / 2);
    }
    void WriteBox(TFakeEdit& box, int32_t word) {
        const bool undefined = word == kUndefinedWord;
        // A box the manager holds back is left alone, with one exception: an undefined word still
        // empties it where undefined values are allowed.
        if (!Manager.MayRefresh(&box) && !(AllowUndefined && undefined)) return;
        const std::string text = undefined ? "" : std::to_string(word);
        if (box.Text != text) box.SetText(text);
    }
};

TEST(DlgFormManager, InactiveUntilTheFirstWriteBackAndDuringEveryWriteBack) {
    TDlgFormManager manager;
    int reads = 0;
    manager.OnGetDataFromControls = [&](const void*) { ++reads; };
    // Any address will do as the sender here; the manager's own is at hand.
    manager.ControlChanged(&manager);
    EXPECT_EQ(reads, 0) << "changes before the first write-back are not taken";

    TFakeDialog dialog;
    EXPECT_TRUE(dialog.Manager.Active);
    EXPECT_EQ(dialog.Width.Text, "500");
    EXPECT_EQ(dialog.Reads, 0) << "the constructor's write-back announced texts; none was read";
    dialog.Width.Type("600");
    EXPECT_EQ(dialog.Reads, 1) << "one user change, one read: write-back notices are ignored";
    EXPECT_EQ(dialog.Label, "300");
    EXPECT_EQ(dialog.Manager.ChangingControl, nullptr);
    EXPECT_TRUE(dialog.Manager.HeldEdits.empty());
}

TEST(DlgFormManager, TheBoxBeingTypedInIsNeverRewritten) {
    TFakeDialog dialog;
    dialog.Width.Type("0800"); // valid, but not as the record would write it
    EXPECT_EQ(dialog.Record[0], 800);
    EXPECT_EQ(dialog.Label, "400") << "the other controls follow each valid keystroke";
    // The record would be written as "800", which differs from "0800", so only the manager's
    // refusal to refresh the box being typed in keeps the text.
    EXPECT_EQ(dialog.Width.Text, "0800");
    EXPECT_EQ(dialog.Width.Writes, 1) << "only the constructor wrote it";
}

TEST(DlgFormManager, PartialNumbersStayAsTypedAndLeaveTheWordAlone) {
    TFakeDialog dialog;
    dialog.Width.Type("7.");
    EXPECT_EQ(dialog.Record[0], 500);
    // Width is not the sender in this cycle, so its text survives because it is held as invalid
    // and not because it is being typed in.
    dialog.Margin.Type("60"); // another control changes
    EXPECT_EQ(dialog.Width.Text, "7.") << "invalid text is held through other changes";
    EXPECT_EQ(dialog.Record[0], 500);
    EXPECT_EQ(dialog.Record[1], 60);
    dialog.Width.Type("5000"); // out of range is invalid too
    EXPECT_EQ(dialog.Record[0], 500);
}

TEST(DlgFormManager, AListThatFeedsABoxReplacesItsInvalidText) {
    TFakeDialog dialog;
    dialog.Width.Type("abc");
    dialog.PickPreset(1);
    EXPECT_EQ(dialog.Record[0], 200);
    EXPECT_EQ(dialog.Width.Text, "200");
    EXPECT_EQ(dialog.Label, "100");
}

TEST(DlgFormManager, ValidationReportsTheFirstInvalidBoxAndPassesEmptyOnes) {
    TFakeDialog dialog;
    dialog.Width.Text.clear();
    EXPECT_TRUE(dialog.Manager.ValidateAll()) << "an empty box passes";
    dialog.Width.Text = "x";
    // "-5" is a number but lies below the margin's minimum of 0, so both boxes are invalid now.
    dialog.Margin.Text = "-5";
    EXPECT_FALSE(dialog.Manager.ValidateAll());
    EXPECT_EQ(dialog.Width.Reports, 1);
    EXPECT_EQ(dialog.Margin.Reports, 0) << "only the first invalid box, in registration order";
}

TEST(DlgFormManager, UndefinedStateEmptiesTheBoxAndSurvivesOtherChanges) {
    TFakeDialog dialog(true);
    dialog.Manager.SetUndefinedState(1);
    EXPECT_EQ(dialog.Record[1], kUndefinedWord);
    EXPECT_EQ(dialog.Margin.Text, "");
    // This starts a full read of both boxes. The margin's empty box has no value, and ReadBox
    // turns it into the undefined word again.
    dialog.Width.Type("300");
    EXPECT_EQ(dialog.Record[1], kUndefinedWord) << "an empty box reads back as undefined";
    dialog.Margin.Type("20");
    EXPECT_EQ(dialog.Record[1], 20);
}

TEST(DlgFormManager, APastedRecordReplacesEveryBoxIncludingInvalidText) {
    TFakeDialog dialog;
    dialog.Width.Type("12,");
    dialog.Margin.Type("oops");
    // Replaces the record without telling the manager, while both boxes hold invalid text; an
    // ordinary write-back would leave them as they are.
    dialog.Record = {900, 90};
    dialog.Manager.RefreshAllControls();
    EXPECT_EQ(dialog.Width.Text, "900");
    EXPECT_EQ(dialog.Margin.Text, "90");
    EXPECT_FALSE(dialog.Manager.RefreshAll);
    // The two reads come from the two Type calls above.
    EXPECT_EQ(dialog.Reads, 2) << "the paste's own write-back started no change cycle";
}

} // namespace
} // namespace vel
