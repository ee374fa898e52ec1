// The HTML writer's pictures: pictures and objects as image files in the page's picture
// folder, horizontal lines as <hr>, characters of symbol fonts drawn into small PNG files,
// and the page's background picture. A picture file is created only where none exists:
// an export never writes over a file. A picture or folder that cannot be written ends the
// save with a message that names it (a page never links a picture that is not there), and
// what the save made is removed again (TSaveContext::MadePaths).

#include "core/DisplayText.h"
#include "core/HtmlVocabulary.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/html/HtmlText.h"
#include "engine/writers/html/HtmlWriterImpl.h"
#include "engine/writers/html/WebExport.h"
#include "platform/gdi/Canvas.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Png.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace vel {

namespace {

// Limit in pixels for each side of a symbol picture. The canvas is cut to it while the font keeps
// its size, so a larger character is cropped, not scaled down.
constexpr int32_t MaxSymbolPixels = 400;

// Creates the file with the bytes unless it exists; false when nothing was written.
bool CreateNewFile(const std::string& path, std::string_view bytes) {
    // The "x" mode makes the open fail where the path exists, so the test and the creation are one
    // step with no gap between them.
    std::FILE* file = std::fopen(path.c_str(), "wbxe");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as the
    // write's. The close runs after a short write too.
    const bool closed = std::fclose(file) == 0;
    // WriteNewFile lists a path in MadePaths only after success, so a half-written file has to be
    // removed here.
    if (!(written && closed)) std::remove(path.c_str());
    return written && closed;
}

// The nearest whole pixel: a page's sizes are whole pixels.
int32_t TwipsToPixels96(int64_t twips, int32_t percent) {
    // 1440 twips make 96 pixels, and half the divisor is added to round to the nearest. 115 twips
    // at 100 percent: (1104000 + 72000) / 144000 gives 8, for an exact 7.67. Negative lengths end
    // as 0.
    const int64_t scale = std::clamp(percent, 0, 100000);
    return static_cast<int32_t>(
        std::clamp<int64_t>((twips * scale * 96 + 1440 * 100 / 2) / (1440 * 100), 0, 100000));
}

// A PNG of the character: black (or its colour) on white, in its font.
std::string DrawSymbol(const TDoc& doc, const TCharFormat& format, char16_t code) {
    // An empty result means that nothing could be drawn; WriteSymbolPicture then falls back to
    // text.
    if (!FontManager()) return {};
    TCharFormat f = format;
    // Works on a copy, so the caller's format keeps its size; sizes below 2, zero and negative
    // ones included, select a font of size 2.
    f[cfSize] = std::max(2, f[cfSize]);
    const TFormatFont selected = SelectFormatFontFor(&doc, f, 0);
    if (!selected.Font || !selected.Font->Handle) return {};
    // For codes U+F000 to U+F0FF the low byte is the character's place in the font: U+F0B7 is
    // measured and drawn as byte 0xB7. Other codes are handled as one UTF-16 unit.
    const bool symbolCode = code >= 0xF000 && code <= 0xF0FF;
    const std::string byte(1, static_cast<char>(code & 0xFF));
    // The width must be known before the real canvas can be made, so a one-pixel image serves for
    // measuring.
    auto probe = gdi::TCanvas::CreateImage(1, 1);
    probe->SetFont(selected.Font->Handle);
    const int32_t width = std::clamp(symbolCode ? selected.Font->Widths[code & 0xFF]
                                                : probe->TextWidth(std::u16string(1, code)),
                                     1, MaxSymbolPixels);
    const int32_t height = std::clamp(selected.Font->Metrics.Height, 1, MaxSymbolPixels);
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    // The text is drawn with a transparent background, so the white has to be laid down first.
    canvas->FillRect({0, 0, width, height}, gdi::MakeRgb(255, 255, 255));
    canvas->SetFont(selected.Font->Handle);
    canvas->SetBkTransparent(true);
    const int32_t color = f[cfColor];
    canvas->SetTextColor(color == AUTOMATIC_COLOR || color == UNDEFINED_VALUE
                             ? 0
                             : static_cast<gdi::TColorRef>(color));
    if (symbolCode)
        canvas->TextOutA(0, 0, byte, 1252);
    else
        canvas->TextOut(0, 0, std::u16string(1, code));
    // The pixels are read between the begin and end of direct access. Rows lie StrideWords apart,
    // which need not equal the width, and the mask drops the top byte to leave the 24 colour bits.
    canvas->BeginDirectAccess();
    TPNGImage png;
    png.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            png.SetPixel(x, y, canvas->Bits()[y * canvas->StrideWords() + x] & 0xFFFFFF);
    canvas->EndDirectAccess();
    std::string stream;
    png.SaveToStream(stream);
    return stream;
}

} // namespace

