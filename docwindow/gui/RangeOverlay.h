#pragma once
// A text shown over a range of a document window's view without touching the document: the
// AutoCorrect prompt blinks the text as it was over a change that waits for an answer. The
// overlay is a child of the view that takes no input; it covers the range's first line from
// the range's start to its end (or to the line's end) and draws the text on the paper colour.

#include "engine/model/Formats.h"

#include <string>

class QWidget;

namespace vel {

class TDocForm;

// Shows the text over the range (in one paragraph) of the window's view; false, and any
// overlay hidden, when the range is not laid out in the view.
bool ShowRangeOverlay(TDocForm& form, const TDocRange& range, const std::u16string& text);
void HideRangeOverlay(TDocForm& form);
// The window's overlay, nullptr before the first one was shown.
QWidget* RangeOverlay(TDocForm& form);

} // namespace vel
