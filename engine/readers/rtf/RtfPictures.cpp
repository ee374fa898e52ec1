// The RTF reader's pictures (EMF, WMF, JPEG, PNG, horizontal lines) and embedded objects with
// their result pictures.

#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/ShapeProperties.h"
#include "engine/readers/rtf/RtfReaderImpl.h"
#include "platform/gdi/Metafile.h"
#include "platform/text/Hex.h"

#include <algorithm>
#include <charconv>
#include <strings.h>
#include <utility>

namespace vel {

namespace {

// Turns picture groups and object groups into document objects and places the character records
// that stand for them. A picture's bytes and size words are collected first and only then judged
// as a whole: format check, storing, and a goal size in twips if the group gave none. Members
// shared between the methods steer this: object_, inObjectResult_ and objectHasResult_ link an
// object to the picture found in its result, while shape_ and inShapePicture_ let a picture take
// its shape's size. The shape's bounds must therefore be read before its picture, and nested
// readers restore what they replaced.
enum : int32_t { pkEmf = 0, pkWmf = 1, pkJpeg = 2, pkPng = 3 };

// The size is tested first so that the comparison stays inside the vector; eight bytes of bare
// signature with nothing after them are refused too.
bool HasPngSignature(const std::vector<uint8_t>& data) {
    static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    return data.size() > sizeof signature &&
           std::equal(std::begin(signature), std::end(signature), data.begin());
}

bool HasJpegSignature(const std::vector<uint8_t>& data) {
    return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8;
}

// An integer shape-property value; 1 when the text is not one.
int32_t PropertyValue(std::string_view text) {
    // from_chars does not skip leading spaces, so they are trimmed here.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text and fit 32 bits: " 12 " gives 12, while "", "12pt"
    // and "99999999999" give 1.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 1;
}

} // namespace

// Appends to what the vector already holds, so data interrupted by other words can be read in
// several calls. The brace or backslash that ends a run stays unread for the caller. A half pair
// is not carried from one call to the next.
void TRtfReader::ReadHexData(std::vector<uint8_t>& out) {
    // Pairs of hexadecimal digits up to the group's end; line breaks and other bytes between
    // them are passed over, an odd last digit is dropped.
    int high = -1;
    // The pending digit lives outside this loop, so a pair split between two input windows still
    // joins: "F" at the end of one and "8" at the start of the next give 15 * 16 + 8 = 248.
    for (;;) {
        const std::span<const uint8_t> window = in_.Window();
        if (window.empty()) return;
        int32_t n = 0;
        const int32_t size = static_cast<int32_t>(window.size());
        for (; n < size; ++n) {
            const uint8_t c = window[n];
            if (c == '}' || c == '{' || c == '\\') break;
            const int v = HexDigitValue(static_cast<char>(c));
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                out.push_back(static_cast<uint8_t>(high * 16 + v));
                high = -1;
            }
        }
        in_.Advance(n);
        // Stopping short of the window's end means a delimiter was met; otherwise the window is
        // used up and the next one is asked for.
        if (n < size) return;
    }
}

// A picture in an object's result belongs to that object and gets no character of its own. Any
// other picture is read to its end even while text is skipped, because the input must move past
// the group; it is then dropped.
void TRtfReader::ReadPictureGroup() {
    if (inObjectResult_ && object_) {
        ReadPicture(true);
        return;
    }
    std::unique_ptr<TDocObject> picture = ReadPicture(false);
    if (!picture || SkippingText()) return;
    // The document takes ownership in the next step, so the address is kept beforehand.
    TDocObject* added = picture.get();
    doc_.AddObject(std::move(picture));
    if (flags_ & sfListPictures)
        listPictures_.push_back(added);
    else
        AppendCharacterRecord(ccObject, static_cast<int32_t>(added->Handle()), scObject);
}

