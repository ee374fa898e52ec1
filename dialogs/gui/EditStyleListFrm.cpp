/*
 * Runs the style organizer on a copy of the document's style sheet held in the change request.
 * New, Modify, Delete, Import and drag and drop alter that copy, then rebuild the tree and show
 * the description of the style at Current, the sheet index they share. Leaving by OK or Apply
 * first checks for clashing names and hot keys, then records which style to apply. OrganizeStyles
 * makes the copy, runs the form, settles the document's lists and passes on the hot keys to be
 * taken from other holders.
 */
#include "dialogs/gui/EditStyleListFrm.h"

#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/ImportStylesFrm.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/StyleImport.h"
#include "engine/ops/StyleRequests.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <QDragMoveEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kOrganizerHelp = 12000;
constexpr int32_t kFlatStyleList = 0x8000; // StyleListViewKind
constexpr const char* kOrganizerStyleMime = "application/x-velmoran-organizer-style";
constexpr int kStyleRole = Qt::UserRole;

bool FlatStyleList() {
    // The choice of view lives in the program's options, so it outlasts the dialog.
    return (Options().Internal.InternalFlags & kFlatStyleList) != 0;
}

} // namespace

// ---- the tree ----

TEditStyleListTree::TEditStyleListTree(TEditStyleListForm& form, QWidget* parent)
    : TStyleDragTree(kOrganizerStyleMime, parent), form_(form) {
    setObjectName("StyleTreeView");
    setIndentation(19);
}

// The tree keeps no style data of its own: this and the next overrides pass to the form, which
// owns the dragged index and decides what may be dropped where.
int32_t TEditStyleListTree::StyleOfItem(QTreeWidgetItem* item) const {
    return form_.StyleOfItem(item);
}

int32_t TEditStyleListTree::DraggedStyle() const {
    return form_.Dragged;
}

bool TEditStyleListTree::StartStyleDrag(int32_t style) {
    return form_.StartDrag(style);
}

void TEditStyleListTree::EndStyleDrag() {
    form_.Dragged = -1;
}

bool TEditStyleListTree::DropStyleOn(int32_t target) {
    return form_.DropOn(target);
}

