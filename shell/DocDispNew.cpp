// New documents: blank, from a template, and from a picture file.

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/writers/Save.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/Templates.h"
#include "ui/MessageBox.h"

#include <filesystem>

namespace vel {

struct TDocDispatcher::TTemplateContent {
    std::string Rtf; // the main text; empty for the built-in Normal
    int32_t Format = 0;
    std::string Extension; // of the template file, with its dot
};

namespace {

// The document's main text as RTF; false when it could not be written.
bool MainTextRtf(TDoc& source, std::string& rtf) {
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = source.GetMainTextRange();
    options.Format = dfRTF;
    if (source.Save(options) != 0) return false;
    rtf.assign(memory.View());
    return true;
}

// An untitled document with the content (RTF; empty for a blank one) in the format.
std::unique_ptr<TDoc> MakeUntitledDocument(std::string_view rtf, int32_t format) {
    auto doc = std::make_unique<TDoc>(false);
    doc->ViewMode = Options().NewDocViewMode;
    if (!rtf.empty() && !LoadRtfDocumentFromMemory(*doc, rtf)) return nullptr;
    doc->FormatCode = format;
    doc->FileName = doc->MakeDefaultFileName();
    doc->InitAsNewDocument();
    doc->SetModified(false);
    return doc;
}

// One empty centred paragraph: a picture file opens centred in it.
constexpr std::string_view kCentredParagraphRtf = "{\\rtf1\\ansi\\pard\\qc\\par}";

} // namespace

std::string PictureDocumentName(const std::string& picturePath, const std::string& defaultName) {
    const std::filesystem::path name(defaultName);
    const std::filesystem::path picture(picturePath);
    return (name.parent_path() / picture.stem()).string() + name.extension().string();
}

bool TDocDispatcher::ReadTemplate(const std::string& templatePath, TTemplateContent& content) {
    const std::string path = CanonicalizePath(templatePath);
    content.Extension = std::filesystem::path(path).extension().string();
    TDoc* source = FindDocument(path, false);
    std::unique_ptr<TDoc> loaded;
    if (!source) {
        // A template that cannot be read is said so, never passed over in silence.
        if (!IsRegularFile(path)) {
            ShowErrorMessage(CannotOpenFileMessage(path));
            return false;
        }
        loaded = std::make_unique<TDoc>();
        TDispatcherStateScope opening(*this, dsOpeningTemplate);
        if (!LoadDocumentFile(*loaded, path, DETECT_FORMAT)) return false;
        source = loaded.get();
    }
    if (!MainTextRtf(*source, content.Rtf)) {
        ShowErrorMessage(CannotOpenFileMessage(path));
        return false;
    }
    content.Format = source->FormatCode;
    return true;
}

bool TDocDispatcher::NewDocument(const std::string& templatePath, int32_t format,
                                 uint8_t useTemplate) {
    if (!CanOpenMore()) return false;
    TDoc* activeBefore = GetActiveDocument();
    const int32_t defaultFormat = Options().General.DefDocTemplates.DefDocFmt;
    TTemplateContent content;
    int32_t docFormat = format;
    if (useTemplate != 0) {
        if (!ReadTemplate(templatePath, content)) return false;
        docFormat = IsFormatSaveable(content.Format) ? content.Format : defaultFormat;
    } else {
        // A blank document is a copy of the template configured for its format.
        const int32_t templateFormat = format >= 0 && format <= 6 ? format : defaultFormat;
        TTemplateDocument blank = OpenTemplate(this, GetTemplateNameForFormat(templateFormat));
        if (blank.Document && !MainTextRtf(*blank.Document, content.Rtf)) content.Rtf.clear();
    }
    // A new encrypted document is asked its password when it is first saved.
    if (docFormat < 0 || docFormat > 6) docFormat = defaultFormat;
    std::unique_ptr<TDoc> doc;
    try {
        doc = MakeUntitledDocument(content.Rtf, docFormat);
    } catch (const std::exception&) {
        doc.reset();
    }
    if (!doc) return false;
    if (useTemplate == 1 && !content.Extension.empty())
        doc->FileName = RemoveFileExt(doc->FileName) + content.Extension;
    TDoc& created = *doc;
    AdmitDocument(std::move(doc), activeBefore);
    // Dates, times and counts show the new document's own values, not those the template
    // stored; doing so is no edit the user could undo.
    const TDocRange main = created.GetMainTextRange();
    UpdateAutomaticFields(created, nullptr, &main);
    created.ClearUndoHistory();
    created.SavedIndex = -1;
    created.SetModified(false);
    ++OpenedCounter;
    WindowHost_->ClearStatusMessage();
    return true;
}

bool TDocDispatcher::OpenPicture(const std::string& path) {
    TDoc* activeBefore = GetActiveDocument();
    std::unique_ptr<TDoc> doc;
    try {
        doc =
            MakeUntitledDocument(kCentredParagraphRtf, Options().General.DefDocTemplates.DefDocFmt);
    } catch (const std::exception&) {
        doc.reset();
    }
    if (!doc) {
        ShowErrorMessage(CannotOpenFileMessage(path));
        return false;
    }
    // Put in as a paste of the file puts it: any picture type the program reads, whatever
    // the extension says, sized to fit the page. A file that is no picture was reported by
    // the picture reader.
    doc->InsertFile(path, DETECT_FORMAT);
    if (doc->Objects.empty()) return false;
    doc->ClearUndoHistory();
    doc->SetModified(false);
    const std::string named = PictureDocumentName(path, doc->FileName);
    if (!FindDocument(named, false)) doc->FileName = named;
    TDoc& opened = *doc;
    AdmitDocument(std::move(doc), activeBefore);
    ++OpenedCounter;
    // A picture wider than the window shows its middle first.
    if (opened.View && opened.ViewSize[0] > opened.ClientSize[0])
        opened.ScrollTo((opened.ViewSize[0] - opened.ClientSize[0]) / 2, opened.ScrollPos[1]);
    return true;
}

} // namespace vel
