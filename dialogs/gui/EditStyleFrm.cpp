/*
 * Edits one style in place: the handlers write the user's changes straight into the working style
 * passed by the caller, and the description is redrawn from it. EditStyle copies the document's
 * lists, runs the form and reports a hot key taken from another holder. The Live flag holds the
 * edit handlers back while the constructor or ShowStyle fills the controls. Pressing OK checks the
 * name and hot key and may keep the form open. Cancel puts back the lists but not the working
 * style, so the caller must drop that copy when EditStyle returns false.
 */
#include "dialogs/gui/EditStyleFrm.h"

#include "core/HookSlots.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "dialogs/gui/TabsFrmt.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"
#include "ui/gui/HotKeyControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kEditStyleHelp = 13000, kStyleFontHelp = 14000, kStyleParagraphHelp = 15000;

// Empty until SetStyleListEditor has been called; ListClick tests for that and then does nothing.
THookSlot<std::function<bool(TStyle&, int32_t)>> styleListEditor("SetStyleListEditor");

THookSlot<std::function<bool(TStyle&, int32_t)>>& StyleListEditor() {
    return styleListEditor;
}

// The (name, index) pairs sorted by name as the user's locale sorts.
void SortByName(std::vector<std::pair<QString, int32_t>>& items) {
    // A stable sort keeps styles with equal names in sheet order, because the callers add them by
    // rising index.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
}

void SelectValue(QComboBox* box, int32_t value) {
    // findData gives -1 for a value that is not in the box, and index -1 clears the selection, so
    // an unknown style shows as blank instead of as a wrong name.
    const int found = box->findData(value);
    box->setCurrentIndex(found);
}

} // namespace

void SetStyleListEditor(std::function<bool(TStyle&, int32_t)> editor) {
    StyleListEditor() = std::move(editor);
}