void TEditStyleListTree::dragMoveEvent(QDragMoveEvent* event) {
    // The row under the pointer is judged on each move, so the cursor shows at once whether a drop
    // is allowed. Empty space below the rows has no item and is refused.
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && form_.CanDropOn(form_.StyleOfItem(item)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- the dialog ----

TEditStyleListForm::TEditStyleListForm(TDoc& doc, TFormatStyleListInfo& request)
    : TStdDlgForm(420, 340), Document(doc), Request(request), Sheet(*request.NewStyles) {
    setWindowTitle("Style");
    SetHelpTopic(kOrganizerHelp);
    DlgButtons->ButtonIndexes = "021";
    DlgButtons->LayoutButtons();

    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    StyleTreeView = new TEditStyleListTree(*this, body);
    layout->addWidget(StyleTreeView, 0, 0, 3, 1);
    auto* buttons = new QVBoxLayout;
    NewBtn = new QPushButton("&New...", body);
    ModifyBtn = new QPushButton("&Modify...", body);
    DeleteBtn = new QPushButton("&Delete", body);
    ImportBtn = new QPushButton("&Import...", body);
    for (QPushButton* b : {NewBtn, ModifyBtn, DeleteBtn, ImportBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 1);
    auto* viewAs = new QGroupBox("View as ...", body);
    auto* viewLayout = new QHBoxLayout(viewAs);
    ViewAsTreeRadBtn = new QRadioButton("&tree", viewAs);
    ViewAsLstRadBtn = new QRadioButton("&list", viewAs);
    viewLayout->addWidget(ViewAsTreeRadBtn);
    viewLayout->addWidget(ViewAsLstRadBtn);
    layout->addWidget(viewAs, 1, 1);
    auto* description = new QGroupBox("Description", body);
    auto* descriptionLayout = new QVBoxLayout(description);
    StyleDescStrLbl = new QLabel(description);
    StyleDescStrLbl->setWordWrap(true);
    StyleDescStrLbl->setTextFormat(Qt::PlainText);
    descriptionLayout->addWidget(StyleDescStrLbl);
    layout->addWidget(description, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);

    // Opening: the current style is the one the request will apply, when there is one.
    Sheet.TagStyles();
    if (Sheet.Get(Request.UpdateStyle)) Current = Request.UpdateStyle;
    BuildTree();
    ShowCurrent();

    connect(StyleTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing and refilling the tree also emits this signal, with a null item when nothing is
        // current. Without the test a rebuild would overwrite Current, which it needs for
        // selecting the row again.
        if (!Live || !item) return;
        Current = StyleOfItem(item);
        ShowCurrent();
    });
    connect(StyleTreeView, &QTreeWidget::itemDoubleClicked, this,
            [this] { DlgButtonClick(StyleTreeView); });
    connect(ViewAsTreeRadBtn, &QRadioButton::clicked, this, [this] { ViewKindClick(false); });
    connect(ViewAsLstRadBtn, &QRadioButton::clicked, this, [this] { ViewKindClick(true); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(ModifyBtn, &QPushButton::clicked, this, [this] { ModifyStyle(0); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportClick(); });
    Live = true;
}

int32_t TEditStyleListForm::StyleOfItem(const QTreeWidgetItem* item) const {
    // The result -1 stands for no item, and no style has that index.
    return item ? item->data(0, kStyleRole).toInt() : -1;
}

QTreeWidgetItem* TEditStyleListForm::ItemOf(int32_t style) const {
    // The iterator also walks nested rows, so the search works in both views; null means the style
    // has no row.
    for (QTreeWidgetItemIterator it(StyleTreeView); *it; ++it)
        if (StyleOfItem(*it) == style) return *it;
    return nullptr;
}

// Must follow any change to the sheet, because the rows store style indexes, which adding or
// deleting can shift. Callers set Current first, and its row is selected at the end.
void TEditStyleListForm::BuildTree() {
    const bool live = Live;
    Live = false;
    StyleTreeView->clear();
    // Deleting the last style leaves Current one too high: with 6 styles and Current 5, deletion
    // leaves 5 and Current becomes 4. The inner max keeps the upper bound from being -1 on an
    // empty sheet, which clamp does not allow.
    Current = std::clamp(Current, 0, std::max(0, Sheet.Count() - 1));
    const std::vector<TStyleName> names = StyleNameOrder(Sheet);
    // The arrows are only in the row's text; look-ups use the index stored in the item, so they
    // are not affected.
    auto textOf = [this](int32_t style, const std::string& name) {
        return Q(style == Request.UpdateStyle ? ">>> " + name + " <<<" : name);
    };
    if (FlatStyleList()) {
        StyleTreeView->setRootIsDecorated(false);
        for (const TStyleName& n : names) {
            auto* item = new QTreeWidgetItem(StyleTreeView, {textOf(n.Style, n.Name)});
            item->setData(0, kStyleRole, n.Style);
        }
    } else {
        StyleTreeView->setRootIsDecorated(true);
        std::vector<QTreeWidgetItem*> items;
        // Parent is a position in the node list, not a style index, and items grows by one per
        // node. A parent must therefore come before its children: a node with Parent 1 hangs under
        // items[1].
        for (const TStyleTreeNode& node : BuildStyleTree(Sheet, names)) {
            QTreeWidgetItem* item =
                node.Parent < 0
                    ? new QTreeWidgetItem(StyleTreeView, {textOf(node.Style, node.Text)})
                    : new QTreeWidgetItem(items[static_cast<size_t>(node.Parent)],
                                          {textOf(node.Style, node.Text)});
            item->setData(0, kStyleRole, node.Style);
            items.push_back(item);
        }
        StyleTreeView->expandAll();
    }
    if (QTreeWidgetItem* item = ItemOf(Current)) {
        StyleTreeView->setCurrentItem(item);
        StyleTreeView->scrollToItem(item);
    }
    Live = live;
}

void TEditStyleListForm::ShowCurrent() {
    // A Current that has no style, as in an empty sheet, gives an empty description.
    const TStyle* style = Sheet.Get(Current);
    StyleDescStrLbl->setText(style ? Q(style->GetDescription(true)) : QString());
    const bool live = Live;
    Live = false;
    (FlatStyleList() ? ViewAsLstRadBtn : ViewAsTreeRadBtn)->setChecked(true);
    Live = live;
}

void TEditStyleListForm::ViewKindClick(bool list) {
    if (!Live) return;
    int32_t& flags = Options().Internal.InternalFlags;
    // Only the view bit changes and the other option bits stay: 0x8001 becomes 0x0001 for the
    // tree. Current is kept, so the same style is selected in the new view.
    flags = list ? flags | kFlatStyleList : flags & ~kFlatStyleList;
    BuildTree();
}

void TEditStyleListForm::NewClick() {
    // The new style goes into the sheet before it is edited, because ModifyStyle works on the
    // style at Current.
    const int32_t position = AddNewStyleToRequest(Request);
    const int32_t previous = Current;
    Current = position;
    if (ModifyStyle(esNewStyle)) return;
    // Cancelled: the new style goes again.
    Sheet.Delete(position);
    Sheet.StorePositions();
    if (const TStyleManager* manager = StyleManager()) manager->IdentifyBuiltInStyles(Sheet);
    // The tree needs no rebuild here: a cancelled ModifyStyle returns before BuildTree, so the
    // rows still show the sheet without the new style.
    Current = previous;
}

bool TEditStyleListForm::ModifyStyle(int32_t mode) {
    TStyle* style = Sheet.Get(Current);
    if (!style) return false;
    // The dialog changes this copy as the user types, so the sheet's style stays untouched until
    // OK. Its owner must be Sheet, where the dialog looks up base and next styles.
    TStyle work(&Sheet, *style);
    work.Tag = style->Tag;
    work.Position = Current;
    THotKeyTakeover takeover;
    if (!EditStyle(work, Current, mode, &takeover)) return false;
    // Called before the edited copy is stored, so it still sees the style's old formats and base.
    ReapplyStyleAndDerived(Request, Current);
    style->Assign(work);
    // The style word must match the style's own index in the sheet, whatever the copy brought
    // back.
    style->ParFormat[paStyle] = Current;
    if (const TStyleManager* manager = StyleManager()) manager->IdentifyBuiltInStyles(Sheet);
    // The key is only noted, not taken, since the organizer itself may still be cancelled.
    if (takeover.Key != 0 && takeover.Holder.Kind != hhNone) Takeovers.push_back(takeover);
    BuildTree();
    ShowCurrent();
    return true;
}

void TEditStyleListForm::DeleteClick() {
    if (!DeleteStyleFromRequest(Request, Current, false)) return;
    // Current may now lie past the end of the sheet; BuildTree brings it back into range before
    // ShowCurrent uses it.
    BuildTree();
    ShowCurrent();
}

void TEditStyleListForm::ImportClick() {
    // A local copy is passed, so an import that is given up cannot move Current. The chooser
    // dialog goes in as a callback, which lets the import code open it when needed.
    int32_t current = Current;
    if (!ImportStylesIntoRequest(Document, Request, current, ChooseStylesToImport)) return;
    Current = current;
    BuildTree();
    ShowCurrent();
}

bool TEditStyleListForm::StartDrag(int32_t style) {
    // Style 0 cannot be moved under another style, and -1 means that no row was grabbed.
    if (style <= 0 || !Sheet.Get(style)) return false;
    Dragged = style;
    DraggedDescendants.clear();
    Sheet.GetDerivedStyles(style, DraggedDescendants, true);
    return true;
}

bool TEditStyleListForm::CanDropOn(int32_t target) const {
    return Dragged >= 0 && CanRebaseStyle(Sheet, Dragged, target);
}

bool TEditStyleListForm::DropOn(int32_t target) {
    const int32_t dragged = Dragged;
    // The drag ends here whether or not the move succeeds; the index is kept in a local for the
    // rest of the work.
    Dragged = -1;
    if (dragged < 0 || !RebaseStyleInRequest(Request, dragged, target)) return false;
    // The moved style becomes current, so the selection follows it to its new place in the tree.
    Current = dragged;
    BuildTree();
    ShowCurrent();
    return true;
}

// True lets the organizer close. A shared name must be resolved, while a shared hot key may be
// accepted by the user.
bool TEditStyleListForm::CheckStyles() {
    const TStyleClash clash = FindStyleClash(Sheet);
    if (clash.Kind == skSameName) {
        ShowErrorMessage("The style list being edited contains several styles with the same \"" +
                         Sheet.Get(clash.Second)->DisplayName +
                         "\" name. Duplicate names are not allowed. Please rename style(s).");
        Current = clash.Second;
        BuildTree();
        ShowCurrent();
        // The clashing style may be a built-in one, so renaming is allowed for it here. The result
        // is false even after a successful rename: the user confirms again, and the whole check
        // then runs on the changed sheet.
        ModifyStyle(esMayRename);
        return false;
    }
    if (clash.Kind == skSameHotKey) {
        const TStyle& first = *Sheet.Get(clash.First);
        const TStyle& second = *Sheet.Get(clash.Second);
        const uint16_t answer = ShowMessageBox(
            "Styles \"" + first.DisplayName + "\" and \"" + second.DisplayName +
                "\" have same hot key (" + DialogServices().HotKeyText(first.HotKey) + ").",
            mtWarning, ButtonBit(mbCancel) | ButtonBit(mbIgnore));
        return answer == mrIgnore;
    }
    return true;
}

void TEditStyleListForm::DlgButtonClick(QObject* sender) {
    const uint8_t kind = TDlgButtons::KindOf(sender);
    if (kind == bkCancel) return;
    Dragged = -1;
    // The form stays open while the check may open the style dialog over it.
    SetModalResult(0);
    if (!CheckStyles()) return;
    // Apply names the current style as the one to apply and the other confirming buttons name
    // none: with Current 7 the request gets 7 or -1. Both ways end in mrOK, so callers tell them
    // apart by UpdateStyle.
    Request.UpdateStyle = kind == bkApply ? Current : -1;
    SetModalResult(mrOK);
}

void TEditStyleListForm::hideEvent(QHideEvent* event) {
    // A hidden form cannot receive the drop, so no dragged index may remain for the next showing.
    Dragged = -1;
    TStdDlgForm::hideEvent(event);
}

bool OrganizeStyles(TFormatStyleListInfo& request, const TStyleList& styles,
                    std::vector<THotKeyTakeover>* takeovers) {
    TDoc* doc = styles.Document;
    if (!doc) return false;
    // Created before the form opens and finished after it closes, on Cancel as well as on OK,
    // because editing a style can change the document's lists in place.
    TStyleOrganizerLists lists(*doc, styles);
    request.NewStyles = std::make_unique<TStyleList>(doc);
    request.NewStyles->Assign(styles);
    bool confirmed = false;
    std::vector<THotKeyTakeover> taken;
    {
        // The form refers to the request's style sheet, so it is destroyed before Finish works on
        // the request. Its takeovers are moved out first.
        TEditStyleListForm form(*doc, request);
        confirmed = form.ShowModal() == mrOK;
        taken = std::move(form.Takeovers);
    }
    lists.Finish(request, confirmed);
    if (takeovers) {
        // Cleared first, so a cancelled dialog returns no keys. If a style was given a key and a
        // later edit removed it, the HasHotKey test drops that entry and the old holder keeps the
        // key.
        takeovers->clear();
        // A key is taken only for a style that still has it when the change is made.
        if (confirmed && request.NewStyles)
            for (const THotKeyTakeover& t : taken)
                if (request.NewStyles->HasHotKey(t.Key)) takeovers->push_back(t);
    }
    return confirmed;
}

} // namespace vel
