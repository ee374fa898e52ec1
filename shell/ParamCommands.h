#pragma once
// The parameterised commands that act on the document's text and tables: converting between
// keyboard layouts (204000), inserting picture files (204500, and Insert Picture 3600, which
// runs it), applying a style by its name (209050) and shading table cells (215100).

#include <cstdint>
#include <string>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterParamCommands(TCommandManager& manager);

// A style name typed by the user or sent by a control: blank names and names with control
// characters are refused.
bool IsAcceptableStyleName(const std::string& name);

// The question asked before a style that the document lacks is made from the selection.
std::string AbsentStyleQuestion(const std::string& name);

} // namespace vel
