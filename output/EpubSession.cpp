// Save As eBook below the GUI line: the dialog's session, the remembered metadata, the
// checks of Save, the book and the preview, and the command's flow.

#include "output/EpubSession.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/TempFiles.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/OwnOperation.h"
#include "output/EpubKindleGen.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vel {

namespace {

constexpr uint16_t UseDocFolderBit = 0x80;
constexpr uint16_t EbookOptionBits = 0x400 | 0x800 | 0x1000; // margins, numbering, brackets
constexpr const char* NoTitleMessage = "Please specify book title.";
constexpr const char* BadDateMessage =
    "Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.";
constexpr const char* NoReaderMessage =
    "Sorry, but Velmoran cannot detect an EPUB reader in your system, or there are problems "
    "with running it.";

TEbookUi defaultUi;
THookSlot<TEbookUi*> installedUi("SetEbookUi");

// Local time, not UTC, so the date matches the user's calendar. tm_year counts from 1900 and
// tm_mon from 0, so 124, 2 and 5 give "2024-03-05", one of the forms the session accepts as a
// date.
std::u16string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return Utf8ToWide(text);
}

// Null means no entry, which callers can tell apart from an entry whose data is empty. The pointer
// leads into the options' own list, so use it before that list changes.
const std::string* FindMeta(const std::string& key) {
    for (const TEbookMetaEntry& e : Options().EbookMeta)
        if (e.Name == key) return &e.Data;
    return nullptr;
}

// A program's whole output (its standard output), run without a shell; empty when it fails.
std::string ProgramOutput(const std::string& program, const std::vector<std::string>& args) {
    TProgramLimits limits;
    // Keeps what the program prints as errors out of the text, which callers take as the answer
    // itself.
    limits.MergeErrors = false;
    const TProgramRun run = RunProgramToEnd(program, args, limits);
    if (run.End != TProgramRun::Exited || run.ExitCode != 0) return {};
    std::string out = run.Output;
    // Command-line tools end their answer with a newline. Output made only of blanks and line ends
    // becomes empty, the same as a failed run.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

std::function<void(const std::string& book)> EbookWrittenHook;

// ---- the remembered metadata ----

std::string EncodeEbookMeta(const TEbookFields& fields) {
    std::string block;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        block += EbookMetaKeys[i];
        const uint32_t bytes = static_cast<uint32_t>(fields[i].size() * 2);
        for (int b = 0; b < 4; ++b)
            block += static_cast<char>((bytes >> (8 * b)) & 0xFF);
        for (const char16_t c : fields[i]) {
            block += static_cast<char>(c & 0xFF);
            block += static_cast<char>(c >> 8);
        }
    }
    return block;
}

// Fields without a record keep the value they had, because empty fields are never written. A
// malformed block returns false, but the fields read before the bad record stay filled in.
bool DecodeEbookMeta(std::string_view block, TEbookFields& fields) {
    size_t at = 0;
    while (at < block.size()) {
        // A record needs at least seven bytes, three of key and four of length, before any text.
        if (at + 7 > block.size()) return false;
        const std::string_view key = block.substr(at, 3);
        uint32_t bytes = 0;
        for (int b = 0; b < 4; ++b)
            bytes |= uint32_t{static_cast<uint8_t>(block[at + 3 + b])} << (8 * b);
        at += 7;
        // Comparing with the bytes that remain, rather than adding to the position, means a huge
        // stored length cannot wrap around and pass. An odd length cannot be whole UTF-16 units.
        if (bytes > block.size() - at || bytes % 2) return false;
        std::u16string text;
        for (uint32_t i = 0; i < bytes; i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(block[at + i]) |
                                          (static_cast<uint8_t>(block[at + i + 1]) << 8));
        at += bytes;
        // A record with an unknown key matches nothing and is skipped, and reading goes on with
        // the next one.
        for (size_t k = 0; k < fields.size(); ++k)
            if (key == EbookMetaKeys[k]) fields[k] = text;
    }
    return true;
}

// Metadata is remembered by file name, so a document saved under a new name is looked up afresh.
std::string EbookMetaKey(const TDoc& doc) {
    return doc.FileName;
}

