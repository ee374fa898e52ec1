// The output of one save: bytes into memory or through a buffer into the temporary file that
// replaces the document's file, enciphering for the encrypted format, status-bar progress,
// and the marking pass that finds the fonts, colours and lists a formatted writer names.

#include "core/Encrypt.h"
#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/StepProgress.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace vel {

namespace {

// Starting size of the file buffer. EnsureRoom enlarges it for a single block that is bigger, and
// a save into memory leaves it unallocated.
constexpr int32_t kMinSaveBuffer = 65536;

// Replaces the first "%s" by plain insertion, so percent signs inside the name are copied as they
// are. A pattern without "%s" comes back unchanged.
std::string Quote(const char* pattern, const std::string& name) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

} // namespace

// True only for Retry. The file loops below go round again on true and give the save up on false,
// so the answer decides how they end.
bool TSaveContext::AskRetry(const std::string& text) {
    // Without a person to ask (the default message service answers the default button) the
    // answer is Cancel: a save that cannot go on fails with its message.
    UserAsked = true;
    MessageDlgInfo.DefaultButton = mbCancel;
    return ShowMessageBox(text, mtError, ButtonBit(mbRetry) | ButtonBit(mbCancel)) == mrRetry;
}

TSaveContext::TSaveContext(TDoc& doc, const TDocSavingOptions& options)
    : Options(options), Doc(doc) {
    // The memory may already hold bytes. Remembering where this save begins lets OutputSize count
    // only what the save itself added.
    if (Options.ToMemory && Options.Memory) memoryStart_ = Options.Memory->Size;
    // WriteHex relies on this size: with an empty buffer its free room would stay 0 after every
    // flush and its loop would not end.
    if (IsFileSave()) buffer_.SetSize(kMinSaveBuffer);
}

TSaveContext::~TSaveContext() = default;

// ---- output ----

int64_t TSaveContext::OutputSize() const {
    // Both branches count from the start of this save. For a file, 65536 bytes flushed and 100
    // still waiting give 65636.
    if (!IsFileSave()) return Options.Memory ? Options.Memory->Size - memoryStart_ : 0;
    return BytesFlushed + BufferFill;
}

void TSaveContext::EnsureRoom(int32_t count) {
    if (!IsFileSave()) return;
    // The sum is taken in 64 bits, so a large count cannot overflow it.
    if (int64_t{BufferFill} + count <= buffer_.Size) return;
    Flush();
    // The buffer was just emptied, so no waiting bytes depend on the old block. The size is
    // rounded up to an even number, 70001 to 70002, which lets hex digit pairs fill it exactly.
    if (count > buffer_.Size) buffer_.SetSize((count + 1) & ~1);
}

void TSaveContext::WriteBlock(const void* data, int32_t count) {
    // An empty or negative count writes nothing, so callers need not test for it.
    if (count <= 0) return;
    if (!IsFileSave()) {
        if (Options.Memory) Options.Memory->Append(data, count);
        return;
    }
    EnsureRoom(count);
    std::memcpy(buffer_.Bytes() + BufferFill, data, static_cast<size_t>(count));
    BufferFill += count;
}

void TSaveContext::WriteByte(uint8_t value) {
    if (!IsFileSave()) {
        if (Options.Memory) Options.Memory->AppendByte(value);
        return;
    }
    EnsureRoom(1);
    buffer_.Bytes()[BufferFill++] = value;
}

void TSaveContext::WriteWord(uint16_t value) {
    // The low byte goes first whatever the machine's own order: 0x1234 is written as 34 12.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    WriteBlock(bytes, 2);
}

