// The table commands' dialogs as the main window shows them.

#include "dialogs/gui/TableDlgs.h"
#include "shell/TableCommands.h"

namespace vel {

namespace {

// Holds no state. The caller's references go straight through, so what a dialog function writes
// lands in the caller's variables, and its bool comes back unchanged.
class TQtTableDialogs : public TTableDialogService {
public:
    bool InsertTable(TDoc& doc, TInsertTableRequest& request) override {
        return ShowInsertTableDialog(doc, request);
    }
    bool SplitCells(TDoc& doc, int32_t& columns, int32_t& rows) override {
        return ShowSplitCellsDialog(doc, columns, rows);
    }
    bool InsertCells(bool& shiftDown) override { return ShowInsertCellsDialog(shiftDown); }
    bool DeleteCells(bool& shiftLeft) override { return ShowDeleteCellsDialog(shiftLeft); }
    bool TableToText(int32_t& separator) override { return ShowTableToTextDialog(separator); }
};

} // namespace

void InstallTableDialogs(bool install) {
    // Static because the service receives a pointer that has to outlive this call; install = false
    // passes nullptr instead.
    static TQtTableDialogs dialogs;
    SetTableDialogService(install ? &dialogs : nullptr);
}

} // namespace vel