// Takes the group up to and including its closing brace. With intoObject set, object_ must not be
// null, and the result is null on success as well: the caller learns of success through
// objectHasResult_.
std::unique_ptr<TDocObject> TRtfReader::ReadPicture(bool intoObject) {
    std::unique_ptr<TDocObject> own;
    // Charged before the allocation, so an input with too many pictures stops the reading with
    // TooLarge.
    Charge(sizeof(TDocPicture));
    if (!intoObject) own = std::make_unique<TDocPicture>(&doc_);
    TDocObject& picture = intoObject ? static_cast<TDocObject&>(*object_) : *own;
    TDocObjFormatParams& params = picture.Params;
    TPictureData data;
    while (!AtGroupEnd()) {
        const int c = Peek();
        if (c == '{') {
            Skip();
            TGroupStart start;
            // False means the group was nested too deep and has already been skipped whole.
            if (!BeginGroup(start)) continue;
            TDepth depth(*this);
            // The JPEG copy is kept apart from the main data, and the kind changes with it so that
            // MakePictureImage picks these bytes. ReadHexData stops before the brace, which the
            // SkipGroup call then takes.
            if (start.Ignorable && start.Index == rwJpegdata) {
                ReadHexData(data.Jpeg);
                data.HasJpeg = true;
                data.Kind = pkJpeg;
                SkipGroup();
            } else if (start.Ignorable && start.Index == rwPicprop) {
                ReadPictureProperties(picture);
            } else {
                SkipGroup();
            }
            continue;
        }
        if (c == '\\') {
            Skip();
            if (!RtfIsLetter(Peek())) {
                if (Peek() >= 0) Skip();
                continue;
            }
            TRtfToken token;
            // The word is scanned directly, not through ReadWord, which would throw away the bytes
            // after \bin that are the picture itself.
            RtfScanControlWord(in_, token);
            const int32_t n = RtfGetControlParam(token);
            if (token.LetterCount == 3 && token.Word() == "bin") {
                // binary picture data: exactly the bytes that follow, as far as they go
                SkipBinary(n, &data.Data);
                continue;
            }
            switch (RtfFindControlWord(token)) {
            case rwEmfblip:
                data.Kind = pkEmf;
                break;
            case rwWmetafile:
                data.Kind = pkWmf;
                data.MappingMode = n;
                break;
            case rwJpegblip:
                data.Kind = pkJpeg;
                break;
            case rwPngblip:
                data.Kind = pkPng;
                break;
            case rwPicw:
                data.Width = n;
                break;
            case rwPich:
                data.Height = n;
                break;
            case rwPicwgoal:
                params.GoalWidth = n;
                break;
            case rwPichgoal:
                params.GoalHeight = n;
                break;
            case rwPicscalex:
                // Scales are held between 1 and 1000: 0 becomes 1, and 5000 becomes 1000.
                params.ScaleX = std::clamp(n, 1, 1000);
                break;
            case rwPicscaley:
                params.ScaleY = std::clamp(n, 1, 1000);
                break;
            case rwZoomtofitpage:
                params.FitToPage = 1;
                break;
            default:
                break;
            }
            continue;
        }
        // The digit has only been peeked at, so ReadHexData still gets it as its first; it also
        // guarantees that each such call moves the input on.
        if (HexDigitValue(static_cast<char>(c)) >= 0) {
            ReadHexData(data.Data);
            continue;
        }
        Skip();
    }

    // A horizontal line's image is generated, so any data collected from the group is ignored and
    // no format check applies.
    if (picture.IsHorizontalLine()) {
        SetHorizontalRuleDefaults(params);
        picture.MakeHorizLineImage();
        if (intoObject) objectHasResult_ = true;
        return own;
    }
    // On failure a free-standing picture is destroyed here, before the document has seen it; an
    // object's flag is simply left as it was.
    if (!MakePictureImage(picture, data)) return nullptr;
    if (intoObject) objectHasResult_ = true;
    return own;
}

