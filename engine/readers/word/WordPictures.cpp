// The Word reader's pictures and drawn objects: inline pictures by their picture header,
// metafiles and Office Art blips (EMF, WMF, JPEG, PNG), horizontal lines, and floating
// shapes by their anchor: a picture, or a text box placed at the anchor (WordReaderImpl.h).

#include "core/Compression.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/readers/word/WordReaderImpl.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDib.h"
#include "ui/Png.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kMaxArtDepth = 16;       // nested Office Art containers followed
constexpr size_t kMaxBlipBytes = 64 << 20; // an inflated metafile stops here

// An Office Art record: its header and body within the bytes.
struct TArtRecord {
    uint16_t Instance = 0;
    uint16_t Type = 0;
    std::span<const uint8_t> Body;
    size_t End = 0; // offset after the record
};

// The record at `at`, its body cut at the bytes' end; false when no header fits.
bool ArtRecordAt(std::span<const uint8_t> b, size_t at, TArtRecord& r) {
    if (at + 8 > b.size()) return false;
    const uint16_t first = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    r.Instance = first >> 4;
    r.Type = static_cast<uint16_t>(b[at + 2] | b[at + 3] << 8);
    const uint64_t length = static_cast<uint64_t>(b[at + 4]) | uint64_t{b[at + 5]} << 8 |
                            uint64_t{b[at + 6]} << 16 | uint64_t{b[at + 7]} << 24;
    const size_t available = b.size() - at - 8;
    const size_t size = static_cast<size_t>(std::min<uint64_t>(length, available));
    r.Body = b.subspan(at + 8, size);
    r.End = at + 8 + size;
    return true;
}

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The properties of a shape that the document keeps.
void ApplyShapeProperties(std::span<const uint8_t> opt, uint16_t count, TDocObject& object) {
    // 1, the shape type a picture came with, is the writer's own
    static constexpr int32_t kKept[] = {1, 120, 385, 443, 508, 915, 916, 917, 918, 946, 947, 948};
    for (size_t i = 0; i < count && 6 * i + 6 <= opt.size(); ++i) {
        const uint16_t id = static_cast<uint16_t>(opt[6 * i] | opt[6 * i + 1] << 8);
        const int32_t value = static_cast<int32_t>(Le32(opt, 6 * i + 2));
        if (id & 0x8000) continue; // complex: its data follows the table
        const int32_t number = id & 0x3FFF;
        if (number == 127 && (value & 0x80) == 0) object.SetProperty(120, 0);
        if (std::find(std::begin(kKept), std::end(kKept), number) != std::end(kKept))
            object.SetProperty(number, value);
    }
}

