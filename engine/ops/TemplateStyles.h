#pragma once
// Applying a document template to a document: the template's page settings and styles
// replace the document's, as one undoable step.

#include "engine/model/OpParams.h"

namespace vel {

class TDoc;

// The page settings of the template's first section go to every section of the main text,
// and all of the template's styles come over (a style of the same name is overwritten and
// the text that uses it follows it). One undo step named "apply document template" takes
// both back. NotBuilt when the document operations cannot do this; Nothing when the
// template has nothing to give.
TPerformResult ApplyTemplateStyles(TDoc& doc, const TDoc& source);

} // namespace vel
