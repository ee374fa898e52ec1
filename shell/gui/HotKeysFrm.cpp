/*
 * Edits the hot-key manager's assignments live, with a backup as the way back. Choosing a category
 * refills the command list, choosing a command rereads its keys, and both end in CmdLstBxClick,
 * which the assign, remove and restore handlers also call after a change so that lists and buttons
 * follow the manager. List items carry ids, values or key codes as item data, and SelectedTarget
 * turns the two selections into the target that the editing helpers take. ShowHotKeysDialog takes
 * the backup, runs the form and keeps or reverts the changes.
 */
#include "shell/gui/HotKeysFrm.h"

#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "ui/ColorManager.h"
#include "ui/ColorPalLayout.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/gui/HotKeyControl.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// What this role holds depends on the list: a category object, a command id, size or colour, a key
// code, or the full text line in the assigned keys window.
constexpr int kObjectRole = Qt::UserRole + 1;
constexpr int kAllCommands = 30;

// Sizes are in half-points: 21 gives "10.5 pt" and 24 gives "12 pt".
QString SizeText(int32_t halfPoints) {
    return QString::number(halfPoints / 2.0, 'g', 6) + " pt";
}

// Red sits in the lowest byte, so 0x0000FF draws red. A colour with anything in its top byte, such
// as 0xFF000000 for the Auto and (None) entries, stays white.
QIcon Swatch(uint32_t colour) {
    QPixmap pixmap(24, 14);
    pixmap.fill(Qt::white);
    if ((colour & 0xFF000000u) == 0)
        pixmap.fill(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return QIcon(pixmap);
}

void ShowKeys(QListWidget* list, const std::vector<int32_t>& keys) {
    list->clear();
    if (keys.empty()) {
        // This row gets no item data, which is how KeysShown and RmvBtnClick tell it from a real
        // key.
        list->addItem("(None)");
        return;
    }
    for (int32_t key : keys) {
        auto* item = new QListWidgetItem(QString::fromStdString(HotKeyCodeToText(key)), list);
        item->setData(kObjectRole, key);
    }
}

std::vector<int32_t> KeysShown(const QListWidget* list) {
    std::vector<int32_t> keys;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kObjectRole).isValid())
            keys.push_back(list->item(i)->data(kObjectRole).toInt());
    return keys;
}

bool Confirm(const std::string& text) {
    return ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes;
}

} // namespace