// The image of a blip record into the object: the bytes stored, 0 when it gives none.
size_t StoreBlip(const TArtRecord& blip, TDocObject& object) {
    struct TBlipKind {
        uint16_t Type, SingleUid;
    };
    static constexpr TBlipKind kKinds[] = {
        {0xF01A, 0x3D4}, {0xF01B, 0x216}, {0xF01D, 0x46A}, {0xF01E, 0x6E0}, {0xF01F, 0x7A8}};
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const TBlipKind& k) { return k.Type == blip.Type; });
    if (kind == std::end(kKinds)) return false; // PICT and others: no image
    const size_t uids = blip.Instance == kind->SingleUid ? 16 : 32;
    TDocObjectImage& image = object.Image;
    const bool metafile = blip.Type == 0xF01A || blip.Type == 0xF01B;
    const size_t header = uids + (metafile ? 34 : 1);
    if (blip.Body.size() <= header) return false;
    std::span<const uint8_t> data = blip.Body.subspan(header);
    std::string inflated;
    if (metafile) {
        const auto info = blip.Body.subspan(uids, 34);
        if (info[32] == 0) {
            // deflated, to the size the header states and no further
            const size_t size = std::min<size_t>(Le32(info, 0), kMaxBlipBytes);
            inflated = Inflate({reinterpret_cast<const char*>(data.data()), data.size()}, size);
            if (inflated.empty()) return false;
            data = {reinterpret_cast<const uint8_t*>(inflated.data()), inflated.size()};
        }
        if (!gdi::ReadMetafileInfo(data)) return false;
        image.Kind = ikMetafile;
        image.MetafileFlag = blip.Type == 0xF01B ? 1 : 0;
        image.MappingMode = 8;
        image.MetafileWidth = object.Params.GoalWidth;
        image.MetafileHeight = object.Params.GoalHeight;
    } else if (blip.Type == 0xF01F) {
        // a packed bitmap: kept as PNG; one that does not decode gives no image
        const auto dib = gdi::metafile::DecodePackedDib(data);
        if (!dib || dib->Width <= 0 || dib->Height <= 0) return 0;
        TPNGImage png;
        png.SetSize(dib->Width, dib->Height);
        for (int32_t y = 0; y < dib->Height; ++y) {
            const uint8_t* in = dib->Pixels.data() + static_cast<size_t>(y) * dib->Width * 4;
            for (int32_t x = 0; x < dib->Width; ++x)
                png.SetPixel(x, y, MakeRGB(in[4 * x + 2], in[4 * x + 1], in[4 * x]));
        }
        png.SaveToStream(inflated);
        data = {reinterpret_cast<const uint8_t*>(inflated.data()), inflated.size()};
        image.Kind = ikPng;
    } else {
        image.Kind = blip.Type == 0xF01D ? ikJpeg : ikPng;
    }
    return image.StoreToTempFile(data) ? data.size() : 0;
}

// The blip of a BSE record: after it in the bytes, or in the main stream at its delay offset.
size_t StoreBse(const TArtRecord& bse, std::span<const uint8_t> main, TDocObject& object) {
    if (bse.Body.size() < 36) return 0;
    const uint32_t size = Le32(bse.Body, 20);
    const uint32_t delay = Le32(bse.Body, 28);
    const size_t name = bse.Body[33];
    TArtRecord blip;
    if (delay > 0 && delay != 0xFFFFFFFF) {
        if (delay >= main.size()) return 0;
        const auto from = main.subspan(delay, std::min<size_t>(size, main.size() - delay));
        return ArtRecordAt(from, 0, blip) ? StoreBlip(blip, object) : 0;
    }
    if (36 + name > bse.Body.size() || !ArtRecordAt(bse.Body, 36 + name, blip)) return 0;
    return StoreBlip(blip, object);
}

} // namespace

void TWordReader::AddPicture(std::unique_ptr<TDocObject> picture) {
    if (picture->IsHorizontalLine()) {
        SetHorizontalRuleDefaults(picture->Params);
        picture->MakeHorizLineImage();
    } else if (!picture->Image.HasData()) {
        return;
    }
    TDocObject* added = picture.get();
    doc_.AddObject(std::move(picture));
    charged_ += static_cast<int64_t>(sizeof(TDocPicture)) + 4096;
    CheckBudget(); // picture data counts: a blip named many times is stored many times
    Record(ccObject, static_cast<int32_t>(added->Handle()), scObject);
}