// Each byte becomes two lower-case digits, high half first, so 0x3A gives "3a". The digits are
// made directly in their destination, without a temporary string.
void TSaveContext::WriteHex(const void* data, int32_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto encode = [&](uint8_t* out, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            out[2 * i] = static_cast<uint8_t>(digits[bytes[i] >> 4]);
            out[2 * i + 1] = static_cast<uint8_t>(digits[bytes[i] & 15]);
        }
        // Moves the source on, so that the next chunk continues where this one stopped.
        bytes += n;
    };
    if (count <= 0) return;
    if (!IsFileSave()) {
        if (!Options.Memory) return;
        TMemory& m = *Options.Memory;
        // The old size is where the digits start, so it has to be read before SetSize changes it.
        const int32_t at = m.Size;
        m.SetSize(at + 2 * count);
        encode(m.Bytes() + at, count);
        return;
    }
    // Chunks that fill the buffer's free space with whole digit pairs.
    while (count > 0) {
        // Counted in source bytes: 100 free bytes take 50. Halving rounds down, so a single free
        // byte gives 0 and is left unused by the flush, and no digit pair is split.
        int32_t room = (buffer_.Size - BufferFill) / 2;
        if (room == 0) {
            Flush();
            room = buffer_.Size / 2;
        }
        const int32_t n = std::min(room, count);
        encode(buffer_.Bytes() + BufferFill, n);
        BufferFill += 2 * n;
        count -= n;
    }
}

void TSaveContext::Flush() {
    if (!IsFileSave() || BufferFill == 0) return;
    if (encryptedFrom_ >= 0) {
        // The encryption header must stay readable, so bytes before encryptedFrom_ are skipped. If
        // enciphering starts at 100 and the first flush holds 1000 bytes, skip is 100; at the next
        // flush the difference is 100 - 1000, which clamps to 0, and the whole buffer is
        // enciphered.
        const int64_t skip = std::clamp<int64_t>(encryptedFrom_ - BytesFlushed, 0, BufferFill);
        GetEncryptionManager().EncryptBuffer(buffer_.Bytes() + skip,
                                             static_cast<size_t>(BufferFill - skip));
    }
    // Enciphering happens in place and once, before the retry loop in WriteToFile, so a retry
    // sends the same enciphered bytes again instead of enciphering them twice.
    WriteToFile(buffer_.Bytes(), BufferFill);
    // Reached only when the write succeeded, since a cancelled one throws. The total OutputSize
    // reports is the same before and after a flush.
    BytesFlushed += BufferFill;
    BufferFill = 0;
}

void TSaveContext::WriteToFile(const uint8_t* bytes, int32_t count) {
    for (;;) {
        try {
            // A missing file is turned into an ordinary write error, so it leads to the same
            // question as a failed write.
            if (!file_) throw std::system_error(EBADF, std::generic_category());
            file_->Write(bytes, static_cast<size_t>(count));
            return;
        } catch (const std::system_error&) {
            if (!AskRetry(Quote("Error writing file \"%s\".", Doc.FileName)))
                throw TSaveCancelled{};
        }
    }
}

void TSaveContext::OpenFile() {
    for (;;) {
        try {
            // Each try builds a new temporary file, and file_ is assigned only when that succeeds.
            file_ = std::make_unique<TAtomicFile>(Doc.FileName);
            target_ = file_->TargetName();
            return;
        } catch (const std::system_error&) {
            if (!AskRetry(Quote("Cannot create file \"%s\".", Doc.FileName)))
                throw TSaveCancelled{};
        }
    }
}

// Reports failure by returning false, where WriteToFile throws. Bytes still waiting in buffer_ are
// not written here, so Flush has to come first.
bool TSaveContext::CommitFile() {
    if (!file_) return false;
    for (;;) {
        try {
            const int64_t written = file_->BytesWritten();
            file_->Commit([written] { ReportStepProgress(written, written); });
            // With the file gone, a second call returns false at once instead of committing twice.
            file_.reset();
            return true;
        } catch (const std::system_error&) {
            // a failed flush or rename leaves the old file alone; the new one may try again
            if (!AskRetry(Quote("Error writing file \"%s\".", Doc.FileName))) {
                file_.reset();
                return false;
            }
        }
    }
}

// ---- the encrypted format ----

void TSaveContext::WriteEncryptionHeader() {
    TEncryptionManager& manager = GetEncryptionManager();
    std::string password =
        Doc.File.Password.empty() ? std::string() : manager.DecryptMemoryText(Doc.File.Password);
    const bool progress = ShowsProgress();
    TSaveServices& services = SaveServices();
    // Deriving the key shows a progress bar of its own, so the document's bar is closed here and
    // begun again once the header is built.
    if (progress) services.EndProgress(false);
    uint8_t header[EncryptedHeaderSize] = {};
    std::function<void(int32_t)> stretch;
    // In batch conversion stretch stays an empty function; the test after BuildHeader then knows
    // that no bar was begun and none has to be ended.
    if (!SaveEnvironment().BatchConversion) {
        services.BeginProgress(PasswordStretchRounds, std::string(EncryptionProgressMessage));
        stretch = [&](int32_t position) { services.SetProgress(position); };
    }
    manager.BuildHeader(header, password, stretch);
    if (stretch) services.EndProgress(true);
    // The readable password is needed only for BuildHeader, so its characters are overwritten
    // right after.
    std::fill(password.begin(), password.end(), '\0');
    if (progress) BeginProgress();
    WriteBlock(header, EncryptedHeaderSize);
    // Has to follow the WriteBlock above: taken earlier, the position would include the header in
    // the enciphered part.
    encryptedFrom_ = OutputSize();
}

