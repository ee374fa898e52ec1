/*
 * Runs the modal dialog that inserts a hyperlink field, edits an existing one or deactivates
 * links. ShowHyperlinkDialog builds the form, whose constructor calls Prepare to find the link or
 * text concerned, select it and fill the boxes. OK leads to CheckTarget, which splits the typed
 * target into address_ and location_ and can keep the dialog open. Finish runs after the dialog
 * has closed and relies on those values: it changes the document on OK, or drops a selection the
 * dialog made on Cancel. Deactivate is the exception, changing the document at once and leaving
 * Finish nothing to do.
 */
#include "dialogs/gui/HyperlinkDlg.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vel {

// Stands in the text box while locked_ is set. It is never taken as display text, because the code
// that reads the box tests locked_ first.
const char* const LockedDisplayText = "<<< Current document selection >>>";
const char* const HyperlinkTargetMissingMessage =
    "Please specify the file or Web page name you want to associate your hyperlink with.";
const char* const HyperlinkBookmarkMissingQuestion =
    "The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still "
    "want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a "
    "target from the existing bookmarks.";
// The first "%s" takes the bookmark and the second the document, so the values must be passed to
// Format in that order.
const char* const HyperlinkFileNameQuestion =
    "This hyperlink targets what looks like a filename. The target name contains the "
    "character \"#\" which is reserved by hyperlinks to flag bookmarks. Accordingly, any string "
    "of text following this \"#\" will be treated by Velmoran as a bookmark within a "
    "document.\r\rIs it your intention to create a hyperlink to a bookmark named \"%s\" within "
    "a document called \"%s\"?";
const char* const HyperlinkHexQuestion =
    "This hyperlink targets what looks like a filename containing characters encoded in a "
    "hexadecimal format (\"%s\"). Hyperlinks to such files might not work correctly.\r\rAre you "
    "sure that you want to create this hyperlink?";
const char* const NoBookmarksInDocumentMessage = "Sorry but this document contains no bookmarks.";

namespace {

// This command edits the first hyperlink in the selection; any other command value looks for a
// link at the caret.
constexpr int32_t kEditHyperlink = 4541;
constexpr uint32_t kRelativePaths = 0x80; // internal option flag "InsHLink_RelPaths"
constexpr uint8_t kBookmarkMissingMessage = 32;
// These two go into UndoNameOverride, which is set right before the Perform call it is meant for.
constexpr uint8_t kFormatHyperlinks = 44;
constexpr uint8_t kDeactivateHyperlinks = 45;
constexpr int32_t kWideText = 0x0800;

// The domain endings that make a "#" target an address rather than a file name.
constexpr std::u16string_view kTopLevelDomains[] = {u"au",  u"com", u"de",  u"edu", u"fr", u"gov",
                                                    u"net", u"nz",  u"org", u"tv",  u"uk"};

// Fills the "%s" marks from left to right. The search resumes after the inserted value, so a
// bookmark that is itself named "%s" is not replaced by the next value. Values beyond the last
// mark are dropped.
std::string Format(std::string pattern, std::initializer_list<std::string> values) {
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        pattern.replace(at, 2, value);
        from = at + value.size();
    }
    return pattern;
}

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool LooksLikeAddress(std::u16string_view text) {
    return LooksLikeUrl(WideToUtf8(text));
}

// A range holds a character below 32 (a break, a tab, a field or object mark, a paragraph
// end) or any field other than `except`.
bool HoldsSpecialCharacters(TDoc& doc, const TDocRange& range, const TField* except) {
    // A range across paragraphs contains at least one paragraph end, so no text needs to be looked
    // at.
    if (range.Start.Par != range.End.Par) return true;
    const TPar* p = doc.GetParagraph(range.Start.Par);
    if (!p) return false;
    const std::string_view text = p->Companion.View();
    const int32_t end = std::min<int32_t>(range.End.Offset, static_cast<int32_t>(text.size()));
    for (int32_t i = range.Start.Offset; i < end; ++i)
        if (static_cast<uint8_t>(text[static_cast<size_t>(i)]) < 32) return true;
    std::vector<TField*> fields;
    // The fields come from the document's selection, not from `range`, so the caller must pass a
    // range that is currently selected.
    doc.CollectFieldsInFragments(*doc.Selection, 255, fields, 255);
    return std::any_of(fields.begin(), fields.end(), [&](TField* f) {
        if (f == except) return false;
        TDocRange r;
        // a field that only encloses the range is not inside it
        return doc.GetFieldRange(f, r) && ComparePositions(r.Start, range.Start) >= 0 &&
               ComparePositions(r.End, range.End) <= 0;
    });
}

} // namespace