// True only when the bytes fit the declared kind, were stored, and both goal dimensions are
// positive. The whole group must have been read, since the kind and size words may stand in any
// order.
bool TRtfReader::MakePictureImage(TDocObject& picture, TPictureData& data) {
    TDocObjectImage& image = picture.Image;
    // When a separate JPEG copy was announced but is empty, the picture fails; the main data is
    // not used in its place.
    std::vector<uint8_t>& bytes = data.Kind == pkJpeg && data.HasJpeg ? data.Jpeg : data.Data;
    if (data.Kind < 0 || bytes.empty()) return false;
    switch (data.Kind) {
    case pkEmf:
    case pkWmf:
        if (!gdi::ReadMetafileInfo(bytes)) return false;
        image.Kind = ikMetafile;
        image.MetafileFlag = data.Kind == pkWmf ? 1 : 0;
        image.MappingMode = data.MappingMode;
        image.MetafileWidth = data.Width;
        image.MetafileHeight = data.Height;
        break;
    case pkJpeg:
        if (!HasJpegSignature(bytes)) return false;
        image.Kind = ikJpeg;
        break;
    default:
        if (!HasPngSignature(bytes)) return false;
        image.Kind = ikPng;
        break;
    }
    if (!image.StoreToTempFile(bytes)) return false;
    TDocObjFormatParams& params = picture.Params;
    // Both dimensions must be given: if only one is, both are replaced below. The scales read from
    // the group are kept only on this path.
    if (params.GoalWidth > 0 && params.GoalHeight > 0) return true;
    // A shape's picture without a size of its own fills the shape.
    const int64_t shapeWidth = int64_t{shape_.Right} - shape_.Left;
    // Widened before subtracting, as the difference of two 32-bit bounds can overflow 32 bits.
    const int64_t shapeHeight = int64_t{shape_.Bottom} - shape_.Top;
    // An empty or inverted shape falls through to the picture's own size.
    if (inShapePicture_ && shapeWidth > 0 && shapeHeight > 0) {
        params.GoalWidth = static_cast<int32_t>(std::min<int64_t>(shapeWidth, INT32_MAX));
        params.GoalHeight = static_cast<int32_t>(std::min<int64_t>(shapeHeight, INT32_MAX));
        params.ScaleX = params.ScaleY = 100;
        return true;
    }
    // Without a goal size the picture's own size gives it: pixels at 96 dpi, or a
    // metafile's frame. Both come from the header: a large picture is not decoded for it.
    // A metafile's frame may claim any size a 32-bit number holds: twips are counted in 64
    // bits and kept within the 32 of the goal size.
    int64_t width = 0, height = 0;
    if (image.Kind != ikMetafile) {
        int32_t pixelWidth = 0, pixelHeight = 0;
        if (!ReadPictureHeaderSize(bytes, pixelWidth, pixelHeight)) return false;
        // A twip is 1/1440 inch, so a pixel at 96 dpi is 1440 / 96 = 15 twips: 200 pixels become
        // 3000.
        width = int64_t(pixelWidth) * 15;
        height = int64_t(pixelHeight) * 15;
    } else if (const auto info = gdi::ReadMetafileInfo(bytes)) {
        const gdi::TPictureSize pixels = gdi::MetafilePixelSize(*info, 96);
        width = int64_t(pixels.Width) * 15;
        height = int64_t(pixels.Height) * 15;
    }
    // Also catches a metafile whose size came out as zero.
    if (width <= 0 || height <= 0) return false;
    params.GoalWidth = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    params.GoalHeight = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
    params.ScaleX = params.ScaleY = 100;
    return true;
}

void TRtfReader::ReadPictureProperties(TDocObject& picture) {
    // {\sp{\sn name}{\sv value}} groups; unknown names and other groups are passed over.
    WalkGroup([](const TRtfToken&, int32_t) {},
              [&] {
                  TGroupStart start;
                  if (!BeginGroup(start)) return;
                  TDepth depth(*this);
                  if (start.Index != rwSp) return SkipGroup();
                  std::string name, value;
                  ReadShapeProperty(name, value);
                  // Names match without regard to case, and the first match ends the search.
                  for (const TShapePropertyName& property : ShapePropertyNames)
                      if (strcasecmp(property.Name, name.c_str()) == 0) {
                          picture.SetProperty(property.Id, PropertyValue(value));
                          break;
                      }
              },
              [](int) {});
}

// The two groups may come in either order. One that is absent leaves the caller's string
// untouched, and a repeated one replaces the earlier text.
void TRtfReader::ReadShapeProperty(std::string& name, std::string& value) {
    // Inside \sp: the \sn and \sv groups.
    WalkGroup([](const TRtfToken&, int32_t) {},
              [&] {
                  TGroupStart start;
                  if (!BeginGroup(start)) return;
                  TDepth depth(*this);
                  if (start.Index != rwSn && start.Index != rwSv) return SkipGroup();
                  std::string text;
                  // Control words inside the text can change the current formatting; the saved
                  // state keeps that from reaching the story around it.
                  PushState();
                  ReadGroupText(nullptr, &text);
                  PopState();
                  (start.Index == rwSn ? name : value) = text;
              },
              [](int) {});
}

// Calls itself for the shape groups, so the colour is found at whichever of these levels its
// property stands.
void TRtfReader::ReadPageBackground() {
    // {\shp{\*\shpinst{\sp{\sn fillColor}{\sv N}}}}, N = 0x00BBGGRR
    WalkGroup([](const TRtfToken&, int32_t) {},
              [&] {
                  TGroupStart start;
                  if (!BeginGroup(start)) return;
                  TDepth depth(*this);
                  if (start.Index == rwSp) {
                      std::string name, value;
                      ReadShapeProperty(name, value);
                      int32_t color = 0;
                      const auto [end, error] =
                          std::from_chars(value.data(), value.data() + value.size(), color);
                      // The value must be a whole integer without spaces, or the page colour stays
                      // as it was. 16711680 is 0x00FF0000, full blue; the mask drops the top byte.
                      if (strcasecmp(name.c_str(), "fillColor") == 0 && error == std::errc() &&
                          end == value.data() + value.size())
                          doc_.Settings.PageColor = color & 0xFFFFFF;
                  } else if (start.Index == rwShpinst ||
                             (start.HasWord && start.Token.Word() == "shp")) {
                      ReadPageBackground();
                  } else {
                      SkipGroup();
                  }
              },
              [](int) {});
}

