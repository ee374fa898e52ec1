// The Word 97-2003 writer's pictures: the record an inline picture keeps in the Data stream
// (its 68-byte header, a shape with its property tables and anchor, then a blip store entry
// holding the PNG or JPEG data), the picture character that points at it, and the picture
// bullets of the lists written.

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/writers/SaveContext.h"
#include "engine/writers/word/WordWriterImpl.h"

#include <algorithm>

namespace vel {

namespace {

using TArtProperty = std::pair<uint16_t, uint32_t>;

void AddPropertyTable(TWordBytes& out, uint32_t type, const std::vector<TArtProperty>& table) {
    Add16(out, static_cast<uint32_t>(table.size()) << 4 | 3);
    Add16(out, type);
    Add32(out, static_cast<uint32_t>(6 * table.size()));
    for (const auto& [id, value] : table) {
        Add16(out, id);
        Add32(out, value);
    }
}

// Sizes and scales are 16-bit: clamped, never wrapped.
uint32_t Clamp16Unsigned(int64_t value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 32767));
}

} // namespace

bool TWordWriter::BuildPictureData(TDocObject& object, uint32_t shapeId, int32_t textWidth,
                                   TWordBytes& out) const {
    out.clear();
    const bool line = object.IsHorizontalLine();
    const TDocObjFormatParams& params = object.Params;
    // the image: PNG or JPEG as held, a metafile rendered to PNG
    std::vector<uint8_t> data;
    bool jpeg = false;
    if (!line) {
        TDocObjectImage& image = object.Image;
        if (!image.HasData()) return false;
        if (image.Kind == ikMetafile) {
            const std::string& png = image.BuildPngCache();
            data.assign(png.begin(), png.end());
            if (IsPictureMemoryOverBudget()) image.SetUnloaded(true);
        } else {
            data = image.ReadData();
            jpeg = image.Kind == ikJpeg;
        }
        // the blip's lengths are 32-bit and the whole record must fit in them
        if (data.empty() || data.size() > UINT32_MAX / 2) return false;
    }

    Add32(out, 0); // the record's length, set last
    Add16(out, 68);
    Add16(out, 100);
    out.insert(out.end(), 20, 0);
    int32_t goalHeight = params.GoalHeight;
    if (line) {
        goalHeight = params.GetProperty(spDxHeightHR);
        if (goalHeight < 2 || goalHeight > 31680) goalHeight = 30;
    }
    int32_t goalWidth = params.GoalWidth;
    if (line && goalWidth <= 0) {
        // a line spans its own width, or its share (in tenths of a percent) of the text
        // width: readers that do not size lines themselves draw it at the goal width
        const int32_t* width = params.FindProperty(spDxWidthHR);
        const int32_t* share = params.FindProperty(spPctHR);
        goalWidth = width && *width > 0
                        ? *width
                        : static_cast<int32_t>(int64_t{textWidth} *
                                               (share ? std::clamp(*share, 0, 1000) : 1000) / 1000);
    }
    Add16(out, Clamp16Unsigned(goalWidth));
    Add16(out, Clamp16Unsigned(goalHeight));
    const bool fit = params.FitToPage != 0;
    const int32_t scaleX = fit ? params.FitScale : params.ScaleX;
    const int32_t scaleY = fit ? params.FitScale : params.ScaleY;
    Add16(out, Clamp16Unsigned(int64_t{scaleX} * 10));
    Add16(out, Clamp16Unsigned(int64_t{scaleY} * 10));
    out.insert(out.end(), 8, 0);
    Add16(out, fit ? 1 : 0);
    out.insert(out.end(), 22, 0);

    // the shape: its kind, its properties and its anchor
    std::vector<TArtProperty> primary, tertiary;
    // the shape type the picture came with, which the shape record (a picture frame) does
    // not say: kept under its own id, which other readers pass over
    if (const int32_t* type = params.FindProperty(spShapeType))
        primary.emplace_back(static_cast<uint16_t>(spShapeType), *type);
    if (!line) {
        const int32_t* locked = params.FindProperty(spFLockAspectRatio);
        if (locked && *locked == 0) primary.emplace_back(0x007F, 0x00800000);
        primary.emplace_back(0x4104, 1);
        primary.emplace_back(0x01FF, 0x00080000);
    }
    for (const auto& [id, value] : params.Properties) {
        if (id == spFillColor) primary.emplace_back(static_cast<uint16_t>(id), value);
        if (id >= spPctHR && id <= spDxWidthHR)
            tertiary.emplace_back(static_cast<uint16_t>(id), value);
    }
    if (line) {
        primary.emplace_back(0x01BF, 0x00100010);
        primary.emplace_back(0x01FF, 0x00080000);
        tertiary.emplace_back(0x03BF, 0x38003800);
    }
    Add16(out, 0x000F);
    Add16(out, 0xF004);
    Add32(out, static_cast<uint32_t>(36 + 6 * primary.size() +
                                     (tertiary.empty() ? 0 : 6 * tertiary.size() + 8)));
    Add16(out, line ? 0x0012 : 0x04B2);
    Add16(out, 0xF00A);
    Add32(out, 8);
    // each shape its own id: LibreOffice lays out a shape of id 0 at the image's own size,
    // whatever size and scale the record gives
    Add32(out, shapeId);
    Add32(out, 0x0A00);
    AddPropertyTable(out, 0xF00B, primary);
    if (!tertiary.empty()) AddPropertyTable(out, 0xF122, tertiary);
    Add16(out, 0);
    Add16(out, 0xF010);
    Add32(out, 4);
    Add32(out, line ? 0x80000000u : 0u);

    if (!line) {
        // the store entry, then the blip: its header, a 16-byte id and a tag byte, the data
        const uint32_t type = jpeg ? 5 : 6;
        const auto size = static_cast<uint32_t>(data.size());
        Add16(out, type << 4 | 2);
        Add16(out, 0xF007);
        Add32(out, size + 61);
        const size_t entry = out.size();
        out.insert(out.end(), 36, 0);
        out[entry] = static_cast<uint8_t>(type);
        out[entry + 1] = static_cast<uint8_t>(type);
        Put32At(out.data() + entry + 20, size + 25);
        Add16(out, jpeg ? 0x46A0 : 0x6E00);
        Add16(out, jpeg ? 0xF01D : 0xF01E);
        // the blip's length covers its id and tag too, or a reader cuts the data short
        Add32(out, size + 17);
        out.insert(out.end(), 17, 0);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (out.size() > UINT32_MAX) return false;
    Put32At(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

void TWordTextWriter::WritePicture(TDocObject& object, bool bullet, int32_t textWidth) {
    TWordBytes record;
    // a picture without an image is left out: there is nothing a reader could show
    if (!w_.BuildPictureData(object, 0x401 + w_.PictureCount, textWidth, record)) return;
    FlushRun();
    const uint32_t at = w_.DataPos();
    PutChar(1);
    BuildRunChpx();
    Add16(scratch_, 0x6A03);
    Add32(scratch_, at);
    Add16(scratch_, 0x0855);
    Add8(scratch_, 1);
    if (bullet) {
        Add16(scratch_, 0x083C);
        Add8(scratch_, 1);
    }
    w_.DataWrite(record.data(), record.size());
    AddChpxEntry(runStartFc_, w_.FcMac, scratch_);
    runStartFc_ = w_.FcMac;
    ++w_.PictureCount;
}

void TWordWriter::CollectPictureBullets() {
    PictureBullets.clear();
    BulletIndex.clear();
    for (const TAutoList* list : Ctx.UsedLists())
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l) {
            const TListLevel& level = list->Levels[static_cast<size_t>(l)];
            // a bullet whose picture has no image would name a picture that is not written
            if (!level.PictureBullet || !level.PictureBullet->Image.HasData()) continue;
            BulletIndex[&level] = static_cast<int32_t>(PictureBullets.size());
            PictureBullets.push_back(level.PictureBullet);
        }
}

} // namespace vel
