#pragma once
// The decisions of the "File Associations" dialog over the desktop's default applications
// (core/Associations.h): the extensions listed as associated, those offered, and associating
// or dissociating one with the questions and reports that go with it.

#include <string>
#include <vector>

namespace vel {

// The associated extensions without their dots, sorted.
std::vector<std::string> AssociatedRows();
// The extensions the drop-down offers, less those in `rows`.
std::vector<std::string> OfferedExtensions(const std::vector<std::string>& rows);

// Associates the extension the user typed: checks it, asks, writes, and reports (through the
// message boxes). True when the program is now the default application for it.
bool AssociateTypedExtension(const std::string& typed);
// Asks, dissociates the listed extension (without its dot) and reports. True when done.
bool DissociateListedExtension(const std::string& row);

} // namespace vel
