#pragma once
// Applying a document template to a document: the template's page settings and styles
// replace the document's, as one undoable step.

#include "engine/model/OpParams.h"

#include <memory>

namespace vel {

class TDoc;
class TFormatStyleListInfo;
struct TImportStylesInfo;

// The page settings of the template's first section go to every section of the main text,
// and all of the template's styles come over (a style of the same name is overwritten and
// the text that uses it follows it). One undo step named "apply document template" takes
// both back. Nothing when the template has nothing to give.
TPerformResult ApplyTemplateStyles(TDoc& doc, const TDoc& source);

// A style-sheet change request: a copy of the document's sheet with the styles the info
// selects from its source imported over it (ReplaceMode and Selected as the caller set them).
// A list an imported style names belongs to the source document, so the style comes over
// without it. The styles overwritten in place are the ones whose paragraphs take new formats.
std::unique_ptr<TFormatStyleListInfo> ImportStylesOverSheet(TDoc& doc, TImportStylesInfo& info);

} // namespace vel
