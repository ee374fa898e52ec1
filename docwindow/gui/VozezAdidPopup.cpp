#include "docwindow/gui/VozezAdidPopup.h"

#include "core/HookSlots.h"
#include "docwindow/CaretKeys.h"
#include "docwindow/Typing.h"
#include "docwindow/VozezAdidChosen.h"
#include "docwindow/gui/CaretPopup.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kWideTextFlag = 0x0800; // text replacement: UTF-16 units
constexpr int kVisibleRows = 10;

TVozezAdidPopup*& VozezAdidPopupPointer() {
    static TVozezAdidPopup* popup = nullptr;
    return popup;
}

TVozezAdidPopup& VozezAdidPopupMade() {
    TVozezAdidPopup*& popup = VozezAdidPopupPointer();
    if (!popup) popup = new TVozezAdidPopup;
    return *popup;
}

} // namespace

static THookSlot<TVozezAdidEnvironment> vozezAdidEnvironment("VozezAdidEnvironment");

TVozezAdidEnvironment& VozezAdidEnvironment() {
    return vozezAdidEnvironment.Get();
}

TVozezAdidPopup::TVozezAdidPopup()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    List = new QListWidget(this);
    layout->addWidget(List);
    SetUpCaretPopup(*this, *List, QStringLiteral("VozezAdidPopup"));
}

TVozezAdidPopup* VozezAdidPopup() {
    return VozezAdidPopupPointer();
}

bool IsVozezAdidPopupShown() {
    const TVozezAdidPopup* popup = VozezAdidPopupPointer();
    return popup && popup->isVisible();
}

void HideVozezAdidPopup() {
    if (TVozezAdidPopup* popup = VozezAdidPopupPointer()) popup->hide();
}

bool ShowVozezAdidPopup(TDocForm& form) {
    const TVozezAdidEnvironment& environment = VozezAdidEnvironment();
    TDoc* doc = form.FDoc;
    if (!doc || !environment.Find || doc->HasSelection()) {
        HideVozezAdidPopup();
        return false;
    }
    TVozezAdidOffer offer = environment.Find(*doc);
    const TDocPosition caret = doc->Caret;
    if (offer.Candidates.empty() || offer.Length <= 0 || offer.Start < 0 ||
        offer.Start + offer.Length > caret.Offset) {
        HideVozezAdidPopup();
        return false;
    }
    const bool wasShown = IsVozezAdidPopupShown();
    TVozezAdidPopup& popup = VozezAdidPopupMade();
    popup.Doc = doc;
    popup.Typed = {{caret.Par, offer.Start, 0, 0}, {caret.Par, offer.Start + offer.Length, 0, 0}};
    popup.Candidates = std::move(offer.Candidates);
    popup.List->clear();
    for (const std::u16string& candidate : popup.Candidates)
        popup.List->addItem(QString::fromStdU16String(candidate));
    popup.List->setCurrentRow(0);
    popup.List->setFixedWidth(std::max(80, popup.List->sizeHintForColumn(0) + 24));
    FitCaretPopupList(popup, *popup.List, kVisibleRows);
    ShowPopupUnderCaret(popup, form, false);
    if (!wasShown && environment.Shown) environment.Shown();
    return true;
}

bool VozezAdidPopupKey(TDoc& doc, uint8_t key) {
    TVozezAdidPopup* popup = VozezAdidPopupPointer();
    if (!popup || !popup->isVisible() || popup->Doc != &doc) return false;
    QListWidget& list = *popup->List;
    const int count = list.count();
    const int row = std::max(0, list.currentRow());
    switch (key) {
    case VkUp:
        list.setCurrentRow(row > 0 ? row - 1 : count - 1);
        return true;
    case VkDown:
        list.setCurrentRow(row + 1 < count ? row + 1 : 0);
        return true;
    case VkEscape:
        // Esc hides the popup first; the typed text stays.
        HideVozezAdidPopup();
        return true;
    case VkReturn:
        break;
    default:
        return false;
    }
    HideVozezAdidPopup();
    if (row >= static_cast<int>(popup->Candidates.size())) return true;
    const std::u16string chosen = popup->Candidates[static_cast<size_t>(row)];
    TMemory text;
    text.AppendWideString(chosen);
    TDocPosition start = popup->Typed.Start, end = popup->Typed.End;
    int32_t flags = kWideTextFlag;
    const TDocPosition typedStart = start;
    if (doc.Perform(otReplaceText, {&start, &end, &text, &flags}) != TPerformResult::Done)
        return true;
    FinishChosenCompletion(doc, typedStart, chosen);
    if (VozezAdidEnvironment().Chosen) VozezAdidEnvironment().Chosen(doc, chosen);
    return true;
}

} // namespace vel
