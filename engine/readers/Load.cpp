// TDoc::Load: opening the file, the work block, format detection, the password of an
// encrypted document, the reader, and the completion of the document (Load.h).

#include "engine/readers/Load.h"

#include "core/CommandLine.h"
#include "core/ConstTables.h"
#include "core/FileFacts.h"
#include "core/HookSlots.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/EncryptedOpen.h"
#include "engine/readers/LoadFixups.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/LoadState.h"
#include "engine/readers/docx/DocxReader.h"
#include "engine/readers/odt/OdtReader.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/readers/text/TextReader.h"
#include "engine/readers/word/WordReader.h"
#include "engine/readers/write/WriteReader.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/CodePage.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vel {

// ---- messages and services ----

std::string FormatLoadMessage(std::string_view text, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool AskLoadRetry(const std::string& text) {
    // Without a window nobody can change what failed: the answer is Cancel.
    if (&MessageBoxService() == &DefaultMessageBox()) MessageDlgInfo.DefaultButton = mbCancel;
    return ShowMessageBox(text, mtError, ButtonBit(mbRetry) | ButtonBit(mbCancel)) == mrRetry;
}

TLoadEnvironment& LoadEnvironment() {
    static TLoadEnvironment environment;
    return environment;
}

namespace {

THookSlot<TLoadServices*> installedServices("SetLoadServices");

// The built-in plain-text template, for when the templates folder has none.
constexpr std::string_view kPlainTemplate =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\stylesheet{\\s0\\f0\\fs22\\nowidctlpar "
    "Normal;}}\\margl1440\\margr1440\\endnhere\\nowidowctrl\\f0\\fs22\\par}";

} // namespace

TLoadServices& LoadServices() {
    static TRecordingLoadServices defaults;
    return installedServices ? *installedServices : defaults;
}

void SetLoadServices(TLoadServices* services) {
    installedServices = services;
}

void TRecordingLoadServices::BeginProgress(int64_t, const std::string& text) {
    ProgressTexts.push_back(text);
    ProgressPosition = 0;
}

std::string TRecordingLoadServices::TemplateNameForFormat(int32_t format) {
    const auto& templates = Options().General.DefDocTemplates.Templates;
    // RTF, DOC, DOCX, COD and TXT; the others take the general (RTF) one.
    const int32_t slot = format == dfDOC    ? 1
                         : format == dfDOCX ? 2
                         : format == dfCOD  ? 3
                         : format >= dfTXT  ? 4
                                            : 0;
    const std::string& name = templates[static_cast<size_t>(slot)];
    if (!name.empty()) return name;
    return slot == 4 ? DefaultTemplateNames[1] : DefaultTemplateNames[0];
}

TDoc* TRecordingLoadServices::OpenTemplate(const std::string& name, bool& open) {
    open = false;
    const std::string path = GetTemplatesFolder() + name;
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flNoQuestions);
    TDocOpeningOptions options;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        options.FileName = path;
        if (doc->Load(options)) return doc.release();
        doc = std::make_unique<TDoc>(true);
        doc->PushFlagOn(flNoQuestions);
    }
    if (name != DefaultTemplateNames[1]) return nullptr;
    options = {};
    options.Source = 1;
    options.Format = dfRTF;
    options.Data =
        std::span(reinterpret_cast<const uint8_t*>(kPlainTemplate.data()), kPlainTemplate.size());
    return doc->Load(options) ? doc.release() : nullptr;
}

bool TRecordingLoadServices::IsInTemplatesFolder(const std::string& path) {
    const std::string folder = GetTemplatesFolder();
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0;
}

bool TRecordingLoadServices::RememberedPassword(const std::string&, std::string& password) {
    password.clear();
    return false;
}

bool TRecordingLoadServices::AskOpeningPassword(const std::string&, std::string& password) {
    password.clear();
    ++PasswordDialogs;
    return false;
}

// ---- the file input ----