// The result is not yet escaped for HTML: callers pass it through EncodeHtmlAttribute.
std::string THtmlWriter::PictureAddress(const std::string& name) const {
    // the clipboard's page lives nowhere: its pictures are named by their full path
    if (copying_) return "file://" + UrlForm(page_.PageFolder + name);
    return UrlForm(name);
}

// The path appears only in the message shown here; the exception's own text is general. Control
// does not come back to the caller, so the steps after a failed write need no test.
void THtmlWriter::FailPicture(const char* message, const std::string& path) {
    ShowErrorMessage(FillPlaceholders(message, {path}));
    ctx_.UserAsked = true;
    throw std::runtime_error("a picture of the page cannot be written");
}

// Has to run before WriteNewFile, since opening a file does not create its folder. MadePaths goes
// along so that folders made on the way can be recorded.
void THtmlWriter::MakePictureFolder(const std::string& file) {
    if (!PreparePictureFolder(page_, file, &ctx_.MadePaths))
        FailPicture("Cannot create folder \"%s\".",
                    std::filesystem::path(file).parent_path().string());
}

// The path is recorded only once the file has been created. A file that stood there before the
// save thus stays off the list of things to remove.
void THtmlWriter::WriteNewFile(const std::string& file, std::string_view bytes) {
    if (!CreateNewFile(file, bytes)) FailPicture("Cannot create file \"%s\".", file);
    ctx_.MadePaths.push_back(file);
}

// The look into MadePaths comes first because a second request for the same file would otherwise
// meet the refusal to overwrite and end the save. The bytes are fetched before the folder is made,
// so an empty picture leaves nothing on disk.
bool THtmlWriter::WritePictureFile(TDocObject& object, const std::string& file) {
    if (std::find(ctx_.MadePaths.begin(), ctx_.MadePaths.end(), file) != ctx_.MadePaths.end())
        return true; // a picture the page shows more than once (a picture bullet)
    TDocObjectImage& image = object.Image;
    std::string bytes;
    if (image.Kind == ikMetafile) {
        // The state is read before the PNG is built and restored afterwards, so exporting does not
        // leave an unloaded image in memory; one that was loaded stays loaded.
        const bool unloaded = image.IsUnloaded();
        bytes = image.BuildPngCache();
        if (unloaded) image.SetUnloaded(true);
    } else {
        const std::vector<uint8_t> data = image.ReadData();
        bytes.assign(data.begin(), data.end());
    }
    if (bytes.empty()) return false; // nothing to show
    MakePictureFolder(file);
    WriteNewFile(file, bytes);
    return true;
}

// Waiting text is flushed first so that it lands before the picture. The paragraph counts as
// having content from here on, even when a later step returns without writing a tag.
void THtmlWriter::WriteObject(TDocObject& object, bool label) {
    FlushText();
    wroteContent_ = true;
    if (object.IsHorizontalLine()) {
        if (label) return;
        // an <hr> cannot stand in a paragraph: the paragraph closes around it
        CloseLink();
        Put("</" + element_ + ">\r\n");
        WriteHorizontalLine(object);
        Put(paragraphOpen_);
        // The reopened paragraph starts a new line, so its leading spaces become no-break spaces
        // again.
        atLineStart_ = true;
        return;
    }
    // PictureNumbers leads from the object to an index in PictureNames. An object met for the
    // first time gets its name here and is looked up again, as the first search result still
    // points at the end.
    auto found = page_.PictureNumbers.find(&object);
    if (found == page_.PictureNumbers.end()) {
        AssignWebPictureName(page_, &object);
        found = page_.PictureNumbers.find(&object);
    }
    const std::string& name = page_.PictureNames[static_cast<size_t>(found->second)];
    // Without a page folder the file step is skipped, and no tag is written for a picture that has
    // no file.
    if (page_.PageFolder.empty() || !WritePictureFile(object, page_.PageFolder + name)) return;
    std::string tag = "<img border=\"0\" src=\"" + EncodeHtmlAttribute(PictureAddress(name)) + "\"";
    if (object.Params.FitToPage && inCell_) {
        tag += " style=\"width:100%;max-height:100%\">";
    } else {
        int32_t sx = 100, sy = 100;
        object.GetScale(sx, sy);
        // A label's positive scale replaces the object's own on both axes: a goal width of 2880
        // twips at 50 gives 96 pixels.
        if (label && labelScale_ > 0) sx = sy = labelScale_;
        tag += " width=\"" + std::to_string(TwipsToPixels96(object.Params.GoalWidth, sx)) +
               "\" height=\"" + std::to_string(TwipsToPixels96(object.Params.GoalHeight, sy)) +
               "\">";
    }
    Put(tag);
    atLineStart_ = false;
}

