/*
 * Implements the objects that stand in the text: copying them for another document, recognising
 * horizontal lines, and turning stored goal sizes and scales into what drawing needs. Each object
 * pairs its format parameters with an image that manages its own file and decoded data, so cloning
 * copies both and adds the fields of the subclass.
 */
#include "engine/model/DocObject.h"

#include "engine/model/Document.h"
#include "ui/Png.h"

#include <algorithm>

namespace vel {

TDocObject::TDocObject(TDoc* owner) : THandled(owner) {}

TDocObject::~TDocObject() {
    // The picture memory compares this pointer with the object being drawn; a stale one could
    // match a new object created at the same address.
    if (PictureMemory().LastDrawn == this) PictureMemory().LastDrawn = nullptr;
}

namespace {
// Assigning the image writes the picture's bytes to a new temporary file, so the copy does not
// depend on the source's file. The draw stamp, the deleted mark and the download mark keep their
// initial values.
template <class T> std::unique_ptr<TDocObject> CloneAs(const TDocObject& source, TDoc* owner) {
    auto copy = std::make_unique<T>(owner);
    copy->Params.Assign(source.Params);
    copy->Image = source.Image;
    return copy;
}
} // namespace

std::unique_ptr<TDocObject> TDocObject::Clone(TDoc* owner) const {
    return CloneAs<TDocObject>(*this, owner);
}

std::unique_ptr<TDocObject> TDocPicture::Clone(TDoc* owner) const {
    return CloneAs<TDocPicture>(*this, owner);
}

std::unique_ptr<TDocObject> TDocOLEObject::Clone(TDoc* owner) const {
    auto copy = CloneAs<TDocOLEObject>(*this, owner);
    // CloneAs has just created this very class, so the static cast holds.
    auto& object = static_cast<TDocOLEObject&>(*copy);
    object.Data = Data;
    object.Kind = Kind;
    object.Width = Width;
    object.Height = Height;
    object.ClassName = ClassName;
    object.ObjectName = ObjectName;
    return copy;
}

// The first three properties count by being present, even with a value of 0, while the rule
// property needs a positive value.
bool TDocObject::IsHorizontalLine() const {
    const int32_t* rule = FindProperty(spFHorizRule);
    return FindProperty(spPctHR) || FindProperty(spDxHeightHR) || FindProperty(spDxWidthHR) ||
           (rule && *rule > 0);
}

void TDocObject::MakeHorizLineImage() {
    // GetProperty supplies the default when no fill colour is stored.
    MakeSolidImage(static_cast<uint32_t>(GetProperty(spFillColor)));
}

void TDocObject::MakeSolidImage(uint32_t fill) {
    // COLORREF 0x00BBGGRR to the bitmap's 0x00RRGGBB
    TPNGImage pixel;
    pixel.SetSize(1, 1);
    pixel.SetPixel(0, 0, MakeRGB(fill & 0xFF, (fill >> 8) & 0xFF, (fill >> 16) & 0xFF));
    std::string bytes;
    pixel.SaveToStream(bytes);
    // Always a file of our own: an adopted file belongs to someone else and is never
    // written over (nor deleted).
    Image.Kind = ikPng;
    Image.StoreToTempFile(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TDocObject::GetPixelSize(int32_t& width, int32_t& height) const {
    // The lower bound turns negative goal sizes into 0, so callers that need a bitmap raise the
    // result to at least 1 themselves.
    width = std::clamp(TDoc::TwipsToScreenPixels(Params.GoalWidth), 0, kMaxObjectPixels);
    height = std::clamp(TDoc::TwipsToScreenPixels(Params.GoalHeight), 0, kMaxObjectPixels);
}

void TDocObject::GetScale(int32_t& horizontal, int32_t& vertical) const {
    if (Params.FitToPage) {
        horizontal = vertical = Params.FitScale;
    } else {
        horizontal = Params.ScaleX;
        vertical = Params.ScaleY;
    }
}

} // namespace vel