// The document last used for "Bookmark from another document", offered as the starting path next
// time. It is kept for the run of the program.
std::string& LastBookmarkDocument() {
    static std::string path;
    return path;
}

// The form keeps a reference to the document, which must outlive it. Building it already acts on
// the document, since Prepare may change the selection; Finish must therefore be called after the
// dialog, on Cancel too.
THyperlinkForm::THyperlinkForm(TDoc& doc, int32_t command, THyperlinkEnvironment environment)
    : TStdDlgForm(426, 232), doc_(doc), env_(std::move(environment)) {
    SetHelpTopic(8150);
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    TextEdt = new QLineEdit(body);
    TipEdt = new QLineEdit(body);
    URLEdt = new QLineEdit(body);
    grid->addWidget(BuddyLabel("&Text to display:", TextEdt, body), 0, 0);
    grid->addWidget(TextEdt, 0, 1);
    grid->addWidget(BuddyLabel("&ScreenTip:", TipEdt, body), 1, 0);
    grid->addWidget(TipEdt, 1, 1);
    auto* urlLabel = BuddyLabel(
        "Enter the name of the &file, bookmark, or Internet address to create a hyperlink to:",
        URLEdt, body);
    urlLabel->setWordWrap(true);
    grid->addWidget(urlLabel, 2, 0, 1, 2);
    grid->addWidget(URLEdt, 3, 0, 1, 2);
    auto* orLabel = new QLabel("Or use the right-hand buttons to choose a file or document "
                               "bookmark to create a hyperlink to.",
                               body);
    orLabel->setWordWrap(true);
    grid->addWidget(orLabel, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    FileBtn = new QPushButton("&File...", body);
    BookmarkBtn = new QPushButton("&Bookmark from the active document...", body);
    OtherBookmarkBtn = new QPushButton("Book&mark from another document...", body);
    RelPathChkBx = new QCheckBox("S&uggest relative file paths", body);
    RmvBtn = new QPushButton("&Deactivate", body);
    for (QWidget* w : std::initializer_list<QWidget*>{FileBtn, BookmarkBtn, OtherBookmarkBtn,
                                                      RelPathChkBx, RmvBtn})
        buttons->addWidget(w);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 6, 1);

    connect(FileBtn, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(BookmarkBtn, &QPushButton::clicked, this, [this] { ChooseActiveBookmark(); });
    connect(OtherBookmarkBtn, &QPushButton::clicked, this, [this] { ChooseOtherBookmark(); });
    connect(RmvBtn, &QPushButton::clicked, this, [this] { Deactivate(); });
    // The option is stored as soon as the box is clicked, so it holds even if the dialog is then
    // cancelled. When Prepare sets the box from the option, this writes the same value back.
    connect(RelPathChkBx, &QCheckBox::toggled, this, [](bool on) {
        int32_t& flags = Options().Internal.InternalFlags;
        flags = on ? flags | static_cast<int32_t>(kRelativePaths)
                   : flags & ~static_cast<int32_t>(kRelativePaths);
    });
    // Comes last because it fills and disables the widgets made above.
    Prepare(command);
    URLEdt->setFocus();
}

// Decides between editing and inserting. A link that is found is selected whole and its parts are
// shown; otherwise the selection, or an address or path at the caret, supplies the starting
// values.
void THyperlinkForm::Prepare(int32_t command) {
    RelPathChkBx->setChecked(
        (static_cast<uint32_t>(Options().Internal.InternalFlags) & kRelativePaths) != 0);
    // Remembered before anything below changes the selection.
    hadSelection_ = doc_.HasSelection();
    const bool single = doc_.Selection->GetCount() <= 1;
    // Forces a rebuild: the link search and the bookmark names used further down both read this
    // index.
    doc_.FieldIndex.Dirty = true;
    doc_.RebuildFieldIndex();
    if (command == kEditHyperlink) {
        // Discards the earlier collection, so that the hyperlinks are gathered for the present
        // selection.
        doc_.FieldIndex.Selected.Valid = false;
        doc_.CollectSelectedFields(255);
        if (!doc_.FieldIndex.Selected.Hyperlinks.empty())
            field_ = doc_.FieldIndex.Selected.Hyperlinks.front();
    } else if (single) {
        field_ = FindFieldAtCaret(doc_, ftHyperlink);
    }

    TDocRange range;
    if (field_ && doc_.GetFieldRange(field_, range)) {
        // Selects the whole link, so that the text box below shows its full text.
        doc_.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
        // A selection the user had made is not counted as the dialog's own, so Cancel does not
        // clear it.
        selectedHere_ = !hadSelection_;
        setWindowTitle("Edit Hyperlink");
        THyperlinkInfo info;
        ParseHyperlinkField(field_->Instruction, info);
        TipEdt->setText(W(info.Tooltip));
        std::u16string target = info.Address;
        // Joins the two parts as the user would type them: address "a.htm" and location "top" show
        // as "a.htm#top". CheckTarget takes them apart again.
        if (!info.Location.empty()) target += u"#" + info.Location;
        URLEdt->setText(W(target));
    } else {
        // Also reached when a field was found but has no range; clearing it makes Finish insert a
        // new link.
        field_ = nullptr;
        setWindowTitle("Insert Hyperlink");
        RmvBtn->hide();
        if (single && doc_.HasSelection()) {
            TDocRange r = doc_.Selection->GetItem(0);
            const TPar* last = doc_.GetParagraph(r.End.Par);
            // In a paragraph whose CharCount() is 6, a selection from 0 to 6 shrinks to 0 to 5.
            // One from 5 to 6 held nothing but the mark, so it becomes a caret at 5.
            if (last && r.End.Offset >= last->CharCount() && r.End.Offset > 0) {
                // the paragraph mark stays out of the link
                --r.End.Offset;
                if (ComparePositions(r.Start, r.End) >= 0) {
                    doc_.ClearSelection(0);
                    doc_.SetCaret(r.End.Par, r.End.Offset);
                } else {
                    doc_.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, 0);
                }
            }
        }
        if (single) {
            const bool selected = doc_.HasSelection();
            const TDocPosition at = selected ? doc_.Selection->GetItem(0).Start : doc_.Caret;
            // An Internet address is looked for first and a file path only if there is none.
            // Length 0 or less means nothing was found.
            TSpan span = doc_.GetUrlAt(at);
            if (span.Length <= 0) span = doc_.GetFilePathAt(at);
            if (span.Length > 0) {
                TDocRange found{span.Position, span.Position};
                found.End.Offset += span.Length;
                const std::u16string text = doc_.GetRangeTextW(found, 0);
                // With no selection, the address found is selected and offered as the target, so
                // the link will replace or wrap exactly that text.
                if (!selected) {
                    doc_.SetSelection(found.Start.Par, found.Start.Offset, found.End.Par,
                                      found.End.Offset, 0);
                    selectedHere_ = true;
                    URLEdt->setText(W(text));
                } else {
                    const TDocRange s = doc_.Selection->GetItem(0);
                    // A selection counts as the target only when it covers the address exactly.
                    // Part of an address, or more than it, is treated as plain display text.
                    if (ComparePositions(s.Start, found.Start) == 0 &&
                        ComparePositions(s.End, found.End) == 0)
                        URLEdt->setText(W(text));
                }
            }
        }
    }

    if (single && doc_.HasSelection()) {
        // Must come before the test of SelectionCharFormat, which would otherwise describe an
        // earlier selection.
        doc_.UpdateSelectionFormat();
        const TDocRange s = doc_.Selection->GetItem(0);
        // A one-line edit box cannot carry breaks, objects, inner fields or mixed formatting. Such
        // text is locked, and Finish then leaves it as it stands.
        if (HoldsSpecialCharacters(doc_, s, field_) ||
            HasUndefinedCharField(doc_.SelectionCharFormat)) {
            locked_ = true;
            TextEdt->setEnabled(false);
            TextEdt->setText(LockedDisplayText);
            QPalette palette = TextEdt->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            TextEdt->setPalette(palette);
        } else {
            const std::u16string text = doc_.GetRangeTextW(s, 0);
            // A link whose text equals its target leaves the text box empty, and CheckTarget fills
            // an empty box from the target. So changing "a.com" to "b.com" in the target box
            // changes the visible text as well.
            if (!(field_ && W(text) == URLEdt->text())) TextEdt->setText(W(text));
        }
    } else if (doc_.HasSelection()) {
        // With several ranges the first one's text is shown, but Finish does not use the box in
        // that case when inserting.
        const std::u16string text = doc_.GetRangeTextW(doc_.Selection->GetItem(0), 0);
        TextEdt->setText(W(text));
    }
    BookmarkBtn->setEnabled(!doc_.FieldIndex.BookmarkNames.empty());
}

