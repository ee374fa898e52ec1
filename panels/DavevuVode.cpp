// The Davevu Vode: its document, emptying it, pasting it, appending to it, its file.

#include "panels/DavevuVode.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/AddedObjects.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/OwnOperation.h"
#include "engine/ops/PasteRequest.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/ops/UndoSteps.h"
#include "engine/readers/Load.h"
#include "engine/writers/SaveContext.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vel {

namespace {

constexpr uint8_t kUndoPaste = 13;
constexpr uint8_t kUndoDeleteText = 20;

void MarkAsDavevuVode(TDoc& doc) {
    // Not a hidden document: its edits keep their undo.
    doc.SetFlag(flHidden, false);
    doc.FileName = "Davevu Vode";
    doc.File.ClipDocument = true;
    doc.Settings.DavevuVode = 1;
    doc.FormatCode = 0;
}

// The document's main text as RTF; empty when it cannot be written.
std::string SaveAsRtf(TDoc& doc, const TDocRange& range) {
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = range;
    options.Format = 0;
    try {
        if (doc.Save(options) != 0) return {};
    } catch (...) {
        return {};
    }
    return std::string(memory.View());
}

// A visible document read from RTF in memory; nullptr when it does not load.
std::unique_ptr<TDoc> VisibleCopyFromRtf(std::string_view rtf) {
    if (rtf.empty()) return nullptr;
    auto doc = std::make_unique<TDoc>(false);
    doc->ViewMode = Options().NewDocViewMode;
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions open;
    open.Source = 1;
    open.Format = dfRTF;
    open.Data = {reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()};
    const bool loaded = doc->Load(open);
    doc->PopFlag();
    return loaded ? std::move(doc) : nullptr;
}

// Takes back the steps of the open operation from `first` on, last first.
void TakeBackSteps(TDoc& doc, size_t first) {
    TOperation* operation = doc.GetCurrentOperation();
    if (!operation) return;
    auto& steps = operation->Steps;
    while (steps.size() > first) {
        try {
            steps.back()->Undo();
        } catch (...) {
        }
        steps.pop_back();
    }
}

size_t StepCount(const TDoc& doc) {
    const TOperation* operation = doc.GetCurrentOperation();
    return operation ? operation->Steps.size() : 0;
}

// The main text's end: after the last paragraph's text, before its mark when it has one (the
// main text's last paragraph may be left open).
TDocPosition MainTextEnd(const TDoc& doc) {
    const int32_t last = std::max(0, doc.StoryCounts[0] - 1);
    const TPar* par = doc.GetParagraph(last);
    int32_t offset = par ? par->CharCount() : 0;
    if (offset > 0 && par->Companion.Bytes()[offset - 1] == scParagraphMark) --offset;
    return TDocPosition{last, offset, 0, 0};
}

// The caret at the end of the main text, nothing selected.
void CaretToEnd(TDoc& doc) {
    doc.Selection->Clear();
    doc.Caret = MainTextEnd(doc);
}

// Types a paragraph mark at the end when the last paragraph holds text; true when it did.
bool BreakBeforeAppending(TDoc& doc) {
    CaretToEnd(doc);
    if (doc.Caret.Offset == 0) return false;
    TMemory memory;
    memory.AppendString("\r");
    int32_t flags = 0;
    doc.UndoNameOverride = kUndoPaste;
    return doc.Perform(otTypeText, {&memory, &flags}) == TPerformResult::Done;
}

// Pastes the request at the end of the Davevu Vode, after a paragraph mark when needed, as
// one undo step.
bool PasteAtEnd(TDoc& doc, const TPasteData& request) {
    const bool broke = BreakBeforeAppending(doc);
    const uint32_t serial = doc.GetLastOperationSerial();
    CaretToEnd(doc);
    doc.Perform(otPaste, {&request});
    const bool pasted = doc.GetLastOperationSerial() != serial;
    if (pasted && broke) JoinToPrevious(doc, doc.GetLastOperationSerial());
    return pasted || broke;
}

void PasteClipBankCommand(TDoc& doc, const TOpParams& params) {
    bool* failed = params.Get<bool>(0);
    TClipboardManager* manager = ClipboardManager();
    TDavevuVode* vode = manager ? manager->GetDavevuVode() : nullptr;
    if (!vode || vode->ClipDoc.get() == &doc || vode->IsEmpty()) return;
    doc.PushFlagOn(flPastingClipBank);
    bool ok = false;
    try {
        ok = vode->PasteInto(doc);
    } catch (...) {
        doc.PopFlag();
        throw;
    }
    doc.PopFlag();
    if (!ok && failed) *failed = true;
}

// Gives the document a copy of the template's style list as steps of the open operation. The
// lists the template's styles name are copied into the document once each (their picture
// bullets with them) and the copied styles name the copies; a list level linked to a
// template style is linked to that style's copy.
void TakeTemplateStyles(TDoc& doc, const TDoc& templ) {
    if (!templ.Styles || templ.Styles->Count() == 0) return;
    auto request = std::make_unique<TFormatStyleListInfo>();
    request->NewStyles = std::make_unique<TStyleList>(&doc);
    request->NewStyles->Assign(*templ.Styles);
    request->NoReapply = 1;
    TStyleList& sheet = *request->NewStyles;
    auto added = std::make_unique<TAddedObjectsStep>(&doc);
    std::vector<std::pair<int32_t, TAutoList*>> copies; // the template's handle, the copy
    for (int32_t i = 0; i < sheet.Count(); ++i) {
        TStyle* style = sheet.Get(i);
        if (!style || !style->HasList()) continue;
        const int32_t handle = style->ParFormat[paList];
        auto known = std::find_if(copies.begin(), copies.end(),
                                  [&](const auto& c) { return c.first == handle; });
        TAutoList* copy = known != copies.end() ? known->second : nullptr;
        if (!copy) {
            auto source = std::find_if(templ.Lists.begin(), templ.Lists.end(), [&](const auto& l) {
                return l && static_cast<int32_t>(l->Handle()) == handle;
            });
            if (source == templ.Lists.end()) {
                style->ParFormat[paList] = 0; // a style naming no list of its own document
                continue;
            }
            auto made = std::make_unique<TAutoList>(&doc);
            made->AssignToDoc(**source, doc);
            for (TListLevel& level : made->Levels) {
                const TStyle* linked = level.LinkedStyle;
                level.LinkedStyle = nullptr;
                for (int32_t s = 0; linked && s < templ.Styles->Count(); ++s)
                    if (templ.Styles->Get(s) == linked) level.LinkedStyle = sheet.Get(s);
            }
            copy = doc.AddList(std::move(made));
            added->Lists.push_back(copy);
            copies.emplace_back(handle, copy);
        }
        style->ParFormat[paList] = static_cast<int32_t>(copy->Handle());
    }
    if (!added->Empty()) doc.AddSubOperation(std::move(added));
    auto step = std::make_unique<TFormatStyleListOperation>(&doc, std::move(request));
    step->Redo();
    doc.AddSubOperation(std::move(step));
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

std::string GetDavevuVodeFileName() {
    return GetDataFolder(4) + "Davevu Vode.rtf";
}

static THookSlot<TDavevuVodeServices> davevuVodeServices("DavevuVodeServices");

TDavevuVodeServices& DavevuVodeServices() {
    return davevuVodeServices.Get();
}

std::unique_ptr<TDoc> MakeEmptyDavevuVode() {
    std::unique_ptr<TDoc> doc;
    if (const auto& open = DavevuVodeServices().OpenTemplate) {
        if (std::shared_ptr<TDoc> templ = open())
            doc = VisibleCopyFromRtf(SaveAsRtf(*templ, templ->GetMainTextRange()));
    }
    if (!doc) {
        doc = std::make_unique<TDoc>(false);
        doc->ViewMode = Options().NewDocViewMode;
    }
    MarkAsDavevuVode(*doc);
    doc->SetModified(false);
    return doc;
}

std::string UnreadableDavevuVodeName(const std::string& fileName, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const std::filesystem::path path(fileName);
    const std::string stamp = std::to_string(local.tm_year + 1900) + "-" +
                              TwoDigits(local.tm_mon + 1) + "-" + TwoDigits(local.tm_mday) + " " +
                              TwoDigits(local.tm_hour) + "." + TwoDigits(local.tm_min) + "." +
                              TwoDigits(local.tm_sec);
    const std::string name =
        path.stem().string() + " (unreadable " + stamp + ")" + path.extension().string();
    return (path.parent_path() / name).string();
}

std::string UnreadableDavevuVodeMessage(const std::string& fileName, const std::string& keptAs) {
    return "The Davevu Vode file \"" + fileName + "\" could not be read. It has been kept as \"" +
           keptAs + "\", and an empty Davevu Vode has been started.";
}

std::unique_ptr<TDoc> LoadDavevuVodeDocument(const std::string& fileName, std::string* keptAs,
                                             std::time_t now) {
    if (keptAs) keptAs->clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return MakeEmptyDavevuVode();

    auto doc = std::make_unique<TDoc>(false);
    doc->ViewMode = Options().NewDocViewMode;
    doc->File.ClipDocument = true;
    doc->Settings.DavevuVode = 1;
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions open;
    open.FileName = fileName;
    open.Format = dfDetect;
    bool loaded = false;
    try {
        loaded = doc->Load(open);
    } catch (...) {
        loaded = false;
    }
    doc->PopFlag();
    doc->CloseFileHandle();
    if (loaded) {
        MarkAsDavevuVode(*doc);
        doc->SetFlag(flReadOnly, false);
        doc->SetModified(false);
        EditorHost().ShowStatusMessage("");
        return doc;
    }

    // What did not load is kept aside, so that the next save cannot write over it.
    doc.reset();
    const std::string dated = UnreadableDavevuVodeName(fileName, now);
    // A second file in the same second is numbered before the extension: "... 2.rtf".
    const size_t extension =
        dated.size() - std::filesystem::path(fileName).extension().string().size();
    std::string aside = dated;
    for (int n = 2; std::filesystem::exists(aside, error); ++n)
        aside = dated.substr(0, extension) + " " + std::to_string(n) + dated.substr(extension);
    std::filesystem::rename(fileName, aside, error);
    if (error) aside.clear();
    if (keptAs) *keptAs = aside;
    if (const auto& warn = DavevuVodeServices().ShowWarning)
        warn(aside.empty() ? "The Davevu Vode file \"" + fileName +
                                 "\" could not be read, nor renamed. An empty Davevu Vode has "
                                 "been started; saving it will replace that file."
                           : UnreadableDavevuVodeMessage(fileName, aside));
    return MakeEmptyDavevuVode();
}

bool SaveDavevuVodeDocument(TDoc& doc, const std::string& fileName) {
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = 0;
    options.Flags = sfCopy;
    options.OwnFileName = doc.FileName;
    const std::string ownName = doc.FileName;
    doc.FileName = fileName;
    bool saved = false;
    try {
        saved = doc.Save(options) == 0;
    } catch (...) {
        saved = false;
    }
    doc.FileName = ownName;
    if (saved) doc.SetModified(false);
    return saved;
}

void InstallDavevuVodePaste() {
    SetOperationCommand(otPasteClipBank, PasteClipBankCommand);
}

bool AppendSelectionToDavevuVode(TDavevuVode& vode, TDoc& source) {
    if (!vode.ClipDoc || !source.HasSelection()) return false;
    // The copy goes through a clip document, as a copy to the clipboard does.
    TDavevuVode copy(source);
    try {
        copy.AppendSelection(source);
    } catch (const std::exception&) {
        return false; // a range that could not be transferred: nothing is appended
    }
    const std::string rtf = SaveAsRtf(*copy.ClipDoc, ClipContentRange(*copy.ClipDoc));
    if (rtf.empty()) return false;
    TMemory memory;
    memory.AppendString(rtf);
    TPasteData request;
    request.Kind = pkMemory;
    request.Command = pmPaste;
    request.Flags = 1 | 2; // at the caret; no smart spacing at the end of the collection
    request.Data = &memory;
    return PasteAtEnd(*vode.ClipDoc, request);
}

bool AppendClipboardToDavevuVode(TDavevuVode& vode, TClipboardManager& clipboard, bool plainText) {
    if (!vode.ClipDoc || !clipboard.HasContent()) return false;
    TPasteData request;
    request.Kind = pkClipboard;
    request.Command = pmPaste;
    request.Flags = 1;
    if (plainText) {
        if (clipboard.GetBestTextFormat().empty()) return false;
        request.Format = pfUnicodeText;
    }
    return PasteAtEnd(*vode.ClipDoc, request);
}

// ---- the clipboard manager's Davevu Vode ----

TDavevuVode* TClipboardManager::GetDavevuVode() {
    if (!davevuVode_)
        davevuVode_ =
            std::make_unique<TDavevuVode>(LoadDavevuVodeDocument(DavevuVodeFileName(), nullptr));
    return davevuVode_.get();
}

std::string TClipboardManager::DavevuVodeFileName() const {
    return DavevuVodeFile.empty() ? GetDavevuVodeFileName() : DavevuVodeFile;
}

bool TClipboardManager::SaveDavevuVode() {
    if (!davevuVode_ || !davevuVode_->ClipDoc || !davevuVode_->ClipDoc->Modified) return true;
    return SaveDavevuVodeDocument(*davevuVode_->ClipDoc, DavevuVodeFileName());
}

bool TClipboardManager::IsDavevuVodeDocument(const TDoc& doc) const {
    return davevuVode_ && davevuVode_->ClipDoc.get() == &doc;
}

void TClipboardManager::FreeDavevuVode() {
    davevuVode_.reset();
}

// ---- TDavevuVode: the Davevu Vode ----

TDavevuVode::TDavevuVode(std::unique_ptr<TDoc> document) : ClipDoc(std::move(document)) {
    if (ClipDoc) MarkAsDavevuVode(*ClipDoc);
}

bool TDavevuVode::IsEmpty() const {
    return ClipDoc && ClipDoc->StoryCounts[0] == 1 && MainTextEnd(*ClipDoc).Offset == 0;
}

bool TDavevuVode::CanClear() const {
    if (!ClipDoc) return false;
    if (!IsEmpty()) return true;
    const TPar* par = ClipDoc->GetParagraph(0);
    return par && par->Format[paList] != 0;
}

bool TDavevuVode::Clear(const TDoc* templ) {
    if (!CanClear()) return false;
    TDoc& doc = *ClipDoc;
    const bool done = RunOwnOperation(doc, kUndoDeleteText, [&] {
        // All text but the last paragraph's mark.
        const TDocPosition start{0, 0, 0, 0};
        const TDocPosition end = MainTextEnd(doc);
        doc.Selection->Clear();
        doc.Caret = start;
        if (end.Par > 0 || end.Offset > 0) {
            doc.PushFlagOn(flWholeStorySelected);
            // The end as given: the last paragraph may be open, without a mark to spare.
            doc.DeleteText(nullptr, start, end, TDoc::DeleteEndAsGiven);
            doc.PopFlag();
        }
        // No headers or footers.
        for (const std::unique_ptr<TSection>& section : doc.Sections) {
            bool any = false;
            for (TField* slot : section->HeaderFooter)
                any = any || slot != nullptr;
            if (any) doc.SetSectionHeaders(section.get(), {});
        }
        // No fields or bookmarks in the text.
        for (size_t guard = doc.Fields.size() + 1; guard > 0; --guard) {
            TField* field = nullptr;
            for (const std::unique_ptr<TField>& f : doc.Fields) {
                TDocRange range;
                if (f && (f->Kind == fkField || f->Kind == fkBookmark) &&
                    doc.GetFieldRange(f.get(), range) && range.Start.Par < doc.StoryCounts[0]) {
                    field = f.get();
                    break;
                }
            }
            if (!field) break;
            RemoveField(doc, field);
        }
        const TDocRange all = doc.GetMainTextRange();
        if (templ) {
            if (const TSection* first = templ->GetSectionOf(0)) {
                doc.ChangePageSettings(first->PageSetup, all);
            }
            TakeTemplateStyles(doc, *templ);
            if (const TPar* model = templ->GetParagraph(0)) {
                TParFormat format = model->Format;
                // The template's style index counts only when it names the same style here.
                const int32_t style = format[paStyle];
                const TStyle* mine = doc.Styles ? doc.Styles->Get(style) : nullptr;
                const TStyle* theirs = templ->Styles ? templ->Styles->Get(style) : nullptr;
                if (!mine || !theirs || mine->Name != theirs->Name) format[paStyle] = 0;
                format[paList] = 0;
                doc.FormatParagraphs(nullptr, &all, format);
                TCharFormat font;
                templ->GetCharFormatAt(TDocPosition{0, 0, 0, 0}, font);
                if (doc.Settings.DefaultLanguage != 0)
                    font[cfLanguage] = doc.Settings.DefaultLanguage;
                doc.FormatFont(nullptr, &all, font, 0);
            }
        } else if (const TPar* par = doc.GetParagraph(0); par && par->Format[paList] != 0) {
            TParFormat format = par->Format;
            format[paList] = 0;
            doc.FormatParagraphs(nullptr, &all, format);
        }
        doc.Selection->Clear();
        doc.Caret = TDocPosition{0, 0, 0, 0};
        doc.GetPostActions().Caret = doc.Caret;
    });
    doc.Props.Title.clear();
    doc.Props.Subject.clear();
    doc.Props.Keywords.clear();
    doc.Props.Comments.clear();
    if (!doc.Props.Author.empty()) doc.Props.Author = Utf8ToWide(Options().General.UsrName);
    return done;
}

bool TDavevuVode::PasteInto(TDoc& target) {
    if (!ClipDoc || IsEmpty()) return true;
    const std::string rtf = SaveAsRtf(*ClipDoc, ClipContentRange(*ClipDoc));
    if (rtf.empty()) return false;
    TMemory memory;
    memory.AppendString(rtf);

    TCompoundFragment kept;
    kept.Assign(*target.Selection);
    const TDocPosition caret = target.Caret;
    const int32_t count = kept.GetCount();
    const size_t stepsAtStart = StepCount(target);
    TPasteData request;
    request.Kind = pkMemory;
    request.Command = pmPaste;
    request.Data = &memory;
    bool ok = true;
    if (count <= 1) {
        // Smart spacing, when the option asks for it, only for a single range.
        if (!(Options().Edit.EditFlags & 0x20)) request.Flags |= 2;
        target.Paste(request);
        ok = StepCount(target) > stepsAtStart;
    } else {
        request.Flags = 2;
        for (int32_t i = count - 1; i >= 0 && ok; --i) {
            const TDocRange range = kept.GetItem(i);
            target.Selection->Clear();
            if (TCompoundFragment::CompareRanges(TDocRange{range.Start, range.Start},
                                                 TDocRange{range.End, range.End}) < 0)
                target.DeleteText(nullptr, range.Start, range.End, 0);
            target.Selection->Clear();
            target.Caret = range.Start;
            const size_t before = StepCount(target);
            target.Paste(request);
            ok = StepCount(target) > before;
        }
    }
    if (!ok) {
        // All or nothing: the ranges done so far are taken back.
        TakeBackSteps(target, stepsAtStart);
        target.Selection->Assign(kept);
        target.Caret = caret;
        target.GetPostActions().Caret = caret;
    }
    return ok;
}

} // namespace vel