void TWordReader::ReadPicture() {
    const int64_t at = static_cast<uint32_t>(chp_.V[wcPictureLocation]);
    if (chp_.V[wcPictureLocation] == UNDEFINED_VALUE) return;
    // The picture: its length, the header, then the data, all within the data stream.
    const uint32_t lcb = WordGet32(*data_, at);
    const auto pic = WordSlice(*data_, at, lcb);
    if (pic.size() < 68) return;
    const size_t cbHeader = WordGet16(pic, 4);
    const int32_t mm = WordGet16(pic, 6);
    if (cbHeader < 68 || cbHeader > pic.size()) return;
    auto picture = std::make_unique<TDocPicture>(&doc_);
    TDocObjFormatParams& params = picture->Params;
    params.GoalWidth = std::max<int32_t>(1, static_cast<int16_t>(WordGet16(pic, 28)));
    params.GoalHeight = std::max<int32_t>(1, static_cast<int16_t>(WordGet16(pic, 30)));
    // the run's picture scale, when it gives one, replaces the header's
    const int32_t mx = picScale_[0] ? picScale_[0] : WordGet16(pic, 32);
    const int32_t my = picScale_[1] ? picScale_[1] : WordGet16(pic, 34);
    params.ScaleX = std::clamp<int32_t>(mx / 10, 1, 1000);
    params.ScaleY = std::clamp<int32_t>(my / 10, 1, 1000);
    // scales in tenths of a percent: the whole percent and a goal that keep the shown size
    ScaleToShownSize(int64_t{params.GoalWidth} * mx / 1000, params.GoalWidth, params.ScaleX);
    ScaleToShownSize(int64_t{params.GoalHeight} * my / 1000, params.GoalHeight, params.ScaleY);
    // the word after the crop marks: 1 for a picture zoomed to fit the page, as the writer
    // writes it (a border kind once, which no program writes now)
    if (mm == 100 && WordGet16(pic, 44) == 1) params.FitToPage = 1;
    auto data = pic.subspan(cbHeader);
    if (mm >= 1 && mm <= 8) {
        if (!gdi::ReadMetafileInfo(data)) return;
        TDocObjectImage& image = picture->Image;
        image.Kind = ikMetafile;
        image.MetafileFlag = 1;
        image.MappingMode = mm;
        image.MetafileWidth = static_cast<int16_t>(WordGet16(pic, 8));
        image.MetafileHeight = static_cast<int16_t>(WordGet16(pic, 10));
        if (!image.StoreToTempFile(data)) return;
        charged_ += static_cast<int64_t>(data.size());
    } else if (mm == 98 || mm == 99 || !word97_) {
        return;
    } else {
        // Office Art: a shape's properties, then the BSE that holds the image. A shape
        // file (0x66) has its name first.
        if (mm == 0x66 && !data.empty())
            data = data.subspan(std::min<size_t>(data.size(), 1 + size_t{data[0]}));
        TArtRecord r;
        for (size_t o = 0; ArtRecordAt(data, o, r); o = r.End) {
            if (r.Type == 0xF004) {
                TArtRecord child;
                for (size_t c = 0; ArtRecordAt(r.Body, c, child); c = child.End)
                    if (child.Type == 0xF00B || child.Type == 0xF121 || child.Type == 0xF122)
                        ApplyShapeProperties(child.Body, child.Instance, *picture);
            } else if (r.Type == 0xF007) {
                charged_ += static_cast<int64_t>(StoreBse(r, main_, *picture));
                break;
            }
        }
    }
    AddPicture(std::move(picture));
}

// ---- drawn objects ----

void TWordReader::IndexShapes(std::span<const uint8_t> records, int32_t depth) {
    if (depth > kMaxArtDepth) return;
    TArtRecord r;
    for (size_t o = 0; ArtRecordAt(records, o, r); o = r.End) {
        if (r.Type == 0xF003 || r.Type == 0xF002) {
            IndexShapes(r.Body, depth + 1);
            continue;
        }
        if (r.Type != 0xF004) continue;
        TArtRecord child;
        TWordShape shape;
        bool hasId = false;
        uint32_t spid = 0;
        for (size_t c = 0; ArtRecordAt(r.Body, c, child); c = child.End) {
            if (child.Type == 0xF003) IndexShapes(child.Body, depth + 1);
            if (child.Type == 0xF00A && child.Body.size() >= 4) {
                spid = Le32(child.Body, 0);
                hasId = true;
            }
            if (child.Type != 0xF00B && child.Type != 0xF121 && child.Type != 0xF122) continue;
            shape.Properties.push_back({child.Body, child.Instance});
            for (size_t i = 0; i < child.Instance && 6 * i + 6 <= child.Body.size(); ++i) {
                const uint16_t id =
                    static_cast<uint16_t>(child.Body[6 * i] | child.Body[6 * i + 1] << 8);
                const uint32_t value = Le32(child.Body, 6 * i + 2);
                if ((id & 0x4000) && !(id & 0x8000)) shape.Blip = static_cast<int32_t>(value);
                if ((id & 0x3FFF) == 128) shape.TextBox = static_cast<int32_t>(value / 65536) - 1;
            }
        }
        if (hasId) shapes_.emplace(spid, std::move(shape)); // the first of an id holds
    }
}