// Closes the encrypted output with a digest of the manager's check block, itself enciphered. Both
// branches keep one order: the content is enciphered first, then the digest.
void TSaveContext::WriteCheckBlock() {
    TEncryptionManager& manager = GetEncryptionManager();
    if (IsFileSave()) {
        // Sends the content through the cipher on its own. Without this flush the digest would
        // join the content in one buffer and one call.
        Flush();
        const TDigest check = manager.Hash(manager.CheckBlock().data(), EncryptedCheckSize);
        WriteBlock(check.data(), EncryptedCheckSize);
        Flush();
        return;
    }
    if (!Options.Memory) return;
    TMemory& m = *Options.Memory;
    // encryptedFrom_ counts from the start of this save but Bytes() from the start of the memory,
    // hence the sum: with 50 earlier bytes and enciphering from 100, the content begins at 150.
    // Flush does nothing for memory, so all of it is enciphered here in one call.
    const int32_t from = memoryStart_ + static_cast<int32_t>(encryptedFrom_);
    if (from < m.Size) manager.EncryptBuffer(m.Bytes() + from, static_cast<size_t>(m.Size - from));
    TDigest check = manager.Hash(manager.CheckBlock().data(), EncryptedCheckSize);
    manager.EncryptBuffer(check.data(), check.size());
    m.Append(check.data(), EncryptedCheckSize);
}

// ---- progress ----

bool TSaveContext::ShowsProgress() const {
    const TSaveEnvironment& env = SaveEnvironment();
    return IsFileSave() && !env.BatchConversion && !env.Copying;
}

void TSaveContext::BeginProgress() {
    TSaveServices& services = SaveServices();
    const char* pattern = Doc.File.MakingBackup      ? "Creating backup for \"%s\" ..."
                          : Doc.File.WritingSafeCopy ? "Creating a Safe Copy for \"%s\" ..."
                                                     : "Saving document \"%s\" ...";
    // A backup or safe copy is announced under the document's own name from the options. When both
    // flags are set, the backup text wins.
    const std::string& name =
        Doc.File.MakingBackup || Doc.File.WritingSafeCopy ? Options.OwnFileName : Doc.FileName;
    // Both end paragraphs count: a range from 3 to 7 has 5 steps.
    services.BeginProgress(Options.Range.End.Par - Options.Range.Start.Par + 1,
                           Quote(pattern, services.FormatPathForDisplay(name)));
}

void TSaveContext::ShowProgress() {
    if (ShowsProgress()) SaveServices().SetProgress(ProgressParagraph);
    // Reported even when no bar is shown, so memory and batch saves still send step progress.
    ReportStepProgress(ProgressParagraph, Options.Range.End.Par - Options.Range.Start.Par + 1);
}

// ---- the marking pass ----

uint32_t TSaveContext::FontCodePage(int32_t fontIndex) {
    const TFontManager* fonts = FontManager();
    const int32_t charset = fonts ? fonts->GetFontCharset(fontIndex) : DefaultCharset;
    // Symbol fonts are treated as code page 1252 instead of going through the charset table.
    return charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
}

void TSaveContext::MarkFont(int32_t index) {
    // Font 0 is a valid index; only negative and undefined ones are dropped here, and those the
    // font manager does not know are dropped below.
    if (index < 0 || index == UNDEFINED_VALUE) return;
    const TFontManager* fonts = FontManager();
    if (!fonts || !fonts->GetRegFont(index)) return;
    // Marking font 12 in a table of 5 grows it to 13 entries, the new ones unused.
    if (static_cast<size_t>(index) >= usedFonts_.size()) usedFonts_.resize(index + 1u, 0);
    usedFonts_[static_cast<size_t>(index)] = 1;
}

