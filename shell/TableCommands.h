#pragma once
// The Table menu's commands: inserting and converting tables, rows, columns and cells,
// deleting them, merging and splitting, selecting parts of a table, the cell alignment grid,
// header rows and the gridlines. Each runs on the command document as one undoable
// operation. The dialogs the commands open come through a service the main window installs;
// without one each dialog answers from a script (Cancel when none is left) and records what
// was asked, so the commands are tested headless.

#include "dialogs/TableDialogs.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace vel {

class TCommandManager;
class TDoc;

class TTableDialogService {
public:
    virtual ~TTableDialogService() = default;
    // True on OK with the request's answers filled in.
    virtual bool InsertTable(TDoc& doc, TInsertTableRequest& request);
    virtual bool SplitCells(TDoc& doc, int32_t& columns, int32_t& rows);
    virtual bool InsertCells(bool& shiftDown);
    virtual bool DeleteCells(bool& shiftLeft);
    virtual bool TableToText(int32_t& separator);

    // The default service: each dialog takes the next scripted answer and Cancel when none
    // is left; the dialog names asked are recorded.
    std::deque<std::function<bool(void*)>> Answers;
    std::deque<std::string> Asked;

protected:
    bool Answer(const char* dialog, void* request);
};

// Installed by the main window (nullptr: the scripted default).
void SetTableDialogService(TTableDialogService* service);
TTableDialogService& TableDialogs();

void RegisterTableCommands(TCommandManager& manager);
// Inserts a table of that size at the caret without the dialog (the size grid of the Insert
// Table drop-down), and keeps the size for the dialog's next opening.
void InsertTableOfSize(TDoc& doc, int32_t rows, int32_t columns);
// The main window's dialogs (shell/gui); false puts the scripted default back.
void InstallTableDialogs(bool install);

// The texts the table commands show.
extern const char* const MultipleFragmentsMessage;
extern const char* const ComplexFieldsMessage;
extern const char* const DefaultTableHintMessage;

// "Default Properties | Edit": the default table document opened (or made under its file
// name), given a 10 x 10 table when it has none, its table selected, unmodified with no undo
// history, and the hint shown. "Restore": the document closed when open and its file deleted.
// False when nothing could be done.
bool EditDefaultTable();
bool RestoreDefaultTable();

} // namespace vel