void TWordReader::ReadDrawingGroup() {
    if (drawingGroupRead_) return;
    drawingGroupRead_ = true;
    const auto dgg = TableBytes(0x22A, 0x22A);
    TArtRecord r;
    for (size_t o = 0; o < dgg.size();) {
        if (!ArtRecordAt(dgg, o, r) || r.Type < 0xF000) {
            ++o; // bytes between the records (the story byte of a drawing)
            continue;
        }
        if (r.Type == 0xF000) {
            TArtRecord store, bse;
            for (size_t c = 0; ArtRecordAt(r.Body, c, store); c = store.End)
                if (store.Type == 0xF001)
                    for (size_t k = 0; ArtRecordAt(store.Body, k, bse); k = bse.End)
                        bses_.push_back(store.Body.subspan(k, bse.End - k));
        } else if (r.Type == 0xF002) {
            IndexShapes(r.Body, 0);
        }
        o = r.End;
    }
}

void TWordReader::ReadDrawnObject(int64_t cp) {
    if (story_ != 0 && story_ != 2) return;
    const bool header = story_ == 2;
    // The anchors of the story, read once: n + 1 CPs, then n 26-byte anchors.
    auto& cps = spaCps_[header ? 1 : 0];
    if (!spaRead_[header ? 1 : 0]) {
        spaRead_[header ? 1 : 0] = true;
        cps = Plc(0x1DA, header ? 0x1E2 : 0x1DA, 26);
    }
    if (cps.size() < 2) return;
    const int64_t base = header ? StoryStart(2) : 0;
    const auto at = std::lower_bound(cps.begin(), cps.end() - 1, cp - base);
    if (at == cps.end() - 1 || *at != cp - base) return;
    const size_t n = cps.size() - 1, found = static_cast<size_t>(at - cps.begin());
    const auto table = TableBytes(0x1DA, header ? 0x1E2 : 0x1DA);
    const auto a = WordSlice(table, static_cast<int64_t>(4 * (n + 1) + 26 * found), 26);
    const uint32_t spid = WordGet32(a, 0);
    const int32_t width =
        static_cast<int16_t>(static_cast<uint16_t>(WordGet32(a, 12) - WordGet32(a, 4)));
    const int32_t height =
        static_cast<int16_t>(static_cast<uint16_t>(WordGet32(a, 16) - WordGet32(a, 8)));
    ReadDrawingGroup();
    // A shape not found under its id is looked for once more 1024 below it.
    static const TWordShape kNone;
    const TWordShape* shape = &kNone;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1 && spid <= 1024) break;
        const auto it = shapes_.find(attempt == 0 ? spid : spid - 1024);
        if (it == shapes_.end()) continue;
        shape = &it->second;
        if (shape->Blip > 0 || shape->TextBox >= 0) break;
    }
    if (shape->Blip > 0 && static_cast<size_t>(shape->Blip) <= bses_.size()) {
        auto picture = std::make_unique<TDocPicture>(&doc_);
        picture->Params.GoalWidth = std::max(1, width);
        picture->Params.GoalHeight = std::max(1, height);
        for (const auto& [opt, count] : shape->Properties)
            ApplyShapeProperties(opt, count, *picture);
        TArtRecord bse;
        if (ArtRecordAt(bses_[static_cast<size_t>(shape->Blip - 1)], 0, bse))
            charged_ += static_cast<int64_t>(StoreBse(bse, main_, *picture));
        AddPicture(std::move(picture));
    } else if (shape->TextBox >= 0) {
        PlaceTextBox(header ? 1 : 0, shape->TextBox);
    }
}