bool TSaveContext::IsFontUsed(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < usedFonts_.size() &&
           usedFonts_[static_cast<size_t>(index)] != 0;
}

void TSaveContext::MarkList(int32_t handle) {
    if (handle == 0 || handle == UNDEFINED_VALUE) return;
    const TAutoList* list = TAutoList::ResolveFor(static_cast<THandle>(handle), &Doc).Own();
    if (!list) return;
    // The resolved list's own handle is recorded, not the one passed in, so handles that resolve
    // to the same list share one entry.
    const int32_t h = static_cast<int32_t>(list->Handle());
    // listNumbers_ stays sorted by handle, without duplicates. The pair with 0 sorts no later than
    // the same handle with its final number, so this search works before and after numbering.
    auto it = std::lower_bound(listNumbers_.begin(), listNumbers_.end(), std::make_pair(h, 0));
    if (it == listNumbers_.end() || it->first != h) listNumbers_.insert(it, {h, 0});
}

int32_t TSaveContext::ListSaveNumber(int32_t listHandle) const {
    auto it =
        std::lower_bound(listNumbers_.begin(), listNumbers_.end(), std::make_pair(listHandle, 0));
    // 0 means the list was not marked, or that MarkUsedResources has not numbered it yet.
    return it != listNumbers_.end() && it->first == listHandle ? it->second : 0;
}

void TSaveContext::AddUsedColor(int32_t color) {
    // Colours keep the order of first use, because their position is the number ColorIndex
    // returns.
    if (std::find(UsedColors.begin(), UsedColors.end(), color) == UsedColors.end())
        UsedColors.push_back(color);
}

int32_t TSaveContext::ColorIndex(int32_t color) const {
    // Position 0 belongs to the automatic colour once the marking pass is done. A colour that was
    // never collected also gives 0.
    if (color == AUTOMATIC_COLOR || color == UNDEFINED_VALUE) return 0;
    auto it = std::find(UsedColors.begin(), UsedColors.end(), color);
    return it == UsedColors.end() ? 0 : static_cast<int32_t>(it - UsedColors.begin());
}

bool TSaveContext::IsFieldInEmptyParagraph(const TField& field) const {
    if (field.Start.Par != field.End.Par) return false;
    const TPar* par = Doc.GetParagraph(field.Start.Par);
    // Only the paragraph's count is tested, not the field's offsets within it.
    return par && par->CharCount() == 1;
}

