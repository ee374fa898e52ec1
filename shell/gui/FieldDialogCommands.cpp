/*
 * Links command numbers to the dialogs for fields, bookmarks, hyperlinks and tables of contents.
 * RegisterFieldDialogCommands binds the ids to handlers; those that work on a document fetch it
 * when the command runs and return quietly if there is none. The field handlers note the last
 * operation's serial before their dialog opens and then join whatever was committed after it into
 * one undo step. The hyperlink and contents dialogs reach files and templates only through
 * callbacks built here. The bookmark order and the contents options live in the program's
 * settings, so they outlast the command.
 */
#include "shell/gui/FieldDialogCommands.h"

#include "core/Languages.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/find/GoTo.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/TocDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TableOfContents.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/readers/Load.h"
#include "platform/system/Folders.h"
#include "shell/BookmarkNames.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/FileCommandDialogs.h"
#include "shell/Templates.h"
#include "ui/gui/BrowseStrList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vel {

namespace {

constexpr int32_t kNewBookmark = 4531;
constexpr int32_t kShowBookmarks = 4538;
constexpr int32_t kNewBookmarkOfPage = 4537;
constexpr int32_t kSortBookmarksByName = 4534;
constexpr int32_t kSortBookmarksByLocation = 4535;
constexpr uint32_t kBookmarksByName = 0x20000; // internal option flag, "BkmkSort" 0
constexpr int32_t kBookmarkNameLength = 40;
constexpr int32_t kInsertField = 3630;
constexpr int32_t kModifyField = 4930;
constexpr uint8_t kInsertFieldName = 47; // "insert field"
constexpr int32_t kTableOfContents = 4600;
constexpr int32_t kModifyTableOfContents = 4601;
constexpr int32_t kInsertHyperlink = 4540;
constexpr int32_t kEditHyperlink = 4541;

// The limit of the one-line text dialog, for one call.
class TStringLimit {
public:
    // The limit is a global that the text dialog reads, so it holds exactly as long as this object
    // lives. The destructor sets 0 and not the earlier value, so two of these must not be nested.
    explicit TStringLimit(int32_t limit) { StringEditMaxLength = limit; }
    ~TStringLimit() { StringEditMaxLength = 0; }
};

void NewBookmark() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    // With a selection its first range suggests the name, otherwise an empty range at the caret
    // does.
    TDocRange range{doc->Caret, doc->Caret};
    if (doc->HasSelection()) range = doc->Selection->GetItem(0);
    std::string name = WideToUtf8(MakeBookmarkName(*doc, range));
    {
        // The inner block ends the limit before the operation runs, also when the user cancels.
        TStringLimit limit(kBookmarkNameLength);
        if (!EditStringValue(name, "New bookmark", [doc](void*, const std::string& text) {
                return ValidateBookmarkNameIn(doc, text);
            }))
            return;
    }
    std::u16string wide = Utf8ToWide(name);
    // Spaces the user typed turn into underscores here: "Chapter one" is stored as "Chapter_one".
    std::replace(wide.begin(), wide.end(), u' ', u'_');
    TField* bookmark = nullptr;
    // The operation gets the addresses of both locals and hands the new field back through
    // `bookmark`. That pointer may still be null afterwards, hence the test before its handle is
    // taken.
    if (doc->Perform(otInsertBookmarks, {&wide, &bookmark}) != TPerformResult::Done) return;
    doc->FieldIndex.Dirty = true;
    doc->RebuildFieldIndex();
    // The bookmarks page shows the new bookmark (the operation's end moved the selection,
    // which forgot the one shown before).
    if (bookmark) doc->PanelItems.Bookmark = bookmark->Handle();
    EditorHost().UpdateUI();
}

// One bit holds the order: set for by name, clear for by location. The other internal flags in the
// same word must survive, so only this bit is touched.
void SortBookmarks(int32_t id) {
    int32_t& flags = Options().Internal.InternalFlags;
    if (id == kSortBookmarksByName)
        flags |= static_cast<int32_t>(kBookmarksByName);
    else
        flags &= ~static_cast<int32_t>(kBookmarksByName);
    RequestInterfaceUpdate();
}

