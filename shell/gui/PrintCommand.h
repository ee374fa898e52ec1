#pragma once
// "Print document": the Print dialog, then the job, which prints one page at a time from the
// event loop while a small window offers Cancel; spooling to a printer runs on a worker
// thread. Started from the command line, "-pt FILE PRINTER" prints without the dialog.

namespace vel {

class TCommandManager;
class TMainForm;

void RegisterPrintCommand(TCommandManager& manager, TMainForm& main);

} // namespace vel