// Takes the document's name, or its default one if it has none yet, and swaps the extension:
// "/home/a/trip.doc" becomes "/home/a/trip.epub". With the folder flag set, only the file name is
// kept and the default document folder goes in front.
std::string ProposeEbookName(const TDoc& doc) {
    namespace fs = std::filesystem;
    fs::path name(doc.FileName.empty() ? doc.MakeDefaultFileName() : doc.FileName);
    if (Options().LoadSave.LoadSaveFlags & UseDocFolderBit)
        name = fs::path(GetDefaultDocFolder(Options())) / name.filename();
    name.replace_extension(".epub");
    return name.string();
}

// ---- the session ----

TEbookSession::TEbookSession(TDoc& doc, std::string target)
    : Doc(doc), Target(std::move(target)), Saved(Options().LoadSave) {
    const std::string* own = FindMeta(EbookMetaKey(doc));
    // A document with its own entry takes its fields from that alone; the document properties and
    // today's date serve only when there is none.
    if (own) {
        DecodeEbookMeta(*own, Fields);
    } else {
        // Without a title property, the target's name without folder and extension stands in, so
        // "/tmp/Trip.epub" proposes "Trip".
        Fields[0] = doc.Props.Title.empty()
                        ? Utf8ToWide(std::filesystem::path(Target).stem().string())
                        : doc.Props.Title;
        Fields[1] =
            doc.Props.Author.empty() ? Utf8ToWide(Options().General.UsrName) : doc.Props.Author;
        Fields[2] = doc.Props.Subject;
        Fields[3] = doc.Props.Comments;
        Fields[9] = Today();
        if (const std::string* last = FindMeta(Options().LoadSave.Ebook_LastSavedDoc)) {
            TEbookFields earlier;
            DecodeEbookMeta(*last, earlier);
            Fields[4] = earlier[4]; // publisher
            Fields[7] = earlier[7]; // rights
        }
    }
    Covers = CollectCoverCandidates(doc);
    // If several candidates are selected, the last one wins. Chosen starts equal to Marked, and
    // ApplyCoverChoice takes that equality to mean there is nothing to change.
    for (size_t i = 0; i < Covers.size(); ++i)
        if (Covers[i].Selected) Marked = static_cast<int32_t>(i);
    Chosen = Marked;
}

// Returns 0 when the book can be saved, otherwise the first problem found: 1 for a missing title,
// 2 for a malformed date, 3 for a cover file that is not there. An empty date is accepted.
int32_t TEbookSession::Validate() const {
    if (Fields[0].empty()) return 1;
    if (!Fields[9].empty() && !IsValidEbookDate(Fields[9])) return 2;
    if (const std::string file = ChosenCoverFile(); !file.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) return 3;
    }
    return 0;
}

// Empty both when no cover is chosen and when the chosen one is a picture already in the document;
// callers rely on this to pick out covers that come from a file.
std::string TEbookSession::ChosenCoverFile() const {
    if (Chosen < 0 || static_cast<size_t>(Chosen) >= Covers.size()) return {};
    return Covers[static_cast<size_t>(Chosen)].FileName;
}

bool TEbookSession::AddCoverFile(const std::string& file, std::string& message) {
    // Loading the picture into a scratch document proves it readable without touching the user's.
    // On failure the list and the choice stay as they were.
    TDoc probe(true);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || !probe.LoadPictureFile(file, 10, 1)) {
        message = "The file \"" + file +
                  "\" is not a picture that can be read, so it cannot be the book's cover.";
        return false;
    }
    // A cover from a file takes the last row, and a later pick replaces it. With three pictures
    // from the document, the first file becomes index 3 and so does the second.
    if (Covers.empty() || Covers.back().FileName.empty()) Covers.push_back({});
    TAvailableCover& entry = Covers.back();
    entry = TAvailableCover{};
    entry.FileName = file;
    Chosen = static_cast<int32_t>(Covers.size()) - 1;
    return true;
}

TSaveDocAsEbook_Options TEbookSession::GetMetadata() const {
    TSaveDocAsEbook_Options m;
    // The order here must match the indices of Fields, which the constructor, Validate and the
    // stored keys also depend on: 0 is the title, 4 the publisher, 7 the rights, 9 the date.
    std::u16string* texts[10] = {&m.Title,     &m.Author,     &m.Subject,  &m.Description,
                                 &m.Publisher, &m.Identifier, &m.Coverage, &m.Rights,
                                 &m.Price,     &m.Date};
    for (size_t i = 0; i < 10; ++i)
        *texts[i] = Fields[i];
    return m;
}