namespace {

// A document file read through the load's work block with pread, so that the file position
// of the handle does not matter. Read errors ask Retry or Cancel; Cancel ends the input as a
// read failure that the user chose (no further message).
class TDocFileInput : public TLoadInput {
public:
    TDocFileInput(int handle, int64_t size, std::string fileName)
        : handle_(handle), name_(std::move(fileName)) {
        size_ = size;
        sourceDone_ = handle < 0;
        TLoadEnvironment& environment = LoadEnvironment();
        if (!environment.WorkBlockInUse) {
            // The shared block; a nested load gets a fresh one.
            block_.swap(environment.WorkBlock);
            environment.WorkBlockInUse = true;
            lent_ = true;
        }
    }
    ~TDocFileInput() override {
        if (!lent_) return;
        TLoadEnvironment& environment = LoadEnvironment();
        block_.swap(environment.WorkBlock);
        environment.WorkBlockInUse = false;
    }
    bool Cancelled() const { return cancelled_; }

protected:
    int32_t ReadBlock(uint8_t* out, int32_t count) override {
        for (int32_t attempt = 0;; ++attempt) {
            const ssize_t n =
                pread(handle_, out, static_cast<size_t>(count), static_cast<off_t>(fileOffset_));
            if (n < 0 && errno == EINTR) continue;
            if (n >= 0) {
                fileOffset_ += n;
                return static_cast<int32_t>(n);
            }
            if (attempt >= MaxLoadRetries ||
                !AskLoadRetry(FormatLoadMessage(MsgReadError, {name_}))) {
                cancelled_ = true;
                return -1;
            }
        }
    }

private:
    int handle_;
    std::string name_;
    int64_t fileOffset_ = 0;
    bool cancelled_ = false;
    bool lent_ = false;
};

// ---- one load ----

class TLoadRun {
public:
    TLoadRun(TDoc& doc, TDocOpeningOptions& options)
        : doc_(doc), options_(options), services_(LoadServices()), environment_(LoadEnvironment()) {
    }
    ~TLoadRun() {
        // A document that was not read keeps no handle of this load.
        if (!succeeded_ && handle_ >= 0 && doc_.File.Handle == handle_) doc_.File.CloseHandle();
        Release();
    }

    bool Run();
    void Succeeded() { succeeded_ = true; }

private:
    bool OpenFile();
    bool MakeTempCopy(int source);
    int32_t DecideFormat(std::span<const uint8_t> first);
    TTextEncodingChoice ChooseEncoding(std::span<const uint8_t> first) const;
    void OpenTemplate();
    bool ReadOdtPackage(TDocLoadState& state);
    void Complete(TDocLoadState& state);
    // Closes the handle unless the document keeps it, deletes the temporary copy and frees
    // the template.
    void Release();
    std::unique_ptr<TCfbSource> RandomAccessSource() const {
        if (file_) return std::make_unique<TFileCfbSource>(handle_, fileSize_);
        return std::make_unique<TMemoryCfbSource>(options_.Data);
    }
    std::string DisplayName() const { return services_.FormatPathForDisplay(options_.FileName); }
    // Why a package did not open: the limit it is past, else the general error.
    std::string RefusalMessage(TLoadStatus status) const {
        return IsPackageRefusal(status)
                   ? FormatLoadMessage(MsgPastLimit, {options_.FileName, LoadStatusText(status)})
                   : FormatLoadMessage(MsgOpenError, {options_.FileName});
    }

