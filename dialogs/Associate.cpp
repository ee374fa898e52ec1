/*
 * Guards every change to a file association with a question and ends it with one message about the
 * outcome. Both changing functions ask first, then call the core functions that write, then
 * report; they return true only when the write succeeded, so a refused question, a rejected input
 * and a failed write all give false. No state is kept here: the two lists are computed afresh on
 * each call, and a failure report reads AssociationFailedFile at that moment.
 */
#include "dialogs/Associate.h"

#include "core/Associations.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

// Only the first %s is replaced and the inserted value is not scanned again, so a percent sign the
// user typed shows up as it is.
std::string WithName(const char* pattern, const std::string& value) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

bool Confirm(const std::string& question) {
    return ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes;
}

void ReportFailure() {
    ShowErrorMessage(AssociationFailedFile.empty()
                         ? std::string("The file association could not be changed.")
                         : WithName("Cannot write file \"%s\".", AssociationFailedFile));
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::vector<std::string> AssociatedRows() {
    std::vector<std::string> rows;
    for (const std::string& ext : AssociatedExtensions())
        rows.push_back(ext.size() > 1 && ext[0] == '.' ? ext.substr(1) : ext);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows are lowered before the comparison because the built-in list is lower case: a row "TXT"
// takes out "txt". Rows must come without the dot, or they match nothing.
std::vector<std::string> OfferedExtensions(const std::vector<std::string>& rows) {
    std::vector<std::string> offered;
    for (const char* ext : {"vdpr", "cod", "doc", "docx", "dot", "ini", "rtf", "txt", "wri"})
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const std::string& row) { return Lower(row) == ext; }))
            offered.push_back(ext);
    return offered;
}

bool AssociateTypedExtension(const std::string& typed) {
    if (typed.find_first_not_of(" \t") == std::string::npos) {
        ShowWarningMessage("Please specify file extension.");
        return false;
    }
    const std::string ext = NormalizeExtension(typed);
    if (ext.empty()) {
        ShowWarningMessage(WithName("\"%s\" is not a valid file extension.", typed));
        return false;
    }
    // Shortened for the messages only; AssociateExtension gets the full form. substr(1) would
    // throw on an empty string, which the check above rules out.
    const std::string name = ext.substr(1);
    if (!Confirm(WithName("Are you sure that you want Velmoran to be the default application for "
                          "files with the \"%s\" extension?",
                          name)))
        return false;
    // The extension is associated only once RegisterFileTypes has succeeded; a failure of either
    // ends in the same report.
    if (!RegisterFileTypes() || !AssociateExtension(ext, true)) {
        ReportFailure();
        return false;
    }
    ShowInfoMessage(WithName("File association complete. Velmoran is now the default application "
                             "for files with \"%s\" extension.",
                             name));
    return true;
}

bool DissociateListedExtension(const std::string& row) {
    if (row.empty()) return false;
    if (!Confirm(WithName("Are you sure that you want Velmoran to dissociate itself from files "
                          "with \"%s\" extension?",
                          row)))
        return false;
    if (!DissociateExtension(row)) {
        ReportFailure();
        return false;
    }
    ShowInfoMessage(
        WithName("Operation complete. Velmoran is no longer associated with \"%s\" files.", row));
    return true;
}

} // namespace vel