// Records the choice in the document itself, and returns true only if the document was changed.
bool TEbookSession::ApplyCoverChoice() {
    if (Chosen == Marked) return false;
    if (const std::string file = ChosenCoverFile(); !file.empty()) {
        // The picture goes in as the document's first paragraph, where the export looks for
        // a cover; a bookmark naming another cover goes. One undo step.
        constexpr uint8_t kCoverUndoName = 36;
        // Set inside the operation, so a run that completes without placing the picture is still
        // told apart from success, and Marked moves only when the picture is really in.
        bool inserted = false;
        const bool done = RunOwnOperation(Doc, kCoverUndoName, [&] {
            Doc.RebuildFieldIndex();
            if (TField* mark = Doc.FindBookmark(u"_ebook_cover")) RemoveField(Doc, mark);
            inserted = InsertCoverPicture(Doc, file);
        });
        if (inserted) Marked = Chosen;
        return done && inserted;
    }
    const std::u16string name = u"_ebook_cover";
    Doc.RebuildFieldIndex();
    bool had = false;
    for (const auto& f : Doc.Fields)
        had = had || (f->Kind == fkBookmark && f->Instruction == name && f->Start.Par >= 0);
    // The old mark goes first, so the name is not left on two places.
    if (had) Doc.Perform(otRemoveBookmark, {&name});
    if (Chosen >= 0 && static_cast<size_t>(Chosen) < Covers.size()) {
        const TAvailableCover& c = Covers[static_cast<size_t>(Chosen)];
        // Selects the one position the picture occupies: offset 5 in paragraph 3 gives the range 5
        // to 6, which the bookmark then spans.
        Doc.SetSelection(c.Paragraph, c.Offset, c.Paragraph, c.Offset + 1, 0);
    } else {
        // With no cover chosen, the bookmark is still inserted, but with nothing selected, so it
        // spans no picture.
        Doc.ClearSelection(0);
        Doc.Caret = {};
    }
    const bool done = Doc.Perform(otInsertBookmarks, {&name}) == TPerformResult::Done;
    Doc.ClearSelection(0);
    Doc.Caret = {};
    Marked = Chosen;
    return done || had;
}

// Passes no cover in the settings, so ApplyCoverChoice must have run before. Fonts that were not
// embedded and pictures left out are only reported; the book still counts as written.
bool TEbookSession::WriteBook(const std::string& file) {
    TEpubSettings settings = EpubSettingsFromOptions();
    const TEbookResult result = ExportEbook(Doc, file, GetMetadata(), settings);
    if (!result.Written) {
        ShowErrorMessage(result.Message);
        return false;
    }
    if (!result.FontsNotEmbedded.empty()) {
        std::string names;
        for (const std::string& n : result.FontsNotEmbedded)
            names += (names.empty() ? "" : ", ") + n;
        ShowInfoMessage("These fonts do not allow embedding and were not embedded: " + names + ".");
    }
    if (result.PicturesLeftOut > 0)
        ShowInfoMessage(std::to_string(result.PicturesLeftOut) +
                        " picture(s) could not be read and were left out of the book.");
    return true;
}

// Replaces the document's entry or adds one, and notes the key so that the next new document can
// borrow its publisher and rights.
void TEbookSession::StoreMetadata() {
    const std::string key = EbookMetaKey(Doc);
    const std::string block = EncodeEbookMeta(Fields);
    bool stored = false;
    for (TEbookMetaEntry& e : Options().EbookMeta)
        if (e.Name == key) {
            e.Data = block;
            stored = true;
        }
    if (!stored) Options().EbookMeta.push_back({key, block});
    Options().LoadSave.Ebook_LastSavedDoc = key;
}

void TEbookSession::Cancel() {
    TLoadSaveOptions& o = Options().LoadSave;
    // Only the three e-book bits go back; other flags keep their present value. With 0x0480 now
    // and 0x0800 saved, the result is 0x0880.
    o.LoadSaveFlags = static_cast<uint16_t>((o.LoadSaveFlags & ~EbookOptionBits) |
                                            (Saved.LoadSaveFlags & EbookOptionBits));
    o.EbookMargUnit = Saved.EbookMargUnit;
    o.EbookMargL = Saved.EbookMargL;
    o.EbookMargR = Saved.EbookMargR;
    o.EbookMargT = Saved.EbookMargT;
    o.EbookMargB = Saved.EbookMargB;
    o.EbookFntSave = Saved.EbookFntSave;
    o.EbookFntEmbedEx = Saved.EbookFntEmbedEx;
}