// Walks the whole document, not just the range being saved. The order matters: lists can be
// numbered only after styles and paragraphs have marked them, and the font and colour tables are
// finished only after the list levels have added theirs.
void TSaveContext::MarkUsedResources() {
    usedFonts_.clear();
    listNumbers_.clear();
    usedLists_.clear();
    MarkFont(Doc.DocDefaultCharFormat[cfFont]);

    auto markCharFormat = [&](const TCharFormat& f) {
        MarkFont(f[cfFont]);
        AddUsedColor(f[cfColor]);
        AddUsedColor(f[cfHighlight]);
        AddUsedColor(f[cfUnderlineColor]);
    };
    // Styles count whether or not a paragraph uses them.
    if (Doc.Styles)
        for (int32_t i = 0; i < Doc.Styles->Count(); ++i) {
            const TStyle& style = *Doc.Styles->Get(i);
            markCharFormat(style.CharFormat);
            if (style.HasList()) MarkList(style.ParFormat[paList]);
        }
    for (const auto& row : Doc.Rows) {
        const TRowFormat& f = row->Format;
        AddUsedColor(f.Shading);
        AddUsedColor(f.Further[fwPatternColor]);
        for (const TBorderRec& b : f.TableBorders)
            AddUsedColor(b.Color);
        for (int32_t c = 0; c < row->CellCountClamped(); ++c) {
            const TCellRecord& cell = f.Cells[static_cast<size_t>(c)];
            for (const TBorderRec& b : cell.Borders)
                AddUsedColor(b.Color);
            AddUsedColor(cell.Shading);
            AddUsedColor(cell.Further[fwPatternColor]);
        }
    }
    const int64_t count = static_cast<int64_t>(Doc.Paragraphs.size());
    for (int64_t i = 0; i < count; ++i) {
        ReportLoopProgress(i, count);
        const TPar* par = Doc.Paragraphs[static_cast<size_t>(i)];
        MarkList(par->Format[paList]);
        const uint8_t* b = par->RunBuffer.Bytes();
        const int32_t size = par->RunBuffer.Size;
        for (int32_t o = 0; o < size;) {
            // A run buffer mixes text with fixed-size records. A zero byte starts a record;
            // anything else starts text, which is skipped whole.
            if (b[o] != 0) {
                o += TextRunLength(b + o, size - o);
                continue;
            }
            // A record cut short at the end of the buffer ends the walk for this paragraph, so
            // nothing is read past its size.
            if (size - o < RECORD_SIZE) break;
            const uint8_t code = RecordCode(b + o);
            const int32_t value = RecordValue(b + o);
            if (code == cfFont)
                MarkFont(value);
            else if (code == cfUnderlineColor || code == cfColor || code == cfHighlight)
                AddUsedColor(value);
            o += RECORD_SIZE;
        }
    }

    ListCount = 0;
    // Numbers follow the order of Doc.Lists from 1, skipping unmarked lists: handles 9, 4 and 7
    // with 4 unmarked give 9 number 1 and 7 number 2. The list numbered n is at n - 1 in
    // usedLists_.
    for (const auto& list : Doc.Lists) {
        const int32_t handle = static_cast<int32_t>(list->Handle());
        if (Doc.File.SettingsDocument) MarkList(handle);
        // Searched after MarkList, whose insertion would make an earlier iterator invalid.
        auto it =
            std::lower_bound(listNumbers_.begin(), listNumbers_.end(), std::make_pair(handle, 0));
        if (it == listNumbers_.end() || it->first != handle) continue;
        for (int32_t l = 0; l < list->UsedLevelCount(); ++l) {
            const TListLevel& level = list->Levels[static_cast<size_t>(l)];
            MarkFont(level.CharFormat[cfFont]);
            AddUsedColor(level.CharFormat[cfColor]);
            AddUsedColor(level.CharFormat[cfUnderlineColor]);
        }
        it->second = ++ListCount;
        usedLists_.push_back(list.get());
    }

    FarEastFonts = false;
    // Runs after the list loop, since a font may be used by a list level alone.
    if (const TFontManager* fonts = FontManager())
        for (size_t i = 0; i < usedFonts_.size(); ++i) {
            if (!usedFonts_[i]) continue;
            const int32_t charset = fonts->GetFontCharset(static_cast<int32_t>(i));
            if (charset == SHIFTJIS_CHARSET || charset == GB2312_CHARSET ||
                charset == CHINESEBIG5_CHARSET)
                FarEastFonts = true;
        }

    // Undefined and automatic entries may sit anywhere among the collected colours. Removing them
    // and putting automatic in front turns undefined, red, automatic, blue into automatic, red,
    // blue, so red is 1 and blue 2.
    std::erase_if(UsedColors,
                  [](int32_t c) { return c == UNDEFINED_VALUE || c == AUTOMATIC_COLOR; });
    UsedColors.insert(UsedColors.begin(), AUTOMATIC_COLOR);
}

// ---- process-wide switches and services ----

TSaveEnvironment& SaveEnvironment() {
    static TSaveEnvironment environment;
    return environment;
}

namespace {
THookSlot<TSaveServices*> installedServices("SetSaveServices");
} // namespace

TSaveServices& SaveServices() {
    static TRecordingSaveServices recording;
    // Until services are installed, calls go to one shared recording object, so callers always get
    // something to call.
    return installedServices ? *installedServices : recording;
}

void SetSaveServices(TSaveServices* services) {
    installedServices = services;
}

namespace {
// The recording keeps the last things it was told, not everything a long run says.
void Remember(std::vector<std::string>& list, const std::string& text) {
    // The 65th text pushes out the oldest, which keeps the list at 64.
    if (list.size() >= 64) list.erase(list.begin());
    list.push_back(text);
}
} // namespace

void TRecordingSaveServices::BeginProgress(int32_t, const std::string& text) {
    Remember(ProgressTexts, text);
    ProgressPosition = 0;
}

void TRecordingSaveServices::AddRecentDocument(const std::string& fileName) {
    Remember(RecentDocuments, fileName);
}

} // namespace vel
