#pragma once
// The commands that open a formatting dialog on the selection: Font (12000), Paragraph
// (9000) and Tabs (9280, and 209100 opened at a stop). The dialogs get the selection's
// common format, so mixed values show undefined; only what the user changed is applied, as
// one undoable step. While the Format Brush is on they edit the brush's formats instead.
// Calculate (4120) evaluates the selected arithmetic, or an expression found around the
// caret, and puts the result on the clipboard; the document keeps its text. Zoom (6200)
// changes the document's zoom live and puts it back unless closed with OK.

namespace vel {

class TCommandManager;

void RegisterFormatDialogCommands(TCommandManager& manager);

} // namespace vel