// `path` goes in as the suggested file name and comes out as the chosen one. It is left as it was
// when the user cancels or the dialog returns no name.
bool RunOpenDialog(const std::string& title, const std::string& filter, std::string& path) {
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = title;
    request.Filter = filter;
    request.FileName = path;
    if (!FileDialogs().Run(request) || request.FileName.empty()) return false;
    path = request.FileName;
    return true;
}

THyperlinkEnvironment HyperlinkEnvironment() {
    THyperlinkEnvironment env;
    env.ChooseLinkFile = [](std::string& path) {
        // A choice that is not a regular file gives false although `path` has already been
        // replaced, so a caller must go by the result and not by the path.
        return RunOpenDialog("Link to File", "All Files (*.*)|*.*", path) && IsRegularFile(path);
    };
    env.ChooseDocument = [](std::string& path) {
        return RunOpenDialog("Open", OpenDocumentFilter(), path);
    };
    env.FindOpenDocument = [](const std::string& path) -> TDoc* {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        return dispatcher ? dispatcher->FindDocument(path, true) : nullptr;
    };
    env.LoadHiddenDocument = [](const std::string& path) -> std::unique_ptr<TDoc> {
        // only a regular file: a FIFO or a device would never end
        if (!IsRegularFile(path)) return nullptr;
        // The document belongs to the caller through the returned pointer and is not entered in
        // the dispatcher here. If loading fails it is freed on return.
        auto doc = std::make_unique<TDoc>();
        if (!LoadDocumentFile(*doc, path, DETECT_FORMAT)) return nullptr;
        return doc;
    };
    env.RefreshCaptions = RequestInterfaceUpdate;
    return env;
}

void RunHyperlinkDialog(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    ShowHyperlinkDialog(*doc, id, HyperlinkEnvironment());
    RequestInterfaceUpdate();
}

// The operations a command committed after `serial` become one undo step under one name.
void JoinAs(TDoc& doc, uint32_t serial, uint8_t name) {
    // Serials tell which operations belong to the command. If 12 was noted and the dialog and the
    // command committed 13 and 14, both lie above 12 and are joined and named; with nothing new,
    // no name changes.
    JoinOperationsSince(doc, serial, TJoinedName::First);
    for (const auto& operation : doc.UndoList)
        if (operation && operation->Serial > serial) operation->NameCode = name;
}

bool IsDateFieldType(int32_t type) {
    // These types make InsertField force the typing language: 21, 22, 23, 31 and 32, but not 24 or
    // 30.
    return (type >= 21 && type <= 23) || type == 31 || type == 32;
}

void InsertField() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    // Type and instructions are passed both ways. ModifyFields fills them from existing fields,
    // while a new field starts with 255 and a single empty instruction.
    uint8_t type = 255;
    std::vector<std::u16string> instructions(1);
    const uint32_t serial = doc->GetLastOperationSerial();
    if (!ShowFieldDialog(*doc, type, instructions)) {
        JoinAs(*doc, serial, kInsertFieldName); // a note bookmark the dialog made, alone
        return;
    }
    const bool date = IsDateFieldType(type);
    const int32_t savedForced = doc->ForcedLanguage;
    if (date) {
        // A date field is inserted with the typing language forced on the document. The flag and
        // the saved language are put back in reverse order right after the insertion, so no return
        // may be added between the two blocks.
        doc->PushFlagOn(flStoredLanguage);
        doc->ForcedLanguage = doc->GetTypingLanguage();
    }
    PerformInsertFieldOfType(*doc, type, instructions.front());
    if (date) {
        doc->ForcedLanguage = savedForced;
        doc->PopFlag();
    }
    // Takes in both what the dialog committed itself and the insertion, so one undo removes them
    // together.
    JoinAs(*doc, serial, kInsertFieldName);
    RequestInterfaceUpdate();
}

