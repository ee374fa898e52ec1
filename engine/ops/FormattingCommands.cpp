// The formatting and style operations as the operation table runs them.

#include "engine/ops/FormattingCommands.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

namespace vel {

namespace {

// The undo name of a replaced style sheet.
constexpr uint8_t kFormatStylesName = 8;

// The cast keeps only the low 32 bits of a wider value, so a command that must reject out-of-range
// input tests it before narrowing.
int32_t IntParam(const TOpParams& p, int index, int32_t fallback) {
    return static_cast<int32_t>(p.Int(index, fallback));
}

} // namespace

void FormatFontCommand(TDoc& doc, const TOpParams& p) {
    // Without a format nothing runs. FormatFont takes its own copy, so clearing mutually exclusive
    // effects there leaves the parameter unchanged.
    if (const TCharFormat* format = p.Get<TCharFormat>(3))
        doc.FormatFont(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), *format,
                       static_cast<uint8_t>(p.Int(2, 0)));
}

void ChangeCharAttributeCommand(TDoc& doc, const TOpParams& p) {
    // The fallback -1 fails the attribute range check in ChangeCharAttributeBy. A delta of 0 can
    // still change text: letter spacing 3 is first evened to 4.
    doc.ChangeCharAttributeBy(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), IntParam(p, 2, -1),
                              IntParam(p, 3, 0));
}

void ApplyFormatBrushCommand(TDoc& doc, const TOpParams&) {
    doc.ApplyFormatBrush();
}

void ShrinkPageCountCommand(TDoc& doc, const TOpParams&) {
    // On false, any trial size steps have already been undone and cleared, so only the message
    // remains.
    if (!doc.ShrinkPageCount()) ShowInfoMessage("Cannot shrink page count.");
}

void FormatTabsCommand(TDoc& doc, const TOpParams& p) {
    doc.FormatTabs(IntParam(p, 0, UNDEFINED_VALUE), IntParam(p, 1, UNDEFINED_VALUE));
}

void ResetToStyleCommand(TDoc& doc, const TOpParams& p) {
    // Nonzero resets character formats through FormatFont; zero or missing resets paragraph
    // formats through FormatParagraphs.
    doc.ResetFormatToStyle(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), p.Int(2, 0) != 0);
}

void ChangeParagraphsCommand(TDoc& doc, const TOpParams& p) {
    const int64_t kind = p.Int(2, -1);
    // Tested at full width because the cast to uint8_t would turn 256 into 0, a valid kind.
    if (kind < 0 || kind > 7) return;
    doc.ChangeParagraphsBy(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1),
                           static_cast<uint8_t>(kind), IntParam(p, 3, 0));
}

void ApplyStyleCommand(TDoc& doc, const TOpParams& p) {
    doc.ApplyStyle(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), IntParam(p, 2, -1),
                   p.Int(3, 1) != 0);
}

void FormatStyleListCommand(TDoc& doc, const TOpParams& p) {
    auto* info = p.Get<std::unique_ptr<TFormatStyleListInfo>>(2);
    // Either the parameter or the pointer it holds can be empty.
    if (!info || !*info) return;
    // A new style sheet names the operation; applying a style alone keeps "apply style".
    TOperation* operation = doc.GetCurrentOperation();
    // NewStyles is read before the move below gives the info away.
    if (operation && (*info)->NewStyles) operation->NameCode = kFormatStylesName;
    doc.FormatStyleList(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), std::move(*info));
}

void UpdateStyleCommand(TDoc& doc, const TOpParams& p) {
    doc.UpdateStyleFromSelection(IntParam(p, 0, -1));
}

void ChangeDefaultLanguageCommand(TDoc& doc, const TOpParams& p) {
    const int64_t language = p.Int(0, -1);
    if (language >= 0) doc.ChangeDefaultLanguage(static_cast<int32_t>(language));
}

void FormatPageNumbersCommand(TDoc& doc, const TOpParams& p) {
    // A value left out keeps each section's own: a first number of 5 alone changes no number
    // format.
    doc.FormatPageNumbers(IntParam(p, 0, UNDEFINED_VALUE), IntParam(p, 1, UNDEFINED_VALUE));
}

} // namespace vel
