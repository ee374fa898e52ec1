/*
 * Keeps one popup for the whole program, created when there is first something to list, and runs
 * it from the text before the caret. ShowClipNameCompletion gathers the entries, records the typed
 * range and document, and lets Fill rebuild the rows; ClipNameCompletionKey then works on that
 * stored state. Row numbers in the list are indexes into Entries, so the two have to be replaced
 * together. The library, the insertion and the messages come from the hooks in the environment.
 */
#include "docwindow/gui/ClipNamePopup.h"

#include "core/HookSlots.h"
#include "docwindow/CaretKeys.h"
#include "docwindow/Typing.h"
#include "docwindow/gui/CaretPopup.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"
#include "panels/ClipNameCompletion.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

constexpr uint8_t kUndoNameDeleteText = 20;

// The pointer is kept apart from Popup() so that asking whether the popup shows, hiding it or
// offering it a key never creates the widget.
TClipNamePopup*& PopupPointer() {
    static TClipNamePopup* popup = nullptr;
    return popup;
}

TClipNamePopup& Popup() {
    TClipNamePopup*& popup = PopupPointer();
    if (!popup) popup = new TClipNamePopup;
    return *popup;
}

// A trailing slash marks a folder, whose name is kept whole: "Work/v1.2/" shows as "v1.2". A file
// loses only its last extension, so "Work/note.old.rtf" shows as "note.old", while a leading dot
// is no extension and ".rtf" stays. The path must not be empty, because back() is called on it.
std::string ShownName(const TCollectedClip& entry) {
    std::string_view path = entry.Path;
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    std::string name(path.substr(path.rfind('/') + 1));
    if (entry.Path.back() == '/') return name;
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void Fill(TClipNamePopup& popup, std::vector<TCollectedClip> entries) {
    // The highlighted path is read before the list is cleared, so that typing another letter keeps
    // the same entry highlighted if it still matches. Otherwise the first row is chosen.
    const QString keep = popup.List->currentItem()
                             ? popup.List->currentItem()->data(Qt::UserRole).toString()
                             : QString();
    popup.Entries = std::move(entries);
    // The first entry decides for the whole list, so entries must be all folders or all clips.
    popup.Folders = !popup.Entries.empty() && popup.Entries.front().Path.back() == '/';
    popup.Label->setText(popup.Folders ? QStringLiteral("Press Enter to open highlighted folder:")
                                       : QStringLiteral("Press Enter to insert highlighted clip:"));
    // Thousands of rows are laid out once, not once a row.
    popup.List->setUpdatesEnabled(false);
    popup.List->clear();
    int current = 0;
    for (size_t i = 0; i < popup.Entries.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(ShownName(popup.Entries[i])));
        const QString path = QString::fromStdString(popup.Entries[i].Path);
        item->setData(Qt::UserRole, path);
        if (path == keep) current = static_cast<int>(i);
        popup.List->addItem(item);
    }
    popup.List->setCurrentRow(current);
    popup.List->setUpdatesEnabled(true);
    FitCaretPopupList(popup, *popup.List, 12);
}

} // namespace

static THookSlot<TClipCompletionEnvironment> clipCompletionEnvironment("ClipCompletionEnvironment");

TClipCompletionEnvironment& ClipCompletionEnvironment() {
    return clipCompletionEnvironment.Get();
}

TClipNamePopup::TClipNamePopup()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    Label = new QLabel(this);
    List = new QListWidget(this);
    List->setUniformItemSizes(true);
    layout->addWidget(Label);
    layout->addWidget(List);
    SetUpCaretPopup(*this, *List, QStringLiteral("ClipNamePopup"));
}

TClipNamePopup* ClipNamePopup() {
    return PopupPointer();
}

bool IsClipNameCompletionShown() {
    const TClipNamePopup* popup = PopupPointer();
    return popup && popup->isVisible();
}

void HideClipNameCompletion() {
    if (TClipNamePopup* popup = PopupPointer()) popup->hide();
}