void ModifyFields() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    std::vector<TField*> fields;
    doc->RebuildFieldIndex();
    // A selection yields the fields inside it; without one, only a field at the caret counts.
    if (doc->HasSelection())
        doc->CollectFieldsInFragments(*doc->Selection, fkField, fields, 255);
    else if (TField* f = FindFieldAtCaret(*doc, 255))
        fields.push_back(f);
    if (fields.empty()) return;
    // The first field speaks for all of them: its type decides whether the dialog opens, and the
    // type chosen there is applied to the whole list.
    uint8_t type = fields.front()->Type;
    // only the fields the dialog offers are edited in it
    if (std::none_of(std::begin(InsertableFields), std::end(InsertableFields),
                     [type](const TInsertableField& row) { return row.FieldType == type; }))
        return;
    std::vector<std::u16string> instructions;
    // One instruction per field in the same order. The operation receives both lists, so neither
    // may be sorted or filtered alone.
    for (TField* f : fields)
        instructions.push_back(f->Instruction);
    const uint32_t serial = doc->GetLastOperationSerial();
    if (ShowFieldDialog(*doc, type, instructions)) {
        // The operation is handed a pointer to a 32-bit value, so the one-byte type is widened
        // into a local of its own.
        int32_t newType = type;
        doc->Perform(otChangeFieldProperties, {&fields, &newType, &instructions});
    }
    // Runs after a cancel too, because the dialog can have committed a bookmark of its own by
    // then.
    JoinAs(*doc, serial, kInsertFieldName);
    RequestInterfaceUpdate();
}

// Judges by the first 4096 bytes and the file size. A file that cannot be opened counts as not
// encrypted.
bool IsEncryptedFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<uint8_t> first(4096);
    file.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
    // A shorter file fills only part of the buffer; the rest is cut off so that the probe does not
    // see zero bytes the file never had.
    first.resize(static_cast<size_t>(file.gcount()));
    std::error_code error;
    TFormatProbe probe;
    probe.First = first;
    // The error argument keeps file_size from throwing; on failure the size becomes -1.
    probe.Size = static_cast<int64_t>(std::filesystem::file_size(path, error));
    return MatchesFormat(dfCOD, probe);
}

TTocTemplates TocTemplates() {
    TTocTemplates templates;
    templates.List = [] {
        std::vector<std::string> paths;
        ListTemplates(paths);
        const std::string folder = GetTemplatesFolder();
        // Paths inside the templates folder are listed relative to it. With the folder "/t/",
        // "/t/Letter.rtf" is shown as "Letter.rtf", and Open puts the folder in front again.
        for (std::string& path : paths)
            if (path.rfind(folder, 0) == 0) path.erase(0, folder.size());
        return paths;
    };
    templates.Open = [](const std::string& name, std::unique_ptr<TDoc>& owned) -> TDoc* {
        const std::string path = GetTemplatesFolder() + name;
        // only files that exist are read, so that no missing template is reported here
        if (!IsRegularFile(path) && !IsBuiltInTemplatePath(path)) return nullptr;
        // an encrypted template would ask for its password: it is left out
        if (IsEncryptedFile(path)) return nullptr;
        TTemplateDocument opened = OpenTemplate(GetDocDispatcher(), name);
        // `opened` ends with this call, so ownership moves to the caller before the plain pointer
        // is returned. Whatever `owned` holds must be kept for as long as that pointer is used.
        owned = std::move(opened.Owned);
        return opened.Document;
    };
    return templates;
}

// The table takes its TOC styles from the template the dialog chose ("This document": none).
TTocStyleSources TocStyleSources(const TGenerateTOC_Options& options) {
    TTocStyleSources sources;
    sources.FormatsFrom = options.Template;
    return sources;
}

