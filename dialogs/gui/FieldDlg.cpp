/*
 * Lets the user pick a field and its options, and turns the choice into instruction text for one
 * or several fields at once. The constructor fills the lists, LoadInstructions sets them from the
 * existing instructions, and UpdateControls shows what the chosen row needs and decides whether OK
 * is enabled. After OK, ShowFieldDialog takes the texts from SwitchTexts, which may insert a
 * bookmark into the document. The current row of the field list drives nearly every method. Where
 * several instructions differ, nothing is selected in the list concerned, and each instruction
 * then keeps its own value.
 */
#include "dialogs/gui/FieldDlg.h"

#include "core/DateFormats.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// Indexed by the row of CaseLstBx, so both must keep the same order. Row 0 keeps the original case
// and has no switch.
constexpr const char* kCaseSwitches[] = {"", "Upper", "Lower", "FirstCap", "Caps"};
// Indexed by the row of NumFmtLstBx. Some entries differ only in letter case, so a search for them
// must respect case.
constexpr const char* kNumberSwitches[] = {"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};
// The row after the five number formats, present only for page fields. It is also the row count of
// the list without that row, which UpdateControls uses to tell whether the row is there.
constexpr int32_t kDefaultNumberingRow = 5;
constexpr int32_t kLabelLength = 24;

// The row lives as long as the program runs, so a new dialog opens on the field last accepted. It
// is returned by reference because SwitchTexts writes it.
int32_t& RememberedRow() {
    static int32_t row = 0;
    return row;
}

bool IsPageType(int32_t type) {
    return type == ftPage || type == ftPageRef;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

QListWidget* List(QWidget* parent, std::initializer_list<const char*> rows = {}) {
    auto* list = new QListWidget(parent);
    for (const char* row : rows)
        list->addItem(row);
    return list;
}

// The rows show whole, whatever the lists beside them hold: the dialog grows to fit them.
void FitListWidth(QListWidget* list) {
    // Room for the widest row, the frame on both sides, a vertical scroll bar and 4 spare pixels.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
}

// Returns -1 when no row holds the value. Callers must handle that before they use it as a row.
int32_t RowWithData(QListWidget* list, int32_t value) {
    for (int32_t i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == value) return i;
    return -1;
}

// The style a STYLEREF instruction names as written: its first argument that is no switch
// (nor a switch's value).
std::string StyleRefName(std::u16string_view instruction) {
    const std::vector<std::u16string> args = SplitFieldCode(instruction);
    // For the arguments \l \* Upper Title, \l is skipped alone, \* is skipped together with Upper,
    // and Title is returned.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (!a.empty() && a[0] == u'\\') {
            if (a == u"\\*" || a == u"\\@" || a == u"\\#") ++i;
            continue;
        }
        return WideToUtf8(a);
    }
    return {};
}

// The quotes keep a name with spaces together as one argument.
std::u16string Quoted(std::u16string_view name) {
    return u"\"" + EscapeFieldText(name) + u"\"";
}

} // namespace

// Makes the one-line label of a note for the lists: the text of its first paragraph without the
// mark, trimmed and shortened. The result is empty when the reference has no note or the note has
// no range in the document.
std::u16string NoteLabel(TDoc& doc, TField* reference) {
    TField* note = reference ? reference->Note : nullptr;
    TDocRange range;
    if (!note || !doc.GetFieldRange(note, range)) return {};
    // A note of several paragraphs is cut to its first one. If that paragraph cannot be had, the
    // range shrinks to nothing and the note gives no text.
    if (range.End.Par != range.Start.Par) {
        const TPar* first = doc.GetParagraph(range.Start.Par);
        range.End = {range.Start.Par, first ? first->CharCount() - 1 : range.Start.Offset, 0, 0};
    }
    std::u16string text;
    for (char16_t c : doc.GetRangeTextW(range, 0))
        if (c >= 32) text += c; // the number mark and other specials are no text
    // With a symbol field at the start of the note, the first character is dropped from the text.
    // Otherwise a reference that is not numbered automatically shows its own mark in brackets: the
    // mark * and the text "See above" give "[*] See above".
    if (doc.FindFieldAt(range.Start, nullptr, nullptr, ftSymbol, fkField)) {
        if (!text.empty()) text.erase(0, 1);
    } else if (!reference->IsAutoNumbered() && !reference->ResultText.empty()) {
        text = u"[" + Utf8ToWide(reference->ResultText) + u"] " + text;
    }
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
    // Trimming comes before the cut, so blanks at the ends do not use up the label's length. A
    // text of blanks only becomes empty here, which the search below copes with.
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    text.erase(text.begin(), first);
    // cut by characters: a surrogate pair is one character and is never split
    size_t units = 0;
    int32_t characters = 0;
    while (units < text.size() && characters < kLabelLength) {
        units +=
            (text[units] >= 0xD800 && text[units] <= 0xDBFF && units + 1 < text.size()) ? 2 : 1;
        ++characters;
    }
    // Thirty plain letters become the first 24 and three dots, while exactly 24 letters stay as
    // they are. With a surrogate pair among the first 24 characters, units reaches 25.
    if (units < text.size()) text = text.substr(0, units) + u"...";
    return text;
}

