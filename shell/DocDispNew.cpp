// New documents: blank, from a template, and from a picture file.

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/writers/Save.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/Templates.h"
#include "ui/Bitmap.h"
#include "ui/Gif.h"
#include "ui/MessageBox.h"
#include "ui/Pcx.h"
#include "ui/PhotoCd.h"
#include "ui/Png.h"
#include "ui/Targa.h"
#include "ui/Tiff.h"

#include <filesystem>
#include <fstream>
#include <iterator>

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

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The picture decoded by the codec of its type and written again as PNG; empty when it
// cannot be read.
std::string ConvertToPng(uint8_t pictureType, const std::string& bytes) {
    std::unique_ptr<TBitmap> picture;
    switch (pictureType) { // no reader of Windows bitmaps (0) exists yet
    case 4:
        picture = std::make_unique<TGIFImage>();
        break;
    case 6:
        picture = std::make_unique<TTiffImage>();
        break;
    case 7:
        picture = std::make_unique<TPCDImage>();
        break;
    case 8:
        picture = std::make_unique<TPCXImage>();
        break;
    case 9:
        picture = std::make_unique<TTargaImage>();
        break;
    default:
        return {};
    }
    try {
        picture->LoadFromStream(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        TPNGImage png;
        png.Assign(*picture);
        std::string out;
        png.SaveToStream(out);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

// One centred paragraph holding the picture, as RTF; empty when the file cannot be read as
// a picture. The bytes go in binary (\bin), so the text is no larger than the file.
std::string PictureDocumentRtf(const std::string& path) {
    const uint8_t type = GetPictureTypeOfFile(path);
    std::string bytes = ReadWholeFile(path);
    if (bytes.empty()) return {};
    const char* blip = nullptr;
    switch (type) {
    case 1:
        blip = "\\emfblip";
        break;
    case 2:
        blip = "\\wmetafile8";
        break;
    case 3:
        blip = "\\jpegblip";
        break;
    case 5:
        blip = "\\pngblip";
        break;
    default:
        bytes = ConvertToPng(type, bytes);
        if (bytes.empty()) return {};
        blip = "\\pngblip";
        break;
    }
    return std::string("{\\rtf1\\ansi\\pard\\qc{\\pict") + blip + "\\bin" +
           std::to_string(bytes.size()) + " " + bytes + "}\\par}";
}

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
    AdmitDocument(std::move(doc), activeBefore);
    ++OpenedCounter;
    WindowHost_->ClearStatusMessage();
    return true;
}

bool TDocDispatcher::OpenPicture(const std::string& path) {
    const std::string rtf = PictureDocumentRtf(path);
    std::unique_ptr<TDoc> doc;
    try {
        if (!rtf.empty())
            doc = MakeUntitledDocument(rtf, Options().General.DefDocTemplates.DefDocFmt);
    } catch (const std::exception&) {
        doc.reset();
    }
    if (!doc || doc->Objects.empty()) {
        ShowErrorMessage(CannotOpenFileMessage(path));
        return false;
    }
    const std::string named = PictureDocumentName(path, doc->FileName);
    if (!FindDocument(named, false)) doc->FileName = named;
    AdmitDocument(std::move(doc), GetActiveDocument());
    ++OpenedCounter;
    return true;
}

} // namespace vel