    TDoc& doc_;
    TDocOpeningOptions& options_;
    TLoadServices& services_;
    TLoadEnvironment& environment_;
    bool file_ = false;
    int handle_ = -1;
    bool locked_ = false;
    bool readOnly_ = false;
    std::string openedName_;
    std::string tempCopy_;
    int64_t fileSize_ = 0;
    bool progress_ = false;
    // The package format detection read whole, handed to the package's reader so that it
    // is not read and listed a second time.
    std::shared_ptr<TUnpackedZip> package_;
    TDoc* template_ = nullptr;
    bool templateOpen_ = false;
    std::unique_ptr<TLoadInput> input_;
    // An encrypted document's body, deciphered as the reader reads it (input_ then points
    // at it); its plaintext is wiped when the load ends.
    TEncryptedBodyInput* encrypted_ = nullptr;
    bool succeeded_ = false;
};

void TLoadRun::Release() {
    if (encrypted_) {
        encrypted_ = nullptr;
        input_.reset();
    }
    if (handle_ >= 0 && doc_.File.Handle != handle_) close(handle_);
    handle_ = -1;
    if (!tempCopy_.empty()) unlink(tempCopy_.c_str());
    tempCopy_.clear();
    if (template_ && !templateOpen_) delete template_;
    template_ = nullptr;
}

bool TLoadRun::MakeTempCopy(int source) {
    for (int32_t attempt = 0;; ++attempt) {
        const std::string copy = MakeTempFileNameOfKind(0);
        bool ok = false;
        if (!copy.empty()) {
            const int target = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (target >= 0) {
                ok = true;
                std::vector<char> buffer(1 << 16);
                for (off_t at = 0;;) {
                    const ssize_t n = pread(source, buffer.data(), buffer.size(), at);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        ok = n == 0;
                        break;
                    }
                    if (write(target, buffer.data(), static_cast<size_t>(n)) != n) {
                        ok = false;
                        break;
                    }
                    at += n;
                }
                ok = close(target) == 0 && ok;
                if (!ok) unlink(copy.c_str());
            }
        }
        if (ok) {
            tempCopy_ = copy;
            return true;
        }
        if (attempt >= MaxLoadRetries ||
            !AskLoadRetry(FormatLoadMessage(MsgCopyFailed, {options_.FileName})))
            return false;
    }
}

bool TLoadRun::OpenFile() {
    const std::string& name = options_.FileName;
    for (int32_t attempt = 0;; ++attempt) {
        const bool readOnlyMode = services_.OpeningReadOnly();
        int fd = open(name.c_str(),
                      (readOnlyMode ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        bool readOnly = readOnlyMode;
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            readOnly = true;
        }
        struct stat info {};
        if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            // A folder, device or pipe holds no document (and reading a pipe could hang).
            close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (!readOnly && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                // Another program (or instance) holds the file.
                const bool ask = !doc_.Flag(flNoQuestions) && !services_.InsertingFile() &&
                                 !HasCmdLineSwitch(clsShutDown);
                if (ask && ShowOptionalMessage(FormatLoadMessage(MsgFileLocked, {name}),
                                               mtConfirmation, 0) != mrYes) {
                    close(fd);
                    return false;
                }
                const bool copied = MakeTempCopy(fd);
                close(fd);
                if (!copied) return false;
                fd = open(tempCopy_.c_str(), O_RDWR | O_CLOEXEC);
                if (fd < 0) return false;
                openedName_ = tempCopy_;
                doc_.SetFlag(flOpenedFromCopy, true);
                handle_ = fd;
                return true;
            }
            if (!readOnly) {
                // Shared from here on: saves move a shared lock to the new file, and other
                // instances test for it with an exclusive one.
                locked_ = flock(fd, LOCK_SH | LOCK_NB) == 0;
            } else {
                doc_.SetFlag(flReadOnly, true);
            }
            readOnly_ = readOnly;
            openedName_ = name;
            handle_ = fd;
            return true;
        }
        if (attempt >= MaxLoadRetries ||
            !AskLoadRetry(FormatLoadMessage(MsgCannotOpenFile, {name})))
            return false;
    }
}

TTextEncodingChoice TLoadRun::ChooseEncoding(std::span<const uint8_t> first) const {
    if (doc_.Flag(flUtf16Input)) return {teUtf16LE, false};
    if (!file_) return ChooseTextEncoding(options_.Data);
    // The whole file decides UTF-8: the scan stops at the first byte that cannot be.
    TTextEncodingScanner scanner;
    scanner.Feed(first);
    std::vector<uint8_t> block(1 << 16);
    for (int64_t at = static_cast<int64_t>(first.size()); at < fileSize_ && !scanner.Decided();) {
        ReportStepProgress(0, fileSize_); // the reading proper has not begun
        const ssize_t n = pread(handle_, block.data(), block.size(), static_cast<off_t>(at));
        if (n <= 0) break;
        scanner.Feed(std::span(block.data(), static_cast<size_t>(n)));
        at += n;
    }
    TTextEncodingChoice choice = scanner.Finish();
    const int64_t high = scanner.FirstHighByte();
    if (choice.Encoding != teAnsi) return choice;
    // 7-bit text is ASCII, unless its escape sequences switch to other character sets
    if (high < 0) {
        choice.CodePage = EscapedTextCodePage(first);
        return choice;
    }
    // 8-bit text that is not UTF-8: Linux has no system code page that says which one it
    // is, so the text itself is asked, from a little before its first letter above ASCII.
    const int64_t from = high < 1024 ? 0 : high - 1024;
    std::span<const uint8_t> sample = first;
    if (from > 0 || static_cast<int64_t>(first.size()) <= high) {
        const ssize_t n = pread(handle_, block.data(), block.size(), static_cast<off_t>(from));
        sample = std::span(block.data(), static_cast<size_t>(std::max<ssize_t>(n, 0)));
    }
    choice.CodePage = GuessTextCodePage(sample, 1252);
    return choice;
}