// With the document at "/docs/a.doc", the path "/docs/img/b.png" becomes "img/b.png". A document
// without a file name has no folder to start from, and paths with no relative form, such as those
// on different drives, give an empty result; both keep the full path.
std::string THyperlinkForm::Relative(const std::string& path) const {
    if (!RelPathChkBx->isChecked() || doc_.FileName.empty()) return path;
    namespace fs = std::filesystem;
    const fs::path relative =
        fs::path(path).lexically_relative(fs::path(doc_.FileName).parent_path());
    return relative.empty() ? path : relative.string();
}

void THyperlinkForm::ChooseFile() {
    std::string path;
    bool chosen = false;
    // A chooser supplied by the environment takes the place of the standard file dialog.
    if (env_.ChooseLinkFile) {
        chosen = env_.ChooseLinkFile(path);
    } else {
        const QString file =
            QFileDialog::getOpenFileName(this, "Link to File", QString(), "All Files (*.*)");
        path = S(file);
        chosen = !file.isEmpty();
    }
    if (chosen && !path.empty()) URLEdt->setText(Q(Relative(path)));
}

void THyperlinkForm::ChooseActiveBookmark() {
    std::u16string name;
    const QString target = URLEdt->text();
    // A target that is already a bookmark is handed to the chooser as its starting name; "#intro"
    // passes "intro". Other targets pass an empty name.
    if (target.startsWith('#')) name = target.mid(1).toStdU16String();
    if (ChooseBookmark(doc_, name)) URLEdt->setText("#" + W(name));
}

