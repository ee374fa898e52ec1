#pragma once
// Document templates. Every new document is a copy of a template: an ordinary document file in
// the templates folder (core's GetTemplatesFolder) or one of its sub-folders. "Normal.rtf" and
// "Plain.rtf" are built into the program (resources of type "DOCTEMPLATE") and written into
// the folder when missing, so new documents can always be made, even from a folder that was
// emptied or cannot be written.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TDocDispatcher;

inline constexpr const char* NormalTemplateName = "Normal.rtf";
inline constexpr const char* PlainTemplateName = "Plain.rtf";
inline constexpr const char* DavevuVodeTemplateName = "Davevu Vode.rtf";

// The bytes of a built-in template by its file name ("Normal.rtf", "Plain.rtf"); empty for any
// other name.
std::string BuiltInTemplateContent(const std::string& fileName);

// Reads a whole document held as RTF in memory through the loading door, which completes it
// as it completes a file: the empty paragraph after the last paragraph mark goes, styles and
// lists are fixed up. False when it could not be read.
bool LoadRtfDocumentFromMemory(TDoc& doc, std::string_view rtf);

// Creates the templates folder when missing; true when it exists and can be entered.
bool EnsureTemplatesFolder();
// Start-up: writes the missing built-in templates (and the Davevu Vode's, from Normal) into
// the folder. Start-up skips it when the command line says not to save settings.
void SeedTemplates();

// The configured template name of a format (relative to the templates folder): formats 1, 2,
// 4 and 6 have their own, every other format takes the general (RTF) one.
std::string GetTemplateNameForFormat(int32_t format);
// The path is the templates folder's "Normal.rtf" or "Plain.rtf".
bool IsBuiltInTemplatePath(const std::string& path);
// Loads the built-in template named like the path's file into the document, which takes the
// path as its name. False when the name is no built-in template or the content did not load.
bool LoadBuiltInTemplate(const std::string& path, TDoc& doc);
// A file of the templates folder or of any of its sub-folders.
bool IsInTemplatesFolder(const std::string& path);

// The document of a template: an open document (not owned), or a hidden one the caller owns.
struct TTemplateDocument {
    TDoc* Document = nullptr; // nullptr when the template could not be read
    std::unique_ptr<TDoc> Owned;
    bool IsOpenDocument() const { return Document && !Owned; }
};
// A template by name (relative to the templates folder; empty for "Normal.rtf") or by path.
// An open document of that name is used as it stands; a file that exists is loaded; a
// missing built-in template gets its built-in content without a word; any other missing
// template is reported and replaced by the built-in "Normal.rtf". The dispatcher may be
// nullptr (no open documents are consulted).
TTemplateDocument OpenTemplate(TDocDispatcher* dispatcher, const std::string& name);

// The template files of the folder tree (rtf, doc, docx, cod, wri, txt; sub-folders first),
// then the two built-in templates when they are not among them.
void ListTemplates(std::vector<std::string>& list);
// The same, then the file name of every open document not listed yet.
void ListTemplatesAndOpenDocuments(const TDocDispatcher& dispatcher,
                                   std::vector<std::string>& list);

// Shows the Open dialog in a folder with a file name preset (empty for none); true with the
// chosen path on OK.
using TTemplateDialog = std::function<bool(const std::string& folder, const std::string& fileName,
                                           const std::string& title, std::string& chosen)>;
// Lets the user pick a template file: the name (relative to the templates folder) on entry is
// preset and replaced by the choice. A file outside the templates folder is refused with a
// word and the dialog opens again. False on Cancel or when the folder cannot be made.
bool ChooseTemplateFile(std::string& name, const std::string& title, const TTemplateDialog& dialog);

// The Default buttons of the formatting dialogs: after the user confirms, the change is
// applied to the template of new documents, which is saved unless it is open in a window
// (the change then stays there, unsaved). False when nothing was changed (No, or the
// template could not be read or written).
bool ChangeDefaultTemplate(TDocDispatcher* dispatcher, const std::string& message,
                           const std::function<void(TDoc&)>& apply);

} // namespace vel