int32_t TLoadRun::DecideFormat(std::span<const uint8_t> first) {
    TFormatProbe probe{first, fileSize_, handle_, nullptr};
    int32_t format = options_.Format;
    bool detected = false;
    if (format >= dfDetect) {
        format = DetectFormat(probe);
        detected = true;
    } else if (!MatchesFormat(format, probe)) {
        if (doc_.Flag(flStrictFormat)) return dfFailed;
        const std::string name = format >= 0 && format < 7 ? DocumentFormatNames[format] : "";
        if (ShowMessageBox(FormatLoadMessage(MsgWrongFormat, {options_.FileName, name}), mtWarning,
                           ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return dfFailed;
        format = DetectFormat(probe);
        detected = true;
    }
    // A document of another word processor is no text to show as it is stored; plain text
    // asked for by name still opens.
    if (detected && format >= dfTXT) {
        if (const std::string_view other = UnreadableFormatName(probe); !other.empty()) {
            ShowErrorMessage(
                FormatLoadMessage(MsgNoReader, {options_.FileName, std::string(other)}));
            return dfFailed;
        }
    }
    // A package that could not be read whole is read again by its reader, which reports why.
    if (probe.Zip && probe.Zip->Listing().Status != TZipStatus::ReadFailed &&
        probe.Zip->Listing().Status != TZipStatus::NotAnArchive)
        package_ = probe.Zip;
    if (format >= dfTXT && !doc_.Flag(flNoBinaryQuestion) && LooksBinary(first) &&
        ShowOptionalMessage(FormatLoadMessage(MsgBinaryText, {options_.FileName}), mtConfirmation,
                            36) != mrYes)
        return dfFailed;
    return format;
}

void TLoadRun::OpenTemplate() {
    if (services_.IsInTemplatesFolder(options_.FileName)) return;
    const std::string name = services_.TemplateNameForFormat(doc_.FormatCode);
    template_ = services_.OpenTemplate(name, templateOpen_);
    if (!template_) return;
    if (progress_)
        services_.BeginProgress(fileSize_, FormatLoadMessage(MsgLoadingProgress, {DisplayName()}));
    doc_.Styles->Assign(*template_->Styles);
    // The template's lists are its own: styles keep none of them.
    for (int32_t i = 0; i < doc_.Styles->Count(); ++i) {
        TStyle& s = *doc_.Styles->Get(i);
        if (s.HasList()) s.ParFormat[paList] = 0;
    }
    doc_.Sections.front()->AssignFormat(*template_->Sections.front());
    doc_.SetZoomAndMode(template_->Zoom, template_->ZoomMode);
}

constexpr size_t LongMemoryLoad = size_t{1} << 20;

bool TLoadRun::Run() {
    doc_.PushFlagOn(flLoading);
    file_ = options_.Source == 0;
    std::span<const uint8_t> first;
    if (!file_) {
        environment_.ShowProgress = false;
        doc_.FormatCode = options_.Format;
        input_ = std::make_unique<TMemoryLoadInput>(options_.Data);
        first = options_.Data;
    } else {
        if (!OpenFile()) return false;
        struct stat info {};
        fstat(handle_, &info);
        fileSize_ = info.st_size;
        if (!services_.BatchConversionActive()) {
            environment_.ShowProgress = progress_ = true;
            services_.BeginProgress(fileSize_,
                                    FormatLoadMessage(MsgLoadingProgress, {DisplayName()}));
        }
        auto input = std::make_unique<TDocFileInput>(handle_, fileSize_, openedName_);
        first = input->Window();
        if (input->Cancelled()) return false;
        const int32_t format = DecideFormat(first);
        options_.Format = format;
        if (format == dfFailed) return false;
        doc_.FormatCode = format;
        if (format == dfCOD) {
            input.reset();
            std::unique_ptr<TEncryptedBodyInput> body;
            const TPasswordOutcome outcome =
                AskPassword(doc_, handle_, fileSize_, openedName_, body);
            if (outcome != TPasswordOutcome::Opened) {
                options_.Format = dfFailed;
                return false;
            }
            encrypted_ = body.get();
            input_ = std::move(body);
            first = {};
        } else {
            input_ = std::move(input);
        }
    }

    const int32_t format = doc_.FormatCode;

    TDocLoadState state(doc_, *input_);
    state.Format = format > dfTXT ? dfTXT : format;
    state.Progress = [this](int64_t offset) {
        if (environment_.ShowProgress) services_.SetProgress(offset);
        // A long document read from memory (a book's working copy) is a long part of a step
        // too; a small one (the template a text is read into) is no step of its own.
        if (file_)
            ReportStepProgress(offset, fileSize_);
        else if (options_.Data.size() >= LongMemoryLoad)
            ReportStepProgress(offset, static_cast<int64_t>(options_.Data.size()));
    };
    if (file_ && (format >= dfTXT || format == dfWRI)) OpenTemplate();
    state.Template = template_;
    state.CaretPar = state.CaretOffset = 0;

    TLoadError error;
    if (format == dfDOC || format == dfWRI) {
        // These readers tell the user themselves what went wrong.
        std::unique_ptr<TCfbSource> source = RandomAccessSource();
        const std::string name = file_ ? options_.FileName : std::string("(memory)");
        if (!(format == dfDOC ? ReadWordDoc(state, *source, name) : ReadWri(state, *source, name)))
            return false;
    } else if (format >= dfTXT) {
        const TTextEncodingChoice encoding =
            file_ ? ChooseEncoding(first) : ChooseEncoding(options_.Data);
        // A long text makes millions of paragraphs: room for as many as its lines are likely
        // to be is made at once (only what is used is touched), as growing the list copies
        // it whole in one long wait.
        if (file_)
            doc_.Paragraphs.reserve(
                static_cast<size_t>(std::min<int64_t>(fileSize_ / 32, 1 << 25)));
        error = ReadPlainText(state, encoding);
    } else if (format == dfDOCX) {
        const TDocxResult docx = ReadDocx(state, std::exchange(package_, nullptr).get());
        if (!docx.Read) {
            if (file_) ShowErrorMessage(RefusalMessage(docx.Status));
            options_.Format = dfFailed;
            return false;
        }
        if (docx.Partial) ShowErrorMessage(FormatLoadMessage(MsgPartlyOpened, {DisplayName()}));
    } else if (format == dfODT) {
        if (!ReadOdtPackage(state)) return false;
    } else {
        error = ReadRtf(state);
    }
    auto* fileInput = dynamic_cast<TDocFileInput*>(input_.get());
    if (fileInput && fileInput->Cancelled()) return false; // the user cancelled a read error
    if (encrypted_) {
        // Only a whole body whose check value matches opens; the reader may have read it
        // all without fault and still have been given damaged text.
        const TDecryptResult check = encrypted_->Finish();
        if (!check.Ok()) {
            ShowErrorMessage(
                check.Status == TDecryptStatus::ReadFailed
                    ? FormatLoadMessage(MsgReadError, {options_.FileName})
                    : FormatLoadMessage(MsgDamaged,
                                        {options_.FileName, DecryptStatusText(check.Status)}));
            options_.Format = dfFailed;
            return false;
        }
    }
    if (!error.Ok()) {
        if (file_)
            ShowErrorMessage(
                FormatLoadMessage(MsgDamaged, {options_.FileName, LoadStatusText(error.Status)}));
        return false;
    }
    if (template_ && !templateOpen_) {
        delete template_;
        template_ = nullptr;
    }
    Complete(state);
    return true;
}

// An enciphered or unreadable package opens nothing: an empty document would look like a
// successful open.
bool TLoadRun::ReadOdtPackage(TDocLoadState& state) {
    const TOdtResult odt = ReadOdt(state, std::exchange(package_, nullptr).get());
    if (!odt.Read) {
        if (file_)
            ShowErrorMessage(odt.Encrypted ? FormatLoadMessage(MsgOdtEncrypted, {options_.FileName})
                                           : RefusalMessage(odt.Status));
        options_.Format = dfFailed;
        return false;
    }
    if (odt.Partial) ShowErrorMessage(FormatLoadMessage(MsgPartlyOpened, {DisplayName()}));
    return true;
}

// ---- completion ----

// The paragraph's last character kind, 0 when it is empty.
uint8_t LastCharacter(const TPar& p) {
    return p.CharCount() > 0 ? p.Companion.Bytes()[p.CharCount() - 1] : 0;
}

// Removes the last character's record (and its companion byte) from the run buffer.
void RemoveLastCharacterRecord(TPar& p, uint8_t code) {
    const uint8_t* b = p.RunBuffer.Bytes();
    for (int32_t o = p.RunBuffer.Size - RECORD_SIZE; o >= 0; o -= RECORD_SIZE) {
        if (b[o] != 0 || b[o + 7] != 1) break;
        if (RecordCode(b + o) == code) {
            p.RunBuffer.Delete(o, RECORD_SIZE);
            p.RebuildCompanion();
            p.ContentChanged();
            return;
        }
        if (OccupiesPosition(RecordCode(b + o))) break;
    }
}

double FileTimeOf(const struct stat& info) {
    return 25569.0 + static_cast<double>(info.st_mtime) / 86400.0; // days since 1899-12-30
}

void TLoadRun::Complete(TDocLoadState& state) {
    TDoc& doc = doc_;
    // 1. The file.
    if (file_) {
        if (doc.Flag(flSafeCopy)) {
            if (doc.FileName.empty()) doc.FileName = doc.MakeDefaultFileName();
        } else {
            doc.FileName = options_.FileName;
        }
        doc.Props.FileSize = static_cast<int32_t>(std::min<int64_t>(fileSize_, INT32_MAX));
        const bool fromCopy = !tempCopy_.empty();
        const bool keep = !readOnly_ && !fromCopy && !IsRemovableDrive(options_.FileName) &&
                          !doc.Flag(flSafeCopy);
        if (keep) {
            doc.File.CloseHandle();
            doc.File.Handle = handle_;
            doc.File.Locked = locked_;
        }
        if (fromCopy) doc.Props.FileSize = 0;
        if (doc.Props.Created == 0) {
            struct stat info {};
            if (stat(options_.FileName.c_str(), &info) == 0) doc.Props.Created = FileTimeOf(info);
        }
        if (doc.Flag(flSafeCopy)) {
            doc.Props.FileSize = 0;
            doc.SetFlag(flTemporaryFile, true);
            doc.SetModified(true);
        }
    }
    // 2. Sections after the first follow its facing-pages settings and endnote place.
    if (!doc.Sections.empty()) {
        const TSection& first = *doc.Sections.front();
        for (size_t k = 1; k < doc.Sections.size(); ++k) {
            TSection& s = *doc.Sections[k];
            s.PageSetup.SetFlagByte(0, first.PageSetup.MirrorMargins());
            s.PageSetup.SetFlagByte(1, first.PageSetup.DifferentOddEven());
            s.Endnotes.Position = first.Endnotes.Position;
            for (int w : {psLeft, psRight, psTop, psBottom})
                s.PageSetup[w] = std::max(0, s.PageSetup[w]);
        }
    }
    // 3. A trailing empty paragraph goes, unless a section break ends the one before it.
    // Field and bookmark marks standing in it go before the paragraph mark that ends the
    // text; where a table's row ends it, the paragraph stays to hold them.
    if (doc.ParagraphCount() > 1) {
        TPar& last = *doc.Paragraphs.back();
        TPar& before = *doc.Paragraphs[doc.Paragraphs.size() - 2];
        const uint8_t ending = LastCharacter(before);
        if (last.CharCount() == 0 && ending != scSectionBreak) {
            TMemory marks;
            const uint8_t* b = last.RunBuffer.Bytes();
            for (int32_t o = 0; o + RECORD_SIZE <= last.RunBuffer.Size; o += RECORD_SIZE)
                if (b[o] == 0 && IsMarkCode(RecordCode(b + o))) marks.Append(b + o, RECORD_SIZE);
            if (marks.Size == 0) {
                doc.DeleteParagraph(doc.ParagraphCount() - 1);
            } else if (ending == scParagraphMark) {
                before.RunBuffer.Insert(marks.Data, before.BufferOffset(before.CharCount() - 1),
                                        marks.Size);
                before.ContentChanged();
                doc.DeleteParagraph(doc.ParagraphCount() - 1);
            }
        }
    }
    // 4, 5. The paragraph count, and the end of the text.
    options_.ParCount = doc.ParagraphCount();
    {
        TPar& last = *doc.Paragraphs.back();
        const uint8_t end = LastCharacter(last);
        const bool proper =
            last.CharCount() > 0 && (end == scParagraphMark || end == scRowEnd ||
                                     (end == scCellEnd && doc.Flag(flCellEndEndsText)));
        if (!proper) {
            if (doc.Flag(flHasWindow)) {
                if (end == scSectionBreak) RemoveLastCharacterRecord(last, ccSectionBreak);
                // A cell end that the text may not end with becomes the paragraph mark: the
                // paragraph leaves the table here, and a cell end outside a table would
                // be a damaged paragraph.
                if (end == scCellEnd) RemoveLastCharacterRecord(last, ccCellEnd);
                AppendControlRecord(last.RunBuffer, ccSpecialChar, scParagraphMark);
                last.RebuildCompanion();
                last.ContentChanged();
                last.Format[paInTable] = 0;
            } else if (!(last.CharCount() > 0 && end == scSectionBreak)) {
                --options_.ParCount;
            }
        }
    }
    // 6. A clip or file inserted into another document brings no final paragraph mark.
    if ((services_.InsertingFile() || services_.InsertingClip()) && !services_.OpeningTemplate() &&
        doc.FormatCode < dfTXT) {
        TPar& last = *doc.Paragraphs.back();
        if (LastCharacter(last) == scParagraphMark) {
            RemoveLastCharacterRecord(last, ccSpecialChar);
            --options_.ParCount;
        }
    }
    // 7. The stories.
    state.AppendStoryParagraphs();
    // 8 - 10. The fix-ups.
    ApplyPictureBullets(state);
    ApplyProgramBookmarks(state);
    FixStyles(state);
    if (!state.ListsFromTable &&
        (doc.FormatCode == dfRTF || doc.FormatCode == dfDOC || doc.FormatCode == dfCOD) &&
        !doc.Lists.empty())
        MergeLists(state);
    FixListLevels(state);
    FixColumns(state);
    std::string folder;
    if (file_) {
        std::error_code error;
        folder = std::filesystem::absolute(options_.FileName, error).parent_path().string();
    }
    const TPictureFetch fetch = !services_.FetchLinkedPictures() ? TPictureFetch::None
                                : options_.ShownAtOnce           ? TPictureFetch::Background
                                                                 : TPictureFetch::Wait;
    ResolvePictureLinks(state, folder, fetch);
    // 11. A safe copy stands for a document of its own format.
    if (doc.Flag(flSafeCopy) && state.SafeCopyFormat != UNDEFINED_VALUE &&
        state.SafeCopyFormat >= 0)
        doc.FormatCode = state.SafeCopyFormat;
    // 12. Note references.
    ApplyNoteReferenceStyles(state);
    state.DropCharacterStyleRecords();
    // 13. The caret, when files carry it and the options keep it.
    int32_t caretPar = 0, caretOffset = 0;
    if ((Options().LoadSave.LoadSaveFlags & 0x8) || doc.Flag(flRestoreCaret)) { // SaveCaretPos
        const int32_t last = doc.StoryCounts[0] + doc.StoryCounts[1] + doc.StoryCounts[2] - 1;
        caretPar = std::clamp(state.CaretPar, 0, std::max(0, last));
        const TPar* p = doc.GetParagraph(caretPar);
        caretOffset = std::clamp(state.CaretOffset, 0, std::max(0, p ? p->CharCount() - 1 : 0));
    }
    // 14. Tables.
    if (doc.Flag(flReadTables)) FixTables(state);
    OrderFieldsByPosition(doc);
    doc.FieldIndex.Dirty = true;
    doc.SetFlag(flSectionRangesStale, true);
    // 15, 16. Layout state, zoom and caret. Every document is read hidden and shown by its
    // window afterwards, so its lists are numbered here either way: nothing else numbers
    // them before the first page is drawn.
    if (!doc.Lists.empty()) doc.SetFlag(flRenumberLists, true);
    // Pages no layout can hold are brought within what it can, for every document.
    for (auto& section : doc.Sections)
        ClampPageSetup(section->PageSetup);
    if (doc.Flag(flHidden)) {
        if (doc.Flag(flRenumberLists)) {
            doc.PushFlagOn(flRemovingProgramMarks);
            doc.PushFlagOn(flHeaderFooterFields);
            doc.RenumberLists();
            doc.PopFlag();
            doc.PopFlag();
        }
        doc.ResetPageLayout();
        doc.SetFlag(flNoWindowYet, true);
        doc.SetZoom(doc.Zoom);
        MakePosition(caretPar, caretOffset, doc.Caret);
    } else {
        if (progress_) services_.SetProgress(fileSize_);
        for (int f : {flRulersFollow, flLayoutFieldsAllowed})
            doc.SetFlag(f, false);
        for (int f : {flStoreScrollOnly, flNoArrangeControls, flNoRepaint, flNoWindowYet})
            doc.SetFlag(f, true);
        doc.PushFlagOn(flRemovingProgramMarks);
        doc.PushFlagOn(flHeaderFooterFields);
        doc.RenumberLists();
        doc.PopFlag();
        doc.PopFlag();
        doc.ResetPageLayout();
        if (!doc.Flag(flNoZoomSetup)) {
            const int32_t zoom = Options().View.DefZoom;
            if (zoom > 0)
                doc.SetZoomAndMode(zoom, 0);
            else if (zoom < 0)
                doc.SetZoomAndMode(doc.Zoom, -zoom);
            doc.SetZoom(doc.Zoom);
            MakePosition(caretPar, caretOffset, doc.Caret);
            for (int f : {flCaretPlaced, flRulersFollow, flPrepared})
                doc.SetFlag(f, true);
            for (int f : {flStoreScrollOnly, flNoArrangeControls, flNoRepaint, flNoWindowYet})
                doc.SetFlag(f, false);
        }
    }
}

} // namespace

bool TDoc::Load(TDocOpeningOptions& options) {
    TLoadEnvironment& environment = LoadEnvironment();
    TLoadServices& services = LoadServices();
    const bool savedProgress = environment.ShowProgress;
    const int32_t depth = FlagStackDepth();
    // Downloads of an earlier load of this document stop: nothing of them may arrive now.
    PictureDownloads.reset();
    bool ok = false, stopped = false;
    {
        TLoadRun run(*this, options);
        try {
            ok = run.Run();
            if (ok) run.Succeeded();
        } catch (const TStepStopped&) {
            // the user stopped the step the load is part of: that step ends here
            ok = false;
            stopped = true;
        } catch (const std::exception&) {
            // Memory or a failing step: the document is not reported as opened.
            if (options.Source == 0)
                ShowErrorMessage(FormatLoadMessage(MsgOpenError, {options.FileName}));
            ok = false;
        }
    }
    if (environment.ShowProgress && options.Source == 0)
        services.EndProgress(ok);
    else if (!services.BatchConversionActive() && !services.ReopeningDocuments() &&
             options.Source == 0)
        services.SetStatusMessage({});
    environment.ShowProgress = savedProgress;
    PopFlags(FlagStackDepth() - depth);
    if (stopped) throw TStepStopped();
    return ok;
}

} // namespace vel