void THyperlinkForm::ChooseOtherBookmark() {
    std::string path = LastBookmarkDocument();
    // Without a document chooser in the environment the button does nothing.
    if (!env_.ChooseDocument || !env_.ChooseDocument(path) || path.empty()) return;
    // A document that is already open is used as it is. Otherwise a hidden one is loaded, and this
    // method owns it.
    TDoc* other = env_.FindOpenDocument ? env_.FindOpenDocument(path) : nullptr;
    std::unique_ptr<TDoc> hidden;
    if (!other && env_.LoadHiddenDocument) {
        hidden = env_.LoadHiddenDocument(path);
        other = hidden.get();
    }
    if (other) {
        other->FieldIndex.Dirty = true;
        other->RebuildFieldIndex();
        if (other->FieldIndex.BookmarkNames.empty()) {
            ShowInfoMessage(NoBookmarksInDocumentMessage);
        } else {
            std::u16string name;
            if (ChooseBookmark(*other, name)) {
                URLEdt->setText(Q(Relative(path)) + "#" + W(name));
                // Remembered only once a bookmark has been picked, so a cancelled choice keeps the
                // earlier document.
                LastBookmarkDocument() = path;
            }
        }
    }
    // `other` may point to this document and must not be used from here on. It is released before
    // the captions are refreshed.
    hidden.reset();
    if (env_.RefreshCaptions) env_.RefreshCaptions();
}