// Returns the name of the bookmark at the start of a note reference and inserts one if there is
// none, so a call may change the document. The result is empty when the reference is null or has
// no range.
std::u16string EnsureNoteBookmark(TDoc& doc, TField* reference) {
    TDocRange range;
    // Needed before the lookup: when several instructions point to the same note, the second call
    // must find the bookmark that the first one inserted, or the note would get another.
    doc.RebuildFieldIndex();
    if (!reference || !doc.GetFieldRange(reference, range)) return {};
    if (TField* bookmark = doc.FindFieldAt(range.Start, nullptr, nullptr, 255, fkBookmark))
        return bookmark->Instruction;
    std::u16string name;
    // Takes the first free number: with _Ref1 and _Ref2 in use, the new name is _Ref3.
    for (int32_t n = 1;; ++n) {
        name = u"_Ref" + Utf8ToWide(std::to_string(n));
        if (!doc.BookmarkNameExists(name)) break;
    }
    // The bookmark is inserted over the selection, so the reference has to be selected for a
    // moment. The user's caret and a copy of the selection are kept here and put back afterwards.
    const TDocPosition caret = doc.Caret;
    TPooledFragment saved;
    const bool hadSelection = doc.HasSelection();
    if (hadSelection) saved->Assign(*doc.Selection);
    doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
    // The flag must hold only for this operation, so each push needs its pop.
    doc.PushFlagOn(flKeepView);
    doc.Perform(otInsertBookmarks, {&name});
    doc.PopFlag();
    if (hadSelection) {
        doc.Selection->Assign(*saved);
        doc.UpdateSelectionFormat();
    } else {
        doc.ClearSelection(0);
    }
    doc.Caret = caret;
    // The index was built before the bookmark existed. Marking it dirty lets the next rebuild take
    // the new bookmark in.
    doc.FieldIndex.Dirty = true;
    return name;
}

