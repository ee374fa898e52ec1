#pragma once
// The Batch Conversion command (233): the dialog of dialogs/gui/BatConvFrm.h, then the batch
// of output/BatchConvert.h run one file per turn of the event loop, Esc ending it, and a
// summary at the end.

namespace vel {

class TCommandManager;

void InstallBatchConvertCommand(TCommandManager& manager);
// Runs the command: the dialog, the question about existing targets, the batch, the summary.
void BatchConvert();

} // namespace vel
