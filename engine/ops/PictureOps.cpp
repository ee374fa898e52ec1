// Commands on the pictures of a selection: new format records, and fewer colours. Each
// picture's change is one step of the operation, so one undo takes back the whole command.

#include "core/DisplayText.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/ParagraphOps.h"
#include "engine/ops/UndoSteps.h"
#include "ui/ColorReduction.h"
#include "ui/Png.h"

#include <algorithm>
#include <span>
#include <string>

namespace vel {

namespace {

constexpr uint8_t kObjectsAndLines = 3;

// The paragraph whose text holds the object; the place the last collection found it when
// the text no longer does.
int32_t ParagraphOfObject(TDoc& doc, TDocObject& object) {
    // The recorded index is only a hint: it may be stale, and a null paragraph is caught before
    // the text is searched.
    const TPar* hint = doc.GetParagraph(object.ParagraphIndex);
    auto holds = [&](const TPar& p) {
        // Companion is read as one byte per character offset, so GetObjectAt is called only at
        // offsets marked as an object; the match is by address, not by equal content.
        const uint8_t* c = p.Companion.Bytes();
        for (int32_t o = 0; o < p.CharCount(); ++o)
            if ((c[o] == scObject || c[o] == scOleObject) &&
                doc.GetObjectAt({doc.IndexOfParagraph(p), o, 0, 0}) == &object)
                return true;
        return false;
    };
    if (hint && holds(*hint)) return object.ParagraphIndex;
    // The flag test spares searching the text of paragraphs that carry no object or line.
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        if (doc.GetParagraph(i)->HasFlag(pfHasObject | pfHasHorizontalLine) &&
            holds(*doc.GetParagraph(i)))
            return i;
    return object.ParagraphIndex;
}

// The picture as a bitmap: metafiles at their pixel size, PNG and JPEG as decoded.
std::unique_ptr<TBitmap> RenderImage(TDocObjectImage& image) {
    // Clears the unloaded state, so a caller that wants to restore it must read IsUnloaded before
    // calling.
    image.SetUnloaded(false);
    // A copy, so that the caller's work on the bitmap does not touch the picture the object still
    // holds.
    if (const TBitmap* picture = image.Picture()) return std::make_unique<TBitmap>(*picture);
    if (image.Kind != ikMetafile) return nullptr;
    const std::string& png = image.BuildPngCache();
    if (png.empty()) return nullptr;
    auto bitmap = std::make_unique<TPNGImage>();
    bitmap->LoadFromStream(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    return bitmap;
}

} // namespace

// Formats pair with objects by index and the shorter list sets the end: with three objects and two
// formats the third object stays as it is. A null list means the selected objects.
void TDoc::FormatObjects(const std::vector<TDocObjFormatParams>& formats,
                         const std::vector<TDocObject*>* objects) {
    std::vector<TDocObject*> selected;
    if (!objects) {
        CollectSelectedObjects(&selected, nullptr, kObjectsAndLines);
        objects = &selected;
    }
    const size_t count = std::min(objects->size(), formats.size());
    for (size_t i = 0; i < count; ++i) {
        TDocObject* object = (*objects)[i];
        // A skipped entry still uses up its format, so later pairs stay aligned, and it leaves no
        // undo step.
        if (!object || object->Params.SameAs(formats[i])) continue;
        auto step = std::make_unique<TFormatObjOperation>(this, object, formats[i],
                                                          ParagraphOfObject(*this, *object));
        // The first application runs through Redo, the same path a later redo takes; the step is
        // then handed over to the open operation.
        step->Redo();
        AddSubOperation(std::move(step));
    }
    KeepCaretAndSelection(*this);
}

void TDoc::ReduceImageColors(int32_t bits) {
    bits = std::clamp(bits, 0, 7);
    // The limit doubles with each step of bits: 0 gives 2 colours, 3 gives 16 and 7 gives 256.
    const int32_t colors = 1 << (bits + 1);
    std::vector<TDocObject*> objects;
    CollectSelectedObjects(&objects, nullptr, 1);
    // Pictures already within the limit are left out first, so the "%d of %d" text counts only
    // those to be processed.
    std::vector<TDocObject*> todo;
    for (TDocObject* object : objects)
        if (object->Image.HasData() && object->Image.CountColors() > colors) todo.push_back(object);
    int32_t n = 0;
    for (TDocObject* object : todo) {
        ++n;
        const bool wasUnloaded = object->Image.IsUnloaded();
        std::unique_ptr<TBitmap> bitmap = RenderImage(object->Image);
        if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) continue;
        const std::string text =
            todo.size() == 1 ? std::string("Processing image ...")
                             : FillPlaceholders("Processing image %d of %d ...",
                                                {std::to_string(n), std::to_string(todo.size())});
        // When progress is already being shown, this loop neither starts, advances nor ends it.
        const bool progress = !EditorHost().ProgressRunning();
        if (progress) EditorHost().BeginProgress(bitmap->Height(), text);
        const auto previous = ColorReductionProgress;
        if (progress)
            ColorReductionProgress = [](int32_t position, int32_t) {
                EditorHost().SetProgress(position);
            };
        std::unique_ptr<TBitmap> reduced = ReduceBitmapColors(*bitmap, bits);
        // Put back before encoding, so the callback set here serves this one reduction only.
        ColorReductionProgress = previous;
        std::string png;
        if (reduced) {
            CompactBitmapToPalette(*reduced);
            TPNGImage encoder;
            encoder.Assign(*reduced);
            encoder.SaveToStream(png);
        }
        // Ends the progress before the checks below, so a picture that failed to reduce or encode
        // does not leave it open.
        if (progress) EditorHost().EndProgress();
        if (png.empty()) continue;
        auto image = std::make_unique<TDocObjectImage>(object);
        // If the data can't be stored, the object keeps its old picture and no step is added.
        if (!image->StoreToTempFile(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size())))
            continue;
        image->Kind = ikPng;
        // Records the limit asked for, not a count: a result with 9 colours under a limit of 16 is
        // noted as 16.
        image->ColorCount = colors;
        auto step = std::make_unique<TChangeObjImageOperation>(this, object, std::move(image),
                                                               ParagraphOfObject(*this, *object));
        step->Redo();
        AddSubOperation(std::move(step));
        // Only after Redo, when the object has its new picture; one that was loaded before stays
        // loaded even over budget.
        if (wasUnloaded && IsPictureMemoryOverBudget()) object->Image.SetUnloaded(true);
    }
    KeepCaretAndSelection(*this);
}

void FormatObjectsCommand(TDoc& doc, const TOpParams& p) {
    // Without formats nothing happens; a null second parameter makes FormatObjects take the
    // selection.
    if (const auto* formats = p.Get<std::vector<TDocObjFormatParams>>(0))
        doc.FormatObjects(*formats, p.Get<std::vector<TDocObject*>>(1));
}

void ReduceImageColorsCommand(TDoc& doc, const TOpParams& p) {
    doc.ReduceImageColors(static_cast<int32_t>(p.Int(0, 7)));
}

} // namespace vel
