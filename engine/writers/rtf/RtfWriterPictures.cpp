// The RTF writer's pictures and embedded objects. A picture is written as the data it was
// read or inserted with: PNG and JPEG as \pngblip and \jpegblip, metafiles as metafiles.
// Every current RTF reader shows PNG and JPEG pictures; drawing them into a Windows
// metafile instead made the file many times larger than the picture (32 bits a pixel, for
// a picture that compresses to little) and lost any picture that could not be decoded.

#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/ShapeProperties.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/rtf/RtfWriterImpl.h"
#include "platform/gdi/Metafile.h"

#include <algorithm>

namespace vel {

namespace {

int32_t TwipsToPictureExtent(int32_t twips) {
    return static_cast<int32_t>(int64_t{twips} * 2540 / 1440);
}

bool IsWmf(const std::vector<uint8_t>& data) {
    const auto info = gdi::ReadMetafileInfo(data);
    return info && info->Kind == gdi::TMetafileKind::Wmf;
}

} // namespace

void TRtfWriter::WriteHexData(const std::vector<uint8_t>& data) {
    FlushOut();
    ctx_.WriteHex(data.data(), static_cast<int32_t>(data.size()));
}

void TRtfWriter::WritePictureHeader(TDocObject& object) {
    const TDocObjFormatParams& params = object.Params;
    if (!params.Properties.empty()) {
        Open();
        Put("\\*");
        Keyword(rwPicprop);
        Put(params.GetShapePropsRtf());
        Close();
    }
}

void TRtfWriter::WritePicture(TDocObject& object) {
    const TDocObjFormatParams& params = object.Params;
    const TDocObjectImage& image = object.Image;
    // The encoded bytes only: saving never decodes a picture.
    const std::vector<uint8_t> data = image.ReadData();
    const bool metafile = image.Kind == ikMetafile;

    Open();
    Keyword(rwPict);
    WritePictureHeader(object);

    if (metafile) {
        // A metafile stays one: its vectors print sharply wherever it goes.
        if (IsWmf(data))
            KeywordValue(rwWmetafile, image.MappingMode > 0 ? image.MappingMode : 8);
        else
            Keyword(rwEmfblip);
    } else {
        Keyword(image.Kind == ikJpeg ? rwJpegblip : rwPngblip);
    }

    int32_t height = params.GoalHeight;
    if (object.IsHorizontalLine()) {
        const int32_t* stored = params.FindProperty(spDxHeightHR);
        height = stored ? std::clamp(*stored, 2, 31680) : 30;
    }
    if (metafile && image.MetafileWidth > 0 && image.MetafileHeight > 0) {
        KeywordValue(rwPicw, image.MetafileWidth);
        KeywordValue(rwPich, image.MetafileHeight);
    } else if (!metafile) {
        KeywordValue(rwPicw, TwipsToPictureExtent(params.GoalWidth));
        KeywordValue(rwPich, TwipsToPictureExtent(height));
    }
    KeywordValue(rwPicwgoal, params.GoalWidth);
    KeywordValue(rwPichgoal, height);
    if (params.FitToPage && params.FitScale > 0) {
        KeywordValue(rwPicscalex, params.FitScale);
        KeywordValue(rwPicscaley, params.FitScale);
    } else {
        if (params.ScaleX != 100) KeywordValue(rwPicscalex, params.ScaleX);
        if (params.ScaleY != 100) KeywordValue(rwPicscaley, params.ScaleY);
    }
    if (params.FitToPage) Keyword(rwZoomtofitpage);
    PutChar(' ');
    pending_ = false;
    WriteHexData(data);
    Close();
}

void TRtfWriter::WriteObject(TDocOLEObject& object) {
    Open();
    Keyword(rwObject);
    switch (object.Kind) {
    case 2:
        Keyword(rwObjlink);
        break;
    case 3:
        Keyword(rwObjautlink);
        break;
    case 4:
        Keyword(rwObjhtml);
        break;
    case 5:
        Keyword(rwObjocx);
        break;
    default:
        Keyword(rwObjemb);
        break;
    }
    if (object.Width > 0) KeywordValue(rwObjw, object.Width);
    if (object.Height > 0) KeywordValue(rwObjh, object.Height);
    if (!object.ClassName.empty()) {
        Open();
        Put("\\*");
        Keyword(rwObjclass);
        AnsiString(object.ClassName);
        Close();
    }
    if (!object.ObjectName.empty()) {
        Open();
        Put("\\*");
        Keyword(rwObjname);
        AnsiString(object.ObjectName);
        Close();
    }
    Open();
    Put("\\*");
    Keyword(rwObjdata);
    PutChar(' ');
    pending_ = false;
    WriteHexData(object.Data);
    Close();
    Open();
    Keyword(rwResult);
    WritePicture(object);
    Close();
    Close();
}

} // namespace vel