TFieldForm::TFieldForm(TDoc& doc, int32_t fieldType,
                       const std::vector<std::u16string>& instructions)
    : TStdDlgForm(473, 294), doc_(doc), instructions_(instructions) {
    setWindowTitle("Field");
    SetHelpTopic(8050);
    // Keeps instructions_ from ever being empty, which LoadInstructions relies on when it calls
    // front(). A new field is thus treated as one field with an empty instruction.
    if (instructions_.empty()) instructions_.emplace_back();
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    FieldLstBx = List(body);
    // Row i of the list is entry i of InsertableFields. Row() and LoadInstructions depend on this,
    // so the list must not be sorted or filtered. A row without a caption shows the name of its
    // field type.
    for (const TInsertableField& row : InsertableFields)
        FieldLstBx->addItem(row.Caption && *row.Caption ? row.Caption
                                                        : FieldTypeNames[row.FieldType]);
    FitListWidth(FieldLstBx);
    layout->addWidget(FieldLstBx, 1);
    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);
    right->addWidget(new QLabel("Description", body));
    Desc2Lbl = new QLabel(body);
    Desc2Lbl->setWordWrap(true);
    Desc2Lbl->setTextFormat(Qt::PlainText);
    right->addWidget(Desc2Lbl);
    FormattingLbl = new QLabel("Formatting", body);
    right->addWidget(FormattingLbl);
    auto* lists = new QHBoxLayout;
    right->addLayout(lists, 1);
    CaseLstBx =
        List(body, {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"});
    NumFmtLstBx = List(body, {"1, 2, 3, 4, 5, ...", "a, b, c, d, e, ...", "A, B, C, D, E, ...",
                              "i, ii, iii, iv, v, ...", "I, II, III, IV, V, ..."});
    DateFmtLstBx = List(body);
    TimeFmtLstBx = List(body);
    StyleLstBx = List(body);
    BookmarkLstBx = List(body);
    for (QListWidget* list :
         {CaseLstBx, NumFmtLstBx, DateFmtLstBx, TimeFmtLstBx, StyleLstBx, BookmarkLstBx})
        lists->addWidget(list);
    SearchPagePanel = new QWidget(body);
    auto* search = new QHBoxLayout(SearchPagePanel);
    search->addWidget(new QLabel("Search the page from", SearchPagePanel));
    SearchFromTopRadBtn = new QRadioButton("&top", SearchPagePanel);
    SearchFromBottomRadBtn = new QRadioButton("&bottom", SearchPagePanel);
    SearchFromTopRadBtn->setChecked(true);
    search->addWidget(SearchFromTopRadBtn);
    search->addWidget(SearchFromBottomRadBtn);
    right->addWidget(SearchPagePanel);
    HyperlinkChkBx = new QCheckBox("Insert as &hyperlink", body);
    RelPosChkBx = new QCheckBox("Display &relative position", body);
    right->addWidget(HyperlinkChkBx);
    right->addWidget(RelPosChkBx);
    NoteRefPanel = new QWidget(body);
    auto* notes = new QGridLayout(NoteRefPanel);
    NoteRefCmbBx = new QComboBox(NoteRefPanel);
    NoteRefCmbBx->addItems({"footnote", "endnote"});
    NoteRefInsFormattedChkBx = new QCheckBox("Insert for&matted", NoteRefPanel);
    NoteRefInsFormattedChkBx->setChecked(true);
    NoteRefInsHLinkChkBx = new QCheckBox("Insert as &hyperlink", NoteRefPanel);
    WhichNoteLbl = new QLabel(NoteRefPanel);
    FootnoteLstBx = List(NoteRefPanel);
    EndnoteLstBx = List(NoteRefPanel);
    notes->addWidget(NoteRefCmbBx, 0, 0);
    notes->addWidget(NoteRefInsFormattedChkBx, 0, 1);
    notes->addWidget(NoteRefInsHLinkChkBx, 0, 2);
    notes->addWidget(WhichNoteLbl, 1, 0, 1, 3);
    // Both lists share one cell of the grid, since UpdateControls shows just one of them at a
    // time.
    notes->addWidget(FootnoteLstBx, 2, 0, 1, 3);
    notes->addWidget(EndnoteLstBx, 2, 0, 1, 3);
    right->addWidget(NoteRefPanel, 1);

    // 1-3: the typing language's date and time formats
    language_ = static_cast<uint32_t>(doc_.GetTypingLanguage());
    TLangDateTimeFormatInfo& info = Options().DateTime.GetLangInfo(language_);
    const TDateTime now = DocumentTimeNow();
    // The time is captured once, so all samples made here show the same moment.
    const auto formatter = [now](const std::string& picture, uint32_t lang) {
        return FormatDateTimeWithLocale(picture, lang, now);
    };
    for (const TFormatListItem& item : info.GetFormatList(1, formatter)) {
        auto* row = new QListWidgetItem(Q(item.Text), DateFmtLstBx);
        row->setData(Qt::UserRole, item.Index);
        // The format picture is stored beside the text because SetDateSamples overwrites the row's
        // text with a sample, while SwitchText and LoadInstructions need the picture.
        row->setData(Qt::UserRole + 1, Q(item.Text));
    }
    for (const TFormatListItem& item : info.GetFormatList(2, formatter)) {
        // Time rows get their sample once, here. SetDateSamples refreshes only the date rows.
        auto* row = new QListWidgetItem(Q(FormatDateTimeWithLocale(item.Text, language_, now)),
                                        TimeFmtLstBx);
        row->setData(Qt::UserRole, item.Index);
        row->setData(Qt::UserRole + 1, Q(item.Text));
    }
    // The panel is as wide as the widest pair of lists it shows (the case list beside the
    // date or time pictures) and the note row with its two boxes, so that nothing is
    // squeezed or cut when the chosen field changes.
    for (QListWidget* list : {CaseLstBx, DateFmtLstBx, TimeFmtLstBx})
        FitListWidth(list);
    const int32_t listsWidth = CaseLstBx->minimumWidth() + lists->spacing() +
                               std::max(DateFmtLstBx->minimumWidth(), TimeFmtLstBx->minimumWidth());
    right->addItem(new QSpacerItem(std::max({listsWidth, NoteRefPanel->minimumSizeHint().width(),
                                             SearchPagePanel->minimumSizeHint().width()}),
                                   0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // A default format that is not in the list gives -1, which is raised to the first row.
    DateFmtLstBx->setCurrentRow(std::max(0, RowWithData(DateFmtLstBx, info.DefDateFmt)));
    TimeFmtLstBx->setCurrentRow(std::max(0, RowWithData(TimeFmtLstBx, info.DefTimeFmt)));
    CaseLstBx->setCurrentRow(0);
    NumFmtLstBx->setCurrentRow(0);

    // 4: the style sheet, sorted by the names shown
    if (doc_.Styles) {
        // Each name is paired with its index in the style sheet, because sorting breaks the link
        // between row and index. The index is then stored in the row.
        std::vector<std::pair<QString, int32_t>> styles;
        for (int32_t i = 0; i < doc_.Styles->Count(); ++i)
            if (const TStyle* s = doc_.Styles->Get(i))
                styles.emplace_back(Q(s->DisplayName.empty() ? s->Name : s->DisplayName), i);
        std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        // The style with built-in id 1 is preselected if there is one, otherwise the style with
        // index 0. The row just added is the last, hence count() - 1.
        int32_t heading = -1, normal = -1;
        for (const auto& [name, index] : styles) {
            auto* row = new QListWidgetItem(name, StyleLstBx);
            row->setData(Qt::UserRole, index);
            if (doc_.Styles->Get(index)->BuiltInId == 1) heading = StyleLstBx->count() - 1;
            if (index == 0) normal = StyleLstBx->count() - 1;
        }
        StyleLstBx->setCurrentRow(heading >= 0 ? heading : normal);
    }

    // 5: bookmarks
    doc_.FieldIndex.Dirty = true;
    doc_.RebuildFieldIndex();
    for (const TBookmarkName& b : doc_.FieldIndex.BookmarkNames)
        BookmarkLstBx->addItem(W(b.Name));
    if (BookmarkLstBx->count() > 0) BookmarkLstBx->setCurrentRow(0);

    // 6, 7
    RelPosChkBx->setEnabled(doc_.EditedHeaderFooter == nullptr);
    // Has to run before LoadInstructions, which looks for the referenced note in the vectors
    // filled here.
    FillNotes();
    NoteRefCmbBx->setCurrentIndex(0);

    // 8, 9
    FieldLstBx->setCurrentRow(std::clamp(RememberedRow(), 0, INSERTABLE_FIELD_COUNT - 1));
    // Called directly because the signals are not connected yet. They are connected last, so that
    // filling the lists does not run UpdateControls on a half-built form.
    UpdateControls();
    LoadInstructions(fieldType);

    connect(FieldLstBx, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(NoteRefCmbBx, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // OK follows the note's selection: a click on a list that has just taken the focus
    // selects its current row without changing it.
    connect(FootnoteLstBx, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    connect(EndnoteLstBx, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    // A click comes only from the user, unlike a change of the current row, which the code also
    // causes. Once set, the flag stops UpdateControls from preselecting the default numbering.
    connect(NumFmtLstBx, &QListWidget::itemClicked, this, [this] { numberListClicked_ = true; });
    for (QListWidget* list : {FieldLstBx, CaseLstBx, NumFmtLstBx, DateFmtLstBx, TimeFmtLstBx,
                              StyleLstBx, BookmarkLstBx, FootnoteLstBx, EndnoteLstBx})
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] {
            // A double click acts as OK, but must not get past a disabled OK button.
            if (DlgButtons->Buttons[bkOK]->isEnabled()) DlgButtonClick(list);
        });
}

TFieldForm::~TFieldForm() = default;

const TInsertableField& TFieldForm::Row() const {
    // The list gives -1 when no row is current, and the clamp turns that into row 0, so the
    // reference is valid at all times.
    return InsertableFields[std::clamp(FieldLstBx->currentRow(), 0, INSERTABLE_FIELD_COUNT - 1)];
}

uint8_t TFieldForm::ChosenType() const {
    return static_cast<uint8_t>(Row().FieldType);
}

// Adds each note to its list and to the matching vector in one step, so that row r of the list is
// entry r of the vector. SwitchText and LoadInstructions rely on this, so neither may be sorted or
// changed alone.
void TFieldForm::FillNotes() {
    const bool printLayout = doc_.ViewMode == 0;
    // Page numbers are added to the labels only in this view mode, so the work of paginating is
    // spared in the others.
    if (printLayout) doc_.PaginateAll();
    doc_.RebuildFieldIndex();
    // A copy, so that the loop stays valid even if the index is rebuilt while labels and positions
    // are worked out.
    const std::vector<TField*> fields = doc_.FieldIndex.Fields;
    for (TField* f : fields) {
        if (f->Kind != fkNoteReference || !f->Note) continue;
        const bool endnote = f->Note->Endnote != 0;
        QListWidget* list = endnote ? EndnoteLstBx : FootnoteLstBx;
        std::u16string label = NoteLabel(doc_, f);
        TDocRange text;
        if (printLayout && doc_.GetFieldRange(f->Note, text) &&
            doc_.LocatePosition(text.Start, false))
            label += Utf8ToWide(" (page " + std::to_string(text.Start.Page + 1) + ")");
        // note texts come from documents: plain text in the list
        list->addItem(W(label));
        (endnote ? endnotes_ : footnotes_).push_back(f);
    }
}

// Brings every control into line with the current field row and the selected note. It can be
// called repeatedly without harm, and must be called after code changes these while the signals
// are not connected.
void TFieldForm::UpdateControls() {
    const TInsertableField& row = Row();
    Desc2Lbl->setText(QString(row.Description) + ".");
    const int32_t o = row.Options;
    FormattingLbl->setVisible(!(o & ifoNoCase));
    CaseLstBx->setVisible(!(o & ifoNoCase));
    NumFmtLstBx->setVisible(o & ifoNumber);
    DateFmtLstBx->setVisible(o & ifoDate);
    TimeFmtLstBx->setVisible(o & ifoTime);
    StyleLstBx->setVisible(o & ifoStyle);
    SearchPagePanel->setVisible(o & ifoSearchDirection);
    BookmarkLstBx->setVisible(o & ifoBookmark);
    HyperlinkChkBx->setVisible(row.FieldType == ftPageRef);
    RelPosChkBx->setVisible(row.FieldType == ftPageRef);
    NoteRefPanel->setVisible(row.FieldType == ftNoteRef);
    // Page fields get a sixth row, added only while the list has exactly five, so repeated calls
    // do not add it twice. It stays preselected until the user clicks in the list.
    if (IsPageType(row.FieldType)) {
        if (NumFmtLstBx->count() == kDefaultNumberingRow)
            NumFmtLstBx->addItem("Use Default Numbering");
        if (!numberListClicked_) NumFmtLstBx->setCurrentRow(kDefaultNumberingRow);
    } else if (NumFmtLstBx->count() > kDefaultNumberingRow) {
        // takeItem removes the row without destroying it, so it has to be deleted here.
        delete NumFmtLstBx->takeItem(kDefaultNumberingRow);
    }
    if (NumFmtLstBx->currentRow() < 0) NumFmtLstBx->setCurrentRow(0);
    const bool endnotes = NoteRefCmbBx->currentIndex() == 1;
    WhichNoteLbl->setText(endnotes ? "Select end&note:" : "Select foot&note:");
    FootnoteLstBx->setVisible(!endnotes);
    EndnoteLstBx->setVisible(endnotes);
    QListWidget* notes = endnotes ? EndnoteLstBx : FootnoteLstBx;
    // the label's access key leads to the list it names (and is not shown as a "&")
    WhichNoteLbl->setBuddy(notes);
    bool ok = true;
    // OK needs a bookmark to refer to, and for a single note reference a selected note. With
    // several instructions no note need be selected, because SwitchText then keeps the bookmark of
    // each.
    if ((o & ifoBookmark) && BookmarkLstBx->count() == 0) ok = false;
    if (row.FieldType == ftNoteRef && notes->selectedItems().isEmpty() && instructions_.size() == 1)
        ok = false;
    DlgButtons->Buttons[bkOK]->setEnabled(ok);
    SetDateSamples();
}

// Rewrites the date rows with the time the chosen field would show. A stored time of 0 counts as
// not set: if LastPrinted is 0, the samples show the current time.
void TFieldForm::SetDateSamples() {
    TDateTime value = 0;
    switch (Row().FieldType) {
    case 21:
        value = doc_.Props.Created;
        break;
    case 22:
        value = doc_.Props.Modified;
        break;
    case 23:
        value = doc_.Props.LastPrinted;
        break;
    default:
        break;
    }
    if (value == 0) value = DocumentTimeNow();
    for (int32_t i = 0; i < DateFmtLstBx->count(); ++i) {
        QListWidgetItem* item = DateFmtLstBx->item(i);
        item->setText(Q(FormatDateTimeWithLocale(S(item->data(Qt::UserRole + 1).toString()),
                                                 language_, value)));
    }
}

// The first instruction alone decides which field row is chosen and how the check boxes stand. The
// others are compared with it only to see whether they name the same style, bookmark or note.
void TFieldForm::LoadInstructions(int32_t fieldType) {
    const std::u16string& first = instructions_.front();
    int32_t match = -1;
    for (int32_t i = 0; i < INSERTABLE_FIELD_COUNT && match < 0; ++i) {
        const TInsertableField& row = InsertableFields[i];
        if (row.FieldType != fieldType) continue;
        const std::u16string extra = Utf8ToWide(row.Switch);
        // Rows of these types are told apart by their switch, and a row fits when the flag is in
        // both the instruction and the row, or in neither. For type 29 and an instruction with \p,
        // a row without a switch is passed over and the row with \p is taken.
        if (fieldType == 29 || fieldType == 69) {
            const std::u16string flag = fieldType == 29 ? u"\\p" : u"\\k";
            if (Contains(first, flag) != (extra == flag)) continue;
        } else if (fieldType == ftStyleRef) {
            bool number = false;
            int32_t index = -1;
            std::string name;
            ParseStyleRefField(first, doc_.Styles.get(), number, index, name);
            if (number != (extra == u"\\n")) continue;
        }
        match = i;
    }
    // With no fitting row, the remembered row and the default choices stay.
    if (match < 0) return;
    FieldLstBx->setCurrentRow(match);
    // Needed before the rest: it adds the sixth number row for page fields, which is selected
    // further down.
    UpdateControls();
    const TInsertableField& row = InsertableFields[match];
    if (row.FieldType == ftStyleRef) {
        std::string common;
        bool same = true, bottom = false;
        for (size_t n = 0; n < instructions_.size(); ++n) {
            bool number = false;
            int32_t index = -1;
            std::string parsed;
            const bool l =
                ParseStyleRefField(instructions_[n], doc_.Styles.get(), number, index, parsed);
            const std::string name = StyleRefName(instructions_[n]);
            if (n == 0) {
                common = name;
                bottom = l;
            } else if (name != common) {
                same = false;
            }
        }
        // Clears the preselected style. If the instructions name different styles, or one the
        // style sheet lacks, nothing stays selected and SwitchText keeps each instruction's own
        // name.
        StyleLstBx->setCurrentRow(-1);
        StyleLstBx->clearSelection();
        if (same && doc_.Styles) {
            const int32_t index = doc_.Styles->IndexOfName(common);
            const int32_t r = RowWithData(StyleLstBx, index);
            if (index >= 0 && r >= 0) StyleLstBx->setCurrentRow(r);
        }
        (bottom ? SearchFromBottomRadBtn : SearchFromTopRadBtn)->setChecked(true);
    }
    if (row.FieldType == ftPageRef) {
        TRefFieldInfo info;
        ParsePageRefField(first, info);
        HyperlinkChkBx->setChecked(info.Hyperlink);
        RelPosChkBx->setChecked(info.RelativePosition);
        bool same = true;
        for (size_t n = 1; n < instructions_.size(); ++n) {
            TRefFieldInfo other;
            ParsePageRefField(instructions_[n], other);
            same = same && other.Bookmark == info.Bookmark;
        }
        // As with styles, the list is left without a selection when the bookmarks differ, so that
        // each instruction keeps its own. Names are compared without regard to letter case.
        BookmarkLstBx->setCurrentRow(-1);
        BookmarkLstBx->clearSelection();
        if (same)
            for (int32_t i = 0; i < BookmarkLstBx->count(); ++i)
                if (BookmarkLstBx->item(i)->text().compare(W(info.Bookmark), Qt::CaseInsensitive) ==
                    0)
                    BookmarkLstBx->setCurrentRow(i);
    }
    if (row.FieldType == ftNoteRef) {
        TRefFieldInfo info;
        ParseNoteRefField(first, info);
        NoteRefInsFormattedChkBx->setChecked(info.NoteFormatting);
        NoteRefInsHLinkChkBx->setChecked(info.Hyperlink);
        bool same = true;
        for (size_t n = 1; n < instructions_.size(); ++n) {
            TRefFieldInfo other;
            ParseNoteRefField(instructions_[n], other);
            same = same && other.Bookmark == info.Bookmark;
        }
        if (same && !info.Bookmark.empty()) {
            // Looks for the note whose reference has the wanted bookmark at its start, the same
            // place where EnsureNoteBookmark looks. The kind is the index in the combo box: 0 for
            // footnotes, 1 for endnotes. Endnotes are searched only if no footnote fits.
            const auto find = [&](const std::vector<TField*>& notes, QListWidget* list,
                                  int32_t kind) {
                for (size_t i = 0; i < notes.size(); ++i) {
                    TDocRange range;
                    if (!doc_.GetFieldRange(notes[i], range)) continue;
                    TField* b = doc_.FindFieldAt(range.Start, nullptr, nullptr, 255, fkBookmark);
                    if (b &&
                        W(b->Instruction).compare(W(info.Bookmark), Qt::CaseInsensitive) == 0) {
                        NoteRefCmbBx->setCurrentIndex(kind);
                        list->setCurrentRow(static_cast<int32_t>(i));
                        return true;
                    }
                }
                return false;
            };
            if (!find(footnotes_, FootnoteLstBx, 0)) find(endnotes_, EndnoteLstBx, 1);
            // Shows the list of the kind just found and enables OK for the selected note, as no
            // signal does this yet.
            UpdateControls();
        }
    }
    if (row.Options & (ifoDate | ifoTime)) {
        QListWidget* list = (row.Options & ifoDate) ? DateFmtLstBx : TimeFmtLstBx;
        const QString picture = W(GetFieldDateFormat(first));
        // A row fits by its picture as it stands or with named formats expanded, since SwitchText
        // writes the expanded form. If several rows fit, the last one stays selected. If none
        // does, the default remains.
        for (int32_t i = 0; i < list->count(); ++i) {
            const QString format = list->item(i)->data(Qt::UserRole + 1).toString();
            if (format == picture || Q(ExpandNamedDateFormats(S(format))) == picture)
                list->setCurrentRow(i);
        }
    }
    if (row.Options & ifoNumber) {
        int32_t number = -1;
        // Counts down without stopping, so the lowest fitting row wins. The search respects case,
        // so ROMAN gives row 4 and roman row 3. With no hit, page fields take the default
        // numbering row and others row 0.
        for (int32_t i = 4; i >= 1; --i)
            if (Contains(first, Utf8ToWide(kNumberSwitches[i]))) number = i;
        if (number < 0) number = IsPageType(row.FieldType) ? kDefaultNumberingRow : 0;
        NumFmtLstBx->setCurrentRow(number);
    }
    // Starts at 1 because the empty entry 0 would be found in any text.
    if (!(row.Options & ifoNoCase))
        for (int32_t i = 1; i <= 4; ++i)
            if (Contains(first, Utf8ToWide(kCaseSwitches[i]))) {
                CaseLstBx->setCurrentRow(i);
                break;
            }
}

// Builds the text of instruction n from the controls, without the field's name, and takes from the
// old instruction what is not selected in the lists. For a date row without a switch of its own,
// the picture d MMMM yyyy and uppercase give \@ "d MMMM yyyy" \* Upper \* MERGEFORMAT.
std::u16string TFieldForm::SwitchText(size_t n) {
    const TInsertableField& row = Row();
    const std::u16string& own = instructions_[n];
    std::u16string out;
    // Skips empty items, so a row without a switch leaves no stray space at the front.
    const auto add = [&out](const std::u16string& item) {
        if (item.empty()) return;
        if (!out.empty()) out += u' ';
        out += item;
    };
    add(Utf8ToWide(row.Switch));
    if (row.Options & ifoStyle) {
        std::string name;
        // A list can have a current item that is not selected, so both are checked. The name
        // written is the style's Name, which may differ from the display name in the list.
        if (QListWidgetItem* item = StyleLstBx->currentItem(); item && item->isSelected()) {
            const TStyle* s =
                doc_.Styles ? doc_.Styles->Get(item->data(Qt::UserRole).toInt()) : nullptr;
            if (s) name = s->Name;
        } else {
            name = StyleRefName(own);
        }
        // names come from documents: escaped, so that a quote cannot end the argument
        add(Quoted(Utf8ToWide(name)));
    }
    if ((row.Options & ifoSearchDirection) && SearchFromBottomRadBtn->isChecked()) add(u"\\l");
    if (row.Options & ifoBookmark) {
        std::u16string name;
        if (QListWidgetItem* item = BookmarkLstBx->currentItem(); item && item->isSelected()) {
            name = item->text().toStdU16String();
        } else {
            // No bookmark is selected, so the one already in this instruction is kept.
            TRefFieldInfo info;
            ParsePageRefField(own, info);
            name = info.Bookmark;
        }
        add(Quoted(name));
    }
    if (row.FieldType == ftPageRef) {
        if (HyperlinkChkBx->isChecked()) add(u"\\h");
        if (RelPosChkBx->isChecked()) add(u"\\p");
    }
    if (row.Options & (ifoDate | ifoTime)) {
        QListWidget* list = (row.Options & ifoDate) ? DateFmtLstBx : TimeFmtLstBx;
        if (QListWidgetItem* item = list->currentItem()) {
            const std::string picture =
                ExpandNamedDateFormats(S(item->data(Qt::UserRole + 1).toString()));
            add(u"\\@ " + Quoted(Utf8ToWide(picture)));
        }
    }
    // Row 0, the original case, writes no switch.
    if (!(row.Options & ifoNoCase) && CaseLstBx->currentRow() > 0)
        add(u"\\* " + Utf8ToWide(kCaseSwitches[CaseLstBx->currentRow()]));
    // The default numbering row writes no switch. The upper bound also keeps the index inside
    // kNumberSwitches, which has no entry 5.
    if ((row.Options & ifoNumber) && NumFmtLstBx->currentRow() >= 0 &&
        NumFmtLstBx->currentRow() < kDefaultNumberingRow)
        add(u"\\* " + Utf8ToWide(kNumberSwitches[NumFmtLstBx->currentRow()]));
    if (row.FieldType == ftNoteRef) {
        const bool endnotes = NoteRefCmbBx->currentIndex() == 1;
        QListWidget* list = endnotes ? EndnoteLstBx : FootnoteLstBx;
        const std::vector<TField*>& notes = endnotes ? endnotes_ : footnotes_;
        std::u16string name;
        const int32_t r = list->currentRow();
        if (r >= 0 && list->item(r)->isSelected() && r < static_cast<int32_t>(notes.size())) {
            // This may insert a bookmark into the document, so the text should be built only once
            // the user has accepted the dialog.
            name = EnsureNoteBookmark(doc_, notes[static_cast<size_t>(r)]);
        } else {
            TRefFieldInfo info;
            ParseNoteRefField(own, info);
            name = info.Bookmark;
        }
        // With both boxes checked, the bookmark _Ref3 gives "_Ref3" \f \h.
        std::u16string item = Quoted(name);
        if (NoteRefInsFormattedChkBx->isChecked()) item += u" \\f";
        if (NoteRefInsHLinkChkBx->isChecked()) item += u" \\h";
        add(item);
    }
    add(u"\\* MERGEFORMAT");
    return out;
}

// Returns one text for each instruction, in the same order. The field row is remembered here and
// not when the selection changes, so a cancelled dialog leaves the remembered row as it was.
std::vector<std::u16string> TFieldForm::SwitchTexts() {
    std::vector<std::u16string> out;
    for (size_t n = 0; n < instructions_.size(); ++n)
        out.push_back(SwitchText(n));
    RememberedRow() = FieldLstBx->currentRow();
    return out;
}

void TFieldForm::DlgButtonClick(QObject* sender) {
    // Cancel is not passed on to the base class. Other senders are, including a list that was
    // double-clicked.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    TStdDlgForm::DlgButtonClick(sender);
}

// Both references are input and output: they set up the dialog and receive the result. They are
// written only after OK, so on false the caller's values are unchanged.
bool ShowFieldDialog(TDoc& doc, uint8_t& fieldType, std::vector<std::u16string>& instructions) {
    TFieldForm form(doc, fieldType, instructions);
    if (form.ShowModal() != mrOK) return false;
    // An empty list from the caller stands for one new field, so at least one text comes back.
    const size_t count = std::max<size_t>(1, instructions.size());
    std::vector<std::u16string> texts = form.SwitchTexts();
    texts.resize(count);
    fieldType = form.ChosenType();
    instructions = std::move(texts);
    return true;
}

} // namespace vel