// Acts on the document while the dialog is still open. deactivated_ stops Finish from also
// building a link, and the mrOK result makes ShowHyperlinkDialog report a change.
void THyperlinkForm::Deactivate() {
    doc_.UndoNameOverride = kDeactivateHyperlinks;
    doc_.Perform(otDeactivateHyperlinks);
    deactivated_ = true;
    SetModalResult(mrOK);
}

// Returns true when the input is accepted, with address_, location_ and tip_ set for Finish. A
// refusal resets the modal result to 0, which keeps the dialog open, and puts the focus in the
// target box.
bool THyperlinkForm::CheckTarget() {
    std::u16string target = URLEdt->text().toStdU16String();
    const auto refuse = [this] {
        SetModalResult(0);
        URLEdt->setFocus();
        return false;
    };
    if (target.empty()) {
        ShowInfoMessage(HyperlinkTargetMissingMessage);
        return refuse();
    }
    if (target[0] == u'#') {
        const std::u16string name = target.substr(1);
        doc_.FieldIndex.Dirty = true;
        if (!doc_.FindBookmark(name)) {
            const uint16_t answer =
                ShowOptionalMessage(Format(HyperlinkBookmarkMissingQuestion, {WideToUtf8(name)}),
                                    mtConfirmation, kBookmarkMissingMessage);
            if (answer == mrNo) {
                // The result is reset first, so the dialog stays open behind the bookmark chooser.
                // False is returned even if a bookmark is picked, and the user confirms it with OK
                // again.
                refuse();
                ChooseActiveBookmark();
                return false;
            }
            if (answer != mrYes) return refuse();
        }
    }
    // Gives an empty text box the target as its text, without the leading "#" of a bookmark:
    // "#intro" shows as "intro".
    if (!locked_ && TextEdt->text().isEmpty())
        TextEdt->setText(W(target[0] == u'#' ? target.substr(1) : target));

    address_ = target;
    location_.clear();
    // Splits at the first "#": "a.htm#top" gives address "a.htm" and location "top", while "#top"
    // gives an empty address and location "top". Without a "#" the location stays empty.
    const size_t hash = target.find(u'#');
    if (hash != std::u16string::npos) {
        if (hash > 0 && !LooksLikeAddress(target)) {
            // Checks whether the "#" belongs to a file name. In "report#2.doc" the text from the
            // last dot is ".doc", four characters, so the user is asked. In "a.htm#top" it is
            // ".htm#top", which is no such ending, and nothing is asked.
            const size_t dot = target.rfind(u'.');
            std::u16string ending;
            // A dot followed by a backslash or colon belongs to a folder, as in "..\x#y", and
            // gives no ending.
            if (dot != std::u16string::npos &&
                target.find_first_of(u"\\:", dot) == std::u16string::npos)
                ending = target.substr(dot);
            bool fileName = ending.size() >= 2 && ending.size() <= 4;
            if (ending.size() > 4) {
                std::u16string bare =
                    QString::fromStdU16String(ending.substr(1)).toLower().toStdU16String();
                fileName = std::find(std::begin(kTopLevelDomains), std::end(kTopLevelDomains),
                                     bare) != std::end(kTopLevelDomains);
            }
            if (fileName &&
                ShowMessageBox(
                    Format(HyperlinkFileNameQuestion, {WideToUtf8(target.substr(hash + 1)),
                                                       WideToUtf8(target.substr(0, hash))}),
                    mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
                return refuse();
        }
        location_ = target.substr(hash + 1);
        address_ = target.substr(0, hash);
    }
    // The length test also protects the unsigned subtraction in the loop start. Addresses that
    // look like Internet ones are left out, as percent codes are normal there.
    if (!LooksLikeAddress(address_) && address_.size() >= 3) {
        // Runs backwards from the last place where three characters fit. For the eight characters
        // of "a%20.txt" that is index 5, and the match is found at index 1. The user is asked
        // once, about the last such code, and Yes ends the search.
        for (size_t i = address_.size() - 3 + 1; i-- > 0;) {
            if (address_[i] != u'%' || !IsHex(address_[i + 1]) || !IsHex(address_[i + 2])) continue;
            if (ShowMessageBox(Format(HyperlinkHexQuestion, {WideToUtf8(address_.substr(i, 3))}),
                               mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
                return refuse();
            break;
        }
    }
    tip_ = TipEdt->text().toStdU16String();
    return true;
}

void THyperlinkForm::DlgButtonClick(QObject* sender) {
    // Cancel skips the checks, so an empty or refused target cannot hold the user in the dialog.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // The base class goes first, because CheckTarget must be able to overwrite the modal result
    // with 0. Its return value is not needed here.
    TStdDlgForm::DlgButtonClick(sender);
    CheckTarget();
}

// Must run after the dialog has closed and while the form still exists. On OK it relies on the
// values left by the last successful CheckTarget.
void THyperlinkForm::Finish(int32_t result) {
    if (deactivated_) return;
    if (result != mrOK) {
        // Restores a caret in place of the selection the dialog made, at the end of that text.
        if (selectedHere_ && doc_.HasSelection()) {
            const TDocPosition end = doc_.Selection->GetItem(doc_.Selection->GetCount() - 1).End;
            doc_.ClearSelection(0);
            doc_.SetCaret(end.Par, end.Offset);
        }
        return;
    }
    std::u16string instruction = BuildHyperlinkField(address_, location_, tip_);
    // Taken before the first operation, so that JoinOperationsSince covers everything performed
    // below.
    const uint32_t serial = doc_.GetLastOperationSerial();
    if (field_) {
        doc_.UndoNameOverride = kFormatHyperlinks;
        doc_.Perform(otEditFieldCode, {field_, &instruction});
        TDocRange range;
        // The range is asked for again because changing the field's instruction may have moved its
        // text.
        if (!locked_ && doc_.GetFieldRange(field_, range)) {
            const std::u16string text = TextEdt->text().toStdU16String();
            // Text that has not changed is not typed again, so a new target or tip leaves it
            // untouched.
            if (text != doc_.GetRangeTextW(range, 0)) {
                doc_.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par,
                                  range.End.Offset, 0);
                TMemory memory;
                memory.AppendWideString(text);
                int32_t flags = kWideText;
                doc_.UndoNameOverride = kFormatHyperlinks;
                // the link's whole text is typed over: the link stays, its marks around the
                // new text
                doc_.PushFlagOn(flKeepSpanningField);
                doc_.PushFlagOn(flKeepReplacedHyperlink);
                doc_.Perform(otTypeText, {&memory, &flags});
                // The count must match the two flags pushed above, or they would stay on for later
                // operations.
                doc_.PopFlags(2);
            }
        }
    } else {
        std::u16string display;
        // The display text stays empty for locked text and for several ranges, so the placeholder
        // never gets into the document.
        if (!locked_ && doc_.Selection->GetCount() <= 1) display = TextEdt->text().toStdU16String();
        // the text already selected stays as it is and becomes the link's text
        if (doc_.HasSelection() && !locked_ &&
            display == doc_.GetRangeTextW(doc_.Selection->GetItem(0), 0))
            display.clear();
        doc_.Perform(otInsertHyperlink, {&instruction, &display});
    }
    // Makes the instruction change and the retyped text one undo step, under the name of the
    // first.
    JoinOperationsSince(doc_, serial, TJoinedName::First);
}

// Returns true for OK and also after Deactivate. The form lives until the end of this function, so
// Finish can still read its boxes after the dialog has closed.
bool ShowHyperlinkDialog(TDoc& doc, int32_t command, THyperlinkEnvironment environment) {
    THyperlinkForm form(doc, command, std::move(environment));
    const int32_t result = form.ShowModal();
    form.Finish(result);
    return result == mrOK;
}

} // namespace vel