// The dialog edits the remembered options in place. For a new table they stay as the dialog left
// them; for an existing table they are filled from its field first and put back at the end.
void TableOfContentsCommand(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TGenerateTOC_Options& remembered = Options().Internal.TOC;
    const TGenerateTOC_Options saved = remembered;
    TDocRange tocRange{doc->Caret, doc->Caret};
    if (id == kModifyTableOfContents) {
        doc->CollectSelectedFields(255);
        const std::vector<TField*> tocs = doc->FieldIndex.Selected.Tocs;
        // Leaves before the remembered options are touched, so nothing has to be restored on this
        // path.
        if (tocs.empty() || !doc->GetFieldRange(tocs.front(), tocRange)) return;
        TTocOptions current;
        ParseTocField(tocs.front()->Instruction, current);
        remembered.PageNum = current.PageNumbers != 0;
        remembered.RightAlign = current.RightAligned != 0;
        // A leader or a title is taken over only if the field uses one. Otherwise the dialog goes
        // on offering the value remembered from before.
        if (current.RightAligned) remembered.TabLeader = static_cast<int8_t>(current.Leader);
        remembered.Levels = current.Levels;
        remembered.ShowTitle = current.ShowTitle != 0;
        if (current.ShowTitle) remembered.TitleW = current.Title;
    }
    if (ShowTOCDialog(remembered, TocTemplates())) {
        TTocOptions options;
        ToTocOptions(remembered, options);
        // PerformTableOfContents is given no range, so the caret tells it which table is meant.
        // The range was read before the dialog opened.
        if (id == kModifyTableOfContents) doc->SetCaret(tocRange.Start.Par, tocRange.Start.Offset);
        PerformTableOfContents(*doc, options, false, TocStyleSources(remembered));
    }
    // Outside the dialog's branch on purpose: the field's options were loaded into the settings
    // before it opened, so a cancel has to undo that as well.
    if (id == kModifyTableOfContents) {
        // the next new table keeps the options it had; only the template choice stays
        const std::string chosenTemplate = remembered.Template;
        remembered = saved;
        remembered.Template = chosenTemplate;
    }
    RequestInterfaceUpdate();
}

// 4538: the document's bookmark names in a floating list over the main window; the chosen
// one is gone to. The names are taken once; a bookmark deleted meanwhile is simply not found.
void ShowBookmarkList(int32_t) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    doc->RebuildFieldIndex();
    std::vector<std::u16string> names = GoToBookmarkNames(*doc, true);
    if (names.empty()) return;
    std::vector<std::string> items;
    items.reserve(names.size());
    for (const std::u16string& name : names)
        items.push_back(WideToUtf8(name));
    // The list stays open after this function returns, so the callback holds its own copy of the
    // names. It asks for the command document at the moment of the choice, which may by then be
    // another one or none.
    auto* form = new TBrowseStrListForm(
        items,
        [names](int32_t index) {
            TDoc* target = GetCommandDocument();
            if (target && index >= 0 && index < static_cast<int32_t>(names.size()))
                GoToBookmark(*target, names[static_cast<size_t>(index)], false, nullptr);
        },
        kCentreOverMainForm, kCentreOverMainForm);
    // No pointer to the form is kept here; Qt deletes it when it closes.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->activateWindow();
    form->setFocus();
}

// The id serves as both ends of the handler's range. The empty last slot is the one for calls that
// carry a parameter.
void Register(TCommandManager& manager, int32_t id, std::function<void(int32_t)> run) {
    manager.RegisterHandler({id, id, std::move(run), {}});
}

} // namespace

void RegisterFieldDialogCommands(TCommandManager& manager) {
    for (int32_t id : {kNewBookmark, kNewBookmarkOfPage})
        Register(manager, id, [](int32_t) { NewBookmark(); });
    for (int32_t id : {kSortBookmarksByName, kSortBookmarksByLocation})
        Register(manager, id, SortBookmarks);
    Register(manager, kInsertField, [](int32_t) { InsertField(); });
    Register(manager, kModifyField, [](int32_t) { ModifyFields(); });
    // Both ids share one handler, which needs the id to tell a new table from a change to an
    // existing one.
    for (int32_t id : {kTableOfContents, kModifyTableOfContents})
        Register(manager, id, [](int32_t id) { TableOfContentsCommand(id); });
    for (int32_t id : {kInsertHyperlink, kEditHyperlink})
        Register(manager, id, RunHyperlinkDialog);
    Register(manager, kShowBookmarks, ShowBookmarkList);
}

} // namespace vel