THotKeysFrm::THotKeysFrm(THotKeyManager& keys, TCommandManager& commands)
    : TStdDlgForm(505, 395), keys_(keys), commands_(commands) {
    setWindowTitle("Hot Keys");
    SetHelpTopic(21900);
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    CatLstBx = new QListWidget(body);
    CmdLstBx = new QListWidget(body);
    CmdLstBx->setIconSize(QSize(16, 16));
    AssignedLstBx = new QListWidget(body);
    OriginalLstBx = new QListWidget(body);
    OriginalLstBx->setEnabled(false);
    OriginalLstBx->setBackgroundRole(QPalette::Button);
    HotKey = new THotKey(body);
    HotKey->NoneText.clear();
    HotKey->SetHotKey(0);
    RmvBtn = new QPushButton("Remove", body);
    ChooseBtn = new QPushButton("...", body);
    ChooseBtn->setToolTip("Choose from the list of unused hot keys");
    AssignBtn = new QPushButton("Assign", body);
    RestoreBtn = new QPushButton("Restore Original Hot Keys", body);
    RestoreAllBtn = new QPushButton("Restore All...", body);
    HotKeyListBtn = new QPushButton("Show All Assigned Hot Keys...", body);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Categories:", body));
    left->addWidget(CatLstBx, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel("Commands:", body));
    middle->addWidget(CmdLstBx, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Assigned hot keys:", body));
    right->addWidget(AssignedLstBx);
    right->addWidget(RmvBtn);
    right->addWidget(new QLabel("New hot key:", body));
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(HotKey, 1);
    keyRow->addWidget(ChooseBtn);
    right->addLayout(keyRow);
    right->addWidget(AssignBtn);
    right->addWidget(new QLabel("Original hot keys:", body));
    right->addWidget(OriginalLstBx);
    right->addWidget(RestoreBtn);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->setColumnStretch(1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RestoreAllBtn);
    bottom->addWidget(HotKeyListBtn);
    bottom->addStretch();
    grid->addLayout(bottom, 1, 0, 1, 3);

    // Indices 0 to 28 without 7, 8 and 9 give 26 rows, so AllCommandsIndex becomes 26 and the five
    // pseudo categories follow from there. The object stored in a row, not its row number,
    // identifies the category, as the gap shifts the later rows by three.
    for (int32_t c = 0; c <= 28; ++c) {
        if (c >= 7 && c <= 9) continue; // the custom categories
        auto* item = new QListWidgetItem(QString::fromStdString(CommandCategoryName(c, true)),
                                         CatLstBx);
        item->setData(kObjectRole, c);
    }
    AllCommandsIndex = CatLstBx->count();
    const char* pseudo[] = {"All Commands", "Fonts", "Font Sizes", "Font Colors",
                            "Highlight Colors"};
    // A negative object stands for a complex-command list: -1 is list 0 (fonts) and -4 is list 3
    // (highlight colours).
    const int32_t objects[] = {kAllCommands, -1, -2, -3, -4};
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(pseudo[i], CatLstBx);
        item->setData(kObjectRole, objects[i]);
    }

    ChooseKey = [this](int32_t& code, bool withChords) {
        return ChooseUnusedHotKey(keys_, code, withChords);
    };
    connect(HotKey, &QLineEdit::textChanged, this, [this] { UpdateAssignButton(); });
    connect(CatLstBx, &QListWidget::currentRowChanged, this, [this] { CatLstBxClick(); });
    connect(CmdLstBx, &QListWidget::currentRowChanged, this, [this] { CmdLstBxClick(); });
    connect(ChooseBtn, &QPushButton::clicked, this, [this] { ChooseBtnClick(); });
    connect(AssignBtn, &QPushButton::clicked, this, [this] { AssignBtnClick(); });
    connect(RmvBtn, &QPushButton::clicked, this, [this] { RmvBtnClick(); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    connect(RestoreAllBtn, &QPushButton::clicked, this, [this] { RestoreAllBtnClick(); });
    connect(HotKeyListBtn, &QPushButton::clicked, this,
            [this] { ShowAssignedHotKeys(keys_, commands_); });
    CatLstBx->setCurrentRow(0);
    CatLstBxClick();
}

int32_t THotKeysFrm::CategoryObject() const {
    const QListWidgetItem* item = CatLstBx->currentItem();
    return item ? item->data(kObjectRole).toInt() : 0;
}

bool THotKeysFrm::SelectedTarget(THotKeyTarget& target) const {
    const QListWidgetItem* item = CmdLstBx->currentItem();
    if (!item) return false;
    const int32_t object = CategoryObject();
    target = {};
    if (object >= 0) {
        target.Command = item->data(kObjectRole).toInt();
    } else {
        // Undoes the encoding of the category objects: -3 gives list 2, the font colours. Fonts
        // are identified by the item's text, since their items carry no data; sizes and colours by
        // the stored value.
        target.List = -1 - object;
        if (target.List == 0)
            target.Text = item->text().toStdString();
        else
            target.Value = item->data(kObjectRole).toInt();
    }
    return true;
}

void THotKeysFrm::CatLstBxClick() {
    const int32_t object = CategoryObject();
    // Clearing and refilling could fire currentRowChanged and run CmdLstBxClick against a
    // half-built list, so the signals stay off until the list is complete.
    CmdLstBx->blockSignals(true);
    CmdLstBx->clear();
    if (object >= 0) {
        std::vector<TIdString> named;
        if (object == kAllCommands) {
            // The mask has one bit for each category from 0 to 28, so it also takes in 7 to 9,
            // which have no row of their own. The result is sorted by name here, while a single
            // category keeps the order in which the command manager gave it.
            commands_.AddCategoryCommands(named, (1u << 29) - 1);
            std::sort(named.begin(), named.end(),
                      [](const TIdString& a, const TIdString& b) { return a.Text < b.Text; });
        } else {
            commands_.AddCategoryCommands(named, 1u << object);
        }
        for (const TIdString& command : named) {
            if (command.Id > 199999) continue;
            auto* item = new QListWidgetItem(ToolbarGlyph(command.Id),
                                             QString::fromStdString(command.Text), CmdLstBx);
            item->setData(kObjectRole, command.Id);
        }
    } else if (object == -1) {
        if (TFontManager* fonts = FontManager())
            for (const auto& [name, kind] : fonts->GetFontNames(false))
                CmdLstBx->addItem(QString::fromStdString(name));
    } else if (object == -2) {
        for (int32_t size : Options().General.FontSizes) {
            auto* item = new QListWidgetItem(SizeText(size), CmdLstBx);
            item->setData(kObjectRole, size);
        }
    } else {
        auto* first = new QListWidgetItem(Swatch(0xFF000000u), object == -3 ? "Auto" : "(None)",
                                          CmdLstBx);
        // Item data is read back with toInt, so colours are stored signed: 0xFF000000 becomes
        // -16777216.
        first->setData(kObjectRole, static_cast<int32_t>(0xFF000000u));
        for (uint32_t colour : PaletteColors()) {
            auto* item = new QListWidgetItem(
                Swatch(colour), QString::fromStdString(TColorManager::GetColorName(colour)),
                CmdLstBx);
            item->setData(kObjectRole, static_cast<int32_t>(colour));
        }
    }
    CmdLstBx->blockSignals(false);
    CmdLstBx->setEnabled(CmdLstBx->count() > 0);
    if (CmdLstBx->count() > 0) CmdLstBx->setCurrentRow(0);
    // Setting the row may already have called this, but an empty list sends no such signal, and
    // the key lists and buttons must then be cleared.
    CmdLstBxClick();
}

void THotKeysFrm::CmdLstBxClick() {
    THotKeyTarget target;
    // Without a target there is nothing to edit: both key lists show (None), and clearing the key
    // field lets UpdateAssignButton disable Assign.
    if (!SelectedTarget(target)) {
        ShowKeys(AssignedLstBx, {});
        ShowKeys(OriginalLstBx, {});
        for (QWidget* w : {static_cast<QWidget*>(AssignedLstBx), static_cast<QWidget*>(RmvBtn),
                           static_cast<QWidget*>(HotKey), static_cast<QWidget*>(ChooseBtn),
                           static_cast<QWidget*>(RestoreBtn)})
            w->setEnabled(false);
        HotKey->SetHotKey(0);
        UpdateAssignButton();
        return;
    }
    const std::vector<int32_t> current = HotKeyTargetKeys(keys_, target);
    const std::vector<int32_t> original = HotKeyTargetOriginalKeys(keys_, target);
    // The list is rebuilt only when the keys differ, so a refresh keeps the selected row. The
    // count test covers the first call, when an empty list equals an empty set of keys but still
    // lacks its (None) row.
    if (KeysShown(AssignedLstBx) != current || AssignedLstBx->count() == 0)
        ShowKeys(AssignedLstBx, current);
    AssignedLstBx->setEnabled(!current.empty());
    RmvBtn->setEnabled(!current.empty());
    if (!current.empty() && !AssignedLstBx->currentItem()) AssignedLstBx->setCurrentRow(0);
    HotKey->setEnabled(true);
    ChooseBtn->setEnabled(true);
    ShowKeys(OriginalLstBx, original);
    // The vectors are compared in order, so the same keys in another sequence also enable Restore.
    RestoreBtn->setEnabled(current != original);
    // A refresh drops the key entered so far; a caller that wants to keep it must return before
    // calling this method, as AssignBtnClick does on a refusal.
    HotKey->SetHotKey(0);
    UpdateAssignButton();
}

void THotKeysFrm::UpdateAssignButton() {
    THotKeyTarget target;
    const int32_t code = HotKey->HotKey;
    // Assign is offered only for a key that the target doesn't hold yet. DlgButtonClick relies on
    // this state to detect a key that was entered but not assigned.
    bool enable = code != 0 && SelectedTarget(target);
    if (enable) {
        const std::vector<int32_t> held = HotKeyTargetKeys(keys_, target);
        enable = std::find(held.begin(), held.end(), code) == held.end();
    }
    AssignBtn->setEnabled(enable);
}

void THotKeysFrm::ChooseBtnClick() {
    int32_t code = 0;
    if (ChooseKey && ChooseKey(code, true)) HotKey->SetHotKey(code);
}

void THotKeysFrm::AssignBtnClick() {
    THotKeyTarget target;
    const int32_t code = HotKey->HotKey;
    if (code == 0 || !SelectedTarget(target)) return;
    const std::string name = HotKeyTargetName(commands_, target);
    // A non-empty text is the reason the key can't be taken; the early return leaves the key in
    // the field so that it can be corrected.
    const std::string refusal = ChordRefusal(keys_, target, code, name);
    if (!refusal.empty()) {
        ShowInfoMessage(refusal);
        HotKey->setFocus();
        return;
    }
    const std::string keyText = HotKeyCodeToText(code);
    if (IsReservedHotKey(code)) {
        ShowInfoMessage(ReservedHotKeyMessage(keyText));
    } else {
        // Another owner gives the key up before the target gets it, so that the key doesn't end up
        // with two commands. Answering No skips both steps, yet the refresh below still clears the
        // field.
        const TAssignedKeyOwner owner = FindAssignedKeyOwner(keys_, commands_, code);
        bool assign = true;
        if (owner.Kind != hoNone) {
            assign = Confirm(ReassignHotKeyQuestion(keyText, owner.Name, name));
            if (assign) TakeHotKeyFromOwner(keys_, owner, code);
        }
        if (assign) AssignHotKey(keys_, target, code);
    }
    CmdLstBxClick();
    UpdateAssignButton();
    HotKey->setFocus();
}

void THotKeysFrm::RmvBtnClick() {
    THotKeyTarget target;
    if (!SelectedTarget(target)) return;
    // For fonts, sizes and colours no single key is removed here: Remove sets them back to their
    // original keys, just as Restore does.
    if (!target.IsCommand()) {
        RestoreBtnClick();
        return;
    }
    if (const QListWidgetItem* item = AssignedLstBx->currentItem();
        item && item->data(kObjectRole).isValid())
        keys_.RemoveKey(target.Command, item->data(kObjectRole).toInt());
    CmdLstBxClick();
}

void THotKeysFrm::RestoreBtnClick() {
    THotKeyTarget target;
    if (!SelectedTarget(target)) return;
    RestoreHotKeys(keys_, target);
    CmdLstBxClick();
}

void THotKeysFrm::RestoreAllBtnClick() {
    if (!Confirm("Do you want to restore the original hot keys of Velmoran?")) return;
    RestoreAllHotKeys(keys_);
    CmdLstBxClick();
}

void THotKeysFrm::DlgButtonClick(QObject* sender) {
    // An enabled Assign button means a key is waiting in the field, so any button but Cancel asks
    // first. On No the modal result goes back to 0 and the base class doesn't get the click.
    if (TDlgButtons::KindOf(sender) != bkCancel && AssignBtn->isEnabled()) {
        const QListWidgetItem* item = CmdLstBx->currentItem();
        const std::string text =
            "Are you sure that you want to close this dialog without assigning the \"" +
            HotKeyCodeToText(HotKey->HotKey) + "\" hot key to the \"" +
            (item ? item->text().toStdString() : std::string()) + "\" command?";
        if (!Confirm(text)) {
            SetModalResult(0);
            return;
        }
    }
    TStdDlgForm::DlgButtonClick(sender);
}

TAssignedHotKeysForm::TAssignedHotKeysForm(const std::vector<TAssignedHotKey>& lines) {
    setWindowTitle("Assigned Hot Keys");
    resize(528, 362);
    auto* layout = new QVBoxLayout(this);
    auto* heads = new QHBoxLayout;
    heads->addWidget(new QLabel("Hot keys:", this));
    heads->addWidget(new QLabel("Commands:", this), 1);
    layout->addLayout(heads);
    LstBx = new QListWidget(this);
    for (const TAssignedHotKey& line : lines) {
        QString text = QString::fromStdString(line.Line);
        // Only the shown text loses its tabs; the item data keeps the line as it came, and that is
        // what CopyBtnClick puts on the clipboard.
        text.replace('\t', "    ");
        auto* item = new QListWidgetItem(text, LstBx);
        item->setData(kObjectRole, QString::fromStdString(line.Line));
        if (line.Mine) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    layout->addWidget(LstBx, 1);
    auto* row = new QHBoxLayout;
    CopyBtn = new QPushButton("&Copy To Clipboard", this);
    row->addWidget(CopyBtn);
    row->addStretch();
    auto* close = new TModalButton(this);
    close->setText("Close");
    close->ModalResult = 2;
    close->Cancel = true;
    close->setDefault(true);
    row->addWidget(close);
    layout->addLayout(row);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });
}

void TAssignedHotKeysForm::CopyBtnClick() {
    QString text;
    for (int i = 0; i < LstBx->count(); ++i) {
        if (i) text += "\r\n";
        text += LstBx->item(i)->data(kObjectRole).toString();
    }
    QApplication::clipboard()->setText(text);
}

TChooseHotKeyFrm::TChooseHotKeyFrm(const std::vector<int32_t>& codes)
    : TStdDlgForm(195, 267), Codes(codes) {
    setObjectName("ChooseHotKeyForm");
    setWindowTitle("Choose Hot Key");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    LstBx = new QListWidget(body);
    LstBx->setObjectName("LstBx");
    // Rows follow the order of the codes with none left out, because ChooseUnusedHotKey uses the
    // row number as an index into its own list.
    for (int32_t code : codes)
        LstBx->addItem(QString::fromStdString(HotKeyCodeToText(code)));
    layout->addWidget(LstBx);
    if (!codes.empty()) LstBx->setCurrentRow(0);
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonClick(LstBx); });
}