// Builds a temporary book from the form's present state without changing the document. The reader
// is looked for first, so no book is exported when nothing could show it.
bool TEbookSession::Preview() {
    if (Validate() != 0) return false;
    TEbookUi& ui = EbookUi();
    if (ui.FindReader().empty()) {
        ShowInfoMessage(NoReaderMessage);
        return false;
    }
    const std::string file = MakeTempFileName("epub");
    TEpubSettings settings = EpubSettingsFromOptions();
    // The choice has not been applied to the document yet, so it travels in the settings: as a
    // file, as a position in the text, or as paragraph -1 when none is chosen.
    if (const std::string file = ChosenCoverFile(); !file.empty()) {
        settings.CoverFile = file;
    } else if (Chosen >= 0 && static_cast<size_t>(Chosen) < Covers.size()) {
        settings.CoverParagraph = Covers[static_cast<size_t>(Chosen)].Paragraph;
        settings.CoverOffset = Covers[static_cast<size_t>(Chosen)].Offset;
    } else {
        settings.CoverParagraph = -1;
    }
    const TEbookResult result = ExportEbook(Doc, file, GetMetadata(), settings);
    if (!result.Written) {
        ShowErrorMessage(result.Message);
        return false;
    }
    if (!ui.OpenBook(file)) {
        ShowInfoMessage(NoReaderMessage);
        return false;
    }
    return true;
}

// ---- what the command asks ----

bool TEbookUi::ChooseTarget(std::string& file) {
    TargetsAsked.push_back(file);
    if (TargetAnswers.empty()) return false;
    auto answer = std::move(TargetAnswers.front());
    TargetAnswers.pop_front();
    return answer(file);
}

bool TEbookUi::RunForm(TEbookSession& session) {
    ++FormsShown;
    if (FormAnswers.empty()) return false;
    // Taken off the queue before it runs, so an answer that itself asks or queues something finds
    // the queue in order.
    auto answer = std::move(FormAnswers.front());
    FormAnswers.pop_front();
    return answer(session);
}

bool TEbookUi::ChooseCoverFile(std::string& file) {
    if (CoverFileAnswers.empty()) return false;
    file = CoverFileAnswers.front();
    CoverFileAnswers.pop_front();
    // An empty queued name counts as cancelling the choice.
    return !file.empty();
}

// Asks the desktop for its default EPUB program; an empty result means none is set or the query
// failed.
std::string TEbookUi::FindReader() {
    return ProgramOutput("xdg-mime", {"query", "default", "application/epub+zip"});
}

bool TEbookUi::OpenBook(const std::string& file) {
    BooksOpened.push_back(file);
    return StartWatchedProgram("xdg-open", {file},
                               "Unable to open \"" + file +
                                   "\": no program on this desktop opens it.");
}

TEbookUi& EbookUi() {
    return installedUi ? *installedUi : defaultUi;
}

void SetEbookUi(TEbookUi* ui) {
    installedUi = ui;
}

// Returns true only when a book was written. Cancelling the form restores the e-book options, and
// the metadata is remembered only after a successful write.
bool SaveAsEbook(TDoc& doc) {
    TEbookUi& ui = EbookUi();
    std::string target = ProposeEbookName(doc);
    if (!ui.ChooseTarget(target)) return false;
    // Only a name with no extension at all is completed: "trip" becomes "trip.epub", while
    // "trip.v2" stays as typed.
    if (std::filesystem::path(target).extension().empty()) target += ".epub";
    TEbookSession session(doc, target);
    if (!ui.RunForm(session)) {
        session.Cancel();
        return false;
    }
    // Must come before the export, which finds the cover through the document.
    session.ApplyCoverChoice();
    if (!session.WriteBook(session.Target)) return false;
    session.StoreMetadata();
    // An installed hook takes the place of the Mobi offer, not an extra step before it.
    if (EbookWrittenHook)
        EbookWrittenHook(session.Target);
    else
        OfferMobiEdition(session.Target);
    return true;
}

} // namespace vel
