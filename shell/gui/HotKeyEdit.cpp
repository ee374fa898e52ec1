/*
 * Edits a single hot key and takes a key from another owner only with the user's consent.
 * EditHotKey runs the form; its button handler looks up the present owner with FindHotKeyOwner,
 * asks, and calls the Release function found with it. The old owner therefore loses the key before
 * EditHotKey hands the new code to its caller, who has to store it.
 */
#include "shell/gui/HotKeyEdit.h"

#include "shell/gui/HotKeysFrm.h"

#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "panels/FormatPalette.h"
#include "shell/Command.h"
#include "shell/HotKeys.h"
#include "shell/gui/HotKeysFrm.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/gui/Forms.h"
#include "ui/gui/HotKeyControl.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace vel {

namespace {

// `b` is passed even when the format has no place for it, which printf allows. Results longer than
// 599 characters are cut.
std::string HotKeyFormatted(const char* format, const std::string& a, int32_t b = 0) {
    char text[600];
    std::snprintf(text, sizeof text, format, a.c_str(), b);
    return text;
}

class THotKeyForm final : public TStdDlgForm {
public:
    THotKeyForm(int32_t code, std::string caption, bool allowChords)
        : TStdDlgForm(249, 160), original_(code), caption_(std::move(caption)) {
        setObjectName("HotKeyForm");
        setWindowTitle(QStringLiteral("Hot Key"));
        auto* layout = new QVBoxLayout(DialogBody(*this));
        layout->addWidget(new QLabel(QStringLiteral("Hot key:")));
        auto* row = new QHBoxLayout;
        HotKey = new THotKey;
        HotKey->setObjectName("HotKey");
        HotKey->SupportsComplexHotKeys = allowChords;
        HotKey->SetHotKey(code);
        row->addWidget(HotKey, 1);
        ChooseBtn = new QPushButton(QStringLiteral("..."));
        ChooseBtn->setObjectName("ChooseBtn");
        ChooseBtn->setToolTip(QStringLiteral("Choose from the list of unused hot keys"));
        row->addWidget(ChooseBtn);
        ClearBtn = new QPushButton(QStringLiteral("Clear"));
        ClearBtn->setObjectName("ClearBtn");
        row->addWidget(ClearBtn);
        layout->addLayout(row);
        layout->addWidget(new QLabel(QStringLiteral(
            "Click the \"Hot key\" box above, and press\nthe required hot key on your keyboard.\n"
            "Or click the three dots button in this dialog,\nto choose from the list of unused "
            "hot keys.")));
        connect(ChooseBtn, &QPushButton::clicked, this, [this] {
            // Works on a copy, so the shown key stays when nothing is chosen.
            int32_t chosen = HotKey->HotKey;
            if (ChooseUnusedHotKey(chosen, HotKey->SupportsComplexHotKeys)) HotKey->SetHotKey(chosen);
            HotKey->setFocus();
        });
        connect(ClearBtn, &QPushButton::clicked, this, [this] {
            HotKey->SetHotKey(0);
            HotKey->setFocus();
        });
        HotKey->setFocus();
    }