// The style must already have an owner, since Sheet is bound to it here. The boxes are filled
// before the signals are connected, and Live becomes true last.
TEditStyleForm::TEditStyleForm(TStyle& style, int32_t index, int32_t mode)
    : TStdDlgForm(400, 330), Style(style), Sheet(*style.Owner), Index(index) {
    setWindowTitle((mode & esNewStyle) ? "New Style" : "Edit Style");
    SetHelpTopic(kEditStyleHelp);
    // BaseChange refuses these styles as a base; otherwise two styles could each derive from the
    // other.
    Sheet.GetDerivedStyles(index, Descendants, true);
    // Kept so that a key refused on OK can be replaced by the one the style came with.
    InitialHotKey = style.HotKey;

    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    StyleNameEdt = new QLineEdit(body);
    BasedOnCmbBx = new QComboBox(body);
    NextStyleCmbBx = new QComboBox(body);
    HotKey = new THotKey(body);
    HotKey->SupportsComplexHotKeys = false;
    layout->addWidget(BuddyLabel("&Name:", StyleNameEdt, body), 0, 0);
    layout->addWidget(StyleNameEdt, 0, 1);
    layout->addWidget(BuddyLabel("&Based on style:", BasedOnCmbBx, body), 1, 0);
    layout->addWidget(BasedOnCmbBx, 1, 1);
    layout->addWidget(BuddyLabel("Ne&xt paragraph style:", NextStyleCmbBx, body), 2, 0);
    layout->addWidget(NextStyleCmbBx, 2, 1);
    layout->addWidget(BuddyLabel("&Hot key:", HotKey, body), 3, 0);
    layout->addWidget(HotKey, 3, 1);
    auto* buttons = new QHBoxLayout;
    FontBtn = new QPushButton("&Font...", body);
    ParagraphBtn = new QPushButton("&Paragraph...", body);
    TabsBtn = new QPushButton("&Tabs...", body);
    ListBtn = new QPushButton("&List...", body);
    for (QPushButton* b : {FontBtn, ParagraphBtn, TabsBtn, ListBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons, 4, 0, 1, 2);
    auto* group = new QGroupBox("Description", body);
    auto* groupLayout = new QVBoxLayout(group);
    DescStrLbl = new QLabel(group);
    DescStrLbl->setWordWrap(true);
    DescStrLbl->setTextFormat(Qt::PlainText);
    groupLayout->addWidget(DescStrLbl);
    layout->addWidget(group, 5, 0, 1, 2);

    // BuiltInId -1 marks a style that is not built in. A built-in style can be renamed only with
    // esMayRename, which the organizer passes when two styles share a name.
    StyleNameEdt->setEnabled(style.BuiltInId == -1 || (mode & esMayRename));
    std::vector<std::pair<QString, int32_t>> bases;
    // The style itself is left out, so it cannot be chosen as its own base.
    for (int32_t i = 0; i < Sheet.Count(); ++i)
        if (i != index) bases.emplace_back(Q(Sheet.Get(i)->DisplayName), i);
    SortByName(bases);
    // The data -1 is the value BaseStyle holds for no base, so SelectValue finds this entry
    // without a special case.
    BasedOnCmbBx->addItem("(None)", -1);
    for (const auto& [name, i] : bases)
        BasedOnCmbBx->addItem(name, i);
    // Style 0 cannot be given another base here; the organizer's StartDrag refuses to move it as
    // well.
    BasedOnCmbBx->setEnabled(index != 0);
    FillNextStyles();
    ShowStyle();

    // textEdited and activated come from user input only, not from setText or setCurrentIndex.
    connect(StyleNameEdt, &QLineEdit::textEdited, this, [this] { NameChange(); });
    connect(BasedOnCmbBx, &QComboBox::activated, this, [this] { BaseChange(); });
    connect(NextStyleCmbBx, &QComboBox::activated, this, [this] { NextChange(); });
    // The key reaches the style only when the box loses focus or Enter is pressed, which is why
    // DlgButtonClick reads the control and not Style.HotKey.
    connect(HotKey, &QLineEdit::editingFinished, this, [this] {
        if (Live) Style.HotKey = HotKey->HotKey;
    });
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(ParagraphBtn, &QPushButton::clicked, this, [this] { ParagraphClick(); });
    connect(TabsBtn, &QPushButton::clicked, this, [this] { TabsClick(); });
    connect(ListBtn, &QPushButton::clicked, this, [this] { ListClick(); });
    Live = true;
}

void TEditStyleForm::FillNextStyles() {
    std::vector<std::pair<QString, int32_t>> items;
    // The sheet may still hold the name from before the edit, so the style's own entry takes its
    // text from the working copy.
    for (int32_t i = 0; i < Sheet.Count(); ++i)
        items.emplace_back(Q(i == Index ? Style.DisplayName : Sheet.Get(i)->DisplayName), i);
    // A new style not yet in the sheet is still its own next style.
    if (Index >= Sheet.Count()) items.emplace_back(Q(Style.DisplayName), Index);
    SortByName(items);
    NextStyleCmbBx->clear();
    for (const auto& [name, i] : items)
        NextStyleCmbBx->addItem(name, i);
}

void TEditStyleForm::ShowStyle() {
    // The earlier value is put back at the end, so the call from the constructor leaves Live false
    // until the signals are connected.
    const bool live = Live;
    Live = false;
    StyleNameEdt->setText(Q(Style.DisplayName));
    SelectValue(BasedOnCmbBx, Style.BaseStyle);
    // NextStyle -1 means the style follows itself: with Index 4 and NextStyle -1 the entry for 4
    // is selected. Choosing that entry by hand stores 4, not -1.
    SelectValue(NextStyleCmbBx, Style.NextStyle == -1 ? Index : Style.NextStyle);
    HotKey->SetHotKey(Style.HotKey);
    ShowDescription();
    Live = live;
}

void TEditStyleForm::ShowDescription() {
    DescStrLbl->setText(Q(Style.GetDescription(true)));
}

void TEditStyleForm::NameChange() {
    if (!Live) return;
    Style.DisplayName = Style.Name = S(StyleNameEdt->text());
    // The style's own entry in the next-style box is renamed in place as the user types; the list
    // is not sorted again.
    const int own = NextStyleCmbBx->findData(Index);
    if (own >= 0) NextStyleCmbBx->setItemText(own, StyleNameEdt->text());
    ShowDescription();
}

void TEditStyleForm::BaseChange() {
    if (!Live) return;
    const int32_t chosen = BasedOnCmbBx->currentData().toInt();
    if (std::find(Descendants.begin(), Descendants.end(), chosen) != Descendants.end()) {
        ShowInfoMessage("Style \"" + Sheet.Get(chosen)->DisplayName +
                        "\" is derived from style \"" + Style.DisplayName +
                        "\" and cannot be specified as base style for style \"" +
                        Style.DisplayName + "\".");
        Live = false;
        // Style.BaseStyle has not been touched yet, so it still gives the choice to return to.
        SelectValue(BasedOnCmbBx, Style.BaseStyle);
        Live = true;
        return;
    }
    Style.BaseStyle = chosen;
    ShowDescription();
}

void TEditStyleForm::NextChange() {
    if (!Live) return;
    Style.NextStyle = NextStyleCmbBx->currentData().toInt();
    ShowDescription();
}

void TEditStyleForm::FontClick() {
    // The dialog works on a copy, so cancelling it leaves the style's character format alone.
    TCharFormat format = Style.CharFormat;
    if (!EditFontFormat(format, 1, kStyleFontHelp)) return;
    // A style never takes a language from this dialog.
    format[cfLanguage] = UNDEFINED_VALUE;
    Style.CharFormat = format;
    ShowDescription();
}

void TEditStyleForm::ParagraphClick() {
    // Default page measures serve when the sheet has no document; otherwise those at the caret
    // replace them.
    TPageSetup setup;
    InitPageSetup(setup);
    if (TDoc* doc = Sheet.Document) doc->GetCaretPageSetup(setup);
    // The paragraph dialog reads the built-in id from the style word (heading options).
    const int32_t styleWord = Style.ParFormat[paStyle];
    TParFormat format = Style.ParFormat;
    format[paStyle] = Style.BuiltInId;
    const bool confirmed =
        EditParagraphFormat(format, setup, Style.IsHeading() ? 3 : 1, kStyleParagraphHelp);
    if (confirmed) Style.ParFormat = format;
    // A confirmed format comes back with the built-in id in paStyle, so the saved word must be
    // restored. With style word 12 and BuiltInId 3, the dialog sees 3 and the style ends with 12
    // again.
    Style.ParFormat[paStyle] = styleWord;
    if (confirmed) ShowDescription();
}

void TEditStyleForm::TabsClick() {
    TTabManager* tabs = TabManager();
    if (!tabs) return;
    TTabsDialogData data;
    // The dialog writes "no tab table" as -1 and the style as UNDEFINED_VALUE, so the value is
    // translated here and back again after OK.
    data.TableIndex = Style.ParFormat[paTabs] == UNDEFINED_VALUE ? -1 : Style.ParFormat[paTabs];
    if (const TDoc* doc = Sheet.Document) data.DefaultTab = doc->DefaultTab;
    if (!EditTabStops(data, *tabs, kNoPreselectedTab, kTabsWithoutDefault)) return;
    Style.ParFormat[paTabs] = data.TableIndex == -1 ? UNDEFINED_VALUE : data.TableIndex;
    ShowDescription();
}

void TEditStyleForm::ListClick() {
    if (StyleListEditor() && StyleListEditor()(Style, Index)) ShowDescription();
}

void TEditStyleForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    TStdDlgForm::DlgButtonClick(sender);
    TDialogServices& services = DialogServices();
    TStyleHotKeyLookup lookup;
    lookup.IsReserved = [&services](int32_t key) { return services.IsReservedHotKey(key); };
    lookup.KeyText = [&services](int32_t key) { return services.HotKeyText(key); };
    lookup.Holder = [&services](int32_t key) { return services.HotKeyHolder(key); };
    // The check asks about keys through the three callbacks above, and gets the key from the
    // control in case it has not been stored in the style yet.
    const TStyleCheckResult result =
        CheckStyleToConfirm(Sheet, Index, Style.DisplayName, HotKey->HotKey, lookup);
    if (result.Failed == scName) {
        SetModalResult(0);
        StyleNameEdt->setFocus();
        return;
    }
    // The refused key may already have been stored by editingFinished, so both the control and the
    // style return to the initial key. The modal result 0 keeps the form open.
    if (result.Failed == scHotKey) {
        SetModalResult(0);
        HotKey->SetHotKey(InitialHotKey);
        Style.HotKey = InitialHotKey;
        HotKey->setFocus();
        return;
    }
    Style.HotKey = HotKey->HotKey;
    // Only recorded here; EditStyle hands it to the caller, and the present holder keeps the key
    // until then.
    TakesKey = result.TakesKey;
    Takeover = result.Takeover;
}