void THtmlWriter::WriteHorizontalLine(const TDocObject& object) {
    const int32_t* percent = object.FindProperty(spPctHR);
    std::string width;
    // The stored value is in tenths of a percent, so 455 becomes 45.5%. Outside 1% to 100% the
    // width in twips is used, and without a positive one the line takes the full width.
    if (percent && *percent >= 10 && *percent <= 1000) {
        width = HtmlNumber(*percent / 10.0, 1) + "%";
    } else {
        const int32_t* twips = object.FindProperty(spDxWidthHR);
        width = twips && *twips >= 1 ? HtmlPoints(*twips) : "100%";
    }
    const int32_t* stored = object.FindProperty(spDxHeightHR);
    // Heights outside 2 to 31680 twips fall back to 30, which is 1.5 points.
    const int32_t height = stored && *stored >= 2 && *stored <= 31680 ? *stored : 30;
    const int32_t fill = object.GetProperty(spFillColor);
    const std::string color =
        ColorToHtml(static_cast<uint32_t>(fill == UNDEFINED_VALUE ? 0x808080 : fill));
    std::string align;
    const int32_t alignment = object.GetProperty(spAlignHR);
    // Alignment 1 adds no declarations. The clamp keeps the index within the four words whatever
    // value is stored.
    if (alignment != 1) {
        static constexpr const char* words[] = {"left", "center", "right", "justify"};
        align = std::string(";text-align:") + words[std::clamp(alignment, 0, 3)] +
                (alignment == 0 ? ";margin-left:0" : ";margin-right:0");
    }
    const std::string css = "width:" + width + ";height:" + HtmlPoints(height) +
                            ";background:" + color + ";border:0" + align;
    Put("<hr style=\"" + EncodeHtmlAttribute(std::string_view(css)) + "\">\r\n");
}

void THtmlWriter::WriteSymbolPicture(char16_t code) {
    FlushText();
    wroteContent_ = true;
    const int32_t color = current_[cfColor];
    const std::vector<int32_t> key = {
        current_[cfFont], current_[cfSize], current_[cfBold], current_[cfItalic], color, code};
    // The reference points into the map, so what is stored in it is remembered. Empty means not
    // tried yet and "-" means tried without success, which keeps a character that cannot be drawn
    // from being attempted again.
    std::string& name = symbolPictures_[key];
    if (name.empty()) {
        name = AssignSymbolPictureName(page_);
        bool drawn = false;
        const std::string file = page_.PageFolder + name;
        if (!page_.PageFolder.empty()) {
            const std::string png = DrawSymbol(doc_, current_, code);
            if (!png.empty()) {
                MakePictureFolder(file);
                WriteNewFile(file, png);
                drawn = true;
            }
        }
        if (!drawn) name = "-"; // no picture: the character is written as text
    }
    if (name == "-") {
        // The text joins the pending run and so gets the current format's tags, while a picture
        // goes straight to the output.
        AddPending(EncodeHtmlText(std::u16string(1, code)));
        return;
    }
    Put("<img border=\"0\" src=\"" + EncodeHtmlAttribute(PictureAddress(name)) + "\">");
}

// Writes an attribute, not an element, so it must be called while a start tag is still open. Entry
// 0 of PictureNames is the background's. A missing source, or one that is no regular file, gives
// no attribute and no error.
void THtmlWriter::WriteBackgroundPicture() {
    std::error_code error;
    const std::string& source = page_.BackgroundPicture;
    if (source.empty() || !std::filesystem::is_regular_file(source, error)) return;
    if (page_.PictureNames[0].empty()) AssignWebPictureName(page_, nullptr, source);
    const std::string& name = page_.PictureNames[0];
    if (page_.PageFolder.empty()) return;
    const std::string target = page_.PageFolder + name;
    std::ifstream in(source, std::ios::binary);
    if (!in) FailPicture("Cannot open file \"%s\".", source);
    // The source is read whole before the folder is made, so one that cannot be opened leaves
    // nothing new on disk.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MakePictureFolder(target);
    WriteNewFile(target, bytes);
    Put(" background=\"" + EncodeHtmlAttribute(PictureAddress(name)) + "\"");
}

} // namespace vel
