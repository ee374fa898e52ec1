#pragma once
// TDocObject: a picture, drawn object or horizontal line in the text (code 28 records);
// TDocOLEObject an embedded object (code 29), which keeps its data and shows its preview
// picture (it cannot be activated here). Records refer to objects by handle; the document's
// object registry owns them.

#include "engine/model/DocObjectImage.h"
#include "engine/model/ObjectHandles.h"
#include "engine/model/ShapeProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

class TDocObject : public THandled<TDocObject> {
public:
    // Scale 100 % x 100 %, an image in unloaded state.
    explicit TDocObject(TDoc* owner = nullptr);
    virtual ~TDocObject();
    TDocObject(const TDocObject&) = delete;
    TDocObject& operator=(const TDocObject&) = delete;

    // A new object of the same class for the document with a copy of the parameters and of
    // the picture (its data in a file of its own).
    virtual std::unique_ptr<TDocObject> Clone(TDoc* owner) const;

    TDocObjFormatParams Params;
    TDocObjectImage Image{this};
    int32_t LastUse = 0;        // stamp of the last draw (PictureMemory().UseStamp)
    int32_t ParagraphIndex = 0; // where the last collection of selected objects found it
    uint8_t Deleted = 0;        // its text was deleted; an undo step holds the record
    // A placeholder whose picture is being fetched from the web: it is painted as a frame
    // with its label. Not copied with the object.
    uint8_t AwaitingDownload = 0;

    const int32_t* FindProperty(int32_t id) const { return Params.FindProperty(id); }
    int32_t GetProperty(int32_t id) const { return Params.GetProperty(id); }
    void SetProperty(int32_t id, int32_t value) { Params.SetProperty(id, value); }

    // A property 915, 917 or 918 is stored, or 948 with a value above 0.
    bool IsHorizontalLine() const;
    // The image becomes a 1 x 1 PNG of the fill colour (white by default).
    void MakeHorizLineImage();
    // The image becomes a 1 x 1 PNG of one colour (a COLORREF, 0x00BBGGRR).
    void MakeSolidImage(uint32_t colorRef);
    // The goal size in unzoomed screen pixels, each at most 4000.
    void GetPixelSize(int32_t& width, int32_t& height) const;
    // The fit scale twice while fit to page is on, else the two scales (percent).
    void GetScale(int32_t& horizontal, int32_t& vertical) const;
    void Draw(const TDrawObjectRecord& record) { Image.Draw(record); }
};

class TDocPicture : public TDocObject {
public:
    using TDocObject::TDocObject;
    std::unique_ptr<TDocObject> Clone(TDoc* owner) const override;
};

class TDocOLEObject : public TDocObject {
public:
    using TDocObject::TDocObject;
    std::unique_ptr<TDocObject> Clone(TDoc* owner) const override;

    std::vector<uint8_t> Data;     // the embedded object's own data, kept as read
    int32_t Kind = 0;              // 1 embedded, 2 link, 3 automatic link, 4 HTML, 5 control
    int32_t Width = 0, Height = 0; // as the file gives them, twips
    std::string ClassName, ObjectName;
};

// The largest pixel size pictures are rendered at, each way.
inline constexpr int32_t kMaxObjectPixels = 4000;

} // namespace vel