bool EditStyle(TStyle& style, int32_t index, int32_t mode, THotKeyTakeover* takeover) {
    // The list button changes the document's list definitions in place.
    TDoc* doc = style.Owner ? style.Owner->Document : nullptr;
    std::vector<std::unique_ptr<TAutoList>> backup;
    if (doc)
        for (const auto& list : doc->Lists) {
            backup.push_back(std::make_unique<TAutoList>());
            backup.back()->Assign(*list);
        }
    TEditStyleForm form(style, index, mode);
    if (form.ShowModal() == mrOK) {
        // Without a takeover the caller gets an empty record, so an old value in its variable
        // cannot be mistaken for a new one. On Cancel the variable is not written.
        if (takeover) *takeover = form.TakesKey ? form.Takeover : THotKeyTakeover{};
        return true;
    }
    if (doc) {
        // Lists added while the form was open are at the end and are cut off first: with 5 at
        // opening and 7 now, 5 remain. Those are then compared with their copies, and only changed
        // ones are assigned, into the existing objects.
        if (doc->Lists.size() > backup.size()) doc->Lists.resize(backup.size());
        for (size_t i = 0; i < doc->Lists.size(); ++i)
            if (!doc->Lists[i]->SameAs(*backup[i], 0)) doc->Lists[i]->Assign(*backup[i]);
    }
    return false;
}

} // namespace vel