void ShowAssignedHotKeys(THotKeyManager& keys, TCommandManager& commands) {
    TAssignedHotKeysForm form(ListAssignedHotKeys(keys, commands));
    form.ShowModal();
}

bool ChooseUnusedHotKey(THotKeyManager& keys, int32_t& code, bool withChords) {
    std::vector<int32_t> codes;
    keys.ListUnusedHotKeys(codes, withChords);
    TChooseHotKeyFrm form(codes);
    // The caller's code is written only on success. An empty list of unused keys has no current
    // row, so even OK returns false then.
    if (form.ShowModal() != 1) return false;
    const int row = form.LstBx->currentRow();
    if (row < 0 || row >= static_cast<int>(codes.size())) return false;
    code = codes[static_cast<size_t>(row)];
    return true;
}

bool ShowHotKeysDialog(THotKeyManager& keys, TCommandManager& commands,
                       const std::function<void()>& applied) {
    // The order matters. While system hot keys are registered, the application's filter would take
    // their presses before the key field saw them, so they are released first and stay released
    // until the final set, edited or put back, is in place.
    keys.UnregisterSystemHotKeys();
    const THotKeyBackup backup = BackUpHotKeys(keys);
    bool ok = false;
    {
        THotKeysFrm form(keys, commands);
        ok = form.ShowModal() == 1;
    }
    if (ok) {
        if (applied) applied();
    } else {
        PutBackHotKeys(keys, backup);
    }
    keys.RegisterSystemHotKeys(SystemHotKeyCommands);
    return ok;
}

} // namespace vel