void TWordReader::PlaceTextBox(int32_t story, int32_t index) {
    auto& boxes = textBoxes_[story];
    if (static_cast<size_t>(index) >= boxes.size() || boxes[static_cast<size_t>(index)].empty())
        return;
    // placed once: the box's paragraphs move into the text
    std::vector<TPar*> box = std::move(boxes[static_cast<size_t>(index)]);
    boxes[static_cast<size_t>(index)].clear();
    FlushText();
    TPar* holder = st_.CurPar;
    for (TPar* p : box)
        p->Format[paInTable] = holder->Format[paInTable];
    // The box's first paragraph ends the holding one: its text assumes default formats.
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w)
        if (written_[w] != DefaultCharFormat[w])
            AppendControlRecord(holder->RunBuffer, static_cast<uint8_t>(w), DefaultCharFormat[w]);
    TPar* first = box.front();
    holder->RunBuffer.Append(first->RunBuffer.Bytes(), first->RunBuffer.Size);
    holder->Companion.Append(first->Companion.Bytes(), first->Companion.Size);
    const TParFormat holderFormat = holder->Format;
    holder->Format = first->Format;
    TPar::Recycle(first);
    doc_.Paragraphs.insert(doc_.Paragraphs.end(), box.begin() + 1, box.end());
    st_.CurPar = doc_.Paragraphs.back();
    if (st_.CurPar->CharCount() == 0 ||
        st_.CurPar->Companion.Bytes()[st_.CurPar->CharCount() - 1] != scParagraphMark) {
        AppendControlRecord(st_.CurPar->RunBuffer, ccSpecialChar, scParagraphMark);
        st_.CurPar->Companion.AppendByte(scParagraphMark);
    }
    st_.AppendParagraph();
    st_.CurPar->Format = holderFormat;
    written_ = DefaultCharFormat;
    charDirty_ = true;
    CheckBudget();
}

// A text box whose anchor was not found keeps its text: its paragraphs end the main text,
// the boxes of the text first, then those of headers and footers, each in the file's order.
// Older files hold no anchors the reader knows, and a guessed anchor could split a
// paragraph in the middle of a sentence. Boxes without text (a mark only, as a deleted
// box leaves) are dropped.
void TWordReader::KeepUnplacedTextBoxes() {
    std::vector<TPar*> kept;
    for (auto& boxes : textBoxes_)
        for (auto& box : boxes) {
            const bool text = std::any_of(box.begin(), box.end(), [](const TPar* p) {
                const int32_t n = p->CharCount();
                return n > 1 || (n == 1 && p->Companion.Bytes()[0] != scParagraphMark);
            });
            if (!text) continue; // freed with the reader
            for (TPar* p : box) {
                p->Format[paInTable] = 0;
                kept.push_back(p);
            }
            box.clear();
        }
    if (kept.empty()) return;
    TPar& box = *kept.back();
    if (box.CharCount() == 0 || box.Companion.Bytes()[box.CharCount() - 1] != scParagraphMark) {
        AppendControlRecord(box.RunBuffer, ccSpecialChar, scParagraphMark);
        box.Companion.AppendByte(scParagraphMark);
    }
    auto& pars = doc_.Paragraphs;
    TPar* last = pars.empty() ? nullptr : pars.back();
    if (last && last->CharCount() == 0) {
        // before the empty paragraph the text ends in, which keeps the formats written
        pars.insert(pars.end() - 1, kept.begin(), kept.end());
    } else {
        // the main text's last paragraph, open until now, is no longer the last
        const int32_t n = last ? last->CharCount() : 0;
        const uint8_t end =
            n > 0 ? last->Companion.Bytes()[n - 1] : static_cast<uint8_t>(scParagraphMark);
        if (end != scParagraphMark && end != scCellEnd && end != scRowEnd &&
            end != scSectionBreak) {
            AppendControlRecord(last->RunBuffer, ccSpecialChar, scParagraphMark);
            last->Companion.AppendByte(scParagraphMark);
        }
        pars.insert(pars.end(), kept.begin(), kept.end());
        st_.CurPar = pars.back();
    }
    CheckBudget();
}

} // namespace vel