// Each call sets at most one edge, and a repeated word overwrites it. MakePictureImage later uses
// the rectangle for a picture without a goal size.
void TRtfReader::ReadShapeBound(const TRtfToken& token) {
    const std::string_view word = token.Word();
    const int32_t n = RtfGetControlParam(token);
    if (word == "shpleft") shape_.Left = n;
    if (word == "shptop") shape_.Top = n;
    if (word == "shpright") shape_.Right = n;
    if (word == "shpbottom") shape_.Bottom = n;
}

void TRtfReader::ReadShapePictureProperty() {
    // {\sp{\sn pib}{\sv{\pict ...}}}: the value holds the picture; other values are passed
    // over.
    std::string name;
    WalkGroup([](const TRtfToken&, int32_t) {},
              [&] {
                  TGroupStart start;
                  if (!BeginGroup(start)) return;
                  TDepth depth(*this);
                  if (start.Index == rwSn) {
                      // ReadGroupText appends, so a second name would otherwise be joined to the
                      // first.
                      name.clear();
                      PushState();
                      ReadGroupText(nullptr, &name);
                      PopState();
                      return;
                  }
                  // The value is read straight into the story, so here the name has to come before
                  // it.
                  if (start.Index != rwSv || strcasecmp(name.c_str(), "pib") != 0 || SkippingText())
                      return SkipGroup();
                  // Success is judged by whether the paragraph gained a character, since a picture
                  // that fails its checks adds none.
                  const int32_t before = st_.CurPar->CharCount();
                  const bool outer = std::exchange(inShapePicture_, true);
                  ReadOrdinaryGroup();
                  inShapePicture_ = outer;
                  // OpenGroup uses this flag to skip the \shprslt group, which would show the
                  // picture a second time; when no picture was read, that group is read instead.
                  if (st_.CurPar->CharCount() > before) shapePictureRead_ = true;
              },
              [](int) {});
}

// ---- embedded objects ----

void TRtfReader::ReadObject() {
    Charge(sizeof(TDocOLEObject));
    auto object = std::make_unique<TDocOLEObject>(&doc_);
    // Objects can nest, so the outer object and its result flag are set aside and put back once
    // this group is read.
    TDocOLEObject* const outer = object_;
    const bool outerResult = objectHasResult_;
    object_ = object.get();
    objectHasResult_ = false;
    TDocOLEObject& target = *object;
    // Nested destinations reach this object through object_: \objdata and \objclass fill it, and
    // \result leads through ReadObjectResult to the picture that sets objectHasResult_.
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        const int32_t n = RtfGetControlParam(token);
        switch (index) {
        case rwObjemb:
            target.Kind = 1;
            break;
        case rwObjlink:
            target.Kind = 2;
            break;
        case rwObjautlink:
            target.Kind = 3;
            break;
        case rwObjhtml:
            target.Kind = 4;
            break;
        case rwObjocx:
            target.Kind = 5;
            break;
        case rwObjw:
            target.Width = n;
            break;
        case rwObjh:
            target.Height = n;
            break;
        default:
            break;
        }
    });
    // Taken before the outer object's flag overwrites it.
    const bool hasResult = objectHasResult_;
    object_ = outer;
    objectHasResult_ = outerResult;
    // Without a result picture there is nothing to show, so the object is destroyed on return;
    // object_ no longer points to it by then.
    if (!hasResult || SkippingText()) return;
    // An object whose group named no kind counts as embedded, as with \objemb.
    if (object->Kind == 0) object->Kind = 1;
    // Read before the move, after which the pointer is empty.
    const THandle handle = object->Handle();
    doc_.AddObject(std::move(object));
    AppendCharacterRecord(ccOleObject, static_cast<int32_t>(handle), scOleObject);
}

// While the flag is set, ReadPictureGroup puts pictures into the current object. The former value
// is restored, not cleared, because a result may lie inside another.
void TRtfReader::ReadObjectResult() {
    const bool saved = inObjectResult_;
    inObjectResult_ = true;
    ReadWordGroup([](const TRtfToken&, int32_t) {});
    inObjectResult_ = saved;
}

} // namespace vel
