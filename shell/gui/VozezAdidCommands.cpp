/*
 * Runs the two Vozez Adid commands on the learned-word list of one language's spelling checker.
 * Both take the language from the selection or the typing position, fetch its checker and bring
 * the list up to date before they touch it. Editing works on a copy of the list in a string list
 * dialog, and the copy and the completion options are stored only after OK. The dialog's callbacks
 * share the file-level controls, checker and spelling flag, so the checker must be set before the
 * dialog starts.
 */
#include "shell/gui/VozezAdidCommands.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/VozezAdidListDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/SpellingLookup.h"
#include "engine/ops/EditorHost.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"
#include "ui/gui/StrLstEdit.h"

#include <QPointer>

#include <algorithm>

namespace vel {

namespace {

constexpr uint32_t kVozezAdidAutoDisabled = 0x2000;
constexpr uint16_t kSpellAsYouTypeBit = 0x80;
constexpr uint8_t kNeedsSpellAsYouTypeMessage = 39;
constexpr int32_t kVozezAdidHelpTopic = 20010;
constexpr int32_t kNoProofingLanguage = 1024;

// The editor's controls and the checker whose list it edits, while the editor is open.
QPointer<TVozezAdidOptionsControls> vaControls;
TSpellchecker* vaChecker = nullptr;
// The user agreed to check spelling as you type, which completion needs.
bool vaSwitchOnSpelling = false;

// Replaces each "%s" with the same value. The search resumes behind the inserted value, so a value
// that itself contains "%s" is not expanded again and the loop ends.
std::string VozezAdidReplace(std::string text, const std::string& value) {
    for (size_t at = 0; (at = text.find("%s", at)) != std::string::npos; at += value.size())
        text.replace(at, 2, value);
    return text;
}

// A language without a known name is shown by its number, so a message or caption never has a gap.
std::string VozezAdidLanguageName(int32_t language) {
    const std::string name = GetLocaleLangName(static_cast<uint32_t>(language));
    return name.empty() ? std::to_string(language) : name;
}

// The language of the selection's first character, or of the typing position.
int32_t VozezAdidLanguage(const TDoc& doc) {
    if (doc.HasSelection() && doc.Selection && doc.Selection->GetCount() > 0) {
        // Only the first range counts. Its ends may be stored in reverse, so the earlier of the
        // two gives the first character.
        const TDocRange& range = doc.Selection->GetItem(0);
        const TDocPosition first = Before(range.End, range.Start) ? range.End : range.Start;
        return doc.GetLanguageAt(first.Par, first.Offset);
    }
    return doc.GetTypingLanguage();
}

// The checker of the language, or nullptr after telling the user there is none.
TSpellchecker* VozezAdidCheckerFor(int32_t language) {
    // Text marked as having no proofing language never reaches the manager; it gets a message of
    // its own below.
    TSpellchecker* checker = language == kNoProofingLanguage
                                 ? nullptr
                                 : GetSpellcheckManager().GetSpellchecker(language, true);
    if (checker) return checker;
    if (language == kNoProofingLanguage) {
        ShowInfoMessage("Vozez Adid is not available for text fragments marked with the \"<none>\" "
                        "language.");
    } else {
        ShowInfoMessage(VozezAdidReplace(
            "Vozez Adid is not available for the \"%s\" language because you do not have a "
            "spellchecker for this language. Please install a spellchecker for \"%s\" first.",
            VozezAdidLanguageName(language)));
    }
    return nullptr;
}

// The checker's lists must be whole before anyone edits them, with what was queued in them.
void VozezAdidListReady(TSpellchecker& checker) {
    checker.WaitForWordCache();
    GetSpellcheckManager().VozezAdidCounts.Flush();
}

bool IsVozezAdidCapital(char c) {
    // The cast matters where char is signed: a byte such as 0xC9 would be negative there and fail
    // both range tests. In Latin-1, 0xD7 is the multiplication sign, not a letter.
    const auto b = static_cast<uint8_t>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

std::string VozezAdidLower(std::string text) {
    // Lower case lies 32 above the capital in both ranges: 0x41 becomes 0x61 and 0xDE becomes
    // 0xFE, so the sum stays within a byte.
    for (char& c : text)
        if (IsVozezAdidCapital(c)) c = static_cast<char>(static_cast<uint8_t>(c) + 32);
    return text;
}

// The form in which an added text goes into the list.
std::string VozezAdidAddedForm(TSpellchecker& checker, const std::string& text) {
    // A text already listed, or one without capitals, stays as typed. Otherwise the checker
    // decides: if it accepts neither the lower-case form nor the text itself, the capitals are
    // dropped. If it accepts one, its own case form is used, provided that this differs from the
    // text only in case and is itself correct; failing that, the text stays as typed.
    if (checker.LearnedWords().IndexOf(text) >= 0) return text;
    if (std::none_of(text.begin(), text.end(), IsVozezAdidCapital)) return text;
    const std::string lower = VozezAdidLower(text);
    const bool known = checker.CheckWord(lower, true, nullptr) == srCorrect ||
                       checker.CheckWord(text, true, nullptr) == srCorrect;
    if (!known) return lower;
    const std::string form = checker.GetWordCaseForm(lower);
    if (VozezAdidLower(form) == lower && checker.CheckWord(form, true, nullptr) == srCorrect)
        return form;
    return text;
}

} // namespace

TVozezAdidOptionsControls* AddVozezAdidOptions(TStrLstEditForm& form) {
    const TEditOptions& edit = Options().Edit;
    TVozezAdidOptionValues values;
    values.Enabled = (edit.EditFlags & EDIT_VOZEZADID) != 0;
    values.ExcludeEncrypted = (edit.EditFlags & EDIT_VOZEZADID_EXCLUDE_ENCRYPTED) != 0;
    // With no checker being edited, the box starts ticked.
    values.CollectWords = vaChecker ? vaChecker->CollectsWords() : true;
    values.AddedLength = std::clamp(edit.VozezAdid_SuggAddedLength, 1, 20);
    auto* controls = new TVozezAdidOptionsControls(form, values);
    // Tells the controls whether completion may be enabled. The question is skipped if spelling is
    // already checked as you type, or if the user has agreed since this editor was opened.
    controls->OnEnable = [] {
        if ((Options().SpellcheckFlags2 & kSpellAsYouTypeBit) || vaSwitchOnSpelling) return true;
        if (ShowOptionalMessage(OptionalMessages[kNeedsSpellAsYouTypeMessage].Text,
                                mtConfirmation, kNeedsSpellAsYouTypeMessage) != mrYes)
            return false;
        // Switched on with the other options, on OK.
        vaSwitchOnSpelling = true;
        return true;
    };
    // A QPointer turns null when the controls are destroyed, so the functions below can tell
    // whether an editor is open.
    vaControls = controls;
    return controls;
}

TVozezAdidOptionsControls* OpenVozezAdidOptions() {
    return vaControls;
}

bool ValidateVozezAdidOptions() {
    return !vaControls || vaControls->Validate();
}

void EditVozezAdidList() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    const int32_t language = VozezAdidLanguage(*doc);
    TSpellchecker* checker = VozezAdidCheckerFor(language);
    if (!checker) return;
    VozezAdidListReady(*checker);
    // This copy must be taken after the queued counts are flushed, because on OK it replaces the
    // checker's list and would drop entries it had not seen.
    std::vector<std::string> items = checker->LearnedWords().Items;
    TStringListEditor editor;
    editor.Caption = "Vozez Adid - " + VozezAdidLanguageName(language);
    editor.LabelCaption = "Typed &words and phrases:";
    editor.HelpTopic = kVozezAdidHelpTopic;
    editor.Language = static_cast<uint32_t>(language);
    editor.Init = [](TStrLstEditForm& form) { AddVozezAdidOptions(form); };
    editor.ItemCheck = [](const std::string& item) {
        return !item.empty() && item.size() <= static_cast<size_t>(VozezAdidWordLength);
    };
    // Both are set before the editor opens: its set-up reads the checker's collecting state, and
    // an agreement given in an earlier, cancelled editor must not count here.
    vaChecker = checker;
    vaSwitchOnSpelling = false;
    // Declared outside the block because the OK check fills it through a reference and the code
    // after the dialog reads it.
    TVozezAdidOptionValues values;
    bool ok = false;
    {
        // The destructor clears the checker pointer however the block is left, by an exception
        // too.
        struct TEditorScope {
            ~TEditorScope() { vaChecker = nullptr; }
        } scope;
        // The options are read before the controls go with the editor.
        editor.OkCheck = [&values] {
            if (!ValidateVozezAdidOptions()) return false;
            if (vaControls) values = vaControls->Values();
            return true;
        };
        ok = EditStringList(items, editor);
    }
    if (!ok) return; // Cancel: every option stays as it was
    uint32_t& flags = Options().Edit.EditFlags;
    flags = values.Enabled ? flags | EDIT_VOZEZADID : flags & ~EDIT_VOZEZADID;
    flags = values.ExcludeEncrypted ? flags | EDIT_VOZEZADID_EXCLUDE_ENCRYPTED
                                    : flags & ~EDIT_VOZEZADID_EXCLUDE_ENCRYPTED;
    // OK clears this bit whether completion was switched on or off.
    flags &= ~kVozezAdidAutoDisabled;
    Options().Edit.VozezAdid_SuggAddedLength = std::clamp(values.AddedLength, 1, 20);
    checker->SetCollectsWords(values.CollectWords);
    checker->ReplaceLearnedWords(items);
    // The agreement takes effect only if completion is still enabled at OK; the user may have
    // agreed and then unticked the box.
    if (vaSwitchOnSpelling && values.Enabled) {
        Options().SpellcheckFlags2 |= kSpellAsYouTypeBit;
        // Spelling results are dropped before the layout is redone, so that the documents do not
        // go on using the old ones.
        if (TSpellingLookup* lookup = SpellingLookup()) lookup->InvalidateResults();
        EditorHost().RelayoutAllDocuments();
    }
    EditorHost().RequestUIUpdate();
}

void AddToVozezAdid() {
    TDoc* doc = GetCommandDocument();
    if (!doc || !doc->Selection) return;
    const int32_t language = VozezAdidLanguage(*doc);
    TSpellchecker* checker = VozezAdidCheckerFor(language);
    if (!checker) return;
    VozezAdidListReady(*checker);
    for (int32_t i = doc->Selection->GetCount(); i-- > 0;) {
        TDocRange range = doc->Selection->GetItem(i);
        // The steps below need Start before End, which a stored range does not promise.
        if (Before(range.End, range.Start)) std::swap(range.Start, range.End);
        const TPar* par = doc->GetParagraph(range.Start.Par);
        if (!par) continue;
        // The first paragraph of the range only.
        const int32_t end = range.End.Par == range.Start.Par ? range.End.Offset : par->CharCount();
        const int32_t start = std::clamp(range.Start.Offset, 0, par->CharCount());
        // Skips empty ranges. In a paragraph of 10 characters, a range from offset 4 into the next
        // paragraph gives start 4 and end 10, so 6 characters are read.
        if (end <= start) continue;
        std::string text = checker->WideToLanguageText(
            doc->GetSpanTextW({{range.Start.Par, start, 0, 0}, end - start}, 0));
        // Strips leading spaces only. For a text of nothing but spaces the search returns npos,
        // the minimum becomes the whole size, and the emptied text is skipped below.
        text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
        // The limit applies to the converted and stripped text. An overlong one ends the command,
        // while texts already added from ranges further back in the selection stay in the list.
        if (text.size() > static_cast<size_t>(VozezAdidWordLength)) {
            ShowInfoMessage(
                "The string that you want to add to Vozez Adid is overlong. The maximum "
                "allowed is " +
                std::to_string(VozezAdidWordLength) + " characters.");
            return;
        }
        if (text.empty()) continue;
        checker->AddLearnedWord(VozezAdidAddedForm(*checker, text));
    }
}

void RegisterVozezAdidCommands(TCommandManager& manager) {
    manager.RegisterHandler({EditVozezAdidListCommand,
                             EditVozezAdidListCommand,
                             [](int32_t) { EditVozezAdidList(); },
                             {}});
    manager.RegisterHandler(
        {AddToVozezAdidCommand, AddToVozezAdidCommand, [](int32_t) { AddToVozezAdid(); }, {}});
}

} // namespace vel