bool ShowClipNameCompletion(TDocForm& form, TClipLibFolder* folder) {
    TClipCompletionEnvironment& environment = ClipCompletionEnvironment();
    TClipLibrary* library = environment.Library ? environment.Library() : nullptr;
    TDoc* doc = form.FDoc;
    if (!library || !doc) {
        HideClipNameCompletion();
        return false;
    }
    std::vector<TCollectedClip> entries;
    if (folder) {
        for (const TClipFile& clip : folder->Clips)
            entries.push_back({folder->ClipPath(clip), folder});
        if (entries.empty()) {
            HideClipNameCompletion();
            if (environment.ShowInfo) environment.ShowInfo("Sorry but this folder is empty.");
            return false;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return ClipNameLess(a.Path, b.Path); });
    } else {
        const TDocPosition caret = doc->Caret;
        if (doc->HasSelection()) {
            HideClipNameCompletion();
            return false;
        }
        // Only the last 260 positions of the caret's paragraph are read. The trigger's start
        // counts from the beginning of that text and is shifted back below: with the caret at 300
        // the text begins at 40, and a trigger starting at 250 in it lies at 290 in the paragraph.
        const TDocRange before{{caret.Par, std::max(0, caret.Offset - 260), 0, 0}, caret};
        const std::u16string text = doc->GetRangeTextW(before, 0);
        const TClipNameTrigger trigger = ReadClipNameTrigger(text);
        if (trigger.Asterisks == 0) {
            HideClipNameCompletion();
            return false;
        }
        const std::string current = environment.CurrentFolder ? environment.CurrentFolder() : "";
        entries = CollectClipNameMatches(*library, trigger, current);
        if (entries.empty()) {
            HideClipNameCompletion();
            return false;
        }
        TClipNamePopup& popup = Popup();
        popup.Typed = {{caret.Par, before.Start.Offset + trigger.Start, 0, 0}, caret};
    }
    // A folder's listing leaves Typed untouched, so the trigger recorded when the folders were
    // listed is still what Enter replaces after a folder was opened.
    TClipNamePopup& popup = Popup();
    popup.Doc = doc;
    Fill(popup, std::move(entries));
    ShowPopupUnderCaret(popup, form, true);
    return true;
}

bool ClipNameCompletionKey(TDocForm& form, TDoc& doc, uint8_t key) {
    TClipNamePopup* popup = PopupPointer();
    if (!popup || !popup->isVisible() || popup->Doc != &doc) return false;
    QListWidget& list = *popup->List;
    const int count = list.count();
    const int row = std::max(0, list.currentRow());
    // A page is one row less than fits, so one row stays in sight: a height of 196 with rows of 16
    // holds 12 and moves by 11. The inner max keeps an empty list, whose row hint is negative,
    // from spoiling the division.
    const int page = std::max(1, list.height() / std::max(1, list.sizeHintForRow(0)) - 1);
    switch (key) {
    case VkUp:
        list.setCurrentRow(row > 0 ? row - 1 : count - 1);
        return true;
    case VkDown:
        list.setCurrentRow(row + 1 < count ? row + 1 : 0);
        return true;
    case VkHome:
        list.setCurrentRow(0);
        return true;
    case VkEnd:
        list.setCurrentRow(count - 1);
        return true;
    case VkPageUp:
        list.setCurrentRow(std::max(0, row - page));
        return true;
    case VkPageDown:
        list.setCurrentRow(std::min(count - 1, row + page));
        return true;
    case VkEscape:
        // The typed text stays: the user may have meant it.
        HideClipNameCompletion();
        return true;
    case VkReturn:
        break;
    default:
        return false;
    }
    if (row >= static_cast<int>(popup->Entries.size())) return true;
    // The entry is copied because opening a folder refills Entries, which would leave a reference
    // dangling.
    const TCollectedClip entry = popup->Entries[static_cast<size_t>(row)];
    if (popup->Folders) {
        TClipLibFolder* folder = entry.Folder;
        ShowClipNameCompletion(form, folder);
        return true;
    }
    HideClipNameCompletion();
    const auto& insert = ClipCompletionEnvironment().InsertClip;
    if (!insert) return true;
    // The trigger goes and the clip comes as one undo step; a clip that cannot be inserted
    // leaves the trigger as it was.
    TDocPosition start = popup->Typed.Start, end = popup->Typed.End;
    uint16_t flags = 0;
    doc.UndoNameOverride = kUndoNameDeleteText;
    const uint32_t before = doc.GetLastOperationSerial();
    doc.Perform(otDeleteText, {nullptr, &start, &end, &flags});
    const uint32_t deleted = doc.GetLastOperationSerial();
    const bool inserted = insert(doc, entry.Path);
    // The serials tell what really happened. If they go from 10 to 11 for the deletion and to 12
    // for the clip, the two are joined. If the insertion fails and the serial is still 11, the
    // deletion is undone. When the deletion itself recorded nothing, neither branch may touch the
    // undo list, since the last step would then be an older one.
    if (doc.GetLastOperationSerial() != deleted && deleted != before) {
        JoinToPrevious(doc, doc.GetLastOperationSerial());
    } else if (!inserted && deleted != before) {
        doc.Undo(true);
    }
    return true;
}

} // namespace vel