    // Checks the key while the dialog is still open, so a refusal can keep it there: result 0,
    // focus back in the box, no call to the base handler. Cancel returns before any check, so no
    // owner loses a key.
    void DlgButtonClick(QObject* sender) override {
        if (TDlgButtons::KindOf(sender) == bkCancel) return;
        const int32_t code = HotKey->HotKey;
        // No key (0) and the key the dialog opened with need no check; the second could otherwise
        // be reported as owned by the very item being edited.
        if (code != 0 && code != original_) {
            const std::string text = HotKeyCodeToText(code);
            if (IsReservedHotKey(code)) {
                ShowInfoMessage(HotKeyFormatted(
                    "The \"%s\" hot key is reserved. Please choose another hot key.", text));
                SetModalResult(0);
                HotKey->setFocus();
                return;
            }
            const THotKeyOwner owner = FindHotKeyOwner(code, GetActiveDocument());
            if (owner.Found()) {
                if (ShowMessageBox(HotKeyReassignQuestion(code, owner.Name, caption_),
                                   mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes) {
                    SetModalResult(0);
                    HotKey->setFocus();
                    return;
                }
                owner.Release();
            }
        }
        TStdDlgForm::DlgButtonClick(sender);
    }

    THotKey* HotKey = nullptr;
    QPushButton* ChooseBtn = nullptr;
    QPushButton* ClearBtn = nullptr;

private:
    int32_t original_;
    std::string caption_;
};

} // namespace

std::string HotKeyReassignQuestion(int32_t code, const std::string& owner,
                                   const std::string& target) {
    return "The \"" + HotKeyCodeToText(code) + "\" hot key is already assigned to the \"" + owner +
           "\" command.\rWould you like to reassign this hot key to the \"" + target +
           "\" command?";
}

// The first match wins. Each branch fills both Name and Release, and Release finds its target
// again by an id or index instead of a pointer to the entry. Run it at most once and soon after
// the search, since erasing a list line moves the later ones up.
THotKeyOwner FindHotKeyOwner(int32_t code, TDoc* doc) {
    THotKeyOwner owner;
    // Items without a key store 0, so a search for 0 could name one of them as an owner.
    if (code == 0) return owner;
    TCommandManager& commands = GetCommandManager();
    if (THotKeyManager* manager = GetHotKeyManager()) {
        if (const int32_t command = manager->FindCommandByKey(code); command != NoHotKeyCommand) {
            owner.Name = commands.GetHint(command, false, true, false);
            // Found() tests the name, so an owner needs one that is not empty: command 15835
            // without a hint becomes "15835".
            if (owner.Name.empty()) owner.Name = std::to_string(command);
            owner.Release = [manager, command, code] { manager->RemoveKey(command, code); };
            return owner;
        }
        if (const TComplexHotKey complex = manager->FindComplexByKey(code); complex.Line >= 0) {
            owner.Name = commands.GetParamCommandText(complex.List, {complex.Text, complex.Value});
            owner.Release = [manager, complex] {
                auto& lines = manager->ComplexLists[static_cast<size_t>(complex.List)];
                // Guards against a list that got shorter since the search.
                if (complex.Line < static_cast<int32_t>(lines.size()))
                    lines.erase(lines.begin() + complex.Line);
            };
            return owner;
        }
    }
    TFormatPalette& palette = FormatPalette();
    if (const int32_t item = palette.ItemOfKey(code); item >= 0) {
        owner.Name = HotKeyFormatted("Format Palette item (%s)", palette.Item(item)->Name);
        owner.Release = [item] {
            TFormatPalette& p = FormatPalette();
            if (TStyle* style = p.Item(item)) {
                style->HotKey = 0;
                p.MarkChanged();
            }
        };
        return owner;
    }
    if (THotKeyManager* manager = GetHotKeyManager()) {
        if (const TSymbolHotKey symbol = manager->FindSymbolByKey(code); symbol.Line >= 0) {
            // Font "Symbol" with code 183 gives: 'Symbol' symbol #183.
            owner.Name = HotKeyFormatted("'%s' symbol #%d", symbol.FontName, symbol.CharCode);
            owner.Release = [manager, line = symbol.Line] {
                if (line < static_cast<int32_t>(manager->SymbolList.size()))
                    manager->SymbolList.erase(manager->SymbolList.begin() + line);
            };
            return owner;
        }
    }
    // A paragraph style's key works in its document as much as any other key: it is asked
    // about like the others, so that one key never has two owners.
    if (doc && doc->Styles) {
        if (const int32_t index = doc->Styles->IndexOfHotKey(code); index >= 0) {
            owner.Name = HotKeyFormatted("%s", doc->Styles->Get(index)->DisplayName) + " style";
            const int32_t serial = doc->Serial;
            // Does nothing when the serial has changed, the styles are gone, or the style no
            // longer holds this key, so a key changed in between is left alone.
            owner.Release = [doc, index, serial, code] {
                if (doc->Serial != serial || !doc->Styles) return;
                if (TStyle* style = doc->Styles->Get(index); style && style->HotKey == code) {
                    style->HotKey = 0;
                    doc->SetModified(true);
                }
            };
            return owner;
        }
    }
    return owner;
}

bool ChooseUnusedHotKey(int32_t& code, bool withChords) {
    THotKeyManager* keys = GetHotKeyManager();
    // Without a key manager there is nothing to choose from: false, and `code` stays as it was.
    return keys && ChooseUnusedHotKey(*keys, code, withChords);
}

// `code` is written only on OK, and 0 then means that the key was cleared, which callers must tell
// apart from the false of a cancelled dialog.
bool EditHotKey(int32_t& code, const std::string& itemCaption, bool allowChords) {
    THotKeyForm form(code, itemCaption, allowChords);
    if (form.ShowModal() != mrOK) return false;
    code = form.HotKey->HotKey;
    return true;
}

} // namespace vel
