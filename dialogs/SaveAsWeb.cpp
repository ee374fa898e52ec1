/*
 * Exports a document as a web page, from the proposed file name to the written page. SaveAsWebPage
 * makes the note numbering continuous, asks for the target and hands a session to the form,
 * through which fields can be committed, previewed or cancelled. The preview and the final save
 * both go through WritePage. Questions to the user pass through the installed TSaveAsWebUi, or
 * else through the default one, which answers from its queues. The session changes the live
 * Options().SaveAsWeb and keeps a copy for Cancel.
 */
#include "dialogs/SaveAsWeb.h"

#include "core/DisplayText.h"
#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/TempFiles.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/writers/Save.h"
#include "engine/writers/html/WebExport.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"

#include <filesystem>

namespace vel {

namespace {

TSaveAsWebUi defaultUi;
THookSlot<TSaveAsWebUi*> installedUi("SetSaveAsWebUi");
// The folder of the last preview, for the rest of the program's run.
std::string previewFolder;

constexpr uint16_t UseDocFolderBit = 0x80;

} // namespace

// ---- note numbering ----

TContinuousNoteNumbers::TContinuousNoteNumbers(TDoc& doc) : doc_(doc) {
    // Without notes nothing is saved, and the empty saved_ makes the destructor skip its relayout
    // as well.
    if (doc.StoryCounts[1] == 0 && doc.StoryCounts[2] == 0) return;
    for (auto& section : doc.Sections) {
        saved_.emplace_back(section->Footnotes.Restart, section->Endnotes.Restart);
        section->Footnotes.Restart = 0;
        section->Endnotes.Restart = 0;
    }
    doc.RelayoutAll();
}

TContinuousNoteNumbers::~TContinuousNoteNumbers() {
    if (saved_.empty()) return;
    // Rules are matched to sections by position; the second bound keeps the loop inside Sections
    // if there are fewer of them than at construction.
    for (size_t i = 0; i < saved_.size() && i < doc_.Sections.size(); ++i) {
        doc_.Sections[i]->Footnotes.Restart = saved_[i].first;
        doc_.Sections[i]->Endnotes.Restart = saved_[i].second;
    }
    doc_.RelayoutAll();
}

// ---- the session ----

TSaveAsWebSession::TSaveAsWebSession(TDoc& doc, std::string target)
    : Doc(doc), Target(std::move(target)), Saved(Options().SaveAsWeb) {
    // the document's own title, where it has one; else one made of its first paragraph
    Title = doc.Props.Title.empty() ? Utf8ToWide(doc.SuggestFileName(std::string(), true))
                                    : doc.Props.Title;
    Keywords = Utf8ToWide(Saved.KWrds);
    // the document's author, where it names one; else the author last given for pages
    Author = doc.Props.Author.empty() ? Utf8ToWide(Saved.Author) : doc.Props.Author;
}

bool TSaveAsWebSession::CommitFields() {
    TSaveAsWebOptions& web = Options().SaveAsWeb;
    // The fields go into the options before the picture is checked, so they stay there even when
    // this returns false; Cancel puts the old ones back.
    web.KWrds = WideToUtf8(Keywords);
    web.Author = WideToUtf8(Author);
    std::error_code error;
    if (!web.BkImg.empty() && !std::filesystem::is_regular_file(web.BkImg, error)) {
        ShowWarningMessage(FillPlaceholders("Cannot open file \"%s\".", {web.BkImg}));
        return false;
    }
    return true;
}

bool TSaveAsWebSession::WritePage(const std::string& file) {
    THtmlExport page = MakeWebExport(file, false);
    page.Title = Title;
    page.Keywords = Keywords;
    page.Author = Author;
    NameWebPictures(Doc, page, 0, Doc.GetStoryLastParagraph(2));
    TInstallWebExport install(page);
    TDocSavingOptions options;
    options.Range = Doc.GetMainTextRange();
    options.Format = 6; // the writer is chosen by the HTML flag
    options.Flags = sfHtml | sfCopy;
    options.OwnFileName = Doc.FileName;
    // The document carries the page's name during the save. OwnFileName was filled before the swap
    // and so keeps the real name. The catch turns an exception into a failed result, so the name
    // is restored on that path too.
    const std::string own = Doc.FileName;
    Doc.FileName = file;
    uint8_t result = 2;
    try {
        result = Doc.Save(options);
    } catch (...) {
        result = 2;
    }
    Doc.FileName = own;
    return result == 0;
}

void TSaveAsWebSession::Cancel() {
    Options().SaveAsWeb = Saved;
}

bool TSaveAsWebSession::PreviewInBrowser() {
    if (!CommitFields()) return false;
    std::error_code error;
    // The folder outlives this method, so that the browser can read the page, and goes at the next
    // preview. A failed removal is ignored.
    if (!previewFolder.empty()) std::filesystem::remove_all(previewFolder, error);
    previewFolder = MakeTempWorkFolder();
    if (previewFolder.empty()) {
        ShowErrorMessage("Cannot create a temporary folder for the preview.");
        return false;
    }
    // The file name is appended as plain text, so the separator has to be there.
    if (previewFolder.back() != '/') previewFolder += '/';
    const std::string page = previewFolder + std::filesystem::path(Target).filename().string();
    if (!WritePage(page)) return false;
    if (SaveAsWebUi().OpenInBrowser(page)) return true;
    ShowErrorMessage(FillPlaceholders("No web browser could be started to show \"%s\".", {page}));
    return false;
}

// ---- what the user is asked ----

bool TSaveAsWebUi::ChooseTarget(std::string& file) {
    TargetsAsked.push_back(file);
    if (TargetAnswers.empty()) return false;
    // The answer leaves the queue before it runs, so one that asks again gets the next answer.
    auto answer = std::move(TargetAnswers.front());
    TargetAnswers.pop_front();
    return answer(file);
}

bool TSaveAsWebUi::RunForm(TSaveAsWebSession& session) {
    ++FormsShown;
    if (FormAnswers.empty()) return false;
    auto answer = std::move(FormAnswers.front());
    FormAnswers.pop_front();
    return answer(session);
}

bool TSaveAsWebUi::OpenInBrowser(const std::string& file) {
    return StartWatchedProgram("xdg-open", {file},
                               "Unable to open \"" + file +
                                   "\": no program on this desktop opens it.");
}

TSaveAsWebUi& SaveAsWebUi() {
    return installedUi ? *installedUi : defaultUi;
}

// The slot holds a bare pointer, so the object must live for as long as it is installed.
void SetSaveAsWebUi(TSaveAsWebUi* ui) {
    installedUi = ui;
}

// ---- the command ----

std::string ProposeWebPageName(const TDoc& doc, const std::string& folder) {
    namespace fs = std::filesystem;
    fs::path name(doc.FileName.empty() ? doc.MakeDefaultFileName() : doc.FileName);
    // Only the file name is joined to the folder, because an absolute path on the right of "/"
    // would replace it. "/web" and "/docs/Plan.doc" give "/web/Plan.htm".
    if (!folder.empty())
        name = fs::path(folder) / name.filename();
    else if (Options().LoadSave.LoadSaveFlags & UseDocFolderBit)
        name = fs::path(GetDefaultDocFolder(Options())) / name.filename();
    name.replace_extension(".htm");
    return name.string();
}

bool SaveAsWebPage(TDoc& doc, const std::string& folder) {
    // Built first so that it outlives the session: previews and the final page both get continuous
    // numbers, and each return below restores the document's rules.
    TContinuousNoteNumbers notes(doc);
    TSaveAsWebUi& ui = SaveAsWebUi();
    std::string target = ProposeWebPageName(doc, folder);
    if (!ui.ChooseTarget(target)) return false;
    if (std::filesystem::path(target).extension().empty()) target += ".htm";
    TSaveAsWebSession session(doc, target);
    // Cancel also takes back what a preview has committed; after a save the changed options stay.
    if (!ui.RunForm(session)) {
        session.Cancel();
        return false;
    }
    return session.WritePage(session.Target);
}

} // namespace vel
